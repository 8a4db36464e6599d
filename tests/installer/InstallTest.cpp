// Install: the folder tree, the settings, the setup copy and the shortcuts, and the result that
// names every step that did not do its work.
#include "InstallerFixture.h"

#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <unistd.h>

namespace {

using kzsetup::CInstallerDlg;

// Db and Data name the two installed folders on drive d. RunInstall opens the dialog, selects d
// and presses Install; the outcome is read from the messages collected by Texts().
class Install : public kztest::InstallerFixture
{
protected:
    QString Db() const { return Drive('d') + QStringLiteral("/KOVAZORADB-DSK"); }
    QString Data() const { return Drive('d') + QStringLiteral("/KovaZoraData-DSK"); }
    void RunInstall()
    {
        Dialog();
        SelectDrive('d');
        Click(CInstallerDlg::IDC_INSTALL);
    }
};

TEST_F(Install, FirstInstallationCreatesTheTreeTheSetupCopyAndTheShortcutsButNoSettings)
{
    RunInstall();
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Installation Done!")});
    // After a successful install the status label is left empty.
    EXPECT_TRUE(qobject_cast<QLabel*>(m_dialog->GetDlgItem(CInstallerDlg::IDC_STATUS))->text().isEmpty());
    EXPECT_EQ(ReadFile(Db() + QStringLiteral("/KOVAZORA")), QByteArrayLiteral("new terminal"));
    // The installed terminal must be executable so it can be started.
    EXPECT_TRUE(QFileInfo(Db() + QStringLiteral("/KOVAZORA")).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(Db() + QStringLiteral("/KovaZORAHelp.chm")));
    EXPECT_TRUE(QFileInfo::exists(Db() + QStringLiteral("/INITIAL/readme")));
    EXPECT_TRUE(QFileInfo::exists(Data() + QStringLiteral("/Colour/KovaZora.ncf")));
    EXPECT_TRUE(QFileInfo::exists(Data() + QStringLiteral("/Images/logo.png")));
    // Loose files of the medium stay there; the Installer arrives only in the setup folder.
    EXPECT_FALSE(QFileInfo::exists(Drive('d') + QStringLiteral("/notes.txt")));
    EXPECT_FALSE(QFileInfo::exists(Drive('d') + QStringLiteral("/KOVAZORADSKSetup")));
    // The setup program arrives only in KOVAZORASetup, not in the drive root.
    EXPECT_EQ(ReadFile(Drive('d') + QStringLiteral("/KOVAZORASetup/KOVAZORADSKSetup")), QByteArrayLiteral("setup program"));
    // A machine without the settings key gets none: the terminal writes its defaults itself.
    EXPECT_FALSE(kz::Settings::keyExists(QString::fromLatin1(kz::reg::kRootKey)));
    // No backup folder appears, since there was no installed database to save.
    EXPECT_FALSE(QFileInfo::exists(Drive('d') + QStringLiteral("/KZORABackUpDB-DSK")));

    EXPECT_TRUE(QFileInfo::exists(Desktop() + QStringLiteral("/KOVAZORA DSK.desktop")));
    for (const char* name : {"KOVAZORA DSK", "Help", "Install-UnInstall"})
        EXPECT_TRUE(QFileInfo::exists(Applications() + QStringLiteral("/KOVAZORA DSK/%1.desktop").arg(QLatin1String(name))))
            << name;
    // The Install-UnInstall entry sets Path to the setup folder, so an install started from the
    // menu runs there.
    const QByteArray menu = ReadFile(Applications() + QStringLiteral("/KOVAZORA DSK/Install-UnInstall.desktop"));
    EXPECT_TRUE(menu.contains("Path=" + Drive('d').toUtf8() + "/KOVAZORASetup\n")) << menu.constData();
}

TEST_F(Install, UpgradeRecordsTheDrivesKeepsUserDataAndClearsTheRest)
{
    // A stored version marks this as an upgrade. The install writes its own version, which the
    // test expects to read 1.3.3.
    WriteApp(kz::reg::kVersion, QStringLiteral("1.33.0"));
    const QString users = QString::fromLatin1(kz::reg::kUserSettings);
    // ToolButtons values two levels under the user settings are cleared. Font at the same depth,
    // and ToolButtons one level up under ZORA, stay.
    CreateKey(users + QStringLiteral("\\ZORA\\7"));
    CreateKey(users + QStringLiteral("\\CM\\0"));
    const QString root = QString::fromLatin1(kz::reg::kRootKey) + u'\\';
    ASSERT_TRUE(kz::Settings::writeValue(root + users + QStringLiteral("\\ZORA\\7"), QStringLiteral("ToolButtons"), QStringLiteral("1,2")));
    ASSERT_TRUE(kz::Settings::writeValue(root + users + QStringLiteral("\\CM\\0"), QStringLiteral("ToolButtons"), QStringLiteral("3")));
    ASSERT_TRUE(kz::Settings::writeValue(root + users + QStringLiteral("\\ZORA\\7"), QStringLiteral("Font"), QStringLiteral("Verdana")));
    ASSERT_TRUE(kz::Settings::writeValue(root + users + QStringLiteral("\\ZORA"), QStringLiteral("ToolButtons"), QStringLiteral("one level")));

    WriteFile(Db() + QStringLiteral("/stale.dll"));
    WriteFile(Db() + QStringLiteral("/KOVAZORA"), QByteArrayLiteral("old terminal"));
    // The old terminal is made read-only, yet the install still replaces it.
    QFile::setPermissions(Db() + QStringLiteral("/KOVAZORA"), QFileDevice::ReadOwner); // read-only
    // User files in MWBackup, Colour and Theme survive, except a file the medium brings under the
    // same name.
    for (const char* kept : {"MWBackup/mw1.dat", "Colour/Mine.ncf", "Colour/KovaZora.ncf", "Theme/t.thm"})
        WriteFile(Data() + u'/' + QLatin1String(kept), QByteArrayLiteral("user's"));
    // A read-only file the medium brings again is replaced without a word.
    QFile::setPermissions(Data() + QStringLiteral("/Colour/KovaZora.ncf"), QFileDevice::ReadOwner);
    // The ZORA folder and loose files under the data folder are removed by the install.
    WriteFile(Data() + QStringLiteral("/ZORA/User7/report.txt"));
    WriteFile(Data() + QStringLiteral("/old.txt"));

    RunInstall();
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Installation Done!")});
    EXPECT_EQ(ReadApp(kz::reg::kVersion), QStringLiteral("1.3.3"));
    // The backup and retention drives record the selected drive D. The ZORA retention drive, not
    // written in this test, reads A.
    EXPECT_EQ(ReadApp(kz::reg::kBackUPDrive), QStringLiteral("D"));
    EXPECT_EQ(ReadApp(kz::reg::kDBRetentionDrive), QStringLiteral("D"));
    EXPECT_EQ(ReadApp(kz::reg::kDBRetentionDriveZORA), QStringLiteral("A"));
    EXPECT_FALSE(kz::Settings::valueExists(root + users + QStringLiteral("\\ZORA\\7"), QStringLiteral("ToolButtons")));
    EXPECT_FALSE(kz::Settings::valueExists(root + users + QStringLiteral("\\CM\\0"), QStringLiteral("ToolButtons")));
    EXPECT_TRUE(kz::Settings::valueExists(root + users + QStringLiteral("\\ZORA\\7"), QStringLiteral("Font")));
    EXPECT_TRUE(kz::Settings::valueExists(root + users + QStringLiteral("\\ZORA"), QStringLiteral("ToolButtons")));

    EXPECT_FALSE(QFileInfo::exists(Db() + QStringLiteral("/stale.dll")));
    EXPECT_EQ(ReadFile(Db() + QStringLiteral("/KOVAZORA")), QByteArrayLiteral("new terminal"));
    EXPECT_EQ(ReadFile(Data() + QStringLiteral("/MWBackup/mw1.dat")), QByteArrayLiteral("user's"));
    EXPECT_EQ(ReadFile(Data() + QStringLiteral("/Colour/Mine.ncf")), QByteArrayLiteral("user's"));
    EXPECT_EQ(ReadFile(Data() + QStringLiteral("/Theme/t.thm")), QByteArrayLiteral("user's"));
    // What the medium brings under the same name replaces the user's file.
    EXPECT_EQ(ReadFile(Data() + QStringLiteral("/Colour/KovaZora.ncf")), QByteArrayLiteral("new colours"));
    EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/ZORA")));
    EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/old.txt")));
}

// retention and retentionZora are written before the install; after is the retention drive
// expected once it finishes.
struct RetentionCase {
    const char* retention;
    const char* retentionZora;
    bool installed; // a database folder with a common database
    const char* after;
};

class InstallRetention : public Install, public ::testing::WithParamInterface<RetentionCase> {};

// Whatever the retention values, an installed common database is saved before it is replaced;
// the retention drive records the drive of a backup that ran.
TEST_P(InstallRetention, AnInstalledDatabaseIsAlwaysSavedAndTheRetentionDriveRecordsIt)
{
    const RetentionCase c = GetParam();
    WriteApp(kz::reg::kDBRetentionDrive, QString::fromLatin1(c.retention));
    WriteApp(kz::reg::kDBRetentionDriveZORA, QString::fromLatin1(c.retentionZora));
    if (c.installed)
        WriteDatabase(Db() + QStringLiteral("/ComKovaZoraDB/ComKovaZoraDB.db"), "clients");
    RunInstall();
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Installation Done!")});
    EXPECT_EQ(HasTable(Drive('d') + QStringLiteral("/KZORABackUpDB-DSK/ldbclientinfo.db"), "clients"), c.installed);
    EXPECT_EQ(ReadApp(kz::reg::kDBRetentionDrive), QString::fromLatin1(c.after));
    EXPECT_EQ(ReadApp(kz::reg::kBackUPDrive), QStringLiteral("D"));
}

// With an installed database every case expects D, whatever was stored. Without one the results
// differ: "E"/"A" gives D, "EF"/"E" gives E, and "a"/"E" keeps "a".
INSTANTIATE_TEST_SUITE_P(Cases, InstallRetention,
                         ::testing::Values(RetentionCase{"D", "D", true, "D"}, RetentionCase{"EF", "E", true, "D"},
                                           RetentionCase{"a", "E", true, "D"}, RetentionCase{"D", "A", true, "D"},
                                           RetentionCase{"E", "A", false, "D"}, RetentionCase{"EF", "E", false, "E"},
                                           RetentionCase{"a", "E", false, "a"}));

TEST_F(Install, AFailedBackupLeavesTheInstalledDatabasesAlone)
{
    // A retention drive of A is stored so the test can show that a failed backup leaves it
    // unchanged.
    WriteApp(kz::reg::kDBRetentionDrive, QStringLiteral("A"));
    // Not a database: it cannot be saved.
    WriteFile(Db() + QStringLiteral("/ComKovaZoraDB/ComKovaZoraDB.db"), QByteArrayLiteral("not a database"));
    WriteFile(Db() + QStringLiteral("/KOVAZORA"), QByteArrayLiteral("old terminal"));
    RunInstall();
    ASSERT_EQ(Texts().size(), 1u);
    // The single message names the step that failed, followed by more text.
    EXPECT_TRUE(Texts()[0].startsWith(QStringLiteral("Installation Failed: Backing up the client data."))) << Texts()[0].toStdString();
    EXPECT_EQ(ReadFile(Db() + QStringLiteral("/ComKovaZoraDB/ComKovaZoraDB.db")), QByteArrayLiteral("not a database"));
    EXPECT_EQ(ReadFile(Db() + QStringLiteral("/KOVAZORA")), QByteArrayLiteral("old terminal"));
    // The stored A stays, so the next install backs up again.
    EXPECT_EQ(ReadApp(kz::reg::kDBRetentionDrive), QStringLiteral("A")); // backs up again next time
}

TEST_F(Install, AMissingSetupProgramIsReportedInsteadOfDone)
{
    // With the setup program gone from the medium, only that step is reported. The program folder
    // is still copied, so that copy comes earlier.
    ASSERT_TRUE(QFile::remove(Medium() + QStringLiteral("/KOVAZORADSKSetup")));
    RunInstall();
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Installation Failed: Copying the setup program.")});
    EXPECT_TRUE(QFileInfo::exists(Db() + QStringLiteral("/KOVAZORA")));
}

TEST_F(Install, AFolderThatIsNoMediumCopiesNothingAndSaysSo)
{
    // The folder holds a setup program but no KOVAZORADB-DSK folder, so it is not taken as a
    // medium. Its Documents folder is not copied and the old terminal remains.
    WriteFile(Path(QStringLiteral("elsewhere/Documents/letter.txt")));
    WriteFile(Path(QStringLiteral("elsewhere/KOVAZORADSKSetup")));
    WriteFile(Db() + QStringLiteral("/KOVAZORA"), QByteArrayLiteral("old terminal"));
    ASSERT_TRUE(QDir::setCurrent(Path(QStringLiteral("elsewhere"))));
    RunInstall();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Texts()[0].startsWith(QStringLiteral("Installation Failed: Copying the application folders"))) << Texts()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(Drive('d') + QStringLiteral("/Documents")));
    EXPECT_EQ(ReadFile(Db() + QStringLiteral("/KOVAZORA")), QByteArrayLiteral("old terminal"));
}

TEST_F(Install, StartedFromTheDriveRootItselfTouchesNothing)
{
    // The root holds a program folder of its own (the installed one), as the home folder does.
    WriteFile(Db() + QStringLiteral("/KOVAZORA"), QByteArrayLiteral("old terminal"));
    // The drive root holds the installed program folder and a setup program, so it looks like a
    // medium. The install still refuses and leaves the root's files as they were.
    WriteFile(Drive('d') + QStringLiteral("/Documents/letter.txt"), QByteArrayLiteral("letter"));
    WriteFile(Drive('d') + QStringLiteral("/KOVAZORADSKSetup"), QByteArrayLiteral("setup program"));
    ASSERT_TRUE(QDir::setCurrent(Drive('d')));
    RunInstall();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Texts()[0].startsWith(QStringLiteral("Installation Failed: Copying the application folders"))) << Texts()[0].toStdString();
    EXPECT_EQ(ReadFile(Drive('d') + QStringLiteral("/Documents/letter.txt")), QByteArrayLiteral("letter"));
    EXPECT_EQ(ReadFile(Db() + QStringLiteral("/KOVAZORA")), QByteArrayLiteral("old terminal"));
}

TEST_F(Install, AMediumInsideTheInstalledFolderIsNotClearedAway)
{
    // The medium sits inside the installed folder, so clearing that folder would delete the medium
    // itself. The install fails instead, and the medium's terminal is left intact.
    const QString inside = Db() + QStringLiteral("/medium");
    WriteFile(inside + QStringLiteral("/KOVAZORADB-DSK/KOVAZORA"), QByteArrayLiteral("new terminal"));
    WriteFile(inside + QStringLiteral("/KOVAZORADSKSetup"));
    ASSERT_TRUE(QDir::setCurrent(inside));
    RunInstall();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Texts()[0].startsWith(QStringLiteral("Installation Failed: Copying the application folders")));
    EXPECT_EQ(ReadFile(inside + QStringLiteral("/KOVAZORADB-DSK/KOVAZORA")), QByteArrayLiteral("new terminal"));
}

TEST_F(Install, AFileThatCannotBeReplacedIsNamedAndTheInstallationIsNotDone)
{
    // The super-user ignores file permissions, so the locked folder would not stop the copy.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the super-user";
    WriteFile(Db() + QStringLiteral("/INITIAL/readme"), QByteArrayLiteral("old"));
    const QString locked = Db() + QStringLiteral("/INITIAL");
    // A folder that cannot be written keeps its files: clearing stops there, and the copy
    // cannot replace them.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    RunInstall();
    // Write permission is restored so the fixture can remove the folder afterwards.
    QFile::setPermissions(locked, QFile::permissions(locked) | QFileDevice::WriteOwner);
    const std::vector<QString> texts = Texts();
    // Two messages are expected: the first names the file that could not be replaced, and the
    // second names the step that failed.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], QStringLiteral("Destination file \"") + locked +
                            QStringLiteral("/readme\" \nalready exists, but couldn't be replaced by the new file."));
    EXPECT_EQ(texts[1], QStringLiteral("Installation Failed: Copying the application folders."));
}

TEST_F(Install, NoShortcutsWhenBothBoxesAreClearedButTheEarlierOneGoes)
{
    // A top-level shortcut left from an earlier install.
    WriteFile(Applications() + QStringLiteral("/KOVAZORA DSK.desktop"));
    Dialog();
    SelectDrive('d');
    // Clicking each box clears it. No shortcuts are made, yet the earlier top-level shortcut is
    // still removed.
    Click(CInstallerDlg::IDC_DESKTOP);
    Click(CInstallerDlg::IDC_START_MENU);
    Click(CInstallerDlg::IDC_INSTALL);
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Installation Done!")});
    EXPECT_FALSE(QFileInfo::exists(Applications() + QStringLiteral("/KOVAZORA DSK.desktop")));
    EXPECT_FALSE(QFileInfo::exists(Applications() + QStringLiteral("/KOVAZORA DSK")));
    EXPECT_FALSE(QFileInfo::exists(Desktop() + QStringLiteral("/KOVAZORA DSK.desktop")));
}

TEST_F(Install, StartedFromTheSetupFolderKeepsItsOwnProgram)
{
    RunInstall();
    // The recorded messages are cleared so later checks see only the second run.
    m_boxes->clear();
    // The menu's Install-UnInstall entry runs in the setup folder, which holds no medium.
    ASSERT_TRUE(QDir::setCurrent(Drive('d') + QStringLiteral("/KOVAZORASetup")));
    // The second install runs from the setup folder, which holds no medium. It must leave the
    // setup program there as it is.
    Click(CInstallerDlg::IDC_INSTALL);
    EXPECT_EQ(ReadFile(Drive('d') + QStringLiteral("/KOVAZORASetup/KOVAZORADSKSetup")), QByteArrayLiteral("setup program"));
}

} // namespace
