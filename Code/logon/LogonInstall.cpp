/*
 * Registers the logon view, then the user administration commands, then the idle timeout command.
 */
#include "logon/LogonInstall.h"

#include "logon/CLogon.h"
#include "logon/CResetUserDlg.h"
#include "logon/CTempLogOffTimeout.h"
#include "session/CAppSession.h"

void InstallLogonHooks()
{
    RegisterLogonView();
    InstallUserAdminCommands();
    InstallIdleTimeoutCommand();
}
