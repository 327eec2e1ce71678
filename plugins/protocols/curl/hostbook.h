#pragma once

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QString>

// What this run learnt of each host (name and port): whether it ever
// answered, and how many tries failed while it had not. The engine's
// workers share it.
struct CurlHostBook
{
    QMutex mutex;
    QSet<QString> answered;
    QHash<QString, int> failedTries;

    void markAnswered(const QString &origin)
    {
        QMutexLocker lock(&mutex);
        answered.insert(origin);
        failedTries.remove(origin);
    }

    // Counts a failed try; the tries failed so far while the host never
    // answered, 0 when it has answered once.
    int failedTry(const QString &origin)
    {
        QMutexLocker lock(&mutex);
        if (answered.contains(origin))
            return 0;
        return ++failedTries[origin];
    }
};
