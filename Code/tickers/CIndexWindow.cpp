/*
 * Shows the indices in a four-column table of name, value, sign and absolute change, fed by host
 * broadcasts. A WM_DATA_BLOCK reaches OnDataBlock, and HandleBroadcast converts a copy, trims its
 * names, applies it to m_rows, forwards it to other windows and registered receivers, then
 * refreshes with highlighting. A 1.5-second timer counts highlights down. The short display is a
 * one-row strip whose arrows rotate the display order; the full display has its own scroll bar and
 * hideable rows and columns. Layout is saved as a binary block with three texts, as registry text,
 * or rebuilt from theme defaults.
 */
#include "tickers/CIndexWindow.h"
#include "shell/WindowServices.h"
#include "tickers/CIndexGraph.h"

#include "tickers/IndexBroadcast.h"
#include "tickers/TickerHooks.h"
#include "controls/CGridCtrl.h"
#include "controls/ControlNotify.h"
#include "core/CommandIds.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzWindowMessages.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "shell/CAppCommands.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/MdiHost.h"
#include "tickers/StripOrder.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "shell/CUtilSession.h"
#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTextStream>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {
// A function-local static list shared by every index window; Forward calls each entry after
// posting to windows.
std::vector<CIndexWindow::IndexDataReceiver>& Receivers()
{
    static std::vector<CIndexWindow::IndexDataReceiver> r;
    return r;
}
} // namespace

// Empty callables are dropped, so Forward can call every entry without a check.
void CIndexWindow::AddIndexDataReceiver(IndexDataReceiver receiver)
{
    if (receiver)
        Receivers().push_back(std::move(receiver));
}

void CIndexWindow::ClearIndexDataReceivers() { Receivers().clear(); }

CIndexWindow::CIndexWindow()
{
    SetWindowType(kWindowType);
    m_pGrid = new QTableWidget(0, 4, this);
    m_pGrid->setHorizontalHeaderLabels({QStringLiteral("Index Name"), QStringLiteral("Index Val"), QStringLiteral("Ind"),
                                        QStringLiteral("Abs Chg")});
    m_pGrid->horizontalHeader()->hide();
    m_pGrid->verticalHeader()->hide();
    // A row is at least a line of the grid's font, whatever the style's least sizes.
    m_pGrid->horizontalHeader()->setMinimumSectionSize(1);
    m_pGrid->verticalHeader()->setMinimumSectionSize(1);
    // The columns take the whole width: the strip is as wide as they are with the arrows.
    m_pGrid->setFrameShape(QFrame::NoFrame);
    // Each row is the larger of kRowHeight and the font's height plus two pixels.
    m_pGrid->verticalHeader()->setDefaultSectionSize(std::max(CIndexWindowLayout::kRowHeight, m_pGrid->fontMetrics().height() + 2));
    m_pGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pGrid->setContextMenuPolicy(Qt::NoContextMenu);
    // The window scrolls the rows itself, one row a step (its own bar in the full display).
    m_pGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_pScroll = new QScrollBar(Qt::Vertical, this);
    m_pScroll->hide();
    // After each action the slider is put back at m_nScrollPos, so the bar only shows steps
    // OnVScroll accepted; a drag shorter than a row snaps back.
    connect(m_pScroll, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: OnVScroll(LineUp); break;
        case QAbstractSlider::SliderSingleStepAdd: OnVScroll(LineDown); break;
        case QAbstractSlider::SliderPageStepSub: OnVScroll(PageUp); break;
        case QAbstractSlider::SliderPageStepAdd: OnVScroll(PageDown); break;
        case QAbstractSlider::SliderMove: OnVScroll(ThumbTrack, m_pScroll->sliderPosition()); break;
        default: break;
        }
        m_pScroll->setSliderPosition(m_nScrollPos);
    });
    // The indicator column holds one sign; it is at least as wide as the font draws it with the
    // cell's margins, or the sign is cut to a sliver.
    m_nColWidth[2] = std::max(m_nColWidth[2], IndicatorWidth());
    for (int c = 0; c < 4; ++c)
        m_pGrid->setColumnWidth(c, m_nColWidth[c]);
    m_btnUp = new QToolButton(this);
    m_btnUp->setArrowType(Qt::UpArrow);
    m_btnDown = new QToolButton(this);
    m_btnDown->setArrowType(Qt::DownArrow);
    connect(m_btnUp, &QToolButton::clicked, this, [this] { RotateUp(); });
    connect(m_btnDown, &QToolButton::clicked, this, [this] { RotateDown(); });
    // Pressing a cell brings that display position to the top without relighting anything.
    connect(m_pGrid, &QTableWidget::cellPressed, this, [this](int row, int) {
        m_rows.MoveToTop(row);
        Refresh(false);
    });
    connect(&m_highlightTimer, &QTimer::timeout, this, [this] { DecrementHighlights(); });
    // Each 1500 ms tick lowers every highlight counter by one, so a lit row stays lit for
    // kHighlightTicks ticks.
    m_highlightTimer.start(1500);
    ApplyColours();

    // The rows known from earlier broadcasts.
    std::vector<std::string> names;
    // Only the names are used, in the map's sorted order; a nonzero return from the database
    // leaves the window with no rows.
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        std::map<std::string, int32_t> all;
        int16_t count = 0;
        if (db->GetAllIndex(all, &count) == 0)
            for (const auto& [name, close] : all)
                names.push_back(name);
    }
    m_rows.Load(names);
    // One highlight counter per row number, not per display position.
    for (int i = 0; i < m_rows.Count(); ++i) {
        // Known rows start at 100.00 with no change until their first broadcast.
        m_highlight.push_back(0);
    }
    Refresh(false);
    if (m_rows.Count() > 0) {
        // After Refresh the grid has one row per display position, so every position's value,
        // change and sign cells are overwritten.
        for (int r = 0; r < m_pGrid->rowCount(); ++r) {
            m_pGrid->item(r, 1)->setText(QStringLiteral("100.00"));
            m_pGrid->item(r, 3)->setText(QStringLiteral("0.00"));
            m_pGrid->item(r, 2)->setText(QString());
        }
    }
    FitNameColumn();
    ResetScrollRange();
    PlaceChildren();
}

CIndexWindow::~CIndexWindow()
{
    // Indices the host no longer broadcasts leave the common database, but only on the host's
    // evidence: whole rounds of broadcasts without them.
    if (!m_bBcastReceived || m_rows.MostUpdates() < kUpdatesBeforeCleanup)
        return;
    // The database receives every row in row order.
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        std::vector<INDEX_DATA*> rows = m_rows.RowPointers();
        db->DeleteInvalidIndexInfoData(rows);
    }
}

// Decides whether a problem text gets a message box or only a log line. A text shown or closed
// less than 60 seconds ago is only logged, and so is every text while a box is open. The clock is
// static, shared by all index windows and started on first use.
void CIndexWindow::ShowProblem(const QString& text)
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const auto last = m_problemShownAt.constFind(text);
    const bool repeated = last != m_problemShownAt.constEnd() && clock.elapsed() - *last < 60 * 1000;
    if (m_bBoxOpen || repeated) {
        kz::WriteAppLog(QStringLiteral("Index window: ") + text);
        return;
    }
    // The host's texts are few; a flood of distinct ones starts the memory afresh.
    if (m_problemShownAt.size() >= 32)
        m_problemShownAt.clear();
    m_problemShownAt.insert(text, clock.elapsed());
    m_bBoxOpen = true;
    // The message box runs a modal loop in which this window may be destroyed; the guard keeps its
    // members untouched afterwards.
    QPointer<CIndexWindow> self(this);
    kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
    if (!self)
        return;
    m_bBoxOpen = false;
    // A repeat counts from the moment the user closed the box.
    m_problemShownAt.insert(text, clock.elapsed());
}

// The low word of wParam is the command id. Ids 101 and 102 rotate the strip, and ids from ColName
// to Caption go to OnCommandId; each returns 1 as handled. Everything else goes to the base view.
LRESULT CIndexWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DATA_BLOCK)
        return OnDataBlock(wParam, lParam);
    if (message == WM_APPLY_COLOURS) {
        ApplyColours();
        return 0;
    }
    if (message == WM_COMMAND) {
        const int id = int(wParam & 0xFFFF);
        if (id == 101) {
            RotateUp();
            return 1;
        }
        if (id == 102) {
            RotateDown();
            return 1;
        }
        if (id >= ColName && id <= Caption) {
            OnCommandId(id);
            return 1;
        }
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

LRESULT CIndexWindow::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    // The market in the low byte of wParam is used only to look up an error reply's text.
    const i16 market = i16(wParam & 0xFF);
    QString problem;
    bool errorWithoutText = false;
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* message, size_t length) {
        if (length < size_t(hostmsg::kHeaderSize))
            return;
        // A valid length in the message's own header narrows the block: a 300-byte block whose
        // header says 256 is read as 256 bytes.
        if (const int16_t own = hostmsg::GetMessageLength(message); own >= hostmsg::kHeaderSize)
            length = std::min(length, size_t(own));
        if (hostmsg::GetErrorCode(message) != 0) {
            CUtilSession::GetReplyErrorTextString(reinterpret_cast<const char*>(message), length, problem, market, 1);
            errorWithoutText = problem.trimmed().isEmpty();
            if (errorWithoutText)
                problem.clear();
            return;
        }
        if (hostmsg::GetTransactionCode(message) == TC_BCAST_INDICES && !HandleBroadcast(message, length))
            problem = QStringLiteral("Error in Index Broadcast");
    });
    // The box comes after the block is freed; an error reply without a text is only logged.
    if (!problem.isEmpty())
        ShowProblem(problem);
    else if (errorWithoutText)
        kz::WriteAppLog(QStringLiteral("Index window: the host reported an error without a text"));
    return 0;
}

// Returns false for a short or unconvertible message, which OnDataBlock reports as a broadcast
// error. The conversion works on a copy, leaving the received block as it was.
bool CIndexWindow::HandleBroadcast(const unsigned char* received, size_t length)
{
    if (!received || length < INDEX_BCAST_RECORD::kFirstRecord)
        return false;
    std::vector<unsigned char> message(received, received + length);
    if (INDEX_BCAST_RECORD::ConvertIndexBroadcast(message.data(), message.size()) <= 0)
        return false;
    // The converted copy carries each name without its trailing blanks.
    const int n = INDEX_BCAST_RECORD::UsableCount(message.data(), message.size());
    for (int i = 0; i < n; ++i) {
        unsigned char* name = message.data() + INDEX_BCAST_RECORD::kFirstRecord + size_t(i) * INDEX_BCAST_RECORD::kSize;
        // Forcing the last byte of each name to zero, then zeroing trailing blanks and zeros,
        // turns "NIFTY   " into "NIFTY". Rows are matched and forwarded under the trimmed name.
        name[INDEX_BCAST_RECORD::kNameWidth - 1] = 0;
        for (int k = int(INDEX_BCAST_RECORD::kNameWidth) - 2; k >= 0 && (name[k] == ' ' || name[k] == 0); --k)
            name[k] = 0;
    }
    int added = 0;
    m_rows.ApplyBroadcast(message.data(), message.size(), &added);
    // Refresh indexes m_highlight by row number, so new rows need their zero counters before it
    // runs.
    m_highlight.resize(size_t(m_rows.Count()), 0);
    Forward(message.data(), message.size());
    m_bBcastReceived = true;
    Refresh(true);
    // Only new rows change the widest name and the number of rows, so only then are the column,
    // scroll range and full-display height refitted.
    if (added) {
        FitNameColumn();
        ResetScrollRange();
        if (!IsShortDisplay()) {
            // Re-fit the full display to the new number of rows.
            SetShortDisplay(true);
            SetShortDisplay(false);
        }
    }
    return true;
}

// Posts the converted broadcast to every registered MBP window, the multiple-index window, every
// market watch and the index graph, each only while its handle is still a window. The posted size
// is clipped to 0x7FFF to fit an i16. Receivers are then called directly with the full length.
void CIndexWindow::Forward(const unsigned char* message, size_t length)
{
    const auto size = static_cast<i16>(std::min<size_t>(length, 0x7FFF));
    auto post = [&](HWND target) {
        if (target && kz::IsWindow(target))
            gApp.m_Utility.PostBlockToWindow(target, WM_INDEX_DATA, 0, message, size);
    };
    for (HWND h : gApp.GetRegisteredHandles(WindowType::MBP))
        post(h);
    if (KzWindow* multiple = gApp.GetSingleInstance(SingleInstanceSlot::MultipleIndex).pWnd)
        post(multiple->GetSafeHwnd());
    for (HWND h : gApp.GetRegisteredHandles(WindowType::MarketWatch))
        post(h);
    if (KzWindow* graph = gApp.GetSingleInstance(SingleInstanceSlot::IndexGraph).pWnd)
        post(graph->GetSafeHwnd());
    for (const IndexDataReceiver& r : Receivers())
        r(message, length);
}

// Makes the grid's rows match the display order and writes each position's cells. Items are
// created once with their alignment. With highlight true, every row whose updated flag is set
// restarts its counter. The name column is never lit. Each item keeps its pair, or -1, under
// Qt::UserRole so ApplyColours can recolour it later.
void CIndexWindow::Refresh(bool highlight)
{
    const std::vector<int>& order = m_rows.Order();
    if (m_pGrid->rowCount() != int(order.size()))
        m_pGrid->setRowCount(int(order.size()));
    for (int pos = 0; pos < int(order.size()); ++pos) {
        const int row = order[size_t(pos)];
        const CIndexRows::Cells c = m_rows.CellsOf(row);
        const QString texts[4] = {QString::fromLatin1(c.name.c_str()), QString::fromLatin1(c.value.c_str()),
                                  QString::fromLatin1(c.sign.c_str()), QString::fromLatin1(c.change.c_str())};
        const Qt::Alignment align[4] = {Qt::AlignLeft, Qt::AlignCenter, Qt::AlignCenter, Qt::AlignLeft};
        if (highlight && m_rows.Row(row).updated)
            m_highlight[size_t(row)] = kHighlightTicks;
        for (int col = 0; col < 4; ++col) {
            QTableWidgetItem* item = m_pGrid->item(pos, col);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(align[col] | Qt::AlignVCenter);
                m_pGrid->setItem(pos, col, item);
            }
            item->setText(texts[col]);
            const bool lit = col > 0 && m_highlight[size_t(row)] > 0;
            item->setData(Qt::UserRole, lit ? c.pair : -1);
            ColourItem(item, lit ? c.pair : -1);
        }
    }
}

// Pair 1 takes the fall colours, pair 2 the rise colours, and any other value the plain data
// colours.
void CIndexWindow::ColourItem(QTableWidgetItem* item, int pair) const
{
    COLORREF back = m_Colours.clrDataBack, text = m_Colours.clrDataText;
    if (pair == 1) {
        back = m_Colours.clrFallBack;
        text = m_Colours.clrFallText;
    } else if (pair == 2) {
        back = m_Colours.clrRiseBack;
        text = m_Colours.clrRiseText;
    }
    item->setBackground(kz::controls::ToQColor(back));
    item->setForeground(kz::controls::ToQColor(text));
}

// Sets the window and grid palettes from m_Colours, then recolours every existing item from the
// pair it keeps, so lit cells stay lit in the new colours.
void CIndexWindow::ApplyColours()
{
    QPalette own = palette();
    own.setColor(QPalette::Window, kz::controls::ToQColor(m_Colours.clrScreenBack));
    own.setColor(QPalette::WindowText, kz::controls::ToQColor(m_Colours.clrScreenText));
    setPalette(own);
    setAutoFillBackground(true);
    QPalette grid = m_pGrid->palette();
    grid.setColor(QPalette::Base, kz::controls::ToQColor(m_Colours.clrDataBack));
    grid.setColor(QPalette::Text, kz::controls::ToQColor(m_Colours.clrDataText));
    m_pGrid->setPalette(grid);
    for (int r = 0; r < m_pGrid->rowCount(); ++r)
        for (int c = 0; c < m_pGrid->columnCount(); ++c)
            if (QTableWidgetItem* item = m_pGrid->item(r, c))
                ColourItem(item, item->data(Qt::UserRole).toInt());
    m_pGrid->viewport()->update();
    update();
}

// Gives the pair kept by the value cell at a display position, or -1 when the cell is unlit or
// absent.
int CIndexWindow::HighlightOf(int position) const
{
    QTableWidgetItem* item = m_pGrid->item(position, 1);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

// Repaints only when some counter reaches zero: a counter going from 2 to 1 causes no refresh,
// while one going from 1 to 0 does.
void CIndexWindow::DecrementHighlights()
{
    bool changed = false;
    for (int& h : m_highlight)
        if (h > 0) {
            --h;
            changed = changed || h == 0;
        }
    if (changed)
        Refresh(false);
}

int CIndexWindow::VisibleRows() const
{
    int n = 0;
    for (int r = 0; r < m_pGrid->rowCount(); ++r)
        n += !m_pGrid->isRowHidden(r);
    return n;
}

// Works only in the full display. The frame's height follows the change in FullDisplayRows, one
// row height per row plus one pixel with grid lines. Returns false when nothing changed.
bool CIndexWindow::ToggleRow(int position)
{
    if (IsShortDisplay() || position < 0 || position >= m_pGrid->rowCount())
        return false;
    const bool hidden = m_pGrid->isRowHidden(position);
    if (!hidden && VisibleRows() < 2)
        return false; // one row always stays visible
    const int before = CIndexWindowLayout::FullDisplayRows(VisibleRows(), m_rows.Count());
    m_pGrid->setRowHidden(position, !hidden);
    const int after = CIndexWindowLayout::FullDisplayRows(VisibleRows(), m_rows.Count());
    if (CMDIChild* frame = GetParentFrame(); frame && before != after) {
        QRect r = frame->geometry();
        r.setBottom(r.bottom() + (after - before) * (CIndexWindowLayout::kRowHeight + (m_bGridLines ? 1 : 0)));
        frame->setGeometry(r);
    }
    ResetScrollRange();
    return true;
}

// Rotation reorders display positions only; row numbers and highlight counters stay with their
// rows.
void CIndexWindow::RotateUp()
{
    m_rows.MoveLastToTop();
    Refresh(false);
}

void CIndexWindow::RotateDown()
{
    m_rows.MoveFirstToBottom();
    Refresh(false);
}

// Mode 1 is short and 0 is full. Going short takes the full-display growth off the frame's height
// and moves its right edge out by the arrow width; going full does the reverse. The header is
// hidden when going short and left hidden when going back.
void CIndexWindow::SetShortDisplay(bool shortDisplay)
{
    if (shortDisplay == IsShortDisplay())
        return;
    m_nDisplayMode = shortDisplay ? 1 : 0;
    const int growth = CIndexWindowLayout::FullDisplayGrowth(VisibleRows(), m_rows.Count(), m_bGridLines);
    if (CMDIChild* frame = GetParentFrame()) {
        QRect r = frame->geometry();
        r.setBottom(r.bottom() + (shortDisplay ? -growth : growth));
        r.setRight(r.right() + (shortDisplay ? CIndexWindowLayout::kArrowWidth : -CIndexWindowLayout::kArrowWidth));
        frame->setGeometry(r);
    }
    if (shortDisplay)
        m_pGrid->horizontalHeader()->hide();
    ResetScrollRange();
    PlaceChildren();
}

// In the short display the grid is one row tall: the default row height plus both frame widths,
// kept between kRowHeight and the client height less two. The up arrow is 8 pixels tall at y 1,
// and the down arrow starts at y 9. In the full display the scroll bar spans the client height
// beside the grid.
void CIndexWindow::PlaceChildren()
{
    // The grid's font may have come from a theme since the columns were sized.
    if (!m_pGrid->isColumnHidden(2) && m_pGrid->columnWidth(2) < IndicatorWidth())
        m_pGrid->setColumnWidth(2, IndicatorWidth());
    const QRect r = rect();
    if (IsShortDisplay()) {
        // One row, whatever room the frame leaves below it.
        const int w = std::max(0, r.width() - CIndexWindowLayout::kArrowWidth - 1);
        // The strip shows one whole row, never a slice of the next one under it.
        const int row = m_pGrid->verticalHeader()->defaultSectionSize() + 2 * m_pGrid->frameWidth();
        m_pGrid->setGeometry(1, 1, w, std::max(CIndexWindowLayout::kRowHeight, std::min(row, r.height() - 2)));
        m_btnUp->setGeometry(w + 1, 1, CIndexWindowLayout::kArrowWidth, 8);
        m_btnDown->setGeometry(w + 1, 9, CIndexWindowLayout::kArrowWidth, m_bGridLines ? 9 : 8);
        m_btnUp->show();
        m_btnDown->show();
        m_pScroll->hide();
    } else {
        m_btnUp->hide();
        m_btnDown->hide();
        // The scroll bar takes the arrows' place at the right edge.
        const int w = std::max(0, r.width() - CIndexWindowLayout::kArrowWidth - 1);
        m_pGrid->setGeometry(1, 1, w, std::max(0, r.height() - 2));
        m_pScroll->setGeometry(w + 1, 1, CIndexWindowLayout::kArrowWidth, std::max(0, r.height() - 2));
        m_pScroll->show();
    }
}

void CIndexWindow::resizeEvent(QResizeEvent* e)
{
    CMDIChildView::resizeEvent(e);
    PlaceChildren();
}

void CIndexWindow::contextMenuEvent(QContextMenuEvent* e)
{
    ShowContextMenu(e->globalPos());
}

// Items added through add carry their command id as data. The row and graph items carry none and
// act through their own triggered connections, which is why only items with valid data reach
// OnCommandId. Column, row, grid-line and header items are disabled in the short display.
void CIndexWindow::ShowContextMenu(const QPoint& global)
{
    QMenu menu(this);
    const bool full = !IsShortDisplay();
    auto add = [&](QMenu* m, const QString& text, int id, bool enabled = true, int checked = -1) {
        QAction* a = m->addAction(text);
        a->setData(id);
        a->setEnabled(enabled);
        if (checked >= 0) {
            a->setCheckable(true);
            a->setChecked(checked == 1);
        }
        return a;
    };
    add(&menu, full ? QStringLiteral("&Short Index Display") : QStringLiteral("&Full Index Display"), DisplayMode);
    menu.addSeparator();
    QMenu* columns = menu.addMenu(QStringLiteral("&Columns Visible"));
    columns->setEnabled(full);
    const QString colNames[4] = {QStringLiteral("Index &Name"), QStringLiteral("Index &Value"), QStringLiteral("&Net Change"),
                                 QStringLiteral("&Abs Change")};
    const int colIds[4] = {ColName, ColValue, ColIndicator, ColChange};
    for (int c = 0; c < 4; ++c)
        add(columns, colNames[c], colIds[c], full, m_pGrid->isColumnHidden(c) ? 0 : 1);
    QMenu* rowsMenu = menu.addMenu(QStringLiteral("&Rows Visible"));
    rowsMenu->setEnabled(full);
    // One item per display position, however many indices there are.
    for (int pos = 0; pos < m_pGrid->rowCount(); ++pos) {
        QAction* a = rowsMenu->addAction(QString::fromLatin1(m_rows.Row(m_rows.RowAt(pos)).name));
        a->setCheckable(true);
        a->setChecked(!m_pGrid->isRowHidden(pos));
        connect(a, &QAction::triggered, this, [this, pos] { ToggleRow(pos); });
    }
    add(&menu, m_bGridLines ? QStringLiteral("Hide &Grid Lines") : QStringLiteral("Show &Grid Lines"), GridLines, full);
    add(&menu, m_pGrid->horizontalHeader()->isVisible() ? QStringLiteral("Hide &Header") : QStringLiteral("Show &Header"),
        Header, full);
    add(&menu, HasCaption() ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"), Caption);
    menu.addSeparator();
    QMenu* graph = menu.addMenu(QStringLiteral("&Show Graph"));
    // One item per index, however many there are: a command of its own for each.
    for (int pos = 0; pos < m_rows.Count(); ++pos) {
        const QString name = QString::fromLatin1(m_rows.Row(m_rows.RowAt(pos)).name);
        QAction* a = graph->addAction(name);
        connect(a, &QAction::triggered, this, [name] { CIndexGraph::Open(name); });
    }
    add(&menu, QStringLiteral("System Config&uration"), SysConfig);
    add(&menu, QStringLiteral("&Export"), Export);
    add(&menu, QStringLiteral("&Copy"), Copy);
    QAction* chosen = menu.exec(global);
    if (chosen && chosen->data().isValid())
        OnCommandId(chosen->data().toInt());
}

// DisplayMode passes the current full flag, so a full display turns short and a short one turns
// full. Column, grid-line and header commands do nothing in the short display. SysConfig selects
// this window's colour page before opening the configuration.
void CIndexWindow::OnCommandId(int id)
{
    const bool full = !IsShortDisplay();
    switch (id) {
    case DisplayMode: SetShortDisplay(full); break;
    case ColName:
    case ColIndicator:
    case ColChange:
        if (full) {
            const int c = id == ColName ? 0 : id == ColIndicator ? 2 : 3;
            m_pGrid->setColumnHidden(c, !m_pGrid->isColumnHidden(c));
        }
        break;
    case ColValue: break; // the value column cannot be hidden
    case GridLines:
        if (full) {
            m_bGridLines = !m_bGridLines;
            m_pGrid->setShowGrid(m_bGridLines);
            ResetScrollRange();
        }
        break;
    case Header:
        if (full)
            m_pGrid->horizontalHeader()->setVisible(!m_pGrid->horizontalHeader()->isVisible());
        break;
    case Caption: ToggleFrameCaption(0); break;
    case SysConfig:
        gApp.SelectColourPage(GetWindowType(), this);
        CAppCommands::OnCommand(CommandId::SysConfig);
        break;
    case Export: {
        const QString path = kz::ChooseSaveFile(this, QString(), QStringLiteral("IndexDataExport.csv"),
                                                          QStringLiteral("Comma Separated Value Files (*.csv)"));
        if (!path.isEmpty())
            ExportTo(path);
        break;
    }
    case Copy: QApplication::clipboard()->setText(GridText()); break;
    default: break;
    }
}

// One comma-joined line per display position, in display order. Hidden rows are included and
// hidden columns left out.
QString CIndexWindow::GridText() const
{
    QString out;
    for (int r = 0; r < m_pGrid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            if (!m_pGrid->isColumnHidden(c))
                cells << (m_pGrid->item(r, c) ? m_pGrid->item(r, c)->text() : QString());
        out += cells.join(',') + '\n';
    }
    return out;
}

// Returns false only when the file cannot be opened.
bool CIndexWindow::ExportTo(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream(&file) << GridText();
    return true;
}

// Recomputes the bar's range from the visible rows, then returns both the pixel position and the
// top row to zero. The bar's signals are blocked while its range, steps and value are set, so the
// reset does not reach OnVScroll.
void CIndexWindow::ResetScrollRange()
{
    // The range follows the rows the user sees; the position goes back to the top.
    m_nScrollMax = CIndexWindowLayout::ScrollMaximum(VisibleRows(), m_bGridLines);
    const int h = CIndexWindowLayout::kRowHeight + (m_bGridLines ? 1 : 0);
    m_nScrollPos = 0;
    ScrollTopRow(-m_nTopRow);
    const QSignalBlocker block(m_pScroll);
    m_pScroll->setRange(0, m_nScrollMax);
    m_pScroll->setSingleStep(h);
    m_pScroll->setPageStep(h);
    m_pScroll->setValue(0);
}

// Keeps the top row between 0 and the number of visible rows less one: with five visible rows and
// a top row of 4, a delta of +1 leaves it at 4. The grid scrolls per item, so its hidden bar's
// value counts rows.
void CIndexWindow::ScrollTopRow(int delta)
{
    std::vector<int> visible;
    for (int pos = 0; pos < m_pGrid->rowCount(); ++pos)
        if (!m_pGrid->isRowHidden(pos))
            visible.push_back(pos);
    m_nTopRow = visible.empty() ? 0 : std::clamp(m_nTopRow + delta, 0, int(visible.size()) - 1);
    if (!visible.empty())
        m_pGrid->verticalScrollBar()->setValue(m_nTopRow);
}

// m_nScrollPos counts pixels in steps of one row height h, and each accepted action moves exactly
// one row; page steps act like line steps. With a maximum of 3h, LineDown from 0 moves to h, but
// from 2h it stops, since 3h is not below the maximum.
void CIndexWindow::OnVScroll(int code, int thumb)
{
    if (IsShortDisplay())
        return;
    const int h = CIndexWindowLayout::kRowHeight + (m_bGridLines ? 1 : 0);
    const int p = m_nScrollPos;
    switch (code) {
    case LineUp:
    case PageUp:
        if (p > 0) {
            ScrollTopRow(-1);
            m_nScrollPos -= h;
        }
        break;
    case LineDown:
    case PageDown:
        if (p + h < m_nScrollMax) {
            ScrollTopRow(1);
            m_nScrollPos += h;
        }
        break;
    case ThumbTrack:
        // One row towards the thumb for each move of at least a row.
        if (std::abs(thumb - m_nScrollPos) >= h) {
            if (m_nScrollPos > thumb && m_nScrollPos - h >= 0) {
                ScrollTopRow(-1);
                m_nScrollPos -= h;
            } else if (m_nScrollPos < thumb && m_nScrollPos + h < m_nScrollMax) {
                ScrollTopRow(1);
                m_nScrollPos += h;
            }
        }
        break;
    default: break;
    }
    const QSignalBlocker block(m_pScroll);
    m_pScroll->setValue(m_nScrollPos);
    m_pGrid->viewport()->update();
}

// Gives "column:width" pairs with 0 for hidden columns, for example "0:120,1:60,2:0,3:50".
QString CIndexWindow::GetColumnLayout() const
{
    QStringList pairs;
    for (int c = 0; c < 4; ++c)
        pairs << QStringLiteral("%1:%2").arg(c).arg(m_pGrid->isColumnHidden(c) ? 0 : m_pGrid->columnWidth(c));
    return pairs.join(',');
}

QString CIndexWindow::GetRowLayout() const
{
    // Row number and height at each display position, the first position first.
    QStringList pairs;
    for (int pos = 0; pos < m_pGrid->rowCount() && pos < m_rows.Count(); ++pos)
        pairs << QStringLiteral("%1:%2").arg(m_rows.RowAt(pos)).arg(m_pGrid->isRowHidden(pos) ? -1 : CIndexWindowLayout::kRowHeight);
    return pairs.join(',');
}

// The wider of the '+' and '-' signs, plus twice the style's focus margin plus one, plus one more
// pixel.
int CIndexWindow::IndicatorWidth() const
{
    const int margins = 2 * (m_pGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_pGrid) + 1);
    const QFontMetrics fm(m_pGrid->font());
    return std::max(fm.horizontalAdvance(QLatin1Char('+')), fm.horizontalAdvance(QLatin1Char('-'))) + margins + 1;
}

// The widest index name measured the same way as the indicator, so the name column can be fitted
// to every row.
int CIndexWindow::NameWidth() const
{
    const int margins = 2 * (m_pGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_pGrid) + 1);
    const QFontMetrics fm(m_pGrid->font());
    int widest = 0;
    for (int row = 0; row < m_rows.Count(); ++row)
        widest = std::max(widest, fm.horizontalAdvance(QString::fromLatin1(m_rows.CellsOf(row).name.c_str())));
    return widest + margins + 1;
}

// Only grows the column. The stored width always takes the new size, but the grid column is
// resized only when it is showing and still has the old stored width.
void CIndexWindow::FitNameColumn()
{
    const int was = m_nColWidth[0];
    const int wanted = std::max(was, NameWidth());
    if (wanted == was)
        return;
    m_nColWidth[0] = wanted;
    if (m_pGrid->isColumnHidden(0) || m_pGrid->columnWidth(0) != was)
        return;
    m_pGrid->setColumnWidth(0, wanted);
    // The strip keeps its right edge (beside the client area's edge or the watch's columns) and
    // grows to the left, or to the right where it stands at the left edge.
    if (CMDIChild* frame = GetParentFrame()) {
        QRect r = frame->geometry();
        const int growth = wanted - was;
        // A frame standing closer to the left edge than the growth widens to the right instead, so
        // it never starts left of zero.
        if (r.left() >= growth)
            r.setLeft(r.left() - growth);
        else
            r.setRight(r.right() + growth);
        frame->setGeometry(r);
    }
}

// Skips entries that do not parse or that give a column outside 0 to 3 or a width outside 0 to
// 1000. A width of 0 on the value column keeps it and gives it the stored width. The indicator
// never gets less than IndicatorWidth: "2:3" gives that width.
void CIndexWindow::ApplyColumnLayout(const QString& text)
{
    for (const QString& pair : text.split(',', Qt::SkipEmptyParts)) {
        bool okC = false;
        bool okW = false;
        const int c = pair.section(':', 0, 0).toInt(&okC);
        const int w = pair.section(':', 1, 1).toInt(&okW);
        if (!okC || !okW || c < 0 || c > 3 || w < 0 || w > 1000)
            continue;
        // The value column always stays.
        const bool hide = w == 0 && c != 1;
        m_pGrid->setColumnHidden(c, hide);
        if (!hide)
            m_pGrid->setColumnWidth(c, w == 0 ? m_nColWidth[c] : (c == 2 ? std::max(w, IndicatorWidth()) : w));
    }
}

// Unknown and repeated rows are skipped. The hidden flags are kept in the order of the named rows,
// which SetOrder puts first, so each flag lines up with its new display position. With four rows,
// "3:-1,0:20" gives order 3,0,1,2 with the first position hidden.
void CIndexWindow::ApplyRowLayout(const QString& text)
{
    std::vector<int> order;
    std::vector<bool> hidden;
    for (const QString& pair : text.split(',', Qt::SkipEmptyParts)) {
        bool okR = false;
        bool okH = false;
        const int row = pair.section(':', 0, 0).toInt(&okR);
        const int height = pair.section(':', 1, 1).toInt(&okH);
        if (!okR || !okH || row < 0 || row >= m_rows.Count() ||
            std::find(order.begin(), order.end(), row) != order.end())
            continue;
        order.push_back(row);
        hidden.push_back(height == -1);
    }
    m_rows.SetOrder(order);
    Refresh(false);
    // Rows the layout does not name (new indices) are shown; one row always stays visible.
    for (int pos = 0; pos < m_pGrid->rowCount(); ++pos)
        m_pGrid->setRowHidden(pos, pos < int(hidden.size()) && hidden[size_t(pos)]);
    if (m_pGrid->rowCount() > 0 && VisibleRows() == 0)
        m_pGrid->setRowHidden(0, false);
}

// Returns the block's length, or 0 with a null block when there is no out-pointer, the total
// exceeds what a u16 can hold, or memory runs out. The block is the fixed layout followed by three
// zero-ended Latin-1 texts: column layout, row layout and caption. Rectangles are stored as left,
// top, right and bottom, with right and bottom one past the edge. The arrow rectangles are
// refreshed only in the short display.
u16 CIndexWindow::GetSettingsBlock(void** block)
{
    if (!block)
        return 0;
    *block = nullptr;
    m_Layout.header = m_pGrid->horizontalHeader()->isVisible() ? 1 : 0;
    m_Layout.gridLines = m_bGridLines ? 1 : 0;
    m_Layout.displayMode = m_nDisplayMode;
    const auto put = [](int32_t* out, const QRect& r) {
        out[0] = r.left();
        out[1] = r.top();
        out[2] = r.left() + r.width();
        out[3] = r.top() + r.height();
    };
    if (IsShortDisplay()) {
        put(m_Layout.up, m_btnUp->geometry());
        put(m_Layout.down, m_btnDown->geometry());
    }
    put(m_Layout.grid, m_pGrid->geometry());
    const QByteArray texts[3] = {GetColumnLayout().toLatin1(), GetRowLayout().toLatin1(), GetCaption().toLatin1()};
    size_t total = INDEX_WINDOW_LAYOUT::kSize;
    for (const QByteArray& t : texts)
        total += size_t(t.size()) + 1;
    if (total > 0xFFFF)
        return 0;
    auto* out = static_cast<unsigned char*>(std::malloc(total));
    if (!out)
        return 0;
    m_Layout.Write(out);
    size_t at = INDEX_WINDOW_LAYOUT::kSize;
    for (const QByteArray& t : texts) {
        std::memcpy(out + at, t.constData(), size_t(t.size()));
        at += size_t(t.size());
        out[at++] = 0;
    }
    *block = out;
    return u16(total);
}

// Every part is checked before anything changes: a short layout or a text without its terminator
// inside the block rejects the whole block. Visibility is set directly here rather than through
// SetShortDisplay, so the frame is not resized.
bool CIndexWindow::ApplySettingsBlock(const void* block, size_t length)
{
    const auto* in = static_cast<const unsigned char*>(block);
    INDEX_WINDOW_LAYOUT layout;
    if (!layout.Read(in, length))
        return false;
    // The three texts must each end inside the block.
    QString texts[3];
    size_t at = INDEX_WINDOW_LAYOUT::kSize;
    for (QString& t : texts) {
        const void* nul = at < length ? std::memchr(in + at, 0, length - at) : nullptr;
        if (!nul)
            return false;
        const size_t end = size_t(static_cast<const unsigned char*>(nul) - in);
        t = QString::fromLatin1(reinterpret_cast<const char*>(in + at), int(end - at));
        at = end + 1;
    }
    m_Layout = layout;
    // Rectangles beyond any screen are not taken.
    const auto rect = [](const int32_t* r, QRect* out) {
        for (int i = 0; i < 4; ++i)
            if (r[i] < -10000 || r[i] > 10000)
                return false;
        if (r[2] < r[0] || r[3] < r[1])
            return false;
        *out = QRect(r[0], r[1], r[2] - r[0], r[3] - r[1]);
        return true;
    };
    QRect r;
    if (rect(layout.up, &r))
        m_btnUp->setGeometry(r);
    if (rect(layout.down, &r))
        m_btnDown->setGeometry(r);
    if (rect(layout.grid, &r))
        m_pGrid->setGeometry(r);
    SetCaption(texts[2]);
    m_bGridLines = layout.gridLines != 0;
    m_pGrid->setShowGrid(m_bGridLines);
    // Any nonzero stored mode is read as short.
    m_nDisplayMode = layout.displayMode == 0 ? 0 : 1;
    const bool full = !IsShortDisplay();
    m_btnUp->setVisible(!full);
    m_btnDown->setVisible(!full);
    m_pScroll->setVisible(full);
    m_pGrid->horizontalHeader()->setVisible(layout.header != 0);
    ApplyColumnLayout(texts[0]);
    ApplyRowLayout(texts[1]);
    ResetScrollRange();
    return true;
}

// With a block, the theme's saved state is applied. Without one, the strip is rebuilt from
// defaults: default placement, short display, grid lines, no header, every column at its stored
// width, and the rows visible in row-number order.
BOOL CIndexWindow::ApplyThemeState(const void* block, std::size_t length)
{
    KeepStripOrderLevel(GetParentFrame(), kOrderLevel);
    if (block)
        return ApplySettingsBlock(block, length) ? TRUE : FALSE;
    // Every window is back at its default place by now; the strip's place depends on where the
    // market watch went, which was not yet known when the strip was made.
    if (CMDIChild* frame = GetParentFrame()) {
        GetDefaultPlacement();
        frame->RestorePlacement(nullptr, 0);
    }
    SetShortDisplay(true);
    m_bGridLines = true;
    m_pGrid->setShowGrid(true);
    m_pGrid->horizontalHeader()->hide();
    for (int c = 0; c < 4; ++c) {
        m_pGrid->setColumnHidden(c, false);
        m_pGrid->setColumnWidth(c, m_nColWidth[c]);
    }
    QStringList rows;
    for (int r = 0; r < m_rows.Count(); ++r)
        rows << QStringLiteral("%1:%2").arg(r).arg(CIndexWindowLayout::kRowHeight);
    ApplyRowLayout(rows.join(u','));
    ResetScrollRange();
    PlaceChildren();
    return TRUE;
}

// Returns TRUE whether or not a record was filled; focus is restored only when one was.
BOOL CIndexWindow::GetOrderRecord(ORDER_INIT_DATA* record)
{
    if (FillTickerOrderRecord(record, kOrderSource))
        SetRestoreFocus(1);
    return TRUE;
}

namespace {

// The order window's strip stands this high just above the message window while an order is
// open; a strip placed by default stays above it.
constexpr int kOrderStripHeight = 67;

// Every market watch on view: its frame and the screen its columns cover. Columns that end short
// of the grid's right edge leave the rest free; columns that reach it (or scroll) cover the grid.
std::vector<CIndexWindow::WatchArea> WatchesOnView()
{
    // Only frames that are visible and show this very view count, and only when the view has a
    // CGridCtrl as a direct child. The column rectangle is in screen coordinates and ends at the
    // last column when the columns are narrower than the viewport.
    std::vector<CIndexWindow::WatchArea> watches;
    for (int i = 0; i < gApp.GetTaskCount(WindowType::MarketWatch); ++i) {
        auto* view = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::MarketWatch, i).pWnd);
        CMDIChild* frame = view ? view->GetParentFrame() : nullptr;
        if (!frame || !frame->isVisible() || frame->GetCurrentView() != view)
            continue;
        const auto* grid = view->findChild<CGridCtrl*>(QString(), Qt::FindDirectChildrenOnly);
        if (!grid)
            continue;
        QRect columns(grid->mapToGlobal(QPoint(0, 0)), grid->size());
        const QWidget* cells = grid->viewport();
        const int left = cells->mapToGlobal(QPoint(0, 0)).x();
        if (grid->GetTotalWidth() < cells->width())
            columns.setRight(left + grid->GetTotalWidth() - 1);
        watches.push_back({frame->GetWindowRect(), columns});
    }
    return watches;
}

} // namespace

// Each pass moves the strip just below the first watch whose columns it overlaps, and there are at
// most one more pass than watches. With a wanted top of 92 hitting a watch whose frame ends at
// 400, the strip moves to 401. It returns there if it meets no columns and its bottom is above the
// floor. When still overlapping or not above the floor, it falls back to covering the last watch's
// bottom rows, but only when that lies lower than wanted; otherwise wanted is returned.
QRect CIndexWindow::StripPlace(const QRect& wanted, const std::vector<WatchArea>& watches, int floor)
{
    // Each move goes below a frame the strip overlapped, so the strip only moves down and the
    // passes end.
    QRect r = wanted;
    const WatchArea* last = nullptr;
    for (size_t pass = 0; pass <= watches.size(); ++pass) {
        const WatchArea* hit = nullptr;
        for (const WatchArea& w : watches)
            if (w.columns.isValid() && r.intersects(w.columns)) {
                hit = &w;
                break;
            }
        if (!hit) {
            if (r.bottom() < floor)
                return r;
            break;
        }
        last = hit;
        r.moveTop(hit->frame.bottom() + 1);
    }
    // No room below the watch (a small screen, where the watch reaches the message window): the
    // strip lies over the last rows on view of the watch it would have gone below, above the
    // floor, rather than over the first rows the user works in.
    if (last) {
        QRect over = wanted;
        over.moveBottom(std::min(floor - 1, last->columns.bottom()));
        if (over.top() > wanted.top())
            return over;
    }
    return wanted;
}

// Resets the saved layout, then writes the frame's default placement. The right edge is 800 times
// the screen's X factor, or 800 when the factor is unset, and no further right than the client
// area's edge. Top and bottom start at 92 and 118 before any move to avoid market watch columns.
void CIndexWindow::GetDefaultPlacement()
{
    m_Layout = INDEX_WINDOW_LAYOUT{};
    CMDIChild* frame = GetParentFrame();
    if (!frame)
        return;
    // A one-row strip at the screen's right edge, below the tickers.
    const float x = gApp.m_fXFactor > 0 ? gApp.m_fXFactor : 1.0f;
    PLACEMENT_RECORD& p = frame->Placement();
    p.right = int(800.0f * x);
    CMdiHost* host = CMdiHost::Get();
    const bool hasClient = host && host->GetClientRect().width() > 0;
    // Where the client area ends short of the screen's edge, the strip ends with it, arrows whole.
    if (hasClient)
        p.right = std::min(p.right, host->ClientToScreen(QPoint(host->GetClientRect().right() + 1, 0)).x());
    // The default width holds the default columns; a name column grown to its names widens it.
    p.left = p.right - kDefaultWidth - std::max(0, m_nColWidth[0] - CIndexWindowLayout::Settings{}.columnWidths[0]);
    p.top = 92;
    p.bottom = 118;
    // The strip stands in the free room right of the market watch's columns. Where the columns
    // reach the screen's edge there is none, and the strip would hide the first row's last cells:
    // it goes to the free room below the market watch, above the order window's strip.
    if (hasClient) {
        const int shift = host->HiddenBarsHeight();
        // Placement coordinates include the hidden bars' height; it is taken off for the search
        // among screen rectangles and added back afterwards.
        const QRect wanted(QPoint(p.left, p.top - shift), QPoint(p.right - 1, p.bottom - shift - 1));
        int floor = host->ClientToScreen(QPoint(0, host->GetClientRect().bottom() + 1)).y();
        if (auto* messages = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::MessageWindow, 0).pWnd))
            if (CMDIChild* messageFrame = messages->GetParentFrame(); messageFrame && messageFrame->isVisible())
                floor = std::min(floor, messageFrame->GetWindowRect().top());
        const QRect placed = StripPlace(wanted, WatchesOnView(), floor - kOrderStripHeight);
        p.top = placed.top() + shift;
        p.bottom = placed.bottom() + 1 + shift;
    }
    // Without an order level of its own the market watch, made first and focused after every
    // logon, would lie over the strip whenever it is shown.
    p.byOrderLevel = kOrderLevel;
    p.byVisibleState = kStateOn;
    p.byTabState = kStateOffLocked;
    p.byCaptionState = kStateOff;
    frame->SetTitle(QStringLiteral("Index Window"));
}

// Reads the setting of slot 0. A missing or blank text is replaced by the default and written
// back, and text that does not parse returns 0 with nothing changed. The value column is never
// hidden, and the header shows only in the full display.
BOOL CIndexWindow::LoadSettings()
{
    const int n = 0;
    char name[32];
    std::snprintf(name, sizeof name, kz::reg::kIndexWindowFmt, n);
    CAppRegistry registry(gApp);
    QString text;
    if (!registry.ReadUserSettingValue(QString::fromLatin1(name), text) || text.trimmed().isEmpty()) {
        text = CIndexWindowLayout::DefaultText();
        registry.WriteUserSettingValue(QString::fromLatin1(name), text);
    }
    CIndexWindowLayout::Settings s;
    if (!CIndexWindowLayout::Parse(text, &s))
        return 0;
    if (CMDIChild* frame = GetParentFrame())
        frame->setGeometry(s.frame);
    for (int c = 0; c < 4; ++c)
        if (c != 1)
            m_pGrid->setColumnHidden(c, s.columnWidths[size_t(c)] == 0);
    m_bGridLines = s.gridLines;
    m_pGrid->setShowGrid(m_bGridLines);
    SetShortDisplay(s.shortDisplay);
    m_pGrid->horizontalHeader()->setVisible(!s.shortDisplay && s.header);
    return 1;
}

// Hidden columns are saved with width 0 and shown ones with the stored width, not the live one. A
// failed write is reported in a message box and returns 0.
BOOL CIndexWindow::SaveSettings(int n)
{
    CIndexWindowLayout::Settings s;
    if (CMDIChild* frame = GetParentFrame())
        s.frame = frame->geometry();
    s.caption = HasCaption();
    s.captionText = GetCaption();
    s.shortDisplay = IsShortDisplay();
    s.header = m_pGrid->horizontalHeader()->isVisible();
    s.gridLines = m_bGridLines;
    for (int c = 0; c < 4; ++c)
        s.columnWidths[size_t(c)] = m_pGrid->isColumnHidden(c) ? 0 : m_nColWidth[c];
    s.grid = m_pGrid->geometry();
    s.up = m_btnUp->geometry();
    s.down = m_btnDown->geometry();
    char name[32];
    std::snprintf(name, sizeof name, kz::reg::kIndexWindowFmt, n);
    CAppRegistry registry(gApp);
    if (registry.WriteUserSettingValue(QString::fromLatin1(name), CIndexWindowLayout::Format(s)) == 0) {
        kz::MessageBox(QStringLiteral("Couldn't store column settings!"));
        return 0;
    }
    return 1;
}

// Ids start at 6000 and count up by the number of index windows open.
int CIndexWindow::GetWindowId() { return 6000 + gApp.GetTaskCount(kWindowType); }

void CIndexWindow::CloseTask()
{
    // Esc hands the focus to the next task window; the index window itself stays.
    if (CMDIChild* frame = GetParentFrame())
        gApp.RemoveClosedWindow(frame->GetSafeHwnd());
}

// Registers a factory that creates a new CIndexWindow for the window type.
void RegisterIndexWindowView()
{
    RegisterViewClass(CIndexWindow::kWindowType, "CIndexWindow",
                      [] { return static_cast<CMDIChildView*>(new CIndexWindow); });
}
