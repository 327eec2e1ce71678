/*
 * Qt Test cases for TSchedulerTask: each slot builds a task or an XmlElement, runs SaveToXml or
 * LoadFromXml, and compares the fields or attributes that result. Loading fills each missing
 * attribute with the value a fresh task holds, except Url, which falls to empty. The time is read
 * whatever locale wrote it, and an unreadable time gives the current time plus one line through
 * the optional logging callback. One slot changes the process-wide default locale, so cleanup sets
 * it back to C after every slot.
 */
#include "base/xmldocument.h"
#include "core/services/scheduler.h"
#include "core/services/schedulertask.h"
#include "core/strings.h"

#include <QLocale>
#include <QTest>

namespace {

// Collects attribute names in stored order, so one comparison checks both which attributes were
// written and the order they were written in.
QStringList attributeNames(const XmlElement &element)
{
    QStringList names;
    for (const auto &attribute : element.attributes())
        names.append(attribute.first);
    return names;
}

} // namespace

class TestSchedulerTask : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, so no later slot parses times under a locale that
    // timeFromAnotherLocale left behind.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // A default-constructed task holds the values that missingAttributesGiveTheDefaults expects
    // after a load, except Url, which is DefaultUrl here but empty after loading.
    void newTaskDefaults()
    {
        const TSchedulerTask task;
        QCOMPARE(task.Name, Strings::NewTask);
        QVERIFY(task.Active);
        QCOMPARE(task.Day, 0);
        QCOMPARE(task.Time, QTime(12, 0));
        QCOMPARE(task.Action, 0);
        QCOMPARE(task.Url, QString(TSchedulerTask::DefaultUrl));
        QVERIFY(task.Project.isEmpty() && task.Download.isEmpty() && task.FileName.isEmpty());
    }

    // All nine attributes, always, in their order; booleans as "-1"/"0".
    void roundTrip_data()
    {
        // Active is written as -1 and inactive as 0. The second row has an empty Download, which
        // must still be written as an attribute.
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("activeText");
        QTest::addColumn<QString>("download");
        QTest::newRow("active") << true << "-1" << "setup.exe";
        QTest::newRow("inactive, empty texts written") << false << "0" << "";
    }
    void roundTrip()
    {
        QFETCH(bool, active);
        QFETCH(QString, activeText);
        QFETCH(QString, download);
        TSchedulerTask task;
        task.Name = QStringLiteral("Night");
        task.Active = active;
        task.Day = 7;
        task.Time = QTime(23, 5, 9);
        // StartDownloadAction must save as the number 1, checked below.
        task.Action = TScheduler::StartDownloadAction;
        // A space and an ampersand in the URL must come back unchanged.
        task.Url = QStringLiteral("http://host/a & b.zip");
        task.FileName = QStringLiteral("/tmp/a.zip");
        // A null Project must still produce a Project attribute and read back empty.
        task.Project = QString();
        task.Download = download;
        XmlElement element(QStringLiteral("Task"));
        task.SaveToXml(&element);
        // Nine names in a fixed order, even with an empty Project and, in the second row, an empty
        // Download.
        QCOMPARE(attributeNames(element), QStringList({"Name", "Active", "Day", "Time", "Action", "Url", "FileName",
                                                       "Project", "Download"}));
        QCOMPARE(element.attribute(QStringLiteral("Active")), activeText);
        // Seconds are kept: the time is written as 23:05:09, not 23:05.
        QCOMPARE(element.attribute(QStringLiteral("Time")), QStringLiteral("23:05:09"));
        QCOMPARE(element.attribute(QStringLiteral("Action")), QStringLiteral("1"));

        // A fresh task, so every value compared below has to come from the element.
        TSchedulerTask read;
        read.LoadFromXml(&element);
        QCOMPARE(read.Name, task.Name);
        QCOMPARE(read.Active, active);
        QCOMPARE(read.Day, 7);
        QCOMPARE(read.Time, task.Time);
        QCOMPARE(read.Action, task.Action);
        QCOMPARE(read.Url, task.Url);
        QCOMPARE(read.FileName, task.FileName);
        QCOMPARE(read.Project, QString());
        QCOMPARE(read.Download, download);
    }

    // Only Time is present, and the element's own name plays no part in loading. The fields set to
    // "changed" must be reset, which shows that a load replaces values rather than merging into
    // them.
    void missingAttributesGiveTheDefaults()
    {
        XmlElement element(QStringLiteral("Anything"));
        element.setAttribute(QStringLiteral("Time"), QStringLiteral("06:00:00"));
        TSchedulerTask task;
        task.Name = QStringLiteral("changed");
        task.Url = QStringLiteral("changed");
        task.LoadFromXml(&element);
        QCOMPARE(task.Name, Strings::NewTask);
        QVERIFY(task.Active);
        QCOMPARE(task.Day, 0);
        QCOMPARE(task.Action, 0);
        QCOMPARE(task.Time, QTime(6, 0));
        QVERIFY(task.Url.isEmpty());
        QVERIFY(task.FileName.isEmpty() && task.Project.isEmpty() && task.Download.isEmpty());
    }

    // A task written by a program running under another locale keeps its
    // hour.
    void timeFromAnotherLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("de_DE") << "de_DE";
        QTest::newRow("fr_FR") << "fr_FR";
    }
    // Formats 19:30 in the row's short locale format, restores the C locale, then loads, so
    // LoadFromXml must accept the foreign text while C is the default. The text is the failure
    // message.
    void timeFromAnotherLocale()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        const QString text = QLocale().toString(QTime(19, 30), QLocale::ShortFormat);
        // Reset before loading, so the parse cannot pass merely by using the locale that wrote the
        // text.
        QLocale::setDefault(QLocale::c());
        XmlElement element(QStringLiteral("Task"));
        element.setAttribute(QStringLiteral("Time"), text);
        TSchedulerTask task;
        task.LoadFromXml(&element);
        QVERIFY2(task.Time.hour() == 19 && task.Time.minute() == 30, qPrintable(text));
    }

    // An unparseable Time gives the current time, bracketed by readings taken one second before
    // and one second after. It also gives exactly one log line naming both the task and the bad
    // text.
    void unreadableTimeGivesNowAndALogLine()
    {
        XmlElement element(QStringLiteral("Task"));
        element.setAttribute(QStringLiteral("Name"), QStringLiteral("Backup"));
        element.setAttribute(QStringLiteral("Time"), QStringLiteral("tea time"));
        QStringList log;
        const QTime before = QTime::currentTime().addSecs(-1);
        TSchedulerTask task;
        // The second argument is a logging callback. Capturing log by reference collects every
        // line it emits.
        task.LoadFromXml(&element, [&log](const QString &line) { log.append(line); });
        const QTime after = QTime::currentTime().addSecs(1);
        QVERIFY(task.Time.isValid());
        // Not across midnight.
        if (before < after)
            QVERIFY(task.Time >= before && task.Time <= after);
        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().contains(QStringLiteral("Backup")));
        QVERIFY(log.first().contains(QStringLiteral("tea time")));
    }
};

// QCoreApplication-based main: these checks need no GUI.
QTEST_GUILESS_MAIN(TestSchedulerTask)
#include "tst_schedulertask.moc"
