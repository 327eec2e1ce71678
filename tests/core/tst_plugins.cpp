/*
 * Checks the plug-in host TPlugins against fixture shared libraries copied into a temporary
 * program folder, with FakeSivanoCore as the host interface; every test reads back that object's
 * log and options. Each test builds a fresh host through makeHost, which collects the host's own
 * log lines in hostLog. The tests then cover which files and permissions are accepted, teardown
 * order, calls fanned out to every plug-in, scheme lookup, and the fake protocol's scripted
 * downloads. isLoaded asks the dynamic loader whether a library is still mapped, so a test can
 * show that refused or freed plug-ins leave no code in the process.
 */
#include "common/fakesivanocore.h"
#include "common/pluginfixtures.h"
#include "common/testsupport.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "core/plugins.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <dlfcn.h>
#include <memory>

namespace {

// Follows one download and writes down what it hears.
class RecordingNotifier : public TNotifier
{
public:
    // When a flag is given, the destructor sets it to true, so a test can see the moment the
    // download frees its notifier.
    explicit RecordingNotifier(bool *destroyed = nullptr) : m_destroyed(destroyed) {}
    ~RecordingNotifier() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

    // Holds only log, date, size and complete, in arrival order. Status, data and values go to
    // their own fields, so an order check does not depend on how many data steps ran.
    QStringList events;
    QList<quint8> statuses;
    // Stays -1 until OnSize is heard, which tells "no size announced" apart from a size of zero.
    qint64 size = -1;
    qint64 received = 0;
    QByteArray content;
    QHash<QString, QString> values;

    void OnDate(TDateTime Date) override { events << QStringLiteral("date %1").arg(Date); }
    void OnSize(qint64 Size) override { size = Size; events << QStringLiteral("size"); }
    void OnProgress(qint64, qint64) override {}
    // Adds each count instead of keeping the last one, so after a finished download it equals the
    // total bytes delivered.
    void OnData(qint64 Count) override { received += Count; }
    void OnComplete(const QByteArray &Data) override { content = Data; events << QStringLiteral("complete"); }
    void OnStatus(quint8 Status) override { statuses << Status; }
    void OnSetValue(const TShortText &Name, const TShortText &Value) override
    {
        // A later value for the same name replaces the earlier one.
        values.insert(Name.toString(), Value.toString());
    }
    void OnLog(const TShortText &Text) override { events << QStringLiteral("log ") + Text.toString(); }

private:
    bool *m_destroyed;
};

// With RTLD_NOLOAD, dlopen returns a handle only if the library is already mapped, and never loads
// it. The extra reference is dropped at once with dlclose, so the check itself keeps nothing
// alive.
bool isLoaded(const QString &path)
{
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

} // namespace

class TestPlugins : public QObject
{
    Q_OBJECT

private:
    // The host interface outlives every plug-in host a test makes.
    FakeSivanoCore core;
    // Cleared on every makeHost call, so it only ever holds the lines of the latest host.
    QStringList hostLog;

    std::unique_ptr<TPlugins> makeHost()
    {
        hostLog.clear();
        // The log callback's flag argument is ignored; only the text is recorded.
        return std::make_unique<TPlugins>(&core, [this](const QString &text, bool) { hostLog << text; });
    }

private slots:
    // Runs before every test function, so the single shared core never carries log lines or
    // options from one test into the next.
    void init() { core.log.clear(); core.options.clear(); }

    void emptyHost()
    {
        TempProgramFolder home;
        // Round 0 has no Plugins folder and round 1 an empty one. In both, every query must answer
        // zero or null and the fan-out calls must do nothing.
        for (int round = 0; round < 2; ++round) {
            if (round == 1)
                QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Plugins")));
            auto host = makeHost();
            QCOMPARE(host->Count(), 0);
            QCOMPARE(host->Items(0), nullptr);
            QCOMPARE(host->GetActiveCount(), 0);
            QCOMPARE(host->GetPendingCount(), 0);
            QCOMPARE(host->GetSpeed(), qint64(0));
            QVERIFY(!host->OpenUrl(QStringLiteral("tool:x")));
            QCOMPARE(host->GetMaxConnections(QStringLiteral("fake")), 0);
            QCOMPARE(host->FindDownload(QStringLiteral("fake://a/b")), nullptr);
            host->ProcessQueues();
            host->StopAll();
            host->Idle();
        }

        // Without a host interface nothing is loaded at all.
        installFixturePlugin(home.path(), QStringLiteral("fixture_tool"));
        // Even with a valid tool installed, a null host interface gives a count of zero.
        TPlugins none(nullptr, [](const QString &, bool) {});
        QCOMPARE(none.Count(), 0);
    }

    void loadsOnlyWorkingPlugins()
    {
        TempProgramFolder home;
        // Three fixtures that fail to load in different ways. Each path is kept so the test can
        // later prove its library was unmapped.
        const QStringList broken{QStringLiteral("fixture_refuse"), QStringLiteral("fixture_noexport"),
                                 QStringLiteral("fixture_throws")};
        QStringList brokenPaths;
        for (const QString &name : broken)
            brokenPaths << installFixturePlugin(home.path(), name);
        QVERIFY(!installFixturePlugin(home.path(), QStringLiteral("fakeprotocol")).isEmpty());
        QVERIFY(!installFixturePlugin(home.path(), QStringLiteral("fixture_tool")).isEmpty());
        // Only "*.so" files are libraries.
        QVERIFY(!installFixturePlugin(home.path(), QStringLiteral("fixture_tool"), QStringLiteral("tool.so.bak")).isEmpty());

        auto host = makeHost();
        // The .so.bak copy and the three broken fixtures are not counted. Load order follows file
        // names, so fakeprotocol is index 0 and fixture_tool index 1.
        QCOMPARE(host->Count(), 2);
        QCOMPARE(host->Items(0)->Title.toString(), QStringLiteral("Fake Protocol 1.0"));
        QCOMPARE(host->Items(1)->Title.toString(), QStringLiteral("Fixture Tool 1.0"));
        QCOMPARE(host->Items(2), nullptr);
        // protocolAt answers only for protocol plug-ins; index 1 holds the tool, so it gives null.
        QVERIFY(host->protocolAt(0));
        QCOMPARE(host->protocolAt(1), nullptr);
        // The tool's object was created once, so the .so.bak copy never got as far as making one.
        QCOMPARE(core.log.count(QStringLiteral("tool:created")), 1);

        // The refused libraries leave no trace, not even loaded code; the one
        // that threw is logged.
        for (const QString &path : std::as_const(brokenPaths)) {
            QVERIFY(!path.isEmpty());
            QVERIFY2(!isLoaded(path), qPrintable(path));
        }
        // Exactly one such line among the three failures.
        QVERIFY(hostLog.filter(QStringLiteral("broken plug-in")).size() == 1);
    }

    void refusesUnsafeFiles_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("loaded");
        // mode is the octal permission set on the file, link puts a symbolic link into Plugins,
        // and loaded is the expected outcome. 0600 and 0755 have no group or other write bit; 0664
        // gives group write and 0646 gives others write.
        QTest::newRow("private") << 0600 << false << true;
        QTest::newRow("readable") << 0755 << false << true;
        QTest::newRow("group-writable") << 0664 << false << false;
        QTest::newRow("world-writable") << 0646 << false << false;
        QTest::newRow("link") << 0644 << true << false;
    }

    void refusesUnsafeFiles()
    {
        QFETCH(int, mode);
        QFETCH(bool, link);
        QFETCH(bool, loaded);

        TempProgramFolder home;
        QString path;
        if (link) {
            // The target lies outside the program folder. The host only sees the link and must
            // refuse it, whatever the target's mode.
            QTemporaryDir elsewhere;
            const QString target = installFixturePlugin(elsewhere.path(), QStringLiteral("fixture_tool"), QString(), mode);
            QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Plugins"))));
            path = home.filePath(QStringLiteral("Plugins/fixture_tool.so"));
            QVERIFY(QFile::link(target, path));
            auto host = makeHost();
            QCOMPARE(host->Count(), 0);
            return;
        }
        path = installFixturePlugin(home.path(), QStringLiteral("fixture_tool"), QString(), mode);
        QVERIFY(!path.isEmpty());
        // refusalReason is static, so the file check is asserted before any host exists; an empty
        // reason means the file is acceptable.
        QCOMPARE(TPlugins::refusalReason(path).isEmpty(), loaded);
        auto host = makeHost();
        QCOMPARE(host->Count(), loaded ? 1 : 0);
        // Only the two permission rows reach this point refused, and each must produce exactly one
        // log line about the writable file.
        if (!loaded)
            QCOMPARE(hostLog.filter(QStringLiteral("writable by group or others")).size(), 1);
    }

    void freesObjectsBeforeUnloading()
    {
        TempProgramFolder home;
        const QString path = installFixturePlugin(home.path(), QStringLiteral("fixture_tool"));
        const QString fakePath = installFixturePlugin(home.path(), QStringLiteral("fakeprotocol"));
        auto host = makeHost();
        QCOMPARE(host->Count(), 2);
        // Both libraries stay mapped while the host lives.
        QVERIFY(isLoaded(path));
        QVERIFY(isLoaded(fakePath));
        // Destroying the host must free the plug-in objects and unload their libraries.
        host.reset();
        QVERIFY(!isLoaded(fakePath));
        // destroyed before unloaded shows that the tool object is freed while its code is still
        // mapped.
        QCOMPARE(core.log.filter(QStringLiteral("tool:")),
                 (QStringList{QStringLiteral("tool:created"), QStringLiteral("tool:destroyed"), QStringLiteral("tool:unloaded")}));
        // Checked after the log so the order above is proven independently; by now the tool
        // library is gone too.
        QVERIFY(!isLoaded(path));
    }

    void guardedCallsReachEveryPlugin()
    {
        TempProgramFolder home;
        // Named to load first, so its failures come before the other plug-in.
        installFixturePlugin(home.path(), QStringLiteral("fixture_tool"), QStringLiteral("a_tool.so"));
        installFixturePlugin(home.path(), QStringLiteral("fakeprotocol"));
        auto host = makeHost();
        QCOMPARE(host->Count(), 2);
        // a_tool.so sorts before fakeprotocol.so, so the tool loads first and the fake is
        // Items(1).
        TPluginCore *fake = host->Items(1);
        const auto calls = [fake](const char *name) {
            // The fake protocol answers "calls" with how many times the named entry point ran,
            // returned as text.
            return fake->SendMessage(QStringLiteral("calls"), QString::fromLatin1(name)).toString().toInt();
        };

        // With this option set, the tool fails in each of the six calls below. The host must log
        // each failure and still go on to the fake protocol.
        core.options.insert(QStringLiteral("ToolThrows"), QStringLiteral("-1"));
        host->LoadOptions();
        host->SaveOptions();
        host->Idle();
        host->SetLanguage(QStringLiteral("French"));
        // A skin path longer than a short text reaches the plug-ins cut.
        const QString longPath = QStringLiteral("/skins/") + QString(300, QChar(0x00E9));
        // "/skins/" is 7 bytes and each of the 300 characters is 2 bytes in UTF-8, so the path is
        // 607 bytes, far past 255.
        host->SetSkin(longPath);
        host->SendMessage(QStringLiteral("notify"), QStringLiteral("hello"));

        // The tool fails first in each call, yet every broadcast reached the fake exactly once.
        for (const char *name : {"LoadOptions", "SaveOptions", "Idle", "SetLanguage", "SetSkin"})
            QVERIFY2(calls(name) == 1, name);
        QCOMPARE(fake->SendMessage(QStringLiteral("lastlanguage"), QString()).toString(), QStringLiteral("French"));
        const QString skin = fake->SendMessage(QStringLiteral("lastskin"), QString()).toString();
        QVERIFY(longPath.startsWith(skin));
        // The cut may not split a two-byte character, so 254 bytes is accepted as well as 255.
        QVERIFY(skin.toUtf8().size() <= 255 && skin.toUtf8().size() >= 254);
        // Seven lines: creation, plus LoadOptions, SaveOptions, Idle, SetLanguage, SetSkin and
        // SendMessage.
        QCOMPARE(core.log.filter(QStringLiteral("tool:")).size(), 7);  // created and six calls
        // One logged failure for each of the six calls.
        QCOMPARE(hostLog.filter(QStringLiteral("failed in")).size(), 6);
    }

    void openUrlAsksToolPluginsOnly()
    {
        TempProgramFolder home;
        installFixturePlugin(home.path(), QStringLiteral("fakeprotocol"));
        installFixturePlugin(home.path(), QStringLiteral("fixture_tool"));
        auto host = makeHost();
        // Both addresses reach the tool, as the two OpenUrl log lines show. Only the tool: address
        // is accepted; the protocol plug-in serving the fake scheme does not make OpenUrl succeed.
        QVERIFY(host->OpenUrl(QStringLiteral("tool:file.txt")));
        QVERIFY(!host->OpenUrl(QStringLiteral("fake://host/file")));
        QCOMPARE(core.log.filter(QStringLiteral("tool:OpenUrl")).size(), 2);
    }

    void findsProtocolsByScheme()
    {
        TempProgramFolder home;
        installFixturePlugin(home.path(), QStringLiteral("fixture_tool"));
        installFixturePlugin(home.path(), QStringLiteral("fakeprotocol"));
        auto host = makeHost();
        // fakeprotocol is installed second but sorts first, so it is still protocol index 0.
        TPluginProtocol *fake = host->protocolAt(0);
        QVERIFY(fake);

        // Both schemes of the plug-in, the second one included.
        QCOMPARE(host->protocolForScheme(QStringLiteral("fake")), fake);
        // Any scheme the plug-in lists resolves to it, not just the first one.
        QCOMPARE(host->protocolForScheme(QStringLiteral("fakes")), fake);
        QCOMPARE(host->protocolForScheme(QStringLiteral("http")), nullptr);
        // An empty scheme matches no plug-in.
        QCOMPARE(host->protocolForScheme(QString()), nullptr);
        // The fake gives 4 connections for its scheme; a scheme no plug-in serves gives 0.
        QCOMPARE(host->GetMaxConnections(QStringLiteral("fakes")), 4);
        QCOMPARE(host->GetMaxConnections(QStringLiteral("ftp")), 0);

        const QString url = QStringLiteral("fakes://host/file.bin?size=10");
        TPluginDownload *download = fake->CreateDownload(url);
        QVERIFY(download);
        // FindDownload picks the protocol by the address's scheme and asks that plug-in for a
        // download with the same address.
        QCOMPARE(host->FindDownload(url), download);
        // What can be created can be found: the scheme is read the same way
        // everywhere (trimmed, any case); the plug-in matches the address.
        const QString odd = QStringLiteral(" FAKES://host/other");
        TPluginDownload *second = host->protocolForScheme(urlScheme(odd))->CreateDownload(odd);
        QCOMPARE(host->FindDownload(odd), second);
        QCOMPARE(host->FindDownload(QStringLiteral("fakes://host/missing")), nullptr);
        // No scheme means no protocol, hence null; "http" has no plug-in either.
        QCOMPARE(host->FindDownload(QStringLiteral("host/file.bin")), nullptr);
        QCOMPARE(host->FindDownload(QStringLiteral("http://host/file.bin")), nullptr);
    }

    void fakeDownloadEndToEnd()
    {
        TempProgramFolder home;
        installFixturePlugin(home.path(), QStringLiteral("fakeprotocol"));
        auto host = makeHost();
        TPluginProtocol *fake = host->protocolForScheme(QStringLiteral("fake"));
        QVERIFY(fake);
        // The fake reports whatever speed this message sets, and GetSpeed passes it on.
        fake->SendMessage(QStringLiteral("speed"), QStringLiteral("1234"));
        QCOMPARE(host->GetSpeed(), qint64(1234));

        // The query scripts the fake: 100 bytes in 3 chunks, a date, two values given as
        // set=name:value, and a log line. The redirect value keeps its own colons, so only the
        // first colon separates name from value.
        const QString url = QStringLiteral("fake://host/dir/data.bin?size=100&chunks=3&date=45000.5"
                                           "&set=title:Hello&set=redirect:fake://x/y&log=started");
        TPluginDownload *download = fake->CreateDownload(url);
        bool notifierGone = false;
        // The download owns the notifier from here on; notifierGone reports when it is freed.
        auto *notifier = new RecordingNotifier(&notifierGone);
        download->SetNotifier(notifier);
        // SetNotifier also points the notifier's Job back at the download; FreeOnDone relies on
        // this further down.
        QCOMPARE(notifier->Job, download);
        // With KeepInMemory set, OnComplete carries the content; the file is still written to the
        // save path.
        download->KeepInMemory = 1;
        download->SetSavePath(home.path());
        QCOMPARE(download->Status, quint8(dsWaiting));
        // A new download waits for ProcessQueues: it counts as pending, not active.
        QCOMPARE(host->GetPendingCount(), 1);
        QCOMPARE(host->GetActiveCount(), 0);

        host->ProcessQueues();
        // The pass starts the download at once; the data steps then run from the event loop, which
        // QTRY_COMPARE spins until the download is done.
        QCOMPARE(host->GetActiveCount(), 1);
        QTRY_COMPARE(download->Status, quint8(dsDone));
        QCOMPARE(notifier->statuses, (QList<quint8>{dsRunning, dsDone}));
        // The log line arrives before the date, and size is announced before complete.
        QCOMPARE(notifier->events, (QStringList{QStringLiteral("log started"), QStringLiteral("date 45000.5"),
                                                QStringLiteral("size"), QStringLiteral("complete")}));
        QCOMPARE(notifier->size, qint64(100));
        QCOMPARE(notifier->received, qint64(100));
        QCOMPARE(notifier->values.value(QStringLiteral("redirect")), QStringLiteral("fake://x/y"));
        QCOMPARE(notifier->content.size(), 100);
        // The fake fills content with a letter pattern starting at 'a'.
        QCOMPARE(notifier->content.left(3), QByteArray("abc"));
        // The file is named after the last path part of the address, without the query.
        QFile file(home.filePath(QStringLiteral("data.bin")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), notifier->content);
        QCOMPARE(host->GetPendingCount(), 0);
        QCOMPARE(host->GetActiveCount(), 0);

        // Freeing the download takes it out of its plug-in and frees its
        // notifier with it.
        QCOMPARE(fake->SendMessage(QStringLiteral("downloads"), QString()).toString(), QStringLiteral("1"));
        // Free removes the download from its plug-in and deletes its notifier.
        download->Free();
        QVERIFY(notifierGone);
        QCOMPARE(fake->SendMessage(QStringLiteral("downloads"), QString()).toString(), QStringLiteral("0"));
        QCOMPARE(host->FindDownload(url), nullptr);
    }

    void fakeDownloadScripts()
    {
        TempProgramFolder home;
        installFixturePlugin(home.path(), QStringLiteral("fakeprotocol"));
        auto host = makeHost();
        TPluginProtocol *fake = host->protocolForScheme(QStringLiteral("fake"));
        // Two connections: big and failing take them on the first pass, so held has to wait.
        fake->SendMessage(QStringLiteral("maxconnections"), QStringLiteral("2"));

        // Sizes beyond 32 bits pass whole; no content is built for them.
        TPluginDownload *big = fake->CreateDownload(QStringLiteral("fake://h/big?size=5000000000&chunks=2"));
        // No destroyed flag here; these notifiers are simply left to their downloads.
        auto *bigNotifier = new RecordingNotifier;
        big->SetNotifier(bigNotifier);
        // Fails after one of two data steps.
        TPluginDownload *failing = fake->CreateDownload(QStringLiteral("fake://h/bad?size=10&chunks=2&fail=1"));
        auto *failingNotifier = new RecordingNotifier;
        failing->SetNotifier(failingNotifier);
        // Held: moves only when told to; waits for a free connection first.
        const QString heldUrl = QStringLiteral("fake://h/held?size=4&hold=1");
        TPluginDownload *held = fake->CreateDownload(heldUrl);
        auto *heldNotifier = new RecordingNotifier;
        held->SetNotifier(heldNotifier);

        host->ProcessQueues();
        // Both connections are busy, so held is still waiting.
        QCOMPARE(held->Status, quint8(dsWaiting));
        QTRY_COMPARE(big->Status, quint8(dsDone));
        QCOMPARE(bigNotifier->size, Q_INT64_C(5000000000));
        QCOMPARE(big->Received, Q_INT64_C(5000000000));
        QTRY_COMPARE(failing->Status, quint8(dsFailed));
        // fail=1 stops after the first of two chunks, and 10 bytes in 2 chunks gives 5 received.
        QCOMPARE(failingNotifier->received, qint64(5));
        QCOMPARE(failingNotifier->statuses.last(), quint8(dsFailed));

        // The finished downloads freed both connections, so this pass starts held.
        host->ProcessQueues();
        QCOMPARE(held->Status, quint8(dsRunning));
        QTest::qWait(20);
        // After 20 ms of event loop held still has no size; it moves only when given a "step".
        QCOMPARE(heldNotifier->size, qint64(-1));
        // "step" with the address advances that download once and answers "1"; this first step
        // announces the size 4.
        QCOMPARE(host->protocolAt(0)->SendMessage(QStringLiteral("step"), heldUrl).toString(), QStringLiteral("1"));
        QCOMPARE(heldNotifier->size, qint64(4));

        // Pause and resume continue where the script stopped; StopAll stops.
        held->SetStatus(dcPause);
        QCOMPARE(held->Status, quint8(dsPaused));
        // dcQueue puts the download back to waiting, and the next pass runs it again.
        held->SetStatus(dcQueue);
        host->ProcessQueues();
        QCOMPARE(held->Status, quint8(dsRunning));
        host->StopAll();
        QCOMPARE(held->Status, quint8(dsStopped));
        // The pause passes through waiting before running again; StopAll ends it as stopped.
        QCOMPARE(heldNotifier->statuses,
                 (QList<quint8>{dsRunning, dsPaused, dsWaiting, dsRunning, dsStopped}));
        // StopAll reached the plug-in exactly once.
        QCOMPARE(fake->SendMessage(QStringLiteral("calls"), QStringLiteral("StopAll")).toString(), QStringLiteral("1"));
    }

    void downloadFreedInsideCallback()
    {
        // A notifier may free its download from inside a callback (a project
        // dropping a finished download); the plug-in must not touch it after.
        class FreeOnDone : public RecordingNotifier
        {
        public:
            // The base records the status first, because once Free runs this notifier is deleted
            // with the download.
            void OnStatus(quint8 Status) override
            {
                RecordingNotifier::OnStatus(Status);
                if (Status == dsDone)
                    Job->Free();
            }
        };

        TempProgramFolder home;
        installFixturePlugin(home.path(), QStringLiteral("fakeprotocol"));
        auto host = makeHost();
        TPluginProtocol *fake = host->protocolForScheme(QStringLiteral("fake"));
        TPluginDownload *download = fake->CreateDownload(QStringLiteral("fake://h/x?size=3"));
        download->SetNotifier(new FreeOnDone);
        // Started directly with dcStart, without going through the host's queues.
        download->SetStatus(dcStart);
        // The count drops to zero after the callback frees the download. The plug-in must finish
        // that step without touching the download again.
        QTRY_COMPARE(fake->SendMessage(QStringLiteral("downloads"), QString()).toString(), QStringLiteral("0"));
    }
};

QTEST_MAIN(TestPlugins)
#include "tst_plugins.moc"
