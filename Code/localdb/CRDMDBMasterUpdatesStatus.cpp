// Security statuses and ticker selections from the host, and the instrument records by name.
#include "localdb/CRDMDB.h"

#include "localdb/UtilVocab.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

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
    // A list mostly repeats the statuses the records hold (the logon's update sends every
    // security's after its record). So the list is read first, in one transaction under a read
    // lock (inside a write group its reads join the group's storage transaction instead of each
    // opening one of its own): what it repeats is neither written nor seen by the readers that
    // keep security fields (ldb::SecurityChanges) as a change. Then a second transaction applies
    // the entries that differ, in the list's order, each as the one-by-one update would: an entry
    // that holds what is stored by then is not rewritten.
    const auto token = [&](std::size_t i) { return static_cast<int32_t>(entries[i].token); };
    const auto differs = [&](std::size_t i, const ldb_security_info& stored) {
        for (int k = 0; k < 3; ++k)
            if (stored.market[k].status != entries[i].status[k])
                return true;
        return false;
    };
    int16_t result = 0;
    std::vector<std::size_t> apply;
    {
        LdbWriteScope look(m_db, s, {LdbLock{ldb::LDB_SECURITY, "r"}});
        if (!look)
            return -3;
        ldb_security_info stored{};
        std::vector<std::size_t> lookUp;
        // The host lists the securities in token order: one walk of the token key reads their
        // records in that order, where a look-up each would cost a statement each. Every entry the
        // walk does not meet is looked up by itself: those of a list out of order, those whose
        // security is not stored, and the rest of a list whose tokens lie far apart.
        bool ordered = true;
        for (std::size_t i = 1; ordered && i < entries.size(); ++i)
            ordered = token(i - 1) < token(i);
        std::size_t next = 0;
        if (ordered && entries.size() > 1)
        {
            std::size_t passed = 0;
            const int32_t first = token(0);
            m_db.KeyWalkRead(0, ldb::KEY_SEC_TOKEN, LdbWalkFrom::AtOrAfter, &first, &stored,
                             [&] {
                                 while (next < entries.size() && token(next) < stored.token)
                                     lookUp.push_back(next++);
                                 if (next == entries.size())
                                     return false;
                                 if (token(next) == stored.token)
                                 {
                                     if (differs(next, stored))
                                         apply.push_back(next);
                                     ++next;
                                 }
                                 else if (++passed > entries.size())
                                     return false;
                                 return next < entries.size();
                             },
                             s);
        }
        for (; next < entries.size(); ++next)
            lookUp.push_back(next);
        // A token listed twice: its later entry meets what the earlier one leaves.
        std::unordered_set<int32_t> listed;
        for (std::size_t i : lookUp)
        {
            const int32_t key = token(i);
            if (!ordered && !listed.insert(key).second)
                apply.push_back(i);
            else if (m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &key, &stored, s) != 0)
                result = -2; // a token the master does not hold
            else if (differs(i, stored))
                apply.push_back(i);
        }
        if (look.Commit() != 0)
            return -2;
    }
    if (apply.empty())
        return result;
    std::sort(apply.begin(), apply.end());
    LdbWriteScope tx(m_db, s, ldb::LDB_SECURITY);
    if (!tx)
        return -3;
    for (std::size_t i : apply)
    {
        const int32_t key = token(i);
        ldb_security_info stored{};
        if (m_db.KeyFindRead(0, ldb::KEY_SEC_TOKEN, &key, &stored, s) != 0)
        {
            result = -2; // not held (any more)
            continue;
        }
        if (!differs(i, stored))
            continue;
        for (int k = 0; k < 3; ++k)
            stored.market[k].status = entries[i].status[k];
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
