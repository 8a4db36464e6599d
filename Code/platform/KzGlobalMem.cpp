#include "platform/KzGlobalMem.h"
#include "platform/KzWipe.h"

#include <atomic>
#include <cstdint>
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
// The live blocks, split by address over shards with a lock each: every thread that posts or
// receives a block asks here several times a message, and under a busy feed one lock for all
// of them kept the threads waiting on each other.
constexpr std::size_t kShards = 32;
struct alignas(64) Shard {
    std::mutex m;
    std::unordered_set<const KzGlobalBlock*> live;
};
Shard g_shards[kShards];
Shard& shardOf(const void* block)
{
    const auto bits = reinterpret_cast<std::uintptr_t>(block) >> 4;
    return g_shards[(bits * 0x9E3779B97F4A7C15ull) >> 59 & (kShards - 1)];
}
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
        Shard& shard = shardOf(b);
        std::lock_guard lk(shard.m);
        shard.live.insert(b);
    }
    g_count.fetch_add(1);
    return b;
}

bool IsLiveBlock(HGLOBAL block)
{
    if (!block)
        return false;
    Shard& shard = shardOf(block);
    std::lock_guard lk(shard.m);
    return shard.live.count(block) != 0;
}

void* GlobalLock(HGLOBAL block)
{
    if (!block)
        return nullptr;
    Shard& shard = shardOf(block);
    std::lock_guard lk(shard.m);
    if (!shard.live.count(block))
        return nullptr;
    ++block->locks;
    return block->data;
}

bool GlobalUnlock(HGLOBAL block)
{
    if (!block)
        return false;
    Shard& shard = shardOf(block);
    std::lock_guard lk(shard.m);
    if (!shard.live.count(block) || block->locks <= 0)
        return false;
    --block->locks;
    return true;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    {
        Shard& shard = shardOf(block);
        std::lock_guard lk(shard.m);
        if (!block || !shard.live.erase(block)) {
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
    if (!block)
        return 0;
    Shard& shard = shardOf(block);
    std::lock_guard lk(shard.m);
    return shard.live.count(block) ? block->size : 0;
}

long long LiveBlockCount() { return g_count.load(); }

void SetFailAllocations(bool fail) { g_fail.store(fail); }

void SetFreedBytesObserver(FreedBytesObserver observer) { g_freedObserver.store(observer); }

} // namespace kz
