// Participant look-up and the latest participant update time per market.
#include "localdb/CRDMDB.h"
#include "localdb/LdbHooks.h"
#include "platform/recordstore/Task.h"

#include <cstring>

int16_t CRDMDB::GetParticpantInfo(const unsigned char* key20, ldb_participant_info* out)
{
    m_db.Trace("GetParticpantInfo");
    DBSLOT* s = OpenSlot(-1);
    if (!s || !key20 || !out)
        return -2;
    unsigned char key[20];
    std::memcpy(key, key20, sizeof key);
    LdbReadLock lock(m_db, s, ldb::LDB_PARTICIPANT);
    if (!lock)
        return -3;
    ldb_participant_info rec{};
    const int16_t r = m_db.KeyFindRead(0, 3006, key, &rec, s);
    const int status = r == 0 ? 0 : CRDMAppDatabase::LastStatus();
    lock.Free();
    if (r == 0)
    {
        out->status = rec.status;
        return 0;
    }
    // Not found is an answer; any other failure of the find is also said, once the lock is back.
    if (status != kz::recordstore::S_NOTFOUND && status != 1)
        LdbMessageBox("Error in reading Participant record in database", "KovaZORA");
    return static_cast<int16_t>(-status);
}

uint32_t CRDMDB::GetParUpdateTime(int32_t market)
{
    m_db.Trace("GetParUpdateTime");
    DBSLOT* s = OpenSlot(-1);
    if (!s)
        return 0;
    LdbReadLock lock(m_db, s, ldb::LDB_PARTICIPANT);
    if (!lock)
        return 0;
    unsigned char key[8];
    const uint32_t top = 2147483647u;
    std::memcpy(key, &market, 4);
    std::memcpy(key + 4, &top, 4);
    ldb_participant_info rec{};
    const int16_t r = m_db.KeyFindPrevReadLT(0, 3007, key, &rec, s);
    lock.Free();
    // The record below may be another market's latest: then this market has none, and its
    // logon must ask the host for every participant.
    return r == 0 && rec.market == market ? rec.update_time : 0;
}
