// Known links of a large crawl: adding, duplicate tests and lookups by key,
// at a small and a large size, to show the cost per link does not grow.
// Usage: bench_hlinks [links] (default 1000000)
#include "core/engine/hlinks.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

namespace {

QString address(int i)
{
    return QStringLiteral("http://www.host%1.example/dir%2/page%3.html").arg(i % 1013).arg(i % 37).arg(i);
}

void report(const char *what, int links, int count, const QElapsedTimer &timer)
{
    const qint64 ns = timer.nsecsElapsed();
    std::printf("%-28s %8d known: %8d in %8.1f ms, %6.0f ns each\n", what, links, count, ns / 1e6,
                double(ns) / count);
}

int run(int n)
{
    QStringList urls;
    urls.reserve(n);
    for (int i = 0; i < n; ++i)
        urls << address(i);

    TSHLinks links(nullptr);
    QElapsedTimer timer;
    timer.start();
    for (const QString &url : urls)
        links.AddLink(url);
    report("add", n, n, timer);

    // The same addresses in their other forms are all known.
    timer.restart();
    int known = 0;
    for (const QString &url : urls) {
        QString other = url;
        other.replace(QLatin1String("http://www."), QLatin1String("FTP://"));
        known += links.Contains(other) ? 1 : 0;
    }
    report("contains (other form)", n, n, timer);

    timer.restart();
    int refused = 0;
    for (const QString &url : urls)
        refused += links.AddLink(url) ? 0 : 1;
    report("add again (refused)", n, n, timer);
    return known == n && refused == n ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    if (n < 10)
        return 1;
    return run(n / 100) | run(n);
}
