#pragma once
// The application object: start-up from the entry to the first visible window, and the exit.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

class CKOVAMain;
class QWidget;
namespace kz { class SingleInstanceLock; }

// What start-up takes from the command line: only the show-splash flag. A flag argument starts
// with '/' or '-'; "Embedding" and "Automation" (any case) start the program for another one and
// turn the splash off, as the standard command-line reading does. Everything else is ignored.
struct CommandLineInfo {
    bool m_bShowSplash = true;
};

class CKOVAPLUSApp {
public:
    CKOVAPLUSApp();
    ~CKOVAPLUSApp();

    // True when the main frame is up; false ends the program.
    bool InitInstance();
    int ExitInstance();

    // Reads the program's arguments (the first one, the program itself, is skipped).
    static CommandLineInfo ParseCommandLine(const QStringList& arguments);

    // The application's default page set-up for what the report, inquiry and list windows print:
    // landscape on A4, or portrait with the paper left as it is. Printing reads it through
    // kz::PrinterDefaults (platform/KzPrinterDefaults.h) when it opens a printer.
    static void SetPrinterLandscape();
    static void SetPrinterPortrait();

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
