#pragma once
// One write in its own transaction, for the operations that answer 0 done, -2 not done and -3
// the lock refused: a step of the caller's, one stored record read, changed and written back, and
// the removal of an unconfirmed order.
#include "localdb/LdbWriteScope.h"
#include "localdb/ldb_records.h"

// body() (a store status, 0 done) inside a transaction holding recordType's write lock: 0 done,
// -2 no open slot or body() failed, -3 the lock was refused (body() then does not run).
template <class Body>
int16_t LdbWriteOne(CRDMAppDatabase& db, DBSLOT* s, int recordType, Body&& body)
{
    if (!s)
        return -2;
    LdbWriteScope tx(db, s, recordType);
    if (!tx)
        return -3;
    const int16_t r = body();
    tx.Commit();
    return r == 0 ? 0 : -2;
}

// The stored record that find(row) reads (a store status, 0 read), changed by change(row) and
// written back, as one LdbWriteOne. When none is found: with `blank`, a copy of it changed by
// change() is added; without, nothing is written (-2).
template <class Row, class Find, class Change>
int16_t LdbRewrite(CRDMAppDatabase& db, DBSLOT* s, int recordType, Find&& find, Change&& change,
                   const Row* blank = nullptr)
{
    return LdbWriteOne(db, s, recordType, [&]() -> int16_t {
        Row row{};
        if (find(row) == 0)
        {
            change(row);
            return db.RecWrite(0, &row, s);
        }
        if (!blank)
            return 1;
        row = *blank;
        change(row);
        return db.FillNew(recordType, 0, &row, s);
    });
}

// Removes the unconfirmed order stored under sequence key `seq`, as one LdbWriteOne.
inline int16_t LdbDeleteUnconfirmed(CRDMAppDatabase& db, DBSLOT* s, int32_t seq)
{
    return LdbWriteOne(db, s, ldb::LDB_UNCONF_ORDER, [&]() -> int16_t {
        ldb_unconford_info row{};
        const int16_t r = db.KeyFindRead(0, ldb::KEY_UNC_SEQ, &seq, &row, s);
        return r == 0 ? db.Delete(0, s) : r;
    });
}
