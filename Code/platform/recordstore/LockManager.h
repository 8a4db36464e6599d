#pragma once
// Record-type locks shared by every task of the process: "r" shared, "w" and "x" exclusive.
// A request waits at most the given time and is then refused; nothing waits for ever.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kz::recordstore
{

class LockManager
{
public:
    static LockManager& Instance();

    // The number that stands for a database's name in the calls below: the same name always
    // gets the same number.
    int Database(const std::string& name);

    // true when granted. A holder asking again keeps its lock (upgraded from "r" when it is the
    // only reader). mode: 'r', 'w' or 'x'.
    bool Acquire(int database, int recordType, char mode, const void* owner, std::chrono::milliseconds wait);
    void Release(int database, int recordType, const void* owner);
    bool Acquire(const std::string& database, int recordType, char mode, const void* owner,
                 std::chrono::milliseconds wait)
    {
        return Acquire(Database(database), recordType, mode, owner, wait);
    }
    void Release(const std::string& database, int recordType, const void* owner)
    {
        Release(Database(database), recordType, owner);
    }
    // Drops every lock of an owner (a task that closes).
    void ReleaseAll(const void* owner);

    // The tasks of the process waiting to begin a storage transaction of a database: a write
    // group that holds the storage lets them in (see Task). Lives as long as the process.
    std::atomic<int>& StorageWaiters(int database);

private:
    // A record type's holders. Entries stay once made (a few per database): a lock taken and
    // given back at every message allocates nothing.
    struct Entry
    {
        std::vector<const void*> readers;
        const void* writer = nullptr;
        int waiting = 0;
    };

    static uint64_t KeyOf(int database, int recordType)
    {
        return uint64_t(uint32_t(database)) << 32 | uint32_t(recordType);
    }
    bool Grantable(const Entry& e, char mode, const void* owner) const;
    static void Drop(Entry& e, const void* owner);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::unordered_map<uint64_t, Entry> m_locks;
    std::map<std::string, int> m_databases;
    std::deque<std::atomic<int>> m_storageWaiters; // by database number - 1; never shrinks
};

} // namespace kz::recordstore
