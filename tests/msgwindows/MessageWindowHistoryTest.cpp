// The message window's list holds the day's lines: the strip shows the newest, and the scroll
// bar, the wheel and the paging keys reach every older one; a new line keeps the newest in sight
// unless the user has scrolled back.
#include "MsgWindowsFixture.h"

#include "core/WindowTypes.h"
#include "msgwindows/CMessageWindow.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include <cstring>
#include <string>

namespace kztest {
namespace {

class MessageWindowHistoryTest : public MsgWindowsFixture {
protected:
    CMessageWindow wnd;
    QTableWidget* lines = nullptr;

    void SetUp() override
    {
        MsgWindowsFixture::SetUp();
        gApp.m_bMsgDownloadInProgress = 0;
        wnd.CreateEndpoint(QStringLiteral("MessageWindow"));
        ASSERT_GE(gApp.RegisterWindow(WindowType::MessageWindow, &wnd), 0);
        wnd.resize(600, 36); // the normal strip
        wnd.show();
        QApplication::processEvents();
        lines = wnd.findChild<QTableWidget*>(QStringLiteral("MessageLines"));
        ASSERT_NE(lines, nullptr);
    }
    void TearDown() override
    {
        gApp.m_bMsgDownloadInProgress = 0;
        gApp.RemoveRegisteredWindow(WindowType::MessageWindow, &wnd);
        wnd.DestroyWindow();
        MsgWindowsFixture::TearDown();
    }
    void Send(const std::string& text, int market = 0)
    {
        const std::string line = text + "\n";
        wnd.SendMessage(WM_MESSAGE_LINE, WPARAM(1) | (WPARAM(market) << 16), reinterpret_cast<LPARAM>(line.c_str()));
    }
    void SendNumbered(int from, int to)
    {
        for (int i = from; i < to; ++i)
            Send("line " + std::to_string(i), i % 2);
    }
    QScrollBar* Bar() const { return lines->verticalScrollBar(); }
    // The texts of the rows in sight, top first.
    QStringList InSight() const
    {
        QStringList out;
        const int first = lines->rowAt(0);
        for (int r = first; r >= 0 && r < lines->rowCount(); ++r) {
            // Whole rows only.
            const QRect rect = lines->visualRect(lines->model()->index(r, 0));
            if (rect.bottom() >= lines->viewport()->height())
                break;
            if (rect.top() >= 0)
                out.append(wnd.GetRowText(r));
        }
        return out;
    }
    void Wheel(int steps)
    {
        const QPointF at(lines->viewport()->rect().center());
        QWheelEvent e(at, lines->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(lines->viewport(), &e);
    }
};

TEST_F(MessageWindowHistoryTest, TheStripShowsTheNewestTwoWholeLines)
{
    SendNumbered(0, 5);
    EXPECT_EQ(InSight(), (QStringList{"line 3", "line 4"}));
    EXPECT_EQ(lines->viewport()->height(), 2 * lines->rowHeight(4)) << "two whole lines fill the strip";
    EXPECT_GT(lines->rowHeight(4), lines->fontMetrics().height()) << "a line's letters fit its row";
    EXPECT_FALSE(lines->horizontalScrollBar()->isVisible()) << "no bar takes a line's room";
}

TEST_F(MessageWindowHistoryTest, TheScrollBarTheWheelAndThePagingKeysReachEveryLineOfTheDay)
{
    SendNumbered(0, 40);
    ASSERT_EQ(wnd.GetRowCount(), 40) << "the list holds more than the ring's twelve";
    EXPECT_EQ(wnd.GetRing().m_nLineCount, MESSAGE_WINDOW_RING::kLines);
    EXPECT_EQ(Bar()->value(), Bar()->maximum());

    // The wheel moves the list back, the newest line leaves the strip.
    Wheel(+3);
    EXPECT_LT(Bar()->value(), Bar()->maximum());
    EXPECT_FALSE(InSight().contains(QStringLiteral("line 39")));

    // The scroll bar's top: the day's first line.
    Bar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(InSight().value(0), QStringLiteral("line 0"));
    // Its arrow steps one line on.
    Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(InSight().value(0), QStringLiteral("line 1"));

    // The paging keys on the lines.
    lines->setFocus();
    QTest::keyClick(lines, Qt::Key_End);
    EXPECT_EQ(InSight().value(1), QStringLiteral("line 39"));
    QTest::keyClick(lines, Qt::Key_PageUp);
    EXPECT_FALSE(InSight().contains(QStringLiteral("line 39")));
    QTest::keyClick(lines, Qt::Key_Home);
    EXPECT_EQ(InSight().value(0), QStringLiteral("line 0"));
    QTest::keyClick(lines, Qt::Key_End);
    EXPECT_EQ(InSight().value(1), QStringLiteral("line 39"));
    // Every line keeps the colour of its market.
    EXPECT_EQ(wnd.GetRowColour(0), wnd.GetLineColour(0));
    EXPECT_EQ(wnd.GetRowColour(1), wnd.GetLineColour(1));
}

TEST_F(MessageWindowHistoryTest, ANewLineKeepsTheUsersPlaceOrTheNewestInSight)
{
    SendNumbered(0, 20);
    Send("newest");
    EXPECT_EQ(InSight().value(1), QStringLiteral("newest")) << "at the bottom the newest stays in sight";

    Bar()->setValue(5);
    const QStringList before = InSight();
    ASSERT_EQ(before.value(0), QStringLiteral("line 5"));
    Send("while reading back");
    EXPECT_EQ(InSight(), before) << "a line arriving does not pull the list away";
    // Raising the strip redraws the list and keeps the place as well.
    wnd.resize(600, CMessageWindow::kRaisedHeight);
    EXPECT_EQ(InSight().value(0), QStringLiteral("line 5"));

    // Back at the bottom the list follows the newest again.
    Bar()->setValue(Bar()->maximum());
    Send("after");
    EXPECT_EQ(InSight().last(), QStringLiteral("after"));
    EXPECT_TRUE(wnd.IsFollowingNewest());
}

TEST_F(MessageWindowHistoryTest, ExportTakesEveryLineTheListHoldsOldestFirst)
{
    SendNumbered(0, 15);
    EXPECT_EQ(wnd.GetShownLines().size(), 15);
    EXPECT_EQ(wnd.GetShownLines().front(), QStringLiteral("line 14"));
    wnd.SelectRows(0, 1);
    EXPECT_EQ(wnd.SelectedLines(), (QStringList{"line 0", "line 1"}));
}

TEST_F(MessageWindowHistoryTest, AReloadedRingAddsOnlyTheLinesTheListLacks)
{
    Send("12:00:01 a");
    Send("12:00:02 b");
    // A download's end fills the ring wholesale with the newest stored lines: one the window
    // received already and one it did not.
    MESSAGE_WINDOW_RING& ring = wnd.GetRing();
    ring.Clear();
    for (const char* text : {"12:00:02 b", "12:00:03 c"})
        ring.Add(text, std::strlen(text), 1);
    wnd.ClearMessageLines();
    wnd.RefreshMessageLines(TRUE);
    EXPECT_EQ(wnd.GetShownLines(), (QStringList{"12:00:03 c", "12:00:02 b", "12:00:01 a"}));
    EXPECT_EQ(wnd.GetRowColour(wnd.GetRowCount() - 1), wnd.GetLineColour(1));
    // A refresh without a reload adds nothing.
    wnd.RefreshMessageLines(TRUE);
    EXPECT_EQ(wnd.GetShownLines().size(), 3);
}

TEST_F(MessageWindowHistoryTest, ALineHoldingWhatNoHostTextCarriesIsNotShown)
{
    // As a forged system message reached the strip: its bytes as they came.
    Send("10:00:00  M/C :1  before");
    const std::string batch = "14:07:43  M/C :1  <P\xA5\xA7\xB3:\n14:07:44  M/C :1  after\n";
    const LRESULT added = wnd.SendMessage(WM_MESSAGE_LINE, WPARAM(2), reinterpret_cast<LPARAM>(batch.c_str()));
    EXPECT_EQ(added, 1);
    EXPECT_EQ(wnd.GetShownLines(), (QStringList{"14:07:44  M/C :1  after", "10:00:00  M/C :1  before"}));
    // Nor is it in the ring a redraw starts from.
    wnd.ClearMessageLines();
    wnd.RefreshMessageLines(TRUE);
    EXPECT_EQ(wnd.GetShownLines().size(), 2);
    for (const QString& row : wnd.GetShownLines())
        EXPECT_FALSE(row.contains(QStringLiteral("<P"))) << row.toStdString();
}

TEST_F(MessageWindowHistoryTest, AStoredLineHoldingWhatNoHostTextCarriesIsNotReloaded)
{
    // Lines a download's end reloads from the database, one stored before such lines were refused.
    MESSAGE_WINDOW_RING& ring = wnd.GetRing();
    ring.Clear();
    for (const char* text : {"12:00:01 a", "12:00:02 \x1B[31mred", "12:00:03 c"})
        ring.Add(text, std::strlen(text), 1);
    wnd.ClearMessageLines();
    wnd.RefreshMessageLines(TRUE);
    EXPECT_EQ(wnd.GetShownLines(), (QStringList{"12:00:03 c", "12:00:01 a"}));
}

TEST_F(MessageWindowHistoryTest, TheOldestLinesGoBeyondTheHistorysBound)
{
    SendNumbered(0, CMessageWindow::kHistoryLines + 3);
    EXPECT_EQ(wnd.GetRowCount(), CMessageWindow::kHistoryLines);
    EXPECT_EQ(wnd.GetRowText(0), QStringLiteral("line 3"));
    EXPECT_EQ(wnd.GetRowText(wnd.GetRowCount() - 1),
              QString::fromStdString("line " + std::to_string(CMessageWindow::kHistoryLines + 2)));
}

TEST_F(MessageWindowHistoryTest, TheDownloadNoticeIsInSightWhileTheDownloadRuns)
{
    SendNumbered(0, 30);
    wnd.ClearMessageLines();
    wnd.ShowCentredText(QStringLiteral("ZORA - Message Area Download In Progress"), 1);
    gApp.m_bMsgDownloadInProgress = 1;
    EXPECT_EQ(InSight().value(0), QStringLiteral("ZORA - Message Area Download In Progress"));
    gApp.m_bMsgDownloadInProgress = 0;
    wnd.ClearMessageLines();
    wnd.RefreshMessageLines(TRUE);
    EXPECT_EQ(InSight().value(1), QStringLiteral("line 29")) << "the newest is back in sight";
}

} // namespace
} // namespace kztest
