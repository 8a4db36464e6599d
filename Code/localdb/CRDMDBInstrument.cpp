// Instrument records: by id, by name, the lists of the instrument drop-downs, the newest time.
#include "localdb/CRDMDB.h"
#include "localdb/LdbHooks.h"

#include <cstring>

namespace
{
std::unique_ptr<ldb_instrument_info> NameAndId(const ldb_instrument_info& r)
{
    auto e = std::make_unique<ldb_instrument_info>();
    std::memcpy(e->instrument_name, r.instrument_name, strnlen(r.instrument_name, sizeof r.instrument_name));
    e->instrument_id = r.instrument_id;
    return e;
}
} // namespace

int16_t CRDMDB::GetInstrumentInfo(int16_t instrumentId, ldb_instrument_info* out)
{
    m_db.Trace("GetInstrumentInfo");
    DBSLOT* s = OpenSlot(-1);
    if (!s || !out)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_INSTRUMENT);
    if (!lock)
        return -3;
    ldb_instrument_info rec{};
    const int16_t r = m_db.KeyFindRead(0, ldb::KEY_INSTR_ID, &instrumentId, &rec, s);
    lock.Free();
    if (r != 0)
        return -2;
    *out = rec;
    return 0;
}

int16_t CRDMDB::GetInstrumentInfo(const char* instrumentName, ldb_instrument_info* out)
{
    m_db.Trace("GetInstrumentInfo");
    DBSLOT* s = OpenSlot(-1);
    if (!s || !out || !instrumentName)
        return -2;
    char name[8] = {};
    std::memcpy(name, instrumentName, strnlen(instrumentName, 7));
    LdbReadLock lock(m_db, s, ldb::LDB_INSTRUMENT);
    if (!lock)
        return -3;
    ldb_instrument_info rec{};
    const int16_t r = m_db.KeyFindRead(0, ldb::KEY_INSTR_NAME, name, &rec, s);
    lock.Free();
    if (r != 0)
        return r;
    *out = rec;
    return 0;
}

int16_t CRDMDB::InstrumentExists()
{
    m_db.Trace("InstrumentExists");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_INSTRUMENT);
    if (!lock)
        return -2;
    ldb_instrument_info rec{};
    const int16_t r = m_db.RecFrstRead(ldb::LDB_INSTRUMENT, 0, &rec, s);
    return r == 0 ? 0 : -2;
}

uint32_t CRDMDB::GetInstrUpdateTime()
{
    m_db.Trace("GetInstrUpdateTime");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return 0;
    LdbReadLock lock(m_db, s, ldb::LDB_INSTRUMENT);
    if (!lock)
        return 0;
    const uint32_t top = 2147483647u;
    ldb_instrument_info rec{};
    const int16_t r = m_db.KeyFindPrevReadLT(0, ldb::KEY_INSTR_TIME, &top, &rec, s);
    return r == 0 ? rec.update_time : 0;
}

int16_t CRDMDB::GetAllInstruments(LdbList<ldb_instrument_info>& out)
{
    m_db.Trace("GetAllInstruments");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return -2;
    LdbReadLock lock(m_db, s, ldb::LDB_INSTRUMENT);
    if (!lock)
        return -2;
    const char empty[8] = {};
    ldb_instrument_info rec{};
    int16_t r = m_db.KeyFindNextReadGT(0, ldb::KEY_INSTR_NAME, empty, &rec, s);
    if (r != 0)
    {
        lock.Free();
        LdbMessageBox("No instruments in LDB", "LDB Error");
        return -2;
    }
    for (; r == 0; r = m_db.KeyNextRead(0, ldb::KEY_INSTR_NAME, &rec, s))
        out.push_back(NameAndId(rec));
    return -2;
}

int16_t CRDMDB::ReadMultipleInstrument(LdbList<ldb_instrument_info>& out)
{
    m_db.Trace("ReadMultipleInstrument");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return 0;
    LdbReadLock lock(m_db, s, ldb::LDB_INSTRUMENT);
    if (!lock)
        return 0;
    ldb_instrument_info rec{};
    int16_t r = m_db.KeyFrstRead(0, ldb::KEY_INSTR_NAME, &rec, s);
    while (r == 0)
    {
        out.push_back(NameAndId(rec));
        const std::string name(rec.instrument_name, strnlen(rec.instrument_name, sizeof rec.instrument_name));
        do
            r = m_db.KeyNextRead(0, ldb::KEY_INSTR_NAME, &rec, s);
        while (r == 0 && name == std::string(rec.instrument_name,
                                             strnlen(rec.instrument_name, sizeof rec.instrument_name)));
    }
    return r == 0 ? 0 : 1;
}
