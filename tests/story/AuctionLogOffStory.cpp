// A log-off of the capital market alone, with the lending market staying: the auction windows,
// which serve the capital market only, end with it and forget the request they still awaited;
// the lending market's desk stays. Logged on again, the capital market's next auction inquiry
// gets its own page.
#include "SignOffSteps.h"
#include "StoryWorld.h"

#include "AuctionService.h"
#include "controls/CGEdit.h"
#include "depth/CAucInquiry.h"
#include "depth/CAucList.h"
#include "session/CAppSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace story::kzt_AuctionLogOffStory {
namespace {

CAucInquiry* AuctionWindow() { return StoryWorld::ShownWindow<CAucInquiry>(WindowType::AucInquiry); }

int AuctionWindows() { return gApp.GetTaskCount(WindowType::AucInquiry) + gApp.GetTaskCount(WindowType::AucInqDetails); }

// Shift+F11, the criteria emptied (every auction of every security), Enter.
void AskForEveryAuction(StoryWorld& world)
{
    world.PressOnTheWatch(Qt::Key_F11, Qt::ShiftModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return AuctionWindow() != nullptr; }, kStepMs)) << world.Screen();
    for (int field : {int(CComInquiryWnd::FSymbol), int(CComInquiryWnd::FSeries)}) {
        auto* edit = qobject_cast<CGEdit*>(AuctionWindow()->GetControl(field));
        ASSERT_NE(edit, nullptr);
        edit->setFocus(Qt::OtherFocusReason);
        ScriptedUser::WaitUntil([&] { return edit->hasFocus(); }, kStepMs);
        edit->selectAll();
        world.User().Press(Qt::Key_Backspace);
        ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return edit->text().isEmpty(); }, kStepMs));
    }
    world.User().Press(Qt::Key_Return);
}

} // namespace

TEST(AuctionLogOffStory, TheCapitalMarketsLogOffEndsItsAuctionWindowsAndTheRequestTheyAwaitedTheLendingDeskStays)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAtBothDesks(kCMDealer, kLendingDealer), "");

    // The exchange takes the auction inquiry but does not answer it yet.
    auto asked = std::make_shared<std::atomic<int>>(0);
    world.Exchange().Host().SetHandler(testhost::AuctionService::kRequest, [asked](const testhost::ReceivedRequest&) {
        ++*asked;
        return std::vector<testhost::Bytes>{};
    });
    AskForEveryAuction(world);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return *asked == 1 && !CAucList::RequestOrder().empty(); }, kStepMs))
        << world.Screen();

    // The capital market alone is logged off through the sign-off bar's log-off dialog.
    ASSERT_TRUE(LogOffThroughTheSignOffBar(kStepMs, 0)) << world.Screen();
    EXPECT_TRUE(ScriptedUser::WaitUntil([] { return AuctionWindows() == 0; }, kStepMs))
        << "auction windows left: " << AuctionWindows() << "\n" << world.Screen();
    EXPECT_TRUE(CAucList::RequestOrder().empty()) << "a request of the ended session still awaited";
    EXPECT_TRUE(StoryWorld::LoggedOn(1));
    EXPECT_NE(StoryWorld::FirstMarketWatch(), nullptr) << "the lending market's desk stays";

    // Logged on again, the next inquiry's page reaches the auction window that asked for it.
    world.Exchange().Auctions().Install(world.Exchange().Host());
    ASSERT_EQ(world.ReturnToTheLogonWindow(), "");
    ASSERT_EQ(world.LogOnToDesk(kCMDealer), "");
    AskForEveryAuction(world);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(ScriptedUser::WaitUntil([] { return AuctionWindow() && AuctionWindow()->IsListShown() && AuctionWindow()->RowCount() > 0; },
                                        kStepMs))
        << world.Screen();
}

} // namespace story::kzt_AuctionLogOffStory
