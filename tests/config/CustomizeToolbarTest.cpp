// The "Customize Toolbar" dialog over a real main frame: the buttons it offers, moves that reach
// the toolbar at once and go back on Cancel, and what OK does to visibility, look and docking,
// down to what the log-off save then stores for the user.
#include "config/CCustomizeToolbarDialog.h"
#include "config/ConfigInstall.h"
#include "core/CommandIds.h"
#include "shell/CAppCommands.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettings.h"
#include "shell/CKOVAMain.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CMainFrameChrome.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Each test gets its own settings folder and a freshly reset application, then a full-screen main
// frame whose toolbar shows only the user buttons, as after a logon; the frame is published in
// gApp only once it is shown.
class CustomizeToolbar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a valid temporary directory the settings would go to the real storage folder, so
        // setup stops here.
        ASSERT_TRUE(m_dir.isValid());
        kz::Settings::setStorageFolder(m_dir.path());
        gApp.ResetForTest();
        m_frame = std::make_unique<CKOVAMain>();
        // Screen-sized geometry lets the bottom-dock test compare the toolbar's position against
        // half the screen height.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            m_frame->setGeometry(screen->geometry());
        ASSERT_EQ(m_frame->CreateToolBar(), 1);
        // As after a logon: the user buttons, the rest hidden.
        Chrome::ApplyLogonLayout(m_frame->ToolBar(), ToolbarLayout{});
        m_frame->ToolBar()->show();
        m_frame->show();
        QApplication::processEvents();
        gApp.m_pMainFrame = m_frame.get();
    }
    // The frame pointer in gApp is cleared before the frame is destroyed so it never points at a
    // deleted frame, and the storage folder is reset only after the application reset.
    void TearDown() override
    {
        CAppCommands::SetCommandHandler(CommandId::ToolbarCustomize, {});
        gApp.m_pMainFrame = nullptr;
        m_frame.reset();
        gApp.ResetForTest();
        kz::Settings::setStorageFolder(QString());
    }
    QToolBar* Bar() const { return m_frame->ToolBar(); }
    // Command ids along the toolbar (0 separators), hidden ones negative.
    QList<int> Layout() const
    {
        // A separator gives 0 whether visible or not, since negating 0 leaves 0, so only button
        // ids carry the hidden sign.
        QList<int> l;
        for (QAction* a : Bar()->actions()) {
            const int id = a->isSeparator() ? 0 : a->data().toInt();
            l << (a->isVisible() ? id : -id);
        }
        return l;
    }
    // Returns the first row whose text matches, or -1 if none; separator rows all share one text,
    // so for them only the first is found.
    static int Row(const CCustomizeToolbarDialog& d, const QString& text)
    {
        for (int r = 0; r < d.ButtonList()->count(); ++r)
            if (d.ButtonList()->item(r)->text() == text)
                return r;
        return -1;
    }
    QString TextOf(int id) const
    {
        for (QAction* a : Bar()->actions())
            if (!a->isSeparator() && a->data().toInt() == id)
                return CCustomizeToolbarDialog::RowText(a);
        return {};
    }
    static QStringList Rows(const CCustomizeToolbarDialog& d)
    {
        QStringList l;
        for (int r = 0; r < d.ButtonList()->count(); ++r)
            l << d.ButtonList()->item(r)->text();
        return l;
    }
    // Every row's item data matches the toolbar position of the button it names.
    void ExpectRowsFollowTheirButtons(const CCustomizeToolbarDialog& d) const
    {
        // ASSERT_LT leaves only this helper on failure, and the test then goes on to its other
        // checks.
        const QList<QAction*> actions = Bar()->actions();
        for (int r = 0; r < d.ButtonList()->count(); ++r) {
            // The row's Qt::UserRole data holds an index into the toolbar's action list,
            // separators included.
            const int pos = d.ButtonList()->item(r)->data(Qt::UserRole).toInt();
            ASSERT_LT(pos, actions.size());
            EXPECT_EQ(d.ButtonList()->item(r)->text(), CCustomizeToolbarDialog::RowText(actions[pos])) << r;
        }
    }
    QTemporaryDir m_dir;
    // Records every message box and dialog opened during the test instead of showing it; the last
    // test reads it.
    kz::MessageBoxRecorder m_boxes;
    std::unique_ptr<CKOVAMain> m_frame;
};

} // namespace

TEST_F(CustomizeToolbar, OffersUserButtonsAndSeparatorsInToolbarOrder)
{
    CCustomizeToolbarDialog d;
    d.OnInitDialog();
    EXPECT_EQ(d.windowTitle(), "Customize Toolbar");
    // 23 rows, 6 of them separators, and the separator count is checked below.
    EXPECT_EQ(d.ButtonList()->count(), 17 + 6);
    EXPECT_EQ(Rows(d).first(), " Market By Price (F6)");
    EXPECT_EQ(Rows(d).first(), TextOf(CommandId::MarketByPrice));
    EXPECT_EQ(Rows(d).count(" -------"), 6);
    // No row text may be a bare command id; rows show captions such as the one checked above.
    EXPECT_EQ(Row(d, " 7001"), -1);
    // InitialButtons holds one entry per toolbar action, hidden ones and separators included.
    ASSERT_EQ(d.InitialButtons().size(), size_t(Bar()->actions().size()));
    EXPECT_EQ(d.InitialButtons()[0], 7001);
    for (int r = 0; r < d.ButtonList()->count(); ++r)
        EXPECT_EQ(d.ButtonList()->item(r)->checkState(), Qt::Checked) << r;
    EXPECT_TRUE(d.LookFlat()->isChecked());
    ExpectRowsFollowTheirButtons(d);
}

TEST_F(CustomizeToolbar, MovesReachTheToolbarAtOnceAndCancelPutsEveryButtonBack)
{
    const QList<int> before = Layout();
    CCustomizeToolbarDialog d;
    d.OnInitDialog();
    d.show();
    // Market Inquiry down past a separator and the buy button, with the hidden buttons between.
    const int inquiry = Row(d, CCustomizeToolbarDialog::RowText(Bar()->actions()[3]));
    ASSERT_GE(inquiry, 0);
    d.ButtonList()->setCurrentRow(inquiry);
    // Button(5) moves the current row down one place, as the row check after three clicks shows.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(d.Button(5), Qt::LeftButton);
    EXPECT_EQ(d.ButtonList()->currentRow(), inquiry + 3);
    const QList<int> moved = Layout();
    EXPECT_NE(moved, before);
    EXPECT_GT(moved.indexOf(CommandId::MarketInquiry), moved.indexOf(CommandId::BuyOrder));
    EXPECT_LT(moved.indexOf(CommandId::MarketInquiry), moved.indexOf(CommandId::SellOrder));
    ExpectRowsFollowTheirButtons(d);
    // KZ_TOOLBAR_SHOT names a PNG file to keep the picture of the dialog over its toolbar.
    if (const QString path = qEnvironmentVariable("KZ_TOOLBAR_SHOT"); !path.isEmpty())
        EXPECT_TRUE(d.grab().save(path, "PNG"));
    d.OnMoveUp();
    ExpectRowsFollowTheirButtons(d);
    // Button(2) cancels, and the whole toolbar order, including the step taken back by OnMoveUp,
    // returns to what it was before the dialog opened.
    QTest::mouseClick(d.Button(2), Qt::LeftButton);
    EXPECT_EQ(Layout(), before);
}

TEST_F(CustomizeToolbar, MovingPastEitherEndDoesNothing)
{
    const QList<int> before = Layout();
    CCustomizeToolbarDialog d;
    d.OnInitDialog();
    // Up on the first row and down on the last are both no-ops.
    d.ButtonList()->setCurrentRow(0);
    d.OnMoveUp();
    d.ButtonList()->setCurrentRow(d.ButtonList()->count() - 1);
    d.OnMoveDown();
    EXPECT_EQ(Layout(), before);
}

TEST_F(CustomizeToolbar, UncheckedButtonsHideOnOkAndComeBackUncheckedInTheirPlace)
{
    CCustomizeToolbarDialog d;
    d.OnInitDialog();
    d.show();
    const QString sellText = TextOf(CommandId::SellOrder);
    const int sell = Row(d, sellText);
    ASSERT_GE(sell, 0) << Rows(d).join('|').toStdString();
    d.ButtonList()->setCurrentRow(sell);
    d.ButtonList()->setFocus();
    // The space bar toggles the check box of the focused current row.
    QTest::keyClick(d.ButtonList(), Qt::Key_Space);
    d.ButtonList()->setCurrentRow(sell + 1);
    // After this swap the sell button's row is sell + 1, which the second dialog checks.
    d.OnMoveUp(); // the next button now stands before it
    EXPECT_TRUE(Layout().contains(CommandId::SellOrder)) << "visibility waits for OK";
    // Button(1) is OK, as the Accepted result shows.
    QTest::mouseClick(d.Button(1), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const QList<int> after = Layout();
    EXPECT_TRUE(after.contains(-CommandId::SellOrder));
    EXPECT_TRUE(after.contains(CommandId::BuyOrder));

    // A fresh dialog still lists the hidden button, in its moved place and unchecked.
    CCustomizeToolbarDialog again;
    again.OnInitDialog();
    EXPECT_EQ(again.ButtonList()->item(sell + 1)->text(), sellText);
    EXPECT_EQ(again.ButtonList()->item(sell + 1)->checkState(), Qt::Unchecked);
}

TEST_F(CustomizeToolbar, CancelChangesNeitherVisibilityNorLook)
{
    const QList<int> before = Layout();
    CCustomizeToolbarDialog d;
    d.OnInitDialog();
    // Both the check state and the look radio are changed without a click; Escape must still throw
    // them away.
    d.ButtonList()->item(0)->setCheckState(Qt::Unchecked);
    d.Look3D()->setChecked(true);
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(Layout(), before);
    EXPECT_TRUE(m_frame->IsToolbarFlat());
}

TEST_F(CustomizeToolbar, LookChangesOnOkAndABottomToolbarStaysAtTheBottom)
{
    // Redocking the existing toolbar at the bottom; processEvents lets the layout settle before
    // its screen position is read.
    m_frame->addToolBar(Qt::BottomToolBarArea, Bar());
    Bar()->show();
    QApplication::processEvents();
    ASSERT_GT(Bar()->mapToGlobal(QPoint(0, 0)).y(), QGuiApplication::primaryScreen()->geometry().height() / 2);
    CCustomizeToolbarDialog d;
    d.OnInitDialog();
    d.show();
    EXPECT_TRUE(d.LookFlat()->isChecked());
    QTest::mouseClick(d.Look3D(), Qt::LeftButton);
    QTest::mouseClick(d.Button(1), Qt::LeftButton);
    EXPECT_FALSE(m_frame->IsToolbarFlat());
    EXPECT_EQ(m_frame->toolBarArea(Bar()), Qt::BottomToolBarArea);
    EXPECT_TRUE(Bar()->isVisible());
    // A 3D look means no tool button for a real action auto-raises; separators are skipped.
    for (QToolButton* b : Bar()->findChildren<QToolButton*>())
        if (b->defaultAction() && !b->defaultAction()->isSeparator()) {
            EXPECT_FALSE(b->autoRaise());
        }

    // The log-off save stores the order and hidden buttons, and the position as docked.
    CMarketSession& m = gApp.m_MarketSession[0];
    // Session 0 is marked logged on with a user id, which the save takes as its user; it returns 1
    // on success.
    m.m_bLoggedOn = 1;
    m.m_lUserId = 12;
    ASSERT_EQ(CAppRegistry(gApp).SaveUserSettings(0, 1, m_frame->FrameSettings()), 1);
    // The layout is loaded back for the current action count, and its button list uses the same
    // signed encoding as Layout().
    const ToolbarLayout saved = CAppRegistry(gApp).LoadToolbarLayout(0, int(Bar()->actions().size()));
    EXPECT_EQ(saved.buttons, Layout());
    ASSERT_TRUE(saved.hasPosition);
    // The saved top is expected below minus half the screen height for a toolbar docked low.
    EXPECT_LT(saved.top, -QGuiApplication::primaryScreen()->geometry().height() / 2) << "docked, low on the screen";

    CCustomizeToolbarDialog flat;
    flat.OnInitDialog();
    EXPECT_TRUE(flat.Look3D()->isChecked());
    flat.LookFlat()->setChecked(true);
    // OnOK called directly, without showing the dialog, applies the flat look just like the OK
    // button and leaves the dock area alone.
    flat.OnOK();
    EXPECT_TRUE(m_frame->IsToolbarFlat());
    EXPECT_EQ(m_frame->toolBarArea(Bar()), Qt::BottomToolBarArea);
}

TEST_F(CustomizeToolbar, TheFrameOpensItByCommandAndByShiftRightDoubleClick)
{
    // Before InstallConfiguration the command opens no dialog.
    m_frame->OnCommand(CommandId::ToolbarCustomize);
    EXPECT_TRUE(m_boxes.texts().empty()) << "not installed: nothing opens";
    m_boxes.clear();
    InstallConfiguration();
    m_frame->OnCommand(CommandId::ToolbarCustomize);
    // Double-clicks land 3 pixels from the toolbar's right edge; only the Shift one opens the
    // dialog, so exactly two dialogs are recorded, one from the command and one from the Shift
    // double-click.
    QTest::mouseDClick(Bar(), Qt::RightButton, Qt::ShiftModifier, QPoint(Bar()->width() - 3, Bar()->height() / 2));
    QTest::mouseDClick(Bar(), Qt::RightButton, Qt::NoModifier, QPoint(Bar()->width() - 3, Bar()->height() / 2));
    const auto boxes = m_boxes.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& b : boxes) {
        EXPECT_TRUE(b.dialog);
        EXPECT_EQ(b.text, "Customize Toolbar");
    }
}
