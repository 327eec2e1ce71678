#include "support/backgroundload.h"

#include <QFile>

#include <sched.h>

BackgroundLoad::BackgroundLoad()
{
    // The processors this process may run on (a benchmark run under
    // taskset has fewer than the machine).
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int processors = ::sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed)
                                                                             : int(std::thread::hardware_concurrency());
    processors = std::max(1, processors);
    for (int i = 1; i < processors; ++i) {
        m_threads.emplace_back([this] {
            // Spins on arithmetic, touching no memory but its own.
            volatile unsigned long long sink = 0;
            while (!m_stop.load(std::memory_order_relaxed)) {
                for (int k = 0; k < 100000; ++k)
                    sink = sink * 6364136223846793005ULL + 1442695040888963407ULL;
            }
        });
    }
}

BackgroundLoad::~BackgroundLoad()
{
    m_stop.store(true);
    for (std::thread &thread : m_threads)
        thread.join();
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("unknown");
}
