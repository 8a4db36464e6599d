// The capital market's local-database update during logon when the host brings 50,000
// securities:
//  - the update stream: the host's answer to the local-database update request (7307, 7306,
//    18720 and their 7304 envelopes, 18130 ... 7308) from the socket through the interactive
//    window (worker 2) to a stand-in of the logon window, which receives every message;
//  - the database work alone: the same 50,000 security records written through the database
//    interface directly, in the same run.
// Together they bound a logon's update: the conversation converts each message it receives into
// one of these writes.
#include <benchmark/benchmark.h>

#include "benchmain.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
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
#include "TestHost.h"
#include "TestUsers.h"
#include "settings/AppSettingsFields.h"
#include "settings/UtilLog.h"
#include "settings/KzSettings.h"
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

struct Terminal
{
    QTemporaryDir dir;
    std::string folder;
    TestHost host{2};
    testhost::TestUsers users;
    std::unique_ptr<LogonService> service;
    CRDMDB db;
    std::unique_ptr<LogonStandIn> logon;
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
        InstallNetworkWindows();
        CKPlusThread::StartWorker(2);
        kz::SendMessage(gApp.GetThreadWindow(2), WM_THREAD_START_INTERACTIVE, 0, 0);
    }

    ~Terminal()
    {
        gApp.RemoveRegisteredWindow(1, logon.get());
        for (int i = 1; i < kThreadSlotCount; ++i)
            if (gApp.GetThread(i))
                CKPlusThread::StopWorker(i);
        CThreadWnd::ClearCreators();
        host.Stop();
        service.reset();
        kz::PumpMessages();
        logon->DestroyWindow();
        db.CloseThreadDatabases();
        SetKovaPlusDB(nullptr);
        gApp.m_pDB = nullptr;
    }
};

Terminal* g_terminal = nullptr;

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
    // The records as the conversation makes them of the host's 18720 messages.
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
        records.push_back(r);
    }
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

// One terminal for the whole run.
const bool g_registered = kzbench::ForTheRun(g_terminal);

} // namespace
