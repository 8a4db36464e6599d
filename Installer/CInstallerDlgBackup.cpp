// Client-data backup before an upgrade replaces the database folder: the client and
// debarred-client tables of the common database and, per user of the lending market, the
// user's individual database, saved as whole database files where the terminal's restore after
// the upgrade looks for them (docs/installer.md).
//
// Two layouts of the database folder are recognised:
//   current  <db>/ComKovaZoraDB/ComKovaZoraDB.db, users <db>/User<id>/User<id>.db
//   old      <db>/ComKovaZoraDB.db,               users <db>/<market>/User<id>/IdvKovaZoraDB.db
// The old layout is also saved, under the files' own names, into a second copy.
//
// The backup is the only copy of the users' data once the installation clears the database
// folder, so every file is checked before the first one is written: the folders it needs can be
// made, nothing is in their way, the file system has room, and no saved file that the terminal
// has not yet taken back would be overwritten with other data.
#include "Installer/CInstallerDlg.h"

#include "platform/KzDbFile.h"
#include "settings/KzPaths.h"
#include "settings/UtilFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <map>

namespace kzsetup {

namespace {

QString Join(const QString& a, const QString& b)
{
    return a + u'/' + b;
}

QString DbFile(const QString& name)
{
    return name + QLatin1String(UtilFolders::kDbFileSuffix);
}

// A size for the user: in kB below 10 MB, else in MB; what is needed rounds up and what is free
// rounds down, so that the two never read alike while one is short.
QString Size(qint64 bytes, bool roundUp)
{
    const int shift = bytes < (qint64(10) << 20) ? 10 : 20;
    const qint64 unit = qint64(1) << shift;
    const qint64 n = roundUp ? (bytes + unit - 1) >> shift : bytes >> shift;
    return QString::number(n) + (shift == 10 ? QStringLiteral(" kB") : QStringLiteral(" MB"));
}

// Two files with the same bytes.
bool SameContent(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    }
    return true;
}

// The nearest folder at or above `path` that exists.
QString ExistingAncestor(QString path)
{
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash <= 0)
            return QStringLiteral("/");
        path = path.left(slash);
    }
    return path;
}

} // namespace

bool CInstallerDlg::DetectDatabaseLayout()
{
    m_bOldDatabaseLayout = false;
    const QString dbFolder = m_strRoot + QLatin1String(kz::Paths::kDbFolder);
    if (QFileInfo::exists(Join(dbFolder, QLatin1String(UtilFolders::kCommonDbName))))
        return true;
    if (!QFileInfo(dbFolder).isDir())
        return false; // nothing installed, nothing to save
    m_bOldDatabaseLayout = true;
    return true;
}

std::vector<CInstallerDlg::SavedFile> CInstallerDlg::CommonBackupFiles() const
{
    const QString dbFolder = m_strRoot + QLatin1String(kz::Paths::kDbFolder);
    const QString commonName = QLatin1String(UtilFolders::kCommonDbName);
    const QString common = m_bOldDatabaseLayout ? Join(dbFolder, DbFile(commonName))
                                                : UtilFolders::DatabaseFile(dbFolder, commonName);
    // A file that is not there has nothing to lose.
    if (!QFileInfo(common).isFile())
        return {};
    const QString medium = UtilFolders::DatabaseFile(
        Join(QDir::currentPath(), QLatin1String(kz::Paths::kDbFolder)), commonName);

    std::vector<SavedFile> files;
    QStringList targets{m_strRoot + QLatin1String(kz::Paths::kBackupDbFolder)};
    if (m_bOldDatabaseLayout)
        targets << m_strRoot + QLatin1String(kSecondCopyFolder);
    for (const QString& target : targets) {
        // Each restore reads its own table from its own copy.
        files.push_back({common, Join(target, QLatin1String(kSavedClients)), medium});
        files.push_back({common, Join(target, QLatin1String(kSavedDebarredClients)), medium});
    }
    return files;
}

std::vector<CInstallerDlg::SavedFile> CInstallerDlg::UserBackupFiles(const QString& market) const
{
    const QString dbFolder = m_strRoot + QLatin1String(kz::Paths::kDbFolder);
    // A user's database that is still the empty one a new user starts from holds nothing.
    const QString initial = UtilFolders::DatabaseFile(Join(QDir::currentPath(), QLatin1String(kz::Paths::kDbFolder)),
                                                      QLatin1String(UtilFolders::kInitialDbName));
    const QString backupRoot = m_strRoot + QLatin1String(kz::Paths::kBackupDbFolder);
    const QString second = m_strRoot + QLatin1String(kSecondCopyFolder);

    std::vector<SavedFile> files;
    // The user folders of a layout, each with the name its database has there.
    auto scan = [&](const QString& users, bool oldLayout) {
        if (!QFileInfo(users).isDir())
            return;
        const QFileInfoList entries = QDir(users).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            const QString user = entry.fileName();
            if (entry.isSymLink() || !user.startsWith(QLatin1String("User")))
                continue;
            const QString source = oldLayout
                                       ? Join(entry.absoluteFilePath(), DbFile(QLatin1String(UtilFolders::kInitialDbName)))
                                       : Join(entry.absoluteFilePath(), DbFile(user));
            if (!QFileInfo(source).isFile())
                continue; // a user without a database has nothing to lose
            files.push_back({source, Join(Join(Join(backupRoot, market), user), DbFile(user)), initial});
            if (oldLayout)
                files.push_back({source, Join(Join(Join(second, market), user), QFileInfo(source).fileName()), initial});
        }
    };
    if (m_bOldDatabaseLayout)
        scan(Join(dbFolder, market), true);
    // User folders of the current layout are saved whatever the common database's place says:
    // a tree that lost its common database still holds its users' data.
    scan(dbFolder, false);
    return files;
}

bool CInstallerDlg::KeepsSavedFile(const SavedFile& file) const
{
    const QFileInfo saved(file.destination);
    if (!saved.isFile())
        return false;
    // A saved file the terminal has not yet taken back, and the live one is only what the
    // medium brought since (an installation run again before the terminal started): the saved
    // file is the data, the live one holds nothing of the user's.
    return !file.mediumCopy.isEmpty() && QFileInfo(file.mediumCopy).isFile() && SameContent(file.source, file.mediumCopy);
}

QString CInstallerDlg::CheckBackup(const std::vector<SavedFile>& files) const
{
    const QString root = QDir::cleanPath(m_strRoot);
    std::map<QString, qint64> needed; // bytes per file system, by its root
    std::map<QString, QString> where; // a folder of each file system, for the message
    std::map<QString, QString> sourceOf; // destination -> source
    for (const SavedFile& file : files) {
        const auto [it, added] = sourceOf.emplace(file.destination, file.source);
        if (!added && it->second != file.source)
            return QStringLiteral("%1 and %2 would both be saved as %3: move one of them elsewhere, then install again.")
                .arg(it->second, file.source, file.destination);
        // Every folder from the root down to the file's own must be a folder, or be creatable.
        const QString folder = QFileInfo(file.destination).absolutePath();
        QStringList chain;
        for (QString f = folder; f.size() > root.size() && f.startsWith(root); f = QFileInfo(f).absolutePath())
            chain.prepend(f);
        for (const QString& f : chain) {
            const QFileInfo info(f);
            if (info.exists() || info.isSymLink()) {
                if (!info.isDir())
                    return QStringLiteral("%1 is in the way of the backup folder (it is not a folder).").arg(f);
                continue;
            }
            const QString parent = info.absolutePath();
            if (!QFileInfo(parent).isWritable())
                return QStringLiteral("The backup folder %1 cannot be created: %2 cannot be written.").arg(f, parent);
            break; // the folders below are made by the same hand
        }
        if (QFileInfo(folder).isDir() && !QFileInfo(folder).isWritable())
            return QStringLiteral("The backup folder %1 cannot be written.").arg(folder);

        const QFileInfo saved(file.destination);
        if (saved.isDir())
            return QStringLiteral("%1 is in the way of the backup (it is a folder).").arg(file.destination);
        if (saved.isFile() && !KeepsSavedFile(file) && saved.lastModified() < QFileInfo(file.source).lastModified())
            // Saved before the live database last changed: both hold data the other lacks.
            return QStringLiteral("%1 holds data of an earlier installation that the terminal has not yet taken "
                                  "back, and %2 has changed since. Start the terminal and log on so that it takes "
                                  "the saved data back, or move the saved file elsewhere; then install again.")
                .arg(file.destination, file.source);
        if (KeepsSavedFile(file))
            continue;
        const QStorageInfo storage(ExistingAncestor(folder));
        needed[storage.rootPath()] += QFileInfo(file.source).size();
        where[storage.rootPath()] = ExistingAncestor(folder);
    }
    for (const auto& [fsRoot, bytes] : needed) {
        const QStorageInfo storage(where[fsRoot]);
        // The copy is written beside its target before it replaces it.
        if (storage.isValid() && storage.bytesAvailable() < bytes)
            return QStringLiteral("Not enough free space for the backup in %1: %2 needed, %3 free.")
                .arg(where[fsRoot], Size(bytes, true), Size(storage.bytesAvailable(), false));
    }
    return QString();
}

bool CInstallerDlg::SaveFiles(const std::vector<SavedFile>& files)
{
    m_strBackupError = CheckBackup(files);
    if (!m_strBackupError.isEmpty())
        return false;
    for (const SavedFile& file : files) {
        if (KeepsSavedFile(file))
            continue;
        const QString folder = QFileInfo(file.destination).absolutePath();
        if (!QDir().mkpath(folder)) {
            m_strBackupError = QStringLiteral("The backup folder %1 cannot be created.").arg(folder);
            return false;
        }
        if (!kz::dbfile::Copy(file.source, file.destination, true)) {
            m_strBackupError = QStringLiteral("%1 could not be saved to %2 (it cannot be read whole, or the copy "
                                              "cannot be written).")
                                   .arg(file.source, file.destination);
            return false;
        }
    }
    return true;
}

bool CInstallerDlg::BackupCommonClientData()
{
    m_strBackupError.clear();
    if (!DetectDatabaseLayout())
        return true;
    return SaveFiles(CommonBackupFiles());
}

bool CInstallerDlg::BackupUserClientData(const QString& market)
{
    m_strBackupError.clear();
    return SaveFiles(UserBackupFiles(market));
}

void CInstallerDlg::RemoveRetiredBackup()
{
    const QString retired = m_strRoot + QLatin1String(kRetiredFolder);
    if (QFileInfo::exists(retired) || QFileInfo(retired).isSymLink())
        DeleteFolderTree(retired);
}

} // namespace kzsetup
