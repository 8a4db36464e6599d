// The open windows as the appearance page sees them: which are listed, how they are named,
// copying colours both ways, the pending list and the built-in colour sets.
#include "ColourSchemeFixture.h"

namespace colourstest {
namespace {

using WindowsTest = ColourSchemeTest;

TEST_F(WindowsTest, NamesWithoutAndWithTabCaptions)
{
    View(4);
    View(4);
    FakeView* mw = View(7, 1);
    Window(13);
    TestScheme scheme;
    const auto& open = scheme.OpenWindows();
    ASSERT_GE(open.size(), 49u);
    EXPECT_EQ(open[4].names, (QStringList{"Message Window- 1", "Message Window- 2"}));
    EXPECT_EQ(open[7].names, (QStringList{"Market Watch"}));
    // The index graph is no view: not listed, but named by its kind.
    EXPECT_EQ(open[13].count, 0u);
    EXPECT_EQ(open[13].names, (QStringList{"Index Graph"}));
    // MaxKind counts the index graph although it is no view; the three kinds registered are 4, 7
    // and 13.
    EXPECT_EQ(scheme.MaxKind(), 13u);
    EXPECT_EQ(scheme.KindCount(), 3u);

    struct Case { const char* caption; const char* name; };
    // With tabs shown, the caption comes straight before the kind name; a caption of a single
    // space or of nothing leaves the plain name.
    const Case cases[] = {{"Deals", "DealsMarket Watch"}, {" ", "Market Watch"}, {"", "Market Watch"}};
    mw->m_bTabbed = true;
    for (const Case& c : cases) {
        mw->SetCaption(QString::fromLatin1(c.caption));
        // Names are taken when the windows are collected, so the list is gathered again after each
        // caption change.
        scheme.CollectOpenWindows();
        EXPECT_EQ(scheme.OpenWindows()[7].names.value(0), QString::fromLatin1(c.name)) << c.caption;
    }
}

TEST_F(WindowsTest, HiddenUntabbedMarketWatchIsNotListedButKeepsItsColoursInPlay)
{
    // The hidden watch registers first, at place 0, and the shown watch at place 1.
    FakeView* hidden = View(7, 1);
    FakeView* shown = View(7, 4);
    hidden->hide();
    // Slot 2 of this block, 0x102, is what the capture below must put in clrRiseBack of the first
    // market watch entry.
    hidden->Fill(0x100);
    TestScheme scheme;
    const auto& mw = scheme.OpenWindows()[7];
    ASSERT_EQ(mw.count, 1u);
    EXPECT_EQ(mw.indexes[0], 1u);
    // Names are indexed by registry place, so place 0 holds an empty name because the hidden watch
    // is not listed.
    EXPECT_EQ(mw.names.value(0), QString());
    EXPECT_EQ(mw.names.value(1), QStringLiteral("Market Watch"));
    // Found by number although a hidden market watch comes first in the registry.
    EXPECT_EQ(scheme.FindMarketWatch(4), 1);
    EXPECT_EQ(scheme.FindMarketWatch(1), -1);
    EXPECT_EQ(scheme.FindMarketWatch(3), -1);
    (void)shown;

    scheme.CaptureFromWindows();
    ASSERT_GE(scheme.Tables().marketWatch.size(), 2u);
    const COLORREF captured = scheme.Tables().marketWatch[0].clrRiseBack;
    EXPECT_EQ(captured, 0x102u);
    // Changing the captured table and applying it writes slot 2 of the hidden window, so that
    // window still takes part in the scheme although it is unlisted.
    scheme.Tables().marketWatch[0].clrRiseBack = 0xBEEF;
    scheme.ApplyToWindows();
    EXPECT_EQ(hidden->Colour(2), 0xBEEFu);
}

TEST_F(WindowsTest, PendingListNotesEachWindowOnceAndNotifiesInOrder)
{
    for (int n = 1; n <= 5; ++n)
        View(7, n);
    View(4);
    TestScheme scheme;
    // Twelve alternating notes still leave one entry per window, in the order first noted: 3, then
    // 1.
    for (int round = 0; round < 6; ++round) {
        scheme.NoteChange(7, 3);
        scheme.NoteChange(7, 1);
    }
    scheme.NoteChange(7, 9);  // no such window place
    EXPECT_TRUE(scheme.Modified());
    const auto& pending = scheme.Pending(7);
    ASSERT_EQ(pending.count, 2u);
    EXPECT_EQ(pending.windowIndex[0], 3u);
    EXPECT_EQ(pending.windowIndex[1], 1u);

    // With only selected windows, each pending window is told once in pending order, and applying
    // empties the list and clears Modified.
    scheme.SetSelectedOnly(true);
    scheme.ApplyToWindows();
    EXPECT_EQ(Pump(), (Posted{{7, 3}, {7, 1}}));
    EXPECT_EQ(scheme.Pending(7).count, 0u);
    EXPECT_FALSE(scheme.Modified());

    scheme.SetSelectedOnly(false);
    scheme.ApplyToWindows();
    // Otherwise every registered window is told, kind 4 before kind 7, with places in rising
    // order.
    EXPECT_EQ(Pump(), (Posted{{4, 0}, {7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}}));
}

TEST_F(WindowsTest, WindowDefaultsReachOnlyOpenWindows)
{
    FakeView* mw = View(7, 1);
    FakeView* snap = View(30);
    FakeView* index = View(6);
    FakeWindow* frame = Window(0);
    mw->Fill(0x500);
    snap->Fill(0x500);
    // Only the frame's first colour is made non-zero, so reading 0 afterwards shows that the
    // defaults reached it.
    std::memset(frame->ColourBlock(), 0x7F, 4);
    TestScheme scheme;
    scheme.SetDefaultColours();
    EXPECT_EQ(mw->Colour(1), KzRgb(255, 255, 255));
    EXPECT_EQ(mw->Colour(9), TestScheme::kHighlight);
    EXPECT_EQ(mw->Colour(8), TestScheme::kHighlightText);
    // Slot 10 keeps Fill's 0x500 + 10, and the snap quote's slot 2 keeps 0x502: the defaults leave
    // those slots alone.
    EXPECT_EQ(mw->Colour(10), 0x50Au);
    EXPECT_EQ(snap->Colour(0), KzRgb(100, 150, 0));
    EXPECT_EQ(snap->Colour(1), 0u);
    EXPECT_EQ(snap->Colour(2), 0x502u);
    EXPECT_EQ(index->Colour(0), KzRgb(200, 100, 50));
    EXPECT_EQ(frame->Colour(0), 0u);
    EXPECT_EQ(scheme.Tables().m_crFramePicture, 0u);
    // Only index windows are told.
    EXPECT_EQ(Pump(), (Posted{{6, 0}}));
}

TEST_F(WindowsTest, MarketWatchTableDefaultsGrowToFiveAndKeepTheIndicator)
{
    View(7, 1);
    TestScheme scheme;
    ASSERT_EQ(scheme.Tables().marketWatch.size(), 1u);
    // The indicator of the existing entry is set by hand to show that growing the table keeps it,
    // while entry 4, added by the defaults, gets 0.
    scheme.Tables().marketWatch[0].clrIndicator = 0x1234;
    scheme.SetDefaultMarketWatchColours();
    ASSERT_EQ(scheme.Tables().marketWatch.size(), 5u);
    const COLORREF kept = scheme.Tables().marketWatch[0].clrIndicator;
    const COLORREF fresh = scheme.Tables().marketWatch[4].clrIndicator;
    const COLORREF grid = scheme.Tables().marketWatch[4].clrGridLines;
    const COLORREF rowSelector = scheme.Tables().marketWatch[2].clrRowSelector;
    EXPECT_EQ(kept, 0x1234u);
    EXPECT_EQ(fresh, 0u);
    EXPECT_EQ(grid, TestScheme::kHighlight);
    EXPECT_EQ(rowSelector, KzRgb(240, 0, 240));
}

TEST_F(WindowsTest, SessionStartsWithBuiltInColoursAndSnapQuoteKeepsItsOthers)
{
    // New windows opened before any scheme was loaded are not black.
    const COLORREF orderStatus = gApp.m_DefaultColours.orderStatus[0];
    const COLORREF spdOrderStatus = gApp.m_DefaultColours.spdOrderStatus[0];
    EXPECT_EQ(orderStatus, KzRgb(244, 164, 211));
    EXPECT_EQ(spdOrderStatus, KzRgb(176, 178, 4));
    // The defaults above were read before any scheme existed, so they come from the session reset
    // in SetUp; this snap quote colour must then survive SetDefaultSessionColours while slot 0 is
    // reset.
    gApp.m_DefaultColours.snapQuote[6] = 0x55;
    TestScheme scheme;
    scheme.SetDefaultSessionColours();
    const COLORREF other = gApp.m_DefaultColours.snapQuote[6];
    const COLORREF back = gApp.m_DefaultColours.snapQuote[0];
    EXPECT_EQ(other, 0x55u);
    EXPECT_EQ(back, KzRgb(100, 150, 0));
    // Kind 30, the kind of the snap quote view in the defaults test above, maps to the snapQuote
    // array; kind 29 has no record.
    EXPECT_EQ(gApp.m_DefaultColours.Record(29), nullptr);
    EXPECT_EQ(gApp.m_DefaultColours.Record(30), static_cast<void*>(gApp.m_DefaultColours.snapQuote));
}

} // namespace
} // namespace colourstest
