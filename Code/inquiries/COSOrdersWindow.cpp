// The outstanding orders window's life: its criteria fields, its orders view and grids, its
// opening, its closing and resetting, and the messages it takes.
#include "inquiries/COSOrdersWindow.h"
#include "inquiries/COSOrdersWindowShared.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "controls/ControlNotify.h"
#include "controls/ControlSession.h"
#include "inquiries/CComInquiryWnd.h"
#include "inquiries/COSOrdersReport.h"
#include "inquiries/InquiryStrings.h"
#include "localdb/CKovaPlusDB.h"
#include "orderentry/OrderWindowCommands.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "shell/CAppFactory.h"
#include "shell/FrameFit.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QTableWidget>

#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace kz::osorderswindow;

namespace {

QTableWidget* MakeGrid(QWidget* parent, int rows, int columns)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return grid;
}

} // namespace

COSOrdersWindow::COSOrdersWindow()
{
    SetWindowType(kWindowType);
    // Five fields and their captions of this window follow the common ones.
    AddOwnSlots(5, 5);
    m_CriteriaRef.pCriteria = &m_Criteria[0];
    CreateOwnFields();
    FillOwnIds();
    BuildOrdersView();
    ClearGrids();
    ShowOrders(false);
}

COSOrdersWindow::~COSOrdersWindow() = default;

// The five fields of this window after the common ones (trading member, branch, dealer, account
// and position), with their captions and lists.
void COSOrdersWindow::CreateOwnFields()
{
    constexpr UINT U = ES_UPPERCASE;
    CreateOwnFieldRow({{FTradingMember, 22, "TM", CGEdit::KindAlnum, 5, 30, 50, U, true, -1},
                       {FBranch, 23, " Branch", CGEdit::KindAlnum, 3, 100, 50, U, false, -1},
                       {FDealer, 24, "Dealer", CGEdit::KindAlnum, 0, 170, 60, U, false, -1},
                       {FAccount, 25, "For", CGEdit::KindList, 10, 250, 90, U, false, CGEdit::KindAlnum},
                       {FPosition, 26, "Pos", CGEdit::KindList, 0, 360, 60, U, false, -1}},
                      76, 91, 14, m_crCaptionText, m_crCaptionBk);
    for (const char* pos : {"ALL", "CLOSE", "OPEN"})
        AddEditListItem(FPosition, QString::fromLatin1(pos), 0);
    SetEditListOption(FPosition, 1);
    CompleteEditFromList(FPosition, QStringLiteral("ALL"));
    AddEditListItem(FAccount, QStringLiteral("ALL"), 0);
    SetEditListOption(FAccount, 1);
    CompleteEditFromList(FAccount, QStringLiteral("ALL"));
}

// The orders view: a header line over the buy (left) and sell (right) grids, each with a totals
// line under it.
void COSOrdersWindow::BuildOrdersView()
{
    const double f = gApp.m_fXFactor;
    m_pOrdersView = new QWidget(this);
    auto* layout = new QGridLayout(m_pOrdersView);
    layout->setContentsMargins(int(5 * f), 0, int(5 * f), 0);
    layout->setSpacing(2);
    m_pHeader = MakeGrid(m_pOrdersView, 1, 1);
    m_pHeader->setObjectName(QStringLiteral("OutstandingHeaderGrid"));
    m_pHeader->horizontalHeader()->hide();
    m_pHeader->setColumnWidth(0, 1000);
    layout->addWidget(m_pHeader, 0, 0, 1, 2);
    const COSOrdersReport names(m_Page);
    for (int s = 0; s < 2; ++s) {
        m_pGrid[s] = MakeGrid(m_pOrdersView, 4, COSOrdersReport::kColumns);
        m_pGrid[s]->setObjectName(s == 0 ? QStringLiteral("OutstandingBuyGrid") : QStringLiteral("OutstandingSellGrid"));
        m_pGrid[s]->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_pGrid[s]->setSelectionMode(QAbstractItemView::SingleSelection);
        m_pGrid[s]->installEventFilter(this);
        // Columns that cannot all be shown whole in a frame held to the work area scroll.
        m_pGrid[s]->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        QStringList headings;
        const COSOrdersReport::Cells cells = names.SideCells(s + 1, true);
        for (const auto& h : cells[0])
            headings << QString::fromLatin1(h.c_str());
        m_pGrid[s]->setHorizontalHeaderLabels(headings);
        for (int c = 0; c < COSOrdersReport::kColumns; ++c)
            m_pGrid[s]->setColumnWidth(c, ShownWidth(c));
        // The grid's own column menu switches its columns through the window's commands.
        QHeaderView* header = m_pGrid[s]->horizontalHeader();
        header->setSectionsClickable(false); // never sorted by a header click
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QWidget::customContextMenuRequested, this,
                [this, s, header](const QPoint& at) { ShowColumnMenu(s + 1, header->mapToGlobal(at)); });
        m_pTotal[s] = MakeGrid(m_pOrdersView, 1, 3);
        m_pTotal[s]->setObjectName(s == 0 ? QStringLiteral("OutstandingBuyTotalGrid") : QStringLiteral("OutstandingSellTotalGrid"));
        m_pTotal[s]->horizontalHeader()->hide();
        m_pTotal[s]->setColumnWidth(0, int((20 + 40 + 50 + 25) * f) + 120);
        m_pTotal[s]->setColumnWidth(1, 150);
        m_pTotal[s]->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(m_pGrid[s], 1, s);
        layout->addWidget(m_pTotal[s], 2, s);
        connect(m_pGrid[s], &QTableWidget::cellClicked, this, [this, s](int row, int) { StartOrderFromRow(s + 1, row, false); });
        connect(m_pGrid[s], &QTableWidget::cellDoubleClicked, this,
                [this, s](int row, int) { StartOrderFromRow(s + 1, row, true); });
    }
    m_pHeader->setFocusPolicy(Qt::NoFocus);
    // Room left under the totals stays below them.
    layout->setRowStretch(3, 1);
    FitOrdersView();
}

namespace {

// What a column needs to show `text` whole at `font` between margins of `margin` pixels a side.
int ShowsWhole(const QFont& font, const QString& text, int margin)
{
    QString shown = text;
    while (!shown.isEmpty() && shown.back().isSpace())
        shown.chop(1);
    return shown.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(shown) + 2 * margin + 2;
}

} // namespace

// The grids' rows, headings and columns at the font they draw with: a number chosen for another
// system's font would cut the contract line, the quantities and the totals. Each column wants
// its width from the numbers or its texts, whichever is wider, and keeps at least what its
// heading and cells show whole. Returns the size the orders view needs, title line included:
// across, both grids at the columns' wanted widths; down, the rows at the window's width now,
// with a scroll bar across under a grid whose columns cannot all be shown whole there.
QSize COSOrdersWindow::FitOrdersView()
{
    const QFont font = m_pGrid[0]->font();
    const int row = kz::TextRowHeight(font, 15);
    const int frame = 2 * m_pGrid[0]->frameWidth();
    for (QTableWidget* grid : {m_pHeader, m_pGrid[0], m_pGrid[1], m_pTotal[0], m_pTotal[1]}) {
        grid->verticalHeader()->setMinimumSectionSize(row);
        grid->verticalHeader()->setDefaultSectionSize(row);
    }
    m_pHeader->setFixedHeight(row + frame);
    int gridWidth = 0;
    for (int s = 0; s < 2; ++s) {
        QTableWidget* grid = m_pGrid[s];
        const QHeaderView* header = grid->horizontalHeader();
        const int headingMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int cellMargin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        int width = frame;
        for (int c = 0; c < COSOrdersReport::kColumns; ++c) {
            m_nWant[s][c] = m_nLeast[s][c] = 0;
            if (!IsColumnShown(s + 1, c))
                continue;
            int need = ShownWidth(c), least = 0;
            if (const QTableWidgetItem* h = grid->horizontalHeaderItem(c); h && !header->isHidden()) {
                need = kz::TextCellWidth(header->font(), h->text(), need);
                least = ShowsWhole(header->font(), h->text(), headingMargin);
            }
            for (int r = 0; r < grid->rowCount(); ++r)
                if (const QTableWidgetItem* item = grid->item(r, c)) {
                    need = kz::TextCellWidth(font, item->text(), need);
                    least = std::max(least, ShowsWhole(font, item->text(), cellMargin));
                }
            m_nWant[s][c] = need;
            m_nLeast[s][c] = std::min(least, need);
            width += need;
        }
        gridWidth = std::max(gridWidth, width);
        const int heading = header->isHidden() ? 0 : header->sizeHint().height();
        const bool across = NarrowColumns(s, GridRoom());
        grid->setFixedHeight(heading + 4 * row + frame + (across ? grid->horizontalScrollBar()->sizeHint().height() : 0));
        // The label and the quantity of the totals line, each at least as wide as its text.
        QTableWidget* total = m_pTotal[s];
        int labelWidth = int((20 + 40 + 50 + 25) * gApp.m_fXFactor) + 120;
        int qtyWidth = 150;
        if (const QTableWidgetItem* label = total->item(0, 0))
            labelWidth = kz::TextCellWidth(font, label->text(), labelWidth);
        if (const QTableWidgetItem* qty = total->item(0, 1))
            qtyWidth = kz::TextCellWidth(font, qty->text(), qtyWidth);
        total->setColumnWidth(0, labelWidth);
        total->setColumnWidth(1, qtyWidth);
        total->setFixedHeight(row + frame);
    }
    const int margin = int(5 * gApp.m_fXFactor);
    int headerText = 0;
    if (const QTableWidgetItem* item = m_pHeader->item(0, 0))
        headerText = kz::TextCellWidth(font, item->text());
    m_pHeader->setColumnWidth(0, std::max(1000, headerText));
    auto* layout = static_cast<QGridLayout*>(m_pOrdersView->layout());
    const int width = std::max({700, 2 * gridWidth + 2 * margin + layout->horizontalSpacing(), headerText + 2 * margin});
    const int height = TitleHeight() + m_pHeader->height() + m_pGrid[0]->height() + m_pTotal[0]->height() +
                       2 * layout->verticalSpacing() + 2;
    return {width, height};
}

// The room inside each order grid's frame at the window's width: the view is as wide as the
// window and its two columns share what its margins and their spacing leave. Until its frame
// gives the window a width, any room.
int COSOrdersWindow::GridRoom() const
{
    if (!testAttribute(Qt::WA_Resized))
        return std::numeric_limits<int>::max() / 2;
    const auto* layout = static_cast<const QGridLayout*>(m_pOrdersView->layout());
    const QMargins margins = layout->contentsMargins();
    const int across = std::max(width(), 700) - margins.left() - margins.right() - layout->horizontalSpacing();
    return across / 2 - 2 * m_pGrid[0]->frameWidth();
}

// A grid's columns in `room` pixels: as wide as they want where they fit, else narrowed alike
// (each gives up its share of what it has beyond what it shows whole), none below what its
// heading and cells show. True when even that is wider than the room: the grid's scroll bar
// across then brings the rest into view.
bool COSOrdersWindow::NarrowColumns(int side, int room)
{
    QTableWidget* grid = m_pGrid[side];
    int want = 0, least = 0;
    for (int c = 0; c < COSOrdersReport::kColumns; ++c) {
        want += m_nWant[side][c];
        least += m_nLeast[side][c];
    }
    const double share = want <= room ? 0.0 : want <= least ? 1.0 : std::min(1.0, double(want - room) / double(want - least));
    for (int c = 0; c < COSOrdersReport::kColumns; ++c)
        if (m_nWant[side][c] > 0) {
            const int give = int(std::ceil((m_nWant[side][c] - m_nLeast[side][c]) * share));
            grid->setColumnWidth(c, std::max(m_nLeast[side][c], m_nWant[side][c] - give));
        }
    return least > room;
}

void COSOrdersWindow::GrowToOrdersView()
{
    // Across first: a frame wide enough for the columns needs no room for a scroll bar below them.
    kz::GrowFrameForView(this, QSize(FitOrdersView().width(), height()));
    kz::GrowFrameForView(this, FitOrdersView());
}

int COSOrdersWindow::TitleHeight() const
{
    const CGStatic* title = GetStatic(kTitleStatic);
    return std::max(19, kz::TextRowHeight(title ? title->font() : font()));
}

void COSOrdersWindow::HandOn(const ORDER_INIT_DATA& r) { HandOrderOn(r); }

QString COSOrdersWindow::TotalText(int side) const
{
    const QTableWidget* grid = m_pTotal[side == 1 ? 0 : 1];
    const QTableWidgetItem* label = grid->item(0, 0);
    const QTableWidgetItem* qty = grid->item(0, 1);
    if (!label || label->text().trimmed().isEmpty())
        return {};
    return label->text() + QLatin1Char(' ') + (qty ? qty->text() : QString());
}

QString COSOrdersWindow::HeaderText() const
{
    const QTableWidgetItem* item = m_pHeader->item(0, 0);
    return item ? item->text() : QString();
}

void COSOrdersWindow::ShowStatusId(int id) { SetStatusLine(InquiryString(id)); }

void COSOrdersWindow::resizeEvent(QResizeEvent* e)
{
    CComInquiryWnd::resizeEvent(e);
    const int top = TitleHeight();
    m_pOrdersView->setGeometry(0, top, width(), std::max(height() - top, m_pOrdersView->minimumSizeHint().height()));
}

void COSOrdersWindow::FillOwnIds()
{
    const CMarketSession& ms = gApp.m_MarketSession[m_nMarket == 0 ? 0 : 1];
    SetFieldText(FTradingMember, QString::fromLatin1(ms.m_szBrokerId, qsizetype(strnlen(ms.m_szBrokerId, sizeof ms.m_szBrokerId))));
    SetFieldText(FBranch, QString::number(ms.m_nBranchId));
    SetFieldText(FDealer, QString::number(ms.m_lUserId));
}

void COSOrdersWindow::ClearGrids()
{
    for (int s = 0; s < 2; ++s) {
        m_pGrid[s]->clearContents();
        m_pGrid[s]->setCurrentCell(-1, -1);
        m_pGrid[s]->clearSelection();
        m_pTotal[s]->clearContents();
    }
    m_pHeader->clearContents();
}

// --- Views ----------------------------------------------------------------------------------------

void COSOrdersWindow::ShowCriteria(bool show)
{
    for (int i = 0; i <= FAuctionNo; ++i) {
        ShowField(i, show);
        if (CGStatic* c = GetStatic(i))
            c->setVisible(show);
    }
    for (int i = FTradingMember; i <= FPosition; ++i) {
        // The lending market has no position field.
        const bool on = show && !(i == FPosition && m_nMarket == 1);
        ShowField(i, on);
        if (CGStatic* c = GetStatic(i + 4))
            c->setVisible(on);
    }
    if (CGStatic* title = GetStatic(kTitleStatic))
        title->setVisible(show);
    m_bShowingOrders = !show;
    if (show)
        SetAndSaveResizeLock(2);
}

void COSOrdersWindow::ShowOrders(bool show)
{
    ApplyGridColours();
    m_pOrdersView->setVisible(show);
    m_bShowingOrders = show;
    if (!show) {
        ClearGrids();
        return;
    }
    SetAndSaveResizeLock(1);
    if (CGStatic* title = GetStatic(kTitleStatic))
        title->show();
    // The page's texts decide the columns' widths; the frame grows to hold both grids whole, as
    // far as the work area reaches.
    GrowToOrdersView();
    const int top = TitleHeight();
    m_pOrdersView->setGeometry(0, top, width(), std::max(height() - top, m_pOrdersView->minimumSizeHint().height()));
}

void COSOrdersWindow::ApplyGridColours()
{
    // The caption colours of the window; the current row of the order grids white with black text.
    const QColor text = kz::controls::ToQColor(m_crCaptionText), back = kz::controls::ToQColor(m_crCaptionBk);
    auto colour = [&](QTableWidget* grid, bool current) {
        QPalette pal = grid->palette();
        pal.setColor(QPalette::Base, back);
        pal.setColor(QPalette::Text, text);
        pal.setColor(QPalette::Highlight, current ? QColor(255, 255, 255) : back);
        pal.setColor(QPalette::HighlightedText, current ? QColor(0, 0, 0) : text);
        grid->setPalette(pal);
    };
    colour(m_pHeader, false);
    for (int s = 0; s < 2; ++s) {
        colour(m_pGrid[s], true);
        colour(m_pTotal[s], false);
    }
}

// --- Opening --------------------------------------------------------------------------------------

BOOL COSOrdersWindow::InitTask(int mode, LPARAM)
{
    // The primary inquiry window gives up the contract it was asked for.
    if (KzWindow* primary = gApp.GetTaskInfo(WindowType::ComInquiryWnd, 0).pWnd)
        kz::PostMessage(primary->GetSafeHwnd(), WM_RESET_TASK);
    ShowOrders(false);
    ShowCriteria(true);
    CComInquiryWnd::InitTask(mode, 1);
    ShowField(FAuctionNo, true);
    if (CGStatic* c = GetStatic(FAuctionNo))
        c->show();
    SetFieldText(FAuctionNo, QString());
    EnableField(FAuctionNo, false);
    LayoutOwnCriteria();
    FitCriteriaWidth();

    // The contract: the session's selected security, else the market watch's current row.
    unsigned char record[52] = {};
    CUtility::GetSessionSecurityRecord(record);
    auto text = [&](int at, int width) {
        const char* p = reinterpret_cast<const char*>(record + at);
        return QString::fromLatin1(p, qsizetype(strnlen(p, std::size_t(width))));
    };
    QString letter = text(0, 2), instrument = text(2, 7), symbol = text(9, 11);
    if (symbol.isEmpty()) {
        ORDER_INIT_DATA r;
        std::memset(&r, 0, sizeof r);
        if (m_ContractSource ? m_ContractSource(r) : FormatMarketRecord(r)) {
            instrument = QString::fromLatin1(r.szInstrument, qsizetype(strnlen(r.szInstrument, sizeof r.szInstrument)));
            symbol = QString::fromLatin1(r.szSymbol, qsizetype(strnlen(r.szSymbol, sizeof r.szSymbol)));
            SetFieldText(FSymbol, symbol);
            SetFieldText(FSeries, QString::fromLatin1(r.szSeries, qsizetype(strnlen(r.szSeries, sizeof r.szSeries))));
            SetFieldText(FSettlement,
                         QString::fromLatin1(r.szExpiryDate, qsizetype(strnlen(r.szExpiryDate, sizeof r.szExpiryDate))));
            letter = QStringLiteral("N");
        }
    }

    // The instruments of the markets that are logged on.
    ClearEditList(FInstrument);
    LdbList<ldb_instrument_info> instruments;
    if (gApp.m_pDB)
        gApp.m_pDB->GetAllInstruments(instruments);
    for (const auto& rec : instruments) {
        const QString name = QString::fromLatin1(rec->instrument_name, qsizetype(strnlen(rec->instrument_name, 7)));
        const int market = rec->instrument_id >= 51 ? 1 : 0;
        if (name != QLatin1String("UNDINT") && gApp.m_MarketSession[market].m_bLoggedOn)
            AddEditListItem(FInstrument, name, UINT(rec->instrument_id));
    }
    SetEditListOption(FInstrument, 1);

    // The orders listed here are the lending market's: a capital-market row names no contract of
    // it, so its symbol and series are not carried over. The window opens on the lending market's
    // instrument with the contract left to be typed, as when nothing is selected.
    const bool capitalRow = !instrument.isEmpty() && IsLendingInstrument(instrument) == 0;
    if (capitalRow) {
        symbol.clear();
        letter = QStringLiteral("N");
        instrument = gApp.m_MarketSession[1].m_bLoggedOn ? QStringLiteral("ZORINS") : QString();
    }

    m_bPresetting = 1;
    SelectInstrumentMarket(instrument);
    m_bPresetting = 0;
    if (capitalRow) {
        SetFieldText(FSymbol, QStringLiteral("SYMBOL"));
        if (m_nMarket == 1)
            ApplyInstrumentType(1);
        else
            SetStatusLine(InquiryString(65121));
    }
    ApplyMarket(m_nMarket);
    CompleteEditFromList(FMarketType, letter);

    const bool lending = !instrument.isEmpty() && IsLendingInstrument(instrument) == 1;
    if (gApp.m_bDisablePrimary && !symbol.isEmpty() && symbol != QLatin1String("SYMBOL") && lending &&
        gApp.m_MarketSession[1].m_bLoggedOn)
        Submit();
    return TRUE;
}

void COSOrdersWindow::LayoutOwnCriteria()
{
    // The own fields in the font table's entry 4.
    for (int f = FTradingMember; f <= FPosition; ++f)
        if (QWidget* w = GetControl(f))
            if (QFont* font = kz::controls::ControlSession::Font(4))
                w->setFont(*font);
    const double s = gApp.m_fXFactor;
    // The own fields as high as their font's line; the status line below them.
    int bottom = 0;
    for (int f = FTradingMember; f <= FPosition; ++f)
        if (QWidget* w = GetControl(f)) {
            w->resize(w->width(), std::max(w->height(), kz::TextRowHeight(w->font())));
            bottom = std::max(bottom, w->geometry().bottom() + 1);
        }
    if (CGStatic* status = GetStatic(kStatusStatic))
        status->setGeometry(0, std::max(108, bottom + 2), std::max(width(), 700), kz::TextRowHeight(status->font(), 14));
    static constexpr int kX[] = {70, 170, 290, 350, 450, 540, 590, 710};
    for (int i = 1; i <= 8; ++i) {
        const int x = int(kX[i - 1] * s);
        if (CGStatic* c = GetStatic(i))
            c->move(x, 30);
        if (QWidget* w = GetControl(i))
            w->move(x, 57);
    }
}

void COSOrdersWindow::SelectInstrumentMarket(const QString& instrument)
{
    // This window's instrument field shows the lending market's instrument whatever was named.
    TakeInstrumentMarket(instrument, m_bPresetting != 0, FDealer, QStringLiteral("ZORINS"), m_nMarket);
}

void COSOrdersWindow::ApplyMarket(int market)
{
    ListLendingTypes(market, {InquiryString(61547), InquiryString(61552)}, 1);
    Validate(FBookType);
    FillUserFieldsZORA(FTradingMember, FBranch, FDealer);
    ClearEditList(FAccount);
    if (market == 1) {
        if (auto* account = qobject_cast<CGEdit*>(GetControl(FAccount)))
            account->SetKind(CGEdit::KindAlnum);
        ShowField(FPosition, false);
        if (CGStatic* c = GetStatic(26))
            c->hide();
    }
}

void COSOrdersWindow::Validate(UINT field)
{
    const QString instrument = FieldText(FInstrument).left(6);
    if (IsLendingInstrument(instrument) == 1)
        if (auto* account = qobject_cast<CGEdit*>(GetControl(FAccount)))
            account->SetKind(CGEdit::KindAlnum);
    switch (int(field)) {
    case FInstrument:
        if (ValidateKnownInstrument(field, instrument)) {
            SelectInstrumentMarket(instrument);
            ApplyMarket(m_nMarket);
        }
        return;
    case FBookType: {
        CComInquiryWnd::Validate(field);
        const bool auction = FieldText(FBookType).left(13) == InquiryString(61551);
        SetFieldText(FAuctionNo, QString());
        EnableField(FAuctionNo, auction);
        return;
    }
    default: CComInquiryWnd::Validate(field); return;
    }
}
void COSOrdersWindow::GetDefaultPlacement()
{
    const int top = int(306 * gApp.m_fYFactor);
    PlaceResultFrame(top, top + 155, QStringLiteral("Outstanding Orders Inquiry"));
}

void COSOrdersWindow::CloseTask()
{
    if (m_bShowingOrders) {
        // Back to the criteria, which keep their values.
        ShowOrders(false);
        m_pModel.reset();
        ShowCriteria(true);
        return;
    }
    CComInquiryWnd::CloseTask();
    FillOwnIds();
    gApp.SetTaskFree(kWindowType, 0, true);
    m_pModel.reset();
}
void COSOrdersWindow::ResetTask()
{
    // The base's reset only: the window's own steps (back from the orders view) do not run.
    CComInquiryWnd::CloseTask();
    CComInquiryWnd::CloseTask();
}
void COSOrdersWindow::focusInEvent(QFocusEvent* e)
{
    if (!m_bShowingOrders) {
        CComInquiryWnd::focusInEvent(e);
        return;
    }
    QWidget::focusInEvent(e);
    const bool sellOnly = m_Page.BuyCount == 0 && m_Page.SellCount > 0;
    m_pGrid[sellOnly ? 1 : 0]->setFocus();
    SetResizeLock(2);
}
LRESULT COSOrdersWindow::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    if (!m_bShowingOrders && IsClientListKey(wParam, pHdr, FAccount)) {
        OpenClientList(m_nMarket);
        return 0;
    }
    return CComInquiryWnd::OnControlNotify(wParam, pHdr);
}
LRESULT COSOrdersWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK:
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* data, size_t length) {
            OnOrdersReply(data, length);
        });
        return 0;
    case WM_OUTSTANDING_CANCELLED:
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* data, size_t length) {
            double orderNo = 0;
            if (length < sizeof orderNo)
                return; // a notice without its order number
            std::memcpy(&orderNo, data, sizeof orderNo);
            MarkCancelled(orderNo);
        });
        return 0;
    case WM_CLIENT_SELECTED: return OnClientSelected(wParam, lParam, FAccount);
    case WM_ORDER_ACTION: OnOrderAction(int(wParam)); return 0;
    case WM_RESET_TASK: ResetTask(); return 1;
    case WM_SET_STATUS_TEXT:
        if (lParam)
            SetStatusLine(QString::fromLatin1(reinterpret_cast<const char*>(lParam)));
        return 0;
    default: break;
    }
    return ResultWindowProc(message, wParam, lParam, SysConfig, GridLines, [this](int id) { OnContextCommand(id); });
}

void InstallInquiries()
{
    InstallComInquiryWindow();
    RegisterViewClass(COSOrdersWindow::kWindowType, "COutstandingOrdersInq",
                      [] { return static_cast<CMDIChildView*>(new COSOrdersWindow); });
}
