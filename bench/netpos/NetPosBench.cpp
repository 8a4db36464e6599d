// The net position of a day of 1,000, 10,000 and 100,000 trades of up to 1,000 clients in 20
// securities, computed from the individual database as the net position window does, beside the
// same sums written as one plain SQLite GROUP BY over a table of the same rows, in the same run,
// size by size. The ratio to read is NetPosition_AllClients / PlainSqlite_GroupedSums.
#include "localdb/CRDMDB.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr int kClients = 1000;
constexpr int kSecurities = 20;

std::string TempFolder()
{
    char tmpl[] = "/tmp/kz_netpos_bench_XXXXXX";
    return mkdtemp(tmpl);
}

ldb_order_info Trade(int i)
{
    ldb_order_info r{};
    r.order_no = i;
    r.marker = 2;
    r.state = i % 50 == 0 ? 13 : 11; // a few that do not count
    r.side = i % 3 == 0 ? 2 : 1;
    r.client_type = 1;
    r.book_type = 1;
    std::snprintf(r.account, sizeof r.account, "C%04d", i % kClients);
    std::snprintf(r.symbol, sizeof r.symbol, "SYM%02d", (i / kClients) % kSecurities);
    std::strcpy(r.series, "EQ");
    r.trade_no = i + 1;
    r.trade_qty = 10 + i % 90;
    r.trade_price = 10000 + i % 500;
    return r;
}

struct Day
{
    std::string folder = TempFolder();
    CRDMDB db;
    sqlite3* plain = nullptr;
    sqlite3_stmt* sums = nullptr;

    explicit Day(int count)
    {
        db.InitTFS(folder.c_str());
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "User1", "s", "b", folder.c_str(), 0);
        sqlite3_open((folder + "/plain.db").c_str(), &plain);
        sqlite3_exec(plain,
                     "CREATE TABLE t(account TEXT, symbol TEXT, series TEXT, side INT, qty INT, price INT, state INT, book INT);"
                     "BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(plain, "INSERT INTO t VALUES(?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
        for (int i = 0; i < count; ++i) {
            const ldb_order_info r = Trade(i);
            db.AddOrdConOutLDB(&r, 0);
            sqlite3_bind_text(insert, 1, r.account, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, r.symbol, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, r.series, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 4, r.side);
            sqlite3_bind_int(insert, 5, r.trade_qty);
            sqlite3_bind_int(insert, 6, r.trade_price);
            sqlite3_bind_int(insert, 7, r.state);
            sqlite3_bind_int(insert, 8, r.book_type);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(plain, "COMMIT; CREATE INDEX ta ON t(account, symbol, series)", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(plain,
                           "SELECT account, symbol, series,"
                           " SUM(CASE WHEN side=1 THEN qty END), SUM(CASE WHEN side=1 THEN qty*price/100.0 END),"
                           " SUM(CASE WHEN side=2 THEN qty END), SUM(CASE WHEN side=2 THEN qty*price/100.0 END)"
                           " FROM t WHERE state IN (11,12) AND book<>7 GROUP BY account, symbol, series",
                           -1, &sums, nullptr);
    }
    ~Day()
    {
        sqlite3_finalize(sums);
        sqlite3_close(plain);
        db.CloseThreadDatabases();
        std::filesystem::remove_all(folder);
    }
};

// One day at a time: the day of the size asked for, made when the size changes.
Day& TheDay(int count)
{
    static std::unique_ptr<Day> day;
    static int size = 0;
    if (!day || size != count) {
        day.reset();
        day = std::make_unique<Day>(count);
        size = count;
    }
    return *day;
}

void NetPosition_AllClients(benchmark::State& state)
{
    Day& day = TheDay(int(state.range(0)));
    std::size_t entries = 0;
    for (auto _ : state) {
        ldb_client_key key{};
        key.marker = 2;
        LdbList<ldb_netpos_row> rows;
        double totals[5] = {};
        day.db.GetClientWiseNetPosDetails(&key, rows, totals, 0);
        entries = rows.size();
        benchmark::DoNotOptimize(totals);
    }
    state.counters["entries"] = double(entries);
}

// Yardstick: the same sums as one grouped query over a plain table.
void PlainSqlite_GroupedSums(benchmark::State& state)
{
    Day& day = TheDay(int(state.range(0)));
    std::size_t groups = 0;
    for (auto _ : state) {
        groups = 0;
        while (sqlite3_step(day.sums) == SQLITE_ROW)
            ++groups;
        sqlite3_reset(day.sums);
    }
    state.counters["entries"] = double(groups);
}

// Registered size by size, so that each day is made once.
#define KZ_SIZE(n)                                                                \
    BENCHMARK(NetPosition_AllClients)->Arg(n)->Unit(benchmark::kMillisecond);     \
    BENCHMARK(PlainSqlite_GroupedSums)->Arg(n)->Unit(benchmark::kMillisecond)
KZ_SIZE(1000);
KZ_SIZE(10000);
KZ_SIZE(100000);

} // namespace
