// The trade window through the real program, worked with its own keys. A corporate manager of the
// lending market finds a trade with F8 and clicks it: the trade window takes its number. In the
// trade number field the user empties the number (Backspace brings "TRADE NUMBER" back), types it
// again, resets it with the keypad "/" and types it once more. The main Enter only moves on to the
// market field; the keypad Enter has the window ask the exchange for the trade. With the trade
// shown, the main Enter does nothing, the keypad Enter asks for the confirmation, and the right
// Ctrl sends the cancellation (5440) to the exchange.
#include "HostSteps.h"
#include "OrderWindowSteps.h"
#include "StoryWorld.h"

#include "DemoExchange.h"
#include "InquiryService.h"
#include "TradeService.h"
#include "controls/CGEdit.h"
#include "inquiries/CPreviousTradesInq.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "session/CAppSession.h"
#include "tradewindow/CTradeWindow.h"

#include <QApplication>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace story::kzt_TwStory {
namespace {

constexpr uint32_t kTradeNo = 7302;

CTradeWindow* TradeWindow()
{
    return StoryWorld::TaskWindow<CTradeWindow>(WindowType::TradeWindow);
}

int CountReceived(testhost::DemoExchange& exchange, int16_t code)
{
    int n = 0;
    for (const auto& r : exchange.Host().Received(1))
        n += r.code == code ? 1 : 0;
    return n;
}

bool Received(testhost::DemoExchange& exchange, int16_t code, uint32_t tradeNo)
{
    for (const auto& r : exchange.Host().Received(1))
        if (r.code == code && r.message.size() >= 58 &&
            ((uint32_t(r.message[54]) << 24) | (uint32_t(r.message[55]) << 16) | (uint32_t(r.message[56]) << 8) |
             r.message[57]) == tradeNo)
            return true;
    return false;
}

QString Describe(CTradeWindow* t)
{
    if (!t)
        return QStringLiteral("no trade window");
    return QStringLiteral("number '%1' stage %2 loaded %3 left '%4' right '%5' message '%6' focus %7")
        .arg(t->FieldText(CTradeWindow::FTradeNumber))
        .arg(t->Stage())
        .arg(t->TradeLoaded())
        .arg(t->StaticText(CTradeWindow::SStatusLeft), t->StaticText(CTradeWindow::SStatusRight),
             t->StaticText(CTradeWindow::SMessage),
             QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className())
                                         : QStringLiteral("none"));
}

} // namespace

TEST(TwStory, ATradeNumberEditedWithTheWindowsKeysIsLoadedAndCancelledWithKeypadEnter)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingManager.market);
    ASSERT_EQ(world.StartAtDesk(kLendingManager), "");

    ldb_security_info security{};
    ASSERT_TRUE(StoryWorld::StoredSecurity(150001, &security));
    AddHostTrade(world, security, {88002, 1, 1, kTradeNo, 40, 10200, 36100, ""});

    // F8, the contract and another dealer: the exchange's page of trades.
    CPreviousTradesInq* w = world.OpenByKey<CPreviousTradesInq>(WindowType::PreviousTradesInq, Qt::Key_F8);
    ASSERT_NE(w, nullptr) << StoryWorld::DescribeScreen().toStdString();
    TypeField(world.User(), w, CComInquiryWnd::FInstrument, QStringLiteral("ZORINS"));
    TypeField(world.User(), w, CComInquiryWnd::FSymbol, QString::fromLatin1(security.symbol));
    TypeField(world.User(), w, CComInquiryWnd::FSeries, QString::fromLatin1(security.series));
    TypeField(world.User(), w, CComInquiryWnd::FSettlement, QStringLiteral("25DEC2027"));
    TypeField(world.User(), w, CPreviousTradesInq::FDealer, QStringLiteral("2001"));
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->IsShowingTrades(); }, kStepMs))
        << "status: " << w->StatusText().toStdString();

    // A click on the trade hands its number to the trade window.
    QTableWidget* grid = w->GridOf(CPreviousTradesInq::TradesGrid);
    const QPoint at = grid->visualItemRect(grid->item(0, CPreviousTradesInq::CTradeNo)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    const QString number = QString::number(kTradeNo);
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] { return TradeWindow() && TradeWindow()->isVisible() &&
                     TradeWindow()->FieldText(CTradeWindow::FTradeNumber) == number; },
        kStepMs))
        << Describe(TradeWindow()).toStdString();
    CTradeWindow* t = TradeWindow();
    EXPECT_EQ(t->StaticText(CTradeWindow::STitle), QStringLiteral("Trade Cancellation"));
    EXPECT_EQ(t->FieldText(CTradeWindow::FMarket), QStringLiteral("ZORA"));
    EXPECT_EQ(t->StaticText(CTradeWindow::SStatusRight), QStringLiteral("Press Enter to Get Trade Details."));

    // The user clicks into the trade number and edits it with the window's keys.
    auto* field = qobject_cast<CGEdit*>(t->GetControl(CTradeWindow::FTradeNumber));
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    field->setFocus();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return field->hasFocus(); }, kStepMs)) << Describe(t).toStdString();
    field->selectAll();
    world.User().Press(Qt::Key_Backspace);
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] { return t->FieldText(CTradeWindow::FTradeNumber) == QStringLiteral("TRADE NUMBER"); }, kStepMs))
        << "an emptied trade number takes its default back: " << Describe(t).toStdString();
    field->selectAll();
    world.User().Type(number);
    EXPECT_EQ(t->FieldText(CTradeWindow::FTradeNumber), number);
    world.User().Press(Qt::Key_Slash, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] { return t->FieldText(CTradeWindow::FTradeNumber) == QStringLiteral("TRADE NUMBER"); }, kStepMs))
        << "keypad / resets the field: " << Describe(t).toStdString();
    field->selectAll();
    world.User().Type(number);
    EXPECT_EQ(t->FieldText(CTradeWindow::FTradeNumber), number);

    // The main Enter moves on to the market field and asks nothing.
    world.User().Press(Qt::Key_Return);
    auto* market = t->GetControl(CTradeWindow::FMarket);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return market->hasFocus(); }, kStepMs)) << Describe(t).toStdString();
    ASSERT_TRUE(ScriptedUser::RunPosted());
    EXPECT_FALSE(t->TradeLoaded());
    // A request the main Enter sent would reach the exchange before those that follow on the
    // same link; the count is checked again once the last of them is in.
    EXPECT_EQ(CountReceived(world.Exchange(), 1700), 0) << "the main Enter submitted the form";

    // Back in the trade number, the keypad Enter has the window ask the exchange for the trade.
    field->setFocus();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return field->hasFocus(); }, kStepMs));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return t->TradeLoaded(); }, kStepMs))
        << Describe(t).toStdString() << "\n1700 sent: " << CountReceived(world.Exchange(), 1700);
    EXPECT_EQ(t->StaticText(CTradeWindow::SStatusLeft), QStringLiteral("TRADE CANCELLATION"));
    EXPECT_EQ(t->FieldText(CTradeWindow::FQuantity), QStringLiteral("40"));
    EXPECT_EQ(t->FieldText(CTradeWindow::FBorrowLabel), QStringLiteral("BORROW"));
    EXPECT_EQ(t->FieldText(CTradeWindow::FLendLabel), QStringLiteral("LEND"));

    // With the trade shown the window holds the keys: the main Enter does nothing, the keypad
    // Enter asks for the confirmation.
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return t->hasFocus(); }, kStepMs)) << Describe(t).toStdString();
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::RunPosted());
    EXPECT_EQ(t->Stage(), 0) << Describe(t).toStdString();
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return t->Stage() == 4; }, kStepMs)) << Describe(t).toStdString();
    EXPECT_EQ(t->StaticText(CTradeWindow::SStatusRight), QStringLiteral("Press Confirm to Confirm."));
    EXPECT_FALSE(Received(world.Exchange(), 5440, kTradeNo));

    PressRightCtrl();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return Received(world.Exchange(), 5440, kTradeNo); }, kStepMs))
        << Describe(t).toStdString();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return t->Stage() == 6; }, kStepMs));
    EXPECT_EQ(t->StaticText(CTradeWindow::SStatusLeft), QStringLiteral("Trade Complete..."));
    EXPECT_EQ(CountReceived(world.Exchange(), 1700), 1) << "only the keypad Enter asks for the trade";
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_TwStory
