/*
 * Grants shared ('r') and exclusive (any other mode) locks on a database and record type to opaque
 * owner pointers, all under one mutex. Database names map to small numbers, and KeyOf packs a
 * number and a record type into one map key. Acquire checks Grantable, then waits on one condition
 * variable until its deadline. Release and ReleaseAll remove the owner with Drop and notify that
 * variable, so every waiter checks its entry again.
 */
#include "platform/recordstore/LockManager.h"

#include <algorithm>

namespace kz::recordstore
{

LockManager& LockManager::Instance()
{
    static LockManager manager;
    return manager;
}

int LockManager::Database(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    // Numbers follow first use: the first new name gets 1, the next 2. A name seen before keeps
    // its number, because try_emplace leaves an existing entry alone.
    const auto it = m_databases.try_emplace(name, int(m_databases.size()) + 1).first;
    return it->second;
}

std::atomic<int>& LockManager::StorageWaiters(int database)
{
    std::lock_guard lock(m_mutex);
    // Number 1 uses slot 0; zero or a negative number also falls on slot 0. A deque keeps the
    // returned reference valid while later calls grow it.
    const std::size_t at = database > 0 ? std::size_t(database - 1) : 0;
    while (m_storageWaiters.size() <= at)
        m_storageWaiters.emplace_back(0);
    return m_storageWaiters[at];
}

bool LockManager::Grantable(const Entry& e, char mode, const void* owner) const
{
    // A writer other than the owner blocks every mode. Beyond that, 'r' is always grantable, and
    // an exclusive mode is grantable only when no reader other than the owner is present.
    if (e.writer && e.writer != owner)
        return false;
    if (mode == 'r')
        return true;
    for (const void* r : e.readers)
        if (r != owner)
            return false;
    return true;
}

void LockManager::Drop(Entry& e, const void* owner)
{
    e.readers.erase(std::remove(e.readers.begin(), e.readers.end(), owner), e.readers.end());
    if (e.writer == owner)
        e.writer = nullptr;
}

bool LockManager::Acquire(int database, int recordType, char mode, const void* owner, std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    Entry& e = m_locks[KeyOf(database, recordType)]; // entries are never erased: the reference stays
    if (!Grantable(e, mode, owner))
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        // Counts waiters, so Release calls notify only when someone is waiting on this entry.
        ++e.waiting;
        bool granted = true;
        while (!Grantable(e, mode, owner))
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && !Grantable(e, mode, owner))
            {
                granted = false;
                break;
            }
        --e.waiting;
        if (!granted)
            return false;
    }
    if (mode == 'r')
    {
        // An owner that holds the writer slot, or is already a reader, is not added again.
        if (e.writer != owner && std::find(e.readers.begin(), e.readers.end(), owner) == e.readers.end())
            e.readers.push_back(owner);
    }
    else
    {
        // Removes the owner's own reader entry, so an upgrade from 'r' leaves it only in the
        // writer slot.
        Drop(e, owner);
        e.writer = owner;
    }
    return true;
}

void LockManager::Release(int database, int recordType, const void* owner)
{
    bool waiters = false;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_locks.find(KeyOf(database, recordType));
        if (it == m_locks.end())
            return;
        Drop(it->second, owner);
        waiters = it->second.waiting > 0;
    }
    if (waiters)
        m_changed.notify_all();
}

void LockManager::ReleaseAll(const void* owner)
{
    {
        std::lock_guard lock(m_mutex);
        for (auto& [key, e] : m_locks)
            Drop(e, owner);
    }
    m_changed.notify_all();
}

} // namespace kz::recordstore
