#pragma once
// The frame and the application commands reach the logon subsystem's windows through these
// slots: the logon subsystem sits above the shell, so it installs its dialogs here at start-up.
// An empty slot falls back to the least behaviour noted with it.
#include <functional>

class QWidget;

namespace LogonHooks {

// Results of the sign-off bar as the frame reads them.
inline constexpr int kSignOffStay = 0;   // the session goes on (cancelled, unlocked, logged off)
inline constexpr int kSignOffExit = 1;   // the user chose to leave the program

// Runs the sign-off bar modally over `parent`. startLocked: the idle lock opened it (the bar
// asks for the password); otherwise the user closed the main window with a market logged on.
// Empty slot: a plain locked notice, kSignOffStay.
void SetSignOffRunner(std::function<int(QWidget* parent, bool startLocked)> runner);
int RunSignOff(QWidget* parent, bool startLocked);
// Ends an open sign-off bar with result 1 (a log-off brought the logon window back). No-op
// when none is open or the slot is empty.
void SetSignOffCloser(std::function<void()> closer);
void CloseSignOff();

// Clears the first input field of the logon window (user id) when the logon window exists.
void SetLogonFirstFieldClearer(std::function<void()> clearer);
void ClearLogonFirstField();

} // namespace LogonHooks
