#pragma once
// Another thread holding a write lock on a record type, as a second window of the terminal does
// while it updates that type, until the holder goes out of scope. The lock is taken inside a
// transaction of the holding thread's own, on the databases of a TempDatabases.
#include <atomic>
#include <cstdint>
#include <thread>

namespace kztest {

class TempDatabases;

class LockHolder
{
public:
    // Returns once the lock is held (or refused: see Held). `dbIndex` -1 is the common database.
    LockHolder(TempDatabases& databases, int recordType, int16_t dbIndex = -1);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool Held() const { return m_held == 1; }

private:
    std::thread m_thread;
    std::atomic<int> m_held{0};  // 0 not yet, 1 held, 2 refused
    std::atomic<bool> m_release{false};
};

} // namespace kztest
