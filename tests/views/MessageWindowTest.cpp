// Message windows: the ring of the last lines, WM_MESSAGE_LINE, redraw rules during a download,
// and the on-line filter that chooses the window of a line.
#include "session/CAppSession.h"
#include "msgwindows/CMessageWindow.h"
#include "hostmsg/COnLineFilter.h"
#include "core/WindowTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MessageWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gApp.m_bMsgDownloadInProgress = 0;
        wnd.CreateEndpoint(QStringLiteral("MessageWindow"));
        ASSERT_GE(gApp.RegisterWindow(WindowType::MessageWindow, &wnd), 0);
    }
    void TearDown() override
    {
        gApp.m_bMsgDownloadInProgress = 0;
        gApp.RemoveRegisteredWindow(WindowType::MessageWindow, &wnd);
        wnd.DestroyWindow();
    }
    LRESULT SendLines(const std::string& text, int count, int market)
    {
        return wnd.SendMessage(WM_MESSAGE_LINE, WPARAM(count) | (WPARAM(market) << 16),
                               reinterpret_cast<LPARAM>(text.c_str()));
    }
    // The raised strip shows all twelve lines.
    void Raise() { wnd.resize(400, CMessageWindow::kRaisedHeight); }
    CMessageWindow wnd;
};

TEST_F(MessageWindowTest, LinesShowNewestAtTheBottomInTheirMarketColour)
{
    Raise();
    SendLines("first\nsecond\n", 2, 0);
    SendLines("third\n", 1, 1);
    ASSERT_EQ(wnd.GetRowCount(), 12);
    EXPECT_EQ(wnd.GetRowText(11), "third");
    EXPECT_EQ(wnd.GetRowText(10), "second");
    EXPECT_EQ(wnd.GetRowText(9), "first");
    EXPECT_EQ(wnd.GetRowText(8), "");
    EXPECT_EQ(wnd.GetRowColour(11), wnd.GetLineColour(1));
    EXPECT_EQ(wnd.GetRowColour(9), wnd.GetLineColour(0));
    EXPECT_NE(wnd.GetLineColour(0), wnd.GetLineColour(1));
    // The normal strip's list holds the three lines, the newest in its last row (the strip
    // shows the last two; the older one is a scroll away).
    wnd.resize(400, 36);
    wnd.ClearMessageLines(); // what a shown window's resize does
    wnd.RefreshMessageLines(TRUE);
    ASSERT_EQ(wnd.GetRowCount(), 3);
    EXPECT_EQ(wnd.GetRowText(0), "first");
    EXPECT_EQ(wnd.GetRowText(1), "second");
    EXPECT_EQ(wnd.GetRowText(2), "third");
}

TEST_F(MessageWindowTest, RingKeepsTheLastTwelveLinesAndTheListTheDays)
{
    Raise();
    for (int i = 0; i < 15; ++i)
        SendLines("line " + std::to_string(i) + "\n", 1, 0);
    const MESSAGE_WINDOW_RING& ring = wnd.GetRing();
    EXPECT_EQ(ring.m_nLineCount, 12);
    EXPECT_EQ(ring.m_nNextLine, 15 % 12);
    ASSERT_EQ(wnd.GetRowCount(), 15);
    EXPECT_EQ(wnd.GetRowText(14), "line 14");
    EXPECT_EQ(wnd.GetRowText(0), "line 0");
}

TEST_F(MessageWindowTest, CountAndLengthOfTheSenderAreBounded)
{
    // More lines announced than the text holds: only those present are taken.
    EXPECT_EQ(SendLines("only\n", 4, 0), 1);
    // Fewer announced than present: the rest is ignored.
    EXPECT_EQ(SendLines("a\nb\nc\n", 2, 0), 2);
    // A line longer than the ring's width is cut to 150 characters.
    SendLines(std::string(400, 'x') + "\n", 1, 0);
    EXPECT_EQ(wnd.GetRowText(wnd.GetRowCount() - 1).size(), 150);
    EXPECT_EQ(wnd.GetRing().m_nLineCount, 4);
    // A missing text or a zero count adds nothing.
    EXPECT_EQ(wnd.SendMessage(WM_MESSAGE_LINE, 3, 0), 0);
    EXPECT_EQ(SendLines("x\n", 0, 0), 0);
    EXPECT_EQ(wnd.GetRing().m_nLineCount, 4);
}

TEST_F(MessageWindowTest, DownloadKeepsLinesButDoesNotRedraw)
{
    SendLines("before\n", 1, 0);
    gApp.m_bMsgDownloadInProgress = 1;
    SendLines("during\n", 1, 0);
    EXPECT_EQ(wnd.GetRowText(1), "before");
    wnd.ClearMessageLines();
    EXPECT_EQ(wnd.GetRowText(1), "before") << "clearing is refused while a download runs";
    wnd.RefreshMessageLines(TRUE);
    EXPECT_EQ(wnd.GetRowText(1), "before");

    gApp.m_bMsgDownloadInProgress = 0;
    wnd.ClearMessageLines();
    EXPECT_EQ(wnd.GetRowText(1), "");
    wnd.RefreshMessageLines(TRUE);
    EXPECT_EQ(wnd.GetRowText(1), "during");
    EXPECT_EQ(wnd.GetRowText(0), "before");
}

TEST_F(MessageWindowTest, CentredTextInTheMarketColour)
{
    wnd.ShowCentredText(QStringLiteral("ZORA - Message Area Download In Progress"), 1);
    ASSERT_EQ(wnd.GetRowCount(), 12);
    EXPECT_TRUE(wnd.IsRowCentred(0));
    EXPECT_EQ(wnd.GetRowColour(0), wnd.GetLineColour(1));
}

MESSAGE_LINE_RECORD Record(const char* group)
{
    MESSAGE_LINE_RECORD r{};
    std::strncpy(r.category, group, sizeof(r.category));
    return r;
}

TEST(OnLineFilterTest, GroupsOfTheMarketDecide)
{
    COnLineFilter second(1);
    const MESSAGE_LINE_RECORD ord = Record("ORD");
    const MESSAGE_LINE_RECORD trd = Record("TRD");
    EXPECT_FALSE(second.IsLineShown(&ord, 0));
    ASSERT_TRUE(second.SetGroupShown(0, "ORD", true));
    EXPECT_TRUE(second.IsLineShown(&ord, 0));
    EXPECT_FALSE(second.IsLineShown(&ord, 1)) << "each market has its own groups";
    EXPECT_FALSE(second.IsLineShown(&trd, 0));
    // A group the table does not know is not shown, until it is added.
    const MESSAGE_LINE_RECORD xyz = Record("XYZ");
    EXPECT_FALSE(second.IsLineShown(&xyz, 1));
    second.SetGroupShown(1, "XYZ", true);
    EXPECT_TRUE(second.IsLineShown(&xyz, 1));
    // Out-of-range markets and missing records are never shown.
    EXPECT_FALSE(second.IsLineShown(&ord, 2));
    EXPECT_FALSE(second.IsLineShown(nullptr, 0));
}

TEST(OnLineFilterTest, LinesWithoutGroupFollowTheMarketsFlag)
{
    COnLineFilter first(0);
    const MESSAGE_LINE_RECORD none = Record("");
    const MESSAGE_LINE_RECORD blanks = Record("   ");
    EXPECT_TRUE(first.IsLineShown(&none, 0));
    EXPECT_TRUE(first.IsLineShown(&blanks, 1));
    first.SetHideLinesWithoutGroup(1, true);
    EXPECT_TRUE(first.IsLineShown(&none, 0));
    EXPECT_FALSE(first.IsLineShown(&blanks, 1));
    // A full four-byte group without terminator is read within its field.
    MESSAGE_LINE_RECORD full{};
    std::memcpy(full.category, "SYSX", 4);
    EXPECT_FALSE(first.IsLineShown(&full, 0));
}

} // namespace
