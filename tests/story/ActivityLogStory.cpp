// A contract's activity through the real program: a corporate manager of the lending market
// logs on, presses F7, types the contract into the criteria with keys, and the result view of
// its own activity replaces the form.
#include "StoryWorld.h"

#include "controls/CGEdit.h"
#include "core/ByteReader.h"
#include "inquiries/CActivityLogInq.h"
#include "session/CAppSession.h"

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

// Types the contract into the criteria with keys and presses Enter.
void AskForTheContract(StoryWorld& world, CActivityLogInq* w)
{
    TypeField(world.User(), w, CComInquiryWnd::FInstrument, QStringLiteral("ZORINS"));
    TypeField(world.User(), w, CComInquiryWnd::FSymbol, QStringLiteral("ZDEMO00001"));
    TypeField(world.User(), w, CComInquiryWnd::FSeries, QStringLiteral("SL"));
    world.User().Press(Qt::Key_Return);
}

// F7 on the market watch opens the activity log's criteria.
CActivityLogInq* PressF7(StoryWorld& world)
{
    StoryWorld::FirstMarketWatch()->setFocus();
    world.User().Press(Qt::Key_F7);
    if (!ScriptedUser::WaitUntil([] { return LogWindow() && LogWindow()->isVisible(); }, kStepMs)) {
        ADD_FAILURE() << "F7 opened no activity log; " << StoryWorld::DescribeScreen().toStdString() << "\n"
                      << world.User().Transcript().toStdString();
        return nullptr;
    }
    EXPECT_TRUE(LogWindow()->IsCriteriaMode());
    EXPECT_EQ(LogWindow()->FieldText(CActivityLogInq::FAccount), QStringLiteral("ALL"));
    return LogWindow();
}

std::string Describe(StoryWorld& world, CActivityLogInq* w)
{
    return "status: " + w->StatusText().toStdString() + "\ninstrument '" + w->FieldText(CComInquiryWnd::FInstrument).toStdString() +
           "' symbol '" + w->FieldText(CComInquiryWnd::FSymbol).toStdString() + "' series '" +
           w->FieldText(CComInquiryWnd::FSeries).toStdString() + "'\n" + world.User().Transcript().toStdString();
}

} // namespace

// A corporate manager asks for its own activity: the branch and dealer fields are its own and
// cannot be changed, so the pages are read from its own database, at once, without asking the
// host. The page is empty (the manager entered nothing), the header names the contract.
TEST(ActivityLogStory, AManagerTypesAContractAndSeesItsOwnActivityReadLocally)
{
    testhost::DemoExchange::Options options;
    StoryWorld world(options, 1);
    ASSERT_TRUE(world.Start()) << world.Error().toStdString();
    world.User().AddRule({QStringLiteral("No Security in LDB. Please Upload"), QStringLiteral("OK")});
    const QString desk = world.LogOnToDesk(QStringLiteral("2005"), QStringLiteral("DEMO1"), QStringLiteral("Corp@123"), kStepMs);
    ASSERT_TRUE(desk.isEmpty()) << desk.toStdString() << "\n" << world.User().Transcript().toStdString();
    ldb_security_info security{};
    ASSERT_TRUE(StoryWorld::NameLendingInstrument({}, &security));

    CActivityLogInq* w = PressF7(world);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->FieldText(CActivityLogInq::FTradingMember), QStringLiteral("DEMO1"));
    EXPECT_EQ(w->FieldText(CActivityLogInq::FDealer), QStringLiteral("2005"));
    EXPECT_FALSE(w->IsFieldEnabled(CActivityLogInq::FDealer));
    AskForTheContract(world, w);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->IsShowingResult(); }, kStepMs)) << Describe(world, w);
    ASSERT_NE(w->Helper(), nullptr);
    EXPECT_TRUE(w->Helper()->m_bLocal);
    EXPECT_EQ(w->HeaderCell(1), QStringLiteral("ZORINS"));
    EXPECT_EQ(w->HeaderCell(2), QStringLiteral("ZDEMO00001"));
    EXPECT_EQ(w->HeaderCell(3), QStringLiteral("SL"));
    EXPECT_EQ(w->HeaderCell(7), QStringLiteral("Activity Log as of"));
    EXPECT_EQ(w->ResultCell(0, 1), QString());
    EXPECT_EQ(w->StatusText(), QString());
    for (const auto& r : world.Exchange().Host().Received(1))
        EXPECT_NE(r.code, 1050);

    // Esc closes the result view; F7 brings the criteria back.
    world.User().Press(Qt::Key_Escape);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return !w->IsShowingResult(); }, kStepMs));
    EXPECT_EQ(w->Helper(), nullptr);
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_ActivityLogStory
