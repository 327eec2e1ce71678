// The web explorer's window with a large page: a generated page of 10,000
// links (files in many folders, pages, other hosts) parsed into an
// offscreen window: links, rows, type names, icons and tree nodes.
// Usage: bench_webexplorer [links] (default 10000)
#include "common/fakedownload.h"
#include "common/fakesivanocore.h"
#include "common/testsupport.h"

#include "plugins/web/pluginhttpexp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>

using namespace WebRover;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (count < 1)
        return 1;
    static const char *const extensions[] = {"zip", "htm", "iso", "tar.gz", "png", "pdf", "php?id=1", "deb"};
    QByteArray page("<html><head><title>Mirror</title></head><body>\n");
    for (int i = 0; i < count; ++i) {
        const QByteArray host = i % 10 == 0 ? "http://other" + QByteArray::number(i % 7) + ".example/" : QByteArray();
        page += "<a href=\"" + host + "dir" + QByteArray::number(i % 50) + "/file" + QByteArray::number(i) + '.'
              + extensions[i % 8] + "\">File " + QByteArray::number(i) + "</a><br>\n";
    }
    page += "</body></html>\n";

    TempProgramFolder folder;
    FakeSivanoCore core;
    TPluginHttpExp plugin(&core);
    plugin.Execute(0);
    auto *window = static_cast<TfoHttpExplorer *>(plugin.WindowList.last());
    const QString pageUrl = QStringLiteral("http://www.mirror.example/pub/index.htm");

    QElapsedTimer timer;
    timer.start();
    window->ParsePage(page, pageUrl);
    QCoreApplication::processEvents();
    int nodes = 0;
    for (QTreeWidgetItemIterator each(window->DirTree); *each; ++each)
        ++nodes;
    std::printf("page of %d links (%lld KB): %d rows, %d tree nodes in %.1f ms\n", count,
                static_cast<long long>(page.size() / 1024), window->FileList->RowCount(), nodes,
                timer.nsecsElapsed() / 1e6);
    return 0;
}
