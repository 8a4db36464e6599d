// Year high-low figures, the common database's status record and the per-token CM market
// records of an individual database.
#include "localdb/CRDMDB.h"

#include <cstring>

namespace
{
// Key field of the CM market record type, used by every by-token lookup and duplicate check below.
constexpr int kCmMarketKey = ldb::KEY_CM_MARKET;
}

// Adds or updates the token's record in one write scope: -2 for a missing slot or source or a
// failed store call, -3 when the lock is refused, and a commit only after a successful write.
int16_t CRDMDB::UpdateYearHighLowData(uint32_t token, const ldb_year_high_low_info* source)
{
    m_db.Trace("UpdateYearHighLowData");
    DBSLOT* s = OpenSlot(-1);
    if (!s || !source)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_YEAR_HILO);
    if (!tx)
        return -3;
    // The unsigned token becomes a signed 32-bit key, so 3000000000 is searched as -1294967296.
    const int32_t key = static_cast<int32_t>(token);
    ldb_year_high_low_info rec{};
    int16_t r;
    if (m_db.KeyFindRead(0, 7004, &key, &rec, s) == 0)
    {
        // The spare word stays as stored.
        rec.token = source->token;
        rec.year_high = source->year_high;
        rec.year_low = source->year_low;
        r = m_db.RecWrite(0, &rec, s);
    }
    else
    {
        // With nothing stored, the whole source, spare word included, becomes the new record.
        rec = *source;
        r = m_db.FillNew(ldb::LDB_YEAR_HILO, 0, &rec, s);
    }
    if (r != 0)
        return -2;
    tx.Commit();
    return 0;
}

// Only the high and low are copied into out, so its other fields keep the caller's values; out
// stays untouched when no record is found (-2).
int16_t CRDMDB::YearHighLowExistingInLDB(uint32_t token, ldb_year_high_low_info* out)
{
    m_db.Trace("YearHighLowExistingInLDB");
    DBSLOT* s = OpenSlot(-1);
    if (!s || !out)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_YEAR_HILO);
    if (!lock)
        return -3;
    const int32_t key = static_cast<int32_t>(token);
    ldb_year_high_low_info rec{};
    const int16_t r = m_db.KeyFindRead(0, 7004, &key, &rec, s);
    // The lock is let go before the result is judged, so the not-found path releases it too.
    lock.Free();
    if (r != 0)
        return -2;
    out->year_high = rec.year_high;
    out->year_low = rec.year_low;
    return 0;
}

int16_t CRDMDB::UpdateStatusInfo(uint16_t status)
{
    m_db.Trace("UpdateStatusInfo");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_STATUS);
    if (!tx)
        return -3;
    ldb_status_info rec{};
    int16_t r;
    // The first record of the type is treated as the only status record; with none stored, a new
    // one is made with every other field zero.
    if (m_db.RecFrstRead(ldb::LDB_STATUS, 0, &rec, s) == 0)
    {
        // The status is stored as int16_t, so 40000 is kept as -25536.
        rec.status = static_cast<int16_t>(status);
        r = m_db.RecWrite(0, &rec, s);
    }
    else
    {
        rec.status = static_cast<int16_t>(status);
        r = m_db.FillNew(ldb::LDB_STATUS, 0, &rec, s);
    }
    if (r != 0)
        return -2;
    tx.Commit();
    return 0;
}

int16_t CRDMDB::AddCMMktInfoRecord(const ldb_cm_market_info* record, int16_t dbIndex)
{
    m_db.Trace("AddCMMktInfoRecord");
    // Here -1 opens nothing: an individual database must be named, or the call answers -2.
    DBSLOT* s = dbIndex == -1 ? nullptr : OpenSlot(dbIndex);
    if (!s || !record)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_CM_MARKET_INFO);
    if (!tx)
        return -3;
    // One record per token: a second add is refused and the stored record kept.
    int16_t r = m_db.KeyFind(0, kCmMarketKey, &record->token, s) == 0 ? 1
                                                                      : m_db.FillNew(ldb::LDB_CM_MARKET_INFO, 0, record, s);
    // Reached on both branches: the scope is committed whether the add succeeded, failed or was
    // refused as a duplicate (1).
    tx.Commit();
    return r;
}

int16_t CRDMDB::ReadCMMktInfoByToken(const int32_t* token, ldb_cm_market_info* out, int16_t dbIndex)
{
    m_db.Trace("ReadCMMktInfoByToken");
    if (!token || !out)
        return -2;
    ldb_cm_market_info rec{};
    // Reading into a local keeps out unchanged unless the read succeeds.
    const int16_t r = ReadCMMktInfoByToken(*token, &rec, dbIndex);
    if (r == 0)
        *out = rec;
    return r;
}

int16_t CRDMDB::ReadCMMktInfoByToken(int32_t token, ldb_cm_market_info* out, int16_t dbIndex)
{
    m_db.Trace("ReadCMMktInfoByToken");
    DBSLOT* s = dbIndex == -1 ? nullptr : OpenSlot(dbIndex);
    if (!s || !out)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_CM_MARKET_INFO);
    if (!lock)
        return -3;
    const int16_t r = m_db.KeyFindRead(0, kCmMarketKey, &token, out, s);
    return r;
}

int16_t CRDMDB::UpdateCMMktInfo(const ldb_cm_market_info* record, int16_t dbIndex)
{
    m_db.Trace("UpdateCMMktInfo");
    DBSLOT* s = dbIndex == -1 ? nullptr : OpenSlot(dbIndex);
    // This method answers its failures with 1 rather than -2; only a refused lock gives -3.
    if (!s || !record)
        return 1;
    LdbWriteScope tx(m_db, s, ldb::LDB_CM_MARKET_INFO);
    if (!tx)
        return -3;
    // The record of the given token is the one rewritten, never whatever record happened to
    // be current on the task.
    ldb_cm_market_info rec{};
    // rec only places the task on the token's record; the caller's whole record is then written
    // over it.
    int16_t r = m_db.KeyFindRead(0, kCmMarketKey, &record->token, &rec, s);
    if (r == 0)
        r = m_db.RecWrite(0, record, s);
    if (r != 0)
        return 1;
    tx.Commit();
    return 0;
}
