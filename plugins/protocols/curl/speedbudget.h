#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>

// The speed limit's allowance, shared by every worker of an engine so that
// the limit holds for all their transfers together.
struct CurlSpeedBudget
{
    std::atomic<qint64> limit{0};
    QMutex mutex;
    double tokens = 0;
    QElapsedTimer clock;
    qint64 lastRefill = 0;

    CurlSpeedBudget() { clock.start(); }

    // Adds what the time since the last call allows; true while some is left.
    bool refill()
    {
        const qint64 bytesPerSecond = limit.load();
        QMutexLocker lock(&mutex);
        const qint64 now = clock.elapsed();
        const qint64 elapsed = now - lastRefill;
        lastRefill = now;
        if (bytesPerSecond <= 0) {
            tokens = 0;
            return true;
        }
        // A quarter of a second of burst at most keeps the rate even.
        tokens = std::min(tokens + double(bytesPerSecond) * double(elapsed) / 1000.0, double(bytesPerSecond) / 4.0 + 1);
        return tokens > 0;
    }

    // Takes count bytes of the allowance; false when none is left.
    bool take(qint64 count)
    {
        QMutexLocker lock(&mutex);
        if (tokens <= 0)
            return false;
        tokens -= double(count);
        return true;
    }
};
