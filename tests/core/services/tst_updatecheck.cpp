/*
 * Drives the update check through a replaced host. Each hook records what the check asked, showed,
 * queued or saved, and the direct download hands the notifier to the rig so a test can feed it
 * data, statuses or a complete answer. CheckForUpdate starts one download, and its notifier is
 * reachable as TAutoUpdaterNotifier::Current until the check ends. An answer with version 10 is
 * offered through Ask, and when accepted it is queued as a download followed by a start pass,
 * while 9 counts as nothing new. A usable answer records the day and saves the options. A failed
 * one records nothing and shows a message only for a manual check, visible once events are
 * processed.
 */
#include "common/fakesivanocore.h"
#include "common/pluginfixtures.h"
#include "common/testsupport.h"
#include "contract/plugindownload.h"
#include "contract/records.h"
#include "base/datecodec.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/services/updatecheck.h"
#include "core/strings.h"

#include <QTest>

namespace {

const QDateTime Now(QDate(2026, 12, 14), QTime(18, 0));
// 2026-12-14 18:00 rounds to the next whole day.
const qint64 NowDay = DateCodec::toWholeDays(QDate(2026, 12, 15));
// A marker that a recorded check overwrites, so comparing with it tells whether the check was
// recorded.
constexpr qint64 NeverChecked = 1234;

// The update check's hooks, recording what it does; the "download" keeps
// the notifier as a real one would.
struct Rig
{
    TOptions options;
    bool answerYes = true;
    QStringList asked, shown, added, started;
    int saves = 0, passes = 0;
    TNotifier *held = nullptr;
    bool refuse = false;

    Rig()
    {
        // Auto-execute is on, yet the expected queued setup carries AutoExecute 0.
        options.SetInt(optLastUpdateCheck, NeverChecked);
        options.SetBool(optDownAutoExecute, true);
        // UpdateHost is shared: the rig resets it before filling it and again in its destructor,
        // so one test's hooks do not reach the next.
        TUpdateHost &host = UpdateHost();
        host = TUpdateHost();
        host.Options = &options;
        host.StartDirectDownload = [this](const QString &url, TNotifier *notifier) -> TPluginDownload * {
            started << url;
            // When refusing, no download is made, but the address still counts as started.
            if (refuse)
                return nullptr;
            // The rig keeps the notifier as a download would and deletes it in its destructor; a
            // test starting another check deletes it first.
            held = notifier;
            return reinterpret_cast<TPluginDownload *>(this);  // only tested for null
        };
        host.Ask = [this](const QString &q) { asked << q; return answerYes; };
        host.ShowMessage = [this](const QString &t) { shown << t; };
        host.AddDownloadPrompt = [this](const QString &url, const TDownloadOptions &o) {
            added << QStringLiteral("%1|%2").arg(url).arg(o.AutoExecute);
        };
        host.StartDownloads = [this] { ++passes; };
        host.SaveOptions = [this] { ++saves; };
        host.Now = [] { return Now; };
    }
    ~Rig()
    {
        delete held;
        UpdateHost() = TUpdateHost();
    }
};

QByteArray answer(const QByteArray &version, const QByteArray &url = "https://host/setup-10.bin")
{
    // The root element's name is arbitrary, and the version fragment goes in raw, so a test can
    // give a missing, non-numeric or padded Version.
    return "<?xml version=\"1.0\"?><Anything>" + version + "<Url>" + url + "</Url></Anything>";
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("recorded");

        const QString setup = QStringLiteral("https://host/setup-10.bin|0");
        const QString none;
        const QString nothingNew = Strings::UpdateNoNew;
        const QString failed = Strings::UpdateFailed;
        // A comment of UpdateAnswerCap bytes keeps the answer well-formed and newer but pushes its
        // size past the cap.
        const QByteArray oversized = answer("<Version>10</Version><!--" + QByteArray(UpdateAnswerCap, 'x') + "-->");
        // Columns: answer bytes, manual, the Ask reply, whether Ask is expected, the queued prompt
        // as url|AutoExecute, the message shown and whether the day is recorded.
        QTest::newRow("newer, accepted") << answer("<Version>10</Version>") << false << true << true << setup << none << true;
        QTest::newRow("newer, declined") << answer("<Version>10</Version>") << true << false << true << "" << none << true;
        // A version that is not newer, unreadable or absent still finishes the check and is
        // recorded; only a manual check says there is nothing new.
        QTest::newRow("same, manual") << answer("<Version>9</Version>") << true << true << false << "" << nothingNew << true;
        QTest::newRow("same, automatic") << answer("<Version>9</Version>") << false << true << false << "" << none << true;
        QTest::newRow("version not a number") << answer("<Version>ten</Version>") << true << true << false << "" << nothingNew << true;
        QTest::newRow("no version") << answer("") << true << true << false << "" << nothingNew << true;
        // An answer that cannot be used: the user who asked hears of it,
        // an automatic check stays quiet; nothing is recorded either way.
        QTest::newRow("newer, no address") << answer("<Version>10</Version>", "  ") << true << true << false << "" << failed << false;
        QTest::newRow("not XML, manual") << QByteArray("<html><body>503") << true << true << false << "" << failed << false;
        QTest::newRow("not XML, automatic") << QByteArray("<html><body>503") << false << true << false << "" << none << false;
        QTest::newRow("empty") << QByteArray() << true << true << false << "" << failed << false;
        QTest::newRow("oversized") << oversized << true << true << false << "" << failed << false;
    }

    void answers()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, manual);
        QFETCH(bool, yes);
        QFETCH(bool, asks);
        QFETCH(QString, added);
        QFETCH(QString, said);
        QFETCH(bool, recorded);

        Rig rig;
        rig.answerYes = yes;
        CheckForUpdate(manual);
        // CheckForUpdate must have started a download through the host, leaving its notifier in
        // the rig.
        QVERIFY(rig.held);
        rig.held->OnComplete(data);
        // Shown messages are checked only after processing events, as every test here does before
        // reading them.
        QCoreApplication::processEvents();

        QCOMPARE(rig.asked, asks ? QStringList{Strings::UpdateConfirm} : QStringList());
        QCOMPARE(rig.added, added.isEmpty() ? QStringList() : QStringList{added});
        QCOMPARE(rig.passes, added.isEmpty() ? 0 : 1);
        QCOMPARE(rig.shown, said.isEmpty() ? QStringList() : QStringList{said});
        QCOMPARE(rig.options.GetInt(optLastUpdateCheck), recorded ? NowDay : NeverChecked);
        QCOMPARE(rig.saves, recorded ? 1 : 0);
        // Whatever the answer, the check is over once it has been handled.
        QCOMPARE(TAutoUpdaterNotifier::Current(), nullptr);
    }

    void oneCheckAtATime()
    {
        Rig rig;
        QCOMPARE(rig.started, QStringList());
        // With no address in the settings, the download goes to Strings::UpdateUrl.
        CheckForUpdate(false);
        QCOMPARE(rig.started, QStringList{QString(Strings::UpdateUrl)});
        // A second check, even a manual one, starts nothing while the first is pending.
        CheckForUpdate(true);
        QCOMPARE(rig.started.size(), 1);

        // Once the answer is in, the next check may start; it asks the
        // address the settings now hold.
        rig.held->OnComplete(answer("<Version>9</Version>"));
        rig.options.SetSectionStr(QString::fromLatin1(UpdateSection), QString::fromLatin1(UpdateUrlValue),
                                  QStringLiteral("https://mirror.test/latest.xml"));
        // The rig keeps only one notifier and the next check replaces it, so this one is deleted
        // now.
        delete rig.held;
        rig.held = nullptr;
        CheckForUpdate(true);
        QCOMPARE(rig.started.last(), QStringLiteral("https://mirror.test/latest.xml"));

        // A failed download ends the check too; asked for by hand, it says so
        // once, however many statuses follow.
        rig.held->OnStatus(dsFailed);
        // A second ending status after the failure must add no second message.
        rig.held->OnStatus(dsStopped);
        TNotifier *failed = rig.held;
        // A third download starting shows that the failed check was already over.
        CheckForUpdate(false);
        QCOMPARE(rig.started.size(), 3);
        QVERIFY(rig.held != failed);
        delete failed;
        QCoreApplication::processEvents();
        QCOMPARE(rig.shown, QStringList{Strings::UpdateFailed});
        // An automatic check that fails stays quiet and records nothing.
        rig.held->OnStatus(dsFailed);
        QCoreApplication::processEvents();
        QCOMPARE(rig.shown.size(), 1);
        // Still the day recorded by the first, successful check.
        QCOMPARE(rig.options.GetInt(optLastUpdateCheck), NowDay);

        // No download could be made: the notifier goes and nothing waits.
        delete rig.held;
        rig.held = nullptr;
        rig.refuse = true;
        // A refused download ends the check at once, so the manual check that follows starts too
        // and fails with a second message; both refused attempts count in started, making five.
        CheckForUpdate(false);
        QCOMPARE(TAutoUpdaterNotifier::Current(), nullptr);
        CheckForUpdate(true);
        QCOMPARE(rig.started.size(), 5);
        QCoreApplication::processEvents();
        QCOMPARE(rig.shown, (QStringList{Strings::UpdateFailed, Strings::UpdateFailed}));
    }

    // No size announced: the bytes as they arrive decide.
    void growingAnswerIsRefused()
    {
        Rig rig;
        CheckForUpdate(true);
        // Exactly UpdateAnswerCap bytes are still accepted; one more byte ends the check.
        rig.held->OnData(UpdateAnswerCap);
        QVERIFY(TAutoUpdaterNotifier::Current());
        rig.held->OnData(1);
        QCOMPARE(TAutoUpdaterNotifier::Current(), nullptr);
        // A complete answer after the cut is ignored: nothing is asked and nothing is recorded.
        rig.held->OnComplete(answer("<Version>10</Version>"));
        QCOMPARE(rig.asked, QStringList());
        QCOMPARE(rig.options.GetInt(optLastUpdateCheck), NeverChecked);
        QCoreApplication::processEvents();
        QCOMPARE(rig.shown, QStringList{Strings::UpdateFailed});
    }

    // Through the fake protocol plug-in, whose content is never XML: a
    // broken and an oversized answer leave everything as it was.
    void throughProtocolPlugin_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("broken") << "fake://update.test/latest.xml?size=40" << false;
        // Stopped as soon as its size is known.
        QTest::newRow("announced oversized")
            << QStringLiteral("fake://update.test/latest.xml?size=%1").arg(UpdateAnswerCap + 1) << true;
    }

    void throughProtocolPlugin()
    {
        QFETCH(QString, url);
        QFETCH(bool, stopped);
        TempProgramFolder home;
        // The plug-in goes into the temporary program folder before the fake core and TPlugins are
        // built over it.
        QVERIFY(!installFixturePlugin(home.path(), QStringLiteral("fakeprotocol")).isEmpty());
        FakeSivanoCore core;
        TPlugins plugins(&core);
        Rig rig;
        rig.options.SetSectionStr(QString::fromLatin1(UpdateSection), QString::fromLatin1(UpdateUrlValue), url);
        // A real in-memory download through the plug-ins replaces the rig's; held stays null, so
        // the rig deletes nothing.
        UpdateHost().StartDirectDownload = [&plugins](const QString &address, TNotifier *notifier) {
            return StartInMemoryDownload(&plugins, address, notifier);
        };
        CheckForUpdate(true);
        QVERIFY(TAutoUpdaterNotifier::Current());
        TPluginDownload *download = plugins.FindDownload(url);
        QVERIFY(download);
        // The plug-in runs asynchronously; either final status ends the wait, and the next line
        // tells which one was expected.
        QTRY_VERIFY(download->Status == dsDone || download->Status == dsStopped);
        QCOMPARE(int(download->Status), stopped ? int(dsStopped) : int(dsDone));
        QCOMPARE(TAutoUpdaterNotifier::Current(), nullptr);
        QCOMPARE(rig.asked, QStringList());
        QTRY_COMPARE(rig.shown, QStringList{Strings::UpdateFailed});
        QCOMPARE(rig.options.GetInt(optLastUpdateCheck), NeverChecked);
        // Downloads made for the check use DirectDownloadMode.
        QCOMPARE(download->Mode, DirectDownloadMode);

        // A scheme no plug-in serves makes no download.
        QCOMPARE(StartInMemoryDownload(&plugins, QStringLiteral("gopher://x/"), nullptr), nullptr);
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
