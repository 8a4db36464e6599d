#include "settings/UtilFolders.h"

#include "settings/CAppRegistry.h"
#include "settings/CRegistry.h"
#include "settings/UtilLog.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"
#include "platform/KzDbFile.h"
#include "platform/KzMessageBox.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

using kz::Paths;

namespace {

QString marketFolderName(int market)
{
    return CAppRegistry::MarketName(market);
}

bool isAccessDenied(int err)
{
    return err == EACCES || err == EPERM || err == EROFS;
}

// Whether a folder holds at least one entry besides "." and "..".
bool folderHasEntries(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    DIR* d = ::opendir(p.constData());
    if (!d)
        return false;
    bool any = false;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            any = true;
            break;
        }
    }
    ::closedir(d);
    return any;
}

bool isRealFolder(const QString& path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Deletes the entry `name` of the folder open as parentFd. Folders are opened with O_NOFOLLOW
// and entries examined with lstat semantics, so a symbolic link is removed as a link and its
// target is never entered. False: a file could not be deleted and the whole walk stops.
bool deleteTreeAt(int parentFd, const char* name)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOTDIR || errno == ELOOP)
            return ::unlinkat(parentFd, name, 0) == 0;
        return true;   // nothing to enumerate; the folder's own removal below fails quietly
    }
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return true;
    }
    bool go = true;
    while (go) {
        errno = 0;
        dirent* e = ::readdir(d);
        if (!e)
            break;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st{};
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            go = deleteTreeAt(::dirfd(d), e->d_name);
        else
            go = ::unlinkat(::dirfd(d), e->d_name, 0) == 0;
    }
    ::closedir(d);
    if (go)
        ::unlinkat(parentFd, name, AT_REMOVEDIR);
    return go;
}

} // namespace

// ---- paths ----

QString UtilFolders::BuildPath(const QString& drive, int market, long long userId, int kind)
{
    const QString user = Paths::userFolderName(userId);
    switch (kind) {
    case 8:
        return QString::fromLatin1(kz::reg::kRootKey);
    case 9:
        return QString::fromLatin1(kz::reg::kAppSettingsKey);
    case 10:
        return CAppRegistry::UserSettingsKey() + u'\\' + QString::number(userId);
    case 12: {
        const QString name = marketFolderName(market);
        return name.isEmpty() ? CAppRegistry::UserSettingsKey() : CAppRegistry::UserSettingsKey() + u'\\' + name;
    }
    default:
        break;
    }
    const QString root = Paths::driveRoot(drive);
    if (root.isEmpty())
        return QString();
    const QString data = Paths::join(root, QString::fromLatin1(Paths::kDataFolder));
    const QString db = Paths::join(root, QString::fromLatin1(Paths::kDbFolder));
    switch (kind) {
    case 0:
        return data;
    case 1:
        return Paths::join(data, QString::fromLatin1(Paths::kColourFolder));
    case 2:
        return Paths::join(data, QString::fromLatin1(Paths::kImagesFolder));
    case 3:
        return Paths::join(Paths::join(data, marketFolderName(market)), user);
    case 4:
        return db;
    case 5:
        return Paths::join(db, QString::fromLatin1(Paths::kBackupFolder));
    case 6:
        return Paths::join(db, QString::fromLatin1(Paths::kInitialFolder));
    case 7:
        // The user's individual database folder, the same for both markets: the market watch's
        // working copy and the order-entry defaults of either market live beside the database.
        return Paths::join(db, user);
    case 11:
        return Paths::join(data, QString::fromLatin1(Paths::kThemeFolder));
    case 13:
        return Paths::join(data, QString::fromLatin1(Paths::kMWBackupFolder));
    default:
        return root == u"/" ? root : root + u'/';
    }
}

QString UtilFolders::Drive(int market) const
{
    if (!m_pFields || (market != 0 && market != 1))
        return QString();
    return RecordField(m_pFields->m_Config[market].m_ConnectionSettings.LogDrive);
}

long long UtilFolders::UserId(int market) const
{
    if (!m_pFields || (market != 0 && market != 1))
        return 0;
    return m_pFields->m_MarketUser[market].m_lUserId;
}

QString UtilFolders::GetPath(QString& out, int market, int kind) const
{
    out = BuildPath(Drive(market), market, UserId(market), kind);
    return out;
}

QString UtilFolders::DatabaseFile(const QString& folder, const QString& name)
{
    return Paths::join(Paths::join(folder, name), name + QLatin1String(kDbFileSuffix));
}

// ---- folder creation ----

int UtilFolders::MakeFolder(const QString& path)
{
    if (path.isEmpty())
        return ENOENT;
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0755) == 0)
        return 0;
    const int err = errno;
    if (err == EEXIST && !isRealFolder(path))
        return ENOTDIR;   // a file (or a link) of that name is not the folder
    return err;
}

void UtilFolders::ShowBox(const QString& text, unsigned style)
{
    kz::MessageBox(text, QStringLiteral("KOVAZORA"), style);
}

int UtilFolders::PrepareUserFolders()
{
    const int market = m_pFields ? m_pFields->m_nCurrentMarket : -1;
    QString data;
    GetPath(data, market, 0);
    if (data.isEmpty())
        return 0;
    const QString marketFolder = Paths::join(data, marketFolderName(market));
    const QString folders[] = {
        data,
        marketFolder,
        Paths::join(marketFolder, Paths::userFolderName(UserId(market))),
        Paths::join(data, QString::fromLatin1(Paths::kImagesFolder)),
        Paths::join(data, QString::fromLatin1(Paths::kColourFolder)),
    };
    for (const QString& f : folders) {
        const int err = MakeFolder(f);
        if (err != 0 && err != EEXIST)
            return 0;
    }
    return 1;
}

// ---- databases ----

bool UtilFolders::CopyDatabaseFile(const QString& source, const QString& destination, bool replace)
{
    return kz::dbfile::Copy(source, destination, replace);
}

int UtilFolders::CopyInitialDatabase(int market)
{
    QString dbFolder;
    GetPath(dbFolder, market, 4);
    if (dbFolder.isEmpty()) {
        UtilLog::WriteAppLog("No drive for the database folder of the user");
        return CopyRefused;
    }
    int err = MakeFolder(dbFolder);
    if (err != 0 && isAccessDenied(err)) {
        ShowBox(dbFolder, MB_OK | MB_ICONEXCLAMATION);
        return CopyRefused;
    }

    // The full id: a folder named by part of it would be shared by two users.
    const QString userName = Paths::userFolderName(UserId(market));
    const QString userFolder = Paths::join(dbFolder, userName);
    if (isRealFolder(userFolder) && folderHasEntries(userFolder))
        return CopyExisting;

    err = MakeFolder(userFolder);
    if (err != 0 && folderHasEntries(userFolder)) {
        if (isAccessDenied(err)) {
            ShowBox(userFolder, MB_OK | MB_ICONEXCLAMATION);
            return CopyRefused;
        }
        return CopyExisting;
    }

    QString initial;
    GetPath(initial, market, 6);
    const QString source = Paths::join(initial, QLatin1String(kInitialDbName) + QLatin1String(kDbFileSuffix));
    const QString target = Paths::join(userFolder, userName + QLatin1String(kDbFileSuffix));
    // The copy only saves the first open the work of laying out the schema: a database that is
    // missing is made from the schema when it is opened, so a fresh installation without an
    // initial copy, or a copy that fails, costs nothing and is passed over without a word.
    if (!QFileInfo::exists(target) && QFileInfo::exists(source))
        CopyDatabaseFile(source, target, false);
    return CopyDone;
}

int UtilFolders::BackupCommonDatabase(int market)
{
    if (!m_pCommonDb)
        return BackupSkipped;
    m_pCommonDb->OpenCommonDB();
    if (m_pCommonDb->SecurityExists() != 0)
        return BackupSkipped;
    if (!m_pCommonDb->CloseCommonDBForThread())
        ShowBox(QStringLiteral("Error while closing  common database"), MB_OK);

    QString dbFolder;
    QString backupFolder;
    GetPath(dbFolder, market, 4);
    GetPath(backupFolder, market, 5);
    if (dbFolder.isEmpty() || backupFolder.isEmpty())
        return BackupFailed;
    MakeFolder(backupFolder);

    // The new copy is made beside the old backup and replaces it only when complete, so the
    // folder always holds one whole backup.
    const QString source = DatabaseFile(dbFolder, QString::fromLatin1(kCommonDbName));
    const QString target = Paths::join(backupFolder, QString::fromLatin1(kCommonBackupFile));
    if (!CopyDatabaseFile(source, target, true)) {
        UtilLog::WriteAppLog(QStringLiteral("Backup of the common database failed: ") + source);
        return BackupFailed;
    }
    return BackupWritten;
}

void UtilFolders::DeleteCommonBackup(int market)
{
    QString backupFolder;
    GetPath(backupFolder, market, 5);
    if (backupFolder.isEmpty())
        return;
    MakeFolder(backupFolder);
    const QString target = Paths::join(backupFolder, QString::fromLatin1(kCommonBackupFile));
    kz::dbfile::Remove(target);
    kz::dbfile::Remove(target + QStringLiteral(".part"));
}

QString UtilFolders::GetBackupFolder(QString& out, int market, const QString& fileName, int withUser,
                                      int backupDriveFlag) const
{
    out.clear();
    QString drive;
    if (backupDriveFlag == 1) {
        CRegistry reg;
        reg.ReadString(drive, HKEY_CURRENT_USER, QString::fromLatin1(kz::reg::kRootKey),
                       QString::fromLatin1(kz::reg::kApplicationSettings), QString::fromLatin1(kz::reg::kBackUPDrive),
                       QStringLiteral("A"));
    } else {
        drive = Drive(market);
    }
    // "A" is no drive: there is no backup folder then.
    const QString root = Paths::driveRoot(drive);
    if (root.isEmpty())
        return out;
    QString path = Paths::join(root, QString::fromLatin1(backupDriveFlag == 1 ? Paths::kBackupDbFolder : Paths::kDbFolder)) + u'/';
    if (withUser == 1) {
        const QString name = marketFolderName(market);
        if (!name.isEmpty())
            path += name + u'/';
        path += Paths::userFolderName(UserId(market)) + u'/';
    }
    if (!fileName.isEmpty())
        path += fileName;
    out = path;
    return out;
}

// ---- operating system version ----

void UtilFolders::ReadOsVersion(std::uint32_t& major, std::uint32_t& minor)
{
    // The distribution's release stands for the system version: a new release may change the
    // window system's look, as a new system version did. Kernel updates do not count.
    major = 0;
    minor = 0;
    QFile f(QStringLiteral("/etc/os-release"));
    if (f.open(QIODevice::ReadOnly)) {
        while (!f.atEnd()) {
            QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (!line.startsWith(QLatin1String("VERSION_ID=")))
                continue;
            line = line.mid(11).remove(u'"').remove(u'\'');
            const QStringList parts = line.split(u'.');
            major = static_cast<std::uint32_t>(std::max(0, LeadingNumber(parts.value(0))));
            minor = static_cast<std::uint32_t>(std::max(0, LeadingNumber(parts.value(1))));
            return;
        }
    }
    // A rolling release has no version: the kernel's major number is the nearest stand-in.
    struct utsname u{};
    if (::uname(&u) == 0)
        major = static_cast<std::uint32_t>(std::max(0, std::atoi(u.release)));
}

int UtilFolders::CheckOsVersion()
{
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    ReadOsVersion(major, minor);
    // Every system here has a modern window manager: frames take the newer styles.
    if (m_pFields)
        m_pFields->m_bOsMajor6 = 1;

    const int market = m_pFields ? m_pFields->m_nCurrentMarket : -1;
    QString data;
    GetPath(data, market, 0);
    if (data.isEmpty())
        return 1;
    // On a first logon the data folder does not exist yet; without it the version could not be
    // recorded before the user saves a theme that the next logon would then delete.
    MakeFolder(data);
    const QByteArray file = QFile::encodeName(Paths::join(data, QString::fromLatin1(kOsVerFile)));
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return 1;

    unsigned char stored[8] = {};
    const ssize_t got = ::pread(fd, stored, sizeof stored, 0);
    bool record = got <= 0;
    if (got > 0) {
        const auto le = [&](int at) {
            return std::uint32_t(stored[at]) | std::uint32_t(stored[at + 1]) << 8 | std::uint32_t(stored[at + 2]) << 16
                   | std::uint32_t(stored[at + 3]) << 24;
        };
        if (got != 8 || le(0) != minor || le(4) != major) {
            ShowBox(QStringLiteral("An O.S. change has been detected, your earlier settings will be deleted"), MB_OK);
            record = true;
        }
    }
    if (record) {
        const int profile = m_pFields ? m_pFields->m_ConnectionProfile : -1;
        QString theme;
        GetPath(theme, profile, 11);
        if (!theme.isEmpty())
            DeleteFolderTree(theme);
        unsigned char out[8];
        for (int i = 0; i < 4; ++i) {
            out[i] = static_cast<unsigned char>(minor >> (8 * i));
            out[4 + i] = static_cast<unsigned char>(major >> (8 * i));
        }
        if (::pwrite(fd, out, sizeof out, 0) == 8)
            (void)::ftruncate(fd, 8);
    }
    ::close(fd);
    return 1;
}

void UtilFolders::DeleteFolderTree(const QString& folder)
{
    if (folder.isEmpty())
        return;
    QString path = folder;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString parent = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    if (name.isEmpty() || name == u"." || name == u"..")
        return;
    const int parentFd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    deleteTreeAt(parentFd, QFile::encodeName(name).constData());
    ::close(parentFd);
}
