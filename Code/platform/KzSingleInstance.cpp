/*
 * Implements the named lock as a non-blocking exclusive flock on a file. The folder comes from
 * KOVAZORA_LOCK_DIR, else the runtime location, else the temp folder.
 */
#include "platform/KzSingleInstance.h"

#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kz {

QString SingleInstanceLock::lockPath(const QString& name)
{
    QString dir = qEnvironmentVariable("KOVAZORA_LOCK_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + name + QStringLiteral(".lock");
}

SingleInstanceLock::SingleInstanceLock(const QString& name)
{
    const QByteArray path = lockPath(name).toLocal8Bit();
    // The file is created if missing and is never removed; only the flock marks ownership, and
    // closing or exiting releases it.
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    m_acquired = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd >= 0) {
        if (m_acquired)
            ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

bool SingleInstanceLock::isHeldElsewhere(const QString& name)
{
    const QByteArray path = lockPath(name).toLocal8Bit();
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The probe takes a free lock briefly and drops it at once; a missing file means no holder.
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!held)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return held;
}

} // namespace kz
