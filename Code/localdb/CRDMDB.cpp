/*
 * Implements the local database on the record-store wrapper m_db, giving every thread its own
 * three slots (common, and individual 0 and 1) held in a map keyed by thread id and remembered in
 * a thread_local for the object used last. OpenSlot hands out a slot only when its task is open,
 * and every read and write goes through it. The initialisation routines empty sets of numbered
 * files, either under LockAllCom/LockAllIdv or inside an LdbWriteScope that locks and commits. The
 * day-change and integrity routines read the user record to decide what to empty. Return codes
 * differ per routine, mostly 0 done, -2 no database or failed, -3 lock refused.
 */
#include "localdb/CRDMDB.h"

#include "core/CMD5.h"
#include "localdb/LdbHooks.h"
#include "localdb/LdbIntegrityWatch.h"
#include "localdb/LdbStoreFaults.h"
#include "platform/recordstore/Task.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>

namespace
{
constexpr int kIdvDayFiles[] = {9,  53, 54, 55, 56, 57, 58, 59, 60, 61, 0,  23, 24, 25, 26, 27, 28, 29, 3,  34, 6,  40,
                                7,  41, 42, 8,  43, 44, 45, 46, 47, 51, 48, 50, 49, 52, 10, 62, 63, 64, 65, 66, 11,
                                67, 68, 69, 70, 12, 71, 72, 73, 13, 74, 75, 17, 79, 18, 80, 81, 19, 82, 20, 83, 21, 84};
constexpr int kComDayFiles[] = {11, 33, 34, 4, 25, 9, 32, 2, 22, 16, 48};

// -1 names the common slot and 0 and 1 the two individual slots; any other index gets no slot from
// GetDBSlot and -44 from LDBRecLock and LDBRecFree.
bool ValidDbIndex(int16_t db)
{
    return db >= -1 && db <= 1;
}

// Every database object gets a number of its own, never used again: a thread's remembered slots
// (below) can never be taken for those of another object made at the same address.
std::atomic<uint64_t> g_instances{0};

// The calling thread's slots of the database object it used last: every operation looks its
// slot up, and the shared table's lock would be taken many times a message by every thread.
struct RememberedSlots
{
    // 0 matches no object, because instance numbers are pre-incremented and start at 1: a default
    // entry never passes for real slots.
    uint64_t instance = 0;
    void* slots = nullptr;
};
thread_local RememberedSlots t_slots;
} // namespace

// The first object made gets 1, the next 2, and so on; the counter is atomic, so objects made on
// different threads still get distinct numbers.
CRDMDB::CRDMDB() : m_instance(++g_instances) {}

CRDMDB::~CRDMDB()
{
    // The slots own their tasks: every thread's tasks are deleted here under the map's mutex, and
    // the ThreadSlots themselves go with the map's unique_ptrs.
    std::lock_guard lock(m_slotsMutex);
    for (auto& [id, slots] : m_slots)
    {
        for (DBSLOT* s : {&slots->common, &slots->idv[0], &slots->idv[1]})
        {
            delete s->task;
            s->task = nullptr;
        }
    }
}

DBSLOT* CRDMDB::GetDBSlot(int16_t dbIndex)
{
    if (!ValidDbIndex(dbIndex))
        return nullptr;
    // The remembered pointer is used only when it was stored by this very object; a thread that
    // switches between two objects takes the locked path on each switch.
    ThreadSlots* mine = t_slots.instance == m_instance ? static_cast<ThreadSlots*>(t_slots.slots) : nullptr;
    if (!mine)
    {
        std::lock_guard lock(m_slotsMutex);
        // operator[] inserts a null entry for a thread seen for the first time; it is filled just
        // below, so each thread gets one ThreadSlots for the object's life.
        auto& slots = m_slots[std::this_thread::get_id()];
        if (!slots)
        {
            slots = std::make_unique<ThreadSlots>();
            // Default names only; OpenDatabase overwrites a slot's name with the name it is given.
            std::snprintf(slots->common.name, sizeof slots->common.name, "%s", "ComKovaZoraDB");
            for (DBSLOT& s : slots->idv)
                std::snprintf(s.name, sizeof s.name, "%s", "IdvKovaZoraDB");
        }
        // The thread's own entry: only this thread erases it (CloseThreadDatabases), and the
        // object's end takes the number with it.
        mine = slots.get();
        t_slots = RememberedSlots{m_instance, mine};
    }
    // The index is in range here because ValidDbIndex admitted only -1, 0 and 1.
    return dbIndex == -1 ? &mine->common : &mine->idv[dbIndex];
}

DBSLOT* CRDMDB::OpenSlot(int16_t dbIndex)
{
    DBSLOT* slot = GetDBSlot(dbIndex);
    // A task alone is not enough: OpenTask leaves a task in the slot even when the open then
    // fails, so IsOpen decides.
    if (slot && slot->task && slot->task->IsOpen())
        return slot;
    return nullptr;
}

int16_t CRDMDB::ReadRecordBy(int recordType, int field, const void* key, void* row, bool lock, LdbFrom from)
{
    DBSLOT* s = OpenSlot(-1);
    if (!s || !row)
        return -2;
    // A refused read lock answers -3 and the key is not read.
    LdbReadLock readLock(m_db, s, recordType, lock);
    if (!readLock)
        return -3;
    const int16_t r = LdbKeyRead(m_db, s, field, from, key, row);
    // A security looked for by its key and not found is what an index out of step with its table
    // answers: the file is checked again (LdbIntegrityWatch.h).
    if (r != 0 && from == LdbFrom::Equal && recordType == ldb::LDB_SECURITY && s->task &&
        CRDMAppDatabase::LastStatus() == kz::recordstore::S_NOTFOUND)
        ldb::NoteLookUpFoundNothing(s->task->Path());
    // Every failure of the read, not-found included, becomes -2.
    return r == 0 ? 0 : -2;
}

bool CRDMDB::IsDatabaseOpen(int16_t dbIndex)
{
    return OpenSlot(dbIndex) != nullptr;
}

void CRDMDB::CloseThreadDatabases()
{
    // Slots without a task are skipped, so a database that was never opened is not closed.
    for (int16_t db : {int16_t(-1), int16_t(0), int16_t(1)})
        if (DBSLOT* s = GetDBSlot(db); s && s->task)
            CloseDatabase(db, s);
    std::lock_guard lock(m_slotsMutex);
    // Erasing frees this thread's ThreadSlots, so the remembered pointer is cleared too; otherwise
    // the next GetDBSlot on this thread would use freed slots instead of making new ones.
    m_slots.erase(std::this_thread::get_id());
    // Cleared only when it points at this object; slots remembered from another object stay valid.
    if (t_slots.instance == m_instance)
        t_slots = RememberedSlots{};
}

// ---- Frame ----------------------------------------------------------------------------------

int16_t CRDMDB::OpenDatabase(const char* dbdPath, const char*, int16_t dbNumber, const char* dbName, const char*,
                             const char*, const char*, int16_t dbIndex, DBSLOT* slot)
{
    m_db.Trace("OpenDatabase");
    if (!slot)
        slot = GetDBSlot(dbIndex);
    if (!slot)
        return -2;
    // OpenTask's status is not kept; the result comes from Open alone, which always uses mode "s".
    // The dbf path, open mode, user id and TAF arguments are ignored.
    m_db.OpenTask(slot);
    const int16_t r = m_db.Open(dbdPath, dbName, "s", slot);
    // Name and number are stored even when the open failed; CloseDatabase passes dbNumber to
    // IClose.
    std::snprintf(slot->name, sizeof slot->name, "%s", dbName ? dbName : "");
    slot->dbNumber = dbNumber;
    return r == 0 ? 0 : -2;
}

int16_t CRDMDB::CloseDatabase(int16_t dbIndex, DBSLOT* slot)
{
    m_db.Trace("CloseDatabase");
    if (!slot)
        slot = GetDBSlot(dbIndex);
    if (!slot)
        return 1;
    // When a task exists, CloseTask runs after IClose and its status becomes the result.
    int16_t r = m_db.IClose(slot->dbNumber, slot);
    if (slot->task)
        r = m_db.CloseTask(slot);
    return r == 0 ? 0 : 1;
}

int16_t CRDMDB::InitTFS(const char* folder)
{
    return CRDMAppDatabase::TfsInit(folder);
}

int16_t CRDMDB::TermTFS()
{
    return CRDMAppDatabase::TfsTerm();
}

int16_t CRDMDB::BeginTransaction(int16_t dbIndex)
{
    return m_db.TrBegin(GetDBSlot(dbIndex));
}

int16_t CRDMDB::EndTransaction(int16_t dbIndex)
{
    return m_db.TrEnd(GetDBSlot(dbIndex));
}

int16_t CRDMDB::AbortTransaction(int16_t dbIndex)
{
    return m_db.TrAbort(GetDBSlot(dbIndex));
}

// Only a database the thread has open takes part in a group.
int16_t CRDMDB::BeginWriteGroup(int16_t dbIndex)
{
    DBSLOT* s = OpenSlot(dbIndex);
    return s ? m_db.GroupBegin(s) : 1;
}

int16_t CRDMDB::SetStreamStorage(int16_t dbIndex, int cacheKiB, int checkpointPages)
{
    DBSLOT* s = OpenSlot(dbIndex);
    // Without an open database, BeginWriteGroup answers 1, but this call, CommitWriteGroup and
    // EndWriteGroup answer 0.
    return s ? m_db.StreamStorage(s, cacheKiB, checkpointPages) : 0;
}

int16_t CRDMDB::CommitWriteGroup(int16_t dbIndex)
{
    DBSLOT* s = OpenSlot(dbIndex);
    return s ? m_db.GroupCommit(s) : 0;
}

int16_t CRDMDB::EndWriteGroup(int16_t dbIndex)
{
    DBSLOT* s = OpenSlot(dbIndex);
    return s ? m_db.GroupEnd(s) : 0;
}

int16_t CRDMDB::LDBRecLock(int recordType, const char* mode, int16_t dbIndex)
{
    m_db.Trace("LDBRecLock");
    if (!ValidDbIndex(dbIndex))
        return -44;
    // Database number 0 is always passed: each slot's task holds a single database.
    return m_db.RecLock(recordType, 0, mode, GetDBSlot(dbIndex));
}

int16_t CRDMDB::LDBRecFree(int recordType, int16_t dbIndex)
{
    m_db.Trace("LDBRecFree");
    if (!ValidDbIndex(dbIndex))
        return -44;
    return m_db.RecFree(recordType, 0, GetDBSlot(dbIndex));
}

void CRDMDB::DumpTraceToLog()
{
    // The trace hook keeps nothing, so there is nothing to write.
    m_db.Trace("DumpTraceToLog");
}

void CRDMDB::CopyData(ldb_index_info* record, const unsigned char* message, size_t msgLength, int16_t entry)
{
    m_db.Trace("CopyData");
    if (!record || !message || entry < 0)
        return;
    // Entries are 72 bytes each and follow a 40-byte header. Entry 2, for example, starts at 40 +
    // 2*72 = 184 and needs msgLength of at least 256; a shorter message leaves the record as it
    // was.
    const size_t at = 40 + size_t(entry) * 72;
    if (at + 72 > msgLength)
        return; // the entry is not inside the message received
    const unsigned char* e = message + at;
    // The name is zero-ended at most; never copy past the record's field.
    std::memset(record->index_name, 0, sizeof record->index_name);
    size_t n = 0;
    // The name takes at most 21 bytes and stops at the first zero; trailing spaces are then cut,
    // so "ABC  " ends up as "ABC".
    while (n < 21 && n < 22 && e[n] != 0)
        ++n;
    std::memcpy(record->index_name, e, n);
    while (n > 0 && record->index_name[n - 1] == ' ')
        record->index_name[--n] = 0;
    // Entry bytes 22 to 61 go to the record from its byte 4, the market cap comes from bytes 62 to
    // 69 and the change indicator from byte 70. The update time is read from bytes 2 to 5 of the
    // message header, so all entries of one message share it.
    std::memcpy(reinterpret_cast<unsigned char*>(record) + 4, e + 22, 40);
    std::memcpy(&record->market_cap, e + 62, 8);
    record->change_ind = static_cast<char>(e[70]);
    std::memcpy(&record->update_time, message + 2, 4);
    record->spare1[0] = record->spare1[1] = 0;
    std::memset(record->spare2, 0, sizeof record->spare2);
}

// ---- Initialisation and integrity ---------------------------------------------------------

int16_t CRDMDB::InitializeMktInfo()
{
    m_db.Trace("InitializeMktInfo");
    DBSLOT* s = OpenSlot(-1);
    // All common record types are locked before any file is emptied; a refusal answers -2 with
    // nothing emptied.
    if (!s || m_db.LockAllCom(s) != 0)
        return -2;
    for (int f : {11, 33, 34})
        m_db.InitFile(f, 0, s);
    m_db.FreeAllCom(s);
    return 0;
}

namespace
{
// The scope locks all common or all individual record types; -2 for no slot, a refused lock or a
// failed commit.
template <class Db>
int16_t InitInTransaction(Db& db, DBSLOT* s, bool common, std::initializer_list<int> files)
{
    if (!s)
        return -2;
    LdbWriteScope tx(db, s, common ? LdbWriteScope::All::Common : LdbWriteScope::All::Individual);
    if (!tx)
        return -2;
    for (int f : files)
        db.InitFile(static_cast<int16_t>(f), 0, s);
    return tx.Commit() == 0 ? 0 : -2;
}
} // namespace

int16_t CRDMDB::InitializeHighLowInfo()
{
    m_db.Trace("InitializeHighLowInfo");
    return InitInTransaction(m_db, OpenSlot(-1), true, {9, 32});
}

int16_t CRDMDB::InitializeIndexInfo()
{
    m_db.Trace("InitializeIndexInfo");
    return InitInTransaction(m_db, OpenSlot(-1), true, {13, 45});
}

int16_t CRDMDB::InitializeIndexData()
{
    m_db.Trace("InitializeIndexData");
    DBSLOT* s = OpenSlot(-1);
    if (!s || m_db.LockAllCom(s) != 0)
        return 0;
    for (int f : {12, 35, 36, 37, 38})
        m_db.InitFile(f, 0, s);
    // Unlike its neighbours, this routine answers 1 when the locks are freed and 0 otherwise,
    // including when there is no database or the lock is refused.
    return m_db.FreeAllCom(s) == 0 ? 1 : 0;
}

void CRDMDB::InitializeRptLDB(int16_t)
{
    m_db.Trace("InitializeRptLDB");
    DBSLOT* s = OpenSlot(-1);
    if (!s || m_db.LockAllCom(s) != 0)
        return;
    for (int f : {6, 7, 8, 29, 30, 31})
        m_db.InitFile(f, 0, s);
    m_db.FreeAllCom(s);
}

void CRDMDB::InitialiseSpdContractInfo()
{
    m_db.Trace("InitialiseSpdContractInfo");
    InitInTransaction(m_db, OpenSlot(-1), true, {17, 52, 53, 54, 55, 56});
}

void CRDMDB::InitialiseFiles(int32_t)
{
    m_db.Trace("InitialiseFiles");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return;
    unsigned char status[12] = {};
    bool done = false;
    {
        LdbWriteScope tx(m_db, s, ldb::LDB_STATUS);
        if (!tx)
            return;
        // The status record's first two bytes act as a flag word. With no record, or with the word
        // at 0, the word is set to 1 and files 11, 33 and 34 are emptied below; a nonzero word
        // means this was done already.
        if (m_db.RecFrstRead(ldb::LDB_STATUS, 0, status, s) != 0)
        {
            std::memset(status, 0, sizeof status);
            const int16_t one = 1;
            std::memcpy(status, &one, 2);
            m_db.FillNew(ldb::LDB_STATUS, 0, status, s);
        }
        else
        {
            int16_t word;
            std::memcpy(&word, status, 2);
            if (word == 0)
            {
                word = 1;
                std::memcpy(status, &word, 2);
                m_db.RecWrite(0, status, s);
            }
            else
                done = true;
        }
        tx.Commit();
    }
    // The write scope above has ended before LockAllCom runs, so its lock on the status type is no
    // longer held.
    if (done || m_db.LockAllCom(s) != 0)
        return;
    for (int f : {11, 33, 34})
        m_db.InitFile(f, 0, s);
    m_db.FreeAllCom(s);
}

void CRDMDB::InitialiseDB(int mode, int market)
{
    m_db.Trace("InitialiseDB");
    // Only modes 1 and 2 do anything; mode 2 first has the common database opened through the
    // environment's callback, or, with no callback, requires it to be open already.
    if (mode != 1 && mode != 2)
        return;
    if (mode == 2)
    {
        auto& env = GetLdbEnvironment();
        const int open = env.openCommonDb ? env.openCommonDb(market) : (IsDatabaseOpen(-1) ? 1 : 0);
        if (!open)
            return;
    }
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return;
    {
        LdbWriteScope all(m_db, s, LdbWriteScope::All::Common);
        if (!all)
            return;
        // The instrument master comes with the installation (docs/instruments.md), and no host
        // message brings it again: emptied with the rest, it would leave the workstation without
        // instruments, and so without any order entry, until it is installed again. It is kept;
        // everything the host sends again is emptied.
        std::vector<ldb_instrument_info> instruments;
        ldb_instrument_info instrument{};
        // The instruments are copied out before Initialize empties the whole database, then
        // written back in the same scope. Any failure returns before Commit.
        for (int16_t r = m_db.RecFrstRead(ldb::LDB_INSTRUMENT, 0, &instrument, s); r == 0;
             r = m_db.RecNextRead(0, &instrument, s))
            instruments.push_back(instrument);
        if (m_db.Initialize(0, s) != 0)
            return;
        for (const ldb_instrument_info& kept : instruments)
            if (m_db.FillNew(ldb::LDB_INSTRUMENT, 0, &kept, s) != 0)
                return;
        all.Commit();
    }
    // The on/off record, value 1, is added in a scope of its own after the common scope has ended.
    LdbWriteScope tx(m_db, s, ldb::LDB_ONOFF);
    if (!tx)
        return;
    const int32_t on = 1;
    m_db.FillNew(ldb::LDB_ONOFF, 0, &on, s);
    tx.Commit();
}

int16_t CRDMDB::InitialiseIndexDB(ldb_index_info record)
{
    m_db.Trace("InitialiseIndexDB");
    // Only update_time, token and name are taken from the argument; every other field of the
    // stored record is zero.
    ldb_index_info built{};
    built.update_time = record.update_time;
    built.token = record.token;
    std::memcpy(built.index_name, record.index_name, sizeof built.index_name);
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_INDEX_INFO);
    if (!tx)
        return -2;
    ldb_index_info found{};
    int16_t r;
    // A record found by token is made current by KeyFindRead, and RecWrite then overwrites it;
    // with no such token a new record is added.
    if (m_db.KeyFindRead(0, ldb::KEY_INDEX_TOKEN, &built.token, &found, s) == 0)
        r = m_db.RecWrite(0, &built, s);
    else
        r = m_db.FillNew(ldb::LDB_INDEX_INFO, 0, &built, s);
    tx.Commit();
    return r == 0 ? 0 : -2;
}

int16_t CRDMDB::InitializeMessageInfo(int16_t dbIndex)
{
    m_db.Trace("InitializeMessageInfo");
    return InitInTransaction(m_db, OpenSlot(dbIndex), false, {0, 23, 24, 25, 26, 27, 28, 29});
}

int16_t CRDMDB::InitializeWatchInfo(int16_t dbIndex)
{
    m_db.Trace("InitializeWatchInfo");
    return InitInTransaction(m_db, OpenSlot(dbIndex), false, {6, 40});
}

int16_t CRDMDB::InitializeTmpOrdInfo(int16_t dbIndex)
{
    m_db.Trace("InitializeTmpOrdInfo");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || m_db.LockAllIdv(s) != 0)
        return -2;
    for (int f : {9, 53, 54, 55, 56, 57, 58, 59, 60, 61})
        m_db.InitFile(f, 0, s);
    m_db.FreeAllIdv(s);
    return 0;
}

int16_t CRDMDB::InitializeIdvDb(int16_t dbIndex)
{
    m_db.Trace("InitializeIdvDb");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s || m_db.LockAllIdv(s) != 0)
        return 1;
    int16_t r = m_db.Initialize(0, s);
    const int16_t f = m_db.FreeAllIdv(s);
    return r != 0 ? r : f;
}

int16_t CRDMDB::InitializeFile(int16_t fileNumber, int, int16_t dbIndex, int lockAll, int recordType)
{
    m_db.Trace("InitializeFile");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return 1;
    // lockAll locks all individual record types, otherwise only recordType; a refusal answers the
    // scope's lock status.
    LdbWriteScope tx = lockAll ? LdbWriteScope(m_db, s, LdbWriteScope::All::Individual)
                              : LdbWriteScope(m_db, s, recordType);
    if (!tx)
        return tx.LockStatus();
    const int16_t r = m_db.InitFile(fileNumber, 0, s);
    tx.Commit();
    return r;
}

int16_t CRDMDB::InitializeAtLogon(int16_t dbIndex)
{
    m_db.Trace("InitializeAtLogon");
    DBSLOT* s = OpenSlot(dbIndex);
    if (!s)
        return -2;
    // No locks are taken here: the callers shown call it inside a scope that locks all individual
    // types.
    for (int f : kIdvDayFiles)
        m_db.InitFile(static_cast<int16_t>(f), 0, s);
    return 0;
}

int16_t CRDMDB::InitialiseFilesAndIdvDB(int32_t storedDay, int32_t currentDay, int16_t dbIndex)
{
    m_db.Trace("InitialiseFilesAndIdvDB");
    auto& env = GetLdbEnvironment();
    DBSLOT* idv = OpenSlot(dbIndex);
    DBSLOT* com = OpenSlot(-1);
    USER_RECORD user{};
    // The common day tables are emptied only while no market is logged on.
    if (com && (env.loggedOnMarketCount ? env.loggedOnMarketCount() : 0) == 0)
    {
        LdbWriteScope all(m_db, com, LdbWriteScope::All::Common);
        if (all)
        {
            for (int f : kComDayFiles)
                m_db.InitFile(static_cast<int16_t>(f), 0, com);
            all.Commit();
        }
    }
    // On the same day only the common files above may have been emptied, and the answer is 0.
    if (currentDay == storedDay)
        return 0;
    if (!idv)
        return -2;
    {
        LdbWriteScope all(m_db, idv, LdbWriteScope::All::Individual);
        // Nothing was emptied: not a prepared new day, so say so instead of 1.
        if (!all)
            return -3;
        InitializeAtLogon(dbIndex);
        if (env.writeSetting)
            env.writeSetting(dbIndex, "SwitchOver Flag", "False");
        if (env.clearSwitchOver)
            env.clearSwitchOver();
        // The new-day values are kept in user and written in a scope of their own after this one
        // commits.
        user.status = 'Y';
        user.day_value = currentDay;
        user.in_use = 1;
        all.Commit();
    }

    if (LdbWriteScope tx(m_db, idv, ldb::LDB_USER); tx)
    {
        m_db.FillNew(ldb::LDB_USER, 0, &user, idv);
        tx.Commit();
    }

    const std::string batch = env.readSetting ? env.readSetting(dbIndex, "Batch1EndTime") : std::string();
    const long batchValue = std::strtol(batch.c_str(), nullptr, 10);
    // strtol gives 0 for a missing or non-numeric setting, so files 22, 85, 86 and 87 are emptied
    // unless the setting reads exactly as currentDay.
    if (batchValue != currentDay)
    {
        if (LdbWriteScope tx(m_db, idv, LdbWriteScope::All::Individual); tx)
        {
            for (int f : {22, 85, 86, 87})
                m_db.InitFile(static_cast<int16_t>(f), 0, idv);
            tx.Commit();
        }
    }
    // 1 says a new day was prepared.
    return 1;
}

int16_t CRDMDB::CheckDatabaseIntegrity(int16_t dbIndex)
{
    m_db.Trace("CheckDatabaseIntegrity");
    auto& env = GetLdbEnvironment();
    USER_RECORD user{};
    const int opened = env.openIndividualDb ? env.openIndividualDb(dbIndex) : (IsDatabaseOpen(dbIndex) ? 1 : 0);
    DBSLOT* s = OpenSlot(dbIndex);
    // On failure, the last open fault's text, when there is one, is added to the message shown;
    // the answer is 1.
    if (!opened || !s)
    {
        std::string text = "Error while opening  Individual database";
        if (const LdbOpenFault fault = LdbLastOpenFault(); !fault.text.empty())
            text += "\n" + fault.text;
        LdbMessageBox(text, "KovaZora");
        return 1;
    }
    // When the lock is refused, the user record is left untouched, but the database is still
    // closed and reopened below.
    if (LdbWriteScope all(m_db, s, LdbWriteScope::All::Individual); !all)
    {
    }
    else if (m_db.RecFrstRead(ldb::LDB_USER, 0, &user, s) != 0)
    {
        user = USER_RECORD{};
        // in_use 1 is what a later start takes as a run that did not end cleanly, until it is
        // changed.
        user.in_use = 1;
        m_db.FillNew(ldb::LDB_USER, 0, &user, s);
        all.Commit();
    }
    else if (user.in_use == 1)
    {
        // The previous run did not end cleanly: the day's files go; the download rebuilds them.
        InitializeAtLogon(dbIndex);
        all.Commit();
        user.reserved1 = user.reserved2 = 0;
        user.status = 0;
        user.day_value = 0;
        user.spare2 = 0;
        user.in_use = 1;
        if (LdbWriteScope tx(m_db, s, ldb::LDB_USER); tx)
        {
            m_db.FillNew(ldb::LDB_USER, 0, &user, s);
            tx.Commit();
        }
    }
    else
    {
        user.in_use = 1;
        // RecWrite overwrites the record RecFrstRead made current.
        m_db.RecWrite(0, &user, s);
        all.Commit();
    }
    if (env.closeIndividualDb)
        env.closeIndividualDb(dbIndex);
    if (env.openIndividualDb)
        env.openIndividualDb(dbIndex);
    // Every path past the open answers 1.
    return 1;
}
