// The ticker's queue and scrolling: how far and how fast entries come in, trimming of a backlog,
// the mouse, direction and pause, and appends from another thread while the GUI thread scrolls.
#include "tickers/CTickerQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr int kLeft = 0;
constexpr int kRight = 800;

// Ticks until nothing scrolls for two ticks in a row; the pixels scrolled in all.
int ScrollToRest(CTickerQueue& q, int limit = 10000)
{
    int total = 0;
    int still = 0;
    for (int i = 0; i < limit && still < 2; ++i) {
        const int d = q.Tick(kLeft, kRight);
        total += d;
        still = d == 0 ? still + 1 : 0;
    }
    return total;
}

TEST(TickerQueueTest, AnEmptyQueueNeverScrolls)
{
    CTickerQueue q;
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(q.Tick(kLeft, kRight), 0);
    EXPECT_EQ(q.Position(), kRight);
}

TEST(TickerQueueTest, OneEntryScrollsInByItsWidthOnePixelATickThenStandsStill)
{
    CTickerQueue q;
    q.AddEntry(" ABC EQ N 100 @     123.45", 37);
    EXPECT_EQ(q.Tick(kLeft, kRight), 0); // the first tick takes the entry
    EXPECT_EQ(q.Remaining(), 37);
    for (int i = 0; i < 37; ++i)
        ASSERT_EQ(q.Tick(kLeft, kRight), -1) << "tick " << i;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(q.Tick(kLeft, kRight), 0);
    EXPECT_EQ(q.Position(), kRight - 37);
}

TEST(TickerQueueTest, AutomaticSpeedFollowsTheBacklog)
{
    CTickerQueue q;
    for (int i = 0; i < 26; ++i)
        q.AddEntry("x", 100000);
    q.Tick(kLeft, kRight); // takes the first entry: the step starts at 1
    // Growing backlog above 25: +1 while step / 3 is below 2, else + step / 3.
    const int growing[] = {2, 3, 4, 5, 6, 8, 10, 13};
    for (int expected : growing) {
        q.AddEntry("x", 100000);
        q.Tick(kLeft, kRight);
        EXPECT_EQ(q.Step(), expected);
    }
    // A backlog above 25 that does not grow keeps the step.
    q.Tick(kLeft, kRight);
    EXPECT_EQ(q.Step(), 13);
}

// A queue of `count` wide entries, the first being brought in, at step 16 set by hand and now
// in automatic mode.
void StartAtStep16(CTickerQueue& q, int count)
{
    q.SetMode(CTickerQueue::Manual);
    for (int i = 0; i < 3; ++i) {
        q.LButtonDown(0, true);
        q.LButtonUp(0, kLeft, kRight);
    }
    for (int i = 0; i < count; ++i)
        q.AddEntry("x", 100000);
    q.Tick(kLeft, kRight);
    q.SetMode(CTickerQueue::Automatic);
}

TEST(TickerQueueTest, AutomaticSpeedHalvesBelowTheMarkAndStaysAtIt)
{
    CTickerQueue below;
    StartAtStep16(below, 24);
    ASSERT_EQ(below.Step(), 16);
    for (int expected : {8, 4, 2, 1, 1}) {
        below.Tick(kLeft, kRight);
        EXPECT_EQ(below.Step(), expected);
    }
    CTickerQueue at;
    StartAtStep16(at, 25);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(at.Tick(kLeft, kRight), -16);
        EXPECT_EQ(at.Step(), 16);
    }
}

TEST(TickerQueueTest, ManualStepChangesByFiveWithinOneAndHundred)
{
    struct Case {
        int ups;
        int downs;
        int expected;
    } cases[] = {{1, 0, 6}, {19, 0, 96}, {20, 0, 100}, {25, 0, 100}, {20, 1, 95}, {1, 1, 1}, {0, 1, 1}, {2, 1, 6}};
    for (const Case& c : cases) {
        CTickerQueue q;
        q.SetMode(CTickerQueue::Manual);
        for (int i = 0; i < c.ups; ++i) {
            q.LButtonDown(0, true);
            q.LButtonUp(0, kLeft, kRight);
        }
        for (int i = 0; i < c.downs; ++i)
            EXPECT_FALSE(q.RButtonDown(true, false));
        EXPECT_EQ(q.Step(), c.expected) << c.ups << " up, " << c.downs << " down";
    }
    // In automatic mode Ctrl clicks leave the step alone.
    CTickerQueue automatic;
    automatic.LButtonDown(0, true);
    automatic.LButtonUp(0, kLeft, kRight);
    EXPECT_FALSE(automatic.RButtonDown(true, false));
    EXPECT_EQ(automatic.Step(), 1);
    EXPECT_TRUE(automatic.RButtonDown(false, false));
    EXPECT_FALSE(automatic.RButtonDown(false, true));
}

TEST(TickerQueueTest, ADragOfTenPixelsReversesTheTicker)
{
    struct Case {
        int from;
        int to;
        bool cancelled;
        int direction;
    } cases[] = {{300, 291, false, -1}, {300, 309, false, -1}, {300, 310, false, 1},
                 {300, 290, false, -1}, {300, 400, true, -1}};
    for (const Case& c : cases) {
        CTickerQueue q;
        q.Tick(kLeft, kRight);
        q.LButtonDown(c.from, false);
        EXPECT_TRUE(q.Paused());
        if (c.cancelled)
            q.MouseMove(false);
        q.LButtonUp(c.to, kLeft, kRight);
        EXPECT_FALSE(q.Paused());
        EXPECT_EQ(q.Direction(), c.direction) << c.from << " -> " << c.to;
    }
    // Right after a move to the right a drag to the left turns it back.
    CTickerQueue q;
    q.SetDirection(1, kLeft, kRight);
    q.LButtonDown(300, false);
    q.LButtonUp(290, kLeft, kRight);
    EXPECT_EQ(q.Direction(), -1);
}

TEST(TickerQueueTest, ChangingDirectionMirrorsThePicture)
{
    CTickerQueue q;
    q.SetMode(CTickerQueue::Manual);
    for (int i = 0; i < 20; ++i) {
        q.LButtonDown(0, true);
        q.LButtonUp(0, kLeft, kRight);
    }
    ASSERT_EQ(q.Step(), 100);
    q.AddEntry("wide", 5000);
    q.Tick(kLeft, kRight);
    for (int i = 0; i < 7; ++i)
        q.Tick(kLeft, kRight);
    ASSERT_EQ(q.Position(), 100);
    q.SetDirection(1, kLeft, kRight);
    EXPECT_EQ(q.Position(), 700);
    EXPECT_EQ(q.Tick(kLeft, kRight), 100);
}

// A paint of some columns takes only the entries that reach into them, laid out from the first.
TEST(TickerQueueTest, APictureOfSomeColumnsHoldsTheEntriesThatReachIntoThem)
{
    CTickerQueue q;
    for (const char* text : {"a", "b", "c", "d"})
        q.AddEntry(text, 100);
    for (int i = 0; i < 500; ++i)
        q.Tick(kLeft, kRight);
    // Moving left: a at 400..500, b 500..600, c 600..700, d 700..800 once all are in.
    ASSERT_EQ(q.Position(), 400);
    struct Case {
        int left, right;
        const char* texts;
        int position;
    } cases[] = {
        {0, 799, "abcd", 400}, {0, 399, "", 400}, {550, 560, "b", 500}, {500, 650, "abc", 400},
        {799, 799, "d", 700}, {801, 900, "", 400},
    };
    for (const Case& c : cases) {
        const auto pic = q.Snapshot(c.left, c.right);
        std::string texts;
        for (const auto& e : pic.entries)
            texts += e.text;
        EXPECT_EQ(texts, c.texts) << c.left << ".." << c.right;
        EXPECT_EQ(pic.position, c.position) << c.left << ".." << c.right;
    }
    // Moving right the picture is mirrored: a at 300..400, b 200..300 ...
    q.SetDirection(1, kLeft, kRight);
    const auto right = q.Snapshot(250, 350);
    ASSERT_EQ(right.entries.size(), 2u);
    EXPECT_EQ(right.entries[0].text, "a");
    EXPECT_EQ(right.position, 400);
}

// Entries still waiting lie past the edge they come in at, unless the strip is wider than the
// edges it took.
TEST(TickerQueueTest, WaitingEntriesShowOnlyInAStripWiderThanItsEdges)
{
    CTickerQueue q;
    q.AddEntry("a", 100);
    q.AddEntry("b", 100);
    q.Tick(kLeft, kRight);
    EXPECT_FALSE(q.WaitingInView(kLeft, kRight));
    EXPECT_TRUE(q.WaitingInView(kLeft, kRight + 150)) << "b waits at 900";
    EXPECT_FALSE(q.WaitingInView(kLeft, kRight + 50));
}

TEST(TickerQueueTest, PausedTickerKeepsStillAndKeepsItsEntries)
{
    CTickerQueue q;
    q.AddEntry("a", 10);
    q.Tick(kLeft, kRight);
    q.TogglePause();
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(q.Tick(kLeft, kRight), 0);
    EXPECT_EQ(q.Remaining(), 10);
    q.TogglePause();
    EXPECT_EQ(ScrollToRest(q), -10);
}

TEST(TickerQueueTest, TheHundredAndFirstEntryTrimsTheOldestWaitingOnes)
{
    CTickerQueue q;
    q.SetMode(CTickerQueue::Manual);
    for (int i = 0; i < 100; ++i)
        q.AddEntry(std::to_string(i), 1);
    // Start ten entries (one pixel each, one tick each).
    q.Tick(kLeft, kRight);
    for (int i = 0; i < 9; ++i)
        q.Tick(kLeft, kRight);
    CTickerQueue::Picture before = q.Snapshot();
    int started = 0;
    for (const auto& e : before.entries)
        started += e.state == CTickerQueue::Started;
    ASSERT_EQ(started, 10);
    ASSERT_EQ(q.Count(), 100);

    q.AddEntry("new", 1);
    const CTickerQueue::Picture after = q.Snapshot();
    ASSERT_EQ(after.entries.size(), 36u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(after.entries[i].text, std::to_string(i));
    for (int i = 10; i < 35; ++i)
        EXPECT_EQ(after.entries[i].text, std::to_string(i + 65));
    EXPECT_EQ(after.entries[35].text, "new");
    for (size_t i = 1; i < after.entries.size(); ++i)
        EXPECT_NE(after.entries[i].colourFlag, after.entries[i - 1].colourFlag) << i;
}

TEST(TickerQueueTest, AQueueThatGrewPastAHundredIsTrimmedAtTheNextChance)
{
    CTickerQueue q;
    for (int i = 0; i < 100; ++i)
        q.AddEntry("x", 0); // zero-width entries are started one per tick and never scroll
    for (int i = 0; i < 40; ++i)
        q.Tick(kLeft - 1000000, kRight);
    const int startedCount = [&] {
        int n = 0;
        for (const auto& e : q.Snapshot().entries)
            n += e.state == CTickerQueue::Started;
        return n;
    }();
    ASSERT_GT(startedCount, 35);
    const int before = q.Count();
    q.AddEntry("y", 1);
    EXPECT_EQ(q.Count(), before + 1);
    // Once enough waiting entries pile up behind the started ones, the next request trims,
    // though the count is past 100 by then.
    while (q.Count() < startedCount + 65)
        q.AddEntry("z", 1);
    const int full = q.Count();
    q.AddEntry("last", 1);
    EXPECT_EQ(q.Count(), full - 65 + 1);
}

TEST(TickerQueueTest, EntriesArriveFromAnotherThreadWhileTheTickerScrolls)
{
    CTickerQueue q;
    std::atomic<bool> done{false};
    std::thread feed([&] {
        for (int i = 0; i < 20000; ++i)
            q.AddEntry("trade " + std::to_string(i), 30);
        done = true;
    });
    int ticks = 0;
    while (!done || ticks < 100) {
        q.Tick(kLeft, kRight);
        (void)q.Snapshot();
        ++ticks;
    }
    feed.join();
    // Trimming keeps the backlog bounded however fast the feed is: waiting entries beyond the
    // started ones (at most a screen's width of them) never pile up.
    EXPECT_LE(q.Count(), 140);
    EXPECT_GT(q.Count(), 0);
}

} // namespace
