/*
 * Turns borrow and lend order and trade events into printed slips. Host messages handed to
 * QueueOrderSlip, QueueTradeSlip or QueueTradeModSlip are kept as zero-padded copies while online
 * printing is on. PrintQueue drains them in order, decoding each with a FromMessage converter,
 * which for trades also looks up stored order data in the local database. Stored records go
 * through the FromRecord converters instead. Slips from messages take their format from
 * g_bOnlinePrintTabular, those from records from g_bOfflinePrintTabular. One-line slips are text
 * lines sent through m_PrintHelper. Tabular slips are drawn on a character grid between BeginForm
 * and EndForm. Each print failure is logged and shown in a box, and one shared handler is made on
 * demand under a mutex.
 */
#include "printing/COTPrintHandler.h"
#include "hostmsg/COTHostHelper.h"

#include "printing/PrintSwitches.h"
#include "core/ByteReader.h"
#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

using namespace slipterms;

namespace {

std::mutex g_HandlerMutex;
std::unique_ptr<COTPrintHandler> g_pOTPrintHandler;

// Output longer than 127 characters is cut off by vsnprintf, because the buffer holds 128 bytes
// including the terminator.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...)
{
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The zeroed buffer keeps the result terminated even if the formatter writes nothing.
std::string Date(u32 hostTime)
{
    char text[32] = {};
    UtilTime::FormatHostDate(hostTime, text);
    return text;
}

std::string Time(u32 hostTime)
{
    char text[32] = {};
    UtilTime::FormatHostTime(hostTime, text);
    return text;
}

// Prices are held in hundredths, so 12345 gives "123.45" and -50 gives "-0.50".
std::string Cents(i32 value)
{
    return Fmt("%.2f", value / 100.0);
}

// The borrow side's stored prices are negated; the one value without a negation stays as it is.
i32 Negated(i32 value)
{
    return value == std::numeric_limits<i32>::min() ? value : -value;
}

// 1 prints "CLI", 2 prints "PRO", and any other value prints nothing.
std::string ProCli(i16 value)
{
    return value == 1 ? "CLI" : value == 2 ? "PRO" : "";
}

} // namespace

// ---- Converters ------------------------------------------------------------------------------

namespace slipbytes {

// A text field of `width` bytes: up to its first zero, at most `max` characters, trailing
// blanks removed.
std::string Text(const u8* p, std::size_t width, std::size_t max)
{
    // Stops at the first zero or at the smaller of width and max. For example, "ABC  " followed by
    // zeros gives "ABC".
    std::size_t n = 0;
    while (n < width && n < max && p[n] != 0)
        ++n;
    std::string s(reinterpret_cast<const char*>(p), n);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string Text(const char* p, std::size_t width, std::size_t max)
{
    return Text(reinterpret_cast<const u8*>(p), width, max);
}

// A message padded with zeros to its full length, so that every fixed offset can be read.
std::vector<u8> Padded(const u8* message, std::size_t size, std::size_t full)
{
    // A null message yields all zeros. A longer message is cut to `full` bytes, and a shorter one
    // reads zero at every offset past its end.
    std::vector<u8> out(full, 0);
    if (message)
        std::memcpy(out.data(), message, size < full ? size : full);
    return out;
}

i16 HeaderCode(const std::vector<u8>& m)
{
    i16 code = 0;
    // Bytes 8 and 9 are copied in host byte order; memcpy avoids an unaligned 16-bit read.
    std::memcpy(&code, m.data() + 8, sizeof code);
    return code;
}

} // namespace slipbytes

using slipbytes::Text;

OT_SLIP_RECORD COTPrintHandler::OrderSlipFromMessage(const u8* message, std::size_t size)
{
    // Every field below is read at a fixed offset of the padded copy, so a short message gives
    // zero or empty fields instead of reading past its end.
    const std::vector<u8> m = slipbytes::Padded(message, size, kOTOrderSlipSize);
    hostmsg::ByteReader r(m.data(), m.size());
    OT_SLIP_RECORD s;
    s.transactionCode = slipbytes::HeaderCode(m);
    s.participantType = static_cast<char>(m[38]);
    s.symbol = Text(&m[52], 10, 10);
    s.series = Text(&m[62], 2, 2);
    s.auctionNumber = r.U16(64);
    s.counterPartyId = Text(&m[66], 5, 5);
    s.orderNumber = r.F64(72);
    s.account = Text(&m[80], 10, 10);
    s.bookType = r.I16(90);
    s.buySell = r.I16(92);
    s.disclosedQty = r.I32(94);
    s.quantity = r.I32(102);
    s.price = r.I32(114);
    s.triggerPrice = r.I32(118);
    s.securityDate = r.U32(122);
    // The good-till date of an order reply is the same field as the one the order's stored
    // record takes it from, converted once.
    s.goodTill = r.I32(122);
    // Which offset holds the order time depends on the transaction code read from the header.
    switch (s.transactionCode) {
    case 9002: case 2075: case 2042: case 2072: case 2076: case 2077: s.orderTime = r.U32(134); break;
    default: s.orderTime = r.U32(126); break;
    }
    s.mfQty = r.I32(130);
    // Assembled low byte first, so bytes 0x04 and 0x01 give 0x0104.
    s.orderTerms = static_cast<u16>(m[138] | (m[139] << 8));
    s.tradingMemberId = Text(&m[146], 5, 5);
    s.remarks = Text(&m[151], 21, 25);
    s.settlor = Text(&m[176], 12, 12);
    s.proCli = r.I16(188);
    s.settlementPeriod = r.U16(190);
    s.recallRepay = Text(&m[210], 2, 2);
    return s;
}

// Rebuilds an order slip from a stored record. The state picks a transaction code that OrderTitle
// then names; for example, state 2 gives 2074, the modification slip, and unknown states give 0,
// which titles as a rejection.
OT_SLIP_RECORD COTPrintHandler::OrderSlipFromRecord(const ldb_order_info& o)
{
    OT_SLIP_RECORD s;
    switch (o.state) {
    case 1: s.transactionCode = 2073; break;
    // A partly or fully traded order was confirmed: it prints as its confirmation.
    case 3: case 4: s.transactionCode = 2073; break;
    case 2: s.transactionCode = 2074; break;
    case 5: s.transactionCode = 2075; break;
    case 6: s.transactionCode = 2231; break;
    case 7: s.transactionCode = 2042; break;
    case 8: s.transactionCode = 2072; break;
    default: s.transactionCode = 0; break;
    }
    // Side 2 prices are stored as they print. All other sides pass through Negated.
    const bool lend = o.side == 2;
    s.orderNumber = o.order_no;
    s.symbol = Text(o.symbol, sizeof o.symbol, 10);
    s.series = Text(o.series, sizeof o.series, 2);
    s.securityDate = static_cast<u32>(o.expiry_date);
    s.disclosedQty = o.disclosed_qty_remaining;
    s.quantity = o.qty_remaining;
    s.price = lend ? o.price : Negated(o.price);
    s.triggerPrice = lend ? o.trigger_price : Negated(o.trigger_price);
    // Tested after any negation; a zero trigger stays zero, so it never sets the stop-loss flag.
    if (s.triggerPrice != 0)
        s.orderTerms |= kStopLoss;
    s.goodTill = o.good_till;
    s.mfQty = o.min_fill_qty;
    s.tradingMemberId = Text(o.tm_id, sizeof o.tm_id, 5);
    s.buySell = o.side;
    s.proCli = o.client_type;
    s.account = Text(o.account, sizeof o.account, 10);
    s.bookType = o.book_type;
    // States 5, 7 and 8 print their last activity time; all other states print the time they
    // entered their state.
    s.orderTime = static_cast<u32>((o.state == 5 || o.state == 7 || o.state == 8) ? o.last_activity_time
                                                                                   : o.state_time);
    s.remarks = Text(o.remarks, sizeof o.remarks, 25);
    s.participantType = o.participant_type;
    s.auctionNumber = static_cast<u16>(o.auction_no);
    s.settlementPeriod = static_cast<u16>(o.settlement_period);
    s.counterPartyId = Text(o.counter_party, sizeof o.counter_party, 5);
    // Side 1 prints the borrowing participant; any other side prints the lending participant.
    s.settlor = o.side == 1 ? Text(o.borrowing_participant, sizeof o.borrowing_participant, 12)
                            : Text(o.lending_participant, sizeof o.lending_participant, 12);
    // The fill-condition, validity and price-kind characters each add at most one flag to
    // orderTerms. Unlisted characters add none, and the text helpers then fall back to their
    // defaults.
    if (o.fill_condition == '1')
        s.orderTerms |= kAON;
    else if (o.fill_condition == '0')
        s.orderTerms |= kMF;
    if (o.validity == '0')
        s.orderTerms |= kDay;
    else if (o.validity == '1')
        s.orderTerms |= kIOC;
    else if (o.validity == '2')
        s.orderTerms |= kOtherValidity;
    if (o.price_kind == '2')
        s.orderTerms |= kMarket;
    else if (o.price_kind == '1')
        s.orderTerms |= kAtOpening;
    s.recallRepay = Text(o.recall_repay, sizeof o.recall_repay, 2);
    return s;
}

// Decodes a trade message and completes it from the stored order. Without a database, or when the
// lookup fails, order time, settlor and remarks come out zero or empty.
OT_SLIP_RECORD COTPrintHandler::TradeSlipFromMessage(const u8* message, std::size_t size, CKovaPlusDB* db)
{
    const std::vector<u8> m = slipbytes::Padded(message, size, kOTTradeSlipSize);
    hostmsg::ByteReader r(m.data(), m.size());
    OT_SLIP_RECORD s;
    s.transactionCode = slipbytes::HeaderCode(m);
    s.orderNumber = r.F64(38);
    s.recallRepay = Text(&m[46], 2, 2);
    s.account = Text(&m[58], 10, 10);
    s.buySell = r.I16(68);
    s.securityDate = r.U32(92);
    s.tradeNumber = r.U32(96);
    // Code 2287 carries its quantity at a different offset from every other trade code.
    s.quantity = s.transactionCode == 2287 ? r.I32(146) : r.I32(100);
    s.price = r.I32(104);
    s.tradeTime = r.U32(114);
    s.symbol = Text(&m[131], 10, 10);
    s.series = Text(&m[141], 2, 2);
    s.bookType = r.I16(144);
    // The counterparty is filled only for book type 4, matching the slips, which show CPId only
    // for that book.
    if (s.bookType == 4)
        s.counterPartyId = Text(&m[126], 5, 5);
    s.proCli = r.I16(150);

    ldb_order_info o{};
    if (db) {
        // For code 5439 the record is found by trade number, and its order number, account and
        // trade time replace those read from the message. All other codes look up the order by the
        // order number from the message.
        if (s.transactionCode == 5439) {
            ldb_trade_key key{};
            key.trade_no = static_cast<i32>(s.tradeNumber);
            key.marker = 2;
            // A nonzero return means no record was read; the zeroed record keeps the fields below
            // empty instead of partly filled.
            if (db->ReadOrderTradeIndexZ(&key, &o, 1) != 0)
                o = ldb_order_info{};
            s.orderNumber = o.order_no;
            s.account = Text(o.account, sizeof o.account, 10);
            s.tradeTime = static_cast<u32>(o.trade_time);
        } else {
            ldb_order_key key{};
            key.order_no = s.orderNumber;
            key.marker = 1;
            if (db->ReadOrderTradeIndexB(&key, &o, 1) != 0)
                o = ldb_order_info{};
        }
    }
    s.orderTime = static_cast<u32>(o.state_time);
    s.settlor = Text(o.settlor, sizeof o.settlor, 12);
    s.remarks = Text(o.remarks, sizeof o.remarks, 25);
    return s;
}

// Decodes a trade modification message. The side at offset 110 picks where the member id and
// settlor are read, and which stored trade row completes the slip.
OT_SLIP_RECORD COTPrintHandler::TradeSlipFromModMessage(const u8* message, std::size_t size, CKovaPlusDB* db)
{
    const std::vector<u8> m = slipbytes::Padded(message, size, kOTTradeModSlipSize);
    hostmsg::ByteReader r(m.data(), m.size());
    OT_SLIP_RECORD s;
    s.transactionCode = slipbytes::HeaderCode(m);
    s.symbol = Text(&m[38], 10, 10);
    s.series = Text(&m[48], 2, 2);
    s.securityDate = r.U32(50);
    s.tradeNumber = r.U32(54);
    s.quantity = r.I32(58);
    s.price = r.I32(62);
    // The book type is the 16-bit field after the price (the bytes at 86 belong to the lend
    // side's settlor).
    s.bookType = r.I16(66);
    const i16 side = r.I16(110);
    // Side 3 prints as buySell 0, which the action texts treat as the lend side.
    s.buySell = side == 3 ? 0 : side;
    if (side == 1) {
        s.tradingMemberId = Text(&m[96], 5, 5);
        s.settlor = Text(&m[72], 12, 12);
    } else if (side == 2) {
        s.tradingMemberId = Text(&m[101], 5, 5);
        s.settlor = Text(&m[84], 12, 12);
    }
    // Every trade row with this trade number is read, and the first row whose side equals the
    // message's side fills the order and trade details. When no row matches, those fields stay at
    // their defaults.
    if (db) {
        ldb_trade_key key{};
        key.trade_no = static_cast<i32>(s.tradeNumber);
        key.marker = 2;
        std::vector<ldb_order_info> trades;
        db->GetAllTrdInfo(&key, trades, 1);
        for (const ldb_order_info& t : trades) {
            if (t.side != side)
                continue;
            s.orderTime = static_cast<u32>(t.state_time);
            s.tradeTime = static_cast<u32>(t.trade_time);
            s.orderNumber = t.order_no;
            s.account = Text(t.account, sizeof t.account, 10);
            s.remarks = Text(t.remarks, sizeof t.remarks, 25);
            s.proCli = t.client_type;
            s.recallRepay = Text(t.recall_repay, sizeof t.recall_repay, 2);
            break;
        }
    }
    return s;
}

// As for orders, the stored state selects the transaction code; for example, state 13 gives 2282,
// which TradeTitle names the cancellation slip.
OT_SLIP_RECORD COTPrintHandler::TradeSlipFromRecord(const ldb_order_info& t)
{
    OT_SLIP_RECORD s;
    switch (t.state) {
    case 11: s.transactionCode = 2222; break;
    case 12: s.transactionCode = 2287; break;
    case 13: s.transactionCode = 2282; break;
    case 15: s.transactionCode = 2286; break;
    case 16: s.transactionCode = 2288; break;
    default: s.transactionCode = 0; break;
    }
    s.orderNumber = t.order_no;
    s.symbol = Text(t.symbol, sizeof t.symbol, 10);
    s.series = Text(t.series, sizeof t.series, 2);
    s.securityDate = static_cast<u32>(t.expiry_date);
    s.tradingMemberId = Text(t.tm_id, sizeof t.tm_id, 5);
    s.buySell = t.side;
    s.proCli = t.client_type;
    s.account = Text(t.account, sizeof t.account, 10);
    s.bookType = t.book_type;
    s.remarks = Text(t.remarks, sizeof t.remarks, 25);
    s.tradeNumber = static_cast<u32>(t.trade_no);
    s.quantity = t.trade_qty;
    s.price = t.trade_price;
    s.tradeTime = static_cast<u32>(t.trade_time);
    s.counterPartyId = Text(t.counter_party, sizeof t.counter_party, 5);
    s.settlor = t.side == 1 ? Text(t.borrowing_participant, sizeof t.borrowing_participant, 12)
                            : Text(t.lending_participant, sizeof t.lending_participant, 12);
    s.orderTime = static_cast<u32>(t.state_time);
    s.recallRepay = Text(t.recall_repay, sizeof t.recall_repay, 2);
    return s;
}

// ---- Texts -------------------------------------------------------------------------------------

namespace {

// buySell 1 is the borrow side, where "RC" turns BORROW into RECALL. Every other value is the lend
// side, where "RP" turns LEND into REPAY.
std::string OrderAction(const OT_SLIP_RECORD& s)
{
    if (s.buySell == 1)
        return s.recallRepay == "RC" ? "RECALL" : "BORROW";
    return s.recallRepay == "RP" ? "REPAY" : "LEND";
}

// Same choice as OrderAction with Borrow and Lend in mixed case; the tabular trade slip uses
// OrderAction instead.
std::string TradeAction(const OT_SLIP_RECORD& s)
{
    if (s.buySell == 1)
        return s.recallRepay == "RC" ? "RECALL" : "Borrow";
    return s.recallRepay == "RP" ? "REPAY" : "Lend";
}

// Book types 1 to 7 map in order, for example 3 to "SL". Any other value prints nothing.
std::string BookAbbreviation(i16 book)
{
    static const char* const kBooks[] = {"RL", "ST", "SL", "NT", "OL", "RD", "AU"};
    return book >= 1 && book <= 7 ? kBooks[book - 1] : "";
}

// Books 1 to 4 share the letter N; values outside 1 to 7 print nothing.
std::string BookLetter(i16 book)
{
    switch (book) {
    case 1: case 2: case 3: case 4: return "N";
    case 5: return "O";
    case 6: return "D";
    case 7: return "A";
    default: return "";
    }
}

// Flags win over the price: market, then at-opening. A zero price in book 7 prints "ATA", and
// anything else prints in hundredths.
std::string PriceText(const OT_SLIP_RECORD& s)
{
    if (s.orderTerms & kMarket)
        return "MKT";
    if (s.orderTerms & kAtOpening)
        return "ATO";
    if (s.price == 0 && s.bookType == 7)
        return "ATA";
    return Cents(s.price);
}

// Day and IOC flags come first. A good-till above 999 is taken as a host date, and a smaller one
// as a count, for example 5 gives "5 Days".
std::string DurationText(const OT_SLIP_RECORD& s)
{
    if (s.orderTerms & kDay)
        return "DAY";
    if (s.orderTerms & kIOC)
        return "IOC";
    if (s.goodTill > 999)
        return Date(static_cast<u32>(s.goodTill));
    return Fmt("%ld Days", static_cast<long>(s.goodTill));
}

std::string DisclosedText(const OT_SLIP_RECORD& s)
{
    // The trailing blank in "None " is what separates it from the next label in the one-line slip.
    return s.disclosedQty != 0 ? Fmt("%ld", static_cast<long>(s.disclosedQty)) : "None ";
}

std::string MfText(const OT_SLIP_RECORD& s)
{
    return (s.orderTerms & kMF) && s.mfQty != 0 ? Fmt("%ld", static_cast<long>(s.mfQty)) : "None ";
}

std::string TriggerText(const OT_SLIP_RECORD& s)
{
    return (s.orderTerms & kStopLoss) ? Cents(s.triggerPrice) : "None ";
}

std::string Security(const OT_SLIP_RECORD& s)
{
    return s.symbol + " " + s.series + " " + Date(s.securityDate);
}

} // namespace

// Any code not listed, including 0, titles as a rejection slip.
std::string COTPrintHandler::OrderTitle(int code)
{
    switch (code) {
    case 2073: return "ORDER CONFIRMATION SLIP";
    case 2074: return "ORDER MODIFICATION SLIP";
    case 2075: return "ORDER CANCELLATION SLIP";
    case 2072: return "ORDER CANCELLATION REJECTION SLIP";
    case 2042: return "ORDER MODIFICATION REJECTION SLIP";
    default: return "ORDER REJECTION SLIP";
    }
}

// Three codes share the modification title, and any unlisted code titles as a rejection.
std::string COTPrintHandler::TradeTitle(int code)
{
    switch (code) {
    case 2222: return "TRADE CONFIRMATION SLIP";
    case 2287: case 5439: case 5570: return "TRADE MODIFICATION SLIP";
    case 2282: return "TRADE CANCELLATION SLIP";
    case 2286: return "TRADE CANCELLATION REJECTION SLIP";
    case 2288: return "TRADE MODIFICATION REJECTION SLIP";
    default: return "TRADE REJECTION SLIP";
    }
}

// Formats quantity times price, where the price is in hundredths. For example, 150 × 12345 gives
// 1851750, printed as "18517.50", and -3 × 250 gives "-7.50". The negation is done in unsigned
// arithmetic, so the magnitude is exact.
std::string COTPrintHandler::TradeValueText(i32 quantity, i32 price)
{
    // Exact in hundredths: the product of two 32-bit values always fits 64 bits.
    const long long product = static_cast<long long>(quantity) * price;
    const unsigned long long magnitude =
        product < 0 ? 0ULL - static_cast<unsigned long long>(product) : static_cast<unsigned long long>(product);
    return Fmt("%s%llu.%02llu", product < 0 ? "-" : "", magnitude / 100, magnitude % 100);
}

// Builds the one-line form of an order slip as six strings. Each line starts with a carriage
// return, and the last line is empty so that slips are set apart.
std::vector<std::string> COTPrintHandler::OrderSlipLines(const OT_SLIP_RECORD& s)
{
    std::vector<std::string> lines;
    // The quantity is left-aligned in nine columns, so the line stays the same length for
    // quantities up to nine digits.
    lines.push_back("\n\r" + OrderAction(s) + " Order:" + Fmt("%.0f", s.orderNumber) + " of TM:" + s.tradingMemberId +
                    " " + Security(s) + " " + BookAbbreviation(s.bookType) + " for Qty:" +
                    Fmt("%-9s", Fmt("%ld", static_cast<long>(s.quantity)).c_str()) + "\n\r");
    lines.push_back("\r(DQ:" + DisclosedText(s) + "MF/AON:" + ((s.orderTerms & kAON) ? std::string("AON") : MfText(s)) +
                    ") @Price:" + PriceText(s) + " (Trg:" + TriggerText(s) + ") Dur:" + DurationText(s) + " \n\r");
    // The participant type is shown only in book 7 and only when it is not zero, the same rule the
    // tabular slip uses.
    const std::string participant =
        s.bookType == 7 && s.participantType != 0 ? std::string(1, s.participantType) : std::string();
    lines.push_back("\rfor " + ProCli(s.proCli) + " A/C:" + s.account + " CPId:" +
                    (s.bookType == 4 ? s.counterPartyId : std::string()) + " AucNo:" +
                    (s.bookType == 7 ? Fmt("%d", s.auctionNumber) : std::string()) + " Part Type:" + participant +
                    " Sett Period:" + Fmt("%d", s.settlementPeriod) + " \n\r");
    lines.push_back("\rSettlor:" + s.settlor + " " + OrderTitle(s.transactionCode) + " at:" + Time(s.orderTime) +
                    " \n\r");
    lines.push_back("\rRemarks:" + Fmt("%-25s", s.remarks.c_str()) + "\n\r");
    lines.push_back("\n\r");
    return lines;
}

// Builds the one-line form of a trade slip. The first line ends at "Amt:", and the value from
// TradeValueText opens the second line.
std::vector<std::string> COTPrintHandler::TradeSlipLines(const OT_SLIP_RECORD& s)
{
    std::vector<std::string> lines;
    lines.push_back("\n\rTrade No: " + Fmt("%ld", static_cast<long>(s.tradeNumber)) + " " + TradeAction(s) +
                    " Qty: " + Fmt("%ld", static_cast<long>(s.quantity)) + " in " + Security(s) + " " +
                    BookLetter(s.bookType) + " @ Price: " + Cents(s.price) + " Amt:\n\r");
    lines.push_back("\r" + TradeValueText(s.quantity, s.price) + " for A/C:" + s.account + " Settlor:" + s.settlor +
                    " " + TradeTitle(s.transactionCode) + "\n\r");
    lines.push_back("\rat:" + Time(s.tradeTime) + " on " + Date(0) + " Order Number:" + Fmt("%.0f", s.orderNumber) +
                    " at:" + Time(s.orderTime) + " CPId :" + s.counterPartyId + "\n\r");
    lines.push_back("\rRemarks:" + Fmt("%-25s", s.remarks.c_str()) + "\n\r");
    lines.push_back("\n\r");
    return lines;
}

// ---- Printing ----------------------------------------------------------------------------------

COTPrintHandler::COTPrintHandler() = default;
COTPrintHandler::~COTPrintHandler() = default;

// Used by every print path on failure; the caller then returns 0 or finishes the form.
void COTPrintHandler::ShowPrintJobError()
{
    kz::WriteAppLog(QStringLiteral("Printing: a confirmation slip could not be printed"));
    // An OK-only box asked from a worker is shown by the GUI thread without waiting for it.
    kz::MessageBox(QString::fromLatin1(kPrintJobError), QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
}

// Returns 0 and keeps nothing while online printing is off or the message is null. Otherwise it
// stores a padded copy, so the caller's buffer may be reused at once, and prints the whole queue
// when printNow is set.
int COTPrintHandler::Queue(u32 kind, const u8* message, std::size_t size, std::size_t full, int printNow)
{
    if (!g_bOnlinePrint.load() || !message)
        return 0;
    m_SlipQueue.push_back({kind, slipbytes::Padded(message, size, full)});
    if (printNow)
        PrintQueue();
    return 1;
}

int COTPrintHandler::QueueOrderSlip(const u8* message, std::size_t size, int printNow)
{
    return Queue(kOrderMsg, message, size, kOTOrderSlipSize, printNow);
}

int COTPrintHandler::QueueTradeSlip(const u8* message, std::size_t size, int printNow)
{
    return Queue(kTradeMsg, message, size, kOTTradeSlipSize, printNow);
}

int COTPrintHandler::QueueTradeModSlip(const u8* message, std::size_t size, int printNow)
{
    return Queue(kTradeModMsg, message, size, kOTTradeModSlipSize, printNow);
}

// Slips print in the order they were queued. Any unknown kind is dropped without printing.
void COTPrintHandler::PrintQueue()
{
    while (!m_SlipQueue.empty()) {
        // Each entry leaves the queue before it prints, so a failed print never leaves it there to
        // be retried.
        const OT_PRINT_INFO slip = std::move(m_SlipQueue.front());
        m_SlipQueue.pop_front();
        switch (slip.kind) {
        case kTradeMsg: PrintTradeMsgSlip(slip.record.data(), slip.record.size()); break;
        case kOrderMsg: PrintOrderMsgSlip(slip.record.data(), slip.record.size()); break;
        case kTradeModMsg: PrintTradeModMsgSlip(slip.record.data(), slip.record.size()); break;
        default: break;
        }
    }
}

// Slips decoded from host messages follow the online format switch.
int COTPrintHandler::PrintOrderMsgSlip(const u8* message, std::size_t size)
{
    const OT_SLIP_RECORD s = OrderSlipFromMessage(message, size);
    return g_bOnlinePrintTabular.load() ? PrintOrderSlipTabular(s) : PrintOrderSlipOneLine(s);
}

// Slips from stored records follow the offline format switch, which OnOK in the offline dialog
// sets before posting.
int COTPrintHandler::PrintOrderRecordSlip(const ldb_order_info& record)
{
    const OT_SLIP_RECORD s = OrderSlipFromRecord(record);
    return g_bOfflinePrintTabular.load() ? PrintOrderSlipTabular(s) : PrintOrderSlipOneLine(s);
}

int COTPrintHandler::PrintTradeMsgSlip(const u8* message, std::size_t size)
{
    const OT_SLIP_RECORD s = TradeSlipFromMessage(message, size, GetKovaPlusDB());
    return g_bOnlinePrintTabular.load() ? PrintTradeSlipTabular(s) : PrintTradeSlipOneLine(s);
}

int COTPrintHandler::PrintTradeModMsgSlip(const u8* message, std::size_t size)
{
    const OT_SLIP_RECORD s = TradeSlipFromModMessage(message, size, GetKovaPlusDB());
    return g_bOnlinePrintTabular.load() ? PrintTradeSlipTabular(s) : PrintTradeSlipOneLine(s);
}

int COTPrintHandler::PrintTradeRecordSlip(const ldb_order_info& record)
{
    const OT_SLIP_RECORD s = TradeSlipFromRecord(record);
    return g_bOfflinePrintTabular.load() ? PrintTradeSlipTabular(s) : PrintTradeSlipOneLine(s);
}

// Returns 1 when the helper prints every line; otherwise it reports the error and returns 0.
int COTPrintHandler::PrintOrderSlipOneLine(const OT_SLIP_RECORD& slip)
{
    if (m_PrintHelper.PrintLines(OrderSlipLines(slip)))
        return 1;
    ShowPrintJobError();
    return 0;
}

int COTPrintHandler::PrintTradeSlipOneLine(const OT_SLIP_RECORD& slip)
{
    if (m_PrintHelper.PrintLines(TradeSlipLines(slip)))
        return 1;
    ShowPrintJobError();
    return 0;
}

namespace {
// Cell takes kBold for labels and kLight for values.
constexpr PrintFontSpec kLight{300, 0, 0};
constexpr PrintFontSpec kBold{700, 0, 0};
constexpr int kTitleX = 604;
} // namespace

// Creating the device, starting the document and starting the page happen in that order, and each
// runs only if the one before succeeded. On any failure the device is released and the error is
// shown, so the caller draws nothing.
bool COTPrintHandler::BeginForm(const QString& title)
{
    if (m_PrintHelper.CreatePrinterDC() && m_PrintHelper.StartDoc(title) && m_PrintHelper.StartPage())
        return true;
    m_PrintHelper.DeleteDC();
    ShowPrintJobError();
    return false;
}

// EndDoc is skipped when EndPage fails. The device is released in both cases, so the next form
// starts from a fresh one.
void COTPrintHandler::EndForm()
{
    const bool ok = m_PrintHelper.EndPage() && m_PrintHelper.EndDoc();
    m_PrintHelper.DeleteDC();
    if (!ok)
        ShowPrintJobError();
}

// Grid positions become device units: column × character width across, row × line height down. For
// example, row 5 and column 14 fall at 14 widths and 5 line heights.
void COTPrintHandler::Cell(int row, int column, const std::string& text, bool bold)
{
    m_PrintHelper.TextOutWithFont(column * m_PrintHelper.m_nCharWidth, row * m_PrintHelper.m_nLineHeight,
                                  QString::fromLatin1(text), bold ? kBold : kLight);
}

// The title is underlined on the next row by a row of underscores of the same length, drawn in a
// separate font spec at 9/10 of the character width.
void COTPrintHandler::DrawTitle(int row, const std::string& title)
{
    const int h = m_PrintHelper.m_nLineHeight;
    m_PrintHelper.TextOutWithFont(kTitleX, row * h, QString::fromLatin1(title), kBold);
    const PrintFontSpec rule{700, 2, m_PrintHelper.m_nCharWidth * 9 / 10};
    m_PrintHelper.TextOutWithFont(kTitleX, (row + 1) * h, QString(static_cast<int>(title.size()), QLatin1Char('_')),
                                  rule);
}

// Returns 0 only when the form cannot begin. Once it has begun, the result is 1, and a failure in
// EndForm is reported by its own error box.
int COTPrintHandler::PrintOrderSlipTabular(const OT_SLIP_RECORD& s)
{
    if (!BeginForm(QStringLiteral("KOVAZORA - Order Confirmation Slip")))
        return 0;
    DrawTitle(2, OrderTitle(s.transactionCode));
    Cell(4, 54, "DATE", true);
    Cell(4, 59, " : " + Date(0), false);
    Cell(5, 4, "ORDER NO.", true);
    Cell(5, 14, Fmt(" : %.0f", s.orderNumber), false);
    Cell(6, 4, "ORDER TIME", true);
    Cell(6, 14, " : " + Time(s.orderTime), false);
    Cell(7, 4, "PRO/CLI", true);
    Cell(7, 14, s.proCli == 1 || s.proCli == 2 ? " : " + ProCli(s.proCli) : std::string(), false);
    Cell(7, 24, "A/C NO.", true);
    Cell(7, 31, " : " + s.account, false);
    Cell(9, 4, "ORDER DETAILS", true);
    Cell(11, 4, "BORROW/LEND", true);
    Cell(11, 14, "SECURITY", true);
    Cell(11, 40, "PRICE", true);
    Cell(11, 50, "QUANTITY", true);
    Cell(11, 60, "BOOK TYPE", true);
    Cell(11, 70, "ORDER", true);
    Cell(12, 70, "DURATION", true);
    Cell(14, 4, OrderAction(s), false);
    Cell(14, 14, Security(s), false);
    Cell(14, 40, PriceText(s), false);
    Cell(14, 50, Fmt("%ld", static_cast<long>(s.quantity)), false);
    Cell(14, 60, BookAbbreviation(s.bookType), false);
    Cell(14, 69, DurationText(s), false);
    Cell(16, 4, "TERMS", true);
    // The column labels for the terms span rows 18 to 20, with the values under them on row 22.
    static const std::pair<int, const char*> kRow18[] = {{4, "STOP LOSS"}, {14, "DISCLOSED"}, {24, "MF"},
                                                         {34, "AON"},      {44, "AUCTION"},   {54, "PART."},
                                                         {64, "SETT."},    {74, "CP ID"}};
    for (const auto& [column, text] : kRow18)
        Cell(18, column, text, true);
    static const std::pair<int, const char*> kRow19[] = {{4, "TRIGGER"}, {14, "QUANTITY"}, {24, "QUANTITY"},
                                                         {44, "NO."},     {54, "TYPE"},     {64, "PERIOD"}};
    for (const auto& [column, text] : kRow19)
        Cell(19, column, text, true);
    Cell(20, 4, "PRICE", true);
    Cell(22, 4, TriggerText(s), false);
    Cell(22, 14, DisclosedText(s), false);
    Cell(22, 24, MfText(s), false);
    Cell(22, 34, (s.orderTerms & kAON) ? "YES" : "NO", false);
    Cell(22, 44, s.bookType == 7 ? Fmt("%d", s.auctionNumber) : std::string(), false);
    Cell(22, 54, s.bookType == 7 && s.participantType != 0 ? std::string(1, s.participantType) : std::string(), false);
    Cell(22, 64, Fmt("%d", s.settlementPeriod), false);
    Cell(22, 74, s.bookType == 4 ? s.counterPartyId : std::string(), false);
    Cell(24, 4, "PARTICIPANT", true);
    Cell(24, 24, "REMARKS", true);
    Cell(26, 4, s.settlor, false);
    Cell(26, 24, s.remarks, false);
    EndForm();
    return 1;
}

// Same grid scheme as the order form with the title one row higher; it returns 0 only when
// BeginForm fails.
int COTPrintHandler::PrintTradeSlipTabular(const OT_SLIP_RECORD& s)
{
    if (!BeginForm(QStringLiteral("KOVAZORA - Trade Confirmation Slip")))
        return 0;
    DrawTitle(1, TradeTitle(s.transactionCode));
    Cell(3, 60, "DATE", true);
    Cell(3, 65, " : " + Date(0), false);
    Cell(5, 4, "ORDER NO.", true);
    Cell(5, 14, Fmt(" : %.0f", s.orderNumber), false);
    Cell(5, 50, "ORDER TIME", true);
    Cell(5, 65, " : " + Time(s.orderTime), false);
    Cell(6, 4, "TRADE NO.", true);
    Cell(6, 14, Fmt(" : %ld", static_cast<long>(s.tradeNumber)), false);
    // The label for the trade time depends on the code: 2282 prints the cancellation time label,
    // 2287 the modification label, and all others plain "TRADE TIME".
    Cell(6, 50, s.transactionCode == 2282 ? "TRADE CXL TIME" : s.transactionCode == 2287 ? "TRADE MOD TIME" : "TRADE TIME",
         true);
    Cell(6, 65, " : " + Time(s.tradeTime), false);
    Cell(7, 4, "PRO/CLI", true);
    Cell(7, 14, s.proCli == 1 || s.proCli == 2 ? " : " + ProCli(s.proCli) : std::string(), false);
    Cell(7, 24, "A/C NO.", true);
    Cell(7, 31, s.account, false);
    Cell(7, 50, "COUNTER MEMBER", true);
    Cell(7, 65, s.counterPartyId, false);
    Cell(9, 4, "TRADE DETAILS", true);
    static const std::pair<int, const char*> kRow11[] = {{4, "BORROW/LEND"}, {14, "SECURITY"}, {40, "PRICE"},
                                                         {50, "QUANTITY"},   {60, "VALUE"},    {76, "MKT"}};
    for (const auto& [column, text] : kRow11)
        Cell(11, column, text, true);
    Cell(13, 4, OrderAction(s), false);
    Cell(13, 14, Security(s), false);
    Cell(13, 40, Cents(s.price), false);
    Cell(13, 50, Fmt("%ld", static_cast<long>(s.quantity)), false);
    Cell(13, 60, TradeValueText(s.quantity, s.price), false);
    Cell(13, 76, BookLetter(s.bookType), false);
    Cell(15, 4, "PARTICIPANT", true);
    Cell(15, 24, "REMARKS", true);
    Cell(17, 4, s.settlor, false);
    Cell(17, 24, s.remarks, false);
    EndForm();
    return 1;
}

// The mutex ensures concurrent first calls make only one handler. Later calls return the same one
// until DeletePrintHandler runs.
COTPrintHandler* GetPrintHandler()
{
    std::lock_guard lock(g_HandlerMutex);
    if (!g_pOTPrintHandler)
        g_pOTPrintHandler = std::make_unique<COTPrintHandler>();
    return g_pOTPrintHandler.get();
}

void DeletePrintHandler()
{
    // Destroys the shared handler, so pointers returned before this call must not be used
    // afterwards. The next GetPrintHandler makes a new one.
    std::lock_guard lock(g_HandlerMutex);
    g_pOTPrintHandler.reset();
}
