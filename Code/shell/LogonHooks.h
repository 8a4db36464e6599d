#pragma once
// The frame's and the application commands' way to the logon subsystem's windows, which sit
// above the shell: through the installed frame peers (shell/FramePeers.h).
#include "shell/FramePeers.h"

class QWidget;

namespace LogonHooks {

// Results of the sign-off bar as the frame reads them.
inline constexpr int kSignOffStay = kz::FramePeers::kSignOffStay;
inline constexpr int kSignOffExit = kz::FramePeers::kSignOffExit;

// Runs the sign-off bar modally over `parent` (see kz::FramePeers::RunSignOff).
int RunSignOff(QWidget* parent, bool startLocked);
// Ends an open sign-off bar with result 1 (a log-off brought the logon window back); nothing
// when none is open.
void CloseSignOff();
// Clears the first input field of the logon window (user id) when the logon window exists.
void ClearLogonFirstField();

} // namespace LogonHooks
