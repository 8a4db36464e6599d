// Host order messages into local-database records and message records.
#include "ordertrade/COTHostHelperZORA.h"

#include "core/ByteReader.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "localdb/UtilVocab.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"
#include "localdb/CKovaPlusDB.h"
#include "session/CAppSession.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The single market index used throughout this file: it selects the session in
// gApp.m_MarketSession for the branch number, and it is the market argument of every
// local-database read and write here.
constexpr int kConvertedMarket = 1;
// Byte offset inside OT_MESSAGE_RECORD where FillRecord writes the 4-byte expiry directly, rather
// than through a named field.
constexpr std::size_t kExpiryInRecord = 656;
// The least length a trade confirmation or notice must have before ConvertTradeReply reads it. The
// two trade layouts below also use it as their size.
constexpr std::size_t kTradeConfirmSize = 152;
// The price_order_value that ClosedSortPrice gives a closed buy order.
constexpr i32 kClosedBuyPrice = static_cast<i32>(0x80000001u);

// Copies at most N-1 of the width bytes into a zero-filled field, so the result is always
// terminated even when the source has no zero. For example, width 10 into char[11] copies all 10
// bytes, while width 12 into char[6] copies only 5. A zero byte in the source ends the text early.
template <std::size_t N>
void CopyText(char (&field)[N], const u8* data, std::size_t width, bool trim = true)
{
    std::memset(field, 0, N);
    const std::size_t n = width < N - 1 ? width : N - 1;
    std::memcpy(field, data, n);
    field[std::strlen(field)] = 0;
    // Trimming is optional: the participant fields and recall_repay keep their trailing blanks.
    if (trim)
        UtilText::TrimRight(field);
}

// The closed ordering price of an order with nothing left.
i32 ClosedSortPrice(const ldb_order_info& o)
{
    // Side 1 gets kClosedBuyPrice; every other side gets 0.
    return o.side == 1 ? kClosedBuyPrice : 0;
}

// Trade quantities come from the host: sums and differences are taken in 64 bits and held to
// the 32-bit fields, so a hostile quantity cannot wrap an order's quantities round.
int32_t HeldTo32(int64_t value)
{
    // For example, 2,147,483,000 + 1,000 is 2,147,484,000 in 64 bits and is held to 2,147,483,647.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Refills the visible part after it has been used up. If less than the disclosed size remains, the
// disclosed size shrinks to what remains: disclosed 100 with 60 remaining gives 60 and 60. With
// 500 remaining, the disclosed remainder resets to 100.
void Replenish(ldb_order_info& o)
{
    if (o.qty_remaining < o.disclosed_qty) {
        o.disclosed_qty = o.qty_remaining;
        o.disclosed_qty_remaining = o.qty_remaining;
    } else {
        o.disclosed_qty_remaining = o.disclosed_qty;
    }
}

} // namespace

// Zeroes the record before checking the length, so a message shorter than kOrderMsgSize returns
// false and leaves an all-zero record. Every field comes from a fixed offset of the order message.
bool COTHostHelperZORA::ConvertToOrderInfo(const OTHostMessage& msg, ldb_order_info* out)
{
    std::memset(out, 0, sizeof *out);
    if (!msg.Has(0, kOrderMsgSize))
        return false;
    const u8* d = msg.data;
    hostmsg::ByteReader r(d, msg.length);
    u16 flags = 0;
    // The flag word is copied as raw bytes in processor order, not through the reader. Bits 0x1,
    // 0x2, 0x4, 0x8, 0x10, 0x40 and 0x80 drive the fill condition, validity, price kind and price
    // below.
    std::memcpy(&flags, d + 138, 2);
    const u16 side = r.U16(92);
    const u16 book = r.U16(90);
    out->order_no = r.F64(72);
    CopyText(out->symbol, d + 52, 10);
    CopyText(out->series, d + 62, 2);
    out->disclosed_qty = r.I32(94);
    out->disclosed_qty_remaining = r.I32(98);
    out->qty_remaining = r.I32(102);
    out->total_qty = r.I32(106);
    const i32 price = r.I32(114);
    // With bit 0x80 set, the price is a fixed value per side. Otherwise a buy price is stored
    // negated, so host 10050 becomes -10050, and a sell price is kept as sent.
    if (flags & 0x80)
        out->price = side == 1 ? static_cast<i32>(0x80000005u) : 0x7FFFFFFB;
    else
        out->price = side == 1 ? -price : price;
    out->good_till = r.I32(122);
    // The minimum fill is read only when bit 0x2 is clear; with 0x2 set the order gets
    // fill_condition '1' below instead.
    if (!(flags & 0x2))
        out->min_fill_qty = r.I32(130);
    CopyText(out->tm_id, d + 146, 5);
    // Only book 4 carries a counter party at offset 66.
    if (book == 4)
        CopyText(out->counter_party, d + 66, 5);
    out->side = static_cast<i16>(side);
    // Side 3 fills both participant fields from the same 12 bytes at 176, side 1 only the
    // borrowing one and side 2 only the lending one. Both keep trailing blanks, unlike settlor,
    // which is read from the same bytes trimmed.
    if (side == 1 || side == 3)
        CopyText(out->borrowing_participant, d + 176, 12, false);
    if (side == 2 || side == 3)
        CopyText(out->lending_participant, d + 176, 12, false);
    out->client_type = static_cast<i16>(r.U16(188));
    CopyText(out->account, d + 80, 10);
    out->book_type = static_cast<i16>(book);
    // Book 3 alone carries a trigger price, negated for buys just as the price is.
    if (book == 3)
        out->trigger_price = side == 1 ? -r.I32(118) : r.I32(118);
    out->book_group = static_cast<i16>(UtilVocab::GetBookGroupFromOne(book));
    out->entry_time = r.I32(126);
    out->last_activity_time = r.I32(134);
    CopyText(out->settlor, d + 176, 12);
    CopyText(out->remarks, d + 151, 21);
    out->participant_type = static_cast<char>(d[38]);
    out->settlement_period = static_cast<i16>(r.U16(190));
    out->auction_no = static_cast<i16>(r.U16(64));
    out->traded_qty = r.I32(110);
    // Order matters: bit 0x2 first sets '1', then bit 0x1, or book 3 without 0x2, overrides it
    // with '0'. Flags 0x3 therefore give '0'. With neither case, the field stays zero from the
    // memset.
    if (flags & 0x2)
        out->fill_condition = '1';
    if ((flags & 0x1) || (book == 3 && !(flags & 0x2)))
        out->fill_condition = '0';
    // Bit 0x10 wins over 0x4, which wins over 0x8, and no bit gives '3'. For example, flags 0x0C
    // give '1'.
    out->validity = (flags & 0x10) ? '0' : (flags & 0x4) ? '1' : (flags & 0x8) ? '2' : '3';
    // Bit 0x40 wins over 0x80 when both are set.
    out->price_kind = (flags & 0x40) ? '2' : (flags & 0x80) ? '1' : '0';
    out->branch_no = gApp.m_MarketSession[kConvertedMarket].m_nBranchId;
    // Copied only when the two bytes are "RC" or "RP"; otherwise recall_repay stays zeroed.
    if (d[210] == 'R' && (d[211] == 'C' || d[211] == 'P'))
        std::memcpy(out->recall_repay, d + 210, 2);
    return true;
}

// Applies trade t to stored order o in place, and also copies o's auction number into t. It
// returns 1 when there is no database, otherwise the result of storing o.
int COTHostHelperZORA::ApplyTradeToOrder(ldb_order_info& t, ldb_order_info& o, bool inTransaction)
{
    o.last_activity_time = t.trade_time;
    o.traded_qty = HeldTo32(int64_t(o.traded_qty) + t.trade_qty);
    t.auction_no = o.auction_no;
    const i32 traded = t.trade_qty;
    // Orders with a disclosed quantity track the visible part separately from the whole remainder.
    if (o.disclosed_qty != 0) {
        o.qty_remaining = HeldTo32(int64_t(o.qty_remaining) - traded);
        o.disclosed_qty_remaining = HeldTo32(int64_t(o.disclosed_qty_remaining) - traded);
        // For example, disclosed 100 with 40 of it left and a trade of 50 leaves -10, so Replenish
        // refills it from qty_remaining.
        if (o.disclosed_qty_remaining < 1)
            Replenish(o);
        // With a minimum fill and fill_condition '0', a minimum above the remainder cuts the
        // minimum, disclosed and disclosed-remaining quantities to the remainder. A minimum above
        // only the visible part refills it instead.
        if (o.min_fill_qty >= 1 && o.fill_condition == '0') {
            if (o.min_fill_qty > o.qty_remaining) {
                o.min_fill_qty = o.qty_remaining;
                o.disclosed_qty = o.qty_remaining;
                o.disclosed_qty_remaining = o.qty_remaining;
            } else if (o.min_fill_qty > o.disclosed_qty_remaining) {
                Replenish(o);
            }
        }
        // Zero or less remaining closes the order as state 4 with the closed sort price; anything
        // left keeps it open as state 3 at its own price.
        if (o.qty_remaining <= 0) {
            o.qty_remaining = 0;
            o.state = 4;
            o.price_order_value = ClosedSortPrice(o);
        } else {
            o.state = 3;
            o.price_order_value = o.price;
        }
    } else if (traded >= o.qty_remaining) {
        // A trade larger than what remained still closes the order: its current version was
        // already superseded, so storing nothing would lose the order.
        o.qty_remaining = 0;
        o.state = 4;
        o.price_order_value = ClosedSortPrice(o);
    } else {
        // For example, 100 remaining and a trade of 30 leaves 70, and a minimum fill of 80 is then
        // cut to 70.
        o.qty_remaining = HeldTo32(int64_t(o.qty_remaining) - traded);
        if (o.min_fill_qty > o.qty_remaining)
            o.min_fill_qty = o.qty_remaining;
        o.state = 3;
        o.price_order_value = o.price;
    }
    // Marker 1 is the same marker ConvertTrade uses as the key when it reads the stored order
    // back.
    o.marker = 1;
    o.traded_mark = '1';
    CKovaPlusDB* db = GetKovaPlusDB();
    // Without a database, o has still been changed in memory but nothing is stored.
    if (!db)
        return 1;
    // Inside a transaction, a third argument of 0 is passed; otherwise the call uses the
    // two-argument form.
    return inTransaction ? db->AddOrdConOutLDB(&o, kConvertedMarket, 0) : db->AddOrdConOutLDB(&o, kConvertedMarket);
}

// ---------------------------------------------------------------------------------------------
// Message records: every message kind fills the same fields from its own offsets, so each kind
// is one row of a layout table and one filler reads them, bounded by the kind's message size.

namespace {

// Marks a field a message kind does not carry: FillRecord skips it and Inside accepts it.
constexpr int kNone = -1;

enum class LineCount : u8 {
    Two,       // two message lines
    ByCode,    // two for the codes whose message takes a second line, else left as it is
};
// Never writes no expiry, Always writes the value read (0 when the kind has no expiry offset), and
// WhenSet writes it only when it is nonzero.
enum class ExpiryWhen : u8 { Never, Always, WhenSet };

// Each int is a byte offset into the message or kNone; the comment beside each field gives its
// width.
struct MessageRecordLayout {
    const char* category;
    std::size_t size; // the kind's message size: a shorter message fills nothing
    int symbol;       // 10 characters
    int series;       // 2
    int broker;       // 5, into spare1
    int client;       // 10
    bool clientToBlank; // the client ends at its first blank
    int proCli;       // 16 bits: the CLI or PRO mark
    int expiry;       // 32 bits, into the record's expiry
    ExpiryWhen expiryWhen;
    LineCount lines;
};

constexpr MessageRecordLayout kOrderRecord{"ORD", kOrderMsgSize, 52, 62, 146, 80, false, 188, 122, ExpiryWhen::WhenSet,
                                           LineCount::ByCode};
constexpr MessageRecordLayout kNegotiatedRecord{"ORD", kOrderMsgSize, 52, 62, 146, 80, false, 188, kNone,
                                                ExpiryWhen::Never, LineCount::Two};
constexpr MessageRecordLayout kQuickCancelRecord{"ORD", kOrderMsgSize, 52, 62, 146, kNone, false, kNone, 122,
                                                 ExpiryWhen::Always, LineCount::Two};
// Trade requests are checked against kTradeMsgSize; notices and confirmations are checked against
// kTradeConfirmSize.
constexpr MessageRecordLayout kTradeRequestRecord{"TRD", kTradeMsgSize, 38, 48, kNone, kNone, false, kNone, 50,
                                                  ExpiryWhen::Always, LineCount::Two};
constexpr MessageRecordLayout kTradeNoticeRecord{"TRD", kTradeConfirmSize, 131, 141, kNone, kNone, false, kNone, 92,
                                                 ExpiryWhen::Always, LineCount::Two};
// Only confirmations carry the broker, the client (cut at its first blank) and the PRO/CLI mark.
constexpr MessageRecordLayout kTradeConfirmationRecord{"TRD", kTradeConfirmSize, 131, 141, 48, 58, true, 150, 92,
                                                       ExpiryWhen::Always, LineCount::Two};

// Every field of a layout lies inside its kind's message.
constexpr bool Inside(const MessageRecordLayout& l)
{
    // A field at offset at with a given width needs at + width <= size. For example, a symbol at
    // 131 needs a size of at least 141, and 152 passes.
    auto in = [&l](int at, int width) { return at == kNone || (at >= 0 && std::size_t(at + width) <= l.size); };
    return l.size >= 12 && in(l.symbol, 10) && in(l.series, 2) && in(l.broker, 5) && in(l.client, 10) &&
           in(l.proCli, 2) && in(l.expiry, 4);
}
// Moving any offset past its kind's size stops the build, so FillRecord's reads stay inside a
// message that passed Has(0, size).
static_assert(Inside(kOrderRecord) && Inside(kNegotiatedRecord) && Inside(kQuickCancelRecord) &&
              Inside(kTradeRequestRecord) && Inside(kTradeNoticeRecord) && Inside(kTradeConfirmationRecord));

// Under LineCount::ByCode, only these transaction codes give the order record two lines; any other
// code leaves line_count as it was.
bool TakesSecondLine(i16 code)
{
    switch (code) {
    case TC_ORDER_MSG_2009: case TC_ORDER_MSG_2041: case TC_ORDER_MODIFY_REJECTED: case TC_ORDER_CONFIRMED:
    case TC_ORDER_MODIFIED: case TC_ORDER_CANCELLED_BY_SYSTEM:
        return true;
    default:
        return false;
    }
}

// Clears the filter code, then writes "CLI" for 1 and "PRO" for 2. Any other value leaves it
// empty.
void SetMark(OT_MESSAGE_RECORD* rec, u16 proCli)
{
    std::memset(rec->filter_code, 0, sizeof rec->filter_code);
    if (proCli == 1)
        std::memcpy(rec->filter_code, "CLI", 3);
    else if (proCli == 2)
        std::memcpy(rec->filter_code, "PRO", 3);
}

// Returns false without touching the record when rec is null or the message is shorter than the
// kind's size.
bool FillRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, const MessageRecordLayout& l)
{
    if (!rec || !msg.Has(0, l.size))
        return false;
    const u8* d = msg.data;
    hostmsg::ByteReader r(d, msg.length);
    std::memcpy(&rec->log_time, d + 2, 4); // the header arrives in processor order
    // Four bytes are copied, which includes the literal's terminator.
    std::memcpy(rec->category, l.category, 4);
    CopyText(rec->symbol, d + l.symbol, 10);
    CopyText(rec->series, d + l.series, 2);
    if (l.broker != kNone)
        CopyText(rec->spare1, d + l.broker, 5);
    if (l.client != kNone) {
        std::size_t n = 10;
        // For example, a client field "AB12  ..." stops after 4 characters at the first blank.
        if (l.clientToBlank) {
            n = 0;
            while (n < 10 && d[l.client + n] != ' ' && d[l.client + n] != 0)
                ++n;
        }
        CopyText(rec->client, d + l.client, n);
    }
    if (l.proCli != kNone)
        SetMark(rec, r.U16(l.proCli));
    const i16 code = hostmsg::GetTransactionCode(d);
    if (l.lines == LineCount::Two || TakesSecondLine(code))
        rec->line_count = 2;
    const u32 expiry = l.expiry != kNone ? r.U32(l.expiry) : 0;
    if (l.expiryWhen == ExpiryWhen::Always || (l.expiryWhen == ExpiryWhen::WhenSet && expiry != 0))
        std::memcpy(reinterpret_cast<u8*>(rec) + kExpiryInRecord, &expiry, 4);
    return true;
}

} // namespace

bool COTHostHelperZORA::FillMessageRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec)
{
    return FillRecord(msg, rec, kOrderRecord);
}

bool COTHostHelperZORA::FillNegotiatedMessageRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec)
{
    return FillRecord(msg, rec, kNegotiatedRecord);
}

bool COTHostHelperZORA::FillQuickCancelRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec)
{
    return FillRecord(msg, rec, kQuickCancelRecord);
}

bool COTHostHelperZORA::FillTradeMessageRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec)
{
    return FillRecord(msg, rec, kTradeRequestRecord);
}

bool COTHostHelperZORA::FillTradeNoticeRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec)
{
    return FillRecord(msg, rec, kTradeNoticeRecord);
}

bool COTHostHelperZORA::FillTradeConfirmationRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec)
{
    return FillRecord(msg, rec, kTradeConfirmationRecord);
}

// Books 1 to 4 append "N", 5 "O", 6 "D" and 7 "A"; any other book appends an empty string.
void COTHostHelperZORA::AppendMarketLetter(int book, char* row)
{
    const char* letter = book >= 1 && book <= 4 ? "N" : book == 5 ? "O" : book == 6 ? "D" : book == 7 ? "A" : "";
    AppendToLine(row, letter);
}

// Leaves *out untouched when out is null or the book is outside 1 to 8.
void COTHostHelperZORA::GetRequestBookType(int book, u16* out)
{
    if (out && book >= 1 && book <= 8)
        *out = static_cast<u16>(book);
}

namespace {

// Reads the trade message at fixed offsets without checking its length; ConvertTradeReply checks
// kTradeConfirmSize before calling it. The instrument name and several order fields are then
// filled from the local database.
void ConvertTrade(const OTHostMessage& msg, ldb_order_info* out, bool notice)
{
    const u8* d = msg.data;
    hostmsg::ByteReader r(d, msg.length);
    u16 flags = 0;
    std::memcpy(&flags, d + 90, 2);
    out->disclosed_qty = r.I32(74);
    out->qty_remaining = r.I32(78);
    out->disclosed_qty_remaining = r.I32(82);
    out->total_qty = r.I32(70);
    out->price = r.I32(86);
    out->side = static_cast<i16>(r.U16(68));
    out->client_type = static_cast<i16>(r.U16(150));
    CopyText(out->account, d + 58, 10);
    out->traded_qty = r.I32(108);
    if (flags & 0x2)
        out->fill_condition = '1';
    out->validity = (flags & 0x10) ? '0' : (flags & 0x4) ? '1' : (flags & 0x8) ? '2' : '3';
    CopyText(out->tm_id, d + 48, 5);
    out->good_till = r.I32(92);
    // good_till and expiry_date both come from offset 92.
    out->expiry_date = r.I32(92);
    out->order_no = r.F64(38);
    CopyText(out->symbol, d + 131, 10);
    CopyText(out->series, d + 141, 2);
    out->strike_price = -1;
    // Three bytes are copied, so "XX" is stored with its terminator.
    std::memcpy(out->option_type, "XX", 3);
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        ldb_symbol_series_key key{};
        std::memcpy(key.symbol, out->symbol, sizeof key.symbol);
        std::memcpy(key.series, out->series, sizeof key.series);
        char name[32] = {};
        // The name is forced to end inside its buffer and is trimmed only for notices, since
        // notice is passed as CopyText's trim flag.
        if (db->GetInstrument(key, name) == 0) {
            name[sizeof name - 1] = 0;
            CopyText(out->instrument_name, reinterpret_cast<const u8*>(name), std::strlen(name), notice);
        }
    }
    out->book_type = static_cast<i16>(r.U16(144));
    out->book_group = static_cast<i16>(UtilVocab::GetBookGroupFromOne(out->book_type));
    out->trade_no = r.I32(96);
    out->trade_qty = r.I32(100);
    out->trade_price = r.I32(104);
    out->trade_time = r.I32(114);
    out->entry_time = 0;
    out->last_activity_time = r.I32(114);
    CopyText(out->counter_party, d + 126, 5);
    std::memcpy(out->row_tag, d + 112, 2);
    std::memcpy(&out->trade_ref, d + 118, 8);
    out->branch_no = gApp.m_MarketSession[kConvertedMarket].m_nBranchId;
    // A confirmation always copies recall_repay; a notice copies it only when byte 46 is not
    // blank.
    if (!notice || d[46] != ' ')
        CopyText(out->recall_repay, d + 46, 2, false);

    // What the trade message does not carry comes from the stored order.
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_order_key key{};
    key.order_no = out->order_no;
    key.marker = 1;
    ldb_order_info stored{};
    // A found order overrides client_type, which was read at offset 150 above. When no order is
    // found, the remaining fields keep their zeroes from ConvertTradeReply's memset.
    if (db && db->ReadOrderTradeIndexB(&key, &stored, kConvertedMarket) == 0) {
        out->state_time = stored.state_time;
        out->settlement_period = stored.settlement_period;
        out->client_type = stored.client_type;
        std::memcpy(out->remarks, stored.remarks, sizeof out->remarks);
        std::memcpy(out->settlor, stored.settlor, sizeof out->settlor);
        out->participant_type = stored.participant_type;
        out->trigger_price = stored.trigger_price;
    }
}

// The record emptied, then filled from a trade confirmation or notice long enough to read.
bool ConvertTradeReply(const OTHostMessage& msg, ldb_order_info* out, bool notice)
{
    std::memset(out, 0, sizeof *out);
    if (!msg.Has(0, kTradeConfirmSize))
        return false;
    ConvertTrade(msg, out, notice);
    return true;
}

} // namespace

bool COTHostHelperZORA::ConvertTradeConfirmation(const OTHostMessage& msg, ldb_order_info* out)
{
    return ConvertTradeReply(msg, out, false);
}

bool COTHostHelperZORA::ConvertTradeNotice(const OTHostMessage& msg, ldb_order_info* out)
{
    return ConvertTradeReply(msg, out, true);
}

// Copies the participants and the auction number from stored order s into the new version n. It
// gives n the closed sort price for its side whatever its quantities, and returns ldb::kNotFound
// without a database.
int COTHostHelperZORA::AddTradeVersion(ldb_order_info& n, const ldb_order_info& s)
{
    std::memcpy(n.borrowing_participant, s.borrowing_participant, sizeof n.borrowing_participant);
    std::memcpy(n.lending_participant, s.lending_participant, sizeof n.lending_participant);
    n.auction_no = s.auction_no;
    n.price_order_value = ClosedSortPrice(n);
    CKovaPlusDB* db = GetKovaPlusDB();
    return db ? db->AddOrdConOutLDB(&n, kConvertedMarket) : ldb::kNotFound;
}

// Looks the trade up by trade number, marker 2 and side. Without a database it reports 0.
int COTHostHelperZORA::IsDuplicateTrade(const ldb_order_info& t)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return 0;
    ldb_trade_side_key key{};
    key.trade_no = t.trade_no;
    key.marker = 2;
    key.side = t.side;
    return db->CheckForDuplicateTrade(key, kConvertedMarket);
}

// Builds a two-row negotiated trade line from an order-sized message: the order, side, remaining
// quantity, symbol, date, price and broker go on row 1, and the counter party on row 2.
bool COTHostHelperZORA::AppendNegotiatedTradeLine(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec)
{
    if (!rec || !msg.Has(0, kOrderMsgSize))
        return false;
    const u8* d = msg.data;
    hostmsg::ByteReader r(d, msg.length);
    char* row1 = rec->lines[0];
    char* row2 = rec->lines[1];
    char text[64];
    AppendToLine(row1, "Neg Trd : ORDER ");
    std::snprintf(text, sizeof text, "%.0f  ", r.F64(72));
    AppendToLine(row1, text);
    AppendToLine(row1, r.U16(92) == 1 ? " BUY " : " SELL ");
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(r.I32(102)));
    AppendToLine(row1, text);
    AppendToLine(row1, "  ");
    char symbol[11] = {}, series[3] = {};
    CopyText(symbol, d + 52, 10);
    CopyText(series, d + 62, 2);
    std::snprintf(text, sizeof text, "%s %s", symbol, series);
    UtilText::TrimRight(text);
    AppendToLine(row1, text);
    AppendToLine(row1, " ");
    char date[32] = {};
    UtilTime::FormatHostDate(r.U32(122), date);
    AppendToLine(row1, date);
    // The price is sent in hundredths: 10050 prints as "100.50".
    std::snprintf(text, sizeof text, "  %.2f  DAY by ", r.I32(114) / 100.0);
    AppendToLine(row1, text);
    char broker[6] = {};
    CopyText(broker, d + 146, 5);
    AppendToLine(row1, broker);
    AppendToLine(row1, "\t");
    char counterParty[6] = {};
    CopyText(counterParty, d + 66, 5);
    AppendToLine(row2, "\t\t     CP ");
    AppendToLine(row2, counterParty);
    AppendToLine(row2, " ");
    rec->line_count = 2;
    return true;
}
