// Crawl figures against nginx on 127.0.0.1, fetched with four connections.
// Three sites:
// - "plain": a generated site of pages in folders of 100, each linking three
//   further pages and the first one, all showing one style sheet and one
//   picture, with a random .zip file on one page in ten; its links need no
//   rewriting but on a few pages.
// - "links": the same tree, its pages linking as real sites do (root-relative,
//   relative with ../, absolute on the same host, a query string, fragments;
//   about nine links a page), so that every saved page is rewritten.
// - "docs": Debian's python3-doc HTML, a documentation tree nobody here
//   wrote; beside wget2 -r -np and wget -r -np -k -p, the file sets compared.
//
// Ours is the built program as a person runs it: a web project listed in its
// settings starts with the program, its windows offscreen, and the time runs
// from the start of the process until the project file says the project is
// complete. The driver (bench_crawl --ours START FOLDER SECONDS [below]: the
// controller and the HTTP plug-in in a process of their own, no windows) is
// a second column. Beside them wget --recursive (one connection) and wget2
// --max-threads=4, all fetching the same site from the same server in
// turns, several rounds, then one more round of each under a fixed
// background load. Each result is checked: the same files as the site (so
// the same as each peer's), the .zip files equal by SHA-256.
// Usage: bench_crawl [pages] [rounds] [plain|links]   (default 20000 pages,
//                                                     3 rounds, plain)
//        bench_crawl docs [rounds]
// Run it under taskset to hold nginx, the program and the peers to a few
// processors: they all inherit its processors.
// The driver runs a second time with the project's journal off (the short
// append beside the project file that keeps a crawl's progress between two
// whole writes of its file): the difference of the two is what the journal
// costs.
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
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sched.h>

#include <algorithm>
#include <functional>
#include <thread>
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
// page is reached, level by level. With link shapes, the same tree is linked
// as real sites link: the style sheet root-relative and again with a query
// string, page 3i+1 root-relative, 3i+2 relative (through ../ from another
// folder), 3i+3 and the page's parent absolute on the same host, the index
// and the previous page with fragments; no saved page keeps its links as
// they stand.
struct Site
{
    int pages = 0;
    bool linkShapes = false;
    QString base;                         // "http://127.0.0.1:PORT", for absolute links
    QMap<QString, qint64> files;          // relative path and size
    QMap<QString, QByteArray> archives;   // relative path and SHA-256

    static QString pagePath(int i)
    {
        return i == 0 ? QStringLiteral("index.html") : QStringLiteral("d%1/p%2.html").arg(i / kPagesPerFolder).arg(i);
    }
    // From page i's folder to the site's top.
    static QString up(int i) { return i == 0 ? QString() : QStringLiteral("../"); }
    // From page i's folder to page target, relative.
    static QString relative(int i, int target)
    {
        if (i != 0 && target != 0 && i / kPagesPerFolder == target / kPagesPerFolder)
            return QStringLiteral("p%1.html").arg(target);
        return up(i) + pagePath(target);
    }

    QString links(int i) const
    {
        const QString top = up(i);
        QString html;
        if (!linkShapes) {
            for (int k = 1; k <= kLinksPerPage; ++k) {
                const int target = i * kLinksPerPage + k;
                if (target < pages)
                    html += QStringLiteral("<p><a href=\"%1%2\">page %3</a>").arg(top, pagePath(target)).arg(target);
            }
            return html + QStringLiteral("<p><a href=\"%1index.html\">home</a>").arg(top);
        }
        const int first = i * kLinksPerPage + 1;
        if (first < pages)
            html += QStringLiteral("<p><a href=\"/site/%1\">page %2</a>").arg(pagePath(first)).arg(first);
        if (first + 1 < pages)
            html += QStringLiteral("<p><a href=\"%1\">page %2</a>").arg(relative(i, first + 1)).arg(first + 1);
        if (first + 2 < pages)
            html += QStringLiteral("<p><a href=\"%1/site/%2\">page %3</a>").arg(base, pagePath(first + 2)).arg(first + 2);
        if (i > 0) {
            const int parent = (i - 1) / kLinksPerPage;
            html += QStringLiteral("<p><a href=\"%1/site/%2\">up</a>").arg(base, pagePath(parent));
            html += QStringLiteral("<p><a href=\"%1#part2\">previous</a>").arg(relative(i, i - 1));
        }
        return html + QStringLiteral("<p><a href=\"%1index.html#top\">home</a>").arg(top);
    }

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
            const QString sheet = linkShapes ? QStringLiteral("<link rel=\"stylesheet\" href=\"/site/style.css\">"
                                                              "<link rel=\"stylesheet\" href=\"%1style.css?v=2\">")
                                                   .arg(top)
                                             : QStringLiteral("<link rel=\"stylesheet\" href=\"%1style.css\">").arg(top);
            QString html = QStringLiteral("<html><head><title>Page %1</title>%2</head><body><img src=\"%3logo.png\">")
                               .arg(i)
                               .arg(sheet, top);
            html += links(i);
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
            html += QStringLiteral("<p>") + QString(600, QLatin1Char('x'));
            if (linkShapes)
                html += QStringLiteral("<h2 id=\"part2\">Part 2</h2>");
            html += QStringLiteral("</body></html>\n");
            if (!put(pagePath(i), html.toUtf8()))
                return false;
        }
        return true;
    }

    // Empty when target holds the site whole; otherwise what is wrong. The
    // style sheet with a query string may be saved a second time, under a
    // name that keeps the query (as the wget family does).
    QString check(const QString &target) const
    {
        const QString folder = ResultCheck::findFolder(target, QStringLiteral("site"));
        if (folder.isEmpty())
            return QStringLiteral("no folder \"site\" in the result");
        QMap<QString, qint64> saved = ResultCheck::filesBelow(folder);
        if (linkShapes)
            saved.remove(QStringLiteral("style.css?v=2"));
        const QString names = ResultCheck::compareNames(saved, files);
        if (!names.isEmpty())
            return names;
        for (auto it = archives.cbegin(); it != archives.cend(); ++it) {
            if (ResultCheck::sha256(folder + QLatin1Char('/') + it.key()) != it.value())
                return it.key() + QStringLiteral(" differs from the site's");
        }
        if (linkShapes) {
            // Every page rewritten: no link left to the server.
            for (int i = 0; i < pages; ++i) {
                QFile page(folder + QLatin1Char('/') + pagePath(i));
                if (!page.open(QIODevice::ReadOnly))
                    return pagePath(i) + QStringLiteral(" cannot be read");
                const QByteArray html = page.readAll();
                if (html.contains("href=\"/") || html.contains(base.toLatin1()))
                    return pagePath(i) + QStringLiteral(" still links the server");
            }
        }
        return QString();
    }
};

// A documentation tree served as it stands (Debian's python3-doc), crawled
// from its index. No crawler's result is known beforehand: each must hold
// the index and a fair part of the tree, and the file sets are compared at
// the end, wget2's being the reference.
struct Docs
{
    QString root;        // the folder nginx serves, holding "html"
    int files = 0;       // regular files below html, links followed

    static QString installedRoot()
    {
        const QFileInfo html(QStringLiteral("/usr/share/doc/python3/html"));
        return html.exists() ? QFileInfo(html.canonicalFilePath()).absolutePath() : QString();
    }

    // Paths below the saved "html" folder, without query strings.
    static QSet<QString> savedNames(const QString &target)
    {
        QSet<QString> names;
        const QString folder = ResultCheck::findFolder(target, QStringLiteral("html"));
        if (folder.isEmpty())
            return names;
        const QMap<QString, qint64> saved = ResultCheck::filesBelow(folder);
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            names.insert(it.key().section(QLatin1Char('?'), 0, 0));
        return names;
    }

    QString check(const QSet<QString> &names) const
    {
        if (!names.contains(QStringLiteral("index.html")))
            return QStringLiteral("no html/index.html in the result");
        if (names.size() < files / 2)
            return QStringLiteral("%1 files, the tree holds %2").arg(names.size()).arg(files);
        return QString();
    }
};

// The start point of the crawl. The generated sites link nothing outside
// them; the documentation links other hosts and folders, which the wget
// family leaves alone with -np: the project is held the same way, to its
// start folder and to the server (its pictures outside the folder too).
void setStart(TWStartPoint *point, const QString &start, bool belowOnly)
{
    point->Address = start;
    point->Status = 1;
    if (belowOnly) {
        point->LevelOut = 0;
        point->Mask = start.section(QLatin1Char('/'), 0, 2) + QStringLiteral("/*");
    }
}

// A web project that keeps no journal, to measure what the journal costs.
class UnjournaledWeb : public TPWeb
{
protected:
    bool KeepsJournal() const override { return false; }
};

// The child of the driver column: one crawl by a web project through the
// program's controller and HTTP plug-in; exit code 0 when the project
// completed.
int crawlOurs(const QString &start, const QString &saveFolder, int timeoutSeconds, bool belowOnly, bool journal)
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
    TPWeb *project = journal ? new TPWeb : new UnjournaledWeb;
    project->Name = QStringLiteral("Bench");
    project->SavePath = saveFolder;
    project->File = program.filePath(QStringLiteral("bench.spf"));
    project->SaveFiles = true;
    project->AddLinksHandler();
    setStart(project->StartPoints->AddWeb(), start, belowOnly);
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
MeasuredRun crawlProgram(ProgramRun &program, const QString &start, const QString &target, int timeoutSeconds,
                         bool belowOnly)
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
    setStart(project.StartPoints->AddWeb(), start, belowOnly);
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
    // The wget family answers 8 when a page is missing: the check says
    // more.
    bool missingIsFine = false;
    std::vector<double> seconds;
    std::vector<double> peaks;
    std::vector<double> processor;
    MeasuredRun loaded;
    bool failed = false;
    QSet<QString> names;     // the documentation crawl: the first result's files

    double rate(int files) const { return seconds.empty() ? 0 : files / median(seconds); }

    // One run, checked by check (empty when the target holds the right
    // result); false when it failed.
    bool runOnce(const std::function<QString(Crawler &, const QString &)> &check, MeasuredRun *result)
    {
        QTemporaryDir target;
        *result = crawl(target.path());
        if (missingIsFine && result->exitCode == 8)
            result->exitCode = 0;
        QString problem = result->ok() ? check(*this, target.path()) : result->errorText;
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

// Which processors this process (and so nginx, the program and the peers)
// may use.
QString processorsInUse()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return QStringLiteral("all");
    QStringList list;
    for (int i = 0; i < CPU_SETSIZE; ++i) {
        if (CPU_ISSET(i, &allowed))
            list << QString::number(i);
    }
    return QStringLiteral("%1 of %2 (%3)").arg(list.size()).arg(std::thread::hardware_concurrency()).arg(list.join(QLatin1Char(',')));
}

// "a of b files in common; only ours: n (first ones)".
QString compareSets(const QString &mine, const QSet<QString> &ours, const QString &theirs, const QSet<QString> &other)
{
    QStringList onlyOurs;
    QStringList onlyTheirs;
    for (const QString &name : ours) {
        if (!other.contains(name))
            onlyOurs << name;
    }
    for (const QString &name : other) {
        if (!ours.contains(name))
            onlyTheirs << name;
    }
    onlyOurs.sort();
    onlyTheirs.sort();
    return QStringLiteral("%1/%2 files: %3 in common, only %1's %4%5, only %2's %6%7")
        .arg(mine, theirs)
        .arg(ours.size() - onlyOurs.size())
        .arg(onlyOurs.size())
        .arg(onlyOurs.isEmpty() ? QString() : QStringLiteral(" (") + onlyOurs.mid(0, 3).join(QLatin1String(", ")) + QStringLiteral(")"))
        .arg(onlyTheirs.size())
        .arg(onlyTheirs.isEmpty() ? QString() : QStringLiteral(" (") + onlyTheirs.mid(0, 3).join(QLatin1String(", ")) + QStringLiteral(")"));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && QByteArray(argv[1]) == "--ours") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        // Then "below", "nojournal" or both.
        QSet<QByteArray> flags;
        for (int i = 5; i < argc; ++i)
            flags.insert(QByteArray(argv[i]));
        return crawlOurs(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt(),
                         flags.contains("below"), !flags.contains("nojournal"));
    }
    QCoreApplication app(argc, argv);
    const bool docs = argc > 1 && QByteArray(argv[1]) == "docs";
    const int pages = argc > 1 && !docs ? std::max(1, QByteArray(argv[1]).toInt()) : kDefaultPages;
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : kDefaultRounds;
    const QByteArray kind = argc > 3 ? QByteArray(argv[3]) : QByteArray("plain");
    if (!docs && kind != "plain" && kind != "links") {
        say(QStringLiteral("usage: bench_crawl [pages] [rounds] [plain|links], or bench_crawl docs [rounds]"));
        return 2;
    }

    QTemporaryDir root;
    Site site;
    Docs tree;
    NginxServer server;
    QString error;
    if (docs) {
        tree.root = Docs::installedRoot();
        if (tree.root.isEmpty()) {
            say(QStringLiteral("python3-doc is not installed (tools/bench-setup.sh installs it)"));
            return 1;
        }
        tree.files = countFiles(tree.root + QStringLiteral("/html"));
    }
    // The server first: the site's absolute links name its port.
    if (!server.start(docs ? tree.root : root.path(), kServerWorkers, &error)) {
        say(error);
        return 1;
    }
    site.linkShapes = kind == "links";
    site.base = server.baseUrl();
    if (!docs && !site.write(root.filePath(QStringLiteral("site")), pages)) {
        say(QStringLiteral("cannot write the site"));
        return 1;
    }
    const int siteFiles = docs ? tree.files : int(site.files.size());
    ProgramRun program;
    if (!program.installed() || !program.warmUp(&error)) {
        say(QStringLiteral("the program: ") + (error.isEmpty() ? QStringLiteral("not built") : error));
        return 1;
    }
    const QString start = server.baseUrl() + (docs ? QStringLiteral("/html/index.html") : QStringLiteral("/site/index.html"));
    const int timeout = crawlTimeoutSeconds(siteFiles);
    const QString setting = QStringLiteral("nginx with %1 workers, %2 connections, median of %3 interleaved rounds; "
                                           "processors %4; load average %5")
                                .arg(kServerWorkers)
                                .arg(kConnections)
                                .arg(rounds)
                                .arg(processorsInUse(), loadAverage());
    if (docs)
        say(QStringLiteral("site    : %1, %2 files; %3").arg(tree.root + QStringLiteral("/html")).arg(tree.files).arg(setting));
    else
        say(QStringLiteral("site    : %1 files (%2 pages of about 0.9 KB in folders of %3, %4, a style sheet, a picture, %5 "
                           "random .zip files of 4 to 12 KB), %6")
                .arg(siteFiles)
                .arg(pages)
                .arg(kPagesPerFolder)
                .arg(site.linkShapes ? QStringLiteral("9 links a page of every shape, every page rewritten")
                                     : QStringLiteral("4 relative links a page"))
                .arg(site.archives.size())
                .arg(setting));

    const QString self = QCoreApplication::applicationFilePath();
    const QStringList wgetLike = docs ? QStringList{QStringLiteral("-r"), QStringLiteral("-np"), QStringLiteral("--quiet"),
                                                   QStringLiteral("--directory-prefix")}
                                      : QStringList{QStringLiteral("--recursive"), QStringLiteral("--level=inf"),
                                                    QStringLiteral("--no-parent"), QStringLiteral("--convert-links"),
                                                    QStringLiteral("--quiet"), QStringLiteral("--directory-prefix")};
    const QString wget = QStandardPaths::findExecutable(QStringLiteral("wget"));
    const QString wget2 = QStandardPaths::findExecutable(QStringLiteral("wget2"));
    std::vector<Crawler> crawlers(5);
    crawlers[0].name = QStringLiteral("sivano");
    crawlers[0].note = QStringLiteral("the program, windows offscreen, %1 connections").arg(kConnections);
    crawlers[0].crawl = [&](const QString &target) { return crawlProgram(program, start, target, timeout, docs); };
    crawlers[1].name = QStringLiteral("driver");
    crawlers[1].note = QStringLiteral("controller and plug-in alone, %1 connections").arg(kConnections);
    const auto driver = [&](const QString &target, bool journal) {
        // It gives up by itself; the limit here only stops a hung process.
        QStringList arguments = {QStringLiteral("--ours"), start, target, QString::number(timeout)};
        if (docs)
            arguments << QStringLiteral("below");
        if (!journal)
            arguments << QStringLiteral("nojournal");
        return runMeasured(self, arguments, QString(), timeout + 30);
    };
    crawlers[1].crawl = [&](const QString &target) { return driver(target, true); };
    // The documentation is fetched by wget as a person saving it to read
    // offline would: with what the pages show, links converted.
    const QStringList wgetOwn = docs ? QStringList{QStringLiteral("-k"), QStringLiteral("-p")} : QStringList();
    crawlers[2].name = QStringLiteral("wget");
    crawlers[2].note = QStringLiteral("1 connection, it has no setting for more") + (docs ? QStringLiteral(", -k -p") : QString());
    crawlers[2].installed = !wget.isEmpty();
    crawlers[2].missingIsFine = true;
    crawlers[2].crawl = [&](const QString &target) {
        return runMeasured(wget, wgetOwn + wgetLike + QStringList{target, start}, QString(), timeout);
    };
    crawlers[3].name = QStringLiteral("wget2");
    crawlers[3].note = QStringLiteral("--max-threads=%1").arg(kConnections);
    crawlers[3].installed = !wget2.isEmpty();
    crawlers[3].missingIsFine = true;
    crawlers[3].crawl = [&](const QString &target) {
        return runMeasured(wget2, QStringList{QStringLiteral("--max-threads=%1").arg(kConnections)} + wgetLike
                                      + QStringList{target, start},
                           QString(), timeout);
    };
    // In the same turns as the driver, so that both see the same machine.
    crawlers[4].name = QStringLiteral("nojrnl");
    crawlers[4].note = QStringLiteral("the driver with the project's journal off");
    crawlers[4].crawl = [&](const QString &target) { return driver(target, false); };
    const std::function<QString(Crawler &, const QString &)> check = [&](Crawler &crawler, const QString &target) {
        if (!docs)
            return site.check(target);
        const QSet<QString> names = Docs::savedNames(target);
        if (crawler.names.isEmpty())
            crawler.names = names;
        return tree.check(names);
    };

    // A long run may leave crawlers out: SIVANO_BENCH_CRAWLERS names the
    // ones to run ("sivano,wget2").
    const QStringList chosen = qEnvironmentVariable("SIVANO_BENCH_CRAWLERS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (Crawler &crawler : crawlers)
        crawler.chosen = chosen.isEmpty() || chosen.contains(crawler.name);
    for (int round = 0; round < rounds; ++round) {
        for (Crawler &crawler : crawlers) {
            MeasuredRun run;
            if (!crawler.chosen || !crawler.installed || crawler.failed || !crawler.runOnce(check, &run))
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
            if (crawler.chosen && crawler.installed && !crawler.failed && !crawler.runOnce(check, &crawler.loaded))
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
        const int files = docs ? int(crawler.names.size()) : siteFiles;
        const QString result = docs ? QStringLiteral("result: %1 files of the tree's %2, index included").arg(files).arg(siteFiles)
                                    : site.linkShapes ? QStringLiteral("result: the site's %1 files, .zip files equal by SHA-256, "
                                                                       "every page rewritten").arg(siteFiles)
                                                      : QStringLiteral("result: the site's %1 files, .zip files equal by SHA-256")
                                                            .arg(siteFiles);
        say(QStringLiteral("%1: %2 files in %3 s, %4 files/s, peak memory %5 MiB, processor %6 s, %7 ms a file (%8); %9")
                .arg(crawler.name, -7)
                .arg(files)
                .arg(median(crawler.seconds), 0, 'f', 2)
                .arg(crawler.rate(files), 0, 'f', 0)
                .arg(median(crawler.peaks), 0, 'f', 1)
                .arg(median(crawler.processor), 0, 'f', 2)
                .arg(1000 * median(crawler.processor) / std::max(1, files), 0, 'f', 3)
                .arg(crawler.note, result));
    }
    // The ratios: speed as files a second (for the documentation, the time
    // to the last saved file, whatever each fetched), processor time a file.
    // What the journal costs: the driver's time with it over the time
    // without, each the median of its rounds; the spread of the pairs of
    // one round shows the noise.
    const Crawler &journaled = crawlers[1];
    const Crawler &unjournaled = crawlers[4];
    if (!journaled.seconds.empty() && journaled.seconds.size() == unjournaled.seconds.size()) {
        std::vector<double> pairs;
        for (size_t i = 0; i < journaled.seconds.size(); ++i)
            pairs.push_back(100.0 * (journaled.seconds[i] / unjournaled.seconds[i] - 1.0));
        const auto [low, high] = std::minmax_element(pairs.cbegin(), pairs.cend());
        say(QStringLiteral("journal: %1 s with it, %2 s without, costs %3% of the time (rounds %4% to %5%); "
                           "processor %6 s with it, %7 s without, costs %8%")
                .arg(median(journaled.seconds), 0, 'f', 3)
                .arg(median(unjournaled.seconds), 0, 'f', 3)
                .arg(100.0 * (median(journaled.seconds) / median(unjournaled.seconds) - 1.0), 0, 'f', 1)
                .arg(*low, 0, 'f', 1)
                .arg(*high, 0, 'f', 1)
                .arg(median(journaled.processor), 0, 'f', 2)
                .arg(median(unjournaled.processor), 0, 'f', 2)
                .arg(100.0 * (median(journaled.processor) / median(unjournaled.processor) - 1.0), 0, 'f', 1));
    }
    for (const Crawler *mine : {&crawlers[0], &crawlers[1]}) {
        for (const Crawler *other : {&crawlers[2], &crawlers[3]}) {
            if (mine->seconds.empty() || other->seconds.empty())
                continue;
            const int myFiles = docs ? int(mine->names.size()) : siteFiles;
            const int theirFiles = docs ? int(other->names.size()) : siteFiles;
            say(QStringLiteral("%1/%2: %3 %4, memory %5, processor a file %6")
                    .arg(mine->name, other->name)
                    .arg(docs ? QStringLiteral("time") : QStringLiteral("speed"))
                    .arg(docs ? median(mine->seconds) / median(other->seconds)
                              : mine->rate(myFiles) / other->rate(theirFiles), 0, 'f', 2)
                    .arg(median(mine->peaks) / median(other->peaks), 0, 'f', 2)
                    .arg((median(mine->processor) / std::max(1, myFiles)) / (median(other->processor) / std::max(1, theirFiles)),
                         0, 'f', 2));
        }
    }
    if (docs) {
        for (const Crawler *mine : {&crawlers[0], &crawlers[1]}) {
            for (const Crawler *other : {&crawlers[2], &crawlers[3]}) {
                if (!mine->names.isEmpty() && !other->names.isEmpty())
                    say(compareSets(mine->name, mine->names, other->name, other->names));
            }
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
    return (ours.chosen && (ours.failed || ours.seconds.empty())) || crawlers[1].failed || crawlers[4].failed ? 1 : 0;
}
