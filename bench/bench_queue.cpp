// A long project queue: adding, taking by protocol and removing by address.
// Usage: bench_queue [items] (default 200000)
#include "core/engine/queue.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

namespace {

QString address(int i)
{
    static const char *const schemes[] = {"http", "ftp", "https"};
    return QStringLiteral("%1://host%2.example/dir/file%3.%4")
        .arg(QLatin1String(schemes[i % 3]))
        .arg(i % 97)
        .arg(i)
        .arg(i % 2 ? QStringLiteral("zip") : QStringLiteral("html"));
}

void report(const char *what, int count, const QElapsedTimer &timer)
{
    const qint64 ns = timer.nsecsElapsed();
    std::printf("%-34s %8d in %8.1f ms, %6.0f ns each\n", what, count, ns / 1e6, double(ns) / count);
}

} // namespace

int main(int argc, char **argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 200000;
    if (n < 4)
        return 1;
    QStringList urls;
    for (int i = 0; i < n; ++i)
        urls << address(i);

    TSQueue queue;
    QElapsedTimer timer;
    timer.start();
    for (const QString &url : urls) {
        auto item = std::make_unique<TSQueueItem>();
        item->SetUrl(url);
        queue.Add(std::move(item));
    }
    report("add (binaries first)", n, timer);

    // Every other address leaves from the middle of the queue.
    timer.restart();
    int removed = 0;
    for (int i = 0; i < n; i += 2)
        removed += queue.Remove(urls[i]) ? 1 : 0;
    report("remove by address", removed, timer);

    timer.restart();
    int taken = 0;
    while (queue.Take(QStringLiteral("ftp")))
        ++taken;
    report("take ftp until none is left", taken, timer);

    timer.restart();
    int read = 0;
    for (int i = 0; i < queue.Count(); ++i)
        read += queue.GetItem(i) ? 1 : 0;
    report("read in order (one squeeze first)", read, timer);

    timer.restart();
    const int left = queue.Count();
    while (queue.Take(QStringLiteral("http")) || queue.Take(QStringLiteral("https"))) {
    }
    report("take the rest by protocol", left, timer);
    return queue.Count() == 0 ? 0 : 1;
}
