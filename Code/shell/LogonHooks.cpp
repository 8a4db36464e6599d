/*
 * Forwards each logon hook to the installed frame peers, or to the shell's own bodies when none is
 * installed.
 */
#include "shell/LogonHooks.h"

namespace LogonHooks {

int RunSignOff(QWidget* parent, bool startLocked) { return kz::Peers().RunSignOff(parent, startLocked); }

void CloseSignOff() { kz::Peers().CloseSignOff(); }

void ClearLogonFirstField() { kz::Peers().ClearLogonFirstField(); }

} // namespace LogonHooks
