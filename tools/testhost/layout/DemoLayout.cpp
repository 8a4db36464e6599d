#include "DemoLayout.h"

#include "localdb/CRDMDB.h"
#include "platform/KzDbFile.h"
#include "settings/KzPaths.h"
#include "settings/UtilFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace testhost::layout {

namespace {

QString Folder(const QString& path)
{
    // The database code takes folders with their trailing separator.
    return path.endsWith(u'/') ? path : path + u'/';
}

bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Adds to the common database `name` in `folder` (created from the schema when missing) the
// demo instruments it lacks. Records of other ids, and instruments already stored under a demo
// id, stay exactly as they are.
bool AddMissingInstruments(const QString& folder, const char* name, QString* error)
{
    CRDMDB db;
    const QByteArray f = QFile::encodeName(Folder(folder));
    if (db.OpenDatabase(f.constData(), f.constData(), 0, name, "s", "Layout", f.constData(), -1) != 0) {
        db.CloseThreadDatabases();
        return Fail(error, QStringLiteral("cannot open the common database in %1").arg(folder));
    }
    bool ok = true;
    for (const DemoInstrument& i : DemoInstruments()) {
        ldb_instrument_info stored{};
        const int16_t found = db.GetInstrumentInfo(i.id, &stored);
        if (found == 0)
            continue;
        if (found != -2 || db.UpdtInstrLDB(i.id, 0, i.name, i.description, 0) != 0) {
            ok = Fail(error, QStringLiteral("cannot write the instrument %1 into the common database in %2")
                                 .arg(QLatin1String(i.name), folder));
            break;
        }
    }
    db.CloseThreadDatabases();
    return ok;
}

// The backup beside the common database: made from it when there is none, else completed
// through a working copy that replaces it only once whole.
bool LayOutBackup(const QString& dbFolder, const QString& live, QString* error)
{
    const QString backupFolder = kz::Paths::join(dbFolder, QString::fromLatin1(kz::Paths::kBackupFolder));
    const QString backup = kz::Paths::join(backupFolder, QString::fromLatin1(UtilFolders::kCommonBackupFile));
    if (!QDir().mkpath(backupFolder))
        return Fail(error, QStringLiteral("cannot create %1").arg(backupFolder));
    if (!QFileInfo::exists(backup)) {
        if (!kz::dbfile::Copy(live, backup, false))
            return Fail(error, QStringLiteral("cannot write the backup %1").arg(backup));
        return true;
    }
    // A damaged backup is the user's to look into: it is left exactly as it is.
    if (!kz::dbfile::IsIntact(backup))
        return Fail(error, QStringLiteral("the backup %1 is damaged; it was left as it is").arg(backup));
    QTemporaryDir work(kz::Paths::join(dbFolder, QStringLiteral(".layout-XXXXXX")));
    if (!work.isValid())
        return Fail(error, QStringLiteral("cannot create a working folder in %1").arg(dbFolder));
    const QString name = QString::fromLatin1(UtilFolders::kCommonDbName);
    const QString copy = UtilFolders::DatabaseFile(work.path(), name);
    if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !kz::dbfile::Copy(backup, copy, false))
        return Fail(error, QStringLiteral("cannot read the backup %1").arg(backup));
    if (!AddMissingInstruments(work.path(), UtilFolders::kCommonDbName, error))
        return false;
    if (!kz::dbfile::Copy(copy, backup, true))
        return Fail(error, QStringLiteral("cannot write the backup %1").arg(backup));
    return true;
}

// The empty individual database made from the schema, where a new user's first logon copies
// it from.
bool LayOutInitial(const QString& dbFolder, QString* error)
{
    const QString initialFolder = kz::Paths::join(dbFolder, QString::fromLatin1(kz::Paths::kInitialFolder));
    const QString initial = kz::Paths::join(initialFolder, QLatin1String(UtilFolders::kInitialDbName) +
                                                               QLatin1String(UtilFolders::kDbFileSuffix));
    if (QFileInfo::exists(initial))
        return true;
    if (!QDir().mkpath(initialFolder))
        return Fail(error, QStringLiteral("cannot create %1").arg(initialFolder));
    QTemporaryDir work(kz::Paths::join(dbFolder, QStringLiteral(".layout-XXXXXX")));
    if (!work.isValid())
        return Fail(error, QStringLiteral("cannot create a working folder in %1").arg(dbFolder));
    CRDMDB db;
    DBSLOT slot;
    const QByteArray f = QFile::encodeName(Folder(work.path()));
    const bool made =
        db.OpenDatabase(f.constData(), f.constData(), 0, UtilFolders::kInitialDbName, "s", "Layout", f.constData(), -2, &slot) == 0;
    db.CloseDatabase(-2, &slot);
    const QString empty = UtilFolders::DatabaseFile(work.path(), QString::fromLatin1(UtilFolders::kInitialDbName));
    if (!made || !kz::dbfile::Copy(empty, initial, false))
        return Fail(error, QStringLiteral("cannot write the initial database %1").arg(initial));
    return true;
}

// Folds the write-ahead log back into the database file and leaves it without one, so that the
// folder holds the database file alone and a plain copy of it (an installation medium's) takes
// everything. The terminal's own open turns the log on again. Nothing else may have the file
// open; when something has, the file keeps its log, which is just as good to the terminal.
void StandAlone(const QString& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

} // namespace

const std::vector<DemoInstrument>& DemoInstruments()
{
    static const std::vector<DemoInstrument> kInstruments = {
        {1, "EQUITY", "Equity shares"},
        {2, "PREFSH", "Preference shares"},
        {3, "DEBNTR", "Debentures"},
        {4, "WARRNT", "Warrants"},
        {5, "MISC", "Other capital-market issues"},
        {51, "ZORINS", "Securities lending"},
    };
    return kInstruments;
}

bool LayOutDemoDatabases(const QString& driveFolder, QString* error)
{
    if (driveFolder.isEmpty())
        return Fail(error, QStringLiteral("no drive folder named"));
    const QString dbFolder = kz::Paths::join(QDir(driveFolder).absolutePath(), QString::fromLatin1(kz::Paths::kDbFolder));
    if (!QDir().mkpath(dbFolder))
        return Fail(error, QStringLiteral("cannot create %1").arg(dbFolder));
    const QString live = UtilFolders::DatabaseFile(dbFolder, QString::fromLatin1(UtilFolders::kCommonDbName));
    if (!AddMissingInstruments(dbFolder, UtilFolders::kCommonDbName, error) || !LayOutBackup(dbFolder, live, error) ||
        !LayOutInitial(dbFolder, error))
        return false;
    StandAlone(live);
    return true;
}

} // namespace testhost::layout
