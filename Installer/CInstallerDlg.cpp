/*
 * Runs the installer's main dialog. The user picks a drive, and the database and data folder paths
 * shown in the two disabled boxes follow from that drive's root; two further boxes choose desktop
 * and Start-menu shortcuts. The drive list is the letter C plus any one-letter value names under
 * the drive-map settings key, and every change of selection rebuilds both path texts through
 * UpdatePaths. Install and Uninstall lead to OnInstall and OnUninstall. The folder helpers here
 * either delete a tree outright or empty it while keeping the backup, colour and theme folders
 * under the data folder and the top folders themselves.
 */
#include "Installer/CInstallerDlg.h"

#include "Installer/CAboutDlg.h"

#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace kzsetup {

CInstallerDlg::CInstallerDlg(const QString& commandLine, QWidget* parent)
    : QDialog(parent), m_strCommandLine(commandLine.trimmed())
{
    // std::_Exit ends the process at once, without running destructors or atexit handlers.
    m_exitProcess = [](int code) { std::_Exit(code); };
    BuildControls();

    // Drives in sorted order, shown as the system's drive listing shows them. The second entry
    // is preselected, as on a machine whose first drive is the floppy; a single drive (the home
    // folder alone) is selected itself, since there is no floppy in front of it here.
    for (const QString& letter : DriveLetters())
        m_pDriveList->addItem(QStringLiteral("[-%1-]").arg(letter));
    // The list always holds C: with C and D, index 1 (D) is selected; with C alone, index 0.
    m_pDriveList->setCurrentIndex(m_pDriveList->count() > 1 ? 1 : m_pDriveList->count() - 1);
    // The selection is set before the change signal is connected, so the paths must be built here
    // once.
    UpdatePaths();
    m_pDbPath->setChecked(true);
    m_pDataPath->setChecked(true);
    m_pDesktop->setChecked(true);
    m_pStartMenu->setChecked(true);

    connect(m_pDriveList, &QComboBox::currentIndexChanged, this, [this] { UpdatePaths(); });
    connect(m_pInstall, &QPushButton::clicked, this, [this] { OnInstall(); });
    connect(m_pUninstall, &QPushButton::clicked, this, [this] { OnUninstall(); });
    connect(m_pExit, &QPushButton::clicked, this, &QDialog::reject);
    // The database folder is always installed: its box cannot be cleared.
    connect(m_pDbPath, &QCheckBox::clicked, this, [this] { m_pDbPath->setChecked(true); });
}

CInstallerDlg::~CInstallerDlg() = default;

void CInstallerDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("KOVA-ZORA Version %1 Installer ").arg(QLatin1String(kProductVersion)));
    m_pDriveLabel = new QLabel(QStringLiteral("Installation &Drive (this is the drive where the application will be installed):"), this);
    m_pDriveList = new QComboBox(this);
    m_pDriveLabel->setBuddy(m_pDriveList);
    m_pDbPath = new QCheckBox(this);
    // The path boxes are display only; they show where the folders go and cannot be changed.
    m_pDbPath->setEnabled(false);
    auto* dbLabel = new QLabel(QStringLiteral("The application &executable and database path."), this);
    dbLabel->setEnabled(false);
    m_pDataPath = new QCheckBox(this);
    m_pDataPath->setEnabled(false);
    auto* dataLabel = new QLabel(QStringLiteral("The application &user data and images path."), this);
    dataLabel->setEnabled(false);
    // A label shows its mnemonic as an underline only with a partner to hand the focus to;
    // without one the '&' would show as it stands.
    dbLabel->setBuddy(m_pDbPath);
    dataLabel->setBuddy(m_pDataPath);
    m_pDesktop = new QCheckBox(QStringLiteral("Place Shortcut on Des&ktop"), this);
    m_pStartMenu = new QCheckBox(QStringLiteral("Place Shortcut in &Start Menu Programs"), this);
    m_pInstall = new QPushButton(QStringLiteral("&Install"), this);
    m_pInstall->setDefault(true);
    m_pInstall->setAutoDefault(true);
    m_pUninstall = new QPushButton(QStringLiteral("&Uninstall"), this);
    // With auto-default off, Uninstall and Exit do not become the default when focused, so Enter
    // keeps meaning Install.
    m_pUninstall->setAutoDefault(false);
    m_pExit = new QPushButton(QStringLiteral("E&xit"), this);
    m_pExit->setAutoDefault(false);
    m_pStatus = new QLabel(this);

    auto* grid = new QGridLayout;
    grid->addWidget(m_pDbPath, 0, 0);
    grid->addWidget(dbLabel, 0, 1);
    grid->addWidget(m_pDataPath, 1, 0);
    grid->addWidget(dataLabel, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pInstall);
    buttons->addWidget(m_pUninstall);
    buttons->addWidget(m_pExit);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pDriveLabel);
    layout->addWidget(m_pDriveList, 0, Qt::AlignLeft);
    layout->addLayout(grid);
    layout->addWidget(m_pDesktop);
    layout->addWidget(m_pStartMenu);
    layout->addLayout(buttons);
    layout->addWidget(m_pStatus);

    // The About entry: there is no system menu to extend, so it is the dialog's context menu.
    m_pAboutAction = new QAction(QStringLiteral("&About Installer..."), this);
    addAction(m_pAboutAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_pAboutAction, &QAction::triggered, this, [this] { OnAbout(); });

    // Dialog ids map to widgets for GetDlgItem; the two path labels can be reached only through
    // this map.
    m_controls = {{IDC_DRIVE_LABEL, m_pDriveLabel}, {IDC_DRIVE, m_pDriveList}, {IDC_INSTALL, m_pInstall},
                  {IDC_UNINSTALL, m_pUninstall}, {IDC_DATA_PATH, m_pDataPath}, {IDC_DB_PATH, m_pDbPath},
                  {IDC_STATUS, m_pStatus}, {IDC_DESKTOP, m_pDesktop}, {IDC_START_MENU, m_pStartMenu},
                  {IDC_DB_PATH_LABEL, dbLabel}, {IDC_DATA_PATH_LABEL, dataLabel}, {IDC_EXIT, m_pExit}};
}

QWidget* CInstallerDlg::GetDlgItem(int id) const
{
    const auto it = m_controls.find(id);
    // An unknown id gives nullptr.
    return it == m_controls.end() ? nullptr : it->second;
}

QString CInstallerDlg::AppCaption()
{
    return QLatin1String(kSetupProgram);
}

QStringList CInstallerDlg::DriveLetters()
{
    QStringList letters{QStringLiteral("C")};
    for (const QString& name : kz::Settings::valueNames(QString::fromLatin1(kz::reg::kDriveMapKey))) {
        // Only names of exactly one character that are not marked as no-drive count: "d" becomes
        // D, while "ab" is skipped.
        if (name.size() != 1 || kz::Paths::isNoDrive(name))
            continue;
        const QString letter = name.toUpper();
        // C or a letter given twice is added only once; the list is then sorted.
        if (!letters.contains(letter))
            letters.append(letter);
    }
    letters.sort();
    return letters;
}

QString CInstallerDlg::RootOfEntry(const QString& entryText) const
{
    QString letter = entryText;
    // "[-D-]" becomes "D".
    letter.remove(u'[').remove(u']').remove(u'-');
    letter = letter.toUpper();
    const QString root = kz::Paths::driveRoot(letter);
    // A letter without a root gives an empty root, and the path texts become the bare folder
    // names.
    if (root.isEmpty())
        return QString();
    // The root always ends in a slash, so a folder name can be appended directly.
    return root.endsWith(u'/') ? root : root + u'/';
}

void CInstallerDlg::UpdatePaths()
{
    QString letter = m_pDriveList->currentText();
    letter.remove(u'[').remove(u']').remove(u'-');
    m_strDrive = letter.toUpper().left(1);
    m_strRoot = RootOfEntry(m_pDriveList->currentText());
    // Each text is the root followed by its folder name, so selecting drive after drive never
    // stacks roots.
    m_pDbPath->setText(m_strRoot + QLatin1String(kz::Paths::kDbFolder));
    m_pDataPath->setText(m_strRoot + QLatin1String(kz::Paths::kDataFolder));
}

QString CInstallerDlg::DatabaseFolderText() const
{
    // cleanPath removes doubled separators and "." and ".." parts.
    return QDir::cleanPath(m_pDbPath->text());
}

QString CInstallerDlg::DataFolderText() const
{
    return QDir::cleanPath(m_pDataPath->text());
}

void CInstallerDlg::EnableInstallControls(bool enable)
{
    m_pDriveList->setEnabled(enable);
    m_pDriveLabel->setEnabled(enable);
    m_pDesktop->setEnabled(enable);
    m_pStartMenu->setEnabled(enable);
    // Uninstall and Exit are not touched here and stay usable.
    m_pInstall->setEnabled(enable);
}

void CInstallerDlg::SetStatusText(const QString& text)
{
    m_pStatus->setText(text);
    // repaint draws at once instead of waiting for the event loop, so the text shows during long
    // work.
    m_pStatus->repaint();
}

void CInstallerDlg::OnAbout()
{
    CAboutDlg about(this);
    kz::ExecDialog(&about, QStringLiteral("About Installer"));
}

// --- Folder operations --------------------------------------------------------------------------

namespace {

// Removes one file or symbolic link, making a read-only file writable first.
bool RemoveEntry(const QFileInfo& entry)
{
    const QString path = entry.absoluteFilePath();
    // Read-only files get owner write permission first; a symbolic link is removed as a link and
    // its target is left alone.
    if (!entry.isSymLink() && !entry.isWritable())
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    return QFile::remove(path);
}

QFileInfoList Entries(const QString& folder)
{
    // Hidden and system entries are listed too, so a folder can be emptied completely.
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
}

} // namespace

bool CInstallerDlg::DeleteFolderTree(const QString& folder)
{
    const QFileInfo self(folder);
    // A folder given as a symbolic link loses only the link, never the target's contents.
    if (self.isSymLink())
        return QFile::remove(self.absoluteFilePath());
    // A path that is not a folder succeeds only when nothing exists there, so a missing folder
    // counts as removed.
    if (!self.isDir())
        return !self.exists();
    for (const QFileInfo& entry : Entries(folder)) {
        if (entry.isDir() && !entry.isSymLink()) {
            if (!DeleteFolderTree(entry.absoluteFilePath()))
                return false;
        } else if (!RemoveEntry(entry)) {
            // A file that cannot go keeps the rest of its folder and the folders above it.
            return false;
        }
    }
    QDir().rmdir(self.absoluteFilePath());
    // Success is judged by whether the folder is gone, not by the rmdir call.
    return !QFileInfo::exists(self.absoluteFilePath());
}

bool CInstallerDlg::ClearFolderKeepingUserData(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    const QString data = DataFolderText();
    // A kept folder is matched against the data folder's path plus its name and is left with all
    // its contents.
    for (const char* kept : {kz::Paths::kMWBackupFolder, kz::Paths::kColourFolder, kz::Paths::kThemeFolder})
        if (clean == data + u'/' + QLatin1String(kept))
            return true;
    const QFileInfo self(clean);
    if (self.isSymLink())
        return QFile::remove(self.absoluteFilePath());
    if (!self.isDir())
        return !self.exists();
    for (const QFileInfo& entry : Entries(clean)) {
        if (entry.isDir() && !entry.isSymLink()) {
            if (!ClearFolderKeepingUserData(entry.absoluteFilePath()))
                return false;
        } else if (!RemoveEntry(entry)) {
            return false;
        }
    }
    const QString dbTop = QDir::cleanPath(m_strRoot + QLatin1String(kz::Paths::kDbFolder));
    const QString dataTop = QDir::cleanPath(m_strRoot + QLatin1String(kz::Paths::kDataFolder));
    // The data folder and the two top folders are emptied but kept; every other emptied folder is
    // removed.
    if (clean == data || clean == dbTop || clean == dataTop)
        return true;
    QDir().rmdir(clean);
    return !QFileInfo::exists(clean);
}

} // namespace kzsetup
