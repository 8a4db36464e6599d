// The index value history as the index broadcasts store it (one value of one index a record,
// each looked up before it is added, in the write groups of the broadcasts' handler), at 1,000
// to 100,000 records, each size beside its yardstick in the same run: the same records inserted
// by plain SQLite, in one transaction, into a table the record store made (the same columns and
// index). Both on a fresh database; the store's counter x_plain is its time over the yardstick's.
#include "localdb/CRDMDB.h"
#include "localdb/LdbSchemas.h"
#include "localdb/LdbWriteGroup.h"
#include "platform/recordstore/Task.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

std::string TempFolder()
{
    char tmpl[] = "/tmp/kz_indexstore_bench_XXXXXX";
    return mkdtemp(tmpl);
}

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// n values of four indexes, a second apart, as the stored records (names trimmed, terminated).
std::vector<ldb_index_value_info> Values(int n)
{
    static const char* const names[] = {"KESTA", "KESTA BANK", "KESTA IT", "KESTA METAL"};
    std::vector<ldb_index_value_info> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        ldb_index_value_info& v = out[static_cast<size_t>(i)];
        std::strncpy(v.index_name, names[i % 4], sizeof v.index_name - 1);
        v.value = 1000000 + i;
        v.time = 700000000u + static_cast<uint32_t>(i / 4);
    }
    return out;
}

std::map<int64_t, double>& PlainSeconds()
{
    static std::map<int64_t, double> seconds;
    return seconds;
}

void BM_PlainSqliteInsertsOneTransaction(benchmark::State& state)
{
    const std::vector<ldb_index_value_info> values = Values(static_cast<int>(state.range(0)));
    const kz::recordstore::RecordDef* rec = ldb::CommonSchema().record(ldb::LDB_INDEX_VALUE);
    std::string cols = "img", vals = "?";
    for (const auto& k : rec->keys)
    {
        cols += ",k" + std::to_string(k.field);
        vals += ",?";
    }
    const std::string sql =
        "INSERT INTO " + kz::recordstore::TableName(ldb::LDB_INDEX_VALUE) + "(" + cols + ") VALUES(" + vals + ")";
    double seconds = 0;
    std::vector<std::string> keys;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string folder = TempFolder();
        {
            kz::recordstore::Task task;
            task.Open(folder + "/plain.db", &ldb::CommonSchema());
        }
        sqlite3* db = nullptr;
        sqlite3_open((folder + "/plain.db").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        const auto start = Clock::now();
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const auto& v : values)
        {
            keys.clear();
            sqlite3_bind_blob(insert, 1, &v, int(sizeof v), SQLITE_STATIC);
            int i = 2;
            for (const auto& k : rec->keys)
            {
                keys.push_back(kz::recordstore::EncodeKeyFromRecord(k, &v, sizeof v));
                sqlite3_bind_blob(insert, i++, keys.back().data(), int(keys.back().size()), SQLITE_STATIC);
            }
            if (sqlite3_step(insert) != SQLITE_DONE)
                state.SkipWithError("insert refused");
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
        seconds += Since(start);
        state.PauseTiming();
        sqlite3_close(db);
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    PlainSeconds()[state.range(0)] = seconds / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_IndexValuesStored(benchmark::State& state)
{
    const std::vector<ldb_index_value_info> values = Values(static_cast<int>(state.range(0)));
    double seconds = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string folder = TempFolder();
        auto db = std::make_unique<CRDMDB>();
        db->InitTFS(folder.c_str());
        db->OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "b", folder.c_str(), -1);
        state.ResumeTiming();
        const auto start = Clock::now();
        {
            LdbWriteGroup group(*db, {-1});
            for (const auto& v : values)
            {
                if (db->AddIndexValuesToLDB(v) != 0)
                {
                    state.SkipWithError("store refused");
                    break;
                }
                group.MessageDone();
            }
        }
        seconds += Since(start);
        state.PauseTiming();
        db->CloseThreadDatabases();
        db.reset();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    const auto plain = PlainSeconds().find(state.range(0));
    if (plain != PlainSeconds().end() && plain->second > 0)
        state.counters["x_plain"] = seconds / double(state.iterations()) / plain->second;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 10000, 100000})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}
} // namespace

// The yardstick runs first at every size, so the store can give its ratio to it.
BENCHMARK(BM_PlainSqliteInsertsOneTransaction)->Apply(Sizes);
BENCHMARK(BM_IndexValuesStored)->Apply(Sizes);
