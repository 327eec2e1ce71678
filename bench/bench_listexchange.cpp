// Download lists in and out: an XML list and a GetRight list of 10,000
// downloads each imported into the fake HTTP plug-in, with the download
// lists following, then the 10,000 rows of the HTTP list selected and
// exported in every form. Prints milliseconds per step. Runs offscreen.
#include "common/controllerscope.h"
#include "contract/plugindownload.h"
#include "core/downloadevents.h"
#include "core/options.h"
#include "ui/forms/downloadlist.h"
#include "ui/forms/downloadviews.h"
#include "ui/forms/listexchange.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

// Each input list holds this many entries, and every import and selection step passes only when
// its count equals it.
constexpr int DownloadCount = 10000;

// Turns nanoseconds into milliseconds, so 2,500,000 ns prints as 2.5 ms.
double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Frees every download the controller holds, looking each serial up again and skipping any that no
// longer resolves.
void freeAll(TSucker *sucker)
{
    for (qint64 serial : sucker->Downloads->serials()) {
        if (TPluginDownload *d = sucker->Downloads->find(serial))
            d->Free();
    }
}

// A short write counts as failure: the file must open and take every byte of the data.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

int main(int argc, char **argv)
{
    // A platform already set in the environment wins; otherwise the run needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ControllerScope scope({QStringLiteral("fakehttp")});
    const QString folder = scope.Folder.filePath(QStringLiteral("dl"));
    QDir().mkpath(folder);
    // The download directory is stored with a trailing slash.
    scope->Options->SetStr(optDownloadDir, folder + QLatin1Char('/'));
    // Built before any import, so its lists follow every download that is added.
    TDownloadViews views;

    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Downloads>\n";
    QByteArray grx;
    for (int i = 0; i < DownloadCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        xml += "<Download><Url>http://host/x/" + n + ".bin</Url><File>" + n + ".bin</File><Referer>http://host/</Referer>"
               "<User>u" + n + "</User><Pass>p" + n + "</Pass></Download>\n";
        grx += "URL: http://host/g/" + n + ".bin\r\nFile: " + n + ".bin\r\nSourcePageURL: http://host/\r\nUser: u" + n
               + "\r\nPassPlain: p" + n + "\r\n";
    }
    xml += "</Downloads>\n";
    const QString xmlFile = scope.Folder.filePath(QStringLiteral("in.xml"));
    const QString grxFile = scope.Folder.filePath(QStringLiteral("in.grx"));
    // Exits with 1 before any timing if either list could not be written whole.
    if (!writeFile(xmlFile, xml) || !writeFile(grxFile, grx)) {
        std::fprintf(stderr, "cannot write the input lists\n");
        return 1;
    }

    // Becomes 1 once any step fails and is returned from main, so the exit code tells whether all
    // steps passed.
    int status = 0;
    const auto report = [&status](const char *step, double taken, bool ok) {
        std::printf("%-28s %9.1f ms%s\n", step, taken, ok ? "" : "  FAILED");
        if (!ok)
            status = 1;
    };

    QElapsedTimer timer;
    timer.start();
    int added = TListExchange::ImportFromFile(xmlFile).Added;
    report("import XML, 10,000", ms(timer), added == DownloadCount);
    // Freed here, so the HTTP list later holds only the GetRight import and the selection can
    // expect exactly 10,000 rows.
    freeAll(scope.Controller.get());

    timer.restart();
    added = TListExchange::ImportFromFile(grxFile).Added;
    report("import GetRight, 10,000", ms(timer), added == DownloadCount);

    TDownloadTree *http = views.HttpTree();
    // Selected before the timer restarts, so only collecting the entries is measured.
    http->selectAll();
    timer.restart();
    const QList<TListEntry> entries = TListExchange::SelectedEntries(http);
    report("selected rows, 10,000", ms(timer), entries.size() == DownloadCount);

    const QStringList names = {QStringLiteral("out.html"), QStringLiteral("out.grx"), QStringLiteral("out.xml"),
                               QStringLiteral("out.csv"), QStringLiteral("out.lst")};
    for (const QString &name : names) {
        timer.restart();
        QString error;
        // All five exports write the same entries; only the file name differs.
        const bool ok = TListExchange::Export(scope.Folder.filePath(name), entries, &error);
        const QByteArray step = "export " + name.toUtf8() + ", 10,000";
        report(step.constData(), ms(timer), ok);
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(error));
    }
    // Frees the GetRight downloads before the scope ends.
    freeAll(scope.Controller.get());
    return status;
}
