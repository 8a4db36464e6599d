// Order and trade rows: versions with their current row, look-ups, lists and totals.
#include "LdbFixture.h"
#include "BoundedWait.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace kzt_order_trade_test {

namespace
{
// Builds an order row whose unset fields stay zero. The fixed account A1, symbol ABC and 100
// remaining are what later checks rely on, such as the filter that stops at any symbol other than
// ABC and the totals of 100 per open order.
ldb_order_info Row(double number, int16_t state, int16_t marker, int16_t side = 2)
{
    ldb_order_info r{};
    r.order_no = number;
    r.state = state;
    r.marker = marker;
    r.side = side;
    r.client_type = 1;
    SET_TEXT(r.account, "A1");
    SET_TEXT(r.symbol, "ABC");
    SET_TEXT(r.series, "EQ");
    r.qty_remaining = 100;
    return r;
}

// A trade row is an order row with state 11 and marker 2 plus the trade fields. The net-position
// key later asks for marker 2, so these are the rows summed there.
ldb_order_info Trade(double number, int32_t tradeNo, int16_t side, int32_t qty, int32_t price)
{
    ldb_order_info r = Row(number, 11, 2, side);
    r.trade_no = tradeNo;
    r.trade_qty = qty;
    r.trade_price = price;
    r.trade_time = 500;
    r.book_type = 1;
    return r;
}

// Key of the current version of an order: the second field 1 is the marker of the current row,
// while the history keys built in the tests put 0 there.
ldb_order_key Current(double number)
{
    return ldb_order_key{number, 1, {}, 0, 0, {}};
}

// A key value with a lifetime long enough for one call.
const ldb_order_key* ptr_or(const ldb_order_key& k)
{
    // A thread_local copy outlives the temporary argument, so the pointer stays usable for the
    // call it is passed to; each later call on the same thread overwrites it.
    static thread_local ldb_order_key held;
    held = k;
    return &held;
}

// Counts every order-trade record from RecFirst until RecNext gives a non-zero status; comparing
// counts shows that an aborted write left no extra row.
int Count(kz::recordstore::Task* t)
{
    int n = 0;
    for (int st = t->RecFirst(ldb::LDB_ORDER_TRADE); st == 0; st = t->RecNext())
        ++n;
    return n;
}
} // namespace

TEST_F(LdbTest, ConfirmationIsAVersionThatDemotesTheCurrentRow)
{
    // First version: state 1 with marker 1, so it is the current row.
    ldb_order_info c = Row(1001, 1, 1);
    ASSERT_EQ(db.AddOrdConOutLDB(&c, 1), 0);
    // Modification: the current row becomes history, the new state is current.
    ldb_order_key key = Current(1001);
    ldb_order_info cur{};
    // Demotion is done by hand: read the current row, rewrite it with marker 0, then add the new
    // version. Afterwards the current key reads state 2 and the marker-0 key reads state 1.
    ASSERT_EQ(db.ReadOrderTradeIndexB(&key, &cur, 1), 0);
    cur.marker = 0;
    ASSERT_EQ(db.RewriteOrdTrdLDB(&key, &cur, 1), 0);
    ldb_order_info m = Row(1001, 2, 1);
    ASSERT_EQ(db.AddOrdConOutLDB(&m, 1), 0);
    ldb_order_info out{};
    ASSERT_EQ(db.GetOrderInfo(key, &out, 1), 0);
    EXPECT_EQ(out.state, 2);
    const ldb_order_key history{1001, 0, {}, 0, 0, {}};
    ASSERT_EQ(db.GetOrderInfo(history, &out, 1), 0);
    EXPECT_EQ(out.state, 1);

    // The next row after the current one on the order key: a row of the next order.
    ldb_order_info next = Row(1002, 1, 1);
    ASSERT_EQ(db.AddOrdConOutLDB(&next, 1), 0);
    // From the current key of 1001, GetGTOrder moves to the next row on the order key, the current
    // row of 1002.
    ASSERT_EQ(db.GetGTOrder(key, &out, 1), 0);
    EXPECT_EQ(out.order_no, 1002);
    // Nothing follows the last order, so the result is -2.
    EXPECT_EQ(db.GetGTOrder(Current(1002), &out, 1), -2);
    // 1001.5 lies between the two orders; the less-or-equal read lands on a row of 1001.
    EXPECT_EQ(db.ReadTrdInfoLE(Current(1001.5), &out, 1), 0);
    EXPECT_EQ(out.order_no, 1001);
}

TEST_F(LdbTest, ErrorReplyDemotesOnlyWhatTheCodeAllows)
{
    // Each case holds a reply code, a database slot, the state of the current row, and the
    // expected state and marker afterwards. Marker 1 means the current row kept its place; marker
    // 0 means a marker-0 row with the expected state exists. For example code 999 demotes a
    // state-1 row but leaves a state-2 row current, and 16535 demotes on slot 0 but not a state-3
    // row on slot 1.
    struct Case
    {
        int32_t code;
        int16_t db;
        int16_t state;
        int16_t expectState;
        int16_t expectMarker;
    } cases[] = {{16677, 1, 3, 6, 0}, {16535, 0, 1, 6, 0}, {16535, 1, 3, 3, 1}, {999, 1, 1, 1, 0}, {999, 1, 2, 2, 1}};
    double number = 100;
    for (const Case& c : cases)
    {
        // A fresh order number per case keeps the cases apart in one database.
        number += 1;
        ldb_order_info cur = Row(number, c.state, 1);
        ASSERT_EQ(db.AddOrdConOutLDB(&cur, c.db), 0);
        ldb_order_info err = Row(number, 6, 1);
        err.trade_time = 1; // tells the new row apart on the order key
        EXPECT_EQ(db.AddOrdErrOutLDB(&err, Current(number), c.code, c.db), 0);
        ldb_order_info out{};
        if (c.expectMarker == 1)
        {
            ASSERT_EQ(db.GetOrderInfo(Current(number), &out, c.db), 0);
            EXPECT_EQ(out.state, c.expectState) << c.code;
        }
        auto* t = db.GetDBSlot(c.db)->task;
        const ldb_order_key hist{number, 0, {}, 0, 0, {}};
        // The marker-0 row is sought straight through the task on KEY_OT_ORDER; a status of 0
        // means found, and RecRead then fills the output from that row.
        const bool demoted = t->KeyFind(ldb::KEY_OT_ORDER, &hist) == 0;
        EXPECT_EQ(demoted, c.expectMarker == 0) << c.code;
        if (demoted)
        {
            t->RecRead(&out);
            EXPECT_EQ(out.state, c.expectState) << c.code;
        }
    }
}

TEST_F(LdbTest, FailedLaterStepAbortsTheWholeWrite)
{
    ldb_order_info cur = Row(77, 1, 1);
    ASSERT_EQ(db.AddOrdConOutLDB(&cur, 1), 0);
    auto* t = db.GetDBSlot(1)->task;
    // Record count before the failing writes.
    const int before = Count(t);

    kz::recordstore::Task::FailWriteAfter(2); // the demotion succeeds, the insert fails
    ldb_order_info err = Row(77, 6, 1);
    // With the second write failing the call returns -4 and the demotion done before it is undone
    // too: the current key still reads state 1 and the count is unchanged.
    EXPECT_EQ(db.AddOrdErrOutLDB(&err, Current(77), 16677, 1), -4);
    ldb_order_info out{};
    const ldb_order_key k77 = Current(77);
    ASSERT_EQ(db.ReadOrderTradeIndexB(&k77, &out, 1), 0);
    EXPECT_EQ(out.state, 1); // still the current row
    EXPECT_EQ(Count(t), before);

    ldb_order_info change{};
    kz::recordstore::Task::FailWriteAfter(2);
    // The auction cancellation confirmation fails the same way, and the current row of 77 is still
    // found.
    EXPECT_EQ(db.AddAucCnclConfLDB(&err, &change, Current(77), 0, 1), -4);
    EXPECT_EQ(db.GetOrderInfo(Current(77), &out, 1), 0);

    // Both sides of trade 9, each a current row with marker 2.
    ldb_order_info ta = Trade(77, 9, 1, 10, 500);
    ldb_order_info tb = Trade(77, 9, 2, 10, 500);
    ASSERT_EQ(db.AddOrdConOutLDB(&ta, 1), 0);
    ASSERT_EQ(db.AddOrdConOutLDB(&tb, 1), 0);
    // Here the third write fails: the participant change returns -2 and the side-1 row is still
    // found on the trade-side key.
    kz::recordstore::Task::FailWriteAfter(3);
    EXPECT_EQ(db.ReadTrdInfoOnPcptMod(1, ldb_trade_key{9, 2, {}, 0}, "P1", "P2"), -2);
    const ldb_trade_side_key side1{9, 2, 1};
    EXPECT_EQ(db.ReadOrderTradeIndexL(&side1, &out, 1), 0); // trade rows still current
    // Without a fault the same call succeeds; the side-1 row then has state 12, borrowing
    // participant P1 and row tag TM.
    EXPECT_EQ(db.ReadTrdInfoOnPcptMod(1, ldb_trade_key{9, 2, {}, 0}, "P1", "P2"), 0);
    ASSERT_EQ(db.ReadOrderTradeIndexL(&side1, &out, 1), 0);
    EXPECT_EQ(out.state, 12);
    EXPECT_STREQ(out.borrowing_participant, "P1");
    EXPECT_STREQ(out.row_tag, "TM");
}

TEST_F(LdbTest, DuplicateTradeIsFoundAndLogged)
{
    ldb_order_info t = Trade(5, 42, 1, 10, 100);
    ASSERT_EQ(db.AddOrdConOutLDB(&t, 0), 0);
    // A stored trade 42 on side 1 is reported as a duplicate with 1; the same trade on side 2,
    // never stored, gives 0. The finding is written to the log.
    EXPECT_EQ(db.CheckForDuplicateTrade(ldb_trade_side_key{42, 2, 1}, 0), 1);
    EXPECT_EQ(db.CheckForDuplicateTrade(ldb_trade_side_key{42, 2, 2}, 0), 0);
    EXPECT_TRUE(Logged("Error# 2222"));
}

TEST_F(LdbTest, RefusedLockLeavesNoStaleOutput)
{
    std::atomic<bool> held{false}, done{false};
    // The holder opens its own handles, takes an exclusive lock on the order-trade records of slot
    // 0 and keeps it until done is set, then closes its databases.
    std::thread holder([&] {
        OpenIdv(0);
        db.LDBRecLock(ldb::LDB_ORDER_TRADE, "x", 0);
        held = true;
        LdbWaitUntil([&] { return bool(done); }, "the test to let the lock holder go");
        db.CloseThreadDatabases();
    });
    LdbWaitUntil([&] { return bool(held); }, "the lock holder to take its lock");
    // Stale content shows that a refused lock clears the output: both reads return -3 and leave
    // order_no and state at 0.
    ldb_order_info out = Row(1, 1, 1); // stale content from an earlier call
    const ldb_trade_key z{1, 2, {}, 0};
    EXPECT_EQ(db.ReadOrderTradeIndexZ(&z, &out, 0), -3);
    EXPECT_EQ(out.order_no, 0);
    out = Row(1, 1, 1);
    const ldb_order_key k = Current(1);
    EXPECT_EQ(db.GetLDBOrderStatusInfo(&k, &out, 0), -3);
    EXPECT_EQ(out.state, 0);
    std::vector<ldb_unconford_info> unc;
    // Releasing the holder before join lets its wait end.
    done = true;
    holder.join();
}

TEST_F(LdbTest, NumberListsAndStatusIndicators)
{
    // Order 10 gets two versions: the first is demoted by rewriting it with marker 0, and the
    // second, with state 5, becomes current.
    ldb_order_info c = Row(10, 1, 1);
    ASSERT_EQ(db.AddOrdConOutLDB(&c, 0), 0);
    ldb_order_info hist = c;
    hist.marker = 0;
    ASSERT_EQ(db.RewriteOrdTrdLDB(ptr_or(Current(10)), &hist, 0), 0);
    ldb_order_info x = Row(10, 5, 1);
    ASSERT_EQ(db.AddOrdConOutLDB(&x, 0), 0);
    // Trade 3 has both sides on order 11; trade 4 has one side on order 12.
    ldb_order_info t1 = Trade(11, 3, 1, 5, 100), t2 = Trade(11, 3, 2, 5, 100), t3 = Trade(12, 4, 1, 5, 100);
    for (auto* t : {&t1, &t2, &t3})
        ASSERT_EQ(db.AddOrdConOutLDB(t, 0), 0);

    std::vector<double> orders, trades;
    // Kind 1 lists each order number once, 10, though it has two versions, and the trade rows of
    // 11 and 12 are not listed. Kind 2 lists each trade number once, 3 and 4, though trade 3 has
    // two rows, and kind 3 is refused with -2.
    EXPECT_EQ(db.GetAllOrderTradeNum(orders, 1, 0), 0);
    EXPECT_EQ(orders, (std::vector<double>{10}));
    EXPECT_EQ(db.GetAllOrderTradeNum(trades, 2, 0), 0);
    EXPECT_EQ(trades, (std::vector<double>{3, 4}));
    EXPECT_EQ(db.GetAllOrderTradeNum(trades, 3, 0), -2);

    std::string mod, cxl, unused, rej;
    const ldb_order_key first{10, 0, {}, 0, 0, {}};
    // From the first version of order 10 only the cancellation indicator is set, to CXL; the
    // modification and rejection texts stay empty.
    EXPECT_EQ(db.GetOSInd(first, &mod, &cxl, &unused, &rej, 0), 0);
    EXPECT_EQ(mod, "");
    EXPECT_EQ(cxl, "CXL");
    EXPECT_EQ(rej, "");

    LdbList<ldb_order_info> open;
    // An all-zero key starts the RTO read at the first row.
    EXPECT_EQ(db.ReadOrderTradeIndexForRTO(ptr_or(ldb_order_key{}), open, 0), 0);
    EXPECT_TRUE(open.empty()); // the only order was cancelled

    LdbList<ldb_order_info> slips;
    // The offline print over order numbers 0 to 1e9 returns one slip, the state-5 version of order
    // 10.
    EXPECT_EQ(db.ReadOfflnPrintOrderTrade(slips, 0, 0, 1, 0, 1, 0, 0, 1e9), 0);
    ASSERT_EQ(slips.size(), 1u);
    EXPECT_EQ(slips[0]->state, 5);
}

namespace
{
// Shows open orders of side 2; can be told to ask for a restart on every row.
class TestFilter : public IOutstandingOrdersFilter
{
public:
    // When set, every row asks for a restart, so a walk that never finishes can be shown.
    bool alwaysRestart = false;
    // Returns 1 to show a row: an open order, meaning marker 1, the asked side and state 1 to 3. A
    // symbol other than ABC sets stop instead.
    int MatchOrderByFilter(ldb_price_order_key*, const ldb_order_info& row, int side, int* restart, int* stop,
                           int) override
    {
        if (alwaysRestart)
        {
            *restart = 1;
            return 0;
        }
        if (std::strncmp(row.symbol, "ABC", 11) != 0)
        {
            *stop = 1;
            return 0;
        }
        return row.marker == 1 && row.side == side && row.state >= 1 && row.state <= 3;
    }
    // Only the 8 bytes of order_no go into the display row; OrderNo reads them back.
    void AddOrderRow(const ldb_order_info& row, int, std::vector<OSOrderDisplayRow>& list) override
    {
        OSOrderDisplayRow d{};
        std::memcpy(d.bytes, &row.order_no, 8);
        list.push_back(d);
    }
    int AddToTotals(const ldb_price_order_key&, const ldb_order_info& row, int*) override
    {
        // Open rows count toward the totals whatever their symbol.
        return row.marker == 1 && row.state >= 1 && row.state <= 3;
    }
    int IsOrderExcluded(const ldb_price_order_key&, const ldb_order_info&) override { return 1; }
};

double OrderNo(const OSOrderDisplayRow& d)
{
    double v;
    std::memcpy(&v, d.bytes, 8);
    return v;
}
} // namespace

TEST_F(LdbTest, OutstandingOrdersPageWalksPricePriorityAndRefusesEndlessWalks)
{
    // Orders 500, 501 and 502 get prices 300, 100 and 200, so the page in price order is 501, 502,
    // 500.
    const int32_t prices[] = {300, 100, 200};
    for (int i = 0; i < 3; ++i)
    {
        ldb_order_info r = Row(500 + i, 1, 1);
        r.price_order_value = prices[i];
        ASSERT_EQ(db.AddOrdConOutLDB(&r, 1), 0);
    }
    // A row of another symbol, which ends the walk through the filter's stop.
    ldb_order_info other = Row(900, 1, 1);
    SET_TEXT(other.symbol, "ZZZ");
    ASSERT_EQ(db.AddOrdConOutLDB(&other, 1), 0);

    TestFilter filter;
    ldb_price_order_key key{};
    SET_TEXT(key.symbol, "ABC");
    std::vector<OSOrderDisplayRow> rows;
    ldb_order_info first[2]{}, last[2]{};
    // A page of up to 10 rows on side 2; the first and last row of the page go into index 1 of the
    // two arrays.
    ASSERT_EQ(db.GetAllZORALDBOORecords(1, &key, rows, 10, 2, &filter, first, last), 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(OrderNo(rows[0]), 501);
    EXPECT_EQ(OrderNo(rows[2]), 500);
    EXPECT_EQ(first[1].order_no, 501);
    EXPECT_EQ(last[1].order_no, 500);

    rows.clear();
    // The same walk with page size 0 reads nothing, and modes 0 and 6 are refused with -2.
    EXPECT_EQ(db.GetAllZORALDBOORecords(2, &key, rows, 0, 2, &filter, first, last), 0);
    EXPECT_TRUE(rows.empty()); // a page of size 0 reads nothing
    EXPECT_EQ(db.GetAllZORALDBOORecords(0, &key, rows, 10, 2, &filter, first, last), -2);
    EXPECT_EQ(db.GetAllZORALDBOORecords(6, &key, rows, 10, 2, &filter, first, last), -2);

    filter.alwaysRestart = true;
    // A filter that always asks to restart ends the walk with 0, no rows and a log line about
    // restarts.
    EXPECT_EQ(db.GetAllZORALDBOORecords(1, &key, rows, 10, 2, &filter, first, last), 0);
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(Logged("restarts"));

    double totals[2] = {0, 0};
    filter.alwaysRestart = false;
    ldb_price_order_key all{};
    // The all-zero key covers every row: the four open side-2 orders, ZZZ included, each with 100
    // remaining, make 400.
    EXPECT_EQ(db.GetZORAOOTotals(&all, totals, &filter), 0);
    EXPECT_EQ(totals[1], 400); // four open side-2 orders of 100 each

    ldb_security_descriptor desc{};
    int message = 0;
    // No next security is found here: the call gives -1 and sets the message number.
    EXPECT_EQ(db.GetNewSecurityZORA(2, key, &desc, &message, &filter), -1);
    EXPECT_EQ(message, 65088);
}

TEST_F(LdbTest, NetPositionSumsTradesPerClientAndContract)
{
    // Prices are in hundredths: bought 10 at 1000 is 100.0 and sold 4 at 1500 is 60.0. Net
    // quantity is 10 - 4 = 6 and net value 60 - 100 = -40, which is also the fifth total.
    ldb_order_info b = Trade(1, 1, 1, 10, 1000);  // bought 10 at 10.00
    ldb_order_info s = Trade(2, 2, 2, 4, 1500);   // sold 4 at 15.00
    // Another client's trade and a book-type-7 trade must both be left out.
    ldb_order_info x = Trade(3, 3, 1, 7, 100);
    SET_TEXT(x.account, "B2");                    // another client
    ldb_order_info auction = Trade(4, 4, 1, 99, 100);
    auction.book_type = 7;                        // auctions do not count
    for (auto* r : {&b, &s, &x, &auction})
        ASSERT_EQ(db.AddOrdConOutLDB(r, 0), 0);

    ldb_client_key key{};
    // Marker 2 and client type 1 match the trade rows built above.
    key.marker = 2;
    key.client_type = 1;
    SET_TEXT(key.account, "A1");
    LdbList<ldb_netpos_row> rows;
    double totals[5] = {};
    EXPECT_EQ(db.GetClientWiseNetPosDetails(&key, rows, totals, 0), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->bought_qty, 10);
    EXPECT_EQ(rows[0]->sold_qty, 4);
    EXPECT_EQ(rows[0]->net_qty, 6);
    EXPECT_DOUBLE_EQ(rows[0]->bought_value, 100.0);
    EXPECT_DOUBLE_EQ(rows[0]->sold_value, 60.0);
    EXPECT_DOUBLE_EQ(rows[0]->net_value, -40.0);
    EXPECT_DOUBLE_EQ(totals[4], -40.0);

    SET_TEXT(key.account, "NOBODY");
    rows.clear();
    // An account with no trades gives 8 and no rows.
    EXPECT_EQ(db.GetClientWiseNetPosDetails(&key, rows, totals, 0), 8);
    EXPECT_TRUE(rows.empty());
}

TEST_F(LdbTest, StopLossBookKeyFromAContractImageFindsItsOrder)
{
    ldb_order_info row = Row(5001, 1, 1, 1);
    SET_TEXT(row.instrument_name, "OPTSTK");
    SET_TEXT(row.symbol, "ACME");
    SET_TEXT(row.series, "XX");
    row.expiry_date = 5000;
    row.strike_price = 1200;
    SET_TEXT(row.option_type, "CE");
    row.book_type = 3;
    row.book_group = 4;
    row.trigger_price = 990;
    row.entry_time = 77;
    // The row is written straight through the task rather than through an add call.
    ASSERT_EQ(db.GetDBSlot(1)->task->FillNew(ldb::LDB_ORDER_TRADE, &row), 0);

    // The contract image the key is built from, with its own places for the same values.
    auto image = [](int32_t entryTime) {
        // Builds a 56-byte contract image in which every byte the test does not place stays 0xEE.
        // Symbol goes at 7 with zero padding, expiry at 28, strike at 32, option at 36, book at
        // 40, side at 42, trigger at 44, entry time at 48 and group at 54.
        std::vector<unsigned char> src(56, 0xEE);
        auto put = [&](size_t at, const void* p, size_t n) { std::memcpy(src.data() + at, p, n); };
        put(0, "OPTSTK", 7);
        put(7, "ACME\0\0\0\0\0\0", 11);
        const int32_t expiry = 5000, strike = 1200, trigger = 990;
        const int16_t book = 3, group = 4, side = 1;
        put(28, &expiry, 4);
        put(32, &strike, 4);
        put(36, "CE", 3);
        put(40, &book, 2);
        put(54, &group, 2);
        put(42, &side, 2);
        put(44, &trigger, 4);
        put(48, &entryTime, 4);
        return src;
    };
    unsigned char key[72];
    auto before = image(76);
    // The series is not in the image, yet the key carries XX at offset 18.
    ASSERT_TRUE(FillIndexForStopLossBookFO(key, before.data(), before.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key) + 18), "XX");
    ldb_order_info out{};
    // With entry time 76, one below the row's 77, mode 1 finds order 5001; with 78, one above,
    // mode 4 finds it.
    ASSERT_EQ(db.GetFOLDBOORecords(1, key, &out), 0);
    EXPECT_EQ(out.order_no, 5001);
    auto after = image(78);
    ASSERT_TRUE(FillIndexForStopLossBookFO(key, after.data(), after.size()));
    ASSERT_EQ(db.GetFOLDBOORecords(4, key, &out), 0);
    EXPECT_EQ(out.order_no, 5001);

    // An image too short for the values read gives no key.
    EXPECT_FALSE(FillIndexForStopLossBookFO(key, after.data(), 55));
    // The group at 54 and 55 needs all 56 bytes; the failed call leaves all 72 key bytes zero.
    EXPECT_EQ(std::count(std::begin(key), std::end(key), 0), 72);
}

} // namespace kzt_order_trade_test
