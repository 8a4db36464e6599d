#pragma once
// The order-and-trade helper as the lending market's message class sees it: one operation per
// host reply on an order or a trade. Each turns the reply into the message-line record (group,
// symbol, series, the text after the line prefix that the caller already wrote into the first
// line) and into the local-database update the reply calls for.
//
// Every operation is given the received length with the message and reads nothing beyond it.
//
// Order and trade processing sits above host communication: it installs its helper and the slip
// hand-over here (InstallOrderTradeHooks), and the message classes reach it only through them.
#include "hostmsg/OrderTradeTypes.h"

#include <cstddef>
#include <string>

class COTHostHelper {
public:
    virtual ~COTHostHelper() = default;

    // Stop-loss order triggered (2212): updates the stored order; the caller builds the line.
    virtual int HandleStopNotification(const OTHostMessage& msg) = 0;

    // Acknowledgments and confirmations: (message, record, first line).
    virtual int HandleOrderRequested2001(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleOrderRequested2003(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleOrderRequested2005(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleOrderRequested2007(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleOrderRequested2011(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleOrderRequested2021(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleOrderRequested2081(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleCFORequested(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleAuctionCancelRequested(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleCancelRequested(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleOrderConfirmation(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleOrderModified(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleAuctionCancelled(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleOrderCancelledBySystem(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleNTBookOrder(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleOrderSentToRegularLot(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleReply2076(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleReply2172(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleQuickCancelNotice(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleAllOrdersCancelled(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;

    // Rejections explained with the error texts: (message, record, error texts, key names, first line).
    virtual int HandleOrderModRejected(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, const OTTextMap& errors,
                                       const OTTextMap& keyNames, char* line) = 0;
    virtual int HandleOrderEntryRejected(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, const OTTextMap& errors,
                                         const OTTextMap& keyNames, char* line) = 0;
    virtual int HandleOrderCancelled(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, const OTTextMap& errors,
                                     const OTTextMap& keyNames, char* line) = 0;
    // (message, record, first line, error texts, key names).
    virtual int HandleAuctionCancelPending(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                           const OTTextMap& errors, const OTTextMap& keyNames) = 0;
    virtual int HandleOrderErrorReply(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                      const OTTextMap& errors, const OTTextMap& keyNames) = 0;
    virtual int HandleOrderNotice2292(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                      const OTTextMap& errors, const OTTextMap& keyNames) = 0;

    // Quantity freeze: (message, key names, record, first line).
    virtual int HandleQtyFreezeAwaiting(const OTHostMessage& msg, const OTTextMap& keyNames, OT_MESSAGE_RECORD* rec,
                                        char* line) = 0;
    virtual int HandleQtyFreezeApproved(const OTHostMessage& msg, const OTTextMap& keyNames, OT_MESSAGE_RECORD* rec,
                                        char* line) = 0;
    virtual int HandleQtyFreezeRejected(const OTHostMessage& msg, const OTTextMap& keyNames, OT_MESSAGE_RECORD* rec,
                                        char* line) = 0;

    // Trades.
    virtual int HandleTradeCancelRequested5441(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleTradeCancelRequested5442(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleTradeModRequested5446(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleTradeModRequested5447(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleTradeCancelled(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleTradeModified(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    virtual int HandleTradeModNotice(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;
    // (message, record, first line, error texts).
    virtual int HandleTradeCancelledByExchange(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                               const OTTextMap& errors) = 0;
    virtual int HandleTradeCancelRejected(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                          const OTTextMap& errors) = 0;
    virtual int HandleTradeModifiedByExchange(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                              const OTTextMap& errors) = 0;
    virtual int HandleTradeModRejected(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                       const OTTextMap& errors) = 0;
    // Writes the whole trade line itself; 0 when the trade is not to be shown.
    virtual int HandleTradeConfirmation(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line) = 0;

    // --- Requests of the order and trade windows (posted to the interactive window) ----------
    // The order request of `rec` (entry, modification or cancellation; `existing` is the stored
    // order of a change). 1 posted; 0 refused (book or validity) or not posted.
    // `fetchedFromHost` is the order object's flag; cleared when the quantity-limit switch is on.
    virtual int SendOrderRequest(ORDER_RECORD rec, const ORDER_RECORD* existing, i32* fetchedFromHost) = 0;
    // 1710 (mode 3) or 1720 (mode 4): 'E' posted, 'e' not.
    virtual int RequestOrderDetails(const char* orderNumber, i16 mode) = 0;
    // 5440 / 5445 and 1700: 1 (trade requests) or 0 (1700) when posted.
    virtual int SendTradeCancelRequest(ORDER_RECORD trade) = 0;
    virtual int SendTradeModRequest(ORDER_RECORD modified, ORDER_RECORD existing) = 0;
    virtual int SendTradeDetailsRequest(u32 tradeNumber) = 0;
    // 1740: 1 posted, 0 not.
    virtual int SendSecurityInfoRequest(const char* text, u16 auctionNumber, int side) = 0;
    // Quick order cancellation: the count inquiry 1730 (marks a count as pending) and the
    // cancellation 2060 (clears it); nonzero when posted.
    virtual int SendQuickCancelInquiry(ORDER_RECORD criteria) = 0;
    virtual int SendQuickCancelRequest(ORDER_RECORD criteria) = 0;
    virtual bool IsQuickCancelPending() const = 0;
    virtual void ClearQuickCancelPending() = 0;

    // --- Replies the interactive window routes to the order and trade windows ----------------
    // Fills `rec` where the reply carries data, stores the reply's code and leaves the window's
    // status text; 1 when the reply is good news, 0 otherwise.
    virtual int HandleWindowReply(const OTHostMessage& reply, ORDER_RECORD* rec, int* code, std::string& text) = 0;
    virtual int HandleOrderDetailsReply(const OTHostMessage& reply, ORDER_RECORD* rec, std::string& text) = 0;
    virtual int HandleTradeDetailsReply(const OTHostMessage& reply, ORDER_RECORD* rec, std::string& text) = 0;
};

// The bytes a confirmation slip takes from its host message.
inline constexpr std::size_t kOTOrderSlipSize = 212;
inline constexpr std::size_t kOTTradeSlipSize = 152;
inline constexpr std::size_t kOTTradeModSlipSize = 130;

// What the message classes ask of order and trade processing. Unset entries do nothing: no
// helper (null), no slip queued (0).
struct OrderTradeHooks {
    COTHostHelper* (*hostHelper)(int market) = nullptr;
    // Before each order reply is handed to the helper: clears what the previous one noted.
    void (*beginOrderReply)() = nullptr;
    // Each queues its own copy of the slip unless online printing is off; 1 when queued.
    int (*postOrderSlip)(const u8* message, int market) = nullptr;
    int (*postTradeSlip)(const u8* message, int market) = nullptr;
    int (*postTradeModSlip)(const u8* message, int market) = nullptr;
};
void SetOrderTradeHooks(const OrderTradeHooks& hooks);
OrderTradeHooks GetOrderTradeHooks();
