#pragma once
// Message targets with handles, living in one thread each.
//
// A KzWindow is what the rest of the program calls a window when it only receives messages:
// network windows, thread windows, thread handlers. Visible views derive from a QWidget and
// from KzWindow, so they are reached the same way. Posting queues the message for the owning
// thread; sending runs the handler at once in the same thread or waits until the owning thread
// has run it. A thread that waits in a send keeps serving sends addressed to it, so two threads
// that send to each other never deadlock.
#include "platform/KzTypes.h"
#include <QString>
#include <functional>

namespace kz {

struct Msg;
// Frees what an undelivered posted message owns beyond a registered data block (see
// KzWindow::SetPostedDrop).
using PostedDropFn = void (*)(const Msg&);

struct Msg {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    PostedDropFn drop = nullptr;
};

} // namespace kz

class KzWindow {
public:
    KzWindow();
    virtual ~KzWindow();
    KzWindow(const KzWindow&) = delete;
    KzWindow& operator=(const KzWindow&) = delete;

    // Gives the object a handle owned by the calling thread. Returns false when it already has one.
    bool CreateEndpoint(const QString& name = QString(), int controlId = 0);
    // Ends the handle: WM_DESTROY then WM_NCDESTROY reach WindowProc, timers stop, later posts fail.
    // Must be called in the owning thread (as with the windows this stands in for).
    void DestroyWindow();

    HWND GetSafeHwnd() const { return m_hWnd; }
    bool IsWindow() const;
    int GetDlgCtrlID() const { return m_nControlId; }
    const QString& WindowName() const { return m_strName; }
    // Platform thread id of the owning thread (0 when no handle).
    DWORD OwnerThreadId() const { return m_dwThreadId; }

    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Per-window timers, WM_TIMER with wParam = id. Call from the owning thread.
    UINT_PTR SetTimer(UINT_PTR id, UINT milliseconds);
    BOOL KillTimer(UINT_PTR id);

    // The handler of every message that reaches this window.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // A window whose posted messages own more than a registered data block (a heap record in
    // wParam, say) names how to free it: posts still queued when the window or its thread ends
    // are handed to `drop` before the data block is freed. Takes effect for posts made after it.
    void SetPostedDrop(kz::PostedDropFn drop);

private:
    friend struct KzWindowAccess;
    kz::PostedDropFn m_drop = nullptr;
    HWND m_hWnd = nullptr;
    DWORD m_dwThreadId = 0;
    int m_nControlId = 0;
    QString m_strName;
};

namespace kz {

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// The same; *queued gets the number of posts waiting for the window's thread just after this
// one was queued (0 when it was not), counted under the queue's own lock.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::size_t* queued);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Runs `call` on the window object in the window's own thread, as a send: the caller waits until
// it has run (and serves sends to its own thread meanwhile). For a change to an object that
// only its thread may touch, where no message says it. False when the window is gone.
bool SendCall(HWND hwnd, const std::function<void(KzWindow&)>& call);
// Posts to a thread (no window): the thread's handler of KzThread::OnThreadMessage receives it.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
bool IsWindow(HWND hwnd);
// The object behind a live handle, or null. Only the owning thread may call into it.
KzWindow* FromHandle(HWND hwnd);
// Owning thread of a live handle, 0 otherwise.
DWORD WindowThreadId(HWND hwnd);

// Platform id of the calling thread: a small process-unique number, never 0.
DWORD GetCurrentThreadId();
// Id of the GUI thread (the thread that created the QCoreApplication).
DWORD GuiThreadId();

// Looks at the first posted message of the calling thread's queue for `hwnd` whose number lies
// in [first, last], without removing it. Returns false when there is none.
bool PeekPostedMessage(HWND hwnd, UINT first, UINT last, Msg* out);

// Runs every message already queued for the calling thread (posts and sends), then returns the
// number handled. Tests use it instead of spinning an event loop.
int PumpMessages();
// Processes messages of the calling thread until `done()` is true or `timeoutMs` elapsed.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

// While one lives, the posts the calling thread makes wake their threads once, when the
// outermost one ends, instead of at the first post each: a thread that posts a run of messages
// (the broadcast window routing what one read brought) makes one wake-up a receiver, not one a
// post. Posts to other threads are queued in runs of up to 64 a receiver (one turn on its
// queue's lock a run), in order, and at the latest when the outermost batch ends or before the
// thread sends or pumps messages; a receiver that is awake anyway takes each run as it is
// queued. A post is counted against the limit when it is made: while a receiver's queue is
// below half its limit, from the queue's length when the run began and the run's own posts;
// nearer, under the lock, exactly as outside a batch. Keep it short: what it holds back is the
// receivers' start.
class PostBatch {
public:
    PostBatch();
    ~PostBatch();
    PostBatch(const PostBatch&) = delete;
    PostBatch& operator=(const PostBatch&) = delete;
};

// Largest number of posted messages waiting for one thread; further posts are refused.
void SetPostQueueLimit(std::size_t limit);
std::size_t PostQueueLimit();
// Posted messages waiting in the queue of the thread that owns `hwnd` (0 for no such window).
std::size_t PostedCount(HWND hwnd);
// Whether posted messages wait for the calling thread, read without its queue's lock (a store
// asks after every message, and the lock it shares with the thread posting to it cost a sleep
// and a wake-up a few thousand times a second under a flood). A post made at that very instant
// may be missed: it wakes the thread again.
bool PostsWaitingHere();

// Messages whose lParam is a data block owned by the receiver: when such a message cannot be
// delivered (its window died while it was queued, or its thread ended) the block is freed.
void RegisterBlockMessage(UINT message);

} // namespace kz
