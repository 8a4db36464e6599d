// The depth windows take a colour record written into their colour block when the colour-changed
// message comes: grids, highlight pairs, current rows, statics and what the window paints; new
// windows of the kinds that start from the session's default record take it.
#include "MBPFixture.h"
#include "MktInqFixture.h"
#include "support/ColourBlocks.h"

#include "controls/CGStatic.h"
#include "core/ColourRecords.h"
#include "depth/CAucInquiry.h"
#include "depth/CMBO.h"
#include "session/CAppSession.h"
#include "platform/KzWindowMessages.h"
#include "shell/WindowServices.h"

#include <QImage>
#include <QPixmap>
#include <cstring>
#include <optional>
#include <gtest/gtest.h>

namespace kztest {
namespace depth_colours_test {

// Both start at 1, so a call that writes nothing cannot pass as black.
std::pair<COLORREF, COLORREF> HighlightPair(CGridCtrl* grid, int index)
{
    COLORREF text = 1, back = 1;
    grid->GetHighlightColorPair(&text, &back, index);
    return {text, back};
}

using PairOf = std::pair<COLORREF, COLORREF>;

TEST_F(MBPTest, AppliedColoursReachEveryGridPairAndCurrentRow)
{
    // The size of the window type's colour record must match the struct that the test applies.
    static_assert(ColourRecordBytes(CMBP::kWindowType) == sizeof(COLOR_MBP));
    CMBP* w = NewWindow();
    const auto c = DistinctColours<COLOR_MBP>();
    // Writes the record into the window's colour block and sends the colour-changed message.
    ApplyColourRecord(*w, *w, c);
    using G = CMBP::GridId;
    // All eight grids take the plain text and back colours, and also pair 0.
    for (int id : {G::TitleGrid, G::ContractGrid, G::PriceGrid, G::ChangeGrid, G::BuyGrid, G::SellGrid, G::BuyTotalGrid,
                   G::SellTotalGrid}) {
        CGridCtrl* g = w->Grid(id);
        EXPECT_EQ(g->GetTextColor(), c.clrText) << id;
        EXPECT_EQ(g->GetBkColor(), c.clrBack) << id;
        EXPECT_EQ(HighlightPair(g, 0), PairOf(c.clrText, c.clrBack)) << id;
    }
    // Only the grids that show prices and totals use the fall (1) and rise (2) pairs.
    for (int id : {G::PriceGrid, G::ChangeGrid, G::BuyGrid, G::SellGrid, G::BuyTotalGrid, G::SellTotalGrid}) {
        EXPECT_EQ(HighlightPair(w->Grid(id), 1), PairOf(c.clrFallText, c.clrFallBack)) << id;
        EXPECT_EQ(HighlightPair(w->Grid(id), 2), PairOf(c.clrRiseText, c.clrRiseBack)) << id;
    }
    // Only the buy and sell grids have a current row.
    for (int id : {G::BuyGrid, G::SellGrid}) {
        EXPECT_EQ(w->Grid(id)->GetCurrentRowBkColor(), c.clrCurRowBack) << id;
        EXPECT_EQ(w->Grid(id)->GetCurrentRowTextColor(), c.clrCurRowText) << id;
    }
}

TEST_F(MBPTest, StartsWithTheBuiltInColours)
{
    const COLOR_MBP& c = NewWindow()->Colours();
    const COLORREF expected[8] = {KzRgb(100, 150, 0), KzRgb(255, 255, 255), KzRgb(0, 0, 255),     KzRgb(255, 0, 0),
                                  KzRgb(255, 255, 255), KzRgb(255, 255, 255), KzRgb(255, 150, 100), KzRgb(255, 255, 255)};
    // The first eight colours of the block are compared in field order.
    EXPECT_EQ(std::memcmp(&c, expected, sizeof expected), 0);
}

TEST_F(MktInqTest, AppliedColoursReachTheGridAndTheTitle)
{
    static_assert(ColourRecordBytes(CMktInq::kWindowType) == sizeof(COLOR_SECMKTINQUIRY));
    const auto c = DistinctColours<COLOR_SECMKTINQUIRY>();
    ApplyColourRecord(*Window(), *Window(), c);
    CGridCtrl* g = Window()->Grid();
    EXPECT_EQ(g->GetBkColor(), c.clrBack);
    // Labels use pair 0 and values use pair 1, both on the record's back colour.
    EXPECT_EQ(HighlightPair(g, 0), PairOf(c.clrLabelText, c.clrBack)) << "labels";
    EXPECT_EQ(HighlightPair(g, 1), PairOf(c.clrValueText, c.clrBack)) << "values";
    CGStatic* title = Window()->GetStatic(0);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetBkColor(), c.clrBack);
    EXPECT_EQ(title->GetTextColor(), c.clrLabelText);
    // Gives the title a size so that it paints, then samples a pixel inside it.
    title->resize(200, 15);
    EXPECT_EQ(QColor(title->grab().toImage().pixel(1, 1)), AsQColor(c.clrBack));
}

// The session's default colour record of one window kind, as the scheme left it; null: none.
class OneKindsColours final : public kz::DefaultColours {
public:
    // m_Installed is declared last, so the service is installed only after m_nType and m_pRecord
    // are set.
    OneKindsColours(int windowType, const void* record) : m_nType(windowType), m_pRecord(record) {}
    // Other window kinds get null. The size argument is not used.
    const void* DefaultRecord(int windowType, std::size_t) override { return windowType == m_nType ? m_pRecord : nullptr; }

private:
    int m_nType;
    const void* m_pRecord;
    kz::Installed<kz::DefaultColours> m_Installed{this};
};

// Kept at namespace scope so the service can hand out a pointer to it.
COLOR_SECMKTINQUIRY g_mktInqDefaults{};

TEST_F(MktInqTest, ANewWindowTakesTheSessionDefaultRecord)
{
    struct Case {
        const COLOR_SECMKTINQUIRY* record;
        bool installed;
        COLOR_SECMKTINQUIRY expected;
        const char* what;
    };
    g_mktInqDefaults = DistinctColours<COLOR_SECMKTINQUIRY>();
    const COLOR_SECMKTINQUIRY builtIn{KzRgb(225, 225, 225), KzRgb(0, 0, 255), KzRgb(0, 0, 0)};
    const Case cases[] = {{&g_mktInqDefaults, true, g_mktInqDefaults, "the session record"},
                          {nullptr, true, builtIn, "no record: built-in"},
                          {nullptr, false, builtIn, "no colour service: built-in"}};
    for (const Case& c : cases) {
        // The service exists only in the installed cases. It is removed at the end of each loop
        // pass.
        std::optional<OneKindsColours> colours;
        if (c.installed)
            colours.emplace(CMktInq::kWindowType, c.record);
        // Built while the service is installed, so the window reads the default record as it is
        // constructed.
        CMktInq window;
        EXPECT_EQ(std::memcmp(&c.expected, &window.Colours(), sizeof c.expected), 0) << c.what;
        EXPECT_EQ(window.Grid()->GetBkColor(), c.expected.clrBack) << c.what;
    }
}

// The market-by-order window needs no security to be coloured.
class MBOColoursTest : public ::testing::Test
{
};

TEST_F(MBOColoursTest, AppliedColoursReachTheGridsAndThePaintedBackground)
{
    static_assert(ColourRecordBytes(CMBO::kWindowType) == sizeof(COLOR_MBO));
    CMBO window;
    // The window is created first, so the colour-changed message has somewhere to go.
    ASSERT_TRUE(window.CreateEndpoint());
    const auto c = DistinctColours<COLOR_MBO>();
    ApplyColourRecord(window, window, c);
    // The loop assumes the grid ids run in sequence from HeaderGrid to SellTotalGrid.
    for (int id = CMBO::HeaderGrid; id <= CMBO::SellTotalGrid; ++id) {
        CGridCtrl* g = window.Grid(id);
        EXPECT_EQ(g->GetBkColor(), c.clrBack) << id;
        EXPECT_EQ(g->GetTextColor(), c.clrText) << id;
        EXPECT_EQ(HighlightPair(g, 0), PairOf(c.clrText, c.clrBack)) << id;
        EXPECT_EQ(HighlightPair(g, 1), PairOf(c.clrFallText, c.clrFallBack)) << id;
        EXPECT_EQ(HighlightPair(g, 2), PairOf(c.clrRiseText, c.clrRiseBack)) << id;
    }
    for (int id : {CMBO::BuyGrid, CMBO::SellGrid}) {
        EXPECT_EQ(window.Grid(id)->GetCurrentRowBkColor(), c.clrCurRowBack) << id;
        EXPECT_EQ(window.Grid(id)->GetCurrentRowTextColor(), c.clrCurRowText) << id;
    }
    // The window's own background, left of the header line.
    EXPECT_EQ(QColor(window.grab().toImage().pixel(2, 10)), AsQColor(c.clrBack));
    // The window is destroyed explicitly because the test created it itself.
    window.DestroyWindow();
}

COLOR_MBO g_mboDefaults{};

TEST_F(MBOColoursTest, ANewWindowTakesTheSessionDefaultRecordElseTheBuiltInOne)
{
    {
        CMBO window;
        // Built-in colours apply when no service is installed.
        EXPECT_EQ(window.Colours().clrBack, KzRgb(150, 0, 155));
        EXPECT_EQ(window.Colours().clrCurRowBack, KzRgb(255, 150, 100));
    }
    // A session record still zero (no scheme loaded yet) gives an all-black block.
    g_mboDefaults = COLOR_MBO{};
    // An all-zero record is copied as it is, and the buy grid's back colour becomes 0.
    OneKindsColours colours(CMBO::kWindowType, &g_mboDefaults);
    {
        CMBO window;
        EXPECT_EQ(std::memcmp(&window.Colours(), &g_mboDefaults, sizeof g_mboDefaults), 0);
        EXPECT_EQ(window.Grid(CMBO::BuyGrid)->GetBkColor(), 0u);
    }
    // The service still points at this object, so the next window reads the new values.
    g_mboDefaults = DistinctColours<COLOR_MBO>();
    CMBO window;
    EXPECT_EQ(std::memcmp(&window.Colours(), &g_mboDefaults, sizeof g_mboDefaults), 0);
    EXPECT_EQ(window.Grid(CMBO::BuyGrid)->GetCurrentRowBkColor(), g_mboDefaults.clrCurRowBack);
}

// The auction inquiry starts from the session's record of its kind, which the scheme keeps.
TEST(AuctionColoursTest, ANewWindowTakesTheSessionDefaultRecord)
{
    // The session's defaults are saved so the test can restore them afterwards.
    const SESSION_DEFAULT_COLOURS kept = gApp.m_DefaultColours;
    const auto c = DistinctColours<COLOR_INQUIRY>();
    // Record(kind) gives the writable slot where the inquiry window's default record is kept.
    std::memcpy(gApp.m_DefaultColours.Record(CAucInquiry::kWindowType), &c, sizeof c);
    {
        CAucInquiry window;
        EXPECT_EQ(std::memcmp(&window.Colours(), &c, sizeof c), 0);
    }
    gApp.m_DefaultColours = kept;
}

} // namespace depth_colours_test
} // namespace kztest
