#include "shell/SessionUi.h"
#include "shell/CKOVAPLUSApp.h"

#include "session/CAppSession.h"
#include "shell/CKOVAMain.h"
#include "shell/FramePeers.h"
#include "shell/CSplashWnd.h"
#include "platform/KzCrashHandler.h"
#include "platform/KzPrinterDefaults.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "platform/KzSingleInstance.h"
#include "localdb/CKovaPlusDB.h"
#include "settings/CAppRegistry.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"

#include <QCoreApplication>
#include <QDialog>

CKOVAPLUSApp* g_pTheApp = nullptr;

CKOVAPLUSApp::CKOVAPLUSApp() { g_pTheApp = this; }

CKOVAPLUSApp::~CKOVAPLUSApp()
{
    // The frame stops and joins the workers before the session's objects can go away.
    m_pMainFrame.reset();
    if (g_pTheApp == this)
        g_pTheApp = nullptr;
}

QString CKOVAPLUSApp::GetCrashDumpFolder()
{
    const QString app = CAppRegistry::AppSettingsKey();
    bool found = false;
    const QString profile = kz::Settings::readValue(app, QString::fromLatin1(kz::reg::kZORADefault), &found);
    if (!found || profile.isEmpty())
        return QStringLiteral("./");
    const QString drive = kz::Settings::readValue(kz::Settings::joinKey(app, profile), QString::fromLatin1(kz::reg::kLogDrive), &found);
    if (!found || drive.isEmpty() || kz::Paths::isNoDrive(drive))
        return QStringLiteral("./");
    return kz::Paths::join(kz::Paths::driveRoot(drive), QString::fromLatin1(kz::Paths::kDbFolder)) + QLatin1Char('/');
}

CommandLineInfo CKOVAPLUSApp::ParseCommandLine(const QStringList& arguments)
{
    CommandLineInfo info;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg.size() < 2 || (arg[0] != QLatin1Char('/') && arg[0] != QLatin1Char('-')))
            continue;
        const QString flag = arg.mid(1);
        if (flag.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0
            || flag.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0)
            info.m_bShowSplash = false;
    }
    return info;
}

void CKOVAPLUSApp::SetPrinterLandscape()
{
    kz::PrinterDefaults::Set(kz::PrinterDefaults::kLandscape, kz::PrinterDefaults::kPaperA4);
}

void CKOVAPLUSApp::SetPrinterPortrait()
{
    kz::PrinterDefaults::Set(kz::PrinterDefaults::kPortrait, kz::PrinterDefaults::Current().paper);
}

int CKOVAPLUSApp::RunConfiguration(QWidget* parent)
{
    return kz::Peers().RunConfiguration(parent);
}

void CKOVAPLUSApp::ShowSystemConfiguration()
{
    RunConfiguration(m_pMainFrame.get());
}

bool CKOVAPLUSApp::InitInstance()
{
    kz::InstallCrashHandler(GetCrashDumpFolder().toStdString(), "KOVAZORACrash");
    // The flag is recorded; start-up never opens the splash itself, so nothing is swallowed.
    CSplashWnd::EnableSplashScreen(ParseCommandLine(QCoreApplication::arguments()).m_bShowSplash);

    m_pLock = std::make_unique<kz::SingleInstanceLock>(SingleInstanceName());
    if (!m_pLock->acquired()) {
        kz::MessageBox(QStringLiteral("APPLICATION ALREADY RUNNING"), QCoreApplication::applicationName(), MB_OK);
        return false;
    }

    m_pMainFrame = std::make_unique<CKOVAMain>();

    CAppRegistry registry(gApp);
    if (!registry.LoadApplicationSettings()) {
        registry.WriteDefaultSettings();
        gApp.m_bFirstStart = 1;
        // The first sheet neither loads a profile nor fills addresses: there is nothing yet.
        gApp.m_bConfigInvalid = 1;
        ShowSystemConfiguration();
        return false;
    }

    // The database folder of the lending market's profile: the terminal needs no file server,
    // only a check that the folder can be prepared.
    if (gApp.m_pDB) {
        const QString folder = GetCrashDumpFolder();
        gApp.m_pDB->InitTFS(folder.toLocal8Bit().constData());
    }
    sessionui::InitScreenFactors();
    if (!m_pMainFrame->Create())
        return false;
    m_pMainFrame->SetAcceleratorTable(143);
    gApp.g_pPrintView = kz::Peers().CreatePrintView(m_pMainFrame.get());
    m_pMainFrame->showMaximized();
    return true;
}

int CKOVAPLUSApp::ExitInstance()
{
    // The print view is the frame's child and goes with it.
    gApp.g_pPrintView = nullptr;
    m_pMainFrame.reset();
    m_pLock.reset();
    return 0;
}
