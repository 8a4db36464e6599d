// CGridCtrl: scrolling by whole rows and columns, the scroll bars, the header's position and
// frozen columns. The scroll bars only mirror the top row and left column in pixels.
#include "controls/CGridCtrl.h"
#include "core/NotifyCodes.h"

#include <QHeaderView>
#include <QMetaObject>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

using namespace kz::controls;

namespace {
// Message id posted to the owner in OnHScroll, with the request in the low 16 bits of the first
// parameter and the thumb position in the high 16 bits.
constexpr UINT kWM_HSCROLL = 0x0114;

// Rows and columns are walked alike; step(i) is the pixels of the line at position i.
template <class Step>
int WalkWithin(Step step, int from, int dir, int room, int stop)
{
    // Starting at from, adds one line at a time in direction dir until the next line would
    // overflow room or stop is reached, and returns the position reached. For dir > 0 this is the
    // first position that did not fit. For example, with heights 20, 20, 20 and room 50, walking
    // from 0 to stop 3 gives 20, then 40, then 60 > 50, so it returns 2.
    int used = 0;
    int i = from;
    while (dir > 0 ? i < stop : i > stop) {
        // Walking backwards, position i is preceded by line i - 1, so that is the one measured
        // before stepping onto it.
        const int pixels = step(dir > 0 ? i : i - 1);
        // The test is strictly greater, so a line that fills the remaining room exactly still
        // counts as fitting.
        if (used + pixels > room)
            break;
        used += pixels;
        i += dir;
    }
    return i;
}
} // namespace

// Row positions here are display positions; RowStep gives the pixel height of each, so callers use
// this to turn pixel room into a row count.
int CGridCtrl::WalkRowsWithin(int from, int dir, int room, int stop) const
{
    return WalkWithin([this](int p) { return RowStep(p); }, from, dir, room, stop);
}

int CGridCtrl::WalkColsWithin(int from, int dir, int room, int stop) const
{
    return WalkWithin([this](int q) { return ColStep(q); }, from, dir, room, stop);
}

int CGridCtrl::LastVisibleRowPos() const
{
    if (m_nRows == 0)
        return -1;
    // A row that ends exactly on the edge is visible, unlike when paging (see PageRowRoom).
    const int room = ClientHeight() - GetHeaderHeight() - HBarRoom();
    const int p = WalkRowsWithin(m_nTopRow, 1, room, int(m_nRows));
    // When even the top row is taller than the room, the walk returns m_nTopRow itself and p - 1
    // lies above it; the clamp then reports the top row. For example, with top row 5, rows of 20
    // and room 50, p is 7 and the result is 6.
    return std::max(m_nTopRow, std::min(int(m_nRows) - 1, p - 1));
}

int CGridCtrl::LastVisibleColPos() const
{
    if (m_nCols == 0)
        return -1;
    // Columns get the client width less the vertical bar's room; no header height is taken off
    // here.
    const int q = WalkColsWithin(m_nLeftCol, 1, ClientWidth() - VBarRoom(), int(m_nCols));
    return std::max(m_nLeftCol, std::min(int(m_nCols) - 1, q - 1));
}

// This is one pixel less than the room LastVisibleRowPos uses, so a row ending exactly on the edge
// does not count as fitting when a page or line step is measured.
int CGridCtrl::PageRowRoom() const
{
    return ClientHeight() - GetHeaderHeight() - HBarRoom() - 1;
}

int CGridCtrl::PageColRoom() const
{
    return ClientWidth() - VBarRoom() - 1;
}

// bar 1 is the vertical bar, 0 the horizontal and 3 both; any other value changes nothing.
// m_nScrollBarState keeps bit 1 for the vertical bar and bit 2 for the horizontal one.
void CGridCtrl::ShowScrollBars(int bar, int show)
{
    if (bar == 1 || bar == 3) {
        setVerticalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        m_nScrollBarState = show ? (m_nScrollBarState | 1) : (m_nScrollBarState & ~1);
    }
    if (bar == 0 || bar == 3) {
        setHorizontalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        m_nScrollBarState = show ? (m_nScrollBarState | 2) : (m_nScrollBarState & ~2);
    }
}

void CGridCtrl::UpdateScrollBars()
{
    if (!m_bCreated || m_bInScrollUpdate)
        return;
    // Showing or hiding a bar resizes the viewport, which asks for this again: decide both bars
    // first, apply them once, and ignore the nested request.
    m_bInScrollUpdate = true;
    // The bar rooms are added back so that both bars are decided from the size the view would have
    // without them.
    const int cw = ClientWidth() + VBarRoom();
    const int ch = ClientHeight() + HBarRoom() - GetHeaderHeight();
    // With no usable area, or with scrolling switched off, both bars are hidden and both maxima
    // are zeroed, so the line and page handlers find nothing to scroll.
    if (cw <= 0 || ch <= 0 || !Opt(GC_SCROLLING)) {
        ShowScrollBars(3, 0);
        m_nVScrollMax = m_nHScrollMax = 0;
        m_bInScrollUpdate = false;
        return;
    }
    // One pixel is added to each bar's hinted thickness.
    const int vbar = verticalScrollBar()->sizeHint().width() + 1;
    const int hbar = horizontalScrollBar()->sizeHint().height() + 1;
    int viewW = cw - m_nFrozenWidth;
    int viewH = ch;
    const int contentW = m_nTotalWidth - m_nFrozenWidth;
    const int contentH = m_nTotalHeight;
    // The vertical bar is decided first and narrows the view. The horizontal test then uses the
    // narrower width, and wantV is re-tested against the shortened height, so a horizontal bar can
    // also bring in the vertical one.
    if (contentH > viewH)
        viewW -= vbar;
    if (contentW > viewW)
        viewH -= hbar;
    const bool wantV = contentH > viewH;
    // The vertical maximum is in pixels: content height minus one.
    m_nVScrollMax = wantV ? contentH - 1 : 0;
    bool wantH = IsHorzScrollBarShown();
    bool skipH = false;
    // While columns are frozen and the scrollable part fits, the horizontal bar keeps its current
    // shown state and its range is left untouched (skipH).
    if (contentW <= viewW) {
        if (m_nFirstScrollCol)
            skipH = true;
        else {
            wantH = false;
            m_nHScrollMax = 0;
        }
    } else {
        wantH = true;
        m_nHScrollMax = contentW - 1;
    }
    // When the grid does not own horizontal scrolling, its own bar stays hidden and disabled;
    // OnHScroll forwards grid-started requests to the parent instead.
    if (!m_bOwnHScroll) {
        wantH = false;
        horizontalScrollBar()->setEnabled(false);
    }
    // Shown state is only changed when it differs, because each change resizes the viewport.
    if (wantV != bool(IsVertScrollBarShown()))
        ShowScrollBars(1, wantV);
    if (wantH != bool(IsHorzScrollBarShown()))
        ShowScrollBars(0, wantH);
    if (!skipH) {
        int hmax = m_nHScrollMax;
        // With frozen columns the range spans every column at its full width. A column collapsed
        // by scrolling has its real width in m_SavedWidths, and each column adds one grid line of
        // VL() pixels. The result is never smaller than the view width.
        if (m_nFirstScrollCol) {
            int all = 0;
            for (unsigned c = 0; c < m_nCols; ++c) {
                const int w = m_SavedWidths[c] >= 0 ? m_SavedWidths[c] : m_ColWidths[c];
                all += w + VL();
            }
            hmax = std::max(all, viewW);
        }
        // The bar's maximum is hmax - page + 1. For example, 1000 pixels of content gives hmax
        // 999; with a 400-pixel view that makes the range 0 to 600 and the page 400. With frozen
        // columns the range starts at m_nFrozenWidth.
        const int page = (hmax < 1 && !m_nFirstScrollCol) ? 0 : viewW;
        QScrollBar* hb = horizontalScrollBar();
        // Signals are blocked so that setting the range and value here does not come back as a
        // scroll request.
        hb->blockSignals(true);
        hb->setRange(m_nFirstScrollCol ? m_nFrozenWidth : 0, std::max(0, hmax - page + 1));
        hb->setPageStep(std::max(1, page));
        hb->setSingleStep(1);
        hb->setValue(m_nHScrollPos);
        hb->blockSignals(false);
    }
    QScrollBar* vb = verticalScrollBar();
    // The vertical bar uses the same page arithmetic on m_nVScrollMax and the view height.
    const int vpage = m_nVScrollMax < 1 ? 0 : viewH;
    vb->blockSignals(true);
    vb->setRange(0, std::max(0, m_nVScrollMax - vpage + 1));
    vb->setPageStep(std::max(1, vpage));
    vb->setSingleStep(1);
    vb->setValue(m_nVScrollPos);
    vb->blockSignals(false);
    m_bInScrollUpdate = false;
}

void CGridCtrl::PositionHeader()
{
    if (!m_pHeader)
        return;
    // The header is shifted left by the pixel width of every column before m_nLeftCol.
    int offset = 0;
    for (int p = 0; p < m_nLeftCol && p < int(m_nCols); ++p)
        offset += ColStep(p);
    const int h = m_pHeader->height();
    // A header fitted to the columns ends where the last column ends; otherwise it is stretched to
    // at least the client width.
    if (m_bHeaderFitsColumns)
        m_pHeader->setGeometry(0, 0, std::max(0, m_nTotalWidth - offset), h);
    else
        m_pHeader->setGeometry(0, 0, std::max(ClientWidth(), m_nTotalWidth - offset), h);
    m_pHeader->setOffset(offset);
}

int CGridCtrl::ShowHeader(int show)
{
    if (!m_pHeader)
        return 0;
    // Returns the previous visibility as 1 or 0, and keeps the GC_HEADER option in step with the
    // header.
    const int prev = m_pHeader->isHidden() ? 0 : 1;
    m_pHeader->setVisible(show != 0);
    if (show)
        m_nOptions |= GC_HEADER;
    else
        m_nOptions &= ~GC_HEADER;
    UpdateScrollBars();
    AfterChange();
    return prev;
}

// Only m_nTopRow moves; m_nVScrollPos and the bar are left for the caller to bring into line.
void CGridCtrl::ScrollTopRow(int delta)
{
    if (delta < 0 && m_nTopRow == 0)
        return;
    m_nTopRow += delta;
}

// The contents are placed from m_nTopRow and m_nLeftCol, not shifted by the pixel deltas, so the
// whole viewport is only repainted.
void CGridCtrl::scrollContentsBy(int, int)
{
    viewport()->update();
}

void CGridCtrl::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // A resize drops any edit in progress without saving it before the bars and header are laid
    // out again.
    EndEditNoSave();
    UpdateScrollBars();
    PositionHeader();
}

void CGridCtrl::wheelEvent(QWheelEvent* e)
{
    if (!Opt(GC_SCROLLING)) {
        e->ignore();
        return;
    }
    // One notch (120) gives m_nWheelLines lines, and integer division drops any remainder. For
    // example, with 3 lines per notch a delta of -240 gives n = -6, which posts six line-down
    // requests.
    const int n = e->angleDelta().y() * m_nWheelLines / 120;
    const int req = n >= 1 ? SB_LINEUP : SB_LINEDOWN;
    // Each line is queued as its own OnVScroll call, so they run after this event returns. Each
    // call also restarts m_PendingTimer, which keeps postponing the current-row change while the
    // wheel keeps turning.
    for (int i = 0; i < std::abs(n); ++i)
        QMetaObject::invokeMethod(this, [this, req] { OnVScroll(req, 0); }, Qt::QueuedConnection);
    e->accept();
}

void CGridCtrl::MakePendingCurrent()
{
    // The deferred row is applied at most once. The done flag is set even when the stored row is
    // out of range, which drops it.
    if (!m_bPendingDone && unsigned(m_nPendingRow) < m_nRows)
        SetCurrentRow(m_nPendingRow, 1);
    m_bPendingDone = 1;
}

void CGridCtrl::OnPendingTimer()
{
    MakePendingCurrent();
}

bool CGridCtrl::BeginScroll(int bar, int request)
{
    // Scrolling is refused while scrolling is switched off or a cell is being edited (m_nEditRow
    // is not -1).
    if (!Opt(GC_SCROLLING) || m_nEditRow != -1)
        return false;
    // When scroll notifications are on, a false reply from Notify cancels the scroll.
    if (m_bScrollNotify && !Notify(GridNotify::Scroll, m_nCurRow, m_nCurCol, bar, 0))
        return false;
    // SB_ENDSCROLL, or an empty dimension, still reaches the notification but moves nothing; bar 1
    // checks rows and any other bar checks columns.
    return request != SB_ENDSCROLL && (bar == 1 ? m_nRows : m_nCols) != 0;
}

void CGridCtrl::EndScroll(QScrollBar* bar, int position)
{
    // The bar's value is set without signals so it follows the pixel position chosen by the
    // handler and does not start another scroll.
    bar->blockSignals(true);
    bar->setValue(position);
    bar->blockSignals(false);
    AfterChange();
}

CGridCtrl::RowScroll CGridCtrl::StartRowScroll() const
{
    // The snapshot holds the paging room, whether whole rows are being marked, and the current
    // row's display position. pending starts as the current row, so a scroll that does not move
    // the mark leaves the current row alone.
    RowScroll s;
    s.room = PageRowRoom();
    s.marked = m_nMarking == 1;
    s.valid = unsigned(m_nCurRow) < m_nRows;
    s.pos = s.valid ? m_RowPosOf[size_t(m_nCurRow)] : -1;
    s.pending = m_nCurRow;
    return s;
}

bool CGridCtrl::VScrollLine(bool up, RowScroll& s)
{
    if (up) {
        // m_nVScrollPos is in pixels, so the top is detected by pixel 0 rather than by the top
        // row.
        if (m_nVScrollPos == 0)
            return false;
        // Turning around first applies a row still pending from the other direction.
        if (m_bScrolledDown && !m_bPendingDone)
            MakePendingCurrent();
        m_bScrolledUp = 1;
        m_bScrolledDown = 0;
        if (m_nTopRow > 0) {
            --m_nTopRow;
            // The pixel position drops by the height of the row that has just become the top one.
            m_nVScrollPos = std::max(0, m_nVScrollPos - RowStep(m_nTopRow));
        }
        // A marked current row pushed below the view is moved onto the last visible row.
        if (s.marked && s.valid && s.pos > LastVisibleRowPos())
            s.pending = m_RowOrder[size_t(LastVisibleRowPos())];
        return true;
    }
    if (m_bScrolledUp && !m_bPendingDone)
        MakePendingCurrent();
    m_bScrolledDown = 1;
    m_bScrolledUp = 0;
    // The direction flags are already set even when the bottom has been reached and false is
    // returned.
    if (m_nVScrollPos >= m_nVScrollMax)
        return false;
    const int p = WalkRowsWithin(m_nTopRow, 1, s.room, int(m_nRows));
    // The top row only advances when some row still does not fit below; otherwise true is returned
    // with nothing moved.
    if (p < int(m_nRows) && m_nTopRow < int(m_nRows) - 1) {
        ++m_nTopRow;
        m_nVScrollPos = std::min(m_nVScrollMax, m_nVScrollPos + RowStep(m_nTopRow));
    }
    // A marked current row pushed above the view moves onto the new top row.
    if (s.marked && s.valid && s.pos < m_nTopRow)
        s.pending = m_RowOrder[size_t(m_nTopRow)];
    return true;
}

bool CGridCtrl::VScrollPage(bool up, RowScroll& s)
{
    const int ch = ClientHeight();
    if (up ? m_nTopRow <= 0 : m_nVScrollPos >= m_nVScrollMax)
        return false;
    // offset is the current row's distance from the top row, so the current row stays at the same
    // place in the view after the page.
    const int offset = s.valid ? s.pos - m_nTopRow : -1;
    if (up) {
        m_nTopRow = WalkRowsWithin(m_nTopRow, -1, s.room, 0);
        // Going up, the pixel position drops by a whole client height, not by the rows passed, and
        // snaps to 0 once row 0 is on top.
        m_nVScrollPos = m_nTopRow == 0 ? 0 : std::max(0, m_nVScrollPos - ch);
    } else {
        const int P = WalkRowsWithin(m_nTopRow, 1, s.room, int(m_nRows));
        // P is the first row that does not fit. P becomes the top row only when at least as many
        // rows remain as the page held; otherwise the last page is shown. For example, with 100
        // rows, top row 90 and 8 rows fitting, P is 98 and only 2 remain, so the top row becomes
        // 92.
        if (P < int(m_nRows) && int(m_nRows) - P >= P - m_nTopRow) {
            m_nTopRow = P;
            m_nVScrollPos = std::min(m_nVScrollMax, m_nVScrollPos + ch);
        } else {
            m_nTopRow = std::max(0, int(m_nRows) - (P - m_nTopRow));
            m_nVScrollPos = m_nVScrollMax;
        }
    }
    if (s.valid && offset >= 0)
        s.pending = m_RowOrder[size_t(std::min(int(m_nRows) - 1, m_nTopRow + offset))];
    // Paging changes the current row at once instead of leaving it to the timer.
    s.immediate = true;
    return true;
}

bool CGridCtrl::VScrollJump(int request, int thumbPos, RowScroll& s)
{
    const int rows = int(m_nRows);
    if (request == SB_THUMBPOSITION || request == SB_THUMBTRACK) {
        // The top row is the last one that starts at or above the thumb.
        m_nTopRow = WalkRowsWithin(0, 1, thumbPos, rows - 1);
        m_nVScrollPos = thumbPos;
        if (s.marked && s.valid) {
            // When the thumb moves, a marked row that leaves the view goes to the top row or to
            // the row before the last visible one. It is applied later by the timer, not at once.
            if (s.pos < m_nTopRow)
                s.pending = m_RowOrder[size_t(m_nTopRow)];
            else if (s.pos >= LastVisibleRowPos() && LastVisibleRowPos() > m_nTopRow)
                s.pending = m_RowOrder[size_t(LastVisibleRowPos() - 1)];
        }
        return true;
    }
    if (request == SB_TOP) {
        if (m_nVScrollPos <= 0 && m_nTopRow == 0)
            return false;
        m_nTopRow = 0;
        m_nVScrollPos = 0;
        // p is the first row that does not fit below row 0; a marked current row beyond it is
        // moved to that position.
        const int p = WalkRowsWithin(0, 1, s.room, rows);
        if (s.marked && s.valid && s.pos > p && p < rows)
            s.pending = m_RowOrder[size_t(p)];
    } else {
        if (m_nVScrollPos >= m_nVScrollMax)
            return false;
        // Walking back from the end finds the earliest row from which every remaining row fits.
        // When even the last row alone is too tall the walk returns rows, and the clamp keeps the
        // last row.
        m_nTopRow = std::min(WalkRowsWithin(rows, -1, s.room, 0), rows - 1);
        m_nVScrollPos = m_nVScrollMax;
        if (s.marked && s.valid && s.pos < m_nTopRow)
            s.pending = m_RowOrder[size_t(m_nTopRow)];
    }
    s.immediate = true;
    return true;
}

void CGridCtrl::OnVScroll(int request, int thumbPos)
{
    if (!BeginScroll(1, request))
        return;
    RowScroll s = StartRowScroll();
    bool moved = false;
    switch (request) {
    case SB_LINEUP:
    case SB_LINEDOWN: moved = VScrollLine(request == SB_LINEUP, s); break;
    case SB_PAGEUP:
    case SB_PAGEDOWN: moved = VScrollPage(request == SB_PAGEUP, s); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
    case SB_TOP:
    case SB_BOTTOM: moved = VScrollJump(request, thumbPos, s); break;
    default: break;
    }
    if (!moved)
        return;
    // Immediate moves apply the new current row here, and only when it differs from the current
    // one and is in range.
    if (s.immediate && s.valid && s.pending != m_nCurRow && unsigned(s.pending) < m_nRows) {
        SetCurrentRow(s.pending, 1);
        m_bPendingDone = 1;
    }
    // Otherwise the row is stored. m_bPendingDone tells whether anything is left to apply, and the
    // timer is restarted so OnPendingTimer can apply it later.
    m_nPendingRow = s.pending;
    m_bPendingDone = (s.pending == m_nCurRow) ? 1 : 0;
    m_PendingTimer.start();
    EndScroll(verticalScrollBar(), m_nVScrollPos);
}

bool CGridCtrl::HScrollPlain(int request, int thumbPos)
{
    const int room = PageColRoom();
    const int cols = int(m_nCols);
    switch (request) {
    case SB_LINELEFT:
        if (m_nLeftCol > 0) {
            --m_nLeftCol;
            // Moving onto column 0 resets the pixel position exactly to 0 instead of subtracting.
            m_nHScrollPos = m_nLeftCol == 0 ? 0 : std::max(0, m_nHScrollPos - ColStep(m_nLeftCol));
        }
        break;
    case SB_LINERIGHT:
        // The right end is only checked once a horizontal maximum exists.
        if (m_nHScrollPos >= m_nHScrollMax && m_nHScrollMax > 0)
            break;
        // When every column from m_nLeftCol fits, the left column stays put and only the pixel
        // position jumps to the maximum.
        if (WalkColsWithin(m_nLeftCol, 1, room, cols) < cols) {
            m_nLeftCol = std::min(cols - 1, m_nLeftCol + 1);
            m_nHScrollPos = std::min(m_nHScrollMax, m_nHScrollPos + ColStep(m_nLeftCol));
        } else {
            m_nHScrollPos = m_nHScrollMax;
        }
        break;
    case SB_PAGELEFT:
    case SB_PAGERIGHT: HScrollPage(request == SB_PAGELEFT); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The left column is the last one that starts at or left of the thumb.
        m_nLeftCol = WalkColsWithin(0, 1, thumbPos, cols - 1);
        m_nHScrollPos = thumbPos;
        break;
    case SB_LEFT:
        m_nLeftCol = 0;
        m_nHScrollPos = 0;
        break;
    case SB_RIGHT:
        if (m_nHScrollPos >= m_nHScrollMax)
            break;
        // As with SB_BOTTOM for rows, this gives the earliest left column from which the rest
        // fits, clamped to the last column.
        m_nLeftCol = std::min(WalkColsWithin(cols, -1, room, 0), cols - 1);
        m_nHScrollPos = m_nHScrollMax;
        break;
    // Unknown requests return false, so OnHScroll stops before touching the mark, the header or
    // the bar.
    default: return false;
    }
    return true;
}

void CGridCtrl::HScrollPage(bool left)
{
    const int cw = ClientWidth();
    if (left) {
        if (m_nLeftCol <= 0)
            return;
        const int q = WalkColsWithin(m_nLeftCol, -1, PageColRoom(), 0);
        m_nLeftCol = q;
        // Paging left subtracts a whole client width from the pixel position and snaps to 0 at
        // column 0.
        m_nHScrollPos = q == 0 ? 0 : std::max(0, m_nHScrollPos - cw);
        return;
    }
    if (m_nHScrollPos >= m_nHScrollMax)
        return;
    const int q = WalkColsWithin(m_nLeftCol, 1, PageColRoom(), int(m_nCols));
    if (q >= int(m_nCols)) {
        m_nHScrollPos = m_nHScrollMax;
    } else {
        // When even the current left column is wider than the room, q equals m_nLeftCol and the
        // page still moves one column.
        m_nLeftCol = std::max(m_nLeftCol + (q == m_nLeftCol ? 1 : 0), q);
        m_nLeftCol = std::min(m_nLeftCol, int(m_nCols) - 1);
        m_nHScrollPos = std::min(m_nHScrollMax, m_nHScrollPos + cw);
    }
}

void CGridCtrl::KeepMarkedColumnInView(int request, int oldLeft)
{
    // Only applies while whole columns are marked (mode 2) and the current column is in range.
    if (m_nMarking != 2 || unsigned(m_nCurCol) >= m_nCols)
        return;
    const int cq = m_ColPosOf[size_t(m_nCurCol)];
    const int lastVis = LastVisibleColPos();
    // A current column scrolled off the left becomes the new left column.
    if (cq < m_nLeftCol)
        m_nCurCol = m_ColOrder[size_t(m_nLeftCol)];
    else if (cq > lastVis && (request == SB_LINELEFT || request == SB_LEFT || request >= SB_THUMBPOSITION))
        m_nCurCol = m_ColOrder[size_t(lastVis)];
    else if (request == SB_PAGELEFT && cq > oldLeft)
        m_nCurCol = m_ColOrder[size_t(oldLeft)];
}

void CGridCtrl::OnHScroll(int request, int thumbPos, bool fromGrid)
{
    if (!BeginScroll(2, request))
        return;
    // A non-zero m_nFirstScrollCol (a column id) means columns are frozen. Scrolling then
    // collapses and restores columns instead of moving m_nLeftCol.
    if (m_nFirstScrollCol) {
        HScrollFrozen(request, thumbPos);
    } else {
        const int oldLeft = m_nLeftCol;
        if (!HScrollPlain(request, thumbPos))
            return;
        KeepMarkedColumnInView(request, oldLeft);
        PositionHeader();
    }
    if (m_nMarking == 2 && unsigned(m_nCurCol) < m_nCols)
        SetCurrentColumn(m_nCurCol, 1);
    EndScroll(horizontalScrollBar(), m_nHScrollPos);
    // Requests started by the grid itself are passed to the parent, both as a posted message and
    // as the parentHScroll signal, when the grid does not own horizontal scrolling.
    if (fromGrid && !m_bOwnHScroll) {
        PostOwnerMessage(parentWidget(), kWM_HSCROLL, WPARAM(request & 0xFFFF) | (WPARAM(thumbPos & 0xFFFF) << 16), 0);
        emit parentHScroll(request, thumbPos);
    }
}

// ---- frozen columns -----------------------------------------------------------------------

int CGridCtrl::GetSavedWidth(int col) const { return unsigned(col) < m_nCols ? m_SavedWidths[size_t(col)] : -1; }

void CGridCtrl::FreezeColumns(int lastFrozen)
{
    // Returns when no column follows lastFrozen in display order, since at least one column must
    // stay scrollable.
    if (unsigned(lastFrozen) + 1 >= m_nCols)
        return;
    const int vl = VL();
    m_nLeftCol = 0;
    m_nFirstScrollCol = m_ColOrder[size_t(lastFrozen + 1)];
    for (unsigned p = 0; p < m_nCols; ++p)
        m_SavedWidths[size_t(m_ColOrder[p])] = std::int16_t(int(p) <= lastFrozen ? -(vl + 1) : -(vl + 2));
    RecomputeFrozenWidth();
    m_nHScrollPos = 0;
    UpdateScrollBars();
    PositionHeader();
    AfterChange();
}

void CGridCtrl::UnfreezeColumns()
{
    const int vl = VL();
    if (m_nFirstScrollCol) {
        const int fpos = m_ColPosOf[size_t(m_nFirstScrollCol)];
        // Columns before the first scrollable position were collapsed by scrolling. Each gets back
        // its saved width, or -vl when the saved value is -vl or below.
        for (int p = 0; p < fpos; ++p) {
            const int c = m_ColOrder[size_t(p)];
            const int saved = m_SavedWidths[size_t(c)];
            if (saved == -(vl + 1))
                continue; // frozen: left alone
            SetColumnWidth(c, saved <= -vl ? -vl : saved, 1);
        }
    }
    m_nFirstScrollCol = 0;
    m_nFrozenWidth = 0;
    m_nHScrollPos = 0;
    UpdateScrollBars();
    PositionHeader();
    AfterChange();
}

int CGridCtrl::CanToggleColumn(int position) const
{
    if (!m_nFirstScrollCol)
        return 1;
    if (unsigned(position) >= m_nCols)
        return 0;
    const int c = m_ColOrder[size_t(position)];
    // Frozen columns can always be toggled. Scrollable ones can be toggled only from the first
    // scrollable position on, so collapsed columns cannot.
    if (m_SavedWidths[size_t(c)] == -(VL() + 1))
        return 1;
    return position >= m_ColPosOf[size_t(m_nFirstScrollCol)] ? 1 : 0;
}

int CGridCtrl::CanMoveColumn(int from, int to) const
{
    if (!m_nFirstScrollCol)
        return 1;
    const int fpos = m_ColPosOf[size_t(m_nFirstScrollCol)];
    // A move must stay on one side of the boundary between collapsed or frozen columns and
    // scrollable ones.
    return ((from < fpos && to < fpos) || (from >= fpos && to >= fpos)) ? 1 : 0;
}

int CGridCtrl::FrozenLineRight()
{
    const int vl = VL();
    const int fpos = m_ColPosOf[size_t(m_nFirstScrollCol)];
    // The last column is never collapsed.
    if (fpos >= int(m_nCols) - 1)
        return 0;
    // Nothing to scroll while every scrollable column fits beside the frozen ones.
    if (WalkColsWithin(fpos, 1, PageColRoom() - m_nFrozenWidth, int(m_nCols)) == int(m_nCols))
        return 0;
    int p = fpos;
    // Columns already at width -vl are passed over and marked -vl, so FrozenLineLeft passes over
    // them again on the way back.
    while (p < int(m_nCols) - 1 && m_ColWidths[size_t(m_ColOrder[size_t(p)])] == -vl) {
        m_SavedWidths[size_t(m_ColOrder[size_t(p)])] = std::int16_t(-vl);
        ++p;
    }
    if (p >= int(m_nCols) - 1)
        return 0;
    const int c = m_ColOrder[size_t(p)];
    const int w = m_ColWidths[size_t(c)];
    // The column's width is saved before it is collapsed to -vl. The pixel position grows by that
    // width plus one grid line, so a column of 80 with vl 1 scrolls 81 pixels, and 81 is returned.
    m_SavedWidths[size_t(c)] = std::int16_t(w);
    SetColumnWidth(c, -vl, 1);
    m_nHScrollPos += w + vl;
    m_nFirstScrollCol = m_ColOrder[size_t(p + 1)];
    RecomputeFrozenWidth();
    return w + vl;
}

int CGridCtrl::FrozenLineLeft()
{
    const int vl = VL();
    const int fpos = m_ColPosOf[size_t(m_nFirstScrollCol)];
    int p = fpos - 1;
    while (p >= 0 && m_SavedWidths[size_t(m_ColOrder[size_t(p)])] == -vl)
        --p;
    if (p < 0)
        return 0;
    const int c = m_ColOrder[size_t(p)];
    const int saved = m_SavedWidths[size_t(c)];
    // A negative saved value other than -vl is a frozen or uncollapsed marker, so there is nothing
    // further left to restore.
    if (saved < 0)
        return 0; // reached the frozen part
    SetColumnWidth(c, std::max(saved, -vl), 1);
    m_SavedWidths[size_t(c)] = std::int16_t(-(vl + 2));
    m_nFirstScrollCol = c;
    RecomputeFrozenWidth();
    // Restoring the column that sits next to the frozen part, or at position 0, resets the pixel
    // position to 0.
    const bool nextToFrozen = p == 0 || m_SavedWidths[size_t(m_ColOrder[size_t(p - 1)])] == -(vl + 1);
    m_nHScrollPos = nextToFrozen ? 0 : std::max(0, m_nHScrollPos - (saved + vl));
    return saved + vl;
}

void CGridCtrl::FrozenScrollBy(bool right, int width)
{
    int passed = 0;
    // Whole columns are scrolled until at least width pixels have passed, so the last one can
    // overshoot. With columns of 120 and vl 1, a width of 300 scrolls 121, 242, then 363.
    while (passed < width) {
        const int w = right ? FrozenLineRight() : FrozenLineLeft();
        if (w <= 0)
            break;
        passed += w;
    }
}

void CGridCtrl::FrozenScrollToThumb(int thumbPos)
{
    // The column whose start reaches the thumb becomes the first scrollable one.
    const int vl = VL();
    int start = 0, target = -1;
    // Starts are summed in display order over full widths, with saved widths for collapsed
    // columns, negative widths counted as 0, and one grid line each. The first non-frozen position
    // whose start reaches the thumb is the target.
    for (unsigned p = 0; p < m_nCols; ++p) {
        const int c = m_ColOrder[p];
        const int saved = m_SavedWidths[size_t(c)];
        const int w = saved >= 0 ? saved : m_ColWidths[size_t(c)];
        if (saved != -(vl + 1) && start >= thumbPos) {
            target = int(p);
            break;
        }
        start += std::max(0, w) + vl;
    }
    if (target < 0)
        return;
    // The guard allows at most m_nCols single steps, and a step that moves nothing ends the loop
    // early.
    for (int guard = 0; guard < int(m_nCols); ++guard) {
        const int fpos = m_ColPosOf[size_t(m_nFirstScrollCol)];
        if (fpos == target || (fpos < target ? FrozenLineRight() : FrozenLineLeft()) <= 0)
            break;
    }
    m_nHScrollPos = thumbPos;
}

void CGridCtrl::HScrollFrozen(int request, int thumbPos)
{
    const int cw = ClientWidth() - m_nFrozenWidth;
    // m_bFrozenScroll stays raised only while this handler collapses and restores columns.
    m_bFrozenScroll = 1;
    switch (request) {
    case SB_LINERIGHT: FrozenLineRight(); break;
    case SB_LINELEFT: FrozenLineLeft(); break;
    case SB_PAGERIGHT: FrozenScrollBy(true, cw); break;
    case SB_PAGELEFT: FrozenScrollBy(false, cw); break;
    case SB_LEFT:
        // Restores columns until none is left, then pins the pixel position to 0.
        while (FrozenLineLeft() > 0) {
        }
        m_nHScrollPos = 0;
        break;
    case SB_RIGHT:
        while (FrozenLineRight() > 0) {
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: FrozenScrollToThumb(thumbPos); break;
    default: break;
    }
    m_bFrozenScroll = 0;
    // Re-applies the current column or row in the active marking mode, then rebuilds the bars and
    // the header for the new frozen width.
    if (m_nMarking == 2 && unsigned(m_nCurCol) < m_nCols)
        SetCurrentColumn(m_nCurCol, 1);
    else if (m_nMarking == 1 && unsigned(m_nCurRow) < m_nRows)
        SetCurrentRow(m_nCurRow, 1);
    UpdateScrollBars();
    PositionHeader();
}
