/*
 * Takes a write lock on a thread of its own and keeps it until destruction, with two atomics
 * handing control between the threads.
 */
#include "LockHolder.h"

#include "TempDatabases.h"

namespace kztest {

LockHolder::LockHolder(TempDatabases& databases, int recordType, int16_t dbIndex)
{
    m_thread = std::thread([this, &databases, recordType, dbIndex] {
        CRDMDB& db = databases.Db();
        const int16_t opened = dbIndex < 0 ? databases.OpenCommon() : databases.OpenIdv(dbIndex);
        const bool locked = opened == 0 && db.BeginTransaction(dbIndex) == 0 && db.LDBRecLock(recordType, "w", dbIndex) == 0;
        // Any failed step still stores 2, so the constructor's wait ends either way.
        m_held = locked ? 1 : 2;
        while (!m_release)
            std::this_thread::yield();
        db.AbortTransaction(dbIndex);
        db.CloseThreadDatabases();
    });
    while (m_held == 0)
        std::this_thread::yield();
}

LockHolder::~LockHolder()
{
    m_release = true;
    m_thread.join();
}

} // namespace kztest
