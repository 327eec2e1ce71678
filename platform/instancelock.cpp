/*
 * Holds an exclusive flock on a lock file for each name in the private runtime folder. tryLock
 * opens or creates the file and locks it without waiting, and unlock or the destructor releases
 * it. The open descriptor is the lock, so isLocked and a repeated tryLock look only at it.
 */
#include "platform/instancelock.h"

#include "platform/exchangeprefix.h"
#include "platform/runtimedir.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(const QString &name)
    : m_name(name)
{
}

InstanceLock::~InstanceLock()
{
    unlock();
}

InstanceLock::Result InstanceLock::tryLock()
{
    if (m_fd >= 0)
        return Result::Locked;
    const QString dir = RuntimeDir::path();
    if (dir.isEmpty()) {
        m_error = QStringLiteral("no private runtime folder");
        return Result::Failed;
    }
    const QByteArray file = QFile::encodeName(QDir(dir).filePath(ExchangePrefix::apply(m_name) + QStringLiteral(".lock")));
    // O_NOFOLLOW refuses to open through a symbolic link planted under the lock's name; mode 0600
    // applies only when the file is created here.
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        m_error = busy ? QStringLiteral("held by another process") : QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return busy ? Result::Busy : Result::Failed;
    }
    m_fd = fd;
    m_error.clear();
    return Result::Locked;
}

void InstanceLock::unlock()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
