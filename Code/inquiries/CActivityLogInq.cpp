/*
 * Runs the activity log inquiry window: a criteria form, then a one-row header grid over a result
 * grid of one page of log rows. Submit copies the form into ACTIVITY_LOG_CRITERIA and RunQuery
 * builds a CActivityLogHelperCM for the instrument's market. In local mode the helper's rows are
 * shown at once and paging keys read the next page directly. In host mode each page arrives as a
 * WM_DATA_BLOCK, goes through OnLogReply and ProcessReply, and is then drawn by FillResultGrid.
 * m_bCriteriaMode, m_bAwaitingFirstPage and m_nPageDirection decide whether a reply or message
 * opens the result view, refreshes it or only changes the status line.
 */
#include "inquiries/CActivityLogInq.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "controls/FitToFont.h"
#include "localdb/UtilOrderRecord.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "inquiries/CActivityLogHelperCM.h"
#include "inquiries/InquiryStrings.h"
#include "localdb/CKovaPlusDB.h"
#include "core/ORDER_INIT_DATA.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "shell/CAppCommands.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/CUtilWindows.h"
#include "shell/FrameFit.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <cstring>

namespace {

// Zero-fills the whole field, then copies at most min(most, N - 1) Latin-1 bytes, so the last byte
// always stays zero; e.g. N = 8 and most = 10 copies 7 bytes and keeps the terminator.
template <std::size_t N>
void LogPutText(char (&field)[N], const QString& text, std::size_t most)
{
    // Without this clearing, a shorter text would leave bytes of an earlier value behind it in the
    // fixed field.
    std::memset(field, 0, N);
    const QByteArray bytes = text.toLatin1().left(int(std::min(most, N - 1)));
    std::memcpy(field, bytes.constData(), std::size_t(bytes.size()));
}

// The C-string form: strnlen stops at N - 1, so a longer source is cut and the field stays
// terminated.
template <std::size_t N>
void LogPutText(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N - 1));
}

// The field may fill all N bytes with no terminator; bounding strnlen by N keeps the read inside
// the array.
template <std::size_t N>
QString LogTextOf(const char (&field)[N])
{
    return QString::fromLatin1(field, qsizetype(strnlen(field, N)));
}

// One result column: its heading, its width on creation, the width ToggleColumn brings back, right
// alignment for numbers, and the heading's tooltip.
struct LogResultColumn
{
    const char* heading;
    // A width of 0 creates the column hidden.
    int width;
    // The width a hidden column gets back when toggled on, scaled once in the constructor.
    int stored;
    bool right;
    const char* tip;
};

// Widths in pixels before scaling; the order number's column is never scaled.
constexpr LogResultColumn kLogResult[CActivityLogInq::kResultColumns] = {
    {"User id", 35, 35, false, "User Id"},
    {"Order Number", 120, 120, false, "Order Number"},
    {"Pro/Cli", 40, 40, false, "Pro/Cli Ind."},
    {"Order Type", 55, 55, false, "Order Type Ind."},
    {"O/C", 0, 20, false, "Order Type"},
    {"V/U", 0, 20, false, "Cover/Uncover Ind."},
    {"Participant", 65, 65, false, "Participant"},
    {"Quantity", 80, 80, true, "Quantity"},
    {"Price", 70, 70, true, "Price"},
    {"Duration/Trade No", 60, 60, true, "Duration/Trade No."},
    {"GTD", 0, 40, true, "GTD"},
    {"DQ", 55, 55, true, "Disc. Qty."},
    {"Sp. Terms", 0, 35, false, "Sp. Term"},
    {"Min Fill", 0, 45, true, "Min. Fill"},
    {"Trg Price", 55, 55, true, "Trg. Price"},
    {"Activity Ind.", 55, 55, false, "Activity Ind."},
    {"Activity Time", 70, 70, false, "Activity Time"},
    {"Account No.", 65, 65, false, "Account No."},
};

// One cell of the header grid: unscaled width, centred text, and an optional tooltip.
struct LogHeaderColumn
{
    int width;
    bool centred;
    const char* tip;
};

// Ten cells: security fields 0 to 6, the centred title in cell 7 (no tip), then the time and date
// of the inquiry.
constexpr LogHeaderColumn kLogHeader[CActivityLogInq::kHeaderColumns] = {
    {20, false, "Market Type"}, {70, false, "Instrument"}, {100, false, "Symbol"}, {25, false, "Series"},
    {80, false, "Expiry Date"}, {80, false, "Strike Price"}, {40, false, "Option Type"}, {210, true, nullptr},
    {80, true, "Time"},         {80, true, "Date"},
};

// Every column but 1 scales by the screen factor; e.g. with a factor of 1.5, column 0 goes from 35
// to 52 pixels while column 1 stays 120.
int LogScaled(int column, int pixels) { return column == 1 ? pixels : int(pixels * gApp.m_fXFactor); }

// Compares the first two activity characters; two spaces count as an order activity, which is what
// RowCells makes of an empty code.
bool LogIsOrderActivity(const char* a) { return std::memcmp(a, "OM", 2) == 0 || std::memcmp(a, "OC", 2) == 0 || std::memcmp(a, "  ", 2) == 0; }
// Trade activities, for which the duration column shows the trade number instead of terms.
bool LogIsTradeActivity(const char* a)
{
    return std::memcmp(a, "B ", 2) == 0 || std::memcmp(a, "S ", 2) == 0 || std::memcmp(a, "TM", 2) == 0 ||
           std::memcmp(a, "TC", 2) == 0;
}

// The amount goes to UtilText::FormatAmountInt with the market narrowed to int16_t; the text is
// read back as Latin-1.
QString LogAmount(int32_t hundredths, int market)
{
    char text[64] = {};
    UtilText::FormatAmountInt(hundredths, text, static_cast<int16_t>(market));
    return QString::fromLatin1(text);
}

} // namespace

// The stored widths are set before the grids are made, so every column, even one hidden at first,
// has a width for ToggleColumn to restore.
CActivityLogInq::CActivityLogInq()
{
    SetWindowType(kWindowType);
    // A new log starts from the session's colours for its kind, which the scheme keeps current.
    TakeDefaultColours(static_cast<const COLOR_INQUIRY*>(gApp.m_DefaultColours.Record(kWindowType)));
    AddOwnSlots(5, 5);
    for (int c = 0; c < kResultColumns; ++c)
        m_nStoredWidths[c] = LogScaled(c, kLogResult[c].stored);

    // The second row of the form lies under the first.
    CreateOwnFieldRow({{FTradingMember, 22, "TM", CGEdit::KindAlnum, 5, 30, 50, 0, true, -1},
                       {FBranch, 23, " Branch", CGEdit::KindAlnum, 3, 100, 50, 0, false, -1},
                       {FDealer, 24, "Dealer", CGEdit::KindAlnum, 5, 170, 60, 0, false, -1},
                       {FAccount, 25, "For", CGEdit::KindList, 10, 250, 90, ES_UPPERCASE, false, CGEdit::KindAlnum},
                       {FOpenClose, 26, "", CGEdit::KindList, 0, 360, 60, 0, false, -1}},
                      76, 91, 14, 0x000000u, 0x00009664u);
    // Trading member, branch and dealer are filled from the user's session, not typed; the loop
    // needs the three field ids to be consecutive.
    for (int i = FTradingMember; i <= FDealer; ++i)
        EnableField(i, false);
    FillClientList();
    // The open/close list is filled and set to "ALL" but stays hidden with its caption, so
    // BuildLogCriteria still reads "ALL" from it.
    for (const char* pos : {"ALL", "CLOSE", "OPEN"})
        AddEditListItem(FOpenClose, QString::fromLatin1(pos), 0);
    SetEditListOption(FOpenClose, 1);
    CompleteEditFromList(FOpenClose, QStringLiteral("ALL"));
    ShowField(FOpenClose, false);
    if (CGStatic* c = GetStatic(26))
        c->hide();
    // The grids are made hidden; ShowResultGrids(true) shows them once a page is there.
    CreateResultGrids();
    ShowResultGrids(false);
}

CActivityLogInq::~CActivityLogInq() = default;

// Four account choices with values 0 to 3; the list is rebuilt and reset to "ALL" each time the
// instrument is validated.
void CActivityLogInq::FillClientList()
{
    ClearEditList(FAccount);
    AddEditListItem(FAccount, QStringLiteral("ALL"), 0);
    AddEditListItem(FAccount, QStringLiteral("CLIENT A/C"), 1);
    AddEditListItem(FAccount, QStringLiteral("ALL CLIENTS"), 2);
    AddEditListItem(FAccount, QStringLiteral("PRO"), 3);
    SetEditListOption(FAccount, 1);
    CompleteEditFromList(FAccount, QStringLiteral("ALL"));
}

// --- Grids ------------------------------------------------------------------------------------------

void CActivityLogInq::CreateResultGrids()
{
    // The header grid is one row with no headings that never takes focus, so key focus stays on
    // the result grid.
    const double f = gApp.m_fXFactor;
    m_pHeaderGrid = new QTableWidget(1, kHeaderColumns, this);
    m_pHeaderGrid->horizontalHeader()->hide();
    m_pHeaderGrid->verticalHeader()->hide();
    m_pHeaderGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pHeaderGrid->setFocusPolicy(Qt::NoFocus);
    for (int c = 0; c < kHeaderColumns; ++c) {
        m_pHeaderGrid->setColumnWidth(c, int(kLogHeader[c].width * f));
        m_pHeaderGrid->setItem(0, c, new QTableWidgetItem);
    }
    // Single-row selection over a read-only page of kResultRows rows.
    m_pResultGrid = new QTableWidget(kResultRows, kResultColumns, this);
    m_pResultGrid->verticalHeader()->hide();
    m_pResultGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pResultGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pResultGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList headings;
    for (int c = 0; c < kResultColumns; ++c)
        headings << QString::fromLatin1(kLogResult[c].heading);
    // The heading of column 5 takes the inquiry string 65270 when it has text; otherwise "V/U"
    // stays.
    headings[5] = InquiryString(65270).isEmpty() ? headings[5] : InquiryString(65270);
    m_pResultGrid->setHorizontalHeaderLabels(headings);
    for (int c = 0; c < kResultColumns; ++c) {
        m_pResultGrid->horizontalHeaderItem(c)->setToolTip(QString::fromLatin1(kLogResult[c].tip));
        // A table width of 0 stays 0 rather than being scaled, which keeps the column hidden.
        m_nWidths[c] = kLogResult[c].width == 0 ? 0 : LogScaled(c, kLogResult[c].width);
        m_pResultGrid->setColumnWidth(c, m_nWidths[c]);
        m_pResultGrid->setColumnHidden(c, m_nWidths[c] == 0);
    }
    // Key presses on either grid go through eventFilter, so paging and Escape still work while a
    // grid has focus.
    m_pHeaderGrid->installEventFilter(this);
    m_pResultGrid->installEventFilter(this);
    // Fills every cell with an item, so later setText calls on item(i, c) always find one.
    ClearResultGrid();
}

void CActivityLogInq::resizeEvent(QResizeEvent* e)
{
    // The base class lays out first; the grids are then placed at the new size.
    CComInquiryWnd::resizeEvent(e);
    PlaceResultGrids();
}

namespace {

// A grid's columns together, as wide as they are shown.
int ColumnsWidth(const QTableWidget* grid)
{
    int width = 0;
    for (int c = 0; c < grid->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            width += grid->columnWidth(c);
    return width;
}

// The height that shows a grid's headings and all its rows whole at `width`, with the scroll
// bar across when its columns are wider.
int WholeHeight(const QTableWidget* grid, int width)
{
    // The frame counts twice, once on each side; e.g. frameWidth 1 and 4 rows of 20 pixels give 2
    // + 80 = 82, before headings and a scroll bar are added.
    const int frame = 2 * grid->frameWidth();
    int height = frame + grid->rowCount() * grid->verticalHeader()->defaultSectionSize();
    if (!grid->horizontalHeader()->isHidden())
        height += grid->horizontalHeader()->sizeHint().height();
    // A scroll bar is counted only when the shown columns are wider than the inside of the frame.
    if (ColumnsWidth(grid) > width - frame)
        height += grid->horizontalScrollBar()->sizeHint().height();
    return height;
}

} // namespace

// The header line under the window's top and the page of four rows under it, in the order and
// with the gaps of the numbers (10, 35, the status line below), each as high as its font shows
// all its rows whole: another system's font fitted 16 and 90 pixels, this one cut the header
// line and half the page. Returns the view's size that holds them, the status line included.
QSize CActivityLogInq::PlaceResultGrids()
{
    // The grids are inset 2 pixels on each side and never narrower than 100.
    const int w = std::max(width() - 4, 100);
    const int headerHeight = std::max(16, WholeHeight(m_pHeaderGrid, w));
    m_pHeaderGrid->setGeometry(2, 10, w, headerHeight);
    // A 9-pixel gap below the header; e.g. a header 20 high puts the result grid's top at 10 + 20
    // + 9 = 39.
    const int resultTop = 10 + headerHeight + 9;
    const int resultHeight = std::max(90, WholeHeight(m_pResultGrid, w));
    m_pResultGrid->setGeometry(2, resultTop, w, resultHeight);
    CGStatic* status = GetStatic(kStatusStatic);
    const int statusHeight = status ? std::max(14, kz::TextRowHeight(status->font())) : 14;
    // E.g. top 39, grid 90 and status 14 need 39 + 90 + 7 + 14 = 150 pixels.
    const int needed = resultTop + resultHeight + 7 + statusHeight;
    // The status line is moved only while results are shown; it sits 2 pixels above the bottom of
    // the window or of the needed height, whichever is lower, and is at least 700 wide.
    if (status && m_bResultShown)
        status->setGeometry(0, std::max(height(), needed) - statusHeight - 2, std::max(width(), 700), statusHeight);
    // Across: as wide as the wider grid's columns, which the frame's work area may not hold.
    const int across = std::max(ColumnsWidth(m_pHeaderGrid) + 2 * m_pHeaderGrid->frameWidth(),
                                ColumnsWidth(m_pResultGrid) + 2 * m_pResultGrid->frameWidth()) + 4;
    return {across, needed};
}

// The grids' rows a line of their font high and their columns as wide as the texts they hold
// (the header line's cells and the result's headings), then the frame grown to show them.
void CActivityLogInq::FitResultGrids()
{
    // Both grids get rows exactly one text line of their font high, so WholeHeight's count of
    // default sections matches what is drawn.
    for (QTableWidget* grid : {m_pHeaderGrid, m_pResultGrid}) {
        const int row = kz::TextRowHeight(grid->font());
        grid->verticalHeader()->setMinimumSectionSize(row);
        grid->verticalHeader()->setDefaultSectionSize(row);
        for (int r = 0; r < grid->rowCount(); ++r)
            grid->setRowHeight(r, row);
    }
    const double f = gApp.m_fXFactor;
    for (int c = 0; c < kHeaderColumns; ++c) {
        const QTableWidgetItem* item = m_pHeaderGrid->item(0, c);
        // Each header column's width comes from kz::TextCellWidth given the cell's text and the
        // table width scaled by the factor.
        m_pHeaderGrid->setColumnWidth(c, kz::TextCellWidth(m_pHeaderGrid->font(), item ? item->text() : QString(),
                                                           int(kLogHeader[c].width * f)));
    }
    kz::controls::FitHeadingsToFont(m_pResultGrid);
    // Across first: a frame wide enough for the columns needs no room for a scroll bar below them.
    kz::GrowFrameForView(this, QSize(PlaceResultGrids().width(), height()));
    // Then the frame is grown again for both width and height, with the layout recomputed at the
    // wider size.
    kz::GrowFrameForView(this, PlaceResultGrids());
    // Places the grids once more at whatever size the frame now has.
    PlaceResultGrids();
}

bool CActivityLogInq::IsShowingResult() const { return m_bResultShown; }

// Each accessor gives an empty string when the cell or heading has no item.
QString CActivityLogInq::HeaderCell(int column) const
{
    const QTableWidgetItem* item = m_pHeaderGrid->item(0, column);
    return item ? item->text() : QString();
}

QString CActivityLogInq::ResultCell(int row, int column) const
{
    const QTableWidgetItem* item = m_pResultGrid->item(row, column);
    return item ? item->text() : QString();
}

QString CActivityLogInq::ResultHeading(int column) const
{
    const QTableWidgetItem* item = m_pResultGrid->horizontalHeaderItem(column);
    return item ? item->text() : QString();
}

bool CActivityLogInq::GetColumnTip(int column, QString& text)
{
    // Columns 0 to kResultColumns are accepted; kResultColumns itself returns true and leaves text
    // as it was.
    if (column < 0 || column > kResultColumns)
        return false;
    if (column < kResultColumns)
        text = QString::fromLatin1(kLogResult[column].tip);
    return true;
}

// Switches a column between hidden (width 0) and its stored width; e.g. "O/C" starts hidden, the
// first toggle shows it at 20 scaled pixels, the second hides it again.
void CActivityLogInq::ToggleColumn(int column)
{
    if (column < 0 || column >= kResultColumns)
        return;
    m_nWidths[column] = m_nWidths[column] == 0 ? m_nStoredWidths[column] : 0;
    m_pResultGrid->setColumnHidden(column, m_nWidths[column] == 0);
    if (m_nWidths[column] > 0)
        m_pResultGrid->setColumnWidth(column, m_nWidths[column]);
}

void CActivityLogInq::FillHeaderGrid(const ACTIVITY_LOG_CRITERIA& c)
{
    // Every cell is blanked first, so cells this inquiry does not fill show nothing from the last
    // one.
    for (int col = 0; col < kHeaderColumns; ++col)
        m_pHeaderGrid->item(0, col)->setText(QString());
    QStringList cells(kHeaderColumns);
    cells[0] = LogTextOf(c.marketType);
    cells[1] = LogTextOf(c.instrument);
    cells[2] = LogTextOf(c.symbol);
    cells[3] = LogTextOf(c.series);
    // Expiry, strike and option type are shown only for market 1 instruments; a strike of "-1"
    // leaves strike and option type empty.
    if (m_nInstrumentMarket == 1) {
        cells[4] = LogTextOf(c.settlementDate);
        if (LogTextOf(c.strike) != QLatin1String("-1")) {
            cells[5] = LogTextOf(c.strike);
            cells[6] = LogTextOf(c.optionType);
        }
    }
    cells[7] = QStringLiteral("Activity Log as of");
    // Time and date are those of the moment the header is filled, not of any record.
    std::string time, date;
    UtilText::FormatCurrentTime(time, "%H:%M:%S");
    UtilText::FormatCurrentTime(date, "%d%b%Y");
    cells[8] = QString::fromStdString(time);
    cells[9] = QString::fromStdString(date);
    for (int col = 0; col < kHeaderColumns; ++col) {
        m_pHeaderGrid->item(0, col)->setText(cells[col]);
        m_pHeaderGrid->item(0, col)->setTextAlignment(kLogHeader[col].centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        if (kLogHeader[col].tip)
            m_pHeaderGrid->item(0, col)->setToolTip(QString::fromLatin1(kLogHeader[col].tip));
    }
}

// Turns one helper row into the 18 cell texts; what is shown depends on whether the row is an
// order or a trade, on the instrument's market and on the helper's market type.
QStringList CActivityLogInq::RowCells(const ACTIVITY_LOG_ROW& r, int instrumentMarket, int marketType)
{
    QStringList cells(kResultColumns);
    // Zero bytes become spaces, so an empty code compares as two spaces and shows as two
    // characters.
    char activity[3] = {r.activity[0], r.activity[1], 0};
    if (activity[0] == 0)
        activity[0] = ' ';
    if (activity[1] == 0)
        activity[1] = ' ';
    // The field is copied into a buffer one byte longer so the text is terminated even when the
    // field is full.
    char recall[sizeof r.recallRepay + 1] = {};
    std::memcpy(recall, r.recallRepay, sizeof r.recallRepay);
    const QString recallRepay = QString::fromLatin1(recall);
    const bool order = LogIsOrderActivity(activity);
    const bool trade = LogIsTradeActivity(activity);
    const bool lending = instrumentMarket == 1;

    cells[0] = QString::number(r.userId);
    cells[1] = QString::asprintf("%.0f", r.orderNo);
    // proCli 1 shows "C", 2 shows "P", anything else nothing.
    cells[2] = r.proCli == 1 ? QStringLiteral("C") : r.proCli == 2 ? QStringLiteral("P") : QString();
    // buySell 1 gives RECALL when the recall/repay text starts with "RC", otherwise BORROW; other
    // sides give REPAY on "RP", otherwise LEND.
    if (r.buySell == 1)
        cells[3] = recallRepay.startsWith(QLatin1String("RC")) ? QStringLiteral("RECALL") : QStringLiteral("BORROW");
    else
        cells[3] = recallRepay.startsWith(QLatin1String("RP")) ? QStringLiteral("REPAY") : QStringLiteral("LEND");
    cells[4] = recallRepay;
    cells[5] = r.coverUncover ? QString(QLatin1Char(r.coverUncover)) : QString();
    char participant[sizeof r.participant + 1] = {};
    std::memcpy(participant, r.participant, sizeof r.participant);
    cells[6] = QString::fromLatin1(participant);
    cells[7] = QString::number(r.quantity);
    // Checked in this order: market type 4 with price 0 gives "ATA" even when atoMarket is '1';
    // atoMarket '1' gives "ATO" at any price; '2' with price 0 gives "MARKET"; otherwise the
    // amount is formatted.
    if (marketType == 4 && r.price == 0)
        cells[8] = QStringLiteral("ATA");
    else if (r.atoMarket == '1')
        cells[8] = QStringLiteral("ATO");
    else if (r.atoMarket == '2' && r.price == 0)
        cells[8] = QStringLiteral("MARKET");
    else
        cells[8] = LogAmount(r.price, instrumentMarket).trimmed();
    // A row is GTD when none of the duration bits 16, 4 and 8 are set.
    const bool gtd = (r.terms & (16 | 4 | 8)) == 0;
    // Bit 16 wins over 4, and 4 over 8; e.g. terms 20 (16 + 4) shows "DAY". Trade rows show the
    // trade number instead.
    if (order && lending)
        cells[9] = (r.terms & 16) ? QStringLiteral("DAY") : (r.terms & 4) ? QStringLiteral("IOC")
                                                           : (r.terms & 8) ? QStringLiteral("GTC") : QStringLiteral("GTD");
    else if (trade)
        cells[9] = QString::number(r.tradeNo);
    // Only the date half of the GTD date-time is shown.
    if (order && lending && gtd) {
        char date[32] = {}, time[32] = {};
        UtilTime::FormatHostDateTime(r.gtdDate, date, time);
        cells[10] = QString::fromLatin1(date);
    }
    if (order && r.disclosedQty != 0)
        cells[11] = QString::number(r.disclosedQty);
    // The terms cell needs bit 2 or 1; bit 32 adds "SL" only then, and the trailing comma is cut,
    // so terms 35 (32 + 2 + 1) shows "AON,SL,MF".
    if (order && lending && (r.terms & (2 | 1))) {
        QString terms;
        if (r.terms & 2)
            terms += QLatin1String("AON,");
        if (r.terms & 32)
            terms += QLatin1String("SL,");
        if (r.terms & 1)
            terms += QLatin1String("MF,");
        terms.chop(1);
        cells[12] = terms;
    }
    if (order && lending && (r.terms & 1))
        cells[13] = QString::number(r.minFillQty);
    if (order && r.triggerPrice != 0)
        cells[14] = LogAmount(r.triggerPrice, instrumentMarket);
    // An "S " activity is shown as "L ".
    cells[15] = std::memcmp(activity, "S ", 2) == 0 ? QStringLiteral("L ") : QString::fromLatin1(activity, 2);
    {
        char date[32] = {}, time[32] = {};
        // Only the time half of the activity date-time is shown.
        UtilTime::FormatHostDateTime(r.activityTime, date, time);
        cells[16] = QString::fromLatin1(time);
    }
    char account[sizeof r.account + 1] = {};
    std::memcpy(account, r.account, sizeof r.account);
    cells[17] = QString::fromLatin1(account);
    return cells;
}

// Puts a fresh, aligned, empty item in every cell; QTableWidget deletes the item each one
// replaces.
void CActivityLogInq::ClearResultGrid()
{
    for (int r = 0; r < kResultRows; ++r)
        for (int c = 0; c < kResultColumns; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(kLogResult[c].right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
            m_pResultGrid->setItem(r, c, item);
        }
}

void CActivityLogInq::FillResultGrid()
{
    if (!m_pLogHelper)
        return;
    // A reply names at most a page; a count the helper could not trust arrives as 0 or less.
    const int count = std::min<int>(m_pLogHelper->m_nRowCount, kResultRows);
    if (count <= 0) {
        // The page shown before stays on view.
        SetStatusLine(m_nPageDirection == 1 ? QStringLiteral("First page is being viewed")
                      : m_nPageDirection == 2 ? QStringLiteral("End of list")
                                              : QString());
        return;
    }
    // Rows past count stay blank because the whole grid is cleared before filling.
    ClearResultGrid();
    for (int i = 0; i < count; ++i) {
        const QStringList cells = RowCells(m_pLogHelper->m_Rows[i], m_nInstrumentMarket, m_pLogHelper->m_nMarketType);
        for (int c = 0; c < kResultColumns; ++c)
            m_pResultGrid->item(i, c)->setText(cells[c]);
    }
    SetStatusLine(QString());
}

// --- The form ---------------------------------------------------------------------------------------

void CActivityLogInq::ShowCriteriaControls(bool show)
{
    // Showing the form sets the awaiting flag; RunQuery clears it and sets it again only while a
    // host's first page is outstanding.
    m_bAwaitingFirstPage = show ? 1 : 0;
    for (int i : {int(FAccount), 0, 1, 2, 3, 4, 5, int(FTradingMember), 6})
        ShowField(i, show);
    for (int i : {25, 0, 1, 2, 3, 4, 5, 23, 24, 22, 6, kTitleStatic})
        if (CGStatic* c = GetStatic(i))
            c->setVisible(show);
    // The branch and dealer fields go with the rest of the form, so that none of it shows
    // through the result view.
    ShowField(FBranch, show);
    ShowField(FDealer, show);
    ShowField(FOpenClose, false);
    // Resize lock 2 while the form is up, 1 once results are shown.
    if (show)
        SetAndSaveResizeLock(2);
    // Focus goes to the market type field even when the form is hidden; OnControlNotify relies on
    // that field getting the keys in the result view.
    FocusField(FMarketType);
}

void CActivityLogInq::ShowResultGrids(bool show)
{
    m_pResultGrid->setVisible(show);
    m_pHeaderGrid->setVisible(show);
    m_bResultShown = show;
    if (show) {
        // Grids are fitted to their font and the frame grown each time they are shown.
        FitResultGrids();
        SetAndSaveResizeLock(1);
        m_pResultGrid->setFocus();
    }
}

void CActivityLogInq::LayoutOwnCriteria()
{
    // Captions 1 to 8 sit at y 30 and their controls at y 57, with x scaled by the screen factor;
    // caption 2 is 10 pixels left of its control.
    const double s = gApp.m_fXFactor;
    if (CGStatic* status = GetStatic(kStatusStatic))
        status->setGeometry(0, std::max(height(), 130) - 16, std::max(width(), 700), 14);
    static constexpr int kCaptionX[] = {70, 160, 290, 350, 450, 540, 590, 740};
    static constexpr int kControlX[] = {70, 170, 290, 350, 450, 540, 590, 740};
    for (int i = 1; i <= 8; ++i) {
        if (CGStatic* c = GetStatic(i))
            c->move(int(kCaptionX[i - 1] * s), 30);
        if (QWidget* w = GetControl(i))
            w->move(int(kControlX[i - 1] * s), 57);
    }
}

// Returns 0, after a message box, when the database gives no instruments; otherwise lists each
// name (at most 7 characters) with its id as the item value and returns 1.
int CActivityLogInq::FillInstrumentList(int control)
{
    ClearEditList(control);
    LdbList<ldb_instrument_info> instruments;
    if (gApp.m_pDB)
        gApp.m_pDB->GetAllInstruments(instruments);
    if (instruments.empty()) {
        kz::MessageBox(InquiryString(61439), QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // With only market 1 logged on, instruments with ids below 51 are left out.
    const bool lendingOnly = gApp.m_MarketSession[1].m_bLoggedOn && !gApp.m_MarketSession[0].m_bLoggedOn;
    for (const auto& rec : instruments) {
        if (lendingOnly && rec->instrument_id < 51)
            continue;
        AddEditListItem(control, QString::fromLatin1(rec->instrument_name, qsizetype(strnlen(rec->instrument_name, 7))),
                        UINT(rec->instrument_id));
    }
    SetEditListOption(control, 1);
    return 1;
}

// The first two bytes of the session security record are the market type letter; "S" counts as no
// letter.
void CActivityLogInq::FillMarketTypeList(int market)
{
    ClearEditList(FMarketType);
    unsigned char record[52] = {};
    UtilOrderRecord::GetSessionSecurityRecord(record);
    QString letter = QString::fromLatin1(reinterpret_cast<const char*>(record), qsizetype(strnlen(reinterpret_cast<const char*>(record), 2)));
    if (letter == QLatin1String("S"))
        letter.clear();
    // Market 0 lists four letters with values 0 to 3 and selects the record's letter; market 1
    // lists only "N"; any other market leaves the list empty.
    if (market == 0) {
        const char* letters[] = {"N", "O", "D", "A"};
        for (int i = 0; i < 4; ++i)
            AddEditListItem(FMarketType, QString::fromLatin1(letters[i]), UINT(i));
        SetEditListOption(FMarketType, 1);
        CompleteEditFromList(FMarketType, letter);
    } else if (market == 1) {
        AddEditListItem(FMarketType, QStringLiteral("N"), 0);
        CompleteEditFromList(FMarketType, QStringLiteral("N"));
    }
}

// An empty name picks the default instrument of the current market; a named one is used only when
// its market is logged on, otherwise the default is chosen and status 65121 shown.
void CActivityLogInq::SelectInstrument(const QString& instrument)
{
    if (instrument.isEmpty()) {
        m_nCriteriaMarket = CurrentMarket();
        if (m_nCriteriaMarket == 0) {
            CompleteEditFromList(FInstrument, QStringLiteral("EQUITY"));
            ApplyEquityType(1);
        } else {
            CompleteEditFromList(FInstrument, QStringLiteral("ZORINS"));
            ApplyInstrumentType(1);
        }
        SetFieldText(FSymbol, QStringLiteral("SYMBOL"));
        Validate(FInstrument);
        CompleteEditFromList(FAccount, QStringLiteral("ALL"));
        return;
    }
    const int market = IsLendingInstrument(instrument);
    if (gApp.m_MarketSession[market].m_bLoggedOn) {
        m_nCriteriaMarket = market;
        CompleteEditFromList(FInstrument, instrument);
        if (market == 0) {
            EnableField(FOpenClose, false);
            SetFieldText(FOpenClose, QString());
            FillUserFieldsCM(FTradingMember, FBranch, FDealer);
        } else {
            FillUserFieldsZORAInquiry(FTradingMember, FBranch, FDealer);
        }
    } else {
        // The recursion ends at once, since the empty-name branch never recurses.
        SelectInstrument(QString());
        SetStatusText(65121);
    }
    CompleteEditFromList(FAccount, QStringLiteral("ALL"));
}

// Order matters: the base task is set up and the auction field hidden before the layout, lists are
// filled before the instrument is chosen, and market types are listed for the market that choice
// settled on.
BOOL CActivityLogInq::InitTask(int, LPARAM)
{
    CComInquiryWnd::InitTask(ActivityLog, 1);
    m_bCriteriaMode = 1;
    ShowField(FAuctionNo, false);
    if (CGStatic* c = GetStatic(FAuctionNo))
        c->hide();
    SetFieldText(FAuctionNo, QString());
    EnableField(FAuctionNo, false);
    LayoutOwnCriteria();

    unsigned char record[52] = {};
    UtilOrderRecord::GetSessionSecurityRecord(record);
    // Reads a fixed-width field of the record: instrument at bytes 2 to 8, symbol at 9 to 19.
    auto text = [&](int at, int width) {
        const char* p = reinterpret_cast<const char*>(record + at);
        return QString::fromLatin1(p, qsizetype(strnlen(p, std::size_t(width))));
    };
    // A record of market type "S" is no security of this window.
    const bool empty = text(0, 2) == QLatin1String("S");
    const QString instrument = empty ? QString() : text(2, 7);
    const QString symbol = empty ? QString() : text(9, 11);

    FillInstrumentList(FInstrument);
    SelectInstrument(instrument);
    FillMarketTypeList(m_nCriteriaMarket);
    ShowResultGrids(false);
    ShowCriteriaControls(true);
    EnableField(FDealer, false);
    EnableField(FBranch, false);
    // With m_bDisablePrimary set, a real symbol from the session submits at once without the form
    // being used.
    if (gApp.m_bDisablePrimary && !symbol.isEmpty() && symbol != QLatin1String("SYMBOL"))
        Submit();
    return TRUE;
}

void CActivityLogInq::Validate(UINT field)
{
    switch (int(field)) {
    case FMarketType: {
        const QString letter = FieldText(FMarketType).left(1).toUpper();
        // Each known first letter names a book-type string; any other letter leaves the book type
        // as it is.
        const int id = letter == QLatin1String("N") ? 61547 : letter == QLatin1String("O") ? 61549
                     : letter == QLatin1String("D") ? 61550 : letter == QLatin1String("A") ? 61551 : 0;
        if (id)
            SetFieldText(FBookType, InquiryString(id));
        return;
    }
    case FInstrument: {
        ldb_instrument_info info{};
        // An instrument not found skips even the base validation, so the lists stay as they were.
        if (!LookUpInstrument(FieldText(FInstrument), info))
            return;
        CComInquiryWnd::Validate(field);
        ClearEditList(FBookType);
        // Ids below 51 get four book types with values 0, 1, 2 and 5; others get only the first.
        if (info.instrument_id < 51) {
            AddEditListItem(FBookType, InquiryString(61547), 0);
            AddEditListItem(FBookType, InquiryString(61550), 1);
            AddEditListItem(FBookType, InquiryString(61549), 2);
            AddEditListItem(FBookType, InquiryString(61551), 5);
        } else {
            AddEditListItem(FBookType, InquiryString(61547), 0);
        }
        SetEditListOption(FBookType, 1);
        CompleteEditFromList(FBookType, InquiryString(61547));
        FillClientList();
        if (info.instrument_id < 51)
            FillUserFieldsCM(FTradingMember, FBranch, FDealer);
        else
            FillUserFieldsZORAInquiry(FTradingMember, FBranch, FDealer);
        // Branch and dealer stay disabled after the user fields are refilled.
        EnableField(FDealer, false);
        EnableField(FBranch, false);
        FillMarketTypeList(info.instrument_id < 51 ? 0 : 1);
        return;
    }
    case FBookType: CComInquiryWnd::Validate(field); return;
    default: return;
    }
}

// --- The inquiry ------------------------------------------------------------------------------------

void CActivityLogInq::BuildLogCriteria()
{
    // m_Criteria[0] must already hold the form's security fields, which Submit makes sure of by
    // calling the base Submit first.
    const INQUIRY_CRITERIA& c = m_Criteria[0];
    // Cleared first so every field not set below is all zeros.
    std::memset(&m_LogCriteria, 0, sizeof m_LogCriteria);
    LogPutText(m_LogCriteria.marketType, c.marketType);
    LogPutText(m_LogCriteria.instrument, c.instrument);
    LogPutText(m_LogCriteria.symbol, c.symbol);
    LogPutText(m_LogCriteria.series, c.series);
    LogPutText(m_LogCriteria.settlementDate, c.settlementDate);
    LogPutText(m_LogCriteria.strike, c.strike);
    LogPutText(m_LogCriteria.optionType, c.optionType);
    LogPutText(m_LogCriteria.openClose, FieldText(FOpenClose), 5);
    // The dealer field becomes the user id, cut to 7 characters.
    LogPutText(m_LogCriteria.userId, FieldText(FDealer), 7);
    LogPutText(m_LogCriteria.tradingMemberId, FieldText(FTradingMember), 5);
    LogPutText(m_LogCriteria.branch, FieldText(FBranch), 7);
    // "ALL CLIENTS" arrives as the ten characters "ALL CLIENT" the helper selects clients with.
    LogPutText(m_LogCriteria.account, FieldText(FAccount), 10);
}

void CActivityLogInq::Submit()
{
    // The base Submit runs first so m_Criteria[0] is current before the log criteria are built
    // from it.
    CComInquiryWnd::Submit();
    BuildLogCriteria();
    ShowCriteriaControls(false);
    RunQuery();
}

// Each failure reports through OnActivityLogText(2, …), which brings the form back because
// m_bCriteriaMode is still set; the return value is 1 on every path.
int CActivityLogInq::RunQuery()
{
    m_bAwaitingFirstPage = 0;
    // Any earlier helper is dropped here, so a late reply to it finds no helper or a new one.
    m_pLogHelper.reset();
    ldb_instrument_info info{};
    if (!LookUpInstrument(LogTextOf(m_LogCriteria.instrument), info)) {
        OnActivityLogText(2, QStringLiteral("Invalid Instrument"));
        ShowResultGrids(false);
        ShowCriteriaControls(true);
        return 1;
    }
    // Ids of 51 and above are market 1; the market picks the session, the helper's host and the
    // header cells shown.
    m_nInstrumentMarket = info.instrument_id >= 51 ? 1 : 0;
    const int market = m_nInstrumentMarket;
    const InquirySession session = SessionOf(market);
    if (!gApp.m_pDB) {
        OnActivityLogText(2, QStringLiteral("Invalid security/contract"));
        ShowResultGrids(false);
        ShowCriteriaControls(true);
        return 1;
    }
    // The poster looks the market's network window up on every post, so a missing window makes it
    // return false; the block size is narrowed to i16.
    auto helper = std::make_unique<CActivityLogHelperCM>(*gApp.m_pDB, session, [market](const uint8_t* data, std::size_t size) {
        const HWND interactive = gApp.GetNetworkWindow(market).hWnd;
        return interactive && gApp.m_Utility.PostBlockToWindow(interactive, WM_HOST_REQUEST, 0, data,
                                                               static_cast<i16>(size)) != 0;
    });
    // The raw pointer is taken before the move so StartInquiry is called on the concrete helper.
    CActivityLogHelperCM* raw = helper.get();
    m_pLogHelper = std::move(helper);
    if (raw->StartInquiry(&m_LogCriteria) != 0) {
        OnActivityLogText(2, QStringLiteral("Invalid security/contract"));
        ShowResultGrids(false);
        ShowCriteriaControls(true);
        return 1;
    }
    FillHeaderGrid(m_LogCriteria);
    ClearResultGrid();
    // In local mode the result view opens at once from the helper's rows; in host mode the form
    // stays hidden until OnLogReply gets the first page.
    if (m_pLogHelper->m_bLocal) {
        EnterResultView();
        OnActivityLogText(2, QString());
        return 1;
    }
    m_bAwaitingFirstPage = 1;
    return 1;
}

// Leaving criteria mode makes keys page the log; direction 3 makes an empty page clear the status
// line.
void CActivityLogInq::EnterResultView()
{
    m_bAwaitingFirstPage = 0;
    m_bCriteriaMode = 0;
    m_nPageDirection = 3;
    FillResultGrid();
    ShowResultGrids(true);
}

// ProcessReply returns 1 for a host error, 0 for a page, and kReplyDropped for anything that is
// not this helper's page.
void CActivityLogInq::OnLogReply(const uint8_t* reply, std::size_t size)
{
    if (!m_pLogHelper)
        return;
    const int result = m_pLogHelper->ProcessReply(reply, size);
    if (result == 1) {
        const QString error = QString::fromLatin1(m_pLogHelper->m_strError.c_str());
        // An error before the first page goes through OnActivityLogText(4, …), which shows the
        // form again; later errors only reach the status line.
        if (m_bAwaitingFirstPage)
            OnActivityLogText(4, error);
        else
            SetStatusLine(error);
        return;
    }
    if (result != 0)
        return; // not this helper's page: what is on view stays
    if (m_bAwaitingFirstPage)
        EnterResultView();
    else
        FillResultGrid();
}

// Mode 0 closes the task; any other mode shows text on the status line, bringing the form back
// first while in criteria mode.
LRESULT CActivityLogInq::OnActivityLogText(int mode, const QString& text)
{
    if (mode == 0) {
        CloseTask();
        return 0;
    }
    if (m_bCriteriaMode)
        ShowCriteriaControls(true);
    SetStatusLine(text);
    FocusField(FInstrument);
    return 0;
}

// Keys 33 to 36 are taken as positions in the direction table; e.g. 35 is index 2, direction 4.
// Local mode reads and draws the page now; host mode only asks, and OnLogReply draws the reply.
void CActivityLogInq::OnPagingKey(UINT key)
{
    if (m_bCriteriaMode || !m_pLogHelper || key < 33 || key > 36)
        return;
    static constexpr int kDirection[] = {1, 2, 4, 3}; // Page Up, Page Down, End, Home
    m_nPageDirection = kDirection[key - 33];
    if (m_pLogHelper->m_bLocal) {
        m_pLogHelper->ReadPage(m_nPageDirection);
        FillResultGrid();
    } else {
        m_pLogHelper->RequestPage(m_nPageDirection);
    }
}

// --- Closing, placement, orders ---------------------------------------------------------------------

void CActivityLogInq::CloseTask()
{
    // In criteria mode the base inquiry closes; in the result view the helper is dropped first, so
    // a reply arriving afterwards is ignored by OnLogReply. The task slot is freed either way.
    if (m_bCriteriaMode) {
        CComInquiryWnd::CloseTask();
    } else {
        m_pLogHelper.reset();
        ShowResultGrids(false);
        CMDIChildView::CloseTask();
    }
    gApp.SetTaskFree(kWindowType, 0, true);
}

void CActivityLogInq::HideTask(int)
{
    // Hiding only sets resize lock 1.
    SetAndSaveResizeLock(1);
}

void CActivityLogInq::GetDefaultPlacement()
{
    // No frame means no placement.
    CMDIChild* frame = PlaceFrameByDefault();
    if (!frame)
        return;
    PLACEMENT_RECORD& p = frame->Placement();
    const QScreen* screen = QGuiApplication::primaryScreen();
    p.left = 0;
    // With a factor of 1 the frame spans y 347 to 500: 148 plus 5 pixels below the top.
    p.top = int(347.0f * gApp.m_fYFactor);
    p.right = screen ? screen->geometry().width() : 800;
    p.bottom = int(347.0f * gApp.m_fYFactor + 148.0f + 5.0f);
    // Width and height are fixed at 700 by 170.
    p.nMinWidth = p.nMaxWidth = 700;
    p.nMinHeight = p.nMaxHeight = 170;
    // The family's frame modes stay; only the default value and the title's limit are its own.
    p.dwDefaultValue = 0;
    p.byTitleLimit = 60;
    frame->setWindowTitle(QStringLiteral("Activity Log Inquiry"));
}

// Prefills an order from the header cells; in criteria mode or with no record nothing is written.
// Always returns TRUE.
BOOL CActivityLogInq::GetOrderRecord(ORDER_INIT_DATA* record)
{
    if (m_bCriteriaMode || !record)
        return TRUE;
    auto* r = static_cast<ORDER_INIT_DATA*>(record);
    LogPutText(r->szInstrument, HeaderCell(1), sizeof r->szInstrument - 1);
    LogPutText(r->szSymbol, HeaderCell(2), sizeof r->szSymbol - 1);
    // Market 1 instruments take the expiry date from header cell 4; others take the series from
    // cell 3.
    if (IsLendingInstrument(HeaderCell(1)) == 1) {
        LogPutText(r->szExpiryDate, HeaderCell(4), sizeof r->szExpiryDate - 1);
        r->nMarket = 1;
    } else {
        LogPutText(r->szSeries, HeaderCell(3), sizeof r->szSeries - 1);
        r->nMarket = 0;
    }
    return TRUE;
}

// --- Keys, notifications, messages ------------------------------------------------------------------

bool CActivityLogInq::HandleKey(int qtKey)
{
    if (m_bCriteriaMode)
        return false;
    if (const int pagingKey = PagingKeyOf(qtKey)) {
        OnPagingKey(UINT(pagingKey));
        return true;
    }
    if (qtKey != Qt::Key_Escape)
        return false;
    CloseTask();
    return true;
}

void CActivityLogInq::keyPressEvent(QKeyEvent* e)
{
    if (HandleKey(e->key()))
        return;
    CComInquiryWnd::keyPressEvent(e);
}

bool CActivityLogInq::eventFilter(QObject* watched, QEvent* event)
{
    // Keys pressed on either grid reach HandleKey before the grid can use them itself.
    if (event->type() == QEvent::KeyPress && (watched == m_pResultGrid || watched == m_pHeaderGrid))
        if (HandleKey(static_cast<QKeyEvent*>(event)->key()))
            return true;
    return CComInquiryWnd::eventFilter(watched, event);
}

// In the result view, notices from the market type field carry key codes: 27 closes, 33 to 36
// page, and each is taken here. In the form, 27 closes and the client list key opens the list for
// the criteria's market.
LRESULT CActivityLogInq::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    if (pHdr && !m_bCriteriaMode && int(wParam) == FMarketType) {
        // The market type field keeps the focus while the form is hidden.
        const int key = int(pHdr->code);
        if (key == 27)
            CloseTask();
        else if (key >= 33 && key <= 36)
            OnPagingKey(UINT(key));
        return 1;
    }
    if (pHdr && m_bCriteriaMode && pHdr->code == 27) {
        CloseTask();
        return 1;
    }
    if (m_bCriteriaMode && IsClientListKey(wParam, pHdr, FAccount)) {
        OpenClientList(m_nCriteriaMarket);
        return 0;
    }
    return CComInquiryWnd::OnControlNotify(wParam, pHdr);
}

LRESULT CActivityLogInq::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_OPEN_TASK: InitTask(int(wParam), lParam); return 0;
    case WM_ACTIVITY_LOG_TEXT: {
        QString text;
        // lParam is read as Latin-1 text only for a nonzero mode; mode 0 only closes.
        if (wParam != 0 && lParam)
            text = QString::fromLatin1(reinterpret_cast<const char*>(lParam));
        return OnActivityLogText(int(wParam), text);
    }
    case WM_DATA_BLOCK:
        // Each data block is handed to OnLogReply, which ignores it when no helper is live.
        CUtility::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* data, std::size_t length) {
            OnLogReply(data, length);
        });
        return 1;
    case WM_CLIENT_SELECTED: return OnClientSelected(wParam, lParam, FAccount);
    default: break;
    }
    // Other messages go to the shared result-window handling, with context commands routed to
    // OnContextCommand.
    return ResultWindowProc(message, wParam, lParam, SysConfigItem, CopyItem, [this](int id) { OnContextCommand(id); });
}

// Registers the class under the window type so the shell can make a new view on request.
void InstallActivityLogInq()
{
    RegisterViewClass(CActivityLogInq::kWindowType, "CActivityLogInq",
                      [] { return static_cast<CMDIChildView*>(new CActivityLogInq); });
}
