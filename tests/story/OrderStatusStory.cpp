// An order's status through the real program: a dealer of the lending market types a lending
// security into a market watch row, enters a borrow order in the order window, the demo
// exchange confirms it, the order window closes, and Shift+F12 opens the order status window in
// which the dealer types the order number and reads the order from the grids.
#include "StoryWorld.h"
#include "LendingOrderSteps.h"
#include "OrderWindowSteps.h"

#include "OrderReplies.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "orderstatus/COrderStatusWin.h"
#include "shell/CMDIChild.h"
#include "session/CAppSession.h"
#include "shell/UtilityUi.h"

#include <QApplication>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace story::kzt_OrderStatusStory {
namespace {

constexpr double kOrderNo = 12345678;

COrderStatusWin* StatusWindow()
{
    return StoryWorld::TaskWindow<COrderStatusWin>(WindowType::OrderStatusWin);
}

QString Cell(COrderStatusWin* w, int grid, int row, int column)
{
    const QTableWidgetItem* item = w->GridAt(grid)->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

TEST(OrderStatusStory, ADealerEntersAnOrderAndShiftF12ShowsItWithItsDetails)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    ASSERT_EQ(StartAtTheLendingOrderDesk(world), "");

    EnterAConfirmedLendingOrder(world, kOrderNo, kStepMs);
    if (HasFatalFailure())
        return;

    // Shift+F12 is a key of the frame: it works with no window in front.
    world.User().Press(Qt::Key_F12, Qt::ShiftModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StatusWindow() && StatusWindow()->isVisible(); }, kStepMs))
        << "Shift+F12 opened no order status window (" << (StatusWindow() ? "exists" : "none") << ", visible "
        << (StatusWindow() && StatusWindow()->isVisible()) << ", frame visible "
        << (StatusWindow() && StatusWindow()->GetParentFrame() && StatusWindow()->GetParentFrame()->isVisible()) << ", free "
        << gApp.GetTaskInfo(WindowType::OrderStatusWin, 0).bFree << "); focus on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing") << "\n"
        << StoryWorld::DescribeScreen().toStdString();
    COrderStatusWin* w = StatusWindow();
    EXPECT_EQ(w->State(), 0);

    // The lending market is the only market logged on; the dealer types the order number over
    // whatever the field offers and presses Enter. A dealer's orders are read from its own
    // database: nothing goes to the exchange.
    auto* number = qobject_cast<CGEdit*>(w->GetControl(COrderStatusWin::OrderNoEdit));
    ASSERT_NE(number, nullptr);
    number->setFocus();
    number->selectAll();
    world.User().Type(QStringLiteral("12345678"));
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->State() == 1; }, kStepMs))
        << "message line: " << w->MessageLine().toStdString();
    for (const auto& r : world.Exchange().Host().Received(1))
        EXPECT_NE(r.code, 1030);

    // The book by its short name, the security as the security master names it, with no strike
    // or option type shown.
    EXPECT_EQ(Cell(w, COrderStatusWin::SecurityGrid, 0, 0), QStringLiteral("RL"));
    EXPECT_EQ(Cell(w, COrderStatusWin::SecurityGrid, 0, 2), QStringLiteral("ZORINS"));
    EXPECT_EQ(Cell(w, COrderStatusWin::SecurityGrid, 0, 3), QStringLiteral("ZDEMO00001"));
    EXPECT_EQ(Cell(w, COrderStatusWin::SecurityGrid, 0, 4), QStringLiteral("SL"));
    EXPECT_EQ(Cell(w, COrderStatusWin::SecurityGrid, 0, 6), QString());
    EXPECT_EQ(Cell(w, COrderStatusWin::SecurityGrid, 0, 7), QString());
    // The order: its number, quantity, price and client.
    EXPECT_EQ(Cell(w, COrderStatusWin::OrderGrid, 0, 0), QStringLiteral("12345678"));
    EXPECT_EQ(Cell(w, COrderStatusWin::OrderGrid, 0, 4), QStringLiteral("50"));
    EXPECT_EQ(Cell(w, COrderStatusWin::OrderGrid, 0, 5), QStringLiteral("100.25"));
    EXPECT_EQ(Cell(w, COrderStatusWin::OrderGrid, 0, 7), QStringLiteral("CLIENT1"));
    // No trade yet: all 50 are outstanding.
    EXPECT_EQ(Cell(w, COrderStatusWin::TradesGrid, 0, 0), QString());
    EXPECT_EQ(Cell(w, COrderStatusWin::QuantityGrid, 0, 3), QStringLiteral("50"));
    EXPECT_TRUE(w->Activities().empty());
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_OrderStatusStory
