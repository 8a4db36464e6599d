/*
 * Runs the lending market's previous trades inquiry as a window with two views: the criteria
 * fields, then three grids holding a contract line, a page of up to four trades and a totals line.
 * Submit reads the fields into a PREV_TRADE_CRITERIA record and makes a CZORAPrevTrd helper that
 * posts its requests to the host. Host replies arrive as WM_DATA_BLOCK messages, pass through
 * OnReplyBytes to the helper, and then fill the grids. m_bShowingTrades records which view is up
 * and decides how keys, focus, notifications and closing behave. Page keys go to the helper;
 * arrows, Enter and Escape are passed to an open trade window, and the current row's trade number
 * is handed on to order entry.
 */
#include "inquiries/CPreviousTradesInq.h"
#include "inquiries/ReplyErrorText.h"
#include "hostcomm/TransactionCodes.h"

#include "controls/CGEdit.h"
#include "controls/ControlSession.h"
#include "controls/CGStatic.h"
#include "controls/FitToFont.h"
#include "core/CommandIds.h"
#include "core/UtilTime.h"
#include "hostcomm/HostMessage.h"
#include "inquiries/CZORAPrevTrd.h"
#include "inquiries/InquiryStrings.h"
#include "localdb/CKovaPlusDB.h"
#include "shell/WindowServices.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "shell/CAppCommands.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/KeyDescription.h"
#include "shell/FrameFit.h"
#include "shell/UtilityUi.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

#include <algorithm>
#include <cstring>
#include <vector>

namespace prevtrd_window {

// Zeroes the whole field first and copies at most N-1 Latin-1 bytes, so the field always ends in a
// terminator. For example, "ABCDEFG" into char[6] becomes "ABCDE".
template <std::size_t N>
void PtPutText(char (&field)[N], const QString& text)
{
    std::memset(field, 0, N);
    const QByteArray bytes = text.toLatin1().left(int(N - 1));
    std::memcpy(field, bytes.constData(), std::size_t(bytes.size()));
}

// A text of the security text at a character position, up to its end or the next field.
QString PtSecurityPart(const char* security, std::size_t at, std::size_t width)
{
    const char* p = security + at;
    // strnlen bounds the read to the width, so a part that has no terminator does not run on into
    // the next part. trimmed drops the padding blanks.
    return QString::fromLatin1(p, qsizetype(strnlen(p, width))).trimmed();
}

// Headings and tips are in column order, and the column number indexes both arrays.
const char* const kTradeHeadings[] = {"Order Type", "Pro/Cli", "Participant", "Order No.", "Account No.",
                                      "Trade No.", "Trade Qty", "Trade Price", "Trade Time"};
const char* const kTradeTips[] = {"Order Type", "Cover/UnCover Ind", "Participant", "Order No.", "Client A/c No.",
                                  "Trade No.", "Trade Qty.", "Trade Price", "Trade Time"};
// A width of 0 makes SetColumnWidths hide the column, so Participant starts hidden. kShowWidth is
// only scaled into m_nShowWidth by the constructor.
const int kInitialWidth[] = {50, 50, 0, 170, 90, 80, 90, 100, 75};
const int kShowWidth[] = {20, 20, 80, 160, 80, 90, 90, 120, 75};
// One tip per contract-line column. Columns 1 and 5 to 7 get no text from FillGrids or
// UpdateMarketData, and their tips are empty.
const char* const kSecurityTips[] = {"Market Type", "", "Symbol", "Series", "Settlement Date", "", "", "",
                                     "Last Traded Price", "Last Traded Quantity", "Last Traded Time",
                                     "Total Traded Quantity"};
const char* const kTotalsTips[] = {"Total Buy Trades", "Total Buy Qty", "Total Buy Value", "Avg Buy Trade Price",
                                   "Total Sell Trades", "Total Sell Qty", "Total Sell Value", "Avg Sell Trade Price"};
const int kTotalsWidth[] = {75, 75, 165, 75, 75, 75, 165, 75};
// Grids are read-only and select whole single rows, with no row numbers and no scroll bars. They
// start hidden; ShowTrades shows them.
QTableWidget* PtMakeGrid(QWidget* parent, int rows, int columns)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows of one line of the grid's font: the one-row grids are exactly that high.
    grid->verticalHeader()->setMinimumSectionSize(1);
    // The minimum section size is lowered first, so that a row of one text line plus 2 pixels is
    // not raised to the style's minimum.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 2);
    grid->hide();
    return grid;
}

// A new item is made on each call and replaces any item already in the cell. Vertical centring is
// always added to the given alignment.
void PtSetCell(QTableWidget* grid, int row, int column, const QString& text, Qt::Alignment align = Qt::AlignCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align | Qt::AlignVCenter);
    grid->setItem(row, column, item);
}

} // namespace prevtrd_window

using namespace prevtrd_window;

// Widths are scaled before any grid exists. CreateGrids must come before ShowTrades(false), which
// hides and clears all three grids through their pointers.
CPreviousTradesInq::CPreviousTradesInq()
{
    SetWindowType(kWindowType);
    AddOwnSlots(8, 9);
    m_nInquiryKind = PreviousTrades;
    const double s = gApp.m_fXFactor;
    for (int c = 0; c < kTradeColumns; ++c)
        m_nShowWidth[c] = int(kShowWidth[c] * s);
    CreateOwnFields();
    CreateGrids();
    ShowTrades(false);
}

CPreviousTradesInq::~CPreviousTradesInq()
{
    // The trades object goes first: nothing of it refers to the grids.
    m_pPrevTrd.reset();
}

// --- Creation -------------------------------------------------------------------------------------

void CPreviousTradesInq::CreateOwnFields()
{
    // Captions 22 to 25, 28 and 29 belong to these fields; LayoutOwnCriteria and ShowCriteria
    // address them by those numbers.
    CreateOwnFieldRow({{FTradingMember, 22, "TM", CGEdit::KindAlnum, 5, 20, 50, 0, true, -1},
                       {FBranch, 23, " Branch", CGEdit::KindAlnum, 3, 80, 50, 0, false, -1},
                       {FDealer, 24, "Dealer", CGEdit::KindAlnum, 0, 140, 60, 0, false, -1},
                       {FAccount, 25, "For", CGEdit::KindList, 10, 210, 90, ES_UPPERCASE, false, CGEdit::KindAlnum},
                       {FStartTime, 28, "St.Time", CGEdit::KindTime, 0, 320, 60, 0, true, -1},
                       {FEndTime, 29, "End.Time", CGEdit::KindTime, 0, 390, 60, 0, true, -1}},
                      90, 117, 16, m_crCaptionText, m_crCaptionBk);
    // Two completion lists no one reads; they stay hidden.
    for (int field : {int(FHidden1), int(FHidden2)}) {
        CreateEdit(QString(), 0, QRect(0, 117, 10, 16), this, field, CGEdit::KindList, 1, 0, -1);
        ShowField(field, false);
    }
    ClearEditList(FAccount);
    SetEditListOption(FAccount, 1);
    // "HH:MM" is a placeholder: ReadTimeField reads it as no time, the same as an empty field.
    SetFieldText(FStartTime, QStringLiteral("HH:MM"));
    SetFieldText(FEndTime, QStringLiteral("HH:MM"));
}

void CPreviousTradesInq::CreateGrids()
{
    m_pSecurityGrid = PtMakeGrid(this, 1, 12);
    m_pSecurityGrid->horizontalHeader()->hide();
    m_pTradesGrid = PtMakeGrid(this, 4, kTradeColumns);
    m_pTradesGrid->setShowGrid(false);
    m_pTradesGrid->horizontalHeader()->setToolTip(QString());
    // The headings keep the weight their columns are fitted to: the style draws the headings of a
    // selected row's columns bold, and at 1024 pixels "Order Type" no longer fitted its column.
    m_pTradesGrid->horizontalHeader()->setHighlightSections(false);
    m_pTotalsGrid = PtMakeGrid(this, 1, 8);
    m_pTotalsGrid->horizontalHeader()->hide();
    // The filter lets key presses in any grid reach OnTradesKey before the grid acts on them.
    for (QTableWidget* g : {m_pSecurityGrid, m_pTradesGrid, m_pTotalsGrid})
        g->installEventFilter(this);
    // A single click proposes the row's trade; a double click also sets bSubmitAtOnce.
    connect(m_pTradesGrid, &QTableWidget::cellClicked, this, [this](int row, int) { OnTradeRowClicked(row, false); });
    connect(m_pTradesGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { OnTradeRowClicked(row, true); });
    // Headings and widths are set before PlaceGrids, which fits the contract and totals columns to
    // the geometry it has just given.
    SetColumnHeadings();
    SetColumnWidths();
    PlaceGrids();
}

// The contract line, the page of four trades under its headings and the totals line, one under
// the other from the numbers' top (27) in their order, each as high as its font shows all its
// rows, the status line under them: the numbers' totals at 138 left room for three trades of this
// font. Returns the view's size that holds them.
QSize CPreviousTradesInq::PlaceGrids()
{
    // The line is laid out at least 700 pixels wide even in a narrower window.
    const int left = 0, right = std::max(width(), 700);
    // A grid's full height is its heading, if shown, plus rows times the row height plus both
    // frames.
    auto whole = [](const QTableWidget* g) {
        const int heading = g->horizontalHeader()->isHidden() ? 0 : g->horizontalHeader()->sizeHint().height();
        return heading + g->rowCount() * g->verticalHeader()->defaultSectionSize() + 2 * g->frameWidth();
    };
    const int contractHeight = std::max(15, whole(m_pSecurityGrid));
    m_pSecurityGrid->setGeometry(left + 4, 27, right - 14, contractHeight);
    FitContractColumns();
    // With a trades header, the page starts right under the contract line: contractHeight 20 puts
    // it at 47. Without one it starts at a fixed 57.
    const int top = m_bTradesHeader ? 27 + contractHeight : 57;
    // The page reaches at least down to 123: from a top of 47 it is at least 76 high, more if its
    // rows need more.
    const int tradesHeight = std::max(138 - 15 - top, whole(m_pTradesGrid));
    m_pTradesGrid->setGeometry(left + 10, top, right - 20, tradesHeight);
    const int totalsTop = top + tradesHeight;
    const int totalsHeight = std::max(15, whole(m_pTotalsGrid));
    m_pTotalsGrid->setGeometry(left + 10, totalsTop, right - 20, totalsHeight);
    FitTotalsColumns();
    CGStatic* status = GetStatic(kStatusStatic);
    // The status line is placed only while trades are shown; otherwise LayoutOwnCriteria keeps it
    // at 140.
    const int statusTop = totalsTop + totalsHeight + 2;
    const int statusHeight = status ? std::max(14, kz::TextRowHeight(status->font())) : 14;
    if (status && m_bShowingTrades)
        status->setGeometry(0, statusTop, right, statusHeight);
    // ShowTrades grows the frame to this size.
    return {right, statusTop + statusHeight};
}

// The contract line's first column keeps its width; the other eleven take what their texts need
// and share the rest of the line alike (the grid's default width took the line past its end at
// this font and screen).
void CPreviousTradesInq::FitContractColumns()
{
    const int first = int(30 * gApp.m_fXFactor);
    m_pSecurityGrid->setColumnWidth(0, first);
    const int columns = m_pSecurityGrid->columnCount();
    std::vector<int> need(std::size_t(columns), 0);
    int needed = first;
    // An empty cell needs 0 and gets only its share of the spare width.
    for (int c = 1; c < columns; ++c) {
        const QTableWidgetItem* item = m_pSecurityGrid->item(0, c);
        if (item && !item->text().isEmpty())
            need[std::size_t(c)] = kz::TextCellWidth(m_pSecurityGrid->font(), item->text());
        needed += need[std::size_t(c)];
    }
    // The spare width is shared by integer division among the other columns. With 700 available
    // and 560 needed, each gets 140/11 = 12 more. When the texts need more than the line, each
    // keeps just its need.
    const int extra = std::max(0, m_pSecurityGrid->contentsRect().width() - needed) / std::max(1, columns - 1);
    for (int c = 1; c < columns; ++c)
        m_pSecurityGrid->setColumnWidth(c, need[std::size_t(c)] + extra);
}

// The totals line's columns keep the numbers' proportions; scaled to the screen they come to more
// than the line holds, and they narrow to it, none below its text.
void CPreviousTradesInq::FitTotalsColumns()
{
    const double s = gApp.m_fXFactor;
    int total = 0;
    // At a factor of 1 the widths add up to 780.
    for (int c = 0; c < 8; ++c)
        total += int(kTotalsWidth[c] * s);
    const int room = m_pTotalsGrid->contentsRect().width();
    for (int c = 0; c < 8; ++c) {
        int width = int(kTotalsWidth[c] * s);
        // With room 650 each width shrinks by 650/780, so 165 becomes 137. When room is 0, before
        // layout, the scaled widths stay.
        if (total > room && room > 0)
            width = int(double(width) * room / total);
        const QTableWidgetItem* item = m_pTotalsGrid->item(0, c);
        const int need = item && !item->text().isEmpty() ? kz::TextCellWidth(m_pTotalsGrid->font(), item->text()) : 0;
        // No column goes below its text's width, even if the line then overflows.
        m_pTotalsGrid->setColumnWidth(c, std::max(width, need));
    }
}

void CPreviousTradesInq::resizeEvent(QResizeEvent* e)
{
    CComInquiryWnd::resizeEvent(e);
    // Placement waits until the grids exist.
    if (m_pTradesGrid)
        PlaceGrids();
}

// Unknown ids give null, and CellText then returns an empty text.
QTableWidget* CPreviousTradesInq::GridOf(int id) const
{
    switch (id) {
    case SecurityGrid: return m_pSecurityGrid;
    case TradesGrid: return m_pTradesGrid;
    case TotalsGrid: return m_pTotalsGrid;
    default: return nullptr;
    }
}

QString CPreviousTradesInq::CellText(int grid, int row, int column) const
{
    QTableWidget* g = GridOf(grid);
    const QTableWidgetItem* item = g ? g->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

bool CPreviousTradesInq::HasTradesHeader() const { return m_bTradesHeader != 0; }
int CPreviousTradesInq::TradesTop() const { return m_pTradesGrid->geometry().top(); }

// --- Opening --------------------------------------------------------------------------------------

BOOL CPreviousTradesInq::InitTask(int mode, LPARAM param)
{
    // The order matters: the base set-up, then the criteria view and its layout, then the
    // session's user fields. The instrument list is filled before Validate(FMarketType), which
    // sets whether the auction number can be entered.
    CComInquiryWnd::InitTask(mode, param);
    ShowTrades(false);
    ShowCriteria(true);
    LayoutOwnCriteria();
    PresetUserFields();
    ShowField(FBookType, false);
    if (CGStatic* c = GetStatic(FBookType))
        c->hide();
    ShowField(FAuctionNo, true);
    if (CGStatic* c = GetStatic(FAuctionNo))
        c->show();
    FillInstrumentList();
    EnableUserFields();
    Validate(FMarketType);

    // The session security record holds the instrument at 2 (6 wide) and the symbol at 9 (10
    // wide). strnlen keeps each inside its width.
    unsigned char record[52] = {};
    CUtility::GetSessionSecurityRecord(record);
    auto text = [&](int at, int width) {
        const char* p = reinterpret_cast<const char*>(record + at);
        return QString::fromLatin1(p, qsizetype(strnlen(p, std::size_t(width))));
    };
    const QString instrument = text(2, 6), symbol = text(9, 10);
    // m_bPresetting is set only around the market selection, so TakeInstrumentMarket is told this
    // is a preset.
    m_bPresetting = 1;
    SelectInstrumentMarket(instrument);
    ApplyMarket(m_nMarket);
    m_bPresetting = 0;
    if (CGStatic* title = GetStatic(kTitleStatic))
        title->setText(QStringLiteral("Previous Trades"));
    // The inquiry runs at once only with the primary market disabled, a real symbol (neither empty
    // nor the "SYMBOL" placeholder), a lending instrument and the lending market's session logged
    // on.
    if (gApp.m_bDisablePrimary && !symbol.isEmpty() && symbol != QLatin1String("SYMBOL") &&
        IsLendingInstrument(instrument) == 1 && gApp.m_MarketSession[1].m_bLoggedOn)
        Submit();
    update();
    return TRUE;
}

void CPreviousTradesInq::LayoutOwnCriteria()
{
    const double s = gApp.m_fXFactor;
    // The criteria view keeps the status line at 140 and at least 700 wide.
    if (CGStatic* status = GetStatic(kStatusStatic))
        status->setGeometry(0, 140, std::max(width(), 700), 14);
    if (CGStatic* title = GetStatic(kTitleStatic))
        title->setGeometry(int(250 * s), 10, int(300 * s), 30);
    // The contract row under its captions, the own fields on a second row.
    static constexpr int kX[] = {10, 70, 170, 290, 350, 450, 540, 590, 640};
    // kX holds nine positions, so this loop relies on FAuctionNo being at most 8. Captions sit at
    // 45 and their fields at 62.
    for (int i = 0; i <= FAuctionNo; ++i) {
        const int x = int(kX[i] * s);
        if (CGStatic* c = GetStatic(i))
            c->move(x, 45);
        if (QWidget* w = GetControl(i))
            w->move(x, 62);
    }
    static constexpr int kOwnX[] = {20, 80, 140, 210};
    for (int i = 0; i < 4; ++i) {
        if (CGStatic* c = GetStatic(22 + i))
            c->setGeometry(int(kOwnX[i] * s), 90, int(50 * s) + (i == 3 ? int(40 * s) : 0), 16);
        if (QWidget* w = GetControl(FTradingMember + i))
            w->move(int(kOwnX[i] * s), 117);
    }
    if (CGStatic* c = GetStatic(22))
        c->setGeometry(int(20 * s), 90, int(50 * s), 16);
    if (CGStatic* c = GetStatic(25))
        c->setText(QStringLiteral("For"));
    static constexpr int kTimeX[] = {320, 390};
    for (int i = 0; i < 2; ++i) {
        // Time captions sit at 100 rather than 90, just above their fields at 117.
        if (CGStatic* c = GetStatic(28 + i))
            c->move(int(kTimeX[i] * s), 100);
        if (QWidget* w = GetControl(FStartTime + i))
            w->move(int(kTimeX[i] * s), 117);
    }
}

void CPreviousTradesInq::PresetUserFields()
{
    // The own fields in the font table's entry 8, the times in its entry 6.
    auto setFont = [this](int field, int entry) {
        if (QWidget* w = GetControl(field))
            if (QFont* font = kz::controls::ControlSession::Font(entry))
                w->setFont(*font);
    };
    for (int f = FTradingMember; f <= FAccount; ++f)
        setFont(f, 8);
    setFont(FStartTime, 6);
    setFont(FEndTime, 6);
    SetFieldText(FStartTime, QStringLiteral("HH:MM"));
    SetFieldText(FEndTime, QStringLiteral("HH:MM"));
    // The user fields come from the instrument's market when it is logged on, and otherwise from
    // the current market.
    int m = IsLendingInstrument(FieldText(FInstrument));
    if (!gApp.m_MarketSession[m].m_bLoggedOn)
        m = CurrentMarket();
    const CMarketSession& ms = gApp.m_MarketSession[m];
    SetFieldText(FTradingMember,
                 QString::fromLatin1(ms.m_szBrokerId, qsizetype(strnlen(ms.m_szBrokerId, sizeof ms.m_szBrokerId))));
    SetFieldText(FBranch, QString::number(ms.m_nBranchId));
    SetFieldText(FDealer, QString::number(ms.m_lUserId));
}

void CPreviousTradesInq::EnableUserFields()
{
    // User types 0 and 3 can change none of the three fields, type 4 only branch and dealer, type
    // 5 only the dealer; any other type can change all three.
    const int type = gApp.m_MarketSession[CurrentMarket()].m_nUserType;
    const bool dealer = type == 0 || type == 3;
    EnableField(FTradingMember, !(dealer || type == 4 || type == 5));
    EnableField(FBranch, !(dealer || type == 5));
    EnableField(FDealer, !dealer);
}

void CPreviousTradesInq::FillInstrumentList()
{
    // The field's text is put back after the list is refilled, but not when there are no
    // instruments.
    const QString kept = FieldText(FInstrument);
    ClearEditList(FInstrument);
    LdbList<ldb_instrument_info> instruments;
    if (gApp.m_pDB)
        gApp.m_pDB->GetAllInstruments(instruments);
    if (instruments.empty()) {
        kz::MessageBox(InquiryString(61439), QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // While the lending market is logged on, these capital market instruments are left out. Names
    // are compared over at most 7 characters.
    static const char* const kCapitalOnly[] = {"EQUITY", "PREFSH", "DEBNTR", "WARRNT", "MISC"};
    for (const auto& rec : instruments) {
        const QString name = QString::fromLatin1(rec->instrument_name, qsizetype(strnlen(rec->instrument_name, 7)));
        const bool capital = std::any_of(std::begin(kCapitalOnly), std::end(kCapitalOnly),
                                         [&](const char* n) { return name == QLatin1String(n); });
        if (capital && gApp.m_MarketSession[1].m_bLoggedOn)
            continue;
        AddEditListItem(FInstrument, name, UINT(rec->instrument_id));
    }
    SetEditListOption(FInstrument, 1);
    SetFieldText(FInstrument, kept);
}

void CPreviousTradesInq::SelectInstrumentMarket(const QString& instrument)
{
    TakeInstrumentMarket(instrument, m_bPresetting != 0, FDealer, QString(), m_nMarket);
}

void CPreviousTradesInq::ApplyMarket(int market)
{
    // The lending types are listed before the book type is validated, so that validation sees the
    // new list.
    ListLendingTypes(market, {InquiryString(61547), QStringLiteral("ALL"), QStringLiteral("SL/MIT")}, -1);
    CComInquiryWnd::Validate(FBookType);
    if (market == 1)
        FillUserFieldsZORA(FTradingMember, FBranch, FDealer);
    ClearEditList(FAccount);
    // The account list is emptied first; on the lending market the field then takes free
    // alphanumeric text.
    if (market == 1)
        if (auto* account = qobject_cast<CGEdit*>(GetControl(FAccount)))
            account->SetKind(CGEdit::KindAlnum);
}

void CPreviousTradesInq::Validate(UINT field)
{
    const QString instrument = FieldText(FInstrument).left(6);
    // For a lending instrument the auction number is cleared and disabled whatever field is
    // validated. The FMarketType case below may enable it again, so the order matters.
    if (IsLendingInstrument(instrument) == 1) {
        if (auto* account = qobject_cast<CGEdit*>(GetControl(FAccount)))
            account->SetKind(CGEdit::KindAlnum);
        SetFieldText(FAuctionNo, QString());
        EnableField(FAuctionNo, false);
    }
    switch (int(field)) {
    case FInstrument:
        if (ValidateKnownInstrument(field, instrument)) {
            SelectInstrumentMarket(FieldText(FInstrument));
            ApplyMarket(m_nMarket);
        }
        return;
    case FMarketType: {
        CComInquiryWnd::Validate(field);
        // Only a market type starting with "A" enables the auction number, and every change
        // empties it.
        const bool auction = FieldText(FMarketType).left(1) == QStringLiteral("A");
        SetFieldText(FAuctionNo, QString());
        EnableField(FAuctionNo, auction);
        return;
    }
    default: return;
    }
}

// --- The inquiry ----------------------------------------------------------------------------------

uint32_t CPreviousTradesInq::ReadTimeField(int field) const
{
    // A blank field or the placeholder gives 0. Otherwise the time is parsed on today's host date,
    // and a result that is not positive also gives 0.
    const QString text = FieldText(field).trimmed();
    if (text.isEmpty() || text == QLatin1String("HH:MM"))
        return 0;
    char today[16] = {};
    UtilTime::FormatHostDate(0, today);
    uint16_t d[3] = {}, t[3] = {};
    const int64_t at = UtilTime::ParseHostDateTime(d, today, t, text.toLatin1().constData());
    return at > 0 ? uint32_t(at) : 0;
}

void CPreviousTradesInq::ReadRequestCriteria()
{
    m_RequestCriteria = PREV_TRADE_CRITERIA{};
    // Points into m_Criteria[0], which the base Submit filled.
    m_RequestCriteria.pCriteria = &m_Criteria[0];
    m_RequestCriteria.StartTime = ReadTimeField(FStartTime);
    m_RequestCriteria.EndTime = ReadTimeField(FEndTime);
    PtPutText(m_RequestCriteria.UserId, FieldText(FDealer));
    PtPutText(m_RequestCriteria.BranchId, FieldText(FBranch));
    PtPutText(m_RequestCriteria.TradingMemberId, FieldText(FTradingMember));
    // Ten characters at most, and always terminated: the helper compares it as a text.
    PtPutText(m_RequestCriteria.Account, FieldText(FAccount).left(10));
}

void CPreviousTradesInq::Submit()
{
    // The common checks build the criteria record; their message may stay in the status line.
    CComInquiryWnd::Submit();
    // Controls are enabled again whatever the base checks left.
    EnableCriteriaControls(TRUE);
    ldb_instrument_info info{};
    // On an unknown instrument the helper of the last inquiry stays.
    if (!LookUpInstrument(FieldText(FInstrument), info)) {
        ShowStatus(61219);
        return;
    }
    PtPutText(m_Criteria[0].marketType, FieldText(FMarketType).left(1));
    ReadRequestCriteria();
    // The old helper goes before a new one is made, so a late reply to the earlier request finds
    // no helper waiting.
    m_pPrevTrd.reset();
    if (info.instrument_id < 51) {
        // The capital market has no previous trades helper: nothing can be shown for it.
        ShowStatus(61231);
        return;
    }
    // Requests go to the host of market 1, the lending market.
    m_pPrevTrd = std::make_unique<CZORAPrevTrd>(*gApp.m_pDB, SessionOf(1), [](const uint8_t* data, std::size_t size) {
        return kz::PostHostRequest(1, data, size);
    });
    m_nMarket = 1;
    m_pPrevTrd->LoadTrades(m_RequestCriteria, 1);
    const int status = m_pPrevTrd->m_nStatus;
    // -1 means the request is on its way. Any other nonzero status is shown and reset, and only 0
    // shows the page at once.
    if (status == -1) {
        SetStatusText(61444); // the page comes with the host's reply
        return;
    }
    if (status != 0) {
        SetStatusText(UINT(status));
        m_pPrevTrd->m_nStatus = 0;
        return;
    }
    ShowPage();
}

void CPreviousTradesInq::ShowPage()
{
    // Hiding the criteria sets m_bShowingTrades. The grids are filled before ShowTrades lays them
    // out, so the contract columns are fitted to their texts.
    ShowCriteria(false);
    ShowTitle();
    SetColumnHeadings();
    SetColumnWidths();
    FillGrids(m_pPrevTrd->m_szSecurity, m_pPrevTrd->m_Totals, *m_pPrevTrd, m_pPrevTrd->m_Page);
    ShowTrades(true);
}

void CPreviousTradesInq::ShowTitle()
{
    char now[16] = {};
    UtilTime::FormatHostTime(0, now);
    ShowResultTitle(QStringLiteral("                     Previous  Trades  as  of  ") + QString::fromLatin1(now), 5, 30);
}

void CPreviousTradesInq::ShowStatus(int id)
{
    // An id of 0 or below clears the status line.
    SetStatusLine(id > 0 ? InquiryString(id) : QString());
}

// --- Views ----------------------------------------------------------------------------------------

void CPreviousTradesInq::ShowCriteria(bool show)
{
    auto both = [&](int field, int caption) {
        ShowField(field, show);
        if (CGStatic* c = GetStatic(caption))
            c->setVisible(show);
    };
    // Contract fields share their ids with their captions; the own fields' captions are 22 onward.
    for (int i = 0; i <= FSettlement; ++i)
        both(i, i);
    for (int i = 0; i < 4; ++i)
        both(FTradingMember + i, 22 + i);
    both(FStartTime, 28);
    both(FEndTime, 29);
    if (CGStatic* c = GetStatic(FAuctionNo))
        c->setVisible(show);
    ShowField(FAuctionNo, show);
    CGStatic* title = GetStatic(kTitleStatic);
    // Each view sets m_bShowingTrades and its own resize lock: 2 for the criteria, 1 for the
    // trades.
    if (show) {
        m_bShowingTrades = 0;
        if (title)
            title->setText(QStringLiteral("Previous Trades"));
        SetAndSaveResizeLock(2);
    } else {
        m_bShowingTrades = 1;
        if (title)
            title->setText(QString());
    }
}

void CPreviousTradesInq::ShowTrades(bool show)
{
    for (QTableWidget* g : {m_pSecurityGrid, m_pTradesGrid, m_pTotalsGrid})
        g->setVisible(show);
    if (show) {
        m_bShowingTrades = 1;
        SetAndSaveResizeLock(1);
        // The frame is grown to the size PlaceGrids gives, and the grids are placed again, because
        // their right edge follows the window's new width.
        kz::GrowFrameForView(this, PlaceGrids());
        PlaceGrids();
        m_pTradesGrid->setFocus();
        return;
    }
    m_bShowingTrades = 0;
    // Hiding the trades also clears them, so stale rows never come back with the next view.
    ClearGrids();
    if (CGStatic* title = GetStatic(kTitleStatic))
        title->setText(QStringLiteral("PREVIOUS TRADES"));
}

void CPreviousTradesInq::CloseTask()
{
    // With trades shown, closing goes back to the criteria view instead. Either way the task is
    // freed.
    if (m_bShowingTrades) {
        CComInquiryWnd::CloseTask();
        ClearGrids();
        SetStatusLine(QString());
        ShowTrades(false);
        ShowCriteria(true);
        gApp.SetTaskFree(kWindowType, 0, true);
        return;
    }
    // The times are emptied, not reset to "HH:MM"; ReadTimeField reads both as 0.
    SetFieldText(FStartTime, QString());
    SetFieldText(FEndTime, QString());
    CComInquiryWnd::CloseTask();
    gApp.SetTaskFree(kWindowType, 0, true);
}

void CPreviousTradesInq::focusInEvent(QFocusEvent* e)
{
    // With trades shown, focus goes straight to the trades grid, bypassing the base handler.
    if (!m_bShowingTrades) {
        CComInquiryWnd::focusInEvent(e);
        return;
    }
    QWidget::focusInEvent(e);
    m_pTradesGrid->setFocus();
    SetResizeLock(2);
}

// --- The grids ------------------------------------------------------------------------------------

void CPreviousTradesInq::SetColumnHeadings()
{
    QStringList headings;
    for (const char* h : kTradeHeadings)
        headings << QString::fromLatin1(h);
    m_pTradesGrid->setHorizontalHeaderLabels(headings);
    for (int c = 0; c < kTradeColumns; ++c)
        if (QTableWidgetItem* h = m_pTradesGrid->horizontalHeaderItem(c))
            h->setToolTip(QString::fromLatin1(kTradeTips[c]));
}

void CPreviousTradesInq::SetColumnWidths()
{
    const double s = gApp.m_fXFactor;
    for (int c = 0; c < kTradeColumns; ++c) {
        const int w = int(kInitialWidth[c] * s);
        // A width of 0 hides the column, so the hidden Participant column keeps no space.
        m_pTradesGrid->setColumnWidth(c, w);
        m_pTradesGrid->setColumnHidden(c, w == 0);
    }
    m_pSecurityGrid->setColumnWidth(0, int(30 * s));
    for (int c = 0; c < 8; ++c)
        m_pTotalsGrid->setColumnWidth(c, int(kTotalsWidth[c] * s));
    // A column is at least as wide as its heading at the grid's font, and the columns together
    // no wider than the grid, which does not scroll across.
    kz::controls::FitHeadingsToFont(m_pTradesGrid);
    kz::controls::FitColumnsToWidth(m_pTradesGrid);
}

void CPreviousTradesInq::ClearGrids()
{
    for (QTableWidget* g : {m_pSecurityGrid, m_pTradesGrid, m_pTotalsGrid}) {
        g->clearContents();
        // No row stays current after clearing, so no stale trade number is read from it.
        g->setCurrentCell(-1, -1);
        g->clearSelection();
    }
}

void CPreviousTradesInq::UpdateMarketData(const CPrimaryOTInq& trades)
{
    // Only a CZORAPrevTrd carries market data; any other object leaves the cells as they are.
    const auto* helper = dynamic_cast<const CZORAPrevTrd*>(&trades);
    if (!helper)
        return;
    m_pSecurityGrid->setProperty("token", QVariant::fromValue<uint>(helper->MarketToken()));
    // Prices are in hundredths: 12345 is shown as "123.45".
    PtSetCell(m_pSecurityGrid, 0, 8, QString::asprintf("%.2f", helper->LastTradedPrice() / 100.0));
    PtSetCell(m_pSecurityGrid, 0, 9, QString::asprintf("%ld", long(helper->LastTradedQty())));
    PtSetCell(m_pSecurityGrid, 0, 10, FormatTradeTime(int32_t(helper->LastTradedTime())));
    PtSetCell(m_pSecurityGrid, 0, 11, QString::asprintf("%ld", long(helper->TotalTradedQty())));
    // Cells without an item get no tip.
    for (int c = 0; c < 12; ++c)
        if (QTableWidgetItem* item = m_pSecurityGrid->item(0, c))
            item->setToolTip(QString::fromLatin1(kSecurityTips[c]));
}

void CPreviousTradesInq::FillGrids(const char* security, const PREV_TRADE_TOTALS& totals, const CPrimaryOTInq& trades,
                                   const PREV_TRADE_ROW* page)
{
    // Everything, the status line included, is cleared before filling.
    ClearGrids();
    SetStatusLine(QString());
    UpdateMarketData(trades);
    // The security text holds one character at 0, ten at 9, two at 20 and eleven at 23, in the
    // order of the tips for columns 0, 2, 3 and 4.
    PtSetCell(m_pSecurityGrid, 0, 0, PtSecurityPart(security, 0, 1));
    PtSetCell(m_pSecurityGrid, 0, 2, PtSecurityPart(security, 9, 10));
    PtSetCell(m_pSecurityGrid, 0, 3, PtSecurityPart(security, 20, 2));
    PtSetCell(m_pSecurityGrid, 0, 4, PtSecurityPart(security, 23, 11));
    for (int c : {0, 2, 3, 4})
        m_pSecurityGrid->item(0, c)->setToolTip(QString::fromLatin1(kSecurityTips[c]));

    // Rows are filled up to the first one that is not Valid, at most a page.
    for (int r = 0; r < CPrimaryOTInq::kRowsPerPage && page[r].Valid; ++r) {
        const PREV_TRADE_ROW& row = page[r];
        QString type;
        // RC and RP are checked before the side. Side 1 shows as BORROW and side 2 as LEND;
        // anything else is left empty.
        if (std::strncmp(row.RecallRepay, "RC", 2) == 0)
            type = QStringLiteral("RECALL");
        else if (std::strncmp(row.RecallRepay, "RP", 2) == 0)
            type = QStringLiteral("REPAY");
        else if (row.Side == 1)
            type = QStringLiteral("BORROW");
        else if (row.Side == 2)
            type = QStringLiteral("LEND");
        PtSetCell(m_pTradesGrid, r, COrderType, type);
        // Pro/Cli 1 shows as C and 2 as P; any other value is left empty.
        PtSetCell(m_pTradesGrid, r, CProCli, row.ProCli == 1 ? QStringLiteral("C") : row.ProCli == 2 ? QStringLiteral("P")
                                                                                                   : QString());
        // The order number is a double printed without decimals, 16 wide.
        PtSetCell(m_pTradesGrid, r, COrderNo, QString::asprintf("%16.0f", row.OrderNo));
        PtSetCell(m_pTradesGrid, r, CAccount,
                QString::fromLatin1(row.Account, qsizetype(strnlen(row.Account, sizeof row.Account))));
        PtSetCell(m_pTradesGrid, r, CTradeNo, QString::asprintf("%ld", long(row.TradeNo)));
        PtSetCell(m_pTradesGrid, r, CTradeQty, QString::asprintf("%ld", long(row.TradeQty)), Qt::AlignRight);
        PtSetCell(m_pTradesGrid, r, CTradePrice, QString::asprintf("%.2f", row.TradePrice / 100.0), Qt::AlignRight);
        PtSetCell(m_pTradesGrid, r, CTradeTime, FormatTradeTime(int32_t(row.TradeTime)));
    }
    if (page[0].Valid) {
        // The first row becomes current in the Trade No column, the column TradeNumberOfRow reads.
        m_pTradesGrid->setCurrentCell(0, CTradeNo);
        m_pTradesGrid->scrollToTop();
    }

    const QString cells[8] = {
        QString::asprintf("%ld", long(totals.BorrowTrades)), QString::asprintf("%ld", long(totals.BorrowQty)),
        QString::asprintf("%.2f", totals.BorrowValue),       QString::asprintf("%.2f", totals.BorrowAverage),
        QString::asprintf("%ld", long(totals.LendTrades)),   QString::asprintf("%ld", long(totals.LendQty)),
        QString::asprintf("%.2f", totals.LendValue),         QString::asprintf("%.2f", totals.LendAverage)};
    for (int c = 0; c < 8; ++c) {
        PtSetCell(m_pTotalsGrid, 0, c, cells[c]);
        m_pTotalsGrid->item(0, c)->setToolTip(QString::fromLatin1(kTotalsTips[c]));
    }
    // A status other than 0 or -1 is shown after filling, since filling clears the status line,
    // and is then reset.
    if (m_pPrevTrd && m_pPrevTrd->m_nStatus != 0 && m_pPrevTrd->m_nStatus != -1) {
        ShowStatus(m_pPrevTrd->m_nStatus);
        m_pPrevTrd->m_nStatus = 0;
    }
}

QString CPreviousTradesInq::FormatTradeTime(int64_t hostSeconds)
{
    // Zero or negative times show as empty.
    if (hostSeconds <= 0)
        return QString();
    uint16_t year = 0, date[3] = {}, time[4] = {};
    UtilTime::SplitHostTime(hostSeconds, &year, date, time);
    // Only the first two parts of the split time are printed, as HH:MM.
    return QString::asprintf("%02u:%02u", unsigned(time[0]), unsigned(time[1]));
}

QString CPreviousTradesInq::CutAfterFirstDot(const QString& text)
{
    // Keeps the text through its first dot: "Rejected. Try again." becomes "Rejected." A text
    // without a dot is kept whole.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.left(dot + 1);
}

// --- Host replies ---------------------------------------------------------------------------------

void CPreviousTradesInq::ShowReplyError(const uint8_t* reply, std::size_t size)
{
    const std::string text = ReplyErrorText(reply, size);
    // An error returns the window to the criteria view, with the message's first sentence in the
    // status line.
    ShowTrades(false);
    ShowCriteria(true);
    SetStatusLine(CutAfterFirstDot(QString::fromLatin1(text.data(), qsizetype(text.size()))));
}

void CPreviousTradesInq::OnReplyBytes(int market, const uint8_t* reply, std::size_t size)
{
    // Only the lending market answers this window, and only an inquiry that waits.
    if (market != 1 || !reply || size < std::size_t(hostmsg::kHeaderSize))
        return;
    // Replies count only while this window's helper is a CZORAPrevTrd with a request pending.
    auto* helper = dynamic_cast<CZORAPrevTrd*>(m_pPrevTrd.get());
    if (!helper || !helper->m_bRequestPending)
        return;
    // The header is in processor order since its receipt; the body is the host's.
    const uint16_t code = uint16_t(hostmsg::GetTransactionCode(reply));
    if (code != TC_PREVIOUS_TRADES_RESPONSE && code != TC_PREVIOUS_TRADES_RESPONSE_2)
        return;
    // An error in either reply is shown the same way.
    if (hostmsg::GetErrorCode(reply) != 0) {
        ShowReplyError(reply, size);
        return;
    }
    if (code == TC_PREVIOUS_TRADES_RESPONSE) {
        // A reply the helper rejects changes nothing on screen.
        if (!helper->OnTradesReply(reply, size))
            return;
        if (!m_bShowingTrades && helper->m_nStatus != 0 && helper->m_nRows == 0 && !helper->m_Page[0].Valid) {
            // The first page came back empty: the market data and counts are still shown.
            const int status = helper->m_nStatus == 61231 ? 61235 : helper->m_nStatus;
            helper->m_nStatus = status;
        } else if (m_bShowingTrades && helper->m_nStatus != 0) {
            // Beyond either end: the page on screen stays.
            ShowStatus(helper->m_nStatus);
            helper->m_nStatus = 0;
            return;
        }
        ShowPage();
        return;
    }
    // Any other reply code here carries the market data; the contract line is refreshed only while
    // trades are shown.
    if (!helper->OnMarketReply(reply, size))
        return;
    if (m_bShowingTrades)
        UpdateMarketData(*helper);
    // Clearing the pending flag here stops any further reply from being taken until the next
    // request.
    helper->m_bRequestPending = 0;
}

// --- Keys and trade actions -----------------------------------------------------------------------

KzWindow* CPreviousTradesInq::OpenTradeWindow() const
{
    // A lookup that has been set replaces the shell's search. A hidden trade window counts as
    // none.
    if (m_TradeWindowLookup)
        return m_TradeWindowLookup();
    CMDIChildView* w = ShellUtility().GetTopWindowOfType(WindowType::TradeWindow);
    return w && w->isVisible() ? w : nullptr;
}

void CPreviousTradesInq::SendTradeAction(int key, uint32_t tradeNo)
{
    // Nothing is sent without a trade window.
    if (KzWindow* trade = OpenTradeWindow())
        trade->SendMessage(WM_TRADE_ACTION, WPARAM(key), LPARAM(tradeNo));
}

void CPreviousTradesInq::HandOn(const ORDER_INIT_DATA& record) const
{
    HandOrderOn(record);
}

uint32_t CPreviousTradesInq::TradeNumberOfRow(int row) const
{
    // strtoul gives 0 for an empty or non-numeric cell, which callers take as no trade.
    return uint32_t(std::strtoul(CellText(TradesGrid, row, CTradeNo).toLatin1().constData(), nullptr, 10));
}

void CPreviousTradesInq::OnTradeRowClicked(int row, bool doubleClick)
{
    if (!m_bShowingTrades)
        return;
    SetStatusLine(QString());
    const uint32_t tradeNo = TradeNumberOfRow(row);
    m_pTradesGrid->setCurrentCell(row, CTradeNo);
    ORDER_INIT_DATA r;
    std::memset(&r, 0, sizeof r);
    r.nMode = 2;
    // Mode 2, the same mode the trade cancellation command uses.
    r.nSource = 16; // an open trade window keeps its own action for a trade proposed here
    r.lTradeNumber = tradeNo;
    r.nMarket = i16(m_nMarket);
    r.bSubmitAtOnce = doubleClick ? 1 : 0;
    HandOn(r);
}

int CPreviousTradesInq::NavigationStep(int key, bool moveRow)
{
    // With no current row, row 0 is used. Down (40) and Up (38) move one row within all four grid
    // rows, so with two trades, Down from row 1 lands on an empty row: its number is 0 and nothing
    // is sent.
    int r = std::max(m_pTradesGrid->currentRow(), 0);
    const int last = m_pTradesGrid->rowCount() - 1;
    if (key == 40 && r < last)
        ++r;
    else if (key == 38 && r > 0)
        --r;
    if (moveRow)
        m_pTradesGrid->setCurrentCell(r, CTradeNo);
    const uint32_t tradeNo = TradeNumberOfRow(r);
    if (tradeNo != 0)
        SendTradeAction(key, tradeNo);
    return tradeNo != 0 ? 1 : 0;
}

void CPreviousTradesInq::PageStep(int key)
{
    if (!m_pPrevTrd)
        return;
    // Home asks for the first page, End for the last, Page Up for the previous and Page Down for
    // the next.
    switch (key) {
    case 36: m_pPrevTrd->ShowFirstTrades(); break;
    case 35: m_pPrevTrd->ShowLastTrades(); break;
    case 33: m_pPrevTrd->ShowPreviousTrades(); break;
    case 34: m_pPrevTrd->ShowNextTrades(); break;
    default: return;
    }
    if (m_pPrevTrd->m_nStatus == -1)
        return; // the page comes with the host's reply
    // A status is shown and reset; only a status of 0 refills the grids.
    if (m_pPrevTrd->m_nStatus != 0) {
        ShowStatus(m_pPrevTrd->m_nStatus);
        m_pPrevTrd->m_nStatus = 0;
    } else {
        FillGrids(m_pPrevTrd->m_szSecurity, m_pPrevTrd->m_Totals, *m_pPrevTrd, m_pPrevTrd->m_Page);
    }
    // After a local page, an open trade window gets the paging key with the current row's trade.
    if (OpenTradeWindow()) {
        const uint32_t tradeNo = TradeNumberOfRow(std::max(m_pTradesGrid->currentRow(), 0));
        if (tradeNo != 0)
            SendTradeAction(key, tradeNo);
    }
}

bool CPreviousTradesInq::OnTradesKey(int key)
{
    // Keys are taken only while trades are shown; false lets the base or the grid handle them.
    if (!m_bShowingTrades)
        return false;
    SetStatusLine(QString());
    switch (key) {
    case 33: case 34: case 35: case 36: PageStep(key); return true;
    // Escape goes to the trade window if one is open; otherwise it returns to the criteria view.
    case 27:
        if (OpenTradeWindow())
            SendTradeAction(27, 0);
        else
            CloseTask();
        return true;
    case 38: case 40:
        // Without a trade window the grid handles the arrows and Enter itself.
        if (!OpenTradeWindow())
            return false;
        NavigationStep(key, true);
        return true;
    case 13:
        if (!OpenTradeWindow())
            return false;
        SendTradeAction(13, 0);
        return true;
    default: return false;
    }
}

void CPreviousTradesInq::OnOrderAction(int action)
{
    if (!m_bShowingTrades)
        return;
    // With no current row, the first row's trade is used, and that row is marked current.
    const int r = std::max(m_pTradesGrid->currentRow(), 0);
    const uint32_t tradeNo = TradeNumberOfRow(r);
    m_pTradesGrid->setCurrentCell(r, CTradeNo);
    ORDER_INIT_DATA rec;
    std::memset(&rec, 0, sizeof rec);
    rec.nMode = i16(action);
    rec.lTradeNumber = tradeNo;
    rec.nMarket = i16(m_nMarket);
    rec.nSource = 0;
    HandOn(rec);
}

BOOL CPreviousTradesInq::GetOrderRecord(ORDER_INIT_DATA* record)
{
    auto* r = static_cast<ORDER_INIT_DATA*>(record);
    const int row = m_pTradesGrid->currentRow();
    r->lTradeNumber = row >= 0 ? TradeNumberOfRow(row) : 0;
    r->nMarket = i16(m_nMarket);
    r->bSubmitAtOnce = 0;
    r->nSource = 12;
    // The contract comes from the criteria the page was asked with: the security line has no
    // instrument, strike or option type.
    const INQUIRY_CRITERIA& c = m_Criteria[0];
    // Zeroes the target and copies at most the source's width, leaving room for a terminator.
    auto put = [](auto& field, const char* text, std::size_t width) {
        std::memset(field, 0, sizeof field);
        std::memcpy(field, text, std::min(strnlen(text, width), sizeof field - 1));
    };
    put(r->szBook, c.marketType, sizeof c.marketType);
    put(r->szInstrument, c.instrument, sizeof c.instrument);
    put(r->szSymbol, c.symbol, sizeof c.symbol);
    // Series, expiry, strike and option type are filled only for a lending instrument, which also
    // sets market 1.
    if (IsLendingInstrument(QString::fromLatin1(c.instrument, qsizetype(strnlen(c.instrument, 6)))) == 1) {
        put(r->szSeries, c.series, sizeof c.series);
        put(r->szExpiryDate, c.settlementDate, sizeof c.settlementDate);
        put(r->szStrikePrice, c.strike, sizeof c.strike);
        put(r->szOptionType, c.optionType, sizeof c.optionType);
        r->nMarket = 1;
    }
    // No watch price is kept for a page of this window: the order window proposes its own.
    std::memset(r->szPrice, 0, sizeof r->szPrice);
    return TRUE;
}

void CPreviousTradesInq::keyPressEvent(QKeyEvent* e)
{
    const KzKeyDescription key = KzKeyDescription::FromKeyEvent(*e);
    if (OnTradesKey(int(key.nVirtKey)))
        return;
    CComInquiryWnd::keyPressEvent(e);
}

bool CPreviousTradesInq::eventFilter(QObject* watched, QEvent* event)
{
    // A key that OnTradesKey takes never reaches the grid.
    if (event->type() == QEvent::KeyPress &&
        (watched == m_pTradesGrid || watched == m_pSecurityGrid || watched == m_pTotalsGrid))
        if (OnTradesKey(int(KzKeyDescription::FromKeyEvent(*static_cast<QKeyEvent*>(event)).nVirtKey)))
            return true;
    return CComInquiryWnd::eventFilter(watched, event);
}

LRESULT CPreviousTradesInq::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    // Field notifications are handled here only in the criteria view.
    if (pHdr && !m_bShowingTrades) {
        const int field = int(wParam);
        // Code 40 on the account field opens the client list; on the market type or instrument
        // field it validates that field.
        if (pHdr->code == 40) {
            if (IsClientListKey(wParam, pHdr, FAccount))
                OpenClientList(CurrentMarket());
            if (field == FMarketType || field == FInstrument)
                Validate(UINT(field));
            return 0;
        }
        if (pHdr->code == 27 && OpenTradeWindow()) {
            SendTradeAction(27, 0);
            return 0;
        }
    }
    return CComInquiryWnd::OnControlNotify(wParam, pHdr);
}

// --- Messages -------------------------------------------------------------------------------------

LRESULT CPreviousTradesInq::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK: {
        // The low byte of wParam names the market, and OnReplyBytes takes only market 1.
        const int market = int(wParam & 0xFF);
        CUtility::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t length) {
            OnReplyBytes(market, data, length);
        });
        return 1;
    }
    case WM_CLIENT_SELECTED: return OnClientSelected(wParam, lParam, FAccount);
    case WM_ORDER_ACTION: OnOrderAction(int(wParam)); return 0;
    case WM_RESET_TASK:
        // The base's reset only, without this window's own steps.
        CComInquiryWnd::CloseTask();
        CComInquiryWnd::CloseTask();
        return 1;
    default: break;
    }
    return ResultWindowProc(message, wParam, lParam, HeaderCommand, LastCommand,
                            [this](int id) { OnContextCommand(id); });
}

void CPreviousTradesInq::GetDefaultPlacement()
{
    // Heights depend on the screen factor, plus a fixed 155.
    PlaceResultFrame(int(260 * gApp.m_fXFactor), int(266 * gApp.m_fXFactor) + 155, QStringLiteral("Previous Trades"));
}

QString CPreviousTradesInq::ExportPath()
{
    return kz::ChooseSaveFile(this, QStringLiteral("Export"), QStringLiteral("PrevTrdDataExport"),
                              QStringLiteral("Text Files (*.txt);;Comma Separated Files (*.csv)"));
}

void InstallPreviousTrades()
{
    // Registers the window class and the Shift+F4 command.
    RegisterViewClass(CPreviousTradesInq::kWindowType, "CPreviousTradesInq",
                      [] { return static_cast<CMDIChildView*>(new CPreviousTradesInq); });
    // Shift+F4: the trade of the topmost previous trades window's current row goes to the trade
    // window for its cancellation; without one the trade window asks for the trade number.
    CAppCommands::SetCommandHandler(CommandId::TradeCancellation, [] {
        CMDIChildView* w = ShellUtility().GetTopWindowOfType(CPreviousTradesInq::kWindowType);
        auto* trades = dynamic_cast<CPreviousTradesInq*>(w);
        // Only a visible window that is showing trades is used; otherwise order entry starts in
        // mode 2 for market 1 with no trade number.
        if (trades && trades->isVisible() && trades->IsShowingTrades()) {
            trades->SendMessage(WM_ORDER_ACTION, 2, 0);
            return;
        }
        ORDER_INIT_DATA r;
        std::memset(&r, 0, sizeof r);
        r.nMode = 2;
        r.nMarket = 1;
        kz::StartOrder(r);
    });
}
