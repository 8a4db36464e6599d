// A contract's activity asked of the host through the real program: a lending-market manager
// logs on, enters an order that the exchange confirms, presses F7, types the contract into the
// activity log's criteria with keys, and the page the demo exchange answers (request 1050,
// reply 1051) is shown in the window's result grid.
#include "StoryWorld.h"
#include "OrderWindowSteps.h"

#include "OrderReplies.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "core/ByteReader.h"
#include "inquiries/CActivityLogInq.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "session/CAppSession.h"
#include "shell/UtilityUi.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace story::kzt_ActivityLogStory {
namespace {

constexpr int kStepMs = 120000;
constexpr double kOrderNo = 7001;

CActivityLogInq* LogWindow()
{
    return dynamic_cast<CActivityLogInq*>(gApp.GetTaskInfo(WindowType::ActivityLogInq, 0).pWnd);
}

// Puts the cursor into a criteria field and types its new text over the old one.
void TypeField(ScriptedUser& user, CActivityLogInq* w, int field, const QString& text)
{
    auto* edit = qobject_cast<CGEdit*>(w->GetControl(field));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    user.Press(Qt::Key_Backspace);
    user.Type(text);
}

// The trader types the demo's first lending security into the first market watch row, orders
// it with F1 (50 at 100.25 for CLIENT1), confirms with the right Ctrl key, and the exchange
// confirms the order with its number. The request the exchange received comes back.
testhost::Bytes EnterConfirmedOrder(StoryWorld& world)
{
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    watch->setFocus();
    world.User().Press(Qt::Key_F4);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->IsEditingRow(); }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    if (watch->Editor(mw::col::Instrument)->hasFocus()) {
        world.User().Type(QStringLiteral("ZORINS"));
        world.User().Press(Qt::Key_Tab);
    }
    world.User().Type(QStringLiteral("ZDEMO00001"));
    world.User().Press(Qt::Key_Tab);
    world.User().Type(QStringLiteral("SL"));
    world.User().Press(Qt::Key_Return);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetRowToken(0) == 150001u; }, kStepMs));
    ldb_security_info security{};
    EXPECT_TRUE(StoryWorld::NameLendingInstrument({}, &security));
    ShellUtility().SetMarketSessionValue(1, 1);
    gApp.m_nOrderDefaultsOption[1] = 1;

    watch->setFocus();
    world.User().Press(Qt::Key_F1);
    if (!ScriptedUser::WaitUntil([] { return FirstOrderWindow() && FirstOrderWindow()->isVisible(); }, kStepMs)) {
        ADD_FAILURE() << "F1 opened no order window; " << StoryWorld::DescribeScreen().toStdString();
        return {};
    }
    COrderWindow* w = FirstOrderWindow();
    EXPECT_TRUE(TabTo(world.User(), w, COrderWindow::fQuantity));
    w->Edit(COrderWindow::fQuantity)->selectAll();
    world.User().Type(QStringLiteral("50"));
    world.User().Press(Qt::Key_Tab);
    w->Edit(COrderWindow::fPrice)->selectAll();
    world.User().Type(QStringLiteral("100.25"));
    EXPECT_TRUE(TabTo(world.User(), w, COrderWindow::fAccount));
    w->Edit(COrderWindow::fAccount)->selectAll();
    world.User().Type(QStringLiteral("CLIENT1"));
    world.User().Press(Qt::Key_Tab);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fParticipant; }, kStepMs));
    w->Edit(COrderWindow::fParticipant)->selectAll();
    world.User().Type(QStringLiteral("PART0001"));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::AwaitingConfirm; }, kStepMs))
        << "state " << w->OrderState() << ", error line: " << w->StaticText(COrderWindow::sErrorLine).toStdString()
        << "\n" << world.User().Transcript().toStdString();
    PressRightCtrl();
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return OrderRequestsBetween(world.Exchange(), 2000, 2000).size() == 1; }, kStepMs))
        << "state " << w->OrderState() << ", error line: " << w->StaticText(COrderWindow::sErrorLine).toStdString();
    testhost::Bytes request;
    for (const auto& r : world.Exchange().Host().Received(1))
        if (r.code == 2000)
            request = r.message;
    if (request.size() != 212u) {
        ADD_FAILURE() << "no order request of 212 bytes";
        return {};
    }
    testhost::orders::OrderState confirmed;
    confirmed.orderNumber = kOrderNo;
    world.Exchange().Host().SendMessage(1, testhost::orders::OrderReply(2073, request.data(), request.size(), confirmed));
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [] {
            LdbList<ldb_order_info> all;
            if (gApp.m_pDB)
                gApp.m_pDB->GetOrderTradeInfo(all, 1);
            for (const auto& r : all)
                if (r && r->order_no == kOrderNo && r->state == 1)
                    return true;
            return false;
        },
        kStepMs));
    // The order window steps aside for the next window.
    if (w->isVisible())
        w->CloseTask();
    return request;
}

} // namespace

TEST(ActivityLogStory, AManagerTypesAContractAndSeesTheHostsPageOfItsActivity)
{
    testhost::DemoExchange::Options options;
    StoryWorld world(options, 1);
    ASSERT_TRUE(world.Start()) << world.Error().toStdString();
    world.User().AddRule({QStringLiteral("No Security in LDB. Please Upload"), QStringLiteral("OK")});
    world.User().AddRule({QStringLiteral("Account Number not present in the Client Master"), QStringLiteral("No")});
    world.User().AddRule({QStringLiteral("Order entered exceeds alert quantity limit"), QStringLiteral("Yes")});

    // A manager of the lending market: its activity log is asked of the host.
    const QString desk = world.LogOnToDesk(QStringLiteral("2003"), QStringLiteral("DEMO1"), QStringLiteral("Mgr@1234"), kStepMs);
    ASSERT_TRUE(desk.isEmpty()) << desk.toStdString();
    const testhost::Bytes request = EnterConfirmedOrder(world);
    ASSERT_FALSE(request.empty());

    // The exchange keeps the order's entry as an activity of the security.
    testhost::ActivityLogService::Activity entered;
    entered.userId = gApp.m_MarketSession[1].m_lUserId;
    entered.orderNo = kOrderNo;
    entered.buySell = 1;
    entered.qty = 50;
    entered.price = 10025;
    entered.terms = 16;
    entered.activity = "  ";
    entered.key = "A7001";
    world.Exchange().ActivityLog().AddActivity(150001, entered);
    testhost::ActivityLogService::Activity traded = entered;
    traded.tradeNo = 801;
    traded.qty = 20;
    traded.activity = "B ";
    traded.key = "B7001";
    world.Exchange().ActivityLog().AddActivity(150001, traded);

    // F7 on the market watch opens the activity log's criteria.
    StoryWorld::FirstMarketWatch()->setFocus();
    world.User().Press(Qt::Key_F7);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return LogWindow() && LogWindow()->isVisible(); }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString() << "\n" << world.User().Transcript().toStdString();
    CActivityLogInq* w = LogWindow();
    EXPECT_TRUE(w->IsCriteriaMode());
    EXPECT_EQ(w->FieldText(CActivityLogInq::FAccount), QStringLiteral("ALL"));

    TypeField(world.User(), w, CComInquiryWnd::FInstrument, QStringLiteral("ZORINS"));
    TypeField(world.User(), w, CComInquiryWnd::FSymbol, QStringLiteral("ZDEMO00001"));
    TypeField(world.User(), w, CComInquiryWnd::FSeries, QStringLiteral("SL"));
    world.User().Press(Qt::Key_Return);

    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->IsShowingResult(); }, kStepMs))
        << "status: " << w->StatusText().toStdString() << "\ninstrument '" << w->FieldText(CComInquiryWnd::FInstrument).toStdString()
        << "' symbol '" << w->FieldText(CComInquiryWnd::FSymbol).toStdString() << "' series '"
        << w->FieldText(CComInquiryWnd::FSeries).toStdString() << "'\n" << world.User().Transcript().toStdString();
    ASSERT_NE(w->Helper(), nullptr);
    EXPECT_FALSE(w->Helper()->m_bLocal);
    EXPECT_EQ(w->HeaderCell(2), QStringLiteral("ZDEMO00001"));
    EXPECT_EQ(w->ResultCell(0, 1), QStringLiteral("7001"));
    EXPECT_EQ(w->ResultCell(0, 3), QStringLiteral("BORROW"));
    EXPECT_EQ(w->ResultCell(0, 7), QStringLiteral("50"));
    EXPECT_EQ(w->ResultCell(0, 8), QStringLiteral("100.25"));
    EXPECT_EQ(w->ResultCell(0, 9), QStringLiteral("DAY"));
    EXPECT_EQ(w->ResultCell(1, 9), QStringLiteral("801"));
    EXPECT_EQ(w->ResultCell(1, 15), QStringLiteral("B "));
    EXPECT_EQ(w->ResultCell(2, 1), QString());

    // The request named the security's token and asked for the first page.
    bool asked = false;
    for (const auto& r : world.Exchange().Host().Received(1))
        if (r.code == 1050 && r.message.size() >= 86) {
            asked = true;
            EXPECT_EQ(hostmsg::ByteReader(r.message.data(), r.message.size()).U32(38), 150001u);
            EXPECT_EQ(char(r.message[84]), 'H');
        }
    EXPECT_TRUE(asked);

    // Page Down past the only page keeps it on view.
    world.User().Press(Qt::Key_PageDown);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return w->StatusText() == QStringLiteral("End of list"); }, kStepMs))
        << "status: " << w->StatusText().toStdString();
    EXPECT_EQ(w->ResultCell(0, 1), QStringLiteral("7001"));
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_ActivityLogStory
