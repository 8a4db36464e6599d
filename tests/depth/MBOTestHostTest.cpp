// The glue's request answered by the test host's market-by-order service, as over the
// connection, and the service's depth broadcasts followed by the window.
#include "depth/CMBOCM.h"

#include "MBOFixture.h"
#include "MarketByOrderService.h"
#include "controls/CGridCtrl.h"
#include "core/WindowTypes.h"
#include "depth/CInqDBHandler.h"
#include "depth/CMBO.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

namespace {

using namespace kztest::mbo;

class MBOTestHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears the shared application state so that windows and sessions from earlier tests
        // cannot receive these messages.
        gApp.ResetForTest();
        g_bMBPStored = 1; // the host answers
        old = GetKovaPlusDB();
        // The previous database is kept in old and put back in TearDown.
        SetKovaPlusDB(&db);
        db.AddSecurity(5, "EQUITY", "DEMO5", "EQ", 2);
        window.CreateEndpoint();
        // Registering the window, freeing its task and giving market 0 a logged-on network window
        // lets the glue's request reach interactive, where Answer picks it up.
        gApp.RegisterWindow(WindowType::MBO, &window);
        gApp.SetTaskFree(WindowType::MBO, 0, true);
        gApp.SetNetworkWindow(0, &interactive);
        gApp.m_MarketSession[0].m_bLoggedOn = 1;
        service.SetDemoTokens(1, 10);
    }
    void TearDown() override
    {
        // Pumps before the reset so that queued posts reach windows that are still registered.
        kztest::PumpAll();
        gApp.ResetForTest();
        window.DestroyWindow();
        SetKovaPlusDB(old);
        g_bMBPStored = 0;
    }
    // The request the glue sent, answered by the service.
    kztest::Bytes Answer()
    {
        // The request is posted, so it is only in interactive's record after pumping.
        kztest::PumpAll();
        const auto sent = interactive.BlocksOf(WM_HOST_REQUEST);
        EXPECT_FALSE(sent.empty());
        testhost::ReceivedRequest request;
        // Only the last request sent is answered, and only the first reply the service returns is
        // used.
        request.message = sent.empty() ? kztest::Bytes{} : sent.back();
        request.code = 1010;
        const auto replies = service.OnRequest(request);
        return replies.empty() ? kztest::Bytes{} : replies[0];
    }
    QString Cell(int grid, int row, int col) const { return window.Grid(grid)->GetCellText(row, col); }

    FakeDepthDB db;
    CKovaPlusDB* old = nullptr;
    CMBO window;
    kztest::RecordingWindow interactive{"interactive CM"};
    testhost::MarketByOrderService service;
};

TEST_F(MBOTestHostTest, TheHostsBookIsShownAndFollowed)
{
    // Prices are in hundredths: 10300 shows as 103.00. It comes first in the buy grid even though
    // 10250 was added first.
    service.AddOrder(5, 1, 0, {1, 1, 700, 10250, 0x80, 300});
    service.AddOrder(5, 1, 0, {1, 2, 100, 10300, 0, 0});
    // A sell with price -1 shows as ATO in the sell grid.
    service.AddOrder(5, 1, 0, {2, 2, 50, -1, 0, 0});
    service.AddOrder(5, 1, 0, {2, 2, 80, 10400, 0x40, 0});
    CMBOCM glue;
    INQUIRY_ROW row{};
    row.token = 5;
    std::strcpy(row.symbol, "DEMO5");
    std::strcpy(row.bookType, "Regular Lot");
    int local = 1;
    // SendInquiry returns 1 and clears local to 0.
    ASSERT_EQ(glue.SendInquiry(row, &local), 1);
    EXPECT_EQ(local, 0);
    const auto reply = Answer();
    ASSERT_EQ(reply.size(), 304u);
    // StoreReply keeps the host's reply and ShowReply pushes it to the registered window; the pump
    // then lets posted updates land.
    glue.StoreReply(reply.data(), reply.size());
    ASSERT_EQ(glue.ShowReply(), 1);
    kztest::PumpAll();
    EXPECT_EQ(Cell(CMBO::HeaderGrid, 0, 2), "DEMO5");
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 4), "    103.00") << "the best buy first";
    EXPECT_EQ(Cell(CMBO::BuyGrid, 1, 1), "MF");
    EXPECT_EQ(Cell(CMBO::BuyGrid, 1, 3), "      3.00");
    EXPECT_EQ(Cell(CMBO::SellGrid, 0, 0), "ATO");
    EXPECT_EQ(Cell(CMBO::SellGrid, 1, 3), "AON");
    // The buy total is 700 + 100 = 800.
    EXPECT_EQ(Cell(CMBO::BuyTotalGrid, 0, 0), "         800");

    // The next broadcast of the same book moves the window.
    service.AddOrder(5, 1, 0, {1, 3, 10, 10350, 0, 0});
    Deliver(window, service.DepthBroadcast(5, 1, 0));
    // The same book sent again under code 18701 must leave every figure, and so the pair of the
    // total, unchanged.
    Deliver(window, service.DepthBroadcast(5, 1, 0, 18701));
    EXPECT_EQ(Cell(CMBO::BuyGrid, 0, 4), "    103.50");
    // The new buy of 10 raises the total from 800 to 810.
    EXPECT_EQ(Cell(CMBO::BuyTotalGrid, 0, 0), "         810");
    EXPECT_EQ(window.CellPair(CMBO::BuyTotalGrid, 0, 0), 0) << "the second broadcast changed nothing";
}

TEST_F(MBOTestHostTest, AnUnknownSecurityIsRefusedWithTheHostsText)
{
    CMBOCM glue;
    INQUIRY_ROW row{};
    row.token = 99;
    std::strcpy(row.bookType, "Regular Lot");
    int local = 0;
    ASSERT_EQ(glue.SendInquiry(row, &local), 1);
    const auto reply = Answer();
    // Token 99 was never added to the database, so the service refuses it with its
    // invalid-contract code.
    ASSERT_EQ(hostmsg::GetErrorCode(reply.data()), testhost::MarketByOrderService::kInvalidContract);
    kz::MessageBoxRecorder boxes;
    // The window is given the refused inquiry's token, book and auction, so it takes the error
    // reply as its own.
    window.SetToken(99);
    window.SetBookType(1);
    window.SetAuctionNumber(0);
    Deliver(window, reply);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("Invalid contract."));
    // The service sends no depth broadcast for a token it does not know.
    EXPECT_TRUE(service.DepthBroadcast(99, 1, 0).empty());
}

} // namespace
