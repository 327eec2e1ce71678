// The built program on a private X server, driven with real key presses as
// a user at the keyboard would: Preferences stores what its pages changed on
// OK and nothing on Cancel, and the scheduler, categories and filter dialogs
// reach the settings file; the tip of the day comes up at start when it is
// on.
#include "base/xmldocument.h"
#include "common/xvfbserver.h"
#include "core/fosivano.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"
#include "platform/virtualkeys.h"
#include "platform/xcbsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xtest.h>

#include <memory>

namespace {

using VirtualKeys::KeyAlt;
using VirtualKeys::KeyControl;

QByteArray serverDisplay;

constexpr int KeyTab = 0x09;
constexpr int KeyReturn = 0x0D;
constexpr int KeyEscape = 0x1B;
constexpr int KeySpace = 0x20;
constexpr int KeyEnd = 0x23;
constexpr int KeyHome = 0x24;
constexpr int KeyUp = 0x26;
constexpr int KeyRight = 0x27;
constexpr int KeyDown = 0x28;
constexpr int KeyPeriod = 0xBE;

// Presses keys on the X server as a user at the keyboard would; the pauses
// let the program answer each key before the next.
class Keyboard
{
public:
    explicit Keyboard(const QByteArray &display) : m_c(xcb_connect(display.constData(), nullptr)) {}
    ~Keyboard() { xcb_disconnect(m_c); }

    // Modifiers first, released last: chord({KeyAlt}, 'P') is Alt+P.
    void chord(std::initializer_list<int> modifiers, int virtualKey)
    {
        for (const int m : modifiers)
            send(XCB_KEY_PRESS, m);
        send(XCB_KEY_PRESS, virtualKey);
        send(XCB_KEY_RELEASE, virtualKey);
        for (const int m : modifiers)
            send(XCB_KEY_RELEASE, m);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        QTest::qWait(150);
    }
    void tap(int virtualKey, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            chord({}, virtualKey);
    }
    // Lower-case letters, digits and "." only.
    void type(const QString &text)
    {
        for (const QChar c : text)
            tap(c == QLatin1Char('.') ? KeyPeriod : int(c.toUpper().unicode()));
    }
    // A click where the user looks at the program: X then gives it the keyboard.
    void click(int x, int y)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        QTest::qWait(300);
    }

private:
    void send(uint8_t type, int virtualKey)
    {
        const QList<xcb_keycode_t> codes = Xcb::keycodes(m_c, VirtualKeys::keysyms(virtualKey));
        QVERIFY2(!codes.isEmpty(), qPrintable(QString::number(virtualKey, 16)));
        xcb_test_fake_input(m_c, type, codes.first(), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    xcb_connection_t *m_c;
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One run of the built program in its own program folder.
class Program
{
public:
    explicit Program(const QByteArray &options)
    {
        QFile file(Home.filePath(QStringLiteral("Options.xml")));
        if (file.open(QIODevice::WriteOnly))
            file.write("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                       "<MonitorPrompt>0</MonitorPrompt><DropVisible>0</DropVisible><StartMinimized>0</StartMinimized>"
                       "<LastUpdateCheck>99999999</LastUpdateCheck>"
                       + options + "</Options>\n");
        // The English tips, so that only the setting decides whether they show.
        QDir().mkpath(Home.filePath(QStringLiteral("Languages")));
        QFile::copy(QStringLiteral(SIVANO_SOURCE_DIR "/resources/folder/Languages/English_tips.xml"),
                    Home.filePath(QStringLiteral("Languages/English_tips.xml")));
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
        ExchangeBlock block;
        if (block.open())
            block.unlink();
    }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), Home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(serverDisplay));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start();
        if (!m_process.waitForStarted(20000))
            return false;
        qputenv("XDG_RUNTIME_DIR", Runtime.path().toUtf8());
        QDeadlineTimer deadline(30000);
        while (!InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200)) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(100);
        }
        return true;
    }
    bool stop()
    {
        m_process.terminate();
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }

    QString log() const { return QString::fromUtf8(readFile(Home.filePath(QStringLiteral("sivano.log")))); }
    bool opened(const char *form) const { return log().contains(QStringLiteral("] Opened Form %1\n").arg(QLatin1String(form))); }
    bool closed(const char *form) const { return log().contains(QStringLiteral("] Closed Form %1\n").arg(QLatin1String(form))); }
    QString optionsPath() const { return Home.filePath(QStringLiteral("Options.xml")); }
    std::unique_ptr<XmlDocument> options() const
    {
        auto doc = std::make_unique<XmlDocument>();
        if (!doc->loadFromFile(optionsPath()))
            return nullptr;
        return doc;
    }

    QTemporaryDir Home;
    QTemporaryDir Runtime;
    QTemporaryDir Config;

private:
    QProcess m_process;
};

// A section of the settings file: with the plug-ins' sections, or else at
// the top.
const XmlElement *section(const XmlDocument &doc, const char *name)
{
    const XmlElement *plugins = doc.root()->child(QStringLiteral("Plugins"));
    if (const XmlElement *found = plugins ? plugins->child(QLatin1String(name)) : nullptr)
        return found;
    return doc.root()->child(QLatin1String(name));
}

// The values of a list of <Item Value="..."/> children.
QStringList itemValues(const XmlElement *list)
{
    QStringList values;
    for (int i = 0; list && i < list->childCount(); ++i)
        values.append(list->childAt(i)->attribute(QStringLiteral("Value")));
    return values;
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (serverDisplay.isEmpty())
            QSKIP("no Xvfb to show the windows on");
    }

    // Alt+P, a change, then Escape or OK; the connection pages add a news
    // server and a proxy, the banner page a filter through its own dialog.
    void preferencesStoreOnOkOnly()
    {
        Program program("<TipOfTheDay>0</TipOfTheDay><LaunchWindows>0</LaunchWindows><Filtering>-1</Filtering>");
        QVERIFY(program.start());
        Keyboard keys(serverDisplay);
        const QString autostart = program.Config.filePath(QStringLiteral("autostart/sivano.desktop"));

        // Cancel: the tick on "Launch with Windows" is forgotten.
        const QByteArray before = readFile(program.optionsPath());
        keys.click(640, 512);
        keys.chord({KeyAlt}, 'P');
        QTRY_VERIFY_WITH_TIMEOUT(program.opened("TfoOptions"), 10000);
        QTest::qWait(500);
        keys.chord({KeyAlt}, 'L');
        keys.tap(KeyEscape);
        QTRY_VERIFY_WITH_TIMEOUT(program.closed("TfoOptions"), 10000);
        QTest::qWait(300);
        QCOMPARE(readFile(program.optionsPath()), before);
        QVERIFY(!QFile::exists(autostart));

        // OK: stored at once, and the program now starts with the session.
        keys.click(640, 512);
        keys.chord({KeyAlt}, 'P');
        QTRY_COMPARE_WITH_TIMEOUT(program.log().count(QStringLiteral("] Opened Form TfoOptions\n")), 2, 10000);
        keys.chord({KeyAlt}, 'L');
        keys.tap(KeyReturn);
        QTRY_VERIFY_WITH_TIMEOUT(readFile(program.optionsPath()).contains("<LaunchWindows>-1</LaunchWindows>"), 10000);
        {
            const auto doc = program.options();
            QVERIFY(doc);
            QCOMPARE(doc->root()->child(QStringLiteral("LaunchWindows"))->value(), QStringLiteral("-1"));
        }
        QVERIFY(QFile::exists(autostart));

        // Connections / NNTP: a new server with the address typed in.
        keys.click(640, 512);
        keys.chord({KeyAlt}, 'P');
        QTRY_COMPARE_WITH_TIMEOUT(program.log().count(QStringLiteral("] Opened Form TfoOptions\n")), 3, 10000);
        keys.tap(KeyHome);
        keys.tap(KeyDown, 20);
        // From the time-out box, two fields on: the server list's add button.
        keys.chord({KeyAlt}, 'T');
        keys.chord({KeyAlt}, 'T');
        keys.tap(KeyTab, 3);
        keys.tap(KeySpace);
        keys.tap(KeyTab, 3);
        keys.chord({KeyControl}, 'A');
        keys.type(QStringLiteral("news.example.org"));
        keys.tap(KeyReturn);
        QTRY_VERIFY_WITH_TIMEOUT(readFile(program.optionsPath()).contains("news.example.org"), 10000);
        {
            const auto doc = program.options();
            QVERIFY(doc);
            const XmlElement *hosts = section(*doc, "NntpHosts");
            QVERIFY(hosts);
            QCOMPARE(hosts->childCount(), 1);
            QCOMPARE(hosts->childAt(0)->attribute(QStringLiteral("Address")), QStringLiteral("news.example.org"));
            QCOMPARE(hosts->childAt(0)->attribute(QStringLiteral("Port")), QStringLiteral("119"));
        }

        // Proxies / HTTP: a new proxy becomes the current one.
        keys.click(640, 512);
        keys.chord({KeyAlt}, 'P');
        QTRY_COMPARE_WITH_TIMEOUT(program.log().count(QStringLiteral("] Opened Form TfoOptions\n")), 4, 10000);
        keys.tap(KeyEnd);
        keys.tap(KeyUp);
        // Past the page frame and the three buttons: the list, then its add button.
        keys.tap(KeyTab, 6);
        keys.tap(KeySpace);
        keys.tap(KeyReturn);
        QTRY_VERIFY_WITH_TIMEOUT(readFile(program.optionsPath()).contains("Current=\"Proxy"), 10000);
        {
            const auto doc = program.options();
            QVERIFY(doc);
            const XmlElement *proxies = section(*doc, "Proxies");
            const XmlElement *http = proxies ? proxies->child(QStringLiteral("Http")) : nullptr;
            QVERIFY(http);
            QCOMPARE(http->childCount(), 1);
            QCOMPARE(http->childAt(0)->attribute(QStringLiteral("Port")), QStringLiteral("80"));
            QCOMPARE(http->attribute(QStringLiteral("Current")), http->childAt(0)->attribute(QStringLiteral("Name")));
        }

        // Ads Filtering / Banners: "&Add..." asks through the add-filter dialog.
        keys.click(640, 512);
        keys.chord({KeyAlt}, 'P');
        QTRY_COMPARE_WITH_TIMEOUT(program.log().count(QStringLiteral("] Opened Form TfoOptions\n")), 5, 10000);
        keys.tap(KeyHome);
        keys.tap(KeyDown, 14);
        keys.chord({KeyAlt}, 'A');
        QTRY_VERIFY_WITH_TIMEOUT(program.opened("TfoAddFilter"), 10000);
        keys.type(QStringLiteral("adserver"));
        keys.tap(KeyReturn);
        QTRY_VERIFY_WITH_TIMEOUT(program.closed("TfoAddFilter"), 10000);
        keys.click(585, 679);
        keys.tap(KeyReturn);
        QTRY_VERIFY_WITH_TIMEOUT(readFile(program.optionsPath()).contains("adserver"), 10000);
        {
            const auto doc = program.options();
            QVERIFY(doc);
            QCOMPARE(doc->root()->child(QStringLiteral("Filtering"))->value(), QStringLiteral("-1"));
            QCOMPARE(itemValues(section(*doc, "Filters")), QStringList({"adserver"}));
        }

        QVERIFY(!program.opened("TfoTips"));
        QVERIFY(program.stop());
    }

    // The scheduler (Ctrl+E), the categories (History > Categories > Edit)
    // and the filter asked for from the browser: what each one's OK keeps
    // reaches the settings file on the way out.
    void dialogsKeepTheirAnswers()
    {
        Program program("<TipOfTheDay>0</TipOfTheDay>");
        QVERIFY(program.start());
        Keyboard keys(serverDisplay);

        keys.click(640, 512);
        keys.chord({KeyControl}, 'E');
        QTRY_VERIFY_WITH_TIMEOUT(program.opened("TfoScheduler"), 10000);
        keys.chord({KeyAlt}, 'A');
        keys.chord({KeyAlt}, 'O');
        QTRY_VERIFY_WITH_TIMEOUT(program.closed("TfoScheduler"), 10000);

        keys.click(640, 512);
        keys.chord({KeyAlt}, 'H');
        // Up from the top wraps round to "Clear"; once more is "Categories".
        keys.tap(KeyUp, 2);
        keys.tap(KeyRight);
        keys.tap('E');
        QTRY_VERIFY2_WITH_TIMEOUT(program.opened("TfoCategories"), qPrintable(program.log()), 10000);
        keys.chord({KeyAlt}, 'A');
        // The name is asked for in an input box, which logs nothing.
        QTest::qWait(1000);
        keys.type(QStringLiteral("books"));
        keys.tap(KeyReturn);
        // The input box gone, the user comes back to the dialog.
        keys.click(773, 564);
        keys.chord({KeyAlt}, 'O');
        QTRY_VERIFY_WITH_TIMEOUT(program.closed("TfoCategories"), 10000);

        // The browser side asks for a filter from an advertisement's address.
        {
            ExchangeBlock block;
            QVERIFY(block.open());
            block.SetInterceptText(QStringLiteral("!ads.example.com/468x60/b12.gif"));
            block.close();
            qint32 answer = -1;
            QVERIFY(InstanceClient::send(QStringLiteral("Sivano"), TfoSivano::CmdIntercept, 0, &answer, 20000));
        }
        QTRY_VERIFY_WITH_TIMEOUT(program.opened("TfoAddFilter"), 10000);
        QTest::qWait(300);
        keys.tap(KeyReturn);
        QTRY_VERIFY_WITH_TIMEOUT(program.closed("TfoAddFilter"), 10000);

        QVERIFY(program.stop());
        const auto doc = program.options();
        QVERIFY(doc);
        const XmlElement *root = doc->root();
        const XmlElement *tasks = section(*doc, "Scheduler");
        QVERIFY(tasks);
        QCOMPARE(tasks->childCount(), 1);
        QCOMPARE(tasks->childAt(0)->attribute(QStringLiteral("Name")), QStringLiteral("New Task"));
        QCOMPARE(tasks->childAt(0)->attribute(QStringLiteral("Time")), QStringLiteral("12:00:00"));
        const XmlElement *categories = root->child(QStringLiteral("HistoryCats"));
        QVERIFY(categories);
        QCOMPARE(categories->childCount(), 1);
        QCOMPARE(categories->childAt(0)->attribute(QStringLiteral("Name")), QStringLiteral("books"));
        QCOMPARE(categories->childAt(0)->attribute(QStringLiteral("Extensions")), QStringLiteral(".abc,.def,.ghi"));
        QCOMPARE(itemValues(section(*doc, "Filters")), QStringList({"ads.example.com/*x*b*gif"}));
    }

    // With the tip of the day on (the first start's default), a tip comes up
    // over the main window; "&Close" takes it away and the program goes on.
    void tipOfTheDayAtStart()
    {
        Program program{QByteArray()};
        QVERIFY(program.start());
        QTRY_VERIFY_WITH_TIMEOUT(program.opened("TfoTips"), 10000);
        Keyboard keys(serverDisplay);
        keys.chord({KeyAlt}, 'C');
        QTRY_VERIFY_WITH_TIMEOUT(program.closed("TfoTips"), 10000);
        QVERIFY(program.stop());
    }
};

int main(int argc, char **argv)
{
    XvfbServer server;
    serverDisplay = server.display();
    QCoreApplication app(argc, argv);
    TestPreferences test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preferencesprogram.moc"
