// Load and save of our largest files: a project with many queued addresses
// and an options document with a long history. Seconds and the memory the
// step added at its peak, beside xmllint --noout reading the same file.
// Usage: bench_bigfiles [queue items] [history items] (200000, 100000)

#include "core/engine/history.h"
#include "core/engine/project.h"
#include "core/engine/queue.h"
#include "core/options.h"
#include "core/sucker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// A figure of this process in KiB from /proc/self/status: "VmHWM" (peak
// resident memory) or "VmRSS" (resident now).
qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Lets the next VmHWM start from the present use.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Runs step and prints its seconds and the memory it added at its peak.
void measure(const char *what, const std::function<bool()> &step)
{
    // Memory freed by earlier steps goes back first, so that the figure is
    // this step's own.
    malloc_trim(0);
    resetPeak();
    const qint64 before = statusKiB("VmRSS");
    QElapsedTimer clock;
    clock.start();
    const bool ok = step();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("%-34s %7.2f s  peak +%6.0f MiB%s\n", what, seconds, double(statusKiB("VmHWM") - before) / 1024.0,
                ok ? "" : "  (failed)");
    std::fflush(stdout);
}

// xmllint --noout on a file, under GNU time: seconds and its peak memory.
void xmllint(const QString &file)
{
    const QString time = QStandardPaths::findExecutable(QStringLiteral("time"));
    const QString lint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (time.isEmpty() || lint.isEmpty()) {
        std::printf("%-34s needs time and xmllint (tools/bench-setup.sh)\n", "xmllint --noout");
        return;
    }
    QProcess process;
    process.start(time, {QStringLiteral("-f"), QStringLiteral("TIME %e %M"), lint, QStringLiteral("--noout"), file});
    process.waitForFinished(600000);
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    const QList<QByteArray> figures = lines.last().split(' ');
    if (process.exitCode() != 0 || figures.size() != 3 || figures[0] != "TIME") {
        std::printf("%-34s failed\n", "xmllint --noout");
        return;
    }
    std::printf("%-34s %7.2f s  peak  %6.0f MiB\n", "xmllint --noout", figures[1].toDouble(),
                figures[2].toDouble() / 1024.0);
    std::fflush(stdout);
}

QString address(int i)
{
    return QStringLiteral("http://host%1.example/dir%2/page%3.html").arg(i % 97).arg(i % 1000).arg(i);
}

} // namespace

int main(int argc, char **argv)
{
    const int queueItems = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int historyItems = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir home;
    qputenv("SIVANO_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);

    // The project.
    const QString projectFile = home.filePath(QStringLiteral("big.xml"));
    {
        std::unique_ptr<TSProject> project = TSProject::Create(QStringLiteral("Web"));
        project->Name = QStringLiteral("big");
        project->SavePath = home.filePath(QStringLiteral("site"));
        for (int i = 0; i < queueItems; ++i) {
            auto item = std::make_unique<TSQueueItem>();
            item->Url = address(i);
            item->Referer = address(i / 2);
            project->Queue->Add(std::move(item));
        }
        std::printf("project with %d queued addresses\n", queueItems);
        measure("save", [&] { return project->SaveToFile(projectFile); });
    }
    std::printf("%-34s %7.1f MiB\n", "file", double(QFileInfo(projectFile).size()) / 1048576.0);
    measure("load", [&] {
        QString error;
        std::unique_ptr<TSProject> loaded = TSProject::LoadFromFile(projectFile, &error);
        return loaded && loaded->Queue->Count() == queueItems;
    });
    xmllint(projectFile);

    // The options document.
    const QString optionsFile = home.filePath(QStringLiteral("Options.xml"));
    {
        TSucker sucker;
        sucker.Options->SetBool(optSaveHistory, true);
        sucker.Options->SetInt(optLimitHistory, historyItems);
        sucker.History->Limited = false;
        for (int i = 0; i < historyItems; ++i) {
            TSHistoryItem *item = sucker.History->Add();
            item->Url = address(i);
            item->Filename = QStringLiteral("/home/user/Downloads/page%1.html").arg(i);
            item->Referer = address(i / 2);
            item->Size = 1000 + i;
            item->Status = 3;
            item->Date = QDateTime::currentDateTimeUtc();
        }
        std::printf("Options.xml with %d history items\n", historyItems);
        measure("save", [&] { return sucker.SaveToFile(optionsFile, false); });
    }
    std::printf("%-34s %7.1f MiB\n", "file", double(QFileInfo(optionsFile).size()) / 1048576.0);
    measure("load", [&] {
        TSucker sucker;
        sucker.Options->SetInt(optLimitHistory, historyItems);
        sucker.LoadFromFile(optionsFile);
        return sucker.History->Count() == historyItems;
    });
    xmllint(optionsFile);
    return 0;
}
