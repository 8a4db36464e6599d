// The ticker feed and the two market tickers: lock batching over a broadcast, the code that each
// market expects, counts the message cannot hold, which ticker takes which trade, and the texts.
#include "tickers/CCMTicker.h"
#include "tickers/CTickerSelector.h"
#include "tickers/CTickerThrdHndlr.h"
#include "tickers/CZORATicker.h"
#include "core/UtilTime.h"
#include "localdb/LdbSecurityChanges.h"
#include "session/CAppSession.h"

#include "TickerFeed.h"
#include "TickerFixture.h"
#include "support/HostMessages.h"

#include <gtest/gtest.h>
#include "support/ColourBlocks.h"
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include <cstdlib>
#include <memory>
#include <set>

using namespace kztest;
using testhost::TickerFeed;
using testhost::TickerTrade;

namespace {

std::vector<TickerTrade> Trades(int n, uint32_t token = 11)
{
    std::vector<TickerTrade> t(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        t[size_t(i)] = {token, 1, 10000 + i, i + 1};
    return t;
}

// The walk's events: lock/free requests and the quantities handed on ("q<n>").
std::vector<std::string> Walk(TickerDb& db, int market, const testhost::Bytes& m)
{
    CTickerThrdHndlr::WalkBroadcast(market, m.data(), m.size(), &db, [&](const TICKER_RECORD& r) {
        db.events.push_back("q" + std::to_string(r.quantity));
    });
    return db.events;
}

std::vector<std::string> Expected(std::initializer_list<const char*> items)
{
    return std::vector<std::string>(items.begin(), items.end());
}

TEST(TickerFeedTest, LocksOncePerBatchOfTenRecords)
{
    struct Case {
        int count;
        std::vector<int> failing;
        std::vector<std::string> events;
    } cases[] = {
        {0, {}, {}},
        {1, {}, Expected({"lock", "q1", "free"})},
        {10, {}, Expected({"lock", "q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9", "q10", "free"})},
        {11, {}, Expected({"lock", "q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9", "q10", "free", "lock", "q11", "free"})},
        // The lock of the batch from record 10 fails: record 10 is not shown, 11 to 19 are, and
        // a release is still asked for after record 19.
        {20, {1}, Expected({"lock", "q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9", "q10", "free",
                            "lock", "q12", "q13", "q14", "q15", "q16", "q17", "q18", "q19", "q20", "free"})},
    };
    for (const Case& c : cases) {
        TickerDb db;
        db.failLockAt = c.failing;
        EXPECT_EQ(Walk(db, 0, TickerFeed::Tickers(0, Trades(c.count))), c.events) << c.count << " records";
    }
    // 25 records: locks before 0, 10 and 20; releases after 9, 19 and 24.
    TickerDb db;
    const auto events = Walk(db, 1, TickerFeed::Tickers(1, Trades(25)));
    EXPECT_EQ(std::count(events.begin(), events.end(), "lock"), 3);
    EXPECT_EQ(std::count(events.begin(), events.end(), "free"), 3);
    EXPECT_EQ(events.back(), "free");
}

TEST(TickerFeedTest, EachMarketReadsOnlyItsOwnCode)
{
    TickerDb cm;
    EXPECT_TRUE(Walk(cm, 0, TickerFeed::Tickers(1, Trades(3))).empty()); // 7202 with market byte 0
    TickerDb zora;
    EXPECT_TRUE(Walk(zora, 1, TickerFeed::Tickers(0, Trades(3))).empty());
    TickerDb other;
    EXPECT_TRUE(Walk(other, 2, TickerFeed::Tickers(0, Trades(3))).empty());
}

TEST(TickerFeedTest, ACountBeyondTheMessageReadsOnlyTheRecordsThatArrived)
{
    for (int declared : {3, 4, 1000, 32767}) {
        TickerDb db;
        testhost::Bytes m = TickerFeed::Tickers(0, Trades(3), declared);
        m.resize(m.size() + 7); // a part of a fourth record
        const auto events = Walk(db, 0, m);
        EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e[0] == 'q'; }), 3)
            << declared;
    }
    TickerDb negative;
    EXPECT_TRUE(Walk(negative, 0, TickerFeed::Tickers(0, Trades(3), 0xFFFF)).empty());
}

class MarketTickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db.Add(150000, "ABC", "EQ", 4);
        m_db.Add(150001, "ZSYM", "SL", 4 | 2);
        m_db.Add(12, "ODD", "EQ", 2);
        m_cm.show();
        m_zora.show();
    }
    void Feed(int market, const std::vector<TickerTrade>& trades)
    {
        const testhost::Bytes m = TickerFeed::Tickers(market, trades);
        CGTicker& t = market == 0 ? static_cast<CGTicker&>(m_cm) : m_zora;
        CTickerThrdHndlr::WalkBroadcast(market, m.data(), m.size(), &m_db,
                                        [&](const TICKER_RECORD& r) { t.AddTickerRecord(r, &m_db); });
    }
    static std::vector<std::string> Texts(CGTicker& t)
    {
        std::vector<std::string> out;
        for (const auto& e : t.Queue().Snapshot().entries)
            out.push_back(e.text);
        return out;
    }
    TickerDb m_db;
    CCMTicker m_cm;
    CZORATicker m_zora;
};

TEST_F(MarketTickerTest, TokensSplitBetweenTheMarketsAt150001)
{
    Feed(0, {{150000, 1, 12345, 100}, {150001, 1, 100, 1}});
    Feed(1, {{150000, 1, 12345, 100}, {150001, 1, 100, 1}});
    ASSERT_EQ(Texts(m_cm).size(), 1u);
    EXPECT_EQ(Texts(m_cm)[0], " ABC EQ N 100 @     123.45");
    EXPECT_EQ(Texts(m_cm)[0].size(), 26u);
    ASSERT_EQ(Texts(m_zora).size(), 1u);
    EXPECT_EQ(Texts(m_zora)[0].rfind(" ZSYM SL ", 0), 0u);
}

TEST_F(MarketTickerTest, OnlyTheMarketTypesSelectedForTheSecurityAreShown)
{
    Feed(0, {{150000, 1, 100, 1}, {150000, 2, 100, 2}, {12, 2, 100, 3}, {12, 1, 100, 4},
             {12, 4, 100, 5}, {12, 7, 100, 6}, {99, 1, 100, 7}});
    const auto texts = Texts(m_cm);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], " ABC EQ N 1 @       1.00");
    EXPECT_EQ(texts[1], " ODD EQ O 3 @       1.00");
    // Entries carry their measured width and alternate their colour.
    const auto entries = m_cm.Queue().Snapshot().entries;
    EXPECT_GT(entries[0].width, 0);
    EXPECT_NE(entries[0].colourFlag, entries[1].colourFlag);
}

TEST_F(MarketTickerTest, EveryEntryIsAsWideAsItsTextInTheTickersFontAlsoWhenTheTradeComesAgain)
{
    // Texts of every kind, some twice, in both tickers (the lending market's with expiry dates):
    // a width made up from what was measured before (the security's part, the figures) must
    // still be the width of the whole text shaped.
    struct Security {
        const char* symbol;
        const char* series;
        int32_t expiry;
    } securities[] = {{"W&Y-1.AV", "BE", -1}, {"LLLLLLLLLL", "N9", 1400000000}, {"f/i_ff@", "Ab", 1700000000},
                      {"", "", 0x7FFFFFFF}, {"TAV", "To", 86400}};
    const int32_t prices[] = {0, 7, 99, 111111, 1010101, 99999999, 100000000, -1, -4747, -2147483647 - 1};
    const int32_t quantities[] = {1, 44, 7777777, 2147483647, -3, -2147483647 - 1};
    const QFontMetrics fm(QApplication::font());
    for (int market : {0, 1}) {
        std::vector<TickerTrade> trades{{150000, 1, 12345, 100}, {150000, 1, 100, 1}, {150000, 1, 12345, 100},
                                        {150000, 1, 99999999, 7}, {150000, 1, 100, 1}};
        uint32_t token = market == 0 ? 20 : 150020;
        for (const Security& sec : securities) {
            m_db.Add(int32_t(token), sec.symbol, sec.series, 4 | 2 | 1 | 8).expiry_date = sec.expiry;
            for (int16_t type : {1, 2, 3, 4})
                for (std::size_t i = 0; i < std::size(prices); ++i)
                    trades.push_back({token, type, prices[i], quantities[(i + token + type) % std::size(quantities)]});
            ++token;
        }
        CGTicker& t = market == 0 ? static_cast<CGTicker&>(m_cm) : m_zora;
        std::set<std::string> checked;
        // The queue trims as it fills: fed and checked a few trades at a time.
        for (std::size_t from = 0; from < trades.size(); from += 20) {
            Feed(market, std::vector<TickerTrade>(trades.begin() + std::ptrdiff_t(from),
                                                  trades.begin() + std::ptrdiff_t(std::min(trades.size(), from + 20))));
            for (const auto& e : t.Queue().Snapshot().entries) {
                EXPECT_EQ(e.width, fm.horizontalAdvance(QString::fromLatin1(e.text.c_str()))) << market << e.text;
                checked.insert(e.text);
            }
        }
        EXPECT_GT(checked.size(), 150u) << market;
    }
    const auto entries = m_cm.Queue().Snapshot().entries;
    EXPECT_NE(entries[0].width, entries[1].width);
}

TEST_F(MarketTickerTest, AHiddenTickerCollectsNothingAndShowsOnlyLaterTrades)
{
    m_cm.hide();
    Feed(0, {{150000, 1, 100, 1}});
    EXPECT_TRUE(Texts(m_cm).empty());
    m_cm.show();
    Feed(0, {{150000, 1, 100, 2}});
    ASSERT_EQ(Texts(m_cm).size(), 1u);
    EXPECT_EQ(Texts(m_cm)[0], " ABC EQ N 2 @       1.00");
}

// A busy feed repeats the same securities: each is read once, and read again once its records
// may have changed (the ticker selection saved, a market logged on or off, the ticker shown again).
TEST_F(MarketTickerTest, EachSecurityIsReadOnceUntilItsRecordsMayHaveChanged)
{
    Feed(0, {{150000, 1, 100, 1}, {12, 2, 100, 2}, {150000, 1, 100, 3}, {12, 2, 100, 4}, {150000, 1, 100, 5}});
    EXPECT_EQ(Texts(m_cm).size(), 5u);
    EXPECT_EQ(m_db.securityReads, 2);

    // The selection dialog drops the normal market of 150000: its next trade is not shown.
    std::vector<CTickerSelector::Row> rows{{150000, m_db.securities[150000].ticker_selection, 'N', false}};
    CTickerSelector::SaveSelections(&m_db, rows, CTickerSelector::MarketBitOfIndex(0), false);
    Feed(0, {{150000, 1, 100, 6}, {12, 2, 100, 7}});
    ASSERT_EQ(Texts(m_cm).size(), 6u);
    EXPECT_EQ(Texts(m_cm).back(), " ODD EQ O 7 @       1.00");

    // A market logs on (its download rewrites the records): the new symbol shows.
    std::strcpy(m_db.securities[12].symbol, "EVEN");
    CMarketSession& session = gApp.m_MarketSession[1];
    const u32 wasLoggedOn = session.m_bLoggedOn.load();
    session.m_bLoggedOn = wasLoggedOn ? 0 : 1;
    Feed(0, {{12, 2, 100, 8}});
    session.m_bLoggedOn = wasLoggedOn;
    ASSERT_EQ(Texts(m_cm).size(), 7u);
    EXPECT_EQ(Texts(m_cm).back(), " EVEN EQ O 8 @       1.00");

    // Hidden and shown again: read afresh.
    std::strcpy(m_db.securities[12].symbol, "ODDER");
    m_cm.hide();
    m_cm.show();
    Feed(0, {{12, 2, 100, 9}});
    EXPECT_EQ(Texts(m_cm).back(), " ODDER EQ O 9 @       1.00");

    // A security record changed in the session (its write committed): the new symbol shows.
    std::strcpy(m_db.securities[12].symbol, "ODDS");
    const int writer = 0;
    ldb::NoteSecurityWriteLock(&writer);
    ldb::NoteWriterCommitted(&writer, false);
    Feed(0, {{12, 2, 100, 10}});
    EXPECT_EQ(Texts(m_cm).back(), " ODDS EQ O 10 @       1.00");

    // A security the records do not know yet is asked for again at its next trade.
    const int before = m_db.securityReads;
    Feed(0, {{77, 1, 100, 10}});
    m_db.Add(77, "LATE", "EQ", 4);
    Feed(0, {{77, 1, 100, 11}});
    EXPECT_EQ(m_db.securityReads, before + 2);
    EXPECT_EQ(Texts(m_cm).back(), " LATE EQ N 11 @       1.00");
}

TEST_F(MarketTickerTest, TheFeedWindowHandsABroadcastBlockToItsMarketsTicker)
{
    CKovaPlusDB* old = GetKovaPlusDB();
    SetKovaPlusDB(&m_db);
    CTickerThrdHndlr feed;
    EXPECT_EQ(feed.OnTickerBroadcast(1, reinterpret_cast<LPARAM>(Block(TickerFeed::Tickers(1, {{150001, 2, 250, 3}})))), 1);
    EXPECT_EQ(feed.OnTickerBroadcast(0, reinterpret_cast<LPARAM>(Block(TickerFeed::Tickers(1, {{150001, 1, 250, 4}})))), 1);
    SetKovaPlusDB(old);
    ASSERT_EQ(Texts(m_zora).size(), 1u);
    EXPECT_NE(Texts(m_zora)[0].find(" O 3 @       2.50"), std::string::npos) << Texts(m_zora)[0];
    EXPECT_TRUE(Texts(m_cm).empty());
    EXPECT_EQ(std::count(m_db.events.begin(), m_db.events.end(), "lock"), 1);
}

TEST(TickerTextTest, EntryTexts)
{
    ldb_security_info sec{};
    std::strcpy(sec.symbol, "AB CD");
    std::strcpy(sec.series, "EQ");
    sec.expiry_date = -1;
    struct Case {
        int16_t marketType;
        int32_t price;
        int32_t quantity;
        const char* text;
    } cases[] = {
        {1, 12345, 100, " AB EQ N 100 @     123.45"}, // the symbol is cut at its blank
        {2, 5, 7, " AB EQ O 7 @       0.05"},
        {3, 99999999, 1, " AB EQ D 1 @  999999.99"},
        {4, 100000000, 1, " AB EQ A 1 @ ***"},
        {9, 100, 1, " AB EQ   1 @       1.00"},
        {1, 0, 0, " AB EQ N 0 @       0.00"},
        {1, 100000000, -3, " AB EQ N -3 @ ***"},
        {1, -5, 2147483647, " AB EQ N 2147483647 @      -0.05"},
        {1, -123456789, 1, " AB EQ N 1 @ -1234567.89"},
        {1, -2147483647 - 1, 1, " AB EQ N 1 @ -21474836.48"},
        {1, 99999999, 1, " AB EQ N 1 @  999999.99"},
    };
    for (const Case& c : cases) {
        TICKER_RECORD r;
        r.marketType = c.marketType;
        r.price = c.price;
        r.quantity = c.quantity;
        EXPECT_EQ(CGTicker::FormatEntry(sec, r, false), c.text);
    }
    // The lending market puts the expiry between the series and the letter.
    sec.expiry_date = 1400000000;
    char date[32] = {};
    UtilTime::FormatHostDate(1400000000u, date);
    ASSERT_EQ(std::strlen(date), 9u);
    TICKER_RECORD r;
    r.marketType = 1;
    r.price = 100;
    r.quantity = 1;
    EXPECT_EQ(CGTicker::FormatEntry(sec, r, true), std::string(" AB EQ ") + date + " N 1 @       1.00");
}

// Each tick moves the pixels on the screen and draws only the strip they uncover: what the screen
// shows after a run of ticks, trades arriving meanwhile, a pause and a reversal, is the picture
// drawn whole.
TEST_F(MarketTickerTest, TheScrolledPictureOnTheScreenIsThePictureDrawnWhole)
{
    m_cm.resize(300, 20);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_cm));
    // The paints asked for are carried out, and nothing else runs: the ticker's own 10 ms timer,
    // which a full event pass may fire, would scroll the screen between the two pictures.
    auto screen = [&] {
        QCoreApplication::sendPostedEvents();
        return m_cm.screen()->grabWindow(m_cm.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto whole = [&] { return m_cm.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    int price = 100;
    for (int round = 0; round < 12; ++round) {
        Feed(0, {{150000, 1, price++, round + 1}, {12, 2, price++, round + 2}});
        for (int i = 0; i < 23; ++i) {
            m_cm.TimerTick();
            QCoreApplication::processEvents();
        }
        if (round == 5)
            m_cm.OnMenuCommand(CGTicker::Pause);
        if (round == 7)
            m_cm.OnMenuCommand(CGTicker::Pause);
        if (round == 9)
            m_cm.OnMenuCommand(CGTicker::Right);
        const QImage shown = screen();
        ASSERT_EQ(shown, whole()) << "round " << round;
    }
    EXPECT_GT(m_cm.Queue().Count(), 4);
}

// Both tickers share one colour record; the background is what the ticker paints around its
// entries.
TEST_F(MarketTickerTest, AppliedColoursRepaintEachTicker)
{
    static_assert(ColourRecordBytes(2) == sizeof(COLOR_TICKER) && ColourRecordBytes(3) == sizeof(COLOR_TICKER));
    for (CGTicker* t : {static_cast<CGTicker*>(&m_cm), static_cast<CGTicker*>(&m_zora)}) {
        ASSERT_TRUE(t->CreateEndpoint());
        t->resize(300, 20);
        EXPECT_EQ(QColor(t->grab().toImage().pixel(150, 10)), QColor(0, 0, 128)) << "the built-in background";
        const auto c = DistinctColours<COLOR_TICKER>();
        ApplyColourRecord(*t, *t, c);
        EXPECT_EQ(QColor(t->grab().toImage().pixel(150, 10)), AsQColor(c.clrBack));
        t->DestroyWindow();
    }
}

// A theme gives the ticker its direction and mode back; null applies the block the ticker holds
// (the one it last gave), and a block shorter than both is refused.
TEST_F(MarketTickerTest, ThemeStateSetsDirectionAndModeAndNullAppliesTheBlockTheTickerHolds)
{
    m_cm.resize(300, 20);
    m_cm.Queue().SetMode(CTickerQueue::Manual);
    m_cm.Queue().SetDirection(1, 0, 299);
    void* raw = nullptr;
    const u16 size = m_cm.GetSettingsBlock(&raw);
    std::unique_ptr<void, decltype(&std::free)> block(raw, &std::free);
    ASSERT_EQ(size, 8);

    m_zora.resize(300, 20);
    ASSERT_EQ(m_zora.Queue().Direction(), -1);
    EXPECT_TRUE(m_zora.ApplyThemeState(block.get(), size));
    EXPECT_EQ(m_zora.Queue().Direction(), 1);
    EXPECT_EQ(m_zora.Queue().Mode(), CTickerQueue::Manual);
    EXPECT_FALSE(m_zora.ApplyThemeState(block.get(), 7));
    EXPECT_EQ(m_zora.Queue().Direction(), 1);

    // Values no ticker writes fall back to leftwards and automatic.
    const int32_t odd[2] = {7, 9};
    EXPECT_TRUE(m_zora.ApplyThemeState(odd, sizeof odd));
    EXPECT_EQ(m_zora.Queue().Direction(), -1);
    EXPECT_EQ(m_zora.Queue().Mode(), CTickerQueue::Automatic);

    m_cm.Queue().SetMode(CTickerQueue::Automatic);
    m_cm.Queue().SetDirection(-1, 0, 299);
    EXPECT_TRUE(m_cm.ApplyThemeState(nullptr, 0));
    EXPECT_EQ(m_cm.Queue().Direction(), 1);
    EXPECT_EQ(m_cm.Queue().Mode(), CTickerQueue::Manual);
}

// A new ticker runs leftwards and automatic; its default placement makes its state block leftwards
// and manual, which a theme without a block for it (a first logon's) then applies.
TEST_F(MarketTickerTest, TheDefaultPlacementsStateIsManualAndAThemeWithoutABlockAppliesIt)
{
    for (CGTicker* t : {static_cast<CGTicker*>(&m_cm), static_cast<CGTicker*>(&m_zora)}) {
        t->resize(300, 20);
        t->Queue().SetDirection(1, 0, 299);
        EXPECT_EQ(t->Queue().Mode(), CTickerQueue::Automatic);
        t->GetDefaultPlacement();
        EXPECT_EQ(t->Queue().Mode(), CTickerQueue::Automatic) << "only a theme applies the block";
        EXPECT_TRUE(t->ApplyThemeState(nullptr, 0));
        EXPECT_EQ(t->Queue().Direction(), -1);
        EXPECT_EQ(t->Queue().Mode(), CTickerQueue::Manual);
    }
}

} // namespace
