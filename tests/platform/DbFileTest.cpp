// Database files as files: a copy is whole and checked or not there at all, a content copy
// leaves its destination as it was when it fails, and the integrity check refuses damage.
#include "platform/KzDbFile.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <string>

#include <sys/stat.h>

namespace {

// A database in WAL mode, as the local database keeps them, with `rows` rows in table t and an
// index over them. The connection stays open when `keepOpen` is given, so its log stays beside it.
void MakeDatabase(const QString& path, int rows, sqlite3** keepOpen = nullptr)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS t(k INTEGER, v TEXT);"
                           "CREATE INDEX IF NOT EXISTS tk ON t(k);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::string fill = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<"
                             + std::to_string(rows) + ") INSERT INTO t SELECT i, hex(randomblob(60)) FROM n;";
    if (rows > 0)
        ASSERT_EQ(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    if (keepOpen)
        *keepOpen = db;
    else
        sqlite3_close(db);
}

int CountRows(const QString& path)
{
    sqlite3* db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Overwrites one page in the middle of the file: the header still reads, the b-tree does not.
void DamagePage(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    ASSERT_GT(f.size(), 4 * pageSize);
    ASSERT_TRUE(f.seek((f.size() / pageSize / 2) * pageSize));
    f.write(QByteArray(int(pageSize), '\xA5'));
}

// The file and the files SQLite keeps beside it, each as a digest of its bytes ("missing" where
// there is none).
std::string FileAndLog(const QString& path)
{
    QStringList out;
    for (const char* side : {"", "-wal", "-shm", "-journal"}) {
        QFile f(path + QLatin1String(side));
        out << QLatin1String(side) + QLatin1Char(' ')
                   + (f.open(QIODevice::ReadOnly) ? QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex())
                                                  : QStringLiteral("missing"));
    }
    return out.join(QStringLiteral(", ")).toStdString();
}

// A database as a program killed in its work leaves it: `fileRows` rows in the file, its last
// commits (`rows` rows more) only in the write-ahead log beside it, with the log's index when
// `index`. The files are copied from under a connection that never copies its log back.
void LeaveLogBeside(const QString& path, int fileRows, int rows, bool index)
{
    const QString live = path + QStringLiteral(".live");
    sqlite3* writer = nullptr;
    MakeDatabase(live, fileRows, &writer);
    ASSERT_NE(writer, nullptr);
    const std::string fill = "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA wal_autocheckpoint=0; "
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<"
                             + std::to_string(rows) + ") INSERT INTO t SELECT i, hex(randomblob(60)) FROM n;";
    ASSERT_EQ(sqlite3_exec(writer, fill.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    for (const char* side : {"", "-wal", "-shm"}) {
        if (!index && QLatin1String(side) == QLatin1String("-shm"))
            continue;
        QFile::remove(path + QLatin1String(side));
        ASSERT_TRUE(QFile::copy(live + QLatin1String(side), path + QLatin1String(side))) << side;
    }
    sqlite3_close(writer);
    for (const char* side : {"", "-wal", "-shm"})
        QFile::remove(live + QLatin1String(side));
}

class DbFile : public ::testing::Test {
protected:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

TEST_F(DbFile, IntegrityCheckTable)
{
    ASSERT_TRUE(m_dir.isValid());
    MakeDatabase(Path("good.db"), 500);
    MakeDatabase(Path("damaged.db"), 500);
    // The damage must reach the file itself, not only its log.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(Path("damaged.db")).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    DamagePage(Path("damaged.db"));
    Write(Path("text.db"), QByteArray(8192, 'z'));
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.db"));

    const struct {
        const char* name;
        bool intact;
    } cases[] = {
        {"good.db", true}, {"damaged.db", false}, {"text.db", false}, {"missing.db", false}, {"folder.db", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kz::dbfile::IsIntact(Path(c.name)), c.intact) << c.name;
    // Checking never creates the file it checks.
    EXPECT_FALSE(QFileInfo::exists(Path("missing.db")));
}

TEST_F(DbFile, CopyStandsAloneAndKeepsAnExistingDestinationUnlessReplacing)
{
    ASSERT_TRUE(m_dir.isValid());
    sqlite3* writer = nullptr;
    MakeDatabase(Path("src.db"), 40, &writer);
    // Rows still in the source's write-ahead log come along.
    ASSERT_TRUE(QFileInfo::exists(Path("src.db-wal")));

    const mode_t oldMask = ::umask(022);
    ASSERT_TRUE(kz::dbfile::Copy(Path("src.db"), Path("copy.db"), false));
    ::umask(oldMask);
    EXPECT_EQ(int(QFileInfo(Path("copy.db")).permissions() & 0x0077), 0) << "a copy of the trader's data is the trader's alone";
    EXPECT_EQ(CountRows(Path("copy.db")), 40);
    EXPECT_FALSE(QFileInfo::exists(Path("copy.db-wal")));
    EXPECT_FALSE(QFileInfo::exists(Path("copy.db.part")));
    EXPECT_TRUE(kz::dbfile::IsIntact(Path("copy.db")));

    ASSERT_EQ(sqlite3_exec(writer, "INSERT INTO t VALUES(0, 'more')", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(kz::dbfile::Copy(Path("src.db"), Path("copy.db"), false));
    EXPECT_EQ(CountRows(Path("copy.db")), 40);
    EXPECT_TRUE(kz::dbfile::Copy(Path("src.db"), Path("copy.db"), true));
    EXPECT_EQ(CountRows(Path("copy.db")), 41);
    sqlite3_close(writer);

    // A source that is not a database, or none: no copy, no temporary file, the old copy stays.
    Write(Path("text.db"), QByteArray(8192, 'z'));
    EXPECT_FALSE(kz::dbfile::Copy(Path("text.db"), Path("copy.db"), true));
    EXPECT_FALSE(kz::dbfile::Copy(Path("missing.db"), Path("copy.db"), true));
    EXPECT_FALSE(QFileInfo::exists(Path("missing.db")));
    EXPECT_FALSE(QFileInfo::exists(Path("copy.db.part")));
    EXPECT_EQ(CountRows(Path("copy.db")), 41);
    EXPECT_FALSE(kz::dbfile::Copy(QString(), Path("copy.db"), true));
    EXPECT_FALSE(kz::dbfile::Copy(Path("src.db"), QString(), true));
}

TEST_F(DbFile, ContentCopyReplacesWhatAnOpenConnectionSeesOrNothing)
{
    ASSERT_TRUE(m_dir.isValid());
    MakeDatabase(Path("backup.db"), 7);
    sqlite3* live = nullptr;
    MakeDatabase(Path("live.db"), 3, &live);

    EXPECT_TRUE(kz::dbfile::CopyContent(Path("backup.db"), Path("live.db")));
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(live, "SELECT count(*) FROM t", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 7);
    sqlite3_finalize(st);
    sqlite3_close(live);

    Write(Path("text.db"), QByteArray(8192, 'z'));
    EXPECT_FALSE(kz::dbfile::CopyContent(Path("text.db"), Path("live.db")));
    EXPECT_EQ(CountRows(Path("live.db")), 7);
    EXPECT_FALSE(kz::dbfile::CopyContent(Path("missing.db"), Path("live.db")));
    EXPECT_EQ(CountRows(Path("live.db")), 7);
}

// The check reads a file as the program will use it, with the commits of a log beside it, and
// makes and changes nothing beside it: no index for a log without one, no log for a file without
// one. Pages damaged in the file are found whether the log is there or not.
TEST_F(DbFile, TheCheckReadsTheLogAndMakesNothingBesideTheFile)
{
    ASSERT_TRUE(m_dir.isValid());
    const struct {
        const char* name;
        bool log;
        bool index;
        bool damaged;
    } cases[] = {
        {"closed.db", false, false, false},
        {"log-and-index.db", true, true, false},
        {"log-only.db", true, false, false},
        {"damaged-log-and-index.db", true, true, true},
        {"damaged-log-only.db", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(c.name);
        if (c.log) {
            LeaveLogBeside(path, 400, 60, c.index);
        } else {
            MakeDatabase(path, 400);
            ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
        }
        if (c.damaged)
            DamagePage(path);
        const std::string before = FileAndLog(path);
        EXPECT_EQ(kz::dbfile::IsIntact(path), !c.damaged);
        EXPECT_EQ(FileAndLog(path), before);
    }
}

// A copy takes the source as the program will use it and leaves nothing beside the source: a
// source closed cleanly keeps no log or index (the backup a clean exit makes of the common
// database left both beside it), one with a log and no index gets no index.
TEST_F(DbFile, ACopyTakesTheSourcesLogAndLeavesNothingBesideIt)
{
    ASSERT_TRUE(m_dir.isValid());
    MakeDatabase(Path("closed.db"), 30);
    LeaveLogBeside(Path("log-only.db"), 10, 25, false);
    const struct {
        const char* name;
        int rows;
    } cases[] = {{"closed.db", 30}, {"log-only.db", 35}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = FileAndLog(Path(c.name));
        const QString copy = Path(c.name) + QStringLiteral(".copy");
        ASSERT_TRUE(kz::dbfile::Copy(Path(c.name), copy, false));
        EXPECT_EQ(FileAndLog(Path(c.name)), before);
        EXPECT_EQ(CountRows(copy), c.rows);
        ASSERT_TRUE(kz::dbfile::CopyContent(Path(c.name), Path("content.db")));
        EXPECT_EQ(FileAndLog(Path(c.name)), before);
        EXPECT_EQ(CountRows(Path("content.db")), c.rows);
    }
}

TEST_F(DbFile, RemoveTakesTheLogsAlong)
{
    ASSERT_TRUE(m_dir.isValid());
    for (const char* name : {"a.db", "a.db-journal", "a.db-wal", "a.db-shm", "a.dbx"})
        Write(Path(name), "x");
    kz::dbfile::Remove(Path("a.db"));
    for (const char* name : {"a.db", "a.db-journal", "a.db-wal", "a.db-shm"})
        EXPECT_FALSE(QFileInfo::exists(Path(name))) << name;
    EXPECT_TRUE(QFileInfo::exists(Path("a.dbx")));
}

} // namespace
