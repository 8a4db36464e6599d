// The trader's main screen through the real program: after the logon the market watch shows its
// first pane, a security typed in by symbol and series fills a row, and the exchange's broadcast
// prices change its cells with their colours.
#include "SignOffSteps.h"
#include "StoryWorld.h"

#include "marketwatch/CMarketWatch.h"
#include "controls/CGridCtrl.h"
#include "session/CAppSession.h"
#include "logon/CLogon.h"
#include "shell/CKOVAMain.h"
#include "core/ByteWriter.h"

#include "controls/CGEdit.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace story::kzt_market_watch_story_test {
namespace {

QString Cell(int row, int column)
{
    CMarketWatch* w = StoryWorld::FirstMarketWatch();
    return w && w->GetGrid() ? w->GetGrid()->GetCellText(row, column) : QString();
}

QString Row(int row)
{
    QStringList cells;
    for (int c = 0; c < mw::kColumns; ++c)
        cells << Cell(row, c);
    return cells.join(QLatin1Char('|'));
}

QString WatchState()
{
    return QStringLiteral("logged on %1, download done %2, market watch %3, routing hold %4, rows loaded %5")
        .arg(StoryWorld::LoggedOn(0))
        .arg(StoryWorld::DownloadDone(0))
        .arg(StoryWorld::FirstMarketWatch() != nullptr)
        .arg(gApp.m_bRoutingHold)
        .arg(CMarketWatch::RowsLoaded());
}

void TypeSecurity(StoryWorld& world, CMarketWatch* watch, const QString& symbol)
{
    world.User().Press(Qt::Key_F4);
    ScriptedUser::WaitUntil([&] { return watch->GetGrid()->IsEditingRow(); }, kStepMs);
    world.User().Type(symbol);
    world.User().Press(Qt::Key_Tab);
    world.User().Type(QStringLiteral("EQ"));
    world.User().Press(Qt::Key_Return);
}

} // namespace

TEST(MarketWatchStory, TypedSecurityFollowsTheBroadcastPrices)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAnswering(), "");

    // Log on to the capital market and wait until the logon has settled.
    ASSERT_EQ(world.LogOnToDesk(kCMDealer), "");
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    EXPECT_EQ(watch->GetCaption(), QStringLiteral("MW1"));
    EXPECT_EQ(watch->GetPaneNumber(), 1);

    // F4, then symbol, Tab, series and Enter, as a person types them.
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->isActiveWindow() || watch->isVisible(); }, kStepMs));
    world.User().Press(Qt::Key_F4);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->IsEditingRow(); }, kStepMs))
        << "F4 opened no row edit; " << StoryWorld::DescribeScreen().toStdString();
    world.User().Type(QStringLiteral("DEMO00001"));
    world.User().Press(Qt::Key_Tab);
    world.User().Type(QStringLiteral("EQ"));
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetRowToken(0) == 1u; }, kStepMs))
        << "row 0: " << Row(0).toStdString() << "; " << world.Screen();
    EXPECT_EQ(Cell(0, mw::col::Mkt), QStringLiteral("N"));
    EXPECT_EQ(Cell(0, mw::col::Instrument), QStringLiteral("EQUITY"));
    EXPECT_EQ(Cell(0, mw::col::Symbol), QStringLiteral("DEMO00001"));
    EXPECT_EQ(Cell(0, mw::col::Series), QStringLiteral("EQ"));
    EXPECT_EQ(Cell(0, mw::col::BuyPrice), QStringLiteral("0.00"));

    // The exchange broadcasts best prices for it until the row shows them (the first datagrams
    // may go out before the registration has reached the handler).
    testhost::BestPriceRecord best;
    best.token = 1;
    best.bookType = 1;
    best.bestBuyQuantity = 150;
    best.bestBuyPrice = 201;
    best.bestSellQuantity = 75;
    best.bestSellPrice = 203;
    best.lastTradedPrice = 11239;
    best.closePrice = 10000;
    best.tradedQuantity = 4200;
    best.highPrice = 11500;
    best.lowPrice = 9950;
    best.indicator = 0x80;
    const auto pricesShown = [] { return Cell(0, mw::col::BuyPrice) == QLatin1String("2.01"); };
    for (int i = 0; i < 200 && !pricesShown(); ++i) {
        world.Exchange().Broadcast(0, {testhost::MarketWatchFeed::BestPrices(0, {best})});
        ScriptedUser::WaitUntil(pricesShown, 500);
    }
    ASSERT_TRUE(pricesShown()) << "row 0: " << Row(0).toStdString() << "; handlers 24: " << gApp.GetTaskCount(24)
                               << ", 61: " << gApp.GetTaskCount(61) << ", broadcast up: " << gApp.m_bBroadcastUp[0] << "\nappln.log:\n" << world.AppLog().toStdString();
    EXPECT_EQ(Cell(0, mw::col::BuyVol), QStringLiteral("150"));
    EXPECT_EQ(Cell(0, mw::col::SellPrice), QStringLiteral("2.03"));
    EXPECT_EQ(Cell(0, mw::col::LTP), QStringLiteral("112.39"));
    EXPECT_EQ(Cell(0, mw::col::TrdQty), QStringLiteral("4200"));
    EXPECT_EQ(Cell(0, mw::col::PercentChange), QStringLiteral("12.39"));
    EXPECT_EQ(Cell(0, mw::col::LTPIndicator), QStringLiteral("+"));
    CGridCtrl* grid = watch->GetGrid();
    EXPECT_EQ(grid->GetCellHighlightBk(0, mw::col::BuyPrice), (long long)watch->m_Colours[CMarketWatch::RiseBk]);
    EXPECT_GT(grid->GetCellHighlightCount(0, mw::col::BuyPrice), 0);

    // A market watch update then lowers the buy price: the cell turns to the falling colour.
    testhost::WatchRecord update;
    update.token = 1;
    update.quote[0].buyPrice = 199;
    update.quote[0].buyVolume = 10;
    update.quote[0].sellPrice = 203;
    update.quote[0].sellVolume = 75;
    update.quote[0].lastTradedPrice = 11239;
    const auto lowered = [] { return Cell(0, mw::col::BuyPrice) == QLatin1String("1.99"); };
    for (int i = 0; i < 200 && !lowered(); ++i) {
        world.Exchange().Broadcast(0, {testhost::MarketWatchFeed::WatchUpdate(0, {update})});
        ScriptedUser::WaitUntil(lowered, 500);
    }
    ASSERT_TRUE(lowered()) << "row 0: " << Row(0).toStdString();
    EXPECT_EQ(grid->GetCellHighlightBk(0, mw::col::BuyPrice), (long long)watch->m_Colours[CMarketWatch::FallBk]);

    // A message with a lying count is dropped and logged, and the row stays as it was.
    testhost::Bytes lying = testhost::MarketWatchFeed::BestPrices(0, {best});
    hostmsg::ByteWriter(lying).I16(38, 9);
    world.Exchange().Broadcast(0, {lying});
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return world.AppLog().contains(QStringLiteral("claim 9 records")); }, kStepMs))
        << world.AppLog().toStdString();
    EXPECT_EQ(Cell(0, mw::col::BuyPrice), QStringLiteral("1.99"));
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_market_watch_story_test

namespace story::kzt_market_watch_story_test {

// What a trader set up in the market watch is there again after logging off and on.
TEST(MarketWatchStory, RowsComeBackAfterLogOffAndLogOn)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAnswering(), "");
    ASSERT_EQ(world.LogOnToDesk(kCMDealer), "") << WatchState().toStdString();
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    TypeSecurity(world, watch, QStringLiteral("DEMO00001"));
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetRowToken(0) == 1u; }, kStepMs))
        << "row 0: " << Row(0).toStdString() << "; " << world.User().Transcript().toStdString();
    world.User().Press(Qt::Key_Down);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->GetCurrentRow() == 1; }, kStepMs));
    TypeSecurity(world, watch, QStringLiteral("DEMO00002"));
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetRowToken(1) == 2u; }, kStepMs))
        << "row 1: " << Row(1).toStdString() << "; " << world.User().Transcript().toStdString();

    // The person takes the time the sign-off bar needs.
    world.User().SetReadingMs(60000);
    const bool loggedOff = LogOffThroughTheSignOffBar(kStepMs);
    world.User().SetReadingMs(400);
    ASSERT_TRUE(loggedOff) << "logged on " << StoryWorld::LoggedOn(0) << ", market watches " << gApp.GetTaskCount(WindowType::MarketWatch)
                           << ", logon ready " << StoryWorld::LogonWindowReady() << "; " << world.Screen();

    // The keyboard is not in the logon window after a log-off: the person clicks into User ID.
    if (CGEdit* user = StoryWorld::LogonWindow()->Edit(CLogon::kUserId)) {
        StoryWorld::LogonWindow()->activateWindow();
        QTest::mouseClick(user, Qt::LeftButton);
    }
    ASSERT_EQ(world.LogOnToDesk(kCMDealer), "") << WatchState().toStdString();
    watch = StoryWorld::FirstMarketWatch();
    EXPECT_EQ(watch->GetCaption(), QStringLiteral("MW1"));
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetRowToken(0) == 1u && watch->GetRowToken(1) == 2u; }, kStepMs))
        << "row 0: " << Row(0).toStdString() << "; row 1: " << Row(1).toStdString() << "\nappln.log:\n"
        << world.AppLog().toStdString();
    EXPECT_EQ(Cell(0, mw::col::Symbol), QStringLiteral("DEMO00001"));
    EXPECT_EQ(Cell(1, mw::col::Symbol), QStringLiteral("DEMO00002"));
    EXPECT_EQ(Cell(1, mw::col::Series), QStringLiteral("EQ"));
    // The sign-off bar is the one modal window without a title; no message box was unexpected.
    for (const QString& text : world.User().Unexpected())
        EXPECT_TRUE(text.isEmpty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_market_watch_story_test
