// The lending market's trades in the individual database: records of kind 2 beside the versions
// of their order.
//
// A trade confirmation is stored once, in one transaction with the order's next version: a
// confirmation sent again stores nothing. A trade whose order is not stored is kept all the same
// (the line that reports it is shown, so the trade must be found later), and a trade larger than
// what its order still held closes the order and is logged, in the same transaction.
#include "ordertrade/COTHostHelperZORA.h"

#include "core/ByteReader.h"
#include "hostcomm/TransactionCodes.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzAppLog.h"
#include "session/CAppSession.h"

#include <QString>

#include <cstring>

namespace {

constexpr int16_t kTradeDb = 1;
constexpr std::size_t kTradeStoreMsgSize = 152;
constexpr i32 kTradeClosedBuyPrice = static_cast<i32>(0x80000001u);

void SetTradeClosedSortPrice(ldb_order_info& o)
{
    o.price_order_value = o.side == 1 ? kTradeClosedBuyPrice : 0;
}

template <std::size_t N>
void CopyParticipant(char (&out)[N], const char* in)
{
    std::memset(out, 0, N);
    std::memcpy(out, in, ::strnlen(in, N - 1));
}

// Finds the stored trade of a notice and supersedes it (or leaves it current for the rejections
// 2286 and 2288); false when the notice is another user's or the trade is not stored.
bool SupersedeStoredTrade(const OTHostMessage& msg, int code, ldb_order_info& stored)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || !msg.Has(0, kTradeStoreMsgSize))
        return false;
    hostmsg::ByteReader r(msg.data, msg.length);
    if (r.U32(54) != gApp.m_MarketSession[kTradeDb].m_lSignOnUserId)
        return false;
    ldb_order_key key{};
    key.order_no = r.F64(38);
    key.marker = 2;
    key.trade_time = r.I32(114);
    key.trade_no = r.I32(96);
    if (db->ReadTradeIndexB(kTradeDb, key, &stored) != 0)
        return false;
    ldb_order_key own{};
    own.order_no = stored.order_no;
    own.marker = stored.marker;
    own.trade_time = stored.trade_time;
    own.trade_no = stored.trade_no;
    ldb_order_info rewritten = stored;
    if (code != TC_TRADE_MSG_2288 && code != TC_TRADE_MSG_2286)
        rewritten.marker = 0;
    db->RewriteOrdTrdLDB(&own, &rewritten, kTradeDb);
    return true;
}

} // namespace

int COTHostHelperZORA::StoreTradeConfirmation(const OTHostMessage& msg, char* remarks)
{
    if (remarks)
        std::memset(remarks, 0, 22);
    ldb_order_info trade{};
    if (!ConvertTradeConfirmation(msg, &trade))
        return ldb::kNotFound;
    if (IsDuplicateTrade(trade) == 1)
        return 1;
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return ldb::kNotFound;

    db->BeginTransaction(kTradeDb);
    // Only a duplicate answers 1: any other failure is negative.
    if (db->LDBRecLock(ldb::LDB_ORDER_TRADE, "w", kTradeDb) != 0) {
        db->AbortTransaction(kTradeDb);
        return ldb::kLockRefused;
    }
    ldb_order_key key{};
    key.order_no = trade.order_no;
    key.marker = 1;
    ldb_order_info order{};
    const bool found = db->ReadOrderTradeIndexB(&key, &order, kTradeDb, 0) == 0;
    bool ok = true;
    if (found) {
        if (remarks && order.remarks[0] != ' ' && order.remarks[0] != 0)
            std::memcpy(remarks, order.remarks, 21);
        const i32 held = order.qty_remaining;
        order.marker = 0;
        ok = db->RewriteOrdTrdLDB_Ptr_sIndexB(&key, &order, kTradeDb, 0) == 0;
        if (ok && trade.trade_qty > held) {
            kz::WriteAppLog(QStringLiteral("Trade %1 of order %2 for %3 exceeds the %4 the order held: the order is "
                                           "closed as fully traded.")
                                .arg(trade.trade_no)
                                .arg(order.order_no, 0, 'f', 0)
                                .arg(trade.trade_qty)
                                .arg(held));
        }
        ok = ok && ApplyTradeToOrder(trade, order, true) == 0;
        if (order.side == 1)
            CopyParticipant(trade.borrowing_participant, order.borrowing_participant);
        else if (order.side == 2)
            CopyParticipant(trade.lending_participant, order.lending_participant);
        trade.client_type = order.client_type;
        std::memcpy(trade.counter_party, order.counter_party, sizeof trade.counter_party);
    }
    trade.marker = 2;
    trade.state = 11;
    SetTradeClosedSortPrice(trade);
    ldb_order_key tradeKey{};
    tradeKey.order_no = trade.order_no;
    tradeKey.marker = 2;
    tradeKey.trade_time = trade.trade_time;
    tradeKey.trade_no = trade.trade_no;
    ldb_order_info present{};
    if (ok && db->ReadOrderTradeIndexB(&tradeKey, &present, kTradeDb, 0) != 0)
        ok = db->AddOrdConOutLDB(&trade, kTradeDb, 0) == 0;
    if (!ok) {
        db->AbortTransaction(kTradeDb);
        return ldb::kNotFound;
    }
    return db->EndTransaction(kTradeDb) == 0 ? 0 : ldb::kNotFound;
}

void COTHostHelperZORA::StoreTradeNotice(const OTHostMessage& msg, int code)
{
    ldb_order_info next{};
    if (!ConvertTradeNotice(msg, &next))
        return;
    if (code == TC_TRADE_MSG_2287)
        std::memcpy(next.row_tag, "TM", 3);
    else if (code == TC_TRADE_MSG_2282)
        std::memcpy(next.row_tag, "TC", 3);
    ldb_order_info stored{};
    if (!SupersedeStoredTrade(msg, code, stored))
        return;
    hostmsg::ByteReader r(msg.data, msg.length);
    switch (code) {
    case TC_TRADE_MSG_2287:
        next.state = 12;
        next.marker = 2;
        next.trade_qty = r.I32(146);
        next.client_type = stored.client_type;
        break;
    case TC_TRADE_MSG_2282:
        next.state = 13;
        next.marker = 2;
        next.client_type = stored.client_type;
        break;
    case TC_TRADE_MSG_2288:
        next.state = 15;
        next.client_type = stored.client_type;
        break;
    default:
        next.state = 16;
        break;
    }
    AddTradeVersion(next, stored);
}

void COTHostHelperZORA::StoreTradeModifiedByExchange(const OTHostMessage& msg)
{
    StoreTradeNotice(msg, TC_TRADE_MSG_2287);
}

void COTHostHelperZORA::StoreTradeCancelledByExchange(const OTHostMessage& msg)
{
    StoreTradeNotice(msg, TC_TRADE_MSG_2282);
}

void COTHostHelperZORA::StoreTradeModRejected(const OTHostMessage& msg)
{
    StoreTradeNotice(msg, TC_TRADE_MSG_2288);
}

void COTHostHelperZORA::StoreTradeCancelRejected(const OTHostMessage& msg)
{
    StoreTradeNotice(msg, TC_TRADE_MSG_2286);
}

void COTHostHelperZORA::StoreParticipantModNotice(const OTHostMessage& msg)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || !msg.Has(0, kTradeMsgSize))
        return;
    hostmsg::ByteReader r(msg.data, msg.length);
    ldb_trade_key key{};
    key.trade_no = r.I32(54);
    key.marker = 2;
    char first[13] = {};
    char second[13] = {};
    std::memcpy(first, msg.data + 72, 12);
    std::memcpy(second, msg.data + 84, 12);
    db->ReadTrdInfoOnPcptMod(kTradeDb, key, first, second);
}
