#pragma once
// A task: one connection of one thread to one database, with the navigation state that the
// database classes rely on between calls: the current record, a position on every key, and
// the transaction and record-type locks of this task.
//
// Storage: one SQLite file per database; each record type a table holding the record image
// and one column per key field (order-preserving bytes), indexed on (key, rowid) so that equal
// keys walk in insertion order; rowid order is file order.
#include "platform/recordstore/KeptTable.h"
#include "platform/recordstore/RecordSchema.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kz::recordstore
{

// Statuses. 0 is success; positive values are the ordinary answers of navigation and locking;
// negative values are errors that also reach the task's error handler.
enum Status : int
{
    S_OKAY = 0,
    S_NOTFOUND = 2, // no key equal to the value, or the end of a walk
    S_UNAVAIL = 5, // record-type lock not granted within the wait
    S_DUPLICATE = 6, // a unique key already holds the value
    S_NOCR = 7, // no current record
    S_ERROR = -1, // storage error
    S_NOTOPEN = -2,
    S_BADARG = -3, // unknown record type, key field, lock mode or file
    S_TRACTIVE = -4, // a transaction is already active
    S_TRNOTACT = -5, // no transaction is active
};

using ErrorHandler = std::function<void(int status, const std::string& text)>;

// Why a database cannot be used or written, as far as the storage and the file system tell.
struct Fault
{
    enum class Kind
    {
        None,
        CannotOpen, // the file or its folder cannot be made or opened
        ReadOnly, // the file, its folder or the file system cannot be written
        Full, // no room on the disk (or the database reached its page limit)
        Damaged, // the file is not a database, or its pages are malformed
        IoError, // any other failed read or write of the file
    };
    Kind kind = Kind::None;
    std::string path; // the database file
    // One sentence without its subject: "is damaged (file is not a database)", "cannot be
    // written: the folder /x is read-only (Operation not permitted)".
    std::string reason;
};
using FaultHandler = std::function<void(const Fault& fault)>;

class Task
{
public:
    Task();
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // How long a record-type lock request (and a wait for the storage's write lock) may wait.
    static void SetLockWait(std::chrono::milliseconds wait);
    static std::chrono::milliseconds LockWait();

    // Fault injection for tests: the n-th record write from now (insert, rewrite or delete, by
    // any task) fails with S_ERROR; 0 switches it off.
    static void FailWriteAfter(int n);

    // Fault injection for tests: databases under `folder` (empty: none) are opened read-only,
    // as SQLite opens a file it cannot open for writing.
    static void ForceReadOnlyOpens(const std::string& folder);
    // Fault injection for tests: every database opened from now on may grow to `pages` pages at
    // most (SQLite's max_page_count), so a write past them fails as on a full disk; 0 lifts it.
    static void SetPageLimit(int pages);

    void SetErrorHandler(ErrorHandler handler) { m_onError = std::move(handler); }
    // Told of every fault of a read or write of the open database (not of the open itself,
    // whose caller reads LastFault()), after the error handler.
    void SetFaultHandler(FaultHandler handler) { m_onFault = std::move(handler); }
    // The last fault of this task: the reason a refused open gave, or the last failed store.
    const Fault& LastFault() const { return m_fault; }

    // Opens (creating when absent) the database file with the schema's tables, for writing: a
    // file that can only be read (SQLite then falls back to reading), a file that is not a
    // database and one in which no write transaction can be made are refused, with the reason
    // in LastFault(). The first connection of the process to a file checks it (SQLite's quick
    // check, FileCheck.h) before anything writes: a damaged file, and one that cannot be
    // checked, is refused and left byte for byte as it was, with its write-ahead log and index,
    // and nothing is made beside it. A file made here and the folders made for it
    // are for their owner alone (0600, 0700), and so are SQLite's files beside it.
    int Open(const std::string& path, const Schema* schema);
    int Close();
    bool IsOpen() const { return m_db != nullptr; }
    const std::string& Path() const { return m_path; }
    const Schema* GetSchema() const { return m_schema; }

    // Transactions. The storage transaction starts with the first statement after TrBegin, so
    // that a task waiting for a record-type lock never holds the storage's write lock.
    int TrBegin(const std::string& name);
    int TrEnd();
    int TrAbort();
    bool InTransaction() const { return m_txnOpen; }
    const std::string& TransactionName() const { return m_txnName; }

    // Write groups. While a group is open every transaction of this task, and every write made
    // outside one, joins one storage transaction that only CommitGroup (or EndGroup) makes
    // durable: a stream of small writes then pays for one commit, not one per write. Inside the
    // group each transaction keeps its own outcome (an abort takes back its own writes only) and
    // gives its record-type locks back at its end, as outside a group. A lock that another task
    // holds is never waited for while the group holds the storage: what the group holds is
    // committed first. Nor does another task wait long for the storage while a group holds it:
    // once the group has held it for kGroupYieldAfter, a task that waits for it (in this process)
    // has the group commit at the end of its transaction under way, and the group begins again
    // when that task is in. A task closed (or a process that dies) with an open group loses the
    // writes made since the group's last commit, and only those.
    static constexpr std::chrono::milliseconds kGroupYieldAfter{2};
    int BeginGroup();
    int CommitGroup();
    int EndGroup();
    bool InGroup() const { return m_group; }
    // Transactions and writes that joined the group since its last commit.
    int GroupPending() const { return m_groupPending; }
    // When the group's oldest uncommitted write was made.
    std::chrono::steady_clock::time_point GroupStarted() const { return m_groupStarted; }

    // Storage durability for the writes of this task from now on: true waits for the disk at
    // every commit, false leaves the last commits to the system's write-back.
    int SetFullSync(bool full);
    // Record types whose every committed write must survive a power loss: a transaction (or a
    // write outside one) that takes the write lock of one of them waits for the disk at its
    // commit; the others keep the faster setting.
    void SetDurableTypes(std::set<int> types) { m_durableTypes = std::move(types); }
    // For a connection that rewrites the same few thousand records all day (the broadcast
    // stores): the pages it keeps in memory (KiB; SQLite's default is 2,000) and how long the
    // log may grow (pages) before it is copied back into the file, by a thread of its own
    // (LogCopier). Pages that drop out of the cache come back through the kernel at every
    // rewrite, and a short log copies the same hot pages back again and again. Values it already
    // has cost nothing.
    // Such a connection also writes behind inside its groups: a rewrite that changes no key of
    // a record read in the group's storage transaction keeps the new image in memory, and a
    // later rewrite of the same record replaces it, so a record rewritten many times between
    // two commits is written once. What is kept goes to the storage before the commit and
    // before anything else this connection asks of the storage; an aborted transaction gets
    // back the images it replaced. Other connections see only commits, so nothing changes for
    // them.
    // The log is copied back by the copier from `checkpointPages`, by this connection between
    // two commits from twice that (then it starts again from its beginning, and is cut back to
    // `checkpointPages` on the disk), and never grows past kLogCapTimes that and one commit:
    // there the committing writer waits for the copier and the readers of the log (at most
    // LockWait()).
    int SetStreamStorage(int cacheKiB, int checkpointPages);
    static constexpr int kLogCapTimes = 3;
    // Rewrites kept in memory, not yet written to the storage.
    size_t PendingRewrites() const { return m_pending.Size(); }

    int RecLock(int recordType, char mode);
    int RecFree(int recordType);
    void FreeAllLocks();

    // Records.
    int FillNew(int recordType, const void* record);
    int RecWrite(const void* record);
    int Delete();
    int RecRead(void* record);
    int RecFirst(int recordType);
    int RecNext();
    int CurrentType() const { return m_current.type; }

    // Keys. Each sets the key's position and, when it lands on an entry, the current record.
    int KeyFind(int field, const void* keyValue);
    // The entry equal to the value or, when there is none, the first greater one: as KeyFind then
    // KeyNext (the same position and current record, the same answer), in one seek.
    int KeyFindOrNext(int field, const void* keyValue);
    // The same, for a caller that comes back to the same values again and again: the entry it
    // lands on is kept, with the record's image, and a later find of the value is answered from
    // it for as long as nothing can have changed the answer (see m_finds).
    int KeyFindOrNextKept(int field, const void* keyValue);
    // Whether the key holds an entry equal to the value (S_OKAY, else S_NOTFOUND), without moving
    // the key's position or the current record and without reading the record. The answers are
    // kept until this task writes the record type or another connection commits.
    int KeyExists(int field, const void* keyValue);
    int KeyFirst(int field);
    int KeyLast(int field);
    int KeyNext(int field);
    int KeyPrev(int field);
    // The records of a key from its last entry backwards, read by one statement (one read
    // snapshot): each is copied into record and visit is called, until it answers false
    // (S_OKAY) or the first entry has been visited (S_NOTFOUND). Positions and the current
    // record stay as they were; visit must not call this task.
    int KeyWalkBack(int field, void* record, const std::function<bool()>& visit);
    // Where a walk from a value starts: forwards over the entries equal to the value only,
    // from the first entry equal to or greater than it, or from the entry after its position
    // (as KeyFind then KeyNext); backwards from the entry before its position (as KeyFind then
    // KeyPrev).
    enum class WalkFrom { Equal, AtOrAfter, After, Before };
    // The records of a key from a value on, read by one statement (one read snapshot), as
    // KeyWalkBack: each is copied into record and visit is called, until it answers false
    // (S_OKAY) or the last entry of the walk has been visited (S_NOTFOUND). Positions and the
    // current record stay as they were; visit must not call this task.
    int KeyWalk(int field, const void* keyValue, WalkFrom from, void* record, const std::function<bool()>& visit);
    // A number that moves whenever what this task reads may have changed: a commit of another
    // connection, or a write of its own. 0 (cannot tell) while the task holds a storage
    // transaction, whose writes may still be taken back.
    uint64_t ChangeMark();

    // Files.
    int InitFile(int fileNumber);
    int Initialize();

    // Storage integrity ("ok" or the first problem found).
    std::string IntegrityCheck();

private:
    struct Position
    {
        std::string key;
        int64_t rowid = 0;
        bool set = false;
    };
    struct Current
    {
        int type = 0;
        int64_t rowid = 0;
        bool valid = false; // false: none, or deleted (a file walk may still go on from it)
        bool cached = false; // m_image holds the image read by the navigation just made
        uint64_t generation = 0; // the storage transaction it was read or written in, 0 none
    };
    // The first write of a transaction inside a group, made without a savepoint, and how it is
    // taken back: a new row is deleted, a rewritten one gets its stored image back.
    struct Undo
    {
        enum class Kind : uint8_t
        {
            None,
            Inserted,
            Rewritten,
        };
        Kind kind = Kind::None;
        int type = 0;
        int64_t rowid = 0;
        std::string image;
        // Forgotten, keeping the image's room: every message of a stream has a first write.
        void Clear()
        {
            kind = Kind::None;
            type = 0;
            rowid = 0;
            image.clear();
        }
    };

    // What a cached statement does; with the record type (or key field) and a variant it names
    // the statement, whose SQL text is then built only on its first use.
    enum class Op : uint8_t
    {
        Insert,
        UpdateChangedKeys, // variant: the keys written
        UpdateWhole,
        Delete,
        Read,
        First,
        Next,
        Find,
        KeyFirst,
        KeyLast,
        StepEqualNext,
        StepEqualPrev,
        StepNext,
        StepPrev,
        WalkBack,
        WalkEqual,
        WalkBefore,
        WalkAtOrAfter,
        FindOrNext,
        Exists,
        UpdateImage, // a kept rewrite going to the storage
    };
    sqlite3_stmt* Prepare(const std::string& sql);
    template <class Build>
    sqlite3_stmt* Statement(Op op, int id, uint32_t variant, const Build& build);
    int Exec(const char* sql);
    // The fault behind the storage's last error, when it is one (else Kind::None): kept in
    // m_fault and, outside an open, handed to the fault handler.
    void NoteFault();
    int ProbeWrite();
    // write: a write follows; undoable: the task can take that write back by itself (see Undo),
    // so a transaction of a group whose first write it is needs no savepoint for it.
    int EnsureStorageTxn(bool write, bool undoable = false);
    // Whether the running group transaction has written (its writes would be cut in half by a
    // commit of the group).
    bool TxnHasWrites() const { return m_savepoint || m_txnWrites > 0 || m_pendingUndoCount > 0; }
    // Writing behind (see SetStreamStorage): whether the rewrite of the current record to
    // `record` may be kept in memory, and keeping it.
    bool CanKeepRewrite(const RecordDef& rec, const void* record) const;
    void KeepRewrite(const RecordDef& rec, const void* record);
    // Writes the kept rewrites to the storage, those of one record type or (0) all of them:
    // S_OKAY, or S_ERROR when one failed (logged; the others are written all the same, unless
    // the storage took its transaction back).
    int FlushPending(int recordType = 0);
    // One kept image through an UPDATE: S_OKAY, else S_ERROR (logged).
    int WriteKeptImage(int type, int64_t rowid, const std::string& image);
    bool TableHasTriggers(int recordType);
    // The record type whose table a statement of Statement() reads or writes (0 when unknown).
    int TableOfStatement(Op op, int id) const;
    // An abort of the running transaction: the kept rewrites it replaced come back.
    void RestorePending();
    // Forgets the kept rewrites (their storage transaction has gone).
    void DropPending();
    void CacheImage(const void* image, int bytes);
    // The cached image of the current record was read (or written) in the running storage
    // transaction, which only this task writes: it is what the row holds.
    bool ImageIsStored() const;
    void WriteDone(Undo::Kind kind);
    // The kept answers of KeyExists: those of one record type after this task writes it, all of
    // them when writes may have been taken back or another connection may have committed.
    void ForgetLookUps(int recordType);
    void ForgetLookUps();
    // After a rewrite of the current record (its image before in m_image, its new key columns
    // `keys`): the kept finds of its type keep the new image, or go when a key changed.
    // The kept image of the row when a kept find holds one (nullptr otherwise).
    const std::string* KeepFindsAfterRewrite(const RecordDef& rec, const void* record, bool keyChanged);
    // Before kept finds of a record type (0: all) go: the kept rewrites that write their images
    // take copies of them.
    void DetachKept(int recordType);
    bool LookUpsCurrent();
    int TakeBackFirstWrite();
    // The statements of a transaction's savepoint inside a group, prepared once.
    enum class TxnStatement
    {
        Savepoint,
        Release,
        RollbackTo,
    };
    int StepCached(TxnStatement which);
    int CommitStorage();
    // BEGIN IMMEDIATE, counted among the storage's waiters while it waits; a group first lets
    // in the tasks already waiting.
    bool BeginImmediate();
    // A group holding the storage commits when another task waits for it (see BeginGroup):
    // S_OKAY, or the commit's failure.
    int YieldStorageIfWanted();
    void DurableLock(int recordType, char mode);
    void AfterCommit(bool committed);
    int Fail(int status, const std::string& text);
    int StorageError(const std::string& what);
    // KeyNext (forward) and KeyPrev.
    int KeyStep(int field, bool forward);
    // KeyFirst (first) and KeyLast.
    int KeyEnd(int field, bool first);
    // The two updates of RecWrite.
    // keyChanged: whether any key differs from the image just read.
    int RewriteChangedKeys(const RecordDef& rec, const void* record, const std::vector<std::string>& keys, int& changed,
                           bool& keyChanged);
    int RewriteWhole(const RecordDef& rec, const void* record, const std::vector<std::string>& keys, int& changed);
    int RewriteRow(const RecordDef& rec, int64_t rowid, const void* record, const std::vector<std::string>& keys,
                   int& changed);
    // Why the current record may not be written or deleted now; S_OKAY when it may.
    int CurrentWritable();
    // One step of a write: S_OKAY done, S_DUPLICATE against a unique key, else the storage error
    // (what, then the table's name). StepUpdate also counts the rows updated into `changed`.
    int StepWrite(sqlite3_stmt* s, const char* what, int recordType);
    int StepUpdate(sqlite3_stmt* s, int recordType, int& changed);
    // One step of a read or walk: S_OKAY on a row, S_NOTFOUND past the last, else the storage
    // error. StepToCurrent makes the row (id, image) the current record.
    int StepRow(sqlite3_stmt* s, const char* what, int recordType);
    int StepToCurrent(sqlite3_stmt* s, int recordType);
    // The record and key of a key field on an open task: S_OKAY, S_NOTOPEN or S_BADARG.
    int KeyOf(int field, const RecordDef*& rec, const KeyDef*& key);
    struct KeyOfEntry
    {
        const Schema* schema = nullptr;
        int field = 0;
        const RecordDef* rec = nullptr;
        const KeyDef* key = nullptr;
    };
    KeyOfEntry m_keyOf[4];
    size_t m_keyOfNext = 0;
    // KeyFind and KeyFindOrNext: the first record whose key compares so with the value.
    int KeyFindFrom(int field, const void* keyValue, Op op, const char* comparison);
    // The record and the look-up key (field and encoded value) of a kept answer, inside the
    // storage transaction.
    int KeptAnswerKey(int field, const void* keyValue, const RecordDef*& rec, std::string& value);
    int CreateTables();
    int UpdateKeyColumns(const RecordDef& r);
    int FillKeyColumn(const RecordDef& r, const KeyDef& k);
    int Navigate(const RecordDef& rec, const KeyDef& key, sqlite3_stmt* s, const std::string* k, int64_t rowid);
    const RecordDef* RecordOfKey(int field, const KeyDef** key);
    void ReleaseTxnLocks();
    // The mode of a lock held ('r', 'w', 'x'), 0 none.
    char HeldMode(int recordType) const;
    void NoteLock(int recordType, char mode);
    void ForgetLock(int recordType);

    sqlite3* m_db = nullptr;
    const Schema* m_schema = nullptr;
    std::string m_path;
    std::string m_lockName; // identity of the database for the lock manager
    int m_lockDb = 0; // the lock manager's number for it
    std::atomic<int>* m_storageWaiters = nullptr; // the lock manager's count of its waiters
    ErrorHandler m_onError;
    FaultHandler m_onFault;
    Fault m_fault;
    bool m_opening = false;
    bool m_counted = false; // counted among this process's connections to the file
    void Uncount();
    std::unordered_map<std::string, sqlite3_stmt*> m_statements; // by SQL text; finalized on close
    std::unordered_map<uint64_t, sqlite3_stmt*> m_byOp; // the same statements by Op, id and variant

    bool m_txnOpen = false;
    bool m_storageTxn = false;
    bool m_group = false;
    bool m_savepoint = false; // the running transaction's own savepoint inside the group
    bool m_txnJoined = false; // the running transaction has used the group's storage transaction
    int m_txnWrites = 0; // writes of the running transaction inside the group
    bool m_txnWrote = false; // the running transaction has written (in a group or not)
    Undo m_undo; // its first write, when it was made without a savepoint
    uint64_t m_storageGeneration = 0; // counts the storage transactions begun
    // KeyExists's answers by record type, then key field and value; valid for m_lookUpVersion
    // (the file's data version), checked again outside a storage transaction and at the first
    // look-up of each one (m_lookUpChecked).
    std::unordered_map<int, KeptTable<bool>> m_lookUps;
    // KeyFindOrNextKept's answers by record type: the entry (id and key column) each value, by
    // key field and value, landed on, and the images of those records. Valid as m_lookUps are;
    // a record type's go when this task inserts or deletes one of its records or changes a key
    // of one; a rewrite that changes no key keeps them, with the new image.
    // An entry points at its record's image in `images` (whose elements stay where they are
    // until the whole KeptFinds goes), so an answer costs one look-up, not two.
    struct KeptEntry
    {
        int64_t rowid = 0;
        std::string key;
        std::string* image = nullptr;
    };
    struct KeptFinds
    {
        KeptTable<KeptEntry> byValue;
        std::unordered_map<int64_t, std::string> images;
        // The image of the entry answered last: the record that a rewrite after a find writes.
        int64_t lastRowid = 0;
        std::string* lastImage = nullptr;
    };
    std::unordered_map<int, KeptFinds> m_finds;
    int64_t m_lookUpVersion = -1;
    uint64_t m_lookUpChecked = 0; // the storage generation it was checked in
    sqlite3_stmt* m_txnStatements[3] = {}; // by TxnStatement; owned by m_statements
    int m_groupPending = 0;
    std::set<int> m_durableTypes;
    bool m_fullSync = false; // the connection's setting, FULL for a durable write under way
    bool m_syncLate = false; // a durable write joined a storage transaction already running
    bool m_alwaysFull = false;
    int m_cacheKiB = 0; // what SetStreamStorage set, 0 the defaults
    int m_checkpointPages = 0;
    static int OnLogCommitted(void* task, sqlite3* db, const char* dbName, int pages);
    void CopyBackAtCap(const char* dbName);
    void FoldLogBack();
    std::chrono::steady_clock::time_point m_groupStarted{};
    std::string m_txnName;
    // The record-type locks held (few at a time), and those the running transaction took.
    std::vector<std::pair<int, char>> m_locks;
    std::vector<int> m_txnLocks;

    Current m_current;
    std::string m_image;
    // RecWrite's encoded keys and which of them changed, kept between writes for their room.
    std::vector<std::string> m_writeKeys;
    std::vector<char> m_keyDiffers;
    std::map<int, Position> m_positions;

    // Writing behind: the kept rewrites by record type and row, in that order, so that they go to
    // the file page by page; and, for each row the running transaction rewrote so, the image
    // the row had before it (what an abort gives back).
    bool m_writeBehind = false;
    KeptRewrites m_pending;
    std::vector<KeptRewrites::Row> m_flushing; // the rows of the last flush, for their room
    uint64_t m_writtenInPlace = 0; // kept images written as blobs, which SQLite does not count
    // The rows a flush under way has taken out (what DetachKept must reach too).
    std::vector<KeptRewrites::Row>* m_flushRows = nullptr;
    size_t m_flushCount = 0;
    struct Replaced
    {
        std::pair<int, int64_t> row;
        std::string image;
    };
    // The first m_pendingUndoCount; the others keep their room for the next transaction.
    std::vector<Replaced> m_pendingUndo;
    size_t m_pendingUndoCount = 0;
};

} // namespace kz::recordstore
