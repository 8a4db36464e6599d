// Paging through the previous trades of one contract with 1,000, 10,000 and 100,000 trades in
// the individual database, as the window does it: Page Down, each with the trade totals of the
// whole contract. Beside it, in the same run and size by size, two plain SQLite yardsticks on
// the same file: four trades a side read by the same key (the page alone), and one statement
// over the contract's key range summing the same trades (the totals read once). The ratio to
// read is NextPageWithTotals / PageDirectSqlite at each size.
#include "core/UtilTime.h"
#include "inquiries/CZORAPrevTrd.h"
#include "localdb/CRDMDB.h"
#include "localdb/LdbSchemas.h"
#include "platform/recordstore/RecordSchema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr const char* kExpiry = "25DEC2027";
constexpr int32_t kDay = 1483228800 - 315532800; // 1 January 2027 in host seconds

int32_t Expiry()
{
    uint16_t d[3] = {}, t[3] = {};
    return static_cast<int32_t>(UtilTime::ParseHostDateTime(d, kExpiry, t, nullptr));
}

ldb_order_info Trade(int number, const char* symbol)
{
    ldb_order_info r{};
    r.state = number % 50 == 0 ? 13 : 11; // a few that do not count
    r.marker = 2;
    r.order_no = 1000.0 + number;
    std::strcpy(r.instrument_name, "ZORINS");
    std::strcpy(r.symbol, symbol);
    std::strcpy(r.series, "GS");
    r.expiry_date = Expiry();
    r.strike_price = -1;
    std::strcpy(r.option_type, "XX");
    r.side = static_cast<int16_t>(number % 2 ? 1 : 2);
    r.book_group = 1;
    r.client_type = 1;
    std::strcpy(r.account, "AC1");
    r.trade_no = number;
    r.trade_qty = 10 + number % 90;
    r.trade_price = 10000 + number % 500;
    r.trade_time = kDay + number;
    std::memcpy(r.counter_party, "P01  ", 5);
    std::strcpy(r.recall_repay, "RC");
    return r;
}

struct Day
{
    std::string folder;
    CRDMDB db;
    INQUIRY_CRITERIA criteria{};
    PREV_TRADE_CRITERIA crit{};

    explicit Day(int count)
    {
        char tmpl[] = "/tmp/kz_prevtrd_bench_XXXXXX";
        folder = mkdtemp(tmpl);
        db.InitTFS(folder.c_str());
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "c", folder.c_str(), -1);
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "User202", "s", "b", folder.c_str(), 1);
        for (const char* symbol : {"BOND1", "BOND2"})
        {
            ldb_security_info s{};
            s.token = symbol[4];
            std::strcpy(s.instrument_name, "ZORINS");
            std::strcpy(s.symbol, symbol);
            std::strcpy(s.series, "GS");
            s.expiry_date = Expiry();
            s.strike_price = -1;
            std::strcpy(s.option_type, "XX");
            db.UpdtSecInLDB(s, 0);
        }
        db.BeginTransaction(1);
        for (int i = 1; i <= count; ++i)
        {
            const ldb_order_info r = Trade(i, "BOND1");
            db.AddOrdConOutLDB(&r, 1);
        }
        // A neighbour contract, so that the reads end where the contract does.
        for (int i = 1; i <= 100; ++i)
        {
            const ldb_order_info r = Trade(count + i, "BOND2");
            db.AddOrdConOutLDB(&r, 1);
        }
        db.EndTransaction(1);
        std::strcpy(criteria.marketType, "N");
        std::strcpy(criteria.instrument, "ZORINS");
        std::strcpy(criteria.symbol, "BOND1");
        std::strcpy(criteria.series, "GS");
        std::strcpy(criteria.settlementDate, kExpiry);
        crit.pCriteria = &criteria;
        std::strcpy(crit.TradingMemberId, "M0001");
        std::strcpy(crit.BranchId, "3");
        std::strcpy(crit.UserId, "202");
        std::strcpy(crit.Account, "ALL");
    }
    ~Day()
    {
        db.CloseThreadDatabases();
        std::filesystem::remove_all(folder);
    }

    std::string File() const
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().filename() == "User202.db")
                return entry.path().string();
        return {};
    }
};

// One day at a time: the day of the size asked for, made when the size changes.
Day& TheDay(int count)
{
    static std::unique_ptr<Day> day;
    static int size = 0;
    if (!day || size != count)
    {
        day.reset();
        day = std::make_unique<Day>(count);
        size = count;
    }
    return *day;
}

std::unique_ptr<CZORAPrevTrd> Helper(Day& d)
{
    CZORAPrevTrd::Session session;
    session.userId = 202;
    session.branchId = 3;
    auto h = std::make_unique<CZORAPrevTrd>(d.db, session, [](const uint8_t*, std::size_t) { return true; });
    h->LoadTrades(d.crit, 0);
    return h;
}

// Page Down again and again, each with the contract's totals; at the end back to the first page.
void BM_PrevTradesNextPageWithTotals_Model(benchmark::State& state)
{
    Day& d = TheDay(int(state.range(0)));
    auto h = Helper(d);
    uint32_t trades = 0;
    for (auto _ : state)
    {
        h->ShowNextTrades();
        if (h->m_nStatus == 61235)
            h = Helper(d);
        trades = h->m_Totals.BorrowTrades + h->m_Totals.LendTrades;
    }
    state.counters["trades"] = trades;
}

sqlite3* OpenPlain(const Day& d)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(d.File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    return db;
}

std::string ContractKey(int32_t strike)
{
    const kz::recordstore::KeyDef* kd = nullptr;
    ldb::IndividualSchema().recordOfKey(ldb::KEY_OT_TRADES, &kd);
    ldb_trade_list_key k{};
    std::strcpy(k.instrument_name, "ZORINS");
    std::strcpy(k.symbol, "BOND1");
    std::strcpy(k.series, "GS");
    k.expiry_date = Expiry();
    k.strike_price = strike;
    return kz::recordstore::EncodeKeyFromValue(*kd, &k, sizeof k);
}

// Yardstick: four trades by the trade key after the last one read, twice (a page's two sides).
void BM_PrevTradesPage_DirectSqlite(benchmark::State& state)
{
    Day& d = TheDay(int(state.range(0)));
    sqlite3* db = OpenPlain(d);
    sqlite3_stmt* next = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT img, k8064 FROM r10008 WHERE k8064 > ?1 ORDER BY k8064 LIMIT 4", -1, &next,
                           nullptr) != SQLITE_OK)
    {
        state.SkipWithError("no trade key in the individual database");
        sqlite3_close(db);
        return;
    }
    const std::string first = ContractKey(INT32_MIN);
    std::string key[2] = {first, first};
    for (auto _ : state)
        for (int side = 0; side < 2; ++side)
        {
            sqlite3_bind_blob(next, 1, key[side].data(), int(key[side].size()), SQLITE_TRANSIENT);
            int n = 0;
            while (sqlite3_step(next) == SQLITE_ROW)
            {
                ldb_order_info r{};
                std::memcpy(&r, sqlite3_column_blob(next, 0), sizeof r);
                benchmark::DoNotOptimize(r);
                key[side].assign(static_cast<const char*>(sqlite3_column_blob(next, 1)),
                                 sqlite3_column_bytes(next, 1));
                ++n;
            }
            sqlite3_reset(next);
            if (n < 4)
                key[side] = first;
        }
    sqlite3_finalize(next);
    sqlite3_close(db);
}

// Yardstick: the contract's trade totals by one statement over its key range.
void BM_PrevTradesTotals_DirectSqlite(benchmark::State& state)
{
    Day& d = TheDay(int(state.range(0)));
    sqlite3* db = OpenPlain(d);
    sqlite3_stmt* all = nullptr;
    sqlite3_prepare_v2(db, "SELECT img FROM r10008 WHERE k8064 >= ?1 AND k8064 <= ?2 ORDER BY k8064", -1, &all,
                       nullptr);
    const std::string from = ContractKey(INT32_MIN), to = ContractKey(INT32_MAX);
    uint32_t trades = 0;
    for (auto _ : state)
    {
        sqlite3_bind_blob(all, 1, from.data(), int(from.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(all, 2, to.data(), int(to.size()), SQLITE_TRANSIENT);
        double value[2] = {};
        uint32_t qty[2] = {};
        trades = 0;
        while (sqlite3_step(all) == SQLITE_ROW)
        {
            ldb_order_info r{};
            std::memcpy(&r, sqlite3_column_blob(all, 0), sizeof r);
            if ((r.state != 11 && r.state != 12) || (r.side != 1 && r.side != 2))
                continue;
            qty[r.side - 1] += uint32_t(r.trade_qty);
            value[r.side - 1] += double(r.trade_qty) * r.trade_price / 100.0;
            ++trades;
        }
        sqlite3_reset(all);
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(qty);
    }
    state.counters["trades"] = trades;
    sqlite3_finalize(all);
    sqlite3_close(db);
}
} // namespace

// Registered size by size, so that each day is made once.
#define KZ_SIZE(n)                                                                                   \
    BENCHMARK(BM_PrevTradesNextPageWithTotals_Model)->Arg(n)->Unit(benchmark::kMicrosecond);         \
    BENCHMARK(BM_PrevTradesPage_DirectSqlite)->Arg(n)->Unit(benchmark::kMicrosecond);                \
    BENCHMARK(BM_PrevTradesTotals_DirectSqlite)->Arg(n)->Unit(benchmark::kMicrosecond)
KZ_SIZE(1000);
KZ_SIZE(10000);
KZ_SIZE(100000);
