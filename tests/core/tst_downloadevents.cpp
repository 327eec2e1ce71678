/*
 * Checks that downloads report to any number of observers registered on the controller's Downloads
 * registry while the controller's own handling still runs. RecordingObserver writes each event as
 * a line and collects added and removed serials; its optional status hook lets a test inspect or
 * free the download mid-event. The fixture builds a controller whose fake http downloads are
 * steered by their URL query and start only on a StartDownloads pass, so observers can be attached
 * first.
 */
#include "common/controllerscope.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "core/downloadevents.h"
#include "core/downloadobserver.h"
#include "core/engine/history.h"
#include "core/engine/project.h"
#include "core/engine/projects.h"
#include "core/engine/pweb.h"
#include "core/engine/queue.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/sucker.h"

#include <QDir>
#include <QTest>

#include <functional>

namespace {

// Writes down every event it hears, one line each.
struct RecordingObserver : DownloadObserver
{
    QStringList events;
    QList<qint64> added;
    QList<qint64> removed;
    // Runs on every status report, after it is written down.
    std::function<void(TPluginDownload *, quint8)> onStatus;

    void downloadAdded(TPluginDownload *download, qint64 serial) override
    {
        added << serial;
        events << QStringLiteral("added ") + download->Url;
    }
    void downloadDate(TPluginDownload *, qint64, TDateTime date) override
    {
        events << QStringLiteral("date %1").arg(date);
    }
    void downloadSize(TPluginDownload *, qint64, qint64 size) override { events << QStringLiteral("size %1").arg(size); }
    void downloadProgress(TPluginDownload *, qint64, qint64 position, qint64 max) override
    {
        events << QStringLiteral("progress %1/%2").arg(position).arg(max);
    }
    void downloadData(TPluginDownload *, qint64, qint64 count) override { events << QStringLiteral("data %1").arg(count); }
    void downloadStatus(TPluginDownload *download, qint64, quint8 status) override
    {
        events << QStringLiteral("status %1").arg(status);
        if (onStatus)
            onStatus(download, status);
    }
    void downloadValue(TPluginDownload *, qint64, const QString &name, const QString &value) override
    {
        events << QStringLiteral("value ") + name + QLatin1Char('=') + value;
    }
    void downloadLog(TPluginDownload *, qint64, const QString &text) override { events << QStringLiteral("log ") + text; }
    void downloadRemoved(qint64 serial) override
    {
        removed << serial;
        events << QStringLiteral("removed");
    }
};

// A controller with the fake protocol plug-in serving "http" (and
// "fakes"); its downloads wait until a start pass.
struct Fixture
{
    Fixture()
        : scope({QStringLiteral("fakehttp")})
    {
        // Every path reports 2^40 bytes free.
        scope->FreeSpaceQuery = [](const QString &) { return qint64(1) << 40; };
        // Downloads are saved in the scope's temporary folder.
        scope->Options->SetStr(optDownloadDir, scope.Folder.path() + QStringLiteral("/"));
        scope->Options->SetBool(optHistoryNoProject, false);
    }
    TPluginDownload *add(const QString &url, TSProject *project = nullptr)
    {
        return scope->AddDownload(url, QString(), nullptr, {}, project);
    }
    ControllerScope scope;
};

} // namespace

// Views follow downloads through the controller, which keeps following them
// itself.
class TestDownloadEvents : public QObject
{
    Q_OBJECT

private slots:
    void everyObserverHearsEveryEventAndTheControllerStillActs()
    {
        Fixture f;
        RecordingObserver first;
        RecordingObserver second;
        f.scope->Downloads->addObserver(&first);
        f.scope->Downloads->addObserver(&second);
        // The query steers the fake plug-in: size 100 in two chunks gives two data 50 lines, each
        // followed by progress, while log, set and date give the log, value and date lines.
        const QString url = QStringLiteral("http://host/a.zip?size=100&chunks=2&log=hello&set=title:Tune&date=45000");
        TPluginDownload *download = f.add(url);
        QVERIFY(download);
        f.scope->StartDownloads();
        // Status 3 is the last expected event, so waiting for it means the run is over.
        QTRY_VERIFY(first.events.contains(QStringLiteral("status 3")));

        const QStringList expected = {
            QStringLiteral("added ") + url, QStringLiteral("status 1"), QStringLiteral("log hello"),
            QStringLiteral("date 45000"), QStringLiteral("size 100"), QStringLiteral("value title=Tune"),
            QStringLiteral("data 50"), QStringLiteral("progress 50/100"), QStringLiteral("data 50"),
            QStringLiteral("progress 100/100"), QStringLiteral("status 3")};
        QCOMPARE(first.events, expected);
        QCOMPARE(second.events, expected);
        // The controller's own follower was not pushed aside: the finished
        // download reached the history.
        QVERIFY(f.scope->History->FindByUrl(url));

        // An observer that went hears nothing more.
        f.scope->Downloads->removeObserver(&second);
        // Only first is still registered, so only it hears the second add.
        TPluginDownload *next = f.add(QStringLiteral("http://host/b.zip"));
        QVERIFY(next);
        QCOMPARE(first.added.size(), 2);
        QCOMPARE(second.added.size(), 1);
    }

    void serialsNameDownloadsUntilTheyGo()
    {
        Fixture f;
        RecordingObserver view;
        f.scope->Downloads->addObserver(&view);
        TPluginDownload *a = f.add(QStringLiteral("http://host/a.zip"));
        TPluginDownload *b = f.add(QStringLiteral("http://host/b.zip"));
        QVERIFY(a && b);
        // Serials start above 0 and grow with each add, and 0 names no download.
        const qint64 first = f.scope->Downloads->serial(a);
        const qint64 second = f.scope->Downloads->serial(b);
        QVERIFY(first > 0);
        QVERIFY(second > first);
        QCOMPARE(view.added, (QList<qint64>{first, second}));
        QCOMPARE(f.scope->Downloads->find(first), a);
        QCOMPARE(f.scope->Downloads->serials(), (QList<qint64>{first, second}));
        QCOMPARE(f.scope->Downloads->find(0), nullptr);

        // Freeing reports the removal with its serial, after which the serial no longer resolves.
        a->Free();
        QCOMPARE(view.removed, QList<qint64>{first});
        QCOMPARE(f.scope->Downloads->find(first), nullptr);
        QCOMPARE(f.scope->Downloads->serials(), QList<qint64>{second});

        // An id is never given twice, not even after its download went.
        TPluginDownload *c = f.add(QStringLiteral("http://host/c.zip"));
        QVERIFY(f.scope->Downloads->serial(c) > second);
        // Adopting a followed download again keeps its id.
        f.scope->AddedDownload(c);
        QCOMPARE(view.added.size(), 3);
        QCOMPARE(f.scope->Downloads->serial(c), view.added.last());
    }

    void projectDownloadsAreFollowedByTheirProjectAndTheViews()
    {
        Fixture f;
        RecordingObserver view;
        f.scope->Downloads->addObserver(&view);
        const QString save = f.scope.Folder.filePath(QStringLiteral("site"));
        QDir().mkpath(save);
        // The project holds two queued URLs and expects two files in total, so it completes once
        // both have finished.
        auto *project = new TPWeb;
        project->Name = QStringLiteral("Site");
        project->SavePath = save;
        project->File = f.scope.Folder.filePath(QStringLiteral("Site.spf"));
        project->Status = psWaiting;
        for (const QString &url : {QStringLiteral("http://host/x.bin?size=10"), QStringLiteral("http://host/y.bin?size=20")})
            project->Queue->AddNew()->SetUrl(url);
        project->TotalFiles = 2;
        // A QPointer because the project may be freed once it completes; a null pointer also ends
        // the wait.
        const QPointer<TSProject> running(project);
        f.scope->Projects->Add(project);
        QList<TSProject *> owners;
        // Records which project each download belongs to when it starts running.
        view.onStatus = [&](TPluginDownload *download, quint8 status) {
            if (status == dsRunning)
                owners << download->Project;
        };
        f.scope->StartDownloads();
        // The project hears its downloads end and completes.
        QTRY_VERIFY(!running || running->Status == psCompleted);
        QCOMPARE(view.added.size(), 2);
        QCOMPARE(view.events.count(QStringLiteral("status 3")), 2);
        QCOMPARE(owners, (QList<TSProject *>{project, project}));
    }

    // A view may free the download it hears about: the views after it and
    // the download's own follower are then left out, and nothing else breaks.
    void aViewMayFreeTheDownloadDuringAnEvent()
    {
        Fixture f;
        RecordingObserver deleter;
        RecordingObserver after;
        deleter.onStatus = [&](TPluginDownload *download, quint8 status) {
            if (status == dsRunning) {
                // The deleter unregisters itself before freeing, so the removal reaches only the
                // later view.
                f.scope->Downloads->removeObserver(&deleter);
                download->Free();
            }
        };
        f.scope->Downloads->addObserver(&deleter);
        f.scope->Downloads->addObserver(&after);
        TPluginDownload *download = f.add(QStringLiteral("http://host/gone.zip?size=10"));
        const qint64 serial = f.scope->Downloads->serial(download);
        f.scope->StartDownloads();
        // The later view hears the add and the removal but no status, since the download is gone
        // before its turn.
        QTRY_COMPARE(after.removed, QList<qint64>{serial});
        QCOMPARE(after.events, (QStringList{QStringLiteral("added http://host/gone.zip?size=10"), QStringLiteral("removed")}));
        QCOMPARE(f.scope->Downloads->count(), 0);
        // The controller's follower was left out too, so the freed download never reached the
        // history.
        QVERIFY(!f.scope->History->FindByUrl(QStringLiteral("http://host/gone.zip?size=10")));
    }
};

QTEST_MAIN(TestDownloadEvents)
#include "tst_downloadevents.moc"
