// The network windows' routing, hold queue and link-loss handling, driven in the test's own
// thread through their window messages and Dispatch (the transports stay closed).
#include "NetWindowFixture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "hostcomm/CBroadcast.h"
#include "hostcomm/CInteractive.h"
#include "hostcomm/TransactionCodes.h"
#include "core/WindowTypes.h"
#include "shell/CKOVAMain.h"

namespace kzt_net_window_routing_test {

namespace {

using namespace nwtest;

CONNECTION_SETTINGS TcpSettings()
{
    CONNECTION_SETTINGS s{};
    SetRecordField(s.InteractiveProtocol, QStringLiteral("TCP"));
    SetRecordField(s.InteractiveIPAddress, QStringLiteral("127.0.0.1"));
    SetRecordField(s.InteractiveTCPPort, QStringLiteral("9"));
    SetRecordField(s.LocalIPAddress, QStringLiteral("127.0.0.1"));
    return s;
}

class NetWindowRouting : public SessionFixture
{
protected:
    ROUTING_TABLE tables[kRoutingTableCount] = {};
    i32 counts[kRoutingTableCount] = {};

    void Route(int table, int16_t code, u32 mask, int16_t enabled = 1)
    {
        tables[table][counts[table]++] = ROUTE_ENTRY{code, mask, enabled};
        std::sort(tables[table], tables[table] + counts[table],
                  [](const ROUTE_ENTRY& a, const ROUTE_ENTRY& b) { return a.code < b.code; });
    }

    std::unique_ptr<CInteractive> Interactive(int market)
    {
        const CONNECTION_SETTINGS s = TcpSettings();
        auto w = std::make_unique<CInteractive>(market, tables, counts, 0, &s);
        EXPECT_TRUE(w->Create(QStringLiteral("interactive"), market));
        return w;
    }

    static void Feed(CNetworkWindow& w, Bytes m, int streamId = -1)
    {
        w.Dispatch(m.data(), int(m.size()), streamId);
    }
};

TEST_F(NetWindowRouting, AMaskBitNamesAWindowKindOfItsOwnTable)
{
    Route(1, 1234, 0b1010);
    Sink k30, k31, k32;
    gApp.RegisterWindow(30, &k30);
    gApp.RegisterWindow(31, &k31);
    gApp.RegisterWindow(32, &k32);
    auto w = Interactive(0);
    Feed(*w, Numbered(1234, 7));
    PumpAll();
    EXPECT_EQ(k30.Count(), 1u);
    EXPECT_EQ(k31.Count(), 0u);
    EXPECT_EQ(k32.Count(), 1u);
    ASSERT_EQ(k32.Blocks().size(), 1u);
    EXPECT_EQ(k32.Blocks()[0].bytes, Numbered(1234, 7));
    EXPECT_EQ(HIWORD(k32.Blocks()[0].wParam), 60);
}

// The routing keeps the receivers of each kind between messages: a window registered after the
// first message gets the next one, and one removed gets no more.
TEST_F(NetWindowRouting, AWindowRegisteredOrRemovedBetweenTwoMessagesIsRoutedToAccordingly)
{
    Route(0, 1234, u32{1} << (WindowType::MarketWatch + 1));
    Sink first, second;
    gApp.RegisterWindow(WindowType::MarketWatch, &first);
    auto w = Interactive(0);
    Feed(*w, Numbered(1234, 1));
    PumpAll();
    gApp.RegisterWindow(WindowType::MarketWatch, &second);
    Feed(*w, Numbered(1234, 2));
    PumpAll();
    ASSERT_TRUE(gApp.RemoveRegisteredWindow(WindowType::MarketWatch, &first));
    Feed(*w, Numbered(1234, 3));
    PumpAll();
    ASSERT_EQ(first.Count(), 2u);
    ASSERT_EQ(second.Count(), 2u);
    EXPECT_EQ(first.Blocks()[1].bytes, Numbered(1234, 2));
    EXPECT_EQ(second.Blocks()[0].bytes, Numbered(1234, 2));
    EXPECT_EQ(second.Blocks()[1].bytes, Numbered(1234, 3));
}

TEST_F(NetWindowRouting, EveryWindowOfEveryListedKindInEveryTableGetsItsOwnCopy)
{
    gApp.BuildRoutingTables();
    // 7305 goes to kinds 1, 5 and 24 through the first table and to kind 42 through the second.
    Sink logon, mbp1, mbp2, helper, report, other;
    gApp.RegisterWindow(WindowType::Logon, &logon);
    gApp.RegisterWindow(WindowType::MBP, &mbp1);
    gApp.RegisterWindow(WindowType::MBP, &mbp2);
    gApp.RegisterWindow(WindowType::MktWatchThrdHndlr, &helper);
    gApp.RegisterWindow(WindowType::ReportWnd, &report);
    gApp.RegisterWindow(WindowType::MsgServerTH, &other);
    auto w = std::make_unique<CInteractive>(1, nullptr, nullptr, 0, nullptr);
    ASSERT_TRUE(w->Create(QStringLiteral("interactive"), 1));
    Feed(*w, Numbered(7305, 3));
    PumpAll();
    for (Sink* s : {&logon, &mbp1, &mbp2, &helper, &report}) {
        ASSERT_EQ(s->Count(), 1u);
        EXPECT_EQ(s->Blocks()[0].value(), 0x0101) << "a lending-market reply carries market 1 twice";
        EXPECT_EQ(s->Blocks()[0].code(), 7305);
    }
    EXPECT_EQ(other.Count(), 0u);
    EXPECT_FALSE(capture.LoggedContaining("Route faild"));
}

TEST_F(NetWindowRouting, AReplyNobodyTakesIsLoggedWithItsCodeAndPacketCount)
{
    Route(0, 2009, MaskOf(27));
    Route(0, 2010, MaskOf(27), 0);
    auto w = Interactive(0);
    Feed(*w, Numbered(4444, 1));  // in no table
    Feed(*w, Numbered(2010, 2));  // entry not in use
    Feed(*w, Numbered(2009, 3));  // kind 27 has no window
    PumpAll();
    EXPECT_TRUE(capture.Logged("Route faild: TCode - 4444, Pckt Count:1"));
    EXPECT_TRUE(capture.Logged("Route faild: TCode - 2010, Pckt Count:2"));
    EXPECT_TRUE(capture.Logged("Route faild: TCode - 2009, Pckt Count:3"));
    EXPECT_EQ(w->GetHeldCount(), 0);
}

TEST_F(NetWindowRouting, HeldRepliesWaitForTheDownloadAndLeaveThirtyPerTurnInArrivalOrder)
{
    Route(0, 2005, MaskOf(27));
    Route(0, 2009, MaskOf(27));
    Sink server;
    gApp.RegisterWindow(WindowType::MsgServerTH, &server);
    LogOn(1, false);
    auto w = Interactive(1);

    for (int i = 0; i < 45; ++i)
        Feed(*w, Numbered(2005, i));
    Feed(*w, Numbered(2009, 1000));  // not an order reply: never held
    PumpAll();
    EXPECT_EQ(w->GetHeldCount(), 45);
    ASSERT_EQ(server.Count(), 1u);
    EXPECT_EQ(server.Blocks()[0].index(), 1000);
    EXPECT_FALSE(capture.LoggedContaining("Route faild")) << "a held reply counts as delivered";
    server.Clear();

    gApp.m_MarketSession[1].m_bDownloadDone = 1;
    // The next routed reply lets 30 out first and waits behind the other 15.
    Feed(*w, Numbered(2005, 45));
    EXPECT_EQ(w->GetHeldCount(), 16);
    EXPECT_FALSE(w->IsDirect());
    PumpAll();
    EXPECT_EQ(w->GetHeldCount(), 0);
    EXPECT_TRUE(w->IsDirect());
    const auto got = server.Blocks();
    ASSERT_EQ(got.size(), 46u);
    for (int i = 0; i < 46; ++i) {
        EXPECT_EQ(got[size_t(i)].index(), i);
        EXPECT_EQ(got[size_t(i)].value(), 1) << "a replayed copy carries the market alone";
    }

    // From now on nothing waits.
    server.Clear();
    Feed(*w, Numbered(2005, 99));
    EXPECT_EQ(w->GetHeldCount(), 0);
    PumpAll();
    ASSERT_EQ(server.Count(), 1u);
    EXPECT_EQ(server.Blocks()[0].value(), 0x0101);
}

TEST_F(NetWindowRouting, AFloodOfHeldRepliesKeepsTheNewestUpToTheCapAndSaysSoOnce)
{
    Route(0, 2005, MaskOf(27));
    Sink server;
    gApp.RegisterWindow(WindowType::MsgServerTH, &server);
    LogOn(0, false);
    auto w = Interactive(0);
    constexpr int kOver = 7;
    for (int i = 0; i < CNetworkWindow::kMaxHeld + kOver; ++i)
        Feed(*w, Numbered(2005, i));
    EXPECT_EQ(w->GetHeldCount(), CNetworkWindow::kMaxHeld);
    EXPECT_EQ(kz::LiveBlockCount(), blocksBefore + CNetworkWindow::kMaxHeld);
    const auto dropLines = [&] {
        const auto log = capture.Log();
        return std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("dropped") != std::string::npos; });
    };
    EXPECT_EQ(dropLines(), 1) << "one line for the whole flood, not one a reply";
    EXPECT_TRUE(capture.LoggedContaining("the oldest are dropped"));

    gApp.m_MarketSession[0].m_bDownloadDone = 1;
    w->PostMessage(WM_DRAIN_QUEUE, 0, 0);
    PumpAll();
    EXPECT_TRUE(w->IsDirect());
    ASSERT_EQ(server.Count(), size_t(CNetworkWindow::kMaxHeld));
    EXPECT_EQ(server.Blocks().front().index(), kOver);
    EXPECT_EQ(server.Blocks().back().index(), CNetworkWindow::kMaxHeld + kOver - 1);
    EXPECT_TRUE(capture.Logged(std::to_string(kOver) + " held replies were dropped during the message-area download"));
    EXPECT_EQ(dropLines(), 2);
}

TEST_F(NetWindowRouting, DrainRequestsOfTheMessageClassReplayWithoutANewReply)
{
    Route(0, 2005, MaskOf(27));
    Sink server;
    gApp.RegisterWindow(WindowType::MsgServerTH, &server);
    LogOn(0, false);
    auto w = Interactive(0);
    for (int i = 0; i < 31; ++i)
        Feed(*w, Numbered(2005, i));
    gApp.m_MarketSession[0].m_bDownloadDone = 1;
    w->PostMessage(WM_DRAIN_QUEUE, 0, 0);
    PumpAll();
    EXPECT_TRUE(w->IsDirect());
    ASSERT_EQ(server.Count(), 31u);
    EXPECT_EQ(server.Blocks()[30].index(), 30);
}

TEST_F(NetWindowRouting, AHeldReplyLongerThanHalfAKilobyteIsReplayedWhole)
{
    Route(0, 2005, MaskOf(27));
    Sink server;
    gApp.RegisterWindow(WindowType::MsgServerTH, &server);
    LogOn(0, false);
    auto w = Interactive(0);
    const Bytes big = Numbered(2005, 5, 1000);
    Feed(*w, big);
    gApp.m_MarketSession[0].m_bDownloadDone = 1;
    w->PostMessage(WM_DRAIN_QUEUE, 0, 0);
    PumpAll();
    ASSERT_EQ(server.Count(), 1u);
    EXPECT_EQ(server.Blocks()[0].bytes, big);
}

TEST_F(NetWindowRouting, LogOffDropsWhatWasHeldAndTheNextLogonHoldsAgain)
{
    Route(0, 2005, MaskOf(27));
    Sink server;
    gApp.RegisterWindow(WindowType::MsgServerTH, &server);
    LogOn(1, true);
    auto w = Interactive(1);
    Feed(*w, Numbered(2005, 1));
    EXPECT_TRUE(w->IsDirect());

    w->SendMessage(WM_LOGOFF, 0, 0);
    EXPECT_FALSE(w->IsDirect());
    gApp.m_MarketSession[1].Reset();
    LogOn(1, false);
    Feed(*w, Numbered(2005, 2));
    Feed(*w, Numbered(2005, 3));
    EXPECT_EQ(w->GetHeldCount(), 2);
    w->SendMessage(WM_LOGOFF, 0, 0);
    EXPECT_EQ(w->GetHeldCount(), 0);
    PumpAll();
    EXPECT_EQ(server.Count(), 1u) << "the dropped replies never arrive";
    EXPECT_EQ(kz::LiveBlockCount(), blocksBefore);
}

struct BadMessage
{
    const char* name;
    int sizeGiven;     // bytes handed to Dispatch
    int lengthField;   // the message's own length
};

TEST_F(NetWindowRouting, TruncatedMessagesAndLyingLengthsAreLoggedAndDroppedAndRoutingGoesOn)
{
    Route(0, 7208, MaskOf(16));
    Route(0, 2005, MaskOf(27));
    Sink helper, server;
    gApp.RegisterWindow(WindowType::InqDBHandler, &helper);
    gApp.RegisterWindow(WindowType::MsgServerTH, &server);
    LogOn(0, false);
    const BadMessage cases[] = {
        {"shorter than a header", 20, 60},
        {"length beyond what arrived", 60, 500},
        {"length shorter than a header", 60, 10},
        {"negative length", 60, -4},
        {"longer than any host message", 1100, 1100},
    };
    auto inter = Interactive(0);
    CONNECTION_SETTINGS none{};
    u8 streams[] = {1, 4};
    CBroadcast bcast(0, tables, counts, streams, &none, 'P');
    ASSERT_TRUE(bcast.Create(QStringLiteral("broadcast"), 2));
    for (CNetworkWindow* w : {static_cast<CNetworkWindow*>(inter.get()), static_cast<CNetworkWindow*>(&bcast)}) {
        for (const BadMessage& c : cases) {
            capture.Clear();
            const long long counted = bcast.GetUnreadableCount();
            for (int16_t code : {int16_t(7208), int16_t(2005)}) {
                Bytes m = Numbered(code, 1, std::max(c.sizeGiven, 38));
                hostmsg::SetMessageLength(m.data(), int16_t(c.lengthField));
                w->Dispatch(m.data(), c.sizeGiven, -1);
            }
            // The broadcast window counts them and logs the first at once, the rest a second later.
            if (w == &bcast)
                EXPECT_EQ(bcast.GetUnreadableCount(), counted + 2) << c.name;
            if (w != &bcast || &c == &cases[0])
                EXPECT_TRUE(capture.LoggedContaining("Message dropped")) << c.name;
            EXPECT_EQ(w->GetHeldCount(), 0) << c.name;
        }
        Feed(*w, Numbered(7208, 2));
    }
    PumpAll();
    const auto got = helper.Blocks();
    ASSERT_EQ(got.size(), 2u) << "only the good messages arrive";
    EXPECT_EQ(got[0].index(), 2);
    EXPECT_EQ(server.Count(), 0u);
}

// What no host broadcasts (a sign-off notice, a reply's error code without its text) reaches no
// window from the broadcast channel; the same sign-off on the interactive channel is shown. The
// refusals are counted: the first is logged at once, the rest of the second in one line.
TEST_F(NetWindowRouting, ABroadcastThatCannotBeReadReachesNoWindowAndIsCountedInALineASecond)
{
    Route(0, TC_SIGN_OFF_NOTICE, MaskOf(WindowType::MsgServerTH));
    Route(0, TC_BCAST_MBO_MBP_UPDATE, MaskOf(WindowType::InqDBHandler));
    Sink server, store;
    gApp.RegisterWindow(WindowType::MsgServerTH, &server);
    gApp.RegisterWindow(WindowType::InqDBHandler, &store);
    LogOn(0, true);
    CONNECTION_SETTINGS none{};
    u8 streams[] = {1, 4};
    CBroadcast w(0, tables, counts, streams, &none, 'P');
    ASSERT_TRUE(w.Create(QStringLiteral("broadcast"), 2));
    capture.Clear();

    constexpr int kFlipped = 300;
    Feed(w, Numbered(TC_SIGN_OFF_NOTICE, 1), 4);
    for (int i = 0; i < kFlipped; ++i) {
        Bytes depth = Numbered(TC_BCAST_MBO_MBP_UPDATE, i, 476);
        hostmsg::SetErrorCode(depth.data(), int16_t(1 << (i % 15)));
        Feed(w, depth, 4);
    }
    Feed(w, Numbered(TC_BCAST_MBO_MBP_UPDATE, 9999, 476), 4);
    auto interactive = Interactive(0);
    Feed(*interactive, Numbered(TC_SIGN_OFF_NOTICE, 2));
    PumpAll();

    ASSERT_EQ(server.Count(), 1u) << "only the interactive channel's sign-off";
    EXPECT_EQ(server.Blocks()[0].index(), 2);
    ASSERT_EQ(store.Count(), 1u) << "only the readable depth";
    EXPECT_EQ(store.Blocks()[0].index(), 9999);
    EXPECT_EQ(w.GetUnreadableCount(), kFlipped + 1);
    EXPECT_TRUE(boxes.texts().empty());

    const auto lines = [&] {
        std::vector<std::string> out;
        for (const std::string& line : capture.Log())
            if (line.rfind("CM broadcast: ", 0) == 0)
                out.push_back(line);
        return out;
    };
    ASSERT_FALSE(lines().empty());
    EXPECT_EQ(lines()[0], "CM broadcast: 1 broadcast could not be read and was dropped (1 in all); the last: "
                          "transaction code 2321 (TC_SIGN_OFF_NOTICE) arrives on the interactive channel, not as a broadcast");
    // The rest are told once their second is over, without a further refusal to bring it; a
    // machine slow enough to take more than a second over them tells them in more lines.
    const auto told = [&] {
        long long n = 0;
        for (const std::string& line : lines())
            n += std::stoll(line.substr(std::strlen("CM broadcast: ")));
        return n;
    };
    ASSERT_TRUE(kz::PumpUntil([&] { return told() == kFlipped + 1; }, 30000)) << "told " << told();
    EXPECT_GE(lines().size(), 2u);
    EXPECT_NE(lines().back().find("broadcasts could not be read and were dropped (301 in all); the last: "
                                  "transaction code 7200 carries error code "),
              std::string::npos)
        << lines().back();
}

TEST_F(NetWindowRouting, BroadcastsAreDroppedDuringLogonAndOnlyReportsPassDuringReLogon)
{
    Route(0, 7208, MaskOf(16));
    Route(1, 1837, MaskOf(42));
    Sink helper, report, frame;
    gApp.RegisterWindow(WindowType::KOVAMain, &frame);
    gApp.RegisterWindow(WindowType::InqDBHandler, &helper);
    gApp.RegisterWindow(WindowType::ReportWnd, &report);
    CONNECTION_SETTINGS none{};
    u8 streams[] = {1, 7};
    CBroadcast w(1, tables, counts, streams, &none, 'S');
    ASSERT_TRUE(w.Create(QStringLiteral("broadcast"), 3));
    PumpAll();
    ASSERT_EQ(frame.Count(WM_BROADCAST_UP), 1u) << "the channel is announced at creation";
    EXPECT_EQ(frame.Only(WM_BROADCAST_UP)[0].wParam, 1u);

    gApp.m_bRoutingHold = 1;
    Feed(w, Numbered(1837, 1));
    Feed(w, Numbered(7208, 1));
    gApp.m_bRoutingHold = 0;
    gApp.m_bReLogonFilter = 1;
    Feed(w, Numbered(1837, 2));
    Feed(w, Numbered(7208, 2));
    gApp.m_bReLogonFilter = 0;
    Feed(w, Numbered(7208, 3));
    PumpAll();
    ASSERT_EQ(report.Count(), 1u);
    EXPECT_EQ(report.Blocks()[0].index(), 2);
    ASSERT_EQ(helper.Count(), 1u);
    EXPECT_EQ(helper.Blocks()[0].index(), 3);
}

TEST_F(NetWindowRouting, AWindowServingBothMarketsNamesTheStreamsMarketAndItsOwnChannel)
{
    Route(0, 7208, MaskOf(16));
    Sink helper;
    gApp.RegisterWindow(WindowType::InqDBHandler, &helper);
    gApp.m_nBroadcastStreamId[0] = 4;
    gApp.m_nBroadcastStreamId[1] = 7;
    CONNECTION_SETTINGS none{};
    u8 streams[] = {2, 4, 7};
    CBroadcast w(0, tables, counts, streams, &none, 'P');
    ASSERT_TRUE(w.Create(QStringLiteral("broadcast"), 2));
    Feed(w, Numbered(7208, 1), 7);
    Feed(w, Numbered(7208, 2), 4);
    Feed(w, Numbered(7208, 3), 9);
    Feed(w, Numbered(7208, 4), -1);
    PumpAll();
    const auto got = helper.Blocks();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].value(), 0x0201);
    EXPECT_EQ(got[1].value(), 0x0200);
    EXPECT_EQ(got[2].value(), 0x02FF) << "a stream of no market";
    EXPECT_EQ(got[3].value(), 0x0200);
    u32 market = 99;
    std::memcpy(&market, got[0].bytes.data() + 12, 4);
    EXPECT_EQ(market, 0u) << "the receiving window's market is written into the header";
}

TEST_F(NetWindowRouting, StatusLinesGoToTheMessageServerUnderTheMarketName)
{
    Sink server;
    gApp.RegisterWindow(WindowType::MessageServer, &server);
    CONNECTION_SETTINGS none{};
    CBroadcast w(1, tables, counts, nullptr, &none, 'S');
    ASSERT_TRUE(w.Create(QStringLiteral("broadcast"), 3));
    w.PostMessageLine("POSSIBLE BROADCAST MESSAGE LOSS - RESTARTING BROADCAST");
    PumpAll();
    const auto lines = server.Only(WM_MESSAGE_LINE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::string(lines[0].bytes.begin(), lines[0].bytes.end()),
              "ZORA  POSSIBLE BROADCAST MESSAGE LOSS - RESTARTING BROADCAST");
    EXPECT_EQ(lines[0].value(), 0x101);
}

TEST_F(NetWindowRouting, ABroadcastWindowSendsNothingButFreesTheRequestItIsHanded)
{
    CONNECTION_SETTINGS none{};
    CBroadcast w(0, tables, counts, nullptr, &none, 'P');
    ASSERT_TRUE(w.Create(QStringLiteral("broadcast"), 2));
    const Bytes m = Numbered(2000, 1);
    ASSERT_EQ(gApp.m_Utility.PostBlockToWindow(w.GetSafeHwnd(), WM_HOST_REQUEST, 0, m.data(), i16(m.size())), 1u);
    PumpAll();
    EXPECT_EQ(kz::LiveBlockCount(), blocksBefore);
}

TEST_F(NetWindowRouting, AnUnconnectedBroadcastCallIsReportedWhenTheLogonCompletes)
{
    CONNECTION_SETTINGS x25{};
    SetRecordField(x25.SecondaryMarketProtocol, QStringLiteral("X25"));
    SetRecordField(x25.SecondaryMarketAddressX25, QStringLiteral("1234567"));
    CBroadcast w(1, tables, counts, nullptr, &x25, 'S');
    gApp.m_nBroadcastNotReady = 0;
    w.OnLogonComplete(0, 0);
    EXPECT_EQ(gApp.m_nBroadcastNotReady.load(), 2);
}

struct LossCase
{
    const char* name;
    int market;
    bool otherLoggedOn;
    bool lostLoggedOn;
    const char* box;      // null: nothing shown
    bool frameLogoff;
};

TEST_F(NetWindowRouting, ALostInteractiveLinkLogsOffThatMarketOnly)
{
    const LossCase cases[] = {
        {"CM alone", 0, false, true, "CM: Network error - Interactive connection lost", true},
        {"ZORA alone", 1, false, true, "ZORA: Network error - Interactive connection lost", true},
        {"CM of two", 0, true, true, "CM: Network error - Interactive connection lost", false},
        {"not logged on", 1, true, false, nullptr, false},
    };
    Route(0, 2005, MaskOf(27));
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.name);
        gApp.ResetForTest();
        FrameStandIn frame;
        gApp.RegisterWindow(WindowType::KOVAMain, &frame);
        shortDescLoads = 0;
        const int other = 1 - c.market;
        if (c.otherLoggedOn)
            LogOn(other, true);
        if (c.lostLoggedOn)
            LogOn(c.market, false);
        auto w = Interactive(c.market);
        Feed(*w, Numbered(2005, 1));
        ASSERT_EQ(w->GetHeldCount(), 1);
        const size_t boxesBefore = boxes.texts().size();

        w->SendMessage(WM_LINK_LOST, 0, 0);
        PumpAll();

        EXPECT_EQ(w->GetHeldCount(), 0) << "held replies of the lost connection are dropped";
        EXPECT_FALSE(w->IsDirect());
        EXPECT_EQ(gApp.m_MarketSession[c.market].m_bLoggedOn.load(), 0u);
        EXPECT_EQ(gApp.m_MarketSession[other].m_bLoggedOn.load(), c.otherLoggedOn ? 1u : 0u);
        EXPECT_EQ(gApp.m_bLinkLost.load(), 0);
        EXPECT_EQ(frame.Count(WM_INTERACTIVE_CLOSED), 1u);
        const auto logoffs = frame.Only(WM_LOGOFF);
        ASSERT_EQ(logoffs.size(), c.frameLogoff ? 1u : 0u);
        if (c.frameLogoff) {
            EXPECT_EQ(logoffs[0].wParam, WPARAM(c.market)) << "the frame is told which market went";
        }
        // The market that stays gets its short descriptions alone.
        EXPECT_EQ(shortDescLoads, c.otherLoggedOn && c.lostLoggedOn ? 1 : 0);
        const auto texts = BoxTexts();
        ASSERT_EQ(texts.size(), boxesBefore + (c.box ? 1 : 0));
        if (c.box) {
            EXPECT_EQ(texts.back(), c.box);
        }
        w->DestroyWindow();
        w.reset();
    }
    EXPECT_EQ(kz::LiveBlockCount(), blocksBefore);
}

} // namespace

namespace {

// A server window of type 27 while every thread's queue is limited to 20 posts; the limit and
// the registration go back at the end.
struct ServerBehindASmallQueue
{
    ServerBehindASmallQueue() : limit(kz::PostQueueLimit())
    {
        kz::SetPostQueueLimit(20);
        gApp.RegisterWindow(27, &server);
    }
    ~ServerBehindASmallQueue()
    {
        gApp.RemoveRegisteredWindow(27, &server);
        kz::SetPostQueueLimit(limit);
    }
    const std::size_t limit;
    Sink server;
};

// A receiver that lags far behind its replies makes the window busy, so its transport leaves
// further replies in the socket instead of posting them where the full queue would refuse them;
// once the receiver has taken most of its queue the window reads on.
TEST_F(NetWindowRouting, AReceiverWithHalfItsQueueWaitingHoldsTheReadingBackUntilItCatchesUp)
{
    Route(0, 2009, MaskOf(27));
    ServerBehindASmallQueue desk;
    Sink& server = desk.server;
    auto w = Interactive(0);
    std::vector<bool> busy;
    for (int i = 1; i <= 12; ++i) {
        Feed(*w, Numbered(2009, i));
        busy.push_back(w->ReceiversBusy());
    }
    // Not busy with one reply waiting, busy with twelve (more than half of 20); every reply was taken.
    EXPECT_FALSE(busy.front());
    EXPECT_TRUE(busy.back());
    PumpAll();
    EXPECT_FALSE(w->ReceiversBusy());
    EXPECT_EQ(server.Count(), 12u);
    EXPECT_FALSE(capture.LoggedContaining("Route faild"));
}

// A receiver that caught up is forgotten: the next pause begins when half its queue waits again,
// not as soon as a quarter does (it stayed marked busy, and the reading paused at the quarter).
TEST_F(NetWindowRouting, AReceiverThatCaughtUpHoldsTheReadingBackOnlyAtHalfItsQueueAgain)
{
    Route(0, 2009, MaskOf(27));
    ServerBehindASmallQueue desk;
    Sink& server = desk.server;
    auto w = Interactive(0);
    for (int i = 1; i <= 12; ++i)
        Feed(*w, Numbered(2009, i));
    EXPECT_TRUE(w->ReceiversBusy());
    PumpAll();
    EXPECT_FALSE(w->ReceiversBusy());
    std::vector<bool> busy;
    for (int i = 13; i <= 21; ++i) {
        Feed(*w, Numbered(2009, i));
        busy.push_back(w->ReceiversBusy());
    }
    // 6 to 9 waiting: over a quarter of 20, under half.
    EXPECT_EQ(busy, std::vector<bool>(9, false));
    Feed(*w, Numbered(2009, 22));
    EXPECT_TRUE(w->ReceiversBusy()) << "half the queue waits: the reading pauses";
    PumpAll();
    EXPECT_EQ(server.Count(), 22u);
}

} // namespace

namespace {

// A depth broadcast of `token`, `size` bytes, as the host sends it.
Bytes Depth(int16_t code, uint32_t token, int size = 476, int16_t error = 0)
{
    Bytes m(std::size_t(size), 0);
    hostmsg::SetTransactionCode(m.data(), code);
    hostmsg::SetMessageLength(m.data(), int16_t(size));
    hostmsg::SetErrorCode(m.data(), error);
    hostmsg::PutU32BE(m.data() + 38, token);
    return m;
}

// What a window showing security 77 of the capital market asks: the lending market's depth not
// at all, the capital market's of 77 only, and never a message cut short or carrying an error.
ROUTE_FILTER ShowsOne(uint32_t token)
{
    ROUTE_FILTER f;
    f.codes[0] = 7200;
    f.codes[1] = 18701;
    f.token = token;
    f.market[0] = {true, 38, 476};
    f.market[1] = {false, 0, 0};
    return f;
}

class NetWindowFilter : public NetWindowRouting
{
protected:
    Sink shown{"one security"}, every{"every security"};
    RouteFilterHolder filter;
    std::unique_ptr<CBroadcast> w;
    CONNECTION_SETTINGS none{};
    u8 streams[3] = {2, 4, 7};

    void SetUp() override
    {
        NetWindowRouting::SetUp();
        for (int16_t code : {7200, 18701, 7208})
            Route(0, code, MaskOf(WindowType::MBP));
        gApp.m_nBroadcastStreamId[0] = 4;
        gApp.m_nBroadcastStreamId[1] = 7;
        gApp.RegisterWindow(WindowType::MBP, &shown);
        gApp.RegisterWindow(WindowType::MBP, &every);
        w = std::make_unique<CBroadcast>(0, tables, counts, streams, &none, 'P');
        ASSERT_TRUE(w->Create(QStringLiteral("broadcast"), 2));
        PumpAll();
    }
    void TearDown() override
    {
        filter.SetNone(nullptr);
        w.reset();
        NetWindowRouting::TearDown();
    }
    // Feeds one message on a stream (4 the capital market, 7 the lending one, 9 none) and says
    // whether the filtered window got it; the window without a filter gets everything.
    bool Reaches(const Bytes& m, int stream = 4)
    {
        const std::size_t before = shown.Count(), all = every.Count();
        Feed(*w, m, stream);
        PumpAll();
        EXPECT_EQ(every.Count(), all + 1) << "a window without a filter gets every message";
        return shown.Count() == before + 1;
    }
    // Feeds one message and says whether it reached no window at all.
    bool Refused(const Bytes& m, int stream = 4)
    {
        const std::size_t before = shown.Count(), all = every.Count();
        Feed(*w, m, stream);
        PumpAll();
        return shown.Count() == before && every.Count() == all;
    }
};

TEST_F(NetWindowFilter, OnlyWholeErrorFreeDepthOfAnotherSecurityIsLeftOut)
{
    filter.Set(shown.GetSafeHwnd(), ShowsOne(77));
    const struct {
        const char* what;
        Bytes message;
        int stream;
        bool reaches;
    } cases[] = {
        {"its own security", Depth(7200, 77), 4, true},
        {"another security", Depth(7200, 78), 4, false},
        {"another security, the second code", Depth(18701, 78), 4, false},
        {"another security, cut short", Depth(7200, 78, 400), 4, true},
        {"another code", Depth(7208, 78), 4, true},
        {"the lending market's, its token", Depth(7200, 77, 432), 7, false},
        {"a stream of no market", Depth(7200, 78), 9, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reaches(c.message, c.stream), c.reaches) << c.what;
    // A depth broadcast with an error code is no broadcast the host sends: the broadcast window
    // refuses it before any window or filter sees it.
    EXPECT_TRUE(Refused(Depth(7200, 78, 476, 16012), 4));
    EXPECT_TRUE(Refused(Depth(7200, 78, 432, 16012), 7));
}

// The window changes its security between two messages: the next one is judged by the new one;
// a window that withdraws its filter, or goes, gets everything again.
TEST_F(NetWindowFilter, AChangedFilterJudgesTheVeryNextMessage)
{
    filter.Set(shown.GetSafeHwnd(), ShowsOne(77));
    EXPECT_FALSE(Reaches(Depth(7200, 78)));
    filter.Set(shown.GetSafeHwnd(), ShowsOne(78));
    EXPECT_TRUE(Reaches(Depth(7200, 78)));
    EXPECT_FALSE(Reaches(Depth(7200, 77)));
    filter.SetNone(shown.GetSafeHwnd());
    EXPECT_TRUE(Reaches(Depth(7200, 77)));
    {
        RouteFilterHolder gone;
        gone.Set(shown.GetSafeHwnd(), ShowsOne(78));
        EXPECT_FALSE(Reaches(Depth(7200, 77)));
    }
    EXPECT_TRUE(Reaches(Depth(7200, 77))) << "a filter goes with its holder";
}

// A reply that only filtered windows would pass over still found its windows: nothing is logged.
TEST_F(NetWindowFilter, AMessageEveryWindowLeavesOutIsNotAFailedRoute)
{
    gApp.RemoveRegisteredWindow(WindowType::MBP, &every);
    filter.Set(shown.GetSafeHwnd(), ShowsOne(77));
    auto interactive = Interactive(0);
    Feed(*interactive, Depth(7200, 78));
    PumpAll();
    EXPECT_EQ(shown.Count(), 0u);
    EXPECT_FALSE(capture.LoggedContaining("Route faild"));
}

// Windows that compare each depth message with the best prices before it take their depth through
// the best prices' helper, so that both keep the host's order: the helper gets one copy for all
// of them; what the helper would not pass on (a message cut short) and everything while no
// helper exists still goes straight to the windows; one with an error code reaches none.
TEST_F(NetWindowFilter, DepthForWindowsThatTakeItThroughTheHelperGoesThereOnceForAll)
{
    Sink second{"the same security"}, helper{"helper"};
    gApp.RemoveRegisteredWindow(WindowType::MBP, &every);
    gApp.RegisterWindow(WindowType::MBP, &second);
    RouteFilterHolder secondFilter;
    ROUTE_FILTER f = ShowsOne(77);
    f.throughHelper = true;
    filter.Set(shown.GetSafeHwnd(), f);
    secondFilter.Set(second.GetSafeHwnd(), f);
    const auto send = [&](const Bytes& m) {
        const std::size_t a = shown.Count(), b = second.Count(), h = helper.Count();
        Feed(*w, m, 4);
        PumpAll();
        return std::array<std::size_t, 3>{shown.Count() - a, second.Count() - b, helper.Count() - h};
    };
    using Got = std::array<std::size_t, 3>; // each window directly, the helper
    EXPECT_EQ(send(Depth(7200, 77)), (Got{1, 1, 0})) << "no helper: straight to the windows";
    gApp.RegisterWindow(WindowType::UIHelperThdHdlr, &helper);
    const struct {
        const char* what;
        Bytes message;
        Got got;
    } cases[] = {
        {"its security", Depth(7200, 77), {0, 0, 1}},
        {"its security, the second code", Depth(18701, 77), {0, 0, 1}},
        {"another security", Depth(7200, 78), {0, 0, 0}},
        {"cut short", Depth(7200, 77, 400), {1, 1, 0}},
        {"with an error code", Depth(7200, 77, 476, 16012), {0, 0, 0}},
        {"another code", Depth(7208, 77), {1, 1, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(send(c.message), c.got) << c.what;
    gApp.RemoveRegisteredWindow(WindowType::UIHelperThdHdlr, &helper);
    gApp.RemoveRegisteredWindow(WindowType::MBP, &second);
    gApp.RegisterWindow(WindowType::MBP, &every);
}

} // namespace

} // namespace kzt_net_window_routing_test
