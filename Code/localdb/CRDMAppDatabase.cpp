#include "localdb/CRDMAppDatabase.h"

#include "localdb/LdbHooks.h"
#include "localdb/LdbSchemas.h"
#include "localdb/LdbSecurityChanges.h"
#include "localdb/ldb_records.h"
#include "localdb/LdbStoreFaults.h"
#include "platform/recordstore/Task.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>

using kz::recordstore::Task;

namespace
{
std::mutex g_folderMutex;
std::string g_folder;

// The store's own status of each thread's last call: the folded answer hides a refused unique
// key or a storage fault from the few callers whose result must tell them apart.
thread_local int t_lastStatus = 0;

int16_t Fold(int status)
{
    t_lastStatus = status;
    return status == 0 ? 0 : 1;
}

// A call without an open task.
int16_t NoTask()
{
    t_lastStatus = kz::recordstore::S_NOTOPEN;
    return 1;
}

// "Local database <file> is damaged (file is not a database)."
std::string FaultText(const kz::recordstore::Fault& fault)
{
    return "Local database " + fault.path + " " + fault.reason + ".";
}

Task* TaskOf(DBSLOT* slot)
{
    return slot ? slot->task : nullptr;
}

// A refusal that leaves the thread's last status as it was (the transaction and group calls).
int16_t Refused()
{
    return 1;
}

// One call on the slot's task, its status folded; `absent` answers when the slot has no task.
template <class Call>
int16_t OnTask(DBSLOT* slot, Call call, int16_t (*absent)() = NoTask)
{
    Task* t = TaskOf(slot);
    return t ? Fold(call(*t)) : absent();
}

// Moves the task's position with `move` (a status, 0 moved) and reads the record it reaches.
template <class Move>
int16_t MoveRead(DBSLOT* slot, void* buffer, Move move)
{
    Task* t = TaskOf(slot);
    if (!t)
        return NoTask();
    if (const int st = move(*t); st != 0)
        return Fold(st);
    return Fold(t->RecRead(buffer));
}

// Finds the key's entry for `key`, then takes one `step` (KeyNext or KeyPrev) from there: only
// where the value is missing, or (`past`) also from the value's own entry. Another fault of the
// find is its answer.
int FindThenStep(Task& t, int field, const void* key, int (Task::*step)(int), bool past)
{
    const int st = t.KeyFind(field, key);
    if (st == kz::recordstore::S_NOTFOUND || (past && st == 0))
        return (t.*step)(field);
    return st;
}

// The lock-all sets report any refusal (not only the last lock's) and give back what they took.
template <size_t N>
int16_t LockSet(CRDMAppDatabase& db, const int (&set)[N], DBSLOT* slot)
{
    for (size_t i = 0; i < N; ++i)
        if (db.RecLock(set[i], 0, "w", slot) != 0)
        {
            for (size_t j = 0; j < i; ++j)
                db.RecFree(set[j], 0, slot);
            return 1;
        }
    return 0;
}

template <size_t N>
int16_t FreeSet(CRDMAppDatabase& db, const int (&set)[N], DBSLOT* slot)
{
    int16_t r = 0;
    for (int rt : set)
        r |= db.RecFree(rt, 0, slot);
    return r;
}
} // namespace

const int CRDMAppDatabase::kCommonSet[19] = {10002, 10001, 10003, 10004, 10005, 10006, 10007, 10008, 10010, 10016,
                                             10000, 10009, 10011, 10012, 10013, 10014, 10015, 10018, 10017};
const int CRDMAppDatabase::kIdvSet[23] = {10007, 10008, 10006, 10009, 10000, 10021, 10020, 10019,
                                          10001, 10002, 10003, 10004, 10005, 10010, 10011, 10012,
                                          10013, 10014, 10015, 10016, 10017, 10018, 10022};

CRDMAppDatabase::CRDMAppDatabase() = default;

CRDMAppDatabase::~CRDMAppDatabase() = default;

int CRDMAppDatabase::LastStatus()
{
    return t_lastStatus;
}

void CRDMAppDatabase::RDMErrHandler(int32_t, const char* text)
{
    LdbWriteAppLog(text ? text : "");
}

int16_t CRDMAppDatabase::TfsInit(const char* folder)
{
    // No file server: the folder is only remembered (and made) so that databases opened
    // without an explicit folder are found there.
    std::lock_guard lock(g_folderMutex);
    g_folder = folder ? folder : "";
    return 0;
}

int16_t CRDMAppDatabase::TfsTerm()
{
    return 0;
}

std::string CRDMAppDatabase::DatabaseFolder()
{
    std::lock_guard lock(g_folderMutex);
    return g_folder;
}

int16_t CRDMAppDatabase::OpenTask(DBSLOT* slot)
{
    if (!slot)
        return 1;
    delete slot->task;
    slot->task = new Task();
    slot->task->SetErrorHandler([](int status, const std::string& text) { RDMErrHandler(status, text.c_str()); });
    slot->task->SetFaultHandler(
        [](const kz::recordstore::Fault& fault) { LdbReportStoreFault(fault.path, FaultText(fault)); });
    return 0;
}

int16_t CRDMAppDatabase::Open(const char* path, const char* dbName, const char* mode, DBSLOT* slot)
{
    Task* t = TaskOf(slot);
    if (!t || !dbName || !*dbName)
        return 1;
    std::string folder = FolderFor(path);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string name(dbName);
    // The common schema serves the common database and its temporary restore copy.
    const bool common = name.find("ComKovaZoraDB") != std::string::npos;
    const auto& schema = common ? ldb::CommonSchema() : ldb::IndividualSchema();
    if (t->Open(folder + name + "/" + name + ".db", &schema) != 0)
    {
        const kz::recordstore::Fault& fault = t->LastFault();
        const bool known = fault.kind != kz::recordstore::Fault::Kind::None;
        LdbNoteOpenFault(fault.path, known ? FaultText(fault) : std::string(),
                         fault.kind == kz::recordstore::Fault::Kind::Damaged);
        return 1;
    }
    LdbNoteOpenSucceeded();
    ldb::NoteSecurityRecordsReplaced();
    // The unconfirmed orders and the order sequence numbers of the individual database: a
    // commit that writes them waits for the disk, so a power loss never takes back one that was
    // used. Everything else keeps the faster setting: the next logon or download asks again for
    // what a power loss took back.
    if (!common)
        t->SetDurableTypes({ldb::LDB_UNCONF_ORDER});
    return 0;
}

std::string CRDMAppDatabase::FolderFor(const char* path) const
{
    if (path && *path)
        return path;
    std::lock_guard lock(m_folderMutex);
    return m_fileFolder.empty() ? DatabaseFolder() : m_fileFolder;
}

int16_t CRDMAppDatabase::IOpen(const char* path, const char* dbName, const char* mode, DBSLOT* slot)
{
    Task* t = TaskOf(slot);
    if (!t)
        return NoTask();
    if (t->IsOpen())
        return 1;
    return Open(path, dbName, mode, slot);
}

int16_t CRDMAppDatabase::Close(DBSLOT* slot)
{
    ldb::NoteSecurityRecordsReplaced();
    return OnTask(slot, [&](Task& t) { return t.Close(); });
}

int16_t CRDMAppDatabase::CloseAll(DBSLOT* slot)
{
    Task* t = TaskOf(slot);
    if (!t)
        return NoTask();
    ldb::NoteSecurityRecordsReplaced();
    const int16_t closed = Fold(t->Close());
    return CloseTask(slot) == 0 ? closed : 1;
}

int16_t CRDMAppDatabase::DbdPath(const char* path, DBSLOT* slot)
{
    return TaskOf(slot) && path ? 0 : 1;
}

int16_t CRDMAppDatabase::DbfPath(const char* path, DBSLOT* slot)
{
    if (!TaskOf(slot) || !path)
        return 1;
    std::lock_guard lock(m_folderMutex);
    m_fileFolder = path;
    return 0;
}

int16_t CRDMAppDatabase::DbNum(const char* dbName, DBSLOT* slot)
{
    Task* t = TaskOf(slot);
    if (!t || !t->IsOpen() || !dbName || !*dbName)
        return -1;
    // The file is <folder>/<name>/<name>.db.
    const std::string& path = t->Path();
    const size_t slash = path.find_last_of('/');
    const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return file == std::string(dbName) + ".db" ? 0 : -1;
}

int16_t CRDMAppDatabase::DbTaf(const char* taf, DBSLOT* slot)
{
    return TaskOf(slot) && taf ? 0 : 1;
}

int16_t CRDMAppDatabase::DbUserId(const char* userId, DBSLOT* slot)
{
    if (!TaskOf(slot) || !userId)
        return 1;
    const size_t n = std::strlen(userId);
    return n >= 1 && n <= 15 ? 0 : 1;
}

int16_t CRDMAppDatabase::SetDb(int16_t dbNumber, DBSLOT* slot)
{
    Task* t = TaskOf(slot);
    if (!t)
        return NoTask();
    return dbNumber == 0 && t->IsOpen() ? 0 : 1;
}

int16_t CRDMAppDatabase::SetFiles(int16_t files, DBSLOT* slot)
{
    return TaskOf(slot) && files > 0 ? 0 : 1;
}

int16_t CRDMAppDatabase::SetPages(int16_t dataPages, int16_t keyPages, DBSLOT* slot)
{
    return TaskOf(slot) && dataPages > 0 && keyPages > 0 ? 0 : 1;
}

namespace
{
// The record type whose table holds a key field's entries, or 0.
int TypeOfKey(Task* t, int field)
{
    const kz::recordstore::Schema* schema = t ? t->GetSchema() : nullptr;
    const kz::recordstore::KeyDef* key = nullptr;
    const kz::recordstore::RecordDef* record = schema ? schema->recordOfKey(field, &key) : nullptr;
    return record ? record->type : 0;
}
} // namespace

int16_t CRDMAppDatabase::KeyLock(int16_t dbNumber, int field, const char* mode, DBSLOT* slot)
{
    const int type = TypeOfKey(TaskOf(slot), field);
    return type ? RecLock(type, dbNumber, mode, slot) : 1;
}

int16_t CRDMAppDatabase::KeyFree(int16_t dbNumber, int field, DBSLOT* slot)
{
    const int type = TypeOfKey(TaskOf(slot), field);
    return type ? RecFree(type, dbNumber, slot) : 1;
}

int16_t CRDMAppDatabase::KeyFreeAll(DBSLOT*)
{
    return 0;
}

int16_t CRDMAppDatabase::IClose(int16_t, DBSLOT* slot)
{
    ldb::NoteSecurityRecordsReplaced();
    return OnTask(slot, [&](Task& t) { return t.Close(); });
}

int16_t CRDMAppDatabase::CloseTask(DBSLOT* slot)
{
    if (!slot || !slot->task)
        return 1;
    delete slot->task;
    slot->task = nullptr;
    return 0;
}

int16_t CRDMAppDatabase::TrBegin(DBSLOT* slot)
{
    // Atomic: threads sharing this object never repeat a transaction name.
    const long n = ++m_txnCounter;
    // Every stored message begins one: no formatting.
    char name[32] = "txn# ";
    *std::to_chars(name + 5, name + sizeof name - 1, n).ptr = '\0';
    return OnTask(slot, [&](Task& t) { return t.TrBegin(name); }, Refused);
}

namespace {
// After a commit or a release of `t`: a security write of it that is now committed moves the
// count that readers keeping security fields watch.
template <class Status>
Status NoteCommitted(Task& t, Status result)
{
    ldb::NoteWriterCommitted(&t, t.InTransaction() || t.InGroup());
    return result;
}

// After a write of `t` outside any transaction or group: it is committed as it is made, and a
// security write lock of `t` still held means it may have been a security record.
template <class Status>
Status NoteWritten(Task& t, Status result)
{
    if (!t.InTransaction() && !t.InGroup())
        ldb::NoteWriterCommitted(&t, true);
    return result;
}
} // namespace

int16_t CRDMAppDatabase::TrEnd(DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return NoteCommitted(t, t.TrEnd()); }, Refused);
}

int16_t CRDMAppDatabase::TrAbort(DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return t.TrAbort(); }, Refused);
}

int16_t CRDMAppDatabase::GroupBegin(DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return t.BeginGroup(); }, Refused);
}

int16_t CRDMAppDatabase::StreamStorage(DBSLOT* slot, int cacheKiB, int checkpointPages)
{
    return OnTask(slot, [&](Task& t) { return t.SetStreamStorage(cacheKiB, checkpointPages); }, Refused);
}

int16_t CRDMAppDatabase::GroupCommit(DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return NoteCommitted(t, t.CommitGroup()); }, Refused);
}

int16_t CRDMAppDatabase::GroupEnd(DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return NoteCommitted(t, t.EndGroup()); }, Refused);
}

int16_t CRDMAppDatabase::RecLock(int recordType, int16_t, const char* mode, DBSLOT* slot)
{
    Task* t = TaskOf(slot);
    if (!t || !mode || std::strlen(mode) != 1)
        return 1;
    if (recordType == ldb::LDB_SECURITY && mode[0] != 'r')
        ldb::NoteSecurityWriteLock(t);
    return Fold(t->RecLock(recordType, mode[0]));
}

int16_t CRDMAppDatabase::RecFree(int recordType, int16_t, DBSLOT* slot)
{
    if (recordType == ldb::LDB_SECURITY)
        return OnTask(slot, [&](Task& t) { return NoteCommitted(t, t.RecFree(recordType)); });
    return OnTask(slot, [&](Task& t) { return t.RecFree(recordType); });
}

int16_t CRDMAppDatabase::LockAllCom(DBSLOT* slot)
{
    return LockSet(*this, kCommonSet, slot);
}

int16_t CRDMAppDatabase::LockAllIdv(DBSLOT* slot)
{
    return LockSet(*this, kIdvSet, slot);
}

int16_t CRDMAppDatabase::FreeAllCom(DBSLOT* slot)
{
    return FreeSet(*this, kCommonSet, slot);
}

int16_t CRDMAppDatabase::FreeAllIdv(DBSLOT* slot)
{
    return FreeSet(*this, kIdvSet, slot);
}

int16_t CRDMAppDatabase::FillNew(int recordType, int16_t, const void* buffer, DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return NoteWritten(t, t.FillNew(recordType, buffer)); });
}

int16_t CRDMAppDatabase::RecWrite(int16_t, const void* buffer, DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return NoteWritten(t, t.RecWrite(buffer)); });
}

int16_t CRDMAppDatabase::Delete(int16_t, DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return NoteWritten(t, t.Delete()); });
}

int16_t CRDMAppDatabase::RecRead(int, int16_t, void* buffer, DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return t.RecRead(buffer); });
}

int16_t CRDMAppDatabase::RecFrstRead(int recordType, int16_t, void* buffer, DBSLOT* slot)
{
    return MoveRead(slot, buffer, [&](Task& t) { return t.RecFirst(recordType); });
}

int16_t CRDMAppDatabase::RecNextRead(int16_t, void* buffer, DBSLOT* slot)
{
    return MoveRead(slot, buffer, [&](Task& t) { return t.RecNext(); });
}

int16_t CRDMAppDatabase::KeyFind(int16_t, int field, const void* key, DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return t.KeyFind(field, key); });
}

int16_t CRDMAppDatabase::KeyFrst(int16_t, int field, DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return t.KeyFirst(field); });
}

int16_t CRDMAppDatabase::KeyLast(int16_t, int field, DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return t.KeyLast(field); });
}

int16_t CRDMAppDatabase::KeyNext(int16_t, int field, DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return t.KeyNext(field); });
}

int16_t CRDMAppDatabase::KeyPrev(int16_t, int field, DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return t.KeyPrev(field); });
}

int16_t CRDMAppDatabase::KeyFindRead(int16_t, int field, const void* key, void* buffer, DBSLOT* slot)
{
    return MoveRead(slot, buffer, [&](Task& t) { return t.KeyFind(field, key); });
}

int16_t CRDMAppDatabase::KeyFindNextRead(int16_t, int field, const void* key, void* buffer, DBSLOT* slot)
{
    return MoveRead(slot, buffer, [&](Task& t) { return t.KeyFindOrNext(field, key); });
}

int16_t CRDMAppDatabase::KeyFindNextReadKept(int16_t, int field, const void* key, void* buffer, DBSLOT* slot)
{
    return MoveRead(slot, buffer, [&](Task& t) { return t.KeyFindOrNextKept(field, key); });
}

int16_t CRDMAppDatabase::KeyExists(int16_t, int field, const void* key, DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return t.KeyExists(field, key); });
}

int16_t CRDMAppDatabase::KeyFindNextReadGT(int16_t, int field, const void* key, void* buffer, DBSLOT* slot)
{
    return MoveRead(slot, buffer, [&](Task& t) { return FindThenStep(t, field, key, &Task::KeyNext, true); });
}

int16_t CRDMAppDatabase::KeyFindPrevRead(int16_t, int field, const void* key, void* buffer, DBSLOT* slot)
{
    return MoveRead(slot, buffer, [&](Task& t) { return FindThenStep(t, field, key, &Task::KeyPrev, false); });
}

int16_t CRDMAppDatabase::KeyFindPrevReadLT(int16_t, int field, const void* key, void* buffer, DBSLOT* slot)
{
    return MoveRead(slot, buffer, [&](Task& t) { return FindThenStep(t, field, key, &Task::KeyPrev, true); });
}

int16_t CRDMAppDatabase::KeyNextRead(int16_t, int field, void* buffer, DBSLOT* slot)
{
    return MoveRead(slot, buffer, [&](Task& t) { return t.KeyNext(field); });
}

int16_t CRDMAppDatabase::KeyPrevRead(int16_t, int field, void* buffer, DBSLOT* slot)
{
    return MoveRead(slot, buffer, [&](Task& t) { return t.KeyPrev(field); });
}

int16_t CRDMAppDatabase::KeyFrstRead(int16_t, int field, void* buffer, DBSLOT* slot)
{
    return MoveRead(slot, buffer, [&](Task& t) { return t.KeyFirst(field); });
}

int16_t CRDMAppDatabase::KeyLastRead(int16_t, int field, void* buffer, DBSLOT* slot)
{
    return MoveRead(slot, buffer, [&](Task& t) { return t.KeyLast(field); });
}

int16_t CRDMAppDatabase::KeyWalkBackRead(int16_t, int field, void* buffer, const std::function<bool()>& visit,
                                         DBSLOT* slot)
{
    return OnTask(slot, [&](Task& t) { return t.KeyWalkBack(field, buffer, visit); });
}

int16_t CRDMAppDatabase::KeyWalkRead(int16_t, int field, LdbWalkFrom from, const void* key, void* buffer,
                                     const std::function<bool()>& visit, DBSLOT* slot)
{
    Task* t = TaskOf(slot);
    if (!t)
        return NoTask();
    const Task::WalkFrom start = from == LdbWalkFrom::Equal       ? Task::WalkFrom::Equal
                                 : from == LdbWalkFrom::AtOrAfter ? Task::WalkFrom::AtOrAfter
                                 : from == LdbWalkFrom::After     ? Task::WalkFrom::After
                                                                  : Task::WalkFrom::Before;
    return Fold(t->KeyWalk(field, key, start, buffer, visit));
}

uint64_t CRDMAppDatabase::ChangeMark(DBSLOT* slot)
{
    Task* t = TaskOf(slot);
    return t ? t->ChangeMark() : 0;
}

int16_t CRDMAppDatabase::Initialize(int16_t, DBSLOT* slot)
{
    ldb::NoteSecurityRecordsReplaced();
    const int16_t r = OnTask(slot, [&](Task& t) { return t.Initialize(); });
    ldb::NoteSecurityRecordsReplaced();
    return r;
}

int16_t CRDMAppDatabase::InitFile(int16_t fileNumber, int16_t, DBSLOT* slot)
{
    const int16_t r = OnTask(slot, [&](Task& t) { return t.InitFile(fileNumber); });
    ldb::NoteSecurityRecordsReplaced();
    return r;
}
