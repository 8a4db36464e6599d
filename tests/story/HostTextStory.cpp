// Text between the person and the host, through the real program against the demo exchange.
// - A system message forged onto the broadcast group with bytes no host text holds is not shown
//   in the message window, and appln.log says so; the host's next message, sent in the same
//   datagram after it, is shown.
// - A letter the sign-on cannot carry, typed into the Password, is refused at the field with a
//   sentence on the status line, and nothing goes to the host; the sign-on the person then sends
//   carries exactly the characters the field shows, and the logon completes.
#include "StoryWorld.h"

#include "controls/CGEdit.h"
#include "logon/CLogon.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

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

} // namespace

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
