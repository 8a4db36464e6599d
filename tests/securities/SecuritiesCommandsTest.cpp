// The frame's commands open the security windows once the securities are installed.
#include "securities/CActiveSec.h"
#include "securities/CSecurityList.h"
#include "securities/CSnapQuote.h"
#include "securities/SecuritiesInstall.h"
#include "core/CommandIds.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "shell/CAppCommands.h"
#include "support/RecordingWindow.h"

#include "SecuritiesFixture.h"

#include <gtest/gtest.h>

using namespace kztest;

namespace {

TEST(SecuritiesCommandsTest, CommandsOpenTheirWindowsOnce)
{
    gApp.ResetForTest();
    // Only the lending market is logged on, and the message box recorder catches any box a command
    // would show, so the test can require that none appeared.
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    SecuritiesDb db;
    CKovaPlusDB* old = GetKovaPlusDB();
    SetKovaPlusDB(&db);
    kz::MessageBoxRecorder boxes;
    // The commands succeed only once InstallSecurities has registered their handlers.
    InstallSecurities();

    ASSERT_TRUE(CAppCommands::OnCommand(CommandId::SecurityList));
    CSecurityList* list = CSecurityList::Instance();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::SecurityList));
    EXPECT_EQ(CSecurityList::Instance(), list) << "a second command opens no second list";

    ASSERT_TRUE(CAppCommands::OnCommand(CommandId::ActiveSecurityList));
    PumpAll();
    ASSERT_NE(CActiveSec::Instance(), nullptr);
    EXPECT_TRUE(CActiveSec::Instance()->isVisible());

    ASSERT_TRUE(CAppCommands::OnCommand(CommandId::SnapQuote));
    PumpAll();
    ASSERT_NE(CSnapQuote::Instance(), nullptr);
    EXPECT_TRUE(CSnapQuote::Instance()->isVisible());
    EXPECT_TRUE(boxes.texts().empty());

    // The windows are deleted and every handler cleared, including the market movement one this
    // test never opens, so later tests start without them; the pump handles events the deletions
    // left queued before the old database comes back.
    delete CSecurityList::Instance();
    delete CActiveSec::Instance();
    delete CSnapQuote::Instance();
    for (int id : {CommandId::SecurityList, CommandId::ActiveSecurityList, CommandId::SnapQuote, CommandId::MarketMovement})
        CAppCommands::SetCommandHandler(id, {});
    PumpAll();
    SetKovaPlusDB(old);
}

} // namespace
