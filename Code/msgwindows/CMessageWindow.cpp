/*
 * The message strip window keeps a bounded history of incoming market message lines and shows them
 * newest at the bottom in a one-column grid. It keeps the user's scroll position and offers copy,
 * export, print, filter and configuration menus. Lines arrive as WM_MESSAGE_LINE in OnMessageLine,
 * which stores them in m_Ring and m_History. It then adds rows to the grid one by one, or rebuilds
 * the grid with ClearMessageLines followed by RefreshMessageLines; a refresh first merges any
 * lines the ring was reloaded with. m_arrShown holds the shown texts newest first for LinesOfRows.
 * While m_bRedrawing is set, scroll changes made by the code do not replace the remembered
 * position, and while a download runs neither redraw path does anything.
 */
#include "msgwindows/CMessageWindow.h"
#include "hostmsg/CMessageServer.h"

#include "msgwindows/CMessageOutput.h"
#include "msgwindows/COnLineFilterDlg.h"
#include "controls/ControlNotify.h"
#include "core/ORDER_INIT_DATA.h"
#include "shell/CAppFactory.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CMDIChild.h"
#include "session/IMessageLines.h"
#include "shell/UtilityUi.h"
#include "platform/KzMessageBoxUi.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <optional>
#include <cstring>
#include <vector>

namespace {

// The market whose text colour a row shows.
constexpr int kRowMarketRole = Qt::UserRole + 1;
// The longest text taken from one line: the ring's character width less one.
constexpr int kMaxLineText = MESSAGE_WINDOW_RING::kChars - 1;

} // namespace

// Fills the record from the first market watch and marks it as coming from this window. With no
// watch or no record it still returns TRUE and leaves the record as it was.
BOOL CMessageWindow::GetOrderRecord(ORDER_INIT_DATA* record)
{
    CMDIChildView* watch = ShellUtility().GetFirstMarketWatch();
    if (!watch || !record)
        return TRUE;
    watch->GetOrderRecord(record);
    record->nSource = kOrderSource;
    SetRestoreFocus(1);
    return TRUE;
}

// Only indexes 0 and 1, the two registered message windows, have a filter, and it comes from the
// first message server.
COnLineFilter* CMessageWindow::GetOnLineFilter(int kind)
{
    if (kind != 0 && kind != 1)
        return nullptr;
    CMessageServer* server = CMessageServer::GetFirst();
    return server ? server->GetOnLineFilter(kind) : nullptr;
}

CMessageWindow::CMessageWindow()
{
    SetWindowType(kWindowType);
    m_pGrid = CMessageOutput::NewLineGrid(this, kGridRows, QStringLiteral("MessageLines"));
    m_pGrid->setShowGrid(false);
    // Two whole lines fill the 36-pixel strip: no frame, and no horizontal bar taking a line's room.
    m_pGrid->setFrameShape(QFrame::NoFrame);
    m_pGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_pGrid->setWordWrap(false);
    m_pGrid->verticalHeader()->setMinimumSectionSize(1);
    m_pGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed height: at least 16 pixels and at least the font height plus one.
    m_pGrid->verticalHeader()->setDefaultSectionSize(std::max(16, m_pGrid->fontMetrics().height() + 1));
    for (int r = 0; r < kGridRows; ++r)
        SetRow(r, QString(), 0, false);
    ApplyColours();
    // Grid key presses reach OnGridKey through eventFilter before the grid handles them itself.
    m_pGrid->installEventFilter(this);
    // Each scroll-bar move records the position, so a later redraw can put the same line back at
    // the top.
    connect(m_pGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { NoteScrollPosition(); });
}

CMessageWindow::~CMessageWindow() = default;

// Returns true for the keys it uses; any other key goes on to the base class's filter.
bool CMessageWindow::OnGridKey(int key)
{
    switch (key) {
    case Qt::Key_Escape: CloseTask(); return true;
    // The paging keys move the lines in sight, not a cursor: a page back or on, the day's first
    // line, the newest.
    case Qt::Key_PageUp: m_pGrid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub); return true;
    case Qt::Key_PageDown: m_pGrid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
    case Qt::Key_Home: m_pGrid->scrollToTop(); return true;
    case Qt::Key_End: m_pGrid->scrollToBottom(); return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // StepTab may move focus, so the widget that had focus gets it back and later arrow keys
        // still reach the same place.
        QWidget* had = QApplication::focusWidget();
        StepTab(key == Qt::Key_Up ? -1 : 1, TRUE);
        if (had)
            had->setFocus();
        return true;
    }
    default: return false;
    }
}

bool CMessageWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pGrid && event->type() == QEvent::KeyPress &&
        OnGridKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return CMDIChildView::eventFilter(watched, event);
}

bool CMessageWindow::DownloadInProgress()
{
    // Both redraw paths check this flag; while it is set, lines are only stored.
    return gApp.m_bMsgDownloadInProgress.load() != 0;
}

void CMessageWindow::GetDefaultPlacement()
{
    // The message windows are placed by the frame's own layout code.
}

void CMessageWindow::resizeEvent(QResizeEvent* e)
{
    CMDIChildView::resizeEvent(e);
    if (!m_pGrid)
        return;
    // The grid fills the whole view, and the row height is shared among the visible rows. For
    // example, a 36-pixel strip with 2 rows gives 18-pixel rows unless the font needs more.
    m_pGrid->setGeometry(rect());
    // The strip's lines share its height, none shorter than its letters.
    const int fit = height() / std::max(1, GetVisibleRows());
    m_pGrid->verticalHeader()->setDefaultSectionSize(std::max(m_pGrid->fontMetrics().height() + 1, fit));
    // The visible row count may have changed with the height, so the grid is rebuilt in full.
    ClearMessageLines();
    RefreshMessageLines(TRUE);
}

int CMessageWindow::GetVisibleRows() const
{
    const CMDIChild* frame = GetParentFrame();
    const int outer = frame ? frame->height() : height();
    // Only a frame exactly kRaisedHeight tall shows kGridRows; any other height shows 2 rows.
    return outer == kRaisedHeight ? kGridRows : 2;
}

void CMessageWindow::SetRow(int row, const QString& text, int market, bool centred)
{
    // Rows outside the grid are ignored.
    if (row < 0 || row >= m_pGrid->rowCount())
        return;
    const Qt::Alignment align = centred ? Qt::Alignment(Qt::AlignCenter) : (Qt::AlignLeft | Qt::AlignVCenter);
    // The list holds the day's lines: an existing cell is rewritten rather than made again.
    QTableWidgetItem* item = m_pGrid->item(row, 0);
    if (!item) {
        item = new QTableWidgetItem;
        m_pGrid->setItem(row, 0, item);
    }
    if (item->text() != text)
        item->setText(text);
    // The market is stored on the item so ApplyColours can recolour the row later without the
    // history.
    item->setData(kRowMarketRole, market);
    item->setForeground(GetLineColour(market));
    item->setTextAlignment(align);
}

int CMessageWindow::BlankTopRows() const
{
    // These are the empty rows above the lines when the history is shorter than the grid. For
    // example, 10 rows and 3 lines give 7.
    return std::max(0, m_pGrid->rowCount() - int(m_History.size()));
}

int CMessageWindow::GetTopRow() const
{
    return m_pGrid->verticalScrollBar()->value();
}

void CMessageWindow::NoteScrollPosition()
{
    // Scrolls made during a rebuild are not the user's, so they must not replace the remembered
    // position.
    if (m_bRedrawing)
        return;
    const QScrollBar* bar = m_pGrid->verticalScrollBar();
    // Being at the bottom means following the newest lines. Otherwise the top row is kept as an
    // absolute line number: m_llFirstLine 500, scroll value 12 and no blank rows give 512.
    // Trimming old lines then does not move it.
    m_bFollowNewest = bar->value() >= bar->maximum();
    m_llTopLine = m_llFirstLine + (bar->value() - BlankTopRows());
}

void CMessageWindow::RestoreScrollPosition()
{
    if (m_bFollowNewest) {
        m_pGrid->scrollToBottom();
        return;
    }
    // Turns the absolute line back into a row. If that line has been trimmed away, the result
    // clamps to row 0.
    const int row = std::clamp(int(m_llTopLine - m_llFirstLine) + BlankTopRows(), 0, std::max(0, m_pGrid->rowCount() - 1));
    m_pGrid->scrollTo(m_pGrid->model()->index(row, 0), QAbstractItemView::PositionAtTop);
}

void CMessageWindow::AddToHistory(const QString& text, int market)
{
    // Any market other than 1 is stored as 0. Each line dropped from the front moves m_llFirstLine
    // on by one, so line numbers stay absolute.
    m_History.push_back(HistoryLine{text, market == 1 ? 1 : 0});
    while (int(m_History.size()) > kHistoryLines) {
        m_History.pop_front();
        ++m_llFirstLine;
    }
}

void CMessageWindow::TakeReloadedRing()
{
    // Runs only once for each change of the ring's reload count.
    if (m_Ring.m_nReloads == m_nRingReloadsSeen)
        return;
    m_nRingReloadsSeen = m_Ring.m_nReloads;
    // The reloaded lines are the newest stored ones; those already received (during the
    // download, say) are among the last lines of the history and are not added twice.
    const int count = std::clamp<int>(m_Ring.m_nLineCount, 0, MESSAGE_WINDOW_RING::kLines);
    // Only the last 8 × kLines history entries are compared with the ring's lines.
    const int window = std::min<int>(int(m_History.size()), 8 * MESSAGE_WINDOW_RING::kLines);
    std::vector<bool> matched(size_t(window), false);
    // Each history entry can match only one ring line. So if "A" is twice in the ring and once in
    // that tail of the history, one "A" is added at the end. Lines refused by ShownLine are
    // skipped.
    for (int i = count - 1; i >= 0; --i) {
        int market = -1;
        const char* line = m_Ring.Newest(i, &market);
        const std::optional<QString> shown = CMessageOutput::ShownLine(line, kMaxLineText, "Stored message");
        if (!shown)
            continue;
        const QString& text = *shown;
        bool known = false;
        for (int k = 0; k < window && !known; ++k) {
            const HistoryLine& h = m_History[m_History.size() - size_t(window) + size_t(k)];
            if (!matched[size_t(k)] && h.text == text)
                known = matched[size_t(k)] = true;
        }
        if (!known)
            AddToHistory(text, market);
    }
}

void CMessageWindow::ClearMessageLines()
{
    // Does nothing during a download, so the download notice stays in place.
    if (DownloadInProgress())
        return;
    // Back to the strip's own rows, all empty; the next refresh fills the list again.
    m_bGridInSync = false;
    // m_bGridInSync is cleared first, so the next message goes through a full refresh instead of
    // AppendNewRows.
    m_bRedrawing = true;
    m_pGrid->setRowCount(kGridRows);
    for (int r = 0; r < kGridRows; ++r)
        SetRow(r, QString(), 0, false);
    m_bRedrawing = false;
}

void CMessageWindow::RefreshMessageLines(BOOL clearSelection)
{
    if (DownloadInProgress())
        return;
    if (clearSelection)
        m_pGrid->clearSelection();
    const int index = gApp.FindRegisteredWindow(kWindowType, this);
    // Only registered windows 0 and 1 draw. The index is kept for the filter command and for
    // AppendNewRows' check.
    if (index < 0 || index > 1)
        return;
    m_nWindowIndex = index;
    TakeReloadedRing();
    m_bRedrawing = true;
    const int lines = int(m_History.size());
    // Blank rows fill the top so the lines sit at the bottom. For example, 1 line with 2 visible
    // rows leaves row 0 empty and puts the line on row 1.
    const int rows = std::max(lines, GetVisibleRows());
    m_pGrid->setRowCount(rows);
    const int blank = rows - lines;
    for (int r = 0; r < blank; ++r)
        SetRow(r, QString(), 0, false);
    m_arrShown.clear();
    for (int i = 0; i < lines; ++i) {
        const HistoryLine& line = m_History[size_t(i)];
        SetRow(blank + i, line.text, line.market, false);
    }
    // m_arrShown is rebuilt newest first, the reverse of row order, which LinesOfRows relies on.
    for (auto it = m_History.rbegin(); it != m_History.rend(); ++it)
        m_arrShown.append(it->text);
    RestoreScrollPosition();
    m_bRedrawing = false;
    m_bGridInSync = true;
}

void CMessageWindow::ShowCentredText(const QString& text, int market)
{
    // Clearing m_bGridInSync makes the next message redraw the whole list over the notice. The
    // scroll happens under m_bRedrawing, so the remembered position survives.
    m_bGridInSync = false;
    SetRow(0, text, market, true);
    // The notice is what the strip shows while the download runs.
    m_bRedrawing = true;
    m_pGrid->scrollToTop();
    m_bRedrawing = false;
}

QColor CMessageWindow::GetLineColour(int market) const
{
    // Markets 0 and 1 each have their own text colour; any other market is drawn in black.
    if (market == 0 || market == 1)
        return kz::controls::ToQColor(market == 0 ? m_Colours.clrTextCM : m_Colours.clrTextZORA);
    return QColor(Qt::black);
}

void CMessageWindow::SetLineColour(int market, const QColor& colour)
{
    // Only the red, green and blue parts are kept, and markets other than 0 and 1 are ignored.
    const COLORREF value = KzRgb(unsigned(colour.red()), unsigned(colour.green()), unsigned(colour.blue()));
    if (market == 0)
        m_Colours.clrTextCM = value;
    else if (market == 1)
        m_Colours.clrTextZORA = value;
}

void CMessageWindow::RepaintLines()
{
    // repaint draws at once, unlike the update ApplyColours uses.
    m_pGrid->viewport()->repaint();
}

int CMessageWindow::GetRowCount() const
{
    return m_pGrid->rowCount();
}

QString CMessageWindow::GetRowText(int row) const
{
    const QTableWidgetItem* item = row >= 0 && row < m_pGrid->rowCount() ? m_pGrid->item(row, 0) : nullptr;
    return item ? item->text() : QString();
}

QColor CMessageWindow::GetRowColour(int row) const
{
    const QTableWidgetItem* item = row >= 0 && row < m_pGrid->rowCount() ? m_pGrid->item(row, 0) : nullptr;
    return item ? item->foreground().color() : QColor();
}

bool CMessageWindow::IsRowCentred(int row) const
{
    const QTableWidgetItem* item = row >= 0 && row < m_pGrid->rowCount() ? m_pGrid->item(row, 0) : nullptr;
    // Only centred items count, and in this file only ShowCentredText centres a row.
    return item && (item->textAlignment() & Qt::AlignHCenter);
}

LRESULT CMessageWindow::OnMessageLine(WPARAM wParam, LPARAM lParam)
{
    // The low 16 bits of wParam give the line count and the high 16 bits the market. For example,
    // 0x00010003 means 3 lines of market 1.
    const int count = int(wParam & 0xFFFF);
    const int market = int((wParam >> 16) & 0xFFFF);
    const char* text = reinterpret_cast<const char*>(lParam);
    if (!text || count <= 0)
        return 0;
    // The sender's buffer is a terminated text; take at most `count` lines of it, each cut to
    // the ring's width.
    const char* p = text;
    int added = 0;
    const long long firstBefore = m_llFirstLine;
    const int sizeBefore = int(m_History.size());
    // Stops after count lines, at the end of the text, or after a last line that has no newline.
    for (int taken = 0; taken < count && *p; ++taken) {
        const char* end = std::strchr(p, '\n');
        const size_t len = end ? size_t(end - p) : std::strlen(p);
        // Only the first kMaxLineText characters are checked and shown, but the ring is handed the
        // full length.
        const size_t kept = std::min(len, size_t(kMaxLineText));
        // A refused line goes into neither the ring nor the history and is not counted.
        if (const std::optional<QString> shown = CMessageOutput::ShownLine(p, kept, "Message window")) {
            m_Ring.Add(p, len, market);
            AddToHistory(*shown, market);
            ++added;
        }
        if (!end)
            break;
        p = end + 1;
    }
    // The number of lines trimmed is how far m_llFirstLine moved. If new rows cannot simply be
    // added at the bottom, the grid is rebuilt.
    if (added && !DownloadInProgress() && !AppendNewRows(sizeBefore, int(m_llFirstLine - firstBefore))) {
        ClearMessageLines();
        RefreshMessageLines(TRUE);
    }
    return added;
}

bool CMessageWindow::AppendNewRows(int sizeBefore, int trimmed)
{
    // The list already shows the history as it was, with no blank row above it: the new lines
    // join at the bottom and the trimmed ones leave at the top, and the rest stays drawn. A
    // day's thousands of lines are then not written again for every message.
    if (!m_bGridInSync || m_pGrid->rowCount() != sizeBefore || trimmed < 0 || trimmed > sizeBefore ||
        m_Ring.m_nReloads != m_nRingReloadsSeen || gApp.FindRegisteredWindow(kWindowType, this) != m_nWindowIndex)
        return false;
    const int kept = sizeBefore - trimmed;
    const int lines = int(m_History.size());
    // A history shorter than the visible rows needs blank rows at the top, which only a full
    // refresh adds.
    if (lines < GetVisibleRows() || lines < kept)
        return false;
    m_bRedrawing = true;
    m_pGrid->clearSelection();
    if (trimmed > 0) {
        // Rows 0 to trimmed-1 hold the oldest lines, and the oldest end of m_arrShown is its back.
        m_pGrid->model()->removeRows(0, trimmed);
        for (int i = 0; i < trimmed && !m_arrShown.isEmpty(); ++i)
            m_arrShown.removeLast();
    }
    m_pGrid->setRowCount(lines);
    // Only rows from kept onward are new. For example, sizeBefore 1000 with 2 trimmed and 3 added
    // gives kept 998 and 1001 lines, so rows 998 to 1000 are written.
    for (int i = kept; i < lines; ++i) {
        const HistoryLine& line = m_History[size_t(i)];
        SetRow(i, line.text, line.market, false);
        m_arrShown.prepend(line.text);
    }
    RestoreScrollPosition();
    m_bRedrawing = false;
    return true;
}

void CMessageWindow::SelectRows(int first, int last)
{
    m_pGrid->clearSelection();
    // A negative bound only clears the selection; other bounds are clamped into the grid.
    if (first < 0 || last < 0)
        return;
    const int lo = std::clamp(std::min(first, last), 0, m_pGrid->rowCount() - 1);
    const int hi = std::clamp(std::max(first, last), 0, m_pGrid->rowCount() - 1);
    m_pGrid->setRangeSelected(QTableWidgetSelectionRange(lo, 0, hi, 0), true);
}

QStringList CMessageWindow::LinesOfRows(int first, int last) const
{
    // Index i of m_arrShown lies on row rows-1-i. Rows that hold no line (a window not yet
    // full) are skipped.
    const int rows = m_pGrid->rowCount();
    QStringList out;
    // Output is in row order, oldest first. For example, with 5 rows and 3 shown lines, rows 0 and
    // 1 map to indexes 4 and 3 and are skipped, and rows 2 to 4 give indexes 2, 1 and 0.
    for (int r = std::max(std::min(first, last), 0); r <= std::max(first, last) && r < rows; ++r) {
        const int i = rows - 1 - r;
        if (i >= 0 && i < m_arrShown.size())
            out.append(m_arrShown[i]);
    }
    return out;
}

QStringList CMessageWindow::SelectedLines() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_pGrid->selectedRanges();
    if (ranges.isEmpty())
        return {};
    // Spans from the highest top to the lowest bottom of all ranges.
    int top = m_pGrid->rowCount(), bottom = -1;
    for (const QTableWidgetSelectionRange& r : ranges) {
        top = std::min(top, r.topRow());
        bottom = std::max(bottom, r.bottomRow());
    }
    return LinesOfRows(top, bottom);
}

void CMessageWindow::OnMenuCommand(int command)
{
    // The full list is built for every command, even those that do not use it.
    const QStringList full = LinesOfRows(0, m_pGrid->rowCount() - 1);
    switch (command) {
    case ExportFull:
        if (!full.isEmpty())
            CMessageOutput::ExportLines(this, QStringLiteral("MessageWindow DataExport.txt"), gApp.m_nCurrentMarket, full);
        break;
    case ExportSelection:
        if (const QStringList lines = SelectedLines(); !lines.isEmpty())
            CMessageOutput::ExportLines(this, QStringLiteral("MessageWindow DataExport.txt"), gApp.m_nCurrentMarket, lines);
        break;
    case PrintFull:
        if (!full.isEmpty())
            CMessageOutput::PrintLines(full);
        break;
    case PrintSelection:
        if (const QStringList lines = SelectedLines(); !lines.isEmpty())
            CMessageOutput::PrintLines(lines);
        break;
    case Filter:
        if (COnLineFilter* filter = GetOnLineFilter(m_nWindowIndex)) {
            // The dialog gets this window's filter and also the other window's filter.
            COnLineFilterDlg dialog(filter, GetOnLineFilter(1 - m_nWindowIndex), this);
            kz::ExecDialog(&dialog, dialog.windowTitle());
        }
        break;
    case SystemConfiguration:
        // The colour page for this window type is selected before the configuration is shown.
        gApp.SelectColourPage(GetWindowType(), this);
        if (g_pTheApp)
            g_pTheApp->ShowSystemConfiguration();
        break;
    case CopyFull:
        // Copying everything also selects every row on screen, and it copies even when there are
        // no lines.
        m_pGrid->selectAll();
        CMessageOutput::CopyLines(full);
        break;
    case CopySelection:
        if (const QStringList lines = SelectedLines(); !lines.isEmpty())
            CMessageOutput::CopyLines(lines);
        break;
    default: break;
    }
}

QMenu* CMessageWindow::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    const bool selection = !m_pGrid->selectedRanges().isEmpty();
    const auto sub = [&](const QString& title, int full, int part) {
        QMenu* popup = menu->addMenu(title);
        popup->addAction(QStringLiteral("&Full"), this, [this, full] { OnMenuCommand(full); });
        // Selection entries are enabled only while rows are selected.
        popup->addAction(QStringLiteral("&Selection"), this, [this, part] { OnMenuCommand(part); })->setEnabled(selection);
        return popup;
    };
    sub(QStringLiteral("&Copy"), CopyFull, CopySelection);
    sub(QStringLiteral("&Export"), ExportFull, ExportSelection);
    // The whole Print submenu is greyed out while printing is not available.
    sub(QStringLiteral("&Print"), PrintFull, PrintSelection)->setEnabled(CMessageOutput::CanPrint());
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Filter"), this, [this] { OnMenuCommand(Filter); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("System &Configuration"), this, [this] { OnMenuCommand(SystemConfiguration); });
    return menu;
}

void CMessageWindow::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = BuildContextMenu();
    menu->exec(e->globalPos());
    // exec runs the chosen action before returning, so the menu can be deleted right away.
    delete menu;
}

void CMessageWindow::ApplyColours()
{
    // The background comes from the palette's Base colour, and each row gets back the text colour
    // of the market stored on it.
    QPalette pal = m_pGrid->palette();
    pal.setColor(QPalette::Base, kz::controls::ToQColor(m_Colours.clrBack));
    m_pGrid->setPalette(pal);
    for (int r = 0; r < m_pGrid->rowCount(); ++r)
        if (QTableWidgetItem* item = m_pGrid->item(r, 0))
            item->setForeground(GetLineColour(item->data(kRowMarketRole).toInt()));
    m_pGrid->viewport()->update();
}

LRESULT CMessageWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Message lines and colour changes are handled here; any other message goes to the base class.
    if (message == WM_MESSAGE_LINE)
        return OnMessageLine(wParam, lParam);
    if (message == WM_APPLY_COLOURS) {
        ApplyColours();
        return 0;
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

void RegisterMessageWindowView()
{
    // The factory returns a new window as its base view type, for window type kWindowType.
    RegisterViewClass(CMessageWindow::kWindowType, "CMessageWindow",
                      [] { return static_cast<CMDIChildView*>(new CMessageWindow); });
}
