// The ticker selection: which securities each market type lists, and what saving writes into the
// securities' ticker flag words (the chosen type's bit only, every other bit kept).
#include "tickers/CTickerSelector.h"

#include "TickerFixture.h"

#include <QTableWidget>
#include <gtest/gtest.h>

using namespace kztest;

namespace {

class TickerSelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        m_db.Add(11, "A", "EQ", 4 | 1);
        m_db.Add(12, "B", "EQ", 2 | 8);
        m_db.Add(13, "C", "EQ", 0);
        m_db.Add(14, "D", "EQ", 15);
        m_db.Add(150001, "Z", "SL", 4);
    }
    void TearDown() override { SetKovaPlusDB(m_old); }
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
    missing.FillFromPortfolio("NONE");
    EXPECT_TRUE(missing.Rows().empty());
}

} // namespace
