// CMarketWatch: the context menu and its commands, the pane commands, the descriptor band,
// order data from the current row and portfolios made from rows. What other windows own is
// reached through the window services.
#include "marketwatch/CMarketWatch.h"

#include "marketwatch/CMwPriceRules.h"
#include "marketwatch/MarketWatchPeers.h"
#include "config/colours/CColorScheme.h"
#include "config/themes/CTheme.h"
#include "controls/CGridCtrl.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "core/CommandIds.h"
#include "hostcomm/HostMessage.h"
#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CMDIChild.h"
#include "shell/UtilityUi.h"
#include "shell/WindowServices.h"
#include "core/ORDER_INIT_DATA.h"
#include "core/WindowTypes.h"

#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <cstring>

using namespace mw;

namespace {

// A new market watch or pane takes the colours the user's scheme keeps for its number, and the
// state the current theme keeps for it.
void ColourNewestMarketWatch()
{
    CColorScheme scheme;
    scheme.CollectOpenWindows();
    scheme.ApplyToNewMarketWatch(7);
    CTheme().ApplyToNewMarketWatch(7);
}

// The frame numbers its views from 0 in the order they were added, which is not the pane number
// they show: a pane's tab is found by the pane of its view (-1 when it is not open here).
int ViewIdOfPane(CMDIChild* frame, int pane)
{
    for (int i = 0; frame && i < frame->GetTabCount(); ++i)
        if (auto* view = dynamic_cast<CMarketWatch*>(frame->GetTabView(i)); view && view->GetPaneNumber() == std::abs(pane))
            return frame->GetTabViewId(i);
    return -1;
}

void Put(char* dst, std::size_t width, const QString& text)
{
    std::memset(dst, 0, width);
    const QByteArray b = text.toLatin1();
    std::memcpy(dst, b.constData(), std::min<std::size_t>(width - 1, std::size_t(b.size())));
}

void PostToMainFrame(int command)
{
    if (gApp.m_pMainFrame && kz::IsWindow(gApp.m_pMainFrame->GetSafeHwnd()))
        kz::PostMessage(gApp.m_pMainFrame->GetSafeHwnd(), WM_COMMAND, WPARAM(command), 0);
}

} // namespace

// --- The context menu ----------------------------------------------------------------------------

QString CMarketWatch::RowDescription(int row) const
{
    QStringList parts;
    for (int c = col::Mkt; c <= col::SettlementDate; ++c)
        parts << m_pGrid->GetCellText(row, c);
    return parts.join(QLatin1Char(' '));
}

QMenu* CMarketWatch::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    const auto add = [this](QMenu* m, const QString& text, int id) {
        QAction* a = m->addAction(text);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnMenuCommand(id); });
        return a;
    };
    const bool selection = m_pGrid->GetSelStartRow() >= 0;
    if (selection)
        add(menu, QStringLiteral("&Copy"), kCmdCopy);
    add(menu, QStringLiteral("Select &All"), kCmdSelectAll);
    const auto ranges = [&](const QString& title, int base) {
        QMenu* sub = menu->addMenu(title);
        add(sub, QStringLiteral("&Full "), base);
        if (selection)
            add(sub, QStringLiteral("&Selected"), base + 1);
        add(sub, QStringLiteral("&Page"), base + 2);
    };
    ranges(QStringLiteral("&Export"), kCmdExportFull);
    add(menu, QStringLiteral("&Import"), kCmdImport);
    ranges(QStringLiteral("&Print"), kCmdPrintFull);
    menu->addSeparator();
    // The caption is offered while the frame is neither maximised nor minimised.
    if (CMDIChild* frame = GetParentFrame(); frame && !frame->isMaximized() && !frame->isMinimized())
        add(menu, (HasCaption() ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + QStringLiteral("Capt&ion"),
            kCmdCaption);
    add(menu, (AreGridLinesShown() ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + QStringLiteral("&Grid Lines"),
        kCmdGridLines);
    add(menu, QStringLiteral("System Config&uration"), kCmdSysConfig);
    add(menu, QStringLiteral("Set Columns to De&fault"), kCmdDefaultColumns);
    ranges(QStringLiteral("Create Portfolio"), kCmdPortfolioFull);

    if (m_nDescriptorRow >= 0 && m_nDescriptorRow < m_pGrid->GetRowCount() && GetRowToken(m_nDescriptorRow) != 0) {
        const QString d = RowDescription(m_nDescriptorRow);
        menu->addSeparator();
        add(menu, QStringLiteral("&View Details for ") + d, kCmdViewDetails);
        add(menu, QStringLiteral("Era&se ") + d, kCmdEraseRow);
        QMenu* sub = menu->addMenu(QStringLiteral("Transa&ct on ") + d);
        // Market by order is offered for the current security of the session (odd lot, auction).
        const QChar letter = PublishedMarketLetter();
        const bool mbo = letter == u'O' || letter == u'A';
        add(sub, QStringLiteral("&Buy Order"), kCmdBuy);
        add(sub, QStringLiteral("&Sell Order"), kCmdBuy + 1);
        add(sub, QStringLiteral("MB&P"), kCmdBuy + 2);
        if (mbo)
            add(sub, QStringLiteral("MB&O"), kCmdBuy + 3);
        add(sub, QStringLiteral("Ou&tstanding Orders"), kCmdBuy + (mbo ? 4 : 3));
    }

    menu->addSeparator();
    UtilityUi& util = ShellUtility();
    if (util.CountPanes() < kMaxPanes)
        add(menu, QStringLiteral("&New Market Watch"), kCmdNewWatch);
    QString name;
    const bool named = util.GetPaneName(m_nPane, name) && !name.isEmpty();
    if (named && GetParentFrame() && GetParentFrame()->AreTabsVisible())
        add(menu, QStringLiteral("&Rename ") + name, kCmdRename);
    if (named)
        add(menu, QStringLiteral("Completel&y Erase ") + name, kCmdErase);
    AddPaneMenus(menu);
    return menu;
}

void CMarketWatch::AddPaneMenus(QMenu* menu)
{
    UtilityUi& util = ShellUtility();
    const char* titles[3] = {"&Open Market Watch", "C&lose Market Watch", "&Delete Market Watch"};
    for (int k = 0; k < 3; ++k) {
        QList<std::pair<QString, int>> items;
        for (int i = 0; i < util.CountPanes(); ++i) {
            const int id = util.GetPaneIdAt(i);
            QString paneName;
            util.GetPaneName(id, paneName);
            const bool listed = k == 0 ? id < 0 : k == 1 ? id > 0 : !(id == m_nPane && Count() == 1);
            if (listed)
                items.append({QStringLiteral("&%1\t").arg(items.size() + 1) + paneName, kPaneCommandBase + 5 * k + i});
        }
        if (items.size() < (k == 1 ? 2 : 1))
            continue;
        QMenu* sub = menu->addMenu(QString::fromLatin1(titles[k]));
        for (const auto& [text, id] : items) {
            QAction* a = sub->addAction(text);
            a->setData(id);
            connect(a, &QAction::triggered, this, [this, id = id] { OnPaneCommand(id); });
        }
    }
}

void CMarketWatch::ShowContextMenu()
{
    QMenu* menu = BuildContextMenu();
    menu->exec(QCursor::pos());
    delete menu;
    const int row = m_pGrid->GetCurrentRow();
    if (row >= 0)
        m_pGrid->SetCurrentRow(row, 1);
}

void CMarketWatch::SelectForRange(int which)
{
    const int rows = m_pGrid->GetRowCount();
    if (which == 0) {
        m_pGrid->SelectRange(0, 0, rows - 1, kColumns - 1);
    } else if (which == 2) {
        // The rows the window shows now.
        int last = -1, column = -1;
        m_pGrid->HitTest(0, m_pGrid->viewport()->height() - 1, &last, &column, nullptr, nullptr, 1);
        if (last < 0)
            last = rows - 1;
        m_pGrid->SelectRange(m_pGrid->GetTopRow(), 0, std::max(last, m_pGrid->GetTopRow()), kColumns - 1);
    }
}

bool CMarketWatch::OnRangeCommand(int id)
{
    // Full watch, selection, current row: export, print and portfolio in turn.
    if (id >= kCmdExportFull && id <= kCmdExportFull + 2) {
        SelectForRange(id - kCmdExportFull);
        ExportToFile();
        if (id != kCmdExportFull + 1)
            m_pGrid->ClearSelection();
        return true;
    }
    if (id >= kCmdPrintFull && id <= kCmdPrintFull + 2) {
        PreviewRange(id == kCmdPrintFull ? -1 : id == kCmdPrintFull + 1 ? -3 : -2);
        return true;
    }
    if (id >= kCmdPortfolioFull && id <= kCmdPortfolioFull + 2) {
        SelectForRange(id - kCmdPortfolioFull);
        CreatePortfolio();
        if (id != kCmdPortfolioFull + 1)
            m_pGrid->ClearSelection();
        return true;
    }
    return false;
}

void CMarketWatch::PreviewRange(int bound)
{
    QStringList lines;
    m_pGrid->GetRangeText(&lines, bound, bound, bound, bound, 1, 1, QStringLiteral("   "));
    // The print view's report: title, end line, no column heading, then the rows; the user
    // sees it in the preview and prints it from there.
    lines.prepend(QString());
    lines.prepend(QStringLiteral("End of Market Watch"));
    lines.prepend(QStringLiteral("Market Watch"));
    // The watch's rows are wider than a portrait page: landscape A4, as the reports print.
    CKOVAPLUSApp::SetPrinterLandscape();
    if (kz::Printing* printing = kz::Service<kz::Printing>())
        printing->PreviewLines(lines, true);
}

void CMarketWatch::EraseRows(bool all)
{
    const int market = gApp.m_nCurrentMarket;
    const int lastRow = m_pGrid->GetRowCount() - 1;
    if (all) {
        if (kz::MessageBox(QStringLiteral("Do you want to erase this Market Watch"), QStringLiteral("KOVAZORA"),
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        for (int r = 0; r <= lastRow; ++r)
            ClearRow(r);
        SaveRows(0, lastRow, m_nPane, 0, 0, 0, 0, market);
        return;
    }
    if (m_nDescriptorRow < 0 || m_nDescriptorRow > lastRow)
        return;
    ClearRow(m_nDescriptorRow);
    SaveRows(PositionOfRow(m_nDescriptorRow), lastRow, m_nPane, 0, 0, 0, 0, market);
    PublishRowKey(m_pGrid->GetCurrentRow());
}

int CMarketWatch::OnMenuCommand(int id)
{
    if (OnRangeCommand(id))
        return 1;
    switch (id) {
    case kCmdCopy: m_pGrid->Copy(); return 1;
    case kCmdImport: OnImport(); return 1;
    case kCmdSelectAll:
        m_pGrid->SelectRange(0, 0, m_pGrid->GetRowCount() - 1, kColumns - 1);
        m_pGrid->viewport()->update();
        return 1;
    case kCmdGridLines:
        m_pGrid->SetGridLineColor(AreGridLinesShown() ? m_pGrid->GetBkColor() : m_Colours[GridLine], 0);
        m_pGrid->viewport()->update();
        return 1;
    case kCmdSysConfig:
        // The configuration opens on the appearance page with this market watch chosen.
        gApp.SelectColourPage(WindowType::MarketWatch, this);
        if (g_pTheApp)
            g_pTheApp->ShowSystemConfiguration();
        return 1;
    case kCmdDefaultColumns:
        m_pGrid->ApplyColumnLayout(QString());
        SetDefaultColumnWidths();
        return 1;
    case kCmdNewWatch:
        if (ShellUtility().CountPanes() >= kMaxPanes || !CanAddTab() || !AddTab(TRUE))
            kz::MessageBox(QString::fromLatin1(kMaxPanesText));
        else
            ColourNewestMarketWatch();
        return 1;
    case kCmdRename:
        // The frame edits this window's tab label in place; the text comes back through SetCaption.
        if (CMDIChild* frame = GetParentFrame())
            for (int i = 0; i < frame->GetTabCount(); ++i)
                if (frame->GetTabView(i) == this)
                    frame->StartTabRename(i);
        return 1;
    case kCmdErase: EraseRows(true); return 1;
    case kCmdViewDetails: ShowDescriptor(m_nDescriptorRow); return 1;
    case kCmdEraseRow: EraseRows(false); return 1;
    case kCmdTabs:
        if (AreTabsVisible())
            HideTabs(FALSE);
        else
            ShowTabs();
        return 1;
    case kCmdCaption: ToggleFrameCaption(0); return 1;
    case kCmdBuy: PostToMainFrame(CommandId::BuyOrder); return 1;
    case kCmdBuy + 1: PostToMainFrame(CommandId::SellOrder); return 1;
    case kCmdBuy + 2: PostToMainFrame(CommandId::MarketByPrice); return 1;
    case kCmdBuy + 3: {
        const QChar letter = PublishedMarketLetter();
        PostToMainFrame(letter == u'O' || letter == u'A' ? 7001 : CommandId::OutstandingOrders);
        return 1;
    }
    case kCmdBuy + 4: PostToMainFrame(CommandId::OutstandingOrders); return 1;
    default: return 0;
    }
}

int CMarketWatch::OnPaneCommand(int id)
{
    UtilityUi& util = ShellUtility();
    const int offset = id - kPaneCommandBase;
    if (offset < 0 || offset > 5 * 2 + util.CountPanes())
        return 0;
    const int k = offset / 5, i = offset % 5;
    if (k > 2 || i >= util.CountPanes())
        return 0;
    const int pane = util.GetPaneIdAt(i);
    QString name;
    util.GetPaneName(pane, name);
    switch (k) {
    case 0:
        SetPendingPaneName(name);
        if (!AddTab(TRUE))
            SetPendingPaneName(QString());
        else
            ColourNewestMarketWatch();
        return 1;
    case 1: {
        s_bClosingPane = true;
        StoreColumnLayout(gApp.m_nCurrentMarket);
        const int view = ViewIdOfPane(GetParentFrame(), pane);
        if (view < 0 || !RemoveTab(view, TRUE))
            s_bClosingPane = false;
        return 1;
    }
    default:
        if (kz::MessageBox(QStringLiteral("Do you want to delete this Market Watch \"%1\"?").arg(name),
                           QStringLiteral("KOVAZORA"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 1;
        s_bDeletingPane = true;
        const int view = ViewIdOfPane(GetParentFrame(), pane);
        if (view < 0 || !RemoveTab(view, TRUE)) {
            // The pane is not open: the file handler removes it at once.
            s_bDeletingPane = false;
            SaveRows(0, util.GetPaneRowCount(pane), std::abs(pane), 0, 1, 0, 0, gApp.m_nCurrentMarket);
        }
        return 1;
    }
}

// --- View details --------------------------------------------------------------------------------

int CMarketWatch::ShowDescriptor(int row)
{
    kz::SecurityDescriptors* descriptors = kz::Service<kz::SecurityDescriptors>();
    if (descriptors && m_nDescriptorShownRow >= 0)
        descriptors->Hide();
    m_nDescriptorShownRow = -1;
    if (row < 0 || row >= m_pGrid->GetRowCount() || GetRowToken(row) < 1)
        return 0;
    if (m_pGrid->GetCurrentRow() != row)
        m_pGrid->SetCurrentRow(row, 1);
    if (!descriptors)
        return 0;
    // A band 65 pixels high from the row's top, above the row when it would leave the grid.
    int left = 0, top = 0, hitRow = -1, column = -1;
    const QRect view = m_pGrid->viewport()->rect();
    int y = 0;
    for (; y < view.height(); y += 4) {
        m_pGrid->HitTest(1, y, &hitRow, &column, &left, &top, 1);
        if (hitRow == row)
            break;
    }
    const int rowHeight = m_pGrid->fontMetrics().height() + 2;
    QRect band(0, y, view.width(), kDescriptorHeight);
    const bool above = band.bottom() > view.bottom();
    if (above)
        band.moveTop(std::max(0, y - band.height() - rowHeight));
    if (m_pGrid->verticalScrollBar() && m_pGrid->verticalScrollBar()->isVisible())
        band.setWidth(band.width() - m_pGrid->verticalScrollBar()->width());
    const u32 token = GetRowToken(row);
    if (!descriptors->Show(m_pGrid, band, token, CMwPriceRules::IsZoraToken(token) ? 1 : 0))
        return 0;
    m_nDescriptorShownRow = row;
    m_bDescriptorAbove = above;
    return 1;
}

bool CMarketWatch::IsRowUnderDescriptor(int row) const
{
    if (m_nDescriptorShownRow < 0 || row < 0 || row >= m_pGrid->GetRowCount() || row == m_nDescriptorShownRow)
        return false;
    // The band covers this many rows next to its own row, below it or (near the grid's foot)
    // above it.
    const int rowHeight = std::max(1, m_pGrid->fontMetrics().height() + 2);
    const int span = (kDescriptorHeight + rowHeight - 1) / rowHeight;
    const int shown = PositionOfRow(m_nDescriptorShownRow), at = PositionOfRow(row);
    if (shown < 0 || at < 0)
        return false;
    return m_bDescriptorAbove ? (at < shown && at >= shown - span) : (at > shown && at <= shown + span);
}

void CMarketWatch::HideDescriptor()
{
    // The flag keeps a hide that the band's own going triggers from coming back here.
    static bool hiding = false;
    if (hiding || m_nDescriptorShownRow < 0)
        return;
    hiding = true;
    if (kz::SecurityDescriptors* descriptors = kz::Service<kz::SecurityDescriptors>())
        descriptors->Hide();
    m_nDescriptorShownRow = -1;
    hiding = false;
}

void CMarketWatch::OnEscapeKey()
{
    // Esc on the watch goes to the window in front of it: the last frame of the session's frame
    // order. A frame no longer shown leaves the order; a locked one (a depth window, the order
    // window) takes the key and leaves it; any other is told and stays.
    HWND last = nullptr;
    {
        auto lock = gApp.LockRegistry();
        if (gApp.m_FrameZOrder.isEmpty())
            return;
        last = gApp.m_FrameZOrder.last();
    }
    CMDIChild* frame = CMDIChild::FromHandle(last);
    if (!frame || !frame->isVisible()) {
        auto lock = gApp.LockRegistry();
        if (!gApp.m_FrameZOrder.isEmpty() && gApp.m_FrameZOrder.last() == last)
            gApp.m_FrameZOrder.removeLast();
        return;
    }
    if (frame->GetSavedFocusMode() == 1) {
        EscapeToLastFrame();
        return;
    }
    if (frame != GetParentFrame())
        if (CMDIChildView* view = frame->GetCurrentView(); view && view != this)
            ShellUtility().SendEscapeNotify(view, this);
}

void CMarketWatch::EscapeToLastFrame()
{
    // The locked window in front takes the Esc the user pressed on the watch and leaves the
    // frame order; the watch's own frame never takes it.
    HWND last = nullptr;
    {
        auto lock = gApp.LockRegistry();
        if (gApp.m_FrameZOrder.isEmpty())
            return;
        last = gApp.m_FrameZOrder.takeLast();
        if (gApp.m_FrameZOrder.isEmpty())
            gApp.m_bRestoreFocus = 1;
    }
    CMDIChild* frame = CMDIChild::FromHandle(last);
    if (!frame || frame == GetParentFrame() || !frame->isVisible() || frame->GetSavedFocusMode() != 1)
        return;
    if (CMDIChildView* view = frame->GetCurrentView(); view && view != this)
        ShellUtility().SendEscapeNotify(view, this);
}

// --- The session's current security --------------------------------------------------------------

void CMarketWatch::PublishRowKey(int row)
{
    if (row < 0 || row >= m_pGrid->GetRowCount())
        return;
    // Market type letter, instrument, symbol, series and settlement date at their fixed places,
    // each ended inside its place; an empty row leaves them empty.
    unsigned char record[sizeof gApp.m_SelectedSecurity] = {};
    const auto put = [&](std::size_t at, std::size_t width, int column) {
        const QByteArray bytes = m_pGrid->GetCellText(row, column).trimmed().toLatin1().left(qsizetype(width - 1));
        std::memcpy(record + at, bytes.constData(), std::size_t(bytes.size()));
    };
    put(0, 2, col::Mkt);
    put(2, 7, col::Instrument);
    put(9, 11, col::Symbol);
    put(20, 3, col::Series);
    put(23, 12, col::SettlementDate);
    std::memcpy(gApp.m_SelectedSecurity, record, sizeof record);
}

QChar CMarketWatch::PublishedMarketLetter()
{
    const char c = reinterpret_cast<const char*>(gApp.m_SelectedSecurity)[0];
    return c ? QChar::fromLatin1(c) : QChar();
}

// --- Order data from the current row -------------------------------------------------------------

bool CMarketWatch::GetOrderFields(int side, MWORDERFIELDS& out) const
{
    out = MWORDERFIELDS{};
    const int row = m_pGrid->GetCurrentRow();
    if (row < 0 || row >= m_pGrid->GetRowCount())
        return false;
    // The buy side takes the best sell, the sell side the best buy, as the row shows them.
    const bool buy = side != 2;
    out.quantity = m_pGrid->GetCellText(row, buy ? col::SellVol : col::BuyVol);
    out.price = m_pGrid->GetCellText(row, buy ? col::SellPrice : col::BuyPrice);
    const QString letter = m_pGrid->GetCellText(row, col::Mkt);
    // A spread row names no security the order window could take.
    if (letter == QString(CMwPriceRules::MarketTypeLetter(5)))
        return true;
    out.marketTypeLetter = letter;
    out.instrument = m_pGrid->GetCellText(row, col::Instrument);
    out.symbol = m_pGrid->GetCellText(row, col::Symbol);
    out.series = m_pGrid->GetCellText(row, col::Series);
    out.settlementDate = m_pGrid->GetCellText(row, col::SettlementDate);
    out.security = true;
    return true;
}

namespace {

template <std::size_t N>
void PutField(char (&field)[N], const QString& text)
{
    std::memset(field, 0, N);
    const QByteArray bytes = text.trimmed().toLatin1();
    std::memcpy(field, bytes.constData(), std::min<std::size_t>(std::size_t(bytes.size()), N - 1));
}

} // namespace

BOOL CMarketWatch::GetOrderRecord(ORDER_INIT_DATA* record)
{
    if (!record)
        return FALSE;
    // A buy takes the row's best sell, a sell its best buy.
    MWORDERFIELDS fields;
    if (!GetOrderFields(record->nSide == 2 ? 2 : 1, fields))
        return FALSE;
    // The order comes from a market watch row; callers that speak for another window set
    // their own source afterwards.
    record->nSource = 1;
    PutField(record->szQuantity, fields.quantity);
    PutField(record->szPrice, fields.price);
    if (!fields.security) {
        // A spread row names no security: the order starts from the placeholders. (The
        // spread contract of the row is not looked up: the row does not say which one it is.)
        std::memset(record->szBook, 0, sizeof record->szBook);
        std::memset(record->szInstrument, 0, sizeof record->szInstrument);
        std::memset(record->szSymbol, 0, sizeof record->szSymbol);
        std::memset(record->szSeries, 0, sizeof record->szSeries);
        std::memset(record->szExpiryDate, 0, sizeof record->szExpiryDate);
        std::memset(record->szStrikePrice, 0, sizeof record->szStrikePrice);
        std::memset(record->szOptionType, 0, sizeof record->szOptionType);
        return TRUE;
    }
    PutField(record->szBook, fields.marketTypeLetter);
    PutField(record->szInstrument, fields.instrument);
    PutField(record->szSymbol, fields.symbol);
    PutField(record->szSeries, fields.series);
    PutField(record->szExpiryDate, fields.settlementDate);
    return TRUE;
}

bool CMarketWatch::FillRecordFromRow(ORDER_INIT_DATA& record, u32 token) const
{
    if (token == 0)
        return false;
    int row = m_pGrid->GetCurrentRow();
    if (row < 0 || row >= m_pGrid->GetRowCount() || GetRowToken(row) != token) {
        row = -1;
        for (int r = 0; r < m_pGrid->GetRowCount() && row < 0; ++r)
            if (GetRowToken(r) == token)
                row = r;
    }
    if (row < 0)
        return false;
    const bool buy = record.nSide != 2;
    PutField(record.szQuantity, m_pGrid->GetCellText(row, buy ? col::SellVol : col::BuyVol));
    PutField(record.szPrice, m_pGrid->GetCellText(row, buy ? col::SellPrice : col::BuyPrice));
    return true;
}

u32 CMarketWatch::RecordToken(const ORDER_INIT_DATA& record) const
{
    const auto text = [](const char* field, std::size_t width) {
        return QString::fromLatin1(field, qsizetype(strnlen(field, width))).trimmed();
    };
    const QString symbol = text(record.szSymbol, sizeof record.szSymbol);
    if (symbol.isEmpty())
        return 0;
    MWSECURITYKEY key;
    Put(key.instrument, sizeof key.instrument, text(record.szInstrument, sizeof record.szInstrument));
    Put(key.symbol, sizeof key.symbol, symbol);
    Put(key.series, sizeof key.series, text(record.szSeries, sizeof record.szSeries));
    // "DDMMMYYYY"; empty, "-1" or a placeholder is no date.
    const QByteArray date = text(record.szExpiryDate, sizeof record.szExpiryDate).toUpper().toLatin1();
    const long long seconds = date.isEmpty() || date == "-1" ? 0 : UtilTime::ParseHostDateText(date.constData());
    key.settlementDate = seconds < 1 ? -1 : i32(seconds);
    // A decimal text; the key holds hundredths.
    const QString strike = text(record.szStrikePrice, sizeof record.szStrikePrice);
    bool ok = false;
    const double value = strike.toDouble(&ok);
    key.strikePrice = !ok || strike == QLatin1String("-1") || value <= 0 || value > 2.0e7 ? -1 : i32(value * 100.0 + 0.5);
    Put(key.optionType, sizeof key.optionType, text(record.szOptionType, sizeof record.szOptionType));
    ldb_security_info sec{};
    if (!LookupSecurity(key, &sec) || sec.token <= 0)
        return 0;
    return u32(sec.token);
}

bool CMarketWatch::FillRecordFromRow(ORDER_INIT_DATA& record) const
{
    const u32 token = RecordToken(record);
    return token != 0 && FillRecordFromRow(record, token);
}

int CMarketWatch::PassRowToOrderEntry()
{
    ORDER_INIT_DATA record{};
    record.nSide = 1;
    GetOrderRecord(&record);
    // A visible primary inquiry window takes the row's security itself.
    if (KzWindow* inquiry = gApp.GetTaskInfo(WindowType::ComInquiryWnd, 0).pWnd)
        if (auto* w = dynamic_cast<QWidget*>(inquiry); w && w->isVisible()) {
            inquiry->SendMessage(WM_INQUIRY_READY, 0, 0);
            return 1;
        }
    // The offline order sheet, while it is open, takes the row for the order it is making.
    if (!gApp.GetSingleInstance(SingleInstanceSlot::OfflineOrderEntry).pWnd)
        return 0;
    record.nSource = 2;
    record.nMode = 10;
    return kz::StartOrder(record) ? 1 : 0;
}

int CMarketWatch::OnRowDoubleClick(int row)
{
    if (m_pGrid->IsEditingRow())
        return 0;
    if (row >= 0 && row < m_pGrid->GetRowCount() && m_pGrid->GetCurrentRow() != row)
        m_pGrid->SetCurrentRow(row, 1);
    if (PassRowToOrderEntry())
        return 1;
    m_nDescriptorRow = row;
    return ShowDescriptor(row);
}

bool CMarketWatch::SelectRowSecurity()
{
    MWORDERFIELDS fields;
    const int row = m_pGrid->GetCurrentRow();
    if (!GetOrderFields(1, fields) || !fields.security || fields.symbol.trimmed().isEmpty() || GetRowToken(row) == 0)
        return false;
    // The selection record: market type letter, instrument, symbol, series and settlement date
    // at their fixed places, each NUL-ended inside its place.
    unsigned char record[sizeof gApp.m_SelectedSecurity] = {};
    const auto put = [&](std::size_t at, std::size_t width, const QString& text) {
        const QByteArray bytes = text.trimmed().toLatin1().left(qsizetype(width - 1));
        std::memcpy(record + at, bytes.constData(), std::size_t(bytes.size()));
    };
    put(0, 2, fields.marketTypeLetter);
    put(2, 7, fields.instrument);
    put(9, 11, fields.symbol);
    put(20, 3, fields.series);
    put(23, 12, fields.settlementDate);
    std::memcpy(gApp.m_SelectedSecurity, record, sizeof record);
    return true;
}

// --- Portfolios ----------------------------------------------------------------------------------

std::vector<MWPORTFDATA> CMarketWatch::CollectPortfolioEntries() const
{
    std::vector<MWPORTFDATA> out;
    int r1 = m_pGrid->GetSelStartRow(), r2 = m_pGrid->GetSelEndRow();
    if (r1 < 0 || r2 < 0 || m_pGrid->GetSelStartCol() < 0 || m_pGrid->GetSelEndCol() < 0)
        return out;
    if (r1 > r2)
        std::swap(r1, r2);
    CKovaPlusDB* db = GetKovaPlusDB();
    for (int p = r1; p <= std::min(r2, m_pGrid->GetRowCount() - 1); ++p) {
        const int row = RowAtPosition(p);
        const QString letter = m_pGrid->GetCellText(row, col::Mkt);
        // Auction rows never go into a portfolio.
        if (row < 0 || letter.isEmpty() || letter == QStringLiteral("A"))
            continue;
        MWSECURITYKEY key;
        Put(key.instrument, sizeof key.instrument, m_pGrid->GetCellText(row, col::Instrument).left(6));
        Put(key.symbol, sizeof key.symbol, m_pGrid->GetCellText(row, col::Symbol).left(10));
        Put(key.series, sizeof key.series, m_pGrid->GetCellText(row, col::Series).left(2));
        if (InstrumentCode(QString::fromLatin1(key.instrument)) >= 51) {
            const QByteArray date = m_pGrid->GetCellText(row, col::SettlementDate).toLatin1();
            const long long seconds = UtilTime::ParseHostDateText(date.constData());
            key.settlementDate = seconds > 0 ? i32(seconds) : -1;
        }
        ldb_security_info sec{};
        if (!db || !LookupSecurity(key, &sec))
            continue;
        MWPORTFDATA e;
        e.token = sec.token;
        e.marketTypeLetter = letter;
        e.instrument = InstrumentNameOf(sec);
        e.symbol = QString::fromLatin1(sec.symbol, int(strnlen(sec.symbol, sizeof sec.symbol)));
        e.series = QString::fromLatin1(sec.series, int(strnlen(sec.series, sizeof sec.series)));
        e.settlementDate = sec.expiry_date;
        e.strikePrice = sec.strike_price;
        e.optionType = QString::fromLatin1(sec.option_type, int(strnlen(sec.option_type, sizeof sec.option_type)));
        e.name = QString::fromLatin1(sec.company_name, int(strnlen(sec.company_name, sizeof sec.company_name)));
        out.push_back(e);
    }
    return out;
}

int CMarketWatch::CreatePortfolio()
{
    const std::vector<MWPORTFDATA> entries = CollectPortfolioEntries();
    if (entries.empty()) {
        kz::MessageBox(QString::fromLatin1(kNoPortfolioRowsText));
        return 0;
    }
    // The security list is opened when there is none; without one the entries are dropped.
    const auto securityList = [] {
        KzWindow* list = gApp.GetTaskInfo(WindowType::SecurityList, 0).pWnd;
        return list && list->IsWindow() ? list : nullptr;
    };
    KzWindow* list = securityList();
    if (!list && gApp.m_pMainFrame && kz::IsWindow(gApp.m_pMainFrame->GetSafeHwnd())) {
        kz::SendMessage(gApp.m_pMainFrame->GetSafeHwnd(), WM_COMMAND, WPARAM(CommandId::SecurityList), 0);
        list = securityList();
    }
    if (!list)
        return 0;
    HGLOBAL block = PortfolioBlock(entries);
    if (!block)
        return 0;
    list->SendMessage(WM_SECURITY_LIST_PORTFOLIO, WPARAM(entries.size()), reinterpret_cast<LPARAM>(block));
    kz::GlobalFree(block);
    return 1;
}

HGLOBAL CMarketWatch::PortfolioBlock(const std::vector<MWPORTFDATA>& entries)
{
    const std::size_t size = kPortfolioEntrySize * entries.size();
    HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(size));
    auto* bytes = static_cast<uint8_t*>(kz::GlobalLock(block));
    if (!bytes) {
        kz::GlobalFree(block);
        return nullptr;
    }
    std::memset(bytes, 0, size);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MWPORTFDATA& e = entries[i];
        uint8_t* at = bytes + kPortfolioEntrySize * i;
        hostmsg::ByteWriter out(at, kPortfolioEntrySize);
        out.I32(0, e.token).I32(28, e.settlementDate).I32(32, e.strikePrice).I16(40, e.caLevel);
        Put(reinterpret_cast<char*>(at + 4), 2, e.marketTypeLetter);
        Put(reinterpret_cast<char*>(at + 6), 7, e.instrument);
        Put(reinterpret_cast<char*>(at + 13), 11, e.symbol);
        Put(reinterpret_cast<char*>(at + 24), 4, e.series);
        Put(reinterpret_cast<char*>(at + 36), 4, e.optionType);
        Put(reinterpret_cast<char*>(at + 42), 26, e.name);
    }
    kz::GlobalUnlock(block);
    return block;
}

// --- Index values --------------------------------------------------------------------------------

void CMarketWatch::LoadIndexTokens()
{
    m_arrIndexTokens.clear();
    if (CKovaPlusDB* db = GetKovaPlusDB())
        if (db->GetAllIndexTokens(m_arrIndexTokens) != 0)
            m_arrIndexTokens.clear();
}

int CMarketWatch::OnIndexData(const unsigned char* message, std::size_t length)
{
    constexpr std::size_t kCountAt = hostmsg::kOffBody, kRecordsAt = kCountAt + 2, kRecordSize = 72, kNameWidth = 21;
    hostmsg::ByteReader in(message, length);
    if (!message || length < kRecordsAt || hostmsg::GetErrorCode(message) != 0 || !in.Has(kCountAt, 2))
        return 0;
    const int declared = in.I16(kCountAt);
    // A message of more than fifteen indexes is handled from its sixteenth record on; the count
    // is never trusted beyond the whole records the bytes hold.
    const int count = std::min<int>(std::max(declared, 0), int((length - kRecordsAt) / kRecordSize));
    const int first = declared > 15 ? 15 : 0;
    for (int i = first; i < count; ++i) {
        const char* name = reinterpret_cast<const char*>(message + kRecordsAt + std::size_t(i) * kRecordSize);
        std::string text(name, strnlen(name, kNameWidth));
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        for (const auto& [index, token] : m_arrIndexTokens) {
            if (index != text || m_nDescriptorShownRow < 0)
                continue;
            // A row of the index's underlying that the band covers (or the band's own row)
            // takes the band away.
            const int visited = VisitedRowCount();
            for (int p = 0; p < visited && m_nDescriptorShownRow >= 0; ++p) {
                const int row = RowAtPosition(p);
                if (row >= 0 && m_pGrid->GetRowData(row, slot::Underlying) == token &&
                    (row == m_nDescriptorShownRow || IsRowUnderDescriptor(row)))
                    HideDescriptor();
            }
        }
    }
    return std::max(count - first, 0);
}

// --- Securities from the security list ---------------------------------------------------------

namespace {

void CopyFixed(char* dst, std::size_t width, const char* src, std::size_t srcWidth)
{
    std::memset(dst, 0, width);
    std::memcpy(dst, src, std::min(width - 1, strnlen(src, srcWidth)));
}

// The key of a stored security, as the security list's rows name it. A record stored without an
// instrument name is keyed by its market's instrument, as a typed row would be: the empty name
// alone could find the other market's security of the same symbol and series.
MWSECURITYKEY KeyOfSecurity(const ldb_security_info& sec)
{
    MWSECURITYKEY key;
    const QByteArray instrument = CMarketWatch::InstrumentNameOf(sec).toLatin1();
    CopyFixed(key.instrument, sizeof key.instrument, instrument.constData(), std::size_t(instrument.size()));
    CopyFixed(key.symbol, sizeof key.symbol, sec.symbol, sizeof sec.symbol);
    CopyFixed(key.series, sizeof key.series, sec.series, sizeof sec.series);
    key.settlementDate = sec.expiry_date;
    key.strikePrice = sec.strike_price;
    CopyFixed(key.optionType, sizeof key.optionType, sec.option_type, sizeof sec.option_type);
    key.caLevel = sec.contract_qualifier;
    return key;
}

} // namespace

std::vector<std::pair<i32, int>> CMarketWatch::SecurityListItems(bool listed)
{
    std::vector<std::pair<i32, int>> items;
    KzWindow* list = gApp.GetTaskInfo(WindowType::SecurityList, 0).pWnd;
    if (!list || !list->IsWindow())
        return items;
    auto* block = reinterpret_cast<HGLOBAL>(list->SendMessage(WM_SECURITY_LIST_ITEMS, listed ? 1 : 0, 0));
    if (!block)
        return items;
    CUtilBlocks::ConsumeDataBlock(0, reinterpret_cast<LPARAM>(block), [&](const unsigned char* data, std::size_t size) {
        hostmsg::ByteReader in(data, size);
        // The count is the sender's word; the block's own size bounds what is read.
        const std::size_t count = std::min<std::size_t>(in.U32(0), size < 4 ? 0 : (size - 4) / kSecurityListItemSize);
        for (std::size_t i = 0; i < count && in.Ok(); ++i) {
            const std::size_t at = 4 + kSecurityListItemSize * i;
            items.emplace_back(in.I32(at), int(in.I16(at + 4)) + 1);
        }
    });
    return items;
}

int CMarketWatch::OnAddSecurityListItems(bool listed)
{
    return AddSecurityItems(SecurityListItems(listed), listed);
}

std::vector<std::pair<i32, int>> CMarketWatch::DroppedSecurityItems(const QMimeData* data)
{
    std::vector<std::pair<i32, int>> items;
    if (!data || !data->hasFormat(QLatin1String(kSecurityRowsMimeType)))
        return items;
    // The drag's word: whole 6-byte entries only, and no more than a watch has rows.
    const QByteArray bytes = data->data(QLatin1String(kSecurityRowsMimeType));
    const std::size_t count = std::min<std::size_t>(std::size_t(bytes.size()) / kSecurityListItemSize, kMaxRowPosition);
    hostmsg::ByteReader in(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
    for (std::size_t i = 0; i < count && in.Ok(); ++i) {
        const std::size_t at = kSecurityListItemSize * i;
        const int typeIndex = in.I16(at + 4);
        if (typeIndex < 0 || typeIndex > 2)
            continue;
        items.emplace_back(in.I32(at), typeIndex + 1);
    }
    return items;
}

int CMarketWatch::OnSecurityRowsDropped(const QMimeData* data, const QPoint& gridPos)
{
    const auto items = DroppedSecurityItems(data);
    if (items.empty())
        return 0;
    // The securities land from the row they were dropped on. They are added after the drop, so
    // that a message the adding shows does not run inside the drag.
    int row = -1, column = -1;
    m_pGrid->HitTest(gridPos.x(), gridPos.y(), &row, &column, nullptr, nullptr, 1);
    QPointer<CMarketWatch> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, items, row] {
            if (!self)
                return;
            if (!self->m_pGrid->IsEditingRow() && row >= 0 && row < self->m_pGrid->GetRowCount())
                self->m_pGrid->SetCurrentRow(row, 1);
            self->AddSecurityItems(items, false);
        },
        Qt::QueuedConnection);
    return int(items.size());
}

int CMarketWatch::AddSecurityItems(const std::vector<std::pair<i32, int>>& items, bool listed)
{
    if (m_pGrid->IsEditingRow())
        m_pGrid->EndRowEdit(0);
    m_bDuplicateShown = 0;
    int row = m_pGrid->GetCurrentRow();
    if (row < 0 || row >= m_pGrid->GetRowCount())
        row = RowAtPosition(0);
    if (listed)
        m_bAddIdle = 0;
    CKovaPlusDB* db = GetKovaPlusDB();
    int added = 0;
    for (const auto& [token, type] : items) {
        ldb_security_info sec{};
        // A row whose security has left the security master takes no row of the watch.
        if (!db || db->GetSecurityInfo(token, &sec) != 0)
            continue;
        if (AddSecurity(KeyOfSecurity(sec), row, type, 1, 0, 1, 0) == -2)
            break;
        ++added;
        const int position = PositionOfRow(row);
        if (position >= kMaxRowPosition - 1) {
            kz::MessageBox(QString::fromLatin1(kRowLimitText));
            break;
        }
        const int next = RowAtPosition(position + 1);
        if (next < 0)
            break;
        row = next;
        m_pGrid->SetCurrentRow(row, 1);
    }
    m_bDuplicateShown = 0;
    if (listed)
        m_bAddIdle = 1;
    return added;
}

int CMarketWatch::FocusSecurityRow(const unsigned char* record, std::size_t size)
{
    if (!record || size < kSecurityTextRecordSize)
        return -1;
    const auto text = [record](std::size_t at, std::size_t width) {
        const char* p = reinterpret_cast<const char*>(record) + at;
        return QString::fromLatin1(p, qsizetype(strnlen(p, width))).trimmed();
    };
    // The 52-byte record: letter 2, instrument 7, symbol 11, series 3, settlement date 12,
    // strike 11, option type 3, corporate-action level 3, each a NUL-terminated text.
    const QString letter = text(0, 2);
    MWSECURITYKEY key;
    Put(key.instrument, sizeof key.instrument, text(2, 7));
    Put(key.symbol, sizeof key.symbol, text(9, 11));
    Put(key.series, sizeof key.series, text(20, 3));
    const QByteArray date = text(23, 12).toUpper().toLatin1();
    const long long seconds = date.isEmpty() ? 0 : UtilTime::ParseHostDateText(date.constData());
    key.settlementDate = seconds < 1 ? -1 : i32(seconds);
    const int strike = text(35, 11).toInt();
    key.strikePrice = strike == 0 ? -1 : strike;
    Put(key.optionType, sizeof key.optionType, text(46, 3));
    key.caLevel = i16(text(49, 3).toInt());
    ldb_security_info sec{};
    if (!LookupSecurity(key, &sec))
        return -1;
    for (int row = 0; row < m_pGrid->GetRowCount(); ++row)
        if (GetRowToken(row) == u32(sec.token) && m_pGrid->GetCellText(row, col::Mkt) == letter) {
            m_pGrid->SetCurrentRow(row, 1);
            return row;
        }
    return -1;
}
