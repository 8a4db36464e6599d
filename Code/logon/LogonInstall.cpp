#include "shell/SessionUi.h"
#include "logon/LogonInstall.h"

#include "logon/CLogOffDlg.h"
#include "logon/CLogon.h"
#include "logon/CLogonHelperCM.h"
#include "logon/CResetUserDlg.h"
#include "logon/CSignOff.h"
#include "logon/CTempLogOffTimeout.h"
#include "logon/LogonCipherDefaults.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"
#include "session/CAppSession.h"

void InstallLogonHooks()
{
    // The lending market's sign-on key texts: settings, with the built-in texts as defaults.
    kz::logon::SetKeyTextReader([](const char* valueName, const std::string& builtIn) {
        bool found = false;
        const QString v = kz::Settings::readValue(QString::fromLatin1(kz::reg::kAppSettingsKey), QString::fromLatin1(valueName), &found);
        return found && !v.isEmpty() ? v.toStdString() : builtIn;
    });
    CLogon::SetHelperFactory([](int market) { return CreateLogonHelper(market); });
    RegisterLogonView();
    CLogOffDlg::SetShortDescReloader([] { sessionui::LoadShortDescCombo(); });
    InstallUserAdminCommands();
    InstallIdleTimeoutCommand();
}
