// After a newcomer's first trade, the windows that prove it can be read: the outstanding orders
// show "Total Buy 20" inside the window, the order status draws its lines whole, the online
// backup's labels show no ampersand, and the net position names its columns. Each text is
// checked against the metrics of the font it is drawn in, not against a pixel number.
#include "LendingOrderSteps.h"
#include "MarketWatchSteps.h"
#include "OutstandingOrdersSteps.h"
#include "OrderWindowSteps.h"
#include "StoryWorld.h"

#include "backup/COnlineBackUp.h"
#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "controls/CGridCtrl.h"
#include "inquiries/CComInquiryWnd.h"
#include "inquiries/COSOrdersWindow.h"
#include "limits/CNetPositionPage.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "orderstatus/COrderStatusWin.h"
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace story::kzt_first_trade_fit_story {
namespace {

QString Describe(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A widget's rectangle in `outer`'s coordinates.
QRect RectIn(const QWidget* w, const QWidget* outer)
{
    return QRect(w->mapTo(outer, QPoint(0, 0)), w->size());
}

// Where a shown widget is cut: empty when it lies whole inside its view and inside the main
// window's area (a frame placed at the area's edge may put its own margin past it).
std::string CutBy(const QWidget* w, const QWidget* view)
{
    const CMDIChildView* v = dynamic_cast<const CMDIChildView*>(view);
    const QMdiSubWindow* frame = v ? v->GetParentFrame() : nullptr;
    const QRect inView = RectIn(w, view);
    if (!view->rect().contains(inView))
        return (w->objectName() + QStringLiteral(" ") + Describe(inView) + QStringLiteral(" outside the view ") +
                Describe(view->rect())).toStdString();
    if (frame && frame->mdiArea()) {
        const QWidget* area = frame->mdiArea()->viewport();
        const QRect inArea(w->mapTo(area, QPoint(0, 0)), w->size());
        if (!area->rect().contains(inArea))
            return (w->objectName() + QStringLiteral(" ") + Describe(inArea) + QStringLiteral(" outside the main window ") +
                    Describe(area->rect())).toStdString();
    }
    return {};
}

// Every cell with a text of a shown grid: as high as its font's line and as wide as its text,
// and inside the grid's visible part.
std::string CellsCut(const QTableWidget* grid)
{
    const QFontMetrics fm(grid->font());
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->rowHeight(r) < fm.height())
            return grid->objectName().toStdString() + " row " + std::to_string(r) + " is " +
                   std::to_string(grid->rowHeight(r)) + " high for a font " + std::to_string(fm.height()) + " high";
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem* item = grid->item(r, c);
            if (!item || item->text().trimmed().isEmpty() || grid->isColumnHidden(c))
                continue;
            const QRect cell = grid->visualItemRect(item);
            const QString text = item->text();
            if (cell.width() < fm.horizontalAdvance(text))
                return grid->objectName().toStdString() + " cell " + std::to_string(r) + "," + std::to_string(c) + " \"" +
                       text.toStdString() + "\" " + std::to_string(cell.width()) + " wide, needs " +
                       std::to_string(fm.horizontalAdvance(text));
            if (!grid->viewport()->rect().contains(cell))
                return grid->objectName().toStdString() + " cell " + std::to_string(r) + "," + std::to_string(c) + " \"" +
                       text.toStdString() + "\" " + Describe(cell).toStdString() + " outside the grid's " +
                       Describe(grid->viewport()->rect()).toStdString();
        }
    }
    return {};
}

// A label's text in one line of its font fits the label (or it wraps within its height).
std::string LabelCut(const QLabel* label)
{
    const QSize need = label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width())) : label->sizeHint();
    if (label->width() < need.width() || label->height() < need.height())
        return "label \"" + label->text().toStdString() + "\" " + Describe(label->geometry()).toStdString() + " needs " +
               std::to_string(need.width()) + "x" + std::to_string(need.height());
    return {};
}

} // namespace

TEST(FirstTradeFitStory, AfterTheFirstTradeItsWindowsShowTheirTextsWhole)
{
    // README's walk-through: both markets, the lending row, F1 buy 50 at 100.50; 30 trade.
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    ASSERT_EQ(world.StartAtBothDesks(kCMDealer, kLendingDealer, {answer::kNotInClientMasterNo}), "");
    COrderWindow* w = nullptr;
    EnterTheFirstTrade(world, &w);
    if (HasFatalFailure())
        return;
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    double orderNo = 0;
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            LdbList<ldb_order_info> all;
            if (gApp.m_pDB)
                gApp.m_pDB->GetOrderTradeInfo(all, 1);
            for (const auto& r : all)
                if (r && r->marker == 1 && r->qty_remaining == 20) {
                    orderNo = r->order_no;
                    return true;
                }
            return false;
        },
        kStepMs))
        << world.User().Transcript().toStdString();
    if (w->isVisible())
        world.User().Press(Qt::Key_Escape);

    // F3 on the traded lending row: "Total Buy 20", the contract line and the quantity whole,
    // the totals line inside the window and the window inside the main window.
    COSOrdersWindow* orders = ShowTheRowsOutstandingOrders(world);
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return orders->Page().BuyCount >= 1; }, kStepMs))
        << "status: " << orders->StatusText().toStdString();
    EXPECT_EQ(orders->TotalText(1), QStringLiteral("Total Buy 20"));
    auto* buyTotal = orders->findChild<QTableWidget*>(QStringLiteral("OutstandingBuyTotalGrid"));
    ASSERT_NE(buyTotal, nullptr);
    // The frame takes its new size in events of its own: the totals line shows whole once it has.
    ScriptedUser::WaitUntil([&] { return buyTotal->isVisible() && CutBy(buyTotal, orders).empty(); }, kStepMs);
    EXPECT_TRUE(buyTotal->isVisible());
    EXPECT_EQ(CutBy(buyTotal, orders), "");
    for (const char* name : {"OutstandingHeaderGrid", "OutstandingBuyGrid", "OutstandingSellGrid", "OutstandingBuyTotalGrid",
                             "OutstandingSellTotalGrid"}) {
        const auto* grid = orders->findChild<QTableWidget*>(QString::fromLatin1(name));
        ASSERT_NE(grid, nullptr) << name;
        EXPECT_EQ(CutBy(grid, orders), "") << name;
        EXPECT_EQ(CellsCut(grid), "") << name;
    }
    EXPECT_TRUE(orders->HeaderText().contains(QStringLiteral("ZDEMO00001"))) << orders->HeaderText().toStdString();
    if (const auto* title = orders->GetStatic(COSOrdersWindow::kTitleStatic)) {
        EXPECT_EQ(CutBy(title, orders), "");
        EXPECT_EQ(LabelCut(title), "");
    }
    world.User().Press(Qt::Key_Escape);

    // Shift+F12: the order's lines in whole letters, and "Ord No" in full.
    COrderStatusWin* status = world.OpenByKey<COrderStatusWin>(WindowType::OrderStatusWin, Qt::Key_F12, Qt::ShiftModifier);
    ASSERT_NE(status, nullptr) << StoryWorld::DescribeScreen().toStdString();
    const auto* ordNo = status->GetStatic(1);
    ASSERT_NE(ordNo, nullptr);
    EXPECT_EQ(ordNo->text(), QStringLiteral("Ord No"));
    EXPECT_EQ(LabelCut(ordNo), "");
    EXPECT_FALSE(ordNo->geometry().intersects(status->GetControl(COrderStatusWin::OrderNoEdit)->geometry()))
        << "the caption lies over the order number";
    ASSERT_TRUE(AskOrderStatus(world, status, QString::number(qint64(orderNo))))
        << "message line: " << status->MessageLine().toStdString();
    const int statusGrids[] = {COrderStatusWin::SecurityGrid, COrderStatusWin::OrderGrid, COrderStatusWin::TermsGrid,
                               COrderStatusWin::TradesGrid, COrderStatusWin::QuantityGrid};
    // The answer's lines are laid out in events of their own: waited for until every grid is whole.
    ScriptedUser::WaitUntil(
        [&] {
            return std::all_of(std::begin(statusGrids), std::end(statusGrids), [&](int g) {
                return CutBy(status->GridAt(g), status).empty() && CellsCut(status->GridAt(g)).empty();
            });
        },
        kStepMs);
    for (int g : {COrderStatusWin::SecurityGrid, COrderStatusWin::OrderGrid, COrderStatusWin::TermsGrid,
                  COrderStatusWin::TradesGrid, COrderStatusWin::QuantityGrid}) {
        const QTableWidget* grid = status->GridAt(g);
        EXPECT_EQ(CutBy(grid, status), "") << "grid " << g;
        EXPECT_EQ(CellsCut(grid), "") << "grid " << g;
        EXPECT_GE(grid->viewport()->height(), grid->rowCount() * QFontMetrics(grid->font()).height()) << "grid " << g;
    }
    const QTableWidgetItem* account = status->GridAt(COrderStatusWin::OrderGrid)->item(0, 7);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->text(), QStringLiteral("CLIENT1"));
    world.User().Press(Qt::Key_Escape);

    // F6 on an empty row of the watch: the market by price's criteria, the settlement date
    // included, lie inside the window and are as high as their text.
    const int emptyRow = RowOf(watch, 150001) + 1;
    ArrowTo(world, watch, emptyRow);
    ASSERT_EQ(watch->GetRowToken(watch->GetGrid()->GetCurrentRow()), 0u);
    world.User().Press(Qt::Key_F6);
    auto inquiry = [] {
        for (int i = 0; i < gApp.GetTaskCount(WindowType::ComInquiryWnd); ++i)
            if (auto* w = StoryWorld::TaskWindow<CComInquiryWnd>(WindowType::ComInquiryWnd, i))
                if (w->InquiryKind() == CComInquiryWnd::MarketByPrice && w->isVisible())
                    return w;
        return static_cast<CComInquiryWnd*>(nullptr);
    };
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return inquiry() != nullptr; }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    CComInquiryWnd* depth = inquiry();
    // The window widens to its criteria in events of its own: waited for until every field shown
    // lies inside it.
    ScriptedUser::WaitUntil(
        [&] {
            for (int f = CComInquiryWnd::FMarketType; f <= CComInquiryWnd::FAuctionNo; ++f)
                if (QWidget* field = depth->GetControl(f); field && field->isVisible() && !CutBy(field, depth).empty())
                    return false;
            return true;
        },
        kStepMs);
    int shown = 0;
    for (int f = CComInquiryWnd::FMarketType; f <= CComInquiryWnd::FAuctionNo; ++f) {
        QWidget* field = depth->GetControl(f);
        if (!field || !field->isVisible())
            continue;
        ++shown;
        EXPECT_EQ(CutBy(field, depth), "") << "field " << f;
        EXPECT_GE(field->height(), QFontMetrics(field->font()).height()) << "field " << f;
        if (const CGStatic* caption = depth->GetStatic(f); caption && caption->isVisible()) {
            EXPECT_EQ(CutBy(caption, depth), "") << "caption " << f;
            EXPECT_EQ(LabelCut(caption), "") << "caption " << f;
        }
    }
    EXPECT_GT(shown, 4);
    // Wider, not taller: the window keeps its height and leaves the message window free.
    ASSERT_NE(depth->GetParentFrame(), nullptr);
    EXPECT_LE(depth->GetParentFrame()->height(), 158);
    EXPECT_TRUE(depth->GetControl(CComInquiryWnd::FSettlement)->isVisible());
    world.User().Press(Qt::Key_Escape);

    // Alt+F6: the net position names its columns over the row of CLIENT1.
    QStringList headings, rows;
    std::string headingsCut = "not shown";
    std::string rowCut;
    world.User().AddDialogHandler(QStringLiteral("Net Position"), [&](QDialog* sheet) {
        if (auto* page = sheet->findChild<CNetPosPageCM*>()) {
            ScriptedUser::WaitUntil([&] { return !page->Rows().isEmpty(); }, kStepMs);
            headings = page->Headings();
            rows = page->Rows();
            // Each row whole in the list, its last figure (mark to market) included.
            const QFontMetrics fm(page->List()->font());
            for (const QString& r : rows)
                if (fm.horizontalAdvance(r) > page->List()->viewport()->width())
                    rowCut = r.toStdString() + " needs " + std::to_string(fm.horizontalAdvance(r)) + ", the list shows " +
                             std::to_string(page->List()->viewport()->width());
            headingsCut.clear();
            const QWidget* row = page->HeadingsRow();
            if (!row || !row->isVisible())
                headingsCut = "the headings are hidden";
            for (const QLabel* label : row ? row->findChildren<QLabel*>() : QList<QLabel*>())
                if (headingsCut.empty()) {
                    headingsCut = LabelCut(label);
                    if (headingsCut.empty() && !row->rect().contains(label->geometry()))
                        headingsCut = "heading \"" + label->text().toStdString() + "\" outside its row";
                }
        }
        sheet->reject();
    });
    watch->setFocus();
    world.User().Press(Qt::Key_F6, Qt::AltModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !headings.isEmpty() || headingsCut != "not shown"; }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    EXPECT_TRUE(rows.join(QLatin1Char('\n')).contains(QStringLiteral("ZDEMO00001"))) << rows.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(headings.size(), 13);
    EXPECT_EQ(headings.front(), QStringLiteral("PRO/CLI"));
    EXPECT_EQ(headings[1], QStringLiteral("Client No."));
    EXPECT_EQ(headings.back(), QStringLiteral("Net Value Mark to market\n(In Lacs)"));
    EXPECT_EQ(headingsCut, "");
    EXPECT_EQ(rowCut, "");

    // Alt+F7: no label of the online backup shows an ampersand; the folder shows its beginning.
    COnlineBackUp* backup = OpenOnlineBackup(world);
    ASSERT_NE(backup, nullptr) << world.Screen();
    int named = 0;
    for (const QLabel* label : backup->findChildren<QLabel*>()) {
        if (!label->text().contains(QLatin1Char('&')))
            continue;
        // An ampersand is drawn only by a label without a field to name: Qt turns it into the
        // mnemonic of its buddy.
        EXPECT_NE(label->buddy(), nullptr) << "\"" << label->text().toStdString() << "\" shows its ampersand";
        ++named;
    }
    EXPECT_EQ(named, 8);
    for (QLineEdit* edit : backup->findChildren<QLineEdit*>())
        if (edit->text().startsWith(QLatin1Char('/')) && edit->text().size() > 20) {
            EXPECT_EQ(edit->cursorPosition(), 0) << "the folder shows its end: " << edit->text().toStdString();
            EXPECT_EQ(edit->toolTip(), edit->text());
        }
    backup->hide();

    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_first_trade_fit_story
