// The MDI child frame: tabs of views, in-place renaming, the placement record, hiding instead of
// closing, the move/resize rules and the size limits.
#include "FramesFixture.h"

#include "platform/KzMessageBox.h"
#include "shell/PlacementRecord.h"
#include "core/WindowTypes.h"
#include "platform/KzWindowMessages.h"

#include <QLineEdit>
#include <QTabBar>

#include <cstring>

namespace kzt_frames_test {

namespace {

// A view that may be saved and restored (window id not -1) and that can refuse a caption.
class SavedView : public CMDIChildView {
public:
    // The view reports the type that FrameTabTest registers it under, so the frames and registry
    // entries these tests create for MktInq hold SavedView objects.
    SavedView() { SetWindowType(WindowType::MktInq); }
    // Any id other than -1 makes the frame savable; FrameCreatesAndRegistersItsView expects the
    // frame's own GetWindowId to return this same 1100, so the frame takes it from its view.
    int GetWindowId() override { return 1100; }
    // The default placement sets only the visible state, and only when the view already has a
    // frame; m_pFrame is checked before Placement is reached through it.
    void GetDefaultPlacement() override
    {
        if (m_pFrame)
            m_pFrame->Placement().byVisibleState = kStateOff;
    }
    // Refusing one exact text lets RenamingATab reach the branch where the view itself rejects a
    // title that passed the frame's own checks.
    BOOL SetCaption(const QString& text) override
    {
        // Returning FALSE without calling the base leaves the caption unchanged; the rename then
        // shows the "Couldn't set the title to the pane!" box and keeps the editor open.
        if (text == QLatin1String("Refused"))
            return FALSE;
        return CMDIChildView::SetCaption(text);
    }
};

// The member is built after FrameTest's constructor, before gtest calls SetUp, and destroyed after
// TearDown, so SavedView is registered for every frame a test makes and the earlier class is
// restored afterwards.
class FrameTabTest : public FrameTest {
protected:
    // A lambda without captures converts to the plain function pointer ScopedViewClass takes; the
    // static_cast makes its return type CMDIChildView* to match that pointer.
    ScopedViewClass m_Class{WindowType::MktInq, "SavedView", [] { return static_cast<CMDIChildView*>(new SavedView); }};
};

} // namespace

// Each field gets a distinct value so the test can find it at a fixed byte offset and then check
// that decoding gives back the same struct.
TEST(PlacementRecordTest, LayoutIsTheStoredBytes)
{
    PLACEMENT_RECORD r;
    r.left = 1;
    r.top = -2;
    // Four different bytes show the byte order: 0x04 must come first at offset 8 and 0x01 last at
    // offset 11.
    r.right = 0x01020304;
    r.bottom = 4;
    r.nMaxHeight = 0x0A0B0C0D;
    r.byMoveMode = 0x2B;
    r.byOrderLevel = 0x2D;
    r.byTabState = 3;
    r.byCaptionState = 2;
    r.dwDefaultValue = 1;
    r.byTitleLimit = 40;
    r.bySelectedTab = 255;
    // The encoding is the fixed part followed by the title and its terminating zero.
    const QByteArray bytes = kz::EncodePlacement(r, QStringLiteral("Watch"));
    // 60 fixed bytes plus the five characters of "Watch" plus one zero gives 66.
    ASSERT_EQ(bytes.size(), 60 + 5 + 1);
    // Reading as unsigned char lets bytes such as 0xFE and 255 compare equal to their values
    // without sign extension.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[4], 0xFE);   // -2, little-endian
    EXPECT_EQ(b[8], 0x04);
    EXPECT_EQ(b[11], 0x01);
    // Only the low byte of nMaxHeight is checked, which places the field at offset 28 in
    // little-endian order.
    EXPECT_EQ(b[28], 0x0D);
    // The single-byte fields sit at odd offsets 43, 45, 47 and 51; the checks pin each one, so
    // moving a field breaks stored records.
    EXPECT_EQ(b[43], 0x2B);
    EXPECT_EQ(b[45], 0x2D);
    EXPECT_EQ(b[47], 3);
    EXPECT_EQ(b[51], 2);
    // dwDefaultValue is 1, so its low byte at 52 is 1 in little-endian order.
    EXPECT_EQ(b[52], 1);
    EXPECT_EQ(b[56], 40);
    EXPECT_EQ(b[57], 255);
    // Comparing 6 bytes covers the title and the zero that ends it.
    EXPECT_EQ(std::memcmp(b + 60, "Watch", 6), 0);

    PLACEMENT_RECORD back;
    QString title;
    ASSERT_TRUE(kz::DecodePlacement(bytes.constData(), std::size_t(bytes.size()), &back, &title));
    // The whole struct is compared byte by byte, so a field the decoder skips or reads from the
    // wrong offset fails here.
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    EXPECT_EQ(title, QStringLiteral("Watch"));
}

TEST(PlacementRecordTest, ShortOrUnterminatedDataIsBounded)
{
    PLACEMENT_RECORD r;
    QString title = QStringLiteral("untouched");
    // 59 bytes is one short of the 60-byte fixed part, so decoding must fail.
    char shortData[59] = {};
    EXPECT_FALSE(kz::DecodePlacement(shortData, sizeof shortData, &r, &title));
    // A failed decode writes nothing to the title.
    EXPECT_EQ(title, QStringLiteral("untouched"));

    // A title without its zero ends with the data, not beyond it.
    QByteArray data(60, '\0');
    // The three title bytes have no zero after them; the decoder must stop at the end of the given
    // size.
    data.append("ABC");
    ASSERT_TRUE(kz::DecodePlacement(data.constData(), std::size_t(data.size()), &r, &title));
    EXPECT_EQ(title, QStringLiteral("ABC"));

    // And never runs longer than a title may be.
    QByteArray longData(60, '\0');
    // 400 characters with no zero must be cut to kMaxTitleLength.
    longData.append(QByteArray(400, 'x'));
    ASSERT_TRUE(kz::DecodePlacement(longData.constData(), std::size_t(longData.size()), &r, &title));
    EXPECT_EQ(title.size(), kz::kMaxTitleLength);
}

// The state byte's values are: 0 off, 1 on, 2 off and locked, 3 on and locked; a value outside
// these, such as 200, counts as neither on nor locked.
TEST(PlacementRecordTest, FourStateBytes)
{
    EXPECT_FALSE(IsStateOn(0));
    EXPECT_TRUE(IsStateOn(1));
    EXPECT_FALSE(IsStateOn(2));
    EXPECT_TRUE(IsStateOn(3));
    EXPECT_FALSE(IsStateLocked(1));
    EXPECT_TRUE(IsStateLocked(2));
    EXPECT_TRUE(IsStateLocked(3));
    EXPECT_FALSE(IsStateOn(200));
    EXPECT_FALSE(IsStateLocked(200));
}

TEST_F(FrameTabTest, FrameCreatesAndRegistersItsView)
{
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    ASSERT_NE(frame, nullptr);
    // With the default registry the type has exactly one entry after a single frame is made.
    ASSERT_EQ(gApp.GetTaskCount(WindowType::MktInq), 1);
    CMDIChildView* view = ViewAt(WindowType::MktInq, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame->GetCurrentView(), view);
    EXPECT_EQ(view->GetParentFrame(), frame);
    EXPECT_EQ(frame->GetWindowId(), 1100);
    // The create info records the frame's own handle in hFrameWnd.
    EXPECT_EQ(frame->GetCreateInfo()->hFrameWnd, frame->GetSafeHwnd());
    EXPECT_TRUE(frame->isVisible());
    // A frame starts without a caption.
    EXPECT_FALSE(frame->HasCaption());
    // The registry entry records the thread that made the frame.
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MktInq, 0).dwThreadId, kz::GetCurrentThreadId());
}

TEST_F(FrameTabTest, RegistryFullRefusesTheFrame)
{
    ASSERT_NE(MakeFrame(WindowType::MktInq), nullptr);
    // Type 11 has one slot: a second frame must not write past it.
    EXPECT_EQ(MakeFrame(WindowType::MktInq), nullptr);
    // The count stays at one, so the refused frame left no entry behind.
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MktInq), 1);
}

TEST_F(FrameTabTest, TabsHoldFurtherViewsOfTheSameClass)
{
    // Both the limit and the registry list for the type grow to three; AddView stops when the list
    // is full.
    gApp.m_nTaskLimit[WindowType::MktInq] = 3;
    gApp.m_WindowRegistry[WindowType::MktInq].resize(3);
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    ASSERT_NE(frame, nullptr);
    // AddView needs the tab strip that ShowTabs creates.
    EXPECT_FALSE(frame->AddView(TRUE)) << "no tab strip yet";
    const int heightBefore = frame->height();
    const QSize viewBefore = frame->GetCurrentView()->size();
    ASSERT_TRUE(frame->ShowTabs());
    // Showing tabs grows the frame by kTabBand instead of shrinking the view.
    EXPECT_EQ(frame->height(), heightBefore + CMDIChild::kTabBand);
    EXPECT_EQ(frame->GetCurrentView()->size(), viewBefore) << "the view keeps its size";
    EXPECT_EQ(frame->GetTabText(0), QStringLiteral("View 1"));
    // AddView(TRUE) selects the new tab and AddView(FALSE) does not: after both, tab 1 is
    // selected.
    ASSERT_TRUE(frame->AddView(TRUE));
    ASSERT_TRUE(frame->AddView(FALSE));
    EXPECT_FALSE(frame->AddView(FALSE)) << "the type's list is full";
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MktInq), 3);
    EXPECT_EQ(frame->GetTabCount(), 3);
    EXPECT_EQ(frame->GetTabText(1), QStringLiteral("View 2"));
    EXPECT_EQ(frame->GetSelectedTab(), 1);
    EXPECT_EQ(frame->GetCurrentView(), ViewAt(WindowType::MktInq, 1));
    EXPECT_EQ(frame->GetTabView(2), ViewAt(WindowType::MktInq, 2));
    // An index past the last tab gives a null view and the id -1.
    EXPECT_EQ(frame->GetTabView(3), nullptr);
    EXPECT_EQ(frame->GetTabViewId(3), -1);

    // Tab n selects; n equal to the count is no tab.
    EXPECT_EQ(frame->ActivateTab(3), -1);
    // ActivateTab returns the tab that was selected before, here 1.
    EXPECT_EQ(frame->ActivateTab(2), 1);
    EXPECT_EQ(frame->GetCurrentView(), ViewAt(WindowType::MktInq, 2));
    // Only the selected tab's view is visible; the one it replaced is hidden.
    EXPECT_TRUE(frame->GetCurrentView()->isVisible());
    EXPECT_FALSE(ViewAt(WindowType::MktInq, 1)->isVisible());

    // From tab 2 of three, a step of 1 with FALSE stays at 2 and with TRUE goes round to 0; from 0
    // a step of -1 with TRUE goes round to 2; a step of 2 gives -1.
    EXPECT_EQ(frame->StepTab(1, FALSE), 2);
    EXPECT_EQ(frame->StepTab(1, TRUE), 0);
    EXPECT_EQ(frame->StepTab(-1, TRUE), 2);
    EXPECT_EQ(frame->StepTab(2, TRUE), -1);
}

TEST_F(FrameTabTest, RemovingTabs)
{
    gApp.m_nTaskLimit[WindowType::MktInq] = 3;
    gApp.m_WindowRegistry[WindowType::MktInq].resize(3);
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    frame->ShowTabs();
    frame->AddView(FALSE);
    frame->AddView(FALSE);
    CMDIChildView* first = ViewAt(WindowType::MktInq, 0);
    CMDIChildView* third = ViewAt(WindowType::MktInq, 2);
    // AddView(FALSE) twice leaves the first tab selected.
    ASSERT_EQ(frame->GetSelectedTab(), 0);

    // Removing the selected tab 0 selects tab 1.
    EXPECT_TRUE(frame->RemoveTab(first->GetViewId(), TRUE));
    EXPECT_EQ(frame->GetTabCount(), 2);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MktInq), 2);
    // The registry closes the gap: the former entry 1 moves to index 0 and becomes the current
    // view.
    EXPECT_EQ(frame->GetCurrentView(), ViewAt(WindowType::MktInq, 0));
    EXPECT_EQ(ViewAt(WindowType::MktInq, 1), third) << "later entries move down";

    // The context menu's Remove names the tab by index, not by view id.
    frame->SetContextTab(1);
    // Tab 1's view id must differ from 1, so a command that treated the index as an id would
    // remove the wrong tab or none.
    ASSERT_NE(frame->GetTabViewId(1), 1);
    // The command removes the context tab and then clears the context index to -1.
    frame->OnCmdMsg(ID_TAB_REMOVE);
    EXPECT_EQ(frame->GetTabCount(), 1);
    EXPECT_EQ(frame->GetContextTab(), -1);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MktInq), 1);
    // The view left is not the third, so the tab at index 1 was the one removed.
    EXPECT_NE(ViewAt(WindowType::MktInq, 0), third);

    // The last tab is never destroyed.
    EXPECT_FALSE(frame->RemoveTab(frame->GetTabViewId(0), TRUE));
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MktInq), 1);
}

// A locked tab state refuses whichever change it locks: kStateOffLocked stops showing,
// kStateOnLocked stops hiding.
TEST_F(FrameTabTest, LockedTabStatesRefuse)
{
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    frame->Placement().byTabState = kStateOffLocked;
    EXPECT_FALSE(frame->ShowTabs());
    frame->Placement().byTabState = kStateOff;
    ASSERT_TRUE(frame->ShowTabs());
    EXPECT_TRUE(frame->AreTabsShown());
    frame->Placement().byTabState = kStateOnLocked;
    EXPECT_FALSE(frame->HideTabs(FALSE));
    frame->Placement().byTabState = kStateOn;
    const int height = frame->height();
    EXPECT_TRUE(frame->HideTabs(FALSE));
    // Hiding takes the tab band back off the frame's height.
    EXPECT_EQ(frame->height(), height - CMDIChild::kTabBand);
    // After hiding, both the strip's visibility and the shown flag are false.
    EXPECT_FALSE(frame->AreTabsVisible());
    EXPECT_FALSE(frame->AreTabsShown());
}

TEST_F(FrameTabTest, VerticalNumberedTabs)
{
    gApp.m_nTaskLimit[WindowType::MktInq] = 2;
    gApp.m_WindowRegistry[WindowType::MktInq].resize(2);
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    // Before the strip exists the call returns FALSE, yet the strip that ShowTabs builds is
    // vertical.
    EXPECT_FALSE(frame->SetVerticalTabs(TRUE));
    const int width = frame->width();
    frame->ShowTabs();
    // Once the strip exists, asking for horizontal tabs returns TRUE and leaves them vertical.
    EXPECT_TRUE(frame->SetVerticalTabs(FALSE)) << "fixed once the strip exists";
    EXPECT_TRUE(frame->HasVerticalTabs());
    frame->AddView(FALSE);
    // Vertical tabs are numbered, and the view's caption carries the same number.
    EXPECT_EQ(frame->GetTabText(0), QStringLiteral("1"));
    EXPECT_EQ(frame->GetTabText(1), QStringLiteral("2"));
    EXPECT_EQ(frame->GetCurrentView()->GetCaption(), QStringLiteral("1"));
    // A vertical strip widens the frame by kVerticalBand, and RoundedEast places it on the right
    // side.
    EXPECT_EQ(frame->width(), width + CMDIChild::kVerticalBand);
    EXPECT_EQ(frame->GetTabStrip()->shape(), QTabBar::RoundedEast);
}

TEST_F(FrameTabTest, RenamingATab)
{
    // The recorder collects message box texts, so each refused title can be checked by the exact
    // box it produced.
    kz::MessageBoxRecorder boxes;
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    frame->ShowTabs();
    // -2 is accepted and opens the editor on the selected tab, the only tab here.
    ASSERT_TRUE(frame->StartTabRename(-2));
    QLineEdit* editor = frame->GetTitleEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("View 1"));
    // While an editor is open a second rename is refused.
    EXPECT_FALSE(frame->StartTabRename(0)) << "one rename at a time";

    struct Case { const char* typed; const char* message; };
    // Blank text and the characters comma, colon and semicolon are checked by the frame; "Refused"
    // passes those checks and fails in SavedView::SetCaption.
    const Case refused[] = {
        {"   ", "Cannot set a blank title!"},
        {"Kesta:50", "The title cannot contain any of the following characters:\n\t,  :  ;"},
        {"a,b", "The title cannot contain any of the following characters:\n\t,  :  ;"},
        {"x;y", "The title cannot contain any of the following characters:\n\t,  :  ;"},
        {"Refused", "Couldn't set the title to the pane!"},
    };
    for (const Case& c : refused) {
        boxes.clear();
        editor->setText(QString::fromLatin1(c.typed));
        SendKey(editor, Qt::Key_Return);
        // Each refused text gives exactly one box, and edit mode stays 2 with the same editor.
        ASSERT_EQ(boxes.texts().size(), 1u) << c.typed;
        EXPECT_EQ(boxes.texts()[0], QString::fromLatin1(c.message));
        EXPECT_EQ(frame->GetEditMode(), 2) << "the editor stays open";
        EXPECT_EQ(frame->GetTitleEditor(), editor);
    }

    boxes.clear();
    // The surrounding spaces are trimmed, and the ampersand is doubled in the tab text and
    // caption, which Qt shows as one literal ampersand.
    editor->setText(QStringLiteral(" Banks & Finance "));
    SendKey(editor, Qt::Key_Return);
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(frame->GetEditMode(), 0);
    EXPECT_EQ(frame->GetTitleEditor(), nullptr);
    EXPECT_EQ(frame->GetTabText(0), QStringLiteral("Banks && Finance"));
    EXPECT_EQ(frame->GetCurrentView()->GetCaption(), QStringLiteral("Banks && Finance"));

    // Escape cancels and keeps the title; the editor shows the ampersand once.
    ASSERT_TRUE(frame->StartTabRename(0));
    // The editor undoes the doubling, so the user edits the text as shown.
    EXPECT_EQ(frame->GetTitleEditor()->text(), QStringLiteral("Banks & Finance"));
    frame->GetTitleEditor()->setText(QStringLiteral("Other"));
    // Escape ends editing as mode 0 without applying the typed "Other".
    SendKey(frame->GetTitleEditor(), Qt::Key_Escape);
    EXPECT_EQ(frame->GetEditMode(), 0);
    EXPECT_EQ(frame->GetTabText(0), QStringLiteral("Banks && Finance"));
}

TEST_F(FrameTabTest, RenameEditorTakesAtMostFiftyCharacters)
{
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    frame->ShowTabs();
    // Setting 80 characters straight on the strip gives a tab text longer than a rename allows.
    frame->GetTabStrip()->setTabText(0, QString(80, QLatin1Char('W')));
    ASSERT_TRUE(frame->StartTabRename(0));
    // The editor's text is cut to kMaxTabText and its length limit is set to the same.
    EXPECT_EQ(frame->GetTitleEditor()->text().size(), CMDIChild::kMaxTabText);
    EXPECT_EQ(frame->GetTitleEditor()->maxLength(), CMDIChild::kMaxTabText);
    // Ending the rename frees the editor, so the next StartTabRename is allowed.
    frame->EndTabRename(FALSE);

    // A nonzero byTitleLimit replaces the default editor limit, here 12.
    frame->Placement().byTitleLimit = 12;
    ASSERT_TRUE(frame->StartTabRename(0));
    EXPECT_EQ(frame->GetTitleEditor()->maxLength(), 12);
}

TEST_F(FrameTabTest, SystemCloseDoesNothingFileCloseDestroys)
{
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    QPointer<CMDIChild> guard(frame);
    // The window system's close is ignored: close returns false, and the frame stays visible and
    // registered.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MktInq), 1);

    // ID_FILE_CLOSE removes the registry entry at once but deletes the frame later, so the
    // QPointer is only null after the deferred deletes are run.
    frame->OnCmdMsg(ID_FILE_CLOSE);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MktInq), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FrameTabTest, HiddenTaskIsHandedOutAgain)
{
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    CMDIChildView* view = frame->GetCurrentView();
    view->setFocus();
    // Escape in the view hides the frame and marks the registry entry free instead of removing it.
    SendKey(view, Qt::Key_Escape);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MktInq, 0).bFree, 1);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MktInq), 1) << "hidden, not destroyed";

    // OpenTask gives back the hidden view and clears its free mark; SetTaskVisible then shows the
    // frame again.
    EXPECT_EQ(gApp.OpenTask(WindowType::MktInq, 1), view);
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MktInq, 0).bFree, 0);
    frame->SetTaskVisible(SW_SHOW);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MktInq, 0).bFree, 0);
}

TEST_F(FrameTabTest, VisibilityStatesLockTheFrame)
{
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    // kStateOnLocked ignores both SW_HIDE and the view's Escape, so the entry is never marked
    // free.
    frame->Placement().byVisibleState = kStateOnLocked;
    frame->SetTaskVisible(SW_HIDE);
    EXPECT_TRUE(frame->isVisible());
    // Esc does not close a task whose frame is on and locked.
    SendKey(frame->GetCurrentView(), Qt::Key_Escape);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MktInq, 0).bFree, 0);

    // kStateOffLocked ignores SW_SHOW, so a hidden frame stays hidden.
    frame->Placement().byVisibleState = kStateOffLocked;
    frame->hide();
    frame->SetTaskVisible(SW_SHOW);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(FrameTabTest, FrameWithoutWindowIdIsNotSaved)
{
    CMDIChild* frame = MakeFrame(WindowType::CMTicker);   // a stand-in view: window id -1
    ASSERT_NE(frame, nullptr);
    // A value set before restoring shows whether the restore wrote anything into the placement.
    frame->Placement().nMinWidth = 7;
    // With window id -1 the frame saves nothing, and RestorePlacement leaves both geometry and
    // placement as they were.
    EXPECT_FALSE(frame->SavePlacement());
    PLACEMENT_RECORD r;
    r.left = 5, r.top = 5, r.right = 105, r.bottom = 105;
    const QRect before = frame->geometry();
    const QByteArray bytes = kz::EncodePlacement(r, QStringLiteral("T"));
    frame->RestorePlacement(bytes.constData(), std::size_t(bytes.size()));
    EXPECT_EQ(frame->geometry(), before);
    EXPECT_EQ(frame->Placement().nMinWidth, 7);
}

TEST_F(FrameTabTest, SaveMeasuresWithoutCaptionAndPutsItBack)
{
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    // Saving takes the caption off to measure the client area and then puts it back, so caption
    // and window rectangle are unchanged afterwards.
    frame->SetCaptionVisible(true);
    ASSERT_TRUE(frame->HasCaption());
    // The view's origin in global coordinates with the frame's client size gives the rectangle the
    // save should store.
    const QRect client(frame->GetCurrentView()->mapToGlobal(QPoint(0, 0)), frame->GetClientRect().size());
    const QRect withCaption = frame->GetWindowRect();
    ASSERT_TRUE(frame->SavePlacement());
    EXPECT_TRUE(frame->HasCaption());
    EXPECT_EQ(frame->GetWindowRect(), withCaption);
    EXPECT_EQ(frame->Placement().byCaptionState, kStateOn);
    // Without a menu and toolbar the stored rectangle is as if they were shown.
    const int shift = ScreenMetrics::Get().cyMenu;
    EXPECT_EQ(frame->Placement().left, client.left());
    EXPECT_EQ(frame->Placement().top, client.top() + shift);
    EXPECT_EQ(frame->Placement().right - frame->Placement().left, client.width());
    EXPECT_EQ(frame->Placement().bottom - frame->Placement().top, client.height());
    // A frame without tabs stores kStateOff and kNoSelectedTab.
    EXPECT_EQ(frame->Placement().byTabState, kStateOff);
    EXPECT_EQ(frame->Placement().bySelectedTab, kNoSelectedTab);
}

TEST_F(FrameTabTest, SaveAndRestoreRoundTrip)
{
    // With menu and toolbar on, the save stores the rectangle without the shift that applies when
    // they are off.
    m_host.m_bMenu = true;
    m_host.m_bToolbar = true;
    CMDIChild* frame = MakeFrame(WindowType::MktInq, WS_CHILD | WS_VISIBLE, QRect(40, 30, 320, 180));
    frame->setWindowTitle(QStringLiteral("Inquiry A"));
    frame->ShowTabs();
    ASSERT_TRUE(frame->SavePlacement());
    // The record is encoded with the title, so the restore must bring back geometry, tabs and
    // title from the bytes alone.
    const QByteArray stored = kz::EncodePlacement(frame->Placement(), frame->GetTitle());
    const QRect saved = frame->geometry();

    // Hiding tabs and changing geometry and title make sure every restored value comes from the
    // record.
    frame->HideTabs(FALSE);
    frame->setGeometry(200, 200, 100, 100);
    frame->setWindowTitle(QString());
    frame->RestorePlacement(stored.constData(), std::size_t(stored.size()));
    EXPECT_EQ(frame->geometry().topLeft(), saved.topLeft());
    EXPECT_EQ(frame->geometry().size(), saved.size());
    EXPECT_TRUE(frame->AreTabsVisible());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Inquiry A"));
}

TEST_F(FrameTabTest, RestoredRectangleOffTheClientAreaTakesTheDefault)
{
    m_host.m_bMenu = true;
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    // Records hold screen coordinates, so the test builds them from the host's client origin.
    const QPoint origin = m_host.ClientToScreen(QPoint(0, 0));
    const QRect client = m_host.GetClientRect();

    // Overlapping the client area by one pixel: used as it is.
    PLACEMENT_RECORD r;
    // The left edge sits one pixel inside the client's right edge, so the rectangle still overlaps
    // and is used unchanged.
    r.left = origin.x() + client.width() - 1;
    r.top = origin.y() + 10;
    r.right = r.left + 200;
    r.bottom = r.top + 100;
    QByteArray bytes = kz::EncodePlacement(r, QString());
    frame->RestorePlacement(bytes.constData(), std::size_t(bytes.size()));
    EXPECT_EQ(frame->Placement().left, r.left);
    // The frame is placed in area coordinates: the screen position less the client origin gives
    // (client.width() - 1, 10).
    EXPECT_EQ(frame->geometry().topLeft(), QPoint(client.width() - 1, 10));

    // Wholly right of it: the default rectangle of market inquiry (type 11).
    r.left = origin.x() + client.width();
    r.right = r.left + 200;
    bytes = kz::EncodePlacement(r, QString());
    frame->RestorePlacement(bytes.constData(), std::size_t(bytes.size()));
    // The whole record is replaced by the type's default rectangle; its right edge is the screen
    // width of 1024 that SetUp sets.
    EXPECT_EQ(frame->Placement().left, 0);
    EXPECT_EQ(frame->Placement().top, 340);
    EXPECT_EQ(frame->Placement().right, 1024);
    EXPECT_EQ(frame->Placement().bottom, 340 + 165 + 5);
}

TEST_F(FrameTabTest, DefaultRectanglesFollowTheScreen)
{
    SetScreen(1920, 1080);
    // The factors scale default rectangles given for an 800 by 600 screen to the 1920 by 1080 one
    // set here.
    gApp.m_fXFactor = 1920.0f / 800.0f;
    gApp.m_fYFactor = 1080.0f / 600.0f;
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    EXPECT_EQ(frame->GetDefaultRect(WindowType::CMTicker), QRect(QPoint(0, 72), QSize(1920, 23)));
    // The full message window's height subtracts 26, the caption height that SetScreen uses by
    // default.
    EXPECT_EQ(frame->GetDefaultRect(WindowType::FullMessageWindow), QRect(QPoint(0, 0), QSize(1920, 1080 - 26 - 36)));
    // 272 * 1.8 = 489.6 -> 489; 1920 - 398 * 2.4 = 964.8 -> 1920 - 955
    EXPECT_EQ(frame->GetDefaultRect(WindowType::MBP), QRect(QPoint(0, 489), QSize(1920 - 955, 208)));
    EXPECT_EQ(frame->GetDefaultRect(WindowType::SnapQuote), QRect(QPoint(2, 286), QSize(1920 - 18 - 2, 24)));
    // An unknown type gets an empty rectangle.
    EXPECT_EQ(frame->GetDefaultRect(99), QRect(0, 0, 0, 0));
}

TEST_F(FrameTabTest, RestoreScalesByWindowType)
{
    // Theme factors scale restored records by window type, separate from the screen factors.
    gApp.m_fThemeXFactor = 2.0f;
    gApp.m_fThemeYFactor = 1.5f;
    CMDIChild* frame = MakeFrame(WindowType::MktInq);   // type 11: right by x, top by y with the height kept
    PLACEMENT_RECORD r;
    r.left = 10, r.top = 100, r.right = 210, r.bottom = 150;
    const QByteArray bytes = kz::EncodePlacement(r, QString());
    frame->RestorePlacement(bytes.constData(), std::size_t(bytes.size()));
    // Left stays 10, right becomes 210 * 2 = 420, top becomes 100 * 1.5 = 150, and bottom keeps
    // the height of 50, giving 200.
    EXPECT_EQ(frame->Placement().left, 10);
    EXPECT_EQ(frame->Placement().right, 420);
    EXPECT_EQ(frame->Placement().top, 150);
    EXPECT_EQ(frame->Placement().bottom, 200);
}

TEST_F(FrameTabTest, ResizeEdgeAndMoveModes)
{
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    using F = CMDIChild;
    // Each row gives resize mode, move mode and caption state, then the hit area, whether a button
    // is down, whether Ctrl+Shift is held, and the area the frame must report.
    struct Case { u8 resize, move, caption; int hit; bool button, ctrlShift; int expected; };
    // The rows show: resize 0 turns every edge into client, 1 keeps only the right edge, 2 only
    // the bottom, 3 all; move mode 0 drops a caption drag while a button is down; move 1 keeps the
    // top edge only with a caption; move 2 turns the client into caption with Ctrl+Shift.
    const Case cases[] = {
        {0, 3, 0, F::HTLEFT, false, false, F::HTCLIENT},
        {0, 3, 0, F::HTBOTTOMRIGHT, false, false, F::HTCLIENT},
        {1, 3, 0, F::HTRIGHT, false, false, F::HTRIGHT},
        {1, 3, 0, F::HTBOTTOM, false, false, F::HTCLIENT},
        {2, 3, 0, F::HTBOTTOM, false, false, F::HTBOTTOM},
        {2, 3, 0, F::HTLEFT, false, false, F::HTCLIENT},
        {3, 0, 1, F::HTCAPTION, true, false, F::HTCLIENT},
        {3, 0, 1, F::HTCAPTION, false, false, F::HTCAPTION},
        {3, 0, 1, F::HTBOTTOMRIGHT, true, false, F::HTBOTTOMRIGHT},
        {3, 1, 0, F::HTTOP, false, false, F::HTCLIENT},
        {3, 1, 1, F::HTTOP, false, false, F::HTTOP},
        {3, 2, 0, F::HTCLIENT, true, true, F::HTCAPTION},
        {3, 2, 0, F::HTCLIENT, true, false, F::HTCLIENT},
    };
    for (const Case& c : cases) {
        frame->Placement().byResizeMode = c.resize;
        frame->Placement().byMoveMode = c.move;
        frame->Placement().byCaptionState = c.caption;
        // The message prints the modes and hit value, so a failing row can be identified.
        EXPECT_EQ(frame->ApplyHitRules(c.hit, c.button, c.ctrlShift), c.expected)
            << int(c.resize) << "/" << int(c.move) << " hit " << c.hit;
    }
}

TEST_F(FrameTabTest, SizingStopsAtTheLimits)
{
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    PLACEMENT_RECORD& p = frame->Placement();
    // A maximum height of 0 means no limit. Worked case: the left drag asks for 150 to 200, 50
    // wide, under the minimum of 100, so left stops at 200 - 100 = 100; the top drag gives 90 to
    // 100, so top stops at 100 - 50 = 50.
    p.nMinWidth = 100, p.nMaxWidth = 400, p.nMinHeight = 50, p.nMaxHeight = 0;
    // Dragging the left edge too far in: the left edge stops, the right stays.
    EXPECT_EQ(frame->OnSizing(CMDIChild::HTLEFT, QRect(QPoint(150, 0), QSize(50, 80))), QRect(QPoint(100, 0), QSize(100, 80)));
    // The right edge too far out.
    EXPECT_EQ(frame->OnSizing(CMDIChild::HTRIGHT, QRect(QPoint(0, 0), QSize(500, 80))), QRect(QPoint(0, 0), QSize(400, 80)));
    // The top edge too far down; no maximum height.
    EXPECT_EQ(frame->OnSizing(CMDIChild::HTTOP, QRect(QPoint(0, 90), QSize(200, 10))), QRect(QPoint(0, 50), QSize(200, 50)));
    // With no maximum height, a bottom drag to 5000 is kept as it is.
    EXPECT_EQ(frame->OnSizing(CMDIChild::HTBOTTOM, QRect(QPoint(0, 0), QSize(200, 5000))).height(), 5000);
}

TEST_F(FrameTabTest, CtrlShiftDragMovesTheFrameByItsBody)
{
    CMDIChild* frame = MakeFrame(WindowType::MktInq);
    // Move mode 2 is the one where Ctrl+Shift on the body drags the frame.
    frame->Placement().byMoveMode = 2;
    CMDIChildView* view = frame->GetCurrentView();
    const QPoint start = frame->pos();
    const auto mods = Qt::ControlModifier | Qt::ShiftModifier;
    // The press at (20, 20) and the move to (50, 35) must move the frame by the same (30, 15).
    SendMouse(view, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton, mods);
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 35), view->mapToGlobal(QPointF(50, 35)), Qt::NoButton,
                     Qt::LeftButton, mods);
    QApplication::sendEvent(view, &move);
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(50, 35), Qt::LeftButton, Qt::NoButton, mods);
    EXPECT_EQ(frame->pos(), start + QPoint(30, 15));

    // Without Ctrl+Shift the body does not drag the frame.
    SendMouse(view, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A plain drag of the body leaves the position where the earlier drag put it.
    QMouseEvent plain(QEvent::MouseMove, QPointF(60, 60), view->mapToGlobal(QPointF(60, 60)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &plain);
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(60, 60), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(frame->pos(), start + QPoint(30, 15));
}

} // namespace kzt_frames_test
