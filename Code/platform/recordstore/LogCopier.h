#pragma once
// Copies a database's write-ahead log back into its file from a thread of its own.
//
// A connection that writes all day (the broadcast stores) would otherwise copy the log back
// itself, inside one of its commits: the copy ends with a sync of the database file, which
// stalls the writer for as long as the disk takes while the feed keeps arriving. Here the
// writer only asks; a connection of the copier's own does the copy in the "passive" mode, which
// never waits for and never blocks a writer or a reader. The log starts again from its beginning
// at the writer's next transaction once everything in it has been copied.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace kz::recordstore {

class LogCopier {
public:
    static LogCopier& Instance();

    // Asks for the log of the database at `path` to be copied back. Returns at once; a request
    // for a path already waiting is folded into it.
    void Request(const std::string& path);

    // Waits until every request made before the call has been carried out (for tests and for a
    // caller about to replace the file).
    void Flush();

    // Waits until no copy of the database at `path` runs, or until `until`; false when the time
    // ran out. A copy never waits for a lock of the program, so a writer may wait for it.
    bool WaitWhileCopying(const std::string& path, std::chrono::steady_clock::time_point until);

    // How many copies ran, and how many of them copied the whole log.
    std::uint64_t Copies() const;
    std::uint64_t WholeCopies() const;

    ~LogCopier();
    LogCopier(const LogCopier&) = delete;
    LogCopier& operator=(const LogCopier&) = delete;

private:
    LogCopier();
    void Run();
    static bool CopyBack(const std::string& path);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::string> m_waiting;
    std::string m_copying; // the database whose copy runs, empty between copies
    std::uint64_t m_asked = 0;    // requests accepted (folded ones included)
    std::uint64_t m_finished = 0; // requests carried out
    std::uint64_t m_copies = 0;
    std::uint64_t m_wholeCopies = 0;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace kz::recordstore
