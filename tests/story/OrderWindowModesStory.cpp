// The order window's other modes through the real program against the demo exchange: a
// modification and a cancellation of an order the terminal does not hold (the host's 1710/1720
// answer first), a quick cancellation (the 1730 count, then 2060) and an auction order (the 1740
// answer first). Each is typed with keys, answered in the real boxes by the scripted user and
// confirmed with the right Ctrl key; the exchange receives the exact request and the window shows
// the host's answer.
#include "HostSteps.h"
#include "LendingOrderSteps.h"
#include "OrderWindowSteps.h"
#include "StoryWorld.h"

#include "OrderRequests.h"
#include "OrderWindowInquiries.h"
#include "controls/CGEdit.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "ordertrade/COrderRequestBuilder.h"
#include "session/CAppSession.h"
#include "shell/KeyDescription.h"
#include "shell/UtilityUi.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace story::kzt_order_window_modes_story {
namespace {

constexpr double kBookedOrder = 1000000000000042.0;

// The requests of one code the exchange received from the lending market, decoded.
std::vector<testhost::orders::OrderRequest> RequestsOf(testhost::DemoExchange& exchange, int code)
{
    return OrderRequestsBetween(exchange, code, code);
}

std::vector<testhost::orders::Inquiry> InquiriesOf(testhost::DemoExchange& exchange, int code)
{
    std::vector<testhost::orders::Inquiry> out;
    for (const auto& r : exchange.Host().Received(1)) {
        if (r.code != code)
            continue;
        testhost::orders::Inquiry q;
        std::string problem;
        if (testhost::orders::DecodeInquiry(r.message.data(), r.message.size(), q, problem))
            out.push_back(q);
        else
            ADD_FAILURE() << "inquiry " << code << ": " << problem;
    }
    return out;
}

std::string Describe(COrderWindow* w, ScriptedUser& user)
{
    return "state " + std::to_string(w->OrderState()) + ", status '" +
           w->StaticText(COrderWindow::sStatusLeft).toStdString() + "' / '" +
           w->StaticText(COrderWindow::sStatusRight).toStdString() + "', error line '" +
           w->StaticText(COrderWindow::sErrorLine).toStdString() + "', contract '" +
           w->Text(COrderWindow::fInstrument).toStdString() + "' '" + w->Text(COrderWindow::fSymbol).toStdString() + "' '" +
           w->Text(COrderWindow::fSeries).toStdString() + "' '" + w->Text(COrderWindow::fExpiry).toStdString() + "'\n" +
           user.Transcript().toStdString();
}

// Runs a command key on the market watch and waits for the order window.
COrderWindow* OpenWithKey(StoryWorld& world, int key, Qt::KeyboardModifiers modifiers)
{
    COrderWindow* w = world.OpenByKey<COrderWindow>(WindowType::OrderWindow, key, modifiers);
    if (!w)
        ADD_FAILURE() << world.Screen();
    return w;
}

// The borrow order of 50 at 100.25 for CLIENT1 of the demo's first lending contract (settling
// on 25DEC2027) that the host's book holds, as it was entered.
testhost::Bytes BookedOrder()
{
    ORDER_RECORD r{};
    r.nMode = 5;
    std::snprintf(r.szInstrument, sizeof r.szInstrument, "%s", "ZORINS");
    std::snprintf(r.szSymbol, sizeof r.szSymbol, "%s", "ZDEMO00001");
    std::snprintf(r.szSeries, sizeof r.szSeries, "%s", "SL");
    std::snprintf(r.szExpiryDate, sizeof r.szExpiryDate, "%s", "25DEC2027");
    std::snprintf(r.szStrikePrice, sizeof r.szStrikePrice, "%s", "-1");
    std::snprintf(r.szOptionType, sizeof r.szOptionType, "%s", "XX");
    std::snprintf(r.szQuantity, sizeof r.szQuantity, "%s", "50");
    std::snprintf(r.szPrice, sizeof r.szPrice, "%s", "100.25");
    std::snprintf(r.szAccount, sizeof r.szAccount, "%s", "CLIENT1");
    std::snprintf(r.szParticipant, sizeof r.szParticipant, "%s", "PART0001");
    std::snprintf(r.szDisclosedQty, sizeof r.szDisclosedQty, "%s", "DISCLOSED");
    std::snprintf(r.szRemarks, sizeof r.szRemarks, "%s", "REMARKS");
    r.nSide = 1;
    r.nOrderKind = 1;
    r.nProCli = 2;
    r.nValidity = 1;
    r.lToken = 150001;
    u8 msg[kOrderMsgSize];
    if (COrderRequestBuilder::BuildOrderRequest(r, nullptr, gApp.m_MarketSession[1], 0, msg) != COrderRequestBuilder::kBuilt)
        return {};
    return testhost::Bytes(msg, msg + sizeof msg);
}

// Types the order number into the order-number step and presses the keypad Enter: the window
// asks the host (1710 or 1720) and reopens with the host's order.
bool FetchBookedOrder(StoryWorld& world, COrderWindow* w, int inquiry)
{
    testhost::OrderWindowInquiries* book = testhost::OrderWindowInquiries::For(world.Exchange().Host());
    const testhost::Bytes order = BookedOrder();
    if (!book || order.empty()) {
        ADD_FAILURE() << "no book or no order";
        return false;
    }
    book->AddOrder(kBookedOrder, order);
    if (!ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fOrderNumber; }, 2000))
        w->Edit(COrderWindow::fOrderNumber)->setFocus();
    TypeInto(world.User(), w, COrderWindow::fOrderNumber, QStringLiteral("1000000000000042"));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    if (!ScriptedUser::WaitUntil([&] { return w->OrderLoaded() == 1; }, kStepMs)) {
        ADD_FAILURE() << "the host's order did not come: " << Describe(w, world.User());
        return false;
    }
    const auto asked = InquiriesOf(world.Exchange(), inquiry);
    EXPECT_EQ(asked.size(), 1u);
    if (!asked.empty()) {
        EXPECT_EQ(asked[0].orderNumber, kBookedOrder);
    }
    return true;
}

// After the keypad Enter: waits for the confirmation text (or for the request, when the order
// needs none), then confirms with the right Ctrl key.
void ConfirmWhenAsked(StoryWorld& world, COrderWindow* w, int code)
{
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] { return w->OrderState() == COrderWindow::AwaitingConfirm || !RequestsOf(world.Exchange(), code).empty(); },
        kStepMs))
        << Describe(w, world.User());
    if (w->OrderState() == COrderWindow::AwaitingConfirm) {
        EXPECT_TRUE(RequestsOf(world.Exchange(), code).empty()) << "sent before the confirmation key";
        PressRightCtrl();
    }
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return RequestsOf(world.Exchange(), code).size() == 1; }, kStepMs))
        << Describe(w, world.User());
}

} // namespace

TEST(OrderWindowModesStory, ModificationAsksTheHostForTheOrderThenSendsTheChange)
{
    StoryWorld world(testhost::DemoExchange::Options{}, 1);
    // A corporate manager: orders the terminal does not hold are asked of the host.
    ASSERT_EQ(StartAtTheLendingOrderDesk(world, kLendingManager), "");
    COrderWindow* w = OpenWithKey(world, Qt::Key_F2, Qt::ShiftModifier);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->StaticText(COrderWindow::sModeCaption), "Order Modification");
    EXPECT_EQ(w->StaticText(COrderWindow::sStatusRight), "Press Enter to Get Order Details.");
    ASSERT_TRUE(FetchBookedOrder(world, w, 1710));
    EXPECT_EQ(w->Text(COrderWindow::fSymbol), "ZDEMO00001");
    EXPECT_EQ(w->Text(COrderWindow::fQuantity), "50");
    EXPECT_EQ(w->StaticText(COrderWindow::sStatusLeft), "ORDER MODIFICATION");

    // The trader raises the quantity and steps the price up by one tick with the Up key.
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fQuantity)) << "focus in field " << FocusedField(w);
    TypeInto(world.User(), w, COrderWindow::fQuantity, QStringLiteral("70"));
    world.User().Press(Qt::Key_Tab);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fPrice; }, kStepMs));
    const QString before = w->Text(COrderWindow::fPrice);
    world.User().Press(Qt::Key_Up);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->Text(COrderWindow::fPrice) != before; }, kStepMs))
        << "price " << before.toStdString();
    const double stepped = w->Text(COrderWindow::fPrice).toDouble();
    EXPECT_GT(stepped, before.toDouble());
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ConfirmWhenAsked(world, w, 2040);
    if (HasFatalFailure())
        return;

    const auto req = RequestsOf(world.Exchange(), 2040).front();
    EXPECT_EQ(req.orderNumber, kBookedOrder);
    EXPECT_EQ(req.symbol, "ZDEMO00001");
    EXPECT_EQ(req.series, "SL");
    EXPECT_EQ(req.volume, 70);
    EXPECT_EQ(req.price, static_cast<int32_t>(stepped * 100 + 0.5));
    EXPECT_EQ(req.account, "CLIENT1");
    EXPECT_EQ(req.participant, "PART0001");
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::Complete; }, kStepMs))
        << Describe(w, world.User());
    EXPECT_EQ(w->StaticText(COrderWindow::sStatusLeft), "Order Complete...");
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(OrderWindowModesStory, CancellationAsksTheHostForTheOrderThenCancelsIt)
{
    StoryWorld world(testhost::DemoExchange::Options{}, 1);
    ASSERT_EQ(StartAtTheLendingOrderDesk(world, kLendingManager), "");
    COrderWindow* w = OpenWithKey(world, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->StaticText(COrderWindow::sModeCaption), "Order Cancellation");
    ASSERT_TRUE(FetchBookedOrder(world, w, 1720));
    // The host's order is shown read-only.
    EXPECT_EQ(w->Text(COrderWindow::fQuantity), "50");
    for (int f = 0; f <= COrderWindow::fRemarks; ++f)
        EXPECT_FALSE(w->IsFieldEnabled(f)) << "field " << f;

    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::AwaitingConfirm; }, kStepMs))
        << Describe(w, world.User());
    EXPECT_EQ(w->StaticText(COrderWindow::sStatusRight), "Press Confirm to Confirm the Order.");
    EXPECT_TRUE(RequestsOf(world.Exchange(), 2070).empty());
    PressRightCtrl();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return RequestsOf(world.Exchange(), 2070).size() == 1; }, kStepMs))
        << Describe(w, world.User());
    const auto req = RequestsOf(world.Exchange(), 2070).front();
    EXPECT_EQ(req.orderNumber, kBookedOrder);
    EXPECT_EQ(req.symbol, "ZDEMO00001");
    EXPECT_EQ(req.volume, 50);
    EXPECT_EQ(req.account, "CLIENT1");
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::Complete; }, kStepMs))
        << Describe(w, world.User());
    EXPECT_EQ(w->StaticText(COrderWindow::sStatusLeft), "Order Complete...");
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(OrderWindowModesStory, QuickCancellationCountsTheOrdersThenCancelsThem)
{
    StoryWorld world(testhost::DemoExchange::Options{}, 1);
    ASSERT_EQ(StartAtTheLendingOrderDesk(world, kLendingDealer), "");
    testhost::OrderWindowInquiries* host = testhost::OrderWindowInquiries::For(world.Exchange().Host());
    ASSERT_NE(host, nullptr);
    host->SetQuickCancelCounts(3, 2);
    COrderWindow* w = OpenWithKey(world, Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->StaticText(COrderWindow::sQuickCaption), "Quick Order Cancellation");
    EXPECT_EQ(w->Text(COrderWindow::fMarket), "ZORA");
    EXPECT_EQ(w->Text(COrderWindow::fAction), "ALL");
    // A dealer cancels only his own orders: branch and user are his and cannot be typed.
    EXPECT_FALSE(w->IsFieldEnabled(COrderWindow::fUser));
    EXPECT_EQ(w->Text(COrderWindow::fUser), "2001");

    // The lending instrument from the instrument list, then the security.
    TypeLendingContract(world.User(), w);
    if (HasFatalFailure())
        return;

    // The first keypad Enter asks how many orders match; the count waits for the confirmation.
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::AwaitingConfirm; }, kStepMs))
        << Describe(w, world.User());
    EXPECT_EQ(w->StaticText(COrderWindow::sStatusRight), "5 orders available to cancel.");
    const auto counts = InquiriesOf(world.Exchange(), 1730);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].symbol, "ZDEMO00001");
    EXPECT_EQ(counts[0].series, "SL");
    EXPECT_TRUE(RequestsOf(world.Exchange(), 2060).empty()) << "cancelled before the confirmation key";

    PressRightCtrl();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return RequestsOf(world.Exchange(), 2060).size() == 1; }, kStepMs))
        << Describe(w, world.User());
    const auto req = RequestsOf(world.Exchange(), 2060).front();
    EXPECT_EQ(req.symbol, "ZDEMO00001");
    EXPECT_EQ(req.series, "SL");
    EXPECT_EQ(req.userId, 2001u);
    // The host's 2061 is shown in the window that asked.
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [&] { return w->StaticText(COrderWindow::sStatusRight) == QLatin1String("Cancel Orders Requested."); }, kStepMs))
        << Describe(w, world.User());
    // Sending, as the confirmation key leaves it: only Esc is taken, and it closes the form.
    EXPECT_EQ(w->OrderState(), COrderWindow::Sending);
    world.User().Press(Qt::Key_Escape);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return !w->isVisible(); }, kStepMs)) << Describe(w, world.User());
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(OrderWindowModesStory, AuctionOrderAsksForTheAuctionThenSendsTheOrder)
{
    StoryWorld world(testhost::DemoExchange::Options{}, 1);
    ASSERT_EQ(StartAtTheLendingOrderDesk(world, kLendingDealer), "");
    ASSERT_TRUE(OpenDemoAuction(world));

    COrderWindow* w = OpenWithKey(world, Qt::Key_F1, Qt::NoModifier);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Text(COrderWindow::fAction), "BORROW");
    // Book type "AU": the auction number takes the place of the validity's dates.
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fBook)) << "focus in field " << FocusedField(w);
    // The book list is stepped with the Down key: RL, ST, OL, RD, AU.
    for (int i = 0; i < 8 && w->Text(COrderWindow::fBook) != QLatin1String("AU"); ++i)
        world.User().Press(Qt::Key_Down);
    ASSERT_EQ(w->Text(COrderWindow::fBook), "AU");
    world.User().Press(Qt::Key_Tab);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fAuctionNumber; }, kStepMs))
        << "focus in field " << FocusedField(w) << ", auction number visible " << w->IsFieldVisible(COrderWindow::fAuctionNumber);
    TypeInto(world.User(), w, COrderWindow::fAuctionNumber, QStringLiteral("12"));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->OpenSubCode() == 4; }, kStepMs)) << Describe(w, world.User());
    const auto asked = InquiriesOf(world.Exchange(), 1740);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].auctionNumber, 12);
    EXPECT_EQ(w->Text(COrderWindow::fSymbol), "ZDEMO00001");
    EXPECT_EQ(w->Text(COrderWindow::fSeries), "SL");
    EXPECT_EQ(w->Text(COrderWindow::fPrice), "100.50");
    EXPECT_FALSE(w->IsFieldEnabled(COrderWindow::fAuctionNumber));

    // The quantity, the client, and the keypad Enter sends the order after the confirmation.
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fQuantity; }, kStepMs))
        << "focus in field " << FocusedField(w);
    TypeInto(world.User(), w, COrderWindow::fQuantity, QStringLiteral("40"));
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fAccount)) << "focus in field " << FocusedField(w);
    TypeInto(world.User(), w, COrderWindow::fAccount, QStringLiteral("CLIENT1"));
    world.User().Press(Qt::Key_Tab);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fParticipant; }, kStepMs));
    TypeInto(world.User(), w, COrderWindow::fParticipant, QStringLiteral("PART0001"));
    // The contract's settlement date, where the window asks for one.
    if (w->IsFieldEnabled(COrderWindow::fExpiry)) {
        ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fExpiry)) << "focus in field " << FocusedField(w);
        TypeInto(world.User(), w, COrderWindow::fExpiry, QStringLiteral("25DEC2027"));
    }
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    int code = 0;
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            for (const auto& r : world.Exchange().Host().Received(1))
                if (r.code >= 2000 && r.code <= 2080 && r.code != 2040 && r.code != 2060 && r.code != 2070)
                    code = r.code;
            return w->OrderState() == COrderWindow::AwaitingConfirm || code != 0;
        },
        kStepMs))
        << Describe(w, world.User());
    if (w->OrderState() == COrderWindow::AwaitingConfirm)
        PressRightCtrl();
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            for (const auto& r : world.Exchange().Host().Received(1))
                if (r.code >= 2000 && r.code <= 2080 && r.code != 2040 && r.code != 2060 && r.code != 2070)
                    code = r.code;
            return code != 0;
        },
        kStepMs))
        << Describe(w, world.User());
    const auto req = RequestsOf(world.Exchange(), code).front();
    EXPECT_EQ(req.bookType, 7);
    EXPECT_EQ(req.auctionNumber, 12);
    EXPECT_EQ(req.symbol, "ZDEMO00001");
    EXPECT_EQ(req.series, "SL");
    EXPECT_EQ(req.buySell, 1);
    EXPECT_EQ(req.volume, 40);
    EXPECT_EQ(req.price, 10050);
    EXPECT_EQ(req.participantType, 'S') << "the auction was started by the lend side";
    EXPECT_EQ(req.competitorMinutes, 30);
    EXPECT_EQ(req.solicitorMinutes, 60);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::Complete; }, kStepMs))
        << Describe(w, world.User());
    EXPECT_EQ(w->StaticText(COrderWindow::sStatusLeft), "Order Complete...");
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_order_window_modes_story
