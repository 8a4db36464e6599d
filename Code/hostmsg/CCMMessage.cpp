/*
 * Answers the capital market's broadcasts and replies (market 0). CMessage::DispatchByCode calls a
 * handler by its code; the handlers for market-only codes were registered by the CMarketMessage
 * constructor. Each handler first checks that the fields it reads lie within the received bytes. A
 * message that passes fills the line record (group, symbol, series, log time, lines) and sets the
 * disposition. A message that fails goes through DropMalformed, which logs it and clears the
 * disposition. A cleared disposition has neither the Forward nor the Store bit that CMessage
 * tests. Session and database changes are made only after all of a handler's checks have passed.
 */
#include "hostmsg/CCMMessage.h"

#include "hostmsg/CMessageSession.h"
#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostMessage.h"
#include "core/UtilText.h"
#include "localdb/CKovaPlusDB.h"
#include "session/CAppSession.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Every session, database and line-store call in this file passes this market index.
constexpr int kMarket = 0;

// Body offsets read below.
constexpr size_t kStateSymbol = 38, kStateSeries = 48, kStateMarketType = 50, kStateFlags = 52, kStateTextLen = 54,
                 kStateText = 56;
// System message layout: the branch is a 16-bit number at 38, the broker is five characters at 40,
// and the group is three characters at 45. The Has checks below cover everything from the first
// field up to the text itself.
constexpr size_t kSysBranch = 38, kSysBroker = 40, kSysGroup = 45, kSysFlags = 52, kSysTextLen = 54, kSysText = 56;
constexpr size_t kAucSymbol = 38, kAucSeries = 48, kAucGroup = 53, kAucFlags = 56, kAucTextLen = 58, kAucText = 60;
constexpr size_t kNccUser = 38, kNccReason = 48, kNccSymbol = 50, kNccSeries = 60;

// This market's entry in the application's per-market session array.
CMarketSession& CMSession() { return gApp.m_MarketSession[kMarket]; }

// A message too short for the fields its code carries, or whose count or length field claims
// more bytes than arrived: logged and dropped, and the terminal goes on.
void DropMalformed(const unsigned char* message, size_t length, u16* disposition, const char* what)
{
    *disposition = 0;
    // The code is read from the header; DispatchByCode has already refused any message shorter
    // than a header.
    CMessage::LogDropped(hostmsg::GetTransactionCode(message), length, what);
}

void SetSymbolSeries(MESSAGE_RECORD* record, const unsigned char* symbol, const unsigned char* series)
{
    // CopyTrimmed terminates at the width, so the record's symbol and series fields must hold 11
    // and 3 bytes.
    CMessage::CopyTrimmed(record->symbol, symbol, 10);
    CMessage::CopyTrimmed(record->series, series, 2);
}

// Reads a free text's declared length at `lenOffset` and checks it against what arrived at
// `textOffset`; the wrap takes at most kMaxFreeText characters.
bool FreeTextLength(const unsigned char* message, size_t length, size_t lenOffset, size_t textOffset, int* out)
{
    // Example: a declared length of 300 with the text at 56 needs at least 356 bytes. If they
    // arrived, out becomes the smaller of 300 and kMaxFreeText. If not, out is left unchanged and
    // false is returned.
    u16 declared = 0;
    if (!CMessage::ReadU16(message, length, lenOffset, &declared))
        return false;
    if (!CMessage::Has(length, textOffset, declared))
        return false;
    *out = std::min<int>(declared, CMessage::kMaxFreeText);
    return true;
}

} // namespace

// CMessage's constructor has already loaded the base error texts, and CMarketMessage has
// registered this instance and the market-only handlers. InitErrorTextsCM then adds the shared
// exchange texts on top.
CCMMessage::CCMMessage(COnLineFilter** filters) : CMarketMessage(kMarket, filters) { InitErrorTextsCM(); }

CCMMessage::~CCMMessage() = default;

// ---------------------------------------------------------------------------------------------
// Market, system and member messages

void CCMMessage::OnUnknownCode(unsigned char*, size_t, MESSAGE_RECORD*, u16* d) { *d = 0; }

// Serves 6511, 6521, 6531 and 6571 (registered by CMessage) and 6583 and 6584 (registered by
// CMarketMessage).
void CCMMessage::OnMarketStateMessage(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    int textLength = 0;
    u16 marketType = 0;
    // Has(n, 38, 18) covers the symbol through the text-length word. The market type word at 50
    // and the free text itself must also fit.
    if (!Has(n, kStateSymbol, kStateText - kStateSymbol) || !ReadU16(m, n, kStateMarketType, &marketType) ||
        !FreeTextLength(m, n, kStateTextLen, kStateText, &textLength)) {
        DropMalformed(m, n, d, "market state message shorter than its fields");
        return;
    }
    SetSymbolSeries(r, m + kStateSymbol, m + kStateSeries);
    // Makes the record a one-line SYS record carrying the header's log time. SendLines always
    // sends SYS records to window 0.
    SetSystemRecord(r, m, 1);
    *d = MsgDisposition::All;
    // Only a message with the high bit of the flags byte set is shown. Any other message is
    // dropped with disposition 0, after the record fields were filled, and it changes no market
    // status.
    if ((m[kStateFlags] & 0x80) == 0) {
        *d = 0;
        return;
    }
    // In download mode the prefix carries the digit from byte 35. A live message carries the
    // stream byte at 28 instead.
    AppendBroadcastPrefix(r->lines[0], m, m_bDownloadMode != 0);
    WrapMessageText(reinterpret_cast<const char*>(m + kStateText), r, 0, textLength, 0, 0);

    CMarketSession& session = CMSession();
    // Until this session's download is done, a state message is shown but sets no market status
    // and touches no database.
    if (!session.m_bDownloadDone)
        return;
    CKovaPlusDB* db = gApp.m_pDB;
    const i16 code = hostmsg::GetTransactionCode(m);
    // Codes 6583 and 6584 reach the default case, so they only make a line.
    switch (code) {
    case 6511:
        msgsession::SetMarketStatusOfType(session, marketType, 1);
        // An open of market type 1 or 5 also sets every security status of this market in the
        // local database to 2.
        if ((marketType == 1 || marketType == 5) && db)
            db->MakeAllLDBSecStat(2, kMarket);
        msgsession::Beep();
        break;
    case 6521:
        msgsession::SetMarketStatusOfType(session, marketType, 2);
        msgsession::Beep();
        break;
    case 6531:
        // A 6531 sets every security status to 1 and both status fields of SetMarketStatus to 0.
        if (db)
            db->MakeAllLDBSecStat(1, kMarket);
        msgsession::SetMarketStatus(session, 0, 0);
        break;
    case 6571:
        msgsession::SetMarketStatus(session, 0, 3);
        // A 6571 sets status 3 and then reinitialises this market's local files.
        if (db)
            db->InitialiseFiles(kMarket);
        break;
    default:
        break;
    }
}

void CCMMessage::OnSystemMessage(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    int textLength = 0;
    i16 branch = 0;
    // The branch is read as a signed 16-bit value, so a branch above 32767 compares as negative.
    if (!Has(n, kSysBranch, kSysText - kSysBranch) || !ReadI16(m, n, kSysBranch, &branch) ||
        !FreeTextLength(m, n, kSysTextLen, kSysText, &textLength)) {
        DropMalformed(m, n, d, "system message shorter than its fields");
        return;
    }
    CopyTrimmed(r->spare1, m + kSysBroker, 5);
    CopyTrimmed(r->category, m + kSysGroup, 3);
    // The record's code is fixed at 6501, the only code CMessage routes to this handler.
    r->txn_code = 6501;
    r->line_count = 1;
    r->log_time = HeaderLogTime(m);
    *d = MsgDisposition::All;

    const CMarketSession& session = CMSession();
    char broker[8] = {};
    CopyTrimmed(broker, m + kSysBroker, 5);
    // own is one byte longer than the session's broker id, so the copy is terminated even when the
    // id fills its field.
    char own[sizeof session.m_szBrokerId + 1] = {};
    std::memcpy(own, session.m_szBrokerId, sizeof session.m_szBrokerId);
    UtilText::TrimRight(own);
    const bool flagged = (m[kSysFlags] & 0x80) != 0;
    // A blank first broker byte addresses every member; otherwise the trimmed broker must equal
    // the session's trimmed broker id. Example: broker "AB   " matches a session id "AB" padded
    // with blanks.
    const bool forMember = m[kSysBroker] == ' ' || std::strcmp(broker, own) == 0;
    // Branch 0 addresses every branch; any other value must equal the session's branch.
    const bool forBranch = branch == 0 || branch == msgsession::BranchId(session);
    // A message that is not flagged, or is for another member or branch, is dropped with
    // disposition 0. Its record fields stay filled.
    if (!flagged || !forMember || !forBranch) {
        *d = 0;
        return;
    }
    AppendBroadcastPrefix(r->lines[0], m, m_bDownloadMode != 0);
    WrapMessageText(reinterpret_cast<const char*>(m + kSysText), r, 0, textLength, 0, 0);
}

void CCMMessage::OnAuctionStatus(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    int textLength = 0;
    // Has(n, 38, 22) covers the symbol through the text-length word at 58. FreeTextLength then
    // checks that the text at 60 fits.
    if (!Has(n, kAucSymbol, kAucText - kAucSymbol) || !FreeTextLength(m, n, kAucTextLen, kAucText, &textLength)) {
        DropMalformed(m, n, d, "auction status shorter than its fields");
        return;
    }
    SetSymbolSeries(r, m + kAucSymbol, m + kAucSeries);
    CopyTrimmed(r->category, m + kAucGroup, 3);
    // WrapMessageText raises line_count when the text takes more than one line.
    r->line_count = 1;
    *d = MsgDisposition::All;
    if ((m[kAucFlags] & 0x80) == 0) {
        *d = 0;
        return;
    }
    AppendBroadcastPrefix(r->lines[0], m, m_bDownloadMode != 0);
    // Only a flagged auction status reaches the database, and the database gets the whole message
    // with its received length.
    if (gApp.m_pDB)
        gApp.m_pDB->UpdateMarketInfo(m, n);
    WrapMessageText(reinterpret_cast<const char*>(m + kAucText), r, 0, textLength, 0, 0);
}

void CCMMessage::OnNccMessage(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    u16 reason = 0;
    // 24 bytes from 38 cover the user field, the reason word, the symbol and the 2-byte series
    // ending at 62.
    if (!Has(n, kNccUser, kNccSeries + 2 - kNccUser) || !ReadU16(m, n, kNccReason, &reason)) {
        DropMalformed(m, n, d, "member notice shorter than its fields");
        return;
    }
    const i16 code = hostmsg::GetTransactionCode(m);
    SetGroup(r, "NCC");
    r->log_time = HeaderLogTime(m);
    r->txn_code = code;
    r->line_count = 1;
    SetSymbolSeries(r, m + kNccSymbol, m + kNccSeries);
    *d = MsgDisposition::All;
    AppendNccPrefix(r->lines[0], m);

    // The user number is a decimal text in a 10-character field.
    char digits[11] = {};
    // digits is one byte longer than the 10-character field, so it is always terminated. strtoll
    // skips leading blanks and stops at the first non-digit; for example, "  12345   " gives
    // 12345.
    std::memcpy(digits, m + kNccUser, 10);
    char* end = nullptr;
    const long long user = std::strtoll(digits, &end, 10);
    CMarketSession& session = CMSession();
    // A field with no digits, or the number of another user, clears the disposition. Such a notice
    // is neither shown nor acted on.
    if (end == digits || user != static_cast<long long>(msgsession::SignOnUserId(session))) {
        *d = 0;
        return;
    }
    // The line carries the first five raw characters of the user field, not the parsed number.
    AppendChars(r->lines[0], reinterpret_cast<const char*>(m + kNccUser), 5);
    // A 9011 always means reactivation and sets broker status 'A'. For 9010, reason 1 only warns,
    // reason 2 sets 'D', and any other reason leaves the line with its prefix and the user
    // characters only.
    if (code == 9011) {
        AppendText(r->lines[0], " has been reactivated");
        msgsession::SetBrokerStatus(session, 'A');
    } else if (reason == 1) {
        AppendText(r->lines[0], "Turnover Warning Limit has been exceeded");
    } else if (reason == 2) {
        AppendText(r->lines[0], " is deactivated - Turnover Limit exceeded");
        msgsession::SetBrokerStatus(session, 'D');
    }
}

// The disposition is cleared first, so a security status never makes a line; it only updates the
// database. 18120 is routed here too.
void CCMMessage::OnCode6013(unsigned char* m, size_t n, MESSAGE_RECORD*, u16* d)
{
    *d = 0;
    // 20 bytes from 38 cover the symbol, the series and the 4-byte status at 54 that
    // ApplySecurityStatus reads.
    if (!Has(n, 38, 20)) {
        DropMalformed(m, n, d, "security status shorter than its fields");
        return;
    }
    ApplySecurityStatus(m, n);
}

void CCMMessage::OnCode7322(unsigned char* m, size_t n, MESSAGE_RECORD*, u16* d)
{
    *d = 0;
    u16 count = 0;
    // Each list entry is 12 bytes after the count at 38. Example: a count of 3 needs 36 bytes from
    // 40, so at least 76 bytes. 18724 is routed here too.
    if (!ReadU16(m, n, 38, &count) || !Has(n, 40, size_t(count) * 12)) {
        DropMalformed(m, n, d, "security status list count beyond the message");
        return;
    }
    msgsession::WriteSecurityStatusList(m, count);
}

void CCMMessage::OnSignOnOffMessage(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    const i16 code = hostmsg::GetTransactionCode(m);
    // The reply echoes what the sign-on carried, passwords included: nothing after this point
    // (message server, database, logs) may see them.
    const size_t wipeEnd = code == 2301 ? 58 : 48;
    // Example: a 2301 of 100 bytes has bytes 40 to 57 zeroed, and a 2321 of 45 bytes has bytes 40
    // to 44 zeroed. A message of 40 bytes or fewer is left unchanged.
    if (n > 40)
        std::memset(m + 40, 0, std::min(n, wipeEnd) - 40);

    SetGroup(r, "OTH");
    r->line_count = 1;
    *d = MsgDisposition::All;
    AppendPrefix(r->lines[0], m);
    const CMarketSession& session = CMSession();
    char name[27] = {};
    // The name comes from the session, not from the message, at most 26 characters into a 27-byte
    // buffer.
    msgsession::CopyUserName(session, name, 26);
    UtilText::TrimRight(name);
    // A 2311 reads "CONTROL SIGNED ON FOR name"; a 2301 reads "name SIGNED ON."; a 2321 reads
    // "name SIGNED OFF.".
    if (code == 2311) {
        AppendText(r->lines[0], "CONTROL SIGNED ON FOR ");
        AppendText(r->lines[0], name);
    } else {
        AppendText(r->lines[0], name);
        AppendText(r->lines[0], code == 2301 ? " SIGNED ON." : " SIGNED OFF.");
    }
}

// ---------------------------------------------------------------------------------------------
// Limits

void CCMMessage::OnBranchLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    // A reply that carries an error code returns at once and leaves the record and the disposition
    // as the caller passed them.
    if (HeaderErrorCode(m) != 0)
        return;
    i16 branch = 0;
    double buy = 0, sell = 0;
    // The branch is at 68, the buy limit is an 8-byte double at 70, and the sell limit is a double
    // at 86.
    if (!ReadI16(m, n, 68, &branch) || !ReadF64(m, n, 70, &buy) || !ReadF64(m, n, 86, &sell)) {
        DropMalformed(m, n, d, "branch limits shorter than its fields");
        return;
    }
    SetSystemRecord(r, m, 2);
    *d = MsgDisposition::All;
    // The last argument 0 puts the closing tab after the buy line.
    AppendBuySellLimitLines(r, m, "Today's branch buy value limit for branch No.",
                            "Today's branch sell value limit for branch No.", branch, buy, sell, 0);
}

void CCMMessage::OnUserLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (HeaderErrorCode(m) != 0)
        return;
    u32 user = 0;
    double buy = 0, sell = 0;
    // The user is at 72, the buy limit at 92 and the sell limit at 124. The closing tab goes after
    // the second line.
    if (!ReadU32(m, n, 72, &user) || !ReadF64(m, n, 92, &buy) || !ReadF64(m, n, 124, &sell)) {
        DropMalformed(m, n, d, "user limits shorter than its fields");
        return;
    }
    SetSystemRecord(r, m, 2);
    *d = MsgDisposition::All;
    AppendBuySellLimitLines(r, m, "User Order buy value limit for user No.", "User Order sell value limit for user No.",
                            static_cast<i32>(user), buy, sell, 1);
}

void CCMMessage::OnOrderLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (HeaderErrorCode(m) != 0)
        return;
    double quantity = 0, value = 0;
    // The quantity limit is a double at 48 and the value limit a double at 56.
    if (!ReadF64(m, n, 48, &quantity) || !ReadF64(m, n, 56, &value)) {
        DropMalformed(m, n, d, "order limits shorter than its fields");
        return;
    }
    SetSystemRecord(r, m, 1);
    *d = MsgDisposition::All;
    char* line = r->lines[0];
    AppendPrefix(line, m);
    AppendText(line, "Max Value/Qty for one order set to ");
    AppendBlanks(line, 2);
    // If either field is -1, the line reads Unlimited for both.
    if (quantity == -1.0 || value == -1.0) {
        AppendText(line, "Unlimited.");
    } else {
        AppendText(line, "Rs.");
        AppendBlanks(line, 2);
        char number[64];
        // Example: a value of 25,000,000 prints "    2.50" before "lakhs.".
        std::snprintf(number, sizeof number, "%8.2f", value / 10000000.0);
        AppendText(line, number);
        AppendBlanks(line, 1);
        AppendText(line, "lakhs.");
        AppendBlanks(line, 1);
        AppendText(line, "/");
        // The quantity is printed with no decimals in nine columns; for example, 5000 gives "
        // 5000".
        std::snprintf(number, sizeof number, "%9.0f", quantity);
        AppendText(line, number);
        AppendBlanks(line, 1);
    }
    AppendTab(line);
}

void CCMMessage::OnLimitTradingSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (HeaderErrorCode(m) != 0)
        return;
    u32 user = 0;
    // The user is four bytes at 38. The limit flag, index flag and setter at 42, 43 and 44 must
    // also have arrived.
    if (!ReadU32(m, n, 38, &user) || !Has(n, 42, 3)) {
        DropMalformed(m, n, d, "limit trading reply shorter than its fields");
        return;
    }
    SetSystemRecord(r, m, 1);
    *d = MsgDisposition::All;
    const char limitFlag = static_cast<char>(m[42]);
    const char indexFlag = static_cast<char>(m[43]);
    CMarketSession& session = CMSession();
    // Only a reply for the signed-on user changes the session's flags. Index orders stay allowed
    // unless the flag is 'N', while limit trading is set only by 'Y'.
    if (user == session.m_lUserId)
        msgsession::SetLimitFlags(session, indexFlag != 'N' ? 1u : 0u, limitFlag == 'Y' ? 1u : 0u);
    AppendLimitTradingLine(r->lines[0], m, n);
}

void CCMMessage::OnSuoqlLimitsSet(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    if (HeaderErrorCode(m) != 0)
        return;
    u32 user = 0;
    // Has(n, 72, 5) makes bytes 38 to 76 present, which covers every field that
    // AppendQuantityLimitLine reads, including the setter at 76.
    if (!ReadU32(m, n, 38, &user) || !Has(n, 72, 5)) {
        DropMalformed(m, n, d, "quantity limit reply shorter than its fields");
        return;
    }
    SetSystemRecord(r, m, 1);
    // The symbol is taken from 49 for the record, trimmed of trailing blanks.
    CopyTrimmed(r->symbol, m + 49, 10);
    *d = MsgDisposition::All;
    // Outside download mode, a reply for the signed-on user updates the stored quantity limits. A
    // replayed reply only makes a line.
    if (!m_bDownloadMode && user == CMSession().m_lUserId)
        UpdateSuoqlFromReply(m, n);

    AppendQuantityLimitLine(r->lines[0], m, n);
}

void CCMMessage::UpdateSuoqlFromReply(unsigned char* m, size_t n) { msgsession::UpdateSuoqlFromReply(m, n, kMarket); }

void CCMMessage::OnCode5295(unsigned char* m, size_t n, MESSAGE_RECORD* r, u16* d)
{
    int textLength = 0;
    // The group is three characters at 42, the length word is at 46, and the text starts at 48.
    if (!Has(n, 42, 3) || !FreeTextLength(m, n, 46, 48, &textLength)) {
        DropMalformed(m, n, d, "host text shorter than its fields");
        return;
    }
    CopyTrimmed(r->category, m + 42, 3);
    r->txn_code = hostmsg::GetTransactionCode(m);
    r->line_count = 1;
    *d = MsgDisposition::All;
    AppendPrefix(r->lines[0], m);
    WrapMessageText(reinterpret_cast<const char*>(m + 48), r, 0, textLength, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Order and trade replies: the capital market has no order-and-trade helper.

void CCMMessage::OnCode2008(unsigned char* m, size_t, MESSAGE_RECORD* r, u16* d)
{
    // The line holds only the header prefix, and the disposition lets it be forwarded.
    AppendPrefix(r->lines[0], m);
    r->line_count = 1;
    *d = MsgDisposition::All;
}

void CCMMessage::OnCode2012(unsigned char* m, size_t n, MESSAGE_RECORD*, u16*)
{
    // The extra CSV lines are set before the quantity is applied. The record and the disposition
    // are left as passed.
    msgsession::SetCsvExtraLines();
    OnCode2012Line(m, n);
}

void CCMMessage::OnCode2012Line(unsigned char* m, size_t n)
{
    // The order number at 72 and the quantity at 114.
    if (n < 118) {
        // No disposition reaches this path, so DropMalformed clears a local value.
        u16 ignored = 0;
        DropMalformed(m, n, &ignored, "order quantity notice shorter than its fields");
        return;
    }
    ApplyOrderQuantity(m, n);
}

void CCMMessage::OnCode2009(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CCMMessage::ReservedHandler1(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CCMMessage::OnOrderLine2212(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CCMMessage::OnQuantityFreeze(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CCMMessage::OnCode2061(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CCMMessage::OnTradeResponse(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CCMMessage::OnTradeModification(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CCMMessage::ReservedHandler2(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CCMMessage::OnCode2222(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CCMMessage::OnOrderResponse(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CCMMessage::OnAllOrdersCancelled(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CCMMessage::OnCode2101(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}
void CCMMessage::OnTradeModNotice(unsigned char*, size_t, MESSAGE_RECORD*, u16*) {}

// ---------------------------------------------------------------------------------------------
// Error texts of the capital market

void CCMMessage::InitErrorTextsCM()
{
    // The capital market explains exactly the texts both markets share.
    AddExchangeErrorTexts();
}
