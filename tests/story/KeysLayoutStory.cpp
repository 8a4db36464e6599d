// The market watch keeps the keyboard and the frame keeps its standing windows in view, at the
// desk of README's walk-through (both markets logged on, a lending and a capital-market row):
// - after F4 and Esc on a filled row, after Ctrl+I shows the index window again and after Ctrl+Q
//   switches the lending market's ticker on, Up and Down move the market watch's cursor at once,
//   and no editor of the row is left on the screen;
// - on a 1024x768 screen the message window, the index window, the tickers and the market watch
//   lie inside the frame's client area, and they follow when that area changes size;
// - a ticker switched off gives its room back to the market watch below it;
// - a first logon's tickers run leftwards in manual mode.
#include "MarketWatchSteps.h"
#include "StoryWorld.h"

#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "core/WindowTypes.h"
#include "marketwatch/CMarketWatch.h"
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "tickers/CGTicker.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QStringList>

#include <gtest/gtest.h>

namespace story::kzt_keys_layout_story {
namespace {

CMDIChild* FrameOf(int type)
{
    auto* view = StoryWorld::TaskWindow<CMDIChildView>(type);
    return view ? view->GetParentFrame() : nullptr;
}

QString Where(const QWidget* w)
{
    if (!w)
        return QStringLiteral("none");
    const QRect g = w->geometry();
    return QStringLiteral("%1,%2 %3x%4%5")
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height())
        .arg(w->isVisible() ? QString() : QStringLiteral(" (hidden)"));
}

// Which widget has the keyboard, for failure messages.
std::string Keyboard()
{
    const QWidget* f = QApplication::focusWidget();
    return f ? (QString::fromLatin1(f->metaObject()->className()) + QLatin1Char(' ') + f->objectName()).toStdString()
             : std::string("nobody");
}

// The row editors the watch shows, for failure messages; empty when none is shown.
QStringList ShownEditors(CMarketWatch* watch)
{
    QStringList shown;
    for (int c = mw::col::Mkt; c <= mw::col::SettlementDate; ++c)
        if (CGEdit* e = watch->Editor(c); e && e->isVisible())
            shown << QStringLiteral("column %1 at %2 \"%3\"").arg(c).arg(Where(e), e->text());
    return shown;
}

// The desk of the walk-through: both markets, the lending row and the capital market's row.
class KeysLayoutStory : public ::testing::Test {
protected:
    void StartAtTheDesk()
    {
        ASSERT_EQ(m_world.StartAtBothDesks(kCMDealer, kLendingDealer), "");
        m_watch = StoryWorld::FirstMarketWatch();
        ASSERT_NE(m_watch, nullptr);
        m_lendingRow = EnterLendingRow(m_world, m_watch, QStringLiteral("ZDEMO00001"));
        ASSERT_GE(m_lendingRow, 0) << DescribeRow(m_watch, 0) << m_world.Screen();
        ASSERT_TRUE(ArrowTo(m_world, m_watch, m_lendingRow)) << m_world.Screen();
    }

    // Down, then Up, wherever the keyboard is now, as the person presses them: each moves the
    // watch's cursor by one row at once, with no row editor left on the screen.
    void ArrowsMoveTheCursor(const char* after)
    {
        CGridCtrl* grid = m_watch->GetGrid();
        const int from = grid->GetCurrentRow();
        m_world.User().Press(Qt::Key_Down);
        EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return grid->GetCurrentRow() != from; }, kStepMs))
            << "Down after " << after << " left the cursor on row " << from << "; the keyboard is at " << Keyboard()
            << "; editors shown: " << ShownEditors(m_watch).join(QStringLiteral("; ")).toStdString();
        const int below = grid->GetCurrentRow();
        EXPECT_EQ(PositionOf(below), PositionOf(from) + 1) << after;
        m_world.User().Press(Qt::Key_Up);
        EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return grid->GetCurrentRow() == from; }, kStepMs))
            << "Up after " << after << " left the cursor on row " << grid->GetCurrentRow();
        EXPECT_FALSE(grid->IsEditingRow()) << after;
        EXPECT_TRUE(ShownEditors(m_watch).isEmpty())
            << after << ": " << ShownEditors(m_watch).join(QStringLiteral("; ")).toStdString();
    }

    int PositionOf(int row) const
    {
        const auto& order = m_watch->GetGrid()->GetRowOrderArray();
        for (std::size_t p = 0; p < order.size(); ++p)
            if (order[p] == row)
                return int(p);
        return -1;
    }

    StoryWorld m_world{testhost::DemoExchange::AsRunShStarts(), kCMDealer.market};
    CMarketWatch* m_watch = nullptr;
    int m_lendingRow = -1;
};

} // namespace

// F4 on the filled lending row opens its editors; Esc gives the short-descriptor field in their
// place; the arrows then leave it and move the cursor.
TEST_F(KeysLayoutStory, AfterF4AndEscOnAFilledRowTheArrowsMoveTheCursorAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartAtTheDesk());
    CGridCtrl* grid = m_watch->GetGrid();
    m_world.PressOnTheWatch(Qt::Key_F4);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return grid->IsEditingRow(); }, kStepMs)) << m_world.Screen();
    m_world.User().Press(Qt::Key_Escape);
    // What the person sees after Esc: the row's usual editors have gone.
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] { return !m_watch->Editor(mw::col::Mkt) || !m_watch->Editor(mw::col::Mkt)->isVisible(); }, kStepMs))
        << ShownEditors(m_watch).join(QStringLiteral("; ")).toStdString();
    ArrowsMoveTheCursor("F4 and Esc");
    EXPECT_TRUE(m_world.User().Unexpected().empty()) << m_world.User().Transcript().toStdString();
}

// Ctrl+I hides the index window and shows it again; the keyboard stays with the watch.
TEST_F(KeysLayoutStory, AfterCtrlIShowsTheIndexWindowAgainTheArrowsMoveTheCursorAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartAtTheDesk());
    CMDIChild* index = FrameOf(WindowType::IndexWindow);
    ASSERT_NE(index, nullptr);
    ASSERT_TRUE(index->isVisible()) << Where(index).toStdString();
    m_world.PressOnTheWatch(Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !index->isVisible(); }, kStepMs));
    m_world.User().Press(Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return index->isVisible(); }, kStepMs)) << "the keyboard is at " << Keyboard();
    ArrowsMoveTheCursor("Ctrl+I");
}

// Ctrl+Q switches the lending market's ticker on; the keyboard stays with the watch.
TEST_F(KeysLayoutStory, AfterTheLendingTickerIsSwitchedOnTheArrowsMoveTheCursorAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartAtTheDesk());
    CMDIChild* ticker = FrameOf(WindowType::ZORATicker);
    ASSERT_NE(ticker, nullptr);
    ASSERT_FALSE(ticker->isVisible()) << "the lending market's ticker starts hidden";
    m_world.PressOnTheWatch(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return ticker->isVisible(); }, kStepMs)) << "the keyboard is at " << Keyboard();
    ArrowsMoveTheCursor("Ctrl+Q");
}

// A ticker switched off gives its room back: the market watch's top comes up to the strip still
// shown, and to the client area's top when both are off.
TEST_F(KeysLayoutStory, ATickerSwitchedOffGivesItsRoomBackToTheMarketWatch)
{
    ASSERT_NO_FATAL_FAILURE(StartAtTheDesk());
    CMDIChild* cm = FrameOf(WindowType::CMTicker);
    CMDIChild* zora = FrameOf(WindowType::ZORATicker);
    CMDIChild* watch = m_watch->GetParentFrame();
    ASSERT_TRUE(cm && zora && watch);
    ASSERT_TRUE(cm->isVisible());
    const int topWithOneStrip = watch->geometry().top();
    EXPECT_LE(topWithOneStrip, cm->geometry().bottom() + 1) << "watch " << Where(watch).toStdString() << ", strip "
                                                            << Where(cm).toStdString();

    m_world.PressOnTheWatch(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return zora->isVisible(); }, kStepMs));
    const int stripsBottom = std::max(cm->geometry().bottom(), zora->geometry().bottom()) + 1;
    EXPECT_GE(watch->geometry().top(), stripsBottom) << "the strips cover the watch's headings: watch "
                                                     << Where(watch).toStdString() << ", strips " << Where(cm).toStdString()
                                                     << " " << Where(zora).toStdString();

    m_world.PressOnTheWatch(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !zora->isVisible(); }, kStepMs));
    EXPECT_EQ(watch->geometry().top(), topWithOneStrip) << "a gap is left where the strip was: watch "
                                                        << Where(watch).toStdString() << ", strip " << Where(cm).toStdString();

    m_world.PressOnTheWatch(Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !cm->isVisible(); }, kStepMs));
    EXPECT_EQ(watch->geometry().top(), 0) << "a gap is left where the strip was: watch " << Where(watch).toStdString();

    m_world.PressOnTheWatch(Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return cm->isVisible(); }, kStepMs));
    EXPECT_GE(watch->geometry().top(), cm->geometry().bottom() + 1) << "the strip covers the watch's headings: watch "
                                                                     << Where(watch).toStdString() << ", strip "
                                                                     << Where(cm).toStdString();
}

// On a 1024x768 screen every standing window lies inside the frame's client area, the lending
// ticker once switched on too; when the client area changes size they follow it.
TEST_F(KeysLayoutStory, EveryStandingWindowLiesInsideTheFrameAt1024x768)
{
    ASSERT_NO_FATAL_FAILURE(StartAtTheDesk());
    QMdiArea* area = m_watch->GetParentFrame()->mdiArea();
    ASSERT_NE(area, nullptr);
    m_world.PressOnTheWatch(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return FrameOf(WindowType::ZORATicker)->isVisible(); }, kStepMs));
    const auto outside = [area] {
        QStringList out;
        // A frame may hide its border beyond the area's edge (the strips lie across the screen).
        constexpr int kBorder = 4;
        const QRect room = area->viewport()->rect().adjusted(-kBorder, -kBorder, kBorder, kBorder);
        for (int type : {int(WindowType::MessageWindow), int(WindowType::IndexWindow), int(WindowType::CMTicker),
                         int(WindowType::ZORATicker), int(WindowType::MarketWatch)}) {
            CMDIChild* frame = FrameOf(type);
            if (!frame)
                out << QStringLiteral("window type %1 missing").arg(type);
            else if (!frame->isVisible() || !room.contains(frame->geometry()))
                out << QStringLiteral("window type %1 at %2").arg(type).arg(Where(frame));
        }
        if (!out.isEmpty())
            out << QStringLiteral("client area %1x%2").arg(room.width()).arg(room.height());
        return out;
    };
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return outside().isEmpty(); }, kStepMs))
        << outside().join(QStringLiteral("; ")).toStdString();
    // Where the market watch reaches down to the message window, the index strip lies over none of
    // the first row's cells.
    CMDIChild* index = FrameOf(WindowType::IndexWindow);
    ASSERT_NE(index, nullptr);
    CGridCtrl* grid = m_watch->GetGrid();
    for (int c = 0; c < grid->GetColumnCount(); ++c) {
        const QRect r = grid->GetVisibleCellRect(0, c, 0);
        if (!r.isValid())
            continue;
        const QRect cell(area->viewport()->mapFromGlobal(grid->viewport()->mapToGlobal(r.topLeft())), r.size());
        EXPECT_FALSE(index->geometry().intersects(cell))
            << "the index window at " << Where(index).toStdString() << " hides \""
            << grid->GetColumnHeading(c).toStdString() << "\" of the first row";
    }

    // The client area shrinks by a quarter and grows back: the message window sits at its foot
    // each time, and every standing window stays inside.
    auto* main = qobject_cast<QMainWindow*>(area->window());
    ASSERT_NE(main, nullptr);
    const QRect whole = main->geometry();
    CMDIChild* messages = FrameOf(WindowType::MessageWindow);
    const int gapBelowMessages = area->viewport()->height() - messages->geometry().bottom();
    for (const QSize size : {QSize(whole.width() * 3 / 4, whole.height() * 3 / 4), whole.size()}) {
        main->resize(size);
        ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return main->size() == size; }, kStepMs));
        EXPECT_TRUE(ScriptedUser::WaitUntil(
            [&] { return outside().isEmpty() && area->viewport()->height() - messages->geometry().bottom() == gapBelowMessages; },
            kStepMs))
            << size.width() << "x" << size.height() << ": " << outside().join(QStringLiteral("; ")).toStdString()
            << "; messages " << Where(messages).toStdString();
    }
}

// A first logon has no theme for the tickers: each takes the state of its default placement,
// leftwards and manual.
TEST(FirstLogonTickerStory, AFirstLogonsTickersRunLeftwardsInManualMode)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    ASSERT_EQ(world.StartAtBothDesks(kCMDealer, kLendingDealer), "");
    for (int type : {int(WindowType::CMTicker), int(WindowType::ZORATicker)}) {
        auto* ticker = StoryWorld::TaskWindow<CGTicker>(type);
        ASSERT_NE(ticker, nullptr) << "window type " << type;
        EXPECT_EQ(ticker->Queue().Mode(), CTickerQueue::Manual) << "window type " << type;
        EXPECT_EQ(ticker->Queue().Direction(), -1) << "window type " << type;
    }
}

} // namespace story::kzt_keys_layout_story
