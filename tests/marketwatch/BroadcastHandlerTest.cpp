// The market watches' broadcast handler: what it decodes from the bytes the exchange sends, whom
// it posts to, and that truncated messages and lying counts are dropped and logged.
#include "marketwatch/CMktWatchThrdHndlr.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"

#include "MarketWatchFixture.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kztest;
using testhost::BestPriceRecord;
using testhost::MarketWatchFeed;
using testhost::WatchRecord;

namespace {

// Puts a three-security database in place of the global one for each test, shows the handler two
// panes as every watch there is, collects its drop log, and turns coalescing off so every message
// yields its own block.
class BroadcastHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database that was in place before is restored in TearDown.
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        m_db.Add(11, "EQUITY", "ALPHA", "EQ");
        m_db.Add(12, "EQUITY", "BETA", "EQ");
        m_db.Add(150001, "ZORINS", "ZALPHA", "SL");
        m_handler.SetWatchLister([this] {
            return std::vector<HWND>{m_pane1.GetSafeHwnd(), m_pane2.GetSafeHwnd()};
        });
        m_handler.SetDropLogger([this](const QString& line) { m_log << line; });
        // What the handler decodes, read back one block a message (the windows' coalesced
        // hand-over has its own tests).
        m_handler.SetCoalescing(false);
    }
    void TearDown() override
    {
        PumpAll();
        SetKovaPlusDB(m_old);
    }
    // With `received` at 0 the whole message is handed over; a smaller count simulates bytes
    // missing from the end. The count returned is the number of panes the handler posted to; the
    // pump then lets those posts reach the recorders.
    int Handle(int market, const testhost::Bytes& m, size_t received = 0)
    {
        const int n = m_handler.HandleMessage(market, m.data(), received ? received : m.size());
        PumpAll();
        return n;
    }

    CKovaPlusDB* m_old = nullptr;
    MarketWatchDb m_db;
    WatchRecorder m_pane1, m_pane2;
    CMktWatchThrdHndlr m_handler;
    QStringList m_log;
};

// Every quote of the record gets the same figures; buyVolume does not fit in 32 bits, so a volume
// cut to 32 bits would fail the check.
WatchRecord Record(int32_t token, int32_t buy, int32_t sell)
{
    WatchRecord r;
    r.token = token;
    for (auto& q : r.quote) {
        q.buyPrice = buy;
        q.sellPrice = sell;
        q.buyVolume = 5000000000LL; // beyond 32 bits: the capital market's volumes are 64-bit
        q.sellVolume = 7;
        q.lastTradedPrice = buy;
        q.indicator = 0x80;
    }
    return r;
}

} // namespace

TEST_F(BroadcastHandlerTest, WatchUpdateOfUnregisteredSecuritiesPostsNothing)
{
    // No registration, so no pane is posted to.
    EXPECT_EQ(Handle(0, MarketWatchFeed::WatchUpdate(0, {Record(11, 100, 101)})), 0);
    EXPECT_EQ(m_pane1.Count(WM_MW_UPDATE), 0u);
}

TEST_F(BroadcastHandlerTest, WatchUpdateReachesEveryWatchWithTheMatchedPairsOnly)
{
    m_handler.Register(Registration(11, 1, 1, m_pane1.GetSafeHwnd()));
    m_handler.Register(Registration(11, 3, 1, m_pane1.GetSafeHwnd()));
    // Two panes are posted to even though both registrations name pane1: an update goes to every
    // watch, carrying a result for each registered pair of token 11 (market types 1 and 3) and
    // only the record of token 11, since token 12 was never registered.
    EXPECT_EQ(Handle(0, MarketWatchFeed::WatchUpdate(0, {Record(12, 1, 2), Record(11, 201, 203)})), 2);
    for (const WatchRecorder* w : {&m_pane1, &m_pane2}) {
        const auto updates = w->Updates();
        ASSERT_EQ(updates.size(), 1u);
        const auto& u = updates[0];
        EXPECT_EQ(u.code, TC_BCAST_MW_UPDATE);
        ASSERT_EQ(u.results.size(), 2u);
        EXPECT_EQ(+u.results[0].marketType, 1);
        EXPECT_EQ(+u.results[1].marketType, 3);
        EXPECT_EQ(+u.results[0].status, 1);
        ASSERT_EQ(u.watch.size(), 1u);
        EXPECT_EQ(+u.watch[0].token, 11);
        EXPECT_EQ(+u.watch[0].quote[0].buyPrice, 201);
        EXPECT_EQ(+u.watch[0].quote[0].sellPrice, 203);
        EXPECT_EQ(+u.watch[0].quote[0].buyVolume, 5000000000LL);
        EXPECT_EQ(+u.watch[0].quote[2].indicator, 0x80);
    }
}

TEST_F(BroadcastHandlerTest, LendingMarketUpdatesUseTheirOwnLayout)
{
    m_handler.Register(Registration(150001, 2, 1, m_pane1.GetSafeHwnd()));
    WatchRecord r = Record(150001, 0, 0);
    r.quote[1].buyVolume = 123456;
    r.quote[1].buyPrice = 4002;
    r.quote[1].sellPrice = 4003;
    r.quote[1].lastTradedPrice = 4001;
    // One registration and still 2, because the count is of panes posted to. Market 1 yields code
    // TC_BCAST_MW_UPDATE_2, and its fields are read from quote[1].
    EXPECT_EQ(Handle(1, MarketWatchFeed::WatchUpdate(1, {r})), 2);
    const auto u = m_pane1.Updates().at(0);
    EXPECT_EQ(u.code, TC_BCAST_MW_UPDATE_2);
    EXPECT_EQ(+u.watch.at(0).quote[1].buyVolume, 123456);
    EXPECT_EQ(+u.watch.at(0).quote[1].buyPrice, 4002);
    EXPECT_EQ(+u.watch.at(0).quote[1].sellPrice, 4003);
    EXPECT_EQ(+u.watch.at(0).quote[1].lastTradedPrice, 4001);
}

// Each case: a message whose bytes do not hold what its header and counts claim.
TEST_F(BroadcastHandlerTest, TruncatedMessagesAndLyingCountsAreDroppedAndLogged)
{
    m_handler.Register(Registration(11, 1, 1, m_pane1.GetSafeHwnd()));
    struct Case {
        const char* what;
        testhost::Bytes message;
        size_t received;
        int market;
    };
    // Overwrites the 16-bit record count at offset 38 and leaves the bytes unchanged, so the count
    // can claim more records than there are, or a negative number.
    auto lying = [](testhost::Bytes m, int16_t count) {
        hostmsg::ByteWriter(m).I16(38, count);
        return m;
    };
    const testhost::Bytes update = MarketWatchFeed::WatchUpdate(0, {Record(11, 1, 2)});
    const testhost::Bytes best = MarketWatchFeed::BestPrices(0, {BestPriceRecord{11}});
    testhost::Bytes oi = MarketWatchFeed::OpenInterest({{11, 5}});
    // The open-interest message has its error code set to 2 and is listed as the case whose count
    // goes beyond its bytes.
    hostmsg::SetErrorCode(oi.data(), 2);
    const std::vector<Case> cases = {
        {"update cut short", update, update.size() - 1, 0},
        {"update count beyond its bytes", lying(update, 2), 0, 0},
        {"negative update count", lying(update, -1), 0, 0},
        {"best prices count beyond the bytes", lying(best, 3), 0, 0},
        {"best prices cut short", best, 100, 0},
        {"open interest count beyond the bytes", oi, 0, 0},
        {"snapshot reply too short", testhost::TestHost::MakeMessage(1131, 60), 0, 1},
        {"depth without a security", testhost::TestHost::MakeMessage(7200, 40), 0, 0},
        {"header cut short", update, 20, 0},
    };
    for (const Case& c : cases) {
        const long long before = m_handler.DroppedMessages();
        EXPECT_EQ(Handle(c.market, c.message, c.received), 0) << c.what;
        EXPECT_EQ(m_handler.DroppedMessages(), before + 1) << c.what;
        EXPECT_EQ(m_log.size(), m_handler.DroppedMessages()) << c.what;
    }
    EXPECT_EQ(m_pane1.Count(WM_MW_UPDATE), 0u);
    // The first case logged is the update cut short by one byte.
    EXPECT_TRUE(m_log.front().contains(QStringLiteral("cut short"))) << m_log.front().toStdString();
}

TEST_F(BroadcastHandlerTest, BestPricesGoOnlyToThePaneHoldingTheSecurityOnce)
{
    // Token 11 of market type 1 is registered in pane 2 only.
    m_handler.Register(Registration(11, 1, 2, m_pane2.GetSafeHwnd()));
    BestPriceRecord a;
    a.token = 11;
    a.bookType = 1;
    a.lastTradedPrice = 11239;
    a.closePrice = 10000;
    BestPriceRecord b = a;
    b.bookType = 2; // the same security again, market type 1 as well
    // Book types 1 and 2 both belong to market type 1. Only pane 2 is posted to, once, carrying
    // both records. The change is (11239 - 10000) / 10000 * 100 = 12.39 percent.
    EXPECT_EQ(Handle(0, MarketWatchFeed::BestPrices(0, {a, b})), 1);
    EXPECT_EQ(m_pane1.Count(WM_MW_UPDATE), 0u);
    const auto updates = m_pane2.Updates();
    ASSERT_EQ(updates.size(), 1u);
    ASSERT_EQ(updates[0].best.size(), 2u);
    EXPECT_NEAR(+updates[0].results[0].percentChange, 12.39, 1e-9);

    // Once the pane's last row of it is dropped, best prices reach nobody; updates still all.
    m_handler.Drop(11, 2);
    EXPECT_EQ(Handle(0, MarketWatchFeed::BestPrices(0, {a})), 0);
    EXPECT_EQ(Handle(0, MarketWatchFeed::WatchUpdate(0, {Record(11, 1, 2)})), 2);
}

TEST_F(BroadcastHandlerTest, RegistrationsCountPerPaneAndCreateTheUnderlyingOnce)
{
    // The fifth argument names underlying 12. Two registrations of (11, 1) count twice for that
    // pair, but the underlying pair (12, 1) is created only once, which makes two distinct pairs.
    m_handler.Register(Registration(11, 1, 1, nullptr, 12));
    m_handler.Register(Registration(11, 1, 1, nullptr, 12));
    EXPECT_EQ(m_handler.RegistrationCount(), 2); // (11, 1) and its underlying (12, 1)
    EXPECT_EQ(m_handler.CountOf(11, 1), 2);
    // A view without a pane counts nowhere, and dropping for it touches nothing.
    m_handler.Register(Registration(11, 1, mw::kNoPane));
    // These drops change nothing: one has no pane, the token 0 was never registered, and neither
    // was 99.
    m_handler.Drop(11, mw::kNoPane);
    m_handler.Drop(0, 1);
    m_handler.Drop(99, 1);
    EXPECT_EQ(m_handler.CountOf(11, 1), 2);
    EXPECT_EQ(m_handler.CountOf(11, mw::kNoPane), 0);
}

TEST_F(BroadcastHandlerTest, OpenInterestGivesOnlyRisesOverTheStoredFigure)
{
    m_handler.Register(Registration(11, 1, 1));
    m_handler.Register(Registration(150001, 1, 1));
    ldb_oi_info stored{};
    stored.current_oi = 1000;
    m_db.openInterest[11] = stored;
    m_db.openInterest[150001] = stored;
    // 900 is below the stored 1000, and records of the lending token 150001 are skipped, so no
    // pane is posted to.
    EXPECT_EQ(Handle(0, MarketWatchFeed::OpenInterest({{11, 900}, {150001, 5000}})), 0); // no rise; lending skipped
    // A rise to 1500 reaches both panes as a change of 1500 - 1000 = 500.
    EXPECT_EQ(Handle(0, MarketWatchFeed::OpenInterest({{11, 1500}})), 2);
    EXPECT_EQ(+m_pane1.Updates().at(0).results.at(0).openInterestChange, 500);
    // The same figure again is no news.
    EXPECT_EQ(Handle(0, MarketWatchFeed::OpenInterest({{11, 1500}})), 0);
}

TEST_F(BroadcastHandlerTest, SnapshotRepliesReachEveryWatch)
{
    testhost::SnapshotQuote q;
    q.buyPrice = 201;
    q.lastTradedPrice = 203;
    // Security 150001 was never registered, yet the snapshot reaches both panes; the update
    // carries market 0, the market passed to Handle.
    EXPECT_EQ(Handle(0, MarketWatchFeed::SnapshotReply(150001, 1, q)), 2);
    const auto u = m_pane2.Updates().at(0);
    ASSERT_EQ(u.snapshots.size(), 1u);
    EXPECT_EQ(+u.snapshots[0].buyPrice, 201);
    EXPECT_EQ(+u.snapshots[0].lastTradedPrice, 203);
    EXPECT_EQ(u.market, 0);
}

TEST_F(BroadcastHandlerTest, DataBlocksAndRegistrationBlocksAreFreed)
{
    // The handler needs a window of its own to receive the registration and the data block.
    ASSERT_TRUE(m_handler.CreateEndpoint());
    const long long before = kz::LiveBlockCount();
    mw::MWTOKENREG reg = Registration(11, 1, 1, m_pane1.GetSafeHwnd());
    HGLOBAL block = kz::GlobalAlloc(sizeof reg);
    std::memcpy(kz::GlobalLock(block), &reg, sizeof reg);
    kz::GlobalUnlock(block);
    // Both blocks are passed by handle. The live-block count afterwards matches the one taken
    // before them, so both blocks, and the update the pane received, have been freed.
    m_handler.SendMessage(WM_MW_TOKEN_CHANGE, 0, reinterpret_cast<LPARAM>(block));
    EXPECT_EQ(m_handler.CountOf(11, 1), 1);

    const testhost::Bytes m = MarketWatchFeed::WatchUpdate(0, {Record(11, 1, 2)});
    HGLOBAL data = kz::GlobalAlloc(static_cast<long long>(m.size()));
    std::memcpy(kz::GlobalLock(data), m.data(), m.size());
    kz::GlobalUnlock(data);
    m_handler.SendMessage(WM_DATA_BLOCK, 0, reinterpret_cast<LPARAM>(data));
    PumpAll();
    EXPECT_EQ(m_pane1.Count(WM_MW_UPDATE), 1u);
    EXPECT_EQ(kz::LiveBlockCount(), before);
    m_handler.DestroyWindow();
}

// Pack and Read round-trip two results and two best-price entries. Read refuses the block one byte
// short, a results count of 0x40000000, a changed first byte, and a length of only 3 bytes.
TEST(UpdateBlock, ReadRefusesBlocksThatDoNotHoldWhatTheyClaim)
{
    CMwUpdateBlock::Content c;
    c.code = TC_BCAST_ONLY_MBP;
    c.results.resize(2);
    c.best.resize(2);
    const auto bytes = CMwUpdateBlock::Pack(c);
    CMwUpdateBlock::Content out;
    ASSERT_TRUE(CMwUpdateBlock::Read(bytes.data(), bytes.size(), out));
    EXPECT_EQ(out.best.size(), 2u);
    EXPECT_FALSE(CMwUpdateBlock::Read(bytes.data(), bytes.size() - 1, out));
    auto lying = bytes;
    mw::MWUPDATEHEADER head;
    std::memcpy(&head, lying.data(), sizeof head);
    head.results = 0x40000000u;
    std::memcpy(lying.data(), &head, sizeof head);
    EXPECT_FALSE(CMwUpdateBlock::Read(lying.data(), lying.size(), out));
    auto foreign = bytes;
    foreign[0] ^= 0xFF;
    EXPECT_FALSE(CMwUpdateBlock::Read(foreign.data(), foreign.size(), out));
    EXPECT_FALSE(CMwUpdateBlock::Read(bytes.data(), 3, out));
}

// Thousands of registrations, each found by its token and market type and by nothing else, also
// after the look-up has grown many times; an underlying is found under the row's market type.
TEST_F(BroadcastHandlerTest, EveryRegistrationIsFoundAmongThousandsAndNoOtherPair)
{
    constexpr int kRegistered = 3000;
    // Maps market types 1 to 4 to book types 1, 5, 6 and 7; index 0 is never used.
    static constexpr int16_t kBookOfType[] = {0, 1, 5, 6, 7};
    const auto tokenOf = [](int i) { return int32_t(1000 + 37 * i); };
    for (int i = 0; i < kRegistered; ++i)
        m_handler.Register(Registration(tokenOf(i), 1 + i % 4, 1, m_pane1.GetSafeHwnd(), i == 5 ? 999 : 0));
    // Blocks of 20 indices run 100 past the last registration, so the final blocks ask for tokens
    // that were never registered.
    for (int first = 0; first < kRegistered + 100; first += 20) {
        std::vector<BestPriceRecord> records;
        std::vector<std::pair<int32_t, int>> expected;
        for (int i = first; i < first + 20; ++i) {
            const int type = 1 + i % 4;
            BestPriceRecord r;
            // Tokens are 1000 + 37k; for i = 7 the record asks for 1260 + 1 = 1261, and 261 is not
            // a multiple of 37, so no registration has it.
            r.token = tokenOf(i) + (i % 7 == 0 ? 1 : 0); // every seventh: a token never registered
            r.bookType = kBookOfType[type];
            records.push_back(r);
            if (i < kRegistered && i % 7 != 0)
                expected.emplace_back(r.token, type);
            BestPriceRecord wrongType = r; // the same token under the next market type
            // The next market type wraps from 4 back to 1. For i = 9 (type 2, book 5), this record
            // asks under book 6, which is type 3, where token 1333 is not registered, so it is
            // expected to find nothing.
            wrongType.bookType = kBookOfType[1 + type % 4];
            records.push_back(wrongType);
        }
        const testhost::Bytes m = MarketWatchFeed::BestPrices(0, records);
        CMwUpdateBlock::Content content;
        m_handler.Decode(0, m.data(), m.size(), content);
        std::vector<std::pair<int32_t, int>> found;
        for (const mw::CMWThrdHndResult& r : content.results)
            found.emplace_back(int32_t(r.token), int(r.marketType));
        EXPECT_EQ(found, expected) << "records from " << first;
    }
    // kBookOfType[1 + 5 % 4] is book 5, market type 2, the type of registration 5, which brought
    // in underlying 999; the underlying is found under that type.
    const testhost::Bytes under = MarketWatchFeed::BestPrices(0, {BestPriceRecord{999, kBookOfType[1 + 5 % 4]}});
    CMwUpdateBlock::Content content;
    ASSERT_TRUE(m_handler.Decode(0, under.data(), under.size(), content));
    EXPECT_EQ(+content.results.at(0).token, 999);
}
