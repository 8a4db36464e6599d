/*
 * Drives CGridCtrl with real mouse, keyboard and header events to check clicks, arrow keys,
 * type-ahead search, header sorting and resizing, row dragging and editor focus. InputFixture
 * shows the owner so that events reach the widgets, and it adds a tab stop, grid lines and
 * scrolling to every grid. Cell turns a row and column into a viewport point, which the mouse
 * helpers then aim at. Values in owner.answers let a case veto an action, and owner.Last and
 * owner.Count read back the notifications the grid sent.
 */
#include "TestOwner.h"
#include "core/NotifyCodes.h"

#include <QClipboard>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct InputFixture : ::testing::Test {
    TestOwner owner;
    CGridCtrl* Make(unsigned rows, unsigned cols, std::uint32_t options)
    {
        auto* g = new CGridCtrl(QRect(0, 0, 400, 300), &owner, 100, WS_VISIBLE | WS_TABSTOP, rows, cols, nullptr, 0,
                                0xFFFFFF, 0, 0x00FF00, "", options | GC_VERTLINES | GC_HORZLINES | GC_SCROLLING);
        owner.show();
        return g;
    }
    // Aims inside a cell by assuming 73-pixel columns, matching the header sections seen below,
    // and 17-pixel rows under the header; the offsets 30 and 8 keep the point off the grid lines.
    static QPoint Cell(CGridCtrl* g, int row, int col)
    {
        return QPoint(col * 73 + 30, g->GetHeaderHeight() + row * 17 + 8);
    }
};
} // namespace

TEST_F(InputFixture, ClickMakesRowCurrentUnlessTheOwnerVetoes)
{
    CGridCtrl* g = Make(5, 3, GC_N_LBUTTONDOWN | GC_N_ROWCHANGE);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(g, 2, 1));
    EXPECT_EQ(g->GetCurrentRow(), 2);
    const Recorded* down = owner.Last(GridNotify::LButtonDown);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->grid.row, 2);
    EXPECT_EQ(down->grid.column, 1);
    // wParam carries the control id 100 that was given to the constructor.
    EXPECT_EQ(down->wParam, 100u);
    // This takes the earliest row-change notice rather than the latest, so it is the one produced
    // by this click.
    const Recorded* change = nullptr;
    for (const auto& n : owner.notes)
        if (n.hdr.code == GridNotify::RowChange && !change)
            change = &n;
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->grid.value, 1);
    EXPECT_EQ(change->grid.value2, 0);

    owner.answers[GridNotify::LButtonDown] = 0;
    // Waiting past the double-click interval keeps the next press from counting as a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(g, 4, 0));
    EXPECT_EQ(g->GetCurrentRow(), 2) << "a zero answer to code 1 keeps the current row";
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(g, 4, 0));
}

TEST_F(InputFixture, CtrlShiftMakesTheGridTransparentToTheMouse)
{
    CGridCtrl* g = Make(5, 2, GC_N_LBUTTONDOWN);
    g->SetCurrentRow(0, 1);
    // With Ctrl and Shift held together, the click neither moves the current row nor reaches the
    // owner as a button-down notice.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, Cell(g, 3, 0));
    EXPECT_EQ(g->GetCurrentRow(), 0);
    EXPECT_EQ(owner.Count(GridNotify::LButtonDown), 0);
}

TEST_F(InputFixture, ClickBelowLastRowKeepsRowThenButtonUpTakesNearest)
{
    CGridCtrl* g = Make(3, 2, GC_KEEPROWONEMPTY | GC_CURRENTFRAME);
    g->SetCurrentRow(0, 1);
    // Two hundred pixels below the header lies past the third and last row.
    const QPoint below(30, g->GetHeaderHeight() + 200);
    // With GC_KEEPROWONEMPTY the press leaves row 0 current, starts no marking and leaves the
    // current frame empty; the release then takes the nearest row, the last one, 2.
    QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_EQ(g->GetCurrentRow(), 0);
    EXPECT_EQ(g->GetMarkingKind(), 0);
    EXPECT_TRUE(g->IsCurrentFrameEmpty());
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_EQ(g->GetCurrentRow(), 2);
}

TEST_F(InputFixture, ArrowKeysMoveAndWrap)
{
    CGridCtrl* g = Make(4, 2, 0);
    g->setFocus();
    g->SetCurrentRow(0, 1);
    // Without wrap, Up on row 0 stays there; once wrap is on, Up from row 0 goes to the last row,
    // 3.
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(g->GetCurrentRow(), 0);
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->GetCurrentRow(), 1);
    g->SetWrapNavigation(1);
    g->SetCurrentRow(0, 1);
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(g->GetCurrentRow(), 3);
    g->EnableKeyDownNotify(1);
    owner.answers[GridNotify::KeyDown] = 0;
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->GetCurrentRow(), 3) << "a zero answer to code 7 stops the key";
    // The key-down notice carries 40 in value2 for the Down key.
    EXPECT_EQ(owner.Last(GridNotify::KeyDown)->grid.value2, 40);
}

TEST_F(InputFixture, SelectAllThenCopyTakesEveryCell)
{
    CGridCtrl* g = Make(2, 2, GC_SELECTION);
    g->SetColumnHeading(0, "Sym");
    g->SetColumnHeading(1, "Qty");
    g->SetCellText(0, 0, "ABZ", 0);
    g->SetCellText(0, 1, "10", 0);
    g->SetCellText(1, 0, "IZC", 0);
    g->SetCellText(1, 1, "25", 0);
    g->setFocus();
    // Ctrl+A selects every cell, and Ctrl+C puts the heading line and the cells, tab-separated, on
    // the system clipboard.
    QTest::keyClick(g, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Sym\tQty\nABZ\t10\nIZC\t25");
}

TEST_F(InputFixture, TypeAheadPrefixRepeatAndPause)
{
    CGridCtrl* g = Make(6, 1, 0);
    const char* names[] = {"ZED", "ALPHA", "ABLE", "BETA", "AXE", "ABC"};
    for (int r = 0; r < 6; ++r)
        g->SetCellText(r, 0, names[r], 0);
    g->SetCurrentRow(0, 1);
    // Waiting 1.1 seconds clears any earlier prefix, so the next letter starts a fresh search.
    QTest::qWait(1100);
    // From row 0, A finds ALPHA at row 1; B then extends the prefix to AB.
    EXPECT_EQ(g->FindRowByTypedChar('A', 0), 1);
    EXPECT_EQ(g->FindRowByTypedChar('B', 0), 2) << "the first row after the current one starting AB";
    QTest::qWait(1100);
    g->SetCurrentRow(0, 1);
    // Repeating one letter steps through the rows starting with it after the current one: ALPHA,
    // then ABLE, then AXE at 4, skipping BETA.
    EXPECT_EQ(g->FindRowByTypedChar('A', 0), 1);
    EXPECT_EQ(g->FindRowByTypedChar('A', 0), 2);
    EXPECT_EQ(g->FindRowByTypedChar('A', 0), 4);
    EXPECT_EQ(g->FindRowByTypedChar('a', 0), -1) << "only upper-case letters and digits";
    QTest::qWait(1100);
    EXPECT_EQ(g->FindRowByTypedChar('B', 0), 3) << "a pause starts a new prefix";
}

TEST_F(InputFixture, HeaderClickSortsUnlessVetoed)
{
    CGridCtrl* g = Make(3, 2, GC_HEADER | GC_HEADERENABLED | GC_N_HEADERCLICK);
    g->SetCellText(0, 0, "C", 0);
    g->SetCellText(1, 0, "A", 0);
    g->SetCellText(2, 0, "B", 0);
    QHeaderView* h = g->GetHeaderCtrl();
    const QPoint onCol0(20, h->height() / 2);
    // A zero answer still records the click but leaves the rows in the order they were filled.
    owner.answers[GridNotify::HeaderClick] = 0;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, onCol0);
    ASSERT_EQ(owner.Count(GridNotify::HeaderClick), 1);
    EXPECT_EQ(g->GetRowOrderArray(), (std::vector<int>{0, 1, 2}));
    owner.answers[GridNotify::HeaderClick] = 1;
    // Once accepted, the click sorts ascending: A, B and C sit in rows 1, 2 and 0.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, onCol0);
    EXPECT_EQ(g->GetRowOrderArray(), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(g->GetCurrentColumn(), 0);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, onCol0);
    EXPECT_EQ(g->GetRowOrderArray(), (std::vector<int>{0, 2, 1})) << "a second click sorts descending";
}

TEST_F(InputFixture, HeaderResizeVetoSnapsBack)
{
    CGridCtrl* g = Make(2, 3, GC_HEADER | GC_HEADERENABLED | GC_N_HEADERTRACK);
    QHeaderView* h = g->GetHeaderCtrl();
    owner.answers[GridNotify::HeaderTrack] = 0;
    // The vetoed resize snaps back: the column keeps 72 and the header section 73, one more than
    // the width. Accepted, a 120-pixel section gives a width of 119.
    h->resizeSection(1, 120);
    EXPECT_EQ(g->GetColumnWidth(1), 72);
    EXPECT_EQ(h->sectionSize(1), 73);
    owner.answers[GridNotify::HeaderTrack] = 1;
    h->resizeSection(1, 120);
    EXPECT_EQ(g->GetColumnWidth(1), 119);
}

TEST_F(InputFixture, DividerDoubleClickSizesToWidestTextOrKeepsEmptyColumn)
{
    CGridCtrl* g = Make(2, 2, GC_HEADER | GC_HEADERENABLED);
    g->SetCellText(0, 0, "WWWWWWWWWWWWWWWWWWWW", 0);
    QHeaderView* h = g->GetHeaderCtrl();
    // The signal is emitted directly, as a double click on the section's divider would send it.
    emit h->sectionHandleDoubleClicked(1);
    EXPECT_EQ(g->GetColumnWidth(1), 72) << "all cells empty: the width stays";
    emit h->sectionHandleDoubleClicked(0);
    // The width becomes the measured width of the text plus 4.
    EXPECT_EQ(g->GetColumnWidth(0), g->MeasureText("WWWWWWWWWWWWWWWWWWWW") + 4);
}

TEST_F(InputFixture, RowDragMovesTheRowToTheDropPosition)
{
    CGridCtrl* g = Make(5, 2, GC_ROWDRAG);
    QWidget* vp = g->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, Cell(g, 0, 0));
    // The move events are built by hand so that each one carries the left button as held; passing
    // over rows 0 to 3 starts the drag.
    for (int r = 0; r <= 3; ++r) {
        QMouseEvent move(QEvent::MouseMove, Cell(g, r, 0), vp->mapToGlobal(Cell(g, r, 0)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    EXPECT_TRUE(g->IsRowDragging());
    EXPECT_EQ(g->GetDragRow(), 0);
    // Dropping on row 3 moves row 0 there and shifts rows 1 to 3 up by one place.
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, Cell(g, 3, 0));
    EXPECT_FALSE(g->IsRowDragging());
    EXPECT_EQ(g->GetRowOrderArray(), (std::vector<int>{1, 2, 3, 0, 4}));
    EXPECT_EQ(g->GetCurrentRow(), 0);
}

TEST_F(InputFixture, EditorTabIsOfferedToOwnerThenMovesFocus)
{
    CGridCtrl* g = Make(3, 3, 0);
    // Every column gets an editor; BeginRowEdit fills them from the row's cell texts and shows
    // them, so column 0 shows abc.
    for (int c = 0; c < 3; ++c)
        g->SetColumnEditor(c, nullptr);
    g->SetCellText(1, 0, "abc", 0);
    ASSERT_EQ(g->BeginRowEdit(1, -1), 1);
    CGEdit* e0 = g->GetColumnEditor(0);
    EXPECT_EQ(e0->text(), "abc");
    EXPECT_TRUE(e0->isVisible());
    e0->setFocus();
    // The Tab goes to the owner first, as an editor notice with row 1, column 0 and 9 for Tab, and
    // focus then moves on to column 1's editor.
    QTest::keyClick(e0, Qt::Key_Tab);
    Pump();
    const Recorded* r = owner.Last(GridNotify::EditorNotify);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->grid.row, 1);
    EXPECT_EQ(r->grid.column, 0);
    EXPECT_EQ(r->grid.value2, 9);
    EXPECT_TRUE(g->GetColumnEditor(1)->hasFocus());
    EXPECT_EQ(g->SetCurrentRow(2, 1), 1) << "no row change while editing";
    EXPECT_EQ(g->GetCurrentRow(), 1);
}

// Esc pressed in a window in front can close it and bring the focus here before the key goes up:
// that release is not a key the user typed on the grid, and passing it on would act on Esc twice.
TEST_F(InputFixture, AKeyUpIsPassedOnOnlyForAKeyPressedOnTheGrid)
{
    CGridCtrl* g = Make(3, 1, GC_N_KEYUP);
    g->setFocus();
    // A release with no press before it sends no key-up notice.
    QTest::keyRelease(g, Qt::Key_Escape);
    EXPECT_EQ(owner.Count(GridNotify::KeyUp), 0) << "a release without its press";
    QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_EQ(owner.Count(GridNotify::KeyUp), 1);
    QTest::keyPress(g, Qt::Key_Return);
    // A focus-in arriving between press and release marks the Return press as older than the
    // focus, so its release is not passed on.
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(g, &in);
    QTest::keyRelease(g, Qt::Key_Return);
    EXPECT_EQ(owner.Count(GridNotify::KeyUp), 1) << "pressed before the focus last came in";
}
