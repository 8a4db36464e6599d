/*
 * Tests the vocabulary lookups: token ranges, market type letters, book codes, names and groups,
 * order type letters, reason texts, expiry instruments, underlying prices and future expiry dates.
 * It also tests two print-text helpers. The record lookups read from a FakeRecordReader whose maps
 * each test fills; lastKeys records the keys it was asked for, so tests can check what was
 * searched. Tests that need a user id or market install a CoreSessionView and uninstall it at the
 * end.
 */
#include "core/UtilPrintText.h"
#include "core/CoreSessionView.h"
#include "core/UtilTime.h"
#include "localdb/UtilVocab.h"
#include "FakeRecordReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Vocab, TokenRanges)
{
    struct Case { int32_t token; int security; int index; int upper; };
    // Security tokens are 1–25999, 27000–32000 and 750001–999999. Index tokens are 26000–150000,
    // and upper-range tokens are 150001–999999. Zero and negative tokens fall in none.
    // GetTokenRangeFlag gives the same answer as IsUpperRangeToken.
    const Case cases[] = {
        {0, 0, 0, 0},          {-5, 0, 0, 0},         {1, 1, 0, 0},          {25999, 1, 0, 0},
        {26000, 0, 1, 0},      {26999, 0, 1, 0},      {27000, 1, 1, 0},      {32000, 1, 1, 0},
        {32001, 0, 1, 0},      {150000, 0, 1, 0},     {150001, 0, 0, 1},     {750000, 0, 0, 1},
        {750001, 1, 0, 1},     {999999, 1, 0, 1},     {1000000, 0, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UtilVocab::IsSecurityToken(c.token), c.security) << c.token;
        EXPECT_EQ(UtilVocab::IsIndexToken(c.token), c.index) << c.token;
        EXPECT_EQ(UtilVocab::IsUpperRangeToken(c.token), c.upper) << c.token;
        EXPECT_EQ(UtilVocab::GetTokenRangeFlag(c.token), c.upper) << c.token;
    }
    // Only markets 0 and 1 are valid.
    EXPECT_EQ(UtilVocab::IsValidMarket(0), 1);
    EXPECT_EQ(UtilVocab::IsValidMarket(1), 1);
    EXPECT_EQ(UtilVocab::IsValidMarket(2), 0);
    EXPECT_EQ(UtilVocab::IsValidMarket(-1), 0);
}

TEST(Vocab, MarketTypes)
{
    // Types 1 to 5 have letters; types 0 and 6 give an empty text that replaces the old content.
    const char* letters[] = {"", "N", "O", "D", "A", "S", ""};
    for (int type = 0; type <= 6; ++type) {
        std::string s = "junk";
        UtilVocab::GetMarketTypeLetter(s, type);
        EXPECT_EQ(s, letters[type]) << type;
        // Each letter maps back to its type number.
        if (*letters[type]) {
            EXPECT_EQ(UtilVocab::GetMarketTypeNumber(letters[type]), type);
        }
    }
    // The letter lookup is case-sensitive and accepts only the single letters; anything else gives
    // −1.
    EXPECT_EQ(UtilVocab::GetMarketTypeNumber(""), -1);
    EXPECT_EQ(UtilVocab::GetMarketTypeNumber("n"), -1);
    EXPECT_EQ(UtilVocab::GetMarketTypeNumber("NORMAL"), -1);
}

TEST(Vocab, BookCodes)
{
    struct Case { const char* text; int code; };
    // Each book has a full word and a one-letter code, with "L" for ALL. Both are case-sensitive,
    // and unknown text gives −1.
    const Case cases[] = {
        {"ALL", 9}, {"L", 9}, {"NORMAL", 1}, {"N", 1}, {"ODDLOT", 5}, {"O", 5},
        {"RETDEBT", 6}, {"D", 6}, {"AUCTION", 7}, {"A", 7}, {"all", -1}, {"", -1}, {"S", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UtilVocab::GetBookCode(c.text), c.code) << c.text;
}

TEST(Vocab, BookNamesAndGroups)
{
    struct Case { int book; const char* capital; const char* lending; const char* plain; int group; int fromOne; };
    // "keep" means the buffer was left untouched. Markets 0 and 1 differ only at book 3 (SL
    // against MT). GetBookName leaves books 3 and 4 as they were. Books 1–4 share group 1, and
    // book 0 is in group 1 but gives −1 from GetBookGroupFromOne.
    const Case cases[] = {
        {0, "keep", "keep", "keep", 1, -1},
        {1, "RL", "RL", "RL", 1, 1},
        {2, "ST", "ST", "ST", 1, 1},
        {3, "SL", "MT", "keep", 1, 1},
        {4, "NT", "NT", "keep", 1, 1},
        {5, "OL", "OL", "OL", 2, 2},
        {6, "RD", "RD", "RD", 3, 3},
        {7, "AU", "AU", "AU", 4, 4},
        {8, "keep", "keep", "keep", 0, -1},
    };
    for (const Case& c : cases) {
        char t[16] = "keep";
        UtilVocab::GetBookNameForMarket(c.book, 0, t);
        EXPECT_STREQ(t, c.capital) << c.book;
        std::strcpy(t, "keep");
        UtilVocab::GetBookNameForMarket(c.book, 1, t);
        EXPECT_STREQ(t, c.lending) << c.book;
        std::strcpy(t, "keep");
        UtilVocab::GetBookName(c.book, t);
        EXPECT_STREQ(t, c.plain) << c.book;
        EXPECT_EQ(UtilVocab::GetBookGroup(c.book), c.group) << c.book;
        EXPECT_EQ(UtilVocab::GetBookGroupFromOne(c.book), c.fromOne) << c.book;
    }
    char longer[16] = "ABCDEFG";
    // For book 3 the buffer's existing text is cut to four characters rather than replaced.
    UtilVocab::GetBookName(3, longer);
    EXPECT_STREQ(longer, "ABCD");
    EXPECT_EQ(UtilVocab::GetBookGroup(-1), 0);

    struct Name { const char* name; int book; };
    // Both "Stop Loss" and "SL/MIT" give book 3. The lookup is case-sensitive, and unknown or
    // empty names give 0, the same as "ALL".
    const Name names[] = {{"ALL", 0}, {"Regular Lot", 1}, {"Special Terms", 2}, {"Stop Loss", 3}, {"SL/MIT", 3},
                          {"Negotiated", 4}, {"Odd Lot", 5}, {"Retail Debt", 6}, {"Auction", 7},
                          {"regular lot", 0}, {"", 0}};
    for (const Name& n : names)
        EXPECT_EQ(UtilVocab::LookupMapValue(n.name), n.book) << n.name;
}

TEST(Vocab, OrderTypeLettersAndReasons)
{
    // Codes 1 and 2 both give 'P'. Code 0, code 8 and negative codes give '\0'.
    const char letters[] = {'\0', 'P', 'P', 'C', 'S', 'M', 'F', 'X', '\0'};
    for (int code = 0; code <= 8; ++code)
        EXPECT_EQ(UtilVocab::GetOrderTypeLetter(code), letters[code]) << code;
    EXPECT_EQ(UtilVocab::GetOrderTypeLetter(-1), '\0');

    struct Case { int code; const char* capital; const char* lending; };
    // Markets 0 and 1 differ only at code 4 ('P' against 'X'). Market 2 always gets an empty text.
    const Case cases[] = {{0, "", ""}, {1, "P", "P"}, {2, "O", "O"}, {3, "S", "S"}, {4, "P", "X"}, {5, "", ""}};
    for (const Case& c : cases) {
        char t[16] = "junk";
        UtilVocab::GetReasonText(t, c.code, 0);
        EXPECT_STREQ(t, c.capital) << c.code;
        std::strcpy(t, "junk");
        UtilVocab::GetReasonText(t, c.code, 1);
        EXPECT_STREQ(t, c.lending) << c.code;
        std::strcpy(t, "junk");
        UtilVocab::GetReasonText(t, c.code, 2);
        EXPECT_STREQ(t, "") << c.code;
    }
}

TEST(Vocab, ExpiryInstrument)
{
    FakeRecordReader db;
    // A name with a nonzero id counts as an expiry instrument; "EQ" with id 0 and an absent name
    // do not.
    db.instrumentIds = {{"FUTIDX", 51}, {"OPTSTK", 66}, {"EQ", 0}};
    EXPECT_EQ(UtilVocab::IsExpiryInstrument("FUTIDX"), 1);
    EXPECT_EQ(UtilVocab::IsExpiryInstrument("OPTSTK"), 1);
    EXPECT_EQ(UtilVocab::IsExpiryInstrument("EQ"), 0);
    EXPECT_EQ(UtilVocab::IsExpiryInstrument("NOSUCH"), 0);
    // Only six characters of the name count.
    EXPECT_EQ(UtilVocab::IsExpiryInstrument("FUTIDXLONG"), 1);
}

class UnderlyingPrice : public ::testing::Test
{
protected:
    // Builds a master record with series "XX" and the given status in the first market slot; other
    // fields are zeroed.
    static ldb_security_info Security(int32_t token, const char* instrument, const char* symbol, int32_t expiry,
                                      int32_t strike, const char* option, int16_t status = 0)
    {
        ldb_security_info s{};
        s.token = token;
        std::strcpy(s.instrument_name, instrument);
        std::strcpy(s.symbol, symbol);
        std::strcpy(s.series, "XX");
        s.expiry_date = expiry;
        s.strike_price = strike;
        std::strcpy(s.option_type, option);
        s.market[0].status = status;
        return s;
    }
    const int32_t expiry = static_cast<int32_t>(UtilTime::ParseHostDateText("27JAN2011"));
    FakeRecordReader db;
};

TEST_F(UnderlyingPrice, StockOptionTakesTheSecuritysMarketPrice)
{
    // The strike 123435 is the text "1234.35" in hundredths. The asset token 1234 leads to a
    // market price of 125075 hundredths.
    db.securities = {Security(160000, "OPTSTK", "ACME", expiry, 123435, "CE")};
    db.assetTokens[160000] = 1234;
    db.marketPrices[1234] = 125075;
    double price = -1;
    EXPECT_NE(UtilVocab::GetUnderlyingPrice({"OPTSTK", "ACME", "27JAN2011", "1234.35", "CE"}, price), 0);
    // 125075 hundredths is 1250.75.
    EXPECT_DOUBLE_EQ(price, 1250.75);
    ASSERT_FALSE(db.lastKeys.empty());
    EXPECT_STREQ(db.lastKeys.back().series, "XX");
    EXPECT_EQ(db.lastKeys.back().strike_price, 123435); // exact hundredths, no binary rounding
}

TEST_F(UnderlyingPrice, IndexOptionTakesTheIndexValue)
{
    db.securities = {Security(170000, "OPTIDX", "NIZEX", expiry, 550000, "PE")};
    db.assetTokens[170000] = 26009;
    db.indexValues[26009] = 561234;
    double price = -1;
    // For an index option the price comes from the index value (561234 hundredths = 5612.34), even
    // though the call returns 0.
    EXPECT_EQ(UtilVocab::GetUnderlyingPrice({"OPTIDX", "NIZEX", "27JAN2011", "5500", "PE"}, price), 0);
    EXPECT_DOUBLE_EQ(price, 5612.34);
}

TEST_F(UnderlyingPrice, RefusedContractsLeaveTheTarget)
{
    // The first contract has a nonzero status and the second a token of 1500; neither gives a
    // price.
    db.securities = {Security(160000, "OPTSTK", "SUSP", expiry, 10000, "CE", 3),
                     Security(1500, "OPTSTK", "LOW", expiry, 10000, "CE")};
    db.assetTokens = {{160000, 1234}, {1500, 1234}};
    db.marketPrices[1234] = 100;
    double price = -1;
    EXPECT_EQ(UtilVocab::GetUnderlyingPrice({"OPTSTK", "SUSP", "27JAN2011", "100", "CE"}, price), 0);
    EXPECT_EQ(UtilVocab::GetUnderlyingPrice({"OPTSTK", "LOW", "27JAN2011", "100", "CE"}, price), 0);
    EXPECT_EQ(UtilVocab::GetUnderlyingPrice({"OPTSTK", "NONE", "27JAN2011", "100", "CE"}, price), 0);
    EXPECT_EQ(UtilVocab::GetUnderlyingPrice({"FUTSTK", "NONE", "27JAN2011", "", "XX"}, price), 0);
    // None of the four refusals touched the price.
    EXPECT_EQ(price, -1);
}

TEST_F(UnderlyingPrice, FutureUsesTheFirstMatchAndZeroWithoutPicture)
{
    db.securities = {Security(180000, "FUTSTK", "ACME", expiry, -1, "XX"),
                     Security(180001, "FUTSTK", "ACME", expiry, -1, "XX")};
    db.assetTokens = {{180000, 800000}, {180001, 999}};
    double price = -1;
    EXPECT_NE(UtilVocab::GetUnderlyingPrice({"FUTSTK", "ACME", "27JAN2011", "", "XX"}, price), 0);
    // The first of two matching futures is used. Its asset 800000 has no market price, so the
    // price is 0 but the call still succeeds.
    EXPECT_EQ(price, 0.0); // asset 800000 has no market picture
    // The future was looked up with strike −1, not a parsed empty strike text.
    EXPECT_EQ(db.lastKeys.back().strike_price, -1);
}

TEST_F(UnderlyingPrice, FutureExpiryDatesOfTheFirstThreeStockFutures)
{
    const auto at = [](const char* d) { return static_cast<int32_t>(UtilTime::ParseHostDateText(d)); };
    UtilVocab vocab;
    // Dates start at {1,1,1} so the test can see the empty-master call invalidate them.
    CalendarDate a{1, 1, 1}, b{1, 1, 1}, c{1, 1, 1};
    EXPECT_EQ(vocab.GetFutureExpiryDates(a, b, c), 0) << "empty master";
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(c.IsValid());

    db.securities = {Security(1200, "FUTSTK", "AAA", at("27JAN2011"), -1, "XX"), // not a contract token
                     Security(180000, "FUTSTK", "ACZ", at("27JAN2011"), -1, "XX"),
                     Security(180001, "FUTSTK", "ACZ", at("24FEB2011"), -1, "XX"),
                     Security(190000, "OPTSTK", "ACZ", at("24FEB2011"), 10000, "CE"),
                     Security(180002, "FUTSTK", "ACZ", at("31MAR2011"), -1, "XX"),
                     Security(180003, "FUTSTK", "BZL", at("28APR2011"), -1, "XX")};
    // Only the ACZ stock futures with contract tokens count: the option and the 1200 token are
    // skipped. The first three expiries are returned, and the BZL future is left out.
    EXPECT_EQ(vocab.GetFutureExpiryDates(a, b, c), 3) << "an empty first answer is not kept";
    EXPECT_EQ(a, (CalendarDate{2011, 1, 27}));
    EXPECT_EQ(b, (CalendarDate{2011, 2, 24}));
    EXPECT_EQ(c, (CalendarDate{2011, 3, 31}));
    ASSERT_FALSE(db.lastKeys.empty());
    EXPECT_STREQ(db.lastKeys.back().instrument_name, "FUTSTK");

    db.securities.clear();
    const size_t lookUps = db.lastKeys.size();
    CalendarDate a2, b2, c2;
    // The found dates are cached in the object, so clearing the master changes nothing and no new
    // look-up is made.
    EXPECT_EQ(vocab.GetFutureExpiryDates(a2, b2, c2), 3) << "kept for later calls";
    EXPECT_EQ(db.lastKeys.size(), lookUps) << "no second look-up";
    EXPECT_EQ(c2, (CalendarDate{2011, 3, 31}));
}

TEST_F(UnderlyingPrice, FutureExpiryDatesWithFewerContracts)
{
    db.securities = {Security(180000, "FUTSTK", "ACZ", static_cast<int32_t>(UtilTime::ParseHostDateText("27JAN2011")), -1, "XX")};
    UtilVocab vocab;
    CalendarDate a, b{2000, 1, 1}, c{2000, 1, 1};
    // With one contract only the first date is set; the other two are made invalid even though
    // they held valid dates.
    EXPECT_EQ(vocab.GetFutureExpiryDates(a, b, c), 1);
    EXPECT_EQ(a, (CalendarDate{2011, 1, 27}));
    EXPECT_FALSE(b.IsValid());
    EXPECT_FALSE(c.IsValid());
}

TEST(Vocab, FormatInstrumentLine)
{
    ldb_spread_contract_info r{};
    std::strcpy(r.leg1_instrument, "FUTIDX");
    std::strcpy(r.leg1_symbol, "NIZEX");
    std::strcpy(r.leg1_series, "XX");
    r.leg1_expiry = static_cast<int32_t>(UtilTime::ParseHostDateText("27JAN2011"));
    r.leg1_strike = -1;
    std::strcpy(r.leg1_option, "XX");
    std::strcpy(r.leg2_instrument, "OPTIDX");
    std::strcpy(r.leg2_symbol, "NIZEX");
    std::strcpy(r.leg2_series, "EQ");
    r.leg2_expiry = static_cast<int32_t>(UtilTime::ParseHostDateText("24FEB2011"));
    r.leg2_strike = 550000;
    std::strcpy(r.leg2_option, "CE");
    SpreadLineText line;
    UtilVocab::FormatInstrumentLine(r, line);
    // An "XX" series or option type and a strike of −1 are shown as empty. A real strike is
    // written in raw hundredths ("550000"), not as a decimal.
    EXPECT_EQ(line.marketType, "N");
    EXPECT_EQ(line.legs[0].instrumentName, "FUTIDX");
    EXPECT_EQ(line.legs[0].series, "");
    EXPECT_EQ(line.legs[0].expiryDate, "27JAN2011");
    EXPECT_EQ(line.legs[0].optionType, "");
    EXPECT_EQ(line.legs[0].strikePrice, "");
    EXPECT_EQ(line.legs[1].series, "EQ");
    EXPECT_EQ(line.legs[1].expiryDate, "24FEB2011");
    EXPECT_EQ(line.legs[1].optionType, "CE");
    EXPECT_EQ(line.legs[1].strikePrice, "550000");
}

struct UserSession : CoreSessionView {
    int16_t market = 0;
    int16_t FirstLogonMarket() const override { return market; }
    // The user id depends on the market: 1234 for market 0, 7 otherwise.
    int32_t UserId(int16_t m) const override { return m == 0 ? 1234 : 7; }
};

TEST(PrintText, ColourValueName)
{
    UserSession session;
    CoreSessionView::Install(&session);
    std::string name;
    UtilPrintText::GetColourValueName(name);
    // The name is "Color_", the user id of the first logon market, and a suffix for that market:
    // "CM" for 0, "ZORA" for 1.
    EXPECT_EQ(name, "Color_1234_CM");
    session.market = 1;
    UtilPrintText::GetColourValueName(name);
    EXPECT_EQ(name, "Color_7_ZORA");
    // No fixture uninstalls the session here, so the test removes it itself.
    CoreSessionView::Install(nullptr);
}

TEST(PrintText, SpreadExpiry)
{
    const auto jan = static_cast<int32_t>(UtilTime::ParseHostDateText("15JAN2010"));
    const auto feb = static_cast<int32_t>(UtilTime::ParseHostDateText("25FEB2010"));
    std::string s = "junk";
    UtilPrintText::FormatSpreadExpiry(s, jan, feb);
    // Each expiry is written as a three-letter month and two-digit year, and the two are joined.
    EXPECT_EQ(s, "JAN10FEB10");
    // An expiry of −1 on either side gives an empty text.
    UtilPrintText::FormatSpreadExpiry(s, -1, feb);
    EXPECT_EQ(s, "");
    UtilPrintText::FormatSpreadExpiry(s, jan, -1);
    EXPECT_EQ(s, "");
    // Host time 0 is the epoch, so it prints as JAN80.
    UtilPrintText::FormatSpreadExpiry(s, 0, jan);
    EXPECT_EQ(s, "JAN80JAN10");
}

} // namespace
