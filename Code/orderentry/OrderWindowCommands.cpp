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
    auto* watch = dynamic_cast<CMarketWatch*>(gApp.GetTaskInfo(WindowType::MarketWatch, 0).pWnd);
    if (!watch || !watch->GetGrid())
        return false;
    CGridCtrl* grid = watch->GetGrid();
    int row = grid->GetCurrentRow();
    if (row < 0)
        row = 0;
    if (watch->GetRowToken(row) == 0)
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
    r.nMarket = static_cast<i16>(watch->GetRowToken(row) >= 150001 ? 1 : 0);
    return true;
}

void RunOrderCommand(int side, int mode)
{
    ORDER_INIT_DATA r;
    std::memset(&r, 0, sizeof r);
    r.nSide = static_cast<i16>(side);
    r.nMode = static_cast<i16>(mode);
    if (mode == 5)
        FormatMarketRecord(r);
    // The initiator is made on first use and lives for the whole run.
    COTInitiator::Instance().InitiateOrder(r);
}

namespace {

// The view the order status command asks for its order: the active task window's, or the first
// market watch's when no task window is in front.
CMDIChildView* OrderStatusSource()
{
    QMdiArea* area = CMdiHost::Get() ? CMdiHost::Get()->GetMdiArea() : nullptr;
    if (auto* child = dynamic_cast<CMDIChild*>(area ? area->activeSubWindow() : nullptr))
        if (child->isVisible() && child->GetCurrentView())
            return child->GetCurrentView();
    auto* watch = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::MarketWatch, 0).pWnd);
    if (watch)
        watch->SetRestoreFocus(1);
    return watch;
}

} // namespace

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
    CMDIChildView* source = OrderStatusSource();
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
