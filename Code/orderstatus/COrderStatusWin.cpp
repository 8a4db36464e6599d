/*
 * Shows one order's status in a Qt MDI child view: a criteria line (market list and order number)
 * in state 0, and five stacked grids in state 1. Submit creates a COrderStatusCM.
 * RequestOrderStatus then either reads the order from the database at once, or posts a host
 * request and waits on a single-shot timer until OnReply gets the answer through WindowProc.
 * ShowRecord fills the grids with the first three trade activities, and OnPageKey pages through
 * the rest three at a time. The reply time-out and the last order number per market are shared by
 * every window.
 */
#include "orderstatus/COrderStatusWin.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "core/CommandIds.h"
#include "core/UtilText.h"
#include "localdb/UtilVocab.h"
#include "platform/KzKeys.h"
#include "shell/CAppCommands.h"
#include "core/UtilTime.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/FrameFit.h"
#include "shell/WindowServices.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace
{
// Milliseconds a host request may wait before OnReplyTimeout gives up; shared by every window and
// changed only through SetReplyTimeout.
int g_replyTimeoutMs = 30000;
// The last order number asked for in each market; prefills every later opening.
double g_lastOrderNo[2] = {};

constexpr UINT kStaticCentre = 0x50000001;
constexpr UINT kUpper = 0x50000008;
constexpr UINT kPlain = 0x50000000;

// Headings of the trades grid, the only grid whose header is shown; the column menu and the
// report's heading row use the same texts.
const char* const kTradeHeadings[4] = {"Trd Qty", "Trd Price", "Trd Time", "Trd No"};

// Grids 1 to 3 have no header: a cell's tool tip names its column.
const char* const kSecurityTips[8] = {"Book Type", "Status", "Instrument", "Symbol", "Series", "Settlement Date",
                                      "Strike price", "Option type"};
const char* const kOrderTips[9] = {"Order no", "Order Type ind", "O/C ind", "V/U ind", "Ord qty", "Ord prc",
                                   "PRO/CLI", "Acc no", "Part id"};
const char* const kTermsTips[10] = {"Discl qty", "Ord terms", "Min fill qty", "Trg prc", "Order type", "GTD",
                                    "MOD ind", "CXL ind", "TRD ind", "REJ ind"};
// Indexed by grid number 0 to 2, each array as long as that grid's column count (8, 9 and 10), so
// only those grids may consult it.
const char* const* const kTips[3] = {kSecurityTips, kOrderTips, kTermsTips};

// Column widths: a negative width is that many pixels times the horizontal scale factor.
const int kSecurityWidths[8] = {19, 18, 55, 190, 26, 100, 85, 25};
const int kOrderWidths[9] = {-150, -42, -50, -19, -90, -120, 30, -100, -120};
const int kTermsWidths[10] = {-90, -30, -90, -120, 30, -90, -30, -30, -30, -30};
const int kTradeWidths[4] = {-180, -240, -120, -250};
const int kQuantityWidths[4] = {-140, -90, -140, -120};
// Indexed by grid number in the order security, order, terms, trades, quantity, matching kColumns.
const int* const kWidths[5] = {kSecurityWidths, kOrderWidths, kTermsWidths, kTradeWidths, kQuantityWidths};

// Sample texts that size and fill the grids until the first order is shown.
const char* const kOrderSamples[9] = {"", "Sell", "O", "U", "123456789", "1234567.8912", "WHS", "1234567890",
                                      "WWWWWWWWWWWW"};
const char* const kTermsSamples[10] = {"123456789", "AON", "123456789", "1234567.8912", "DAY", "04JUL2003", "MOD",
                                       "CXL", "TRD", "REJ"};
const char* const kTradeSamples[4] = {"123456789", "1234567.8912", "12:45", "200306240000194"};

int Scaled(int width) { return width < 0 ? int(float(-width) * gApp.m_fXFactor) : width; }
// Column and row counts per grid; the trades grid's three rows are the page size used by
// ShowRecord and OnPageKey.
const int kColumns[5] = {8, 9, 10, 4, 4};
const int kRows[5] = {1, 1, 1, 3, 1};

// Reads a fixed-width field that may fill its whole size with no terminating NUL, stopping at the
// first NUL or after max bytes, whichever comes first.
QString Latin(const char* text, std::size_t max)
{
    return QString::fromLatin1(text, qsizetype(strnlen(text, max)));
}

// Needs NUL-terminated text; dropping surrounding whitespace lets padded formatter output sit
// centred in its cell.
QString Trimmed(const char* text)
{
    return QString::fromLatin1(text).trimmed();
}
} // namespace

// Builds four statics (captions "Mkt" and "Ord No" in slots 0 and 1, the title in 2, the message
// line in 3), two edits and five grids, then shows state 0. The grids must all exist before
// ApplyColours and LayoutToFont, which walk m_pGrids.
COrderStatusWin::COrderStatusWin()
{
    // Without defaults for this window type, m_Colours keeps the value it already holds.
    if (const COLOR_ORDSTAT* defaults = kz::DefaultColoursOf<COLOR_ORDSTAT>(kWindowType))
        m_Colours = *defaults;
    SetWindowType(kWindowType);
    setObjectName(QStringLiteral("COrderStatusWin"));
    SetSlotCounts(2, 0, 4);
    CreateStatic(QStringLiteral("Mkt"), kStaticCentre, QRect(250, 40, 30, 15), this, 0, m_Colours.clrText, m_Colours.clrBack, 0);
    CreateStatic(QStringLiteral("Ord No"), kStaticCentre, QRect(345, 40, 30, 15), this, 0, m_Colours.clrText, m_Colours.clrBack, 1);
    CreateStatic(QStringLiteral("Order Status"), kStaticCentre, QRect(10, 2, 680, 15), this, 0, m_Colours.clrText, m_Colours.clrBack, 2);
    // Slot 3 is the message line, in the error colours; ShowMessageText writes into it.
    CreateStatic(QString(), kStaticCentre, QRect(0, 185, 700, 15), this, 0, m_Colours.clrErrorText, m_Colours.clrErrorBack, 3);
    CreateEdit(QString(), kUpper, QRect(290, 40, 40, 15), this, MarketEdit, CGEdit::KindList);
    CreateEdit(QStringLiteral("Order no."), kPlain, QRect(385, 40, 150, 15), this, OrderNoEdit, CGEdit::KindDigits);
    if (auto* edit = qobject_cast<CGEdit*>(GetControl(OrderNoEdit)))
        edit->setMaxLength(16);
    // Designed tops and heights only; LayoutToFont restacks the grids to the font before the view
    // is first shown.
    const int tops[5] = {19, 36, 53, 70, 139};
    const int heights[5] = {15, 15, 15, 67, 15};
    for (int g = 0; g < 5; ++g) {
        auto* grid = new QTableWidget(kRows[g], kColumns[g], this);
        grid->setObjectName(QStringLiteral("OrderStatusGrid%1").arg(g + 1));
        grid->setGeometry(2, tops[g], 696, heights[g]);
        grid->verticalHeader()->hide();
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Only the trades grid keeps its header, and that header carries its own context menu for
        // hiding columns.
        if (g == TradesGrid) {
            grid->setHorizontalHeaderLabels({kTradeHeadings[0], kTradeHeadings[1], kTradeHeadings[2], kTradeHeadings[3]});
            // A column is hidden or shown again from the header's own menu.
            QHeaderView* header = grid->horizontalHeader();
            header->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(header, &QWidget::customContextMenuRequested, this,
                    [this, header](const QPoint& at) { ShowTradeColumnMenu(header->mapToGlobal(at)); });
        } else {
            grid->horizontalHeader()->hide();
        }
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        for (int c = 0; c < kColumns[g]; ++c)
            grid->setColumnWidth(c, Scaled(kWidths[g][c]));
        m_pGrids[g] = grid;
    }
    // The remembered trade widths let ToggleTradeColumn restore a hidden column at the width it
    // last had.
    for (int c = 0; c < 4; ++c)
        m_nTradeColWidth[c] = Scaled(kTradeWidths[c]);
    // Sample texts make the first LayoutToFont size the columns for typical values, not for empty
    // cells.
    for (int c = 0; c < 9; ++c)
        SetCell(OrderGrid, 0, c, QString::fromLatin1(kOrderSamples[c]));
    for (int c = 0; c < 10; ++c)
        SetCell(TermsGrid, 0, c, QString::fromLatin1(kTermsSamples[c]));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            SetCell(TradesGrid, r, c, QString::fromLatin1(kTradeSamples[c]));
    // Columns 0 and 2 of the quantity grid are fixed labels; ShowRecord only replaces columns 1
    // and 3.
    SetCell(QuantityGrid, 0, 0, QStringLiteral("Qty. trd. today: "));
    SetCell(QuantityGrid, 0, 1, QStringLiteral("123456789"));
    SetCell(QuantityGrid, 0, 2, QStringLiteral("O/S Bal: "));
    SetCell(QuantityGrid, 0, 3, QStringLiteral("123456789"));
    // Single-shot, so each request in RequestOrderStatus starts one wait and a finished wait never
    // fires again.
    m_pReplyTimer = new QTimer(this);
    m_pReplyTimer->setSingleShot(true);
    connect(m_pReplyTimer, &QTimer::timeout, this, [this] { OnReplyTimeout(); });
    ApplyColours();
    LayoutToFont();
    // State 0 shows the criteria, hides the grids, fills the market list and fits the frame, so it
    // must follow the grid set-up.
    ShowState(0);
}

// The rectangles above were drawn for another system's font; here every line is as high as the
// font it shows, each column as wide as its widest text, and the grids stay stacked in their
// order two pixels apart. The captions of the criteria keep their order on their line. Returns
// the size the view needs.
QSize COrderStatusWin::LayoutToFont()
{
    // Starts from the designed view width of 700 and only grows.
    int width = 700;
    // The criteria line: "Mkt", the market, "Ord No", the order number, each at least as wide
    // as its text, with the gaps between them kept.
    struct Piece { QWidget* w; int left; int right; };
    const Piece pieces[4] = {{GetStatic(0), 250, 280}, {GetControl(MarketEdit), 290, 330},
                             {GetStatic(1), 345, 375}, {GetControl(OrderNoEdit), 385, 535}};
    // x is where the next piece starts; adding each piece's designed left minus the previous
    // designed right keeps the original gap. E.g. if "Mkt" grows from 30 to 40 pixels, x ends at
    // 290 and the market edit starts at 300, keeping its 10-pixel gap.
    int x = pieces[0].left;
    int lastRight = pieces[0].left;
    for (const Piece& piece : pieces) {
        // A missing control is skipped without moving lastRight, so the next gap is measured from
        // the last piece that exists.
        if (!piece.w)
            continue;
        x += piece.left - lastRight;
        lastRight = piece.right;
        int w = piece.right - piece.left;
        // Only the captions are measured against their text; the edits keep their designed widths.
        if (auto* label = qobject_cast<QLabel*>(piece.w))
            w = kz::TextCellWidth(label->font(), label->text(), w);
        const int h = kz::TextRowHeight(piece.w->font(), 15);
        piece.w->setGeometry(x, 40, w, h);
        x += w;
    }
    // Keeps a 10-pixel margin right of the order number.
    width = std::max(width, x + 10);

    CGStatic* title = GetStatic(2);
    const int titleHeight = title ? kz::TextRowHeight(title->font(), 15) : 15;
    // The first grid starts two pixels below the title, but never above its designed top of 19.
    int top = std::max(19, 2 + titleHeight + 2);
    for (int g = 0; g < 5; ++g) {
        QTableWidget* grid = m_pGrids[g];
        const int row = kz::TextRowHeight(grid->font(), 15);
        grid->verticalHeader()->setMinimumSectionSize(row);
        grid->verticalHeader()->setDefaultSectionSize(row);
        // A grid's width starts with its left and right frame borders.
        int gridWidth = 2 * grid->frameWidth();
        for (int c = 0; c < kColumns[g]; ++c) {
            // A hidden trade column adds no width and keeps its remembered width for when it is
            // shown again.
            if (grid->isColumnHidden(c))
                continue;
            // Trade columns start from their remembered width, so they never narrow from one
            // layout to the next; other grids start from their designed width.
            int need = g == TradesGrid ? m_nTradeColWidth[c] : Scaled(kWidths[g][c]);
            if (const QTableWidgetItem* heading = grid->horizontalHeaderItem(c); heading && g == TradesGrid)
                need = kz::TextCellWidth(grid->horizontalHeader()->font(), heading->text(), need);
            for (int r = 0; r < grid->rowCount(); ++r)
                if (const QTableWidgetItem* item = grid->item(r, c))
                    need = kz::TextCellWidth(grid->font(), item->text(), need);
            // Remembered so that ToggleTradeColumn shows the column again at this width.
            if (g == TradesGrid)
                m_nTradeColWidth[c] = need;
            grid->setColumnWidth(c, need);
            gridWidth += need;
        }
        const int heading = grid->horizontalHeader()->isHidden() ? 0 : grid->horizontalHeader()->sizeHint().height();
        // E.g. the trades grid with a 15-pixel row, a 20-pixel header and a 1-pixel frame gets 20
        // + 3 × 15 + 2 = 67.
        const int height = heading + kRows[g] * row + 2 * grid->frameWidth();
        // At least 696 wide, the 700-pixel view less a 2-pixel margin on each side.
        grid->setGeometry(2, top, std::max(696, gridWidth), height);
        width = std::max(width, gridWidth + 4);
        // After the last grid, top is where the message line begins, which sets the height
        // returned.
        top += height + 2;
    }
    if (title)
        title->setGeometry(10, 2, width - 20, titleHeight);
    CGStatic* line = GetStatic(3);
    const int lineHeight = line ? kz::TextRowHeight(line->font(), 15) : 15;
    const QSize need(width, top + lineHeight);
    PlaceMessageLine();
    return need;
}

// The message line keeps to the bottom of the view, full width.
void COrderStatusWin::PlaceMessageLine()
{
    // Placed as if the view were at least 700 by 200, so in a smaller view the line lies partly
    // outside it.
    if (CGStatic* line = GetStatic(3)) {
        const int h = kz::TextRowHeight(line->font(), 15);
        line->setGeometry(0, std::max(height(), 200) - h, std::max(width(), 700), h);
    }
}

void COrderStatusWin::resizeEvent(QResizeEvent* e)
{
    CMDIChildView::resizeEvent(e);
    PlaceMessageLine();
    // The grids span the view, as wide as their columns need at least.
    for (QTableWidget* grid : m_pGrids)
        grid->resize(std::max(grid->width(), width() - 4), grid->height());
}

void COrderStatusWin::FitToFont()
{
    // The frame grows to the size LayoutToFont needs; the message line and the grid widths are
    // then fitted again to the view's new size.
    kz::GrowFrameForView(this, LayoutToFont());
    PlaceMessageLine();
    for (QTableWidget* grid : m_pGrids)
        grid->resize(std::max(grid->width(), width() - 4), grid->height());
}

void COrderStatusWin::ApplyColours()
{
    const QColor back = kz::controls::ToQColor(m_Colours.clrBack), text = kz::controls::ToQColor(m_Colours.clrText);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::WindowText, text);
    setPalette(pal);
    setAutoFillBackground(true);
    for (QTableWidget* grid : m_pGrids) {
        QPalette gp = grid->palette();
        gp.setColor(QPalette::Base, back);
        gp.setColor(QPalette::Text, text);
        grid->setPalette(gp);
    }
    // Static 3, the message line, takes the error colours; the captions and the title take the
    // normal ones.
    for (int n = 0; n < 4; ++n)
        if (CGStatic* s = GetStatic(n))
            s->SetColours(n == 3 ? m_Colours.clrErrorText : m_Colours.clrText,
                          n == 3 ? m_Colours.clrErrorBack : m_Colours.clrBack);
    update();
}

COrderStatusWin::~COrderStatusWin() = default;

// Affects only timers started afterwards; a wait already running keeps its interval.
void COrderStatusWin::SetReplyTimeout(int milliseconds) { g_replyTimeoutMs = milliseconds; }
// Any market other than 0 or 1 gives 0 instead of reading past the array.
double COrderStatusWin::LastOrderNo(int market) { return market == 0 || market == 1 ? g_lastOrderNo[market] : 0.0; }

// Maps the message ids used by this view to their texts; an unknown id, such as the -1 from
// RequestOrderStatus, gives an empty text and so clears the message line. 65115 also serves as the
// result that means a host reply is awaited.
QString COrderStatusWin::MessageText(int id)
{
    switch (id) {
    case 65113: return QStringLiteral("Order Number is required.");
    case 65114: return QStringLiteral("Order Status not available.");
    case 65115: return QStringLiteral("Order Status");
    case 61261: return QStringLiteral("Request Failed.     Please Log Into CM Market For this Enquiry.");
    case 61235: return QStringLiteral("End of list.");
    case 65088: return QStringLiteral("First page is being viewed.");
    case 65109: return QStringLiteral("Host Request Could Not Be Sent ");
    case 65116: return QStringLiteral("No reply from the host.");
    case 65117: return QStringLiteral("Select a market.");
    default: return QString();
    }
}

// A row or column outside the grid is ignored. Each call puts a new centred item in the cell, and
// the table takes ownership of it.
void COrderStatusWin::SetCell(int grid, int row, int col, const QString& text)
{
    QTableWidget* g = m_pGrids[grid];
    if (!g || row >= g->rowCount() || col >= g->columnCount())
        return;
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    // The headerless grids name a column by the tool tip of a cell that holds something.
    if (grid <= TermsGrid && !text.isEmpty())
        item->setToolTip(QString::fromLatin1(kTips[grid][col]));
    g->setItem(row, col, item);
}

void COrderStatusWin::SetResizeLock(u8 value)
{
    if (CMDIChild* frame = GetParentFrame())
        frame->SetResizeLock(value);
}

void COrderStatusWin::SetAndSaveResizeLock(u8 value)
{
    if (CMDIChild* frame = GetParentFrame())
        frame->SetAndSaveResizeLock(value);
}

// The argument is ignored; hiding always sets and saves resize lock 1.
void COrderStatusWin::HideTask(int) { SetAndSaveResizeLock(1); }

// A column counts as shown only when it is not hidden and has a width above zero; showing it
// restores the width remembered in m_nTradeColWidth. Columns outside 0 to 3 are ignored.
void COrderStatusWin::ToggleTradeColumn(int column)
{
    QTableWidget* grid = m_pGrids[TradesGrid];
    if (column < 0 || column >= 4)
        return;
    if (grid->isColumnHidden(column) || grid->columnWidth(column) == 0) {
        grid->setColumnHidden(column, false);
        grid->setColumnWidth(column, m_nTradeColWidth[column]);
    } else {
        grid->setColumnHidden(column, true);
    }
}

// Each entry is checked by the same test ToggleTradeColumn uses. The menu runs modally and owns
// its actions, which go with it when it closes.
void COrderStatusWin::ShowTradeColumnMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    const QTableWidget* grid = m_pGrids[TradesGrid];
    for (int c = 0; c < 4; ++c) {
        QAction* a = menu.addAction(QString::fromLatin1(kTradeHeadings[c]));
        a->setCheckable(true);
        a->setChecked(!grid->isColumnHidden(c) && grid->columnWidth(c) > 0);
        connect(a, &QAction::triggered, this, [this, c] { ToggleTradeColumn(c); });
    }
    menu.exec(globalPos);
}

QString COrderStatusWin::MessageLine() const
{
    CGStatic* line = GetStatic(3);
    return line ? line->text() : QString();
}

void COrderStatusWin::ShowMessageText(const QString& text)
{
    if (CGStatic* line = GetStatic(3))
        line->setText(text);
}

void COrderStatusWin::ShowMessage(int id) { ShowMessageText(MessageText(id)); }

// Lists only the logged-on markets, market 1 before market 0, each with its index as item data.
// The last one added becomes the edit's text, so market 0 wins when both are logged on; with
// neither logged on, the text is completed from an empty name.
void COrderStatusWin::FillMarketList()
{
    ClearEditList(MarketEdit);
    QString name;
    QString last;
    for (int market : {1, 0}) {
        if (gApp.m_MarketSession[market].m_bLoggedOn) {
            CAppSession::GetMarketName(name, market);
            AddEditListItem(MarketEdit, name, UINT(market));
            last = name;
        }
    }
    CompleteEditFromList(MarketEdit, last);
    SetEditListOption(MarketEdit, 1);
}

// State 0 shows the captions, edits and title and hides the grids; state 1 shows only the title
// and the grids. Either way the message line is cleared, which is why callers show a message after
// calling this. The frame is fitted last.
void COrderStatusWin::ShowState(int state)
{
    for (int i = 0; i < 3; ++i)
        if (CGStatic* s = GetStatic(i))
            s->setVisible(state == 0 || i == 2);
    for (int c : {MarketEdit, OrderNoEdit})
        if (QWidget* w = GetControl(c))
            w->setVisible(state == 0);
    for (QTableWidget* g : m_pGrids)
        g->setVisible(state == 1);
    ShowMessageText(QString());
    if (CGStatic* title = GetStatic(2)) {
        if (state == 1) {
            char now[32] = {};
            UtilTime::FormatHostTime(0, now);
            // In state 1 the title carries the time from UtilTime::FormatHostTime, so it shows
            // when the status was displayed.
            title->setText(QStringLiteral("                      Order  Status  as  of  ") + QString::fromLatin1(now));
        } else {
            title->setText(QStringLiteral("Order Status"));
        }
    }
    // The market list is rebuilt each time the criteria are shown, so it follows the markets
    // logged on at that moment.
    if (state == 0)
        FillMarketList();
    FitToFont();
}

// The mode is ignored. Any earlier task is closed first, so a reopened window starts in state 0
// with no order, no activities and no pending request.
BOOL COrderStatusWin::InitTask(int mode, LPARAM param)
{
    (void)mode;
    CloseTask();
    double number = 0;
    int market = -1;
    // With no block, or one shorter than 24 bytes, market stays -1 and number 0, and the criteria
    // stay as ShowState left them.
    CUtilBlocks::ConsumeDataBlock(0, param, [&](const unsigned char* data, std::size_t size) {
        // The order initial-data record: order number at 8, market at 22.
        if (size >= 24) {
            std::memcpy(&number, data + 8, sizeof number);
            int16_t m = 0;
            std::memcpy(&m, data + 22, sizeof m);
            market = m;
        }
    });
    SetAndSaveResizeLock(2);
    m_bMenuShown = false;
    SetCaption(QStringLiteral("Order Status"));
    ShowState(0);
    if (market == 0 || market == 1) {
        QString name;
        // Selects the market named by the record in the market list.
        CompleteEditFromList(MarketEdit, CAppSession::GetMarketName(name, market));
        // The order the user opened from wins over the one remembered, whatever its length.
        if (number > 0)
            g_lastOrderNo[market] = number;
        // The number is shown without decimals, e.g. 1234567890.0 as "1234567890"; with nothing
        // remembered the edit is left empty.
        if (auto* edit = qobject_cast<CGEdit*>(GetControl(OrderNoEdit)))
            edit->setText(g_lastOrderNo[market] > 0 ? QString::number(g_lastOrderNo[market], 'f', 0) : QString());
    }
    if (m_pFrame)
        m_pFrame->SetTaskVisible(SW_SHOW);
    show();
    return 1;
}

// The default placement spans the screen width (800 when there is no primary screen), starting 260
// scaled pixels down; e.g. a factor of 1.0 gives top 260 and bottom 468. The view is fixed at 700
// by 203.
void COrderStatusWin::GetDefaultPlacement()
{
    CMDIChild* frame = GetParentFrame();
    if (!frame)
        return;
    PLACEMENT_RECORD& p = frame->Placement();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const float top = 260.0f * gApp.m_fXFactor;
    p.left = 0;
    p.top = int(top);
    p.right = screen ? screen->geometry().width() : 800;
    p.bottom = int(top + 203.0f + 5.0f);
    p.nMinWidth = p.nMaxWidth = 700;
    p.nMinHeight = p.nMaxHeight = 203;
    // Shown off but not locked off: the base placement would keep the frame from ever showing.
    kz::SetFixedPaneModes(p, 20, 1);
    frame->setWindowTitle(QStringLiteral("Order Status"));
    gApp.UpdateWindowOrder(frame, 20);
}

// Resets to state 0 and drops the activities and the COrderStatus object. Clearing m_bPending and
// stopping the timer makes a late reply or time-out be ignored by OnReply and OnReplyTimeout.
void COrderStatusWin::CloseTask()
{
    m_nState = 0;
    m_Activities.clear();
    m_pOrderStatus.reset();
    m_bPending = false;
    m_pReplyTimer->stop();
    if (QWidget* w = GetControl(MarketEdit))
        w->setEnabled(true);
    if (QWidget* w = GetControl(OrderNoEdit))
        w->setEnabled(true);
    CMDIChildView::CloseTask();
}

// Ignored while a reply is awaited or an order is shown. The number is checked before the market,
// so "123456" reports a missing order number even when the market is also wrong.
void COrderStatusWin::Submit()
{
    if (m_bPending || m_nState != 0)
        return;
    QWidget* marketEdit = GetControl(MarketEdit);
    QWidget* numberEdit = GetControl(OrderNoEdit);
    const QString marketText = marketEdit ? static_cast<QLineEdit*>(marketEdit)->text() : QString();
    const QString numberText = numberEdit ? static_cast<QLineEdit*>(numberEdit)->text().trimmed() : QString();
    const int market = CAppSession::GetMarketIndex(marketText);
    // Fewer than seven characters after trimming count as no order number.
    if (numberText.size() < 7) {
        ShowMessage(65113);
        return;
    }
    // A market text that names no market has nothing to ask.
    if (market != 0 && market != 1) {
        ShowMessage(65117);
        return;
    }
    // Text that is not a number gives 0. The number is remembered for the market before the
    // request, whether or not the request succeeds.
    const double number = numberText.toDouble();
    g_lastOrderNo[market] = number;
    // A new COrderStatusCM for every submit, so nothing from an earlier order carries over.
    m_pOrderStatus = std::make_unique<COrderStatusCM>(market, gApp.m_pDB);
    m_Activities.clear();
    const int result = RequestOrderStatus(market, number);
    switch (result) {
    case 0:
        SetAndSaveResizeLock(1);
        m_bMenuShown = false;
        break;
    // A host request is on its way: the criteria are locked and state 1 is set, but m_bPending
    // keeps the page keys and menus waiting until OnReply or OnReplyTimeout.
    case 65115:
        marketEdit->setEnabled(false);
        numberEdit->setEnabled(false);
        ShowMessage(65115);
        m_nState = 1;
        break;
    // Any other result is a message id; an unknown one clears the message line.
    default: ShowMessage(result); break;
    }
}

// Copies the market session into COrderStatus::Session, and a failed logon check returns the
// message it set. User types 0, 4 and 5 read the order from the database and show it at once,
// returning 0. Types 1, 2 and 3 post a host request and return 65115 to mean the reply is awaited.
// Any other user type returns -1.
int COrderStatusWin::RequestOrderStatus(int market, double number)
{
    const CMarketSession& ms = gApp.m_MarketSession[market];
    COrderStatus::Session session;
    session.userType = static_cast<uint16_t>(ms.m_nUserType);
    std::memcpy(session.brokerId, ms.m_szBrokerId, sizeof session.brokerId);
    session.branchId = ms.m_nBranchId;
    session.loggedOn = ms.m_bLoggedOn != 0;
    int message = 0;
    if (!m_pOrderStatus->CheckMarketLogon(session, &message))
        return message;
    switch (session.userType) {
    case 0:
    case 4:
    case 5: {
        ORDER_STATUS_RECORD record{};
        record.UserType = session.userType;
        record.Market = static_cast<uint16_t>(market);
        if (!m_pOrderStatus->GetOrderInfo(number, static_cast<uint16_t>(market), &record))
            return 65114;
        m_pOrderStatus->SetRecord(&record);
        m_nState = 1;
        // LoadTrades must fill m_Activities before ShowRecord, which shows the first three and
        // sets the TRD indicator from them.
        m_pOrderStatus->LoadTrades(&m_Activities, m_szTradeText);
        ShowRecord();
        return 0;
    }
    case 1:
    case 2:
    case 3: {
        // The poster sends the request to this market through kz::PostHostRequest.
        auto post = [market](const uint8_t* data, std::size_t size) { return kz::PostHostRequest(market, data, size); };
        if (!m_pOrderStatus->SendStatusRequest(session, number, post))
            return 65109;
        // The market is kept with the pending flag, and the time-out starts only after the request
        // has gone.
        m_bPending = true;
        m_nPendingMarket = market;
        m_pReplyTimer->start(g_replyTimeoutMs);
        return 65115;
    }
    default: return -1;
    }
}

// ShowState(1) comes first because it clears the message line and swaps the criteria for the
// grids. The text helper zeroes the shared 100-byte buffer, calls one COrderStatus formatter and
// copies the trimmed result, so each call's text is taken before the next call reuses the buffer.
void COrderStatusWin::ShowRecord()
{
    ShowState(1);
    COrderStatus& os = *m_pOrderStatus;
    const ldb_order_info& o = os.Record().order;
    char t[100];
    auto text = [&](void (COrderStatus::*op)(char*)) {
        std::memset(t, 0, sizeof t);
        (os.*op)(t);
        return Trimmed(t);
    };
    const QString series = Latin(o.series, sizeof o.series);
    const QString option = Latin(o.option_type, sizeof o.option_type);
    char date[64] = {};
    // An expiry date with all bits set leaves the date cell empty.
    if (uint32_t(o.expiry_date) != 0xFFFFFFFFu)
        UtilTime::FormatHostDate(uint32_t(o.expiry_date), date);
    int16_t mit = 0;
    // The first two bytes of reserved94 are read as a 16-bit value and passed with book_type to
    // UtilVocab::GetBookNameForMarket.
    std::memcpy(&mit, o.reserved94, sizeof mit);
    char book[16] = {};
    UtilVocab::GetBookNameForMarket(o.book_type, mit, book);
    SetCell(SecurityGrid, 0, 0, QString::fromLatin1(book));
    // The status cell is always left empty.
    SetCell(SecurityGrid, 0, 1, QString());
    SetCell(SecurityGrid, 0, 2, Latin(o.instrument_name, sizeof o.instrument_name));
    SetCell(SecurityGrid, 0, 3, Latin(o.symbol, sizeof o.symbol));
    // A series or option type of "XX" is shown as an empty cell.
    SetCell(SecurityGrid, 0, 4, series == QLatin1String("XX") ? QString() : series);
    SetCell(SecurityGrid, 0, 5, QString::fromLatin1(date));
    // A strike price of -1 leaves the cell empty instead of formatting it.
    SetCell(SecurityGrid, 0, 6, o.strike_price == -1 ? QString() : text(&COrderStatus::FormatStrikePrice));
    SetCell(SecurityGrid, 0, 7, option == QLatin1String("XX") ? QString() : option);

    SetCell(OrderGrid, 0, 0, text(&COrderStatus::FormatOrderNumber));
    SetCell(OrderGrid, 0, 1, text(&COrderStatus::FormatOrderTypeIndicator));
    SetCell(OrderGrid, 0, 2, text(&COrderStatus::FormatOpenClose));
    // The first byte of reserved174 is shown as one character, or as nothing when it is zero.
    SetCell(OrderGrid, 0, 3, o.reserved174[0] ? QString(QLatin1Char(o.reserved174[0])) : QString());
    std::memset(t, 0, sizeof t);
    UtilText::FormatQuantityInt(o.total_qty, t);
    SetCell(OrderGrid, 0, 4, Trimmed(t));
    SetCell(OrderGrid, 0, 5, text(&COrderStatus::FormatPrice));
    SetCell(OrderGrid, 0, 6, text(&COrderStatus::FormatProCli));
    SetCell(OrderGrid, 0, 7, Latin(o.account, sizeof o.account));
    SetCell(OrderGrid, 0, 8, Latin(o.settlor, sizeof o.settlor));

    SetCell(TermsGrid, 0, 0, text(&COrderStatus::FormatDisclosedQty));
    SetCell(TermsGrid, 0, 1, text(&COrderStatus::FormatOrderTerms));
    SetCell(TermsGrid, 0, 2, text(&COrderStatus::FormatMinFillQty));
    SetCell(TermsGrid, 0, 3, text(&COrderStatus::FormatTriggerPrice));
    SetCell(TermsGrid, 0, 4, text(&COrderStatus::FormatValidity));
    SetCell(TermsGrid, 0, 5, text(&COrderStatus::FormatGtdDate));
    char mod[100] = {}, cxl[100] = {}, trd[100] = {}, rej[100] = {};
    os.FormatIndicators(mod, cxl, trd, rej);
    SetCell(TermsGrid, 0, 6, QString::fromLatin1(mod));
    SetCell(TermsGrid, 0, 7, QString::fromLatin1(cxl));
    // The TRD indicator comes from whether any activities were loaded; the traded text from
    // FormatIndicators is not used.
    SetCell(TermsGrid, 0, 8, m_Activities.empty() ? QString() : QStringLiteral("TRD"));
    SetCell(TermsGrid, 0, 9, QString::fromLatin1(rej));

    // -1 means no activity is shown yet; afterwards the index points at the last one shown, e.g.
    // with five activities rows 0 to 2 show activities 0 to 2 and the index ends at 2.
    m_nActivityIndex = -1;
    ClearTrades();
    const int n = std::min<int>(3, int(m_Activities.size()));
    for (int i = 0; i < n; ++i) {
        ++m_nActivityIndex;
        ShowTradeRow(i);
    }
    SetCell(QuantityGrid, 0, 1, text(&COrderStatus::FormatTradedToday));
    SetCell(QuantityGrid, 0, 3, text(&COrderStatus::FormatPendingQty));
    // The new texts may be wider than the samples, so the layout is fitted again.
    FitToFont();
}

void COrderStatusWin::ClearTrades()
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            SetCell(TradesGrid, r, c, QString());
}

// Shows the activity at m_nActivityIndex in the given row, so callers move the index first. An
// index outside the activities leaves the row as ClearTrades left it. Only the time part of the
// trade time is shown.
void COrderStatusWin::ShowTradeRow(int row)
{
    if (m_nActivityIndex < 0 || m_nActivityIndex >= int(m_Activities.size()) || !m_pOrderStatus)
        return;
    const ORDER_STATUS_ACTIVITY_REC& a = m_Activities[std::size_t(m_nActivityIndex)];
    char t[100] = {};
    UtilText::FormatQuantityInt(int32_t(a.TradeQty), t);
    SetCell(TradesGrid, row, 0, Trimmed(t));
    std::memset(t, 0, sizeof t);
    m_pOrderStatus->FormatTradePrice(a.TradePrice, t);
    SetCell(TradesGrid, row, 1, Trimmed(t));
    char date[64] = {}, time[64] = {};
    UtilTime::FormatHostDateTime(a.TradeTime, date, time);
    SetCell(TradesGrid, row, 2, QString::fromLatin1(time));
    SetCell(TradesGrid, row, 3, QString::number(a.TradeNo));
}

// The keys are the virtual-key codes that keyPressEvent maps PageUp (33), PageDown (34), End (35)
// and Home (36) to. i is always the index of the last activity shown.
void COrderStatusWin::OnPageKey(int key)
{
    if (m_nState != 1 || m_bPending)
        return;
    const int count = int(m_Activities.size());
    int& i = m_nActivityIndex;
    switch (key) {
    // PageDown shows up to three activities after the last one shown. E.g. with 8 activities and i
    // = 2 it shows 3 to 5; next it shows 6 and 7, leaving row 2 empty, with i = 7; a further press
    // reports the end of the list.
    case 34:
        if (i + 1 >= count) {
            ShowMessage(61235);
            return;
        }
        {
            const int n = std::min(3, count - (i + 1));
            ClearTrades();
            for (int row = 0; row < n; ++row) {
                ++i;
                ShowTradeRow(row);
            }
        }
        break;
    case 33: {
        // r is the number of rows on the current page. E.g. with i = 7, r = 8 % 3 = 2, i drops to
        // 6, the loop shows 5, 4 and 3 into rows 2, 1 and 0, leaving i at 3, and i is then raised
        // by 2 to 5, the last one shown.
        int r = (i + 1) % 3;
        if (r == 0)
            r = 3;
        if (i + 1 <= 3) {
            ShowMessage(65088);
            return;
        }
        // Paging back is only reached past the first page, so count is above 3 here and n is
        // always 3.
        const int n = std::min(3, count);
        ClearTrades();
        i -= r - 1;
        for (int row = n - 1; row >= 0; --row) {
            --i;
            ShowTradeRow(row);
        }
        i += n - 1;
        break;
    }
    case 35:
        if (i + 1 >= count)
            return;
        ClearTrades();
        // End shows the last three activities, e.g. 5 to 7 of 8, ending with i = 7, even when they
        // do not line up with PageDown's pages.
        i = count - 4;
        for (int row = 0; row < 3; ++row) {
            ++i;
            ShowTradeRow(row);
        }
        break;
    case 36:
        // An index of 2 or less means the first page is already shown.
        if (i <= 2)
            return;
        {
            i = -1;
            const int n = std::min(3, count);
            ClearTrades();
            for (int row = 0; row < n; ++row) {
                ++i;
                ShowTradeRow(row);
            }
        }
        break;
    default: break;
    }
}

void COrderStatusWin::OnReply(const uint8_t* reply, std::size_t size, int market)
{
    // A reply nobody waits for is dropped.
    if (!m_bPending || !m_pOrderStatus)
        return;
    // CheckReply returns a negative value for a reply that is not the answer, 1 for a status, and
    // any other value for an error reply.
    const int result = m_pOrderStatus->CheckReply(reply, size);
    // A reply that is not a well-formed 1031 is not the answer: the wait goes on until the time-out.
    if (result < 0)
        return;
    m_bPending = false;
    m_pReplyTimer->stop();
    GetControl(MarketEdit)->setEnabled(true);
    GetControl(OrderNoEdit)->setEnabled(true);
    // The message line is cleared before either outcome shows its own text.
    ShowMessageText(QString());
    if (result == 1) {
        // The reply's activities are appended to those cleared in Submit before the record is
        // shown.
        m_pOrderStatus->AddReplyActivities(reply, size, &m_Activities);
        ShowRecord();
        return;
    }
    // The buffer is zero-filled one byte beyond kErrorTextSize, and the market from WindowProc
    // lets ReplyErrorText word the error.
    char text[COrderStatus::kErrorTextSize + 1] = {};
    COrderStatus::ReplyErrorText(reply, size, market, text, sizeof text);
    m_nState = 0;
    // ShowState clears the message line, so the error text is set after it.
    ShowState(0);
    ShowMessageText(QString::fromLatin1(text));
}

void COrderStatusWin::OnReplyTimeout()
{
    // A time-out after the reply, or after CloseTask, finds m_bPending false and does nothing.
    if (!m_bPending)
        return;
    m_bPending = false;
    m_nState = 0;
    GetControl(MarketEdit)->setEnabled(true);
    GetControl(OrderNoEdit)->setEnabled(true);
    // Back to the criteria; the message follows ShowState because ShowState clears the line.
    ShowState(0);
    ShowMessage(65116);
}

LRESULT COrderStatusWin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DATA_BLOCK) {
        // The low byte of wParam names the market, and the block is consumed and handed to
        // OnReply, which decides whether it is the awaited answer.
        const int market = int(wParam & 0xFF);
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this, market](const unsigned char* data, std::size_t size) {
            OnReply(data, size, market);
        });
        return 1;
    }
    if (message == WM_APPLY_COLOURS) {
        ApplyColours();
        return 0;
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

OrderStatusReport COrderStatusWin::Report() const
{
    // Takes a snapshot of every grid's cell text as Latin-1, grid by grid, with an empty string
    // for an empty cell. The trades grid gets its headings as the first row whether its header is
    // shown or not.
    OrderStatusReport report;
    for (int g = 0; g < 5; ++g) {
        const QTableWidget* grid = m_pGrids[g];
        if (g == TradesGrid) {
            OrderStatusReport::Row heading;
            for (const char* h : kTradeHeadings)
                heading.emplace_back(h);
            report.grids[g].push_back(heading);
        }
        for (int r = 0; r < grid->rowCount(); ++r) {
            OrderStatusReport::Row row;
            for (int c = 0; c < grid->columnCount(); ++c) {
                const QTableWidgetItem* item = grid->item(r, c);
                row.push_back(item ? item->text().toLatin1().toStdString() : std::string());
            }
            report.grids[g].push_back(row);
        }
    }
    return report;
}

// The report is built before the command is chosen, also for the system configuration and caption
// commands, which need no order.
void COrderStatusWin::OnContextCommand(int id)
{
    // The report commands need an order shown.
    if (m_nState != 1 && id != SysConfig && id != Caption)
        return;
    const OrderStatusReport report = Report();
    switch (id) {
    case Print:
    case Preview: {
        kz::Printing* printing = kz::Service<kz::Printing>();
        // Without a printing service, Print and Preview do nothing.
        if (!printing)
            break;
        QStringList lines;
        for (const std::string& l : report.PrintLines())
            lines << QString::fromLatin1(l.c_str());
        if (id == Preview)
            printing->PreviewLines(lines, true);
        else
            printing->PrintLines(lines, true);
        break;
    }
    case Export: {
        const QString path = kz::ChooseSaveFile(this, QString(), QStringLiteral("OSDataExport"),
                                                QStringLiteral("Text Files (*.txt);;Comma Separated Files (*.csv)"));
        // Nothing is written when the file dialog is cancelled.
        if (!path.isEmpty())
            report.WriteExport(path.toStdString());
        break;
    }
    case Copy:
        if (QClipboard* clip = QApplication::clipboard())
            clip->setText(QString::fromLatin1(report.ClipboardText().c_str()));
        break;
    case Header: {
        QHeaderView* h = m_pGrids[TradesGrid]->horizontalHeader();
        // Only switches the trades header's visibility; the grid heights follow at the next
        // LayoutToFont.
        h->setVisible(h->isHidden());
        break;
    }
    case SysConfig:
        // The system configuration opens on the colours of this window.
        gApp.SelectColourPage(kWindowType, this);
        CAppCommands::OnCommand(CommandId::SysConfig);
        break;
    case Caption: ToggleFrameCaption(0); break;
    default: break;
    }
}

// contextMenuEvent indexes these texts by position: seven with an order shown, two otherwise.
// Changing either list means changing the other.
QStringList COrderStatusWin::MenuTexts() const
{
    const CMDIChild* frame = GetParentFrame();
    const QString caption = frame && frame->HasCaption() ? QStringLiteral("Hide caption") : QStringLiteral("Show caption");
    if (m_nState != 1)
        return {QStringLiteral("System Configuration"), caption};
    return {QStringLiteral("System Configuration"), QStringLiteral("Preview"), QStringLiteral("Print"),
            QStringLiteral("Export"), QStringLiteral("Copy"), caption,
            m_pGrids[TradesGrid]->horizontalHeader()->isHidden() ? QStringLiteral("Show Header") : QStringLiteral("Hide Header")};
}

void COrderStatusWin::contextMenuEvent(QContextMenuEvent* e)
{
    const QStringList texts = MenuTexts();
    QMenu menu(this);
    auto add = [&](const QString& text, int id) { menu.addAction(text, this, [this, id] { OnContextCommand(id); }); };
    add(texts[0], SysConfig);
    if (m_nState == 1) {
        add(texts[1], Preview);
        add(texts[2], Print);
        add(texts[3], Export);
        add(texts[4], Copy);
        menu.addSeparator();
        add(texts[5], Caption);
        add(texts[6], Header);
    } else {
        add(texts[1], Caption);
    }
    menu.exec(e->globalPos());
    // After the full menu closes, m_bMenuShown and resize lock 2 mark it until OnControlNotify
    // sees the Esc that clears them.
    if (m_nState == 1) {
        m_bMenuShown = true;
        SetResizeLock(2);
    }
}

// Every notification clears the message line first. While a host reply is awaited, each one is
// swallowed and answered with 1.
LRESULT COrderStatusWin::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    if (!pHdr)
        return 0;
    ShowMessageText(QString());
    // While the host is asked, the window waits.
    if (m_bPending)
        return 1;
    if (UINT(wParam) == MarketEdit && pHdr->code == VK_ESCAPE && m_bMenuShown) {
        // The Esc that closed the full menu only clears its mark.
        m_bMenuShown = false;
        SetResizeLock(1);
        return 0;
    }
    return CMDIChildView::OnControlNotify(wParam, pHdr);
}

void COrderStatusWin::keyPressEvent(QKeyEvent* e)
{
    ShowMessageText(QString());
    int key = 0;
    switch (e->key()) {
    case Qt::Key_PageUp: key = 33; break;
    case Qt::Key_PageDown: key = 34; break;
    case Qt::Key_End: key = 35; break;
    case Qt::Key_Home: key = 36; break;
    default: break;
    }
    // The page keys only page when an order is shown and no reply is awaited; otherwise, like
    // every other key, they go to the base view.
    if (key && m_nState == 1 && !m_bPending) {
        OnPageKey(key);
        return;
    }
    CMDIChildView::keyPressEvent(e);
}

void InstallOrderStatus()
{
    // The factory creates a new COrderStatusWin for the registered window type.
    RegisterViewClass(COrderStatusWin::kWindowType, "COrderStatusWin",
                      [] { return static_cast<CMDIChildView*>(new COrderStatusWin); });
    // Shift+F12 is the order commands' (InstallOrderWindowCommands): it opens the window, which
    // the order initiator then hands the selected order.
}
