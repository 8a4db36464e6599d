// The network windows as the terminal runs them: made by the worker threads, talking to the test
// host on 127.0.0.1, delivering to windows of the test's thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include <QCoreApplication>

#include "NetWindowFixture.h"

#include "hostcomm/CBroadcast.h"
#include "hostcomm/CInteractive.h"
#include "hostcomm/CUDP.h"
#include "hostcomm/ThreadWindowMakers.h"
#include "core/WindowTypes.h"
#include "shell/CKOVAMain.h"
#include "session/CKPlusThread.h"
#include "session/CThreadWnd.h"
#include "platform/KzWindowMessages.h"
#include "DemoExchange.h"
#include "support/HostLink.h"

namespace kzt_net_window_end_to_end_test {

namespace {

using namespace nwtest;
using testhost::BroadcastPacket;
using testhost::TestHost;

// The multicast group that both markets' broadcasts are configured on and that the test host sends
// to.
constexpr const char* kGroup = "239.255.71.3";
// Timeout for every wait and pump in these tests.
constexpr int kWait = 10000;

class NetWindowEndToEnd : public SessionFixture
{
protected:
    TestHost host{2};
    uint16_t udpPort = 0;

    // Routing tables are built first, then both markets' interactive connections are pointed at
    // the test host, then the broadcast settings are written. The network windows themselves are
    // made later by the worker threads.
    void SetUp() override
    {
        SessionFixture::SetUp();
        ASSERT_TRUE(host.Start());
        gApp.BuildRoutingTables();
        for (int m = 0; m < 2; ++m) {
            gApp.m_Config[m].m_ConnectionSettings = CONNECTION_SETTINGS{};
            kztest::RouteInteractiveToHost(host, m);
        }
        // Both markets' broadcasts on one group: one window serves both streams.
        udpPort = testhost::FreeUdpPort();
        // The free port passes through UdpListenPort and is written as the call data of both
        // streams, so datagrams sent to udpPort reach the one window.
        const QString configured = QString::number(UdpListenPort(std::to_string(udpPort).c_str()));
        gApp.m_ConnectionProfile = 0;
        gApp.m_cMarketRole[0] = 'P';
        gApp.m_cMarketRole[1] = 'S';
        // Only configuration 0 is filled, with the primary and secondary streams on the same
        // protocol, group and port.
        CONNECTION_SETTINGS& b = gApp.m_Config[0].m_ConnectionSettings;
        for (auto* f : {b.PrimaryMarketProtocol, b.SecondaryMarketProtocol})
            SetRecordField(f, 21, QStringLiteral("UDP"));
        for (auto* f : {b.PrimaryMarketAddressUDP, b.SecondaryMarketAddressUDP})
            SetRecordField(f, 21, QString::fromLatin1(kGroup));
        for (auto* f : {b.PrimaryMarketCallDataUDP, b.SecondaryMarketCallDataUDP})
            SetRecordField(f, 21, configured);
        host.SetBroadcastGroup(kGroup);

        // Short timer periods, so the idle lines and the reopen that the last test waits for
        // arrive within kWait. TearDown sets them back to 0.
        CBroadcast::SetDefaultTimerPeriods(150, 200);
        kztest::UseNetworkWindows();
    }

    void TearDown() override
    {
        // Workers stop first, then the host. The pump that follows delivers whatever was still
        // posted, so the block count is checked only after everything handed over could be freed.
        kztest::StopWorkers();
        CBroadcast::SetDefaultTimerPeriods(0, 0);
        host.Stop();
        kz::PumpMessages();
        EXPECT_EQ(kz::LiveBlockCount(), blocksBefore) << "every copy handed over is freed";
        SessionFixture::TearDown();
    }

    // Worker 2 makes both interactive windows; returns the market's.
    HWND StartInteractive(int market, DWORD* thread)
    {
        CKPlusThread* w2 = kztest::StartInteractiveWorker();
        EXPECT_NE(w2, nullptr);
        // The EXPECT above has already recorded the failure; the null return makes the caller's
        // window check fail too.
        if (!w2)
            return nullptr;
        *thread = w2->ThreadId();
        // Market 0 maps to the CM slot; any other market maps to ZORA's.
        return gApp.GetNetworkWindow(market == 0 ? NetworkWindowSlot::InteractiveCM : NetworkWindowSlot::InteractiveZORA)
            .hWnd;
    }

    void Request(HWND interactive, int16_t code)
    {
        // A request of the given code with index 1. PostBlockToWindow must return 1 for the post
        // to count as made.
        const Bytes r = Numbered(code, 1, 60);
        ASSERT_EQ(gApp.m_Utility.PostBlockToWindow(interactive, WM_HOST_REQUEST, 0, r.data(), i16(r.size())), 1u);
    }
};

TEST_F(NetWindowEndToEnd, RepliesReachEveryWindowOfTheirKindsAndOrderRepliesWaitForTheDownload)
{
    // Market 1 is logged on with its download not done, so its order replies are held back.
    LogOn(1, false);
    Sink logon, mbp1, mbp2, helper, report, server;
    gApp.RegisterWindow(WindowType::Logon, &logon);
    gApp.RegisterWindow(WindowType::MBP, &mbp1);
    gApp.RegisterWindow(WindowType::MBP, &mbp2);
    gApp.RegisterWindow(WindowType::MktWatchThrdHndlr, &helper);
    gApp.RegisterWindow(WindowType::ReportWnd, &report);
    gApp.RegisterWindow(WindowType::MsgServerTH, &server);

    DWORD worker = 0;
    HWND interactive = StartInteractive(1, &worker);
    ASSERT_TRUE(kz::IsWindow(interactive));
    EXPECT_EQ(kz::WindowThreadId(interactive), worker);
    EXPECT_EQ(host.ConnectionCount(1), 0) << "nothing is opened before the first request";

    Request(interactive, 2000);
    ASSERT_TRUE(host.WaitForReceived(1, 1, kWait));
    const auto received = host.Received(1);
    EXPECT_EQ(received[0].code, 2000);
    EXPECT_TRUE(received[0].checksumOk && received[0].sequenceOk && received[0].lengthOk);

    // Forty-five replies of code 2005, indices 0 to 44, all arrive during the download.
    for (int i = 0; i < 45; ++i)
        host.SendMessage(1, Numbered(2005, i));
    host.SendMessage(1, Numbered(7305, 500));  // routed by two tables to five windows
    Sink* routed[] = {&logon, &mbp1, &mbp2, &helper, &report};
    // Each of the five routed windows must hold exactly one block before the wait ends.
    ASSERT_TRUE(kz::PumpUntil(
        [&] {
            for (Sink* s : routed)
                if (s->Count() != 1)
                    return false;
            return true;
        },
        kWait));
    const DWORD self = kz::GetCurrentThreadId();
    for (Sink* s : routed) {
        const auto got = s->Blocks()[0];
        EXPECT_EQ(got.code(), 7305);
        EXPECT_EQ(got.value(), 0x0101);
        EXPECT_EQ(got.thread, self) << "handled in the receiving window's own thread";
        EXPECT_NE(got.thread, worker);
    }
    EXPECT_EQ(server.Count(), 0u) << "order replies wait while the download runs";

    // With the download marked done, the next reply (2009, index 1000) starts the replay of the 45
    // held replies.
    gApp.m_MarketSession[1].m_bDownloadDone = 1;
    host.SendMessage(1, Numbered(2009, 1000));
    ASSERT_TRUE(kz::PumpUntil([&] { return server.Count() == 46; }, kWait));
    const auto got = server.Blocks();
    std::vector<int> order;
    for (const auto& g : got)
        order.push_back(g.index());
    // Held replies 0 to 29, then the live reply 1000, then held replies 30 to 44: 30 + 1 + 15 = 46
    // blocks.
    std::vector<int> expected;
    for (int i = 0; i < 30; ++i)
        expected.push_back(i);
    expected.push_back(1000);  // the reply that started the replay, after the first turn
    for (int i = 30; i < 45; ++i)
        expected.push_back(i);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(got[0].value(), 1);
    EXPECT_EQ(got[30].value(), 0x0101);
    EXPECT_EQ(got[45].value(), 1);

    // Direct from now on.
    host.SendMessage(1, Numbered(2005, 77));
    ASSERT_TRUE(kz::PumpUntil([&] { return server.Count() == 47; }, kWait));
    EXPECT_EQ(server.Blocks().back().value(), 0x0101);
}

TEST_F(NetWindowEndToEnd, ALostInteractiveConnectionLogsThatMarketOffAndTheNextRequestReconnects)
{
    LogOn(1, false);
    FrameStandIn frame;
    gApp.RegisterWindow(WindowType::KOVAMain, &frame);
    DWORD worker = 0;
    HWND interactive = StartInteractive(1, &worker);
    Request(interactive, 2000);
    ASSERT_TRUE(host.WaitForReceived(1, 1, kWait));

    // The host drops the connection. The wait needs both the frame's log-off and a message box
    // before the checks run.
    host.CloseConnection(1);
    ASSERT_TRUE(kz::PumpUntil(
        [&] { return frame.Count(WM_LOGOFF) == 1 && !boxes.texts().empty(); }, kWait));
    EXPECT_EQ(gApp.m_MarketSession[1].m_bLoggedOn.load(), 0u);
    EXPECT_EQ(gApp.m_bInteractiveClosed.load(), 1);
    EXPECT_EQ(frame.Count(WM_INTERACTIVE_CLOSED), 1u);
    // The worker hands the market to the frame; its settings are saved in the GUI thread.
    const auto lost = frame.Only(WM_INTERACTIVE_LOST);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].wParam, 1u);
    EXPECT_EQ(settingsSavedIn.load(), qApp->thread());
    EXPECT_NE(settingsSavedIn.load(), gApp.GetThread(2));
    EXPECT_EQ(frame.Only(WM_LOGOFF)[0].wParam, 1u);
    // The box text names the market as ZORA, which is market 1.
    EXPECT_EQ(BoxTexts().back(), "ZORA: Network error - Interactive connection lost");

    Request(interactive, 2000);
    ASSERT_TRUE(host.WaitForReceived(1, 2, kWait));
    // The second request opened a new connection rather than reusing the lost one.
    EXPECT_EQ(host.ConnectionCount(1), 2);
}

TEST_F(NetWindowEndToEnd, OneBroadcastWindowServesBothStreamsReportsIdleAndReopensAfterALoss)
{
    Sink frame, helper, server;
    gApp.RegisterWindow(WindowType::KOVAMain, &frame);
    gApp.RegisterWindow(WindowType::InqDBHandler, &helper);
    gApp.RegisterWindow(WindowType::MessageServer, &server);
    // Worker 1 is started and asked to start the broadcast. The circuit count is checked right
    // after the SendMessage returns.
    CKPlusThread* w1 = CKPlusThread::StartWorker(1);
    ASSERT_NE(w1, nullptr);
    kz::SendMessage(gApp.GetThreadWindow(1), WM_THREAD_START_BROADCAST, 0, 0);
    ASSERT_EQ(gApp.m_nBroadcastCircuits, 1);
    // The one broadcast window sits in the CM slot and belongs to worker 1's thread.
    const TASK_INFO info = gApp.GetNetworkWindow(NetworkWindowSlot::BroadcastCM);
    auto* window = dynamic_cast<CBroadcast*>(info.pWnd);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(info.dwThreadId, w1->ThreadId());
    ASSERT_TRUE(kz::PumpUntil([&] { return frame.Count(WM_BROADCAST_UP) == 1; }, kWait));
    EXPECT_EQ(frame.Only(WM_BROADCAST_UP)[0].wParam, 0u);

    // A ZORA stream datagram on the CM window; a lying one, then a good one.
    testhost::DatagramLie lie;
    // Packet 0 of the first datagram claims 300 bytes more than it carries; the second datagram is
    // well formed.
    lie.lyingPacket = 0;
    lie.lengthDelta = 300;
    ASSERT_TRUE(host.SendDatagram(TestHost::BuildDatagram(7, {{Numbered(7208, 1), false}}, lie), udpPort));
    ASSERT_TRUE(host.SendDatagram(TestHost::BuildDatagram(7, {{Numbered(7208, 2), false}}), udpPort));
    ASSERT_TRUE(kz::PumpUntil([&] { return helper.Count() >= 1; }, kWait));
    auto got = helper.Blocks();
    // The last block the helper holds comes from the good datagram, index 2.
    EXPECT_EQ(got.back().index(), 2);
    EXPECT_EQ(got.back().value(), 0x0201) << "ZORA's stream, received by the CM window";

    // Silence: the idle line in the message area, again and again.
    ASSERT_TRUE(kz::PumpUntil([&] { return server.Count(WM_MESSAGE_LINE) >= 2; }, kWait));
    const auto line = server.Only(WM_MESSAGE_LINE)[0];
    // The idle line keeps its two spaces after CM.
    EXPECT_EQ(std::string(line.bytes.begin(), line.bytes.end()), "CM  BROADCAST CONFERENCE IDLE .");
    EXPECT_EQ(line.value(), 0x100);

    // A loss: the transport is opened again after the reconnect period and data flows.
    ASSERT_TRUE(kz::PostMessage(info.hWnd, WM_LINK_LOST, 0, 0));
    ASSERT_TRUE(kz::PumpUntil([&] { return window->GetReopenCount() >= 1; }, kWait));
    const size_t before = helper.Count();
    // A datagram sent before the transport is open again is lost. So each try sends a fresh
    // datagram and pumps up to 200 for it, until one arrives or kWait runs out.
    ASSERT_TRUE(kz::PumpUntil(
        [&] {
            host.SendDatagram(TestHost::BuildDatagram(4, {{Numbered(7208, 3), true}}), udpPort);
            return kz::PumpUntil([&] { return helper.Count() > before; }, 200);
        },
        kWait));
    EXPECT_EQ(helper.Blocks().back().value(), 0x0200);
}

} // namespace

} // namespace kzt_net_window_end_to_end_test
