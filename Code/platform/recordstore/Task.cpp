// The record store's task: its life, the faults it names, opening a database file, its tables
// and key columns, and closing. Transactions and locks are in TaskTransactions.cpp, records and
// keys in TaskRecords.cpp.
#include "platform/recordstore/Task.h"

#include "platform/recordstore/FileCheck.h"
#include "platform/recordstore/LockManager.h"
#include "platform/recordstore/TaskShared.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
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

#include <cstdlib>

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

// Makes the folders of `dir` that are missing, for their owner alone: the databases hold orders,
// trades and clients.
void MakeFolders(const std::filesystem::path& dir)
{
    std::filesystem::path made;
    for (const auto& part : dir)
    {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

// The file and the files SQLite keeps beside it readable and writable by their owner alone: a
// missing file is made so before SQLite makes it (SQLite gives its log and index the file's
// mode), and one an earlier version left open to others is closed.
void MakePrivate(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        ::close(fd);
        return;
    }
    for (const std::string& f : {path, path + "-wal", path + "-shm", path + "-journal"})
    {
        struct stat st{};
        if (::stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077))
            ::chmod(f.c_str(), st.st_mode & 0700);
    }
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

} // namespace

namespace taskdetail
{
bool InjectedFailure()
{
    int n = g_failWriteAfter.load();
    while (n > 0)
        if (g_failWriteAfter.compare_exchange_weak(n, n - 1))
            return n == 1;
    return false;
}
} // namespace taskdetail
using namespace taskdetail;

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

int Task::Exec(const char* sql)
{
    FlushPending();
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

void Task::Uncount()
{
    if (!m_counted)
        return;
    m_counted = false;
    filecheck_detail::UncountConnection(m_lockName);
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
        MakeFolders(p.parent_path());
    m_lockName = std::filesystem::weakly_canonical(p, ec).string();
    if (ec)
        m_lockName = path;
    // SQLite's memory statistics take one process-wide lock at every allocation of every
    // connection: the threads that write and read at once would queue on it. Only possible before
    // SQLite's first use in the process; later it is refused and changes nothing.
    static const bool noMemoryStatistics = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
    (void)noMemoryStatistics;
    // SQLite opens a file it cannot open for writing for reading instead, without a word: every
    // later write would fail. Such an open is refused below.
    const bool readOnly = ForcedReadOnly(path);
    const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX
                               : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    {
        // A damaged file is refused before a connection that writes touches it, checked once while
        // this process has it open: by the first connection to it (FileCheck.h). A file that
        // cannot be checked is not used either: whatever stopped the check may hide damage.
        const FileCheck check = filecheck_detail::CountConnection(m_lockName, path);
        if (check.outcome == FileCheck::Outcome::Damaged)
        {
            m_fault = MakeFault(Fault::Kind::Damaged, path, check.text);
            return Fail(S_ERROR, "open " + path + ": " + check.text +
                                     (check.found.empty() ? std::string() : " (" + check.found + ")"));
        }
        if (check.outcome == FileCheck::Outcome::NotChecked)
        {
            m_fault.kind = Fault::Kind::CannotOpen;
            m_fault.path = path;
            m_fault.reason = "cannot be checked before it is used (" + check.text + ")";
            return Fail(S_ERROR, "open " + path + ": not checked (" + check.text + ")");
        }
        m_counted = true;
    }
    if (!readOnly)
        MakePrivate(path);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK)
    {
        Uncount();
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        const Fault::Kind kind = KindOf(db ? sqlite3_extended_errcode(db) : rc, db ? sqlite3_system_errno(db) : 0);
        m_fault = MakeFault(kind == Fault::Kind::None ? Fault::Kind::CannotOpen : kind, path, message);
        sqlite3_close(db);
        return Fail(S_ERROR, "open " + path + ": " + message);
    }
    m_db = db;
    m_schema = schema;
    m_path = path;
    m_lockDb = LockManager::Instance().Database(m_lockName);
    m_storageWaiters = &LockManager::Instance().StorageWaiters(m_lockDb);
    const auto refuse = [this, &path](const std::string& text) {
        if (m_fault.kind == Fault::Kind::None)
            m_fault = MakeFault(Fault::Kind::CannotOpen, path, text);
        for (auto& [sql, stmt] : m_statements)
            sqlite3_finalize(stmt);
        m_statements.clear();
        m_byOp.clear();
        std::fill(std::begin(m_txnStatements), std::end(m_txnStatements), nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
        m_schema = nullptr;
        m_path.clear();
        Uncount();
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

// Copies the whole log back into the file and empties it, unless another connection reads or
// writes it just now: the last connection to close removes the log, but a close that is not the
// last (or a copier's connection closing after the last) would leave it at its full length on
// the disk. Never waits: a reader or writer elsewhere leaves the log as it is.
void Task::FoldLogBack()
{
    sqlite3_busy_timeout(m_db, 0);
    sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

int Task::Close()
{
    if (!m_db)
        return S_OKAY;
    // A group closed between transactions keeps what it holds; a transaction cut off half-way
    // is taken back whole, with the rest of its group.
    if (m_storageTxn && m_group && !TxnHasWrites())
        CommitStorage();
    DropPending();
    if (m_storageTxn)
        Exec("ROLLBACK");
    m_storageTxn = false;
    m_writeBehind = false;
    m_txnOpen = false;
    m_group = false;
    m_savepoint = false;
    m_txnWrites = 0;
    m_undo = Undo{};
    m_groupPending = 0;
    m_lookUps.clear();
    m_finds.clear();
    m_lookUpVersion = -1;
    m_cacheKiB = 0;
    m_checkpointPages = 0;
    FreeAllLocks();
    for (auto& [sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    m_statements.clear();
    m_byOp.clear();
    std::fill(std::begin(m_txnStatements), std::end(m_txnStatements), nullptr);
    FoldLogBack();
    const int rc = sqlite3_close(m_db);
    m_db = nullptr;
    m_schema = nullptr;
    Uncount();
    m_positions.clear();
    m_current = Current{};
    return rc == SQLITE_OK ? S_OKAY : S_ERROR;
}

} // namespace kz::recordstore
