#pragma once
// Process-wide named lock standing in for the named mutex that keeps one terminal per user.
// It is an flock() on a file in the user's runtime folder, so it vanishes with the process even
// after a crash, and the Installer can test for a running terminal with the same name.
#include <QString>

namespace kz {

class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const QString& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this process holds the lock; false when another process already held it.
    bool acquired() const { return m_fd >= 0 && m_acquired; }
    // True when another process holds a lock of this name (without taking it).
    static bool isHeldElsewhere(const QString& name);
    static QString lockPath(const QString& name);

private:
    int m_fd = -1;
    bool m_acquired = false;
};

} // namespace kz
