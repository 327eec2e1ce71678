// The built program on a private X server, driven with real key presses:
// File > Exit with the FTP, web and news explorers open keeps what each
// window held (its address history, place and columns, the news group tree
// and the headers of the open group), and the next start finds it; while a
// window is open, its state reaches its file within moments, so a crash
// loses little.
#include "common/nntptestserver.h"
#include "common/programcopy.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "base/xmldocument.h"
#include "core/fosivano.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

QByteArray serverDisplay;

constexpr int KeyReturn = 0x0D;
constexpr int KeyDown = 0x28;
constexpr int KeyF5 = 0x74;

bool toFront(const ProgramCopy &program, XKeyboard &keyboard)
{
    return program.send(TfoSivano::CmdRestore, 0, nullptr, 5000) && keyboard.activate(QStringLiteral("Sivano"));
}

// The settings file of an explorer, read; an empty document when it is not
// there.
std::unique_ptr<XmlDocument> settingsOf(const ProgramCopy &program, const QString &file)
{
    auto doc = std::make_unique<XmlDocument>();
    if (!doc->loadFromFile(program.filePath(file)))
        doc->clear();
    return doc;
}

QStringList historyOf(const ProgramCopy &program, const QString &file)
{
    QStringList items;
    const std::unique_ptr<XmlDocument> doc = settingsOf(program, file);
    const XmlElement *history = doc->root() ? doc->root()->child(QStringLiteral("History")) : nullptr;
    for (const XmlElement *item : history ? history->children() : QList<XmlElement *>())
        items.append(item->attribute(QStringLiteral("Value")));
    return items;
}

bool hasPosition(const ProgramCopy &program, const QString &file)
{
    const std::unique_ptr<XmlDocument> doc = settingsOf(program, file);
    return doc->root() && doc->root()->child(QStringLiteral("Position"));
}

// The lines of the one spool file in folder; -1 without exactly one.
int spoolLines(const QString &folder)
{
    const QStringList spools = QDir(folder).entryList({QStringLiteral("*.hsp")}, QDir::Files);
    QFile headers(QDir(folder).filePath(spools.value(0)));
    if (spools.size() != 1 || !headers.open(QIODevice::ReadOnly))
        return -1;
    return int(headers.readAll().count('\n'));
}

// The connect dialog of an FTP or web explorer (Alt+C), its first box
// filled with address.
bool connectTo(XKeyboard &keyboard, const QString &explorer, const QString &address)
{
    if (!keyboard.activate(explorer) || !keyboard.chord({XKeyboard::AltKey}, 'C'))
        return false;
    const WindowId dialog = keyboard.waitForWindow(QStringLiteral("Connect"));
    return dialog && keyboard.waitForFocus(dialog) && keyboard.type(address) && keyboard.tap(KeyReturn)
        && keyboard.waitForNoWindow(QStringLiteral("Connect"));
}

} // namespace

class TestExplorerState : public QObject
{
    Q_OBJECT

private slots:
    void exitWithExplorersOpenKeepsTheirState()
    {
        if (serverDisplay.isEmpty())
            QSKIP("no Xvfb to show the windows on");
        NntpTestServer news;
        QVERIFY(news.start());
        ProgramCopy program(serverDisplay);
        for (const char *plugin : {"FileRover.so", "WebRover.so", "NewsRover.so", "nntp.so"})
            QVERIFY(program.installPlugin(QString::fromLatin1(plugin)));
        QVERIFY(program.writeOptions(QStringLiteral("<NntpHosts><Host Name=\"local\" Address=\"127.0.0.1\" Port=\"%1\"/></NntpHosts>")
                                         .arg(news.port())));
        // A group chosen in an earlier session, on the news server.
        QFile groups(program.filePath(QStringLiteral("Options_NntpEx.xml")));
        QVERIFY(groups.open(QIODevice::WriteOnly));
        groups.write("<NntpExplorer><History><Item Value=\"news://local/alt.test/\"/></History></NntpExplorer>");
        groups.close();
        QProcess *running = program.start();
        QVERIFY(running);
        XKeyboard keyboard(serverDisplay);

        // FTP (Ctrl+T) and web (Ctrl+H) explorers, each given an address.
        QVERIFY(toFront(program, keyboard));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'T'));
        QVERIFY2(keyboard.waitForWindow(QStringLiteral("FTP Explorer")), qPrintable(keyboard.titles()));
        QVERIFY2(connectTo(keyboard, QStringLiteral("FTP Explorer"), QStringLiteral("127.0.0.1")), qPrintable(keyboard.titles()));
        QVERIFY(toFront(program, keyboard));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'H'));
        QVERIFY2(keyboard.waitForWindow(QStringLiteral("Http Explorer")), qPrintable(keyboard.titles()));
        QVERIFY2(connectTo(keyboard, QStringLiteral("Http Explorer"), QStringLiteral("http://127.0.0.1:9/page.htm")),
                 qPrintable(keyboard.titles()));

        // The news explorer (Ctrl+G) with the group of its tree opened.
        QVERIFY(toFront(program, keyboard));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'G'));
        const WindowId newsWindow = keyboard.activate(QStringLiteral("NNTP Explorer"));
        QVERIFY2(newsWindow, qPrintable(keyboard.titles()));
        const QString spool = program.filePath(QStringLiteral("Spool"));
        // A click in the group tree (left, below its two rows), down to the
        // group node; Ctrl+L shows its spool and F5 fetches its headers.
        const std::optional<WindowInfo> shown = keyboard.info(newsWindow);
        QVERIFY(shown);
        QVERIFY(keyboard.click(shown->frame.left() + 60, shown->frame.center().y()));
        QVERIFY(keyboard.tap(KeyDown, 2));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'L'));
        QVERIFY2(keyboard.waitForWindow(QStringLiteral("alt.test - NNTP Explorer"), 20000), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(KeyF5));
        // The headers once come are kept at once.
        QTRY_COMPARE_WITH_TIMEOUT(spoolLines(spool), 50, 20000);

        // While the windows are open their state reaches the files.
        QTRY_VERIFY_WITH_TIMEOUT(historyOf(program, QStringLiteral("Options_FtpEx.xml")).contains(QStringLiteral("ftp://127.0.0.1/")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(historyOf(program, QStringLiteral("Options_HttpEx.xml")).contains(QStringLiteral("http://127.0.0.1:9/page.htm")),
                                 10000);

        // File > Exit with the three windows open.
        QVERIFY(toFront(program, keyboard));
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'F'));
        QVERIFY(keyboard.tap('X'));
        QVERIFY(running->waitForFinished(30000));
        QCOMPARE(running->exitCode(), 0);

        for (const char *file : {"Options_FtpEx.xml", "Options_HttpEx.xml", "Options_NntpEx.xml"})
            QVERIFY2(hasPosition(program, QString::fromLatin1(file)), file);
        QCOMPARE(historyOf(program, QStringLiteral("Options_NntpEx.xml")), QStringList{QStringLiteral("news://local/alt.test/")});
        // The headers of the open group are in its spool.
        QCOMPARE(spoolLines(spool), 50);

        // The next start offers the addresses again.
        running = program.start();
        QVERIFY(running);
        QVERIFY(toFront(program, keyboard));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'T'));
        QVERIFY(keyboard.waitForWindow(QStringLiteral("FTP Explorer")));
        QVERIFY(ProgramCopy::stop(running));
        QVERIFY(historyOf(program, QStringLiteral("Options_FtpEx.xml")).contains(QStringLiteral("ftp://127.0.0.1/")));
        QVERIFY(historyOf(program, QStringLiteral("Options_HttpEx.xml")).contains(QStringLiteral("http://127.0.0.1:9/page.htm")));
    }
};

int main(int argc, char **argv)
{
    XvfbServer server;
    serverDisplay = server.display();
    QCoreApplication app(argc, argv);
    TestExplorerState test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_explorerstate.moc"
