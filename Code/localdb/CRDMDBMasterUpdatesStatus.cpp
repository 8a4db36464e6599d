// Security statuses and ticker selections from the host, and the instrument records by name.
#include "localdb/CRDMDB.h"

#include "localdb/UtilVocab.h"

#include <cstring>

namespace
{
// The statuses a market status word gives: NORMAL opens (1) only while the market status is
// 0; every other market type, and NORMAL otherwise, is closed (2).
void RangeStatuses(int16_t marketStatus, int16_t (&out)[4])
{
    out[0] = marketStatus == 0 ? 1 : 2;
    out[1] = out[2] = out[3] = 2;
}

bool HasStatuses(const ldb_security_info& r, const int16_t (&statuses)[4])
{
    for (int i = 0; i < 4; ++i)
        if (r.market[i].status != statuses[i])
            return false;
    return true;
}

void SetStatuses(ldb_security_info& r, const int16_t (&statuses)[4])
{
    for (int i = 0; i < 4; ++i)
        r.market[i].status = statuses[i];
}
} // namespace

int16_t CRDMDB::UpdateSecStatus(int16_t status, int32_t market, int32_t firstToken, int32_t endToken)
{
    m_db.Trace("UpdateSecStatus");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_SECURITY);
    if (!tx)
        return -2;
    int16_t statuses[4];
    RangeStatuses(status, statuses);
    const auto inRange = [endToken](int32_t token) { return endToken == -1 || token < endToken; };
    // The lending market's range reaches over the capital market's upper tokens (750001 to
    // 999999); those keep the capital market's statuses.
    const auto own = [market](int32_t token) { return market != 1 || !UtilVocab::IsSecurityToken(token); };

    ldb_security_info rec{};
    int16_t r = m_db.KeyFindNextRead(0, ldb::KEY_SEC_TOKEN, &firstToken, &rec, s);
    if (r != 0)
    {
        tx.Commit();
        return -2;
    }
    for (; r == 0 && inRange(rec.token); r = m_db.KeyNextRead(0, ldb::KEY_SEC_TOKEN, &rec, s))
    {
        if (!own(rec.token) || HasStatuses(rec, statuses))
            continue;
        SetStatuses(rec, statuses);
        if (m_db.RecWrite(0, &rec, s) != 0)
        {
            // Half a range would leave the market's securities inconsistent: nothing is kept.
            return -2;
        }
    }
    return tx.Commit() == 0 ? 0 : -2;
}

int16_t CRDMDB::UpdateSecStatusLDB(uint32_t token, ldb_security_info record)
{
    m_db.Trace("UpdateSecStatusLDB");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_SECURITY);
    if (!tx)
        return -3;
    const int32_t key = static_cast<int32_t>(token);
    ldb_security_info stored{};
    if (m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &key, &stored, s) != 0)
        return -2;
    // The three first market types only; the auction status and every eligibility stay.
    for (int i = 0; i < 3; ++i)
        stored.market[i].status = record.market[i].status;
    if (m_db.RecWrite(0, &stored, s) != 0)
        return -2;
    return tx.Commit() == 0 ? 0 : -2;
}

int16_t CRDMDB::UpdateSecStatusList(const std::vector<SecurityStatusEntry>& entries)
{
    m_db.Trace("UpdateSecStatusList");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    if (entries.empty())
        return 0;
    // One transaction reads the whole list (inside a write group its reads then join the
    // group's storage transaction instead of each opening one of its own). A list mostly
    // repeats the statuses the records hold (the logon's update sends every security's after
    // its record): those are not rewritten.
    LdbWriteScope tx(m_db, s, ldb::LDB_SECURITY);
    if (!tx)
        return -3;
    int16_t result = 0;
    for (const SecurityStatusEntry& e : entries)
    {
        const int32_t key = static_cast<int32_t>(e.token);
        ldb_security_info stored{};
        if (m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &key, &stored, s) != 0)
        {
            result = -2; // a token the master does not hold
            continue;
        }
        bool same = true;
        for (int i = 0; i < 3; ++i)
            same = same && stored.market[i].status == e.status[i];
        if (same)
            continue;
        for (int i = 0; i < 3; ++i)
            stored.market[i].status = e.status[i];
        // A failed rewrite takes back only itself, as one update per entry would.
        if (m_db.RecWrite(0, &stored, s) != 0)
            result = -2;
    }
    return tx.Commit() == 0 ? result : -2;
}

int16_t CRDMDB::WriteSecurityStatus(const std::vector<SecurityStatusEntry>* entries)
{
    m_db.Trace("WriteSecurityStatus");
    DBSLOT* s = OpenSlot(-1);
    if (!s || !entries)
        return -2;
    if (entries->empty())
        return 0;
    LdbWriteScope tx(m_db, s, ldb::LDB_SECURITY);
    if (!tx)
        return -3;
    for (const SecurityStatusEntry& e : *entries)
    {
        const int32_t key = static_cast<int32_t>(e.token);
        ldb_security_info rec{};
        if (m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &key, &rec, s) != 0)
            continue; // a token the master does not hold
        for (int i = 0; i < 4; ++i)
            rec.market[i].status = e.status[i];
        if (m_db.RecWrite(0, &rec, s) != 0)
        {
            // The list is one change: a failed rewrite keeps none of it.
            return -2;
        }
    }
    return tx.Commit() == 0 ? 0 : -2;
}

int16_t CRDMDB::WriteSecInfo(uint32_t token, const void*, const unsigned char* tickerItem)
{
    m_db.Trace("WriteSecInfo");
    DBSLOT* s = OpenSlot(-1);
    if (!s || !tickerItem)
        return 1;
    SecurityTickerItem item{};
    std::memcpy(&item, tickerItem, sizeof item);
    LdbWriteScope tx(m_db, s, ldb::LDB_SECURITY);
    if (!tx)
        return -3;
    const int32_t key = static_cast<int32_t>(token);
    ldb_security_info rec{};
    if (m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &key, &rec, s) != 0)
    {
        tx.Commit();
        return 1;
    }
    rec.ticker_selection = item.ticker_mask;
    if (m_db.RecWrite(0, &rec, s) != 0)
        return 1;
    return tx.Commit() == 0 ? 0 : 1;
}

int16_t CRDMDB::ValidateInstrument(const char* instrumentName8, ldb_instrument_info* out)
{
    m_db.Trace("ValidateInstrument");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    if (!instrumentName8 || !out)
        return 1;
    // At most seven characters, whatever follows them in the caller's buffer.
    char name[8] = {};
    std::memcpy(name, instrumentName8, strnlen(instrumentName8, 7));
    LdbReadLock lock(m_db, s, ldb::LDB_INSTRUMENT);
    if (!lock)
        return -2;
    ldb_instrument_info rec{};
    const int16_t r = m_db.KeyFindRead(0, ldb::KEY_INSTR_NAME, name, &rec, s);
    lock.Free();
    if (r != 0)
        return 1;
    *out = rec;
    return 0;
}

int16_t CRDMDB::UpdtInstrLDB(int16_t instrumentId, uint32_t updateTime, const char* name, const char* description,
                             int32_t deleteFlag)
{
    m_db.Trace("UpdtInstrLDB");
    DBSLOT* s = OpenSlot(-1);
    if (!s || (!deleteFlag && (!name || !description)))
        return -2;
    LdbWriteScope tx(m_db, s, ldb::LDB_INSTRUMENT);
    if (!tx)
        return -3;
    ldb_instrument_info rec{};
    const bool found = m_db.KeyFindRead(0, ldb::KEY_INSTR_ID, &instrumentId, &rec, s) == 0;
    int16_t r;
    if (deleteFlag)
        r = found ? m_db.Delete(0, s) : 1;
    else
    {
        rec.update_time = updateTime;
        rec.instrument_id = instrumentId;
        // The name may fill its seven characters: the zero spare byte behind it ends it.
        std::memset(rec.instrument_name, 0, sizeof rec.instrument_name);
        std::memcpy(rec.instrument_name, name, strnlen(name, sizeof rec.instrument_name));
        rec.spare2 = 0;
        std::memset(rec.description, 0, sizeof rec.description);
        std::memcpy(rec.description, description, strnlen(description, sizeof rec.description - 1));
        r = found ? m_db.RecWrite(0, &rec, s) : m_db.FillNew(ldb::LDB_INSTRUMENT, 0, &rec, s);
    }
    if (r != 0)
        return -2;
    return tx.Commit() == 0 ? 0 : -2;
}
