// The helper's requests answered by the test host's activity log service, as over the connection.
#include "ActivityLogFixture.h"

#include "ActivityLogService.h"

class ActivityLogServiceTest : public ActivityLogTest
{
protected:
    void SetUp() override
    {
        ActivityLogTest::SetUp();
        // User type 3 gives host mode. The seven activities for kToken alternate side by order
        // number, are priced 1000 plus the number, and are keyed K1 to K7.
        session.userType = 3;
        for (int i = 1; i <= 7; ++i)
        {
            testhost::ActivityLogService::Activity a;
            a.userId = 202;
            a.orderNo = i;
            a.buySell = i % 2 ? 1 : 2;
            a.qty = 10;
            a.price = 1000 + i;
            a.terms = 16;
            a.time = uint32_t(i * 10);
            a.key = "K" + std::to_string(i);
            service.AddActivity(kToken, a);
        }
    }

    // Hands the request last sent to the service and its answer back to the helper.
    int Answer(CActivityLogHelperCM& helper)
    {
        testhost::ReceivedRequest request;
        request.message = sent.back();
        request.code = 1050;
        // Exactly one reply block is expected. An empty list returns -2, apart from the 0, 1 and
        // kReplyDropped the helper gives here.
        const auto replies = service.OnRequest(request);
        EXPECT_EQ(replies.size(), 1u);
        return replies.empty() ? -2 : helper.ProcessReply(replies[0].data(), replies[0].size());
    }

    testhost::ActivityLogService service;
};

TEST_F(ActivityLogServiceTest, PagesComeFromTheHost)
{
    auto h = MakeHelper();
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    ASSERT_EQ(h.m_bLocal, 0);
    ASSERT_EQ(Answer(h), 0);
    EXPECT_EQ(Numbers(h), (Numbers_t{1, 2, 3, 4}));
    EXPECT_EQ(h.m_Rows[0].price, 1001);
    EXPECT_EQ(h.m_Rows[0].terms, 16);
    const struct
    {
        int direction;
        Numbers_t rows;
    } steps[] = {{2, {5, 6, 7}}, {2, {}}, {3, {1, 2, 3, 4}}, {4, {4, 5, 6, 7}}, {1, {1, 2, 3}}};
    // A second down past the end gives an empty page. Up from the last page, 4 to 7, gives only
    // the three before it, where local mode shows the first four again.
    for (const auto& s : steps)
    {
        const std::size_t before = sent.size();
        h.RequestPage(s.direction);
        ASSERT_EQ(sent.size(), before + 1) << s.direction;
        ASSERT_EQ(Answer(h), 0) << s.direction;
        EXPECT_EQ(Numbers(h), s.rows) << s.direction;
    }
}

TEST_F(ActivityLogServiceTest, LyingCountAndUnknownContractShowNoPage)
{
    auto h = MakeHelper();
    // The service claims six records but carries four, so the first reply is dropped and no page
    // is set.
    service.LieAboutCountOnce(6); // four records carried
    ASSERT_EQ(h.StartInquiry(&criteria), 0);
    EXPECT_EQ(Answer(h), CActivityLogHelperCM::kReplyDropped);
    EXPECT_EQ(h.m_nRowCount, -1);

    // Token 150099 has no activity at the service; its error reply is read as 1 with the text cut
    // at the full stop.
    AddSecurity("BOND2", 150099);
    SetCriteria("BOND2", "ALL");
    auto other = MakeHelper();
    ASSERT_EQ(other.StartInquiry(&criteria), 0);
    EXPECT_EQ(Answer(other), 1);
    EXPECT_EQ(other.m_strError, "Invalid contract.");
}
