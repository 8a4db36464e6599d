/*
 * Keeps one process-wide set of order-and-trade hooks behind a mutex. Setting replaces the whole
 * set, and reading returns a copy.
 */
#include "hostmsg/COTHostHelper.h"

#include <mutex>

namespace {
std::mutex g_hooksMutex;
OrderTradeHooks g_hooks;
} // namespace

void SetOrderTradeHooks(const OrderTradeHooks& hooks)
{
    std::lock_guard lk(g_hooksMutex);
    g_hooks = hooks;
}

OrderTradeHooks GetOrderTradeHooks()
{
    std::lock_guard lk(g_hooksMutex);
    return g_hooks;
}
