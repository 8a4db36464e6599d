// Keys typed in an auction list go on to an order window in front: the digits, the keypad Enter
// and Esc with no auction, the arrows with the auction of the row the list moves to. Without an
// order window in front the list keeps its keys.
#include "shell/FramesFixture.h"

#include "AuctionFixture.h"

#include "depth/CAucInqDetails.h"
#include "depth/CAuctionFormats.h"
#include "controls/CGridCtrl.h"
#include "controls/ControlNotify.h"
#include "core/NotifyCodes.h"
#include "platform/KzKeys.h"
#include "platform/KzWindowMessages.h"
#include "shell/UtilityUi.h"
#include "support/RecordingWindow.h"

#include "AuctionService.h"

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<WPARAM, LPARAM>>& OrderKeys()
{
    static std::vector<std::pair<WPARAM, LPARAM>> keys;
    return keys;
}

// Stands in for the order window: it notes the keys the auction windows send it.
class OrderKeyRecorder : public CMDIChildView {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ORDER_KEY_AUCTION) {
            OrderKeys().emplace_back(wParam, lParam);
            return 0;
        }
        return CMDIChildView::WindowProc(message, wParam, lParam);
    }
};

class AuctionKeysTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        OrderKeys().clear();
        g_AucDetPendingList.clear();
        m_details = std::make_unique<CAucInqDetails>();
        ASSERT_TRUE(m_details->CreateEndpoint());
        ASSERT_GE(gApp.RegisterWindow(CAucInqDetails::kWindowType, m_details.get()), 0);
        m_details->SendMessage(WM_OPEN_TASK, 0, 1);
        // Auctions 1 to 3: the list's last row is row 2 of the grid's five.
        kztest::Bytes page = testhost::AuctionService::Reply(testhost::AuctionService::DemoAuctions(3));
        ASSERT_EQ(m_details->HandleMessage(0, page.data(), page.size()), 1);
    }
    void TearDown() override
    {
        m_details.reset();
        g_AucDetPendingList.clear();
        FrameTest::TearDown();
    }
    // A key down in the details window's grid; the answer tells the grid whether to act on it.
    LRESULT Key(int key) { return kztest::NotifyGrid(m_details.get(), GridNotify::KeyDown, key); }
    void OpenOrderWindow()
    {
        gApp.m_bTrackActivation = 1;
        m_order = MakeFrame(WindowType::OrderWindow);
        ASSERT_NE(m_order, nullptr);
        m_order->show();
        gApp.AddToFrameOrder(m_order->GetSafeHwnd());
        ASSERT_NE(ShellUtility().GetTopWindowOfType(WindowType::OrderWindow), nullptr)
            << "visible " << m_order->isVisible() << " type " << m_order->GetWindowType();
    }
    ScopedViewClass m_recorder{WindowType::OrderWindow, "OrderKeyRecorder",
                               [] { return static_cast<CMDIChildView*>(new OrderKeyRecorder); }};
    std::unique_ptr<CAucInqDetails> m_details;
    CMDIChild* m_order = nullptr;
};

TEST_F(AuctionKeysTest, AnOrderWindowInFrontGetsTheListsKeys)
{
    OpenOrderWindow();
    if (HasFatalFailure())
        return;
    m_details->Grid()->SetCurrentRow(1, 1);
    struct Case {
        int key;
        LRESULT answer;
        LPARAM auction;
    };
    // Down from row 1 to row 2 (auction 3); Up from row 1 to row 0 (auction 1).
    for (const Case c : {Case{'5', 0, 0}, Case{VK_DOWN, 1, 3}, Case{VK_UP, 1, 1}, Case{VK_ESCAPE, 0, 0}}) {
        OrderKeys().clear();
        EXPECT_EQ(Key(c.key), c.answer) << c.key;
        ASSERT_EQ(OrderKeys().size(), 1u) << c.key;
        EXPECT_EQ(OrderKeys()[0].first, WPARAM(c.key));
        EXPECT_EQ(OrderKeys()[0].second, c.auction) << c.key;
    }
    EXPECT_EQ(m_details->TaskIndex(), 0) << "Esc went to the order window, the list stays";

    // Down on the grid's last row stays there: the empty row's auction is 0.
    m_details->Grid()->SetCurrentRow(4, 0);
    OrderKeys().clear();
    Key(VK_DOWN);
    ASSERT_EQ(OrderKeys().size(), 1u);
    EXPECT_EQ(OrderKeys()[0].second, 0);

    // A letter and the main Enter are not the order window's.
    OrderKeys().clear();
    EXPECT_EQ(Key('A'), 1);
    EXPECT_EQ(Key(VK_RETURN), 1);
    EXPECT_TRUE(OrderKeys().empty());
}

TEST_F(AuctionKeysTest, WithoutAnOrderWindowTheListKeepsItsKeys)
{
    EXPECT_EQ(Key('5'), 1);
    EXPECT_EQ(Key(VK_DOWN), 1);
    EXPECT_TRUE(OrderKeys().empty());
    Key(VK_ESCAPE);
    EXPECT_EQ(m_details->TaskIndex(), -1) << "Esc closes the list's task";
}

} // namespace
