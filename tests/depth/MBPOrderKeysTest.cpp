// Esc in the market by price window belongs to an order window in front first: the order window
// is told (WM_ORDER_KEY_MBP 27) and closes its form, the book stays. Without one the book closes.
#include "shell/FramesFixture.h"

#include "controls/CGridCtrl.h"
#include "controls/ControlNotify.h"
#include "core/NotifyCodes.h"
#include "depth/CMBP.h"
#include "platform/KzKeys.h"
#include "platform/KzWindowMessages.h"
#include "shell/UtilityUi.h"

#include <memory>
#include <vector>

namespace {

std::vector<WPARAM>& MbpKeys()
{
    static std::vector<WPARAM> keys;
    return keys;
}

// Stands in for the order window: notes the keys market by price hands it.
class MbpKeyRecorder : public CMDIChildView {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ORDER_KEY_MBP) {
            MbpKeys().push_back(wParam);
            return 0;
        }
        return CMDIChildView::WindowProc(message, wParam, lParam);
    }
};

class MBPOrderKeysTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        MbpKeys().clear();
        m_book = std::make_unique<CMBP>();
        ASSERT_TRUE(m_book->CreateEndpoint());
        m_book->SetToken(150001);
    }
    void TearDown() override
    {
        m_book.reset();
        FrameTest::TearDown();
    }
    void OpenOrderWindow()
    {
        gApp.m_bTrackActivation = 1;
        CMDIChild* order = MakeFrame(WindowType::OrderWindow);
        ASSERT_NE(order, nullptr);
        order->show();
        gApp.AddToFrameOrder(order->GetSafeHwnd());
        ASSERT_NE(ShellUtility().GetTopWindowOfType(WindowType::OrderWindow), nullptr);
    }
    // Esc from one of the book's grids, as the grid reports it.
    LRESULT EscInGrid(int gridId)
    {
        GCNOTIFY n{};
        n.hdr.hwndFrom = m_book->Grid(gridId);
        n.hdr.idFrom = UINT_PTR(gridId);
        n.hdr.code = UINT(GridNotify::KeyDown);
        n.value2 = VK_ESCAPE;
        return m_book->OnControlNotify(WPARAM(gridId), &n.hdr);
    }
    ScopedViewClass m_recorder{WindowType::OrderWindow, "MbpKeyRecorder",
                               [] { return static_cast<CMDIChildView*>(new MbpKeyRecorder); }};
    std::unique_ptr<CMBP> m_book;
};

TEST_F(MBPOrderKeysTest, EscWithAnOrderWindowInFrontClosesTheOrderFormAndKeepsTheBook)
{
    OpenOrderWindow();
    if (HasFatalFailure())
        return;
    for (int grid : {int(CMBP::BuyGrid), int(CMBP::SellGrid)}) {
        MbpKeys().clear();
        EXPECT_EQ(EscInGrid(grid), 0) << grid;
        EXPECT_EQ(MbpKeys(), std::vector<WPARAM>{WPARAM(VK_ESCAPE)}) << grid;
    }
    MbpKeys().clear();
    m_book->CloseTask();
    EXPECT_EQ(MbpKeys(), std::vector<WPARAM>{WPARAM(VK_ESCAPE)});
    EXPECT_EQ(m_book->Token(), 150001u) << "the book stays";
}

TEST_F(MBPOrderKeysTest, EscWithoutAnOrderWindowClosesTheBook)
{
    EXPECT_EQ(EscInGrid(CMBP::BuyGrid), 1);
    m_book->CloseTask();
    EXPECT_TRUE(MbpKeys().empty());
    EXPECT_NE(m_book->Token(), 150001u);
}

} // namespace
