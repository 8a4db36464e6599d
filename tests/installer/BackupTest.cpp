// Client-data backup: the two layouts of the database folder, the user folders that count, the
// second copy of the old layout and the retired folder.
#include "InstallerFixture.h"

#include <QFileInfo>

namespace {

// Each test starts with the dialog open and drive d selected, so every path built by D() lies
// under that drive.
class Backup : public kztest::InstallerFixture
{
protected:
    void SetUp() override
    {
        InstallerFixture::SetUp();
        Dialog();
        SelectDrive('d');
    }
    QString D(const QString& relative) const { return Drive('d') + u'/' + relative; }
    // Both steps run before the && is evaluated, so user folders are saved even when the common
    // step fails. The result is true only if both succeed.
    bool Run()
    {
        const bool common = m_dialog->BackupCommonClientData();
        const bool users = m_dialog->BackupUserClientData(QStringLiteral("ZORA"));
        return common && users;
    }
};

TEST_F(Backup, CurrentLayoutSavesTheCommonDatabaseAndEveryUserFolder)
{
    // Here the common database sits in its own ComKovaZoraDB folder. That is the current layout,
    // so OldDatabaseLayout reports false.
    WriteDatabase(D("KOVAZORADB-DSK/ComKovaZoraDB/ComKovaZoraDB.db"), "common");
    WriteDatabase(D("KOVAZORADB-DSK/User1/User1.db"), "one");
    WriteDatabase(D("KOVAZORADB-DSK/User2/User2.db"), "two");
    // Not user folders.
    for (const char* other : {"user1", "ComKovaZoraDB", "BACKUP", "INITIAL"})
        WriteDatabase(D(QStringLiteral("KOVAZORADB-DSK/%1/%1.db").arg(QLatin1String(other))), "other");
    // A file in the retired KP_CLI_BACKUP folder lets the test show that the backup alone does not
    // delete it.
    WriteFile(D("KP_CLI_BACKUP/old/file"));

    ASSERT_TRUE(Run());
    EXPECT_FALSE(m_dialog->OldDatabaseLayout());
    // The common database is saved under two names, ldbclientinfo.db and ldbdebarredcliinfo.db.
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ldbclientinfo.db"), "common"));
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ldbdebarredcliinfo.db"), "common"));
    // User folders are saved under ZORA, the name passed to BackupUserClientData.
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ZORA/User1/User1.db"), "one"));
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ZORA/User2/User2.db"), "two"));
    for (const char* other : {"user1", "ComKovaZoraDB", "BACKUP", "INITIAL"})
        EXPECT_FALSE(QFileInfo::exists(D(QStringLiteral("KZORABackUpDB-DSK/ZORA/%1").arg(QLatin1String(other))))) << other;
    // Only the old layout produces the second copy.
    EXPECT_FALSE(QFileInfo::exists(D("KZORA_CLIENT_BACKUP")));
    // The backup removes nothing; the retired folder goes once the whole backup is made.
    EXPECT_TRUE(QFileInfo::exists(D("KP_CLI_BACKUP/old/file")));
}

TEST_F(Backup, OldLayoutSavesUnderTheUsersNamesAndKeepsASecondCopy)
{
    // Old layout: the common database lies directly in the database folder, and each user's
    // database is ZORA/<user>/IdvKovaZoraDB.db. The main backup renames it to <user>.db, while the
    // second copy keeps the old name.
    WriteDatabase(D("KOVAZORADB-DSK/ComKovaZoraDB.db"), "common");
    WriteDatabase(D("KOVAZORADB-DSK/ZORA/User1/IdvKovaZoraDB.db"), "one");
    ASSERT_TRUE(Run());
    EXPECT_TRUE(m_dialog->OldDatabaseLayout());
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ldbclientinfo.db"), "common"));
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ZORA/User1/User1.db"), "one"));
    EXPECT_TRUE(HasTable(D("KZORA_CLIENT_BACKUP/ldbclientinfo.db"), "common"));
    EXPECT_TRUE(HasTable(D("KZORA_CLIENT_BACKUP/ldbdebarredcliinfo.db"), "common"));
    EXPECT_TRUE(HasTable(D("KZORA_CLIENT_BACKUP/ZORA/User1/IdvKovaZoraDB.db"), "one"));
    EXPECT_FALSE(QFileInfo::exists(D("KZORABackUpDB-DSK/ZORA/User1/IdvKovaZoraDB.db")));
}

TEST_F(Backup, NothingInstalledSavesNothing)
{
    // With nothing installed the backup still succeeds and creates no folder.
    ASSERT_TRUE(Run());
    EXPECT_FALSE(QFileInfo::exists(D("KZORABackUpDB-DSK")));
}

TEST_F(Backup, AUserWithoutADatabaseLeavesTheOthersSaved)
{
    WriteDatabase(D("KOVAZORADB-DSK/ComKovaZoraDB/ComKovaZoraDB.db"), "common");
    // User1 holds no database, so it is skipped without failing the run.
    WriteFile(D("KOVAZORADB-DSK/User1/notes.txt"));
    WriteDatabase(D("KOVAZORADB-DSK/User2/User2.db"), "two");
    ASSERT_TRUE(Run());
    EXPECT_FALSE(QFileInfo::exists(D("KZORABackUpDB-DSK/ZORA/User1/User1.db")));
    EXPECT_TRUE(HasTable(D("KZORABackUpDB-DSK/ZORA/User2/User2.db"), "two"));
}

TEST_F(Backup, AFileThatCannotBeSavedFailsTheBackupAndSaysWhich)
{
    WriteDatabase(D("KOVAZORADB-DSK/ComKovaZoraDB/ComKovaZoraDB.db"), "common");
    // The file is not readable as a database. The run fails, and the error text starts with that
    // source path.
    WriteFile(D("KOVAZORADB-DSK/User1/User1.db"), QByteArrayLiteral("damaged beyond reading"));
    EXPECT_FALSE(Run());
    EXPECT_TRUE(m_dialog->BackupError().startsWith(D("KOVAZORADB-DSK/User1/User1.db") + QStringLiteral(" could not be saved")))
        << m_dialog->BackupError().toStdString();
}

} // namespace
