// Install: records the version and drives, backs up the client data of an installation that has
// not yet recorded a retention drive, clears the users' tool-button layouts, copies the
// medium's folders and the setup program, and creates the shortcuts. The result names every
// step that did not do its work; "Installation Done!" only when all did.
#include "Installer/CInstallerDlg.h"

#include "Installer/CRegistry.h"

#include "platform/KzMessageBox.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kzsetup {

namespace {

const QString kRoot = QString::fromLatin1(kz::reg::kRootKey);
const QString kAppSettings = QString::fromLatin1(kz::reg::kApplicationSettings);
const QString kUserSettings = QString::fromLatin1(kz::reg::kUserSettings);

// One file over another: an existing destination is made writable and removed first.
// False when the destination could not be replaced (after telling the user) or the copy failed.
bool ReplaceFile(const QString& source, const QString& destination)
{
    const QFileInfo dest(destination);
    // Never remove a source to replace it with itself.
    if (dest.exists() && dest.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
        return true;
    if (dest.exists() || dest.isSymLink()) {
        if (!dest.isSymLink() && !dest.isWritable())
            QFile::setPermissions(destination, QFile::permissions(destination) | QFileDevice::WriteOwner);
        if (!QFile::remove(destination)) {
            kz::MessageBox(QStringLiteral("Destination file \"") + destination +
                               QStringLiteral("\" \nalready exists, but couldn't be replaced by the new file."),
                           CInstallerDlg::AppCaption(), MB_OK);
            return false;
        }
    }
    return QFile::copy(source, destination);
}

// a is b or lies inside it.
bool Within(const QString& a, const QString& b)
{
    return a == b || a.startsWith(b.endsWith(u'/') ? b : b + u'/');
}

} // namespace

bool CInstallerDlg::IsMedium(const QString& medium) const
{
    if (!QFileInfo(medium + u'/' + QLatin1String(kz::Paths::kDbFolder)).isDir())
        return false;
    // The copy goes from the medium into the root and clears the two installed folders first:
    // a medium that holds the root (the home folder itself) would be copied into itself, and
    // one inside an installed folder would be cleared before it is read.
    const QString from = QFileInfo(medium).canonicalFilePath();
    const QString root = QFileInfo(m_strRoot).canonicalFilePath();
    if (from.isEmpty() || root.isEmpty() || Within(root, from))
        return false;
    for (const char* folder : {kz::Paths::kDbFolder, kz::Paths::kDataFolder}) {
        const QString installed = QDir::cleanPath(root + u'/' + QLatin1String(folder));
        if (Within(from, installed))
            return false;
    }
    return true;
}

void CInstallerDlg::OnInstall()
{
    QStringList failed;
    if (m_strRoot.isEmpty()) {
        kz::MessageBox(QStringLiteral("Installation Failed: no installation drive is selected."), AppCaption(), MB_OK);
        return;
    }

    // The shortcut that versions before this one placed in the programs menu.
    RemoveShortcut(QStringLiteral("Start Menu/Programs"), u'/' + QLatin1String(kShortcutName), true);

    bool backupFailed = false;
    QString backupError;
    if (!WriteInstallSettings(backupFailed, backupError)) {
        if (backupFailed) {
            // The databases are about to be replaced: without their backup nothing is touched.
            kz::MessageBox(QStringLiteral("Installation Failed: Backing up the client data.\n") + backupError +
                               QStringLiteral("\nThe application folders were left as they were."),
                           AppCaption(), MB_OK);
            return;
        }
        failed << QStringLiteral("Saving the settings");
    }

    SetStatusText(QStringLiteral("Please Wait..."));
    const QString medium = QDir::currentPath();
    // Only a medium copies: it holds the program folder and lies apart from the installation.
    // Anything else would copy unrelated folders into the root and clear the installed ones for
    // nothing.
    if (!IsMedium(medium)) {
        failed << QStringLiteral("Copying the application folders (%1 is no installation medium)").arg(medium);
    } else {
        m_bCopyFailed = false;
        m_strCopyTarget = m_strRoot;
        if (!CopyFolderTree(medium) || m_bCopyFailed)
            failed << QStringLiteral("Copying the application folders");
    }
    if (!CopySetupProgram())
        failed << QStringLiteral("Copying the setup program");

    QString shortcutNote;
    if (!CreateShortcuts(shortcutNote))
        failed << QStringLiteral("Creating Shortcuts");

    SetStatusText(QString());
    QString result = failed.isEmpty() ? QStringLiteral("Installation Done!")
                                      : QStringLiteral("Installation Failed: ") + failed.join(QStringLiteral(", ")) + u'.';
    if (!shortcutNote.isEmpty())
        result += u'\n' + shortcutNote;
    kz::MessageBox(result, AppCaption(), MB_OK);
}

bool CInstallerDlg::WriteInstallSettings(bool& backupFailed, QString& backupError)
{
    backupFailed = false;
    backupError.clear();
    bool ok = true;
    CRegistry reg;
    QString retention;
    QString retentionZora;
    reg.ReadString(retention, HKEY_CURRENT_USER, kRoot, kAppSettings, QString::fromLatin1(kz::reg::kDBRetentionDrive),
                   QStringLiteral("A"));
    reg.ReadString(retentionZora, HKEY_CURRENT_USER, kRoot, kAppSettings,
                   QString::fromLatin1(kz::reg::kDBRetentionDriveZORA), QStringLiteral("A"));
    const bool unrecorded = retention == QLatin1String("A") || retentionZora == QLatin1String("A");

    // The installation clears the database folder, so whatever it holds is saved first, whatever
    // the retention values say: a recorded retention drive or a lost settings key does not make
    // the users' data any less theirs. All of it is checked before the first file is written,
    // and nothing is written into the settings until it is saved.
    bool saved = false;
    if (DetectDatabaseLayout()) {
        std::vector<SavedFile> files = CommonBackupFiles();
        const std::vector<SavedFile> users = UserBackupFiles(QString::fromLatin1(kz::reg::kMarketNameZORA));
        files.insert(files.end(), users.begin(), users.end());
        saved = !files.empty();
        backupError = CheckBackup(files);
        const bool done = backupError.isEmpty() && BackupCommonClientData() &&
                          BackupUserClientData(QString::fromLatin1(kz::reg::kMarketNameZORA));
        if (!done) {
            if (backupError.isEmpty())
                backupError = m_strBackupError;
            // The retention drive stays unrecorded so that the next installation backs up again.
            backupFailed = true;
            return false;
        }
        RemoveRetiredBackup();
    }

    // Without "Application Settings" nothing is written, as the terminal writes its own defaults
    // at its first start; but saved data is found by the terminal only through the backup drive,
    // so a backup gets the key and the values that lead to it.
    bool keyOpen = reg.IsOpen();
    bool createdKey = false;
    if (!keyOpen && saved) {
        keyOpen = reg.CreateKeyPath(HKEY_CURRENT_USER, kRoot, kAppSettings, 1) != 0;
        createdKey = keyOpen;
        if (!keyOpen)
            ok = false;
    }
    auto write = [&](const char* name, const QString& value) {
        if (keyOpen && !reg.WriteString(QString::fromLatin1(name), value))
            ok = false;
    };
    write(kz::reg::kVersion, QString::fromLatin1(kProductVersion));
    write(kz::reg::kBackUPDrive, m_strDrive);
    write(kz::reg::kDBRetentionDrive, unrecorded || saved ? m_strDrive : retention.left(1));
    // Saved from the current layout, the client master is in the current record layout; a new
    // key would otherwise make the terminal read it as the previous one.
    if (createdKey && !m_bOldDatabaseLayout)
        write(kz::reg::kClientBackupFlag, QStringLiteral("N"));

    CRegistry users;
    if (users.CreateKeyPath(HKEY_CURRENT_USER, kRoot, kUserSettings, 0)) {
        QString key;
        while (users.EnumNextSubKey(key))
            if (!ResetToolButtons(key, QString::fromLatin1(kz::reg::kToolButtons)))
                ok = false;
    }
    reg.Close();
    return ok;
}

bool CInstallerDlg::ResetToolButtons(const QString& userKey, const QString& valueName)
{
    CRegistry market;
    if (!market.CreateKeyPath(HKEY_CURRENT_USER, kz::Settings::joinKey(kRoot, kUserSettings), userKey, 0))
        return true;
    bool ok = true;
    const QString marketKey = kz::Settings::joinKey(kz::Settings::joinKey(kRoot, kUserSettings), userKey);
    QString user;
    while (market.EnumNextSubKey(user)) {
        CRegistry reg;
        if (!reg.CreateKeyPath(HKEY_CURRENT_USER, marketKey, user, 0))
            continue;
        // A missing value is no error; one that stays is.
        if (reg.ValueExists(valueName) && !reg.DeleteValue(valueName))
            ok = false;
        reg.Close();
    }
    return ok;
}

bool CInstallerDlg::CopyFolderTree(const QString& source)
{
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // A linked folder could lead back into the medium: only real folders are copied.
            if (entry.isSymLink())
                continue;
            const QString target = m_strCopyTarget + entry.fileName();
            if (!m_pDataPath->isChecked() && QDir::cleanPath(target) == DataFolderText())
                continue;
            m_strCopyTarget = target + u'/';
            if (!PrepareTargetFolder(m_strCopyTarget))
                m_bCopyFailed = true;
            QDir().mkdir(target);
            if (!QFileInfo(target).isDir())
                m_bCopyFailed = true;
            CopyFolderTree(entry.absoluteFilePath());
            continue;
        }
        // Files lying directly in the medium (the Installer among them) are not installed.
        if (m_strCopyTarget == m_strRoot)
            continue;
        if (!ReplaceFile(entry.absoluteFilePath(), m_strCopyTarget + entry.fileName()))
            m_bCopyFailed = true;
    }
    // One level up: /a/b/ becomes /a/.
    QString up = m_strCopyTarget;
    up.chop(1);
    up = up.left(up.lastIndexOf(u'/') + 1);
    m_strCopyTarget = up.isEmpty() ? m_strRoot : up;
    return !m_bCopyFailed;
}

bool CInstallerDlg::PrepareTargetFolder(const QString& target)
{
    const QString folder = QDir::cleanPath(target);
    if (!QFileInfo(folder).isDir())
        return true;
    // Only the two top folders are cleared; folders below them merge with what the copy brings.
    if (folder == DatabaseFolderText() || folder == DataFolderText())
        return ClearFolderKeepingUserData(folder);
    return true;
}

bool CInstallerDlg::CopySetupProgram()
{
    const QString folder = m_strRoot + QLatin1String(kSetupFolder);
    QDir().mkdir(folder);
    const QString source = QDir::currentPath() + u'/' + QLatin1String(kSetupProgram);
    const QString destination = folder + u'/' + QLatin1String(kSetupProgram);
    if (!QFileInfo(source).isFile())
        return false;
    // Started from the setup folder itself: the copy is already in place (and removing the
    // destination first would remove the source).
    if (QFileInfo(destination).exists() &&
        QFileInfo(source).canonicalFilePath() == QFileInfo(destination).canonicalFilePath())
        return true;
    return ReplaceFile(source, destination);
}

bool CInstallerDlg::CreateShortcuts(QString& note)
{
    note.clear();
    bool ok = true;
    const QString program = m_strRoot + QLatin1String(kz::Paths::kDbFolder) + u'/' + QLatin1String(kTerminalProgram);
    const QString name = QLatin1String(kShortcutName);
    bool menuEntry = m_pStartMenu->isChecked();
    if (m_pDesktop->isChecked()) {
        SetStatusText(QStringLiteral("Creating Shortcuts..."));
        if (HasDesktopFolder()) {
            ok = CreateShortcut(program, QString(), name, kDesktop) == 0 && ok;
        } else {
            // A desktop that has no folder shows no files: the user finds the terminal in the
            // applications menu instead, as desktops without icons expect.
            const QString desktop = ProfileFolder(QStringLiteral("Desktop"));
            note = QStringLiteral("There is no desktop folder%1: the shortcut is in the applications menu only.")
                       .arg(desktop.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(desktop));
            menuEntry = true;
        }
    }
    if (menuEntry) {
        SetStatusText(QStringLiteral("Creating Shortcuts..."));
        ok = CreateShortcut(program, QString(), name + u'/' + name, kStartMenuPrograms) == 0 && ok;
    }
    if (m_pStartMenu->isChecked()) {
        ok = CreateShortcut(m_strRoot + QLatin1String(kz::Paths::kDbFolder) + u'/' + QLatin1String(kHelpFile), QString(),
                            name + QStringLiteral("/Help"), kStartMenuPrograms) == 0 && ok;
        ok = CreateShortcut(m_strRoot + QLatin1String(kSetupFolder) + u'/' + QLatin1String(kSetupProgram), QString(),
                            name + QStringLiteral("/Install-UnInstall"), kStartMenuPrograms) == 0 && ok;
    }
    return ok;
}

} // namespace kzsetup
