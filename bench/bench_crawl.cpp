// Crawl figures against nginx on 127.0.0.1: a generated site of pages in
// folders of 100, each linking three further pages and the first one, all
// showing one style sheet and one picture, with a random .zip file on one
// page in ten, fetched with four connections.
//
// Ours is the built program as a person runs it: a web project listed in its
// settings starts with the program, its windows offscreen, and the time runs
// from the start of the process until the project file says the project is
// complete. The driver (bench_crawl --ours START FOLDER SECONDS: the
// controller and the HTTP plug-in in a process of their own, no windows) is
// a second column. Beside them wget --recursive (one connection) and wget2
// --max-threads=4, all fetching the same site from the same server in
// turns, several rounds, then one more round of each under a fixed
// background load. Each result is checked: the same files as the site (so
// the same as each peer's), the .zip files equal by SHA-256.
// Usage: bench_crawl [pages] [rounds]        (default 20000 pages, 3 rounds)
// SIVANO_BENCH_CRAWLERS=sivano,wget2 runs only those crawlers;
// SIVANO_BENCH_NO_LOAD=1 leaves out the round under load.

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
#include "support/backgroundload.h"
#include "support/measuredrun.h"
#include "support/nginxserver.h"
#include "support/programrun.h"
#include "support/resultcheck.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

constexpr int kDefaultPages = 20000;
constexpr int kDefaultRounds = 3;
constexpr int kConnections = 4;
constexpr int kLinksPerPage = 3;
constexpr int kPagesPerFolder = 100;
constexpr int kPagesPerArchive = 10;
constexpr int kServerWorkers = 4;
// A crawl that takes longer than this has hung: a minute, and a second for
// every 20 files.
int crawlTimeoutSeconds(int files)
{
    return 60 + files / 20;
}

// The site, in the folder "site": page 0 is its index, page i lives in
// folder "d<i / 100>" and links pages 3i+1 .. 3i+3 and the index, so every
// page is reached, level by level.
struct Site
{
    int pages = 0;
    QMap<QString, qint64> files;          // relative path and size
    QMap<QString, QByteArray> archives;   // relative path and SHA-256

    static QString pagePath(int i)
    {
        return i == 0 ? QStringLiteral("index.html") : QStringLiteral("d%1/p%2.html").arg(i / kPagesPerFolder).arg(i);
    }
    // From page i's folder to the site's top.
    static QString up(int i) { return i == 0 ? QString() : QStringLiteral("../"); }

    bool write(const QString &folder, int count)
    {
        pages = count;
        QRandomGenerator random(20);
        const auto put = [&](const QString &name, const QByteArray &data) {
            QFile file(folder + QLatin1Char('/') + name);
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                return false;
            files.insert(name, data.size());
            return true;
        };
        QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8);
        for (int i = 0; i < 2000; ++i)
            picture += char(random.bounded(256));
        if (!QDir().mkpath(folder) || !put(QStringLiteral("style.css"), QByteArray("body { margin: 1em; }\n").repeated(20))
            || !put(QStringLiteral("logo.png"), picture))
            return false;
        for (int i = 0; i < pages; ++i) {
            if (i % kPagesPerFolder == 0 && !QDir(folder).mkpath(QStringLiteral("d%1").arg(i / kPagesPerFolder)))
                return false;
            const QString top = up(i);
            QString html = QStringLiteral("<html><head><title>Page %1</title><link rel=\"stylesheet\" href=\"%2style.css\">"
                                          "</head><body><img src=\"%2logo.png\">")
                               .arg(i)
                               .arg(top);
            for (int k = 1; k <= kLinksPerPage; ++k) {
                const int target = i * kLinksPerPage + k;
                if (target < pages)
                    html += QStringLiteral("<p><a href=\"%1%2\">page %3</a>").arg(top, pagePath(target)).arg(target);
            }
            html += QStringLiteral("<p><a href=\"%1index.html\">home</a>").arg(top);
            if (i % kPagesPerArchive == 0) {
                // Random bytes: an archive that does not start like a page.
                const QString name = QStringLiteral("z%1.zip").arg(i);
                QByteArray archive("PK\x03\x04", 4);
                const int size = 4096 + int(random.bounded(8192));
                while (archive.size() < size)
                    archive += char(random.bounded(256));
                const QString path = (i == 0 ? QString() : QStringLiteral("d%1/").arg(i / kPagesPerFolder)) + name;
                if (!put(path, archive))
                    return false;
                archives.insert(path, ResultCheck::sha256(folder + QLatin1Char('/') + path));
                html += QStringLiteral("<p><a href=\"%1\">archive</a>").arg(name);
            }
            html += QStringLiteral("<p>") + QString(600, QLatin1Char('x')) + QStringLiteral("</body></html>\n");
            if (!put(pagePath(i), html.toUtf8()))
                return false;
        }
        return true;
    }

    // Empty when target holds the site whole; otherwise what is wrong.
    QString check(const QString &target) const
    {
        const QString folder = ResultCheck::findFolder(target, QStringLiteral("site"));
        if (folder.isEmpty())
            return QStringLiteral("no folder \"site\" in the result");
        const QString names = ResultCheck::compareNames(ResultCheck::filesBelow(folder), files);
        if (!names.isEmpty())
            return names;
        for (auto it = archives.cbegin(); it != archives.cend(); ++it) {
            if (ResultCheck::sha256(folder + QLatin1Char('/') + it.key()) != it.value())
                return it.key() + QStringLiteral(" differs from the site's");
        }
        return QString();
    }
};

// The child of the driver column: one crawl by a web project through the
// program's controller and HTTP plug-in; exit code 0 when the project
// completed.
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

// The project's own status, read from the head of its file whenever the
// file changed: the program writes the file whole (a new file renamed over
// the old), with the project's status before its start points and lists.
class ProjectFileWatch
{
public:
    explicit ProjectFileWatch(const QString &fileName) : m_fileName(fileName) {}

    bool completed()
    {
        const QFileInfo info(m_fileName);
        const qint64 stamp = info.lastModified().toMSecsSinceEpoch();
        if (stamp == m_stamp && info.size() == m_size)
            return false;
        m_stamp = stamp;
        m_size = info.size();
        QFile file(m_fileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray head = file.read(64 * 1024);
        const qsizetype at = head.indexOf("<Status>");
        return at >= 0 && head.mid(at + 8, 10).startsWith(QByteArray::number(psCompleted) + "</Status>");
    }

private:
    QString m_fileName;
    qint64 m_stamp = -1;
    qint64 m_size = -1;
};

// The program with a web project listed in its settings, which starts with
// it; the time runs until the project file says it is complete.
MeasuredRun crawlProgram(ProgramRun &program, const QString &start, const QString &target, int timeoutSeconds)
{
    MeasuredRun failed;
    const QString projectFile = program.filePath(QStringLiteral("Bench.spf"));
    if (!program.prepare(QStringLiteral("<Plugins><DownHttp><MaxDownloads>%1</MaxDownloads></DownHttp></Plugins>"
                                        "<Projects><Project File=\"%2\"/></Projects>")
                             .arg(kConnections)
                             .arg(projectFile.toHtmlEscaped()),
                         &failed.errorText))
        return failed;
    TPWeb project;
    project.Name = QStringLiteral("Bench");
    project.SavePath = target;
    project.File = projectFile;
    project.SaveFiles = true;
    project.Status = psWaiting;
    project.AddLinksHandler();
    TWStartPoint *point = project.StartPoints->AddWeb();
    point->Address = start;
    point->Status = 1;
    if (!project.SaveToFile(projectFile, &failed.errorText))
        return failed;
    ProjectFileWatch watch(projectFile);
    return program.run([&watch] { return watch.completed(); }, timeoutSeconds);
}

struct Crawler
{
    QString name;
    QString note;
    bool installed = true;
    bool chosen = true;
    // Crawls into the target folder.
    std::function<MeasuredRun(const QString &target)> crawl;
    std::vector<double> seconds;
    std::vector<double> peaks;
    std::vector<double> processor;
    MeasuredRun loaded;
    bool failed = false;
    QString checked;

    double rate(int files) const { return seconds.empty() ? 0 : files / median(seconds); }

    // One run, checked; false when it failed.
    bool runOnce(const Site &site, MeasuredRun *result)
    {
        QTemporaryDir target;
        *result = crawl(target.path());
        QString problem = result->ok() ? site.check(target.path()) : result->errorText;
        if (!result->ok() && problem.isEmpty())
            problem = QStringLiteral("exit code %1").arg(result->exitCode);
        if (!problem.isEmpty()) {
            failed = true;
            say(QStringLiteral("%1: failed: %2").arg(name, problem));
            return false;
        }
        return true;
    }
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

    QTemporaryDir root;
    Site site;
    if (!site.write(root.filePath(QStringLiteral("site")), pages)) {
        say(QStringLiteral("cannot write the site"));
        return 1;
    }
    const int siteFiles = int(site.files.size());
    NginxServer server;
    QString error;
    if (!server.start(root.path(), kServerWorkers, &error)) {
        say(error);
        return 1;
    }
    ProgramRun program;
    if (!program.installed() || !program.warmUp(&error)) {
        say(QStringLiteral("the program: ") + (error.isEmpty() ? QStringLiteral("not built") : error));
        return 1;
    }
    const QString start = server.baseUrl() + QStringLiteral("/site/index.html");
    const int timeout = crawlTimeoutSeconds(siteFiles);
    say(QStringLiteral("site    : %1 files (%2 pages of about 0.9 KB in folders of %3, a style sheet, a picture, %4 "
                       "random .zip files of 4 to 12 KB), nginx with %5 workers, %6 connections, median of %7 "
                       "interleaved rounds; load average %8")
            .arg(siteFiles)
            .arg(pages)
            .arg(kPagesPerFolder)
            .arg(site.archives.size())
            .arg(kServerWorkers)
            .arg(kConnections)
            .arg(rounds)
            .arg(loadAverage()));

    const QString self = QCoreApplication::applicationFilePath();
    const QStringList wgetLike = {QStringLiteral("--recursive"), QStringLiteral("--level=inf"),
                                  QStringLiteral("--no-parent"), QStringLiteral("--convert-links"),
                                  QStringLiteral("--quiet"), QStringLiteral("--directory-prefix")};
    const QString wget = QStandardPaths::findExecutable(QStringLiteral("wget"));
    const QString wget2 = QStandardPaths::findExecutable(QStringLiteral("wget2"));
    std::vector<Crawler> crawlers(4);
    crawlers[0].name = QStringLiteral("sivano");
    crawlers[0].note = QStringLiteral("the program, windows offscreen, %1 connections").arg(kConnections);
    crawlers[0].crawl = [&](const QString &target) { return crawlProgram(program, start, target, timeout); };
    crawlers[1].name = QStringLiteral("driver");
    crawlers[1].note = QStringLiteral("controller and plug-in alone, %1 connections").arg(kConnections);
    crawlers[1].crawl = [&](const QString &target) {
        // It gives up by itself; the limit here only stops a hung process.
        return runMeasured(self, {QStringLiteral("--ours"), start, target, QString::number(timeout)}, QString(),
                           timeout + 30);
    };
    crawlers[2].name = QStringLiteral("wget");
    crawlers[2].note = QStringLiteral("1 connection, it has no setting for more");
    crawlers[2].installed = !wget.isEmpty();
    crawlers[2].crawl = [&](const QString &target) {
        // wget answers 8 when a page is missing; the check says more.
        MeasuredRun run = runMeasured(wget, wgetLike + QStringList{target, start}, QString(), timeout);
        if (run.exitCode == 8)
            run.exitCode = 0;
        return run;
    };
    crawlers[3].name = QStringLiteral("wget2");
    crawlers[3].note = QStringLiteral("--max-threads=%1").arg(kConnections);
    crawlers[3].installed = !wget2.isEmpty();
    crawlers[3].crawl = [&](const QString &target) {
        MeasuredRun run = runMeasured(wget2, QStringList{QStringLiteral("--max-threads=%1").arg(kConnections)} + wgetLike
                                                 + QStringList{target, start},
                                      QString(), timeout);
        if (run.exitCode == 8)
            run.exitCode = 0;
        return run;
    };

    // A long run may leave crawlers out: SIVANO_BENCH_CRAWLERS names the
    // ones to run ("sivano,wget2").
    const QStringList chosen = qEnvironmentVariable("SIVANO_BENCH_CRAWLERS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (Crawler &crawler : crawlers)
        crawler.chosen = chosen.isEmpty() || chosen.contains(crawler.name);
    for (int round = 0; round < rounds; ++round) {
        for (Crawler &crawler : crawlers) {
            MeasuredRun run;
            if (!crawler.chosen || !crawler.installed || crawler.failed || !crawler.runOnce(site, &run))
                continue;
            crawler.seconds.push_back(run.seconds);
            crawler.peaks.push_back(run.peakMiB);
            crawler.processor.push_back(run.userSeconds + run.systemSeconds);
        }
    }
    // SIVANO_BENCH_NO_LOAD=1 leaves the round under load out.
    if (qEnvironmentVariableIsEmpty("SIVANO_BENCH_NO_LOAD")) {
        // The same once more with every processor but one kept busy.
        const BackgroundLoad load;
        say(QStringLiteral("under load: %1 busy loops, load average %2").arg(load.loops()).arg(loadAverage()));
        for (Crawler &crawler : crawlers) {
            if (crawler.chosen && crawler.installed && !crawler.failed && !crawler.runOnce(site, &crawler.loaded))
                crawler.loaded = MeasuredRun();
        }
    }

    const Crawler &ours = crawlers[0];
    const Crawler &peer = crawlers[3];
    for (const Crawler &crawler : crawlers) {
        if (!crawler.chosen)
            continue;
        if (!crawler.installed) {
            say(QStringLiteral("%1: not installed").arg(crawler.name, -7));
            continue;
        }
        if (crawler.seconds.empty())
            continue;
        say(QStringLiteral("%1: %2 files in %3 s, %4 files/s, peak memory %5 MiB, processor %6 s (%7); "
                           "result: the site's %2 files, .zip files equal by SHA-256")
                .arg(crawler.name, -7)
                .arg(siteFiles)
                .arg(median(crawler.seconds), 0, 'f', 2)
                .arg(crawler.rate(siteFiles), 0, 'f', 0)
                .arg(median(crawler.peaks), 0, 'f', 1)
                .arg(median(crawler.processor), 0, 'f', 2)
                .arg(crawler.note));
    }
    for (const Crawler *mine : {&crawlers[0], &crawlers[1]}) {
        for (const Crawler *other : {&crawlers[2], &crawlers[3]}) {
            if (mine->seconds.empty() || other->seconds.empty())
                continue;
            say(QStringLiteral("%1/%2: speed %3, memory %4")
                    .arg(mine->name, other->name)
                    .arg(mine->rate(siteFiles) / other->rate(siteFiles), 0, 'f', 2)
                    .arg(median(mine->peaks) / median(other->peaks), 0, 'f', 2));
        }
    }
    QStringList underLoad;
    for (const Crawler &crawler : crawlers) {
        if (crawler.loaded.ok())
            underLoad << QStringLiteral("%1 %2 files/s").arg(crawler.name).arg(siteFiles / crawler.loaded.seconds, 0, 'f', 0);
    }
    if (!underLoad.isEmpty())
        say(QStringLiteral("under load: ") + underLoad.join(QLatin1String(", ")));
    if (ours.loaded.ok() && peer.loaded.ok())
        say(QStringLiteral("under load sivano/wget2: speed %1").arg(peer.loaded.seconds / ours.loaded.seconds, 0, 'f', 2));
    return (ours.chosen && (ours.failed || ours.seconds.empty())) || crawlers[1].failed ? 1 : 0;
}
