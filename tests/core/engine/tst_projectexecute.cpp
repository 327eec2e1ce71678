/*
 * Checks the project engine from the outside: how queued items become downloads, how a project's
 * status follows its downloads, when a project completes or stops, what the download notifier
 * passes on or masks, how analysis handles content, and when the project file is autosaved, plus
 * one full run against a local HTTP server. Each test builds its own Fixture, which starts a
 * controller in a temporary program folder with a scriptable fake protocol plug-in. Window and
 * sound services are swapped for recorders that append to one shared events list. The engine's
 * clock is pinned to a field the tests move by hand, and closed projects are collected rather than
 * freed so their final state can still be read.
 */
#include "common/fakedownload.h"
#include "common/pluginfixtures.h"
#include "common/testserver.h"
#include "common/testsupport.h"
#include "contract/pluginprotocol.h"
#include "base/datecodec.h"
#include "core/engine/downloadnotifier.h"
#include "core/engine/hemail.h"
#include "core/engine/history.h"
#include "core/engine/pftp.h"
#include "core/engine/pnntp.h"
#include "core/engine/projects.h"
#include "core/engine/projectservices.h"
#include "core/engine/pweb.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/sucker.h"
#include "core/headlesswindows.h"
#include "base/xmldocument.h"
#include "platform/soundplayer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Headless window services that turn each hint, bring-to-front request and termination dialog into
// one line of the shared events list, so a test can compare the exact order of what the user would
// see.
struct ProjectWindows : HeadlessWindows
{
    // Not owned; it points at Fixture::events, which must outlive the controller that owns this
    // object.
    QStringList *events;
    explicit ProjectWindows(QStringList *e) : events(e) {}
    void showHint(const QString &title, const QString &text, int) override
    {
        // Recorded as "hint <title>/<text>". The int argument is dropped, so expected lines never
        // depend on it.
        events->append(QStringLiteral("hint ") + title + QLatin1Char('/') + text);
    }
    void bringApplicationToFront() override { events->append(QStringLiteral("front")); }
    // Recorded as "dialog <project name>". The completion test expects this line between "front"
    // and the hints.
    void showProjectTerminate(TSProject *project) override { events->append(QStringLiteral("dialog ") + project->Name); }
};

// Sound player that records each play request instead of playing it. Only the file name is kept,
// so "sound done.wav" matches wherever the program folder lies.
struct SoundRecorder : SoundPlayer
{
    QStringList *events;
    explicit SoundRecorder(QStringList *e) : events(e) {}
    void stop() override {}
    void play(const QString &file) override { events->append(QStringLiteral("sound ") + QFileInfo(file).fileName()); }
};

// A download that records the commands it gets and when it is freed.
struct TracingDownload : FakeDownload
{
    // Not owned. Tests declare the trace list before the Fixture, because the fixture's teardown
    // frees these downloads and their destructors still append to it.
    QStringList *trace;
    TracingDownload(const QString &url, QStringList *t) : FakeDownload(url), trace(t) {}
    // Does not forward to FakeDownload::SetStatus. Each command therefore only leaves a "<url>
    // status <n>" line and the stored Status; it does not start or end any fake transfer.
    void SetStatus(quint8 status) override
    {
        trace->append(Url + QStringLiteral(" status ") + QString::number(status));
        Status = status;
    }

protected:
    // Protected, so the object cannot be deleted from outside. The "freed" line shows when the
    // engine releases it, which lets the stop test check that every download gets its status
    // before it is freed.
    ~TracingDownload() override { trace->append(Url + QStringLiteral(" freed")); }
};

// A controller in a temporary program folder with the fake protocol plug-in
// serving "http" (downloads of kind 0) and, on request, its build serving
// "ftp"; or, for a run against a real server, one of the program's own
// protocol plug-ins. Projects made through it belong to the controller's
// list; those that complete or stop are only marked closed and freed by the
// fixture.
class Fixture
{
public:
    // FakeHttp serves "http" from the fake plug-in. FakeHttpAndFtp adds the fake's "ftp" build, so
    // connection limits per kind can be checked. RealHttp installs the program's own
    // HttpProtocol.so instead of the fakes.
    enum Plugins { FakeHttp, FakeHttpAndFtp, RealHttp };

    // The order matters. Plug-ins are copied into the folder before the controller is created and
    // LoadPlugins runs, and the log is opened first so everything the controller does lands in
    // test.log. The global Sucker is set right after creation, before anything runs on the
    // controller.
    explicit Fixture(Plugins plugins = FakeHttp)
    {
        if (plugins == RealHttp) {
            installBuiltPlugin(folder.path(), QStringLiteral("HttpProtocol.so"));
        } else {
            installFixturePlugin(folder.path(), QStringLiteral("fakehttp"));
            if (plugins == FakeHttpAndFtp)
                installFixturePlugin(folder.path(), QStringLiteral("fakeftp"));
        }
        LogFile::open(folder.filePath(QStringLiteral("test.log")));
        controller = std::make_unique<TSucker>();
        Sucker = controller.get();
        controller->LoadPlugins();
        controller->SetWindowServices(std::make_unique<ProjectWindows>(&events));
        controller->WavePlayer = std::make_unique<SoundRecorder>(&events);
        // Free space always reports 2^40 bytes (1,099,511,627,776), so disk space never stops a
        // download in these runs.
        controller->FreeSpaceQuery = [](const QString &) { return qint64(1) << 40; };
        // Logging with detail is on, because several tests search the log text, for example for
        // "SetValue: cookie ****".
        controller->Options->SetBool(optUseLog, true);
        controller->Options->SetBool(optDetailLog, true);
        // Hints show while the program sits minimised.
        controller->Options->SetBool(optHintsMinimized, true);
        controller->TrayIconTag = 1;
        // A "ProjComplete" sound is needed for completion to produce the "sound done.wav" event
        // that the completion test expects first.
        controller->Sounds->addChild(QStringLiteral("ProjComplete"), QStringLiteral("done.wav"));
        // Every time the engine reads comes from the fixture's now field. The autosave test moves
        // it forward to pretend minutes have passed.
        ProjectServices().Now = [this] { return now; };
        // Closed projects stay readable until the fixture ends.
        ProjectServices().Dispose = [this](TSProject *p) { disposed.append(p); };
        // The save folder is created up front, so each project starts with an existing SavePath.
        save = folder.filePath(QStringLiteral("site"));
        QDir().mkpath(save);
    }
    // Teardown order matters. events is declared after controller, so it would be destroyed before
    // the controller if the body did not reset the controller first, and the recorders would be
    // left pointing at a dead list.
    ~Fixture()
    {
        // The list frees the projects still listed; closed ones are ours.
        for (TSProject *project : projects) {
            // Projects still in the controller's list are freed by the list when the controller is
            // reset. Only the ones the engine has closed and removed are deleted here; deleting a
            // listed one as well would free it twice.
            if (!listed(project))
                delete project;
        }
        // Cleared before the controller is destroyed, so the global never points at a freed
        // object.
        Sucker = nullptr;
        controller.reset();
        // Closed only after the controller is gone, so anything written during its teardown still
        // goes to the open log.
        LogFile::close();
    }

    // Creates a project of type T (TPWeb unless given). It gets the shared save folder and a
    // project file "<name>.spf" in the program folder. The project is kept in projects for
    // teardown and added to the controller's list, which owns it while it stays listed.
    template<typename T = TPWeb>
    T *project(const QString &name = QStringLiteral("Site"))
    {
        auto *p = new T;
        p->Name = name;
        p->SavePath = save;
        p->File = folder.filePath(name + QStringLiteral(".spf"));
        projects.append(p);
        controller->Projects->Add(p);
        return p;
    }
    // Adds one queue item per address and raises TotalFiles by the same count. Two addresses on a
    // fresh project give TotalFiles 2, which is the denominator behind the progress that later
    // reads 100.
    static void queue(TSProject *p, const QStringList &urls)
    {
        for (const QString &url : urls)
            p->Queue->AddNew()->SetUrl(url);
        p->TotalFiles += int(urls.size());
    }
    // True once the engine has handed the project to the Dispose hook set in the constructor.
    bool closed(TSProject *p) const { return disposed.contains(p); }
    // Linear scan comparing pointers. A project that completed or stopped is expected to be gone
    // from the list.
    bool listed(const TSProject *p) const
    {
        for (int i = 0; i < controller->Projects->Count(); ++i) {
            if (controller->Projects->Items(i) == p)
                return true;
        }
        return false;
    }
    // May be null when no loaded plug-in serves the scheme; the real-server test checks this
    // before relying on it.
    TPluginProtocol *protocol(const QString &scheme = QStringLiteral("http")) const
    {
        return controller->Plugins->protocolForScheme(scheme);
    }
    // Sends the fake plug-in its connection limit for one scheme. With 0, Execute can still fill
    // or refill the queue but starts nothing, which lets tests read Queue->Count afterwards.
    void setConnections(int count, const QString &scheme = QStringLiteral("http")) const
    {
        protocol(scheme)->SendMessage(QStringLiteral("maxconnections"), QString::number(count));
    }
    // step and run are messages to the http fake, naming a held download by its address. They are
    // used to push that download forward one step or on to its end.
    void step(const QString &url) const { protocol()->SendMessage(QStringLiteral("step"), url); }
    void run(const QString &url) const { protocol()->SendMessage(QStringLiteral("run"), url); }
    // Reads the whole log file each time it is called, and returns an empty string if the file
    // cannot be opened.
    QString log() const
    {
        QFile f(folder.filePath(QStringLiteral("test.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Lets tests write s->Options or s->StartDownloads() straight against the controller.
    TSucker *operator->() const { return controller.get(); }

    TempProgramFolder folder;
    std::unique_ptr<TSucker> controller;
    QList<TSProject *> projects;
    QList<TSProject *> disposed;
    QStringList events;
    QString save;
    // Starting value of the pinned clock the engine reads through ProjectServices().Now.
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(12, 0));
};

// Collects the addresses of downloads in list order, so a test can compare both which downloads
// started and the order they were added.
QStringList urlsOf(const QList<TPluginDownload *> &downloads)
{
    QStringList urls;
    for (const TPluginDownload *d : downloads)
        urls << d->Url;
    return urls;
}

} // namespace

class TestProjectExecute : public QObject
{
    Q_OBJECT

private slots:
    // --- The scheduling pass ----------------------------------------------

    void execute_downloadsCarryTheItemAndTheProject()
    {
        Fixture s;
        TPWeb *p = s.project();
        p->Priority = 4;
        p->SaveFiles = true;
        TSQueueItem *item = p->Queue->AddNew();
        item->SetUrl(QStringLiteral("http://host/post.bin?hold=1"));
        item->Referer = QStringLiteral("http://host/index.html");
        item->LevelIn = 2;
        item->LevelOut = 1;
        item->Subject = QStringLiteral("A post");
        item->Parts = 3;
        item->Index = 2;
        item->MinDate = 45000;
        // The controller's StartDownloads reaches the listed project and runs its scheduling pass.
        // The "hold=1" address keeps the fake download from finishing, so it stays in Downloads to
        // be inspected.
        s->StartDownloads();

        QCOMPARE(p->Downloads.size(), 1);
        TPluginDownload *d = p->Downloads.first();
        QCOMPARE(d->Project, p);
        QCOMPARE(d->Priority, quint8(4));
        QCOMPARE(d->KeepInMemory, quint8(0));
        QCOMPARE(d->MinDate, 45000.0);
        // Each queue item field reaches the download as a named value: Referer as referer, LevelIn
        // and LevelOut as levelin and levelout, Subject as name, Parts as partscount and Index as
        // part.
        const QList<QPair<QString, QString>> values = {
            {"referer", "http://host/index.html"}, {"levelin", "2"}, {"levelout", "1"},
            {"name", "A post"}, {"partscount", "3"}, {"part", "2"}};
        for (const auto &[name, value] : values)
            QCOMPARE(d->GetValue(name), value);
        // The item is taken out of the queue once its download exists, so no second pass starts it
        // again.
        QCOMPARE(p->Queue->Count(), 0);
        // The project follows it: its start made the project run.
        QCOMPARE(d->Status, quint8(dsRunning));
        QCOMPARE(p->Status, quint8(psRunning));
        QCOMPARE(p->ActiveCount, 1);
    }

    void execute_startPointsThroughTheLinkRule()
    {
        Fixture s;
        TPWeb *p = s.project();
        // With no connections, nothing that enters the queue can leave it as a download, so the
        // queue count shows exactly what the start points added.
        s.setConnections(0);
        p->StartPoints->AddWeb()->Address = QStringLiteral("http://host/");
        p->StartPoints->GetItem(0)->Status = 1;
        // Without a link handler the start address is not new to anyone.
        p->Execute();
        QCOMPARE(p->Queue->Count(), 0);
        QCOMPARE(p->StartPoints->GetItem(0)->Status, quint8(5));

        // Once a link handler is present, the new start address goes into the queue and counts
        // toward TotalFiles, and its start point is likewise marked 5.
        p->AddLinksHandler();
        p->StartPoints->AddWeb()->Address = QStringLiteral("http://other/");
        p->StartPoints->GetItem(1)->Status = 1;
        p->Execute();
        QCOMPARE(p->Queue->Count(), 1);
        QCOMPARE(p->Queue->GetItem(0)->Url, QStringLiteral("http://other/"));
        QCOMPARE(p->TotalFiles, 1);
        QCOMPARE(p->StartPoints->GetItem(1)->Status, quint8(5));
    }

    // Only waiting and running projects start anything in Execute; paused and unknown ones leave
    // their queue alone.
    void execute_onlyWaitingOrRunningProjects_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("started");
        QTest::newRow("waiting") << int(psWaiting) << 1;
        QTest::newRow("running") << int(psRunning) << 1;
        QTest::newRow("paused") << int(psPaused) << 0;
        QTest::newRow("unknown") << int(psUnknown) << 0;
    }
    void execute_onlyWaitingOrRunningProjects()
    {
        QFETCH(int, status);
        QFETCH(int, started);
        Fixture s;
        TPWeb *p = s.project();
        p->Status = quint8(status);
        s.queue(p, {QStringLiteral("http://host/a.bin?hold=1")});
        p->Execute();
        QCOMPARE(int(p->Downloads.size()), started);
    }

    // Started count = the smaller of (connections minus live downloads) and, when maxFiles > 0,
    // (maxFiles minus currentFiles minus live), never below 0. For example, 10 - 7 - 2 = 1 against
    // 4 free connections starts 1, and 10 - 12 is below zero so it starts 0. Six items are queued,
    // so the queue is never the limit here.
    void limits_data()
    {
        QTest::addColumn<int>("connections");
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<int>("currentFiles");
        QTest::addColumn<int>("live");
        QTest::addColumn<int>("started");
        QTest::newRow("connections only") << 4 << 0 << 0 << 0 << 4;
        QTest::newRow("live downloads use connections") << 4 << 0 << 0 << 3 << 1;
        QTest::newRow("files left below connections") << 4 << 10 << 8 << 0 << 2;
        QTest::newRow("live downloads count as files") << 4 << 10 << 7 << 2 << 1;
        QTest::newRow("limit reached") << 4 << 10 << 10 << 0 << 0;
        QTest::newRow("past the limit") << 4 << 10 << 12 << 0 << 0;
        QTest::newRow("no plug-in connections") << 0 << 0 << 0 << 0 << 0;
    }
    void limits()
    {
        QFETCH(int, connections);
        QFETCH(int, maxFiles);
        QFETCH(int, currentFiles);
        QFETCH(int, live);
        QFETCH(int, started);
        Fixture s;
        s.setConnections(connections);
        TPWeb *p = s.project();
        p->MaxFiles = maxFiles;
        p->CurrentFiles = currentFiles;
        QStringList urls;
        for (int i = 0; i < 6; ++i)
            urls << QStringLiteral("http://host/%1.bin?hold=1").arg(i);
        s.queue(p, urls);
        // Live downloads are put straight into the list and given the http kind, so they take up
        // the http plug-in's connections and count as files in progress.
        for (int i = 0; i < live; ++i)
            p->Downloads.append(new FakeDownload(QStringLiteral("http://host/live%1").arg(i)));
        for (TPluginDownload *d : p->Downloads)
            d->Kind = dkHttp;
        p->Execute();
        QCOMPARE(int(p->Downloads.size()) - live, started);
        QCOMPARE(p->Queue->Count(), 6 - started);
    }

    // http allows 2 connections and ftp 1. The two http downloads come first in the list, although
    // the ftp items were queued first. ftp b and http e are left waiting because their kinds are
    // full.
    void limits_kindsCountOnlyTheirOwnConnections()
    {
        Fixture s(Fixture::FakeHttpAndFtp);
        s.setConnections(2);
        s.setConnections(1, QStringLiteral("ftp"));
        TPWeb *p = s.project();
        s.queue(p, {QStringLiteral("ftp://host/a.bin?hold=1&kind=1"), QStringLiteral("ftp://host/b.bin?hold=1&kind=1"),
                    QStringLiteral("http://host/c.bin?hold=1"), QStringLiteral("http://host/d.bin?hold=1"),
                    QStringLiteral("http://host/e.bin?hold=1")});
        p->Execute();
        QCOMPARE(urlsOf(p->Downloads),
                 QStringList({"http://host/c.bin?hold=1", "http://host/d.bin?hold=1", "ftp://host/a.bin?hold=1&kind=1"}));
        // A second pass finds every connection taken.
        p->Execute();
        QCOMPARE(p->Downloads.size(), 3);
    }

    // The malformed address is dropped from the queue even though no download is made, and
    // scheduling goes on to the next item.
    void execute_refusedAddressIsConsumed()
    {
        Fixture s;
        TPWeb *p = s.project();
        // "http:" without "//" gives no download; the next item still starts.
        s.queue(p, {QStringLiteral("http:nowhere"), QStringLiteral("http://host/a.bin?hold=1")});
        p->Execute();
        QCOMPARE(urlsOf(p->Downloads), QStringList{"http://host/a.bin?hold=1"});
        QCOMPARE(p->Queue->Count(), 0);
    }

    // Requeue 1 brings back done and failed history entries; 2 brings back only failed ones. In
    // both modes the stopped entry stays out and the stale queued address is dropped.
    void requeue_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("queued");
        QTest::newRow("search for updates") << 1 << QStringList{"http://host/done", "http://host/failed"};
        QTest::newRow("retry broken links") << 2 << QStringList{"http://host/failed"};
    }
    void requeue()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, queued);
        Fixture s;
        // No connections, so the rebuilt queue can be read instead of being turned into downloads.
        s.setConnections(0);
        TPWeb *p = s.project();
        const QDateTime fetched(QDate(2026, 11, 2), QTime(0, 0));
        const QList<QPair<QString, int>> history = {
            {"http://host/done", dsDone}, {"http://host/refused", dsStopped}, {"http://host/failed", dsFailed}};
        for (const auto &[url, status] : history) {
            TSHistoryItem *item = p->History->Add();
            item->Url = url;
            item->Status = quint8(status);
            item->LevelIn = 3;
            item->Referer = QStringLiteral("http://host/");
            item->Date = fetched;
        }
        s.queue(p, {QStringLiteral("http://host/stale")});
        p->CurrentFiles = 7;
        p->CurrentSize = 7000;
        p->Requeue = quint8(mode);
        p->Execute();

        QStringList urls;
        for (int i = 0; i < p->Queue->Count(); ++i)
            urls << p->Queue->GetItem(i)->Url;
        QCOMPARE(urls, queued);
        // Rebuilding resets the counters: TotalFiles becomes the new queue size, CurrentFiles and
        // CurrentSize go to 0, and Requeue goes back to 0 so the next pass does not rebuild again.
        QCOMPARE(p->TotalFiles, int(queued.size()));
        QCOMPARE(p->CurrentFiles, 0);
        QCOMPARE(p->CurrentSize, qint64(0));
        QCOMPARE(p->Requeue, quint8(0));
        TSQueueItem *first = p->Queue->GetItem(0);
        // A requeued item inherits its history entry's LevelIn and Referer, and its MinDate is the
        // fetch date as a day number, so an unchanged file can be told apart.
        QCOMPARE(first->LevelIn, 3);
        QCOMPARE(first->Referer, QStringLiteral("http://host/"));
        QCOMPARE(first->MinDate, DateCodec::toDays(fetched));
    }

    void reopen_restoredDownloadsReportToTheProject()
    {
        Fixture s;
        TPWeb *p = s.project();
        s.queue(p, {QStringLiteral("http://host/a.bin?hold=1")});
        s->StartDownloads();
        // The project is saved while its download is live, so the file carries the download along
        // with the project.
        QVERIFY(p->SaveToFile());
        std::unique_ptr<TSProject> reopened = TSProject::LoadFromFile(p->File);
        QVERIFY(reopened);
        QCOMPARE(reopened->Downloads.size(), 1);
        TPluginDownload *d = reopened->Downloads.first();
        // The restored download reports to the reopened project, not to the one it was saved from.
        QCOMPARE(d->Project, reopened.get());
        // The fake restores its stored status as it was; start it over.
        d->SetStatus(dcPause);
        d->SetStatus(dcQueue);
        d->SetStatus(dcStart);
        // Only the reopened project's own count is raised by the restart; p still shows 1 from its
        // own earlier start.
        QCOMPARE(reopened->ActiveCount, 1);
        QCOMPARE(p->ActiveCount, 1);
    }

    // --- Status machine ---------------------------------------------------

    void statusFollowsActiveDownloads_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<int>("expectedActive");
        QTest::newRow("first active: waiting runs") << int(psWaiting) << 0 << int(dsWaiting) << int(dsRunning) << int(psRunning) << 1;
        QTest::newRow("last active stops: running waits") << int(psRunning) << 1 << int(dsRunning) << int(dsWaiting) << int(psWaiting) << 0;
        QTest::newRow("last active pauses: running waits") << int(psRunning) << 1 << int(dsRunning) << int(dsPaused) << int(psWaiting) << 0;
        QTest::newRow("one of two stops: still running") << int(psRunning) << 2 << int(dsRunning) << int(dsPaused) << int(psRunning) << 1;
        QTest::newRow("paused while none active: still waiting") << int(psWaiting) << 0 << int(dsWaiting) << int(dsPaused) << int(psWaiting) << 0;
        QTest::newRow("paused project stays paused") << int(psPaused) << 0 << int(dsWaiting) << int(dsRunning) << int(psPaused) << 1;
        QTest::newRow("paused project, last active ends") << int(psPaused) << 1 << int(dsRunning) << int(dsPaused) << int(psPaused) << 0;
    }
    void statusFollowsActiveDownloads()
    {
        QFETCH(int, status);
        QFETCH(int, active);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, expectedStatus);
        QFETCH(int, expectedActive);
        Fixture s;
        TPWeb *p = s.project();
        p->Status = quint8(status);
        p->ActiveCount = active;
        auto *d = new FakeDownload(QStringLiteral("http://host/a"));
        p->Downloads.append(d);
        // Status is set to the new value before the call, the same way a download has already
        // changed when it reports the change.
        d->Status = quint8(to);
        p->DownloadStatusChanged(d, quint8(from), quint8(to));
        QCOMPARE(int(p->Status), expectedStatus);
        QCOMPARE(p->ActiveCount, expectedActive);
    }

    // commands is the trace the two downloads record. Resume and pause reach them in reverse list
    // order (b before a), and setting an unchanged pause or moving a waiting project to running by
    // hand sends nothing. startStep says whether the plug-in's ProcessQueue ran.
    void setStatus_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("commands");
        QTest::addColumn<bool>("startStep");
        QTest::newRow("resume a running project") << int(psRunning) << int(psWaiting) << int(psWaiting)
                                                  << "b status 0,a status 0" << true;
        QTest::newRow("resume a paused project") << int(psPaused) << int(psWaiting) << int(psWaiting)
                                                 << "b status 0,a status 0" << true;
        // A project opened from a file that says it is to run is scheduled.
        QTest::newRow("start a waiting project") << int(psWaiting) << int(psWaiting) << int(psWaiting) << "" << true;
        QTest::newRow("pause") << int(psRunning) << int(psPaused) << int(psPaused) << "b status 2,a status 2" << true;
        QTest::newRow("pause a paused project") << int(psPaused) << int(psPaused) << int(psPaused) << "" << false;
        QTest::newRow("running by hand") << int(psWaiting) << int(psRunning) << int(psRunning) << "" << false;
    }
    void setStatus()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, stored);
        QFETCH(QString, commands);
        QFETCH(bool, startStep);
        QStringList trace;  // outlives the fixture, which frees the downloads
        Fixture s;
        TPWeb *p = s.project();
        p->Status = quint8(from);
        p->Downloads << new TracingDownload(QStringLiteral("a"), &trace) << new TracingDownload(QStringLiteral("b"), &trace);
        // The fake's call counter for ProcessQueue is read before and after SetStatus, so a change
        // shows that the status change triggered a scheduling step.
        const QString before = s.protocol()->SendMessage(QStringLiteral("calls"), QStringLiteral("ProcessQueue")).toString();
        p->SetStatus(quint8(to));
        const QString after = s.protocol()->SendMessage(QStringLiteral("calls"), QStringLiteral("ProcessQueue")).toString();
        QCOMPARE(int(p->Status), stored);
        QCOMPARE(trace.join(QLatin1Char(',')), commands);
        QCOMPARE(before != after, startStep);
    }

    void stop_savesAndStopsDownloadsBeforeFreeingThem()
    {
        QStringList trace;
        Fixture s;
        TPWeb *p = s.project();
        s.queue(p, {QStringLiteral("http://host/left")});
        p->Downloads << new TracingDownload(QStringLiteral("a"), &trace) << new TracingDownload(QStringLiteral("b"), &trace);
        p->SetStatus(psStopped);
        // Stopping goes through the list in order and gives each download its status before
        // freeing it: a is done with entirely before b is touched.
        QCOMPARE(trace, QStringList({"a status 4", "a freed", "b status 4", "b freed"}));
        QVERIFY(p->Downloads.isEmpty());
        QVERIFY(!s.listed(p));
        QVERIFY(s.closed(p));
        // The stopped project is out of the list, handed to Dispose and left with ChangeGuard set.
        QVERIFY(p->ChangeGuard);
        // Saved with its queue, and nobody told.
        std::unique_ptr<TSProject> reread = TSProject::LoadFromFile(p->File);
        QVERIFY(reread);
        QCOMPARE(reread->Queue->Count(), 1);
        // Saved with the one item still queued, and without any hint event.
        QVERIFY(!s.events.join(QLatin1Char('\n')).contains(QStringLiteral("hint")));
    }

    void stop_liveTransfersEnd()
    {
        Fixture s;
        TPWeb *p = s.project();
        s.queue(p, {QStringLiteral("http://host/a.bin?hold=1"), QStringLiteral("http://host/b.bin?hold=1")});
        s->StartDownloads();
        QCOMPARE(p->ActiveCount, 2);
        // Both held transfers are live in the plug-in itself, not only counted by the project.
        QCOMPARE(s.protocol()->GetActiveCount(), 2);
        p->SetStatus(psStopped);
        QCOMPARE(s.protocol()->GetActiveCount(), 0);
        // After the stop, the plug-in reports no active transfers and no downloads it still holds.
        QCOMPARE(s.protocol()->SendMessage(QStringLiteral("downloads"), QString()).toString(), QStringLiteral("0"));
    }

    // --- End conditions ---------------------------------------------------

    void completes_whenNothingIsLeft()
    {
        Fixture s;
        // With the no-dialog option off, completion also asks for the termination dialog, which
        // shows up as "dialog Grab" in events.
        s->Options->SetBool(optWebNoDialog, false);
        TPWeb *p = s.project(QStringLiteral("Grab"));
        p->SaveFiles = true;
        QDir().mkpath(s.save + QStringLiteral("/empty/inner"));
        // The two fake downloads run to the end without being held, with sizes 10 and 20 (the
        // second in two chunks). That gives CurrentSize 30 and CurrentFiles 2 out of TotalFiles 2,
        // hence progress 100.
        s.queue(p, {QStringLiteral("http://host/a.bin?size=10"), QStringLiteral("http://host/b.bin?size=20&chunks=2")});
        s->StartDownloads();
        QTRY_VERIFY(s.closed(p));
        QCOMPARE(p->Status, quint8(psCompleted));
        QCOMPARE(p->CurrentFiles, 2);
        QCOMPARE(p->CurrentSize, qint64(30));
        QCOMPARE(p->GetProgress(), 100);
        QVERIFY(!s.listed(p));
        QVERIFY(p->ChangeGuard);
        QVERIFY(p->Downloads.isEmpty());
        QCOMPARE(p->History->Count(), 2);
        QCOMPARE(p->History->FindByUrl(QStringLiteral("http://host/a.bin?size=10"))->Status, quint8(dsDone));
        // The exact sequence on completion: the completion sound, bringing the program to the
        // front, the dialog, then two hints.
        QCOMPARE(s.events, QStringList({"sound done.wav", "front", "dialog Grab",
                                        "hint Project terminated/The project Grab has been completly processed",
                                        "hint Project Terminated/Project Grab terminated"}));
        // Empty folders left by the crawl go; the file saved keeps its folder.
        QVERIFY(!QFileInfo::exists(s.save + QStringLiteral("/empty")));
        QVERIFY(QFileInfo::exists(s.save + QStringLiteral("/a.bin")));
        std::unique_ptr<TSProject> reread = TSProject::LoadFromFile(p->File);
        QVERIFY(reread);
        QCOMPARE(reread->Status, quint8(psCompleted));
        // The completed project's file is added to the program's project history option.
        QVERIFY(s->Options->GetStr(optProjectHistory).contains(p->File));
    }

    // a.bin has size 100. A MaxSize of 100 is reached by it, while 101 is not. MaxFiles 1 is
    // reached by the first finished file. With no limits, b and c keep the project going.
    void completes_atItsLimits_data()
    {
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<bool>("completes");
        QTest::newRow("files reached") << 1 << 0 << true;
        QTest::newRow("size reached") << 0 << 100 << true;
        QTest::newRow("size not reached") << 0 << 101 << false;
        QTest::newRow("no limits, queue left") << 0 << 0 << false;
    }
    void completes_atItsLimits()
    {
        QFETCH(int, maxFiles);
        QFETCH(int, maxSize);
        QFETCH(bool, completes);
        Fixture s;
        // One connection, so only a.bin runs at first and b and c wait in the queue.
        s.setConnections(1);
        TPWeb *p = s.project();
        p->MaxFiles = maxFiles;
        p->MaxSize = maxSize;
        s.queue(p, {QStringLiteral("http://host/a.bin?size=100&hold=1"), QStringLiteral("http://host/b.bin?hold=1"),
                    QStringLiteral("http://host/c.bin?hold=1")});
        s->StartDownloads();
        QCOMPARE(p->Downloads.size(), 1);
        s.run(QStringLiteral("http://host/a.bin?size=100&hold=1"));
        if (completes) {
            QTRY_VERIFY(s.closed(p));
            QCOMPARE(p->Status, quint8(psCompleted));
            // The progress reads complete.
            QCOMPARE(p->CurrentFiles, p->TotalFiles);
            QCOMPARE(p->GetProgress(), 100);
        } else {
            // The next download takes the freed connection.
            QTRY_COMPARE(urlsOf(p->Downloads), QStringList{"http://host/b.bin?hold=1"});
            QCOMPARE(p->CurrentFiles, 1);
            QVERIFY(s.listed(p));
        }
    }

    void completes_evenWhenTheFileCannotBeWritten()
    {
        Fixture s;
        TPWeb *p = s.project();
        // The file path is in a folder that does not exist, so saving the completed project fails.
        p->File = s.folder.filePath(QStringLiteral("missing/folder/Site.spf"));
        s.queue(p, {QStringLiteral("http://host/a.bin?size=10")});
        s->StartDownloads();
        QTRY_VERIFY(s.closed(p));
        QVERIFY(!s.listed(p));
        QCOMPARE(p->Status, quint8(psCompleted));
        // The failed write is only logged; completion, unlisting and disposal go ahead.
        QVERIFY(s.log().contains(QStringLiteral("Project Site: the project file could not be written")));
    }

    // --- The project notifier ---------------------------------------------

    void notifier_filtersRefuseDownloads()
    {
        Fixture s;
        TPWeb *p = s.project();
        // Both size bounds are exclusive: sizes 10 and 1000 are refused and 11 passes. A file
        // dated exactly MinDate (45000) is refused, while 45001 passes.
        p->MinFileSize = 10;
        p->MaxFileSize = 1000;
        p->MinDate = 45000;
        const QStringList urls = {QStringLiteral("http://host/small?size=10"),
                                  QStringLiteral("http://host/large?size=1000"),
                                  QStringLiteral("http://host/old?date=45000&size=50"),
                                  QStringLiteral("http://host/fine?date=45001&size=11")};
        s.queue(p, urls);
        s->StartDownloads();
        QTRY_VERIFY(s.closed(p));
        const QList<QPair<QString, int>> expected = {
            {urls[0], dsStopped}, {urls[1], dsStopped}, {urls[2], dsStopped}, {urls[3], dsDone}};
        for (const auto &[url, status] : expected)
            QCOMPARE(p->History->FindByUrl(url)->Status, quint8(status));
        // Refused downloads still count as processed files, so all four add to CurrentFiles.
        QCOMPARE(p->CurrentFiles, 4);
    }

    void notifier_withoutProjectRefusesAndStaysQuiet()
    {
        auto *project = new TPWeb;
        auto *d = new FakeDownload(QStringLiteral("http://host/a"));
        // Deleting the project clears the notifier's Project pointer, and every callback after
        // that has no project to report to.
        auto *n = new TDownloadNotifier(project);
        n->Job = d;
        // Compared with the value a fresh notifier holds, so a change in the default shows up
        // here.
        QCOMPARE(n->Events, quint8(111));
        delete project;
        QVERIFY(n->Project.isNull());
        n->OnData(100);
        n->OnStatus(dsDone);
        n->OnComplete(QByteArray("x"));
        n->OnSize(50);
        // With no project, the download is stopped instead of its events being passed on.
        QCOMPARE(d->Status, quint8(dsStopped));
        delete n;
        // The notifier is deleted by hand, and the download is released through Free rather than
        // delete, because of its protected destructor.
        d->Free();
    }

    void notifier_valuesReachTheProjectMasked()
    {
        Fixture s;
        TPWeb *p = s.project();
        p->SaveFiles = true;
        // The "history" value names this 5-byte file, and the history entry takes its Size from
        // the file, which is why 5 is expected.
        QFile history(s.save + QStringLiteral("/post.bin"));
        QVERIFY(history.open(QIODevice::WriteOnly));
        history.write("12345");
        history.close();
        // The set= parameters make the fake plug-in pass each name:value pair to the notifier. %3D
        // is an escaped "=".
        s.queue(p, {QStringLiteral("http://host/a.bin?hold=1&set=history:") + history.fileName()
                    + QStringLiteral("&set=cookie:session%3Dsecret&set=Password:hunter2&set=note:plain")});
        s->StartDownloads();
        TPluginDownload *d = p->Downloads.first();
        s.step(d->Url);
        QCOMPARE(p->History->Count(), 1);
        QCOMPARE(p->History->GetItem(0)->Size, qint64(5));
        const QString log = s.log();
        QVERIFY(log.contains(QStringLiteral("SetValue: note plain")));
        QVERIFY(log.contains(QStringLiteral("SetValue: cookie ****")));
        QVERIFY(log.contains(QStringLiteral("SetValue: Password ****")));
        // (The script in the address itself names them; only the value lines count.)
        QVERIFY(!log.contains(QStringLiteral("SetValue: cookie session")));
        QVERIFY(!log.contains(QStringLiteral("SetValue: Password hunter2")));
    }

    // --- Analysis ---------------------------------------------------------

    void analyse_handlersGetTheContentAndUnsavedFilesGo()
    {
        Fixture s;
        // An FTP project analyses with the common steps only.
        TPFtp *p = s.project<TPFtp>();
        p->SaveFiles = false;
        auto *emails = static_cast<TSHEmail *>(p->AddEmailHandler());
        QFile inside(s.save + QStringLiteral("/page.html"));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.close();
        QFile outside(s.folder.filePath(QStringLiteral("keep.html")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.close();

        auto *d = new FakeDownload(QStringLiteral("http://host/page.html"));
        p->Downloads.append(d);
        QBuffer content;
        content.setData("write to me@example.org");
        content.open(QIODevice::ReadOnly);
        d->FileName = inside.fileName();
        p->Analyse(d, &content);
        QCOMPARE(emails->Count(), 1);
        QCOMPARE(emails->GetItem(0).Page, QStringLiteral("http://host/page.html"));
        QVERIFY(!inside.exists());
        // A name leading out of the save folder is never deleted.
        d->FileName = s.save + QStringLiteral("/../keep.html");
        p->Analyse(d, &content);
        QVERIFY(outside.exists());
        QVERIFY(s.log().contains(QStringLiteral("Project Download Analysing: ")));
    }

    // A file joins the program's history only when the project keeps files and project files are
    // not kept out by the option.
    void analyse_globalHistory_data()
    {
        QTest::addColumn<bool>("saveFiles");
        QTest::addColumn<bool>("historyNoProject");
        QTest::addColumn<int>("added");
        QTest::newRow("kept files") << true << false << 1;
        QTest::newRow("project files stay out") << true << true << 0;
        QTest::newRow("unsaved files") << false << false << 0;
    }
    void analyse_globalHistory()
    {
        QFETCH(bool, saveFiles);
        QFETCH(bool, historyNoProject);
        QFETCH(int, added);
        Fixture s;
        s->Options->SetBool(optHistoryNoProject, historyNoProject);
        TPFtp *p = s.project<TPFtp>();
        p->SaveFiles = saveFiles;
        auto *d = new FakeDownload(QStringLiteral("http://host/file.zip"));
        p->Downloads.append(d);
        QBuffer content;
        content.open(QIODevice::ReadOnly);
        const int before = s->History->Count();
        p->Analyse(d, &content);
        QCOMPARE(s->History->Count() - before, added);
    }

    // News posts are scanned only below 10240 bytes: 10239 finds the address, 10240 does not.
    void analyse_newsPostsOfTenKilobytesAreNotScanned_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("found");
        QTest::newRow("10239 bytes") << qint64(10239) << 1;
        QTest::newRow("10240 bytes") << qint64(10240) << 0;
    }
    void analyse_newsPostsOfTenKilobytesAreNotScanned()
    {
        QFETCH(qint64, size);
        QFETCH(int, found);
        Fixture s;
        TPNntp *p = s.project<TPNntp>();
        p->SaveFiles = true;
        auto *emails = static_cast<TSHEmail *>(p->AddEmailHandler());
        auto *d = new FakeDownload(QStringLiteral("news://host/group/1"));
        d->Size = size;
        p->Downloads.append(d);
        QBuffer content;
        content.setData("from me@example.org");
        content.open(QIODevice::ReadOnly);
        p->Analyse(d, &content);
        QCOMPARE(emails->Count(), found);
    }

    // The project file is written when its interval has passed, at the end
    // of a page's analysis and on the controller's tick alike (a project
    // whose downloads run long keeps its state too); never by the tick in
    // the middle of an analysis.
    void analyse_autosaveFollowsTheClock_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("setting");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("by");
        const QString analysis = QStringLiteral("analysis");
        const QString tick = QStringLiteral("tick");
        QTest::newRow("fifteen minutes") << 15 << 15 << false << true << analysis;
        QTest::newRow("sixteen minutes") << 16 << 15 << true << true << analysis;
        QTest::newRow("switched off") << 600 << 0 << false << true << analysis;
        // A save that fails is tried again with the next page.
        QTest::newRow("save failed") << 16 << 15 << false << false << analysis;
        QTest::newRow("tick, fifteen minutes") << 15 << 15 << false << true << tick;
        QTest::newRow("tick, sixteen minutes") << 16 << 15 << true << true << tick;
        QTest::newRow("tick, switched off") << 600 << 0 << false << true << tick;
        QTest::newRow("tick during an analysis") << 16 << 15 << false << true << QStringLiteral("held");
    }
    void analyse_autosaveFollowsTheClock()
    {
        QFETCH(int, minutes);
        QFETCH(int, setting);
        QFETCH(bool, saved);
        QFETCH(bool, writable);
        QFETCH(QString, by);
        Fixture s;
        s->Options->SetInt(optProjectAutoSave, setting);
        TPFtp *p = s.project<TPFtp>();
        if (!writable)
            p->File = s.folder.filePath(QStringLiteral("missing/folder/Site.spf"));
        // LastSave is set to the current pinned time, and then the clock is moved forward by the
        // given minutes.
        p->LastSave = s.now;
        s.now = s.now.addSecs(qint64(minutes) * 60);
        // "analysis" saves through Analyse finishing a page. The other rows drive the controller's
        // AutoSave tick, and "held" wraps that tick in HoldForAnalysis and ReleaseFromAnalysis.
        if (by == QLatin1String("analysis")) {
            auto *d = new FakeDownload(QStringLiteral("http://host/page.html"));
            p->Downloads.append(d);
            QBuffer content;
            content.open(QIODevice::ReadOnly);
            p->Analyse(d, &content);
        } else {
            // The controller is marked loaded before its tick is driven by hand.
            s->Loaded = true;
            if (by == QLatin1String("held"))
                p->HoldForAnalysis();
            s->AutoSave();
            if (by == QLatin1String("held"))
                p->ReleaseFromAnalysis();
        }
        QCOMPARE(QFileInfo::exists(p->File), saved);
        // LastSave moves to the new time only when a save happened. A skipped or failed save keeps
        // the old value, so the next page or tick tries again.
        QCOMPARE(p->LastSave, saved ? s.now : s.now.addSecs(-qint64(minutes) * 60));
    }

    // --- A real run ---------------------------------------------------------

    void endToEnd_localHttpServer()
    {
        QTemporaryDir site;
        QVERIFY(site.isValid());
        const QList<QPair<QString, QByteArray>> files = {
            {"index.html", "<html>Write to webmaster@example.org</html>"},
            {"data.bin", QByteArray(70000, 'x')},
            {"notes.txt", "plain text"}};
        for (const auto &[name, content] : files) {
            QFile file(site.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Serves the temporary folder through an external helper script, which must start before
        // the project runs.
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        const QString base = server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/");

        Fixture s(Fixture::RealHttp);
        // Retries are turned off, so the missing file is not tried again before the run can end
        // within the 30-second wait.
        s->Options->SetSectionStr(QStringLiteral("DownHttp"), QStringLiteral("MaxRetry"), QStringLiteral("0"));
        s->Options->SetSectionStr(QStringLiteral("DownHttp"), QStringLiteral("UnlimitedRetry"), QStringLiteral("0"));
        QVERIFY(s.protocol());
        TPWeb *p = s.project(QStringLiteral("Local"));
        p->SaveFiles = true;
        auto *emails = static_cast<TSHEmail *>(p->AddEmailHandler());
        QStringList urls;
        for (const auto &file : files)
            urls << base + file.first;
        urls << base + QStringLiteral("missing.bin");
        s.queue(p, urls);
        s->StartDownloads();
        QTRY_VERIFY_WITH_TIMEOUT(s.closed(p), 30000);

        QCOMPARE(p->Status, quint8(psCompleted));
        // All four addresses count as processed, the failed one included. CurrentSize is the sum
        // of the three bodies: 43 + 70000 + 10 = 70053 bytes.
        QCOMPARE(p->CurrentFiles, 4);
        qint64 bytes = 0;
        for (const auto &file : files)
            bytes += file.second.size();
        QCOMPARE(p->CurrentSize, bytes);
        for (const auto &[name, content] : files) {
            // The plug-in mirrors the site below the save folder.
            const TSHistoryItem *entry = p->History->FindByUrl(base + name);
            QVERIFY2(entry, qPrintable(name));
            QCOMPARE(entry->Status, quint8(dsDone));
            // Each saved file lies under the save folder and holds exactly what the server sent.
            QVERIFY(entry->Filename.startsWith(s.save + QLatin1Char('/')));
            QFile saved(entry->Filename);
            QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(entry->Filename));
            QCOMPARE(saved.readAll(), content);
        }
        QCOMPARE(p->History->FindByUrl(base + QStringLiteral("missing.bin"))->Status, quint8(dsFailed));
        QCOMPARE(emails->Count(), 1);
        QCOMPARE(emails->GetItem(0).Name, QStringLiteral("webmaster@example.org"));
        QVERIFY(s.events.contains(QStringLiteral("hint Project Terminated/Project Local terminated")));
    }

    // Values named cookie, set-cookie in any letter case, password or login are logged as "****";
    // other names keep their value. An empty secret stays empty rather than turning into stars.
    void loggedValue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << "levelin" << "2" << "2";
        QTest::newRow("cookie") << "cookie" << "sid=1" << "****";
        QTest::newRow("set-cookie, any case") << "Set-Cookie" << "sid=1" << "****";
        QTest::newRow("password") << "password" << "pw" << "****";
        QTest::newRow("login") << "login" << "me" << "****";
        QTest::newRow("empty secret") << "password" << "" << "";
    }
    void loggedValue()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, logged);
        QCOMPARE(TDownloadNotifier::LoggedValue(name, value), logged);
    }
};

// Creates the application object and runs every private slot in the class, each data-driven one
// once per row of its _data table.
QTEST_MAIN(TestProjectExecute)
#include "tst_projectexecute.moc"
