/*
 * Tests the scheduler by driving it with a clock the test sets and a host made of lambdas that
 * record every call instead of acting. Rig owns the options, the current time handed to the
 * scheduler through a callback, and the lists the host fills. A test adds Task elements under the
 * options' scheduler node, then moves the clock with tick, which stores the new time before
 * calling Tick. The ticks table counts how often a fetch task fires over a sequence of clock
 * readings. The other cases cover time parsing, broken tasks, re-entrant actions, and the effect
 * of each action on options, projects, downloads and exit.
 */
#include "common/fakesivanocore.h"
#include "common/pluginfixtures.h"
#include "common/testsupport.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "contract/records.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/services/scheduler.h"
#include "base/xmldocument.h"

#include <QTest>

#include <memory>

namespace {

// Parses ISO 8601 text with optional milliseconds; text it cannot read gives an invalid QDateTime
// rather than an error.
QDateTime at(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

// A scheduler on a clock the test moves, with every action it takes
// recorded.
struct Rig
{
    TOptions options;
    QDateTime now;
    // Declared after options and now, so it is destroyed before them, and its pointer to options
    // and its clock lambda stay valid for its whole life.
    std::unique_ptr<TScheduler> scheduler;
    QStringList added;          // "url|file|priority|count|autostart|autoexecute"
    // Counts StartDownloads calls from the host.
    int startPasses = 0;
    // Names the host reports to the scheduler; the indexes recorded in projectStatus are positions
    // in this list.
    QStringList projects;
    // (index, status) pairs in the order SetProjectStatus was called.
    QList<QPair<int, int>> projectStatus;
    int exits = 0;
    // Protocols the host hands out for the download actions; empty unless a test fills it.
    QList<TPluginProtocol *> protocols;

    explicit Rig(const QDateTime &start) : now(start)
    {
        // Every host lambda captures this, so a Rig must stay where it was built; a moved Rig
        // would leave them pointing at the old object.
        TSchedulerHost host;
        host.AddDownload = [this](const QString &url, const TDownloadOptions &o) {
            // bool options go through the int overload of arg, so they print as 1 or 0, as in
            // "3|1|1|0" in fetchUrl.
            added << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(url, o.FileName).arg(o.Priority).arg(o.Count)
                         .arg(o.AutoStart).arg(o.AutoExecute);
        };
        host.StartDownloads = [this] { ++startPasses; };
        host.ProjectNames = [this] { return projects; };
        host.SetProjectStatus = [this](int index, int status) { projectStatus.append({index, status}); };
        host.Exit = [this] { ++exits; };
        host.Protocols = [this] { return protocols; };
        // The third argument is the scheduler's clock; it returns now, so the scheduler only sees
        // the time the test last set.
        scheduler = std::make_unique<TScheduler>(&options, host, [this] { return now; });
    }

    // Each task is named "t" and appended to the scheduler node. "-1" is the value the tests treat
    // as active, a null active string leaves the attribute out, and NoDay leaves Day out. The
    // element is returned so a test can add more attributes.
    XmlElement *addTask(const QString &time, int day, int action, const QString &active = QStringLiteral("-1"))
    {
        XmlElement *task = options.GetScheduler()->addChild(QStringLiteral("Task"));
        task->setAttribute(QStringLiteral("Name"), QStringLiteral("t"));
        // Tests for null, not empty: QString() omits Active, while "" would still be written.
        if (!active.isNull())
            task->setAttribute(QStringLiteral("Active"), active);
        if (day != INT_MIN)
            task->setIntAttribute(QStringLiteral("Day"), day);
        task->setAttribute(QStringLiteral("Time"), time);
        task->setIntAttribute(QStringLiteral("Action"), action);
        return task;
    }

    void tick(const QDateTime &when)
    {
        // Set before Tick so the scheduler's clock callback already returns the new time.
        now = when;
        scheduler->Tick();
    }

    // Runs one task of that action, with one attribute set: due at noon
    // on a new day, ticked just before and just after.
    void fire(int action, const QString &attribute = QString(), const QString &value = QString())
    {
        // Removes earlier tasks so only this one can run.
        options.GetScheduler()->clearChildren();
        XmlElement *task = addTask(QStringLiteral("12:00:00"), 0, action);
        if (!attribute.isEmpty())
            task->setAttribute(attribute, value);
        // Each call moves to a fresh day, since fired is incremented first: the first call uses
        // 2026-12-15, the second 2026-12-16, and so on.
        const QDate day = QDate(2026, 12, 14).addDays(++fired);
        // Writing the scheduler's LastCheck to 11:59 makes the span up to the 12:00:01 tick
        // contain noon, whatever earlier ticks recorded.
        scheduler->LastCheck = QDateTime(day, QTime(11, 59));
        tick(QDateTime(day, QTime(12, 0, 1)));
    }
    int fired = 0;
};

// The value addTask treats as "write no Day attribute".
constexpr int NoDay = INT_MIN;

} // namespace

// Qt Test runs each private slot as a test case, and each _data slot supplies the rows for the
// slot of the same name.
class TestScheduler : public QObject
{
    Q_OBJECT

private slots:
    // 2026-12-14 is a Monday. Each case: the task, the scheduler's creation
    // time and then its ticks; how often the task (a fetch) ran.
    void ticks_data()
    {
        // The day codes used below, as the row names give them: 0 every day, 1 weekdays, 2
        // weekend, 8 Saturday, 9 Sunday. Code 10 and a missing Day never fire.
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QStringList>("clock");
        QTest::addColumn<int>("fired");

        const QString on = QStringLiteral("-1");
        // Created at 07:59, the scheduler sees 07:59:59.900 (not yet due), fires at 08:00:00.300,
        // and does not fire again at 08:00:01 or 12:00, so the count is 1.
        QTest::newRow("weekdays, once on the first tick at or after its time")
            << "08:00:00" << 1 << on
            << QStringList{"2026-12-14T07:59:00", "2026-12-14T07:59:59.900", "2026-12-14T08:00:00.300",
                           "2026-12-14T08:00:01", "2026-12-14T12:00:00"}
            << 1;
        QTest::newRow("weekdays, not on Saturday")
            << "08:00:00" << 1 << on << QStringList{"2026-12-19T07:59:00", "2026-12-19T08:00:01"} << 0;
        QTest::newRow("every day, once a day")
            << "08:00:00" << 0 << on
            << QStringList{"2026-12-14T07:00:00", "2026-12-14T09:00:00", "2026-12-15T07:00:00",
                           "2026-12-15T09:00:00", "2026-12-15T10:00:00"}
            << 2;
        // Created at 14:00, after the task's 13:59, so the task does not fire that day; it fires
        // at 13:59:30 on the 15th, once.
        QTest::newRow("saved after its time, waits for the next day")
            << "13:59:00" << 0 << on
            << QStringList{"2026-12-14T14:00:00", "2026-12-14T14:00:01", "2026-12-14T23:59:59",
                           "2026-12-15T13:58:00", "2026-12-15T13:59:30"}
            << 1;
        QTest::newRow("midnight, just after")
            << "00:00:00" << 0 << on << QStringList{"2026-12-14T23:59:59.500", "2026-12-15T00:00:00.400"} << 1;
        // The due time 23:59:59 falls between the last tick of the 14th and the first tick after
        // midnight, and that tick must still fire it.
        QTest::newRow("midnight, just before is not lost")
            << "23:59:59" << 0 << on << QStringList{"2026-12-14T23:59:58.500", "2026-12-15T00:00:00.400"} << 1;
        // 2026-12-20 is a Sunday; its task, due at 23:59:59, still fires on Monday's 00:00:01 tick
        // because it was due on the Sunday.
        QTest::newRow("midnight, on the day it was due")
            << "23:59:59" << 9 << on << QStringList{"2026-12-20T23:59:58", "2026-12-21T00:00:01"} << 1;
        // Fires at 10:00; after the clock goes back to 09:00, passing 09:30 again at 09:31 must
        // not fire a second time.
        QTest::newRow("clock set back an hour does not repeat")
            << "09:30:00" << 0 << on
            << QStringList{"2026-12-14T09:00:00", "2026-12-14T10:00:00", "2026-12-14T09:00:00",
                           "2026-12-14T09:31:00", "2026-12-14T10:01:00"}
            << 1;
        // Created on Wednesday the 16th at 10:00, then moved back to the 14th; 09:31 on the 14th
        // fires once.
        QTest::newRow("clock set back days starts over")
            << "09:30:00" << 0 << on
            << QStringList{"2026-12-16T10:00:00", "2026-12-14T09:00:00", "2026-12-14T09:31:00"} << 1;
        // Several due times are skipped between ticks, yet the task fires once, not once per
        // missed day.
        QTest::newRow("missed days fire once")
            << "08:00:00" << 0 << on << QStringList{"2026-12-14T07:00:00", "2026-12-17T09:00:00"} << 1;
        QTest::newRow("long sleep fires once")
            << "08:00:00" << 0 << on << QStringList{"2026-12-14T07:00:00", "2027-03-01T09:00:00"} << 1;
        QTest::newRow("Sunday only, on Sunday")
            << "08:00:00" << 9 << on << QStringList{"2026-12-20T07:00:00", "2026-12-20T09:00:00"} << 1;
        QTest::newRow("Saturday only, on Sunday")
            << "08:00:00" << 8 << on << QStringList{"2026-12-20T07:00:00", "2026-12-20T09:00:00"} << 0;
        QTest::newRow("weekend, on Saturday")
            << "08:00:00" << 2 << on << QStringList{"2026-12-19T07:00:00", "2026-12-19T09:00:00"} << 1;
        QTest::newRow("weekend, on Monday")
            << "08:00:00" << 2 << on << QStringList{"2026-12-14T07:00:00", "2026-12-14T09:00:00"} << 0;
        QTest::newRow("day code 10 never")
            << "08:00:00" << 10 << on << QStringList{"2026-12-14T07:00:00", "2026-12-14T09:00:00"} << 0;
        QTest::newRow("no day never")
            << "08:00:00" << NoDay << on << QStringList{"2026-12-14T07:00:00", "2026-12-14T09:00:00"} << 0;
        QTest::newRow("no Active never")
            << "08:00:00" << 0 << QString() << QStringList{"2026-12-14T07:00:00", "2026-12-14T09:00:00"} << 0;
        QTest::newRow("inactive never")
            << "08:00:00" << 0 << "0" << QStringList{"2026-12-14T07:00:00", "2026-12-14T09:00:00"} << 0;
        QTest::newRow("twenty-five hours never")
            << "25:00:00" << 0 << on << QStringList{"2026-12-14T07:00:00", "2026-12-15T09:00:00"} << 0;
        QTest::newRow("time read leniently")
            << "8:00 AM" << 0 << on << QStringList{"2026-12-14T07:00:00", "2026-12-14T09:00:00"} << 1;
    }

    void ticks()
    {
        QFETCH(QString, time);
        QFETCH(int, day);
        QFETCH(QString, active);
        QFETCH(QStringList, clock);
        QFETCH(int, fired);

        // The first clock entry is only the creation time; ticks start from the second.
        Rig rig(at(clock.first()));
        rig.addTask(time, day, TScheduler::FetchUrlAction, active);
        for (qsizetype i = 1; i < clock.size(); ++i)
            rig.tick(at(clock.at(i)));
        // A fetch task with no Url still reaches AddDownload, so the size of added counts firings.
        QCOMPARE(rig.added.size(), fired);
    }

    void brokenTaskLeavesOthers()
    {
        Rig rig(at(QStringLiteral("2026-12-14T07:00:00")));
        // Unreadable time on a close task; the expected exits of 0 shows it never runs.
        rig.addTask(QStringLiteral("not a time"), 0, TScheduler::CloseAction);
        // A Task with no attributes at all.
        rig.options.GetScheduler()->addChild(QStringLiteral("Task"));  // nothing at all
        XmlElement *fetch = rig.addTask(QStringLiteral("08:00:00"), 0, TScheduler::FetchUrlAction);
        fetch->setAttribute(QStringLiteral("Url"), QStringLiteral("http://host/a.zip"));
        rig.addTask(QStringLiteral("08:00:00"), 0, 99);  // unknown action
        rig.tick(at(QStringLiteral("2026-12-14T09:00:00")));
        QCOMPARE(rig.added.size(), 1);
        QCOMPARE(rig.exits, 0);
    }

    // An action that turns the event loop may meet another tick and a
    // rewritten task list: nothing runs twice and nothing dangles.
    void actionsMeetingAnotherTick()
    {
        Rig rig(at(QStringLiteral("2026-12-14T07:00:00")));
        rig.addTask(QStringLiteral("08:00:00"), 0, TScheduler::FetchUrlAction);
        rig.addTask(QStringLiteral("08:00:00"), 0, TScheduler::CloseAction);
        // Replaces the host with one that sets only AddDownload and Exit. The lambda is called at
        // once to build the value.
        rig.scheduler->setHost([&] {
            TSchedulerHost host;
            host.AddDownload = [&](const QString &url, const TDownloadOptions &) {
                rig.added << url;
                // Inside the fetch, the task list is emptied and Tick is called again at the same
                // time.
                rig.options.GetScheduler()->clearChildren();
                rig.scheduler->Tick();
            };
            host.Exit = [&] { ++rig.exits; };
            return host;
        }());
        rig.tick(at(QStringLiteral("2026-12-14T09:00:00")));
        QCOMPARE(rig.added.size(), 1);
        // The close task still runs once although the list was cleared during the fetch, and the
        // nested Tick repeats neither action.
        QCOMPARE(rig.exits, 1);
    }

    // An invalid QTime marks text that TimeFromText must reject.
    void timeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time");
        QTest::newRow("stored form") << "08:05:09" << QTime(8, 5, 9);
        QTest::newRow("one-digit hour") << "8:05:09" << QTime(8, 5, 9);
        QTest::newRow("no seconds") << "23:59" << QTime(23, 59);
        QTest::newRow("afternoon, 12-hour") << "1:30:00 PM" << QTime(13, 30);
        QTest::newRow("noon, 12-hour") << "12:00 PM" << QTime(12, 0);
        QTest::newRow("padded") << "  07:00:00 " << QTime(7, 0);
        QTest::newRow("twenty-five hours") << "25:00:00" << QTime();
        QTest::newRow("sixty minutes") << "10:60:00" << QTime();
        QTest::newRow("empty") << "" << QTime();
        QTest::newRow("words") << "noon" << QTime();
    }

    void timeText()
    {
        QFETCH(QString, text);
        QFETCH(QTime, time);
        QCOMPARE(TScheduler::TimeFromText(text), time);
        // Round-trips only valid times; TimeToText is not exercised on invalid ones.
        if (time.isValid())
            QCOMPARE(TScheduler::TimeFromText(TScheduler::TimeToText(time)), time);
    }

    void fetchUrl()
    {
        Rig rig(at(QStringLiteral("2026-12-14T07:00:00")));
        XmlElement *task = rig.addTask(QStringLiteral("08:00:00"), 0, TScheduler::FetchUrlAction);
        task->setAttribute(QStringLiteral("Url"), QStringLiteral("http://host/a.zip"));
        task->setAttribute(QStringLiteral("FileName"), QStringLiteral("/tmp/dl/a.zip"));
        rig.tick(at(QStringLiteral("2026-12-14T09:00:00")));
        // With only Url and FileName set, the download gets priority 3, count 1, auto-start on and
        // auto-execute off.
        QCOMPARE(rig.added, QStringList{QStringLiteral("http://host/a.zip|/tmp/dl/a.zip|3|1|1|0")});
        // Adding the download is followed by one start pass.
        QCOMPARE(rig.startPasses, 1);
    }

    void speedLimits()
    {
        Rig rig(at(QStringLiteral("2026-12-14T07:00:00")));
        // The four sections whose LimitSpeed key the limit actions switch.
        const QStringList sections{"DownHttp", "DownFtp", "DownNntp", "DownMisc"};
        rig.fire(TScheduler::LimitOnAction);
        // The default passed is the opposite of the expected value, so a missing key fails the
        // check.
        for (const QString &section : sections)
            QVERIFY(rig.options.GetSectionBool(section, QStringLiteral("LimitSpeed"), false));
        rig.fire(TScheduler::LimitOffAction);
        for (const QString &section : sections)
            QVERIFY(!rig.options.GetSectionBool(section, QStringLiteral("LimitSpeed"), true));
    }

    void projects()
    {
        Rig rig(at(QStringLiteral("2026-12-14T07:00:00")));
        // "Site" appears at indexes 0 and 2, so actions by name must reach every match.
        rig.projects = QStringList{"Site", "Other", "Site"};
        using Status = QList<QPair<int, int>>;

        rig.fire(TScheduler::StartProjectAction, QStringLiteral("Project"), QStringLiteral("Site"));
        // Start by name sets status 1 on both matching indexes and starts downloads once.
        QCOMPARE(rig.projectStatus, (Status{{0, 1}, {2, 1}}));
        QCOMPARE(rig.startPasses, 1);

        rig.projectStatus.clear();
        rig.fire(TScheduler::StopProjectAction, QStringLiteral("Project"), QStringLiteral("Other"));
        // Stop by name sets status 4.
        QCOMPARE(rig.projectStatus, (Status{{1, 4}}));
        rig.projectStatus.clear();
        rig.fire(TScheduler::StopProjectAction, QStringLiteral("Project"), QStringLiteral("site"));
        QCOMPARE(rig.projectStatus, Status{});  // names match with their case

        rig.projectStatus.clear();
        rig.startPasses = 0;
        rig.fire(TScheduler::StartAllProjectsAction);
        QCOMPARE(rig.projectStatus, (Status{{0, 1}, {1, 1}, {2, 1}}));
        QCOMPARE(rig.startPasses, 1);

        rig.projectStatus.clear();
        rig.startPasses = 0;
        rig.fire(TScheduler::StopAllProjectsAction);
        QCOMPARE(rig.projectStatus, (Status{{0, 4}, {1, 4}, {2, 4}}));
        // Stopping every project starts no download pass.
        QCOMPARE(rig.startPasses, 0);
    }

    void closeRunsTheExitAction()
    {
        Rig rig(at(QStringLiteral("2026-12-14T07:00:00")));
        rig.fire(TScheduler::CloseAction);
        QCOMPARE(rig.exits, 1);
    }

    // Downloads of the fake protocol plug-in, loaded like any other.
    void downloads()
    {
        // Installs the fake protocol plug-in into a temporary program folder and loads it through
        // TPlugins, as for any plug-in.
        TempProgramFolder home;
        QVERIFY(!installFixturePlugin(home.path(), QStringLiteral("fakeprotocol")).isEmpty());
        FakeSivanoCore core;
        TPlugins plugins(&core);
        TPluginProtocol *protocol = plugins.protocolForScheme(QStringLiteral("fake"));
        QVERIFY(protocol);
        TPluginDownload *first = protocol->CreateDownload(QStringLiteral("fake://a/x.zip"));
        TPluginDownload *second = protocol->CreateDownload(QStringLiteral("fake://b/x.zip"));
        TPluginDownload *other = protocol->CreateDownload(QStringLiteral("fake://c/y.zip"));
        QVERIFY(first && second && other);
        // Different hosts, same file name: first and second share a name, other does not.
        QCOMPARE(second->GetName(), first->GetName());
        // Reads each download's current Status at call time, since the lambda captures by
        // reference.
        auto statuses = [&] { return QList<int>{first->Status, second->Status, other->Status}; };

        Rig rig(at(QStringLiteral("2026-12-14T07:00:00")));
        rig.protocols = {protocol};
        const QString download = QStringLiteral("Download");

        // Two of the same name: the one with the highest index is found.
        rig.fire(TScheduler::PauseDownloadAction, download, first->GetName());
        // Only second, the later of the two same-named downloads, is paused.
        QCOMPARE(statuses(), (QList<int>{dsWaiting, dsPaused, dsWaiting}));
        // Download names match with their case, so the upper-case name finds nothing.
        rig.fire(TScheduler::PauseDownloadAction, download, first->GetName().toUpper());
        QCOMPARE(statuses(), (QList<int>{dsWaiting, dsPaused, dsWaiting}));
        // Starting by name returns second to waiting and adds one start pass.
        rig.fire(TScheduler::StartDownloadAction, download, first->GetName());
        QCOMPARE(statuses(), (QList<int>{dsWaiting, dsWaiting, dsWaiting}));
        QCOMPARE(rig.startPasses, 1);

        rig.fire(TScheduler::PauseAllDownloadsAction);
        QCOMPARE(statuses(), (QList<int>{dsPaused, dsPaused, dsPaused}));
        rig.fire(TScheduler::StartAllDownloadsAction);
        QCOMPARE(statuses(), (QList<int>{dsWaiting, dsWaiting, dsWaiting}));

        // A plug-in that asks to be left alone is.
        protocol->SchedulerSkip = 2;
        // With SchedulerSkip set on the protocol, pausing all leaves its downloads waiting.
        rig.fire(TScheduler::PauseAllDownloadsAction);
        QCOMPARE(statuses(), (QList<int>{dsWaiting, dsWaiting, dsWaiting}));
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because this .cpp file declares a
// Q_OBJECT class.
QTEST_MAIN(TestScheduler)
#include "tst_scheduler.moc"
