#include "platform/recordstore/LogCopier.h"

#include <algorithm>

#include <sqlite3.h>

namespace kz::recordstore {

LogCopier& LogCopier::Instance()
{
    static LogCopier copier;
    return copier;
}

LogCopier::LogCopier() : m_thread([this] { Run(); }) {}

LogCopier::~LogCopier()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LogCopier::Request(const std::string& path)
{
    {
        std::lock_guard lock(m_lock);
        if (m_stop)
            return;
        ++m_asked;
        if (std::find(m_waiting.begin(), m_waiting.end(), path) != m_waiting.end())
        {
            ++m_finished; // folded into the one waiting
            return;
        }
        m_waiting.push_back(path);
    }
    m_wake.notify_one();
}

void LogCopier::Flush()
{
    std::unique_lock lock(m_lock);
    const std::uint64_t asked = m_asked;
    m_done.wait(lock, [&] { return m_finished >= asked || m_stop; });
}

bool LogCopier::WaitWhileCopying(const std::string& path, std::chrono::steady_clock::time_point until)
{
    std::unique_lock lock(m_lock);
    return m_done.wait_until(lock, until, [&] { return m_copying != path || m_stop; });
}

std::uint64_t LogCopier::Copies() const
{
    std::lock_guard lock(m_lock);
    return m_copies;
}

std::uint64_t LogCopier::WholeCopies() const
{
    std::lock_guard lock(m_lock);
    return m_wholeCopies;
}

void LogCopier::Run()
{
    std::unique_lock lock(m_lock);
    for (;;)
    {
        m_wake.wait(lock, [this] { return m_stop || !m_waiting.empty(); });
        if (m_stop)
            break;
        const std::string path = m_waiting.front();
        m_waiting.pop_front();
        m_copying = path;
        lock.unlock();
        const bool whole = CopyBack(path);
        lock.lock();
        m_copying.clear();
        ++m_copies;
        if (whole)
            ++m_wholeCopies;
        ++m_finished;
        m_done.notify_all();
    }
    // Requests left at the end are dropped: the last connection to close copies the log back.
    m_finished = m_asked;
    m_done.notify_all();
}

// A connection of its own for each copy: the file may be closed, moved or replaced between
// copies (a restore), and a connection kept open would hold the old one. The open costs far less
// than the copy; copies are thousands of pages apart.
bool LogCopier::CopyBack(const std::string& path)
{
    sqlite3* db = nullptr;
    // No create: a file gone since the request has nothing to copy.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    {
        sqlite3_close(db);
        return false;
    }
    // A fresh connection knows nothing of the log until it has read the file once; before that a
    // copy-back finds "no log" and does nothing.
    if (sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        sqlite3_close(db);
        return false;
    }
    int logged = -1;
    int copied = -1;
    const int rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
    // Closing copies the log back and removes it only when this is the file's last connection:
    // when the program closed its own connections during the copy (a clean exit), the log is
    // folded back here instead of staying at its full length.
    sqlite3_close(db);
    return rc == SQLITE_OK && logged >= 0 && copied == logged;
}

} // namespace kz::recordstore
