#pragma once
// The transaction and record-type locks of one write.
//
// A writer that returns early must still give its transaction back, or the task keeps the
// record-type locks and every other thread's writer waits until it is refused. The scope
// abandons the transaction on every path that does not commit, so a new early return cannot
// forget it. The operations keep their own results: the scope only says whether the locks were
// granted.
#include "localdb/CRDMAppDatabase.h"

#include <initializer_list>

// One record-type lock of a write: most take "w"; a writer that only reads a second type takes
// "r" on it.
struct LdbLock
{
    int recordType;
    const char* mode = "w";
};

class LdbWriteScope
{
public:
    // Every record type of one database, for the writers that empty or rebuild whole files.
    enum class All
    {
        Common,
        Individual
    };

    // Begins the slot's transaction and takes the locks in the order given; the first refusal
    // abandons the transaction at once (before the operation logs or answers).
    // own == false: the caller's transaction is already running, nothing is begun, locked, ended
    // or abandoned here. Most writers go on when the begin is refused (a transaction of the
    // caller's is then running and their end ends it); onlyIfBegun leaves the caller's
    // transaction alone instead, with no lock taken and Begun() false.
    LdbWriteScope(CRDMAppDatabase& db, DBSLOT* slot, std::initializer_list<LdbLock> locks, bool own = true,
                  bool onlyIfBegun = false)
        : m_db(db), m_slot(slot)
    {
        if (!own)
            return;
        Begin();
        if (onlyIfBegun && m_begin != 0)
        {
            m_open = false;
            m_lock = m_begin;
            return;
        }
        for (const LdbLock& l : locks)
            if ((m_lock = m_db.RecLock(l.recordType, 0, l.mode, m_slot)) != 0)
            {
                Abort();
                return;
            }
    }
    LdbWriteScope(CRDMAppDatabase& db, DBSLOT* slot, int recordType, bool own = true, bool onlyIfBegun = false)
        : LdbWriteScope(db, slot, {LdbLock{recordType}}, own, onlyIfBegun)
    {
    }
    LdbWriteScope(CRDMAppDatabase& db, DBSLOT* slot, All set) : m_db(db), m_slot(slot)
    {
        Begin();
        m_lock = set == All::Common ? m_db.LockAllCom(m_slot) : m_db.LockAllIdv(m_slot);
        if (m_lock != 0)
            Abort();
    }
    ~LdbWriteScope() { Abort(); }
    LdbWriteScope(const LdbWriteScope&) = delete;
    LdbWriteScope& operator=(const LdbWriteScope&) = delete;

    // Whether every lock was granted (always true inside a caller's transaction).
    bool Locked() const { return m_lock == 0; }
    explicit operator bool() const { return Locked(); }
    // The refused lock's status, for the operations that answer with it.
    int16_t LockStatus() const { return m_lock; }
    bool Begun() const { return m_begin == 0; }

    // Ends the transaction (its locks go with it); 0 also when the caller owns it.
    int16_t Commit()
    {
        if (!m_open)
            return 0;
        m_open = false;
        return m_db.TrEnd(m_slot);
    }
    // Abandons the transaction now, for the writers that go on after a failed step.
    void Abort()
    {
        if (!m_open)
            return;
        m_open = false;
        m_db.TrAbort(m_slot);
    }

private:
    void Begin()
    {
        m_begin = m_db.TrBegin(m_slot);
        m_open = true;
    }

    CRDMAppDatabase& m_db;
    DBSLOT* m_slot;
    bool m_open = false;
    int16_t m_lock = 0;
    int16_t m_begin = 0;
};
