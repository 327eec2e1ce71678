// The built program on a private X server, driven from the keyboard and
// the mouse: a GetRight list imported from the File menu becomes downloads
// whose files arrive from a local server, in the download folder whatever
// folder the list names; the HTTP list's downloads exported from the menu
// give the same list back.
#include "common/pluginfixtures.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xtest.h>

#include <cstdlib>

#include <unistd.h>

namespace {

QByteArray serverDisplay;

// Virtual keys the test presses.
constexpr int KeyReturn = 0x0D;
constexpr int KeyEscape = 0x1B;
constexpr int KeyDown = 0x28;

// A left click at a point of the screen, as a user's mouse would make it.
void click(const QByteArray &display, int x, int y)
{
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, qint16(x), qint16(y), 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// Types text a character at a time, as fast as a quick typist: the file
// box's completer follows each key.
bool typeSlowly(XKeyboard &keyboard, const QString &text)
{
    for (QChar c : text) {
        if (!keyboard.type(QString(c)))
            return false;
        QTest::qWait(10);
    }
    return true;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The list's first row in the window as it first opens: 620 x 450,
// centred on the 1280 x 1024 screen, under the menu, tool bar and header.
constexpr int FirstRowY = 396;

} // namespace

class TestListFiles : public QObject
{
    Q_OBJECT

private slots:
    void importedThenExportedFromTheMenu()
    {
        if (serverDisplay.isEmpty())
            QSKIP("no Xvfb to show the windows on");
        QTemporaryDir site;
        const QByteArray first(70 * 1024, 'a');
        const QByteArray second(90 * 1024, 'b');
        QVERIFY(writeAll(site.filePath(QStringLiteral("a.bin")), first));
        QVERIFY(writeAll(site.filePath(QStringLiteral("b.bin")), second));
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        const QString base = server.baseUrl(QStringLiteral("http"));

        // The names typed into the file boxes: a folder of plain characters.
        const QString lists = QDir::tempPath() + QStringLiteral("/sivanolists") + QString::number(::getpid());
        QVERIFY(QDir().mkpath(lists));
        auto removeLists = qScopeGuard([&lists] { QDir(lists).removeRecursively(); });
        const QString in = lists + QStringLiteral("/in.grx");
        QVERIFY(writeAll(in, QStringLiteral("File: /ignored.bin\r\n"
                                            "URL: %1/files/a.bin\r\nFile: ../../../outside/renamed.bin\r\n"
                                            "SourcePageURL: %1/\r\n"
                                            "URL: %1/files/b.bin\r\nFile: b.bin\r\nSourcePageURL: %1/page.html\r\n")
                                 .arg(base)
                                 .toUtf8()));

        QTemporaryDir home;
        QTemporaryDir runtime;
        QTemporaryDir config;
        QVERIFY(!installBuiltPlugin(home.path(), QStringLiteral("HttpProtocol.so")).isEmpty());
        const QString downloads = home.filePath(QStringLiteral("dl")) + QLatin1Char('/');
        QDir().mkpath(downloads);
        // The window in its first place, centred, on the HTTP list without
        // the details panel and without hint windows; the floating drop target stays hidden, as without a window
        // manager it would take the keyboard.
        QVERIFY(writeAll(home.filePath(QStringLiteral("Options.xml")),
                         QStringLiteral("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                        "<MonitorPrompt>0</MonitorPrompt><TipOfTheDay>0</TipOfTheDay>"
                                        "<DropVisible>0</DropVisible><DropVisible>0</DropVisible>"
                                        "<HintNewDownload>0</HintNewDownload><HintDownEnd>0</HintDownEnd>"
                                        "<LastUpdateCheck>99999999</LastUpdateCheck>"
                                        "<SelectedPage>HttpDownloads</SelectedPage><ShowDetails>0</ShowDetails>"
                                        "<DownloadDir>%1</DownloadDir></Options>\n")
                             .arg(downloads)
                             .toUtf8()));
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
        const auto log = [&home] { return QString::fromUtf8(readAll(home.filePath(QStringLiteral("sivano.log")))); };
        QTest::qWait(1000);
        XKeyboard keyboard(serverDisplay);

        // A click in the list makes the window the active one; then File >
        // Import > GetRight File..., the name typed into the box.
        click(serverDisplay, 600, 400);
        QTest::qWait(300);
        QVERIFY(keyboard.chord({XKeyboard::AltKey}, 'F'));
        QTest::qWait(300);
        QVERIFY(keyboard.tap('I'));
        QTest::qWait(300);
        QVERIFY(keyboard.tap('G'));
        QTest::qWait(1500);
        QVERIFY(typeSlowly(keyboard, in));
        QTest::qWait(300);
        QVERIFY(keyboard.tap(KeyReturn));

        const QString a = base + QStringLiteral("/files/a.bin");
        const QString b = base + QStringLiteral("/files/b.bin");
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("] DOWNLOAD: Finished ") + a), qPrintable(log()), 60000);
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("] DOWNLOAD: Finished ") + b), qPrintable(log()), 60000);
        QCOMPARE(readAll(downloads + QStringLiteral("renamed.bin")), first);
        QCOMPARE(readAll(downloads + QStringLiteral("b.bin")), second);
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("outside"))));
        QVERIFY(!QFile::exists(downloads + QStringLiteral("ignored.bin")));
        QCOMPARE(log().count(QStringLiteral("Add Download ")), 2);

        // A click on the first row and Shift+Down select both, then File >
        // Export > GetRight File... and No to opening it.
        click(serverDisplay, 600, FirstRowY);
        QTest::qWait(300);
        QVERIFY(keyboard.chord({XKeyboard::ShiftKey}, KeyDown));
        QTest::qWait(300);
        QVERIFY(keyboard.chord({XKeyboard::AltKey}, 'F'));
        QTest::qWait(300);
        QVERIFY(keyboard.tap('E'));
        QTest::qWait(300);
        QVERIFY(keyboard.tap('G'));
        QTest::qWait(1500);
        const QString out = lists + QStringLiteral("/out.grx");
        QVERIFY(typeSlowly(keyboard, out));
        QTest::qWait(300);
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 20000);
        QTest::qWait(1000);
        QVERIFY(keyboard.tap(KeyEscape));

        const QByteArray expected = QStringLiteral("URL: %1\r\nFile: %2renamed.bin\r\nSourcePageURL: %3/\r\n"
                                                   "URL: %4\r\nFile: %2b.bin\r\nSourcePageURL: %3/page.html\r\n")
                                        .arg(a, downloads, base, b)
                                        .toUtf8();
        QCOMPARE(readAll(out), expected);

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
    TestListFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listfiles.moc"
