// The order actions of the frame (Buy, Sell, modification, cancellation): the list window of the
// action's kind on top takes the action as WM_ORDER_ACTION; else the depth rule or the active
// child picks the view that fills the order, and the market watch is the last resort.
#include "shell/FramesFixture.h"
#include "support/FakeServices.h"

#include "core/WindowTypes.h"
#include "orderentry/OrderWindowCommands.h"
#include "platform/KzWindowMessages.h"

#include <cstring>
#include <vector>

namespace {

// A view that stands in for the windows an order action reaches: it keeps the actions it was
// told and fills the order's symbol with the name of its kind.
class ActionView : public CMDIChildView {
public:
    explicit ActionView(int type) { SetWindowType(type); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ORDER_ACTION)
            actions.push_back(int(wParam));
        return CMDIChildView::WindowProc(message, wParam, lParam);
    }
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override
    {
        asked.push_back(*record);
        const std::string name = "KIND" + std::to_string(GetWindowType());
        std::strncpy(record->szSymbol, name.c_str(), sizeof record->szSymbol - 1);
        return TRUE;
    }
    std::vector<int> actions;
    std::vector<ORDER_INIT_DATA> asked;
};

template <int Type>
CMDIChildView* MakeActionView()
{
    return new ActionView(Type);
}

class OrderActionsTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The frames' order is kept as the program keeps it once the frame is up.
        gApp.m_bTrackActivation = 1;
    }
    ActionView* Open(int type)
    {
        CMDIChild* frame = MakeFrame(type);
        EXPECT_NE(frame, nullptr);
        if (!frame)
            return nullptr;
        frame->show();
        m_area.setActiveSubWindow(frame);
        QCoreApplication::processEvents();
        auto* view = dynamic_cast<ActionView*>(frame->GetCurrentView());
        Raise(view);
        return view;
    }
    // Puts the view's frame on top of the frames' order, as activating it does in the program.
    static void Raise(CMDIChildView* view)
    {
        if (view && view->GetParentFrame())
            gApp.AddToFrameOrder(view->GetParentFrame()->GetSafeHwnd());
    }

    ScopedViewClass m_auction{WindowType::AucInquiry, "TestAuction", &MakeActionView<WindowType::AucInquiry>};
    ScopedViewClass m_outstanding{WindowType::OutstandingOrdersInq, "TestOutstanding", &MakeActionView<WindowType::OutstandingOrdersInq>};
    ScopedViewClass m_mbp{WindowType::MBP, "TestMBP", &MakeActionView<WindowType::MBP>};
    ScopedViewClass m_offline{WindowType::OfflineOrderWindow, "TestOffline", &MakeActionView<WindowType::OfflineOrderWindow>};
    ScopedViewClass m_watch{WindowType::MarketWatch, "TestWatch", &MakeActionView<WindowType::MarketWatch>};
    kztest::RecordedOrders orders;
};

struct ListCase {
    const char* what;
    int listType;
    int side, mode;
    int code;
};

} // namespace

TEST_F(OrderActionsTest, AListWindowOfTheActionsKindOnTopTakesTheActionAndNoOrderStarts)
{
    const ListCase cases[] = {
        {"buy to the auction inquiry", WindowType::AucInquiry, 1, 5, 1},
        {"sell to the auction inquiry", WindowType::AucInquiry, 2, 5, 2},
        {"modification to the outstanding orders", WindowType::OutstandingOrdersInq, 2, 3, 3},
        {"cancellation to the outstanding orders", WindowType::OutstandingOrdersInq, 1, 4, 4},
    };
    Open(WindowType::MarketWatch);
    ActionView* auction = Open(WindowType::AucInquiry);
    ActionView* outstanding = Open(WindowType::OutstandingOrdersInq);
    ASSERT_TRUE(auction && outstanding);
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        ActionView* list = c.listType == WindowType::AucInquiry ? auction : outstanding;
        Raise(list);
        list->actions.clear();
        EXPECT_TRUE(RunOrderCommand(c.side, c.mode));
        EXPECT_EQ(list->actions, std::vector<int>{c.code});
        EXPECT_TRUE(list->asked.empty());
        EXPECT_TRUE(orders.started.empty());
    }
}

TEST_F(OrderActionsTest, BuyTakesTheDepthWindowOnTopUnlessTheCommandsStayWithTheMarketWatch)
{
    ActionView* watch = Open(WindowType::MarketWatch);
    ActionView* mbp = Open(WindowType::MBP);
    ASSERT_TRUE(watch && mbp);
    // The user has worked in the depth window: it fills the order.
    mbp->SetRestoreFocus(0);
    EXPECT_TRUE(RunOrderCommand(1, 5));
    ASSERT_EQ(orders.started.size(), 1u);
    EXPECT_STREQ(orders.started[0].szSymbol, "KIND5");
    EXPECT_EQ(orders.started[0].nSide, 1);
    EXPECT_EQ(orders.started[0].nMode, 5);
    EXPECT_TRUE(watch->asked.empty());

    // After a fall-back to the market watch the commands stay with it until a view takes the focus.
    gApp.m_bRestoreFocus = 1;
    EXPECT_TRUE(RunOrderCommand(2, 5));
    ASSERT_EQ(orders.started.size(), 2u);
    EXPECT_STREQ(orders.started[1].szSymbol, "KIND7");
    EXPECT_EQ(orders.started[1].nSide, 2);
    EXPECT_EQ(gApp.m_bRestoreFocus, 1);
}

TEST_F(OrderActionsTest, TheOfflineOrderWindowOnTopMakesTheOrderItself)
{
    Open(WindowType::MarketWatch);
    ActionView* offline = Open(WindowType::OfflineOrderWindow);
    ASSERT_NE(offline, nullptr);
    offline->SetRestoreFocus(0);
    EXPECT_TRUE(RunOrderCommand(1, 5));
    ASSERT_EQ(offline->asked.size(), 1u);
    EXPECT_EQ(offline->asked[0].nMode, 7);
    EXPECT_EQ(offline->asked[0].nFocusReturn, -1);
    EXPECT_EQ(offline->asked[0].nSide, 1);
    EXPECT_TRUE(orders.started.empty()) << "the initiator is not asked";
}

TEST_F(OrderActionsTest, ModificationTakesTheActiveChildElseTheMarketWatch)
{
    Open(WindowType::MarketWatch);
    Open(WindowType::MBP);
    EXPECT_TRUE(RunOrderCommand(2, 3));
    ASSERT_EQ(orders.started.size(), 1u);
    EXPECT_STREQ(orders.started[0].szSymbol, "KIND5");
    EXPECT_EQ(orders.started[0].nMode, 3);

    m_area.setActiveSubWindow(nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(RunOrderCommand(1, 4));
    ASSERT_EQ(orders.started.size(), 2u);
    EXPECT_STREQ(orders.started[1].szSymbol, "KIND7");
    EXPECT_EQ(gApp.m_bRestoreFocus, 1);
}

TEST_F(OrderActionsTest, WithoutAnyWindowNothingStarts)
{
    EXPECT_FALSE(RunOrderCommand(1, 5));
    EXPECT_FALSE(RunOrderCommand(2, 3));
    EXPECT_TRUE(orders.started.empty());
}
