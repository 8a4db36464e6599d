// The auction details window: opened from the auction inquiry's list with the inquiry's kind, it
// takes the inquiry's first page (which reaches it through the auction inquiry window), closes
// that window's task, pages with its own waiting list, follows the broadcasts and starts orders;
// an empty first reply goes back to the auction inquiry window's criteria.
#include "AuctionFixture.h"

#include "controls/CGStatic.h"
#include "controls/ControlNotify.h"
#include "core/NotifyCodes.h"
#include "platform/KzKeys.h"
#include "platform/KzMessageBox.h"

namespace kztest {
namespace auction_details_test {

using testhost::Auction;
using testhost::AuctionService;

class AuctionDetailsTest : public AuctionTest {
protected:
    // Sends a grid notification to the details window. `key` matters only for a key-down.
    void NotifyDetails(int code, int key = 0) { NotifyGrid(Details(), code, key); }
    void EnterOnTheList() { NotifyGrid(Window(), GridNotify::KeyDown, VK_RETURN); }
    // The auction inquiry shows the first page of every auction, then Enter moves it on.
    void OpenFromTheList()
    {
        // The details window is made and registered before Enter, because Enter hands the inquiry
        // on to it.
        Details();
        ASSERT_EQ(Ask("", ""), 1);
        // Answers the inquiry's request from the seven demo auctions. A first page holds five of
        // them, auctions 1 to 5.
        Route(AuctionService::Reply(AuctionService::Page(all, Requests().back())));
        // Enter moves the inquiry on only while the list is shown; on the criteria face it opens
        // nothing.
        ASSERT_TRUE(Window()->IsListShown());
        EnterOnTheList();
    }
};

TEST_F(AuctionDetailsTest, OpeningTakesTheKindAndSendsNothing)
{
    // The kind travels as the lParam of WM_OPEN_TASK. Kind 1 gives page key ' ', kinds 2 and 3
    // give 'X', and every kind starts at the end of the list.
    struct Case {
        LPARAM kind;
        char key;
        bool endOfList;
    };
    for (const Case c : {Case{1, ' ', true}, Case{2, 'X', true}, Case{3, 'X', true}}) {
        // Closing the task first makes each case open a fresh task at index 0.
        Details()->CloseTask();
        EXPECT_TRUE(Details()->SendMessage(WM_OPEN_TASK, 0, c.kind));
        EXPECT_EQ(Details()->PageKey(), c.key) << c.kind;
        EXPECT_EQ(Details()->InquiryKind(), int(c.kind));
        EXPECT_TRUE(Details()->IsAwaitingReply());
        EXPECT_TRUE(Details()->IsFirstPage());
        EXPECT_EQ(Details()->IsEndOfList(), c.endOfList);
        EXPECT_EQ(Details()->TaskIndex(), 0);
        // Only the fixed, space-padded start of the title is checked; what follows "as of" is not.
        EXPECT_TRUE(Details()->TitleText().startsWith(QStringLiteral("                     Auction  Inquiry  as  of  ")));
    }
    // Opening alone posts nothing; the first page reaches the details window from the auction
    // inquiry.
    EXPECT_TRUE(Requests().empty());
}

TEST_F(AuctionDetailsTest, EnterOnTheListMovesTheInquiryIntoTheDetailsWindow)
{
    OpenFromTheList();
    std::vector<Bytes> sent = Requests();
    // The first request is the inquiry's own. Enter sends the same bytes again, this time awaited
    // by the details window.
    ASSERT_EQ(sent.size(), 2u) << "the inquiry's first request, asked again";
    EXPECT_EQ(sent[1], sent[0]);
    EXPECT_EQ(Details()->InquiryKind(), 1);
    // The details window now waits for exactly one reply on its own pending list.
    ASSERT_EQ(g_AucDetPendingList.size(), 1u);

    Route(AuctionService::Reply(AuctionService::Page(all, sent[1])));
    EXPECT_EQ(Details()->RowCount(), 5u);
    EXPECT_EQ(DetailsCell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(DetailsCell(4, 0), QStringLiteral("5"));
    // Auction 2 has a buy quantity but no buy price, so column 6 reads "ATA".
    EXPECT_EQ(DetailsCell(1, 6), QStringLiteral("ATA"));
    EXPECT_FALSE(Details()->IsAwaitingReply());
    EXPECT_TRUE(Details()->IsFirstPage());
    EXPECT_FALSE(Details()->IsEndOfList());
    // Taking the reply empties the details window's pending list.
    EXPECT_TRUE(g_AucDetPendingList.empty());
    EXPECT_EQ(Window()->TaskIndex(), -1) << "the auction inquiry's task is closed";
    EXPECT_EQ(Window()->RowCount(), 5u) << "and its page untouched by the details window's reply";
}

// Both windows waiting at once: the auction inquiry for a new inquiry, then the details window
// for its next page. Each reply goes to the window whose request it answers, in that order.
TEST_F(AuctionDetailsTest, RepliesGoToTheWindowsInTheOrderTheirRequestsLeft)
{
    OpenFromTheList();
    Route(AuctionService::Reply(AuctionService::Page(all, Requests().back())));
    ASSERT_EQ(Details()->RowCount(), 5u);
    // The inquiry's request leaves first, then Page Down in the details window sends its own. The
    // two must differ so that each reply can be traced to its window.
    ASSERT_EQ(Ask("", ""), 1);
    const Bytes inquiryRequest = Requests().back();
    NotifyDetails(GridNotify::KeyDown, VK_NEXT);
    const Bytes detailsRequest = Requests().back();
    ASSERT_NE(detailsRequest, inquiryRequest);

    // The first reply answers the inquiry's request: the inquiry shows its list, while the details
    // window keeps its page 1 and its one pending entry.
    Route(AuctionService::Reply(AuctionService::Page(all, inquiryRequest)));
    EXPECT_TRUE(Window()->IsListShown());
    EXPECT_GE(Window()->TaskIndex(), 0) << "the details window took the inquiry's page and closed its task";
    EXPECT_EQ(g_AucDetPendingList.size(), 1u) << "the details window no longer waits for its own page";
    EXPECT_EQ(DetailsCell(0, 0), QStringLiteral("1"));

    // The second reply is the details window's page after auction 5, so its first row becomes
    // auction 6. The inquiry's five rows stay as they were.
    Route(AuctionService::Reply(AuctionService::Page(all, detailsRequest)));
    EXPECT_EQ(DetailsCell(0, 0), QStringLiteral("6"));
    EXPECT_TRUE(g_AucDetPendingList.empty());
    EXPECT_EQ(Window()->RowCount(), 5u) << "the details window's page went to the auction inquiry";
}

// A log-off ends the auction windows while the details window still waits for its page; that
// reply will never come. After the next logon the first reply goes to the window that asked for
// it.
TEST_F(AuctionDetailsTest, AfterALogOffTheNextReplyGoesToTheWindowThatAskedForIt)
{
    OpenFromTheList();
    ASSERT_EQ(g_AucDetPendingList.size(), 1u) << "the details window waits for its page";
    // The log-off's frame destroys its task windows.
    m_details.reset();
    m_window.reset();
    PumpAll();

    ASSERT_EQ(Ask("", ""), 1);
    // The reply to the new inquiry must reach the new inquiry window, not the details entry left
    // from before. The request order is empty once it is delivered.
    Route(AuctionService::Reply(AuctionService::Page(all, Requests().back())));
    EXPECT_TRUE(Window()->IsListShown());
    EXPECT_EQ(Window()->RowCount(), 5u);
    EXPECT_TRUE(CAucList::RequestOrder().empty());
}

TEST_F(AuctionDetailsTest, EnterOnTheCriteriaFaceOpensNothing)
{
    Details();
    ASSERT_EQ(Ask("", ""), 1);
    // No reply has come, so the inquiry is still on its criteria face. Enter sends no second
    // request and gives the details window no task.
    EnterOnTheList();
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Details()->TaskIndex(), -1);
}

TEST_F(AuctionDetailsTest, AnEmptyFirstReplyGoesBackToTheCriteriaAndClosesTheDetails)
{
    // Records any message box, so the test can show that the empty reply raises none.
    kz::MessageBoxRecorder boxes;
    ASSERT_EQ(Ask("", ""), 1);
    Details()->SendMessage(WM_OPEN_TASK, 0, 1);
    // Each operand builds its own empty reply; only the bytes and size of an empty reply matter,
    // and the window answers 0.
    EXPECT_EQ(Details()->HandleMessage(0, AuctionService::Reply({}).data(), AuctionService::Reply({}).size()), 0);
    PumpAll();
    EXPECT_EQ(Details()->TaskIndex(), -1);
    EXPECT_FALSE(Details()->IsAwaitingReply());
    // The inquiry window goes back to its criteria: its status line reports no auction and its
    // symbol field takes input again.
    EXPECT_EQ(Window()->StatusText(), QStringLiteral("No valid Auction."));
    EXPECT_TRUE(Window()->IsFieldEnabled(CComInquiryWnd::FSymbol));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(AuctionDetailsTest, AnEmptyFirstReplyWithoutAnAuctionWindowStillCloses)
{
    // No inquiry window is made here, yet an empty first reply still closes the details task.
    Details()->SendMessage(WM_OPEN_TASK, 0, 1);
    Bytes empty = AuctionService::Reply({});
    Details()->HandleMessage(0, empty.data(), empty.size());
    EXPECT_EQ(Details()->TaskIndex(), -1);
}

TEST_F(AuctionDetailsTest, PagesWithItsOwnWaitingListAndStopsAtBothEnds)
{
    OpenFromTheList();
    Route(AuctionService::Reply(AuctionService::Page(all, Requests().back())));
    ASSERT_EQ(Details()->RowCount(), 5u);

    // Page Up on the first page only reports it in the status line. The request count is taken
    // afterwards, so Page Down must add exactly one request.
    NotifyDetails(GridNotify::KeyDown, VK_PRIOR);
    EXPECT_EQ(Details()->StatusText(), QStringLiteral("First page is being viewed"));
    const std::size_t before = Requests().size();
    NotifyDetails(GridNotify::KeyDown, VK_NEXT);
    std::vector<Bytes> sent = Requests();
    ASSERT_EQ(sent.size(), before + 1);
    // Page Down asks with key 'D' from auction 5, the last row shown. Key and Number read byte 52
    // and the big-endian bytes 50 and 51 of the request.
    EXPECT_EQ(Key(sent.back()), 'D');
    EXPECT_EQ(Number(sent.back()), 5);
    ASSERT_EQ(g_AucDetPendingList.size(), 1u);
    // The request waits on the details window's pending list only, never on the inquiry's.
    EXPECT_TRUE(g_AucInqPendingList.empty());

    Route(AuctionService::Reply(AuctionService::Page(all, sent.back())));
    // The host has only auctions 6 and 7 after 5, giving a two-row page that is neither first nor
    // last.
    EXPECT_EQ(Details()->RowCount(), 2u);
    EXPECT_EQ(DetailsCell(0, 0), QStringLiteral("6"));
    EXPECT_FALSE(Details()->IsEndOfList()) << "a paged-to page clears both flags";
    EXPECT_FALSE(Details()->IsFirstPage());
    // The host has nothing after auction 7: the page stays and the end is known from then on.
    NotifyDetails(GridNotify::KeyDown, VK_NEXT);
    sent = Requests();
    // The next request starts after auction 7, the last row. The empty answer keeps the two rows
    // and sets end of list.
    EXPECT_EQ(Number(sent.back()), 7);
    Route(AuctionService::Reply(AuctionService::Page(all, sent.back())));
    EXPECT_EQ(Details()->StatusText(), QStringLiteral("End of list"));
    EXPECT_TRUE(Details()->IsEndOfList());
    EXPECT_EQ(Details()->RowCount(), 2u);
    NotifyDetails(GridNotify::KeyDown, VK_END);
    // With the end known, End sends no request.
    EXPECT_EQ(Requests().size(), sent.size()) << "the window knows the end without asking";

    NotifyDetails(GridNotify::KeyDown, VK_HOME);
    sent = Requests();
    // Home asks with key 'H', and the reply puts auction 1 back on top and marks the first page.
    EXPECT_EQ(Key(sent.back()), 'H');
    Route(AuctionService::Reply(AuctionService::Page(all, sent.back())));
    EXPECT_EQ(DetailsCell(0, 0), QStringLiteral("1"));
    EXPECT_TRUE(Details()->IsFirstPage());
}

TEST_F(AuctionDetailsTest, AReplyForAnotherDetailsWindowIsLeftAlone)
{
    OpenFromTheList();
    Route(AuctionService::Reply(AuctionService::Page(all, Requests().back())));
    // A pending entry 7 is put at the front, so the next reply belongs to another details window.
    // This one answers 0 and leaves the entry in place.
    g_AucDetPendingList.push_front(7);
    const Bytes page = AuctionService::Reply(AuctionService::Page(all, Requests().back()));
    Bytes copy = page;
    EXPECT_EQ(Details()->HandleMessage(0, copy.data(), copy.size()), 0);
    EXPECT_EQ(g_AucDetPendingList.size(), 1u);
}

TEST_F(AuctionDetailsTest, BroadcastsThroughTheAuctionWindowFollowThePage)
{
    OpenFromTheList();
    // A three-row page leaves room for a broadcast to add a row.
    std::vector<Auction> first(all.begin(), all.begin() + 3);
    Route(AuctionService::Reply(first));
    ASSERT_EQ(Details()->RowCount(), 3u);

    // Broadcasts reach the details window through the inquiry window. A status broadcast for
    // auction 2 rewrites column 1 of row 1.
    Route(AuctionService::StatusBroadcast(all[1], 'S'));
    EXPECT_EQ(DetailsCell(1, 1), QStringLiteral("S"));
    Auction fresh = all[5];
    fresh.auctionNo = 4;
    // A record for auction 4, which is not shown, is appended as row 3.
    Route(AuctionService::RecordBroadcast(fresh));
    EXPECT_EQ(Details()->RowCount(), 4u);
    EXPECT_EQ(DetailsCell(3, 0), QStringLiteral("4"));
    Auction changed = all[0];
    changed.buyQty = 4321;
    // A record for auction 1, which is shown, rewrites that row in place; its buy quantity is in
    // column 5.
    Route(AuctionService::RecordBroadcast(changed));
    EXPECT_EQ(DetailsCell(0, 5), QStringLiteral("4321"));
}

TEST_F(AuctionDetailsTest, OrdersStartFromTheRowAndTheFirstRowFillsTheOrderRecord)
{
    OpenFromTheList();
    Route(AuctionService::Reply(AuctionService::Page(all, Requests().back())));
    // Row 1 holds auction 2. A double-click starts an order on it with side 1, book "A" and source
    // 17.
    Details()->Grid()->SetCurrentRow(1, 1);
    NotifyDetails(GridNotify::LButtonDblClk);
    ASSERT_EQ(m_orders.size(), 1u);
    EXPECT_EQ(+m_orders[0].nSide, 1) << "auction 2 was started by a seller";
    EXPECT_EQ(+m_orders[0].nAuctionNumber, 2);
    EXPECT_STREQ(m_orders[0].szBook, "A");
    EXPECT_EQ(+m_orders[0].nSource, 17);
    // WM_ORDER_ACTION with wParam 2 starts a second order with side 2.
    Details()->SendMessage(WM_ORDER_ACTION, 2, 0);
    ASSERT_EQ(m_orders.size(), 2u);
    EXPECT_EQ(+m_orders[1].nSide, 2);

    ORDER_INIT_DATA record{};
    // The order record is filled from the first row, auction 1 with symbol DEMO, and its side is
    // left 0.
    EXPECT_TRUE(Details()->GetOrderRecord(&record));
    EXPECT_EQ(+record.nAuctionNumber, 1);
    EXPECT_STREQ(record.szSymbol, "DEMO");
    EXPECT_EQ(+record.nSide, 0);
}

TEST_F(AuctionDetailsTest, HidingTheTaskLeavesTheWindowShownAndEscClosesIt)
{
    Details()->show();
    Details()->SendMessage(WM_OPEN_TASK, 0, 1);
    // Hiding the task leaves the window visible under id 48001. Esc in its grid then closes the
    // task.
    Details()->HideTask(0);
    EXPECT_TRUE(Details()->isVisible());
    EXPECT_EQ(Details()->GetWindowId(), 48001);
    NotifyDetails(GridNotify::KeyDown, VK_ESCAPE);
    EXPECT_EQ(Details()->TaskIndex(), -1);
}

} // namespace auction_details_test
} // namespace kztest
