// The message server: the download request per market and stream, the start sequence it asks
// from, the download text in both message windows, and the hand-over of stored messages and
// status texts to the market's message class.
#include "MsgServerFixture.h"

#include "hostmsg/CMessageServer.h"
#include <atomic>
#include "session/CUtilBlocks.h"
#include "platform/KzThread.h"
#include "hostmsg/COnLineFilter.h"

#include <QThread>

namespace kzt_msg_server_test {

namespace {

constexpr u64 kAreaStart = 0x0000000100000010ull;

struct RequestCase {
    const char* name;
    int market;
    bool multi;
    int stream;
    u64 sequence;      // as the database gave the eight bytes (processor-order number)
    u64 wantStart;     // the big-endian number at 38
    uint8_t wantAlpha; // byte 6
};

u64 Reversed(u64 v)
{
    u64 r = 0;
    for (int i = 0; i < 8; ++i) {
        r = (r << 8) | (v & 0xFF);
        v >>= 8;
    }
    return r;
}

TEST(MsgServerRequest, LayoutPerMarketAndStream)
{
    const u64 stored = 0x0102030405060708ull;
    const RequestCase cases[] = {
        // Nothing held: the area start, in wire order.
        {"cm-empty", 0, false, 1, 0, kAreaStart, ' '},
        {"zora-empty-streams", 1, true, 1, 0, kAreaStart, '1'},
        // The capital market's internal sequence is already in wire order: sent as it is.
        {"cm-internal", 0, false, 1, stored, Reversed(stored), ' '},
        // Stored message-line sequences are in processor order: reversed to wire order.
        {"cm-streams", 0, true, 2, stored, stored, '2'},
        {"zora-plain", 1, false, 1, stored, stored, ' '},
        {"zora-stream-12", 1, true, 12, stored, stored, '1'},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char request[CMessageServer::kRequestLength];
        std::memset(request, 0xAA, sizeof request);
        CMessageServer::BuildDownloadRequest(request, c.sequence, c.stream, c.market, c.multi, kAreaStart);
        EXPECT_EQ(hostmsg::GetTransactionCode(request), 7000);
        EXPECT_EQ(hostmsg::GetMessageLength(request), 46);
        EXPECT_EQ(request[6], c.wantAlpha);
        EXPECT_EQ(request[7], ' ');
        std::vector<uint8_t> bytes(request, request + sizeof request);
        u64 start = 0;
        for (int i = 0; i < 8; ++i)
            start = (start << 8) | bytes[size_t(38 + i)];
        EXPECT_EQ(start, c.wantStart);
        for (int i : {0, 1, 2, 3, 4, 5, 10, 11, 20, 27, 35})
            EXPECT_EQ(bytes[size_t(i)], 0) << "byte " << i;
    }
}

TEST_F(MsgServerTest, InitTaskAsksFromTheLastStoredSequence)
{
    struct Case {
        const char* name;
        int market;
        bool multi;
        u64 forDownload; // 0: none stored
        u64 internal;
        u64 perStream;
        u64 wantStart;
    };
    const u64 a = kAreaStart + 5, b = kAreaStart + 7, c = kAreaStart + 9;
    const Case cases[] = {
        {"cm-plain-uses-internal-sequence", 0, false, a, Reversed(b), c, b},
        {"cm-streams-uses-stream-1", 0, true, a, Reversed(b), c, c},
        {"zora-plain-uses-download-sequence", 1, false, a, Reversed(b), c, a},
        {"zora-streams-uses-stream-1", 1, true, a, Reversed(b), c, c},
        {"zora-nothing-stored", 1, false, 0, 0, 0, kAreaStart},
        {"cm-no-internal-sequence", 0, false, a, 0, 0, kAreaStart},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CMessageServer server(FakeClasses());
        server.CreateEndpoint(QStringLiteral("message server"));
        const int m = k.market;
        gApp.m_nCurrentMarket = m;
        gApp.m_bMultiStream[m] = k.multi ? 1 : 0;
        gApp.m_MarketSession[m].m_llMsgAreaStart = kAreaStart;
        db.forDownload[m] = k.forDownload ? MsgServerDB::Answer{0, Seq(k.forDownload)} : MsgServerDB::Answer{};
        db.internal = k.internal ? MsgServerDB::Answer{0, Seq(k.internal)} : MsgServerDB::Answer{};
        db.perStream[m] = k.perStream ? MsgServerDB::Answer{0, Seq(k.perStream)} : MsgServerDB::Answer{};
        interactive[0].Clear();
        interactive[1].Clear();

        EXPECT_EQ(server.SendMessage(WM_OPEN_TASK, 0, 0), 1);
        ASSERT_TRUE(kz::PumpUntil([&] { return !interactive[m].All().empty(); }, 60000));
        const auto got = interactive[m].All().front();
        EXPECT_EQ(got.message, WM_HOST_REQUEST);
        EXPECT_EQ(got.wParam & 0xFFFF, 0u);
        ASSERT_EQ(got.bytes.size(), 46u);
        EXPECT_EQ(StartOf(got.bytes), k.wantStart);
        EXPECT_EQ(got.bytes[6], k.multi ? '1' : ' ');
        EXPECT_TRUE(interactive[1 - m].All().empty());
        EXPECT_EQ(gApp.m_MarketSession[m].m_bDownloadDone.load(), 0u);
        EXPECT_EQ(gApp.m_bMsgDownloadInProgress.load(), 1);
        gApp.m_bMsgDownloadInProgress = 0;
        gApp.m_MarketSession[m].m_bDownloadDone = 1;
    }
    EXPECT_EQ(kz::LiveBlockCount(), baselineBlocks);
}

TEST_F(MsgServerTest, StoreOlderThanTheMessageAreaIsEmptiedOncePerRun)
{
    CMessageServer server(FakeClasses());
    server.CreateEndpoint(QStringLiteral("message server"));
    gApp.m_nCurrentMarket = 1;
    gApp.m_MarketSession[1].m_llMsgAreaStart = kAreaStart;
    db.forDownload[1] = {0, Seq(kAreaStart - 1)};
    server.InitTask(0, 0);
    EXPECT_EQ(db.resets[1], 1);
    EXPECT_EQ(server.IsMsgInfoReset(), 2u);
    // The same market logs on again later in the run: never emptied twice.
    server.InitTask(0, 0);
    EXPECT_EQ(db.resets[1], 1);
    EXPECT_EQ(db.resets[0], 0);
    ASSERT_TRUE(kz::PumpUntil([&] { return interactive[1].All().size() == 2; }, 60000));

    // The other market's first logon in the run still empties its own old store.
    gApp.m_nCurrentMarket = 0;
    gApp.m_MarketSession[0].m_llMsgAreaStart = kAreaStart;
    db.forDownload[0] = {0, Seq(kAreaStart - 9)};
    server.InitTask(0, 0);
    EXPECT_EQ(db.resets[0], 1);
    EXPECT_EQ(server.IsMsgInfoReset(), 3u);
    ASSERT_TRUE(kz::PumpUntil([&] { return interactive[0].All().size() == 1; }, 60000));
    gApp.m_nCurrentMarket = 1;

    // A store that is up to date is left alone.
    CMessageServer other;
    other.CreateEndpoint(QStringLiteral("message server"));
    db.forDownload[1] = {0, Seq(kAreaStart + 3)};
    other.InitTask(0, 0);
    EXPECT_EQ(other.IsMsgInfoReset(), 0u);
    EXPECT_EQ(db.resets[1], 1);
    ASSERT_TRUE(kz::PumpUntil([&] { return interactive[1].All().size() == 3; }, 60000))
        << "the up-to-date store still asks for its download";
}

TEST_F(MsgServerTest, BothMessageWindowsShowTheDownloadText)
{
    CMessageServer server(FakeClasses());
    server.CreateEndpoint(QStringLiteral("message server"));
    gApp.m_bMultiStream[0] = 0;
    for (int m : {1, 0}) {
        gApp.m_bMsgDownloadInProgress = 0;
        server.RequestMessageDownload(0, 1, m);
        const QString want = m == 0 ? QStringLiteral("CM - Message Area Download In Progress")
                                    : QStringLiteral("ZORA - Message Area Download In Progress");
        for (FakeMessageWindow& w : windows) {
            ASSERT_EQ(w.GetRowCount(), 1);
            EXPECT_EQ(w.GetRowText(0), want);
            EXPECT_TRUE(w.IsRowCentred(0));
            EXPECT_EQ(w.rows[0].market, m);
        }
    }
    ASSERT_TRUE(kz::PumpUntil([&] { return interactive[0].All().size() == 1 && interactive[1].All().size() == 1; }, 60000));
}

TEST_F(MsgServerTest, RequestWithoutInteractiveWindowStillMarksTheDownload)
{
    gApp.SetNetworkWindow(0, nullptr);
    CMessageServer server(FakeClasses());
    server.CreateEndpoint(QStringLiteral("message server"));
    EXPECT_FALSE(server.RequestMessageDownload(0, 1, 0));
    EXPECT_EQ(gApp.m_MarketSession[0].m_bDownloadDone.load(), 0u);
    EXPECT_FALSE(server.RequestMessageDownload(0, 1, 7)) << "no such market";
    EXPECT_EQ(kz::LiveBlockCount(), baselineBlocks);
}

// The interactive window in a worker thread of its own that answers a download request at once
// with the whole download, as a quick host does while the requesting thread is still busy.
class QuickHost : public KzThread {
public:
    explicit QuickHost(int market) : m_nMarket(market) {}
    std::atomic<bool> answered{false};
    KzWindow* Window() const { return m_pWindow; }
    void Stop()
    {
        m_pWindow->PostMessage(WM_USER + 77, 0, 0);
        wait();
    }

protected:
    bool InitInstance() override
    {
        m_pWindow = new Answerer(this);
        return m_pWindow->CreateEndpoint(QStringLiteral("quick host"));
    }
    int ExitInstance() override
    {
        delete m_pWindow;
        return 0;
    }

private:
    struct Answerer : KzWindow {
        explicit Answerer(QuickHost* host) : m_pHost(host) {}
        ~Answerer() override { DestroyWindow(); }
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_HOST_REQUEST) {
                CUtilBlocks::FreeBlock(reinterpret_cast<HGLOBAL>(lParam));
                // What the trailer of a one-stream download leaves.
                gApp.m_MarketSession[m_pHost->m_nMarket].m_bDownloadDone = 1;
                gApp.m_bMsgDownloadInProgress = 0;
                m_pHost->answered = true;
                return 0;
            }
            if (message == WM_USER + 77) {
                KzThread::EndCurrentThread(0);
                return 0;
            }
            return KzWindow::WindowProc(message, wParam, lParam);
        }
        QuickHost* m_pHost;
    };
    int m_nMarket;
    KzWindow* m_pWindow = nullptr;
};

// The host answers the download request before the requesting thread has gone on: the download
// has still ended, and stays ended.
TEST_F(MsgServerTest, ADownloadAnsweredAtOnceEnds)
{
    QuickHost host(0);
    ASSERT_TRUE(host.CreateThread());
    gApp.SetNetworkWindow(0, host.Window());
    // The requesting thread is slow after the request would have left (it waits here, for at
    // most a second, for the host's answer).
    windows[0].onClear = [&] {
        for (int i = 0; i < 100 && !host.answered; ++i)
            QThread::msleep(10);
    };
    CMessageServer server(FakeClasses());
    server.CreateEndpoint(QStringLiteral("message server"));
    EXPECT_TRUE(server.RequestMessageDownload(0, 1, 0));
    ASSERT_TRUE(kz::PumpUntil([&] { return host.answered.load(); }, 60000));
    EXPECT_EQ(gApp.m_MarketSession[0].m_bDownloadDone.load(), 1u);
    EXPECT_EQ(gApp.m_bMsgDownloadInProgress.load(), 0);
    windows[0].onClear = nullptr;
    gApp.SetNetworkWindow(0, &interactive[0]);
    host.Stop();
}

// Posts a stored message with its record to the server as a thread-side store does.
void PostStored(CMessageServer& server, int market, const std::vector<uint8_t>& message, const char* line,
                size_t blockSize = 0)
{
    auto* heap = new MESSAGE_SERVER_BLOCK{};
    heap->market = u32(market);
    std::strncpy(heap->record.lines[0], line, sizeof heap->record.lines[0] - 1);
    HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(blockSize ? blockSize : message.size()));
    void* p = kz::GlobalLock(block);
    std::memcpy(p, message.data(), std::min(message.size(), blockSize ? blockSize : message.size()));
    kz::GlobalUnlock(block);
    server.PostMessage(WM_DATA_BLOCK, reinterpret_cast<WPARAM>(heap), reinterpret_cast<LPARAM>(block));
}

std::vector<uint8_t> HostMessageOf(i16 code, int length)
{
    std::vector<uint8_t> m(size_t(length), 0);
    hostmsg::SetTransactionCode(m.data(), code);
    hostmsg::SetMessageLength(m.data(), i16(length));
    return m;
}

TEST_F(MsgServerTest, StoredMessagesReachTheirMarketsClass)
{
    CMessageServer server(FakeClasses());
    server.CreateEndpoint(QStringLiteral("message server"));
    PostStored(server, 0, HostMessageOf(2073, 120), "cm line");
    PostStored(server, 1, HostMessageOf(2222, 64), "zora line");
    PostStored(server, 5, HostMessageOf(2222, 64), "nobody");
    // A length field that claims more than the block holds is cut to the block.
    auto lying = HostMessageOf(2074, 60);
    hostmsg::SetMessageLength(lying.data(), 2000);
    PostStored(server, 0, lying, "lying");
    ASSERT_TRUE(kz::PumpUntil([&] { return Class(server, 0)->processed.size() == 2; }, 60000));
    kz::PumpUntil([] { return false; }, 50);
    auto* cm = Class(server, 0);
    auto* zora = Class(server, 1);
    ASSERT_EQ(zora->processed.size(), 1u);
    EXPECT_EQ(cm->processed[0].firstLine, "cm line");
    EXPECT_EQ(cm->processed[0].message.size(), 120u);
    EXPECT_EQ(cm->processed[0].market, 0u);
    EXPECT_EQ(zora->processed[0].firstLine, "zora line");
    EXPECT_EQ(hostmsg::GetTransactionCode(zora->processed[0].message.data()), 2222);
    // Never more than the block holds (a block is rounded up to a multiple of eight).
    EXPECT_GE(cm->processed[1].message.size(), 60u);
    EXPECT_LE(cm->processed[1].message.size(), 64u);
    EXPECT_EQ(kz::LiveBlockCount(), baselineBlocks);
}

TEST_F(MsgServerTest, StatusTextWaitsForTheCurrentMarketsDownload)
{
    CMessageServer server(FakeClasses());
    server.CreateEndpoint(QStringLiteral("message server"));
    auto send = [&](int market, int flag, const std::string& text) {
        HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(text.size() + 1));
        std::memcpy(kz::GlobalLock(block), text.c_str(), text.size() + 1);
        kz::GlobalUnlock(block);
        const WPARAM w = WPARAM(market) | (WPARAM(flag) << 8) | (WPARAM(text.size()) << 16);
        server.SendMessage(WM_MESSAGE_LINE, w, reinterpret_cast<LPARAM>(block));
    };
    gApp.m_nCurrentMarket = 1;
    gApp.m_MarketSession[1].m_bDownloadDone = 0;
    send(1, 0, "too early");
    EXPECT_TRUE(Class(server, 1)->statuses.empty());
    EXPECT_EQ(kz::LiveBlockCount(), baselineBlocks) << "a dropped status text still frees its block";

    gApp.m_MarketSession[1].m_bDownloadDone = 1;
    send(0, 0, "CM Market Logged OFF ");
    ASSERT_EQ(Class(server, 0)->statuses.size(), 1u);
    EXPECT_EQ(Class(server, 0)->statuses[0].text, "CM Market Logged OFF ");
    EXPECT_EQ(Class(server, 0)->statuses[0].streamCount, -1);

    // Flag 1: the class of the current market, whatever the low byte says, with two streams.
    send(0, 1, "BROADCAST CONFERENCE IDLE .");
    ASSERT_EQ(Class(server, 1)->statuses.size(), 1u);
    EXPECT_EQ(Class(server, 1)->statuses[0].text, "BROADCAST CONFERENCE IDLE .");
    EXPECT_EQ(Class(server, 1)->statuses[0].streamCount, 2);
    EXPECT_EQ(Class(server, 1)->statuses[0].source, 0x0100);
    EXPECT_EQ(Class(server, 0)->statuses.size(), 1u);

    // A length beyond the block is cut to the block.
    HGLOBAL block = kz::GlobalAlloc(4);
    std::memcpy(kz::GlobalLock(block), "abc", 4);
    kz::GlobalUnlock(block);
    server.SendMessage(WM_MESSAGE_LINE, WPARAM(1) | (WPARAM(4000) << 16), reinterpret_cast<LPARAM>(block));
    ASSERT_EQ(Class(server, 1)->statuses.size(), 2u);
    EXPECT_EQ(Class(server, 1)->statuses[1].text, "abc");
    EXPECT_EQ(kz::LiveBlockCount(), baselineBlocks);
}

TEST_F(MsgServerTest, ServerOwnsTwoFiltersAndFollowsTheActiveProfile)
{
    gApp.m_ConnectionProfile = 1;
    {
        CMessageServer server(FakeClasses());
        server.CreateEndpoint(QStringLiteral("message server"));
        EXPECT_EQ(gApp.m_wMessageMarket.load(), 1);
        ASSERT_NE(server.GetOnLineFilter(0), nullptr);
        ASSERT_NE(server.GetOnLineFilter(1), nullptr);
        EXPECT_EQ(server.GetOnLineFilter(0)->GetIndex(), 0);
        EXPECT_EQ(server.GetOnLineFilter(1)->GetIndex(), 1);
        EXPECT_EQ(server.GetMessageProcessor(2), nullptr);
    }
    gApp.m_ConnectionProfile = 0;
    CMessageServer server(FakeClasses());
    server.CreateEndpoint(QStringLiteral("message server"));
    EXPECT_EQ(gApp.m_wMessageMarket.load(), 0);
}

// A filter that shows nothing lets the refill after a download stop early; it must never claim so
// while a line of some group, or one without a group, would be shown.
TEST_F(MsgServerTest, FilterShowsNothingOnlyWhenNoLineWouldBeShown)
{
    const struct {
        const char* name;
        void (*edit)(COnLineFilter& f);
        bool showsNothing;
    } cases[] = {
        {"nothing selected", [](COnLineFilter&) {}, true},
        {"one group", [](COnLineFilter& f) { f.SetGroupShown(0, "ORD", true); }, false},
        {"all groups", [](COnLineFilter& f) { f.SetAllGroupsShown(0, true); }, false},
        {"lines without a group", [](COnLineFilter& f) { f.SetHideLinesWithoutGroup(0, false); }, false},
        {"a group shown, then hidden: lines without a group stay shown",
         [](COnLineFilter& f) {
             f.SetGroupShown(0, "TRD", true);
             f.SetGroupShown(0, "TRD", false);
         },
         false},
        {"that, and lines without a group hidden",
         [](COnLineFilter& f) {
             f.SetGroupShown(0, "TRD", true);
             f.SetGroupShown(0, "TRD", false);
             f.SetHideLinesWithoutGroup(0, true);
         },
         true},
    };
    for (const auto& c : cases) {
        COnLineFilter filter(1, 0);
        filter.SetAllGroupsShown(0, false);
        filter.SetHideLinesWithoutGroup(0, true);
        c.edit(filter);
        bool anyShown = false;
        for (const char* group : {"", "ORD", "TRD", "SYS", "ZZZ"}) {
            MESSAGE_LINE_RECORD r{};
            std::strncpy(r.category, group, sizeof r.category - 1);
            anyShown = anyShown || filter.IsLineShown(&r, 0) != 0;
        }
        EXPECT_EQ(filter.ShowsNothing(0), c.showsNothing) << c.name;
        EXPECT_EQ(anyShown, !c.showsNothing) << c.name;
    }
}

} // namespace

} // namespace kzt_msg_server_test
