#include "localdb/LdbIntegrityWatch.h"

#include "localdb/CRDMDB.h"
#include "localdb/LdbHooks.h"
#include "localdb/LdbStoreFaults.h"
#include "platform/recordstore/FileCheck.h"
#include "platform/recordstore/Task.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace ldb
{
namespace integritywatch
{
using Clock = std::chrono::steady_clock;

// A file whose first check found it whole is checked again after a look-up that found nothing,
// but not more often than this: a look-up for a record that is truly not there is an ordinary
// answer, and every check reads the whole file.
constexpr std::chrono::milliseconds kRecheckAfter{60000};
std::atomic<long long> g_recheckAfterMs{kRecheckAfter.count()};

struct FileState
{
    Clock::time_point lastCheck{};
    bool checkedWhole = false; // the first check is done and found the file whole
    bool named = false; // damage was found and said: nothing more to check
};

struct Watch
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::thread thread; // guarded by mutex
    std::deque<std::string> queue; // guarded by mutex
    std::map<std::string, FileState> files; // guarded by mutex
    bool busy = false; // a check is under way; guarded by mutex
    bool ending = false; // guarded by mutex
    std::atomic<bool> stop{false};
};

// Never destroyed: a thread of a program that ends without StopIntegrityWatch must not find it gone.
Watch& TheWatch()
{
    static Watch* watch = new Watch;
    return *watch;
}

bool IsCommonFile(const std::string& path)
{
    return path.find("ComKovaZoraDB") != std::string::npos;
}

void Run()
{
    Watch& w = TheWatch();
    std::unique_lock lock(w.mutex);
    for (;;)
    {
        w.wake.wait(lock, [&] { return w.ending || !w.queue.empty(); });
        if (w.ending)
            break;
        const std::string path = w.queue.front();
        w.queue.pop_front();
        w.busy = true;
        lock.unlock();
        const kz::recordstore::FileCheck check =
            kz::recordstore::CheckDatabaseFile(path, kz::recordstore::CheckDepth::Full, &w.stop);
        using Outcome = kz::recordstore::FileCheck::Outcome;
        if (check.outcome == Outcome::Damaged)
        {
            LdbReportStoreFault(path, "Local database " + path + " is damaged (" +
                                          (check.found.empty() ? check.text : check.found) + ").\n" +
                                          DamagedFileAdvice(path));
        }
        else if (check.outcome == Outcome::NotChecked && !w.stop.load())
        {
            LdbWriteAppLog("Local database " + path + " could not be checked in full (" + check.text + ").");
        }
        lock.lock();
        FileState& state = w.files[path];
        state.checkedWhole = state.checkedWhole || check.outcome == Outcome::Whole;
        state.named = state.named || check.outcome == Outcome::Damaged;
        w.busy = false;
        if (w.queue.empty())
            w.idle.notify_all();
    }
    w.busy = false;
    w.idle.notify_all();
}

// Queues `path` unless it is queued already; starts the thread when none runs.
void Queue(Watch& w, const std::string& path)
{
    for (const std::string& queued : w.queue)
        if (queued == path)
            return;
    w.queue.push_back(path);
    w.files[path].lastCheck = Clock::now();
    if (!w.thread.joinable())
    {
        w.ending = false;
        w.stop = false;
        w.thread = std::thread(Run);
    }
    w.wake.notify_one();
}

} // namespace integritywatch

using namespace integritywatch;

void CheckDatabaseInFull(const std::string& path)
{
    if (path.empty())
        return;
    Watch& w = TheWatch();
    std::lock_guard lock(w.mutex);
    // Damage said once is not looked for again.
    if (auto it = w.files.find(path); it != w.files.end() && it->second.named)
        return;
    Queue(w, path);
}

void CheckOpenDatabases(CRDMDB& db, int dbIndex)
{
    for (const int index : {-1, dbIndex})
    {
        DBSLOT* slot = db.GetDBSlot(static_cast<int16_t>(index));
        if (slot && slot->task && slot->task->IsOpen())
            CheckDatabaseInFull(slot->task->Path());
    }
}

void NoteLookUpFoundNothing(const std::string& path)
{
    Watch& w = TheWatch();
    std::lock_guard lock(w.mutex);
    auto it = w.files.find(path);
    // A file not checked yet is left to its first check; one already named needs no other.
    if (it == w.files.end() || !it->second.checkedWhole || it->second.named)
        return;
    if (Clock::now() - it->second.lastCheck < std::chrono::milliseconds(g_recheckAfterMs.load()))
        return;
    Queue(w, path);
}

void StopIntegrityWatch()
{
    Watch& w = TheWatch();
    std::thread thread;
    {
        std::lock_guard lock(w.mutex);
        w.ending = true;
        w.stop = true;
        w.queue.clear();
        thread = std::move(w.thread);
        w.wake.notify_all();
    }
    if (thread.joinable())
        thread.join();
}

void WaitForIntegrityWatch()
{
    Watch& w = TheWatch();
    std::unique_lock lock(w.mutex);
    w.idle.wait(lock, [&] { return !w.busy && (w.queue.empty() || !w.thread.joinable()); });
}

void ForgetIntegrityChecks()
{
    StopIntegrityWatch();
    Watch& w = TheWatch();
    std::lock_guard lock(w.mutex);
    w.files.clear();
}

void SetIntegrityRecheckInterval(std::chrono::milliseconds interval)
{
    g_recheckAfterMs = interval.count();
}

std::string DamagedFileAdvice(const std::string& path)
{
    if (IsCommonFile(path))
        return "Look-ups in it may find nothing where it holds a record. Log off, exit the program and move the "
               "file aside: the next logon puts the common database back from its backup and brings it up to "
               "date from the host.";
    return "Look-ups in it may find nothing where it holds a record. Log off, exit the program and move the "
           "file aside: the next logon makes it again and brings it up to date from the host.";
}

} // namespace ldb
