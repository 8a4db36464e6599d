// The previous trades helper asking the host: requests 1060 and 1140.
#include "PrevTradesFixture.h"

#include "InquiryService.h"

// A manager (managerType 1) is never shown the database: LoadTrades posts request 1060 and waits,
// with status -1 and a pending request. The 84-byte request carries, big-endian, token 77 at 38, 1
// at 42, member id at 44, branch 3 at 50, user 202 at 52, the account blank-padded to ten bytes at
// 56, and the paging direction at 82.
TEST_F(PrevTradesTest, ManagerAsksTheHostForTheFirstPage)
{
    session.managerType = 1;
    std::strcpy(crit.Account, "CL7");
    crit.EndTime = 0;
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_nStatus, -1);
    EXPECT_EQ(h.m_bRequestPending, 1);
    ASSERT_EQ(sent.size(), 1u);
    const auto& r = sent[0];
    ASSERT_EQ(r.size(), 84u);
    EXPECT_EQ(Code(r), 1060);
    EXPECT_EQ(hostmsg::LoadBE<uint32_t>(r.data() + 38), 77u);
    EXPECT_EQ(hostmsg::LoadBE<uint16_t>(r.data() + 42), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 44), 5), "M0001");
    EXPECT_EQ(hostmsg::LoadBE<uint16_t>(r.data() + 50), 3u);
    EXPECT_EQ(hostmsg::LoadBE<uint32_t>(r.data() + 52), 202u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 56), 10), "CL7       ");
    EXPECT_EQ(r[82], 0) << "the first page writes no direction";
}

// For the account PRO the trading member id is sent in the account field. Its trailing blanks are
// padded out to ten bytes.
TEST_F(PrevTradesTest, ProAccountSendsTheTradingMemberId)
{
    session.managerType = 1;
    std::strcpy(crit.TradingMemberId, "M01  ");
    std::strcpy(crit.Account, "PRO");
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].data() + 56), 10), "M01       ");
}

// SetUp leaves crit.Account at "ALL", and the host receives ten blanks instead.
TEST_F(PrevTradesTest, AccountAllIsSentAsBlanks)
{
    session.managerType = 1;
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].data() + 56), 10), std::string(10, ' '));
}

TEST_F(PrevTradesTest, HostPagingSendsDirectionAndTheRowTag)
{
    // userType 1 also pages through the host. No reply arrives here, so the test fills two rows by
    // hand, as the window would after one.
    session.userType = 1;
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    // The window copies a reply page into the helper.
    h.m_nRows = 2;
    std::memcpy(h.m_Page[0].HostTag, "TAGFIRST", 8);
    h.m_Page[0].Side = 1;
    std::memcpy(h.m_Page[1].HostTag, "TAG_LAST", 8);
    h.m_Page[1].Side = 0;
    h.ShowNextTrades();
    h.ShowPreviousTrades();
    h.ShowFirstTrades();
    h.ShowLastTrades();
    // Each paging key posts a new 1060, which makes five in all. Next sends 'D' with the last
    // row's tag and side. Previous sends 'U' with the first row's. Home sends 'H' and End sends
    // 'E'.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[1][82], 'D');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[1].data() + 72), 8), "TAG_LAST");
    EXPECT_EQ(hostmsg::LoadBE<uint16_t>(sent[1].data() + 80), 2u) << "side 0 is sent as 2";
    EXPECT_EQ(sent[2][82], 'U');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[2].data() + 72), 8), "TAGFIRST");
    EXPECT_EQ(hostmsg::LoadBE<uint16_t>(sent[2].data() + 80), 1u);
    EXPECT_EQ(sent[3][82], 'H');
    EXPECT_EQ(sent[4][82], 'E');
}

TEST_F(PrevTradesTest, FailedPostIsReportedAndLeavesNoRequestPending)
{
    // Only a host request can fail to post, so the test makes the user a manager first.
    session.managerType = 1;
    postWorks = false;
    auto h = MakeHelper();
    // A refused post sets status 65109 and leaves no request pending, so a stray reply later is
    // not taken as an answer.
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_nStatus, 65109);
    EXPECT_EQ(h.m_bRequestPending, 0);
}

// The default session reads the page locally. Once the contract has a trade, the helper asks
// market data with a 46-byte 1140 that carries the token and 1, and it keeps the token for the
// market reply.
TEST_F(PrevTradesTest, MissingMarketDataIsAskedWithRequest1140)
{
    StoreTrades(1);
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 46u);
    EXPECT_EQ(Code(sent[0]), 1140);
    EXPECT_EQ(hostmsg::LoadBE<uint32_t>(sent[0].data() + 38), 77u);
    EXPECT_EQ(hostmsg::LoadBE<uint16_t>(sent[0].data() + 42), 1u);
    EXPECT_EQ(h.MarketToken(), 77u);
    EXPECT_EQ(h.m_bRequestPending, 1);
}

// The service holds nine trades of token 77. Odd numbers are side 1, quantity is 10*i and the time
// is 5000+i. userType 1 sends every page to it.
class PrevTradesServiceTest : public PrevTradesTest
{
protected:
    void SetUp() override
    {
        PrevTradesTest::SetUp();
        session.userType = 1;
        for (uint32_t i = 1; i <= 9; ++i)
            service.AddTrade(77, {1000.0 + i, int16_t(i % 2 ? 1 : 2), 1, i, 10 * i, 10050, 5000 + i, "RP"});
    }

    // Hands the request last sent to the service and its answer back to the helper.
    bool Answer(CZORAPrevTrd& h)
    {
        testhost::ReceivedRequest request;
        request.message = sent.back();
        // The code chooses the service handler and the helper method, so a 1140 goes to the
        // market-data path.
        request.code = Code(sent.back());
        const auto replies =
            request.code == 1060 ? service.OnTradesRequest(request) : service.OnMarketRequest(request);
        EXPECT_EQ(replies.size(), 1u);
        return request.code == 1060 ? h.OnTradesReply(replies[0].data(), replies[0].size())
                                    : h.OnMarketReply(replies[0].data(), replies[0].size());
    }

    testhost::InquiryService service;
};

// The host's first page is 1..4 in trade-number order. The totals cover all nine: five side-1
// trades (1, 3, 5, 7, 9), lend quantity 20+40+60+80 = 200, last quantity 90 (trade 9) and total
// quantity 10+20+…+90 = 450.
TEST_F(PrevTradesServiceTest, PagesComeFromTheHost)
{
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    ASSERT_EQ(h.m_nStatus, -1);
    ASSERT_TRUE(Answer(h));
    EXPECT_EQ(h.m_nStatus, 0);
    EXPECT_EQ(h.m_bRequestPending, 0);
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(h.m_Totals.BorrowTrades, 5u);
    EXPECT_EQ(h.m_Totals.LendQty, 200u);
    EXPECT_DOUBLE_EQ(h.m_Totals.LendAverage, 100.5);
    EXPECT_EQ(h.LastTradedQty(), 90u);
    EXPECT_EQ(h.TotalTradedQty(), 450u);
    EXPECT_STREQ(h.m_Page[0].RecallRepay, "RP");

    struct Step
    {
        void (CZORAPrevTrd::*key)();
        std::vector<uint32_t> rows;
        int status;
    } steps[] = {{&CZORAPrevTrd::ShowNextTrades, {5, 6, 7, 8}, 0},
                 {&CZORAPrevTrd::ShowNextTrades, {9}, 0},
                 {&CZORAPrevTrd::ShowNextTrades, {9}, 61235},
                 {&CZORAPrevTrd::ShowFirstTrades, {1, 2, 3, 4}, 0},
                 {&CZORAPrevTrd::ShowLastTrades, {6, 7, 8, 9}, 0},
                 {&CZORAPrevTrd::ShowPreviousTrades, {2, 3, 4, 5}, 0}};
    // Next past 9 keeps the page with status 61235. End shows the last four (6..9). Previous from
    // 6 shows the four before it (2..5).
    for (const auto& s : steps)
    {
        (h.*s.key)();
        ASSERT_TRUE(Answer(h));
        EXPECT_EQ(Numbers(h), s.rows);
        EXPECT_EQ(h.m_nStatus, s.status);
    }
}

// A reply is a 92-byte header with the record count as a big-endian 16-bit value at 90, followed
// by 44-byte records. Here the count says 30 but only two records fit in the bytes, and the helper
// takes those two.
TEST_F(PrevTradesServiceTest, ReplyCountBeyondTheReceivedBytesIsCut)
{
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    testhost::ReceivedRequest request;
    request.message = sent.back();
    auto reply = service.OnTradesRequest(request).at(0);
    // Claims 30 records but carries two.
    reply.resize(92 + 2 * 44);
    reply[90] = 0;
    reply[91] = 30;
    ASSERT_TRUE(h.OnTradesReply(reply.data(), reply.size()));
    EXPECT_EQ(Numbers(h), (std::vector<uint32_t>{1, 2}));
}

TEST_F(PrevTradesServiceTest, UnaskedOrNegativeRepliesAreDropped)
{
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    testhost::ReceivedRequest request;
    request.message = sent.back();
    auto reply = service.OnTradesRequest(request).at(0);
    auto negative = reply;
    // A count of 0xFFFF is read as negative, and the whole reply is refused.
    negative[90] = 0xFF;
    negative[91] = 0xFF;
    EXPECT_FALSE(h.OnTradesReply(negative.data(), negative.size()));
    EXPECT_TRUE(h.OnTradesReply(reply.data(), reply.size()));
    // A reply is taken only while a request is pending. The first copy clears the pending flag, so
    // the second copy is dropped, and so is a 50-byte reply shorter than the header.
    EXPECT_FALSE(h.OnTradesReply(reply.data(), reply.size())) << "no second page was asked";
    EXPECT_FALSE(h.OnTradesReply(reply.data(), 50));
}

TEST_F(PrevTradesTest, MarketDataReplyFillsTheMarketData)
{
    // The service's only trade of token 77 supplies price 9900, quantity 40 and time 7000 for the
    // market reply to carry.
    testhost::InquiryService service;
    service.AddTrade(77, {1001, 1, 1, 1, 40, 9900, 7000, "RC"});
    StoreTrades(1);
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    ASSERT_EQ(sent.size(), 1u);
    testhost::ReceivedRequest request;
    request.message = sent[0];
    const auto reply = service.OnMarketRequest(request).at(0);
    // The market reply alone fills the last traded price, quantity and time, and it clears the
    // request pending.
    ASSERT_TRUE(h.OnMarketReply(reply.data(), reply.size()));
    EXPECT_EQ(h.LastTradedPrice(), 9900);
    EXPECT_EQ(h.LastTradedQty(), 40u);
    EXPECT_EQ(h.LastTradedTime(), 7000u);
    EXPECT_EQ(h.m_bRequestPending, 0);
}
