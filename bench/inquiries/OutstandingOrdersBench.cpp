// Paging through the outstanding orders of one contract with 1,000, 10,000 and 100,000 open
// orders in the individual database: a page read alone (four rows a side by key from the
// anchors), a page as the window gets it (Page Down with the pending totals of the whole
// contract), and, as the yardstick, four rows a side by the same key read with plain SQLite from
// the same file. Each size runs its three beside each other; the ratio to read is
// PageWithTotals / DirectSqlite at each size.
#include "core/UtilTime.h"
#include "inquiries/COSOrdersZORA.h"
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

int32_t Expiry()
{
    uint16_t d[3] = {}, t[3] = {};
    return static_cast<int32_t>(UtilTime::ParseHostDateTime(d, kExpiry, t, nullptr));
}

struct Orders
{
    std::string folder;
    CRDMDB db;
    INQUIRY_CRITERIA criteria{};
    OO_CRITERIA_REF ref{};

    explicit Orders(int count)
    {
        char tmpl[] = "/tmp/kz_inq_bench_XXXXXX";
        folder = mkdtemp(tmpl);
        db.InitTFS(folder.c_str());
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "c", folder.c_str(), -1);
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "User202", "s", "b", folder.c_str(), 1);
        ldb_security_info s{};
        s.token = 77;
        std::strcpy(s.instrument_name, "ZORINS");
        std::strcpy(s.symbol, "BOND1");
        std::strcpy(s.series, "GS");
        s.expiry_date = Expiry();
        s.strike_price = -1;
        db.UpdtSecInLDB(s, 0);
        db.BeginTransaction(1);
        for (int i = 0; i < count; ++i)
        {
            ldb_order_info r{};
            r.state = 1;
            r.marker = 1;
            r.order_no = i + 1;
            std::strcpy(r.instrument_name, "ZORINS");
            std::strcpy(r.symbol, "BOND1");
            std::strcpy(r.series, "GS");
            r.expiry_date = s.expiry_date;
            r.side = static_cast<int16_t>(1 + i % 2);
            r.book_type = 1;
            const int32_t price = 10000 + (i % 500) * 5;
            r.price = r.side == 1 ? -price : price;
            r.price_order_value = r.price;
            r.entry_time = i;
            r.qty_remaining = 10;
            std::strcpy(r.account, "AC1");
            db.AddOrdConOutLDB(&r, 1, 0);
        }
        db.EndTransaction(1);
        std::strcpy(criteria.instrument, "ZORINS");
        std::strcpy(criteria.symbol, "BOND1");
        std::strcpy(criteria.series, "GS");
        std::strcpy(criteria.settlementDate, kExpiry);
        std::strcpy(criteria.bookType, "Regular Lot");
        ref.pCriteria = &criteria;
        std::strcpy(ref.Account, " ");
    }
    ~Orders()
    {
        db.CloseThreadDatabases();
        std::filesystem::remove_all(folder);
    }
};

// One day at a time: the day of the size asked for, made when the size changes.
Orders& Shared(int count)
{
    static std::unique_ptr<Orders> day;
    static int size = 0;
    if (!day || size != count)
    {
        day.reset();
        day = std::make_unique<Orders>(count);
        size = count;
    }
    return *day;
}

std::unique_ptr<COSOrdersZORA> Model(Orders& o)
{
    auto m = std::make_unique<COSOrdersZORA>(o.db, COSOrdersZORA::Session{}, nullptr);
    OO_DISPLAY_PAGE page{};
    int status = 0;
    m->LoadOrders(&o.ref, &status, &page);
    return m;
}

// Page Down again and again; at the end of the list back to the first page.
void Pages(benchmark::State& state, bool withTotals)
{
    Orders& o = Shared(int(state.range(0)));
    auto model = Model(o);
    int rows = 0;
    for (auto _ : state)
    {
        OO_DISPLAY_PAGE page{};
        int status = 0, newSecurity = 0;
        if (withTotals)
            model->OnNavigationKey(34, &page, &newSecurity, &status, &o.ref);
        else
            model->ShowNextPage(34, &page, &newSecurity, &status);
        if (status == 61235)
            model = Model(o);
        rows += page.BuyCount + page.SellCount;
    }
    state.counters["rows"] = rows;
    state.SetItemsProcessed(state.iterations());
}

void BM_OutstandingPage_Model(benchmark::State& state) { Pages(state, false); }
void BM_OutstandingPageWithTotals_Model(benchmark::State& state) { Pages(state, true); }

// The yardstick: four rows of each side above the last one read, by the same key column.
void BM_OutstandingPage_DirectSqlite(benchmark::State& state)
{
    Orders& o = Shared(int(state.range(0)));
    // The individual database's file, opened a second time, read-only.
    std::string file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(o.folder))
        if (entry.path().filename() == "User202.db")
            file = entry.path().string();
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* next = nullptr;
    const int rc = sqlite3_prepare_v2(db, "SELECT img, k8069 FROM r10008 WHERE k8069 > ?1 ORDER BY k8069 LIMIT 4",
                                      -1, &next, nullptr);
    if (rc != SQLITE_OK)
    {
        state.SkipWithError("no order table in the individual database");
        sqlite3_close(db);
        return;
    }
    const kz::recordstore::KeyDef* kd = nullptr;
    ldb::IndividualSchema().recordOfKey(ldb::KEY_OT_PRICE_ORDER, &kd);
    ldb_price_order_key start{};
    std::strcpy(start.symbol, "BOND1");
    std::strcpy(start.series, "GS");
    start.expiry_date = Expiry();
    const std::string first = kz::recordstore::EncodeKeyFromValue(*kd, &start, sizeof start);
    std::string key[2] = {first, first};
    int rows = 0;
    for (auto _ : state)
    {
        for (int side = 0; side < 2; ++side)
        {
            sqlite3_bind_blob(next, 1, key[side].data(), int(key[side].size()), SQLITE_TRANSIENT);
            int n = 0;
            while (sqlite3_step(next) == SQLITE_ROW)
            {
                ldb_order_info r{};
                std::memcpy(&r, sqlite3_column_blob(next, 0), sizeof r);
                benchmark::DoNotOptimize(r);
                key[side].assign(static_cast<const char*>(sqlite3_column_blob(next, 1)), sqlite3_column_bytes(next, 1));
                ++n;
            }
            sqlite3_reset(next);
            rows += n;
            if (n < 4)
                key[side] = first;
        }
    }
    state.counters["rows"] = rows;
    state.SetItemsProcessed(state.iterations());
    sqlite3_finalize(next);
    sqlite3_close(db);
}
} // namespace

// Registered size by size, so that each day is made once.
#define KZ_SIZE(n)                                                                               \
    BENCHMARK(BM_OutstandingPage_Model)->Arg(n)->Unit(benchmark::kMicrosecond);                  \
    BENCHMARK(BM_OutstandingPageWithTotals_Model)->Arg(n)->Unit(benchmark::kMicrosecond);        \
    BENCHMARK(BM_OutstandingPage_DirectSqlite)->Arg(n)->Unit(benchmark::kMicrosecond)
KZ_SIZE(1000);
KZ_SIZE(10000);
KZ_SIZE(100000);
