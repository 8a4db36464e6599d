/*
 * Holds the process-wide current session view, falling back to a default-constructed one;
 * installing null restores that default.
 */
#include "CCoreSessionView.h"

#include <atomic>

namespace {
const CCoreSessionView g_defaultView;
std::atomic<const CCoreSessionView*> g_view{&g_defaultView};
} // namespace

const CCoreSessionView& CCoreSessionView::Get()
{
    return *g_view.load(std::memory_order_acquire);
}

void CCoreSessionView::Install(const CCoreSessionView* view)
{
    g_view.store(view ? view : &g_defaultView, std::memory_order_release);
}
