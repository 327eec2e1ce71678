// Transfer figures of the libcurl engine over loopback, beside the curl,
// wget and aria2c command-line programs fetching the same files from the
// same server: one large file (over one and over four connections), many
// small files over four connections, and the shared speed limit.
// Usage: bench_http [large file MiB] (default 1024)

#include "engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <deque>

namespace {

constexpr int kSmallCount = 2000;
constexpr int kSmallSize = 2048;
constexpr int kSmallConnections = 4;
constexpr qint64 kLimit = 512 * 1024;
constexpr int kLimitSeconds = 4;

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool writeSized(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1024 * 1024, 'a');
    for (qint64 left = size; left > 0; left -= block.size())
        file.write(block.constData(), qMin<qint64>(left, block.size()));
    return true;
}

// Runs transfers, at most `parallel` at a time, until all ended; false when
// one failed.
bool runAll(CurlEngine &engine, const QList<CurlRequest> &requests, int parallel)
{
    std::deque<CurlRequest> waiting(requests.begin(), requests.end());
    int running = 0;
    bool ok = true;
    QEventLoop loop;
    std::function<void()> next = [&]() {
        while (running < parallel && !waiting.empty()) {
            auto *transfer = new CurlTransfer(&engine, waiting.front());
            waiting.pop_front();
            ++running;
            QObject::connect(transfer, &CurlTransfer::finished, transfer,
                             [&, transfer](CurlOutcome outcome, const QString &error, const QByteArray &) {
                                 if (outcome != CurlOutcome::Done) {
                                     ok = false;
                                     say(QStringLiteral("failed: ") + error);
                                 }
                                 --running;
                                 transfer->deleteLater();
                                 next();
                                 if (running == 0)
                                     loop.quit();
                             });
            transfer->start();
        }
    };
    next();
    if (running > 0)
        loop.exec();
    QCoreApplication::processEvents();
    return ok;
}

double runProgram(const QString &program, const QStringList &arguments)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        say(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError()));
        return -1;
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 largeSize = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024) * 1024 * 1024;
    if (largeSize <= 0)
        return 1;
    QTemporaryDir root;
    QTemporaryDir out;
    QDir(root.path()).mkdir(QStringLiteral("small"));
    if (!writeSized(root.filePath(QStringLiteral("large.bin")), largeSize))
        return 1;
    for (int i = 0; i < kSmallCount; ++i)
        writeSized(root.filePath(QStringLiteral("small/%1.bin").arg(i)), kSmallSize);

    QProcess server;
    server.start(QStringLiteral(SIVANO_SYSTEM_PYTHON),
                 {QStringLiteral(SIVANO_SERVERS_DIR "/http_server.py"), root.path()});
    if (!server.waitForReadyRead(20000))
        return 1;
    const QString base = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(server.readLine().trimmed());
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    const QString wget = QStandardPaths::findExecutable(QStringLiteral("wget"));
    const QString aria2c = QStandardPaths::findExecutable(QStringLiteral("aria2c"));
    CurlEngine engine;

    // One large file over one and over four connections; the best of two
    // runs each, taken in turns so that the disk's write-back hits all alike.
    {
        CurlRequest request;
        request.url = base + QStringLiteral("/files/large.bin");
        request.filePath = out.filePath(QStringLiteral("large.bin"));
        CurlRequest split = request;
        split.threadsCount = 4;
        const QString curlFile = out.filePath(QStringLiteral("large-curl.bin"));
        double one = 1e9;
        double four = 1e9;
        double theirs = 1e9;
        bool ok = true;
        const auto timed = [&](const CurlRequest &what) {
            QFile::remove(what.filePath);
            QElapsedTimer clock;
            clock.start();
            ok = runAll(engine, {what}, 1) && ok;
            QFile::remove(what.filePath);
            return double(clock.nsecsElapsed()) / 1e9;
        };
        for (int run = 0; run < 2; ++run) {
            one = qMin(one, timed(request));
            four = qMin(four, timed(split));
            if (!curl.isEmpty()) {
                const double seconds = runProgram(curl, {QStringLiteral("-s"), QStringLiteral("-o"), curlFile, request.url});
                QFile::remove(curlFile);
                if (seconds > 0)
                    theirs = qMin(theirs, seconds);
            }
        }
        const double mb = double(largeSize) / (1024.0 * 1024.0);
        say(QStringLiteral("large file, %1 MiB: engine ThreadsCount 1 %2 MiB/s, ThreadsCount 4 %3 MiB/s%4")
                .arg(mb)
                .arg(mb / one, 0, 'f', 1)
                .arg(mb / four, 0, 'f', 1)
                .arg(ok ? "" : " (failed)"));
        if (theirs < 1e9)
            say(QStringLiteral("large file: curl %1 MiB/s; engine/curl %2 (1 connection), %3 (4 connections)")
                    .arg(mb / theirs, 0, 'f', 1)
                    .arg(theirs / one, 0, 'f', 2)
                    .arg(theirs / four, 0, 'f', 2));
    }

    // Many small files over four connections.
    {
        QList<CurlRequest> requests;
        QStringList urls;
        QDir(out.path()).mkdir(QStringLiteral("small"));
        for (int i = 0; i < kSmallCount; ++i) {
            CurlRequest request;
            request.url = base + QStringLiteral("/files/small/%1.bin").arg(i);
            request.filePath = out.filePath(QStringLiteral("small/%1.bin").arg(i));
            requests << request;
            urls << request.url;
        }
        QElapsedTimer clock;
        clock.start();
        const bool ok = runAll(engine, requests, kSmallConnections);
        const double ours = double(clock.nsecsElapsed()) / 1e9;
        say(QStringLiteral("%1 small files, %2 connections: engine %3 files/s%4")
                .arg(kSmallCount)
                .arg(kSmallConnections)
                .arg(kSmallCount / ours, 0, 'f', 0)
                .arg(ok ? "" : " (failed)"));
        QFile list(out.filePath(QStringLiteral("urls.txt")));
        if (list.open(QIODevice::WriteOnly)) {
            list.write(urls.join(QLatin1Char('\n')).toUtf8());
            list.close();
        }
        if (!wget.isEmpty()) {
            const double theirs = runProgram(wget, {QStringLiteral("-q"), QStringLiteral("-P"), out.filePath(QStringLiteral("wget")),
                                                    QStringLiteral("-i"), list.fileName()});
            if (theirs > 0)
                say(QStringLiteral("small files: wget (one connection) %1 files/s").arg(kSmallCount / theirs, 0, 'f', 0));
        }
        if (!aria2c.isEmpty()) {
            // One connection per file, four files at a time.
            const double theirs = runProgram(aria2c, {QStringLiteral("-q"), QStringLiteral("-j"),
                                                      QString::number(kSmallConnections), QStringLiteral("-x"),
                                                      QStringLiteral("1"), QStringLiteral("-d"),
                                                      out.filePath(QStringLiteral("aria2c")), QStringLiteral("-i"),
                                                      list.fileName()});
            if (theirs > 0)
                say(QStringLiteral("small files: aria2c -j %1 %2 files/s")
                        .arg(kSmallConnections)
                        .arg(kSmallCount / theirs, 0, 'f', 0));
        }
        if (!curl.isEmpty()) {
            QStringList arguments = {QStringLiteral("-s"), QStringLiteral("-Z"), QStringLiteral("--parallel-max"),
                                     QString::number(kSmallConnections), QStringLiteral("--create-dirs"),
                                     QStringLiteral("--output-dir"), out.filePath(QStringLiteral("curl"))};
            for (const QString &url : urls)
                arguments << QStringLiteral("-O") << url;
            const double theirs = runProgram(curl, arguments);
            if (theirs > 0)
                say(QStringLiteral("small files: curl -Z %1 files/s").arg(kSmallCount / theirs, 0, 'f', 0));
        }
    }

    // The shared speed limit: two transfers together stay near the limit.
    {
        engine.setSpeedLimit(kLimit);
        QList<CurlRequest> requests;
        for (int i = 0; i < 2; ++i) {
            CurlRequest request;
            request.url = base + QStringLiteral("/files/large.bin");
            request.filePath = out.filePath(QStringLiteral("limited-%1.bin").arg(i));
            requests << request;
        }
        QList<CurlTransfer *> transfers;
        for (const CurlRequest &request : requests) {
            transfers << new CurlTransfer(&engine, request);
            transfers.last()->start();
        }
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer::singleShot(kLimitSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        qint64 bytes = 0;
        for (CurlTransfer *transfer : transfers)
            bytes += transfer->received();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        qDeleteAll(transfers);
        engine.setSpeedLimit(0);
        say(QStringLiteral("speed limit %1 KiB/s, two transfers: %2 KiB/s measured over %3 s")
                .arg(kLimit / 1024)
                .arg(double(bytes) / 1024.0 / seconds, 0, 'f', 0)
                .arg(seconds, 0, 'f', 1));
    }

    server.terminate();
    server.waitForFinished(3000);
    return 0;
}
