// The trade window in its frame: opened, the strip stands across the whole screen directly above
// the message window, and its caption is "Trade Window".
#include "shell/FramesFixture.h"

#include "core/ORDER_INIT_DATA.h"
#include "core/WindowTypes.h"
#include "platform/KzWindowMessages.h"
#include "session/CUtility.h"
#include "support/RecordingWindow.h"
#include "tradewindow/CTradeWindow.h"

namespace {

class TradeWindowFrameTest : public FrameTest {
protected:
    // Registers the trade window and a plain view as the message window's class for the test's
    // lifetime.
    ScopedViewClass m_trade{CTradeWindow::kWindowType, "CTradeWindow",
                            [] { return static_cast<CMDIChildView*>(new CTradeWindow); }};
    ScopedViewClass m_message{WindowType::MessageWindow, "CMDIChildView",
                              [] { return new CMDIChildView; }};
};

} // namespace

TEST_F(TradeWindowFrameTest, TheStripStandsAcrossTheScreenDirectlyAboveTheMessageWindow)
{
    // The message window sits at y 520 and is 150 high; the strip has to end on its top.
    CMDIChild* message = MakeFrame(WindowType::MessageWindow, WS_CHILD | WS_VISIBLE, QRect(0, 520, 1000, 150));
    CMDIChild* frame = MakeFrame(CTradeWindow::kWindowType);
    ASSERT_NE(message, nullptr);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CTradeWindow*>(frame->GetCurrentView());
    ASSERT_NE(view, nullptr);
    view->GetDefaultPlacement();
    EXPECT_EQ(view->GetCaption(), QStringLiteral("Trade Window"));
    // Resize mode 0 and order level 40 are the values the default placement is expected to set.
    EXPECT_EQ(frame->Placement().byResizeMode, 0);
    EXPECT_EQ(frame->Placement().byOrderLevel, 40);

    ORDER_INIT_DATA init{};
    init.nMode = 2;
    init.lTradeNumber = 31;
    // Opening trade 31 as a cancellation (mode 2) through a WM_OPEN_TASK block shows the frame
    // once the pumps run.
    gApp.m_Utility.PostBlockToWindow(static_cast<KzWindow*>(view), static_cast<u16>(WM_OPEN_TASK), 0, &init,
                                     i16(sizeof init));
    kztest::PumpAll();
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame->isVisible());
    const QRect strip = frame->GetWindowRect();
    const QRect below = message->GetWindowRect();
    // 1024 wide although the message window is only 1000, so the width follows the screen and not
    // the window below.
    EXPECT_EQ(strip.width(), 1024);
    EXPECT_EQ(strip.top() + strip.height(), below.top()) << "the strip ends where the message window starts";
    EXPECT_EQ(view->FieldText(CTradeWindow::FTradeNumber), QStringLiteral("31"));
}
