// The built program on a private X server: an address waits on the
// clipboard, the user presses Ctrl+Shift+V in the main window and the file
// arrives from a local web server.

#include "common/pluginfixtures.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QByteArray serverDisplay;

} // namespace

class TestPasteWindow : public QObject
{
    Q_OBJECT

private slots:
    void pastedAddressIsDownloaded()
    {
        if (serverDisplay.isEmpty())
            QSKIP("no Xvfb to show the windows on");
        QTemporaryDir site;
        QByteArray bytes(150 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (char &byte : bytes)
            byte = char(generator.bounded(256));
        {
            QFile file(site.filePath(QStringLiteral("pasted.bin")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        const QString url = server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/pasted.bin");

        QTemporaryDir home;
        QTemporaryDir runtime;
        QTemporaryDir config;
        QVERIFY(!installBuiltPlugin(home.path(), QStringLiteral("HttpProtocol.so")).isEmpty());
        const QString downloads = home.filePath(QStringLiteral("dl")) + QLatin1Char('/');
        QDir().mkpath(downloads);
        {
            QFile options(home.filePath(QStringLiteral("Options.xml")));
            QVERIFY(options.open(QIODevice::WriteOnly));
            // No add-download question, no tip, and the floating drop target
            // stays hidden so that it cannot take the keyboard.
            options.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                         "<MonitorPrompt>0</MonitorPrompt><TipOfTheDay>0</TipOfTheDay>"
                                         "<DropVisible>0</DropVisible><StartMinimized>0</StartMinimized><DisableMentorix>-1</DisableMentorix>"
                                         "<LastUpdateCheck>99999999</LastUpdateCheck>"
                                         "<DownloadDir>%1</DownloadDir></Options>\n")
                              .arg(downloads)
                              .toUtf8());
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(serverDisplay));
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
        const auto log = [&home] {
            QFile f(home.filePath(QStringLiteral("sivano.log")));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };

        // This test program owns the clipboard of the X server and answers
        // the program's request for its text.
        QGuiApplication::clipboard()->setText(QStringLiteral("  ") + url + QStringLiteral("  \n"));
        XKeyboard keyboard(serverDisplay);
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey, XKeyboard::ShiftKey}, 'V'));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("Add Prompt ") + url), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 60000);
        QFile arrived(downloads + QStringLiteral("pasted.bin"));
        QVERIFY(arrived.open(QIODevice::ReadOnly));
        QCOMPARE(arrived.readAll(), bytes);

        program.terminate();
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);
    }
};

int main(int argc, char **argv)
{
    XvfbServer server;
    serverDisplay = server.display();
    // The clipboard this test fills is the X server's own.
    if (!serverDisplay.isEmpty()) {
        qputenv("DISPLAY", serverDisplay);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QGuiApplication app(argc, argv);
    TestPasteWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pastewindow.moc"
