#pragma once

#include <QString>

// A lock held by one process of the user at a time (the "Sivano" lock of a
// running instance). The system drops it when the process ends, however it
// ends, so a killed instance never blocks the next start. The lock file is
// named with the exchange prefix in front (exchangeprefix.h).
class InstanceLock
{
public:
    explicit InstanceLock(const QString &name);
    ~InstanceLock();

    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    enum class Result { Locked, Busy, Failed };
    // Locked: this process holds the lock now. Busy: another process does.
    // Failed: the runtime folder or lock file is unusable (errorString()).
    Result tryLock();
    bool isLocked() const { return m_fd >= 0; }
    void unlock();
    QString errorString() const { return m_error; }

private:
    QString m_name;
    QString m_error;
    int m_fd = -1;
};
