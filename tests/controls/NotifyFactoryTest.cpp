/*
 * Checks how controls made by CControlFactory report to their owner: which keys and clicks become
 * notifications, whether each is sent (recorded before the call returns) or posted (recorded only
 * once Pump runs the event loop), and what wParam, code, tag and point each carries. TestOwner
 * keeps a copy of every notification in notes, so each test clears or counts them around the input
 * it sends. The static tests also check that a font registered with ControlSession and the colours
 * passed at creation reach the widget.
 */
#include "TestOwner.h"
#include "controls/CControlFactory.h"
#include "controls/ControlSession.h"
#include "core/NotifyCodes.h"

#include <QTest>
#include <gtest/gtest.h>

using kz::controls::ControlSession;

TEST(ControlFactory, ButtonReportsTabEnterEscSynchronouslyAndNothingElse)
{
    TestOwner owner;
    CControlFactory f;
    // The last argument, 77, is the control's id: it comes back as both wParam and hdr.idFrom.
    CGButton* b = f.CreateButton("OK", WS_VISIBLE | WS_TABSTOP, QRect(5, 5, 60, 20), &owner, 77);
    owner.show();
    b->setFocus();
    for (int key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape}) {
        owner.notes.clear();
        // hdr.code carries the key's character code (9, 13, 27), as the edit test below also
        // checks.
        QTest::keyClick(b, Qt::Key(key));
        // Sent: the owner has it before the event loop runs again.
        ASSERT_EQ(owner.notes.size(), 1u) << key;
        EXPECT_EQ(owner.notes[0].wParam, 77u);
        EXPECT_EQ(owner.notes[0].ctrl.hdr.idFrom, 77u);
        // A button has no key tag, so every tag here is 0.
        EXPECT_EQ(owner.notes[0].ctrl.tag, 0u);
    }
    EXPECT_EQ(owner.Last(27)->hdr.code, 27u);
    owner.notes.clear();
    QTest::keyClick(b, Qt::Key_A);
    QTest::keyClick(b, Qt::Key_Down);
    // Pumping proves that A and Down were not posted either: only Tab, Return and Escape are
    // reported.
    Pump();
    EXPECT_TRUE(owner.notes.empty());
    EXPECT_EQ(f.CreatedCount(), 1);
}

TEST(ControlFactory, StaticClickIsPostedWithPointAndNoId)
{
    TestOwner owner;
    CControlFactory f;
    QFont font("Sans", 9);
    // The font registered under 15 is the one the static created with 15 picks up, as the family
    // check shows.
    ControlSession::SetFont(15, &font);
    CGStatic* s = f.CreateStatic("Qty", WS_VISIBLE, QRect(10, 10, 80, 20), &owner, 15, 0x0000FF, 0x00FF00, 5);
    EXPECT_EQ(s->font().family(), font.family());
    owner.show();
    QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, QPoint(7, 4));
    // Unlike the button's keys, the click is only in the queue here.
    EXPECT_TRUE(owner.notes.empty()) << "posted, not sent";
    Pump();
    ASSERT_EQ(owner.notes.size(), 1u);
    const auto& n = owner.notes[0];
    // wParam is 0 and the tag is 0: a static click carries the point inside the control instead of
    // an id.
    EXPECT_EQ(n.wParam, 0u);
    EXPECT_EQ(n.ctrl.hdr.code, UINT(CtrlNotify::StaticClick));
    EXPECT_EQ(n.ctrl.tag, 0u);
    EXPECT_EQ(n.ctrl.point.x, 7);
    EXPECT_EQ(n.ctrl.point.y, 4);
    EXPECT_EQ(n.ctrl.value & 1u, 1u);
}

TEST(ControlFactory, StaticPaintsOwnColoursEnabledAndGreyDisabled)
{
    TestOwner owner;
    CControlFactory f;
    CGStatic* s = f.CreateStatic("", WS_VISIBLE, QRect(0, 0, 40, 20), &owner, 99, 0x0000FF, 0x00FF00, 0);
    // The first colour is the text colour and the second the background, which fills the empty
    // static.
    EXPECT_EQ(s->GetBkColor(), 0x00FF00u);
    EXPECT_EQ(s->GetTextColor(), 0x0000FFu);
    EXPECT_EQ(s->grab().toImage().pixelColor(20, 10), QColor(0, 255, 0));
    s->setEnabled(false);
    // Disabled, the background is painted grey whatever colour was given.
    EXPECT_EQ(s->grab().toImage().pixelColor(20, 10), QColor(0xC0, 0xC0, 0xC0));
}

// Each posted notification carries its own copy: a second key cannot overwrite the first, and
// the control's destruction cannot take the record away.
TEST(ControlFactory, PostedNotificationsAreValueCopies)
{
    TestOwner owner;
    CControlFactory f;
    // An edit's Tab, Return and Escape are posted, so all three arrive only after the delete and
    // Pump.
    CGEdit* e = f.CreateEdit("", WS_VISIBLE, QRect(0, 0, 80, 20), &owner, 9, 0, 0, 0, -1);
    owner.show();
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Tab);
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClick(e, Qt::Key_Escape);
    delete e; // gone before the owner reads its notifications
    Pump();
    ASSERT_EQ(owner.notes.size(), 3u);
    EXPECT_EQ(owner.notes[0].ctrl.hdr.code, 9u);
    EXPECT_EQ(owner.notes[1].ctrl.hdr.code, 13u);
    EXPECT_EQ(owner.notes[2].ctrl.hdr.code, 27u);
    for (const auto& n : owner.notes)
        EXPECT_EQ(n.wParam, 9u);
}

TEST(ControlFactory, KeyTagReportsEveryKeyWithItsTagAndFocusTag)
{
    TestOwner owner;
    CControlFactory f;
    CGEdit* other = f.CreateEdit("", WS_VISIBLE, QRect(0, 30, 80, 20), &owner, 2, 0, 0, 0, -1);
    // The 0x55 argument is the key tag; 0 in the other edits means no tag.
    CGEdit* e = f.CreateEdit("", WS_VISIBLE, QRect(0, 0, 80, 20), &owner, 3, 0, 0x55, 0, -1);
    e->SetFocusNotifyTag(0x66);
    owner.show();
    // Focus starts on the other edit and its notifications are cleared, so notes[0] is e's own
    // focus notification.
    other->setFocus();
    Pump();
    owner.notes.clear();
    e->setFocus();
    QTest::keyClick(e, Qt::Key_X);
    QTest::keyClick(e, Qt::Key_Tab);
    Pump();
    // At least three, since more focus or key notifications may follow the three checked.
    ASSERT_GE(owner.notes.size(), 3u);
    EXPECT_EQ(owner.notes[0].ctrl.hdr.code, UINT(CtrlNotify::FocusGained));
    EXPECT_EQ(owner.notes[0].ctrl.tag, 0x66u);
    // The code is the upper-case key code, even though the edit holds the lower-case letter typed.
    EXPECT_EQ(owner.notes[1].ctrl.hdr.code, UINT('X'));
    EXPECT_EQ(owner.notes[1].ctrl.tag, 0x55u);
    EXPECT_EQ(owner.notes[2].ctrl.hdr.code, 9u);
    EXPECT_EQ(owner.notes[2].ctrl.tag, 0x55u);
    EXPECT_EQ(owner.Count(9), 1) << "with a key tag, Tab is reported once, with the tag";
    EXPECT_EQ(e->text(), "x");
}

TEST(ControlFactory, DoubleClickIsSentWhenEnabled)
{
    TestOwner owner;
    CControlFactory f;
    CGEdit* e = f.CreateEdit("abc", WS_VISIBLE, QRect(0, 0, 80, 20), &owner, 4, 0, 0, 0, -1);
    owner.show();
    QTest::mouseDClick(e, Qt::LeftButton);
    // Double clicks are not reported until EnableDblClkNotify turns them on.
    EXPECT_EQ(owner.Count(CtrlNotify::DoubleClick), 0);
    EXPECT_EQ(e->EnableDblClkNotify(1), 0);
    QTest::mouseDClick(e, Qt::LeftButton);
    ASSERT_EQ(owner.Count(CtrlNotify::DoubleClick), 1);
    // The notification's tag is the 1 passed to EnableDblClkNotify; it is counted without Pump, so
    // it is sent.
    EXPECT_EQ(owner.Last(CtrlNotify::DoubleClick)->ctrl.tag, 1u);
}
