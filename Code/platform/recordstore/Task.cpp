#include "platform/recordstore/Task.h"

#include "platform/recordstore/LockManager.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kz::recordstore
{

namespace
{
std::atomic<long long> g_lockWaitMs{5000};
std::atomic<int> g_failWriteAfter{0};
std::atomic<int> g_pageLimit{0};
std::mutex g_readOnlyMutex;
std::string g_readOnlyFolder; // guarded by g_readOnlyMutex

bool ForcedReadOnly(const std::string& path)
{
    std::lock_guard lock(g_readOnlyMutex);
    const std::string& folder = g_readOnlyFolder;
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

Fault::Kind KindOf(int extendedCode, int systemErrno)
{
    switch (extendedCode & 0xFF)
    {
    case SQLITE_FULL:
        return Fault::Kind::Full;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return Fault::Kind::ReadOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Fault::Kind::Damaged;
    case SQLITE_CANTOPEN:
        return Fault::Kind::CannotOpen;
    case SQLITE_IOERR:
        if (systemErrno == ENOSPC || systemErrno == EDQUOT)
            return Fault::Kind::Full;
        if (systemErrno == EROFS || systemErrno == EACCES || systemErrno == EPERM)
            return Fault::Kind::ReadOnly;
        return Fault::Kind::IoError;
    default:
        return Fault::Kind::None; // busy, a refused key, a faulty statement: not the file's fault
    }
}

std::string SystemText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

std::string ReadOnlyText(const std::string& what, int error)
{
    if (error == EROFS)
        return what + " is on a read-only file system";
    return what + " is read-only (" + SystemText(error) + ")";
}

// What in the file system stops the database file `path` from being written; empty when nothing
// there does. `kind` becomes Full when the disk is. As root the permission bits never stop a
// write, but an immutable file or folder and a read-only mount do, and access() says so.
std::string FileSystemReason(const std::string& path, Fault::Kind& kind)
{
    namespace fs = std::filesystem;
    const fs::path file(path);
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // The nearest part of the folder's path that exists.
    fs::path existing = dir;
    struct stat st{};
    while (::stat(existing.c_str(), &st) != 0)
    {
        if (!existing.has_parent_path() || existing.parent_path() == existing)
            return {};
        existing = existing.parent_path();
    }
    if (!S_ISDIR(st.st_mode))
        return existing.string() + " is not a folder";
    if (::access(existing.c_str(), W_OK | X_OK) != 0)
        return ReadOnlyText("the folder " + existing.string(), errno);
    if (existing != dir)
        return {};
    if (::stat(path.c_str(), &st) == 0)
    {
        if (S_ISDIR(st.st_mode))
            return "it is a folder";
        if (::access(path.c_str(), W_OK) != 0)
            return ReadOnlyText("the file", errno);
    }
    for (const char* side : {"-wal", "-shm", "-journal"})
    {
        const std::string other = path + side;
        if (::stat(other.c_str(), &st) == 0 && ::access(other.c_str(), W_OK) != 0)
            return ReadOnlyText("the file " + other, errno);
    }
    struct statvfs vfs{};
    if (::statvfs(dir.c_str(), &vfs) == 0 && vfs.f_bavail == 0)
    {
        kind = Fault::Kind::Full;
        return "the disk is full";
    }
    return {};
}

// The fault of `kind` on the database file `path`, the storage's own text being `storageText`.
Fault MakeFault(Fault::Kind kind, const std::string& path, const std::string& storageText)
{
    Fault f;
    f.kind = kind;
    f.path = path;
    switch (kind)
    {
    case Fault::Kind::None:
        return f;
    case Fault::Kind::Damaged:
        f.reason = "is damaged (" + storageText + ")";
        return f;
    case Fault::Kind::Full:
        f.reason = "cannot be written: the disk is full (" + storageText + ")";
        return f;
    default:
        break;
    }
    Fault::Kind found = kind;
    std::string why = FileSystemReason(path, found);
    if (found == Fault::Kind::Full)
    {
        f.kind = found;
        f.reason = "cannot be written: " + why;
        return f;
    }
    if (why.empty())
        why = kind == Fault::Kind::ReadOnly ? "it can only be opened for reading" : storageText;
    const char* verb = kind == Fault::Kind::CannotOpen ? "cannot be opened: "
                       : kind == Fault::Kind::ReadOnly ? "cannot be written: "
                                                       : "cannot be read or written: ";
    f.reason = verb + why;
    return f;
}

// True when the injected failure is due on this write.
bool InjectedFailure()
{
    int n = g_failWriteAfter.load();
    while (n > 0)
        if (g_failWriteAfter.compare_exchange_weak(n, n - 1))
            return n == 1;
    return false;
}

std::string Table(int type)
{
    return TableName(type);
}

std::string Column(int field)
{
    return "k" + std::to_string(field);
}

// Resets a cached statement when the scope ends, so no read snapshot outlives a call.
struct StmtScope
{
    sqlite3_stmt* s;
    ~StmtScope()
    {
        if (s)
        {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    }
};
} // namespace

Task::Task() = default;

Task::~Task()
{
    Close();
}

void Task::SetLockWait(std::chrono::milliseconds wait)
{
    g_lockWaitMs = wait.count();
}

void Task::FailWriteAfter(int n)
{
    g_failWriteAfter = n;
}

void Task::ForceReadOnlyOpens(const std::string& folder)
{
    std::lock_guard lock(g_readOnlyMutex);
    g_readOnlyFolder = folder;
}

void Task::SetPageLimit(int pages)
{
    g_pageLimit = pages > 0 ? pages : 0;
}

std::chrono::milliseconds Task::LockWait()
{
    return std::chrono::milliseconds(g_lockWaitMs.load());
}

int Task::Fail(int status, const std::string& text)
{
    if (m_onError)
        m_onError(status, text);
    return status;
}

int Task::StorageError(const std::string& what)
{
    std::string text = what;
    if (m_db)
        text += ": " + std::string(sqlite3_errmsg(m_db));
    const int status = Fail(S_ERROR, text);
    NoteFault();
    return status;
}

void Task::NoteFault()
{
    if (!m_db)
        return;
    const Fault::Kind kind = KindOf(sqlite3_extended_errcode(m_db), sqlite3_system_errno(m_db));
    // The first fault of an open is its cause; what its clean-up meets after it is not.
    if (kind == Fault::Kind::None || (m_opening && m_fault.kind != Fault::Kind::None))
        return;
    m_fault = MakeFault(kind, m_path, sqlite3_errmsg(m_db));
    if (!m_opening && m_onFault)
        m_onFault(m_fault);
}

sqlite3_stmt* Task::Prepare(const std::string& sql)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
    {
        StorageError("prepare " + sql);
        return nullptr;
    }
    m_statements.emplace(sql, stmt);
    return stmt;
}

// The statement of an operation on one record type or key field, prepared on its first use and
// kept until the task closes (the schema is fixed while it is open; SQLite prepares a statement
// again by itself when another connection changes the file's tables).
template <class Build>
sqlite3_stmt* Task::Statement(Op op, int id, uint32_t variant, const Build& build)
{
    const uint64_t name = uint64_t(op) << 56 | uint64_t(variant & 0xFFFFFFu) << 32 | uint32_t(id);
    auto it = m_byOp.find(name);
    if (it != m_byOp.end())
        return it->second;
    sqlite3_stmt* s = Prepare(build());
    if (s)
        m_byOp.emplace(name, s);
    return s;
}

int Task::Exec(const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK)
    {
        std::string text = std::string(sql) + ": " + (err ? err : "");
        sqlite3_free(err);
        const int status = Fail(S_ERROR, text);
        NoteFault();
        return status;
    }
    return S_OKAY;
}

int Task::Open(const std::string& path, const Schema* schema)
{
    if (m_db)
        Close();
    m_fault = Fault{};
    if (!schema)
        return Fail(S_BADARG, "open " + path + ": no schema");
    // Faults met while opening are the open's answer (LastFault), not the handler's.
    struct Opening
    {
        bool& flag;
        explicit Opening(bool& f) : flag(f) { flag = true; }
        ~Opening() { flag = false; }
    } opening(m_opening);
    std::error_code ec;
    const std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path(), ec);
    // SQLite opens a file it cannot open for writing for reading instead, without a word: every
    // later write would fail. Such an open is refused below.
    const int flags = ForcedReadOnly(path) ? SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX
                                           : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK)
    {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        const Fault::Kind kind = KindOf(db ? sqlite3_extended_errcode(db) : rc, db ? sqlite3_system_errno(db) : 0);
        m_fault = MakeFault(kind == Fault::Kind::None ? Fault::Kind::CannotOpen : kind, path, message);
        sqlite3_close(db);
        return Fail(S_ERROR, "open " + path + ": " + message);
    }
    m_db = db;
    m_schema = schema;
    m_path = path;
    m_lockName = std::filesystem::weakly_canonical(p, ec).string();
    if (ec)
        m_lockName = path;
    const auto refuse = [this, &path](const std::string& text) {
        if (m_fault.kind == Fault::Kind::None)
            m_fault = MakeFault(Fault::Kind::CannotOpen, path, text);
        for (auto& [sql, stmt] : m_statements)
            sqlite3_finalize(stmt);
        m_statements.clear();
        m_byOp.clear();
        sqlite3_close(m_db);
        m_db = nullptr;
        m_schema = nullptr;
        m_path.clear();
        return S_ERROR;
    };
    if (sqlite3_db_readonly(m_db, "main") == 1)
    {
        m_fault = MakeFault(Fault::Kind::ReadOnly, path, "opened read-only");
        Fail(S_ERROR, "open " + path + ": opened read-only");
        return refuse(m_fault.reason);
    }
    sqlite3_busy_timeout(m_db, static_cast<int>(LockWait().count()));
    if (const int pages = g_pageLimit.load(); pages > 0)
        Exec(("PRAGMA max_page_count=" + std::to_string(pages)).c_str());
    // WAL: readers never block the writer; a killed writer leaves a log that the next open
    // replays or discards, so the file always opens in its last committed state.
    // The undo copies a transaction inside a write group keeps for its own abort live in memory:
    // on a temporary file they cost two writes to the disk per page the transaction touches.
    if (Exec("PRAGMA journal_mode=WAL") != S_OKAY || Exec("PRAGMA synchronous=NORMAL") != S_OKAY ||
        Exec("PRAGMA temp_store=MEMORY") != S_OKAY || CreateTables() != S_OKAY)
        return refuse(sqlite3_errmsg(m_db));
    return S_OKAY;
}

// A write transaction that writes: the database header's user version, unchanged. A file whose
// log or folder cannot be written, or a disk without room for one page, fails here and not at
// the first record the program would then lose.
int Task::ProbeWrite()
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &s, nullptr) != SQLITE_OK)
        return StorageError("user version of " + m_path);
    const int version = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
    sqlite3_finalize(s);
    return Exec(("PRAGMA user_version=" + std::to_string(version)).c_str());
}

int Task::CreateTables()
{
    if (Exec("BEGIN IMMEDIATE") != S_OKAY)
        return S_ERROR;
    // The parts each key column was encoded with; a file without this table was written before
    // the table existed, so every key column of it is encoded afresh once.
    if (Exec("CREATE TABLE IF NOT EXISTS kz_keydefs(rtype INTEGER NOT NULL, field INTEGER NOT NULL, def TEXT NOT NULL, "
             "PRIMARY KEY(rtype, field))") != S_OKAY)
        return Exec("ROLLBACK"), S_ERROR;
    for (const RecordDef& r : m_schema->records)
    {
        std::string sql = "CREATE TABLE IF NOT EXISTS " + Table(r.type) + "(id INTEGER PRIMARY KEY, img BLOB NOT NULL";
        for (const KeyDef& k : r.keys)
            sql += ", " + Column(k.field) + " BLOB NOT NULL";
        sql += ")";
        if (Exec(sql.c_str()) != S_OKAY || UpdateKeyColumns(r) != S_OKAY)
            return Exec("ROLLBACK"), S_ERROR;
        for (const KeyDef& k : r.keys)
        {
            // Unique keys refuse a second entry; the others order equal keys by insertion.
            const std::string idx = k.unique ? "CREATE UNIQUE INDEX IF NOT EXISTS i" + std::to_string(k.field) +
                                                   " ON " + Table(r.type) + "(" + Column(k.field) + ")"
                                             : "CREATE INDEX IF NOT EXISTS i" + std::to_string(k.field) + " ON " +
                                                   Table(r.type) + "(" + Column(k.field) + ", id)";
            if (Exec(idx.c_str()) != S_OKAY)
                return Exec("ROLLBACK"), S_ERROR;
        }
    }
    if (ProbeWrite() != S_OKAY)
        return Exec("ROLLBACK"), S_ERROR;
    return Exec("COMMIT");
}

namespace
{
// What a key column's bytes depend on: the parts' types, places in the record and widths.
std::string KeyColumnDef(const KeyDef& k)
{
    std::string def;
    for (const KeyPart& p : k.parts)
        def += std::to_string(static_cast<int>(p.type)) + ":" + std::to_string(p.recordOffset) + ":" +
               std::to_string(p.size) + ";";
    return def;
}
} // namespace

// A key added to a record type after its table was made gets its column; a column whose key
// parts changed since its rows were written (or whose parts were never recorded) is encoded
// again from the stored images. So the kept record types carry over, and their walks follow
// the key as it is defined now.
int Task::UpdateKeyColumns(const RecordDef& r)
{
    std::set<std::string> columns;
    sqlite3_stmt* info = nullptr;
    if (sqlite3_prepare_v2(m_db, ("PRAGMA table_info(" + Table(r.type) + ")").c_str(), -1, &info, nullptr) != SQLITE_OK)
        return StorageError("table info of " + Table(r.type));
    while (sqlite3_step(info) == SQLITE_ROW)
        columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
    sqlite3_finalize(info);
    std::map<int, std::string> stored;
    sqlite3_stmt* defs = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT field, def FROM kz_keydefs WHERE rtype=?1", -1, &defs, nullptr) != SQLITE_OK)
        return StorageError("key definitions of " + Table(r.type));
    sqlite3_bind_int(defs, 1, r.type);
    while (sqlite3_step(defs) == SQLITE_ROW)
        stored[sqlite3_column_int(defs, 0)] = reinterpret_cast<const char*>(sqlite3_column_text(defs, 1));
    sqlite3_finalize(defs);
    for (const KeyDef& k : r.keys)
    {
        const std::string def = KeyColumnDef(k);
        auto known = stored.find(k.field);
        if (columns.count(Column(k.field)) && known != stored.end() && known->second == def)
            continue;
        if (!columns.count(Column(k.field)))
        {
            const std::string add =
                "ALTER TABLE " + Table(r.type) + " ADD COLUMN " + Column(k.field) + " BLOB NOT NULL DEFAULT x''";
            if (Exec(add.c_str()) != S_OKAY)
                return S_ERROR;
        }
        if (FillKeyColumn(r, k) != S_OKAY)
            return S_ERROR;
        sqlite3_stmt* put = nullptr;
        if (sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO kz_keydefs(rtype, field, def) VALUES(?1, ?2, ?3)", -1, &put,
                               nullptr) != SQLITE_OK)
            return StorageError("key definitions of " + Table(r.type));
        sqlite3_bind_int(put, 1, r.type);
        sqlite3_bind_int(put, 2, k.field);
        sqlite3_bind_text(put, 3, def.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(put);
        sqlite3_finalize(put);
        if (rc != SQLITE_DONE)
            return StorageError("key definition of " + Column(k.field));
    }
    return S_OKAY;
}

// Encodes the key column of every stored row from its image.
int Task::FillKeyColumn(const RecordDef& r, const KeyDef& k)
{
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_prepare_v2(m_db, ("SELECT id,img FROM " + Table(r.type)).c_str(), -1, &rows, nullptr);
    sqlite3_prepare_v2(m_db, ("UPDATE " + Table(r.type) + " SET " + Column(k.field) + "=?1 WHERE id=?2").c_str(), -1,
                       &set, nullptr);
    int status = (rows && set) ? S_OKAY : StorageError("filling " + Column(k.field));
    while (status == S_OKAY && sqlite3_step(rows) == SQLITE_ROW)
    {
        std::string img(static_cast<const char*>(sqlite3_column_blob(rows, 1)), sqlite3_column_bytes(rows, 1));
        img.resize(r.size, '\0');
        const std::string key = EncodeKeyFromRecord(k, img.data(), img.size());
        sqlite3_bind_blob(set, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(set, 2, sqlite3_column_int64(rows, 0));
        if (sqlite3_step(set) != SQLITE_DONE)
            status = StorageError("filling " + Column(k.field));
        sqlite3_reset(set);
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(set);
    return status;
}

int Task::Close()
{
    if (!m_db)
        return S_OKAY;
    // A group closed between transactions keeps what it holds; a transaction cut off half-way
    // is taken back whole, with the rest of its group.
    if (m_storageTxn && m_group && !m_savepoint)
        CommitStorage();
    if (m_storageTxn)
        Exec("ROLLBACK");
    m_storageTxn = false;
    m_txnOpen = false;
    m_group = false;
    m_savepoint = false;
    m_groupPending = 0;
    FreeAllLocks();
    for (auto& [sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    m_statements.clear();
    m_byOp.clear();
    const int rc = sqlite3_close(m_db);
    m_db = nullptr;
    m_schema = nullptr;
    m_positions.clear();
    m_current = Current{};
    return rc == SQLITE_OK ? S_OKAY : S_ERROR;
}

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
    m_txnName = name;
    m_txnLocks.clear();
    return S_OKAY;
}

int Task::EnsureStorageTxn(bool write)
{
    if (m_group)
    {
        // A read outside a transaction does not take the storage's write lock for the group.
        if (!m_txnOpen && !write)
            return S_OKAY;
        if (!m_storageTxn)
        {
            if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
                return StorageError("begin group of " + m_path);
            m_storageTxn = true;
            m_groupStarted = std::chrono::steady_clock::now();
        }
        if (m_txnOpen && !m_savepoint)
        {
            if (StepCached("SAVEPOINT kz_txn") != S_OKAY)
                return StorageError("begin " + m_txnName + " in its group");
            m_savepoint = true;
        }
        else if (!m_txnOpen && write)
            ++m_groupPending;
        return S_OKAY;
    }
    if (!m_txnOpen || m_storageTxn)
        return S_OKAY;
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return StorageError("begin " + m_txnName);
    m_storageTxn = true;
    return S_OKAY;
}

int Task::StepCached(const char* sql)
{
    sqlite3_stmt* s = Prepare(sql);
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
    int status = S_OKAY;
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        status = StorageError("commit of the group of " + m_path);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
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
    if (m_savepoint)
        return S_TRACTIVE;
    return CommitStorage();
}

int Task::EndGroup()
{
    if (!m_db)
        return S_NOTOPEN;
    if (!m_group)
        return S_OKAY;
    if (m_savepoint)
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

// The setting can only change between storage transactions: a durable write that finds one
// running (a transaction that wrote before it took the lock) has the log synced after the
// commit instead.
void Task::DurableLock(int recordType, char mode)
{
    if (mode == 'r' || m_alwaysFull || !m_durableTypes.count(recordType))
        return;
    if (m_storageTxn && m_group && !m_savepoint)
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
        LockManager::Instance().Release(m_lockName, rt, this);
        m_locks.erase(rt);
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
            if (StepCached("RELEASE kz_txn") != S_OKAY)
            {
                status = StorageError("end of " + m_txnName + " in its group");
                StepCached("ROLLBACK TO kz_txn");
                StepCached("RELEASE kz_txn");
                m_current.cached = false;
            }
            else
                ++m_groupPending;
            m_savepoint = false;
        }
        m_txnOpen = false;
        ReleaseTxnLocks();
        return status;
    }
    if (m_storageTxn && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        status = StorageError("commit " + m_txnName);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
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
    int status = S_OKAY;
    if (m_group)
    {
        // Only this transaction's writes go back; the group's earlier ones stay.
        if (m_savepoint && (StepCached("ROLLBACK TO kz_txn") != S_OKAY || StepCached("RELEASE kz_txn") != S_OKAY))
            status = StorageError("abort of " + m_txnName + " in its group");
        m_savepoint = false;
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
    auto held = m_locks.find(recordType);
    if (held != m_locks.end() && (held->second != 'r' || mode == 'r'))
        return S_OKAY;
    // A group holding the storage never waits for a lock: the holder may itself be waiting for
    // the storage. What the group holds is committed, then the lock is waited for as usual.
    const bool groupHoldsStorage = m_group && m_storageTxn && !m_savepoint;
    if (groupHoldsStorage && !LockManager::Instance().Acquire(m_lockName, recordType, mode, this,
                                                              std::chrono::milliseconds(0)))
        CommitStorage();
    else if (groupHoldsStorage)
    {
        m_locks[recordType] = mode;
        if (m_txnOpen)
            m_txnLocks.insert(recordType);
        DurableLock(recordType, mode);
        return S_OKAY;
    }
    if (!LockManager::Instance().Acquire(m_lockName, recordType, mode, this, LockWait()))
    {
        return Fail(S_UNAVAIL, "Lock (" + std::string(1, mode) + ") on record type " + std::to_string(recordType) +
                                   " of " + m_path + " refused after " + std::to_string(LockWait().count()) + " ms");
    }
    m_locks[recordType] = mode;
    if (m_txnOpen)
        m_txnLocks.insert(recordType);
    DurableLock(recordType, mode);
    return S_OKAY;
}

int Task::RecFree(int recordType)
{
    if (!m_db)
        return S_NOTOPEN;
    if (!m_schema->record(recordType))
        return Fail(S_BADARG, "free of record type " + std::to_string(recordType));
    LockManager::Instance().Release(m_lockName, recordType, this);
    m_locks.erase(recordType);
    m_txnLocks.erase(recordType);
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

// ---- Records --------------------------------------------------------------------------------

namespace
{
// A stored image into the record: one of another size (a damaged row) is cut or zero-filled to
// the record size.
void FillRecord(void* record, size_t size, const void* image, size_t bytes)
{
    std::memset(record, 0, size);
    if (bytes > 0)
        std::memcpy(record, image, std::min(bytes, size));
}
} // namespace

int Task::StepWrite(sqlite3_stmt* s, const char* what, int recordType)
{
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_CONSTRAINT)
        return S_DUPLICATE;
    if (rc != SQLITE_DONE)
        return StorageError(what + Table(recordType));
    return S_OKAY;
}

int Task::StepUpdate(sqlite3_stmt* s, int recordType, int& changed)
{
    const int st = StepWrite(s, "update of ", recordType);
    if (st == S_OKAY)
        changed = sqlite3_changes(m_db);
    return st;
}

int Task::StepRow(sqlite3_stmt* s, const char* what, int recordType)
{
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE)
        return S_NOTFOUND;
    if (rc != SQLITE_ROW)
        return StorageError(what + Table(recordType));
    return S_OKAY;
}

int Task::StepToCurrent(sqlite3_stmt* s, int recordType)
{
    if (const int st = StepRow(s, "walk of ", recordType); st != S_OKAY)
        return st;
    m_current = Current{recordType, sqlite3_column_int64(s, 0), true, true};
    m_image.assign(static_cast<const char*>(sqlite3_column_blob(s, 1)), sqlite3_column_bytes(s, 1));
    return S_OKAY;
}

int Task::FillNew(int recordType, const void* record)
{
    if (!m_db)
        return S_NOTOPEN;
    if (InjectedFailure())
        return Fail(S_ERROR, "injected write failure");
    const RecordDef* rec = m_schema->record(recordType);
    if (!rec || !record)
        return Fail(S_BADARG, "fill new of record type " + std::to_string(recordType));
    if (EnsureStorageTxn(true) != S_OKAY)
        return S_ERROR;
    sqlite3_stmt* s = Statement(Op::Insert, rec->type, 0, [rec] {
        std::string sql = "INSERT INTO " + Table(rec->type) + "(img";
        std::string values = "?";
        for (const KeyDef& k : rec->keys)
        {
            sql += "," + Column(k.field);
            values += ",?";
        }
        return sql + ") VALUES(" + values + ")";
    });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    sqlite3_bind_blob(s, 1, record, rec->size, SQLITE_STATIC);
    std::vector<std::string> keys;
    keys.reserve(rec->keys.size());
    int i = 2;
    for (const KeyDef& k : rec->keys)
    {
        keys.push_back(EncodeKeyFromRecord(k, record, rec->size));
        sqlite3_bind_blob(s, i++, keys.back().data(), static_cast<int>(keys.back().size()), SQLITE_STATIC);
    }
    if (const int st = StepWrite(s, "insert into ", rec->type); st != S_OKAY)
        return st;
    m_current = Current{rec->type, sqlite3_last_insert_rowid(m_db), true, true};
    m_image.assign(static_cast<const char*>(record), rec->size);
    return S_OKAY;
}

// Why the current record may not be written or deleted now; S_OKAY when it may.
int Task::CurrentWritable()
{
    if (!m_db)
        return S_NOTOPEN;
    if (InjectedFailure())
        return Fail(S_ERROR, "injected write failure");
    if (!m_current.valid)
        return S_NOCR;
    return S_OKAY;
}

int Task::RecWrite(const void* record)
{
    if (const int st = CurrentWritable(); st != S_OKAY)
        return st;
    const RecordDef* rec = m_schema->record(m_current.type);
    if (!rec || !record)
        return Fail(S_BADARG, "write of the current record");
    if (EnsureStorageTxn(true) != S_OKAY)
        return S_ERROR;
    std::vector<std::string> keys;
    keys.reserve(rec->keys.size());
    for (const KeyDef& k : rec->keys)
        keys.push_back(EncodeKeyFromRecord(k, record, rec->size));
    // Most rewrites change no key, or one (a status, a price, an update time): see
    // RewriteChangedKeys. A row that no longer holds the image just read is written whole.
    int changed = 0;
    if (m_current.cached && m_image.size() == rec->size)
    {
        const int rc = RewriteChangedKeys(*rec, record, keys, changed);
        if (rc != S_OKAY)
            return rc;
    }
    if (changed == 0)
    {
        const int rc = RewriteWhole(*rec, record, keys, changed);
        if (rc != S_OKAY)
            return rc;
    }
    if (changed == 0)
    {
        m_current.valid = false;
        return S_NOCR;
    }
    m_image.assign(static_cast<const char*>(record), rec->size);
    m_current.cached = true;
    return S_OKAY;
}

// Every key column set by an update costs its index an entry taken out and put back, so when
// the image just read is at hand only the keys that differ from it are written, on the condition
// that the stored columns of the others hold those bytes. `changed` is the rows updated: 0 when
// the row no longer holds them (changed since it was read).
int Task::RewriteChangedKeys(const RecordDef& rec, const void* record, const std::vector<std::string>& keys, int& changed)
{
    std::vector<bool> differs(rec.keys.size());
    uint32_t written = 0; // the keys written, one bit each
    for (size_t n = 0; n < rec.keys.size(); ++n)
    {
        differs[n] = EncodeKeyFromRecord(rec.keys[n], m_image.data(), m_image.size()) != keys[n];
        if (differs[n] && n < 24)
            written |= 1u << n;
    }
    const auto build = [&] {
        std::string sql = "UPDATE " + Table(rec.type) + " SET img=?1";
        std::string where = " WHERE id=?2";
        for (size_t n = 0; n < rec.keys.size(); ++n)
        {
            const std::string term = Column(rec.keys[n].field) + "=?" + std::to_string(n + 3);
            if (differs[n])
                sql += "," + term;
            else
                where += " AND " + term;
        }
        return sql + where;
    };
    // A record of more keys than the variant has bits for is looked up by its text.
    sqlite3_stmt* s = rec.keys.size() <= 24 ? Statement(Op::UpdateChangedKeys, rec.type, written, build)
                                            : Prepare(build());
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    sqlite3_bind_blob(s, 1, record, rec.size, SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, m_current.rowid);
    int i = 3;
    for (const std::string& k : keys)
        sqlite3_bind_blob(s, i++, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    return StepUpdate(s, rec.type, changed);
}

// The current row's image and every key column; `changed` is the rows updated.
int Task::RewriteWhole(const RecordDef& rec, const void* record, const std::vector<std::string>& keys, int& changed)
{
    sqlite3_stmt* s = Statement(Op::UpdateWhole, rec.type, 0, [&rec] {
        std::string sql = "UPDATE " + Table(rec.type) + " SET img=?1";
        int i = 2;
        for (const KeyDef& k : rec.keys)
            sql += "," + Column(k.field) + "=?" + std::to_string(i++);
        return sql + " WHERE id=?" + std::to_string(i);
    });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    sqlite3_bind_blob(s, 1, record, rec.size, SQLITE_STATIC);
    int i = 2;
    for (const std::string& k : keys)
        sqlite3_bind_blob(s, i++, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, i, m_current.rowid);
    return StepUpdate(s, rec.type, changed);
}

int Task::Delete()
{
    if (const int st = CurrentWritable(); st != S_OKAY)
        return st;
    if (EnsureStorageTxn(true) != S_OKAY)
        return S_ERROR;
    const int type = m_current.type;
    sqlite3_stmt* s = Statement(Op::Delete, type, 0, [type] { return "DELETE FROM " + Table(type) + " WHERE id=?1"; });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    sqlite3_bind_int64(s, 1, m_current.rowid);
    if (sqlite3_step(s) != SQLITE_DONE)
        return StorageError("delete from " + Table(m_current.type));
    m_current.valid = false;
    m_current.cached = false;
    return S_OKAY;
}

int Task::RecRead(void* record)
{
    if (!m_db)
        return S_NOTOPEN;
    if (!m_current.valid)
        return S_NOCR;
    const RecordDef* rec = m_schema->record(m_current.type);
    if (!rec || !record)
        return Fail(S_BADARG, "read of the current record");
    if (!m_current.cached)
    {
        if (EnsureStorageTxn(false) != S_OKAY)
            return S_ERROR;
        sqlite3_stmt* s = Statement(Op::Read, rec->type, 0,
                                    [rec] { return "SELECT img FROM " + Table(rec->type) + " WHERE id=?1"; });
        if (!s)
            return S_ERROR;
        StmtScope scope{s};
        sqlite3_bind_int64(s, 1, m_current.rowid);
        const int st = StepRow(s, "read of ", rec->type);
        if (st == S_NOTFOUND)
        {
            m_current.valid = false;
            return S_NOCR;
        }
        if (st != S_OKAY)
            return st;
        m_image.assign(static_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
        m_current.cached = true;
    }
    FillRecord(record, rec->size, m_image.data(), m_image.size());
    return S_OKAY;
}

int Task::RecFirst(int recordType)
{
    if (!m_db)
        return S_NOTOPEN;
    const RecordDef* rec = m_schema->record(recordType);
    if (!rec)
        return Fail(S_BADARG, "first of record type " + std::to_string(recordType));
    if (EnsureStorageTxn(false) != S_OKAY)
        return S_ERROR;
    sqlite3_stmt* s = Statement(Op::First, rec->type, 0,
                                [rec] { return "SELECT id,img FROM " + Table(rec->type) + " ORDER BY id LIMIT 1"; });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    return StepToCurrent(s, rec->type);
}

int Task::RecNext()
{
    if (!m_db)
        return S_NOTOPEN;
    if (m_current.type == 0)
        return S_NOCR;
    const RecordDef* rec = m_schema->record(m_current.type);
    if (EnsureStorageTxn(false) != S_OKAY)
        return S_ERROR;
    sqlite3_stmt* s = Statement(Op::Next, rec->type, 0, [rec] {
        return "SELECT id,img FROM " + Table(rec->type) + " WHERE id>?1 ORDER BY id LIMIT 1";
    });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    sqlite3_bind_int64(s, 1, m_current.rowid);
    return StepToCurrent(s, rec->type);
}

// ---- Keys -----------------------------------------------------------------------------------

const RecordDef* Task::RecordOfKey(int field, const KeyDef** key)
{
    const RecordDef* rec = m_schema->recordOfKey(field, key);
    if (!rec)
        Fail(S_BADARG, "unknown key field " + std::to_string(field));
    return rec;
}

int Task::Navigate(const RecordDef& rec, const KeyDef& key, sqlite3_stmt* s, const std::string* k, int64_t rowid)
{
    if (!s)
        return S_ERROR;
    if (EnsureStorageTxn(false) != S_OKAY)
        return S_ERROR;
    StmtScope scope{s};
    if (k)
    {
        sqlite3_bind_blob(s, 1, k->data(), static_cast<int>(k->size()), SQLITE_STATIC);
        if (sqlite3_bind_parameter_count(s) >= 2)
            sqlite3_bind_int64(s, 2, rowid);
    }
    if (const int st = StepRow(s, "key walk of ", rec.type); st != S_OKAY)
        return st;
    Position& pos = m_positions[key.field];
    pos.rowid = sqlite3_column_int64(s, 0);
    pos.key.assign(static_cast<const char*>(sqlite3_column_blob(s, 1)), sqlite3_column_bytes(s, 1));
    pos.set = true;
    m_current = Current{rec.type, pos.rowid, true, true};
    m_image.assign(static_cast<const char*>(sqlite3_column_blob(s, 2)), sqlite3_column_bytes(s, 2));
    return S_OKAY;
}

int Task::KeyOf(int field, const RecordDef*& rec, const KeyDef*& key)
{
    if (!m_db)
        return S_NOTOPEN;
    rec = RecordOfKey(field, &key);
    return rec ? S_OKAY : S_BADARG;
}

int Task::KeyFind(int field, const void* keyValue)
{
    const RecordDef* rec = nullptr;
    const KeyDef* key = nullptr;
    if (const int st = KeyOf(field, rec, key); st != S_OKAY)
        return st;
    if (!keyValue)
        return S_BADARG;
    const std::string k = EncodeKeyFromValue(*key, keyValue, key->keySize);
    sqlite3_stmt* s = Statement(Op::Find, field, 0, [rec, field] {
        const std::string c = Column(field);
        return "SELECT id," + c + ",img FROM " + Table(rec->type) + " WHERE " + c + "=?1 ORDER BY " + c + ",id LIMIT 1";
    });
    const int st = Navigate(*rec, *key, s, &k, 0);
    if (st == S_NOTFOUND)
    {
        // Between keys: the next step lands on the first greater key, the previous one on the
        // last smaller key.
        Position& pos = m_positions[field];
        pos.key = k;
        pos.rowid = INT64_MIN;
        pos.set = true;
    }
    return st;
}

int Task::KeyFirst(int field)
{
    return KeyEnd(field, true);
}

int Task::KeyLast(int field)
{
    return KeyEnd(field, false);
}

// The first (or last) entry in the order of the key, equal keys in the order they were stored.
int Task::KeyEnd(int field, bool first)
{
    const RecordDef* rec = nullptr;
    const KeyDef* key = nullptr;
    if (const int st = KeyOf(field, rec, key); st != S_OKAY)
        return st;
    sqlite3_stmt* s = Statement(first ? Op::KeyFirst : Op::KeyLast, field, 0, [rec, field, first] {
        const std::string c = Column(field);
        return "SELECT id," + c + ",img FROM " + Table(rec->type) + " ORDER BY " + c +
               (first ? ",id LIMIT 1" : " DESC,id DESC LIMIT 1");
    });
    return Navigate(*rec, *key, s, nullptr, 0);
}

int Task::KeyNext(int field)
{
    return KeyStep(field, true);
}

int Task::KeyPrev(int field)
{
    return KeyStep(field, false);
}

// The next (or previous) entry of an equal key first, then the next (previous) key: each a seek
// on the (key, id) index. One comparison of the pair would let SQLite scan every entry of an
// equal key on each step, and a walk over many equal keys (a download's lines of one second)
// would grow with the square of their number. Without a position the walk starts at the first
// (last) key.
int Task::KeyStep(int field, bool forward)
{
    if (!m_db)
        return S_NOTOPEN;
    auto it = m_positions.find(field);
    if (it == m_positions.end() || !it->second.set)
        return forward ? KeyFirst(field) : KeyLast(field);
    const RecordDef* rec = nullptr;
    const KeyDef* key = nullptr;
    if (const int st = KeyOf(field, rec, key); st != S_OKAY)
        return st;
    const std::string k = it->second.key; // Navigate rewrites the position
    const int64_t rowid = it->second.rowid;
    const auto select = [rec, field] {
        return "SELECT id," + Column(field) + ",img FROM " + Table(rec->type) + " WHERE " + Column(field);
    };
    sqlite3_stmt* equal = Statement(forward ? Op::StepEqualNext : Op::StepEqualPrev, field, 0, [&] {
        return select() + (forward ? "=?1 AND id>?2 ORDER BY id LIMIT 1" : "=?1 AND id<?2 ORDER BY id DESC LIMIT 1");
    });
    const int st = Navigate(*rec, *key, equal, &k, rowid);
    if (st != S_NOTFOUND)
        return st;
    sqlite3_stmt* beyond = Statement(forward ? Op::StepNext : Op::StepPrev, field, 0, [&] {
        const std::string c = Column(field);
        return select() + (forward ? ">?1 ORDER BY " + c + ",id LIMIT 1" : "<?1 ORDER BY " + c + " DESC,id DESC LIMIT 1");
    });
    return Navigate(*rec, *key, beyond, &k, 0);
}

int Task::KeyWalkBack(int field, void* record, const std::function<bool()>& visit)
{
    const RecordDef* rec = nullptr;
    const KeyDef* key = nullptr;
    if (const int st = KeyOf(field, rec, key); st != S_OKAY)
        return st;
    if (!record || !visit)
        return Fail(S_BADARG, "backward walk of key " + std::to_string(field));
    if (EnsureStorageTxn(false) != S_OKAY)
        return S_ERROR;
    sqlite3_stmt* s = Statement(Op::WalkBack, field, 0, [rec, field] {
        return "SELECT img FROM " + Table(rec->type) + " ORDER BY " + Column(field) + " DESC,id DESC";
    });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    for (;;)
    {
        if (const int st = StepRow(s, "key walk of ", rec->type); st != S_OKAY)
            return st;
        FillRecord(record, rec->size, sqlite3_column_blob(s, 0), size_t(sqlite3_column_bytes(s, 0)));
        if (!visit())
            return S_OKAY;
    }
}

int Task::KeyWalk(int field, const void* keyValue, WalkFrom from, void* record, const std::function<bool()>& visit)
{
    const RecordDef* rec = nullptr;
    const KeyDef* key = nullptr;
    if (const int st = KeyOf(field, rec, key); st != S_OKAY)
        return st;
    if (!keyValue || !record || !visit)
        return Fail(S_BADARG, "forward walk of key " + std::to_string(field));
    if (EnsureStorageTxn(false) != S_OKAY)
        return S_ERROR;
    const std::string k = EncodeKeyFromValue(*key, keyValue, key->keySize);
    const Op op = from == WalkFrom::Equal ? Op::WalkEqual : from == WalkFrom::Before ? Op::WalkBefore : Op::WalkAtOrAfter;
    sqlite3_stmt* s = Statement(op, field, 0, [rec, field, from] {
        const std::string c = Column(field);
        const char* range = from == WalkFrom::Equal    ? "=?1 ORDER BY "
                            : from == WalkFrom::Before ? "<?1 ORDER BY "
                                                       : ">=?1 ORDER BY ";
        const std::string order = from == WalkFrom::Before ? c + " DESC,id DESC" : c + ",id";
        return "SELECT " + c + ",img FROM " + Table(rec->type) + " WHERE " + c + range + order;
    });
    if (!s)
        return S_ERROR;
    StmtScope scope{s};
    sqlite3_bind_blob(s, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    // After the value's position: its first equal entry, when there is one, is passed over.
    bool first = from == WalkFrom::After;
    for (;;)
    {
        if (const int st = StepRow(s, "key walk of ", rec->type); st != S_OKAY)
            return st;
        if (first)
        {
            first = false;
            if (static_cast<size_t>(sqlite3_column_bytes(s, 0)) == k.size() &&
                std::memcmp(sqlite3_column_blob(s, 0), k.data(), k.size()) == 0)
                continue;
        }
        FillRecord(record, rec->size, sqlite3_column_blob(s, 1), size_t(sqlite3_column_bytes(s, 1)));
        if (!visit())
            return S_OKAY;
    }
}

uint64_t Task::ChangeMark()
{
    if (!m_db || m_storageTxn)
        return 0;
    sqlite3_stmt* s = Prepare("PRAGMA data_version");
    if (!s)
        return 0;
    StmtScope scope{s};
    if (sqlite3_step(s) != SQLITE_ROW)
        return 0;
    const auto version = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
    const auto own = static_cast<uint64_t>(sqlite3_total_changes64(m_db));
    const uint64_t mark = version << 32 ^ own;
    return mark == 0 ? 1 : mark;
}

// ---- Files ----------------------------------------------------------------------------------

int Task::InitFile(int fileNumber)
{
    if (!m_db)
        return S_NOTOPEN;
    if (fileNumber < 0 || fileNumber >= m_schema->fileCount)
        return Fail(S_BADARG, "initialise of file " + std::to_string(fileNumber));
    auto it = m_schema->dataFiles.find(fileNumber);
    if (it == m_schema->dataFiles.end())
        return S_OKAY; // a key file: emptied with its data file
    if (EnsureStorageTxn(true) != S_OKAY)
        return S_ERROR;
    if (Exec(("DELETE FROM " + Table(it->second)).c_str()) != S_OKAY)
        return S_ERROR;
    if (m_current.type == it->second)
        m_current.valid = false;
    return S_OKAY;
}

int Task::Initialize()
{
    if (!m_db)
        return S_NOTOPEN;
    if (EnsureStorageTxn(true) != S_OKAY)
        return S_ERROR;
    for (const RecordDef& r : m_schema->records)
        if (Exec(("DELETE FROM " + Table(r.type)).c_str()) != S_OKAY)
            return S_ERROR;
    m_current.valid = false;
    return S_OKAY;
}

std::string Task::IntegrityCheck()
{
    if (!m_db)
        return "not open";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA integrity_check", -1, &s, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(m_db);
    std::string result = "no answer";
    if (sqlite3_step(s) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return result;
}

} // namespace kz::recordstore
