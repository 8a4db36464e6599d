// The previous trades helper on the user's own trades in the individual database.
#include "platform/TestClocks.h"
#include "PrevTradesFixture.h"

#include <thread>


// Odd trade numbers are borrowed, even ones lent; a page shows the borrow trades in time order
// before the lend trades.
TEST_F(PrevTradesTest, FirstPageShowsTheFirstFourTradesOfTheContractWithTotalsOfAll)
{
    // The BOND2 trades 20..22 must stay out of both the page and the totals. The page takes the
    // borrow trades 1, 3, 5 and then the first lend trade, 2.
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
    // A local page may still ask the host for market data, but never for the trades themselves.
    EXPECT_TRUE(sent.empty() || Code(sent[0]) == 1140);
}

TEST_F(PrevTradesTest, PagingWalksTheTradesAndStopsAtBothEnds)
{
    // The ten trades form one list, borrow 1, 3, 5, 7, 9 and then lend 2, 4, 6, 8, 10, cut into
    // pages of four: [1 3 5 7], [9 2 4 6], [8 10].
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
    // Previous on the first page sets status 65088 and m_bAtFirst and leaves the page as it is.
    h.ShowPreviousTrades();
    EXPECT_EQ(h.m_nStatus, 65088);
    EXPECT_EQ(h.m_bAtFirst, 1);
}

// The totals shown with each paging key count the trades stored at that moment, whether they
// arrived through this thread or through another one (as the feed stores them).
TEST_F(PrevTradesTest, TotalsFollowTradesStoredBetweenKeys)
{
    // Totals start at borrow 5 trades for 10+30+50+70+90 = 250 and lend 5 trades for 20+40+…+100 =
    // 300. A paging key without new trades leaves them unchanged.
    StoreTrades(10);
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    ASSERT_EQ(h.m_nStatus, 0);
    const auto totals = [&h] {
        return std::vector<double>{double(h.m_Totals.BorrowTrades), double(h.m_Totals.BorrowQty),
                                   double(h.m_Totals.LendTrades), double(h.m_Totals.LendQty)};
    };
    using V = std::vector<double>;
    EXPECT_EQ(totals(), (V{5, 250, 5, 300}));
    h.ShowNextTrades();
    EXPECT_EQ(totals(), (V{5, 250, 5, 300}));
    // Borrow trade 11 (quantity 110) brings borrow to 6 trades and 360 at the next key.
    Store(Trade(11, 1, 660));
    h.ShowFirstTrades();
    EXPECT_EQ(totals(), (V{6, 360, 5, 300}));
    std::thread feed([&] {
        // A thread must open its own database connections before it stores, and release them
        // before join. The lent trade 12 (quantity 120) counts, while the BOND2 trade does not.
        ASSERT_EQ(dbs.OpenIdv(1), 0);
        const ldb_order_info lent = Trade(12, 2, 720);
        EXPECT_EQ(db.AddOrdConOutLDB(&lent, 1), 0);
        const ldb_order_info otherContract = Trade(13, 2, 780, "BOND2");
        EXPECT_EQ(db.AddOrdConOutLDB(&otherContract, 1), 0);
        db.CloseThreadDatabases();
    });
    feed.join();
    h.ShowNextTrades();
    EXPECT_EQ(totals(), (V{6, 360, 6, 420}));
    EXPECT_DOUBLE_EQ(h.m_Totals.LendValue, 420 * 100.5);
}

TEST_F(PrevTradesTest, EndShowsTheLastPageAndHomeTheFirst)
{
    // End shows the last four of the combined list: 4, 6, 8, 10.
    StoreTrades(10);
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    h.ShowLastTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{4u, 6u, 8u, 10u}));
    h.ShowPreviousTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{5u, 7u, 9u, 2u})) << "back across to the borrow trades";
    // Before 5 there remain only 1 and 3, fewer than a page. Previous therefore shows the first
    // page rather than a short one.
    h.ShowPreviousTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 3u, 5u, 7u})) << "fewer than a page before: the first page";
    h.ShowLastTrades();
    h.ShowFirstTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 3u, 5u, 7u}));
}

TEST_F(PrevTradesTest, ShortContractKeepsItsPageOnEndAndReportsEndOfList)
{
    // All three trades fit on one page, so End keeps that page and Next reports status 61235.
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
    // The value is stored into the trade's book_group, which is the field the helper filters on
    // for market type.
    int16_t marketType;
    bool shown;
};

class PrevTradesFilterTest : public PrevTradesTest, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(PrevTradesFilterTest, RecordsOutsideTheFilterAreNeitherShownNorCounted)
{
    const FilterCase c = GetParam();
    // Trades 1 and 3 always pass the filter. Only the lend trade 2 carries the tested account,
    // state and market type, so it alone decides the page's tail and the lend total.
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

// State 12 passes like the default 11, and state 2 does not. Account AC2 against AC1 fails, and
// book_group 2 fails.
INSTANTIATE_TEST_SUITE_P(Cases, PrevTradesFilterTest,
                         ::testing::Values(FilterCase{"same", "AC1", 12, 1, true},
                                           FilterCase{"otherAccount", "AC2", 11, 1, false},
                                           FilterCase{"orderState", "AC1", 2, 1, false},
                                           FilterCase{"otherMarketType", "AC1", 11, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrevTradesTest, AccountAllPassesEveryAccount)
{
    // With account ALL, trades of AC1 and ZZ9 both appear, borrow before lend.
    Store(Trade(1, 1, 60, "BOND1", "AC1"));
    Store(Trade(2, 2, 120, "BOND1", "ZZ9"));
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 2u}));
}

TEST_F(PrevTradesTest, TradesOutsideTheTimeWindowAreNeitherShownNorCounted)
{
    // The clock is fixed at 01:00 so that the window lies in the past.
    StoreTrades(5); // at 00:01 .. 00:05
    kztest::FixWallClock([] { return UtilTime::HostToUnix(int64_t(kDay) + 3600) * 1000; });
    crit.StartTime = kDay + 60;
    crit.EndTime = kDay + 300;
    auto h = MakeHelper();
    // Trades exactly at the start (trade 1 at 60 s) and at the end (trade 5 at 300 s) are left
    // out. Only trades 2, 3 and 4 remain, with borrow trade 3 first.
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_nStatus, 0);
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{3u, 2u, 4u}));
    EXPECT_EQ(h.m_Totals.BorrowTrades + h.m_Totals.LendTrades, 3u);
}

struct TimeCase
{
    const char* name;
    // The value -1 becomes 0 in the criteria, which the helper treats as no time given.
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
    // With the clock fixed at noon, the case whose start is 13:00 starts after now.
    kztest::FixWallClock([] { return UtilTime::HostToUnix(int64_t(kDay) + 12 * 3600) * 1000; }); // noon, exchange time
    crit.StartTime = c.start < 0 ? 0 : kDay + c.start;
    crit.EndTime = c.end < 0 ? 0 : kDay + c.end;
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_nStatus, c.status);
}

// Each mistake gets its own status. Valid start and end times in the past load with 0.
INSTANTIATE_TEST_SUITE_P(Cases, PrevTradesTimeTest,
                         ::testing::Values(TimeCase{"startWithoutEnd", 36000, -1, 65271},
                                           TimeCase{"endWithoutStart", -1, 36000, 65279},
                                           TimeCase{"startAfterNow", 13 * 3600, 14 * 3600, 65278},
                                           TimeCase{"endBeforeStart", 36000, 30000, 65095},
                                           TimeCase{"valid", 36000, 40000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrevTradesTest, UnknownContractIsAnInvalidSecurity)
{
    // The symbol matches no stored security, and the helper stops with 61713 before reading any
    // trades.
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
    // Symbol "SYMBOL" with an empty series asks for all securities. The helper writes the contract
    // it is showing into criteria.symbol.
    SetCriteria("SYMBOL");
    criteria.series[0] = '\0';
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_bAllSecurities, 1);
    EXPECT_STREQ(criteria.symbol, "BOND1");
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1u, 2u}));
    h.ShowNextTrades();
    EXPECT_STREQ(criteria.symbol, "BOND2");
    // BOND2's trades 10..14 give borrow 11 and 13, then lend 10, 12 and 14. The first page is four
    // of them, and 14 is left alone on the next.
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{11u, 13u, 10u, 12u}));
    EXPECT_EQ(h.m_Totals.BorrowTrades + h.m_Totals.LendTrades, 5u);
    h.ShowNextTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{14u}));
    h.ShowNextTrades();
    EXPECT_STREQ(criteria.symbol, "BOND3");
    // Next on BOND3's only page finds no following contract and reports 61235.
    h.ShowNextTrades();
    EXPECT_EQ(h.m_nStatus, 61235);
    // Previous crosses back to BOND2 and shows its first page, not the page holding 14.
    h.ShowPreviousTrades();
    EXPECT_STREQ(criteria.symbol, "BOND2");
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{11u, 13u, 10u, 12u}));
}

TEST_F(PrevTradesTest, AllSecuritiesForAnotherUserIsRefused)
{
    SetCriteria("SYMBOL");
    criteria.series[0] = '\0';
    // All securities is allowed only for the session's own user (202). User 999 gets 65096.
    std::strcpy(crit.UserId, "999");
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_nStatus, 65096);
}

TEST_F(PrevTradesTest, AllSecuritiesWithoutTradesIsDataNotAvailable)
{
    // Without any stored trade, the all-securities walk finds nothing and reports 61231.
    SetCriteria("SYMBOL");
    criteria.series[0] = '\0';
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_nStatus, 61231);
}

// A dealer who gives a series but no symbol is shown the trades of the instrument's first
// contract from "A" on, the first one with a trade the terms take; paging then crosses to the
// following contracts, Home goes back to the first and End to the last.
TEST_F(PrevTradesTest, NoSymbolSearchesFromTheFirstContractAndPagesAcrossTheContracts)
{
    // BOND1's only trade is of another market type: no trade of these terms.
    ldb_order_info other = Trade(5, 1, 300, "BOND1");
    other.book_group = 2;
    Store(other);
    StoreTrades(5, "BOND2", 20);
    StoreTrades(2, "BOND3", 30);
    // An empty symbol from the default session, a dealer reading his own trades, starts the search
    // from "A".
    SetCriteria("");
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_nStatus, 0);
    EXPECT_EQ(h.m_bAllSecurities, 0);
    EXPECT_EQ(h.m_bSearchFromA, 1);
    EXPECT_EQ(h.m_bFromRecord, 0) << "cleared once the search found its trade";
    EXPECT_EQ(h.m_bForward, 1);
    EXPECT_STREQ(criteria.symbol, "BOND2");
    EXPECT_STREQ(criteria.series, "GS");
    EXPECT_STREQ(criteria.settlementDate, kExpiry);
    EXPECT_EQ(std::string(h.m_szSecurity + 9), "BOND2") << "the security line names the contract found";
    // BOND2's trades 20..24 page as borrow 21 and 23, then lend 20 and 22. The five trades are
    // counted, and the market data asked is for token 78.
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{21u, 23u, 20u, 22u}));
    EXPECT_EQ(h.m_Totals.BorrowTrades + h.m_Totals.LendTrades, 5u);
    EXPECT_EQ(h.MarketToken(), 78u) << "market data of the contract found";
    EXPECT_EQ(h.FirstRow().TradeNo, 21u);

    // End goes to the last contract with trades of the terms, BOND3. Its trades 30 and 31 show as
    // borrow 31 and then lend 30.
    h.ShowLastTrades();
    EXPECT_STREQ(criteria.symbol, "BOND3");
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{31u, 30u}));
    h.ShowPreviousTrades();
    EXPECT_EQ(h.m_nStatus, 65088) << "the last contract's only page is its first";

    h.ShowFirstTrades();
    EXPECT_STREQ(criteria.symbol, "BOND2");
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{21u, 23u, 20u, 22u}));
    h.ShowNextTrades();
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{24u}));
    h.ShowNextTrades();
    EXPECT_STREQ(criteria.symbol, "BOND3");
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{31u, 30u}));
    h.ShowNextTrades();
    EXPECT_EQ(h.m_nStatus, 61235);
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{31u, 30u}));
    for (const auto& m : sent)
        EXPECT_EQ(Code(m), 1140) << "the pages were read locally; only market data may be asked";
}

// The search finds no trade of these terms: "Invalid Combination Of terms", an empty page and
// nothing asked of the host.
TEST_F(PrevTradesTest, NoSymbolWithoutATradeOfTheTermsIsAnInvalidCombination)
{
    struct Case {
        const char* name;
        bool trades;
        const char* account;
    };
    // The first case stores no trades. The second stores BOND2 trades of account AC1 and asks for
    // AC9, so no trade matches. sent is cleared each time so that each case checks only its own
    // posts.
    for (const Case c : {Case{"no trades", false, "ALL"}, Case{"another account", true, "AC9"}}) {
        SCOPED_TRACE(c.name);
        if (c.trades)
            StoreTrades(3, "BOND2", 40);
        SetCriteria("");
        std::strcpy(crit.Account, c.account);
        sent.clear();
        auto h = MakeHelper();
        h.LoadTrades(crit, 0);
        EXPECT_EQ(h.m_nStatus, 65097);
        EXPECT_EQ(h.m_nRows, 0);
        EXPECT_EQ(h.m_bFromRecord, 0);
        EXPECT_TRUE(sent.empty());
    }
}

// Only a dealer reading the own trades searches from "A": for the others an empty symbol names
// no security.
TEST_F(PrevTradesTest, NoSymbolIsAnInvalidSecurityForOtherUsers)
{
    StoreTrades(3, "BOND2", 20);
    struct Case {
        int32_t userType;
        int32_t managerType;
    };
    // User types 4, 5 and 1, and manager type 1, all take the empty symbol as no security.
    for (const Case c : {Case{4, 0}, Case{5, 0}, Case{0, 1}, Case{1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.userType << "/" << c.managerType);
        session.userType = c.userType;
        session.managerType = c.managerType;
        SetCriteria("");
        auto h = MakeHelper();
        h.LoadTrades(crit, 0);
        EXPECT_EQ(h.m_nStatus, 61713);
        EXPECT_EQ(h.m_bSearchFromA, 0);
        EXPECT_EQ(h.m_nRows, 0);
    }
}
