#include "OutstandingOrdersFixture.h"

#include <thread>
#include <utility>

using V = std::vector<double>;

namespace
{
struct Step
{
    int key;
    V buy;
    V sell;
    int status;
};
} // namespace

// Nine buy orders (order 1 the best price) and two sell orders: the pages move four rows at a
// time per side, a short page before the first one shows the first page again, and both ends say so.
TEST_F(OutstandingOrdersTest, LocalPagesWalkBothSidesInPriceOrder)
{
    for (int i = 1; i <= 9; ++i)
        Store(Order(i, 1, 10000 - i * 10));
    Store(Order(101, 2, 20000));
    Store(Order(102, 2, 20010));
    auto model = MakeModel();
    OO_DISPLAY_PAGE page{};
    int status = 0;
    ASSERT_EQ(model.LoadOrders(&ref, &status, &page), 1);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(model.IsHostMode());
    EXPECT_EQ(Numbers(page.BuyRows, page.BuyCount), (V{1, 2, 3, 4}));
    EXPECT_EQ(Numbers(page.SellRows, page.SellCount), (V{101, 102}));
    EXPECT_EQ(page.TotalBuyQty, 900);
    EXPECT_EQ(page.TotalSellQty, 200);
    EXPECT_EQ(page.BuyRows[0].Price, 9990);
    EXPECT_STREQ(page.BuyRows[0].PriceText, "     99.90");
    EXPECT_STREQ(page.HeaderText, "ZORINS\tBOND1\tGS\t25DEC2027\t\t\t");

    const Step steps[] = {
        {34, {5, 6, 7, 8}, {}, 0},
        {34, {9}, {}, 0},
        {34, {}, {}, 61235},
        {35, {}, {}, 61235},
        {36, {1, 2, 3, 4}, {101, 102}, 0},
        {35, {6, 7, 8, 9}, {101, 102}, 0},
        {33, {2, 3, 4, 5}, {}, 0},
        {33, {1, 2, 3, 4}, {}, 0},
        {33, {}, {}, 65088},
        {36, {}, {}, 65088},
        {35, {6, 7, 8, 9}, {101, 102}, 0},
    };
    int n = 0;
    for (const auto& s : steps)
    {
        OO_DISPLAY_PAGE p{};
        int st = 0, newSecurity = 0;
        model.OnNavigationKey(s.key, &p, &newSecurity, &st, &ref);
        EXPECT_EQ(Numbers(p.BuyRows, p.BuyCount), s.buy) << "step " << n;
        EXPECT_EQ(Numbers(p.SellRows, p.SellCount), s.sell) << "step " << n;
        EXPECT_EQ(st, s.status) << "step " << n;
        EXPECT_EQ(newSecurity, 0);
        EXPECT_EQ(p.TotalBuyQty, 900) << "step " << n;
        ++n;
    }
}

// Regular Lot with the join flag: Special Terms orders follow the Regular Lot ones of the same side
// and count in the totals. Finished orders, another account's orders and other contracts never
// show or count.
TEST_F(OutstandingOrdersTest, BookJoinAndFiltersDecideRowsAndTotals)
{
    AddSecurity("BOND2", 78);
    Store(Order(1, 1, 5000, 1));
    Store(Order(2, 1, 5100, 2));
    Store(Order(3, 2, 6000, 1));
    Store(Order(4, 2, 5900, 2));
    ldb_order_info finished = Order(5, 1, 5200, 1);
    finished.state = 4;
    Store(finished);
    ldb_order_info otherAccount = Order(6, 2, 6100, 1);
    std::strcpy(otherAccount.account, "AC2");
    Store(otherAccount);
    Store(Order(7, 1, 5300, 1, "BOND2"));
    Store(Order(8, 1, 4000, 3));

    struct Case
    {
        int join;
        const char* book;
        V buy;
        V sell;
        double totalBuy;
        double totalSell;
    } cases[] = {
        {1, "Regular Lot", {1, 2}, {3, 4}, 200, 200},
        {0, "Regular Lot", {1}, {3}, 100, 100},
        {0, "Special Terms", {2}, {4}, 100, 100},
    };
    std::strcpy(ref.Account, "AC1");
    for (const auto& c : cases)
    {
        session.joinSpecialTerms = c.join;
        SetCriteria("BOND1", c.book);
        auto model = MakeModel();
        OO_DISPLAY_PAGE page{};
        int status = 0;
        ASSERT_EQ(model.LoadOrders(&ref, &status, &page), 1) << c.book;
        EXPECT_EQ(Numbers(page.BuyRows, page.BuyCount), c.buy) << c.book << c.join;
        EXPECT_EQ(Numbers(page.SellRows, page.SellCount), c.sell) << c.book << c.join;
        EXPECT_EQ(page.TotalBuyQty, c.totalBuy) << c.book << c.join;
        EXPECT_EQ(page.TotalSellQty, c.totalSell) << c.book << c.join;
        EXPECT_STREQ(page.BuyRows[0].BookText, c.buy[0] == 1 ? "RL" : "") << c.book;
    }
    // With all books, the end of the list is found from either end in both directions.
    session.joinSpecialTerms = 0;
    SetCriteria("BOND1", "ALL");
    std::strcpy(ref.Account, " ");
    auto model = MakeModel();
    OO_DISPLAY_PAGE page{};
    int status = 0;
    ASSERT_EQ(model.LoadOrders(&ref, &status, &page), 1);
    EXPECT_EQ(Numbers(page.BuyRows, page.BuyCount), (V{1, 2, 8}));
    EXPECT_EQ(Numbers(page.SellRows, page.SellCount), (V{3, 6, 4}));
    EXPECT_EQ(page.TotalBuyQty, 300);
    EXPECT_EQ(page.TotalSellQty, 300);
    // Both sides fit one page, so it is also the last one.
    OO_DISPLAY_PAGE last{};
    int newSecurity = 0;
    model.OnNavigationKey(35, &last, &newSecurity, &status, &ref);
    EXPECT_EQ(status, 61235);
    EXPECT_EQ(last.TotalBuyQty, 300);
}

// The pending totals shown with each paging key are those of the orders stored at that moment,
// whether the orders arrived through this thread or through another one (as the feed stores
// them), and those of the account the key is given.
TEST_F(OutstandingOrdersTest, TotalsFollowOrdersStoredBetweenKeys)
{
    for (int i = 1; i <= 6; ++i)
        Store(Order(i, 1, 10000 - i * 10));
    Store(Order(101, 2, 20000));
    auto model = MakeModel();
    OO_DISPLAY_PAGE page{};
    int status = 0;
    ASSERT_EQ(model.LoadOrders(&ref, &status, &page), 1);
    const auto key = [&](int k) {
        OO_DISPLAY_PAGE p{};
        int st = 0, newSecurity = 0;
        model.OnNavigationKey(k, &p, &newSecurity, &st, &ref);
        return std::pair<double, double>{p.TotalBuyQty, p.TotalSellQty};
    };
    using T = std::pair<double, double>;
    EXPECT_EQ(key(34), (T{600, 100}));
    EXPECT_EQ(key(36), (T{600, 100}));
    Store(Order(7, 1, 9000));
    EXPECT_EQ(key(34), (T{700, 100}));
    std::thread feed([&] {
        ASSERT_EQ(dbs.OpenIdv(1), 0);
        ldb_order_info sell = Order(102, 2, 20010);
        sell.qty_remaining = 50;
        EXPECT_EQ(db.AddOrdConOutLDB(&sell, 1), 0);
        ldb_order_info otherAccount = Order(103, 2, 20020);
        std::strcpy(otherAccount.account, "AC2");
        EXPECT_EQ(db.AddOrdConOutLDB(&otherAccount, 1), 0);
        db.CloseThreadDatabases();
    });
    feed.join();
    EXPECT_EQ(key(36), (T{700, 250}));
    EXPECT_EQ(key(35), (T{700, 250}));
    std::strcpy(ref.Account, "AC2");
    EXPECT_EQ(key(36), (T{0, 100}));
    std::strcpy(ref.Account, " ");
    EXPECT_EQ(key(36), (T{700, 250}));
}

TEST_F(OutstandingOrdersTest, PriceTextFollowsBookAndMarketFlag)
{
    struct Case
    {
        int16_t book;
        int32_t price;
        int32_t trigger;
        char flag;
        const char* text;
    } cases[] = {
        {7, 0, 0, '0', "ATA"},          {1, 1234, 0, '1', "ATO"},         {1, 0, 0, '2', "Market"},
        {3, 0, 4550, '2', "     45.50"}, {1, 100000000, 0, '0', "***"}, {1, 250, 0, '0', "      2.50"},
    };
    for (const auto& c : cases)
    {
        RECORD_DATA row{};
        row.Book = c.book;
        row.Price = c.price;
        row.TriggerPrice = c.trigger;
        row.MarketFlag = c.flag;
        COSOrdersZORA::SetPriceText(row);
        EXPECT_STREQ(row.PriceText, c.text) << c.book << " " << c.price;
    }
}

// No symbol: paging past either end of a contract moves to the neighbouring contract with open
// orders and writes it into the criteria.
TEST_F(OutstandingOrdersTest, AllSecuritiesMovesBetweenContracts)
{
    AddSecurity("BOND2", 78);
    Store(Order(1, 1, 5000, 1, "BOND1"));
    Store(Order(2, 2, 5000, 1, "BOND2"));
    SetCriteria("", "ALL");
    auto model = MakeModel();
    OO_DISPLAY_PAGE page{};
    int status = 0;
    ASSERT_EQ(model.LoadOrders(&ref, &status, &page), 1);
    EXPECT_TRUE(model.IsAllSecurities());
    EXPECT_STREQ(criteria.symbol, "BOND1");
    EXPECT_EQ(Numbers(page.BuyRows, page.BuyCount), (V{1}));

    OO_DISPLAY_PAGE next{};
    int newSecurity = 0;
    model.OnNavigationKey(34, &next, &newSecurity, &status, &ref);
    EXPECT_EQ(newSecurity, 1);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(criteria.symbol, "BOND2");
    EXPECT_STREQ(criteria.settlementDate, kExpiry);
    EXPECT_EQ(next.Filled, 1u);
    EXPECT_EQ(Numbers(next.SellRows, next.SellCount), (V{2}));

    OO_DISPLAY_PAGE end{};
    newSecurity = 0;
    model.OnNavigationKey(34, &end, &newSecurity, &status, &ref);
    EXPECT_EQ(status, 61235);
    EXPECT_STREQ(criteria.symbol, "BOND2");

    OO_DISPLAY_PAGE back{};
    model.OnNavigationKey(33, &back, &newSecurity, &status, &ref);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(criteria.symbol, "BOND1");
    EXPECT_EQ(Numbers(back.BuyRows, back.BuyCount), (V{1}));
}

TEST_F(OutstandingOrdersTest, LoadRefusesWhatItCannotShow)
{
    struct Case
    {
        const char* symbol;
        const char* date;
        uint32_t user;
        int status;
    } cases[] = {
        {"SYMBOL", kExpiry, 202, 10060},
        {"BOND1", "DDMMMYYYY", 202, 10060},
        {"NOSUCH", kExpiry, 202, 10060},
        {"", kExpiry, 999, 65089},
        {"", kExpiry, 202, 65090},
    };
    for (const auto& c : cases)
    {
        SetCriteria(c.symbol, "ALL");
        std::strcpy(criteria.settlementDate, c.date);
        ref.UserId = c.user;
        auto model = MakeModel();
        OO_DISPLAY_PAGE page{};
        int status = 0;
        EXPECT_EQ(model.LoadOrders(&ref, &status, &page), 0) << c.symbol;
        EXPECT_EQ(status, c.status) << c.symbol;
        EXPECT_TRUE(sent.empty());
    }
}
