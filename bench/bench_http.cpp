// Transfer figures of the program's HTTP plug-in against nginx on
// 127.0.0.1, beside curl, aria2c and wget fetching the same files from the
// same server in turns: one large file over one connection (beside curl -o)
// and over four (beside aria2c -x4), many small files over four connections
// (beside curl -Z --parallel-max 4 and wget -i), and the engine's shared
// speed limit. Our downloads go through the controller, as the user's do.
// Usage: bench_http [large MiB] [small files] [rounds]   (default 1024 2000 3)

#include "common/pluginfixtures.h"
#include "common/testsupport.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "contract/records.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/sucker.h"
#include "engine.h"
#include "support/measuredrun.h"
#include "support/nginxserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

constexpr int kSmallSize = 4096;
constexpr int kSmallConnections = 4;
constexpr int kServerWorkers = 4;
constexpr qint64 kLimit = 512 * 1024;
constexpr int kFetchTimeoutMs = 10 * 60 * 1000;

bool writeSized(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(1024 * 1024, 'a');
    for (qint64 left = size; left > 0; left -= block.size()) {
        if (file.write(block.constData(), qMin<qint64>(left, block.size())) < 0)
            return false;
    }
    return true;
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
    bool failed = false;
    bool installed = true;

    void add(double value)
    {
        if (value < 0)
            failed = true;
        else
            seconds.push_back(value);
    }
    double rate(double amount) const { return seconds.empty() ? 0 : amount / median(seconds); }
};

double peerRun(const QString &program, const QStringList &arguments)
{
    const MeasuredRun run = runMeasured(program, arguments);
    if (!run.ok()) {
        say(QFileInfo(program).fileName() + QStringLiteral(" failed: ") + run.errorText);
        return -1;
    }
    return run.seconds;
}

// Prints one figure per line and the ratio of ours to each peer's.
void report(const QString &unit, double amount, const Figure &ours, const QList<const Figure *> &peers)
{
    const auto text = [&](const Figure &f) {
        if (!f.installed)
            return QStringLiteral("not installed");
        if (f.failed || f.seconds.empty())
            return QStringLiteral("failed");
        return QStringLiteral("%1 %2").arg(f.rate(amount), 0, 'f', 0).arg(unit);
    };
    say(QStringLiteral("  %1: %2").arg(ours.name, -34).arg(text(ours)));
    for (const Figure *peer : peers) {
        QString line = QStringLiteral("  %1: %2").arg(peer->name, -34).arg(text(*peer));
        if (peer->rate(amount) > 0 && ours.rate(amount) > 0)
            line += QStringLiteral("; sivano/%1 %2").arg(peer->name.section(QLatin1Char(' '), 0, 0))
                        .arg(ours.rate(amount) / peer->rate(amount), 0, 'f', 2);
        say(line);
    }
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 largeMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int smallCount = argc > 2 ? QByteArray(argv[2]).toInt() : 2000;
    const int rounds = argc > 3 ? std::max(1, QByteArray(argv[3]).toInt()) : 3;
    if (largeMiB <= 0 || smallCount <= 0)
        return 1;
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
    say(QStringLiteral("nginx with %1 workers on 127.0.0.1; median of %2 interleaved runs").arg(kServerWorkers).arg(rounds));

    // One large file.
    const QString largeUrl = base + QStringLiteral("/large.bin");
    const QString largeFile = out.filePath(QStringLiteral("large.bin"));
    Figure oursOne{QStringLiteral("sivano, ThreadsCount 1")};
    Figure oursFour{QStringLiteral("sivano, ThreadsCount 4")};
    Figure curlOne{QStringLiteral("curl -o (1 connection)"), !curl.isEmpty()};
    Figure ariaFour{QStringLiteral("aria2c -x4 (4 connections)"), !aria2c.isEmpty()};
    for (int round = 0; round < rounds; ++round) {
        for (const auto &[figure, threads] : {std::pair{&oursOne, 1}, std::pair{&oursFour, 4}}) {
            program.setting(QStringLiteral("ThreadsCount"), QString::number(threads));
            figure->add(program.fetch({{largeUrl, largeFile}}));
            QFile::remove(largeFile);
        }
        if (curlOne.installed) {
            curlOne.add(peerRun(curl, {QStringLiteral("-s"), QStringLiteral("-o"), largeFile, largeUrl}));
            QFile::remove(largeFile);
        }
        if (ariaFour.installed) {
            ariaFour.add(peerRun(aria2c, {QStringLiteral("-q"), QStringLiteral("-x4"), QStringLiteral("-s4"),
                                          QStringLiteral("--file-allocation=none"), QStringLiteral("-d"), out.path(),
                                          QStringLiteral("-o"), QStringLiteral("large.bin"), largeUrl}));
            QFile::remove(largeFile);
        }
    }
    say(QStringLiteral("one file of %1 MiB:").arg(largeMiB));
    report(QStringLiteral("MiB/s"), double(largeMiB), oursOne, {&curlOne});
    report(QStringLiteral("MiB/s"), double(largeMiB), oursFour, {&ariaFour});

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
    Figure oursSmall{QStringLiteral("sivano, %1 connections").arg(kSmallConnections)};
    Figure curlSmall{QStringLiteral("curl -Z --parallel-max %1").arg(kSmallConnections), !curl.isEmpty()};
    Figure wgetSmall{QStringLiteral("wget -i (1 connection)"), !wget.isEmpty()};
    for (int round = 0; round < rounds; ++round) {
        QDir(out.filePath(QStringLiteral("ours"))).removeRecursively();
        QDir(out.path()).mkdir(QStringLiteral("ours"));
        oursSmall.add(program.fetch(smallFiles));
        if (countFiles(out.filePath(QStringLiteral("ours"))) != smallCount)
            oursSmall.failed = true;
        if (curlSmall.installed) {
            QDir(out.filePath(QStringLiteral("curl"))).removeRecursively();
            curlSmall.add(peerRun(curl, curlArguments));
        }
        if (wgetSmall.installed) {
            QDir(out.filePath(QStringLiteral("wget"))).removeRecursively();
            wgetSmall.add(peerRun(wget, {QStringLiteral("-q"), QStringLiteral("-P"), out.filePath(QStringLiteral("wget")),
                                         QStringLiteral("-i"), list.fileName()}));
        }
    }
    say(QStringLiteral("%1 files of %2 KiB:").arg(smallCount).arg(kSmallSize / 1024));
    report(QStringLiteral("files/s"), double(smallCount), oursSmall, {&curlSmall, &wgetSmall});

    speedLimit(largeUrl, out.path(), largeMiB >= 64 ? 4 : 1);
    const bool failed = oursOne.failed || oursFour.failed || oursSmall.failed;
    if (failed)
        say(QStringLiteral("one of our transfers failed"));
    return failed ? 1 : 0;
}
