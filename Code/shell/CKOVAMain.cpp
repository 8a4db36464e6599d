#include "shell/CKOVAMain.h"

#include "shell/CAboutDlg.h"
#include "shell/CAppCommands.h"
#include "shell/CPosition.h"
#include "shell/CAppFactory.h"
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/MdiHost.h"
#include "controls/ControlNotify.h"
#include "core/CommandIds.h"
#include "core/WindowTypes.h"
#include "shell/resources/Accelerators.h"
#include "shell/TopLevelWindows.h"
#include "shell/resources/Menus.h"
#include "session/CKPlusThread.h"
#include "session/CThreadWnd.h"
#include "shell/CUtilSession.h"
#include "shell/UtilityUi.h"
#include "session/SessionCoreView.h"
#include "session/SessionDatabase.h"
#include "localdb/LdbIntegrityWatch.h"
#include "settings/UtilFolders.h"
#include "platform/KzWindowMessages.h"
#include "core/CSysTime.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "shell/FramePeers.h"
#include "shell/LogonHooks.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QMenu>
#include <QMoveEvent>
#include <QMouseEvent>
#include <QMenuBar>
#include <QLabel>
#include <QResizeEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QGuiApplication>
#include <QMdiArea>
#include <QStatusBar>
#include <QScreen>
#include <QThread>

#include <algorithm>

namespace {
constexpr UINT_PTR kClockTimer = 1;

u32 TickCount()
{
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return static_cast<u32>(timer.elapsed());
}

bool FrameVisible(int type)
{
    auto* view = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(type, 0).pWnd);
    CMDIChild* frame = view ? view->GetParentFrame() : nullptr;
    return frame && frame->isVisible();
}
}

// The frame as the MDI host of the task windows: its client area, toolbar and menu.
class CKOVAMain::FrameHost : public CMdiHost {
public:
    explicit FrameHost(CKOVAMain* frame) : m_pFrame(frame) {}
    QMdiArea* GetMdiArea() const override { return m_pFrame->MdiArea(); }
    QWidget* GetWindow() const override { return m_pFrame; }
    bool ToolbarExists() const override { return m_pFrame->ToolBar() != nullptr; }
    bool IsToolbarVisible() const override { return m_pFrame->ToolBar() && !m_pFrame->ToolBar()->isHidden(); }
    bool IsToolbarFloating() const override { return m_pFrame->ToolBar() && m_pFrame->ToolBar()->isFloating(); }
    int GetToolbarHeight() const override
    {
        return ToolbarExists() ? std::max(0, m_pFrame->ToolBar()->height() - 2) : 0;
    }
    bool HasMenu() const override { return m_pFrame->menuWidget() == m_pFrame->MainMenuBar(); }

private:
    CKOVAMain* m_pFrame;
};

CKOVAMain::CKOVAMain() : m_AutoLock([this] {
    // The frame locks itself: the sign-off bar opens asking for the password.
    LogonHooks::RunSignOff(this, true);
})
{
    setWindowTitle(QStringLiteral("KOVAZORA"));
    m_pMainMenu = BuildMainMenuBar(nullptr, [this](int id) { OnCommand(id); });
    for (QMenu* menu : m_pMainMenu->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
}

CKOVAMain::~CKOVAMain()
{
    if (m_pHost && CMdiHost::Get() == m_pHost.get())
        CMdiHost::Set(nullptr);
    qApp->removeEventFilter(this);
    HostClock().SetCaptionSink(nullptr);
    if (!m_pMainMenu->parent())
        delete m_pMainMenu;
    StopWorkerThreads();
    if (gApp.m_pMainFrame == this)
        gApp.m_pMainFrame = nullptr;
    gApp.RemoveRegisteredWindow(WindowType::KOVAMain, this);
    DestroyWindow();
}

void CKOVAMain::ShowStatusText(const QString& text)
{
    // Long enough to read, then out of the way of the windows below it.
    StatusLine()->showMessage(text, 15000);
    UpdateStatusLine();
}

QStatusBar* CKOVAMain::StatusLine()
{
    if (!m_pStatusLine) {
        m_pStatusLine = statusBar();
        connect(m_pStatusLine, &QStatusBar::messageChanged, this, [this] { UpdateStatusLine(); });
    }
    return m_pStatusLine;
}

// The status line takes room from the client area only while it has something to say: a passing
// notice or the menu's way back.
void CKOVAMain::UpdateStatusLine()
{
    if (!m_pStatusLine)
        return;
    const bool hint = m_pMenuHint && !m_pMenuHint->isHidden();
    m_pStatusLine->setVisible(hint || !m_pStatusLine->currentMessage().isEmpty());
}

QString CKOVAMain::StatusText() const
{
    const QStatusBar* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    return bar ? bar->currentMessage() : QString();
}

bool CKOVAMain::Create()
{
    // Full screen, no maximise box and no sizing border: the frame cannot be resized or moved.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    if (auto* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setObjectName(QStringLiteral("mdiclient"));
    setCentralWidget(m_pMdiArea);
    // Task windows are made in the frame's client area.
    m_pHost = std::make_unique<FrameHost>(this);
    CMdiHost::Set(m_pHost.get());
    return OnCreate();
}

bool CKOVAMain::OnCreate()
{
    CreateEndpoint(QStringLiteral("KOVAZORA"), 0);
    // The frame runs without a menu bar until a logon completes with the user's Menu flag set.
    ShowMainMenu(false);
    SetAcceleratorTable(kAccelTableLogon);
    CreateToolBar();
    qApp->installEventFilter(this);
    m_pTopLevels = new kz::shell::TopLevelWindows(this, [this] { RequestClose(); });
    qApp->installEventFilter(m_pTopLevels);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::geometryChanged, this, [this](const QRect& r) { OnDisplayChange(r.width()); });
    if (!StartWorkerThreads()) {
        kz::MessageBox(QStringLiteral("Sorry. Application shutting down due to system failure."),
                       QStringLiteral("KOVAZORA"), MB_OK);
        return false;
    }
    gApp.RegisterWindow(WindowType::KOVAMain, this);
    gApp.m_pMainFrame = this;
    // The host clock follows the host time once a second.
    InstallSessionCoreView();
    HostClock().SetCaptionSink([this](const std::string&) { SetCaptionText(); });
    HostClock().OnTimer();
    SetCaptionText();
    SetTimer(kClockTimer, 1000);
    // The broadcast windows are asked for synchronously so the frame knows how many links to
    // wait for. With none possible (a protocol that is neither "UDP" nor "X25" on both circuits,
    // already reported to the user) no link would ever report up: open the logon window anyway.
    kz::SendMessage(gApp.GetThreadWindow(1), WM_THREAD_START_BROADCAST, 0, 0);
    if (gApp.m_nBroadcastCircuits == 0 && gApp.m_bBroadcastConfigError)
        PostMessage(WM_BROADCAST_UP, 0, 0);
    // Thread messages are queued per thread from the moment the worker started, so this is not lost.
    kz::PostThreadMessage(gApp.GetThreadIdOfSlot(2), WM_THREAD_START_INTERACTIVE, 0, 0);
    return true;
}

int CKOVAMain::StartWorkerThreads()
{
    gApp.SetThreadSlot(0, QThread::currentThread(), kz::GetCurrentThreadId());
    bool ok = true;
    for (int i = 1; i <= 5; ++i)
        ok = CKPlusThread::StartWorker(i) != nullptr && ok;
    return ok ? 1 : 0;
}

CKPlusThread* CKOVAMain::Worker(int index) const
{
    return dynamic_cast<CKPlusThread*>(gApp.GetThread(index));
}

void CKOVAMain::StopWorkerThreads()
{
    // StopWorker joins: the session and the database object must outlive every worker.
    for (int i = 1; i <= 5; ++i)
        if (gApp.GetThread(i))
            CKPlusThread::StopWorker(i);
}

int CKOVAMain::AreAllBroadcastsUp() const
{
    for (int m = 0; m < gApp.m_nBroadcastCircuits && m < 2; ++m)
        if (!gApp.m_bBroadcastUp[m])
            return 0;
    return 1;
}

LRESULT CKOVAMain::OnBroadcastUp(WPARAM market)
{
    if (market < 2)
        gApp.m_bBroadcastUp[market] = 1;
    if (gApp.m_bLogonWaiting || !AreAllBroadcastsUp())
        return 0;
    // Set first: the logon window is created at most once, even when its creation fails.
    gApp.m_bLogonWaiting = 1;
    m_bLogonWindowRequested = true;
    if (!kz::Peers().CreateLogonWindow())
        return -1;
    kz::Peers().ColourLogonWindow();
    // The window is offered for a logon: a completed logon is recorded only while it is.
    gApp.m_bLogonWindowActive = 1;
    // The newest logon window leads the standard frames and takes the keyboard.
    if (const int logons = gApp.GetTaskCount(WindowType::Logon); logons > 0) {
        if (auto* view = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::Logon, logons - 1).pWnd)) {
            CMDIChild* logonFrame = view->GetParentFrame();
            gApp.AddStandardFrame(logonFrame);
            if (logonFrame)
                logonFrame->setFocus(Qt::OtherFocusReason);
            view->setFocus(Qt::OtherFocusReason);
        }
    }
    // The hidden report window, right after the logon window.
    CAppFactory().CreateReportWindow(TRUE);
    // The print thread's window, once the logon window is up.
    CAppFactory().CreatePrintThreadHandler();
    CAppRegistry reg(gApp);
    if (!reg.SetDefaultRegistryValues())
        kz::MessageBox(QStringLiteral("Setting Default Registry Values unsuccessful"), QStringLiteral("KOVAZORA"), MB_OK);
    return 0;
}

LRESULT CKOVAMain::OnCloseUserDB(WPARAM index)
{
    // The frame holds the GUI thread's handles (thread slot 0).
    if (gApp.CloseIndividualDBForThread(static_cast<int>(index)) == 1)
        return 1;
    kz::MessageBox(QStringLiteral("Error while closing individual database for thread %1").arg(0),
                   QStringLiteral("KOVAZORA"), MB_OK);
    return 0;
}

bool CKOVAMain::OnCloseFrame()
{
    if (isMinimized())
        showMaximized();
    if (gApp.m_bMsgDownloadInProgress && !m_bEndWithoutQuestions)
        return false;
    const bool loggedOn = gApp.m_MarketSession[0].m_bLoggedOn || gApp.m_MarketSession[1].m_bLoggedOn;
    const TASK_INFO logon = gApp.GetTaskInfo(WindowType::Logon, 0);
    auto* logonView = dynamic_cast<CMDIChildView*>(logon.pWnd);
    const bool logonExists = logonView && kz::IsWindow(logon.hWnd);
    CMDIChild* logonFrame = logonExists ? logonView->GetParentFrame() : nullptr;
    const bool logonInFront = logonExists && (logonFrame ? !logonFrame->isHidden() : !logonView->isHidden());

    if (logonInFront && !loggedOn) {
        // Nobody is logged on: the common database is at rest and can be copied whole.
        if (gApp.m_ConnectionProfile == 0 || gApp.m_ConnectionProfile == 1) {
            static SessionCommonDbAccess commonDb;
            UtilFolders folders;
            folders.SetSettingsFields(&gApp);
            folders.SetCommonDbAccess(&commonDb);
            folders.BackupCommonDatabase(gApp.m_ConnectionProfile);
        }
    }
    if (m_bEndWithoutQuestions) {
        // Logged off already (EndWithoutQuestions): nothing is asked.
    } else if (logonExists && !logonInFront) {
        // A session is in front: the sign-off bar decides between staying, logging off and
        // leaving; only leaving goes on closing.
        if (LogonHooks::RunSignOff(this, false) != LogonHooks::kSignOffExit)
            return false;
    } else if (logonInFront && loggedOn) {
        // The logon window stood in front of a session that is still on: back to it.
        ReturnToSession();
        return false;
    }
    for (int slot : {0, 1, 2, 3, 4, 5}) {
        TASK_INFO nw = gApp.GetNetworkWindow(slot);
        if (kz::IsWindow(nw.hWnd)) {
            kz::SendMessage(nw.hWnd, WM_LOGOFF, 0, 0);
            kz::SendMessage(nw.hWnd, WM_CLOSE, 0, 0);
        }
    }
    // Every known user of both markets starts the next run with online printing "1|1".
    CAppRegistry(gApp).ResetOnlinePrintForAllUsers();
    StopWorkerThreads();
    // The window thread's own connections go as each worker's did when it ended (the backup
    // above opens the common database to look at it), and a full check of a database still under
    // way ends: the last connection of each file folds its log back and removes it, so what the
    // program leaves beside its databases is settled when the frame is gone.
    CloseDatabasesOfEndingThread();
    ldb::StopIntegrityWatch();
    // The database's file service was started before the frame; it ends with it.
    if (gApp.m_pDB)
        gApp.m_pDB->TermTFS();
    return true;
}

void CKOVAMain::EndWithoutQuestions()
{
    if (m_bClosing || m_bEndWithoutQuestions)
        return;
    m_bEndWithoutQuestions = true;
    if (gApp.m_MarketSession[0].m_bLoggedOn || gApp.m_MarketSession[1].m_bLoggedOn || gApp.m_bLogonRequested)
        OnLogoff(static_cast<WPARAM>(gApp.m_nCurrentMarket == 1 ? 1 : 0));
    close();
}

void CKOVAMain::ReturnToSession()
{
    gApp.m_bLogonWaiting = 0;
    gApp.m_bLogonWindowActive = 0;
    if (auto* view = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::Logon, 0).pWnd)) {
        if (CMDIChild* logonFrame = view->GetParentFrame())
            logonFrame->hide();
        else
            view->hide();
    }
    SetAcceleratorTable(kAccelTableSession);
    // What made way for the logon window comes back: the menu, the toolbar, the full message
    // window.
    RestoreFrameForSecondLogon();
}

void CKOVAMain::closeEvent(QCloseEvent* event)
{
    if (m_bClosing || OnCloseFrame()) {
        m_bClosing = true;
        // Whatever the session left open goes with the frame: a window still on the screen
        // would keep the program running after its end.
        if (m_pTopLevels)
            m_pTopLevels->HideAllButFrame();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        event->accept();
    } else {
        event->ignore();
    }
}

void CKOVAMain::ApplyColours()
{
    // The client area is the frame's central widget.
    if (auto* client = qobject_cast<QMdiArea*>(centralWidget()))
        client->setBackground(kz::controls::ToQColor(m_crFrame));
}

LRESULT CKOVAMain::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_APPLY_COLOURS:
        ApplyColours();
        return 0;
    case WM_BROADCAST_UP:
        return OnBroadcastUp(wParam);
    case WM_THREAD_CLOSE_USER_DB:
        return OnCloseUserDB(wParam);
    case WM_LOGON_COMPLETE:
        return OnLogonComplete(wParam);
    case WM_LOGON_FINISHED:
        return OnLogonFinished(wParam);
    case WM_LOGON_SETTLED:
        return OnLogonSettled();
    case WM_LOGOFF:
        return OnLogoff(wParam);
    case WM_INTERACTIVE_CLOSED:
        return OnInteractiveClosed();
    case WM_INTERACTIVE_LOST:
        ShellUtility().LogOffLostMarket(static_cast<u32>(wParam));
        return 0;
    case WM_COMMAND:
        OnCommand(static_cast<int>(wParam & 0xFFFF));
        return 0;
    case WM_CLOSE:
        close();
        return 0;
    case WM_TIMER:
        if (wParam == kClockTimer) {
            HostClock().OnTimer();
            // The lock is also checked while nothing else happens.
            m_AutoLock.Check(Chrome::InputKind::Other, TickCount());
            UpdateCommandUI();
        }
        return 0;
    default:
        return KzWindow::WindowProc(message, wParam, lParam);
    }
}

void CKOVAMain::SetAcceleratorTable(int id)
{
    m_nAcceleratorTable = id;
    UpdateMenuHint();
    for (QAction* action : m_Accelerators)
        delete action;
    m_Accelerators.clear();
    for (const AccelEntry& entry : AcceleratorTable(id)) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(entry.key));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(entry.id);
        const int command = entry.id;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        addAction(action);
        m_Accelerators.push_back(action);
    }
    // The guarded keys start in the state of their menu entries.
    UpdateCommandUI();
}

QAction* CKOVAMain::MenuAction(int id) const
{
    for (QAction* action : m_pMainMenu->findChildren<QAction*>())
        if (!action->menu() && action->data().toInt() == id)
            return action;
    return nullptr;
}

void CKOVAMain::ShowMainMenu(bool show)
{
    if (show) {
        setMenuBar(m_pMainMenu); // the frame takes the menu object
        m_pMainMenu->show();
    } else if (m_pMainMenu->parent() == this) {
        m_pMainMenu->hide();
        m_pMainMenu->setParent(nullptr);
        setMenuWidget(nullptr);
    }
    gApp.m_bMenuShown = show ? 1 : 0;
    UpdateMenuHint();
}

// With the menu hidden nothing else on the screen names the way back: the status line does,
// while the session's keys (Ctrl+M among them) are in force.
void CKOVAMain::UpdateMenuHint()
{
    const bool wanted = !gApp.m_bMenuShown && m_nAcceleratorTable == kAccelTableSession;
    if (!wanted && !m_pMenuHint)
        return;
    if (!m_pMenuHint) {
        m_pMenuHint = new QLabel(QString::fromLatin1(kMenuHintText), this);
        m_pMenuHint->setObjectName(QStringLiteral("MenuBarHint"));
        StatusLine()->addPermanentWidget(m_pMenuHint);
    }
    m_pMenuHint->setVisible(wanted);
    UpdateStatusLine();
}

QString CKOVAMain::MenuHint() const
{
    return m_pMenuHint && !m_pMenuHint->isHidden() ? m_pMenuHint->text() : QString();
}

int CKOVAMain::CreateToolBar()
{
    if (m_pToolBar)
        return 1;
    m_pToolBar = Chrome::CreateToolBar(this, [this](int id) { OnCommand(id); });
    if (!m_pToolBar)
        return -1;
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
    // Buttons are watched one by one for the Shift-drag (the toolbar makes a new button
    // widget whenever an action is put back).
    m_pToolBar->installEventFilter(this);
    for (QToolButton* button : m_pToolBar->findChildren<QToolButton*>())
        button->installEventFilter(this);
    m_pToolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pToolBar, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        OnToolbarRightClick(m_pToolBar->mapToGlobal(pos), QGuiApplication::keyboardModifiers());
    });
    m_pToolBar->hide();
    return 1;
}

void CKOVAMain::ApplyLogonToolbar(short market)
{
    if (CreateToolBar() < 0)
        return;
    CAppRegistry reg(gApp);
    Chrome::ApplyLogonLayout(m_pToolBar, reg.LoadToolbarLayout(market, static_cast<int>(Chrome::ToolbarItems().size())));
    m_pToolBar->show();
}

void CKOVAMain::SetCaptionText() { setWindowTitle(Chrome::CaptionText()); }

void CKOVAMain::UpdateCommandUI()
{
    // Enabled as the command table says: a command without a handler, or whose rule refuses it
    // now, is a disabled menu entry and toolbar button.
    for (QAction* a : m_pMainMenu->findChildren<QAction*>())
        if (!a->menu() && !a->isSeparator())
            a->setEnabled(CAppCommands::IsCommandEnabled(a->data().toInt()));
    if (m_pToolBar)
        for (QAction* a : m_pToolBar->actions())
            if (!a->isSeparator())
                a->setEnabled(CAppCommands::IsCommandEnabled(a->data().toInt()));
    // Keys follow the rules of their commands; a key whose command has no handler stays on, as
    // the active task window may still serve it.
    for (QAction* key : m_Accelerators)
        key->setEnabled(CAppCommands::IsCommandAllowed(key->data().toInt()));

    auto check = [this](int id, bool checked) {
        if (QAction* a = MenuAction(id)) {
            a->setCheckable(true);
            a->setChecked(checked);
        }
    };
    check(CommandId::TradeNotification, gApp.m_bTradeNotification != 0);
    check(CommandId::DisableInquiry, gApp.m_bDisablePrimary != 0);
    check(CommandId::ZORATicker, FrameVisible(WindowType::ZORATicker));
    check(CommandId::CMTicker, FrameVisible(WindowType::CMTicker));
    check(CommandId::MenuBar, menuWidget() == m_pMainMenu && !m_pMainMenu->isHidden());
    check(CommandId::IndexWindow, FrameVisible(WindowType::IndexWindow));
    check(CommandId::FullMessageWindow, FrameVisible(WindowType::FullMessageWindow));
    if (auto* view = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::MessageWindow, 0).pWnd))
        check(CommandId::MessageWindow, view->GetParentFrame() && view->GetParentFrame()->height() == 196);
}

void CKOVAMain::OnCommand(int id)
{
    QMdiArea* area = m_pMdiArea;
    if (!area && CMdiHost::Get())
        area = CMdiHost::Get()->GetMdiArea();
    QMdiSubWindow* active = area ? area->activeSubWindow() : nullptr;
    // The active task window sees a command first (its view, then its frame).
    if (auto* frame = dynamic_cast<CMDIChild*>(active))
        if (frame->OnCmdMsg(static_cast<UINT>(id)))
            return;
    CAppCommands::OnCommand(id, this);
}

void CKOVAMain::ToggleMainMenu()
{
    if (FrameVisible(WindowType::FullMessageWindow) || !gApp.GetTaskInfo(WindowType::Logon, 0).pWnd || FrameVisible(WindowType::Logon))
        return;
    ShowMainMenu(!(menuWidget() == m_pMainMenu && !m_pMainMenu->isHidden()));
}

void CKOVAMain::ToggleToolbar()
{
    if (m_pToolBar)
        m_pToolBar->setVisible(m_pToolBar->isHidden());
}

void CKOVAMain::ShowSystemConfiguration()
{
    kz::Peers().RunConfiguration(this);
}

void CKOVAMain::RequestClose()
{
    PostMessage(WM_CLOSE, 0, 0);
}

void CKOVAMain::PostCommand(int id)
{
    PostMessage(WM_COMMAND, WPARAM(id), 0);
}

bool CKOVAMain::IsToolbarShown() const
{
    return m_pToolBar && !m_pToolBar->isHidden();
}

void CKOVAMain::ShowAbout()
{
    CAboutDlg about(this);
    kz::ExecDialog(&about, QStringLiteral("About KOVAZORA"));
}

bool CKOVAMain::eventFilter(QObject* watched, QEvent* event)
{
    if (ToolbarDragEvent(watched, event))
        return true;
    // Every layout of the client area places the message window again, and the other windows
    // follow the area so that none is left outside it.
    if (event->type() == QEvent::Resize && m_pMdiArea && watched == m_pMdiArea->viewport())
        CPosition().FollowClientArea(static_cast<QResizeEvent*>(event)->oldSize());
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        m_AutoLock.Check(Chrome::InputKind::Key, TickCount());
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        m_AutoLock.Check(Chrome::InputKind::MouseButton, TickCount());
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CKOVAMain::OnToolbarRightClick(QPoint globalPos, Qt::KeyboardModifiers modifiers)
{
    if (!m_pToolBar)
        return;
    if (modifiers & Qt::ControlModifier) {
        delete m_pLookMenu;
        m_pLookMenu = new QMenu(this);
        QAction* customize = m_pLookMenu->addAction(QStringLiteral("Customize..."));
        customize->setData(CommandId::ToolbarCustomize);
        QAction* look = m_pLookMenu->addAction(m_bToolbarFlat ? QStringLiteral("3D Look") : QStringLiteral("Flat Look"));
        look->setData(CommandId::ToolbarLook);
        connect(m_pLookMenu, &QMenu::triggered, this, [this](QAction* a) { OnCommand(a->data().toInt()); });
        m_pLookMenu->popup(globalPos);
        return;
    }
    if (modifiers & Qt::ShiftModifier)
        return;
    for (QAction* action : m_pToolBar->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        QWidget* button = m_pToolBar->widgetForAction(action);
        if (button && button->isVisible() && QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).contains(globalPos)) {
            OnCommand(action->data().toInt());
            return;
        }
    }
}

void CKOVAMain::SetToolbarFlat(bool flat)
{
    m_bToolbarFlat = flat;
    if (!m_pToolBar)
        return;
    for (QToolButton* button : m_pToolBar->findChildren<QToolButton*>())
        button->setAutoRaise(m_bToolbarFlat);
    m_pToolBar->update();
}

bool CKOVAMain::ToolbarDragEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ChildAdded && m_pToolBar && watched == m_pToolBar) {
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
            child->installEventFilter(this);
        return false;
    }
    if (type == QEvent::ChildPolished && m_pToolBar && watched == m_pToolBar) {
        // A button made anew for a moved action takes the toolbar's look.
        if (auto* button = qobject_cast<QToolButton*>(static_cast<QChildEvent*>(event)->child()))
            button->setAutoRaise(m_bToolbarFlat);
        return false;
    }
    if (type == QEvent::MouseButtonDblClick && m_pToolBar
        && (watched == m_pToolBar || (watched->isWidgetType() && static_cast<QWidget*>(watched)->parentWidget() == m_pToolBar))) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && (mouse->modifiers() & Qt::ShiftModifier)) {
            OnCommand(CommandId::ToolbarCustomize);
            return true;
        }
    }
    if (!m_pToolBar || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease))
        return false;
    auto* button = qobject_cast<QToolButton*>(watched);
    if (!button || button->parentWidget() != m_pToolBar)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ShiftModifier))
            return false;
        m_pToolbarDrag = button->defaultAction();
        return m_pToolbarDrag != nullptr; // a drag does not run the button
    }
    if (!m_pToolbarDrag || mouse->button() != Qt::LeftButton)
        return false;
    QAction* dragged = m_pToolbarDrag;
    m_pToolbarDrag = nullptr;
    const QList<QAction*> actions = m_pToolBar->actions();
    const int from = static_cast<int>(actions.indexOf(dragged));
    if (from < 0)
        return true;
    const QPoint onBar = m_pToolBar->mapFromGlobal(button->mapToGlobal(mouse->position().toPoint()));
    if (m_pToolBar->rect().contains(onBar)) {
        QAction* target = m_pToolBar->actionAt(onBar);
        if (target && target != dragged && OnToolbarQueryInsert()) {
            m_pToolBar->removeAction(dragged);
            m_pToolBar->insertAction(target, dragged);
            OnToolbarChange();
        }
    } else if (OnToolbarQueryDelete(from)) {
        m_nmToolbarDeleted.action = dragged;
        m_pToolBar->removeAction(dragged);
        OnToolbarChange();
    }
    return true;
}

bool CKOVAMain::OnToolbarQueryDelete(int index)
{
    const QList<QAction*> actions = m_pToolBar ? m_pToolBar->actions() : QList<QAction*>();
    m_nmToolbarDeleted.index = index;
    m_nmToolbarDeleted.action = index >= 0 && index < actions.size() ? actions[index] : nullptr;
    m_bToolbarDeleted = true;
    return true;
}

bool CKOVAMain::OnToolbarQueryInsert()
{
    m_bToolbarDeleted = false;
    return true;
}

void CKOVAMain::OnToolbarChange()
{
    // A button dragged off the toolbar comes back at its place; the deletion stays pending
    // until the next insert query, as every later change would put it back again.
    if (!m_bToolbarDeleted || !m_pToolBar || !m_nmToolbarDeleted.action)
        return;
    QAction* action = m_nmToolbarDeleted.action;
    const QList<QAction*> actions = m_pToolBar->actions();
    if (actions.contains(action))
        return;
    if (m_nmToolbarDeleted.index >= 0 && m_nmToolbarDeleted.index < actions.size())
        m_pToolBar->insertAction(actions[m_nmToolbarDeleted.index], action);
    else
        m_pToolBar->addAction(action);
}

FrameSettingsState CKOVAMain::FrameSettings() const
{
    FrameSettingsState state;
    state.toolbarExists = m_pToolBar != nullptr;
    state.toolbarVisible = m_pToolBar && !m_pToolBar->isHidden();
    state.menuShown = gApp.m_bMenuShown != 0;
    state.toolbar = CurrentToolbarState();
    state.saveOnlineFilters = [](short market) { kz::Peers().SaveOnlineFilters(market); };
    return state;
}

ToolbarState CKOVAMain::CurrentToolbarState() const
{
    ToolbarState state;
    if (!m_pToolBar)
        return state;
    for (QAction* action : m_pToolBar->actions())
        state.buttons.append({action->isSeparator() ? 0 : action->data().toInt(), !action->isVisible()});
    state.windowRect = QRect(m_pToolBar->mapToGlobal(QPoint(0, 0)), m_pToolBar->size());
    state.docked = !m_pToolBar->isFloating();
    return state;
}

void CKOVAMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && pos() != screen->geometry().topLeft())
        setGeometry(screen->geometry());
}

void CKOVAMain::OnDisplayChange(int screenWidth)
{
    if (screenWidth == gApp.m_nScreenWidth)
        return;
    kz::MessageBox(QStringLiteral("KovaZora has detected a resolution change! Settings will take effect on reinvoking the application."),
                   QStringLiteral("KOVAZORA"), MB_OK);
    gApp.m_nScreenWidth = screenWidth;
}
