// Crawl figures of a web project over loopback: a generated site of linked
// pages served by the local test server, fetched with four connections, in
// pages per second and peak memory, beside wget --recursive on the same site.
// Usage: bench_crawl [PAGES]

#include "common/fakesivanocore.h"
#include "common/pluginfixtures.h"
#include "common/testserver.h"
#include "common/testsupport.h"
#include "core/engine/history.h"
#include "core/engine/projects.h"
#include "core/engine/projectservices.h"
#include "core/engine/pweb.h"
#include "core/engine/startpoint.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/sucker.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int kDefaultPages = 10000;
constexpr int kConnections = 4;
constexpr int kLinksPerPage = 3;

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Page i links to pages i*3+1 .. i*3+3: every page is reached, level by level.
bool writeSite(const QString &folder, int pages)
{
    QDir().mkpath(folder);
    for (int i = 0; i < pages; ++i) {
        QByteArray html = "<html><head><title>Page " + QByteArray::number(i) + "</title></head><body>";
        for (int k = 1; k <= kLinksPerPage; ++k) {
            const int target = i * kLinksPerPage + k;
            if (target < pages)
                html += "<p><a href=\"p" + QByteArray::number(target) + ".html\">next " + QByteArray::number(k) + "</a>";
        }
        html += "<p><a href=\"p0.html\">home</a>" + QByteArray(600, 'x') + "</body></html>\n";
        QFile file(folder + QStringLiteral("/p%1.html").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(html) != html.size())
            return false;
    }
    return true;
}

int countPages(const QString &folder)
{
    int count = 0;
    QDirIterator it(folder, {QStringLiteral("p*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The peak resident size of a running process so far (VmHWM), in KB.
long peakKilobytesOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

void crawlOurs(const QString &start, int pages)
{
    TempProgramFolder program;
    installBuiltPlugin(program.path(), QStringLiteral("HttpProtocol.so"));
    FakeSivanoCore core;
    core.options[QStringLiteral("DownHttp/MaxDownloads")] = QString::number(kConnections);
    core.options[QStringLiteral("DownHttp/MaxRetry")] = QStringLiteral("0");
    LogFile::open(program.filePath(QStringLiteral("bench.log")));
    auto controller = std::make_unique<TSucker>();
    Sucker = controller.get();
    controller->Plugins = std::make_unique<TPlugins>(&core);
    controller->FreeSpaceQuery = [](const QString &) { return qint64(1) << 40; };
    controller->Options->SetBool(optWebNoDialog, true);
    bool done = false;
    TSProject *closed = nullptr;
    ProjectServices().Dispose = [&](TSProject *p) {
        done = true;
        closed = p;
    };

    auto *p = new TPWeb;
    p->Name = QStringLiteral("Bench");
    p->SavePath = program.filePath(QStringLiteral("save"));
    p->File = program.filePath(QStringLiteral("bench.spf"));
    p->SaveFiles = true;
    QDir().mkpath(p->SavePath);
    p->AddLinksHandler();
    TWStartPoint *point = p->StartPoints->AddWeb();
    point->Address = start;
    point->Status = 1;
    controller->Projects->Add(p);

    QElapsedTimer timer;
    timer.start();
    controller->StartDownloads();
    const QDeadlineTimer deadline(30 * 60 * 1000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const double seconds = timer.elapsed() / 1000.0;
    const int saved = countPages(p->SavePath);
    say(QStringLiteral("sivano : %1 of %2 pages in %3 s, %4 pages/s, peak memory %5 MB%6")
            .arg(saved)
            .arg(pages)
            .arg(seconds, 0, 'f', 2)
            .arg(saved / seconds, 0, 'f', 1)
            .arg(peakKilobytes() / 1024.0, 0, 'f', 1)
            .arg(done ? QString() : QStringLiteral(" (stopped at the time limit)")));
    delete closed;
    Sucker = nullptr;
    controller.reset();
    LogFile::close();
}

void crawlWget(const QString &start, int pages)
{
    const QString wget = QStandardPaths::findExecutable(QStringLiteral("wget"));
    if (wget.isEmpty()) {
        say(QStringLiteral("wget   : not installed"));
        return;
    }
    QTemporaryDir target;
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    // wget fetches over one connection; it has no setting for more.
    process.start(wget, {QStringLiteral("--recursive"), QStringLiteral("--level=inf"), QStringLiteral("--no-parent"),
                         QStringLiteral("--convert-links"), QStringLiteral("--quiet"),
                         QStringLiteral("--directory-prefix"), target.path(), start});
    // The child's own peak, read while it runs: after it ends it is gone.
    long peak = 0;
    const QDeadlineTimer deadline(30 * 60 * 1000);
    while (!process.waitForFinished(100) && !deadline.hasExpired())
        peak = std::max(peak, peakKilobytesOf(process.processId()));
    const double seconds = timer.elapsed() / 1000.0;
    const int saved = countPages(target.path());
    say(QStringLiteral("wget   : %1 of %2 pages in %3 s, %4 pages/s, peak memory %5 MB (one connection)")
            .arg(saved)
            .arg(pages)
            .arg(seconds, 0, 'f', 2)
            .arg(saved / seconds, 0, 'f', 1)
            .arg(peak / 1024.0, 0, 'f', 1));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : kDefaultPages;

    QTemporaryDir root;
    if (!writeSite(root.filePath(QStringLiteral("site")), pages)) {
        say(QStringLiteral("cannot write the site"));
        return 1;
    }
    TestServer server;
    if (!server.start(QStringLiteral("http_server.py"), {root.path()})) {
        say(QStringLiteral("cannot start the server"));
        return 1;
    }
    const QString start = server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/site/p0.html");
    say(QStringLiteral("site   : %1 pages of about 0.8 KB, %2 links each, %3 connections")
            .arg(pages)
            .arg(kLinksPerPage + 1)
            .arg(kConnections));
    crawlOurs(start, pages);
    crawlWget(start, pages);
    say(QStringLiteral("httrack: %1").arg(QStandardPaths::findExecutable(QStringLiteral("httrack")).isEmpty()
                                              ? QStringLiteral("not installed")
                                              : QStringLiteral("left out")));
    return 0;
}
