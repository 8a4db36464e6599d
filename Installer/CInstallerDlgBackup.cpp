// Client-data backup before an upgrade replaces the database folder: the client and
// debarred-client tables of the common database and, per user of the lending market, the
// user's individual database, saved as whole database files where the terminal's restore after
// the upgrade looks for them (docs/installer.md).
//
// Two layouts of the database folder are recognised:
//   current  <db>/ComKovaZoraDB/ComKovaZoraDB.db, users <db>/User<id>/User<id>.db
//   old      <db>/ComKovaZoraDB.db,               users <db>/<market>/User<id>/IdvKovaZoraDB.db
// The old layout is also saved, under the files' own names, into a second copy.
#include "Installer/CInstallerDlg.h"

#include "platform/KzDbFile.h"
#include "settings/KzPaths.h"
#include "settings/UtilFolders.h"

#include <QDir>
#include <QFileInfo>

namespace kzsetup {

namespace {

QString Join(const QString& a, const QString& b)
{
    return a + u'/' + b;
}

// One level, an existing folder being fine.
bool MakeFolder(const QString& folder)
{
    QDir().mkdir(folder);
    return QFileInfo(folder).isDir();
}

QString DbFile(const QString& name)
{
    return name + QLatin1String(UtilFolders::kDbFileSuffix);
}

} // namespace

bool CInstallerDlg::SaveDatabaseFile(const QString& source, const QString& destination)
{
    // A file that is not there has nothing to lose.
    if (!QFileInfo(source).isFile())
        return true;
    return kz::dbfile::Copy(source, destination, true);
}

bool CInstallerDlg::BackupCommonClientData()
{
    m_bOldDatabaseLayout = false;
    const QString dbFolder = m_strRoot + QLatin1String(kz::Paths::kDbFolder);
    const QString commonName = QLatin1String(UtilFolders::kCommonDbName);
    QString common;
    if (QFileInfo::exists(Join(dbFolder, commonName))) {
        common = UtilFolders::DatabaseFile(dbFolder, commonName);
    } else if (QFileInfo(dbFolder).isDir()) {
        m_bOldDatabaseLayout = true;
        common = Join(dbFolder, DbFile(commonName));
    } else {
        return true; // nothing installed, nothing to save
    }

    bool ok = true;
    const QString backup = m_strRoot + QLatin1String(kz::Paths::kBackupDbFolder);
    QStringList targets{backup};
    if (m_bOldDatabaseLayout)
        targets << m_strRoot + QLatin1String(kSecondCopyFolder);
    for (const QString& target : targets) {
        if (!MakeFolder(target)) {
            ok = false;
            continue;
        }
        // Each restore reads its own table from its own copy.
        ok = SaveDatabaseFile(common, Join(target, QLatin1String(kSavedClients))) && ok;
        ok = SaveDatabaseFile(common, Join(target, QLatin1String(kSavedDebarredClients))) && ok;
    }

    const QString retired = m_strRoot + QLatin1String(kRetiredFolder);
    if (QFileInfo::exists(retired) || QFileInfo(retired).isSymLink())
        DeleteFolderTree(retired);
    return ok;
}

bool CInstallerDlg::BackupUserClientData(const QString& market)
{
    const QString dbFolder = m_strRoot + QLatin1String(kz::Paths::kDbFolder);
    const QString users = m_bOldDatabaseLayout ? Join(dbFolder, market) : dbFolder;
    if (!QFileInfo(users).isDir())
        return true;

    bool ok = true;
    const QFileInfoList entries = QDir(users).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString user = entry.fileName();
        if (entry.isSymLink() || !user.startsWith(QLatin1String("User")))
            continue;
        ok = BackupUserDatabase(market, entry.absoluteFilePath(), user) && ok;
    }
    return ok;
}

bool CInstallerDlg::BackupUserDatabase(const QString& market, const QString& userFolder, const QString& userName)
{
    const QString source = m_bOldDatabaseLayout ? Join(userFolder, DbFile(QLatin1String(UtilFolders::kInitialDbName)))
                                                : Join(userFolder, DbFile(userName));
    if (!QFileInfo(source).isFile())
        return true; // a user without a database has nothing to lose

    bool ok = true;
    const QString backupRoot = m_strRoot + QLatin1String(kz::Paths::kBackupDbFolder);
    const QString perUser = Join(Join(backupRoot, market), userName);
    if (MakeFolder(backupRoot) && MakeFolder(Join(backupRoot, market)) && MakeFolder(perUser))
        ok = SaveDatabaseFile(source, Join(perUser, DbFile(userName))) && ok;
    else
        ok = false;

    if (m_bOldDatabaseLayout) {
        const QString second = m_strRoot + QLatin1String(kSecondCopyFolder);
        const QString secondUser = Join(Join(second, market), userName);
        if (MakeFolder(second) && MakeFolder(Join(second, market)) && MakeFolder(secondUser))
            ok = SaveDatabaseFile(source, Join(secondUser, QFileInfo(source).fileName())) && ok;
        else
            ok = false;
    }
    return ok;
}

} // namespace kzsetup
