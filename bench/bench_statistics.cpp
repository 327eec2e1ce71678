// Cost of one received-bytes count, which runs on every data callback of
// every download. Usage: bench_statistics [calls] [years of history]
// (default 1000000, 20)
#include "core/services/statistics.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const long calls = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int years = argc > 2 ? std::atoi(argv[2]) : 20;

    // A long-used program: a year summary for every past year, counted
    // first so the current items are the last ones, as in practice.
    TStatistics stats;
    QDate day(2026 - years, 1, 1);
    stats.setClock([&day] { return day; });
    for (int y = 0; y < years; ++y) {
        for (int m = 1; m <= 12; ++m) {
            day = QDate(2026 - years + y, m, 15);
            stats.AddDownloaded(1);
        }
    }
    day = QDate(2026, 12, 14);

    QElapsedTimer timer;
    timer.start();
    for (long i = 0; i < calls; ++i)
        stats.AddDownloaded(16384);
    const qint64 ns = timer.nsecsElapsed();
    std::printf("%ld counts with %d years of history: %.1f ms, %.0f ns per count\n", calls, years, ns / 1e6,
                double(ns) / double(calls));
    std::printf("total %lld bytes\n", qlonglong(stats.GetDownloadsTotal()));
    return 0;
}
