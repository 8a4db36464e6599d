/*
 * Checks CGridCtrl's layout bookkeeping through its public calls: row and column display order as
 * lines are moved, added and removed, column and row layout strings written and read back, hidden
 * columns, row searches, spans, row data slots, the key-column map, and headings and margins. Each
 * test builds a fresh grid on the fixture's owner and compares the results with literal orders,
 * widths and return codes. In these grids a column is 72 pixels and a row 16, each followed by one
 * pixel of grid line, so column and row steps are 73 and 17.
 */
#include "TestOwner.h"

#include <QHeaderView>
#include <gtest/gtest.h>

namespace {
struct LayoutFixture : ::testing::Test {
    TestOwner owner;
    CGridCtrl* Make(unsigned rows, unsigned cols)
    {
        return new CGridCtrl(QRect(0, 0, 400, 300), &owner, 100, WS_VISIBLE, rows, cols, nullptr, 0, 0xFFFFFF, 0, 0,
                             "", GC_HEADER | GC_VERTLINES | GC_HORZLINES);
    }
    // Turns a brace list into a vector so it can be compared with the order arrays.
    static std::vector<int> V(std::initializer_list<int> l) { return l; }
};
} // namespace

TEST_F(LayoutFixture, RowCountKeepsTheDisplayOrderOfSurvivors)
{
    CGridCtrl* g = Make(5, 2);
    // From 0,1,2,3,4, putting 1, then 2, 3 and 4 in front reverses the order.
    for (int r = 0; r < 5; ++r)
        g->MoveRow(r, 0);
    ASSERT_EQ(g->GetRowOrderArray(), V({4, 3, 2, 1, 0}));
    // Shrinking returns the previous count, 5; the rows left keep their relative order, and
    // regrowing appends rows 3 and 4 at the end.
    EXPECT_EQ(g->SetRowCount(3), 5);
    EXPECT_EQ(g->GetRowOrderArray(), V({2, 1, 0}));
    g->SetRowCount(5);
    EXPECT_EQ(g->GetRowOrderArray(), V({2, 1, 0, 3, 4}));
    EXPECT_EQ(g->GetTotalHeight(), 5 * 17);
}

TEST_F(LayoutFixture, MoveRowShiftsTheRowsBetween)
{
    CGridCtrl* g = Make(4, 1);
    // Row 0 goes to position 2 and rows 1 and 2 shift up one place; a second move to the same
    // place returns 2, and position 4, past the last of four rows, returns -1 and leaves row 0 at
    // 2.
    EXPECT_EQ(g->MoveRow(0, 2), 0);
    EXPECT_EQ(g->GetRowOrderArray(), V({1, 2, 0, 3}));
    EXPECT_EQ(g->MoveRow(0, 2), 2);
    EXPECT_EQ(g->MoveRow(0, 4), -1);
    EXPECT_EQ(g->GetRowPosition(0), 2);
}

TEST_F(LayoutFixture, ColumnLayoutStringsRoundTrip)
{
    CGridCtrl* g = Make(1, 3);
    QString s;
    g->GetColumnLayout(s);
    // The string is column:width pairs in display order.
    EXPECT_EQ(s, "0:72,1:72,2:72");
    EXPECT_EQ(g->ApplyColumnLayout("2:50,0:72,1:30"), 1);
    EXPECT_EQ(g->GetColumnOrderArray(), V({2, 0, 1}));
    EXPECT_EQ(g->GetColumnWidth(2), 50);
    EXPECT_EQ(g->GetColumnWidth(1), 30);
    g->GetColumnLayout(s);
    EXPECT_EQ(s, "2:50,0:72,1:30");
    // A string naming too few columns, or one entry with no width, returns 0 and changes neither
    // order nor widths; an empty string resets to natural order and 72-pixel widths.
    EXPECT_EQ(g->ApplyColumnLayout("0:72,1:72"), 0);
    EXPECT_EQ(g->ApplyColumnLayout("0:72,1,2:72"), 0);
    EXPECT_EQ(g->GetColumnOrderArray(), V({2, 0, 1})) << "a failed string changes nothing";
    EXPECT_EQ(g->ApplyColumnLayout(""), 1);
    EXPECT_EQ(g->GetColumnOrderArray(), V({0, 1, 2}));
    EXPECT_EQ(g->GetColumnWidth(2), 72);
    // The header follows the grid's order and widths.
    EXPECT_EQ(g->GetHeaderCtrl()->sectionSize(1), 73);
}

TEST_F(LayoutFixture, HiddenColumnIsWrittenNegativeAndHiddenAgain)
{
    CGridCtrl* g = Make(1, 3);
    // A width of -1 hides the column: it is written as -1, adds nothing to the total width, and
    // restoring the string hides it again.
    g->SetColumnWidth(1, -1, 1);
    QString s;
    g->GetColumnLayout(s);
    EXPECT_EQ(s, "0:72,1:-1,2:72");
    EXPECT_EQ(g->GetTotalWidth(), 2 * 73);
    g->ApplyColumnLayout("");
    EXPECT_EQ(g->RestoreColumnLayout(s), 1);
    EXPECT_EQ(g->GetColumnWidth(1), -1);
    QString rows;
    g->GetRowLayout(rows);
    EXPECT_EQ(rows, "0:16");
    EXPECT_EQ(g->RestoreRowLayout("0:20"), 1);
    EXPECT_EQ(g->GetRowHeight(0), 20);
}

TEST_F(LayoutFixture, SearchesSpansRowDataAndKeys)
{
    CGridCtrl* g = Make(4, 2);
    g->SetCellText(0, 0, "A", 0);
    g->SetCellText(3, 0, "D", 0);
    // A third argument of 0 returns -2; 1 searches downward and -1 upward, and -1 means nothing
    // was found before the grid's end.
    EXPECT_EQ(g->FindBlankRow(0, 0, 0), -2);
    EXPECT_EQ(g->FindBlankRow(0, 0, 1), 1);
    EXPECT_EQ(g->FindBlankRow(0, 3, 1), -1);
    EXPECT_EQ(g->FindNonBlankRow(0, 1, 1), 3);
    EXPECT_EQ(g->FindNonBlankRow(0, 2, -1), 0);
    EXPECT_EQ(g->SetRowSpanColumn(1, 1), -1);
    EXPECT_EQ(g->SetRowSpanColumn(1, -1), 1);
    EXPECT_EQ(g->SetRowSpanColumn(1, 5), -1);
    // Row data needs slots first, and asking for zero slots fails.
    EXPECT_EQ(g->SetRowData(0, 5, 0), -1) << "no slots yet";
    EXPECT_EQ(g->SetRowDataSlots(0), -1);
    EXPECT_EQ(g->SetRowDataSlots(2), 0);
    EXPECT_EQ(g->SetRowData(2, 77, 1), 0);
    // Only slot 1 of row 2 holds 77, so the out-of-range call falls back to slot 0 and misses.
    EXPECT_EQ(g->FindRowByData(77, 9, 5), -1) << "slot out of range means slot 0";
    EXPECT_EQ(g->FindRowByData(77, 0, 1), 2);
    g->SetRowCount(6);
    EXPECT_EQ(g->GetRowData(5, 1), 0);
    g->SetCellText(2, 1, "X", 0);
    // A key column already added returns its existing index, 0, rather than a new one.
    EXPECT_EQ(g->AddKeyColumn(0), 0);
    EXPECT_EQ(g->AddKeyColumn(1), 1);
    EXPECT_EQ(g->AddKeyColumn(0), 0);
    g->BuildRowKeyMap();
    EXPECT_EQ(g->FindRowByKey("A"), 0);
    // Row 2 is found by "X" alone, so its blank key cell in column 0 adds nothing to the key.
    EXPECT_EQ(g->FindRowByKey("X"), 2);
    g->SetCellText(0, 0, "Z", 0);
    EXPECT_EQ(g->FindRowByKey("A"), 0) << "the map changes only when rebuilt";
    EXPECT_EQ(g->RemoveKeyColumn(1), 1);
    EXPECT_EQ(g->RemoveKeyColumn(1), -1);
    EXPECT_EQ(g->MeasureColumnText(0, 0x80000002u), 1);
    EXPECT_EQ(g->MeasureColumnText(9, 2), -1);
    EXPECT_EQ(g->MeasureColumnText(0, 0), 0);
}

TEST_F(LayoutFixture, HeadingsAndMargins)
{
    CGridCtrl* g = Make(1, 2);
    EXPECT_EQ(g->SetColumnHeading(0, "Symbol"), "");
    // Setting a heading returns the previous one, and a 300-character heading is cut to 255.
    EXPECT_EQ(g->SetColumnHeading(0, QString(300, 'x')), "Symbol");
    EXPECT_EQ(g->GetColumnHeading(0).size(), 255);
    EXPECT_EQ(g->GetColumnHeading(7), "");
    EXPECT_EQ(g->SetColumnMargins(1, 0x105, 3), 1);
    int l = 0, r = 0;
    g->GetColumnMargins(1, &l, &r);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(r, 3);
    // Added columns are appended in natural order; shrinking to one column leaves a total width of
    // a single 73-pixel step.
    g->SetColumnCount(4);
    EXPECT_EQ(g->GetColumnOrderArray(), V({0, 1, 2, 3}));
    g->SetColumnCount(1);
    EXPECT_EQ(g->GetColumnCount(), 1);
    EXPECT_EQ(g->GetTotalWidth(), 73);
}
