// The store worker's broadcast stores at the market's open: the demo exchange's best prices
// (two securities a message), depth (one a message) and index values for 500 securities of each
// market, posted to the inquiry store and the index store in bursts of 1, 16 and 64 messages (the
// broadcast worker hands a read's messages over at once) and carried out in one thread, as worker
// 4 does. A burst that runs the queue dry leaves the shared write group open until its time is up
// (20 ms), as in the flood, so the bursts of those 20 ms share one commit and a picture rewritten in
// several of them is written once; the yardstick below commits once a burst.
//
// Yardstick in the same run: the same rows as plain SQLite upserts (one prepared statement, one
// transaction a burst). Counter x_plain: the stores' time a message over the yardstick's.
#include <benchmark/benchmark.h>

#include "benchmain.h"
#include "DemoFeed.h"
#include "LogonService.h"
#include "depth/CInqDBHandler.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "tickers/CIndexDBHandler.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSecurities = 500;
constexpr int kRounds = 8;

struct StoreMessage {
    testhost::Bytes bytes;
    int market = 0;
    bool index = false;
};

std::vector<std::vector<uint32_t>> Tokens()
{
    std::vector<std::vector<uint32_t>> tokens;
    for (int m = 0; m < 2; ++m) {
        std::vector<uint32_t> t;
        for (const auto& s : testhost::LogonService::MakeSecurities(m, kSecurities, 0))
            t.push_back(uint32_t(s.token));
        tokens.push_back(std::move(t));
    }
    return tokens;
}

bool ForTheStores(int16_t code)
{
    return code == TC_BCAST_ONLY_MBP || code == TC_BCAST_ONLY_MBP_2 || code == TC_BCAST_MBO_MBP_UPDATE ||
           code == TC_BCAST_MBO_MBP_UPDATE_2 || code == TC_BCAST_INDICES;
}

// The rounds' messages bound for the stores, in the order the feed sends them.
std::vector<StoreMessage> Messages(const std::vector<std::vector<uint32_t>>& tokens)
{
    testhost::DemoFeed feed(tokens);
    std::vector<StoreMessage> out;
    for (int r = 0; r < kRounds; ++r) {
        feed.Step();
        for (int m = 0; m < 2; ++m)
            for (testhost::Bytes& b : feed.Messages(m, 700000000u + uint32_t(r))) {
                const int16_t code = hostmsg::GetTransactionCode(b.data());
                if (ForTheStores(code))
                    out.push_back({std::move(b), m, code == TC_BCAST_INDICES});
            }
    }
    return out;
}

struct Stores {
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString();
    CRDMDB db;
    CKovaPlusDB* old = GetKovaPlusDB();
    CInqDBHandler inquiry;
    CIndexDBHandler index;
    std::vector<std::vector<uint32_t>> tokens = Tokens();
    std::vector<StoreMessage> messages = Messages(tokens);
    bool ok = false;
    Stores()
    {
        db.InitTFS(folder.c_str());
        ok = db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", folder.c_str(), -1) == 0;
        for (size_t m = 0; ok && m < tokens.size(); ++m)
            for (uint32_t t : tokens[m]) {
                ldb_security_info s{};
                s.token = int32_t(t);
                std::snprintf(s.instrument_name, sizeof s.instrument_name, "%s", "EQUITY");
                std::snprintf(s.symbol, sizeof s.symbol, "SEC%07u", t);
                std::snprintf(s.series, sizeof s.series, "%s", m == 0 ? "EQ" : "SL");
                s.expiry_date = -1;
                ok = db.UpdtSecInLDB(s, 0) == 0;
            }
        SetKovaPlusDB(&db);
        inquiry.CreateEndpoint();
        index.CreateEndpoint();
    }
    ~Stores()
    {
        inquiry.DestroyWindow();
        index.DestroyWindow();
        SetKovaPlusDB(old);
        db.CloseThreadDatabases();
    }
    void Post(const StoreMessage& m)
    {
        KzWindow* to = m.index ? static_cast<KzWindow*>(&index) : static_cast<KzWindow*>(&inquiry);
        gApp.m_Utility.PostBlockToWindow(to, WM_DATA_BLOCK, u16(m.market), m.bytes.data(), i16(m.bytes.size()));
    }
};

Stores* g_stores = nullptr;
const bool g_registered = kzbench::ForTheRun(g_stores);

std::map<int64_t, double>& PlainSeconds()
{
    static std::map<int64_t, double> s;
    return s;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_StoresFlood(benchmark::State& state)
{
    if (!g_stores || !g_stores->ok) {
        state.SkipWithError("the local database did not open");
        return;
    }
    const size_t burst = size_t(state.range(0));
    const std::vector<StoreMessage>& all = g_stores->messages;
    size_t n = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < burst; ++i)
            g_stores->Post(all[n++ % all.size()]);
        kz::PumpMessages();
        seconds += Seconds(std::chrono::steady_clock::now() - start);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(burst));
    const double perMessage = seconds / double(state.iterations() * burst);
    if (const auto it = PlainSeconds().find(state.range(0)); it != PlainSeconds().end() && it->second > 0)
        state.counters["x_plain"] = perMessage / it->second;
    state.counters["us_a_message"] = perMessage * 1e6;
    // The rows really went in: every security of the first market has a picture.
    int stored = 0;
    for (uint32_t t : g_stores->tokens[0]) {
        ldb_market_info row{};
        stored += g_stores->db.GetMktInfoTok(int32_t(t), &row) == 0 && row.last_traded_price != 0 ? 1 : 0;
    }
    state.counters["stored"] = double(stored) / double(g_stores->tokens[0].size());
}

// The yardstick: the rows of the same messages as plain upserts keyed by token and book.
void BM_PlainSqliteUpserts(benchmark::State& state)
{
    if (!g_stores) {
        state.SkipWithError("no messages");
        return;
    }
    std::vector<std::vector<ldb_market_info>> rows;
    for (const StoreMessage& m : g_stores->messages) {
        std::vector<ldb_market_info> r;
        const int16_t code = hostmsg::GetTransactionCode(m.bytes.data());
        if (code == TC_BCAST_ONLY_MBP || code == TC_BCAST_ONLY_MBP_2) {
            const size_t size = m.market == 0 ? 258 : 214;
            const int count = (m.bytes[38] << 8) | m.bytes[39];
            for (int i = 0; i < count; ++i) {
                ldb_market_info row{};
                CInqDBHandler::FillFromBestPriceRecord(&row, m.bytes.data() + 40 + size_t(i) * size, m.market);
                r.push_back(row);
            }
        } else if (!m.index) {
            ldb_market_info row{};
            CInqDBHandler::FillFromOrderDepth(&row, m.bytes.data(), m.market);
            r.push_back(row);
        }
        rows.push_back(std::move(r));
    }
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open((dir.path().toStdString() + "/plain.db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE mkt(token INTEGER, book INTEGER, img BLOB, PRIMARY KEY(token, book))", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO mkt(token, book, img) VALUES(?1, ?2, ?3)", -1, &upsert, nullptr);
    const size_t burst = size_t(state.range(0));
    size_t n = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (size_t i = 0; i < burst; ++i)
            for (const ldb_market_info& row : rows[n++ % rows.size()]) {
                sqlite3_bind_int(upsert, 1, row.token);
                sqlite3_bind_int(upsert, 2, row.book_type);
                sqlite3_bind_blob(upsert, 3, &row, int(sizeof row), SQLITE_STATIC);
                sqlite3_step(upsert);
                sqlite3_reset(upsert);
            }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        seconds += Seconds(std::chrono::steady_clock::now() - start);
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    PlainSeconds()[state.range(0)] = seconds / double(state.iterations() * burst);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(burst));
}

BENCHMARK(BM_PlainSqliteUpserts)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoresFlood)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

} // namespace
