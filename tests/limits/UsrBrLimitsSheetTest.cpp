// The user/branch limits sheet: its pages follow the users logged on when it is built, and the
// command shows the one that exists.
#include "LimitsFixture.h"

#include "core/CommandIds.h"
#include "limits/CBranchLimits.h"
#include "limits/CUserLimits.h"
#include "limits/CUsrBrLimitsSheet.h"
#include "limits/LimitsInstall.h"
#include "shell/CAppCommands.h"

#include <QPointer>
#include <QTabWidget>

namespace {

using namespace limitstest;

class UsrBrLimitsSheet : public LimitsFixture
{
};

// cm and zora are the user types logged on markets 0 and 1. A type of 4 on either adds the branch
// page; the user page is always there.
TEST_F(UsrBrLimitsSheet, PagesFollowTheUsersLoggedOn)
{
    struct Case { int16_t cm; int16_t zora; bool branch; bool user; };
    const Case cases[] = {
        {5, 0, false, true},
        {4, 0, true, true},
        {0, 4, true, true},
        {5, 5, false, true},
    };
    for (const Case& c : cases) {
        LogOn(0, 5000, c.cm);
        LogOn(1, 4000, c.zora);
        CUsrBrLimitsSheet sheet(QStringLiteral("User/Branch Order Limits"));
        EXPECT_EQ(sheet.BranchPage() != nullptr, c.branch) << c.cm << c.zora;
        EXPECT_EQ(sheet.UserPage() != nullptr, c.user) << c.cm << c.zora;
        if (c.branch)
            EXPECT_EQ(sheet.Tabs()->widget(0), sheet.BranchPage()) << "the branch page comes first";
        // Runs the work the sheet's pages queued before the next case logs on again.
        PumpAll();
    }
}

// The command builds the sheet once and records it in the single-instance slot; a second command
// brings back the same sheet.
TEST_F(UsrBrLimitsSheet, TheCommandShowsTheSheetThatExists)
{
    InstallLimitsHooks();
    ASSERT_TRUE(CAppCommands::OnCommand(CommandId::UserBranchLimits));
    QPointer<CUsrBrLimitsSheet> first = CUsrBrLimitsSheet::Current();
    ASSERT_TRUE(first);
    EXPECT_NE(gApp.GetSingleInstance(SingleInstanceSlot::UserBranchLimits).pWnd, nullptr);
    ASSERT_TRUE(CAppCommands::OnCommand(CommandId::UserBranchLimits));
    EXPECT_EQ(CUsrBrLimitsSheet::Current(), first.data());
    first->close();
    PumpAll();
    // Deletes the closed sheet now, so the QPointer going null shows that the sheet clears its
    // slot as it dies.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(gApp.GetSingleInstance(SingleInstanceSlot::UserBranchLimits).pWnd, nullptr);
    // Drops the handlers InstallLimitsHooks set, so later tests start without them.
    CAppCommands::SetCommandHandler(CommandId::UserBranchLimits, nullptr);
    CAppCommands::SetCommandHandler(CommandId::OrderLimits, nullptr);
}

} // namespace
