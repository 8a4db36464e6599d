// The orders on the outstanding orders window: the selected row, the orders it hands to the
// order window, and the keys that walk the rows.
#include "inquiries/COSOrdersWindow.h"
#include "inquiries/COSOrdersWindowShared.h"

#include "inquiries/COSOrdersReport.h"
#include "orderentry/OrderWindowCommands.h"
#include "platform/KzKeys.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "shell/UtilityUi.h"

#include <QKeyEvent>
#include <QTableWidget>

#include <cstring>

using namespace kz::osorderswindow;

void COSOrdersWindow::SelectRow(int side, int row)
{
    const int s = side == 1 ? 0 : 1;
    m_pGrid[1 - s]->setCurrentCell(-1, -1);
    m_pGrid[1 - s]->clearSelection();
    m_pGrid[s]->setCurrentCell(row, 0);
    m_pGrid[s]->selectRow(row);
}

const RECORD_DATA* COSOrdersWindow::SelectedRow(int* side) const
{
    for (int s = 0; s < 2; ++s) {
        const int row = m_pGrid[s]->currentRow();
        const int count = s == 0 ? m_Page.BuyCount : m_Page.SellCount;
        if (row >= 0) {
            if (side)
                *side = s + 1;
            // A blank row of the grid has no order.
            return row < count ? &(s == 0 ? m_Page.BuyRows : m_Page.SellRows)[row] : nullptr;
        }
    }
    return nullptr;
}

double COSOrdersWindow::SelectedOrderNo() const
{
    const RECORD_DATA* row = SelectedRow(nullptr);
    return row ? row->OrderNo : 0;
}
void COSOrdersWindow::OnOrderAction(int action)
{
    if (!m_bShowingOrders)
        return;
    if (m_pGrid[0]->currentRow() < 0 && m_pGrid[1]->currentRow() < 0)
        SelectRow(1, 0);
    ORDER_INIT_DATA r;
    std::memset(&r, 0, sizeof r);
    r.dOrderNumber = SelectedOrderNo();
    r.nMode = static_cast<i16>(action);
    r.nMarket = static_cast<i16>(m_nMarket);
    r.nSource = 0;
    HandOn(r);
    // The list keeps the keyboard, so the cursor keys go on walking the orders for the order window.
    const int grid = m_pGrid[0]->currentRow() >= 0 ? 0 : 1;
    m_pGrid[grid]->setFocus(Qt::OtherFocusReason);
    m_pGrid[grid]->scrollToItem(m_pGrid[grid]->item(m_pGrid[grid]->currentRow(), 0));
}

void COSOrdersWindow::CancelSelectedOrder()
{
    if (!m_bShowingOrders)
        return;
    if (m_pGrid[0]->currentRow() < 0 && m_pGrid[1]->currentRow() < 0)
        SelectRow(1, 0);
    const double orderNo = SelectedOrderNo();
    if (orderNo == 0 || m_nMarket != 1)
        return;
    // The order leaves without the order window's form: the user confirms it here first.
    const QString question = QStringLiteral("Cancel order %1 ?").arg(QString::asprintf("%.0f", orderNo));
    if (kz::MessageBox(question, QStringLiteral("KOVAZORA"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    ORDER_INIT_DATA r;
    std::memset(&r, 0, sizeof r);
    r.dOrderNumber = orderNo;
    r.nMode = 4;
    r.nMarket = 1;
    r.bSubmitAtOnce = 1;
    HandOn(r);
}

void COSOrdersWindow::StartOrderFromRow(int side, int row, bool doubleClick)
{
    if (!m_bShowingOrders)
        return;
    SelectRow(side, row);
    ORDER_INIT_DATA r;
    std::memset(&r, 0, sizeof r);
    r.dOrderNumber = SelectedOrderNo();
    r.nMarket = static_cast<i16>(m_nMarket);
    r.nMode = 4;
    // The order window keeps the action it has for records from a click on this window.
    r.nSource = 14;
    HandOn(r);
    if (!doubleClick)
        m_pGrid[side == 1 ? 0 : 1]->setFocus();
}

void COSOrdersWindow::MarkCancelled(double orderNo)
{
    if (!m_bShowingOrders)
        return;
    for (int s = 0; s < 2; ++s) {
        const int count = s == 0 ? m_Page.BuyCount : m_Page.SellCount;
        const RECORD_DATA* rows = s == 0 ? m_Page.BuyRows : m_Page.SellRows;
        for (int r = 0; r < count && r < 4; ++r) {
            if (rows[r].OrderNo != orderNo)
                continue;
            m_pGrid[s]->setItem(r, COSOrdersReport::kColumns - 1, new QTableWidgetItem(QStringLiteral("CXL")));
            return;
        }
    }
}

void COSOrdersWindow::GetCriteriaSymbolSeries(char* symbol, char* series) const
{
    const INQUIRY_CRITERIA& c = m_Criteria[0];
    std::memcpy(symbol, c.symbol, strnlen(c.symbol, sizeof c.symbol - 1));
    symbol[strnlen(c.symbol, sizeof c.symbol - 1)] = 0;
    std::memcpy(series, c.series, strnlen(c.series, sizeof c.series - 1));
    series[strnlen(c.series, sizeof c.series - 1)] = 0;
}

BOOL COSOrdersWindow::GetOrderRecord(ORDER_INIT_DATA* record)
{
    auto* r = static_cast<ORDER_INIT_DATA*>(record);
    r->dOrderNumber = SelectedOrderNo();
    r->nSource = 10;
    r->nMarket = 1;
    const INQUIRY_CRITERIA& c = m_Criteria[0];
    PutText(r->szInstrument, c.instrument);
    PutText(r->szSymbol, c.symbol);
    PutText(r->szSeries, c.series);
    PutText(r->szExpiryDate, c.settlementDate);
    if (r->nMode == 5)
        FormatMarketRecord(*r); // the first market watch completes a new order's record
    return TRUE;
}
bool COSOrdersWindow::HandleKey(int qtKey, bool keypad)
{
    if (!m_bShowingOrders)
        return false;
    if (const int pagingKey = PagingKeyOf(qtKey)) {
        OnPageKey(pagingKey);
        return true;
    }
    switch (qtKey) {
    case Qt::Key_Delete: CancelSelectedOrder(); return true;
    case Qt::Key_Escape:
        // An open order window is closed first; the list stays for the next order. Without one
        // the window is put away, back at its criteria for the next opening.
        if (SendOrderKey(VK_ESCAPE, nullptr)) {
            SetResizeLock(1);
        } else {
            CMDIChildView::CloseTask();
            CloseTask();
        }
        return true;
    case Qt::Key_Left: MoveSelection(VK_LEFT); return true;
    case Qt::Key_Up: MoveSelection(VK_UP); return true;
    case Qt::Key_Right: MoveSelection(VK_RIGHT); return true;
    case Qt::Key_Down: MoveSelection(VK_DOWN); return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // To the other grid's first row.
        const int to = m_pGrid[0]->currentRow() >= 0 ? 1 : 0;
        SelectRow(to + 1, 0);
        m_pGrid[to]->setFocus(Qt::TabFocusReason);
        return true;
    }
    case Qt::Key_Enter:
    case Qt::Key_Return:
        // Only the keypad's Enter submits the order window's form from here.
        if (!keypad)
            return false;
        SetResizeLock(1);
        SendOrderKey(VK_RETURN, nullptr);
        return true;
    default:
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
            SetResizeLock(1);
            SendOrderKey(qtKey, nullptr);
            return true;
        }
        return false;
    }
}

bool COSOrdersWindow::SendOrderKey(int key, const double* orderNo)
{
    CMDIChildView* order = ShellUtility().GetTopWindowOfType(WindowType::OrderWindow);
    if (!order || !order->isVisible())
        return false;
    // Sent, not posted: the order number lives on the sender's stack only for this call.
    order->SendMessage(WM_ORDER_KEY, WPARAM(key), reinterpret_cast<LPARAM>(orderNo));
    return true;
}

int COSOrdersWindow::LastFilledRow(int grid) const
{
    int last = -1;
    for (int row = 0; row < 4 && RowOrderNo(grid, row) != 0; ++row)
        last = row;
    return last;
}

double COSOrdersWindow::RowOrderNo(int grid, int row) const
{
    const int count = grid == 0 ? m_Page.BuyCount : m_Page.SellCount;
    if (row < 0 || row >= count || row >= 4)
        return 0;
    return (grid == 0 ? m_Page.BuyRows : m_Page.SellRows)[row].OrderNo;
}

bool COSOrdersWindow::MoveSelection(int key)
{
    if (!m_bShowingOrders)
        return false;
    const int lastBuy = LastFilledRow(0), lastSell = LastFilledRow(1);
    int grid = 0, row = m_pGrid[0]->currentRow();
    if (row < 0) {
        grid = 1;
        row = m_pGrid[1]->currentRow();
    }
    if (row < 0) {
        // Nothing selected yet: the first buy row is where the cursor starts.
        SelectRow(1, 0);
        return true;
    }
    int toGrid = grid, toRow = row;
    switch (key) {
    case VK_LEFT:
        if (grid != 1 || lastBuy < 0)
            return false;
        toGrid = 0;
        toRow = 0;
        break;
    case VK_RIGHT:
        if (grid != 0 || lastSell < 0)
            return false;
        toGrid = 1;
        toRow = 0;
        break;
    case VK_UP:
        if (row == 0 && grid == 1) {
            if (lastBuy < 0)
                return false;
            toGrid = 0;
            toRow = lastBuy;
        } else if (row == 0) {
            if (lastSell < 0)
                return false;
            toGrid = 1;
            toRow = 0;
        } else {
            toRow = row - 1;
        }
        break;
    case VK_DOWN:
        if (grid == 0 && row == lastBuy) {
            if (lastSell < 0)
                return false;
            toGrid = 1;
            toRow = 0;
        } else if (grid == 1 && row == lastSell) {
            if (lastBuy < 0)
                return false;
            toGrid = 0;
            toRow = 0;
        } else if (row < 3) {
            toRow = row + 1;
        } else {
            return false;
        }
        break;
    default: return false;
    }
    const double orderNo = RowOrderNo(toGrid, toRow);
    if (orderNo == 0)
        return false;
    SendOrderKey(key, &orderNo);
    SelectRow(toGrid + 1, toRow);
    if (toGrid == grid) {
        m_pGrid[toGrid]->scrollToItem(m_pGrid[toGrid]->item(toRow, 0));
        m_pGrid[toGrid]->setFocus(Qt::OtherFocusReason);
    }
    return true;
}
void COSOrdersWindow::keyPressEvent(QKeyEvent* e)
{
    if (HandleKey(e->key(), e->modifiers() & Qt::KeypadModifier))
        return;
    CComInquiryWnd::keyPressEvent(e);
}
bool COSOrdersWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A grid given another width (the frame's work area changed) shares it out again among its
    // columns; the new width inside its frame, before the grid lays out its viewport.
    if (event->type() == QEvent::Resize)
        for (int s = 0; s < 2; ++s)
            if (watched == m_pGrid[s])
                NarrowColumns(s, static_cast<QResizeEvent*>(event)->size().width() - 2 * m_pGrid[s]->frameWidth());
    if (event->type() == QEvent::KeyPress && (watched == m_pGrid[0] || watched == m_pGrid[1]))
        if (const auto* key = static_cast<QKeyEvent*>(event); HandleKey(key->key(), key->modifiers() & Qt::KeypadModifier))
            return true;
    return CComInquiryWnd::eventFilter(watched, event);
}
