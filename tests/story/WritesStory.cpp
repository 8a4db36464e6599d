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
#include <gtest/gtest.h>

#include <map>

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

} // namespace
} // namespace story::kzt_writes_story
