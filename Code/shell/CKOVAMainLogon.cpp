// The main frame's share of a session: what follows a market's logon (toolbar, standard task
// windows, the user's settings and order-entry defaults), the end of the logon (broadcasts flow
// and the message-area download starts), the log-off (every task window closes, the markets are
// released and the logon window comes back) and a lost interactive connection.
#include "shell/UtilityUi.h"
#include "shell/CKOVAMain.h"

#include "shell/CAppCommands.h"
#include "shell/CAppFactory.h"
#include "session/CAppSession.h"
#include "shell/CConfig.h"
#include "session/CKPlusThread.h"
#include "shell/CLoginStatus.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/ShellHooks.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "platform/KzMessageBox.h"
#include "shell/LogonHooks.h"
#include "core/CommandIds.h"
#include "core/WindowTypes.h"
#include "platform/KzWindowMessages.h"
#include "localdb/CKovaPlusDB.h"
#include "shell/resources/Accelerators.h"
#include "settings/CAppRegistry.h"
#include "settings/UtilLog.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QToolBar>

#include <array>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

constexpr int kLogonFinishedCode = 1226;
const QString kLogonText = QStringLiteral("Logon in Progress ..");

CKovaPlusDB* MainFrameDb()
{
    return gApp.m_pDB ? gApp.m_pDB : GetKovaPlusDB();
}

CMDIChildView* ViewOf(int type, int index)
{
    return dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(type, index).pWnd);
}

CMDIChild* FrameOf(int type, int index)
{
    CMDIChildView* view = ViewOf(type, index);
    return view ? view->GetParentFrame() : nullptr;
}

CLoginStatus* LogonStatusBox()
{
    return dynamic_cast<CLoginStatus*>(gApp.GetSingleInstance(SingleInstanceSlot::LogonStatus).pWnd);
}

// The settings keys of a market follow its session record's user.
void TakeMarketUser(int market)
{
    const CMarketSession& s = gApp.m_MarketSession[market];
    MarketUserKey& key = gApp.m_MarketUser[market];
    key.m_lUserId = s.m_lUserId;
    key.m_lActingUserId = s.m_lActingUserId;
    key.m_nManagerType = s.m_nManagerType;
}

QString Setting(CAppRegistry& reg, const char* name, int market)
{
    QString value;
    reg.ReadSettingValue(QString::fromLatin1(name), value, static_cast<short>(market));
    return value;
}

int DigitValue(QChar c)
{
    return c.isDigit() ? c.digitValue() : 0;
}

// The first digits of a text as a number (0 without any), like the C library's atoi.
int LeadingInt(const QString& text)
{
    return std::atoi(text.toLatin1().constData());
}

void CopyCut(char* field, std::size_t width, const QString& text)
{
    std::memset(field, 0, width);
    const QByteArray bytes = text.toLatin1();
    std::memcpy(field, bytes.constData(), std::min<std::size_t>(width - 1, static_cast<std::size_t>(bytes.size())));
}

// "Order Entry Default", "Client Detail" and "STP Default Value" of the market's user into the
// session's order-entry settings; returns the STP value as read.
QString ReadOrderEntrySettings(CAppRegistry& reg, int m)
{
    CLIENT_DETAIL& detail = g_ClientDetail[m];
    detail = CLIENT_DETAIL{};
    const QString defaults = Setting(reg, kz::reg::kOrderEntryDefault, m);
    gApp.m_nOrderDefaultsOn[m] = defaults.isEmpty() ? 0 : DigitValue(defaults[0]);
    if (defaults.size() == 3)
        gApp.m_nOrderDefaultsOption[m] = DigitValue(defaults[2]);

    const QString clientDetail = Setting(reg, kz::reg::kClientDetail, m);
    if (!clientDetail.isEmpty()) {
        // Five parts; the fifth is the rest of the value, a missing separator an empty part.
        QString parts[5];
        QString rest = clientDetail;
        for (int i = 0; i < 4; ++i) {
            const qsizetype at = rest.indexOf(QLatin1Char(';'));
            if (at < 0) {
                parts[i] = rest;
                rest.clear();
                for (int j = i + 1; j < 4; ++j)
                    parts[j].clear();
                break;
            }
            parts[i] = rest.left(at);
            rest = rest.mid(at + 1);
        }
        parts[4] = rest;
        detail.nField1 = LeadingInt(parts[0]);
        if (!parts[1].isEmpty())
            CopyCut(detail.szField2, sizeof detail.szField2, parts[1]);
        detail.nField3 = parts[2] == QLatin1String("1") ? 1 : parts[2] == QLatin1String("2") ? 2 : 0;
        detail.nField4 = parts[3] == QLatin1String("1") ? 1 : 0;
        if (!parts[4].isEmpty())
            CopyCut(detail.szField5, sizeof detail.szField5, parts[4]);
    }
    return Setting(reg, kz::reg::kSTPDefaultValue, m);
}

// ---- logon completion ----------------------------------------------------------------------

// The market whose logon completed: the session's current one, else the message's (-1: none).
int LogonMarket(WPARAM wParam)
{
    const int m = gApp.m_nCurrentMarket;
    if (m == 0 || m == 1)
        return m;
    return wParam > 1 ? -1 : static_cast<int>(wParam);
}

// What the first logon of a session takes before the user's settings are read.
void BeginFirstLogon(int m, CAppRegistry& reg)
{
    gApp.m_bRoutingHold = 1;
    QRect screen(0, 0, 1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen())
        screen = s->geometry();
    reg.LoadScreenScale(static_cast<short>(m), screen.width(), screen.height());
    CKovaPlusDB* db = MainFrameDb();
    const int empty = db ? db->IsDebCliDBEmpty(static_cast<uint16_t>(m)) : -2;
    gApp.m_bDebarredClientsPresent = empty == 1 ? 0 : 1;
}

// A user without stored preferences gets the defaults stored for the next logon.
const USER_SETTINGS& LoadLogonUserSettings(int m)
{
    const QString userId = QString::number(gApp.m_MarketSession[m].m_lUserId);
    CConfig& config = CConfig::Profile(m);
    if (!config.LoadUserSettings(userId, static_cast<u16>(m)))
        config.StoreUserSettings(userId, static_cast<u16>(m));
    return gApp.m_Config[m].m_UserSettings;
}

void TakeFirstLogonUser(int m, WPARAM wParam)
{
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    folders.CheckOsVersion();
    gApp.m_nFirstLogonMarket = static_cast<int>(wParam <= 1 ? wParam : static_cast<WPARAM>(m));
    gApp.m_lCurrentUserId = gApp.m_MarketSession[m].m_lUserId;
}

void ShowLogonStatusBox()
{
    if (!LogonStatusBox()) {
        auto* box = new CLoginStatus;
        if (!gApp.ClaimSingleInstance(SingleInstanceSlot::LogonStatus, box, kz::GetCurrentThreadId()))
            delete box;
    }
    if (CLoginStatus* box = LogonStatusBox()) {
        box->SetDlgItemText(CLoginStatus::kTextId, kLogonText);
        box->SetRange(0, 1000);
        box->SetPos(0);
        box->show();
    }
}

// The windows just made are handed out by the next command that opens one of their type.
void HandOutNewWindows()
{
    for (int type = 0; type < kWindowTypeCount; ++type)
        for (int i = 0; i < gApp.GetTaskCount(type); ++i)
            gApp.SetTaskFree(type, i, true);
}

// Switches that follow the session's first market whichever market logs on later.
void ReadFrameSwitches(CAppRegistry& reg)
{
    const QString disablePrimary = Setting(reg, kz::reg::kDisablePrimary, gApp.m_nFirstLogonMarket);
    const QString tradeNotification = Setting(reg, kz::reg::kTradeNotification, gApp.m_nFirstLogonMarket);
    gApp.m_bDisablePrimary = disablePrimary.isEmpty() ? 1 : LeadingInt(disablePrimary);
    gApp.m_bTradeNotification = tradeNotification.isEmpty() ? 0 : LeadingInt(tradeNotification);
}

void BringIndexForward()
{
    if (CMDIChild* index = FrameOf(6, 0)) {
        index->show();
        index->raise();
    }
}

void LoadOrderEntryDefaults(int m)
{
    ldb_ord_ent_def& defaults = gApp.m_OrderEntryDefaults[m];
    std::memset(&defaults, 0, sizeof defaults);
    if (gApp.m_nOrderDefaultsOn[m] != 1)
        return;
    CKovaPlusDB* db = MainFrameDb();
    ldb_ord_ent_def stored{};
    // Without stored defaults there is no account to check: the record stays empty.
    if (db && db->GetOrdEntDef(&stored, static_cast<uint16_t>(m)) == 0) {
        defaults = stored;
        gApp.SetAccountDefault(1, QString(), m);
    }
}

void ReadSessionCounters(int m, CAppRegistry& reg)
{
    if (m == 0 && gApp.m_lUniqueSeqNoCM == 1) {
        CKovaPlusDB* db = MainFrameDb();
        int32_t next = 0;
        gApp.m_lUniqueSeqNoCM = db && db->GetUniqueSeqNo(&next, 0) == 0 ? next : 0;
    }
    reg.WriteSettingValue(QStringLiteral("Batch1EndTime"), QString::number(gApp.m_MarketSession[0].m_lBatch1EndTime), 0);
    i32 confirmation = 1;
    ShellUtility().GetOrderConfirmationFlag(static_cast<u16>(m), &confirmation);
    gApp.m_MarketSession[m].m_bOrderConfirmation = confirmation != 0 ? 1 : 0;
    g_bSwitchOver = reg.IsSwitchOverSet(static_cast<short>(m));
}

// ---- log-off -------------------------------------------------------------------------------

HWND InteractiveWindow(int m)
{
    return gApp.GetNetworkWindow(m == 0 ? NetworkWindowSlot::InteractiveCM : NetworkWindowSlot::InteractiveZORA).hWnd;
}

// A sign-on from the logon window is still outstanding: only that market's link goes.
void DropPendingSignOn(int market)
{
    if (market != 0 && market != 1)
        return;
    gApp.m_MarketSession[market].m_bLoggedOn = 0;
    const HWND window = InteractiveWindow(market);
    if (kz::IsWindow(window))
        kz::SendMessage(window, WM_LOGOFF, 0, 0);
}

void ReleaseMarkets(int market)
{
    for (int m = 0; m < 2; ++m) {
        gApp.m_MarketSession[m].m_bLoggedOn = 0;
        const HWND window = InteractiveWindow(m);
        if (kz::IsWindow(window))
            kz::SendMessage(window, WM_LOGOFF, static_cast<WPARAM>(market), 0);
    }
}

void StoreCounters(bool cmWasLoggedOn, const std::array<bool, 2>& released)
{
    // The order counter goes back to the user's database, so the next session goes on from it
    // instead of handing out the same numbers again; the session records go only after it.
    if (cmWasLoggedOn)
        gApp.StoreUniqueSeqNo();
    for (int m = 0; m < 2; ++m) {
        if (!released[static_cast<std::size_t>(m)])
            continue;
        gApp.m_MarketSession[m].Reset();
        std::memset(gApp.m_MarketSession[m].m_byPwdDigest, 0, sizeof gApp.m_MarketSession[m].m_byPwdDigest);
    }
    gApp.ClearPwdDigestIfUnused();
}

void CloseSessionDatabases(const std::array<bool, 2>& released)
{
    gApp.CloseCommonDBInThreads();
    for (int m = 0; m < 2; ++m)
        if (released[static_cast<std::size_t>(m)])
            gApp.CloseAllDatabases(m);
}

// Worker 4 starts afresh for the next session (only where the frame runs its workers).
void RestartWorker4()
{
    if (gApp.GetThread(4)) {
        CKPlusThread::StopWorker(4);
        CKPlusThread::StartWorker(4);
    }
}

} // namespace

void CKOVAMain::SetLogonStatus(int progress)
{
    if (CLoginStatus* box = LogonStatusBox()) {
        box->SetDlgItemText(CLoginStatus::kTextId, kLogonText);
        box->SetPos(progress);
    }
}

LRESULT CKOVAMain::OnLogonComplete(WPARAM wParam)
{
    const int m = LogonMarket(wParam);
    if (m < 0)
        return -1;
    TakeMarketUser(m);
    CAppRegistry reg(gApp);
    reg.WriteSettingValue(QString::fromLatin1(kz::reg::kOnlinePrint), QString::fromLatin1(kz::reg::kDefaultOnlinePrint), static_cast<short>(m));
    gApp.m_bInteractiveClosed = 0;

    const bool first = gApp.GetLoggedOnMarketCount() == 0;
    if (first)
        BeginFirstLogon(m, reg);
    const USER_SETTINGS& user = LoadLogonUserSettings(m);

    if (!first) {
        RestoreFrameForSecondLogon();
        return FinishLogonComplete(m);
    }
    if (SetUpFirstLogon(m, wParam, reg, user) < 0)
        return -1;
    return FinishLogonComplete(m);
}

void CKOVAMain::RestoreFrameForSecondLogon()
{
    // The other market stays logged on: its windows are there; only the menu, the toolbar
    // and the full message window that made way for the logon window come back.
    if (gApp.m_bMenuShown)
        ShowMainMenu(true);
    if (gApp.m_bToolbarWasShown && m_pToolBar && m_pToolBar->isHidden())
        PostMessage(WM_COMMAND, ID_VIEW_TOOLBAR, 0);
    if (gApp.m_bFullMsgParked) {
        gApp.m_bFullMsgParked = 0;
        if (CMDIChild* full = FrameOf(10, 0))
            full->show();
    }
}

int CKOVAMain::SetUpFirstLogon(int m, WPARAM wParam, CAppRegistry& reg, const USER_SETTINGS& user)
{
    TakeFirstLogonUser(m, wParam);
    if (PrepareLogonToolbar(m, reg) < 0)
        return -1;
    if (CreateSessionWindows() < 0)
        return -1;
    ShowFrameForUser(user);
    ReadFrameSwitches(reg);
    return 0;
}

int CKOVAMain::PrepareLogonToolbar(int m, CAppRegistry& reg)
{
    if (!m_pToolBar && CreateToolBar() < 0)
        return -1;
    reg.ReadColorScheme(static_cast<short>(m));
    // Only the user's buttons stay, in the user's saved layout.
    ApplyLogonToolbar(static_cast<short>(m));
    return 0;
}

int CKOVAMain::CreateSessionWindows()
{
    CAppFactory factory;
    if (gApp.GetTaskCount(WindowType::MessageWindow) == 0)
        factory.CreateMessageWindow(TRUE);
    gApp.AddStandardFrame(FrameOf(4, 0));
    if (gApp.GetTaskCount(WindowType::MessageServer) == 0)
        factory.CreateMessageServer(TRUE);
    if (gApp.GetTaskCount(WindowType::UIHelperThdHdlr) == 0) {
        const HWND worker5 = gApp.GetThreadWindow(5);
        if (kz::IsWindow(worker5))
            kz::SendMessage(worker5, WM_THREAD_CREATE_HANDLER, WindowType::UIHelperThdHdlr, 0);
    }

    ShowLogonStatusBox();
    CreateHiddenTaskWindows();
    SetLogonStatus(100);

    factory.CreateMarketWatchWindow(TRUE);
    if (CMDIChild* watch = FrameOf(7, 0))
        watch->show();
    SetLogonStatus(200);

    factory.CreateTickerThreadHandler();
    factory.CreateCMTickerWindow(TRUE);
    factory.CreateZORATickerWindow(TRUE);
    if (!factory.CreateIndexWindow(TRUE))
        return -1;
    if (CMDIChild* index = FrameOf(6, 0)) {
        index->hide();
        gApp.AddStandardFrame(index);
    }
    if (gApp.GetTaskCount(WindowType::FullMessageWindow) == 0)
        factory.CreateFullMessageWindow(TRUE);
    gApp.AddStandardFrame(FrameOf(10, 0));

    HandOutNewWindows();
    return 0;
}

void CKOVAMain::ShowFrameForUser(const USER_SETTINGS& user)
{
    ShowMainMenu(user.Menu != 0);
    if (m_pToolBar && (user.Toolbar != 0) == m_pToolBar->isHidden())
        OnCommand(ID_VIEW_TOOLBAR);

    if (m_pToolBar && m_pToolBar->parentWidget())
        m_pToolBar->parentWidget()->repaint();
    if (CMDIChild* messages = FrameOf(4, 0)) {
        messages->repaint();
        if (QWidget* parent = messages->parentWidget())
            parent->repaint();
        for (QTabBar* tabs : messages->findChildren<QTabBar*>())
            tabs->repaint();
    }
    const ThemeLifecycleHooks& themes = GetThemeLifecycleHooks();
    if (themes.deleteTemporaryThemes)
        themes.deleteTemporaryThemes();
    if (themes.applyDefaultTheme)
        themes.applyDefaultTheme();
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
}

LRESULT CKOVAMain::FinishLogonComplete(int m)
{
    BringIndexForward();
    // The logon windows hear of the logon (and record the market as logged on) while the
    // order-entry settings are read and the self-trade-prevention question is open.
    for (HWND logon : StepBackLogonWindows())
        kz::PostMessage(logon, WM_LOGON_COMPLETE, 0, 0);
    // The keys and menu entries that need a logged-on market follow as soon as the logon windows
    // have recorded it (the posts above), not at the clock's next second: a key pressed at once
    // after the logon must already work.
    QMetaObject::invokeMethod(this, [this] { UpdateCommandUI(); }, Qt::QueuedConnection);
    CAppRegistry reg(gApp);
    if (!SettleOrderEntrySettings(m, reg))
        return -1;

    LoadOrderEntryDefaults(m);
    PrepareSessionFolders(m);
    gApp.m_bTrackActivation = 1;
    if (CMDIChild* watch = FrameOf(7, 0))
        watch->setFocus(Qt::OtherFocusReason);
    SetLogonStatus(650);
    ReadSessionCounters(m, reg);
    return 0;
}

std::vector<HWND> CKOVAMain::StepBackLogonWindows()
{
    std::vector<HWND> logonWindows;
    for (int i = 0; i < gApp.GetTaskCount(WindowType::Logon); ++i) {
        const TASK_INFO info = gApp.GetTaskInfo(WindowType::Logon, i);
        if (auto* view = dynamic_cast<CMDIChildView*>(info.pWnd)) {
            view->setEnabled(true);
            if (CMDIChild* frame = view->GetParentFrame())
                frame->hide();
        }
        SetAcceleratorTable(kAccelTableSession);
        if (info.hWnd)
            logonWindows.push_back(info.hWnd);
    }
    return logonWindows;
}

bool CKOVAMain::SettleOrderEntrySettings(int m, CAppRegistry& reg)
{
    const QString stp = ReadOrderEntrySettings(reg, m);
    CLIENT_DETAIL& detail = g_ClientDetail[m];
    if (!stp.isEmpty()) {
        detail.bSTPDefault = stp == QLatin1String("1") ? 1 : 0;
        return true;
    }
    detail.bSTPDefault = 0;
    const int logoffsBefore = m_nLogoffCount;
    const int answer = kz::MessageBox(QStringLiteral("Self Trade Prevention Option is set to 'Cancel Passive Order' by "
                                                     "default.\nDo you want to change it?"),
                                      QStringLiteral("Self Trade Prevention Option"), MB_YESNO);
    if (gApp.m_bInteractiveClosed) {
        // The connection closed while the question was open: the market is logged off as
        // on any lost connection, and its logon is not completed.
        UtilLog::WriteAppLog(QStringLiteral("Connection closed during logon of market %1: logged off").arg(m));
        if (m_nLogoffCount == logoffsBefore) {
            // Posted behind the logon windows' news of the logon: they record the market as
            // logged on first, and the log-off then releases it with the rest of the session.
            // Done at once, the news would come after the log-off and leave the market recorded
            // as logged on with its connection gone.
            PostMessage(WM_LOGOFF, static_cast<WPARAM>(m), 0);
            const TASK_INFO logon = gApp.GetTaskInfo(WindowType::Logon, 0);
            if (kz::IsWindow(logon.hWnd))
                kz::PostMessage(logon.hWnd, WM_INTERACTIVE_CLOSED, 0, 0);
        }
        return false;
    }
    if (answer == IDYES) {
        // The order-entry defaults dialog, as its command runs it (its owner registers it).
        CAppCommands::RunHandler(CommandId::OrderEntryDefault);
    } else {
        reg.WriteSettingValue(QString::fromLatin1(kz::reg::kSTPDefaultValue), QStringLiteral("0"), static_cast<short>(m));
    }
    return true;
}

void CKOVAMain::PrepareSessionFolders(int m)
{
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    folders.PrepareUserFolders();
    if (m == 1)
        LoadMPPPercent();
}

int CKOVAMain::CreateHiddenTaskWindows()
{
    CAppFactory factory;
    // The two broadcast stores come up in the store worker; they have no frame to hide.
    if (!factory.CreateInqDBHandler(TRUE) || !factory.CreateIndexDBHandler(TRUE))
        return -1;
    using Create = CMDIChild* (CAppFactory::*)(BOOL);
    const Create steps[] = {
        &CAppFactory::CreateInquiryWindow,    &CAppFactory::CreateOrderWindow,
        &CAppFactory::CreateTradeWindow,      &CAppFactory::CreateOutstandingOrdersWindow,
        &CAppFactory::CreatePreviousTradesWindow, &CAppFactory::CreateMBPWindow,
        &CAppFactory::CreateMBPWindow,
    };
    for (Create step : steps) {
        CMDIChild* frame = (factory.*step)(TRUE);
        if (!frame)
            return -1;
        frame->hide();
    }
    return 0;
}

void CKOVAMain::LoadMPPPercent()
{
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    QString folder;
    folders.GetPath(folder, 1, 3);
    double percent = 5.0;
    QFile file(kz::Paths::join(folder, QStringLiteral("MPP%1.dat").arg(gApp.m_MarketSession[1].m_lUserId)));
    if (!folder.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QByteArray line = file.readLine(256).trimmed();
        char* end = nullptr;
        const double value = std::strtod(line.constData(), &end);
        // A line without a leading number keeps the default rather than turning protection off.
        if (!line.isEmpty() && end != line.constData())
            percent = value;
    }
    gApp.m_MarketSession[1].m_dMPPPercent = percent;
}

LRESULT CKOVAMain::OnLogonFinished(WPARAM wParam)
{
    if (wParam != kLogonFinishedCode)
        return 0;
    for (int i = 0; i < 5; ++i) {
        const TASK_INFO info = gApp.GetTaskInfo(WindowType::MarketWatch, i);
        if (info.pWnd && kz::IsWindow(info.hWnd))
            kz::PostMessage(info.hWnd, WM_LOGON_FINISHED, 0, 0);
    }
    const HWND frame = gApp.GetTaskInfo(WindowType::KOVAMain, 0).hWnd;
    kz::PostMessage(frame ? frame : GetSafeHwnd(), WM_LOGON_SETTLED, 0, 0);
    return 0;
}

LRESULT CKOVAMain::OnLogonSettled()
{
    if (CLoginStatus* box = LogonStatusBox()) {
        box->SetDlgItemText(CLoginStatus::kTextId, kLogonText);
        box->SetPos(1000);
        box->hide();
    }
    // The status box was the active window: the keyboard comes back to the frame with it gone.
    activateWindow();
    if (CMDIChildView* watch = ShellUtility().GetFirstMarketWatch())
        watch->setFocus(Qt::OtherFocusReason);
    gApp.m_bRoutingHold = 0;
    const HWND server = gApp.GetTaskInfo(WindowType::MessageServer, 0).hWnd;
    if (kz::IsWindow(server))
        kz::PostMessage(server, WM_OPEN_TASK, 0, 0);
    return 0;
}

LRESULT CKOVAMain::OnLogoff(WPARAM wParam)
{
    const int market = wParam <= 1 ? static_cast<int>(wParam) : gApp.m_nCurrentMarket;
    if (gApp.m_bLogonRequested) {
        DropPendingSignOn(market);
        return 0;
    }

    // Every market that was logged on is released, not only the current one.
    std::array<bool, 2> released = {gApp.m_MarketSession[0].m_bLoggedOn != 0, gApp.m_MarketSession[1].m_bLoggedOn != 0};
    if (gApp.m_nCurrentMarket == 0 || gApp.m_nCurrentMarket == 1)
        released[static_cast<std::size_t>(gApp.m_nCurrentMarket)] = true;
    const bool cmWasLoggedOn = gApp.m_MarketSession[0].m_bLoggedOn != 0;

    ReleaseMarkets(market);
    CloseSessionWindows();
    StoreCounters(cmWasLoggedOn, released);
    CloseSessionDatabases(released);
    BringBackLogonWindow();
    RestartWorker4();
    ++m_nLogoffCount;
    return 0;
}

void CKOVAMain::CloseSessionWindows()
{
    gApp.m_bReLogonFilter = 1;
    CloseSingleInstanceWindows();
    CloseTaskWindows();
}

void CKOVAMain::BringBackLogonWindow()
{
    {
        auto lock = gApp.LockRegistry();
        gApp.m_FrameZOrder.clear();
        gApp.m_bTrackActivation = 0;
    }
    gApp.ClearStandardFrames();
    const int logons = gApp.GetTaskCount(WindowType::Logon);
    if (logons > 0) {
        if (auto* view = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::Logon, logons - 1).pWnd))
            gApp.AddStandardFrame(view->GetParentFrame());
    }

    const TASK_INFO logon = gApp.GetTaskInfo(WindowType::Logon, 0);
    auto* logonView = dynamic_cast<CMDIChildView*>(logon.pWnd);
    if (!logonView || !kz::IsWindow(logon.hWnd))
        return;
    LogonHooks::ClearLogonFirstField();
    gApp.m_bLogonWaiting = 1;
    gApp.m_bLogonWindowActive = 1;
    ShellUtility().ShowLogonWindow();
    logonView->setEnabled(true);
    LogonHooks::CloseSignOff();
    gApp.m_bReLogonFilter = 0;
    SetAcceleratorTable(kAccelTableLogon);
    ShowMainMenu(false);
    if (m_pToolBar && !m_pToolBar->isHidden())
        OnCommand(ID_VIEW_TOOLBAR);
}

void CKOVAMain::CloseSingleInstanceWindows()
{
    const DWORD mainThread = gApp.GetThreadIdOfSlot(0) ? gApp.GetThreadIdOfSlot(0) : kz::GuiThreadId();
    for (int slot = 0; slot < kSingleInstanceCount; ++slot) {
        const SINGLE_INSTANCE entry = gApp.GetSingleInstance(slot);
        if (!entry.pWnd)
            continue;
        if (entry.dwThreadId != 0 && entry.dwThreadId != mainThread) {
            // The owning thread destroys its window and empties the entry.
            const HWND worker = gApp.GetThreadWindow(gApp.GetThreadIndex(entry.dwThreadId));
            if (kz::IsWindow(worker))
                kz::SendMessage(worker, WM_SUOQL_REPLY, static_cast<WPARAM>(slot), 0);
            continue;
        }
        gApp.ReleaseSingleInstance(slot);
        if (auto* view = dynamic_cast<CMDIChildView*>(entry.pWnd)) {
            if (CMDIChild* frame = view->GetParentFrame())
                frame->DestroyWindow();
            else
                delete view;
        } else {
            entry.pWnd->DestroyWindow();
            delete entry.pWnd;
        }
    }
}

void CKOVAMain::CloseTaskWindows()
{
    {
        auto lock = gApp.LockRegistry();
        gApp.m_WndZOrder.clear();
    }
    const DWORD mainThread = kz::GuiThreadId();
    std::set<QWidget*> destroyed;
    for (int type = 2; type < kWindowTypeCount; ++type) {
        if (type == WindowType::ReportWnd)
            continue;
        // The entries as they stand now: closing a frame takes its views out of the registry.
        std::vector<TASK_INFO> entries;
        for (int i = 0, count = gApp.GetTaskCount(type); i < count; ++i)
            entries.push_back(gApp.GetTaskInfo(type, i));
        for (const TASK_INFO& entry : entries) {
            KzWindow* window = entry.pWnd;
            if (!window || !kz::IsWindow(entry.hWnd))
                continue;
            const bool dialog = dynamic_cast<QDialog*>(window) != nullptr;
            if (entry.dwThreadId != 0 && entry.dwThreadId != mainThread) {
                if (dialog)
                    continue;
                const int index = gApp.FindRegisteredWindow(type, window);
                const HWND worker = gApp.GetThreadWindow(gApp.GetThreadIndex(entry.dwThreadId));
                if (index >= 0 && kz::IsWindow(worker))
                    kz::SendMessage(worker, WM_THREAD_DESTROY_WINDOW, static_cast<WPARAM>(type), static_cast<LPARAM>(index));
                continue;
            }
            if (dialog)
                continue;
            if (CAppFactory::DestroyLocalStore(window))
                continue;
            auto* view = dynamic_cast<CMDIChildView*>(window);
            CMDIChild* frame = view ? view->GetParentFrame() : nullptr;
            if (!view) {
                // A task window of its own (the snap quote strip) is its own frame.
                auto* own = dynamic_cast<QWidget*>(window);
                if (own && own->isWindow() && !destroyed.count(own)) {
                    destroyed.insert(own);
                    delete own;
                }
                continue;
            }
            if (!frame || destroyed.count(frame))
                continue;
            destroyed.insert(frame);
            frame->DestroyWindow();
        }
        // Dialogs and property sheets stay open; their entries go with the rest.
        auto lock = gApp.LockRegistry();
        auto& list = gApp.m_WindowRegistry[static_cast<std::size_t>(type)];
        for (TASK_INFO& e : list) {
            e.pWnd = nullptr;
            e.hWnd = nullptr;
            e.bFree = 0;
        }
        gApp.m_nTaskCount[type] = 0;
    }
}

LRESULT CKOVAMain::OnInteractiveClosed()
{
    const bool cm = gApp.m_MarketSession[0].m_bSignOnSent == 1;
    const bool zora = gApp.m_MarketSession[1].m_bSignOnSent == 1;
    if (!cm && !zora)
        return 1;
    OnLogoff(cm ? 0 : 1);
    const HWND logon = gApp.GetTaskInfo(WindowType::Logon, 0).hWnd;
    if (kz::IsWindow(logon))
        kz::SendMessage(logon, WM_INTERACTIVE_CLOSED, 0, 0);
    return 1;
}
