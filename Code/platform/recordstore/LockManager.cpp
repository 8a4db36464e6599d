#include "platform/recordstore/LockManager.h"

namespace kz::recordstore
{

LockManager& LockManager::Instance()
{
    static LockManager manager;
    return manager;
}

bool LockManager::Grantable(const Entry& e, char mode, const void* owner) const
{
    if (e.writer && e.writer != owner)
        return false;
    if (mode == 'r')
        return true;
    for (const void* r : e.readers)
        if (r != owner)
            return false;
    return true;
}

bool LockManager::Acquire(const std::string& database, int recordType, char mode, const void* owner,
                          std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::unique_lock lock(m_mutex);
    const Key key{database, recordType};
    // Look the entry up again after every wait: a release may have erased it meanwhile.
    while (!Grantable(m_locks[key], mode, owner))
    {
        if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout &&
            !Grantable(m_locks[key], mode, owner))
        {
            Entry& e = m_locks[key];
            if (!e.writer && e.readers.empty())
                m_locks.erase(key);
            return false;
        }
    }
    Entry& e = m_locks[key];
    if (mode == 'r')
    {
        if (e.writer != owner)
            e.readers.insert(owner);
    }
    else
    {
        e.readers.erase(owner);
        e.writer = owner;
    }
    return true;
}

void LockManager::Release(const std::string& database, int recordType, const void* owner)
{
    {
        std::lock_guard lock(m_mutex);
        auto it = m_locks.find(Key{database, recordType});
        if (it == m_locks.end())
            return;
        it->second.readers.erase(owner);
        if (it->second.writer == owner)
            it->second.writer = nullptr;
        if (!it->second.writer && it->second.readers.empty())
            m_locks.erase(it);
    }
    m_changed.notify_all();
}

void LockManager::ReleaseAll(const void* owner)
{
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_locks.begin(); it != m_locks.end();)
        {
            it->second.readers.erase(owner);
            if (it->second.writer == owner)
                it->second.writer = nullptr;
            if (!it->second.writer && it->second.readers.empty())
                it = m_locks.erase(it);
            else
                ++it;
        }
    }
    m_changed.notify_all();
}

} // namespace kz::recordstore
