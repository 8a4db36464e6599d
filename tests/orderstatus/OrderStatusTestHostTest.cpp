// The window's requests answered by the test host's order status service, as over the connection.
#include "OrderStatusFixture.h"

#include "OrderStatusService.h"
#include "orderstatus/COrderStatusWin.h"
#include "session/CAppSession.h"
#include "shell/WindowServices.h"

#include <QTableWidget>

// Fixture that routes the window's posted requests into an in-process order status service and
// hands the service's replies back to the window.
class OrderStatusServiceTest : public OrderStatusTest
{
protected:
    // Both markets are logged on with user type 1, so Submit posts a request instead of reading
    // the local database.
    void SetUp() override
    {
        OrderStatusTest::SetUp();
        gApp.ResetForTest();
        gApp.m_pDB = &db;
        for (int m = 0; m < 2; ++m) {
            gApp.m_MarketSession[m].m_bLoggedOn = 1;
            gApp.m_MarketSession[m].m_nUserType = 1;
        }
        win = std::make_unique<COrderStatusWin>();
    }

    void TearDown() override
    {
        win.reset();
        gApp.ResetForTest();
        gApp.m_pDB = nullptr;
        OrderStatusTest::TearDown();
    }

    // CloseTask first returns the window to its criteria, so each Ask starts fresh. Submit posts
    // synchronously through ServedRequests, so the single reply is already waiting when OnReply
    // runs.
    void Ask(int market, const char* number)
    {
        win->CloseTask();
        QString name;
        static_cast<QLineEdit*>(win->GetControl(COrderStatusWin::MarketEdit))->setText(CAppSession::GetMarketName(name, market));
        static_cast<QLineEdit*>(win->GetControl(COrderStatusWin::OrderNoEdit))->setText(QString::fromLatin1(number));
        win->Submit();
        ASSERT_EQ(replies.size(), 1u);
        win->OnReply(replies[0].data(), replies[0].size(), market);
    }

    QString Cell(int grid, int row, int col) const
    {
        // A cell never filled has no item and reads as an empty string.
        const QTableWidgetItem* item = win->GridAt(grid)->item(row, col);
        return item ? item->text() : QString();
    }

    // The window's requests go straight to the test host's service, whose replies wait here.
    class ServedRequests final : public kz::HostRequests {
    public:
        explicit ServedRequests(OrderStatusServiceTest& test) : m_Test(test) {}
        // Tags every request with code 1030, copies its bytes, and replaces replies with the
        // service's answers, so replies only ever holds the latest request's answers.
        bool Post(int market, const u8* message, std::size_t length) override
        {
            testhost::ReceivedRequest request;
            request.market = market;
            request.code = 1030;
            request.message.assign(message, message + length);
            m_Test.replies = m_Test.service.OnRequest(request);
            return true;
        }

    private:
        OrderStatusServiceTest& m_Test;
        // Installs this object as the kz::HostRequests the window posts through.
        kz::Installed<kz::HostRequests> m_Installed{this};
    };

    // Declared before served, which uses both from Post, so they are built before it and destroyed
    // after it.
    testhost::OrderStatusService service;
    std::vector<testhost::Bytes> replies;
    ServedRequests served{*this};
    std::unique_ptr<COrderStatusWin> win;
};

TEST_F(OrderStatusServiceTest, EachMarketAnswersForItsOwnOrders)
{
    testhost::HostOrderStatus order;
    order.orderNo = 2026121500001.0;
    order.qty = 500;
    order.remaining = 200;
    order.traded = 300;
    std::memcpy(order.account, "ACC0000001", 10);
    order.trades = {{11, 100, 10050, 36000}, {12, 200, 10060, 36060}};
    // Only market 0 is given the order, which the later market 1 inquiry relies on to get its
    // error.
    service.SetOrder(0, order);

    Ask(0, "2026121500001");
    EXPECT_EQ(service.LastMarket(), 0);
    EXPECT_EQ(win->State(), 1);
    EXPECT_EQ(Cell(COrderStatusWin::OrderGrid, 0, 0), "2026121500001");
    EXPECT_EQ(Cell(COrderStatusWin::OrderGrid, 0, 7), "ACC0000001");
    EXPECT_EQ(Cell(COrderStatusWin::TradesGrid, 1, 3), "12");
    // Column 3 of the quantity grid shows the remaining 200, not the traded 300 or the ordered
    // 500.
    EXPECT_EQ(Cell(COrderStatusWin::QuantityGrid, 0, 3), "200");

    // The lending market does not know the capital market's order, nor the capital market an
    // order it was never given: each side's error text is read where that side puts it.
    Ask(1, "2026121500001");
    EXPECT_EQ(service.LastMarket(), 1);
    EXPECT_EQ(win->State(), 0);
    EXPECT_EQ(win->MessageLine(), "Order Status not available");
    Ask(0, "2026121599999");
    EXPECT_EQ(service.LastMarket(), 0);
    EXPECT_EQ(win->State(), 0);
    EXPECT_EQ(win->MessageLine(), "Order Status not available");
}
