// A lending-market order through the real program: after the logon a lending security typed into
// a market watch row is ordered with F1, the order is typed into the order window with keys, the
// alert-quantity question is answered in its real box, the right Ctrl key confirms, and the
// demo exchange receives the exact request while the window says the order is complete.
#include "StoryWorld.h"
#include "MarketWatchSteps.h"
#include "OrderWindowSteps.h"

#include "OrderReplies.h"
#include "OrderRequests.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "session/CAppSession.h"
#include "shell/KeyDescription.h"
#include "shell/UtilityUi.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace story::kzt_order_window_story_test {
namespace {

} // namespace

TEST(OrderWindowStory, EntryTypedWithKeysIsSentConfirmedAndFilled)
{
    // The client is not in the client master: the real box asks whether to add it, and the
    // trader goes on without. The demo securities give no alert lines: every order is above them,
    // and the real box asks whether the capital is there.
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    ASSERT_EQ(world.StartAtDesk(kLendingDealer, {answer::kNotInClientMasterNo, answer::kAlertQuantityYes}), "");
    // The trader types the demo exchange's first lending security into the first row: F4, the
    // instrument (the row offers none while the instruments of both markets are known), symbol,
    // series, the settlement date when the row asks for it, Enter. The instrument master is the
    // one the installation laid out; the security is the one the logon's update brought.
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_EQ(EnterLendingRow(world, watch, QStringLiteral("ZDEMO00001")), 0) << DescribeRow(watch, 0) << "\n" << world.Screen();
    EXPECT_EQ(watch->GetGrid()->GetCellText(0, mw::col::Instrument), QStringLiteral("ZORINS"));
    EXPECT_EQ(watch->GetRowMessage(0), QString());

    // The order-entry defaults ask for the confirmation key and for the client account check.
    ShellUtility().SetMarketSessionValue(1, 1);
    gApp.m_nOrderDefaultsOption[1] = 1;

    // F1 on the row opens the order window for a borrow order of its security.
    COrderWindow* w = world.OpenByKey<COrderWindow>(WindowType::OrderWindow, Qt::Key_F1);
    ASSERT_NE(w, nullptr) << world.Screen();
    EXPECT_EQ(w->Text(COrderWindow::fAction), "BORROW");
    EXPECT_EQ(w->Text(COrderWindow::fInstrument), "ZORINS");
    EXPECT_EQ(w->Text(COrderWindow::fSymbol), "ZDEMO00001");
    EXPECT_EQ(w->Text(COrderWindow::fSeries), "SL");
    EXPECT_EQ(w->StaticText(COrderWindow::sStatusLeft), "ORDER ENTRY");

    // Quantity, price, account and participant, moving on with Tab.
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fQuantity)) << "focus in field " << FocusedField(w);
    w->Edit(COrderWindow::fQuantity)->selectAll();
    // Above 0.5% of the demo security's issued capital: the alert quantity box asks first.
    world.User().Type(QStringLiteral("60000"));
    world.User().Press(Qt::Key_Tab);
    w->Edit(COrderWindow::fPrice)->selectAll();
    world.User().Type(QStringLiteral("100.25"));
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fAccount)) << "focus in field " << FocusedField(w);
    w->Edit(COrderWindow::fAccount)->selectAll();
    world.User().Type(QStringLiteral("CLIENT1"));
    world.User().Press(Qt::Key_Tab);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fParticipant; }, kStepMs));
    w->Edit(COrderWindow::fParticipant)->selectAll();
    world.User().Type(QStringLiteral("PART0001"));

    // The keypad Enter validates; the client check asks in a real box, and the order then waits
    // for the confirmation key.
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::AwaitingConfirm; }, kStepMs))
        << "state " << w->OrderState() << ", error line: " << w->StaticText(COrderWindow::sErrorLine).toStdString()
        << " qty '" << w->Text(COrderWindow::fQuantity).toStdString() << "' price '" << w->Text(COrderWindow::fPrice).toStdString()
        << "' symbol '" << w->Text(COrderWindow::fSymbol).toStdString() << "' series '" << w->Text(COrderWindow::fSeries).toStdString()
        << "' account '" << w->Text(COrderWindow::fAccount).toStdString() << "' part '" << w->Text(COrderWindow::fParticipant).toStdString()
        << "'\n" << world.User().Transcript().toStdString();
    EXPECT_EQ(world.User().CountBoxes(QStringLiteral("Account Number not present in the Client Master")), 1)
        << world.User().Transcript().toStdString();
    EXPECT_EQ(world.User().CountBoxes(QStringLiteral("Order entered exceeds alert quantity limit")), 1)
        << world.User().Transcript().toStdString();
    EXPECT_EQ(w->StaticText(COrderWindow::sStatusRight), "Order Qty will cause Freeze. Press Confirm.");
    EXPECT_TRUE(OrderRequestsBetween(world.Exchange(), 2000, 2080).empty());

    PressRightCtrl();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return OrderRequestsBetween(world.Exchange(), 2000, 2080).size() == 1; }, kStepMs))
        << "state " << w->OrderState() << ", error line: " << w->StaticText(COrderWindow::sErrorLine).toStdString();
    const auto req = OrderRequestsBetween(world.Exchange(), 2000, 2080).front();
    EXPECT_EQ(req.code, 2000);
    EXPECT_EQ(req.symbol, "ZDEMO00001");
    EXPECT_EQ(req.series, "SL");
    EXPECT_EQ(req.buySell, 1);
    EXPECT_EQ(req.volume, 60000);
    EXPECT_EQ(req.price, 10025);
    EXPECT_EQ(req.account, "CLIENT1");
    EXPECT_EQ(req.participant, "PART0001");
    EXPECT_EQ(req.bookType, 1);
    EXPECT_EQ(w->OrderState(), COrderWindow::Complete);
    EXPECT_EQ(w->StaticText(COrderWindow::sStatusLeft), "Order Complete...");
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();

    // The exchange confirms the order, then fills it in two trades: the local database and the
    // message window follow.
    testhost::Bytes request;
    for (const auto& r : world.Exchange().Host().Received(1))
        if (r.code == 2000)
            request = r.message;
    ASSERT_EQ(request.size(), 212u);
    const auto current = [] {
        ldb_order_info found{};
        found.state = -1;
        LdbList<ldb_order_info> all;
        if (gApp.m_pDB)
            gApp.m_pDB->GetOrderTradeInfo(all, 1);
        for (const auto& r : all)
            if (r && r->order_no == 7001 && r->marker == 1)
                found = *r;
        return found;
    };
    const auto rowsWith = [](const char* text) {
        int n = 0;
        for (const QString& row : StoryWorld::MessageRows())
            n += row.contains(QString::fromLatin1(text)) ? 1 : 0;
        return n;
    };
    testhost::orders::OrderState confirmed;
    confirmed.orderNumber = 7001;
    const testhost::Bytes confirmation = testhost::orders::OrderReply(2073, request.data(), request.size(), confirmed);
    world.Exchange().Host().SendMessage(1, confirmation);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return current().state == 1 && rowsWith("CONFIRMED") == 1; }, kStepMs))
        << "order state " << current().state << "; message window:\n"
        << StoryWorld::MessageRows().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(current().qty_remaining, 60000);
    testhost::orders::TradeFill part;
    part.tradeNumber = 801;
    part.quantity = 20000;
    part.price = 10025;
    part.remainingAfter = 40000;
    world.Exchange().Host().SendMessage(1, testhost::orders::TradeMessage(2222, confirmation.data(), confirmation.size(), part));
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [&] { return current().state == 3 && current().qty_remaining == 40000 && rowsWith("TRD 801") == 1; }, kStepMs))
        << "order state " << current().state << ", remaining " << current().qty_remaining << "; message window:\n"
        << StoryWorld::MessageRows().join(QLatin1Char('\n')).toStdString();
    testhost::orders::TradeFill rest = part;
    rest.tradeNumber = 802;
    rest.quantity = 40000;
    rest.remainingAfter = 0;
    world.Exchange().Host().SendMessage(1, testhost::orders::TradeMessage(2222, confirmation.data(), confirmation.size(), rest));

    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return current().state == 4 && rowsWith("TRD 802") == 1; }, kStepMs))
        << "order state " << current().state << ", remaining " << current().qty_remaining << "; message window:\n"
        << StoryWorld::MessageRows().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(current().qty_remaining, 0);

    if (const char* dir = qgetenv("KZ_SCREENSHOT_DIR").isEmpty() ? nullptr : getenv("KZ_SCREENSHOT_DIR"))
        w->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/order-window-entry.png"));
}

} // namespace story::kzt_order_window_story_test
