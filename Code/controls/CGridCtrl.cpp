// CGridCtrl: construction, options, colours, cells, rows and columns, layout strings.
#include "controls/CGridCtrl.h"

#include "controls/CGEdit.h"
#include "core/NotifyCodes.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStandardItemModel>
#include <algorithm>
#include <cinttypes>
#include <cstdlib>

using namespace kz::controls;

namespace {
constexpr int kDefaultRowHeight = 16;
constexpr int kDefaultColWidth = 72;
constexpr std::uint16_t kDefaultMargins = 0x0202;

// Decimal reading as the C library does it: leading blanks, a sign, digits; 0 for no number.
long long ReadLong(const QString& t)
{
    const QByteArray b = t.toLatin1();
    return std::strtoll(b.constData(), nullptr, 10);
}
} // namespace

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
    m_crHiText[0] = highlightText0;
    m_crHiBk[0] = highlightBk0;
    const QPalette pal = palette();
    m_crSelText = FromQColor(pal.color(QPalette::HighlightedText));
    m_crSelBk = FromQColor(pal.color(QPalette::Highlight));

    // Storage.
    GRIDCELL blank;
    blank.text = m_strBlank;
    m_Cells.assign(rows, std::vector<GRIDCELL>(columns, blank));
    m_RowHeights.assign(rows, kDefaultRowHeight);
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
    RebuildRowPos();
    RebuildColPos();
    RecomputeTotals();

    m_PendingTimer.setSingleShot(true);
    m_PendingTimer.setInterval(100);
    connect(&m_PendingTimer, &QTimer::timeout, this, [this] { OnPendingTimer(); });
    m_HoverTimer.setSingleShot(true);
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
    for (CGEdit*& e : m_Editors) {
        delete e;
        e = nullptr;
    }
    delete m_pBalloon;
}

void CGridCtrl::CreateHeader()
{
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
    m_bHeaderReentry = true;
    for (unsigned c = 0; c < m_nCols; ++c)
        m_pHeader->resizeSection(int(c), std::max(0, m_ColWidths[c] + VL()));
    m_bHeaderReentry = false;
    m_pHeader->setEnabled(Opt(GC_HEADERENABLED));
    m_pHeader->setVisible(Opt(GC_HEADER));
    m_pHeader->viewport()->installEventFilter(this);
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
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        const int req = ScrollRequestOf(action);
        const int pos = verticalScrollBar()->sliderPosition();
        if (req >= 0)
            OnVScroll(req, pos);
        verticalScrollBar()->setSliderPosition(m_nVScrollPos);
    });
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
    setFrameShape((style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
    setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    if (m_pFont)
        QWidget::setFont(*m_pFont);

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
    m_pHeader->setFixedHeight(std::max(15, QFontMetrics(f).height() + 4));
}

void CGridCtrl::RebuildRowPos()
{
    m_RowPosOf.assign(m_RowOrder.size(), -1);
    for (size_t p = 0; p < m_RowOrder.size(); ++p)
        if (unsigned(m_RowOrder[p]) < m_RowPosOf.size())
            m_RowPosOf[size_t(m_RowOrder[p])] = int(p);
}

void CGridCtrl::RebuildColPos()
{
    m_ColPosOf.assign(m_ColOrder.size(), -1);
    for (size_t p = 0; p < m_ColOrder.size(); ++p)
        if (unsigned(m_ColOrder[p]) < m_ColPosOf.size())
            m_ColPosOf[size_t(m_ColOrder[p])] = int(p);
}

void CGridCtrl::RecomputeTotals()
{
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
    const int last = m_ColPosOf.size() > size_t(m_nFirstScrollCol) ? m_ColPosOf[size_t(m_nFirstScrollCol)] : 0;
    int w = 0;
    for (int p = 0; p < last; ++p)
        w += m_ColWidths[size_t(m_ColOrder[size_t(p)])] + VL();
    m_nFrozenWidth = w;
}

LRESULT CGridCtrl::Notify(UINT code, int row, int col, int value, int value2)
{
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
    viewport()->update();
}

// ---- flags --------------------------------------------------------------------------------

int CGridCtrl::SetOpt(std::uint32_t bit, int on)
{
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
    m_nHoverTime = hoverTime > 0 ? hoverTime : 400;
    viewport()->setAttribute(Qt::WA_Hover, on != 0);
    m_bHoverRearm = 1;
    return prev;
}

int CGridCtrl::SetAutoRedraw(int on)
{
    const int prev = SetOpt(GC_AUTOREDRAW, on);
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
    if (!on)
        m_bFrameEmpty = true;
    AfterChange();
    return prev;
}

int CGridCtrl::SetVertGridLines(int on)
{
    const int prev = SetOpt(GC_VERTLINES, on);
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
    return std::min(std::max(height, QFontMetrics(GridFont()).height()), 0x7FFF);
}

std::uint8_t CGridCtrl::SetHighlightDuration(std::uint8_t n)
{
    const std::uint8_t p = m_nHighlightDuration;
    m_nHighlightDuration = n ? n : 1;
    return p;
}

void CGridCtrl::SetHighlightColorPair(COLORREF text, COLORREF bk, int index, COLORREF* oldText, COLORREF* oldBk)
{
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
    if (c.text != text) {
        c.text = text;
        c.textWidth = -1;
    }
    c.countdown = highlight ? m_nHighlightDuration : 0;
    CellChanged(row, col);
    return 1;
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
    if (out)
        *out = t.isEmpty() ? 0 : char(t.at(0).toLatin1());
    return 1;
}

int CGridCtrl::GetCellShort(int r, int c, std::int16_t* out) const
{
    if (!ValidCell(r, c))
        return 0;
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
    m_strBlank = text;
    const bool ok = ForRange(m_nRows, m_nCols, which, mode, [&](int r, int c) {
        auto& cell = m_Cells[size_t(r)][size_t(c)];
        cell.text = text;
        cell.textWidth = -1;
    });
    return ok ? prev : QString();
}

namespace {
int StyleOf(std::uint8_t state)
{
    if ((state & 0x3) == 0x2)
        return 6;
    if (state & 0x1)
        return 2;
    return 0;
}
std::uint8_t ApplyStyle(std::uint8_t state, int style)
{
    state &= std::uint8_t(~0x3);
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

long long CGridCtrl::SetCellBkColor(int r, int c, COLORREF col) { return ValidCell(r, c) ? (long long)SwapC(m_crBk, col) : -1; }
long long CGridCtrl::SetCellTextColor(int r, int c, COLORREF col) { return ValidCell(r, c) ? (long long)SwapC(m_crText, col) : -1; }
long long CGridCtrl::GetCellBkColor(int r, int c) const { return ValidCell(r, c) ? (long long)m_crBk : -1; }
long long CGridCtrl::GetCellTextColor(int r, int c) const { return ValidCell(r, c) ? (long long)m_crText : -1; }
int CGridCtrl::IsCellSelected(int r, int c) const
{
    return ValidCell(r, c) ? ((m_Cells[size_t(r)][size_t(c)].state & 0x80) ? 1 : 0) : -1;
}

int CGridCtrl::GetTopRowIndex() const { return unsigned(m_nTopRow) < m_nRows ? m_RowOrder[size_t(m_nTopRow)] : -1; }
int CGridCtrl::GetLeftColumnIndex() const { return unsigned(m_nLeftCol) < m_nCols ? m_ColOrder[size_t(m_nLeftCol)] : -1; }

int CGridCtrl::GetHeaderHeight() const
{
    return (m_pHeader && !m_pHeader->isHidden()) ? m_pHeader->height() : 0;
}

// ---- rows and columns ---------------------------------------------------------------------

int CGridCtrl::SetRowCount(int rowsIn)
{
    const unsigned rows = unsigned(std::max(0, rowsIn));
    const int prev = int(m_nRows);
    const int hl = HL();
    if (rows < m_nRows) {
        if (m_nEditRow >= int(rows))
            EndRowEdit(0);
        for (unsigned r = rows; r < m_nRows; ++r) {
            m_nTotalHeight -= m_RowHeights[r] + hl;
            m_RowOrder.erase(std::remove(m_RowOrder.begin(), m_RowOrder.end(), int(r)), m_RowOrder.end());
        }
        const int last = int(rows) - 1;
        if (m_nSelStartRow >= int(rows))
            m_nSelStartRow = last;
        if (m_nSelEndRow >= int(rows))
            m_nSelEndRow = last;
        if (m_nTopRow >= int(rows))
            m_nTopRow = std::max(0, last);
    }
    const unsigned old = m_nRows;
    const int fresh = FittedRowHeight(kDefaultRowHeight);
    m_RowHeights.resize(rows, std::int16_t(fresh));
    GRIDCELL blank;
    blank.text = m_strBlank;
    m_Cells.resize(rows, std::vector<GRIDCELL>(m_nCols, blank));
    m_RowSpans.resize(rows, -1);
    for (auto& slot : m_RowData)
        slot.resize(rows, 0);
    for (unsigned r = old; r < rows; ++r) {
        m_nTotalHeight += fresh + hl;
        m_RowOrder.push_back(int(r));
    }
    m_nRows = rows;
    RebuildRowPos();
    if (m_nCurRow >= int(m_nRows)) {
        if (m_nMarking == 1 && m_nRows > 0)
            SetCurrentRow(int(m_nRows) - 1, 1);
        else
            m_nCurRow = int(m_nRows) - 1;
    }
    UpdateScrollBars();
    AfterChange();
    return prev;
}

int CGridCtrl::SetColumnCount(int colsIn)
{
    const unsigned cols = unsigned(std::max(0, colsIn));
    const int prev = int(m_nCols);
    const int vl = VL();
    if (cols < m_nCols) {
        for (unsigned c = m_nCols; c-- > cols;) {
            m_nTotalWidth -= m_ColWidths[c] + vl;
            if (m_pHeaderModel && int(c) < m_pHeaderModel->columnCount())
                m_pHeaderModel->removeColumn(int(c));
            delete m_Editors[c];
            m_Editors[c] = nullptr;
            m_ColOrder.erase(std::remove(m_ColOrder.begin(), m_ColOrder.end(), int(c)), m_ColOrder.end());
        }
        const int last = int(cols) - 1;
        if (m_nSelStartCol >= int(cols))
            m_nSelStartCol = last;
        if (m_nSelEndCol >= int(cols))
            m_nSelEndCol = last;
        if (m_nSortCol >= int(cols))
            m_nSortCol = last;
        if (m_nLeftCol >= int(cols))
            m_nLeftCol = std::max(0, last);
    }
    const unsigned old = m_nCols;
    GRIDCELL blank;
    blank.text = m_strBlank;
    for (auto& row : m_Cells)
        row.resize(cols, blank);
    m_ColWidths.resize(cols, kDefaultColWidth);
    m_SavedWidths.resize(cols, 0);
    m_SortTypes.resize(cols, 0);
    m_Margins.resize(cols, kDefaultMargins);
    m_Editors.resize(cols, nullptr);
    for (unsigned c = old; c < cols; ++c) {
        m_nTotalWidth += kDefaultColWidth + vl;
        m_ColOrder.push_back(int(c));
    }
    m_nCols = cols;
    RebuildColPos();
    if (m_nCurCol >= int(m_nCols) && m_nCols > 0)
        SetCurrentColumn(int(m_nCols) - 1, 1);
    UpdateScrollBars();
    PositionHeader();
    AfterChange();
    return prev;
}

int CGridCtrl::SetRowHeight(int row, int height)
{
    if (unsigned(row) >= m_nRows)
        return -1;
    const int prev = m_RowHeights[size_t(row)];
    m_RowHeights[size_t(row)] = std::int16_t(FittedRowHeight(height));
    RecomputeTotals();
    UpdateScrollBars();
    AfterChange();
    return prev;
}

void CGridCtrl::SetHeaderSection(int col)
{
    if (!m_pHeader || col >= m_pHeader->count())
        return;
    // Setting the item makes the header report the change back; the flag keeps that inner
    // report from setting the item again.
    m_bHeaderReentry = true;
    m_pHeader->resizeSection(col, std::max(0, m_ColWidths[size_t(col)] + VL()));
    m_bHeaderReentry = false;
}

int CGridCtrl::SetColumnWidthPlain(int col, int width, int updateHeader)
{
    if (unsigned(col) >= m_nCols)
        return -1;
    const int prev = m_ColWidths[size_t(col)];
    m_ColWidths[size_t(col)] = std::int16_t(width);
    if (updateHeader)
        SetHeaderSection(col);
    RecomputeTotals();
    return prev;
}

int CGridCtrl::SetColumnWidth(int col, int width, int updateHeader)
{
    const int prev = SetColumnWidthPlain(col, width, updateHeader);
    if (prev == -1 && unsigned(col) >= m_nCols)
        return -1;
    if (!m_bFrozenScroll) {
        if (m_nMarking == 2)
            SetCurrentColumn(m_nCurCol, 1);
        else if (m_nMarking == 1)
            SetCurrentRow(m_nCurRow, 1);
        UpdateScrollBars();
        PositionHeader();
        AfterChange();
    }
    return prev;
}

int CGridCtrl::GetRowHeight(int row) const { return unsigned(row) < m_nRows ? m_RowHeights[size_t(row)] : -1; }
int CGridCtrl::GetColumnWidth(int col) const { return unsigned(col) < m_nCols ? m_ColWidths[size_t(col)] : -1; }

int CGridCtrl::MoveRow(int row, int position)
{
    if (unsigned(row) >= m_nRows || unsigned(position) >= m_nRows)
        return -1;
    const int old = m_RowPosOf[size_t(row)];
    if (old == position)
        return position;
    m_RowOrder.erase(m_RowOrder.begin() + old);
    m_RowOrder.insert(m_RowOrder.begin() + position, row);
    RebuildRowPos();
    ClearSelection();
    AfterChange();
    return old;
}

int CGridCtrl::MoveColumnPlain(int col, int position)
{
    if (unsigned(col) >= m_nCols || unsigned(position) >= m_nCols)
        return -1;
    const int old = m_ColPosOf[size_t(col)];
    if (old == position)
        return position;
    m_ColOrder.erase(m_ColOrder.begin() + old);
    m_ColOrder.insert(m_ColOrder.begin() + position, col);
    RebuildColPos();
    SyncHeaderOrder();
    return old;
}

int CGridCtrl::MoveColumn(int col, int position)
{
    const int old = MoveColumnPlain(col, position);
    if (old == -1 || old == position)
        return old;
    RecomputeFrozenWidth();
    if (m_nMarking == 2)
        SetCurrentColumn(m_nCurCol, 1);
    ClearSelection();
    AfterChange();
    return old;
}

void CGridCtrl::SyncHeaderOrder()
{
    if (!m_pHeader)
        return;
    m_bHeaderReentry = true;
    for (int p = 0; p < int(m_ColOrder.size()) && p < m_pHeader->count(); ++p) {
        const int logical = m_ColOrder[size_t(p)];
        if (logical >= m_pHeader->count())
            continue;
        const int v = m_pHeader->visualIndex(logical);
        if (v != p)
            m_pHeader->moveSection(v, p);
    }
    m_bHeaderReentry = false;
}

int CGridCtrl::GetRowPosition(int row) const { return unsigned(row) < m_nRows ? m_RowPosOf[size_t(row)] : -1; }
int CGridCtrl::GetColumnPosition(int col) const { return unsigned(col) < m_nCols ? m_ColPosOf[size_t(col)] : -1; }

int CGridCtrl::IsColumnOrderKeptFrom(int col) const
{
    if (unsigned(col) >= m_nCols || !m_pHeader)
        return 0;
    for (int p = col; p < m_pHeader->count(); ++p)
        if (m_pHeader->logicalIndex(p) < col)
            return 0;
    return 1;
}

QString CGridCtrl::SetColumnHeading(int col, const QString& text)
{
    if (unsigned(col) >= m_nCols || !m_pHeaderModel || col >= m_pHeaderModel->columnCount())
        return QString();
    const QString prev = GetColumnHeading(col);
    m_pHeaderModel->setHeaderData(col, Qt::Horizontal, text.left(255));
    return prev;
}

QString CGridCtrl::GetColumnHeading(int col) const
{
    if (unsigned(col) >= m_nCols || !m_pHeaderModel || col >= m_pHeaderModel->columnCount())
        return QString();
    return m_pHeaderModel->headerData(col, Qt::Horizontal).toString().left(255);
}

int CGridCtrl::SetColumnMargins(int col, int left, int right)
{
    if (unsigned(col) >= m_nCols)
        return 0;
    m_Margins[size_t(col)] = std::uint16_t(((left & 0xFF) << 8) | (right & 0xFF));
    return 1;
}

int CGridCtrl::GetColumnMargins(int col, int* left, int* right) const
{
    if (unsigned(col) >= m_nCols)
        return 0;
    if (left)
        *left = m_Margins[size_t(col)] >> 8;
    if (right)
        *right = m_Margins[size_t(col)] & 0xFF;
    return 1;
}

int CGridCtrl::SetRowSpanColumn(int row, int position)
{
    if (unsigned(row) >= m_nRows || (position != -1 && unsigned(position) >= m_nCols))
        return -1;
    const int prev = m_RowSpans[size_t(row)];
    m_RowSpans[size_t(row)] = std::int16_t(position);
    return prev;
}

int CGridCtrl::GetRowSpanColumn(int row) const { return unsigned(row) < m_nRows ? m_RowSpans[size_t(row)] : -1; }

int CGridCtrl::SetRowDataSlots(int count)
{
    if (count <= 0)
        return -1;
    const int prev = int(m_RowData.size());
    m_RowData.resize(size_t(count), std::vector<std::uint32_t>(m_nRows, 0));
    return prev;
}

long long CGridCtrl::SetRowData(int row, std::uint32_t value, int slot)
{
    if (unsigned(row) >= m_nRows || unsigned(slot) >= m_RowData.size())
        return -1;
    const std::uint32_t prev = m_RowData[size_t(slot)][size_t(row)];
    m_RowData[size_t(slot)][size_t(row)] = value;
    return prev;
}

long long CGridCtrl::GetRowData(int row, int slot) const
{
    if (unsigned(row) >= m_nRows || unsigned(slot) >= m_RowData.size())
        return -1;
    return m_RowData[size_t(slot)][size_t(row)];
}

int CGridCtrl::FindRowByData(std::uint32_t value, int start, int slot) const
{
    if (m_RowData.empty())
        return -1;
    if (unsigned(slot) >= m_RowData.size())
        slot = 0;
    if (unsigned(start) >= m_nRows)
        start = 0;
    for (unsigned r = unsigned(start); r < m_nRows; ++r)
        if (m_RowData[size_t(slot)][r] == value)
            return int(r);
    return -1;
}

int CGridCtrl::FindBlankRow(int col, int start, int step) const
{
    if (unsigned(col) >= m_nCols || unsigned(start) >= m_nRows || (step != 1 && step != -1))
        return -2;
    for (int p = start; p >= 0 && p < int(m_nRows); p += step)
        if (m_Cells[size_t(m_RowOrder[size_t(p)])][size_t(col)].text.isEmpty())
            return p;
    return -1;
}

int CGridCtrl::FindNonBlankRow(int col, int start, int step) const
{
    if (unsigned(col) >= m_nCols || unsigned(start) >= m_nRows || (step != 1 && step != -1))
        return -2;
    for (int p = start; p >= 0 && p < int(m_nRows); p += step)
        if (!m_Cells[size_t(m_RowOrder[size_t(p)])][size_t(col)].text.isEmpty())
            return p;
    return -1;
}

int CGridCtrl::AddKeyColumn(int col)
{
    if (unsigned(col) >= m_nCols)
        return -1;
    auto it = std::find(m_KeyColumns.begin(), m_KeyColumns.end(), unsigned(col));
    if (it != m_KeyColumns.end())
        return int(it - m_KeyColumns.begin());
    m_KeyColumns.push_back(unsigned(col));
    return int(m_KeyColumns.size()) - 1;
}

int CGridCtrl::RemoveKeyColumn(int col)
{
    auto it = std::find(m_KeyColumns.begin(), m_KeyColumns.end(), unsigned(col));
    if (unsigned(col) >= m_nCols || it == m_KeyColumns.end())
        return -1;
    const int idx = int(it - m_KeyColumns.begin());
    m_KeyColumns.erase(it);
    return idx;
}

void CGridCtrl::BuildRowKeyMap()
{
    m_RowKeyMap.clear();
    for (unsigned r = 0; r < m_nRows; ++r) {
        QString key;
        for (unsigned c : m_KeyColumns)
            if (c < m_nCols)
                key += m_Cells[r][c].text;
        m_RowKeyMap.insert(key, QString::number(r));
    }
}

int CGridCtrl::FindRowByKey(const QString& key) const
{
    auto it = m_RowKeyMap.find(key);
    return it == m_RowKeyMap.end() ? -1 : it->toInt();
}

int CGridCtrl::MeasureText(const QString& text) const
{
    return QFontMetrics(GridFont()).horizontalAdvance(text);
}

int CGridCtrl::HeadingFitWidth(int col) const
{
    if (unsigned(col) >= m_nCols)
        return 0;
    const QString heading = GetColumnHeading(col);
    if (heading.isEmpty())
        return 0;
    // The header draws its sections a line wider than the column, less its margin either side.
    const QFont f = m_pHeader ? m_pHeader->font() : GridFont();
    const int margin = m_pHeader ? m_pHeader->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_pHeader) : 4;
    int width = 0;
    const QFontMetrics fm(f);
    for (const QString& line : heading.split(QLatin1Char('\n')))
        width = std::max(width, fm.horizontalAdvance(line));
    return std::max(0, width + 2 * margin + 1 - VL());
}

int CGridCtrl::CellFitWidth(int col, const QString& text) const
{
    if (unsigned(col) >= m_nCols)
        return 0;
    int left = 0, right = 0;
    GetColumnMargins(col, &left, &right);
    return MeasureText(text) + left + right + 1;
}

int CGridCtrl::MeasureColumnText(int index, std::uint32_t flags) const
{
    const std::uint32_t mode = flags & 0x3;
    const bool chars = (flags & 0x80000000u) != 0;
    if (mode == 0)
        return 0;
    if (mode == 1 && unsigned(index) >= m_nRows)
        return -1;
    if (mode == 2 && unsigned(index) >= m_nCols)
        return -1;
    const QFontMetrics fm(GridFont());
    int best = 0;
    auto take = [&](const GRIDCELL& c) {
        best = std::max(best, chars ? int(c.text.size()) : CellTextWidth(c, fm));
    };
    if (mode == 1)
        for (unsigned c = 0; c < m_nCols; ++c)
            take(m_Cells[size_t(index)][c]);
    else if (mode == 2)
        for (unsigned r = 0; r < m_nRows; ++r)
            take(m_Cells[r][size_t(index)]);
    else
        for (const auto& row : m_Cells)
            for (const auto& c : row)
                take(c);
    return best;
}

int CGridCtrl::CellTextWidth(const GRIDCELL& c, const QFontMetrics& fm) const
{
    if (c.textWidth < 0)
        c.textWidth = std::int16_t(std::min(32767, fm.horizontalAdvance(c.text)));
    return c.textWidth;
}

int CGridCtrl::AutoSizeWidth(int col) const
{
    return MeasureColumnText(col, 2);
}

// ---- layout strings -----------------------------------------------------------------------

void CGridCtrl::GetColumnLayout(QString& out) const
{
    QStringList items;
    for (unsigned p = 0; p < m_nCols; ++p) {
        const int c = m_ColOrder[p];
        int w = m_ColWidths[size_t(c)];
        if (m_nFirstScrollCol && m_SavedWidths[size_t(c)] >= 0)
            w = m_SavedWidths[size_t(c)];
        items << QString("%1:%2").arg(c).arg(w);
    }
    out = items.join(',');
}

void CGridCtrl::GetRowLayout(QString& out) const
{
    QStringList items;
    for (unsigned p = 0; p < m_nRows; ++p) {
        const int r = m_RowOrder[p];
        items << QString("%1:%2").arg(r).arg(m_RowHeights[size_t(r)]);
    }
    out = items.join(',');
}

int CGridCtrl::ParseLayout(const QString& layout, int count, int defSize, std::vector<std::pair<int, int>>& items) const
{
    items.clear();
    if (layout.isEmpty()) {
        for (int i = 0; i < count; ++i)
            items.emplace_back(i, defSize);
        return 1;
    }
    const QStringList parts = layout.split(',');
    if (parts.size() != count)
        return 0;
    for (const QString& part : parts) {
        const int colon = part.indexOf(':');
        if (colon < 0)
            return 0;
        items.emplace_back(int(ReadLong(part.left(colon))), int(ReadLong(part.mid(colon + 1))));
    }
    return 1;
}

int CGridCtrl::ApplyColumnLayout(const QString& layout)
{
    std::vector<std::pair<int, int>> items;
    if (!ParseLayout(layout, int(m_nCols), kDefaultColWidth, items))
        return 0;
    OnHScroll(SB_LEFT, 0);
    for (int i = 0; i < int(items.size()); ++i) {
        MoveColumn(items[size_t(i)].first, i);
        SetColumnWidth(items[size_t(i)].first, items[size_t(i)].second, 1);
    }
    return 1;
}

int CGridCtrl::RestoreColumnLayout(const QString& layout)
{
    std::vector<std::pair<int, int>> items;
    if (!ParseLayout(layout, int(m_nCols), kDefaultColWidth, items))
        return 0;
    for (int i = 0; i < int(items.size()); ++i) {
        MoveColumnPlain(items[size_t(i)].first, i);
        SetColumnWidthPlain(items[size_t(i)].first, items[size_t(i)].second, 1);
    }
    return 1;
}

int CGridCtrl::RestoreRowLayout(const QString& layout)
{
    std::vector<std::pair<int, int>> items;
    if (!ParseLayout(layout, int(m_nRows), kDefaultRowHeight, items))
        return 0;
    for (int i = 0; i < int(items.size()); ++i) {
        MoveRow(items[size_t(i)].first, i);
        SetRowHeight(items[size_t(i)].first, items[size_t(i)].second);
    }
    return 1;
}
