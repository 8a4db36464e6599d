// The message lines of trades: the trade confirmation, the answers to the member's own trade
// requests and the exchange's notices about trades.
#include "ordertrade/COTHostHelperZORA.h"

#include "core/ByteReader.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "localdb/UtilVocab.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"

#include <cstdio>
#include <cstring>

namespace {

// This is the minimum length of trade line messages; the last field read, the 16-bit word at 150,
// ends at byte 152.
constexpr std::size_t kTradeLineMsgSize = 152;

std::string TradeLineDate(u32 hostSeconds)
{
    char text[32] = {};
    UtilTime::FormatHostDate(hostSeconds, text);
    // The last byte is forced to zero in case the formatter fills all 32 bytes.
    text[sizeof text - 1] = 0;
    return text;
}

std::string TrimmedSymbolSeries(const u8* symbolSeries)
{
    // FormatSymbolSeries writes into these 14 bytes; trailing blanks are then cut so the row stays
    // compact.
    char out[14];
    COTHostHelperZORA::FormatSymbolSeries(reinterpret_cast<const char*>(symbolSeries), out);
    std::string s(out);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

const char* MarketLetter(int book)
{
    // Books 1 to 4 give "N", 5 gives "O", 6 gives "D", 7 gives "A", and any other book gives an
    // empty letter.
    return book >= 1 && book <= 4 ? "N" : book == 5 ? "O" : book == 6 ? "D" : book == 7 ? "A" : "";
}

// The trade lines name the logged-on user, whatever the message carries.
void TradeUserIdTail(MessageRows& row, u32 userId)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", userId);
    row.Text("User Id").Blanks(1).Text(digits, 5).EndInBlanks(1).Tab();
}

u32 LoggedOnUser()
{
    // The user id is always taken from market session 1, not from the message.
    return gApp.m_MarketSession[1].m_lUserId;
}

const char* ErrorText(const OTTextMap& errors, int code)
{
    // A code missing from the map gives a null pointer, not an empty text.
    const auto it = errors.find(code);
    return it == errors.end() ? nullptr : it->second.c_str();
}

} // namespace

// --- Trade confirmation -----------------------------------------------------------------------

int COTHostHelperZORA::HandleTradeConfirmation(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char*)
{
    // The length is checked before the record is filled, so FillTradeConfirmationRecord never sees
    // a message shorter than 152 bytes.
    if (!msg.Has(0, kTradeLineMsgSize) || !FillTradeConfirmationRecord(msg, rec))
        return 0;
    char remarks[22] = {};
    // StoreTradeConfirmation also fills remarks, used at the end of the row. A result of 1 ends
    // here with no line and a return of 0.
    if (StoreTradeConfirmation(msg, remarks) == 1)
        return 0;
    // The user's trade notification; a download's replayed trades stay silent.
    if (gApp.m_bTradeNotification && !gApp.m_bMsgDownloadInProgress)
        kz::Beep();
    const u8* d = msg.data;
    hostmsg::ByteReader r(d, msg.length);
    u32 logTime = 0;
    // The log time is the raw 32-bit value at byte 2.
    std::memcpy(&logTime, d + 2, 4);
    char time[16] = {};
    UtilTime::FormatHostTime(logTime, time);
    time[sizeof time - 1] = 0;

    // All lines are cleared first, so text from an earlier message cannot show through.
    std::memset(rec->lines, 0, sizeof rec->lines);
    MessageRows row(rec, 1);
    // Only the last digit of byte 35 is shown. For example, 47 prints "M/C :7".
    row.Text(time).Blanks(2).Text("M/C :").Format("%d", static_cast<int>(d[35]) % 10).Blanks(2);
    row.Text("TRD").Blanks(1).Text(":").Blanks(1);
    // Side 1 prints borrow, or recall when bytes 46–47 are "RC". Any other side prints lend, or
    // repay when they are "RP".
    const u16 side = r.U16(68);
    const bool recall = d[46] == 'R' && d[47] == 'C';
    const bool repay = d[46] == 'R' && d[47] == 'P';
    if (side == 1)
        row.Text(recall ? " RECALL" : " FOR BORROW");
    else
        row.Text(repay ? " REPAY" : "FOR LEND");
    row.Blanks(1);
    row.Text(TrimmedSymbolSeries(d + 131)).Blanks(1).Text(TradeLineDate(r.U32(92))).Blanks(2);
    const i32 fill = r.I32(100);
    const i32 price = r.I32(104);
    char quantity[16] = {};
    // Leading blanks from the quantity formatter are skipped before up to 10 characters are
    // written.
    UtilText::FormatQuantityInt(fill, quantity);
    const char* q = quantity;
    while (*q == ' ')
        ++q;
    row.Text(MarketLetter(r.U16(144))).Blanks(1).Text(q, 10).Blanks(1).Text("OF").Blanks(1);
    // The "OF" total is the value at 78 plus this fill, added in long. For example, 400 and 100
    // give 500.
    row.Format("%ld", static_cast<long>(r.I32(78)) + static_cast<long>(fill)).Blanks(2);
    char amount[32] = {};
    UtilText::FormatAmountInt(price, amount, 1);
    row.Text(amount).Blanks(1).Text("Amt Rs").Blanks(1);
    // The amount is fill times price, divided by 100. For example, 100 at 2550 gives 2550.00.
    row.Format("%.2lf", static_cast<double>(fill) * static_cast<double>(price) / 100.0).Blanks(1);

    // The member's own account ends at row 1.
    std::size_t accountLength = 0;
    // The account at 58 is measured up to its first blank or zero, at most 10 bytes; the broker id
    // below is measured the same way, at most 6.
    while (accountLength < 10 && d[58 + accountLength] != ' ' && d[58 + accountLength] != 0)
        ++accountLength;
    const char* broker = gApp.m_MarketSession[1].m_szBrokerId;
    std::size_t brokerLength = 0;
    while (brokerLength < 6 && broker[brokerLength] != ' ' && broker[brokerLength] != 0)
        ++brokerLength;
    // The trade is the member's own only when both lengths match and the bytes agree. For example,
    // account "AB12 ..." matches broker id "AB12".
    const bool own = accountLength == brokerLength && std::memcmp(d + 58, broker, accountLength) == 0;
    rec->line_count = own ? 1 : 2;
    if (!own) {
        row.Text("For").Tab();
        row.Continue(2, 5);
        // Only trades for others get this second row, with the order number from the double at 38
        // and the client marker.
        row.Text("ORD").Blanks(1).Format("%.0f  ", r.F64(38));
        const u16 proCli = r.U16(150);
        row.Text(proCli == 1 ? "CLI" : proCli == 2 ? "PRO " : "").Blanks(1);
        // The four-byte compare includes the terminator, so the account is written unless the
        // field holds exactly "CLI" followed by a zero.
        if (proCli == 1 && std::memcmp(d + 58, "CLI", 4) != 0)
            row.Text(reinterpret_cast<const char*>(d + 58), 10).EndInBlanks(1).Blanks(1);
    }
    char user[16];
    std::snprintf(user, sizeof user, "%u", r.U32(54));
    // The trade number is the signed 32-bit value at 96, and the entering user comes from the word
    // at 54.
    row.Text("TRD").Blanks(1).Format("%ld  ", static_cast<long>(r.I32(96))).Blanks(1).Text(user, 5).EndInBlanks(1);
    // Remarks are shown only when StoreTradeConfirmation left a text that does not begin with a
    // blank.
    if (remarks[0] != 0 && remarks[0] != ' ')
        row.Text("Re:").Text(remarks, 21).EndInBlanks(1);
    row.Tab();
    return 1;
}

// --- Answers to the member's own trade requests -----------------------------------------------

int COTHostHelperZORA::TradeRequestNotice(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, int code)
{
    if (!FillTradeMessageRecord(msg, rec))
        return 0;
    const u8* d = msg.data;
    hostmsg::ByteReader r(d, msg.length);
    // This trade number is the key RecordTradeModRequest stored its changed-field bits under.
    const i32 tradeNumber = r.I32(54);
    const bool modify = code == TC_TRADE_RESPONSE_5446 || code == TC_TRADE_RESPONSE_5447;
    // Only the two modify codes look up the stored bits. A trade with no stored entry gets 0 and
    // is reported as a participant change.
    const u8 bits = modify ? GetTradeModRequestFlags(static_cast<u32>(tradeNumber)) : 0;
    // These three codes make the row a cancel line; all others make it a modify line.
    const bool cancel =
        code == TC_TRADE_RESPONSE_5441 || code == TC_TRADE_RESPONSE_5442 || code == TC_TRADE_RESPONSE_5561;
    MessageRows row(rec, 1);
    row.Text(cancel ? "Trade CXL :" : "Trade MOD :").Blanks(2);
    std::string letter;
    UtilVocab::GetMarketTypeLetter(letter, r.U16(66));
    row.Blanks(2).Text(TrimmedSymbolSeries(d + 38)).Blanks(1).Text(TradeLineDate(r.U32(50))).Blanks(2).Text(letter);
    row.Blanks(1).Format("%ld", static_cast<long>(r.I32(58))).Blanks(1);
    row.Text("at Rs.").Format("%.2f", r.I32(62) / 100.0).Blanks(1).Text("Trade ").Format("%ld", long(tradeNumber));
    row.Blanks(1);
    const u16 by = r.U16(110);
    // Word 110 gives 1 BORROW, 2 LEND, 3 BORROW/LEND, and anything else an empty side.
    row.Continue(2, 5).Text(by == 1 ? "BORROW" : by == 2 ? "LEND" : by == 3 ? "BORROW/LEND" : "").Blanks(1);
    const long newQuantity = r.I32(68);
    switch (code) {
    case TC_TRADE_RESPONSE_5561: row.Text("Trade Cancelled").Blanks(1); break;
    case TC_TRADE_RESPONSE_5441:
    case TC_TRADE_RESPONSE_5442: row.Text("Trade Cancellation requested").Blanks(1); break;
    case TC_TRADE_RESPONSE_5566:
        row.Text("Trade qty modified to").Blanks(1).Format("%ld", newQuantity).Blanks(2);
        break;
    default:
        // The default branch serves 5446 and 5447. Bit 0x1 means the quantity changed and prints
        // the new quantity from byte 68.
        if (bits & 0x1)
            row.Text("Trade qty modification to").Blanks(1).Format("%ld", newQuantity).Blanks(1).Text("REQUESTED");
        else
            row.Text("Participant Modification Requested.");
        row.Blanks(1).Blanks(1);
        break;
    }
    TradeUserIdTail(row, LoggedOnUser());
    return 1;
}

// Each wrapper fixes the code that chooses the row's heading and wording.
int COTHostHelperZORA::HandleTradeCancelRequested5441(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return TradeRequestNotice(m, r, TC_TRADE_RESPONSE_5441);
}
int COTHostHelperZORA::HandleTradeCancelRequested5442(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return TradeRequestNotice(m, r, TC_TRADE_RESPONSE_5442);
}
int COTHostHelperZORA::HandleTradeModRequested5446(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return TradeRequestNotice(m, r, TC_TRADE_RESPONSE_5446);
}
int COTHostHelperZORA::HandleTradeModRequested5447(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return TradeRequestNotice(m, r, TC_TRADE_RESPONSE_5447);
}
int COTHostHelperZORA::HandleTradeCancelled(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return TradeRequestNotice(m, r, TC_TRADE_RESPONSE_5561);
}
int COTHostHelperZORA::HandleTradeModified(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return TradeRequestNotice(m, r, TC_TRADE_RESPONSE_5566);
}

int COTHostHelperZORA::HandleTradeModNotice(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char*)
{
    if (!FillTradeMessageRecord(msg, rec))
        return 0;
    // The notice is stored before the row is built, and only after the record fill has succeeded.
    StoreParticipantModNotice(msg);
    const u8* d = msg.data;
    hostmsg::ByteReader r(d, msg.length);
    MessageRows row(rec, 1);
    std::string letter;
    UtilVocab::GetMarketTypeLetter(letter, r.U16(66));
    row.Text("Trade MOD :").Blanks(1).Blanks(2).Text(TrimmedSymbolSeries(d + 38)).Blanks(3).Text(letter).Blanks(1);
    row.Format("%ld", static_cast<long>(r.I32(54))).Blanks(1);
    // Reads up to 12 bytes, stopping at a zero, and cuts trailing blanks.
    auto participant = [](const u8* p) {
        std::string s(reinterpret_cast<const char*>(p), ::strnlen(reinterpret_cast<const char*>(p), 12));
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    };
    row.Continue(2, 5);
    const u16 by = r.U16(110);
    // Word 110 picks the changed sides: 1 BUY, 2 SELL, 3 both joined by "&". Any other value
    // leaves the continuation row empty.
    if (by == 1 || by == 3)
        row.Text("BUY").Blanks(1).Text("Participant modified to  ").Blanks(1).Text(participant(d + 72));
    if (by == 3)
        row.Blanks(2).Text("&").Blanks(2);
    if (by == 2 || by == 3)
        row.Text("SELL").Blanks(1).Text("Participant modified to  ").Blanks(1).Text(participant(d + 84));
    return 1;
}

// --- The exchange's notices about trades --------------------------------------------------------

int COTHostHelperZORA::ExchangeTradeNotice(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, const OTTextMap& errors,
                                           int code)
{
    if (!msg.Has(0, kTradeLineMsgSize))
        return 0;
    const u8* d = msg.data;
    hostmsg::ByteReader r(d, msg.length);
    // A non-zero error makes this a rejection line, which returns before the notice is filled or
    // stored.
    const i16 error = hostmsg::GetErrorCode(d);
    MessageRows row(rec, 1);
    if (error != 0) {
        // For 2287 the category and line count are left as they were; the other codes are forced
        // to a one-line TRD entry.
        if (code != TC_TRADE_MSG_2287) {
            std::memcpy(rec->category, "TRD", 4);
            rec->line_count = 1;
        }
        const bool cancel = code == TC_TRADE_MSG_2282 || code == TC_TRADE_MSG_2286;
        if (error == 16347 || error == 16300 || error == 16375) {
            row.Text(cancel ? "Trade Cancellation rejected as end of day processing has started"
                            : "Trade Modification rejected as end of day processing has started");
        } else if (error == 1371 && (code == TC_TRADE_MSG_2282 || code == TC_TRADE_MSG_2287)) {
            row.Text("Wrong input has been received for Trade Modification");
        } else if (error == 16018) {
            row.Text("Trade Modification - This functionality has been disabled by exchange. ").Blanks(2);
        } else if (error == 16251) {
            // This error needs two lines; the second shows the requested volume from the value at
            // 146.
            rec->line_count = 2;
            row.Text("Trade Modification with difference in quantities is received").Tab();
            MessageRows second(rec, 2);
            second.Tab().Tab().Blanks(5).Text("Trade modification was requested for change to new volume").Blanks(1);
            second.Format("%ld", static_cast<long>(r.I32(146))).Blanks(2);
        } else if (error == 16427) {
            row.Text("Trade Mod/Cxl - Rejected due to broker suspension. ").Blanks(2);
        } else {
            row.Text(ErrorText(errors, error));
        }
        row.Blanks(1);
        TradeUserIdTail(row, LoggedOnUser());
        return 1;
    }

    // Only accepted notices reach the record fill and StoreTradeNotice.
    FillTradeNoticeRecord(msg, rec);
    StoreTradeNotice(msg, code);
    const bool cancel = code == TC_TRADE_MSG_2282 || code == TC_TRADE_MSG_2286;
    row.Text(cancel ? "Trade CXL :" : "Trade MOD :").Blanks(cancel ? 2 : 1);
    row.Text(TrimmedSymbolSeries(d + 131)).Blanks(1).Text(TradeLineDate(r.U32(92))).Blanks(2);
    row.Text(MarketLetter(r.U16(144))).Blanks(1).Format("%ld", static_cast<long>(r.I32(100))).Blanks(1);
    row.Text("at Rs.").Format("%.2f", r.I32(104) / 100.0).Blanks(1).Text("Trade ");
    row.Format("%ld", static_cast<long>(r.I32(96)));
    const u16 side = r.U16(68);
    row.Continue(2, 5).Text(side == 1 ? "BORROW" : side == 2 ? "LEND" : "").Blanks(2);
    // A 'C' at byte 53 adds the by-exchange wording to cancelled and modified trades.
    const bool byExchange = d[53] == 'C';
    switch (code) {
    case TC_TRADE_MSG_2282: row.Text(byExchange ? "Trade Cancelled by Exchange" : "Trade Cancelled"); break;
    case TC_TRADE_MSG_2286: row.Blanks(2).Text("Trade CXL request rejected."); break;
    case TC_TRADE_MSG_2287:
        row.Text("Trade qty modified to").Blanks(2).Format("%ld", static_cast<long>(r.I32(146))).Blanks(2);
        if (byExchange)
            row.Text("Trade Modified by Exchange");
        break;
    // The default branch serves 2288, the rejected modification.
    default: row.Text("Request for trade modification rejected").Blanks(2); break;
    }
    row.Blanks(1);
    TradeUserIdTail(row, LoggedOnUser());
    return 1;
}

// Each wrapper passes the error-text map through and fixes the code that chooses the wording.
int COTHostHelperZORA::HandleTradeCancelledByExchange(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*,
                                                      const OTTextMap& e)
{
    return ExchangeTradeNotice(m, r, e, TC_TRADE_MSG_2282);
}
int COTHostHelperZORA::HandleTradeCancelRejected(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*,
                                                 const OTTextMap& e)
{
    return ExchangeTradeNotice(m, r, e, TC_TRADE_MSG_2286);
}
int COTHostHelperZORA::HandleTradeModifiedByExchange(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*,
                                                     const OTTextMap& e)
{
    return ExchangeTradeNotice(m, r, e, TC_TRADE_MSG_2287);
}
int COTHostHelperZORA::HandleTradeModRejected(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*,
                                              const OTTextMap& e)
{
    return ExchangeTradeNotice(m, r, e, TC_TRADE_MSG_2288);
}
