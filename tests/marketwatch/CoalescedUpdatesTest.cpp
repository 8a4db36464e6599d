// The broadcast handler's coalesced hand-over to the market watch windows: a window that drains
// many records of a security at once shows exactly what a window shows that applied them one by
// one (texts, rise and fall colours, highlights, row messages), and what waits for a window stays
// bounded by its securities whatever the feed's rate.
#include "marketwatch/CMarketWatch.h"
#include "marketwatch/CMktWatchThrdHndlr.h"
#include "marketwatch/CMwCoalescer.h"
#include "marketwatch/CMwPriceRules.h"
#include "controls/CGridCtrl.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"

#include "MarketWatchFixture.h"
#include "WatchSession.h"

#include <gtest/gtest.h>
#include <QTest>

#include <cstring>
#include <memory>
#include <random>
#include <string>

using namespace kztest;
using namespace mw;

namespace {

class CoalescedUpdatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kztest::StartWatchSession();
        gApp.m_MarketSession[1].m_bLoggedOn = 0;
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        m_db.Add(11, "EQUITY", "ALPHA", "EQ");
        m_db.Add(12, "EQUITY", "BETA", "EQ");
        m_db.Add(13, "EQUITY", "GAMMA", "EQ");
        gApp.RegisterWindow(WindowType::MktWatchThrdHndlr, &m_registrations);
        m_blocks = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        m_watches.clear();
        PumpAll();
        gApp.RemoveRegisteredWindow(WindowType::MktWatchThrdHndlr, &m_registrations);
        SetKovaPlusDB(m_old);
        CMarketWatch::SetRowsLoaded(false);
        EXPECT_EQ(kz::LiveBlockCount(), m_blocks) << "every block posted to a window is freed by it";
    }

    static MWSECURITYKEY Key(const char* symbol)
    {
        MWSECURITYKEY k;
        std::strncpy(k.instrument, "EQUITY", sizeof k.instrument - 1);
        std::strncpy(k.symbol, symbol, sizeof k.symbol - 1);
        std::strncpy(k.series, "EQ", sizeof k.series - 1);
        return k;
    }

    // A market watch holding ALPHA, BETA and GAMMA in its first rows.
    CMarketWatch& Open()
    {
        auto w = std::make_unique<CMarketWatch>();
        w->CreateEndpoint();
        w->resize(900, 400);
        w->show();
        int row = 0;
        for (const char* symbol : {"ALPHA", "BETA", "GAMMA"})
            EXPECT_EQ(w->AddSecurity(Key(symbol), row++, 1, 0, 1, 0, 1), 0);
        PumpAll();
        m_watches.push_back(std::move(w));
        return *m_watches.back();
    }

    // Records over a small range of values, so that prices stand, rise, fall and come back, with
    // book 2, a zero last price or close, and suspensions and expulsions among them.
    static std::vector<CMwUpdateBlock::Content> Sequence(unsigned seed, int count)
    {
        std::mt19937 rnd(seed);
        const auto pick = [&rnd](std::initializer_list<int> values) {
            return *(values.begin() + std::uniform_int_distribution<int>(0, int(values.size()) - 1)(rnd));
        };
        std::vector<CMwUpdateBlock::Content> out;
        for (int i = 0; i < count; ++i) {
            CMwUpdateBlock::Content c;
            const i32 token = pick({11, 12, 13});
            CMWThrdHndResult r;
            r.token = token;
            r.marketType = 1;
            if (pick({0, 1, 1})) {
                c.code = TC_BCAST_ONLY_MBP;
                MWBESTPRICE b;
                b.token = token;
                b.bookType = i16(pick({1, 1, 1, 2}));
                b.bestBuyPrice = pick({100, 101, 102});
                b.bestBuyQuantity = pick({10, 20});
                b.bestSellPrice = pick({102, 103, 104});
                b.bestSellQuantity = pick({10, 30});
                b.lastTradedPrice = pick({0, 100, 101, 102, 103});
                b.closePrice = pick({0, 100, 100, 101});
                b.tradedQuantity = pick({500, 600, 700});
                b.highPrice = pick({103, 104});
                b.lowPrice = pick({99, 100});
                b.indicator = std::uint8_t(pick({0, 0x40, 0x80}));
                r.percentChange = CMwPriceRules::PercentChange(b.lastTradedPrice, b.closePrice);
                c.best.push_back(b);
            } else {
                c.code = TC_BCAST_MW_UPDATE;
                MWWATCHRECORD rec;
                rec.token = token;
                MWQUOTE& q = rec.quote[0];
                q.buyPrice = pick({100, 101, 102});
                q.buyVolume = pick({10, 20});
                q.sellPrice = pick({102, 103, 104});
                q.sellVolume = pick({10, 30});
                q.lastTradedPrice = pick({100, 101, 102, 103});
                q.indicator = std::uint8_t(pick({0, 0x40, 0x80}));
                r.status = pick({1, 1, 1, 1, 3});
                r.expelled = pick({0, 0, 0, 0, 0, 1});
                c.watch.push_back(rec);
            }
            c.results.push_back(r);
            out.push_back(c);
        }
        return out;
    }

    // Every live cell of the three rows: text, colours and highlight, and each row's message.
    static std::vector<std::string> Shown(CMarketWatch& w)
    {
        std::vector<std::string> out;
        CGridCtrl& g = *w.GetGrid();
        for (int row = 0; row < 3; ++row) {
            out.push_back(QStringLiteral("row %1 message '%2' status %3").arg(row).arg(w.GetRowMessage(row)).arg(w.GetRowStatus(row)).toStdString());
            for (int c = col::UpdateIndicator; c < kColumns; ++c)
                out.push_back(QStringLiteral("row %1 column %2: '%3' bk %4 text %5 highlight %6")
                                  .arg(row)
                                  .arg(c)
                                  .arg(g.GetCellText(row, c))
                                  .arg(g.GetCellHighlightBk(row, c))
                                  .arg(g.GetCellHighlightText(row, c))
                                  .arg(g.GetCellHighlightCount(row, c))
                                  .toStdString());
        }
        return out;
    }

    // `handler` with the fixture's registrations, posting to `w` alone.
    void Wire(CMktWatchThrdHndlr& handler, CMarketWatch& w)
    {
        for (const MWTOKENREG& r : m_registrations.Registrations())
            handler.Register(r);
        handler.SetWatchLister([&w] { return std::vector<HWND>{w.GetSafeHwnd()}; });
    }

    // A watch record of `token` (normal market, open) carrying only its last traded price.
    static CMwUpdateBlock::Content WatchUpdate(i32 token, i32 ltp)
    {
        CMwUpdateBlock::Content c;
        c.code = TC_BCAST_MW_UPDATE;
        MWWATCHRECORD rec;
        rec.token = token;
        rec.quote[0].lastTradedPrice = ltp;
        c.watch = {rec};
        CMWThrdHndResult r;
        r.token = token;
        r.marketType = 1;
        r.status = 1;
        c.results = {r};
        return c;
    }

    // The handler's posts reach the window, and a drain that waits for its frame comes now (the
    // windows' other timers, like the highlight countdown, do not run meanwhile).
    static void Drained(CMarketWatch& w)
    {
        PumpAll();
        if (w.IsDrainWaiting())
            w.DrainUpdates();
    }
    // The same, the drain coming at the frame's end by itself.
    static void FrameEnded(CMarketWatch& w)
    {
        PumpAll();
        EXPECT_TRUE(kz::PumpUntil([&w] { return !w.IsDrainWaiting(); }, 60000)) << "the frame's drain never came";
    }

    CKovaPlusDB* m_old = nullptr;
    MarketWatchDb m_db;
    WatchRecorder m_registrations;
    kz::MessageBoxRecorder m_boxes;
    long long m_blocks = 0;
    std::vector<std::unique_ptr<CMarketWatch>> m_watches;
};

} // namespace

TEST_F(CoalescedUpdatesTest, DrainingManyRecordsAtOnceShowsWhatApplyingThemOneByOneShows)
{
    struct Case {
        unsigned seed;
        int records;
        int mostPerDrain; // records the handler takes before the window drains (at random up to this)
    };
    for (const Case& k : {Case{1, 200, 1000}, Case{2, 300, 7}, Case{3, 300, 2}, Case{4, 60, 1}, Case{5, 500, 40}}) {
        CMarketWatch& slow = Open();
        CMarketWatch& fast = Open();
        CMktWatchThrdHndlr handler;
        Wire(handler, fast);
        ASSERT_TRUE(handler.IsCoalescing());

        // Both windows start from the same rows, with figures, colours and messages of their own.
        for (const CMwUpdateBlock::Content& c : Sequence(k.seed + 100, 40))
            for (CMarketWatch* w : {&slow, &fast})
                w->PostMessage(WM_MW_UPDATE, WPARAM(c.market), reinterpret_cast<LPARAM>(CMwUpdateBlock::Make(c)));
        PumpAll();
        ASSERT_EQ(Shown(fast), Shown(slow));

        std::mt19937 rnd(k.seed * 7919u);
        int untilDrain = std::uniform_int_distribution<int>(1, k.mostPerDrain)(rnd);
        int drains = 0;
        for (const CMwUpdateBlock::Content& c : Sequence(k.seed, k.records)) {
            // Applied at once, as a block reaching the window is (pumping here would drain the
            // other window too).
            slow.ApplyUpdate(c);
            EXPECT_EQ(handler.PostToMarketWatches(c), 1);
            if (--untilDrain == 0) {
                Drained(fast);
                ++drains;
                untilDrain = std::uniform_int_distribution<int>(1, k.mostPerDrain)(rnd);
            }
        }
        EXPECT_EQ(drains > 0, k.mostPerDrain < k.records);
        Drained(fast);
        EXPECT_EQ(CMwCoalescer::Of(fast.GetSafeHwnd())->PendingSecurities(), 0u) << "the wake-up drained everything";
        const std::vector<std::string> expected = Shown(slow), shown = Shown(fast);
        ASSERT_EQ(shown.size(), expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], expected[i]) << "seed " << k.seed;
        m_watches.clear();
        PumpAll();
    }
}

TEST_F(CoalescedUpdatesTest, PriceThatRoseThenFellWithinOneDrainEndsFalling)
{
    CMarketWatch& w = Open();
    CMktWatchThrdHndlr handler;
    Wire(handler, w);
    CMwUpdateBlock::Content c = WatchUpdate(11, 10000);
    handler.PostToMarketWatches(c);
    PumpAll();
    for (const i32 ltp : {10200, 10100}) {
        c.watch[0].quote[0].lastTradedPrice = ltp;
        handler.PostToMarketWatches(c);
    }
    EXPECT_EQ(CMwCoalescer::Of(w.GetSafeHwnd())->PendingSecurities(), 1u);
    Drained(w);
    CGridCtrl& g = *w.GetGrid();
    EXPECT_EQ(g.GetCellText(0, col::LTP), QStringLiteral("101.00"));
    EXPECT_EQ(g.GetCellHighlightBk(0, col::LTP), (long long)w.m_Colours[CMarketWatch::FallBk]);
    EXPECT_GT(g.GetCellHighlightCount(0, col::LTP), 0);
}

TEST_F(CoalescedUpdatesTest, WakeUpWithinAFrameOfTheLastDrainWaitsForTheFrameAndMergesMeanwhile)
{
    CMarketWatch& w = Open();
    CMktWatchThrdHndlr handler;
    Wire(handler, w);
    const auto post = [&handler](i32 token, i32 ltp) { return handler.PostToMarketWatches(WatchUpdate(token, ltp)); };
    const auto pending = [&w] { return CMwCoalescer::Of(w.GetSafeHwnd())->PendingSecurities(); };
    CGridCtrl& g = *w.GetGrid();
    // The first drain comes with its wake-up.
    ASSERT_EQ(post(11, 10000), 1);
    PumpAll();
    ASSERT_EQ(g.GetCellText(0, col::LTP), QStringLiteral("100.00"));
    ASSERT_FALSE(w.IsDrainWaiting());
    // The next wake-up, right after: the updates wait in the handler, merged, for the frame.
    for (const i32 ltp : {10100, 10300, 10200})
        post(11, ltp);
    post(12, 5000);
    PumpAll();
    if (w.IsDrainWaiting()) {
        EXPECT_EQ(g.GetCellText(0, col::LTP), QStringLiteral("100.00")) << "the frame has not come yet";
        EXPECT_EQ(pending(), 2u);
    }
    // Keys are not held back by the frame: the current row moves at once.
    const int before = g.GetCurrentRow();
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.GetCurrentRow(), before + 1);
    FrameEnded(w);
    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(g.GetCellText(0, col::LTP), QStringLiteral("102.00"));
    EXPECT_EQ(g.GetCellHighlightBk(0, col::LTP), (long long)w.m_Colours[CMarketWatch::FallBk]);
    EXPECT_EQ(g.GetCellText(1, col::LTP), QStringLiteral("50.00"));
    // Nothing more is on the way: no drain waits once the pending updates are applied.
    EXPECT_FALSE(w.IsDrainWaiting());
}

TEST_F(CoalescedUpdatesTest, PaneBehindAnotherShowsTheLatestPricesTheMomentItIsShown)
{
    CMarketWatch& w = Open();
    CMktWatchThrdHndlr handler;
    Wire(handler, w);
    const auto post = [&handler](i32 ltp) { handler.PostToMarketWatches(WatchUpdate(13, ltp)); };
    CGridCtrl& g = *w.GetGrid();
    w.hide();
    post(700);
    Drained(w);
    ASSERT_EQ(g.GetCellText(2, col::LTP), QStringLiteral("7.00")) << "a hidden pane still takes its prices";
    post(800);
    post(750);
    PumpAll();
    w.show();
    EXPECT_FALSE(w.IsDrainWaiting());
    EXPECT_EQ(CMwCoalescer::Of(w.GetSafeHwnd())->PendingSecurities(), 0u);
    EXPECT_EQ(g.GetCellText(2, col::LTP), QStringLiteral("7.50"));
    EXPECT_EQ(g.GetCellHighlightBk(2, col::LTP), (long long)w.m_Colours[CMarketWatch::FallBk]);
}

TEST_F(CoalescedUpdatesTest, WhatWaitsForAWindowStaysBoundedBySecurities)
{
    CMwCoalescer pending;
    std::mt19937 rnd(11);
    int wakes = 0;
    for (int i = 0; i < 20000; ++i) {
        MWPENDINGRECORD r;
        const i32 token = i32(1 + i % 50);
        r.result.token = token;
        r.result.marketType = 1;
        r.result.status = 1;
        if (i % 3) {
            r.kind = MWPENDINGRECORD::Best;
            r.best.token = token;
            r.best.bookType = 1;
            r.best.bestBuyPrice = i32(100 + rnd() % 5);
            r.best.lastTradedPrice = i32(100 + rnd() % 5);
            r.best.closePrice = 100;
        } else {
            r.kind = MWPENDINGRECORD::Watch;
            r.quote.buyPrice = i32(100 + rnd() % 5);
            r.quote.lastTradedPrice = i32(100 + rnd() % 5);
        }
        wakes += pending.Add(token, 1, r) ? 1 : 0;
    }
    EXPECT_EQ(wakes, 1) << "one wake-up while anything waits";
    EXPECT_EQ(pending.PendingSecurities(), 50u);
    // A security's first record and the first of the other kind go whole; the rest fold.
    EXPECT_LE(pending.PendingSegments(), 50u * 3);
    CMwCoalescer::Batch taken;
    pending.Take(taken);
    EXPECT_EQ(taken.size(), 50u);
    EXPECT_EQ(pending.PendingSecurities(), 0u);
    MWPENDINGRECORD again;
    again.kind = MWPENDINGRECORD::Watch;
    EXPECT_TRUE(pending.Add(1, 1, again)) << "after a drain the next record wakes the window again";
    pending.WakeRefused();
    EXPECT_TRUE(pending.Add(1, 1, again)) << "a refused wake-up is asked for again";
}

TEST_F(CoalescedUpdatesTest, UpdatesFollowRowsThatWereMovedClearedAndAddedAgain)
{
    CMarketWatch& w = Open();
    CGridCtrl& g = *w.GetGrid();
    const auto watchUpdate = [&w](i32 token, i32 ltp) { w.ApplyUpdate(WatchUpdate(token, ltp)); };
    watchUpdate(11, 1000);
    ASSERT_EQ(g.GetCellText(0, col::LTP), QStringLiteral("10.00"));
    // ALPHA's row goes to the end, BETA's row is emptied: the next updates find them where they are.
    ASSERT_GE(g.MoveRow(0, 2), 0);
    ASSERT_EQ(w.ClearRow(1), 0);
    watchUpdate(11, 1100);
    watchUpdate(12, 1200);
    EXPECT_EQ(g.GetCellText(0, col::LTP), QStringLiteral("11.00"));
    EXPECT_EQ(g.GetCellText(1, col::LTP), QString()) << "an emptied row takes no prices";
    // BETA comes back into its row and takes the next update.
    ASSERT_EQ(w.AddSecurity(Key("BETA"), 1, 1, 0, 1, 0, 1), 0);
    watchUpdate(12, 1300);
    EXPECT_EQ(g.GetCellText(1, col::LTP), QStringLiteral("13.00"));
}
