/*
 * Keeps the request credit of markets 0 and 1 in atomics that any thread can read, and mirrors
 * each new value into the session. It also finds the windows and the credit dialog that the
 * transports notify.
 */
#include "hostcomm/HostCommServices.h"

#include "core/WindowTypes.h"
#include "platform/KzServices.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"

#include <atomic>

namespace hostcomm {

namespace {

std::atomic<int16_t> g_credit[2] = {0, 0};

} // namespace

void SetInvitationCredit(int market, int16_t count)
{
    // Market numbers other than 0 and 1 are ignored when set and read as 0.
    if (market != 0 && market != 1)
        return;
    g_credit[market].store(count);
    gApp.m_Utility.SetInvitationCredit(market, count);
}

int16_t InvitationCredit(int market) { return (market == 0 || market == 1) ? g_credit[market].load() : 0; }

HWND FindInvitationWindow()
{
    for (int kind : {17, 44, 51, 23, 64})
        if (HWND hWnd = gApp.GetTaskInfo(kind, 0).hWnd)
            return hWnd;
    return nullptr;
}

HWND FindReportWindow()
{
    return gApp.GetTaskInfo(WindowType::ReportWnd, 0).hWnd;
}

void ShowCreditDialog(HWND owner, uintptr_t socket, bool show)
{
    if (CreditDialog* dialog = kz::Service<CreditDialog>())
        dialog->Show(owner, socket, show);
}

} // namespace hostcomm
