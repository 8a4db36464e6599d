// KOVAZORADSKSetup: installs, upgrades and removes the KOVAZORA terminal.
#include "Installer/CInstallerApp.h"
#include "Installer/CInstallerDlg.h"

#include "platform/KzMessageBoxUi.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kzsetup::CInstallerDlg::AppCaption());
    QApplication::setOrganizationName(QStringLiteral("ORMIX"));
    kz::InstallMessageBoxUi();
    // The command line after the program name names the folder the Installer was started for.
    const QStringList arguments = QApplication::arguments().mid(1);
    kzsetup::CInstallerApp installer;
    return installer.InitInstance(arguments.join(u' '));
}
