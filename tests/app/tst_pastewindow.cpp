// The built program on a private X server: an address waits on the
// clipboard, the user presses Ctrl+Shift+V in the main window and the file
// arrives from a local web server.

#include "common/programcopy.h"
#include "common/testfiles.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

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
        const QByteArray bytes = randomBytes(150 * 1024, 7);
        QVERIFY(writeFile(site.filePath(QStringLiteral("pasted.bin")), bytes));
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        const QString url = server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/pasted.bin");

        ProgramCopy program(serverDisplay);
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        QVERIFY(program.writeOptions(QStringLiteral("<DisableMentorix>-1</DisableMentorix>")));
        QProcess *running = program.start();
        QVERIFY(running);
        const auto log = [&program] { return program.log(); };

        // This test program owns the clipboard of the X server and answers
        // the program's request for its text.
        QGuiApplication::clipboard()->setText(QStringLiteral("  ") + url + QStringLiteral("  \n"));
        XKeyboard keyboard(serverDisplay);
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey, XKeyboard::ShiftKey}, 'V'));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("Add Prompt ") + url), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 60000);
        QCOMPARE(readFile(program.downloads() + QStringLiteral("pasted.bin")), bytes);

        QVERIFY(ProgramCopy::stop(running));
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
