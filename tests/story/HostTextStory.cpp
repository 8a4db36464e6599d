// Text between the person and the host, through the real program against the demo exchange.
// - A system message forged onto the broadcast group with bytes no host text holds is not shown
//   in the message window, and appln.log says so; the host's next message, sent in the same
//   datagram after it, is shown.
// - A letter the sign-on cannot carry, typed into the Password, is refused at the field with a
//   sentence on the status line, and nothing goes to the host; the sign-on the person then sends
//   carries exactly the characters the field shows, and the logon completes.
// - The refusal sentences show whole where they are said (the logon window's status line, the
//   market watch row, the order window's error line) at 1024x768, 1280x1024 and 1600x1000.
//   KZ_STORY_SCREENSHOT_DIR=<folder> keeps a picture of each window there.
#include "FitCheck.h"
#include "MarketWatchSteps.h"
#include "OrderWindowSteps.h"
#include "StoryWorld.h"

#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "logon/CLogon.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "shell/CMDIChild.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace story::kzt_host_text_story {
namespace {

constexpr uint64_t kNoSequence = ~uint64_t{0};

// A system message for every member as the host broadcasts it on the capital market's group.
testhost::Bytes SystemBroadcast(const std::string& text)
{
    testhost::Bytes m = testhost::DemoExchange::SystemMessage(kNoSequence, text).message;
    m[28] = '1'; // the broadcast's stream, shown in the line
    return m;
}

// Keys as a keyboard of any layout sends them, to whatever has the keyboard: each character
// with its own text (a Cyrillic layout's key gives its letter, not a Latin one).
void TypeAnyLetters(const QString& text)
{
    for (const QChar c : text) {
        QWindow* w = QGuiApplication::focusWindow();
        if (!w)
            return;
        const Qt::Key key = c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
        QTest::qWait(15);
    }
}

// The sign-on requests of the capital market the host has received.
std::vector<testhost::ReceivedRequest> SignOns(testhost::DemoExchange& exchange)
{
    std::vector<testhost::ReceivedRequest> out;
    for (const auto& r : exchange.Host().Received(0))
        if (r.code == 2300)
            out.push_back(r);
    return out;
}

// The window a person reads: the view's frame when it has one.
QWidget* Frame(CMDIChildView* view)
{
    QWidget* frame = view ? view->GetParentFrame() : nullptr;
    return frame ? frame : view;
}

// Checks what `view` shows and, with KZ_STORY_SCREENSHOT_DIR set, keeps its picture as `name`.
void Look(fit::Checker& checker, CMDIChildView* view, const QString& name)
{
    QWidget* window = Frame(view);
    ASSERT_NE(window, nullptr) << name.toStdString();
    window->repaint();
    checker.Check(window, name);
    const QByteArray dir = qgetenv("KZ_STORY_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        window->grab().save(QDir(QString::fromLocal8Bit(dir))
                                .filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(screen.width()).arg(screen.height())));
    }
}

void RefusalSentencesShowWhole(const QSize& screen)
{
    if (const std::string other = StoryWorld::OtherScreen(screen); !other.empty())
        GTEST_SKIP() << other;
    fit::Checker checker;
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    ASSERT_EQ(world.StartAnswering(), "");
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs)) << world.Screen();
    CLogon* logon = StoryWorld::LogonWindow();
    ASSERT_NE(logon, nullptr);

    // The logon window's status line.
    world.User().Type(QString::fromLatin1(kLendingDealer.id));
    world.User().Press(Qt::Key_Tab);
    world.User().Type(QString::fromLatin1(kLendingDealer.member));
    world.User().Press(Qt::Key_Tab);
    TypeAnyLetters(QString::fromUtf8("Demo@12\xD0\x94"));
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] { return logon->GetStatusText() == QStringLiteral("The Password takes only letters A-Z, digits and keyboard signs"); },
        kStepMs))
        << world.Screen();
    Look(checker, logon, QStringLiteral("logon-password-refused"));
    TypeAnyLetters(QStringLiteral("3"));
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::DeskReady(1); }, kStepMs)) << world.Screen();

    // The market watch row being typed.
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    watch->setFocus();
    world.User().Press(Qt::Key_F4);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->IsEditingRow(); }, kStepMs)) << world.Screen();
    if (watch->Editor(mw::col::Instrument)->hasFocus()) {
        world.User().Type(QStringLiteral("ZORINS"));
        world.User().Press(Qt::Key_Tab);
    }
    TypeAnyLetters(QString::fromUtf8("ZD\xE6\xBC\xA2"));
    const int row = watch->GetGrid()->GetEditingRow();
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            return watch->GetGrid()->GetCellText(row, mw::col::UpdateIndicator) ==
                   QStringLiteral("The Symbol takes only letters A-Z, digits and keyboard signs");
        },
        kStepMs))
        << DescribeRow(watch, row) << "\n" << world.Screen();
    Look(checker, watch, QStringLiteral("market-watch-symbol-refused"));
    world.User().Press(Qt::Key_Escape);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !watch->GetGrid()->IsEditingRow(); }, kStepMs)) << world.Screen();

    // The order window's error line.
    watch->setFocus();
    world.User().Press(Qt::Key_F1);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return FirstOrderWindow() && FirstOrderWindow()->isVisible(); }, kStepMs))
        << world.Screen();
    COrderWindow* order = FirstOrderWindow();
    ASSERT_TRUE(TabTo(world.User(), order, COrderWindow::fParticipant)) << "focus in field " << FocusedField(order);
    order->Edit(COrderWindow::fParticipant)->selectAll();
    TypeAnyLetters(QStringLiteral("P\""));
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            return order->StaticText(COrderWindow::sErrorLine) ==
                   QStringLiteral("The Participant takes only letters A-Z and digits");
        },
        kStepMs))
        << world.Screen();
    Look(checker, order, QStringLiteral("order-window-participant-refused"));
    world.User().Press(Qt::Key_Escape);

    // The story answers for the sentences; anything else the checker finds in these windows is
    // printed for whoever looks after that window.
    QStringList sentences;
    for (const QString& fault : checker.Faults()) {
        if (fault.contains(QStringLiteral(" takes only ")))
            sentences << fault;
        else
            std::printf("not the story's: %s\n", qPrintable(fault));
    }
    EXPECT_TRUE(sentences.isEmpty()) << sentences.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(HostTextStory, TheRefusalSentencesShowWholeAt1024x768) { RefusalSentencesShowWhole(QSize(1024, 768)); }
TEST(HostTextStory, TheRefusalSentencesShowWholeAt1280x1024) { RefusalSentencesShowWhole(QSize(1280, 1024)); }
TEST(HostTextStory, TheRefusalSentencesShowWholeAt1600x1000) { RefusalSentencesShowWhole(QSize(1600, 1000)); }

TEST(HostTextStory, AForgedSystemMessageIsNotShownAndIsLoggedWhileTheHostsNextOneIs)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer), "");

    // Anyone on the broadcast group: raw bytes as a probe sent them, then the host's own notice,
    // in one datagram, so that the second cannot arrive without the first.
    const std::string forged = "<P\xA5\xA7\xB3:";
    ASSERT_TRUE(world.Exchange().Broadcast(0, {SystemBroadcast(forged), SystemBroadcast("Story notice after the forged one")}));
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [] { return StoryWorld::MessageRows().filter(QStringLiteral("Story notice after the forged one")).size() == 1; },
        kStepMs))
        << StoryWorld::MessageRows().join(QLatin1Char('\n')).toStdString() << "\n" << world.Screen();

    for (const QString& row : StoryWorld::MessageRows()) {
        EXPECT_FALSE(row.contains(QStringLiteral("<P"))) << row.toStdString();
        for (const QChar c : row)
            EXPECT_TRUE(c == QLatin1Char('\t') || (c.unicode() >= 32 && c.unicode() <= 126)) << row.toStdString();
    }
    const QString log = world.AppLog();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Host text: 1 message held characters no host text carries and was not shown (1 in all); the last: CM message "
        "6501 (line): \"")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("M/C :1  <P\\xA5\\xA7\\xB3:\\x09\""))) << log.toStdString();
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(HostTextStory, ANonLatinPasswordLetterIsRefusedAtTheFieldAndTheHostGetsWhatTheFieldShows)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAnswering(), "");
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs)) << world.Screen();
    CLogon* logon = StoryWorld::LogonWindow();
    ASSERT_NE(logon, nullptr);

    world.User().Type(QStringLiteral("1001"));
    world.User().Press(Qt::Key_Tab);
    world.User().Type(QStringLiteral("DEMO1"));
    world.User().Press(Qt::Key_Tab);
    // A Cyrillic letter among the password's own, as a person with a second layout slips.
    TypeAnyLetters(QString::fromUtf8("Demo@12\xD0\x94"));
    const QString refusal = QStringLiteral("The Password takes only letters A-Z, digits and keyboard signs");
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return logon->GetStatusText() == refusal; }, kStepMs))
        << "status: " << logon->GetStatusText().toStdString() << "\n" << world.Screen();
    EXPECT_EQ(logon->Edit(CLogon::kPassword)->text(), QStringLiteral("Demo@12"));

    // The person types the last digit and presses Enter: the host's first sign-on of the day is
    // the one it sends, so the refused letter sent nothing, and it carries the password as shown.
    TypeAnyLetters(QStringLiteral("3"));
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !SignOns(world.Exchange()).empty(); }, kStepMs)) << world.Screen();
    const auto signOns = SignOns(world.Exchange());
    ASSERT_EQ(signOns.size(), 1u);
    ASSERT_GE(signOns[0].message.size(), 50u);
    EXPECT_EQ(std::string(signOns[0].message.begin() + 42, signOns[0].message.begin() + 50), "Demo@123");
    EXPECT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::DeskReady(0); }, kStepMs)) << world.Screen();
}

} // namespace story::kzt_host_text_story
