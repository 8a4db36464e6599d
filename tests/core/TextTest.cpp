/*
 * Exercises the UtilText helpers. These include trimming and padding of fixed fields, character
 * classes, validation and in-place cleanup of numeric and amount text, and number formatting with
 * "***" on overflow. Further tests cover amount rounding, packing of string arrays, splitting of
 * separated settings text and an implied volatility that is checked against a call price computed
 * here. The interest rate helpers read whichever CoreSessionView is installed, and
 * FormatCurrentTime reads the wall clock that kztest::FixWallClock pins. Each test that installs a
 * session or clock resets it before returning.
 */
#include "platform/TestClocks.h"
#include "core/CoreSessionView.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Works on a copy in a 64-byte buffer, so inputs must stay shorter than that; optionally hands
// back the length TrimRight returns.
std::string Trimmed(const char* in, int16_t* len = nullptr)
{
    char buf[64];
    std::strcpy(buf, in);
    const int16_t n = UtilText::TrimRight(buf);
    if (len)
        *len = n;
    return buf;
}

TEST(Text, Trims)
{
    int16_t n = -1;
    EXPECT_EQ(Trimmed("    ", &n), "");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Trimmed(" ab c  ", &n), " ab c");
    EXPECT_EQ(n, 5);

    // TrimLeft moves the text left in place over its leading blanks.
    char buf[32] = "   lead";
    UtilText::TrimLeft(buf);
    EXPECT_STREQ(buf, "lead");

    std::string s = "abc   ";
    UtilText::TrimRightCString(s);
    EXPECT_EQ(s, "abc");
    s = "   ";
    UtilText::TrimRightCString(s);
    EXPECT_EQ(s, "");
    // Returns 1 only when every character is a blank.
    EXPECT_EQ(UtilText::IsBlankCString("  "), 1);
    EXPECT_EQ(UtilText::IsBlankCString(" a "), 0);
}

TEST(Text, PadOrCutText)
{
    // The cases expect n blanks appended when there are no trailing blanks, more than n trailing
    // blanks cut back to n, and 1 to n left as they are.
    struct Case { const char* in; int n; const char* out; };
    const Case cases[] = {
        {"ab     ", 2, "ab  "},
        {"ab ", 2, "ab "},
        {"ab", 3, "ab   "},
        {"", 2, "  "},
        {" ", 1, "  "}, // the first character never counts as trailing
    };
    for (const Case& c : cases) {
        char buf[32];
        std::strcpy(buf, c.in);
        UtilText::PadOrCutText(buf, c.n);
        EXPECT_STREQ(buf, c.out) << '"' << c.in << '"';
    }
}

TEST(Text, SmallFieldOperations)
{
    std::string s = "x";
    UtilText::PrependBlanksCString(s, 2);
    EXPECT_EQ(s, "  x");
    // A negative count adds nothing.
    UtilText::PrependBlanksCString(s, -3);
    EXPECT_EQ(s, "  x");
    UtilText::AppendBlanks(s, 3);
    EXPECT_EQ(s, "  x   ");

    char buf[32] = "AB CD";
    // Only the first n characters are searched: "AB" holds no blank, so nothing changes, while
    // with 5 the text is cut at the blank at index 2.
    UtilText::CutAtFirstBlank(buf, 2);
    EXPECT_STREQ(buf, "AB CD");
    UtilText::CutAtFirstBlank(buf, 5);
    EXPECT_STREQ(buf, "AB");

    // Only the first n characters are checked, so a length of 0 counts as blank.
    EXPECT_EQ(UtilText::IsBlankText("   x", 3), 1);
    EXPECT_EQ(UtilText::IsBlankText("   x", 4), 0);
    EXPECT_EQ(UtilText::IsBlankText("x", 0), 1);

    // The point goes before the last two digits, and zeros are added so that two decimals remain:
    // "5" becomes ".05".
    for (auto [in, out] : {std::pair{"1234", "12.34"}, {"12", ".12"}, {"5", ".05"}}) {
        char d[16];
        std::strcpy(d, in);
        UtilText::InsertDecimalPoint(d);
        EXPECT_STREQ(d, out);
    }

    std::string target;
    // Each ampersand is doubled, so two in a row become four.
    UtilText::DoubleAmpersands("A&B&&C", target);
    EXPECT_EQ(target, "A&&B&&&&C");

    char key[20];
    // The 12-character input splits into a 10-character symbol and a 2-character series; the key
    // is the trimmed symbol, one blank and the series, blank-padded to 13.
    UtilText::FormatSecurityKey("RELVANTO  EQ", key);
    EXPECT_STREQ(key, "RELVANTO EQ  ");
    UtilText::FormatSecurityKey("ABCDEFGHIJBE", key);
    EXPECT_STREQ(key, "ABCDEFGHIJ BE");
    EXPECT_EQ(std::strlen(key), 13u);

    char contract[24];
    // A blank goes after the first six characters; the rest is kept with its blanks.
    UtilText::FormatContractKey("FUTIDXNIZEX     ", contract);
    EXPECT_STREQ(contract, "FUTIDX NIZEX     ");
}

TEST(Text, CharacterClasses)
{
    // All 256 byte values are checked against ASCII ranges alone, so bytes above 127 never count
    // as letters, digits or spaces.
    for (uint32_t c = 0; c < 256; ++c) {
        EXPECT_EQ(UtilText::IsDigit(c), c >= '0' && c <= '9') << c;
        EXPECT_EQ(UtilText::IsAlpha(c), (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << c;
        EXPECT_EQ(UtilText::IsUpper(c), c >= 'A' && c <= 'Z') << c;
        EXPECT_EQ(UtilText::IsGraphic(c), c >= 33 && c <= 126) << c;
        EXPECT_EQ(UtilText::IsSpace(c), (c >= 9 && c <= 13) || c == 32) << c;
    }
    // Only 1 to 9 digits pass, so empty text and ten digits both fail.
    EXPECT_EQ(UtilText::IsNumericText("123456789"), 1);
    EXPECT_EQ(UtilText::IsNumericText("1234567890"), 0);
    EXPECT_EQ(UtilText::IsNumericText(""), 0);
    EXPECT_EQ(UtilText::IsNumericText("12a"), 0);
    // The second argument decides whether '-' counts as a name letter.
    EXPECT_EQ(UtilText::IsNameLetter('-', -1), 1);
    EXPECT_EQ(UtilText::IsNameLetter('-', 0), 0);
    EXPECT_EQ(UtilText::IsNameCharacter('7', 0), 1);
}

TEST(Text, CheckTextCharacters)
{
    struct Case { const char* text; int result; };
    // With limits 5 and 2: blanks and tabs may surround the number and a newline may not; leading
    // zeros are not counted, and decimals beyond two pass only if they are zeros.
    const Case cases[] = {
        {"  +0012.50  ", 1}, {" 1.1", 1}, {"1.234", 0}, {"12 3", 0}, {"1-", 0},
        {".", 0},            {"   ", 0},  {"", 0},      {"123456", 0}, {"000012345", 1},
        {"1.2000", 1},       {"1.2001", 0}, {"--1", 0}, {"1.2.3", 0}, {"1e5", 0},
        {"\t5\t", 1},        {"5\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UtilText::CheckTextCharacters(c.text, 5, 2), c.result) << '"' << c.text << '"';
    // With limits of 0, a long integer part and five decimals are accepted here.
    EXPECT_EQ(UtilText::CheckTextCharacters("123456789.12345", 0, 0), 1);
}

TEST(Text, CheckNumericField)
{
    struct Case { const char* text; int result; };
    const Case cases[] = {
        {" 123 ", 1}, {"-0001234", 1}, {"12345", 0}, {"1 2", 0}, {"1.0", 0}, {"", 0}, {"+", 0}, {"1+", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UtilText::CheckNumericField(c.text, 4), c.result) << '"' << c.text << '"';
}

TEST(Text, CheckAmountField)
{
    struct Case { const char* in; int minus; int point; const char* out; int result; };
    // s is edited in place: letters, a minus that is not leading or not allowed, a point that is
    // not allowed and digits past 3 integer or 2 decimal places are dropped, and 0 reports that
    // something was removed.
    const Case cases[] = {
        {"12a3.456", 1, 1, "123.45", 0},
        {"-1.5", 1, 1, "-1.5", 1},
        {"1-5", 1, 1, "15", 0},
        {"-1", 0, 1, "1", 0},
        {"1.5", 1, 0, "15", 0},
        {"", 1, 1, "", 1},
        {"1234", 1, 1, "123", 0},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(UtilText::CheckAmountField(s, 3, 2, c.minus, c.point), c.result) << c.in;
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(Text, CheckDecimalTextValue)
{
    struct Case { const char* in; int caret; const char* out; int changed; };
    const Case cases[] = {
        {"12a", 3, "12", 1},      // a letter before the caret goes
        {"12.345", 6, "12.34", 1}, // a third decimal goes
        {"12.3.", 5, "12.3", 1},   // a second point goes
        {"12345", 5, "1234", 1},   // one digit too many in the integer part
        {"12.34", 5, "12.34", 0},
        {"123456", 3, "", 1},      // far too long: emptied
        {"", 0, "", 0},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        int caret = -1;
        EXPECT_EQ(UtilText::CheckDecimalTextValue(s, c.caret, 4, 2, caret), c.changed) << c.in;
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(Text, ComparePrices)
{
    // The result is the sign of a minus b; values 1e-8 apart count as equal, 1e-7 apart do not.
    EXPECT_EQ(UtilText::ComparePrices(-1.5, 1.0), -1);
    EXPECT_EQ(UtilText::ComparePrices(10.0, 9.5), 1);
    EXPECT_EQ(UtilText::ComparePrices(-2.0, -1.0), -1);
    EXPECT_EQ(UtilText::ComparePrices(-1.0, -2.0), 1);
    EXPECT_EQ(UtilText::ComparePrices(1.00000001, 1.0), 0); // beyond seven decimals
    EXPECT_EQ(UtilText::ComparePrices(1.0000001, 1.0), 1);
    EXPECT_EQ(UtilText::ComparePrices(100.25, 100.25), 0);
}

TEST(Text, PriceTexts)
{
    struct Case { const char* in; const char* out; };
    // Text with at most two decimals becomes whole hundredths ("7.5" gives "750"); with three
    // decimals it stays unchanged.
    const Case prices[] = {{"7", "700"}, {"7.5", "750"}, {"7.05", "705"}, {"12.", "1200"}, {"7.125", "7.125"}, {"", ""}};
    for (const Case& c : prices) {
        char buf[16];
        std::strcpy(buf, c.in);
        UtilText::PriceTextToHundredths(buf, 0);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    // Only decimals past the second are cut; nothing is added to shorter text.
    const Case cuts[] = {{"12.3456", "12.34"}, {"12.3", "12.3"}, {"12.", "12."}, {"12", "12"}};
    for (const Case& c : cuts) {
        char buf[16];
        std::strcpy(buf, c.in);
        UtilText::CutAfterTwoDecimals(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    // The digits before the comma are read; no comma or a non-digit gives 0, and a blank followed
    // by 0 gives -1.
    EXPECT_EQ(UtilText::ParseNumberText("15,x"), 15);
    EXPECT_EQ(UtilText::ParseNumberText(" 0,x"), -1);
    EXPECT_EQ(UtilText::ParseNumberText("15"), 0);
    EXPECT_EQ(UtilText::ParseNumberText("1a,x"), 0);
}

TEST(Text, NumberFormats)
{
    char out[64];
    // Amounts are in hundredths, printed in ten characters; 100000000 no longer fits and gives
    // "***", and a third argument of 2 returns 2 with out untouched.
    UtilText::FormatAmount(99999999, out, 0);
    EXPECT_STREQ(out, " 999999.99");
    UtilText::FormatAmount(100000000, out, 1);
    EXPECT_STREQ(out, "***");
    std::strcpy(out, "keep");
    EXPECT_EQ(UtilText::FormatAmount(1234, out, 2), 2);
    EXPECT_STREQ(out, "keep");
    // The int version right-aligns the sign and value in ten characters.
    UtilText::FormatAmountInt(-1250, out, 0);
    EXPECT_STREQ(out, "    -12.50");

    UtilText::FormatPrice8(1250, out);
    EXPECT_STREQ(out, "   12.50");
    std::memset(out, 'Z', sizeof out);
    UtilText::FormatPrice8(100000000, out);
    EXPECT_STREQ(out, "***"); // terminated even in a buffer that was not zero-filled

    // Up to nine digits print; ten give "***".
    UtilText::FormatQuantity(999999999, out);
    EXPECT_STREQ(out, "999999999");
    UtilText::FormatQuantity(1000000000, out);
    EXPECT_STREQ(out, "***");
    UtilText::FormatQuantityInt(42, out);
    EXPECT_STREQ(out, "       42");
    UtilText::FormatQuantityAlt(1e12, out);
    EXPECT_STREQ(out, "1000000000000");
    // The first argument is the low 32 bits and the second the high ones: 1 * 4294967296 + 5 =
    // 4294967301.
    UtilText::FormatQuantityFromPair(0xFFFFFFFFu, 0xFFFFFFFFu, out);
    EXPECT_STREQ(out, "***");
    UtilText::FormatQuantityFromPair(5, 1, out);
    EXPECT_STREQ(out, "4294967301");
}

TEST(Text, RoundAmountInSixtyFourBits)
{
    // Rounds to four decimals, halves away from zero in both signs; 1e300 comes back unchanged.
    EXPECT_DOUBLE_EQ(UtilText::RoundAmount(2.03125), 2.0313);
    EXPECT_DOUBLE_EQ(UtilText::RoundAmount(-2.03125), -2.0313);
    EXPECT_DOUBLE_EQ(UtilText::RoundAmount(1.23444), 1.2344);
    // Beyond 214,748.3648 a 32-bit intermediate would wrap; these must round like small ones.
    EXPECT_DOUBLE_EQ(UtilText::RoundAmount(1234567.12345), 1234567.1235);
    EXPECT_DOUBLE_EQ(UtilText::RoundAmount(-98765432.10004), -98765432.1);
    EXPECT_DOUBLE_EQ(UtilText::RoundAmount(1e300), 1e300);
}

TEST(Text, StringArrays)
{
    const std::string in[3] = {"ab", "", "cde"};
    // Each string counts with its NUL: 3 + 1 + 4 = 8.
    EXPECT_EQ(UtilText::GetStringArraySize(in, 3), 8);
    char buf[16];
    EXPECT_EQ(UtilText::PackStrings(in, buf, 3), 8);
    std::string out[3];
    EXPECT_EQ(UtilText::UnpackStrings(out, buf, 3, 8), 8);
    EXPECT_EQ(out[0], "ab");
    EXPECT_EQ(out[1], "");
    EXPECT_EQ(out[2], "cde");

    // A short buffer is never read past its end.
    const char partial[4] = {'a', '\0', 'b', 'c'};
    std::string three[3] = {"x", "x", "x"};
    // Unpacking stops at the buffer end: "bc" is taken without a terminator, the third string is
    // cleared, and 4 bytes are reported as read.
    EXPECT_EQ(UtilText::UnpackStrings(three, partial, 3, sizeof partial), 4);
    EXPECT_EQ(three[0], "a");
    EXPECT_EQ(three[1], "bc");
    EXPECT_EQ(three[2], "");

    std::string joined = "old";
    // The old content of the target is replaced, and an empty list leaves it empty.
    UtilText::JoinWithCommas(joined, {"a", "b", "c"});
    EXPECT_EQ(joined, "a,b,c");
    UtilText::JoinWithCommas(joined, {});
    EXPECT_EQ(joined, "");
}

TEST(Text, SplitSettingsText)
{
    struct Case { const char* text; int k; int result; const char* field; };
    // Field k counts from 0 and must end with the separator, so "a,b,c" has no field 2; an empty
    // field also fails. On failure the target is emptied.
    const Case cases[] = {
        {"a,b,c,", 0, 1, "a"}, {"a,b,c,", 1, 1, "b"}, {"a,b,c,", 2, 1, "c"}, {"a,b,c,", 3, 0, ""},
        {"a,b,c", 2, 0, ""},   {"x,,z,", 2, 0, ""},   {"x,,z,", 1, 0, ""},   {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        std::string target = "junk";
        EXPECT_EQ(UtilText::SplitSettingsText(c.k, c.text, target, ","), c.result) << c.text << ' ' << c.k;
        EXPECT_EQ(target, c.field) << c.text << ' ' << c.k;
    }
    std::string target;
    EXPECT_EQ(UtilText::SplitSettingsText(1, "1|1|", target, "|"), 1);
    EXPECT_EQ(target, "1");
}

TEST(Text, NormaliseToStringResource)
{
    std::string s = "normal";
    // The string is upper-cased in place whatever the result.
    EXPECT_EQ(UtilText::NormaliseToStringResource(s, 61538), 1);
    EXPECT_EQ(s, "NORMAL");
    s = "odd";
    EXPECT_EQ(UtilText::NormaliseToStringResource(s, 61538), 0);
    EXPECT_EQ(s, "ODD");
    s = "";
    EXPECT_EQ(UtilText::NormaliseToStringResource(s, 61538), 1);
}

// Black-Scholes call price with the same approximation of N.
double CallPrice(double S, double K, double r, double T, double sigma)
{
    // 6.283185308 is 2 pi, so n is the normal density and N is a polynomial approximation of the
    // cumulative normal.
    auto n = [](double x) { return std::exp(-x * x / 2) / std::sqrt(6.283185308); };
    auto N = [&](double x) {
        const double t = 1 / (1 + 0.2316419 * std::fabs(x));
        const double p = t * (0.31938153 + t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
        const double v = 1 - n(x) * p;
        return x < 0 ? 1 - v : v;
    };
    // r is a fraction and T is in years, while the function under test gets the rate as 8 and the
    // strike as 10500 hundredths.
    const double d1 = (std::log(S / K) + (sigma * sigma / 2 + r) * T) / (sigma * std::sqrt(T));
    const double d2 = d1 - sigma * std::sqrt(T);
    return S * N(d1) - K * std::exp(-r * T) * N(d2);
}

TEST(Text, ImpliedVolatility)
{
    // A zero premium or zero time gives 0.
    EXPECT_EQ(UtilText::ComputeImpliedVolatility(0, 8, 100, 10000, 0.5, "CE"), 0);
    EXPECT_EQ(UtilText::ComputeImpliedVolatility(5, 8, 100, 10000, 0, "CE"), 0);
    const double premium = CallPrice(100, 105, 0.08, 0.5, 0.3);
    const double sigma = UtilText::ComputeImpliedVolatility(premium, 8, 100, 10500, 0.5, "CE");
    EXPECT_NEAR(sigma, 0.3, 1e-4);
    // The found sigma must reproduce the premium within 1e-5.
    EXPECT_LT(std::fabs(CallPrice(100, 105, 0.08, 0.5, sigma) - premium), 0.00001);
    // A premium no volatility can give finds nothing.
    EXPECT_EQ(UtilText::ComputeImpliedVolatility(500, 8, 100, 10500, 0.5, "CE"), 0);
}

TEST(Text, LogRatioRate)
{
    // The expected value is ln(110 / 100) times 10000 with time 1.0; a first argument not below
    // the second gives 0.
    EXPECT_NEAR(UtilText::ComputeLogRatioRate(100, 200, 110, 1.0), std::log(1.1) * 10000, 1e-9);
    EXPECT_EQ(UtilText::ComputeLogRatioRate(200, 200, 110, 1.0), 0); // no spread: no rate, no NaN
    EXPECT_EQ(UtilText::ComputeLogRatioRate(300, 200, 110, 1.0), 0);
}

struct RateSession : CoreSessionView {
    bool loggedOn = false;
    // The session gives 725, which GetDefaultInterestRate reports divided by 100.
    int32_t DefaultInterestRate() const override { return 725; }
    bool IsMarketLoggedOn(int16_t market) const override { return market == 1 && loggedOn; }
};

TEST(Text, InterestRateFromSession)
{
    RateSession session;
    CoreSessionView::Install(&session);
    EXPECT_DOUBLE_EQ(UtilText::GetDefaultInterestRate(), 7.25);
    // While market 1 is not logged on, 1000 is returned instead of the session rate.
    EXPECT_EQ(UtilText::GetInterestRateOrDefault(), 1000);
    session.loggedOn = true;
    EXPECT_EQ(UtilText::GetInterestRateOrDefault(), 725);
    CoreSessionView::Install(nullptr);
}

TEST(Text, FormatCurrentTimeUsesExchangeClock)
{
    kztest::FixWallClock([] { return int64_t(1700000000) * 1000; }); // 2023-11-14 22:13:20 UTC
    std::string s;
    // The fixed instant is shown 5 h 30 min ahead of UTC, and the return value is the text length,
    // 19.
    EXPECT_EQ(UtilText::FormatCurrentTime(s, "%H:%M:%S %d/%m/%Y"), 19);
    EXPECT_EQ(s, "03:43:20 15/11/2023");
    // A null format returns 0 and empties the string.
    EXPECT_EQ(UtilText::FormatCurrentTime(s, nullptr), 0);
    EXPECT_EQ(s, "");
    kztest::FixWallClock(nullptr);
}

TEST(Text, FurtherServices)
{
    // Trailing blanks are ignored when comparing.
    EXPECT_EQ(UtilText::CompareTrimmedCodes("AB  ", "AB"), 0);
    EXPECT_LT(UtilText::CompareTrimmedCodes("AA", "AB"), 0);
    EXPECT_EQ(UtilText::IsDecimalNumberText("12.5"), 1);
    EXPECT_EQ(UtilText::IsDecimalNumberText("1.2.5"), 0);
    // Empty text counts as a decimal number.
    EXPECT_EQ(UtilText::IsDecimalNumberText(""), 1);
    std::string j;
    // Both numbers are written back to back, and the minus comes from the second one's sign.
    UtilText::JoinNumbers(12, -3, j);
    EXPECT_EQ(j, "12-3");
    const unsigned char be[8] = {0, 0, 0, 0, 0, 0, 1, 2};
    // The bytes are read big-endian: 1 * 256 + 2 = 258.
    EXPECT_EQ(UtilText::BytesToDouble(be), 258.0);
    uint32_t table[256];
    UtilText::BuildCrc32Table(table);
    const char* check = "123456789";
    // The caller starts at all ones and inverts the result; the expected value is the standard
    // CRC-32 check value for "123456789".
    EXPECT_EQ(~UtilText::UpdateCrc32(9, 0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(check), table),
              0xCBF43926u);
    EXPECT_EQ(UtilText::LeastCommonMultiple(4, 6), 12);
    char b[16] = "AB CD";
    // The given length comes back, and the text is cut at its first blank.
    EXPECT_EQ(UtilText::ClearFromFirstBlank(b, 5), 5);
    EXPECT_STREQ(b, "AB");
}

} // namespace
