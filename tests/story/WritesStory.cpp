// A trader's databases cannot be used: the data folder can only be read, or the user's own
// database has been overwritten. The logon says so at once, naming the file and the cause, and
// stores nothing behind the trader's back; the damaged file is kept as it is.
#include "StoryWorld.h"
#include "LogonMessages.h"

#include "logon/CLogon.h"
#include "platform/recordstore/Task.h"
#include "session/CAppSession.h"
#include "settings/KzPaths.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <map>

#include <sqlite3.h>
#include <sys/stat.h>

namespace story::kzt_writes_story {
namespace {

QByteArray Digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex();
}

// Every database file under the folder, with a digest of its bytes.
std::map<QString, QByteArray> DatabaseFiles(const QString& folder)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, {QStringLiteral("*.db")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out[path] = Digest(path);
    }
    return out;
}

// The file and the files SQLite keeps beside it, each with a digest of its bytes ("missing"
// where there is none).
QStringList FileAndLog(const QString& file)
{
    QStringList out;
    for (const char* side : {"", "-wal", "-shm"}) {
        const QString path = file + QLatin1String(side);
        out << QLatin1String(side) + u' ' + (QFile::exists(path) ? QString::fromLatin1(Digest(path)) : QStringLiteral("missing"));
    }
    return out;
}

void CopyWithLog(const QString& from, const QString& to)
{
    for (const char* side : {"", "-wal", "-shm"}) {
        QFile::remove(to + QLatin1String(side));
        if (QFile::exists(from + QLatin1String(side)))
            QFile::copy(from + QLatin1String(side), to + QLatin1String(side));
    }
}

// The database file as a program killed in the middle of its work leaves it: its last commits
// only in the write-ahead log beside it, with the log's index. A connection that never copies
// its log into the file writes `sql`, and the three files are copied while it is open.
bool LeaveLogBeside(const QString& file, const char* sql)
{
    const QString live = file + QStringLiteral(".live");
    QFile::remove(live);
    if (QFile::exists(file) && !QFile::copy(file, live))
        return false;
    sqlite3* raw = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(live).constData(), &raw) == SQLITE_OK &&
              sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && QFile::exists(live + QStringLiteral("-wal")) && QFile::exists(live + QStringLiteral("-shm"));
    if (ok)
        CopyWithLog(live, file);
    sqlite3_close(raw);
    for (const char* side : {"", "-wal", "-shm"})
        QFile::remove(live + QLatin1String(side));
    return ok;
}

// An insert of `rows` rows of random bytes into the record table `table` of the database file
// (its image and key columns), as a program writing into it leaves them: the check looks at the
// file's pages, not at what a record means.
QByteArray FillSql(const QString& file, const char* table, int rows)
{
    QByteArray columns = "img", values = "randomblob(700)";
    sqlite3* raw = nullptr;
    const QByteArray uri = "file:" + QFile::encodeName(file) + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(raw, QByteArray("PRAGMA table_info(") + table + ")", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                const QByteArray name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
                if (name != "id" && name != "img")
                    columns += "," + name, values += ",randomblob(12)";
            }
        sqlite3_finalize(s);
    }
    sqlite3_close(raw);
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + QByteArray::number(rows) + ") INSERT INTO " +
           table + "(" + columns + ") SELECT " + values + " FROM n";
}

// `count` pages of noise from page `first` (numbered from 0) on.
bool Overwrite(const QString& file, qint64 first, int count)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(first * 4096))
        return false;
    QByteArray noise(count * 4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char(((i + 7) * 2654435761u >> 13) & 0xFF);
    return f.write(noise) == noise.size();
}

// The permission bits of a file or folder, in octal ("0600").
QString ModeOf(const QString& path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("0%1").arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
}

int SignOnsReceived(StoryWorld& world, int market)
{
    int n = 0;
    for (const auto& r : world.Exchange().Host().Received(market))
        n += r.code == testhost::logon::kSignOn;
    return n;
}

// The desktop gives the keyboard back to the program's window once a box is answered (the
// offscreen platform of the tests leaves no window active).
void WindowBackInFront()
{
    if (CLogon* logon = StoryWorld::LogonWindow())
        logon->window()->activateWindow();
}

QString LogonStatus()
{
    CLogon* logon = StoryWorld::LogonWindow();
    return logon ? logon->GetStatusText().trimmed() : QString();
}

class Writes : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pWorld = std::make_unique<StoryWorld>(testhost::DemoExchange::Options{}, 0);
        ASSERT_TRUE(m_pWorld->Start()) << m_pWorld->Error().toStdString();
    }
    void TearDown() override
    {
        m_pWorld.reset();
        kz::recordstore::Task::ForceReadOnlyOpens("");
    }
    QString DataFolder() const { return m_pWorld->Folder() + QStringLiteral("/data"); }
    QString DbFolder() const { return DataFolder() + u'/' + QString::fromLatin1(kz::Paths::kDbFolder); }

    std::unique_ptr<StoryWorld> m_pWorld;
};

// The data folder can only be read (as when it is made immutable: SQLite then opens every file
// for reading, without a word). The first database the logon opens is refused with its name and
// the cause; nothing reaches the host and no file changes.
TEST_F(Writes, AnUnwritableDataFolderIsSaidAtLogonAndNothingIsStored)
{
    StoryWorld& w = *m_pWorld;
    const QString common = DbFolder() + QStringLiteral("/ComKovaZoraDB/ComKovaZoraDB.db");
    const QString cause = QStringLiteral("Local database ") + common +
                          QStringLiteral(" cannot be written: it can only be opened for reading.");
    w.User().AddRule({cause, QStringLiteral("OK")});
    const std::map<QString, QByteArray> before = DatabaseFiles(DataFolder());
    ASSERT_FALSE(before.empty());
    kz::recordstore::Task::ForceReadOnlyOpens(DataFolder().toStdString());

    ASSERT_TRUE(w.TypeLogon(kCMDealer));
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w.User().CountBoxes(cause) > 0 && !QApplication::activeModalWidget(); },
                                        kStepMs))
        << w.Screen();
    EXPECT_EQ(w.User().CountBoxes(QStringLiteral("Error while opening  common database\n") + cause), 1)
        << w.User().Transcript().toStdString();
    EXPECT_TRUE(w.User().Unexpected().empty()) << w.User().Transcript().toStdString();
    EXPECT_TRUE(w.AppLog().contains(cause)) << w.AppLog().toStdString();
    EXPECT_FALSE(StoryWorld::LoggedOn(0));
    EXPECT_EQ(SignOnsReceived(w, 0), 0) << "nothing is sent while the database cannot keep its answers";
    EXPECT_EQ(DatabaseFiles(DataFolder()), before) << "no database file changed";
}

// The user's own database has been overwritten with random bytes. The logon names the file as
// damaged at once, ends with a status about the local database (not the connection), keeps the
// file as it is and drops the sign-on the host accepted: once the file is dealt with, the next
// logon goes through.
TEST_F(Writes, ADamagedUserDatabaseIsNamedAtOnceAndKept)
{
    StoryWorld& w = *m_pWorld;
    const QString user = DbFolder() + QStringLiteral("/User1001/User1001.db");
    QDir().mkpath(DbFolder() + QStringLiteral("/User1001"));
    {
        QFile f(user);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray noise(200 * 1024, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 2654435761u >> 13) & 0xFF);
        f.write(noise);
    }
    const QByteArray bytes = Digest(user);
    const QString cause = QStringLiteral("Local database ") + user + QStringLiteral(" is damaged (file is not a database).");
    w.User().AddRule({cause, QStringLiteral("OK")});

    ASSERT_TRUE(w.TypeLogon(kCMDealer));
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return LogonStatus() == QStringLiteral("Local Database is damaged"); }, kStepMs))
        << "status \"" << LogonStatus().toStdString() << "\"; " << w.Screen();
    EXPECT_EQ(w.User().CountBoxes(QStringLiteral("Error while opening  individual database for thread 0\n") + cause), 1)
        << w.User().Transcript().toStdString();
    EXPECT_TRUE(w.User().Unexpected().empty()) << w.User().Transcript().toStdString();
    EXPECT_TRUE(w.AppLog().contains(cause)) << w.AppLog().toStdString();
    EXPECT_FALSE(StoryWorld::LoggedOn(0));
    EXPECT_EQ(Digest(user), bytes) << "the damaged file is kept as it was";
    WindowBackInFront();
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    EXPECT_EQ(LogonStatus(), QStringLiteral("Local Database is damaged")) << "no later text blames the connection";

    // The person moves the damaged file aside (the program never does) and logs on again.
    ASSERT_TRUE(QFile::rename(user, user + QStringLiteral(".damaged")));
    ASSERT_TRUE(w.TypeLogon(kCMDealer));
    EXPECT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LoggedOn(0); }, kStepMs))
        << "status \"" << LogonStatus().toStdString() << "\"; " << w.User().Transcript().toStdString();
    EXPECT_EQ(Digest(user + QStringLiteral(".damaged")), bytes);
}

// The common database has four pages of noise in its middle, and a write-ahead log beside it (as
// a program killed in its work leaves it). The logon names the file as damaged before the
// sign-on is sent, ends with a status about the local database, and nothing is written into the
// file or its log. Once the person puts the file back, the logon goes through, and what the
// terminal keeps of the trader's work is readable by the trader alone.
TEST_F(Writes, ADamagedCommonDatabaseIsNamedAtLogonAndKeptWithItsLog)
{
    StoryWorld& w = *m_pWorld;
    const QString common = DbFolder() + QStringLiteral("/ComKovaZoraDB/ComKovaZoraDB.db");
    ASSERT_TRUE(LeaveLogBeside(common, "UPDATE kz_keydefs SET def=def")) << common.toStdString();
    const QString good = m_pWorld->Folder() + QStringLiteral("/good.db");
    CopyWithLog(common, good);
    const qint64 pages = QFileInfo(common).size() / 4096;
    ASSERT_GE(pages, 12);
    ASSERT_TRUE(Overwrite(common, pages / 2, 4));
    const QStringList before = FileAndLog(common);
    const QString cause = QStringLiteral("Local database ") + common + QStringLiteral(" is damaged (");
    w.User().AddRule({cause, QStringLiteral("OK")});

    ASSERT_TRUE(w.TypeLogon(kCMDealer));
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return LogonStatus().startsWith(QStringLiteral("Local Database is damaged")); }, kStepMs))
        << "status \"" << LogonStatus().toStdString() << "\"; " << w.Screen();
    EXPECT_EQ(w.User().CountBoxes(QStringLiteral("Error while opening  common database\n") + cause), 1)
        << w.User().Transcript().toStdString();
    EXPECT_TRUE(w.User().Unexpected().empty()) << w.User().Transcript().toStdString();
    EXPECT_TRUE(w.AppLog().contains(cause)) << w.AppLog().toStdString();
    EXPECT_FALSE(StoryWorld::LoggedOn(0));
    EXPECT_EQ(SignOnsReceived(w, 0), 0) << "nothing is sent while the database cannot be used";
    EXPECT_EQ(FileAndLog(common), before) << "the damaged file and its log are kept as they were";

    // The person puts the file back as it was before the damage and confirms the form again (it
    // keeps what was typed): the logon goes through.
    WindowBackInFront();
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [] { return StoryWorld::LogonWindowShown() && !QApplication::activeModalWidget() && QApplication::focusWidget(); },
        kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    CopyWithLog(good, common);
    w.User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LoggedOn(0); }, kStepMs))
        << "status \"" << LogonStatus().toStdString() << "\"; " << w.User().Transcript().toStdString();

    // The databases in use, their logs, the user's folder, the settings and the application log.
    const QString user = DbFolder() + QStringLiteral("/User1001/User1001.db");
    std::map<QString, QString> modes;
    for (const QString& db : {common, user})
        for (const char* side : {"", "-wal", "-shm"})
            if (QFile::exists(db + QLatin1String(side)))
                modes[db + QLatin1String(side)] = ModeOf(db + QLatin1String(side));
    modes[m_pWorld->Folder() + QStringLiteral("/appln.log")] = ModeOf(m_pWorld->Folder() + QStringLiteral("/appln.log"));
    modes[m_pWorld->Folder() + QStringLiteral("/config/KOVAZORA/registry.ini")] =
        ModeOf(m_pWorld->Folder() + QStringLiteral("/config/KOVAZORA/registry.ini"));
    ASSERT_TRUE(modes.count(user)) << "the user's database was made";
    for (const auto& [path, mode] : modes)
        EXPECT_EQ(mode, QStringLiteral("0600")) << path.toStdString();
    EXPECT_EQ(ModeOf(DbFolder() + QStringLiteral("/User1001")), QStringLiteral("0700"));
}

// The same damaged common database with its write-ahead log, but the log's index gone (as a copy
// or a tidy-up leaves it) and no temporary folder for the terminal (TMPDIR names a folder that
// does not exist). The file is checked with its log all the same, without a copy anywhere: the
// logon names it as damaged before the sign-on is sent, and the file and its log stay as they
// were, with no index made beside them.
TEST_F(Writes, ADamagedCommonDatabaseWithALogButNoIndexIsRefusedWithoutATemporaryFolder)
{
    StoryWorld& w = *m_pWorld;
    const QString common = DbFolder() + QStringLiteral("/ComKovaZoraDB/ComKovaZoraDB.db");
    ASSERT_TRUE(LeaveLogBeside(common, FillSql(common, "r10002", 300).constData())) << common.toStdString();
    ASSERT_TRUE(QFile::remove(common + QStringLiteral("-shm")));
    const qint64 pages = QFileInfo(common).size() / 4096;
    ASSERT_GE(pages, 12);
    ASSERT_TRUE(Overwrite(common, pages / 2, 4));
    const QStringList before = FileAndLog(common);
    ASSERT_EQ(before.value(2), QStringLiteral("-shm missing"));
    ASSERT_GT(QFileInfo(common + QStringLiteral("-wal")).size(), 100 * 1024) << "the last commits are in the log";
    const QString cause = QStringLiteral("Local database ") + common + QStringLiteral(" is damaged (");
    w.User().AddRule({cause, QStringLiteral("OK")});
    const QByteArray temp = qgetenv("TMPDIR");
    qputenv("TMPDIR", "/nonexistent/kz-temp");
    struct PutBack {
        QByteArray value;
        ~PutBack()
        {
            if (value.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", value);
        }
    } putBack{temp};

    ASSERT_TRUE(w.TypeLogon(kCMDealer));
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] { return LogonStatus().startsWith(QStringLiteral("Local Database is damaged")) || StoryWorld::LoggedOn(0) || SignOnsReceived(w, 0) > 0; },
        kStepMs))
        << "status \"" << LogonStatus().toStdString() << "\"; " << w.Screen();
    EXPECT_EQ(SignOnsReceived(w, 0), 0) << "nothing is sent while the database cannot be used";
    EXPECT_FALSE(StoryWorld::LoggedOn(0));
    EXPECT_TRUE(LogonStatus().startsWith(QStringLiteral("Local Database is damaged"))) << LogonStatus().toStdString();
    EXPECT_EQ(w.User().CountBoxes(QStringLiteral("Error while opening  common database\n") + cause), 1)
        << w.User().Transcript().toStdString();
    EXPECT_TRUE(w.User().Unexpected().empty()) << w.User().Transcript().toStdString();
    EXPECT_FALSE(w.AppLog().contains(QStringLiteral("not checked"))) << w.AppLog().toStdString();
    EXPECT_EQ(FileAndLog(common).join(u',').toStdString(), before.join(u',').toStdString())
        << "the damaged file and its log are kept, and no index is made beside them";
}

// The user's own database has been overwritten with noise while a write-ahead log lies beside
// it. Opening it with a connection that writes would copy the log into it and delete the log:
// the logon names it as damaged, ends, and leaves the file, its log and the log's index as they
// were. Once the person moves them aside, the next logon goes through.
TEST_F(Writes, ADamagedUserDatabaseWithItsLogBesideItIsKeptByteForByte)
{
    StoryWorld& w = *m_pWorld;
    const QString user = DbFolder() + QStringLiteral("/User1001/User1001.db");
    QDir().mkpath(DbFolder() + QStringLiteral("/User1001"));
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(user).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode=WAL; CREATE TABLE t(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                    "SELECT i+1 FROM n WHERE i<200) INSERT INTO t SELECT randomblob(900) FROM n;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    ASSERT_TRUE(LeaveLogBeside(user, "UPDATE t SET x=randomblob(900) WHERE rowid % 5 = 0"));
    const qint64 pages = QFileInfo(user).size() / 4096;
    ASSERT_TRUE(Overwrite(user, 0, int(std::max<qint64>(pages, 8))));
    const QStringList before = FileAndLog(user);
    ASSERT_FALSE(before.filter(QStringLiteral("-wal missing")).size()) << before.join(u',').toStdString();
    const QString cause = QStringLiteral("Local database ") + user + QStringLiteral(" is damaged (");
    w.User().AddRule({cause, QStringLiteral("OK")});

    ASSERT_TRUE(w.TypeLogon(kCMDealer));
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return LogonStatus().startsWith(QStringLiteral("Local Database is damaged")); }, kStepMs))
        << "status \"" << LogonStatus().toStdString() << "\"; " << w.Screen();
    EXPECT_EQ(w.User().CountBoxes(QStringLiteral("Error while opening  individual database for thread 0\n") + cause), 1)
        << w.User().Transcript().toStdString();
    EXPECT_TRUE(w.User().Unexpected().empty()) << w.User().Transcript().toStdString();
    EXPECT_FALSE(StoryWorld::LoggedOn(0));
    EXPECT_EQ(FileAndLog(user), before) << "the damaged file, its log and the log's index are kept as they were";

    WindowBackInFront();
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs))
        << StoryWorld::DescribeScreen().toStdString();
    for (const char* side : {"", "-wal", "-shm"})
        ASSERT_TRUE(QFile::rename(user + QLatin1String(side), user + QLatin1String(side) + QStringLiteral(".damaged")));
    ASSERT_TRUE(w.TypeLogon(kCMDealer));
    EXPECT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LoggedOn(0); }, kStepMs))
        << "status \"" << LogonStatus().toStdString() << "\"; " << w.User().Transcript().toStdString();
}

} // namespace
} // namespace story::kzt_writes_story
