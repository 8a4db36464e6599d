#include "ordertrade/COTHostHelperZORA.h"

#include "core/ByteReader.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

std::atomic<i32> g_bOrderAttrText{0};
std::atomic<i32> g_bCsvExtraLines{0};
std::atomic<i32> m_bOfflineEntryActive{0};

namespace {

constexpr std::size_t kLineMax = 150;
constexpr int kLendingDb = 1;

// Order message layout (the replies use the request's layout).
constexpr std::size_t kOrdSymbol = 52;
constexpr std::size_t kOrdSeries = 62;
constexpr std::size_t kOrdNumber = 72;
// Trade confirmation and the exchange's trade notices.
constexpr std::size_t kTrdNumber = 96;
constexpr std::size_t kTrdSymbol = 131;
constexpr std::size_t kTrdSeries = 141;
// The member's own trade requests and their notices.
constexpr std::size_t kReqSymbol = 38;
constexpr std::size_t kReqSeries = 48;
constexpr std::size_t kReqTradeNumber = 54;

// A field that did not arrive reads as zero.
hostmsg::ByteReader Fields(const OTHostMessage& m)
{
    return hostmsg::ByteReader(m.data, m.length);
}

// A blank-trimmed copy of a fixed-width text field; empty when the field did not arrive.
void CopyField(const OTHostMessage& m, std::size_t off, std::size_t width, char* out, std::size_t outSize)
{
    out[0] = 0;
    if (!m.Has(off, width) || outSize == 0)
        return;
    const std::size_t n = width < outSize - 1 ? width : outSize - 1;
    std::memcpy(out, m.data + off, n);
    out[n] = 0;
    UtilText::TrimRight(out);
}

void FillRecord(const OTHostMessage& m, OT_MESSAGE_RECORD* rec, std::size_t symOff, std::size_t serOff)
{
    std::memcpy(rec->category, "ORD", 4);
    CopyField(m, symOff, 10, rec->symbol, sizeof rec->symbol);
    CopyField(m, serOff, 2, rec->series, sizeof rec->series);
    if (m.Has(8, 2)) {
        i16 code = 0;
        std::memcpy(&code, m.data + 8, 2); // header fields arrive in processor order
        rec->txn_code = code;
    }
}

void AppendKey(char* line, const OT_MESSAGE_RECORD* rec)
{
    COTHostHelperZORA::AppendToLine(line, rec->symbol);
    COTHostHelperZORA::AppendToLine(line, " ");
    COTHostHelperZORA::AppendToLine(line, rec->series);
}

void AppendError(const OTHostMessage& m, char* line, const OTTextMap* errors)
{
    if (!errors || !m.Has(10, 2))
        return;
    i16 error = 0;
    std::memcpy(&error, m.data + 10, 2);
    if (error == 0)
        return;
    const auto it = errors->find(error);
    if (it == errors->end())
        return;
    COTHostHelperZORA::AppendToLine(line, " ");
    COTHostHelperZORA::AppendToLine(line, it->second.c_str());
}

} // namespace

void COTHostHelperZORA::AppendToLine(char* line, const char* text)
{
    if (!line || !text)
        return;
    const std::size_t used = std::strlen(line);
    if (used >= kLineMax)
        return;
    std::size_t n = std::strlen(text);
    if (n > kLineMax - used)
        n = kLineMax - used;
    std::memcpy(line + used, text, n);
    line[used + n] = 0;
}

int COTHostHelperZORA::OrderLine(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line, const char* word,
                                 const OTTextMap* errors)
{
    FillRecord(msg, rec, kOrdSymbol, kOrdSeries);
    char number[40];
    std::snprintf(number, sizeof number, "%.0f  ", Fields(msg).F64(kOrdNumber));
    AppendToLine(line, "ORDER ");
    AppendToLine(line, number);
    AppendKey(line, rec);
    AppendToLine(line, " ");
    AppendToLine(line, word);
    AppendError(msg, line, errors);
    return 1;
}

int COTHostHelperZORA::TradeLine(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line, const char* word,
                                 const OTTextMap* errors)
{
    FillRecord(msg, rec, kTrdSymbol, kTrdSeries);
    char number[24];
    std::snprintf(number, sizeof number, "%ld  ", long(i32(Fields(msg).U32(kTrdNumber))));
    AppendToLine(line, "TRD ");
    AppendToLine(line, number);
    AppendKey(line, rec);
    AppendToLine(line, " ");
    AppendToLine(line, word);
    AppendError(msg, line, errors);
    return 1;
}

// The member's own trade requests carry the trade message layout.
static int RequestLine(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line, const char* word)
{
    FillRecord(msg, rec, kReqSymbol, kReqSeries);
    char number[24];
    std::snprintf(number, sizeof number, "%ld  ", long(i32(Fields(msg).U32(kReqTradeNumber))));
    COTHostHelperZORA::AppendToLine(line, "Trade ");
    COTHostHelperZORA::AppendToLine(line, number);
    AppendKey(line, rec);
    COTHostHelperZORA::AppendToLine(line, " ");
    COTHostHelperZORA::AppendToLine(line, word);
    return 1;
}

int COTHostHelperZORA::HandleStopNotification(const OTHostMessage& msg)
{
    // Every field below must have arrived: the book type at 144 is the last one read.
    if (!msg.Has(0, 146))
        return 0;
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return 0;
    hostmsg::ByteReader f = Fields(msg);
    ldb_order_key key{};
    key.order_no = f.F64(38);
    key.marker = 1;
    const i32 deleteFlag = (f.U16(90) & 0x1000) ? 1 : 0;
    u32 activity = 0;
    std::memcpy(&activity, msg.data + 2, 4); // header log time, processor order
    db->UpdateOnStopNotfnLDB(key, 1, deleteFlag, f.U16(144), f.U32(114), i32(f.U32(86)), activity);
    return 1;
}

int COTHostHelperZORA::QtyFreeze(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line, const char* word)
{
    OrderLine(msg, rec, line, word, nullptr);
    hostmsg::ByteReader f = Fields(msg);
    const i32 seq = i32(f.U32(172));
    if (f.Ok() && seq < 0) {
        if (CKovaPlusDB* db = GetKovaPlusDB())
            db->UpdateConfRespLDB(seq, f.F64(kOrdNumber), kLendingDb);
    }
    return 1;
}

#define KZ_ORDER_REPLY(name, word)                                                                     \
    int COTHostHelperZORA::name(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line)           \
    {                                                                                                  \
        return OrderLine(msg, rec, line, word, nullptr);                                               \
    }

KZ_ORDER_REPLY(HandleOrderRequested2001, "REQUESTED")
KZ_ORDER_REPLY(HandleOrderRequested2003, "REQUESTED")
KZ_ORDER_REPLY(HandleOrderRequested2005, "REQUESTED")
KZ_ORDER_REPLY(HandleOrderRequested2007, "REQUESTED")
KZ_ORDER_REPLY(HandleOrderRequested2011, "REQUESTED")
KZ_ORDER_REPLY(HandleOrderRequested2021, "REQUESTED")
KZ_ORDER_REPLY(HandleOrderRequested2081, "REQUESTED")
KZ_ORDER_REPLY(HandleCFORequested, "CFO REQUESTED")
KZ_ORDER_REPLY(HandleAuctionCancelRequested, "AUCTION CANCEL REQUESTED")
KZ_ORDER_REPLY(HandleCancelRequested, "CANCEL REQUESTED")
KZ_ORDER_REPLY(HandleOrderConfirmation, "CONFIRMED")
KZ_ORDER_REPLY(HandleOrderModified, "MODIFIED")
KZ_ORDER_REPLY(HandleAuctionCancelled, "AUCTION CANCELLED")
KZ_ORDER_REPLY(HandleOrderCancelledBySystem, "CANCELLED BY SYSTEM")
KZ_ORDER_REPLY(HandleNTBookOrder, "NEGOTIATED ORDER")
KZ_ORDER_REPLY(HandleOrderSentToRegularLot, "SENT TO REGULAR LOT")
KZ_ORDER_REPLY(HandleReply2076, "REQUEST REJECTED")
KZ_ORDER_REPLY(HandleReply2172, "REQUEST APPROVED")
KZ_ORDER_REPLY(HandleQuickCancelNotice, "QUICK CANCELLED")
#undef KZ_ORDER_REPLY

int COTHostHelperZORA::HandleAllOrdersCancelled(const OTHostMessage&, OT_MESSAGE_RECORD*, char*)
{
    // The caller writes both lines of the outage notice itself.
    return 1;
}

int COTHostHelperZORA::HandleOrderModRejected(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec,
                                              const OTTextMap& errors, const OTTextMap&, char* line)
{
    return OrderLine(msg, rec, line, "MODIFICATION REJECTED", &errors);
}

int COTHostHelperZORA::HandleOrderEntryRejected(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec,
                                                const OTTextMap& errors, const OTTextMap&, char* line)
{
    return OrderLine(msg, rec, line, "REJECTED", &errors);
}

int COTHostHelperZORA::HandleOrderCancelled(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec,
                                            const OTTextMap& errors, const OTTextMap&, char* line)
{
    return OrderLine(msg, rec, line, "CANCELLED", &errors);
}

int COTHostHelperZORA::HandleAuctionCancelPending(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                                  const OTTextMap& errors, const OTTextMap&)
{
    return OrderLine(msg, rec, line, "AUCTION CANCEL PENDING", &errors);
}

int COTHostHelperZORA::HandleOrderErrorReply(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                             const OTTextMap& errors, const OTTextMap&)
{
    return OrderLine(msg, rec, line, "ERROR", &errors);
}

int COTHostHelperZORA::HandleOrderNotice2292(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                             const OTTextMap& errors, const OTTextMap&)
{
    return OrderLine(msg, rec, line, "NOTICE", &errors);
}

int COTHostHelperZORA::HandleQtyFreezeAwaiting(const OTHostMessage& msg, const OTTextMap&, OT_MESSAGE_RECORD* rec,
                                               char* line)
{
    return QtyFreeze(msg, rec, line, "QTY FREEZE AWAITING EXCHANGE ACTION");
}

int COTHostHelperZORA::HandleQtyFreezeApproved(const OTHostMessage& msg, const OTTextMap&, OT_MESSAGE_RECORD* rec,
                                               char* line)
{
    return QtyFreeze(msg, rec, line, "QTY FREEZE APPROVED");
}

int COTHostHelperZORA::HandleQtyFreezeRejected(const OTHostMessage& msg, const OTTextMap&, OT_MESSAGE_RECORD* rec,
                                               char* line)
{
    return QtyFreeze(msg, rec, line, "QTY FREEZE REJECTED");
}

int COTHostHelperZORA::HandleTradeCancelRequested5441(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line)
{
    return RequestLine(msg, rec, line, "CANCEL REQUESTED");
}

int COTHostHelperZORA::HandleTradeCancelRequested5442(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line)
{
    return RequestLine(msg, rec, line, "CANCEL REQUESTED");
}

int COTHostHelperZORA::HandleTradeModRequested5446(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line)
{
    return RequestLine(msg, rec, line, "MODIFICATION REQUESTED");
}

int COTHostHelperZORA::HandleTradeModRequested5447(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line)
{
    return RequestLine(msg, rec, line, "MODIFICATION REQUESTED");
}

int COTHostHelperZORA::HandleTradeCancelled(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line)
{
    return RequestLine(msg, rec, line, "CANCELLED");
}

int COTHostHelperZORA::HandleTradeModified(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line)
{
    return RequestLine(msg, rec, line, "MODIFIED");
}

int COTHostHelperZORA::HandleTradeModNotice(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line)
{
    return RequestLine(msg, rec, line, "PARTICIPANT MODIFIED");
}

int COTHostHelperZORA::HandleTradeCancelledByExchange(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                                      const OTTextMap& errors)
{
    return TradeLine(msg, rec, line, "CANCELLED BY EXCHANGE", &errors);
}

int COTHostHelperZORA::HandleTradeCancelRejected(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                                 const OTTextMap& errors)
{
    return TradeLine(msg, rec, line, "CANCELLATION REJECTED", &errors);
}

int COTHostHelperZORA::HandleTradeModifiedByExchange(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                                     const OTTextMap& errors)
{
    return TradeLine(msg, rec, line, "MODIFIED BY EXCHANGE", &errors);
}

int COTHostHelperZORA::HandleTradeModRejected(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line,
                                              const OTTextMap& errors)
{
    return TradeLine(msg, rec, line, "MODIFICATION REJECTED", &errors);
}

int COTHostHelperZORA::HandleTradeConfirmation(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char* line)
{
    // The trade line is written whole here, prefix included.
    if (!msg.Has(0, 38))
        return 0;
    u32 logTime = 0;
    std::memcpy(&logTime, msg.data + 2, 4);
    char time[16] = {};
    UtilTime::FormatHostTime(logTime, time);
    char prefix[40];
    std::snprintf(prefix, sizeof prefix, "%s  M/C :%d  ", time, int(i8(msg.data[35])) % 10);
    line[0] = 0;
    AppendToLine(line, prefix);
    rec->line_count = 1;
    return TradeLine(msg, rec, line, "TRADED", nullptr);
}

COTHostHelper* GetHostHelperZORA()
{
    // Created once, whichever thread asks first; lives until the process ends.
    static std::unique_ptr<COTHostHelperZORA> helper = std::make_unique<COTHostHelperZORA>();
    return helper.get();
}
