#pragma once
// What the transports need of the rest of the program beyond their owner window: the request
// credit published per market, the windows told of invitations and of an ended X.25 call, and
// the credit dialog of a TCP interactive transport.
#include <cstdint>

#include "platform/KzTypes.h"

namespace hostcomm {

// The per-market request credit that every invitation sets (market 0 CM, 1 ZORA); it reaches
// the session's send-credit gate as well.
void SetInvitationCredit(int market, int16_t count);
int16_t InvitationCredit(int market);

// The first open window of the kinds told of an invitation (17, 44, 51, 23, 64 in that
// order), or null.
HWND FindInvitationWindow();

// The first report window (kind 42), or null.
HWND FindReportWindow();

// The "Error While Sending Packet To Host" dialog of a TCP interactive transport: shown while
// frames wait for credit, hidden when they have gone. Cancel is reported by posting
// WM_TCP_EVENT (wParam = the socket, lParam event = kCreditDialogCancelled) to the owner window.
inline constexpr unsigned kCreditDialogCancelled = 0x4000;
// The dialog is the GUI's, found as a service (kz::Service<hostcomm::CreditDialog>()); without
// one nothing shows and the transport goes on waiting for credit all the same.
class CreditDialog {
public:
    virtual ~CreditDialog() = default;
    virtual void Show(HWND owner, uintptr_t socket, bool show) = 0;
};
void ShowCreditDialog(HWND owner, uintptr_t socket, bool show);

} // namespace hostcomm
