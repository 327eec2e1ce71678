// The built program on a private X server, answered through real key
// presses: an address handed over as the browser side does opens the
// add-download dialog, whose OK downloads the file; the same address again
// asks the add-again question, whose "Do nothing" adds nothing.
#include "base/commatext.h"
#include "common/pluginfixtures.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "core/fosivano.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <future>

namespace {

QByteArray serverDisplay;

constexpr int KeyReturn = 0x0D;
constexpr int KeyEnd = 0x23;

} // namespace

class TestAddWindows : public QObject
{
    Q_OBJECT

private slots:
    void addedThroughTheDialogThenAskedAgain()
    {
        if (serverDisplay.isEmpty())
            QSKIP("no Xvfb to show the windows on");
        QTemporaryDir site;
        QByteArray bytes(200 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(42);
        for (char &byte : bytes)
            byte = char(generator.bounded(256));
        {
            QFile file(site.filePath(QStringLiteral("a.bin")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        const QString url = server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/a.bin");

        QTemporaryDir home;
        QTemporaryDir runtime;
        QTemporaryDir config;
        QVERIFY(!installBuiltPlugin(home.path(), QStringLiteral("HttpProtocol.so")).isEmpty());
        const QString downloads = home.filePath(QStringLiteral("dl")) + QLatin1Char('/');
        QDir().mkpath(downloads);
        {
            QFile options(home.filePath(QStringLiteral("Options.xml")));
            QVERIFY(options.open(QIODevice::WriteOnly));
            // The floating drop target stays hidden: without a window manager
            // it would take the keyboard.
            options.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                         "<MonitorPrompt>-1</MonitorPrompt><TipOfTheDay>0</TipOfTheDay>"
                                         "<DropVisible>0</DropVisible><DownloadDir>%1</DownloadDir></Options>\n")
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
        // The browser side hands the address over and waits for the answer,
        // which comes once the user has answered the dialog.
        const auto intercept = [](const QString &text) {
            return std::async(std::launch::async, [text] {
                ExchangeBlock block;
                if (!block.open())
                    return -1;
                block.SetInterceptText(text);
                block.close();
                qint32 answer = -1;
                if (!InstanceClient::send(QStringLiteral("Sivano"), TfoSivano::CmdIntercept, 0, &answer, 60000))
                    return -1;
                return int(answer);
            });
        };
        XKeyboard keyboard(serverDisplay);

        std::future<int> first = intercept(QLatin1Char('#') + url);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] Opened Form TfoAddDownload\n")), 30000);
        QVERIFY2(keyboard.activate(QStringLiteral("Add Download")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(KeyReturn));
        QVERIFY(first.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
        QCOMPARE(first.get(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 60000);
        QFile arrived(downloads + QStringLiteral("a.bin"));
        QVERIFY(arrived.open(QIODevice::ReadOnly));
        QCOMPARE(arrived.readAll(), bytes);

        // Known now: the question comes; "Do nothing" is its last entry.
        // With a referer the text differs, so the repeat guard lets it by.
        std::future<int> second = intercept(QLatin1Char('#') + CommaText::join({server.baseUrl(QStringLiteral("http")), url}));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] Opened Form TfoAddAgain\n")), 30000);
        QVERIFY2(keyboard.activate(QStringLiteral("Download again?")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(KeyEnd));
        QVERIFY(keyboard.tap(KeyReturn));
        QVERIFY(second.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] Closed Form TfoAddAgain\n")), 10000);
        QCOMPARE(log().count(QStringLiteral("] Opened Form TfoAddDownload\n")), 1);
        QCOMPARE(log().count(QStringLiteral("Add Download ") + url), 1);

        program.terminate();
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);
    }
};

int main(int argc, char **argv)
{
    XvfbServer server;
    serverDisplay = server.display();
    QCoreApplication app(argc, argv);
    TestAddWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_addwindows.moc"
