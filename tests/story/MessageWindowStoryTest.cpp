// The message area through the real program: after the logon a host message arrives and shows in
// the message window that the on-line filter chooses for its group.
#include "StoryWorld.h"

#include "hostmsg/CMessageServer.h"
#include "hostmsg/COnLineFilter.h"
#include "hostmsg/IMessageWindow.h"
#include "msgwindows/COnLineFilterDlg.h"
#include "session/CAppSession.h"

#include <gtest/gtest.h>

#include <cstring>

namespace story::kzt_message_window_story_test {
namespace {

QString Rows(int window)
{
    QStringList rows;
    if (IMessageWindow* w = GetMessageWindow(window))
        for (int i = 0; i < w->GetRowCount(); ++i)
            rows << w->GetRowText(i);
    return rows.join(QLatin1Char('\n'));
}

// A free-text message of the capital market's host with the group code it belongs to.
testhost::Bytes GroupMessage(uint64_t sequence, const char* group, const std::string& text)
{
    auto stored = testhost::DemoExchange::SystemMessage(sequence, text);
    std::memcpy(stored.message.data() + 45, group, 3);
    return stored.message;
}

} // namespace

TEST(MessageWindowStory, AHostMessageShowsInTheWindowItsGroupIsFilteredTo)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAnswering(), "");
    ASSERT_TRUE(world.TypeLogon(kCMDealer))
        << StoryWorld::DescribeScreen().toStdString();
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LoggedOn(0) && StoryWorld::DownloadDone(0); }, kStepMs))
        << world.User().Transcript().toStdString();
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return GetMessageWindow(0) && GetMessageWindow(1); }, kStepMs));
    CMessageServer* server = CMessageServer::GetFirst();
    ASSERT_NE(server, nullptr);

    // The person moves the capital market's order lines into the second message window.
    {
        COnLineFilterDlg filter(server->GetOnLineFilter(1), server->GetOnLineFilter(0));
        filter.ChooseMarket(QStringLiteral("CM"));
        filter.ClearAll();
        filter.SetGroupSelected(QStringLiteral("ORD"), true);
        filter.ApplyFilter();
    }

    world.Exchange().Host().SendMessage(0, GroupMessage(5001, "ORD", "Story order line"));
    world.Exchange().Host().SendMessage(0, GroupMessage(5002, "OTH", "Story other line"));
    EXPECT_TRUE(ScriptedUser::WaitUntil([] { return Rows(1).contains(QStringLiteral("Story order line")); }, kStepMs))
        << "second window:\n" << Rows(1).toStdString() << "\nfirst window:\n" << Rows(0).toStdString();
    EXPECT_TRUE(ScriptedUser::WaitUntil([] { return Rows(0).contains(QStringLiteral("Story other line")); }, kStepMs))
        << "first window:\n" << Rows(0).toStdString();
    EXPECT_FALSE(Rows(0).contains(QStringLiteral("Story order line")));
    EXPECT_FALSE(Rows(1).contains(QStringLiteral("Story other line")));
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_message_window_story_test
