/*
 * Shows the market-by-order depth of one security in six grids: a header line, an auction line, a
 * buy book and a sell book of five rows and five columns each, and one total line per side. The
 * constructor builds the grids through CreateGrids, and a 1.5-second timer fades their highlights.
 * The criteria setters keep only the first token, book type and auction number they get, until
 * CloseTask sets them back to unset. Right clicks, on the view or on any grid, open one context
 * menu whose commands go through OnMenuCommand. GetSettingsBlock, ApplySettingsBlock and
 * SettingsText carry the same header, layout, grid-line and highlight state in and out.
 */
#include "depth/CMBO.h"
#include "core/UtilTime.h"
#include "depth/DepthThemeBlock.h"
#include "depth/DepthWindowSteps.h"

#include "controls/CGridCtrl.h"
#include "depth/DepthFrameLock.h"
#include "core/NotifyCodes.h"
#include "core/UtilText.h"
#include "core/ORDER_INIT_DATA.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "session/CAppSession.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/ReportPrinting.h"
#include "shell/WindowServices.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using kz::controls::ToQColor;

// The colours the window starts with until a colour scheme gives it others.
constexpr COLOR_MBO kMboDefaultColours{KzRgb(150, 0, 155),   KzRgb(255, 255, 255), KzRgb(0, 0, 255),
                                       KzRgb(255, 0, 0),     KzRgb(255, 255, 255), KzRgb(255, 255, 255),
                                       KzRgb(255, 150, 100), KzRgb(255, 255, 255)};
// SetPalettes uses these when highlighting is off: every highlight slot of the header and auction
// lines then shows black on white.
constexpr COLORREF kMboBlack = KzRgb(0, 0, 0);
constexpr COLORREF kMboWhite = KzRgb(255, 255, 255);
constexpr std::uint32_t kMboSideGridOptions = 0x1063E;

const char* const kMboHeaderTips[12] = {"Book Type", "Instrument", "Symbol", "Series", "Trading Status",
                                     "Total Traded Qty", "Highest Trade Price", "Lowest Trade price",
                                     "Last Trade price", "Average Trade price", "Net Change Indicator",
                                     "Percentage Change"};
// These are unscaled widths. MboScaled applies the screen factor to them in CreateGrids, and the
// auction widths get the same treatment.
const int kMboHeaderWidths[12] = {80, 60, 100, 40, 40, 100, 70, 70, 70, 70, 20, 40};
const char* const kMboAuctionTips[8] = {"Auction Number", "Auction Status", "Auction Initiator Type",
                                     "Auction Initiator price", "Auction Initiator Qty", "Auction Price",
                                     "Auction Average Price", "Auction Qty"};
const int kMboAuctionWidths[8] = {70, 40, 40, 70, 100, 70, 70, 100};
// The two sides mirror each other, so the buy price is the last buy column and the sell price the
// first sell column, and both prices sit next to the divider that paintEvent draws at mid-width.
const char* const kMboBuyHeadings[5] = {"Trader", "Terms", "Buy Qty", "Min Fill Qty", "Buy Price"};
const char* const kMboSellHeadings[5] = {"Sell Price", "Min Fill Qty", "Sell Qty", "Terms", "Trader"};
// The constructor scales these buy widths into m_BuyColWidths. ToggleColumn and OnGridNotify
// restore a hidden column to the width stored there.
constexpr int kMboBuyDefault[5] = {60, 57, 90, 90, 80};
constexpr int kMboSellDefault[5] = {80, 90, 90, 57, 60};
// Items 0 to 4 stand for buy grid columns 0 to 4 and items 5 to 9 for sell grid columns 0 to 4,
// through i < 5 and i % 5. For example, item 7, "&Sell Order Qty", is sell column 2, whose heading
// is "Sell Qty".
const char* const kMboColumnItems[10] = {"&Buy Trader Ids",  "&Buy Order Sp. Terms", "&Buy Order Qty",
                                      "&Buy Min Fill Qty", "&Buy Order Price",     "&Sell Order Price",
                                      "&Sell Min Fill Qty", "&Sell Order Qty",     "&Sell Order Sp. Terms",
                                      "&Sell Trader Ids"};

// The result is truncated toward zero. For example, 80 at a factor of 1.25 gives 100, and 57 at
// 0.9 gives 51.3, which becomes 51.
int MboScaled(int width) { return int(float(width) * gApp.m_fXFactor); }

} // namespace

CMBO::CMBO() : m_Colours(kMboDefaultColours)
{
    // The built-in colours stay in place unless defaults are registered for this window type.
    if (const COLOR_MBO* defaults = kz::DefaultColoursOf<COLOR_MBO>(kWindowType))
        m_Colours = *defaults;
    SetWindowType(kWindowType);
    setObjectName(QStringLiteral("CMBO"));
    // The buy widths must be scaled before CreateGrids runs, because CreateGrids sets the buy
    // grid's column widths from m_BuyColWidths.
    for (int c = 0; c < 5; ++c)
        m_BuyColWidths[c] = MboScaled(kMboBuyDefault[c]);
    // This comes before CreateGrids, so any resizeEvent it triggers finds null grid pointers;
    // resizeEvent checks for that.
    resize(800, 205);
    CreateGrids();
    m_strTitle = QString::fromLatin1(kTitle);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, [this] {
        // The loop relies on the six grid ids running without a gap from HeaderGrid to
        // SellTotalGrid. Grid returns null for any id outside that switch, and the loop skips a
        // null grid.
        for (int id = HeaderGrid; id <= SellTotalGrid; ++id)
            if (CGridCtrl* g = Grid(id))
                g->DecrementHighlights();
    });
    m_pTimer->start(1500);
}

CMBO::~CMBO()
{
    m_nToken = kUnset;
    m_nBookType = -1;
    m_nAuctionNo = -1;
}

// The result is null for any other id, and also for every id until CreateGrids has stored the
// pointers.
CGridCtrl* CMBO::Grid(int id) const
{
    switch (id) {
    case HeaderGrid: return m_pHeaderGrid;
    case AuctionGrid: return m_pAuctionGrid;
    case BuyGrid: return m_pBuyGrid;
    case BuyTotalGrid: return m_pBuyTotalGrid;
    case SellGrid: return m_pSellGrid;
    case SellTotalGrid: return m_pSellTotalGrid;
    default: return nullptr;
    }
}

// Each grid starts at a 10-by-10 placeholder rectangle and is moved into place by PlaceGrids at
// the end. SetPalettes and PlaceGrids touch all six grids without null checks, so both calls must
// stay after the six grids are created.
void CMBO::CreateGrids()
{
    QFont* font = gApp.GetFont(3);
    const COLORREF text = m_Colours.clrText, back = m_Colours.clrBack;
    // Every grid reports left and right clicks, double clicks and key presses, so OnGridNotify
    // receives them. The text and background colours are passed twice, once for each colour pair
    // the constructor takes.
    const auto make = [&](int id, unsigned rows, unsigned cols, std::uint32_t options) {
        auto* g = new CGridCtrl(QRect(0, 0, 10, 10), this, UINT(id), WS_CHILD | WS_VISIBLE, rows, cols, font, text, back,
                                text, back, QString(), options);
        g->EnableLButtonDownNotify(1);
        g->EnableRButtonDownNotify(1);
        g->EnableLButtonDblClkNotify(1);
        g->EnableRButtonDblClkNotify(1);
        g->EnableKeyDownNotify(1);
        g->SetHorzLineWidth(1);
        g->SetVertLineWidth(1);
        g->SetHighlightDuration(5);
        return g;
    };
    m_pHeaderGrid = make(HeaderGrid, 1, 12, 1);
    m_pAuctionGrid = make(AuctionGrid, 1, 8, 1);
    m_pBuyGrid = make(BuyGrid, 5, 5, kMboSideGridOptions);
    m_pBuyTotalGrid = make(BuyTotalGrid, 1, 2, 1);
    m_pSellGrid = make(SellGrid, 5, 5, kMboSideGridOptions);
    m_pSellTotalGrid = make(SellTotalGrid, 1, 2, 1);
    for (int c = 0; c < 12; ++c) {
        m_pHeaderGrid->SetColumnWidth(c, MboScaled(kMboHeaderWidths[c]), 1);
        m_pHeaderGrid->SetCellAlignment(0, c, 6);
    }
    for (int c = 0; c < 8; ++c) {
        m_pAuctionGrid->SetColumnWidth(c, MboScaled(kMboAuctionWidths[c]), 1);
        m_pAuctionGrid->SetCellAlignment(0, c, 6);
    }
    m_pAuctionGrid->SetCellText(0, 1, QStringLiteral(" "), 0);
    m_pHeaderGrid->EnableCellToolTips(1);
    m_pAuctionGrid->EnableCellToolTips(1);
    for (int c = 0; c < 5; ++c) {
        m_pBuyGrid->SetColumnHeading(c, QString::fromLatin1(kMboBuyHeadings[c]));
        m_pBuyGrid->SetColumnWidth(c, m_BuyColWidths[c], 1);
        m_pSellGrid->SetColumnHeading(c, QString::fromLatin1(kMboSellHeadings[c]));
        m_pSellGrid->SetColumnWidth(c, m_SellColWidths[c], 1);
    }
    // In every row, buy columns 2 to 4 (quantity, minimum fill and price) and sell columns 0 to 2
    // (price, minimum fill and quantity) get alignment 6. The single cells that follow get the
    // same alignment.
    for (int r = 0; r < 5; ++r) {
        for (int c : {2, 3, 4})
            m_pBuyGrid->SetCellAlignment(r, c, 6);
        for (int c : {0, 1, 2})
            m_pSellGrid->SetCellAlignment(r, c, 6);
    }
    m_pBuyGrid->SetCellAlignment(0, 0, 6);
    m_pBuyGrid->SetCellAlignment(2, 1, 6);
    m_pBuyGrid->SetCellAlignment(4, 1, 6);
    m_pSellGrid->SetCellAlignment(0, 4, 6);
    m_pSellGrid->SetCellAlignment(3, 3, 6);
    m_pSellGrid->SetCellAlignment(4, 3, 6);
    m_pBuyTotalGrid->SetColumnWidth(0, MboScaled(130), 1);
    m_pBuyTotalGrid->SetColumnWidth(1, MboScaled(150), 1);
    m_pBuyTotalGrid->SetCellAlignment(0, 0, 6);
    // The labels mirror each other: "Total Buy" goes in the right cell of the buy total and "Total
    // Sell" in the left cell of the sell total. The figure cell of each total sits on the outer
    // side.
    m_pBuyTotalGrid->SetCellText(0, 1, QStringLiteral("Total Buy"), 0);
    m_pBuyTotalGrid->SetCellAlignment(0, 1, 0);
    m_pSellTotalGrid->SetColumnWidth(0, MboScaled(150), 1);
    m_pSellTotalGrid->SetColumnWidth(1, MboScaled(130), 1);
    m_pSellTotalGrid->SetCellText(0, 0, QStringLiteral("Total Sell"), 0);
    m_pSellTotalGrid->SetCellAlignment(0, 0, 2);
    m_pSellTotalGrid->SetCellAlignment(0, 1, 6);
    // Both books start without grid lines, which matches the m_bGridLines state that SetGridLines
    // and the menu read.
    for (CGridCtrl* g : {m_pBuyGrid, m_pSellGrid}) {
        g->SetCurrentRowBkColor(m_Colours.clrCurRowBack);
        g->SetCurrentRowTextColor(m_Colours.clrCurRowText);
        g->SetHorzGridLines(0);
        g->SetVertGridLines(0);
    }
    SetPalettes();
    PlaceGrids();
}

// This is called after m_Colours changes. The palettes are rebuilt too, because SetPalettes takes
// its highlight pairs from m_Colours.
void CMBO::ApplyColours()
{
    for (CGridCtrl* g : {m_pBuyGrid, m_pSellGrid}) {
        g->SetCurrentRowBkColor(m_Colours.clrCurRowBack);
        g->SetCurrentRowTextColor(m_Colours.clrCurRowText);
    }
    for (int id = HeaderGrid; id <= SellTotalGrid; ++id) {
        Grid(id)->SetTextColor(m_Colours.clrText);
        Grid(id)->SetBkColor(m_Colours.clrBack);
    }
    SetPalettes();
    update();
}

// Slot 0 always holds the normal colours. With highlighting on, slot 1 is the fall pair, slot 2
// the rise pair and slot 3 the normal pair. With it off, slots 1 to 3 become black on white for
// the two lines and the normal colours for the books, so a change in a book does not stand out.
void CMBO::SetPalettes()
{
    for (int id = HeaderGrid; id <= SellTotalGrid; ++id) {
        CGridCtrl* g = Grid(id);
        g->SetHighlightColorPair(m_Colours.clrText, m_Colours.clrBack, 0, nullptr, nullptr);
        if (m_bHighlight) {
            g->SetHighlightColorPair(m_Colours.clrFallText, m_Colours.clrFallBack, 1, nullptr, nullptr);
            g->SetHighlightColorPair(m_Colours.clrRiseText, m_Colours.clrRiseBack, 2, nullptr, nullptr);
            g->SetHighlightColorPair(m_Colours.clrText, m_Colours.clrBack, 3, nullptr, nullptr);
        } else {
            // The header lines show a changed figure black on white; the books in normal colours.
            const bool line = id == HeaderGrid || id == AuctionGrid;
            for (int i = 1; i < 4; ++i)
                g->SetHighlightColorPair(line ? kMboBlack : m_Colours.clrText, line ? kMboWhite : m_Colours.clrBack, i,
                                         nullptr, nullptr);
        }
        g->update();
    }
}

void CMBO::PlaceGrids()
{
    // The layout uses fixed rows and splits the width at M. For example, at width 800 M is 400,
    // the buy book spans x 10 to 390, the sell book 410 to 790 and the sell total 410 to 720. The
    // books end at y 150 and the totals sit at y 152 to 167, whatever the height.
    const int L = 0, R = width(), M = R / 2;
    m_pHeaderGrid->setGeometry(QRect(QPoint(L + 15, 19), QPoint(R - 10, 34)));
    m_pAuctionGrid->setGeometry(QRect(QPoint(L + 110, 36), QPoint(R - 110, 51)));
    // The books start at y 53 when both of them show their header and at y 68 otherwise.
    const int top = IsHeaderShown(BuyGrid) && IsHeaderShown(SellGrid) ? 53 : 68;
    m_pBuyGrid->setGeometry(QRect(QPoint(L + 10, top), QPoint(M - 10, 150)));
    m_pBuyTotalGrid->setGeometry(QRect(QPoint(L + 100, 152), QPoint(M - 10, 167)));
    m_pSellGrid->setGeometry(QRect(QPoint(M + 10, top), QPoint(R - 10, 150)));
    m_pSellTotalGrid->setGeometry(QRect(QPoint(M + 10, 152), QPoint(R - 80, 167)));
}

void CMBO::resizeEvent(QResizeEvent* e)
{
    CMDIChildView::resizeEvent(e);
    // The constructor's resize can arrive before CreateGrids has run; the header grid pointer is
    // the test for that.
    if (m_pHeaderGrid)
        PlaceGrids();
}

void CMBO::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(m_Colours.clrBack));
    p.setPen(ToQColor(m_Colours.clrText));
    // The title is centred in the top 15-pixel band. UpdateTitleTime changes m_strTitle and asks
    // for a repaint.
    p.drawText(QRect(10, 2, width() - 20, 15), Qt::AlignCenter, m_strTitle);
    // The divider between the two sides.
    p.fillRect(QRect(QPoint(width() / 2 - 1, 53), QPoint(width() / 2 + 1, height() - 5)), Qt::white);
}

bool CMBO::IsHeaderShown(int gridId) const
{
    const CGridCtrl* g = Grid(gridId);
    // The result is false for an id without a grid; otherwise it reads the grid's GC_HEADER option
    // bit.
    return g && (g->GetOptions() & GC_HEADER) != 0;
}

int CMBO::CellPair(int gridId, int row, int col) const
{
    auto it = m_Pairs.find({gridId, row, col});
    // The result is 0 when the map holds no entry for that grid, row and column.
    return it == m_Pairs.end() ? 0 : it->second;
}

void CMBO::mousePressEvent(QMouseEvent* e)
{
    CMDIChildView::mousePressEvent(e);
    // A click beside the grids leaves neither book with a current row.
    ClearCurrentRows();
    // A left click empties the header grid's tooltip text, and a right click opens the same menu
    // that a right click on a grid opens.
    if (e->button() == Qt::LeftButton)
        m_pHeaderGrid->ToolTipText().clear();
    else if (e->button() == Qt::RightButton)
        ShowContextMenu();
}

// --- Criteria ------------------------------------------------------------------------------------

void CMBO::SetToken(uint32_t token)
{
    // Only the first token sticks. Later calls are ignored until CloseTask sets the token back to
    // kUnset, and the route filter is republished only when the token changes.
    if (m_nToken == kUnset) {
        m_nToken = token;
        PublishRouteFilter();
    }
}

void CMBO::SetBookType(uint16_t bookType)
{
    // The stored book type is set once, like the token. The tooltip clearing below still runs on
    // every call, and it tests the book type passed in, not the stored one.
    if (m_nBookType == -1)
        m_nBookType = static_cast<int16_t>(bookType);
    if (bookType != mbomsg::kAuctionBook)
        m_pAuctionGrid->ToolTipText().clear();
}

void CMBO::SetAuctionNumber(int16_t auctionNo)
{
    // Only the first auction number is kept, until CloseTask sets it back to -1.
    if (m_nAuctionNo == -1)
        m_nAuctionNo = auctionNo;
}

void CMBO::SetInquiryRow(const INQUIRY_ROW& row, uint32_t fromHost)
{
    // Unlike the other criteria, the inquiry row is replaced on every call. Each call also
    // republishes the route filter.
    m_InquiryRow = row;
    m_bSwapReply = fromHost;
    PublishRouteFilter();
}

void CMBO::UpdateTitleTime()
{
    // The title becomes kTitle followed by the current exchange time as hours, minutes and
    // seconds.
    m_strTitle = QString::fromLatin1(kTitle) + QString::fromStdString(UtilTime::ExchangeNowText("%H:%M:%S"));
    update();
}

QString CMBO::TitleText() const { return m_strTitle; }

// --- Menu and commands ---------------------------------------------------------------------------

QMenu* CMBO::BuildContextMenu()
{
    // Each action carries its command id in data(), which ShowContextMenu reads back. The toggle
    // items name the opposite of the current state. The Header item reads "Hide" when either book
    // shows its header, while CmdHeader shows both headers unless both already show. A column item
    // is checked when its width is nonzero, and the print items are disabled when report printing
    // is not available.
    auto* menu = new QMenu(this);
    const auto add = [](QMenu* m, const QString& text, int id) {
        QAction* a = m->addAction(text);
        a->setData(id);
        return a;
    };
    add(menu, QStringLiteral("&Configure Color"), CmdConfigureColour);
    add(menu, m_bHighlight ? QStringLiteral("Disable &HighLight") : QStringLiteral("Enable &HighLight"), CmdHighlight);
    menu->addSeparator();
    add(menu, m_bGridLines ? QStringLiteral("Hide &Grid Lines") : QStringLiteral("Show &Grid Lines"), CmdGridLines);
    const bool anyHeader = IsHeaderShown(BuyGrid) || IsHeaderShown(SellGrid);
    add(menu, anyHeader ? QStringLiteral("Hide &Header") : QStringLiteral("Show &Header"), CmdHeader);
    add(menu, HasCaption() ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"), CmdCaption);
    QMenu* columns = menu->addMenu(QStringLiteral("&Columns Visible"));
    for (int i = 0; i < 10; ++i) {
        QAction* a = add(columns, QString::fromLatin1(kMboColumnItems[i]), CmdFirstColumn + i);
        a->setCheckable(true);
        const CGridCtrl* g = i < 5 ? m_pBuyGrid : m_pSellGrid;
        a->setChecked(g->GetColumnWidth(i % 5) != 0);
    }
    menu->addSeparator();
    const bool canPrint = reportprint::Available();
    add(menu, QStringLiteral("Print P&review"), CmdPrintPreview)->setEnabled(canPrint);
    add(menu, QStringLiteral("&Print"), CmdPrint)->setEnabled(canPrint);
    menu->addSeparator();
    add(menu, QStringLiteral("&Export"), CmdExport);
    add(menu, QStringLiteral("&Copy"), CmdCopy);
    return menu;
}

void CMBO::ShowContextMenu()
{
    QMenu* menu = BuildContextMenu();
    // exec blocks until the menu closes. A dismissed menu gives a null action, and therefore
    // command id 0, which runs nothing.
    QAction* chosen = menu->exec(QCursor::pos());
    const int id = chosen ? chosen->data().toInt() : 0;
    // The menu is deleted before the command runs. The current rows are cleared and focus returns
    // to the view whether or not an item was chosen.
    delete menu;
    ClearCurrentRows();
    SetFrameResizeLock(this, 2);
    setFocus(Qt::OtherFocusReason);
    if (id)
        OnMenuCommand(id);
}

void CMBO::ClearCurrentRows()
{
    m_pBuyGrid->SetCurrentRow(-1, 0);
    m_pSellGrid->SetCurrentRow(-1, 0);
}

void CMBO::OnMenuCommand(int command)
{
    switch (command) {
    case CmdConfigureColour: OpenDepthColourPage(this); break;
    case CmdGridLines: SetGridLines(!m_bGridLines); break;
    case CmdExport:
        // Every grid is repainted before the export is written.
        for (int id = HeaderGrid; id <= SellTotalGrid; ++id)
            Grid(id)->update();
        ExportData();
        break;
    case CmdCopy: CopyToClipboard(); break;
    case CmdCaption: ToggleFrameCaption(HasCaption() ? 0 : 1); break;
    case CmdPrintPreview: PreparePrint(true); break;
    case CmdPrint: PreparePrint(false); break;
    case CmdHighlight: ToggleHighlight(); break;
    // This applies one value to both books. If both show their header, both are hidden; otherwise,
    // for example when only the buy header shows, both are shown.
    case CmdHeader: SetHeaders(!(IsHeaderShown(BuyGrid) && IsHeaderShown(SellGrid))); break;
    default:
        // The column commands are not listed in the switch, so every id from CmdFirstColumn to
        // CmdLastColumn reaches ToggleColumn through this range check.
        if (command >= CmdFirstColumn && command <= CmdLastColumn)
            ToggleColumn(command);
        break;
    }
}

void CMBO::SetGridLines(bool on)
{
    // The flag is stored so that the menu text and the saved settings can read it.
    m_bGridLines = on ? 1 : 0;
    for (CGridCtrl* g : {m_pBuyGrid, m_pSellGrid}) {
        g->SetHorzGridLines(on);
        g->SetVertGridLines(on);
    }
}

void CMBO::SetHeaders(bool on)
{
    m_pBuyGrid->ShowHeader(on);
    m_pSellGrid->ShowHeader(on);
    // The settings record follows the grids, and the grids are placed again because the top of the
    // books depends on the headers.
    m_Settings.bBuyHeader = m_Settings.bSellHeader = on ? 1 : 0;
    PlaceGrids();
}

void CMBO::ToggleHighlight()
{
    // The flag is flipped and the palettes are rebuilt, because the highlight slots depend on it.
    m_bHighlight = m_bHighlight ? 0 : 1;
    SetPalettes();
}

void CMBO::ToggleColumn(int command)
{
    // A column counts as hidden when its width is 0. For example, CmdFirstColumn + 7 gives i = 7,
    // which is sell column 2: if it is hidden it gets back its stored width, otherwise its width
    // becomes 0.
    const int i = command - CmdFirstColumn;
    const bool buy = i < 5;
    CGridCtrl* g = buy ? m_pBuyGrid : m_pSellGrid;
    const int col = i % 5;
    const int normal = buy ? m_BuyColWidths[col] : m_SellColWidths[col];
    g->SetColumnWidth(col, g->GetColumnWidth(col) == 0 ? normal : 0, 1);
}

LRESULT CMBO::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    // A notification whose sender matches one of the six grid pointers goes to OnGridNotify; all
    // others go to the base view.
    if (pHdr)
        for (int id = HeaderGrid; id <= SellTotalGrid; ++id)
            if (pHdr->hwndFrom == Grid(id))
                return OnGridNotify(id, reinterpret_cast<GCNOTIFY*>(pHdr));
    return CMDIChildView::OnControlNotify(wParam, pHdr);
}

LRESULT CMBO::OnGridNotify(int id, GCNOTIFY* n)
{
    const int code = int(n->hdr.code);
    // A right click on any of the six grids opens the context menu.
    if (code == GridNotify::RButtonDown) {
        ShowContextMenu();
        return 1;
    }
    if (code == GridNotify::ColumnToggle && (id == BuyGrid || id == SellGrid)) {
        CGridCtrl* g = Grid(id);
        const int col = n->column;
        if (col >= 0 && col < 5)
            g->SetColumnWidth(col, g->GetColumnWidth(col) ? 0 : (id == BuyGrid ? m_BuyColWidths[col] : m_SellColWidths[col]), 1);
        return 1;
    }
    if (code == GridNotify::LButtonDown)
        SetRestoreFocus(0);
    if (id == BuyGrid || id == SellGrid) {
        CGridCtrl* self = Grid(id);
        CGridCtrl* other = id == BuyGrid ? m_pSellGrid : m_pBuyGrid;
        // Clicking one book leaves it with the focus and clears the current row of the other book,
        // so only one book has a current row at a time.
        if (code == GridNotify::LButtonDown || code == GridNotify::LButtonDblClk || code == GridNotify::RButtonDblClk) {
            SetFrameResizeLock(this, 2);
            other->SetCurrentRow(-1, 0);
            self->setFocus(Qt::MouseFocusReason);
        } else if (code == GridNotify::KeyDown && n->value == VK_TAB) {
            self->SetCurrentRow(-1, 0);
            other->SetCurrentRow(0, 1);
            other->setFocus(Qt::TabFocusReason);
        } else if (code == GridNotify::KeyDown && n->value == VK_ESCAPE) {
            self->SetCurrentRow(-1, 0);
            setFocus(Qt::OtherFocusReason);
        }
    } else if (code == GridNotify::KeyDown && n->value == VK_ESCAPE) {
        CloseTask();
    } else if (code == GridNotify::KeyDown) {
        SetFrameResizeLock(this, 2);
    }
    return 1;
}

void CMBO::OnKeyDown(const KzKeyDescription& key)
{
    // The Down arrow on the view enters the buy book at its top row.
    if (key.nVirtKey == VK_DOWN) {
        m_pBuyGrid->SetCurrentRow(0, 1);
        m_pBuyGrid->setFocus(Qt::OtherFocusReason);
        return;
    }
    CMDIChildView::OnKeyDown(key);
}

// --- Task contract -------------------------------------------------------------------------------

BOOL CMBO::GetOrderRecord(ORDER_INIT_DATA* record)
{
    auto* r = static_cast<ORDER_INIT_DATA*>(record);
    if (!r)
        return 0;
    // The copy stops at the first NUL or after sourceSize bytes and keeps at most size - 1
    // characters, then always terminates the target; size must not be 0. For example, "ABCD"
    // copied into a target of 3 bytes gives "AB".
    const auto put = [](char* target, std::size_t size, const char* source, std::size_t sourceSize) {
        const std::size_t n = std::min(size - 1, strnlen(source, sourceSize));
        std::memcpy(target, source, n);
        target[n] = '\0';
    };
    put(r->szInstrument, sizeof r->szInstrument, m_InquiryRow.instrument, sizeof m_InquiryRow.instrument);
    put(r->szSymbol, sizeof r->szSymbol, m_InquiryRow.symbol, sizeof m_InquiryRow.symbol);
    put(r->szSeries, sizeof r->szSeries, m_InquiryRow.series, sizeof m_InquiryRow.series);
    put(r->szExpiryDate, sizeof r->szExpiryDate, m_InquiryRow.settlementDate, sizeof m_InquiryRow.settlementDate);
    put(r->szStrikePrice, sizeof r->szStrikePrice, m_InquiryRow.strike, sizeof m_InquiryRow.strike);
    put(r->szOptionType, sizeof r->szOptionType, m_InquiryRow.optionType, sizeof m_InquiryRow.optionType);
    r->nSource = 5;
    r->nMarket = 0;
    // A buy takes the best sell order, a sell the best buy order.
    const bool buy = r->nSide != 2;
    // The cells used follow the headings: sell column 0 is "Sell Price", buy column 4 is "Buy
    // Price", and column 2 is the quantity on both sides. Any nSide other than 2 is taken as a
    // buy.
    const QString price = (buy ? m_pSellGrid->GetCellText(0, 0) : m_pBuyGrid->GetCellText(0, 4)).trimmed();
    const QString qty = (buy ? m_pSellGrid->GetCellText(0, 2) : m_pBuyGrid->GetCellText(0, 2)).trimmed();
    const std::string p = price.toStdString(), q = qty.toStdString();
    put(r->szPrice, sizeof r->szPrice, p.c_str(), p.size());
    put(r->szQuantity, sizeof r->szQuantity, q.c_str(), q.size());
    return 1;
}

void CMBO::GetDefaultPlacement()
{
    // The book headers are shown by default only when the screen factor is below 1.
    // ApplySettingsBlock forces them on in that case as well.
    const bool narrow = gApp.m_fXFactor < 1.0f;
    m_Settings.bBuyHeader = m_Settings.bSellHeader = narrow ? 1 : 0;
    m_Settings.bGridLines = 0;
    m_Settings.bHighlight = 1;
    // Each layout is a list of column:width pairs with the unscaled default widths, for example
    // column 2 of the buy book at 90.
    m_Settings.strBuyLayout = QStringLiteral("0:60,1:57,2:90,3:90,4:80");
    m_Settings.strSellLayout = QStringLiteral("0:80,1:90,2:90,3:57,4:60");
    m_Settings.strCaption = QStringLiteral("Market By Order");
    SetCaption(m_Settings.strCaption);
}

u16 CMBO::GetSettingsBlock(void** block)
{
    // The result is 0 when no block pointer is given; otherwise it is whatever WriteThemeBlock
    // returns.
    if (!block)
        return 0;
    QString buy, sell;
    m_pBuyGrid->GetColumnLayout(buy);
    m_pSellGrid->GetColumnLayout(sell);
    // The flags are in the order buy header, sell header, grid lines, highlight, which is the
    // order ApplySettingsBlock reads them back in.
    const uint32_t flags[4] = {IsHeaderShown(BuyGrid) ? 1u : 0u, IsHeaderShown(SellGrid) ? 1u : 0u, m_bGridLines,
                               m_bHighlight};
    return depth::WriteThemeBlock(block, flags, buy, sell, GetCaption());
}

BOOL CMBO::ApplyThemeState(const void* block, std::size_t length)
{
    // A non-null block shorter than 16 bytes is rejected. A null block instead resets the settings
    // to their defaults, keeps the current caption, and applies them.
    if (block && length < 16)
        return FALSE;
    if (!block) {
        const QString caption = m_Settings.strCaption;
        m_Settings = MBO_SETTINGS{};
        m_Settings.strCaption = caption;
    }
    ApplySettingsBlock(static_cast<const char*>(block), length);
    return TRUE;
}

void CMBO::ApplySettingsBlock(const char* block, std::size_t length)
{
    // Without a block, or with one shorter than 16 bytes, the current m_Settings is applied
    // unchanged.
    if (block && length >= 16) {
        uint32_t flags[4];
        // Texts the block does not reach are emptied.
        QString* const texts[3] = {&m_Settings.strBuyLayout, &m_Settings.strSellLayout, &m_Settings.strCaption};
        // For example, if ReadThemeBlock returns 1, only the buy layout was read, and the sell
        // layout and caption are cleared.
        for (int i = depth::ReadThemeBlock(block, length, flags, texts); i < 3; ++i)
            texts[i]->clear();
        m_Settings.bBuyHeader = flags[0] ? 1 : 0;
        m_Settings.bSellHeader = flags[1] ? 1 : 0;
        m_Settings.bGridLines = flags[2] ? 1 : 0;
        m_Settings.bHighlight = flags[3] ? 1 : 0;
    }
    SetCaption(m_Settings.strCaption);
    // Below a screen factor of 1, both book headers are forced on, whatever the block or settings
    // said.
    if (gApp.m_fXFactor < 1.0f)
        m_Settings.bBuyHeader = m_Settings.bSellHeader = 1;
    m_pBuyGrid->ShowHeader(m_Settings.bBuyHeader != 0);
    m_pSellGrid->ShowHeader(m_Settings.bSellHeader != 0);
    // An empty layout leaves that book's columns as they are.
    if (!m_Settings.strBuyLayout.isEmpty())
        m_pBuyGrid->ApplyColumnLayout(m_Settings.strBuyLayout);
    if (!m_Settings.strSellLayout.isEmpty())
        m_pSellGrid->ApplyColumnLayout(m_Settings.strSellLayout);
    SetGridLines(m_Settings.bGridLines != 0);
    // ToggleHighlight flips the flag, so it is called only when the current state differs from the
    // wanted one.
    if ((m_bHighlight != 0) != (m_Settings.bHighlight != 0))
        ToggleHighlight();
    // The grids are placed last, because the header flags set above change where the books start.
    PlaceGrids();
}

void CMBO::HideTask(int settingsBlock)
{
    // The shell hands the block's address through the int of the task contract.
    (void)settingsBlock;
    // The current m_Settings (caption, headers, layouts, grid lines and highlight) is applied
    // again before the base view hides the task.
    ApplySettingsBlock(nullptr, 0);
    CMDIChildView::HideTask(settingsBlock);
    SetFrameResizeLock(this, 1, true);
}

QString CMBO::SettingsText() const
{
    QString out;
    if (const CMDIChild* frame = GetParentFrame()) {
        const QRect r = frame->GetWindowRect();
        // The frame rectangle, when there is a frame, comes first as left,top,right,bottom.
        out += QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
    }
    QString buy, sell;
    m_pBuyGrid->GetColumnLayout(buy);
    m_pSellGrid->GetColumnLayout(sell);
    // An empty caption is written as a single space.
    const QString caption = GetCaption().isEmpty() ? QStringLiteral(" ") : GetCaption();
    // After the rectangle come pipe-separated fields: caption shown, caption, buy header, sell
    // header, buy layout, sell layout, grid lines, highlight, and a trailing pipe. For example:
    // "|1|Market By Order|0|0|0:60,…|0:80,…|0|1|".
    out += QStringLiteral("|%1|%2|%3|%4|%5|%6|%7|%8|")
               .arg(HasCaption() ? 1 : 0)
               .arg(caption)
               .arg(IsHeaderShown(BuyGrid) ? 1 : 0)
               .arg(IsHeaderShown(SellGrid) ? 1 : 0)
               .arg(buy, sell)
               .arg(m_bGridLines)
               .arg(m_bHighlight);
    return out;
}

BOOL CMBO::SaveSettings(int n)
{
    char name[32];
    // The registry value name is built from the kMBOFmt format and n. snprintf cuts the name off
    // at 31 characters.
    std::snprintf(name, sizeof name, kz::reg::kMBOFmt, n);
    CAppRegistry registry(gApp);
    // A failed write shows a message and returns 0; a successful one returns 1.
    if (registry.WriteUserSettingValue(QString::fromLatin1(name), SettingsText()) == 0) {
        kz::MessageBox(QStringLiteral("Couldn't store column settings!"));
        return 0;
    }
    return 1;
}

// For example, with three tasks of this type counted, the id is 12003.
int CMBO::GetWindowId() { return 12000 + gApp.GetTaskCount(kWindowType); }

void CMBO::CloseTask()
{
    // The token is set back to kUnset and the filter republished before anything else, so the
    // criteria setters accept a new first token afterwards.
    m_nToken = kUnset;
    PublishRouteFilter();
    m_nBookType = -1;
    m_nAuctionNo = -1;
    ResetBook();
    std::fill(std::begin(m_OrderRows), std::end(m_OrderRows), MBO_ROW{});
    // Every cell of all six grids is set to a single space.
    for (int id = HeaderGrid; id <= SellTotalGrid; ++id) {
        CGridCtrl* g = Grid(id);
        for (int r = 0; r < g->GetRowCount(); ++r)
            for (int c = 0; c < g->GetColumnCount(); ++c)
                g->SetCellText(r, c, QStringLiteral(" "), 0);
    }
    CMDIChildView::CloseTask();
}

void RegisterMBOView()
{
    // The view class is registered under its window type and name, with a factory that builds a
    // new CMBO.
    RegisterViewClass(CMBO::kWindowType, "CMBO", [] { return static_cast<CMDIChildView*>(new CMBO); });
}
