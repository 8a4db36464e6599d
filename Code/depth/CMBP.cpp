/*
 * Builds a market-by-price window. The constructor creates eight grids once: title, contract,
 * price and change rows, five-level buy and sell books of three columns, and a total under each.
 * They are laid out from the window's width and coloured through highlight pairs that a 1500 ms
 * timer steps down. SetToken, SetBookType and CloseTask republish the route filter and pack the
 * token and book type into an atomic that GetShown reads back, while SetInquiry keeps the contract
 * fields used for orders and tooltips. Clicks and keys on a book level select it and start an
 * order through InitiateOrderFromDepth, with the focus passed between the book, the frame and an
 * order window. Headings, column layouts, grid lines, highlighting and caption are saved as
 * registry text by SaveSettings or as a theme block by GetSettingsBlock, and read back by
 * ApplySettingsBlock.
 */
#include "depth/CMBP.h"
#include "depth/DepthFormats.h"
#include "depth/DepthThemeBlock.h"
#include "depth/DepthWindowSteps.h"

#include "controls/CGridCtrl.h"
#include "controls/CKovaPlusTip.h"
#include "controls/ControlNotify.h"
#include "core/NotifyCodes.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "core/ORDER_INIT_DATA.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/MdiHost.h"
#include "shell/KeyDescription.h"
#include "shell/UtilityUi.h"
#include "platform/KzKeys.h"
#include "shell/ReportPrinting.h"
#include "shell/WindowServices.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <cstdlib>

#include <cstdio>
#include <cstring>

namespace {

constexpr UINT kGridStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr std::uint32_t kOneRowOptions = 1;
constexpr std::uint32_t kDepthOptions = 0x101063F;
// Base widths before scaling. The sell list is the buy list reversed, so the two price columns
// meet in the middle.
constexpr int kBuyWidths[3] = {30, 60, 80};
constexpr int kSellWidths[3] = {80, 60, 30};

// Truncates: 80 at a factor of 1.25 gives 100, and 30 at 0.9 gives 27.
int Scaled(int base) { return int(base * gApp.m_fXFactor); }

int ScreenWidth() { return ScreenMetrics::Get().cxScreen; }

// Zero-fills the destination, then copies up to the source's NUL or fromSize, never more than N-1,
// so the result always ends in a NUL. Ten unterminated bytes copied into an eight-byte field keep
// seven.
template <std::size_t N>
void CopyText(char (&to)[N], const char* from, std::size_t fromSize)
{
    std::memset(to, 0, N);
    const std::size_t n = strnlen(from, fromSize);
    std::memcpy(to, from, n < N - 1 ? n : N - 1);
}

} // namespace

CMBP::CMBP()
{
    SetWindowType(kWindowType);
    setObjectName(QStringLiteral("CMBP"));
    // Widths are scaled before CreateGrids, which sets the book columns from them. They are also
    // the widths a hidden column returns to.
    for (int c = 0; c < 3; ++c) {
        m_nColumnWidths[0][c] = Scaled(kBuyWidths[c]);
        m_nColumnWidths[1][c] = Scaled(kSellWidths[c]);
    }
    CreateGrids();
    StartHighlightTimer();
}

// A failed SetTimer leaves m_bTimerStarted false, so the next SetInquiry tries again. Once the
// timer has started, it is not set a second time.
void CMBP::StartHighlightTimer()
{
    if (!m_bTimerStarted)
        m_bTimerStarted = SetTimer(kHighlightTimer, 1500) != 0;
}

CMBP::~CMBP() = default;

void CMBP::CreateGrids()
{
    QFont* font = gApp.GetFont(3);
    const COLORREF text = m_Colours.clrText, back = m_Colours.clrBack;
    // Every grid gets one-pixel lines and reports key presses and every click and double-click,
    // which arrive through OnControlNotify.
    auto make = [&](UINT id, unsigned rows, unsigned cols, std::uint32_t options) {
        auto* g = new CGridCtrl(QRect(0, 0, 10, 10), this, id, kGridStyle, rows, cols, font, text, back, text, back,
                                QString(), options);
        g->SetHorzLineWidth(1);
        g->SetVertLineWidth(1);
        g->EnableKeyDownNotify(1);
        g->EnableLButtonDownNotify(1);
        g->EnableRButtonDownNotify(1);
        g->EnableLButtonDblClkNotify(1);
        g->EnableRButtonDblClkNotify(1);
        return g;
    };
    m_pTitleGrid = make(TitleGrid, 1, 5, kOneRowOptions);
    m_pContractGrid = make(ContractGrid, 1, 5, kOneRowOptions);
    m_pPriceGrid = make(PriceGrid, 1, 5, kOneRowOptions);
    m_pChangeGrid = make(ChangeGrid, 1, 5, kOneRowOptions);
    m_pBuyGrid = make(BuyGrid, 5, 3, kDepthOptions);
    m_pBuyTotalGrid = make(BuyTotalGrid, 1, 2, kOneRowOptions);
    m_pSellGrid = make(SellGrid, 5, 3, kDepthOptions);
    m_pSellTotalGrid = make(SellTotalGrid, 1, 2, kOneRowOptions);

    auto widths = [](CGridCtrl* g, std::initializer_list<int> w) {
        int c = 0;
        for (int v : w)
            g->SetColumnWidth(c++, v, 1);
    };
    auto centre = [](CGridCtrl* g, int from, int to) {
        for (int c = from; c <= to; ++c)
            g->SetCellAlignment(0, c, 6);
    };
    // The first cell reads "MBP as of  " and the time: at least as wide as that at the grid's font.
    m_pTitleGrid->SetColumnWidth(0, std::max(110, m_pTitleGrid->CellFitWidth(0, QStringLiteral("MBP as of  00:00:00"))), 1);
    m_pTitleGrid->SetColumnWidth(1, Scaled(20), 1);
    m_pTitleGrid->SetColumnWidth(2, Scaled(80), 1);
    m_pTitleGrid->SetColumnWidth(3, Scaled(120), 1);
    m_pTitleGrid->SetColumnWidth(4, Scaled(25), 1);
    centre(m_pTitleGrid, 0, 4);
    m_pTitleGrid->SetCellText(0, 0, QStringLiteral("MBP For"), 0);
    widths(m_pContractGrid, {Scaled(60), Scaled(100), Scaled(80), Scaled(30), Scaled(30)});
    centre(m_pContractGrid, 1, 4);
    widths(m_pPriceGrid, {Scaled(20), Scaled(70), Scaled(70), Scaled(70), Scaled(70)});
    centre(m_pPriceGrid, 0, 4);
    m_pPriceGrid->SetCellText(0, 0, QStringLiteral(" "), 1);
    widths(m_pChangeGrid, {Scaled(20), Scaled(50), Scaled(70), Scaled(80), Scaled(100)});
    centre(m_pChangeGrid, 0, 4);
    m_pChangeGrid->SetCellText(0, 1, QStringLiteral(" "), 1);

    const char* buyHeads[3] = {"No of Buy Orders", "Total Buy Qty", "Buy Price"};
    const char* sellHeads[3] = {"Sell Price", "Total Sell Qty", "No of Sell Orders"};
    for (int c = 0; c < 3; ++c) {
        m_pBuyGrid->SetColumnHeading(c, QString::fromLatin1(buyHeads[c]));
        m_pSellGrid->SetColumnHeading(c, QString::fromLatin1(sellHeads[c]));
        m_pBuyGrid->SetColumnWidth(c, m_nColumnWidths[0][c], 1);
        m_pSellGrid->SetColumnWidth(c, m_nColumnWidths[1][c], 1);
        for (int r = 0; r < 5; ++r) {
            m_pBuyGrid->SetCellAlignment(r, c, 2);
            m_pSellGrid->SetCellAlignment(r, c, 2);
        }
    }
    widths(m_pBuyTotalGrid, {Scaled(70), Scaled(100)});
    m_pBuyTotalGrid->SetCellAlignment(0, 0, 6);
    m_pBuyTotalGrid->SetCellAlignment(0, 1, 0);
    widths(m_pSellTotalGrid, {Scaled(100), Scaled(70)});
    centre(m_pSellTotalGrid, 0, 1);

    // Only grids that show changing figures get a highlight duration, so the title and contract
    // rows never highlight.
    for (CGridCtrl* g : {m_pPriceGrid, m_pChangeGrid, m_pBuyGrid, m_pSellGrid, m_pBuyTotalGrid, m_pSellTotalGrid})
        g->SetHighlightDuration(5);
    for (CGridCtrl* g : {m_pBuyGrid, m_pSellGrid}) {
        g->SetCurrentRowBkColor(m_Colours.clrCurRowBack);
        g->SetCurrentRowTextColor(m_Colours.clrCurRowText);
        // The book headings start hidden, and LayoutGrids reads m_bHeaders to place the books.
        g->ShowHeader(0);
    }
    // Colours come before layout, and layout before tooltips, because RebuildToolTips takes each
    // tip's rectangle from the cell's current position.
    ApplyHighlightPairs();
    LayoutGrids();
    SetToolTipTexts(0);
}

void CMBP::ApplyColours()
{
    for (CGridCtrl* g : {m_pBuyGrid, m_pSellGrid}) {
        g->SetCurrentRowBkColor(m_Colours.clrCurRowBack);
        g->SetCurrentRowTextColor(m_Colours.clrCurRowText);
    }
    ApplyHighlightPairs();
    update();
}

void CMBP::LayoutGrids()
{
    // Until the window is wider than 20 pixels, the width comes from the screen width less 398
    // scaled. Each right and bottom given to place is exclusive: at R 800 and factor 1, the buy
    // book spans x 10 to 389 and the sell book 410 to 789.
    const int R = width() > 20 ? width() : int(ScreenWidth() - 398 * gApp.m_fXFactor);
    const int H = R / 2;
    const int x10 = Scaled(10);
    auto place = [](CGridCtrl* g, int l, int t, int r, int b) { g->setGeometry(QRect(QPoint(l, t), QPoint(r - 1, b - 1))); };
    place(m_pTitleGrid, x10, 2, R - x10, 17);
    place(m_pContractGrid, x10, 19, R - x10, 34);
    place(m_pPriceGrid, x10, 36, R - x10, 51);
    place(m_pChangeGrid, x10, 53, R - x10, 68);
    // The book's top moves from 85 to 70 when its headings show, while its bottom stays at 167.
    place(m_pBuyGrid, x10, m_bHeaders ? 70 : 85, H - x10, 167);
    place(m_pBuyTotalGrid, x10, 169, H - x10, 184);
    place(m_pSellGrid, H + x10, m_bSellHeader ? 70 : 85, R - x10, 167);
    place(m_pSellTotalGrid, H + x10, 169, R - x10, 184);
}

void CMBP::resizeEvent(QResizeEvent* e)
{
    // Tips hold cell rectangles taken at layout time, so a resize rebuilds them. The guard skips
    // any resize that comes before the grids exist.
    CMDIChildView::resizeEvent(e);
    if (m_pBuyGrid) {
        LayoutGrids();
        RebuildToolTips();
    }
}

// Pair 0 and 3 the normal colours, 1 the fall pair, 2 the rise pair; with highlighting off the
// header grids show changes in black on white and the book and totals in the normal colours.
void CMBP::ApplyHighlightPairs()
{
    const COLORREF t = m_Colours.clrText, b = m_Colours.clrBack;
    // Every grid is first reset to the normal colours with pair 0.
    for (CGridCtrl* g : {m_pTitleGrid, m_pContractGrid, m_pPriceGrid, m_pChangeGrid, m_pBuyGrid, m_pSellGrid,
                         m_pBuyTotalGrid, m_pSellTotalGrid}) {
        g->SetTextColor(t);
        g->SetBkColor(b);
        g->SetHighlightColorPair(t, b, 0, nullptr, nullptr);
    }
    // The title and contract grids keep only pair 0.
    for (CGridCtrl* g : {m_pPriceGrid, m_pChangeGrid, m_pBuyGrid, m_pSellGrid, m_pBuyTotalGrid, m_pSellTotalGrid}) {
        if (m_bHighlight == 1) {
            g->SetHighlightColorPair(m_Colours.clrFallText, m_Colours.clrFallBack, 1, nullptr, nullptr);
            g->SetHighlightColorPair(m_Colours.clrRiseText, m_Colours.clrRiseBack, 2, nullptr, nullptr);
            g->SetHighlightColorPair(t, b, 3, nullptr, nullptr);
        } else if (g == m_pPriceGrid || g == m_pChangeGrid) {
            for (int p = 1; p <= 3; ++p)
                g->SetHighlightColorPair(0x000000, 0xFFFFFF, p, nullptr, nullptr);
        } else {
            for (int p = 1; p <= 3; ++p)
                g->SetHighlightColorPair(t, b, p, nullptr, nullptr);
        }
        g->update();
    }
}

// Maps a control id to its grid, or nullptr for any other id. OnControlNotify and RebuildToolTips
// rely on that nullptr.
CGridCtrl* CMBP::Grid(int id) const
{
    switch (id) {
    case TitleGrid: return m_pTitleGrid;
    case ContractGrid: return m_pContractGrid;
    case PriceGrid: return m_pPriceGrid;
    case ChangeGrid: return m_pChangeGrid;
    case BuyGrid: return m_pBuyGrid;
    case SellGrid: return m_pSellGrid;
    case BuyTotalGrid: return m_pBuyTotalGrid;
    case SellTotalGrid: return m_pSellTotalGrid;
    default: return nullptr;
    }
}

// --- What the inquiry gives the window -------------------------------------------------------

void CMBP::ClearAllGrids()
{
    // Blanks the cells of each grid whose id lies from ContractGrid to PriceGrid by value.
    for (int id = ContractGrid; id <= PriceGrid; ++id)
        Grid(id)->ClearCells(QStringLiteral(" "), 0, 3);
}

// A new security starts afresh: the carrying cost never takes another security's last price.
void CMBP::SetToken(u32 token)
{
    // Setting the same token again keeps the carrying-cost reference.
    if (token != m_nToken)
        m_lCarryRefPrice = 0;
    m_nToken = token;
    PublishRouteFilter();
    ForgetMaster();
}

void CMBP::PublishRouteFilter()
{
    ROUTE_FILTER filter;
    filter.codes[0] = TC_BCAST_MBO_MBP_UPDATE;
    filter.codes[1] = TC_BCAST_MBO_MBP_UPDATE_2;
    filter.token = m_nToken;
    // The window compares each update with what the one before left in its cells: its depth
    // queues behind the best prices the helper forwards, so that the two come in the host's order.
    filter.throughHelper = true;
    // By token in both markets, as the window compares it; the book type stays the window's.
    for (int market = 0; market < 2; ++market) {
        const depth::MBPLayout& l = depth::BroadcastLayout(market);
        filter.market[market] = {true, static_cast<u16>(l.token), static_cast<u16>(l.size)};
    }
    m_RouteFilter.Set(GetSafeHwnd(), filter);
    // The token goes to the low 32 bits, and GetShown reads the type from the next 16. This
    // release store comes after the filter and pairs with GetShown's acquire load.
    m_PublishedSecurity.store(PackShown(m_nToken, m_nBookType), std::memory_order_release);
}

// Always taken, also from a window handed out while busy: one that kept its earlier book type
// would drop the reply of the new inquiry and stay blank.
void CMBP::SetBookType(i16 bookType)
{
    m_nBookType = bookType;
    PublishRouteFilter();
}

void CMBP::SetInquiry(INQUIRY_ROW row, int swapReply)
{
    // The last instrument byte is forced to NUL, so InstrumentCode and the order copies stay
    // inside the field.
    m_InquiryRow = row;
    m_InquiryRow.instrument[sizeof m_InquiryRow.instrument - 1] = '\0';
    m_bSwapReply = swapReply;
    ForgetMaster();
    StartHighlightTimer();
    SetToolTipTexts(InstrumentCode(m_InquiryRow.instrument));
}

u32 CMBP::GetToken() const { return GetShown().token; }
i16 CMBP::GetMarketType() const { return GetShown().marketType; }

IMBPWindowInfo::Shown CMBP::GetShown() const
{
    // kNoToken, which CloseTask stores, reads back as token 0.
    const u64 packed = m_PublishedSecurity.load(std::memory_order_acquire);
    const u32 token = u32(packed);
    return {token == kNoToken ? 0 : token, i16(u16(packed >> 32))};
}

// The instrument name is cut to seven characters and a NUL, and no database or a failed lookup
// gives 0. Callers split on 51: tooltips, market and order quantity differ below it and from it
// up.
int CMBP::InstrumentCode(const char* instrument) const
{
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_instrument_info info{};
    char name[8] = {};
    std::strncpy(name, instrument, 7);
    return db && db->GetInstrumentInfo(name, &info) == 0 ? info.instrument_id : 0;
}

// --- Messages ----------------------------------------------------------------------------------

LRESULT CMBP::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK: return OnDataBlock(wParam, lParam);
    case WM_APPLY_COLOURS:
        ApplyColours();
        return 0;
    // The data block is released without being read, and the message is reported as handled.
    case WM_INDEX_DATA:
        CUtilBlocks::DiscardDataBlock(WM_DATA_BLOCK, lParam);
        return 1;
    // Each tick of the highlight timer steps down the highlights of the six grids that have a
    // duration.
    case WM_TIMER:
        if (wParam == kHighlightTimer)
            for (CGridCtrl* g : {m_pPriceGrid, m_pChangeGrid, m_pBuyGrid, m_pSellGrid, m_pBuyTotalGrid, m_pSellTotalGrid})
                g->DecrementHighlights();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) >= SysConfig && LOWORD(wParam) <= Header) {
            OnContextCommand(LOWORD(wParam));
            return 0;
        }
        break;
    default: break;
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

// --- Grid notifications and keys ----------------------------------------------------------------

LRESULT CMBP::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    // A null header is reported as handled, so the base view never sees it.
    if (!pHdr)
        return 1;
    const int id = int(wParam);
    if (Grid(id)) {
        const auto* n = reinterpret_cast<const GCNOTIFY*>(pHdr);
        // A column toggle names its column; every other notification its key.
        return OnGridNotify(id, int(pHdr->code), n->row,
                            int(pHdr->code) == GridNotify::ColumnToggle ? n->column : n->value2);
    }
    return CMDIChildView::OnControlNotify(wParam, pHdr);
}

// A right click on any grid first runs the context menu, then continues to the handling below.
int CMBP::OnGridNotify(int gridId, int code, int row, int key)
{
    if (code == GridNotify::RButtonDown) {
        QMenu* menu = BuildContextMenu();
        QAction* chosen = menu->exec(QCursor::pos());
        const int command = chosen ? chosen->data().toInt() : 0;
        delete menu;
        SetResizeLock(2);
        setFocus(Qt::OtherFocusReason);
        if (command)
            OnContextCommand(command);
    }
    // Only the three book columns can toggle, and a shown column goes to width 0.
    if (code == GridNotify::ColumnToggle && (gridId == BuyGrid || gridId == SellGrid) && key >= 0 && key < 3) {
        // The grid's own header menu: a hidden column comes back with its saved width.
        CGridCtrl* g = Grid(gridId);
        const int side = gridId == BuyGrid ? 0 : 1;
        g->SetColumnWidth(key, g->GetColumnWidth(key) == 0 ? m_nColumnWidths[side][key] : 0, 1);
        return 0;
    }
    if (code == GridNotify::LButtonDown)
        SetRestoreFocus(0);
    if (code == GridNotify::HeaderClick)
        return 0;
    // Escape on a grid outside the books closes the task, and anything else only locks resizing.
    if (gridId != BuyGrid && gridId != SellGrid) {
        if (code == GridNotify::KeyDown && key == 27)
            CloseTask();
        else
            SetResizeLock(2);
        return 1;
    }
    CGridCtrl* own = gridId == BuyGrid ? m_pBuyGrid : m_pSellGrid;
    CGridCtrl* other = gridId == BuyGrid ? m_pSellGrid : m_pBuyGrid;
    // A level of the buy grid starts a sell, a level of the sell grid a buy.
    const int side = gridId == BuyGrid ? 2 : 1;
    switch (code) {
    case GridNotify::LButtonDown:
    case GridNotify::RButtonDown:
    case GridNotify::LButtonDblClk:
    case GridNotify::RButtonDblClk:
        // A click on either book clears the other's selection, so at most one book has a current
        // row, which OnKeyDown relies on.
        other->SetCurrentRow(-1, 0);
        if (gridId == SellGrid && (code == GridNotify::LButtonDown || code == GridNotify::LButtonDblClk)) {
            // A buy order is about to open: the focus goes to it, not to this book.
            SetResizeLock(1);
        } else {
            SetResizeLock(2);
            own->setFocus(Qt::OtherFocusReason);
        }
        own->SetCurrentRow(row, 1);
        // A single left click starts an order with focus return 1, and a double click with -1.
        // Right clicks only select.
        if (code == GridNotify::LButtonDown) {
            InitiateOrderFromDepth(side, 1);
        } else if (code == GridNotify::LButtonDblClk) {
            SetResizeLock(1);
            InitiateOrderFromDepth(side, -1);
        }
        return 1;
    case GridNotify::KeyDown:
        switch (key) {
        // Tab moves the selection to the first level of the other book and Enter starts an order.
        // Escape goes first to a visible order window and otherwise clears the selection and
        // focuses the view.
        case 9:
            own->SetCurrentRow(-1, 0);
            other->SetCurrentRow(0, 1);
            other->setFocus(Qt::OtherFocusReason);
            return 1;
        case 13: InitiateOrderFromDepth(side, -1); return 1;
        case 27:
            if (HandEscToOrderWindow())
                return 0;
            own->SetCurrentRow(-1, 0);
            setFocus(Qt::OtherFocusReason);
            return 1;
        case 37: case 38: case 39: case 40: return MoveBookSelection(gridId, key);
        default: return 1;
        }
    default: return 1;
    }
}

void CMBP::OnKeyDown(const KzKeyDescription& key)
{
    CMDIChildView::OnKeyDown(key);
    // Without an order window on top, the key only sends the focus to the market watch.
    if (!ShellUtility().GetTopWindowOfType(WindowType::OrderWindow)) {
        ShellUtility().FocusMarketWatch();
        return;
    }
    // The buy book is used when it has a selected row, and otherwise the sell book, even if
    // nothing is selected there.
    CGridCtrl* grid = m_pBuyGrid->GetCurrentRow() >= 0 ? m_pBuyGrid : m_pSellGrid;
    const int row = grid->GetCurrentRow();
    switch (key.nVirtKey) {
    case VK_RETURN: InitiateOrderFromDepth(grid == m_pBuyGrid ? 2 : 1, -1); break;
    case VK_UP:
        grid->setFocus(Qt::OtherFocusReason);
        if (row > 0)
            grid->SetCurrentRow(row - 1, 1);
        break;
    case VK_DOWN: {
        grid->setFocus(Qt::OtherFocusReason);
        // The last level before the first empty one.
        int last = -1;
        for (int r = 0; r < grid->GetRowCount(); ++r) {
            std::int32_t v = 0;
            grid->GetCellInt(r, 0, &v);
            if (v == 0)
                break;
            last = r;
        }
        if (row < last)
            grid->SetCurrentRow(row + 1, 1);
        break;
    }
    default: break;
    }
}

// --- Orders from the book ------------------------------------------------------------------------

namespace {

void FillContract(ORDER_INIT_DATA& r, const INQUIRY_ROW& row)
{
    CopyText(r.szBook, row.marketType, sizeof row.marketType);
    CopyText(r.szInstrument, row.instrument, sizeof row.instrument);
    CopyText(r.szSymbol, row.symbol, sizeof row.symbol);
    CopyText(r.szSeries, row.series, sizeof row.series);
}

void StartOrder(const ORDER_INIT_DATA& r) { kz::StartOrder(r); }

// Zero-fills the buffer, then copies at most size-1 bytes. Characters outside Latin-1 become
// whatever toLatin1 substitutes.
void SetText(char* out, std::size_t size, const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    std::memset(out, 0, size);
    std::memcpy(out, bytes.constData(), std::min<std::size_t>(size - 1, std::size_t(bytes.size())));
}

} // namespace

bool CMBP::InitiateOrderFromDepth(int side, int returnFocus)
{
    // Side 2 reads the buy book with the price in column 2, and side 1 the sell book with the
    // price in column 0. The quantity is column 1 in both. With no selected row the method returns
    // false and starts nothing.
    CGridCtrl* grid = side == 2 ? m_pBuyGrid : m_pSellGrid;
    const int priceColumn = side == 2 ? 2 : 0;
    const int r = grid->GetCurrentRow();
    if (r < 0)
        return false;
    ORDER_INIT_DATA record{};
    FillContract(record, m_InquiryRow);
    CopyText(record.szExpiryDate, m_InquiryRow.settlementDate, sizeof m_InquiryRow.settlementDate);
    CopyText(record.szStrikePrice, m_InquiryRow.strike, sizeof m_InquiryRow.strike);
    CopyText(record.szOptionType, m_InquiryRow.optionType, sizeof m_InquiryRow.optionType);
    record.nSide = i16(side);
    record.nMode = 5;
    record.nSource = 4;
    record.nFocusReturn = returnFocus;
    const int code = InstrumentCode(m_InquiryRow.instrument);
    long quantity = 0;
    // From instrument code 51 up, the quantities of every level down to the selected one are
    // summed, and below 51 only the selected level's is taken. With 100, 200 and 300 at levels 0
    // to 2 and row 2 selected, code 60 asks for 600 and code 10 for 300.
    for (int row = code >= 51 ? 0 : r; row <= r; ++row) {
        std::int32_t q = 0;
        grid->GetCellInt(row, 1, &q);
        quantity += q;
    }
    SetText(record.szPrice, sizeof record.szPrice, grid->GetCellText(r, priceColumn).trimmed());
    SetText(record.szQuantity, sizeof record.szQuantity, QString::number(quantity));
    StartOrder(record);
    return true;
}

BOOL CMBP::GetOrderRecord(ORDER_INIT_DATA* out)
{
    // A null record is refused. The side must already be in the record: 2 reads the buy book, 1
    // the sell book, and any other value returns 0 after the contract has been filled.
    if (!out)
        return 0;
    auto& record = *static_cast<ORDER_INIT_DATA*>(out);
    FillContract(record, m_InquiryRow);
    record.nSource = 3;
    // Code 0 from a failed lookup also falls below 51 and gives market 0.
    if (InstrumentCode(m_InquiryRow.instrument) < 51) {
        record.nMarket = 0;
    } else {
        record.nMarket = 1;
        CopyText(record.szExpiryDate, m_InquiryRow.settlementDate, sizeof m_InquiryRow.settlementDate);
    }
    CGridCtrl* grid = record.nSide == 2 ? m_pBuyGrid : record.nSide == 1 ? m_pSellGrid : nullptr;
    if (!grid)
        return 0;
    std::int32_t quantity = 0;
    // Only the best level, row 0, supplies the quantity and price.
    grid->GetCellInt(0, 1, &quantity);
    SetText(record.szPrice, sizeof record.szPrice, grid->GetCellText(0, record.nSide == 2 ? 2 : 0).trimmed());
    SetText(record.szQuantity, sizeof record.szQuantity, QString::number(quantity));
    return 1;
}

// --- Menu and commands ---------------------------------------------------------------------------

void CMBP::contextMenuEvent(QContextMenuEvent*)
{
    // The menu is deleted only after the chosen command has run.
    QMenu* menu = BuildContextMenu();
    if (QAction* chosen = menu->exec(QCursor::pos()))
        OnContextCommand(chosen->data().toInt());
    delete menu;
}

QMenu* CMBP::BuildContextMenu()
{
    // Each action carries its command id as data, which the callers read back. The caller owns the
    // menu and deletes it.
    auto* menu = new QMenu(this);
    auto add = [](QMenu* m, int id, const QString& text) {
        QAction* a = m->addAction(text);
        a->setData(id);
        return a;
    };
    add(menu, SysConfig, QStringLiteral("System Config&uration"));
    add(menu, Highlight, m_bHighlight == 1 ? QStringLiteral("Disable &HighLight") : QStringLiteral("Enable &HighLight"));
    menu->addSeparator();
    add(menu, GridLines, m_bGridLines == 1 ? QStringLiteral("Hide &Grid Lines") : QStringLiteral("Show &Grid Lines"));
    // The entry reads Hide while either book shows its headings.
    add(menu, Header, m_bHeaders || m_bSellHeader ? QStringLiteral("Hide &Header") : QStringLiteral("Show &Header"));
    // The caption entry appears only when DepthCaptionChoice allows it for this window.
    if (DepthCaptionChoice(this))
        add(menu, Caption, HasCaption() ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"));
    QMenu* columns = menu->addMenu(QStringLiteral("&Columns Visible"));
    const char* names[6] = {"&No of Buy Order", "&Buy Order Qty", "&Buy Order Price", "&Sell Order Price",
                            "&Sell Order Qty", "&No of Sell Orders"};
    // Entries 0 to 2 are the buy book's columns and 3 to 5 the sell book's, each checked while its
    // column's width is above 0.
    for (int i = 0; i < 6; ++i) {
        QAction* a = add(columns, ColumnFirst + i, QString::fromLatin1(names[i]));
        a->setCheckable(true);
        a->setChecked((i < 3 ? m_pBuyGrid : m_pSellGrid)->GetColumnWidth(i % 3) > 0);
    }
    menu->addSeparator();
    const bool printable = reportprint::Available();
    add(menu, PrintPreview, QStringLiteral("Print P&review"))->setEnabled(printable);
    add(menu, Print, QStringLiteral("&Print"))->setEnabled(printable);
    menu->addSeparator();
    add(menu, Export, QStringLiteral("&Export"));
    add(menu, Copy, QStringLiteral("&Copy"));
    return menu;
}

void CMBP::OnContextCommand(int command)
{
    switch (command) {
    case SysConfig: OpenDepthColourPage(this); break;
    case GridLines:
        m_bGridLines = m_bGridLines == 1 ? 0 : 1;
        for (CGridCtrl* g : {m_pBuyGrid, m_pSellGrid}) {
            g->SetHorzGridLines(m_bGridLines);
            g->SetVertGridLines(m_bGridLines);
        }
        break;
    case Export: ExportReport(); break;
    case Copy: CopyReportToClipboard(); break;
    case Caption: ToggleFrameCaption(0); break;
    case PrintPreview: PrintReport(true); break;
    case Print: PrintReport(); break;
    case Highlight:
        m_bHighlight = m_bHighlight == 1 ? 0 : 1;
        ApplyHighlightPairs();
        break;
    case Header:
        // When both headings show, both are hidden; otherwise both are shown. With only the buy
        // headings on, for example, both come on.
        SetHeaders(!(m_bHeaders && m_bSellHeader), !(m_bHeaders && m_bSellHeader));
        break;
    default:
        // ColumnFirst+4, for example, toggles column 1 of the sell book between 0 and its saved
        // width.
        if (command >= ColumnFirst && command <= ColumnLast) {
            const int i = command - ColumnFirst;
            const int side = i < 3 ? 0 : 1;
            CGridCtrl* g = side == 0 ? m_pBuyGrid : m_pSellGrid;
            const int c = i % 3;
            g->SetColumnWidth(c, g->GetColumnWidth(c) == 0 ? m_nColumnWidths[side][c] : 0, 1);
        }
        break;
    }
}

// --- Task ----------------------------------------------------------------------------------------

bool CMBP::HandEscToOrderWindow()
{
    // Returns false when no order window is on top or it is hidden, which leaves Escape to the
    // caller.
    CMDIChildView* order = ShellUtility().GetTopWindowOfType(WindowType::OrderWindow);
    if (!order || !order->isVisible())
        return false;
    // The resize lock is set before the order window gets the Escape key.
    SetResizeLock(1);
    order->SendMessage(WM_ORDER_KEY_MBP, VK_ESCAPE, 0);
    // The book stays in front for the next level the user picks.
    if (CMDIChild* frame = GetParentFrame())
        frame->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
    return true;
}

void CMBP::CloseTask()
{
    // Escape goes to a visible order window before this window closes, and a frame whose visible
    // state is 3 stays open.
    if (HandEscToOrderWindow())
        return;
    if (CMDIChild* frame = GetParentFrame(); frame && frame->Placement().byVisibleState == 3)
        return;
    // The filter stops matching before the grids are cleared and the task closes.
    m_nToken = kNoToken;
    m_nBookType = -1;
    PublishRouteFilter();
    m_lCarryRefPrice = 0;
    ForgetMaster();
    ResetSecurityInfo();
    ClearAllGrids();
    CMDIChildView::CloseTask();
}

void CMBP::GetDefaultPlacement()
{
    CMDIChild* frame = GetParentFrame();
    if (!frame)
        return;
    const float X = gApp.m_fXFactor, Y = gApp.m_fYFactor;
    const int W = ScreenWidth();
    PLACEMENT_RECORD& p = frame->Placement();
    const int index = gApp.FindRegisteredWindow(kWindowType, this);
    // The second registered window sits to the right of the first: at screen width 1280 and factor
    // 1, the first spans 0 to 882 and the second 882 to 1764.
    const int left = index == 1 ? int(W - 398 * X) : 0;
    const int right = index == 1 ? int((W - 398 * X) * 2) : int(W - 398 * X);
    p.left = left;
    p.top = int(272 * Y);
    p.right = right;
    p.bottom = int(272 * Y + 208);
    // The width is fixed at the screen width less 410, and the height is kept between 50 and 203.
    p.nMinWidth = W - 410;
    p.nMinHeight = 50;
    p.nMaxWidth = W - 410;
    p.nMaxHeight = 203;
    kz::SetFixedPaneModes(p, 20, 1);
    SetCaption(QStringLiteral("Market By Price"));
    // No grid lines with highlighting on are also the defaults that ApplyThemeState restores.
    m_bGridLines = 0;
    m_bHighlight = 1;
    ApplyHighlightPairs();
}

QString CMBP::SettingsText(const QRect& r, bool caption, const QString& title) const
{
    QString layouts[2];
    m_pBuyGrid->GetColumnLayout(layouts[0]);
    m_pSellGrid->GetColumnLayout(layouts[1]);
    // Fields are joined by '|': the rectangle as left,top,right,bottom, the caption flag, the
    // title, the buy and sell heading flags, the two column layouts, grid lines and highlight. A
    // 390 by 200 rectangle at 10,20 starts "10,20,400,220|". An empty title is stored as a blank,
    // and the two-argument arg fills %9 and %10.
    return QStringLiteral("%1,%2,%3,%4|%5|%6|%7|%8|%9|%10|%11|%12|")
        .arg(r.left())
        .arg(r.top())
        .arg(r.left() + r.width())
        .arg(r.top() + r.height())
        .arg(caption ? 1 : 0)
        .arg(title.isEmpty() ? QStringLiteral(" ") : title)
        .arg(m_bHeaders ? 1 : 0)
        .arg(m_bSellHeader ? 1 : 0)
        .arg(layouts[0], layouts[1])
        .arg(m_bGridLines)
        .arg(m_bHighlight);
}

BOOL CMBP::SaveSettings(int index)
{
    CMDIChild* frame = GetParentFrame();
    // The frame's screen rectangle, as it would stand with the toolbar and the menu bar shown.
    QRect r = frame ? frame->GetWindowRect() : geometry();
    // The rectangle moves down by the toolbar's height when the toolbar is hidden, and by the menu
    // height when there is no menu.
    if (const CMdiHost* host = CMdiHost::Get()) {
        if (!host->IsToolbarVisible())
            r.translate(0, host->GetToolbarHeight());
        if (!host->HasMenu())
            r.translate(0, ScreenMetrics::Get().cyMenu);
    }
    const QString title = frame ? frame->windowTitle() : GetCaption();
    char name[32];
    std::snprintf(name, sizeof name, kz::reg::kMBPFmt, index);
    CAppRegistry registry(gApp);
    // A failed write shows a message and returns 0.
    if (registry.WriteUserSettingValue(QString::fromLatin1(name), SettingsText(r, HasCaption() != 0, title)) == 0) {
        kz::MessageBox(QStringLiteral("Couldn't store column settings!"));
        return 0;
    }
    return 1;
}

// The id is the task count plus 5000, so with two such windows open it is 5002.
int CMBP::GetWindowId() { return gApp.GetTaskCount(kWindowType) + 5000; }

void RegisterMBPView()
{
    // The factory makes a new CMBP for each window of this type.
    RegisterViewClass(CMBP::kWindowType, "CMBP", [] { return static_cast<CMDIChildView*>(new CMBP); });
}

// --- Frame lock, theme state and tooltips -------------------------------------------------------

void CMBP::SetResizeLock(u8 value)
{
    // Without a parent frame nothing is locked.
    if (CMDIChild* frame = GetParentFrame())
        frame->SetResizeLock(value);
}

bool CMBP::ShowsHeader(int gridId) const
{
    return gridId == BuyGrid ? m_bHeaders : gridId == SellGrid ? m_bSellHeader : false;
}

// Heading rows are shown with 5 or hidden with 0, and the layout is redone because the book tops
// depend on these flags.
void CMBP::SetHeaders(bool buy, bool sell)
{
    m_bHeaders = buy;
    m_bSellHeader = sell;
    m_pBuyGrid->ShowHeader(buy ? 5 : 0);
    m_pSellGrid->ShowHeader(sell ? 5 : 0);
    LayoutGrids();
}

u16 CMBP::GetSettingsBlock(void** block)
{
    // A null pointer returns 0. The layouts and caption are refreshed into members first, and the
    // four flags go in the order ApplySettingsBlock reads them.
    if (!block)
        return 0;
    m_pBuyGrid->GetColumnLayout(m_strBuyLayout);
    m_pSellGrid->GetColumnLayout(m_strSellLayout);
    m_strCaption = GetCaption();
    const uint32_t flags[4] = {m_bHeaders ? 1u : 0u, m_bSellHeader ? 1u : 0u, uint32_t(m_bGridLines),
                               uint32_t(m_bHighlight)};
    return depth::WriteThemeBlock(block, flags, m_strBuyLayout, m_strSellLayout, m_strCaption);
}

BOOL CMBP::ApplyThemeState(const void* block, std::size_t length)
{
    // A block shorter than 16 bytes is refused, and a null one restores the defaults.
    if (block && length < 16)
        return FALSE;
    if (!block) {
        // The window's defaults, as its default placement sets them.
        m_strBuyLayout.clear();
        m_strSellLayout.clear();
        m_strCaption = QStringLiteral("Market By Price");
        for (int c = 0; c < 3; ++c) {
            m_pBuyGrid->SetColumnWidth(c, m_nColumnWidths[0][c], 1);
            m_pSellGrid->SetColumnWidth(c, m_nColumnWidths[1][c], 1);
        }
        // The defaults turn headings and grid lines off and highlighting on. The saved widths come
        // back first, so a hidden column shows again.
        const uint32_t defaults[4] = {0, 0, 0, 1};
        ApplySettingsBlock(reinterpret_cast<const char*>(defaults), sizeof defaults);
        return TRUE;
    }
    ApplySettingsBlock(static_cast<const char*>(block), length);
    return TRUE;
}

void CMBP::ApplySettingsBlock(const char* block, std::size_t length)
{
    // The flags are seeded from the window's current state, so a call with no block re-applies
    // what the window holds.
    uint32_t flags[4] = {m_bHeaders ? 1u : 0u, m_bSellHeader ? 1u : 0u, uint32_t(m_bGridLines), uint32_t(m_bHighlight)};
    // Texts the block does not reach keep their values.
    QString* const texts[3] = {&m_strBuyLayout, &m_strSellLayout, &m_strCaption};
    depth::ReadThemeBlock(block, length, flags, texts);
    SetCaption(m_strCaption);
    bool buy = flags[0] != 0, sell = flags[1] != 0;
    // A narrow screen shows the headers whatever the theme says.
    if (gApp.m_fXFactor < 1.0f)
        buy = sell = true;
    SetHeaders(buy, sell);
    if (!m_strBuyLayout.isEmpty())
        m_pBuyGrid->ApplyColumnLayout(m_strBuyLayout);
    if (!m_strSellLayout.isEmpty())
        m_pSellGrid->ApplyColumnLayout(m_strSellLayout);
    // Any nonzero grid-line flag turns lines on, while highlighting needs exactly 1.
    m_bGridLines = flags[2] ? 1 : 0;
    for (CGridCtrl* g : {m_pBuyGrid, m_pSellGrid}) {
        g->SetHorzGridLines(m_bGridLines);
        g->SetVertGridLines(m_bGridLines);
    }
    m_bHighlight = flags[3] == 1 ? 1 : 0;
    ApplyHighlightPairs();
}

void CMBP::HideTask(int settingsBlock)
{
    // A theme hands its block through ApplyThemeState; here the window re-applies what it holds.
    ApplySettingsBlock(nullptr, 0);
    CMDIChildView::HideTask(settingsBlock);
    // Resize lock 1 is set and saved after the base has hidden the task.
    if (CMDIChild* frame = GetParentFrame())
        frame->SetAndSaveResizeLock(1);
}

void CMBP::SetToolTipTexts(int instrumentCode)
{
    struct Tip {
        int grid;
        int column;
        const char* text;
    };
    static constexpr Tip kTips[] = {
        {TitleGrid, 1, "Market Type"}, {TitleGrid, 2, "Instrument"}, {TitleGrid, 3, "Symbol"}, {TitleGrid, 4, "Series"},
        {ContractGrid, 1, "Expiry Date"}, {ContractGrid, 2, "Strike Price"}, {ContractGrid, 3, "Option Type"},
        {ContractGrid, 4, "Book Type"},
        {PriceGrid, 0, "Trading Status"}, {PriceGrid, 1, "Highest Trade Price"}, {PriceGrid, 2, "Lowest Trade Price"},
        {PriceGrid, 3, "Last Trade Price"}, {PriceGrid, 4, "Underlying Asset LTP"},
        {ChangeGrid, 0, "Net Change Indicator"}, {ChangeGrid, 1, "Percentage Change"},
        {ChangeGrid, 2, "Average Trade Price"}, {ChangeGrid, 3, "Total Traded Qty"}, {ChangeGrid, 4, "Total Traded Value"},
        {BuyTotalGrid, 0, "Carrying Cost for Best Buy"}, {BuyTotalGrid, 1, "Total Buy Order Qty"},
        {SellTotalGrid, 0, "Total Sell Order Qty"}, {SellTotalGrid, 1, "Carrying Cost for Best Sell"},
    };
    // The table is loaded only while the map is empty, so later calls adjust the entries earlier
    // ones left. After code 10 clears contract columns 1 to 3, code 60 restores only column 1, as
    // "Settlement Date".
    if (m_ToolTips.empty())
        for (const Tip& t : kTips)
            m_ToolTips[{t.grid, t.column}] = QString::fromLatin1(t.text);
    // Code 0, from an unknown instrument, keeps the texts as they stand.
    if (instrumentCode > 0 && instrumentCode < 51) {
        m_ToolTips[{TitleGrid, 4}] = QStringLiteral("Series");
        for (int c : {1, 2, 3})
            m_ToolTips[{ContractGrid, c}].clear();
        m_ToolTips[{ChangeGrid, 4}] = QStringLiteral("Total Traded Value");
        m_ToolTips[{SellTotalGrid, 1}].clear();
        m_ToolTips[{BuyTotalGrid, 0}].clear();
        m_ToolTips[{PriceGrid, 4}] = QStringLiteral("No Underlying Asset");
    } else if (instrumentCode >= 51) {
        m_ToolTips[{ContractGrid, 1}] = QStringLiteral("Settlement Date");
        m_ToolTips[{TitleGrid, 4}] = QStringLiteral("Series");
        for (int c : {2, 3})
            m_ToolTips[{ContractGrid, c}].clear();
        m_ToolTips[{PriceGrid, 4}] = QStringLiteral("No Underlying Asset");
    }
    RebuildToolTips();
}

QString CMBP::CellToolTip(int gridId, int column) const
{
    // A missing entry gives an empty string.
    const auto it = m_ToolTips.find({gridId, column});
    return it == m_ToolTips.end() ? QString() : it->second;
}

void CMBP::RebuildToolTips()
{
    // Each rebuild replaces the whole tip object, and the old one is destroyed with it.
    m_pTips = std::make_unique<CKovaPlusTip>();
    m_pTips->Create(this);
    unsigned id = 1;
    // Ids follow the map's order and advance for skipped entries too. Each tip covers the row-0
    // cell of its column, and entries with empty text get no tip.
    for (const auto& [key, text] : m_ToolTips) {
        CGridCtrl* g = Grid(key.first);
        if (g && !text.isEmpty())
            m_pTips->AddToolRect(g, text, g->GetVisibleCellRect(0, key.second, 0), id);
        ++id;
    }
}

void CMBP::mousePressEvent(QMouseEvent* e)
{
    // A press on the view clears both book selections and drops the contract grid's column-2 tip.
    CMDIChildView::mousePressEvent(e);
    m_pBuyGrid->SetCurrentRow(-1, 0);
    m_pSellGrid->SetCurrentRow(-1, 0);
    m_ToolTips[{ContractGrid, 2}].clear();
    RebuildToolTips();
}
