// The previous trades of a contract through the real program: a corporate manager logs on to the
// lending market, presses F8, types the contract and another dealer into the criteria with keys and
// sees the page the demo exchange answers (request 1060, reply 1061). A click on the trade hands it to the trade
// window; Enter in the previous trades window has it ask the exchange for the trade's details and
// then submits its cancellation; the right Ctrl confirms it, the exchange receives the
// cancellation (5440) and its acknowledgment shows in the trade window.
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
#include "shell/KeyDescription.h"
#include "tradewindow/CTradeWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace story::kzt_PreviousTradesStory {
namespace {

constexpr uint32_t kTradeNo = 7301;

CTradeWindow* TradeWindow()
{
    return StoryWorld::TaskWindow<CTradeWindow>(WindowType::TradeWindow);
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

} // namespace

TEST(PreviousTradesStory, AManagerSeesTheHostsTradesAndCancelsOneThroughTheTradeWindow)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingManager.market);
    ASSERT_EQ(world.StartAtDesk(kLendingManager), "");

    // The demo exchange's first lending security, as the logon's update stored it.
    ldb_security_info security{};
    ASSERT_TRUE(StoryWorld::StoredSecurity(150001, &security));
    ASSERT_STREQ(security.instrument_name, "ZORINS");
    const QString symbol = QString::fromLatin1(security.symbol);
    const QString series = QString::fromLatin1(security.series);

    // The trade as the exchange keeps it: in the contract's trade list and by its number.
    AddHostTrade(world, security, {88001, 1, 1, kTradeNo, 25, 10150, 36000, ""});

    // F8 on the market watch opens the criteria of the previous trades.
    CPreviousTradesInq* w = world.OpenByKey<CPreviousTradesInq>(WindowType::PreviousTradesInq, Qt::Key_F8);
    ASSERT_NE(w, nullptr) << world.Screen();
    EXPECT_FALSE(w->IsShowingTrades());
    EXPECT_EQ(w->FieldText(CPreviousTradesInq::FTradingMember), QStringLiteral("DEMO1"));

    TypeField(world.User(), w, CComInquiryWnd::FInstrument, QStringLiteral("ZORINS"));
    TypeField(world.User(), w, CComInquiryWnd::FSymbol, symbol);
    TypeField(world.User(), w, CComInquiryWnd::FSeries, series);
    TypeField(world.User(), w, CComInquiryWnd::FSettlement, QStringLiteral("25DEC2027"));
    // Another dealer's trades are the exchange's to tell.
    ASSERT_TRUE(w->IsFieldEnabled(CPreviousTradesInq::FDealer));
    TypeField(world.User(), w, CPreviousTradesInq::FDealer, QStringLiteral("2001"));
    world.User().Press(Qt::Key_Return);

    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->IsShowingTrades(); }, kStepMs))
        << "status: " << w->StatusText().toStdString() << "\n" << world.User().Transcript().toStdString();
    EXPECT_EQ(w->CellText(CPreviousTradesInq::TradesGrid, 0, CPreviousTradesInq::CTradeNo), QString::number(kTradeNo));
    EXPECT_EQ(w->CellText(CPreviousTradesInq::TradesGrid, 0, CPreviousTradesInq::CTradeQty), QStringLiteral("25"));
    EXPECT_EQ(w->CellText(CPreviousTradesInq::TradesGrid, 0, CPreviousTradesInq::CTradePrice), QStringLiteral("101.50"));
    EXPECT_EQ(w->CellText(CPreviousTradesInq::SecurityGrid, 0, 2), symbol);
    EXPECT_EQ(w->CellText(CPreviousTradesInq::TotalsGrid, 0, 0), QStringLiteral("1"));
    bool asked = false;
    for (const auto& r : world.Exchange().Host().Received(1))
        asked = asked || (r.code == 1060 && r.message.size() >= 56 && r.message[55] == 0xD1); // dealer 2001
    EXPECT_TRUE(asked);

    // A click on the trade: the trade window takes its number for the cancellation, and Enter in
    // the previous trades window has the trade window fetch the trade's details.
    QTableWidget* grid = w->GridOf(CPreviousTradesInq::TradesGrid);
    const QPoint at = grid->visualItemRect(grid->item(0, CPreviousTradesInq::CTradeNo)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [] { return TradeWindow() && TradeWindow()->isVisible() &&
                    TradeWindow()->FieldText(CTradeWindow::FTradeNumber) == QString::number(kTradeNo); },
        kStepMs))
        << StoryWorld::DescribeScreen().toStdString() << " trade window "
        << (TradeWindow() ? TradeWindow()->FieldText(CTradeWindow::FTradeNumber).toStdString() + " visible " +
                                std::to_string(TradeWindow()->isVisible()) + " frame " +
                                std::to_string(TradeWindow()->parentWidget() && TradeWindow()->parentWidget()->isVisible())
                          : std::string("none"));
    grid->setFocus();
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return TradeWindow() && TradeWindow()->TradeLoaded(); }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString() << "\ntrade window: "
        << (TradeWindow() ? (TradeWindow()->FieldText(CTradeWindow::FTradeNumber) + " / " +
                             TradeWindow()->StaticText(CTradeWindow::SMessage) + " / " +
                             TradeWindow()->StaticText(CTradeWindow::SStatusRight))
                                .toStdString()
                          : std::string("none"))
        << "\nreceived: " << [&] {
               std::string codes;
               for (const auto& r : world.Exchange().Host().Received(1))
                   codes += std::to_string(r.code) + "(" + std::to_string(r.message.size()) + ") ";
               return codes;
           }()
        << "\n" << world.User().Transcript().toStdString();
    CTradeWindow* t = TradeWindow();
    EXPECT_EQ(t->StaticText(CTradeWindow::SStatusLeft), QStringLiteral("TRADE CANCELLATION"));
    EXPECT_EQ(t->FieldText(CTradeWindow::FQuantity), QStringLiteral("25"));

    // Enter in the previous trades window submits the trade window's form.
    grid->setFocus();
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return t->Stage() == 4; }, kStepMs))
        << "stage " << t->Stage() << " " << t->StaticText(CTradeWindow::SStatusRight).toStdString();
    EXPECT_EQ(t->StaticText(CTradeWindow::SStatusRight), QStringLiteral("Press Confirm to Confirm."));
    EXPECT_FALSE(Received(world.Exchange(), 5440, kTradeNo)) << "nothing leaves before the confirmation";

    PressRightCtrl(t);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return Received(world.Exchange(), 5440, kTradeNo); }, kStepMs))
        << "stage " << t->Stage() << "\n" << world.User().Transcript().toStdString();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return t->Stage() == 6; }, kStepMs));
    EXPECT_EQ(t->StaticText(CTradeWindow::SStatusLeft), QStringLiteral("Trade Complete..."));
    // The exchange's acknowledgment (5441) reaches the message area.
    const QString number = QString::number(kTradeNo);
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            for (const QString& row : StoryWorld::MessageRows())
                if (row.contains(number))
                    return true;
            return false;
        },
        20000))
        << StoryWorld::MessageRows().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_PreviousTradesStory
