/*
 * Drives CGridCtrl's scrolling: line, page, end and thumb requests through OnVScroll and
 * OnHScroll, wheel events that are posted and handled only once Pump runs, keys, and the
 * current-row change that a timer defers. It also covers the Scroll notification the owner may
 * refuse, frozen columns (scrolled-away columns are hidden and their widths saved), header drags
 * into the frozen part, and the freeze menu command with its recorded message box. Every grid is
 * made with grid lines and GC_SCROLLING on its fixture's owner, and the owner records messages,
 * notifications and answers that the tests read back.
 */
#include "TestOwner.h"
#include "core/NotifyCodes.h"
#include "platform/KzMessageBox.h"

#include <QHeaderView>
#include <QDialog>
#include <QScrollBar>
#include <QTimer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {
struct ScrollFixture : ::testing::Test {
    TestOwner owner;
    CGridCtrl* Make(unsigned rows, unsigned cols, int width, int height, std::uint32_t options)
    {
        auto* g = new CGridCtrl(QRect(0, 0, width, height), &owner, 100, WS_VISIBLE, rows, cols, nullptr, 0, 0xFFFFFF,
                                0, 0, "", options | GC_VERTLINES | GC_HORZLINES | GC_SCROLLING);
        owner.show();
        return g;
    }
};
} // namespace

TEST_F(ScrollFixture, LineDownMovesOneRowAndThePendingRowFollowsAfterTheTimer)
{
    CGridCtrl* g = Make(100, 2, 300, 180, GC_N_ROWCHANGE);
    // With a 2-pixel line each row steps 18 pixels, which is the scroll position after one line
    // down.
    g->SetHorzLineWidth(2);
    ASSERT_TRUE(g->IsVertScrollBarShown());
    EXPECT_FALSE(g->IsHorzScrollBarShown());
    g->SetCurrentRow(0, 1);
    owner.notes.clear();
    // Scrolling moves the top row at once, while the current row follows only when the grid's
    // timer fires.
    g->OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(g->GetTopRow(), 1);
    EXPECT_EQ(g->GetVertScrollPos(), 18);
    EXPECT_EQ(g->GetCurrentRow(), 0) << "made current only 100 ms after the last request";
    g->OnVScroll(SB_LINEDOWN, 0);
    // A timer started after the last request, due after the grid's 100 ms and the 5 % a coarse
    // timer may add, runs after every timer the grid started for the requests: once it has run,
    // no second row change can still come.
    bool markerRun = false;
    QTimer::singleShot(110, Qt::PreciseTimer, g, [&] { markerRun = true; });
    EXPECT_EQ(g->GetTopRow(), 2);
    // The timer fires 100 ms after the last request; a busy machine may take longer to run it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return markerRun && g->GetCurrentRow() == 2; }, 60000));
    EXPECT_EQ(g->GetCurrentRow(), 2);
    // The second request restarts the wait, so the owner sees a single RowChange, for row 2.
    EXPECT_EQ(owner.Count(GridNotify::RowChange), 1) << "two quick requests make a current row once";
}

TEST_F(ScrollFixture, AllRowsFitMeansNoBarAndWheelChangesNothing)
{
    // Three rows fit in 200 pixels, so there is no bar, the maximum is 0 and a wheel notch leaves
    // row 0 on top.
    CGridCtrl* g = Make(3, 2, 300, 200, 0);
    EXPECT_FALSE(g->IsVertScrollBarShown());
    EXPECT_EQ(g->GetVertScrollMax(), 0);
    QWheelEvent wheel(QPointF(10, 10), g->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->viewport(), &wheel);
    Pump();
    EXPECT_EQ(g->GetTopRow(), 0);
}

TEST_F(ScrollFixture, WheelPostsThreeLinesPerNotch)
{
    CGridCtrl* g = Make(100, 2, 300, 180, 0);
    QWheelEvent wheel(QPointF(10, 10), g->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->viewport(), &wheel);
    EXPECT_EQ(g->GetTopRow(), 0) << "posted, not handled at once";
    Pump();
    EXPECT_EQ(g->GetTopRow(), 3);
}

TEST_F(ScrollFixture, ScrollRequestsAreOfferedToTheOwner)
{
    CGridCtrl* g = Make(100, 2, 300, 180, 0);
    g->EnableScrollNotify(1);
    // An answer of 0 refuses the scroll, so the top row stays 0; the notification carries 1, the
    // value of SB_LINEDOWN.
    owner.answers[GridNotify::Scroll] = 0;
    g->OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(g->GetTopRow(), 0);
    EXPECT_EQ(owner.Last(GridNotify::Scroll)->grid.value, 1);
}

TEST_F(ScrollFixture, FrozenColumnsStayWhileTheOthersScroll)
{
    CGridCtrl* g = Make(3, 8, 300, 150, GC_HEADER);
    // Freezing through column 1 fixes columns 0 and 1, 2 × 73 = 146 pixels, and leaves column 2 as
    // the first scrollable one.
    g->FreezeColumns(1);
    EXPECT_TRUE(g->HasFrozenColumns());
    EXPECT_EQ(g->GetFirstScrollableColumn(), 2);
    EXPECT_EQ(g->GetFrozenWidth(), 146);
    // Scrolling right hides the first scrollable column with width -1 and saves its 72, so the
    // frozen columns stay put.
    g->OnHScroll(SB_LINERIGHT, 0);
    EXPECT_EQ(g->GetColumnWidth(2), -1) << "column 2 is hidden";
    EXPECT_EQ(g->GetSavedWidth(2), 72) << "and its width remembered";
    EXPECT_EQ(g->GetFirstScrollableColumn(), 3);
    EXPECT_EQ(g->GetColumnWidth(0), 72);
    EXPECT_EQ(g->GetColumnWidth(1), 72);
    QString layout;
    g->GetColumnLayout(layout);
    EXPECT_TRUE(layout.startsWith("0:72,1:72,2:72,")) << "a scrolled-away column is written with its saved width";
    // A column hidden by scrolling can't be toggled, and no column can be moved into the frozen
    // part.
    EXPECT_EQ(g->CanToggleColumn(2), 0);
    EXPECT_EQ(g->CanToggleColumn(0), 1);
    EXPECT_EQ(g->CanMoveColumn(4, 0), 0);
    EXPECT_EQ(g->CanMoveColumn(4, 5), 1);
    g->OnHScroll(SB_LINELEFT, 0);
    EXPECT_EQ(g->GetColumnWidth(2), 72);
    EXPECT_EQ(g->GetFirstScrollableColumn(), 2);
    g->OnHScroll(SB_LINERIGHT, 0);
    g->OnHScroll(SB_LINERIGHT, 0);
    // Unfreezing after two steps right restores every saved width, with all eight columns at 72.
    g->UnfreezeColumns();
    EXPECT_FALSE(g->HasFrozenColumns());
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(g->GetColumnWidth(c), 72) << c;
}

TEST_F(ScrollFixture, HeaderDragIntoTheFrozenPartIsPutBack)
{
    CGridCtrl* g = Make(2, 6, 300, 150, GC_HEADER | GC_HEADERENABLED | GC_HEADERDRAG);
    g->FreezeColumns(1);
    QHeaderView* h = g->GetHeaderCtrl();
    // A section moved into the frozen part is put back in both the grid and the header, while a
    // move inside the scrollable part stands.
    h->moveSection(4, 0); // as a user drag would
    EXPECT_EQ(g->GetColumnOrderArray(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(h->logicalIndex(0), 0);
    h->moveSection(5, 3);
    EXPECT_EQ(g->GetColumnOrderArray(), (std::vector<int>{0, 1, 2, 5, 3, 4}));
}

TEST_F(ScrollFixture, WithoutOwnHorizontalScrollingKeysScrollAndReachTheOwner)
{
    CGridCtrl* g = Make(2, 10, 300, 150, 0);
    // This grid shows no horizontal bar even though ten columns of 73 pixels are wider than 300.
    g->SetDividerPostFlag(0);
    EXPECT_FALSE(g->IsHorzScrollBarShown());
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Right);
    EXPECT_EQ(g->GetLeftColumn(), 1);
    Pump();
    ASSERT_FALSE(owner.messages.empty());
    // The arrow key moves the left column and then posts WM_HSCROLL (0x0114) with SB_LINERIGHT in
    // its low word to the owner.
    EXPECT_EQ(std::get<0>(owner.messages.back()), 0x0114u);
    EXPECT_EQ(std::get<1>(owner.messages.back()) & 0xFFFF, WPARAM(SB_LINERIGHT));
    EXPECT_FALSE(g->IsHorzScrollBarShown());
}

TEST_F(ScrollFixture, SetCurrentRowScrollsItIntoView)
{
    CGridCtrl* g = Make(100, 2, 300, 180, 0);
    // A row below the view scrolls into view, and a row above it becomes the top row.
    g->SetCurrentRow(50, 1);
    EXPECT_TRUE(g->IsRowVisible(50));
    EXPECT_GT(g->GetTopRow(), 30);
    g->SetCurrentRow(5, 1);
    EXPECT_EQ(g->GetTopRow(), 5);
    g->OnVScroll(SB_TOP, 0);
    EXPECT_EQ(g->GetTopRow(), 0);
    g->OnVScroll(SB_BOTTOM, 0);
    EXPECT_TRUE(g->IsRowVisible(99));
}

TEST_F(ScrollFixture, FreezeMenuCommandFreezesAndUnfreezes)
{
    kz::MessageBoxRecorder rec;
    CGridCtrl* g = Make(2, 5, 300, 150, GC_HEADER);
    g->EnableFreezeMenu(1);
    rec.pushAnswer(QDialog::Accepted);
    // With nothing frozen, command 72 opens the "Freeze Column" dialog, and an accepted dialog
    // with no column chosen freezes nothing.
    g->OnMenuCommand(72);
    ASSERT_EQ(rec.boxes().size(), 1u);
    EXPECT_TRUE(rec.boxes()[0].dialog);
    EXPECT_EQ(rec.boxes()[0].caption, "Freeze Column");
    EXPECT_FALSE(g->HasFrozenColumns()) << "OK without a chosen column freezes nothing";
    g->FreezeColumns(0);
    // With columns frozen, the same command unfreezes them without a box.
    g->OnMenuCommand(72);
    EXPECT_FALSE(g->HasFrozenColumns());
    EXPECT_EQ(rec.boxes().size(), 1u) << "unfreezing asks nothing";
}

namespace {
// Where line `line` starts when every line is 20 pixels long except line k - 1, `edge` long.
int StartOf(int line, int k, int edge)
{
    return line < k ? 20 * line : 20 * (k - 1) + edge + 20 * (line - k);
}

// One scrolling direction of the grid: rows (vertical) or columns (horizontal).
struct Axis {
    const char* name;
    unsigned rows, cols;
    // Sets line's pixel step, line width included.
    std::function<void(CGridCtrl*, int line, int step)> setStep;
    // Passes a scroll request and thumb position to the grid.
    std::function<void(CGridCtrl*, int request, int thumb)> scroll;
    std::function<int(CGridCtrl*)> first; // top row or left column
    std::function<int(CGridCtrl*)> view;  // viewport length along the axis
};
} // namespace

// Lines (rows or columns) of 20 pixels, except line k - 1, sized to end exactly on the
// viewport's far edge: that line is in view, yet paging counts only lines that end short of
// the edge, so it starts the next page. The same requests serve both axes (page down is page
// right, bottom is the right end).
TEST_F(ScrollFixture, PagesEndsAndThumbMoveByWholeRowsAndColumns)
{
    // If the viewport is 175 pixels long, then k = 8, edge = 35 and perPage = 8: page down from 0
    // lands on 7, page down from 1 lands on 8, and the bottom puts 32 on top.
    constexpr int kLines = 40;
    const Axis axes[] = {
        {"rows", kLines, 2, [](CGridCtrl* g, int r, int step) { g->SetRowHeight(r, step - g->GetHorzLineWidth()); },
         [](CGridCtrl* g, int req, int thumb) { g->OnVScroll(req, thumb); },
         [](CGridCtrl* g) { return g->GetTopRow(); }, [](CGridCtrl* g) { return g->viewport()->height(); }},
        {"columns", 2, kLines,
         [](CGridCtrl* g, int c, int step) { g->SetColumnWidth(c, step - g->GetVertLineWidth(), 1); },
         [](CGridCtrl* g, int req, int thumb) { g->OnHScroll(req, thumb); },
         [](CGridCtrl* g) { return g->GetLeftColumn(); }, [](CGridCtrl* g) { return g->viewport()->width(); }},
    };
    for (const Axis& axis : axes) {
        // Every grid here has 40 lines on one axis and 2 on the other.
        CGridCtrl* g = Make(axis.rows, axis.cols, 300, 180, 0);
        for (int i = 0; i < kLines; ++i)
            axis.setStep(g, i, 20);
        ASSERT_NE(g->IsVertScrollBarShown(), g->IsHorzScrollBarShown()) << axis.name << ": one bar, along the axis";
        // Without a header the viewport's whole length holds lines, which is what k and edge
        // assume.
        ASSERT_EQ(g->GetHeaderHeight(), 0);
        const int length = axis.view(g);
        const int k = length / 20;
        const int edge = length - 20 * (k - 1);
        axis.setStep(g, k - 1, edge);
        // These are the 20-pixel lines that end short of the far edge.
        const int perPage = (length - 1) / 20;
        const struct {
            int request, start, thumb, expected;
        } cases[] = {
            {SB_PAGEDOWN, 0, 0, k - 1},
            {SB_PAGEDOWN, 1, 0, k},
            {SB_PAGEUP, k, 0, 1},
            {SB_PAGEUP, 3, 0, 0},
            {SB_BOTTOM, 0, 0, kLines - perPage},
            {SB_TOP, 20, 0, 0},
            {SB_THUMBPOSITION, 0, 19, 0},
            {SB_THUMBPOSITION, 0, StartOf(k - 1, k, edge), k - 1},
            {SB_THUMBTRACK, 0, StartOf(k, k, edge) - 1, k - 1},
            {SB_THUMBTRACK, 0, StartOf(k, k, edge), k},
            {SB_THUMBPOSITION, 0, 1000000, kLines - 1},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << axis.name << ": request " << c.request << " from " << c.start
                                            << " thumb " << c.thumb << " (k " << k << ", edge " << edge << ")");
            // No current row: a marked one would be brought into view and move the top row again.
            g->SetCurrentRow(-1, 0);
            // Each case starts from a known first line, set by putting the thumb on that line's
            // first pixel.
            axis.scroll(g, SB_THUMBPOSITION, StartOf(c.start, k, edge));
            ASSERT_EQ(axis.first(g), c.start);
            axis.scroll(g, c.request, c.thumb);
            EXPECT_EQ(axis.first(g), c.expected);
        }
        delete g;
    }
}
