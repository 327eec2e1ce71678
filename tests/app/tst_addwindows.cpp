// The built program on a private X server, answered through real key
// presses: an address handed over as the browser side does opens the
// add-download dialog, whose OK downloads the file; the same address again
// asks the add-again question, whose "Do nothing" adds nothing.
#include "base/commatext.h"
#include "common/programcopy.h"
#include "common/testfiles.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"

#include <QCoreApplication>
#include <QProcess>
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
        const QByteArray bytes = randomBytes(200 * 1024, 42);
        QVERIFY(writeFile(site.filePath(QStringLiteral("a.bin")), bytes));
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        const QString url = server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/a.bin");

        ProgramCopy program(serverDisplay);
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        const QString downloads = program.downloads();
        QVERIFY(program.writeOptions(QStringLiteral("<MonitorPrompt>-1</MonitorPrompt>")));
        QProcess *running = program.start();
        QVERIFY(running);

        // The browser side hands the address over and waits for the answer,
        // which comes once the user has answered the dialog.
        const auto intercept = [&program](const QString &text) {
            return std::async(std::launch::async, [&program, text] {
                qint32 answer = -1;
                return program.intercept(text, &answer, 60000) ? int(answer) : -1;
            });
        };
        const auto log = [&program] { return program.log(); };
        XKeyboard keyboard(serverDisplay);

        std::future<int> first = intercept(QLatin1Char('#') + url);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] Opened Form TfoAddDownload\n")), 30000);
        QVERIFY2(keyboard.activate(QStringLiteral("Add Download")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(KeyReturn));
        QVERIFY(first.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
        QCOMPARE(first.get(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 60000);
        QCOMPARE(readFile(downloads + QStringLiteral("a.bin")), bytes);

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

        QVERIFY(ProgramCopy::stop(running));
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
