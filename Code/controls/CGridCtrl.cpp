// CGridCtrl: construction, options, colours and cells (rows, columns and layout strings are in
// CGridCtrlRows.cpp).
#include "controls/CGridCtrl.h"
#include "controls/CGridCtrlDefaults.h"

#include "controls/CGEdit.h"
#include "core/NotifyCodes.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <algorithm>
#include <cinttypes>
#include <cstdlib>

using namespace kz::controls;

using namespace kz::controls::grid;

// Builds rows × columns cells, each a copy of a blank cell holding the blank text, plus default
// heights, widths and identity orders. It then wires the three timers and calls Create. The
// balloon, sort-confirm, own-scroll and type-ahead fields are set only when Create returns
// nonzero.
CGridCtrl::CGridCtrl(const QRect& rect, QWidget* parent, UINT id, UINT style, unsigned rows, unsigned columns,
                     QFont* font, COLORREF textColour, COLORREF bkColour, COLORREF highlightText0,
                     COLORREF highlightBk0, QString blankText, std::uint32_t options)
    : QAbstractScrollArea(parent)
    , m_nRows(rows)
    , m_nCols(columns)
    , m_pFont(font)
    , m_crText(textColour)
    , m_crBk(bkColour)
    , m_strBlank(std::move(blankText))
    , m_nOptions(options)
{
    setObjectName("Grid Control");
    // Only highlight pair 0 comes from the arguments; pairs 1 to 3 keep their initial values.
    m_crHiText[0] = highlightText0;
    m_crHiBk[0] = highlightBk0;
    // The selection colours are read from the palette once, here.
    const QPalette pal = palette();
    m_crSelText = FromQColor(pal.color(QPalette::HighlightedText));
    m_crSelBk = FromQColor(pal.color(QPalette::Highlight));

    // Storage.
    GRIDCELL blank;
    blank.text = m_strBlank;
    m_Cells.assign(rows, std::vector<GRIDCELL>(columns, blank));
    m_RowHeights.assign(rows, kDefaultRowHeight);
    // m_RowOrder[p] is the row index shown at display position p, so the identity order shows the
    // rows as stored.
    m_RowOrder.resize(rows);
    for (unsigned i = 0; i < rows; ++i)
        m_RowOrder[i] = int(i);
    m_RowSpans.assign(rows, -1);
    m_ColWidths.assign(columns, kDefaultColWidth);
    m_ColOrder.resize(columns);
    for (unsigned i = 0; i < columns; ++i)
        m_ColOrder[i] = int(i);
    m_SortTypes.assign(columns, 0);
    m_Margins.assign(columns, kDefaultMargins);
    m_Editors.assign(columns, nullptr);
    m_SavedWidths.assign(columns, 0);
    // The position tables must be built after the orders are filled. RecomputeTotals comes last
    // because its frozen-width step reads m_ColPosOf.
    RebuildRowPos();
    RebuildColPos();
    RecomputeTotals();

    m_FrameTimer.setSingleShot(true);
    m_FrameTimer.setTimerType(Qt::PreciseTimer);
    // When the frame timer fires, only the region gathered in m_FrameDirty is repainted, and the
    // region is then emptied for the next frame.
    connect(&m_FrameTimer, &QTimer::timeout, this, [this] {
        viewport()->update(m_FrameDirty);
        m_FrameDirty = QRegion();
    });
    m_PendingTimer.setSingleShot(true);
    m_PendingTimer.setInterval(100);
    connect(&m_PendingTimer, &QTimer::timeout, this, [this] { OnPendingTimer(); });
    m_HoverTimer.setSingleShot(true);
    // The hover option is checked again on timeout, so a hover pending when notification was
    // switched off reports nothing. row and col start at -1 and are passed on as HitTest leaves
    // them.
    connect(&m_HoverTimer, &QTimer::timeout, this, [this] {
        if (!Opt(GC_N_HOVER))
            return;
        int row = -1, col = -1;
        HitTest(m_HoverPoint.x(), m_HoverPoint.y(), &row, &col, nullptr, nullptr, 1);
        Notify(GridNotify::Hover, row, col, int(MouseKeyFlags(QApplication::mouseButtons(), QApplication::keyboardModifiers())), 0);
    });

    if (Create(rect, parent, id, style)) {
        m_pBalloon = nullptr;
        m_bSortConfirm = 0;
        m_bOwnHScroll = 1;
        m_bTypeAheadRepeat = 1;
    }
}

CGridCtrl::~CGridCtrl()
{
    // The column editors are owned here and deleted one by one. The header and its model are Qt
    // children and go with the widget.
    for (CGEdit*& e : m_Editors) {
        delete e;
        e = nullptr;
    }
    delete m_pBalloon;
}

void CGridCtrl::CreateHeader()
{
    // The model is parented to the grid. Each heading is set to an empty string so the header
    // shows no section numbers.
    m_pHeaderModel = new QStandardItemModel(0, int(m_nCols), this);
    // Headings start empty (the model would otherwise show section numbers).
    for (unsigned c = 0; c < m_nCols; ++c)
        m_pHeaderModel->setHeaderData(int(c), Qt::Horizontal, QString());
    m_pHeader = new QHeaderView(Qt::Horizontal, viewport());
    m_pHeader->setObjectName(QString::number(GRID_HEADER_ID));
    m_pHeader->setModel(m_pHeaderModel);
    m_pHeader->setMinimumSectionSize(0);
    m_pHeader->setStretchLastSection(false);
    m_pHeader->setSectionResizeMode(QHeaderView::Interactive);
    m_pHeader->setDefaultAlignment(Qt::AlignCenter);
    m_pHeader->setHighlightSections(false);
    m_pHeader->setSectionsClickable(true);
    m_pHeader->setSectionsMovable(Opt(GC_HEADERDRAG));
    m_pHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pHeader->setFocusPolicy(Qt::NoFocus);
    ApplyHeaderFont();
    // Each section is the column width plus the vertical line width, clamped at 0; a width of 80
    // with VL() of 1 gives 81. m_bHeaderReentry is raised only around these calls.
    m_bHeaderReentry = true;
    for (unsigned c = 0; c < m_nCols; ++c)
        m_pHeader->resizeSection(int(c), std::max(0, m_ColWidths[c] + VL()));
    m_bHeaderReentry = false;
    m_pHeader->setEnabled(Opt(GC_HEADERENABLED));
    m_pHeader->setVisible(Opt(GC_HEADER));
    // The filter routes the header viewport's events through the grid's own eventFilter.
    m_pHeader->viewport()->installEventFilter(this);
    // The signals are connected after the initial sizing, so those resizes never reach
    // HeaderSectionResized.
    connect(m_pHeader, &QHeaderView::sectionResized, this, &CGridCtrl::HeaderSectionResized);
    connect(m_pHeader, &QHeaderView::sectionMoved, this, &CGridCtrl::HeaderSectionMoved);
    connect(m_pHeader, &QHeaderView::sectionClicked, this, &CGridCtrl::HeaderClicked);
    connect(m_pHeader, &QHeaderView::sectionDoubleClicked, this, &CGridCtrl::HeaderDoubleClicked);
    connect(m_pHeader, &QHeaderView::sectionHandleDoubleClicked, this, &CGridCtrl::HeaderHandleDoubleClicked);
    connect(m_pHeader, &QHeaderView::customContextMenuRequested, this, &CGridCtrl::HeaderRightClick);
}

namespace {
// The scroll request of a scroll bar's action (the same numbers for both bars); -1 for none.
int ScrollRequestOf(int action)
{
    // Both bars use the same request numbers. Actions not listed here, such as SliderNoAction,
    // give -1, and the caller then skips the scroll.
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return -1;
    }
}
} // namespace

void CGridCtrl::ConnectScrollBars()
{
    // Qt has already moved sliderPosition for the action when this runs, so pos is the proposed
    // position. OnVScroll decides what happens. The slider is then put back to m_nVScrollPos, so
    // the bar shows the position the grid accepted.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        const int req = ScrollRequestOf(action);
        const int pos = verticalScrollBar()->sliderPosition();
        if (req >= 0)
            OnVScroll(req, pos);
        verticalScrollBar()->setSliderPosition(m_nVScrollPos);
    });
    // This is the same for the horizontal bar, passing false as OnHScroll's third argument.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        const int req = ScrollRequestOf(action);
        const int pos = horizontalScrollBar()->sliderPosition();
        if (req >= 0)
            OnHScroll(req, pos, false);
        horizontalScrollBar()->setSliderPosition(m_nHScrollPos);
    });
}

int CGridCtrl::Create(const QRect& rect, QWidget* parent, UINT id, UINT style)
{
    m_nId = id;
    setGeometry(rect);
    // WS_BORDER selects a box frame. WS_TABSTOP lets Tab reach the grid; without it the grid takes
    // focus only by click.
    setFrameShape((style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
    setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With WA_OpaquePaintEvent Qt does not clear the viewport first, so painting must cover every
    // pixel. Mouse tracking delivers moves without a button held.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    if (m_pFont)
        QWidget::setFont(*m_pFont);

    // The header must exist before m_bCreated is raised and before UpdateScrollBars and
    // PositionHeader run.
    CreateHeader();
    ConnectScrollBars();
    m_bCreated = true;
    UpdateScrollBars();
    PositionHeader();
    if (Opt(GC_N_HOVER))
        viewport()->setAttribute(Qt::WA_Hover);
    if (isHidden() && (style & WS_VISIBLE))
        show();
    return 1;
}

void CGridCtrl::ApplyHeaderFont()
{
    if (!m_pHeader)
        return;
    const QFont f = GridFont();
    m_pHeader->setFont(f);
    // The header is the font height plus 4, but never under 15 px. A 13 px font gives 17, and a 10
    // px font gives 15.
    m_pHeader->setFixedHeight(std::max(15, QFontMetrics(f).height() + 4));
}

void CGridCtrl::RebuildRowPos()
{
    // The generation count rises on every rebuild. m_RowPosOf is the inverse of m_RowOrder: an
    // order of {2,0,1} gives {1,2,0}. An out-of-range entry is skipped, and its slot stays -1.
    ++m_nRowGeneration;
    m_RowPosOf.assign(m_RowOrder.size(), -1);
    for (size_t p = 0; p < m_RowOrder.size(); ++p)
        if (unsigned(m_RowOrder[p]) < m_RowPosOf.size())
            m_RowPosOf[size_t(m_RowOrder[p])] = int(p);
}

void CGridCtrl::RebuildColPos()
{
    // This is the column counterpart of RebuildRowPos, without a generation count.
    m_ColPosOf.assign(m_ColOrder.size(), -1);
    for (size_t p = 0; p < m_ColOrder.size(); ++p)
        if (unsigned(m_ColOrder[p]) < m_ColPosOf.size())
            m_ColPosOf[size_t(m_ColOrder[p])] = int(p);
}

void CGridCtrl::RecomputeTotals()
{
    // Each row and each column counts one grid line. Three rows of 20 with HL() of 1 give a total
    // height of 63.
    const int hl = HL(), vl = VL();
    int h = 0;
    for (auto v : m_RowHeights)
        h += v + hl;
    int w = 0;
    for (auto v : m_ColWidths)
        w += v + vl;
    m_nTotalHeight = h;
    m_nTotalWidth = w;
    RecomputeFrozenWidth();
}

void CGridCtrl::RecomputeFrozenWidth()
{
    if (!m_nFirstScrollCol) {
        m_nFrozenWidth = 0;
        return;
    }
    // m_nFirstScrollCol is a column index. Its display position bounds the frozen area, which sums
    // width plus VL() for every column shown before it. If that column sits at position 1 and
    // position 0 holds a 50 px column with VL() 1, the frozen width is 51. An index outside the
    // table, or a position of -1, gives 0.
    const int last = m_ColPosOf.size() > size_t(m_nFirstScrollCol) ? m_ColPosOf[size_t(m_nFirstScrollCol)] : 0;
    int w = 0;
    for (int p = 0; p < last; ++p)
        w += m_ColWidths[size_t(m_ColOrder[size_t(p)])] + VL();
    m_nFrozenWidth = w;
}

LRESULT CGridCtrl::Notify(UINT code, int row, int col, int value, int value2)
{
    // The record is the grid's own member and is reused. SendNotify gets a pointer to it, so the
    // next Notify overwrites what a receiver saw. The return value is whatever SendNotify returns.
    m_Notify.hdr.hwndFrom = this;
    m_Notify.hdr.idFrom = m_nId;
    m_Notify.hdr.code = code;
    m_Notify.row = row;
    m_Notify.column = col;
    m_Notify.value = value;
    m_Notify.value2 = value2;
    return SendNotify(parentWidget(), m_nId, &m_Notify.hdr);
}

void CGridCtrl::AfterChange()
{
    // A full-viewport update; Qt merges repeated calls into one paint.
    viewport()->update();
}

// ---- flags --------------------------------------------------------------------------------

int CGridCtrl::SetOpt(std::uint32_t bit, int on)
{
    // The previous state is returned as Opt reads it. Any nonzero on sets the bit.
    const int prev = Opt(bit);
    if (on)
        m_nOptions |= bit;
    else
        m_nOptions &= ~bit;
    return prev;
}

int CGridCtrl::EnableHoverNotify(int on, int hoverTime)
{
    const int prev = SetOpt(GC_N_HOVER, on);
    // A non-positive time falls back to 400. The value is stored here and not applied to
    // m_HoverTimer.
    m_nHoverTime = hoverTime > 0 ? hoverTime : 400;
    viewport()->setAttribute(Qt::WA_Hover, on != 0);
    m_bHoverRearm = 1;
    return prev;
}

int CGridCtrl::SetAutoRedraw(int on)
{
    const int prev = SetOpt(GC_AUTOREDRAW, on);
    // Switching redraw on repaints at once; switching it off repaints nothing.
    if (on)
        AfterChange();
    return prev;
}

int CGridCtrl::EnableHeader(int on)
{
    const int prev = SetOpt(GC_HEADERENABLED, on);
    if (m_pHeader)
        m_pHeader->setEnabled(on != 0);
    return prev;
}

int CGridCtrl::EnableHeaderDrag(int on)
{
    const int prev = SetOpt(GC_HEADERDRAG, on);
    if (m_pHeader)
        m_pHeader->setSectionsMovable(on != 0);
    return prev;
}

int CGridCtrl::EnableRowDrag(int on)
{
    const int prev = SetOpt(GC_ROWDRAG, on);
    // Disabling during a drag cancels it: the drag row and target are cleared, the mouse grab is
    // released, and the grid is repainted.
    if (!on && m_nDragRow != -1) {
        m_nDragRow = -1;
        m_nDragTarget = -1;
        viewport()->releaseMouse();
        AfterChange();
    }
    return prev;
}

int CGridCtrl::SetShowCurrentRow(int on)
{
    const int prev = SetOpt(GC_CURRENTFRAME, on);
    // Switching the frame off marks it empty, so the repaint leaves no stale frame.
    if (!on)
        m_bFrameEmpty = true;
    AfterChange();
    return prev;
}

int CGridCtrl::SetVertGridLines(int on)
{
    const int prev = SetOpt(GC_VERTLINES, on);
    // Line settings feed HL() or VL(), which enter every row and column of the totals, so the
    // totals and scroll bars are rebuilt before the repaint.
    RecomputeTotals();
    UpdateScrollBars();
    AfterChange();
    return prev;
}

int CGridCtrl::SetHorzGridLines(int on)
{
    const int prev = SetOpt(GC_HORZLINES, on);
    RecomputeTotals();
    UpdateScrollBars();
    AfterChange();
    return prev;
}

int CGridCtrl::EnableScrolling(int on)
{
    const int prev = SetOpt(GC_SCROLLING, on);
    UpdateScrollBars();
    return prev;
}

int CGridCtrl::SetHeaderFitsColumns(int on)
{
    // The previous setting is returned; the header is placed again to match the new one.
    const int prev = Swap(m_bHeaderFitsColumns, on);
    PositionHeader();
    return prev;
}

void CGridCtrl::SetDividerPostFlag(int flag)
{
    m_bOwnHScroll = flag;
    UpdateScrollBars();
}

// ---- colours ------------------------------------------------------------------------------

COLORREF CGridCtrl::SetTextColor(COLORREF c, int, int) { return SwapC(m_crText, c); }
COLORREF CGridCtrl::SetBkColor(COLORREF c, int, int) { return SwapC(m_crBk, c); }

COLORREF CGridCtrl::SetCurrentRowBkColor(COLORREF c)
{
    const COLORREF p = SwapC(m_crCurBk, c);
    AfterChange();
    return p;
}

COLORREF CGridCtrl::SetCurrentRowTextColor(COLORREF c)
{
    const COLORREF p = SwapC(m_crCurText, c);
    AfterChange();
    return p;
}

COLORREF CGridCtrl::SetGridLineColor(COLORREF c, int redraw)
{
    const COLORREF p = SwapC(m_crGridLine, c);
    // The grid repaints only when redraw is exactly 1.
    if (redraw == 1)
        AfterChange();
    return p;
}

int CGridCtrl::SetHorzLineWidth(int w)
{
    const int p = Swap(m_nHLineWidth, w);
    RecomputeTotals();
    UpdateScrollBars();
    AfterChange();
    return p;
}

int CGridCtrl::SetVertLineWidth(int w)
{
    const int p = Swap(m_nVLineWidth, w);
    RecomputeTotals();
    UpdateScrollBars();
    AfterChange();
    return p;
}

QFont* CGridCtrl::SetFont(QFont* f)
{
    // The grid keeps the font pointer without owning it and hands back the previous one. Every
    // cached text width is reset to -1 so the text is measured again.
    QFont* p = m_pFont;
    m_pFont = f;
    for (auto& row : m_Cells)
        for (auto& c : row)
            c.textWidth = -1;
    // Rows set for a smaller font grow to a line of this one.
    bool grown = false;
    for (auto& h : m_RowHeights) {
        const int fitted = FittedRowHeight(h);
        grown = grown || fitted != h;
        h = std::int16_t(fitted);
    }
    if (grown) {
        RecomputeTotals();
        UpdateScrollBars();
    }
    return p;
}

int CGridCtrl::FittedRowHeight(int height) const
{
    // A row of no height is a hidden row and stays one.
    if (height <= 0)
        return height;
    // A positive height is raised to at least one font line and capped at 0x7FFF to fit the int16
    // it is stored in. With a 16 px line, 12 becomes 16, 20 stays 20, and 0 stays 0.
    return std::min(std::max(height, QFontMetrics(GridFont()).height()), 0x7FFF);
}

std::uint8_t CGridCtrl::SetHighlightDuration(std::uint8_t n)
{
    const std::uint8_t p = m_nHighlightDuration;
    // A duration of zero is stored as 1.
    m_nHighlightDuration = n ? n : 1;
    return p;
}

void CGridCtrl::SetHighlightColorPair(COLORREF text, COLORREF bk, int index, COLORREF* oldText, COLORREF* oldBk)
{
    // Pairs 0 to 3 exist. An out-of-range index changes nothing and leaves the out parameters
    // untouched.
    if (unsigned(index) >= 4)
        return;
    if (oldText)
        *oldText = m_crHiText[index];
    if (oldBk)
        *oldBk = m_crHiBk[index];
    m_crHiText[index] = text;
    m_crHiBk[index] = bk;
}

namespace {
template <class F>
bool ForRange(unsigned rows, unsigned cols, int which, int mode, F f)
{
    // Mode 1 visits one row, mode 2 one column, and mode 3 every cell; any other mode gives false.
    // A negative which becomes a large unsigned value and fails the bound. With 5 rows and 3
    // columns, mode 1 with which 2 visits (2,0), (2,1) and (2,2).
    if (mode == 1) {
        if (unsigned(which) >= rows)
            return false;
        for (unsigned c = 0; c < cols; ++c)
            f(which, int(c));
    } else if (mode == 2) {
        if (unsigned(which) >= cols)
            return false;
        for (unsigned r = 0; r < rows; ++r)
            f(int(r), which);
    } else if (mode == 3) {
        for (unsigned r = 0; r < rows; ++r)
            for (unsigned c = 0; c < cols; ++c)
                f(int(r), int(c));
    } else {
        return false;
    }
    return true;
}
} // namespace

long long CGridCtrl::SetHighlightTextColor(COLORREF c, int index, int which, int mode)
{
    if (unsigned(index) >= 4)
        return -1;
    const COLORREF prev = m_crHiText[index];
    // A cell's colour byte holds the text pair index in its high nibble and the background pair
    // index in its low one. The pair's colour is replaced even when the range is refused and -1 is
    // returned.
    m_crHiText[index] = c;
    const bool ok = ForRange(m_nRows, m_nCols, which, mode, [&](int r, int col) {
        auto& cell = m_Cells[size_t(r)][size_t(col)];
        cell.colour = std::uint8_t((cell.colour & 0x0F) | (index << 4));
    });
    return ok ? (long long)prev : -1;
}

long long CGridCtrl::SetHighlightBkColor(COLORREF c, int index, int which, int mode)
{
    if (unsigned(index) >= 4)
        return -1;
    const COLORREF prev = m_crHiBk[index];
    m_crHiBk[index] = c;
    const bool ok = ForRange(m_nRows, m_nCols, which, mode, [&](int r, int col) {
        auto& cell = m_Cells[size_t(r)][size_t(col)];
        cell.colour = std::uint8_t((cell.colour & 0xF0) | index);
    });
    return ok ? (long long)prev : -1;
}

long long CGridCtrl::GetHighlightTextColor(int index) const { return unsigned(index) < 4 ? (long long)m_crHiText[index] : -1; }
long long CGridCtrl::GetHighlightBkColor(int index) const { return unsigned(index) < 4 ? (long long)m_crHiBk[index] : -1; }

void CGridCtrl::GetHighlightColorPair(COLORREF* text, COLORREF* bk, int index) const
{
    if (unsigned(index) >= 4)
        return;
    if (text)
        *text = m_crHiText[index];
    if (bk)
        *bk = m_crHiBk[index];
}

// ---- cells --------------------------------------------------------------------------------

int CGridCtrl::SetCellText(int row, int col, const QString& text, int highlight)
{
    if (!ValidCell(row, col))
        return 0;
    GRIDCELL& c = m_Cells[size_t(row)][size_t(col)];
    // The width cache and the figure are dropped only when the text really changes. The countdown
    // is set, and CellChanged runs, either way.
    if (c.text != text) {
        c.text = text;
        c.textWidth = -1;
        c.hasFigure = 0;
    }
    c.countdown = highlight ? m_nHighlightDuration : 0;
    CellChanged(row, col);
    return 1;
}

int CGridCtrl::SetCellTextFigure(int row, int col, const QString& text, std::int64_t figure, int highlight)
{
    // The figure must be set after the text, since a new text clears hasFigure.
    if (!SetCellText(row, col, text, highlight))
        return 0;
    SetCellFigure(row, col, figure);
    return 1;
}

bool CGridCtrl::GetCellFigure(int row, int col, std::int64_t& out) const
{
    if (!ValidCell(row, col))
        return false;
    const GRIDCELL& c = m_Cells[size_t(row)][size_t(col)];
    // A cell whose text was set without a figure reports none, and out is left as it was.
    if (!c.hasFigure)
        return false;
    out = c.figure;
    return true;
}

void CGridCtrl::SetCellFigure(int row, int col, std::int64_t figure)
{
    if (!ValidCell(row, col))
        return;
    GRIDCELL& c = m_Cells[size_t(row)][size_t(col)];
    c.figure = figure;
    c.hasFigure = 1;
}

int CGridCtrl::SetCellChar(int r, int c, char v, int h) { return SetCellText(r, c, QString(QChar::fromLatin1(v)), h); }
int CGridCtrl::SetCellShort(int r, int c, std::int16_t v, int h) { return SetCellText(r, c, QString::number(v), h); }
int CGridCtrl::SetCellUShort(int r, int c, std::uint16_t v, int h) { return SetCellText(r, c, QString::number(v), h); }
int CGridCtrl::SetCellInt(int r, int c, std::int32_t v, int h) { return SetCellText(r, c, QString::number(v), h); }
int CGridCtrl::SetCellUInt(int r, int c, std::uint32_t v, int h) { return SetCellText(r, c, QString::number(v), h); }
int CGridCtrl::SetCellLong(int r, int c, std::int32_t v, int h) { return SetCellText(r, c, QString::number(v), h); }
int CGridCtrl::SetCellULong(int r, int c, std::uint32_t v, int h) { return SetCellText(r, c, QString::number(v), h); }
int CGridCtrl::SetCellInt64(int r, int c, std::int64_t v, int h) { return SetCellText(r, c, QString::number(v), h); }

int CGridCtrl::SetCellDouble(int r, int c, double v, int h, int decimals)
{
    // A negative count means 2 decimals, and counts above 60 are cut to 60. For example, 3.14159
    // with -1 gives "3.14".
    if (decimals < 0)
        decimals = 2;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", std::min(decimals, 60), v);
    return SetCellText(r, c, QString::fromLatin1(buf), h);
}

int CGridCtrl::GetCellChar(int r, int c, char* out) const
{
    if (!ValidCell(r, c))
        return 0;
    const QString& t = m_Cells[size_t(r)][size_t(c)].text;
    // An empty cell reads as 0.
    if (out)
        *out = t.isEmpty() ? 0 : char(t.at(0).toLatin1());
    return 1;
}

int CGridCtrl::GetCellShort(int r, int c, std::int16_t* out) const
{
    if (!ValidCell(r, c))
        return 0;
    // ReadLong's result is narrowed by plain casts, so 70000 becomes 4464 in an int16.
    if (out)
        *out = std::int16_t(int(ReadLong(m_Cells[size_t(r)][size_t(c)].text)));
    return 1;
}

int CGridCtrl::GetCellUShort(int r, int c, std::uint16_t* out) const
{
    if (!ValidCell(r, c))
        return 0;
    if (out)
        *out = std::uint16_t(int(ReadLong(m_Cells[size_t(r)][size_t(c)].text)));
    return 1;
}

int CGridCtrl::GetCellInt(int r, int c, std::int32_t* out) const
{
    if (!ValidCell(r, c))
        return 0;
    if (out)
        *out = std::int32_t(ReadLong(m_Cells[size_t(r)][size_t(c)].text));
    return 1;
}

int CGridCtrl::GetCellUInt(int r, int c, std::uint32_t* out) const
{
    if (!ValidCell(r, c))
        return 0;
    if (out)
        *out = std::uint32_t(ReadLong(m_Cells[size_t(r)][size_t(c)].text));
    return 1;
}

int CGridCtrl::GetCellLong(int r, int c, std::int32_t* out) const { return GetCellInt(r, c, out); }
int CGridCtrl::GetCellULong(int r, int c, std::uint32_t* out) const { return GetCellUInt(r, c, out); }

int CGridCtrl::GetCellDouble(int r, int c, double* out) const
{
    if (!ValidCell(r, c))
        return 0;
    if (out) {
        // The Latin-1 bytes are parsed with strtod; text that does not start with a number reads
        // as 0.0.
        const QByteArray b = m_Cells[size_t(r)][size_t(c)].text.toLatin1();
        *out = std::strtod(b.constData(), nullptr);
    }
    return 1;
}

int CGridCtrl::GetCellInt64(int r, int c, std::int64_t* out) const
{
    if (!ValidCell(r, c))
        return 0;
    if (out)
        *out = std::int64_t(ReadLong(m_Cells[size_t(r)][size_t(c)].text));
    return 1;
}

QString CGridCtrl::GetCellText(int r, int c) const
{
    return ValidCell(r, c) ? m_Cells[size_t(r)][size_t(c)].text : QString();
}

QString CGridCtrl::ClearCells(const QString& text, int which, int mode)
{
    const QString prev = m_strBlank;
    // The blank text is replaced even when the range is refused. The previous blank text is
    // returned on success, and an empty string otherwise. Countdowns and colour indices are left
    // alone.
    m_strBlank = text;
    const bool ok = ForRange(m_nRows, m_nCols, which, mode, [&](int r, int c) {
        auto& cell = m_Cells[size_t(r)][size_t(c)];
        cell.text = text;
        cell.textWidth = -1;
        cell.hasFigure = 0;
    });
    return ok ? prev : QString();
}

namespace {
int StyleOf(std::uint8_t state)
{
    // Bits 0 and 1 of the state hold the alignment: 0x2 reads as 6, and 0x1 or 0x3 read as 2.
    // Otherwise it reads as 0.
    if ((state & 0x3) == 0x2)
        return 6;
    if (state & 0x1)
        return 2;
    return 0;
}
std::uint8_t ApplyStyle(std::uint8_t state, int style)
{
    state &= std::uint8_t(~0x3);
    // Style 6 stores 0x2 and style 2 stores 0x1; these read back as 6 and 2. Any style without
    // 0x2, such as 4, clears the bits and reads back as 0.
    if ((style & 0x2) && (style & 0x4))
        state |= 0x2;
    else if (style & 0x2)
        state |= 0x1;
    return state;
}
} // namespace

int CGridCtrl::SetCellAlignment(int r, int c, int style)
{
    if (!ValidCell(r, c))
        return -1;
    auto& cell = m_Cells[size_t(r)][size_t(c)];
    const int prev = StyleOf(cell.state);
    cell.state = ApplyStyle(cell.state, style);
    return prev;
}

int CGridCtrl::GetCellAlignment(int r, int c) const
{
    return ValidCell(r, c) ? StyleOf(m_Cells[size_t(r)][size_t(c)].state) : -1;
}

int CGridCtrl::SetRangeAlignment(int which, int style, int mode)
{
    // A negative which is refused unless the whole grid is meant.
    if (which < 0 && mode != 3)
        return 0;
    return ForRange(m_nRows, m_nCols, which, mode, [&](int r, int c) {
        auto& cell = m_Cells[size_t(r)][size_t(c)];
        cell.state = ApplyStyle(cell.state, style);
    }) ? 1 : 0;
}

int CGridCtrl::SetCellHighlight(int r, int c, int on)
{
    if (!ValidCell(r, c))
        return -1;
    auto& cell = m_Cells[size_t(r)][size_t(c)];
    // The return value says whether the cell was highlighted before. Switching on restarts the
    // countdown at the grid's duration.
    const int was = cell.countdown > 0;
    cell.countdown = on ? m_nHighlightDuration : 0;
    return was;
}

int CGridCtrl::SetCellHighlightCount(int r, int c, int n)
{
    if (!ValidCell(r, c))
        return -1;
    auto& cell = m_Cells[size_t(r)][size_t(c)];
    const int prev = cell.countdown;
    // The count is stored as one byte, so 300 becomes 44.
    cell.countdown = std::uint8_t(n);
    return prev;
}

int CGridCtrl::GetCellHighlightCount(int r, int c) const { return ValidCell(r, c) ? m_Cells[size_t(r)][size_t(c)].countdown : -1; }
int CGridCtrl::IsCellHighlighted(int r, int c) const
{
    return ValidCell(r, c) ? (m_Cells[size_t(r)][size_t(c)].countdown > 0 ? 1 : 0) : -1;
}

long long CGridCtrl::SetCellHighlightBk(int r, int c, int index)
{
    if (!ValidCell(r, c) || unsigned(index) >= 4)
        return -1;
    auto& cell = m_Cells[size_t(r)][size_t(c)];
    // An index above 3 in the nibble is reported as pair 0. The return value is the colour of the
    // cell's previous pair.
    const int prevIdx = cell.colour & 0x0F;
    cell.colour = std::uint8_t((cell.colour & 0xF0) | index);
    return (long long)m_crHiBk[prevIdx > 3 ? 0 : prevIdx];
}

long long CGridCtrl::SetCellHighlightText(int r, int c, int index)
{
    if (!ValidCell(r, c) || unsigned(index) >= 4)
        return -1;
    auto& cell = m_Cells[size_t(r)][size_t(c)];
    const int prevIdx = cell.colour >> 4;
    cell.colour = std::uint8_t((cell.colour & 0x0F) | (index << 4));
    return (long long)m_crHiText[prevIdx > 3 ? 0 : prevIdx];
}

int CGridCtrl::SetCellHighlightColors(int r, int c, int index)
{
    // Both halves always run, and the result is 1 only when both succeeded.
    const bool a = SetCellHighlightBk(r, c, index) != -1;
    const bool b = SetCellHighlightText(r, c, index) != -1;
    return a && b ? 1 : 0;
}

long long CGridCtrl::GetCellHighlightBk(int r, int c) const
{
    if (!ValidCell(r, c))
        return -1;
    const int i = m_Cells[size_t(r)][size_t(c)].colour & 0x0F;
    return (long long)m_crHiBk[i > 3 ? 0 : i];
}

long long CGridCtrl::GetCellHighlightText(int r, int c) const
{
    if (!ValidCell(r, c))
        return -1;
    const int i = m_Cells[size_t(r)][size_t(c)].colour >> 4;
    return (long long)m_crHiText[i > 3 ? 0 : i];
}

// These read and swap the grid-wide colours; r and c only have to name a valid cell.
long long CGridCtrl::SetCellBkColor(int r, int c, COLORREF col) { return ValidCell(r, c) ? (long long)SwapC(m_crBk, col) : -1; }
long long CGridCtrl::SetCellTextColor(int r, int c, COLORREF col) { return ValidCell(r, c) ? (long long)SwapC(m_crText, col) : -1; }
long long CGridCtrl::GetCellBkColor(int r, int c) const { return ValidCell(r, c) ? (long long)m_crBk : -1; }
long long CGridCtrl::GetCellTextColor(int r, int c) const { return ValidCell(r, c) ? (long long)m_crText : -1; }
int CGridCtrl::IsCellSelected(int r, int c) const
{
    // Bit 0x80 of the state is the selection mark.
    return ValidCell(r, c) ? ((m_Cells[size_t(r)][size_t(c)].state & 0x80) ? 1 : 0) : -1;
}

// The top row and left column are display positions, mapped here to the row or column index shown
// there, or -1 when out of range.
int CGridCtrl::GetTopRowIndex() const { return unsigned(m_nTopRow) < m_nRows ? m_RowOrder[size_t(m_nTopRow)] : -1; }
int CGridCtrl::GetLeftColumnIndex() const { return unsigned(m_nLeftCol) < m_nCols ? m_ColOrder[size_t(m_nLeftCol)] : -1; }

int CGridCtrl::GetHeaderHeight() const
{
    // A hidden or absent header counts as height 0.
    return (m_pHeader && !m_pHeader->isHidden()) ? m_pHeader->height() : 0;
}
