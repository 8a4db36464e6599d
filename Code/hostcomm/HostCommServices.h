#pragma once
// What the transports need of the rest of the program beyond their owner window: the request
// credit published per market, and the windows told of invitations and of an ended X.25 call.
// The shell installs the real look-ups; until then the credit is kept here and no window is told.
#include <cstdint>
#include <functional>

#include "platform/KzTypes.h"

namespace hostcomm {

// The per-market request credit that every invitation sets (market 0 CM, 1 ZORA).
void SetInvitationCredit(int market, int16_t count);
int16_t InvitationCredit(int market);
// Replaces where the credit goes (the core utilities' per-market credit).
void SetInvitationCreditHook(std::function<void(int market, int16_t count)> hook);

// The first open window of the kinds told of an invitation (17, 44, 51, 23, 64 in that
// order), or null.
void SetInvitationWindowFinder(std::function<HWND()> finder);
HWND FindInvitationWindow();

// The first report window (kind 42), or null.
void SetReportWindowFinder(std::function<HWND()> finder);
HWND FindReportWindow();

// The "Error While Sending Packet To Host" dialog of a TCP interactive transport: shown while
// frames wait for credit, hidden when they have gone. Cancel is reported by posting
// WM_TCP_EVENT (wParam = the socket, lParam event = kCreditDialogCancelled) to the owner window.
inline constexpr unsigned kCreditDialogCancelled = 0x4000;
using CreditDialogHook = std::function<void(HWND owner, uintptr_t socket, bool show)>;
// The dialog is the GUI's: InstallHostCommHooks installs it; an empty hook shows nothing.
void SetCreditDialogHook(CreditDialogHook hook);
void ShowCreditDialog(HWND owner, uintptr_t socket, bool show);

} // namespace hostcomm
