// The demo exchange as one market, through the real program with both markets logged on as
// README.md does it: the user's own lend against the user's own borrow at the same price is
// handled as the self-trade prevention chosen at logon says ("Cancel Passive Order": the resting
// borrow is cancelled, with its message), and a modification of the part-traded borrow with the
// quantity the window fills in is taken by the exchange.
#include "LendingOrderSteps.h"
#include "MarketWatchSteps.h"
#include "OrderWindowSteps.h"
#include "StoryWorld.h"

#include "DemoOrders.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"

#include <gtest/gtest.h>

namespace story::kzt_host_market_story {
namespace {

constexpr int kLending = 1;

std::string Describe(COrderWindow* w, StoryWorld& world)
{
    return "state " + std::to_string(w->OrderState()) + ", status '" + w->StaticText(COrderWindow::sStatusLeft).toStdString() +
           "' / '" + w->StaticText(COrderWindow::sStatusRight).toStdString() + "', error line '" +
           w->StaticText(COrderWindow::sErrorLine).toStdString() + "'\nmessages:\n" +
           StoryWorld::MessageRows().join(QLatin1Char('\n')).toStdString() + "\n" + world.User().Transcript().toStdString();
}

bool MessageShown(const QString& text)
{
    for (const QString& row : StoryWorld::MessageRows())
        if (row.contains(text))
            return true;
    return false;
}

// The exchange's own view of one of the member's orders.
testhost::DemoOrderService::MemberOrder HostOrder(StoryWorld& world, double number)
{
    for (const auto& o : world.Exchange().Orders()->MemberOrders())
        if (o.number == number)
            return o;
    return {};
}

// Both desks as README.md's walk-through leaves them, then its first trade: borrow 50 of
// ZDEMO00001 at 100.50, of which the house's 30 trade and 20 rest. Gives the borrow's number.
double BorrowThatTradedInPart(StoryWorld& world)
{
    EXPECT_EQ(world.StartAtBothDesks(kCMDealer, kLendingDealer, {answer::kNotInClientMasterNo, answer::kAlertQuantityYes}), "");
    if (::testing::Test::HasFailure())
        return 0;
    COrderWindow* w = nullptr;
    EnterTheFirstTrade(world, &w);
    if (::testing::Test::HasFatalFailure())
        return 0;
    double number = 0;
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            for (const auto& o : world.Exchange().Orders()->MemberOrders())
                if (o.side == 1 && o.traded == 30 && o.remaining == 20)
                    number = o.number;
            return number != 0 && StoredLendingOrder(number).state != -1 &&
                   StoredLendingOrder(number).qty_remaining == 20;
        },
        kStepMs))
        << Describe(w, world);
    world.User().Press(Qt::Key_Escape);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return !w->isVisible(); }, kStepMs)) << StoryWorld::DescribeScreen().toStdString();
    return number;
}

} // namespace

TEST(HostMarketStory, TheUsersOwnLendAgainstTheirOwnBorrowCancelsTheRestingBorrowWithItsMessage)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    const double borrow = BorrowThatTradedInPart(world);
    ASSERT_NE(borrow, 0) << world.Screen();

    // F2 on the lending row: lend 10 at 100.50, the price the user's own 20 are bid at.
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_TRUE(ArrowTo(world, watch, RowOf(watch, 150001))) << "current row " << watch->GetGrid()->GetCurrentRow();
    const std::size_t before = OrderRequestsBetween(world.Exchange(), 2000, 2000).size();
    watch->setFocus();
    world.User().Press(Qt::Key_F2);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return FirstOrderWindow() && FirstOrderWindow()->isVisible(); }, kStepMs))
        << world.Screen();
    COrderWindow* w = FirstOrderWindow();
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fQuantity)) << "focus in field " << FocusedField(w);
    TypeInto(world.User(), w, COrderWindow::fQuantity, QStringLiteral("10"));
    world.User().Press(Qt::Key_Tab);
    TypeInto(world.User(), w, COrderWindow::fPrice, QStringLiteral("100.50"));
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fAccount)) << "focus in field " << FocusedField(w);
    TypeInto(world.User(), w, COrderWindow::fAccount, QStringLiteral("CLIENT1"));
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fParticipant)) << "focus in field " << FocusedField(w);
    TypeInto(world.User(), w, COrderWindow::fParticipant, QStringLiteral("PART0001"));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    const auto sent = [&] { return OrderRequestsBetween(world.Exchange(), 2000, 2000).size() > before; };
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::AwaitingConfirm || sent(); }, kStepMs))
        << Describe(w, world);
    if (w->OrderState() == COrderWindow::AwaitingConfirm)
        PressRightCtrl();
    ASSERT_TRUE(ScriptedUser::WaitUntil(sent, kStepMs)) << Describe(w, world);
    const auto lend = OrderRequestsBetween(world.Exchange(), 2000, 2000).back();
    EXPECT_EQ(lend.buySell, 2);
    EXPECT_EQ(lend.price, 10050);
    EXPECT_EQ(lend.flags & testhost::DemoOrderService::kStpCancelActive, 0) << "the logon's answer: cancel the passive order";

    // The resting borrow is cancelled by the system, and the message window says why.
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return MessageShown(QStringLiteral("The Order could have resulted in self trade")); },
                                        kStepMs))
        << Describe(w, world);
    EXPECT_TRUE(MessageShown(QStringLiteral("Order Cancelled by System")));
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return StoredLendingOrder(borrow).state == 5; }, kStepMs))
        << "stored state " << StoredLendingOrder(borrow).state;
    EXPECT_FALSE(HostOrder(world, borrow).open);
    EXPECT_EQ(HostOrder(world, borrow).traded, 30) << "the user's two orders never traded with each other";

    // The lend rests, and the market shows it uncrossed: nothing bid at or above its price.
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            const auto q = world.Exchange().LastBroadcast(kLending, 150001);
            return q && q->sell[0].price == 10050 && q->sell[0].quantity == 10 && q->buy[0].price < 10050;
        },
        kStepMs));
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

// The terminal carries the host's user id and references back in a modification; until it does,
// the exchange refuses the change (error 16346), and this story fails at its last steps.
TEST(HostMarketStory, AModificationOfThePartTradedBorrowWithTheQuantityTheWindowFillsInIsTaken)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    const double borrow = BorrowThatTradedInPart(world);
    ASSERT_NE(borrow, 0) << world.Screen();

    // Shift+F2, the order's number and keypad Enter: the window fills in what is left, 20.
    COrderWindow* w = world.OpenByKey<COrderWindow>(WindowType::OrderWindow, Qt::Key_F2, Qt::ShiftModifier);
    ASSERT_NE(w, nullptr) << world.Screen();
    if (!ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fOrderNumber; }, 2000))
        w->Edit(COrderWindow::fOrderNumber)->setFocus();
    TypeInto(world.User(), w, COrderWindow::fOrderNumber, QString::number(qint64(borrow)));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderLoaded() == 1; }, kStepMs)) << Describe(w, world);
    EXPECT_EQ(w->Text(COrderWindow::fQuantity), QStringLiteral("20"));

    // Only the price changes: 100.20.
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fPrice)) << "focus in field " << FocusedField(w);
    TypeInto(world.User(), w, COrderWindow::fPrice, QStringLiteral("100.20"));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    const auto sent = [&] { return !OrderRequestsBetween(world.Exchange(), 2040, 2040).empty(); };
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::AwaitingConfirm || sent(); }, kStepMs))
        << Describe(w, world);
    if (w->OrderState() == COrderWindow::AwaitingConfirm)
        PressRightCtrl();
    ASSERT_TRUE(ScriptedUser::WaitUntil(sent, kStepMs)) << Describe(w, world);
    const auto change = OrderRequestsBetween(world.Exchange(), 2040, 2040).front();
    EXPECT_EQ(change.orderNumber, borrow);
    EXPECT_EQ(change.totalRemaining, 20);
    EXPECT_EQ(change.price, 10020);

    // The exchange takes it: 20 left at 100.20 beside the 30 traded.
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return HostOrder(world, borrow).price == 10020; }, kStepMs))
        << "the exchange's order: price " << HostOrder(world, borrow).price << "\n" << Describe(w, world);
    EXPECT_TRUE(HostOrder(world, borrow).open);
    EXPECT_EQ(HostOrder(world, borrow).remaining, 20);
    EXPECT_EQ(HostOrder(world, borrow).traded, 30);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return MessageShown(QStringLiteral("Order Modified by Trader.")); }, kStepMs))
        << Describe(w, world);
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [&] { return StoredLendingOrder(borrow).state == 2 && StoredLendingOrder(borrow).qty_remaining == 20; }, kStepMs))
        << "stored state " << StoredLendingOrder(borrow).state << ", remaining " << StoredLendingOrder(borrow).qty_remaining;
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_host_market_story
