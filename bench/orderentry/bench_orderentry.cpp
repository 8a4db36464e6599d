// The trader's confirmation of an order: from the right Ctrl key on the order window (an order
// validated and waiting for it) to the 212 bytes of the request read on the other end of a
// loopback TCP connection; beside it, the same request's bytes built alone (the yardstick of
// what the window, the order object and the helper add).
#include "TcpPair.h"
#include <benchmark/benchmark.h>

#include "benchmain.h"
#include "controls/CGEdit.h"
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

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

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
// client; the lending market logged on; an order window.
struct World {
    std::string folder;
    CRDMDB db;
    TcpPair pair;
    SocketHelper helper{pair.a};
    COrderMarketValues values;
    std::unique_ptr<COrderWindow> window;

    World()
    {
        char tmpl[] = "/tmp/kz_bench_order_XXXXXX";
        folder = mkdtemp(tmpl);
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
        window = std::make_unique<COrderWindow>();
        window->SetOrderFactory([this] { return new COrderZORA(values, &helper); });
        window->resize(900, 70);
        window->show();

        ORDER_INIT_DATA r{};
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

// The yardstick: the same request's bytes built from its record.
void BM_RequestBuildAlone(benchmark::State& state)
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
    u8 msg[kOrderMsgSize];
    for (auto _ : state) {
        COrderRequestBuilder::BuildOrderRequest(rec, nullptr, gApp.m_MarketSession[1], 0, msg);
        benchmark::DoNotOptimize(msg);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequestBuildAlone);

} // namespace
