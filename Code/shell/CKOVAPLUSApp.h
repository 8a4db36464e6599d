#pragma once
// The application object: start-up from the entry to the first visible window, and the exit.
#include <QString>
#include <functional>
#include <memory>

class QWidget;

class CKOVAMain;
class QWidget;
namespace kz { class SingleInstanceLock; }

class CKOVAPLUSApp {
public:
    CKOVAPLUSApp();
    ~CKOVAPLUSApp();

    // True when the main frame is up; false ends the program.
    bool InitInstance();
    int ExitInstance();

    // The "System Configuration" sheet over the main frame.
    void ShowSystemConfiguration();

    // Runs the sheet modally and answers IDOK or IDCANCEL. The configuration pages sit above the
    // shell: the sheet is the installed frame peers' (shell/FramePeers.h).
    static int RunConfiguration(QWidget* parent);

    CKOVAMain* MainFrame() const { return m_pMainFrame.get(); }

    // The name of the single-instance lock shared with the Installer.
    static QString SingleInstanceName() { return QStringLiteral("AROZAVOKKSD"); }
    // "<LogDrive of the lending market's profile>/KOVAZORADB-DSK/", or "./" when not configured.
    static QString GetCrashDumpFolder();

private:
    std::unique_ptr<kz::SingleInstanceLock> m_pLock;
    std::unique_ptr<CKOVAMain> m_pMainFrame;
};

extern CKOVAPLUSApp* g_pTheApp;
