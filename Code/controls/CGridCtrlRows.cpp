// CGridCtrl: rows and columns (counts, sizes, order, headings, row data, key columns, text
// measuring) and the layout strings.
#include "controls/CGridCtrl.h"
#include "controls/CGridCtrlDefaults.h"

#include <QHeaderView>
#include <QStyle>
#include <algorithm>

using namespace kz::controls;
using namespace kz::controls::grid;

// ---- rows and columns ---------------------------------------------------------------------

int CGridCtrl::SetRowCount(int rowsIn)
{
    // A negative count becomes 0. When shrinking, an edit of a removed row is ended, the removed
    // heights leave the total, and their logical indexes leave the display order. The selection
    // and top row are clamped to the new last row, which is -1 when no rows are left.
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
    // New rows get the default height passed through FittedRowHeight, blank cells holding
    // m_strBlank, no span, and 0 in every row-data slot.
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
    // Row positions are rebuilt because the display order changed.
    RebuildRowPos();
    // If the current row is past the end, row marking moves it to the last row through
    // SetCurrentRow; otherwise it is just set, which gives -1 for an empty grid.
    if (m_nCurRow >= int(m_nRows)) {
        if (m_nMarking == 1 && m_nRows > 0)
            SetCurrentRow(int(m_nRows) - 1, 1);
        else
            m_nCurRow = int(m_nRows) - 1;
    }
    UpdateScrollBars();
    AfterChange();
    // Returns the previous count.
    return prev;
}

int CGridCtrl::SetColumnCount(int colsIn)
{
    const unsigned cols = unsigned(std::max(0, colsIn));
    const int prev = int(m_nCols);
    const int vl = VL();
    if (cols < m_nCols) {
        // Columns are removed from the highest index down, so each header-model column still has
        // its index when it is removed. Each removed column's editor is deleted.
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
    // New columns get the default width and margins, no editor, and 0 for saved width and sort
    // type.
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
    // The current column is moved back only while columns remain.
    if (m_nCurCol >= int(m_nCols) && m_nCols > 0)
        SetCurrentColumn(int(m_nCols) - 1, 1);
    UpdateScrollBars();
    PositionHeader();
    AfterChange();
    return prev;
}

// Returns the previous height, or -1 for an invalid row. Totals are recomputed from all rows
// rather than adjusted.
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

// The section width is the column width plus the vertical line width, never negative.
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

// Stores the width, updates the header section when asked and recomputes totals. It does not touch
// marking, scroll bars or header position; RestoreColumnLayout relies on that.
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

// The second test tells an invalid column apart from a valid one whose previous width was -1.
// While m_bFrozenScroll is set, only the width and totals change. Otherwise the current marking is
// applied again so the frame follows the new geometry.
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

// Positions are display positions. Example: order [0,1,2,3] with row 3 moved to 1 erases to
// [0,1,2], then inserts to give [0,3,1,2]. Returns the old position, the same position when
// nothing moves, or -1 for bad input.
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

// The frozen width, marking and selection are updated only when the column actually moved.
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

// Brings the header's visual order into line with m_ColOrder, one position at a time, using the
// same reentry flag as SetHeaderSection. Each move leaves the earlier positions in place, so one
// pass is enough.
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

// Returns 1 when no header position from col onward holds a logical column below col. Example:
// visual order [0,2,1] gives 1 for col 1, but 0 for col 2, because position 2 holds 1.
int CGridCtrl::IsColumnOrderKeptFrom(int col) const
{
    if (unsigned(col) >= m_nCols || !m_pHeader)
        return 0;
    for (int p = col; p < m_pHeader->count(); ++p)
        if (m_pHeader->logicalIndex(p) < col)
            return 0;
    return 1;
}

// The heading is cut to 255 characters. Returns the previous heading, or an empty string when the
// column or the model is missing.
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

// Each margin is cut to 0..255 and packed into 16 bits; left 4 and right 3 give 0x0403.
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

// position is the display position from which the row is painted as one cell; -1 turns the span
// off.
int CGridCtrl::SetRowSpanColumn(int row, int position)
{
    if (unsigned(row) >= m_nRows || (position != -1 && unsigned(position) >= m_nCols))
        return -1;
    const int prev = m_RowSpans[size_t(row)];
    m_RowSpans[size_t(row)] = std::int16_t(position);
    return prev;
}

int CGridCtrl::GetRowSpanColumn(int row) const { return unsigned(row) < m_nRows ? m_RowSpans[size_t(row)] : -1; }

// Existing slots keep their values, new slots are 0 for every row, and a smaller count drops the
// last slots. The generation counter is bumped.
int CGridCtrl::SetRowDataSlots(int count)
{
    if (count <= 0)
        return -1;
    const int prev = int(m_RowData.size());
    m_RowData.resize(size_t(count), std::vector<std::uint32_t>(m_nRows, 0));
    ++m_nRowGeneration;
    return prev;
}

// Only a change in slot 0 bumps m_nRowGeneration. The result is widened to long long, so -1 for
// bad input cannot collide with any stored value.
long long CGridCtrl::SetRowData(int row, std::uint32_t value, int slot)
{
    if (unsigned(row) >= m_nRows || unsigned(slot) >= m_RowData.size())
        return -1;
    const std::uint32_t prev = m_RowData[size_t(slot)][size_t(row)];
    if (prev != value && slot == 0)
        ++m_nRowGeneration;
    m_RowData[size_t(slot)][size_t(row)] = value;
    return prev;
}

long long CGridCtrl::GetRowData(int row, int slot) const
{
    if (unsigned(row) >= m_nRows || unsigned(slot) >= m_RowData.size())
        return -1;
    return m_RowData[size_t(slot)][size_t(row)];
}

// A bad slot falls back to 0 and a bad start to 0. The search runs upward by logical row index.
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

// start and the result are display positions, walked one at a time in the direction of step; col
// is logical. Returns -1 when no row matches and -2 for bad arguments.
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

// A column already in the list returns its existing index, so there are no duplicates.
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

// Each row's key is the texts of its key columns joined in key-list order, mapped to the row index
// as a string. For equal keys the later row replaces the earlier one. The map reflects the cells
// as they were at this call.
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

// Takes the widest line of a multi-line heading, adds the margin on both sides plus 1, then
// subtracts VL, because a section is the column plus VL. Example: widest 60, margin 3, VL 1 give
// 66. With no header the margin is 4.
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

// Returns the text width plus both margins plus 1.
int CGridCtrl::CellFitWidth(int col, const QString& text) const
{
    if (unsigned(col) >= m_nCols)
        return 0;
    int left = 0, right = 0;
    GetColumnMargins(col, &left, &right);
    return MeasureText(text) + left + right + 1;
}

// The low two bits of flags pick what to measure: 1 measures row index, 2 measures column index, 3
// measures every cell, and 0 returns 0. The top bit counts characters instead of pixels. A bad
// index gives -1.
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

// The cached width is capped at 32767 to fit its 16-bit field.
int CGridCtrl::CellTextWidth(const GRIDCELL& c, const QFontMetrics& fm) const
{
    if (c.textWidth < 0)
        c.textWidth = std::int16_t(std::min(32767, fm.horizontalAdvance(c.text)));
    return c.textWidth;
}

namespace {

// A function-local static, so one age is shared by every grid.
std::chrono::milliseconds& TextRunsAge()
{
    static std::chrono::milliseconds age{30000};
    return age;
}

} // namespace

void CGridCtrl::SetTextRunsAge(std::chrono::milliseconds age) { TextRunsAge() = age; }

// Both generations of runs are dropped when the font differs, including in which attributes it
// sets explicitly, because the runs were prepared for the old font.
void CGridCtrl::KeepRunsFor(const QFont& font) const
{
    if (font == m_TextRunsFont && font.resolveMask() == m_TextRunsFont.resolveMask())
        return;
    m_TextRuns.clear();
    m_OlderTextRuns.clear();
    m_TextRunsFont = font;
}

const CGridCtrl::TextRun& CGridCtrl::RunOf(const QString& text, const QFontMetrics& fm) const
{
    auto it = m_TextRuns.constFind(text);
    if (it != m_TextRuns.constEnd())
        return *it;
    // Bounded in number and in age: a grid of changing figures (or a clock) would otherwise keep
    // every text it ever showed. Only a text the current generation lacks looks at the clock.
    const auto now = std::chrono::steady_clock::now();
    // When the current generation reaches half of kMostTextRuns or its age runs out, it becomes
    // the older generation and the previous older one is dropped.
    if (m_TextRuns.size() >= kMostTextRuns / 2 || now - m_TextRunsSince >= TextRunsAge()) {
        m_OlderTextRuns = std::move(m_TextRuns);
        m_TextRuns.clear();
        m_TextRunsSince = now;
    }
    // A text found in the older generation moves back to the current one instead of being laid out
    // again.
    if (auto older = m_OlderTextRuns.find(text); older != m_OlderTextRuns.end()) {
        TextRun kept = std::move(*older);
        m_OlderTextRuns.erase(older);
        return *m_TextRuns.insert(text, std::move(kept));
    }
    TextRun r;
    r.width = std::min(32767, fm.horizontalAdvance(text));
    // Only a text with no character below 0x20 gets a prepared static run; any other text is drawn
    // with drawText.
    r.oneLine = std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
    if (r.oneLine) {
        r.run.setTextFormat(Qt::PlainText);
        r.run.setPerformanceHint(QStaticText::AggressiveCaching);
        r.run.setText(text);
        r.run.prepare(QTransform(), m_TextRunsFont);
    }
    return *m_TextRuns.insert(text, std::move(r));
}

// The widest pixel width of the column's texts, measured without margins.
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

// An empty layout gives the identity order with the default size. Otherwise the number of parts
// must equal count and each part needs a colon, or 0 is returned. The numbers are not
// range-checked here.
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

// Scrolls fully left first, then puts each listed column at position i and sets its width. Earlier
// positions are already settled by then, so the final order matches the list.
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

// Uses the plain variants, so the frozen width, marking, selection, scroll bars and AfterChange
// are left alone.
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

// Uses the full MoveRow and SetRowHeight, so the selection is cleared and AfterChange runs for
// each row that changes.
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
