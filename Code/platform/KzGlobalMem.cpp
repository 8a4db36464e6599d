#include "platform/KzGlobalMem.h"
#include "platform/KzWipe.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <new>
#include <algorithm>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KZ_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KZ_POOL_POISON 1
#endif
#endif
#if KZ_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

struct KzGlobalBlock {
    // kLive while the block is handed out; anything else once freed (pooled blocks only: a
    // block of its own from the heap is known by the live set instead).
    std::atomic<std::uint32_t> state;
    int sizeClass; // index into kClassBytes, or -1 for a block of its own from the heap
    std::size_t size; // the rounded size
    std::atomic<int> locks;
    alignas(std::max_align_t) unsigned char data[1];
};

namespace {

constexpr std::uint32_t kLive = 0x4B5A4C56u;
constexpr std::uint32_t kFreed = 0x4B5A4644u;

// Blocks of the common sizes live in chunks that are never given back: a message copy is made
// in the broadcast thread and freed in a receiver's, and through the heap every such pair cost
// both threads the arena's lock and a turn on a shared table of live blocks, so that under a
// busy feed they waited on each other there. A chunk's block knows whether it is live from a
// word of its own, so handing one out, looking at it and freeing it takes no lock; each thread
// keeps a few free blocks of each size to itself and trades them with a shared list in runs.
constexpr std::size_t kHeader = offsetof(KzGlobalBlock, data);
// Whole blocks, header included; the largest holds the largest host message (1,024 bytes) and
// the request and held-reply records built around one.
constexpr std::size_t kClassBytes[] = {64, 128, 256, 512, 1152};
constexpr int kClasses = int(std::size(kClassBytes));
constexpr std::size_t kChunkBytes = std::size_t(256) * 1024;
// The chunk's own header: its class, before the first block.
constexpr std::size_t kChunkHeader = 64;
// Chunks are made up to this much memory in all (a flood that fills every queue to its limit
// needs less); beyond it blocks come from the heap one by one, as before.
constexpr std::size_t kMaxChunks = 256;
// Blocks a thread keeps of a class before it hands a run of them to the shared list.
constexpr std::size_t kThreadKeep = 256;
constexpr std::size_t kRun = 128;

struct ChunkHead {
    int sizeClass;
};

// The chunks' addresses: an open-addressed table, only ever added to, read without a lock.
constexpr std::size_t kChunkSlots = 1024; // a power of two, at least four times kMaxChunks
std::atomic<std::uintptr_t> g_chunkTable[kChunkSlots];
std::atomic<std::size_t> g_chunkCount{0};

std::size_t chunkHome(std::uintptr_t base) { return std::size_t(((base / kChunkBytes) * 0x9E3779B97F4A7C15ull) >> 54) & (kChunkSlots - 1); }

bool isChunk(std::uintptr_t base)
{
    for (std::size_t i = chunkHome(base), n = 0; n < kChunkSlots; i = (i + 1) & (kChunkSlots - 1), ++n) {
        const std::uintptr_t v = g_chunkTable[i].load(std::memory_order_acquire);
        if (v == base)
            return true;
        if (v == 0)
            return false;
    }
    return false;
}

void addChunk(std::uintptr_t base)
{
    for (std::size_t i = chunkHome(base);; i = (i + 1) & (kChunkSlots - 1)) {
        std::uintptr_t expected = 0;
        if (g_chunkTable[i].compare_exchange_strong(expected, base, std::memory_order_acq_rel))
            return;
    }
}

// The pooled block a handle names, or null when it names none (a block of its own, or no
// block at all): only the table of chunks is read until the handle is known to lie on a
// block's start inside one.
KzGlobalBlock* pooled(const void* handle)
{
    const auto p = reinterpret_cast<std::uintptr_t>(handle);
    const std::uintptr_t base = p & ~(kChunkBytes - 1);
    if (!p || !isChunk(base))
        return nullptr;
    const int c = reinterpret_cast<const ChunkHead*>(base)->sizeClass;
    const std::uintptr_t offset = p - base;
    if (offset < kChunkHeader || (offset - kChunkHeader) % kClassBytes[c] != 0 ||
        offset - kChunkHeader + kClassBytes[c] > kChunkBytes)
        return nullptr;
    return reinterpret_cast<KzGlobalBlock*>(p);
}

int classOf(std::size_t rounded)
{
    for (int c = 0; c < kClasses; ++c)
        if (kHeader + rounded <= kClassBytes[c])
            return c;
    return -1;
}

void poisonFree(KzGlobalBlock* b)
{
#if KZ_POOL_POISON
    ASAN_POISON_MEMORY_REGION(b->data, kClassBytes[b->sizeClass] - kHeader);
#else
    (void)b;
#endif
}

void unpoisonLive(KzGlobalBlock* b, std::size_t rounded)
{
#if KZ_POOL_POISON
    ASAN_UNPOISON_MEMORY_REGION(b->data, rounded);
#else
    (void)b;
    (void)rounded;
#endif
}

// Free blocks are kept as arrays of handles, not chained through the blocks: moving a run of
// them between a thread and the shared list, or taking one, reads no block's memory (last
// written by the thread that freed it, on another core).
struct alignas(64) SharedList {
    std::mutex m;
    std::vector<KzGlobalBlock*> blocks;
};

// Never destroyed: threads that end after the statics still hand their blocks back here.
SharedList* sharedLists()
{
    static SharedList* lists = new SharedList[kClasses];
    return lists;
}

// A new chunk of class c cut into free blocks on `to`; false when the chunks are all made.
bool carveChunk(int c, std::vector<KzGlobalBlock*>& to)
{
    if (g_chunkCount.fetch_add(1) >= kMaxChunks) {
        g_chunkCount.fetch_sub(1);
        return false;
    }
    void* chunk = std::aligned_alloc(kChunkBytes, kChunkBytes);
    if (!chunk) {
        g_chunkCount.fetch_sub(1);
        return false;
    }
    static_cast<ChunkHead*>(chunk)->sizeClass = c;
    auto* bytes = static_cast<unsigned char*>(chunk);
    for (std::size_t offset = kChunkHeader; offset + kClassBytes[c] <= kChunkBytes; offset += kClassBytes[c]) {
        auto* b = new (bytes + offset) KzGlobalBlock;
        b->state.store(kFreed, std::memory_order_relaxed);
        b->sizeClass = c;
        b->locks.store(0, std::memory_order_relaxed);
        poisonFree(b);
        to.push_back(b);
    }
    addChunk(reinterpret_cast<std::uintptr_t>(chunk));
    return true;
}

// Takes up to `most` blocks of class c from the shared list (a new chunk when it has none).
std::size_t takeRun(int c, KzGlobalBlock** to, std::size_t most)
{
    SharedList& shared = sharedLists()[c];
    std::lock_guard lk(shared.m);
    if (shared.blocks.empty())
        carveChunk(c, shared.blocks);
    const std::size_t n = std::min(most, shared.blocks.size());
    std::copy(shared.blocks.end() - std::ptrdiff_t(n), shared.blocks.end(), to);
    shared.blocks.resize(shared.blocks.size() - n);
    return n;
}

void giveRun(int c, KzGlobalBlock* const* from, std::size_t n)
{
    SharedList& shared = sharedLists()[c];
    std::lock_guard lk(shared.m);
    shared.blocks.insert(shared.blocks.end(), from, from + n);
}

// Set once the thread's cache has been handed back: blocks freed later in the thread's end
// (posts dropped with its queue) go straight to the shared list.
thread_local bool tl_cacheGone = false;

struct ThreadCache {
    struct List {
        KzGlobalBlock* blocks[kThreadKeep + 1];
        std::size_t count = 0;
    };
    List lists[kClasses];
    ~ThreadCache()
    {
        tl_cacheGone = true;
        for (int c = 0; c < kClasses; ++c)
            giveRun(c, lists[c].blocks, lists[c].count);
    }
    KzGlobalBlock* take(int c)
    {
        List& list = lists[c];
        if (list.count == 0)
            list.count = takeRun(c, list.blocks, kRun);
        if (list.count == 0)
            return nullptr;
        KzGlobalBlock* b = list.blocks[--list.count];
        // The next block's lines were last written by the thread that freed it: fetch them for
        // writing now, so the next copy does not wait for them.
        if (list.count) {
            const auto* next = reinterpret_cast<const char*>(list.blocks[list.count - 1]);
            for (std::size_t line = 0; line < std::min<std::size_t>(kClassBytes[c], 512); line += 64)
                __builtin_prefetch(next + line, 1, 3);
        }
        return b;
    }
    void put(KzGlobalBlock* b)
    {
        List& list = lists[b->sizeClass];
        list.blocks[list.count++] = b;
        if (list.count > kThreadKeep) {
            // The oldest go; the newest, likelier still in this core's cache, stay.
            giveRun(b->sizeClass, list.blocks, kRun);
            std::copy(list.blocks + kRun, list.blocks + list.count, list.blocks);
            list.count -= kRun;
        }
    }
};
thread_local ThreadCache tl_cache;

// A pooled block ready for `rounded` bytes, or null when none can be had (the heap then).
KzGlobalBlock* takePooled(std::size_t rounded)
{
    const int c = classOf(rounded);
    if (c < 0)
        return nullptr;
    KzGlobalBlock* b = nullptr;
    if (!tl_cacheGone)
        b = tl_cache.take(c);
    else
        takeRun(c, &b, 1);
    if (b)
        unpoisonLive(b, rounded);
    return b;
}

void releasePooled(KzGlobalBlock* b)
{
    poisonFree(b);
    if (!tl_cacheGone)
        tl_cache.put(b);
    else
        giveRun(b->sizeClass, &b, 1);
}

} // namespace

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
// The live count, a counter a thread: each thread counts what it made and freed on a line of its
// own, with plain stores, so that a block made in one thread and freed in another neither pulls
// a shared line back and forth twice a message nor waits, in a locked add, for the block's
// bytes to be written. The sum over every thread that ever counted is the live count.
struct alignas(64) CountCell {
    std::atomic<long long> n{0};
    CountCell* next = nullptr;
};
std::atomic<CountCell*> g_countCells{nullptr};
CountCell* newCountCell()
{
    auto* cell = new CountCell; // never freed: what the thread counted stays in the sum
    cell->next = g_countCells.load(std::memory_order_relaxed);
    while (!g_countCells.compare_exchange_weak(cell->next, cell, std::memory_order_release, std::memory_order_relaxed))
        ;
    return cell;
}
void countLive(long long delta)
{
    thread_local CountCell* const cell = newCountCell();
    cell->n.store(cell->n.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}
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
    if (size < 0 || size > kMaxBlock || g_fail.load(std::memory_order_relaxed))
        return nullptr;
    // One spare byte at least, rounded to 8, so the byte after the copy always exists.
    std::size_t rounded = (static_cast<std::size_t>(size) + 1 + 7) & ~std::size_t(7);
    KzGlobalBlock* b = takePooled(rounded);
    const bool own = b == nullptr;
    if (own) {
        void* memory = std::malloc(offsetof(KzGlobalBlock, data) + rounded);
        if (!memory)
            return nullptr;
        b = new (memory) KzGlobalBlock;
        b->sizeClass = -1;
    }
    b->size = rounded;
    b->locks.store(0, std::memory_order_relaxed);
    if (copy) {
        if (size > 0 && copy->data)
            std::memcpy(b->data, copy->data, static_cast<std::size_t>(size));
        b->data[size] = 0; // a text posted without its terminator still reads as a string
    }
    if (own) {
        b->state.store(0, std::memory_order_relaxed);
        Shard& shard = shardOf(b);
        std::lock_guard lk(shard.m);
        shard.live.Insert(b);
    } else {
        b->state.store(kLive, std::memory_order_release);
    }
    countLive(1);
    return b;
}

HGLOBAL GlobalAlloc(long long size) { return allocBlock(size, nullptr); }

HGLOBAL GlobalAllocCopy(const void* data, long long size)
{
    const CopyIn copy{data};
    return allocBlock(size, &copy);
}

namespace {

// Whether the handle names a live block: a pooled block says so itself, any other is looked
// up in the live set (under its shard's lock while `with` runs on it).
template <class With>
auto withLive(HGLOBAL block, With&& with) -> decltype(with(block))
{
    using Result = decltype(with(block));
    if (!block)
        return Result{};
    if (KzGlobalBlock* b = pooled(block))
        return b->state.load(std::memory_order_acquire) == kLive ? with(b) : Result{};
    Shard& shard = shardOf(block);
    std::lock_guard lk(shard.m);
    return shard.live.Contains(block) ? with(block) : Result{};
}

} // namespace

bool IsLiveBlock(HGLOBAL block)
{
    return withLive(block, [](HGLOBAL) { return true; });
}

void* GlobalLock(HGLOBAL block)
{
    return withLive(block, [](HGLOBAL b) -> void* {
        b->locks.fetch_add(1, std::memory_order_relaxed);
        return b->data;
    });
}

void* GlobalLockSized(HGLOBAL block, std::size_t* size)
{
    if (size)
        *size = 0;
    return withLive(block, [size](HGLOBAL b) -> void* {
        b->locks.fetch_add(1, std::memory_order_relaxed);
        if (size)
            *size = b->size;
        return b->data;
    });
}

bool GlobalUnlock(HGLOBAL block)
{
    return withLive(block, [](HGLOBAL b) {
        int locks = b->locks.load(std::memory_order_relaxed);
        while (locks > 0 && !b->locks.compare_exchange_weak(locks, locks - 1, std::memory_order_relaxed))
            ;
        return locks > 0;
    });
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    KzGlobalBlock* b = pooled(block);
    bool freed = false;
    if (b) {
        // Only one of two frees of the same block gets past here.
        std::uint32_t live = kLive;
        freed = b->state.compare_exchange_strong(live, kFreed, std::memory_order_acq_rel);
    } else if (block) {
        Shard& shard = shardOf(block);
        std::lock_guard lk(shard.m);
        freed = shard.live.Erase(block);
    }
    if (!freed) {
        std::fprintf(stderr, "KOVAZORA: free of a block that is not live (%p)\n", static_cast<void*>(block));
        return block;
    }
    countLive(-1);
    WipeBytes(block->data, block->size);
    if (const FreedBytesObserver observer = g_freedObserver.load(std::memory_order_relaxed))
        observer(block->data, block->size);
    if (b) {
        releasePooled(b);
    } else {
        block->~KzGlobalBlock();
        std::free(block);
    }
    return nullptr;
}

std::size_t GlobalSize(HGLOBAL block)
{
    return withLive(block, [](HGLOBAL b) { return b->size; });
}

long long LiveBlockCount()
{
    long long n = 0;
    for (const CountCell* cell = g_countCells.load(std::memory_order_acquire); cell; cell = cell->next)
        n += cell->n.load(std::memory_order_relaxed);
    return n;
}

void SetFailAllocations(bool fail) { g_fail.store(fail); }

void SetFreedBytesObserver(FreedBytesObserver observer) { g_freedObserver.store(observer); }

} // namespace kz
