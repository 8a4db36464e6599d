// A double click on a market watch row in the real program: with the offline order sheet's
// entry page open, the row's security fills the new order; without the sheet, the row shows its
// details (the security descriptor) and no order starts.
#include "MarketWatchSteps.h"
#include "StoryWorld.h"

#include "controls/CGridCtrl.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COfflnEdit.h"
#include "orderentry/COfflnOrd.h"
#include "orderentry/COfflnOrdList.h"
#include "securities/CSecurityDescriptorWnd.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace story::kzt_double_click_story {
namespace {

bool DescriptorShown()
{
    for (QWidget* w : QApplication::allWidgets())
        if (dynamic_cast<CSecurityDescriptorWnd*>(w) && w->isVisible())
            return true;
    return false;
}

void DoubleClickRow(CMarketWatch* watch, int row)
{
    CGridCtrl* grid = watch->GetGrid();
    const QPoint at = grid->GetVisibleCellRect(row, mw::col::Symbol, 0).center();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

TEST(DoubleClickStory, ARowDoubleClickedWhileTheOfflineSheetIsOpenFillsItsNewOrder)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kLendingDealer.market);
    ASSERT_EQ(world.StartAtDesk(kLendingDealer), "");
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    const int row = EnterLendingRow(world, watch, QStringLiteral("ZDEMO00001"));
    ASSERT_GE(row, 0) << DescribeRow(watch, 0) << "\n" << world.Screen();

    // Without the offline sheet a double click shows the row's details, and no order starts.
    DoubleClickRow(watch, row);
    EXPECT_TRUE(ScriptedUser::WaitUntil(DescriptorShown, kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    EXPECT_EQ(COfflnOrd::Current(), nullptr);
    watch->setFocus();
    world.User().Press(Qt::Key_Escape);

    // Shift+F9: the offline order sheet; Add opens the entry page of a new order.
    watch->setFocus();
    world.User().Press(Qt::Key_F9, Qt::ShiftModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return COfflnOrd::Current() && COfflnOrd::Current()->isVisible(); }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    COfflnOrd* sheet = COfflnOrd::Current();
    sheet->ListPage().findChild<QPushButton*>(QStringLiteral("1018"))->click();
    ASSERT_TRUE(sheet->IsEntryPageActive());
    QLineEdit* symbol = sheet->EntryPage().findChild<QLineEdit*>(QStringLiteral("1040"));
    ASSERT_NE(symbol, nullptr);
    ASSERT_TRUE(symbol->text().isEmpty());

    // The trader double clicks the watch's row: the new order takes its security.
    DoubleClickRow(watch, row);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return symbol->text() == QStringLiteral("ZDEMO00001"); }, kStepMs))
        << "symbol '" << symbol->text().toStdString() << "'\n" << StoryWorld::DescribeScreen().toStdString();
    QLineEdit* series = sheet->EntryPage().findChild<QLineEdit*>(QStringLiteral("1041"));
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->text(), QStringLiteral("SL"));
    EXPECT_TRUE(sheet->IsEntryPageActive()) << "the order waits for the trader's quantity and price";
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_double_click_story
