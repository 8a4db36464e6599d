/*
 * Formats the cells of one order status row from the record it holds, reads an order from the
 * local database, and pulls the error text and the activity count out of a host reply. SetRecord
 * or GetOrderInfo fills the record, and the Format methods read it. FormatPrice,
 * FormatTriggerPrice and FormatPendingQty also write their adjusted value back into the record.
 * The base class leaves the pro/client cell, the indicators and the trades empty, and it reports
 * the logon, request and reply steps as succeeded without doing anything; COrderStatusCM overrides
 * these.
 */
#include "orderstatus/COrderStatus.h"
#include "core/HostTextRefusals.h"

#include "core/ByteReader.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

COrderStatus::COrderStatus(int market, CKovaPlusDB* db) : m_nMarket(market), m_pDB(db ? db : GetKovaPlusDB()) {}

COrderStatus::~COrderStatus() = default;

void COrderStatus::SetRecord(const ORDER_STATUS_RECORD* record)
{
    if (record)
        std::memcpy(&m_Record, record, sizeof m_Record);
}

void COrderStatus::FormatStrikePrice(char* text)
{
    // Strike prices are held in hundredths, so 12345 shows as " 123.45". Each snprintf here needs
    // a buffer of at least 100 bytes.
    std::snprintf(text, 100, "%7.2f", m_Record.order.strike_price / 100.0);
}

void COrderStatus::FormatOrderNumber(char* text)
{
    std::snprintf(text, 100, "%16.0f", m_Record.order.order_no);
}

void COrderStatus::FormatOrderTypeIndicator(char* text)
{
    const ldb_order_info& o = m_Record.order;
    // Only sides 1 and 2 are named; any other side leaves the buffer as the caller gave it.
    if (o.side == 1)
        std::strcpy(text, std::strncmp(o.recall_repay, "RC", 2) == 0 ? "RECALL" : "BORROW");
    else if (o.side == 2)
        std::strcpy(text, std::strncmp(o.recall_repay, "RP", 2) == 0 ? "REPAY" : "LEND");
}

void COrderStatus::FormatOpenClose(char* text)
{
    const char c = m_Record.order.reserved154;
    std::strcpy(text, c == 'O' ? "OPEN" : c == 'C' ? "CLOSE" : "");
}

void COrderStatus::FormatPrice(char* text)
{
    // The negated price is stored back into the record, so Record() afterwards holds the shown
    // sign. INT32_MIN cannot be negated and becomes INT32_MAX, which then shows as ATO. For
    // example, a buy stored as -12550 becomes 12550 before it is formatted.
    ldb_order_info& o = m_Record.order;
    // Buy prices are stored negated; the window calls this once per record it shows.
    if (o.side == 1)
        o.price = o.price == INT32_MIN ? INT32_MAX : -o.price;
    // Kind '1' and the maximum price both show ATO. Kind '2' shows Market only with a zero price;
    // with any other price it falls through to the amount.
    if (o.price_kind == '1' || o.price == 0x7FFFFFFF)
        std::strcpy(text, "ATO");
    else if (o.price_kind == '2' && o.price == 0)
        std::strcpy(text, "Market");
    else
        UtilText::FormatAmountInt(o.price, text, static_cast<int16_t>(m_Record.Market));
}

void COrderStatus::FormatProCli(char*) {}

void COrderStatus::FormatDisclosedQty(char* text)
{
    if (m_Record.order.disclosed_qty_remaining != 0)
        UtilText::FormatQuantityInt(m_Record.order.disclosed_qty_remaining, text);
}

void COrderStatus::FormatOrderTerms(char* text)
{
    // AON wins over MF when the fill condition and a minimum fill are both set.
    if (m_Record.order.fill_condition == '1')
        std::strcpy(text, "AON");
    else if (m_Record.order.min_fill_qty != 0)
        std::strcpy(text, "MF");
    else
        text[0] = '\0';
}

void COrderStatus::FormatMinFillQty(char* text)
{
    if (m_Record.order.min_fill_qty != 0)
        UtilText::FormatQuantityInt(m_Record.order.min_fill_qty, text);
    else
        text[0] = '\0';
}

void COrderStatus::FormatTriggerPrice(char* text)
{
    ldb_order_info& o = m_Record.order;
    // The zero test comes before the sign flip, so an unset trigger shows empty. A set buy trigger
    // is negated in the record, as in FormatPrice.
    if (o.trigger_price == 0) {
        text[0] = '\0';
        return;
    }
    if (o.side == 1)
        o.trigger_price = o.trigger_price == INT32_MIN ? INT32_MAX : -o.trigger_price;
    UtilText::FormatAmountInt(o.trigger_price, text, static_cast<int16_t>(m_Record.Market));
}

void COrderStatus::FormatValidity(char* text)
{
    switch (m_Record.order.validity) {
    case '0': std::strcpy(text, "DAY"); break;
    case '1': std::strcpy(text, "IOC"); break;
    case '2': std::strcpy(text, "GTC"); break;
    default: std::strcpy(text, "GTD"); break;
    }
}

void COrderStatus::FormatGtdDate(char* text)
{
    const char v = m_Record.order.validity;
    // DAY, IOC and GTC leave the buffer unchanged. For any other code, good_till is split into a
    // date and a time, and only the date is shown.
    if (v == '0' || v == '1' || v == '2')
        return;
    char date[64] = {};
    char time[64] = {};
    UtilTime::FormatHostDateTime(static_cast<uint32_t>(m_Record.order.good_till), date, time);
    std::snprintf(text, 100, "%s", date);
}

void COrderStatus::FormatIndicators(char*, char*, char*, char*) {}

void COrderStatus::FormatTradedToday(char* text)
{
    UtilText::FormatQuantityInt(m_Record.order.traded_qty, text);
}

void COrderStatus::FormatPendingQty(char* text)
{
    // State 5 forces the pending quantity to zero in the record as well as in the text.
    if (m_Record.order.state == 5)
        m_Record.order.qty_remaining = 0;
    UtilText::FormatQuantityInt(m_Record.order.qty_remaining, text);
}

void COrderStatus::FormatTradePrice(int32_t amount, char* text)
{
    UtilText::FormatAmountInt(amount, text, static_cast<int16_t>(m_Record.Market));
}

void COrderStatus::LoadTrades(std::vector<ORDER_STATUS_ACTIVITY_REC>*, char*) {}

int COrderStatus::GetOrderInfo(double orderNo, uint16_t market, ORDER_STATUS_RECORD* record)
{
    // The market comes from the argument, not from the object; a market above 1 returns 0 without
    // a lookup.
    CKovaPlusDB* db = m_pDB;
    if (!db || !record || market > 1)
        return 0;
    ldb_order_key key{};
    key.order_no = orderNo;
    key.marker = 1;
    ldb_order_info found{};
    if (db->GetOrderInfo(key, &found, static_cast<int16_t>(market)) != 0)
        return 0;
    // Only the order part is written; the record's other fields keep what the caller had.
    record->order = found;
    return 1;
}

int COrderStatus::CheckMarketLogon(const Session&, int*)
{
    return 1;
}

int COrderStatus::SendStatusRequest(const Session&, double, const Poster&)
{
    return 1;
}

int COrderStatus::CheckReply(const uint8_t*, std::size_t)
{
    return 1;
}

void COrderStatus::AddReplyActivities(const uint8_t*, std::size_t, std::vector<ORDER_STATUS_ACTIVITY_REC>*) {}

void COrderStatus::ReplyErrorText(const uint8_t* reply, std::size_t size, int market, char* text, std::size_t textSize)
{
    if (!text || textSize == 0)
        return;
    text[0] = '\0';
    if (market != 0 && market != 1)
        return;
    const std::size_t at = market == 0 ? kErrorTextAtCM : kErrorTextAtZORA;
    if (!reply || size <= at)
        return;
    const std::string said = hosttext::ReplyText(reply, size, at, kErrorTextSize, "order status reply error text");
    const char* p = said.c_str();
    std::size_t n = said.size();
    // The text is cut at its first '.', then cut again to fit textSize with its NUL, so a buffer
    // of 8 gets at most 7 characters.
    if (const void* dot = std::memchr(p, '.', n))
        n = static_cast<std::size_t>(static_cast<const char*>(dot) - p);
    n = std::min(n, textSize - 1);
    std::memcpy(text, p, n);
    text[n] = '\0';
}

int COrderStatus::ActivityCount(const uint8_t* reply, std::size_t size)
{
    hostmsg::ByteReader r(reply, size);
    if (!r.Has(kActivitiesAt - 2, 2))
        return -1;
    const int n = r.I16(kActivitiesAt - 2);
    // The count is the 16-bit value just before the first entry, at 116. A negative count, or more
    // entries than the bytes after 118 hold, gives -1. With 178 bytes, (178 - 118) / 30 = 2
    // entries fit, so a count of 3 is refused.
    if (n < 0 || (size - kActivitiesAt) / kActivitySize < static_cast<std::size_t>(n))
        return -1;
    return n;
}
