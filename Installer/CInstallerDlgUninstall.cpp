// Uninstall: after the user confirms, removes the terminal's settings key, its folders on every
// drive of the list, the shortcuts, and the setup folder the Installer was started from. Success
// is reported only when everything that was found is gone; otherwise the message lists what
// stayed.
#include "Installer/CInstallerDlg.h"

#include "Installer/CRegistry.h"

#include "platform/KzMessageBox.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSet>

namespace kzsetup {

void CInstallerDlg::OnUninstall()
{
    m_bInstallationFound = true;
    EnableInstallControls(false);
    const QString caption = QLatin1String(kUninstallCaption);
    if (kz::MessageBox(QStringLiteral("All KOVAZORA related data will be lost! Please take backup. Do you wish to continue?"),
                       caption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        EnableInstallControls(true);
        return;
    }

    QStringList notRemoved;
    // The product key goes with everything below it; "ORMIX" itself stays.
    QString productKey = QString::fromLatin1(kz::reg::kRootKey);
    const QString product = productKey.mid(productKey.lastIndexOf(u'\\') + 1);
    productKey.truncate(productKey.lastIndexOf(u'\\'));
    CRegistry reg;
    if (reg.CreateKeyPath(HKEY_CURRENT_USER, productKey, QString(), 0) && reg.SubKeyExists(product)) {
        if (!reg.DeleteKeyTree(product))
            notRemoved << QStringLiteral("the settings ") + QString::fromLatin1(kz::reg::kRootKey);
        reg.Close();
    } else {
        m_bInstallationFound = false;
    }

    // Every drive of the list whose folder exists; letters that share a folder are visited once.
    QSet<QString> visited;
    for (int i = 0; i < m_pDriveList->count(); ++i) {
        const QString root = RootOfEntry(m_pDriveList->itemText(i));
        if (root.isEmpty() || !QFileInfo(root).isDir() || visited.contains(QDir::cleanPath(root)))
            continue;
        visited.insert(QDir::cleanPath(root));
        RemoveInstallationFromDrive(root, notRemoved);
    }

    if (!m_bInstallationFound) {
        kz::MessageBox(QStringLiteral("KOVAZORA-DSK not yet installed!"), caption, MB_OK | MB_ICONHAND);
        EnableInstallControls(true);
        return;
    }

    const QString name = u'/' + QLatin1String(kShortcutName);
    const QString programs = QStringLiteral("Start Menu/Programs");
    const QString group = programs + name;
    RemoveShortcut(QStringLiteral("Desktop"), name, true);
    RemoveShortcut(QStringLiteral("Start Menu"), name, true);
    RemoveShortcut(programs, name, true);
    RemoveShortcut(group, name, true);
    RemoveShortcut(group, QStringLiteral("/Help"), true);
    RemoveShortcut(group, QStringLiteral("/Install-UnInstall"), true);
    RemoveShortcut(programs, name, false);
    for (const char* relative : {"Desktop", "Start Menu/Programs"}) {
        const QString link = ProfileFolder(QString::fromLatin1(relative)) + name + QStringLiteral(".desktop");
        if (QFileInfo(link).exists())
            notRemoved << link;
    }

    // The setup folder the Installer runs from, and no other current folder.
    const bool inSetupFolder = CurrentFolderIsSetupFolder();
    const QString current = QDir::currentPath();

    if (notRemoved.isEmpty())
        kz::MessageBox(QStringLiteral("KOVAZORA-DSK uninstalled successfully!"), caption, MB_OK);
    else
        kz::MessageBox(QStringLiteral("KOVAZORA-DSK not completely uninstalled! These could not be removed:\n") +
                           notRemoved.join(u'\n'),
                       caption, MB_OK | MB_ICONHAND);

    EnableInstallControls(true);
    m_pUninstall->setEnabled(false);

    if (inSetupFolder)
        DeleteFolderTree(current);
    if (m_bDeferSelfDelete)
        ScheduleSelfDelete(QDir::cleanPath(m_strCommandLine) + u'/' + QLatin1String(kSetupProgram));
    m_exitProcess(0);
}

bool CInstallerDlg::RemoveInstallationFromDrive(const QString& root, QStringList& notRemoved)
{
    bool ok = true;
    for (const char* folder : {kz::Paths::kDataFolder, kz::Paths::kDbFolder, kz::Paths::kBackupDbFolder}) {
        const QString path = root + QLatin1String(folder);
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            continue;
        m_bInstallationFound = true;
        if (!DeleteFolderTree(path)) {
            notRemoved << path;
            ok = false;
        }
    }

    // The setup folder alone is no installation.
    const QString setup = root + QLatin1String(kSetupFolder);
    if (!QFileInfo(setup).isDir())
        return ok;
    if (!m_strCommandLine.isEmpty() && QDir::cleanPath(setup) == QDir::cleanPath(m_strCommandLine)) {
        m_bDeferSelfDelete = true;
        return ok;
    }
    if (QFileInfo(setup + u'/' + QLatin1String(kOtherSetupProgram)).exists()) {
        // Another setup program shares the folder: only ours goes.
        const QString own = setup + u'/' + QLatin1String(kSetupProgram);
        if (QFileInfo(own).exists() && !QFile::remove(own)) {
            notRemoved << own;
            ok = false;
        }
        return ok;
    }
    if (!DeleteFolderTree(setup)) {
        notRemoved << setup;
        ok = false;
    }
    return ok;
}

bool CInstallerDlg::CurrentFolderIsSetupFolder() const
{
    const QString current = QDir::cleanPath(QDir::currentPath());
    for (int i = 0; i < m_pDriveList->count(); ++i) {
        const QString root = RootOfEntry(m_pDriveList->itemText(i));
        if (!root.isEmpty() && QDir::cleanPath(root + QLatin1String(kSetupFolder)) == current)
            return true;
    }
    return false;
}

bool CInstallerDlg::ScheduleSelfDelete(const QString& path)
{
    // A running program's file can be removed here while it runs; no helper process is needed.
    return QFile::remove(path) || !QFileInfo::exists(path);
}

} // namespace kzsetup
