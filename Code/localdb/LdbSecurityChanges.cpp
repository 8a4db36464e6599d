#include "localdb/LdbSecurityChanges.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace ldb {
namespace {
std::atomic<std::uint64_t> g_changes{0};

// The writers of this thread that took a security write lock and have not yet committed all of
// it (a transaction belongs to the thread that began it). A thread has a writer or two.
std::vector<const void*>& PendingWriters()
{
    thread_local std::vector<const void*> pending;
    return pending;
}
} // namespace

std::uint64_t SecurityChanges()
{
    return g_changes.load(std::memory_order_acquire);
}

void NoteSecurityWriteLock(const void* writer)
{
    std::vector<const void*>& pending = PendingWriters();
    if (std::find(pending.begin(), pending.end(), writer) == pending.end())
        pending.push_back(writer);
    g_changes.fetch_add(1, std::memory_order_acq_rel);
}

void NoteWriterCommitted(const void* writer, bool stillOpen)
{
    std::vector<const void*>& pending = PendingWriters();
    const auto at = std::find(pending.begin(), pending.end(), writer);
    if (at == pending.end())
        return;
    g_changes.fetch_add(1, std::memory_order_acq_rel);
    if (!stillOpen)
        pending.erase(at);
}

void NoteSecurityRecordsReplaced()
{
    g_changes.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace ldb
