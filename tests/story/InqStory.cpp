// The inquiry windows through the real program: the outstanding orders' keys cross its buy and
// sell grids while an open order window follows, its menu's Print Preview shows the page, and the
// previous trades, outstanding orders and order status windows tell the user in words why they
// show nothing.
#include "OrderWindowSteps.h"
#include "OutstandingOrdersSteps.h"
#include "StoryWorld.h"

#include "InquiryService.h"
#include "controls/CGEdit.h"
#include "inquiries/COSOrdersWindow.h"
#include "inquiries/CPreviousTradesInq.h"
#include "marketwatch/CMarketWatch.h"
#include "orderstatus/COrderStatusWin.h"
#include "printing/CPrintView.h"
#include "session/CAppSession.h"
#include "shell/ReportPrinting.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace story::kzt_inq_story {
namespace {

COSOrdersWindow* OrdersWindow() { return OutstandingOrdersWindow(); }

COrderStatusWin* StatusWindow()
{
    return StoryWorld::TaskWindow<COrderStatusWin>(WindowType::OrderStatusWin);
}

bool OrderWindowOpen() { return OrderWindowShown(); }

COSOrdersWindow* ShowDealersOrders(StoryWorld& world) { return story::ShowDealersOrders(world, true, kStepMs); }

// Back to a grid of the outstanding orders (0 buy, 1 sell), as a click on its frame would.
void FocusGrid(COSOrdersWindow* w, int grid)
{
    QTableWidget* g = w->Grid(grid);
    g->setFocus(Qt::MouseFocusReason);
    ScriptedUser::WaitUntil([&] { return g->hasFocus(); }, kStepMs);
}

// The order number the open order window shows.
QString OrderWindowNumber() { return OrderWindowOpen() ? FirstOrderWindow()->Text(COrderWindow::fOrderNumber) : QString(); }

} // namespace

// Right and Left cross between the buy and the sell grid, Tab takes the other grid's first row,
// Down at the last sell row comes back to the best buy: the open order window always holds the
// selected order's number. Esc closes the order window first, then puts the list away; F3 opens
// it again at its criteria.
TEST(InqStory, OutstandingOrdersKeysCrossTheGridsAndTheOrderWindowFollows)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingManager.market);
    COSOrdersWindow* w = ShowDealersOrders(world);
    ASSERT_NE(w, nullptr);

    // A click on the best buy order prepares its cancellation in the order window.
    QTableWidget* buy = w->Grid(0);
    QTest::mouseClick(buy->viewport(), Qt::LeftButton, Qt::NoModifier, buy->visualRect(buy->model()->index(0, 1)).center());
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return OrderWindowNumber() == QLatin1String("9101"); }, kStepMs)) << world.Screen();

    struct Step {
        int key;
        double selected;    // the order selected in the list afterwards
        const char* window; // the order number the order window shows then
    };
    const Step steps[] = {
        {Qt::Key_Right, 9201, "9201"}, // across to the sell side's first row
        {Qt::Key_Down, 9202, "9202"},  // down the sell side
        {Qt::Key_Left, 9101, "9101"},  // back to the buy side's first row
        {Qt::Key_Down, 9102, "9102"},
        {Qt::Key_Down, 9201, "9201"},  // the last buy row goes on to the first sell row
        {Qt::Key_Up, 9102, "9102"},    // and back up to the last buy row
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.window);
        FocusGrid(w, w->Grid(0)->currentRow() >= 0 ? 0 : 1);
        world.User().Press(s.key);
        ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return OrderWindowNumber() == QLatin1String(s.window); }, kStepMs))
            << "order window '" << OrderWindowNumber().toStdString() << "'\n" << world.Screen();
        EXPECT_EQ(w->SelectedOrderNo(), s.selected);
        EXPECT_FALSE(w->Grid(0)->currentRow() >= 0 && w->Grid(1)->currentRow() >= 0) << "one selection only";
    }

    // Tab takes the sell grid's first row.
    FocusGrid(w, 0);
    world.User().Press(Qt::Key_Tab);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->SelectedOrderNo() == 9201; }, kStepMs)) << world.Screen();
    EXPECT_EQ(w->Grid(0)->currentRow(), -1);
    EXPECT_TRUE(w->Grid(1)->hasFocus());

    // Esc closes the order window and keeps the list; a second Esc puts the list away.
    FocusGrid(w, 1);
    world.User().Press(Qt::Key_Escape);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return !OrderWindowOpen(); }, kStepMs)) << world.Screen();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->IsShowingOrders());
    FocusGrid(w, 1);
    world.User().Press(Qt::Key_Escape);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !w->isVisible(); }, kStepMs)) << world.Screen();
    EXPECT_FALSE(w->IsShowingOrders());

    StoryWorld::FirstMarketWatch()->setFocus();
    world.User().Press(Qt::Key_F3);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return OrdersWindow() && OrdersWindow()->isVisible(); }, kStepMs)) << world.Screen();
    EXPECT_FALSE(OrdersWindow()->IsShowingOrders());
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

// "Print P&review" of the outstanding orders' menu shows the page in the preview: the report's
// title, both sides and their orders; closing it prints nothing.
TEST(InqStory, PrintPreviewShowsTheOutstandingOrdersPage)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingManager.market);
    COSOrdersWindow* w = ShowDealersOrders(world);
    ASSERT_NE(w, nullptr);
    auto* view = qobject_cast<CPrintView*>(gApp.g_pPrintView);
    ASSERT_NE(view, nullptr) << "the program has its print view";

    int previews = 0;
    int pages = 0;
    QStringList shown;
    world.User().AddDialogHandler(QString::fromLatin1(CPrintView::kPreviewTitle), [&](QDialog* dialog) {
        ++previews;
        shown = view->m_PrintLines;
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
            pages = preview->pageCount();
        dialog->reject();
    });

    // The right click on the buy grid opens the menu; the user picks Print Preview.
    QStringList offered;
    bool picked = false;
    MenuPick pick([&](QMenu* menu) {
        for (QAction* entry : menu->actions())
            if (!entry->isSeparator())
                offered << entry->text();
        for (QAction* entry : menu->actions())
            if (entry->text() == QStringLiteral("Print P&review") && entry->isEnabled()) {
                menu->close();
                picked = true;
                entry->trigger();
                return;
            }
        menu->close();
    });
    // The right click as the platform delivers it: a context menu event on the grid.
    QTableWidget* buy = w->Grid(0);
    const QPoint at = buy->visualRect(buy->model()->index(1, 1)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, buy->viewport()->mapToGlobal(at));
    QApplication::sendEvent(buy->viewport(), &click);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return previews > 0 || (pick.Done() && !picked && !QApplication::activePopupWidget()); }, kStepMs))
        << "picked " << picked << " from " << offered.join(QStringLiteral(" | ")).toStdString() << "\n" << world.Screen();
    EXPECT_EQ(offered, (QStringList{"System Config&uration", "Show &Grid Lines", "Hide &Header",
                                    offered.value(3), "&Columns Visible", "Print P&review", "&Print", "&Export", "&Copy"}));
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown[0], QStringLiteral("OUTSTANDING ORDERS  REPORT"));
    EXPECT_EQ(shown[1], QStringLiteral("End of OUTSTANDING ORDERS  REPORT"));
    const QString body = shown.join(QLatin1Char('\n'));
    EXPECT_TRUE(body.contains(QStringLiteral("BUY DATA:- ")));
    EXPECT_TRUE(body.contains(QStringLiteral("SELL DATA:- ")));
    for (const char* order : {"9101", "9102", "9201", "9202"})
        EXPECT_TRUE(body.contains(QLatin1String(order))) << order;
    EXPECT_GE(pages, 1);
    EXPECT_FALSE(view->IsPrinting()) << "the preview prints only when the user asks it to";
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.Screen();
}

// A dealer asks each inquiry window for what it cannot show, and reads why in its status line.
TEST(InqStory, EachInquiryWindowTellsWhyItShowsNothing)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    ASSERT_EQ(world.StartAtDesk(kLendingDealer), "");
    ldb_security_info security{};
    ASSERT_TRUE(StoryWorld::StoredSecurity(150001, &security));

    // Previous trades: the time window and the contract are checked before anything is read.
    CPreviousTradesInq* trades = world.OpenByKey<CPreviousTradesInq>(WindowType::PreviousTradesInq, Qt::Key_F8);
    ASSERT_NE(trades, nullptr) << world.Screen();
    struct Ask {
        const char* symbol;
        const char* start;
        const char* end;
        const char* text;
    };
    const QString symbol = QString::fromLatin1(security.symbol);
    // The time fields take digits ("0001" shows "00:01"); an emptied field gives no time.
    const Ask asks[] = {
        {security.symbol, "0001", "", "Enter Valid End Time"},
        {security.symbol, "", "0001", "Enter Valid Start Time"},
        {security.symbol, "0002", "0001", "Start Time must be less than the End Time"},
        {"ZNOSUCH01", "", "", "Invalid Security."},
    };
    for (const Ask& a : asks) {
        SCOPED_TRACE(a.text);
        ASSERT_FALSE(trades->IsShowingTrades());
        TypeField(world.User(), trades, CComInquiryWnd::FInstrument, QStringLiteral("ZORINS"));
        TypeField(world.User(), trades, CComInquiryWnd::FSymbol, QString::fromLatin1(a.symbol));
        TypeField(world.User(), trades, CComInquiryWnd::FSeries, QString::fromLatin1(security.series));
        TypeField(world.User(), trades, CComInquiryWnd::FSettlement, QStringLiteral("25DEC2027"));
        TypeField(world.User(), trades, CPreviousTradesInq::FStartTime, QString::fromLatin1(a.start));
        TypeField(world.User(), trades, CPreviousTradesInq::FEndTime, QString::fromLatin1(a.end));
        world.User().Press(Qt::Key_Return);
        ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return trades->StatusText() == QLatin1String(a.text); }, kStepMs))
            << "status '" << trades->StatusText().toStdString() << "'\n" << world.Screen();
        EXPECT_FALSE(trades->IsShowingTrades());
    }
    trades->setFocus();
    world.User().Press(Qt::Key_Escape);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !trades->isVisible(); }, kStepMs)) << world.Screen();

    // Outstanding orders: the dealer has no open order of the contract.
    COSOrdersWindow* orders = world.OpenByKey<COSOrdersWindow>(WindowType::OutstandingOrdersInq, Qt::Key_F3);
    ASSERT_NE(orders, nullptr) << world.Screen();
    TypeField(world.User(), orders, COSOrdersWindow::FInstrument, QStringLiteral("ZORINS"));
    TypeField(world.User(), orders, COSOrdersWindow::FSymbol, symbol);
    TypeField(world.User(), orders, COSOrdersWindow::FSeries, QString::fromLatin1(security.series));
    TypeField(world.User(), orders, COSOrdersWindow::FSettlement, QStringLiteral("25DEC2027"));
    world.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return orders->StatusText() == QLatin1String("No Outstanding Orders"); }, kStepMs))
        << "status '" << orders->StatusText().toStdString() << "'\n" << world.Screen();
    EXPECT_FALSE(orders->IsShowingOrders());
    orders->setFocus();
    world.User().Press(Qt::Key_Escape);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !orders->isVisible(); }, kStepMs)) << world.Screen();

    // Order status: too short a number, then a number the dealer's orders do not hold.
    world.User().Press(Qt::Key_F12, Qt::ShiftModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StatusWindow() && StatusWindow()->isVisible(); }, kStepMs)) << world.Screen();
    COrderStatusWin* status = StatusWindow();
    for (const auto& [number, text] : {std::pair{"123", "Order Number is required."},
                                       std::pair{"7777777", "Order Status not available."}}) {
        auto* edit = qobject_cast<CGEdit*>(status->GetControl(COrderStatusWin::OrderNoEdit));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        world.User().Type(QString::fromLatin1(number));
        world.User().Press(Qt::Key_Return);
        ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return status->MessageLine() == QLatin1String(text); }, kStepMs))
            << "message line '" << status->MessageLine().toStdString() << "'\n" << world.Screen();
        EXPECT_EQ(status->State(), 0);
    }
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_inq_story
