/*
 * Turns the lending market's host messages into display records: each handler fills a
 * MESSAGE_RECORD's lines and sets the disposition *d, where MsgDisposition::All shows the line and
 * 0 hides it. Order and trade replies go through code tables. HandToHelper finds a reply's row,
 * keeps a copy of the slip, runs the COTHostHelper operation through Call<Op>, then posts the slip
 * to the print queue. Fixed-offset fields are read only after Needs has checked the length, and
 * the bounded readers default to 0. Some handlers also change the lending market's session, the
 * local database, the market-watch windows or the switch-over flag.
 */
#include "hostmsg/CZORAMessage.h"

#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"
#include "hostmsg/ZoraMessageTexts.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "core/WindowTypes.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_master.h"
#include "localdb/ldb_records_orders.h"
#include "hostmsg/COTHostHelper.h"
#include "hostmsg/CMessageSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "session/CAppSession.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "session/CUtility.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

namespace {

// The database index passed to InitializeFile when all orders are cancelled.
constexpr i16 kLendingDb = 1;
// Values are printed divided by this next to the lakhs text. For example, 25000000 prints as 2.50.
constexpr double kLakhDivisor = 10000000.0;
// How many market-watch task slots are told about a switch-over.
constexpr int kMarketWatchSlots = 5;
constexpr UINT kMwSwitchOver = WM_MW_SWITCHOVER; // the market watch reloads its rows

// A function-local static, so the hooks exist on first use; SetOutageHooks replaces them all at
// once.
ZoraOutageHooks& OutageHooks()
{
    static ZoraOutageHooks hooks;
    return hooks;
}

CMarketSession& Session() { return gApp.m_MarketSession[CZORAMessage::kMarket]; }

// A message too short for the fields its handler reads is logged and left alone.
bool Needs(const unsigned char* m, size_t n, size_t needed, u16* d)
{
    // On a short message the line is logged and, when a disposition is given, set to 0 so nothing
    // is shown.
    if (n >= needed)
        return true;
    char text[128];
    std::snprintf(text, sizeof text, "ZORA message too short: TCode - %d, Len - %zu, Needed - %zu", hostmsg::GetTransactionCode(m), n,
                  needed);
    hostcomm::WriteAppLog(text);
    if (d)
        *d = 0;
    return false;
}

u16 U16(const unsigned char* m, size_t n, size_t off)
{
    // The value starts at 0, which is returned if the read stores nothing.
    u16 v = 0;
    CMessage::ReadU16(m, n, off, &v);
    return v;
}

u32 U32(const unsigned char* m, size_t n, size_t off)
{
    u32 v = 0;
    CMessage::ReadU32(m, n, off, &v);
    return v;
}

double F64(const unsigned char* m, size_t n, size_t off)
{
    double v = 0.0;
    CMessage::ReadF64(m, n, off, &v);
    return v;
}

// A host free text's length: the length field capped at the shared maximum and at what arrived.
int TextLength(size_t n, size_t textOffset, u16 declared)
{
    // Example: 100 bytes received, text at 56 and a declared 60 give 44, provided kMaxFreeText is
    // at least 44.
    size_t len = declared;
    if (len > static_cast<size_t>(CMessage::kMaxFreeText))
        len = CMessage::kMaxFreeText;
    const size_t available = n > textOffset ? n - textOffset : 0;
    return static_cast<int>(len < available ? len : available);
}

void AppendNumber(char* line, const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    CMessage::AppendText(line, text);
}

// Hands a slip to order and trade processing's print queue; 0 when nothing takes it.
int PostSlip(int (*OrderTradeHooks::*post)(const u8*, int), const u8* slip, int market)
{
    // The member pointer picks the hook (order, trade or trade modification slip); a missing hook
    // yields 0.
    const OrderTradeHooks hooks = GetOrderTradeHooks();
    return hooks.*post ? (hooks.*post)(slip, market) : 0;
}

std::vector<u8> SlipCopy(const unsigned char* m, size_t n, size_t size)
{
    // The copy is zero-filled to the full slip size. An 80-byte message for a 120-byte slip copies
    // 80 bytes and leaves 40 zeros.
    std::vector<u8> copy(size, 0);
    std::memcpy(copy.data(), m, n < size ? n : size);
    return copy;
}

// Both trimmed texts equal (a fixed field against the session's member id).
bool SameTrimmed(const char* a, const char* b)
{
    // Only trailing blanks are removed; leading blanks still count.
    std::string x(a), y(b);
    while (!x.empty() && x.back() == ' ')
        x.pop_back();
    while (!y.empty() && y.back() == ' ')
        y.pop_back();
    return x == y;
}

} // namespace

// One row of a reply table: the code, the helper's operation for it and the slip it leaves.
struct ZoraHelperReply {
    // What the operation is given: the reply, its record and first line, and the class's
    // error texts and key type names.
    struct Call {
        // Built from the handler's pointer and length, so the operation reads no further than the
        // message received.
        OTHostMessage msg;
        MESSAGE_RECORD* record;
        char* line;
        // Both maps are references to the class's members, so a Call lives only as long as the
        // handler's call.
        const OTTextMap& errors;
        const OTTextMap& keys;
    };
    // The slip the reply leaves for the print queue: none, an order slip, or a trade slip when
    // the reply carries no error.
    enum class Slip { None, Order, TradeUnlessError };

    i16 code;
    // A plain function pointer, which lets the tables be constexpr; Call<Op> supplies it.
    void (*call)(COTHostHelper& helper, const Call& call);
    Slip slip;
};

namespace {

using ReplyCall = ZoraHelperReply::Call;
using Slip = ZoraHelperReply::Slip;

// The helper's operations take their arguments in five orders; Invoke gives each its own.
using PlainOp = int (COTHostHelper::*)(const OTHostMessage&, OT_MESSAGE_RECORD*, char*);
using RejectionOp = int (COTHostHelper::*)(const OTHostMessage&, OT_MESSAGE_RECORD*, const OTTextMap&,
                                           const OTTextMap&, char*);
using ExplainedOp = int (COTHostHelper::*)(const OTHostMessage&, OT_MESSAGE_RECORD*, char*, const OTTextMap&,
                                           const OTTextMap&);
using FreezeOp = int (COTHostHelper::*)(const OTHostMessage&, const OTTextMap&, OT_MESSAGE_RECORD*, char*);
using TradeErrorOp = int (COTHostHelper::*)(const OTHostMessage&, OT_MESSAGE_RECORD*, char*, const OTTextMap&);

// Each overload passes Call's fields in its operation's parameter order. The member-pointer type
// picks the overload.
void Invoke(COTHostHelper& h, PlainOp op, const ReplyCall& c) { (h.*op)(c.msg, c.record, c.line); }
void Invoke(COTHostHelper& h, RejectionOp op, const ReplyCall& c) { (h.*op)(c.msg, c.record, c.errors, c.keys, c.line); }
void Invoke(COTHostHelper& h, ExplainedOp op, const ReplyCall& c) { (h.*op)(c.msg, c.record, c.line, c.errors, c.keys); }
void Invoke(COTHostHelper& h, FreezeOp op, const ReplyCall& c) { (h.*op)(c.msg, c.keys, c.record, c.line); }
void Invoke(COTHostHelper& h, TradeErrorOp op, const ReplyCall& c) { (h.*op)(c.msg, c.record, c.line, c.errors); }

// Op is a template argument, so each table row gets its own function with the member pointer built
// in.
template <auto Op>
void Call(COTHostHelper& helper, const ReplyCall& call)
{
    Invoke(helper, Op, call);
}

// Order replies (acknowledgments leave no slip; confirmations and rejections do).
constexpr ZoraHelperReply kOrderReplies[] = {
    {TC_ORDER_ENTRY_ACK, Call<&COTHostHelper::HandleOrderRequested2001>, Slip::None},
    {TC_ORDER_ACK_2003, Call<&COTHostHelper::HandleOrderRequested2003>, Slip::None},
    {TC_ORDER_ACK_2005, Call<&COTHostHelper::HandleOrderRequested2005>, Slip::None},
    {TC_ORDER_ACK_2007, Call<&COTHostHelper::HandleOrderRequested2007>, Slip::None},
    {TC_ORDER_ACK_2011, Call<&COTHostHelper::HandleOrderRequested2011>, Slip::None},
    {TC_ORDER_ACK_2021, Call<&COTHostHelper::HandleOrderRequested2021>, Slip::None},
    {TC_ORDER_ACK_2081, Call<&COTHostHelper::HandleOrderRequested2081>, Slip::None},
    {TC_ORDER_MSG_2041, Call<&COTHostHelper::HandleCFORequested>, Slip::None},
    {TC_AUCTION_CANCEL_ACK, Call<&COTHostHelper::HandleAuctionCancelRequested>, Slip::None},
    {TC_ORDER_RESPONSE_2071, Call<&COTHostHelper::HandleCancelRequested>, Slip::None},
    {TC_ORDER_CONFIRMED, Call<&COTHostHelper::HandleOrderConfirmation>, Slip::Order},
    {TC_ORDER_MODIFIED, Call<&COTHostHelper::HandleOrderModified>, Slip::Order},
    {TC_AUCTION_CANCELLED, Call<&COTHostHelper::HandleAuctionCancelled>, Slip::Order},
    {TC_ORDER_CANCELLED_BY_SYSTEM, Call<&COTHostHelper::HandleOrderCancelledBySystem>, Slip::Order},
    {TC_ORDER_MODIFY_REJECTED, Call<&COTHostHelper::HandleOrderModRejected>, Slip::Order},
    {TC_ORDER_ENTRY_REJECTED, Call<&COTHostHelper::HandleOrderEntryRejected>, Slip::Order},
    {TC_ORDER_CANCELLED, Call<&COTHostHelper::HandleOrderCancelled>, Slip::Order},
    {TC_AUCTION_CANCEL_PENDING, Call<&COTHostHelper::HandleAuctionCancelPending>, Slip::Order},
    {TC_ORDER_MSG_2231, Call<&COTHostHelper::HandleOrderErrorReply>, Slip::Order},
    {TC_ORDER_MSG_2292, Call<&COTHostHelper::HandleOrderNotice2292>, Slip::None},
};

// Trade cancellation and modification requests and their outcomes.
constexpr ZoraHelperReply kTradeReplies[] = {
    {TC_TRADE_RESPONSE_5441, Call<&COTHostHelper::HandleTradeCancelRequested5441>, Slip::None},
    {TC_TRADE_RESPONSE_5442, Call<&COTHostHelper::HandleTradeCancelRequested5442>, Slip::None},
    {TC_TRADE_RESPONSE_5446, Call<&COTHostHelper::HandleTradeModRequested5446>, Slip::None},
    {TC_TRADE_RESPONSE_5447, Call<&COTHostHelper::HandleTradeModRequested5447>, Slip::None},
    {TC_TRADE_RESPONSE_5561, Call<&COTHostHelper::HandleTradeCancelled>, Slip::None},
    {TC_TRADE_RESPONSE_5566, Call<&COTHostHelper::HandleTradeModified>, Slip::None},
};

// Trades the exchange cancelled or modified, and rejected trade requests.
constexpr ZoraHelperReply kTradeChanges[] = {
    {TC_TRADE_MSG_2282, Call<&COTHostHelper::HandleTradeCancelledByExchange>, Slip::TradeUnlessError},
    {TC_TRADE_MSG_2286, Call<&COTHostHelper::HandleTradeCancelRejected>, Slip::TradeUnlessError},
    {TC_TRADE_MSG_2287, Call<&COTHostHelper::HandleTradeModifiedByExchange>, Slip::TradeUnlessError},
    {TC_TRADE_MSG_2288, Call<&COTHostHelper::HandleTradeModRejected>, Slip::TradeUnlessError},
};

// An order moved to the regular lot, and the replies 2076 and 2172.
constexpr ZoraHelperReply kLotReplies[] = {
    {TC_ORDER_MSG_2008, Call<&COTHostHelper::HandleOrderSentToRegularLot>, Slip::None},
    {TC_ORDER_MSG_2076, Call<&COTHostHelper::HandleReply2076>, Slip::None},
    {TC_ORDER_MSG_2172, Call<&COTHostHelper::HandleReply2172>, Slip::None},
};

// Orders held for a quantity freeze, and the freeze's outcome.
constexpr ZoraHelperReply kFreezeReplies[] = {
    {TC_FREEZE_2170, Call<&COTHostHelper::HandleQtyFreezeAwaiting>, Slip::None},
    {TC_FREEZE_2171, Call<&COTHostHelper::HandleQtyFreezeApproved>, Slip::None},
    {TC_FREEZE_2173, Call<&COTHostHelper::HandleQtyFreezeRejected>, Slip::None},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

void CZORAMessage::SetOutageHooks(ZoraOutageHooks hooks) { OutageHooks() = std::move(hooks); }

// With no host-helper hook the helper stays null, and the helper-based handlers only write their
// prefix. The three unlock codes share one handler.
CZORAMessage::CZORAMessage(COnLineFilter** filters) : CMarketMessage(kMarket, filters)
{
    const OrderTradeHooks orderTrade = GetOrderTradeHooks();
    m_pHostHelpers[kMarket] = orderTrade.hostHelper ? orderTrade.hostHelper(kMarket) : nullptr;
    RegisterHandler(5428, &CZORAMessage::OnUnlockUserNotice);
    RegisterHandler(5483, &CZORAMessage::OnUnlockUserNotice);
    RegisterHandler(5484, &CZORAMessage::OnUnlockUserNotice);
    RegisterHandler(5294, &CMessage::OnAllOrdersCancelled);
    InitErrorTextsZORA();
}

CZORAMessage::~CZORAMessage() = default;

void CZORAMessage::InitErrorTextsZORA()
{
    // The lending texts are added after the exchange texts, so they replace any code both define.
    AddExchangeErrorTexts();
    for (std::size_t i = 0; i < ZoraText::kErrorTextCount; ++i)
        m_ErrorTexts[ZoraText::kErrorTexts[i].code] = ZoraText::kErrorTexts[i].text;
}

// ---------------------------------------------------------------------------------------------
// Codes the lending market leaves alone

void CZORAMessage::OnUnknownCode(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
// The empty handlers leave the record and the disposition as they found them.
void CZORAMessage::ReservedHandler1(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CZORAMessage::ReservedHandler2(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CZORAMessage::OnCode2101(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}

// ---------------------------------------------------------------------------------------------
// Order and trade replies

void CZORAMessage::OrderReplyPrefix(unsigned char* m, MESSAGE_RECORD* r, u16* d)
{
    // Every reply shows its prefix line, even when the helper is absent or the code has no table
    // row.
    AppendPrefix(r->lines[0], m);
    *d = MsgDisposition::All;
}

void CZORAMessage::HandToHelper(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d,
                                std::span<const ZoraHelperReply> replies)
{
    OrderReplyPrefix(m, r, d);
    COTHostHelper* helper = GetHostHelper();
    if (!helper)
        return;
    // Rows are matched on the exact transaction code; a code missing from the table stops after
    // the prefix.
    const i16 code = hostmsg::GetTransactionCode(m);
    const auto row = std::find_if(replies.begin(), replies.end(), [code](const auto& reply) { return reply.code == code; });
    if (row == replies.end())
        return;
    // The slip is copied before the operation runs, so it holds the message's bytes as they
    // arrived.
    std::vector<u8> slip;
    if (row->slip != Slip::None)
        slip = SlipCopy(m, n, row->slip == Slip::Order ? kOTOrderSlipSize : kOTTradeSlipSize);
    row->call(*helper, {{m, n}, r, r->lines[0], m_ErrorTexts, m_KeyTypeNames});
    // A trade slip is posted only when the header's error code is 0; an order slip is posted
    // always.
    if (row->slip == Slip::Order)
        PostSlip(&OrderTradeHooks::postOrderSlip, slip.data(), kMarket);
    else if (row->slip == Slip::TradeUnlessError && HeaderErrorCode(m) == 0)
        PostSlip(&OrderTradeHooks::postTradeSlip, slip.data(), kMarket);
}

void CZORAMessage::OnOrderResponse(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    // The begin hook runs before any reply is handled, and order replies use two lines.
    if (const OrderTradeHooks hooks = GetOrderTradeHooks(); hooks.beginOrderReply)
        hooks.beginOrderReply();
    r->line_count = 2;
    HandToHelper(m, n, r, d, kOrderReplies);
}

void CZORAMessage::OnTradeResponse(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    HandToHelper(m, n, r, d, kTradeReplies);
}

void CZORAMessage::OnTradeModification(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    HandToHelper(m, n, r, d, kTradeChanges);
}

void CZORAMessage::OnCode2222(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    *d = MsgDisposition::All;
    const std::vector<u8> copy = SlipCopy(m, n, kOTTradeSlipSize);
    COTHostHelper* helper = GetHostHelper();
    // A trade the helper declines (one received again) is neither shown nor printed again.
    if (helper && helper->HandleTradeConfirmation(OTHostMessage{m, n}, r, r->lines[0]) == 0) {
        *d = 0;
        return;
    }
    PostSlip(&OrderTradeHooks::postTradeSlip, copy.data(), kMarket);
}

void CZORAMessage::OnCode2009(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    OrderReplyPrefix(m, r, d);
    if (COTHostHelper* helper = GetHostHelper())
        helper->HandleNTBookOrder(OTHostMessage{m, n}, r, r->lines[0]);
}

void CZORAMessage::OnCode2008(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    HandToHelper(m, n, r, d, kLotReplies);
}

void CZORAMessage::OnQuantityFreeze(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    HandToHelper(m, n, r, d, kFreezeReplies);
}

void CZORAMessage::OnCode2061(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    OrderReplyPrefix(m, r, d);
    if (COTHostHelper* helper = GetHostHelper())
        helper->HandleQuickCancelNotice(OTHostMessage{m, n}, r, r->lines[0]);
}

void CZORAMessage::OnTradeModNotice(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    OrderReplyPrefix(m, r, d);
    // The modification slip is posted whether or not a helper exists.
    const std::vector<u8> copy = SlipCopy(m, n, kOTTradeModSlipSize);
    if (COTHostHelper* helper = GetHostHelper())
        helper->HandleTradeModNotice(OTHostMessage{m, n}, r, r->lines[0]);
    PostSlip(&OrderTradeHooks::postTradeModSlip, copy.data(), kMarket);
}

void CZORAMessage::OnOrderLine2212(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    // The helper reads up to the book type at 144; the line up to the series at 141.
    if (!Needs(m, n, 146, d))
        return;
    // Symbol at 131 (10 bytes), series at 141 (2), broker at 48 (5); 146 bytes are needed for the
    // helper's book-type read.
    CopyTrimmed(r->symbol, m + 131, 10);
    CopyTrimmed(r->series, m + 141, 2);
    char broker[6] = {};
    CopyTrimmed(broker, m + 48, 5);
    std::memcpy(r->spare1, broker, sizeof r->spare1);
    SetGroup(r, "ORD");
    r->line_count = 1;
    r->log_time = HeaderLogTime(m);
    *d = MsgDisposition::All;
    if (COTHostHelper* helper = GetHostHelper())
        helper->HandleStopNotification(OTHostMessage{m, n});

    char* line = r->lines[0];
    AppendPrefix(line, m);
    AppendText(line, ZoraText::kOrder);
    AppendBlanks(line, 1);
    // The double at 38 is printed with no decimals.
    AppendNumber(line, "%.0f  ", F64(m, n, 38));
    AppendBlanks(line, 1);
    char key[16] = {};
    UtilText::FormatSecurityKey(reinterpret_cast<const char*>(m + 131), key);
    AppendText(line, key);
    char date[32] = {};
    UtilTime::FormatHostDate(U32(m, n, 92), date);
    AppendText(line, date);
    AppendBlanks(line, 2);
    // Book 1 prints borrow, 2 prints lend; any other value prints neither.
    const u16 book = U16(m, n, 68);
    if (book == 1)
        AppendText(line, ZoraText::kBorrow);
    else if (book == 2)
        AppendText(line, ZoraText::kLend);
    AppendBlanks(line, 1);
    AppendText(line, ZoraText::kStopLossTriggered);
    AppendTab(line);
}

void CZORAMessage::OnCode2012(unsigned char* m, size_t n, MESSAGE_RECORD*, u16*)
{
    // This handler leaves the record and the disposition untouched and only applies the order
    // quantity.
    msgsession::SetCsvExtraLines();
    OnCode2012Line(m, n);
}

void CZORAMessage::OnCode2012Line(unsigned char* m, size_t n)
{
    if (Needs(m, n, 118, nullptr))
        ApplyOrderQuantity(m, n);
}

// ---------------------------------------------------------------------------------------------
// Market, system and limit messages

void CZORAMessage::OnMarketStateMessage(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (!Needs(m, n, 56, d))
        return;
    CopyTrimmed(r->symbol, m + 38, 10);
    CopyTrimmed(r->series, m + 48, 2);
    SetSystemRecord(r, m, 1);
    *d = MsgDisposition::All;
    // A clear 0x80 bit at byte 52 hides the message and also returns before any market-status
    // change.
    if ((m[52] & 0x80) == 0) {
        *d = 0;
        return;
    }
    AppendBroadcastPrefix(r->lines[0], m, IsDownloadMode() != 0);
    WrapMessageText(reinterpret_cast<const char*>(m + 56), r, 0, TextLength(n, 56, U16(m, n, 54)), 0, 0);

    CMarketSession& session = Session();
    // The status changes only once the download has finished.
    if (!session.m_bDownloadDone)
        return;
    auto& status = session.m_nMarketStatus;
    CKovaPlusDB* db = gApp.m_pDB;
    const u16 type = U16(m, n, 50);
    switch (hostmsg::GetTransactionCode(m)) {
    // Code 6511 sets the type's status to 1, and types 1 and 5 also set every security's status to
    // 2. Code 6521 sets status 2. Code 6531 sets every security to 1 and status[0] to 0. Code 6571
    // sets status[0] to 3 and reinitialises the market's files.
    case 6511:
        msgsession::SetMarketStatusOfType(session, type, 1);
        if ((type == 1 || type == 5) && db)
            db->MakeAllLDBSecStat(2, kMarket);
        msgsession::Beep();
        break;
    case 6521:
        msgsession::SetMarketStatusOfType(session, type, 2);
        msgsession::Beep();
        break;
    case 6531:
        if (db)
            db->MakeAllLDBSecStat(1, kMarket);
        status[0] = 0;
        break;
    case 6571:
        status[0] = 3;
        if (db)
            db->InitialiseFiles(kMarket);
        break;
    default: break;
    }
}

void CZORAMessage::OnSystemMessage(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (!Needs(m, n, 56, d))
        return;
    char broker[8] = {};
    CopyTrimmed(broker, m + 40, 5);
    std::memcpy(r->spare1, broker, sizeof r->spare1);
    CopyTrimmed(r->category, m + 45, 3);
    r->txn_code = 6501;
    r->line_count = 1;
    r->log_time = HeaderLogTime(m);
    *d = MsgDisposition::All;
    i16 branch = 0;
    ReadI16(m, n, 38, &branch);

    const CMarketSession& session = Session();
    const bool shown = (m[52] & 0x80) != 0;
    // A blank first broker byte addresses every member, and branch 0 addresses every branch. The
    // record fields are filled even when the line ends up hidden.
    const bool forMember = m[40] == ' ' || SameTrimmed(broker, session.m_szBrokerId);
    const bool forBranch = branch == 0 || branch == session.m_nBranchId;
    if (!shown || !forMember || !forBranch) {
        *d = 0;
        return;
    }
    AppendBroadcastPrefix(r->lines[0], m, IsDownloadMode() != 0);
    WrapMessageText(reinterpret_cast<const char*>(m + 56), r, 0, TextLength(n, 56, U16(m, n, 54)), 0, 0);
}

void CZORAMessage::OnAuctionStatus(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (!Needs(m, n, 60, d))
        return;
    CopyTrimmed(r->symbol, m + 38, 10);
    CopyTrimmed(r->series, m + 48, 2);
    CopyTrimmed(r->category, m + 53, 3);
    r->line_count = 1;
    r->log_time = HeaderLogTime(m);
    *d = MsgDisposition::All;
    if ((m[56] & 0x80) == 0) {
        *d = 0;
        return;
    }
    AppendBroadcastPrefix(r->lines[0], m, IsDownloadMode() != 0);
    // Market info is updated only for a shown message, because of the early return above.
    if (CKovaPlusDB* db = gApp.m_pDB)
        db->UpdateMarketInfo(m, n);
    WrapMessageText(reinterpret_cast<const char*>(m + 60), r, 0, TextLength(n, 60, U16(m, n, 58)), 0, 0);
}

void CZORAMessage::OnNccMessage(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (!Needs(m, n, 62, d))
        return;
    SetGroup(r, "NCC");
    r->log_time = HeaderLogTime(m);
    const i16 code = hostmsg::GetTransactionCode(m);
    r->txn_code = code;
    r->line_count = 1;
    CopyTrimmed(r->symbol, m + 50, 10);
    CopyTrimmed(r->series, m + 60, 2);
    *d = MsgDisposition::All;
    const u16 reason = U16(m, n, 48);
    AppendNccPrefix(r->lines[0], m);

    // The user number is decimal text in the 10 characters from 38.
    long long user = 0;
    // Parsing stops at the first non-digit: "0000012345" gives 12345, and "12 " gives 12.
    for (int i = 0; i < 10 && m[38 + i] >= '0' && m[38 + i] <= '9'; ++i)
        user = user * 10 + (m[38 + i] - '0');
    CMarketSession& session = Session();
    if (user != static_cast<long long>(session.m_lSignOnUserId)) {
        *d = 0;
        return;
    }
    char* line = r->lines[0];
    AppendChars(line, reinterpret_cast<const char*>(m + 38), 5);
    // Code 9011 reactivates the broker. For any other code, reason 1 only warns and reason 2 marks
    // the broker 'D'.
    if (code == 9011) {
        AppendText(line, ZoraText::kReactivated);
        session.m_chBrokerStatus = 'A';
    } else if (reason == 1) {
        AppendText(line, ZoraText::kTurnoverWarning);
    } else if (reason == 2) {
        AppendText(line, ZoraText::kDeactivated);
        session.m_chBrokerStatus = 'D';
    }
}

void CZORAMessage::OnCode6013(unsigned char* m, size_t n, MESSAGE_RECORD*, u16* d)
{
    *d = 0;
    if (Needs(m, n, 58, nullptr))
        ApplySecurityStatus(m, n);
}

void CZORAMessage::OnCode7322(unsigned char* m, size_t n, MESSAGE_RECORD*, u16* d)
{
    *d = 0;
    if (!Needs(m, n, 40, nullptr))
        return;
    const u16 count = U16(m, n, 38);
    constexpr size_t kEntry = 12;
    // Each entry is 12 bytes: a token, then four 16-bit statuses. Three entries need 40 + 36 = 76
    // bytes, and any shortfall drops the whole list.
    if (40 + size_t(count) * kEntry > n) {
        char text[128];
        std::snprintf(text, sizeof text, "ZORA status list dropped: TCode - %d, Count - %u, Len - %zu", hostmsg::GetTransactionCode(m),
                      unsigned(count), n);
        hostcomm::WriteAppLog(text);
        return;
    }
    std::vector<SecurityStatusEntry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 40 + i * kEntry;
        entries[i].token = U32(m, n, at);
        for (int k = 0; k < 4; ++k)
            entries[i].status[k] = static_cast<i16>(U16(m, n, at + 4 + 2 * k));
    }
    if (CKovaPlusDB* db = gApp.m_pDB)
        db->WriteSecurityStatus(&entries);
}

void CZORAMessage::OnSignOnOffMessage(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    SetGroup(r, "OTH");
    r->line_count = 1;
    *d = MsgDisposition::All;
    char* line = r->lines[0];
    AppendPrefix(line, m);
    char name[27] = {};
    const CMarketSession& session = Session();
    // At most 26 characters of the session's user name are taken, so the array stays terminated.
    std::memcpy(name, session.m_szUserName, ::strnlen(session.m_szUserName, sizeof name - 1));
    UtilText::TrimRight(name);
    const i16 code = hostmsg::GetTransactionCode(m);
    if (code == 2311) {
        AppendText(line, ZoraText::kControlSignedOnFor);
        AppendText(line, name);
    } else {
        AppendText(line, name);
        AppendText(line, code == 2301 ? ZoraText::kSignedOn : ZoraText::kSignedOff);
    }
    // Whatever the host echoes of the sign-on's passwords (from 40 on, and the new password up
    // to 57 in a sign-on reply) never travels further than this copy.
    const size_t wipeEnd = code == 2301 ? 58 : 48;
    // The bytes from 40 are zeroed up to 58 for code 2301 and up to 48 otherwise, never past what
    // arrived.
    for (size_t i = 40; i < wipeEnd && i < n; ++i)
        m[i] = 0;
}

void CZORAMessage::OnBranchLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    // A reply with an error returns before the disposition is set, so it keeps the value it came
    // in with.
    if (HeaderErrorCode(m) != 0 || !Needs(m, n, 94, d))
        return;
    SetSystemRecord(r, m, 2);
    *d = MsgDisposition::All;
    i16 branch = 0;
    ReadI16(m, n, 68, &branch);
    AppendBuySellLimitLines(r, m, ZoraText::kBranchBuyLimit, ZoraText::kBranchSellLimit, branch, F64(m, n, 70),
                            F64(m, n, 86), 0);
}

void CZORAMessage::OnUserLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (HeaderErrorCode(m) != 0 || !Needs(m, n, 132, d))
        return;
    SetSystemRecord(r, m, 2);
    *d = MsgDisposition::All;
    const i32 user = static_cast<i32>(U32(m, n, 72));
    AppendBuySellLimitLines(r, m, ZoraText::kUserBuyLimit, ZoraText::kUserSellLimit, user, F64(m, n, 92),
                            F64(m, n, 124), 1);
}

void CZORAMessage::OnOrderLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (HeaderErrorCode(m) != 0 || !Needs(m, n, 64, d))
        return;
    SetSystemRecord(r, m, 1);
    *d = MsgDisposition::All;
    const u32 user = U32(m, n, 44);
    const double quantity = F64(m, n, 48);
    const double value = F64(m, n, 56);
    char* line = r->lines[0];
    AppendPrefix(line, m);
    AppendText(line, ZoraText::kDealerOrderValue);
    AppendBlanks(line, 1);
    AppendText(line, ZoraText::kOrderQtyForUser);
    AppendBlanks(line, 1);
    AppendInteger(line, static_cast<i32>(user));
    AppendBlanks(line, 1);
    AppendText(line, ZoraText::kHaveBeenSetTo);
    AppendBlanks(line, 1);
    // -1 in either field prints unlimited instead of both numbers.
    if (quantity == -1.0 || value == -1.0) {
        AppendText(line, ZoraText::kUnlimitedLower);
    } else {
        AppendText(line, ZoraText::kRs);
        AppendBlanks(line, 2);
        AppendNumber(line, "%8.2f", value / kLakhDivisor);
        AppendBlanks(line, 1);
        AppendText(line, ZoraText::kLakhs);
        AppendBlanks(line, 1);
        AppendText(line, ZoraText::kAmpersand);
        AppendBlanks(line, 1);
        AppendNumber(line, "%9.0f", quantity);
        AppendBlanks(line, 1);
        AppendText(line, ZoraText::kRespectively);
    }
    AppendTab(line);
    CMarketSession& session = Session();
    // Only the signed-on user's own limits are stored in the session, including a -1.
    if (user == session.m_lUserId) {
        session.m_dReply5134.dMaxQuantity = quantity;
        session.m_dReply5134.dMaxValue = value;
    }
}

void CZORAMessage::OnLimitTradingSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (HeaderErrorCode(m) != 0 || !Needs(m, n, 45, d))
        return;
    SetSystemRecord(r, m, 1);
    *d = MsgDisposition::All;
    const u32 user = U32(m, n, 38);
    CMarketSession& session = Session();
    if (user == session.m_lUserId)
        session.SetLimitFlags(m[43] != 'N' ? 1u : 0u, m[42] == 'Y' ? 1u : 0u); // index orders, limit trading
    AppendLimitTradingLine(r->lines[0], m, n);
}

void CZORAMessage::OnSuoqlLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (HeaderErrorCode(m) != 0 || !Needs(m, n, 77, d))
        return;
    SetSystemRecord(r, m, 1);
    CopyTrimmed(r->symbol, m + 49, 10);
    *d = MsgDisposition::All;
    const u32 user = U32(m, n, 38);
    // The SUOQL table is updated only outside download mode and only for the session's own user.
    if (!IsDownloadMode() && user == Session().m_lUserId)
        UpdateSuoqlFromReply(m, n);
    AppendQuantityLimitLine(r->lines[0], m, n);
}

void CZORAMessage::UpdateSuoqlFromReply(unsigned char* m, size_t n)
{
    CKovaPlusDB* db = gApp.m_pDB;
    if (!db)
        return;
    SUOQL_RECORD record{};
    CopyTrimmed(record.symbol, m + 49, 10);
    record.buy_set_limit = static_cast<i32>(U32(m, n, 60));
    record.buy_used_limit = static_cast<i32>(U32(m, n, 64));
    record.sell_set_limit = static_cast<i32>(U32(m, n, 68));
    record.sell_used_limit = static_cast<i32>(U32(m, n, 72));
    // The key is a zero-terminated copy of the symbol, in the form the update takes.
    char key[12] = {};
    std::memcpy(key, record.symbol, sizeof record.symbol);
    db->UpdateSUOQLLDBOnResponse(&record, key, m, n, kMarket);
}

void CZORAMessage::OnUnlockUserNotice(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    const i16 error = HeaderErrorCode(m);
    // Error codes 16810 and 16811 leave the message unshown.
    if (error == 16810 || error == 16811 || !Needs(m, n, 42, d))
        return;
    r->line_count = 1;
    r->log_time = HeaderLogTime(m);
    *d = MsgDisposition::All;
    char* line = r->lines[0];
    AppendPrefix(line, m);
    AppendText(line, ZoraText::kUser);
    AppendBlanks(line, 1);
    AppendInteger(line, static_cast<i32>(U32(m, n, 38)));
    AppendBlanks(line, 2);
    AppendText(line, ZoraText::kUnlockRequest);
    AppendBlanks(line, 1);
    switch (hostmsg::GetTransactionCode(m)) {
    // Code 5428 prints requested and 5483 approved; any other registered code, which here is 5484,
    // prints rejected.
    case 5428: AppendText(line, ZoraText::kRequested); break;
    case 5483: AppendText(line, ZoraText::kApproved); break;
    default: AppendText(line, ZoraText::kRejected); break;
    }
    AppendTab(line);
}

void CZORAMessage::OnCode5295(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (!Needs(m, n, 48, d))
        return;
    CopyTrimmed(r->category, m + 42, 3);
    r->txn_code = hostmsg::GetTransactionCode(m);
    r->line_count = 1;
    *d = MsgDisposition::All;
    AppendPrefix(r->lines[0], m);
    WrapMessageText(reinterpret_cast<const char*>(m + 48), r, 0, TextLength(n, 48, U16(m, n, 46)), 0, 0);
}

void CZORAMessage::OnAllOrdersCancelled(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (!Needs(m, n, 42, d))
        return;
    char* line = r->lines[0];
    AppendBroadcastPrefix(line, m, IsDownloadMode() != 0);
    *d = MsgDisposition::All;
    SetSystemRecord(r, m, 1);
    i16 indicator = -1;
    ReadI16(m, n, 40, &indicator);
    // Indicator 0 prints the outage end. Values other than 0 and 1 leave only the prefix line.
    if (indicator == 0) {
        AppendText(line, ZoraText::kOutageEnd);
        return;
    }
    if (indicator != 1)
        return;

    AppendText(line, ZoraText::kOutageStart);
    r->line_count = 2;
    if (COTHostHelper* helper = GetHostHelper())
        helper->HandleAllOrdersCancelled(OTHostMessage{m, n}, r, line);
    char* second = r->lines[1];
    AppendTab(second);
    AppendTab(second);
    AppendBlanks(second, 6);
    AppendText(second, ZoraText::kAllOrdersCancelled);
    AppendBlanks(second, 1);
    AppendTab(second);

    // The notice concerns the lending market's own orders, whichever market logged on last.
    if (CKovaPlusDB* db = gApp.m_pDB) {
        // Files 6 and 40 of the lending database are reset.
        db->InitializeFile(6, 1, kLendingDb, 1, -1);
        db->InitializeFile(40, 1, kLendingDb, 1, -1);
    }
    // Each live market-watch window receives the switch-over message with the second line's data.
    for (int i = 0; i < kMarketWatchSlots; ++i) {
        const TASK_INFO info = gApp.GetTaskInfo(WindowType::MarketWatch, i);
        if (info.hWnd && kz::IsWindow(info.hWnd))
            gApp.m_Utility.PostBlockToWindow(info.hWnd, static_cast<u16>(kMwSwitchOver), 0, second, 4);
    }
    const ZoraOutageHooks& hooks = OutageHooks();
    int written = 0;
    // An installed hook takes the place of the registry write. The switch-over is set only when
    // the write reports success.
    if (hooks.writeSwitchOverFlag) {
        written = hooks.writeSwitchOverFlag(kMarket);
    } else {
        CAppRegistry registry;
        written = registry.WriteSettingValue(QString::fromLatin1(kz::reg::kSwitchOverFlag), QStringLiteral("True"),
                                             static_cast<short>(kMarket));
    }
    if (written) {
        if (hooks.setSwitchOver)
            hooks.setSwitchOver();
        else
            g_bSwitchOver = 1;
    }
}
