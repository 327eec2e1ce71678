// Crawl figures of a web project against nginx on 127.0.0.1: a generated
// site of linked pages, each with a picture, fetched with four connections,
// in files per second and peak memory, beside wget --recursive (one
// connection) and wget2 --recursive with the same connection count, all
// fetching the same site from the same server in turns.
// Usage: bench_crawl [pages] [rounds]        (default 10000 pages, 3 rounds)
// Our crawl runs in a child process of its own (bench_crawl --ours START
// FOLDER SECONDS), so that its memory is counted like the peers'.

#include "common/pluginfixtures.h"
#include "common/testsupport.h"
#include "core/engine/projects.h"
#include "core/engine/projectservices.h"
#include "core/engine/pweb.h"
#include "core/engine/startpoint.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/sucker.h"
#include "support/measuredrun.h"
#include "support/nginxserver.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <vector>

namespace {

constexpr int kDefaultPages = 10000;
constexpr int kDefaultRounds = 3;
constexpr int kConnections = 4;
constexpr int kLinksPerPage = 3;
constexpr int kServerWorkers = 4;
// A crawl that takes longer than this has hung: a minute, and a second for
// every 20 files.
int crawlTimeoutSeconds(int files)
{
    return 60 + files / 20;
}

// Page i links to pages 3i+1 .. 3i+3 and home, and shows picture i: every
// file is reached, level by level.
bool writeSite(const QString &folder, int pages)
{
    QDir().mkpath(folder + QStringLiteral("/img"));
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(400, '\x07');
    for (int i = 0; i < pages; ++i) {
        const QByteArray n = QByteArray::number(i);
        QByteArray html = "<html><head><title>Page " + n + "</title></head><body><img src=\"img/i" + n + ".png\">";
        for (int k = 1; k <= kLinksPerPage; ++k) {
            const int target = i * kLinksPerPage + k;
            if (target < pages)
                html += "<p><a href=\"p" + QByteArray::number(target) + ".html\">next " + QByteArray::number(k) + "</a>";
        }
        html += "<p><a href=\"p0.html\">home</a><p>" + QByteArray(600, 'x') + "</body></html>\n";
        QFile page(folder + QStringLiteral("/p%1.html").arg(i));
        QFile image(folder + QStringLiteral("/img/i%1.png").arg(i));
        if (!page.open(QIODevice::WriteOnly) || page.write(html) != html.size() || !image.open(QIODevice::WriteOnly)
            || image.write(picture) != picture.size())
            return false;
    }
    return true;
}

// The site's own files below folder, wherever the crawler put them.
int countSiteFiles(const QString &folder)
{
    int count = 0;
    QDirIterator it(folder, {QStringLiteral("p*.html"), QStringLiteral("i*.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// The child: one crawl by a web project through the program's controller
// and HTTP plug-in; exit code 0 when the project completed.
int crawlOurs(const QString &start, const QString &saveFolder, int timeoutSeconds)
{
    TempProgramFolder program;
    if (installBuiltPlugin(program.path(), QStringLiteral("HttpProtocol.so")).isEmpty()) {
        std::fprintf(stderr, "cannot install the HTTP plug-in\n");
        return 2;
    }
    LogFile::open(program.filePath(QStringLiteral("bench.log")));
    auto controller = std::make_unique<TSucker>();
    Sucker = controller.get();
    controller->LoadPlugins();
    if (!controller->Plugins->protocolForScheme(QStringLiteral("http"))) {
        std::fprintf(stderr, "the HTTP plug-in did not load\n");
        return 2;
    }
    controller->Options->SetSectionStr(QStringLiteral("DownHttp"), QStringLiteral("MaxDownloads"),
                                       QString::number(kConnections));
    controller->Options->SetBool(optWebNoDialog, true);
    controller->Options->SetStr(optDownloadDir, saveFolder);

    QEventLoop loop;
    TSProject *closed = nullptr;
    ProjectServices().Dispose = [&](TSProject *p) {
        closed = p;
        loop.quit();
    };
    auto *project = new TPWeb;
    project->Name = QStringLiteral("Bench");
    project->SavePath = saveFolder;
    project->File = program.filePath(QStringLiteral("bench.spf"));
    project->SaveFiles = true;
    project->AddLinksHandler();
    TWStartPoint *point = project->StartPoints->AddWeb();
    point->Address = start;
    point->Status = 1;
    controller->Projects->Add(project);

    QTimer::singleShot(timeoutSeconds * 1000, &loop, &QEventLoop::quit);
    controller->StartDownloads();
    if (!closed)
        loop.exec();
    const bool completed = closed != nullptr;
    delete closed;
    Sucker = nullptr;
    controller.reset();
    LogFile::close();
    return completed ? 0 : 3;
}

struct Crawler
{
    Crawler(const QString &title, const QString &path, const QStringList &options, const QString &remark)
        : name(title), program(path), arguments(options), note(remark)
    {
    }

    QString name;
    QString program;
    QStringList arguments;   // the target folder and start address follow
    QString note;
    std::vector<double> seconds;
    std::vector<double> peaks;
    int files = 0;
    bool failed = false;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && QByteArray(argv[1]) == "--ours") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return crawlOurs(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt());
    }
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : kDefaultPages;
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : kDefaultRounds;
    const int siteFiles = pages * 2;

    QTemporaryDir root;
    if (!writeSite(root.filePath(QStringLiteral("site")), pages)) {
        say(QStringLiteral("cannot write the site"));
        return 1;
    }
    NginxServer server;
    QString error;
    if (!server.start(root.path(), kServerWorkers, &error)) {
        say(error);
        return 1;
    }
    const QString start = server.baseUrl() + QStringLiteral("/site/p0.html");
    say(QStringLiteral("site    : %1 files (%2 pages of about 0.8 KB, each with a 0.4 KB picture), nginx with %3 "
                       "workers, %4 connections, median of %5 interleaved runs")
            .arg(siteFiles)
            .arg(pages)
            .arg(kServerWorkers)
            .arg(kConnections)
            .arg(rounds));

    const QString self = QCoreApplication::applicationFilePath();
    const QStringList wgetLike = {QStringLiteral("--recursive"), QStringLiteral("--level=inf"),
                                  QStringLiteral("--no-parent"), QStringLiteral("--convert-links"),
                                  QStringLiteral("--quiet"), QStringLiteral("--directory-prefix")};
    std::vector<Crawler> crawlers = {
        {QStringLiteral("sivano"), self, {QStringLiteral("--ours")}, QStringLiteral("%1 connections").arg(kConnections)},
        {QStringLiteral("wget"), QStandardPaths::findExecutable(QStringLiteral("wget")), wgetLike,
         QStringLiteral("1 connection, it has no setting for more")},
        {QStringLiteral("wget2"), QStandardPaths::findExecutable(QStringLiteral("wget2")),
         wgetLike + QStringList(), QStringLiteral("--max-threads=%1").arg(kConnections)},
    };
    crawlers[2].arguments.prepend(QStringLiteral("--max-threads=%1").arg(kConnections));

    for (int round = 0; round < rounds; ++round) {
        for (Crawler &crawler : crawlers) {
            if (crawler.program.isEmpty() || crawler.failed)
                continue;
            QTemporaryDir target;
            const bool ours = crawler.name == QLatin1String("sivano");
            const int timeout = crawlTimeoutSeconds(siteFiles);
            const QStringList arguments = ours ? crawler.arguments
                                                     + QStringList{start, target.path(), QString::number(timeout)}
                                               : crawler.arguments + QStringList{target.path(), start};
            // Ours gives up by itself; the limit here only stops a hung process.
            const MeasuredRun run = runMeasured(crawler.program, arguments, QString(), timeout + 30);
            crawler.files = countSiteFiles(target.path());
            // wget answers 8 when a page is missing; the count below says more.
            if (!run.started || (ours && !run.ok()) || crawler.files != siteFiles) {
                crawler.failed = true;
                say(QStringLiteral("%1: failed (exit %2, %3 of %4 files) %5")
                        .arg(crawler.name)
                        .arg(run.exitCode)
                        .arg(crawler.files)
                        .arg(siteFiles)
                        .arg(run.errorText));
                continue;
            }
            crawler.seconds.push_back(run.seconds);
            crawler.peaks.push_back(run.peakMiB);
        }
    }

    const Crawler &ours = crawlers[0];
    const double ourRate = ours.seconds.empty() ? 0 : siteFiles / median(ours.seconds);
    const double ourPeak = median(ours.peaks);
    for (const Crawler &crawler : crawlers) {
        if (crawler.program.isEmpty()) {
            say(QStringLiteral("%1: not installed").arg(crawler.name, -7));
            continue;
        }
        if (crawler.seconds.empty())
            continue;
        const double rate = siteFiles / median(crawler.seconds);
        const double peak = median(crawler.peaks);
        QString line = QStringLiteral("%1: %2 files in %3 s, %4 files/s, peak memory %5 MiB (%6)")
                           .arg(crawler.name, -7)
                           .arg(crawler.files)
                           .arg(median(crawler.seconds), 0, 'f', 2)
                           .arg(rate, 0, 'f', 0)
                           .arg(peak, 0, 'f', 1)
                           .arg(crawler.note);
        if (&crawler != &ours && ourRate > 0)
            line += QStringLiteral("; sivano/%1: speed %2, memory %3")
                        .arg(crawler.name)
                        .arg(ourRate / rate, 0, 'f', 2)
                        .arg(ourPeak / peak, 0, 'f', 2);
        say(line);
    }
    return ours.failed || ours.seconds.empty() ? 1 : 0;
}
