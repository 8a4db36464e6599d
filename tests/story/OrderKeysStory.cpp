// Keys typed in the list windows reach the order window of the real program: the outstanding
// orders window walks its rows and the open order window follows with each row's order number;
// market by price hands its Esc to the order window and keeps the book; Shift+F2 and Shift+F1
// with the outstanding orders window in front take its selected order.
#include "OrderWindowSteps.h"
#include "OutstandingOrdersSteps.h"
#include "StoryWorld.h"

#include "DepthService.h"
#include "InquiryService.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "depth/CMBP.h"
#include "inquiries/COSOrdersWindow.h"
#include "marketwatch/CMarketWatch.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace story::kzt_order_keys_story {
namespace {

bool OrderWindowOpen() { return OrderWindowShown(); }

COSOrdersWindow* ShowDealersOrders(StoryWorld& world) { return story::ShowDealersOrders(world, false, kStepMs); }

// The user clicks into the buy grid of the outstanding orders, on `row`.
void ClickBuyRow(COSOrdersWindow* w, int row)
{
    QTableWidget* grid = w->Grid(0);
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// Back to the outstanding orders' grid of `side`, as a click on its frame would.
void FocusGrid(COSOrdersWindow* w, int side)
{
    QTableWidget* grid = w->Grid(side == 1 ? 0 : 1);
    grid->setFocus(Qt::MouseFocusReason);
    ScriptedUser::WaitUntil([&] { return grid->hasFocus(); }, kStepMs);
}

} // namespace

TEST(OrderKeysStory, CursorKeysInTheOutstandingOrdersWalkTheOpenOrderWindowThroughTheOrders)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingManager.market);
    COSOrdersWindow* w = ShowDealersOrders(world);
    ASSERT_NE(w, nullptr);

    // A click on the best buy order prepares its cancellation in the order window.
    ClickBuyRow(w, 0);
    ASSERT_TRUE(ScriptedUser::WaitUntil(OrderWindowOpen, kStepMs)) << world.Screen();
    COrderWindow* order = FirstOrderWindow();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return order->Text(COrderWindow::fOrderNumber) == "9101"; }, kStepMs))
        << "order number '" << order->Text(COrderWindow::fOrderNumber).toStdString() << "'\n" << world.Screen();

    // Down walks the list; the order window follows, across to the sell side too.
    FocusGrid(w, 1);
    world.User().Press(Qt::Key_Down);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return order->Text(COrderWindow::fOrderNumber) == "9102"; }, kStepMs))
        << "order number '" << order->Text(COrderWindow::fOrderNumber).toStdString() << "'\n" << world.Screen();
    EXPECT_EQ(w->SelectedOrderNo(), 9102);
    world.User().Press(Qt::Key_Down);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return order->Text(COrderWindow::fOrderNumber) == "9201"; }, kStepMs))
        << world.Screen();
    EXPECT_EQ(w->SelectedOrderNo(), 9201);
    world.User().Press(Qt::Key_Up);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return order->Text(COrderWindow::fOrderNumber) == "9102"; }, kStepMs))
        << world.Screen();

    // Esc in the list closes the order window; the list stays with its orders.
    FocusGrid(w, 1);
    world.User().Press(Qt::Key_Escape);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return !OrderWindowOpen(); }, kStepMs)) << world.Screen();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->IsShowingOrders());
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(OrderKeysStory, ShiftF2AndShiftF1WithTheOutstandingOrdersInFrontTakeItsSelectedOrder)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingManager.market);
    COSOrdersWindow* w = ShowDealersOrders(world);
    ASSERT_NE(w, nullptr);
    FocusGrid(w, 1);
    world.User().Press(Qt::Key_Down); // 9102 selected, no order window yet
    ASSERT_EQ(w->SelectedOrderNo(), 9102);
    ASSERT_FALSE(OrderWindowOpen());

    struct Step {
        int key;
        const char* caption;
    };
    for (const Step s : {Step{Qt::Key_F2, "Order Modification"}, Step{Qt::Key_F1, "Order Cancellation"}}) {
        SCOPED_TRACE(s.caption);
        FocusGrid(w, 1);
        world.User().Press(s.key, Qt::ShiftModifier);
        ASSERT_TRUE(ScriptedUser::WaitUntil(OrderWindowOpen, kStepMs)) << world.Screen();
        COrderWindow* order = FirstOrderWindow();
        EXPECT_EQ(order->StaticText(COrderWindow::sModeCaption), s.caption);
        ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return order->Text(COrderWindow::fOrderNumber) == "9102"; }, kStepMs))
            << "order number '" << order->Text(COrderWindow::fOrderNumber).toStdString() << "'\n" << world.Screen();
        FocusGrid(w, 1);
        world.User().Press(Qt::Key_Escape);
        ASSERT_TRUE(ScriptedUser::WaitUntil([] { return !OrderWindowOpen(); }, kStepMs)) << world.Screen();
    }
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(OrderKeysStory, EscInMarketByPriceClosesTheOrderWindowAndKeepsTheBook)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer, {answer::kNotInClientMasterNo}), "");

    // F6 and the contract typed into the inquiry window: the demo book of DEMO00001.
    world.PressOnTheWatch(Qt::Key_F6);
    CComInquiryWnd* inquiry = nullptr;
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            inquiry = StoryWorld::TaskWindow<CComInquiryWnd>(WindowType::ComInquiryWnd);
            return inquiry && inquiry->isVisible();
        },
        kStepMs))
        << world.Screen();
    TypeField(world.User(), inquiry, CComInquiryWnd::FInstrument, QStringLiteral("EQUITY"));
    TypeField(world.User(), inquiry, CComInquiryWnd::FSymbol, QStringLiteral("DEMO00001"));
    TypeField(world.User(), inquiry, CComInquiryWnd::FSeries, QStringLiteral("EQ"));
    world.User().Press(Qt::Key_Return);
    CMBP* book = nullptr;
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            for (int i = 0; i < gApp.GetTaskCount(WindowType::MBP) && !book; ++i)
                if (auto* m = StoryWorld::TaskWindow<CMBP>(WindowType::MBP, i); m && m->isVisible() && m->Token() == 1)
                    book = m;
            return book && book->Grid(CMBP::BuyGrid)->GetCellText(0, 2).trimmed() == "100.00";
        },
        kStepMs))
        << world.Screen();

    // Enter on the best bid starts a sell order at its price in the order window.
    CGridCtrl* bids = book->Grid(CMBP::BuyGrid);
    bids->setFocus(Qt::MouseFocusReason);
    bids->SetCurrentRow(0, 1);
    ScriptedUser::WaitUntil([&] { return bids->hasFocus(); }, kStepMs);
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil(OrderWindowOpen, kStepMs)) << world.Screen();
    EXPECT_EQ(FirstOrderWindow()->Text(COrderWindow::fPrice), "100.00");

    // Esc in the book closes the order window's form; the book stays on the screen.
    bids->setFocus(Qt::MouseFocusReason);
    ScriptedUser::WaitUntil([&] { return bids->hasFocus(); }, kStepMs);
    world.User().Press(Qt::Key_Escape);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return !OrderWindowOpen(); }, kStepMs)) << world.Screen();
    EXPECT_TRUE(book->isVisible());
    EXPECT_EQ(book->Token(), 1u);
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_order_keys_story
