// The capital-market master-file upload of 50,000 securities (reading, checking and splitting
// the file, the look-up and the add of every record, the log) next to the database work alone:
// the same records handed to the security update directly, in the same run, each on a fresh
// database.
#include "localdb/CRDMDB.h"
#include "localdb/CUploadLDB.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kSecurities = 50000;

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

struct Files
{
    std::string folder = TempFolder();
    Files()
    {
        std::ofstream out(folder + "/security.txt");
        out << "KOVACM master\r\n";
        for (int i = 1; i <= kSecurities; ++i)
            out << SecurityLine(i) << "\r\n";
    }
    ~Files() { std::filesystem::remove_all(folder); }
};

Files& MasterFiles()
{
    static Files files;
    return files;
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

void BM_MasterFileUpload(benchmark::State& state)
{
    Files& files = MasterFiles();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto common = std::make_unique<CommonDb>();
        state.ResumeTiming();
        CUploadLDB upload(files.folder, &common->db);
        if (upload.UploadCMSecurity() != 1)
            state.SkipWithError("upload stopped");
        state.PauseTiming();
        common.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSecurities);
}

void BM_SecurityUpdatesAlone(benchmark::State& state)
{
    std::vector<CMSecurityEntry> entries(kSecurities);
    for (int i = 0; i < kSecurities; ++i)
        CUploadLDB::ParseCMSecurityLine(SecurityLine(i + 1), entries[static_cast<size_t>(i)]);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto common = std::make_unique<CommonDb>();
        state.ResumeTiming();
        for (int i = 0; i < kSecurities; ++i)
            if (common->db.UpdateSecurityData(i + 1, &entries[static_cast<size_t>(i)], -2, nullptr) != 0)
            {
                state.SkipWithError("update failed");
                break;
            }
        state.PauseTiming();
        common.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSecurities);
}
} // namespace

BENCHMARK(BM_MasterFileUpload)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SecurityUpdatesAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
