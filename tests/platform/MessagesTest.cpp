#include "platform/TestClocks.h"
#include "platform/KzWindow.h"
#include "platform/KzThread.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzAppLog.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_TEST = WM_USER + 1;
constexpr UINT WM_TEST_BLOCK = WM_USER + 2;
constexpr UINT WM_ECHO_BACK = WM_USER + 3;

// Not kztest::RecordingWindow: that one lives above this layer (it links the session's data
// blocks and the host's headers), makes its endpoint at once and frees every block it gets. These
// tests name and make the endpoint themselves (a posted drop is set before it), read the raw
// lParam of a block message and see WM_DESTROY and WM_NCDESTROY reach the window.
struct Recorder : KzWindow {
    std::vector<kz::Msg> got;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        got.push_back({GetSafeHwnd(), m, w, l});
        return handler ? handler(m, w, l) : 1;
    }
};

// A worker whose window is created inside the worker, as the program's thread windows are.
struct Worker : KzThread {
    std::unique_ptr<Recorder> wnd;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
    bool InitInstance() override
    {
        wnd = std::make_unique<Recorder>();
        wnd->handler = handler;
        wnd->CreateEndpoint("worker");
        return true;
    }
    int ExitInstance() override
    {
        wnd.reset();
        return 0;
    }
    void OnThreadMessage(UINT m, WPARAM, LPARAM) override
    {
        if (m == WM_USER + 99)
            KzThread::EndCurrentThread(0);
    }
};

TEST(Messages, PostIsQueuedUntilPumpedAndKeepsOrder)
{
    Recorder r;
    r.CreateEndpoint();
    EXPECT_TRUE(r.PostMessage(WM_TEST, 1, 10));
    EXPECT_TRUE(r.PostMessage(WM_TEST, 2, 20));
    EXPECT_TRUE(r.got.empty());
    kz::Msg peeked;
    ASSERT_TRUE(kz::PeekPostedMessage(r.GetSafeHwnd(), WM_TEST, WM_TEST, &peeked));
    EXPECT_EQ(peeked.wParam, 1u);
    EXPECT_EQ(kz::PumpMessages(), 2);
    ASSERT_EQ(r.got.size(), 2u);
    EXPECT_EQ(r.got[0].wParam, 1u);
    EXPECT_EQ(r.got[1].lParam, 20);
    EXPECT_FALSE(kz::PeekPostedMessage(r.GetSafeHwnd(), WM_TEST, WM_TEST, nullptr));
}

TEST(Messages, SendInSameThreadRunsAtOnceAndReturnsResult)
{
    Recorder r;
    r.handler = [](UINT, WPARAM w, LPARAM) -> LRESULT { return static_cast<LRESULT>(w * 2); };
    r.CreateEndpoint();
    EXPECT_EQ(r.SendMessage(WM_TEST, 21), 42);
}

TEST(Messages, DestroyedWindowRefusesPostsAndSends)
{
    Recorder r;
    r.CreateEndpoint();
    HWND h = r.GetSafeHwnd();
    r.DestroyWindow();
    EXPECT_FALSE(kz::IsWindow(h));
    EXPECT_FALSE(kz::PostMessage(h, WM_TEST));
    EXPECT_EQ(kz::SendMessage(h, WM_TEST), 0);
    // WM_DESTROY and WM_NCDESTROY reached the handler, in that order.
    ASSERT_GE(r.got.size(), 2u);
    EXPECT_EQ(r.got[r.got.size() - 2].message, WM_DESTROY);
    EXPECT_EQ(r.got.back().message, WM_NCDESTROY);
}

TEST(Messages, BlockQueuedForWindowThatDiesIsFreed)
{
    kz::RegisterBlockMessage(WM_TEST_BLOCK);
    const long long before = kz::LiveBlockCount();
    auto r = std::make_unique<Recorder>();
    r->CreateEndpoint();
    HGLOBAL b = kz::GlobalAlloc(16);
    ASSERT_TRUE(r->PostMessage(WM_TEST_BLOCK, 0, reinterpret_cast<LPARAM>(b)));
    r.reset();
    kz::PumpMessages();
    EXPECT_EQ(kz::LiveBlockCount(), before);
}

// A window whose posts carry a heap record beside the block frees both when it dies with them queued.
TEST(Messages, RecordOfAPostQueuedForWindowThatDiesGoesToItsDrop)
{
    kz::RegisterBlockMessage(WM_TEST_BLOCK);
    static int dropped;
    dropped = 0;
    const long long before = kz::LiveBlockCount();
    auto r = std::make_unique<Recorder>();
    r->SetPostedDrop([](const kz::Msg& m) {
        delete reinterpret_cast<int*>(m.wParam);
        ++dropped;
    });
    r->CreateEndpoint();
    HGLOBAL b = kz::GlobalAlloc(16);
    ASSERT_TRUE(r->PostMessage(WM_TEST_BLOCK, reinterpret_cast<WPARAM>(new int(7)), reinterpret_cast<LPARAM>(b)));
    r.reset();
    kz::PumpMessages();
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(kz::LiveBlockCount(), before);
}

TEST(Messages, PostQueueLimitRefusesFurtherPosts)
{
    Recorder r;
    r.CreateEndpoint();
    const auto old = kz::PostQueueLimit();
    kz::SetPostQueueLimit(2);
    EXPECT_TRUE(r.PostMessage(WM_TEST));
    EXPECT_TRUE(r.PostMessage(WM_TEST));
    EXPECT_FALSE(r.PostMessage(WM_TEST));
    kz::SetPostQueueLimit(old);
    kz::PumpMessages();
}

// A flood beyond the queue's limit loses messages: the log says so once when it starts and once
// with the number lost when the queue takes posts again, never once a message.
TEST(Messages, AFullPostQueueLogsTheFirstRefusalAndTheNumberRefused)
{
    Recorder r;
    r.CreateEndpoint();
    // A burst of an earlier test is over once a post is taken.
    ASSERT_TRUE(r.PostMessage(WM_TEST));
    kz::PumpMessages();

    std::mutex mutex;
    std::vector<QString> lines;
    kztest::AppLogLines appLog([&](const QString& text) {
        std::lock_guard lock(mutex);
        lines.push_back(text);
    });
    const auto logged = [&] {
        std::lock_guard lock(mutex);
        return lines;
    };
    struct Restore {
        std::size_t limit = kz::PostQueueLimit();
        ~Restore()
        {
            kz::SetPostQueueLimit(limit);
            kz::PumpMessages();
        }
    } restore;
    kz::SetPostQueueLimit(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(r.PostMessage(WM_TEST));
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(r.PostMessage(WM_TEST));
    ASSERT_EQ(logged().size(), 1u);
    EXPECT_TRUE(logged()[0].contains(QStringLiteral("is full (3 messages)"))) << logged()[0].toStdString();

    kz::PumpMessages();
    EXPECT_TRUE(r.PostMessage(WM_TEST));
    ASSERT_EQ(logged().size(), 2u);
    EXPECT_TRUE(logged()[1].startsWith(QStringLiteral("50 posts to thread "))) << logged()[1].toStdString();
    EXPECT_TRUE(r.PostMessage(WM_TEST));
    EXPECT_EQ(logged().size(), 2u) << "an accepted post after the count logs nothing";
}

TEST(Messages, CrossThreadSendWaitsForWorkerAndRunsThere)
{
    Worker w;
    std::atomic<DWORD> ranIn{0};
    w.handler = [&](UINT, WPARAM wp, LPARAM) -> LRESULT {
        ranIn = kz::GetCurrentThreadId();
        return static_cast<LRESULT>(wp + 1);
    };
    ASSERT_TRUE(w.CreateThread());
    EXPECT_EQ(kz::SendMessage(w.wnd->GetSafeHwnd(), WM_TEST, 41), 42);
    EXPECT_EQ(ranIn.load(), w.ThreadId());
    EXPECT_NE(ranIn.load(), kz::GetCurrentThreadId());
    kz::PostThreadMessage(w.ThreadId(), WM_USER + 99);
    ASSERT_TRUE(w.wait(5000));
}

TEST(Messages, SendFromGuiToWorkerThatSendsBackDoesNotDeadlock)
{
    Recorder gui;
    std::atomic<DWORD> guiHandledIn{0};
    gui.handler = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
        guiHandledIn = kz::GetCurrentThreadId();
        return m == WM_ECHO_BACK ? 7 : 0;
    };
    gui.CreateEndpoint();
    HWND guiHwnd = gui.GetSafeHwnd();

    Worker w;
    w.handler = [&](UINT, WPARAM, LPARAM) -> LRESULT {
        // The GUI thread is blocked in its send to us; this send back must still be served.
        return kz::SendMessage(guiHwnd, WM_ECHO_BACK) + 100;
    };
    ASSERT_TRUE(w.CreateThread());
    EXPECT_EQ(kz::SendMessage(w.wnd->GetSafeHwnd(), WM_TEST), 107);
    EXPECT_EQ(guiHandledIn.load(), kz::GetCurrentThreadId());
    kz::PostThreadMessage(w.ThreadId(), WM_USER + 99);
    ASSERT_TRUE(w.wait(5000));
}

TEST(Messages, PostAcrossThreadsIsHandledInOwnerThread)
{
    Recorder gui;
    std::atomic<int> count{0};
    gui.handler = [&](UINT, WPARAM, LPARAM) -> LRESULT { ++count; return 1; };
    gui.CreateEndpoint();
    HWND h = gui.GetSafeHwnd();
    std::thread t([h] {
        for (int i = 0; i < 1000; ++i)
            kz::PostMessage(h, WM_TEST, i);
    });
    t.join();
    ASSERT_TRUE(kz::PumpUntil([&] { return count.load() == 1000; }, 60000));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(gui.got[i].wParam, static_cast<WPARAM>(i));
}

TEST(Messages, SendToEndedThreadReturnsZero)
{
    Worker w;
    ASSERT_TRUE(w.CreateThread());
    HWND h = w.wnd->GetSafeHwnd();
    kz::PostThreadMessage(w.ThreadId(), WM_USER + 99);
    ASSERT_TRUE(w.wait(5000));
    EXPECT_EQ(kz::SendMessage(h, WM_TEST, 1), 0);
    EXPECT_FALSE(kz::PostMessage(h, WM_TEST));
}

TEST(Messages, SendCallRunsOnTheWindowInItsOwnThread)
{
    Worker w;
    ASSERT_TRUE(w.CreateThread());
    const HWND h = w.wnd->GetSafeHwnd();
    DWORD ranIn = 0;
    KzWindow* target = nullptr;
    EXPECT_TRUE(kz::SendCall(h, [&](KzWindow& wnd) {
        ranIn = kz::GetCurrentThreadId();
        target = &wnd;
    }));
    EXPECT_EQ(ranIn, w.ThreadId());
    EXPECT_EQ(target, w.wnd.get());
    EXPECT_TRUE(w.wnd->got.empty()) << "no message reaches the window";

    // In the caller's own thread it runs at once.
    Recorder own;
    own.CreateEndpoint();
    ranIn = 0;
    EXPECT_TRUE(kz::SendCall(own.GetSafeHwnd(), [&](KzWindow&) { ranIn = kz::GetCurrentThreadId(); }));
    EXPECT_EQ(ranIn, kz::GetCurrentThreadId());

    kz::PostThreadMessage(w.ThreadId(), WM_USER + 99);
    ASSERT_TRUE(w.wait(5000));
    bool ran = false;
    EXPECT_FALSE(kz::SendCall(h, [&](KzWindow&) { ran = true; })) << "the window is gone";
    EXPECT_FALSE(ran);
}

TEST(Messages, TimerFiresInOwnerThreadUntilKilled)
{
    Recorder r;
    int ticks = 0;
    r.handler = [&](UINT m, WPARAM id, LPARAM) -> LRESULT {
        if (m == WM_TIMER && id == 5)
            ++ticks;
        return 0;
    };
    r.CreateEndpoint();
    ASSERT_EQ(r.SetTimer(5, 10), 5u);
    ASSERT_TRUE(kz::PumpUntil([&] { return ticks >= 2; }, 60000));
    EXPECT_TRUE(r.KillTimer(5));
    const int seen = ticks;
    kz::PumpUntil([] { return false; }, 60);
    EXPECT_EQ(ticks, seen);
}

} // namespace
