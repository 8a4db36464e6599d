// What the checks of the common database cost at 20,000 and 50,000 securities, each beside its
// yardstick in the same run:
//  - the quick check a logon's first open runs on the file at rest (kz::recordstore::CheckDatabaseFile,
//    CheckDepth::Quick, no connection of the process open on it), beside `PRAGMA quick_check` on a
//    plain read-only connection;
//  - the full check after the logon, on the file the program has open (CheckDepth::Full, a task
//    holding it), beside `PRAGMA integrity_check` on a plain read-only connection.
// The common database is made once per size through the security updates of a logon's download.
#include "localdb/CRDMDB.h"
#include "localdb/CUploadLDB.h"
#include "localdb/LdbSchemas.h"
#include "localdb/LdbWriteGroup.h"
#include "platform/recordstore/FileCheck.h"
#include "platform/recordstore/Task.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace
{
std::string TempFolder()
{
    char tmpl[] = "/tmp/kz_dbcheck_bench_XXXXXX";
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

// A common database holding n securities, closed, made once per size for the run.
struct Common
{
    std::string folder = TempFolder();
    std::string file = folder + "/ComKovaZoraDB/ComKovaZoraDB.db";
    explicit Common(int n)
    {
        CRDMDB db;
        db.InitTFS(folder.c_str());
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "b", folder.c_str(), -1);
        {
            LdbWriteGroup group(db, {-1});
            for (int i = 1; i <= n; ++i)
            {
                CMSecurityEntry e;
                CUploadLDB::ParseCMSecurityLine(SecurityLine(i), e);
                db.UpdateSecurityData(i, &e, -2, nullptr);
                group.MessageDone();
            }
        }
        db.CloseThreadDatabases();
    }
    ~Common() { std::filesystem::remove_all(folder); }
};

Common& CommonOf(int n)
{
    static std::map<int, std::unique_ptr<Common>> made;
    auto& c = made[n];
    if (!c)
        c = std::make_unique<Common>(n);
    return *c;
}

void SetCounters(benchmark::State& state, const std::string& file)
{
    state.counters["MB"] = double(std::filesystem::file_size(file)) / 1e6;
}

// A pragma's first answer on a plain read-only connection (immutable: the file is at rest).
void Plain(benchmark::State& state, const char* pragma)
{
    const Common& c = CommonOf(int(state.range(0)));
    const std::string uri = "file:" + c.file + "?immutable=1";
    for (auto _ : state)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, pragma, -1, &s, nullptr);
        if (sqlite3_step(s) != SQLITE_ROW || std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) != "ok")
            state.SkipWithError("not whole");
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    SetCounters(state, c.file);
}

void BM_PlainQuickCheck(benchmark::State& state)
{
    Plain(state, "PRAGMA quick_check");
}

void BM_PlainIntegrityCheck(benchmark::State& state)
{
    Plain(state, "PRAGMA integrity_check");
}

void BM_QuickCheckAtFirstOpen(benchmark::State& state)
{
    const Common& c = CommonOf(int(state.range(0)));
    for (auto _ : state)
        if (kz::recordstore::CheckDatabaseFile(c.file, kz::recordstore::CheckDepth::Quick).outcome !=
            kz::recordstore::FileCheck::Outcome::Whole)
            state.SkipWithError("not whole");
    SetCounters(state, c.file);
}

void BM_FullCheckOfTheOpenDatabase(benchmark::State& state)
{
    const Common& c = CommonOf(int(state.range(0)));
    kz::recordstore::Task holder;
    if (holder.Open(c.file, &ldb::CommonSchema()) != 0)
        state.SkipWithError("open failed");
    for (auto _ : state)
        if (kz::recordstore::CheckDatabaseFile(c.file, kz::recordstore::CheckDepth::Full).outcome !=
            kz::recordstore::FileCheck::Outcome::Whole)
            state.SkipWithError("not whole");
    holder.Close();
    SetCounters(state, c.file);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {20000, 50000})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
} // namespace

BENCHMARK(BM_PlainQuickCheck)->Apply(Sizes);
BENCHMARK(BM_QuickCheckAtFirstOpen)->Apply(Sizes);
BENCHMARK(BM_PlainIntegrityCheck)->Apply(Sizes);
BENCHMARK(BM_FullCheckOfTheOpenDatabase)->Apply(Sizes);
