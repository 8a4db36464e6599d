// The demo's day survives a restart: a dealer logs on to the lending market and enters README's
// borrow (50 ZDEMO00001 at 100.50: 30 trade with the house, 20 rest), logs off and leaves the
// program; the demo exchange stops too. Both start again with the same demo folder, as
// scripts/run.sh starts them again (the exchange keeps its day in the folder; the connection
// profiles point at its new ports): F3 lists the 20 under the same order number, and a
// modification of it (Shift+F2) is accepted by the exchange and shown as such.
#include "LendingOrderSteps.h"
#include "MarketWatchSteps.h"
#include "OrderWindowSteps.h"
#include "OutstandingOrdersSteps.h"
#include "SignOffSteps.h"
#include "StoryWorld.h"

#include "DemoOrders.h"
#include "inquiries/COSOrdersWindow.h"
#include "logon/CLogon.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace story::kzt_demo_restart_story {
namespace {

bool MessageShown(const QString& text)
{
    for (const QString& row : StoryWorld::MessageRows())
        if (row.contains(text))
            return true;
    return false;
}

// The exchange's own view of one of the member's orders.
testhost::DemoOrderService::MemberOrder HostOrder(testhost::DemoExchange& exchange, double number)
{
    for (const auto& o : exchange.Orders()->MemberOrders())
        if (o.number == number)
            return o;
    return {};
}

// What scripts/run.sh writes at every start: each market's connection profile points at the
// exchange's interactive port and broadcast port of this run.
bool PointTheProfilesAt(const testhost::DemoExchange& exchange)
{
    const QString app = QString::fromLatin1(kz::reg::kAppSettingsKey);
    bool ok = true;
    for (int market = 0; market < 2; ++market) {
        const QString profile = app + (market == 0 ? QStringLiteral("\\DemoCM") : QStringLiteral("\\DemoZORA"));
        ok = ok && kz::Settings::writeValue(profile, QStringLiteral("Interactive TCP Port"), QString::number(exchange.InteractivePort(market)));
        for (const char* circuit : {"Primary", "Secondary"})
            ok = ok && kz::Settings::writeValue(profile, QString::fromLatin1(circuit) + QStringLiteral("MarketCallDataUDP"),
                                                QString::number(exchange.BroadcastPort()));
    }
    return ok;
}

// Exit on the logon window ends the program, as at the end of a day.
void ExitAtTheLogonWindow()
{
    CLogon* logon = StoryWorld::LogonWindow();
    ASSERT_NE(logon, nullptr);
    QTimer::singleShot(0, logon, [logon] { logon->Button(CLogon::kExit)->click(); });
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(99);
    });
    guard.start(60000);
    QApplication::exec();
    ASSERT_FALSE(timedOut);
}

std::string Describe(COrderWindow* w, StoryWorld& world)
{
    return "state " + std::to_string(w->OrderState()) + ", error line '" + w->StaticText(COrderWindow::sErrorLine).toStdString() +
           "'\nmessages:\n" + StoryWorld::MessageRows().join(QLatin1Char('\n')).toStdString() + "\n" +
           world.User().Transcript().toStdString();
}

} // namespace

TEST(DemoRestartStory, AfterARestartInTheSameFolderF3ListsTheBorrowAndItsModificationIsAccepted)
{
    QTemporaryDir demoFolder;
    ASSERT_TRUE(demoFolder.isValid());
    testhost::DemoExchange::Options options = testhost::DemoExchange::AsRunShStarts();
    options.dayFolder = demoFolder.path().toStdString();
    // The exchange of the second run outlives the program that talks to it.
    std::unique_ptr<testhost::DemoExchange> secondRun;
    StoryWorld world(options, kLendingDealer.market);
    ASSERT_EQ(StartAtTheLendingOrderDesk(world), "");
    world.User().AddRule({QStringLiteral("Do You Want To Save the Settings"), QStringLiteral("Yes")});

    // README's borrow: 30 trade, 20 rest.
    COrderWindow* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(EnterTheFirstTrade(world, &w));
    double borrow = 0;
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            for (const auto& o : world.Exchange().Orders()->MemberOrders())
                if (o.side == 1 && o.traded == 30 && o.remaining == 20)
                    borrow = o.number;
            return borrow != 0 && StoredLendingOrder(borrow).qty_remaining == 20;
        },
        kStepMs))
        << Describe(w, world);
    world.User().Press(Qt::Key_Escape);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !w->isVisible(); }, kStepMs)) << StoryWorld::DescribeScreen().toStdString();

    // The dealer logs off and leaves; the demo exchange stops.
    ASSERT_TRUE(LogOffThroughTheSignOffBar(kStepMs)) << world.Screen();
    ASSERT_NO_FATAL_FAILURE(ExitAtTheLogonWindow());
    world.Exchange().Stop();

    // Both start again with the same folder.
    secondRun = std::make_unique<testhost::DemoExchange>(options);
    ASSERT_TRUE(secondRun->Start());
    EXPECT_TRUE(secondRun->CarriesOnADay());
    ASSERT_TRUE(PointTheProfilesAt(*secondRun));
    ASSERT_TRUE(world.Restart()) << world.Error().toStdString();
    ASSERT_EQ(world.LogOnToDesk(kLendingDealer), "");

    // F3 on the lending row: the 20 under the borrow's number.
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    int row = RowOfSymbol(watch, QStringLiteral("ZDEMO00001"));
    if (row < 0)
        row = EnterLendingRow(world, watch, QStringLiteral("ZDEMO00001"));
    ASSERT_GE(row, 0) << world.Screen();
    ASSERT_TRUE(ArrowTo(world, watch, row));
    COSOrdersWindow* orders = ShowTheRowsOutstandingOrders(world);
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->Page().BuyRows[0].OrderNo, borrow) << orders->StatusText().toStdString();
    EXPECT_EQ(orders->TotalText(1), QStringLiteral("Total Buy 20"));
    world.User().Press(Qt::Key_Escape);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !orders->isVisible(); }, kStepMs)) << world.Screen();

    // Shift+F2, the order's number, keypad Enter: the window fills in the 20 left; the price
    // becomes 100.20, keypad Enter, and the exchange takes it.
    ASSERT_TRUE(ArrowTo(world, watch, row));
    w = world.OpenByKey<COrderWindow>(WindowType::OrderWindow, Qt::Key_F2, Qt::ShiftModifier);
    ASSERT_NE(w, nullptr) << world.Screen();
    if (!ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fOrderNumber; }, 2000))
        w->Edit(COrderWindow::fOrderNumber)->setFocus();
    TypeInto(world.User(), w, COrderWindow::fOrderNumber, QString::number(qint64(borrow)));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderLoaded() == 1; }, kStepMs)) << Describe(w, world);
    EXPECT_EQ(w->Text(COrderWindow::fQuantity), QStringLiteral("20"));
    ASSERT_TRUE(TabTo(world.User(), w, COrderWindow::fPrice)) << "focus in field " << FocusedField(w);
    TypeInto(world.User(), w, COrderWindow::fPrice, QStringLiteral("100.20"));
    world.User().Press(Qt::Key_Enter, Qt::KeypadModifier);
    const auto sent = [&] { return !OrderRequestsBetween(*secondRun, 2040, 2040).empty(); };
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->OrderState() == COrderWindow::AwaitingConfirm || sent(); }, kStepMs))
        << Describe(w, world);
    if (w->OrderState() == COrderWindow::AwaitingConfirm)
        PressRightCtrl();
    ASSERT_TRUE(ScriptedUser::WaitUntil(sent, kStepMs)) << Describe(w, world);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return HostOrder(*secondRun, borrow).price == 10020; }, kStepMs))
        << "the exchange's order: price " << HostOrder(*secondRun, borrow).price << "\n" << Describe(w, world);
    EXPECT_TRUE(HostOrder(*secondRun, borrow).open);
    EXPECT_EQ(HostOrder(*secondRun, borrow).remaining, 20);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return MessageShown(QStringLiteral("Order Modified by Trader.")); }, kStepMs))
        << Describe(w, world);
    EXPECT_FALSE(MessageShown(QStringLiteral("ORD_NUMBER not found"))) << Describe(w, world);
    // The sign-off bar is the one modal window without a title; no message box was unexpected.
    for (const QString& text : world.User().Unexpected())
        EXPECT_TRUE(text.isEmpty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_demo_restart_story
