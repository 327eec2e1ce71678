// The built program on a private X server, driven from the keyboard: the
// main window's commands act on the download a browser handed over.
#include "common/pluginfixtures.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The browser side's intercept command of the instance channel.
constexpr qint32 CmdIntercept = 20;
constexpr qint32 CmdAddUrl = 16;
constexpr int KeyDelete = 0x2E;

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Hands url to the running program as the browser side's "add" command
// does; false when the program did not answer.
bool handOver(const QString &url)
{
    ExchangeBlock block;
    if (!block.open())
        return false;
    block.SetUrl(url);
    block.close();
    return InstanceClient::send(QStringLiteral("Sivano"), CmdAddUrl, 0, nullptr, 20000);
}

// The built program in a program folder of its own on an X server, with
// the HTTP plug-in and settings that ask nothing.
class Program
{
public:
    explicit Program(const QByteArray &display)
    {
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QDir().mkpath(downloads());
    }
    ~Program()
    {
        stop();
        ExchangeBlock block;
        if (block.open())
            block.unlink();
    }
    bool ready() const { return home.isValid() && runtime.isValid() && config.isValid(); }
    QString downloads() const { return home.filePath(QStringLiteral("dl")) + QLatin1Char('/'); }
    QString log() const { return readFile(home.filePath(QStringLiteral("sivano.log"))); }
    QString savedList() const { return readFile(home.filePath(QStringLiteral("Downloads_Http.xml"))); }
    bool writeOptions(const QString &elements) const
    {
        QFile options(home.filePath(QStringLiteral("Options.xml")));
        return options.open(QIODevice::WriteOnly)
               && options.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                               "<MonitorPrompt>0</MonitorPrompt><TipOfTheDay>0</TipOfTheDay>"
                                               "<LastUpdateCheck>99999999</LastUpdateCheck><DropVisible>0</DropVisible>"
                                               "<StartMinimized>0</StartMinimized><DownloadDir>%1</DownloadDir>%2</Options>\n")
                                    .arg(downloads(), elements)
                                    .toUtf8())
                      > 0;
    }
    // Starts the program and waits until it answers on its channel.
    bool start()
    {
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start();
        if (!process.waitForStarted(20000))
            return false;
        return XKeyboard::waitUntil([] { return InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200); });
    }
    // Ends it as a log-out does; true when it ended cleanly.
    bool terminate()
    {
        process.terminate();
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    QTemporaryDir home, runtime, config;
    QProcessEnvironment env;
    QProcess process;
};

} // namespace

class TestMainCommands : public QObject
{
    Q_OBJECT

private slots:
    // Select All and Pause stop the transfer, Start fetches it again, Delete
    // stops it for good, and Save All writes the settings at once.
    void keysDriveTheSelectedDownload()
    {
        XvfbServer xvfb;
        if (!xvfb.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!xvfb.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir site, home, runtime, config;
        QVERIFY(site.isValid() && home.isValid() && runtime.isValid() && config.isValid());
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        // One byte a second: the download runs for as long as the test.
        const QString url = server.baseUrl(QStringLiteral("http")) + QStringLiteral("/hostile/trickle/1,600");
        QVERIFY(!installBuiltPlugin(home.path(), QStringLiteral("HttpProtocol.so")).isEmpty());
        const QString downloads = home.filePath(QStringLiteral("dl")) + QLatin1Char('/');
        QDir().mkpath(downloads);
        const QString optionsFile = home.filePath(QStringLiteral("Options.xml"));
        {
            QFile options(optionsFile);
            QVERIFY(options.open(QIODevice::WriteOnly));
            options.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                         "<MonitorPrompt>0</MonitorPrompt><TipOfTheDay>0</TipOfTheDay>"
                                         "<LastUpdateCheck>99999999</LastUpdateCheck><DropVisible>0</DropVisible><StartMinimized>0</StartMinimized>"
                                         "<ConfDown>0</ConfDown><DownloadDir>%1</DownloadDir></Options>\n")
                              .arg(downloads)
                              .toUtf8());
        }

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xvfb.display()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        program.setProcessEnvironment(env);
        program.setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        QVERIFY(program.waitForStarted(20000));
        auto finish = qScopeGuard([&program] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished();
            }
            ExchangeBlock block;
            if (block.open())
                block.unlink();
        });
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200), 30000);


        // The browser side hands a link over through its "download with"
        // entry (the address has no file extension a click would be taken
        // for); it shows in the HTTP list.
        {
            ExchangeBlock block;
            QVERIFY(block.open());
            block.SetInterceptText(QStringLiteral("#\"%1\"").arg(url));
            block.close();
            qint32 taken = 0;
            QVERIFY(InstanceClient::send(QStringLiteral("Sivano"), CmdIntercept, 0, &taken, 20000));
            QCOMPARE(taken, 1);
        }
        // How many times the download was started: the protocol logs each
        // start.
        const QString logFile = home.filePath(QStringLiteral("sivano.log"));
        const auto started = [&] { return int(readFile(logFile).count(QStringLiteral("Start ") + url)); };
        QTRY_COMPARE_WITH_TIMEOUT(started(), 1, 30000);

        XKeyboard keyboard(xvfb.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        const auto ctrl = [&keyboard](int key) { QVERIFY(keyboard.chord({XKeyboard::ControlKey}, key)); };

        // With Select All, Start leaves the running download alone; after
        // Pause it starts it again.
        ctrl('A');
        ctrl('D');
        QTest::qWait(1000);
        QCOMPARE(started(), 1);
        ctrl('P');
        QTest::qWait(1000);
        QCOMPARE(started(), 1);
        ctrl('D');
        QTRY_COMPARE_WITH_TIMEOUT(started(), 2, 30000);

        // Delete (ConfDown is off: nothing is asked), then Save All.
        ctrl(KeyDelete);
        // The settings file is still the one the program found; Save All
        // rewrites it at once.
        QVERIFY(!readFile(optionsFile).contains(QLatin1String("<SelectedPage>")));
        ctrl('S');
        QTRY_VERIFY2_WITH_TIMEOUT(readFile(optionsFile).contains(QLatin1String("<SelectedPage>")),
                                  qPrintable(readFile(optionsFile) + readFile(logFile)), 30000);

        program.terminate();
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);
        // The deleted download is gone: it is not fetched on the next run.
        const QString kept = readFile(home.filePath(QStringLiteral("Downloads_Http.xml")));
        QVERIFY2(!kept.contains(url), qPrintable(kept));
        QCOMPARE(started(), 2);
    }

    // Delete takes downloads off the list for good, finished and failed
    // alike, leaves the finished file where it is, and frees the name of
    // the failed one for the next download of that file.
    void deletedDownloadsLeaveTheList()
    {
        XvfbServer xvfb;
        if (!xvfb.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!xvfb.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir site;
        QVERIFY(site.isValid());
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        const auto write = [&site](const QString &name, const QByteArray &bytes) {
            QFile file(site.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        QVERIFY(write(QStringLiteral("done.bin"), QByteArray(4000, 'd')));
        const QString done = server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/done.bin");
        // Not there yet: the first try fails.
        const QString later = server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/later.bin");

        Program program(xvfb.display());
        QVERIFY(program.ready());
        QVERIFY(!installBuiltPlugin(program.home.path(), QStringLiteral("HttpProtocol.so")).isEmpty());
        QVERIFY(program.writeOptions(QStringLiteral("<ConfDown>0</ConfDown>")));
        QVERIFY(program.start());
        QVERIFY(handOver(done));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + done), 30000);
        QVERIFY(handOver(later));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("Failed (the server answered 404): ") + later), 30000);

        XKeyboard keyboard(xvfb.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'A'));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, KeyDelete));
        // Save All writes the plug-in's list at once: both are gone.
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'S'));
        QTRY_VERIFY2_WITH_TIMEOUT(!program.savedList().contains(done) && !program.savedList().contains(later),
                                  qPrintable(program.savedList()), 30000);
        QCOMPARE(readFile(program.downloads() + QStringLiteral("done.bin")), QString(4000, QLatin1Char('d')));

        // The file is there now; fetched again, it takes its own name.
        QVERIFY(write(QStringLiteral("later.bin"), QByteArray(3000, 'l')));
        QVERIFY(handOver(later));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + later), 30000);
        QCOMPARE(readFile(program.downloads() + QStringLiteral("later.bin")), QString(3000, QLatin1Char('l')));
        QCOMPARE(QDir(program.downloads()).entryList(QDir::Files),
                 QStringList({QStringLiteral("done.bin"), QStringLiteral("later.bin")}));
        QVERIFY(program.terminate());

        // After a restart only the new download is back.
        QVERIFY(program.start());
        QVERIFY(program.terminate());
        const QString kept = program.savedList();
        QVERIFY2(!kept.contains(done), qPrintable(kept));
        QCOMPARE(kept.count(later), 1);
    }
};

QTEST_GUILESS_MAIN(TestMainCommands)
#include "tst_maincommands.moc"
