// The depth windows tell the router which depth broadcasts they would pass over unread, so that
// another security's depth is not copied to them at all. What the router leaves out must be
// something the window would have passed over; what it delivers is judged by the window as before.
#include "MBPFixture.h"
#include "MBOFixture.h"

#include "depth/CMBO.h"
#include "session/RoutingTables.h"

namespace kztest {
namespace {

// What the network window decides for `window`: true when the message is not copied to it.
bool LeftOut(const KzWindow& window, int market, const std::vector<uint8_t>& m)
{
    RouteFilterView view;
    view.Refresh();
    const ROUTE_FILTER* filter = view.Find(window.GetSafeHwnd());
    return filter && hostmsg::GetErrorCode(m.data()) == 0 &&
           RouteFilterLeavesOut(*filter, hostmsg::GetTransactionCode(m.data()), market, m.data(), int(m.size()));
}

// True when the network window copies the message once to the best prices' helper in place of
// the window: the window's own depth, which must come in order with the best prices.
bool HandedOver(const KzWindow& window, int market, const std::vector<uint8_t>& m)
{
    RouteFilterView view;
    view.Refresh();
    const ROUTE_FILTER* filter = view.Find(window.GetSafeHwnd());
    return filter && hostmsg::GetErrorCode(m.data()) == 0 && !LeftOut(window, market, m) &&
           RouteFilterHandsOver(*filter, hostmsg::GetTransactionCode(m.data()), market, int(m.size()));
}

std::vector<uint8_t> WithError(std::vector<uint8_t> m)
{
    hostmsg::SetErrorCode(m.data(), 16012);
    return m;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> m, std::size_t size)
{
    m.resize(size);
    return m;
}

TEST_F(MBPTest, TheRouterLeavesOutOnlyDepthTheWindowWouldPassOver)
{
    CMBP* w = NewWindow();
    Show(w, 11, 1, "EQ");
    const struct {
        const char* what;
        int market;
        std::vector<uint8_t> message;
        bool leftOut;
        bool handedOver = false; // through the helper, behind the best prices before it
    } cases[] = {
        {"its own book", 0, DepthService::Depth(0, Book(11)), false, true},
        {"its own book, the second code", 0, DepthService::Depth(0, Book(11), 18701), false, true},
        {"its security in another book: the window compares the book", 0, DepthService::Depth(0, Book(11, 5)), false, true},
        {"its token in the lending market: the window compares it", 1, DepthService::Depth(1, Book(11)), false, true},
        {"its own book, cut short: the window reports it", 0, Cut(DepthService::Depth(0, Book(11)), 300), false},
        {"its own book with an error: the window shows it", 0, WithError(DepthService::Depth(0, Book(11))), false},
        {"another security", 0, DepthService::Depth(0, Book(12)), true},
        {"another security, the second code", 0, DepthService::Depth(0, Book(12), 18701), true},
        {"another security of the lending market", 1, DepthService::Depth(1, Book(150002)), true},
        {"another security, cut short", 0, Cut(DepthService::Depth(0, Book(12)), 300), false},
        {"another security with an error", 0, WithError(DepthService::Depth(0, Book(12))), false},
        {"best prices", 0, DepthService::BestPrices(0, {Book(12)}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeftOut(*w, c.market, c.message), c.leftOut) << c.what;
        EXPECT_EQ(HandedOver(*w, c.market, c.message), c.handedOver) << c.what;
        if (LeftOut(*w, c.market, c.message))
            EXPECT_TRUE(w->PassesOver(c.market, c.message.data(), c.message.size())) << c.what;
    }

    // Another security shown: its depth reaches the window from the next message on.
    db.Add(12, "EQ", "BETA", "EQ", 10);
    Show(w, 12, 1, "EQ");
    EXPECT_FALSE(LeftOut(*w, 0, DepthService::Depth(0, Book(12))));
    EXPECT_TRUE(LeftOut(*w, 0, DepthService::Depth(0, Book(11))));
    const auto mine = DepthService::Depth(0, Book(12));
    gApp.m_Utility.PostBlockToWindow(w, WM_DATA_BLOCK, 0, mine.data(), i16(mine.size()));
    PumpAll();
    EXPECT_EQ(Cell(w, CMBP::BuyGrid, 0, 2).trimmed(), QStringLiteral("100.00"));
}

// A window that never had a security passes over every depth broadcast; its first message,
// whatever it is, tells the router so.
TEST_F(MBPTest, AWindowWithoutASecurityIsLeftOutOfDepthAfterItsFirstMessage)
{
    CMBP* w = NewWindow();
    const auto other = DepthService::Depth(0, Book(12));
    EXPECT_FALSE(LeftOut(*w, 0, other));
    gApp.m_Utility.PostBlockToWindow(w, WM_DATA_BLOCK, 0, other.data(), i16(other.size()));
    PumpAll();
    EXPECT_TRUE(LeftOut(*w, 0, other));
    EXPECT_TRUE(w->PassesOver(0, other.data(), other.size()));
}

class MBORouteFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        old = GetKovaPlusDB();
        SetKovaPlusDB(&db);
        db.AddSecurity(77, "EQUITY", "ACME", "EQ", 2);
        window.CreateEndpoint();
        window.SetToken(77);
        window.SetBookType(1);
        window.SetAuctionNumber(0);
        window.SetInquiryRow(INQUIRY_ROW{}, 1);
    }
    void TearDown() override
    {
        window.DestroyWindow();
        SetKovaPlusDB(old);
    }
    mbo::FakeDepthDB db;
    CKovaPlusDB* old = nullptr;
    CMBO window;
};

TEST_F(MBORouteFilterTest, TheRouterLeavesOutOnlyDepthTheWindowWouldPassOver)
{
    using mbo::Broadcast;
    const struct {
        const char* what;
        int market;
        std::vector<uint8_t> message;
        bool leftOut;
    } cases[] = {
        {"its own book", 0, Broadcast(7200, 77, 1, 0), false},
        {"its security in another book: the window compares the book", 0, Broadcast(18701, 77, 7, 3), false},
        {"another security", 0, Broadcast(7200, 88, 1, 0), true},
        {"another security, the second code", 0, Broadcast(18701, 88, 1, 0), true},
        {"another security, cut short", 0, Cut(Broadcast(7200, 88, 1, 0), 400), false},
        {"another security with an error", 0, WithError(Broadcast(7200, 88, 1, 0)), false},
        {"the lending market's, never read", 1, Broadcast(7200, 77, 1, 0), true},
        {"the lending market's, cut short, never read", 1, Cut(Broadcast(7200, 77, 1, 0), 100), true},
        {"the lending market's with an error, shown", 1, WithError(Broadcast(7200, 77, 1, 0)), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeftOut(window, c.market, c.message), c.leftOut) << c.what;
        if (c.market == 0 && LeftOut(window, c.market, c.message))
            EXPECT_TRUE(window.PassesOver(c.message.data(), c.message.size())) << c.what;
    }
}

// A book answered from the database is followed by host replies once any depth broadcast has
// come, another security's too: until then the window takes every broadcast.
TEST_F(MBORouteFilterTest, AfterAReplyFromTheDatabaseTheNextBroadcastOfAnySecurityStillMarksRepliesAsTheHosts)
{
    const auto other = mbo::Broadcast(7200, 88, 1, 0);
    window.SetInquiryRow(INQUIRY_ROW{}, 0);
    ASSERT_EQ(window.SwapReply(), 0u);
    EXPECT_FALSE(LeftOut(window, 0, other)) << "the window takes it";
    gApp.m_Utility.PostBlockToWindow(window.GetSafeHwnd(), WM_DATA_BLOCK, 0, other.data(), i16(other.size()));
    PumpAll();
    EXPECT_EQ(window.SwapReply(), 1u);
    EXPECT_TRUE(LeftOut(window, 0, other)) << "and from then on another security's is left out";
}

// A window closed has no criteria and passes over every whole broadcast.
TEST_F(MBORouteFilterTest, AClosedWindowIsLeftOutOfEveryWholeBroadcast)
{
    window.CloseTask();
    EXPECT_TRUE(LeftOut(window, 0, mbo::Broadcast(7200, 77, 1, 0)));
    EXPECT_FALSE(LeftOut(window, 0, Cut(mbo::Broadcast(7200, 77, 1, 0), 400)));
}

} // namespace
} // namespace kztest
