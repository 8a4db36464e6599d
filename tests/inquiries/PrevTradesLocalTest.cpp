// The previous trades helper on the user's own trades in the individual database.
#include "platform/TestClocks.h"
#include "PrevTradesFixture.h"


// Odd trade numbers are borrowed, even ones lent; a page shows the borrow trades in time order
// before the lend trades.
TEST_F(PrevTradesTest, FirstPageShowsTheFirstFourTradesOfTheContractWithTotalsOfAll)
{
    StoreTrades(6);
    StoreTrades(3, "BOND2", 20);
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_nStatus, 0);
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 3u, 5u, 2u}));
    EXPECT_EQ(h.m_nBorrowRows, 3);
    EXPECT_EQ(h.m_nLendRows, 1);
    // Totals count every trade of the contract, not only the page: sides 1,3,5 and 2,4,6.
    EXPECT_EQ(h.m_Totals.BorrowTrades, 3u);
    EXPECT_EQ(h.m_Totals.BorrowQty, 90u);
    EXPECT_EQ(h.m_Totals.LendTrades, 3u);
    EXPECT_EQ(h.m_Totals.LendQty, 120u);
    EXPECT_DOUBLE_EQ(h.m_Totals.LendValue, 120 * 100.5);
    EXPECT_DOUBLE_EQ(h.m_Totals.LendAverage, 100.5);
    const PREV_TRADE_ROW row = h.m_Page[0];
    EXPECT_EQ(row.OrderNo, 1001.0);
    EXPECT_STREQ(row.Participant, "P01");
    EXPECT_STREQ(row.RecallRepay, "RC");
    EXPECT_EQ(+row.Valid, 1u);
    EXPECT_EQ(h.FirstRow().TradeNo, 1u);
    EXPECT_TRUE(sent.empty() || Code(sent[0]) == 1140);
}

TEST_F(PrevTradesTest, PagingWalksTheTradesAndStopsAtBothEnds)
{
    StoreTrades(10);
    StoreTrades(2, "BOND2", 30);
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 3u, 5u, 7u}));
    h.ShowNextTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{9u, 2u, 4u, 6u})) << "the last borrow trade, then the lend trades";
    h.ShowNextTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{8u, 10u}));
    h.ShowNextTrades();
    EXPECT_EQ(h.m_nStatus, 61235);
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{8u, 10u})) << "the page shown stays";
    h.ShowPreviousTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{9u, 2u, 4u, 6u}));
    h.ShowPreviousTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 3u, 5u, 7u}));
    h.ShowPreviousTrades();
    EXPECT_EQ(h.m_nStatus, 65088);
    EXPECT_EQ(h.m_bAtFirst, 1);
}

TEST_F(PrevTradesTest, EndShowsTheLastPageAndHomeTheFirst)
{
    StoreTrades(10);
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    h.ShowLastTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{4u, 6u, 8u, 10u}));
    h.ShowPreviousTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{5u, 7u, 9u, 2u})) << "back across to the borrow trades";
    h.ShowPreviousTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 3u, 5u, 7u})) << "fewer than a page before: the first page";
    h.ShowLastTrades();
    h.ShowFirstTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 3u, 5u, 7u}));
}

TEST_F(PrevTradesTest, ShortContractKeepsItsPageOnEndAndReportsEndOfList)
{
    StoreTrades(3);
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    h.ShowLastTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 3u, 2u}));
    h.ShowNextTrades();
    EXPECT_EQ(h.m_nStatus, 61235);
    h.ShowLastTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 3u, 2u}));
    EXPECT_EQ(h.m_Totals.BorrowTrades + h.m_Totals.LendTrades, 3u);
}

struct FilterCase
{
    const char* name;
    const char* account;
    int16_t state;
    int16_t marketType;
    bool shown;
};

class PrevTradesFilterTest : public PrevTradesTest, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(PrevTradesFilterTest, RecordsOutsideTheFilterAreNeitherShownNorCounted)
{
    const FilterCase c = GetParam();
    Store(Trade(1, 1, 60));
    auto other = Trade(2, 2, 120, "BOND1", c.account, c.state);
    other.book_group = c.marketType;
    Store(other);
    Store(Trade(3, 1, 180));
    std::strcpy(crit.Account, "AC1");
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    if (c.shown)
        EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 3u, 2u}));
    else
        EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 3u}));
    EXPECT_EQ(h.m_Totals.LendTrades, c.shown ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrevTradesFilterTest,
                         ::testing::Values(FilterCase{"same", "AC1", 12, 1, true},
                                           FilterCase{"otherAccount", "AC2", 11, 1, false},
                                           FilterCase{"orderState", "AC1", 2, 1, false},
                                           FilterCase{"otherMarketType", "AC1", 11, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrevTradesTest, AccountAllPassesEveryAccount)
{
    Store(Trade(1, 1, 60, "BOND1", "AC1"));
    Store(Trade(2, 2, 120, "BOND1", "ZZ9"));
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 2u}));
}

TEST_F(PrevTradesTest, TradesOutsideTheTimeWindowAreNeitherShownNorCounted)
{
    StoreTrades(5); // at 00:01 .. 00:05
    kztest::FixWallClock([] { return UtilTime::HostToUnix(int64_t(kDay) + 3600) * 1000; });
    crit.StartTime = kDay + 60;
    crit.EndTime = kDay + 300;
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_nStatus, 0);
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{3u, 2u, 4u}));
    EXPECT_EQ(h.m_Totals.BorrowTrades + h.m_Totals.LendTrades, 3u);
}

struct TimeCase
{
    const char* name;
    int32_t start; // seconds from the day's start, -1 none
    int32_t end;
    int status;
};

class PrevTradesTimeTest : public PrevTradesTest, public ::testing::WithParamInterface<TimeCase>
{
};

TEST_P(PrevTradesTimeTest, TimeWindowIsChecked)
{
    const TimeCase c = GetParam();
    kztest::FixWallClock([] { return UtilTime::HostToUnix(int64_t(kDay) + 12 * 3600) * 1000; }); // noon, exchange time
    crit.StartTime = c.start < 0 ? 0 : kDay + c.start;
    crit.EndTime = c.end < 0 ? 0 : kDay + c.end;
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_nStatus, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrevTradesTimeTest,
                         ::testing::Values(TimeCase{"startWithoutEnd", 36000, -1, 65271},
                                           TimeCase{"endWithoutStart", -1, 36000, 65279},
                                           TimeCase{"startAfterNow", 13 * 3600, 14 * 3600, 65278},
                                           TimeCase{"endBeforeStart", 36000, 30000, 65095},
                                           TimeCase{"valid", 36000, 40000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrevTradesTest, UnknownContractIsAnInvalidSecurity)
{
    SetCriteria("NOSUCH");
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_nStatus, 61713);
}

TEST_F(PrevTradesTest, AllSecuritiesWalksFromContractToContract)
{
    StoreTrades(2, "BOND1", 1);
    StoreTrades(5, "BOND2", 10);
    StoreTrades(1, "BOND3", 20);
    SetCriteria("SYMBOL");
    criteria.series[0] = '\0';
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_bAllSecurities, 1);
    EXPECT_STREQ(criteria.symbol, "BOND1");
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 2u}));
    h.ShowNextTrades();
    EXPECT_STREQ(criteria.symbol, "BOND2");
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{11u, 13u, 10u, 12u}));
    EXPECT_EQ(h.m_Totals.BorrowTrades + h.m_Totals.LendTrades, 5u);
    h.ShowNextTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{14u}));
    h.ShowNextTrades();
    EXPECT_STREQ(criteria.symbol, "BOND3");
    h.ShowNextTrades();
    EXPECT_EQ(h.m_nStatus, 61235);
    h.ShowPreviousTrades();
    EXPECT_STREQ(criteria.symbol, "BOND2");
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{11u, 13u, 10u, 12u}));
}

TEST_F(PrevTradesTest, AllSecuritiesForAnotherUserIsRefused)
{
    SetCriteria("SYMBOL");
    criteria.series[0] = '\0';
    std::strcpy(crit.UserId, "999");
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_nStatus, 65096);
}

TEST_F(PrevTradesTest, AllSecuritiesWithoutTradesIsDataNotAvailable)
{
    SetCriteria("SYMBOL");
    criteria.series[0] = '\0';
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_nStatus, 61231);
}
