#pragma once
// The read side of the operations: a record type's read lock around a look-up, and the walk of
// one key from a starting entry. A lock taken and freed by hand stays held on any path that
// returns between the two, until another thread's writer is refused.
#include "localdb/CRDMAppDatabase.h"

// A record type's read lock, held until Free() or the end of the scope. take == false: the
// caller already holds what it needs (the look-ups called inside a caller's lock), nothing is
// taken or freed.
class LdbReadLock
{
public:
    LdbReadLock(CRDMAppDatabase& db, DBSLOT* slot, int recordType, bool take = true)
        : m_db(db), m_slot(slot), m_type(recordType)
    {
        if (take)
        {
            m_held = m_db.RecLock(recordType, 0, "r", slot) == 0;
            m_refused = !m_held;
        }
    }
    ~LdbReadLock() { Free(); }
    LdbReadLock(const LdbReadLock&) = delete;
    LdbReadLock& operator=(const LdbReadLock&) = delete;

    // Whether the look-up may go on: the lock was granted, or none was asked for.
    explicit operator bool() const { return !m_refused; }
    // Gives the lock back now, for the look-ups that go on without it.
    void Free()
    {
        if (!m_held)
            return;
        m_held = false;
        m_db.RecFree(m_type, 0, m_slot);
    }

private:
    CRDMAppDatabase& m_db;
    DBSLOT* m_slot;
    int m_type;
    bool m_held = false;
    bool m_refused = false;
};

// body() under the record type's read lock, freed right after it; refused when the lock is not
// granted (body() then does not run).
template <class F>
int16_t LdbLockedRead(CRDMAppDatabase& db, DBSLOT* slot, int recordType, int16_t refused, F&& body)
{
    LdbReadLock lock(db, slot, recordType);
    if (!lock)
        return refused;
    return body();
}

// read(&rec) into a cleared record; *out takes it only when the read answers 0, and keeps what it
// held otherwise. The read's status; -2 without an out.
template <class Rec, class F>
int16_t LdbReadInto(Rec* out, F&& read)
{
    if (!out)
        return -2;
    Rec rec{};
    const int16_t r = read(&rec);
    if (r == 0)
        *out = rec;
    return r;
}

// Which entry of a key a read takes.
enum class LdbFrom
{
    First,      // the first key
    Last,       // the last key
    Equal,      // the value's own entry
    AtOrAfter,  // the first key not less than the value
    After,      // the entry after the value's position
    AtOrBefore, // the last key not greater than the value
    Before,     // the entry before the value's position
    Next,       // the entry after the key's current position
    Prev,       // the entry before it
};

// Reads one entry of the key into *row: the store's status, 0 read.
inline int16_t LdbKeyRead(CRDMAppDatabase& db, DBSLOT* slot, int field, LdbFrom from, const void* key, void* row)
{
    switch (from)
    {
    case LdbFrom::First: return db.KeyFrstRead(0, field, row, slot);
    case LdbFrom::Last: return db.KeyLastRead(0, field, row, slot);
    case LdbFrom::Equal: return db.KeyFindRead(0, field, key, row, slot);
    case LdbFrom::AtOrAfter: return db.KeyFindNextRead(0, field, key, row, slot);
    case LdbFrom::After: return db.KeyFindNextReadGT(0, field, key, row, slot);
    case LdbFrom::AtOrBefore: return db.KeyFindPrevRead(0, field, key, row, slot);
    case LdbFrom::Before: return db.KeyFindPrevReadLT(0, field, key, row, slot);
    case LdbFrom::Next: return db.KeyNextRead(0, field, row, slot);
    case LdbFrom::Prev: return db.KeyPrevRead(0, field, row, slot);
    }
    return 1;
}

// A walk along one key (or the file order) under the caller's lock: the first read happens on
// construction, Step() reads the next entry into the same row, forwards from First, Equal,
// AtOrAfter and After, backwards from Last, AtOrBefore and Before. True while a row was read.
//     for (LdbCursor c(db, slot, field, LdbFrom::First, nullptr, &row); c; c.Step()) ...
class LdbCursor
{
public:
    LdbCursor(CRDMAppDatabase& db, DBSLOT* slot, int field, LdbFrom from, const void* key, void* row)
        : m_db(db), m_slot(slot), m_field(field), m_row(row),
          m_step(from == LdbFrom::Last || from == LdbFrom::AtOrBefore || from == LdbFrom::Before ||
                         from == LdbFrom::Prev
                     ? LdbFrom::Prev
                     : LdbFrom::Next),
          m_status(LdbKeyRead(db, slot, field, from, key, row))
    {
    }
    // The rows of a record type in file order.
    static LdbCursor InFileOrder(CRDMAppDatabase& db, DBSLOT* slot, int recordType, void* row)
    {
        return LdbCursor(db, slot, row, db.RecFrstRead(recordType, 0, row, slot));
    }

    explicit operator bool() const { return m_status == 0; }
    // The status of the last read.
    int16_t Status() const { return m_status; }
    void Step()
    {
        m_status = m_field == kFileOrder ? m_db.RecNextRead(0, m_row, m_slot)
                                         : LdbKeyRead(m_db, m_slot, m_field, m_step, nullptr, m_row);
    }

private:
    static constexpr int kFileOrder = -1;
    LdbCursor(CRDMAppDatabase& db, DBSLOT* slot, void* row, int16_t status)
        : m_db(db), m_slot(slot), m_field(kFileOrder), m_row(row), m_step(LdbFrom::Next), m_status(status)
    {
    }

    CRDMAppDatabase& m_db;
    DBSLOT* m_slot;
    int m_field;
    void* m_row;
    LdbFrom m_step;
    int16_t m_status;
};
