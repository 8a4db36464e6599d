/*
 * Tests of the column dialog over a CGridCtrl whose owner records grid notifications and may
 * answer them. In customize mode, up and down moves change the grid's column order and header at
 * once and Cancel puts the order back, while check boxes hide and show columns only on OK, asking
 * the owner per change when toggle notification is on. In freeze mode the rows offer a single
 * choice of the column to freeze up to, and OK freezes the grid with the chosen line colour. The
 * fixture builds the grid, and its helpers read the shown headings and the dialog rows and click
 * either a row's check box or its text.
 */
#include "TestOwner.h"
#include "controls/CCustomizeGrid.h"
#include "core/NotifyCodes.h"
#include "platform/KzMessageBox.h"

#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {
// A grid of six named columns A..F of 60 pixels with a header, over a recording owner.
struct CustomizeFixture : ::testing::Test {
    TestOwner owner;
    // Raw pointer replaced by each call to Make, which deletes the previous grid first; null
    // before the first SetUp call.
    CGridCtrl* grid = nullptr;
    void SetUp() override { grid = Make(6, 300); }
    CGridCtrl* Make(unsigned cols, int width)
    {
        delete grid;
        // Three rows, with width, column count and header, line and scrolling flags from the
        // arguments.
        auto* g = new CGridCtrl(QRect(0, 0, width, 150), &owner, 100, WS_VISIBLE, 3, cols, nullptr, 0, 0xFFFFFF, 0, 0,
                                "", GC_HEADER | GC_HEADERENABLED | GC_VERTLINES | GC_HORZLINES | GC_SCROLLING);
        for (unsigned c = 0; c < cols; ++c) {
            g->SetColumnHeading(int(c), QString(QChar('A' + int(c))));
            g->SetColumnWidth(int(c), 60, 1);
            for (int r = 0; r < 3; ++r)
                g->SetCellText(r, int(c), QString(int(c) + 1, 'x'), 0);
        }
        owner.show();
        return g;
    }
    // The headings the grid shows, in order (hidden columns left out).
    QStringList Shown() const
    {
        QStringList l;
        for (int c : grid->GetColumnOrderArray())
            if (grid->GetColumnWidth(c) > 0)
                l << grid->GetColumnHeading(c);
        return l;
    }
    static QStringList Rows(const CCustomizeGrid& d)
    {
        QStringList l;
        for (int r = 0; r < d.ColumnList()->count(); ++r) {
            const QListWidgetItem* item = d.ColumnList()->item(r);
            // Row texts carry a leading space; "+" marks a checked row and "-" an unchecked one.
            l << item->text() + (item->checkState() == Qt::Checked ? "+" : "-");
        }
        return l;
    }
    // A click on row r's check box.
    static void ClickCheck(CCustomizeGrid& d, int row)
    {
        QListWidget* list = d.ColumnList();
        const QRect r = list->visualItemRect(list->item(row));
        // The point lies just past half the row height from the item's left edge, over the check
        // indicator, so the click toggles the check.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.height() / 2 + 2, r.center().y()));
    }
    static void Select(CCustomizeGrid& d, int row)
    {
        QListWidget* list = d.ColumnList();
        // 20 pixels right of the centre is on the text, away from the check box, so the click
        // selects the row without toggling it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center() + QPoint(20, 0));
    }
};
} // namespace

TEST_F(CustomizeFixture, ListsEveryColumnInHeaderOrderCheckedWhenShown)
{
    // Moving E to the front and zeroing C's width checks that rows follow header order and that a
    // hidden column shows unchecked.
    grid->MoveColumn(4, 0);
    grid->SetColumnWidth(2, 0, 1);
    CCustomizeGrid d;
    d.SetGrid(grid);
    d.OnInitDialog();
    EXPECT_EQ(Rows(d), (QStringList{" E+", " A+", " B+", " C-", " D+", " F+"}));
    EXPECT_EQ(d.InitialOrder(), (std::vector<int>{4, 0, 1, 2, 3, 5}));
    // Outside freeze mode the colour button is both hidden and disabled.
    EXPECT_TRUE(d.Button(1050)->isHidden());
    EXPECT_FALSE(d.Button(1050)->isEnabled());
    EXPECT_EQ(d.windowTitle(), "Customize");
}

TEST_F(CustomizeFixture, MovesReachTheGridAtOnceAndCancelPutsTheOrderBack)
{
    CCustomizeGrid d;
    d.SetGrid(grid);
    d.OnInitDialog();
    d.show();
    Select(d, 0);
    QTest::mouseClick(d.Button(5), Qt::LeftButton);
    QTest::mouseClick(d.Button(5), Qt::LeftButton);
    // Two down moves take A from first to third place.
    EXPECT_EQ(grid->GetColumnOrderArray(), (std::vector<int>{1, 2, 0, 3, 4, 5}));
    EXPECT_EQ(grid->GetHeaderCtrl()->logicalIndex(2), 0) << "the header follows";
    EXPECT_EQ(d.ColumnList()->currentRow(), 2) << "the selection moves with the row";
    EXPECT_EQ(Rows(d).mid(0, 3), (QStringList{" B+", " C+", " A+"}));
    QTest::mouseClick(d.Button(2), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // Cancel restores both the order and, as Shown confirms, every column's visibility.
    EXPECT_EQ(grid->GetColumnOrderArray(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Shown(), (QStringList{"A", "B", "C", "D", "E", "F"}));
}

TEST_F(CustomizeFixture, MovingPastEitherEndDoesNothing)
{
    CCustomizeGrid d;
    d.SetGrid(grid);
    d.OnInitDialog();
    d.ColumnList()->setCurrentRow(0);
    d.OnMoveUp();
    d.ColumnList()->setCurrentRow(5);
    d.OnMoveDown();
    EXPECT_EQ(grid->GetColumnOrderArray(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Rows(d), (QStringList{" A+", " B+", " C+", " D+", " E+", " F+"}));
}

TEST_F(CustomizeFixture, AMoveTheGridRefusesChangesNeitherGridNorList)
{
    // Across the frozen columns, and one the owner refuses as a column drag.
    grid->FreezeColumns(1);
    CCustomizeGrid d;
    d.SetGrid(grid);
    d.OnInitDialog();
    d.ColumnList()->setCurrentRow(1);
    d.OnMoveDown();
    EXPECT_EQ(grid->GetColumnOrderArray(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(d.ColumnList()->item(1)->text(), " B");
    EXPECT_EQ(d.ColumnList()->currentRow(), 1);

    grid->EnableColumnDragNotify(1);
    // With drag notification on and the owner answering 0, the grid moves the header and then puts
    // it back, and neither the order nor the list changes.
    owner.answers[GridNotify::ColumnDrag] = 0;
    d.ColumnList()->setCurrentRow(3);
    d.OnMoveDown();
    EXPECT_EQ(grid->GetColumnOrderArray(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(grid->GetHeaderCtrl()->logicalIndex(3), 3) << "the header is restored";
    EXPECT_EQ(d.ColumnList()->item(3)->text(), " D");
}

TEST_F(CustomizeFixture, OkHidesUncheckedAndShowsCheckedColumnsWithTheirWidestText)
{
    // E starts hidden so that OK must both hide a shown column (B) and show a hidden one (E).
    grid->SetColumnWidth(4, 0, 1);
    CCustomizeGrid d;
    d.SetGrid(grid);
    d.OnInitDialog();
    d.show();
    ClickCheck(d, 1);                      // hide B by a click
    d.ColumnList()->setFocus();            // show E: down to its row, then the space bar
    // Home, then four Down presses, reach row 4 by keyboard before the space bar checks it.
    QTest::keyClick(d.ColumnList(), Qt::Key_Home);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(d.ColumnList(), Qt::Key_Down);
    ASSERT_EQ(d.ColumnList()->currentRow(), 4);
    QTest::keyClick(d.ColumnList(), Qt::Key_Space);
    EXPECT_EQ(Rows(d), (QStringList{" A+", " B-", " C+", " D+", " E+", " F+"}));
    // KZ_CUSTOMIZE_SHOT names a PNG file to keep the picture of the dialog.
    if (const QString path = qEnvironmentVariable("KZ_CUSTOMIZE_SHOT"); !path.isEmpty())
        EXPECT_TRUE(d.grab().save(path, "PNG"));
    EXPECT_EQ(Shown(), (QStringList{"A", "B", "C", "D", "F"})) << "nothing changes before OK";
    QTest::mouseClick(d.Button(1), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(Shown(), (QStringList{"A", "C", "D", "E", "F"}));
    EXPECT_EQ(grid->GetColumnWidth(1), 0);
    // A column that is shown again gets its measured text width plus 4 pixels, not its old 60.
    EXPECT_EQ(grid->GetColumnWidth(4), grid->MeasureColumnText(4, 2) + 4);
    // One ColumnToggle notification for B and one for E.
    EXPECT_EQ(owner.Count(GridNotify::ColumnToggle), 2) << "the owner is asked once per change";
}

TEST_F(CustomizeFixture, TheOwnerMayKeepAColumnVisible)
{
    // Answering 0 to ColumnToggle keeps the column shown; the callback checks that the
    // notification names column 2.
    owner.answers[GridNotify::ColumnToggle] = 0;
    owner.onGrid = [](GCNOTIFY* n) {
        if (n->hdr.code == GridNotify::ColumnToggle) {
            EXPECT_EQ(n->column, 2);
        }
    };
    CCustomizeGrid d;
    d.SetGrid(grid);
    d.OnInitDialog();
    d.ColumnList()->item(2)->setCheckState(Qt::Unchecked);
    d.OnOK();
    EXPECT_EQ(grid->GetColumnWidth(2), 60);
    ASSERT_NE(owner.Last(GridNotify::ColumnToggle), nullptr);
    EXPECT_EQ(owner.Last(GridNotify::ColumnToggle)->grid.column, 2);

    // Without the confirmation flag nobody is asked.
    owner.notes.clear();
    // With toggle notification turned off, OK hides the column without notifying, even though the
    // refusing answer is still set.
    grid->EnableColumnToggleNotify(0);
    CCustomizeGrid again;
    again.SetGrid(grid);
    again.OnInitDialog();
    again.ColumnList()->item(2)->setCheckState(Qt::Unchecked);
    again.OnOK();
    EXPECT_EQ(grid->GetColumnWidth(2), 0);
    EXPECT_EQ(owner.Count(GridNotify::ColumnToggle), 0);
}

TEST_F(CustomizeFixture, CancelLeavesVisibilityAlone)
{
    CCustomizeGrid d;
    d.SetGrid(grid);
    d.OnInitDialog();
    d.ColumnList()->item(0)->setCheckState(Qt::Unchecked);
    d.show();
    // Escape rejects the dialog, and the unchecked first row does not hide column A.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(Shown(), (QStringList{"A", "B", "C", "D", "E", "F"}));
}

TEST_F(CustomizeFixture, FreezeModeOffersPositionsFromTheLeftColumnBeforeTheLast)
{
    // Ten 60-pixel columns in a 200-pixel grid; three line-right scrolls make column 3 (D) the
    // left column.
    grid = Make(10, 200);
    grid->OnHScroll(SB_LINERIGHT, 0);
    grid->OnHScroll(SB_LINERIGHT, 0);
    grid->OnHScroll(SB_LINERIGHT, 0);
    ASSERT_EQ(grid->GetLeftColumn(), 3);
    CCustomizeGrid d;
    d.SetGrid(grid);
    d.SetFreezeMode(1);
    d.OnInitDialog();
    EXPECT_EQ(d.windowTitle(), "Freeze Column");
    EXPECT_EQ(d.InstructionLabel()->text(), "Select till which column you wish to freeze...");
    // Rows start at the left column and stop before the last column J, all unchecked at first.
    EXPECT_EQ(Rows(d), (QStringList{" D-", " E-", " F-", " G-", " H-", " I-"}));
    EXPECT_TRUE(d.Button(3)->isHidden());
    EXPECT_TRUE(d.Button(5)->isHidden());
    EXPECT_FALSE(d.Button(1050)->isHidden());
    EXPECT_FALSE(d.FreezeColourLabel()->isHidden());
    EXPECT_EQ(d.FreezeLineColour(), grid->GetFreezeLineColor());
    d.show();
    ClickCheck(d, 1);
    // The chosen freeze column is an absolute index: row 1 with the left column at 3 gives 4.
    EXPECT_EQ(d.FreezeColumn(), 4);
    // KZ_FREEZE_SHOT names a PNG file to keep the picture of the dialog.
    if (const QString path = qEnvironmentVariable("KZ_FREEZE_SHOT"); !path.isEmpty())
        EXPECT_TRUE(d.grab().save(path, "PNG"));
}

TEST_F(CustomizeFixture, OneFreezeChoiceAtATimeAndOkFreezesWithTheColour)
{
    CCustomizeGrid d;
    d.SetGrid(grid);
    d.SetFreezeMode(1);
    d.OnInitDialog();
    d.show();
    // Checking a second row unchecks the first, so only C stays checked.
    ClickCheck(d, 0);
    ClickCheck(d, 2);
    EXPECT_EQ(Rows(d), (QStringList{" A-", " B-", " C+", " D-", " E-"}));
    EXPECT_EQ(d.FreezeColumn(), 2);
    d.SetFreezeLineColour(0x0000FF);
    QTest::mouseClick(d.Button(1), Qt::LeftButton);
    ASSERT_TRUE(grid->HasFrozenColumns());
    // Freezing through C leaves D, index 3, as the first column that scrolls.
    EXPECT_EQ(grid->GetFirstScrollableColumn(), 3);
    EXPECT_EQ(grid->GetFreezeLineColor(), 0x0000FFu);
    // Frozen columns stay while the rest scrolls.
    grid->OnHScroll(SB_LINERIGHT, 0);
    EXPECT_EQ(grid->GetFirstScrollableColumn(), 4);
    EXPECT_EQ(Shown(), (QStringList{"A", "B", "C", "E", "F"}));
}

TEST_F(CustomizeFixture, WithoutAChoiceOkStoresNothingNotEvenTheColour)
{
    const COLORREF before = grid->GetFreezeLineColor();
    CCustomizeGrid d;
    d.SetGrid(grid);
    d.SetFreezeMode(1);
    d.OnInitDialog();
    d.show();
    ClickCheck(d, 1);
    // Clicking the same check twice leaves no choice, which FreezeColumn reports as -1.
    ClickCheck(d, 1);
    EXPECT_EQ(d.FreezeColumn(), -1);
    d.SetFreezeLineColour(0x00FF00);
    // With no choice, OK neither freezes nor stores the colour set just before.
    d.OnOK();
    EXPECT_FALSE(grid->HasFrozenColumns());
    EXPECT_EQ(grid->GetFreezeLineColor(), before);
}

TEST_F(CustomizeFixture, TheColourButtonRunsTheColourDialogAndCancelKeepsTheColour)
{
    kz::MessageBoxRecorder rec;
    CCustomizeGrid d;
    d.SetGrid(grid);
    d.SetFreezeMode(1);
    d.OnInitDialog();
    d.show();
    // The recorder answers the next box with Rejected, standing in for a cancelled colour dialog.
    rec.pushAnswer(QDialog::Rejected);
    QTest::mouseClick(d.Button(1050), Qt::LeftButton);
    ASSERT_EQ(rec.boxes().size(), 1u);
    EXPECT_EQ(rec.boxes()[0].text, "Color");
    EXPECT_EQ(d.FreezeLineColour(), grid->GetFreezeLineColor());
}

TEST_F(CustomizeFixture, TheContextMenuOpensTheDialogOverItsGrid)
{
    kz::MessageBoxRecorder rec;
    // The freeze entry appears in the context menu only with the freeze menu enabled.
    grid->EnableFreezeMenu(1);
    std::unique_ptr<QMenu> menu(grid->BuildContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_TRUE(texts.contains("Customize..."));
    EXPECT_TRUE(texts.contains("Freeze Column..."));
    // The two menu commands open the customize and freeze dialogs in that order, as the recorded
    // captions show.
    grid->OnMenuCommand(71);
    grid->OnMenuCommand(72);
    ASSERT_EQ(rec.boxes().size(), 2u);
    EXPECT_EQ(rec.boxes()[0].caption, "Customize");
    EXPECT_EQ(rec.boxes()[1].caption, "Freeze Column");
}
