#include "CKOVAMain.h"

#include "CAppSession.h"
#include "CKPlusThread.h"
#include "CThreadWnd.h"
#include "SessionCoreView.h"
#include "ShellMessages.h"
#include "core/CSysTime.h"
#include "KzMessageBox.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettings.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QThread>

namespace {
std::function<bool()> g_logonCreator;
constexpr UINT_PTR kClockTimer = 1;
}

void CKOVAMain::SetLogonWindowCreator(std::function<bool()> creator) { g_logonCreator = std::move(creator); }

CKOVAMain::CKOVAMain()
{
    setWindowTitle(QStringLiteral("KOVAZORA"));
}

CKOVAMain::~CKOVAMain()
{
    StopWorkerThreads();
    if (gApp.m_pMainFrame == this)
        gApp.m_pMainFrame = nullptr;
    gApp.RemoveRegisteredWindow(0, this);
    DestroyWindow();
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
    return OnCreate();
}

bool CKOVAMain::OnCreate()
{
    CreateEndpoint(QStringLiteral("KOVAZORA"), 0);
    // The frame runs without a menu bar until a logon completes with the user's Menu flag set.
    setMenuBar(nullptr);
    gApp.m_bMenuShown = 0;
    if (!StartWorkerThreads()) {
        kz::MessageBox(QStringLiteral("Sorry. Application shutting down due to system failure."),
                       QStringLiteral("KOVAZORA"), MB_OK);
        return false;
    }
    gApp.RegisterWindow(0, this);
    gApp.m_pMainFrame = this;
    // The host clock follows the host time once a second.
    InstallSessionCoreView();
    HostClock().OnTimer();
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
    if (g_logonCreator && !g_logonCreator())
        return -1;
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
    if (gApp.m_bMsgDownloadInProgress)
        return false;
    const bool loggedOn = gApp.m_MarketSession[0].m_bLoggedOn || gApp.m_MarketSession[1].m_bLoggedOn;
    if (loggedOn) {
        // A session is in front: logging off and leaving are decided in the sign-off dialog,
        // which comes with the logon subsystem.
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
    return true;
}

void CKOVAMain::closeEvent(QCloseEvent* event)
{
    if (m_bClosing || OnCloseFrame()) {
        m_bClosing = true;
        event->accept();
    } else {
        event->ignore();
    }
}

LRESULT CKOVAMain::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_BROADCAST_UP:
        return OnBroadcastUp(wParam);
    case WM_THREAD_CLOSE_USER_DB:
        return OnCloseUserDB(wParam);
    case WM_CLOSE:
        close();
        return 0;
    case WM_TIMER:
        if (wParam == kClockTimer)
            HostClock().OnTimer();
        return 0;
    default:
        return KzWindow::WindowProc(message, wParam, lParam);
    }
}
