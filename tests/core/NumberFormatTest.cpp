/*
 * Checks that MakeDoubleFormat builds a printf conversion for a double from a width and a
 * precision. It also checks that the built format prints the expected text through snprintf.
 */
#include "core/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// One parameter row: the width and precision passed in and the exact format string expected back.
struct FormatCase {
    int width;
    int precision;
    const char* format;
};

class NumberFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormatTest, OnlyMinusOneLeavesAPartOut)
{
    EXPECT_EQ(MakeDoubleFormat(GetParam().width, GetParam().precision), GetParam().format);
}

// Only -1 omits a part: 0 is kept ("%0.0f"), and other negatives are written as they stand, so
// width -5 gives "%-5.3f".
INSTANTIATE_TEST_SUITE_P(Cases, NumberFormatTest,
                         ::testing::Values(FormatCase{-1, -1, "%f"}, FormatCase{10, -1, "%10f"},
                                           FormatCase{-1, 2, "%.2f"}, FormatCase{7, 2, "%7.2f"},
                                           FormatCase{2, 2, "%2.2f"}, FormatCase{0, 0, "%0.0f"},
                                           FormatCase{-5, 3, "%-5.3f"}, FormatCase{-1, -2, "%.-2f"}));

TEST(NumberFormatUse, HundredthsDividedBy100GiveTheCallersText)
{
    char text[32];
    // 12345 hundredths divided by 100 is 123.45; precision 2 with no width prints exactly that.
    std::snprintf(text, sizeof text, MakeDoubleFormat(-1, 2).c_str(), 12345 / 100.0);
    EXPECT_STREQ(text, "123.45");
    // Width 7 right-aligns 0.05 into seven characters, so three blanks lead.
    std::snprintf(text, sizeof text, MakeDoubleFormat(7, 2).c_str(), 5 / 100.0);
    EXPECT_STREQ(text, "   0.05");
}

} // namespace
