#include "core/CoreSessionView.h"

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
}
