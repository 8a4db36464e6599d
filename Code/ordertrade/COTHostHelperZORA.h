#pragma once
// The lending market's order-and-trade helper, in the form the message class needs today: each
// reply operation names the order or trade in the message line and updates what the local
// database already offers for it (stop-loss triggers, quantity-freeze confirmations). Storing
// whole orders and trades from replies comes with the order-entry work.
#include "hostmsg/COTHostHelper.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

// Process-wide flags of order and trade processing. Plain words in the original design; atomic
// here because the message-server thread writes what window threads read.
// Set while an order reply's line builder added order attribute texts; cleared before each call.
extern std::atomic<i32> g_bOrderAttrText;
// The next row the order and trade CSV writers write is followed by two empty lines.
extern std::atomic<i32> g_bCsvExtraLines;
// Set while the offline (basket) order entry runs: log-off is refused meanwhile.
extern std::atomic<i32> m_bOfflineEntryActive;
// Set while a quick-cancel count (1730) is outstanding: the next quick-cancel step then sends
// the cancellation itself (2060).
extern std::atomic<i32> g_bQuickCancelPending;

class COTHostHelperZORA : public COTHostHelper {
public:
    COTHostHelperZORA() = default;
    ~COTHostHelperZORA() override = default;

    int HandleStopNotification(const OTHostMessage& msg) override;

    int HandleOrderRequested2001(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleOrderRequested2003(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleOrderRequested2005(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleOrderRequested2007(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleOrderRequested2011(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleOrderRequested2021(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleOrderRequested2081(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleCFORequested(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleAuctionCancelRequested(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleCancelRequested(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleOrderConfirmation(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleOrderModified(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleAuctionCancelled(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleOrderCancelledBySystem(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleNTBookOrder(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleOrderSentToRegularLot(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleReply2076(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleReply2172(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleQuickCancelNotice(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleAllOrdersCancelled(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;

    int HandleOrderModRejected(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, const OTTextMap& errors,
                               const OTTextMap& keyNames, char* line) override;
    int HandleOrderEntryRejected(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, const OTTextMap& errors,
                                 const OTTextMap& keyNames, char* line) override;
    int HandleOrderCancelled(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, const OTTextMap& errors,
                             const OTTextMap& keyNames, char* line) override;
    int HandleAuctionCancelPending(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                   const OTTextMap& errors, const OTTextMap& keyNames) override;
    int HandleOrderErrorReply(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line, const OTTextMap& errors,
                              const OTTextMap& keyNames) override;
    int HandleOrderNotice2292(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line, const OTTextMap& errors,
                              const OTTextMap& keyNames) override;

    int HandleQtyFreezeAwaiting(const OTHostMessage& msg, const OTTextMap& keyNames, OT_MESSAGE_RECORD* rec,
                                char* line) override;
    int HandleQtyFreezeApproved(const OTHostMessage& msg, const OTTextMap& keyNames, OT_MESSAGE_RECORD* rec,
                                char* line) override;
    int HandleQtyFreezeRejected(const OTHostMessage& msg, const OTTextMap& keyNames, OT_MESSAGE_RECORD* rec,
                                char* line) override;

    int HandleTradeCancelRequested5441(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleTradeCancelRequested5442(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleTradeModRequested5446(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleTradeModRequested5447(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleTradeCancelled(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleTradeModified(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleTradeModNotice(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;
    int HandleTradeCancelledByExchange(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                       const OTTextMap& errors) override;
    int HandleTradeCancelRejected(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                  const OTTextMap& errors) override;
    int HandleTradeModifiedByExchange(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                      const OTTextMap& errors) override;
    int HandleTradeModRejected(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                               const OTTextMap& errors) override;
    int HandleTradeConfirmation(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) override;

    int SendOrderRequest(ORDER_RECORD rec, const ORDER_RECORD* existing, i32* fetchedFromHost) override;
    int RequestOrderDetails(const char* orderNumber, i16 mode) override;
    int SendTradeCancelRequest(ORDER_RECORD trade) override;
    int SendTradeModRequest(ORDER_RECORD modified, ORDER_RECORD existing) override;
    int SendTradeDetailsRequest(u32 tradeNumber) override;
    int SendSecurityInfoRequest(const char* text, u16 auctionNumber, int side) override;
    int SendQuickCancelInquiry(ORDER_RECORD criteria) override;
    int SendQuickCancelRequest(ORDER_RECORD criteria) override;
    bool IsQuickCancelPending() const override;
    void ClearQuickCancelPending() override;

    int HandleWindowReply(const OTHostMessage& reply, ORDER_RECORD* rec, int* code, std::string& text) override;
    int HandleOrderDetailsReply(const OTHostMessage& reply, ORDER_RECORD* rec, std::string& text) override;
    int HandleTradeDetailsReply(const OTHostMessage& reply, ORDER_RECORD* rec, std::string& text) override;

    // Where requests go: the lending market's interactive window unless a test says otherwise.
    // The poster returns nonzero when the message was posted.
    using RequestPoster = std::function<int(const u8* message, std::size_t length)>;
    static void SetRequestPoster(RequestPoster poster);
    // The changed-field bits (1 quantity, 2 first participant, 4 second participant) of the
    // last modification sent for a trade; 0 when none was sent.
    static u8 GetTradeModRequestFlags(u32 tradeNumber);
    // The host's error text of a reply: the 128 characters at 50, cut after the last full stop;
    // empty when the reply is too short to hold them.
    static std::string GetReplyErrorString(const OTHostMessage& reply);

    // --- Conversions of host order messages (all bounded by the received length) ------------
    // An order message into the local record; false (record cleared) when the message is
    // shorter than its layout.
    static bool ConvertToOrderInfo(const OTHostMessage& msg, ldb_order_info* out);
    // The order o after its trade t; stores the new version (marker 1) and returns the
    // database status, or 1 when nothing was stored.
    static int ApplyTradeToOrder(ldb_order_info& trade, ldb_order_info& order);
    // Message records: false when the message is shorter than its layout.
    static bool FillMessageRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec);
    static bool FillNegotiatedMessageRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec);
    static bool FillQuickCancelRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec);
    static bool FillTradeMessageRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec);
    // Trade confirmation (2222) and the exchange's trade notices (2282 ... 2288) into a trade
    // record, completed from the stored order; false (record cleared) when the message is shorter
    // than its layout.
    static bool ConvertTradeConfirmation(const OTHostMessage& msg, ldb_order_info* out);
    static bool ConvertTradeNotice(const OTHostMessage& msg, ldb_order_info* out);
    // A new trade version completed from the stored one and added; the database status.
    static int AddTradeVersion(ldb_order_info& trade, const ldb_order_info& stored);
    // 1 when this trade of this side is stored already.
    static int IsDuplicateTrade(const ldb_order_info& trade);
    static bool FillTradeNoticeRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec);
    static bool FillTradeConfirmationRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec);
    // The two rows of a negotiated trade, from row 1 of `rec` on.
    static bool AppendNegotiatedTradeLine(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec);
    // "N", "O", "D" or "A" of a book onto a row, within its 150 characters.
    static void AppendMarketLetter(int book, char* row);
    // The book as the quick-cancel messages carry it: 1 to 8 unchanged, else `out` is kept.
    static void GetRequestBookType(int book, u16* out);

    // Appends text to a message line, never beyond its 150 characters.
    static void AppendToLine(char* line, const char* text);

private:
    // Order replies: group, symbol and series into the record; "ORDER <number>  <key> <word>"
    // onto the line, and the host's explanation when `errors` is given and the reply has one.
    int OrderLine(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line, const char* word,
                  const OTTextMap* errors);
    int TradeLine(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line, const char* word,
                  const OTTextMap* errors);
    int QtyFreeze(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line, const char* word);
    static int Post(const u8* message, std::size_t length);
    static void RecordTradeModRequest(const ORDER_RECORD& modified, const ORDER_RECORD& existing);
    int HandleQuickCancelCountReply(const OTHostMessage& reply, std::string& text);
    static void ApplyAuctionReply(const OTHostMessage& reply, ORDER_RECORD* rec);
};

// The process-wide helper of the lending market. The program creates it while installing order
// and trade processing, before any worker thread starts; it is never null.
COTHostHelper* GetHostHelperZORA();
