#pragma once
// The Installer's application object: refuses to run while a terminal runs, then shows the
// dialog until it closes.
#include <QString>

#include <memory>

namespace kz { class SingleInstanceLock; }

namespace kzsetup {

class CInstallerDlg;

class CInstallerApp
{
public:
    CInstallerApp();
    ~CInstallerApp();

    // The terminal's single-instance lock name.
    static QString SingleInstanceName() { return QStringLiteral("AROZAVOKKSD"); }

    // Takes the terminal's lock for the whole run. False (after telling the user) when a
    // terminal holds it: the Installer must not replace or delete what a running terminal uses.
    bool AcquireLock();
    // Runs the Installer with the command-line text after the program name; the exit code.
    int InitInstance(const QString& commandLine);

private:
    std::unique_ptr<kz::SingleInstanceLock> m_pLock;
};

} // namespace kzsetup
