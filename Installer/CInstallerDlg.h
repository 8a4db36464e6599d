#pragma once
// The Installer's one dialog: the user picks the installation drive and the shortcuts and presses
// Install, Uninstall or Exit. Everything else runs synchronously inside the two button handlers.
//
// Drives: a drive letter stands for a root folder of the terminal's drive map (kz::Paths; an
// unmapped letter is the home folder). The list offers "C" and every mapped letter; the
// installation folders are formed by appending their names to the chosen root.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace kzsetup {

class CInstallerDlg : public QDialog
{
    Q_OBJECT
public:
    // Control ids of the dialog.
    enum : int {
        IDC_DRIVE_LABEL = -1,
        IDC_DRIVE = 1001,
        IDC_INSTALL = 1002,
        IDC_UNINSTALL = 1003,
        IDC_DATA_PATH = 1006,
        IDC_DB_PATH = 1007,
        IDC_STATUS = 1008,
        IDC_DESKTOP = 1009,
        IDC_START_MENU = 1010,
        IDC_DB_PATH_LABEL = 1011,
        IDC_DATA_PATH_LABEL = 1012,
        IDC_EXIT = 2,
    };

    // Names on disk shared with the terminal or the installation medium.
    static constexpr const char* kProductVersion = "1.3.3";
    static constexpr const char* kSetupProgram = "KOVAZORADSKSetup";
    static constexpr const char* kOtherSetupProgram = "KOVAZORASetup";
    static constexpr const char* kSetupFolder = "KOVAZORASetup";
    static constexpr const char* kTerminalProgram = "KOVAZORA";
    static constexpr const char* kHelpFile = "KovaZORAHelp.chm";
    static constexpr const char* kSecondCopyFolder = "KZORA_CLIENT_BACKUP";
    static constexpr const char* kRetiredFolder = "KP_CLI_BACKUP";
    static constexpr const char* kSavedClients = "ldbclientinfo.db";
    static constexpr const char* kSavedDebarredClients = "ldbdebarredcliinfo.db";
    static constexpr const char* kShortcutName = "KOVAZORA DSK";
    static constexpr const char* kUninstallCaption = "KOVAZORA UnInstaller";

    // Location codes of CreateShortcut.
    enum : int { kLinkPath = 0, kDesktop = 1, kStartMenu = 2, kStartMenuPrograms = 3 };

    explicit CInstallerDlg(const QString& commandLine, QWidget* parent = nullptr);
    ~CInstallerDlg() override;

    // The control of an id (the first static with id -1 for IDC_DRIVE_LABEL); null when none.
    QWidget* GetDlgItem(int id) const;
    // The application's caption for message boxes that name none.
    static QString AppCaption();

    // How the process ends at once (after a finished uninstallation); tests record it instead.
    using ExitProcess = std::function<void(int code)>;
    void SetExitProcess(ExitProcess exitProcess) { m_exitProcess = std::move(exitProcess); }

    // The letters the drive list offers, sorted: "C" and every letter of the drive map.
    static QStringList DriveLetters();

    // Handlers and steps (public so that tests can reach a step on its own).
    void OnInstall();
    void OnUninstall();
    void UpdatePaths();
    void EnableInstallControls(bool enable);
    void SetStatusText(const QString& text);
    void OnAbout();

    // Client-data backup; false when a file that exists could not be saved, and BackupError()
    // then says why. Neither removes anything.
    bool BackupCommonClientData();
    bool BackupUserClientData(const QString& market);
    const QString& BackupError() const { return m_strBackupError; }

    // Shortcuts: 0 done, -1 not written.
    int CreateShortcut(const QString& target, const QString& arguments, const QString& linkName, int location);
    // folder below the profile ("Desktop", "Start Menu", "Start Menu/Programs" ...), name with a
    // leading '/'. Removing what does not exist does nothing.
    void RemoveShortcut(const QString& folder, const QString& name, bool isLink);
    // The folder that stands for a profile folder of the shortcuts.
    static QString ProfileFolder(const QString& relative);
    // Whether the user has a desktop folder to place a shortcut in: the one the desktop
    // conventions name exists and is not the home folder itself (which is how a desktop
    // folder is switched off).
    static bool HasDesktopFolder();

    // Folder operations; every one of them removes a symbolic link itself, never what it
    // points to. True when the folder (or link) is gone afterwards.
    static bool DeleteFolderTree(const QString& folder);
    bool ClearFolderKeepingUserData(const QString& folder);

    const QString& Root() const { return m_strRoot; }
    QString Drive() const { return m_strDrive; }
    bool OldDatabaseLayout() const { return m_bOldDatabaseLayout; }

private:
    void BuildControls();
    QString RootOfEntry(const QString& entryText) const;
    QString DatabaseFolderText() const;
    QString DataFolderText() const;

    // Installation steps; each returns whether it did all it had to.
    bool WriteInstallSettings(bool& backupFailed, QString& backupError);
    bool ResetToolButtons(const QString& userKey, const QString& valueName);
    bool IsMedium(const QString& medium) const;
    bool CopyFolderTree(const QString& source);
    bool PrepareTargetFolder(const QString& target);
    bool CopySetupProgram();

    // Uninstallation steps.
    bool RemoveInstallationFromDrive(const QString& root, QStringList& notRemoved);
    bool ScheduleSelfDelete(const QString& path);
    bool CurrentFolderIsSetupFolder() const;

    // Client-data backup: each file to save and where to, checked whole before the first one
    // is written.
    struct SavedFile {
        QString source;
        QString destination;
        QString mediumCopy; // the medium's file the source started from, when there is one
    };
    bool DetectDatabaseLayout();
    std::vector<SavedFile> CommonBackupFiles() const;
    std::vector<SavedFile> UserBackupFiles(const QString& market) const;
    // Why the files cannot be saved, or empty when they can.
    QString CheckBackup(const std::vector<SavedFile>& files) const;
    bool SaveFiles(const std::vector<SavedFile>& files);
    bool KeepsSavedFile(const SavedFile& file) const;
    void RemoveRetiredBackup();
    // Shortcut step; `note` tells what the user should know of a step done differently.
    bool CreateShortcuts(QString& note);

    QString m_strRoot;               // chosen root folder, ending in '/'; empty with no drive
    QString m_strDrive;              // its drive letter
    QString m_strCopyTarget;         // destination cursor of the folder-tree copy
    bool m_bInstallationFound = false;
    bool m_bDeferSelfDelete = false;
    QString m_strCommandLine;
    bool m_bOldDatabaseLayout = false;
    bool m_bCopyFailed = false;      // a file or folder of the copy could not be written
    QString m_strBackupError;        // why the last client-data backup could not be made

    std::map<int, QWidget*> m_controls;
    QComboBox* m_pDriveList = nullptr;
    QCheckBox* m_pDbPath = nullptr;
    QCheckBox* m_pDataPath = nullptr;
    QCheckBox* m_pDesktop = nullptr;
    QCheckBox* m_pStartMenu = nullptr;
    QPushButton* m_pInstall = nullptr;
    QPushButton* m_pUninstall = nullptr;
    QPushButton* m_pExit = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pDriveLabel = nullptr;
    QAction* m_pAboutAction = nullptr;
    ExitProcess m_exitProcess;
};

} // namespace kzsetup
