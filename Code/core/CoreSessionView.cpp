#include "core/CoreSessionView.h"

#include "core/UtilTime.h"
#include "platform/KzClocks.h"

#include <atomic>

namespace {
const CoreSessionView g_defaultView;
std::atomic<const CoreSessionView*> g_view{&g_defaultView};
} // namespace

const CoreSessionView& CoreSessionView::Get()
{
    return *g_view.load(std::memory_order_acquire);
}

void CoreSessionView::Install(const CoreSessionView* view)
{
    g_view.store(view ? view : &g_defaultView, std::memory_order_release);
    // From now on the platform's shown clock (appln.log) is the exchange's, as every window's.
    kz::SetShownNow(&UtilTime::ExchangeNowParts);
}
