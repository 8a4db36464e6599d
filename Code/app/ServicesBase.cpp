#include "app/TerminalServices.h"

#include "controls/ControlSession.h"
#include "depth/CMBOThrdHndlr.h"
#include "hostcomm/CVAROErrorDlg.h"
#include "hostcomm/HostCommServices.h"
#include "hostcomm/NetworkWindows.h"
#include "hostmsg/CMsgServerTH.h"
#include "hostmsg/CUIHelperThdHdlr.h"
#include "localdb/CKovaPlusDB.h"
#include "logon/CLogOffDlg.h"
#include "logon/LogonCipherDefaults.h"
#include "marketwatch/CMktWatchThrdHndlr.h"
#include "ordertrade/COTHostHelperZORA.h"
#include "orderentry/COfflnOrdSendRun.h"
#include "orderentry/COfflnOrdWnd.h"
#include "platform/KzAppLog.h"
#include "platform/KzServices.h"
#include "printing/CPrintThrdHndlr.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"
#include "settings/UtilLog.h"
#include "shell/SessionUi.h"
#include "core/WindowTypes.h"
#include "tickers/CTickerThrdHndlr.h"

#include <cstring>
#include <set>

namespace kz::app {
namespace {

// The platform's own lines (full post queues, X.25 calls given up) and host communication's go
// to appln.log.
class AppLogFile final : public AppLog {
public:
    void Write(const QString& text) override { UtilLog::WriteAppLog(text); }
};

// The workers make the network windows (worker 1 broadcast, worker 2 interactive) and the
// handler windows of the subsystems that keep one in a worker.
class WorkerWindows final : public NetworkWindowFactory {
public:
    std::optional<CreatedWindow> Handler(int type) override
    {
        switch (type) {
        case WindowType::MBOThrdHndlr: return CreatedWindow{new CMBOThrdHndlr};
        case WindowType::TickerThrdHndlr: return CreatedWindow{new CTickerThrdHndlr};
        case WindowType::MktWatchThrdHndlr: return CreatedWindow{new CMktWatchThrdHndlr};
        case WindowType::PrintThrdHndlr: return CPrintThrdHndlr::MakeInWorker();
        case WindowType::OfflineOrderWindow: return CreatedWindow{new COfflnOrdWnd};
        case WindowType::MsgServerTH: return CreatedWindow{new CMsgServerTH};
        case WindowType::UIHelperThdHdlr: return CreatedWindow{new CUIHelperThdHdlr};
        default: return std::nullopt;
        }
    }
};

// "Error While Sending Packet To Host" while a TCP interactive transport waits for credit.
class CreditDialogBox final : public hostcomm::CreditDialog {
public:
    void Show(HWND owner, uintptr_t socket, bool show) override { CVAROErrorDlg::ShowFor(owner, socket, show); }
};

// The security-selection dialogs list the instruments of the local database, each name once.
class DatabaseInstruments final : public controls::InstrumentSource {
public:
    int Read(std::vector<controls::ControlSession::Instrument>& out) override
    {
        out.clear();
        CKovaPlusDB* db = GetKovaPlusDB();
        if (!db)
            return 0;
        LdbList<ldb_instrument_info> list;
        const int status = db->ReadMultipleInstrument(list);
        if (status != 0)
            return status;
        std::set<QString> seen;
        for (const auto& record : list) {
            const char* name = record->instrument_name;
            const QString text = QString::fromLatin1(name, int(strnlen(name, sizeof record->instrument_name))).trimmed();
            if (!text.isEmpty() && seen.insert(text).second)
                out.push_back({text, int(record->instrument_id)});
        }
        return 0;
    }
};

// Log-off is refused while order processing's offline (basket) entry runs, and while the
// offline order sheet sends its basket; after it the short descriptions are read again.
class LogOffSide final : public LogOffPeers {
public:
    bool OfflineEntryActive() override { return m_bOfflineEntryActive.load() != 0 || g_bOfflineOrderSending.load() != 0; }
    void ReloadShortDescriptions() override { sessionui::LoadShortDescCombo(); }
};

// The lending market's sign-on key texts: settings, with the built-in texts as defaults.
class SettingsKeyTexts final : public logon::KeyTextSource {
public:
    std::string Read(const char* valueName, const std::string& builtIn) override
    {
        bool found = false;
        const QString v = Settings::readValue(QString::fromLatin1(reg::kAppSettingsKey), QString::fromLatin1(valueName), &found);
        return found && !v.isEmpty() ? v.toStdString() : builtIn;
    }
};

class BaseServiceGroup final : public ServiceGroup {
    Provided<AppLog, AppLogFile> m_Log;
    Provided<ThreadWindowFactory, WorkerWindows> m_Workers;
    Provided<hostcomm::CreditDialog, CreditDialogBox> m_Credit;
    Provided<controls::InstrumentSource, DatabaseInstruments> m_Instruments;
    Provided<LogOffPeers, LogOffSide> m_LogOff;
    Provided<logon::KeyTextSource, SettingsKeyTexts> m_KeyTexts;
};

} // namespace

std::unique_ptr<ServiceGroup> MakeBaseServices()
{
    return std::make_unique<BaseServiceGroup>();
}

} // namespace kz::app
