#include "platform/KzGlobalMem.h"
#include "platform/KzWipe.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

struct KzGlobalBlock {
    std::size_t size;
    int locks;
    alignas(std::max_align_t) unsigned char data[1];
};

namespace {
std::mutex g_globalMemMutex;
std::unordered_set<const KzGlobalBlock*> g_live;
std::atomic<long long> g_count{0};
std::atomic<bool> g_fail{false};
std::atomic<kz::FreedBytesObserver> g_freedObserver{nullptr};
// Far above any message the program moves; a larger request is a corrupted size.
constexpr long long kMaxBlock = 64LL * 1024 * 1024;
} // namespace

namespace kz {

HGLOBAL GlobalAlloc(long long size)
{
    if (size < 0 || size > kMaxBlock || g_fail.load())
        return nullptr;
    // One spare byte at least, rounded to 8, so the byte after the copy always exists.
    std::size_t rounded = (static_cast<std::size_t>(size) + 1 + 7) & ~std::size_t(7);
    auto* b = static_cast<KzGlobalBlock*>(std::malloc(offsetof(KzGlobalBlock, data) + rounded));
    if (!b)
        return nullptr;
    b->size = rounded;
    b->locks = 0;
    {
        std::lock_guard lk(g_globalMemMutex);
        g_live.insert(b);
    }
    g_count.fetch_add(1);
    return b;
}

bool IsLiveBlock(HGLOBAL block)
{
    std::lock_guard lk(g_globalMemMutex);
    return block && g_live.count(block) != 0;
}

void* GlobalLock(HGLOBAL block)
{
    std::lock_guard lk(g_globalMemMutex);
    if (!block || !g_live.count(block))
        return nullptr;
    ++block->locks;
    return block->data;
}

bool GlobalUnlock(HGLOBAL block)
{
    std::lock_guard lk(g_globalMemMutex);
    if (!block || !g_live.count(block) || block->locks <= 0)
        return false;
    --block->locks;
    return true;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    {
        std::lock_guard lk(g_globalMemMutex);
        if (!block || !g_live.erase(block)) {
            std::fprintf(stderr, "KOVAZORA: free of a block that is not live (%p)\n", static_cast<void*>(block));
            return block;
        }
    }
    g_count.fetch_sub(1);
    WipeBytes(block->data, block->size);
    if (const FreedBytesObserver observer = g_freedObserver.load())
        observer(block->data, block->size);
    std::free(block);
    return nullptr;
}

std::size_t GlobalSize(HGLOBAL block)
{
    std::lock_guard lk(g_globalMemMutex);
    return block && g_live.count(block) ? block->size : 0;
}

long long LiveBlockCount() { return g_count.load(); }

void SetFailAllocations(bool fail) { g_fail.store(fail); }

void SetFreedBytesObserver(FreedBytesObserver observer) { g_freedObserver.store(observer); }

} // namespace kz
