// The handling of a news server's group-list download that the new-job
// wizard and the news explorer share.

#include "common/fakedownload.h"
#include "common/fakesivanocore.h"

#include "contract/grouplistnotifier.h"

#include <QTest>

namespace {

// Records what would reach the user.
class RecordingListNotifier : public TGroupListNotifier
{
public:
    // The notifier is built for the news group-list events, and the list it writes to is not
    // owned, so it must outlive the notifier; the tests keep it on the stack in the same scope.
    explicit RecordingListNotifier(QStringList *shown)
        : TGroupListNotifier(NotifierEvents::NewsGroupList)
        , m_shown(shown)
    {
    }

protected:
    // The text is "failed:" followed by LinesText(); the reports rows show that as a newline, then
    // each kept line with a newline after it.
    void ListFailed() override { m_shown->append(QStringLiteral("failed:") + LinesText()); }
    // A count that does not parse still arrives here, as 0 (see the "count not a number" row).
    void GroupsDownloaded(qint64 count) override { m_shown->append(QStringLiteral("count:%1").arg(count)); }

private:
    QStringList *m_shown;
};

} // namespace

// Drives TGroupListNotifier::Start against a fake core and checks what the download gets and what
// would reach the user.
class TestGroupListNotifier : public QObject
{
    Q_OBJECT

private slots:
    // Each list action must reach the download as its own "action" value.
    void startsThePausedListDownload_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("value");
        QTest::newRow("refresh") << int(TGroupListNotifier::Refresh) << "list_refresh";
        QTest::newRow("update") << int(TGroupListNotifier::Update) << "list_update";
    }
    void startsThePausedListDownload()
    {
        QFETCH(int, action);
        QFETCH(QString, value);
        FakeSivanoCore core;
        QStringList shown;
        auto *notifier = new RecordingListNotifier(&shown);
        TPluginDownload *job = TGroupListNotifier::Start(&core, QStringLiteral("Local"),
                                                         TGroupListNotifier::TListAction(action), notifier);
        QVERIFY(job);
        // value(0) gives null when the core made no download, so the next compare fails before
        // fake is dereferenced.
        auto *fake = core.directDownloads.value(0);
        QCOMPARE(static_cast<TPluginDownload *>(fake), job);
        QCOMPARE(fake->Url, QStringLiteral("news://Local"));
        QVERIFY(fake->Freezed);
        QCOMPARE(fake->Notifier, static_cast<TNotifier *>(notifier));
        QCOMPARE(fake->Values.value(QStringLiteral("action")), value);
        QCOMPARE(fake->Commands, QList<quint8>{dcStart});
        QCOMPARE(notifier->Events, NotifierEvents::NewsGroupList);

        notifier->StopDownload();
        QCOMPARE(fake->Commands.last(), quint8(dcStop));
    }

    // The core refuses direct downloads, so Start must return null and free the notifier it was
    // handed with new, since no download takes it over.
    void noDownloadFreesTheNotifier()
    {
        FakeSivanoCore core;
        core.refuseDirect = true;
        QStringList shown;
        // Under a sanitizer a leak or a double free shows here.
        QVERIFY(!TGroupListNotifier::Start(&core, QStringLiteral("Local"), TGroupListNotifier::Refresh,
                                           new RecordingListNotifier(&shown)));
    }

    // Each row feeds log lines, an optional value and a final status. On failure only lines whose
    // first character is "=" are kept, trimmed at both ends: " =not first" is dropped, and the tab
    // after "=" stays because it is inside the line.
    void reports_data()
    {
        QTest::addColumn<QStringList>("logs");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("count") << QStringList() << "groupscount" << "1234" << int(dsDone) << QStringList{"count:1234"};
        QTest::newRow("count not a number") << QStringList() << "groupscount" << "12x" << int(dsDone)
                                            << QStringList{"count:0"};
        QTest::newRow("other value") << QStringList() << "minid" << "5" << int(dsRunning) << QStringList();
        QTest::newRow("failure keeps the = lines")
            << QStringList{"=480 Authentication required  ", "connecting", " =not first", "=\t502 refused\r"}
            << "" << "" << int(dsFailed) << QStringList{"failed:\n=480 Authentication required\n=\t502 refused\n"};
        QTest::newRow("failure without lines") << QStringList() << "" << "" << int(dsFailed)
                                               << QStringList{"failed:\n"};
    }
    // The notifier passed to Start is not deleted here; the download it was attached to holds it.
    void reports()
    {
        QFETCH(QStringList, logs);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(int, status);
        QFETCH(QStringList, shown);
        FakeSivanoCore core;
        QStringList got;
        TGroupListNotifier::Start(&core, QStringLiteral("Local"), TGroupListNotifier::Refresh,
                                  new RecordingListNotifier(&got));
        FakeDownload *job = core.directDownloads.value(0);
        QVERIFY(job);
        // Mode is checked before any status so that the later compare proves ReportStatus set it.
        QVERIFY(job->Mode != 1);
        for (const QString &line : logs)
            job->ReportLog(line);
        if (!name.isEmpty())
            job->ReportValue(name, value);
        job->ReportStatus(quint8(status));
        QCOMPARE(job->Mode, 1);  // every status marks the download as the list's
        QCOMPARE(got, shown);
    }

    // A chatty or hostile server cannot fill the memory with log lines.
    void linesAreCapped()
    {
        // Each of the 500 lines is over 300 characters long, so both the line count and the line
        // length are pushed past their caps.
        QStringList shown;
        RecordingListNotifier notifier(&shown);
        for (int i = 0; i < 500; ++i)
            notifier.OnLog(TShortText(QStringLiteral("=line %1 ").arg(i) + QString(300, QLatin1Char('x'))));
        QCOMPARE(notifier.Lines.size(), TGroupListNotifier::MaxLines + 1);
        QCOMPARE(notifier.Lines.first(), QString());
        QVERIFY(notifier.Lines.last().startsWith(QLatin1String("=line 499 ")));
        QVERIFY(notifier.Lines.at(1).startsWith(QLatin1String("=line 300 ")));
        for (const QString &line : std::as_const(notifier.Lines))
            QVERIFY(line.size() <= TGroupListNotifier::MaxLineLength);
    }
};

QTEST_GUILESS_MAIN(TestGroupListNotifier)
#include "tst_grouplistnotifier.moc"
