// Shift+F11 and the toolbar's "Auction Inquiry" button open the auction inquiry window: the
// factory makes it under window type 47 and the task opens on its criteria.
#include "shell/FramesFixture.h"

#include "depth/CAucInquiry.h"
#include "core/CommandIds.h"
#include "session/CAppSession.h"
#include "shell/CAppCommands.h"
#include "shell/CKOVAMain.h"
#include "support/RecordingWindow.h"

#include <QAction>
#include <QKeySequence>

namespace {

class AuctionCommandTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Session 0 is marked logged on before the auction inquiry's command handler is installed,
        // so Shift+F11 runs with the capital market shown as logged on.
        gApp.m_MarketSession[0].m_bLoggedOn = 1;
        InstallAuctionInquiry();
    }
    void TearDown() override
    {
        // Queued messages are pumped while the handler is still installed. Only then is it
        // replaced by an empty one, so no later test reaches this fixture's handler.
        kztest::PumpAll();
        CAppCommands::SetCommandHandler(CommandId::AuctionInquiry, {});
        FrameTest::TearDown();
    }
};

TEST_F(AuctionCommandTest, ShiftF11OpensTheAuctionInquiryOnItsCriteria)
{
    CKOVAMain frame;
    // Loads accelerator table 128. The loop keeps the last action bound to Shift+F11, so if the
    // table held two such bindings, the later one would be tested.
    frame.SetAcceleratorTable(128);
    QAction* key = nullptr;
    for (QAction* a : frame.AcceleratorActions())
        if (a->shortcut() == QKeySequence(Qt::SHIFT | Qt::Key_F11))
            key = a;
    ASSERT_NE(key, nullptr);
    // The action carries its command id in its data, and that id must be 7005.
    EXPECT_EQ(key->data().toInt(), CommandId::AuctionInquiry);
    EXPECT_EQ(CommandId::AuctionInquiry, 7005);
    key->trigger();
    // The window appears only once the queued work is pumped.
    kztest::PumpAll();
    auto* window = dynamic_cast<CAucInquiry*>(ViewAt(CAucInquiry::kWindowType, 0));
    ASSERT_NE(window, nullptr);
    // A fresh window is on its criteria face: no list, the auction number field shown, the market
    // type field hidden and the symbol field reading "SYMBOL".
    EXPECT_TRUE(window->IsAwaitingReply());
    EXPECT_FALSE(window->IsListShown());
    EXPECT_TRUE(window->IsFieldShown(CComInquiryWnd::FAuctionNo));
    EXPECT_FALSE(window->IsFieldShown(CComInquiryWnd::FMarketType));
    EXPECT_EQ(window->FieldText(CComInquiryWnd::FSymbol), QStringLiteral("SYMBOL"));

    // The command again reuses the one window.
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::AuctionInquiry));
    // A second command pumps to a single task of type 47, not a second window.
    kztest::PumpAll();
    EXPECT_EQ(gApp.GetTaskCount(CAucInquiry::kWindowType), 1);
}

} // namespace
