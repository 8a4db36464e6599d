// The lending market's message store: storing each line once in the right individual database
// and the hand-over to the message server. Both markets' downloads: MessageStoreDownloadTests.
#include "ZoraMessageFixture.h"

#include "core/WindowTypes.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"
#include "session/CUtilBlocks.h"

namespace kzt_zora_message_store_test {

namespace {

// Stands in for the message server (window type 19) and the message windows: keeps what is
// posted to it and frees the blocks as the real receivers do.
class Receiver : public KzWindow {
public:
    // One posted data block: the market and record from the heap block plus a copy of the raw host
    // message.
    struct Fanned {
        u32 market;
        MESSAGE_RECORD record;
        std::vector<unsigned char> message;
    };
    std::vector<Fanned> fanned;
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
        // A data block arrives as a heap MESSAGE_SERVER_BLOCK in wParam and a global block in
        // lParam; the receiver owns both, so it copies what the tests need and frees them.
        if (message == WM_DATA_BLOCK) {
            auto* heap = reinterpret_cast<MESSAGE_SERVER_BLOCK*>(wParam);
            auto block = reinterpret_cast<HGLOBAL>(lParam);
            Fanned f{};
            f.market = heap->market;
            std::memcpy(&f.record, &heap->record, sizeof f.record);
            auto* data = static_cast<unsigned char*>(kz::GlobalLock(block));
            i16 len = 0;
            // The length is read from offset 36 of the message itself and only that many bytes are
            // kept: a 42-byte Unlock declares 42 and is copied whole.
            std::memcpy(&len, data + 36, 2);
            f.message.assign(data, data + len);
            kz::GlobalUnlock(block);
            kz::GlobalFree(block);
            delete heap;
            fanned.push_back(std::move(f));
            return 0;
        }
        if (message == WM_MESSAGE_LINE) {
            // The low word of wParam carries the line count and the high word the market; the text
            // behind lParam is copied before returning.
            lines.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<const char*>(lParam)});
            return 1;
        }
        return KzWindow::WindowProc(message, wParam, lParam);
    }
};

class ZoraStoreTest : public ZoraMessageTest {
protected:
    void SetUp() override
    {
        ZoraMessageTest::SetUp();
        ASSERT_GE(gApp.RegisterWindow(WindowType::MessageServer, &server), 0);
        store = std::make_unique<CZORAMessageTH>(message.get());
    }
    void TearDown() override
    {
        store.reset();
        gApp.RemoveRegisteredWindow(WindowType::MessageServer, &server);
        // Pumps briefly so any block still queued for the server is delivered and freed before the
        // receiver is destroyed.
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
    // An unlock reply for user 55; the 64-bit sequence is split into halves, so 0x0000000100000002
    // is stored as high 1 and low 2.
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
    std::unique_ptr<CZORAMessageTH> store;
};

} // namespace

TEST_F(ZoraStoreTest, ReplyIsStoredInTheLendingDatabaseOnlyAndShown)
{
    // Market 0 is logged on too, so a single add to database 1 shows the reply is not copied to
    // the other market.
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
    // Source 3 marks a broadcast: one add goes to each logged-on market's database and the
    // sequence written for replies is left untouched.
    Feed(m, 3);
    EXPECT_EQ(spy.adds[0], 1);
    EXPECT_EQ(spy.adds[1], 1);
    EXPECT_EQ(spy.intSeqWrites, 0);
    WaitFanned(1);
}

TEST_F(ZoraStoreTest, ShownRecordReachesTheFirstMessageWindowAsOneBlockOfLines)
{
    Receiver window;
    ASSERT_GE(gApp.RegisterWindow(WindowType::MessageWindow, &window), 0);
    {
        CZORAMessage shown(nullptr); // takes the message windows when it is made
        MESSAGE_RECORD r{};
        std::strcpy(r.category, "SYS");
        r.line_count = 2;
        std::strcpy(r.lines[0], "10:20:30  M/C :3  FIRST\t");
        std::strcpy(r.lines[1], "\t\tSECOND");
        u16 d = MsgDisposition::Forward;
        // Forward shows the record: both lines go out as one post, each followed by a newline,
        // with count 2 and market 1.
        shown.ProcessMessageList(&d, &r, nullptr);
        ASSERT_EQ(window.lines.size(), 1u);
        EXPECT_EQ(window.lines[0].count, 2);
        EXPECT_EQ(window.lines[0].market, 1);
        EXPECT_EQ(window.lines[0].text, "10:20:30  M/C :3  FIRST\t\n\t\tSECOND\n");

        d = MsgDisposition::Store; // not to be shown
        shown.ProcessMessageList(&d, &r, nullptr);
        EXPECT_EQ(window.lines.size(), 1u);
    }
    gApp.RemoveRegisteredWindow(WindowType::MessageWindow, &window);
}

} // namespace kzt_zora_message_store_test
