// An order confirmation (current row demoted, new version inserted, one transaction) and a
// look-up by order number, through the database object and as the same statements written
// directly against SQLite, on identical tables, in the same run.
#include "localdb/CRDMDB.h"
#include "localdb/LdbSchemas.h"
#include "platform/recordstore/Task.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Each store is seeded with this many rows, order numbers 0 to 1999, and every benchmark cycles
// through those numbers with n % kOrders, so every look-up asks for a seeded number.
constexpr int kOrders = 2000;

std::string TempFolder()
{
    char tmpl[] = "/tmp/kz_ldb_bench_XXXXXX";
    // mkdtemp creates the directory, replacing the XXXXXX in place with a unique suffix; the
    // result is copied into the std::string before tmpl goes out of scope.
    return mkdtemp(tmpl);
}

ldb_order_info Row(double number, int16_t state)
{
    // Zero-initialised so that every byte not set below is zero, since the whole struct is stored
    // as the row's image and its keys are encoded from it.
    ldb_order_info r{};
    r.order_no = number;
    r.state = state;
    r.marker = 1;
    r.side = 2;
    std::strcpy(r.symbol, "ABC");
    std::strcpy(r.series, "EQ");
    r.qty_remaining = 100;
    return r;
}

struct LocalDb
{
    // Declared before db, so the folder already exists when the constructor opens the database in
    // it.
    std::string folder = TempFolder();
    CRDMDB db;
    LocalDb()
    {
        db.InitTFS(folder.c_str());
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "User1", "s", "b", folder.c_str(), 0);
        for (int i = 0; i < kOrders; ++i)
        {
            // The int is converted to the double order number; every seeded row has state 1.
            ldb_order_info r = Row(i, 1);
            db.AddOrdConOutLDB(&r, 0);
        }
    }
    ~LocalDb()
    {
        // The databases are closed before their folder is removed.
        db.CloseThreadDatabases();
        std::filesystem::remove_all(folder);
    }
};

// The same table, indexes and key bytes as the record store keeps, driven by hand.
struct DirectDb
{
    std::string folder = TempFolder();
    sqlite3* db = nullptr;
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* insert = nullptr;
    const kz::recordstore::RecordDef* rec = nullptr;

    DirectDb()
    {
        {
            // Let the record store create the file with its tables and indexes.
            kz::recordstore::Task t;
            // The Task lives only in this block, so it has closed the file before the raw
            // connection below opens it.
            t.Open(folder + "/d.db", &ldb::IndividualSchema());
        }
        rec = ldb::IndividualSchema().record(ldb::LDB_ORDER_TRADE);
        sqlite3_open(( folder + "/d.db").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        // With two keys on fields A and B this builds cols "img,kA,kB", vals "?,?,?" and sets
        // "img=?1,kA=?2,kB=?3", and i ends at 4, so the update's row id is bound as ?4.
        std::string cols = "img", vals = "?", sets = "img=?1";
        int i = 2;
        for (const auto& k : rec->keys)
        {
            cols += ",k" + std::to_string(k.field);
            vals += ",?";
            sets += ",k" + std::to_string(k.field) + "=?" + std::to_string(i++);
        }
        // When several rows share the key, ORDER BY ... LIMIT 1 returns the one with the smallest
        // id.
        sqlite3_prepare_v2(db, "SELECT id,k8062,img FROM r10008 WHERE k8062=?1 ORDER BY k8062,id LIMIT 1", -1, &find,
                           nullptr);
        sqlite3_prepare_v2(db, ("UPDATE r10008 SET " + sets + " WHERE id=?" + std::to_string(i)).c_str(), -1, &update,
                           nullptr);
        sqlite3_prepare_v2(db, ("INSERT INTO r10008(" + cols + ") VALUES(" + vals + ")").c_str(), -1, &insert, nullptr);
        // All the seeding inserts commit together in one transaction.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int n = 0; n < kOrders; ++n)
        {
            ldb_order_info r = Row(n, 1);
            Bind(insert, r, 0);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~DirectDb()
    {
        sqlite3_finalize(find);
        sqlite3_finalize(update);
        sqlite3_finalize(insert);
        sqlite3_close(db);
        std::filesystem::remove_all(folder);
    }

    // Binds the image and its key bytes (and, for an update, the row id last).
    void Bind(sqlite3_stmt* s, const ldb_order_info& r, int64_t id)
    {
        // The record and key blobs are bound SQLITE_STATIC, so r and the strings in keys must stay
        // alive until the statement is stepped; they are replaced only by the next Bind.
        keys.clear();
        sqlite3_bind_blob(s, 1, &r, sizeof r, SQLITE_STATIC);
        int i = 2;
        for (const auto& k : rec->keys)
        {
            keys.push_back(kz::recordstore::EncodeKeyFromRecord(k, &r, sizeof r));
            sqlite3_bind_blob(s, i++, keys.back().data(), int(keys.back().size()), SQLITE_STATIC);
        }
        // An id of 0 means an insert, so no id is bound; otherwise the id goes to the parameter
        // after the last key, which matches the ?i the update was prepared with.
        if (id)
            sqlite3_bind_int64(s, i, id);
    }

    bool Find(double number, ldb_order_info* out, int64_t* id)
    {
        const ldb_order_key key{number, 1, {}, 0, 0, {}};
        const auto* kd = static_cast<const kz::recordstore::KeyDef*>(nullptr);
        // recordOfKey fills kd with the key's definition, and kd is then dereferenced.
        ldb::IndividualSchema().recordOfKey(ldb::KEY_OT_ORDER, &kd);
        const std::string k = kz::recordstore::EncodeKeyFromValue(*kd, &key, sizeof key);
        sqlite3_bind_blob(find, 1, k.data(), int(k.size()), SQLITE_STATIC);
        // Only the first matching row is read; the reset lets the statement be bound again on the
        // next call.
        const bool ok = sqlite3_step(find) == SQLITE_ROW;
        if (ok)
        {
            *id = sqlite3_column_int64(find, 0);
            // Copies exactly one ldb_order_info from the image column, which is the blob Bind
            // stored.
            std::memcpy(out, sqlite3_column_blob(find, 2), sizeof *out);
        }
        sqlite3_reset(find);
        return ok;
    }

    std::vector<std::string> keys;
};

void BM_ConfirmOrder_LocalDb(benchmark::State& state)
{
    LocalDb l;
    int n = 0;
    for (auto _ : state)
    {
        // For example, iteration 2005 confirms order number 5; each iteration adds one row, so the
        // table grows across the run.
        const double number = n++ % kOrders;
        const ldb_order_key key{number, 1, {}, 0, 0, {}};
        l.db.BeginTransaction(0);
        l.db.LDBRecLock(ldb::LDB_ORDER_TRADE, "w", 0);
        ldb_order_info cur{};
        l.db.ReadOrderTradeIndexB(&key, &cur, 0, 0);
        // Clearing marker demotes the current row before its new version, with state 2, is added.
        cur.marker = 0;
        l.db.RewriteOrdTrdLDB_Ptr_sIndexB(&key, &cur, 0, 0);
        ldb_order_info next = Row(number, 2);
        l.db.AddOrdConOutLDB(&next, 0, 0);
        l.db.EndTransaction(0);
    }
    state.SetItemsProcessed(state.iterations());
}

// The order sequence number stored as an order is sent (unconfirmed orders' record type).
// Argument: 1 as the individual database keeps it (the commit waits for the disk), 0 with the
// commit left to the system's write-back like every other record type.
void BM_StoreOrderSequenceNumber(benchmark::State& state)
{
    LocalDb l;
    if (state.range(0) == 0)
        l.db.GetDBSlot(0)->task->SetDurableTypes({});
    int32_t n = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(l.db.StoreUniqueSeqNo(++n, 0));
    state.SetItemsProcessed(state.iterations());
}

void BM_ConfirmOrder_DirectSqlite(benchmark::State& state)
{
    DirectDb d;
    int n = 0;
    for (auto _ : state)
    {
        const double number = n++ % kOrders;
        // BEGIN IMMEDIATE takes the write lock before the read, as LDBRecLock does on the
        // database-object side.
        sqlite3_exec(d.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        ldb_order_info cur{};
        int64_t id = 0;
        d.Find(number, &cur, &id);
        cur.marker = 0;
        // Binding the found id makes the update's WHERE id=? target the row that was just read.
        d.Bind(d.update, cur, id);
        sqlite3_step(d.update);
        sqlite3_reset(d.update);
        ldb_order_info next = Row(number, 2);
        d.Bind(d.insert, next, 0);
        sqlite3_step(d.insert);
        sqlite3_reset(d.insert);
        sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LookupOrder_LocalDb(benchmark::State& state)
{
    LocalDb l;
    int n = 0;
    for (auto _ : state)
    {
        const ldb_order_key key{double(n++ % kOrders), 1, {}, 0, 0, {}};
        ldb_order_info out{};
        benchmark::DoNotOptimize(l.db.ReadOrderTradeIndexB(&key, &out, 0));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LookupOrder_DirectSqlite(benchmark::State& state)
{
    DirectDb d;
    int n = 0;
    for (auto _ : state)
    {
        ldb_order_info out{};
        int64_t id = 0;
        benchmark::DoNotOptimize(d.Find(n++ % kOrders, &out, &id));
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(BM_ConfirmOrder_LocalDb);
// This benchmark runs once with waits_for_disk=1 and once with 0, and it measures real time
// because waiting on the disk uses little CPU.
BENCHMARK(BM_StoreOrderSequenceNumber)->ArgName("waits_for_disk")->Arg(1)->Arg(0)->UseRealTime();
BENCHMARK(BM_ConfirmOrder_DirectSqlite);
BENCHMARK(BM_LookupOrder_LocalDb);
BENCHMARK(BM_LookupOrder_DirectSqlite);
