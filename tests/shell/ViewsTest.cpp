// The child view base: control slots, and the keys and clicks of the controls turned into the
// view's own operations, driven headless with key events.
#include "FramesFixture.h"

#include "controls/CGButton.h"
#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "shell/CUtilWindows.h"
#include "session/CUtilBlocks.h"
#include "shell/KeyDescription.h"
#include "platform/KzMessageBox.h"
#include "core/WindowTypes.h"

#include <QKeyEvent>

namespace kzt_views_test {

namespace {

// Four fields that report their keys, one button and one static.
class FormView : public CMDIChildView {
public:
    // The window type and slot counts are set before any control exists. With these counts the
    // edits and the button share ids 0 to 4, so five controls are counted and id 5 is refused,
    // while the static has a slot of its own.
    FormView()
    {
        SetWindowType(WindowType::OrderWindow);
        SetSlotCounts(4, 1, 1);
    }
    // With a frame attached, the default placement is marked off; EscClosesTheTaskUnlessLocked
    // later overwrites byVisibleState with kStateOnLocked to test the locked case.
    void GetDefaultPlacement() override
    {
        if (m_pFrame)
            m_pFrame->Placement().byVisibleState = kStateOff;
    }
    // Submit and Validate only record, so the tests can see which keys reach them and for which
    // control id.
    void Submit() override { ++m_nSubmits; }
    void Validate(UINT id) override { m_Validated.push_back(int(id)); }
    // Records the id, then hands on to the base. The Enter test expects Submit to follow, and this
    // override never calls Submit itself.
    void OnEnterKey(UINT id, int value) override
    {
        m_EnterIds.push_back(int(id));
        CMDIChildView::OnEnterKey(id, value);
    }
    void OnControlKey(UINT id, UINT code, int) override { m_ControlKeys.push_back({int(id), int(code)}); }
    void OnStaticClickAt(int x, int y) override { m_Click = QPoint(x, y); ++m_nClicks; }
    // Counts the call, then runs the base close, which the Esc and hidden-view tests see hiding
    // the frame and setting the task's bFree to 1.
    void CloseTask() override
    {
        ++m_nCloses;
        CMDIChildView::CloseTask();
    }
    // Notes the index each save passes and answers with m_bSaves, so a test can make this window
    // refuse by setting it to FALSE.
    BOOL SaveSettings(int index) override
    {
        m_SavedAs.push_back(index);
        return m_bSaves;
    }

    // ASSERT_TRUE in a void helper returns only from Build, not from the calling test. Edits take
    // ids 0 to 3, the button takes 4, and the static goes to static slot 0.
    void Build()
    {
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(CreateEdit(QString(), WS_CHILD | WS_VISIBLE, QRect(10, 10 + 25 * i, 80, 20), this, i,
                                   CGEdit::KindAny, 1));
        ASSERT_TRUE(CreateButton(QStringLiteral("Submit"), WS_CHILD | WS_VISIBLE, QRect(100, 10, 60, 20), this, 4));
        ASSERT_TRUE(CreateStatic(QStringLiteral("Price"), WS_CHILD | WS_VISIBLE, QRect(100, 40, 60, 20), this, 0,
                                 0, 0xFFFFFF, 0));
    }
    // Gives null when slot n holds no edit, as qobject_cast does for the button at 4.
    CGEdit* Edit(int n) const { return qobject_cast<CGEdit*>(GetControl(n)); }

    // Counters and logs filled by the overrides above; the tests read them directly after pumping
    // events.
    int m_nSubmits = 0;
    int m_nCloses = 0;
    int m_nClicks = 0;
    QPoint m_Click;
    std::vector<int> m_Validated;
    std::vector<int> m_EnterIds;
    std::vector<std::pair<int, int>> m_ControlKeys;
    BOOL m_bSaves = TRUE;
    std::vector<int> m_SavedAs;
};

class ViewTest : public FrameTest {
protected:
    // m_Class is a member, so FormView is registered for OrderWindow before SetUp runs and
    // MakeFrame builds a FormView, which the static_cast relies on. Activating m_area gives focus
    // moves an active window to land in.
    void SetUp() override
    {
        FrameTest::SetUp();
        frame = MakeFrame(WindowType::OrderWindow);
        ASSERT_NE(frame, nullptr);
        view = static_cast<FormView*>(frame->GetCurrentView());
        view->Build();
        m_area.activateWindow();
        QApplication::setActiveWindow(&m_area);
    }
    // Delivers the controls' queued notifications.
    static void Deliver() { QCoreApplication::processEvents(); }
    QWidget* Focused() const { return QApplication::focusWidget(); }

    ScopedViewClass m_Class{WindowType::OrderWindow, "FormView", [] { return static_cast<CMDIChildView*>(new FormView); }};
    CMDIChild* frame = nullptr;
    FormView* view = nullptr;
};

} // namespace

TEST_F(ViewTest, SlotsRefuseOccupiedAndOutOfRange)
{
    EXPECT_EQ(view->GetControlCount(), 5);
    EXPECT_FALSE(view->CreateEdit(QString(), WS_CHILD, QRect(), view, 0)) << "slot 0 is taken";
    EXPECT_FALSE(view->CreateEdit(QString(), WS_CHILD, QRect(), view, 5)) << "slot count is 5";
    EXPECT_FALSE(view->CreateEdit(QString(), WS_CHILD, QRect(), view, -1));
    EXPECT_FALSE(view->CreateStatic(QString(), WS_CHILD, QRect(), view, 0, 0, 0, 1));
    // Only the six successful creations count (four edits, one button, one static); the four
    // refused calls above add nothing.
    EXPECT_EQ(view->GetControlFactory().CreatedCount(), 6);
    // Unknown ids give -1 from AddEditListItem and 0 from CompleteEditFromList.
    EXPECT_EQ(view->AddEditListItem(7, QStringLiteral("x"), 1), -1);
    EXPECT_EQ(view->CompleteEditFromList(9, QStringLiteral("x")), 0);
}

TEST_F(ViewTest, TabMovesOnAndWraps)
{
    // With field 2 disabled, Tab from field 1 goes to field 3, and from the button at 4 it wraps
    // round to field 0.
    view->Edit(2)->setEnabled(false);
    view->Edit(0)->setFocus();
    ASSERT_EQ(Focused(), view->Edit(0));
    SendKey(view->Edit(0), Qt::Key_Tab);
    // Focus moves through the controls' queued notifications, so each key is followed by Deliver
    // before focus is checked.
    Deliver();
    EXPECT_EQ(Focused(), view->Edit(1));
    SendKey(view->Edit(1), Qt::Key_Tab);
    Deliver();
    EXPECT_EQ(Focused(), view->Edit(3)) << "the disabled field is passed over";
    SendKey(view->Edit(3), Qt::Key_Tab);
    Deliver();
    EXPECT_EQ(Focused(), view->GetControl(4));
    // From the last control Tab wraps to the first enabled one.
    SendKey(view->GetControl(4), Qt::Key_Tab);
    Deliver();
    EXPECT_EQ(Focused(), view->Edit(0));
    // Shift+Tab from the first wraps to the last enabled visible control.
    SendKey(view->Edit(0), Qt::Key_Backtab, Qt::ShiftModifier);
    Deliver();
    EXPECT_EQ(Focused(), view->GetControl(4));
    SendKey(view->GetControl(4), Qt::Key_Backtab, Qt::ShiftModifier);
    Deliver();
    EXPECT_EQ(Focused(), view->Edit(3));
}

TEST_F(ViewTest, EnterSubmitsAndButtonsEnterToo)
{
    view->Edit(1)->setFocus();
    // Enter in field 1 records id 1; a click on the button at 4 takes the same route with id 4 and
    // submits a second time.
    SendKey(view->Edit(1), Qt::Key_Return);
    Deliver();
    EXPECT_EQ(view->m_nSubmits, 1);
    ASSERT_FALSE(view->m_EnterIds.empty());
    EXPECT_EQ(view->m_EnterIds.back(), 1);

    SendClick(view->GetControl(4));
    Deliver();
    EXPECT_EQ(view->m_nSubmits, 2);
    EXPECT_EQ(view->m_EnterIds.back(), 4);
}

TEST_F(ViewTest, LettersAndArrowsValidate)
{
    view->Edit(2)->setFocus();
    // A letter validates the field it was typed in; Down and Up each validate once more, giving
    // {2, 2}.
    SendKey(view->Edit(2), Qt::Key_A);
    Deliver();
    ASSERT_FALSE(view->m_Validated.empty());
    EXPECT_EQ(view->m_Validated.back(), 2);
    view->m_Validated.clear();
    SendKey(view->Edit(2), Qt::Key_Down);
    SendKey(view->Edit(2), Qt::Key_Up);
    Deliver();
    EXPECT_EQ(view->m_Validated, (std::vector<int>{2, 2}));
    // The fields carry a key tag, so each key also reaches OnControlKey.
    ASSERT_FALSE(view->m_ControlKeys.empty());
    EXPECT_EQ(view->m_ControlKeys.back(), std::make_pair(2, int(VK_UP)));
}

TEST_F(ViewTest, EscClosesTheTaskUnlessLocked)
{
    view->Edit(0)->setFocus();
    // An unlocked task closes on Esc: the frame hides and OrderWindow task 0 becomes free.
    SendKey(view->Edit(0), Qt::Key_Escape);
    Deliver();
    EXPECT_GE(view->m_nCloses, 1);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::OrderWindow, 0).bFree, 1);

    frame->SetTaskVisible(SW_SHOW);
    // After the task is shown again and marked kStateOnLocked, the same Esc does nothing.
    frame->Placement().byVisibleState = kStateOnLocked;
    const int closes = view->m_nCloses;
    view->Edit(0)->setFocus();
    SendKey(view->Edit(0), Qt::Key_Escape);
    Deliver();
    EXPECT_EQ(view->m_nCloses, closes) << "a locked task ignores Esc from its fields";
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(ViewTest, CloseTaskOnAHiddenViewOnlyFreesIt)
{
    // The frame is hidden while its task is still held (bFree 0); CloseTask only releases the slot
    // and leaves the frame hidden.
    frame->hide();
    ASSERT_EQ(gApp.GetTaskInfo(WindowType::OrderWindow, 0).bFree, 0);
    view->CloseTask();
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::OrderWindow, 0).bFree, 1);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(ViewTest, StaticClickReachesTheView)
{
    CGStatic* label = view->GetStatic(0);
    ASSERT_NE(label, nullptr);
    // The point is in the label's own coordinates and reaches OnStaticClickAt unchanged.
    SendClick(label, QPoint(7, 5));
    Deliver();
    EXPECT_EQ(view->m_nClicks, 1);
    EXPECT_EQ(view->m_Click, QPoint(7, 5));
}

TEST_F(ViewTest, NotificationsFromTheEscapeHelper)
{
    CUtilWindows util;
    // With a null second argument the helper still closes the view's task once; NotifyTopView
    // returns null because no frame has been activated.
    util.SendEscapeNotify(view, nullptr);
    EXPECT_EQ(view->m_nCloses, 1);
    EXPECT_EQ(util.NotifyTopView(27, nullptr), nullptr) << "no frame was activated";
}

TEST_F(ViewTest, OpenTaskMessageInitialisesTheView)
{
    frame->hide();
    view->hide();
    // Frame and view are hidden first so the message's effect shows: it returns TRUE and leaves
    // the view shown.
    EXPECT_EQ(kz::SendMessage(view->GetSafeHwnd(), WM_OPEN_TASK, 0, 0), TRUE);
    EXPECT_FALSE(view->isHidden());
}

TEST_F(ViewTest, OneRefusingWindowDoesNotStopTheOthersSaving)
{
    kz::MessageBoxRecorder boxes;
    // One refusing window makes SaveTaskSettings(2) return 1, list the view's class name in failed
    // and show one box naming it. Once the view saves again, the result is 0 and no box appears.
    view->m_bSaves = FALSE;
    CUtilWindows util;
    QStringList failed;
    EXPECT_EQ(util.SaveTaskSettings(2, &failed), 1);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(QStringLiteral("FormView")));
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("FormView")));
    view->m_bSaves = TRUE;
    boxes.clear();
    EXPECT_EQ(util.SaveTaskSettings(2), 0);
    EXPECT_TRUE(boxes.texts().empty());
}

// A view that notes the number each save gives it.
class PlaceView : public CMDIChildView {
public:
    // Always accepts and keeps the index it is given, so the places of two frames of one kind can
    // be compared.
    BOOL SaveSettings(int index) override
    {
        m_SavedAs.push_back(index);
        return TRUE;
    }
    std::vector<int> m_SavedAs;
};

TEST_F(ViewTest, OnlyALogOffThatKeepsTheSettingsSavesAndEachViewLearnsItsPlace)
{
    // Adds two MBP frames with PlaceView views beside the fixture's OrderWindow frame. Places are
    // counted per window kind, so the second MBP view gets 1 while FormView, alone of its kind,
    // gets 0.
    ScopedViewClass places{WindowType::MBP, "PlaceView", [] { return static_cast<CMDIChildView*>(new PlaceView); }};
    CMDIChild* first = MakeFrame(WindowType::MBP);
    CMDIChild* second = MakeFrame(WindowType::MBP);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto* one = static_cast<PlaceView*>(first->GetCurrentView());
    auto* two = static_cast<PlaceView*>(second->GetCurrentView());
    CUtilWindows util;
    // Modes 3, 5, 0 and 7 call no SaveSettings at all; modes 1, 2, 4 and 6 each call it once per
    // view, so every view ends with four entries.
    for (const int mode : {3, 5, 0, 7})
        EXPECT_EQ(util.SaveTaskSettings(mode), 0) << mode;
    EXPECT_TRUE(one->m_SavedAs.empty());
    EXPECT_TRUE(view->m_SavedAs.empty());
    for (const int mode : {1, 2, 4, 6})
        EXPECT_EQ(util.SaveTaskSettings(mode), 0) << mode;
    // The number a view puts into its settings value's name is its place among its kind.
    EXPECT_EQ(one->m_SavedAs, std::vector<int>(4, 0));
    EXPECT_EQ(two->m_SavedAs, std::vector<int>(4, 1));
    EXPECT_EQ(view->m_SavedAs, std::vector<int>(4, 0));
    // The two extra frames are destroyed before places goes out of scope at the end of the test.
    first->DestroyWindow();
    second->DestroyWindow();
}

TEST(KeyDescriptionTest, KeypadEnterAndCtrlSides)
{
    // The Ctrl side is remembered between events, so it is reset at the start and again at the end
    // so other tests are not affected.
    KzKeyDescription::ResetCtrlSide();
    QKeyEvent mainEnter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent padEnter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(KzKeyDescription::FromKeyEvent(mainEnter).IsMainEnter());
    EXPECT_TRUE(KzKeyDescription::FromKeyEvent(padEnter).IsKeypadEnter());

    // Pressing Ctrl with the right-Ctrl scan code marks the right side; a following Ctrl+F with
    // its own scan code 41 still reports bRightCtrl from that remembered side.
    QKeyEvent rightCtrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, KzKeyDescription::kScanRightCtrl, 0, 0);
    EXPECT_TRUE(KzKeyDescription::FromKeyEvent(rightCtrl).bRightCtrl);
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, 41, 0, 0);
    const KzKeyDescription f = KzKeyDescription::FromKeyEvent(ctrlF);
    EXPECT_TRUE(f.bCtrl);
    EXPECT_TRUE(f.bRightCtrl);
    EXPECT_EQ(f.nVirtKey, 'F');
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, KzKeyDescription::kScanRightCtrl, 0, 0);
    // The release and the left-Ctrl press are fed only for their effect on the remembered side;
    // afterwards Ctrl+F reports the left side.
    KzKeyDescription::FromKeyEvent(release);
    QKeyEvent leftCtrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, KzKeyDescription::kScanLeftCtrl, 0, 0);
    KzKeyDescription::FromKeyEvent(leftCtrl);
    EXPECT_FALSE(KzKeyDescription::FromKeyEvent(ctrlF).bRightCtrl);

    // The same Qt::Key_Plus maps to VK_ADD with KeypadModifier and to VK_OEM_PLUS from the main
    // keyboard.
    QKeyEvent padPlus(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
    QKeyEvent mainPlus(QEvent::KeyPress, Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_EQ(KzKeyDescription::FromKeyEvent(padPlus).nVirtKey, VK_ADD);
    EXPECT_EQ(KzKeyDescription::FromKeyEvent(mainPlus).nVirtKey, VK_OEM_PLUS);
    KzKeyDescription::ResetCtrlSide();
}

} // namespace kzt_views_test
