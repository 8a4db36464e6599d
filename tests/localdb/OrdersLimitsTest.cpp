// Spread orders, order-entry defaults and limits, price limits, quantity limits, net
// positions, exercise and give-up rows, interest and dividend figures.
#include "LdbFixture.h"
#include "BoundedWait.h"

#include "core/UtilTime.h"

#include <atomic>
#include <functional>
#include <tuple>
#include <memory>
#include <thread>

namespace kzt_orders_limits_test {

namespace
{
// Another thread holds an exclusive lock on a record type until the object goes away.
class LockHolder
{
public:
    // Runs a second thread that opens its own handles with the given callback and asks for an
    // exclusive lock on one record type of one slot. The constructor returns only once that
    // attempt is over, so the test body runs while the lock is held, and Ok tells whether it was
    // granted.
    LockHolder(LdbTest* test, CRDMDB& db, int recordType, int16_t dbIndex, std::function<int16_t()> open)
        : m_db(db)
    {
        m_thread = std::thread([this, recordType, dbIndex, open] {
            open();
            // The lock result is stored before m_held is set, so Ok is settled by the time the
            // constructor returns.
            m_ok = m_db.LDBRecLock(recordType, "x", dbIndex) == 0;
            m_held = true;
            LdbWaitUntil([&] { return bool(m_done); }, "the test to let the lock holder go");
            // The lock is freed and the thread's databases closed only after the destructor sets
            // m_done.
            m_db.LDBRecFree(recordType, dbIndex);
            m_db.CloseThreadDatabases();
        });
        LdbWaitUntil([&] { return bool(m_held); }, "the lock holder to take its lock");
        (void)test;
    }
    // m_done must be set before join, or the thread would still be waiting. After join the lock is
    // back, so statements after the holder's scope see the records unlocked.
    ~LockHolder()
    {
        m_done = true;
        m_thread.join();
    }
    bool Ok() const { return m_ok; }

private:
    CRDMDB& m_db;
    std::thread m_thread;
    // Atomics, because the constructor, the destructor and the other thread all touch these flags.
    std::atomic<bool> m_held{false}, m_done{false}, m_ok{false};
};

// Deletes each row copy that a list call handed out and empties the vector; the tests treat those
// copies as owned by the caller.
template <class T>
void FreeAll(std::vector<const T*>& v)
{
    for (const T* p : v)
        delete p;
    v.clear();
}

// A spread whose two legs are FUTIDX on the same symbol, with expiries 1000 and 2000, strike -1
// and no option text; activity defaults to 1.
ldb_spd_order_info Spread(double orderNo, int16_t kind, const char* leg1Symbol = "NIZEX", int16_t activity = 1)
{
    ldb_spd_order_info r{};
    r.order_no = orderNo;
    r.kind = kind;
    r.activity_flag = activity;
    SET_TEXT(r.leg1_instrument, "FUTIDX");
    SET_TEXT(r.leg1_symbol, leg1Symbol);
    r.leg1_expiry = 1000;
    r.leg1_strike = -1;
    SET_TEXT(r.leg2_instrument, "FUTIDX");
    SET_TEXT(r.leg2_symbol, leg1Symbol);
    r.leg2_expiry = 2000;
    r.leg2_strike = -1;
    return r;
}

// Copies the leg fields of a spread into a legs key, using the byte widths 7, 11 and 3 for the
// text fields.
ldb_spd_legs_key LegsOf(const ldb_spd_order_info& r)
{
    ldb_spd_legs_key k{};
    std::memcpy(k.leg1_instrument, r.leg1_instrument, 7);
    std::memcpy(k.leg1_symbol, r.leg1_symbol, 11);
    k.leg1_expiry = r.leg1_expiry;
    k.leg1_strike = r.leg1_strike;
    std::memcpy(k.leg1_option, r.leg1_option, 3);
    std::memcpy(k.leg2_instrument, r.leg2_instrument, 7);
    std::memcpy(k.leg2_symbol, r.leg2_symbol, 11);
    k.leg2_expiry = r.leg2_expiry;
    k.leg2_strike = r.leg2_strike;
    std::memcpy(k.leg2_option, r.leg2_option, 3);
    return k;
}

ldb_spd_order_key SpdKey(double orderNo, int16_t kind)
{
    ldb_spd_order_key k{};
    k.order_no = orderNo;
    k.kind = kind;
    return k;
}

// Today's date as a host date value, formatted from 0 and parsed back. The tests add whole days to
// it as multiples of 86400.
int64_t Today()
{
    char text[16] = {};
    UtilTime::FormatHostDate(0, text);
    return UtilTime::ParseHostDateText(text);
}

// buy_min serves as the band's id in the lists. The other three limits are buy_min plus 10, 20 and
// 30, so buy_min 200 gives sell_max 230.
ldb_ord_ent_lim Band(const char* instrument, const char* symbol, int32_t expiry, int32_t strike, const char* option,
                     int32_t buyMin)
{
    ldb_ord_ent_lim r{};
    SET_TEXT(r.instrument_name, instrument);
    SET_TEXT(r.symbol, symbol);
    r.expiry_date = expiry;
    r.strike_price = strike;
    SET_TEXT(r.option_type, option);
    r.base_price = 1;
    r.buy_min = buyMin;
    r.buy_max = buyMin + 10;
    r.sell_min = buyMin + 20;
    r.sell_max = buyMin + 30;
    r.check_flag = 1;
    return r;
}

// The view's 96-byte selection block.
std::vector<unsigned char> Filter(const char* instrument, const char* symbol, const char* expiry, const char* strike,
                                  const char* option)
{
    // Each text is copied at its offset up to its width and is not terminated. All other bytes of
    // the 96 stay zero, so an empty text means an empty field.
    std::vector<unsigned char> f(96, 0);
    auto put = [&](size_t at, size_t width, const char* text) {
        std::memcpy(f.data() + at, text, strnlen(text, width));
    };
    put(6, 7, instrument);
    put(13, 11, symbol);
    put(27, 12, expiry);
    put(39, 11, strike);
    put(50, 3, option);
    return f;
}

SUOQL_RECORD Limits(const char* symbol, int32_t buySet, int32_t buyUsed, int32_t sellSet, int32_t sellUsed)
{
    SUOQL_RECORD r{};
    SET_TEXT(r.symbol, symbol);
    r.buy_set_limit = buySet;
    r.buy_used_limit = buyUsed;
    r.sell_set_limit = sellSet;
    r.sell_used_limit = sellUsed;
    return r;
}

// Takes the row by value so a temporary can be passed by address, and returns the add call's
// status.
int16_t AddGiveUp(CRDMDB& db, ldb_gvup_info row)
{
    return db.AddGiveUpInfoLDB(1, &row);
}

// A give-up row for the open side 'O'; status is the letter the tests compare, such as P, A or R.
ldb_gvup_info GiveUp(double orderNo, int32_t tradeNo, char status, int32_t tradeTime = 0)
{
    ldb_gvup_info g{};
    g.order_no = orderNo;
    g.trade_no = tradeNo;
    g.open_close = 'O';
    g.status = status;
    g.trade_time = tradeTime;
    return g;
}
} // namespace

class OrdersLimitsTest : public LdbTest
{
};

// ---- Spread orders and trades ------------------------------------------------------------------

TEST_F(OrdersLimitsTest, SpreadRowsAreFoundByOrderNumberAndKind)
{
    // Order 300 has kinds 2 and 1, and the order-and-kind key must pick the kind-1 row.
    for (auto [order, kind] : {std::pair{300.0, 2}, {300.0, 1}, {100.0, 1}})
    {
        const ldb_spd_order_info r = Spread(order, static_cast<int16_t>(kind));
        ASSERT_EQ(db.AddSpdOrdTrdLDB(&r, 1), 0);
    }
    ldb_spd_order_key key = SpdKey(300, 1);
    ldb_spd_order_info out{};
    ASSERT_EQ(db.ReadSpdOrderTradeIndexB(reinterpret_cast<unsigned char*>(&key), &out, 1), 0);
    EXPECT_EQ(out.order_no, 300);
    EXPECT_EQ(out.kind, 1);

    // An order number without a kind-1 row: not found, the output untouched.
    key = SpdKey(200, 1);
    // The value 77 marks the output, so the -2 result can be shown to leave it untouched.
    out.kind = 77;
    EXPECT_EQ(db.GetOrderInfo_SPD(reinterpret_cast<unsigned char*>(&key), &out, 1), -2);
    EXPECT_EQ(out.kind, 77);

    key = SpdKey(100, 1);
    ASSERT_EQ(db.GetOrderInfo_SPD(reinterpret_cast<unsigned char*>(&key), &out, 1), 0);
    EXPECT_EQ(out.order_no, 100);

    std::vector<const ldb_spd_order_info*> all;
    EXPECT_EQ(db.GetSpreadInfo(all), 0);
    ASSERT_EQ(all.size(), 3u);
    // Rows come in file order, so the first one added, order 300 with kind 2, is first.
    EXPECT_EQ(all[0]->kind, 2); // file order
    // Calling again with the filled vector still gives 3 rows.
    EXPECT_EQ(db.GetSpreadInfo(all), 0); // the earlier copies are given back, not kept twice
    EXPECT_EQ(all.size(), 3u);
    FreeAll(all);
}

TEST_F(OrdersLimitsTest, SpreadActivityLogListsTheSpreadsKindsOneToFive)
{
    // Kind 6 lies outside one to five. Order 110 has activity 0 and 120 has other legs, so the log
    // for the NIZEX legs holds only kinds 1 and 3, in insertion order.
    const int16_t kinds[] = {1, 6, 3};
    for (size_t i = 0; i < 3; ++i)
    {
        const ldb_spd_order_info r = Spread(100 + double(i), kinds[i]);
        ASSERT_EQ(db.AddSpdOrdTrdLDB(&r, 1), 0);
    }
    const ldb_spd_order_info quiet = Spread(110, 2, "NIZEX", 0);
    const ldb_spd_order_info other = Spread(120, 1, "BANKNIZEX");
    ASSERT_EQ(db.AddSpdOrdTrdLDB(&quiet, 1), 0);
    ASSERT_EQ(db.AddSpdOrdTrdLDB(&other, 1), 0);

    ldb_spd_legs_key key = LegsOf(Spread(0, 1));
    std::vector<const ldb_spd_order_info*> out;
    ASSERT_EQ(db.GetSpdActivityLog(reinterpret_cast<unsigned char*>(&key), out), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->kind, 1);
    EXPECT_EQ(out[1]->kind, 3);
    FreeAll(out);

    key.leg2_expiry = 2001; // no such spread
    // A legs key that matches no spread returns -2 and leaves the vector empty.
    EXPECT_EQ(db.GetSpdActivityLog(reinterpret_cast<unsigned char*>(&key), out), -2);
    EXPECT_TRUE(out.empty());
}

TEST_F(OrdersLimitsTest, OfflinePrintOfSpreadsSelectsKindsInsideTheRange)
{
    // Over order numbers 100 to 200 the call lists 100, the kind-6 row of 150, and 200. 50 and 201
    // fall outside, and the kind-2 row of 150 and the kind-5 row of 170 are not listed.
    const std::pair<double, int16_t> rows[] = {{50, 1}, {100, 1}, {150, 6}, {150, 2}, {200, 1}, {201, 1}, {170, 5}};
    for (auto [order, kind] : rows)
    {
        const ldb_spd_order_info r = Spread(order, kind);
        ASSERT_EQ(db.AddSpdOrdTrdLDB(&r, 1), 0);
    }
    std::vector<const ldb_spd_order_info*> out;
    ASSERT_EQ(db.ReadOfflnPrintSpdOrder(out, 1, 0, 0, 1, 1, 100, 200), 0);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0]->order_no, 100);
    EXPECT_EQ(out[1]->order_no, 150);
    EXPECT_EQ(out[1]->kind, 6);
    EXPECT_EQ(out[2]->order_no, 200);
    FreeAll(out);
    // A range that holds no row, 151 to 169, gives -2.
    EXPECT_EQ(db.ReadOfflnPrintSpdOrder(out, 0, 1, 0, 0, 1, 151, 169), -2);
}

TEST_F(OrdersLimitsTest, SpreadInsertInsideAnAbortedCallerTransactionLeavesNoRow)
{
    // The caller opens the transaction and takes the write lock itself, and the trailing 0 makes
    // the add work inside it. Aborting therefore removes the row, and the list finds none.
    ASSERT_EQ(db.BeginTransaction(1), 0);
    ASSERT_EQ(db.LDBRecLock(ldb::LDB_SPREAD_ORDER, "w", 1), 0);
    const ldb_spd_order_info r = Spread(100, 1);
    ASSERT_EQ(db.AddSpdOrdTrdLDB(&r, 1, 0), 0);
    ASSERT_EQ(db.AbortTransaction(1), 0);
    std::vector<const ldb_spd_order_info*> out;
    EXPECT_EQ(db.GetSpreadInfo(out), -2);
}

TEST_F(OrdersLimitsTest, WritesWhoseLockIsRefusedChangeNothing)
{
    const ldb_spd_order_info spread = Spread(100, 1);
    {
        LockHolder holder(this, db, ldb::LDB_SPREAD_ORDER, 1, [this] { return OpenIdv(1); });
        ASSERT_TRUE(holder.Ok());
        // A refused lock gives -3 and leaves no transaction open on the slot.
        EXPECT_EQ(db.AddSpdOrdTrdLDB(&spread, 1), -3);
        EXPECT_FALSE(db.GetDBSlot(1)->task->InTransaction());
    }
    {
        LockHolder holder(this, db, ldb::LDB_GIVEUP, 1, [this] { return OpenIdv(1); });
        ASSERT_TRUE(holder.Ok());
        // For give-ups a refused lock shows as 1 on add and on look-up, and as -3 on
        // ReadGiveUpInfo.
        EXPECT_EQ(AddGiveUp(db, GiveUp(1, 1, 'P')), 1);
        ldb_gvup_info out{};
        EXPECT_EQ(db.GetGiveupStruct(1, 1, 'O', &out, 1, 1, 1), 1);
        EXPECT_EQ(db.ReadGiveUpInfo(1, 1, 1, 'O', &out), -3);
    }
    {
        LockHolder holder(this, db, ldb::LDB_EXPL, 1, [this] { return OpenIdv(1); });
        ASSERT_TRUE(holder.Ok());
        ldb_expl_info r{};
        EXPECT_EQ(db.AddExPlRec(&r, 1), -3);
    }
    // After the holders are gone, none of the three tables holds a row.
    std::vector<const ldb_spd_order_info*> spreads;
    EXPECT_EQ(db.GetSpreadInfo(spreads), -2);
    std::vector<const ldb_gvup_info*> giveUps;
    db.ReadMultipleGvUpInfo(giveUps, 1);
    EXPECT_TRUE(giveUps.empty());
    std::vector<const ldb_expl_info*> requests;
    EXPECT_EQ(db.GetExPlInfo(requests), -2);
}

TEST_F(OrdersLimitsTest, SpreadRewriteReplacesTheKeyedRowOrTheCallersCurrentRow)
{
    const ldb_spd_order_info a = Spread(100, 1), b = Spread(200, 1);
    ASSERT_EQ(db.AddSpdOrdTrdLDB(&a, 1), 0);
    ASSERT_EQ(db.AddSpdOrdTrdLDB(&b, 1), 0);

    ldb_spd_order_key key = SpdKey(100, 1);
    ldb_spd_order_info changed = a;
    changed.slip_value32 = 42;
    // A rewrite by order and kind replaces the stored row of order 100; a key with no row gives
    // -4.
    ASSERT_EQ(db.RewriteSpdOrdTrdLDB(reinterpret_cast<unsigned char*>(&key), &changed, 1), 0);
    key = SpdKey(999, 1);
    EXPECT_EQ(db.RewriteSpdOrdTrdLDB(reinterpret_cast<unsigned char*>(&key), &changed, 1), -4);

    // Inside the caller's transaction: the row the caller read is the one replaced.
    ASSERT_EQ(db.BeginTransaction(1), 0);
    ASSERT_EQ(db.LDBRecLock(ldb::LDB_SPREAD_ORDER, "w", 1), 0);
    key = SpdKey(200, 1);
    ldb_spd_order_info cur{};
    // With the trailing 0 the read and the rewrite run in the caller's transaction, and the
    // rewrite replaces the row just read.
    ASSERT_EQ(db.ReadSpdOrderTradeIndexB(reinterpret_cast<unsigned char*>(&key), &cur, 1, 0), 0);
    cur.slip_value32 = 7;
    ASSERT_EQ(db.RewriteSpdOrdTrdLDB(reinterpret_cast<unsigned char*>(&key), &cur, 1, 0), 0);
    ASSERT_EQ(db.EndTransaction(1), 0);

    std::vector<const ldb_spd_order_info*> out;
    ASSERT_EQ(db.GetSpreadInfo(out), 0);
    ASSERT_EQ(out.size(), 2u);
    // In file order, 100 carries 42 and 200 carries 7.
    EXPECT_EQ(out[0]->slip_value32, 42);
    EXPECT_EQ(out[1]->slip_value32, 7);
    FreeAll(out);
}

// ---- Order-entry defaults ------------------------------------------------------------------------

TEST_F(OrdersLimitsTest, OrderEntryDefaultsKeepOneRowRewrittenInPlace)
{
    ldb_ord_ent_def out{};
    SET_TEXT(out.book_name, "UNTOUCHED");
    // With no row the read gives -2 and leaves the output untouched.
    EXPECT_EQ(db.GetOrdEntDef(&out, 1), -2);
    EXPECT_STREQ(out.book_name, "UNTOUCHED");

    ldb_ord_ent_def d{};
    SET_TEXT(d.book_name, "REG LOT");
    SET_TEXT(d.remarks, "first remarks text here");
    d.pro_cli = 2;
    SET_TEXT(d.account, "ACC1234567");
    ASSERT_EQ(db.AddOrdEntDef(d, 1), 0);

    ldb_ord_ent_def second{};
    // Fields without terminators are stored cut to their width, terminated.
    std::memset(second.book_name, 'B', sizeof second.book_name);
    SET_TEXT(second.remarks, "short");
    second.qty_source = 1;
    second.market_type = 3;
    second.pro_cli = 1;
    std::memset(second.account, 'Z', sizeof second.account);
    // A second add replaces the first row rather than adding one, so the count below is 1.
    ASSERT_EQ(db.AddOrdEntDef(second, 1), 0);

    ASSERT_EQ(db.GetOrdEntDef(&out, 1), 0);
    // The unterminated fields come back cut and terminated: nine B's and ten Z's.
    EXPECT_EQ(std::string(out.book_name), std::string(9, 'B'));
    EXPECT_STREQ(out.remarks, "short");
    EXPECT_EQ(out.qty_source, 1);
    EXPECT_EQ(out.market_type, 3);
    EXPECT_EQ(out.pro_cli, 1);
    EXPECT_EQ(std::string(out.account), std::string(10, 'Z'));

    int rows = 0;
    auto* t = db.GetDBSlot(1)->task;
    // Counts the rows straight through the task.
    for (int r = t->RecFirst(ldb::LDB_ORD_ENT_DEF); r == 0; r = t->RecNext())
        ++rows;
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(db.GetOrdEntDef(&out, 0), -2); // the other market has its own
}

// ---- Order-entry limits --------------------------------------------------------------------------

class OrdersLimitsEntryTest : public LdbTest
{
protected:
    // Writes rows straight through the task on slot 1, bypassing the add calls, so that expired
    // bands can be seeded.
    void Seed(const std::vector<ldb_ord_ent_lim>& rows)
    {
        auto* t = db.GetDBSlot(1)->task;
        for (const auto& r : rows)
            ASSERT_EQ(t->FillNew(ldb::LDB_ORD_ENT_LIM, &r), 0);
    }
    // Runs the list form with the filter block, expects 1 for success, and returns the buy_min ids
    // in the order given.
    std::vector<int32_t> List(const char* instrument, const char* symbol, const char* expiry, const char* strike,
                              const char* option)
    {
        const auto f = Filter(instrument, symbol, expiry, strike, option);
        std::vector<const ldb_ord_ent_lim*> out;
        EXPECT_EQ(db.GetOrdEntLim(f.data(), out), 1);
        std::vector<int32_t> ids;
        for (const auto* p : out)
            ids.push_back(p->buy_min);
        FreeAll(out);
        return ids;
    }
    int Rows()
    {
        int n = 0;
        auto* t = db.GetDBSlot(1)->task;
        for (int r = t->RecFirst(ldb::LDB_ORD_ENT_LIM); r == 0; r = t->RecNext())
            ++n;
        return n;
    }
};

TEST_F(OrdersLimitsEntryTest, ContractLookUpCopiesTheRowOrOnlyItsLimits)
{
    // An expiry ten days ahead keeps these bands from counting as expired.
    const int32_t expiry = static_cast<int32_t>(Today() + 10 * 86400);
    Seed({Band("OPTSTK", "ABC", expiry, 150000, "CE", 100), Band("OPTSTK", "ABC", expiry, 150000, "PE", 200)});
    ldb_ord_ent_lim_key key{};
    SET_TEXT(key.instrument_name, "OPTSTK");
    SET_TEXT(key.symbol, "ABC");
    key.expiry_date = expiry;
    key.strike_price = 150000;
    SET_TEXT(key.option_type, "PE");
    ldb_ord_ent_lim out{};
    // The full contract key picks the PE row, id 200, out of two rows that differ only in option.
    ASSERT_EQ(db.GetOrdEntLim(reinterpret_cast<unsigned char*>(&key), &out, 1), 0);
    EXPECT_EQ(out.buy_min, 200);
    EXPECT_STREQ(out.option_type, "PE");

    ldb_ord_ent_lim limits{};
    limits.base_price = -5;
    SET_TEXT(limits.symbol, "KEEP");
    // GetOrdEntLmts copies only the limits and the check flag, so base_price and symbol keep the
    // caller's -5 and KEEP.
    ASSERT_EQ(db.GetOrdEntLmts(reinterpret_cast<unsigned char*>(&key), &limits, 1), 0);
    EXPECT_EQ(limits.buy_min, 200);
    EXPECT_EQ(limits.sell_max, 230);
    EXPECT_EQ(limits.check_flag, 1);
    EXPECT_EQ(limits.base_price, -5);
    EXPECT_STREQ(limits.symbol, "KEEP");

    // A strike one hundredth off finds nothing in either form.
    key.strike_price = 150001;
    EXPECT_EQ(db.GetOrdEntLim(reinterpret_cast<unsigned char*>(&key), &out, 1), -2);
    EXPECT_EQ(db.GetOrdEntLmts(reinterpret_cast<unsigned char*>(&key), &limits, 1), -2);
}

TEST_F(OrdersLimitsEntryTest, ListFiltersTheSelectionAndDropsExpiredBands)
{
    const int64_t today = Today();
    const int32_t later = static_cast<int32_t>(today + 20 * 86400);
    char laterText[16] = {};
    UtilTime::FormatHostDate(static_cast<uint32_t>(later), laterText);
    // laterText is the host date text of the later expiry and serves as the expiry filter.
    Seed({Band("OPTSTK", "ABC", later, 150000, "CE", 1), Band("OPTSTK", "ABC", later, 150050, "PE", 2),
          Band("OPTSTK", "XYZ", later, 150000, "CE", 3), Band("FUTSTK", "ABC", later, -1, "", 4),
          Band("OPTSTK", "ABC", static_cast<int32_t>(today - 86400), 150000, "CE", 5),
          Band("OPTSTK", "ABC", static_cast<int32_t>(today + 86400 * 30), 150000, "CE", 6)});

    struct Case
    {
        const char* symbol;
        const char* expiry;
        const char* strike;
        const char* option;
        std::vector<int32_t> want;
    };
    // Expected ids per filter. Empty fields match everything, and ALL as the option does too; ids
    // come in contract order, ABC before XYZ. Strikes are stored in hundredths, so a typed 1500
    // meets 150000 and 1500.5 or 1500.50 meets 150050. Text that is not a number matches nothing.
    const Case cases[] = {
        {"", "", "", "", {1, 2, 6, 3}}, // every symbol, in contract order
        {"ABC", "", "", "ALL", {1, 2, 6}},
        {"ABC", "", "", "CE", {1, 6}},
        {"ABC", laterText, "", "", {1, 2}},
        {"ABC", "", "1500", "", {1, 6}}, // a typed strike in units meets stored hundredths
        {"ABC", "", "1500.5", "", {2}},
        {"ABC", "", "1500.50", "PE", {2}},
        {"ABC", "", "15x", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(List("OPTSTK", c.symbol, c.expiry, c.strike, c.option), c.want)
            << c.symbol << "|" << c.expiry << "|" << c.strike << "|" << c.option;
    // Listing deletes the band that expired yesterday, leaving 5 of the 6 rows.
    EXPECT_EQ(Rows(), 5); // yesterday's band is gone whatever the filter
    EXPECT_EQ(List("FUTSTK", "", "", "", ""), std::vector<int32_t>{4});
}

TEST_F(OrdersLimitsEntryTest, ListWhoseLockIsRefusedAnswersZeroAndDeletesNothing)
{
    Seed({Band("OPTSTK", "ABC", static_cast<int32_t>(Today() - 86400), 100, "CE", 1)});
    {
        LockHolder holder(this, db, ldb::LDB_ORD_ENT_LIM, 1, [this] { return OpenIdv(1); });
        ASSERT_TRUE(holder.Ok());
        const auto f = Filter("OPTSTK", "", "", "", "");
        std::vector<const ldb_ord_ent_lim*> out;
        // With the lock refused, the list gives 0, no rows and no open transaction, and the
        // expired band stays.
        EXPECT_EQ(db.GetOrdEntLim(f.data(), out), 0);
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(db.GetDBSlot(1)->task->InTransaction());
    }
    EXPECT_EQ(Rows(), 1);
}

// ---- Price limits --------------------------------------------------------------------------------

class OrdersLimitsPriceTest : public LdbTest
{
protected:
    void Instrument(int16_t id, const char* name)
    {
        ldb_instrument_info r{};
        r.instrument_id = id;
        SET_TEXT(r.instrument_name, name);
        // Instruments live in the common database, slot -1.
        ASSERT_EQ(db.GetDBSlot(-1)->task->FillNew(ldb::LDB_INSTRUMENT, &r), 0);
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        auto* t = db.GetDBSlot(1)->task;
        ldb_ord_prc_lim r{};
        for (int s = t->RecFirst(ldb::LDB_ORD_PRC_LIM); s == 0; s = t->RecNext())
        {
            t->RecRead(&r);
            // Each row reads as name:side, type, current flag, minimum and maximum. So
            // OPTSTK:ONN00 is side O, type N, not current, with 0 and 0.
            rows.push_back(std::string(r.instrument_name) + ":" + r.side + r.limit_type + r.current +
                           std::to_string(r.minimum) + std::to_string(r.maximum));
        }
        return rows;
    }
};

TEST_F(OrdersLimitsPriceTest, InitialisationFollowsTheInstrumentsAboveTwoHundred)
{
    // Only instrument 201 gets rows, one each for sides O, B and S, none of them current; 200 gets
    // none.
    Instrument(200, "FUTIDX");
    Instrument(201, "OPTSTK");
    ldb_ord_prc_lim out{};
    out.minimum = 99;
    // With no current row, Init returns 0 and leaves the output as it was.
    EXPECT_EQ(db.InitOrderPriceLimits(&out), 0); // no row is current yet
    EXPECT_EQ(out.minimum, 99);
    const std::vector<std::string> three = {"OPTSTK:ONN00", "OPTSTK:BNN00", "OPTSTK:SNN00"};
    EXPECT_EQ(Rows(), three);
    EXPECT_EQ(db.InitOrderPriceLimits(&out), 0); // a second run adds nothing
    EXPECT_EQ(Rows(), three);

    // The row set most recently is handed back; a row of a vanished instrument goes.
    auto* t = db.GetDBSlot(1)->task;
    ldb_ord_prc_lim gone{};
    SET_TEXT(gone.instrument_name, "OLDINS");
    gone.side = 'B';
    ASSERT_EQ(t->FillNew(ldb::LDB_ORD_PRC_LIM, &gone), 0);
    // The key for FetchEntryLimit is the instrument name, a zero byte, then the side.
    char key[8] = {'O', 'P', 'T', 'S', 'T', 'K', 0, 'B'};
    ldb_ord_prc_lim b{};
    ASSERT_EQ(db.FetchEntryLimit(&b, key), 0);
    EXPECT_EQ(b.side, 'B');
    // Positions the task on that row, so RecWrite replaces it with current set to Y.
    ASSERT_EQ(t->KeyFind(16008, key), 0);
    b.current = 'Y';
    b.maximum = 1234;
    ASSERT_EQ(t->RecWrite(&b), 0);

    // Now Init returns 1 and hands back the current B row. The OLDINS row, which has no
    // instrument, is removed.
    ASSERT_EQ(db.InitOrderPriceLimits(&out), 1);
    EXPECT_EQ(out.side, 'B');
    EXPECT_EQ(out.maximum, 1234);
    EXPECT_EQ(Rows().size(), 3u);

    // A side with no row gives -2.
    key[7] = 'X';
    EXPECT_EQ(db.FetchEntryLimit(&b, key), -2);
}

TEST_F(OrdersLimitsPriceTest, RefusedLockAddsNothingAndFreesEverything)
{
    Instrument(250, "OPTSTK");
    {
        LockHolder holder(this, db, ldb::LDB_ORD_PRC_LIM, 1, [this] { return OpenIdv(1); });
        ASSERT_TRUE(holder.Ok());
        ldb_ord_prc_lim out{};
        // The refused lock gives 0, no open transaction and no new rows.
        EXPECT_EQ(db.InitOrderPriceLimits(&out), 0);
        EXPECT_FALSE(db.GetDBSlot(1)->task->InTransaction());
    }
    EXPECT_TRUE(Rows().empty());
    // The common lock was given back: a writer of the instruments is not kept waiting.
    EXPECT_EQ(db.LDBRecLock(ldb::LDB_INSTRUMENT, "x", -1), 0);
    EXPECT_EQ(db.LDBRecFree(ldb::LDB_INSTRUMENT, -1), 0);
}

namespace
{
// Writes a security into the common database. dpr holds the price range as text, which the checks
// below see in hundredths, and tick is the tick size.
void Contract(CRDMDB& db, int32_t token, const char* instrument, const char* symbol, const char* dpr, int32_t tick)
{
    ldb_security_info r{};
    r.token = token;
    SET_TEXT(r.instrument_name, instrument);
    SET_TEXT(r.symbol, symbol);
    SET_TEXT(r.series, "XX");
    r.expiry_date = 5000;
    r.strike_price = -1;
    SET_TEXT(r.option_type, "XX");
    SET_TEXT(r.dpr, dpr);
    r.tick_size = tick;
    ASSERT_EQ(db.GetDBSlot(-1)->task->FillNew(ldb::LDB_SECURITY, &r), 0);
}

ldb_ord_prc_lim Setting(const char* instrument, char side, char type, int32_t minimum, int32_t maximum)
{
    ldb_ord_prc_lim r{};
    SET_TEXT(r.instrument_name, instrument);
    r.side = side;
    r.limit_type = type;
    r.minimum = minimum;
    r.maximum = maximum;
    r.check_flag = 1;
    return r;
}

// Looks up the entry limit of a contract made by Contract, using the same expiry, strike and
// option.
ldb_ord_ent_lim EntryLimit(CRDMDB& db, const char* instrument, const char* symbol)
{
    ldb_ord_ent_lim_key key{};
    SET_TEXT(key.instrument_name, instrument);
    SET_TEXT(key.symbol, symbol);
    key.expiry_date = 5000;
    key.strike_price = -1;
    SET_TEXT(key.option_type, "XX");
    ldb_ord_ent_lim out{};
    EXPECT_EQ(db.GetOrdEntLim(reinterpret_cast<const unsigned char*>(&key), &out, 1), 0) << symbol;
    return out;
}
} // namespace

TEST_F(OrdersLimitsPriceTest, ASetLimitBecomesCurrentAndBoundsEachContract)
{
    Instrument(201, "OPTSTK");
    Contract(db, 1, "OPTSTK", "ACME", "100.00-200.00", 5);
    Contract(db, 2, "OPTSTK", "BETA", "150.00-160.00", 10);
    Contract(db, 3, "FUTIDX", "NIZEX", "1.00-9.00", 1); // another instrument: untouched
    ldb_ord_prc_lim out{};
    ASSERT_EQ(db.InitOrderPriceLimits(&out), 0);

    // Absolute prices in hundredths, kept inside each contract's range, rounded up to its tick.
    const ldb_ord_prc_lim buy = Setting("OPTSTK", 'B', 'Y', 12003, 30000);
    // Type Y is absolute. ACME's range 100.00-200.00 is 10000 to 20000 with tick 5, so 12003
    // rounds up to 12005 and 30000 is cut to 20000. BETA's range 150.00-160.00 lifts 12003 to
    // 15000 and cuts 30000 to 16000.
    ASSERT_EQ(db.UpdateOrderPriceLimit(&buy), 0);
    const ldb_ord_ent_lim acme = EntryLimit(db, "OPTSTK", "ACME");
    EXPECT_EQ(acme.buy_min, 12005);
    EXPECT_EQ(acme.buy_max, 20000);
    EXPECT_EQ(acme.sell_max, 0); // the buy side only
    EXPECT_EQ(acme.check_flag, 1);
    const ldb_ord_ent_lim beta = EntryLimit(db, "OPTSTK", "BETA");
    EXPECT_EQ(beta.buy_min, 15000);
    EXPECT_EQ(beta.buy_max, 16000);

    // Now a row is current, and the one set last is.
    ASSERT_EQ(db.InitOrderPriceLimits(&out), 1);
    EXPECT_EQ(out.side, 'B');
    EXPECT_EQ(out.limit_type, 'Y');
    EXPECT_EQ(out.maximum, 30000);
    // Type N on side O, where 500 means 5.00 per cent. ACME's base is the middle of 10000 and
    // 20000, which is 15000, and 5 per cent of it is 750, so the sell limits become 14250 and
    // 15750. The O row is now current and B no longer is.
    const ldb_ord_prc_lim both = Setting("OPTSTK", 'O', 'N', 500, 500); // 5 per cent either way
    ASSERT_EQ(db.UpdateOrderPriceLimit(&both), 0);
    ASSERT_EQ(db.InitOrderPriceLimits(&out), 1);
    EXPECT_EQ(out.side, 'O');
    EXPECT_EQ(Rows(), (std::vector<std::string>{"OPTSTK:ONY500500", "OPTSTK:BYN1200330000", "OPTSTK:SNN00"}));
    const ldb_ord_ent_lim acme2 = EntryLimit(db, "OPTSTK", "ACME");
    EXPECT_EQ(acme2.base_price, 15000);
    EXPECT_EQ(acme2.sell_min, 14250);
    EXPECT_EQ(acme2.sell_max, 15750);

    // Refusals write nothing.
    const ldb_ord_prc_lim zero = Setting("OPTSTK", 'S', 'Y', 0, 100);
    // Minimum 0 gives 1, a 100 per cent band gives 2, and 30000 to 40000 gives 3. None of them
    // changes the current row, which is still O.
    EXPECT_EQ(db.UpdateOrderPriceLimit(&zero), 1);
    const ldb_ord_prc_lim hundred = Setting("OPTSTK", 'S', 'N', 10000, 100);
    EXPECT_EQ(db.UpdateOrderPriceLimit(&hundred), 2);
    const ldb_ord_prc_lim outside = Setting("OPTSTK", 'S', 'Y', 30000, 40000);
    EXPECT_EQ(db.UpdateOrderPriceLimit(&outside), 3);
    ASSERT_EQ(db.InitOrderPriceLimits(&out), 1);
    EXPECT_EQ(out.side, 'O');

    // A new range from the host: the contract's limits follow its instrument's settings.
    EXPECT_EQ(db.UpdtLDBUserPriceLimits(1, 20000, 30000), 0);
    // After the new range 20000 to 30000 for token 1, the stored buy setting of 12003 to 30000
    // gives 20000 to 30000, and the base is the middle, 25000.
    const ldb_ord_ent_lim moved = EntryLimit(db, "OPTSTK", "ACME");
    EXPECT_EQ(moved.buy_min, 20000);
    EXPECT_EQ(moved.buy_max, 30000);
    EXPECT_EQ(moved.base_price, 25000);
    // Token 3 is FUTIDX, which has no settings, and token 99 is unknown; both give 1.
    EXPECT_EQ(db.UpdtLDBUserPriceLimits(3, 100, 900), 1); // no limits set for its instrument
    EXPECT_EQ(db.UpdtLDBUserPriceLimits(99, 100, 900), 1);
}

TEST_F(OrdersLimitsPriceTest, SettingALimitWithALockHeldIsRefused)
{
    Instrument(201, "OPTSTK");
    LockHolder holder(this, db, ldb::LDB_ORD_PRC_LIM, 1, [this] { return OpenIdv(1); });
    ASSERT_TRUE(holder.Ok());
    const ldb_ord_prc_lim buy = Setting("OPTSTK", 'B', 'Y', 100, 200);
    // A held lock gives 4 and leaves no transaction open.
    EXPECT_EQ(db.UpdateOrderPriceLimit(&buy), 4);
    EXPECT_FALSE(db.GetDBSlot(1)->task->InTransaction());
}

// ---- Quantity limits -------------------------------------------------------------------------

TEST_F(OrdersLimitsTest, QuantityLimitReadsAndTheDialogsWalk)
{
    // The output is marked KEEP to show that misses leave it untouched: the symbol read gives -2
    // and the first-record read gives 1.
    SUOQL_RECORD out = Limits("KEEP", 1, 2, 3, 4);
    EXPECT_EQ(db.GetSUOQLInfo("ABC", &out, 1), -2);
    EXPECT_EQ(db.ReadSUOQLFirstRecord(&out, 1), 1);
    EXPECT_STREQ(out.symbol, "KEEP");
    // Without a stored mark, the summary read gives -2 and leaves the stamp at 5.
    SUOQL_SUMMARY mark{{5, 6}};
    EXPECT_EQ(db.GetSUOQLInfo(&mark, 1), -2); // a new database has no mark: the logon sends none
    EXPECT_EQ(mark.stamp[0], 5u);

    auto* t = db.GetDBSlot(1)->task;
    // Rows are inserted out of key order.
    for (const char* s : {"MID", "ABC", "ZED"})
    {
        const SUOQL_RECORD r = Limits(s, -1, 10, 500, 20);
        ASSERT_EQ(t->FillNew(ldb::LDB_SUOQL, &r), 0);
    }
    ASSERT_EQ(db.GetSUOQLInfo("MID", &out, 1), 0);
    EXPECT_EQ(out.sell_set_limit, 500);
    // 0 means present; a prefix, or the other market on slot 0, gives 1.
    EXPECT_EQ(db.CheckSymbolInSUOQLLDB("ZED", 1), 0);
    EXPECT_EQ(db.CheckSymbolInSUOQLLDB("ZE", 1), 1);
    EXPECT_EQ(db.CheckSymbolInSUOQLLDB("ZED", 0), 1);

    std::vector<std::string> walk;
    // The dialog walk reads the first row, then the row after the symbol just read, until a
    // non-zero status, visiting ABC, MID and ZED in key order.
    for (int16_t r = db.ReadSUOQLFirstRecord(&out, 1); r == 0; r = db.ReadSUOQLRecordGT(out.symbol, &out, 1))
        walk.push_back(out.symbol);
    EXPECT_EQ(walk, (std::vector<std::string>{"ABC", "MID", "ZED"}));
    EXPECT_STREQ(out.symbol, "ZED"); // the last read stays; GT of the last symbol changes nothing
    // GT of a symbol that is not stored moves to the next stored one, MID. EQ needs the whole
    // symbol, so AB gives 1.
    EXPECT_EQ(db.ReadSUOQLRecordGT("B", &out, 1), 0);
    EXPECT_STREQ(out.symbol, "MID");
    EXPECT_EQ(db.ReadSUOQLRecordEQ("ABC", &out, 1), 0);
    EXPECT_EQ(db.ReadSUOQLRecordEQ("AB", &out, 1), 1);

    LockHolder holder(this, db, ldb::LDB_SUOQL, 1, [this] { return OpenIdv(1); });
    ASSERT_TRUE(holder.Ok());
    // With the lock held the walks give -3, while the symbol read gives -2 and the presence check
    // gives 1, the same as for a missing row.
    EXPECT_EQ(db.ReadSUOQLFirstRecord(&out, 1), -3);
    EXPECT_EQ(db.ReadSUOQLRecordGT("ABC", &out, 1), -3);
    EXPECT_EQ(db.GetSUOQLInfo("ABC", &out, 1), -2);
    EXPECT_EQ(db.CheckSymbolInSUOQLLDB("ABC", 1), 1);
}

TEST_F(OrdersLimitsTest, ConfirmedQuantitiesMoveTheUsedLimitsOnly)
{
    auto* t = db.GetDBSlot(1)->task;
    const SUOQL_RECORD r = Limits("ABC", -1, 300, 1000, 50);
    ASSERT_EQ(t->FillNew(ldb::LDB_SUOQL, &r), 0);
    char symbol[12] = "ABC";
    struct Step
    {
        int32_t buy, sell, wantBuyUsed, wantSellUsed;
    };
    // Buy used starts at 300: +200 gives 500, and -800 stops at 0 rather than -300. Sell used
    // starts at 50: +25 gives 75, and -100 stops at 0. The set limits never change.
    for (const Step& s : {Step{200, 0, 500, 50}, Step{-800, 0, 0, 50}, Step{0, 25, 0, 75}, Step{0, -100, 0, 0}})
    {
        db.AddOrdConOutSUOQLLDB(symbol, s.buy, s.sell, 1);
        SUOQL_RECORD out{};
        ASSERT_EQ(db.GetSUOQLInfo(symbol, &out, 1), 0);
        EXPECT_EQ(out.buy_used_limit, s.wantBuyUsed);
        EXPECT_EQ(out.sell_used_limit, s.wantSellUsed);
        EXPECT_EQ(out.buy_set_limit, -1); // unlimited stays unlimited
        EXPECT_EQ(out.sell_set_limit, 1000);
    }
    char none[12] = "NONE";
    // A confirmation for a symbol with no row does not create one.
    db.AddOrdConOutSUOQLLDB(none, 10, 10, 1);
    SUOQL_RECORD out{};
    EXPECT_EQ(db.GetSUOQLInfo(none, &out, 1), -2);
}

// ---- Net positions ---------------------------------------------------------------------------

TEST_F(OrdersLimitsTest, NetPositionReadsFollowTheSecurityKey)
{
    auto* t = db.GetDBSlot(1)->task;
    // Rows are keyed by security number then symbol and are inserted out of that order; price
    // repeats the number.
    const std::pair<int32_t, const char*> keys[] = {{20, "BBB"}, {10, "ZZZ"}, {20, "AAA"}, {30, "CCC"}};
    for (auto [number, symbol] : keys)
    {
        ldb_netpos_info r{};
        r.security_no = number;
        SET_TEXT(r.symbol, symbol);
        r.price = number;
        ASSERT_EQ(t->FillNew(ldb::LDB_NETPOS, &r), 0);
    }
    char symbol[12] = "BBB";
    ldb_netpos_info one{};
    // An exact look-up on number and symbol. A miss gives -2 and leaves price at -1.
    ASSERT_EQ(db.GetOpNpInfo(20, symbol, &one, 1), 0);
    EXPECT_STREQ(one.symbol, "BBB");
    one.price = -1;
    EXPECT_EQ(db.GetOpNpInfo(20, "BBD", &one, 1), -2);
    EXPECT_EQ(one.price, -1);

    auto symbols = [](const std::vector<const ldb_netpos_info*>& v) {
        std::vector<std::string> s;
        for (const auto* p : v)
            s.push_back(p->symbol);
        return s;
    };
    std::vector<const ldb_netpos_info*> out;
    // A key between two stored ones lists from the next stored key to the end.
    EXPECT_EQ(db.GetOpNpDetails(20, "AZZ", out, 1), -2);
    // The key (20, AZZ) lies between (20, AAA) and (20, BBB), so the list runs BBB, CCC and ends
    // with -2.
    EXPECT_EQ(symbols(out), (std::vector<std::string>{"BBB", "CCC"}));
    db.GetMultipleOpNpInfo(out, 1); // appends after the first rows
    // The appended rows are every row in key order: 10, then 20 with AAA before BBB, then 30.
    EXPECT_EQ(symbols(out), (std::vector<std::string>{"BBB", "CCC", "ZZZ", "AAA", "BBB", "CCC"}));
    FreeAll(out);
    // A number with no rows gives 9 and no entries.
    EXPECT_EQ(db.GetOpNpDetails(99, "", out, 1), 9);
    EXPECT_TRUE(out.empty());
}

TEST_F(OrdersLimitsTest, ProNetPositionsWalkTheirFourPartKey)
{
    auto* t = db.GetDBSlot(1)->task;
    // Rows are inserted as 3, 1, 2.
    for (int32_t n : {3, 1, 2})
    {
        ldb_pro_netpos_info r{};
        r.number = n;
        SET_TEXT(r.text1, "CLIENT");
        r.value = 1;
        ASSERT_EQ(t->FillNew(ldb::LDB_PRO_NETPOS, &r), 0);
    }
    std::vector<const void*> out;
    // The full list appends 1, 2 and 3 in key order and ends with -2.
    EXPECT_EQ(db.GetMultipleProOpNpInfo(out, 1), -2);
    // A 36-byte key with number 2 in its first four bytes and zeros elsewhere; the details call
    // appends 2 and 3 after the rows already there.
    unsigned char key[36] = {};
    const int32_t two = 2;
    std::memcpy(key, &two, 4);
    EXPECT_EQ(db.GetOpNpProDetails(key, out, 1), -2);
    ASSERT_EQ(out.size(), 5u);
    std::vector<int32_t> numbers;
    for (const void* p : out)
        numbers.push_back(static_cast<const ldb_pro_netpos_info*>(p)->number);
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 2, 3}));
    // The entries come back as void pointers, so each is deleted as the row type.
    for (const void* p : out)
        delete static_cast<const ldb_pro_netpos_info*>(p);
}

TEST_F(OrdersLimitsTest, ProNetPositionsInFileOrderAreWholeRowsOfTheirOwnRecord)
{
    auto* t = db.GetDBSlot(1)->task;
    std::vector<const ldb_pro_netpos_info*> out;
    // An empty table gives 9.
    EXPECT_EQ(db.GetOpNpInSeq(out, 1), 9); // empty table
    // A plain position must not be listed: only the pro positions are.
    ldb_netpos_info plain{};
    // A plain position row, which must not show up in the list.
    plain.security_no = 7;
    SET_TEXT(plain.symbol, "PLAIN");
    ASSERT_EQ(t->FillNew(ldb::LDB_NETPOS, &plain), 0);
    for (int32_t n : {3, 1, 2})
    {
        ldb_pro_netpos_info r{};
        r.number = n;
        SET_TEXT(r.text1, "CLIENT");
        SET_TEXT(r.text2, "TAIL-OF-ROW");
        r.value = static_cast<int16_t>(n * 10);
        // Bytes 60 to 75 are set to 0x5A, so reading byte 75 back shows that the whole row is
        // copied.
        std::memset(reinterpret_cast<char*>(&r) + 60, 0x5A, 16); // the row's last bytes come along
        ASSERT_EQ(t->FillNew(ldb::LDB_PRO_NETPOS, &r), 0);
    }
    // Lists the three rows in file order, 3, 1, 2, and ends with -2.
    EXPECT_EQ(db.GetOpNpInSeq(out, 1), -2);
    ASSERT_EQ(out.size(), 3u);
    std::vector<int32_t> numbers;
    for (const auto* p : out)
    {
        numbers.push_back(p->number);
        EXPECT_EQ(p->value, p->number * 10);
        EXPECT_STREQ(p->text2, "TAIL-OF-ROW");
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(p)[75], 0x5A);
    }
    EXPECT_EQ(numbers, (std::vector<int32_t>{3, 1, 2})); // file order, not key order
    FreeAll(out);
}

// ---- Exercise and give-up rows -------------------------------------------------------------------

TEST_F(OrdersLimitsTest, ExerciseRequestsAreListedByNumber)
{
    std::vector<double> numbers;
    // With no requests the call gives -2.
    EXPECT_EQ(db.GetAllExPlNum(numbers, 1), -2);
    for (auto [number, flag] : {std::pair{30.0, 1}, {10.0, 1}, {20.0, 0}})
    {
        ldb_expl_info r{};
        r.request_no = number;
        r.listing_flag = static_cast<int16_t>(flag);
        r.details[0] = 'x';
        ASSERT_EQ(db.AddExPlRec(&r, 1), 0);
    }
    // Only flagged requests are listed, in number order, so request 20 with flag 0 is left out.
    ASSERT_EQ(db.GetAllExPlNum(numbers, 1), 0);
    EXPECT_EQ(numbers, (std::vector<double>{10, 30}));

    const int32_t twenty = 20, absent = 25;
    ldb_expl_info out{};
    // GetExPLOnExplNo finds request 20, and an absent number gives 1.
    ASSERT_EQ(db.GetExPLOnExplNo(&twenty, &out, 1), 0);
    EXPECT_EQ(out.listing_flag, 0);
    EXPECT_EQ(db.GetExPLOnExplNo(&absent, &out, 1), 1);

    // The row just read is the one a rewrite replaces.
    ASSERT_EQ(db.GetExPLOnExplNo(&twenty, &out, 1), 0);
    out.listing_flag = 1;
    ASSERT_EQ(db.RewriteExPlRec(&out, 1), 0);
    ASSERT_EQ(db.GetAllExPlNum(numbers, 1), 0);
    // The vector is not emptied first. The second list is appended after 10 and 30, and now holds
    // 10, 20 and 30 because 20 is flagged.
    EXPECT_EQ(numbers, (std::vector<double>{10, 30, 10, 20, 30}));

    std::vector<const ldb_expl_info*> all;
    ASSERT_EQ(db.GetExPlInfo(all), 0);
    ASSERT_EQ(all.size(), 3u);
    // The full list is in file order, with 30 first.
    EXPECT_EQ(all[0]->request_no, 30);
    FreeAll(all);
}

TEST_F(OrdersLimitsTest, PendingGiveUpIsHandedToOneTakerOnly)
{
    // Adds one pending row and one approved row.
    ASSERT_EQ(AddGiveUp(db, GiveUp(500, 7, 'P')), 0);
    ASSERT_EQ(AddGiveUp(db, GiveUp(600, 8, 'A')), 0);

    ldb_gvup_info out{};
    // The first take of the pending row gives 0 with taken 1. A second take gives 2, and the
    // stored row keeps taken 1.
    EXPECT_EQ(db.GetGiveupStruct(500, 7, 'O', &out, 500, 7, 1), 0);
    EXPECT_EQ(out.taken, 1);
    EXPECT_EQ(db.GetGiveupStruct(500, 7, 'O', &out, 500, 7, 1), 2);
    ASSERT_EQ(db.ReadGiveUpInfo(1, 500, 7, 'O', &out), 0);
    EXPECT_EQ(out.taken, 1);

    // An approved row: handed out with the flag 0, the stored row unchanged.
    ldb_gvup_key key{600, 8, 'O', {}};
    ldb_gvup_info approved = GiveUp(600, 8, 'A');
    approved.taken = 1;
    // The approved row is stored with taken 1.
    ASSERT_EQ(db.RewriteGiveUpInfoLDB(1, reinterpret_cast<unsigned char*>(&key), &approved), 0);
    // It is handed out with taken 0, while the stored row stays at 1.
    EXPECT_EQ(db.GetGiveupStruct(600, 8, 'O', &out, 600, 8, 1), 0);
    EXPECT_EQ(out.taken, 0);
    ASSERT_EQ(db.ReadGiveUpInfo(1, 600, 8, 'O', &out), 0);
    EXPECT_EQ(out.taken, 1);

    // An unknown order gives 1, open_close 'C' gives -2, and rewriting a missing key gives 1.
    EXPECT_EQ(db.GetGiveupStruct(700, 8, 'O', &out, 700, 8, 1), 1);
    EXPECT_EQ(db.ReadGiveUpInfo(1, 600, 8, 'C', &out), -2);
    key.order_no = 601;
    EXPECT_EQ(db.RewriteGiveUpInfoLDB(1, reinterpret_cast<unsigned char*>(&key), &approved), 1);
}

TEST_F(OrdersLimitsTest, GiveUpListsForTheSlipsAndTheWalks)
{
    std::vector<const ldb_gvup_info*> out;
    // An empty table gives 10.
    EXPECT_EQ(db.GetGvUpInfo(out, 1), 10);
    for (auto [order, status, time] : {std::tuple{300.0, 'P', 3}, {100.0, 'P', 1}, {200.0, 'P', 2}})
        ASSERT_EQ(AddGiveUp(db, GiveUp(order, 1, status, time)), 0);
    // With only pending rows stored, this list is empty and gives -2.
    EXPECT_EQ(db.GetMultipleGvUpInfo(1, nullptr, out), -2); // only pending rows
    EXPECT_TRUE(out.empty());

    const ldb_gvup_info approved = GiveUp(250, 2, 'A', 9), rejected = GiveUp(50, 3, 'R', 0);
    ASSERT_EQ(db.AddGiveUpInfoLDB(1, &approved), 0);
    ASSERT_EQ(db.AddGiveUpInfoLDB(1, &rejected), 0);
    // The rejected order 50 and the approved order 250 are listed by order number.
    ASSERT_EQ(db.GetMultipleGvUpInfo(1, nullptr, out), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->status, 'R'); // order-number order
    EXPECT_EQ(out[1]->status, 'A');
    FreeAll(out);

    // ReadMultipleGvUpInfo lists all five rows and empties the vector first, so a second call
    // still holds five.
    db.ReadMultipleGvUpInfo(out, 1);
    EXPECT_EQ(out.size(), 5u);
    db.ReadMultipleGvUpInfo(out, 1); // emptied first
    EXPECT_EQ(out.size(), 5u);
    FreeAll(out);

    // The first row in file order (time 3), then the rows after it in time order.
    db.GetGvUpInfo(out, 1);
    // Only time 9 comes after time 3; times 1, 2 and 0 are earlier, so the list holds two rows.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->trade_time, 3);
    EXPECT_EQ(out[1]->trade_time, 9);
    FreeAll(out);
}

// ---- Interest and dividend -------------------------------------------------------------------

TEST_F(OrdersLimitsTest, InterestAndDividendFiguresPerToken)
{
    // Stale values -7 and -8 show that a miss leaves the image as it was.
    ldb_int_div_info image{150001, -7, -8};
    EXPECT_EQ(db.GetDivIrate(150001, &image, 1), -2);
    EXPECT_EQ(image.first_value, -7);
    // A second store for the same token replaces the first, so the read gives 11 and 21.
    ASSERT_EQ(db.StoreInterestDividendInLDB(150001, 10, 20, 1), 0);
    ASSERT_EQ(db.StoreInterestDividendInLDB(150001, 11, 21, 1), 0);
    image.token = 5;
    ASSERT_EQ(db.GetDivIrate(150001, &image, 1), 0);
    EXPECT_EQ(image.token, 5); // offset 0 is the caller's
    EXPECT_EQ(image.first_value, 11);
    EXPECT_EQ(image.second_value, 21);
    // The other market, slot 0, has no figures and gives -2.
    EXPECT_EQ(db.GetDivIrate(150001, &image, 0), -2);
}

} // namespace kzt_orders_limits_test
