/*
 * Checks the cell-level interface of CGridCtrl through its setters and getters alone, with no
 * mouse or keyboard input. Each case builds a fresh grid through GridFixture::Make, writes values,
 * flags or colours, and compares the answers: the text a typed setter formats, the number a getter
 * parses back, the previous value a setter returns, and the 0 or -1 given for coordinates outside
 * the grid. Order matters in the highlight case, because the duration set first decides the count
 * that a later highlighted write starts with.
 */
#include "TestOwner.h"

#include <gtest/gtest.h>

namespace {
struct GridFixture : ::testing::Test {
    TestOwner owner;
    // Builds a 400 by 300 grid under the fixture's owner with control id 100. The highlight checks
    // rely on the third colour here, 0x0000FF, being what a cell without its own highlight text
    // colour reports.
    CGridCtrl* Make(unsigned rows, unsigned cols, std::uint32_t options = GC_HEADER | GC_VERTLINES | GC_HORZLINES)
    {
        return new CGridCtrl(QRect(0, 0, 400, 300), &owner, 100, WS_VISIBLE, rows, cols, nullptr, 0x000000, 0xFFFFFF,
                             0x0000FF, 0x00FF00, "", options);
    }
};
} // namespace

TEST_F(GridFixture, TypedSettersFormatAndGettersParse)
{
    CGridCtrl* g = Make(3, 3);
    // The last argument sets the decimals: -1 gives two here, so 1.5 becomes 1.50, and 1 on the
    // next call gives one, so 2.345 becomes 2.3.
    EXPECT_EQ(g->SetCellDouble(0, 0, 1.5, 0, -1), 1);
    EXPECT_EQ(g->GetCellText(0, 0), "1.50");
    g->SetCellDouble(0, 1, 2.345, 0, 1);
    EXPECT_EQ(g->GetCellText(0, 1), "2.3");
    // The value needs more than 32 bits, so reading it back shows GetCellInt64 keeps all of it.
    g->SetCellInt64(1, 0, -9000000000LL, 0);
    std::int64_t v64 = 0;
    EXPECT_EQ(g->GetCellInt64(1, 0, &v64), 1);
    EXPECT_EQ(v64, -9000000000LL);
    g->SetCellUShort(1, 1, 65535, 0);
    EXPECT_EQ(g->GetCellText(1, 1), "65535");
    g->SetCellChar(2, 0, 'B', 0);
    char ch = 0;
    g->GetCellChar(2, 0, &ch);
    EXPECT_EQ(ch, 'B');
    // The getters parse the leading number and ignore the letters after it: 12.75 as a double and
    // 12 as an int.
    g->SetCellText(2, 1, "12.75abc", 0);
    double d = 0;
    std::int32_t i = 0;
    g->GetCellDouble(2, 1, &d);
    g->GetCellInt(2, 1, &i);
    EXPECT_DOUBLE_EQ(d, 12.75);
    EXPECT_EQ(i, 12);
    // Refused coordinates leave the output alone.
    i = 42;
    // Row 3 is one past the last of three rows, and -1 is below the first; both answer 0.
    EXPECT_EQ(g->GetCellInt(3, 0, &i), 0);
    EXPECT_EQ(g->GetCellInt(-1, 0, &i), 0);
    EXPECT_EQ(i, 42);
    // Column 3 is refused the same way, and GetCellText answers an empty string for a cell outside
    // the grid.
    EXPECT_EQ(g->SetCellText(0, 3, "x", 0), 0);
    EXPECT_EQ(g->GetCellText(5, 5), "");
}

TEST_F(GridFixture, EmptyGridAnswersWithDefaults)
{
    // With no rows every cell lookup is refused, yet grab() still paints the widget into a
    // non-null pixmap, so drawing copes with an empty body.
    CGridCtrl* g = Make(0, 4);
    std::int32_t v = 7;
    EXPECT_EQ(g->GetCellInt(0, 0, &v), 0);
    EXPECT_EQ(g->GetCellText(0, 0), "");
    EXPECT_EQ(g->GetRowCount(), 0);
    EXPECT_FALSE(g->grab().isNull());
}

TEST_F(GridFixture, AlignmentStylesAndPreviousValues)
{
    CGridCtrl* g = Make(2, 2);
    // SetCellAlignment returns the value it replaces, starting from 0, so the chain 6, 2, 4
    // reports 0, 6 and 2.
    EXPECT_EQ(g->SetCellAlignment(0, 0, 6), 0);
    EXPECT_EQ(g->GetCellAlignment(0, 0), 6);
    EXPECT_EQ(g->SetCellAlignment(0, 0, 2), 6);
    EXPECT_EQ(g->SetCellAlignment(0, 0, 4), 2);
    EXPECT_EQ(g->GetCellAlignment(0, 0), 0) << "0x4 alone is left-aligned";
    EXPECT_EQ(g->SetRangeAlignment(1, 2, 2), 1);
    EXPECT_EQ(g->GetCellAlignment(1, 1), 2);
    // With -1 as the first argument, a last argument of 1 is refused, while 3 is accepted and
    // reaches cell (0,1).
    EXPECT_EQ(g->SetRangeAlignment(-1, 2, 1), 0);
    EXPECT_EQ(g->SetRangeAlignment(-1, 6, 3), 1);
    EXPECT_EQ(g->GetCellAlignment(0, 1), 6);
    // Row 2 lies outside the two-row grid and answers -1, which differs from the 0 that a valid
    // first call returns.
    EXPECT_EQ(g->SetCellAlignment(2, 0, 6), -1);
}

TEST_F(GridFixture, HighlightsPalettesAndDuration)
{
    CGridCtrl* g = Make(3, 2);
    EXPECT_EQ(g->SetHighlightDuration(0), 1);
    EXPECT_EQ(g->GetHighlightDuration(), 1) << "0 is taken as 1";
    // The duration set here becomes the count a highlighted write starts with: SetCellText with a
    // last argument of 1 leaves cell (0,0) at 3.
    g->SetHighlightDuration(3);
    g->SetCellText(0, 0, "x", 1);
    EXPECT_EQ(g->GetCellHighlightCount(0, 0), 3);
    EXPECT_EQ(g->SetCellHighlight(0, 0, 0), 1);
    EXPECT_EQ(g->IsCellHighlighted(0, 0), 0);
    // A bad row changes the palette entry all the same and answers -1.
    EXPECT_EQ(g->SetHighlightBkColor(0x123456, 2, 5, 1), -1);
    EXPECT_EQ(g->GetHighlightBkColor(2), 0x123456);
    // Palette index 4 is refused outright: the entry reads back as -1, and the same index is
    // refused again for a cell further down.
    EXPECT_EQ(g->SetHighlightBkColor(0x111111, 4, 0, 3), -1);
    EXPECT_EQ(g->GetHighlightBkColor(4), -1);
    EXPECT_EQ(g->SetHighlightTextColor(0xABCDEF, 1, 1, 2), 0);
    EXPECT_EQ(g->GetCellHighlightText(2, 1), 0xABCDEF);
    EXPECT_EQ(g->GetCellHighlightText(2, 0), 0x0000FF);
    COLORREF ot = 0, ob = 0;
    // The two output pointers receive the pair held at index 3 before the call, so the second call
    // reports 1 and 2 from the first.
    g->SetHighlightColorPair(1, 2, 3, &ot, &ob);
    g->SetHighlightColorPair(5, 6, 3, &ot, &ob);
    EXPECT_EQ(ot, 1u);
    EXPECT_EQ(ob, 2u);
    // Giving cell (1,1) pair 3 makes its highlight background the second colour of that pair, 6.
    EXPECT_EQ(g->SetCellHighlightColors(1, 1, 3), 1);
    EXPECT_EQ(g->GetCellHighlightBk(1, 1), 6);
    EXPECT_EQ(g->SetCellHighlightBk(1, 1, 4), -1);
}

TEST_F(GridFixture, ClearCellsChangesBlankTextForLaterRowsToo)
{
    CGridCtrl* g = Make(2, 2);
    g->SetCellText(1, 1, "abc", 0);
    // ClearCells stores its text as the grid's blank text, so rows added later by SetRowCount show
    // it too, as row 3 does.
    EXPECT_EQ(g->ClearCells("-", 0, 3), "");
    EXPECT_EQ(g->GetCellText(1, 1), "-");
    g->SetRowCount(4);
    EXPECT_EQ(g->GetCellText(3, 0), "-");
    EXPECT_EQ(g->ClearCells("*", 9, 1), "") << "a missing row answers empty";
    EXPECT_EQ(g->GetBlankText(), "*") << "but the blank text changes all the same";
}

TEST_F(GridFixture, EveryFlagSetterReturnsThePreviousValue)
{
    CGridCtrl* g = Make(2, 2);
    using Setter = int (CGridCtrl::*)(int);
    const Setter setters[] = {
        &CGridCtrl::EnableLButtonDownNotify, &CGridCtrl::EnableLButtonUpNotify, &CGridCtrl::EnableRButtonDownNotify,
        &CGridCtrl::EnableRButtonUpNotify, &CGridCtrl::EnableLButtonDblClkNotify, &CGridCtrl::EnableRButtonDblClkNotify,
        &CGridCtrl::EnableKeyDownNotify, &CGridCtrl::EnableKeyUpNotify, &CGridCtrl::EnableMouseMoveNotify,
        &CGridCtrl::EnableHeaderTrackNotify, &CGridCtrl::EnableDividerDblClkNotify, &CGridCtrl::EnableHeaderClickNotify,
        &CGridCtrl::EnableHeaderDblClkNotify, &CGridCtrl::EnableColumnDragNotify, &CGridCtrl::EnableHeaderRClickNotify,
        &CGridCtrl::EnableRowChangeNotify, &CGridCtrl::EnableBeginEditNotify, &CGridCtrl::EnableEndEditNotify,
        &CGridCtrl::EnableScrollNotify, &CGridCtrl::EnableCellToolTips, &CGridCtrl::EnableColumnToggleNotify,
        &CGridCtrl::EnablePaintNotify, &CGridCtrl::SetFocusOnClick, &CGridCtrl::SetWrapNavigation,
        &CGridCtrl::SetKeepRowOnEmptyClick, &CGridCtrl::EnableSelection, &CGridCtrl::SetCurrentRowColouring,
        &CGridCtrl::SetColumnNavigation, &CGridCtrl::EnableSizeToFitItem, &CGridCtrl::SetAutoRedraw,
        &CGridCtrl::EnableHeader, &CGridCtrl::EnableHeaderDrag, &CGridCtrl::EnableRowDrag,
        &CGridCtrl::SetShowCurrentRow, &CGridCtrl::SetVertGridLines, &CGridCtrl::SetHorzGridLines,
        &CGridCtrl::EnableScrolling, &CGridCtrl::SetHeaderFitsColumns, &CGridCtrl::EnableBalloonTips,
    };
    // Each flag is set to 1, then 0, then back to where it began. The answers 1 and 0 show that
    // each setter returns the value it replaces, and because every flag ends as it began, the
    // start-up checks below still see the defaults.
    for (Setter s : setters) {
        const int first = (g->*s)(1);
        EXPECT_EQ((g->*s)(0), 1);
        EXPECT_EQ((g->*s)(first), 0);
    }
    EXPECT_EQ(g->IsColumnToggleNotify(), 1) << "column-toggle notification starts on";
    EXPECT_EQ(g->IsFocusOnClick(), 1);
}
