// The trader's order key to the request's bytes on a socket:
//  - the keypad Enter on a filled order window of a market that asks for no confirmation, to the
//    request's frame arriving at the test host through the session's own way out (the helper
//    reserves and posts, the interactive window of worker 2 frames and writes it);
//  - the same Enter with the helper writing the 212 bytes on a loopback TCP pair itself (the
//    window and the order object alone);
//  - the right Ctrl key on an order validated and waiting for it, to the 212 bytes on the pair;
//  - the yardsticks, in the same run: the same request's bytes built alone, and built and sent
//    by a plain TCP send and read on the other end.
// The Enter benchmarks also give the mean microseconds of the key's delivery to the field
// (key_us) and of the window's handling of it up to the order's send (handled_us: the check,
// the fields disabled, the repaint).
#include "TcpPair.h"
#include "TestHost.h"
#include <benchmark/benchmark.h>

#include "benchmain.h"
#include "controls/CGEdit.h"
#include "hostcomm/NetworkWindows.h"
#include "platform/KzServices.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "session/CKPlusThread.h"
#include "session/CThreadWnd.h"
#include "session/CUtility.h"
#include "settings/AppSettingsFields.h"
#include "settings/KzSettings.h"
#include "localdb/CRDMDB.h"
#include "localdb/LdbHooks.h"
#include "localdb/ldb_records_clients.h"
#include "orderentry/COrderWindow.h"
#include "orderentry/COrderZORA.h"
#include "ordertrade/COTHostHelperZORA.h"
#include "ordertrade/COrderRequestBuilder.h"
#include "platform/recordstore/Task.h"
#include "session/CAppSession.h"
#include "shell/KeyDescription.h"
#include "shell/UtilityUi.h"

#include <QApplication>
#include <QKeyEvent>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

void Set(char* dst, std::size_t n, const char* src)
{
    std::memset(dst, 0, n);
    std::memcpy(dst, src, strnlen(src, n - 1));
}
#define SET(field, text) Set(field, sizeof(field), text)

using kzbench::TcpPair;

// The lending helper with its posting replaced by a write on the socket.
class SocketHelper : public COTHostHelperZORA {
public:
    explicit SocketHelper(int fd) : m_fd(fd) {}
    int SendOrderRequest(ORDER_RECORD rec, const ORDER_RECORD* existing, i32*) override
    {
        u8 msg[kOrderMsgSize];
        if (COrderRequestBuilder::BuildOrderRequest(rec, existing, gApp.m_MarketSession[1], 0, msg) !=
            COrderRequestBuilder::kBuilt)
            return 0;
        return ::send(m_fd, msg, sizeof msg, 0) == ssize_t(sizeof msg) ? 1 : 0;
    }

private:
    int m_fd;
};

// A temporary local database with one lending security, its instrument, a participant and a
// client; the lending market logged on, its interactive channel open to the test host; an order
// window whose orders go through the helper chosen.
struct World {
    std::string folder;
    NetworkWindowFactory networkWindows;
    kz::Installed<kz::ThreadWindowFactory> networkWindowsIn{&networkWindows};
    testhost::TestHost host{2};
    CRDMDB db;
    TcpPair pair;
    SocketHelper helper{pair.a};
    COTHostHelperZORA sessionHelper;
    COTHostHelperZORA* current = &helper;
    COrderMarketValues values;
    std::unique_ptr<COrderWindow> window;
    ORDER_INIT_DATA init{};
    std::size_t received = 0;

    World()
    {
        char tmpl[] = "/tmp/kz_bench_order_XXXXXX";
        folder = mkdtemp(tmpl);
        RegisterDataBlockMessages();
        kz::Settings::setStorageFolder(QString::fromStdString(folder));
        gApp.ResetForTest();
        host.Start();
        gApp.BuildRoutingTables();
        CONNECTION_SETTINGS& link = gApp.m_Config[1].m_ConnectionSettings;
        link = CONNECTION_SETTINGS{};
        SetRecordField(link.InteractiveProtocol, QStringLiteral("TCP"));
        SetRecordField(link.InteractiveIPAddress, QStringLiteral("127.0.0.1"));
        SetRecordField(link.InteractiveTCPPort, QString::number(host.InteractivePort(1)));
        SetRecordField(link.LocalIPAddress, QStringLiteral("127.0.0.1"));
        host.SetInvitationPolicy(1, 50, 1);
        SetLdbEnvironment(LdbEnvironment{});
        db.InitTFS(folder.c_str());
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", folder.c_str(), -1);
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "User101", "s", "x", folder.c_str(), 0);
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "User202", "s", "x", folder.c_str(), 1);
        SetKovaPlusDB(&db);
        LdbClientSession clients;
        clients.brokerId = [](int market) { return std::string(gApp.m_MarketSession[market].m_szBrokerId); };
        SetLdbClientSession(clients);

        gApp.m_nCurrentMarket = 1;
        gApp.m_fXFactor = 1.0f;
        gApp.m_MarketSession[1].m_bLoggedOn = 1;
        gApp.m_MarketSession[1].m_lUserId = 202;
        SET(gApp.m_MarketSession[1].m_szBrokerId, "BRK01");
        ShellUtility().SetMarketSessionValue(1, 1);

        ldb_security_info s{};
        s.token = 150010;
        SET(s.instrument_name, "ZORINS");
        SET(s.symbol, "ECHO");
        SET(s.series, "SL");
        SET(s.option_type, "XX");
        s.expiry_date = 0;
        s.strike_price = -1;
        for (auto& m : s.market) {
            m.eligibility = '1';
            m.status = 2;
        }
        s.regular_lot = 10;
        s.tick_size = 5;
        s.amount = 1.0e6;
        s.whole_a = 1000;
        s.whole_b = 500;
        s.ca_code_b = '3';
        db.UpdtSecInLDB(s, 0);
        db.UpdtInstrLDB(51, 0, "ZORINS", "Securities lending", 0);
        ldb_participant_info p{};
        SET(p.id, "P1");
        p.market = 1;
        p.status = ' ';
        kz::recordstore::Task* t = db.GetDBSlot(-1)->task;
        t->TrBegin("seed");
        t->RecLock(ldb::LDB_PARTICIPANT, 'w');
        t->FillNew(ldb::LDB_PARTICIPANT, &p);
        t->TrEnd();
        t->RecFree(ldb::LDB_PARTICIPANT);
        ldb_client_info c{};
        SET(c.account_number, "AC1");
        SET(c.participant_id, "P1");
        SET(c.broker_id, "BRK01");
        db.AddClient(&c);

        values.bLoggedOn = true;
        values.cMemberStatus = 'A';
        for (auto& w : values.wMarketAllowed)
            w = 1;
        values.nMarketStatus[3] = 1;
        SET(values.szBrokerId, "BRK01");
        CKPlusThread::StartWorker(2);
        kz::SendMessage(gApp.GetThreadWindow(2), WM_THREAD_START_INTERACTIVE, 0, 0);
        // The interactive channel opens with the first request.
        const testhost::Bytes hello = testhost::TestHost::MakeMessage(1000, 40);
        gApp.m_Utility.PostBlockToWindow(gApp.GetNetworkWindow(1).hWnd, WM_HOST_REQUEST, 0, hello.data(),
                                         i16(hello.size()));
        host.WaitForConnection(1, false, 10000);
        host.WaitForReceived(1, ++received, 10000);

        window = std::make_unique<COrderWindow>();
        window->SetOrderFactory([this] { return new COrderZORA(values, current); });
        window->resize(900, 70);
        window->show();

        ORDER_INIT_DATA& r = init;
        r.nSide = 1;
        r.nMode = 5;
        r.nSource = 1;
        r.nMarket = 1;
        SET(r.szBook, "RL");
        SET(r.szInstrument, "ZORINS");
        SET(r.szSymbol, "ECHO");
        SET(r.szSeries, "SL");
        SET(r.szQuantity, "600");
        SET(r.szPrice, "12.50");
        r.nProCli = 2;
        SET(r.szAccount, "AC1");
        window->OpenTask(0, &r, sizeof r);
    }
    ~World()
    {
        window.reset();
        for (int i = 1; i < kThreadSlotCount; ++i)
            if (gApp.GetThread(i))
                CKPlusThread::StopWorker(i);
        CThreadWnd::ClearCreators();
        host.Stop();
        SetLdbClientSession(LdbClientSession{});
        SetKovaPlusDB(nullptr);
        db.CloseThreadDatabases();
        std::filesystem::remove_all(folder);
    }
    // Back to the entry form and validated again: the order waits for the confirming key.
    bool Ready()
    {
        window->SetText(COrderWindow::fQuantity, QStringLiteral("600"));
        window->SetText(COrderWindow::fPrice, QStringLiteral("12.50"));
        window->SubmitEntry();
        return window->OrderState() == COrderWindow::AwaitingConfirm;
    }
    // The form filled afresh, as the order key opened it: nothing validated yet.
    bool Filled()
    {
        window->OpenTask(0, &init, sizeof init);
        window->SetText(COrderWindow::fQuantity, QStringLiteral("600"));
        window->SetText(COrderWindow::fPrice, QStringLiteral("12.50"));
        // What the opening left to do (layout, painting, posted notifications) is done before the
        // key, outside the measure.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            kz::PumpMessages();
        }
        const int state = window->OrderState();
        return state != COrderWindow::Complete && state != COrderWindow::AwaitingConfirm;
    }
    void KeypadEnter()
    {
        QWidget* field = window->Edit(COrderWindow::fPrice);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Enter, Qt::KeypadModifier);
        QApplication::sendEvent(field, &release);
    }
    void RightCtrl()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, KzKeyDescription::kScanRightCtrl, 0, 0);
        QApplication::sendEvent(window.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, KzKeyDescription::kScanRightCtrl, 0, 0);
        QApplication::sendEvent(window.get(), &release);
    }
};

World* g_world = nullptr;
const bool registered = kzbench::ForTheRun(g_world);

void BM_ConfirmKeyToSocket(benchmark::State& state)
{
    World& w = *g_world;
    for (auto _ : state) {
        state.PauseTiming();
        if (!w.Ready()) {
            state.SkipWithError("the order was not waiting for the confirming key");
            return;
        }
        state.ResumeTiming();
        w.RightCtrl();
        w.pair.ReadAll(kOrderMsgSize);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConfirmKeyToSocket)->UseRealTime();

// The keypad Enter of a market that asks for no confirmation: validated and sent at once.
void EnterKeyTo(benchmark::State& state, bool throughSession)
{
    World& w = *g_world;
    w.current = throughSession ? static_cast<COTHostHelperZORA*>(&w.sessionHelper) : &w.helper;
    ShellUtility().SetMarketSessionValue(1, 0);
    double keyUs = 0, pumpUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!w.Filled()) {
            state.SkipWithError("the order window was not filled");
            break;
        }
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        w.KeypadEnter();
        const auto t1 = std::chrono::steady_clock::now();
        // The field hands its key to the window as a posted notification.
        kz::PumpUntil(
            [&] {
                const int s = w.window->OrderState();
                return s == COrderWindow::Complete || s == COrderWindow::Refused;
            },
            5000);
        if (w.window->OrderState() != COrderWindow::Complete) {
            state.SkipWithError(("the order was not sent; the window's state: " +
                                 std::to_string(w.window->OrderState()) + ", error line: " +
                                 w.window->StaticText(COrderWindow::sErrorLine).toStdString())
                                    .c_str());
            break;
        }
        const auto t2 = std::chrono::steady_clock::now();
        keyUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        pumpUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        if (throughSession) {
            if (!w.host.WaitForReceived(1, ++w.received, 10000)) {
                state.SkipWithError("the request did not arrive at the host");
                break;
            }
        } else {
            w.pair.ReadAll(kOrderMsgSize);
        }
    }
    ShellUtility().SetMarketSessionValue(1, 1);
    w.current = &w.helper;
    state.counters["key_us"] = keyUs / double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["handled_us"] = pumpUs / double(std::max<std::int64_t>(1, state.iterations()));
    state.SetItemsProcessed(state.iterations());
}

void BM_EnterKeyToHostThroughSession(benchmark::State& state)
{
    EnterKeyTo(state, true);
}
BENCHMARK(BM_EnterKeyToHostThroughSession)->UseRealTime();

void BM_EnterKeyToSocketHelperWrites(benchmark::State& state)
{
    EnterKeyTo(state, false);
}
BENCHMARK(BM_EnterKeyToSocketHelperWrites)->UseRealTime();

ORDER_RECORD BenchRecord()
{
    ORDER_RECORD rec{};
    rec.nMode = 5;
    SET(rec.szInstrument, "ZORINS");
    SET(rec.szSymbol, "ECHO");
    SET(rec.szSeries, "SL");
    SET(rec.szExpiryDate, "DDMMMYYYY");
    SET(rec.szStrikePrice, "-1");
    SET(rec.szOptionType, "XX");
    SET(rec.szQuantity, "600");
    SET(rec.szPrice, "12.50");
    SET(rec.szAccount, "AC1");
    SET(rec.szParticipant, "P1");
    SET(rec.szRemarks, "REMARKS");
    rec.lToken = 150010;
    rec.nSide = 1;
    rec.nOrderKind = 1;
    rec.nProCli = 2;
    rec.nValidity = 1;
    return rec;
}

// The yardstick: the same request's bytes built from its record.
void BM_RequestBuildAlone(benchmark::State& state)
{
    const ORDER_RECORD rec = BenchRecord();
    u8 msg[kOrderMsgSize];
    for (auto _ : state) {
        COrderRequestBuilder::BuildOrderRequest(rec, nullptr, gApp.m_MarketSession[1], 0, msg);
        benchmark::DoNotOptimize(msg);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequestBuildAlone);

// The yardstick of the key benchmarks: the same bytes built, sent by a plain TCP send and read on
// the other end.
void BM_RequestBuildAndPlainSend(benchmark::State& state)
{
    World& w = *g_world;
    const ORDER_RECORD rec = BenchRecord();
    u8 msg[kOrderMsgSize];
    for (auto _ : state) {
        COrderRequestBuilder::BuildOrderRequest(rec, nullptr, gApp.m_MarketSession[1], 0, msg);
        if (::send(w.pair.a, msg, sizeof msg, 0) != ssize_t(sizeof msg)) {
            state.SkipWithError("the plain send failed");
            break;
        }
        w.pair.ReadAll(kOrderMsgSize);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequestBuildAndPlainSend)->UseRealTime();

} // namespace
