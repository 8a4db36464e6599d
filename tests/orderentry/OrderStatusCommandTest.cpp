// The order status command (Shift+F12) as the frame runs it: the order status window is created
// through the window factory, handed the initial data by the order initiator and shown, for the
// market the user is logged on to, even when no window in front names an order.
#include "OrderValidationFixture.h"

#include "core/CommandIds.h"
#include "core/WindowTypes.h"
#include "orderentry/OrderWindowCommands.h"
#include "orderstatus/COrderStatusWin.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"
#include "shell/CAppCommands.h"
#include "shell/CMDIChild.h"
#include "shell/MdiHost.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

class OrderStatusCommandTest : public OrderValidationFixture {
protected:
    void SetUp() override
    {
        OrderValidationFixture::SetUp();
        gApp.ResetForTest();
        gApp.m_pDB = &db;
        gApp.m_MarketSession[1].m_bLoggedOn = 1;
        gApp.m_MarketSession[1].m_nUserType = 0;
        area.setGeometry(0, 0, 1000, 700);
        area.show();
        CMdiHost::Set(&host);
        InstallOrderStatus();
        InstallOrderWindowCommands();
    }
    void TearDown() override
    {
        for (QMdiSubWindow* w : area.subWindowList())
            if (auto* frame = dynamic_cast<CMDIChild*>(w))
                frame->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CMdiHost::Set(nullptr);
        gApp.m_pDB = nullptr;
        gApp.ResetForTest();
        OrderValidationFixture::TearDown();
    }
    static COrderStatusWin* Window()
    {
        return dynamic_cast<COrderStatusWin*>(gApp.GetTaskInfo(WindowType::OrderStatusWin, 0).pWnd);
    }
    static bool Shown()
    {
        COrderStatusWin* w = Window();
        return w && w->isVisible() && w->GetParentFrame() && w->GetParentFrame()->isVisible();
    }

    QMdiArea area;
    CSimpleMdiHost host{&area};
    kz::MessageBoxRecorder boxes;
};

TEST_F(OrderStatusCommandTest, OpensTheWindowForTheLoggedOnMarketThenReusesIt)
{
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::OrderStatus));
    ASSERT_EQ(gApp.GetTaskCount(WindowType::OrderStatusWin), 1);
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(kz::PumpUntil([] { return Shown(); }, 60000));
    EXPECT_EQ(Window()->State(), 0);
    QString zora;
    CAppSession::GetMarketName(zora, 1);
    EXPECT_EQ(static_cast<QLineEdit*>(Window()->GetControl(COrderStatusWin::MarketEdit))->text(), zora);

    // Closed with its own key, then asked for again: the same window opens again.
    Window()->CloseTask();
    EXPECT_FALSE(Window()->GetParentFrame()->isVisible());
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::OrderStatus));
    EXPECT_EQ(gApp.GetTaskCount(WindowType::OrderStatusWin), 1);
    EXPECT_TRUE(kz::PumpUntil([] { return Shown(); }, 60000));
    EXPECT_TRUE(boxes.texts().empty());
}
