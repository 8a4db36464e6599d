/*
 * Holds an exclusive lock on one record type from a second thread. The constructor returns once
 * that thread has opened its database and tried the lock; the destructor lets the thread free the
 * lock, close its databases and finish, then joins it.
 */
#pragma once
// Holds a record-type lock from another thread, so the test's own requests are refused.
#include "LdbFixture.h"
#include "BoundedWait.h"

#include <atomic>
#include <functional>
#include <thread>

class MarketDataLockHolder
{
public:
    MarketDataLockHolder(CRDMDB& db, std::function<int16_t()> open, int recordType, int16_t dbIndex = -1)
    {
        m_thread = std::thread([&db, open, recordType, dbIndex, this] {
            open();
            m_locked = db.LDBRecLock(recordType, "x", dbIndex) == 0;
            // Ready is set even when the lock is refused; Locked() tells which happened.
            m_ready = true;
            LdbWaitUntil([&] { return bool(m_done); }, "the test to let the lock holder go");
            db.LDBRecFree(recordType, dbIndex);
            db.CloseThreadDatabases();
        });
        LdbWaitUntil([&] { return bool(m_ready); }, "the lock holder to take its lock");
    }
    ~MarketDataLockHolder()
    {
        m_done = true;
        m_thread.join();
    }
    bool Locked() const { return m_locked; }

private:
    std::thread m_thread;
    std::atomic<bool> m_ready{false}, m_done{false}, m_locked{false};
};
