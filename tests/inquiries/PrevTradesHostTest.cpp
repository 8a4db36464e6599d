// The previous trades helper asking the host: requests 1060 and 1140.
#include "PrevTradesFixture.h"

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
    session.managerType = 1;
    postWorks = false;
    auto h = MakeHelper();
    h.LoadTrades(crit, 0);
    EXPECT_EQ(h.m_nStatus, 65109);
    EXPECT_EQ(h.m_bRequestPending, 0);
}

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
