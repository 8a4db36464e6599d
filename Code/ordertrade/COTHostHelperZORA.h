#pragma once
// The lending market's order-and-trade helper: the order requests, the replies routed to the
// order and trade windows, and one operation per host reply on an order or a trade, each of which
// keeps the order's and the trade's versions in the individual database and writes the reply's
// message line.
#include "hostmsg/COTHostHelper.h"

#include "ordertrade/MessageRows.h"
#include "ordertrade/OrderReplyFields.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

// Process-wide flags of order and trade processing. Atomic because the message-server thread
// writes what window threads read.
// Kept for the message classes' reset hook; the order lines keep their own state per call.
extern std::atomic<i32> g_bOrderAttrText;
// The next row the order and trade CSV writers write is followed by two empty lines.
extern std::atomic<i32> g_bCsvExtraLines;
// Set while the offline (basket) order entry runs: log-off is refused meanwhile.
extern std::atomic<i32> m_bOfflineEntryActive;
// Set while a quick-cancel count (1730) is outstanding: the next quick-cancel step then sends
// the cancellation itself (2060).
extern std::atomic<i32> g_bQuickCancelPending;

namespace kz {
// What the outstanding-orders window says about itself, asked in the GUI thread: true while it is
// visible and shows its order grid, with its criteria symbol and series. Without one, no
// cancellation reaches the window.
class OutstandingOrdersCriteria {
public:
    virtual ~OutstandingOrdersCriteria() = default;
    virtual bool Shown(std::string& symbol, std::string& series) = 0;
};
} // namespace kz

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
    // database status, or 1 when nothing was stored. `inTransaction`: the caller's transaction
    // on the individual database is running and the insert joins it.
    static int ApplyTradeToOrder(ldb_order_info& trade, ldb_order_info& order, bool inTransaction = false);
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

    // --- Local-database records of orders (individual database of the lending market) ---------
    // Each takes the host order message as received; nothing is reported to the caller.
    virtual int StoreConfirmedOrder(const OTHostMessage& msg);
    void StoreOrderModified(const OTHostMessage& msg);
    void StoreModRejected(const OTHostMessage& msg);
    void StoreOrderCancelled(const OTHostMessage& msg);
    void StoreCancelledBySystem(const OTHostMessage& msg);
    void StoreEntryRejected(const OTHostMessage& msg);
    void StoreOrderError(const OTHostMessage& msg);
    void StoreRequestRejected(const OTHostMessage& msg);
    void StoreSentToRegularLot(const OTHostMessage& msg);
    void StoreAuctionCancelled(const OTHostMessage& msg);
    void StoreAuctionCancelRejected(const OTHostMessage& msg);
    void ClearUnconfirmedOrder(const OTHostMessage& msg, int code);
    void CancelAllOutstandingOrders(const OTHostMessage& msg);
    // The open quantities of the per-security limits for an order request about to be sent
    // (entries and modifications); `undo` takes back exactly what the same call reserved.
    static void ReserveSuoqlForRequest(const ORDER_RECORD* rec, const ORDER_RECORD* existing, bool undo = false);

    // --- Local-database records of trades --------------------------------------------------------
    // 1 when the trade is stored already (nothing written), else the status of the transaction
    // (0 stored). `remarks` (22 characters) receives the order's remarks.
    static int StoreTradeConfirmation(const OTHostMessage& msg, char* remarks);
    void StoreTradeModifiedByExchange(const OTHostMessage& msg);
    void StoreTradeCancelledByExchange(const OTHostMessage& msg);
    void StoreTradeModRejected(const OTHostMessage& msg);
    void StoreTradeCancelRejected(const OTHostMessage& msg);
    void StoreParticipantModNotice(const OTHostMessage& msg);

    // Posts WM_OUTSTANDING_CANCELLED (the order number, 8 bytes) to the first outstanding-orders
    // window when the order's symbol and series begin with its criteria
    // (kz::OutstandingOrdersCriteria). The window is asked in the GUI thread: a message server's
    // call hands the notice there first.
    static void NotifyOutstandingCancelled(double orderNumber, const char* symbol, const char* series);

    // Posts WM_ORDER_REFUSED to every order window: the host's order message (212 bytes) as it
    // arrived, then the refusal as its line gives it (at most kRefusalTextMax characters) and a
    // zero. Only the window that sent the refused request shows it.
    static constexpr std::size_t kRefusalTextMax = 300;
    static void NotifyOrderRefused(const OTHostMessage& msg, const std::string& reason);

    // The 13-character symbol-series text of a symbol and series field (12 bytes).
    static void FormatSymbolSeries(const char* symbolSeries, char* out14);

private:
    // Per-call state of one order line: set when row 2 received optional text or the system
    // cancellation condition held; longer rejection texts then go to a third row.
    struct LineState {
        bool extended = false;
    };
    MessageRows AppendOrderDetails(const OrderReplyFields& f, OT_MESSAGE_RECORD* rec, i32 quantity, char market,
                                   LineState& st);
    void AppendBookDetails(const OrderReplyFields& f, MessageRows& row, int pass);
    void AppendClientDetails(const OrderReplyFields& f, MessageRows& row, LineState& st);
    void AppendRemarks(const OrderReplyFields& f, MessageRows& row, LineState& st);
    void AppendSystemCancelText(const OrderReplyFields& f, MessageRows& row, LineState& st);
    void AppendRejectionReason(const OrderReplyFields& f, MessageRows& row, const OTTextMap& errors,
                               const OTTextMap& keyNames, const LineState& st);
    MessageRows AppendOrderLine(const OrderReplyFields& f, OT_MESSAGE_RECORD* rec, i32 quantity, char market,
                                LineState& st);
    MessageRows AppendFreezeOrderLine(const OrderReplyFields& f, OT_MESSAGE_RECORD* rec);
    int FreezeNotice(const OTHostMessage& msg, const OTTextMap& keyNames, OT_MESSAGE_RECORD* rec, int code);
    int NegotiatedAnswer(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, const char* text);
    int RequestedReply(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, const char* tail, bool volumeRemaining,
                       bool blankMarket);
    int TradeRequestNotice(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, int code);
    int ExchangeTradeNotice(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, const OTTextMap& errors, int code);
    void StoreTradeNotice(const OTHostMessage& msg, int code);
    static int Post(const u8* message, std::size_t length);
    static void RecordTradeModRequest(const ORDER_RECORD& modified, const ORDER_RECORD& existing);
    int HandleQuickCancelCountReply(const OTHostMessage& reply, std::string& text);
    static void ApplyAuctionReply(const OTHostMessage& reply, ORDER_RECORD* rec);
};

// The process-wide helper of the lending market. The program creates it while installing order
// and trade processing, before any worker thread starts; it is never null.
COTHostHelper* GetHostHelperZORA();
