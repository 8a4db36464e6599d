#pragma once
// Record-type locks shared by every task of the process: "r" shared, "w" and "x" exclusive.
// A request waits at most the given time and is then refused; nothing waits for ever.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace kz::recordstore
{

class LockManager
{
public:
    static LockManager& Instance();

    // true when granted. A holder asking again keeps its lock (upgraded from "r" when it is the
    // only reader). mode: 'r', 'w' or 'x'.
    bool Acquire(const std::string& database, int recordType, char mode, const void* owner,
                 std::chrono::milliseconds wait);
    void Release(const std::string& database, int recordType, const void* owner);
    // Drops every lock of an owner (a task that closes).
    void ReleaseAll(const void* owner);

private:
    struct Entry
    {
        std::set<const void*> readers;
        const void* writer = nullptr;
    };
    using Key = std::pair<std::string, int>;

    bool Grantable(const Entry& e, char mode, const void* owner) const;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<Key, Entry> m_locks;
};

} // namespace kz::recordstore
