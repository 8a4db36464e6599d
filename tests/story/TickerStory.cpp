// The index window and the trade ticker in the real program: after the logon to both markets
// both are ticked in the menus, and both show what the demo exchange streams every second
// (the index values of KESTA and the others, the trades of the demo securities), on top of the
// market watch, where a person can read them, and without hiding any of the market watch's
// first row: at 1280 pixels the market watch's columns reach the screen's edge and the index
// window goes below the market watch; at 1600 it stays in the room right of the columns.
#include "StoryWorld.h"

#include "controls/CGridCtrl.h"
#include "core/WindowTypes.h"
#include "marketwatch/CMarketWatch.h"
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "tickers/CGTicker.h"
#include "tickers/CIndexWindow.h"

#include <QApplication>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace story::kzt_ticker_story {
namespace {

CMDIChild* FrameOf(int type)
{
    auto* view = StoryWorld::TaskWindow<CMDIChildView>(type);
    return view ? view->GetParentFrame() : nullptr;
}

// What a person sees at the middle of the frame: the frame itself, or a window over it.
bool Uncovered(CMDIChild* frame)
{
    if (!frame || !frame->isVisible() || !frame->parentWidget())
        return false;
    const QRect g = frame->geometry();
    for (const QPoint p : {g.center(), QPoint(g.left() + 4, g.center().y()), QPoint(g.right() - 4, g.center().y())}) {
        QWidget* at = frame->parentWidget()->childAt(p);
        if (at != frame && !frame->isAncestorOf(at))
            return false;
    }
    return true;
}

std::string Describe(CMDIChild* frame)
{
    if (!frame)
        return "no frame";
    const QRect g = frame->geometry();
    QWidget* at = frame->parentWidget() ? frame->parentWidget()->childAt(g.center()) : nullptr;
    QWidget* top = at;
    while (top && top->parentWidget() != frame->parentWidget())
        top = top->parentWidget();
    QStringList order;
    for (const WNDZORDER& z : gApp.m_WndZOrder)
        if (auto* f = dynamic_cast<CMDIChild*>(z.pFrame))
            order << QStringLiteral("%1:%2").arg(f->GetWindowType()).arg(int(z.nLevel));
    return QStringLiteral("frame %1,%2 %3x%4 visible %5, level %6; window order %8; at its middle: %7")
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height())
        .arg(frame->isVisible())
        .arg(int(frame->Placement().byOrderLevel))
        .arg(top ? QString::fromLatin1(top->metaObject()->className()) + QStringLiteral(" of window type ") +
                       QString::number(dynamic_cast<CMDIChild*>(top) ? dynamic_cast<CMDIChild*>(top)->GetWindowType() : -1)
                 : QStringLiteral("nothing"))
        .arg(order.join(QLatin1Char(' ')))
        .toStdString();
}

// The text the index window shows for `name` in its value column, empty when it has no row.
QString IndexValue(const QString& name)
{
    auto* window = StoryWorld::TaskWindow<CIndexWindow>(WindowType::IndexWindow);
    auto* grid = window ? window->findChild<QTableWidget*>() : nullptr;
    if (!grid)
        return QString();
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == name && grid->item(r, 1))
            return grid->item(r, 1)->text();
    return QString();
}

// The index window shows one row at a time: the row on view is the first one.
QString ShownIndexRow()
{
    auto* window = StoryWorld::TaskWindow<CIndexWindow>(WindowType::IndexWindow);
    auto* grid = window ? window->findChild<QTableWidget*>() : nullptr;
    if (!grid || grid->rowCount() == 0 || !grid->item(0, 0))
        return QString();
    const int row = grid->rowAt(1);
    return row < 0 || !grid->item(row, 0) ? QString() : grid->item(row, 0)->text();
}

std::vector<std::string> TickerTexts(int type)
{
    std::vector<std::string> texts;
    if (auto* ticker = StoryWorld::TaskWindow<CGTicker>(type))
        for (const CTickerQueue::Entry& e : ticker->Queue().Snapshot().entries)
            texts.push_back(e.text);
    return texts;
}

// The cells of the market watch's first row on view, each with its column's heading, in the
// coordinates of the frame's client area.
std::vector<std::pair<QString, QRect>> FirstRowCells(CMarketWatch* watch, QWidget* area)
{
    std::vector<std::pair<QString, QRect>> cells;
    CGridCtrl* grid = watch ? watch->GetGrid() : nullptr;
    if (!grid || !area)
        return cells;
    for (int c = 0; c < grid->GetColumnCount(); ++c) {
        const QRect r = grid->GetVisibleCellRect(0, c, 0);
        if (r.isValid())
            cells.emplace_back(grid->GetColumnHeading(c),
                               QRect(area->mapFromGlobal(grid->viewport()->mapToGlobal(r.topLeft())), r.size()));
    }
    return cells;
}

// Logs on to both markets at the screen size the story's name gives and checks what a person
// sees of the index window and the ticker; `roomBesideTheColumns`: the market watch's columns
// leave the index window its place at the top.
void AfterTheLogon(bool roomBesideTheColumns)
{
    // Each case is about its own screen's width; on another screen it has nothing to show.
    if (const std::string other = StoryWorld::OtherScreen(roomBesideTheColumns ? QSize(1600, 1000) : QSize(1280, 1024));
        !other.empty())
        GTEST_SKIP() << other;
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    ASSERT_EQ(world.StartAtBothDesks(kCMDealer, kLendingDealer), "");

    // The index window: KESTA's value, as the demo moves it, in the strip on view.
    CMDIChild* index = FrameOf(WindowType::IndexWindow);
    ASSERT_NE(index, nullptr);
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [] {
            const QString v = IndexValue(QStringLiteral("KESTA"));
            return !v.isEmpty() && v != QStringLiteral("100.00");
        },
        kStepMs))
        << "KESTA shows \"" << IndexValue(QStringLiteral("KESTA")).toStdString() << "\"";
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return Uncovered(index); }, kStepMs)) << Describe(index);
    EXPECT_FALSE(ShownIndexRow().isEmpty());
    EXPECT_EQ(index->windowTitle(), QStringLiteral("Index Window"));
    // The whole of the row fits: its four columns and the two arrows, at the screen's right edge.
    auto* grid = index->findChild<QTableWidget*>();
    ASSERT_NE(grid, nullptr);
    int columns = 0;
    for (int c = 0; c < grid->columnCount(); ++c)
        columns += grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
    EXPECT_GE(grid->viewport()->width(), columns) << Describe(index);
    EXPECT_GE(grid->viewport()->height(), grid->rowHeight(0)) << Describe(index);
    EXPECT_LE(grid->viewport()->height(), grid->rowHeight(0) + 1) << "more than one row on view";
    EXPECT_EQ(index->geometry().right() + 1, index->parentWidget()->width()) << Describe(index);

    // Every cell of the market watch's first row stays in sight beside or above the index window.
    CMDIChild* watch = FrameOf(WindowType::MarketWatch);
    ASSERT_NE(watch, nullptr);
    const auto cells = FirstRowCells(StoryWorld::TaskWindow<CMarketWatch>(WindowType::MarketWatch), index->parentWidget());
    ASSERT_FALSE(cells.empty()) << Describe(watch);
    for (const auto& [heading, cell] : cells)
        EXPECT_FALSE(index->geometry().intersects(cell))
            << "the index window hides \"" << heading.toStdString() << "\" of the first row; " << Describe(index);
    if (roomBesideTheColumns)
        EXPECT_LT(index->geometry().top(), watch->geometry().bottom()) << "the index window left its place at the top; "
                                                                       << Describe(index);
    else
        EXPECT_GT(index->geometry().top(), watch->geometry().bottom()) << Describe(index) << " / watch " << Describe(watch);

    // The capital market's ticker scrolls the demo's trades.
    CMDIChild* ticker = FrameOf(WindowType::CMTicker);
    ASSERT_NE(ticker, nullptr);
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [] {
            for (const std::string& text : TickerTexts(WindowType::CMTicker))
                if (text.find("DEMO0000") != std::string::npos && text.find(" @ ") != std::string::npos)
                    return true;
            return false;
        },
        kStepMs))
        << TickerTexts(WindowType::CMTicker).size() << " entries; " << Describe(ticker);
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return Uncovered(ticker); }, kStepMs)) << Describe(ticker);
    // Above the market watch, not over its headings.
    EXPECT_LE(ticker->geometry().bottom(), watch->geometry().top() + 8)
        << Describe(ticker) << " / watch " << Describe(watch);

    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace

// 1280x1024: the market watch's columns reach the screen's right edge.
TEST(TickerStory, AfterTheLogonToBothMarketsTheIndexWindowAndTheTickerShowTheDemosValues)
{
    AfterTheLogon(false);
}

TEST(TickerStory, AfterTheLogonToBothMarketsTheIndexWindowAndTheTickerShowTheDemosValuesAt1600x1000)
{
    AfterTheLogon(true);
}

} // namespace story::kzt_ticker_story
