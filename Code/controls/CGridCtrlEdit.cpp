// CGridCtrl: row editing, sorting, copy to the clipboard or a file, range text and the header's
// context menu.
#include "controls/CGridCtrl.h"

#include "controls/CCustomizeGrid.h"
#include "controls/CGEdit.h"
#include "controls/ControlSession.h"
#include "core/CsvText.h"
#include "core/NotifyCodes.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"

#include <QApplication>
#include <QClipboard>
#include <QSaveFile>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace kz::controls;

namespace {
// A file field keeps its columns, and host text in it stays data when a spreadsheet opens it.
QString CsvField(const QString& t)
{
    return QString::fromStdString(CsvText::Field(t.toStdString()));
}

// Pads t with spaces up to width and never cuts longer text. The low two bits of state choose the
// alignment: exactly 0x2 centres it, with any odd space going after; otherwise bit 0x1
// right-aligns it, so 0x3 also right-aligns; anything else left-aligns. Example: "ab", width 5,
// state 0x2 gives gap 3, one space before and two after.
QString Pad(const QString& t, int width, int state)
{
    const int gap = width - int(t.size());
    if (gap <= 0)
        return t;
    if ((state & 0x3) == 0x2) {
        const int before = gap / 2;
        return QString(before, ' ') + t + QString(gap - before, ' ');
    }
    if (state & 0x1)
        return QString(gap, ' ') + t;
    return t + QString(gap, ' ');
}

// Headings ignore the cell state and are always centred.
QString Centre(const QString& t, int width)
{
    return Pad(t, width, 0x2);
}
} // namespace

// ---- column editors and row editing -------------------------------------------------------

int CGridCtrl::SetColumnEditor(int col, const GCEDITINFO* info)
{
    // A negative col becomes a large unsigned value, so it fails this same bound check and returns
    // 0.
    if (unsigned(col) >= m_nCols)
        return 0;
    CGEdit*& ed = m_Editors[size_t(col)];
    // An existing editor only has its kind changed; its text and list sub-kind stay as they were.
    if (ed) {
        ed->SetKind(info ? info->kind : 0);
        return 1;
    }
    // A null info gives kind 0 and an empty starting text.
    const int kind = info ? info->kind : 0;
    // The editor is created as a hidden child of the viewport and placed by BeginRowEdit. The list
    // sub-kind is passed only for kind 6, and -1 otherwise.
    ed = new CGEdit(info ? info->text : QString(), WS_CHILD, QRect(), viewport(), UINT(col), UINT(kind), 0, 0,
                    kind == 6 && info ? info->listSubKind : -1);
    ed->SetOwner(this);
    ed->setFont(GridFont());
    ed->hide();
    return 1;
}

// Returns null for a column out of range and for a column that has no editor.
CGEdit* CGridCtrl::GetColumnEditor(int col) const { return unsigned(col) < m_nCols ? m_Editors[size_t(col)] : nullptr; }

int CGridCtrl::RemoveColumnEditor(int col)
{
    if (unsigned(col) >= m_nCols)
        return 0;
    // Deleting a null slot does nothing, so this returns 1 even when the column had no editor. The
    // null slot makes both row-edit methods skip the column.
    delete m_Editors[size_t(col)];
    m_Editors[size_t(col)] = nullptr;
    return 1;
}

int CGridCtrl::BeginRowEdit(int row, int top)
{
    if (unsigned(row) >= m_nRows)
        return 0;
    // With the notification turned on, a zero answer from the owner stops the edit before the
    // current row changes.
    if (m_bBeginEditNotify && !Notify(GridNotify::BeginEdit, row, m_nCurCol, 0, 0))
        return 0;
    SetCurrentRow(row, 1);
    const int hl = HL(), vl = VL();
    // A top of -1 asks for the row's y to be worked out: the header height plus the steps of each
    // display position from the top row up to the row. For a row above the top row the loop does
    // not run, and top stays at the header height.
    if (top == -1) {
        top = GetHeaderHeight();
        const int p = m_RowPosOf[size_t(row)];
        for (int i = m_nTopRow; i < p; ++i)
            top += RowStep(i);
    }
    for (unsigned c = 0; c < m_nCols; ++c) {
        CGEdit* ed = m_Editors[c];
        if (!ed)
            continue;
        // x is the column's left edge relative to the scrolled view: the steps of all positions
        // before it, minus the steps of positions before the left column. Example: 72-pixel steps,
        // column at position 3 and left column 1 give 216 - 72 = 144.
        int x = 0;
        const int q = m_ColPosOf[c];
        for (int p = 0; p < q; ++p)
            x += ColStep(p);
        x -= [&] {
            int off = 0;
            for (int p = 0; p < m_nLeftCol; ++p)
                off += ColStep(p);
            return off;
        }();
        ed->setText(m_Cells[size_t(row)][c].text);
        // The editor is narrowed by the vertical grid line, or by 1 without lines. It is raised by
        // hl and heightened by the horizontal line, so it sits over the cell's borders.
        const int w = m_ColWidths[c] - (Opt(GC_VERTLINES) ? vl : 1);
        const int h = m_RowHeights[size_t(row)] + (Opt(GC_HORZLINES) ? hl : 1);
        ed->setGeometry(x, top - hl, std::max(0, w), h);
        ed->show();
    }
    // Focus goes to the editor of storage column 0, and only if that column has one, whatever the
    // display order.
    if (m_Editors.size() > 0 && m_Editors[0])
        m_Editors[0]->setFocus();
    // Set last, so a vetoed or failed start leaves any earlier edit row untouched; EndRowEdit
    // reads it.
    m_nEditRow = row;
    return 1;
}

void CGridCtrl::EndRowEdit(int save)
{
    // With no row being edited (-1 as unsigned is out of range), this only clears the state and
    // sends nothing.
    if (unsigned(m_nEditRow) >= m_nRows) {
        m_nEditRow = -1;
        return;
    }
    const int row = m_nEditRow;
    for (unsigned c = 0; c < m_nCols; ++c) {
        CGEdit* ed = m_Editors[c];
        if (!ed)
            continue;
        if (save) {
            m_Cells[size_t(row)][c].text = ed->text();
            // A width of -1 and a cleared figure flag make the new text get measured and parsed
            // again.
            m_Cells[size_t(row)][c].textWidth = -1;
            m_Cells[size_t(row)][c].hasFigure = 0;
        }
        ed->hide();
    }
    m_nEditRow = -1;
    // The owner learns whether the texts were kept. AfterChange runs in both cases, because the
    // editors were hidden either way.
    if (m_bEndEditNotify)
        Notify(GridNotify::EndEdit, row, m_nCurCol, save ? 1 : 0, 0);
    AfterChange();
}

// ---- sorting ------------------------------------------------------------------------------

int CGridCtrl::SetColumnSortType(int col, unsigned type)
{
    if (unsigned(col) >= m_nCols)
        return -1;
    // Returns the previous type, or -1 for a bad column, so a caller can restore it.
    const int prev = int(m_SortTypes[size_t(col)]);
    m_SortTypes[size_t(col)] = type;
    return prev;
}

int CGridCtrl::GetColumnSortType(int col) const { return unsigned(col) < m_nCols ? int(m_SortTypes[size_t(col)]) : -1; }

// ra and rb are storage row indexes. The two early rules run before the reverse flag is applied,
// so they hold in both directions. Rows whose first row-data value is zero go after the others.
// Rows with an empty sort cell go after rows with text, and two empty cells are equal.
int CGridCtrl::CompareRows(int ra, int rb) const
{
    const int col = m_nSortCol;
    if (!m_RowData.empty()) {
        const bool az = m_RowData[0][size_t(ra)] == 0, bz = m_RowData[0][size_t(rb)] == 0;
        if (az != bz)
            return az ? 1 : -1;
    }
    const QString& a = m_Cells[size_t(ra)][size_t(col)].text;
    const QString& b = m_Cells[size_t(rb)][size_t(col)].text;
    if (a.isEmpty() != b.isEmpty())
        return a.isEmpty() ? 1 : -1;
    if (a.isEmpty())
        return 0;
    int result;
    switch (m_SortTypes[size_t(col)]) {
    case 1:
    case 2: {
        const double x = std::strtod(a.toLatin1().constData(), nullptr);
        const double y = std::strtod(b.toLatin1().constData(), nullptr);
        // Equal numbers give 1, never 0, so each of the two rows counts as "after" the other.
        result = x < y ? -1 : 1;
        break;
    }
    case 4: {
        // Texts of eight characters or fewer compare equal to anything.
        if (a.size() <= 8 || b.size() <= 8) {
            result = 0;
            break;
        }
        // The key is characters 5 to 8, then the two-digit number of the month whose name matches
        // characters 2 to 4, then the first two characters, so that a plain string compare orders
        // by year, month, day. An unmatched month adds nothing to the key.
        auto key = [](const QString& t) {
            QString month;
            const QString m = t.mid(2, 3);
            for (int i = 1; i <= 12; ++i)
                if (MonthName(i) == m)
                    month = QString("%1").arg(i, 2, 10, QChar('0'));
            return t.mid(5, 4) + month + t.left(2);
        };
        result = QString::compare(key(a), key(b), Qt::CaseSensitive);
        break;
    }
    case 5: {
        // Only the sign of the difference between the two decimal readings is kept.
        const long long d = std::strtoll(a.toLatin1().constData(), nullptr, 10) -
                            std::strtoll(b.toLatin1().constData(), nullptr, 10);
        result = d < 0 ? -1 : (d > 0 ? 1 : 0);
        break;
    }
    default: {
        // The default compares the UTF-8 bytes, so case and accents order by byte value.
        const QByteArray x = a.toUtf8(), y = b.toUtf8();
        result = std::strcmp(x.constData(), y.constData());
        break;
    }
    }
    // Bit 0x2 reverses the comparison of the two texts only.
    if (m_nSortFlags & 0x2)
        result = -result;
    return result;
}

// Sorts display positions lo..hi of m_RowOrder in place: each position is compared with every
// later one and swapped when it compares greater. hi below lo does nothing, so an empty grid (hi =
// -1) is fine.
void CGridCtrl::ExchangeSort(int lo, int hi)
{
    for (int i = lo; i < hi; ++i)
        for (int j = i + 1; j <= hi; ++j)
            if (CompareRows(m_RowOrder[size_t(i)], m_RowOrder[size_t(j)]) > 0)
                std::swap(m_RowOrder[size_t(i)], m_RowOrder[size_t(j)]);
}

void CGridCtrl::QuickSortRows(int lo, int hi)
{
    // Insertion sort: the comparison is not a strict order for every sort type (equal numbers
    // compare "after" both ways, short dates equal everything), which a partitioning sort must
    // not be trusted with; this one stays within the array whatever the comparison says.
    for (int i = lo + 1; i <= hi; ++i) {
        const int v = m_RowOrder[size_t(i)];
        int j = i - 1;
        // Larger entries shift one place right. The j >= lo test keeps every write inside lo..hi.
        while (j >= lo && CompareRows(m_RowOrder[size_t(j)], v) > 0) {
            m_RowOrder[size_t(j + 1)] = m_RowOrder[size_t(j)];
            --j;
        }
        m_RowOrder[size_t(j + 1)] = v;
    }
}

// A block is a run of consecutive display positions whose sort cell is non-empty. Empty cells act
// as fixed separators. Example: texts a, b, "", c, d, e are sorted as the runs 0-1 and 3-5, and
// position 2 stays put.
void CGridCtrl::SortBlocks(bool currentOnly)
{
    const int col = m_nSortCol;
    auto empty = [&](int p) { return m_Cells[size_t(m_RowOrder[size_t(p)])][size_t(col)].text.isEmpty(); };
    const int n = int(m_nRows);
    if (currentOnly) {
        // Nothing happens when there is no valid current row or its sort cell is empty.
        if (unsigned(m_nCurRow) >= m_nRows)
            return;
        int p = m_RowPosOf[size_t(m_nCurRow)];
        if (empty(p))
            return;
        int lo = p, hi = p;
        while (lo > 0 && !empty(lo - 1))
            --lo;
        while (hi < n - 1 && !empty(hi + 1))
            ++hi;
        ExchangeSort(lo, hi);
        return;
    }
    int p = 0;
    while (p < n) {
        while (p < n && empty(p))
            ++p;
        if (p >= n)
            break;
        int hi = p;
        while (hi < n - 1 && !empty(hi + 1))
            ++hi;
        ExchangeSort(p, hi);
        p = hi + 1;
    }
}

void CGridCtrl::SortByColumn(int col, std::uint32_t flags)
{
    if (unsigned(col) >= m_nCols)
        return;
    m_nSortCol = col;
    m_nSortFlags = flags;
    const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    auto ask = [&] {
        const QString text = QString("Do you want to sort the Marketwatch on %1 column ?").arg(GetColumnHeading(col));
        return kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    };
    // Ctrl or flag 0x10 sorts all blocks after any confirmation. Shift or flag 0x8 keeps only the
    // two low flag bits. It then sorts all blocks when no confirmation is set, and sorts only the
    // current row's block when the user confirms. With neither, the whole grid is sorted after any
    // confirmation; bit 0x80000000 picks the insertion sort over the exchange sort.
    if (!ctrl && !(flags & 0x10)) {
        if (!shift && !(flags & 0x8)) {
            if (m_bSortConfirm && !ask())
                return;
            if (flags & 0x80000000u)
                QuickSortRows(0, int(m_nRows) - 1);
            else
                ExchangeSort(0, int(m_nRows) - 1);
        } else {
            m_nSortFlags = flags & 0x3;
            if (!m_bSortConfirm)
                SortBlocks(false);
            else if (ask())
                SortBlocks(true);
            else
                return;
        }
    } else {
        m_nSortFlags = flags & 0x3;
        if (m_bSortConfirm && !ask())
            return;
        SortBlocks(false);
    }
    // The position map must follow the new order, because editing, block sorting and the copy
    // methods look rows up through it.
    RebuildRowPos();
    AfterChange();
}

// ---- copy and export ----------------------------------------------------------------------

QMimeData* CGridCtrl::CopyToFileOrClipboard(const QString* fileName, int withHeadings)
{
    // The swap is written back to the selection members, so the selection stays ordered after the
    // call.
    if (m_nSelEndRow < m_nSelStartRow)
        std::swap(m_nSelStartRow, m_nSelEndRow);
    // The export goes to a new file that replaces the old one only once it is complete, so a
    // failed or interrupted export never leaves a cut-off file behind.
    QSaveFile file;
    bool toFile = false;
    auto cannotWrite = [&] {
        kz::MessageBox(QString("Couldn't open file \"%1\".\nCopying content to clip board instead!").arg(*fileName),
                       QString(), MB_OK);
    };
    // A file that cannot be opened only brings the message; the text then goes to the clipboard.
    if (fileName) {
        file.setFileName(*fileName);
        if (file.open(QIODevice::WriteOnly))
            toFile = true;
        else
            cannotWrite();
    }
    // With no full selection this returns null. A save file that was opened but never committed is
    // thrown away when it goes out of scope, so the old file stays.
    if (m_nSelStartRow < 0 || m_nSelEndRow < 0 || m_nSelStartCol < 0 || m_nSelEndCol < 0)
        return nullptr;
    const int c1 = std::min(m_nSelStartCol, m_nSelEndCol), c2 = std::max(m_nSelStartCol, m_nSelEndCol);
    // Rows are clamped to the last row here; columns are bounded in the loops by the q < m_nCols
    // test.
    const int r1 = std::min(int(m_nRows) - 1, m_nSelStartRow), r2 = std::min(int(m_nRows) - 1, m_nSelEndRow);
    // Hidden columns (width <= 0) and hidden rows (height <= 0) are left out. A cell without state
    // bit 0x80 still gives an empty field, so the later columns keep their places. Files get
    // commas and CSV fields; the clipboard gets tabs and raw text. Lines are joined without a
    // trailing newline.
    auto selectionText = [&](bool forFile) {
        const QString sep = forFile ? "," : "\t";
        auto field = [&](const QString& t) { return forFile ? CsvField(t) : t; };
        QStringList lines;
        if (withHeadings) {
            QStringList h;
            for (int q = c1; q <= c2 && q < int(m_nCols); ++q) {
                const int c = m_ColOrder[size_t(q)];
                if (m_ColWidths[size_t(c)] > 0)
                    h << field(GetColumnHeading(c));
            }
            lines << h.join(sep);
        }
        for (int p = r1; p <= r2; ++p) {
            const int r = m_RowOrder[size_t(p)];
            if (m_RowHeights[size_t(r)] <= 0)
                continue;
            QStringList f;
            for (int q = c1; q <= c2 && q < int(m_nCols); ++q) {
                const int c = m_ColOrder[size_t(q)];
                if (m_ColWidths[size_t(c)] <= 0)
                    continue;
                const GRIDCELL& cell = m_Cells[size_t(r)][size_t(c)];
                f << ((cell.state & 0x80) ? field(cell.text) : QString());
            }
            lines << f.join(sep);
        }
        return lines.join('\n');
    };
    if (toFile) {
        const QByteArray bytes = selectionText(true).toUtf8();
        // Success needs every byte written and the commit to succeed. It then returns null, since
        // nothing is left for the clipboard.
        if (file.write(bytes) == bytes.size() && file.commit())
            return nullptr;
        // The old file is left as it was; the text still reaches the user through the clipboard.
        file.cancelWriting();
        cannotWrite();
    }
    // The caller owns the returned data.
    auto* mime = new QMimeData;
    mime->setText(selectionText(false));
    return mime;
}

void CGridCtrl::Copy()
{
    // Null means nothing was copied, and the clipboard is left as it was. The clipboard takes
    // ownership of the data it is given.
    if (QMimeData* m = CopyToFileOrClipboard(nullptr, 1))
        QGuiApplication::clipboard()->setMimeData(m);
}

int CGridCtrl::GetRangeText(QStringList* list, int row1, int col1, int row2, int col2, int withHeadings, int clearList,
                            const QString& separator)
{
    if (!list)
        return 0;
    const int rows = int(m_nRows), cols = int(m_nCols);
    // Upper bounds are checked before negative codes are resolved.
    if (row1 >= rows || row2 >= rows || col1 >= cols || col2 >= cols)
        return 0;
    // Negative codes: -2 takes the visible range from the top row or left column to the last
    // visible one. -3 takes the selection ends. Any other negative takes the whole grid. All
    // values are display positions.
    auto resolve = [&](int v, bool isRow, bool first) {
        if (v >= 0)
            return v;
        if (v == -2)
            return first ? (isRow ? m_nTopRow : m_nLeftCol) : (isRow ? LastVisibleRowPos() : LastVisibleColPos());
        if (v == -3)
            return first ? (isRow ? m_nSelStartRow : m_nSelStartCol) : (isRow ? m_nSelEndRow : m_nSelEndCol);
        return first ? 0 : (isRow ? rows - 1 : cols - 1);
    };
    row1 = resolve(row1, true, true);
    col1 = resolve(col1, false, true);
    row2 = resolve(row2, true, false);
    col2 = resolve(col2, false, false);
    // A resolved value can still be negative, for example -3 with no selection, which fails the
    // call.
    if (row1 < 0 || row2 < 0 || col1 < 0 || col2 < 0)
        return 0;
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    // Without clearList the lines are appended after what the list already holds.
    if (clearList)
        list->clear();
    std::vector<int> widths;
    // Each width is the longest text in the column over all rows, not just the range, widened to
    // the heading when headings are included. Example: texts "1" and "234" with heading "Qty" give
    // width 3, and "1" with state bit 0x1 becomes "  1".
    for (int q = col1; q <= col2; ++q) {
        const int c = m_ColOrder[size_t(q)];
        int w = 0;
        for (int r = 0; r < rows; ++r)
            w = std::max(w, int(m_Cells[size_t(r)][size_t(c)].text.size()));
        if (withHeadings)
            w = std::max(w, int(GetColumnHeading(c).size()));
        widths.push_back(w);
    }
    if (withHeadings) {
        QStringList h;
        for (int q = col1; q <= col2; ++q)
            h << Centre(GetColumnHeading(m_ColOrder[size_t(q)]), widths[size_t(q - col1)]);
        list->append(h.join(separator));
    }
    for (int p = row1; p <= row2; ++p) {
        const int r = m_RowOrder[size_t(p)];
        QStringList f;
        for (int q = col1; q <= col2; ++q) {
            const GRIDCELL& cell = m_Cells[size_t(r)][size_t(m_ColOrder[size_t(q)])];
            f << Pad(cell.text, widths[size_t(q - col1)], cell.state);
        }
        list->append(f.join(separator));
    }
    return 1;
}

// ---- context menu -------------------------------------------------------------------------

QMenu* CGridCtrl::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    // Only the first 20 display positions get an item, checked when the column is visible.
    // Shortcuts are 1 to 9, then 0 for the tenth, then letters A to J. The item data is 50 plus
    // the position, and OnMenuCommand reads it back.
    const int n = std::min(int(m_nCols), 20);
    for (int p = 0; p < n; ++p) {
        QString shortcut;
        if (p < 9)
            shortcut = QString("&%1   ").arg(p + 1);
        else if (p == 9)
            shortcut = "1&0 ";
        else
            shortcut = QString("&%1   ").arg(QChar('A' + (p - 10)));
        const int c = m_ColOrder[size_t(p)];
        QAction* a = menu->addAction(shortcut + GetColumnHeading(c));
        a->setCheckable(true);
        a->setChecked(m_ColWidths[size_t(c)] > 0);
        a->setData(50 + p);
    }
    if (m_bSizeToFitItem)
        menu->addAction("Si&ze Columns to Fit Data")->setData(70);
    // Codes 70, 71 and 72 are kept clear of the column range 50 to 69.
    menu->addAction(int(m_nCols) <= 20 ? "Customize..." : "&More...")->setData(71);
    if (m_bFreezeMenu)
        menu->addAction(m_nFirstScrollCol ? "Unfreeze Column..." : "Freeze Column...")->setData(72);
    return menu;
}

void CGridCtrl::ShowContextMenu()
{
    QMenu* menu = BuildContextMenu();
    QAction* chosen = menu->exec(QCursor::pos());
    // Closing the menu without a choice gives 0, and nothing runs. The menu is deleted before the
    // command runs.
    const int cmd = chosen ? chosen->data().toInt() : 0;
    delete menu;
    if (cmd)
        OnMenuCommand(cmd);
}

void CGridCtrl::OnMenuCommand(int command)
{
    const int vl = VL();
    // The command maps back to a display position. With the notification turned on, the toggle
    // goes ahead only when the owner answers exactly 1.
    if (command >= 50 && command < 70) {
        const int p = command - 50;
        if (p >= int(m_nCols) || !CanToggleColumn(p))
            return;
        const int c = m_ColOrder[size_t(p)];
        if (m_bColumnToggleNotify && Notify(GridNotify::ColumnToggle, m_Notify.row, c, 0, 0) != 1)
            return;
        // A visible column is hidden by giving it the negated line width. A hidden one gets its
        // measured text width plus 4.
        if (m_ColWidths[size_t(c)] >= 1)
            SetColumnWidth(c, -vl, 1);
        else
            SetColumnWidth(c, MeasureColumnText(c, 2) + 4, 1);
        return;
    }
    switch (command) {
    case 70:
        // Scrolls fully left first. Each column is then sized to its text plus 4, and a column
        // with no measured text is hidden.
        OnHScroll(SB_LEFT, 0);
        for (unsigned c = 0; c < m_nCols; ++c) {
            const int w = MeasureColumnText(int(c), 2);
            SetColumnWidth(int(c), w > 0 ? w + 4 : -vl, 1);
        }
        AfterChange();
        break;
    case 71:
        OnCustomizeColumns();
        break;
    case 72:
        OnFreezeColumn();
        break;
    default: break;
    }
}

void CGridCtrl::OnCustomizeColumns()
{
    // The dialog lives on the stack, so it exists only while Run is executing.
    CCustomizeGrid dialog(nullptr);
    dialog.SetGrid(this);
    dialog.Run();
}

void CGridCtrl::OnFreezeColumn()
{
    // With columns frozen the command takes the freeze away; the dialog is for choosing one.
    if (m_nFirstScrollCol) {
        UnfreezeColumns();
        return;
    }
    CCustomizeGrid dialog(nullptr);
    dialog.SetGrid(this);
    dialog.SetFreezeMode(1);
    dialog.Run();
}
