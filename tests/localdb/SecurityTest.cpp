// Securities loaded from master lines, stored, and found by each key.
#include "LdbFixture.h"

namespace kzt_security_test {

namespace
{
// A capital-market line with the fields the loader reads; others blank.
std::string CmLine(const std::string& token, const std::string& type, const std::string& company)
{
    // Index 0 is never joined into the line, so fields are numbered from 1 as the loader counts
    // them; 55 slots make index 54 valid.
    std::vector<std::string> f(55);
    f[1] = token;
    f[2] = "ABC       ";
    f[3] = "EQ";
    f[4] = type;
    f[5] = "12.5";
    f[6] = "7";
    f[7] = "DPR TEXT";
    f[8] = "2";
    f[9] = "1";
    f[20] = "  0012";
    f[21] = "5";
    f[22] = company;
    f[27] = "12.99";
    f[28] = "1000";
    f[38] = "-3.5";
    f[41] = "1"; // dividend flag (second of the interest and dividend pair)
    f[44] = "1"; // interest flag
    f[42] = "Y";
    f[43] = "N";
    f[50] = "NO REMARKS HERE";
    f[51] = "900";
    f[54] = "INE000A01 ";
    std::string line;
    // Joins fields 1 to 54 with a bar between each pair and none after the last.
    for (int i = 1; i <= 54; ++i)
        line += f[i] + (i < 54 ? "|" : "");
    return line;
}
} // namespace

TEST_F(LdbTest, CapitalMarketLineLoadsFieldByField)
{
    CMSecurityEntry e;
    // The expectations below show the loader trimming the symbol's and ISIN's trailing blanks and
    // dropping every space from the company name and remarks, while amount keeps 12.5 and the
    // whole-number fields hold truncated values such as -3.
    ParseSecurityMasterLine(CmLine("101", "0", "ABC INDUSTRIES LTD"), e, CMSecurityEntry::kFields);
    ldb_security_info r{};
    db.LoadDBObjectSecurity(&r, &e, 0);
    EXPECT_EQ(r.token, 101);
    EXPECT_STREQ(r.instrument_name, "EQUITY");
    EXPECT_STREQ(r.symbol, "ABC");
    EXPECT_STREQ(r.series, "EQ");
    EXPECT_EQ(r.expiry_date, -1);
    EXPECT_EQ(r.strike_price, -1);
    EXPECT_STREQ(r.option_type, "XX");
    EXPECT_EQ(r.ticker_selection, 15);
    EXPECT_EQ(r.regular_lot, 12);
    EXPECT_EQ(r.whole_a, 12);
    EXPECT_EQ(r.whole_b, -3);
    EXPECT_DOUBLE_EQ(r.amount, 12.5);
    EXPECT_EQ(r.market[0].status, 2);
    EXPECT_EQ(r.market[0].eligibility, '1');
    EXPECT_STREQ(r.company_name, "ABCINDUSTRIESLTD");
    EXPECT_STREQ(r.remarks, "NOREMARKSHERE");
    EXPECT_EQ(r.int_div_code, '3');
    EXPECT_EQ(r.rights_bonus_code, 0); // 'Y'/'N' leave the new record's code alone
    EXPECT_STREQ(r.isin, "INE000A01");
    EXPECT_EQ(r.update_time, 900u);
    // The six flags are compared by length because the field is not expected to end in a zero
    // byte; a blank line leaves six spaces.
    EXPECT_EQ(std::string(r.six_flags, 6), "      ");
}

TEST_F(LdbTest, InstrumentNameFollowsTypeCodeAndMarket)
{
    // Every lending case uses market 1 and expects the same name whatever its type code, empty
    // included; an unknown capital-market code such as 9 yields XXXX.
    struct Case
    {
        const char* type;
        bool lending;
        int market;
        const char* name;
    } cases[] = {{"0", false, 0, "EQUITY"}, {"0", true, 1, "ZORINS"}, {"1", false, 0, "PREFSH"},
                 {"2", true, 1, "DEBNTR"},  {"3", false, 0, "WARRNT"}, {"4", false, 0, "MISC"},
                 {"9", false, 0, "XXXX"},   {"", true, 1, "ZORINS"}};
    for (const Case& c : cases)
    {
        ldb_security_info r{};
        if (c.lending)
        {
            // Only field 4 is set, so the name must depend on the entry's kind, the type code and
            // the market alone.
            ZoraSecurityEntry e;
            e.field[4] = c.type;
            db.LoadDBObjectSecurity(&r, &e, c.market);
        }
        else
        {
            CMSecurityEntry e;
            e.field[4] = c.type;
            db.LoadDBObjectSecurity(&r, &e, c.market);
        }
        EXPECT_STREQ(r.instrument_name, c.name) << c.type;
    }
}

TEST_F(LdbTest, LendingLineWithMarketZeroHasNoExpiryAndBlankRecallRepay)
{
    // Field 22 becomes expiry and maturity only at market 1; at market 0 the expectations are -1,
    // 0 and a blank recall flag, with fields 48 and 49 unread.
    ZoraSecurityEntry e;
    e.field[22] = "4000";
    e.field[48] = "1";
    e.field[49] = "0";
    ldb_security_info r{};
    db.LoadDBObjectSecurity(&r, &e, 0);
    EXPECT_EQ(r.expiry_date, -1);
    EXPECT_EQ(r.maturity_date, 0);
    EXPECT_EQ(r.recall_allowed, ' ');
    ldb_security_info z{};
    db.LoadDBObjectSecurity(&z, &e, 1);
    EXPECT_EQ(z.expiry_date, 4000);
    EXPECT_EQ(z.maturity_date, 4000);
    EXPECT_EQ(z.recall_allowed, '1');
    EXPECT_EQ(z.repay_allowed, '0');
}

// A lending market lists the capital market's symbols and series: a lending order's contract is
// the lending record's, whichever of the two was stored first.
TEST_F(LdbTest, InstrumentOfASymbolListedOnBothMarketsIsTheLendingOnes)
{
    CMSecurityEntry e;
    ParseSecurityMasterLine(CmLine("101", "0", "ABC LTD"), e, CMSecurityEntry::kFields);
    ldb_security_info cm{};
    db.LoadDBObjectSecurity(&cm, &e, 0);
    // The lending copy shares symbol ABC and series EQ with the capital-market record and is
    // stored after it, so the lookup below must prefer the lending instrument by its own rule.
    ldb_security_info lending = cm;
    lending.token = 150101;
    SET_TEXT(lending.instrument_name, "ZORINS");
    ldb_security_info other = cm;
    other.token = 103;
    SET_TEXT(other.symbol, "ONLYCM");
    ASSERT_EQ(db.UpdtSecInLDB(cm, 0), 0);
    ASSERT_EQ(db.UpdtSecInLDB(other, 0), 0);
    ASSERT_EQ(db.UpdtSecInLDB(lending, 0), 0);

    ldb_symbol_series_key ss{};
    SET_TEXT(ss.symbol, "ABC");
    SET_TEXT(ss.series, "EQ");
    // Prefilled so a lookup that writes nothing fails the string check instead of passing on a
    // zeroed buffer.
    char instrument[8] = "unset";
    ASSERT_EQ(db.GetInstrument(ss, instrument), 0);
    EXPECT_STREQ(instrument, "ZORINS");
    // A symbol only the capital market lists keeps its own instrument.
    SET_TEXT(ss.symbol, "ONLYCM");
    ASSERT_EQ(db.GetInstrument(ss, instrument), 0);
    EXPECT_STREQ(instrument, "EQUITY");
}

TEST_F(LdbTest, StoredSecurityIsFoundByEachKey)
{
    CMSecurityEntry e;
    ParseSecurityMasterLine(CmLine("101", "0", "ABC LTD"), e, CMSecurityEntry::kFields);
    ldb_security_info r{};
    db.LoadDBObjectSecurity(&r, &e, 0);
    // With expiry -1, asset token 55 makes this record the one found under the asset-expiry key
    // {55, -1} below.
    r.asset_token = 55;
    ASSERT_EQ(db.UpdtSecInLDB(r, 0), 0);
    ldb_security_info other = r;
    other.token = 102;
    SET_TEXT(other.symbol, "XYZ");
    ASSERT_EQ(db.UpdtSecInLDB(other, 0), 0);

    ldb_security_info out{};
    EXPECT_EQ(db.GetSecurityInfo(101, &out), 0);
    EXPECT_STREQ(out.symbol, "ABC");
    // A token never stored reports -2, the same code the deletion check at the end relies on.
    EXPECT_EQ(db.GetSecurityInfo(999, &out), -2);
    char instrument[8] = "unset";
    ldb_symbol_series_key ss{};
    SET_TEXT(ss.symbol, "XYZ");
    SET_TEXT(ss.series, "EQ");
    EXPECT_EQ(db.GetInstrument(ss, instrument), 0);
    EXPECT_STREQ(instrument, "EQUITY");
    EXPECT_EQ(db.SecurityExists(), 0);

    // The other keys, through the record store itself.
    auto* t = db.GetDBSlot(-1)->task;
    auto findToken = [&](int field, const void* key) {
        ldb_security_info rec{};
        if (t->KeyFind(field, key) != 0)
            return -1;
        t->RecRead(&rec);
        return rec.token;
    };
    // Key buffers hold the values as stored: the ISIN without its trailing space and the company
    // without spaces.
    char isin[16] = "INE000A01";
    EXPECT_EQ(findToken(ldb::KEY_SEC_ISIN, isin), 101);
    uint32_t upd = 900;
    EXPECT_EQ(findToken(ldb::KEY_SEC_UPDATE_TIME, &upd), 101);
    ldb_security_key contract{};
    SET_TEXT(contract.instrument_name, "EQUITY");
    SET_TEXT(contract.symbol, "XYZ");
    SET_TEXT(contract.series, "EQ");
    contract.expiry_date = -1;
    contract.strike_price = -1;
    SET_TEXT(contract.option_type, "XX");
    EXPECT_EQ(findToken(ldb::KEY_SEC_CONTRACT, &contract), 102);
    int32_t assetExpiry[2] = {55, -1};
    EXPECT_EQ(findToken(ldb::KEY_SEC_ASSET_EXPIRY, assetExpiry), 101);
    char company[28] = "ABCLTD";
    EXPECT_EQ(findToken(ldb::KEY_SEC_COMPANY, company), 101);
    // 1000 comes from field 28 of the line, as 900 in the update-time key came from field 51.
    uint32_t listing = 1000;
    EXPECT_EQ(findToken(ldb::KEY_SEC_LISTING_DATE, &listing), 101);

    // A second argument of 1 deletes the record, so the lookup by token afterwards reports it
    // missing.
    ASSERT_EQ(db.UpdtSecInLDB(r, 1), 0);
    EXPECT_EQ(db.GetSecurityInfo(101, &out), -2);
}

} // namespace kzt_security_test
