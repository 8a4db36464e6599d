// The contract a window starts from, through the real program against the demo exchange: a
// lending row of the market watch made current with the arrow keys is the contract that F3 and
// F8 open on; a PRO auction order with both markets signed on goes out under the lending
// market's member id; a trade of the dealer's own client that the client master lacks is offered
// to the client master from the trade window, which adds it.
#include "HostSteps.h"
#include "LendingOrderSteps.h"
#include "MarketWatchSteps.h"
#include "OrderWindowSteps.h"
#include "OutstandingOrdersSteps.h"
#include "StoryWorld.h"

#include "OrderWindowInquiries.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "inquiries/COSOrdersWindow.h"
#include "inquiries/CPreviousTradesInq.h"
#include "limits/CClientMasterUpdt.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_clients.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "session/CAppSession.h"
#include "shell/UtilityUi.h"
#include "tradewindow/CTradeWindow.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace story::kzt_contract_story {
namespace {

std::string Contract(CComInquiryWnd* w)
{
    return (w->FieldText(CComInquiryWnd::FInstrument) + " / " + w->FieldText(CComInquiryWnd::FSymbol) + " / " +
            w->FieldText(CComInquiryWnd::FSeries) + " / " + w->FieldText(CComInquiryWnd::FSettlement))
        .toStdString();
}

// The dealer's own trades as its database holds them.
std::vector<ldb_order_info> StoredTrades()
{
    std::vector<ldb_order_info> out;
    LdbList<ldb_order_info> all;
    if (gApp.m_pDB)
        gApp.m_pDB->GetOrderTradeInfo(all, 1);
    for (const auto& r : all)
        if (r && r->marker == 2)
            out.push_back(*r);
    return out;
}

// The lending market's client master holds `account` of member DEMO1.
bool ClientStored(const char* account)
{
    if (!gApp.m_pDB)
        return false;
    CLIENT_SEARCH_KEY key{};
    std::strncpy(key.account_number, account, sizeof key.account_number - 1);
    std::strncpy(key.broker_id, "DEMO1", sizeof key.broker_id - 1);
    std::vector<const ldb_client_info*> found;
    bool stored = false;
    if (gApp.m_pDB->SearchClientDB(std::string(), reinterpret_cast<const unsigned char*>(&key), found, 1, std::string()) == 0)
        for (const ldb_client_info* c : found)
            stored = stored || (c && std::strcmp(c->account_number, account) == 0 && std::strcmp(c->broker_id, "DEMO1") == 0);
    for (const ldb_client_info* c : found)
        delete c;
    return stored;
}

} // namespace

// Two lending rows are typed into the watch; the cursor goes back up to the first with the arrow
// key. F3 and then F8 open their windows on that row's contract, not on the row typed last nor on
// an empty one.
TEST(ContractStory, AFilledLendingRowMadeCurrentIsTheContractOfOutstandingOrdersAndPreviousTrades)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    ASSERT_EQ(world.StartAtDesk(kLendingDealer), "");

    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    const int first = EnterLendingRow(world, watch, QStringLiteral("ZDEMO00001"));
    ASSERT_GE(first, 0) << DescribeRow(watch, 0) << "\n" << world.Screen();
    ASSERT_TRUE(ArrowTo(world, watch, first + 1));
    ASSERT_GE(EnterLendingRow(world, watch, QStringLiteral("ZDEMO00002")), 0) << DescribeRow(watch, first + 1) << "\n" << world.Screen();
    ASSERT_TRUE(ArrowTo(world, watch, first)) << "current row " << watch->GetGrid()->GetCurrentRow();

    // F3: outstanding orders on the first row's contract.
    COSOrdersWindow* orders = world.OpenByKey<COSOrdersWindow>(WindowType::OutstandingOrdersInq, Qt::Key_F3);
    ASSERT_NE(orders, nullptr) << world.Screen();
    EXPECT_EQ(orders->FieldText(CComInquiryWnd::FInstrument), QStringLiteral("ZORINS")) << Contract(orders);
    EXPECT_EQ(orders->FieldText(CComInquiryWnd::FSymbol), QStringLiteral("ZDEMO00001")) << Contract(orders);
    EXPECT_EQ(orders->FieldText(CComInquiryWnd::FSeries), QStringLiteral("SL")) << Contract(orders);
    EXPECT_EQ(orders->FieldText(CComInquiryWnd::FSettlement), kDemoSettlement) << Contract(orders);

    // F8 from the watch: previous trades on the same contract.
    ASSERT_TRUE(ArrowTo(world, watch, first));
    CPreviousTradesInq* trades = world.OpenByKey<CPreviousTradesInq>(WindowType::PreviousTradesInq, Qt::Key_F8);
    ASSERT_NE(trades, nullptr) << world.Screen();
    EXPECT_EQ(trades->FieldText(CComInquiryWnd::FInstrument), QStringLiteral("ZORINS")) << Contract(trades);
    EXPECT_EQ(trades->FieldText(CComInquiryWnd::FSymbol), QStringLiteral("ZDEMO00001")) << Contract(trades);
    EXPECT_EQ(trades->FieldText(CComInquiryWnd::FSeries), QStringLiteral("SL")) << Contract(trades);
    EXPECT_EQ(trades->FieldText(CComInquiryWnd::FSettlement), kDemoSettlement) << Contract(trades);
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

// Both markets signed on, the capital market knowing the member under a code of its own
// (CAPM1): a PRO borrow order on the lending row, its book stepped to "AU", goes out with the
// lending market's DEMO1 as account and participant.
TEST(ContractStory, AProAuctionOrderWithBothMarketsSignedOnCarriesTheLendingMarketsMemberId)
{
    StoryWorld world(testhost::DemoExchange::Options{}, 0);
    ASSERT_EQ(world.StartAtBothDesks(kCMDealer, kLendingDealer, {answer::kAlertQuantityYes}), "");
    // The demo exchange gives both markets one member code; the capital market's is set apart
    // here, so that the order shows whose code it took.
    std::snprintf(gApp.m_MarketSession[0].m_szBrokerId, sizeof gApp.m_MarketSession[0].m_szBrokerId, "%s", "CAPM1");
    ASSERT_STREQ(gApp.m_MarketSession[1].m_szBrokerId, "DEMO1");
    ShellUtility().SetMarketSessionValue(1, 1);

    ASSERT_TRUE(OpenDemoAuction(world));

    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    const int row = EnterLendingRow(world, watch, QStringLiteral("ZDEMO00001"));
    ASSERT_GE(row, 0) << DescribeRow(watch, 0) << "\n" << world.Screen();
    ASSERT_TRUE(ArrowTo(world, watch, row));

    COrderWindow* w = world.OpenByKey<COrderWindow>(WindowType::OrderWindow, Qt::Key_F1);
    ASSERT_NE(w, nullptr) << world.Screen();
    ASSERT_EQ(w->Text(COrderWindow::fSymbol), QStringLiteral("ZDEMO00001"));
    // The book stepped down to "AU" and the auction asked for.
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fBook)) << "focus in field " << FocusedField(w);
    for (int i = 0; i < 10 && w->Text(COrderWindow::fBook) != QLatin1String("AU"); ++i)
        world.User().Press(Qt::Key_Down);
    ASSERT_EQ(w->Text(COrderWindow::fBook), QStringLiteral("AU"));
    world.User().Press(Qt::Key_Tab);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fAuctionNumber; }, kStepMs))
        << "focus in field " << FocusedField(w);
    w->Edit(COrderWindow::fAuctionNumber)->selectAll();
    world.User().Type(QStringLiteral("12"));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->OpenSubCode() == 4; }, kStepMs))
        << "error line: " << w->StaticText(COrderWindow::sErrorLine).toStdString() << "\n" << world.User().Transcript().toStdString();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fQuantity; }, kStepMs))
        << "focus in field " << FocusedField(w);
    w->Edit(COrderWindow::fQuantity)->selectAll();
    world.User().Type(QStringLiteral("40"));
    // PRO: the account and participant are the member's own, in the auction's market.
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fProCli)) << "focus in field " << FocusedField(w);
    for (int i = 0; i < 4 && w->Text(COrderWindow::fProCli) != QLatin1String("PRO"); ++i)
        world.User().Press(Qt::Key_Down);
    ASSERT_EQ(w->Text(COrderWindow::fProCli), QStringLiteral("PRO"));
    world.User().Press(Qt::Key_Tab);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->Text(COrderWindow::fAccount) != QLatin1String("ACCOUNT"); }, kStepMs));
    EXPECT_EQ(w->Text(COrderWindow::fAccount), QStringLiteral("DEMO1"));
    EXPECT_EQ(w->Text(COrderWindow::fParticipant), QStringLiteral("DEMO1"));
    if (w->IsFieldEnabled(COrderWindow::fExpiry)) {
        ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fExpiry)) << "focus in field " << FocusedField(w);
        w->Edit(COrderWindow::fExpiry)->selectAll();
        world.User().Type(kDemoSettlement);
    }
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    // The order request, whichever entry code the window sent it under.
    int code = 0;
    auto sent = [&] {
        for (const auto& r : world.Exchange().Host().Received(1))
            if (r.code >= 2000 && r.code <= 2080 && r.code != 2040 && r.code != 2060 && r.code != 2070)
                code = r.code;
        return code != 0;
    };
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::AwaitingConfirm || sent(); }, kStepMs))
        << "state " << w->OrderState() << ", error line: " << w->StaticText(COrderWindow::sErrorLine).toStdString() << "\n"
        << world.User().Transcript().toStdString();
    if (w->OrderState() == COrderWindow::AwaitingConfirm)
        PressRightCtrl();
    ASSERT_TRUE(ScriptedUser::WaitUntil(sent, kStepMs)) << "error line: " << w->StaticText(COrderWindow::sErrorLine).toStdString();
    const auto req = OrderRequestsBetween(world.Exchange(), code, code).front();
    EXPECT_EQ(req.bookType, 7);
    EXPECT_EQ(req.symbol, "ZDEMO00001");
    EXPECT_EQ(req.account, "DEMO1");
    EXPECT_EQ(req.participant, "DEMO1");
    EXPECT_EQ(req.brokerId, "DEMO1");
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

// The dealer's borrow order for CLIENT1 trades against the house's offer. The trade window
// (Shift+F4) loads the trade from the dealer's own book, shows CLIENT1 on the borrow leg and,
// with the client check of the order-entry defaults on, offers the account to the client master
// before the confirmation; Yes opens the client master on CLIENT1, the dealer types the name and
// PAN and adds it.
TEST(ContractStory, ATradeWindowOffersAnAccountMissingFromTheClientMasterWhichAddsIt)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kLendingDealer.market);
    ASSERT_EQ(world.StartAtDesk(kLendingDealer, {answer::kAlertQuantityYes}), "");
    gApp.m_nOrderDefaultsOption[1] = 0;
    ASSERT_FALSE(ClientStored("CLIENT1"));

    COrderWindow* w = nullptr;
    EnterTheFirstTrade(world, &w);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return !StoredTrades().empty(); }, kStepMs)) << world.User().Transcript().toStdString();
    const ldb_order_info trade = StoredTrades().front();
    ASSERT_STREQ(trade.account, "CLIENT1");
    if (w->isVisible())
        world.User().Press(Qt::Key_Escape);

    // The client check of the order-entry defaults is on from here.
    gApp.m_nOrderDefaultsOption[1] = 1;
    world.User().AddRule({QStringLiteral("Account Number not present in the Client Master"), QStringLiteral("Yes")});
    QString preset;
    QStringList rows;
    world.User().AddDialogHandler(QStringLiteral("Client Master"), [&](QDialog* dialog) {
        auto* master = dynamic_cast<CClientMasterUpdt*>(dialog);
        if (!master) {
            dialog->reject();
            return;
        }
        preset = master->Text(CClientMasterUpdt::IDC_ACCOUNT);
        for (auto [id, text] : {std::pair{int(CClientMasterUpdt::IDC_NAME), QStringLiteral("FIRST CLIENT")},
                                std::pair{int(CClientMasterUpdt::IDC_PAN), QStringLiteral("ABCDE1234F")}}) {
            master->Item(id)->setFocus();
            world.User().Type(text);
        }
        QTest::mouseClick(qobject_cast<QPushButton*>(master->Item(CClientMasterUpdt::IDC_ADD)), Qt::LeftButton);
        rows.clear();
        for (const QStringList& row : master->Rows())
            rows << row.join(QLatin1Char('|'));
        QTest::mouseClick(qobject_cast<QPushButton*>(master->Item(CClientMasterUpdt::IDC_EXIT)), Qt::LeftButton);
    });

    CTradeWindow* t = world.OpenByKey<CTradeWindow>(WindowType::TradeWindow, Qt::Key_F4, Qt::ShiftModifier);
    ASSERT_NE(t, nullptr) << world.Screen();
    auto* number = qobject_cast<CGEdit*>(t->GetControl(CTradeWindow::FTradeNumber));
    ASSERT_NE(number, nullptr);
    number->setFocus();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return number->hasFocus(); }, kStepMs));
    number->selectAll();
    world.User().Type(QString::number(trade.trade_no));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return t->TradeLoaded(); }, kStepMs))
        << t->StaticText(CTradeWindow::SMessage).toStdString() << " / " << t->StaticText(CTradeWindow::SStatusRight).toStdString();
    EXPECT_EQ(t->FieldText(CTradeWindow::FBorrowAccount), QStringLiteral("CLIENT1"));

    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return t->hasFocus(); }, kStepMs));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return t->Stage() == 4; }, kStepMs))
        << "stage " << t->Stage() << "\n" << world.User().Transcript().toStdString();
    EXPECT_EQ(preset, QStringLiteral("CLIENT1"));
    EXPECT_TRUE(ClientStored("CLIENT1")) << rows.join(QLatin1Char('\n')).toStdString() << "\n"
                                         << world.User().Transcript().toStdString();
    EXPECT_EQ(t->StaticText(CTradeWindow::SStatusRight), QStringLiteral("Press Confirm to Confirm."));
    EXPECT_TRUE(world.User().Transcript().contains(QStringLiteral("Account Number not present in the Client Master")))
        << world.User().Transcript().toStdString();
    world.User().Press(Qt::Key_Escape);
    gApp.m_nOrderDefaultsOption[1] = 0;
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_contract_story
