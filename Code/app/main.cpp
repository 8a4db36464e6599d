// KOVAZORA: the trading terminal's entry point.
#include "CAppSession.h"
#include "CKOVAPLUSApp.h"
#include "KzMessageBox.h"
#include "resources/StringTable.h"
#include "SessionDatabase.h"
#include "core/CUtilTime.h"
#include "settings/CUtilLog.h"
#include "settings/KzSettings.h"
#include "hostcomm/HostCommLog.h"
#include "localdb/CRDMDB.h"
#include "localdb/LdbHooks.h"

#include <QApplication>
#include <QMetaObject>

namespace {

// Minutes east of UTC of the exchange's local time, in which every host time is counted.
// "+05:30" unless the settings name another offset ("KOVAZORA Platform" key, "ExchangeUTCOffset").
int ExchangeOffsetMinutes()
{
    const QString text = kz::Settings::readValue(QStringLiteral("KOVAZORA Platform"), QStringLiteral("ExchangeUTCOffset"));
    const QStringList hm = text.mid(1).split(QLatin1Char(':'));
    if (text.size() < 2 || (text[0] != QLatin1Char('+') && text[0] != QLatin1Char('-')) || hm.size() != 2)
        return 330;
    bool okH = false, okM = false;
    const int h = hm[0].toInt(&okH), m = hm[1].toInt(&okM);
    if (!okH || !okM || h > 14 || m > 59)
        return 330;
    return (text[0] == QLatin1Char('-') ? -1 : 1) * (h * 60 + m);
}

// Routes every subsystem's log lines to appln.log and its notices to the message-box service.
void WireSubsystems()
{
    CUtilTime::SetExchangeUtcOffsetMinutes(ExchangeOffsetMinutes());
    InstallStringTable();
    hostcomm::SetAppLogHook([](const std::string& text) { CUtilLog::WriteAppLog(text.c_str()); });
    hostcomm::SetNoticeHook([](const std::string& text) {
        const QString t = QString::fromStdString(text);
        // Notices come from the network workers: shown by the GUI thread, never waited for.
        kz::MessageBox(t, QStringLiteral("KOVAZORA"), MB_OK);
    });
    LdbEnvironment env = GetLdbEnvironment();
    env.writeAppLog = [](const std::string& text) { CUtilLog::WriteAppLog(text.c_str()); };
    env.messageBox = [](const std::string& text, const std::string& caption) {
        kz::MessageBox(QString::fromStdString(text), QString::fromStdString(caption), MB_OK);
    };
    SetLdbEnvironment(env);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVAZORA"));
    QApplication::setOrganizationName(QStringLiteral("ORMIX"));
    WireSubsystems();

    // The database object lives for the whole run; the frame joins every worker before it goes.
    CRDMDB database;
    gApp.m_pDB = &database;
    SetKovaPlusDB(&database);
    // Every thread opens its own handles through the session; the database reopens through it too.
    const SessionDatabaseCallbacks dbCallbacks = InstallThreadDatabaseOps();
    LdbEnvironment env = GetLdbEnvironment();
    env.openCommonDb = dbCallbacks.openCommonDb;
    env.openIndividualDb = dbCallbacks.openIndividualDb;
    env.closeIndividualDb = dbCallbacks.closeIndividualDb;
    SetLdbEnvironment(env);

    CKOVAPLUSApp theApp;
    if (!theApp.InitInstance())
    {
        const int rc = theApp.ExitInstance();
        SetKovaPlusDB(nullptr);
        gApp.m_pDB = nullptr;
        return rc;
    }
    const int rc = QApplication::exec();
    theApp.ExitInstance();
    SetKovaPlusDB(nullptr);
    gApp.m_pDB = nullptr;
    return rc;
}
