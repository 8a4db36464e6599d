// The contract F9 and F3 start from, in the real program with both markets signed on and a
// capital-market row above a lending row: F9 on the lending row shows that contract's snap quote
// after Enter; F3 on the capital-market row opens the lending market's outstanding orders on the
// lending instrument with the contract to be typed, never the capital-market row's symbol under it.
#include "MarketWatchSteps.h"
#include "OutstandingOrdersSteps.h"
#include "StoryWorld.h"

#include "controls/CGridCtrl.h"
#include "inquiries/COSOrdersWindow.h"
#include "marketwatch/CMarketWatch.h"
#include "securities/CSnapQuote.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace story::kzt_contract_keys_story {
namespace {

std::string SnapCriteria()
{
    CSnapQuote* snap = CSnapQuote::Instance();
    if (!snap)
        return "no snap quote";
    return (snap->Combo(CSnapQuote::Instrument)->currentText() + " / " + snap->Field(CSnapQuote::Symbol)->text() + " / " +
            snap->Field(CSnapQuote::Series)->text() + " / " + snap->Field(CSnapQuote::SettlementDate)->text() + "; status \"" +
            snap->StatusText() + "\"")
        .toStdString();
}

std::string Criteria(COSOrdersWindow* w)
{
    return (w->FieldText(CComInquiryWnd::FInstrument) + " / " + w->FieldText(CComInquiryWnd::FSymbol) + " / " +
            w->FieldText(CComInquiryWnd::FSeries) + "; status \"" + w->StatusText() + "\"")
        .toStdString();
}

} // namespace

TEST(ContractKeysStory, F9OnTheLendingRowShowsItsQuoteAndF3OnTheEquityRowOpensOnTheLendingInstrument)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), 0);
    ASSERT_EQ(world.StartAtBothDesks(kCMDealer, kLendingDealer), "");

    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    int equity = RowOfSymbol(watch, QStringLiteral("DEMO00001"));
    if (equity < 0) {
        ASSERT_TRUE(TypeEquityRow(world, watch));
        ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return RowOfSymbol(watch, QStringLiteral("DEMO00001")) >= 0; }, kStepMs))
            << DescribeRow(watch, 0) << "\n" << world.User().Transcript().toStdString();
        equity = RowOfSymbol(watch, QStringLiteral("DEMO00001"));
    }
    int lending = RowOfSymbol(watch, QStringLiteral("ZDEMO00001"));
    if (lending < 0) {
        int free = 0;
        while (watch->GetRowToken(free) != 0)
            ++free;
        ASSERT_TRUE(ArrowTo(world, watch, free));
        lending = EnterLendingRow(world, watch, QStringLiteral("ZDEMO00001"));
        ASSERT_GE(lending, 0) << DescribeRow(watch, free) << "\n" << world.Screen();
    }

    // F9 on the lending row: its contract whole; Enter shows its quote.
    ASSERT_TRUE(ArrowTo(world, watch, lending));
    watch->setFocus();
    world.User().Press(Qt::Key_F9);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return CSnapQuote::Instance() && CSnapQuote::Instance()->isVisible(); }, kStepMs))
        << world.Screen();
    CSnapQuote* snap = CSnapQuote::Instance();
    EXPECT_EQ(snap->Combo(CSnapQuote::Instrument)->currentText(), QStringLiteral("ZORINS")) << SnapCriteria();
    EXPECT_EQ(snap->Field(CSnapQuote::Symbol)->text(), QStringLiteral("ZDEMO00001")) << SnapCriteria();
    EXPECT_EQ(snap->Field(CSnapQuote::Series)->text(), QStringLiteral("SL")) << SnapCriteria();
    EXPECT_EQ(snap->Field(CSnapQuote::SettlementDate)->text(), kDemoSettlement) << SnapCriteria();
    snap->Field(CSnapQuote::Symbol)->setFocus();
    world.User().Press(Qt::Key_Return);
    // The strip shows the quote for the host's display time, which may be short: its cells stay.
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return snap->IsQuoteShown() || !snap->CellText(0).isEmpty(); }, kStepMs))
        << SnapCriteria();
    EXPECT_EQ(snap->CellText(0), QStringLiteral("ZDEMO00001"));
    EXPECT_EQ(snap->CellText(3), QStringLiteral("ZORINS"));
    snap->CloseTask();
    snap->hide();

    // F3 on the capital-market row: the lending instrument, the contract left to be typed.
    ASSERT_TRUE(ArrowTo(world, watch, equity));
    COSOrdersWindow* orders = world.OpenByKey<COSOrdersWindow>(WindowType::OutstandingOrdersInq, Qt::Key_F3);
    ASSERT_NE(orders, nullptr) << world.Screen();
    EXPECT_EQ(orders->FieldText(CComInquiryWnd::FInstrument), QStringLiteral("ZORINS")) << Criteria(orders);
    EXPECT_EQ(orders->FieldText(CComInquiryWnd::FSymbol), QStringLiteral("SYMBOL")) << Criteria(orders);
    EXPECT_NE(orders->FieldText(CComInquiryWnd::FSeries), QStringLiteral("EQ")) << Criteria(orders);
    EXPECT_TRUE(orders->StatusText().trimmed().isEmpty()) << Criteria(orders);
}

} // namespace story::kzt_contract_keys_story
