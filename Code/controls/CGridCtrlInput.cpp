// CGridCtrl: hit test, mouse and keys, current row and column, selection, row drag,
// type-ahead, tool tips, header and editor notifications.
#include "controls/CGridCtrl.h"

#include "controls/CGEdit.h"
#include "core/NotifyCodes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

using namespace kz::controls;

namespace {
// Type-ahead state is shared by every grid of the program (one user types at a time).
QString g_typedPrefix;
// Measures the pause since the previous typed key; 1000 ms or more starts a new prefix in
// FindRowByTypedChar.
QElapsedTimer g_typedClock;
// QElapsedTimer::elapsed is only valid after start(), so this flag tells the first keystroke
// apart.
bool g_typedClockStarted = false;

bool IsUpperOrDigit(int ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'); }

// The position an arrow key moves to from `pos` (0 .. last): the next one on, round to the far
// end with `wrap`, or else the end itself while the other axis is marked; -1: it stays.
int ArrowTarget(int pos, int last, bool forward, bool wrap, bool otherMarked)
{
    // Example with last = 4 and forward: pos 2 gives 3; pos 4 gives 0 with wrap; without wrap it
    // gives 4 while the other axis is marked, so the caller re-marks the same item on this axis;
    // otherwise -1.
    if (forward ? pos < last : pos > 0)
        return forward ? pos + 1 : pos - 1;
    if (wrap)
        return forward ? 0 : last;
    return otherMarked ? (forward ? last : 0) : -1;
}
} // namespace

// Returns 1 only when the point lies inside the cell's own rectangle; row and column are given as
// indexes through m_RowOrder and m_ColOrder even on a miss, and -1 past the last row or column.
int CGridCtrl::HitTest(int x, int y, int* rowOut, int* colOut, int* leftOut, int* topOut, int touchFrame)
{
    const int hh = GetHeaderHeight();
    int y0 = hh, p = m_nTopRow;
    // Rows are walked from m_nTopRow, adding each RowStep until y0 passes y, the painted height
    // ends or the rows run out. Example: header 20, every step 18, y = 50: y0 goes 20, 38, 56 and
    // p goes two past the top row; the step back below leaves p at the top row plus one with y0 =
    // 38, the row spanning 38 to 56.
    while (y0 < y && y0 < hh + m_nTotalHeight && p < int(m_nRows)) {
        y0 += RowStep(p);
        ++p;
    }
    int x0 = 0, q = m_nLeftCol;
    while (x0 < x && x0 < m_nTotalWidth && q < int(m_nCols)) {
        x0 += ColStep(q);
        ++q;
    }
    // The walk overshoots by one; this undoes it. When y lies in the header the loop never ran, so
    // p stays at the top row with y0 at the header height, and the cell test below fails because y
    // < y0.
    if (p > m_nTopRow) {
        --p;
        y0 -= RowStep(p);
    }
    if (q > m_nLeftCol) {
        --q;
        x0 -= ColStep(q);
    }
    // With touchFrame the old frame's area is repainted before the marking may be dropped below.
    if (touchFrame && !m_bFrameEmpty)
        InvalidateFrame();
    bool onCell = false;
    int row = -1, col = -1;
    if (p < int(m_nRows) && m_nRows)
        row = m_RowOrder[size_t(p)];
    if (q < int(m_nCols) && m_nCols)
        col = m_ColOrder[size_t(q)];
    if (row >= 0 && col >= 0) {
        // The rectangle is built from m_ColWidths and m_RowHeights rather than the steps walked
        // above, so onCell is false wherever a step is larger than the cell; a negative width
        // counts as 0.
        const QRect cell(x0, y0, std::max(0, int(m_ColWidths[size_t(col)])), m_RowHeights[size_t(row)]);
        onCell = cell.contains(x, y);
    }
    // A touching miss removes the frame: afterwards neither rows nor columns are marked.
    if (!onCell && touchFrame) {
        m_bFrameEmpty = true;
        m_nMarking = 0;
    }
    if (rowOut)
        *rowOut = row;
    if (colOut)
        *colOut = col;
    if (leftOut)
        *leftOut = x0;
    if (topOut)
        *topOut = y0;
    // m_Notify is readdressed on every call, hit or not, so a later notification carries the row
    // and column of the last test.
    m_Notify.hdr.hwndFrom = this;
    m_Notify.hdr.idFrom = m_nId;
    m_Notify.row = row;
    m_Notify.column = col;
    return onCell ? 1 : 0;
}

// Shared first half of SetCurrentRow and SetCurrentColumn; done = true tells the caller to return
// prev at once. Out-of-range values change nothing and give -1; while an edit row is open the
// current item stays; -1 clears the current item and, if this axis was marked (1 rows, 2 columns),
// drops the frame and sends a row change with `cleared` as its flag.
CGridCtrl::CurrentMove CGridCtrl::ChangeCurrent(int value, unsigned count, int& current, int marking, int cleared)
{
    // The unsigned compare also rejects negatives other than -1, such as -2.
    if (value != -1 && unsigned(value) >= count)
        return {true, -1};
    if (m_nEditRow != -1)
        return {true, current};
    const int prev = current;
    if (value != -1) {
        InvalidateFrame();
        current = value;
        return {false, prev};
    }
    current = -1;
    if (m_nMarking == marking) {
        InvalidateFrame();
        m_nMarking = 0;
        m_bFrameEmpty = true;
        NotifyIf(GC_N_ROWCHANGE, GridNotify::RowChange, m_nCurRow, m_nCurCol, cleared, prev);
    }
    return {true, prev};
}

// Walks back from `from` towards `stop`, adding steps to `sum` while the total stays below `room`,
// and returns where it stopped. Example: sum 10, every step 20, room 70: two items are added (sum
// 50), the third would make 70, so the walk stops two before `from`.
int CGridCtrl::FitBackFrom(StepOf step, int from, int stop, int& sum, int room) const
{
    int i = from;
    while (i > stop && sum + (this->*step)(i) < room) {
        sum += (this->*step)(i);
        --i;
    }
    return i;
}

// The marking says which axis carries the frame: 1 for the current row, 2 for the current column.
void CGridCtrl::MarkCurrent(int marking)
{
    m_nMarking = marking;
    m_bFrameEmpty = false;
    InvalidateFrame();
}

int CGridCtrl::SetCurrentRow(int row, int scroll)
{
    // The current row made current again (market by price does so after every message) looks as
    // it did: painting its frame and colours at once drew that row ahead of the frame the grid's
    // other changed cells wait for, so a fast feed showed a best level newer than those under it.
    const bool again = row >= 0 && row == m_nCurRow && unsigned(row) < m_nRows && m_nMarking == 1 &&
                       !m_bFrameEmpty && m_nEditRow == -1;
    // The repeated case skips ChangeCurrent, so nothing is invalidated and prev equals row.
    const CurrentMove move = again ? CurrentMove{false, row} : ChangeCurrent(row, m_nRows, m_nCurRow, 1, -2);
    if (move.done)
        return move.prev;
    const int prev = move.prev;
    if (scroll && Opt(GC_SCROLLING)) {
        // m_RowPosOf gives a row's display position, the position whose m_RowOrder entry is that
        // row.
        const int p = m_RowPosOf[size_t(row)];
        if (p < m_nTopRow) {
            // Position 0 always scrolls to the top; otherwise the scroll position moves by
            // RowOffset(p), clamped at 0.
            m_nVScrollPos = p == 0 ? 0 : std::max(0, m_nVScrollPos + RowOffset(p));
            m_nTopRow = p;
            AfterChange();
        } else {
            const int ch = ClientHeight();
            // While the horizontal bar shows, one and a half bar heights are kept free at the
            // bottom so the row is not left under the bar.
            const int extra = IsHorzScrollBarShown() ? (HBarRoom() * 3) / 2 : 0;
            int sum = GetHeaderHeight();
            const int i = FitBackFrom(&CGridCtrl::RowStep, p, m_nTopRow, sum, ch - extra);
            // Counting the stop row twice keeps the last row fully in view.
            const int total = sum + RowStep(i) + RowStep(i);
            // Only a row below the top row that does not fit moves the top: to the row after the
            // one the walk stopped at, capped at the last row, and never upwards.
            if (total > ch && p > m_nTopRow) {
                const int newTop = std::min(int(m_nRows) - 1, i + 1);
                int grow = RowOffset(newTop);
                // A zero RowOffset still advances the scroll position by the old top row's step.
                if (grow == 0 && m_nTopRow < int(m_nRows))
                    grow = RowStep(m_nTopRow);
                m_nTopRow = std::max(m_nTopRow, newTop);
                m_nVScrollPos = std::min(m_nVScrollMax, m_nVScrollPos + grow);
                AfterChange();
            }
        }
        // The scroll bar is set even when nothing scrolled, keeping it equal to m_nVScrollPos.
        verticalScrollBar()->setValue(m_nVScrollPos);
    }
    if (!again) {
        MarkCurrent(1);
        // With current colours both the old row, if it is valid, and the new row are repainted so
        // the colours move with the current row.
        if (Opt(GC_CURRENTCOLOURS)) {
            if (unsigned(prev) < m_nRows)
                RedrawRow(prev, 1);
            RedrawRow(row, 1);
        }
    }
    // Sent for a repeated row too, with flag 1 and the previous row.
    NotifyIf(GC_N_ROWCHANGE, GridNotify::RowChange, m_nCurRow, m_nCurCol, 1, prev);
    return prev;
}

int CGridCtrl::SetCurrentColumn(int col, int scroll)
{
    const CurrentMove move = ChangeCurrent(col, m_nCols, m_nCurCol, 2, -3);
    if (move.done)
        return move.prev;
    const int prev = move.prev;
    // Scrolling into view is skipped while m_nFirstScrollCol is non-zero.
    if (scroll && Opt(GC_SCROLLING) && !m_nFirstScrollCol) {
        const int q = m_ColPosOf[size_t(col)];
        if (q < m_nLeftCol) {
            m_nHScrollPos = q == 0 ? 0 : std::max(0, m_nHScrollPos + ColOffset(q));
            m_nLeftCol = q;
            PositionHeader();
            AfterChange();
        } else {
            const int cw = ClientWidth();
            int sum = 0;
            // The room is the client width less the vertical bar's room; unlike rows there is no
            // header and no doubled step.
            const int i = FitBackFrom(&CGridCtrl::ColStep, q, m_nLeftCol, sum, cw - VBarRoom());
            if (sum + ColStep(i) > cw && q > m_nLeftCol) {
                const int newLeft = std::min(int(m_nCols) - 1, i + 1);
                const int grow = ColOffset(newLeft);
                m_nLeftCol = std::max(m_nLeftCol, newLeft);
                m_nHScrollPos = std::min(m_nHScrollMax, m_nHScrollPos + grow);
                PositionHeader();
                AfterChange();
            }
        }
        horizontalScrollBar()->setValue(m_nHScrollPos);
    }
    MarkCurrent(2);
    // A column crosses every row, so the whole grid is refreshed instead of single rows.
    if (Opt(GC_CURRENTCOLOURS))
        AfterChange();
    NotifyIf(GC_N_ROWCHANGE, GridNotify::RowChange, m_nCurRow, m_nCurCol, 2, prev);
    return prev;
}

// Bit 0x80 of a cell's state is its selected flag; the -1 ends are what ExtendSelection reads as
// no selection yet.
void CGridCtrl::ClearSelection()
{
    for (auto& row : m_Cells)
        for (auto& c : row)
            c.state &= std::uint8_t(~0x80);
    m_nSelStartRow = m_nSelStartCol = m_nSelEndRow = m_nSelEndCol = -1;
    AfterChange();
}

// Arguments are display positions: -2 stands for the first or last visible position, any other
// negative for the first or last one. (-1, -1, -1, -1) selects every cell. The ends are stored as
// given after that, unsorted, so the start may lie below the end.
void CGridCtrl::SelectRange(int row1, int col1, int row2, int col2)
{
    // Checked before the negatives are replaced, so they pass here.
    if (row1 >= int(m_nRows) || row2 >= int(m_nRows) || col1 >= int(m_nCols) || col2 >= int(m_nCols))
        return;
    if (m_nRows == 0 || m_nCols == 0)
        return;
    // Negatives are replaced only after the bounds check above, and an empty grid has returned
    // before this point.
    if (row1 < 0)
        row1 = row1 == -2 ? m_nTopRow : 0;
    if (col1 < 0)
        col1 = col1 == -2 ? m_nLeftCol : 0;
    if (row2 < 0)
        row2 = row2 == -2 ? LastVisibleRowPos() : int(m_nRows) - 1;
    if (col2 < 0)
        col2 = col2 == -2 ? LastVisibleColPos() : int(m_nCols) - 1;
    ClearSelection();
    for (int p = std::min(row1, row2); p <= std::max(row1, row2); ++p)
        for (int q = std::min(col1, col2); q <= std::max(col1, col2); ++q)
            m_Cells[size_t(m_RowOrder[size_t(p)])][size_t(m_ColOrder[size_t(q)])].state |= 0x80;
    m_nSelStartRow = row1;
    m_nSelStartCol = col1;
    m_nSelEndRow = row2;
    m_nSelEndCol = col2;
    AfterChange();
}

void CGridCtrl::ExtendSelection(int row, int col)
{
    const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // Row drag mode: the first call records the dragged row and grabs the mouse, later calls move
    // the drop target, and mouseReleaseEvent ends the drag.
    if (Opt(GC_ROWDRAG) && !shift && !ctrl) {
        if (unsigned(row) >= m_nRows)
            return;
        if (m_nDragRow == -1) {
            m_nDragRow = row;
            m_nDragTarget = row;
            // The grab keeps moves and the release coming to the viewport when the cursor leaves
            // it, so the release always ends the drag.
            viewport()->grabMouse();
            return;
        }
        if (row != m_nDragTarget && unsigned(m_nDragTarget) < m_nRows) {
            const QPoint cur = viewport()->mapFromGlobal(QCursor::pos());
            // A target change with the cursor on the header or below the client area also scrolls
            // one line, so the drag can reach rows out of view.
            if (cur.y() <= GetHeaderHeight())
                OnVScroll(SB_LINEUP, 0);
            else if (cur.y() >= ClientHeight())
                OnVScroll(SB_LINEDOWN, 0);
            // The old target is repainted before the new one so its mark goes; both rectangles are
            // widened by one pixel above and below.
            const QRect o = RedrawRow(m_nDragTarget, 0);
            viewport()->update(o.adjusted(0, -1, 0, 1));
            m_nDragTarget = row;
            const QRect n = RedrawRow(m_nDragTarget, 0);
            viewport()->update(n.adjusted(0, -1, 0, 1));
        }
        return;
    }
    if (!Opt(GC_SELECTION) || !ValidCell(row, col))
        return;
    const int p = m_RowPosOf[size_t(row)];
    const int q = m_ColPosOf[size_t(col)];
    const int lastCol = int(m_nCols) - 1;
    // With no selection yet, the anchor is set at this position: the whole row without Ctrl, the
    // single column with Ctrl.
    if (m_nSelStartRow < 0 || m_nSelEndRow < 0 || m_nSelStartCol < 0 || m_nSelEndCol < 0) {
        m_nSelStartRow = m_nSelEndRow = p;
        m_nSelStartCol = ctrl ? q : 0;
        m_nSelEndCol = ctrl ? q : lastCol;
    } else {
        m_nSelEndRow = p;
        m_nSelEndCol = ctrl ? q : lastCol;
        if (!ctrl)
            m_nSelStartCol = std::min(m_nSelStartCol, 0);
    }
    // Rebuild the selected bits of the block; cells that left it are cleared.
    for (auto& r : m_Cells)
        for (auto& c : r)
            c.state &= std::uint8_t(~0x80);
    for (int a = std::min(m_nSelStartRow, m_nSelEndRow); a <= std::max(m_nSelStartRow, m_nSelEndRow); ++a)
        for (int b = std::min(m_nSelStartCol, m_nSelEndCol); b <= std::max(m_nSelStartCol, m_nSelEndCol); ++b)
            m_Cells[size_t(m_RowOrder[size_t(a)])][size_t(m_ColOrder[size_t(b)])].state |= 0x80;
    AfterChange();
    // The current row follows the moving end of the selection.
    if (row != m_nCurRow)
        SetCurrentRow(row, 1);
}

// Row indexes are scanned as stored in m_Cells, not by display position, starting after the
// current row and wrapping round to it, case-insensitively. Gives -1 unless rows are marked and
// the current row is valid; with no match the current row is returned.
int CGridCtrl::FindRowByPrefix(const QString& prefix, int col)
{
    if (unsigned(col) >= m_nCols || m_nMarking != 1 || unsigned(m_nCurRow) >= m_nRows)
        return -1;
    const QString& cur = m_Cells[size_t(m_nCurRow)][size_t(col)].text;
    // A prefix of two or more characters that the current row still matches, case-sensitively,
    // keeps it, so typing further letters does not jump away.
    if (prefix.size() >= 2 && cur.startsWith(prefix))
        return m_nCurRow;
    for (unsigned r = unsigned(m_nCurRow) + 1; r < m_nRows; ++r) {
        const QString& t = m_Cells[r][size_t(col)].text;
        if (!t.isEmpty() && t.startsWith(prefix, Qt::CaseInsensitive))
            return int(r);
    }
    // This pass ends on the current row itself, so a single-character match found only there
    // returns it.
    for (int r = 0; r <= m_nCurRow; ++r) {
        const QString& t = m_Cells[size_t(r)][size_t(col)].text;
        if (!t.isEmpty() && t.startsWith(prefix, Qt::CaseInsensitive))
            return r;
    }
    return m_nCurRow;
}

// Keys typed less than a second apart build one prefix. While every key equals the first,
// m_bTypeAheadRepeat stays 1 and each press searches that one character after the current row, so
// S, S, S visits successive S rows; a different key switches to the whole prefix, as in SM.
int CGridCtrl::FindRowByTypedChar(int ch, int col)
{
    if (!g_typedClockStarted || g_typedClock.elapsed() >= 1000) {
        g_typedPrefix.clear();
        m_bTypeAheadRepeat = 1;
    }
    // The clock restarts on every key, even one rejected below, so the pause is measured from the
    // last key of any kind.
    g_typedClock.start();
    g_typedClockStarted = true;
    // Only A to Z and 0 to 9 are taken; others return -1 without adding to the prefix.
    if (!IsUpperOrDigit(ch))
        return -1;
    g_typedPrefix += QChar(ch);
    if (QChar(ch) != g_typedPrefix.at(0))
        m_bTypeAheadRepeat = 0;
    int found;
    if (m_bTypeAheadRepeat) {
        // The same character again and again steps from row to row.
        found = FindRowByPrefix(QString(QChar(ch)), col);
        if (found == m_nCurRow && unsigned(m_nCurRow) < m_nRows && unsigned(col) < m_nCols &&
            g_typedPrefix.size() > 1) {
            // FindRowByPrefix keeps the current row for a one-character prefix only when no
            // other row matches; nothing more to do then.
        }
    } else {
        found = FindRowByPrefix(g_typedPrefix, col);
    }
    if (found >= 0)
        SetCurrentRow(found, 1);
    return found;
}

// Case-sensitive match on the first character, scanning cyclically from the row after the current
// one; k = m_nRows comes back to the current row last. No match gives -1 and the row stays.
int CGridCtrl::FindRowByFirstChar(int ch, int col)
{
    if (unsigned(col) >= m_nCols || m_nMarking != 1 || unsigned(m_nCurRow) >= m_nRows)
        return -1;
    for (unsigned k = 1; k <= m_nRows; ++k) {
        const unsigned r = (unsigned(m_nCurRow) + k) % m_nRows;
        const QString& t = m_Cells[r][size_t(col)].text;
        if (!t.isEmpty() && t.at(0) == QChar(ch)) {
            SetCurrentRow(int(r), 1);
            return int(r);
        }
    }
    return -1;
}

// Editors are indexed by column index; Shift searches backwards. ((col - k) % n + n) % n keeps the
// index non-negative: col 0, k 1, n 5 gives 4.
void CGridCtrl::FocusNextEditor(int col)
{
    const bool back = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    const int n = int(m_nCols);
    if (n == 0)
        return;
    for (int k = 1; k <= n; ++k) {
        const int c = back ? ((col - k) % n + n) % n : (col + k) % n;
        CGEdit* e = m_Editors[size_t(c)];
        if (e && e->isEnabled()) {
            e->setFocus(Qt::TabFocusReason);
            return;
        }
        // At k = n the index is col itself, the last one tried, and the loop ends.
        if (c == col)
            break;
    }
}

// ---- mouse --------------------------------------------------------------------------------

namespace {
// With Ctrl and Shift both held the grid is transparent to the mouse: the window under it
// (the owner) gets the event.
bool PassThrough(QMouseEvent* e)
{
    const Qt::KeyboardModifiers m = e->modifiers();
    if ((m & Qt::ControlModifier) && (m & Qt::ShiftModifier)) {
        // An ignored mouse event is passed on by Qt to the parent widget.
        e->ignore();
        return true;
    }
    return false;
}
} // namespace

// Packs the position, the button and modifier flags and the hit result; touchFrame is handed to
// HitTest unchanged.
CGridCtrl::MouseHit CGridCtrl::HitMouse(QMouseEvent* e, int touchFrame)
{
    MouseHit h;
    h.pt = e->position().toPoint();
    h.flags = int(MouseKeyFlags(e->buttons(), e->modifiers()));
    h.onCell = HitTest(h.pt.x(), h.pt.y(), &h.row, &h.col, nullptr, nullptr, touchFrame) != 0;
    return h;
}

void CGridCtrl::ClickRow(const MouseHit& h, LRESULT answer)
{
    // The row moves only on a non-zero answer and a hit row, and off a cell only while
    // GC_KEEPROWONEMPTY is off.
    if (answer && (h.onCell || !Opt(GC_KEEPROWONEMPTY)) && h.row >= 0)
        SetCurrentRow(h.row, 1);
}

void CGridCtrl::mousePressEvent(QMouseEvent* e)
{
    if (PassThrough(e))
        return;
    if (e->button() == Qt::LeftButton) {
        if (m_bFocusOnClick)
            setFocus(Qt::MouseFocusReason);
        // touchFrame 1: a press outside every cell drops the frame.
        const MouseHit h = HitMouse(e, 1);
        const LRESULT answer = NotifyIf(GC_N_LBUTTONDOWN, GridNotify::LButtonDown, h.row, h.col, h.flags, 0);
        // A non-zero answer lets the grid clear the selection and move the current row;
        // m_bButtonDown is set either way so later moves can extend a selection.
        if (answer && (h.onCell || !Opt(GC_KEEPROWONEMPTY))) {
            ClearSelection();
            if (h.row >= 0)
                SetCurrentRow(h.row, 1);
            m_bPendingDone = 1;
        }
        m_bButtonDown = 1;
    } else if (e->button() == Qt::RightButton) {
        const MouseHit h = HitMouse(e, 1);
        ClickRow(h, NotifyIf(GC_N_RBUTTONDOWN, GridNotify::RButtonDown, h.row, h.col, h.flags, 0));
    }
    QAbstractScrollArea::mousePressEvent(e);
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    if (PassThrough(e))
        return;
    if (e->button() == Qt::LeftButton) {
        // touchFrame 0: a release never touches the frame.
        const MouseHit h = HitMouse(e, 0);
        NotifyIf(GC_N_LBUTTONUP, GridNotify::LButtonUp, h.row, h.col, h.flags, 0);
        if (m_nDragRow != -1) {
            // The drag state is cleared before MoveRow and SetCurrentRow run; dropping where no
            // row is hit cancels the move. Without a drag the current row follows the release
            // whatever the answer.
            const int dragged = m_nDragRow;
            m_nDragRow = -1;
            m_nDragTarget = -1;
            viewport()->releaseMouse();
            if (h.row >= 0) {
                MoveRow(dragged, m_RowPosOf[size_t(h.row)]);
                SetCurrentRow(dragged, 1);
            }
            AfterChange();
        } else if (h.row >= 0) {
            SetCurrentRow(h.row, 1);
        }
        m_bButtonDown = 0;
    } else if (e->button() == Qt::RightButton) {
        const MouseHit h = HitMouse(e, 0);
        NotifyIf(GC_N_RBUTTONUP, GridNotify::RButtonUp, h.row, h.col, h.flags, 0);
    }
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (PassThrough(e))
        return;
    const bool left = e->button() == Qt::LeftButton;
    if (left && m_bFocusOnClick)
        setFocus(Qt::MouseFocusReason);
    // Double clicks touch the frame as presses do; only a left double click counts as a held
    // button for selection.
    const MouseHit h = HitMouse(e, 1);
    if (left)
        ClickRow(h, NotifyIf(GC_N_LDBLCLK, GridNotify::LButtonDblClk, h.row, h.col, h.flags, 0));
    else
        ClickRow(h, NotifyIf(GC_N_RDBLCLK, GridNotify::RButtonDblClk, h.row, h.col, h.flags, 0));
    if (left)
        m_bButtonDown = 1;
    QAbstractScrollArea::mouseDoubleClickEvent(e);
}

void CGridCtrl::mouseMoveEvent(QMouseEvent* e)
{
    if (PassThrough(e))
        return;
    const MouseHit h = HitMouse(e, 0);
    const LRESULT answer = NotifyIf(GC_N_MOUSEMOVE, GridNotify::MouseMove, h.row, h.col, h.flags, 0);
    // Selection extends only while the left button is held after a press in this grid and the
    // owner allows the move.
    if (answer && m_bButtonDown && (e->buttons() & Qt::LeftButton))
        ExtendSelection(h.row, h.col);
    if (Opt(GC_N_HOVER)) {
        // Hover: reported once the mouse has rested for the hover time; re-armed by moving.
        m_HoverPoint = h.pt;
        // Each move saves the point and restarts the hover timer, so the hover fires only after
        // the mouse has rested m_nHoverTime.
        m_HoverTimer.start(m_nHoverTime);
        m_bHoverRearm = 0;
    }
    QAbstractScrollArea::mouseMoveEvent(e);
}

// ---- keys ---------------------------------------------------------------------------------

void CGridCtrl::StepColumn(bool right, bool wrap)
{
    // Without column navigation Left and Right scroll one line instead.
    if (!m_bColumnNavigation) {
        OnHScroll(right ? SB_LINERIGHT : SB_LINELEFT, 0, true);
        return;
    }
    if (m_nCols == 0)
        return;
    // With no valid current column the first column in display order becomes current.
    if (unsigned(m_nCurCol) >= m_nCols) {
        SetCurrentColumn(m_ColOrder[0], 1);
        return;
    }
    // Example, 5 columns, current at position 4: with rows marked, Right without wrap gives 4, and
    // SetCurrentColumn moves the frame onto that column; with the column already marked it gives
    // -1 and nothing happens.
    const int to = ArrowTarget(m_ColPosOf[size_t(m_nCurCol)], int(m_nCols) - 1, right, wrap, m_nMarking == 1);
    if (to >= 0)
        SetCurrentColumn(m_ColOrder[size_t(to)], 1);
}

void CGridCtrl::StepRow(bool down, bool wrap)
{
    // With no valid current row the top visible row becomes current; the key handler has already
    // returned on an empty grid.
    if (unsigned(m_nCurRow) >= m_nRows) {
        SetCurrentRow(m_RowOrder[size_t(m_nTopRow)], 1);
        return;
    }
    const int to = ArrowTarget(m_RowPosOf[size_t(m_nCurRow)], int(m_nRows) - 1, down, wrap, m_nMarking == 2);
    if (to >= 0)
        SetCurrentRow(m_RowOrder[size_t(to)], 1);
}

void CGridCtrl::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    const int vk = VirtualKeyFromQt(e->key(), mods);
    // Only keys pressed while the grid has focus are recorded, so keyReleaseEvent reports no stray
    // releases.
    if (!m_PressedKeys.contains(e->key()))
        m_PressedKeys.append(e->key());
    // A zero answer from the owner ends the key here: no grid handling and no base handler.
    if (!NotifyIf(GC_N_KEYDOWN, GridNotify::KeyDown, m_nCurRow, m_nCurCol, int(KeyFlags(e->isAutoRepeat(), false)), vk))
        return;
    // The grid's keys are handled here alone: the scroll area's own arrow and page handling
    // would scroll a second time.
    e->accept();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool wrap = Opt(GC_WRAPNAV);
    switch (vk) {
    case 33:
    case 34:
        // Page keys scroll only when there is a valid current row; otherwise the top visible row
        // is made current.
        if (unsigned(m_nCurRow) < m_nRows)
            OnVScroll(vk == 33 ? SB_PAGEUP : SB_PAGEDOWN, 0);
        else if (m_nRows)
            SetCurrentRow(m_RowOrder[size_t(m_nTopRow)], 1);
        break;
    case 37:
    case 39: StepColumn(vk == 39, wrap); break;
    case 38:
    case 40:
        if (m_nRows == 0)
            break;
        StepRow(vk == 40, wrap);
        // Shift alone extends the selection to the row just reached.
        if (shift && !ctrl)
            ExtendSelection(m_nCurRow, m_nCurCol);
        break;
    case 'C':
    case 45:
        if (ctrl)
            Copy();
        break;
    case 'A':
        if (ctrl) {
            // Every cell is selected: each negative end stands for the first or last position.
            SelectRange(-1, -1, -1, -1);
            AfterChange();
        }
        break;
    default:
        // Unhandled keys go to QWidget's default handler, not the scroll area's.
        QWidget::keyPressEvent(e);
        break;
    }
}

void CGridCtrl::keyReleaseEvent(QKeyEvent* e)
{
    // An auto-repeat release keeps the key recorded because its press follows; a real release
    // removes it. KeyUp is reported only for keys whose press the grid saw.
    const bool pressedHere = e->isAutoRepeat() ? m_PressedKeys.contains(e->key()) : m_PressedKeys.removeAll(e->key()) > 0;
    if (pressedHere && Opt(GC_N_KEYUP))
        Notify(GridNotify::KeyUp, m_nCurRow, m_nCurCol, int(KeyFlags(false, true)),
               VirtualKeyFromQt(e->key(), e->modifiers()));
    QAbstractScrollArea::keyReleaseEvent(e);
}

void CGridCtrl::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    // Keys already held when focus arrives were pressed elsewhere; their releases must not be
    // reported.
    m_PressedKeys.clear();
    // With an edit row open, focus passes to the first enabled, visible editor.
    if (m_nEditRow == -1)
        return;
    for (CGEdit* ed : m_Editors)
        if (ed && ed->isEnabled() && !ed->isHidden()) {
            ed->setFocus();
            return;
        }
}

// ---- tool tips and hover ------------------------------------------------------------------

QString CGridCtrl::TextForTip(const QPoint& pos, bool& show)
{
    show = true;
    QString& tipText = m_strTip;
    // m_strTip is cleared before the notification and read after it, so text put into it while the
    // owner handles ToolTip is used instead of the default.
    tipText.clear();
    int row = -1, col = -1;
    // Over the header the heading is the default text; a zero answer (flag 1 for headers, 2 for
    // cells) hides the tip.
    if (pos.y() < GetHeaderHeight() && m_pHeader) {
        const int logical = m_pHeader->logicalIndexAt(pos.x());
        if (m_bCellToolTips && !Notify(GridNotify::ToolTip, -1, logical, 1, 0)) {
            show = false;
            return QString();
        }
        if (tipText.isEmpty())
            tipText = GetColumnHeading(logical);
        return tipText.left(79);
    }
    if (!HitTest(pos.x(), pos.y(), &row, &col, nullptr, nullptr, 0)) {
        show = false;
        return QString();
    }
    if (m_bCellToolTips && !Notify(GridNotify::ToolTip, row, col, 2, 0)) {
        show = false;
        return QString();
    }
    if (tipText.isEmpty()) {
        const GRIDCELL& c = m_Cells[size_t(row)][size_t(col)];
        // A cell gets the default tip only when its text would not fit: with a column width of 80
        // and VL() giving 1, text 77 pixels wide or more.
        if (CellTextWidth(c, QFontMetrics(GridFont())) >= m_ColWidths[size_t(col)] - VL() - 2)
            tipText = c.text;
    }
    // Tips are cut to 79 characters.
    return tipText.left(79);
}

bool CGridCtrl::viewportEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::ToolTip: {
        auto* he = static_cast<QHelpEvent*>(e);
        bool show = false;
        const QString t = TextForTip(he->pos(), show);
        // Returning true below consumes every tool-tip event, so the base class never shows its
        // own.
        if (!show || t.isEmpty()) {
            QToolTip::hideText();
            if (m_pBalloon)
                m_pBalloon->hide();
        } else if (m_bBalloonTips && m_pBalloon) {
            static_cast<QLabel*>(m_pBalloon)->setText(t);
            m_pBalloon->adjustSize();
            // The balloon appears 8 pixels right of and 16 below the cursor.
            m_pBalloon->move(he->globalPos() + QPoint(8, 16));
            m_pBalloon->show();
        } else {
            QToolTip::showText(he->globalPos(), t, viewport());
        }
        return true;
    }
    case QEvent::HoverMove:
    case QEvent::HoverEnter:
        break;
    case QEvent::Leave:
        // Leaving the viewport re-arms the hover report.
        m_bHoverRearm = 1;
        break;
    default: break;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

int CGridCtrl::EnableBalloonTips(int on)
{
    // Returns the earlier setting; the balloon is created on first enabling and deleted when
    // disabled.
    const int prev = Swap(m_bBalloonTips, on);
    if (on && !m_pBalloon) {
        // The balloon: a hidden pop-up owned by the grid that shows one text.
        auto* l = new QLabel(this, Qt::ToolTip);
        l->setObjectName("Balloon Tip");
        l->setStyleSheet("QLabel { background: #ffffe1; border: 1px solid black; border-radius: 6px; padding: 4px; }");
        l->hide();
        m_pBalloon = l;
    } else if (!on && m_pBalloon) {
        delete m_pBalloon;
        m_pBalloon = nullptr;
    }
    return prev;
}

// ---- header and editor notifications ------------------------------------------------------

LRESULT CGridCtrl::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    // Column editors: their ids are their column indexes.
    auto* info = reinterpret_cast<CTRLNOTIFYINFO*>(pHdr);
    // The notifying editor's id, passed in wParam, is its column.
    const int col = int(wParam);
    const LRESULT answer = Notify(GridNotify::EditorNotify, m_nEditRow, col, int(info->value), int(info->hdr.code));
    // For code 9 with a non-zero answer focus moves to the next editor; the sender always receives
    // 1.
    if (answer && info->hdr.code == 9)
        FocusNextEditor(col);
    return 1;
}

bool CGridCtrl::eventFilter(QObject* o, QEvent* e)
{
    if (m_pHeader && o == m_pHeader->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton)
            return QAbstractScrollArea::eventFilter(o, e);
        // A press on a divider starts a resize of the section left of it.
        const int x = me->position().toPoint().x();
        // Only left presses on the header viewport are examined; other events pass through
        // unchanged.
        const int logical = m_pHeader->logicalIndexAt(x);
        int trackCol = -1;
        // Scans 4 pixels either side of x for a section whose right edge lies within 4 pixels; the
        // leftmost match wins.
        for (int d = -4; d <= 4 && trackCol < 0; ++d) {
            const int li = m_pHeader->logicalIndexAt(x + d);
            if (li < 0)
                continue;
            const int edge = m_pHeader->sectionViewportPosition(li) + m_pHeader->sectionSize(li);
            if (std::abs(edge - x) <= 4)
                trackCol = li;
        }
        (void)logical;
        if (trackCol >= 0) {
            m_nTrackColumn = trackCol;
            const LRESULT answer = NotifyIf(GC_N_HEADERTRACK, GridNotify::HeaderBeginTrack, m_nCurRow, trackCol, 0, 0);
            // Returning true swallows the press, so QHeaderView never starts the resize.
            if (answer && !m_bFrozenScroll && !CanToggleColumn(m_ColPosOf[size_t(trackCol)]))
                return true; // refused: the resize does not start
        }
    }
    return QAbstractScrollArea::eventFilter(o, e);
}

void CGridCtrl::HeaderSectionResized(int logical, int, int newSize)
{
    // m_bHeaderReentry screens out resize signals raised while the grid itself updates the header.
    if (m_bHeaderReentry || unsigned(logical) >= m_nCols)
        return;
    const LRESULT answer = NotifyIf(GC_N_HEADERTRACK, GridNotify::HeaderTrack, m_nCurRow, logical, 0, 0);
    // Allowed for columns at or right of the left visible column: the open edit ends unsaved and
    // the width, less VL(), is applied if the header is enabled; otherwise the header section is
    // reset from the grid.
    if (answer && m_ColPosOf[size_t(logical)] >= m_nLeftCol) {
        EndEditNoSave();
        if (Opt(GC_HEADERENABLED))
            SetColumnWidth(logical, newSize - VL(), 0);
        return;
    }
    SetHeaderSection(logical);
}

void CGridCtrl::HeaderSectionMoved(int logical, int, int)
{
    if (m_bHeaderReentry)
        return;
    const LRESULT answer = NotifyIf(GC_N_COLUMNDRAG, GridNotify::ColumnDrag, m_nCurRow, logical, 0, 0);
    // A refused move puts the header back in the grid's order.
    if (!answer) {
        SyncHeaderOrder();
        return;
    }
    EndEditNoSave();
    // Also put back when IsColumnOrderKeptFrom fails for m_nFirstScrollCol.
    if (m_nFirstScrollCol && !IsColumnOrderKeptFrom(m_nFirstScrollCol)) {
        SyncHeaderOrder();
        return;
    }
    // Saved so that m_nFirstScrollCol becomes whichever column now stands at its old display
    // position.
    const int oldFirstPos = m_nFirstScrollCol ? m_ColPosOf[size_t(m_nFirstScrollCol)] : 0;
    // m_ColOrder is read from the header's visual order; m_ColPosOf is read right after, so it is
    // rebuilt first.
    for (int p = 0; p < m_pHeader->count() && p < int(m_nCols); ++p)
        m_ColOrder[size_t(p)] = m_pHeader->logicalIndex(p);
    RebuildColPos();
    if (m_nFirstScrollCol)
        m_nFirstScrollCol = m_ColOrder[size_t(oldFirstPos)];
    RecomputeFrozenWidth();
    if (m_nMarking == 2)
        SetCurrentColumn(m_nCurCol, 1);
    // Display positions changed, so the stored selection is dropped.
    ClearSelection();
    AfterChange();
}

bool CGridCtrl::BeginHeaderAction(int logical, std::uint32_t option, UINT code)
{
    // True only for a valid column with a non-zero answer; the open edit is ended unsaved first.
    if (unsigned(logical) >= m_nCols || !NotifyIf(option, code, m_nCurRow, logical, 0, 0))
        return false;
    EndEditNoSave();
    return true;
}

void CGridCtrl::HeaderClicked(int logical)
{
    if (!BeginHeaderAction(logical, GC_N_HEADERCLICK, GridNotify::HeaderClick))
        return;
    // Clicking the column already sorted passes 2 when bit 0x1 of m_nSortFlags is set and 1
    // otherwise; any other column is sorted with 1 and made current.
    if (logical == m_nSortCol) {
        SortByColumn(logical, (m_nSortFlags & 0x1) ? 2 : 1);
    } else {
        SortByColumn(logical, 1);
        SetCurrentColumn(logical, 1);
    }
}

void CGridCtrl::HeaderDoubleClicked(int logical)
{
    if (BeginHeaderAction(logical, GC_N_HEADERDBLCLK, GridNotify::HeaderDblClk))
        MoveColumn(logical, 0);
}

void CGridCtrl::HeaderHandleDoubleClicked(int logical)
{
    if (unsigned(logical) >= m_nCols)
        return;
    const LRESULT answer = NotifyIf(GC_N_DIVIDERDBLCLK, GridNotify::DividerDblClk, m_nCurRow, logical, 0, 0);
    // The owner is posted WM_GRID_DIVIDER_POST whatever the answer while m_bOwnHScroll is zero.
    if (!m_bOwnHScroll)
        PostOwnerMessage(parentWidget(), WM_GRID_DIVIDER_POST, 0, 0);
    if (!answer)
        return;
    EndEditNoSave();
    if (Opt(GC_HEADERENABLED)) {
        // Fits the column to its measured text plus 4 pixels; a zero or negative measure leaves
        // the width.
        const int w = MeasureColumnText(logical, 2);
        if (w > 0)
            SetColumnWidth(logical, w + 4, 1);
    }
    AfterChange();
}

void CGridCtrl::HeaderRightClick(const QPoint& pos)
{
    // -1 when there is no header or no section under the point; a non-zero answer shows the
    // context menu.
    const int logical = m_pHeader ? m_pHeader->logicalIndexAt(pos) : -1;
    const LRESULT answer = NotifyIf(GC_N_HEADERRCLICK, GridNotify::HeaderRClick, m_nCurRow, logical, 1, 0);
    if (answer)
        ShowContextMenu();
}
