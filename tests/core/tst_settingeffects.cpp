/*
 * Checks TSettingEffects, which turns option changes into outside effects: an autostart entry,
 * user registry entries, a relaunch marker file, the tray icon and clipboard watching. Rig builds
 * TOptions and the effects together and routes OnApplySetting to Apply, so each setter call takes
 * effect at once. The effects get a host made of lambdas that record tray switches, log lines,
 * prompted downloads and scheduling passes. XDG_CONFIG_HOME points at a temporary folder while a
 * Rig lives, so autostart and registry files land there; the old value comes back when the Rig is
 * destroyed.
 */
#include "common/testsupport.h"
#include "contract/records.h"
#include "core/options.h"
#include "core/settingeffects.h"
#include "platform/autostart.h"
#include "platform/exchangeprefix.h"
#include "platform/userregistry.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Settings wired to their effects, with a private XDG_CONFIG_HOME and
// program folder, and every call out recorded.
struct Rig
{
    TempProgramFolder home;
    QTemporaryDir config;
    // Members are set up in declaration order, so this reads the caller's value before the
    // constructor body replaces it.
    QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    TOptions options;
    std::unique_ptr<TSettingEffects> effects;
    QString lastUrl;
    QStringList logged, added;
    QList<bool> tray;
    int passes = 0;
    // The space in this path exercises quoting in the Exec line.
    QString program = QStringLiteral("/opt/Sivano Files/sivano");

    Rig()
    {
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        TSettingEffectsHost host;
        host.SetTrayActive = [this](bool on) { tray << on; };
        // Only http and https count as addresses some plug-in serves, which is why the gopher row
        // is ignored.
        host.IsSupportedUrl = [](const QString &url) {
            return url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"));
        };
        host.IsMonitoredExtension = [this](const QString &ext) {
            // Reads the option on every call, so a test can set the list after the Rig exists.
            // Entries include the leading dot, and case is ignored.
            return options.GetStr(optMonitorExt).split(QLatin1Char(',')).contains(ext, Qt::CaseInsensitive);
        };
        host.LastUrl = [this] { return lastUrl; };
        host.SetLastUrl = [this](const QString &url) { lastUrl = url; };
        host.Log = [this](const QString &text, bool detail) { logged << text + (detail ? " (detail)" : ""); };
        host.AddDownloadPrompt = [this](const QString &url, const TDownloadOptions &o) {
            // Records each prompt as "address|AutoExecute", the form clipboardTexts compares.
            added << QStringLiteral("%1|%2").arg(url).arg(o.AutoExecute);
        };
        host.StartDownloads = [this] { ++passes; };
        host.ProgramPath = [this] { return program; };
        effects = std::make_unique<TSettingEffects>(&options, host);
        // Without this hook the setters would only store their values.
        options.OnApplySetting = [this](int index, bool value) { effects->Apply(index, value); };
    }
    ~Rig()
    {
        // The effects go first, while the temporary XDG folder is still in force; only then is the
        // old value restored.
        effects.reset();
        qputenv("XDG_CONFIG_HOME", previousConfig);
    }
};

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

} // namespace

class TestSettingEffects : public QObject
{
    Q_OBJECT

private slots:
    void startWithTheSession()
    {
        Rig rig;
        const QString file = rig.config.filePath(QStringLiteral("autostart/sivano.desktop"));
        QCOMPARE(Autostart::fileName(), file);
        rig.options.SetLaunchWindows(true);
        QVERIFY(rig.options.GetBool(optLaunchWindows));
        QString text = readFile(file);
        QVERIFY2(text.startsWith(QLatin1String("[Desktop Entry]\n")), qPrintable(text));
        // The copy runs with a home of its own: it starts with it again.
        const QString home = QDir(qEnvironmentVariable("SIVANO_HOME")).absolutePath();
        // The home is taken as an absolute path, the same form the env argument of the Exec line
        // must carry.
        QVERIFY(!home.isEmpty());
        QVERIFY2(text.contains(QStringLiteral("\nExec=env \"SIVANO_HOME=%1\" \"/opt/Sivano Files/sivano\"\n").arg(home)),
                 qPrintable(text));
        QVERIFY(text.contains(QLatin1String("\nType=Application\n")));
        QVERIFY(text.contains(QLatin1String("\nIcon=sivano\n")));

        rig.options.SetLaunchWindows(false);
        QVERIFY(!QFileInfo::exists(file));
        // Switching off a second time leaves the setting off and raises no error.
        rig.options.SetLaunchWindows(false);  // nothing to remove: no harm
        QVERIFY(!rig.options.GetBool(optLaunchWindows));

        // The installed program, with no home of its own.
        const QByteArray heldHome = qgetenv("SIVANO_HOME");
        // Unset only for this one call and put back straight after, so the rest of the test keeps
        // its home.
        qunsetenv("SIVANO_HOME");
        rig.options.SetLaunchWindows(true);
        qputenv("SIVANO_HOME", heldHome);
        text = readFile(file);
        // Without a home, the Exec line is just the quoted program path.
        QVERIFY2(text.contains(QLatin1String("\nExec=\"/opt/Sivano Files/sivano\"\n")), qPrintable(text));

        // A copy with an exchange prefix (a test, a trial) leaves the
        // user's entry as it is, on and off.
        qputenv(ExchangePrefix::Variable, "trial-");
        // While the variable is set, switching off leaves the earlier text in place, and switching
        // on after the file is removed writes nothing.
        rig.options.SetLaunchWindows(false);
        QCOMPARE(readFile(file), text);
        QFile::remove(file);
        rig.options.SetLaunchWindows(true);
        qunsetenv(ExchangePrefix::Variable);
        QVERIFY(!QFileInfo::exists(file));
    }

    // No character of the program's path may add an argument, a field
    // code or a line to the entry.
    void execQuoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        // Expected values are C++ literals. The path is wrapped in double quotes, and quote,
        // dollar, backtick and backslash each get a backslash. Every backslash is then doubled
        // again, so one quote becomes two backslashes and the quote, and one backslash becomes
        // four. % is doubled so it cannot start a field code, and a line break becomes a backslash
        // and n.
        QTest::newRow("plain") << "/usr/bin/sivano" << "\"/usr/bin/sivano\"";
        QTest::newRow("space") << "/a b/sivano" << "\"/a b/sivano\"";
        QTest::newRow("quote") << "/a\"b/s" << "\"/a\\\\\"b/s\"";
        QTest::newRow("dollar and backtick") << "/$HOME/`x`" << "\"/\\\\$HOME/\\\\`x\\\\`\"";
        QTest::newRow("backslash") << "/a\\b" << "\"/a\\\\\\\\b\"";
        QTest::newRow("field code") << "/100%f" << "\"/100%%f\"";
        QTest::newRow("line break") << "/a\nType=Link" << "\"/a\\nType=Link\"";
    }

    void execQuoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(Autostart::execValue(path), exec);
    }

    void explorerHook()
    {
        Rig rig;
        // NameSpaceHandlerKey gives a scheme's key. Another handler's entry is planted first to
        // prove it survives switching off.
        const QString http = TSettingEffects::NameSpaceHandlerKey(QStringLiteral("http"));
        const QString ftp = TSettingEffects::NameSpaceHandlerKey(QStringLiteral("ftp"));
        UserRegistry().setValue(http + QStringLiteral("/Other/CLSID"), QStringLiteral("{other}"));
        rig.options.SetMonitorExplorer(true);
        // Applying the same state again must give the same entries, with no duplicates.
        rig.options.SetMonitorExplorer(true);  // again: the same state
        for (const QString &key : {http, ftp}) {
            UserRegistry registry;
            QCOMPARE(registry.value(key + QStringLiteral("/Sivano/CLSID")).toString(),
                     QString::fromLatin1(TSettingEffects::ExplorerClassId));
            QCOMPARE(registry.value(key + QStringLiteral("/Sivano/Pattern1")).toString(), QStringLiteral("*"));
        }

        rig.options.SetMonitorExplorer(false);
        UserRegistry registry;
        for (const QString &key : {http, ftp}) {
            QVERIFY(!registry.hasValue(key + QStringLiteral("/Sivano/CLSID")));
            QVERIFY(!registry.hasValue(key + QStringLiteral("/Sivano/Pattern1")));
        }
        QCOMPARE(registry.value(http + QStringLiteral("/Other/CLSID")).toString(), QStringLiteral("{other}"));
        // The registry file sits under the Rig's XDG folder, so these writes stay in the temporary
        // folder.
        QVERIFY(UserRegistry::fileName().startsWith(rig.config.path()));
    }

    void netscapeHook()
    {
        Rig rig;
        const QString key = TSettingEffects::AutomationProtocolsKey();
        const QString http = key + QStringLiteral("/http");
        const QString ftp = key + QStringLiteral("/ftp");
        const QString ours = QString::fromLatin1(TSettingEffects::NetscapeAutomation);
        rig.options.SetMonitorNetscape(true);
        QCOMPARE(UserRegistry().value(http).toString(), ours);
        QCOMPARE(UserRegistry().value(ftp).toString(), ours);

        // Another program took "http" meanwhile: switching off leaves it.
        UserRegistry().setValue(http, QStringLiteral("Other.Handler"));
        // A value is cleared only while it still holds the program's own handler. ftp is emptied
        // but kept, and http belongs to the other program now, so it is left alone.
        rig.options.SetMonitorNetscape(false);
        UserRegistry registry;
        QCOMPARE(registry.value(http).toString(), QStringLiteral("Other.Handler"));
        QVERIFY(registry.hasValue(ftp));
        QCOMPARE(registry.value(ftp).toString(), QString());
    }

    void trayIcon()
    {
        Rig rig;
        rig.options.SetMinimizeTray(false);
        rig.options.SetMinimizeTray(true);
        // Each setter call passes its value to SetTrayActive, in order.
        QCOMPARE(rig.tray, (QList<bool>{false, true}));
    }

    void relaunchMarker()
    {
        Rig rig;
        const QString marker = rig.home.filePath(QStringLiteral("relaunch.dat"));
        QVERIFY(!rig.options.GetRelaunch());
        rig.options.SetRelaunch(true);
        QVERIFY(rig.options.GetRelaunch());
        // Switching on creates an empty marker in the program folder.
        QCOMPARE(QFileInfo(marker).size(), 0);
        {
            QFile file(marker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        // Switching on with a marker already present keeps its content.
        rig.options.SetRelaunch(true);
        QCOMPARE(readFile(marker), QStringLiteral("kept"));
        rig.options.SetRelaunch(false);
        QVERIFY(!QFileInfo::exists(marker));
        QVERIFY(!rig.options.GetRelaunch());
    }

    // Each case: the texts copied in turn and what was added.
    void clipboardTexts_data()
    {
        QTest::addColumn<QStringList>("copied");
        QTest::addColumn<QStringList>("added");
        // "|1" because optDownAutoExecute is set in every row.
        QTest::newRow("monitored") << QStringList{"http://host/files/a.zip"} << QStringList{"http://host/files/a.zip|1"};
        // A text equal to the last address is not added again.
        QTest::newRow("same twice") << QStringList{"http://host/a.zip", "http://host/a.zip"}
                                    << QStringList{"http://host/a.zip|1"};
        QTest::newRow("extension in capitals") << QStringList{"http://host/A.ZIP"} << QStringList{"http://host/A.ZIP|1"};
        QTest::newRow("not monitored") << QStringList{"http://host/notes.txt"} << QStringList{};
        QTest::newRow("no extension") << QStringList{"http://host/dir/"} << QStringList{};
        QTest::newRow("scheme no plug-in serves") << QStringList{"gopher://host/a.zip"} << QStringList{};
        QTest::newRow("plain text") << QStringList{"see a.zip"} << QStringList{};
        // An .exe address is added with AutoExecute 0 even though the option is on.
        QTest::newRow("program is never opened on its own")
            << QStringList{"http://host/setup.exe"} << QStringList{"http://host/setup.exe|0"};
        QTest::newRow("too long for an address")
            << QStringList{"http://host/" + QString(TSettingEffects::ClipboardTextCap, QLatin1Char('a')) + ".zip"}
            << QStringList{};
    }

    void clipboardTexts()
    {
        QFETCH(QStringList, copied);
        QFETCH(QStringList, added);
        Rig rig;
        rig.options.SetStr(optMonitorExt, QStringLiteral(".zip,.exe"));
        rig.options.SetBool(optDownAutoExecute, true);
        for (const QString &text : copied)
            rig.effects->ClipboardChanged(text);
        QCOMPARE(rig.added, added);
        // Each addition brings exactly one StartDownloads pass and one log line.
        QCOMPARE(rig.passes, int(added.size()));
        QCOMPARE(rig.logged.size(), added.size());
        if (!added.isEmpty()) {
            QCOMPARE(rig.logged.first(), QStringLiteral("From Clipboard ") + copied.first() + " (detail)");
            // lastUrl keeps the last copied text, so in the "same twice" row it equals the first
            // text as well.
            QCOMPARE(rig.lastUrl, copied.last());
        }
    }

    // The real clipboard of the offscreen platform.
    void clipboardWatcher()
    {
        Rig rig;
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Starts watching the application clipboard; switching off below stops it.
        rig.options.SetMonitorClipboard(true);
        QVERIFY(rig.effects->clipboardWatched());
        clipboard->setText(QStringLiteral("http://host/one.zip"));
        // The change signal arrives through the event loop, hence QTRY_COMPARE. The flag is 0
        // because auto-execute is not switched on in this test.
        QTRY_COMPARE(rig.added, QStringList{QStringLiteral("http://host/one.zip|0")});

        rig.options.SetMonitorClipboard(false);
        QVERIFY(!rig.effects->clipboardWatched());
        clipboard->setText(QStringLiteral("http://host/two.zip"));
        // Gives a late signal 50 ms to arrive before checking that nothing more was added.
        QTest::qWait(50);
        QCOMPARE(rig.added.size(), 1);
    }
};

QTEST_MAIN(TestSettingEffects)
#include "tst_settingeffects.moc"
