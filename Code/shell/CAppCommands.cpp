/*
 * Keeps the shell's command table and dispatches commands through it. Each entry pairs an id and
 * name with an optional rights check that shows its own refusal and an optional enabling rule. It
 * has a handler here, is left to an owner who registers one with SetCommandHandler, or is served
 * only by the active task window. OnCommand requires a handler, records the calling frame for
 * MainFrame, asks the rule, then the rights, then runs the handler. The shell's handlers read and
 * change gApp: the window registry, both market sessions, their rights rows and the message-window
 * flags.
 */
#include "shell/SessionUi.h"
#include "shell/CAppCommands.h"

#include <map>

#include "shell/CAppFactory.h"
#include "session/CAppSession.h"
#include "shell/FrameAccess.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/CPosition.h"
#include "session/CUtilBlocks.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "core/CommandIds.h"
#include "core/WindowTypes.h"
#include "shell/MdiHost.h"
#include "settings/UtilLog.h"

#include "settings/KzPaths.h"
#include "settings/UtilFolders.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMdiArea>
#include <QUrl>


namespace CAppCommands {
namespace {

// The refusal shown both by CheckUserRights and by RestrictedUserRefuses.
const QString kRestrictedText = QStringLiteral(
    "This functionality is not available since a user with restricted functionalities is logged on in either market ! "
    "Logging out the restricted user will help.");

// Tells OpenTaskWindow what to do with the type's first window when OpenTask fails while that
// window is visible: HideTask hides it through the task and frees entry 0, PlainHide hides the
// frame alone and frees entry 0, and NoHide leaves it as it is.
enum HideMode { NoHide = 0, HideTask = 1, PlainHide = 2 };

// Reads only each session's m_nUserType, in both markets; the logged-on flag plays no part.
bool EitherMarketHasType(std::initializer_list<int> types)
{
    for (const CMarketSession& m : gApp.m_MarketSession)
        for (int t : types)
            if (m.m_nUserType == t)
                return true;
    return false;
}

// Null for a null window or one that is not a CMDIChildView, since dynamic_cast gives null in both
// cases.
CMDIChild* FrameOf(KzWindow* window)
{
    auto* view = dynamic_cast<CMDIChildView*>(window);
    return view ? view->GetParentFrame() : nullptr;
}

// Any non-zero flag counts as set and becomes 0; a zero flag becomes 1. The message given for the
// new state is shown, and a null message shows nothing.
void ToggleFlag(i32& flag, const char* whenCleared, const char* whenSet)
{
    if (flag) {
        flag = 0;
        if (whenCleared)
            kz::MessageBox(QString::fromLatin1(whenCleared));
    } else {
        flag = 1;
        if (whenSet)
            kz::MessageBox(QString::fromLatin1(whenSet));
    }
}

// Changes the height under the registry lock. A type at or beyond the registry's size, or an index
// outside that type's list, changes nothing.
void SetStdHeight(int type, int index, int height)
{
    auto lock = gApp.LockRegistry();
    if (type < static_cast<int>(gApp.m_WindowRegistry.size()) && index >= 0
        && index < static_cast<int>(gApp.m_WindowRegistry[type].size()))
        gApp.m_WindowRegistry[type][index].nStdHeight = height;
}

// Looks only at the type's first registered window; with no frame the answer is false.
bool FrameOfTypeVisible(int type)
{
    CMDIChild* frame = FrameOf(gApp.GetTaskInfo(type, 0).pWnd);
    return frame && frame->isVisible();
}

// Does nothing while messages are downloading. It records which message window is current, stops
// there when the full message window is up, and otherwise brings the window back or toggles its
// height.
void OnMessageWindow()
{
    if (gApp.m_bMsgDownloadInProgress)
        return;
    // FindRegisteredWindow's answer is used only when positive; 0 or a negative answer falls back
    // to index 0.
    int index = 0;
    if (CMDIChild* frame = FrameOf(gApp.GetTaskInfo(WindowType::MessageWindow, 0).pWnd)) {
        const int found = gApp.FindRegisteredWindow(WindowType::MessageWindow, frame->GetCurrentView());
        index = found > 0 ? found : 0;
    }
    gApp.m_nMsgWndIndex = index;
    // With the full message window up, only m_nMsgWndIndex changes.
    if (FrameOfTypeVisible(WindowType::FullMessageWindow))
        return;
    // A message window that another window's closing or placement left hidden, minimised or
    // underneath comes back at its height first; only a window in sight changes its height.
    CMDIChild* frame = FrameOf(gApp.GetTaskInfo(WindowType::MessageWindow, index).pWnd);
    const bool inSight = frame && frame->isVisible() && !frame->isMinimized();
    if (frame && !inSight) {
        if (frame->isMinimized())
            frame->showNormal();
        frame->SetTaskVisible(SW_SHOW);
    }
    if (inSight) {
        // A window in sight flips between 36 and 196 pixels, so from collapsed (flag 0) it becomes
        // flag 1 with height 196.
        gApp.m_bMsgWndExpanded = gApp.m_bMsgWndExpanded ? 0 : 1;
        SetStdHeight(4, index, gApp.m_bMsgWndExpanded ? 196 : 36);
    }
    // Placed after the height is stored, so the window takes its new height.
    CPosition().Place(WindowType::MessageWindow);
    if (frame)
        frame->raise();
}

// Toggles the full message window. A visible one closes its task. A hidden one opens, but first an
// expanded message window (height 196) is collapsed to 36 and placed again, so that the two do not
// overlap at full height.
void OnFullMessageWindow()
{
    if (gApp.m_bMsgDownloadInProgress)
        return;
    auto* view = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::FullMessageWindow, 0).pWnd);
    CMDIChild* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame)
        return;
    if (frame->isVisible()) {
        view->CloseTask();
        return;
    }
    gApp.m_bFullMsgWndOpen = 1;
    // Only the first message window's height is read and changed, whatever m_nMsgWndIndex says.
    if (gApp.GetTaskInfo(WindowType::MessageWindow, 0).nStdHeight == 196) {
        SetStdHeight(4, 0, 36);
        CPosition().Place(WindowType::MessageWindow);
    }
    CPosition().Place(WindowType::FullMessageWindow);
    frame->SetTaskVisible(5);
    frame->raise();
    view->setFocus();
    // Posted after the frame is shown, raised and focused, so the view opens its task on screen.
    view->PostMessage(WM_OPEN_TASK, 0, 0);
}

// The help file lies in the database folder of the active connection profile. The terminal is
// delivered without one, so a missing file (or one no viewer on this desktop opens) is said in a
// box rather than left to the log alone.
void OnHelp()
{
    // Stays empty unless the active profile is 0 or 1 and folder kind 4 gives a path on its drive.
    QString path;
    const int profile = gApp.m_ConnectionProfile;
    if (profile == 0 || profile == 1) {
        UtilFolders folders;
        folders.SetSettingsFields(&gApp);
        QString folder;
        folders.GetPath(folder, profile, 4);
        if (!folder.isEmpty())
            path = kz::Paths::join(folder, QStringLiteral("KovaZoraHelp.chm"));
    }
    // openUrl is tried only for an existing regular file; any failure falls through to the box.
    if (!path.isEmpty() && QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    kz::MessageBox(QStringLiteral("No help file is installed."), QStringLiteral("KOVAZORA"), MB_OK | MB_ICONINFORMATION);
}

// Null is not shown. isHidden is set only by an explicit hide, so a frame that is not hidden but
// has a hidden parent still counts as shown.
bool Shown(const CMDIChild* frame) { return frame && !frame->isHidden(); }

// The lending market's ticker docks below the capital market's one, the two overlapping by
// 3 pixels, or takes its place when it is hidden. Rectangles are in the client area's
// coordinates; heights are kept.
constexpr int kTickerOverlap = 3;

// Moves the frame vertically and keeps its left edge.
void MoveTop(CMDIChild* frame, int top) { frame->move(frame->x(), top); }

// The strips are shown without taking the keyboard from the user's work, and the market watch
// below them follows their lower edge both ways.
void OnCMTicker()
{
    // Without a capital-market ticker there is nothing to toggle, even when the lending ticker
    // exists.
    CMDIChild* cm = FrameOf(gApp.GetTaskInfo(WindowType::CMTicker, 0).pWnd);
    if (!cm)
        return;
    CMDIChild* zora = FrameOf(gApp.GetTaskInfo(WindowType::ZORATicker, 0).pWnd);
    const u8 state = cm->Placement().byVisibleState;
    // Read before anything moves, so FollowStrips can shift the market watch by how far the
    // strips' lower edge moved.
    const int stripsBottom = CPosition().StripsBottom();
    if (Shown(cm)) {
        // A visible ticker locked on stays, and a hidden one locked off stays hidden; only the
        // unlocked states toggle.
        if (state == kStateOnLocked)
            return;
        const int oldTop = cm->y();
        cm->SetTaskVisible(SW_HIDE);
        cm->Placement().byVisibleState = kStateOff;
        if (Shown(zora))
            MoveTop(zora, oldTop);
    } else {
        if (state == kStateOffLocked)
            return;
        cm->ShowTaskKeepingFocus();
        cm->Placement().byVisibleState = kStateOn;
        if (Shown(zora))
            MoveTop(zora, cm->y() + cm->height() - kTickerOverlap);
    }
    CPosition().FollowStrips(stripsBottom);
}

void OnZORATicker()
{
    // Toggles the lending-market ticker; the capital ticker is never moved by it.
    CMDIChild* zora = FrameOf(gApp.GetTaskInfo(WindowType::ZORATicker, 0).pWnd);
    if (!zora)
        return;
    CMDIChild* cm = FrameOf(gApp.GetTaskInfo(WindowType::CMTicker, 0).pWnd);
    const u8 state = zora->Placement().byVisibleState;
    const int stripsBottom = CPosition().StripsBottom();
    if (Shown(zora)) {
        if (state == kStateOnLocked)
            return;
        zora->SetTaskVisible(SW_HIDE);
        zora->Placement().byVisibleState = kStateOff;
    } else {
        if (state == kStateOffLocked)
            return;
        zora->ShowTaskKeepingFocus();
        zora->Placement().byVisibleState = kStateOn;
        if (cm)
            MoveTop(zora, Shown(cm) ? cm->y() + cm->height() - kTickerOverlap : cm->y());
    }
    CPosition().FollowStrips(stripsBottom);
}

} // namespace

// A set bit refuses. The bit index is the remainder plus one, so bit 0 of each word is never read.
// For example, function 31 gives word 1, bit 2, and function 29 gives word 0, bit 30.
bool IsFunctionRefused(const unsigned (&row)[3], int function)
{
    // Three words of 30 functions each; numbers outside them name no bit.
    if (function < 0 || function >= 90)
        return false;
    const int word = function / 30;
    const int bit = function - word * 30 + 1;
    return (row[word] >> bit) & 1u;
}

// Returns 1 when the function is allowed and 0 after showing the refusal. A restricted user is one
// logged on with user type 3; with none in either market, every function is allowed.
int CheckUserRights(int function)
{
    // One row decides: the capital market's when its user is restricted, else the lending
    // market's. With restricted users in both markets the capital market's row is the one read.
    const unsigned (*row)[3] = nullptr;
    for (int market = 0; market < 2 && !row; ++market) {
        const CMarketSession& session = gApp.m_MarketSession[market];
        if (session.m_bLoggedOn && session.m_nUserType == 3)
            row = &gApp.m_Rights[market];
    }
    if (!row || !IsFunctionRefused(*row, function))
        return 1;
    kz::MessageBox(kRestrictedText);
    return 0;
}

// The name is followed by " not available!" in a message box.
void ShowNotAvailable(const QString& name) { kz::MessageBox(name + QStringLiteral(" not available!")); }

// A negative rightsFunction skips the rights check. With create set, new windows are made until
// the type reaches its limit; a failed creation, or one that leaves the count unchanged, returns
// before anything opens, so the loop cannot spin. The first window then opens or is hidden, and
// receives WM_OPEN_TASK with code.
void OpenTaskWindow(int rightsFunction, int type, bool create, int hideMode, int code)
{
    if (rightsFunction >= 0 && !CheckUserRights(rightsFunction))
        return;
    if (create) {
        while (gApp.GetTaskCount(type) < gApp.GetTaskLimit(type)) {
            // Compared after creation: a factory that reports success but adds no window would
            // otherwise loop forever.
            const int before = gApp.GetTaskCount(type);
            gApp.MarkNextEntryFree(type);
            if (!CAppFactory().CreateByType(type, TRUE) || gApp.GetTaskCount(type) == before)
                return;
        }
    }
    KzWindow* first = gApp.GetTaskInfo(type, 0).pWnd;
    if (!first)
        return; // nothing of the type exists (no session in front): nothing to open
    // On failure the first window is used only if it is on screen; a missing or hidden frame ends
    // with the error box.
    if (!gApp.OpenTask(type, 1)) {
        CMDIChild* frame = FrameOf(first);
        if (!frame || !frame->isVisible()) {
            kz::MessageBox(QStringLiteral("Error in Opening a new Task"));
            return;
        }
        if (hideMode == HideTask) {
            frame->SetTaskVisible(0);
            gApp.SetTaskFree(type, 0, true);
        } else if (hideMode == PlainHide) {
            frame->hide();
            gApp.SetTaskFree(type, 0, true);
        }
    }
    // The snap quote takes the keyboard before it is told to open.
    if (type == WindowType::SnapQuote)
        if (auto* view = dynamic_cast<QWidget*>(first))
            view->setFocus();
    // The code travels in WPARAM; each shell handler passes its own fixed value.
    first->PostMessage(WM_OPEN_TASK, static_cast<WPARAM>(code), 0);
}

// --- The table ----------------------------------------------------------------------------------

namespace {

// The frame a command came to, while it runs.
FrameAccess* g_pCommandFrame = nullptr;

// The frame the running command came to, else the main frame's access; every caller checks for
// null.
FrameAccess* MainFrame() { return g_pCommandFrame ? g_pCommandFrame : FrameAccess::Of(gApp.m_pMainFrame); }

// Rights checks, in the order the commands run them: each shows its refusal and answers false.
template <int Function>
bool RightsFunctionAllows()
{
    return CheckUserRights(Function) != 0;
}

// Shows the refusal for the first restricted user found. With lendingMarketOnly set the loop
// starts at market 1, so the capital market's session is not read.
bool RestrictedUserRefuses(bool lendingMarketOnly)
{
    for (int market = lendingMarketOnly ? 1 : 0; market < 2; ++market) {
        const CMarketSession& session = gApp.m_MarketSession[market];
        if (session.m_bLoggedOn && session.m_nUserType == 3) {
            kz::MessageBox(kRestrictedText);
            return true;
        }
    }
    return false;
}

bool NoRestrictedUser() { return !RestrictedUserRefuses(false); }
bool NoRestrictedLendingUser() { return !RestrictedUserRefuses(true); }

// A switchover to the disaster-recovery site refuses with its own box before the rights row is
// read, so only one box is ever shown.
bool NetPositionRights()
{
    if (g_bSwitchOver) {
        kz::MessageBox(QStringLiteral("Net Position functionality is not available due to switchover to DR site"));
        return false;
    }
    return CheckUserRights(RightsFunction::NetPosition) != 0;
}

// Enabling rules.
bool AnyMarketLoggedOn() { return gApp.m_MarketSession[0].m_bLoggedOn || gApp.m_MarketSession[1].m_bLoggedOn; }
// True for user type 4 or 5 in either market, by type alone.
bool ManagerLoggedOn() { return EitherMarketHasType({4, 5}); }
bool LendingMarketLoggedOn() { return gApp.m_MarketSession[1].m_bLoggedOn != 0; }
// True while at least one market is logged off.
bool NotBothMarketsLoggedOn() { return !gApp.m_MarketSession[0].m_bLoggedOn || !gApp.m_MarketSession[1].m_bLoggedOn; }
// True only for a logged-on lending-market session whose user type is 4.
bool LendingCorporateManager()
{
    const CMarketSession& zora = gApp.m_MarketSession[1];
    return zora.m_bLoggedOn && zora.m_nUserType == 4;
}
// True exactly when the lending-market user type is 4, whether logged on or not; type 3 is turned
// away first.
bool UnlockAllowed()
{
    const CMarketSession& zora = gApp.m_MarketSession[1];
    if (zora.m_bLoggedOn && zora.m_nUserType == 3)
        return false;
    return zora.m_nUserType == 4;
}

// The shell's own handlers.
void OnActivityLog() { OpenTaskWindow(-1, WindowType::ActivityLogInq, true, HideTask, 99); }
// Market By Price and Market Inquiry share one window type and differ only in the code posted to
// it.
void OnMarketByPrice() { OpenTaskWindow(-1, WindowType::ComInquiryWnd, false, HideTask, 1); }
void OnMarketInquiry() { OpenTaskWindow(-1, WindowType::ComInquiryWnd, false, HideTask, 2); }
void OnOutstandingOrders() { OpenTaskWindow(-1, WindowType::OutstandingOrdersInq, false, NoHide, 4); }
void OnPreviousTrades() { OpenTaskWindow(-1, WindowType::PreviousTradesInq, false, NoHide, 6); }

// Focuses the first market watch only when its frame is visible.
void FocusFirstMarketWatch()
{
    if (auto* watch = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::MarketWatch, 0).pWnd))
        if (CMDIChild* frame = watch->GetParentFrame(); frame && frame->isVisible())
            watch->setFocus(Qt::OtherFocusReason);
}

// Clearing the flag announces the inquiry window as visible, and setting it announces it as
// disabled. The keyboard then returns to the market watch.
void OnDisableInquiry()
{
    ToggleFlag(gApp.m_bDisablePrimary, "Inquiry Window will be visible on defaulting", "Inquiry Window will be disabled on defaulting");
    FocusFirstMarketWatch();
}
// The flag flips silently.
void OnTradeNotification() { ToggleFlag(gApp.m_bTradeNotification, nullptr, nullptr); }
void OnNotAvailable() { ShowNotAvailable(QStringLiteral("Function")); }
void OnBackToLogon() { sessionui::ReturnToLogon(); }

// The full message window's own offline filter, shown first when it is hidden.
void OnOfflineFilter()
{
    // The full message window is opened only while it is hidden, because OnFullMessageWindow
    // closes a visible one; command 7 then goes to its view.
    auto* view = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::FullMessageWindow, 0).pWnd);
    if (!view)
        return;
    if (!FrameOfTypeVisible(WindowType::FullMessageWindow))
        OnFullMessageWindow();
    view->PostMessage(WM_COMMAND, 7, 0);
}

// The first market watch handles these itself; without one there is nothing to act on.
template <int Id>
void PassToFirstMarketWatch()
{
    if (KzWindow* watch = gApp.GetTaskInfo(WindowType::MarketWatch, 0).pWnd)
        watch->SendMessage(WM_COMMAND, static_cast<WPARAM>(Id), 0);
}

// The page shown is whatever m_nSysConfigPage holds when the dialog opens.
void OnSysConfig()
{
    if (FrameAccess* frame = MainFrame())
        frame->ShowSystemConfiguration();
}

// The index strip, shown again, leaves the keyboard where it was.
void OnIndexWindow()
{
    CMDIChild* frame = FrameOf(gApp.GetTaskInfo(WindowType::IndexWindow, 0).pWnd);
    if (!frame)
        return;
    // A visible index strip hides through its task; a hidden one is shown without taking the
    // keyboard.
    if (frame->isVisible())
        frame->SetTaskVisible(SW_HIDE);
    else
        frame->ShowTaskKeepingFocus();
}

// The frame's own commands.
void OnLogout()
{
    // Each of the frame's commands does nothing when MainFrame finds no frame.
    if (FrameAccess* frame = MainFrame())
        frame->RequestClose();
}
void OnAbout()
{
    if (FrameAccess* frame = MainFrame())
        frame->ShowAbout();
}
void OnViewToolbar()
{
    if (FrameAccess* frame = MainFrame())
        frame->ToggleToolbar();
}
void OnToolbarLook()
{
    // Flips between flat and raised toolbar buttons by reading the current look.
    if (FrameAccess* frame = MainFrame())
        frame->SetToolbarFlat(!frame->IsToolbarFlat());
}
void OnMenuBar()
{
    if (FrameAccess* frame = MainFrame())
        frame->ToggleMainMenu();
}

// Ctrl+T: with a task window active, the toolbar (unless the full message window is up);
// without one, the colour page of the system configuration.
void OnToggleToolbar()
{
    CMdiHost* host = CMdiHost::Get();
    QMdiArea* area = host ? host->GetMdiArea() : nullptr;
    // A task window counts as active when the MDI area has an active subwindow; with no host or
    // area, the configuration page path is taken.
    if (area && area->activeSubWindow()) {
        if (!FrameOfTypeVisible(WindowType::FullMessageWindow))
            OnViewToolbar();
        return;
    }
    // Set before OnSysConfig so that the dialog opens at this page.
    gApp.m_nSysConfigPage = 2;
    OnSysConfig();
}

// Short name for the entries below that only the active task window serves.
constexpr Served kTaskWindow = Served::TaskWindow;

// The table. Rights and rules as the commands' owners give them; handlers of the shell here,
// the others registered by the owner named in the last column.
const Command kCommands[] = {
    // Windows of other libraries and their order actions.
    {CommandId::MarketByOrder, "Market By Order", nullptr, nullptr, nullptr, Served::Application, "inquiries"},
    {CommandId::MarketByPrice, "Market By Price", nullptr, nullptr, &OnMarketByPrice},
    {CommandId::MarketMovement, "Market Movement", nullptr, nullptr, nullptr, Served::Application, "securities"},
    {CommandId::MarketInquiry, "Market Inquiry", nullptr, nullptr, &OnMarketInquiry},
    {CommandId::AuctionInquiry, "Auction Inquiry", nullptr, nullptr, nullptr, Served::Application, "depth"},
    {CommandId::SnapQuote, "Snap Quote", nullptr, nullptr, nullptr, Served::Application, "securities"},
    {CommandId::MarketWatch, "Market Watch", nullptr, nullptr, &PassToFirstMarketWatch<CommandId::MarketWatch>},
    {CommandId::BuyOrder, "Buy Order Entry", &RightsFunctionAllows<RightsFunction::OrderEntry>, nullptr, nullptr, Served::Application, "orderentry"},
    {CommandId::SellOrder, "Sell Order Entry", &RightsFunctionAllows<RightsFunction::OrderEntry>, nullptr, nullptr, Served::Application, "orderentry"},
    {CommandId::SellOrderKeypad, "Sell Order Entry (keypad)", &RightsFunctionAllows<RightsFunction::OrderEntry>, nullptr, nullptr, Served::Application, "orderentry"},
    {CommandId::OrderModification, "Order Modification", &RightsFunctionAllows<RightsFunction::OrderEntry>, nullptr, nullptr, Served::Application, "orderentry"},
    {CommandId::OrderCancellation, "Order Cancellation", &RightsFunctionAllows<RightsFunction::OrderEntry>, nullptr, nullptr, Served::Application, "orderentry"},
    {CommandId::QuickOrderCancellation, "Quick Order Cancellation", &RightsFunctionAllows<RightsFunction::OrderEntry>, nullptr, nullptr, Served::Application, "orderentry"},
    {CommandId::TradeCancellation, "Trade Cancellation", &RightsFunctionAllows<RightsFunction::TradeCancellation>, nullptr, nullptr, Served::Application, "inquiries"},
    {CommandId::OrderStatus, "Order Status", &RightsFunctionAllows<RightsFunction::OrderStatus>, nullptr, nullptr, Served::Application, "orderentry"},
    {CommandId::OutstandingOrders, "Outstanding Orders", &RightsFunctionAllows<RightsFunction::OutstandingOrders>, nullptr, &OnOutstandingOrders},
    {CommandId::ActivityLog, "Activity Log", &RightsFunctionAllows<RightsFunction::ActivityLog>, nullptr, &OnActivityLog},
    {CommandId::PreviousTrades, "Previous Trades", &RightsFunctionAllows<RightsFunction::PreviousTrades>, nullptr, &OnPreviousTrades},
    // Single-instance windows, sheets and modal dialogs.
    {CommandId::NetPosition, "Net Position", &NetPositionRights, nullptr, nullptr, Served::Application, "limits"},
    {CommandId::OnlineBackup, "Online Backup", &NoRestrictedUser, nullptr, nullptr, Served::Application, "backup"},
    {CommandId::SecurityList, "Security List", nullptr, nullptr, nullptr, Served::Application, "securities"},
    {CommandId::MultipleIndex, "Multiple Index Data", nullptr, nullptr, nullptr, Served::Application, "tickers"},
    {CommandId::ArbitrageCalculator, "Arbitrage Calculator", nullptr, nullptr, nullptr, Served::Application, "orderentry"},
    {CommandId::IndexGraph, "Index Graph", nullptr, nullptr, nullptr, Served::Application, "tickers"},
    {CommandId::TickerSelection, "Ticker Selection", nullptr, nullptr, nullptr, Served::Application, "tickers"},
    {CommandId::OfflineOrderEntry, "Offline Order Entry", &RightsFunctionAllows<RightsFunction::OfflineOrderEntry>, nullptr, nullptr, Served::Application, "orderentry"},
    {CommandId::OrderEntryDefault, "Order Entry Default", nullptr, nullptr, nullptr, Served::Application, "orderentry"},
    {CommandId::OfflinePrint, "OffLine Print", nullptr, nullptr, nullptr, Served::Application, "printing"},
    {CommandId::OnlinePrint, "Online Print", nullptr, nullptr, nullptr, Served::Application, "printing"},
    {CommandId::ClientMaster, "Client Master", nullptr, nullptr, nullptr, Served::Application, "limits"},
    {CommandId::ActiveSecurityList, "Active Security List", nullptr, nullptr, nullptr, Served::Application, "securities"},
    {CommandId::OrderLimits, "Order Limits", &RightsFunctionAllows<RightsFunction::OrderLimits>, nullptr, nullptr, Served::Application, "limits"},
    {CommandId::UserBranchLimits, "User/Branch Limits", nullptr, &ManagerLoggedOn, nullptr, Served::Application, "limits"},
    {CommandId::ResetUserId, "Reset User ID", nullptr, &ManagerLoggedOn, nullptr, Served::Application, "logon"},
    {CommandId::DebarredClientMaster, "Debarred Client Master", nullptr, nullptr, nullptr, Served::Application, "limits"},
    {CommandId::SUOQL, "SUOQL", &NoRestrictedLendingUser, &LendingMarketLoggedOn, nullptr, Served::Application, "limits"},
    {CommandId::ResetPassword, "Reset Password", nullptr, &LendingCorporateManager, nullptr, Served::Application, "logon"},
    {CommandId::UnlockUser, "Unlock User", nullptr, &UnlockAllowed, nullptr, Served::Application, "logon"},
    {CommandId::AutoLockInterval, "Auto-lock Interval", nullptr, nullptr, nullptr, Served::Application, "logon"},
    {CommandId::Help, "Help", nullptr, nullptr, &OnHelp},
    {CommandId::SysConfig, "Sys Config", nullptr, nullptr, &OnSysConfig},
    // Passed on to the first market watch.
    {CommandId::SecurityDescriptor, "Security Descriptor", nullptr, nullptr, &PassToFirstMarketWatch<CommandId::SecurityDescriptor>},
    {CommandId::SortMarketWatch, "Sort Market Watch", nullptr, nullptr, &PassToFirstMarketWatch<CommandId::SortMarketWatch>},
    // Windows shown, hidden or resized.
    {CommandId::IndexWindow, "Index Window", nullptr, nullptr, &OnIndexWindow},
    {CommandId::CMTicker, "CM Ticker", nullptr, nullptr, &OnCMTicker},
    {CommandId::ZORATicker, "ZORA Ticker", nullptr, nullptr, &OnZORATicker},
    {CommandId::MessageWindow, "Message Window", nullptr, nullptr, &OnMessageWindow},
    {CommandId::FullMessageWindow, "Full Message Window", nullptr, nullptr, &OnFullMessageWindow},
    {CommandId::OnlineFilter, "Online Filter", nullptr, nullptr, nullptr, Served::Application, "app"},
    {CommandId::OfflineFilter, "Offline Filter", nullptr, nullptr, &OnOfflineFilter},
    {CommandId::MenuBar, "Menu Bar", nullptr, nullptr, &OnMenuBar},
    {CommandId::FocusOutstandingOrders, "Focus Outstanding Orders", nullptr, nullptr, nullptr, Served::Application, "app"},
    // Flags and others.
    {CommandId::DisableInquiry, "Disable Inquiry", nullptr, nullptr, &OnDisableInquiry},
    {CommandId::TradeNotification, "Trade Notification", nullptr, nullptr, &OnTradeNotification},
    {CommandId::BackToLogon, "Back To Logon", nullptr, nullptr, &OnBackToLogon},
    {CommandId::NotAvailable, "Not Available", nullptr, nullptr, &OnNotAvailable},
    {CommandId::ToggleToolbar, "Toggle Toolbar", nullptr, nullptr, &OnToggleToolbar},
    // The frame's own.
    {CommandId::Logout, "Logout", nullptr, &AnyMarketLoggedOn, &OnLogout},
    // Nothing to return for while both markets are logged on: the logon window has no market left.
    {CommandId::ReturnToLogon, "Return To Logon", nullptr, &NotBothMarketsLoggedOn, &OnBackToLogon},
    {CommandId::About, "About", nullptr, nullptr, &OnAbout},
    {ID_VIEW_TOOLBAR, "Toolbar", nullptr, nullptr, &OnViewToolbar},
    {CommandId::ToolbarLook, "Toolbar Look", nullptr, nullptr, &OnToolbarLook},
    {CommandId::ToolbarCustomize, "Customize Toolbar", nullptr, nullptr, nullptr, Served::Application, "config"},
    {CommandId::ReportReprint, "Report Reprint", nullptr, nullptr, nullptr, Served::Application, "reports"},
    {ID_FILE_PRINT, "Print", nullptr, nullptr, nullptr, Served::Application, "printing"},
    // Keys and buttons whose ids only a task window serves, when it is active.
    {ID_EDIT_COPY, "Copy", nullptr, nullptr, nullptr, kTaskWindow},
    {ID_EDIT_CUT, "Cut", nullptr, nullptr, nullptr, kTaskWindow},
    {ID_EDIT_PASTE, "Paste", nullptr, nullptr, nullptr, kTaskWindow},
    {ID_EDIT_UNDO, "Undo", nullptr, nullptr, nullptr, kTaskWindow},
    {CommandId::LogonConfirm, "Logon Confirm", nullptr, nullptr, nullptr, kTaskWindow},
    {CommandId::LogonCancel, "Logon Cancel", nullptr, nullptr, nullptr, kTaskWindow},
    {CommandId::LogonExit, "Logon Exit", nullptr, nullptr, nullptr, kTaskWindow},
    {CommandId::LogonReport, "Logon Report", nullptr, nullptr, nullptr, kTaskWindow},
    {CommandId::LogonUpload, "Logon Upload", nullptr, nullptr, nullptr, kTaskWindow},
    {CommandId::TickerAutomatic, "Ticker Automatic", nullptr, nullptr, nullptr, kTaskWindow},
    {CommandId::ToggleMarketPrice, "Toggle Market Price", nullptr, nullptr, nullptr, kTaskWindow},
    {CommandId::ResetEntry, "Reset Entry", nullptr, nullptr, nullptr, kTaskWindow},
    // Keys and buttons kept for their place in the key tables and the toolbar: nothing serves them.
    {7018, "Key F12"},
    {7020, "Key Alt+F3"},
    {7022, "Button 7022"},
    {7023, "Button 7023"},
    {7024, "Button 7024"},
    {32807, "Button 32807"},
    {32823, "Key Ctrl+F8"},
    {32831, "Key Ctrl+Alt+Shift+T"},
    {32853, "Key Ctrl+F12"},
    {32856, "Key Ctrl+Shift+C"},
};

// A function-local static is built on first use, so owners that register handlers during their own
// static setup still find the map ready.
std::map<int, std::function<void()>>& RegisteredHandlers()
{
    static std::map<int, std::function<void()>> handlers;
    return handlers;
}

// Ids whose registration was refused, in order of refusal; an id refused twice appears twice.
std::vector<int>& Refused()
{
    static std::vector<int> ids;
    return ids;
}

} // namespace

std::span<const Command> Commands() { return kCommands; }

// Linear search that returns the first entry with the id, or null for an id the table lacks.
const Command* FindCommand(int id)
{
    for (const Command& c : kCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// An empty handler removes a registration and answers true even when there was none; it cannot
// remove a handler written in the table. A second registration for the same id is refused, so an
// owner must remove its handler before it sets a new one.
bool SetCommandHandler(int id, std::function<void()> handler)
{
    if (!handler) {
        RegisteredHandlers().erase(id);
        return true;
    }
    const Command* command = FindCommand(id);
    const char* reason = nullptr;
    if (!command)
        reason = "is not in the command table";
    else if (command->served == Served::TaskWindow)
        reason = "is served by the active task window only";
    else if (command->handler || RegisteredHandlers().count(id))
        reason = "has a handler already";
    if (reason) {
        // A second owner of a command is a fault of the program's wiring: the first one stays.
        UtilLog::WriteAppLog(QStringLiteral("Command %1 %2: its new handler is refused").arg(id).arg(QLatin1String(reason)));
        // Refusals are kept so that RefusedRegistrations can report them alongside the log line.
        Refused().push_back(id);
        return false;
    }
    RegisteredHandlers()[id] = std::move(handler);
    return true;
}

const std::vector<int>& RefusedRegistrations() { return Refused(); }

// Clears registrations and refusals together; the table's own handlers stay.
void ClearCommandHandlers()
{
    RegisteredHandlers().clear();
    Refused().clear();
}

// True for a table handler or a registered one. Entries served by task windows, and those kept
// only for their key or button, never have one.
bool HasCommandHandler(int id)
{
    const Command* command = FindCommand(id);
    return command && (command->handler || RegisteredHandlers().count(id));
}

// An unknown id, or an entry without a rule, is allowed.
bool IsCommandAllowed(int id)
{
    const Command* command = FindCommand(id);
    return !command || !command->enabled || command->enabled();
}

// Entries served by task windows are always enabled here, since the active window decides. Other
// entries need both a handler and a passing rule, so entries with only an id and name stay
// disabled.
bool IsCommandEnabled(int id)
{
    const Command* command = FindCommand(id);
    if (command && command->served == Served::TaskWindow)
        return true;
    return HasCommandHandler(id) && IsCommandAllowed(id);
}

// The table's handler is tried first, and registration is refused for such ids, so at most one of
// the two exists.
bool RunHandler(int id)
{
    const Command* command = FindCommand(id);
    if (!command)
        return false;
    if (command->handler) {
        command->handler();
        return true;
    }
    auto it = RegisteredHandlers().find(id);
    if (it == RegisteredHandlers().end())
        return false;
    // Calling through the map entry would be unsafe if the handler removed or replaced its own
    // registration; the copy keeps the callable alive until it returns.
    const auto handler = it->second; // the handler may replace itself
    handler();
    return true;
}

// Answers false only when the id has no handler, leaving the command to whatever the caller tries
// next. A refused or disabled command still answers true, as handled.
bool OnCommand(int id, FrameAccess* frame)
{
    if (!HasCommandHandler(id))
        return false;
    // Restored on return: a handler's modal loop may run other commands of other frames.
    FrameAccess* const outer = g_pCommandFrame;
    // A null frame keeps the frame of any command already running.
    g_pCommandFrame = frame ? frame : outer;
    struct Restore {
        FrameAccess* outer;
        // Runs on every return path, including a thrown exception, so an outer command finds its
        // own frame again.
        ~Restore() { g_pCommandFrame = outer; }
    } restore{outer};
    // Cannot be null here: HasCommandHandler has already found the entry.
    const Command* command = FindCommand(id);
    // A key reaches its command even while the menu entry is disabled: the rule is asked again.
    if (command->enabled && !command->enabled())
        return true;
    // Rights are asked after the enabling rule, so a disabled command returns without showing a
    // rights refusal.
    if (command->rights && !command->rights())
        return true;
    return RunHandler(id);
}

} // namespace CAppCommands
