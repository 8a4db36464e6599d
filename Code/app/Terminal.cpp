#include "Terminal.h"

#include "CKOVAPLUSApp.h"
#include "CAppSession.h"
#include "CUtility.h"
#include "KzMessageBox.h"
#include "resources/StringTable.h"
#include "SessionDatabase.h"
#include "core/UtilTime.h"
#include "settings/UtilLog.h"
#include "settings/KzSettings.h"
#include "hostcomm/HostCommLog.h"
#include "localdb/CRDMDB.h"
#include "localdb/LdbHooks.h"
#include "hostcomm/HostCommServices.h"
#include "hostcomm/NetworkWindows.h"
#include "hostcomm/messages/CMessageServer.h"
#include "hostcomm/messages/CMessageSession.h"
#include "hostcomm/messages/CMsgServerTH.h"
#include "messages/CMessageWindow.h"
#include "messages/COnLineFilter.h"
#include "marketwatch/CMktWatchDBHandler.h"
#include "tickers/CIndexDBHandler.h"
#include "depth/CInqDBHandler.h"
#include "ordertrade/COTHostHelperZORA.h"
#include "ordertrade/CPrintThrdHndlr.h"
#include "logon/LogonCipherDefaults.h"
#include "logon/CLogOffDlg.h"
#include "logon/CLogon.h"
#include "logon/LogonConversation.h"
#include "logon/CResetUserDlg.h"
#include "logon/CSignOff.h"
#include "logon/CTempLogOffTimeout.h"
#include "CAppFactory.h"
#include "CKOVAMain.h"
#include "settings/KzSettingNames.h"

#include <QApplication>
#include <QComboBox>
#include <QMetaObject>

#include <cstring>

namespace {

// Minutes east of UTC of the exchange's local time, in which every host time is counted.
// "+05:30" unless the settings name another offset ("KOVAZORA Platform" key, "ExchangeUTCOffset").
int ExchangeOffsetMinutes()
{
    const QString text = kz::Settings::readValue(QString::fromLatin1(kz::reg::kPlatformKey), QString::fromLatin1(kz::reg::kExchangeUTCOffset));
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
    UtilTime::SetExchangeUtcOffsetMinutes(ExchangeOffsetMinutes());
    InstallStringTable();
    hostcomm::SetAppLogHook([](const std::string& text) { UtilLog::WriteAppLog(text.c_str()); });
    hostcomm::SetNoticeHook([](const std::string& text) {
        const QString t = QString::fromStdString(text);
        // Notices come from the network workers: shown by the GUI thread, never waited for.
        kz::MessageBox(t, QStringLiteral("KOVAZORA"), MB_OK);
    });
    LdbEnvironment env = GetLdbEnvironment();
    env.writeAppLog = [](const std::string& text) { UtilLog::WriteAppLog(text.c_str()); };
    env.messageBox = [](const std::string& text, const std::string& caption) {
        kz::MessageBox(QString::fromStdString(text), QString::fromStdString(caption), MB_OK);
    };
    // The stored message lines the message windows reload are those the on-line filter shows.
    env.onlineFilterShows = [](const MESSAGE_LINE_RECORD& rec, int market) {
        CMessageServer* server = CMessageServer::GetFirst();
        const COnLineFilter* filter = server ? server->GetOnLineFilter(1) : nullptr;
        return filter ? filter->IsLineShown(&rec, market) != 0 : false;
    };
    SetLdbEnvironment(env);

    // What the client, portfolio and short-description records need of the session.
    LdbClientSession clients;
    clients.brokerId = [](int market) {
        if (market != 0 && market != 1)
            return std::string();
        const char* id = gApp.m_MarketSession[market].m_szBrokerId;
        return std::string(id, strnlen(id, sizeof gApp.m_MarketSession[market].m_szBrokerId));
    };
    clients.currentMarket = [] { return static_cast<int>(gApp.m_nCurrentMarket); };
    clients.debarredClientsPresent = [] { gApp.m_bDebarredClientsPresent = 1; };
    // The list is a GUI widget: changed in the GUI thread whichever thread wrote the record.
    clients.shortDescAdded = [](const std::string& text) {
        QMetaObject::invokeMethod(qApp, [t = QString::fromLatin1(text.c_str())] {
            if (gApp.m_pShortDescList && gApp.m_pShortDescList->findText(t, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
                gApp.m_pShortDescList->addItem(t);
        });
    };
    clients.shortDescRemoved = [](const std::string& text) {
        QMetaObject::invokeMethod(qApp, [t = QString::fromLatin1(text.c_str())] {
            if (!gApp.m_pShortDescList)
                return;
            const int i = gApp.m_pShortDescList->findText(t, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (i >= 0)
                gApp.m_pShortDescList->removeItem(i);
        });
    };
    SetLdbClientSession(clients);

    // The gateway's invitations set the market's request credit.
    hostcomm::SetInvitationCreditHook([](int market, int16_t count) { gApp.m_Utility.SetInvitationCredit(market, count); });
    // The network windows of worker 1 (broadcast) and worker 2 (interactive).
    InstallNetworkWindows();
    // Message server, its thread handler, the UI helper, the message windows and the hidden
    // database handler views that the routing tables feed.
    InstallMessageServerCreators();
    RegisterMessageWindowView();
    RegisterMktWatchDBHandlerView();
    RegisterIndexDBHandlerView();
    RegisterInqDBHandlerView();
    // A message-area download switches the order processing's online printing and CSV lines.
    msgsession::SetOrderProcessingHooks({[] { g_bCsvExtraLines = 1; }, [] { g_bOnlinePrint = 0; },
                                         [] { COTOnlinePrint::LoadOnlinePrintSetting(); }});
    // The lending market's sign-on key texts: settings, with the built-in texts as defaults.
    kz::logon::SetKeyTextReader([](const char* valueName, const std::string& builtIn) {
        bool found = false;
        const QString v = kz::Settings::readValue(QString::fromLatin1(kz::reg::kAppSettingsKey), QString::fromLatin1(valueName), &found);
        return found && !v.isEmpty() ? v.toStdString() : builtIn;
    });

    // Logon and user administration: the logon window with both markets' conversations, the
    // sign-off bar behind the frame's close and idle lock, and the dialogs behind their commands.
    CLogon::SetHelperFactory([](int market) { return CreateLogonHelper(market); });
    RegisterLogonView();
    CKOVAMain::SetLogonWindowCreator([] { return CAppFactory().CreateLogonWindow(TRUE) != nullptr; });
    InstallSignOff();
    CLogOffDlg::SetShortDescReloader([] { gApp.LoadShortDescCombo(); });
    CLogOffDlg::SetOfflineEntryProbe([] { return m_bOfflineEntryActive.load() != 0; });
    InstallUserAdminCommands();
    InstallIdleTimeoutCommand();
}

} // namespace

namespace kz::app {

Terminal::Terminal()
{
    WireSubsystems();
    // The database object lives for the whole run; the frame joins every worker before it goes.
    m_pDatabase = std::make_unique<CRDMDB>();
    gApp.m_pDB = m_pDatabase.get();
    SetKovaPlusDB(m_pDatabase.get());
    // Every thread opens its own handles through the session; the database reopens through it too.
    const SessionDatabaseCallbacks dbCallbacks = InstallThreadDatabaseOps();
    LdbEnvironment env = GetLdbEnvironment();
    env.openCommonDb = dbCallbacks.openCommonDb;
    env.openIndividualDb = dbCallbacks.openIndividualDb;
    env.closeIndividualDb = dbCallbacks.closeIndividualDb;
    SetLdbEnvironment(env);
    m_pApp = std::make_unique<CKOVAPLUSApp>();
}

Terminal::~Terminal()
{
    Finish();
}

bool Terminal::Start()
{
    return m_pApp->InitInstance();
}

int Terminal::Finish()
{
    if (m_bFinished)
        return 0;
    m_bFinished = true;
    const int rc = m_pApp->ExitInstance();
    SetKovaPlusDB(nullptr);
    gApp.m_pDB = nullptr;
    return rc;
}

} // namespace kz::app
