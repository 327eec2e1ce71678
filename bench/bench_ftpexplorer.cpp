// The FTP explorer's window with a large listing: 10,000 files reported
// through the listing's notifier into an offscreen window (rows, type
// names, icons, tree), then the list sorted by size and by name.
// Usage: bench_ftpexplorer [files] (default 10000)
#include "common/fakedownload.h"
#include "common/fakesivanocore.h"
#include "common/testsupport.h"

#include "plugins/ftp/pluginftpexp.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

using namespace FileRover;

namespace {

void report(const char *what, int count, const QElapsedTimer &timer)
{
    // Prints nanoseconds divided by 1e6 as milliseconds with one decimal, so 12,345,678 ns shows
    // as 12.3 ms, with the label left-aligned in 36 columns.
    std::printf("%-36s %7d rows in %8.1f ms\n", what, count, timer.nsecsElapsed() / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    // This must be set before QApplication is constructed, because the platform is chosen then;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for an argument that is not a number, and the next check then exits with 1.
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (count < 1)
        return 1;
    // Picked by i % 8 below, so that 8 must match this array's length.
    static const char *const extensions[] = {"zip", "txt", "iso", "tar.gz", "png", "pdf", "html", "deb"};

    TempProgramFolder folder;
    FakeSivanoCore core;
    TPluginFtpExp plugin(&core);
    plugin.Execute(0);
    // Takes the window Execute(0) just added, as the last entry of the plugin's list.
    auto *window = static_cast<TfoFtpExplorer *>(plugin.WindowList.last());
    window->PathBox->setEditText(QStringLiteral("ftp://mirror.example/pub/"));
    window->ListDirectory();
    // Taken right after ListDirectory, as the core's last direct download.
    FakeDownload *listing = core.directDownloads.last();

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        // The values are set before each ReportValue. The LL keeps the product from overflowing an
        // int at large counts; for example, i = 3 gives a size of 23757.
        listing->Values.insert(QStringLiteral("filesize"), QString::number((i * 7919LL) % 100000000));
        listing->Values.insert(QStringLiteral("filedate"), QStringLiteral("2024-03-01 12:00"));
        listing->Values.insert(QStringLiteral("fileperm"), QStringLiteral("-rw-r--r--"));
        // Numbers run down from count, so with 10000, i = 0 gives File10000.zip and i = 1 gives
        // File9999.txt.
        listing->ReportValue(QStringLiteral("ftpfile"),
                             QStringLiteral("File%1.%2").arg(count - i).arg(QLatin1String(extensions[i % 8])));
    }
    listing->ReportStatus(dsDone);
    // Lets queued work run before the time is read.
    QCoreApplication::processEvents();
    report("fill (values through the notifier)", window->FileView->RowCount(), timer);

    timer.restart();
    window->FileView->SortByColumn(2);
    QCoreApplication::processEvents();
    report("sort by size", window->FileView->RowCount(), timer);

    timer.restart();
    window->FileView->SortByColumn(0);
    QCoreApplication::processEvents();
    report("sort by name", window->FileView->RowCount(), timer);
    return 0;
}
