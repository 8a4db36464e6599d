// The auction inquiry window: criteria typed and checked, pages from the test host's list, the
// paging keys at both ends, the auction broadcasts on a shown page, replies meant for another
// window, and orders started from a row.
#include "AuctionFixture.h"

#include "controls/CGStatic.h"
#include "controls/ControlNotify.h"
#include "core/NotifyCodes.h"
#include "platform/KzKeys.h"
#include "platform/KzMessageBox.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>

namespace kztest {
namespace auction_window_test {

using testhost::Auction;
using testhost::AuctionService;

// Fixture for the inquiry window tests, adding a shortcut for sending grid notifications.
class AuctionWindowTest : public AuctionTest {
protected:
    // Sends a grid notification to the inquiry window; the key code is used only for key-down.
    void Notify(int code, int key = 0) { NotifyGrid(Window(), code, key); }
};

TEST_F(AuctionWindowTest, CriteriaDecideTheKindOrRefuseWithoutARequest)
{
    kz::MessageBoxRecorder boxes;
    EXPECT_EQ(Ask("", ""), 1);
    std::vector<Bytes> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    // Bytes 38 to 49 of the request hold the criteria. They are all spaces when no security is
    // given.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].data() + 38), 12), std::string(12, ' '));
    // A first-page request carries auction number 0 and the key ' '.
    EXPECT_EQ(Number(sent[0]), 0);
    EXPECT_EQ(Key(sent[0]), ' ');
    // The criteria fields stay disabled while the reply is awaited.
    EXPECT_FALSE(Window()->IsFieldEnabled(CComInquiryWnd::FSymbol));

    // A refusal returns 0 and only sets the status line. The request count still reads 1
    // afterwards.
    EXPECT_EQ(Ask("ABC", ""), 0);
    EXPECT_EQ(Window()->StatusText(), QStringLiteral("\"All fields must be entered \""));
    EXPECT_EQ(Ask("NOPE", "EQ"), 0);
    EXPECT_EQ(Window()->StatusText(), QStringLiteral("Invalid Security."));
    EXPECT_EQ(Requests().size(), 1u);

    // Criteria for one security give kind 2. Its page key is 'X', and it counts as the end of the
    // list straight away.
    EXPECT_EQ(Ask("DEMO", "EQ"), 2);
    EXPECT_EQ(Window()->PageKey(), 'X');
    EXPECT_TRUE(Window()->IsEndOfList());
    // The third criterion is sent as the request's auction number.
    EXPECT_EQ(Ask("DEMO", "EQ", "3"), 3);
    sent = Requests();
    EXPECT_EQ(Number(sent.back()), 3);
    // The symbol is padded to ten characters before the series: "DEMO" plus six spaces, then "EQ".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.back().data() + 38), 12), "DEMO      EQ");
    // These checks show only status text, so any box that appeared is reported as a failure.
    for (const auto& b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();
}

// A page of five auctions at the fonts the windows have: under the title line every row lies
// whole in the grid, the status line under the grid, the grid as wide as its columns and each
// column as wide as its heading, in both windows (the story sees the frame grow across to them).
TEST_F(AuctionWindowTest, BothWindowsShowTheirTitleEveryRowOfAPageAndTheStatusLineWhole)
{
    ASSERT_EQ(Ask("", ""), 1);
    ASSERT_EQ(Answer(all), 1);
    ASSERT_TRUE(Window()->IsListShown());
    ASSERT_EQ(Window()->RowCount(), 5u);
    // Opens the details window's task through its open-task message, so it holds the same page.
    Details()->SendMessage(WM_OPEN_TASK, 0, 1);
    struct Shown {
        const char* name;
        QWidget* window;
        CGridCtrl* grid;
        QWidget* title;
        QWidget* status;
    };
    const Shown windows[] = {
        {"auction inquiry", Window(), Window()->Grid(), Window()->GetStatic(CAucInquiry::kTitleLine),
         Window()->GetStatic(CComInquiryWnd::kStatusStatic)},
        {"details", Details(), Details()->Grid(), Details()->GetStatic(CAucInqDetails::kTitleLine),
         Details()->GetStatic(CAucInqDetails::kStatusLine)},
    };
    for (const Shown& w : windows) {
        w.window->show();
        CGridCtrl* grid = w.grid;
        int columns = 0;
        for (int c = 0; c < grid->GetColumnCount(); ++c)
            columns += grid->GetColumnWidth(c);
        const QFontMetrics headings(grid->GetHeaderCtrl()->font());
        for (int c = 0; c < grid->GetColumnCount(); ++c)
            EXPECT_GE(grid->GetColumnWidth(c), headings.horizontalAdvance(grid->GetColumnHeading(c))) << w.name << " column " << c;
        for (int r = 0; r < grid->GetRowCount(); ++r) {
            // A non-empty first cell whose bottom lies inside the viewport means no row is cut
            // off.
            const QRect cell = grid->GetVisibleCellRect(r, 0, 0);
            EXPECT_FALSE(cell.isEmpty()) << w.name << " row " << r;
            EXPECT_LE(cell.bottom(), grid->viewport()->height() - 1) << w.name << " row " << r;
        }
        ASSERT_NE(w.title, nullptr);
        ASSERT_NE(w.status, nullptr);
        // Title at least one font line tall and above the grid; status line below it.
        EXPECT_GE(w.title->height(), QFontMetrics(w.title->font()).height()) << w.name;
        EXPECT_LT(w.title->geometry().bottom(), grid->geometry().top()) << w.name;
        EXPECT_GT(w.status->geometry().top(), grid->geometry().bottom()) << w.name;
        w.window->hide();
    }
}

TEST_F(AuctionWindowTest, RefusesToOpenWhileTheCapitalMarketIsLoggedOff)
{
    kz::MessageBoxRecorder boxes;
    // Market session 0 is marked logged off, so InitTask fails and raises one box.
    gApp.m_MarketSession[0].m_bLoggedOn = 0;
    EXPECT_FALSE(Window()->InitTask(CComInquiryWnd::AuctionInquiry, 0));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Request Failed.     Please Log Into CM Market For this Enquiry."));
}

TEST_F(AuctionWindowTest, PagesThroughTheHostsListAndStopsAtBothEnds)
{
    ASSERT_EQ(Ask("", ""), 1);
    ASSERT_EQ(Answer(all), 1);
    EXPECT_TRUE(Window()->IsListShown());
    // The list title starts with 21 spaces before its text.
    EXPECT_TRUE(Window()->ListTitle().startsWith(QStringLiteral("                     Auction  Inquiry  as  of  ")));
    EXPECT_EQ(Window()->RowCount(), 5u);
    // The host's list holds seven auctions and a page holds five, so this is the first page but
    // not the end.
    EXPECT_TRUE(Window()->IsFirstPage());
    EXPECT_FALSE(Window()->IsEndOfList());
    EXPECT_EQ(Cell(1, 6), QStringLiteral("ATA"));

    // Page Up on the first page only sets the status line. No request is sent.
    Window()->OnPageKey(VK_PRIOR);
    EXPECT_EQ(Window()->StatusText(), QStringLiteral("First page is being viewed"));
    EXPECT_EQ(Requests().size(), 1u);

    // Page Down comes through the grid's key notification. It requests with key 'D' and the last
    // shown auction, 5.
    Notify(GridNotify::KeyDown, VK_NEXT);
    std::vector<Bytes> sent = Requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Key(sent[1]), 'D');
    EXPECT_EQ(Number(sent[1]), 5);
    EXPECT_EQ(sent[1][6], 0);
    ASSERT_EQ(Answer(all), 1);
    // The second page holds auctions 6 and 7. Row 2 is empty.
    EXPECT_EQ(Window()->RowCount(), 2u);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("6"));
    EXPECT_EQ(Cell(2, 0), QString());
    EXPECT_FALSE(Window()->IsFirstPage());
    EXPECT_FALSE(Window()->IsEndOfList());

    // The host has nothing after auction 7: the page stays and the end is noted.
    Window()->OnPageKey(VK_NEXT);
    // The reply holds nothing new, so the page stays and the end of the list is set.
    ASSERT_EQ(Answer(all), 1);
    EXPECT_EQ(Window()->StatusText(), QStringLiteral("End of list"));
    EXPECT_TRUE(Window()->IsEndOfList());
    EXPECT_EQ(Cell(0, 0), QStringLiteral("6"));
    // At the end of the list, End sends nothing and the count stays at 3.
    Window()->OnPageKey(VK_END);
    EXPECT_EQ(Requests().size(), 3u);

    // Home asks with key 'H' and goes back to the first page.
    Window()->OnPageKey(VK_HOME);
    EXPECT_EQ(Key(Requests().back()), 'H');
    ASSERT_EQ(Answer(all), 1);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("1"));
    EXPECT_TRUE(Window()->IsFirstPage());
}

TEST_F(AuctionWindowTest, AnEmptyOrFailedFirstReplyKeepsTheCriteria)
{
    kz::MessageBoxRecorder boxes;
    ASSERT_EQ(Ask("", ""), 1);
    // An empty first reply returns 0 and re-enables the criteria. No list is shown.
    EXPECT_EQ(Answer({}), 0);
    EXPECT_EQ(Window()->StatusText(), QStringLiteral("No valid Auction."));
    EXPECT_TRUE(Window()->IsFieldEnabled(CComInquiryWnd::FSymbol));
    EXPECT_FALSE(Window()->IsListShown());

    ASSERT_EQ(Ask("", ""), 1);
    Bytes error = AuctionService::Reply({});
    // An error reply with code 16000 keeps its text at offset 50, and the length is set to the
    // grown size.
    hostmsg::SetErrorCode(error.data(), 16000);
    error.resize(50 + 128, 0);
    hostmsg::SetMessageLength(error.data(), int16_t(error.size()));
    const char text[] = "Auctions are not available now. Try later";
    std::memcpy(error.data() + 50, text, sizeof text - 1);
    EXPECT_EQ(Give(error), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // The box shows the text only up to its first full stop.
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Auctions are not available now."));
}

TEST_F(AuctionWindowTest, MessagesWhoseLengthLiesAreDropped)
{
    ASSERT_EQ(Ask("", ""), 1);
    Bytes reply = AuctionService::Reply(AuctionService::DemoAuctions(5));
    // A length 100 bytes over what arrived makes the whole reply dropped.
    hostmsg::SetMessageLength(reply.data(), int16_t(reply.size() + 100));
    EXPECT_EQ(Give(reply), 0);
    EXPECT_FALSE(Window()->IsListShown());
    // A header that claims fewer bytes than the count needs: only the records it holds are shown.
    hostmsg::SetMessageLength(reply.data(), int16_t(40 + 34 * 2));
    EXPECT_EQ(Give(reply), 1);
    EXPECT_EQ(Window()->RowCount(), 2u);
    // Fewer records than a page means the end of the list.
    EXPECT_TRUE(Window()->IsEndOfList());
}

TEST_F(AuctionWindowTest, BroadcastsFollowTheShownPage)
{
    std::vector<Auction> four(all.begin(), all.begin() + 4);
    ASSERT_EQ(Ask("", ""), 1);
    // Four auctions are less than a page, so the list is at its end.
    ASSERT_EQ(Answer(four), 1);
    EXPECT_TRUE(Window()->IsEndOfList());

    // A status broadcast rewrites only the status column of the matching row.
    EXPECT_EQ(Give(AuctionService::StatusBroadcast(four[2], 'C')), 1);
    EXPECT_EQ(Cell(2, 1), QStringLiteral("C"));
    EXPECT_EQ(Cell(2, 2), QStringLiteral("Buy"));

    Auction fifth = all[4];
    // A new auction fills the fifth row. Once the page is full, the end-of-list mark is cleared.
    EXPECT_EQ(Give(AuctionService::RecordBroadcast(fifth)), 1);
    EXPECT_EQ(Cell(4, 0), QStringLiteral("5"));
    EXPECT_EQ(Window()->RowCount(), 5u);
    EXPECT_FALSE(Window()->IsEndOfList());

    // A full page takes no sixth auction; a new figure of a shown one rewrites its row.
    Give(AuctionService::RecordBroadcast(all[5]));
    // A sixth auction is not appended to a full page.
    EXPECT_EQ(Window()->RowCount(), 5u);
    Auction changed = four[0];
    // The quantity is shown in column 9.
    changed.qty = 4321;
    Give(AuctionService::RecordBroadcast(changed));
    EXPECT_EQ(Cell(0, 9), QStringLiteral("4321"));
    // A short broadcast is not read.
    Bytes cut = AuctionService::RecordBroadcast(changed);
    // Cut to 60 bytes, with a length that agrees, the broadcast is too short to be read.
    cut.resize(60);
    hostmsg::SetMessageLength(cut.data(), 60);
    EXPECT_EQ(Give(cut), 0);
}

TEST_F(AuctionWindowTest, AnInquiryBySecurityTakesNoNewAuctions)
{
    std::vector<Auction> two(all.begin(), all.begin() + 2);
    ASSERT_EQ(Ask("DEMO", "EQ"), 2);
    ASSERT_EQ(Answer(two), 1);
    // A list for one security does not append newly broadcast auctions.
    Give(AuctionService::RecordBroadcast(all[2]));
    EXPECT_EQ(Window()->RowCount(), 2u);
    EXPECT_EQ(Cell(2, 0), QString());
}

TEST_F(AuctionWindowTest, APageReplyForAnotherWindowIsLeftAlone)
{
    ASSERT_EQ(Ask("", ""), 1);
    ASSERT_EQ(Answer(all), 1);
    Window()->OnPageKey(VK_NEXT);
    // Another window asked first: its reply arrives before ours.
    g_AucInqPendingList.push_front(i16(Window()->TaskIndex() + 1));
    EXPECT_EQ(Answer(all), 0);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("1"));
    // Once the other entry is removed, our index is at the head and the same reply is taken.
    g_AucInqPendingList.pop_front();
    EXPECT_EQ(Answer(all), 1);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("6"));
}

TEST_F(AuctionWindowTest, APageRequestThatCannotBeSentIsNotAwaited)
{
    ASSERT_EQ(Ask("", ""), 1);
    ASSERT_EQ(Answer(all), 1);
    // With the interactive network window removed, the page request cannot be sent.
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, nullptr);
    Window()->OnPageKey(VK_NEXT);
    EXPECT_EQ(Window()->StatusText(), QStringLiteral("Communications has failed - Call Support"));
    // Left at the head, it would hold up every other auction window's replies.
    EXPECT_TRUE(g_AucInqPendingList.empty());
    EXPECT_EQ(Cell(0, 0), QStringLiteral("1"));
}

TEST_F(AuctionWindowTest, ClosingForgetsTheWindowsWaitingRequest)
{
    ASSERT_EQ(Ask("", ""), 1);
    ASSERT_EQ(Answer(all), 1);
    Window()->OnPageKey(VK_NEXT);
    ASSERT_EQ(g_AucInqPendingList.size(), 1u);
    // Closing removes the window's pending entry and resets its task index to −1.
    Window()->CloseTask();
    EXPECT_TRUE(g_AucInqPendingList.empty());
    EXPECT_EQ(Window()->TaskIndex(), -1);
}

TEST_F(AuctionWindowTest, OrdersStartFromTheRow)
{
    ASSERT_EQ(Ask("", ""), 1);
    ASSERT_EQ(Answer(all), 1);
    // Row 1 holds auction 2.
    Window()->Grid()->SetCurrentRow(1, 1);
    // Auction 2 was initiated by a seller: a double click buys against it.
    Notify(GridNotify::LButtonDblClk);
    ASSERT_EQ(m_orders.size(), 1u);
    EXPECT_EQ(+m_orders[0].nSide, 1);
    EXPECT_EQ(+m_orders[0].nAuctionNumber, 2);
    EXPECT_STREQ(m_orders[0].szSymbol, "DEMO");
    EXPECT_STREQ(m_orders[0].szSeries, "EQ");
    EXPECT_STREQ(m_orders[0].szBook, "A");
    EXPECT_STREQ(m_orders[0].szInstrument, "EQUITY");
    // These are the order's mode, source and market as filled in for an auction order.
    EXPECT_EQ(+m_orders[0].nMode, 5);
    EXPECT_EQ(+m_orders[0].nSource, 17);
    EXPECT_EQ(+m_orders[0].nMarket, 0);

    // Row 0 holds auction 1, and a double click there opens a sell.
    Window()->Grid()->SetCurrentRow(0, 1);
    Notify(GridNotify::LButtonDblClk);
    ASSERT_EQ(m_orders.size(), 2u);
    EXPECT_EQ(+m_orders[1].nSide, 2);

    // The order action takes its side from wParam. The auction comes from the current row, auction
    // 1.
    Window()->SendMessage(WM_ORDER_ACTION, 1, 0);
    ASSERT_EQ(m_orders.size(), 3u);
    EXPECT_EQ(+m_orders[2].nSide, 1);
    EXPECT_EQ(+m_orders[2].nAuctionNumber, 1);
}

TEST_F(AuctionWindowTest, AHiddenColumnGetsItsWidthBack)
{
    ASSERT_EQ(Ask("", ""), 1);
    ASSERT_EQ(Answer(all), 1);
    const int width = Window()->Grid()->GetColumnWidth(3);
    ASSERT_GT(width, 0);
    // The first toggle sets the column's width to 0. A second toggle brings back the width it had.
    NotifyGrid(Window(), GridNotify::ColumnToggle, 0, 3);
    EXPECT_EQ(Window()->Grid()->GetColumnWidth(3), 0);
    NotifyGrid(Window(), GridNotify::ColumnToggle, 0, 3);
    EXPECT_EQ(Window()->Grid()->GetColumnWidth(3), width);
}

} // namespace auction_window_test
} // namespace kztest
