/*
 * Fills caller-owned request buffers byte by byte and posts nothing. Each builder zeroes its
 * buffer and copies the code and length words into the header with memcpy. It then places
 * fixed-width text fields, padded with blanks, and numeric fields written through a ByteWriter,
 * each at a fixed offset. BuildOrderRequest splits the order message across three section writers
 * that share one OrderRequestParts. The text parsers below turn entry-form strings into prices in
 * hundredths, volumes and host seconds, and they recognise placeholder words such as "ORD PRICE",
 * "ACCOUNT" or "SYMBOL" as empty.
 */
#include "ordertrade/COrderRequestBuilder.h"

#include "core/ByteWriter.h"
#include "core/UtilTime.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"
#include "session/CMarketSession.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

// Values of nMode and nOrderKind that switch the request; any mode other than 3 or 4 is sent as an
// entry.
constexpr i16 kModeModify = 3;
constexpr i16 kModeCancel = 4;
constexpr i16 kKindAuction = 7;

// Counts up to the terminator but never past capacity, so a source filled to its full size without
// a terminator is not read beyond it.
std::size_t BoundedLength(const char* text, std::size_t capacity)
{
    std::size_t n = 0;
    while (n < capacity && text[n])
        ++n;
    return n;
}

// Blanks over the whole field, then the text's own characters over its start.
void PutText(u8* msg, std::size_t at, std::size_t width, const char* text, std::size_t capacity)
{
    std::memset(msg + at, ' ', width);
    if (!text)
        return;
    // The copy is bounded by the smaller of field width and source size and adds no terminator;
    // "AB" in a width-5 field gives "AB" followed by three blanks.
    const std::size_t n = BoundedLength(text, capacity < width ? capacity : width);
    std::memcpy(msg + at, text, n);
}

// Takes the source capacity from the array's own size, so a char[13] field is never read past its
// 13 bytes.
template <std::size_t N>
void PutText(u8* msg, std::size_t at, std::size_t width, const char (&text)[N])
{
    PutText(msg, at, width, text, N);
}

void PutBlanks(u8* msg, std::size_t at, std::size_t width)
{
    std::memset(msg + at, ' ', width);
}

// Code and length are copied with memcpy in processor order, not through the ByteWriter.
void PutHeader(u8* msg, i16 code, i16 length)
{
    std::memcpy(msg + hostmsg::kOffTransactionCode, &code, 2);
    std::memcpy(msg + hostmsg::kOffMessageLength, &length, 2);
}

// The request zeroed, with its code and its whole length in the header; a writer of its body.
template <std::size_t N>
hostmsg::ByteWriter StartRequest(u8 (&out)[N], i16 code)
{
    std::memset(out, 0, N);
    // The length word is the buffer size N, so the header length always matches the array type the
    // caller passes.
    PutHeader(out, code, static_cast<i16>(N));
    return hostmsg::ByteWriter(out, N);
}

// Leading blanks skipped; the number ends at the first character that cannot continue it.
double LeadingDecimal(const char* text)
{
    if (!text)
        return 0.0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    // A sign counts only directly after the blanks; in "- 5" the blank stops the digit loop, so
    // the result is zero.
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    double value = 0.0;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        value = value * 10.0 + (*p++ - '0');
    // Each digit after the point adds a ten-times smaller step: "12.34" gives 12 + 0.3 + 0.04.
    if (*p == '.') {
        ++p;
        double scale = 0.1;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            value += (*p++ - '0') * scale;
            scale /= 10.0;
        }
    }
    return negative ? -value : value;
}

// A whole decimal number, clamped into the 32-bit range; 0 when there is none.
i64 LeadingWhole(const char* text)
{
    const double v = LeadingDecimal(text);
    // The upper clamp is the unsigned 32-bit maximum and the lower the signed minimum, so results
    // fit both u32 and i32 callers; the cast truncates toward zero, so 7.9 gives 7.
    if (v >= 4294967295.0)
        return 4294967295LL;
    if (v <= -2147483648.0)
        return -2147483648LL;
    return static_cast<i64>(v);
}

// Recall sides 9 and 10 travel as the plain sides 1 and 2, and PutRecallMark carries the
// difference as "RC" or "RP"; other sides pass unchanged.
u16 RequestSide(i16 side)
{
    if (side == 9)
        return 1;
    if (side == 10)
        return 2;
    return static_cast<u16>(side);
}

void PutRecallMark(u8* msg, std::size_t at, i16 side)
{
    const char* mark = side == 9 ? "RC" : side == 10 ? "RP" : "  ";
    std::memcpy(msg + at, mark, 2);
}

// Books outside 1 to 8 are sent as 0.
u16 RequestBook(i16 kind)
{
    return kind >= 1 && kind <= 8 ? static_cast<u16>(kind) : 0;
}

// Swaps the pro/cli codes, 1 becoming 2 and 2 becoming 1, with 3 for anything else; the order
// message's client-kind field uses the same swap but sends 0 for other values.
u16 QuickCancelProCli(i16 proCli)
{
    return proCli == 1 ? 2 : proCli == 2 ? 1 : 3;
}

u32 CriteriaExpiry(const char* text)
{
    // The untouched placeholder "DDMMMYYYY", in any letter case, means no expiry criterion and
    // sends 0.
    if (COrderRequestBuilder::IsWord(text, "DDMMMYYYY"))
        return 0;
    return COrderRequestBuilder::DateToHostSeconds(text);
}

// The quick-cancel alpha field: two characters of the symbol, a missing second one a blank.
void PutCriteriaAlpha(u8* msg, const ORDER_RECORD& c)
{
    msg[6] = static_cast<u8>(c.szSymbol[0]);
    msg[7] = c.szSymbol[0] && c.szSymbol[1] ? static_cast<u8>(c.szSymbol[1]) : ' ';
}

void PutCriteriaSymbolSeries(u8* msg, std::size_t symbolAt, std::size_t seriesAt, const ORDER_RECORD& c)
{
    // The placeholder words "SYMBOL" and "SE" leave blank fields instead of sending the word.
    if (COrderRequestBuilder::IsWord(c.szSymbol, "SYMBOL"))
        PutBlanks(msg, symbolAt, 10);
    else
        PutText(msg, symbolAt, 10, c.szSymbol);
    if (COrderRequestBuilder::IsWord(c.szSeries, "SE"))
        PutBlanks(msg, seriesAt, 2);
    else
        PutText(msg, seriesAt, 2, c.szSeries);
}

} // namespace

// Compares after toupper and requires both strings to end together, so "ORD" does not match "ORD
// PRICE"; a null on either side never matches.
bool COrderRequestBuilder::IsWord(const char* text, const char* word)
{
    if (!text || !word)
        return false;
    for (; *text && *word; ++text, ++word)
        if (std::toupper(static_cast<unsigned char>(*text)) != std::toupper(static_cast<unsigned char>(*word)))
            return false;
    return *text == 0 && *word == 0;
}

// Kinds 1 to 7 get their own code and book type; kind 10 is sent as book 3 with the kind-3 code,
// and 8, 9 or any other kind is refused.
bool COrderRequestBuilder::SelectBook(i16 orderKind, i16& code, u16& bookType)
{
    switch (orderKind) {
    case 1: code = TC_ORDER_ENTRY_KIND1_REQUEST; bookType = 1; return true;
    case 2: code = TC_ORDER_ENTRY_KIND2_REQUEST; bookType = 2; return true;
    case 3: code = TC_ORDER_ENTRY_KIND3_REQUEST; bookType = 3; return true;
    case 4: code = TC_ORDER_ENTRY_KIND4_REQUEST; bookType = 4; return true;
    case 5: code = TC_ORDER_ENTRY_KIND5_REQUEST; bookType = 5; return true;
    case 6: code = TC_ORDER_ENTRY_KIND6_REQUEST; bookType = 6; return true;
    case 7: code = TC_ORDER_ENTRY_KIND7_REQUEST; bookType = 7; return true;
    case 10: code = TC_ORDER_ENTRY_KIND3_REQUEST; bookType = 3; return true;
    default: return false;
    }
}

i32 COrderRequestBuilder::PriceToHundredths(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    // The text must start with a digit, or a point followed by a digit, so placeholders such as
    // "ORD PRICE" give 0.
    if (!std::isdigit(static_cast<unsigned char>(*p)) && !(*p == '.' && std::isdigit(static_cast<unsigned char>(p[1]))))
        return 0;
    i64 whole = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Digits beyond about eleven are consumed but ignored, so whole * 100 cannot overflow i64
        // before the clamp.
        if (whole < INT64_C(100000000000))
            whole = whole * 10 + (*p - '0');
        ++p;
    }
    i64 fraction = 0;
    if (*p == '.') {
        ++p;
        // Exactly two decimals are taken, missing ones counting as zero and later ones unread:
        // "12.5" gives 1250 and "12.345" gives 1234, truncated rather than rounded.
        for (int d = 0; d < 2; ++d) {
            fraction *= 10;
            if (std::isdigit(static_cast<unsigned char>(*p)))
                fraction += *p++ - '0';
        }
    }
    i64 value = whole * 100 + fraction;
    // Only the magnitude is clamped before the sign is applied, so a huge negative price becomes
    // -INT32_MAX.
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<i32>(negative ? -value : value);
}

i32 COrderRequestBuilder::TextToVolume(const char* text)
{
    // Via LeadingWhole, decimals are truncated ("10.9" gives 10), values from 2^31 up to the u32
    // limit are cut to INT32_MAX, and negatives pass through.
    const i64 v = LeadingWhole(text);
    return v > INT32_MAX ? INT32_MAX : static_cast<i32>(v);
}

u32 COrderRequestBuilder::DateToHostSeconds(const char* text)
{
    if (!text || !text[0])
        return 0;
    char normal[32] = {};
    // Normalised by UtilTime before parsing; a failed normalisation, a non-positive result or one
    // beyond 32 bits gives 0.
    if (!UtilTime::NormaliseDateText(text, normal, 0))
        return 0;
    u16 date[3] = {0, 0, 0};
    u16 time[3] = {0, 0, 0};
    const i64 seconds = UtilTime::ParseHostDateTime(date, normal, time, nullptr);
    return seconds > 0 && seconds <= INT64_C(0xFFFFFFFF) ? static_cast<u32>(seconds) : 0;
}

namespace {

// What the sections of an order message are written from.
struct OrderRequestParts {
    const ORDER_RECORD& rec;
    const ORDER_RECORD* stored; // the stored order of a modification or cancellation, else null
    const CMarketSession& session;
    // Both flags come from a single nMode value, so at most one is true, and both are false for an
    // entry.
    bool modify;
    bool cancel;
    // m and w address the same output buffer: m for raw bytes and text, w for numeric fields.
    u8* m;
    hostmsg::ByteWriter& w;
};

// 38 to 89: auction terms, who changes the order, security, counter party, order number, account.
void PutOrderIdentity(const OrderRequestParts& p)
{
    const ORDER_RECORD& rec = p.rec;
    u8* m = p.m;
    // Auction terms are written only for kind 7; the periods are parsed as minute text, and the
    // auction number is cut to 16 bits.
    if (rec.nOrderKind == kKindAuction) {
        m[38] = static_cast<u8>(rec.cParticipantType);
        p.w.U16(40, static_cast<u16>(UtilTime::ParseMinutesText(rec.szCompetitorPeriod)));
        p.w.U16(42, static_cast<u16>(UtilTime::ParseMinutesText(rec.szSolicitorPeriod)));
        p.w.U16(64, static_cast<u16>(LeadingWhole(rec.szAuctionNumber)));
    }
    // The changer letter depends on the session's user type; types other than 4, 5 and 0 leave
    // byte 44 zero.
    if (p.modify || p.cancel) {
        switch (p.session.m_nUserType) {
        case 4: m[44] = 'M'; break;
        case 5: m[44] = 'B'; break;
        case 0: m[44] = 'T'; break;
        default: break;
        }
    }
    PutText(m, 52, 10, rec.szSymbol);
    PutText(m, 62, 2, rec.szSeries);
    if (rec.nOrderKind == 4)
        PutText(m, 66, 5, rec.szCounterPartyId);
    else
        PutBlanks(m, 66, 5);
    // 'N' marks an entry; a modification or cancellation leaves byte 71 zero.
    if (!p.modify && !p.cancel)
        m[71] = 'N';
    // The order number comes only from a stored order, which is null for an entry, so an entry
    // sends 0.
    p.w.F64(72, p.stored ? p.stored->dOrderNumber : 0.0);
    // A client order sends its account, or "CLI" when the field still holds the placeholder
    // "ACCOUNT"; a pro order sends the session's broker id, and other values leave the bytes zero.
    if (rec.nProCli == 2) {
        if (COrderRequestBuilder::IsWord(rec.szAccount, "ACCOUNT"))
            PutText(m, 80, 10, "CLI", 4);
        else
            PutText(m, 80, 10, rec.szAccount);
    } else if (rec.nProCli == 1) {
        PutText(m, 80, 10, p.session.m_szBrokerId);
    }
}

// 90 to 137: book, side, quantities, prices and dates, the stored order's times.
void PutQuantitiesAndPrices(const OrderRequestParts& p, u16 bookType, bool pricePlaceholder)
{
    const ORDER_RECORD& rec = p.rec;
    p.w.U16(90, bookType);
    // Recall sides 9 and 10 are sent as 1 and 2 here too; any other side sends 0.
    p.w.U16(92, (rec.nSide == 1 || rec.nSide == 9) ? 1 : (rec.nSide == 2 || rec.nSide == 10) ? 2 : 0);
    // A disclosed quantity is sent for kind 1, and for kind 2 unless special terms are 1; both
    // disclosed fields carry the same value, otherwise 0.
    const bool disclosed = rec.nOrderKind == 1 || (rec.nOrderKind == 2 && rec.nSpecialTerms != 1);
    const i32 disclosedQty = disclosed ? COrderRequestBuilder::TextToVolume(rec.szDisclosedQty) : 0;
    p.w.I32(94, disclosedQty);
    p.w.I32(98, disclosedQty);
    const i32 quantity = COrderRequestBuilder::TextToVolume(rec.szQuantity);
    p.w.I32(102, quantity);
    // A cancellation with a remaining quantity sends it as the second quantity; otherwise the full
    // quantity is repeated.
    p.w.I32(106, p.cancel && rec.szRemainingQty[0] ? COrderRequestBuilder::TextToVolume(rec.szRemainingQty) : quantity);
    p.w.U32(110, p.stored ? p.stored->lHostRef3 : 0);

    i32 price = 0;
    // Price types 'M' and 'A' send 0 unless the price is the placeholder. With the placeholder,
    // kind 3 sends its trigger price, while other kinds parse the placeholder to 0.
    if (!((rec.cPriceType == 'M' || rec.cPriceType == 'A') && !pricePlaceholder)) {
        const char* text = rec.szPrice;
        if (rec.nOrderKind == 3 && pricePlaceholder)
            text = rec.szTriggerPrice;
        price = COrderRequestBuilder::PriceToHundredths(text);
    }
    p.w.I32(114, price);
    p.w.I32(118, COrderRequestBuilder::PriceToHundredths(rec.szTriggerPrice));
    p.w.U32(122, COrderRequestBuilder::DateToHostSeconds(rec.szExpiryDate));
    p.w.U32(126, p.stored ? p.stored->lHostRef1 : 0);
    // The minimum fill is the entered figure for special terms 2 and the whole quantity for
    // special terms 1; any other terms send 0.
    i32 minFill = 0;
    if (rec.nSpecialTerms == 2)
        minFill = COrderRequestBuilder::TextToVolume(rec.szMinFillQty);
    else if (rec.nSpecialTerms == 1)
        minFill = quantity;
    p.w.I32(130, minFill);
    p.w.U32(134, p.stored ? p.stored->lHostRef2 : 0);
}

// 138: the order flags word (processor order).
u16 OrderFlags(const ORDER_RECORD& rec, bool modify, int stpDefault, bool pricePlaceholder)
{
    // Each condition sets one bit, and validity 1, 2 and 3 set 0x10, 0x4 and 0x8. For example, a
    // kind-2 modification with special terms 2, validity 1 and nothing else gives 0x1 | 0x10 |
    // 0x2000 = 0x2011.
    u16 flags = 0;
    if ((rec.nOrderKind == 2 && rec.nSpecialTerms == 2) ||
        (rec.nOrderKind == 3 && rec.nSpecialTerms == 2 && COrderRequestBuilder::TextToVolume(rec.szMinFillQty) != 0))
        flags |= 0x1;
    if (rec.nSpecialTerms == 1)
        flags |= 0x2;
    if (rec.nValidity == 2)
        flags |= 0x4;
    if (rec.nValidity == 3)
        flags |= 0x8;
    if (rec.nValidity == 1)
        flags |= 0x10;
    if (rec.nStopLoss == 4)
        flags |= 0x20;
    // The 'M' bit is dropped while the price is still the placeholder, whereas 'A' sets its bit
    // regardless.
    if (rec.cPriceType == 'M' && !pricePlaceholder)
        flags |= 0x40;
    if (rec.cPriceType == 'A')
        flags |= 0x80;
    if (rec.nSuoqlApplies == 1)
        flags |= 0x100;
    // Only the lowest bit of the STP default is used.
    if (stpDefault & 1)
        flags |= 0x200;
    if (modify)
        flags |= 0x2000;
    return flags;
}

// 140 to 211: branch, user and broker, remarks, participant, client kind, settlement, the
// stored order's host references and the recall mark.
void PutOwnerAndSettlement(const OrderRequestParts& p)
{
    const ORDER_RECORD& rec = p.rec;
    const CMarketSession& session = p.session;
    u8* m = p.m;
    // A manager session sends branch 0 and a blank broker id, whatever the stored order or the
    // session holds.
    const bool manager = session.m_nManagerType != 0;
    // For a change, branch and user are parsed from the stored order's text fields; for an entry
    // they come from the session.
    i16 branch = p.stored ? static_cast<i16>(LeadingWhole(p.stored->szBranchId)) : session.m_nBranchId;
    if (manager)
        branch = 0;
    p.w.I16(140, branch);
    p.w.U32(142, p.stored ? static_cast<u32>(LeadingWhole(p.stored->szUserId)) : session.m_lUserId);
    if (manager)
        PutBlanks(m, 146, 5);
    else
        PutText(m, 146, 5, session.m_szBrokerId);
    // Remarks travel in the field the host echoes them back in, so a remarks-only change is a
    // real change; the placeholder word is no remark.
    if (rec.szRemarks[0] && !COrderRequestBuilder::IsWord(rec.szRemarks, "REMARKS"))
        PutText(m, 151, 21, rec.szRemarks);
    // Stored host references are copied as raw bytes with memcpy rather than through the writer.
    if (p.stored)
        std::memcpy(m + 172, &p.stored->lHostRef5, 4);
    if (COrderRequestBuilder::IsWord(rec.szParticipant, "PARTICIPANT"))
        PutBlanks(m, 176, 12);
    else
        PutText(m, 176, 12, rec.szParticipant);
    p.w.U16(188, rec.nProCli == 2 ? 1 : rec.nProCli == 1 ? 2 : 0);
    // Settlement defaults to the first system parameter; auctions send their own period and kind 6
    // the second parameter.
    u16 settlement = session.m_wSystemParams[0];
    if (rec.nOrderKind == kKindAuction)
        settlement = static_cast<u16>(rec.nSettlementPeriod);
    else if (rec.nOrderKind == 6)
        settlement = session.m_wSystemParams[1];
    p.w.U16(190, settlement);
    if (p.stored)
        std::memcpy(m + 192, &p.stored->dHostRef4, 8);
    PutBlanks(m, 208, 2);
    PutRecallMark(m, 210, rec.nSide);
}

} // namespace

int COrderRequestBuilder::BuildOrderRequest(const ORDER_RECORD& rec, const ORDER_RECORD* existing,
                                            const CMarketSession& session, int stpDefault, u8 (&out)[kOrderMsgSize])
{
    // Zeroed first, so every refusal returns with an all-zero buffer.
    std::memset(out, 0, sizeof out);
    i16 code = 0;
    u16 bookType = 0;
    if (!SelectBook(rec.nOrderKind, code, bookType))
        return kBookRefused;
    // The host has no field for a good-till date or a number of days: an order that asks for
    // either would leave with no validity at all, so it does not leave.
    if (rec.nValidity == 4 || rec.nValidity == 5)
        return kValidityRefused;

    const bool modify = rec.nMode == kModeModify;
    const bool cancel = rec.nMode == kModeCancel;
    // The mode replaces the entry code from SelectBook, but the book type chosen there is still
    // sent.
    if (modify)
        code = TC_ORDER_MODIFY_REQUEST;
    else if (cancel)
        code = TC_ORDER_CANCEL_REQUEST;

    hostmsg::ByteWriter w(out, sizeof out);
    // The symbol's first two characters fill the alpha field at bytes 6 and 7, with a blank for
    // any that is missing.
    out[6] = rec.szSymbol[0] ? static_cast<u8>(rec.szSymbol[0]) : ' ';
    out[7] = rec.szSymbol[0] && rec.szSymbol[1] ? static_cast<u8>(rec.szSymbol[1]) : ' ';
    PutHeader(out, code, static_cast<i16>(kOrderMsgSize));

    // The stored order is passed on only for a change; an entry's sections see null even when
    // existing is given.
    const OrderRequestParts parts{rec, (modify || cancel) ? existing : nullptr, session, modify, cancel, out, w};
    // The placeholder check is made once because price, trigger choice and flags all depend on it.
    const bool pricePlaceholder = IsWord(rec.szPrice, "ORD PRICE");
    PutOrderIdentity(parts);
    PutQuantitiesAndPrices(parts, bookType, pricePlaceholder);
    const u16 flags = OrderFlags(rec, modify, stpDefault, pricePlaceholder);
    // The flags word is copied with memcpy in processor order, unlike the fields written through
    // w.
    std::memcpy(out + 138, &flags, 2);
    PutOwnerAndSettlement(parts);
    return kBuilt;
}

void COrderRequestBuilder::BuildTradeRequest(const ORDER_RECORD& trade, const ORDER_RECORD* modified,
                                             u8 (&out)[kTradeMsgSize])
{
    u8* m = out;
    // A null `modified` selects the 5440 code, otherwise 5445; the rest of the layout is shared.
    hostmsg::ByteWriter w = StartRequest(out, modified ? TC_TRADE_REQUEST_5445 : TC_TRADE_REQUEST_5440);
    PutText(m, 38, 10, trade.szSymbol);
    // The series is copied without padding, so a one-character series leaves the zero from
    // StartRequest instead of a blank.
    std::memcpy(m + 48, trade.szSeries, BoundedLength(trade.szSeries, 2));
    w.U32(50, DateToHostSeconds(trade.szExpiryDate));
    w.U32(54, trade.lTradeRef);
    w.U32(58, trade.lTradeQty);
    w.U32(62, trade.lTradePrice);
    // A price-type letter maps by its position: N sends 1, O 2, D 3, A 4 and S 5; an unknown
    // letter or none sends 0.
    const char* letters = "NODAS";
    const char* at = trade.cPriceType ? std::strchr(letters, trade.cPriceType) : nullptr;
    w.U16(66, at ? static_cast<u16>(at - letters + 1) : 0);
    // A quantity is sent only with a modification; a cancellation sends 0.
    w.I32(68, modified ? TextToVolume(modified->szQuantity) : 0);
    PutText(m, 72, 12, trade.szFirstParticipant);
    PutText(m, 84, 12, trade.szSecondParticipant);
    PutText(m, 96, 5, trade.szFirstBrokerId);
    PutText(m, 101, 5, trade.szSecondBrokerId);
    w.U32(106, static_cast<u32>(LeadingWhole(trade.szUserId)));
    w.U16(110, static_cast<u16>(trade.nTradeFlag));
}

void COrderRequestBuilder::BuildOrderDetailsInquiry(const char* orderNumber, i16 mode, const CMarketSession& session,
                                                    u8 (&out)[kOrderDetailsInquirySize])
{
    // Mode 3 sends 1710, mode 4 the order-details code, and any other mode a zero code.
    hostmsg::ByteWriter w =
        StartRequest(out, mode == kModeModify ? TC_ORDER_REQUEST_1710 : mode == kModeCancel ? TC_ORDER_DETAILS_REQUEST : 0);
    PutBlanks(out, 6, 2);
    w.U16(38, static_cast<u16>(session.m_nUserType));
    // The broker id is copied unpadded, up to five characters, so any shorter id is followed by
    // zeros.
    std::memcpy(out + 40, session.m_szBrokerId, BoundedLength(session.m_szBrokerId, 5));
    w.U16(46, static_cast<u16>(session.m_nBranchId));
    // The order number is parsed as decimal text into a double, so "00123" gives 123 and
    // non-numeric text gives 0.
    w.F64(48, LeadingDecimal(orderNumber));
}

void COrderRequestBuilder::BuildTradeDetailsInquiry(u32 tradeNumber, const CMarketSession& session,
                                                    u8 (&out)[kTradeDetailsInquirySize])
{
    hostmsg::ByteWriter w = StartRequest(out, TC_TRADE_REQUEST_1700);
    PutBlanks(out, 6, 2);
    w.U32(38, tradeNumber);
    w.U16(42, static_cast<u16>(session.m_nUserType));
    std::memcpy(out + 44, session.m_szBrokerId, BoundedLength(session.m_szBrokerId, 5));
    w.U16(50, static_cast<u16>(session.m_nBranchId));
}

void COrderRequestBuilder::BuildAuctionInquiry(const char* text, u16 auctionNumber, int side,
                                               u8 (&out)[kAuctionInquirySize])
{
    hostmsg::ByteWriter w = StartRequest(out, TC_ORDER_REQUEST_1740);
    // With non-empty text both bytes are copied, so one-character text sends its terminator as the
    // second byte; empty or null text leaves both zero.
    if (text && text[0]) {
        out[6] = static_cast<u8>(text[0]);
        out[7] = static_cast<u8>(text[1]);
    }
    w.U16(38, auctionNumber);
    // Sides other than 1 and 2 send 0.
    w.U16(40, side == 1 ? 1 : side == 2 ? 2 : 0);
}

void COrderRequestBuilder::BuildQuickCancelInquiry(const ORDER_RECORD& c, const CMarketSession& session,
                                                   u8 (&out)[kQuickCancelInquirySize])
{
    hostmsg::ByteWriter w = StartRequest(out, TC_ORDER_REQUEST_1730);
    PutCriteriaAlpha(out, c);
    w.U16(38, static_cast<u16>(session.m_nUserType));
    PutCriteriaSymbolSeries(out, 40, 50, c);
    w.U32(52, CriteriaExpiry(c.szExpiryDate));
    w.U16(56, RequestSide(c.nSide));
    PutRecallMark(out, 58, c.nSide);
    w.U16(60, RequestBook(c.nOrderKind));
    PutText(out, 62, 5, session.m_szBrokerId);
    w.U16(68, static_cast<u16>(LeadingWhole(c.szBranchId)));
    w.U32(70, static_cast<u32>(LeadingWhole(c.szUserId)));
    // An account goes out only for client criteria whose account is not the placeholder; all other
    // cases are blank.
    if (c.nProCli == 2 && !IsWord(c.szCancelAccount, "ACCOUNT"))
        PutText(out, 74, 10, c.szCancelAccount);
    else
        PutBlanks(out, 74, 10);
    w.U16(84, QuickCancelProCli(c.nProCli));
}

void COrderRequestBuilder::BuildQuickCancelRequest(const ORDER_RECORD& c, const CMarketSession& session,
                                                   u8 (&out)[kOrderMsgSize])
{
    // Reuses the order-message layout with criteria instead of an order. Bytes 38 and 44 are
    // blanked, no order number is sent, and numeric fields left unset stay zero from StartRequest.
    hostmsg::ByteWriter w = StartRequest(out, TC_ORDER_REQUEST_2060);
    PutCriteriaAlpha(out, c);
    out[38] = ' ';
    out[44] = ' ';
    PutCriteriaSymbolSeries(out, 52, 62, c);
    w.U16(64, 0);
    PutBlanks(out, 66, 5);
    out[71] = ' ';
    // A pro criterion sends the broker id as account, and a client criterion its own account
    // unless it is the placeholder.
    if (c.nProCli == 1)
        PutText(out, 80, 10, session.m_szBrokerId);
    else if (c.nProCli == 2 && !IsWord(c.szCancelAccount, "ACCOUNT"))
        PutText(out, 80, 10, c.szCancelAccount);
    else
        PutBlanks(out, 80, 10);
    w.U16(90, RequestBook(c.nOrderKind));
    w.U16(92, RequestSide(c.nSide));
    w.U32(122, CriteriaExpiry(c.szExpiryDate));
    w.U16(140, static_cast<u16>(LeadingWhole(c.szBranchId)));
    w.U32(142, static_cast<u32>(LeadingWhole(c.szUserId)));
    PutText(out, 146, 5, session.m_szBrokerId);
    PutBlanks(out, 151, 21);
    PutBlanks(out, 176, 12);
    w.U16(188, QuickCancelProCli(c.nProCli));
    PutRecallMark(out, 210, c.nSide);
}
