// The colour data as the appearance page and the scheme files use it.
#include "config/colours/ColorTables.h"
#include "config/colours/ColourKinds.h"
#include "core/ColourRecords.h"

#include <gtest/gtest.h>

namespace {

// Trailing blanks such as "Activity Log " belong to the expected names, and kinds 14 and 67 give
// an empty name and id 0, so gaps among the kind numbers are checked too.
TEST(ColourKinds, DisplayNamesKeepTheirBlanksAndIds)
{
    struct Case { int kind; const char* name; unsigned id; };
    const Case cases[] = {
        {0, "Frame", 61334}, {4, "Message Window", 61338}, {7, "Market Watch", 61341}, {13, "Index Graph", 61347},
        {37, "Activity Log ", 65134}, {47, "Auction Inquiry ", 65192}, {48, "Secondary Auction Inquiry", 65193},
        {101, "BackGround", 61435}, {14, "", 0}, {67, "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colours::DisplayName(c.kind), QString::fromLatin1(c.name)) << c.kind;
        EXPECT_EQ(colours::NameId(c.kind), c.id) << c.kind;
    }
}

TEST(ColourKinds, LabelsMatchTheRecordsTheyDescribe)
{
    // Every offered label names a colour of the record; only the market watch (eleventh) and
    // the snap quote (last five) carry colours that are not offered.
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 20, 21, 22, 28, 31, 33, 37, 39, 40, 41, 47})
        EXPECT_EQ(colours::ColourLabels(kind).size(), colours::ColourCount(kind)) << kind;
    EXPECT_EQ(colours::ColourLabels(7).size(), 10);
    EXPECT_EQ(colours::ColourCount(7), 11);
    EXPECT_EQ(colours::ColourLabels(30).size(), 2);
    EXPECT_EQ(colours::ColourCount(30), 7);
    // The double blank in this label is expected exactly as written.
    EXPECT_EQ(colours::ColourLabels(20)[5], QStringLiteral("Buy  Error Line Text"));
    EXPECT_EQ(colours::ColourLabels(28)[0], QStringLiteral("Background "));
    EXPECT_TRUE(colours::ColourLabels(29).isEmpty());
}

TEST(ColorTables, ConstructorSizesAndGrowth)
{
    COLOR_TABLES t;
    // After Init(0) each table has a fixed starting size: three records for kind 4, none for the
    // market watch until Grow, and none for kind 29, whose Record is null.
    t.Init(0);
    EXPECT_EQ(t.Size(4), 3u);
    EXPECT_EQ(t.Size(7), 0u);
    EXPECT_EQ(t.Size(21), 2u);
    EXPECT_EQ(t.Size(31), 2u);
    EXPECT_EQ(t.Size(13), 1u);
    EXPECT_EQ(t.Size(29), 0u);
    EXPECT_EQ(t.Record(7, 0), nullptr);
    EXPECT_EQ(t.Record(29, 0), nullptr);
    // Kind 0 hands back its single frame record whatever index is asked for.
    EXPECT_EQ(t.Record(0, 3), &t.m_crFrame);
    // Grow(7, 2) adds zero-filled records up to a size of two; the later Grow(7, 1) asks for less
    // and leaves the size at two.
    t.Grow(7, 2);
    ASSERT_EQ(t.Size(7), 2u);
    const auto* rec = static_cast<const COLOR_MKTWATCH*>(t.Record(7, 1));
    ASSERT_NE(rec, nullptr);
    const COLORREF indicator = rec->clrIndicator;
    EXPECT_EQ(indicator, 0u);
    t.Grow(7, 1);
    EXPECT_EQ(t.Size(7), 2u);
}

} // namespace
