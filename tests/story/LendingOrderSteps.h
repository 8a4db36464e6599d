#pragma once
// A dealer's lending order entered through the real program and confirmed by the exchange: the
// first step of the stories that then look the order up in the inquiry windows.
#include "MarketWatchSteps.h"
#include "OrderWindowSteps.h"
#include "StoryWorld.h"

#include "OrderReplies.h"
#include "backup/COnlineBackUp.h"
#include "controls/CGEdit.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "orderstatus/COrderStatusWin.h"
#include "session/CAppSession.h"
#include "shell/UtilityUi.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace story {

// Start() and the lending desk of `who` with the boxes of the first orders answered (the client
// not in the client master: go on without; above the alert quantity: the capital is there) and
// the order-entry defaults asking for the confirmation key and the client check: where a
// dealer's orders start. Empty when the desk is up, otherwise what failed.
inline std::string StartAtTheLendingOrderDesk(StoryWorld& world, const DemoUser& who = kLendingDealer)
{
    std::string failed = world.StartAtDesk(who, {answer::kNotInClientMasterNo, answer::kAlertQuantityYes});
    if (failed.empty()) {
        ShellUtility().SetMarketSessionValue(1, 1);
        gApp.m_nOrderDefaultsOption[1] = 1;
    }
    return failed;
}

// The order as the dealer's database holds it now (state -1 when it is not there).
inline ldb_order_info StoredLendingOrder(double orderNo)
{
    ldb_order_info found{};
    found.state = -1;
    LdbList<ldb_order_info> all;
    if (gApp.m_pDB)
        gApp.m_pDB->GetOrderTradeInfo(all, 1);
    for (const auto& r : all)
        if (r && r->order_no == orderNo && r->marker == 1)
            found = *r;
    return found;
}

// F1 (borrow) or F2 (lend) on the watch's current row: the order window opens with the row's
// security; the dealer types the quantity and price, CLIENT1 and PART0001, presses keypad Enter
// and confirms with the right Ctrl key when the window asks. Ends once the exchange has received
// the order; `window` is the order window it was typed in.
inline void TypeLendingOrder(StoryWorld& world, CMarketWatch* watch, Qt::Key side, const QString& quantity, const QString& price,
                             int stepMs, COrderWindow** window)
{
    const std::size_t before = OrderRequestsBetween(world.Exchange(), 2000, 2000).size();
    watch->setFocus();
    world.User().Press(side);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return FirstOrderWindow() && FirstOrderWindow()->isVisible(); }, stepMs))
        << world.Screen();
    COrderWindow* w = FirstOrderWindow();
    *window = w;
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fQuantity)) << "focus in field " << FocusedField(w);
    w->Edit(COrderWindow::fQuantity)->selectAll();
    world.User().Type(quantity);
    world.User().Press(Qt::Key_Tab);
    w->Edit(COrderWindow::fPrice)->selectAll();
    world.User().Type(price);
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fAccount)) << "focus in field " << FocusedField(w);
    w->Edit(COrderWindow::fAccount)->selectAll();
    world.User().Type(QStringLiteral("CLIENT1"));
    world.User().Press(Qt::Key_Tab);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fParticipant; }, stepMs))
        << "focus in field " << FocusedField(w) << "\n" << world.User().Transcript().toStdString();
    w->Edit(COrderWindow::fParticipant)->selectAll();
    world.User().Type(QStringLiteral("PART0001"));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    auto sentOrAsked = [&] {
        return w->OrderState() == COrderWindow::AwaitingConfirm || OrderRequestsBetween(world.Exchange(), 2000, 2000).size() > before;
    };
    ASSERT_TRUE(ScriptedUser::WaitUntil(sentOrAsked, stepMs))
        << "state " << w->OrderState() << ", error line: " << w->StaticText(COrderWindow::sErrorLine).toStdString() << "\n"
        << world.User().Transcript().toStdString();
    if (w->OrderState() == COrderWindow::AwaitingConfirm)
        PressRightCtrl();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return OrderRequestsBetween(world.Exchange(), 2000, 2000).size() == before + 1; }, stepMs))
        << "state " << w->OrderState() << ", error line: " << w->StaticText(COrderWindow::sErrorLine).toStdString();
}

inline void TypeLendingOrderWithF1(StoryWorld& world, CMarketWatch* watch, const QString& quantity, const QString& price,
                                   int stepMs, COrderWindow** window)
{
    TypeLendingOrder(world, watch, Qt::Key_F1, quantity, price, stepMs, window);
}

// README's first trade on the desk: the lending row ZDEMO00001 typed into the watch and made
// current with the arrow keys, its first price awaited as a person awaits it, then F1 borrow 50 at 100.50 for CLIENT1 and PART0001 (against
// the house's 30 offered at 100.50 of the demo as scripts/run.sh starts it: 30 trade, 20 rest).
// Ends once the exchange has received the order; `window` is the order window, left open.
inline void EnterTheFirstTrade(StoryWorld& world, COrderWindow** window, int stepMs = kStepMs)
{
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr) << world.Screen();
    const int row = EnterLendingRow(world, watch, QStringLiteral("ZDEMO00001"), stepMs);
    ASSERT_GE(row, 0) << DescribeRow(watch, watch->GetGrid()->GetCurrentRow()) << "\n" << world.Screen();
    ASSERT_TRUE(ArrowTo(world, watch, row)) << "current row " << watch->GetGrid()->GetCurrentRow();
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            const QString ltp = watch->GetGrid()->GetCellText(row, mw::col::LTP);
            return !ltp.isEmpty() && ltp != QStringLiteral("0.00");
        },
        stepMs))
        << DescribeRow(watch, row);
    watch->setFocus();
    TypeLendingOrderWithF1(world, watch, QStringLiteral("50"), QStringLiteral("100.50"), stepMs, window);
}

// The dealer types the demo exchange's first lending security into the first market watch row,
// orders 50 of it at 100.25 for CLIENT1 with F1, confirms with the right Ctrl key, and the
// exchange confirms the order.
inline void EnterAConfirmedLendingOrder(StoryWorld& world, double orderNo, int stepMs)
{
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_EQ(EnterLendingRow(world, watch, QStringLiteral("ZDEMO00001"), stepMs), 0) << DescribeRow(watch, 0) << "\n" << world.Screen();

    COrderWindow* w = nullptr;
    TypeLendingOrderWithF1(world, watch, QStringLiteral("50"), QStringLiteral("100.25"), stepMs, &w);
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::Complete; }, stepMs));

    testhost::Bytes request;
    for (const auto& r : world.Exchange().Host().Received(1))
        if (r.code == 2000)
            request = r.message;
    ASSERT_EQ(request.size(), 212u);
    testhost::orders::OrderState confirmed;
    confirmed.orderNumber = orderNo;
    world.Exchange().Host().SendMessage(1, testhost::orders::OrderReply(2073, request.data(), request.size(), confirmed));
    ASSERT_TRUE(ScriptedUser::WaitUntil([orderNo] { return StoredLendingOrder(orderNo).state == 1; }, stepMs))
        << "order state " << StoredLendingOrder(orderNo).state;

    // Esc closes the order window: nothing in the frame has the keyboard afterwards.
    world.User().Press(Qt::Key_Escape);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !w->isVisible(); }, stepMs))
        << StoryWorld::DescribeScreen().toStdString();
}

// The order number typed into the order status window (Shift+F12) with Enter; true once the
// window shows the order (its message line says why not).
inline bool AskOrderStatus(StoryWorld& world, COrderStatusWin* status, const QString& orderNo, int stepMs = kStepMs)
{
    auto* number = qobject_cast<CGEdit*>(status->GetControl(COrderStatusWin::OrderNoEdit));
    if (!number)
        return false;
    number->setFocus();
    number->selectAll();
    world.User().Type(orderNo);
    world.User().Press(Qt::Key_Return);
    return ScriptedUser::WaitUntil([&] { return status->State() == 1; }, stepMs);
}

// Alt+F7 on the watch: the online backup window once it shows, null when it did not.
inline COnlineBackUp* OpenOnlineBackup(StoryWorld& world, int stepMs = kStepMs)
{
    world.PressOnTheWatch(Qt::Key_F7, Qt::AltModifier);
    ScriptedUser::WaitUntil([] { return COnlineBackUp::Instance() && COnlineBackUp::Instance()->isVisible(); }, stepMs);
    COnlineBackUp* backup = COnlineBackUp::Instance();
    return backup && backup->isVisible() ? backup : nullptr;
}

// "All Borrow" ticked with a click and OK clicked; false when the window lacks either.
inline bool BackUpAllBorrow(COnlineBackUp* backup)
{
    QCheckBox* allBorrow = nullptr;
    for (QCheckBox* box : backup->findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("All Borrow"))
            allBorrow = box;
    QPushButton* ok = nullptr;
    for (QPushButton* button : backup->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("OK"))
            ok = button;
    if (!allBorrow || !ok)
        return false;
    if (!allBorrow->isChecked())
        QTest::mouseClick(allBorrow, Qt::LeftButton, {}, QPoint(4, allBorrow->height() / 2));
    if (!allBorrow->isChecked())
        return false;
    QTest::mouseClick(ok, Qt::LeftButton);
    return true;
}

} // namespace story
