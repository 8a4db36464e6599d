// Host order messages into local-database records and message records.
#include "ordertrade/COTHostHelperZORA.h"

#include "core/ByteReader.h"
#include "core/UtilText.h"
#include "core/UtilVocab.h"
#include "localdb/CKovaPlusDB.h"
#include "session/CAppSession.h"

#include <cstring>

namespace {

constexpr int kConvertedMarket = 1;
constexpr std::size_t kExpiryInRecord = 656;
constexpr i32 kClosedBuyPrice = static_cast<i32>(0x80000001u);

template <std::size_t N>
void CopyText(char (&field)[N], const u8* data, std::size_t width, bool trim = true)
{
    std::memset(field, 0, N);
    const std::size_t n = width < N - 1 ? width : N - 1;
    std::memcpy(field, data, n);
    field[std::strlen(field)] = 0;
    if (trim)
        UtilText::TrimRight(field);
}

void SetRecordExpiry(OT_MESSAGE_RECORD* rec, u32 expiry)
{
    std::memcpy(reinterpret_cast<u8*>(rec) + kExpiryInRecord, &expiry, 4);
}

void SetLogTime(const OTHostMessage& m, OT_MESSAGE_RECORD* rec)
{
    std::memcpy(&rec->log_time, m.data + 2, 4); // the header arrives in processor order
}

void SetMark(OT_MESSAGE_RECORD* rec, u16 proCli)
{
    std::memset(rec->filter_code, 0, sizeof rec->filter_code);
    if (proCli == 1)
        std::memcpy(rec->filter_code, "CLI", 3);
    else if (proCli == 2)
        std::memcpy(rec->filter_code, "PRO", 3);
}

// The closed ordering price of an order with nothing left.
i32 ClosedSortPrice(const ldb_order_info& o)
{
    return o.side == 1 ? kClosedBuyPrice : 0;
}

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

bool COTHostHelperZORA::ConvertToOrderInfo(const OTHostMessage& msg, ldb_order_info* out)
{
    std::memset(out, 0, sizeof *out);
    if (!msg.Has(0, kOrderMsgSize))
        return false;
    const u8* d = msg.data;
    hostmsg::ByteReader r(d, msg.length);
    u16 flags = 0;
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
    if (flags & 0x80)
        out->price = side == 1 ? static_cast<i32>(0x80000005u) : 0x7FFFFFFB;
    else
        out->price = side == 1 ? -price : price;
    out->good_till = r.I32(122);
    if (!(flags & 0x2))
        out->min_fill_qty = r.I32(130);
    CopyText(out->tm_id, d + 146, 5);
    if (book == 4)
        CopyText(out->counter_party, d + 66, 5);
    out->side = static_cast<i16>(side);
    if (side == 1 || side == 3)
        CopyText(out->borrowing_participant, d + 176, 12, false);
    if (side == 2 || side == 3)
        CopyText(out->lending_participant, d + 176, 12, false);
    out->client_type = static_cast<i16>(r.U16(188));
    CopyText(out->account, d + 80, 10);
    out->book_type = static_cast<i16>(book);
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
    if (flags & 0x2)
        out->fill_condition = '1';
    if ((flags & 0x1) || (book == 3 && !(flags & 0x2)))
        out->fill_condition = '0';
    out->validity = (flags & 0x10) ? '0' : (flags & 0x4) ? '1' : (flags & 0x8) ? '2' : '3';
    out->price_kind = (flags & 0x40) ? '2' : (flags & 0x80) ? '1' : '0';
    out->branch_no = gApp.m_MarketSession[kConvertedMarket].m_nBranchId;
    if (d[210] == 'R' && (d[211] == 'C' || d[211] == 'P'))
        std::memcpy(out->recall_repay, d + 210, 2);
    return true;
}

int COTHostHelperZORA::ApplyTradeToOrder(ldb_order_info& t, ldb_order_info& o)
{
    o.last_activity_time = t.trade_time;
    o.traded_qty += t.trade_qty;
    t.auction_no = o.auction_no;
    const i32 traded = t.trade_qty;
    if (o.disclosed_qty != 0) {
        o.qty_remaining -= traded;
        o.disclosed_qty_remaining -= traded;
        if (o.disclosed_qty_remaining < 1)
            Replenish(o);
        if (o.min_fill_qty >= 1 && o.fill_condition == '0') {
            if (o.min_fill_qty > o.qty_remaining) {
                o.min_fill_qty = o.qty_remaining;
                o.disclosed_qty = o.qty_remaining;
                o.disclosed_qty_remaining = o.qty_remaining;
            } else if (o.min_fill_qty > o.disclosed_qty_remaining) {
                Replenish(o);
            }
        }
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
        o.qty_remaining -= traded;
        if (o.min_fill_qty > o.qty_remaining)
            o.min_fill_qty = o.qty_remaining;
        o.state = 3;
        o.price_order_value = o.price;
    }
    o.marker = 1;
    o.traded_mark = '1';
    CKovaPlusDB* db = GetKovaPlusDB();
    return db ? db->AddOrdConOutLDB(&o, kConvertedMarket) : 1;
}

bool COTHostHelperZORA::FillMessageRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec)
{
    if (!rec || !msg.Has(0, kOrderMsgSize))
        return false;
    hostmsg::ByteReader r(msg.data, msg.length);
    SetLogTime(msg, rec);
    std::memcpy(rec->category, "ORD", 4);
    CopyText(rec->symbol, msg.data + 52, 10);
    CopyText(rec->series, msg.data + 62, 2);
    CopyText(rec->spare1, msg.data + 146, 5);
    CopyText(rec->client, msg.data + 80, 10);
    SetMark(rec, r.U16(188));
    i16 code = 0;
    std::memcpy(&code, msg.data + 8, 2);
    if (code == 2009 || code == 2041 || code == 2042 || code == 2073 || code == 2074 || code == 9002)
        rec->line_count = 2;
    const u32 expiry = r.U32(122);
    if (expiry != 0)
        SetRecordExpiry(rec, expiry);
    return true;
}

bool COTHostHelperZORA::FillNegotiatedMessageRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec)
{
    if (!rec || !msg.Has(0, kOrderMsgSize))
        return false;
    hostmsg::ByteReader r(msg.data, msg.length);
    SetLogTime(msg, rec);
    std::memcpy(rec->category, "ORD", 4);
    CopyText(rec->symbol, msg.data + 52, 10);
    CopyText(rec->series, msg.data + 62, 2);
    CopyText(rec->spare1, msg.data + 146, 5);
    CopyText(rec->client, msg.data + 80, 10);
    SetMark(rec, r.U16(188));
    rec->line_count = 2;
    return true;
}

bool COTHostHelperZORA::FillQuickCancelRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec)
{
    if (!rec || !msg.Has(0, kOrderMsgSize))
        return false;
    hostmsg::ByteReader r(msg.data, msg.length);
    SetLogTime(msg, rec);
    std::memcpy(rec->category, "ORD", 4);
    CopyText(rec->symbol, msg.data + 52, 10);
    CopyText(rec->series, msg.data + 62, 2);
    CopyText(rec->spare1, msg.data + 146, 5);
    rec->line_count = 2;
    SetRecordExpiry(rec, r.U32(122));
    return true;
}

bool COTHostHelperZORA::FillTradeMessageRecord(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec)
{
    if (!rec || !msg.Has(0, kTradeMsgSize))
        return false;
    hostmsg::ByteReader r(msg.data, msg.length);
    SetLogTime(msg, rec);
    std::memcpy(rec->category, "TRD", 4);
    CopyText(rec->symbol, msg.data + 38, 10);
    CopyText(rec->series, msg.data + 48, 2);
    rec->line_count = 2;
    SetRecordExpiry(rec, r.U32(50));
    return true;
}

void COTHostHelperZORA::AppendMarketLetter(int book, char* row)
{
    const char* letter = book >= 1 && book <= 4 ? "N" : book == 5 ? "O" : book == 6 ? "D" : book == 7 ? "A" : "";
    AppendToLine(row, letter);
}

void COTHostHelperZORA::GetRequestBookType(int book, u16* out)
{
    if (out && book >= 1 && book <= 8)
        *out = static_cast<u16>(book);
}
