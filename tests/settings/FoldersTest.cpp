/*
 * Tests UtilFolders on temporary drive roots from SettingsTest: path building, user folder
 * creation, the copy of the initial user database, the common database backup, the system version
 * check and tree deletion. Small helpers create and count SQLite databases and write plain files.
 * FakeCommonDb scripts the common database answers, and TestFolders scripts folder creation
 * failures and the system version. SetUp wires both into m_util and gives market 0 user 1234567 on
 * drive C and market 1 user 42 on drive c:, so the expected paths are built from driveC().
 */
#include "SettingsTestSupport.h"

#include "platform/KzMessageBox.h"
#include "settings/CAppRegistry.h"
#include "settings/UtilFolders.h"
#include "settings/UtilLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sqlite3.h>
#include <unistd.h>

namespace kzt_folders_test {

using kz::Settings;

namespace {

// Makes a small SQLite database (WAL mode, as the local database keeps them) with `rows` rows.
void makeDatabase(const QString& path, int rows)
{
    // Creates the parent folder first, because sqlite3_open does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // In WAL mode SQLite keeps -wal and -shm files beside the database, which the backup tests
    // check for and remove.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS sec(token INTEGER, name TEXT);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Insert results are not checked here; countRows confirms the row count where it matters.
    for (int i = 0; i < rows; ++i)
        sqlite3_exec(db, "INSERT INTO sec VALUES(1, 'ABC')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Opens the file read-only and returns the row count of table sec. It returns -1 when the file
// cannot be opened or the query fails, so a missing file or one that is not a database reads as
// -1.
int countRows(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even on failure, so it is closed here as well.
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sec", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// Writes bytes to path after creating its parent folders; the default single byte is enough to put
// a file where a folder is expected.
void touch(const QString& path, const QByteArray& bytes = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Open always succeeds. SecurityExists returns 0 when hasSecurity is set and -5 otherwise, and
// CloseCommonDBForThread reports closes.
class FakeCommonDb : public ICommonDbAccess
{
public:
    bool OpenCommonDB() override { return true; }
    int SecurityExists() override { return hasSecurity ? 0 : -5; }
    bool CloseCommonDBForThread() override { return closes; }
    bool hasSecurity = true;
    bool closes = true;
};

// Folder creation and the system version can be scripted.
class TestFolders : public UtilFolders
{
public:
    // The version ReadOsVersion reports; 12.4 is what the first run of the OsVer test records.
    std::uint32_t major = 12, minor = 4;
    int failWith = 0;   // errno for folders ending in failSuffix
    QString failSuffix;

protected:
    // When failWith is set and the path ends in failSuffix, returns failWith as the error without
    // creating anything; otherwise the real creation runs.
    int MakeFolder(const QString& path) override
    {
        if (failWith && path.endsWith(failSuffix))
            return failWith;
        return UtilFolders::MakeFolder(path);
    }
    void ReadOsVersion(std::uint32_t& ma, std::uint32_t& mi) override
    {
        ma = major;
        mi = minor;
    }
};

} // namespace

class FoldersTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The two spellings, C and c:, both resolve to driveC(), as the expected paths for markets
        // 0 and 1 show.
        SetRecordField(m_fields.m_Config[0].m_ConnectionSettings.LogDrive, QStringLiteral("C"));
        SetRecordField(m_fields.m_Config[1].m_ConnectionSettings.LogDrive, QStringLiteral("c:"));
        m_fields.m_MarketUser[0].m_lUserId = 1234567;
        m_fields.m_MarketUser[1].m_lUserId = 42;
        m_fields.m_ConnectionProfile = 0;
        // m_util reaches the fields and the fake database through these pointers. Both members are
        // declared before m_util, so they outlive it.
        m_util.SetSettingsFields(&m_fields);
        m_util.SetCommonDbAccess(&m_db);
    }
    // Absolute path of rel under the drive C root.
    QString c(const QString& rel) const { return driveC() + u'/' + rel; }

    AppSettingsFields m_fields;
    FakeCommonDb m_db;
    TestFolders m_util;
};

// Kinds 0 to 14 give data, database, settings-key and root paths for market 0; -1 falls back to
// the drive root, like kind 14.
TEST_F(FoldersTest, PathOfEveryKind)
{
    const std::pair<int, QString> cm[] = {
        {0, c("KovaZoraData-DSK")},
        {1, c("KovaZoraData-DSK/Colour")},
        {2, c("KovaZoraData-DSK/Images")},
        {3, c("KovaZoraData-DSK/CM/User1234567")},
        {4, c("KOVAZORADB-DSK")},
        {5, c("KOVAZORADB-DSK/BACKUP")},
        {6, c("KOVAZORADB-DSK/INITIAL")},
        {7, c("KOVAZORADB-DSK/User1234567")},   // the database folder, for the capital market too
        {8, QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK")},
        {9, QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK\\Application Settings")},
        {10, QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK\\User Settings\\1234567")},
        {11, c("KovaZoraData-DSK/Theme")},
        {12, QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK\\User Settings\\CM")},
        {13, c("KovaZoraData-DSK/MWBackup")},
        {14, driveC() + u'/'},
        {-1, driveC() + u'/'},
    };
    QString out;
    for (const auto& [kind, expected] : cm)
        EXPECT_EQ(m_util.GetPath(out, 0, kind), expected) << kind;
    // Market 1 uses ZORA and user 42 instead of CM and 1234567; kind 7 has no market level.
    EXPECT_EQ(m_util.GetPath(out, 1, 3), c("KovaZoraData-DSK/ZORA/User42"));
    EXPECT_EQ(m_util.GetPath(out, 1, 7), c("KOVAZORADB-DSK/User42"));
    EXPECT_EQ(m_util.GetPath(out, 1, 12), QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK\\User Settings\\ZORA"));

    // A drive mapped elsewhere; "A" and an empty drive are no folder at all.
    ASSERT_TRUE(kz::Paths::setDriveRoot(u'D', tmp(QStringLiteral("d"))));
    SetRecordField(m_fields.m_Config[0].m_ConnectionSettings.LogDrive, QStringLiteral("D"));
    EXPECT_EQ(m_util.GetPath(out, 0, 0), tmp(QStringLiteral("d")) + QStringLiteral("/KovaZoraData-DSK"));
    // Settings-key kinds do not depend on the drive, so kind 9 stays the same for every unusable
    // letter.
    for (const char* none : {"A", "a", "", "1"}) {
        SetRecordField(m_fields.m_Config[0].m_ConnectionSettings.LogDrive, QLatin1String(none));
        EXPECT_EQ(m_util.GetPath(out, 0, 4), QString()) << none;
        EXPECT_EQ(m_util.GetPath(out, 0, 14), QString()) << none;
        EXPECT_EQ(m_util.GetPath(out, 0, 9), QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK\\Application Settings"));
    }
    // An unmapped letter is the home folder.
    EXPECT_EQ(kz::Paths::driveRoot(QStringLiteral("Q")), QDir::homePath());
}

// PrepareUserFolders creates the current market's user folder plus Images and Colour, and returns
// 1 again when they already exist.
TEST_F(FoldersTest, UserFoldersUseTheFullId)
{
    m_fields.m_nCurrentMarket = 0;
    EXPECT_EQ(m_util.PrepareUserFolders(), 1);
    for (const char* f : {"KovaZoraData-DSK/CM/User1234567", "KovaZoraData-DSK/Images", "KovaZoraData-DSK/Colour"})
        EXPECT_TRUE(QFileInfo(c(QLatin1String(f))).isDir()) << f;
    EXPECT_EQ(m_util.PrepareUserFolders(), 1);   // existing folders are fine

    // A user whose id shares the first five digits gets a folder of his own.
    m_fields.m_MarketUser[0].m_lUserId = 1234599;
    EXPECT_EQ(m_util.PrepareUserFolders(), 1);
    EXPECT_TRUE(QFileInfo(c("KovaZoraData-DSK/CM/User1234599")).isDir());

    // A file where a folder belongs is a failure.
    m_fields.m_nCurrentMarket = 1;
    // A plain file named ZORA sits where market 1's folder belongs, so creation fails and the
    // result is 0.
    touch(c("KovaZoraData-DSK/ZORA"));
    EXPECT_EQ(m_util.PrepareUserFolders(), 0);
}

// CopyInitialDatabase copies INITIAL/IdvKovaZoraDB.db into a folder and file named after the full
// user id. It writes through a .part file that must not remain afterwards.
TEST_F(FoldersTest, FirstDatabaseOfANewUser)
{
    makeDatabase(c("KOVAZORADB-DSK/INITIAL/IdvKovaZoraDB.db"), 3);
    EXPECT_EQ(m_util.CopyInitialDatabase(0), UtilFolders::CopyDone);
    const QString mine = c("KOVAZORADB-DSK/User1234567/User1234567.db");
    EXPECT_EQ(countRows(mine), 3);
    EXPECT_FALSE(QFileInfo::exists(mine + QStringLiteral(".part")));

    // A folder that already holds anything is left alone.
    makeDatabase(mine, 2);
    // makeDatabase adds 2 rows to the 3 copied, so a count of 5 shows that the existing file was
    // not replaced.
    EXPECT_EQ(m_util.CopyInitialDatabase(0), UtilFolders::CopyExisting);
    EXPECT_EQ(countRows(mine), 5);

    // Users 1234567 and 1234599 no longer share a folder.
    m_fields.m_MarketUser[0].m_lUserId = 1234599;
    EXPECT_EQ(m_util.CopyInitialDatabase(0), UtilFolders::CopyDone);
    EXPECT_EQ(countRows(c("KOVAZORADB-DSK/User1234599/User1234599.db")), 3);

    // An empty user folder is filled; without an initial database nothing is copied but the
    // result still lets the database be opened (it is created there).
    m_fields.m_MarketUser[1].m_lUserId = 9;
    QDir().mkpath(c("KOVAZORADB-DSK/User9"));
    QFile::remove(c("KOVAZORADB-DSK/INITIAL/IdvKovaZoraDB.db"));
    const QString log = tmp(QStringLiteral("appln.log"));
    // Points the application log at a temp file for this one call, then switches it off again.
    UtilLog::SetAppLogFile(log);
    EXPECT_EQ(m_util.CopyInitialDatabase(1), UtilFolders::CopyDone);
    UtilLog::SetAppLogFile(QString());
    // The copy itself creates no database file.
    EXPECT_FALSE(QFileInfo::exists(c("KOVAZORADB-DSK/User9/User9.db")));
    // Nothing went wrong, so nothing is written to the application log as an error.
    EXPECT_FALSE(QFileInfo::exists(log));
}

// When the database root cannot be made because of EACCES, CopyInitialDatabase returns CopyRefused
// and shows one OK box with the path as text and KOVAZORA as caption.
TEST_F(FoldersTest, RefusedFolderShowsThePath)
{
    kz::MessageBoxRecorder boxes;
    m_util.failWith = EACCES;
    m_util.failSuffix = QStringLiteral("KOVAZORADB-DSK");
    EXPECT_EQ(m_util.CopyInitialDatabase(0), UtilFolders::CopyRefused);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, c("KOVAZORADB-DSK"));
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("KOVAZORA"));
    EXPECT_EQ(boxes.boxes()[0].style, MB_OK | MB_ICONEXCLAMATION);

    // The user folder is not a plain folder (a link to one that holds files) and cannot be
    // made: refused access shows the path and gives 0, any other failure gives 1.
    boxes.clear();
    touch(tmp(QStringLiteral("elsewhere/file")));
    ASSERT_TRUE(QDir().mkpath(c("KOVAZORADB-DSK")));
    // User42 is a symlink to a folder that holds a file, so it exists but is not a plain folder;
    // failSuffix then makes its creation fail.
    ASSERT_EQ(::symlink(QFile::encodeName(tmp(QStringLiteral("elsewhere"))).constData(),
                        QFile::encodeName(c("KOVAZORADB-DSK/User42")).constData()),
              0);
    m_util.failSuffix = QStringLiteral("User42");
    EXPECT_EQ(m_util.CopyInitialDatabase(1), UtilFolders::CopyRefused);
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{c("KOVAZORADB-DSK/User42")}));
    // EEXIST counts as an existing folder: the result is CopyExisting and no further box is shown.
    m_util.failWith = EEXIST;
    EXPECT_EQ(m_util.CopyInitialDatabase(1), UtilFolders::CopyExisting);
    EXPECT_EQ(boxes.texts().size(), 1u);
}

// BackupCommonDatabase copies the common database to BACKUP/ComKovaZoraDB.bak. It skips when the
// database has no security, and fails on a missing or non-database source while keeping the
// previous backup.
TEST_F(FoldersTest, CommonBackupIsWholeOrNothing)
{
    kz::MessageBoxRecorder boxes;
    const QString common = c("KOVAZORADB-DSK/ComKovaZoraDB/ComKovaZoraDB.db");
    const QString backup = c("KOVAZORADB-DSK/BACKUP/ComKovaZoraDB.bak");
    makeDatabase(common, 4);

    // No security in the common database: skipped, nothing touched.
    m_db.hasSecurity = false;
    // No BACKUP folder exists after the skip, so the skip happens before any folder is created.
    EXPECT_EQ(m_util.BackupCommonDatabase(0), UtilFolders::BackupSkipped);
    EXPECT_FALSE(QFileInfo::exists(c("KOVAZORADB-DSK/BACKUP")));

    m_db.hasSecurity = true;
    EXPECT_EQ(m_util.BackupCommonDatabase(0), UtilFolders::BackupWritten);
    EXPECT_EQ(countRows(backup), 4);
    // The backup is a single file, with no WAL file left beside it.
    EXPECT_FALSE(QFileInfo::exists(backup + QStringLiteral("-wal")));

    // A source that is not a database fails, is reported as failure, and the old backup stays.
    QFile::remove(common);
    QFile::remove(common + QStringLiteral("-wal"));
    QFile::remove(common + QStringLiteral("-shm"));
    // 8192 bytes of 'z' carry no SQLite header, so the file is not a database.
    touch(common, QByteArray(8192, 'z'));
    EXPECT_EQ(m_util.BackupCommonDatabase(0), UtilFolders::BackupFailed);
    EXPECT_EQ(countRows(backup), 4);
    EXPECT_FALSE(QFileInfo::exists(backup + QStringLiteral(".part")));
    {
        QFile log(tmp(QStringLiteral("appln.log")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // The failure is appended to the application log under this fixed prefix.
        EXPECT_TRUE(log.readAll().contains(" \n Backup of the common database failed: "));
    }
    // Missing source: failure too.
    QFile::remove(common);
    EXPECT_EQ(m_util.BackupCommonDatabase(0), UtilFolders::BackupFailed);
    // A failed backup does not create the missing source.
    EXPECT_FALSE(QFileInfo::exists(common));
    EXPECT_EQ(countRows(backup), 4);

    // A failed close is shown and the backup goes on.
    makeDatabase(common, 6);
    // A failed close shows one message but does not stop the backup; the expected text is matched
    // exactly.
    m_db.closes = false;
    EXPECT_EQ(m_util.BackupCommonDatabase(0), UtilFolders::BackupWritten);
    EXPECT_EQ(countRows(backup), 6);
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{QStringLiteral("Error while closing  common database")}));

    // DeleteCommonBackup removes the backup file but keeps the BACKUP folder.
    m_util.DeleteCommonBackup(0);
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(QFileInfo(c("KOVAZORADB-DSK/BACKUP")).isDir());
}

// An old backup with a hot rollback journal beside it must be overwritten, not recovered.
// Afterwards the file holds the source's 2 rows and passes integrity_check.
TEST_F(FoldersTest, StaleJournalBesideTheOldBackupIsNotReplayed)
{
    const QString common = c("KOVAZORADB-DSK/ComKovaZoraDB/ComKovaZoraDB.db");
    const QString backup = c("KOVAZORADB-DSK/BACKUP/ComKovaZoraDB.bak");
    makeDatabase(common, 2);
    // An old backup whose writer died inside a transaction: its hot journal is still there.
    {
        makeDatabase(backup, 0);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(backup).constData(), &db), SQLITE_OK);
        // cache_size=1 makes SQLite spill pages while the open transaction inserts 3000 rows, so
        // the rollback journal holds real content.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; BEGIN;"
                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000)"
                                   " INSERT INTO sec SELECT i, hex(randomblob(40)) FROM n;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The journal is saved while the transaction is still open and restored after the
        // rollback. That leaves a hot journal beside a file that no longer matches it.
        ASSERT_TRUE(QFile::copy(backup + QStringLiteral("-journal"), tmp(QStringLiteral("hot-journal"))));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_TRUE(QFile::copy(tmp(QStringLiteral("hot-journal")), backup + QStringLiteral("-journal")));
    }
    EXPECT_EQ(m_util.BackupCommonDatabase(0), UtilFolders::BackupWritten);
    EXPECT_EQ(countRows(backup), 2);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(backup).constData(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The backup drive comes from BackUPDrive. With a last argument of 1 the path is
// KZORABackUpDB-DSK/market/user. With 2 it is KOVAZORADB-DSK, and the market and user level is
// added only when the fourth argument is 1. An empty name leaves a trailing slash.
TEST_F(FoldersTest, BackupFolderNames)
{
    QString out;
    // "BackUPDrive" missing in an existing key: "A" is read and stored, and "A" is no drive.
    ASSERT_TRUE(Settings::createKey(CAppRegistry::AppSettingsKey()));
    EXPECT_EQ(m_util.GetBackupFolder(out, 0, QStringLiteral("x.db"), 1, 1), QString());
    EXPECT_EQ(Settings::readValue(CAppRegistry::AppSettingsKey(), QStringLiteral("BackUPDrive")), QStringLiteral("A"));

    Settings::writeValue(CAppRegistry::AppSettingsKey(), QStringLiteral("BackUPDrive"), QStringLiteral("C"));
    EXPECT_EQ(m_util.GetBackupFolder(out, 1, QString(), 1, 1), c("KZORABackUpDB-DSK/ZORA/User42/"));
    EXPECT_EQ(m_util.GetBackupFolder(out, 0, QStringLiteral("f.db"), 1, 1), c("KZORABackUpDB-DSK/CM/User1234567/f.db"));
    EXPECT_EQ(m_util.GetBackupFolder(out, 0, QStringLiteral("f.db"), 0, 2), c("KOVAZORADB-DSK/f.db"));
    EXPECT_EQ(m_util.GetBackupFolder(out, 1, QString(), 1, 2), c("KOVAZORADB-DSK/ZORA/User42/"));
}

// CheckOsVersion compares the system version with the OsVer file in the data folder. It deletes
// the Theme folder when the file is missing or the versions differ, but shows a message only when
// a recorded version changes.
TEST_F(FoldersTest, OsVersionRecordedOnceAndChangeDeletesThemes)
{
    kz::MessageBoxRecorder boxes;
    const QString theme = c("KovaZoraData-DSK/Theme");
    touch(theme + QStringLiteral("/User1234567CM/Theme_1234567_0.thm"));
    // First run: no "OsVer" yet, the themes go and the version is written, with no message.
    EXPECT_EQ(m_util.CheckOsVersion(), 1);
    // With major version 12 the flag reads 1.
    EXPECT_EQ(m_fields.m_bOsMajor6, 1);
    EXPECT_FALSE(QFileInfo::exists(theme));
    QFile osver(c("KovaZoraData-DSK/OsVer"));
    ASSERT_TRUE(osver.open(QIODevice::ReadOnly));
    // OsVer holds minor then major as two 4-byte little-endian numbers: 4 and 12 here, 0 and 13
    // below.
    EXPECT_EQ(osver.readAll(), QByteArray("\x04\x00\x00\x00\x0c\x00\x00\x00", 8));
    osver.close();
    EXPECT_TRUE(boxes.texts().empty());

    // Same system: nothing happens.
    touch(theme + QStringLiteral("/KovaZora Standard.thm"));
    EXPECT_EQ(m_util.CheckOsVersion(), 1);
    EXPECT_TRUE(QFileInfo::exists(theme + QStringLiteral("/KovaZora Standard.thm")));
    EXPECT_TRUE(boxes.texts().empty());

    // A new release: message, themes deleted, new pair written.
    m_util.major = 13;
    m_util.minor = 0;
    EXPECT_EQ(m_util.CheckOsVersion(), 1);
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{QStringLiteral("An O.S. change has been detected, your earlier settings will be deleted")}));
    EXPECT_FALSE(QFileInfo::exists(theme));
    ASSERT_TRUE(osver.open(QIODevice::ReadOnly));
    EXPECT_EQ(osver.readAll(), QByteArray("\x00\x00\x00\x00\x0d\x00\x00\x00", 8));
}

// DeleteFolderTree removes the tree together with the links inside it, but never what those links
// point to.
TEST_F(FoldersTest, DeleteFolderTreeNeverFollowsLinks)
{
    const QString outside = tmp(QStringLiteral("outside"));
    touch(outside + QStringLiteral("/precious.txt"));
    touch(outside + QStringLiteral("/sub/deep.txt"));
    const QString tree = c("tree");
    touch(tree + QStringLiteral("/a.txt"));
    touch(tree + QStringLiteral("/sub/b.txt"));
    touch(tree + QStringLiteral("/sub/sub2/c.txt"));
    // A link to a folder deep inside the tree and a link to a file at its top, both pointing
    // outside it.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(tree + QStringLiteral("/sub/dirlink")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside + QStringLiteral("/precious.txt")).constData(),
                        QFile::encodeName(tree + QStringLiteral("/filelink")).constData()),
              0);
    m_util.DeleteFolderTree(tree);
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/precious.txt")));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/sub/deep.txt")));

    // A folder that is itself a link: the link goes, the target stays whole.
    const QString link = c("themelink");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);
    m_util.DeleteFolderTree(link);
    // Afterwards the path is no longer a link.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/sub/deep.txt")));

    m_util.DeleteFolderTree(c("missing"));   // nothing there: no harm
}

} // namespace kzt_folders_test
