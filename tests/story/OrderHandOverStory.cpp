// How a security and an order pass between the trader's windows in the real program: a security
// dragged from the security list lands on the market watch row it is dropped on; F1 with a market
// by price window in front starts the order from that window, not from the watch. (A double click
// on a row is DoubleClickStory's.)
#include "StoryWorld.h"

#include "controls/CGridCtrl.h"
#include "depth/CMBP.h"
#include "inquiries/CComInquiryWnd.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "securities/CSecurityList.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace story::kzt_order_hand_over_story {
namespace {

// The trader types a security into the current row of the watch: F4, symbol, Tab, series, Enter.
bool TypeSecurity(StoryWorld& world, CMarketWatch* watch, int row, const QString& symbol, const QString& series, u32 token)
{
    watch->GetGrid()->SetCurrentRow(row, 1);
    world.PressOnTheWatch(Qt::Key_F4);
    if (!ScriptedUser::WaitUntil([&] { return watch->GetGrid()->IsEditingRow(); }, kStepMs))
        return false;
    world.User().Type(symbol);
    world.User().Press(Qt::Key_Tab);
    world.User().Type(series);
    world.User().Press(Qt::Key_Return);
    return ScriptedUser::WaitUntil([&] { return watch->GetRowToken(row) == token; }, kStepMs);
}

COrderWindow* ShownOrderWindow()
{
    return StoryWorld::ShownWindow<COrderWindow>(WindowType::OrderWindow);
}

CMBP* ShownMBP(uint32_t token)
{
    for (int i = 0; i < gApp.GetTaskCount(WindowType::MBP); ++i)
        if (auto* w = StoryWorld::TaskWindow<CMBP>(WindowType::MBP, i))
            if (w->Token() == token && w->isVisible())
                return w;
    return nullptr;
}

CComInquiryWnd* MarketByPriceInquiry()
{
    for (int i = 0; i < gApp.GetTaskCount(WindowType::ComInquiryWnd); ++i)
        if (auto* w = StoryWorld::TaskWindow<CComInquiryWnd>(WindowType::ComInquiryWnd, i))
            if (w->InquiryKind() == CComInquiryWnd::MarketByPrice && w->isVisible())
                return w;
    return nullptr;
}

} // namespace

TEST(OrderHandOverStory, ASecurityDraggedFromTheSecurityListLandsOnTheMarketWatchRowItIsDroppedOn)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    ASSERT_EQ(world.StartAtDesk(kLendingDealer), "");
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);

    // Shift+F7: the security list; the trader searches every lending security.
    world.PressOnTheWatch(Qt::Key_F7, Qt::ShiftModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return CSecurityList::Instance() && CSecurityList::Instance()->isVisible(); }, kStepMs))
        << world.Screen();
    CSecurityList* list = CSecurityList::Instance();
    list->InstrumentCombo()->setCurrentText(QStringLiteral("ALL"));
    QTest::mouseClick(list->Button(CSecurityList::IDC_SEARCH), Qt::LeftButton);
    QTableWidget* rows = list->List(CSecurityList::IDC_SECURITIES);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return rows->rowCount() > 0; }, kStepMs)) << world.Screen();
    int row = -1;
    for (int r = 0; r < rows->rowCount() && row < 0; ++r)
        if (rows->item(r, 2) && rows->item(r, 2)->text() == QStringLiteral("ZDEMO00001"))
            row = r;
    ASSERT_GE(row, 0) << "ZDEMO00001 is not in the list";
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualItemRect(rows->item(row, 2)).center());
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return rows->currentRow() == row; }, kStepMs));

    // The drag carries what the list's drag makes; it is dropped on the watch's fourth row.
    std::unique_ptr<QMimeData> dragged(list->DragData());
    QWidget* viewport = watch->GetGrid()->viewport();
    const QPoint at = watch->GetGrid()->GetVisibleCellRect(3, mw::col::Symbol, 0).center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    ASSERT_TRUE(enter.isAccepted()) << "the market watch refuses the security list's rows";
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());

    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->GetCellText(3, mw::col::Symbol).trimmed() == "ZDEMO00001"; },
                                        kStepMs))
        << world.Screen();
    EXPECT_NE(watch->GetRowToken(3), 0u);
    EXPECT_EQ(watch->GetRowToken(0), 0u) << "only the row it was dropped on";
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(OrderHandOverStory, F1WithMarketByPriceInFrontStartsTheOrderFromItNotFromTheWatch)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer), "");
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(TypeSecurity(world, watch, 0, QStringLiteral("DEMO00001"), QStringLiteral("EQ"), 1u)) << world.Screen();

    // F6 on the row opens market by price for DEMO00001.
    watch->GetGrid()->SetCurrentRow(0, 1);
    world.PressOnTheWatch(Qt::Key_F6);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return MarketByPriceInquiry() != nullptr || ShownMBP(1); }, kStepMs)) << world.Screen();
    if (CComInquiryWnd* inquiry = MarketByPriceInquiry()) {
        ScriptedUser::FocusOn(inquiry->GetControl(CComInquiryWnd::FSeries), kStepMs);
        world.User().Press(Qt::Key_Return);
    }
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return ShownMBP(1) != nullptr; }, kStepMs)) << world.Screen();
    CMBP* mbp = ShownMBP(1);

    // Meanwhile the watch's current row is another security.
    ASSERT_TRUE(TypeSecurity(world, watch, 1, QStringLiteral("DEMO00002"), QStringLiteral("EQ"), 2u)) << world.Screen();
    ASSERT_EQ(watch->GetGrid()->GetCurrentRow(), 1);

    // The trader clicks into the depth window, then presses F1.
    CGridCtrl* grid = mbp->Grid(CMBP::BuyGrid);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return gApp.m_bRestoreFocus == 0; }, kStepMs)) << "the click did not reach the view";
    world.User().Press(Qt::Key_F1);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return ShownOrderWindow() != nullptr; }, kStepMs)) << world.Screen();
    EXPECT_TRUE(ScriptedUser::WaitUntil([] { return ShownOrderWindow()->Text(COrderWindow::fSymbol) == "DEMO00001"; }, kStepMs))
        << "symbol '" << ShownOrderWindow()->Text(COrderWindow::fSymbol).toStdString() << "'\n" << world.Screen();
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_order_hand_over_story
