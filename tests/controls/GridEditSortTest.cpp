/*
 * Exercises sorting, copying, file export, padded range text, the column context menu and row
 * editing of CGridCtrl. SortFixture builds grids with selection on and reads a column back in
 * display order through GetRowOrderArray, so every sort check sees the order a user would see.
 * Message boxes go through kz::MessageBoxRecorder, which records each text and hands back answers
 * queued beforehand with pushAnswer, so the confirmation and fallback paths run unattended. Values
 * placed in owner.answers decide whether owner-approved actions, such as column toggling or
 * beginning an edit, go ahead.
 */
#include "TestOwner.h"
#include "core/NotifyCodes.h"
#include "platform/KzMessageBox.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {
struct SortFixture : ::testing::Test {
    TestOwner owner;
    // A sort reads the keys held down (Ctrl or Shift sorts blocks); a test before may have left
    // the application's last key event with Ctrl, as its Ctrl+C did. None is held here.
    void SetUp() override
    {
        QTest::keyRelease(&owner, Qt::Key_Control);
        ASSERT_EQ(QApplication::keyboardModifiers(), Qt::NoModifier);
    }
    CGridCtrl* Make(unsigned rows, unsigned cols)
    {
        return new CGridCtrl(QRect(0, 0, 400, 300), &owner, 100, WS_VISIBLE, rows, cols, nullptr, 0, 0xFFFFFF, 0, 0,
                             "", GC_HEADER | GC_VERTLINES | GC_HORZLINES | GC_SELECTION);
    }
    // Lists the column's texts in the order the rows are shown, which after a sort differs from
    // the order in which the rows were filled.
    static QStringList Column(CGridCtrl* g, int col)
    {
        QStringList out;
        for (int r : g->GetRowOrderArray())
            out << g->GetCellText(r, col);
        return out;
    }
};
} // namespace

TEST_F(SortFixture, NumbersSortWithEmptyCellsLastBothWays)
{
    CGridCtrl* g = Make(4, 1);
    const char* v[] = {"10", "9.5", "", "100"};
    for (int r = 0; r < 4; ++r)
        g->SetCellText(r, 0, v[r], 0);
    // Sort type 1 compares by value, so 9.5 comes before 10 and 100 rather than after them as text
    // would place it; the empty cell stays last in both directions.
    g->SetColumnSortType(0, 1);
    g->SortByColumn(0, 1);
    EXPECT_EQ(Column(g, 0), (QStringList{"9.5", "10", "100", ""}));
    g->SortByColumn(0, 2);
    EXPECT_EQ(Column(g, 0), (QStringList{"100", "10", "9.5", ""}));
    // A flag value with the top bit set sorts ascending here, just as 1 does.
    g->SortByColumn(0, 0x80000001u);
    EXPECT_EQ(Column(g, 0), (QStringList{"9.5", "10", "100", ""}));
    EXPECT_EQ(g->GetSortColumn(), 0);
}

TEST_F(SortFixture, DatesCompareByYearMonthDay)
{
    CGridCtrl* g = Make(3, 1);
    g->SetCellText(0, 0, "05JAN2024", 0);
    g->SetCellText(1, 0, "12DEC2023", 0);
    g->SetCellText(2, 0, "01FEB2024", 0);
    // With sort type 4 these day-month-year strings are ordered by year, then month, then day; as
    // plain text, 01FEB2024 would come first.
    g->SetColumnSortType(0, 4);
    g->SortByColumn(0, 1);
    EXPECT_EQ(Column(g, 0), (QStringList{"12DEC2023", "05JAN2024", "01FEB2024"}));
}

TEST_F(SortFixture, RowsWithZeroDataSortLast)
{
    CGridCtrl* g = Make(3, 1);
    // Each row gets one data slot. Row 0 is never given data and keeps 0, which sends it after B
    // and C in either direction, even though A comes first alphabetically.
    g->SetRowDataSlots(1);
    g->SetCellText(0, 0, "A", 0);
    g->SetCellText(1, 0, "B", 0);
    g->SetCellText(2, 0, "C", 0);
    g->SetRowData(1, 5, 0);
    g->SetRowData(2, 5, 0);
    g->SortByColumn(0, 1);
    EXPECT_EQ(Column(g, 0), (QStringList{"B", "C", "A"}));
    g->SortByColumn(0, 2);
    EXPECT_EQ(Column(g, 0), (QStringList{"C", "B", "A"}));
}

TEST_F(SortFixture, BlockSortKeepsBlanksInPlaceAndSortsTheLastBlock)
{
    CGridCtrl* g = Make(6, 1);
    const char* v[] = {"b", "a", "", "z", "y", "x"};
    for (int r = 0; r < 6; ++r)
        g->SetCellText(r, 0, v[r], 0);
    // The blank at row 2 splits the column into blocks, each sorted on its own while the blank
    // keeps its place: b, a becomes a, b and z, y, x becomes x, y, z.
    g->SortByColumn(0, 0x11);
    EXPECT_EQ(Column(g, 0), (QStringList{"a", "b", "", "x", "y", "z"}));
}

TEST_F(SortFixture, ConfirmedSortAsksAndNoKeepsTheOrder)
{
    kz::MessageBoxRecorder rec;
    CGridCtrl* g = Make(2, 1);
    g->SetColumnHeading(0, "LTP");
    g->SetCellText(0, 0, "b", 0);
    g->SetCellText(1, 0, "a", 0);
    g->SetSortConfirm(1);
    // The answer is queued before the sort so the recorder can hand IDNO to the confirmation box;
    // the sort then leaves b before a.
    rec.pushAnswer(IDNO);
    g->SortByColumn(0, 1);
    ASSERT_EQ(rec.texts().size(), 1u);
    EXPECT_EQ(rec.texts()[0], "Do you want to sort the Marketwatch on LTP column ?");
    EXPECT_EQ(Column(g, 0), (QStringList{"b", "a"}));
    EXPECT_EQ(g->GetSortColumn(), 0) << "the sort column is stored all the same";
    rec.pushAnswer(IDYES);
    g->SortByColumn(0, 1);
    EXPECT_EQ(Column(g, 0), (QStringList{"a", "b"}));
}

TEST_F(SortFixture, CopySkipsHiddenColumnsAndEndsWithoutLineFeed)
{
    CGridCtrl* g = Make(3, 3);
    for (int c = 0; c < 3; ++c)
        g->SetColumnHeading(c, QString("H%1").arg(c));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            g->SetCellText(r, c, QString("%1%2").arg(QChar('a' + r)).arg(c), 0);
    // Width -1 hides column 1, so neither its heading nor its cells appear in the copy.
    g->SetColumnWidth(1, -1, 1);
    // This selects rows 0 to 1 across columns 0 to 2. With a second argument of 1 the heading line
    // comes first, fields are split by tabs and lines by line feeds, and nothing follows the last
    // line.
    g->SelectRange(0, 0, 1, 2);
    std::unique_ptr<QMimeData> m(g->CopyToFileOrClipboard(nullptr, 1));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text(), "H0\tH2\na0\ta2\nb0\tb2");
    g->ClearSelection();
    EXPECT_EQ(g->CopyToFileOrClipboard(nullptr, 1), nullptr) << "nothing selected";
}

// Export fields holding the separator, a quote or a line end are quoted, so they keep their columns.
TEST_F(SortFixture, FileExportQuotesFieldsThatNeedIt)
{
    QTemporaryDir dir;
    CGridCtrl* g = Make(1, 3);
    g->SetColumnHeading(0, "Name");
    g->SetColumnHeading(1, "Remark");
    g->SetColumnHeading(2, "Qty");
    g->SetCellText(0, 0, "Demo, Sons", 0);
    g->SetCellText(0, 1, "say \"hi\"", 0);
    g->SetCellText(0, 2, "10", 0);
    // Passing -1 four times selects the whole grid, as the export holding every cell shows.
    g->SelectRange(-1, -1, -1, -1);
    const QString path = dir.filePath("grid.csv");
    // Writing to a file returns nullptr. The fields are joined by commas, and as usual in CSV a
    // quote inside a quoted field is doubled, so say "hi" becomes say ""hi"".
    EXPECT_EQ(g->CopyToFileOrClipboard(&path, 1), nullptr);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "Name,Remark,Qty\n\"Demo, Sons\",\"say \"\"hi\"\"\",10");
}

// Host text that a spreadsheet would run as a formula is written as text; numbers stay numbers.
TEST_F(SortFixture, FileExportKeepsFormulasFromRunning)
{
    QTemporaryDir dir;
    // Each pair maps a cell text to the exact bytes written. Text starting with =, +, - or @ gets
    // an apostrophe unless it reads as a number, so -12.5 and +5 stay as they are. Quoting for a
    // comma comes after the prefix, as =1,2 shows, and text whose first character is none of
    // these, such as 12-34, is left alone.
    const struct {
        const char* cell;
        const char* written;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"=1,2", "\"'=1,2\""},
        {"-12.5", "-12.5"},
        {"+5", "+5"},
        {"-1,250.00", "\"-1,250.00\""},
        {"-", "'-"},
        {"12-34", "12-34"},
        {"ACZ=1", "ACZ=1"},
    };
    for (const auto& c : cases) {
        CGridCtrl* g = Make(1, 1);
        g->SetCellText(0, 0, c.cell, 0);
        g->SelectRange(-1, -1, -1, -1);
        const QString path = dir.filePath("cell.csv");
        // A last argument of 0 writes no heading line, so the file holds just the one field.
        EXPECT_EQ(g->CopyToFileOrClipboard(&path, 0), nullptr);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), std::string(c.written)) << c.cell;
        // Copied from the same grid to the clipboard, the text gets neither the apostrophe nor the
        // quotes.
        std::unique_ptr<QMimeData> m(g->CopyToFileOrClipboard(nullptr, 0));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->text(), c.cell) << "the clipboard keeps the text as shown";
        delete g;
    }
}

// An export replaces the old file by a complete new one instead of rewriting it in place: a reader
// that still has the old file open keeps reading the old content.
TEST_F(SortFixture, FileExportReplacesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content that is longer than the export");
    }
    // This handle is opened before the export so that the last check can show it still sees the
    // old bytes after the file is replaced.
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));

    CGridCtrl* g = Make(1, 1);
    g->SetCellText(0, 0, "new", 0);
    // With nothing selected, the export returns nullptr and leaves the file untouched.
    g->ClearSelection();
    EXPECT_EQ(g->CopyToFileOrClipboard(&path, 0), nullptr);
    QFile unchanged(path);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unchanged.readAll(), "old content that is longer than the export") << "no selection: the file stays";

    g->SelectRange(-1, -1, -1, -1);
    EXPECT_EQ(g->CopyToFileOrClipboard(&path, 0), nullptr);
    QFile now(path);
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_EQ(now.readAll(), "new");
    // The new content is shorter than the old, so this handle still reading the full old text
    // shows the file was replaced rather than overwritten.
    EXPECT_EQ(reader.readAll(), "old content that is longer than the export");
}

TEST_F(SortFixture, UnwritableFileFallsBackToTheClipboard)
{
    kz::MessageBoxRecorder rec;
    CGridCtrl* g = Make(1, 1);
    g->SetCellText(0, 0, "x", 0);
    g->SelectRange(-1, -1, -1, -1);
    // The folder does not exist, so opening the file fails.
    const QString path = "/nonexistent-folder/out.csv";
    // On failure a single message box names the path, and the call returns the clipboard data
    // instead, held here by the unique_ptr.
    std::unique_ptr<QMimeData> m(g->CopyToFileOrClipboard(&path, 0));
    ASSERT_EQ(rec.texts().size(), 1u);
    EXPECT_EQ(rec.texts()[0], "Couldn't open file \"/nonexistent-folder/out.csv\".\nCopying content to clip board instead!");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text(), "x");
}

TEST_F(SortFixture, RangeTextPadsByAlignment)
{
    CGridCtrl* g = Make(2, 2);
    g->SetColumnHeading(0, "No");
    g->SetColumnHeading(1, "Name");
    g->SetCellText(0, 0, "12345", 0);
    g->SetCellText(1, 0, "7", 0);
    g->SetCellAlignment(1, 0, 2);
    g->SetCellText(0, 1, "ab", 0);
    QStringList lines;
    // Each column is padded to its widest entry, heading included. Column 0 is 5 wide because of
    // 12345, so No becomes " No  "; 7, with alignment 2, is pushed right to "    7"; and the empty
    // cell turns into four spaces for the width of Name.
    ASSERT_EQ(g->GetRangeText(&lines, -1, -1, -1, -1, 1, 1, "|"), 1);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], " No  |Name");
    EXPECT_EQ(lines[1], "12345|ab  ");
    EXPECT_EQ(lines[2], "    7|    ");
    // Row 5 lies outside the grid, and a null list is refused as well; both answer 0.
    EXPECT_EQ(g->GetRangeText(&lines, 5, 0, 0, 0, 0, 1, ","), 0);
    EXPECT_EQ(lines.size(), 3) << "a refused call leaves the list";
    EXPECT_EQ(g->GetRangeText(nullptr, 0, 0, 0, 0, 0, 1, ","), 0);
}

TEST_F(SortFixture, ContextMenuListsTwentyColumnsThenMore)
{
    CGridCtrl* g = Make(1, 25);
    for (int c = 0; c < 25; ++c)
        g->SetColumnHeading(c, QString("C%1").arg(c));
    g->EnableSizeToFitItem(1);
    g->EnableFreezeMenu(1);
    std::unique_ptr<QMenu> menu(g->BuildContextMenu());
    const auto acts = menu->actions();
    // Twenty-five columns give 23 entries: the first 20 columns, then Size Columns to Fit Data,
    // More... for the rest, and Freeze Column... last. The mnemonics run from &1 to 1&0 for the
    // first ten and from &A to &J for the next ten, and a shown column is checked.
    ASSERT_EQ(acts.size(), 23);
    EXPECT_EQ(acts[0]->text(), "&1   C0");
    EXPECT_EQ(acts[9]->text(), "1&0 C9");
    EXPECT_EQ(acts[10]->text(), "&A   C10");
    EXPECT_EQ(acts[19]->text(), "&J   C19");
    EXPECT_TRUE(acts[0]->isChecked());
    EXPECT_EQ(acts[20]->text(), "Si&ze Columns to Fit Data");
    EXPECT_EQ(acts[21]->text(), "&More...");
    EXPECT_EQ(acts[22]->text(), "Freeze Column...");
}

TEST_F(SortFixture, ColumnToggleNeedsAnAnswerOfExactlyOne)
{
    CGridCtrl* g = Make(1, 3);
    g->SetCellText(0, 1, "abc", 0);
    // An owner answer of 2 is not taken as consent: command 51, which acts on column 1, leaves
    // that column at its default width of 72.
    owner.answers[GridNotify::ColumnToggle] = 2;
    g->OnMenuCommand(51);
    EXPECT_EQ(g->GetColumnWidth(1), 72);
    // With an answer of 1, the first command hides the column (width -1), and the next brings it
    // back sized to its text, MeasureText("abc") plus 4.
    owner.answers[GridNotify::ColumnToggle] = 1;
    g->OnMenuCommand(51);
    EXPECT_EQ(g->GetColumnWidth(1), -1);
    g->OnMenuCommand(51);
    EXPECT_EQ(g->GetColumnWidth(1), g->MeasureText("abc") + 4);
    // Command 70 fits every column to its data; column 0 holds no text and so is hidden.
    g->OnMenuCommand(70);
    EXPECT_EQ(g->GetColumnWidth(0), -1) << "size to fit hides empty columns";
}

TEST_F(SortFixture, RowEditSavesOrDiscards)
{
    CGridCtrl* g = Make(2, 2);
    g->EnableEndEditNotify(1);
    g->EnableBeginEditNotify(1);
    // Passing nullptr still leaves column 1 with an editor, as GetColumnEditor returns one below.
    g->SetColumnEditor(1, nullptr);
    // A begin-edit answer of 0 vetoes the edit: BeginRowEdit returns 0 and no row is being edited.
    owner.answers[GridNotify::BeginEdit] = 0;
    EXPECT_EQ(g->BeginRowEdit(0, -1), 0);
    EXPECT_EQ(g->GetEditingRow(), -1);
    owner.answers[GridNotify::BeginEdit] = 1;
    ASSERT_EQ(g->BeginRowEdit(0, -1), 1);
    g->GetColumnEditor(1)->setText("new");
    // EndRowEdit(0) discards the typed text, leaving the cell empty, and passes 0 in the end-edit
    // notice; EndRowEdit(1) below saves the text and passes 1.
    g->EndRowEdit(0);
    EXPECT_EQ(g->GetCellText(0, 1), "");
    EXPECT_EQ(owner.Last(GridNotify::EndEdit)->grid.value, 0);
    g->BeginRowEdit(0, -1);
    g->GetColumnEditor(1)->setText("new");
    g->EndRowEdit(1);
    EXPECT_EQ(g->GetCellText(0, 1), "new");
    EXPECT_EQ(owner.Last(GridNotify::EndEdit)->grid.value, 1);
    EXPECT_FALSE(g->GetColumnEditor(1)->isVisible());
}
