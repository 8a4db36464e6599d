// Order and trade rows changed by the host's answers, unconfirmed requests removed by their
// confirmations, and the quantity limits written from the host's messages.
#include "LdbFixture.h"
#include "BoundedWait.h"

#include <atomic>
#include <thread>

namespace kzt_orders_limits_updates_test {

namespace
{
// Fixture for the order, trade and limit tests. Every helper reads and writes the database slot
// named by dbIndex, so a test switches market by assigning dbIndex before calling Add, Read or
// All.
class OrdersLimitsUpdateTest : public LdbTest
{
protected:
    // Every row built here has symbol ABC and 100 in both price and price_order_value. The
    // quantity test checks those two fields against the 777 it sends. Side defaults to 1, which
    // the stop-loss test treats as the buy side.
    static ldb_order_info Order(double number, int16_t state, int16_t marker, int16_t side = 1)
    {
        ldb_order_info r{};
        r.order_no = number;
        r.state = state;
        r.marker = marker;
        r.side = side;
        SET_TEXT(r.symbol, "ABC");
        r.price = 100;
        r.price_order_value = 100;
        return r;
    }
    // Trade rows get state 11, marker 2 and trade_time 500, so reading one back needs a full key
    // such as Key(60, 2, 500, 900). Side 1 writes the participant into borrowing_participant; any
    // other side writes it into lending_participant.
    static ldb_order_info TradeSide(double number, int32_t tradeNo, int16_t side, const char* participant)
    {
        ldb_order_info r = Order(number, 11, 2, side);
        r.trade_no = tradeNo;
        r.trade_time = 500;
        SET_TEXT(side == 1 ? r.borrowing_participant : r.lending_participant, participant);
        return r;
    }
    // The marker defaults to 1, the value open order rows are stored with here. The two braced
    // members are value-initialised.
    static ldb_order_key Key(double number, int16_t marker = 1, int32_t tradeTime = 0, int32_t tradeNo = 0)
    {
        return ldb_order_key{number, marker, {}, tradeTime, tradeNo, {}};
    }
    // Because this helper returns void, a failed ASSERT_EQ leaves only the helper, and the calling
    // test goes on.
    void Add(const ldb_order_info& r) { ASSERT_EQ(db.AddOrdConOutLDB(&r, dbIndex), 0); }
    // Pass expect = -2 to check that a key is absent; those callers ignore the returned row.
    ldb_order_info Read(const ldb_order_key& k, int16_t expect = 0)
    {
        ldb_order_info out{};
        EXPECT_EQ(db.ReadOrderTradeIndexB(&k, &out, dbIndex), expect);
        return out;
    }
    // Walks every record of one type through the slot's task cursor, from RecFirst and then
    // RecNext until either returns nonzero. The single buffer is copied into the vector on each
    // step.
    std::vector<ldb_order_info> All(int recordType = ldb::LDB_ORDER_TRADE)
    {
        std::vector<ldb_order_info> rows;
        auto* t = db.GetDBSlot(dbIndex)->task;
        ldb_order_info r{};
        for (int s = t->RecFirst(recordType); s == 0; s = t->RecNext())
        {
            t->RecRead(&r);
            rows.push_back(r);
        }
        return rows;
    }
    // Tests use 1 and 0 as the two markets; 1 is the default.
    int16_t dbIndex = 1;
};

// A 7324 message: the mark at 42, the count at 50, entries of 28 bytes from 62.
struct Download
{
    // The 62 zero bytes form the header; Entry appends after it.
    std::vector<unsigned char> bytes = std::vector<unsigned char>(62, 0);
    // The count is written as a 16-bit value in host byte order, which lets the tests store -1 at
    // the same offset.
    Download(const char* stamp8, int16_t count)
    {
        std::memcpy(bytes.data() + 42, stamp8, 8);
        std::memcpy(bytes.data() + 50, &count, 2);
    }
    // Builds one 28-byte entry: the symbol blank-padded to 10 bytes, then buy set, buy used, sell
    // set and sell used as 32-bit values at offsets 10 to 25, the flag at 26 and a zero at 27. In
    // the tests, 'Y' removes a symbol, while 'N' and ' ' store it.
    void Entry(const char* symbol10, int32_t buySet, int32_t buyUsed, int32_t sellSet, int32_t sellUsed, char flag)
    {
        unsigned char e[28];
        std::memset(e, ' ', 10);
        std::memcpy(e, symbol10, strnlen(symbol10, 10));
        const int32_t v[4] = {buySet, buyUsed, sellSet, sellUsed};
        std::memcpy(e + 10, v, 16);
        e[26] = static_cast<unsigned char>(flag);
        e[27] = 0;
        bytes.insert(bytes.end(), e, e + 28);
    }
};

// Builds an 86-byte reply. The delete mark is at 77 and the 8-byte stamp fills 78 to 85, so an
// 85-byte reply lacks the stamp's last byte.
std::vector<unsigned char> Reply(char deleteMark, const char* stamp8)
{
    std::vector<unsigned char> r(86, 0);
    r[77] = static_cast<unsigned char>(deleteMark);
    std::memcpy(r.data() + 78, stamp8, 8);
    return r;
}

// Only the set limits are filled; both used limits stay 0.
SUOQL_RECORD Limits(const char* symbol, int32_t buySet, int32_t sellSet)
{
    SUOQL_RECORD r{};
    SET_TEXT(r.symbol, symbol);
    r.buy_set_limit = buySet;
    r.sell_set_limit = sellSet;
    return r;
}
} // namespace

// ---- Rewrites ------------------------------------------------------------------------------------

TEST_F(OrdersLimitsUpdateTest, RewriteByKeyReplacesOnlyAnExistingRow)
{
    // The only row: order 10, state 1, marker 1.
    Add(Order(10, 1, 1));
    ldb_order_info changed = Order(10, 3, 1);
    // Key 11 matches no row, so the call returns -4 and the next line confirms nothing was
    // inserted.
    EXPECT_EQ(db.RewriteOrdTrdLDB(Key(11), &changed, 1), -4);
    EXPECT_EQ(All().size(), 1u); // nothing inserted

    // A row whose state differs from the key's moves in key order.
    changed.marker = 0;
    // After this rewrite the row is found under marker 0, and the old key with marker 1 reads back
    // -2.
    ASSERT_EQ(db.RewriteOrdTrdLDB(Key(10), &changed, 1), 0);
    Read(Key(10), -2);
    EXPECT_EQ(Read(Key(10, 0)).state, 3);

    // The same key after the move, passed through the pointer overload, no longer finds a row.
    const ldb_order_key missing = Key(10);
    EXPECT_EQ(db.RewriteOrdTrdLDB(&missing, &changed, 1), -4);
}

TEST_F(OrdersLimitsUpdateTest, RewriteOfTheCurrentRowNeedsAnOrderRowMadeCurrent)
{
    // With the trailing 0 argument, both overloads below must find an order row already current in
    // the task. Here the current row is a limit row stored by FillNew.
    Add(Order(20, 1, 1));
    ldb_order_info row = Order(20, 2, 1);
    // Another record type's row is current in the task: it is never overwritten.
    const SUOQL_RECORD other = Limits("X", 1, 1);
    ASSERT_EQ(db.GetDBSlot(1)->task->FillNew(ldb::LDB_SUOQL, &other), 0);
    EXPECT_EQ(db.RewriteOrdTrdLDB(Key(20), &row, 1, 0), -4);
    // A null key is refused the same way, and the limit row keeps buy_set_limit 1.
    EXPECT_EQ(db.RewriteOrdTrdLDB_Ptr_sIndexB(nullptr, &row, 1, 0), -4);
    SUOQL_RECORD back{};
    ASSERT_EQ(db.GetSUOQLInfo("X", &back, 1), 0);
    EXPECT_EQ(back.buy_set_limit, 1);

    // A transaction and a write lock, then a read of order 20, make that order row current. Only
    // after this does the rewrite with 0 succeed.
    ASSERT_EQ(db.BeginTransaction(1), 0);
    ASSERT_EQ(db.LDBRecLock(ldb::LDB_ORDER_TRADE, "w", 1), 0);
    const ldb_order_key k = Key(20);
    ldb_order_info cur{};
    ASSERT_EQ(db.ReadOrderTradeIndexB(&k, &cur, 1, 0), 0);
    ASSERT_EQ(db.RewriteOrdTrdLDB(Key(20), &row, 1, 0), 0);
    ASSERT_EQ(db.EndTransaction(1), 0);
    EXPECT_EQ(Read(Key(20)).state, 2);
}

TEST_F(OrdersLimitsUpdateTest, RewriteByOrderNumberTakesTheOrdersFirstRow)
{
    Add(Order(30, 1, 1));
    Add(Order(31, 1, 1));
    ldb_order_info row = Order(31, 4, 1);
    // Only order 31 changes; order 30 keeps state 1. An unknown number, 32, returns 1 rather than
    // a negative code.
    ASSERT_EQ(db.RewriteOrderInfoLDB(1, 31, &row), 0);
    EXPECT_EQ(Read(Key(31)).state, 4);
    EXPECT_EQ(Read(Key(30)).state, 1);
    EXPECT_EQ(db.RewriteOrderInfoLDB(1, 32, &row), 1);
}

// ---- Quantity and stop-loss updates ------------------------------------------------------------

TEST_F(OrdersLimitsUpdateTest, QuantityMessageSetsTheMarketsQuantities)
{
    // One market, one message code and the expected price and price_order_value after sending 777.
    // For example, market 0 with code 2012 sets price to 777 and leaves 100, market 1 with 2012
    // sets both, and 2042 or 2072 leave both at 100.
    struct Case
    {
        int16_t db;
        int32_t code;
        int32_t wantQty, wantWorking;
    };
    for (const Case& c : {Case{0, 2012, 777, 100}, Case{1, 2012, 777, 777}, Case{1, 2042, 100, 100},
                          Case{0, 2072, 100, 100}})
    {
        dbIndex = c.db;
        // Runs before each case adds order 40 again in that case's market.
        db.InitializeFile(8, 1, c.db, 0, ldb::LDB_ORDER_TRADE);
        Add(Order(40, 1, 1));
        const ldb_order_key k = Key(40);
        EXPECT_EQ(db.UpdateLDBIndexBRec(&k, c.code, 777, c.db), 0);
        const ldb_order_info r = Read(k);
        EXPECT_EQ(r.price, c.wantQty) << c.db << " " << c.code;
        EXPECT_EQ(r.price_order_value, c.wantWorking) << c.db << " " << c.code;
    }
    const ldb_order_key absent = Key(41);
    // A missing order gives -2.
    EXPECT_EQ(db.UpdateLDBIndexBRec(&absent, 2012, 1, 0), -2);
}

TEST_F(OrdersLimitsUpdateTest, StopLossTriggerUpdatesOrDeletesTheOrder)
{
    // Each market gets buy order 50 and sell order 51.
    for (int16_t m : {0, 1})
    {
        dbIndex = m;
        Add(Order(50, 1, 1, 1));
        Add(Order(51, 1, 1, 2));
    }
    EXPECT_EQ(db.UpdateOnStopNotfnLDB(Key(50), 2, 1, 0, 0, 0, 0), 0); // no such market: untouched
    dbIndex = 1;
    EXPECT_EQ(Read(Key(50)).state, 1);

    // Market 1, no delete, book type 7, activity time 1111, quantity 300 and time 2222. The 2222
    // lands in both entry_time and state_time, and market 1 ignores the 300.
    ASSERT_EQ(db.UpdateOnStopNotfnLDB(Key(50), 1, 0, 7, 1111, 300, 2222), 0);
    ldb_order_info r = Read(Key(50));
    EXPECT_EQ(r.book_type, 7);
    EXPECT_EQ(r.last_activity_time, 1111);
    EXPECT_EQ(r.entry_time, 2222);
    EXPECT_EQ(r.state_time, 2222);
    EXPECT_EQ(r.price_order_value, 100); // the lending market keeps its working quantity

    dbIndex = 0;
    // In market 0 the quantity is stored signed by side: order 50 (side 1) gets -300, and order 51
    // (side 2) gets +300.
    ASSERT_EQ(db.UpdateOnStopNotfnLDB(Key(50), 0, 0, 1, 1, 300, 1), 0);
    EXPECT_EQ(Read(Key(50)).price_order_value, -300); // a buy order's, negated
    ASSERT_EQ(db.UpdateOnStopNotfnLDB(Key(51), 0, 0, 1, 1, 300, 1), 0);
    EXPECT_EQ(Read(Key(51)).price_order_value, 300);

    // The delete flag 1 removes the row. Repeating the delete on a row that is gone returns 1.
    ASSERT_EQ(db.UpdateOnStopNotfnLDB(Key(51), 0, 1, 0, 0, 0, 0), 0);
    Read(Key(51), -2);
    EXPECT_EQ(db.UpdateOnStopNotfnLDB(Key(51), 0, 1, 0, 0, 0, 0), 1);
}

// ---- Both sides of a trade -----------------------------------------------------------------------

TEST_F(OrdersLimitsUpdateTest, TradeOnBothSidesCarriesEachOthersParticipant)
{
    // Trade 900 has a buy and a sell side; trade 950 has only a sell side.
    Add(TradeSide(60, 900, 1, "BUYER"));
    Add(TradeSide(61, 900, 2, "SELLER"));
    Add(TradeSide(62, 950, 2, "ALONE"));

    int16_t status = -1;
    ldb_order_info row{};
    // Status 3 marks a trade found with both sides. The returned row is the buy side, order 60,
    // and each stored side gains the other's participant while keeping its own.
    ASSERT_EQ(db.UpdateTrdIdxFillNoLastTrdStatus(900, &status, &row, 1), 0);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(row.order_no, 60);
    EXPECT_STREQ(row.lending_participant, "SELLER");
    const ldb_order_info buy = Read(Key(60, 2, 500, 900));
    const ldb_order_info sell = Read(Key(61, 2, 500, 900));
    EXPECT_STREQ(buy.lending_participant, "SELLER");
    EXPECT_STREQ(sell.borrowing_participant, "BUYER");
    EXPECT_STREQ(buy.borrowing_participant, "BUYER");

    // One side only: the side output stays 0 and the row comes back unchanged.
    ASSERT_EQ(db.ValidateNextPrevTradeRecordIndexZ(950, &status, &row, 1), 0);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(row.lending_participant, "ALONE");
    EXPECT_EQ(row.borrowing_participant[0], 0);

    // A number with no trade but a larger one stored gives that trade; past the end, 1.
    ASSERT_EQ(db.UpdateTrdIdxFillNoLastTrdStatus(920, &status, &row, 1), 0);
    EXPECT_EQ(row.trade_no, 950);
    EXPECT_EQ(db.UpdateTrdIdxFillNoLastTrdStatus(951, &status, &row, 1), 1);
}

// A second thread with its own handle (OpenIdv) holds an exclusive lock on the order table. The
// held and done flags order the steps: the main thread calls only while the lock is held, then
// releases the holder and joins it.
TEST_F(OrdersLimitsUpdateTest, TradePairingWithARefusedReadLock)
{
    Add(TradeSide(60, 900, 1, "BUYER"));
    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        OpenIdv(1);
        held = db.LDBRecLock(ldb::LDB_ORDER_TRADE, "x", 1) == 0;
        LdbWaitUntil([&] { return bool(done); }, "the test to let the lock holder go");
        db.LDBRecFree(ldb::LDB_ORDER_TRADE, 1);
        db.CloseThreadDatabases();
    });
    LdbWaitUntil([&] { return bool(held); }, "the lock holder to take its lock");
    int16_t status = -1;
    ldb_order_info row{};
    // The two calls report the refused lock differently, -3 and -2, and neither sets the status.
    EXPECT_EQ(db.UpdateTrdIdxFillNoLastTrdStatus(900, &status, &row, 1), -3);
    EXPECT_EQ(db.ValidateNextPrevTradeRecordIndexZ(900, &status, &row, 1), -2);
    EXPECT_EQ(status, 0);
    done = true;
    holder.join();
}

// ---- Post-close pass and the temporary copy --------------------------------------------------------

TEST_F(OrdersLimitsUpdateTest, PostCloseGivesEveryOpenOrderOneClosedCopy)
{
    // Orders 70 (state 1) and 71 (state 3) are counted as open. Order 72 (state 4) and the
    // marker-0 history row 73 are not, and order 70 also has a trade row.
    Add(Order(70, 1, 1));
    Add(Order(71, 3, 1));
    Add(Order(72, 4, 1)); // not open
    Add(Order(73, 1, 0)); // history row
    Add(TradeSide(70, 5, 1, "P"));
    unsigned char message[40] = {};
    const uint32_t time = 123456;
    // The close time sits in bytes 2 to 5 of the message.
    std::memcpy(message + 2, &time, 4);
    ASSERT_EQ(db.UpdateOrderLDBForPostClose(message, sizeof message), 0);

    // Each closed copy has state 5, marker 1, the message time and the tag OC. Only orders 70 and
    // 71 get one.
    int copies = 0;
    for (const ldb_order_info& r : All())
        if (r.state == 5)
        {
            ++copies;
            EXPECT_EQ(r.marker, 1);
            EXPECT_EQ(r.last_activity_time, 123456);
            EXPECT_EQ(std::string(r.row_tag, 2), "OC");
            EXPECT_TRUE(r.order_no == 70 || r.order_no == 71);
        }
    EXPECT_EQ(copies, 2);
    // The old open row of order 70 stays, moved to marker 0.
    EXPECT_EQ(Read(Key(70, 0)).state, 1); // demoted
    EXPECT_EQ(Read(Key(72)).state, 4);
    // 7 rows: the 5 added plus 2 closed copies.
    EXPECT_EQ(All().size(), 7u);

    // A second pass finds every open order already closed.
    ASSERT_EQ(db.UpdateOrderLDBForPostClose(message, sizeof message), 0);
    EXPECT_EQ(All().size(), 7u);
    // A 5-byte message ends before the last byte of the time at offsets 2 to 5.
    EXPECT_EQ(db.UpdateOrderLDBForPostClose(message, 5), -2); // no header time in it
}

TEST_F(OrdersLimitsUpdateTest, TemporaryCopyHoldsEveryOrderAndTradeRow)
{
    Add(Order(80, 1, 1));
    Add(TradeSide(80, 3, 1, "P"));
    // The copy holds the order row first and its trade row second. InitializeTmpOrdInfo then
    // empties it.
    ASSERT_EQ(db.UpdateTmpOrdInfo(1), 0);
    const auto copy = All(ldb::LDB_TEMP_ORDER);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[1].trade_no, 3);
    ASSERT_EQ(db.InitializeTmpOrdInfo(1), 0);
    EXPECT_TRUE(All(ldb::LDB_TEMP_ORDER).empty());
}

// ---- Unconfirmed requests ------------------------------------------------------------------------

TEST_F(OrdersLimitsUpdateTest, ConfirmationsRemoveTheirUnconfirmedRequests)
{
    // Stores one unconfirmed request by order number, kind and (negative) sequence.
    auto add = [&](double order, int16_t kind, int32_t seq) {
        ldb_unconford_info r{};
        r.order_no = order;
        r.kind = kind;
        r.seq = seq;
        ASSERT_EQ(db.UpdateLDBUnconfOrder(r, 1), 0);
    };
    // Order 90 has one kind-3 request and two kind-4 requests; order 91 has one kind-4 request.
    add(90, 3, -1);
    add(90, 4, -2);
    add(90, 4, -3);
    add(91, 4, -4);
    // Sequence -9 with order 90 matches no request and gives -2. The next call removes order 91's
    // single request.
    EXPECT_EQ(db.UpdateConfRespLDB(-9, 90, 1), -2);
    ASSERT_EQ(db.UpdateConfRespLDB(-4, 91, 1), 0);

    // A cancellation reply: order number big-endian at 72, the sequence at 172.
    std::vector<unsigned char> reply(180, 0);
    const double order = 90;
    unsigned char be[8];
    std::memcpy(be, &order, 8);
    for (int i = 0; i < 8; ++i)
        reply[72 + i] = be[7 - i];
    // Code 2075 removes both kind-4 requests of order 90 and keeps its kind-3 request (sequence
    // -1).
    ASSERT_EQ(db.UpdateCxlModConfRespLDB(reply.data(), reply.size(), 2075, 1), 0);
    std::vector<ldb_unconford_info> rows;
    ASSERT_EQ(db.GetAllUnconfirmedOrdersFromLDB(rows, 1), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].kind, 3);
    EXPECT_EQ(db.UpdateCxlModConfRespLDB(reply.data(), 100, 2075, 1), -2); // cut short: refused

    // A modification reply removes the order's modification requests and keeps the others.
    add(92, 3, -5);
    add(92, 3, -6);
    add(92, 4, -7);
    const double modified = 92;
    std::memcpy(be, &modified, 8);
    for (int i = 0; i < 8; ++i)
        reply[72 + i] = be[7 - i];
    const int32_t seq = 10;
    std::memcpy(reply.data() + 172, &seq, 4);
    // Code 2074 removes the kind-3 requests of order 92 (-5 and -6). It keeps 92's kind-4 request
    // (-7) and order 90's request (-1).
    ASSERT_EQ(db.UpdateCxlModConfRespLDB(reply.data(), reply.size(), 2074, 1), 0);
    ASSERT_EQ(db.GetAllUnconfirmedOrdersFromLDB(rows, 1), 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].seq, -7);
    EXPECT_EQ(rows[1].seq, -1);
    const double unknown = 93;
    std::memcpy(be, &unknown, 8);
    for (int i = 0; i < 8; ++i)
        reply[72 + i] = be[7 - i];
    // An order with no requests still returns 0 and removes nothing.
    ASSERT_EQ(db.UpdateCxlModConfRespLDB(reply.data(), reply.size(), 2075, 1), 0); // nothing of it
    ASSERT_EQ(db.GetAllUnconfirmedOrdersFromLDB(rows, 1), 0);
    EXPECT_EQ(rows.size(), 2u);
}

// ---- Quantity limits from the host ---------------------------------------------------------------

TEST_F(OrdersLimitsUpdateTest, LogonDownloadAddsReplacesAndRemovesSymbols)
{
    // Market 0 starts with KEEP, OLD and GONE, each with limits 5.
    auto* t = db.GetDBSlot(0)->task;
    for (const char* s : {"KEEP", "OLD", "GONE"})
    {
        const SUOQL_RECORD r = Limits(s, 5, 5);
        ASSERT_EQ(t->FillNew(ldb::LDB_SUOQL, &r), 0);
    }
    // Four entries: OLD is replaced, GONE removed, NEW added, and ABSENT, flagged for removal but
    // never stored, is skipped without error.
    Download d("\x01\x02\x03\x04\x05\x06\x07\x08", 4);
    d.Entry("OLD", 100, 10, -1, 0, 'N');
    d.Entry("GONE", 0, 0, 0, 0, 'Y');
    d.Entry("NEW", 7, 0, 8, 0, ' ');
    d.Entry("ABSENT", 0, 0, 0, 0, 'Y');
    ASSERT_EQ(db.UpdateSUOQLDB(d.bytes.data(), d.bytes.size(), 0), 0);

    SUOQL_RECORD out{};
    ASSERT_EQ(db.GetSUOQLInfo("OLD", &out, 0), 0); // blank-padded symbol meets the stored one
    EXPECT_EQ(out.buy_set_limit, 100);
    EXPECT_EQ(out.buy_used_limit, 10);
    EXPECT_EQ(out.sell_set_limit, -1);
    EXPECT_EQ(db.GetSUOQLInfo("GONE", &out, 0), -2);
    EXPECT_EQ(db.GetSUOQLInfo("ABSENT", &out, 0), -2);
    ASSERT_EQ(db.GetSUOQLInfo("NEW", &out, 0), 0);
    EXPECT_EQ(out.sell_set_limit, 8);
    ASSERT_EQ(db.GetSUOQLInfo("KEEP", &out, 0), 0);
    EXPECT_EQ(out.buy_set_limit, 5);

    // The mark row holds the download's stamp, and only market 0 received it.
    SUOQL_SUMMARY mark{};
    ASSERT_EQ(db.GetSUOQLInfo(&mark, 0), 0);
    EXPECT_EQ(std::memcmp(mark.stamp, "\x01\x02\x03\x04\x05\x06\x07\x08", 8), 0);
    EXPECT_EQ(db.GetSUOQLInfo(&mark, 1), -2); // the other market's database is untouched

    // A count of 0 changes no limit and still stores the mark, once.
    Download empty("\xff\xfe\xfd\xfc\x00\x00\x00\x01", 0);
    ASSERT_EQ(db.UpdateSUOQLDB(empty.bytes.data(), empty.bytes.size(), 0, 1), 0);
    ASSERT_EQ(db.GetSUOQLInfo(&mark, 0), 0);
    EXPECT_EQ(std::memcmp(mark.stamp, "\xff\xfe\xfd\xfc\x00\x00\x00\x01", 8), 0);
    int marks = 0;
    for (int r = t->RecFirst(ldb::LDB_SUOQL_SUMMARY); r == 0; r = t->RecNext())
        ++marks;
    EXPECT_EQ(marks, 1);
}

TEST_F(OrdersLimitsUpdateTest, DownloadWhoseCountExceedsTheMessageIsRefusedWhole)
{
    // Count 3 needs 62 + 3 × 28 = 146 bytes, but the message has 62 + 56 + 27 = 145. Nothing is
    // stored, neither the first two entries nor the mark.
    Download d("ABCDEFGH", 3);
    d.Entry("ONE", 1, 0, 1, 0, 'N');
    d.Entry("TWO", 1, 0, 1, 0, 'N');
    d.bytes.resize(d.bytes.size() + 27); // the third entry is one byte short
    EXPECT_EQ(db.UpdateSUOQLDB(d.bytes.data(), d.bytes.size(), 1), -2);
    SUOQL_RECORD out{};
    EXPECT_EQ(db.ReadSUOQLFirstRecord(&out, 1), 1);
    SUOQL_SUMMARY mark{};
    EXPECT_EQ(db.GetSUOQLInfo(&mark, 1), -2);

    int16_t negative = -1;
    // A negative count, a message shorter than the 62-byte header, and market 2 are each refused
    // with -2, and no limit row appears.
    std::memcpy(d.bytes.data() + 50, &negative, 2);
    EXPECT_EQ(db.UpdateSUOQLDB(d.bytes.data(), d.bytes.size(), 1), -2);
    EXPECT_EQ(db.UpdateSUOQLDB(d.bytes.data(), 61, 1), -2);
    EXPECT_EQ(db.UpdateSUOQLDB(d.bytes.data(), d.bytes.size(), 2), -2);
    EXPECT_EQ(db.ReadSUOQLFirstRecord(&out, 1), 1);
}

TEST_F(OrdersLimitsUpdateTest, DownloadWithARefusedLockKeepsTheOldMark)
{
    // The first download stores only the mark 11111111.
    Download first("11111111", 0);
    ASSERT_EQ(db.UpdateSUOQLDB(first.bytes.data(), first.bytes.size(), 1), 0);
    std::atomic<bool> held{false}, done{false};
    // Another thread holds a lock on the limit table, so the second download fails with -3.
    std::thread holder([&] {
        OpenIdv(1);
        held = db.LDBRecLock(ldb::LDB_SUOQL, "x", 1) == 0;
        LdbWaitUntil([&] { return bool(done); }, "the test to let the lock holder go");
        db.LDBRecFree(ldb::LDB_SUOQL, 1);
        db.CloseThreadDatabases();
    });
    LdbWaitUntil([&] { return bool(held); }, "the lock holder to take its lock");
    Download second("22222222", 1);
    second.Entry("ABC", 1, 0, 1, 0, 'N');
    EXPECT_EQ(db.UpdateSUOQLDB(second.bytes.data(), second.bytes.size(), 1), -3);
    done = true;
    holder.join();
    SUOQL_SUMMARY mark{};
    ASSERT_EQ(db.GetSUOQLInfo(&mark, 1), 0);
    // The limits were not stored, so the next logon must ask for them again.
    EXPECT_EQ(std::memcmp(mark.stamp, "11111111", 8), 0);
}

TEST_F(OrdersLimitsUpdateTest, ReplyStoresOneLimitAndItsMark)
{
    const SUOQL_RECORD rec = Limits("ABC", 50, 60);
    // A reply with delete mark N stores the record under the named symbol. It also creates the
    // mark row if none exists, and a second N reply replaces the limits.
    auto reply = Reply('N', "MARK0001");
    ASSERT_EQ(db.UpdateSUOQLLDBOnResponse(&rec, "ABC", reply.data(), reply.size(), 1), 0);
    SUOQL_RECORD out{};
    ASSERT_EQ(db.GetSUOQLInfo("ABC", &out, 1), 0);
    EXPECT_EQ(out.sell_set_limit, 60);
    SUOQL_SUMMARY mark{};
    ASSERT_EQ(db.GetSUOQLInfo(&mark, 1), 0); // created by the reply
    EXPECT_EQ(std::memcmp(mark.stamp, "MARK0001", 8), 0);

    const SUOQL_RECORD again = Limits("ABC", 51, 61);
    ASSERT_EQ(db.UpdateSUOQLLDBOnResponse(&again, "ABC", reply.data(), reply.size(), 1), 0);
    ASSERT_EQ(db.GetSUOQLInfo("ABC", &out, 1), 0);
    EXPECT_EQ(out.buy_set_limit, 51);

    // A Y reply removes the symbol and still stores the new mark. Removing XYZ, which was never
    // stored, returns 0.
    reply = Reply('Y', "MARK0002");
    ASSERT_EQ(db.UpdateSUOQLLDBOnResponse(&again, "ABC", reply.data(), reply.size(), 1), 0);
    EXPECT_EQ(db.GetSUOQLInfo("ABC", &out, 1), -2);
    ASSERT_EQ(db.UpdateSUOQLLDBOnResponse(&again, "XYZ", reply.data(), reply.size(), 1), 0);
    EXPECT_EQ(db.GetSUOQLInfo("XYZ", &out, 1), -2);
    ASSERT_EQ(db.GetSUOQLInfo(&mark, 1), 0);
    EXPECT_EQ(std::memcmp(mark.stamp, "MARK0002", 8), 0);

    // 85 bytes lack the stamp's last byte, so the reply is refused.
    EXPECT_EQ(db.UpdateSUOQLLDBOnResponse(&again, "ABC", reply.data(), 85, 1), -2);
}

TEST_F(OrdersLimitsUpdateTest, HelperRewriteNeedsAStoredSymbol)
{
    SUOQL_RECORD rec = Limits("ABC", 10, 20);
    // An unstored symbol returns 1 and adds nothing; the rewrite succeeds once FillNew has stored
    // the symbol.
    EXPECT_EQ(db.RewriteSUOQLLDB(1, "ABC", &rec), 1);
    SUOQL_RECORD out{};
    EXPECT_EQ(db.ReadSUOQLFirstRecord(&out, 1), 1); // nothing added
    auto* t = db.GetDBSlot(1)->task;
    ASSERT_EQ(t->FillNew(ldb::LDB_SUOQL, &rec), 0);
    rec.buy_used_limit = 9;
    ASSERT_EQ(db.RewriteSUOQLLDB(1, "ABC", &rec), 0);
    ASSERT_EQ(db.GetSUOQLInfo("ABC", &out, 1), 0);
    EXPECT_EQ(out.buy_used_limit, 9);
}

} // namespace kzt_orders_limits_updates_test
