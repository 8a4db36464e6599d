// An upgrade never loses the users' databases: whatever the settings say, the database folder is
// cleared only once every database in it is saved where the terminal's restore looks; when that
// cannot be done, nothing is removed and the result says why.
#include "InstallerFixture.h"

#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <unistd.h>

namespace {

using kzsetup::CInstallerDlg;

// A file in the way of something.
void PutFile(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class UpgradeKeepsData : public kztest::InstallerFixture
{
protected:
    QString D(const QString& relative) const { return Drive('d') + u'/' + relative; }

    // An installed terminal with its common database and two users' databases.
    void InstalledTree()
    {
        WriteFile(D("KOVAZORADB-DSK/KOVAZORA"), QByteArrayLiteral("old terminal"));
        WriteDatabase(D("KOVAZORADB-DSK/ComKovaZoraDB/ComKovaZoraDB.db"), "clients");
        WriteDatabase(D("KOVAZORADB-DSK/User7/User7.db"), "seven");
        WriteDatabase(D("KOVAZORADB-DSK/User8/User8.db"), "eight");
        WriteFile(D("KovaZoraData-DSK/old.txt"));
        WriteFile(D("KP_CLI_BACKUP/old/file"));
    }
    void RunInstall()
    {
        Dialog();
        SelectDrive('d');
        Click(CInstallerDlg::IDC_INSTALL);
    }
    // Nothing of the installed tree is gone or changed.
    void ExpectTreeUntouched()
    {
        EXPECT_EQ(ReadFile(D("KOVAZORADB-DSK/KOVAZORA")), QByteArrayLiteral("old terminal"));
        EXPECT_TRUE(HasTable(D("KOVAZORADB-DSK/ComKovaZoraDB/ComKovaZoraDB.db"), "clients"));
        EXPECT_TRUE(HasTable(D("KOVAZORADB-DSK/User7/User7.db"), "seven"));
        EXPECT_TRUE(HasTable(D("KOVAZORADB-DSK/User8/User8.db"), "eight"));
        EXPECT_TRUE(QFileInfo::exists(D("KovaZoraData-DSK/old.txt")));
        EXPECT_TRUE(QFileInfo::exists(D("KP_CLI_BACKUP/old/file")));
    }
};

enum class SettingsState { Unrecorded, Recorded, RecordedElsewhere, NoKey };

class UpgradeOverStore : public UpgradeKeepsData, public ::testing::WithParamInterface<SettingsState>
{
protected:
    void Prepare(SettingsState store)
    {
        switch (store) {
        case SettingsState::Unrecorded:
            WriteApp(kz::reg::kDBRetentionDrive, QStringLiteral("A"));
            break;
        case SettingsState::Recorded:
            WriteApp(kz::reg::kDBRetentionDrive, QStringLiteral("D"));
            WriteApp(kz::reg::kDBRetentionDriveZORA, QStringLiteral("D"));
            break;
        case SettingsState::RecordedElsewhere:
            WriteApp(kz::reg::kDBRetentionDrive, QStringLiteral("E"));
            WriteApp(kz::reg::kDBRetentionDriveZORA, QStringLiteral("C"));
            break;
        case SettingsState::NoKey:
            break;
        }
        if (store != SettingsState::NoKey)
            WriteApp(kz::reg::kClientBackupFlag, QStringLiteral("N"));
    }
};

TEST_P(UpgradeOverStore, EveryUsersDatabaseIsSavedWhereTheTerminalRestoresIt)
{
    Prepare(GetParam());
    InstalledTree();
    RunInstall();
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Installation Done!")});
    // The new tree is in place ...
    EXPECT_EQ(ReadFile(D("KOVAZORADB-DSK/KOVAZORA")), QByteArrayLiteral("new terminal"));
    EXPECT_FALSE(QFileInfo::exists(D("KOVAZORADB-DSK/User7")));
    // ... and every database it replaced is in the backup folder of the backup drive.
    EXPECT_EQ(ReadApp(kz::reg::kBackUPDrive), QStringLiteral("D"));
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ldbclientinfo.db"), "clients"));
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ldbdebarredcliinfo.db"), "clients"));
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ZORA/User7/User7.db"), "seven"));
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ZORA/User8/User8.db"), "eight"));
    EXPECT_EQ(ReadApp(kz::reg::kDBRetentionDrive), QStringLiteral("D"));
    // The saved client master is in the current record layout, and the terminal reads it so.
    EXPECT_EQ(ReadApp(kz::reg::kClientBackupFlag), QStringLiteral("N"));
    EXPECT_FALSE(QFileInfo::exists(D("KP_CLI_BACKUP")));
}

INSTANTIATE_TEST_SUITE_P(States, UpgradeOverStore,
                         ::testing::Values(SettingsState::Unrecorded, SettingsState::Recorded, SettingsState::RecordedElsewhere, SettingsState::NoKey));

struct Obstacle {
    const char* name;
    std::function<void(const QString& drive)> place; // given the drive's root folder
    const char* reason; // a part of the text that says why
    bool permissions;   // stops only a user who is not the super-user
};

class BackupImpossible : public UpgradeKeepsData, public ::testing::WithParamInterface<Obstacle>
{
protected:
    void TearDown() override
    {
        // Let the temporary folder go again.
        for (const QString& f : {D(""), D("KZORABackUpDB-DSK"), D("KZORABackUpDB-DSK/ZORA")})
            if (QFileInfo(f).isDir())
                QFile::setPermissions(f, QFile::permissions(f) | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        UpgradeKeepsData::TearDown();
    }
};

TEST_P(BackupImpossible, NothingIsRemovedAndTheResultSaysWhy)
{
    const Obstacle o = GetParam();
    if (o.permissions && ::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the super-user";
    // The retention drive is recorded: the case that used to clear the folder unsaved.
    WriteApp(kz::reg::kDBRetentionDrive, QStringLiteral("D"));
    WriteApp(kz::reg::kDBRetentionDriveZORA, QStringLiteral("D"));
    WriteApp(kz::reg::kVersion, QStringLiteral("1.33.0"));
    InstalledTree();
    o.place(Drive('d'));
    RunInstall();
    const std::vector<QString> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Installation Failed: Backing up the client data.\n"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QLatin1String(o.reason))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith(QStringLiteral("The application folders were left as they were."))) << texts[0].toStdString();
    ExpectTreeUntouched();
    // Nothing recorded either: the settings still lead to wherever they led.
    EXPECT_EQ(ReadApp(kz::reg::kVersion), QStringLiteral("1.33.0"));
    bool found = true;
    ReadApp(kz::reg::kBackUPDrive, &found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(QFileInfo::exists(D("KOVAZORASetup")));
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, BackupImpossible,
    ::testing::Values(
        Obstacle{"FileInPlaceOfTheBackupFolder",
                 [](const QString& d) { PutFile(d + QStringLiteral("/KZORABackUpDB-DSK")); },
                 "KZORABackUpDB-DSK is in the way", false},
        Obstacle{"FileInPlaceOfAUsersFolder",
                 [](const QString& d) { PutFile(d + QStringLiteral("/KZORABackUpDB-DSK/ZORA/User8")); },
                 "ZORA/User8 is in the way", false},
        Obstacle{"FolderInPlaceOfASavedFile",
                 [](const QString& d) { ASSERT_TRUE(QDir().mkpath(d + QStringLiteral("/KZORABackUpDB-DSK/ZORA/User7/User7.db"))); },
                 "User7.db is in the way", false},
        Obstacle{"ReadOnlyBackupFolder",
                 [](const QString& d) {
                     const QString f = d + QStringLiteral("/KZORABackUpDB-DSK");
                     ASSERT_TRUE(QDir().mkpath(f));
                     QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                 },
                 "KZORABackUpDB-DSK cannot be written", true},
        Obstacle{"ReadOnlyDrive",
                 [](const QString& d) { QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::ExeOwner); },
                 "cannot be created", true}),
    [](const ::testing::TestParamInfo<Obstacle>& info) { return std::string(info.param.name); });

TEST_F(UpgradeKeepsData, ADatabaseThatCannotBeReadWholeStopsTheInstallation)
{
    WriteApp(kz::reg::kDBRetentionDrive, QStringLiteral("D"));
    WriteApp(kz::reg::kDBRetentionDriveZORA, QStringLiteral("D"));
    InstalledTree();
    WriteFile(D("KOVAZORADB-DSK/User9/User9.db"), QByteArrayLiteral("damaged beyond reading"));
    RunInstall();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Texts()[0].contains(D("KOVAZORADB-DSK/User9/User9.db") + QStringLiteral(" could not be saved")))
        << Texts()[0].toStdString();
    ExpectTreeUntouched();
    EXPECT_EQ(ReadFile(D("KOVAZORADB-DSK/User9/User9.db")), QByteArrayLiteral("damaged beyond reading"));
}

TEST_F(UpgradeKeepsData, InstallingTwiceKeepsTheDataSavedTheFirstTime)
{
    // The medium brings a common database of its own, with no client of this workstation.
    WriteDatabase(Medium() + QStringLiteral("/KOVAZORADB-DSK/ComKovaZoraDB/ComKovaZoraDB.db"), "fresh");
    InstalledTree();
    RunInstall();
    ASSERT_EQ(Texts(), std::vector<QString>{QStringLiteral("Installation Done!")});
    ASSERT_TRUE(HasTable(D("KZORABackUpDB-DSK/ldbclientinfo.db"), "clients"));

    // Again, before the terminal ever started: the saved clients are still the only copy.
    m_boxes->clear();
    Click(CInstallerDlg::IDC_INSTALL);
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Installation Done!")});
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ldbclientinfo.db"), "clients"));
    EXPECT_FALSE(HasTable(D("KZORABackUpDB-DSK/ldbclientinfo.db"), "fresh"));
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ZORA/User7/User7.db"), "seven"));
}

TEST_F(UpgradeKeepsData, ASavedDatabaseNotYetTakenBackIsNotOverwrittenWithOtherData)
{
    InstalledTree();
    // Saved by an earlier installation, and the user's live database changed since.
    const QString saved = D("KZORABackUpDB-DSK/ZORA/User7/User7.db");
    WriteDatabase(saved, "earlier");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    file.close();
    RunInstall();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Texts()[0].contains(saved + QStringLiteral(" holds data of an earlier installation"))) << Texts()[0].toStdString();
    EXPECT_TRUE(HasTable(saved, "earlier"));
    ExpectTreeUntouched();
}

TEST_F(UpgradeKeepsData, ABackupRunAgainReplacesWhatItSavedItself)
{
    InstalledTree();
    Dialog();
    SelectDrive('d');
    // Saved once already from the databases as they are now (an attempt that stopped later).
    ASSERT_TRUE(m_dialog->BackupCommonClientData());
    ASSERT_TRUE(m_dialog->BackupUserClientData(QStringLiteral("ZORA")));
    Click(CInstallerDlg::IDC_INSTALL);
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Installation Done!")});
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ZORA/User8/User8.db"), "eight"));
}

TEST_F(UpgradeKeepsData, UsersOfATreeThatLostItsCommonDatabaseAreSavedToo)
{
    // Without ComKovaZoraDB/ the tree reads as the old layout, yet its users are of the current one.
    WriteDatabase(D("KOVAZORADB-DSK/User7/User7.db"), "seven");
    WriteDatabase(D("KOVAZORADB-DSK/ZORA/User8/IdvKovaZoraDB.db"), "eight");
    RunInstall();
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Installation Done!")});
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ZORA/User7/User7.db"), "seven"));
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ZORA/User8/User8.db"), "eight"));
    EXPECT_FALSE(QFileInfo::exists(D("KOVAZORADB-DSK/User7")));
}

TEST_F(UpgradeKeepsData, TwoDatabasesOfOneUserStopTheInstallation)
{
    WriteDatabase(D("KOVAZORADB-DSK/User7/User7.db"), "seven");
    WriteDatabase(D("KOVAZORADB-DSK/ZORA/User7/IdvKovaZoraDB.db"), "olderseven");
    RunInstall();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Texts()[0].contains(QStringLiteral("would both be saved as"))) << Texts()[0].toStdString();
    EXPECT_TRUE(HasTable(D("KOVAZORADB-DSK/User7/User7.db"), "seven"));
    EXPECT_TRUE(HasTable(D("KOVAZORADB-DSK/ZORA/User7/IdvKovaZoraDB.db"), "olderseven"));
}

} // namespace
