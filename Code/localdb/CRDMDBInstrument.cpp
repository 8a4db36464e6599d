// Instrument records: by id, by name, the lists of the instrument drop-downs, the newest time.
#include "localdb/CRDMDB.h"
#include "localdb/LdbHooks.h"

#include <cstring>

namespace
{
// Builds a list entry that carries only the name and the id. The name is copied up to its first
// zero byte or the end of the field. Every other field keeps the zero that make_unique's
// value-initialisation gave it.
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
    // Looks the record up by the id key. The status and the copy into out come from
    // ReadRecordInto.
    return ReadRecordInto(ldb::LDB_INSTRUMENT, ldb::KEY_INSTR_ID, &instrumentId, out);
}

int16_t CRDMDB::GetInstrumentInfo(const char* instrumentName, ldb_instrument_info* out)
{
    m_db.Trace("GetInstrumentInfo");
    if (!out || !instrumentName)
        return -2;
    char name[8] = {};
    // At most seven bytes are taken, so the eight-byte key always ends in zero. For example,
    // "ABCDEFGHIJ" becomes "ABCDEFG" followed by a zero byte.
    std::memcpy(name, instrumentName, strnlen(instrumentName, 7));
    ldb_instrument_info rec{};
    // Not found answers the store's own status.
    const int16_t r = CommonRead(ldb::LDB_INSTRUMENT, -2, -3,
                                 [&](DBSLOT* s) { return m_db.KeyFindRead(0, ldb::KEY_INSTR_NAME, name, &rec, s); });
    // The caller's record is written only when the record is found; on any other status it keeps
    // what it held.
    if (r == 0)
        *out = rec;
    return r;
}

int16_t CRDMDB::InstrumentExists()
{
    m_db.Trace("InstrumentExists");
    return AnyCommonRecord<ldb_instrument_info>(ldb::LDB_INSTRUMENT);
}

uint32_t CRDMDB::GetInstrUpdateTime()
{
    m_db.Trace("GetInstrUpdateTime");
    const uint32_t top = 2147483647u;
    ldb_instrument_info rec{};
    // Reading back from the largest signed 32-bit value on the time key lands on the newest update
    // time stored. With no record, or a failed read, the answer is 0.
    return ReadRecordBy(ldb::LDB_INSTRUMENT, ldb::KEY_INSTR_TIME, &top, &rec, true, LdbFrom::Before) == 0
               ? rec.update_time
               : 0;
}

int16_t CRDMDB::GetAllInstruments(LdbList<ldb_instrument_info>& out)
{
    m_db.Trace("GetAllInstruments");
    bool none = false;
    CommonRead(ldb::LDB_INSTRUMENT, -2, -2, [&](DBSLOT* s) -> int16_t {
        const char empty[8] = {};
        ldb_instrument_info rec{};
        LdbCursor walk(m_db, s, ldb::KEY_INSTR_NAME, LdbFrom::After, empty, &rec);
        // Whether nothing was read is noted here and reported only after CommonRead has returned.
        none = !walk;
        for (; walk; walk.Step())
            out.push_back(NameAndId(rec));
        return 0;
    });
    // Told once the lock is given back.
    if (none)
        LdbMessageBox("No instruments in LDB", "LDB Error");
    // The answer is -2 whatever was read; the list shows what was found.
    return -2;
}

int16_t CRDMDB::ReadMultipleInstrument(LdbList<ldb_instrument_info>& out)
{
    m_db.Trace("ReadMultipleInstrument");
    return CommonRead(ldb::LDB_INSTRUMENT, 0, 0, [&](DBSLOT* s) -> int16_t {
        ldb_instrument_info rec{};
        int16_t r = m_db.KeyFrstRead(0, ldb::KEY_INSTR_NAME, &rec, s);
        while (r == 0)
        {
            out.push_back(NameAndId(rec));
            const std::string name(rec.instrument_name, strnlen(rec.instrument_name, sizeof rec.instrument_name));
            // Steps past every following record with the same name, so each name enters the list
            // once, as the first record in key order.
            do
                r = m_db.KeyNextRead(0, ldb::KEY_INSTR_NAME, &rec, s);
            while (r == 0 && name == std::string(rec.instrument_name,
                                                 strnlen(rec.instrument_name, sizeof rec.instrument_name)));
        }
        return r == 0 ? 0 : 1;
    });
}
