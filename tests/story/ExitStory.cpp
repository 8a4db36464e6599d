// Leaving the program and leaving its windows, as a person does it without a window manager to
// help: Exit ends the program whatever the session had opened; Esc closes the snap quote and the
// security list; after a window closes the keyboard is back on the market watch row it came
// from; Alt+F4 asks to sign off as the Logout entry does.
#include "MarketWatchSteps.h"
#include "OrderWindowSteps.h"
#include "SignOffSteps.h"
#include "StoryWorld.h"

#include "controls/CGridCtrl.h"
#include "logon/CLogon.h"
#include "logon/CSignOff.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "securities/CSecurityList.h"
#include "securities/CSnapQuote.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace story::kzt_exit_story {
namespace {

constexpr int kStepMs = 60000;

std::string Screen(StoryWorld& world)
{
    const QWidget* focus = QApplication::focusWidget();
    const QWindow* window = QGuiApplication::focusWindow();
    return StoryWorld::DescribeScreen().toStdString() + "\nfocus " + (focus ? focus->metaObject()->className() : "none") + " in window " +
           (window ? window->title().toStdString() : std::string("none")) + "\n" + world.User().Transcript().toStdString();
}

bool SnapQuoteShown() { return CSnapQuote::Instance() && CSnapQuote::Instance()->isVisible(); }
bool SecurityListShown() { return CSecurityList::Instance() && CSecurityList::Instance()->isVisible(); }

// The windows on the screen that nothing owns (each one keeps the program running).
QStringList OwnerlessWindows()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->parentWidget())
            names << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->windowTitle();
    return names;
}

// The lending desk with two lending rows in the first market watch, the cursor on the first.
CMarketWatch* DeskWithTwoRows(StoryWorld& world)
{
    const std::string desk = world.LogOnToDesk(kLendingDealer, kStepMs);
    EXPECT_EQ(desk, "");
    if (!desk.empty())
        return nullptr;
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    for (const char* symbol : {"ZDEMO00001", "ZDEMO00002"}) {
        const int row = watch->GetGrid()->GetCurrentRow();
        EXPECT_TRUE(TypeLendingRow(world, watch, QString::fromLatin1(symbol), QStringLiteral("SL"), kStepMs)) << Screen(world);
        EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetRowToken(row) != 0u && !watch->GetGrid()->IsEditingRow(); }, kStepMs))
            << DescribeRow(watch, row) << "\n" << Screen(world);
        watch->GetGrid()->SetCurrentRow(row + 1, 1);
    }
    watch->GetGrid()->SetCurrentRow(0, 1);
    watch->setFocus();
    ScriptedUser::WaitUntil([&] { return watch->GetGrid()->hasFocus(); }, kStepMs);
    return watch;
}

// The keyboard is on the watch's grid in the frame's window: Down then moves its cursor one row
// and Up back. Checked before the keys are pressed, since a key press on a window without the
// keyboard would make the scripted person click into the frame first.
void ArrowsMoveTheWatchCursor(StoryWorld& world, CMarketWatch* watch)
{
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->hasFocus() && watch->window()->isActiveWindow(); }, kStepMs))
        << Screen(world);
    const int before = watch->GetGrid()->GetCurrentRow();
    world.User().Press(Qt::Key_Down);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->GetCurrentRow() == before + 1; }, kStepMs))
        << "row " << watch->GetGrid()->GetCurrentRow() << " after Down from " << before << "\n" << Screen(world);
    world.User().Press(Qt::Key_Up);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->GetCurrentRow() == before; }, kStepMs))
        << "row " << watch->GetGrid()->GetCurrentRow() << " after Up\n" << Screen(world);
}

} // namespace

TEST(ExitStory, ExitWithTheSnapQuoteAndTheSecurityListOpenEndsTheProgram)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    ASSERT_EQ(world.StartAnswering({{QStringLiteral("Do You Want To Save the Settings"), QStringLiteral("No")}}), "");
    CMarketWatch* watch = DeskWithTwoRows(world);
    ASSERT_NE(watch, nullptr);

    // F9 and Shift+F7: the snap quote strip and the security list.
    watch->setFocus();
    world.User().Press(Qt::Key_F9);
    ASSERT_TRUE(ScriptedUser::WaitUntil(SnapQuoteShown, kStepMs)) << Screen(world);
    // The person clicks back into the watch (the strip has the keyboard).
    watch->window()->activateWindow();
    watch->setFocus();
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->hasFocus(); }, kStepMs)) << Screen(world);
    world.User().Press(Qt::Key_F7, Qt::ShiftModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil(SecurityListShown, kStepMs)) << Screen(world);

    // The log-off of the session closes what the session opened.
    world.User().AddDialogHandler(QString(), [](QDialog*) {});
    ASSERT_TRUE(LogOffThroughTheSignOffBar(kStepMs)) << Screen(world);
    EXPECT_FALSE(SnapQuoteShown());
    EXPECT_FALSE(SecurityListShown());

    // Exit on the logon window: the program's event loop ends, as its entry point's does before
    // the process returns. A loop still running after a minute is a program that stays.
    CLogon* logon = StoryWorld::LogonWindow();
    ASSERT_NE(logon, nullptr);
    QTimer::singleShot(0, logon, [logon] { logon->Button(CLogon::kExit)->click(); });
    // The guard lives no longer than this story: a program that quits in time leaves no timer
    // behind to end a later loop.
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &guard, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(99);
    });
    guard.start(60000);
    const int rc = QApplication::exec();
    guard.stop();
    EXPECT_FALSE(timedOut) << "still open: " << OwnerlessWindows().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(OwnerlessWindows().isEmpty()) << OwnerlessWindows().join(QStringLiteral(", ")).toStdString();
}

TEST(ExitStory, EscClosesTheSnapQuoteTheSecurityListAndTheOrderWindowAndTheArrowsMoveTheWatchAgain)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    ASSERT_EQ(world.StartAnswering(), "");
    CMarketWatch* watch = DeskWithTwoRows(world);
    ASSERT_NE(watch, nullptr);
    ArrowsMoveTheWatchCursor(world, watch);

    {
        SCOPED_TRACE("snap quote");
        world.User().Press(Qt::Key_F9);
        ASSERT_TRUE(ScriptedUser::WaitUntil(SnapQuoteShown, kStepMs)) << Screen(world);
        // From the criteria line Esc offers the short-descriptor field; Esc there closes the strip.
        for (int i = 0; i < 3 && SnapQuoteShown(); ++i) {
            // Each Esc either moves the cursor on or closes the strip.
            QPointer<QWidget> before(QApplication::focusWidget());
            world.User().Press(Qt::Key_Escape);
            ScriptedUser::WaitUntil([&] { return !SnapQuoteShown() || QApplication::focusWidget() != before.data(); }, kStepMs);
        }
        ASSERT_FALSE(SnapQuoteShown()) << Screen(world);
        ArrowsMoveTheWatchCursor(world, watch);
    }
    {
        SCOPED_TRACE("security list");
        world.User().Press(Qt::Key_F7, Qt::ShiftModifier);
        ASSERT_TRUE(ScriptedUser::WaitUntil(SecurityListShown, kStepMs)) << Screen(world);
        world.User().Press(Qt::Key_Escape);
        ASSERT_TRUE(ScriptedUser::WaitUntil([] { return !SecurityListShown(); }, kStepMs)) << Screen(world);
        ArrowsMoveTheWatchCursor(world, watch);
    }
    {
        SCOPED_TRACE("order window");
        world.User().Press(Qt::Key_F1);
        ASSERT_TRUE(ScriptedUser::WaitUntil([] { return FirstOrderWindow() && FirstOrderWindow()->isVisible(); }, kStepMs)) << Screen(world);
        world.User().Press(Qt::Key_Escape);
        ASSERT_TRUE(ScriptedUser::WaitUntil([] { return !FirstOrderWindow()->isVisible(); }, kStepMs)) << Screen(world);
        ArrowsMoveTheWatchCursor(world, watch);
    }
    {
        SCOPED_TRACE("Alt+F4");
        // The bar runs its own modal loop: a timer inside it sees it, and the person leaves it
        // with Esc (the scripted user's answer to a dialog it has no plan for).
        bool barShown = false;
        QTimer look;
        look.setInterval(50);
        QObject::connect(&look, &QTimer::timeout, [&] { barShown = barShown || (CSignOff::Current() && CSignOff::Current()->isVisible()); });
        look.start();
        world.User().AddDialogHandler(QString(), [](QDialog* bar) { QTest::keyClick(bar, Qt::Key_Escape); });
        world.User().Press(Qt::Key_F4, Qt::AltModifier);
        EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return barShown && !QApplication::activeModalWidget(); }, kStepMs)) << Screen(world);
        EXPECT_TRUE(StoryWorld::LoggedOn(1));
    }
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_exit_story
