// Order entry through the real program against the demo exchange: a market order of a user with a
// value limit goes out while a priced order over the limit is refused; an account that the trader
// debarred in the Debarred Client Master is refused by the order window; a quick cancellation
// takes a client's account; a user signed on to the lending market alone is offered only that
// market's books. Limits come from the exchange, debarred accounts from the program's own dialog.
#include "LendingOrderSteps.h"
#include "MarketWatchSteps.h"
#include "OrderWindowSteps.h"
#include "StoryWorld.h"

#include "OrderRequests.h"
#include "OrderWindowInquiries.h"
#include "controls/CGEdit.h"
#include "limits/CClientMasterUpdt.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace story::kzt_oe_story {
namespace {

std::string Describe(COrderWindow* w, ScriptedUser& user)
{
    return "state " + std::to_string(w->OrderState()) + ", status '" + w->StaticText(COrderWindow::sStatusLeft).toStdString() +
           "' / '" + w->StaticText(COrderWindow::sStatusRight).toStdString() + "', error line '" +
           w->StaticText(COrderWindow::sErrorLine).toStdString() + "', price '" + w->Text(COrderWindow::fPrice).toStdString() +
           "', account '" + w->Text(COrderWindow::fAccount).toStdString() + "'\n" + user.Transcript().toStdString();
}

// Starts the exchange and the terminal and logs dealer 2001 on to the lending market alone.
// `beforeLogon` runs once the exchange is up, before the user types the logon.
void LogOnToTheLendingMarket(StoryWorld& world, const std::function<void()>& beforeLogon = {})
{
    ASSERT_EQ(world.StartAnswering({answer::kNotInClientMasterNo, answer::kAlertQuantityYes}), "");
    if (beforeLogon)
        beforeLogon();
    ASSERT_EQ(world.LogOnToDesk(kLendingDealer), "");
    ASSERT_FALSE(gApp.m_MarketSession[0].m_bLoggedOn) << "the capital market is not signed on";
}

// The first lending security in the first market watch row, then F1 opens the order window.
COrderWindow* OrderFromTheFirstRow(StoryWorld& world)
{
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    if (EnterLendingRow(world, watch, QStringLiteral("ZDEMO00001")) != 0) {
        ADD_FAILURE() << DescribeRow(watch, 0) << "\n" << StoryWorld::DescribeScreen().toStdString();
        return nullptr;
    }
    COrderWindow* w = world.OpenByKey<COrderWindow>(WindowType::OrderWindow, Qt::Key_F1);
    if (!w)
        ADD_FAILURE() << world.Screen();
    return w;
}

// Quantity, price, account and participant typed with keys; the cursor ends in Participant.
void TypeOrder(StoryWorld& world, COrderWindow* w, const QString& quantity, const QString& price, const QString& account)
{
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fQuantity)) << "focus in field " << FocusedField(w);
    TypeInto(world.User(), w, COrderWindow::fQuantity, quantity);
    world.User().Press(Qt::Key_Tab);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fPrice; }, kStepMs));
    TypeInto(world.User(), w, COrderWindow::fPrice, price);
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fAccount)) << "focus in field " << FocusedField(w);
    TypeInto(world.User(), w, COrderWindow::fAccount, account);
    world.User().Press(Qt::Key_Tab);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fParticipant; }, kStepMs));
    TypeInto(world.User(), w, COrderWindow::fParticipant, QStringLiteral("PART0001"));
}

// The keypad Enter, then the right Ctrl key when the window asks for the confirmation.
void SubmitAndConfirm(StoryWorld& world, COrderWindow* w)
{
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] { return w->OrderState() == COrderWindow::AwaitingConfirm || !OrderRequestsBetween(world.Exchange(), 2000, 2000).empty(); },
        kStepMs))
        << Describe(w, world.User());
    if (w->OrderState() == COrderWindow::AwaitingConfirm)
        PressRightCtrl();
}

TEST(OeStory, AMarketOrderUnderAValueLimitGoesOut)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    // The exchange gives dealer 2001 an order value limit of 6,000.00.
    LogOnToTheLendingMarket(world, [&] {
        ASSERT_TRUE(world.Exchange().Users().Update(1, 2001, [](testhost::TestUser& u) { u.valueLimit = 600000.0; }));
    });
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return gApp.m_MarketSession[1].m_dReply5134.dMaxValue == 600000.0; }, kStepMs))
        << "the logon's order limits: " << gApp.m_MarketSession[1].m_dReply5134.dMaxValue;
    COrderWindow* w = OrderFromTheFirstRow(world);
    ASSERT_NE(w, nullptr);

    // 50 at 150.00 is worth 7,500.00: over the limit.
    TypeOrder(world, w, QStringLiteral("50"), QStringLiteral("150"), QStringLiteral("CLIENT1"));
    if (HasFatalFailure())
        return;
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] { return w->StaticText(COrderWindow::sErrorLine) == QLatin1String("Order Value exceeds the Order Limit Value."); },
        kStepMs))
        << Describe(w, world.User());
    EXPECT_TRUE(OrderRequestsBetween(world.Exchange(), 2000, 2000).empty());

    // Keypad "/" in Price makes it a market order, which goes out.
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fPrice)) << "focus in field " << FocusedField(w);
    world.User().Press(Qt::Key_Slash, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->Text(COrderWindow::fPrice) == QLatin1String("MARKET"); }, kStepMs))
        << Describe(w, world.User());
    SubmitAndConfirm(world, w);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return OrderRequestsBetween(world.Exchange(), 2000, 2000).size() == 1; }, kStepMs))
        << Describe(w, world.User());
    const auto req = OrderRequestsBetween(world.Exchange(), 2000, 2000).front();
    EXPECT_EQ(req.symbol, "ZDEMO00001");
    EXPECT_EQ(req.volume, 50);
    EXPECT_EQ(req.price, 0) << "a market order carries no price";
    EXPECT_EQ(req.account, "CLIENT1");
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(OeStory, AnOrderForADebarredClientIsRefused)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    LogOnToTheLendingMarket(world);
    if (HasFatalFailure())
        return;

    // Ctrl+Shift+D: the trader debars account DEBAR1 in the Debarred Client Master and leaves it.
    bool added = false;
    QString status;
    world.User().AddDialogHandler(QStringLiteral("Debarred Client Master"), [&](QDialog* dialog) {
        auto field = [dialog](int id) { return dialog->findChild<QLineEdit*>(QStringLiteral("item%1").arg(id)); };
        auto button = [dialog](int id) { return dialog->findChild<QPushButton*>(QStringLiteral("item%1").arg(id)); };
        QTest::keyClicks(field(CClientMasterUpdt::IDC_ACCOUNT), QStringLiteral("DEBAR1"));
        QTest::keyClicks(field(CClientMasterUpdt::IDC_NAME), QStringLiteral("MIRA TALVEN"));
        QTest::keyClicks(field(CClientMasterUpdt::IDC_PAN), QStringLiteral("QWERT1234Z"));
        QTest::mouseClick(button(CClientMasterUpdt::IDC_ADD), Qt::LeftButton);
        if (auto* s = dialog->findChild<QLabel*>(QStringLiteral("item%1").arg(CClientMasterUpdt::IDC_STATUS)))
            status = s->text();
        added = field(CClientMasterUpdt::IDC_ACCOUNT)->text().isEmpty();
        QTest::mouseClick(button(CClientMasterUpdt::IDC_EXIT), Qt::LeftButton);
        if (dialog->isVisible())
            dialog->reject();
    });
    StoryWorld::FirstMarketWatch()->setFocus();
    world.User().Press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return added || !status.trimmed().isEmpty(); }, kStepMs))
        << world.Screen();
    ASSERT_TRUE(added) << "status: " << status.toStdString();

    COrderWindow* w = OrderFromTheFirstRow(world);
    ASSERT_NE(w, nullptr);
    TypeOrder(world, w, QStringLiteral("50"), QStringLiteral("100.25"), QStringLiteral("DEBAR1"));
    if (HasFatalFailure())
        return;
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] { return w->StaticText(COrderWindow::sErrorLine) == QLatin1String("The Account is debarred from trading."); },
        kStepMs))
        << Describe(w, world.User());
    EXPECT_NE(w->OrderState(), COrderWindow::AwaitingConfirm);
    EXPECT_TRUE(OrderRequestsBetween(world.Exchange(), 2000, 2000).empty()) << "nothing reached the exchange";

    // Another client of the member is not debarred: the same order for CLIENT1 goes out.
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fAccount)) << "focus in field " << FocusedField(w);
    TypeInto(world.User(), w, COrderWindow::fAccount, QStringLiteral("CLIENT1"));
    SubmitAndConfirm(world, w);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return OrderRequestsBetween(world.Exchange(), 2000, 2000).size() == 1; }, kStepMs))
        << Describe(w, world.User());
    EXPECT_EQ(OrderRequestsBetween(world.Exchange(), 2000, 2000).front().account, "CLIENT1");
}

TEST(OeStory, AQuickCancellationForAClientAccount)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    LogOnToTheLendingMarket(world);
    if (HasFatalFailure())
        return;
    testhost::OrderWindowInquiries* host = testhost::OrderWindowInquiries::For(world.Exchange().Host());
    ASSERT_NE(host, nullptr);
    host->SetQuickCancelCounts(2, 1);

    COrderWindow* w = world.OpenByKey<COrderWindow>(WindowType::OrderWindow, Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_NE(w, nullptr) << StoryWorld::DescribeScreen().toStdString();
    ASSERT_EQ(w->StaticText(COrderWindow::sQuickCaption), "Quick Order Cancellation");
    // Proprietary orders first: no account to type, no participant at all.
    EXPECT_EQ(w->Text(COrderWindow::fProCli), "PRO");
    EXPECT_EQ(w->Text(COrderWindow::fAccount), "ACCOUNT");
    EXPECT_FALSE(w->IsFieldEnabled(COrderWindow::fAccount));
    EXPECT_FALSE(w->IsFieldVisible(COrderWindow::fParticipant));

    // Down in PRO/CLI gives "CLI": the account opens for the client's code.
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fProCli)) << "focus in field " << FocusedField(w);
    for (int i = 0; i < 3 && w->Text(COrderWindow::fProCli) != QLatin1String("CLI"); ++i)
        world.User().Press(Qt::Key_Down);
    ASSERT_EQ(w->Text(COrderWindow::fProCli), "CLI");
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->IsFieldEnabled(COrderWindow::fAccount); }, kStepMs))
        << Describe(w, world.User());
    EXPECT_FALSE(w->IsFieldVisible(COrderWindow::fParticipant));
    world.User().Press(Qt::Key_Tab);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fAccount; }, kStepMs))
        << "focus in field " << FocusedField(w);
    TypeInto(world.User(), w, COrderWindow::fAccount, QStringLiteral("CLIENT1"));

    // Every order of the client in the demo's first lending contract: the lending instrument from
    // the instrument list, then the security.
    TypeLendingContract(world.User(), w);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(w->Text(COrderWindow::fAccount), "CLIENT1");

    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            for (const auto& r : world.Exchange().Host().Received(1))
                if (r.code == 1730)
                    return true;
            return false;
        },
        kStepMs))
        << Describe(w, world.User());
    std::string countAccount;
    for (const auto& r : world.Exchange().Host().Received(1))
        if (r.code == 1730) {
            testhost::orders::Inquiry q;
            std::string problem;
            ASSERT_TRUE(testhost::orders::DecodeInquiry(r.message.data(), r.message.size(), q, problem)) << problem;
            countAccount = q.account;
        }
    EXPECT_EQ(countAccount, "CLIENT1") << "the count asks for the client's orders";
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] { return w->OrderState() == COrderWindow::AwaitingConfirm || !OrderRequestsBetween(world.Exchange(), 2060, 2060).empty(); },
        kStepMs))
        << Describe(w, world.User());
    if (w->OrderState() == COrderWindow::AwaitingConfirm)
        PressRightCtrl();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return OrderRequestsBetween(world.Exchange(), 2060, 2060).size() == 1; }, kStepMs))
        << Describe(w, world.User());
    const auto req = OrderRequestsBetween(world.Exchange(), 2060, 2060).front();
    EXPECT_EQ(req.account, "CLIENT1");
    EXPECT_EQ(req.symbol, "ZDEMO00001");
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(OeStory, ALendingOnlyUserSeesOnlyTheLendingBooks)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    LogOnToTheLendingMarket(world);
    if (HasFatalFailure())
        return;
    COrderWindow* w = OrderFromTheFirstRow(world);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Text(COrderWindow::fBook), "RL");

    // The trader steps through the book list with the Down key until it comes round again.
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fBook)) << "focus in field " << FocusedField(w);
    QStringList seen{w->Text(COrderWindow::fBook)};
    for (int i = 0; i < 12; ++i) {
        world.User().Press(Qt::Key_Down);
        const QString book = w->Text(COrderWindow::fBook);
        if (seen.contains(book))
            break;
        seen << book;
    }
    seen.sort();
    // The lending market's books: regular lot, stop loss, and its auctions.
    EXPECT_EQ(seen, (QStringList{"AU", "RL", "SL"})) << seen.join(QLatin1Char(' ')).toStdString();
    // The instrument list holds the lending market's instruments only.
    for (const QString& entry : w->Edit(COrderWindow::fInstrument)->CompletionList())
        EXPECT_EQ(entry.section(QLatin1Char('\n'), 0, 0), "ZORINS");
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace
} // namespace story::kzt_oe_story
