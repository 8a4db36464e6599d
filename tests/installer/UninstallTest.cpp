// Uninstall: the question, the three outcomes, the folders on every drive, the shortcuts, the
// setup folder, and a result that says what stayed.
#include "InstallerFixture.h"

#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

using kzsetup::CInstallerDlg;

// The confirmation text that every test expects as the first box; the tests compare whole texts,
// so any change in wording in the dialog has to be made here too.
const QString kQuestion = QStringLiteral("All KOVAZORA related data will be lost! Please take backup. Do you wish to continue?");
const QString kDone = QStringLiteral("KOVAZORA-DSK uninstalled successfully!");
const QString kNotInstalled = QStringLiteral("KOVAZORA-DSK not yet installed!");

// Fixture helpers that build paths on the fake drives, lay out an installed tree and its
// shortcuts, read whether a control is enabled, and queue answers for the message boxes.
class Uninstall : public kztest::InstallerFixture
{
protected:
    // Builds a path on one drive; for example, On('e', "KP_CLI_BACKUP/x") gives Drive('e') +
    // "/KP_CLI_BACKUP/x".
    QString On(char drive, const char* relative) const { return Drive(drive) + u'/' + QLatin1String(relative); }

    // Writes five files into the four folders that an uninstall must remove from a drive; the
    // first test checks that each of these four folders is gone.
    void PlaceInstallation(char drive)
    {
        WriteFile(On(drive, "KOVAZORADB-DSK/KOVAZORA"));
        WriteFile(On(drive, "KovaZoraData-DSK/Colour/Mine.ncf"));
        WriteFile(On(drive, "KovaZoraData-DSK/MWBackup/mw.dat"));
        WriteFile(On(drive, "KZORABackUpDB-DSK/ldbclientinfo.db"));
        WriteFile(On(drive, "KOVAZORASetup/KOVAZORADSKSetup"));
    }

    // One desktop entry plus three entries in a "KOVAZORA DSK" folder under Applications(); the
    // tests check the desktop file and that whole folder.
    void PlaceShortcuts()
    {
        WriteFile(Desktop() + QStringLiteral("/KOVAZORA DSK.desktop"));
        for (const char* name : {"KOVAZORA DSK", "Help", "Install-UnInstall"})
            WriteFile(Applications() + QStringLiteral("/KOVAZORA DSK/%1.desktop").arg(QLatin1String(name)));
    }

    // The control for the id is dereferenced directly, so it must exist in the dialog.
    bool Enabled(int id) const { return m_dialog->GetDlgItem(id)->isEnabled(); }

    // The answer must be queued before Click, because the question box is shown while the click is
    // being handled.
    void Answer(int answer) { m_boxes->pushAnswer(answer); }
};

// Two drives are installed. The client backup folders KZORA_CLIENT_BACKUP and KP_CLI_BACKUP must
// survive, and so must a settings key outside the program's root.
TEST_F(Uninstall, RemovesTheKeyTheFoldersOnEveryDriveAndTheShortcutsThenEnds)
{
    CreateKey(QStringLiteral("Application Settings"));
    ASSERT_TRUE(kz::Settings::createKey(QStringLiteral("SOFTWARE\\ORMIX\\Other")));
    PlaceInstallation('c');
    PlaceInstallation('e');
    WriteFile(On('e', "KZORA_CLIENT_BACKUP/ldbclientinfo.db"));
    WriteFile(On('e', "KP_CLI_BACKUP/x"));
    // A file with read permission only must still go; removing it depends on its folder being
    // writable, not on the file's own permission bits.
    QFile::setPermissions(On('e', "KOVAZORADB-DSK/KOVAZORA"), QFileDevice::ReadOwner);
    PlaceShortcuts();

    Dialog();
    Answer(IDYES);
    Click(CInstallerDlg::IDC_UNINSTALL);
    // Exactly two boxes in order: the question, then the success text, with no box for each
    // folder.
    EXPECT_EQ(Texts(), (std::vector<QString>{kQuestion, kDone}));
    EXPECT_EQ(m_boxes->boxes()[0].caption, QStringLiteral("KOVAZORA UnInstaller"));
    // The program's root key is removed while its sibling under the same vendor key stays.
    EXPECT_FALSE(kz::Settings::keyExists(QString::fromLatin1(kz::reg::kRootKey)));
    EXPECT_TRUE(kz::Settings::keyExists(QStringLiteral("SOFTWARE\\ORMIX\\Other")));
    for (char drive : {'c', 'e'})
        for (const char* folder : {"KOVAZORADB-DSK", "KovaZoraData-DSK", "KZORABackUpDB-DSK", "KOVAZORASetup"})
            EXPECT_FALSE(QFileInfo::exists(On(drive, folder))) << drive << folder;
    EXPECT_TRUE(QFileInfo::exists(On('e', "KZORA_CLIENT_BACKUP/ldbclientinfo.db")));
    EXPECT_TRUE(QFileInfo::exists(On('e', "KP_CLI_BACKUP/x")));
    EXPECT_FALSE(QFileInfo::exists(Desktop() + QStringLiteral("/KOVAZORA DSK.desktop")));
    EXPECT_FALSE(QFileInfo::exists(Applications() + QStringLiteral("/KOVAZORA DSK")));
    // Success ends the program exactly once, with code 0.
    EXPECT_EQ(m_exits, std::vector<int>{0});
    EXPECT_FALSE(Enabled(CInstallerDlg::IDC_UNINSTALL));
    EXPECT_TRUE(Enabled(CInstallerDlg::IDC_INSTALL));
}

// Refusing the question must leave the key, the files, the exit record and all five controls
// exactly as they were.
TEST_F(Uninstall, AnsweringNoChangesNothing)
{
    CreateKey(QStringLiteral("Application Settings"));
    PlaceInstallation('d');
    Dialog();
    Answer(IDNO);
    Click(CInstallerDlg::IDC_UNINSTALL);
    EXPECT_EQ(Texts(), std::vector<QString>{kQuestion});
    EXPECT_TRUE(kz::Settings::keyExists(QString::fromLatin1(kz::reg::kAppSettingsKey)));
    EXPECT_TRUE(QFileInfo::exists(On('d', "KOVAZORADB-DSK/KOVAZORA")));
    EXPECT_TRUE(m_exits.empty());
    for (int id : {CInstallerDlg::IDC_DRIVE, CInstallerDlg::IDC_INSTALL, CInstallerDlg::IDC_DESKTOP,
                   CInstallerDlg::IDC_START_MENU, CInstallerDlg::IDC_UNINSTALL})
        EXPECT_TRUE(Enabled(id)) << id;
}

// With no key and no data folders the answer is "not installed", and the shortcuts are left in
// place.
TEST_F(Uninstall, NeitherKeyNorFoldersSaysNotInstalledAndKeepsTheShortcuts)
{
    PlaceShortcuts();
    WriteFile(On('d', "KOVAZORASetup/KOVAZORADSKSetup")); // a setup folder alone is no installation
    Dialog();
    Answer(IDYES);
    Click(CInstallerDlg::IDC_UNINSTALL);
    EXPECT_EQ(Texts(), (std::vector<QString>{kQuestion, kNotInstalled}));
    EXPECT_TRUE(QFileInfo::exists(Desktop() + QStringLiteral("/KOVAZORA DSK.desktop")));
    EXPECT_TRUE(m_exits.empty());
    EXPECT_TRUE(Enabled(CInstallerDlg::IDC_INSTALL));
}

// The key alone, with no folders on any drive, counts as an installation, so the shortcuts are
// removed and the program exits.
TEST_F(Uninstall, TheKeyAloneIsAnInstallation)
{
    CreateKey(QString());
    PlaceShortcuts();
    Dialog();
    Answer(IDYES);
    Click(CInstallerDlg::IDC_UNINSTALL);
    EXPECT_EQ(Texts(), (std::vector<QString>{kQuestion, kDone}));
    EXPECT_FALSE(QFileInfo::exists(Desktop() + QStringLiteral("/KOVAZORA DSK.desktop")));
    EXPECT_EQ(m_exits, std::vector<int>{0});
}

// Another program's file in the setup folder keeps the folder alive; only KOVAZORADSKSetup is
// deleted.
TEST_F(Uninstall, ASharedSetupFolderLosesOnlyThisProgram)
{
    CreateKey(QString());
    WriteFile(On('d', "KOVAZORASetup/KOVAZORADSKSetup"));
    WriteFile(On('d', "KOVAZORASetup/KOVAZORASetup"));
    Dialog();
    Answer(IDYES);
    Click(CInstallerDlg::IDC_UNINSTALL);
    EXPECT_FALSE(QFileInfo::exists(On('d', "KOVAZORASetup/KOVAZORADSKSetup")));
    EXPECT_TRUE(QFileInfo::exists(On('d', "KOVAZORASetup/KOVAZORASetup")));
}

// A setup folder given on the command line, with a trailing slash, loses the program file but
// keeps its other content, and the program still exits with 0.
TEST_F(Uninstall, TheSetupFolderOfTheCommandLineLosesTheProgramAfterwards)
{
    CreateKey(QString());
    WriteFile(On('d', "KOVAZORASetup/KOVAZORADSKSetup"));
    WriteFile(On('d', "KOVAZORASetup/other.txt"));
    Dialog(On('d', "KOVAZORASetup") + u'/');
    Answer(IDYES);
    Click(CInstallerDlg::IDC_UNINSTALL);
    EXPECT_FALSE(QFileInfo::exists(On('d', "KOVAZORASetup/KOVAZORADSKSetup")));
    EXPECT_TRUE(QFileInfo::exists(On('d', "KOVAZORASetup/other.txt")));
    EXPECT_EQ(m_exits, std::vector<int>{0});
}

TEST_F(Uninstall, AnyOtherCurrentFolderIsLeftAlone)
{
    CreateKey(QString());
    // The medium is the current folder here: it must survive.
    Dialog();
    Answer(IDYES);
    Click(CInstallerDlg::IDC_UNINSTALL);
    EXPECT_TRUE(QFileInfo::exists(Medium() + QStringLiteral("/KOVAZORADB-DSK/KOVAZORA")));
    EXPECT_TRUE(QFileInfo::exists(Medium() + QStringLiteral("/KOVAZORADSKSetup")));
}

// When the current folder is the setup folder, the whole folder is removed, not just the program
// file.
TEST_F(Uninstall, StartedFromTheSetupFolderRemovesIt)
{
    CreateKey(QString());
    WriteFile(On('c', "KOVAZORASetup/KOVAZORADSKSetup"));
    ASSERT_TRUE(QDir::setCurrent(On('c', "KOVAZORASetup")));
    Dialog();
    Answer(IDYES);
    Click(CInstallerDlg::IDC_UNINSTALL);
    EXPECT_FALSE(QFileInfo::exists(On('c', "KOVAZORASetup")));
}

TEST_F(Uninstall, WhatCannotBeRemovedIsNamedInsteadOfSuccess)
{
    // The super-user ignores permission bits, so this test could not lock anything.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the super-user";
    CreateKey(QString());
    PlaceInstallation('d');
    const QString locked = On('d', "KOVAZORADB-DSK");
    // Without write permission, the folder's entries cannot be unlinked, so KOVAZORADB-DSK and its
    // file stay.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    Dialog();
    Answer(IDYES);
    Click(CInstallerDlg::IDC_UNINSTALL);
    // Write permission is restored before any assertion, so a failing ASSERT still leaves a tree
    // that the fixture can delete.
    QFile::setPermissions(locked, QFile::permissions(locked) | QFileDevice::WriteOwner);
    const std::vector<QString> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    // The failure text lists, after a line break, each path that stayed; here it is only the
    // locked folder, while the other folders are still removed.
    EXPECT_EQ(texts[1], QStringLiteral("KOVAZORA-DSK not completely uninstalled! These could not be removed:\n") + locked);
    EXPECT_FALSE(QFileInfo::exists(On('d', "KovaZoraData-DSK")));
}

// Two links point to the same outside folder: one stands in place of KOVAZORADB-DSK and one sits
// inside KovaZoraData-DSK. The links go, and the target's file stays.
TEST_F(Uninstall, ALinkedFolderGoesWithoutWhatItPointsTo)
{
    CreateKey(QString());
    WriteFile(Path(QStringLiteral("precious/file")));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("precious")), On('d', "KOVAZORADB-DSK")));
    WriteFile(On('d', "KovaZoraData-DSK/x"));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("precious")), On('d', "KovaZoraData-DSK/link")));
    Dialog();
    Answer(IDYES);
    Click(CInstallerDlg::IDC_UNINSTALL);
    EXPECT_FALSE(QFileInfo(On('d', "KOVAZORADB-DSK")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(On('d', "KovaZoraData-DSK")));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("precious/file"))));
}

} // namespace
