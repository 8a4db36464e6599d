// The frame's watch over the program's other top-level windows: the keyboard goes back where a
// closed window was opened from, Alt+F4 closes the window in front (the frame's close request on
// the frame), and on the way out every other window is hidden.
#include "shell/TopLevelWindows.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kzt_top_level_windows_test {
namespace {

// Fixture with a frame holding two line edits, watched by the object under test. Each test starts
// with the frame active and the keyboard on the second field.
class TopLevelWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&m_frame);
        m_pFirst = new QLineEdit(&m_frame);
        m_pSecond = new QLineEdit(&m_frame);
        layout->addWidget(m_pFirst);
        layout->addWidget(m_pSecond);
        // The callback only counts close requests. That lets the Alt+F4 test tell a frame close
        // request apart from the frame actually closing.
        m_pWatch = new kz::shell::TopLevelWindows(&m_frame, [this] { ++m_nFrameCloses; });
        // Installed on the whole application so the watch sees the events of every top-level
        // window, not just the frame's.
        qApp->installEventFilter(m_pWatch);
        m_frame.show();
        m_frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_frame));
        // The second field is chosen because it is not the first one in the frame. If the keyboard
        // comes back to the first field, the return was not to where the window was opened from.
        m_pSecond->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_pSecond->hasFocus(); }, 60000));
    }
    // The filter is removed before the frame and the watch go away, so no later event reaches it.
    void TearDown() override { qApp->removeEventFilter(m_pWatch); }

    // A short pause that lets pending window-system events arrive. It is used where the test
    // expects nothing to change and so has no condition to wait for.
    static void Settle() { QTest::qWait(30); }

    QWidget m_frame;
    QLineEdit* m_pFirst = nullptr;
    QLineEdit* m_pSecond = nullptr;
    kz::shell::TopLevelWindows* m_pWatch = nullptr;
    int m_nFrameCloses = 0;
};

TEST_F(TopLevelWindowsTest, TheKeyboardGoesBackToTheFieldAClosedWindowWasOpenedFrom)
{
    QDialog strip;
    strip.show();
    strip.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&strip));
    // Hiding the dialog stands for closing it. The watch must return activation to the frame and
    // focus to m_pSecond, which held it before the dialog was shown.
    strip.hide();
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_frame.isActiveWindow() && m_pSecond->hasFocus(); }, 60000))
        << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}

TEST_F(TopLevelWindowsTest, AWindowThatCameUpMeanwhileKeepsTheKeyboard)
{
    QDialog first;
    first.show();
    first.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&first));
    QDialog second;
    second.show();
    second.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    // The hidden window is no longer the active one. Activation must stay with `second` rather
    // than jump back to the frame.
    first.hide();
    Settle();
    EXPECT_TRUE(second.isActiveWindow());
}

TEST_F(TopLevelWindowsTest, AltF4ClosesTheWindowInFrontAndOnTheFrameAsksTheFrameToClose)
{
    QDialog dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // On a window other than the frame, Alt+F4 hides that window itself and does not call the
    // frame callback.
    QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(m_nFrameCloses, 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_frame.isActiveWindow(); }, 60000));
    // On the frame, Alt+F4 only calls the callback once, so the count goes from 0 to 1.
    QTest::keyClick(m_pSecond, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(m_nFrameCloses, 1);
    EXPECT_TRUE(m_frame.isVisible()) << "the frame decides itself whether it closes";
    // F4 alone and Ctrl+F4 are other keys.
    QTest::keyClick(m_pSecond, Qt::Key_F4);
    QTest::keyClick(m_pSecond, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(m_nFrameCloses, 1);
}

TEST_F(TopLevelWindowsTest, OnTheWayOutEveryOtherWindowIsHidden)
{
    QDialog list;
    // A child widget flagged Qt::Window is a separate top-level window that is still parented to
    // the frame. It must be hidden just like the parentless dialog.
    QWidget strip(&m_frame, Qt::Window);
    list.show();
    strip.show();
    // Called directly, without any close event, to check the hiding on its own.
    m_pWatch->HideAllButFrame();
    EXPECT_FALSE(list.isVisible());
    EXPECT_FALSE(strip.isVisible());
    EXPECT_TRUE(m_frame.isVisible());
}

} // namespace
} // namespace kzt_top_level_windows_test
