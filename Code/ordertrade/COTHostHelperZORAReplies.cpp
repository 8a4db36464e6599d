// Host replies that the interactive window routes to the lending market's order and trade
// windows: order and trade details, the auction reply, the quick-cancel count and the
// acknowledgments. Every reply is refused unless all of its layout arrived.
#include "ordertrade/COTHostHelperZORA.h"
#include "core/HostTextRefusals.h"

#include "core/ByteReader.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "localdb/UtilVocab.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzMessageBox.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kErrorTextAt = 50;
constexpr std::size_t kErrorTextLength = 128;
constexpr std::size_t kQuickCancelCountSize = 58;
constexpr std::size_t kAuctionReplySize = 64;
constexpr std::size_t kTradeAckSize = 58;

// Reads the 16-bit word at the given offset in host byte order. A message too short to hold it
// reads as 0, so a truncated header gives transaction code 0 and error code 0.
i16 HeaderWord(const OTHostMessage& m, std::size_t at)
{
    i16 v = 0;
    if (m.Has(at, 2))
        std::memcpy(&v, m.data + at, 2);
    return v;
}

// Any non-zero value is taken as the host's refusal, and the reply's text is then read with
// GetReplyErrorString.
i16 ErrorCode(const OTHostMessage& m)
{
    return HeaderWord(m, hostmsg::kOffErrorCode);
}

// snprintf cuts the text to N-1 characters and always ends it with a zero, so a long value is cut
// short rather than overrunning the field.
template <std::size_t N>
void SetText(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text);
}

// A fixed-width host text, trailing blanks cut, within the field's capacity.
template <std::size_t N>
void CopyHostText(char (&field)[N], const OTHostMessage& m, std::size_t at, std::size_t width)
{
    // The field starts empty, so a message too short for this text leaves an empty field rather
    // than the old value.
    field[0] = 0;
    if (!m.Has(at, width))
        return;
    // The copy is clamped to the field's capacity. For example, a 21-byte host text going into a
    // char[10] field keeps only its first 9 bytes.
    const std::size_t n = width < N - 1 ? width : N - 1;
    std::memcpy(field, m.data + at, n);
    field[n] = 0;
    // A zero inside the field ends the text.
    field[std::strlen(field)] = 0;
    // Trailing blanks are cut last, after the text has been limited by length and by any embedded
    // zero.
    UtilText::TrimRight(field);
}

// A whole number as text, cut to the field (the fields hold the host's nine-digit numbers).
template <std::size_t N>
void PutNumber(char (&field)[N], long long value)
{
    // 24 bytes hold any long long in decimal, sign included; SetText then cuts the result to the
    // destination field.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%lld", value);
    SetText(field, buffer);
}

template <std::size_t N>
void SetMinutes(char (&field)[N], i16 minutes)
{
    // The zeroed buffer means the field is left empty if the formatter writes nothing.
    char buffer[24] = {};
    UtilTime::FormatMinutesAsTime(minutes, buffer);
    SetText(field, buffer);
}

template <std::size_t N>
void SetAmount(char (&field)[N], double hundredths)
{
    char buffer[48] = {};
    // The value goes to FormatAmount unchanged. The leading blanks its output may carry are
    // skipped below, so the field starts with the first digit.
    UtilText::FormatAmount(hundredths, buffer, 1);
    const char* p = buffer;
    while (*p == ' ')
        ++p;
    SetText(field, p);
}

void SetInstrument(ORDER_RECORD* rec)
{
    // Without a database the instrument name is left as it was. It is also unchanged when
    // GetInstrument returns non-zero.
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return;
    // The lookup is keyed on the symbol and series already in the record, so callers must fill
    // those fields before calling this.
    ldb_symbol_series_key key{};
    SetText(key.symbol, rec->szSymbol);
    SetText(key.series, rec->szSeries);
    char name[32] = {};
    if (db->GetInstrument(key, name) == 0) {
        // The name is forced to end inside its 32 bytes in case the lookup fills the whole buffer.
        name[sizeof name - 1] = 0;
        SetText(rec->szInstrument, name);
    }
}

std::string InvalidCodeText(int code)
{
    char text[96];
    // The same refusal text is used for unknown codes, short replies and a missing record, so the
    // code shown may belong to an otherwise valid reply.
    std::snprintf(text, sizeof text, "Invalid Trans Code %d received from Host. Contact Support", code);
    return text;
}

} // namespace

std::string COTHostHelperZORA::GetReplyErrorString(const OTHostMessage& reply)
{
    // A reply shorter than 178 bytes (50 + 128) gives an empty text.
    if (!reply.Has(kErrorTextAt, kErrorTextLength))
        return {};
    std::string text = hosttext::ReplyText(reply.data, kErrorTextAt + kErrorTextLength, kErrorTextAt, kErrorTextLength,
                                           "order reply error text");
    // Only the text up to and including its last period is kept. For example, "Order rejected. xx"
    // gives "Order rejected.", and a text with no period gives an empty string.
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos)
        return {};
    text.resize(dot + 1);
    return text;
}

namespace {

// The acknowledgment of an order request: the order number the host gave it.
int OrderNumberAck(const OTHostMessage& reply, int txn, std::string& text)
{
    // The error code is tested before the length, so a refused reply shows the host's text even
    // when it is short.
    if (ErrorCode(reply) != 0) {
        text = COTHostHelperZORA::GetReplyErrorString(reply);
        return 0;
    }
    if (!reply.Has(0, kOrderMsgSize)) {
        text = InvalidCodeText(txn);
        return 0;
    }
    // The order number is an 8-byte double at byte 72, the same field ReadOrderReferences stores
    // into dOrderNumber.
    const double number = hostmsg::ByteReader(reply.data, reply.length).F64(72);
    if (number == 0.0) {
        text = "Invalid order number received from host.";
        return 0;
    }
    char buffer[64];
    // Printing with %.0f drops the fraction. For example, 123456.0 gives "Order Number  123456 ".
    std::snprintf(buffer, sizeof buffer, "  %.0f ", number);
    text = std::string("Order Number") + buffer;
    return 1;
}

// The acknowledgment of a trade request: the trade's number.
int TradeNumberAck(const OTHostMessage& reply, int txn, std::string& text)
{
    if (ErrorCode(reply) != 0) {
        text = COTHostHelperZORA::GetReplyErrorString(reply);
        return 0;
    }
    if (!reply.Has(0, kTradeAckSize)) {
        text = InvalidCodeText(txn);
        return 0;
    }
    text = "Trade Number";
    // The trade number is the 32-bit word at byte 54; kTradeAckSize (58) is exactly enough to hold
    // it.
    const u32 number = hostmsg::ByteReader(reply.data, reply.length).U32(54);
    // A zero trade number raises a warning box and returns 0, leaving text as "Trade Number" with
    // no number after it.
    if (number == 0) {
        kz::MessageBox(QStringLiteral("Warning - Invalid Trade Number generated to this trade! Contact Support.."));
        return 0;
    }
    char buffer[32];
    // The number is printed as a signed 32-bit value, so 0x80000000 would appear as -2147483648.
    std::snprintf(buffer, sizeof buffer, "  %ld ", static_cast<long>(static_cast<i32>(number)));
    text += buffer;
    if (text.size() <= 140)
        text += " requested.";
    else
        kz::MessageBox(QStringLiteral("Invalid Trade confirmation details received from Host.Contact Support.."));
    return 1;
}

} // namespace

int COTHostHelperZORA::HandleWindowReply(const OTHostMessage& reply, ORDER_RECORD* rec, int* code, std::string& text)
{
    // The transaction code is read before any check, so the caller's code is set even when the
    // reply is refused.
    const int txn = HeaderWord(reply, hostmsg::kOffTransactionCode);
    if (code)
        *code = txn;
    // Every branch below needs the full header and a record to write into; without either, the
    // reply is refused with the invalid-code text.
    if (!reply.Has(0, hostmsg::kHeaderSize) || !rec) {
        text = InvalidCodeText(txn);
        return 0;
    }
    // An error while an auction order is entered is the host's refusal, whatever the code.
    if (rec->nMode != 3 && rec->nMode != 4 && (rec->nSide == 1 || rec->nSide == 2) && rec->nOrderKind == 7 &&
        ErrorCode(reply) != 0) {
        // This test runs before the switch, so for such an order no transaction code reaches its
        // own handler once the error code is non-zero.
        text = GetReplyErrorString(reply);
        return 0;
    }
    switch (txn) {
    // 1151 is handled exactly like the two order details codes.
    case 1151:
    case TC_ORDER_RESPONSE_1711:
    case TC_ORDER_DETAILS_RESPONSE:
        return HandleOrderDetailsReply(reply, rec, text);
    case TC_TRADE_RESPONSE_1701:
        return HandleTradeDetailsReply(reply, rec, text);
    case TC_ORDER_RESPONSE_1731:
        return HandleQuickCancelCountReply(reply, text);
    case TC_ORDER_RESPONSE_1741:
        // The auction reply checks its error code and then its 64-byte layout before
        // ApplyAuctionReply reads offsets up to byte 63.
        if (ErrorCode(reply) != 0) {
            text = GetReplyErrorString(reply);
            return 0;
        }
        if (!reply.Has(0, kAuctionReplySize)) {
            text = InvalidCodeText(txn);
            return 0;
        }
        ApplyAuctionReply(reply, rec);
        return 1;
    // Each of these acknowledgments carries only the host's order number, which OrderNumberAck
    // reads and reports.
    case TC_ORDER_ENTRY_ACK: case TC_ORDER_ACK_2003: case TC_ORDER_ACK_2005: case TC_ORDER_ACK_2007:
    case TC_ORDER_ACK_2011: case TC_ORDER_ACK_2021: case TC_ORDER_RESPONSE_2023: case TC_ORDER_RESPONSE_2025:
    case TC_ORDER_RESPONSE_2027: case TC_ORDER_RESPONSE_2029: case TC_ORDER_RESPONSE_2031:
    case TC_ORDER_RESPONSE_2033: case TC_ORDER_RESPONSE_2035: case TC_ORDER_MSG_2041:
    case TC_AUCTION_CANCEL_ACK: case TC_ORDER_RESPONSE_2071: case TC_ORDER_ACK_2081:
        return OrderNumberAck(reply, txn, text);
    case TC_ORDER_RESPONSE_2061:
        if (ErrorCode(reply) != 0) {
            text = GetReplyErrorString(reply);
            return 0;
        }
        // The cancel-orders acknowledgment carries no number; a zero error code alone makes it a
        // success.
        text = "Cancel Orders Requested.";
        return 1;
    case TC_TRADE_MSG_5439: case TC_TRADE_RESPONSE_5441: case TC_TRADE_RESPONSE_5446:
    case TC_TRADE_RESPONSE_5561: case TC_TRADE_RESPONSE_5566: case TC_TRADE_MSG_5570:
        return TradeNumberAck(reply, txn, text);
    case 5581:
        // 5581 succeeds without touching text, so the caller sees whatever text held before.
        return 1;
    default:
        // Any code not listed here is refused and reported with its number.
        text = InvalidCodeText(txn);
        return 0;
    }
}

int COTHostHelperZORA::HandleQuickCancelCountReply(const OTHostMessage& reply, std::string& text)
{
    // Every refusal path clears g_bQuickCancelPending, which SendQuickCancelInquiry set, so a
    // failed inquiry does not leave a cancel waiting.
    if (ErrorCode(reply) != 0) {
        text = GetReplyErrorString(reply);
        g_bQuickCancelPending = 0;
        return 0;
    }
    if (!reply.Has(0, kQuickCancelCountSize)) {
        text = InvalidCodeText(TC_ORDER_RESPONSE_1731);
        g_bQuickCancelPending = 0;
        return 0;
    }
    hostmsg::ByteReader r(reply.data, reply.length);
    // The two signed 16-bit counts at 54 and 56 are added in int. For example, 3 and 2 give "5
    // orders available to cancel."
    const int count = int(r.I16(54)) + int(r.I16(56));
    // Because this test comes first, counts that sum to zero take this branch even if one of them
    // is negative.
    if (count == 0) {
        text = "You have NO ORDERS TO CANCEL for this request.";
        g_bQuickCancelPending = 0;
        return 0;
    }
    if (count < 0 || r.I16(54) < 0 || r.I16(56) < 0) {
        // No order count can be negative: a reply that says so is not to be acted on.
        text = InvalidCodeText(TC_ORDER_RESPONSE_1731);
        g_bQuickCancelPending = 0;
        return 0;
    }
    // Success leaves g_bQuickCancelPending set, so the pending cancel stays open until
    // SendQuickCancelRequest or ClearQuickCancelPending clears it.
    text = std::to_string(count) + " orders available to cancel.";
    return 1;
}

void COTHostHelperZORA::ApplyAuctionReply(const OTHostMessage& reply, ORDER_RECORD* rec)
{
    hostmsg::ByteReader r(reply.data, reply.length);
    // The symbol is the 10 bytes at 42 and the series the 2 bytes at 52.
    CopyHostText(rec->szSymbol, reply, 42, 10);
    CopyHostText(rec->szSeries, reply, 52, 2);
    // The auction number here is a signed 16-bit value at byte 38. ReadOrderReferences instead
    // reads it unsigned at 64.
    PutNumber(rec->szAuctionNumber, r.I16(38));
    rec->nSettlementPeriod = static_cast<i16>(r.U16(54));
    // Both periods come from 16-bit words at 56 and 58 and are written as time text.
    SetMinutes(rec->szCompetitorPeriod, static_cast<i16>(r.U16(56)));
    SetMinutes(rec->szSolicitorPeriod, static_cast<i16>(r.U16(58)));
    const u16 side = r.U16(40);
    // The participant is 'C' when the host's side word matches the record's own side code (1 for
    // nSide 1, 2 for anything else), and 'S' otherwise. For example, nSide 2 with word 2 gives
    // 'C', and nSide 1 with word 2 gives 'S'.
    rec->cParticipantType = side == (rec->nSide == 1 ? 1 : 2) ? 'C' : 'S';
    const i32 price = r.I32(60);
    // A zero price is shown as MARKET; any other price is printed in decimal before
    // InsertDecimalPoint places the point.
    if (price == 0) {
        SetText(rec->szPrice, "MARKET");
    } else {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(price));
        UtilText::InsertDecimalPoint(digits);
        SetText(rec->szPrice, digits);
    }
}

namespace {

// Side, contract, quantity and price of an order the host describes.
void ReadOrderContract(const OTHostMessage& reply, ORDER_RECORD* rec)
{
    hostmsg::ByteReader r(reply.data, reply.length);
    const u8* d = reply.data;
    // A side word of 2 gives 2; every other value gives 1. The mark at bytes 210–211 can then
    // replace it with 9 or 10.
    rec->nSide = r.U16(92) == 2 ? 2 : 1;
    // A recall or a repay keeps its mark, so that its change goes out with it.
    if (d[210] == 'R' && d[211] == 'C')
        rec->nSide = 9;
    else if (d[210] == 'R' && d[211] == 'P')
        rec->nSide = 10;
    // Symbol and series are copied before SetInstrument runs, because that lookup is keyed on
    // them.
    CopyHostText(rec->szSymbol, reply, 52, 10);
    CopyHostText(rec->szSeries, reply, 62, 2);
    // A zero expiry leaves the date field empty.
    const u32 expiry = r.U32(122);
    rec->szExpiryDate[0] = 0;
    if (expiry != 0) {
        char date[32] = {};
        UtilTime::FormatHostDate(expiry, date);
        SetText(rec->szExpiryDate, date);
    }
    SetInstrument(rec);
    PutNumber(rec->szQuantity, static_cast<long>(r.I32(102)));
    const i32 price = r.I32(114);
    // Either of these two price values marks the order as a market order; any other value is a
    // limit price formatted by SetAmount.
    if (price == 0 || price == 0x7FFFFFFF) {
        rec->cPriceType = 'M';
        SetText(rec->szPrice, "Market");
    } else {
        rec->cPriceType = 'L';
        SetAmount(rec->szPrice, price);
    }
}

// Client, validity, special terms and the optional fields (disclosed quantity, trigger price,
// remarks, participant) of an order the host describes.
void ReadOrderTerms(const OTHostMessage& reply, ORDER_RECORD* rec)
{
    hostmsg::ByteReader r(reply.data, reply.length);
    const u8* d = reply.data;
    // The host's codes 1 and 2 are swapped into nProCli (1 gives 2, 2 gives 1). Any other value
    // leaves nProCli unchanged.
    const u16 proCli = r.U16(188);
    if (proCli == 1)
        rec->nProCli = 2;
    else if (proCli == 2)
        rec->nProCli = 1;
    u16 flags = 0;
    // The flag word at 138 is copied raw in host byte order.
    std::memcpy(&flags, d + 138, 2);
    // Validity bits are tested in the order 0x10, 0x08, 0x04, and the first one set wins. For
    // example, flags 0x0C give validity 3, and no bit set leaves nValidity unchanged.
    if (flags & 0x10)
        rec->nValidity = 1;
    else if (flags & 0x08)
        rec->nValidity = 3;
    else if (flags & 0x04)
        rec->nValidity = 2;
    if (flags & 0x20)
        rec->nStopLoss = 4;
    const u16 book = r.U16(90);
    // When both 0x02 and 0x01 are set, special terms end as 2, because the second test overwrites
    // the first.
    if (flags & 0x02)
        rec->nSpecialTerms = 1;
    if (flags & 0x01) {
        rec->nSpecialTerms = 2;
        PutNumber(rec->szMinFillQty, static_cast<long>(r.I32(130)));
    } else if (book == 3) {
        SetText(rec->szMinFillQty, "Min Fill");
    }
    if (book == 4)
        CopyHostText(rec->szCounterPartyId, reply, 66, 5);
    // The account is copied only for host codes 1 and 4; for other codes it keeps its earlier
    // value.
    if (proCli == 1 || proCli == 4)
        CopyHostText(rec->szAccount, reply, 80, 10);
    // The disclosed quantity at 94 is used only when the word at 98 is non-zero; otherwise the
    // field gets its placeholder.
    if (r.I32(98) != 0)
        PutNumber(rec->szDisclosedQty, static_cast<long>(r.I32(94)));
    else
        SetText(rec->szDisclosedQty, "Disclosed");
    const i32 trigger = r.I32(118);
    if (trigger == 0)
        SetText(rec->szTriggerPrice, "TrgPrice");
    else
        SetAmount(rec->szTriggerPrice, trigger);
    // A blank first byte of the remarks means none were given, and the field gets its placeholder.
    if (d[151] == ' ')
        SetText(rec->szRemarks, "Remarks");
    else
        CopyHostText(rec->szRemarks, reply, 151, 21);
    CopyHostText(rec->szParticipant, reply, 176, 12);
    // nOrderKind changes only for books 1 to 7. HandleWindowReply checks for 7 when deciding
    // whether an error is an auction refusal.
    if (book >= 1 && book <= 7)
        rec->nOrderKind = static_cast<i16>(book);
}

// The auction fields, the order number, the host's references and the entering user and branch.
void ReadOrderReferences(const OTHostMessage& reply, ORDER_RECORD* rec)
{
    hostmsg::ByteReader r(reply.data, reply.length);
    const u8* d = reply.data;
    // This overwrites the participant type with the raw byte at 38.
    rec->cParticipantType = static_cast<char>(d[38]);
    PutNumber(rec->szAuctionNumber, r.U16(64));
    rec->nSettlementPeriod = static_cast<i16>(r.U16(190));
    SetMinutes(rec->szCompetitorPeriod, static_cast<i16>(r.U16(40)));
    SetMinutes(rec->szSolicitorPeriod, static_cast<i16>(r.U16(42)));
    // The order number comes from the same 8-byte field at 72 that OrderNumberAck reports.
    rec->dOrderNumber = r.F64(72);
    rec->lHostRef1 = r.U32(126);
    rec->lHostRef2 = r.U32(134);
    rec->lHostRef3 = r.U32(110);
    // The two host references are kept as the bytes came and go back the same way.
    std::memcpy(&rec->lHostRef5, d + 172, 4);
    // Like lHostRef5 above it, this 8-byte reference is copied raw rather than converted.
    std::memcpy(&rec->dHostRef4, d + 192, 8);
    // The user id is printed unsigned, while the branch id below is printed as a signed 16-bit
    // value.
    PutNumber(rec->szUserId, static_cast<unsigned long>(r.U32(142)));
    PutNumber(rec->szBranchId, r.I16(140));
}

} // namespace

int COTHostHelperZORA::HandleOrderDetailsReply(const OTHostMessage& reply, ORDER_RECORD* rec, std::string& text)
{
    if (ErrorCode(reply) != 0) {
        text = GetReplyErrorString(reply);
        return 0;
    }
    // A null record is refused only after the error check, so a refused reply still returns its
    // host text.
    if (!rec || !reply.Has(0, kOrderMsgSize)) {
        text = InvalidCodeText(HeaderWord(reply, hostmsg::kOffTransactionCode));
        return 0;
    }
    // The readers must run in this order. ReadOrderContract sets side and symbol first,
    // ReadOrderTerms changes some fields only conditionally, and ReadOrderReferences runs last, so
    // its participant type is the one kept.
    ReadOrderContract(reply, rec);
    ReadOrderTerms(reply, rec);
    ReadOrderReferences(reply, rec);
    // Mode 3 gives "ORD MOD"; every other mode gives "CXL ORDER".
    text = rec->nMode == 3 ? "ORD MOD" : "CXL ORDER";
    return 1;
}

int COTHostHelperZORA::HandleTradeDetailsReply(const OTHostMessage& reply, ORDER_RECORD* rec, std::string& text)
{
    if (ErrorCode(reply) != 0) {
        text = GetReplyErrorString(reply);
        return 0;
    }
    if (!rec || !reply.Has(0, kTradeMsgSize)) {
        text = InvalidCodeText(HeaderWord(reply, hostmsg::kOffTransactionCode));
        return 0;
    }
    hostmsg::ByteReader r(reply.data, reply.length);
    // A zero expiry at byte 50 leaves the date field empty.
    const u32 expiry = r.U32(50);
    rec->szExpiryDate[0] = 0;
    if (expiry != 0) {
        char date[32] = {};
        UtilTime::FormatHostDate(expiry, date);
        SetText(rec->szExpiryDate, date);
    }
    // This trade reference is the key RecordTradeModRequest uses to store the changed-field bits
    // for the trade.
    rec->lTradeRef = r.U32(54);
    rec->lTradeQty = r.U32(58);
    // The quantity is printed as signed 32-bit, and the remaining quantity starts equal to it.
    PutNumber(rec->szQuantity, static_cast<long>(static_cast<i32>(rec->lTradeQty)));
    SetText(rec->szRemainingQty, rec->szQuantity);
    rec->lTradePrice = r.U32(62);
    char price[48];
    // The price is divided by 100 and printed with two decimals. For example, 12345 gives
    // "123.45".
    std::snprintf(price, sizeof price, "%.2f", static_cast<i32>(rec->lTradePrice) / 100.0);
    SetText(rec->szPrice, price);
    CopyHostText(rec->szFirstBrokerId, reply, 96, 5);
    CopyHostText(rec->szSecondBrokerId, reply, 101, 5);
    CopyHostText(rec->szFirstParticipant, reply, 72, 12);
    CopyHostText(rec->szSecondParticipant, reply, 84, 12);
    CopyHostText(rec->szSymbol, reply, 38, 10);
    CopyHostText(rec->szSeries, reply, 48, 2);
    // SetInstrument runs after symbol and series are copied from bytes 38 and 48, since it looks
    // up by them.
    SetInstrument(rec);
    std::string letter;
    UtilVocab::GetMarketTypeLetter(letter, r.U16(66));
    // If no market letter is found for the word at 66, the price type becomes 0.
    rec->cPriceType = letter.empty() ? 0 : letter[0];
    rec->nTradeFlag = static_cast<i16>(r.U16(110));
    PutNumber(rec->szUserId, static_cast<unsigned long>(r.U32(106)));
    // Here mode 1 gives the modify prompt and every other mode gives the cancel prompt.
    text = rec->nMode == 1 ? "Press Confirm to Mod" : "Press Confirm Key to Cancel";
    return 1;
}
