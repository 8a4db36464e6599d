#include "platform/KzGlobalMem.h"
#include "platform/KzWipe.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <algorithm>
#include <vector>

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

// The live blocks of a shard: an open-addressed table of addresses, so that a block's coming
// and going allocates nothing beyond the block (a node a block, made in the posting thread and
// freed in the receiving one, cost both threads the heap's lock).
class LiveSet {
public:
    bool Contains(const void* p) const { return Find(p) != kNone; }
    void Insert(const KzGlobalBlock* p)
    {
        if ((m_count + m_removed + 1) * 4 > m_slots.size() * 3)
            Rehash(m_count * 2 + 1 > m_slots.size() / 2 ? m_slots.size() * 2 : m_slots.size());
        for (std::size_t i = Home(p);; i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i] == nullptr || m_slots[i] == Removed()) {
                if (m_slots[i] == Removed())
                    --m_removed;
                m_slots[i] = p;
                ++m_count;
                return;
            }
        }
    }
    bool Erase(const void* p)
    {
        const std::size_t i = Find(p);
        if (i == kNone)
            return false;
        m_slots[i] = Removed();
        --m_count;
        ++m_removed;
        return true;
    }

private:
    static constexpr std::size_t kNone = ~std::size_t(0);
    static const KzGlobalBlock* Removed() { return reinterpret_cast<const KzGlobalBlock*>(std::uintptr_t(1)); }
    std::size_t Home(const void* p) const
    {
        const auto bits = reinterpret_cast<std::uintptr_t>(p) >> 4;
        return std::size_t((bits * 0xC2B2AE3D27D4EB4Full) >> 32) & (m_slots.size() - 1);
    }
    std::size_t Find(const void* p) const
    {
        if (!p || p == Removed() || m_slots.empty())
            return kNone;
        for (std::size_t i = Home(p);; i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i] == p)
                return i;
            if (m_slots[i] == nullptr)
                return kNone;
        }
    }
    void Rehash(std::size_t capacity)
    {
        capacity = std::max<std::size_t>(capacity, 256);
        std::vector<const KzGlobalBlock*> old(capacity, nullptr);
        old.swap(m_slots);
        m_count = 0;
        m_removed = 0;
        for (const KzGlobalBlock* p : old)
            if (p && p != Removed())
                Insert(p);
    }
    std::vector<const KzGlobalBlock*> m_slots;
    std::size_t m_count = 0, m_removed = 0;
};

struct alignas(64) Shard {
    std::mutex m;
    LiveSet live;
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

namespace {
struct CopyIn {
    const void* data;
};
} // namespace

static HGLOBAL allocBlock(long long size, const CopyIn* copy)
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
    if (copy) {
        if (size > 0 && copy->data)
            std::memcpy(b->data, copy->data, static_cast<std::size_t>(size));
        b->data[size] = 0; // a text posted without its terminator still reads as a string
    }
    {
        Shard& shard = shardOf(b);
        std::lock_guard lk(shard.m);
        shard.live.Insert(b);
    }
    g_count.fetch_add(1);
    return b;
}

HGLOBAL GlobalAlloc(long long size) { return allocBlock(size, nullptr); }

HGLOBAL GlobalAllocCopy(const void* data, long long size)
{
    const CopyIn copy{data};
    return allocBlock(size, &copy);
}

bool IsLiveBlock(HGLOBAL block)
{
    if (!block)
        return false;
    Shard& shard = shardOf(block);
    std::lock_guard lk(shard.m);
    return shard.live.Contains(block);
}

void* GlobalLock(HGLOBAL block)
{
    if (!block)
        return nullptr;
    Shard& shard = shardOf(block);
    std::lock_guard lk(shard.m);
    if (!shard.live.Contains(block))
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
    if (!shard.live.Contains(block) || block->locks <= 0)
        return false;
    --block->locks;
    return true;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    {
        Shard& shard = shardOf(block);
        std::lock_guard lk(shard.m);
        if (!block || !shard.live.Erase(block)) {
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
    return shard.live.Contains(block) ? block->size : 0;
}

long long LiveBlockCount() { return g_count.load(); }

void SetFailAllocations(bool fail) { g_fail.store(fail); }

void SetFreedBytesObserver(FreedBytesObserver observer) { g_freedObserver.store(observer); }

} // namespace kz
