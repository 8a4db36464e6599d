// Host messages per second through the terminal's message path, for a stream of host texts of
// the capital market (kept and shown like confirmations):
//  - socket to message line: the test host sends on the interactive TCP channel; the
//    interactive window (worker 2) routes each reply to the message-server thread handler, whose
//    store writes it to the individual database and posts it to the message server, whose
//    message class builds the line and sends it to a message window;
//  - the store step alone: the same messages handed straight to the capital market's store
//    (database write and post to the message server), in the same run;
//  - the message-area download of 1,000, 20,000 and 100,000 stored messages: the message server
//    asks the test host, the host's 7011, 7021 ... 7031 travel from the socket through the handler
//    and the store to the message lines, until the download has ended;
//  - its yardstick: as many message-line records inserted by plain SQLite into a table of the
//    same layout, committed every 500 (run first at every size: the download's counter x_plain
//    is its time over the yardstick's of the same size).
#include <benchmark/benchmark.h>

#include "benchmain.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "session/CAppSession.h"
#include "hostmsg/CCMMessage.h"
#include "hostmsg/CCMMessageTH.h"
#include "hostmsg/CMessageServer.h"
#include "hostmsg/CMsgServerTH.h"
#include "localdb/CRDMDB.h"
#include "session/CUtility.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "hostcomm/NetworkWindows.h"
#include "platform/KzServices.h"
#include "TestHost.h"
#include "msgwindows/CMessageWindow.h"
#include "settings/AppSettingsFields.h"
#include "settings/UtilLog.h"
#include "settings/KzSettings.h"
#include "session/CKPlusThread.h"
#include "session/CThreadWnd.h"
#include "platform/KzWindowMessages.h"
#include "MessageAreaDownload.h"
#include "localdb/LdbSchemas.h"
#include "platform/recordstore/Task.h"

#include <sqlite3.h>

namespace {

using testhost::TestHost;
using Bytes = std::vector<uint8_t>;

constexpr int kBatch = 200;
constexpr i16 kHostText = 5295;

// A host text of the capital market (internal form) with its own sequence: stored, shown and
// moving the last internal sequence like a confirmation, without the order helper's work.
Bytes HostText(u64 sequence)
{
    static const char kText[] = "Order confirmed for BENCH EQ 100 @ 101.25";
    const size_t n = sizeof kText - 1;
    Bytes m = TestHost::MakeMessage(kHostText, int(48 + n));
    for (int i = 7; i >= 0; --i)
        m[size_t(20 + i)] = uint8_t(sequence >> (8 * (7 - i)));
    std::memcpy(m.data() + 42, "ORD", 3);
    hostmsg::PutU16BE(m.data() + 46, uint16_t(n));
    std::memcpy(m.data() + 48, kText, n);
    return m;
}

// The terminal's message side around one capital-market session, set up once.
struct Terminal {
    QTemporaryDir dir;
    // The workers make the real network windows, as in the terminal.
    NetworkWindowFactory networkWindows;
    kz::Installed<kz::ThreadWindowFactory> networkWindowsIn{&networkWindows};
    TestHost host{2};
    CRDMDB db;
    std::unique_ptr<CMessageWindow> windows[2];
    std::unique_ptr<CMessageServer> server;
    std::unique_ptr<CMsgServerTH> handler;
    std::unique_ptr<testhost::MessageAreaDownload> area;
    u64 nextSequence = 1;

    Terminal()
    {
        RegisterDataBlockMessages();
        kz::Settings::setStorageFolder(dir.path());
        UtilLog::SetAppLogFile(dir.filePath("appln.log"));
        gApp.ResetForTest();
        host.Start();
        area = std::make_unique<testhost::MessageAreaDownload>(host);
        gApp.BuildRoutingTables();
        CONNECTION_SETTINGS& s = gApp.m_Config[0].m_ConnectionSettings;
        s = CONNECTION_SETTINGS{};
        SetRecordField(s.InteractiveProtocol, QStringLiteral("TCP"));
        SetRecordField(s.InteractiveIPAddress, QStringLiteral("127.0.0.1"));
        SetRecordField(s.InteractiveTCPPort, QString::number(host.InteractivePort(0)));
        SetRecordField(s.LocalIPAddress, QStringLiteral("127.0.0.1"));
        host.SetInvitationPolicy(0, 50, 50);
        const std::string folder = dir.path().toStdString();
        db.InitTFS(folder.c_str());
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", folder.c_str(), -1);
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "User101", "s", "x", folder.c_str(), 0);
        SetKovaPlusDB(&db);
        gApp.m_pDB = &db;
        gApp.SetThreadSlot(3, QThread::currentThread(), kz::GetCurrentThreadId());
        gApp.m_ThreadUserDBOpen[3][0] = 1;
        CMarketSession& session = gApp.m_MarketSession[0];
        session.m_lUserId = 101;
        session.m_bLoggedOn = 1;
        session.m_bDownloadDone = 1;
        for (auto& w : windows) {
            w = std::make_unique<CMessageWindow>();
            w->CreateEndpoint(QStringLiteral("message window"));
            gApp.RegisterWindow(4, w.get());
        }
        InstallMessageWindowHooks();
        server = std::make_unique<CMessageServer>();
        server->CreateEndpoint(QStringLiteral("message server"));
        gApp.RegisterWindow(19, server.get());
        handler = std::make_unique<CMsgServerTH>();
        handler->CreateEndpoint(QStringLiteral("message server handler"));
        gApp.RegisterWindow(27, handler.get());
        CKPlusThread::StartWorker(2);
        kz::SendMessage(gApp.GetThreadWindow(2), WM_THREAD_START_INTERACTIVE, 0, 0);
        // The interactive channel opens with the first request.
        const Bytes hello = TestHost::MakeMessage(1000, 40);
        gApp.m_Utility.PostBlockToWindow(gApp.GetNetworkWindow(0).hWnd, WM_HOST_REQUEST, 0, hello.data(),
                                         i16(hello.size()));
        host.WaitForConnection(0, false, 10000);
    }

    ~Terminal()
    {
        for (int i = 1; i < kThreadSlotCount; ++i)
            if (gApp.GetThread(i))
                CKPlusThread::StopWorker(i);
        CThreadWnd::ClearCreators();
        host.Stop();
        area.reset();
        kz::PumpMessages();
        handler->DestroyWindow();
        server->DestroyWindow();
        for (auto& w : windows)
            w->DestroyWindow();
        db.CloseThreadDatabases();
        SetKovaPlusDB(nullptr);
        gApp.m_pDB = nullptr;
    }
};

Terminal* g_terminal = nullptr;

void BM_HostTextsSocketToMessageLine(benchmark::State& state)
{
    Terminal& t = *g_terminal;
    std::vector<Bytes> batch;
    for (auto _ : state) {
        state.PauseTiming();
        batch.clear();
        for (int i = 0; i < kBatch; ++i)
            batch.push_back(HostText(t.nextSequence++));
        const long long before = kz::LiveBlockCount();
        state.ResumeTiming();
        for (const Bytes& m : batch)
            t.host.SendMessage(0, m);
        // Done when every copy handed along the path has been consumed.
        // Done when the last one is stored (the store works in order) and every copy handed
        // along the path has been consumed by the message server.
        const u64 last = t.nextSequence - 1;
        kz::PumpUntil(
            [&] {
                ldb_seq_no seq{};
                return t.db.GetLastSeqNo(&seq, 0) == 0 && ((u64(seq.high) << 32) | seq.low) == last &&
                       kz::LiveBlockCount() <= before;
            },
            30000);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_HostTextsSocketToMessageLine)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StoreStepAlone(benchmark::State& state)
{
    Terminal& t = *g_terminal;
    CCMMessageTH& store = t.handler->GetCMStore();
    std::vector<Bytes> batch;
    for (auto _ : state) {
        state.PauseTiming();
        batch.clear();
        for (int i = 0; i < kBatch; ++i)
            batch.push_back(HostText(t.nextSequence++));
        state.ResumeTiming();
        for (Bytes& m : batch) {
            store.SetSource(0);
            store.OnHostMessage(m.data(), m.size());
        }
        state.PauseTiming();
        kz::PumpMessages(); // the posts to the message server, outside the measure
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_StoreStepAlone)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr int kPlainGroup = 500;

// The yardstick's time per round by size, for the ratio of the download to it.
std::map<int64_t, double>& PlainSeconds()
{
    static std::map<int64_t, double> seconds;
    return seconds;
}

using Clock = std::chrono::steady_clock;

// The message area as the host keeps it: host texts with their own sequence, as stored messages.
std::vector<testhost::MessageAreaDownload::Stored> AreaMessages(u64 first, int count)
{
    std::vector<testhost::MessageAreaDownload::Stored> area;
    area.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        testhost::MessageAreaDownload::Stored s;
        s.sequence = first + u64(i);
        s.message = HostText(s.sequence);
        area.push_back(std::move(s));
    }
    return area;
}

void BM_PlainSqliteInsertsInGroupsOf500(benchmark::State& state)
{
    const int areaMessages = static_cast<int>(state.range(0));
    Terminal& t = *g_terminal;
    const std::string path = t.dir.path().toStdString() + "/plain/plain.db";
    {
        kz::recordstore::Task task;
        task.Open(path, &ldb::IndividualSchema());
    }
    const kz::recordstore::RecordDef* rec = ldb::IndividualSchema().record(ldb::LDB_MESSAGE_LINE);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    std::string cols = "img", vals = "?";
    for (const auto& k : rec->keys) {
        cols += ",k" + std::to_string(k.field);
        vals += ",?";
    }
    const std::string table = "r" + std::to_string(ldb::LDB_MESSAGE_LINE);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO " + table + "(" + cols + ") VALUES(" + vals + ")").c_str(), -1, &insert,
                       nullptr);
    std::vector<MESSAGE_LINE_RECORD> records(areaMessages);
    for (int i = 0; i < areaMessages; ++i) {
        MESSAGE_LINE_RECORD& r = records[size_t(i)];
        r.log_time = 700000000u + u32(i);
        r.seq_low = u32(i + 1);
        r.txn_code = kHostText;
        r.line_count = 1;
        std::snprintf(r.lines[0], sizeof r.lines[0], "Order confirmed for BENCH EQ 100 @ 101.25 (%d)", i);
        r.stream = -1;
    }
    std::vector<std::string> keys;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(db, ("DELETE FROM " + table).c_str(), nullptr, nullptr, nullptr);
        state.ResumeTiming();
        const auto start = Clock::now();
        for (int i = 0; i < areaMessages; ++i) {
            if (i % kPlainGroup == 0)
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const MESSAGE_LINE_RECORD& r = records[size_t(i)];
            keys.clear();
            sqlite3_bind_blob(insert, 1, &r, int(sizeof r), SQLITE_STATIC);
            int k = 2;
            for (const auto& key : rec->keys) {
                keys.push_back(kz::recordstore::EncodeKeyFromRecord(key, &r, sizeof r));
                sqlite3_bind_blob(insert, k++, keys.back().data(), int(keys.back().size()), SQLITE_STATIC);
            }
            sqlite3_step(insert);
            sqlite3_reset(insert);
            if (i % kPlainGroup == kPlainGroup - 1 || i == areaMessages - 1)
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    PlainSeconds()[state.range(0)] = seconds / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * areaMessages);
}
BENCHMARK(BM_PlainSqliteInsertsInGroupsOf500)
    ->Arg(1000)
    ->Arg(20000)
    ->Arg(100000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_MessageAreaDownloadSocketToMessageLines(benchmark::State& state)
{
    const int areaMessages = static_cast<int>(state.range(0));
    Terminal& t = *g_terminal;
    CMarketSession& session = gApp.m_MarketSession[0];
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const u64 first = t.nextSequence;
        t.nextSequence += areaMessages;
        const u64 last = t.nextSequence - 1;
        t.area->SetMessages(0, AreaMessages(first, areaMessages));
        session.m_bDownloadDone = 0;
        session.m_llMsgAreaStart = first - 1;
        session.m_nStreams = 1;
        gApp.m_nMessageStreams[0] = 1;
        gApp.m_bMultiStream[0] = 0;
        const long long before = kz::LiveBlockCount();
        state.ResumeTiming();
        const auto start = Clock::now();
        if (t.server->SendMessage(WM_OPEN_TASK, 0, 0) != 1) {
            state.SkipWithError("the download was not asked for");
            break;
        }
        // Looked at after every message handled: only flags and counts, no database walk.
        bool ended = kz::PumpUntil(
            [&] {
                return session.m_bDownloadDone.load() != 0 && gApp.m_bMsgDownloadInProgress.load() == 0 &&
                       kz::LiveBlockCount() <= before;
            },
            600000);
        ldb_seq_no seq{};
        ended = ended && t.db.GetLastSeqNo(&seq, 0) == 0 && ((u64(seq.high) << 32) | seq.low) == last;
        if (!ended) {
            state.SkipWithError("the download did not end with its last message stored");
            break;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    session.m_bDownloadDone = 1;
    const auto plain = PlainSeconds().find(areaMessages);
    if (plain != PlainSeconds().end() && plain->second > 0 && state.iterations() > 0)
        state.counters["x_plain"] = seconds / double(state.iterations()) / plain->second;
    state.SetItemsProcessed(state.iterations() * areaMessages);
}
BENCHMARK(BM_MessageAreaDownloadSocketToMessageLines)
    ->Arg(1000)
    ->Arg(20000)
    ->Arg(100000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One terminal for the whole run.
const bool g_registered = kzbench::ForTheRun(g_terminal);

} // namespace
