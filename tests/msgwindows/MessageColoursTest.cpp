// The message strip takes a colour record on the colour-changed message: the background of its
// lines and each line in the text colour of its market, kept by the line for later changes.
#include "core/WindowTypes.h"
#include "msgwindows/CMessageWindow.h"
#include "session/CAppSession.h"
#include "support/ColourBlocks.h"

#include <QImage>
#include <QPixmap>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <string>

namespace kztest {
namespace message_colours_test {

// Each test gets its own message window, created, registered with the session and sized to the
// raised strip. TearDown undoes this in reverse order: it unregisters the window before destroying
// it.
class MessageColoursTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session is shared between tests, so the download flag is cleared in case an earlier
        // test left it set.
        gApp.m_bMsgDownloadInProgress = 0;
        ASSERT_TRUE(wnd.CreateEndpoint(QStringLiteral("MessageWindow")));
        ASSERT_GE(gApp.RegisterWindow(WindowType::MessageWindow, &wnd), 0);
        wnd.resize(400, CMessageWindow::kRaisedHeight);
    }
    void TearDown() override
    {
        gApp.RemoveRegisteredWindow(WindowType::MessageWindow, &wnd);
        wnd.DestroyWindow();
    }
    void SendLines(const std::string& text, int count, int market)
    {
        // The low 16 bits of WPARAM carry the line count and the bits above carry the market. For
        // example, one line of market 1 gives 0x10001. LPARAM points at the caller's
        // newline-terminated text.
        wnd.SendMessage(WM_MESSAGE_LINE, WPARAM(count) | (WPARAM(market) << 16), reinterpret_cast<LPARAM>(text.c_str()));
    }
    CMessageWindow wnd;
};

TEST_F(MessageColoursTest, LinesAlreadyShownTakeTheTextColourOfTheirMarket)
{
    // Ties the byte size of this window type's colour record to the COLOR_MESSAGE struct, so a
    // size mismatch fails at compile time.
    static_assert(ColourRecordBytes(WindowType::MessageWindow) == sizeof(COLOR_MESSAGE));
    SendLines("cm line\n", 1, 0);
    SendLines("zora line\n", 1, 1);
    wnd.ShowCentredText(QStringLiteral("centred"), 1);
    const auto c = DistinctColours<COLOR_MESSAGE>();
    // The record arrives only after the rows are drawn, so each row checked below must have been
    // recoloured in place rather than coloured on arrival.
    ApplyColourRecord(wnd, wnd, c);
    struct Row {
        int row;
        COLORREF text;
    } rows[] = {{11, c.clrTextZORA}, {10, c.clrTextCM}, {0, c.clrTextZORA}, {5, c.clrTextCM}};
    for (const Row& r : rows)
        EXPECT_EQ(wnd.GetRowColour(r.row), AsQColor(r.text)) << r.row;
    // The window keeps a colour for each market, indexed 0 for CM and 1 for ZORA, for lines that
    // come later.
    EXPECT_EQ(wnd.GetLineColour(0), AsQColor(c.clrTextCM));
    EXPECT_EQ(wnd.GetLineColour(1), AsQColor(c.clrTextZORA));
    auto* grid = wnd.findChild<QTableWidget*>(QStringLiteral("MessageLines"));
    ASSERT_NE(grid, nullptr);
    // The background is applied through the grid palette's Base role.
    EXPECT_EQ(grid->palette().color(QPalette::Base), AsQColor(c.clrBack));
    // A line that comes later is drawn in the new colour too.
    SendLines("next cm line\n", 1, 0);
    EXPECT_EQ(wnd.GetRowColour(11), AsQColor(c.clrTextCM));
}

TEST_F(MessageColoursTest, StartsWithTheBuiltInColoursAndALineColourChangeIsKeptInTheBlock)
{
    // The fields are in the order clrBack, clrTextCM, clrTextZORA, as the record built further
    // down shows.
    const COLOR_MESSAGE builtIn{KzRgb(0, 0, 0), KzRgb(162, 244, 166), KzRgb(255, 146, 100)};
    EXPECT_TRUE(SameColours(wnd.Colours(), builtIn));
    // Market 1 is ZORA, so the change lands in the clrTextZORA field of the window's colour block.
    wnd.SetLineColour(1, QColor(1, 2, 3));
    EXPECT_EQ(static_cast<const COLOR_MESSAGE*>(wnd.ColourBlock())->clrTextZORA, KzRgb(1, 2, 3));
    // Market 7 is neither 0 nor 1, so the block must still read as the built-in colours with only
    // the ZORA change from above.
    wnd.SetLineColour(7, QColor(4, 5, 6));
    EXPECT_TRUE(SameColours(wnd.Colours(), COLOR_MESSAGE{builtIn.clrBack, builtIn.clrTextCM, KzRgb(1, 2, 3)}))
        << "an unknown market changes nothing";
}

} // namespace message_colours_test
} // namespace kztest
