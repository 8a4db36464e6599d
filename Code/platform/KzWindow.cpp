#include "platform/KzWindow.h"
#include "platform/KzAppLog.h"
#include "platform/KzThread.h"
#include "platform/KzGlobalMem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimerEvent>
#include <QAbstractEventDispatcher>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <algorithm>

void KzThreadDispatch(KzThread* t, UINT m, WPARAM w, LPARAM l);

namespace {

struct ThreadCtx;

struct SendReq {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;               // guarded by sender->m
    std::shared_ptr<ThreadCtx> sender;
    // A call to run on the window object instead of a message (kz::SendCall).
    const std::function<void(KzWindow&)>* call = nullptr;
};

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class Dispatcher;

// Posts taken from the queue in one go under its lock, delivered one by one without it.
constexpr std::size_t kTakeAtOnce = 64;

struct ThreadCtx {
    DWORD id = 0;
    std::mutex m;
    std::condition_variable cv;
    std::deque<kz::Msg> posted;
    // posted.size(), for a poster that stages its posts without taking the lock.
    std::atomic<std::size_t> postedCount{0};
    std::deque<SendReq*> sends;
    // Sends waiting: the drain looks between two posts without taking the lock.
    std::atomic<std::size_t> sendCount{0};
    // Posts taken from `posted` and not yet delivered, in order; owner thread only. A handler
    // that runs a nested loop (a modal box) continues from here, so the order holds.
    std::vector<kz::Msg> taken;
    std::size_t takenNext = 0;
    // taken.size() - takenNext, for other threads: a taken post still counts against the limit.
    std::atomic<std::size_t> takenLeft{0};
    int postWaiters = 0;              // threads waiting in PumpUntil for a post (guarded by m)
    bool alive = true;
    bool wakePending = false;
    std::size_t refusedPosts = 0;     // posts refused since the queue last took one
    Dispatcher* dispatcher = nullptr;
    KzThread* thread = nullptr;       // set for KzThread workers: receives thread messages
    std::map<int, std::pair<HWND, UINT_PTR>> timers; // Qt timer id -> window timer; owner thread only
};

struct WinEntry {
    KzWindow* wnd;
    std::shared_ptr<ThreadCtx> ctx;
    kz::PostedDropFn drop = nullptr;
};

// Guards the two tables below. Every post and every delivery looks its window up: they share
// the lock; making and ending windows and threads takes it alone.
std::shared_mutex g_mutex;
std::unordered_map<DWORD, std::shared_ptr<ThreadCtx>> g_threads;
std::unordered_map<std::uintptr_t, WinEntry> g_windows;
// Raised (under g_mutex) whenever an entry of g_windows goes or changes: a thread's copies of
// entries are good while it has not moved.
std::atomic<std::uint64_t> g_windowsChanged{0};
std::uintptr_t g_nextHandle = 0x1000;
std::atomic<DWORD> g_nextThreadId{1};
std::atomic<DWORD> g_guiThreadId{0};
std::atomic<std::size_t> g_postLimit{10000};

std::mutex g_blockMsgMutex;

// Built on first use: static objects of other files register their messages during start-up.
std::unordered_set<UINT>& blockMessages()
{
    static std::unordered_set<UINT> set;
    return set;
}

bool isBlockMessage(UINT message)
{
    std::lock_guard lk(g_blockMsgMutex);
    return blockMessages().count(message) != 0;
}

void dropMessage(const kz::Msg& msg)
{
    if (msg.drop)
        msg.drop(msg);
    // The receiver owns a data block once it is posted; with no receiver left nobody else will free it.
    if (msg.lParam && isBlockMessage(msg.message)) {
        auto block = reinterpret_cast<HGLOBAL>(msg.lParam);
        if (kz::IsLiveBlock(block))
            kz::GlobalFree(block);
    }
}

// Posts made inside a kz::PostBatch of this thread: the threads they still have to wake, woken
// when the outermost batch ends.
thread_local int tl_batchDepth = 0;
thread_local std::vector<std::shared_ptr<ThreadCtx>> tl_toWake;

void flushAllStaged();

void processSends(const std::shared_ptr<ThreadCtx>& ctx);
int processPosted(const std::shared_ptr<ThreadCtx>& ctx, int maxCount);

class Dispatcher : public QObject {
public:
    explicit Dispatcher(std::weak_ptr<ThreadCtx> ctx) : m_ctx(std::move(ctx)) {}

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != kWakeEvent)
            return QObject::event(e);
        auto ctx = m_ctx.lock();
        if (!ctx)
            return true;
        {
            std::lock_guard lk(ctx->m);
            ctx->wakePending = false;
        }
        processSends(ctx);
        // A bounded batch keeps painting and input flowing under a busy feed.
        processPosted(ctx, 64);
        std::lock_guard lk(ctx->m);
        if (ctx->alive && (!ctx->posted.empty() || !ctx->sends.empty() || ctx->takenNext < ctx->taken.size()) &&
            !ctx->wakePending) {
            ctx->wakePending = true;
            QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
        }
        return true;
    }

    void timerEvent(QTimerEvent* e) override;

private:
    std::weak_ptr<ThreadCtx> m_ctx;
};

void detachCtx(const std::shared_ptr<ThreadCtx>& ctx);

struct CtxHolder {
    std::shared_ptr<ThreadCtx> ctx;
    ~CtxHolder()
    {
        if (ctx)
            detachCtx(ctx);
    }
};
thread_local CtxHolder tl_holder;

std::shared_ptr<ThreadCtx> currentCtx()
{
    if (tl_holder.ctx)
        return tl_holder.ctx;
    auto ctx = std::make_shared<ThreadCtx>();
    ctx->id = g_nextThreadId.fetch_add(1);
    ctx->dispatcher = new Dispatcher(ctx);
    if (auto* app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread())
        g_guiThreadId.store(ctx->id);
    {
        std::lock_guard lk(g_mutex);
        g_threads[ctx->id] = ctx;
    }
    tl_holder.ctx = ctx;
    return ctx;
}

void completeSend(SendReq* req, LRESULT result)
{
    auto sender = req->sender;
    std::lock_guard lk(sender->m);
    req->result = result;
    req->done = true;
    sender->cv.notify_all();
}

void detachCtx(const std::shared_ptr<ThreadCtx>& ctx)
{
    if (ctx == tl_holder.ctx)
        flushAllStaged();
    std::deque<kz::Msg> posted;
    std::deque<SendReq*> sends;
    {
        std::lock_guard lk(g_mutex);
        g_threads.erase(ctx->id);
        for (auto it = g_windows.begin(); it != g_windows.end();) {
            if (it->second.ctx == ctx) {
                it = g_windows.erase(it);
                g_windowsChanged.fetch_add(1, std::memory_order_release);
            } else {
                ++it;
            }
        }
    }
    Dispatcher* dispatcher = nullptr;
    {
        std::lock_guard lk(ctx->m);
        ctx->alive = false;
        posted.swap(ctx->posted);
        ctx->postedCount.store(0, std::memory_order_relaxed);
        sends.swap(ctx->sends);
        dispatcher = ctx->dispatcher;
        ctx->dispatcher = nullptr;
    }
    for (SendReq* req : sends)
        completeSend(req, 0);
    // Taken posts are older than those still queued: they go first.
    std::vector<kz::Msg> taken;
    taken.swap(ctx->taken);
    for (std::size_t i = ctx->takenNext; i < taken.size(); ++i)
        dropMessage(taken[i]);
    ctx->takenNext = 0;
    ctx->takenLeft.store(0);
    for (const auto& msg : posted)
        dropMessage(msg);
    delete dispatcher;
}

// The windows a thread posted to or received for lately, copied from g_windows: every post
// and every delivery looks its window up, and the shared lock and the count of the thread
// context's owners that a look-up in g_windows takes sent one line of memory back and forth
// between every thread on each message. Handles are never reused, so a copy is right for as
// long as no window has gone since it was made.
struct LookupCache {
    static constexpr std::size_t kSlots = 64; // a power of two
    struct Slot {
        HWND hwnd = nullptr;
        WinEntry entry{};
    };
    Slot entries[kSlots];
    std::uint64_t changed = 0;
    static std::size_t SlotOf(HWND hwnd) { return (reinterpret_cast<std::uintptr_t>(hwnd) * 0x9E3779B97F4A7C15ull) >> 58; }
};
thread_local LookupCache tl_lookup;

// The window's entry, or null. The pointer is good until the calling thread's next look-up.
const WinEntry* lookupRef(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    LookupCache& cache = tl_lookup;
    const std::uint64_t changed = g_windowsChanged.load(std::memory_order_acquire);
    if (cache.changed != changed) {
        for (auto& slot : cache.entries)
            slot = LookupCache::Slot{};
        cache.changed = changed;
    }
    LookupCache::Slot& slot = cache.entries[LookupCache::SlotOf(hwnd)];
    if (slot.hwnd == hwnd)
        return &slot.entry;
    std::shared_lock lk(g_mutex);
    auto it = g_windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    if (it == g_windows.end())
        return nullptr;
    // Filled only when nothing has gone meanwhile, or the copy could outlive its window.
    if (g_windowsChanged.load(std::memory_order_relaxed) == changed) {
        slot.hwnd = hwnd;
        slot.entry = it->second;
        return &slot.entry;
    }
    static thread_local WinEntry fresh;
    fresh = it->second;
    return &fresh;
}

bool lookup(HWND hwnd, WinEntry* out)
{
    const WinEntry* e = lookupRef(hwnd);
    if (!e)
        return false;
    *out = *e;
    return true;
}

LRESULT deliver(const std::shared_ptr<ThreadCtx>& ctx, const kz::Msg& msg, bool* delivered = nullptr)
{
    const WinEntry* e = lookupRef(msg.hwnd);
    if (!e || e->ctx != ctx) {
        if (delivered)
            *delivered = false;
        return 0;
    }
    if (delivered)
        *delivered = true;
    KzWindow* const wnd = e->wnd; // the handler's own look-ups reuse the entry
    return wnd->WindowProc(msg.message, msg.wParam, msg.lParam);
}

void processSends(const std::shared_ptr<ThreadCtx>& ctx)
{
    for (;;) {
        SendReq* req = nullptr;
        {
            std::lock_guard lk(ctx->m);
            if (ctx->sends.empty())
                return;
            req = ctx->sends.front();
            ctx->sends.pop_front();
            ctx->sendCount.fetch_sub(1, std::memory_order_relaxed);
        }
        LRESULT r = 0;
        if (req->call) {
            WinEntry e;
            if (lookup(req->hwnd, &e) && e.ctx == ctx) {
                (*req->call)(*e.wnd);
                r = 1;
            }
        } else {
            r = deliver(ctx, kz::Msg{req->hwnd, req->message, req->wParam, req->lParam});
        }
        completeSend(req, r);
    }
}

int processPosted(const std::shared_ptr<ThreadCtx>& ctx, int maxCount)
{
    int handled = 0;
    while (handled < maxCount) {
        if (ctx->takenNext == ctx->taken.size()) {
            // One lock for a run of posts instead of one a post.
            ctx->taken.clear();
            ctx->takenNext = 0;
            std::lock_guard lk(ctx->m);
            if (ctx->posted.empty())
                break;
            const std::size_t n = std::min(ctx->posted.size(), kTakeAtOnce);
            ctx->taken.assign(ctx->posted.begin(), ctx->posted.begin() + std::ptrdiff_t(n));
            ctx->posted.erase(ctx->posted.begin(), ctx->posted.begin() + std::ptrdiff_t(n));
            ctx->postedCount.store(ctx->posted.size(), std::memory_order_relaxed);
            ctx->takenLeft.store(n, std::memory_order_relaxed);
        }
        const kz::Msg msg = ctx->taken[ctx->takenNext++];
        ctx->takenLeft.fetch_sub(1, std::memory_order_relaxed);
        ++handled;
        if (!msg.hwnd) {
            if (ctx->thread)
                KzThreadDispatch(ctx->thread, msg.message, msg.wParam, msg.lParam);
            continue;
        }
        bool delivered = false;
        deliver(ctx, msg, &delivered);
        if (!delivered)
            dropMessage(msg);
        // Sent messages overtake posted ones, as the program expects.
        if (ctx->sendCount.load(std::memory_order_acquire) != 0)
            processSends(ctx);
    }
    return handled;
}

// Posts made inside a batch to another thread are staged here and queued a run at a time: one
// turn on the receiver's lock (a line of memory the receiver uses too) for a run, not for
// every post. A run is queued when it is full, when the outermost batch ends, and before this
// thread sends or pumps, so what it posted is queued before anything it does next can depend on
// it. Only posts far below the queue's limit are staged; near it every post is counted under
// the lock as ever.
constexpr std::size_t kStagedRun = 64;
struct Staged {
    std::shared_ptr<ThreadCtx> ctx;
    std::vector<kz::Msg> msgs;
    // Posts waiting in the receiver's queue when the run began: read once a run, as the
    // receiver changes the counts with every post it takes.
    std::size_t waitingBefore = 0;
};
thread_local std::vector<Staged> tl_staged;
thread_local std::size_t tl_stagedCount = 0;

bool enqueuePost(const std::shared_ptr<ThreadCtx>& ctx, const kz::Msg& msg, std::size_t* queued = nullptr);

void flushStaged(Staged& staged)
{
    if (staged.msgs.empty())
        return;
    const std::shared_ptr<ThreadCtx>& ctx = staged.ctx;
    std::size_t refusedBefore = 0;
    bool dead = false;
    {
        std::lock_guard lk(ctx->m);
        if (!ctx->alive) {
            dead = true;
        } else {
            refusedBefore = ctx->refusedPosts;
            ctx->refusedPosts = 0;
            ctx->posted.insert(ctx->posted.end(), staged.msgs.begin(), staged.msgs.end());
            ctx->postedCount.store(ctx->posted.size(), std::memory_order_relaxed);
            if (ctx->postWaiters > 0)
                ctx->cv.notify_all();
        }
    }
    tl_stagedCount -= staged.msgs.size();
    if (dead) {
        // Accepted, and their thread ended before they were queued: as if queued and dropped.
        for (const kz::Msg& m : staged.msgs)
            dropMessage(m);
    } else if (std::find(tl_toWake.begin(), tl_toWake.end(), ctx) == tl_toWake.end()) {
        tl_toWake.push_back(ctx);
    }
    staged.msgs.clear();
    if (refusedBefore > 0)
        kz::WriteAppLog(QStringLiteral("%1 posts to thread %2 were refused while its message queue was full")
                            .arg(refusedBefore)
                            .arg(ctx->id));
}

void flushAllStaged()
{
    if (tl_stagedCount == 0)
        return;
    for (Staged& staged : tl_staged)
        flushStaged(staged);
}

// Stages the post when it may be: inside a batch, for another thread, far below the limit.
// False when it has to be queued under the lock instead (the staged run for `ctx` is queued
// first then, so the order holds).
bool stagePost(const std::shared_ptr<ThreadCtx>& ctx, const kz::Msg& msg, std::size_t* queued)
{
    Staged* staged = nullptr;
    for (Staged& s : tl_staged)
        if (s.ctx == ctx) {
            staged = &s;
            break;
        }
    const std::size_t before = staged && !staged->msgs.empty() ? staged->waitingBefore
                               : ctx->postedCount.load(std::memory_order_relaxed) +
                                     ctx->takenLeft.load(std::memory_order_relaxed);
    const std::size_t waiting = before + (staged ? staged->msgs.size() : 0);
    if (waiting + 1 >= g_postLimit.load(std::memory_order_relaxed) / 2) {
        if (staged)
            flushStaged(*staged);
        return false;
    }
    if (!staged) {
        // The entries stay for the thread's next batches; a few receivers at most.
        if (tl_staged.size() >= 16)
            return false;
        tl_staged.push_back({ctx, {}});
        staged = &tl_staged.back();
        staged->msgs.reserve(kStagedRun);
    }
    if (staged->msgs.empty())
        staged->waitingBefore = before;
    staged->msgs.push_back(msg);
    ++tl_stagedCount;
    if (queued)
        *queued = waiting + 1;
    if (staged->msgs.size() >= kStagedRun)
        flushStaged(*staged);
    return true;
}

// A full queue refuses posts (host messages among them): the first refusal of a burst is logged at
// once, the number refused when the queue takes a post again. Logged outside the queue's lock.
bool enqueuePost(const std::shared_ptr<ThreadCtx>& ctx, const kz::Msg& msg, std::size_t* queued)
{
    if (queued)
        *queued = 0;
    if (tl_batchDepth > 0 && ctx != tl_holder.ctx && stagePost(ctx, msg, queued))
        return true;
    std::size_t refusedBefore = 0;
    bool firstRefusal = false;
    bool accepted = false;
    bool wakeLater = false;
    std::size_t limit = 0;
    {
        std::lock_guard lk(ctx->m);
        if (!ctx->alive)
            return false;
        limit = g_postLimit.load();
        if (ctx->posted.size() + ctx->takenLeft.load(std::memory_order_relaxed) >= limit) {
            firstRefusal = ctx->refusedPosts++ == 0;
        } else {
            refusedBefore = ctx->refusedPosts;
            ctx->refusedPosts = 0;
            accepted = true;
            ctx->posted.push_back(msg);
            ctx->postedCount.store(ctx->posted.size(), std::memory_order_relaxed);
            if (queued)
                *queued = ctx->posted.size() + ctx->takenLeft.load(std::memory_order_relaxed);
            // An awake queue takes the post without another wake-up; inside a batch the wake-up
            // waits for the batch's end.
            if (!ctx->wakePending && ctx->dispatcher) {
                if (tl_batchDepth > 0) {
                    wakeLater = true;
                } else {
                    ctx->wakePending = true;
                    QCoreApplication::postEvent(ctx->dispatcher, new QEvent(kWakeEvent));
                }
            }
            if (ctx->postWaiters > 0)
                ctx->cv.notify_all();
        }
    }
    if (wakeLater && std::find(tl_toWake.begin(), tl_toWake.end(), ctx) == tl_toWake.end())
        tl_toWake.push_back(ctx);
    if (firstRefusal)
        kz::WriteAppLog(QStringLiteral("The message queue of thread %1 is full (%2 messages): posts to it are refused, "
                                       "the first refused is message 0x%3")
                            .arg(ctx->id)
                            .arg(limit)
                            .arg(msg.message, 0, 16));
    else if (refusedBefore > 0)
        kz::WriteAppLog(QStringLiteral("%1 posts to thread %2 were refused while its message queue was full")
                            .arg(refusedBefore)
                            .arg(ctx->id));
    return accepted;
}

// Posts an event that wakes `ctx` unless it needs none: it is gone, its queue is empty (taken
// by a loop that was awake anyway) or a wake-up is pending already (its handling takes every
// post queued by then).
void wakeIfAsleep(const std::shared_ptr<ThreadCtx>& ctx)
{
    std::lock_guard lk(ctx->m);
    if (!ctx->alive || !ctx->dispatcher || ctx->wakePending || ctx->posted.empty())
        return;
    ctx->wakePending = true;
    QCoreApplication::postEvent(ctx->dispatcher, new QEvent(kWakeEvent));
}

void wakeDeferred()
{
    std::vector<std::shared_ptr<ThreadCtx>> toWake;
    toWake.swap(tl_toWake);
    for (const auto& ctx : toWake)
        wakeIfAsleep(ctx);
    toWake.clear();
    if (tl_toWake.empty())
        tl_toWake.swap(toWake); // keeps the capacity for the next batch
}

void Dispatcher::timerEvent(QTimerEvent* e)
{
    auto ctx = m_ctx.lock();
    if (!ctx)
        return;
    auto it = ctx->timers.find(e->timerId());
    if (it == ctx->timers.end()) {
        killTimer(e->timerId());
        return;
    }
    auto [hwnd, id] = it->second;
    WinEntry w;
    if (!lookup(hwnd, &w) || w.ctx != ctx) {
        killTimer(e->timerId());
        ctx->timers.erase(it);
        return;
    }
    w.wnd->WindowProc(WM_TIMER, id, 0);
}

void killWindowTimers(const std::shared_ptr<ThreadCtx>& ctx, HWND hwnd)
{
    for (auto it = ctx->timers.begin(); it != ctx->timers.end();) {
        if (it->second.first == hwnd) {
            if (ctx->dispatcher)
                ctx->dispatcher->killTimer(it->first);
            it = ctx->timers.erase(it);
        } else {
            ++it;
        }
    }
}

void platformStartup()
{
    // Give the GUI thread its platform id before any worker can ask for it.
    currentCtx();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(platformStartup)

// Thread messages reach the worker object; KzThread keeps OnThreadMessage protected.
struct KzThreadAccess {
    static void dispatch(KzThread* t, UINT m, WPARAM w, LPARAM l) { t->OnThreadMessage(m, w, l); }
    static void bind(KzThread* t)
    {
        auto ctx = currentCtx();
        ctx->thread = t;
        t->m_dwThreadId.store(ctx->id);
    }
    static void unbind()
    {
        if (tl_holder.ctx) {
            auto ctx = tl_holder.ctx;
            tl_holder.ctx.reset();
            detachCtx(ctx);
        }
    }
};

void KzThreadDispatch(KzThread* t, UINT m, WPARAM w, LPARAM l)
{
    KzThreadAccess::dispatch(t, m, w, l);
}

// ---------------------------------------------------------------------------------------------

KzWindow::KzWindow() = default;

KzWindow::~KzWindow()
{
    if (!m_hWnd)
        return;
    // The derived part is gone: no handler may run now, only the handle is retired.
    std::lock_guard lk(g_mutex);
    g_windows.erase(reinterpret_cast<std::uintptr_t>(m_hWnd));
    g_windowsChanged.fetch_add(1, std::memory_order_release);
}

bool KzWindow::CreateEndpoint(const QString& name, int controlId)
{
    if (m_hWnd)
        return false;
    auto ctx = currentCtx();
    std::lock_guard lk(g_mutex);
    m_hWnd = reinterpret_cast<HWND>(g_nextHandle++);
    m_dwThreadId = ctx->id;
    m_nControlId = controlId;
    m_strName = name;
    g_windows[reinterpret_cast<std::uintptr_t>(m_hWnd)] = WinEntry{this, ctx, m_drop};
    return true;
}

void KzWindow::SetPostedDrop(kz::PostedDropFn drop)
{
    std::lock_guard lk(g_mutex);
    m_drop = drop;
    if (m_hWnd)
        if (auto it = g_windows.find(reinterpret_cast<std::uintptr_t>(m_hWnd)); it != g_windows.end())
        {
            it->second.drop = drop;
            g_windowsChanged.fetch_add(1, std::memory_order_release);
        }
}

void KzWindow::DestroyWindow()
{
    if (!m_hWnd)
        return;
    HWND h = m_hWnd;
    WindowProc(WM_DESTROY, 0, 0);
    {
        std::lock_guard lk(g_mutex);
        g_windows.erase(reinterpret_cast<std::uintptr_t>(h));
        g_windowsChanged.fetch_add(1, std::memory_order_release);
    }
    if (tl_holder.ctx && tl_holder.ctx->id == m_dwThreadId)
        killWindowTimers(tl_holder.ctx, h);
    m_hWnd = nullptr;
    WindowProc(WM_NCDESTROY, 0, 0);
}

bool KzWindow::IsWindow() const { return kz::IsWindow(m_hWnd); }

BOOL KzWindow::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return kz::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT KzWindow::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return kz::SendMessage(m_hWnd, message, wParam, lParam);
}

UINT_PTR KzWindow::SetTimer(UINT_PTR id, UINT milliseconds)
{
    auto ctx = currentCtx();
    if (!m_hWnd || ctx->id != m_dwThreadId || !ctx->dispatcher)
        return 0;
    for (auto it = ctx->timers.begin(); it != ctx->timers.end(); ++it) {
        if (it->second.first == m_hWnd && it->second.second == id) {
            ctx->dispatcher->killTimer(it->first);
            ctx->timers.erase(it);
            break;
        }
    }
    int qtId = ctx->dispatcher->startTimer(static_cast<int>(milliseconds), Qt::PreciseTimer);
    if (qtId == 0)
        return 0;
    ctx->timers[qtId] = {m_hWnd, id};
    return id;
}

BOOL KzWindow::KillTimer(UINT_PTR id)
{
    auto ctx = currentCtx();
    for (auto it = ctx->timers.begin(); it != ctx->timers.end(); ++it) {
        if (it->second.first == m_hWnd && it->second.second == id) {
            if (ctx->dispatcher)
                ctx->dispatcher->killTimer(it->first);
            ctx->timers.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT KzWindow::WindowProc(UINT, WPARAM, LPARAM) { return 0; }

// ---------------------------------------------------------------------------------------------

namespace kz {

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessage(hwnd, message, wParam, lParam, nullptr);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::size_t* queued)
{
    if (queued)
        *queued = 0;
    const WinEntry* e = lookupRef(hwnd);
    if (!e)
        return FALSE;
    // By reference: a copy of the owner count is two locked operations on a line the receiver
    // uses too, for every post. The entry stays put; queuing a post looks up no window.
    return enqueuePost(e->ctx, Msg{hwnd, message, wParam, lParam, e->drop}, queued) ? TRUE : FALSE;
}

namespace {

// Hands a request to the window's thread and waits for it, serving sends to this thread.
LRESULT sendToOwner(const WinEntry& e, SendReq& req)
{
    const std::shared_ptr<ThreadCtx>& self = req.sender;
    flushAllStaged();
    {
        std::lock_guard lk(e.ctx->m);
        if (!e.ctx->alive)
            return 0;
        e.ctx->sends.push_back(&req);
        e.ctx->sendCount.fetch_add(1, std::memory_order_release);
        if (!e.ctx->wakePending && e.ctx->dispatcher) {
            e.ctx->wakePending = true;
            QCoreApplication::postEvent(e.ctx->dispatcher, new QEvent(kWakeEvent));
        }
        e.ctx->cv.notify_all();
    }
    // While waiting, serve sends addressed to this thread so a send back cannot deadlock.
    std::unique_lock lk(self->m);
    while (!req.done) {
        if (!self->sends.empty()) {
            lk.unlock();
            processSends(self);
            lk.lock();
            continue;
        }
        self->cv.wait(lk);
    }
    return req.result;
}

} // namespace

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WinEntry e;
    if (!hwnd || !lookup(hwnd, &e))
        return 0;
    auto self = currentCtx();
    if (e.ctx == self)
        return e.wnd->WindowProc(message, wParam, lParam);
    SendReq req{hwnd, message, wParam, lParam, 0, false, self};
    return sendToOwner(e, req);
}

bool SendCall(HWND hwnd, const std::function<void(KzWindow&)>& call)
{
    WinEntry e;
    if (!hwnd || !call || !lookup(hwnd, &e))
        return false;
    auto self = currentCtx();
    if (e.ctx == self) {
        call(*e.wnd);
        return true;
    }
    SendReq req{hwnd, 0, 0, 0, 0, false, self, &call};
    return sendToOwner(e, req) == 1;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadCtx> ctx;
    {
        std::shared_lock lk(g_mutex);
        auto it = g_threads.find(threadId);
        if (it == g_threads.end())
            return FALSE;
        ctx = it->second;
    }
    return enqueuePost(ctx, Msg{nullptr, message, wParam, lParam}) ? TRUE : FALSE;
}

bool IsWindow(HWND hwnd) { return lookupRef(hwnd) != nullptr; }

KzWindow* FromHandle(HWND hwnd)
{
    const WinEntry* e = lookupRef(hwnd);
    return e ? e->wnd : nullptr;
}

DWORD WindowThreadId(HWND hwnd)
{
    const WinEntry* e = lookupRef(hwnd);
    return e ? e->ctx->id : 0;
}

DWORD GetCurrentThreadId() { return currentCtx()->id; }

DWORD GuiThreadId() { return g_guiThreadId.load(); }

bool PeekPostedMessage(HWND hwnd, UINT first, UINT last, Msg* out)
{
    auto ctx = currentCtx();
    for (std::size_t i = ctx->takenNext; i < ctx->taken.size(); ++i) {
        const kz::Msg& m = ctx->taken[i];
        if (m.hwnd == hwnd && m.message >= first && m.message <= last) {
            if (out)
                *out = m;
            return true;
        }
    }
    std::lock_guard lk(ctx->m);
    for (const auto& m : ctx->posted) {
        if (m.hwnd == hwnd && m.message >= first && m.message <= last) {
            if (out)
                *out = m;
            return true;
        }
    }
    return false;
}

int PumpMessages()
{
    flushAllStaged();
    auto ctx = currentCtx();
    processSends(ctx);
    std::size_t n;
    {
        std::lock_guard lk(ctx->m);
        n = ctx->posted.size() + (ctx->taken.size() - ctx->takenNext);
    }
    return processPosted(ctx, static_cast<int>(n));
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    auto ctx = currentCtx();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const bool hasLoop = QThread::currentThread()->eventDispatcher() != nullptr;
    for (;;) {
        PumpMessages();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (hasLoop) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } else {
            std::unique_lock lk(ctx->m);
            ++ctx->postWaiters;
            ctx->cv.wait_for(lk, std::chrono::milliseconds(5),
                             [&] { return !ctx->posted.empty() || !ctx->sends.empty(); });
            --ctx->postWaiters;
        }
    }
}

PostBatch::PostBatch() { ++tl_batchDepth; }

PostBatch::~PostBatch()
{
    if (--tl_batchDepth == 0) {
        flushAllStaged();
        if (tl_staged.size() > 8)
            tl_staged.clear(); // receivers of earlier batches, some perhaps gone
        if (!tl_toWake.empty())
            wakeDeferred();
    }
}

void SetPostQueueLimit(std::size_t limit) { g_postLimit.store(limit); }
std::size_t PostQueueLimit() { return g_postLimit.load(); }

std::size_t PostedCount(HWND hwnd)
{
    WinEntry e;
    if (!hwnd || !lookup(hwnd, &e))
        return 0;
    std::lock_guard lk(e.ctx->m);
    return e.ctx->posted.size() + e.ctx->takenLeft.load(std::memory_order_relaxed);
}

bool PostsWaitingHere()
{
    const auto& ctx = tl_holder.ctx;
    return ctx && (ctx->takenNext < ctx->taken.size() || ctx->postedCount.load(std::memory_order_relaxed) != 0);
}

void RegisterBlockMessage(UINT message)
{
    std::lock_guard lk(g_blockMsgMutex);
    blockMessages().insert(message);
}

} // namespace kz

// ---------------------------------------------------------------------------------------------

KzThread::KzThread() = default;

KzThread::~KzThread()
{
    if (isRunning()) {
        quit();
        wait();
    }
}

bool KzThread::CreateThread()
{
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    m_startMutex = &m;
    m_startCv = &cv;
    m_startReady = &ready;
    start();
    std::unique_lock lk(m);
    cv.wait(lk, [&] { return ready; });
    m_startMutex = nullptr;
    m_startCv = nullptr;
    m_startReady = nullptr;
    return m_dwThreadId.load() != 0;
}

void KzThread::EndCurrentThread(int exitCode)
{
    if (auto* t = QThread::currentThread())
        t->exit(exitCode);
}

void KzThread::run()
{
    KzThreadAccess::bind(this);
    InitInstance();
    {
        std::lock_guard lk(*m_startMutex);
        *m_startReady = true;
        m_startCv->notify_all();
    }
    exec();
    ExitInstance();
    KzThreadAccess::unbind();
}
