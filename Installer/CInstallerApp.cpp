#include "Installer/CInstallerApp.h"

#include "Installer/CInstallerDlg.h"

#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "platform/KzSingleInstance.h"

namespace kzsetup {

CInstallerApp::CInstallerApp() = default;
CInstallerApp::~CInstallerApp() = default;

bool CInstallerApp::AcquireLock()
{
    if (m_pLock && m_pLock->acquired())
        return true;
    // Held, not only tested: a terminal started while files are copied or removed would run on
    // a half-installed tree.
    m_pLock = std::make_unique<kz::SingleInstanceLock>(SingleInstanceName());
    if (m_pLock->acquired())
        return true;
    m_pLock.reset();
    kz::MessageBox(QStringLiteral("All KOVAZORA Terminals should be closed during Installation/UnInstallation....!!"),
                   CInstallerDlg::AppCaption(), MB_OK);
    return false;
}

int CInstallerApp::InitInstance(const QString& commandLine)
{
    if (!AcquireLock())
        return 0;
    CInstallerDlg dialog(commandLine);
    kz::ExecDialog(&dialog, QStringLiteral("Installer"));
    return 0;
}

} // namespace kzsetup
