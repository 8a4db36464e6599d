// Worker threads and their thread windows: requests as sent messages, the windows each worker
// holds, the broadcast circuit choice, and the end of a worker.
#include "hostcomm/ThreadWindowMakers.h"
#include "core/WindowTypes.h"
#include "session/CAppSession.h"
#include "session/CKPlusThread.h"
#include "session/CThreadWnd.h"
#include "session/CUtilBlocks.h"
#include "shell/CUtilWindows.h"
#include "platform/KzWindowMessages.h"
#include "settings/UtilLog.h"

#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <vector>

namespace kzt_threads_test {

namespace {

// Puts settings profile 0 into a known state: market roles 'P' and 'S', and default connection
// settings with only the given protocol, UDP call data and X.25 address fields filled in.
void setProtocols(const char* primary, const char* secondary, const char* pCall, const char* sCall,
                  const char* pX25 = "", const char* sX25 = "")
{
    gApp.m_ConnectionProfile = 0;
    gApp.m_cMarketRole[0] = 'P';
    gApp.m_cMarketRole[1] = 'S';
    CONNECTION_SETTINGS& r = gApp.m_Config[0].m_ConnectionSettings;
    // Resets every field, so a value from an earlier case cannot reach this one.
    r = CONNECTION_SETTINGS{};
    SetRecordField(r.PrimaryMarketProtocol, QString::fromLatin1(primary));
    SetRecordField(r.SecondaryMarketProtocol, QString::fromLatin1(secondary));
    SetRecordField(r.PrimaryMarketCallDataUDP, QString::fromLatin1(pCall));
    SetRecordField(r.SecondaryMarketCallDataUDP, QString::fromLatin1(sCall));
    SetRecordField(r.PrimaryMarketAddressX25, QString::fromLatin1(pX25));
    SetRecordField(r.SecondaryMarketAddressX25, QString::fromLatin1(sX25));
}

// One row of the circuit choice: its inputs, then the expected return, stream count and up to two
// stream ids.
struct CircuitCase {
    const char* name;
    const char* primary;
    const char* secondary;
    const char* pCall;
    const char* sCall;
    const char* pX25;
    int market;
    int result;
    int streams;
    int id0;
    int id1;
};

// Read from the table: both X.25 gives 2 with no streams. Two distinct UDP groups give 2 with one
// stream. One shared group gives 1 with two streams. X.25 primary with UDP secondary uses stream 7
// for either market. Empty or TCP gives 0.
TEST(BroadcastCircuits, EveryCaseOfTheChoice)
{
    const CircuitCase cases[] = {
        {"both X.25", "X25", "X25", "", "", "", 0, 2, 0, 0, 0},
        {"both X.25, market 1", "X25", "X25", "", "", "", 1, 2, 0, 0, 0},
        {"both UDP, two groups", "UDP", "UDP", "239.1.1.1", "239.1.1.2", "", 0, 2, 1, 4, 0},
        {"both UDP, two groups, market 1", "UDP", "UDP", "239.1.1.1", "239.1.1.2", "", 1, 2, 1, 7, 0},
        {"both UDP, two groups, address id", "UDP", "UDP", "239.1.1.1", "239.1.1.2", "40001234", 0, 2, 1, 34, 0},
        {"both UDP, one group", "UDP", "UDP", "239.1.1.1", "239.1.1.1", "", 0, 1, 2, 4, 7},
        {"both UDP, one group, address id", "UDP", "UDP", "239.1.1.1", "239.1.1.1", "9", 0, 1, 2, 9, 7},
        {"X.25 primary, UDP secondary", "X25", "UDP", "", "239.1.1.2", "", 0, 2, 1, 7, 0},
        {"X.25 primary, UDP secondary, market 1", "X25", "UDP", "", "239.1.1.2", "", 1, 2, 1, 7, 0},
        {"UDP primary, X.25 secondary", "UDP", "X25", "239.1.1.1", "", "", 0, 2, 1, 4, 0},
        {"UDP primary, other secondary", "UDP", "", "239.1.1.1", "", "", 1, 2, 1, 4, 0},
        {"both empty", "", "", "", "", "", 0, 0, 0, 0, 0},
        {"both TCP", "TCP", "TCP", "", "", "", 0, 0, 0, 0, 0},
    };
    kz::MessageBoxRecorder boxes;
    for (const CircuitCase& c : cases) {
        // Each case starts from a reset session, so the error flag and stream ids from the
        // previous case do not carry over.
        gApp.ResetForTest();
        setProtocols(c.primary, c.secondary, c.pCall, c.sCall, c.pX25);
        BROADCAST_CIRCUITS rec;
        // Preset to 99, so a case that expects 0 streams proves the function wrote the count.
        rec.nStreams = 99;
        EXPECT_EQ(CThreadWnd::ChooseBroadcastCircuits(c.market, &rec), c.result) << c.name;
        EXPECT_EQ(rec.nStreams, c.streams) << c.name;
        if (c.streams >= 1)
            EXPECT_EQ(rec.streamIds[0], c.id0) << c.name;
        if (c.streams == 2)
            EXPECT_EQ(rec.streamIds[1], c.id1) << c.name;
        // A chosen stream id is also the market's broadcast stream id from then on.
        if (c.streams == 1 && c.id0 == 34)
            EXPECT_EQ(gApp.m_nBroadcastStreamId[0], 34);
        // The error flag is set exactly when no circuit could be chosen.
        EXPECT_EQ(gApp.m_bBroadcastConfigError, c.result == 0 ? 1 : 0) << c.name;
    }
    gApp.ResetForTest();
}

// The same failure both shows one message box and writes the log file. A null record pointer is
// accepted.
TEST(BroadcastCircuits, UnusableProtocolsAreReportedNotSilentlyIgnored)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("appln.log");
    UtilLog::SetAppLogFile(log);
    kz::MessageBoxRecorder boxes;
    gApp.ResetForTest();
    setProtocols("", "", "", "");
    EXPECT_EQ(CThreadWnd::ChooseBroadcastCircuits(0, nullptr), 0);
    // The log path is unset before the temporary directory goes away at the end of the test.
    UtilLog::SetAppLogFile(QString());
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].contains("Broadcast configuration error")) << boxes.texts()[0].toStdString();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Broadcast configuration error"));
    EXPECT_EQ(gApp.m_bBroadcastConfigError, 1);
    gApp.ResetForTest();
}

// --- Workers --------------------------------------------------------------------------------

struct Probe : KzWindow {
    // Optional per-message handler. When it is unset, messages go to KzWindow's own WindowProc.
    std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (handler)
            return handler(m, w, l);
        return KzWindow::WindowProc(m, w, l);
    }
};

class Workers : public ::testing::Test {
protected:
    // The windows the workers make in this test (stand-ins for every kind not given).
    kztest::ThreadWindowMakers makers;

protected:
    void SetUp() override
    {
        // SetUp sends the log into a per-test temporary directory.
        RegisterDataBlockMessages();
        gApp.ResetForTest();
        UtilLog::SetAppLogFile(m_logDir.filePath("appln.log"));
    }
    void TearDown() override
    {
        UtilLog::SetAppLogFile(QString());
        // TearDown stops every worker still running from slot 1 up before clearing the creators
        // and resetting, so no worker outlives the makers it uses.
        for (int i = 1; i < kThreadSlotCount; ++i)
            if (gApp.GetThread(i))
                CKPlusThread::StopWorker(i);
        CThreadWnd::ClearCreators();
        gApp.ResetForTest();
    }
    // Synchronous: blocks the caller until the worker's thread window has handled the message, and
    // returns its result.
    static LRESULT ask(int worker, UINT message, WPARAM w = 0, LPARAM l = 0)
    {
        return kz::SendMessage(gApp.GetThreadWindow(worker), message, w, l);
    }
    QTemporaryDir m_logDir;
};

// Each worker started with index i takes slot i, and its thread window belongs to its own thread.
TEST_F(Workers, FiveWorkersTakeTheirSlots)
{
    std::vector<CKPlusThread*> t;
    for (int i = 1; i <= 5; ++i) {
        t.push_back(CKPlusThread::StartWorker(i));
        ASSERT_NE(t.back(), nullptr);
    }
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(gApp.GetThreadIndex(t[static_cast<std::size_t>(i - 1)]->ThreadId()), i);
        EXPECT_TRUE(kz::IsWindow(gApp.GetThreadWindow(i)));
        EXPECT_EQ(kz::WindowThreadId(gApp.GetThreadWindow(i)), t[static_cast<std::size_t>(i - 1)]->ThreadId());
    }
}

TEST_F(Workers, BroadcastWindowsComeFromThePostedStartRequest)
{
    struct Made { int market; BROADCAST_CIRCUITS circuits; DWORD thread; };
    std::mutex m;
    std::vector<Made> made;
    // Records each call with the thread it ran on, under a mutex, because the maker runs in the
    // worker while the test thread reads `made`.
    makers.broadcast = ([&](int market, const BROADCAST_CIRCUITS& c) {
        std::lock_guard lk(m);
        made.push_back({market, c, kz::GetCurrentThreadId()});
        return CreatedWindow{new KzWindow};
    });
    setProtocols("X25", "X25", "", "");
    CKPlusThread* w1 = CKPlusThread::StartWorker(1);
    ASSERT_TRUE(w1);
    // A posted request returns at once. The test pumps for up to 10 seconds until ZORA's broadcast
    // window has a handle, since that window is made after CM's.
    ASSERT_TRUE(kz::PostThreadMessage(w1->ThreadId(), WM_THREAD_START_BROADCAST));
    ASSERT_TRUE(kz::PumpUntil([] { return gApp.GetNetworkWindow(NetworkWindowSlot::BroadcastZORA).hWnd != nullptr; }, 10000));
    // Both X.25 means two circuits, and the worker makes one window per market, market 0 first.
    EXPECT_EQ(gApp.m_nBroadcastCircuits, 2);
    const TASK_INFO cm = gApp.GetNetworkWindow(NetworkWindowSlot::BroadcastCM);
    const TASK_INFO zora = gApp.GetNetworkWindow(NetworkWindowSlot::BroadcastZORA);
    EXPECT_TRUE(kz::IsWindow(cm.hWnd));
    EXPECT_EQ(cm.dwThreadId, w1->ThreadId());
    EXPECT_EQ(zora.dwThreadId, w1->ThreadId());
    std::lock_guard lk(m);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].market, 0);
    EXPECT_EQ(made[1].market, 1);
    EXPECT_EQ(made[0].circuits.nStreams, 0); // not filled for X.25
    EXPECT_EQ(made[0].thread, w1->ThreadId());
}

TEST_F(Workers, OneGroupForBothMarketsMakesOneBroadcastWindow)
{
    setProtocols("UDP", "UDP", "239.9.9.9", "239.9.9.9");
    ASSERT_TRUE(CKPlusThread::StartWorker(1));
    // The sent request returns 1 once handled. The single shared group gives one circuit and
    // therefore only the CM window.
    EXPECT_EQ(ask(1, WM_THREAD_START_BROADCAST), 1);
    EXPECT_EQ(gApp.m_nBroadcastCircuits, 1);
    // Without a hook a plain endpoint stands in, under the window's own name and id.
    const TASK_INFO cm = gApp.GetNetworkWindow(NetworkWindowSlot::BroadcastCM);
    ASSERT_NE(cm.pWnd, nullptr);
    EXPECT_EQ(cm.pWnd->WindowName(), QStringLiteral("KOVAPLUS CM Broadcast"));
    // The default CM broadcast window carries control id 2. ZORA gets none.
    EXPECT_EQ(cm.pWnd->GetDlgCtrlID(), 2);
    EXPECT_EQ(gApp.GetNetworkWindow(NetworkWindowSlot::BroadcastZORA).pWnd, nullptr);
}

TEST_F(Workers, NoUsableProtocolMakesNoBroadcastWindowButSaysSo)
{
    kz::MessageBoxRecorder boxes;
    setProtocols("", "", "", "");
    ASSERT_TRUE(CKPlusThread::StartWorker(1));
    EXPECT_EQ(ask(1, WM_THREAD_START_BROADCAST), 1);
    EXPECT_EQ(gApp.m_nBroadcastCircuits, 0);
    EXPECT_EQ(gApp.m_bBroadcastConfigError, 1);
    EXPECT_EQ(gApp.GetNetworkWindow(NetworkWindowSlot::BroadcastCM).pWnd, nullptr);
    // A notice from a worker does not wait for the user; it reaches the recorder once.
    ASSERT_TRUE(kz::PumpUntil([&] { return !boxes.texts().empty(); }, 60000));
    // A predicate that is never true just pumps for 50 ms, giving a second box time to arrive
    // before the count is checked.
    kz::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(boxes.texts().size(), 1u);
}

TEST_F(Workers, InteractiveWindowOfMarketOneComesFirst)
{
    std::vector<int> order;
    makers.interactive = ([&](int market) {
        order.push_back(market); // the GUI thread waits in its send meanwhile
        return CreatedWindow{new KzWindow};
    });
    CKPlusThread* w2 = CKPlusThread::StartWorker(2);
    ASSERT_TRUE(w2);
    EXPECT_EQ(ask(2, WM_THREAD_START_INTERACTIVE), 1);
    // Market 1's window is made before market 0's. Both belong to worker 2's thread.
    EXPECT_EQ(order, (std::vector<int>{1, 0}));
    EXPECT_EQ(gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveZORA).pWnd->WindowName(),
              QStringLiteral("KOVAPLUS ZORA Interactive"));
    // The CM interactive window carries control id 0.
    EXPECT_EQ(gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveCM).pWnd->GetDlgCtrlID(), 0);
    EXPECT_EQ(gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveCM).dwThreadId, w2->ThreadId());
}

TEST_F(Workers, HandlerWindowsAreMadeAndRegisteredInTheirWorker)
{
    CKPlusThread* w2 = CKPlusThread::StartWorker(2);
    CKPlusThread* w3 = CKPlusThread::StartWorker(3);
    CKPlusThread* w5 = CKPlusThread::StartWorker(5);
    ASSERT_TRUE(w2 && w3 && w5);
    struct Case { int worker; int type; DWORD thread; };
    // Each handler type is asked of the worker that should own it: 3 for the message server and
    // MBO handlers, 5 for the rest.
    const Case cases[] = {{3, WindowType::MsgServerTH, w3->ThreadId()}, {3, WindowType::MBOThrdHndlr, w3->ThreadId()}, {5, WindowType::MktWatchThrdHndlr, w5->ThreadId()},
                          {5, WindowType::TickerThrdHndlr, w5->ThreadId()}, {5, WindowType::UIHelperThdHdlr, w5->ThreadId()}};
    for (const Case& c : cases) {
        // A handler creation answers 0. The entry's thread, the window's thread and the control id
        // (the type itself) are then checked. Only the ticker has its theme flag set.
        EXPECT_EQ(ask(c.worker, WM_THREAD_CREATE_HANDLER, static_cast<WPARAM>(c.type)), 0);
        ASSERT_EQ(gApp.GetTaskCount(c.type), 1) << c.type;
        const TASK_INFO e = gApp.GetTaskInfo(c.type, 0);
        EXPECT_EQ(e.dwThreadId, c.thread) << c.type;
        EXPECT_EQ(kz::WindowThreadId(e.hWnd), c.thread) << c.type;
        EXPECT_EQ(e.pWnd->GetDlgCtrlID(), c.type);
        EXPECT_EQ(e.bTheme, c.type == WindowType::TickerThrdHndlr ? 1 : 0) << c.type;
    }
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::TickerThrdHndlr, 0).pWnd->WindowName(), QStringLiteral("Ticker Thread Handler"));

    // The print thread window is kept apart from the registry.
    ask(3, WM_THREAD_CREATE_HANDLER, WindowType::PrintThrdHndlr);
    // The print handler is kept in g_pPrintThreadWnd, not in the registry, and belongs to worker
    // 3.
    ASSERT_NE(gApp.g_pPrintThreadWnd, nullptr);
    EXPECT_EQ(gApp.g_pPrintThreadWnd->GetDlgCtrlID(), WindowType::PrintThrdHndlr);
    EXPECT_EQ(gApp.g_pPrintThreadWnd->OwnerThreadId(), w3->ThreadId());

    // The offline order sheet: single-instance slot 8 and window type 26.
    ask(2, WM_THREAD_CREATE_HANDLER, WindowType::OfflineOrderWindow);
    const SINGLE_INSTANCE s = gApp.GetSingleInstance(SingleInstanceSlot::OfflineOrderEntry);
    ASSERT_NE(s.pWnd, nullptr);
    EXPECT_EQ(s.pObject, s.pWnd);
    EXPECT_EQ(s.dwThreadId, w2->ThreadId());
    EXPECT_EQ(gApp.GetTaskCount(WindowType::OfflnOrd), 1);
    // The sheet fills its single-instance slot and one OfflnOrd entry, which is not marked free.
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::OfflnOrd, 0).bFree, 0);

    // The sheet is closed by its own thread at the main frame's request.
    const HWND sheet = s.pWnd->GetSafeHwnd();
    // The reply names the slot to close. Worker 2 destroys the sheet, and both the slot and the
    // registry entry are emptied.
    EXPECT_EQ(ask(2, WM_SUOQL_REPLY, SingleInstanceSlot::OfflineOrderEntry), 0);
    EXPECT_FALSE(kz::IsWindow(sheet));
    EXPECT_EQ(gApp.GetSingleInstance(SingleInstanceSlot::OfflineOrderEntry).pWnd, nullptr);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::OfflnOrd), 0);
}

TEST_F(Workers, TickerOrPrintHandlerThatFailsIsReported)
{
    kz::MessageBoxRecorder boxes;
    // An empty CreatedWindow means the maker failed.
    makers.handlers[WindowType::TickerThrdHndlr] = ([] { return CreatedWindow{}; });
    makers.handlers[WindowType::PrintThrdHndlr] = ([] { return CreatedWindow{}; });
    makers.handlers[WindowType::MBOThrdHndlr] = ([] { return CreatedWindow{}; });
    ASSERT_TRUE(CKPlusThread::StartWorker(3));
    ASSERT_TRUE(CKPlusThread::StartWorker(5));
    ask(5, WM_THREAD_CREATE_HANDLER, WindowType::TickerThrdHndlr);
    ask(3, WM_THREAD_CREATE_HANDLER, WindowType::PrintThrdHndlr);
    ask(3, WM_THREAD_CREATE_HANDLER, WindowType::MBOThrdHndlr); // not checked: silently absent
    EXPECT_EQ(gApp.GetTaskCount(WindowType::TickerThrdHndlr), 0);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MBOThrdHndlr), 0);
    // The boxes arrive from workers without blocking them, so the test pumps until both are in,
    // for up to 60 seconds. Each carries the same text.
    ASSERT_TRUE(kz::PumpUntil([&] { return boxes.texts().size() == 2; }, 60000));
    for (const QString& t : boxes.texts())
        EXPECT_EQ(t, QStringLiteral("Couldn't initialize application threads!\n\nApplication may terminate abnormally."));
}

TEST_F(Workers, DestroyingARegisteredWindowLowersItsCountOnce)
{
    // Two views of one type made in worker 4; the first removes its own registry entry when it
    // is destroyed, as a view does through its frame. The count must drop by one, not two, and
    // the second view must stay registered.
    std::vector<Probe*> views;
    makers.view = ([&](TASK_CREATE_INFO*, int* type) {
        *type = 5;
        auto* p = new Probe;
        views.push_back(p);
        if (views.size() == 1) {
            // Only the first view removes its own entry on WM_DESTROY. The worker's destroy path
            // must then not remove a second entry.
            p->handler = [p](UINT m, WPARAM, LPARAM) -> LRESULT {
                if (m == WM_DESTROY)
                    gApp.RemoveRegisteredWindow(WindowType::MBP, p);
                return 0;
            };
        }
        return CreatedWindow{p, nullptr, false}; // its frame owns it
    });
    ASSERT_TRUE(CKPlusThread::StartWorker(4));
    ask(4, WM_THREAD_CREATE_VIEW);
    ask(4, WM_THREAD_CREATE_VIEW);
    ASSERT_EQ(gApp.GetTaskCount(WindowType::MBP), 2);
    const HWND first = views[0]->GetSafeHwnd();
    // Worker 4 destroys the window of MBP entry 0. The view was returned as not owned, so its
    // object stays alive and the test deletes it once the window is gone.
    ask(4, WM_THREAD_DESTROY_WINDOW, WindowType::MBP, 0);
    EXPECT_FALSE(kz::IsWindow(first));
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MBP), 1);
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MBP, 0).pWnd, views[1]);
    delete views[0];

    // A handler the thread owns is destroyed, deleted and unregistered.
    ask(4, WM_THREAD_CREATE_HANDLER, WindowType::MBOThrdHndlr);
    const HWND h = gApp.GetTaskInfo(WindowType::MBOThrdHndlr, 0).hWnd;
    // A handler owned by the thread is destroyed, deleted and unregistered in one request, so the
    // count returns to 0.
    ask(4, WM_THREAD_DESTROY_WINDOW, WindowType::MBOThrdHndlr, 0);
    EXPECT_FALSE(kz::IsWindow(h));
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MBOThrdHndlr), 0);
    ask(4, WM_THREAD_DESTROY_WINDOW, WindowType::MBOThrdHndlr, 0); // nothing left: no harm

    // The remaining view is a window of worker 4: it goes with its thread.
    const HWND second = views[1]->GetSafeHwnd();
    // Stopping worker 4 ends the second view's window with its thread. The object itself is still
    // deleted by the test.
    EXPECT_TRUE(CKPlusThread::StopWorker(4));
    (void)second;
    // Not owned by the thread: its frame ends it.
    delete views[1];
}

TEST_F(Workers, DatabaseRequestsOpenOncePerThread)
{
    // Each count tracks how many times the worker reached the matching database call. userOk lets
    // the test make a user open fail.
    std::atomic<int> commons{0}, users{0}, closes{0};
    std::atomic<bool> userOk{true};
    ThreadDatabaseOps ops;
    ops.openCommon = [&](int) { ++commons; return true; };
    ops.openUser = [&](int) { ++users; return userOk.load(); };
    ops.closeCommon = [&] { ++closes; return true; };
    ops.closeUser = [&](int) { ++closes; return true; };
    CThreadWnd::SetDatabaseOps(ops);
    ASSERT_TRUE(CKPlusThread::StartWorker(3));
    // Both requests answer 1, but the common database is opened only once per thread, and slot 3's
    // flag records it.
    EXPECT_EQ(ask(3, WM_THREAD_OPEN_COMMON_DB, 0), 1);
    EXPECT_EQ(ask(3, WM_THREAD_OPEN_COMMON_DB, 0), 1);
    EXPECT_EQ(commons.load(), 1);
    EXPECT_EQ(gApp.m_ThreadDBOpen[3], 1);
    userOk = false;
    // A failed user open leaves market 1's flag clear, so the next request tries again.
    ask(3, WM_THREAD_OPEN_USER_DB, 1);
    EXPECT_EQ(gApp.m_ThreadUserDBOpen[3][1], 0); // a failed open leaves the flag clear
    userOk = true;
    ask(3, WM_THREAD_OPEN_USER_DB, 1);
    ask(3, WM_THREAD_OPEN_USER_DB, 1);
    EXPECT_EQ(users.load(), 2); // failed, opened, then already open
    EXPECT_EQ(gApp.m_ThreadUserDBOpen[3][1], 1);
    // Market 7 is not a market, so no open is attempted.
    ask(3, WM_THREAD_OPEN_USER_DB, 7); // no such market
    EXPECT_EQ(users.load(), 2);
    // Each close answers 1, is counted once and clears its flag.
    EXPECT_EQ(ask(3, WM_THREAD_CLOSE_COMMON_DB), 1);
    EXPECT_EQ(ask(3, WM_THREAD_CLOSE_USER_DB, 1), 1);
    EXPECT_EQ(closes.load(), 2);
    EXPECT_EQ(gApp.m_ThreadDBOpen[3], 0);
    EXPECT_EQ(gApp.m_ThreadUserDBOpen[3][1], 0);
}

TEST_F(Workers, QuitEndsTheWorkerAndItsWindowsAndWorkerFourStartsAgain)
{
    CKPlusThread* w4 = CKPlusThread::StartWorker(4);
    ASSERT_TRUE(w4);
    const DWORD oldId = w4->ThreadId();
    ask(4, WM_THREAD_CREATE_HANDLER, WindowType::UIHelperThdHdlr);
    const HWND handler = gApp.GetTaskInfo(WindowType::UIHelperThdHdlr, 0).hWnd;
    const HWND threadWnd = gApp.GetThreadWindow(4);
    // The thread window answers 1 to the quit request. The thread then ends within 10 seconds.
    EXPECT_EQ(kz::SendMessage(threadWnd, WM_THREAD_QUIT), 1);
    ASSERT_TRUE(w4->wait(10000));
    // The worker's slot, thread index, thread window and handler window are all gone, and its
    // registry count is back to 0.
    EXPECT_EQ(gApp.GetThread(4), nullptr);
    EXPECT_EQ(gApp.GetThreadIndex(oldId), -1);
    EXPECT_FALSE(kz::IsWindow(threadWnd));
    EXPECT_FALSE(kz::IsWindow(handler));
    EXPECT_EQ(gApp.GetTaskCount(WindowType::UIHelperThdHdlr), 0);
    // The finished thread object is left to the caller and deleted only after wait has returned.
    delete w4;

    // Slot 4 can be taken again, by a new thread with a different id.
    CKPlusThread* again = CKPlusThread::StartWorker(4);
    ASSERT_TRUE(again);
    EXPECT_EQ(gApp.GetThreadIndex(again->ThreadId()), 4);
    EXPECT_NE(again->ThreadId(), oldId);
}

// A dialog of the registry (the offline order sheet's page) whose entry names a worker as its
// owner: closing its type clears the entries but sends the worker nothing, while a worker's plain
// window of another type is destroyed by that worker.
struct DialogProbe : QDialog, KzWindow {};

TEST_F(Workers, ClosingATypeLeavesAWorkersDialogsToTheirOwner)
{
    std::vector<Probe*> views;
    makers.view = ([&](TASK_CREATE_INFO*, int* type) {
        *type = WindowType::MBP;
        views.push_back(new Probe);
        return CreatedWindow{views.back(), nullptr, false};
    });
    ASSERT_TRUE(CKPlusThread::StartWorker(4));
    ask(4, WM_THREAD_CREATE_VIEW);
    ASSERT_EQ(gApp.GetTaskCount(WindowType::MBP), 1);
    const HWND view = views[0]->GetSafeHwnd();
    // The view's entry names worker 4, so closing the type has that worker destroy the window.
    CUtilWindows().CloseWindowsOfType(WindowType::MBP);
    EXPECT_FALSE(kz::IsWindow(view)) << "a worker's view goes through its worker";
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MBP), 0);

    DialogProbe sheet;
    ASSERT_TRUE(sheet.CreateEndpoint());
    gApp.RegisterWindow(WindowType::OfflnOrd, &sheet, true);
    const DWORD worker = gApp.GetThreadIdOfSlot(4);
    {
        // The entry is edited under the registry lock that guards registration and lookup from
        // other threads.
        auto lock = gApp.LockRegistry();
        // Names worker 4 as the dialog's owner, although the dialog was registered on this thread.
        gApp.m_WindowRegistry[WindowType::OfflnOrd][0].dwThreadId = worker;
    }
    // For a dialog the entry is cleared, but the worker is sent nothing and the window stays open.
    CUtilWindows().CloseWindowsOfType(WindowType::OfflnOrd);
    EXPECT_TRUE(kz::IsWindow(sheet.GetSafeHwnd())) << "the dialog is its owner's to end";
    EXPECT_EQ(gApp.GetTaskCount(WindowType::OfflnOrd), 0);
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::OfflnOrd, 0).pWnd, nullptr);
    // The worker deleted its view with the window, as the registry entry still held it.
    EXPECT_TRUE(CKPlusThread::StopWorker(4));
}

TEST_F(Workers, SendFromGuiToWorkerThatSendsBackCompletes)
{
    Probe gui;
    std::atomic<DWORD> servedIn{0};
    // Records the thread that served the message, and answers WM_USER + 900 with its argument plus
    // one.
    gui.handler = [&](UINT m, WPARAM w, LPARAM) -> LRESULT {
        servedIn = kz::GetCurrentThreadId();
        return m == WM_USER + 900 ? static_cast<LRESULT>(w + 1) : 0;
    };
    gui.CreateEndpoint();
    const HWND guiWnd = gui.GetSafeHwnd();
    std::atomic<LRESULT> answer{0};
    // The handler's creation asks the GUI thread (as a visible window's creation would) while
    // the GUI thread waits in its request to the worker.
    makers.handlers[WindowType::UIHelperThdHdlr] = ([&] {
        // Runs in worker 5 while this thread is still blocked in ask. The nested send must be
        // served during that wait, or each thread would wait on the other.
        answer = kz::SendMessage(guiWnd, WM_USER + 900, 41);
        return CreatedWindow{new KzWindow};
    });
    ASSERT_TRUE(CKPlusThread::StartWorker(5));
    EXPECT_EQ(ask(5, WM_THREAD_CREATE_HANDLER, WindowType::UIHelperThdHdlr), 0);
    // 41 + 1 proves the GUI window answered the nested send. The handler was served on this
    // thread, and the handler window was then registered.
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(servedIn.load(), kz::GetCurrentThreadId());
    EXPECT_EQ(gApp.GetTaskCount(WindowType::UIHelperThdHdlr), 1);
}

} // namespace

} // namespace kzt_threads_test
