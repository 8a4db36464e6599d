// The message-server thread handler (error-reply filter, hand-over by market, the download's
// locks when a database closes) and the UI helper handler (fan-out of the best prices).
#include "LogCapture.h"
#include "MsgServerFixture.h"

#include "hostmsg/CMsgServerTH.h"
#include "hostmsg/CUIHelperThdHdlr.h"
#include "core/WindowTypes.h"
#include "platform/KzWindowMessages.h"
#include "hostmsg/MBPWindowInfo.h"

#include <QThread>

namespace kzt_msg_server_thread_test {

namespace {

// The handler with its stores replaced by a record of what reached them.
class RecordingMsgServerTH : public CMsgServerTH {
public:
    // Gives the handler its own window endpoint so the tests can send messages straight to it. The
    // destructor destroys that window before the handler goes away.
    RecordingMsgServerTH() { CreateEndpoint(QStringLiteral("message server handler")); }
    ~RecordingMsgServerTH() override { DestroyWindow(); }
    // One record per hand-over: the market and source as the handler passed them, the transaction
    // code read back from the message, and the length the handler chose to hand on.
    struct Handed {
        int market;
        int source;
        i16 code;
        size_t length;
    };
    std::vector<Handed> handed;

protected:
    // Replaces the store, so a test sees exactly which messages passed the handler's filters and
    // with what length, and no store is written.
    void HandToStore(int market, int source, unsigned char* message, size_t length) override
    {
        handed.push_back({market, source, hostmsg::GetTransactionCode(message), length});
    }
};

class MsgServerThreadTest : public MsgServerTest {
protected:
    // Registers this thread in slot 3 and marks both markets' user databases open there, so by
    // default replies of markets 0 and 1 are handed on. The closed-database test clears one of
    // these flags to reach the other path.
    void SetUp() override
    {
        MsgServerTest::SetUp();
        gApp.SetThreadSlot(3, QThread::currentThread(), kz::GetCurrentThreadId());
        // The flags are written under the registry lock, which lk releases at the end of SetUp.
        auto lk = gApp.LockRegistry();
        gApp.m_ThreadUserDBOpen[3][0] = 1;
        gApp.m_ThreadUserDBOpen[3][1] = 1;
    }

    // Sends one message as a network window delivers it: a block of the message's size.
    LRESULT Deliver(KzWindow& to, int market, int source, i16 code, i16 error = 0, int length = 60)
    {
        // At least 38 bytes, so the header fields below are written inside the vector even when
        // the delivered length is smaller. For length 20 the vector has 38 bytes but only 20 reach
        // the block.
        std::vector<uint8_t> m(size_t(std::max(length, 38)), 0);
        hostmsg::SetTransactionCode(m.data(), code);
        hostmsg::SetMessageLength(m.data(), i16(length));
        // The error code is copied raw, in this machine's byte order, as two bytes at its header
        // offset.
        std::memcpy(m.data() + hostmsg::kOffErrorCode, &error, 2);
        // The block is exactly length bytes and from here the handler owns it. The LiveBlockCount
        // checks show it is freed on every path, whether dropped or handed on.
        HGLOBAL block = kz::GlobalAlloc(length);
        std::memcpy(kz::GlobalLock(block), m.data(), size_t(length));
        kz::GlobalUnlock(block);
        // Market goes in the low byte, source in the next byte, length from bit 16. For example,
        // market 1, source 3, length 60 gives 0x3C0301.
        const WPARAM w = WPARAM(market) | (WPARAM(source) << 8) | (WPARAM(length) << 16);
        return to.SendMessage(WM_DATA_BLOCK, w, reinterpret_cast<LPARAM>(block));
    }
};

// A result of 0 marks a reply dropped for its error, and 1 marks one the handler took. The filter
// depends on code and error together: error 16388 drops 2003, but 2009 with the same error is
// handed on, and so is 2003 with no error.
TEST_F(MsgServerThreadTest, ErrorRepliesTheStoreDoesNotKeepAreDropped)
{
    RecordingMsgServerTH th;
    struct Case {
        i16 code;
        i16 error;
        LRESULT want;
        bool handed;
    };
    const Case cases[] = {
        {2003, 16388, 0, false}, {2003, 0, 1, true},   {2009, 16388, 1, true}, {1741, 1, 0, false},
        {5581, -1, 0, false},    {2081, 17070, 0, false}, {5446, 5, 0, false}, {2073, 16000, 1, true},
    };
    for (const Case& c : cases) {
        // Cleared per case so each count reflects that delivery alone. Failures print the case's
        // code and error.
        th.handed.clear();
        EXPECT_EQ(Deliver(th, 0, 0, c.code, c.error), c.want) << c.code << "/" << c.error;
        EXPECT_EQ(th.handed.size(), c.handed ? 1u : 0u) << c.code << "/" << c.error;
    }
    // Every block was freed, whether its reply was dropped or handed on.
    EXPECT_EQ(kz::LiveBlockCount(), baselineBlocks);
}

TEST_F(MsgServerThreadTest, MessagesGoToTheStoreOfTheirMarket)
{
    RecordingMsgServerTH th;
    // The handed length is the delivered 100, not the default 60.
    EXPECT_EQ(Deliver(th, 1, 1, 2073, 0, 100), 1);
    EXPECT_EQ(Deliver(th, 0, 2, 6501, 0, 80), 1);
    EXPECT_EQ(Deliver(th, 3, 3, 6501), 1) << "an unknown market is freed, not handed on";
    // Only two hand-overs are recorded: the market-3 delivery returned 1 but does not appear here.
    ASSERT_EQ(th.handed.size(), 2u);
    EXPECT_EQ(th.handed[0].market, 1);
    EXPECT_EQ(th.handed[0].source, 1);
    EXPECT_EQ(th.handed[0].length, 100u);
    EXPECT_EQ(th.handed[1].market, 0);
    EXPECT_EQ(th.handed[1].source, 2);
    EXPECT_EQ(kz::LiveBlockCount(), baselineBlocks);
}

TEST_F(MsgServerThreadTest, OnlyInteractiveRepliesNameTheMessageMarket)
{
    RecordingMsgServerTH th;
    // Starts at 0, so a value of 1 can only come from the deliveries below.
    gApp.m_wMessageMarket = 0;
    Deliver(th, 1, 3, 6501); // a lending-market broadcast
    EXPECT_EQ(gApp.m_wMessageMarket.load(), 0);
    Deliver(th, 1, 1, 2073); // a lending-market reply
    // Only the source-1 reply names market 1. The source-3 broadcast of the same market left the
    // value at 0.
    EXPECT_EQ(gApp.m_wMessageMarket.load(), 1);
}

TEST_F(MsgServerThreadTest, RepliesForAClosedDatabaseAreIgnoredButBroadcastsPass)
{
    RecordingMsgServerTH th;
    LogCapture log;
    {
        auto lk = gApp.LockRegistry();
        // Closes market 1's database for slot 3 only; market 0's flag stays set from SetUp.
        gApp.m_ThreadUserDBOpen[3][1] = 0;
    }
    // Market 1 is also logged off. The reply is still taken (result 1) but not handed on.
    gApp.m_MarketSession[1].m_bLoggedOn = 0;
    EXPECT_EQ(Deliver(th, 1, 1, 2073), 1);
    EXPECT_TRUE(th.handed.empty());
    // A reply that is not stored is never lost without a word.
    EXPECT_TRUE(log.LoggedContaining("Message 2073 of ZORA not stored")) << (log.Log().empty() ? "" : log.Log().back());
    // A source-3 broadcast of the same market is still handed on although its database is closed.
    EXPECT_EQ(Deliver(th, 1, 3, 6501), 1);
    ASSERT_EQ(th.handed.size(), 1u);
    EXPECT_EQ(th.handed[0].code, 6501);
    // A reply of market 0 still goes through, since only market 1's flag was cleared.
    EXPECT_EQ(Deliver(th, 0, 0, 2073), 1);
    EXPECT_EQ(th.handed.size(), 2u) << "the other market's database is open";
    EXPECT_EQ(kz::LiveBlockCount(), baselineBlocks);
}

TEST_F(MsgServerThreadTest, ShortOrLyingDeliveriesAreBounded)
{
    RecordingMsgServerTH th;
    // Shorter than a header: freed without being read as one.
    EXPECT_EQ(Deliver(th, 0, 0, 2073, 0, 20), 1);
    // The 20-byte block is taken and freed but never reaches the store.
    EXPECT_TRUE(th.handed.empty());
    // A length beside the block larger than the block: the store sees the block's size at most.
    std::vector<uint8_t> m(48, 0);
    hostmsg::SetTransactionCode(m.data(), 2073);
    hostmsg::SetMessageLength(m.data(), 48);
    HGLOBAL block = kz::GlobalAlloc(48);
    std::memcpy(kz::GlobalLock(block), m.data(), m.size());
    kz::GlobalUnlock(block);
    // Market 0, source 0, and a claimed length of 9000 in the high bits, against a 48-byte block.
    th.SendMessage(WM_DATA_BLOCK, WPARAM(0) | (WPARAM(9000) << 16), reinterpret_cast<LPARAM>(block));
    ASSERT_EQ(th.handed.size(), 1u);
    // The check allows any length from 48 to 59, so the handed length follows the block, nowhere
    // near the 9000 claimed.
    EXPECT_GE(th.handed[0].length, 48u);
    EXPECT_LT(th.handed[0].length, 60u);
}

TEST_F(MsgServerThreadTest, ClosingADatabaseDuringItsDownloadFreesTheDownloadLocks)
{
    RecordingMsgServerTH th;
    // No download running: nothing to free.
    gApp.m_bMsgDownloadInProgress = 0;
    gApp.m_MarketSession[0].m_bDownloadDone = 0;
    // With no download in progress, closing a database still returns 1 and frees nothing.
    EXPECT_EQ(th.SendMessage(WM_THREAD_CLOSE_USER_DB, 0, 0), 1);
    // The download finished: nothing to free.
    gApp.m_bMsgDownloadInProgress = 1;
    // Market 0's download is marked done, so nothing is freed even though a download is in
    // progress.
    gApp.m_MarketSession[0].m_bDownloadDone = 1;
    EXPECT_EQ(th.SendMessage(WM_THREAD_CLOSE_USER_DB, 0, 0), 1);
    EXPECT_TRUE(db.frees.empty());
    // During the download: both locks of that market.
    gApp.m_MarketSession[0].m_bDownloadDone = 0;
    EXPECT_EQ(th.SendMessage(WM_THREAD_CLOSE_USER_DB, 0, 0), 1);
    // Only with a download in progress and market 0 not done are exactly two locks freed, in this
    // order, both for market 0.
    ASSERT_EQ(db.frees.size(), 2u);
    EXPECT_EQ(db.frees[0], std::make_pair(10000, 0));
    EXPECT_EQ(db.frees[1], std::make_pair(10021, 0));
    // A free that fails is reported.
    db.freeResult = -2;
    // When a free returns -2, the close reports it by returning 0.
    EXPECT_EQ(th.SendMessage(WM_THREAD_CLOSE_USER_DB, 0, 0), 0);
}

// A market-by-price window showing one security, recording what it is posted.
class FakeMBP : public RecordingWindow, public IMBPWindowInfo {
public:
    // The helper matches the token and market type against each best-price record; a window is
    // served only when both agree.
    FakeMBP(u32 token, i16 type) : RecordingWindow("market by price"), m_token(token), m_type(type) {}
    u32 GetToken() const override { return m_token; }
    i16 GetMarketType() const override { return m_type; }

private:
    u32 m_token;
    i16 m_type;
};

// Builds a best-price message: a 40-byte header with the record count big-endian at offset 38,
// then one record per entry, 258 bytes for market 0 and 214 otherwise, each starting with its
// token (4 bytes) and market type (2 bytes), both big-endian. The length field is set before the
// cut, so for market 0 with two records it claims 556 bytes, while a cut of 258 leaves 298 bytes
// and no second record.
std::vector<uint8_t> BestPrices(int market, i16 count, std::vector<std::pair<u32, i16>> records, int cut = 0)
{
    const size_t size = market == 0 ? 258 : 214;
    std::vector<uint8_t> m(40 + size * records.size(), 0);
    // Market 0 uses code 7208; any other market uses 18705.
    hostmsg::SetTransactionCode(m.data(), market == 0 ? 7208 : 18705);
    hostmsg::SetMessageLength(m.data(), i16(m.size()));
    hostmsg::PutU16BE(m.data() + 38, u16(count));
    for (size_t i = 0; i < records.size(); ++i) {
        hostmsg::PutU32BE(m.data() + 40 + i * size, records[i].first);
        hostmsg::PutU16BE(m.data() + 44 + i * size, u16(records[i].second));
    }
    m.resize(m.size() - size_t(cut));
    return m;
}

class UIHelperTest : public MsgServerTest {
protected:
    void Deliver(const std::vector<uint8_t>& m, int market)
    {
        // A fresh helper per delivery, so nothing carries over between cases.
        CUIHelperThdHdlr helper;
        helper.CreateEndpoint(QStringLiteral("ui helper"));
        HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(m.size()));
        std::memcpy(kz::GlobalLock(block), m.data(), m.size());
        kz::GlobalUnlock(block);
        // Market goes in the low byte and message size from bit 16; the source byte stays 0.
        const WPARAM w = WPARAM(market) | (WPARAM(m.size()) << 16);
        helper.SendMessage(WM_DATA_BLOCK, w, reinterpret_cast<LPARAM>(block));
        helper.DestroyWindow();
        // The predicate is never true, so the pump runs its whole timeout. This lets the helper's
        // posts reach the recording windows before the checks.
        kz::PumpUntil([] { return false; }, 30);
    }
};

TEST_F(UIHelperTest, BestPricesReachTheWindowsShowingTheirSecurities)
{
    struct Case {
        const char* name;
        int market;
        std::pair<u32, i16> windows[2];
        std::vector<std::pair<u32, i16>> records;
        i16 count;
        int cut; // bytes missing at the end of the message
        size_t want[2];
    };
    // In count-1-ignores-second-place the count says 1, so only the 303 record is matched, and
    // window b gets nothing although its 202 record is in the message. In
    // second-record-not-received the count is 2, but the 258-byte cut removes the second record,
    // so b again gets nothing.
    const Case cases[] = {
        {"first-and-second-record", 0, {{101, 1}, {202, 1}}, {{101, 1}, {202, 1}}, 2, 0, {1, 1}},
        {"two-windows-same-security", 1, {{101, 1}, {101, 1}}, {{101, 1}}, 1, 0, {1, 1}},
        {"same-token-other-market-type", 0, {{101, 2}, {101, 1}}, {{101, 1}}, 1, 0, {0, 1}},
        {"count-1-ignores-second-place", 1, {{303, 1}, {202, 1}}, {{303, 1}, {202, 1}}, 1, 0, {1, 0}},
        {"second-record-not-received", 0, {{101, 1}, {202, 1}}, {{101, 1}, {202, 1}}, 2, 258, {1, 0}},
        {"nobody-shows-it", 0, {{101, 1}, {202, 1}}, {{999, 1}}, 1, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case, so windows registered for an earlier case do not receive this case's
        // posts.
        gApp.ResetForTest();
        RecordingWindow marketWatch("market watch handler");
        gApp.RegisterWindow(WindowType::MktWatchThrdHndlr, &marketWatch);
        FakeMBP a(c.windows[0].first, c.windows[0].second), b(c.windows[1].first, c.windows[1].second);
        ASSERT_GE(gApp.RegisterWindow(WindowType::MBP, &a), 0);
        ASSERT_GE(gApp.RegisterWindow(WindowType::MBP, &b), 0);
        const auto m = BestPrices(c.market, c.count, c.records, c.cut);
        Deliver(m, c.market);
        EXPECT_EQ(marketWatch.All().size(), 1u) << "the market-watch handler gets every best-price message";
        EXPECT_EQ(a.All().size(), c.want[0]);
        EXPECT_EQ(b.All().size(), c.want[1]);
        for (const FakeMBP* w : {&a, &b})
            for (const auto& g : w->All()) {
                EXPECT_EQ(g.bytes, m) << "posted whole and unconverted";
                EXPECT_EQ(g.wParam & 0xFF, WPARAM(c.market));
            }
    }
    // Every post to the windows, across all cases, was freed after being handled.
    EXPECT_EQ(kz::LiveBlockCount(), baselineBlocks);
}

TEST_F(UIHelperTest, OtherCodesAreDropped)
{
    RecordingWindow marketWatch("market watch handler");
    gApp.RegisterWindow(WindowType::MktWatchThrdHndlr, &marketWatch);
    FakeMBP first(101, 1);
    gApp.RegisterWindow(WindowType::MBP, &first);
    auto m = BestPrices(0, 1, {{101, 1}});
    // Only the code changes; the count and the record still match window first, so the code alone
    // decides the drop.
    hostmsg::SetTransactionCode(m.data(), 7200);
    Deliver(m, 0);
    // An unlisted code reaches neither the market-watch handler nor any window.
    EXPECT_TRUE(marketWatch.All().empty());
    EXPECT_TRUE(first.All().empty());
    EXPECT_EQ(kz::LiveBlockCount(), baselineBlocks);
}

} // namespace

} // namespace kzt_msg_server_thread_test
