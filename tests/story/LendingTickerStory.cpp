// The lending market's ticker at the desk of the README's walk-through (both markets logged on):
// it starts hidden, Ctrl+Q shows it, and from then on it scrolls the lending trades the demo
// exchange makes every round (a shown ticker takes only the trades that come after it is shown):
// each entry a trade of a demo lending security with its settlement date, quantity and price,
// none of the capital market's, drawn across a strip as high as a line of its text, under the
// capital market's strip and above the market watch's headings.
#include "LendingTickerSteps.h"
#include "StoryWorld.h"

#include "controls/ControlNotify.h"
#include "core/WindowTypes.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "tickers/CGTicker.h"

#include <QImage>

#include <gtest/gtest.h>

#include <set>

namespace story::kzt_lending_ticker_story {
namespace {

CMDIChild* FrameOf(int type)
{
    auto* view = StoryWorld::TaskWindow<CMDIChildView>(type);
    return view ? view->GetParentFrame() : nullptr;
}

CGTicker* LendingTicker() { return StoryWorld::TaskWindow<CGTicker>(WindowType::ZORATicker); }

std::string Describe()
{
    CGTicker* ticker = LendingTicker();
    CMDIChild* frame = FrameOf(WindowType::ZORATicker);
    if (!ticker || !frame)
        return "no lending ticker";
    const TickerView view = ViewOf(*ticker);
    QStringList all;
    for (const CTickerQueue::Entry& e : ticker->Queue().Snapshot().entries)
        all << QStringLiteral("\"%1\"").arg(QString::fromStdString(e.text));
    const QRect g = frame->geometry();
    return QStringLiteral("frame %1,%2 %3x%4 visible %5, view %6x%7, accepting %8; in view %9 lending trades over %10 pixels, "
                          "others [%11]; queue [%12]")
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height())
        .arg(frame->isVisible())
        .arg(ticker->width())
        .arg(ticker->height())
        .arg(ticker->IsAccepting())
        .arg(view.lendingTrades)
        .arg(view.covered)
        .arg(view.others.join(QStringLiteral(", ")), all.join(QStringLiteral(", ")))
        .toStdString();
}

// The columns of the strip's picture where something other than its background is drawn.
int DrawnColumns(CGTicker& ticker)
{
    const QImage picture = ticker.grab().toImage();
    const QRgb background = kz::controls::ToQColor(ticker.m_Colours.clrBack).rgb();
    int drawn = 0;
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            if ((picture.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
                ++drawn;
                break;
            }
    return drawn;
}

} // namespace

TEST(LendingTickerStory, CtrlQShowsTheLendingTickerScrollingTheDemosLendingTrades)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    ASSERT_EQ(world.StartAtBothDesks(kCMDealer, kLendingDealer), "");
    CMDIChild* frame = FrameOf(WindowType::ZORATicker);
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(frame->isVisible()) << "the lending market's ticker starts hidden";

    world.PressOnTheWatch(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return frame->isVisible(); }, kStepMs)) << world.Screen();
    CGTicker* ticker = LendingTicker();
    ASSERT_NE(ticker, nullptr);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return ShowsLendingTrades(*ticker); }, kStepMs)) << Describe();

    // Every entry it took is a lending trade of the demo's, of more than one security as the
    // rounds go on; none of the capital market's.
    std::set<std::string> symbols;
    for (const CTickerQueue::Entry& e : ticker->Queue().Snapshot().entries) {
        EXPECT_TRUE(IsLendingTradeEntry(QString::fromStdString(e.text))) << "\"" << e.text << "\"\n" << Describe();
        symbols.insert(e.text.substr(0, 11));
    }
    EXPECT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            for (const CTickerQueue::Entry& e : ticker->Queue().Snapshot().entries)
                symbols.insert(e.text.substr(0, 11));
            return symbols.size() >= 2;
        },
        kStepMs))
        << Describe();

    // What a person reads: a strip a line of its text high, across the frame, its trades drawn
    // over half of it, between the capital market's strip and the market watch's headings.
    EXPECT_GE(ticker->height(), ticker->fontMetrics().height()) << Describe();
    EXPECT_GE(ticker->width(), frame->parentWidget()->width() / 2) << Describe();
    EXPECT_GE(DrawnColumns(*ticker), ticker->width() / 4) << Describe();
    CMDIChild* cm = FrameOf(WindowType::CMTicker);
    CMDIChild* watch = FrameOf(WindowType::MarketWatch);
    ASSERT_TRUE(cm && watch);
    EXPECT_GE(frame->geometry().top(), cm->geometry().bottom() - 4) << Describe();
    EXPECT_LE(frame->geometry().bottom(), watch->geometry().top() + 8) << Describe();
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_lending_ticker_story
