// One order's status asked of the host through the real program: a lending-market manager logs
// on, enters an order that the exchange confirms, presses Shift+F12, types the order's number,
// and the order with its trade as the demo exchange answers them (request 1030, reply 1031)
// fills the order status window.
#include "StoryWorld.h"
#include "OrderWindowSteps.h"

#include "OrderReplies.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "core/ByteReader.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "orderstatus/COrderStatusWin.h"
#include "session/CAppSession.h"
#include "shell/UtilityUi.h"

#include <QApplication>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace story::kzt_OrderStatusStory {
namespace {

constexpr int kStepMs = 120000;
constexpr double kOrderNo = 7001;

COrderStatusWin* StatusWindow()
{
    return dynamic_cast<COrderStatusWin*>(gApp.GetTaskInfo(WindowType::OrderStatusWin, 0).pWnd);
}

QString Cell(COrderStatusWin* w, int grid, int row, int column)
{
    const QTableWidgetItem* item = w->GridAt(grid)->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// The trader types the demo's first lending security into the first market watch row, orders
// it with F1 (50 at 100.25 for CLIENT1), confirms with the right Ctrl key, and the exchange
// confirms the order with its number. The request the exchange received comes back.
testhost::Bytes EnterConfirmedOrder(StoryWorld& world)
{
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    watch->setFocus();
    world.User().Press(Qt::Key_F4);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->IsEditingRow(); }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    if (watch->Editor(mw::col::Instrument)->hasFocus()) {
        world.User().Type(QStringLiteral("ZORINS"));
        world.User().Press(Qt::Key_Tab);
    }
    world.User().Type(QStringLiteral("ZDEMO00001"));
    world.User().Press(Qt::Key_Tab);
    world.User().Type(QStringLiteral("SL"));
    world.User().Press(Qt::Key_Return);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetRowToken(0) == 150001u; }, kStepMs));
    ldb_security_info security{};
    EXPECT_TRUE(StoryWorld::NameLendingInstrument({}, &security));
    ShellUtility().SetMarketSessionValue(1, 1);
    gApp.m_nOrderDefaultsOption[1] = 1;

    watch->setFocus();
    world.User().Press(Qt::Key_F1);
    if (!ScriptedUser::WaitUntil([] { return FirstOrderWindow() && FirstOrderWindow()->isVisible(); }, kStepMs)) {
        ADD_FAILURE() << "F1 opened no order window; " << StoryWorld::DescribeScreen().toStdString();
        return {};
    }
    COrderWindow* w = FirstOrderWindow();
    EXPECT_TRUE(TabTo(world.User(), w, COrderWindow::fQuantity));
    w->Edit(COrderWindow::fQuantity)->selectAll();
    world.User().Type(QStringLiteral("50"));
    world.User().Press(Qt::Key_Tab);
    w->Edit(COrderWindow::fPrice)->selectAll();
    world.User().Type(QStringLiteral("100.25"));
    EXPECT_TRUE(TabTo(world.User(), w, COrderWindow::fAccount));
    w->Edit(COrderWindow::fAccount)->selectAll();
    world.User().Type(QStringLiteral("CLIENT1"));
    world.User().Press(Qt::Key_Tab);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fParticipant; }, kStepMs));
    w->Edit(COrderWindow::fParticipant)->selectAll();
    world.User().Type(QStringLiteral("PART0001"));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::AwaitingConfirm; }, kStepMs))
        << "state " << w->OrderState() << ", error line: " << w->StaticText(COrderWindow::sErrorLine).toStdString()
        << "\n" << world.User().Transcript().toStdString();
    PressRightCtrl();
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return OrderRequestsBetween(world.Exchange(), 2000, 2000).size() == 1; }, kStepMs))
        << "state " << w->OrderState() << ", error line: " << w->StaticText(COrderWindow::sErrorLine).toStdString();
    testhost::Bytes request;
    for (const auto& r : world.Exchange().Host().Received(1))
        if (r.code == 2000)
            request = r.message;
    if (request.size() != 212u) {
        ADD_FAILURE() << "no order request of 212 bytes";
        return {};
    }
    testhost::orders::OrderState confirmed;
    confirmed.orderNumber = kOrderNo;
    world.Exchange().Host().SendMessage(1, testhost::orders::OrderReply(2073, request.data(), request.size(), confirmed));
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [] {
            LdbList<ldb_order_info> all;
            if (gApp.m_pDB)
                gApp.m_pDB->GetOrderTradeInfo(all, 1);
            for (const auto& r : all)
                if (r && r->order_no == kOrderNo && r->state == 1)
                    return true;
            return false;
        },
        kStepMs));
    if (w->isVisible())
        w->CloseTask();
    return request;
}

} // namespace

TEST(OrderStatusStory, AManagerTypesAnOrderNumberAndSeesTheHostsOrderAndTrade)
{
    testhost::DemoExchange::Options options;
    StoryWorld world(options, 1);
    ASSERT_TRUE(world.Start()) << world.Error().toStdString();
    world.User().AddRule({QStringLiteral("No Security in LDB. Please Upload"), QStringLiteral("OK")});
    world.User().AddRule({QStringLiteral("Account Number not present in the Client Master"), QStringLiteral("No")});
    world.User().AddRule({QStringLiteral("Order entered exceeds alert quantity limit"), QStringLiteral("Yes")});

    // A manager of the lending market: its order status is asked of the host.
    const QString desk = world.LogOnToDesk(QStringLiteral("2003"), QStringLiteral("DEMO1"), QStringLiteral("Mgr@1234"), kStepMs);
    ASSERT_TRUE(desk.isEmpty()) << desk.toStdString();
    const testhost::Bytes request = EnterConfirmedOrder(world);
    ASSERT_FALSE(request.empty());

    // The exchange knows the order as it took it, with a first trade of 20.
    testhost::HostOrderStatus order;
    order.orderNo = kOrderNo;
    order.token = 150001;
    order.price = 10025;
    order.side = 1;
    order.qty = 50;
    order.traded = 20;
    order.remaining = 30;
    std::memcpy(order.account, "CLIENT1", 7);
    std::memcpy(order.participant, "PART0001", 8);
    order.trades.push_back({801, 20, 10025, 0});
    world.Exchange().OrderStatus().SetOrder(1, order);

    StoryWorld::FirstMarketWatch()->setFocus();
    world.User().Press(Qt::Key_F12, Qt::ShiftModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StatusWindow() && StatusWindow()->isVisible(); }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString() << "\n" << world.User().Transcript().toStdString();
    COrderStatusWin* w = StatusWindow();

    // The market, when the opening named none, then the order number over whatever is there.
    auto* market = qobject_cast<CGEdit*>(w->GetControl(COrderStatusWin::MarketEdit));
    ASSERT_NE(market, nullptr);
    if (market->text().trimmed().isEmpty()) {
        QString name;
        market->setFocus();
        world.User().Type(CAppSession::GetMarketName(name, 1));
    }
    auto* number = qobject_cast<CGEdit*>(w->GetControl(COrderStatusWin::OrderNoEdit));
    ASSERT_NE(number, nullptr);
    number->setFocus();
    number->selectAll();
    world.User().Press(Qt::Key_Backspace);
    world.User().Type(QStringLiteral("7001"));
    world.User().Press(Qt::Key_Return);

    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->State() == 1 && !w->IsPending(); }, kStepMs))
        << "state " << w->State() << " pending " << w->IsPending() << " message '" << w->MessageLine().toStdString()
        << "' market '" << market->text().toStdString() << "' number '" << number->text().toStdString() << "'\n"
        << world.User().Transcript().toStdString();
    EXPECT_EQ(Cell(w, COrderStatusWin::SecurityGrid, 0, 3), QStringLiteral("ZDEMO00001"));
    EXPECT_EQ(Cell(w, COrderStatusWin::OrderGrid, 0, 0), QStringLiteral("7001"));
    EXPECT_EQ(Cell(w, COrderStatusWin::OrderGrid, 0, 4), QStringLiteral("50"));
    EXPECT_EQ(Cell(w, COrderStatusWin::OrderGrid, 0, 5), QStringLiteral("100.25"));
    EXPECT_EQ(Cell(w, COrderStatusWin::OrderGrid, 0, 7), QStringLiteral("CLIENT1"));
    ASSERT_EQ(w->Activities().size(), 1u);

    // The host was asked for that order in the lending market.
    EXPECT_GE(world.Exchange().OrderStatus().Requests(), 1);
    EXPECT_EQ(world.Exchange().OrderStatus().LastMarket(), 1);
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_OrderStatusStory
