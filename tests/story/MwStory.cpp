// The market watch row as a trader works from it in the real program: F2 on a row that shows
// the exchange's best prices opens a sell order at the row's buy price and F1 a buy order at its
// sell price; the menu's "Hide Capt&ion" and "Show Capt&ion" take the frame's caption away and
// bring it back.
#include "OrderWindowSteps.h"
#include "StoryWorld.h"

#include "controls/CGridCtrl.h"
#include "localdb/ldb_records.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace story::kzt_mw_story {
namespace {

QString Cell(CMarketWatch* watch, int row, int column) { return watch->GetGrid()->GetCellText(row, column).trimmed(); }

std::string Row(CMarketWatch* watch, int row)
{
    QStringList cells;
    for (int c = 0; c < mw::kColumns; ++c)
        cells << Cell(watch, row, c);
    return cells.join(QLatin1Char('|')).toStdString();
}

COrderWindow* ShownOrderWindow()
{
    COrderWindow* w = FirstOrderWindow();
    return w && w->isVisible() ? w : nullptr;
}

// The trader right-clicks the row and picks the menu entry whose text starts with `entry`;
// false when the menu did not offer it.
bool PickFromTheMenu(CMarketWatch* watch, int row, const QString& entry)
{
    bool picked = false;
    MenuPick pick([&](QMenu* menu) {
        for (QAction* action : menu->actions())
            if (!action->menu() && action->text().startsWith(entry)) {
                menu->close();
                picked = true;
                action->trigger();
                return;
            }
        menu->close();
    });
    CGridCtrl* grid = watch->GetGrid();
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, grid->GetVisibleCellRect(row, mw::col::Symbol, 0).center());
    ScriptedUser::WaitUntil([&] { return pick.Done() && !QApplication::activePopupWidget(); }, kStepMs);
    return picked;
}

} // namespace

TEST(MwStory, F2OnAPricedRowOpensASellOrderAtTheRowsBuyPriceAndF1ABuyAtItsSellPrice)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer, {answer::kNotInClientMasterNo}), "");
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);

    // F4, symbol, Tab, series, Enter: DEMO00001 in the first row.
    world.PressOnTheWatch(Qt::Key_F4);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->IsEditingRow(); }, kStepMs)) << world.Screen();
    world.User().Type(QStringLiteral("DEMO00001"));
    world.User().Press(Qt::Key_Tab);
    world.User().Type(QStringLiteral("EQ"));
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetRowToken(0) == 1u; }, kStepMs)) << Row(watch, 0) << "\n" << world.Screen();

    // The exchange's best prices reach the row: 150 bid at 2.01, 75 offered at 2.03.
    testhost::BestPriceRecord best;
    best.token = 1;
    best.bookType = 1;
    best.bestBuyQuantity = 150;
    best.bestBuyPrice = 201;
    best.bestSellQuantity = 75;
    best.bestSellPrice = 203;
    best.lastTradedPrice = 202;
    best.closePrice = 200;
    const auto priced = [&] { return Cell(watch, 0, mw::col::BuyPrice) == "2.01" && Cell(watch, 0, mw::col::SellPrice) == "2.03"; };
    for (int i = 0; i < 200 && !priced(); ++i) {
        world.Exchange().Broadcast(0, {testhost::MarketWatchFeed::BestPrices(0, {best})});
        ScriptedUser::WaitUntil(priced, 500);
    }
    ASSERT_TRUE(priced()) << Row(watch, 0);
    ASSERT_EQ(Cell(watch, 0, mw::col::BuyVol), "150");
    ASSERT_EQ(Cell(watch, 0, mw::col::SellVol), "75");
    ldb_security_info security{};
    ASSERT_TRUE(StoryWorld::StoredSecurity(1, &security));

    struct Step {
        int key;
        const char* side;
        const char* price;
    };
    // A sell (the order window's "LEND") takes the row's best bid, a buy ("BORROW") its best offer.
    for (const Step s : {Step{Qt::Key_F2, "LEND", "2.01"}, Step{Qt::Key_F1, "BORROW", "2.03"}}) {
        SCOPED_TRACE(s.side);
        watch->GetGrid()->SetCurrentRow(0, 1);
        world.PressOnTheWatch(s.key);
        ASSERT_TRUE(ScriptedUser::WaitUntil([] { return ShownOrderWindow() != nullptr; }, kStepMs)) << world.Screen();
        COrderWindow* order = ShownOrderWindow();
        EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return order->Text(COrderWindow::fPrice) == QLatin1String(s.price); }, kStepMs))
            << "price '" << order->Text(COrderWindow::fPrice).toStdString() << "'\n" << world.Screen();
        EXPECT_TRUE(order->Text(COrderWindow::fAction).contains(QLatin1String(s.side), Qt::CaseInsensitive))
            << "action '" << order->Text(COrderWindow::fAction).toStdString() << "'";
        EXPECT_EQ(order->Text(COrderWindow::fSymbol), QStringLiteral("DEMO00001"));
        EXPECT_EQ(order->Text(COrderWindow::fSeries), QStringLiteral("EQ"));
        // The watch hands on the row's volume too; the order starts with the security's regular
        // lot in its place, as the user's order-entry defaults ("REGULAR LOT") ask.
        EXPECT_EQ(order->Text(COrderWindow::fQuantity), QString::number(security.regular_lot))
            << "quantity '" << order->Text(COrderWindow::fQuantity).toStdString() << "'";
        order->setFocus();
        world.User().Press(Qt::Key_Escape);
        ASSERT_TRUE(ScriptedUser::WaitUntil([] { return ShownOrderWindow() == nullptr; }, kStepMs)) << world.Screen();
    }
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(MwStory, TheMenuHidesTheCaptionOfTheWatchAndShowsItAgain)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer), "");
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    CMDIChild* frame = watch->GetParentFrame();
    ASSERT_NE(frame, nullptr);

    // Whichever way the frame starts, the menu offers the other and the choice takes effect.
    const bool first = frame->HasCaption();
    ASSERT_TRUE(PickFromTheMenu(watch, 0, first ? QStringLiteral("Hide Capt&ion") : QStringLiteral("Show Capt&ion")))
        << "caption shown " << first << "\n" << world.Screen();
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return bool(frame->HasCaption()) != first; }, kStepMs));
    ASSERT_TRUE(PickFromTheMenu(watch, 0, first ? QStringLiteral("Show Capt&ion") : QStringLiteral("Hide Capt&ion")))
        << world.Screen();
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return bool(frame->HasCaption()) == first; }, kStepMs));
    EXPECT_TRUE(watch->isVisible());
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_mw_story
