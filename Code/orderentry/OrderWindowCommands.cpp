#include "orderentry/OrderWindowCommands.h"

#include "controls/CGridCtrl.h"
#include "core/CommandIds.h"
#include "core/WindowTypes.h"
#include "marketwatch/CMarketWatch.h"
#include "marketwatch/MarketWatchRecords.h"
#include "orderentry/COTInitiator.h"
#include "session/CAppSession.h"
#include "shell/CAppCommands.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/MdiHost.h"
#include "shell/UtilityUi.h"
#include "shell/WindowServices.h"
#include "platform/KzWindowMessages.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstring>

namespace {

template <std::size_t N>
void CommandPut(char (&field)[N], const QString& text)
{
    std::memset(field, 0, N);
    const QByteArray bytes = text.trimmed().toLatin1();
    std::memcpy(field, bytes.constData(), std::min<std::size_t>(std::size_t(bytes.size()), N - 1));
}

} // namespace

bool FormatMarketRecord(ORDER_INIT_DATA& r)
{
    // The first market watch: the first one shown, else the first one made.
    auto* watch = dynamic_cast<CMarketWatch*>(ShellUtility().GetFirstMarketWatch());
    if (!watch)
        watch = dynamic_cast<CMarketWatch*>(gApp.GetTaskInfo(WindowType::MarketWatch, 0).pWnd);
    if (!watch || !watch->GetGrid())
        return false;
    // A record that names its security: the watch's row of that security gives the quantity and
    // price of the record's side.
    if (r.szSymbol[0])
        return watch->FillRecordFromRow(r);

    // A record that names none takes the security of the watch's current row (row 0 when none
    // is current), and that row's quantity and price.
    CGridCtrl* grid = watch->GetGrid();
    int row = grid->GetCurrentRow();
    if (row < 0)
        row = 0;
    const u32 token = watch->GetRowToken(row);
    if (token == 0)
        return false;
    const QString symbol = grid->GetCellText(row, mw::col::Symbol).trimmed();
    if (symbol.isEmpty())
        return false;
    CommandPut(r.szInstrument, grid->GetCellText(row, mw::col::Instrument));
    CommandPut(r.szSymbol, symbol);
    CommandPut(r.szSeries, grid->GetCellText(row, mw::col::Series));
    const QString settlement = grid->GetCellText(row, mw::col::SettlementDate).trimmed();
    if (!settlement.isEmpty())
        CommandPut(r.szExpiryDate, settlement);
    // The market letter of the lending market's rows is its own; every other row is the
    // capital market's.
    r.nMarket = static_cast<i16>(token >= 150001 ? 1 : 0);
    watch->FillRecordFromRow(r, token);
    return true;
}

namespace {

// The list window an order action goes to first, and the code it is told: Buy and Sell go to
// the auction inquiry (1, 2), modification and cancellation to the outstanding orders (3, 4),
// trade cancellation to the previous trades (2).
struct FirstTried {
    int type = -1;
    int code = 0;
};

FirstTried FirstTriedFor(int side, int mode)
{
    switch (mode) {
    case 5: return {WindowType::AucInquiry, side};
    case 3:
    case 4: return {WindowType::OutstandingOrdersInq, mode};
    case 2: return {WindowType::PreviousTradesInq, 2};
    default: return {};
    }
}

// The first market watch as the source of last resort; the commands then stay with it until
// the user clicks or focuses another view.
CMDIChildView* MarketWatchSource()
{
    CMDIChildView* watch = ShellUtility().GetFirstMarketWatch();
    if (!watch)
        watch = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::MarketWatch, 0).pWnd);
    if (watch)
        watch->SetRestoreFocus(1);
    return watch;
}

// The view of the main frame's active child, when it is shown.
CMDIChildView* ActiveChildView()
{
    QMdiArea* area = CMdiHost::Get() ? CMdiHost::Get()->GetMdiArea() : nullptr;
    if (auto* child = dynamic_cast<CMDIChild*>(area ? area->activeSubWindow() : nullptr))
        if (child->isVisible() && child->GetCurrentView())
            return child->GetCurrentView();
    return nullptr;
}

} // namespace

bool RunOrderCommand(int side, int mode)
{
    const FirstTried first = FirstTriedFor(side, mode);
    if (first.type >= 0)
        if (CMDIChildView* list = ShellUtility().GetTopWindowOfType(first.type); list && list->isVisible()) {
            list->SendMessage(WM_ORDER_ACTION, WPARAM(first.code), 0);
            return true;
        }
    ORDER_INIT_DATA r;
    std::memset(&r, 0, sizeof r);
    r.nSide = static_cast<i16>(side);
    r.nMode = static_cast<i16>(mode);
    CMDIChildView* source = nullptr;
    if (mode == 5) {
        // The depth rule: the topmost depth window, unless the last order command fell back to
        // the market watch and no view has taken the focus since.
        CMDIChildView* depth = ShellUtility().GetTopDepthWindow();
        if (depth && gApp.m_bRestoreFocus == 0) {
            if (depth->GetWindowType() == WindowType::OfflineOrderWindow) {
                // That window makes the order itself from the record.
                r.nMode = 7;
                r.nFocusReturn = -1;
                depth->GetOrderRecord(&r);
                return true;
            }
            source = depth;
        }
    } else {
        source = ActiveChildView();
    }
    if (!source)
        source = MarketWatchSource();
    if (!source || !source->GetOrderRecord(&r))
        return false;
    return kz::StartOrder(r);
}

void RunOrderStatusCommand()
{
    const int type = WindowType::OrderStatusWin;
    while (gApp.GetTaskCount(type) < gApp.GetTaskLimit(type)) {
        const int before = gApp.GetTaskCount(type);
        gApp.MarkNextEntryFree(type);
        if (!CAppFactory().CreateByType(type, TRUE) || gApp.GetTaskCount(type) == before)
            return;
    }
    ORDER_INIT_DATA r;
    std::memset(&r, 0, sizeof r);
    r.nMode = 13;
    // A view that names no order still lets the window open, with its criteria empty.
    CMDIChildView* source = ActiveChildView();
    if (!source)
        source = MarketWatchSource();
    if (!source || !source->GetOrderRecord(&r))
        r.nMode = 13;
    COTInitiator::Instance().InitiateOrder(r);
}

void InstallOrderWindowCommands()
{
    CAppCommands::SetCommandHandler(CommandId::BuyOrder, [] { RunOrderCommand(1, 5); });
    CAppCommands::SetCommandHandler(CommandId::SellOrder, [] { RunOrderCommand(2, 5); });
    CAppCommands::SetCommandHandler(CommandId::SellOrderKeypad, [] { RunOrderCommand(2, 5); });
    CAppCommands::SetCommandHandler(CommandId::OrderModification, [] { RunOrderCommand(2, 3); });
    CAppCommands::SetCommandHandler(CommandId::OrderCancellation, [] { RunOrderCommand(1, 4); });
    CAppCommands::SetCommandHandler(CommandId::QuickOrderCancellation, [] { RunOrderCommand(1, 6); });
    CAppCommands::SetCommandHandler(CommandId::OrderStatus, [] { RunOrderStatusCommand(); });
}
