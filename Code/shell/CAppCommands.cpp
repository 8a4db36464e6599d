#include "shell/SessionUi.h"
#include "shell/CAppCommands.h"

#include <map>

#include "shell/CAppFactory.h"
#include "session/CAppSession.h"
#include "shell/CKOVAMain.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/CPosition.h"
#include "session/CUtilBlocks.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "core/CommandIds.h"
#include "core/WindowTypes.h"
#include "shell/resources/Menus.h"

#include "settings/KzPaths.h"
#include "settings/UtilFolders.h"

#include <QDesktopServices>
#include <QMdiArea>
#include <QUrl>


namespace CAppCommands {
namespace {

const QString kRestrictedText = QStringLiteral(
    "This functionality is not available since a user with restricted functionalities is logged on in either market ! "
    "Logging out the restricted user will help.");

enum HideMode { NoHide = 0, HideTask = 1, PlainHide = 2 };

constexpr int kNotYet[] = {
    // order actions: need the order initiator
    CommandId::BuyOrder, CommandId::SellOrder, CommandId::SellOrderKeypad, CommandId::OrderModification, CommandId::OrderCancellation, CommandId::QuickOrderCancellation, CommandId::TradeCancellation, CommandId::OrderStatus,
    // single-instance windows and sheets
    CommandId::SecurityList, CommandId::OnlineBackup, CommandId::OfflinePrint, CommandId::OnlinePrint, CommandId::UserBranchLimits, CommandId::IndexGraph, CommandId::OfflineOrderEntry, CommandId::MarketMovement, CommandId::ActiveSecurityList, CommandId::MultipleIndex,
    // modal dialogs and sheets
    CommandId::NetPosition, CommandId::OrderLimits, CommandId::TickerSelection, CommandId::ClientMaster, CommandId::OrderEntryDefault, CommandId::DebarredClientMaster, CommandId::AutoLockInterval, CommandId::ResetPassword, CommandId::UnlockUser, CommandId::ResetUserId,
    // message window filters, focus
    CommandId::OnlineFilter, CommandId::FocusOutstandingOrders,
};

// Rights function checked before a not-yet-available command answers.
int RightsOf(int id)
{
    switch (id) {
    case CommandId::BuyOrder: case CommandId::SellOrder: case CommandId::SellOrderKeypad: case CommandId::OrderModification: case CommandId::OrderCancellation: case CommandId::QuickOrderCancellation: return RightsFunction::OrderEntry;
    case CommandId::TradeCancellation: return RightsFunction::TradeCancellation;
    case CommandId::OrderStatus: return RightsFunction::OrderStatus;
    case CommandId::NetPosition: return RightsFunction::NetPosition;
    case CommandId::OrderLimits: return RightsFunction::OrderLimits;
    case CommandId::OfflineOrderEntry: return RightsFunction::OfflineOrderEntry;
    default: return -1;
    }
}

QString MenuName(int id)
{
    if (id == CommandId::SellOrderKeypad)
        id = CommandId::SellOrder;
    for (const MenuPopup& popup : MainMenu())
        for (const MenuEntry& entry : popup.entries)
            if (entry.id == id) {
                QString text = QString::fromLatin1(entry.text);
                text = text.left(text.indexOf(QLatin1Char('\t')));
                return text.remove(QLatin1Char('&')).trimmed();
            }
    if (id == CommandId::FocusOutstandingOrders)
        return QStringLiteral("Focus Outstanding Orders");
    return id == CommandId::BackToLogon ? QStringLiteral("Back To Logon") : QStringLiteral("Function");
}

bool EitherMarketHasType(std::initializer_list<int> types)
{
    for (const CMarketSession& m : gApp.m_MarketSession)
        for (int t : types)
            if (m.m_nUserType == t)
                return true;
    return false;
}

CMDIChild* FrameOf(KzWindow* window)
{
    auto* view = dynamic_cast<CMDIChildView*>(window);
    return view ? view->GetParentFrame() : nullptr;
}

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

void SetStdHeight(int type, int index, int height)
{
    auto lock = gApp.LockRegistry();
    if (type < static_cast<int>(gApp.m_WindowRegistry.size()) && index >= 0
        && index < static_cast<int>(gApp.m_WindowRegistry[type].size()))
        gApp.m_WindowRegistry[type][index].nStdHeight = height;
}

bool FrameOfTypeVisible(int type)
{
    CMDIChild* frame = FrameOf(gApp.GetTaskInfo(type, 0).pWnd);
    return frame && frame->isVisible();
}

void OnMessageWindow()
{
    if (gApp.m_bMsgDownloadInProgress)
        return;
    int index = 0;
    if (CMDIChild* frame = FrameOf(gApp.GetTaskInfo(WindowType::MessageWindow, 0).pWnd)) {
        const int found = gApp.FindRegisteredWindow(WindowType::MessageWindow, frame->GetCurrentView());
        index = found > 0 ? found : 0;
    }
    gApp.m_nMsgWndIndex = index;
    if (FrameOfTypeVisible(WindowType::FullMessageWindow))
        return;
    gApp.m_bMsgWndExpanded = gApp.m_bMsgWndExpanded ? 0 : 1;
    SetStdHeight(4, index, gApp.m_bMsgWndExpanded ? 196 : 36);
    CPosition().Place(WindowType::MessageWindow);
}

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
    if (gApp.GetTaskInfo(WindowType::MessageWindow, 0).nStdHeight == 196) {
        SetStdHeight(4, 0, 36);
        CPosition().Place(WindowType::MessageWindow);
    }
    CPosition().Place(WindowType::FullMessageWindow);
    frame->SetTaskVisible(5);
    frame->raise();
    view->setFocus();
    view->PostMessage(WM_OPEN_TASK, 0, 0);
}

// The help file lies in the database folder of the active connection profile.
void OnHelp()
{
    const int profile = gApp.m_ConnectionProfile;
    if (profile != 0 && profile != 1)
        return;
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    QString folder;
    folders.GetPath(folder, profile, 4);
    if (folder.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(kz::Paths::join(folder, QStringLiteral("KovaZoraHelp.chm"))));
}

bool Shown(const CMDIChild* frame) { return frame && !frame->isHidden(); }

// The lending market's ticker docks below the capital market's one, the two overlapping by
// 3 pixels, or takes its place when it is hidden. Rectangles are in the client area's
// coordinates; heights are kept.
constexpr int kTickerOverlap = 3;

void MoveTop(CMDIChild* frame, int top) { frame->move(frame->x(), top); }

void OnCMTicker()
{
    CMDIChild* cm = FrameOf(gApp.GetTaskInfo(WindowType::CMTicker, 0).pWnd);
    if (!cm)
        return;
    CMDIChild* zora = FrameOf(gApp.GetTaskInfo(WindowType::ZORATicker, 0).pWnd);
    const u8 state = cm->Placement().byVisibleState;
    if (Shown(cm)) {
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
        cm->SetTaskVisible(SW_SHOW);
        cm->Placement().byVisibleState = kStateOn;
        if (Shown(zora))
            MoveTop(zora, cm->y() + cm->height() - kTickerOverlap);
    }
}

void OnZORATicker()
{
    CMDIChild* zora = FrameOf(gApp.GetTaskInfo(WindowType::ZORATicker, 0).pWnd);
    if (!zora)
        return;
    CMDIChild* cm = FrameOf(gApp.GetTaskInfo(WindowType::CMTicker, 0).pWnd);
    const u8 state = zora->Placement().byVisibleState;
    if (Shown(zora)) {
        if (state == kStateOnLocked)
            return;
        zora->SetTaskVisible(SW_HIDE);
        zora->Placement().byVisibleState = kStateOff;
    } else {
        if (state == kStateOffLocked)
            return;
        zora->SetTaskVisible(SW_SHOW);
        zora->Placement().byVisibleState = kStateOn;
        if (cm)
            MoveTop(zora, Shown(cm) ? cm->y() + cm->height() - kTickerOverlap : cm->y());
    }
}

} // namespace

bool IsFunctionRefused(const unsigned (&row)[3], int function)
{
    // Three words of 30 functions each; numbers outside them name no bit.
    if (function < 0 || function >= 90)
        return false;
    const int word = function / 30;
    const int bit = function - word * 30 + 1;
    return (row[word] >> bit) & 1u;
}

int CheckUserRights(int function)
{
    // Every market with a restricted user counts: a function refused to either of them stays
    // refused, whichever market logged on first.
    bool refused = false;
    for (int market = 0; market < 2; ++market) {
        const CMarketSession& session = gApp.m_MarketSession[market];
        if (session.m_bLoggedOn && session.m_nUserType == 3 && IsFunctionRefused(gApp.m_Rights[market], function))
            refused = true;
    }
    if (!refused)
        return 1;
    kz::MessageBox(kRestrictedText);
    return 0;
}

void ShowNotAvailable(const QString& name) { kz::MessageBox(name + QStringLiteral(" not available!")); }

bool IsCommandAllowed(int id)
{
    const CMarketSession& zora = gApp.m_MarketSession[1];
    switch (id) {
    case CommandId::UserBranchLimits:
    case CommandId::ResetUserId:
        return EitherMarketHasType({4, 5});
    case CommandId::SUOQL:
        return zora.m_bLoggedOn != 0;
    case CommandId::ResetPassword:
        return zora.m_bLoggedOn && zora.m_nUserType == 4;
    case CommandId::UnlockUser:
        if (zora.m_bLoggedOn && zora.m_nUserType == 3)
            return false;
        return zora.m_nUserType == 4;
    default:
        return true;
    }
}

std::span<const int> CommandsNotYetAvailable() { return kNotYet; }

void OpenTaskWindow(int rightsFunction, int type, bool create, int hideMode, int code)
{
    if (rightsFunction >= 0 && !CheckUserRights(rightsFunction))
        return;
    if (create) {
        while (gApp.GetTaskCount(type) < gApp.GetTaskLimit(type)) {
            const int before = gApp.GetTaskCount(type);
            gApp.MarkNextEntryFree(type);
            if (!CAppFactory().CreateByType(type, TRUE) || gApp.GetTaskCount(type) == before)
                return;
        }
    }
    KzWindow* first = gApp.GetTaskInfo(type, 0).pWnd;
    if (!first)
        return; // nothing of the type exists (no session in front): nothing to open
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
    if (type == WindowType::SnapQuote)
        if (auto* view = dynamic_cast<QWidget*>(first))
            view->setFocus();
    first->PostMessage(WM_OPEN_TASK, static_cast<WPARAM>(code), 0);
}

namespace {
std::map<int, std::function<void()>>& InstalledHandlers()
{
    static std::map<int, std::function<void()>> handlers;
    return handlers;
}
} // namespace

void SetCommandHandler(int id, std::function<void()> handler)
{
    if (handler)
        InstalledHandlers()[id] = std::move(handler);
    else
        InstalledHandlers().erase(id);
}

bool HasCommandHandler(int id) { return InstalledHandlers().count(id) != 0; }

bool OnCommand(int id)
{
    if (auto it = InstalledHandlers().find(id); it != InstalledHandlers().end()) {
        if (IsCommandAllowed(id)) {
            const auto handler = it->second; // the handler may replace itself
            handler();
        }
        return true;
    }
    switch (id) {
    case CommandId::SnapQuote: OpenTaskWindow(-1, WindowType::SnapQuote, true, PlainHide, 10); return true;
    case CommandId::ActivityLog: OpenTaskWindow(RightsFunction::ActivityLog, WindowType::ActivityLogInq, true, HideTask, 99); return true;
    case CommandId::MarketByPrice: OpenTaskWindow(-1, WindowType::ComInquiryWnd, false, HideTask, 1); return true;
    case CommandId::MarketInquiry: OpenTaskWindow(-1, WindowType::ComInquiryWnd, false, HideTask, 2); return true;
    case CommandId::OutstandingOrders: OpenTaskWindow(RightsFunction::OutstandingOrders, WindowType::OutstandingOrdersInq, false, NoHide, 4); return true;
    case CommandId::PreviousTrades: OpenTaskWindow(RightsFunction::PreviousTrades, WindowType::PreviousTradesInq, false, NoHide, 6); return true;
    case CommandId::DisableInquiry:
        ToggleFlag(gApp.m_bDisablePrimary, "Inquiry Window will be visible on defaulting",
                   "Inquiry Window will be disabled on defaulting");
        return true;
    case CommandId::TradeNotification: ToggleFlag(gApp.m_bTradeNotification, nullptr, nullptr); return true;
    case CommandId::NotAvailable: ShowNotAvailable(QStringLiteral("Function")); return true;
    case CommandId::BackToLogon: sessionui::ReturnToLogon(); return true;
    case CommandId::MessageWindow: OnMessageWindow(); return true;
    case CommandId::OfflineFilter: {
        // The full message window's own offline filter, shown first when it is hidden.
        auto* view = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::FullMessageWindow, 0).pWnd);
        if (!view)
            return true;
        if (!FrameOfTypeVisible(WindowType::FullMessageWindow))
            OnFullMessageWindow();
        view->PostMessage(WM_COMMAND, 7, 0);
        return true;
    }
    case CommandId::MarketWatch:
    case CommandId::SecurityDescriptor:
    case CommandId::SortMarketWatch:
        // The first market watch handles these itself.
        if (KzWindow* watch = gApp.GetTaskInfo(WindowType::MarketWatch, 0).pWnd)
            watch->SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0);
        else
            ShowNotAvailable(MenuName(id));
        return true;
    case CommandId::FullMessageWindow: OnFullMessageWindow(); return true;
    case CommandId::SysConfig:
        if (g_pTheApp)
            g_pTheApp->ShowSystemConfiguration();
        return true;
    case CommandId::Help: OnHelp(); return true;
    case CommandId::CMTicker: OnCMTicker(); return true;
    case CommandId::ZORATicker: OnZORATicker(); return true;
    case CommandId::IndexWindow: {
        if (CMDIChild* frame = FrameOf(gApp.GetTaskInfo(WindowType::IndexWindow, 0).pWnd))
            frame->SetTaskVisible(frame->isVisible() ? 0 : 5);
        return true;
    }
    default: break;
    }
    for (int pending : kNotYet) {
        if (pending != id)
            continue;
        // Commands guarded by the user types are refused here too: a key reaches them even
        // when their menu entry is disabled.
        if (!IsCommandAllowed(id))
            return true;
        if (id == CommandId::NetPosition && g_bSwitchOver) {
            kz::MessageBox(QStringLiteral("Net Position functionality is not available due to switchover to DR site"));
            return true;
        }
        const int rights = RightsOf(id);
        if (rights >= 0 && !CheckUserRights(rights))
            return true;
        ShowNotAvailable(MenuName(id));
        return true;
    }
    return false;
}

} // namespace CAppCommands
