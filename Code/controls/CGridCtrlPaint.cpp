// CGridCtrl: painting, the cell-redraw rule, highlight countdown and batched redraw.
//
// A changed cell is never drawn by repainting the window: its rectangle alone is invalidated and
// Qt paints every invalidated rectangle of one event-loop turn in a single pass. Batch mode holds
// the rectangles back until the owner ends its burst (or a queue reaches its limit). A cell that
// changes within a frame (20 ms) of the grid's last paint waits for the frame's end, so a grid fed
// faster than that paints once a frame; the current-row frame, scrolling and layout changes are
// drawn at once. Texts are drawn from laid-out runs kept per text (RunOf).
#include "controls/CGridCtrl.h"
#include "core/NotifyCodes.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <algorithm>

using namespace kz::controls;

// ClientWidth and ClientHeight give the viewport's size, which is the area cells are laid out in,
// not the size of the whole widget.
int CGridCtrl::ClientWidth() const { return viewport()->width(); }
int CGridCtrl::ClientHeight() const { return viewport()->height(); }
// The horizontal bar's room is its hinted height plus one pixel while it is shown, and 0
// otherwise; IsRowVisible takes it off the bottom so a row hidden under the bar is not counted as
// visible.
int CGridCtrl::HBarRoom() const { return IsHorzScrollBarShown() ? horizontalScrollBar()->sizeHint().height() + 1 : 0; }
int CGridCtrl::VBarRoom() const { return IsVertScrollBarShown() ? verticalScrollBar()->sizeHint().width() + 1 : 0; }

// A step is the height of the row shown at display position pos, plus the horizontal line width.
// The position goes through m_RowOrder to the logical row, because heights are kept by logical
// row.
int CGridCtrl::RowStep(int pos) const { return m_RowHeights[size_t(m_RowOrder[size_t(pos)])] + HL(); }
int CGridCtrl::ColStep(int pos) const { return m_ColWidths[size_t(m_ColOrder[size_t(pos)])] + VL(); }

// Gives the signed sum of steps between two display positions. With from=2 and to=5 it adds steps
// 2, 3 and 4; with from=5 and to=2 it adds the same steps and negates them, so a position above
// the top row gets a negative offset.
int CGridCtrl::StepSum(StepOf step, int from, int to) const
{
    int sum = 0;
    for (int i = std::min(from, to); i < std::max(from, to); ++i)
        sum += (this->*step)(i);
    return to >= from ? sum : -sum;
}

// RowOffset and ColOffset are pixel distances from the first shown row or column to pos; they are
// negative for positions scrolled out above or to the left.
int CGridCtrl::RowOffset(int pos) const { return StepSum(&CGridCtrl::RowStep, m_nTopRow, pos); }
int CGridCtrl::ColOffset(int pos) const { return StepSum(&CGridCtrl::ColStep, m_nLeftCol, pos); }

// Adds steps to start until the limit is reached and returns true only when position `to` begins
// before the limit. It stops early, so a long grid is not walked past the viewport. Example: start
// 20, limit 100, steps of 30 give 50, 80, 110, so a position three steps on is not short.
bool CGridCtrl::StepsStayShort(StepOf step, int from, int to, int start, int limit) const
{
    int at = start;
    for (int i = from; i < to && at < limit; ++i)
        at += (this->*step)(i);
    return at < limit;
}

// Gives the cell's rectangle relative to the viewport at the current scroll, even when the cell is
// off screen (negative or past the edge), unlike GetVisibleCellRect. It is null for an invalid
// cell, and a negative column width is clamped to 0.
QRect CGridCtrl::CellRectFromTop(int row, int col) const
{
    if (!ValidCell(row, col))
        return QRect();
    const int p = m_RowPosOf[size_t(row)];
    const int q = m_ColPosOf[size_t(col)];
    const int y = GetHeaderHeight() + RowOffset(p);
    const int x = ColOffset(q);
    return QRect(x, y, std::max(0, int(m_ColWidths[size_t(col)])), m_RowHeights[size_t(row)]);
}

// Returns an empty rectangle unless the cell starts inside the viewport. The walk stops as soon as
// y or x passes the client size, so a far-away cell costs only the rows or columns that fit. A
// nonzero invalidate also repaints the rectangle found, despite the method being const.
QRect CGridCtrl::GetVisibleCellRect(int row, int col, int invalidate) const
{
    if (!ValidCell(row, col))
        return QRect();
    const int p = m_RowPosOf[size_t(row)];
    const int q = m_ColPosOf[size_t(col)];
    // Positions before the first shown row or column are scrolled out, so no walk is needed to
    // reject them.
    if (p < m_nTopRow || q < m_nLeftCol)
        return QRect();
    const int ch = ClientHeight(), cw = ClientWidth();
    int y = GetHeaderHeight();
    for (int i = m_nTopRow; i < p; ++i) {
        y += RowStep(i);
        if (y >= ch)
            return QRect();
    }
    int x = 0;
    for (int i = m_nLeftCol; i < q; ++i) {
        x += ColStep(i);
        if (x >= cw)
            return QRect();
    }
    const QRect r(x, y, std::max(0, int(m_ColWidths[size_t(col)])), m_RowHeights[size_t(row)]);
    // A zero-width or zero-height cell counts as not visible.
    if (r.isEmpty() || !r.intersects(QRect(0, 0, cw, ch)))
        return QRect();
    if (invalidate)
        const_cast<CGridCtrl*>(this)->viewport()->update(r);
    return r;
}

// Returns 1 when the row starts above the bottom edge less the bar's room, so a row that is only
// partly shown still counts as visible.
int CGridCtrl::IsRowVisible(int row) const
{
    if (unsigned(row) >= m_nRows)
        return 0;
    const int p = m_RowPosOf[size_t(row)];
    const int limit = ClientHeight() - HBarRoom();
    return p >= m_nTopRow && StepsStayShort(&CGridCtrl::RowStep, m_nTopRow, p, GetHeaderHeight(), limit) ? 1 : 0;
}

int CGridCtrl::IsColumnVisible(int col) const
{
    if (unsigned(col) >= m_nCols)
        return 0;
    const int q = m_ColPosOf[size_t(col)];
    const int limit = ClientWidth() - VBarRoom();
    return q >= m_nLeftCol && StepsStayShort(&CGridCtrl::ColStep, m_nLeftCol, q, 0, limit) ? 1 : 0;
}

// Because it uses CellRectFromTop, an off-screen cell still yields its rectangle; updating the
// viewport outside its area paints nothing.
QRect CGridCtrl::RedrawCell(int row, int col, int invalidate)
{
    const QRect r = CellRectFromTop(row, col);
    return r.isNull() ? QRect() : Redraw(r, invalidate);
}

// The band runs from x 0 across the total width of all columns, at the row's y, which is measured
// through the first displayed column.
QRect CGridCtrl::RedrawRow(int row, int invalidate)
{
    if (unsigned(row) >= m_nRows || m_nCols == 0)
        return QRect();
    const QRect c = CellRectFromTop(row, m_ColOrder[0]);
    return Redraw(QRect(0, c.top(), m_nTotalWidth, c.height()), invalidate);
}

// The band runs from y 0 through the header and all rows.
QRect CGridCtrl::RedrawColumn(int col, int invalidate)
{
    if (unsigned(col) >= m_nCols || m_nRows == 0)
        return QRect();
    const QRect c = CellRectFromTop(m_RowOrder[0], col);
    return Redraw(QRect(c.left(), 0, c.width(), m_nTotalHeight + GetHeaderHeight()), invalidate);
}

// The rectangle is returned whether or not it was invalidated.
QRect CGridCtrl::Redraw(const QRect& r, int invalidate)
{
    if (invalidate)
        viewport()->update(r);
    return r;
}

void CGridCtrl::CellChanged(int row, int col)
{
    // A grid no one can see (a tab behind another, a hidden window) neither draws nor queues a
    // cell: it is painted whole when it is shown.
    if (!viewport()->isVisible())
        return;
    // Passing 0 here only measures the rectangle; invalidating happens later, through DrawCellNow
    // or when a queue is drawn out.
    const QRect r = GetVisibleCellRect(row, col, 0);
    if (r.isEmpty())
        return;
    // In batch mode a full queue is drawn out first, so at most m_nBatchLimit entries wait. Each
    // entry keeps the rectangle measured now.
    if (m_bBatch) {
        if (int(m_RectQueue.size()) >= m_nBatchLimit)
            DrawOutRectQueue();
        if (m_nBatchLimit == 0) {
            // A limit of 0 still keeps the newest entry until the next addition.
            DrawOutRectQueue();
        }
        m_RectQueue.push_back({row, col, r});
        return;
    }
    // Outside batch mode a change is drawn only when GC_AUTOREDRAW is set.
    if (Opt(GC_AUTOREDRAW))
        DrawCellNow(row, col, r);
}

// When the row spans from display position span, a cell at or past it is widened to the right end
// of all columns, so the merged cell is repainted whole. Example: span 3, q 4, three more columns
// of 50+1 give a width of at least 153.
void CGridCtrl::DrawCellNow(int row, int col, const QRect& rIn)
{
    QRect r = rIn;
    const int span = m_RowSpans[size_t(row)];
    const int q = m_ColPosOf[size_t(col)];
    if (span >= 0 && q >= span) {
        int w = 0;
        for (int p = q; p < int(m_nCols); ++p)
            w += ColStep(p);
        r.setWidth(std::max(r.width(), w));
    }
    // m_nCellDraws counts cell redraw requests; DecrementHighlights adds to it as well.
    ++m_nCellDraws;
    // Frozen columns: the text rectangle near the freeze line may paint over it; the paint pass
    // redraws the line for any invalidated area it meets.
    InvalidateCell(r);
}

void CGridCtrl::InvalidateCell(const QRect& r)
{
    // Within a frame of the last paint the cell joins those drawn at the frame's end: a cell
    // that changes many times in a frame is drawn once, with its last value.
    if (m_FrameTimer.isActive()) {
        m_FrameDirty += r;
        return;
    }
    // If the grid has not painted yet, that counts as a whole frame ago, so the first change is
    // drawn at once.
    const qint64 since = m_SincePaint.isValid() ? m_SincePaint.elapsed() : kFrameMs;
    // Example: a last paint 5 ms ago with a 20 ms frame falls through, stores the rectangle and
    // starts the timer for the remaining 15 ms.
    if (since >= kFrameMs) {
        viewport()->update(r);
        return;
    }
    // The rectangle is assigned rather than added, because this starts a new frame area. Later
    // cells in the same frame join it through the active-timer branch above.
    m_FrameDirty = r;
    m_FrameTimer.start(int(kFrameMs - since));
}

// Each entry is drawn with the rectangle measured when it was queued. Entries whose cell is no
// longer valid, for example after the row count shrank, are skipped, and the queue is emptied
// afterwards.
void CGridCtrl::DrawOutRectQueue()
{
    for (const GCRECT& e : m_RectQueue)
        if (!e.rect.isEmpty() && ValidCell(e.row, e.column))
            DrawCellNow(e.row, e.column, e.rect);
    m_RectQueue.clear();
}

// The cell queue holds only coordinates; each rectangle is measured now, so a cell scrolled out of
// view since it was queued is dropped.
void CGridCtrl::DrawOutCellQueue()
{
    for (const GCCELL& e : m_CellQueue) {
        const QRect r = GetVisibleCellRect(e.row, e.column, 0);
        if (!r.isEmpty())
            DrawCellNow(e.row, e.column, r);
    }
    m_CellQueue.clear();
}

// Returns the previous mode. A limit outside 0..200 becomes 200. Turning batching off draws out
// the rect queue only, then resets the limit to 200.
int CGridCtrl::SetBatchRedraw(int on, int limit)
{
    const int prev = m_bBatch;
    if (on) {
        m_bBatch = 1;
        m_nBatchLimit = (limit >= 0 && limit <= 200) ? limit : 200;
    } else {
        m_bBatch = 0;
        DrawOutRectQueue();
        m_nBatchLimit = 200;
    }
    return prev;
}

// Each nonzero countdown drops by one per call. A cell is redrawn only on the call that brings it
// to zero, so it returns to its normal colours; for example, a countdown of 3 is redrawn on the
// third call. A hidden grid still counts down but invalidates and queues nothing.
void CGridCtrl::DecrementHighlights()
{
    bool expired = false;
    const bool seen = viewport()->isVisible();
    for (unsigned r = 0; r < m_nRows; ++r) {
        auto& row = m_Cells[r];
        for (unsigned c = 0; c < m_nCols; ++c) {
            GRIDCELL& cell = row[c];
            if (cell.countdown == 0)
                continue;
            if (--cell.countdown != 0 || !seen)
                continue;
            const QRect rect = GetVisibleCellRect(int(r), int(c), 0);
            if (rect.isEmpty())
                continue;
            // In batch mode an expired highlight joins the cell queue; a full queue is drawn out
            // first.
            if (m_bBatch) {
                if (int(m_CellQueue.size()) >= m_nBatchLimit)
                    DrawOutCellQueue();
                m_CellQueue.push_back({int(r), int(c)});
            } else {
                ++m_nCellDraws;
                viewport()->update(rect);
            }
            expired = true;
        }
    }
    if (expired && Opt(GC_AUTOREDRAW) && m_bBatch)
        DrawOutCellQueue();
}

// Colours follow a fixed order of precedence: highlight, then selection, then current row or
// column, then normal. The highlight's colour byte holds the background index in its low nibble
// and the text index in its high nibble, each capped at 3. Example: 0x25 gives background index 3
// and text index 2.
void CGridCtrl::PickColours(int row, int col, const GRIDCELL& cell, QColor& bk, QColor& fg) const
{
    if (cell.countdown > 0) {
        bk = ToQColor(m_crHiBk[std::min(3, cell.colour & 0x0F)]);
        fg = ToQColor(m_crHiText[std::min(3, cell.colour >> 4)]);
        return;
    }
    // The current row is tinted when bit 1 of m_nMarking is set, and the current column when bit 2
    // is set. Both need GC_CURRENTFRAME and GC_CURRENTCOLOURS.
    const bool current = Opt(GC_CURRENTFRAME) && Opt(GC_CURRENTCOLOURS) &&
                         (((m_nMarking & 1) && row == m_nCurRow) || ((m_nMarking & 2) && col == m_nCurCol));
    // State bit 0x80 marks a selected cell; it counts only with GC_SELECTION set.
    if (Opt(GC_SELECTION) && (cell.state & 0x80)) {
        bk = ToQColor(m_crSelBk);
        fg = ToQColor(m_crSelText);
    } else if (current) {
        bk = ToQColor(m_crCurBk);
        fg = ToQColor(m_crCurText);
    } else {
        bk = ToQColor(m_crBk);
        fg = ToQColor(m_crText);
    }
}

// colourCell decides colours and alignment, while textCell supplies the text; they differ only in
// a spanned row. Margins are packed with the left margin in the high byte and the right in the low
// byte, and are applied only when the cell is wider than both together.
void CGridCtrl::PaintCell(QPainter& p, const QRect& r, int row, int col, const QFont& f, const QFontMetrics& fm,
                          const GRIDCELL& colourCell, const GRIDCELL& textCell, int marginCol) const
{
    ++m_nCellPaints;
    QColor bk, fg;
    PickColours(row, col, colourCell, bk, fg);
    p.fillRect(r, bk);
    if (textCell.text.isEmpty() || r.width() <= 0)
        return;
    QRect tr = r;
    const int lm = m_Margins[size_t(marginCol)] >> 8, rm = m_Margins[size_t(marginCol)] & 0xFF;
    if (tr.width() > lm + rm)
        tr.adjust(lm, 0, -rm, 0);
    const TextRun& run = RunOf(textCell.text, fm);
    // A negative textWidth means the width has not been measured yet; the run's width is cached in
    // the cell.
    if (textCell.textWidth < 0)
        textCell.textWidth = std::int16_t(run.width);
    const int tw = textCell.textWidth;
    p.setPen(fg);
    // The text is centred vertically. Example: a cell 20 high and a font 14 high put its top 3
    // pixels down.
    const int top = tr.top() + (tr.height() - fm.height()) / 2;
    if (tw <= tr.width()) {
        // Alignment comes from state & 3: 2 centres the text, 1 or 3 right-aligns it, and 0
        // left-aligns it. Example of centring: width 100 and text 40 put x at left+30.
        int x = tr.left();
        if ((colourCell.state & 0x3) == 0x2)
            x = tr.left() + (tr.width() - tw) / 2;
        else if (colourCell.state & 0x1)
            x = tr.right() + 1 - tw;
        // A one-line text has a prepared static run. Other text is drawn at the baseline, which is
        // why the ascent is added.
        if (run.oneLine)
            p.drawStaticText(QPoint(x, top), run.run);
        else
            p.drawText(QPoint(x, top + fm.ascent()), textCell.text);
        return;
    }
    // Too wide: cut with an ellipsis, aligned as the cell asks.
    const QString el = fm.elidedText(textCell.text, Qt::ElideRight, tr.width());
    int align = Qt::AlignVCenter | Qt::TextSingleLine;
    if ((colourCell.state & 0x3) == 0x2)
        align |= Qt::AlignHCenter;
    else if (colourCell.state & 0x1)
        align |= Qt::AlignRight;
    else
        align |= Qt::AlignLeft;
    // save and restore keep the clip from limiting the cells painted after this one.
    p.save();
    p.setClipRect(tr, Qt::IntersectClip);
    p.drawText(tr, align, el);
    p.restore();
    (void)f;
}

// For row marking the frame spans all columns and covers the row plus one line above and below.
// Example: y 40, height 20, hl 1 give bottom 61 and top 39, so the last pixel row is 60. Column
// marking works the same way horizontally, over all rows below the header.
QRect CGridCtrl::CurrentFrameRect() const
{
    const int hl = HL(), vl = VL();
    if (m_nMarking == 1 && unsigned(m_nCurRow) < m_nRows) {
        const int p = m_RowPosOf[size_t(m_nCurRow)];
        const int y = GetHeaderHeight() + RowOffset(p);
        const int bottom = y + m_RowHeights[size_t(m_nCurRow)] + hl;
        const int top = bottom - m_RowHeights[size_t(m_nCurRow)] - 2 * hl;
        return QRect(QPoint(0, top), QPoint(m_nTotalWidth - 1, bottom - 1));
    }
    if (m_nMarking == 2 && unsigned(m_nCurCol) < m_nCols) {
        const int q = m_ColPosOf[size_t(m_nCurCol)];
        const int x = ColOffset(q);
        const int right = x + std::max(0, int(m_ColWidths[size_t(m_nCurCol)])) + vl;
        const int left = right - std::max(0, int(m_ColWidths[size_t(m_nCurCol)])) - 2 * vl;
        const int hh = GetHeaderHeight();
        return QRect(QPoint(left, hh), QPoint(right - 1, hh + m_nTotalHeight - 1));
    }
    return QRect();
}

// The frame is grown by a pixel on each side so its edges are repainted too.
void CGridCtrl::InvalidateFrame()
{
    if (m_bFrameEmpty)
        return;
    const QRect f = CurrentFrameRect();
    if (!f.isNull())
        viewport()->update(f.adjusted(-1, -1, 1, 1));
}

// What the paint steps share: the painter, the font, the damaged area and the line geometry.
struct CGridCtrl::PaintArea
{
    // clip is the bounding rectangle of the paint event.
    QPainter& p;
    QFont font;
    QFontMetrics fm;
    QRect clip;
    // What was invalidated: scattered cells (a flood's changes) make a bounding rectangle that
    // covers most of the grid, and only the cells inside the region itself are drawn again.
    QRegion region;
    // cw and ch are the client size, hh is the header height, and hl and vl are the line widths.
    int cw, ch, hh, hl, vl;
    // vlines is true only when vertical lines are switched on and at least 1 pixel wide.
    bool vlines;
    QColor gridLine, freezeLine;
    // lastFrozenPos is the display position just before the first scrolling column, or -1 when no
    // columns are frozen.
    int lastFrozenPos;
    // freezeX is the x just past the freeze line, or -1 until it is found.
    int freezeX = -1;
};

// The frame clock restarts first, so InvalidateCell measures from this paint. The steps run in
// this order: rows, empty areas, horizontal lines, current frame, then the drag marker, and each
// later step draws over the earlier ones.
void CGridCtrl::paintEvent(QPaintEvent* e)
{
    m_SincePaint.start();
    QPainter p(viewport());
    const QFont f = GridFont();
    p.setFont(f);
    KeepRunsFor(f);
    PaintArea a{p, f, QFontMetrics(f), e->rect(), e->region(), ClientWidth(), ClientHeight(), GetHeaderHeight(), HL(), VL(),
                Opt(GC_VERTLINES) && m_nVLineWidth >= 1, ToQColor(m_crGridLine), ToQColor(m_crFreezeLine),
                m_nFirstScrollCol ? m_ColPosOf[size_t(m_nFirstScrollCol)] - 1 : -1};
    // Found before any row is painted, so PaintRowBand knows the freeze position from the first
    // band onward.
    if (a.vlines && a.lastFrozenPos >= 0) {
        // Where the freeze line stands, whichever rows are drawn.
        int x = 0;
        for (int cp = m_nLeftCol; cp < int(m_nCols) && x < a.cw; ++cp) {
            x += ColStep(cp);
            if (cp == a.lastFrozenPos) {
                a.freezeX = x;
                break;
            }
        }
    }
    int y = a.hh;
    // Rows are painted from the top row until the viewport's bottom. The final y is kept in
    // m_nRowsBottom, which PaintCurrentFrame uses to clip the frame.
    for (int pos = m_nTopRow; pos < int(m_nRows) && y < a.ch; ++pos)
        y = PaintRowBand(a, pos, y);
    m_nRowsBottom = y;
    m_nFreezeLineX = a.freezeX;
    const int colsRight = PaintEmptyAreas(a, y);
    // Lines reach the header's right edge when the header fits the columns; otherwise they reach
    // the right of the shown columns, capped at the total width.
    const int linesRight = m_bHeaderFitsColumns ? (m_pHeader ? m_pHeader->geometry().right() + 1 : colsRight)
                                                : std::min(colsRight, m_nTotalWidth);
    PaintHorizontalLines(a, linesRight);
    PaintCurrentFrame(a, linesRight);
    // While a row is being dragged, a one-pixel line in the text colour marks the top of the
    // target row.
    if (m_nDragRow != -1 && unsigned(m_nDragTarget) < m_nRows) {
        const QRect tr = CellRectFromTop(m_nDragTarget, m_nCols ? m_ColOrder[0] : 0);
        p.fillRect(QRect(0, tr.top(), linesRight, 1), ToQColor(m_crText));
    }
    p.end();
    // The notification is sent only after the painter has ended.
    if (m_bPaintNotify)
        Notify(GridNotify::Paint, m_Notify.row, m_Notify.column, 0, 0);
}

// Returns the band's bottom, line included, whether or not it was painted, so the caller can keep
// advancing y. The cheap clip test runs before the region test.
int CGridCtrl::PaintRowBand(PaintArea& a, int pos, int y)
{
    const int r = m_RowOrder[size_t(pos)];
    const int h = m_RowHeights[size_t(r)];
    const int bandBottom = y + h + a.hl;
    if (bandBottom <= a.clip.top() || y > a.clip.bottom())
        return bandBottom;
    // Scattered changes make a clip rectangle nearly as big as the grid: only the rows the
    // invalidated region itself touches are walked.
    if (!a.region.intersects(QRect(0, y, a.cw, h + a.hl)))
        return bandBottom;
    const auto& cells = m_Cells[size_t(r)];
    const int span = m_RowSpans[size_t(r)];
    int x = 0;
    for (int cp = m_nLeftCol; cp < int(m_nCols) && x < a.cw; ++cp) {
        // The spanned part becomes one rectangle from here to the last column, less the width of
        // its trailing line.
        if (span >= 0 && cp >= span) {
            // The rest of the row is one cell: colours of the first column of the span,
            // text of the span column.
            int w = 0;
            for (int q = cp; q < int(m_nCols); ++q)
                w += ColStep(q);
            const int c0 = m_ColOrder[size_t(cp)];
            // The span's position is clamped to the last column.
            const int sc = m_ColOrder[size_t(std::min(int(m_nCols) - 1, int(span)))];
            const QRect rect(x, y, std::max(0, w - a.vl), h);
            if (a.region.intersects(rect))
                PaintCell(a.p, rect, r, c0, a.font, a.fm, cells[size_t(c0)], cells[size_t(sc)], c0);
            x += w;
            if (a.vlines)
                a.p.fillRect(QRect(x - a.vl, y, a.vl, h + a.hl), a.gridLine);
            break;
        }
        const int c = m_ColOrder[size_t(cp)];
        const int sw = m_ColWidths[size_t(c)];
        const int w = std::max(0, sw);
        const QRect rect(x, y, w, h);
        if (w > 0 && a.region.intersects(rect))
            PaintCell(a.p, rect, r, c, a.font, a.fm, cells[size_t(c)], cells[size_t(c)], c);
        x += sw + a.vl;
        if (a.vlines) {
            // The frozen column's line is drawn in the freeze colour and sets freezeX. Other lines
            // skip freezeX, so a grid line never covers the freeze line.
            if (cp == a.lastFrozenPos) {
                a.freezeX = x;
                a.p.fillRect(QRect(x - a.vl, y, a.vl, h + a.hl), a.freezeLine);
            } else if (x != a.freezeX) {
                a.p.fillRect(QRect(x - a.vl, y, a.vl, h + a.hl), a.gridLine);
            }
        }
    }
    return bandBottom;
}

// Walks the shown columns to find their right edge, then fills the background to the right of the
// last column and below the last row. The header strip is filled when there is no header or the
// header is narrower than the client.
int CGridCtrl::PaintEmptyAreas(PaintArea& a, int rowsBottom)
{
    int colsRight = 0;
    for (int cp = m_nLeftCol; cp < int(m_nCols) && colsRight < a.cw; ++cp)
        colsRight += ColStep(cp);
    const QColor bk = ToQColor(m_crBk);
    if (colsRight < a.cw)
        a.p.fillRect(QRect(colsRight, a.hh, a.cw - colsRight, a.ch - a.hh), bk);
    if (rowsBottom < a.ch)
        a.p.fillRect(QRect(0, rowsBottom, a.cw, a.ch - rowsBottom), bk);
    if (a.hh > 0 && (!m_pHeader || m_pHeader->width() < a.cw))
        a.p.fillRect(QRect(0, 0, a.cw, a.hh), bk);
    return colsRight;
}

// A line m_nHLineWidth thick is drawn under each shown row, out to linesRight.
void CGridCtrl::PaintHorizontalLines(PaintArea& a, int linesRight)
{
    if (!Opt(GC_HORZLINES) || m_nHLineWidth <= 0)
        return;
    int yy = a.hh;
    for (int pos = m_nTopRow; pos < int(m_nRows) && yy < a.ch; ++pos) {
        yy += m_RowHeights[size_t(m_RowOrder[size_t(pos)])];
        a.p.fillRect(QRect(0, yy, linesRight, m_nHLineWidth), a.gridLine);
        yy += a.hl;
    }
}

// The frame is cut at the last painted row, widened to linesRight for row marking, and capped at
// the total width for column marking. Its thickness matches the grid lines (1 when they are off),
// so it covers the lines around the marked cells. It is drawn as four filled strips.
void CGridCtrl::PaintCurrentFrame(PaintArea& a, int linesRight)
{
    if (!Opt(GC_CURRENTFRAME) || m_bFrameEmpty || !m_nMarking)
        return;
    QRect fr = CurrentFrameRect();
    if (fr.isNull())
        return;
    if (fr.bottom() > m_nRowsBottom)
        fr.setBottom(m_nRowsBottom - 1);
    if (m_nMarking == 1)
        fr.setRight(linesRight - 1);
    else if (fr.right() >= m_nTotalWidth)
        fr.setRight(m_nTotalWidth - 1);
    const int sv = (Opt(GC_VERTLINES) && m_nVLineWidth > 0) ? m_nVLineWidth : 1;
    const int sh = (Opt(GC_HORZLINES) && m_nHLineWidth > 0) ? m_nHLineWidth : 1;
    const QColor fc = ToQColor(m_crCurBk);
    a.p.fillRect(QRect(fr.left(), fr.top(), fr.width(), sh), fc);
    a.p.fillRect(QRect(fr.left(), fr.bottom() - sh + 1, fr.width(), sh), fc);
    a.p.fillRect(QRect(fr.left(), fr.top(), sv, fr.height()), fc);
    a.p.fillRect(QRect(fr.right() - sv + 1, fr.top(), sv, fr.height()), fc);
}
