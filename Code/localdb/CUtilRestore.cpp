/*
 * Restores data saved before an upgrade into the live databases, and rebuilds the common database
 * from its backup. Saved files are copied into a TempDatabase under the database folder and read
 * record by record with ReadAll. Records are converted where the layout changed and handed as
 * pointer lists to the database object's Restore operations. A saved file or folder is deleted
 * only after its restore succeeds; otherwise it is kept and logged. The database, the settings and
 * the opening and closing of the thread's databases are reached through the Session hooks that
 * SetSession installs. RunUpgradeRestores runs the upgrade restores one at a time, and the client
 * backup flag decides whether the previous client layout is read.
 */
#include "localdb/CUtilRestore.h"

#include "localdb/CRDMDB.h"
#include "platform/KzDbFile.h"
#include "platform/KzMessageBox.h"
#include "settings/AppSettingsFields.h"
#include "settings/CRegistry.h"
#include "settings/UtilFolders.h"
#include "settings/UtilLog.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"

#include "platform/recordstore/Task.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <functional>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace CUtilRestore {

namespace {

// Set at the start of every RestoreCommonDBFromBackup call, whatever its outcome, and cleared only
// by ClearCommonDBRestored.
std::atomic<bool> g_commonDBRestored{false};

constexpr const char* kClientFile = "ldbclientinfo.db";
constexpr const char* kDebarredFile = "ldbdebarredcliinfo.db";
// Folder and database name used for the temporary copy of either saved client file.
constexpr const char* kTempCommonName = "TempComKovaZoraDB";

#pragma pack(push, 1)
// The client record as the version before the current one stored it.
struct PreviousClientRecord {
    char account_number[11];
    char client_name[26];
    char participant_id[13];
    char broker_id[6];
    int16_t user_id;
    char pan[14];
};
#pragma pack(pop)
// Packed, so 11 + 26 + 13 + 6 + 2 + 14 = 72 bytes, the length read from the front of each saved
// image.
static_assert(sizeof(PreviousClientRecord) == 72);

Session& TheSession()
{
    // Built on first use; SetSession replaces it as a whole.
    static Session session;
    return session;
}

CKovaPlusDB* Database()
{
    // With no hook, or a hook that returns null, the process's database is used.
    CKovaPlusDB* db = TheSession().database ? TheSession().database() : nullptr;
    return db ? db : GetKovaPlusDB();
}

AppSettingsFields* SettingsFields()
{
    return TheSession().settingsFields ? TheSession().settingsFields() : nullptr;
}

UtilFolders Folders()
{
    // A fresh UtilFolders on each call, bound to the current settings.
    UtilFolders f;
    f.SetSettingsFields(SettingsFields());
    return f;
}

QString DatabaseFolder(int market)
{
    QString folder;
    Folders().GetPath(folder, market, 4);
    return folder;
}

// The client backup folder (with its final '/'), or empty on no backup drive.
QString ClientBackupFolder(int market)
{
    QString folder;
    Folders().GetBackupFolder(folder, market, QString(), 0, 1);
    return folder;
}

// The user backup folder without its final '/', or empty.
QString UserBackupFolder(int market)
{
    QString folder;
    Folders().GetBackupFolder(folder, market, QString(), 1, 1);
    // Only one trailing '/' is removed.
    if (folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

QString UserName(int market)
{
    const AppSettingsFields* fields = SettingsFields();
    // With no settings, the folder name is built for user id 0.
    return kz::Paths::userFolderName(fields ? fields->m_MarketUser[market].m_lUserId : 0);
}

void CopyText(char* dst, size_t dstSize, const char* src, size_t srcSize)
{
    // Zero-fills first, then copies up to the first NUL within srcSize and at most dstSize - 1
    // bytes, so the result is always NUL-terminated: an 11-byte source with no NUL, copied into an
    // 11-byte field, keeps 10 characters.
    std::memset(dst, 0, dstSize);
    std::memcpy(dst, src, std::min(strnlen(src, srcSize), dstSize - 1));
}

// A temporary database: a copy of a saved file under the database folder, opened through a
// database object and a slot of its own so the live databases of the thread stay untouched.
class TempDatabase {
public:
    TempDatabase(const QString& dbFolder, const QString& name, const char* taskUser) : m_name(name)
    {
        // The temporary folder lies inside the database folder; the destructor deletes the whole
        // tree.
        m_folder = kz::Paths::join(dbFolder, name);
        m_db = std::make_unique<CRDMDB>();
        // Absolute database folder with a trailing '/', used for the path arguments of
        // OpenDatabase.
        m_path = QDir(dbFolder).absolutePath().toStdString() + '/';
        m_taskUser = taskUser;
    }
    ~TempDatabase()
    {
        // The database is closed before its folder tree is deleted.
        Close();
        Folders().DeleteFolderTree(m_folder);
    }

    // Copies the saved file in and opens it; false when the copy or the open fails.
    bool Load(const QString& savedFile)
    {
        // A saved file that is missing or not a regular file fails the load before anything is
        // created.
        if (!QFileInfo(savedFile).isFile())
            return false;
        QDir().mkpath(m_folder);
        const QString target = UtilFolders::DatabaseFile(QFileInfo(m_folder).absolutePath(), m_name);
        if (!kz::dbfile::Copy(savedFile, target, true))
            return false;
        const QByteArray name = m_name.toLatin1();
        // Opened at slot -2 with its own DBSLOT, which Close hands back; only a 0 result counts as
        // open.
        m_open = m_db->OpenDatabase(m_path.c_str(), m_path.c_str(), 0, name.constData(), "s", m_taskUser, m_path.c_str(),
                                    -2, &m_slot) == 0;
        return m_open;
    }

    // Every record of a type in file order, as images of the type's record size. False when
    // the read lock is refused.
    template <class T>
    bool ReadAll(int recordType, std::vector<T>& out)
    {
        kz::recordstore::Task* t = m_slot.task;
        // Records are appended to out. A failed RecRead ends the loop, but the call still returns
        // true with the records read so far.
        if (!m_open || !t || t->RecLock(recordType, 'r') != kz::recordstore::S_OKAY)
            return false;
        for (int r = t->RecFirst(recordType); r == kz::recordstore::S_OKAY; r = t->RecNext()) {
            T rec{};
            if (t->RecRead(&rec) != kz::recordstore::S_OKAY)
                break;
            out.push_back(rec);
        }
        // The read lock taken above is released once the loop ends, however it ends.
        t->RecFree(recordType);
        return true;
    }

private:
    void Close()
    {
        if (m_slot.task)
            m_db->CloseDatabase(-2, &m_slot);
        m_open = false;
    }

    QString m_name;
    QString m_folder;
    std::string m_path;
    const char* m_taskUser = "";
    std::unique_ptr<CRDMDB> m_db;
    DBSLOT m_slot;
    bool m_open = false;
};

template <class T>
std::vector<const T*> Pointers(const std::vector<T>& records)
{
    // The pointers point into records, so that vector must outlive the list and stay unchanged
    // while the list is used.
    std::vector<const T*> out;
    out.reserve(records.size());
    for (const T& r : records)
        out.push_back(&r);
    return out;
}

// The client table and the debarred-client table have the same layout; the client master
// of the previous version is read in its own layout.
int RestoreClientTable(int market, const char* savedName, int recordType, bool previousLayout)
{
    // Returns 0 when there was nothing to restore or the restore succeeded, and 1 when the saved
    // file is still there to try again.
    const QString backup = ClientBackupFolder(market);
    if (backup.isEmpty())
        return 0;
    const QString saved = backup + QLatin1String(savedName);
    if (!QFileInfo::exists(saved))
        return 0;
    CKovaPlusDB* db = Database();
    const QString dbFolder = DatabaseFolder(market);
    // The saved file exists but cannot be restored without a database or folder, so the result is
    // 1 and the file stays.
    if (!db || dbFolder.isEmpty())
        return 1;

    int result = 1;
    {
        // Scoped so that the temporary database is closed and its folder deleted before the saved
        // file is removed below.
        TempDatabase temp(dbFolder, QString::fromLatin1(kTempCommonName), "CommBkp");
        if (!temp.Load(saved)) {
            UtilLog::WriteAppLog(QStringLiteral("Saved clients could not be opened: ") + saved);
            // These early returns skip the "kept in" log line; the saved file stays either way.
            return 1;
        }
        // Images are read at the current record size; a previous-layout image is its first
        // 72 bytes.
        std::vector<ldb_client_info> images;
        if (!temp.ReadAll(recordType, images))
            return 1;
        int16_t r = 0;
        if (recordType == ldb::LDB_DEBARRED_CLIENT) {
            std::vector<ldb_debarredcli_info> list(images.size());
            for (size_t i = 0; i < images.size(); ++i)
                std::memcpy(&list[i], &images[i], sizeof list[i]);
            r = db->RestoreDebClients(Pointers(list));
        } else {
            std::vector<ldb_client_info> list;
            list.reserve(images.size());
            for (const ldb_client_info& image : images) {
                ldb_client_info rec{};
                // Each text field is copied up to its NUL and cut to the target field, leaving
                // room for a terminator.
                if (previousLayout) {
                    PreviousClientRecord old{};
                    std::memcpy(&old, &image, sizeof old);
                    CopyText(rec.account_number, sizeof rec.account_number, old.account_number, sizeof old.account_number);
                    CopyText(rec.client_name, sizeof rec.client_name, old.client_name, sizeof old.client_name);
                    CopyText(rec.participant_id, sizeof rec.participant_id, old.participant_id, sizeof old.participant_id);
                    CopyText(rec.broker_id, sizeof rec.broker_id, old.broker_id, sizeof old.broker_id);
                    rec.user_id = old.user_id; // widened with its sign
                    CopyText(rec.pan, sizeof rec.pan, old.pan, sizeof old.pan);
                } else {
                    CopyText(rec.account_number, sizeof rec.account_number, image.account_number, sizeof image.account_number);
                    CopyText(rec.client_name, sizeof rec.client_name, image.client_name, sizeof image.client_name);
                    CopyText(rec.participant_id, sizeof rec.participant_id, image.participant_id, sizeof image.participant_id);
                    CopyText(rec.broker_id, sizeof rec.broker_id, image.broker_id, sizeof image.broker_id);
                    rec.user_id = image.user_id;
                    CopyText(rec.pan, sizeof rec.pan, image.pan, sizeof image.pan);
                }
                list.push_back(rec);
            }
            r = db->RestoreClients(Pointers(list));
        }
        // Any nonzero restore result counts as a failure.
        result = r == 0 ? 0 : 1;
    }
    if (result == 0)
        kz::dbfile::Remove(saved);
    else
        UtilLog::WriteAppLog(QStringLiteral("Saved clients could not be restored; kept in ") + saved);
    return result;
}

// The client backup flag in the application settings.
QString ReadClientBackupFlag()
{
    CRegistry reg;
    QString flag;
    reg.ReadString(flag, HKEY_CURRENT_USER, QString::fromLatin1(kz::reg::kRootKey),
                   QString::fromLatin1(kz::reg::kApplicationSettings), QString::fromLatin1(kz::reg::kClientBackupFlag));
    return flag;
}

void WriteClientBackupFlag(const QString& value)
{
    CRegistry reg(HKEY_CURRENT_USER, QString::fromLatin1(kz::reg::kRootKey),
                  QString::fromLatin1(kz::reg::kApplicationSettings), 1);
    reg.WriteString(QString::fromLatin1(kz::reg::kClientBackupFlag), value);
}

// Calls into the session; a session that has not said how answers "not done".
int CloseCommonDb()
{
    return TheSession().closeCommonDb ? TheSession().closeCommonDb() : 0;
}

int OpenCommonDb(int market)
{
    return TheSession().openCommonDb ? TheSession().openCommonDb(market) : 0;
}

int OpenIndividualDb(int market)
{
    return TheSession().openIndividualDb ? TheSession().openIndividualDb(market) : 0;
}

bool CommonDbOpen()
{
    return TheSession().commonDbOpen && TheSession().commonDbOpen();
}

bool IndividualDbOpen(int market)
{
    return TheSession().individualDbOpen && TheSession().individualDbOpen(market);
}

} // namespace

void SetSession(const Session& session)
{
    // Copies every hook; the wrappers answer null, 0 or false for any hook left empty.
    TheSession() = session;
}

// --- Upgrade restores ---------------------------------------------------------------------------

int RestoreClients(int market, bool previousLayout)
{
    // Only markets 0 and 1 are restored; any other market is reported as not done (1).
    if (market != 0 && market != 1)
        return 1;
    return RestoreClientTable(market, kClientFile, ldb::LDB_CLIENT, previousLayout);
}

int RestoreDebarredClients(int market)
{
    if (market != 0 && market != 1)
        return 1;
    return RestoreClientTable(market, kDebarredFile, ldb::LDB_DEBARRED_CLIENT, false);
}

int RestoreIdvData(int market)
{
    if (market != 0 && market != 1)
        return 1;
    const QString backup = UserBackupFolder(market);
    // No user backup folder means nothing was saved, which counts as done.
    if (backup.isEmpty() || !QFileInfo(backup).isDir())
        return 0;
    const QString saved = kz::Paths::join(backup, UserName(market) + QLatin1String(UtilFolders::kDbFileSuffix));
    CKovaPlusDB* db = Database();
    const QString dbFolder = DatabaseFolder(market);
    if (!db || dbFolder.isEmpty())
        return 1;
    // The market number is also the database index passed to the Restore calls.
    const auto dbIndex = static_cast<int16_t>(market);

    bool ok = true;
    {
        TempDatabase temp(dbFolder, QStringLiteral("Temp") + UserName(market), "IdvBkUp");
        if (!temp.Load(saved)) {
            UtilLog::WriteAppLog(QStringLiteral("Saved individual data could not be opened: ") + saved);
            return 1;
        }
        // Only the first order-entry default is taken.
        std::vector<ldb_ord_ent_def> defaults;
        // Every table is read and restored even after an earlier one failed; ok only records that
        // some step failed.
        ok = temp.ReadAll(ldb::LDB_ORD_ENT_DEF, defaults) && ok;
        // Example: with three saved defaults, only defaults[0] is restored.
        if (!defaults.empty() && db->RestoreOED(&defaults.front(), dbIndex) != 0)
            ok = false;

        std::vector<ldb_unconford_info> unconfirmed;
        ok = temp.ReadAll(ldb::LDB_UNCONF_ORDER, unconfirmed) && ok;
        if (!unconfirmed.empty() && db->RestoreUncOrd(Pointers(unconfirmed), dbIndex) != 0)
            ok = false;

        std::vector<ldb_shortdescriptor_info> descriptors;
        ok = temp.ReadAll(ldb::LDB_SHORT_DESC, descriptors) && ok;
        if (!descriptors.empty() && db->RestoreShortDesc(Pointers(descriptors), dbIndex) != 0)
            ok = false;

        // The exchange's portfolios come again with its portfolio reply.
        std::vector<ldb_portf_info> portfolios;
        ok = temp.ReadAll(ldb::LDB_PORTFOLIO, portfolios) && ok;
        std::vector<ldb_portf_info> own;
        // Portfolios of type 'E' are left out; RestorePortf is still called, with an empty list,
        // when every saved portfolio was of that type.
        for (const ldb_portf_info& p : portfolios)
            if (p.type != 'E')
                own.push_back(p);
        if (!portfolios.empty() && db->RestorePortf(Pointers(own), dbIndex) != 0)
            ok = false;
    }
    if (!ok) {
        UtilLog::WriteAppLog(QStringLiteral("Saved individual data not fully restored; kept in ") + backup);
        return 1;
    }
    // The whole backup folder is deleted only after every table was read and restored.
    Folders().DeleteFolderTree(backup);
    return 0;
}

int ReadSavedTable(int market, int recordType, size_t recordSize, bool clientMaster, std::vector<std::string>& images)
{
    // Emptied first so that a failed call leaves no images from an earlier one.
    images.clear();
    if (market != 0 && market != 1)
        return 1;
    QString saved;
    if (clientMaster) {
        const QString backup = ClientBackupFolder(market);
        if (backup.isEmpty())
            return 1;
        saved = backup + QLatin1String(kClientFile);
    } else {
        const QString backup = UserBackupFolder(market);
        if (backup.isEmpty())
            return 1;
        saved = kz::Paths::join(backup, UserName(market) + QLatin1String(UtilFolders::kDbFileSuffix));
    }
    // 1 here means nothing is saved for this market; -2 below means a saved file exists but could
    // not be read.
    if (!QFileInfo(saved).isFile())
        return 1;
    const QString dbFolder = DatabaseFolder(market);
    if (dbFolder.isEmpty())
        return -2;
    TempDatabase temp(dbFolder, clientMaster ? QString::fromLatin1(kTempCommonName) : QStringLiteral("Temp") + UserName(market),
                      clientMaster ? "CommBkp" : "IdvBkUp");
    if (!temp.Load(saved))
        return -2;
    std::vector<std::array<unsigned char, 1024>> rows;
    // Each record is read into a 1024-byte buffer, so larger record sizes are refused. Example:
    // with recordSize 72, each image is the first 72 bytes of its buffer.
    if (recordSize > 1024 || !temp.ReadAll(recordType, rows))
        return -2;
    for (const auto& row : rows)
        images.emplace_back(reinterpret_cast<const char*>(row.data()), recordSize);
    return 0;
}

void DeleteSavedClientMaster(int market)
{
    const QString backup = ClientBackupFolder(market);
    if (!backup.isEmpty())
        kz::dbfile::Remove(backup + QLatin1String(kClientFile));
}

void RestoreClientInfoFromOldDB(int market)
{
    // The result is dropped; on failure the saved master stays for a later call.
    RestoreClients(market, true);
}

void RestoreClientInfoFromBackup(int market)
{
    RestoreClients(market, false);
}

void RestoreDebarredClientsFromOldDB(int market)
{
    RestoreDebarredClients(market);
}

void RestoreIdvDataFromOldDB(int market)
{
    RestoreIdvData(market);
}

void RunUpgradeRestores(int market)
{
    if (market != 0 && market != 1)
        return;
    // Threads opening their databases at the same time must not both take the same saved
    // records: the second one finds them consumed.
    static std::mutex running;
    std::lock_guard lock(running);
    const QString userBackup = UserBackupFolder(market);
    // Checked before the client restores run.
    const bool userBackupPresent = !userBackup.isEmpty() && QFileInfo(userBackup).isDir();

    // "N" means the saved client master is in the current layout, and the debarred clients are
    // restored with it. Any other value, including an unset flag, reads the previous layout and
    // leaves the debarred table out.
    if (ReadClientBackupFlag() == QLatin1String("N")) {
        RestoreClients(market, false);
        RestoreDebarredClients(market);
    } else if (RestoreClients(market, true) == 0) {
        // Only once the saved master is in: until then it is still in the previous layout.
        WriteClientBackupFlag(QStringLiteral("N"));
    }

    if (userBackupPresent)
        RestoreIdvData(market);
}

// --- Common database from its backup ------------------------------------------------------------

bool CommonDBRestored()
{
    return g_commonDBRestored.load();
}

void ClearCommonDBRestored()
{
    g_commonDBRestored = false;
}

int RestoreMissingRecords(int market)
{
    if (market != 0 && market != 1)
        return 0;
    CKovaPlusDB* db = Database();
    if (!db)
        return 0;
    UtilFolders folders = Folders();
    QString dbFolder;
    QString backupFolder;
    QString initialFolder;
    folders.GetPath(dbFolder, market, 4);
    folders.GetPath(backupFolder, market, 5);
    folders.GetPath(initialFolder, market, 6);
    const QString suffix = QLatin1String(UtilFolders::kDbFileSuffix);
    const QString liveCommon = UtilFolders::DatabaseFile(dbFolder, QString::fromLatin1(UtilFolders::kCommonDbName));
    const QString liveUser = UtilFolders::DatabaseFile(dbFolder, UserName(market));
    const QString initial = kz::Paths::join(initialFolder, QLatin1String(UtilFolders::kInitialDbName) + suffix);
    const QString backup = kz::Paths::join(backupFolder, QString::fromLatin1(UtilFolders::kCommonBackupFile));

    struct Missing {
        std::function<bool()> missing;
        int recordType;
        QString source;
        QString live;
        const char* box;
    };
    const auto dbIndex = static_cast<int16_t>(market);
    // Each entry holds its check (nonzero means missing), the table to copy, its source and
    // target, and the box shown when the table is still missing. Portfolios come from the initial
    // database into the user's database; the rest come from the common backup into the live common
    // database.
    const Missing records[] = {
        {[&] { return db->PortfExists(dbIndex) != 0; }, ldb::LDB_PORTFOLIO, initial, liveUser, "No portfolio in Database"},
        {[&] { return db->BcastRecExists() != 0; }, ldb::LDB_BCASTMAP, backup, liveCommon, "No Bcast Map record in Database"},
        {[&] { return db->IndexExists() != 0; }, ldb::LDB_INDEX_INFO, backup, liveCommon, "No Index record in Database"},
        {[&] { return db->InstrumentExists() != 0; }, ldb::LDB_INSTRUMENT, backup, liveCommon, "No Instrument in Database"},
    };
    int stillMissing = 0;
    for (const Missing& r : records) {
        if (!r.missing())
            continue;
        // Without folders nothing is copied; the record is reported all the same.
        if (!dbFolder.isEmpty() && kz::dbfile::IsIntact(r.source)
            && !kz::dbfile::CopyTables(r.source, r.live,
                                       {QString::fromStdString(kz::recordstore::TableName(r.recordType))}))
            UtilLog::WriteAppLog(QStringLiteral("Records of type %1 could not be copied from ").arg(r.recordType) + r.source);
        // Checked again after the copy, so a copy that ran but brought no records still counts as
        // missing; the result is the number of kinds still missing, 0 to 4.
        if (r.missing()) {
            ++stillMissing;
            kz::MessageBox(QString::fromLatin1(r.box));
        }
    }
    return stillMissing;
}

// Returns 0 when the backup is in and the security check answers 0, 2 when the copy failed and the
// live file was left as it was, and 1 for every other outcome.
int32_t RestoreCommonDBFromBackup(int market)
{
    // Set before any check, so even a call that changes nothing marks a restore as attempted.
    g_commonDBRestored = true;
    if (market != 0 && market != 1)
        return 1;
    UtilFolders folders = Folders();
    QString dbFolder;
    QString backupFolder;
    folders.GetPath(dbFolder, market, 4);
    folders.GetPath(backupFolder, market, 5);
    if (dbFolder.isEmpty() || backupFolder.isEmpty())
        return 1;
    const QString backup = kz::Paths::join(backupFolder, QString::fromLatin1(UtilFolders::kCommonBackupFile));
    // Only a complete backup: one that exists and passes the integrity check.
    if (!kz::dbfile::IsIntact(backup))
        return 1;

    // A close that does not return 1 is reported in a box but does not stop the restore.
    if (CloseCommonDb() != 1)
        kz::MessageBox(QStringLiteral("Error while closing  common database"));

    const QString live = UtilFolders::DatabaseFile(dbFolder, QString::fromLatin1(UtilFolders::kCommonDbName));
    // The live file's folder is created if missing, so the copy has a target.
    QDir().mkpath(QFileInfo(live).absolutePath());
    // One write transaction on the live file: a copy that fails leaves it as it was, and the
    // connections of other threads see either the old or the new content.
    if (!kz::dbfile::CopyContent(backup, live)) {
        // The live database is as it was: give the thread its handle back.
        UtilLog::WriteAppLog(QStringLiteral("Common database could not be restored from ") + backup);
        // Reopened with its result ignored; returning 2 tells the caller the live database was not
        // changed.
        OpenCommonDb(market);
        return 2;
    }

    // Each database is opened only when its check says it is not open yet; an open that does not
    // return 1 ends the call with 1.
    if (!CommonDbOpen() && OpenCommonDb(market) != 1) {
        kz::MessageBox(QStringLiteral("Error while opening  common database"));
        return 1;
    }
    if (!IndividualDbOpen(market) && OpenIndividualDb(market) != 1) {
        kz::MessageBox(QStringLiteral("Error while opening  Individual database"));
        return 1;
    }
    CKovaPlusDB* db = Database();
    // When the security check answers 0, the participant and on-off checks run and the restore
    // ends with 0.
    if (db && db->SecurityExists() == 0) {
        db->ParticipantExists();
        db->OnoffExists();
        return 0;
    }
    // Otherwise the common backup is deleted and the restore counts as failed.
    folders.DeleteCommonBackup(market);
    return 1;
}

} // namespace CUtilRestore
