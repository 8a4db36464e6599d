// The ticker selection: which securities each market type lists, and what saving writes into the
// securities' ticker flag words (the chosen type's bit only, every other bit kept).
#include "tickers/CTickerSelector.h"

#include "TickerFixture.h"

#include "core/UtilTime.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <cstring>

using namespace kztest;

namespace {

// Five securities with known flag words; token 150001 is the only one in series SL.
class TickerSelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        // Flag words as stored: 11 is 5, 12 is 10, 13 is 0, 14 is 15, 150001 is 4.
        m_db.Add(11, "A", "EQ", 4 | 1);
        m_db.Add(12, "B", "EQ", 2 | 8);
        m_db.Add(13, "C", "EQ", 0);
        m_db.Add(14, "D", "EQ", 15);
        m_db.Add(150001, "Z", "SL", 4);
    }
    void TearDown() override { SetKovaPlusDB(m_old); }
    // Uses operator[], which would insert an empty record for an unknown token; every call here
    // names a token Add has stored.
    uint16_t Flags(int32_t token) { return m_db.securities[token].ticker_selection; }

    TickerDb m_db;
    CKovaPlusDB* m_old = nullptr;
};

TEST_F(TickerSelectorTest, OnlyNormalListsLendingMarketSecurities)
{
    struct Case {
        int market;
        size_t rows;
        char letter;
    } cases[] = {{0, 5, 'N'}, {1, 4, 'O'}, {2, 4, 'D'}, {3, 4, 'A'}};
    for (const Case& c : cases) {
        CTickerSelector dialog;
        dialog.SetMarketIndex(c.market);
        dialog.SearchAll();
        ASSERT_EQ(dialog.Rows().size(), c.rows) << c.market;
        EXPECT_EQ(dialog.Rows()[0].letter, c.letter);
        EXPECT_EQ(dialog.List()->item(0, 0)->text(), QString(QChar(c.letter)));
    }
}

// Market 1 saves bit 2. Traced: 11 is selected, 5 becomes 7; 12 is selected and already has it,
// staying 10; 13 becomes 2; 14 is left unselected, 15 becomes 13. All four listed rows are
// written, changed or not.
TEST_F(TickerSelectorTest, SavingOddLotSetsAndClearsOnlyItsBit)
{
    CTickerSelector dialog;
    dialog.SetMarketIndex(1);
    dialog.SearchAll();
    ASSERT_EQ(dialog.Rows().size(), 4u);
    // B and D already have bit 2: they come up selected.
    EXPECT_FALSE(dialog.List()->item(0, 0)->isSelected());
    EXPECT_TRUE(dialog.List()->item(1, 0)->isSelected());
    EXPECT_TRUE(dialog.List()->item(3, 0)->isSelected());
    dialog.List()->clearSelection();
    for (int row : {0, 1, 2})
        dialog.List()->selectRow(row);
    dialog.Save();
    EXPECT_EQ(Flags(11), 4 | 1 | 2);
    EXPECT_EQ(Flags(12), 2 | 8);
    EXPECT_EQ(Flags(13), 2);
    EXPECT_EQ(Flags(14), 15 & ~2);
    EXPECT_EQ(Flags(150001), 4); // not listed, not written
    EXPECT_EQ(m_db.writes, 4);
    EXPECT_TRUE(dialog.Status().isEmpty());
}

// The dialog's starting market lists all five, so all five words are written back unchanged.
TEST_F(TickerSelectorTest, SavingWithoutChangesWritesTheSameWords)
{
    CTickerSelector dialog;
    dialog.SearchAll();
    dialog.Save();
    EXPECT_EQ(Flags(11), 5);
    EXPECT_EQ(Flags(12), 10);
    EXPECT_EQ(Flags(13), 0);
    EXPECT_EQ(Flags(14), 15);
    EXPECT_EQ(Flags(150001), 4);
    EXPECT_EQ(m_db.writes, 5);
}

// Market 3 saves bit 8; security 11 goes from 5 to 13 and back to 5, showing its other bits
// survive both saves.
TEST_F(TickerSelectorTest, SelectAllAndClearAllCoverEveryRow)
{
    CTickerSelector dialog;
    dialog.SetMarketIndex(3);
    dialog.SearchAll();
    dialog.SetAllSelections(true);
    dialog.Save();
    for (int32_t t : {11, 12, 13, 14})
        EXPECT_TRUE(Flags(t) & 8) << t;
    dialog.SetAllSelections(false);
    dialog.Save();
    for (int32_t t : {11, 12, 13, 14})
        EXPECT_FALSE(Flags(t) & 8) << t;
    EXPECT_EQ(Flags(11), 5);
}

// Each row saves the bit of its own entry's market type, as traced here: type 1 sets bit 2, type 2
// bit 4, type 4 bit 8. Both rows for token 13 land on the same word, so 0 collects 4 | 2, while 11
// goes from 5 to 13.
TEST_F(TickerSelectorTest, PortfolioRowsEachSaveTheirOwnMarketBit)
{
    auto entry = [](uint32_t token, int16_t type) {
        ldb_portf_info e{};
        std::strcpy(e.name, "MYPF");
        e.token = token;
        e.market_type = type;
        return e;
    };
    m_db.portfolio = {entry(13, 1), entry(13, 2), entry(11, 4), entry(12, 9)};
    CTickerSelector dialog;
    dialog.FillFromPortfolio("MYPF");
    ASSERT_EQ(dialog.Rows().size(), 4u);
    EXPECT_EQ(dialog.Rows()[3].letter, ' ');
    dialog.SetAllSelections(true);
    dialog.Save();
    EXPECT_EQ(Flags(13), 4 | 2);
    EXPECT_EQ(Flags(11), 4 | 1 | 8);
    EXPECT_EQ(Flags(12), 2 | 8); // a type without a bit changes nothing

    CTickerSelector missing;
    // PortfolioExists answers -2 for any name but MYPF, and the dialog then shows no rows.
    missing.FillFromPortfolio("NONE");
    EXPECT_TRUE(missing.Rows().empty());
}

} // namespace

namespace {

// Options of one symbol at two expiries and two strikes, and an equity.
class TickerSearchTest : public TickerSelectorTest {
protected:
    // Tokens 40 to 47 are ACME options, one per expiry, strike and option type, with an empty
    // series and flag word 4; token 60 is the ACME equity.
    void SetUp() override
    {
        TickerSelectorTest::SetUp();
        // Instrument names with codes, one of them negative, as ReadMultipleInstrument hands them
        // to the dialog's instrument box.
        m_db.instruments = {{"EQUITY", 5}, {"FUTSTK", 60}, {"OPTSTK", 1001}, {"ODD", -3}};
        // Parsed with the same UtilTime routine, so these values can be compared with the expiry
        // the dialog puts in its search key.
        m_jan = HostDay("27JAN2027");
        m_feb = HostDay("24FEB2027");
        int32_t token = 40;
        for (int32_t expiry : {m_jan, m_feb})
            for (int32_t strike : {150000, 160000})
                for (const char* opt : {"CE", "PE"}) {
                    // The reference points into the fake's map, so the copies below fill the
                    // stored record, not a local copy.
                    ldb_security_info& s = m_db.Add(token++, "ACME", "", 4);
                    std::strcpy(s.instrument_name, "OPTSTK");
                    std::strcpy(s.option_type, opt);
                    std::strcpy(s.company_name, "ACME LIMITED");
                    s.expiry_date = expiry;
                    s.strike_price = strike;
                }
        ldb_security_info& eq = m_db.Add(60, "ACME", "EQ", 0);
        std::strcpy(eq.instrument_name, "EQUITY");
        eq.strike_price = -1;
        std::strcpy(eq.option_type, "XX");
    }
    static int32_t HostDay(const char* date)
    {
        uint16_t d[3] = {};
        uint16_t t[3] = {};
        return int32_t(UtilTime::ParseHostDateTime(d, date, t, nullptr));
    }
    // The instrument's position in the dialog's combo box, or -1 if it is not listed.
    static int IndexOf(CTickerSelector& d, const char* name) { return d.InstrumentBox()->findText(QString::fromLatin1(name)); }
    int32_t m_jan = 0;
    int32_t m_feb = 0;
};

TEST_F(TickerSearchTest, TheFieldsOpenAsTheInstrumentHasThem)
{
    CTickerSelector dialog;
    struct Case {
        const char* instrument;
        bool symbol, expiry, strike;
    } cases[] = {{"ALL", false, false, false}, {"EQUITY", true, false, false}, {"FUTSTK", true, true, false},
                 {"OPTSTK", true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instrument);
        dialog.SymbolEdit()->setText(QStringLiteral("OLD"));
        dialog.SetInstrument(IndexOf(dialog, c.instrument));
        // Every change of instrument empties the symbol field, whichever fields it then enables.
        EXPECT_TRUE(dialog.SymbolEdit()->text().isEmpty());
        EXPECT_EQ(dialog.SymbolEdit()->isEnabled(), c.symbol);
        EXPECT_EQ(dialog.SeriesEdit()->isEnabled(), c.symbol);
        EXPECT_EQ(dialog.ExpiryEdit()->isEnabled(), c.expiry);
        EXPECT_EQ(dialog.StrikeEdit()->isEnabled(), c.strike);
        EXPECT_EQ(dialog.OptionBox()->isEnabled(), c.strike);
        EXPECT_EQ(dialog.OptionBox()->count(), c.strike ? 5 : 0) << "ALL and the four option types";
    }
}

TEST_F(TickerSearchTest, ExpiryStrikeAndOptionTypeNarrowTheSearch)
{
    CTickerSelector dialog;
    dialog.SetInstrument(IndexOf(dialog, "OPTSTK"));
    dialog.SymbolEdit()->setText(QStringLiteral("acme"));
    // The fake's selection gives 8 rows: option type "AL" matches any type, expiry and strike 0
    // match any, and the equity and the base securities fail the OPTSTK instrument prefix.
    dialog.Search();
    EXPECT_EQ(dialog.Rows().size(), 8u) << "every expiry, strike and option type";
    EXPECT_STREQ(m_db.selections.back().option_type, "AL") << "ALL as the two-character field holds it";
    EXPECT_EQ(m_db.selections.back().expiry_date, 0) << "no expiry typed: any";
    dialog.ExpiryEdit()->setText(QStringLiteral("24FEB2027"));
    // Typed as 1600, sent in the key as 160000; with the February expiry and PE this leaves only
    // token 47.
    dialog.StrikeEdit()->setText(QStringLiteral("1600"));
    dialog.OptionBox()->setCurrentText(QStringLiteral("PE"));
    dialog.Search();
    ASSERT_EQ(dialog.Rows().size(), 1u);
    const ldb_security_key& key = m_db.selections.back();
    EXPECT_EQ(key.expiry_date, m_feb);
    EXPECT_EQ(key.strike_price, 160000);
    EXPECT_STREQ(key.option_type, "PE");
    EXPECT_STREQ(key.symbol, "ACME");
    // The row shows the contract in full.
    QStringList cells;
    for (int c = 0; c < dialog.List()->columnCount(); ++c)
        cells << dialog.List()->item(0, c)->text();
    EXPECT_EQ(cells, (QStringList{"N", "OPTSTK", "ACME", "", "24FEB2027", "1600.00", "PE", "ACME LIMITED"}));
    EXPECT_EQ(dialog.List()->horizontalHeaderItem(7)->text(), QStringLiteral("Name"));

    dialog.ExpiryEdit()->setText(QStringLiteral("31XYZ2027"));
    // An unreadable expiry ends with no rows and the status message shown.
    dialog.Search();
    EXPECT_TRUE(dialog.Rows().empty());
    EXPECT_EQ(dialog.Status(), QStringLiteral("Invalid Expiry date"));
}

TEST_F(TickerSearchTest, EquitiesSearchWithoutExpiryAndOddCodesByInstrumentAlone)
{
    CTickerSelector dialog;
    dialog.SetInstrument(IndexOf(dialog, "EQUITY"));
    dialog.SymbolEdit()->setText(QStringLiteral("ACME"));
    // The key carries expiry -1 and strike -1, which the fake compares exactly, so only token 60
    // matches.
    dialog.Search();
    ASSERT_EQ(dialog.Rows().size(), 1u);
    EXPECT_EQ(m_db.selections.back().expiry_date, -1);
    EXPECT_EQ(m_db.selections.back().strike_price, -1);
    EXPECT_EQ(dialog.List()->item(0, 4)->text(), QString()) << "no expiry";
    EXPECT_EQ(dialog.List()->item(0, 5)->text(), QString()) << "no strike";
    EXPECT_EQ(dialog.List()->item(0, 6)->text(), QString()) << "XX is shown empty";

    dialog.SetInstrument(IndexOf(dialog, "ODD"));
    // For ODD the key carries only the instrument name: empty symbol and expiry 0.
    dialog.Search();
    EXPECT_STREQ(m_db.selections.back().instrument_name, "ODD");
    EXPECT_STREQ(m_db.selections.back().symbol, "");
    EXPECT_EQ(m_db.selections.back().expiry_date, 0);
}

} // namespace
