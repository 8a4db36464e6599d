// The record store's task: its transactions (the storage transaction, groups, durable writes) and
// the record-type locks they take and free.
#include "platform/recordstore/Task.h"

#include "platform/recordstore/LockManager.h"
#include "platform/recordstore/LogCopier.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <thread>

namespace kz::recordstore
{

namespace
{
long long PageSize(sqlite3* db)
{
    sqlite3_stmt* s = nullptr;
    long long size = 4096;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        size = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return size > 0 ? size : 4096;
}
} // namespace

// ---- Transactions ---------------------------------------------------------------------------

int Task::TrBegin(const std::string& name)
{
    if (!m_db)
        return S_NOTOPEN;
    if (m_txnOpen)
        return Fail(S_TRACTIVE, "transaction " + name + " begun inside " + m_txnName);
    m_txnOpen = true;
    if (!m_group) // a group's storage transaction runs on under the new one
        m_storageTxn = false;
    m_savepoint = false;
    m_txnJoined = false;
    m_txnWrites = 0;
    m_txnWrote = false;
    m_undo.Clear();
    m_pendingUndoCount = 0;
    m_txnName = name;
    m_txnLocks.clear();
    return S_OKAY;
}

int Task::EnsureStorageTxn(bool write, bool undoable)
{
    if (m_group)
    {
        // A read outside a transaction does not take the storage's write lock for the group.
        if (!m_txnOpen && !write)
            return S_OKAY;
        // A write outside a transaction is where such a stream's transaction would end.
        if (!m_txnOpen && write)
            if (const int st = YieldStorageIfWanted(); st != S_OKAY)
                return st;
        if (!m_storageTxn)
        {
            if (!BeginImmediate())
                return StorageError("begin group of " + m_path);
            m_storageTxn = true;
            ++m_storageGeneration;
            m_groupStarted = std::chrono::steady_clock::now();
        }
        // A transaction's own savepoint is needed only for its writes: what it merely read has
        // nothing to take back, so the savepoint waits for its first write.
        if (m_txnOpen)
            m_txnJoined = true;
        // Its first write, when the task can take it back by itself, needs none either.
        if (m_txnOpen && write && !m_savepoint && (m_txnWrites > 0 || !undoable))
        {
            if (StepCached(TxnStatement::Savepoint) != S_OKAY)
                return StorageError("begin " + m_txnName + " in its group");
            m_savepoint = true;
        }
        else if (!m_txnOpen && write)
            ++m_groupPending;
        return S_OKAY;
    }
    if (!m_txnOpen || m_storageTxn)
        return S_OKAY;
    if (!BeginImmediate())
        return StorageError("begin " + m_txnName);
    m_storageTxn = true;
    ++m_storageGeneration;
    return S_OKAY;
}

bool Task::BeginImmediate()
{
    if (m_group && m_storageWaiters)
    {
        // The tasks this group has just let in wake from their wait for the storage a little
        // later: begun at once, the group would find the storage free before them every time.
        const auto end = std::chrono::steady_clock::now() + LockWait();
        while (m_storageWaiters->load(std::memory_order_acquire) > 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (m_storageWaiters)
        m_storageWaiters->fetch_add(1, std::memory_order_acq_rel);
    const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (m_storageWaiters)
        m_storageWaiters->fetch_sub(1, std::memory_order_acq_rel);
    return rc == SQLITE_OK;
}

int Task::YieldStorageIfWanted()
{
    if (!m_group || !m_storageTxn || TxnHasWrites() || !m_storageWaiters ||
        m_storageWaiters->load(std::memory_order_acquire) == 0 ||
        std::chrono::steady_clock::now() - m_groupStarted < kGroupYieldAfter)
        return S_OKAY;
    return CommitStorage();
}

int Task::StepCached(TxnStatement which)
{
    static const char* const kSql[] = {"SAVEPOINT kz_txn", "RELEASE kz_txn", "ROLLBACK TO kz_txn"};
    sqlite3_stmt*& s = m_txnStatements[static_cast<int>(which)];
    if (!s)
        s = Prepare(kSql[static_cast<int>(which)]);
    if (!s)
        return S_ERROR;
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? S_OKAY : S_ERROR;
}

int Task::CommitStorage()
{
    if (!m_storageTxn)
        return S_OKAY;
    // A kept rewrite that fails is lost as an immediate one would be; the others are committed.
    FlushPending();
    int status = S_OKAY;
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        status = StorageError("commit of the group of " + m_path);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        DropPending();
        ForgetLookUps();
        m_current.cached = false;
    }
    m_storageTxn = false;
    m_groupPending = 0;
    AfterCommit(status == S_OKAY);
    return status;
}

int Task::BeginGroup()
{
    if (!m_db)
        return S_NOTOPEN;
    // Another stream of the same thread may have begun one: its writes join that group, which
    // its owner ends.
    if (m_group)
        return S_TRACTIVE;
    if (m_txnOpen)
        return Fail(S_TRACTIVE, "group begun inside " + m_txnName);
    m_group = true;
    m_savepoint = false;
    m_groupPending = 0;
    return S_OKAY;
}

int Task::CommitGroup()
{
    if (!m_db)
        return S_NOTOPEN;
    if (!m_group)
        return S_OKAY;
    // Half a transaction is never made durable: its group is committed after its end.
    if (TxnHasWrites())
        return S_TRACTIVE;
    return CommitStorage();
}

int Task::EndGroup()
{
    if (!m_db)
        return S_NOTOPEN;
    if (!m_group)
        return S_OKAY;
    if (TxnHasWrites())
        return Fail(S_TRACTIVE, "group ended inside " + m_txnName);
    const int status = CommitStorage();
    m_group = false;
    return status;
}

int Task::SetFullSync(bool full)
{
    if (!m_db)
        return S_NOTOPEN;
    m_alwaysFull = full;
    m_fullSync = full;
    return Exec(full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
}

int Task::SetStreamStorage(int cacheKiB, int checkpointPages)
{
    if (!m_db)
        return S_NOTOPEN;
    if (cacheKiB <= 0 || checkpointPages <= 0)
        return S_BADARG;
    if (cacheKiB != m_cacheKiB)
    {
        if (Exec(("PRAGMA cache_size=-" + std::to_string(cacheKiB)).c_str()) != S_OKAY)
            return S_ERROR;
        m_cacheKiB = cacheKiB;
    }
    m_writeBehind = true;
    if (checkpointPages != m_checkpointPages)
    {
        // A log that once grew long keeps its length on the disk when it starts again from its
        // beginning: cut back to the usual length at that point instead.
        const long long limit = static_cast<long long>(checkpointPages) * PageSize(m_db);
        if (Exec(("PRAGMA journal_size_limit=" + std::to_string(limit)).c_str()) != S_OKAY)
            return S_ERROR;
        // Replaces SQLite's own copy-back after a commit (which would run in this thread).
        sqlite3_wal_hook(m_db, &Task::OnLogCommitted, this);
        m_checkpointPages = checkpointPages;
    }
    return S_OKAY;
}

// After each commit of a stream connection. The copier copies the log back in its own thread;
// but while this connection keeps writing, the log cannot start again from its beginning until
// one copy-back finds nothing newer than itself, and only a copy made here, between two commits,
// can. At twice the length this connection copies the rest itself: most of it has been copied
// and synced by then, so the stall is short. That copy gives way while the copier's runs (the
// copier holds the copy-back for as long as its sync takes, seconds on a busy disk), so at
// kLogCapTimes the length the writer waits for it: the log never grows past that and a commit.
int Task::OnLogCommitted(void* task, sqlite3* db, const char* dbName, int pages)
{
    auto* t = static_cast<Task*>(task);
    if (t->m_checkpointPages <= 0 || pages < t->m_checkpointPages)
        return SQLITE_OK;
    if (pages >= kLogCapTimes * t->m_checkpointPages)
        t->CopyBackAtCap(dbName);
    else if (pages >= 2 * t->m_checkpointPages)
        sqlite3_wal_checkpoint_v2(db, dbName, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    else
        LogCopier::Instance().Request(t->m_path);
    return SQLITE_OK;
}

// Copies the whole log back and waits until no reader reads it, so the next transaction starts
// it again from its beginning. Waits for the copier's copy of this file (it never waits for the
// program's locks), then for a writer of another connection and for readers, but only briefly
// each time and never longer than a lock is waited for: such a writer may itself wait for a
// record-type lock this task holds. So with any lock held it tries once; the next commit tries
// again.
void Task::CopyBackAtCap(const char* dbName)
{
    // A statement of this connection still running reads the log: the copy would wait for it.
    for (sqlite3_stmt* s = sqlite3_next_stmt(m_db, nullptr); s; s = sqlite3_next_stmt(m_db, s))
        if (sqlite3_stmt_busy(s))
            return;
    constexpr int kWaitSliceMs = 10;
    sqlite3_busy_timeout(m_db, kWaitSliceMs);
    const auto end = std::chrono::steady_clock::now() + LockWait();
    for (;;)
    {
        // A copy under way refuses another at once, without the busy wait.
        LogCopier::Instance().WaitWhileCopying(m_path, end);
        const int rc = sqlite3_wal_checkpoint_v2(m_db, dbName, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
        if (rc != SQLITE_BUSY || !m_locks.empty() || std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sqlite3_busy_timeout(m_db, static_cast<int>(LockWait().count()));
}

// The setting can only change between storage transactions: a durable write that finds one
// running (a transaction that wrote before it took the lock) has the log synced after the
// commit instead.
void Task::DurableLock(int recordType, char mode)
{
    if (mode == 'r' || m_alwaysFull || !m_durableTypes.count(recordType))
        return;
    if (m_storageTxn && m_group && !TxnHasWrites())
        CommitStorage();
    if (m_storageTxn)
    {
        m_syncLate = true;
        return;
    }
    if (!m_fullSync && Exec("PRAGMA synchronous=FULL") == S_OKAY)
        m_fullSync = true;
}

void Task::AfterCommit(bool committed)
{
    if (committed && m_syncLate)
    {
        // A checkpoint syncs the log first: what was just committed is on the disk.
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    m_syncLate = false;
    if (m_fullSync && !m_alwaysFull && Exec("PRAGMA synchronous=NORMAL") == S_OKAY)
        m_fullSync = false;
}

void Task::ReleaseTxnLocks()
{
    for (int rt : m_txnLocks)
    {
        LockManager::Instance().Release(m_lockDb, rt, this);
        ForgetLock(rt);
    }
    m_txnLocks.clear();
}

int Task::TrEnd()
{
    if (!m_db)
        return S_NOTOPEN;
    if (!m_txnOpen)
        return Fail(S_TRNOTACT, "end without a transaction");
    int status = S_OKAY;
    if (m_group)
    {
        if (m_savepoint)
        {
            if (StepCached(TxnStatement::Release) != S_OKAY)
            {
                status = StorageError("end of " + m_txnName + " in its group");
                StepCached(TxnStatement::RollbackTo);
                StepCached(TxnStatement::Release);
                TakeBackFirstWrite();
                RestorePending();
                ForgetLookUps();
                m_current.cached = false;
            }
            else
                ++m_groupPending;
            m_savepoint = false;
        }
        else if (m_txnJoined)
            ++m_groupPending;
        m_txnWrites = 0;
        m_undo.Clear();
        m_pendingUndoCount = 0;
        m_txnOpen = false;
        ReleaseTxnLocks();
        // A commit that fails here loses this transaction's writes with the group's: said so.
        if (const int st = YieldStorageIfWanted(); status == S_OKAY)
            status = st;
        return status;
    }
    if (m_storageTxn && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        status = StorageError("commit " + m_txnName);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        ForgetLookUps();
    }
    m_storageTxn = false;
    m_txnOpen = false;
    AfterCommit(status == S_OKAY);
    ReleaseTxnLocks();
    return status;
}

int Task::TrAbort()
{
    if (!m_db)
        return S_NOTOPEN;
    if (!m_txnOpen)
        return Fail(S_TRNOTACT, "abort without a transaction");
    // What the look-ups answered may rest on writes now taken back.
    if (m_txnWrote)
        ForgetLookUps();
    int status = S_OKAY;
    if (m_group)
    {
        // Only this transaction's writes go back; the group's earlier ones stay.
        if (m_savepoint &&
            (StepCached(TxnStatement::RollbackTo) != S_OKAY || StepCached(TxnStatement::Release) != S_OKAY))
            status = StorageError("abort of " + m_txnName + " in its group");
        if (TakeBackFirstWrite() != S_OKAY)
            status = S_ERROR;
        RestorePending();
        m_savepoint = false;
        m_txnWrites = 0;
        m_txnOpen = false;
        ReleaseTxnLocks();
        m_current.cached = false;
        return status;
    }
    if (m_storageTxn && sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
        status = StorageError("abort " + m_txnName);
    m_storageTxn = false;
    m_txnOpen = false;
    AfterCommit(false);
    ReleaseTxnLocks();
    // Cached images may describe rows that the abort took back.
    m_current.cached = false;
    return status;
}

// ---- Locks ----------------------------------------------------------------------------------

int Task::RecLock(int recordType, char mode)
{
    if (!m_db)
        return S_NOTOPEN;
    if ((mode != 'r' && mode != 'w' && mode != 'x') || !m_schema->record(recordType))
        return Fail(S_BADARG, "lock of record type " + std::to_string(recordType) + " in mode " + std::string(1, mode));
    if (const char held = HeldMode(recordType); held != 0 && (held != 'r' || mode == 'r'))
        return S_OKAY;
    // A group holding the storage never waits for a lock: the holder may itself be waiting for
    // the storage. What the group holds is committed, then the lock is waited for as usual.
    const bool groupHoldsStorage = m_group && m_storageTxn && !TxnHasWrites();
    if (groupHoldsStorage && !LockManager::Instance().Acquire(m_lockDb, recordType, mode, this,
                                                              std::chrono::milliseconds(0)))
        CommitStorage();
    else if (groupHoldsStorage)
    {
        NoteLock(recordType, mode);
        DurableLock(recordType, mode);
        return S_OKAY;
    }
    if (!LockManager::Instance().Acquire(m_lockDb, recordType, mode, this, LockWait()))
    {
        return Fail(S_UNAVAIL, "Lock (" + std::string(1, mode) + ") on record type " + std::to_string(recordType) +
                                   " of " + m_path + " refused after " + std::to_string(LockWait().count()) + " ms");
    }
    NoteLock(recordType, mode);
    DurableLock(recordType, mode);
    return S_OKAY;
}

char Task::HeldMode(int recordType) const
{
    for (const auto& [type, mode] : m_locks)
        if (type == recordType)
            return mode;
    return 0;
}

void Task::NoteLock(int recordType, char mode)
{
    bool known = false;
    for (auto& [type, held] : m_locks)
        if (type == recordType)
        {
            held = mode;
            known = true;
        }
    if (!known)
        m_locks.emplace_back(recordType, mode);
    if (m_txnOpen && std::find(m_txnLocks.begin(), m_txnLocks.end(), recordType) == m_txnLocks.end())
        m_txnLocks.push_back(recordType);
}

void Task::ForgetLock(int recordType)
{
    m_locks.erase(std::remove_if(m_locks.begin(), m_locks.end(), [recordType](const auto& l) { return l.first == recordType; }),
                  m_locks.end());
}

int Task::RecFree(int recordType)
{
    if (!m_db)
        return S_NOTOPEN;
    if (!m_schema->record(recordType))
        return Fail(S_BADARG, "free of record type " + std::to_string(recordType));
    LockManager::Instance().Release(m_lockDb, recordType, this);
    ForgetLock(recordType);
    m_txnLocks.erase(std::remove(m_txnLocks.begin(), m_txnLocks.end(), recordType), m_txnLocks.end());
    if (!m_txnOpen && !m_storageTxn && m_durableTypes.count(recordType))
        AfterCommit(false);
    return S_OKAY;
}

void Task::FreeAllLocks()
{
    LockManager::Instance().ReleaseAll(this);
    m_locks.clear();
    m_txnLocks.clear();
}
} // namespace kz::recordstore
