// Print preview through the real program: a trader logged on hands a report to the print view as
// a window's "Print P&review" does; the preview opens with the report's pages, the trader reads
// it and closes it, nothing is printed, and the print view keeps the report for a print.
#include "StoryWorld.h"

#include "printing/CPrintView.h"
#include "session/CAppSession.h"
#include "shell/ReportPrinting.h"

#include <QDialog>
#include <QPrintPreviewWidget>

#include "controls/CGridCtrl.h"
#include "marketwatch/CMarketWatch.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace story::kzt_print_preview_story {
namespace {

// A report as the windows hand it over: title, end text, column heading line, then the body.
QStringList WatchReport(int rows)
{
    QStringList lines{QStringLiteral("MARKET WATCH"), QStringLiteral("End of Market Watch"),
                      QStringLiteral("Symbol      Series   Buy Qty   Buy Price  Sell Price  Sell Qty")};
    for (int i = 0; i < rows; ++i)
        lines << QStringLiteral("DEMO%1   EQ   %2   %3.00   %4.00   %2")
                     .arg(i % 10 + 1, 5, 10, QLatin1Char('0'))
                     .arg(100 + i, 7)
                     .arg(100 + i % 10, 6)
                     .arg(101 + i % 10, 6);
    return lines;
}

} // namespace

TEST(PrintPreviewStory, AReportShowsItsPagesInThePreviewWhichTheTraderCloses)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer), "");

    auto* view = qobject_cast<CPrintView*>(gApp.g_pPrintView);
    ASSERT_NE(view, nullptr) << "the program has its print view";
    ASSERT_TRUE(reportprint::Available());

    // The trader reads the preview: its pages, and that nothing else may print meanwhile; then
    // closes it.
    int pagesShown = 0;
    bool busyMeanwhile = false;
    int previews = 0;
    world.User().AddDialogHandler(QString::fromLatin1(CPrintView::kPreviewTitle), [&](QDialog* dialog) {
        ++previews;
        if (auto* pages = dialog->findChild<QPrintPreviewWidget*>())
            pagesShown = pages->pageCount();
        busyMeanwhile = !reportprint::Available();
        dialog->reject();
    });

    const QStringList report = WatchReport(150);
    ASSERT_TRUE(reportprint::Preview(report)) << world.Screen();

    EXPECT_EQ(previews, 1) << world.Screen();
    EXPECT_GE(pagesShown, 2) << "150 lines do not fit one page";
    EXPECT_EQ(pagesShown, view->MaxPage());
    EXPECT_TRUE(busyMeanwhile) << "the print view is busy while its preview is open";
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.Screen();
    // Closed, the preview leaves the report with the print view and the printer free.
    EXPECT_FALSE(view->IsPreviewing());
    EXPECT_EQ(view->m_PrintLines, report);
    EXPECT_TRUE(reportprint::Available());
}

// The trader right-clicks the market watch and chooses Print, Full: the rows show in the preview,
// from which the trader would print; nothing is printed behind the trader's back.
TEST(PrintPreviewStory, PrintFromTheMarketWatchMenuShowsThePreview)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer), "");
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    auto* view = qobject_cast<CPrintView*>(gApp.g_pPrintView);
    ASSERT_NE(view, nullptr);

    int previews = 0;
    QStringList shown;
    world.User().AddDialogHandler(QString::fromLatin1(CPrintView::kPreviewTitle), [&](QDialog* dialog) {
        ++previews;
        shown = view->m_PrintLines;
        dialog->reject();
    });

    // The right click opens the menu; the trader picks Print, then Full.
    bool picked = false;
    MenuPick pick([&](QMenu* menu) {
        for (QAction* entry : menu->actions())
            if (entry->menu() && entry->text() == QStringLiteral("&Print"))
                for (QAction* range : entry->menu()->actions())
                    if (range->text().startsWith(QStringLiteral("&Full"))) {
                        menu->close();
                        picked = true;
                        range->trigger();
                        return;
                    }
        menu->close();
    });
    CGridCtrl* grid = watch->GetGrid();
    const QPoint at = grid->GetVisibleCellRect(0, mw::col::Symbol, 0).center();
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, at);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return previews > 0 || (pick.Done() && !picked && !QApplication::activePopupWidget()); }, kStepMs))
        << "picked " << picked << "\n" << world.Screen();
    EXPECT_TRUE(picked);
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown[0], QStringLiteral("Market Watch"));
    EXPECT_EQ(shown[1], QStringLiteral("End of Market Watch"));
    EXPECT_FALSE(view->IsPrinting()) << "the preview prints only when the trader asks it to";
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.Screen();
}

} // namespace story::kzt_print_preview_story
