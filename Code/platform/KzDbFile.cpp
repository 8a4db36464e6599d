#include "platform/KzDbFile.h"

#include "platform/recordstore/FileCheck.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

namespace kz::dbfile {

namespace {

constexpr const char* kLogSuffixes[] = {"-journal", "-wal", "-shm"};

// Runs one statement. With `expected`, true only when it gives exactly one row whose first
// column is that text: integrity_check gives one row "ok", or one row per problem.
bool ExecOk(sqlite3* db, const char* sql, const char* expected)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    int rc = sqlite3_step(st);
    if (expected) {
        ok = rc == SQLITE_ROW && sqlite3_column_text(st, 0)
             && std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), expected) == 0;
        if (ok && sqlite3_step(st) == SQLITE_ROW)
            ok = false;
    } else {
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(st);
        ok = rc == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    return ok;
}

bool PassesIntegrityCheck(sqlite3* db)
{
    return ExecOk(db, "PRAGMA integrity_check", "ok");
}

// A database file missing at `path` is made for its owner alone before SQLite makes it: a copy
// holds the orders, trades and clients of the original, and SQLite gives the log and index it
// keeps beside a file the file's own mode.
void MakePrivate(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// The online backup of `source` into `destination`; `check` runs on the destination's
// connection after a complete copy, and false fails the copy. The source is read as the program
// would use it and nothing is made or changed beside it (kz::recordstore::FileReader).
bool BackupInto(const QString& source, const QString& destination, const std::function<bool(sqlite3*)>& check)
{
    if (!QFileInfo(source).isFile())
        return false;
    kz::recordstore::FileReader reader(QFile::encodeName(source).toStdString());
    sqlite3* src = reader.Db();
    sqlite3* dst = nullptr;
    if (src)
        MakePrivate(destination);
    bool ok = src
              && sqlite3_open_v2(QFile::encodeName(destination).constData(), &dst,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(src, 2000);
        sqlite3_busy_timeout(dst, 2000);
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        ok = b != nullptr;
        if (b) {
            // A writer holding either side can make a step busy.
            int rc = SQLITE_OK;
            for (int tries = 0; tries < 200; ++tries) {
                rc = sqlite3_backup_step(b, -1);
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ok = rc == SQLITE_DONE;
            if (sqlite3_backup_finish(b) != SQLITE_OK)
                ok = false;
        }
    }
    ok = ok && (!check || check(dst));
    if (sqlite3_close_v2(dst) != SQLITE_OK)
        ok = false;
    return ok;
}

} // namespace

void Remove(const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
    for (const char* suffix : kLogSuffixes)
        ::unlink(QFile::encodeName(path + QLatin1String(suffix)).constData());
}

bool CopyContent(const QString& source, const QString& destination)
{
    return BackupInto(source, destination, {});
}

namespace {

// The column names of a table of schema `schema` ("main" or an attached name), in order.
QStringList Columns(sqlite3* db, const QString& schema, const QString& table)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, table).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return out;
}

// Table names are the record store's ("r" and digits) or the caller's own: anything else is
// refused rather than spliced into SQL.
bool PlainName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    return true;
}

} // namespace

bool CopyTables(const QString& source, const QString& destination, const QStringList& tables)
{
    if (!QFileInfo(source).isFile() || !QFileInfo(destination).isFile())
        return false;
    for (const QString& t : tables)
        if (!PlainName(t))
            return false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(destination).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    bool ok = false;
    sqlite3_stmt* attach = nullptr;
    if (sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS src", -1, &attach, nullptr) == SQLITE_OK) {
        const QByteArray path = source.toUtf8();
        sqlite3_bind_text(attach, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(attach) == SQLITE_DONE;
    }
    sqlite3_finalize(attach);
    if (ok && ExecOk(db, "BEGIN IMMEDIATE", nullptr)) {
        for (const QString& t : tables) {
            const QStringList have = Columns(db, QStringLiteral("src"), t);
            QStringList common;
            for (const QString& c : Columns(db, QStringLiteral("main"), t))
                if (have.contains(c) && PlainName(c))
                    common << c;
            if (have.isEmpty() || common.isEmpty()) {
                ok = false;
                break;
            }
            const QString cols = common.join(QLatin1Char(','));
            ok = ExecOk(db, QStringLiteral("DELETE FROM main.%1").arg(t).toUtf8().constData(), nullptr)
                 && ExecOk(db, QStringLiteral("INSERT INTO main.%1(%2) SELECT %2 FROM src.%1").arg(t, cols).toUtf8().constData(),
                           nullptr);
            if (!ok)
                break;
        }
        ok = ok && ExecOk(db, "COMMIT", nullptr);
        if (!ok)
            ExecOk(db, "ROLLBACK", nullptr);
    } else {
        ok = false;
    }
    ExecOk(db, "DETACH DATABASE src", nullptr);
    sqlite3_close_v2(db);
    return ok;
}

bool IsIntact(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    return kz::recordstore::CheckDatabaseFile(QFile::encodeName(path).toStdString(), kz::recordstore::CheckDepth::Full)
               .outcome
           == kz::recordstore::FileCheck::Outcome::Whole;
}

bool Copy(const QString& source, const QString& destination, bool replace)
{
    if (source.isEmpty() || destination.isEmpty())
        return false;
    if (!replace && QFileInfo::exists(destination))
        return false;
    const QString temp = destination + QStringLiteral(".part");
    Remove(temp);

    // The copy stands alone: no write-ahead log beside it, checked before it is used.
    const bool ok = BackupInto(source, temp, [](sqlite3* dst) {
        return ExecOk(dst, "PRAGMA journal_mode=DELETE", "delete") && PassesIntegrityCheck(dst);
    });
    if (!ok) {
        Remove(temp);
        return false;
    }

    // A log left beside an earlier file of the destination's name would be replayed into the
    // new one.
    for (const char* suffix : kLogSuffixes)
        ::unlink(QFile::encodeName(destination + QLatin1String(suffix)).constData());
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(destination);
    int rc;
    if (replace) {
        rc = ::rename(from.constData(), to.constData());
    } else {
        rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            rc = QFileInfo::exists(destination) ? -1 : ::rename(from.constData(), to.constData());
        }
    }
    if (rc != 0) {
        Remove(temp);
        return false;
    }
    return true;
}

} // namespace kz::dbfile
