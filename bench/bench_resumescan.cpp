// The resume tool's scan of a sparse 4 GiB file (mostly holes, with data
// stretches written into it) read from the page cache: MB/s and wall time,
// and how long the window's event loop was kept waiting meanwhile.
#include "ui/forms/resume.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 size = qint64(4) << 30;
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("sparse.bin"));
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
            std::fprintf(stderr, "cannot make a sparse file in %s\n", qPrintable(folder.path()));
            return 1;
        }
        const QByteArray stretch(8 << 20, 'x');
        for (qint64 at = 0; at < size; at += qint64(512) << 20) {
            file.seek(at);
            file.write(stretch);
        }
    }
    // Once to fill the page cache, then measured.
    for (int round = 0; round < 2; ++round) {
        TfoResume window;
        QElapsedTimer timer;
        qint64 longestGap = 0;
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        QSignalSpy done(&window, &TfoResume::scanFinished);
        timer.start();
        sinceTick.start();
        tick.start();
        window.ScanFile(name);
        while (done.isEmpty())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (round == 1) {
            std::printf("resume scan of a sparse 4 GiB file: %d parts\n", window.PartCount());
            std::printf("  wall time: %8.2f s\n", seconds);
            std::printf("  speed:     %8.0f MB/s (aim: at least 1000)\n", double(size) / 1e6 / seconds);
            std::printf("  longest wait of the event loop: %lld ms\n", static_cast<long long>(longestGap));
        }
    }
    return 0;
}
