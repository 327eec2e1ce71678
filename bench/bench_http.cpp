// Transfer figures against nginx on 127.0.0.1, beside curl, aria2c and wget
// fetching the same files from the same server in turns: one large file over
// one connection (beside curl -o) and over four (beside aria2c -x4), many
// small files over four connections (beside curl -Z --parallel-max 4 and
// wget -i), and the engine's shared speed limit.
//
// Ours is the built program as a person runs it: started with the large
// file's address on its command line (its windows offscreen), or, for the
// small files, shown on a private X server and handed the list as a person
// hands it over, pasted with Ctrl+Shift+V and taken with Enter in the "Add
// Urls" window (without Xvfb, the addresses go one by one over its instance
// channel as the browser side sends them). Each run is timed from the start
// of its process until its log says the last download finished. The driver (the controller and the HTTP plug-in in
// this process, no windows) is a second column. Every result is checked:
// the large file by SHA-256, the small ones by name and size. One more round
// of each runs under a busy loop on every core but one.
// The large file over one connection runs once more right after what a
// large crawl leaves: a long history in the program's settings and the
// crawl's pages still in the page cache, not yet written back.
// Usage: bench_http [large MiB] [small files] [rounds]   (default 1024 2000 3; 0 small
// files: the large file alone)

#include "common/pluginfixtures.h"
#include "common/testsupport.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "contract/records.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/sucker.h"
#include "engine.h"
#include "support/backgroundload.h"
#include "support/measuredrun.h"
#include "support/nginxserver.h"
#include "support/programrun.h"
#include "support/resultcheck.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kSmallSize = 4096;
constexpr int kSmallConnections = 4;
constexpr int kServerWorkers = 4;
constexpr qint64 kLimit = 512 * 1024;
constexpr int kFetchTimeoutMs = 10 * 60 * 1000;
// The "Add Urls" window asks before it adds a list this long.
constexpr int kAddAskedFrom = 100;
// The log line each download that ended well writes once, with the log at
// its default. (With the detail lines, the plug-in's own "Finished" line
// would count every download twice.)
constexpr char kFinishedLine[] = "] DOWNLOAD: Finished http";
// A window the keys wait for that has not shown by then never will.
constexpr int kWindowPatienceMs = 60 * 1000;
// What a crawl of 20,000 pages leaves before the large file: the files it
// saved and the history items it added.
constexpr int kCrawlFiles = 22000;
constexpr int kCrawlFileSize = 16 * 1024;

// A file of random bytes: a part written at the wrong place shows in its
// SHA-256.
bool writeSized(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator random{quint32(size)};
    std::vector<quint32> block(256 * 1024);
    for (qint64 left = size; left > 0; left -= qint64(block.size() * sizeof(quint32))) {
        random.fillRange(block.data(), qsizetype(block.size()));
        if (file.write(reinterpret_cast<const char *>(block.data()), qMin<qint64>(left, qint64(block.size() * sizeof(quint32)))) < 0)
            return false;
    }
    return true;
}

// Saves the files a crawl would have saved into folder, so that their pages
// wait in the page cache for the write-back as a crawl's do. False when one
// could not be written.
bool leaveCrawlFiles(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray page(kCrawlFileSize, 'x');
    for (int i = 0; i < kCrawlFiles; ++i) {
        QFile file(folder + QStringLiteral("/page%1.html").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size())
            return false;
    }
    return true;
}

// The settings of a program that has just crawled: its history kept and as
// long as the crawl made it.
QString crawlHistory(const QString &base)
{
    QString items;
    items.reserve(kCrawlFiles * 160);
    const QString date = QDateTime::currentDateTime().toString(Qt::ISODate);
    for (int i = 0; i < kCrawlFiles; ++i)
        items += QStringLiteral("<Item Url=\"%1/site/page%2.html\" Filename=\"/tmp/site/page%2.html\" Date=\"%3\" "
                                "Size=\"%4\"/>")
                     .arg(base)
                     .arg(i)
                     .arg(date)
                     .arg(kCrawlFileSize);
    return QStringLiteral("<SaveHistory>1</SaveHistory><LimitHistory>%1</LimitHistory><History>%2</History>")
        .arg(kCrawlFiles * 2)
        .arg(items);
}

// The controller with the program's HTTP plug-in in a program folder of its
// own.
class Program
{
public:
    Program()
    {
        ok = !installBuiltPlugin(folder.path(), QStringLiteral("HttpProtocol.so")).isEmpty();
        LogFile::open(folder.filePath(QStringLiteral("bench.log")));
        controller = std::make_unique<TSucker>();
        Sucker = controller.get();
        controller->LoadPlugins();
        ok = ok && controller->Plugins->protocolForScheme(QStringLiteral("http"));
        setting(QStringLiteral("MaxDownloads"), QString::number(kSmallConnections));
    }
    ~Program()
    {
        Sucker = nullptr;
        controller.reset();
        LogFile::close();
    }
    void setting(const QString &name, const QString &value)
    {
        controller->Options->SetSectionStr(QStringLiteral("DownHttp"), name, value);
    }

    // Fetches every address into its file; seconds, or -1 when one failed.
    double fetch(const QList<QPair<QString, QString>> &files)
    {
        QElapsedTimer clock;
        clock.start();
        std::vector<TPluginDownload *> downloads;
        downloads.reserve(size_t(files.size()));
        {
            // One scheduling pass once all are added, as a batch of the user's.
            const TSucker::Batch batch(controller.get());
            for (const auto &[url, path] : files) {
                TDownloadOptions options;
                options.FileName = path;
                options.AutoStart = true;
                if (TPluginDownload *download = controller->AddDownload(url, QString(), &options, {}, nullptr))
                    downloads.push_back(download);
            }
        }
        controller->StartDownloads();
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (controller->Plugins->GetPendingCount() == 0)
                loop.quit();
        });
        // Looked at often: the time to notice the end counts against us.
        check.start(1);
        // A fetch that takes this long has hung.
        QTimer::singleShot(kFetchTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        bool failed = downloads.size() != size_t(files.size()) || controller->Plugins->GetPendingCount() > 0;
        for (TPluginDownload *download : downloads) {
            failed = failed || download->Status != dsDone;
            download->Free();
        }
        return failed ? -1 : seconds;
    }

    TempProgramFolder folder;
    std::unique_ptr<TSucker> controller;
    bool ok = false;
};

struct Figure
{
    explicit Figure(const QString &title, bool present = true) : name(title), installed(present) {}

    QString name;
    std::vector<double> seconds;
    std::vector<double> systemSeconds;   // of the whole process; none for the driver
    std::vector<double> peaks;
    double loaded = -1;                  // seconds under the background load
    bool failed = false;
    bool installed = true;

    // One run's seconds (-1: failed); under load, the loaded figure.
    void add(double value, bool underLoad)
    {
        if (value < 0)
            failed = true;
        else if (underLoad)
            loaded = value;
        else
            seconds.push_back(value);
    }
    void add(const MeasuredRun &run, bool underLoad)
    {
        add(run.ok() ? run.seconds : -1, underLoad);
        if (run.ok() && !underLoad) {
            systemSeconds.push_back(run.systemSeconds);
            peaks.push_back(run.peakMiB);
        }
    }
    double rate(double amount) const { return seconds.empty() ? 0 : amount / median(seconds); }
    double loadedRate(double amount) const { return loaded > 0 ? amount / loaded : 0; }
};

// A peer's run; failed when it fails or check() finds something wrong.
MeasuredRun peerRun(const QString &program, const QStringList &arguments, const std::function<QString()> &check)
{
    MeasuredRun run = runMeasured(program, arguments);
    if (run.ok())
        run.errorText = check();
    if (!run.ok() || !run.errorText.isEmpty()) {
        // A peer run with -s or -q says nothing on stderr: its exit code tells why.
        const QString reason = run.errorText.isEmpty() ? QStringLiteral("exit code %1").arg(run.exitCode) : run.errorText;
        say(QFileInfo(program).fileName() + QStringLiteral(" failed: ") + reason);
        run.exitCode = run.ok() ? 1 : run.exitCode;
    }
    return run;
}

// Prints one figure per line and the ratio of ours to each peer's.
void report(const QString &unit, double amount, const QList<const Figure *> &ours, const QList<const Figure *> &peers)
{
    const auto text = [&](const Figure &f) {
        if (!f.installed)
            return QStringLiteral("not installed");
        if (f.failed || f.seconds.empty())
            return QStringLiteral("failed");
        QString line = QStringLiteral("%1 %2").arg(f.rate(amount), 0, 'f', 0).arg(unit);
        if (!f.peaks.empty())
            line += QStringLiteral(", peak memory %1 MiB, system time %2 s")
                        .arg(median(f.peaks), 0, 'f', 1)
                        .arg(median(f.systemSeconds), 0, 'f', 2);
        if (f.loaded > 0)
            line += QStringLiteral("; under load %1 %2").arg(f.loadedRate(amount), 0, 'f', 0).arg(unit);
        return line;
    };
    for (const Figure *figure : ours + peers)
        say(QStringLiteral("  %1: %2").arg(figure->name, -34).arg(text(*figure)));
    for (const Figure *mine : ours) {
        for (const Figure *peer : peers) {
            if (peer->rate(amount) <= 0 || mine->rate(amount) <= 0)
                continue;
            QString line = QStringLiteral("  %1 / %2: speed %3")
                               .arg(mine->name, peer->name.section(QLatin1Char(' '), 0, 0))
                               .arg(mine->rate(amount) / peer->rate(amount), 0, 'f', 2);
            if (mine->loaded > 0 && peer->loaded > 0)
                line += QStringLiteral(", under load %1").arg(peer->loaded / mine->loaded, 0, 'f', 2);
            if (!mine->systemSeconds.empty() && !peer->systemSeconds.empty() && median(peer->systemSeconds) > 0)
                line += QStringLiteral(", system time %1")
                            .arg(median(mine->systemSeconds) / median(peer->systemSeconds), 0, 'f', 2);
            say(line);
        }
    }
}

// The built program fetching urls into its download folder: started with
// the one address on its command line, or handed many on its instance
// channel one by one as the browser side does. Done when its log has a
// "Finished" line for each; check() then says what is wrong with the result.
// settings go to the HTTP plug-in's section, options (elements) to the
// settings document itself.
MeasuredRun fetchProgram(ProgramRun &program, const QString &settings, const QStringList &urls,
                         const std::function<QString(const QString &folder)> &check, const QString &options = {})
{
    MeasuredRun failed;
    if (!program.prepare(QStringLiteral("<Plugins><DownHttp>%1</DownHttp></Plugins>").arg(settings) + options,
                         &failed.errorText))
        return failed;
    LineCounter finished(program.logFile(), kFinishedLine);
    const bool oneAddress = urls.size() == 1;
    bool handed = oneAddress;
    MeasuredRun run = program.run(
        [&] {
            if (!handed) {
                if (!program.copy().send(0, 0, nullptr, 50))
                    return false;
                for (const QString &url : urls)
                    program.copy().addUrl(url);
                handed = true;
            }
            return finished.count() >= urls.size();
        },
        kFetchTimeoutMs / 1000, oneAddress ? urls : QStringList());
    if (run.ok())
        run.errorText = check(program.downloads());
    if (!run.errorText.isEmpty()) {
        say(QStringLiteral("sivano failed: ") + run.errorText);
        run.exitCode = run.ok() ? 1 : run.exitCode;
    }
    return run;
}

// When each step of a pasted list was reached, seconds from the start of
// the process: where the time of the whole run goes.
struct PastePhases
{
    static constexpr int Count = 5;
    static inline const char *const Names[Count] = {"main window", "Add Urls", "question answered", "first file",
                                                    "last file"};
    std::vector<double> seconds[Count];

    // The medians of the runs, one line.
    QString text() const
    {
        QStringList parts;
        for (int i = 0; i < Count; ++i) {
            if (!seconds[i].empty())
                parts << QStringLiteral("%1 %2 s").arg(QLatin1String(Names[i])).arg(median(seconds[i]), 0, 'f', 3);
        }
        return parts.join(QStringLiteral(", "));
    }
};

// The built program on an X server, handed urls as a person hands over a
// list: the addresses on the clipboard (this process owns it), Ctrl+Shift+V
// in the main window, Enter in the "Add Urls" window, and Enter on the
// question a long list asks. Each key goes as soon as its window holds the
// keyboard, inside the timed span. Done when the log has a "Finished" line
// for each address; check() then says what is wrong with the result.
// phases, when given, gets the time each step was reached.
MeasuredRun pasteProgram(ProgramRun &program, const QByteArray &display, const QString &settings,
                         const QStringList &urls, const std::function<QString(const QString &folder)> &check,
                         PastePhases *phases = nullptr)
{
    MeasuredRun failed;
    if (!program.prepare(QStringLiteral("<DisableMentorix>-1</DisableMentorix><Plugins><DownHttp>%1</DownHttp></Plugins>")
                             .arg(settings),
                         &failed.errorText))
        return failed;
    LineCounter finished(program.logFile(), kFinishedLine);
    XKeyboard keyboard(display);
    enum class Step { Paste, Add, Confirm, Fetch };
    Step step = Step::Paste;
    WindowId main = 0;
    WindowId list = 0;
    QString stuck;
    QElapsedTimer sinceStep;
    sinceStep.start();
    // Taken just before the process starts: the fork is part of the span.
    QElapsedTimer sinceStart;
    sinceStart.start();
    double reached[PastePhases::Count] = {-1, -1, -1, -1, -1};
    const auto mark = [&](int phase) {
        if (reached[phase] < 0)
            reached[phase] = double(sinceStart.nsecsElapsed()) / 1e9;
    };
    const auto next = [&](Step to) {
        step = to;
        sinceStep.restart();
    };
    MeasuredRun run = program.run(
        [&] {
            // The program asks this process for the clipboard's text.
            QCoreApplication::processEvents();
            if (step != Step::Fetch && sinceStep.elapsed() > kWindowPatienceMs) {
                stuck = QStringLiteral("no window for the keys; shown: ") + keyboard.titles();
                return true;
            }
            switch (step) {
            case Step::Paste:
                if (!(main = keyboard.find(QStringLiteral("Sivano"))) || !keyboard.activate(main))
                    return false;
                QGuiApplication::clipboard()->setText(urls.join(QLatin1Char('\n')));
                mark(0);
                keyboard.chord({XKeyboard::ControlKey, XKeyboard::ShiftKey}, 'V');
                next(Step::Add);
                return false;
            case Step::Add:
                if (!(list = keyboard.find(QStringLiteral("Add Urls"))) || !keyboard.activate(list))
                    return false;
                mark(1);
                keyboard.tap(0x0D);
                next(urls.size() >= kAddAskedFrom ? Step::Confirm : Step::Fetch);
                return false;
            case Step::Confirm: {
                // The question takes the keyboard when it shows; Yes is its
                // default.
                const WindowId question = keyboard.focused();
                if (!question || question == list || question == main)
                    return false;
                keyboard.tap(0x0D);
                mark(2);
                next(Step::Fetch);
                return false;
            }
            case Step::Fetch: {
                const int count = finished.count();
                if (count > 0)
                    mark(3);
                if (count < urls.size())
                    return false;
                mark(4);
                return true;
            }
            }
            return false;
        },
        kFetchTimeoutMs / 1000);
    if (!stuck.isEmpty())
        run.errorText = stuck;
    else if (run.ok())
        run.errorText = check(program.downloads());
    if (phases && run.ok() && run.errorText.isEmpty()) {
        for (int i = 0; i < PastePhases::Count; ++i) {
            if (reached[i] >= 0)
                phases->seconds[i].push_back(reached[i]);
        }
    }
    if (!run.errorText.isEmpty()) {
        say(QStringLiteral("sivano failed: ") + run.errorText);
        run.exitCode = run.ok() ? 1 : run.exitCode;
    }
    return run;
}

// Empty when file holds what the server's copy holds.
QString checkSame(const QString &file, const QByteArray &sha256)
{
    if (!QFileInfo::exists(file))
        return file + QStringLiteral(" missing");
    return ResultCheck::sha256(file) == sha256 ? QString() : file + QStringLiteral(" differs from the server's");
}

// Empty when folder holds the small files, of their size.
QString checkSmall(const QString &folder, int count)
{
    QMap<QString, qint64> expected;
    for (int i = 0; i < count; ++i)
        expected.insert(QStringLiteral("%1.bin").arg(i), kSmallSize);
    const QMap<QString, qint64> found = ResultCheck::filesBelow(folder);
    const QString names = ResultCheck::compareNames(found, expected);
    if (!names.isEmpty())
        return names;
    return found == expected ? QString() : QStringLiteral("a file of the wrong size");
}

// Two transfers through one engine with a shared limit stay near it.
void speedLimit(const QString &url, const QString &folder, int seconds)
{
    CurlEngine engine;
    engine.setSpeedLimit(kLimit);
    std::vector<std::unique_ptr<CurlTransfer>> transfers;
    for (int i = 0; i < 2; ++i) {
        CurlRequest request;
        request.url = url;
        request.filePath = folder + QStringLiteral("/limited-%1.bin").arg(i);
        transfers.push_back(std::make_unique<CurlTransfer>(&engine, request));
        transfers.back()->start();
    }
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    qint64 bytes = 0;
    for (const auto &transfer : transfers)
        bytes += transfer->received();
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    transfers.clear();
    say(QStringLiteral("speed limit %1 KiB/s shared by two transfers: %2 KiB/s measured over %3 s")
            .arg(kLimit / 1024)
            .arg(double(bytes) / 1024.0 / elapsed, 0, 'f', 0)
            .arg(elapsed, 0, 'f', 1));
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 largeMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    // 0 runs the large file alone.
    const int smallCount = argc > 2 ? QByteArray(argv[2]).toInt() : 2000;
    const int rounds = argc > 3 ? std::max(1, QByteArray(argv[3]).toInt()) : 3;
    if (largeMiB <= 0 || smallCount < 0)
        return 1;
    // The small files are pasted into the program on this X server, from
    // this process's clipboard.
    const std::unique_ptr<XvfbServer> xserver = smallCount > 0 ? std::make_unique<XvfbServer>() : nullptr;
    const QByteArray display = xserver ? xserver->display() : QByteArray();
    if (display.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    const qint64 largeSize = largeMiB * 1024 * 1024;

    QTemporaryDir root;
    QTemporaryDir out;
    QDir(root.path()).mkdir(QStringLiteral("small"));
    if (!writeSized(root.filePath(QStringLiteral("large.bin")), largeSize))
        return 1;
    for (int i = 0; i < smallCount; ++i)
        writeSized(root.filePath(QStringLiteral("small/%1.bin").arg(i)), kSmallSize);
    NginxServer server;
    QString error;
    if (!server.start(root.path(), kServerWorkers, &error)) {
        say(error);
        return 1;
    }
    Program program;
    if (!program.ok) {
        say(QStringLiteral("the HTTP plug-in did not load"));
        return 1;
    }
    const QString base = server.baseUrl();
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    const QString wget = QStandardPaths::findExecutable(QStringLiteral("wget"));
    const QString aria2c = QStandardPaths::findExecutable(QStringLiteral("aria2c"));
    say(QStringLiteral("nginx with %1 workers on 127.0.0.1; median of %2 interleaved runs; load average %3")
            .arg(kServerWorkers)
            .arg(rounds)
            .arg(loadAverage()));

    ProgramRun whole;
    if (!whole.installed() || !whole.warmUp(&error)) {
        say(QStringLiteral("the program: ") + (error.isEmpty() ? QStringLiteral("not built") : error));
        return 1;
    }
    std::unique_ptr<ProgramRun> shown;
    if (!display.isEmpty()) {
        shown = std::make_unique<ProgramRun>(display);
        if (!shown->warmUp(&error)) {
            say(QStringLiteral("the program on Xvfb: ") + error);
            return 1;
        }
    } else if (smallCount > 0) {
        say(QStringLiteral("no Xvfb: the small files go to the program one by one on its instance channel"));
    }

    // One large file.
    const QString largeUrl = base + QStringLiteral("/large.bin");
    const QString largeFile = out.filePath(QStringLiteral("large.bin"));
    const QByteArray largeHash = ResultCheck::sha256(root.filePath(QStringLiteral("large.bin")));
    Figure wholeOne{QStringLiteral("sivano, ThreadsCount 1")};
    Figure wholeFour{QStringLiteral("sivano, ThreadsCount 4")};
    Figure oursOne{QStringLiteral("driver, ThreadsCount 1")};
    Figure oursFour{QStringLiteral("driver, ThreadsCount 4")};
    Figure curlOne{QStringLiteral("curl -o (1 connection)"), !curl.isEmpty()};
    Figure ariaFour{QStringLiteral("aria2c -x4 (4 connections)"), !aria2c.isEmpty()};
    Figure wholeAfter{QStringLiteral("sivano, ThreadsCount 1, after crawl")};
    Figure curlAfter{QStringLiteral("curl -o, after crawl"), !curl.isEmpty()};
    const QString afterSettings = crawlHistory(base);
    const QString crawlFolder = out.filePath(QStringLiteral("crawl"));
    // The large file right after a crawl, ours and curl's; not under load.
    const auto afterCrawlRound = [&] {
        const auto leftByCrawl = [&]() -> bool {
            QDir(crawlFolder).removeRecursively();
            if (leaveCrawlFiles(crawlFolder))
                return true;
            say(QStringLiteral("cannot write the crawl's files in ") + crawlFolder);
            return false;
        };
        if (!leftByCrawl()) {
            wholeAfter.add(-1, false);
            return;
        }
        wholeAfter.add(fetchProgram(
                           whole, QStringLiteral("<ThreadsCount>1</ThreadsCount>"), {largeUrl},
                           [&](const QString &folder) { return checkSame(folder + QStringLiteral("large.bin"), largeHash); },
                           afterSettings),
                       false);
        if (curlAfter.installed && leftByCrawl()) {
            curlAfter.add(peerRun(curl, {QStringLiteral("-s"), QStringLiteral("-o"), largeFile, largeUrl},
                                  [&] { return checkSame(largeFile, largeHash); }),
                          false);
            QFile::remove(largeFile);
        }
        QDir(crawlFolder).removeRecursively();
    };
    const auto largeRound = [&](bool underLoad) {
        for (const auto &[figure, threads] : {std::pair{&wholeOne, 1}, std::pair{&wholeFour, 4}}) {
            figure->add(fetchProgram(whole, QStringLiteral("<ThreadsCount>%1</ThreadsCount>").arg(threads), {largeUrl},
                                     [&](const QString &folder) {
                                         return checkSame(folder + QStringLiteral("large.bin"), largeHash);
                                     }),
                        underLoad);
        }
        for (const auto &[figure, threads] : {std::pair{&oursOne, 1}, std::pair{&oursFour, 4}}) {
            program.setting(QStringLiteral("ThreadsCount"), QString::number(threads));
            double seconds = program.fetch({{largeUrl, largeFile}});
            if (seconds >= 0 && !checkSame(largeFile, largeHash).isEmpty()) {
                say(figure->name + QStringLiteral(": ") + checkSame(largeFile, largeHash));
                seconds = -1;
            }
            figure->add(seconds, underLoad);
            QFile::remove(largeFile);
        }
        const auto checkLarge = [&] { return checkSame(largeFile, largeHash); };
        if (curlOne.installed) {
            curlOne.add(peerRun(curl, {QStringLiteral("-s"), QStringLiteral("-o"), largeFile, largeUrl}, checkLarge),
                        underLoad);
            QFile::remove(largeFile);
        }
        if (ariaFour.installed) {
            ariaFour.add(peerRun(aria2c,
                                 {QStringLiteral("-q"), QStringLiteral("-x4"), QStringLiteral("-s4"),
                                  QStringLiteral("--file-allocation=none"), QStringLiteral("-d"), out.path(),
                                  QStringLiteral("-o"), QStringLiteral("large.bin"), largeUrl},
                                 checkLarge),
                         underLoad);
            QFile::remove(largeFile);
        }
    };

    // Many small files over four connections.
    QList<QPair<QString, QString>> smallFiles;
    QStringList urls;
    for (int i = 0; i < smallCount; ++i) {
        const QString url = base + QStringLiteral("/small/%1.bin").arg(i);
        smallFiles.append({url, out.filePath(QStringLiteral("ours/%1.bin").arg(i))});
        urls << url;
    }
    QFile list(out.filePath(QStringLiteral("urls.txt")));
    if (!list.open(QIODevice::WriteOnly) || list.write(urls.join(QLatin1Char('\n')).toUtf8()) < 0)
        return 1;
    list.close();
    QStringList curlArguments = {QStringLiteral("-s"), QStringLiteral("-Z"), QStringLiteral("--parallel-max"),
                                 QString::number(kSmallConnections), QStringLiteral("--create-dirs"),
                                 QStringLiteral("--output-dir"), out.filePath(QStringLiteral("curl"))};
    for (const QString &url : std::as_const(urls))
        curlArguments << QStringLiteral("-O") << url;
    Figure wholeSmall{QStringLiteral("sivano, %1 connections, %2")
                          .arg(kSmallConnections)
                          .arg(shown ? QStringLiteral("pasted") : QStringLiteral("one by one"))};
    PastePhases pasted;
    Figure oursSmall{QStringLiteral("driver, %1 connections").arg(kSmallConnections)};
    Figure curlSmall{QStringLiteral("curl -Z --parallel-max %1").arg(kSmallConnections), !curl.isEmpty()};
    Figure wgetSmall{QStringLiteral("wget -i (1 connection)"), !wget.isEmpty()};
    const auto smallRound = [&](bool underLoad) {
        const QString settings = QStringLiteral("<MaxDownloads>%1</MaxDownloads>").arg(kSmallConnections);
        const auto checked = [&](const QString &folder) { return checkSmall(folder, smallCount); };
        wholeSmall.add(shown ? pasteProgram(*shown, display, settings, urls, checked, underLoad ? nullptr : &pasted)
                             : fetchProgram(whole, settings, urls, checked),
                       underLoad);
        QDir(out.filePath(QStringLiteral("ours"))).removeRecursively();
        QDir(out.path()).mkdir(QStringLiteral("ours"));
        double seconds = program.fetch(smallFiles);
        if (seconds >= 0 && !checkSmall(out.filePath(QStringLiteral("ours")), smallCount).isEmpty()) {
            say(oursSmall.name + QStringLiteral(": ") + checkSmall(out.filePath(QStringLiteral("ours")), smallCount));
            seconds = -1;
        }
        oursSmall.add(seconds, underLoad);
        if (curlSmall.installed) {
            QDir(out.filePath(QStringLiteral("curl"))).removeRecursively();
            curlSmall.add(peerRun(curl, curlArguments,
                                  [&] { return checkSmall(out.filePath(QStringLiteral("curl")), smallCount); }),
                          underLoad);
        }
        if (wgetSmall.installed) {
            QDir(out.filePath(QStringLiteral("wget"))).removeRecursively();
            wgetSmall.add(peerRun(wget,
                                  {QStringLiteral("-q"), QStringLiteral("-P"), out.filePath(QStringLiteral("wget")),
                                   QStringLiteral("-i"), list.fileName()},
                                  [&] { return checkSmall(out.filePath(QStringLiteral("wget")), smallCount); }),
                          underLoad);
        }
    };

    for (int round = 0; round < rounds; ++round) {
        largeRound(false);
        afterCrawlRound();
        if (smallCount > 0)
            smallRound(false);
    }
    {
        const BackgroundLoad load;
        say(QStringLiteral("one more round under load: %1 busy loops, load average %2").arg(load.loops()).arg(loadAverage()));
        largeRound(true);
        if (smallCount > 0)
            smallRound(true);
    }
    say(QStringLiteral("one file of %1 MiB, checked by SHA-256:").arg(largeMiB));
    report(QStringLiteral("MiB/s"), double(largeMiB), {&wholeOne, &oursOne}, {&curlOne});
    report(QStringLiteral("MiB/s"), double(largeMiB), {&wholeFour, &oursFour}, {&ariaFour});
    say(QStringLiteral("the same over one connection right after a crawl (%1 files of %2 KiB saved, %1 history items):")
            .arg(kCrawlFiles)
            .arg(kCrawlFileSize / 1024));
    report(QStringLiteral("MiB/s"), double(largeMiB), {&wholeAfter}, {&curlAfter});
    if (smallCount > 0) {
        say(QStringLiteral("%1 files of %2 KiB, checked by name and size:").arg(smallCount).arg(kSmallSize / 1024));
        report(QStringLiteral("files/s"), double(smallCount), {&wholeSmall, &oursSmall}, {&curlSmall, &wgetSmall});
        if (shown)
            say(QStringLiteral("  sivano's steps, from the start of its process: ") + pasted.text());
    }

    speedLimit(largeUrl, out.path(), largeMiB >= 64 ? 4 : 1);
    const bool failed = wholeOne.failed || wholeAfter.failed || wholeFour.failed || wholeSmall.failed || oursOne.failed || oursFour.failed
                        || oursSmall.failed;
    if (failed)
        say(QStringLiteral("one of our transfers failed"));
    return failed ? 1 : 0;
}
