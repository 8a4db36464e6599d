// The model's requests answered by the test host's inquiry service, as over the connection.
#include "OutstandingOrdersFixture.h"

#include "InquiryService.h"

using V = std::vector<double>;

// The service holds nine buy orders, numbered 1 to 9 with prices 9990 down to 9910 and quantity 10
// each, and one sell order, 101, with quantity 7; this gives the totals of 90 and 7 that are
// checked below.
class OutstandingOrdersServiceTest : public OutstandingOrdersTest
{
protected:
    void SetUp() override
    {
        OutstandingOrdersTest::SetUp();
        session.userType = 3;
        SetCriteria("BOND1", "Regular Lot");
        for (int i = 1; i <= 9; ++i)
            service.AddOrder(77, {double(i), 1, 1, 10000 - i * 10, 10, uint32_t(i), 555, 1, "AC1", ""});
        service.AddOrder(77, {101, 2, 1, 20000, 7, 1, 555, 2, "AC2", "RP"});
    }

    // Hands the request last sent to the service and its answer back to the model.
    int Answer(COSOrdersZORA& model, OO_DISPLAY_PAGE& page)
    {
        testhost::ReceivedRequest request;
        request.message = sent.back();
        // Replays the model's last sent message as transaction 1040 and expects exactly one reply
        // block.
        request.code = 1040;
        const auto replies = service.OnRequest(request);
        EXPECT_EQ(replies.size(), 1u);
        int status = 0;
        char text[129] = {};
        model.OnOrdersReply(replies[0].data(), replies[0].size(), &status, &page, text);
        return status;
    }

    testhost::InquiryService service;
};

TEST_F(OutstandingOrdersServiceTest, PagesComeFromTheHost)
{
    auto model = MakeModel();
    OO_DISPLAY_PAGE page{};
    int status = 0;
    // A return of 1 with status -1 means the request went out and the page waits for Answer.
    ASSERT_EQ(model.LoadOrders(&ref, &status, &page), 1);
    ASSERT_EQ(status, -1);
    ASSERT_EQ(Answer(model, page), 0);
    EXPECT_EQ(Numbers(page.BuyRows, page.BuyCount), (V{1, 2, 3, 4}));
    EXPECT_EQ(Numbers(page.SellRows, page.SellCount), (V{101}));
    EXPECT_EQ(page.TotalBuyQty, 90);
    EXPECT_EQ(page.TotalSellQty, 7);
    EXPECT_EQ(page.BuyRows[0].Price, 9990);

    struct Step
    {
        int key;
        V buy;
        int status;
    } steps[] = {{34, {5, 6, 7, 8}, 0}, {34, {9}, 0}, {34, {}, 61235}, {36, {1, 2, 3, 4}, 0}, {35, {6, 7, 8, 9}, 0},
                 {33, {2, 3, 4, 5}, 0}};
    for (const auto& s : steps)
    {
        int st = 0, newSecurity = 0;
        OO_DISPLAY_PAGE p{};
        model.OnNavigationKey(s.key, &p, &newSecurity, &st, &ref);
        ASSERT_EQ(st, -1) << s.key;
        EXPECT_EQ(Answer(model, p), s.status) << s.key;
        // A non-zero status carries no rows to compare.
        if (s.status == 0)
            EXPECT_EQ(Numbers(p.BuyRows, p.BuyCount), s.buy) << s.key;
    }
}

TEST_F(OutstandingOrdersServiceTest, LyingCountsAndUnknownContractsShowNoPage)
{
    auto model = MakeModel();
    OO_DISPLAY_PAGE page{};
    int status = 0;
    // The next reply misstates its counts, so the model drops it: status 0, yet nothing on the
    // page is filled.
    service.LieAboutCountsOnce(40, 1);
    ASSERT_EQ(model.LoadOrders(&ref, &status, &page), 1);
    OO_DISPLAY_PAGE lied{};
    EXPECT_EQ(Answer(model, lied), 0);
    EXPECT_EQ(lied.Filled, 0u);
    // Home after the dropped reply is asked afresh and answered.
    int st = 0, newSecurity = 0;
    model.OnNavigationKey(36, &page, &newSecurity, &st, &ref);
    ASSERT_EQ(st, -1);
    OO_DISPLAY_PAGE good{};
    EXPECT_EQ(Answer(model, good), 0);
    EXPECT_EQ(good.BuyCount, 4);

    AddSecurity("BOND9", 99);
    SetCriteria("BOND9", "Regular Lot");
    auto other = MakeModel();
    ASSERT_EQ(other.LoadOrders(&ref, &status, &page), 1);
    testhost::ReceivedRequest request;
    request.message = sent.back();
    const auto replies = service.OnRequest(request);
    char text[129] = {};
    other.OnOrdersReply(replies[0].data(), replies[0].size(), &status, &page, text);
    // The BOND9 reply leaves status at -1 and sets the message text instead of a page.
    EXPECT_EQ(status, -1);
    EXPECT_STREQ(text, "Invalid contract.");
}
