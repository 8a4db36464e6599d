// The dialog: the drive list and the two installation paths, the boxes that cannot be cleared,
// the About entry, and the refusal to run beside a terminal.
#include "InstallerFixture.h"

#include "Installer/CAboutDlg.h"
#include "Installer/CInstallerApp.h"

#include "platform/KzSingleInstance.h"
#include "settings/KzPaths.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

using kzsetup::CInstallerDlg;

class InstallerDialog : public kztest::InstallerFixture {};

// Caption of a control that is a button; an id of any other kind of control gives a null cast and
// a crash.
QString Text(CInstallerDlg& dlg, int id)
{
    return qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id))->text();
}

TEST_F(InstallerDialog, SecondDriveIsPreselectedAndEachSelectionKeepsOneRoot)
{
    CInstallerDlg& dlg = Dialog();
    auto* list = qobject_cast<QComboBox*>(dlg.GetDlgItem(CInstallerDlg::IDC_DRIVE));
    // SetUp mapped C, D and E, so the list has three entries, and the second one, D, starts
    // selected.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0), QStringLiteral("[-C-]"));
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(dlg.Drive(), QStringLiteral("D"));
    EXPECT_EQ(Text(dlg, CInstallerDlg::IDC_DB_PATH), Drive('d') + QStringLiteral("/KOVAZORADB-DSK"));

    // Going E, C, then back to E checks that each change replaces the root rather than adding to
    // it: the captions name E once.
    for (char letter : {'e', 'c', 'e'})
        SelectDrive(letter);
    EXPECT_EQ(dlg.Root(), Drive('e') + u'/');
    EXPECT_EQ(Text(dlg, CInstallerDlg::IDC_DB_PATH), Drive('e') + QStringLiteral("/KOVAZORADB-DSK"));
    EXPECT_EQ(Text(dlg, CInstallerDlg::IDC_DATA_PATH), Drive('e') + QStringLiteral("/KovaZoraData-DSK"));
    // Changing the drive clears none of the four boxes.
    for (int id : {CInstallerDlg::IDC_DB_PATH, CInstallerDlg::IDC_DATA_PATH, CInstallerDlg::IDC_DESKTOP,
                   CInstallerDlg::IDC_START_MENU})
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id))->isChecked()) << id;
}

TEST_F(InstallerDialog, TheHomeFolderAloneIsSelected)
{
    // An empty root takes D and E out of the list, leaving C as the only entry, so index 0 is the
    // one selected.
    ASSERT_TRUE(kz::Paths::setDriveRoot(u'D', QString()));
    ASSERT_TRUE(kz::Paths::setDriveRoot(u'E', QString()));
    CInstallerDlg& dlg = Dialog();
    auto* list = qobject_cast<QComboBox*>(dlg.GetDlgItem(CInstallerDlg::IDC_DRIVE));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(dlg.Root(), Drive('c') + u'/');
}

TEST_F(InstallerDialog, DatabaseBoxCannotBeCleared)
{
    CInstallerDlg& dlg = Dialog();
    auto* box = qobject_cast<QCheckBox*>(dlg.GetDlgItem(CInstallerDlg::IDC_DB_PATH));
    // Disabled, and even when re-enabled and clicked it stays ticked, so the dialog itself keeps
    // the box set.
    EXPECT_FALSE(box->isEnabled());
    box->setEnabled(true); // even a click that reaches it
    box->click();
    EXPECT_TRUE(box->isChecked());
}

TEST_F(InstallerDialog, AboutEntryShowsTheAboutBox)
{
    CInstallerDlg& dlg = Dialog();
    // The About entry is the dialog's first action; triggering it must show exactly one box, and
    // it must be a dialog.
    ASSERT_FALSE(dlg.actions().isEmpty());
    dlg.actions().first()->trigger();
    const auto boxes = m_boxes->boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].dialog);
    EXPECT_EQ(boxes[0].text, QStringLiteral("About Installer"));
}

// A label shows its '&' as it stands unless it has a partner for its mnemonic.
bool ShowsAmpersand(const QLabel& label)
{
    const QString text = label.text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        // "A && B" shows one '&' and counts as no mnemonic; a lone '&', even a trailing one,
        // counts only when the label has no buddy.
        if (i + 1 < text.size() && text[i + 1] == u'&') {
            ++i; // "&&" is one '&' meant to be shown
            continue;
        }
        if (!label.buddy())
            return true;
    }
    return false;
}

TEST_F(InstallerDialog, NoLabelShowsAMnemonicAmpersand)
{
    CInstallerDlg& dlg = Dialog();
    // The About box is made with the dialog as parent, and the labels of both windows are checked.
    kzsetup::CAboutDlg about(&dlg);
    for (const QWidget* window : {static_cast<QWidget*>(&dlg), static_cast<QWidget*>(&about)})
        for (const QLabel* label : window->findChildren<QLabel*>())
            EXPECT_FALSE(ShowsAmpersand(*label)) << label->text().toStdString();
    // The disabled path labels name their path boxes.
    EXPECT_EQ(qobject_cast<QLabel*>(dlg.GetDlgItem(CInstallerDlg::IDC_DB_PATH_LABEL))->buddy(),
              dlg.GetDlgItem(CInstallerDlg::IDC_DB_PATH));
    EXPECT_EQ(qobject_cast<QLabel*>(dlg.GetDlgItem(CInstallerDlg::IDC_DATA_PATH_LABEL))->buddy(),
              dlg.GetDlgItem(CInstallerDlg::IDC_DATA_PATH));
}

TEST_F(InstallerDialog, RefusesWhileATerminalHoldsTheLock)
{
    // The test takes the lock under the Installer's own single-instance name, as a running
    // terminal would.
    kz::SingleInstanceLock terminal(kzsetup::CInstallerApp::SingleInstanceName());
    ASSERT_TRUE(terminal.acquired());
    kzsetup::CInstallerApp app;
    // InitInstance returns 0 when it refuses, and the only box is the message.
    EXPECT_EQ(app.InitInstance(QString()), 0);
    const auto boxes = m_boxes->boxes();
    ASSERT_EQ(boxes.size(), 1u); // the message, and no dialog
    EXPECT_FALSE(boxes[0].dialog);
    EXPECT_EQ(boxes[0].text, QStringLiteral("All KOVAZORA Terminals should be closed during Installation/UnInstallation....!!"));
}

TEST_F(InstallerDialog, HoldsTheLockSoNoTerminalStartsWhileItRuns)
{
    {
        kzsetup::CInstallerApp app;
        // While app holds the lock, a second lock of the same name cannot be taken.
        ASSERT_TRUE(app.AcquireLock());
        kz::SingleInstanceLock terminal(kzsetup::CInstallerApp::SingleInstanceName());
        EXPECT_FALSE(terminal.acquired());
    }
    // Gone with the Installer.
    kz::SingleInstanceLock terminal(kzsetup::CInstallerApp::SingleInstanceName());
    // Destroying app released the lock, so it can be taken again.
    EXPECT_TRUE(terminal.acquired());
}

TEST_F(InstallerDialog, TheProgramEndsWithCodeZeroBesideARunningTerminal)
{
    kz::SingleInstanceLock terminal(kzsetup::CInstallerApp::SingleInstanceName());
    ASSERT_TRUE(terminal.acquired());
    // Runs the built program as a separate process, with the same lock folder SetUp set, so it
    // meets the lock held above.
    QProcess setup;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KZ_SCRIPTED_DIALOGS"), QStringLiteral("1"));
    // The offscreen platform lets the program run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KOVAZORA_LOCK_DIR"), Path(QStringLiteral("lock")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
    env.insert(QStringLiteral("HOME"), Path(QStringLiteral("c")));
    setup.setProcessEnvironment(env);
    setup.start(QStringLiteral(KZ_SETUP_PROGRAM), {});
    // Allows up to 60000 ms; the run must end normally with code 0 even though it refused.
    ASSERT_TRUE(setup.waitForFinished(60000));
    EXPECT_EQ(setup.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(setup.exitCode(), 0);
}

} // namespace
