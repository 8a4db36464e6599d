// Reading and checking a database file without changing it or anything beside it (FileCheck.h).
#include "platform/recordstore/FileCheck.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include <sys/stat.h>

namespace kz::recordstore
{

namespace
{

// ---- The file layer of a read at rest ---------------------------------------------------------
//
// SQLite's own file layer underneath, with every call that would make, write or delete a file
// refused, and the log's index answered as "present but not to be trusted": SQLite then reads the
// log into memory (its recovery of a log without an index) and never opens the -shm file.

constexpr const char* kReadVfsName = "kz-read-at-rest";

sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_readVfs{};

struct ReadFile
{
    sqlite3_file base;
    sqlite3_file* real; // SQLite's own file, in the bytes right after this one
};

sqlite3_file* Real(sqlite3_file* f)
{
    return reinterpret_cast<ReadFile*>(f)->real;
}

int FileClose(sqlite3_file* f)
{
    sqlite3_file* r = Real(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int FileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int FileWrite(sqlite3_file*, const void*, int, sqlite3_int64)
{
    return SQLITE_READONLY;
}
int FileTruncate(sqlite3_file*, sqlite3_int64)
{
    return SQLITE_READONLY;
}
int FileSync(sqlite3_file*, int)
{
    return SQLITE_OK; // nothing was written
}
int FileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int FileLock(sqlite3_file* f, int level)
{
    return Real(f)->pMethods->xLock(Real(f), level);
}
int FileUnlock(sqlite3_file* f, int level)
{
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int FileCheckReserved(sqlite3_file* f, int* out)
{
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg)
{
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int FileSectorSize(sqlite3_file* f)
{
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int FileDeviceCharacteristics(sqlite3_file* f)
{
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
// The index cannot be trusted: SQLite reads the log into memory instead.
int ShmMap(sqlite3_file*, int, int, int, void volatile** page)
{
    *page = nullptr;
    return SQLITE_READONLY_CANTINIT;
}
// Nothing else shares the memory the log is read into (a read at rest runs while no connection
// of this process has the file open, and no other program writes it).
int ShmLock(sqlite3_file*, int, int, int)
{
    return SQLITE_OK;
}
void ShmBarrier(sqlite3_file*)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}
int ShmUnmap(sqlite3_file*, int)
{
    return SQLITE_OK;
}

const sqlite3_io_methods kReadMethods = {
    2,
    FileClose,
    FileRead,
    FileWrite,
    FileTruncate,
    FileSync,
    FileSize,
    FileLock,
    FileUnlock,
    FileCheckReserved,
    FileControl,
    FileSectorSize,
    FileDeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    nullptr,
    nullptr,
};

// Only the database file and its log, for reading; never made, never a journal or temporary file.
int VfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* f = reinterpret_cast<ReadFile*>(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    std::memset(f->real, 0, static_cast<size_t>(g_base->szOsFile));
    if (!name || !(flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)))
        return SQLITE_CANTOPEN;
    flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_DELETEONCLOSE);
    flags |= SQLITE_OPEN_READONLY;
    const int rc = g_base->xOpen(g_base, name, f->real, flags, outFlags);
    if (rc == SQLITE_OK)
        f->base.pMethods = &kReadMethods;
    else if (f->real->pMethods)
        f->real->pMethods->xClose(f->real);
    return rc;
}
int VfsDelete(sqlite3_vfs*, const char*, int)
{
    return SQLITE_IOERR_DELETE;
}
int VfsAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_base->xAccess(g_base, name, flags, out);
}
int VfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return g_base->xFullPathname(g_base, name, n, out);
}
void* VfsDlOpen(sqlite3_vfs*, const char* name)
{
    return g_base->xDlOpen(g_base, name);
}
void VfsDlError(sqlite3_vfs*, int n, char* out)
{
    g_base->xDlError(g_base, n, out);
}
void (*VfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return g_base->xDlSym(g_base, handle, symbol);
}
void VfsDlClose(sqlite3_vfs*, void* handle)
{
    g_base->xDlClose(g_base, handle);
}
int VfsRandomness(sqlite3_vfs*, int n, char* out)
{
    return g_base->xRandomness(g_base, n, out);
}
int VfsSleep(sqlite3_vfs*, int micro)
{
    return g_base->xSleep(g_base, micro);
}
int VfsCurrentTime(sqlite3_vfs*, double* out)
{
    return g_base->xCurrentTime(g_base, out);
}
int VfsGetLastError(sqlite3_vfs*, int n, char* out)
{
    return g_base->xGetLastError ? g_base->xGetLastError(g_base, n, out) : 0;
}

// The file layer, registered once (not as the default).
bool ReadVfsReady()
{
    static const bool ready = [] {
        if (sqlite3_initialize() != SQLITE_OK)
            return false;
        g_base = sqlite3_vfs_find(nullptr);
        if (!g_base)
            return false;
        g_readVfs.iVersion = 1;
        g_readVfs.szOsFile = static_cast<int>(sizeof(ReadFile)) + g_base->szOsFile;
        g_readVfs.mxPathname = g_base->mxPathname;
        g_readVfs.zName = kReadVfsName;
        g_readVfs.xOpen = VfsOpen;
        g_readVfs.xDelete = VfsDelete;
        g_readVfs.xAccess = VfsAccess;
        g_readVfs.xFullPathname = VfsFullPathname;
        g_readVfs.xDlOpen = VfsDlOpen;
        g_readVfs.xDlError = VfsDlError;
        g_readVfs.xDlSym = VfsDlSym;
        g_readVfs.xDlClose = VfsDlClose;
        g_readVfs.xRandomness = VfsRandomness;
        g_readVfs.xSleep = VfsSleep;
        g_readVfs.xCurrentTime = VfsCurrentTime;
        g_readVfs.xGetLastError = VfsGetLastError;
        return sqlite3_vfs_register(&g_readVfs, 0) == SQLITE_OK;
    }();
    return ready;
}

// ---- The process's connections to each file ---------------------------------------------------

std::mutex g_openMutex;
std::map<std::string, int> g_openCount; // guarded by g_openMutex

std::mutex g_failMutex;
std::string g_failText; // guarded by g_failMutex

std::string LockNameOf(const std::string& path)
{
    std::error_code ec;
    std::string name = std::filesystem::weakly_canonical(std::filesystem::path(path), ec).string();
    return ec ? path : name;
}

bool RegularFile(const std::string& path, bool nonEmpty)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (!nonEmpty || st.st_size > 0);
}

// A file name as an SQLite URI path: the characters a URI gives a meaning to are escaped.
std::string UriPath(const std::string& path)
{
    std::string out = "file:";
    for (const char c : path)
    {
        if (c == '%' || c == '?' || c == '#')
        {
            static const char hex[] = "0123456789abcdef";
            out += '%';
            out += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            out += hex[static_cast<unsigned char>(c) & 0xF];
        }
        else
            out += c;
    }
    return out;
}

bool DamageCode(int code)
{
    return (code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB;
}

// Opens `path` for reading as FileCheck.h says; `live` whether a connection of this process has
// it open (the caller holds g_openMutex for a read at rest for as long as it reads). On failure
// `error` says why and `code` is SQLite's code.
sqlite3* OpenReader(const std::string& path, bool live, std::string& error, int& code)
{
    code = SQLITE_OK;
    sqlite3* db = nullptr;
    int rc;
    if (live)
    {
        rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    }
    else if (!ReadVfsReady())
    {
        error = "the file layer for reading could not be set up";
        code = SQLITE_ERROR;
        return nullptr;
    }
    else
    {
        // Without a log (or with an empty one) the file alone is the database.
        const std::string uri = UriPath(path) + (RegularFile(path + "-wal", true) ? "?mode=ro" : "?immutable=1");
        rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                             kReadVfsName);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
    {
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close(db);
        return nullptr;
    }
    // A writer of the program holding the log's index for its own copy-back makes a read wait.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

FileCheck Check(sqlite3* db, CheckDepth depth, const std::atomic<bool>* stop)
{
    FileCheck out;
    {
        std::lock_guard lock(g_failMutex);
        if (!g_failText.empty())
        {
            out.text = g_failText;
            return out;
        }
    }
    if (stop)
        sqlite3_progress_handler(
            db, 1000, [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
            const_cast<std::atomic<bool>*>(stop));
    // The first finding is enough to name the damage; the check ends there.
    const char* sql = depth == CheckDepth::Quick ? "PRAGMA quick_check(1)" : "PRAGMA integrity_check(1)";
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc == SQLITE_OK)
    {
        rc = sqlite3_step(s);
        const char* first = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : nullptr;
        if (first && std::strcmp(first, "ok") == 0)
            out.outcome = FileCheck::Outcome::Whole;
        else if (first)
        {
            out.outcome = FileCheck::Outcome::Damaged;
            out.text = sqlite3_errstr(SQLITE_CORRUPT);
            out.found = first;
        }
    }
    if (rc != SQLITE_OK && rc != SQLITE_ROW)
    {
        const int code = sqlite3_extended_errcode(db);
        out.text = (code & 0xFF) == SQLITE_INTERRUPT ? std::string("the check was stopped") : sqlite3_errmsg(db);
        if (DamageCode(code))
            out.outcome = FileCheck::Outcome::Damaged;
    }
    sqlite3_finalize(s);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return out;
}

FileCheck CheckAtRest(const std::string& path, CheckDepth depth, const std::atomic<bool>* stop)
{
    std::string error;
    int code = SQLITE_OK;
    sqlite3* db = OpenReader(path, false, error, code);
    if (!db)
    {
        FileCheck out;
        // A file that is not a database at all may already fail at its open.
        out.outcome = DamageCode(code) ? FileCheck::Outcome::Damaged : FileCheck::Outcome::NotChecked;
        out.text = error;
        return out;
    }
    FileCheck out = Check(db, depth, stop);
    sqlite3_close(db);
    return out;
}

} // namespace

struct FileReader::Held
{
    std::string lockName;
    bool live = false;
    std::unique_lock<std::mutex> atRest; // held while a read at rest lasts
};

FileReader::FileReader(const std::string& path) : m_held(new Held)
{
    m_held->lockName = LockNameOf(path);
    if (!RegularFile(path, false))
    {
        m_error = "the file does not exist";
        return;
    }
    std::unique_lock lock(g_openMutex);
    auto it = g_openCount.find(m_held->lockName);
    m_held->live = it != g_openCount.end() && it->second > 0;
    if (m_held->live)
    {
        ++it->second;
        lock.unlock();
    }
    else
        m_held->atRest = std::move(lock);
    m_db = OpenReader(path, m_held->live, m_error, m_code);
}

FileReader::~FileReader()
{
    sqlite3_close(m_db);
    if (m_held->live)
        filecheck_detail::UncountConnection(m_held->lockName);
    delete m_held;
}

FileCheck CheckDatabaseFile(const std::string& path, CheckDepth depth, const std::atomic<bool>* stop)
{
    FileReader reader(path);
    if (!reader.Db())
    {
        FileCheck out;
        out.outcome = DamageCode(reader.m_code) ? FileCheck::Outcome::Damaged : FileCheck::Outcome::NotChecked;
        out.text = reader.Error();
        return out;
    }
    return Check(reader.Db(), depth, stop);
}

void FailChecks(const std::string& text)
{
    std::lock_guard lock(g_failMutex);
    g_failText = text;
}

namespace filecheck_detail
{

FileCheck CountConnection(const std::string& lockName, const std::string& path)
{
    std::lock_guard lock(g_openMutex);
    int& opened = g_openCount[lockName];
    FileCheck check;
    check.outcome = FileCheck::Outcome::Whole;
    if (opened == 0 && RegularFile(path, true))
        check = CheckAtRest(path, CheckDepth::Quick, nullptr);
    if (check.outcome == FileCheck::Outcome::Whole)
        ++opened;
    else if (opened == 0)
        g_openCount.erase(lockName);
    return check;
}

void UncountConnection(const std::string& lockName)
{
    std::lock_guard lock(g_openMutex);
    if (auto it = g_openCount.find(lockName); it != g_openCount.end() && --it->second <= 0)
        g_openCount.erase(it);
}

} // namespace filecheck_detail

} // namespace kz::recordstore
