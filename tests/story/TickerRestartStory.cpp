// A trader starts the terminal again in the folder of yesterday's run: the capital market's
// ticker comes back as it was left, on view above the market watch and scrolling the trades the
// demo exchange streams, whether or not the settings were saved at the log-off.
#include "SignOffSteps.h"
#include "StoryWorld.h"

#include "core/WindowTypes.h"
#include "logon/CLogon.h"
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "tickers/CGTicker.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace story::kzt_ticker_restart_story {
namespace {

CGTicker* CMTicker() { return StoryWorld::TaskWindow<CGTicker>(WindowType::CMTicker); }

CMDIChild* FrameOf(int type)
{
    auto* view = StoryWorld::TaskWindow<CMDIChildView>(type);
    return view ? view->GetParentFrame() : nullptr;
}

bool ShowsADemoTrade()
{
    if (CGTicker* ticker = CMTicker())
        for (const CTickerQueue::Entry& e : ticker->Queue().Snapshot().entries)
            if (e.text.find("DEMO0000") != std::string::npos && e.text.find(" @ ") != std::string::npos)
                return true;
    return false;
}

std::string Describe()
{
    CGTicker* ticker = CMTicker();
    CMDIChild* frame = FrameOf(WindowType::CMTicker);
    if (!ticker || !frame)
        return "no capital-market ticker";
    const QRect g = frame->geometry();
    return QStringLiteral("frame %1,%2 %3x%4 visible %5, view %6x%7 visible %8, accepting %9, %10 entries")
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height())
        .arg(frame->isVisible())
        .arg(ticker->width())
        .arg(ticker->height())
        .arg(ticker->isVisible())
        .arg(ticker->IsAccepting())
        .arg(ticker->Queue().Snapshot().entries.size())
        .toStdString();
}

// The strip a person can read: shown, as tall as a line of text, across the frame, above the
// market watch's headings, and scrolling a trade of the demo.
void TheTickerShowsTheDemosTrades(StoryWorld& world, const char* when)
{
    SCOPED_TRACE(when);
    ASSERT_TRUE(ScriptedUser::WaitUntil(ShowsADemoTrade, kStepMs)) << Describe() << "\n" << world.User().Transcript().toStdString();
    CMDIChild* frame = FrameOf(WindowType::CMTicker);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible()) << Describe();
    EXPECT_GE(CMTicker()->height(), CMTicker()->fontMetrics().height()) << Describe();
    EXPECT_GE(CMTicker()->width(), frame->parentWidget()->width() / 2) << Describe();
    CMDIChild* watch = FrameOf(WindowType::MarketWatch);
    ASSERT_NE(watch, nullptr);
    EXPECT_LE(frame->geometry().bottom(), watch->geometry().top() + 8) << Describe();
}

// Exit on the logon window ends the program's event loop, as at the end of a day.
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

void RunTwiceInOneFolder(const char* saveAnswer)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), 0);
    ASSERT_EQ(world.StartAnswering({{QStringLiteral("Do You Want To Save the Settings"), QString::fromLatin1(saveAnswer)}}), "");

    ASSERT_EQ(world.LogOnToBothDesks(kCMDealer, kLendingDealer), "");
    ASSERT_NO_FATAL_FAILURE(TheTickerShowsTheDemosTrades(world, "first run"));

    ASSERT_TRUE(LogOffThroughTheSignOffBar(kStepMs)) << world.Screen();
    ASSERT_NO_FATAL_FAILURE(ExitAtTheLogonWindow());

    ASSERT_TRUE(world.Restart()) << world.Error().toStdString();
    ASSERT_EQ(world.LogOnToBothDesks(kCMDealer, kLendingDealer), "");
    ASSERT_NO_FATAL_FAILURE(TheTickerShowsTheDemosTrades(world, "after the restart"));
}

} // namespace

TEST(TickerRestartStory, TheCMTickerScrollsTheDemosTradesAfterARestartWithTheSettingsSaved)
{
    RunTwiceInOneFolder("Yes");
}

TEST(TickerRestartStory, TheCMTickerScrollsTheDemosTradesAfterARestartWithoutSavingTheSettings)
{
    RunTwiceInOneFolder("No");
}

} // namespace story::kzt_ticker_restart_story
