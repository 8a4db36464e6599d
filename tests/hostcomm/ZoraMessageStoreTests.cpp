// The lending market's message store: storing each line once in the right individual database,
// the hand-over to the message server, and the message-area download.
#include "ZoraMessageTests.h"

#include "CZORAMessageSession.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"
#include "shell/CUtilBlocks.h"

namespace {

template <class S>
void SetStreams(S& session, int streams)
{
    // Sets the stream count only on session types that have the field; otherwise the call does
    // nothing.
    if constexpr (kHasStreams<S>)
        session.m_nStreams = streams;
}

// Stands in for the message server (window type 19) and the lending market's interactive
// window: keeps what is posted to it and frees the blocks as the real receivers do.
class Receiver : public KzWindow {
public:
    struct Fanned {
        u32 market;
        MESSAGE_RECORD record;
        std::vector<unsigned char> message;
    };
    std::vector<Fanned> fanned;
    // Raw requests sent to the host through the interactive window, one vector per request.
    std::vector<std::vector<unsigned char>> requests;
    struct Lines {
        int count;
        int market;
        std::string text;
    };
    std::vector<Lines> lines;

    Receiver() { CreateEndpoint(QStringLiteral("zora test receiver")); }
    ~Receiver() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DATA_BLOCK) {
            auto* heap = reinterpret_cast<MESSAGE_SERVER_BLOCK*>(wParam);
            auto block = reinterpret_cast<HGLOBAL>(lParam);
            Fanned f{};
            f.market = heap->market;
            std::memcpy(&f.record, &heap->record, sizeof f.record);
            auto* data = static_cast<unsigned char*>(kz::GlobalLock(block));
            i16 len = 0;
            std::memcpy(&len, data + 36, 2);
            f.message.assign(data, data + len);
            kz::GlobalUnlock(block);
            kz::GlobalFree(block);
            delete heap;
            fanned.push_back(std::move(f));
            return 0;
        }
        if (message == WM_MESSAGE_LINE) {
            lines.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<const char*>(lParam)});
            return 1;
        }
        // A host request's length is the high word of wParam; the bytes are copied out of the
        // global block, which is then freed.
        if (message == WM_HOST_REQUEST) {
            auto block = reinterpret_cast<HGLOBAL>(lParam);
            auto* data = static_cast<unsigned char*>(kz::GlobalLock(block));
            requests.emplace_back(data, data + HIWORD(wParam));
            kz::GlobalUnlock(block);
            kz::GlobalFree(block);
            return 0;
        }
        return KzWindow::WindowProc(message, wParam, lParam);
    }
};

class ZoraStoreTest : public ZoraMessageTest {
protected:
    void SetUp() override
    {
        ZoraMessageTest::SetUp();
        ASSERT_GE(gApp.RegisterWindow(19, &server), 0);
        // Market 1's interactive window receives what the download sends to the host, such as the
        // 7000 asking for the next stream.
        gApp.SetNetworkWindow(1, &interactive);
        store = std::make_unique<CZORAMessageTH>(message.get());
    }
    void TearDown() override
    {
        store.reset();
        gApp.RemoveRegisteredWindow(19, &server);
        gApp.SetNetworkWindow(1, nullptr);
        kz::PumpUntil([] { return false; }, 1); // nothing may stay queued for the receivers
        ZoraMessageTest::TearDown();
    }

    void Feed(ZMsg& m, u8 source = 1)
    {
        store->SetSource(source);
        store->OnHostMessage(m.b.data(), m.b.size());
    }
    void WaitFanned(size_t count)
    {
        EXPECT_TRUE(kz::PumpUntil([&] { return server.fanned.size() >= count; }, 5000));
    }
    // A 7021 carrying `inner` the way the host sends it: its header in wire order and its
    // length counting the two leading bytes.
    static ZMsg Wrap(const ZMsg& inner, int lengthAdjust = 0)
    {
        // The outer 7021 is a 40-byte header followed by the inner message, so a 42-byte inner
        // message gives 82 bytes.
        ZMsg outer(7021, 40 + inner.b.size());
        std::vector<unsigned char> wire(inner.b);
        // The declared length is two more than the inner size, so a 42-byte Unlock declares 44;
        // lengthAdjust moves that away from what actually arrived.
        const i16 declared = static_cast<i16>(inner.b.size() + 2 + lengthAdjust);
        std::memcpy(&wire[36], &declared, 2);
        // The header is swapped only after the length is written, so the length goes out in wire
        // order with the rest of the header.
        hostmsg::SwapHeaderBytes(wire.data());
        std::memcpy(&outer.b[40], wire.data(), wire.size());
        return outer;
    }
    static ZMsg Unlock(u64 seq)
    {
        ZMsg m(5428, 42);
        m.U32(38, 55).Seq(seq);
        return m;
    }
    static ZMsg SystemNotice(u64 seq)
    {
        ZMsg m(6501, 70);
        m.Text(40, "     ").Byte(52, 0x80).U16(54, 5).Text(56, "HELLO").Text(28, "1").Seq(seq);
        return m;
    }

    Receiver server;
    Receiver interactive;
    std::unique_ptr<CZORAMessageTH> store;
};

} // namespace

TEST_F(ZoraStoreTest, ReplyIsStoredInTheLendingDatabaseOnlyAndShown)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    ZMsg m = Unlock(0x0000000100000002ull);
    Feed(m, 1);
    EXPECT_EQ(spy.adds[1], 1);
    EXPECT_EQ(spy.adds[0], 0);
    EXPECT_EQ(spy.intSeqWrites, 1);
    EXPECT_EQ(spy.IsMsgRecordPresent(m.b.data() + 20, 1), 0);
    WaitFanned(1);
    ASSERT_EQ(server.fanned.size(), 1u);
    EXPECT_EQ(server.fanned[0].market, 1u);
    EXPECT_EQ(std::string(server.fanned[0].record.lines[0]), std::string(kZoraPrefix) + "User 55  Unlock request Requested.\t");
    EXPECT_EQ(server.fanned[0].message, m.b);
    ldb_seq_no last{};
    ASSERT_EQ(spy.GetLastSeqNo(&last, 1), 0);
    EXPECT_EQ(last.high, 1u);
    EXPECT_EQ(last.low, 2u);
}

TEST_F(ZoraStoreTest, BroadcastGoesToEveryLoggedOnMarketAndLeavesTheSequenceAlone)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    ZMsg m = SystemNotice(77);
    Feed(m, 3);
    EXPECT_EQ(spy.adds[0], 1);
    EXPECT_EQ(spy.adds[1], 1);
    EXPECT_EQ(spy.intSeqWrites, 0);
    WaitFanned(1);
}

TEST_F(ZoraStoreTest, EmbeddedMessageIsHandledAtItsOwnLength)
{
    // With the download not done, the 7011 header puts the message object into download mode and
    // turns online printing off.
    Zora().m_bDownloadDone = 0;
    ZMsg header(7011, 40);
    g_bOnlinePrint = 1;
    Feed(header);
    EXPECT_EQ(message->IsDownloadMode(), 1u);
    EXPECT_EQ(g_bOnlinePrint.load(), 0);

    ZMsg inner = Unlock(5);
    ZMsg outer = Wrap(inner);
    Feed(outer);
    WaitFanned(1);
    ASSERT_EQ(server.fanned.size(), 1u);
    EXPECT_EQ(server.fanned[0].message.size(), inner.b.size()); // L - 2 bytes
    EXPECT_EQ(server.fanned[0].message, inner.b);
    EXPECT_EQ(spy.adds[1], 1);
}

TEST_F(ZoraStoreTest, EmbeddedLengthBeyondWhatArrivedIsDropped)
{
    Zora().m_bDownloadDone = 0;
    ZMsg header(7011, 40);
    Feed(header);
    // +10 declares 54 bytes where only 42 arrived; -40 declares 4, too short for a message; each
    // must be dropped with a log line.
    for (int adjust : {+10, -40}) {
        logs.Clear();
        ZMsg outer = Wrap(Unlock(6), adjust);
        Feed(outer);
        EXPECT_TRUE(logs.LoggedContaining("download data dropped")) << adjust;
    }
    ZMsg cut(7021, 50); // no room for a header at 40
    Feed(cut);
    // None of the bad frames reached the database, and the valid one fed after them is still
    // stored, so a drop does not end the download.
    EXPECT_EQ(spy.adds[1], 0);
    ZMsg inner = Unlock(7);
    ZMsg fine = Wrap(inner);
    Feed(fine);
    EXPECT_EQ(spy.adds[1], 1);
}

TEST_F(ZoraStoreTest, DownloadDataAfterTheDownloadIsIgnored)
{
    // With the download already done, a 7021 is not stored at all.
    Zora().m_bDownloadDone = 1;
    ZMsg outer = Wrap(Unlock(8));
    Feed(outer);
    EXPECT_EQ(spy.adds[1], 0);
}

TEST_F(ZoraStoreTest, ControlBroadcastSeenLiveAndInTheDownloadIsStoredOnce)
{
    Zora().m_bDownloadDone = 0;
    ZMsg header(7011, 40);
    Feed(header);
    ZMsg live = SystemNotice(900);
    // The live copy arrives with source 3 and is stored once in database 1.
    Feed(live, 3);
    EXPECT_EQ(spy.adds[1], 1);
    ZMsg again = Wrap(SystemNotice(900));
    // The same sequence 900 inside the download is recognised as already stored: no second add and
    // no second hand-over to the server.
    Feed(again, 1);
    EXPECT_EQ(spy.adds[1], 1);
    WaitFanned(1);
    // Extra pumping gives any second block time to arrive before the count is checked.
    kz::PumpUntil([] { return false; }, 20);
    EXPECT_EQ(server.fanned.size(), 1u);
}

TEST_F(ZoraStoreTest, DownloadResumedAfterARestartStoresNoDuplicate)
{
    // The first run stored the message and was cut short; the host repeats from that message.
    ZMsg first = Unlock(41);
    Feed(first);
    EXPECT_EQ(spy.adds[1], 1);
    // The store and message objects are rebuilt, so no in-memory state survives; the repeated 41
    // can only be recognised from what the database holds.
    store.reset();
    message = std::make_unique<CZORAMessage>(nullptr);
    store = std::make_unique<CZORAMessageTH>(message.get());

    Zora().m_bDownloadDone = 0;
    ZMsg header(7011, 40);
    Feed(header);
    ZMsg repeated = Wrap(Unlock(41));
    ZMsg fresh = Wrap(Unlock(42));
    Feed(repeated);
    Feed(fresh);
    EXPECT_EQ(spy.adds[1], 2);
}

TEST_F(ZoraStoreTest, TrailerAsksForTheNextStreamThenEndsTheDownload)
{
    SetStreams(Zora(), 3);
    Zora().m_bDownloadDone = 0;
    gApp.m_nMessageStreams[1] = 3;
    ZMsg header(7011, 40);
    Feed(header);
    ZMsg stored = Unlock(0x0000000000000010ull);
    // Byte 35 selects the stream, so stream 2's last stored sequence becomes 0x10.
    stored.b[35] = 2; // stream 2
    Feed(stored);

    ZMsg trailer(7031, 40);
    Feed(trailer);
    // The first trailer asks for the next stream instead of ending: a 46-byte 7000 request reaches
    // the interactive window.
    EXPECT_TRUE(kz::PumpUntil([&] { return interactive.requests.size() == 1; }, 5000));
    ASSERT_EQ(interactive.requests.size(), 1u);
    const auto& request = interactive.requests[0];
    ASSERT_EQ(request.size(), 46u);
    EXPECT_EQ(hostmsg::GetTransactionCode(request.data()), 7000);
    EXPECT_EQ(hostmsg::GetMessageLength(request.data()), 46);
    // The expected stream number is derived from zora::Streams; its last decimal digit goes in
    // byte 6 with a space after it.
    const int stream = zora::Streams(Zora()) - 2 + 1;
    EXPECT_EQ(request[6], static_cast<unsigned char>('0' + stream % 10));
    EXPECT_EQ(request[7], ' ');
    if constexpr (kHasStreams<CMarketSession>) {
        // Stream 2 resumes after the last line stored for it.
        const std::vector<unsigned char> start(request.begin() + 38, request.end());
        // The eight bytes from offset 38 are the resume point, sequence 0x10 with the most
        // significant byte first.
        EXPECT_EQ(start, (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 0x10}));
    }
    EXPECT_EQ(message->IsDownloadMode(), 1u);
    EXPECT_EQ(u32(Zora().m_bDownloadDone), 0u);
    // The market's stream count drops by one for each trailer, from 3 to 2 here.
    EXPECT_EQ(gApp.m_nMessageStreams[1].load(), 2);

    // Two more trailers take the count from 2 to 0, which ends the download, clears download mode
    // and turns online printing back on.
    Feed(trailer);
    Feed(trailer);
    EXPECT_EQ(gApp.m_nMessageStreams[1].load(), 0);
    EXPECT_EQ(u32(Zora().m_bDownloadDone), 1u);
    EXPECT_EQ(message->IsDownloadMode(), 0u);
    EXPECT_EQ(g_bOnlinePrint.load(), 1);
    // The end of the download reaches the message server once, with an empty record.
    EXPECT_TRUE(kz::PumpUntil([&] {
        for (const auto& f : server.fanned)
            if (hostmsg::GetTransactionCode(f.message.data()) == 7031)
                return true;
        return false;
    }, 5000));
    // Counts every 7031 handed to the server, to show the end is passed on once and not once per
    // trailer.
    int ends = 0;
    for (const auto& f : server.fanned)
        if (hostmsg::GetTransactionCode(f.message.data()) == 7031) {
            ++ends;
            EXPECT_EQ(f.market, 1u);
            EXPECT_EQ(f.record.line_count, 0);
        }
    EXPECT_EQ(ends, 1);

    // A trailer repeated after the end never counts the streams below zero.
    Feed(trailer);
    EXPECT_EQ(gApp.m_nMessageStreams[1].load(), 0);
}

TEST_F(ZoraStoreTest, ShownRecordReachesTheFirstMessageWindowAsOneBlockOfLines)
{
    Receiver window;
    // Window type 4 is registered before the CZORAMessage is made, because the message object
    // picks up the message windows when it is constructed.
    ASSERT_GE(gApp.RegisterWindow(4, &window), 0);
    {
        CZORAMessage shown(nullptr); // takes the message windows when it is made
        MESSAGE_RECORD r{};
        std::strcpy(r.category, "SYS");
        r.line_count = 2;
        std::strcpy(r.lines[0], "10:20:30  M/C :3  FIRST\t");
        std::strcpy(r.lines[1], "\t\tSECOND");
        u16 d = MsgDisposition::Forward;
        shown.ProcessMessageList(&d, &r, nullptr);
        ASSERT_EQ(window.lines.size(), 1u);
        EXPECT_EQ(window.lines[0].count, 2);
        EXPECT_EQ(window.lines[0].market, 1);
        EXPECT_EQ(window.lines[0].text, "10:20:30  M/C :3  FIRST\t\n\t\tSECOND\n");

        d = MsgDisposition::Store; // not to be shown
        shown.ProcessMessageList(&d, &r, nullptr);
        // No new post arrives, so under the Store disposition the record is not shown.
        EXPECT_EQ(window.lines.size(), 1u);
    }
    gApp.RemoveRegisteredWindow(4, &window);
}
