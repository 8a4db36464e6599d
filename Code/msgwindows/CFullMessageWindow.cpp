/*
 * Shows the stored messages of one market from the local database, a page at a time, in a
 * one-column list sized to whole rows. m_First and m_Last mark the earliest and latest message on
 * the page, and the paging methods read from them through Read. The window's filter applies
 * through a database hook that consults the window g_pShown points at; Read and FullLines set that
 * pointer around each database call. The tabs cycle among logged-on markets. The menus copy,
 * export or print the full, selected or page lines. The grid-line flag is kept per market in the
 * registry.
 */
#include "msgwindows/CFullMessageWindow.h"

#include "controls/CKPTabCtrl.h"
#include "controls/ControlNotify.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/LdbHooks.h"
#include "msgwindows/CMessageOutput.h"
#include "platform/KzMessageBoxUi.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "shell/MdiHost.h"
#include "shell/PlacementRecord.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "shell/CAppFactory.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CMDIChild.h"
#include "shell/CUtilSession.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableWidget>

#include <algorithm>
#include <optional>

namespace {
// The hook tests records against this window's filter, and null lets every record through. The
// constructor sets it, and the destructor clears it only while it still points at that window.
// Read and FullLines point it at themselves for one database call, then restore the previous
// value.
CFullMessageWindow* g_pShown = nullptr;

// Callers treat a null result as no messages.
CKovaPlusDB* FullWindowDb()
{
    return gApp.m_pDB ? gApp.m_pDB : GetKovaPlusDB();
}

// The database asks the window's filter about every record it reads for the window.
void InstallFilterHook()
{
    // Only the filter field changes; the rest of the environment is written back as read.
    LdbEnvironment env = GetLdbEnvironment();
    env.offlineFilterAccepts = [](const MESSAGE_LINE_RECORD& record) {
        return g_pShown ? g_pShown->GetFilter().IsMessageInFilter(record) != 0 : true;
    };
    SetLdbEnvironment(env);
}

// Market 1 is ZORA; any other value, 0 included, is CM.
QString MarketName(int market)
{
    return market == 1 ? QStringLiteral("ZORA") : QStringLiteral("CM");
}
} // namespace

CFullMessageWindow::CFullMessageWindow()
{
    SetWindowType(kWindowType);
    m_nMarket = gApp.m_nCurrentMarket == 1 ? 1 : 0;
    m_pGrid = CMessageOutput::NewLineGrid(this, m_nPageRows, QStringLiteral("FullMessageList"));
    m_pGrid->installEventFilter(this);
    // A page is as many whole lines as the list's height holds, so that no line lies out of
    // sight under the last row and no scrolling is needed within a page.
    m_pGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pGrid->setWordWrap(false);
    m_pGrid->verticalHeader()->setMinimumSectionSize(1);
    m_pGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // At least 17 pixels, else the font height plus 3; FitPageToList divides the viewport height
    // by this size to get the page rows.
    m_pGrid->verticalHeader()->setDefaultSectionSize(std::max(17, m_pGrid->fontMetrics().height() + 3));
    m_pGrid->viewport()->installEventFilter(this);
    m_pTabs = new CKPTabCtrl(this);
    m_pTabs->setObjectName(QStringLiteral("1001"));
    m_pTabs->EnableTabDrag(0);
    // Any tab click, even on the current tab, moves to the next logged-on market rather than to
    // the clicked tab's market.
    connect(m_pTabs, &QTabBar::tabBarClicked, this, [this](int) { NextMarket(); });
    ApplyColours();
    BlankPage();
    // Set before the hook is installed, so the hook finds this window's filter from the first
    // read.
    g_pShown = this;
    InstallFilterHook();
}

CFullMessageWindow::~CFullMessageWindow()
{
    if (g_pShown == this)
        g_pShown = nullptr;
}

void CFullMessageWindow::GetDefaultPlacement()
{
    // Shown and hidden by its command (the frame's layout code puts it over the desk): never
    // locked out of sight, as the base placement of hidden helper windows is.
    CMDIChild* frame = GetParentFrame();
    if (!frame)
        return;
    const ScreenMetrics& screen = ScreenMetrics::Get();
    const auto* main = dynamic_cast<const QWidget*>(gApp.m_pMainFrame);
    // Height and width are pinned by equal minimum and maximum, so the frame keeps the screen
    // width and the screen height less a caption and 36 pixels.
    const int height = screen.cyScreen - screen.cyCaption - 36;
    PLACEMENT_RECORD& p = frame->Placement();
    p.left = 0;
    p.top = 0;
    p.right = main ? main->width() : screen.cxScreen;
    p.bottom = height;
    p.nMinWidth = p.nMaxWidth = screen.cxScreen;
    p.nMinHeight = p.nMaxHeight = height;
    p.byVisibleState = kStateOff;
    SetCaption(QString());
}

int CFullMessageWindow::GetWindowId()
{
    // For example, two tasks of this type give 10002.
    return gApp.GetTaskCount(kWindowType) + 10000;
}

void CFullMessageWindow::SetPageRows(int rows)
{
    // Kept within 1 to 500 rows; blanking resets the page range, so a page must be read again
    // afterwards.
    m_nPageRows = std::clamp(rows, 1, 500);
    m_pGrid->setRowCount(m_nPageRows);
    BlankPage();
}

void CFullMessageWindow::resizeEvent(QResizeEvent* e)
{
    CMDIChildView::resizeEvent(e);
    // The bottom 35 pixels are left for the market tabs that PlaceTabs lays there.
    m_pGrid->setGeometry(0, 0, width(), std::max(0, height() - 35));
    PlaceTabs();
}

void CFullMessageWindow::PlaceTabs()
{
    // About 63 pixels a market along the bottom edge.
    const int markets = m_pTabs->count();
    // For example, two markets give 2 × 62.7 − 10 = 115 pixels after truncation; no markets clamp
    // to 0.
    m_pTabs->setGeometry(0, std::max(0, height() - 35), std::max(0, int(markets * 62.7 - 10)), 35);
}

void CFullMessageWindow::ApplyColours()
{
    // The style sheet first: changing it puts back the palette the grid had when it was first
    // styled, which would undo new colours set before it.
    m_pGrid->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: %1; }")
                               .arg(kz::controls::ToQColor(m_bShowGrid ? m_Colours.clrGridLines : m_Colours.clrBack).name()));
    QPalette pal = m_pGrid->palette();
    pal.setColor(QPalette::Base, kz::controls::ToQColor(m_Colours.clrBack));
    pal.setColor(QPalette::Text, kz::controls::ToQColor(m_Colours.clrText));
    // Highlight takes the normal colours, so selected rows look like unselected ones.
    pal.setColor(QPalette::Highlight, kz::controls::ToQColor(m_Colours.clrBack));
    pal.setColor(QPalette::HighlightedText, kz::controls::ToQColor(m_Colours.clrText));
    m_pGrid->setPalette(pal);
    for (int tab = 0; tab < m_pTabs->count(); ++tab)
        m_pTabs->SetTabColor(tab, m_Colours.clrBack, m_Colours.clrText);
}

QString CFullMessageWindow::GetRowText(int row) const
{
    // Out-of-range rows and rows without an item give an empty string.
    const QTableWidgetItem* item = row >= 0 && row < m_pGrid->rowCount() ? m_pGrid->item(row, 0) : nullptr;
    return item ? item->text() : QString();
}

bool CFullMessageWindow::IsRowCentred(int row) const
{
    const QTableWidgetItem* item = row >= 0 && row < m_pGrid->rowCount() ? m_pGrid->item(row, 0) : nullptr;
    // True only for an item centred horizontally, such as the download notice InitTask writes.
    return item && (item->textAlignment() & Qt::AlignHCenter);
}

void CFullMessageWindow::BlankPage()
{
    // Each row gets a fresh empty item, which the table puts in place of the old one; the page
    // range shrinks to row 0.
    for (int r = 0; r < m_pGrid->rowCount(); ++r)
        m_pGrid->setItem(r, 0, new QTableWidgetItem(QString()));
    m_nPageFirstRow = m_nPageLastRow = 0;
}

BOOL CFullMessageWindow::InitTask(int, LPARAM)
{
    // The market of the last message handled, unless it is not logged on (its database is then
    // not open here): then the market in front.
    const int wanted = g_nMessageMarket.load();
    // For example, wanted 1 with market 1 logged off falls back to the front market, as does any
    // value outside 0 and 1.
    const bool usable = (wanted == 0 || wanted == 1) && gApp.m_MarketSession[wanted].m_bLoggedOn;
    m_nMarket = usable ? wanted : (gApp.m_nCurrentMarket == 1 ? 1 : 0);
    m_pGrid->clearSelection();
    ApplyGridLines();
    // During a download the page holds only the centred notice and the tabs are left as they are;
    // OnKeyDown ignores paging while the flag is set.
    if (gApp.m_bMsgDownloadInProgress) {
        BlankPage();
        auto* item = new QTableWidgetItem(QStringLiteral("Full Message Display - Download in Progress"));
        item->setTextAlignment(Qt::AlignCenter);
        m_pGrid->setItem(0, 0, item);
        return 1;
    }
    LastPage();
    UpdateMarketTabs();
    setFocus();
    return 1;
}

void CFullMessageWindow::CloseTask()
{
    // The filter starts empty the next time the window opens.
    m_Filter.DeleteEntries();
    gApp.m_bFullMsgWndOpen = 0;
    CMDIChildView::CloseTask();
}

int CFullMessageWindow::LineTotal(const std::vector<MessageData>& page)
{
    int total = 0;
    for (const MessageData& d : page)
        total += std::clamp(d.lineCount, 0, 4);
    return total;
}

// Reads up to m_nPageRows messages of the shown market from `from`. PreviousPage passes direction
// 1, NextPage 2, FirstPage 3 and LastPage 4. reachedStart receives the database's start flag.
// Returns the count read, or 0 without a database.
int CFullMessageWindow::Read(const MessageData& from, int direction, std::vector<MessageData>& page,
                             int* reachedStart) const
{
    page.clear();
    CKovaPlusDB* db = FullWindowDb();
    if (!db)
        return 0;
    CFullMessageWindow* self = const_cast<CFullMessageWindow*>(this);
    CFullMessageWindow* before = g_pShown;
    g_pShown = self;
    int top = 0;
    db->ReadLDBMessages(from.logTime, m_nPageRows, page, &top, from.seqLow, from.seqHigh, direction, i16(m_nMarket));
    g_pShown = before;
    if (reachedStart)
        *reachedStart = top;
    return int(page.size());
}

void CFullMessageWindow::ShowPage(const std::vector<MessageData>& page, int mode)
{
    BlankPage();
    const int rows = m_nPageRows;
    int row = 0;
    // Modes 1 and 4 come from backward reads, whose vector ends with the earliest message, so they
    // are walked from the end to put the oldest on top.
    const bool reverse = mode == 1 || mode == 4;
    for (size_t k = 0; k < page.size(); ++k) {
        const MessageData& d = page[reverse ? page.size() - 1 - k : k];
        const int n = std::clamp(d.lineCount, 0, 4);
        // No message is split. For example, with 10 rows, 8 filled and a 3-line message next, the
        // fill stops at row 8.
        if (row + n > rows)
            break;
        for (int i = 0; i < n; ++i) {
            const std::string& line = d.lines[i];
            // A stored line that holds what no host text carries keeps its row, empty.
            const std::optional<QString> shown = CMessageOutput::ShownLine(line.c_str(), line.size(), "Full message window");
            m_pGrid->setItem(row++, 0, new QTableWidgetItem(shown.value_or(QString())));
        }
    }
    m_nPageFirstRow = 0;
    // The last filled row, or 0 when nothing was filled.
    m_nPageLastRow = std::max(0, row - 1);
}

void CFullMessageWindow::LastPage()
{
    MessageData from;
    // The largest 32-bit time, so the backward read starts from the newest message.
    from.logTime = 0x7FFFFFFF;
    std::vector<MessageData> page;
    if (Read(from, 4, page, nullptr) == 0) {
        m_bEmpty = 1;
        BlankPage();
        return;
    }
    // Only the earliest message is dropped here; if the rest still overflow, ShowPage stops before
    // the newest ones.
    if (LineTotal(page) > m_nPageRows && page.size() > 1)
        page.pop_back();
    // A backward read holds the earliest message last, hence back for m_First and front for
    // m_Last.
    m_First = page.back();
    m_Last = page.front();
    m_bEmpty = 0;
    ShowPage(page, 4);
}

void CFullMessageWindow::FirstPage()
{
    std::vector<MessageData> page;
    // A forward read from an empty MessageData holds the earliest message first.
    if (Read(MessageData{}, 3, page, nullptr) == 0) {
        m_bEmpty = 1;
        BlankPage();
        return;
    }
    m_Last = page.back();
    m_First = page.front();
    ShowPage(page, 3);
}

void CFullMessageWindow::NextPage()
{
    std::vector<MessageData> page;
    // Continues after m_Last; reading nothing leaves the page as shown.
    if (Read(m_Last, 2, page, nullptr) == 0)
        return;
    m_First = page.front();
    m_Last = page.back();
    ShowPage(page, 2);
}

void CFullMessageWindow::PreviousPage()
{
    std::vector<MessageData> page;
    int reachedStart = 0;
    if (Read(m_First, 1, page, &reachedStart) > 0) {
        if (LineTotal(page) > m_nPageRows && page.size() > 1)
            page.pop_back();
        m_First = page.back();
        m_Last = page.front();
    }
    // On reaching the start, the first page replaces the backward page, and m_bAtStart stops
    // further Page Up until another key clears it.
    if (reachedStart) {
        m_bAtStart = 1;
        FirstPage();
    } else if (!page.empty()) {
        ShowPage(page, 1);
    }
}

void CFullMessageWindow::NextMarket()
{
    // Only logged-on markets are candidates; with none the shown market stays.
    int next = -1;
    // Tries the other market first, then the same one. For example, from 0, step 1 gives 1 and
    // step 2 gives 0. With only the shown market logged on, that market is chosen again and
    // reloaded.
    for (int step = 1; step <= 2 && next < 0; ++step) {
        const int m = (m_nMarket + step) % 2;
        if (gApp.m_MarketSession[m].m_bLoggedOn)
            next = m;
    }
    if (next < 0)
        return;
    // InitTask reads this, so it opens the newest page of the chosen market.
    g_nMessageMarket = i16(next);
    InitTask(0, 0);
}

void CFullMessageWindow::UpdateMarketTabs()
{
    const QSignalBlocker block(m_pTabs);
    int markets = 0;
    for (int m = 0; m < 2; ++m)
        markets += gApp.m_MarketSession[m].m_bLoggedOn ? 1 : 0;
    // Tabs are rebuilt only when the count of logged-on markets changes. Tab i then maps to
    // m_nTabMarket[i]; for example, only market 1 logged on gives one ZORA tab with
    // m_nTabMarket[0] = 1.
    if (m_pTabs->count() != markets) {
        m_nTabMarket[0] = m_nTabMarket[1] = -1;
        while (m_pTabs->count() > markets)
            m_pTabs->removeTab(m_pTabs->count() - 1);
        while (m_pTabs->count() < markets)
            m_pTabs->SetTabColor(m_pTabs->addTab(QString()), m_Colours.clrBack, m_Colours.clrText);
        int tab = 0;
        for (int m = 0; m < 2; ++m)
            if (gApp.m_MarketSession[m].m_bLoggedOn) {
                m_pTabs->setTabText(tab, MarketName(m));
                m_nTabMarket[tab++] = m;
            }
        PlaceTabs();
    }
    // No tab is selected when the shown market has no tab.
    for (int tab = 0; tab < m_pTabs->count(); ++tab)
        if (m_nTabMarket[tab] == m_nMarket)
            m_pTabs->setCurrentIndex(tab);
    m_pTabs->update();
}

void CFullMessageWindow::ApplyGridLines()
{
    // Hidden lines take the background colour, as the grid always draws them.
    m_pGrid->setShowGrid(true);
    ApplyColours();
}

void CFullMessageWindow::RunFilter()
{
    // Accepting reloads the newest page under the new filter; cancelling closes the window.
    m_Filter.m_nMarket = u16(m_nMarket);
    m_Filter.Reopen();
    if (kz::ExecDialog(&m_Filter, m_Filter.windowTitle()) == QDialog::Accepted) {
        setFocus();
        m_bAtStart = 0;
        LastPage();
    } else {
        CloseTask();
    }
}

void CFullMessageWindow::OnKeyDown(int key)
{
    if (key == Qt::Key_N) {
        NextMarket();
        return;
    }
    if (gApp.m_bMsgDownloadInProgress)
        return;
    switch (key) {
    case Qt::Key_P: ShowContextMenu(PrintMenu, mapToGlobal(rect().center())); return;
    case Qt::Key_F: RunFilter(); return;
    case Qt::Key_E: ShowContextMenu(ExportMenu, mapToGlobal(rect().center())); return;
    case Qt::Key_C: ShowContextMenu(CopyMenu, mapToGlobal(rect().center())); return;
    case Qt::Key_G: OnMenuCommand(GridLines); return;
    case Qt::Key_U: OnMenuCommand(SystemConfiguration); return;
    case Qt::Key_Escape: CloseTask(); return;
    default: break;
    }
    // The letter commands above still work on an empty window; paging does not.
    if (m_bEmpty)
        return;
    switch (key) {
    case Qt::Key_PageUp:
        m_pGrid->clearSelection();
        if (!m_bAtStart)
            PreviousPage();
        break;
    case Qt::Key_PageDown: {
        m_pGrid->clearSelection();
        m_bAtStart = 0;
        CKovaPlusDB* db = FullWindowDb();
        // With multiple streams the check compares m_Last's sequence numbers, otherwise its log
        // time; a page is read only when something newer exists.
        const bool more = db && (gApp.m_bMultiStream[m_nMarket]
                                     ? db->AnyNewMessage(m_Last.seqLow, m_Last.seqHigh, i16(m_nMarket))
                                     : db->AnyNewMessage(m_Last.logTime, i16(m_nMarket))) != 0;
        if (more)
            NextPage();
        break;
    }
    case Qt::Key_End:
        m_pGrid->clearSelection();
        m_bAtStart = 0;
        LastPage();
        break;
    case Qt::Key_Home:
        m_pGrid->clearSelection();
        m_bAtStart = 1;
        FirstPage();
        break;
    // Any other key hands focus back to the grid.
    default: m_pGrid->setFocus(); break;
    }
}

void CFullMessageWindow::keyPressEvent(QKeyEvent* e)
{
    OnKeyDown(e->key());
}

void CFullMessageWindow::FitPageToList()
{
    // For example, a 340-pixel viewport with 20-pixel rows gives 17 rows. An unchanged count does
    // nothing; a change blanks the grid and reloads the newest page when the window is visible and
    // no download runs.
    const int rowHeight = std::max(1, m_pGrid->verticalHeader()->defaultSectionSize());
    const int rows = std::max(1, m_pGrid->viewport()->height() / rowHeight);
    if (rows == m_nPageRows)
        return;
    SetPageRows(rows);
    if (isVisible() && !gApp.m_bMsgDownloadInProgress) {
        m_bAtStart = 0;
        LastPage();
    }
}

bool CFullMessageWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pGrid->viewport() && event->type() == QEvent::Resize) {
        // The base filter sees the resize before the page is refitted.
        const bool handled = CMDIChildView::eventFilter(watched, event);
        FitPageToList();
        return handled;
    }
    if (watched == m_pGrid && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        const int key = e->key();
        // The grid keeps its arrows for moving and widening the selection; the window's letters,
        // paging keys, Escape and the menu key are the window's, as if typed on it.
        if (key == Qt::Key_Menu) {
            CMDIChildView::eventFilter(watched, event);
            ShowContextMenu(FullMenu, m_pGrid->viewport()->mapToGlobal(m_pGrid->viewport()->rect().center()));
            return true;
        }
        static const int kWindowKeys[] = {Qt::Key_N, Qt::Key_P, Qt::Key_F, Qt::Key_E, Qt::Key_C, Qt::Key_G, Qt::Key_U,
                                          Qt::Key_Escape, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
        // Keys with Ctrl or Alt stay with the grid. After a listed key the grid takes focus back,
        // except after Escape.
        if (!(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && std::find(std::begin(kWindowKeys), std::end(kWindowKeys), key) != std::end(kWindowKeys)) {
            CMDIChildView::eventFilter(watched, event);
            OnKeyDown(key);
            if (key != Qt::Key_Escape && m_pGrid->isVisible())
                m_pGrid->setFocus();
            return true;
        }
    }
    return CMDIChildView::eventFilter(watched, event);
}

void CFullMessageWindow::SelectRows(int first, int last)
{
    m_pGrid->clearSelection();
    if (first < 0 || last < 0)
        return;
    // Ends may come in either order and are clamped into the grid; a negative end only clears the
    // selection.
    const int lo = std::clamp(std::min(first, last), 0, m_pGrid->rowCount() - 1);
    const int hi = std::clamp(std::max(first, last), 0, m_pGrid->rowCount() - 1);
    m_pGrid->setRangeSelected(QTableWidgetSelectionRange(lo, 0, hi, 0), true);
}

QStringList CFullMessageWindow::FullLines() const
{
    std::vector<std::string> lines;
    CKovaPlusDB* db = FullWindowDb();
    if (!db)
        return {};
    CFullMessageWindow* before = g_pShown;
    g_pShown = const_cast<CFullMessageWindow*>(this);
    // Every line passes this window's filter. Lines ShownLine refuses are left out, whereas
    // ShowPage keeps their rows empty.
    db->GetAllFilteredMsgLines(lines, i16(m_nMarket));
    g_pShown = before;
    QStringList out;
    for (const std::string& l : lines)
        if (const std::optional<QString> shown = CMessageOutput::ShownLine(l.c_str(), l.size(), "Full message window"))
            out.append(*shown);
    return out;
}

QStringList CFullMessageWindow::SelectedLines() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_pGrid->selectedRanges();
    if (ranges.isEmpty())
        return {};
    // Spans from the topmost to the bottommost selected row, including rows between separate
    // ranges.
    int top = m_pGrid->rowCount(), bottom = -1;
    for (const QTableWidgetSelectionRange& r : ranges) {
        top = std::min(top, r.topRow());
        bottom = std::max(bottom, r.bottomRow());
    }
    QStringList out;
    for (int r = top; r <= bottom; ++r)
        out.append(GetRowText(r));
    return out;
}

QStringList CFullMessageWindow::PageLines() const
{
    if (m_bEmpty)
        return {};
    QStringList out;
    // Empty rows within the page range are included.
    for (int r = m_nPageFirstRow; r <= m_nPageLastRow; ++r)
        out.append(GetRowText(r));
    return out;
}

void CFullMessageWindow::OnMenuCommand(int command)
{
    const QString file = QStringLiteral("FullMessageWindow DataExport.txt");
    // ShowContextMenu issues first, first+1 and first+2 for Full, Selection and Page, so command
    // minus the group's first gives kind 0, 1 or 2; for example, ExportPage − ExportFull is 2.
    const auto source = [this](int kind) { return kind == 0 ? FullLines() : kind == 1 ? SelectedLines() : PageLines(); };
    switch (command) {
    case ExportFull: case ExportSelection: case ExportPage:
        // An empty source does nothing; the export passes 1 only for connection profile 1.
        if (const QStringList lines = source(command - ExportFull); !lines.isEmpty())
            CMessageOutput::ExportLines(this, file, gApp.m_ConnectionProfile == 1 ? 1 : 0, lines);
        break;
    case PrintFull: case PrintSelection: case PrintPage:
        if (const QStringList lines = source(command - PrintFull); !lines.isEmpty())
            CMessageOutput::PrintLines(lines);
        break;
    case Filter: RunFilter(); break;
    case SystemConfiguration:
        gApp.SelectColourPage(GetWindowType(), this);
        if (g_pTheApp)
            g_pTheApp->ShowSystemConfiguration();
        break;
    case CopyFull: case CopySelection: case CopyPage:
        if (const QStringList lines = source(command - CopyFull); !lines.isEmpty())
            CMessageOutput::CopyLines(lines);
        break;
    case GridLines:
        // Toggles the flag; SaveSettings stores the new value.
        m_bShowGrid = m_bShowGrid ? 0 : 1;
        ApplyGridLines();
        break;
    default: break;
    }
}

void CFullMessageWindow::ShowContextMenu(int mode, const QPoint& globalPos)
{
    QMenu menu(this);
    // Selection entries are disabled without a selected range, and the whole Print submenu is
    // disabled when CanPrint is false.
    const bool selection = !m_pGrid->selectedRanges().isEmpty();
    const auto sub = [&](const QString& title, int first) {
        QMenu* popup = menu.addMenu(title);
        popup->addAction(QStringLiteral("&Full"), this, [this, first] { OnMenuCommand(first); });
        popup->addAction(QStringLiteral("&Selection"), this, [this, first] { OnMenuCommand(first + 1); })->setEnabled(selection);
        popup->addAction(QStringLiteral("&Page"), this, [this, first] { OnMenuCommand(first + 2); });
        return popup;
    };
    if (mode == FullMenu || mode == CopyMenu)
        sub(QStringLiteral("&Copy"), CopyFull);
    if (mode == FullMenu || mode == ExportMenu)
        sub(QStringLiteral("&Export"), ExportFull);
    if (mode == FullMenu || mode == PrintMenu)
        sub(QStringLiteral("&Print"), PrintFull)->setEnabled(CMessageOutput::CanPrint());
    if (mode == FullMenu) {
        menu.addSeparator();
        menu.addAction(QStringLiteral("&Filter"), this, [this] { OnMenuCommand(Filter); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("System Config&uration"), this, [this] { OnMenuCommand(SystemConfiguration); });
        menu.addSeparator();
        menu.addAction(m_bShowGrid ? QStringLiteral("Hide &Grid") : QStringLiteral("Show &Grid"), this,
                       [this] { OnMenuCommand(GridLines); });
    }
    menu.exec(globalPos);
}

void CFullMessageWindow::contextMenuEvent(QContextMenuEvent* e)
{
    ShowContextMenu(FullMenu, e->globalPos());
}

BOOL CFullMessageWindow::LoadSettings()
{
    const QString name = QString::fromLatin1(kz::reg::kFullMsgWnd) + QStringLiteral("0");
    const short market = short(gApp.m_nCurrentMarket == 1 ? 1 : 0);
    CAppRegistry registry;
    QString value;
    registry.ReadSettingValue(name, value, market);
    // A missing or single-space value becomes "0|" and is written back, so grid lines start
    // hidden.
    if (value.isEmpty() || value == QLatin1String(" ")) {
        value = QStringLiteral("0|");
        registry.WriteSettingValue(name, value, market);
    }
    // The field before the first '|' is the flag; any non-zero number shows lines.
    m_bShowGrid = value.section(QLatin1Char('|'), 0, 0).toInt() != 0 ? 1 : 0;
    ApplyGridLines();
    return TRUE;
}

BOOL CFullMessageWindow::SaveSettings(int)
{
    // The stored number is the flag itself, so a save and a load keep the grid lines as shown.
    const QString name = QString::fromLatin1(kz::reg::kFullMsgWnd) + QStringLiteral("0");
    return CAppRegistry().WriteSettingValue(name, QStringLiteral("%1|").arg(m_bShowGrid ? 1 : 0),
                                            short(gApp.m_nCurrentMarket == 1 ? 1 : 0))
               ? TRUE
               : FALSE;
}

LRESULT CFullMessageWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && wParam >= 1 && wParam <= 13) {
        OnMenuCommand(int(wParam));
        return 0;
    }
    if (message == WM_APPLY_COLOURS) {
        ApplyColours();
        return 0;
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

void RegisterFullMessageWindowView()
{
    // Installed here and again in each constructor; with no window shown, the hook accepts every
    // record.
    InstallFilterHook();
    RegisterViewClass(CFullMessageWindow::kWindowType, "CFullMessageWindow",
                      [] { return static_cast<CMDIChildView*>(new CFullMessageWindow); });
}
