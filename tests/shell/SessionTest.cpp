// The session's window registry, reuse rule, single-instance table, thread slotList and the two
// window-order lists.
#include "session/CAppSession.h"

#include "platform/KzWindow.h"
#include "core/WindowTypes.h"

#include <gtest/gtest.h>
#include <QThread>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace kzt_session_test {

namespace {

// Creates its endpoint at construction, so GetSafeHwnd already has a handle when the window is
// registered.
struct Endpoint : KzWindow {
    Endpoint() { CreateEndpoint(); }
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window-order tests fill the session's lists with stand-in pointers: no hook that a
        // test before this one installed for real frames may look at them.
        CAppSession::SetFrameOrderOps({});
        gApp.ResetForTest();
    }
    void TearDown() override
    {
        // install() leaves ops that hold a reference to a test's local FrameWorld. Clearing them
        // here keeps those ops from outliving it.
        CAppSession::SetFrameOrderOps({});
        gApp.ResetForTest();
    }
};

// Types 4 and 5 allow two windows, type 7 allows five, and every other type allows one. Each
// registry list is presized to its limit while its count stays 0.
TEST_F(SessionTest, LimitsSizeTheRegistryLists)
{
    for (int t = 0; t < kWindowTypeCount; ++t) {
        const int want = t == 4 || t == 5 ? 2 : t == 7 ? 5 : 1;
        EXPECT_EQ(gApp.GetTaskLimit(t), want) << "type " << t;
        EXPECT_EQ(static_cast<int>(gApp.m_WindowRegistry[t].size()), want) << "type " << t;
        EXPECT_EQ(gApp.GetTaskCount(t), 0);
    }
    // A vacant entry has no window and thread 0, but its theme flag is 1.
    const TASK_INFO fresh = gApp.GetTaskInfo(WindowType::MarketWatch, 4);
    EXPECT_EQ(fresh.pWnd, nullptr);
    EXPECT_EQ(fresh.dwThreadId, 0u);
    EXPECT_EQ(fresh.bTheme, 1);
}

TEST_F(SessionTest, RegistrationStopsAtTheTypeLimit)
{
    // MBP allows two windows, so a third is refused with -1. A type of -1 or kWindowTypeCount is
    // refused the same way.
    Endpoint a, b, c;
    EXPECT_EQ(gApp.RegisterWindow(WindowType::MBP, &a), 0);
    EXPECT_EQ(gApp.RegisterWindow(WindowType::MBP, &b), 1);
    EXPECT_EQ(gApp.RegisterWindow(WindowType::MBP, &c), -1);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MBP), 2);
    EXPECT_EQ(gApp.RegisterWindow(kWindowTypeCount, &c), -1);
    EXPECT_EQ(gApp.RegisterWindow(-1, &c), -1);
    // The entry holds the window, its handle and the id of the thread that registered it.
    const TASK_INFO e = gApp.GetTaskInfo(WindowType::MBP, 1);
    EXPECT_EQ(e.pWnd, &b);
    EXPECT_EQ(e.hWnd, b.GetSafeHwnd());
    EXPECT_EQ(e.dwThreadId, kz::GetCurrentThreadId());
}

// MarketWatch allows five windows. Removing entry 0 shifts the other four down one place, each
// keeping its own flags.
TEST_F(SessionTest, RemovingFirstOfFiveMarketWatchesMovesTheOthersDown)
{
    std::vector<std::unique_ptr<Endpoint>> w;
    for (int i = 0; i < 5; ++i) {
        w.push_back(std::make_unique<Endpoint>());
        ASSERT_EQ(gApp.RegisterWindow(WindowType::MarketWatch, w.back().get()), i);
    }
    // Index 2 is marked free, so after the shift the free flag is expected at index 1.
    ASSERT_TRUE(gApp.SetTaskFree(WindowType::MarketWatch, 2, true));
    ASSERT_TRUE(gApp.RemoveRegisteredWindow(WindowType::MarketWatch, w[0].get()));
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MarketWatch), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(gApp.GetTaskInfo(WindowType::MarketWatch, i).pWnd, w[static_cast<std::size_t>(i + 1)].get());
    // The free flag travelled with its window.
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MarketWatch, 1).bFree, 1);
    // The vacated last entry has no window and a cleared free flag.
    const TASK_INFO vacant = gApp.GetTaskInfo(WindowType::MarketWatch, 4);
    EXPECT_EQ(vacant.pWnd, nullptr);
    EXPECT_EQ(vacant.bFree, 0);
    EXPECT_EQ(vacant.dwThreadId, kz::GetCurrentThreadId()); // kept, as the registry always did
    // The same window cannot be removed twice: the second call finds nothing and returns false.
    EXPECT_FALSE(gApp.RemoveRegisteredWindow(WindowType::MarketWatch, w[0].get()));
}

// OpenTask scans only the first `eligible` entries and returns the first one marked free, clearing
// its flag. That is why the same two calls give `a`, then `b`, then null.
TEST_F(SessionTest, OpenTaskHandsOutFreeEntriesFirstOneFirst)
{
    Endpoint a, b;
    gApp.RegisterWindow(WindowType::MBP, &a);
    gApp.RegisterWindow(WindowType::MBP, &b);
    EXPECT_EQ(gApp.OpenTask(WindowType::MBP, 2), nullptr); // both busy
    gApp.SetTaskFree(WindowType::MBP, 0, true);
    gApp.SetTaskFree(WindowType::MBP, 1, true);
    EXPECT_EQ(gApp.OpenTask(WindowType::MBP, 2), &a);
    EXPECT_EQ(gApp.OpenTask(WindowType::MBP, 2), &b);
    EXPECT_EQ(gApp.OpenTask(WindowType::MBP, 2), nullptr);
    // Only the first `eligible` entries are handed out.
    gApp.SetTaskFree(WindowType::MBP, 1, true);
    // Entry 1 is free again, but with eligible 1 only entry 0 is looked at.
    EXPECT_EQ(gApp.OpenTask(WindowType::MBP, 1), nullptr);
    EXPECT_EQ(gApp.OpenTask(kWindowTypeCount, 1), nullptr);
    EXPECT_EQ(gApp.OpenTask(WindowType::OfflineOrderWindow, 1), nullptr); // a type without a window class
}

// MarkNextEntryFree flags the entry that the next registration of the type will take, and the
// registration keeps that flag.
TEST_F(SessionTest, OpenerMarksTheNextEntryFreeBeforeTheWindowRegisters)
{
    ASSERT_TRUE(gApp.MarkNextEntryFree(WindowType::ComInquiryWnd));
    Endpoint w;
    ASSERT_EQ(gApp.RegisterWindow(WindowType::ComInquiryWnd, &w), 0);
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::ComInquiryWnd, 0).bFree, 1);
    // Handing out the entry clears its flag. ComInquiryWnd allows one window, so with it full no
    // next entry can be marked.
    EXPECT_EQ(gApp.OpenTask(WindowType::ComInquiryWnd, 1), &w);
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::ComInquiryWnd, 0).bFree, 0);
    EXPECT_FALSE(gApp.MarkNextEntryFree(WindowType::ComInquiryWnd)); // full
    // A view added as a further tab clears the flag the entry had.
    gApp.SetTaskFree(WindowType::MessageWindow, 0, true);
    Endpoint tab;
    // Registering with the third argument true clears the free flag set on the entry beforehand.
    ASSERT_EQ(gApp.RegisterWindow(WindowType::MessageWindow, &tab, true), 0);
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MessageWindow, 0).bFree, 0);
}

TEST_F(SessionTest, RegistryStaysConsistentUnderConcurrentThreads)
{
    // Four threads register and remove their own windows of one type while another reads:
    // without the lock, counts and entries get lost.
    std::atomic<bool> stop{false};
    // Four writers each hold one window at a time, so at most four of the five MarketWatch entries
    // are taken and no registration should be refused.
    std::atomic<int> refused{0};
    // A null handle in the snapshot would mean the reader saw an entry half-written.
    std::thread reader([&] {
        while (!stop)
            for (HWND h : gApp.GetRegisteredHandles(WindowType::MarketWatch))
                ASSERT_NE(h, nullptr);
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&] {
            Endpoint w;
            for (int i = 0; i < 5000; ++i) {
                if (gApp.RegisterWindow(WindowType::MarketWatch, &w) < 0) {
                    ++refused;
                    continue;
                }
                ASSERT_GE(gApp.FindRegisteredWindow(WindowType::MarketWatch, &w), 0);
                ASSERT_TRUE(gApp.RemoveRegisteredWindow(WindowType::MarketWatch, &w));
            }
        });
    }
    for (auto& t : writers)
        t.join();
    // Stopped only after every writer has joined, so the reader overlaps all the writes.
    stop = true;
    reader.join();
    EXPECT_EQ(refused.load(), 0); // four windows never exceed the limit of five
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MarketWatch), 0);
    // Every write was undone, so all five entries must be vacant again.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(gApp.GetTaskInfo(WindowType::MarketWatch, i).pWnd, nullptr);
}

TEST_F(SessionTest, EverySingleInstanceWindowHasItsOwnSlot)
{
    const std::vector<int> slotList = {
        SingleInstanceSlot::SecurityList,   SingleInstanceSlot::MultipleIndex,   SingleInstanceSlot::OnlinePrint,
        SingleInstanceSlot::OfflinePrint,   SingleInstanceSlot::OfflineOrderEntry, SingleInstanceSlot::MarketMovement,
        SingleInstanceSlot::IndexInquiry,   SingleInstanceSlot::IndexGraph,      SingleInstanceSlot::LimitsSheet,
        SingleInstanceSlot::UserBranchLimits, SingleInstanceSlot::ActiveSecurities, SingleInstanceSlot::AlertConfig,
        SingleInstanceSlot::OnlineBackup,   SingleInstanceSlot::MarketWatchContainer,
        SingleInstanceSlot::OrderInitiation, SingleInstanceSlot::SUOQLDialog,    SingleInstanceSlot::LogonStatus};
    // The set is as large as the vector only if no two slots share a value.
    EXPECT_EQ(std::set<int>(slotList.begin(), slotList.end()).size(), slotList.size());
    for (int s : slotList) {
        EXPECT_GE(s, 0);
        EXPECT_LT(s, kSingleInstanceCount);
    }
}

// A claim fails while its slot is held, and a release names the window it expects. The wrong
// window leaves the slot alone.
TEST_F(SessionTest, ClosingTheQuantityLimitDialogLeavesTheIndexGraphInItsSlot)
{
    Endpoint graph, suoql;
    ASSERT_TRUE(gApp.ClaimSingleInstance(SingleInstanceSlot::IndexGraph, &graph));
    ASSERT_TRUE(gApp.ClaimSingleInstance(SingleInstanceSlot::SUOQLDialog, &suoql));
    EXPECT_FALSE(gApp.ClaimSingleInstance(SingleInstanceSlot::IndexGraph, &suoql)); // a second graph
    EXPECT_FALSE(gApp.ReleaseSingleInstance(SingleInstanceSlot::IndexGraph, &suoql));
    // Releasing the SUOQL slot must leave the graph's slot untouched. A claimed slot records the
    // window as both its window and its object.
    ASSERT_TRUE(gApp.ReleaseSingleInstance(SingleInstanceSlot::SUOQLDialog, &suoql));
    const SINGLE_INSTANCE g = gApp.GetSingleInstance(SingleInstanceSlot::IndexGraph);
    EXPECT_EQ(g.pWnd, &graph);
    EXPECT_EQ(g.pObject, &graph);
    EXPECT_EQ(gApp.GetSingleInstance(SingleInstanceSlot::SUOQLDialog).pWnd, nullptr);
    // An out-of-range slot reads as empty.
    EXPECT_EQ(gApp.GetSingleInstance(kSingleInstanceCount).pWnd, nullptr);
}

TEST_F(SessionTest, ThreadIndexOfGuiThreadAndUnknownThreads)
{
    // Slot 0 is tied to this thread both by QThread and by thread id, so both lookups give 0.
    gApp.SetThreadSlot(0, QThread::currentThread(), kz::GetCurrentThreadId());
    EXPECT_EQ(gApp.GetThreadIndex(kz::GetCurrentThreadId()), 0);
    EXPECT_EQ(gApp.GetThreadSlot(QThread::currentThread()), 0);
    // Ids 0 and 0x7FFFFFFF match no slot and give -1. So does this thread's id once its slot is
    // cleared.
    EXPECT_EQ(gApp.GetThreadIndex(0), -1);
    EXPECT_EQ(gApp.GetThreadIndex(0x7FFFFFFF), -1);
    gApp.ClearThreadSlot(0);
    EXPECT_EQ(gApp.GetThreadIndex(kz::GetCurrentThreadId()), -1);
}

// --- Window order ------------------------------------------------------------------------

QWidget* frame(int n) { return reinterpret_cast<QWidget*>(static_cast<std::uintptr_t>(0x1000 + n)); }

// Snapshot of m_WndZOrder as (frame, level) pairs, in list order, for whole-list comparison.
std::vector<std::pair<QWidget*, int>> order()
{
    std::vector<std::pair<QWidget*, int>> out;
    for (const auto& z : gApp.m_WndZOrder)
        out.emplace_back(z.pFrame, z.nLevel);
    return out;
}

TEST_F(SessionTest, WindowOrderKeepsHighestLevelFirstAndNewestFirstAmongEquals)
{
    // Level 0 for a frame not in the list adds nothing. A nonzero level inserts the frame or moves
    // it.
    gApp.UpdateWindowOrder(frame(1), 0);
    EXPECT_TRUE(gApp.m_WndZOrder.isEmpty());
    gApp.UpdateWindowOrder(frame(1), 5);
    gApp.UpdateWindowOrder(frame(1), 9); // the only element takes its new level
    EXPECT_EQ(order(), (std::vector<std::pair<QWidget*, int>>{{frame(1), 9}}));
    gApp.UpdateWindowOrder(frame(2), 3);
    gApp.UpdateWindowOrder(frame(3), 9);
    gApp.UpdateWindowOrder(frame(4), 6);
    // Ordered by level, highest first. Among equal levels the latest update comes first, so frame
    // 3 at level 9 precedes frame 1 at level 9.
    EXPECT_EQ(order(), (std::vector<std::pair<QWidget*, int>>{{frame(3), 9}, {frame(1), 9}, {frame(4), 6}, {frame(2), 3}}));
    // Lowering frame 1 to level 2 moves it behind frame 2 at level 3.
    gApp.UpdateWindowOrder(frame(1), 2);
    EXPECT_EQ(order(), (std::vector<std::pair<QWidget*, int>>{{frame(3), 9}, {frame(4), 6}, {frame(2), 3}, {frame(1), 2}}));
    gApp.UpdateWindowOrder(frame(4), 0); // level 0: unchanged
    EXPECT_EQ(gApp.m_WndZOrder.size(), 4);
}

// The world the installed ops answer from: which handles are visible or locked, which frame is the
// market watch, and a log of focus calls.
struct FrameWorld {
    std::set<HWND> visible;
    std::set<HWND> locked;
    HWND marketWatch = nullptr;
    std::vector<HWND> focused; // null = the market watch by the focus service
};

// Each lambda captures `w` by reference, so `w` must outlive the installed ops; the fixture clears
// them after each test. The visibility state always answers 0.
void install(FrameWorld& w)
{
    FrameOrderOps ops;
    ops.visibilityState = [](HWND) { return 0; };
    ops.isVisible = [&w](HWND f) { return w.visible.count(f) > 0; };
    ops.isLocked = [&w](HWND f) { return w.locked.count(f) > 0; };
    ops.firstMarketWatchFrame = [&w] { return w.marketWatch; };
    ops.focusMarketWatch = [&w] { w.focused.push_back(nullptr); };
    ops.focusActiveView = [&w](HWND f) { w.focused.push_back(f); };
    CAppSession::SetFrameOrderOps(ops);
}

// Distinct non-null handle values. The installed ops only compare them and never use them as
// windows.
HWND fh(int n) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x2000 + n)); }

// Closing the newest frame removes it and focuses the newest one left, fh(2), through
// focusActiveView.
TEST_F(SessionTest, ClosingNewestOfThreeFramesFocusesTheSecondNewest)
{
    FrameWorld w;
    w.visible = {fh(1), fh(2), fh(3)};
    install(w);
    gApp.m_bTrackActivation = 1;
    gApp.m_FrameZOrder = {fh(1), fh(2), fh(3)};
    gApp.RemoveClosedWindow(fh(3));
    EXPECT_EQ(w.focused, std::vector<HWND>{fh(2)});
    EXPECT_FALSE(gApp.m_FrameZOrder.contains(fh(3)));
    EXPECT_EQ(gApp.m_FrameZOrder.last(), fh(2));
}

// The next candidate, fh(2), is locked. Focus goes instead to the market watch frame, which is
// passed to focusActiveView, so fh(9) is recorded rather than null.
TEST_F(SessionTest, LockedCandidateGivesWayToTheMarketWatch)
{
    FrameWorld w;
    w.visible = {fh(1), fh(2), fh(3), fh(9)};
    w.locked = {fh(2)};
    w.marketWatch = fh(9);
    install(w);
    gApp.m_FrameZOrder = {fh(1), fh(2), fh(3)};
    gApp.RemoveClosedWindow(fh(3));
    EXPECT_EQ(w.focused, std::vector<HWND>{fh(9)});
}

// With an empty list, focusMarketWatch is called, and that is recorded as null.
TEST_F(SessionTest, EmptyOrderListFocusesTheMarketWatchAndHiddenFramesArePruned)
{
    FrameWorld w;
    install(w);
    gApp.RemoveClosedWindow(fh(1));
    EXPECT_EQ(w.focused, std::vector<HWND>{nullptr});

    w.focused.clear();
    w.visible = {fh(1)};
    // fh(2) appears twice and is not visible, and fh(3) is removed. Both copies of fh(2) are
    // pruned, leaving fh(1) as the only frame and the one focused.
    gApp.m_FrameZOrder = {fh(1), fh(2), fh(3), fh(2)};
    gApp.RemoveClosedWindow(fh(3));
    EXPECT_EQ(w.focused, std::vector<HWND>{fh(1)});
    EXPECT_EQ(gApp.m_FrameZOrder, (QList<HWND>{fh(1)}));
}

} // namespace

} // namespace kzt_session_test
