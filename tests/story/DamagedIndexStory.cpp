// The common database's indexes of the security table have gone out of step with the table (a
// few bytes changed on the disk): every page is still sound, so the quick check at the logon
// finds nothing, and a look-up by symbol would answer "Security Does Not Exist" for DEMO00001
// while its trades run in the ticker. The full check after the logon names the file, once, and
// tells the trader what to do; the logon itself goes on.
#include "SignOffSteps.h"
#include "StoryWorld.h"

#include "controls/CGEdit.h"
#include "logon/CLogon.h"
#include "settings/KzPaths.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <vector>

namespace story::kzt_damaged_index_story {
namespace {

// A statement's first answer on the file read as immutable (nothing made beside it).
QString FirstAnswer(const QString& file, const char* sql)
{
    sqlite3* raw = nullptr;
    QString out;
    const QByteArray uri = "file:" + QFile::encodeName(file) + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(raw, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    sqlite3_close(raw);
    return out;
}

// The pages of the security table's contract and symbol-and-series indexes.
std::vector<qint64> IndexPages(const QString& file)
{
    std::vector<qint64> pages;
    sqlite3* raw = nullptr;
    const QByteArray uri = "file:" + QFile::encodeName(file) + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(raw, "SELECT pageno FROM dbstat WHERE name IN ('i2067','i2069')", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                pages.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(raw);
    return pages;
}

// The last '1' of DEMO00001 turned into 'Q' in the index entries (as the probe of the terminal
// did it); the table's row stays as it was. Answers how many entries were changed.
int PutTheIndexesOutOfStep(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return 0;
    int changed = 0;
    for (const qint64 page : IndexPages(file)) {
        f.seek((page - 1) * 4096);
        QByteArray bytes = f.read(4096);
        for (qsizetype at = bytes.indexOf("DEMO00001"); at >= 0; at = bytes.indexOf("DEMO00001", at + 1)) {
            if (at > 0 && bytes[at - 1] == 'Z')
                continue; // the lending market's ZDEMO00001
            bytes[at + 8] = 'Q';
            ++changed;
        }
        f.seek((page - 1) * 4096);
        f.write(bytes);
    }
    return changed;
}

// The files of this process whose path holds `part`, once for each descriptor open on them.
QStringList OpenFiles(const QString& part)
{
    QStringList out;
    QDirIterator fds(QStringLiteral("/proc/self/fd"), QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    while (fds.hasNext()) {
        const QString target = QFile::symLinkTarget(fds.next());
        if (target.contains(part))
            out << target;
    }
    return out;
}

} // namespace

TEST(DamagedIndexStory, AnIndexOutOfStepWithItsTableIsNamedAfterTheLogonWithWhatToDo)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAnswering({{QStringLiteral("Do You Want To Save the Settings"), QStringLiteral("No")}}), "");
    // The first logon brings the securities; the trader leaves for the day.
    ASSERT_EQ(world.LogOnToDesk(kCMDealer), "");
    world.User().AddDialogHandler(QString(), [](QDialog*) {});
    ASSERT_TRUE(LogOffThroughTheSignOffBar(kStepMs)) << world.Screen();
    const QString common = world.Folder() + QStringLiteral("/data/") + QString::fromLatin1(kz::Paths::kDbFolder)
                           + QStringLiteral("/ComKovaZoraDB/ComKovaZoraDB.db");
    // The log-off closes the databases: the log is folded back and gone.
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !QFile::exists(common + QStringLiteral("-wal")); }, kStepMs))
        << "still open: " << OpenFiles(QStringLiteral("ComKovaZoraDB")).join(QStringLiteral(", ")).toStdString() << "\n"
        << world.Screen();

    ASSERT_EQ(PutTheIndexesOutOfStep(common), 2);
    ASSERT_EQ(FirstAnswer(common, "PRAGMA quick_check"), QStringLiteral("ok"));
    ASSERT_TRUE(FirstAnswer(common, "PRAGMA integrity_check").contains(QStringLiteral("missing from index")));

    const QString named = QStringLiteral("Local database ") + common + QStringLiteral(" is damaged (row ");
    world.User().AddRule({named, QStringLiteral("OK")});
    // The keyboard is not in the logon window after a log-off: the person clicks into User ID,
    // which still holds the last user's id, and selects it to type over it.
    if (CGEdit* user = StoryWorld::LogonWindow()->Edit(CLogon::kUserId)) {
        StoryWorld::LogonWindow()->activateWindow();
        QTest::mouseClick(user, Qt::LeftButton);
        user->selectAll();
    }
    ASSERT_TRUE(world.TypeLogon(kCMDealer));
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return world.User().CountBoxes(named) > 0; }, kStepMs))
        << "no box named the damaged file\n" << world.Screen();
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::DeskReady(0) && !QApplication::activeModalWidget(); }, kStepMs))
        << "the logon goes on\n" << world.Screen();

    EXPECT_EQ(world.User().CountBoxes(named), 1) << world.User().Transcript().toStdString();
    const QString transcript = world.User().Transcript();
    EXPECT_TRUE(transcript.contains(QStringLiteral("missing from index i206"))) << transcript.toStdString();
    EXPECT_TRUE(transcript.contains(QStringLiteral("Log off, exit the program and move the file aside: the next logon puts the "
                                                   "common database back from its backup")))
        << transcript.toStdString();
    EXPECT_TRUE(world.AppLog().contains(named)) << world.AppLog().toStdString();
    EXPECT_TRUE(world.User().Unexpected().empty()) << transcript.toStdString();
}

} // namespace story::kzt_damaged_index_story
