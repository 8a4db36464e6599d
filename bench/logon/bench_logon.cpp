// The capital market's local-database update during logon when the host brings 50,000
// securities:
//  - the update stream: the host's answer to the local-database update request (7307, 7306,
//    18720 and their 7304 envelopes, 18130 ... 7308) from the socket through the interactive
//    window (worker 2) to a stand-in of the logon window, which receives every message;
//  - the database work alone: the same 50,000 security records written through the database
//    interface directly, in the same run.
// Together they bound a logon's update: the conversation converts each message it receives into
// one of these writes.
//  - the whole update: the same stream handed to the capital market's logon conversation, as the
//    logon window hands it, from the socket to the last write committed;
//  - the yardstick: the same security records inserted by plain SQLite into a table of the
//    same layout (image and key columns, the same indexes) in one transaction.
// The whole update and its yardstick run at 1,000, 10,000, 50,000 and 100,000 securities; the
// whole update's counter x_plain is its time over the yardstick's, taken beside each of its rounds
// (three runs just before and three just after; the median of the rounds' ratios).
//  - the logon window's update: the same stream received by the real logon window (CLogon), whose
//    reply handling hands each reply to its own conversation and checks the security table with
//    the session's real check, then the symbol lists refilled once as at the logon's end; once
//    into an empty table (a first logon) and once into a table that already holds the securities
//    (every later logon), at 1,000, 10,000 and 50,000 securities, beside the same yardstick.
#include <benchmark/benchmark.h>

#include "benchmain.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "session/CAppSession.h"
#include "localdb/CRDMDB.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"
#include "LogonService.h"
#include "hostcomm/NetworkWindows.h"
#include "platform/KzServices.h"
#include "TestHost.h"
#include "TestUsers.h"
#include "settings/AppSettingsFields.h"
#include "settings/UtilLog.h"
#include "settings/KzSettings.h"
#include "localdb/LdbSchemas.h"
#include "localdb/LdbWriteGroup.h"
#include "logon/LogonConversation.h"
#include "platform/recordstore/Task.h"
#include "logon/CLogon.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/MdiHost.h"
#include "platform/KzMessageBox.h"

#include <QComboBox>
#include <QMdiArea>

#include <sqlite3.h>

#include <filesystem>
#include "session/CKPlusThread.h"
#include "session/CThreadWnd.h"
#include "platform/KzWindowMessages.h"

namespace {

using testhost::LogonService;
using testhost::TestHost;

constexpr int kSecurities = 50000;
constexpr int kParticipants = 500;
constexpr int kWaitMs = 600000;

// The logon window as far as the replies go: counts them and the ends of the update stream.
class LogonStandIn : public KzWindow
{
public:
    LogonStandIn() { CreateEndpoint(QStringLiteral("logon")); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_DATA_BLOCK)
            return KzWindow::WindowProc(message, wParam, lParam);
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* p, std::size_t n) {
            ++received;
            if (n >= 38 && hostmsg::GetTransactionCode(p) == testhost::logon::kUpdateEnd)
                ++streamsEnded;
        });
        return 1;
    }
    long long received = 0;
    int streamsEnded = 0;
};

// The logon window as far as the update goes: every reply to the market's conversation, and the
// end of what has arrived told to it, as the logon window does.
class LogonWindowStandIn : public KzWindow
{
public:
    LogonWindowStandIn() { CreateEndpoint(QStringLiteral("logon window")); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_DATA_BLOCK)
            return KzWindow::WindowProc(message, wParam, lParam);
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* p, std::size_t n) {
            const bool end = n >= 38 && hostmsg::GetTransactionCode(p) == testhost::logon::kUpdateEnd;
            // The block is this window's own copy, as the logon window hands it.
            helper->ProcessReply(const_cast<unsigned char*>(p), n);
            if (end)
                ++streamsEnded;
        });
        kz::Msg next{};
        if (!kz::PeekPostedMessage(GetSafeHwnd(), WM_DATA_BLOCK, WM_DATA_BLOCK, &next))
            helper->EndOfDelivery();
        return 1;
    }
    std::unique_ptr<CLogonHelper> helper = CreateLogonHelper(0);
    int streamsEnded = 0;
};

struct Terminal
{
    QTemporaryDir dir;
    // The workers make the real network windows, as in the terminal.
    NetworkWindowFactory networkWindows;
    kz::Installed<kz::ThreadWindowFactory> networkWindowsIn{&networkWindows};
    std::string folder;
    TestHost host{2};
    testhost::TestUsers users;
    std::unique_ptr<LogonService> service;
    CRDMDB db;
    std::unique_ptr<LogonStandIn> logon;
    std::unique_ptr<LogonWindowStandIn> logonWindow;
    uint32_t updateTime = 700000000;

    Terminal()
    {
        RegisterDataBlockMessages();
        kz::Settings::setStorageFolder(dir.path());
        UtilLog::SetAppLogFile(dir.filePath("appln.log"));
        gApp.ResetForTest();
        folder = dir.path().toStdString();

        service = std::make_unique<LogonService>(host, users);
        service->ChangeMarket(0, [&](LogonService::MarketSetup& s) {
            s.securities = LogonService::MakeSecurities(0, kSecurities, updateTime);
            s.participants = LogonService::MakeParticipants(kParticipants, updateTime);
        });
        host.Start();

        db.InitTFS(folder.c_str());
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", folder.c_str(), -1);
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "User1001", "s", "x", folder.c_str(), 0);
        SetKovaPlusDB(&db);
        gApp.m_pDB = &db;

        gApp.BuildRoutingTables();
        CONNECTION_SETTINGS& s = gApp.m_Config[0].m_ConnectionSettings;
        s = CONNECTION_SETTINGS{};
        SetRecordField(s.InteractiveProtocol, QStringLiteral("TCP"));
        SetRecordField(s.InteractiveIPAddress, QStringLiteral("127.0.0.1"));
        SetRecordField(s.InteractiveTCPPort, QString::number(host.InteractivePort(0)));
        SetRecordField(s.LocalIPAddress, QStringLiteral("127.0.0.1"));
        SetRecordField(s.LocalAddress, QStringLiteral("KZBENCH01"));
        host.SetInvitationPolicy(0, 5, 1);

        logon = std::make_unique<LogonStandIn>();
        gApp.RegisterWindow(1, logon.get());
        logonWindow = std::make_unique<LogonWindowStandIn>();
        CKPlusThread::StartWorker(2);
        kz::SendMessage(gApp.GetThreadWindow(2), WM_THREAD_START_INTERACTIVE, 0, 0);
    }

    ~Terminal()
    {
        gApp.RemoveRegisteredWindow(1, logon.get());
        gApp.RemoveRegisteredWindow(1, logonWindow.get());
        for (int i = 1; i < kThreadSlotCount; ++i)
            if (gApp.GetThread(i))
                CKPlusThread::StopWorker(i);
        CThreadWnd::ClearCreators();
        host.Stop();
        service.reset();
        kz::PumpMessages();
        logon->DestroyWindow();
        logonWindow->helper.reset();
        logonWindow->DestroyWindow();
        db.CloseThreadDatabases();
        SetKovaPlusDB(nullptr);
        gApp.m_pDB = nullptr;
    }
};

Terminal* g_terminal = nullptr;

// The host brings n securities (the benchmarks by size set theirs before they measure).
void SetSecurities(Terminal& t, int n)
{
    if (int(t.service->Market(0).securities.size()) == n)
        return;
    t.service->ChangeMarket(0, [&](LogonService::MarketSetup& s) {
        s.securities = LogonService::MakeSecurities(0, n, t.updateTime);
    });
}

using Clock = std::chrono::steady_clock;

std::vector<ldb_security_info> SecurityRecords(const Terminal& t);

void BM_UpdateStreamSocketToLogonWindow(benchmark::State& state)
{
    Terminal& t = *g_terminal;
    testhost::logon::LdbUpdateRequest request;  // from the beginning: every record
    const std::vector<uint8_t> message = testhost::logon::BuildLdbUpdateRequest(request);
    for (auto _ : state) {
        const int before = t.logon->streamsEnded;
        if (gApp.m_Utility.PostBlockToWindow(gApp.GetNetworkWindow(0).hWnd, WM_HOST_REQUEST, 0, message.data(),
                                             i16(message.size())) != 1) {
            state.SkipWithError("the request could not be posted");
            break;
        }
        if (!kz::PumpUntil([&] { return t.logon->streamsEnded > before; }, kWaitMs)) {
            state.SkipWithError("the update stream did not end");
            break;
        }
    }
    state.counters["messages"] = double(t.service->Log(0).updateMessages);
    state.SetItemsProcessed(state.iterations() * kSecurities);
}
BENCHMARK(BM_UpdateStreamSocketToLogonWindow)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SecurityRecordsStoredDirectly(benchmark::State& state)
{
    Terminal& t = *g_terminal;
    std::vector<ldb_security_info> records = SecurityRecords(t);
    for (auto _ : state) {
        state.PauseTiming();
        ++t.updateTime;
        for (auto& r : records)
            r.update_time = t.updateTime;
        state.ResumeTiming();
        for (const auto& r : records)
            t.db.UpdtSecInLDB(r, 0);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(records.size()));
}
BENCHMARK(BM_SecurityRecordsStoredDirectly)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The records as the conversation makes them of the host's 18720 messages.
std::vector<ldb_security_info> SecurityRecords(const Terminal& t)
{
    std::vector<ldb_security_info> records;
    for (const auto& h : t.service->Market(0).securities) {
        ldb_security_info r{};
        r.token = h.token;
        std::strncpy(r.symbol, h.symbol.c_str(), sizeof r.symbol - 1);
        std::strncpy(r.series, h.series.c_str(), sizeof r.series - 1);
        std::strncpy(r.company_name, h.companyName.c_str(), sizeof r.company_name - 1);
        std::strncpy(r.isin, h.isin.c_str(), sizeof r.isin - 1);
        for (int k = 0; k < 4; ++k) {
            r.market[k].eligibility = '1';
            r.market[k].status = h.status[size_t(k)];
        }
        r.regular_lot = int32_t(h.boardLot);
        r.tick_size = int32_t(h.tickSize);
        r.amount = h.amount;
        r.face_value = int32_t(h.faceValue);
        r.update_time = h.lastUpdateTime;
        records.push_back(r);
    }
    return records;
}

// The yardstick: the same records inserted by plain SQLite, in one transaction, into a table the
// record store made (so the same columns and indexes), emptied before every round.
class PlainInserts
{
public:
    PlainInserts(Terminal& t, std::vector<ldb_security_info> records) : m_records(std::move(records))
    {
        const std::string path = t.folder + "/plain/plain.db";
        {
            kz::recordstore::Task task;
            task.Open(path, &ldb::CommonSchema());
        }
        m_rec = ldb::CommonSchema().record(ldb::LDB_SECURITY);
        sqlite3_open(path.c_str(), &m_db);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        std::string cols = "img", vals = "?";
        for (const auto& k : m_rec->keys) {
            cols += ",k" + std::to_string(k.field);
            vals += ",?";
        }
        m_table = "r" + std::to_string(ldb::LDB_SECURITY);
        sqlite3_prepare_v2(m_db, ("INSERT INTO " + m_table + "(" + cols + ") VALUES(" + vals + ")").c_str(), -1, &m_insert,
                           nullptr);
    }
    ~PlainInserts()
    {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }
    PlainInserts(const PlainInserts&) = delete;
    PlainInserts& operator=(const PlainInserts&) = delete;

    // Empties the table (not timed), then one transaction of every insert; its seconds, -1 when an
    // insert was refused.
    double Once()
    {
        sqlite3_exec(m_db, ("DELETE FROM " + m_table).c_str(), nullptr, nullptr, nullptr);
        const auto start = Clock::now();
        bool refused = false;
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const auto& r : m_records) {
            m_keys.clear();
            sqlite3_bind_blob(m_insert, 1, &r, int(sizeof r), SQLITE_STATIC);
            int i = 2;
            for (const auto& k : m_rec->keys) {
                m_keys.push_back(kz::recordstore::EncodeKeyFromRecord(k, &r, sizeof r));
                sqlite3_bind_blob(m_insert, i++, m_keys.back().data(), int(m_keys.back().size()), SQLITE_STATIC);
            }
            refused = refused || sqlite3_step(m_insert) != SQLITE_DONE;
            sqlite3_reset(m_insert);
        }
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return refused ? -1 : seconds;
    }

private:
    std::vector<ldb_security_info> m_records;
    const kz::recordstore::RecordDef* m_rec = nullptr;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    std::string m_table;
    std::vector<std::string> m_keys;
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// The ratio of a measured path to the yardstick taken beside each of its rounds: the yardstick
// runs kAround times just before a round and kAround times just after it (neither timed with the
// round), the round's ratio is its time over the median of those runs, and the ratio reported is
// the median of the rounds' ratios. A change of the machine's load between the yardstick's runs
// and the path's thus moves both.
class InterleavedYardstick
{
public:
    static constexpr int kAround = 3;
    explicit InterleavedYardstick(Terminal& t) : m_plain(t, SecurityRecords(t)) {}
    // Before a round: the yardstick's runs (call with the timing paused).
    bool Before() { return Runs(m_before); }
    // After a round of `seconds`: the yardstick's runs, and the round's ratio.
    bool After(double seconds)
    {
        std::vector<double> around = m_before;
        if (!Runs(around))
            return false;
        const double plain = Median(around);
        m_all.insert(m_all.end(), around.begin(), around.end());
        if (plain > 0)
            m_ratios.push_back(seconds / plain);
        m_before.clear();
        return true;
    }
    void Report(benchmark::State& state) const
    {
        if (m_ratios.empty())
            return;
        state.counters["x_plain"] = Median(m_ratios);
        state.counters["x_plain_low"] = *std::min_element(m_ratios.begin(), m_ratios.end());
        state.counters["x_plain_high"] = *std::max_element(m_ratios.begin(), m_ratios.end());
        state.counters["plain_ms"] = 1000.0 * Median(m_all);
        state.counters["plain_runs"] = double(m_all.size());
    }

private:
    bool Runs(std::vector<double>& into)
    {
        for (int i = 0; i < kAround; ++i) {
            const double s = m_plain.Once();
            if (s < 0)
                return false;
            into.push_back(s);
        }
        return true;
    }
    PlainInserts m_plain;
    std::vector<double> m_before, m_all, m_ratios;
};

// The whole local-database update of the logon: the request posted, the host's stream read,
// routed and carried out by the conversation, until the end of the stream has been handled
// (its records are committed by then).
void BM_LocalDbUpdateSocketToLastCommit(benchmark::State& state)
{
    Terminal& t = *g_terminal;
    const int n = int(state.range(0));
    SetSecurities(t, n);
    gApp.RemoveRegisteredWindow(1, t.logon.get());
    gApp.RegisterWindow(1, t.logonWindow.get());
    testhost::logon::LdbUpdateRequest request; // from the beginning: every record
    const std::vector<uint8_t> message = testhost::logon::BuildLdbUpdateRequest(request);
    // The stream arrives faster than the conversation stores it: the GUI thread's queue holds it
    // all (the platform's usual limit would refuse part of it).
    const std::size_t limit = kz::PostQueueLimit();
    kz::SetPostQueueLimit(4 * kSecurities);
    int file = -1;
    for (const auto& [number, type] : ldb::CommonSchema().dataFiles)
        if (type == ldb::LDB_SECURITY)
            file = number;
    InterleavedYardstick yardstick(t);
    for (auto _ : state) {
        state.PauseTiming();
        if (!yardstick.Before()) {
            state.SkipWithError("the yardstick's insert was refused");
            break;
        }
        // A first logon: the securities are inserted, as the yardstick inserts them.
        {
            kz::recordstore::Task task;
            task.Open(t.folder + "/ComKovaZoraDB/ComKovaZoraDB.db", &ldb::CommonSchema());
            task.TrBegin("empty");
            task.InitFile(file);
            task.TrEnd();
        }
        const int before = t.logonWindow->streamsEnded;
        state.ResumeTiming();
        const auto start = Clock::now();
        if (gApp.m_Utility.PostBlockToWindow(gApp.GetNetworkWindow(0).hWnd, WM_HOST_REQUEST, 0, message.data(),
                                             i16(message.size())) != 1) {
            state.SkipWithError("the request could not be posted");
            break;
        }
        if (!kz::PumpUntil([&] { return t.logonWindow->streamsEnded > before; }, kWaitMs)) {
            state.SkipWithError("the update stream did not end");
            break;
        }
        const double round = std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        kz::PumpUntil([] { return false; }, 300); // the conversation's next step, before the yardstick
        if (!yardstick.After(round)) {
            state.SkipWithError("the yardstick's insert was refused");
            break;
        }
        state.ResumeTiming();
    }
    kz::PumpUntil([] { return false; }, 300); // the conversation's next step, after the measure
    kz::SetPostQueueLimit(limit);
    ldb_security_info last{};
    if (t.db.GetSecurityInfo(t.service->Market(0).securities.back().token, &last) != 0)
        state.SkipWithError("the last security is not stored");
    gApp.RemoveRegisteredWindow(1, t.logonWindow.get());
    gApp.RegisterWindow(1, t.logon.get());
    yardstick.Report(state);
    state.SetItemsProcessed(state.iterations() * n);
    SetSecurities(t, kSecurities);
}

// The database work alone as the update now does it: the same writes, committed in groups.
void BM_SecurityRecordsStoredInGroups(benchmark::State& state)
{
    Terminal& t = *g_terminal;
    std::vector<ldb_security_info> records = SecurityRecords(t);
    for (auto _ : state) {
        state.PauseTiming();
        ++t.updateTime;
        for (auto& r : records)
            r.update_time = t.updateTime;
        state.ResumeTiming();
        LdbWriteGroup group(t.db, {-1, 0});
        for (const auto& r : records) {
            t.db.UpdtSecInLDB(r, 0);
            group.MessageDone();
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(records.size()));
}
BENCHMARK(BM_SecurityRecordsStoredInGroups)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The yardstick alone, at each size.
void BM_PlainSqliteInsertsOneTransaction(benchmark::State& state)
{
    Terminal& t = *g_terminal;
    SetSecurities(t, int(state.range(0)));
    double seconds = 0;
    {
        PlainInserts plain(t, SecurityRecords(t));
        for (auto _ : state) {
            // The transaction alone: the table's emptying before it is not timed.
            const double s = plain.Once();
            if (s < 0)
                state.SkipWithError("insert refused");
            state.SetIterationTime(std::max(s, 0.0));
            seconds += s;
        }
        state.SetItemsProcessed(state.iterations() * int64_t(SecurityRecords(t).size()));
    }
    if (state.iterations() > 0)
        state.counters["plain_ms"] = 1000.0 * seconds / double(state.iterations());
    SetSecurities(t, kSecurities);
}

// By size: the yardstick alone at every size (its time, for the record), then the whole update,
// whose ratio (x_plain) is to the yardstick taken beside each of its rounds.
void PlainSizes(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 10000, kSecurities, 100000})
        b->Arg(n);
    b->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PlainSqliteInsertsOneTransaction)->Apply(PlainSizes);
// More rounds where a round is short: each round's ratio has its own yardstick, and the median
// of more of them moves less with a moment's load.
int RoundsAt(int n) { return n <= 1000 ? 9 : n <= 10000 ? 5 : 3; }
BENCHMARK(BM_LocalDbUpdateSocketToLastCommit)->Arg(1000)->Iterations(RoundsAt(1000))->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalDbUpdateSocketToLastCommit)->Arg(10000)->Iterations(RoundsAt(10000))->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalDbUpdateSocketToLastCommit)->Arg(kSecurities)->Iterations(RoundsAt(kSecurities))->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalDbUpdateSocketToLastCommit)->Arg(100000)->Iterations(RoundsAt(100000))->UseRealTime()->Unit(benchmark::kMillisecond);

// The logon window itself, as the factory makes it, noting the ends of the update stream it has
// handled.
class CountingLogon : public CLogon
{
public:
    LRESULT OnHostReply(WPARAM wParam, LPARAM lParam) override
    {
        // A look at the reply's code, leaving the block to the window.
        bool end = false;
        void* data = nullptr;
        HGLOBAL block = reinterpret_cast<HGLOBAL>(lParam);
        if (block && CUtilBlocks::LockBlock(block, &data) && data) {
            end = kz::GlobalSize(block) >= 38 &&
                  hostmsg::GetTransactionCode(static_cast<const uint8_t*>(data)) == testhost::logon::kUpdateEnd;
            CUtilBlocks::UnlockBlock(block);
        }
        ++replies;
        const LRESULT r = CLogon::OnHostReply(wParam, lParam);
        if (end)
            ++streamsEnded;
        return r;
    }
    static int streamsEnded;
    static long long replies; // every reply the window was handed
};
int CountingLogon::streamsEnded = 0;
long long CountingLogon::replies = 0;

// The logon window in an MDI area of its own, in place of the stand-ins for one benchmark.
struct RealLogonWindow
{
    QMdiArea area;
    CSimpleMdiHost host{&area};
    CMDIChild* frame = nullptr;
    CLogon* view = nullptr;

    explicit RealLogonWindow(Terminal& t) : m_t(t)
    {
        gApp.RemoveRegisteredWindow(1, t.logon.get());
        area.setGeometry(0, 0, 1024, 768);
        CMdiHost::Set(&host);
        gApp.m_fXFactor = gApp.m_fYFactor = 1.0f;
        RegisterViewClass(CLogon::kWindowType, "CLogon", [] { return static_cast<CMDIChildView*>(new CountingLogon); });
        frame = CAppFactory().CreateLogonWindow(TRUE);
        view = dynamic_cast<CLogon*>(gApp.GetTaskInfo(CLogon::kWindowType, 0).pWnd);
        // The session's check reads the common database of the user-interface thread.
        gApp.m_bCommonDBOpen = 1;
    }
    ~RealLogonWindow()
    {
        if (frame)
            frame->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kz::PumpMessages();
        RegisterLogonView();
        CMdiHost::Set(nullptr);
        gApp.m_bCommonDBOpen = 0;
        gApp.RegisterWindow(1, m_t.logon.get());
    }
    Terminal& m_t;
};

// The update of a logon through the real logon window: the host's stream for n securities, each
// reply handled by the window (its conversation stores it; the window checks the security table
// as it does during a logon), then the symbol lists refilled once, as at the end of the logon.
// `stored`: the table already holds the n securities (every logon after the first), else it is
// emptied before each round (a first logon, whose check finds no security and says so).
void LogonWindowUpdate(benchmark::State& state, bool stored)
{
    Terminal& t = *g_terminal;
    const int n = int(state.range(0));
    SetSecurities(t, n);
    RealLogonWindow window(t);
    if (!window.view) {
        state.SkipWithError("the logon window could not be made");
        return;
    }
    kz::MessageBoxRecorder boxes; // the first logon's "No Security in LDB" box, answered at once
    testhost::logon::LdbUpdateRequest request; // from the beginning: every record
    const std::vector<uint8_t> message = testhost::logon::BuildLdbUpdateRequest(request);
    const std::size_t limit = kz::PostQueueLimit();
    kz::SetPostQueueLimit(4 * kSecurities);
    int file = -1;
    for (const auto& [number, type] : ldb::CommonSchema().dataFiles)
        if (type == ldb::LDB_SECURITY)
            file = number;
    const auto emptyTable = [&] {
        kz::recordstore::Task task;
        task.Open(t.folder + "/ComKovaZoraDB/ComKovaZoraDB.db", &ldb::CommonSchema());
        task.TrBegin("empty");
        task.InitFile(file);
        task.TrEnd();
    };
    const auto runUpdate = [&] {
        const int before = CountingLogon::streamsEnded;
        if (gApp.m_Utility.PostBlockToWindow(gApp.GetNetworkWindow(0).hWnd, WM_HOST_REQUEST, 0, message.data(),
                                             i16(message.size())) != 1)
            return false;
        if (!kz::PumpUntil([&] { return CountingLogon::streamsEnded > before; }, kWaitMs))
            return false;
        const LogonWindowServices& services = CLogon::Services();
        return !services.refreshSymbolLists || services.refreshSymbolLists() == 1;
    };
    // The table of a later logon: the securities stored by a logon before the measure.
    emptyTable();
    if (stored && !runUpdate()) {
        state.SkipWithError("the update before the measure did not end");
        return;
    }
    InterleavedYardstick yardstick(t);
    for (auto _ : state) {
        state.PauseTiming();
        kz::PumpUntil([] { return false; }, 300); // the conversation's next step, after the last round
        if (!yardstick.Before()) {
            state.SkipWithError("the yardstick's insert was refused");
            break;
        }
        if (!stored)
            emptyTable();
        window.view->ResetForm(); // a new logon
        boxes.clear();
        state.ResumeTiming();
        const auto start = Clock::now();
        if (!runUpdate()) {
            static std::string why;
            why = "the update stream did not end (" + std::to_string(CountingLogon::replies) + " replies handled)";
            state.SkipWithError(why.c_str());
            break;
        }
        const double round = std::chrono::duration<double>(Clock::now() - start).count();
        if (boxes.texts().size() != (stored ? 0u : 1u)) {
            state.SkipWithError("the check answered other than the table holds");
            break;
        }
        state.PauseTiming();
        kz::PumpUntil([] { return false; }, 300); // the conversation's next step, before the yardstick
        if (!yardstick.After(round)) {
            state.SkipWithError("the yardstick's insert was refused");
            break;
        }
        state.ResumeTiming();
    }
    kz::PumpUntil([] { return false; }, 300);
    kz::SetPostQueueLimit(limit);
    if (!gApp.m_pSymbolList || gApp.m_pSymbolList->count() == 0)
        state.SkipWithError("the symbol lists are empty after the logon");
    yardstick.Report(state);
    state.SetItemsProcessed(state.iterations() * n);
    SetSecurities(t, kSecurities);
}

void BM_LogonWindowUpdateFirstLogon(benchmark::State& state)
{
    LogonWindowUpdate(state, false);
}
void BM_LogonWindowUpdateSecuritiesStored(benchmark::State& state)
{
    LogonWindowUpdate(state, true);
}
BENCHMARK(BM_LogonWindowUpdateFirstLogon)->Arg(1000)->Iterations(RoundsAt(1000))->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogonWindowUpdateFirstLogon)->Arg(10000)->Iterations(RoundsAt(10000))->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogonWindowUpdateFirstLogon)->Arg(kSecurities)->Iterations(RoundsAt(kSecurities))->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogonWindowUpdateSecuritiesStored)->Arg(1000)->Iterations(RoundsAt(1000))->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogonWindowUpdateSecuritiesStored)->Arg(10000)->Iterations(RoundsAt(10000))->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogonWindowUpdateSecuritiesStored)->Arg(kSecurities)->Iterations(RoundsAt(kSecurities))->UseRealTime()->Unit(benchmark::kMillisecond);

// One terminal for the whole run.
const bool g_registered = kzbench::ForTheRun(g_terminal);

} // namespace
