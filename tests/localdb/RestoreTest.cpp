// Restores of saved databases: the client masters and the user's data an upgrade left in the
// backup folder, and the common database from its backup copy. Saved files are real databases
// of this system written through a second database object, as the Installer leaves them.
#include "session/SessionDatabase.h"
#include "localdb/CRDMDB.h"
#include "platform/recordstore/Task.h"

#include "session/CAppSession.h"
#include "localdb/CUtilRestore.h"
#include "settings/CRegistry.h"
#include "settings/UtilFolders.h"
#include "settings/UtilLog.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"

#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <sqlite3.h>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>

namespace kzt_restore_test {

namespace {

using kz::recordstore::Task;

#pragma pack(push, 1)
// Packed image of a client record in the previous layout, with a 16-bit user field. With one-byte
// packing the fields sit back to back, so sizeof is 11 + 26 + 13 + 6 + 2 + 14 = 72 bytes and no
// padding moves them.
struct PreviousClient {
    char account[11];
    char name[26];
    char participant[13];
    char broker[6];
    int16_t user;
    char pan[14];
};
#pragma pack(pop)

// Zero-fills the whole field, then copies at most n - 1 characters, so the text always ends in a
// terminator and longer text is cut. For example, with n = 14 the 13 characters "ABCDEFGHIJKLM"
// fit exactly with their terminator.
void Put(char* dst, size_t n, const char* src)
{
    std::memset(dst, 0, n);
    std::memcpy(dst, src, strnlen(src, n - 1));
}

// Reads every record of one type in the task's file order: RecFirst and RecNext answer 0 while a
// record is current, and the loop ends on the first nonzero answer. Each record is read into a
// value-initialised T, and an empty table gives an empty vector.
template <class T>
std::vector<T> Rows(Task* t, int type)
{
    std::vector<T> out;
    for (int r = t->RecFirst(type); r == 0; r = t->RecNext()) {
        T rec{};
        t->RecRead(&rec);
        out.push_back(rec);
    }
    return out;
}

// Seeds one record through the raw task in a transaction of its own, holding the type's write lock
// from RecLock until TrEnd.
void Insert(Task* t, int type, const void* rec)
{
    ASSERT_EQ(t->TrBegin("seed"), 0);
    ASSERT_EQ(t->RecLock(type, 'w'), 0);
    ASSERT_EQ(t->FillNew(type, rec), 0);
    ASSERT_EQ(t->TrEnd(), 0);
}

// Current-layout client with a fixed name and broker; the tests pass user -1 and a non-PAN text to
// see both carried through unchanged.
ldb_client_info Client(const char* account, int32_t user, const char* pan)
{
    ldb_client_info c{};
    Put(c.account_number, sizeof c.account_number, account);
    Put(c.client_name, sizeof c.client_name, "Client Name");
    Put(c.broker_id, sizeof c.broker_id, "B01");
    c.user_id = user;
    Put(c.pan, sizeof c.pan, pan);
    return c;
}

class Restore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The restore hooks go in before anything else, so every database opened below already
        // runs with them.
        InstallRestoreHooks();
        ASSERT_TRUE(m_root.isValid());
        kz::Settings::setStorageFolder(m_root.filePath("settings"));
        QDir(m_root.path()).mkpath("drive");
        QDir(m_root.path()).mkpath("backup");
        QDir(m_root.path()).mkpath("saved");
        // Drive D holds the live databases and drive E the backups, both mapped into the temporary
        // root so nothing outside it is touched.
        ASSERT_TRUE(kz::Paths::setDriveRoot(u'D', m_root.filePath("drive")));
        ASSERT_TRUE(kz::Paths::setDriveRoot(u'E', m_root.filePath("backup")));
        UtilLog::SetAppLogFile(m_root.filePath("appln.log"));
        gApp.ResetForTest();
        // Registers the current thread in slot 0, so the per-thread database opens and closes
        // below act on this thread.
        gApp.SetThreadSlot(0, QThread::currentThread(), kz::GetCurrentThreadId());
        for (int m = 0; m < 2; ++m) {
            gApp.m_Config[m].m_ConnectionSettings = CONNECTION_SETTINGS{};
            SetRecordField(gApp.m_Config[m].m_ConnectionSettings.LogDrive, QStringLiteral("D"));
        }
        // Distinct user ids for the two markets; the saved user database the tests place is named
        // User101.
        gApp.m_MarketUser[0].m_lUserId = 101;
        gApp.m_MarketUser[1].m_lUserId = 202;
        gApp.m_pDB = &m_db;
        SetKovaPlusDB(&m_db);
        WriteSetting(kz::reg::kBackUPDrive, QStringLiteral("E"));
        // A short lock wait makes a refused lock fail within 200 ms, so the held-lock case in
        // InsertOperationsTable answers -3 quickly.
        Task::SetLockWait(std::chrono::milliseconds(200));
        // The common database (index -1 for Live) and the first individual database (index 0) must
        // both open, answering 1, before any restore runs.
        ASSERT_EQ(gApp.OpenCommonDB(0), 1);
        ASSERT_EQ(gApp.OpenIndividualDB(0), 1);
        // Called last, after the drives, the backup drive setting and the databases are in place,
        // because the folder paths are taken from gApp.
        m_folders.SetSettingsFields(&gApp);
    }

    void TearDown() override
    {
        // Write-failure injection is cleared first, so the closes below are not failed by a count
        // a test left set.
        Task::FailWriteAfter(0);
        gApp.CloseCommonDBForThread();
        gApp.CloseIndividualDBForThread(0);
        m_db.CloseThreadDatabases();
        gApp.m_pDB = nullptr;
        SetKovaPlusDB(nullptr);
        gApp.ResetForTest();
        // Clears the flag that RestoreCommonDBFromBackup sets, so the next test starts as if no
        // restore had happened.
        CUtilRestore::ClearCommonDBRestored();
        UtilLog::SetAppLogFile(QString());
        kz::Settings::setStorageFolder(QString());
    }

    static void WriteSetting(const char* name, const QString& value)
    {
        // The final argument of 1 is passed to the registry constructor here and not to the one in
        // ReadSetting.
        CRegistry reg(HKEY_CURRENT_USER, QString::fromLatin1(kz::reg::kRootKey),
                      QString::fromLatin1(kz::reg::kApplicationSettings), 1);
        reg.WriteString(QString::fromLatin1(name), value);
    }

    static QString ReadSetting(const char* name)
    {
        CRegistry reg;
        QString v;
        reg.ReadString(v, HKEY_CURRENT_USER, QString::fromLatin1(kz::reg::kRootKey),
                       QString::fromLatin1(kz::reg::kApplicationSettings), QString::fromLatin1(name));
        return v;
    }

    // Writes a saved database through a database object of its own and returns its file.
    template <class Fill>
    QString SaveDatabase(const char* name, Fill fill)
    {
        // A second database object writes the file apart from m_db's open databases, through slot
        // index -2.
        CRDMDB other;
        DBSLOT slot;
        // The trailing slash is kept because the folder strings are passed to OpenDatabase as
        // given.
        const std::string folder = m_root.filePath("saved").toStdString() + "/";
        EXPECT_EQ(other.OpenDatabase(folder.c_str(), folder.c_str(), 0, name, "s", "x", folder.c_str(), -2, &slot), 0);
        fill(slot.task);
        // Closed before the path is returned, so the file is complete when Place copies it.
        other.CloseDatabase(-2, &slot);
        return UtilFolders::DatabaseFile(m_root.filePath("saved"), QString::fromLatin1(name));
    }

    QString ClientBackupFolder()
    {
        QString f;
        // The fourth argument, 0, asks for the client backup folder, which is then created; the
        // tests append file names straight onto the returned path.
        m_folders.GetBackupFolder(f, 0, QString(), 0, 1);
        QDir().mkpath(f);
        return f;
    }

    QString UserBackupFolder()
    {
        QString f;
        // With 1 the user backup folder is asked for and not created here; Place creates it, and
        // the user restore removes it whole.
        m_folders.GetBackupFolder(f, 0, QString(), 1, 1);
        return f;
    }

    static void Place(const QString& file, const QString& target)
    {
        // Creates the target's parent folder, then copies over any file already there.
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(UtilFolders::CopyDatabaseFile(file, target, true));
    }

    // -1 is the common database and 0 and 1 the individual ones, opened in SetUp or by a test.
    Task* Live(int16_t index) { return m_db.GetDBSlot(index)->task; }

    // Folder of the live databases; the restores' Temp databases must be gone from it afterwards.
    QString DbFolder() { return m_root.filePath("drive") + "/KOVAZORADB-DSK"; }

    QTemporaryDir m_root;
    CRDMDB m_db;
    UtilFolders m_folders;
};

} // namespace

TEST_F(Restore, CurrentLayoutClientsAndDebarredClientsComeBackOnce)
{
    const QString saved = SaveDatabase("ComKovaZoraDB", [](Task* t) {
        const ldb_client_info a = Client("ACC1", 7, "ABCDE1234F");
        const ldb_client_info b = Client("ACC2", -1, "PAN_EXEMPT");
        Insert(t, ldb::LDB_CLIENT, &a);
        Insert(t, ldb::LDB_CLIENT, &b);
        ldb_debarredcli_info d{};
        // The debarred record is copied from the first bytes of the client record, as many as the
        // debarred record holds.
        std::memcpy(&d, &a, sizeof d);
        Insert(t, ldb::LDB_DEBARRED_CLIENT, &d);
    });
    const QString backup = ClientBackupFolder();
    // The same saved database supplies both files, since it holds both tables.
    Place(saved, backup + "ldbclientinfo.db");
    Place(saved, backup + "ldbdebarredcliinfo.db");
    // "N" marks the saved client master as being in the current layout.
    WriteSetting(kz::reg::kClientBackupFlag, QStringLiteral("N"));

    // Both clients and the debarred client come back, and both saved files and the temporary
    // common database are removed.
    CUtilRestore::RunUpgradeRestores(0);
    auto clients = Rows<ldb_client_info>(Live(-1), ldb::LDB_CLIENT);
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_STREQ(clients[0].account_number, "ACC1");
    EXPECT_EQ(clients[1].user_id, -1);
    EXPECT_STREQ(clients[1].pan, "PAN_EXEMPT");
    EXPECT_EQ(Rows<ldb_debarredcli_info>(Live(-1), ldb::LDB_DEBARRED_CLIENT).size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(backup + "ldbclientinfo.db"));
    EXPECT_FALSE(QFileInfo::exists(backup + "ldbdebarredcliinfo.db"));
    EXPECT_FALSE(QFileInfo::exists(DbFolder() + "/TempComKovaZoraDB"));

    // Consumed: a later open adds nothing twice.
    CUtilRestore::RunUpgradeRestores(0);
    EXPECT_EQ(Rows<ldb_client_info>(Live(-1), ldb::LDB_CLIENT).size(), 2u);
}

TEST_F(Restore, PreviousLayoutWidensUserIdAndSetsTheFlagOnlyAfterSuccess)
{
    const QString saved = SaveDatabase("ComKovaZoraDB", [](Task* t) {
        // The buffer has the size of a current record and is zeroed, and the old image fills its
        // start, so the saved table holds the previous byte layout.
        unsigned char image[sizeof(ldb_client_info)] = {};
        PreviousClient old{};
        Put(old.account, sizeof old.account, "OLD1");
        Put(old.name, sizeof old.name, "Old Client");
        Put(old.broker, sizeof old.broker, "B02");
        old.user = -1;
        Put(old.pan, sizeof old.pan, "ABCDEFGHIJKLM"); // 13 characters
        std::memcpy(image, &old, sizeof old);
        Insert(t, ldb::LDB_CLIENT, image);
    });
    const QString backup = ClientBackupFolder();
    Place(saved, backup + "ldbclientinfo.db");
    WriteSetting(kz::reg::kClientBackupFlag, QStringLiteral("Y")); // anything but "N": previous layout

    // The insert fails: nothing changes, the saved file and the flag stay for the next open.
    Task::FailWriteAfter(1);
    CUtilRestore::RunUpgradeRestores(0);
    // Reset before the checks, so they and the second run are not failed.
    Task::FailWriteAfter(0);
    EXPECT_TRUE(Rows<ldb_client_info>(Live(-1), ldb::LDB_CLIENT).empty());
    EXPECT_TRUE(QFileInfo::exists(backup + "ldbclientinfo.db"));
    EXPECT_NE(ReadSetting(kz::reg::kClientBackupFlag), QStringLiteral("N"));

    // The second run succeeds: the 16-bit -1 becomes a 32-bit -1, and the 13-character PAN is kept
    // whole.
    CUtilRestore::RunUpgradeRestores(0);
    auto clients = Rows<ldb_client_info>(Live(-1), ldb::LDB_CLIENT);
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_STREQ(clients[0].account_number, "OLD1");
    EXPECT_STREQ(clients[0].client_name, "Old Client");
    EXPECT_STREQ(clients[0].broker_id, "B02");
    EXPECT_EQ(clients[0].user_id, -1);
    EXPECT_STREQ(clients[0].pan, "ABCDEFGHIJKLM");
    // The flag turns to "N" only after this successful run.
    EXPECT_EQ(ReadSetting(kz::reg::kClientBackupFlag), QStringLiteral("N"));
    EXPECT_FALSE(QFileInfo::exists(backup + "ldbclientinfo.db"));
}

TEST_F(Restore, NothingSavedStillSetsTheFlag)
{
    // An empty flag and no saved files: the run still sets the flag to "N" and leaves no temporary
    // database or clients.
    WriteSetting(kz::reg::kClientBackupFlag, QString());
    CUtilRestore::RunUpgradeRestores(0);
    EXPECT_EQ(ReadSetting(kz::reg::kClientBackupFlag), QStringLiteral("N"));
    EXPECT_FALSE(QFileInfo::exists(DbFolder() + "/TempComKovaZoraDB"));
    EXPECT_TRUE(Rows<ldb_client_info>(Live(-1), ldb::LDB_CLIENT).empty());
}

TEST_F(Restore, UserDataComesBackWithoutExchangePortfolios)
{
    const QString saved = SaveDatabase("User101", [](Task* t) {
        ldb_ord_ent_def first{};
        Put(first.book_name, sizeof first.book_name, "RL");
        Put(first.remarks, sizeof first.remarks, "remarks that go");
        Put(first.account, sizeof first.account, "ACC9");
        // A copy that differs only in its book name; only the first of the two comes back.
        ldb_ord_ent_def second = first;
        Put(second.book_name, sizeof second.book_name, "ST");
        Insert(t, ldb::LDB_ORD_ENT_DEF, &first);
        Insert(t, ldb::LDB_ORD_ENT_DEF, &second);
        ldb_portf_info exchange{};
        Put(exchange.name, sizeof exchange.name, "NIZEX");
        // Type 'E' is dropped on restore and type 'U' kept.
        exchange.type = 'E';
        exchange.token = 1;
        ldb_portf_info own = exchange;
        Put(own.name, sizeof own.name, "MINE");
        own.type = 'U';
        own.token = 2;
        Insert(t, ldb::LDB_PORTFOLIO, &exchange);
        Insert(t, ldb::LDB_PORTFOLIO, &own);
        ldb_shortdescriptor_info sd{};
        sd.token = 5;
        Put(sd.description, sizeof sd.description, "REL");
        Insert(t, ldb::LDB_SHORT_DESC, &sd);
        ldb_unconford_info u{};
        u.order_no = 1234.0;
        u.kind = 3;
        // An unconfirmed order with seq -1 is kept and matched by its order number.
        u.seq = -1;
        Insert(t, ldb::LDB_UNCONF_ORDER, &u);
    });
    const QString userBackup = UserBackupFolder();
    Place(saved, userBackup + "User101.db");

    CUtilRestore::RunUpgradeRestores(0);
    auto oed = Rows<ldb_ord_ent_def>(Live(0), ldb::LDB_ORD_ENT_DEF);
    ASSERT_EQ(oed.size(), 1u); // only the first
    EXPECT_STREQ(oed[0].book_name, "RL");
    // The remarks are cleared on restore while the account stays.
    EXPECT_STREQ(oed[0].remarks, "");
    EXPECT_STREQ(oed[0].account, "ACC9");
    auto portfolios = Rows<ldb_portf_info>(Live(0), ldb::LDB_PORTFOLIO);
    ASSERT_EQ(portfolios.size(), 1u);
    EXPECT_STREQ(portfolios[0].name, "MINE");
    EXPECT_EQ(Rows<ldb_shortdescriptor_info>(Live(0), ldb::LDB_SHORT_DESC).size(), 1u);
    auto unconfirmed = Rows<ldb_unconford_info>(Live(0), ldb::LDB_UNCONF_ORDER);
    ASSERT_EQ(unconfirmed.size(), 1u);
    EXPECT_EQ(unconfirmed[0].order_no, 1234.0);
    // The whole user backup folder is removed after the restore.
    EXPECT_FALSE(QFileInfo::exists(userBackup));
    EXPECT_FALSE(QFileInfo::exists(DbFolder() + "/TempUser101"));
}

TEST_F(Restore, InsertOperationsTable)
{
    // An empty list writes nothing; the lending market's exchange portfolios are left out.
    EXPECT_EQ(m_db.RestoreClients({}), 0);
    ldb_portf_info e{};
    Put(e.name, sizeof e.name, "EXCH");
    e.type = 'E';
    ldb_portf_info u = e;
    Put(u.name, sizeof u.name, "OWN");
    u.type = 'U';
    // Opens the individual database of the second market, index 1, to restore into.
    ASSERT_EQ(gApp.OpenIndividualDB(1), 1);
    // For market 1 the type-'E' portfolio is left out, so only "OWN" is written and the call
    // answers 0.
    EXPECT_EQ(m_db.RestorePortf({&e, &u}, 1), 0);
    auto rows = Rows<ldb_portf_info>(Live(1), ldb::LDB_PORTFOLIO);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].name, "OWN");
    // A list holding only an exchange portfolio answers 0 and adds nothing.
    EXPECT_EQ(m_db.RestorePortf({&e}, 1), 0);
    EXPECT_EQ(Rows<ldb_portf_info>(Live(1), ldb::LDB_PORTFOLIO).size(), 1u);
    gApp.CloseIndividualDBForThread(1);

    // A refused lock writes nothing and says so.
    Task other;
    // A second task opens the same file with the same schema as Live(0) and holds the
    // short-descriptor write lock inside its own transaction.
    ASSERT_EQ(other.Open(Live(0)->Path(), Live(0)->GetSchema()), 0);
    ASSERT_EQ(other.TrBegin("hold"), 0);
    ASSERT_EQ(other.RecLock(ldb::LDB_SHORT_DESC, 'w'), 0);
    ldb_shortdescriptor_info sd{};
    sd.token = 9;
    // Once the 200 ms lock wait runs out, the restore answers -3 and writes nothing.
    EXPECT_EQ(m_db.RestoreShortDesc({&sd}, 0), -3);
    // Aborted and closed before the check, so the read below meets no held lock.
    other.TrAbort();
    other.Close();
    EXPECT_TRUE(Rows<ldb_shortdescriptor_info>(Live(0), ldb::LDB_SHORT_DESC).empty());
}

TEST_F(Restore, CommonDatabaseFromItsBackup)
{
    // Records every message box; none may be shown in this test.
    kz::MessageBoxRecorder boxes;
    // No backup: nothing touched, the database stays open.
    EXPECT_EQ(CUtilRestore::RestoreCommonDBFromBackup(0), 1);
    EXPECT_TRUE(CUtilRestore::CommonDBRestored());
    EXPECT_TRUE(m_db.IsDatabaseOpen(-1));

    ldb_security_info sec{};
    sec.token = 11;
    Put(sec.symbol, sizeof sec.symbol, "ACME");
    Insert(Live(-1), ldb::LDB_SECURITY, &sec);
    QString backupFolder;
    // Path kind 5 gives the folder where the common database's backup is kept.
    m_folders.GetPath(backupFolder, 0, 5);
    QDir().mkpath(backupFolder);
    const QString live = UtilFolders::DatabaseFile(DbFolder(), "ComKovaZoraDB");
    const QString backup = backupFolder + "/ComKovaZoraDB.bak";
    // The backup holds security 11, copied while the live database holds it.
    ASSERT_TRUE(UtilFolders::CopyDatabaseFile(live, backup, true));

    // The securities are lost; the backup puts them back.
    Task* t = Live(-1);
    ASSERT_EQ(t->TrBegin("empty"), 0);
    ASSERT_EQ(t->RecLock(ldb::LDB_SECURITY, 'w'), 0);
    // InitFile(1) empties the security file inside the transaction; SecurityExists then answers
    // nonzero, meaning none.
    ASSERT_EQ(t->InitFile(1), 0);
    ASSERT_EQ(t->TrEnd(), 0);
    EXPECT_NE(m_db.SecurityExists(), 0);
    // Answers 0 for a restore: security 11 is read back and the backup file is kept.
    EXPECT_EQ(CUtilRestore::RestoreCommonDBFromBackup(0), 0);
    EXPECT_EQ(m_db.SecurityExists(), 0);
    ldb_security_info back{};
    EXPECT_EQ(m_db.GetSecurityInfo(11, &back), 0);
    EXPECT_TRUE(QFileInfo::exists(backup));

    // A backup without securities is deleted and reported as no restore.
    t = Live(-1);
    ASSERT_EQ(t->TrBegin("empty"), 0);
    ASSERT_EQ(t->RecLock(ldb::LDB_SECURITY, 'w'), 0);
    ASSERT_EQ(t->InitFile(1), 0);
    ASSERT_EQ(t->TrEnd(), 0);
    // The common database is closed before the copy, so the backup is a complete copy of the
    // emptied file, and then reopened for the call.
    gApp.CloseCommonDBForThread();
    ASSERT_TRUE(UtilFolders::CopyDatabaseFile(live, backup, true));
    ASSERT_EQ(gApp.OpenCommonDB(0), 1);
    // A backup holding no securities is deleted, the call answers 1, the live database stays open,
    // and no box is shown.
    EXPECT_EQ(CUtilRestore::RestoreCommonDBFromBackup(0), 1);
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(m_db.IsDatabaseOpen(-1));
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(Restore, SavedTablesAreMovedWholeIntoTheLiveDatabase)
{
    // Nothing saved: nothing moved.
    EXPECT_EQ(m_db.RestoreOldPortfFromFile(0), 0);
    EXPECT_EQ(m_db.RestoreOldClientMasterFromFile(0), 0);

    const QString saved = SaveDatabase("User101", [](Task* t) {
        ldb_portf_info mine{};
        Put(mine.name, sizeof mine.name, "SAVED");
        mine.type = 'U';
        mine.token = 7;
        Insert(t, ldb::LDB_PORTFOLIO, &mine);
        ldb_shortdescriptor_info sd{};
        sd.token = 8;
        Put(sd.description, sizeof sd.description, "OLD");
        Insert(t, ldb::LDB_SHORT_DESC, &sd);
        ldb_ord_ent_def def{};
        Put(def.book_name, sizeof def.book_name, "RL");
        Insert(t, ldb::LDB_ORD_ENT_DEF, &def);
    });
    const QString userBackup = UserBackupFolder();
    Place(saved, userBackup + "User101.db");
    // A live row, so the test can see that the move replaces the table rather than adding to it.
    ldb_portf_info live{};
    Put(live.name, sizeof live.name, "LIVE");
    live.token = 9;
    Insert(Live(0), ldb::LDB_PORTFOLIO, &live);

    // Answers 1 for a table moved.
    EXPECT_EQ(m_db.RestoreOldPortfFromFile(0), 1);
    auto portfolios = Rows<ldb_portf_info>(Live(0), ldb::LDB_PORTFOLIO);
    ASSERT_EQ(portfolios.size(), 1u); // the live table is the saved one
    EXPECT_STREQ(portfolios[0].name, "SAVED");
    EXPECT_EQ(m_db.RestoreOldSDFromFile(0), 1);
    ASSERT_EQ(Rows<ldb_shortdescriptor_info>(Live(0), ldb::LDB_SHORT_DESC).size(), 1u);
    EXPECT_EQ(m_db.RestoreOldOEDFromFile(0), 1);
    ASSERT_EQ(Rows<ldb_ord_ent_def>(Live(0), ldb::LDB_ORD_ENT_DEF).size(), 1u);
    // The user's saved database stays for its other tables.
    EXPECT_TRUE(QFileInfo::exists(userBackup + "User101.db"));

    // The client master is moved into the common database, and its saved file is removed
    // afterwards.
    const QString clients = SaveDatabase("ComKovaZoraDB", [](Task* t) {
        const ldb_client_info c = Client("ACC1", 5, "PAN1");
        Insert(t, ldb::LDB_CLIENT, &c);
    });
    Place(clients, ClientBackupFolder() + "ldbclientinfo.db");
    EXPECT_EQ(m_db.RestoreOldClientMasterFromFile(0), 1);
    auto rows = Rows<ldb_client_info>(Live(-1), ldb::LDB_CLIENT);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].account_number, "ACC1");
    EXPECT_FALSE(QFileInfo::exists(ClientBackupFolder() + "ldbclientinfo.db"));
}

TEST_F(Restore, AFailedMoveLeavesTheLiveTable)
{
    const QString saved = SaveDatabase("User101", [](Task* t) {
        ldb_portf_info mine{};
        Put(mine.name, sizeof mine.name, "SAVED");
        mine.token = 7;
        Insert(t, ldb::LDB_PORTFOLIO, &mine);
    });
    Place(saved, UserBackupFolder() + "User101.db");
    ldb_portf_info live{};
    Put(live.name, sizeof live.name, "LIVE");
    // The live row that the failed move must leave in place.
    Insert(Live(0), ldb::LDB_PORTFOLIO, &live);
    Task::FailWriteAfter(2); // the delete of the live row goes, the insert fails
    // Answers -2; the delete already done is undone, so "LIVE" is still the only row.
    EXPECT_EQ(m_db.RestoreOldPortfFromFile(0), -2);
    Task::FailWriteAfter(0);
    auto portfolios = Rows<ldb_portf_info>(Live(0), ldb::LDB_PORTFOLIO);
    ASSERT_EQ(portfolios.size(), 1u);
    EXPECT_STREQ(portfolios[0].name, "LIVE");
}

// Records the local database lacks come back whole from the backup of the common database
// (index, instrument) or the initial individual database (portfolios); what no copy holds is
// told in a box and counted.
TEST_F(Restore, MissingRecordsComeBackFromTheBackupAndTheInitialDatabase)
{
    kz::MessageBoxRecorder boxes;
    ldb_index_info index{};
    index.token = 26000;
    // Index and instrument rows are written to the live database first, so the backup copied below
    // holds them.
    Insert(Live(-1), ldb::LDB_INDEX_INFO, &index);
    ldb_instrument_info instrument{};
    instrument.instrument_id = 1;
    Put(instrument.instrument_name, sizeof instrument.instrument_name, "FUTIDX");
    Insert(Live(-1), ldb::LDB_INSTRUMENT, &instrument);
    QString backupFolder;
    m_folders.GetPath(backupFolder, 0, 5);
    QDir().mkpath(backupFolder);
    const QString live = UtilFolders::DatabaseFile(DbFolder(), "ComKovaZoraDB");
    ASSERT_TRUE(UtilFolders::CopyDatabaseFile(live, backupFolder + "/ComKovaZoraDB.bak", true));

    // The initial individual database holds the exchange's portfolio.
    const QString initialDb = SaveDatabase("IdvKovaZoraDB", [](Task* t) {
        ldb_portf_info p{};
        Put(p.name, sizeof p.name, "NIZEX");
        p.type = 'E';
        p.token = 9;
        Insert(t, ldb::LDB_PORTFOLIO, &p);
    });
    QString initialFolder;
    // Path kind 6 gives the folder of the initial individual database.
    m_folders.GetPath(initialFolder, 0, 6);
    Place(initialDb, kz::Paths::join(initialFolder, QStringLiteral("IdvKovaZoraDB.db")));

    // The index and instrument records are lost from the live database.
    {
        // A raw SQLite connection deletes the rows behind the record store. The two-second busy
        // timeout lets it wait if the store's connection holds the file.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(live.toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_busy_timeout(raw, 2000);
        EXPECT_EQ(sqlite3_exec(raw, "DELETE FROM r10010; DELETE FROM r10000;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    // A nonzero existence answer means none. The portfolio is missing too, since none was ever
    // written to Live(0).
    ASSERT_NE(m_db.IndexExists(), 0);
    ASSERT_NE(m_db.InstrumentExists(), 0);
    ASSERT_NE(m_db.PortfExists(0), 0);

    // Nothing brings a broadcast map back: only that one is told.
    EXPECT_EQ(CUtilRestore::RestoreMissingRecords(0), 1);
    EXPECT_EQ(m_db.IndexExists(), 0);
    EXPECT_EQ(m_db.InstrumentExists(), 0);
    EXPECT_EQ(m_db.PortfExists(0), 0);
    EXPECT_EQ(boxes.texts(), std::vector<QString>{"No Bcast Map record in Database"});
    ASSERT_EQ(Rows<ldb_portf_info>(Live(0), ldb::LDB_PORTFOLIO).size(), 1u);
    EXPECT_STREQ(Rows<ldb_portf_info>(Live(0), ldb::LDB_PORTFOLIO)[0].name, "NIZEX");
}

} // namespace kzt_restore_test
