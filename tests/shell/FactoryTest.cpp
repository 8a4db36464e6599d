// The window factory: every type is created, registered under its type, placed and shown or
// hidden as its row says; worker handlers are requested from the thread windows.
#include "FramesFixture.h"

#include "shell/CUtilPanes.h"
#include "platform/KzWindowMessages.h"
#include "core/WindowTypes.h"

#include <QScrollBar>
#include <QThread>
#include <QTabBar>

namespace kzt_factory_test {

namespace {

// Stands in for a worker's thread window: records the handler requests it is sent.
class FakeThreadWindow : public KzWindow {
public:
    // Each handler request's wParam, the requested window type, is recorded. The message then goes
    // on to the base window, so the fake worker makes nothing.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_THREAD_CREATE_HANDLER)
            requests.push_back(int(wParam));
        return KzWindow::WindowProc(message, wParam, lParam);
    }
    // The requested types, in the order they arrived.
    std::vector<int> requests;
};

class FactoryTest : public FrameTest {
protected:
    // Five empty pane entries are set up. Slots 3 and 5 are registered with fake thread windows on
    // the GUI thread, so requests sent to them are recorded here.
    void SetUp() override
    {
        FrameTest::SetUp();
        gApp.m_PaneList = QList<std::array<int, 2>>(5, std::array<int, 2>{0, -1});
        gApp.m_PaneNames = QStringList(5, QString());
        for (int w : {3, 5}) {
            m_Workers[w].CreateEndpoint(QStringLiteral("Thread Window"));
            gApp.SetThreadSlot(w, QThread::currentThread(), kz::GetCurrentThreadId());
            gApp.SetThreadWindow(w, m_Workers[w].GetSafeHwnd());
        }
    }
    void TearDown() override
    {
        // The stores made in this thread for want of a store worker go as at a log-off.
        for (int type : WindowType::kStores)
            for (int i = gApp.GetTaskCount(type) - 1; i >= 0; --i)
                if (KzWindow* w = gApp.GetTaskInfo(type, i).pWnd)
                    CAppFactory::DestroyLocalStore(w);
        FrameTest::TearDown();
    }
    // The array is indexed by thread slot number. Only the slots a test registers get an endpoint.
    FakeThreadWindow m_Workers[6];
};

} // namespace

TEST_F(FactoryTest, EveryTypeIsCreatedAndRegistered)
{
    // Each row gives a window type, whether its frame is shown after creation, and the bTheme flag
    // expected in its task entry.
    struct Row { int type; bool visible; bool theme; };
    const Row rows[] = {
        {1, true, true}, {2, true, true}, {3, false, true}, {5, true, true}, {6, false, true}, {9, false, true},
        {11, true, true}, {12, true, true},
        {18, true, true}, {19, false, false}, {20, false, true}, {22, true, true}, {28, true, true},
        {30, false, true}, {33, true, true}, {37, true, true}, {40, false, true}, {42, false, false},
        {47, true, true}, {48, true, true}, {62, false, false},
    };
    for (const Row& row : rows) {
        // Each type appears once in the table. Exactly one task of that type must therefore exist
        // right after its creation.
        CMDIChild* frame = CAppFactory().CreateByType(row.type, TRUE);
        ASSERT_NE(frame, nullptr) << "type " << row.type;
        ASSERT_EQ(gApp.GetTaskCount(row.type), 1) << "type " << row.type;
        const TASK_INFO info = gApp.GetTaskInfo(row.type, 0);
        // The frame's current view is the window registered for the type.
        EXPECT_EQ(frame->GetCurrentView(), info.pWnd) << "type " << row.type;
        EXPECT_EQ(frame->GetWindowType(), row.type);
        EXPECT_EQ(frame->isVisible(), row.visible) << "type " << row.type;
        EXPECT_EQ(info.bTheme, row.theme ? 1 : 0) << "type " << row.type;
        EXPECT_EQ(info.dwThreadId, kz::GetCurrentThreadId()) << "views are widgets of the GUI thread";
        // The view's class must match what GetViewClass gives for the same type.
        EXPECT_EQ(frame->GetCurrentView()->GetViewClass(), GetViewClass(row.type));
    }
    // The factory's own steps: handlers requested from worker 3 for the message server and MBO.
    EXPECT_EQ(m_Workers[3].requests, (std::vector<int>{43, 27}));
    // The SecurityDescriptorWnd entry is held with bFree at 0.
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::SecurityDescriptorWnd, 0).bFree, 0);
}

// The stand-in of a window that saves trade settings agrees to the save: refusing would stop the
// log-off that saves first.
TEST_F(FactoryTest, StandInMarketWatchAgreesToASave)
{
    CMDIChild* frame = CAppFactory().CreateByType(WindowType::MarketWatch, TRUE);
    ASSERT_NE(frame, nullptr);
    // The reply must be 1 for a settings save with lParam 1.
    EXPECT_EQ(kz::SendMessage(frame->GetCurrentView()->GetSafeHwnd(), WM_APPLY_SETTINGS, 0, 1), 1);
}

TEST_F(FactoryTest, NothingIsCreatedWithoutCreate)
{
    // Creation with FALSE returns null for each of these types.
    for (int type : {WindowType::Logon, WindowType::CMTicker, WindowType::MessageWindow, WindowType::MBP, WindowType::ComInquiryWnd, WindowType::FullMessageWindow, WindowType::MBO, WindowType::MktWatchDBHandler, WindowType::MessageServer, WindowType::OrderWindow, WindowType::MktBroadCastHelper})
        EXPECT_EQ(CAppFactory().CreateByType(type, FALSE), nullptr);
    // No type has a task afterwards, so none of the calls above registered anything.
    for (int type = 0; type < kWindowTypeCount; ++type)
        EXPECT_EQ(gApp.GetTaskCount(type), 0) << type;
}

TEST_F(FactoryTest, MarketWatchHelpersAreMadeEvenWithoutCreate)
{
    // The call returns no frame but still registers one MktWatchDBHandler. Its entry has no view,
    // and worker 5 is sent request 24.
    EXPECT_EQ(CAppFactory().CreateMarketWatchWindow(FALSE), nullptr);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MktWatchDBHandler), 1);
    EXPECT_EQ(ViewAt(WindowType::MktWatchDBHandler, 0), nullptr) << "a store, not a view";
    EXPECT_EQ(m_Workers[5].requests, (std::vector<int>{24}));
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MarketWatch), 0);
}

// The broadcast stores are windows of the store worker, asked of its thread window; they have no
// frame. Without a store worker the asking thread holds them, and the log-off ends them there.
TEST_F(FactoryTest, TheStoresAreMadeByTheStoreWorker)
{
    const int stores[] = {WindowType::MktWatchDBHandler, WindowType::IndexDBHandler, WindowType::InqDBHandler};
    // The store worker's slot gets its own fake thread window, registered like the others.
    FakeThreadWindow& worker = m_Workers[CAppFactory::kStoreWorker];
    worker.CreateEndpoint(QStringLiteral("Thread Window"));
    gApp.SetThreadSlot(CAppFactory::kStoreWorker, QThread::currentThread(), kz::GetCurrentThreadId());
    gApp.SetThreadWindow(CAppFactory::kStoreWorker, worker.GetSafeHwnd());
    for (int type : stores) {
        // With a store worker present, each store is asked of its window. The fake makes nothing,
        // so nothing is registered.
        EXPECT_EQ(CAppFactory().CreateByType(type, TRUE), nullptr);
        EXPECT_EQ(gApp.GetTaskCount(type), 0) << "the fake worker makes nothing";
    }
    // One request per store type, in creation order.
    EXPECT_EQ(worker.requests, (std::vector<int>(std::begin(stores), std::end(stores))));
    // With FALSE, no further request is sent and false is returned: the request count stays at 3.
    EXPECT_FALSE(CAppFactory().CreateInqDBHandler(FALSE));
    EXPECT_EQ(worker.requests.size(), 3u);

    // Without the store worker's window, the calling thread makes and holds each store.
    gApp.SetThreadWindow(CAppFactory::kStoreWorker, nullptr);
    for (int type : stores) {
        EXPECT_TRUE(CAppFactory().CreateByType(type, TRUE) == nullptr && gApp.GetTaskCount(type) == 1) << type;
        const TASK_INFO info = gApp.GetTaskInfo(type, 0);
        EXPECT_EQ(info.dwThreadId, kz::GetCurrentThreadId());
        EXPECT_EQ(info.bTheme, 0);
        // A locally made store is registered for the GUI thread with bTheme 0, and is not a
        // QWidget.
        EXPECT_EQ(dynamic_cast<QWidget*>(info.pWnd), nullptr);
    }
    // The call succeeds with a store of the type already registered, and adds no second one.
    EXPECT_TRUE(CAppFactory().CreateInqDBHandler(TRUE)) << "one of the type is enough";
    EXPECT_EQ(gApp.GetTaskCount(WindowType::InqDBHandler), 1);
    KzWindow* inq = gApp.GetTaskInfo(WindowType::InqDBHandler, 0).pWnd;
    KzWindow other;
    // A window that is not a registered store is refused. The registered one is destroyed and its
    // entry removed.
    EXPECT_FALSE(CAppFactory::DestroyLocalStore(&other));
    EXPECT_TRUE(CAppFactory::DestroyLocalStore(inq));
    EXPECT_EQ(gApp.GetTaskCount(WindowType::InqDBHandler), 0);
}

TEST_F(FactoryTest, LogonWindowIsCreatedOnce)
{
    CMDIChild* frame = CAppFactory().CreateLogonWindow(TRUE);
    ASSERT_NE(frame, nullptr);
    // The logon frame fills the host's client area from the origin. A second creation returns null
    // while the first exists.
    EXPECT_EQ(frame->geometry(), QRect(QPoint(0, 0), m_host.GetClientRect().size()));
    EXPECT_EQ(CAppFactory().CreateLogonWindow(TRUE), nullptr);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::Logon), 1);
}

TEST_F(FactoryTest, MarketWatchWithoutPanesHasOneViewAndNoTabs)
{
    CMDIChild* frame = CAppFactory().CreateMarketWatchWindow(TRUE);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MarketWatch), 1);
    EXPECT_FALSE(frame->AreTabsVisible());
    EXPECT_FALSE(frame->HasScrollBar());
    // Without panes, one frame spans the host's width at y 73 with height 455.
    EXPECT_EQ(frame->geometry(), QRect(0, 73, m_host.GetClientRect().width(), 455));
}

TEST_F(FactoryTest, MarketWatchWithThreePanesHasThreeTabbedViews)
{
    CUtilPanes panes;
    // OpenPane returns the new pane count: 1, 2, 3.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(panes.OpenPane(QString(), 20), i + 1);
    CMDIChild* frame = CAppFactory().CreateMarketWatchWindow(TRUE);
    ASSERT_NE(frame, nullptr);
    // There are three MarketWatch views, one per pane, all in one tabbed frame with a visible
    // scroll bar. The first view is current.
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MarketWatch), 3);
    EXPECT_EQ(frame->GetTabCount(), 3);
    EXPECT_TRUE(frame->AreTabsVisible());
    EXPECT_TRUE(frame->HasScrollBar());
    ASSERT_NE(frame->GetScrollBar(), nullptr);
    EXPECT_TRUE(frame->GetScrollBar()->isVisible());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ViewAt(WindowType::MarketWatch, i)->GetParentFrame(), frame);
    EXPECT_EQ(frame->GetCurrentView(), ViewAt(WindowType::MarketWatch, 0));
}

TEST_F(FactoryTest, MessageWindowsShareOneFrameWithNumberedVerticalTabs)
{
    CMDIChild* frame = CAppFactory().CreateMessageWindow(TRUE);
    ASSERT_NE(frame, nullptr);
    // One call makes two message views in one frame, with vertical tabs labelled "1" and "2" and
    // the first selected.
    ASSERT_EQ(gApp.GetTaskCount(WindowType::MessageWindow), 2);
    EXPECT_EQ(ViewAt(WindowType::MessageWindow, 0)->GetParentFrame(), frame);
    EXPECT_EQ(ViewAt(WindowType::MessageWindow, 1)->GetParentFrame(), frame);
    EXPECT_TRUE(frame->HasVerticalTabs());
    EXPECT_EQ(frame->GetTabText(0), QStringLiteral("1"));
    EXPECT_EQ(frame->GetTabText(1), QStringLiteral("2"));
    EXPECT_EQ(frame->GetSelectedTab(), 0);
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MessageWindow, 0).nStdHeight, 36);
    // Each view's "refreshes" property reads 1 after creation.
    EXPECT_EQ(ViewAt(WindowType::MessageWindow, 0)->property("refreshes").toInt(), 1);
    EXPECT_EQ(ViewAt(WindowType::MessageWindow, 1)->property("refreshes").toInt(), 1);
}

TEST_F(FactoryTest, ThickFrameOnlyOnOlderSystems)
{
    CMDIChild* older = CAppFactory().CreateMBPWindow(TRUE);
    ASSERT_NE(older, nullptr);
    // m_bOsMajor6 starts cleared, so the first frame gets a thick frame. Setting it to 1 drops
    // that style for the next.
    EXPECT_TRUE(older->GetCreateInfo()->cs.style & kzws::ThickFrame);
    gApp.m_bOsMajor6 = 1;
    CMDIChild* newer = CAppFactory().CreateMBPWindow(TRUE);
    ASSERT_NE(newer, nullptr);
    EXPECT_FALSE(newer->GetCreateInfo()->cs.style & kzws::ThickFrame);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MBP), 2);
    // The returned frame holds the newest registered view of the type.
    EXPECT_EQ(newer->GetCurrentView(), ViewAt(WindowType::MBP, 1));
    // The older frame's create width is 614, written as 1024 - 410.
    EXPECT_EQ(older->GetCreateInfo()->cs.cx, 1024 - 410);
}

TEST_F(FactoryTest, WithoutAMainFrameNothingIsMade)
{
    // With no main frame set, the order window is neither made nor registered.
    CMdiHost::Set(nullptr);
    EXPECT_EQ(CAppFactory().CreateOrderWindow(TRUE), nullptr);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::OrderWindow), 0);
}

TEST_F(FactoryTest, TickerHandlerReportsWhetherItCameUp)
{
    // The fake worker makes nothing, so the call reports false after sending request 58 to worker
    // 5.
    EXPECT_FALSE(CAppFactory().CreateTickerThreadHandler());
    EXPECT_EQ(m_Workers[5].requests, (std::vector<int>{58}));
    // The print handler is asked of worker 3 with request 1001, and also reports false.
    EXPECT_FALSE(CAppFactory().CreatePrintThreadHandler());
    EXPECT_EQ(m_Workers[3].requests, (std::vector<int>{1001}));
}

} // namespace kzt_factory_test
