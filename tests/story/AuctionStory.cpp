// The auction inquiry through the real program: after the capital market's logon Shift+F11 opens
// the auction inquiry, Enter asks the demo exchange for every auction, Page Down and Page Up page
// through its seven auctions, Enter on the list moves it into the details window, and a double
// click on an auction there starts an order against its initiator, which the keys of the list
// then steer.
#include "StoryWorld.h"

#include "AuctionService.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "depth/CAucInqDetails.h"
#include "depth/CAucInquiry.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "session/CAppSession.h"

#include <QTest>

#include <cstdio>

#include <gtest/gtest.h>

namespace story::kzt_AuctionStory {
namespace {

CAucInquiry* AuctionWindow()
{
    return StoryWorld::ShownWindow<CAucInquiry>(WindowType::AucInquiry);
}

CAucInqDetails* DetailsWindow()
{
    return StoryWorld::ShownWindow<CAucInqDetails>(WindowType::AucInqDetails);
}

COrderWindow* OrderWindow()
{
    return StoryWorld::ShownWindow<COrderWindow>(WindowType::OrderWindow);
}

QString Cell(CGridCtrl* grid, int row, int col) { return grid ? grid->GetCellText(row, col).trimmed() : QString(); }

// The trader empties a criteria field: every auction of every security.
void Clear(ScriptedUser& user, CAucInquiry* w, int field)
{
    auto* edit = qobject_cast<CGEdit*>(w->GetControl(field));
    ASSERT_NE(edit, nullptr) << "field " << field;
    edit->setFocus(Qt::OtherFocusReason);
    ScriptedUser::WaitUntil([&] { return edit->hasFocus(); }, kStepMs);
    edit->selectAll();
    user.Press(Qt::Key_Backspace);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return edit->text().isEmpty(); }, kStepMs))
        << "field " << field << " '" << edit->text().toStdString() << "'";
}

// The grid takes the keys: the trader clicks into it first.
void FocusGrid(CGridCtrl* grid)
{
    grid->setFocus(Qt::OtherFocusReason);
    ScriptedUser::WaitUntil([&] { return grid->hasFocus(); }, kStepMs);
}

} // namespace

TEST(AuctionStory, AuctionsPagedFromTheExchangeMoveToTheDetailsWindowWhereAnOrderStarts)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer), "");

    // Shift+F11 opens the auction inquiry on its criteria.
    world.PressOnTheWatch(Qt::Key_F11, Qt::ShiftModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return AuctionWindow() != nullptr; }, kStepMs)) << world.Screen();
    CAucInquiry* inquiry = AuctionWindow();
    Clear(world.User(), inquiry, CComInquiryWnd::FSymbol);
    Clear(world.User(), inquiry, CComInquiryWnd::FSeries);
    world.User().Press(Qt::Key_Return);

    // The demo exchange has seven auctions: the first page shows five.
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return inquiry->IsListShown() && inquiry->RowCount() == 5u; }, kStepMs))
        << "status '" << inquiry->StatusText().toStdString() << "', requests " << world.Exchange().Auctions().Requests()
        << "\n" << world.Screen();
    EXPECT_EQ(Cell(inquiry->Grid(), 0, 0), "1");
    EXPECT_EQ(Cell(inquiry->Grid(), 4, 0), "5");
    EXPECT_EQ(Cell(inquiry->Grid(), 0, 3), "DEMO00001");

    // Page Down shows the last two; Page Up goes back.
    FocusGrid(inquiry->Grid());
    world.User().Press(Qt::Key_PageDown);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return inquiry->RowCount() == 2u; }, kStepMs)) << world.Screen();
    EXPECT_EQ(Cell(inquiry->Grid(), 0, 0), "6");
    EXPECT_FALSE(inquiry->IsFirstPage());
    world.User().Press(Qt::Key_PageUp);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return inquiry->RowCount() == 5u; }, kStepMs)) << world.Screen();
    EXPECT_EQ(Cell(inquiry->Grid(), 0, 0), "1");

    // Enter on the list: the details window takes the inquiry and the auction window steps aside.
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return DetailsWindow() && DetailsWindow()->RowCount() == 5u; }, kStepMs))
        << world.Screen();
    CAucInqDetails* details = DetailsWindow();
    EXPECT_EQ(details->InquiryKind(), 1);
    EXPECT_EQ(Cell(details->Grid(), 2, 0), "3");
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return !inquiry->isVisible(); }, kStepMs));

    // The details window pages too.
    FocusGrid(details->Grid());
    world.User().Press(Qt::Key_PageDown);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return details->RowCount() == 2u; }, kStepMs)) << world.Screen();
    EXPECT_EQ(Cell(details->Grid(), 1, 0), "7");

    // A double click on auction 6 starts an order against its initiator.
    const bool buyer = Cell(details->Grid(), 0, 2) == QLatin1String("Buy");
    const QRect cell = details->Grid()->GetVisibleCellRect(0, 0, 0);
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(details->Grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(details->Grid()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return OrderWindow() && OrderWindow()->InitData(); }, kStepMs))
        << world.Screen();
    const ORDER_INIT_DATA* order = OrderWindow()->InitData();
    EXPECT_EQ(+order->nAuctionNumber, 6);
    EXPECT_EQ(+order->nSource, 17);
    EXPECT_EQ(+order->nSide, buyer ? 2 : 1);
    EXPECT_STREQ(order->szSymbol, "DEMO00001");

    // With the order window open, Down in the list puts the next auction's number into it.
    FocusGrid(details->Grid());
    world.User().Press(Qt::Key_Down);
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [] { return OrderWindow() && OrderWindow()->Text(COrderWindow::fAuctionNumber) == QLatin1String("7"); }, kStepMs))
        << "auction number '"
        << (OrderWindow() ? OrderWindow()->Text(COrderWindow::fAuctionNumber).toStdString() : std::string("-")) << "'\n"
        << world.Screen();
}

} // namespace story::kzt_AuctionStory
