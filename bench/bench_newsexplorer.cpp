// The news explorer window with a large spool: a million header lines
// (multi-part posts and single messages) are loaded into an offscreen
// window (reading, AddHeader, model and view) and saved again. Prints both
// times and the peak memory.
//
//     QT_QPA_PLATFORM=offscreen build/bin/bench_newsexplorer [lines]

#include "plugins/news/messagemodel.h"
#include "plugins/news/pluginnntpexp.h"
#include "plugins/news/spoolfile.h"

#include "tests/common/fakesivanocore.h"
#include "tests/common/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace NewsRover;

namespace {

// Reads the peak resident size (VmHWM, in kilobytes) from Linux /proc; a line "VmHWM:   123456 kB"
// gives 123456, and -1 comes back when the file or the field is missing.
long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void report(const char *what, const QElapsedTimer &timer)
{
    // Kilobytes are divided by 1024 in integers, so a -1 from peakKilobytes prints as 0 MB.
    std::printf("%-44s %8.2f s   peak %6ld MB\n", what, double(timer.nsecsElapsed()) / 1e9, peakKilobytes() / 1024);
    // Flushed so each result shows before the next long step starts.
    std::fflush(stdout);
}

// Writes a spool as a busy binaries group fills it: posts of 1 to 40
// parts, each part a line.
void writeSpool(const QString &path, qint64 lines)
{
    QFile file(path);
    // On failure nothing is written, and the load that follows finds no spool.
    if (!file.open(QIODevice::WriteOnly))
        return;
    QByteArray buffer;
    qint64 index = 1;
    qint64 post = 0;
    while (index <= lines) {
        // Post 0 has 1 part, post 1 has 1 + 39 = 40, and post 2 has 1 + 38 = 39.
        const qint64 parts = 1 + (post * 7919) % 40;
        // Stops mid-post once the line count is reached, so the last post can be incomplete.
        for (qint64 part = 1; part <= parts && index <= lines; ++part, ++index) {
            TSpoolData header;
            header.Subject = QStringLiteral("Collection %1 - \"file%2.rar\" yEnc (%3/%4)")
                                 .arg(post / 25)
                                 .arg(post)
                                 .arg(part)
                                 .arg(parts);
            header.Author = QStringLiteral("poster%1@example.org").arg(post % 300);
            header.Date = QDateTime(QDate(2026, 11, 1), QTime(0, 0)).addSecs(index * 3);
            header.Size = 300000 + (index % 1000);
            header.Lines = 2400;
            header.Id = QStringLiteral("<part%1of%2.%3@example.org>").arg(part).arg(parts).arg(post);
            header.Url = QStringLiteral("news://news.example.org/alt.binaries.bench/%1").arg(index);
            header.Index = qint32(index);
            buffer += SpoolFile::LineOf(header);
            buffer += '\n';
        }
        ++post;
        // The buffer goes to disk after it passes 1 MiB, which keeps memory bounded for any line
        // count.
        if (buffer.size() > (1 << 20)) {
            file.write(buffer);
            buffer.clear();
        }
    }
    file.write(buffer);
}

} // namespace

int main(int argc, char **argv)
{
    // Overrides any platform set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Unparsable text gives 0 lines.
    const qint64 lines = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    TempProgramFolder folder;
    FakeSivanoCore core;
    TPluginNntpExp plugin(&core);
    plugin.Execute(0);
    // The window opened by Execute is taken as the last one in WindowList.
    auto *window = static_cast<TfoNntpExplorer *>(plugin.WindowList.last());
    const QString group = QStringLiteral("news://news.example.org/alt.binaries.bench/");
    // The spool path comes from the same folder and group URL that LoadSpool uses, so the load
    // finds the file just written.
    const QString spool = SpoolFile::FileName(plugin.GetSpoolFolder(), group);
    writeSpool(spool, lines);
    std::printf("spool of %lld lines, %lld MB\n", lines, QFile(spool).size() >> 20);

    QElapsedTimer timer;
    timer.start();
    window->LoadSpool(group);
    // Pending events run inside the timed span, so queued model and view work counts toward the
    // load.
    QCoreApplication::processEvents();
    report("load (read, AddHeader, model, view)", timer);
    std::printf("messages %zu, rows %d\n", window->Model->Messages.size(), window->Model->TotalRows());

    timer.restart();
    window->SaveSpool();
    report("save", timer);
    window->close();
    return 0;
}
