// The built program keeps what it knows of its downloads from one session
// to the next: the date a server gave a file and the priority a download
// was added with survive File > Exit and a restart, the properties window
// opened and confirmed after it included; news downloads come back after
// an exit and after a kill, and fetch their articles once the server
// answers.
#include "common/nntptestserver.h"
#include "common/programcopy.h"
#include "common/testfiles.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "base/datecodec.h"
#include "contract/notifier.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int KeyReturn = 0x0D;

const QString MainTitle = QStringLiteral("Sivano");
const QString PropertiesTitle = QStringLiteral("Download Properties");

// File > Exit from the main window's menu; true when the program ended
// with code 0.
bool exitFromMenu(XKeyboard &keyboard, QProcess *running)
{
    if (!keyboard.activate(MainTitle) || !keyboard.openMenu({XKeyboard::AltKey}, 'F') || !keyboard.tap('X'))
        return false;
    return running->waitForFinished(60000) && running->exitStatus() == QProcess::NormalExit && running->exitCode() == 0;
}

// With SIVANO_TEST_PICTURES naming a folder, the window's picture is kept
// there for a person to look at.
void keepPicture(XKeyboard &keyboard, const QString &title, const QString &name)
{
    const QString folder = qEnvironmentVariable("SIVANO_TEST_PICTURES");
    if (folder.isEmpty())
        return;
    if (const WindowId window = keyboard.find(title))
        keyboard.settledPicture(window).save(QDir(folder).filePath(name));
}

// A port of 127.0.0.1 that nobody listens on.
quint16 closedPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

QString newsList() { return QStringLiteral("Downloads_Nntp.xml"); }

} // namespace

class TestSavedLists : public QObject
{
    Q_OBJECT

private slots:
    // A file the server dates is fetched; after File > Exit the list keeps
    // its date and the default priority (100) it was added with. After a
    // restart, its properties window confirmed with OK changes neither:
    // the date was read back, and the priority the window shows as Normal
    // is not turned into Top Most.
    void serverDateAndPriorityOutliveAnExit()
    {
        XvfbServer xvfb;
        if (!xvfb.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!xvfb.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir site;
        QVERIFY(site.isValid());
        const QString file = site.filePath(QStringLiteral("dated.bin"));
        QVERIFY(writeFile(file, QByteArray(4000, 'd')));
        const QDateTime serverDate(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        {
            QFile dated(file);
            QVERIFY(dated.open(QIODevice::ReadWrite) && dated.setFileTime(serverDate, QFileDevice::FileModificationTime));
        }
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        const QString url = server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/dated.bin");
        ProgramCopy program(xvfb.display());
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        QVERIFY(program.writeOptions());
        XKeyboard keyboard(xvfb.display());

        QProcess *running = program.start();
        QVERIFY(running);
        QVERIFY(program.addUrl(url));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 30000);
        QVERIFY2(exitFromMenu(keyboard, running), qPrintable(keyboard.titles() + program.log().right(2000)));
        const QString savedDate = program.savedAttribute(url, QStringLiteral("Date"));
        QCOMPARE(DateCodec::fromText(savedDate, QLocale::c()).toUTC(), serverDate);
        QCOMPARE(program.savedAttribute(url, QStringLiteral("Priority")), QStringLiteral("100"));

        running = program.start();
        QVERIFY(running);
        QVERIFY2(openSelectionProperties(keyboard, PropertiesTitle, false), qPrintable(keyboard.titles() + program.log().right(2000)));
        keepPicture(keyboard, PropertiesTitle, QStringLiteral("properties-after-restart.png"));
        QVERIFY(keyboard.tap(KeyReturn));
        QVERIFY(keyboard.waitForNoWindow(PropertiesTitle));
        keepPicture(keyboard, MainTitle, QStringLiteral("main-after-restart.png"));
        QVERIFY2(exitFromMenu(keyboard, running), qPrintable(keyboard.titles() + program.log().right(2000)));
        QCOMPARE(program.savedAttribute(url, QStringLiteral("Date")), savedDate);
        QCOMPARE(program.savedAttribute(url, QStringLiteral("Priority")), QStringLiteral("100"));
    }

    // News downloads on a server that does not answer yet: one is in the
    // list written at the session's end, one added in the next session is
    // in the start record when the program is killed. Once the server
    // answers, the third session fetches both.
    void newsDownloadsComeBackAfterAnExitAndAKill()
    {
        NntpTestServer news;
        QVERIFY(news.start());
        const quint16 down = closedPort();
        QVERIFY(down > 0);
        ProgramCopy program;
        QVERIFY(program.installPlugin(QStringLiteral("nntp.so")));
        const QString hosts = QStringLiteral("<NntpHosts MaxId=\"1\"><Host Name=\"Later\" Address=\"127.0.0.1\" Port=\"%1\" "
                                             "User=\"\" Pass=\"\" File=\"\" Id=\"1\"/></NntpHosts>");
        QVERIFY(program.writeOptions(hosts.arg(down) + QStringLiteral("<ErrorWait>1</ErrorWait>")));
        const QString text = QStringLiteral("news://Later/comp.lang.test/5");
        const QString binary = QStringLiteral("news://Later/alt.binaries.test/11");

        QProcess *running = program.start();
        QVERIFY(running);
        QVERIFY(program.addUrl(text));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Adding ") + text), 20000);
        QVERIFY(ProgramCopy::stop(running));
        QVERIFY2(!program.savedStatus(text, newsList()).isEmpty(), readFile(program.filePath(newsList())).constData());

        running = program.start();
        QVERIFY(running);
        QVERIFY(program.addUrl(binary));
        // In the list or in the start record, at the latest a second or so
        // after it was added.
        const auto known = [&] {
            return readFile(program.filePath(newsList())).contains(binary.toUtf8())
                   || readFile(program.filePath(QStringLiteral("Downloads_Nntp.starts"))).contains(binary.toUtf8());
        };
        QTRY_VERIFY_WITH_TIMEOUT(known(), 20000);
        ProgramCopy::kill(running);

        // The server answers from now on.
        const QString options = program.filePath(QStringLiteral("Options.xml"));
        QByteArray settings = readFile(options);
        QVERIFY(settings.contains(QStringLiteral("Port=\"%1\"").arg(down).toUtf8()));
        settings.replace(QStringLiteral("Port=\"%1\"").arg(down).toUtf8(), QStringLiteral("Port=\"%1\"").arg(news.port()).toUtf8());
        QVERIFY(writeFile(options, settings));
        running = program.start();
        QVERIFY(running);
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(program.downloads() + QStringLiteral("x.sh"))
                                      && QFile::exists(program.downloads() + QStringLiteral("Hello")),
                                  qPrintable(QDir(program.downloads()).entryList().join(QLatin1Char(' '))
                                             + program.log().right(3000)),
                                  60000);
        QCOMPARE(readFile(program.downloads() + QStringLiteral("x.sh")), news.originalFile(QStringLiteral("hostile.bin")));
        QVERIFY(readFile(program.downloads() + QStringLiteral("Hello")).contains("Hello world"));
        QVERIFY(ProgramCopy::stop(running));
        // Done, both, and the record of starts is in the list.
        QCOMPARE(program.savedStatus(text, newsList()), QString::number(dsDone));
        QCOMPARE(program.savedStatus(binary, newsList()), QString::number(dsDone));
        QVERIFY(!QFile::exists(program.filePath(QStringLiteral("Downloads_Nntp.starts"))));
    }
};

QTEST_MAIN(TestSavedLists)
#include "tst_savedlists.moc"
