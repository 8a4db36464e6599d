#include "hostcomm/HostCommServices.h"

#include <atomic>
#include <mutex>


namespace hostcomm {

namespace {

std::mutex g_mutex;
std::atomic<int16_t> g_credit[2] = {0, 0};
std::function<void(int, int16_t)> g_creditHook;
std::function<HWND()> g_invitationFinder;
std::function<HWND()> g_reportFinder;
CreditDialogHook g_dialogHook;

} // namespace

void SetInvitationCredit(int market, int16_t count)
{
    std::function<void(int, int16_t)> hook;
    {
        std::lock_guard lock(g_mutex);
        hook = g_creditHook;
    }
    if (market == 0 || market == 1)
        g_credit[market].store(count);
    if (hook)
        hook(market, count);
}

int16_t InvitationCredit(int market) { return (market == 0 || market == 1) ? g_credit[market].load() : 0; }

void SetInvitationCreditHook(std::function<void(int, int16_t)> hook)
{
    std::lock_guard lock(g_mutex);
    g_creditHook = std::move(hook);
}

void SetInvitationWindowFinder(std::function<HWND()> finder)
{
    std::lock_guard lock(g_mutex);
    g_invitationFinder = std::move(finder);
}

HWND FindInvitationWindow()
{
    std::function<HWND()> finder;
    {
        std::lock_guard lock(g_mutex);
        finder = g_invitationFinder;
    }
    return finder ? finder() : nullptr;
}

void SetReportWindowFinder(std::function<HWND()> finder)
{
    std::lock_guard lock(g_mutex);
    g_reportFinder = std::move(finder);
}

HWND FindReportWindow()
{
    std::function<HWND()> finder;
    {
        std::lock_guard lock(g_mutex);
        finder = g_reportFinder;
    }
    return finder ? finder() : nullptr;
}

void SetCreditDialogHook(CreditDialogHook hook)
{
    std::lock_guard lock(g_mutex);
    g_dialogHook = std::move(hook);
}

void ShowCreditDialog(HWND owner, uintptr_t socket, bool show)
{
    CreditDialogHook hook;
    {
        std::lock_guard lock(g_mutex);
        hook = g_dialogHook;
    }
    // The dialog is the GUI's (installed with the host communication hooks); without it the
    // transport goes on waiting for credit all the same.
    if (hook)
        hook(owner, socket, show);
}

} // namespace hostcomm
