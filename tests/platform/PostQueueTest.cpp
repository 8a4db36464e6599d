// The post queue under load: a run of posts taken at once keeps its order through nested
// loops and peeks, counts against the queue's limit until delivered, and a batch of posts wakes
// its receivers once at its end without losing or reordering anything.
#include "platform/KzWindow.h"
#include "platform/KzThread.h"

#include <gtest/gtest.h>
#include <QEventLoop>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kzt_post_queue_test {

constexpr UINT WM_ITEM = WM_USER + 11;
constexpr UINT WM_OTHER = WM_USER + 12;
constexpr UINT WM_END_WORKER = WM_USER + 98;

struct Recorder : KzWindow {
    std::mutex m;
    std::vector<kz::Msg> got;
    std::function<void(UINT, WPARAM, LPARAM)> handler;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        {
            std::lock_guard lk(m);
            got.push_back({GetSafeHwnd(), message, wParam, lParam});
        }
        if (handler)
            handler(message, wParam, lParam);
        return 1;
    }
    std::vector<kz::Msg> Got()
    {
        std::lock_guard lk(m);
        return got;
    }
};

// A worker thread with one window, made in the worker.
struct Worker : KzThread {
    std::unique_ptr<Recorder> wnd;
    std::function<void(UINT, WPARAM, LPARAM)> handler;
    ~Worker() override
    {
        if (isRunning()) {
            kz::PostThreadMessage(ThreadId(), WM_END_WORKER);
            wait(5000);
        }
    }
    HWND Hwnd() const { return wnd->GetSafeHwnd(); }
    bool InitInstance() override
    {
        wnd = std::make_unique<Recorder>();
        wnd->handler = handler;
        wnd->CreateEndpoint(QStringLiteral("worker"));
        return true;
    }
    int ExitInstance() override
    {
        wnd->DestroyWindow();
        return 0;
    }
    void OnThreadMessage(UINT message, WPARAM, LPARAM) override
    {
        if (message == WM_END_WORKER)
            KzThread::EndCurrentThread(0);
    }
};

class PostQueueTest : public ::testing::Test {
protected:
    std::size_t oldLimit = kz::PostQueueLimit();
    void TearDown() override
    {
        kz::SetPostQueueLimit(oldLimit);
        kz::PumpMessages();
    }
};

// The worker stays in its first post (item 0) until `release`, so its queue fills behind it.
void HoldInFirstItem(Worker& w, std::atomic<bool>& inFirst, std::atomic<bool>& release)
{
    w.handler = [&inFirst, &release](UINT m, WPARAM wp, LPARAM) {
        if (m == WM_ITEM && wp == 0) {
            inFirst = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
}

std::vector<WPARAM> ItemsOf(const std::vector<kz::Msg>& got)
{
    std::vector<WPARAM> out;
    for (const auto& m : got)
        if (m.message == WM_ITEM)
            out.push_back(m.wParam);
    return out;
}

std::vector<WPARAM> Range(WPARAM first, WPARAM last)
{
    std::vector<WPARAM> out;
    for (WPARAM i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

// A handler that runs a loop of its own (a modal box does) gets the posts after its own first,
// in the order posted, each once; the outer loop then finds nothing left to deliver twice.
TEST_F(PostQueueTest, ANestedLoopInAHandlerDeliversTheRestInOrderOnce)
{
    Recorder r;
    r.CreateEndpoint();
    r.handler = [](UINT, WPARAM w, LPARAM) {
        if (w == 3)
            kz::PumpMessages();
    };
    for (WPARAM i = 1; i <= 100; ++i)
        ASSERT_TRUE(r.PostMessage(WM_ITEM, i));
    kz::PumpMessages();
    EXPECT_EQ(ItemsOf(r.got), Range(1, 100));
}

// The stores peek at the next queued data block to keep a transaction open: a post already taken
// from the queue with the one being handled is still the next one.
TEST_F(PostQueueTest, APeekInAHandlerSeesThePostsTakenWithIt)
{
    Recorder r;
    r.CreateEndpoint();
    std::vector<WPARAM> peeked;
    r.handler = [&](UINT m, WPARAM, LPARAM) {
        if (m != WM_ITEM)
            return;
        kz::Msg next;
        peeked.push_back(kz::PeekPostedMessage(r.GetSafeHwnd(), WM_OTHER, WM_OTHER, &next) ? next.wParam : 0);
    };
    ASSERT_TRUE(r.PostMessage(WM_ITEM, 1));
    ASSERT_TRUE(r.PostMessage(WM_ITEM, 2));
    ASSERT_TRUE(r.PostMessage(WM_OTHER, 7));
    ASSERT_TRUE(r.PostMessage(WM_ITEM, 3));
    EXPECT_EQ(kz::PumpMessages(), 4);
    EXPECT_EQ(peeked, (std::vector<WPARAM>{7, 7, 0}));
}

// Posts taken from the queue but not yet handled still count against the limit: while the worker
// is held in its first post, the queue takes exactly up to the limit and then refuses.
TEST_F(PostQueueTest, PostsTakenButNotYetHandledCountAgainstTheLimit)
{
    constexpr std::size_t kLimit = 8;
    kz::SetPostQueueLimit(kLimit);
    std::atomic<bool> inFirst{false}, release{false};
    Worker w;
    HoldInFirstItem(w, inFirst, release);
    ASSERT_TRUE(w.CreateThread());
    for (WPARAM i = 0; i < kLimit; ++i)
        ASSERT_TRUE(kz::PostMessage(w.Hwnd(), WM_ITEM, i));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!inFirst && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(inFirst.load());
    EXPECT_EQ(kz::PostedCount(w.Hwnd()), kLimit - 1);
    EXPECT_TRUE(kz::PostMessage(w.Hwnd(), WM_ITEM, kLimit));
    EXPECT_EQ(kz::PostedCount(w.Hwnd()), kLimit);
    EXPECT_FALSE(kz::PostMessage(w.Hwnd(), WM_ITEM, kLimit + 1)) << "the limit holds with posts taken";
    release = true;
    ASSERT_TRUE(kz::PumpUntil([&] { return w.wnd->Got().size() == kLimit + 1; }, 60000));
    EXPECT_EQ(ItemsOf(w.wnd->Got()), Range(0, kLimit));
    EXPECT_EQ(kz::PostedCount(w.Hwnd()), 0u);
}

// A post can say how long the queue it joined is, counted with the post: what a sender that holds
// back behind a lagging receiver reads instead of asking again.
TEST_F(PostQueueTest, APostSaysHowManyPostsWaitWithIt)
{
    Recorder r;
    r.CreateEndpoint();
    std::size_t queued = 99;
    std::vector<std::size_t> seen;
    for (WPARAM i = 1; i <= 3; ++i) {
        ASSERT_TRUE(kz::PostMessage(r.GetSafeHwnd(), WM_ITEM, i, 0, &queued));
        seen.push_back(queued);
    }
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 3}));
    // Taken and not yet handled still count.
    r.handler = [&](UINT, WPARAM w, LPARAM) {
        if (w == 1) {
            kz::PostMessage(r.GetSafeHwnd(), WM_OTHER, 0, 0, &queued);
            seen.push_back(queued);
        }
    };
    kz::PumpMessages();
    EXPECT_EQ(seen.back(), 3u) << "posts 2 and 3 taken with 1, and the new one";
    kz::PumpMessages();
    const std::size_t limit = kz::PostQueueLimit();
    kz::SetPostQueueLimit(1);
    ASSERT_TRUE(kz::PostMessage(r.GetSafeHwnd(), WM_ITEM, 9, 0, &queued));
    EXPECT_EQ(queued, 1u);
    EXPECT_FALSE(kz::PostMessage(r.GetSafeHwnd(), WM_ITEM, 10, 0, &queued));
    EXPECT_EQ(queued, 0u) << "nothing is said of a refused post";
    kz::SetPostQueueLimit(limit);
    // The next post taken logs the refusal now, not in a later test.
    ASSERT_TRUE(kz::PostMessage(r.GetSafeHwnd(), WM_ITEM, 11));
    kz::PumpMessages();
    r.DestroyWindow();
    queued = 5;
    EXPECT_FALSE(kz::PostMessage(r.GetSafeHwnd(), WM_ITEM, 1, 0, &queued));
    EXPECT_EQ(queued, 0u);
}

// A batch holds back the receiver's wake-up, not the posts: a send inside it is still served
// (no deadlock), and every post arrives once the batch ends, in order.
TEST_F(PostQueueTest, ABatchWakesItsReceiverAtItsEndAndASendInsideItIsServed)
{
    Worker w;
    ASSERT_TRUE(w.CreateThread());
    {
        kz::PostBatch batch;
        for (WPARAM i = 1; i <= 5; ++i)
            ASSERT_TRUE(kz::PostMessage(w.Hwnd(), WM_ITEM, i));
        {
            kz::PostBatch inner;
            ASSERT_TRUE(kz::PostMessage(w.Hwnd(), WM_ITEM, 6));
        }
        EXPECT_EQ(kz::SendMessage(w.Hwnd(), WM_OTHER, 0), 1);
        for (WPARAM i = 7; i <= 9; ++i)
            ASSERT_TRUE(kz::PostMessage(w.Hwnd(), WM_ITEM, i));
    }
    ASSERT_TRUE(kz::PumpUntil([&] { return ItemsOf(w.wnd->Got()).size() == 9; }, 60000));
    EXPECT_EQ(ItemsOf(w.wnd->Got()), Range(1, 9));
    // A batch that posts nothing more wakes nothing and loses nothing.
    { kz::PostBatch empty; }
    {
        kz::PostBatch batch;
        ASSERT_TRUE(kz::PostMessage(w.Hwnd(), WM_ITEM, 10));
    }
    ASSERT_TRUE(kz::PumpUntil([&] { return ItemsOf(w.wnd->Got()).size() == 10; }, 60000));
}

// Several threads post to one worker at once, some in batches, under a limit they reach: every
// accepted post arrives exactly once, each poster's in its own order, and the queue drains.
TEST_F(PostQueueTest, ConcurrentPostersLoseNothingAcceptedAndKeepTheirOrder)
{
    kz::SetPostQueueLimit(500);
    Worker w;
    ASSERT_TRUE(w.CreateThread());
    constexpr int kPosters = 4;
    constexpr int kPosts = 3000;
    std::atomic<int> accepted{0};
    std::vector<std::thread> posters;
    const HWND target = w.Hwnd();
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, p] {
            for (int i = 0; i < kPosts;) {
                kz::PostBatch batch;
                for (int k = 0; k < 1 + p * 8 && i < kPosts; ++k, ++i)
                    if (kz::PostMessage(target, WM_ITEM, WPARAM(p), LPARAM(i)))
                        ++accepted;
                if (p == 0 && i % 100 == 0)
                    kz::SendMessage(target, WM_OTHER, 0);
            }
        });
    }
    for (auto& t : posters)
        t.join();
    ASSERT_TRUE(kz::PumpUntil([&] { return int(ItemsOf(w.wnd->Got()).size()) == accepted.load(); }, 20000))
        << ItemsOf(w.wnd->Got()).size() << " of " << accepted.load();
    std::vector<LPARAM> last(kPosters, -1);
    for (const auto& m : w.wnd->Got()) {
        if (m.message != WM_ITEM)
            continue;
        EXPECT_GT(m.lParam, last[m.wParam]) << "poster " << m.wParam;
        last[m.wParam] = m.lParam;
    }
    EXPECT_EQ(kz::PostedCount(target), 0u);
}

// A batch's posts count against the limit as they are made: with the worker held in a post,
// a batch gets exactly as many accepted as one post at a time would, and they arrive in order.
TEST_F(PostQueueTest, ABatchGetsExactlyUpToTheLimitAccepted)
{
    constexpr std::size_t kLimit = 10;
    kz::SetPostQueueLimit(kLimit);
    std::atomic<bool> inFirst{false}, release{false};
    Worker w;
    HoldInFirstItem(w, inFirst, release);
    ASSERT_TRUE(w.CreateThread());
    ASSERT_TRUE(kz::PostMessage(w.Hwnd(), WM_ITEM, 0));
    ASSERT_TRUE(kz::PumpUntil([&] { return inFirst.load(); }, 60000));
    std::vector<WPARAM> accepted{0};
    {
        kz::PostBatch batch;
        for (WPARAM i = 1; i <= 2 * kLimit; ++i)
            if (kz::PostMessage(w.Hwnd(), WM_ITEM, i))
                accepted.push_back(i);
    }
    EXPECT_EQ(accepted, Range(0, kLimit));
    EXPECT_EQ(kz::PostedCount(w.Hwnd()), kLimit);
    release = true;
    ASSERT_TRUE(kz::PumpUntil([&] { return ItemsOf(w.wnd->Got()).size() == kLimit + 1; }, 60000));
    EXPECT_EQ(ItemsOf(w.wnd->Got()), Range(0, kLimit));
}

// What a thread posts inside a batch is queued before anything it does next can lead to another
// post: a send in the batch whose handler posts to the same receiver finds the batch's posts
// ahead of its own.
TEST_F(PostQueueTest, APostMadeBecauseOfASendInABatchComesAfterTheBatchsEarlierPosts)
{
    Worker receiver;
    ASSERT_TRUE(receiver.CreateThread());
    const HWND target = receiver.Hwnd();
    Worker relay;
    relay.handler = [target](UINT m, WPARAM, LPARAM) {
        if (m == WM_OTHER)
            kz::PostMessage(target, WM_ITEM, 100);
    };
    ASSERT_TRUE(relay.CreateThread());
    {
        kz::PostBatch batch;
        for (WPARAM i = 1; i <= 3; ++i)
            ASSERT_TRUE(kz::PostMessage(target, WM_ITEM, i));
        EXPECT_EQ(kz::SendMessage(relay.Hwnd(), WM_OTHER, 0), 1);
        ASSERT_TRUE(kz::PostMessage(target, WM_ITEM, 4));
    }
    ASSERT_TRUE(kz::PumpUntil([&] { return ItemsOf(receiver.wnd->Got()).size() == 5; }, 60000));
    EXPECT_EQ(ItemsOf(receiver.wnd->Got()), (std::vector<WPARAM>{1, 2, 3, 100, 4}));
}

// Data blocks posted in a batch to a thread that ends before the batch does are freed, not lost.
TEST_F(PostQueueTest, BlocksPostedInABatchToAThreadThatEndsMeanwhileAreFreed)
{
    constexpr UINT WM_BLOCK = WM_USER + 13;
    kz::RegisterBlockMessage(WM_BLOCK);
    const long long before = kz::LiveBlockCount();
    auto w = std::make_unique<Worker>();
    ASSERT_TRUE(w->CreateThread());
    const HWND target = w->Hwnd();
    const DWORD thread = w->ThreadId();
    {
        kz::PostBatch batch;
        for (int i = 0; i < 5; ++i) {
            HGLOBAL block = kz::GlobalAllocCopy(&i, sizeof i);
            ASSERT_TRUE(kz::PostMessage(target, WM_BLOCK, 0, reinterpret_cast<LPARAM>(block)));
        }
        // Ended from outside the batch, which would hold the request back with the blocks.
        std::thread([thread] { kz::PostThreadMessage(thread, WM_END_WORKER); }).join();
        ASSERT_TRUE(w->wait(5000));
    }
    EXPECT_EQ(kz::LiveBlockCount(), before);
    EXPECT_TRUE(ItemsOf(w->wnd->Got()).empty());
}

// A window's handle stops taking posts when the window goes, though a post just before reached it.
TEST_F(PostQueueTest, AWindowThatGoesRefusesPostsAfterHavingTakenOne)
{
    Worker w;
    ASSERT_TRUE(w.CreateThread());
    const HWND h = w.Hwnd();
    ASSERT_TRUE(kz::PostMessage(h, WM_ITEM, 1));
    ASSERT_TRUE(kz::IsWindow(h));
    ASSERT_TRUE(kz::PumpUntil([&] { return ItemsOf(w.wnd->Got()).size() == 1; }, 60000));
    ASSERT_TRUE(kz::SendCall(h, [](KzWindow& wnd) { wnd.DestroyWindow(); }));
    EXPECT_FALSE(kz::IsWindow(h));
    EXPECT_EQ(kz::FromHandle(h), nullptr);
    EXPECT_FALSE(kz::PostMessage(h, WM_ITEM, 2));
    {
        kz::PostBatch batch;
        EXPECT_FALSE(kz::PostMessage(h, WM_ITEM, 3));
    }
}

// A worker taking its posts is not woken for each new one; a handler of it that runs an event
// loop of its own (a modal dialog does) still gets the posts made meanwhile, by this thread and
// by a batch of another.
TEST_F(PostQueueTest, AHandlerRunningItsOwnLoopGetsThePostsMadeWhileItRuns)
{
    std::atomic<bool> inLoop{false};
    QEventLoop* nested = nullptr;
    Worker w;
    w.handler = [&](UINT m, WPARAM wp, LPARAM) {
        if (m != WM_ITEM)
            return;
        if (wp == 1) {
            QEventLoop loop;
            nested = &loop;
            inLoop = true;
            loop.exec();
            nested = nullptr;
        } else if (wp == 3 && nested) {
            nested->quit();
        }
    };
    ASSERT_TRUE(w.CreateThread());
    ASSERT_TRUE(kz::PostMessage(w.Hwnd(), WM_ITEM, 1));
    ASSERT_TRUE(kz::PumpUntil([&] { return inLoop.load(); }, 60000));
    ASSERT_TRUE(kz::PostMessage(w.Hwnd(), WM_ITEM, 2));
    const HWND target = w.Hwnd();
    std::thread([target] {
        kz::PostBatch batch;
        kz::PostMessage(target, WM_ITEM, 3);
    }).join();
    ASSERT_TRUE(kz::PumpUntil([&] { return ItemsOf(w.wnd->Got()).size() == 3; }, 60000))
        << ItemsOf(w.wnd->Got()).size();
    ASSERT_TRUE(kz::PostMessage(w.Hwnd(), WM_ITEM, 4));
    ASSERT_TRUE(kz::PumpUntil([&] { return ItemsOf(w.wnd->Got()).size() == 4; }, 60000));
    EXPECT_EQ(ItemsOf(w.wnd->Got()), Range(1, 4));
}

} // namespace kzt_post_queue_test
