// Stories of a newcomer on a fresh installation, through the real program: the frame, its
// worker threads, the logon window, real modal boxes and the demo exchange, driven by keys.
#include "StoryWorld.h"

#include "session/CAppSession.h"
#include "shell/CKOVAMain.h"
#include "logon/CLogon.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace story::kzt_story_test {
namespace {

// Generous: the sanitizer build on two busy cores is many times slower than a release build.

const QString kNoSecurity = answer::kUploadOk.text;
constexpr const DemoUser& kCM = kCMDealer;
constexpr const DemoUser& kZORA = kLendingDealer;

class Story : public ::testing::Test {
protected:
    void Begin(const testhost::DemoExchange::Options& options, int firstMarket = 0)
    {
        m_pWorld = std::make_unique<StoryWorld>(options, firstMarket);
        // A fresh installation has no securities yet: the logon says so once, the person
        // acknowledges it and the logon fills the local database.
        ASSERT_EQ(m_pWorld->StartAnswering(), "");
    }

    void TearDown() override { m_pWorld.reset(); }

    // Logs on to one market from the logon window and waits until its message-area download
    // has ended and the banner is gone.
    void LogOn(const DemoUser& a)
    {
        StoryWorld& w = *m_pWorld;
        ASSERT_TRUE(w.TypeLogon(a))
            << "the logon window never took the keyboard: " << w.Screen();
        ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return StoryWorld::LoggedOn(a.market); }, kStepMs))
            << "not logged on; the logon window says: "
            << (StoryWorld::LogonWindow() ? StoryWorld::LogonWindow()->GetStatusText().toStdString() : std::string("-"))
            << "\n" << w.User().Transcript().toStdString();
        ASSERT_TRUE(ScriptedUser::WaitUntil(
            [&] { return StoryWorld::DownloadDone(a.market) && !StoryWorld::BannerShown(a.market); }, kStepMs))
            << "the message-area download did not end (" << w.Exchange().Download().RequestCount()
            << " download requests reached the exchange); message window:\n"
            << StoryWorld::MessageRows().join(QLatin1Char('\n')).toStdString() << "\nappln.log:\n"
            << w.AppLog().toStdString();
    }

    // The last message of a market's area is on the screen.
    void ExpectLastMessageShown(int market)
    {
        const QString last = QString::fromStdString(testhost::DemoExchange::MessageText(market, m_nMessages - 1));
        EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return StoryWorld::MessageRows().join(QLatin1Char('\n')).contains(last); },
                                            kStepMs))
            << "\"" << last.toStdString() << "\" not shown; message window:\n"
            << StoryWorld::MessageRows().join(QLatin1Char('\n')).toStdString();
    }

    // Both markets, one after the other, as a newcomer does it.
    void BothMarkets(const DemoUser& first, const DemoUser& second)
    {
        StoryWorld& w = *m_pWorld;
        LogOn(first);
        if (HasFatalFailure())
            return;
        ExpectLastMessageShown(first.market);
        w.BackToLogon();
        LogOn(second);
        if (HasFatalFailure())
            return;
        ExpectLastMessageShown(second.market);
        EXPECT_TRUE(StoryWorld::LoggedOn(first.market));
        EXPECT_FALSE(StoryWorld::BannerShown(0));
        EXPECT_FALSE(StoryWorld::BannerShown(1));
        ExpectFewBoxes();
    }

    void ExpectFewBoxes()
    {
        const ScriptedUser& u = m_pWorld->User();
        EXPECT_LE(u.CountBoxes(kNoSecurity), 1) << u.Transcript().toStdString();
        EXPECT_TRUE(u.Unexpected().empty()) << u.Transcript().toStdString();
        EXPECT_LE(u.MostStacked(), 1) << u.Transcript().toStdString();
        EXPECT_FALSE(m_pWorld->AppLog().contains(QStringLiteral("Could not copy the initial database")))
            << m_pWorld->AppLog().toStdString();
    }

    testhost::DemoExchange::Options Options(int messages = 3, int delayMs = 0)
    {
        testhost::DemoExchange::Options o;
        o.messages = messages;
        o.replyDelayMs = delayMs;
        m_nMessages = messages;
        return o;
    }

    std::unique_ptr<StoryWorld> m_pWorld;
    int m_nMessages = 3;
};

TEST_F(Story, FreshInstallLogsOnToCapitalMarketThenLendingMarket)
{
    Begin(Options());
    BothMarkets(kCM, kZORA);
    // The picture of the frame after both logons, for the documentation.
    if (const QByteArray dir = qgetenv("KZ_STORY_SCREENSHOT_DIR"); !dir.isEmpty() && gApp.m_pMainFrame)
        dynamic_cast<QWidget*>(gApp.m_pMainFrame)->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("both-markets.png")));
}

TEST_F(Story, FreshInstallLogsOnToLendingMarketThenCapitalMarket)
{
    Begin(Options(), kZORA.market);
    BothMarkets(kZORA, kCM);
}

// Replies leave the host 400 ms after each request and the user takes two seconds over each box:
// the boxes stay open while the conversation goes on beneath them.
TEST_F(Story, SlowHostLogonEndsAsWithAFastOne)
{
    Begin(Options(3, 400));
    m_pWorld->User().SetReadingMs(2000);
    BothMarkets(kCM, kZORA);
}

TEST_F(Story, DownloadOfAThousandMessagesEnds)
{
    Begin(Options(1000));
    LogOn(kCM);
    if (HasFatalFailure())
        return;
    ExpectLastMessageShown(0);
    ExpectFewBoxes();
}

// A mistyped password: the exchange refuses the sign-on, the logon window says why and offers the
// form again with the cursor in User ID, and the same person logs on with the right password.
TEST_F(Story, MistypedPasswordIsToldInTheLogonWindowAndTheNextTryLogsOn)
{
    Begin(Options());
    StoryWorld& w = *m_pWorld;
    ASSERT_TRUE(w.TypeLogon(DemoUser{kCM.id, kCM.member, "Wrong@123", kCM.market}))
        << StoryWorld::DescribeScreen().toStdString();
    const auto refusalShown = [] {
        CLogon* logon = StoryWorld::LogonWindow();
        return logon && logon->GetStatusText().startsWith(QStringLiteral("Invalid password")) && StoryWorld::LogonWindowReady();
    };
    ASSERT_TRUE(ScriptedUser::WaitUntil(refusalShown, kStepMs))
        << "the logon window says: "
        << (StoryWorld::LogonWindow() ? StoryWorld::LogonWindow()->GetStatusText().toStdString() : std::string("-")) << "; "
        << w.Screen();
    EXPECT_FALSE(StoryWorld::LoggedOn(0));
    EXPECT_FALSE(StoryWorld::LoggedOn(1));

    LogOn(kCM);
    if (HasFatalFailure())
        return;
    ExpectLastMessageShown(0);
    ExpectFewBoxes();
}

// With both markets logged on there is no market left to log on to: Shift+L leaves the logon
// window closed and the frame's status bar says why.
TEST_F(Story, BackToLogonWithBothMarketsLoggedOnIsRefusedOnTheStatusBar)
{
    Begin(Options());
    BothMarkets(kCM, kZORA);
    if (HasFatalFailure())
        return;
    m_pWorld->BackToLogon();
    const QString refusal = QString::fromLatin1(CAppSession::kBackToLogonBothMarkets);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return StoryWorld::FrameStatusText() == refusal; }, kStepMs))
        << "the status bar says: " << StoryWorld::FrameStatusText().toStdString() << "; "
        << StoryWorld::DescribeScreen().toStdString();
    CLogon* logon = StoryWorld::LogonWindow();
    EXPECT_TRUE(!logon || !logon->isVisible()) << StoryWorld::DescribeScreen().toStdString();
    EXPECT_TRUE(StoryWorld::LoggedOn(0));
    EXPECT_TRUE(StoryWorld::LoggedOn(1));
}

// The lending market's connection drops while both markets are logged on: the person is told,
// the lending market is logged off, the capital market's session goes on, and Shift+L offers
// the lending market again, which logs on as before.
TEST_F(Story, LostLendingMarketConnectionKeepsTheCapitalMarketSession)
{
    Begin(Options());
    BothMarkets(kCM, kZORA);
    if (HasFatalFailure())
        return;
    StoryWorld& w = *m_pWorld;
    const QString lost = QStringLiteral("ZORA: Network error - Interactive connection lost");
    w.User().AddRule({lost, QStringLiteral("OK")});

    w.Exchange().Host().CloseConnection(kZORA.market);
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] { return w.User().CountBoxes(lost) == 1 && !StoryWorld::LoggedOn(kZORA.market) && !QApplication::activeModalWidget(); },
        kStepMs))
        << w.Screen();
    EXPECT_TRUE(StoryWorld::LoggedOn(kCM.market));
    CLogon* logon = StoryWorld::LogonWindow();
    EXPECT_TRUE(!logon || !logon->isVisible()) << StoryWorld::DescribeScreen().toStdString();

    w.BackToLogon();
    LogOn(kZORA);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(StoryWorld::LoggedOn(kCM.market));
    EXPECT_EQ(w.User().CountBoxes(lost), 1);
    ExpectFewBoxes();
}

// The person goes back to the logon window with a market logged on and closes the frame (its
// close button): the session comes back instead, with its keys, and the market stays logged on.
TEST_F(Story, ClosingFromTheLogonWindowInFrontOfASessionGoesBackToIt)
{
    Begin(Options());
    LogOn(kCM);
    if (HasFatalFailure())
        return;
    StoryWorld& w = *m_pWorld;
    w.BackToLogon();
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString();

    auto* frame = dynamic_cast<CKOVAMain*>(gApp.m_pMainFrame);
    ASSERT_NE(frame, nullptr);
    QTimer::singleShot(0, frame, &QWidget::close);
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            CLogon* logon = StoryWorld::LogonWindow();
            return logon && !logon->isVisible() && frame->GetAcceleratorTable() == 128;
        },
        kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no sign-off bar: the session came back";
    EXPECT_TRUE(StoryWorld::LoggedOn(kCM.market));
    EXPECT_EQ(gApp.m_bLogonWaiting, 0);
    ExpectFewBoxes();
}

} // namespace
} // namespace story::kzt_story_test
