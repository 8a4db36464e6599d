// A contract's activity through the real program: a corporate manager of the lending market
// logs on, presses F7, types the contract into the criteria with keys, and the result view of
// its own activity replaces the form. A dealer who has just entered an order finds that order's
// activity the same way.
#include "StoryWorld.h"
#include "LendingOrderSteps.h"
#include "OrderWindowSteps.h"

#include "OrderReplies.h"
#include "controls/CGridCtrl.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "shell/UtilityUi.h"

#include "controls/CGEdit.h"
#include "core/ByteReader.h"
#include "inquiries/CActivityLogInq.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace story::kzt_ActivityLogStory {
namespace {

constexpr double kOrderNo = 7001;

// Types the contract into the criteria with keys and presses Enter.
void AskForTheContract(StoryWorld& world, CActivityLogInq* w)
{
    TypeField(world.User(), w, CComInquiryWnd::FInstrument, QStringLiteral("ZORINS"));
    TypeField(world.User(), w, CComInquiryWnd::FSymbol, QStringLiteral("ZDEMO00001"));
    TypeField(world.User(), w, CComInquiryWnd::FSeries, QStringLiteral("SL"));
    // The demo's lending contracts settle on 25DEC2027.
    TypeField(world.User(), w, CComInquiryWnd::FSettlement, QStringLiteral("25DEC2027"));
    world.User().Press(Qt::Key_Return);
}

// F7 on the market watch opens the activity log's criteria.
CActivityLogInq* PressF7(StoryWorld& world)
{
    CActivityLogInq* w = world.OpenByKey<CActivityLogInq>(WindowType::ActivityLogInq, Qt::Key_F7);
    if (!w) {
        ADD_FAILURE() << "F7 opened no activity log; " << world.Screen();
        return nullptr;
    }
    EXPECT_TRUE(w->IsCriteriaMode());
    EXPECT_EQ(w->FieldText(CActivityLogInq::FAccount), QStringLiteral("ALL"));
    return w;
}

std::string Describe(StoryWorld& world, CActivityLogInq* w)
{
    return "status: " + w->StatusText().toStdString() + "\ninstrument '" + w->FieldText(CComInquiryWnd::FInstrument).toStdString() +
           "' symbol '" + w->FieldText(CComInquiryWnd::FSymbol).toStdString() + "' series '" +
           w->FieldText(CComInquiryWnd::FSeries).toStdString() + "'\n" + world.User().Transcript().toStdString();
}

} // namespace

// A corporate manager asks for its own activity: the branch and dealer fields are its own and
// cannot be changed, so the pages are read from its own database, at once, without asking the
// host. The page is empty (the manager entered nothing), the header names the contract.
TEST(ActivityLogStory, AManagerTypesAContractAndSeesItsOwnActivityReadLocally)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingManager.market);
    ASSERT_EQ(world.StartAtDesk(kLendingManager), "");

    CActivityLogInq* w = PressF7(world);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->FieldText(CActivityLogInq::FTradingMember), QStringLiteral("DEMO1"));
    EXPECT_EQ(w->FieldText(CActivityLogInq::FDealer), QStringLiteral("2005"));
    EXPECT_FALSE(w->IsFieldEnabled(CActivityLogInq::FDealer));
    AskForTheContract(world, w);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->IsShowingResult(); }, kStepMs)) << Describe(world, w);
    ASSERT_NE(w->Helper(), nullptr);
    EXPECT_TRUE(w->Helper()->m_bLocal);
    EXPECT_EQ(w->HeaderCell(1), QStringLiteral("ZORINS"));
    EXPECT_EQ(w->HeaderCell(2), QStringLiteral("ZDEMO00001"));
    EXPECT_EQ(w->HeaderCell(3), QStringLiteral("SL"));
    EXPECT_EQ(w->HeaderCell(7), QStringLiteral("Activity Log as of"));
    EXPECT_EQ(w->ResultCell(0, 1), QString());
    EXPECT_EQ(w->StatusText(), QString());
    for (const auto& r : world.Exchange().Host().Received(1))
        EXPECT_NE(r.code, 1050);

    // Esc closes the result view; F7 brings the criteria back.
    world.User().Press(Qt::Key_Escape);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return !w->IsShowingResult(); }, kStepMs));
    EXPECT_EQ(w->Helper(), nullptr);
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

// A dealer enters an order on a market watch row, which the exchange confirms, closes the order
// window and presses F7 on the market watch: the row's contract is the session's current
// security, and with "Disable Inquiry" on (as a new user starts) the log asks for it at once and
// shows the order's confirmation, read from the dealer's own database, without a criteria form.
TEST(ActivityLogStory, ADealerFindsTheOrderItJustEnteredInItsContractsActivity)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    ASSERT_EQ(StartAtTheLendingOrderDesk(world), "");
    EnterAConfirmedLendingOrder(world, kOrderNo, kStepMs);
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(gApp.m_bDisablePrimary);
    CActivityLogInq* w = world.OpenByKey<CActivityLogInq>(WindowType::ActivityLogInq, Qt::Key_F7);
    ASSERT_NE(w, nullptr) << world.Screen();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->IsShowingResult(); }, kStepMs)) << Describe(world, w);
    EXPECT_EQ(w->HeaderCell(1), QStringLiteral("ZORINS"));
    EXPECT_EQ(w->HeaderCell(2), QStringLiteral("ZDEMO00001"));
    EXPECT_EQ(w->HeaderCell(3), QStringLiteral("SL"));
    ASSERT_NE(w->Helper(), nullptr);
    EXPECT_TRUE(w->Helper()->m_bLocal);
    ASSERT_EQ(w->Helper()->m_nRowCount, 1) << Describe(world, w);
    EXPECT_EQ(+w->Helper()->m_Rows[0].orderNo, kOrderNo);
    EXPECT_EQ(+w->Helper()->m_Rows[0].quantity, 50);
    EXPECT_EQ(+w->Helper()->m_Rows[0].recordKind, 1);
    EXPECT_NE(w->ResultCell(0, 1), QString());
    for (const auto& r : world.Exchange().Host().Received(1))
        EXPECT_NE(r.code, 1050);
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_ActivityLogStory
