// The capital-market master-file upload of 1,000 to 100,000 securities, each size beside its
// yardstick in the same run:
//  - the yardstick: the same security records (as the upload makes them of the file's lines)
//    inserted by plain SQLite, in one transaction, into a table the record store made (the same
//    columns and indexes), on a fresh database;
//  - the whole upload: reading, checking and splitting the file, the look-up and the add of every
//    record, the log, on a fresh database; its counter x_plain is its time over the yardstick's;
//  - the database work alone: the same lines handed to the security update directly, committed
//    in groups as the upload commits them.
#include "localdb/CRDMDB.h"
#include "localdb/CUploadLDB.h"
#include "localdb/LdbSchemas.h"
#include "localdb/LdbWriteGroup.h"
#include "platform/recordstore/Task.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string TempFolder()
{
    char tmpl[] = "/tmp/kz_upload_bench_XXXXXX";
    return mkdtemp(tmpl);
}

std::string SecurityLine(int token)
{
    std::string fields[54];
    fields[0] = std::to_string(token);
    fields[1] = "SYM" + std::to_string(token);
    fields[2] = "EQ";
    fields[3] = "0";
    fields[4] = "10.50";
    fields[6] = "100.00-200.00";
    fields[19] = "1";
    fields[20] = "5";
    fields[21] = "ACME INDUSTRIES LTD";
    fields[50] = "1000";
    fields[51] = "N";
    fields[52] = "1000";
    fields[53] = "INE000A01010";
    std::string s;
    for (const auto& f : fields)
        s += f + "|";
    return s;
}

// The master file of n securities, written once per size for the run.
struct Files
{
    std::string folder = TempFolder();
    explicit Files(int n)
    {
        std::ofstream out(folder + "/security.txt");
        out << "KOVACM master\r\n";
        for (int i = 1; i <= n; ++i)
            out << SecurityLine(i) << "\r\n";
    }
    ~Files() { std::filesystem::remove_all(folder); }
};

Files& MasterFiles(int n)
{
    static std::map<int, std::unique_ptr<Files>> files;
    auto& f = files[n];
    if (!f)
        f = std::make_unique<Files>(n);
    return *f;
}

// A fresh, empty common database.
struct CommonDb
{
    std::string folder = TempFolder();
    CRDMDB db;
    CommonDb()
    {
        db.InitTFS(folder.c_str());
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "b", folder.c_str(), -1);
    }
    ~CommonDb()
    {
        db.CloseThreadDatabases();
        std::filesystem::remove_all(folder);
    }
};

std::vector<CMSecurityEntry> Entries(int n)
{
    std::vector<CMSecurityEntry> entries(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        CUploadLDB::ParseCMSecurityLine(SecurityLine(i + 1), entries[static_cast<size_t>(i)]);
    return entries;
}

// The yardstick's time per round by size, for the ratio of the benchmarks after it.
std::map<int64_t, double>& PlainSeconds()
{
    static std::map<int64_t, double> seconds;
    return seconds;
}

void Ratio(benchmark::State& state, double seconds)
{
    const auto plain = PlainSeconds().find(state.range(0));
    if (plain != PlainSeconds().end() && plain->second > 0 && state.iterations() > 0)
        state.counters["x_plain"] = seconds / double(state.iterations()) / plain->second;
}

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_PlainSqliteInsertsOneTransaction(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<CMSecurityEntry> entries = Entries(n);
    std::vector<ldb_security_info> records(entries.size());
    CRDMDB loader;
    for (size_t i = 0; i < entries.size(); ++i)
        loader.LoadDBObjectSecurity(&records[i], &entries[i], 0);
    const kz::recordstore::RecordDef* rec = ldb::CommonSchema().record(ldb::LDB_SECURITY);
    std::string cols = "img", vals = "?";
    for (const auto& k : rec->keys)
    {
        cols += ",k" + std::to_string(k.field);
        vals += ",?";
    }
    const std::string insertSql =
        "INSERT INTO r" + std::to_string(ldb::LDB_SECURITY) + "(" + cols + ") VALUES(" + vals + ")";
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
        sqlite3_prepare_v2(db, insertSql.c_str(), -1, &insert, nullptr);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const auto& r : records)
        {
            keys.clear();
            sqlite3_bind_blob(insert, 1, &r, int(sizeof r), SQLITE_STATIC);
            int i = 2;
            for (const auto& k : rec->keys)
            {
                keys.push_back(kz::recordstore::EncodeKeyFromRecord(k, &r, sizeof r));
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
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_MasterFileUpload(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Files& files = MasterFiles(n);
    double seconds = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto common = std::make_unique<CommonDb>();
        state.ResumeTiming();
        const auto start = Clock::now();
        {
            CUploadLDB upload(files.folder, &common->db);
            if (upload.UploadCMSecurity() != 1)
                state.SkipWithError("upload stopped");
        }
        seconds += Since(start);
        state.PauseTiming();
        common.reset();
        state.ResumeTiming();
    }
    Ratio(state, seconds);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_SecurityUpdatesAlone(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<CMSecurityEntry> entries = Entries(n);
    double seconds = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto common = std::make_unique<CommonDb>();
        state.ResumeTiming();
        const auto start = Clock::now();
        {
            LdbWriteGroup group(common->db, {-1});
            for (int i = 0; i < n; ++i)
            {
                if (common->db.UpdateSecurityData(i + 1, &entries[static_cast<size_t>(i)], -2, nullptr) != 0)
                {
                    state.SkipWithError("update failed");
                    break;
                }
                group.MessageDone();
            }
        }
        seconds += Since(start);
        state.PauseTiming();
        common.reset();
        state.ResumeTiming();
    }
    Ratio(state, seconds);
    state.SetItemsProcessed(state.iterations() * n);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 10000, 50000, 100000})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}
} // namespace

// The yardstick runs first at every size, so the others can give their ratio to it.
BENCHMARK(BM_PlainSqliteInsertsOneTransaction)->Apply(Sizes);
BENCHMARK(BM_MasterFileUpload)->Apply(Sizes);
BENCHMARK(BM_SecurityUpdatesAlone)->Apply(Sizes);
