#include "inquiries/COSOrdersWindow.h"
#include "core/UtilTime.h"

#include "controls/CGEdit.h"
#include "controls/ControlSession.h"
#include "controls/ControlNotify.h"
#include "controls/CGStatic.h"
#include "core/CommandIds.h"
#include "inquiries/CComInquiryWnd.h"
#include "inquiries/InquiryStrings.h"
#include "localdb/CKovaPlusDB.h"
#include "shell/CMDIChild.h"
#include "shell/FrameFit.h"
#include "core/CoreStrings.h"
#include "inquiries/COSOrdersReport.h"
#include "orderentry/OrderWindowCommands.h"
#include "platform/KzKeys.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "shell/CAppCommands.h"
#include "shell/CAppFactory.h"
#include "shell/ReportPrinting.h"
#include "shell/UtilityUi.h"
#include "shell/WindowServices.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTextStream>

#include <cstring>

namespace {

template <std::size_t N>
void PutText(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

// Widths of the buy and sell grids' columns when shown (times the horizontal scale factor but
// for the order number's).
int ShownWidth(int column)
{
    static constexpr int kWidth[COSOrdersReport::kColumns] = {20, 40, 50, 50, 120, 50, 60, 25};
    return column == 4 ? kWidth[column] : int(kWidth[column] * gApp.m_fXFactor);
}

// Items of the "&Columns Visible" submenu: the column, and its text for the buy and sell grid
// (the Cxl Ind columns have none).
struct ColumnItem {
    int column;
    const char* buy;
    const char* sell;
};
constexpr ColumnItem kColumnItems[] = {
    {0, "&Buy Book Type", "&Sell Book Type"},           {1, "&Buy User Id", "&Sell User Id"},
    {2, "&Order Type", "&Order Type"},                   {3, "&Buy Account Number", "&Sell Account Number"},
    {4, "&Buy Order Number", "&Sell Order Number"},     {5, "&Buy Order Quantity", "&Sell Order Quantity"},
    {6, "&Buy Order Price", "&Sell Order Price"},
};

QTableWidget* MakeGrid(QWidget* parent, int rows, int columns)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return grid;
}

void SetCell(QTableWidget* grid, int row, int column, const QString& text, Qt::Alignment align)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align | Qt::AlignVCenter);
    item->setToolTip(text);
    grid->setItem(row, column, item);
}

QStringList ToQt(const std::vector<std::string>& lines)
{
    QStringList out;
    for (const auto& l : lines)
        out << QString::fromLatin1(l.c_str());
    return out;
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

// The grids' rows, headings and columns at the font they draw with: a number chosen for another
// system's font would cut the contract line, the quantities and the totals. Returns the size
// the orders view needs, title line included.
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
        int width = frame;
        for (int c = 0; c < COSOrdersReport::kColumns; ++c) {
            if (!IsColumnShown(s + 1, c))
                continue;
            int need = ShownWidth(c);
            if (const QTableWidgetItem* h = grid->horizontalHeaderItem(c))
                need = kz::TextCellWidth(grid->horizontalHeader()->font(), h->text(), need);
            for (int r = 0; r < grid->rowCount(); ++r)
                if (const QTableWidgetItem* item = grid->item(r, c))
                    need = kz::TextCellWidth(font, item->text(), need);
            grid->setColumnWidth(c, need);
            width += need;
        }
        gridWidth = std::max(gridWidth, width);
        const int heading = grid->horizontalHeader()->isHidden() ? 0 : grid->horizontalHeader()->sizeHint().height();
        grid->setFixedHeight(heading + 4 * row + frame);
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
    // The page's texts decide the columns' widths; the frame grows to hold both grids whole.
    kz::GrowFrameForView(this, FitOrdersView());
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

// --- The inquiry ----------------------------------------------------------------------------------

void COSOrdersWindow::ReadOwnCriteria()
{
    std::memset(m_CriteriaRef.BrokerId, 0, sizeof m_CriteriaRef.BrokerId);
    std::memset(m_CriteriaRef.Account, 0, sizeof m_CriteriaRef.Account);
    const QByteArray member = FieldText(FTradingMember).toLatin1().left(5);
    std::memcpy(m_CriteriaRef.BrokerId, member.constData(), std::size_t(member.size()));
    m_CriteriaRef.BranchId = static_cast<int16_t>(FieldText(FBranch).toInt());
    m_CriteriaRef.UserId = FieldText(FDealer).toUInt();
    const QByteArray account = FieldText(FAccount).toLatin1().left(10);
    std::memcpy(m_CriteriaRef.Account, account.constData(), std::size_t(account.size()));
}

void COSOrdersWindow::Submit()
{
    // The common checks find the contract's token; their message may stay in the status line.
    CComInquiryWnd::Submit();
    ReadOwnCriteria();
    const CMarketSession& ms = gApp.m_MarketSession[m_nMarket == 0 ? 0 : 1];
    const QString member = QString::fromLatin1(m_CriteriaRef.BrokerId);
    const QString own = QString::fromLatin1(ms.m_szBrokerId, qsizetype(strnlen(ms.m_szBrokerId, sizeof ms.m_szBrokerId)));
    const bool otherMember = member.compare(own, Qt::CaseInsensitive) != 0;
    if (member.isEmpty() ||
        (otherMember && (!FieldText(FBranch).isEmpty() || !FieldText(FDealer).isEmpty()))) {
        SetStatusLine(QStringLiteral("Branch and Dealer must be blank."));
        return;
    }
    ldb_instrument_info info{};
    if (!LookUpInstrument(FieldText(FInstrument), info)) {
        ShowStatusId(61219);
        return;
    }
    if (info.instrument_id < 51) {
        // The capital market has no outstanding orders model.
        ShowStatusId(61220);
        return;
    }
    INQUIRY_CRITERIA& c = m_Criteria[0];
    if (std::strcmp(c.bookType, "Auction") == 0 && c.auctionNo[0] == 0) {
        SetStatusLine(QStringLiteral("All Fields Must Be Entered "));
        return;
    }
    if (m_CriteriaRef.Account[0] == 0)
        PutText(m_CriteriaRef.Account, " ");
    if (std::strcmp(c.series, "SE") == 0)
        std::memset(c.series, 0, sizeof c.series);
    if (std::strncmp(c.symbol, "SYMBOL", 6) == 0 && c.symbol[6] == 0)
        std::memset(c.symbol, 0, sizeof c.symbol);
    if (std::strcmp(c.settlementDate, "DDMMMYYYY") == 0)
        std::memset(c.settlementDate, 0, sizeof c.settlementDate);
    RunInquiry();
}

void COSOrdersWindow::OpenFor(const INQUIRY_CRITERIA& criteria)
{
    m_Criteria[0] = criteria;
    const CMarketSession& ms = gApp.m_MarketSession[1];
    std::memset(m_CriteriaRef.BrokerId, 0, sizeof m_CriteriaRef.BrokerId);
    std::memcpy(m_CriteriaRef.BrokerId, ms.m_szBrokerId, sizeof m_CriteriaRef.BrokerId - 1);
    m_CriteriaRef.BranchId = ms.m_nBranchId;
    m_CriteriaRef.UserId = ms.m_lUserId;
    // A blank account asks for every account.
    PutText(m_CriteriaRef.Account, " ");
    RunInquiry();
}

void COSOrdersWindow::RunInquiry()
{
    m_pModel.reset();
    m_nPageStatus = 0;
    ClearGrids();
    if (!gApp.m_pDB) {
        ShowStatusId(10060);
        return;
    }
    m_pModel = std::make_unique<COSOrdersZORA>(*gApp.m_pDB, SessionOf(1), [](const uint8_t* data, std::size_t size) {
        const HWND interactive = gApp.GetNetworkWindow(1).hWnd;
        return interactive && gApp.m_Utility.PostBlockToWindow(interactive, WM_HOST_REQUEST, 0, data,
                                                               static_cast<i16>(size)) != 0;
    });
    OO_DISPLAY_PAGE page{};
    int status = 0;
    if (m_pModel->LoadOrders(&m_CriteriaRef, &status, &page) == 0) {
        ShowStatusId(status);
        return;
    }
    if (status == -1) {
        m_bRequestPending = 1; // the page comes with the host's reply
        return;
    }
    if (page.BuyCount == 0 && page.SellCount == 0) {
        ShowStatusId(65125);
        m_pModel.reset();
        return;
    }
    SetStatusLine(QString());
    ShowPage(page);
}

void COSOrdersWindow::ShowPage(const OO_DISPLAY_PAGE& page)
{
    m_Page = page;
    // A reply may claim more rows than a page holds; the grids show four at most.
    m_Page.BuyCount = std::min<uint16_t>(m_Page.BuyCount, 4);
    m_Page.SellCount = std::min<uint16_t>(m_Page.SellCount, 4);
    m_Page.HeaderText[sizeof m_Page.HeaderText - 1] = 0;
    const COSOrdersReport report(m_Page);
    for (int s = 0; s < 2; ++s) {
        const auto cells = report.SideCells(s + 1, true);
        QStringList headings;
        for (const auto& h : cells[0])
            headings << QString::fromLatin1(h.c_str());
        m_pGrid[s]->setHorizontalHeaderLabels(headings);
        const int count = s == 0 ? m_Page.BuyCount : m_Page.SellCount;
        if (count == 0)
            continue; // a side without rows keeps its cells
        m_pGrid[s]->clearContents();
        // Book and quantity right-aligned, the others centred.
        for (int r = 0; r < 4 && r + 1 < int(cells.size()); ++r)
            for (int c = 0; c < int(cells[r + 1].size()) && c < COSOrdersReport::kColumns; ++c)
                SetCell(m_pGrid[s], r, c, QString::fromLatin1(cells[r + 1][c].c_str()),
                        c == 0 || c == 5 ? Qt::AlignRight : Qt::AlignHCenter);
    }
    SetCell(m_pTotal[0], 0, 0, QStringLiteral("Total Buy"), Qt::AlignRight);
    SetCell(m_pTotal[0], 0, 1, QString::asprintf("%.0f", m_Page.TotalBuyQty), Qt::AlignLeft);
    SetCell(m_pTotal[1], 0, 0, QStringLiteral("Total Sell"), Qt::AlignRight);
    SetCell(m_pTotal[1], 0, 1, QString::asprintf("%.0f", m_Page.TotalSellQty), Qt::AlignLeft);
    // Tabs of the header text open out to the grid's tab stops.
    SetCell(m_pHeader, 0, 0, QString::fromLatin1(m_Page.HeaderText).replace(QLatin1Char('\t'), QStringLiteral("    ")),
            Qt::AlignLeft);
    if (m_Page.BuyCount > 0)
        SelectRow(1, 0);
    else if (m_Page.SellCount > 0)
        SelectRow(2, 0);
    ShowCriteria(false);
    ShowOrders(true);
    ShowTitle();
}

void COSOrdersWindow::ShowTitle()
{
    ShowResultTitle(QStringLiteral("                     Outstanding  Orders  as  of  ") +
                        QString::fromStdString(UtilTime::ExchangeNowText("%H:%M:%S")),
                    0, TitleHeight() - 1);
    if (CGStatic* title = GetStatic(kTitleStatic))
        title->resize(kz::TextCellWidth(title->font(), title->text(), title->width()), title->height());
}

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

void COSOrdersWindow::OnPageKey(int key)
{
    if (key < 33 || key > 36 || !m_pModel)
        return;
    if ((m_nPageStatus == 65088 && key == 33) || (m_nPageStatus == 61235 && key == 34)) {
        ShowStatusId(m_nPageStatus);
        return;
    }
    m_nPageStatus = 0;
    SetStatusLine(QString());
    OO_DISPLAY_PAGE page{};
    int newSecurity = 0;
    int status = 0;
    m_pModel->OnNavigationKey(key, &page, &newSecurity, &status, &m_CriteriaRef);
    if (status == -1)
        return;
    if (status != 0) {
        ShowStatusId(status);
        return;
    }
    if (newSecurity == 1)
        ClearGrids();
    ShowPage(page);
}

void COSOrdersWindow::OnOrdersReply(const uint8_t* reply, std::size_t size)
{
    if (!m_bRequestPending || !m_pModel || !m_pModel->IsRequestPending())
        return;
    OO_DISPLAY_PAGE page{};
    int status = 0;
    char errorText[129] = {};
    m_pModel->OnOrdersReply(reply, size, &status, &page, errorText);
    errorText[sizeof errorText - 1] = 0;
    if (status == -1) {
        SetStatusLine(QString::fromLatin1(errorText));
        return;
    }
    if (status != 0) {
        // An empty page after a paging key: the rows on screen stay.
        m_nPageStatus = status;
        SendMessage(WM_SET_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(errorText));
        return;
    }
    SetStatusLine(QString());
    ClearGrids();
    ShowPage(page);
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

void COSOrdersWindow::ResetTask()
{
    // The base's reset only: the window's own steps (back from the orders view) do not run.
    CComInquiryWnd::CloseTask();
    CComInquiryWnd::CloseTask();
}

void COSOrdersWindow::keyPressEvent(QKeyEvent* e)
{
    if (HandleKey(e->key(), e->modifiers() & Qt::KeypadModifier))
        return;
    CComInquiryWnd::keyPressEvent(e);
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

bool COSOrdersWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_pGrid[0] || watched == m_pGrid[1]))
        if (const auto* key = static_cast<QKeyEvent*>(event); HandleKey(key->key(), key->modifiers() & Qt::KeypadModifier))
            return true;
    return CComInquiryWnd::eventFilter(watched, event);
}

LRESULT COSOrdersWindow::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    if (!m_bShowingOrders && IsClientListKey(wParam, pHdr, FAccount)) {
        OpenClientList(m_nMarket);
        return 0;
    }
    return CComInquiryWnd::OnControlNotify(wParam, pHdr);
}

bool COSOrdersWindow::ExportTo(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const auto& line : COSOrdersReport(m_Page).ExportLines(path.toStdString()))
        out << QString::fromLatin1(line.c_str()) << '\n';
    return out.status() == QTextStream::Ok;
}

int COSOrdersWindow::MapColumnToCommand(int gridId, int column)
{
    if ((gridId != BuyGridId && gridId != SellGridId) || column < 0 || column >= COSOrdersReport::kColumns)
        return -1;
    return (gridId == BuyGridId ? 59 : 68) + column + (column >= 3 ? 1 : 0);
}

QString COSOrdersWindow::GetColumnName(int column)
{
    static const char* const kNames[] = {"Book Type", "User Id", "Order Type", "Account No.", "Order No.",
                                         "Order Qty.", "Order Price"};
    return column >= 0 && column < int(std::size(kNames)) ? QString::fromLatin1(kNames[column]) : QString();
}

bool COSOrdersWindow::IsColumnShown(int side, int column) const
{
    const QTableWidget* grid = m_pGrid[side == 1 ? 0 : 1];
    return !grid->isColumnHidden(column) && grid->columnWidth(column) > 0;
}

bool COSOrdersWindow::HasGridHeaders() const
{
    return !m_pGrid[0]->horizontalHeader()->isHidden() && !m_pGrid[1]->horizontalHeader()->isHidden();
}

void COSOrdersWindow::ToggleColumn(int command)
{
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < COSOrdersReport::kColumns; ++c) {
            if (MapColumnToCommand(s == 0 ? BuyGridId : SellGridId, c) != command)
                continue;
            QTableWidget* grid = m_pGrid[s];
            if (IsColumnShown(s + 1, c)) {
                grid->setColumnHidden(c, true);
            } else {
                grid->setColumnHidden(c, false);
                grid->setColumnWidth(c, ShownWidth(c));
            }
            kz::GrowFrameForView(this, FitOrdersView());
            return;
        }
}

void COSOrdersWindow::ToggleHeaders()
{
    // Both grids lose their headers together, even when only one had one.
    const bool hide = !m_pGrid[0]->horizontalHeader()->isHidden() || !m_pGrid[1]->horizontalHeader()->isHidden();
    for (QTableWidget* grid : m_pGrid)
        grid->horizontalHeader()->setVisible(!hide);
    kz::GrowFrameForView(this, FitOrdersView());
}

void COSOrdersWindow::ToggleGridLines()
{
    m_bGridLines = m_bGridLines != 1 ? 1 : 0;
    for (QTableWidget* grid : m_pGrid)
        grid->setShowGrid(m_bGridLines == 1);
}

COSOrdersReport COSOrdersWindow::Report() const
{
    COSOrdersReport report(m_Page);
    for (int s = 0; s < 2; ++s) {
        const RECORD_DATA* rows = s == 0 ? m_Page.BuyRows : m_Page.SellRows;
        for (int c = 0; c < COSOrdersReport::kColumns; ++c)
            report.SetColumnVisible(s + 1, c, IsColumnShown(s + 1, c));
        for (int r = 0; r < 4; ++r)
            if (const QTableWidgetItem* cxl = m_pGrid[s]->item(r, COSOrdersReport::kColumns - 1);
                cxl && cxl->text() == QLatin1String("CXL"))
                report.MarkCancelled(rows[r].OrderNo);
    }
    return report;
}

QStringList COSOrdersWindow::PrintLines() const { return ToQt(Report().PrintLines()); }

void COSOrdersWindow::OnContextCommand(int id)
{
    if (id == SysConfig || id == Caption) {
        CComInquiryWnd::OnContextCommand(id);
        return;
    }
    if (!m_bShowingOrders)
        return;
    if (id >= FirstColumnCommand && id <= LastColumnCommand) {
        ToggleColumn(id);
        return;
    }
    switch (id) {
    case Header: ToggleHeaders(); break;
    case GridLines: ToggleGridLines(); break;
    case Preview:
        // A preview the printer cannot show is not printed instead: the user asked to look.
        reportprint::Preview(PrintLines());
        break;
    case Print: reportprint::Print(PrintLines()); break;
    case Export: {
        for (QTableWidget* grid : {m_pHeader, m_pGrid[0], m_pTotal[0], m_pGrid[1], m_pTotal[1]})
            grid->viewport()->update();
        QString path = kz::ChooseSaveFile(this, QStringLiteral("Export"), QStringLiteral("OutStandingOrdersDataExport"),
                                          QStringLiteral("Text Files (*.txt);;Comma Separated Files (*.csv)"));
        // A name typed without an extension takes the default one.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".csv.txt");
        if (!path.isEmpty() && !ExportTo(path))
            kz::MessageBox(QStringLiteral("Unable to write ") + path);
        break;
    }
    case Copy:
        if (QClipboard* clip = QApplication::clipboard())
            clip->setText(QString::fromLatin1(Report().ClipboardText().c_str()));
        break;
    default: break;
    }
}

QStringList COSOrdersWindow::OrdersMenuTexts() const
{
    const bool busy = !reportprint::Available();
    QStringList texts;
    texts << QStringLiteral("System Config&uration");
    texts << (m_bGridLines == 1 ? QStringLiteral("Hide &Grid Lines") : QStringLiteral("Show &Grid Lines"));
    const bool anyHeader = !m_pGrid[0]->horizontalHeader()->isHidden() || !m_pGrid[1]->horizontalHeader()->isHidden();
    texts << (anyHeader ? QStringLiteral("Hide &Header") : QStringLiteral("Show &Header"));
    texts << (IsCaptionShown() ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"));
    texts << QStringLiteral("&Columns Visible");
    for (int s = 1; s <= 2; ++s)
        for (const ColumnItem& item : kColumnItems)
            texts << QString::fromLatin1(s == 1 ? item.buy : item.sell) +
                         (IsColumnShown(s, item.column) ? QStringLiteral(" [x]") : QString());
    const QString grey = busy ? QStringLiteral(" (disabled)") : QString();
    texts << QStringLiteral("Print P&review") + grey << QStringLiteral("&Print") + grey << QStringLiteral("&Export")
          << QStringLiteral("&Copy");
    return texts;
}

void COSOrdersWindow::contextMenuEvent(QContextMenuEvent* e)
{
    if (!m_bShowingOrders) {
        CComInquiryWnd::contextMenuEvent(e);
        return;
    }
    const bool anyHeader = !m_pGrid[0]->horizontalHeader()->isHidden() || !m_pGrid[1]->horizontalHeader()->isHidden();
    ResultMenuItems items{GridLines, Header, Preview, Print, Export, Copy, m_bGridLines == 1, anyHeader, {}};
    for (int s = 1; s <= 2; ++s)
        for (const ColumnItem& item : kColumnItems)
            items.columns.push_back({QString::fromLatin1(s == 1 ? item.buy : item.sell),
                                     MapColumnToCommand(s == 1 ? BuyGridId : SellGridId, item.column),
                                     IsColumnShown(s, item.column)});
    ExecResultMenu(items, [this](int id) { OnContextCommand(id); }, e->globalPos());
}

void COSOrdersWindow::ShowColumnMenu(int side, const QPoint& globalPos)
{
    QMenu menu(this);
    const int gridId = side == 1 ? BuyGridId : SellGridId;
    for (int c = 0; c < COSOrdersReport::kColumns; ++c) {
        const QString name = GetColumnName(c);
        if (name.isEmpty())
            continue;
        QAction* a = menu.addAction(name);
        a->setCheckable(true);
        a->setChecked(IsColumnShown(side, c));
        const int command = MapColumnToCommand(gridId, c);
        connect(a, &QAction::triggered, this, [this, command] { OnContextCommand(command); });
    }
    menu.exec(globalPos);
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
