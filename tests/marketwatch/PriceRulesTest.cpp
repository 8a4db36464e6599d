// The price texts and colour rules of the market watch cells.
#include "marketwatch/CMwPriceRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

// Each hundredths value prints as its whole part, a dot and two digits, with the sign kept even
// when the whole part is zero (-5 gives "-0.05"); parsing that text must give the same integer
// back.
TEST(PriceRules, PricesShowHundredthsAndReadBackByRounding)
{
    struct Case {
        long long hundredths;
        const char* text;
    };
    // Texts such as "2.01" and "8.03" have no exact binary double, so a read that went through a
    // double and cut toward zero could land one hundredth low; these cases pin the rounding.
    const Case cases[] = {{12345, "123.45"}, {201, "2.01"}, {203, "2.03"}, {402, "4.02"}, {803, "8.03"},
                          {0, "0.00"}, {-5, "-0.05"}, {-12345, "-123.45"}, {7, "0.07"}};
    for (const Case& c : cases) {
        EXPECT_EQ(CMwPriceRules::PriceText(c.hundredths), QString::fromLatin1(c.text));
        // A cell's text reads back as the same hundredths: equal prices never look changed.
        EXPECT_EQ(CMwPriceRules::HundredthsFromText(QString::fromLatin1(c.text)), c.hundredths) << c.text;
    }
    // INT64_MIN cannot be negated in 64 bits, yet its text carries the whole magnitude,
    // 92233720368547758.08, one hundredth more than INT64_MAX's.
    const Case extremes[] = {{100, "1.00"}, {-100, "-1.00"}, {-99, "-0.99"}, {1000000000000LL, "10000000000.00"},
                             {INT64_MAX, "92233720368547758.07"}, {INT64_MIN, "-92233720368547758.08"}};
    for (const Case& c : extremes)
        EXPECT_EQ(CMwPriceRules::PriceText(c.hundredths), QString::fromLatin1(c.text));
}

TEST(PriceRules, PercentageIsCutTowardZeroAfterTwoDecimals)
{
    // Truncation, not rounding: 1.239 gives "1.23" where rounding would give "1.24".
    EXPECT_EQ(CMwPriceRules::TruncatedPercentText(1.239), QStringLiteral("1.23"));
    // The hundredths are those of the text, which the market watch compares as figures.
    for (const double percent : {1.239, -1.239, 1.15, 0.0, -0.004, 250.0, -99.999})
        EXPECT_EQ(CMwPriceRules::PriceText(CMwPriceRules::TruncatedPercentHundredths(percent)),
                  CMwPriceRules::TruncatedPercentText(percent));
    // A NaN yields zero hundredths; the texts below show NaN and infinity both printing as "0.00".
    EXPECT_EQ(CMwPriceRules::TruncatedPercentHundredths(std::nan("")), 0);
    EXPECT_EQ(CMwPriceRules::TruncatedPercentText(-1.239), QStringLiteral("-1.23"));
    EXPECT_EQ(CMwPriceRules::TruncatedPercentText(1.15), QStringLiteral("1.15"));
    EXPECT_EQ(CMwPriceRules::TruncatedPercentText(0.0), QStringLiteral("0.00"));
    EXPECT_EQ(CMwPriceRules::TruncatedPercentText(std::nan("")), QStringLiteral("0.00"));
    EXPECT_EQ(CMwPriceRules::TruncatedPercentText(HUGE_VAL), QStringLiteral("0.00"));
    // 10 matches (110 - 100) / 100 × 100; a zero base gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(CMwPriceRules::PercentChange(110, 100), 10.0);
    EXPECT_DOUBLE_EQ(CMwPriceRules::PercentChange(110, 0), 0.0);
}

TEST(PriceRules, ColourIndexes)
{
    EXPECT_EQ(CMwPriceRules::RiseFallIndex(101, 100), CMwPriceRules::kRise);
    // Only a strictly higher price is a rise: an unchanged price takes the fall index.
    EXPECT_EQ(CMwPriceRules::RiseFallIndex(100, 100), CMwPriceRules::kFall);
    EXPECT_EQ(CMwPriceRules::RiseFallIndex(99, 100), CMwPriceRules::kFall);
    // Best prices: a higher sell price is a fall.
    EXPECT_EQ(CMwPriceRules::BestSellIndex(101, 100), CMwPriceRules::kFall);
    EXPECT_EQ(CMwPriceRules::BestSellIndex(99, 100), CMwPriceRules::kRise);
    // Market watch updates: to 0 falls, from 0 rises.
    EXPECT_EQ(CMwPriceRules::WatchSellIndex(0, 100), CMwPriceRules::kFall);
    EXPECT_EQ(CMwPriceRules::WatchSellIndex(100, 0), CMwPriceRules::kRise);
    // Apart from the zero cases, a lower sell price is a rise here too, as for best prices.
    EXPECT_EQ(CMwPriceRules::WatchSellIndex(99, 100), CMwPriceRules::kRise);
}

TEST(PriceRules, BlinkColumnsAndMarketTypes)
{
    // Columns 0 to 19 are checked one by one: only 6 to 10 and 13 blink.
    for (int c = 0; c < 20; ++c) {
        const bool blinks = c == 6 || c == 7 || c == 8 || c == 9 || c == 10 || c == 13;
        EXPECT_EQ(CMwPriceRules::IsBlinkColumn(c), blinks) << c;
    }
    // Sample points of the book and market-type maps: a depth book of 0 and an unknown letter both
    // give -1.
    EXPECT_EQ(CMwPriceRules::MarketTypeOfBestPriceBook(2), 1);
    EXPECT_EQ(CMwPriceRules::MarketTypeOfBestPriceBook(5), 2);
    EXPECT_EQ(CMwPriceRules::MarketTypeOfBestPriceBook(8), 0);
    EXPECT_EQ(CMwPriceRules::MarketTypeOfDepthBook(0), -1);
    EXPECT_EQ(CMwPriceRules::MarketTypeOfDepthBook(7), 4);
    EXPECT_EQ(CMwPriceRules::BookTypeOfMarketType(3), 6);
    EXPECT_EQ(CMwPriceRules::MarketTypeFromLetter(QLatin1Char('d')), 3);
    EXPECT_EQ(CMwPriceRules::MarketTypeFromLetter(QLatin1Char('X')), -1);
    EXPECT_EQ(CMwPriceRules::IndicatorChar(0xC0), QLatin1Char('+'));
    EXPECT_EQ(CMwPriceRules::IndicatorChar(0x40), QLatin1Char('-'));
    EXPECT_EQ(CMwPriceRules::IndicatorChar(0x30), QLatin1Char(' '));
}
