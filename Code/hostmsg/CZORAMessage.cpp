#include "hostmsg/CZORAMessage.h"

#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostMessage.h"
#include "hostmsg/ZoraMessageTexts.h"
#include "hostmsg/CZORAMessageSession.h"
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

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr i16 kLendingDb = 1;
constexpr double kLakhDivisor = 10000000.0;
constexpr int kMarketWatchSlots = 5;
constexpr UINT kMwSwitchOver = WM_MW_SWITCHOVER; // the market watch reloads its rows

ZoraOutageHooks& OutageHooks()
{
    static ZoraOutageHooks hooks;
    return hooks;
}

CMarketSession& Session() { return gApp.m_MarketSession[CZORAMessage::kMarket]; }

// A message too short for the fields its handler reads is logged and left alone.
bool Needs(const unsigned char* m, size_t n, size_t needed, u16* d)
{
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
    size_t len = declared;
    if (len > static_cast<size_t>(CMessage::kMaxFreeText))
        len = CMessage::kMaxFreeText;
    const size_t available = n > textOffset ? n - textOffset : 0;
    return static_cast<int>(len < available ? len : available);
}

void SetGroup(MESSAGE_RECORD* r, const char* group)
{
    std::memset(r->category, 0, sizeof r->category);
    std::strncpy(r->category, group, sizeof r->category - 1);
}

void AppendNumber(char* line, const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    CMessage::AppendText(line, text);
}

void AppendInt(char* line, long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    CMessage::AppendText(line, text);
}

// Hands a slip to order and trade processing's print queue; 0 when nothing takes it.
int PostSlip(int (*OrderTradeHooks::*post)(const u8*, int), const u8* slip, int market)
{
    const OrderTradeHooks hooks = GetOrderTradeHooks();
    return hooks.*post ? (hooks.*post)(slip, market) : 0;
}

std::vector<u8> SlipCopy(const unsigned char* m, size_t n, size_t size)
{
    std::vector<u8> copy(size, 0);
    std::memcpy(copy.data(), m, n < size ? n : size);
    return copy;
}

// Both trimmed texts equal (a fixed field against the session's member id).
bool SameTrimmed(const char* a, const char* b)
{
    std::string x(a), y(b);
    while (!x.empty() && x.back() == ' ')
        x.pop_back();
    while (!y.empty() && y.back() == ' ')
        y.pop_back();
    return x == y;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CZORAMsgAssociator* CZORAMessage::GetAssociator()
{
    static CZORAMsgAssociator* associator = new CZORAMsgAssociator();
    return associator;
}

void CZORAMessage::SetOutageHooks(ZoraOutageHooks hooks) { OutageHooks() = std::move(hooks); }

CZORAMessage::CZORAMessage(COnLineFilter** filters)
{
    m_nMarket = kMarket;
    m_bDownloadMode = 0;
    m_pOnLineFilters = filters;
    const OrderTradeHooks orderTrade = GetOrderTradeHooks();
    m_pHostHelpers[kMarket] = orderTrade.hostHelper ? orderTrade.hostHelper(kMarket) : nullptr;
    GetAssociator()->SetMessage(this);
    RegisterHandler(6583, &CMessage::OnMarketStateMessage);
    RegisterHandler(6584, &CMessage::OnMarketStateMessage);
    RegisterHandler(5722, &CZORAMessage::OnOrderLimitsSet);
    RegisterHandler(2101, &CZORAMessage::OnCode2101);
    RegisterHandler(2104, &CZORAMessage::OnCode2101);
    RegisterHandler(5733, &CZORAMessage::OnLimitTradingSet);
    RegisterHandler(5439, &CZORAMessage::OnTradeModNotice);
    RegisterHandler(5570, &CZORAMessage::OnTradeModNotice);
    RegisterHandler(5731, &CZORAMessage::OnSuoqlLimitsSet);
    RegisterHandler(5720, &CMessage::OnUserLimitsSet);
    RegisterHandler(5428, &CZORAMessage::OnUnlockUserNotice);
    RegisterHandler(5483, &CZORAMessage::OnUnlockUserNotice);
    RegisterHandler(5484, &CZORAMessage::OnUnlockUserNotice);
    RegisterHandler(5294, &CMessage::OnAllOrdersCancelled);
    InitErrorTextsZORA();
}

CZORAMessage::~CZORAMessage()
{
    if (GetAssociator()->GetMessage() == this)
        GetAssociator()->SetMessage(nullptr);
}

void CZORAMessage::InitErrorTextsZORA()
{
    AddExchangeErrorTexts();
    for (std::size_t i = 0; i < ZoraText::kErrorTextCount; ++i)
        m_ErrorTexts[ZoraText::kErrorTexts[i].code] = ZoraText::kErrorTexts[i].text;
}

// ---------------------------------------------------------------------------------------------
// Shared operations, for the lending market

void CZORAMessage::ProcessMessage(const unsigned char* message, size_t length, MESSAGE_SERVER_BLOCK* block)
{
    DoProcessMessage(message, length, block);
}

void CZORAMessage::ProcessStatusText(const char* text, u16 source, int length)
{
    DoProcessStatusText(text, source, length);
}

void CZORAMessage::ProcessMessageList(u16* disposition, MESSAGE_RECORD* record, const unsigned char*)
{
    if (disposition == nullptr || record == nullptr || !(*disposition & MsgDisposition::Forward))
        return;
    const int count = record->line_count < 0 ? 0 : (record->line_count > kMaxLines ? kMaxLines : record->line_count);
    m_nLinesToSend = static_cast<u32>(count);
    m_pLineBuffer[0] = '\0';
    size_t used = 0;
    for (int i = 0; i < count; ++i) {
        const size_t n = ::strnlen(record->lines[i], kLineWidth);
        std::memcpy(m_pLineBuffer + used, record->lines[i], n);
        used += n;
        m_pLineBuffer[used++] = '\n';
    }
    m_pLineBuffer[used] = '\0';
    SendLines(record, kMarket);
}

void CZORAMessage::ProcessMessageRecord(u16* disposition, MESSAGE_RECORD* record, u32 logTime, int market)
{
    DoProcessMessageRecord(disposition, record, logTime, market);
}

void CZORAMessage::OnUnknownCode(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CZORAMessage::ReservedHandler1(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CZORAMessage::ReservedHandler2(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CZORAMessage::OnCode2101(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}

// ---------------------------------------------------------------------------------------------
// Order and trade replies

void CZORAMessage::OrderReplyPrefix(unsigned char* m, MESSAGE_RECORD* r, u16* d)
{
    AppendPrefix(r->lines[0], m);
    *d = MsgDisposition::All;
}

void CZORAMessage::OnOrderResponse(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    AppendPrefix(r->lines[0], m);
    if (const OrderTradeHooks hooks = GetOrderTradeHooks(); hooks.beginOrderReply)
        hooks.beginOrderReply();
    *d = MsgDisposition::All;
    r->line_count = 2;
    COTHostHelper* helper = GetHostHelper();
    if (!helper)
        return;
    const OTHostMessage msg{m, n};
    char* line = r->lines[0];
    const auto& errors = m_ErrorTexts;
    const auto& keys = m_KeyTypeNames;
    bool slip = true;
    const std::vector<u8> copy = SlipCopy(m, n, kOTOrderSlipSize);
    switch (hostmsg::GetTransactionCode(m)) {
    case 2001: helper->HandleOrderRequested2001(msg, r, line); slip = false; break;
    case 2003: helper->HandleOrderRequested2003(msg, r, line); slip = false; break;
    case 2005: helper->HandleOrderRequested2005(msg, r, line); slip = false; break;
    case 2007: helper->HandleOrderRequested2007(msg, r, line); slip = false; break;
    case 2011: helper->HandleOrderRequested2011(msg, r, line); slip = false; break;
    case 2021: helper->HandleOrderRequested2021(msg, r, line); slip = false; break;
    case 2081: helper->HandleOrderRequested2081(msg, r, line); slip = false; break;
    case 2041: helper->HandleCFORequested(msg, r, line); slip = false; break;
    case 2044: helper->HandleAuctionCancelRequested(msg, r, line); slip = false; break;
    case 2071: helper->HandleCancelRequested(msg, r, line); slip = false; break;
    case 2073: helper->HandleOrderConfirmation(msg, r, line); break;
    case 2074: helper->HandleOrderModified(msg, r, line); break;
    case 2077: helper->HandleAuctionCancelled(msg, r, line); break;
    case 9002: helper->HandleOrderCancelledBySystem(msg, r, line); break;
    case 2042: helper->HandleOrderModRejected(msg, r, errors, keys, line); break;
    case 2072: helper->HandleOrderEntryRejected(msg, r, errors, keys, line); break;
    case 2075: helper->HandleOrderCancelled(msg, r, errors, keys, line); break;
    case 2078: helper->HandleAuctionCancelPending(msg, r, line, errors, keys); break;
    case 2231: helper->HandleOrderErrorReply(msg, r, line, errors, keys); break;
    case 2292: helper->HandleOrderNotice2292(msg, r, line, errors, keys); slip = false; break;
    default: slip = false; break; // the prefix alone is stored and shown
    }
    if (slip)
        PostSlip(&OrderTradeHooks::postOrderSlip, copy.data(), kMarket);
}

void CZORAMessage::OnTradeResponse(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    OrderReplyPrefix(m, r, d);
    COTHostHelper* helper = GetHostHelper();
    if (!helper)
        return;
    const OTHostMessage msg{m, n};
    char* line = r->lines[0];
    switch (hostmsg::GetTransactionCode(m)) {
    case 5441: helper->HandleTradeCancelRequested5441(msg, r, line); break;
    case 5442: helper->HandleTradeCancelRequested5442(msg, r, line); break;
    case 5446: helper->HandleTradeModRequested5446(msg, r, line); break;
    case 5447: helper->HandleTradeModRequested5447(msg, r, line); break;
    case 5561: helper->HandleTradeCancelled(msg, r, line); break;
    case 5566: helper->HandleTradeModified(msg, r, line); break;
    default: break;
    }
}

void CZORAMessage::OnTradeModification(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    OrderReplyPrefix(m, r, d);
    COTHostHelper* helper = GetHostHelper();
    if (!helper)
        return;
    const OTHostMessage msg{m, n};
    char* line = r->lines[0];
    const std::vector<u8> copy = SlipCopy(m, n, kOTTradeSlipSize);
    bool known = true;
    switch (hostmsg::GetTransactionCode(m)) {
    case 2282: helper->HandleTradeCancelledByExchange(msg, r, line, m_ErrorTexts); break;
    case 2286: helper->HandleTradeCancelRejected(msg, r, line, m_ErrorTexts); break;
    case 2287: helper->HandleTradeModifiedByExchange(msg, r, line, m_ErrorTexts); break;
    case 2288: helper->HandleTradeModRejected(msg, r, line, m_ErrorTexts); break;
    default: known = false; break;
    }
    if (known && HeaderErrorCode(m) == 0)
        PostSlip(&OrderTradeHooks::postTradeSlip, copy.data(), kMarket);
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
    OrderReplyPrefix(m, r, d);
    COTHostHelper* helper = GetHostHelper();
    if (!helper)
        return;
    const OTHostMessage msg{m, n};
    switch (hostmsg::GetTransactionCode(m)) {
    case 2008: helper->HandleOrderSentToRegularLot(msg, r, r->lines[0]); break;
    case 2076: helper->HandleReply2076(msg, r, r->lines[0]); break;
    case 2172: helper->HandleReply2172(msg, r, r->lines[0]); break;
    default: break;
    }
}

void CZORAMessage::OnQuantityFreeze(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    OrderReplyPrefix(m, r, d);
    COTHostHelper* helper = GetHostHelper();
    if (!helper)
        return;
    const OTHostMessage msg{m, n};
    switch (hostmsg::GetTransactionCode(m)) {
    case 2170: helper->HandleQtyFreezeAwaiting(msg, m_KeyTypeNames, r, r->lines[0]); break;
    case 2171: helper->HandleQtyFreezeApproved(msg, m_KeyTypeNames, r, r->lines[0]); break;
    case 2173: helper->HandleQtyFreezeRejected(msg, m_KeyTypeNames, r, r->lines[0]); break;
    default: break;
    }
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
    AppendNumber(line, "%.0f  ", F64(m, n, 38));
    AppendBlanks(line, 1);
    char key[16] = {};
    UtilText::FormatSecurityKey(reinterpret_cast<const char*>(m + 131), key);
    AppendText(line, key);
    char date[32] = {};
    UtilTime::FormatHostDate(U32(m, n, 92), date);
    AppendText(line, date);
    AppendBlanks(line, 2);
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
    msgsession::SetCsvExtraLines();
    OnCode2012Line(m, n);
}

void CZORAMessage::OnCode2012Line(unsigned char* m, size_t n)
{
    if (!Needs(m, n, 118, nullptr))
        return;
    CKovaPlusDB* db = gApp.m_pDB;
    if (!db)
        return;
    ldb_order_key key{};
    key.order_no = F64(m, n, 72);
    key.marker = 1;
    db->UpdateLDBIndexBRec(&key, 2012, static_cast<i32>(U32(m, n, 114)), kLendingDb);
}

// ---------------------------------------------------------------------------------------------
// Market, system and limit messages

void CZORAMessage::OnMarketStateMessage(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (!Needs(m, n, 56, d))
        return;
    CopyTrimmed(r->symbol, m + 38, 10);
    CopyTrimmed(r->series, m + 48, 2);
    SetGroup(r, "SYS");
    r->line_count = 1;
    r->log_time = HeaderLogTime(m);
    *d = MsgDisposition::All;
    if ((m[52] & 0x80) == 0) {
        *d = 0;
        return;
    }
    AppendBroadcastPrefix(r->lines[0], m, IsDownloadMode() != 0);
    WrapMessageText(reinterpret_cast<const char*>(m + 56), r, 0, TextLength(n, 56, U16(m, n, 54)), 0, 0);

    CMarketSession& session = Session();
    if (!session.m_bDownloadDone)
        return;
    auto& status = zora::MarketStatus(session);
    CKovaPlusDB* db = gApp.m_pDB;
    const u16 type = U16(m, n, 50);
    switch (hostmsg::GetTransactionCode(m)) {
    case 6511:
        if (type >= 1 && type <= 4)
            status[type - 1] = 1;
        else if (type == 5)
            for (int i = 0; i < 4; ++i)
                status[i] = 1;
        if ((type == 1 || type == 5) && db)
            db->MakeAllLDBSecStat(2, kMarket);
        msgsession::Beep();
        break;
    case 6521:
        if (type >= 1 && type <= 4)
            status[type - 1] = 2;
        else if (type == 5)
            for (int i = 0; i < 4; ++i)
                status[i] = 2;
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
    const bool forMember = m[40] == ' ' || SameTrimmed(broker, session.m_szBrokerId);
    const bool forBranch = branch == 0 || branch == zora::BranchId(session);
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
    for (int i = 0; i < 10 && m[38 + i] >= '0' && m[38 + i] <= '9'; ++i)
        user = user * 10 + (m[38 + i] - '0');
    CMarketSession& session = Session();
    if (user != static_cast<long long>(zora::SignOnUserId(session))) {
        *d = 0;
        return;
    }
    char* line = r->lines[0];
    AppendChars(line, reinterpret_cast<const char*>(m + 38), 5);
    if (code == 9011) {
        AppendText(line, ZoraText::kReactivated);
        zora::BrokerStatus(session) = 'A';
    } else if (reason == 1) {
        AppendText(line, ZoraText::kTurnoverWarning);
    } else if (reason == 2) {
        AppendText(line, ZoraText::kDeactivated);
        zora::BrokerStatus(session) = 'D';
    }
}

void CZORAMessage::OnCode6013(unsigned char* m, size_t n, MESSAGE_RECORD*, u16* d)
{
    *d = 0;
    UpdateSecurityStatus(m, n);
}

void CZORAMessage::UpdateSecurityStatus(unsigned char* m, size_t n)
{
    if (!Needs(m, n, 58, nullptr))
        return;
    CKovaPlusDB* db = gApp.m_pDB;
    if (!db)
        return;
    ldb_security_key contract{};
    CopyTrimmed(contract.symbol, m + 38, 10);
    CopyTrimmed(contract.series, m + 48, 2);
    // The order key: symbol, series, and its two flag words set to 1.
    unsigned char orderKey[44] = {};
    std::memcpy(orderKey, contract.symbol, sizeof contract.symbol);
    std::memcpy(orderKey + 11, contract.series, sizeof contract.series);
    const i16 one = 1;
    std::memcpy(orderKey + 38, &one, sizeof one);
    std::memcpy(orderKey + 40, &one, sizeof one);
    db->ChangeCMSecurityStatus(contract, orderKey, static_cast<i32>(U32(m, n, 54)), kLendingDb);
}

void CZORAMessage::OnCode7322(unsigned char* m, size_t n, MESSAGE_RECORD*, u16* d)
{
    *d = 0;
    if (!Needs(m, n, 40, nullptr))
        return;
    const u16 count = U16(m, n, 38);
    constexpr size_t kEntry = 12;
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
    zora::CopyUserName(Session(), name, 26);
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
    for (size_t i = 40; i < wipeEnd && i < n; ++i)
        m[i] = 0;
}

void CZORAMessage::OnBranchLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (HeaderErrorCode(m) != 0 || !Needs(m, n, 94, d))
        return;
    SetGroup(r, "SYS");
    r->line_count = 2;
    r->log_time = HeaderLogTime(m);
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
    SetGroup(r, "SYS");
    r->line_count = 2;
    r->log_time = HeaderLogTime(m);
    *d = MsgDisposition::All;
    const i32 user = static_cast<i32>(U32(m, n, 72));
    AppendBuySellLimitLines(r, m, ZoraText::kUserBuyLimit, ZoraText::kUserSellLimit, user, F64(m, n, 92),
                            F64(m, n, 124), 1);
}

void CZORAMessage::OnOrderLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (HeaderErrorCode(m) != 0 || !Needs(m, n, 64, d))
        return;
    SetGroup(r, "SYS");
    r->line_count = 1;
    r->log_time = HeaderLogTime(m);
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
    AppendInt(line, static_cast<i32>(user));
    AppendBlanks(line, 1);
    AppendText(line, ZoraText::kHaveBeenSetTo);
    AppendBlanks(line, 1);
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
    if (user == session.m_lUserId)
        zora::SetOrderLimits(session, quantity, value);
}

void CZORAMessage::OnLimitTradingSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (HeaderErrorCode(m) != 0 || !Needs(m, n, 45, d))
        return;
    SetGroup(r, "SYS");
    r->line_count = 1;
    r->log_time = HeaderLogTime(m);
    *d = MsgDisposition::All;
    const u32 user = U32(m, n, 38);
    CMarketSession& session = Session();
    if (user == session.m_lUserId)
        zora::SetTradingFlags(session, m[42] == 'Y' ? 1u : 0u, m[43] != 'N' ? 1u : 0u);
    char* line = r->lines[0];
    AppendPrefix(line, m);
    AppendText(line, m[42] == 'Y' ? ZoraText::kLimitTradingSet : ZoraText::kLimitTradingNotSet);
    AppendBlanks(line, 1);
    AppendText(line, m[43] == 'Y' ? ZoraText::kIndexOrdersAllowed : ZoraText::kIndexOrdersNotAllowed);
    AppendBlanks(line, 1);
    AppendText(line, ZoraText::kForUsr);
    AppendBlanks(line, 1);
    AppendInt(line, static_cast<i32>(user));
    AppendBlanks(line, 1);
    AppendText(line, ZoraText::kBy);
    AppendBlanks(line, 1);
    // The setter is a text: "C" alone names the corporate manager.
    const bool corporate = m[44] == 'C' && (n <= 45 || m[45] == 0);
    AppendText(line, corporate ? ZoraText::kCM : ZoraText::kBM);
    AppendTab(line);
}

void CZORAMessage::OnSuoqlLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (HeaderErrorCode(m) != 0 || !Needs(m, n, 77, d))
        return;
    SetGroup(r, "SYS");
    CopyTrimmed(r->symbol, m + 49, 10);
    r->line_count = 1;
    r->log_time = HeaderLogTime(m);
    *d = MsgDisposition::All;
    const u32 user = U32(m, n, 38);
    if (!IsDownloadMode() && user == Session().m_lUserId)
        UpdateSuoqlFromReply(m, n);

    const char action = static_cast<char>(m[47]);
    char* line = r->lines[0];
    AppendPrefix(line, m);
    AppendText(line, ZoraText::kOrderQtyLmtFor);
    AppendBlanks(line, 1);
    char symbol[11] = {};
    std::memcpy(symbol, m + 49, 10);
    UtilText::CutAtFirstBlank(symbol, 10);
    AppendText(line, symbol);
    AppendBlanks(line, 1);
    if (action == 'D') {
        AppendText(line, ZoraText::kRemovedFor);
        AppendBlanks(line, 1);
    }
    AppendText(line, ZoraText::kUserBlank);
    AppendBlanks(line, 1);
    AppendInt(line, static_cast<i32>(user));
    AppendBlanks(line, 1);
    if (action != 'D') {
        if (action == 'M')
            AppendText(line, ZoraText::kResetToBuy);
        else if (action == 'A')
            AppendText(line, ZoraText::kSetToBuy);
        AppendBlanks(line, 1);
        const u32 buy = U32(m, n, 60);
        if (buy == 0xFFFFFFFFu)
            AppendText(line, ZoraText::kUnlimited);
        else
            AppendInt(line, static_cast<i32>(buy));
        AppendBlanks(line, 1);
        AppendText(line, ZoraText::kSell);
        AppendBlanks(line, 1);
        const u32 sell = U32(m, n, 68);
        if (sell == 0xFFFFFFFFu)
            AppendText(line, ZoraText::kUnlimitedSell);
        else
            AppendInt(line, static_cast<i32>(sell));
        AppendBlanks(line, 1);
    }
    AppendText(line, ZoraText::kBy);
    AppendBlanks(line, 1);
    AppendText(line, m[76] == 'C' ? ZoraText::kCM : ZoraText::kBM);
    AppendTab(line);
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
    char key[12] = {};
    std::memcpy(key, record.symbol, sizeof record.symbol);
    db->UpdateSUOQLLDBOnResponse(&record, key, m, n, kMarket);
}

void CZORAMessage::OnUnlockUserNotice(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    const i16 error = HeaderErrorCode(m);
    if (error == 16810 || error == 16811 || !Needs(m, n, 42, d))
        return;
    r->line_count = 1;
    r->log_time = HeaderLogTime(m);
    *d = MsgDisposition::All;
    char* line = r->lines[0];
    AppendPrefix(line, m);
    AppendText(line, ZoraText::kUser);
    AppendBlanks(line, 1);
    AppendInt(line, static_cast<i32>(U32(m, n, 38)));
    AppendBlanks(line, 2);
    AppendText(line, ZoraText::kUnlockRequest);
    AppendBlanks(line, 1);
    switch (hostmsg::GetTransactionCode(m)) {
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
    SetGroup(r, "SYS");
    r->line_count = 1;
    r->log_time = HeaderLogTime(m);
    i16 indicator = -1;
    ReadI16(m, n, 40, &indicator);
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
        db->InitializeFile(6, 1, kLendingDb, 1, -1);
        db->InitializeFile(40, 1, kLendingDb, 1, -1);
    }
    for (int i = 0; i < kMarketWatchSlots; ++i) {
        const TASK_INFO info = gApp.GetTaskInfo(WindowType::MarketWatch, i);
        if (info.hWnd && kz::IsWindow(info.hWnd))
            gApp.m_Utility.PostBlockToWindow(info.hWnd, static_cast<u16>(kMwSwitchOver), 0, second, 4);
    }
    const ZoraOutageHooks& hooks = OutageHooks();
    int written = 0;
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
