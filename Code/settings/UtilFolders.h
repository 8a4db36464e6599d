#pragma once
// The shared utility object's folder family: the folder and settings-key path of every kind,
// the user's folders, the first database of a new user, the backup of the common database and
// the check for a changed operating system.
//
// Database files are SQLite files named <folder>/<name>/<name>.db below the database folder,
// as the local database opens them: the common database ComKovaZoraDB/ComKovaZoraDB.db, a
// user's individual database User<id>/User<id>.db, the empty individual database that a new
// user starts from INITIAL/IdvKovaZoraDB.db. The common database's backup is the single file
// BACKUP/ComKovaZoraDB.bak.
#include "settings/AppSettingsFields.h"
#include "settings/ICommonDbAccess.h"

#include <QString>
#include <cstdint>
#include <functional>

class UtilFolders
{
public:
    static constexpr const char* kCommonDbName = "ComKovaZoraDB";
    static constexpr const char* kInitialDbName = "IdvKovaZoraDB";
    static constexpr const char* kDbFileSuffix = ".db";
    static constexpr const char* kCommonBackupFile = "ComKovaZoraDB.bak";
    static constexpr const char* kOsVerFile = "OsVer";

    // Results of BackupCommonDatabase.
    enum { BackupWritten = 0, BackupSkipped = 1, BackupFailed = 2 };
    // Results of CopyInitialDatabase.
    enum { CopyRefused = 0, CopyExisting = 1, CopyDone = 2 };

    UtilFolders() = default;
    virtual ~UtilFolders() = default;

    // The session fields that name drives, users and markets; the common database access of
    // the calling thread for the backup.
    void SetSettingsFields(AppSettingsFields* fields) { m_pFields = fields; }
    void SetCommonDbAccess(ICommonDbAccess* access) { m_pCommonDb = access; }

    // Path of a folder kind (0..13) on the drive of the market's profile; kinds 8, 9, 10 and 12
    // are settings keys. A folder kind on no drive gives an empty path.
    QString GetPath(QString& out, int market, int kind) const;
    static QString BuildPath(const QString& drive, int market, long long userId, int kind);

    int PrepareUserFolders();
    int CopyInitialDatabase(int market);
    int BackupCommonDatabase(int market);
    void DeleteCommonBackup(int market);
    QString GetBackupFolder(QString& out, int market, const QString& fileName, int withUser, int backupDriveFlag) const;
    int CheckOsVersion();
    // Never follows a symbolic link: a link is removed, not its target.
    void DeleteFolderTree(const QString& folder);

    // Copies one SQLite database file to another path through SQLite's online backup, into a
    // temporary file beside the destination that replaces it only once it is complete and
    // passes the integrity check. Never creates the source.
    static bool CopyDatabaseFile(const QString& source, const QString& destination, bool replace);

    static QString DatabaseFile(const QString& folder, const QString& name);

protected:
    // Creates one folder: 0, or the errno of the failure (EEXIST when it exists).
    virtual int MakeFolder(const QString& path);
    // The version pair recorded in "OsVer".
    virtual void ReadOsVersion(std::uint32_t& major, std::uint32_t& minor);
    virtual void ShowBox(const QString& text, unsigned style);

private:
    QString Drive(int market) const;
    long long UserId(int market) const;

    AppSettingsFields* m_pFields = nullptr;
    ICommonDbAccess* m_pCommonDb = nullptr;
};
