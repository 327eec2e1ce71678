// The new-job wizard's group search over a news server's list of 1,000,000
// groups, for a term that no group holds: the whole file is read under the
// progress window, offscreen. Prints the time and the peak memory before
// and after the search, which must stay flat.
//
//     build/bin/bench_groupsearch [groups]

#include "base/xmldocument.h"
#include "common/controllerscope.h"
#include "common/grouplistfile.h"
#include "core/options.h"
#include "ui/forms/newjob.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeWidget>

#include <cstdio>

namespace {

// Returns VmHWM, the process's peak resident memory in kB, or -1 when the file cannot be opened or
// lacks the line.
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // toInt gives 0 for a bad argument, which writes an empty list.
    const int groups = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;

    ControllerScope scope;
    const QString listFile = scope.Folder.filePath(QStringLiteral("big.grp"));
    {
        QFile file(listFile);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk;
        for (int i = 0; i < groups; ++i) {
            // The second argument cycles from 0 to 19999.
            chunk += groupListRecord(QStringLiteral("alt.binaries.pictures.group%1").arg(i), i % 20000);
            // Writes each time the buffer passes 1 MiB (1,048,576 bytes), so the list is never
            // held whole. The write after the loop flushes the rest, which may be empty.
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
    }
    XmlDocument settings;
    // Names one news host whose group list is the file just written.
    settings.loadFromData(QStringLiteral("<Options><NntpHosts><Host Name=\"news.example\" File=\"%1\"/>"
                                         "</NntpHosts></Options>")
                              .arg(listFile)
                              .toUtf8());
    scope->Options->LoadFromXml(settings.root());

    TfoNewJob wizard;
    const auto *results = wizard.findChild<QTreeWidget *>(QStringLiteral("SearchBox"));
    wizard.show();
    wizard.QuickStart(TfoNewJob::jkNews);
    // VmHWM never falls, so comparing this with the later peak shows what the search added.
    const long before = peakKilobytes();
    QElapsedTimer timer;
    timer.start();
    // No group holds this term, so every record is read and no row is added.
    wizard.SearchGroups({QStringLiteral("nothing-like-this")});
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("group search, %d groups, no match       %8.3f s   peak %6ld MB (before %ld MB), %d rows\n",
                groups, seconds, peakKilobytes() / 1024, before / 1024, results->topLevelItemCount());
    timer.restart();
    // "group" is in every generated name, so the printed row count shows how many rows the wizard
    // keeps.
    wizard.SearchGroups({QStringLiteral("group")});
    std::printf("group search, %d groups, 1000-row cap   %8.3f s   peak %6ld MB, %d rows\n", groups,
                double(timer.nsecsElapsed()) / 1e9, peakKilobytes() / 1024, results->topLevelItemCount());
    return 0;
}
