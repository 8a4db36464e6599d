// The net position's price questions end to end: the lending market's interactive window made by
// its worker thread, the send credit between it and the page, and the test host's answers on
// 127.0.0.1, where the market inquiry owns code 1000 and hands the tokens it has no figures of to
// the net position's price answer, as on the demo exchange.
#include "NetPositionFixture.h"

#include "MarketInquiryService.h"
#include "NetPositionService.h"
#include "hostcomm/HostCommServices.h"
#include "hostcomm/ThreadWindowMakers.h"
#include "core/WindowTypes.h"
#include "support/HostLink.h"

namespace {

using namespace netpostest;
using testhost::MarketInquiryService;
using testhost::MarketQuote;
using testhost::NetPositionService;
using testhost::TestHost;

class NetPositionAgainstHost : public NetPositionFixture
{
protected:
    TestHost host{2};
    NetPositionService prices;
    MarketInquiryService inquiry;

    void SetUp() override
    {
        NetPositionFixture::SetUp();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        gApp.m_MarketSession[0].m_bLoggedOn = 0;
        ASSERT_TRUE(host.Start());
        prices.Install(host);
        inquiry.SetFallback([this](const testhost::ReceivedRequest& r) { return prices.Answer(r); });
        inquiry.Install(host);
        gApp.BuildRoutingTables();
        gApp.m_MarketSession[1].m_bDownloadDone = 1;
        gApp.m_Config[1].m_ConnectionSettings = CONNECTION_SETTINGS{};
        // One request at a time: the others wait for the credit each answer brings.
        kztest::RouteInteractiveToHost(host, 1, 1, 1);
        kztest::UseNetworkWindows();
        ASSERT_NE(kztest::StartInteractiveWorker(), nullptr);
        // As after the sign-on: the connection's credit allows one request.
        gApp.m_Utility.SetInvitationCredit(1, 1);
    }
    void TearDown() override
    {
        kztest::StopWorkers();
        host.Stop();
        NetPositionFixture::TearDown();
    }
};

TEST_F(NetPositionAgainstHost, HeldQuestionsGoAsCreditArrivesAndTheAnswersCompleteTheList)
{
    db.tokens = {{"ABC|EQ", 11}, {"XYZ|EQ", 22}, {"PQR|EQ", 33}, {"LMN|EQ", 44}};
    db.prices.clear();
    for (const char* symbol : {"ABC", "XYZ", "PQR", "LMN"}) {
        AddTrade({"A1", 1, symbol, 1, 10, 1000});
        AddTrade({"B2", 1, symbol, 2, 4, 1000});
    }
    prices.SetPrice(1, 11, 1100);
    prices.SetPrice(1, 22, 1200);
    prices.SetPrice(1, 33, 1300);
    // LMN is one the exchange's market inquiry has full figures of.
    MarketQuote lmn = MarketInquiryService::DemoQuote(1);
    lmn.token = 44;
    lmn.lastPrice = 1400;
    inquiry.SetQuote(1, lmn);

    CNetPosSheet sheet;
    CNetPosPageCM& page = *sheet.Page();
    CNetPositionCM& e = page.Engine();
    EXPECT_EQ(e.PendingReplies(), 4);
    EXPECT_TRUE(page.Rows().isEmpty());
    const bool done = kz::PumpUntil([&] { return page.Rows().size() == 8; }, 10000);
    ASSERT_TRUE(done) << page.Status().toStdString();
    EXPECT_EQ(inquiry.Requests(), 4);
    EXPECT_EQ(prices.Questions(), 3);
    EXPECT_EQ(e.HeldRequests(), 0);
    for (const auto& r : host.Received(1))
        if (r.code == 1000) {
            EXPECT_TRUE(r.lengthOk && r.checksumOk && r.sequenceOk);
            EXPECT_EQ(r.message.size(), 44u);
        }
    // A1 bought 10 at 10.00, B2 sold 4 at 10.00: marked at the host's prices.
    EXPECT_DOUBLE_EQ(Find(e, "A1", "LMN")->mtom, 14.0 * 10 - 100.0);
    EXPECT_DOUBLE_EQ(Find(e, "B2", "PQR")->mtom, 13.0 * -4 + 40.0);
    EXPECT_DOUBLE_EQ(e.Totals().mtom, (1.0 + 2.0 + 3.0 + 4.0) * 6);
}

TEST_F(NetPositionAgainstHost, AnErrorAnswerLeavesItsRowsWaiting)
{
    AddTrade({"A1", 1, "XYZ", 1, 10, 1000});
    CNetPosSheet sheet;
    CNetPosPageCM& page = *sheet.Page();
    ASSERT_TRUE(kz::PumpUntil([&] { return page.Status() == "Security not available."; }, 10000))
        << page.Status().toStdString();
    EXPECT_EQ(page.Engine().PendingReplies(), 1);
    EXPECT_TRUE(page.Rows().isEmpty());
}

} // namespace
