// The built program on a private X server, driven from the keyboard: the
// main window's commands act on the download a browser handed over.
#include "common/programcopy.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int KeyDelete = 0x2E;

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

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
        QTemporaryDir site;
        QVERIFY(site.isValid());
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        // One byte a second: the download runs for as long as the test.
        const QString url = server.baseUrl(QStringLiteral("http")) + QStringLiteral("/hostile/trickle/1,600");
        ProgramCopy program(xvfb.display());
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        const QString optionsFile = program.filePath(QStringLiteral("Options.xml"));
        QVERIFY(program.writeOptions(QStringLiteral("<ConfDown>0</ConfDown>")));
        QProcess *running = program.start();
        QVERIFY(running);

        // The browser side hands a link over through its "download with"
        // entry (the address has no file extension a click would be taken
        // for); it shows in the HTTP list.
        qint32 taken = 0;
        QVERIFY(program.intercept(QStringLiteral("#\"%1\"").arg(url), &taken));
        QCOMPARE(taken, 1);
        // How many times the download was started: the protocol logs each
        // start.
        const auto started = [&] { return int(program.log().count(QStringLiteral("Start ") + url)); };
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
                                  qPrintable(readFile(optionsFile) + program.log()), 30000);

        QVERIFY(ProgramCopy::stop(running));
        // The deleted download was stopped: it is not fetched on the next run.
        const QString kept = readFile(program.filePath(QStringLiteral("Downloads_Http.xml")));
        QVERIFY2(kept.contains(QStringLiteral("Status=\"4\" Url=\"%1\"").arg(url)), qPrintable(kept));
        QCOMPARE(started(), 2);
    }
};

QTEST_GUILESS_MAIN(TestMainCommands)
#include "tst_maincommands.moc"
