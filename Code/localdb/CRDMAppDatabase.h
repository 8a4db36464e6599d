#pragma once
// The one gateway to the record store: one method per store call, each folding the store's
// status into 0 (success) or 1 (anything else), the record-type sets locked together, the
// numbering of transactions and the error callback that writes the application log.
#include "localdb/CKovaPlusDB.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

enum class LdbWalkFrom { Equal, AtOrAfter, After, Before };

class CRDMAppDatabase
{
public:
    CRDMAppDatabase();
    virtual ~CRDMAppDatabase();

    // Tasks and databases. OpenTask leaves the new task in *place whatever happens.
    int16_t OpenTask(DBSLOT* slot);
    int16_t Open(const char* path, const char* dbName, const char* mode, DBSLOT* slot);
    int16_t IClose(int16_t dbNumber, DBSLOT* slot);
    int16_t CloseTask(DBSLOT* slot);

    // Transactions, named "txn# %ld" from a counter shared by the threads using this object.
    int16_t TrBegin(DBSLOT* slot);
    int16_t TrEnd(DBSLOT* slot);
    int16_t TrAbort(DBSLOT* slot);
    long TransactionCount() const { return m_txnCounter.load(); }
    // Write groups of the slot's task.
    int16_t GroupBegin(DBSLOT* slot);
    int16_t StreamStorage(DBSLOT* slot, int cacheKiB, int checkpointPages);
    int16_t GroupCommit(DBSLOT* slot);
    int16_t GroupEnd(DBSLOT* slot);

    // Record-type locks: the store waits a bounded time; a refusal is logged and answered 1.
    int16_t RecLock(int recordType, int16_t dbNumber, const char* mode, DBSLOT* slot);
    int16_t RecFree(int recordType, int16_t dbNumber, DBSLOT* slot);
    int16_t LockAllCom(DBSLOT* slot);
    int16_t LockAllIdv(DBSLOT* slot);
    int16_t FreeAllCom(DBSLOT* slot);
    int16_t FreeAllIdv(DBSLOT* slot);

    // The store's status (kz::recordstore::Status) of the calling thread's last call that
    // reached a task, before it was folded into 0 or 1.
    static int LastStatus();

    // Records.
    int16_t FillNew(int recordType, int16_t dbNumber, const void* buffer, DBSLOT* slot);
    int16_t RecWrite(int16_t dbNumber, const void* buffer, DBSLOT* slot);
    int16_t Delete(int16_t dbNumber, DBSLOT* slot);
    int16_t RecRead(int recordType, int16_t dbNumber, void* buffer, DBSLOT* slot);
    int16_t RecFrstRead(int recordType, int16_t dbNumber, void* buffer, DBSLOT* slot);
    int16_t RecNextRead(int16_t dbNumber, void* buffer, DBSLOT* slot);

    // Keys.
    int16_t KeyFind(int16_t dbNumber, int field, const void* key, DBSLOT* slot);
    // 0 when the key holds an entry equal to the value; neither the key's position nor the current
    // record moves.
    int16_t KeyExists(int16_t dbNumber, int field, const void* key, DBSLOT* slot);
    // KeyFindNextRead for a value looked up again and again (each broadcast's security): the
    // record is read again only when it may have changed.
    int16_t KeyFindNextReadKept(int16_t dbNumber, int field, const void* key, void* buffer, DBSLOT* slot);
    int16_t KeyFrst(int16_t dbNumber, int field, DBSLOT* slot);
    int16_t KeyLast(int16_t dbNumber, int field, DBSLOT* slot);
    int16_t KeyNext(int16_t dbNumber, int field, DBSLOT* slot);
    int16_t KeyPrev(int16_t dbNumber, int field, DBSLOT* slot);
    int16_t KeyFindRead(int16_t dbNumber, int field, const void* key, void* buffer, DBSLOT* slot);
    // First key equal to or greater than the value.
    int16_t KeyFindNextRead(int16_t dbNumber, int field, const void* key, void* buffer, DBSLOT* slot);
    // The entry after the value's position: the first greater key when the value is absent.
    int16_t KeyFindNextReadGT(int16_t dbNumber, int field, const void* key, void* buffer, DBSLOT* slot);
    // Last key equal to or smaller than the value.
    int16_t KeyFindPrevRead(int16_t dbNumber, int field, const void* key, void* buffer, DBSLOT* slot);
    // The entry before the value's position.
    int16_t KeyFindPrevReadLT(int16_t dbNumber, int field, const void* key, void* buffer, DBSLOT* slot);
    int16_t KeyNextRead(int16_t dbNumber, int field, void* buffer, DBSLOT* slot);
    int16_t KeyPrevRead(int16_t dbNumber, int field, void* buffer, DBSLOT* slot);
    int16_t KeyFrstRead(int16_t dbNumber, int field, void* buffer, DBSLOT* slot);
    int16_t KeyLastRead(int16_t dbNumber, int field, void* buffer, DBSLOT* slot);
    // The records of a key from the last backwards in one read: each read into buffer, then
    // visit, until visit answers false (0) or the first record has been visited (1).
    int16_t KeyWalkBackRead(int16_t dbNumber, int field, void* buffer, const std::function<bool()>& visit,
                            DBSLOT* slot);
    // The records of a key from a value on in one read (Equal: the value's entries only;
    // AtOrAfter: from the first entry equal or greater; After: from the entry after the value's
    // position; Before: backwards from the entry before it): each read into buffer, then visit,
    // until visit answers false (0) or the last record of the walk has been visited (1).
    int16_t KeyWalkRead(int16_t dbNumber, int field, LdbWalkFrom from, const void* key, void* buffer,
                        const std::function<bool()>& visit, DBSLOT* slot);
    // A number that moves whenever what the slot's task reads may have changed; 0 when it
    // cannot tell (no task, or a transaction of its own open).
    uint64_t ChangeMark(DBSLOT* slot);

    // Files.
    int16_t Initialize(int16_t dbNumber, DBSLOT* slot);
    int16_t InitFile(int16_t fileNumber, int16_t dbNumber, DBSLOT* slot);

    // The database folder ("file server"): kept process-wide; no server, no port.
    static int16_t TfsInit(const char* folder);
    static int16_t TfsTerm();
    static std::string DatabaseFolder();

    // Offered for completeness; the database classes call none of them. Each is a thin step on
    // the slot's task and answers 0 or 1 like the others (DbNum: the database number, -1 when
    // the name is not the task's database; KeyFreeAll: always 0).
    // A task holds one database: IOpen opens it as Open does, but refuses a task that already
    // has one open.
    int16_t IOpen(const char* path, const char* dbName, const char* mode, DBSLOT* slot);
    // Closes the task's database; the task stays.
    int16_t Close(DBSLOT* slot);
    // Closes the database and ends the task.
    int16_t CloseAll(DBSLOT* slot);
    // The schemas are built into the program: a dictionary folder is accepted and not used.
    int16_t DbdPath(const char* path, DBSLOT* slot);
    // The folder Open and IOpen use when they are given none (empty: the server's folder again).
    int16_t DbfPath(const char* path, DBSLOT* slot);
    int16_t DbNum(const char* dbName, DBSLOT* slot);
    // The store keeps its own journal and knows its lock owners by task: a transaction-activity
    // file and a user id (1 to 15 characters) are accepted and not used.
    int16_t DbTaf(const char* taf, DBSLOT* slot);
    int16_t DbUserId(const char* userId, DBSLOT* slot);
    // Only database 0 (the task's own) can be made current.
    int16_t SetDb(int16_t dbNumber, DBSLOT* slot);
    // Cache sizes: the store sizes its own; positive counts are accepted.
    int16_t SetFiles(int16_t files, DBSLOT* slot);
    int16_t SetPages(int16_t dataPages, int16_t keyPages, DBSLOT* slot);
    // A key's entries live with its record type: locking or freeing a key is locking or freeing
    // that type (an unknown key field answers 1).
    int16_t KeyLock(int16_t dbNumber, int field, const char* mode, DBSLOT* slot);
    int16_t KeyFree(int16_t dbNumber, int field, DBSLOT* slot);
    int16_t KeyFreeAll(DBSLOT* slot);

    void Trace(const char*) {}
    static void RDMErrHandler(int32_t errorNumber, const char* text);

    static const int kCommonSet[19];
    static const int kIdvSet[23];

private:
    std::string FolderFor(const char* path) const;

    std::atomic<long> m_txnCounter{0};
    mutable std::mutex m_folderMutex;
    std::string m_fileFolder; // set by DbfPath; empty: the server's folder
};
