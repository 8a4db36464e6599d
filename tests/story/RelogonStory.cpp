// A trader logs off both markets through the sign-off bar and on again within one run of the
// program, then trades: nothing the first session left behind (flags, windows, registrations)
// stands in the way of the second.
#include "LendingOrderSteps.h"
#include "MarketWatchSteps.h"
#include "OrderWindowSteps.h"
#include "SignOffSteps.h"
#include "StoryWorld.h"
#include "LogonMessages.h"

#include "controls/CGEdit.h"
#include "localdb/CKovaPlusDB.h"
#include "logon/CLogon.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace story::kzt_relogon_story {
namespace {

// The market the logon window offers first, then Shift+L and the other one; both desks ready.
// The person logs on to each market as its own user (1001 on the capital market, 2001 on the
// lending market).
std::string SignOns(StoryWorld& world, int market)
{
    std::string out;
    for (const auto& r : world.Exchange().Host().Received(market)) {
        testhost::logon::SignOnRequest req;
        out += std::to_string(r.code) + ":" + std::to_string(r.message.size());
        if (r.code == testhost::logon::kSignOn && testhost::logon::ParseSignOnRequest(market, r.message, req))
            out += "=" + std::to_string(req.userId) + "/" + req.memberId + "/v" + std::to_string(req.version);
        out += " ";
    }
    return out;
}

void LogOnToBothMarkets(StoryWorld& world)
{
    const auto userOf = [](int market) { return market == 1 ? kLendingDealer : kCMDealer; };
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs)) << StoryWorld::DescribeScreen().toStdString();
    // The market the window's Market field shows, as the person reads it.
    const auto shownMarket = [] {
        const QString text = StoryWorld::LogonWindow()->Edit(CLogon::kMarket)->text().trimmed();
        return text == QStringLiteral("ZORA") ? 1 : text == QStringLiteral("CM") ? 0 : -1;
    };
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return shownMarket() >= 0; }, kStepMs)) << StoryWorld::DescribeScreen().toStdString();
    const int first = shownMarket();
    ASSERT_TRUE(world.TypeLogon(userOf(first)));
    ASSERT_TRUE(ScriptedUser::WaitUntil([first] { return StoryWorld::DeskReady(first); }, kStepMs))
        << "market " << first << " (window's market " << StoryWorld::LogonWindow()->GetMarket() << ") sign-ons " << SignOns(world, 0)
        << " | " << SignOns(world, 1) << ": " << world.Screen();
    // While the message area downloads, Shift+L is refused with a status text; the person waits
    // for the download to end before asking for the other market.
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return gApp.m_bMsgDownloadInProgress == 0; }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    world.BackToLogon();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return StoryWorld::LogonWindowReady() && shownMarket() >= 0; }, kStepMs))
        << world.Screen();
    const int second = shownMarket();
    ASSERT_EQ(second, 1 - first) << "the logon window offers the market already logged on";
    ASSERT_TRUE(world.TypeLogon(userOf(second)));
    // The second market's self-trade question is answered before the person goes on.
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [] { return StoryWorld::DeskReady(1) && StoryWorld::DeskReady(0) && !QApplication::activeModalWidget(); }, kStepMs))
        << world.Screen();
}

// The dealer's lending order and trade of ZDEMO00001 as the individual database holds them.
bool Stored(int marker, ldb_order_info* out)
{
    LdbList<ldb_order_info> all;
    if (gApp.m_pDB)
        gApp.m_pDB->GetOrderTradeInfo(all, 1);
    for (const auto& r : all)
        if (r && r->marker == marker && std::string(r->symbol) == "ZDEMO00001") {
            *out = *r;
            return true;
        }
    return false;
}

} // namespace

TEST(RelogonStory, BothMarketsLoggedOffAndOnAgainInOneRunThenAnOrderTrades)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), 0);
    ASSERT_EQ(world.StartAnswering({answer::kNotInClientMasterNo, {QStringLiteral("Do You Want To Save the Settings"), QStringLiteral("Yes")}}), "");
    {
        SCOPED_TRACE("first session");
        LogOnToBothMarkets(world);
    }
    if (HasFatalFailure())
        return;

    // Both markets at once: the sign-off bar, "Permanent", both markets chosen in "LOGOFF".
    world.User().AddDialogHandler(QString(), [](QDialog*) {});
    world.User().AddDialogHandler(QStringLiteral("LOGOFF"), [](QDialog*) {});
    const bool loggedOff = LogOffThroughTheSignOffBar(kStepMs);
    ASSERT_TRUE(loggedOff) << "logged on " << StoryWorld::LoggedOn(0) << "/" << StoryWorld::LoggedOn(1) << "; "
                           << world.Screen();

    // The keyboard is not in the logon window after a log-off: the person clicks into User ID,
    // which still holds the last user's id, and selects it to type over it.
    if (CGEdit* user = StoryWorld::LogonWindow()->Edit(CLogon::kUserId)) {
        StoryWorld::LogonWindow()->activateWindow();
        QTest::mouseClick(user, Qt::LeftButton);
        user->selectAll();
    }
    {
        SCOPED_TRACE("second session");
        LogOnToBothMarkets(world);
    }
    if (HasFatalFailure())
        return;

    // The second session trades: buy 50 at 100.50 against the house's 30 offered at 100.50.
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(TypeLendingRow(world, watch, QStringLiteral("ZDEMO00001"), QStringLiteral("SL"), kStepMs))
        << "F4 opened no row edit; " << StoryWorld::DescribeScreen().toStdString();
    const int row = watch->GetGrid()->GetCurrentRow();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetRowToken(row) == 150001u; }, kStepMs))
        << DescribeRow(watch, row) << "\n" << world.User().Transcript().toStdString();
    COrderWindow* w = nullptr;
    TypeLendingOrderWithF1(world, watch, QStringLiteral("50"), QStringLiteral("100.50"), kStepMs, &w);
    if (HasFatalFailure())
        return;
    ldb_order_info order{}, trade{};
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return Stored(1, &order) && order.qty_remaining == 20 && Stored(2, &trade); }, kStepMs))
        << "order stored " << Stored(1, &order) << ", remaining " << order.qty_remaining << "\n"
        << world.User().Transcript().toStdString();
    EXPECT_EQ(trade.trade_qty, 30);
    EXPECT_EQ(trade.trade_price, 10050);
    for (const QString& text : world.User().Unexpected())
        EXPECT_TRUE(text.isEmpty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_relogon_story
