// The built program on a private X server, driven with real key presses as
// a user at the keyboard would: Preferences stores what its pages changed on
// OK and nothing on Cancel, and the scheduler, categories, filter and
// pop-up rule dialogs reach the settings file; the tip of the day comes up
// at start when it is on.
#include "base/xmldocument.h"
#include "common/programcopy.h"
#include "common/testfiles.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <memory>

namespace {

constexpr quint32 KeyAlt = XKeyboard::AltKey;
constexpr quint32 KeyControl = XKeyboard::ControlKey;
constexpr quint32 KeyShift = XKeyboard::ShiftKey;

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
constexpr int KeyInsert = 0x2D;
constexpr int KeyMenu = 0x12; // Alt
// Tabs from the Preferences tree to the first key box of the Hotkeys page:
// past the three buttons, the page frame and the box's check box.
constexpr int HotkeyBoxTabs = 6;

// One run of the built program in its own program folder; the tip of the
// day is left to the options each case gives.
class Program : public ProgramCopy
{
public:
    explicit Program(const QByteArray &options)
        : ProgramCopy(serverDisplay)
    {
        writeOwnOptions(QStringLiteral("<UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                       "<MonitorPrompt>0</MonitorPrompt><DropVisible>0</DropVisible><StartMinimized>0</StartMinimized>"
                                       "<LastUpdateCheck>99999999</LastUpdateCheck>")
                        + QString::fromUtf8(options));
        // The English tips, so that only the setting decides whether they show.
        copyFromBuild(QStringLiteral("Languages/English_tips.xml"));
    }

    bool opened(const char *form) const { return log().contains(QStringLiteral("] Opened Form %1\n").arg(QLatin1String(form))); }
    bool closed(const char *form) const { return log().contains(QStringLiteral("] Closed Form %1\n").arg(QLatin1String(form))); }
    QString optionsPath() const { return filePath(QStringLiteral("Options.xml")); }
    std::unique_ptr<XmlDocument> options() const
    {
        auto doc = std::make_unique<XmlDocument>();
        if (!doc->loadFromFile(optionsPath()))
            return nullptr;
        return doc;
    }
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
        // Two news servers and two proxies stored: the lists show the last
        // stored first and OK stores them as shown.
        Program program("<TipOfTheDay>0</TipOfTheDay><LaunchWindows>0</LaunchWindows><Filtering>-1</Filtering>"
                        "<Plugins><NntpHosts MaxId=\"2\"><Host Name=\"A\" Address=\"a.example\" Port=\"119\" Id=\"1\"/>"
                        "<Host Name=\"B\" Address=\"b.example\" Port=\"119\" Id=\"2\"/></NntpHosts>"
                        "<Proxies><Http Current=\"PA\"><Proxy Name=\"PA\" Host=\"pa.example\" Port=\"8080\"/>"
                        "<Proxy Name=\"PB\" Host=\"pb.example\" Port=\"3128\"/></Http></Proxies></Plugins>");
        QVERIFY(program.start());
        XKeyboard keys(serverDisplay);
        const WindowId main = keys.activate(QStringLiteral("Sivano"));
        QVERIFY2(main, qPrintable(keys.titles()));
        const QString autostart = program.config() + QStringLiteral("/autostart/sivano.desktop");
        // Alt+P from the main window, and the keyboard on Preferences once it shows.
        const auto openPreferences = [&](int times) {
            if (!keys.activate(main) || !keys.chord({KeyAlt}, 'P'))
                return false;
            if (!XKeyboard::waitUntil(
                    [&] { return program.log().count(QStringLiteral("] Opened Form TfoOptions\n")) == times; }))
                return false;
            return keys.activate(QStringLiteral("Preferences")) != 0;
        };
        // Alt+L ticks "Launch when I log in"; the box stays down a moment
        // before it takes the tick, and an Escape or Return meanwhile would
        // go to it or past it.
        const auto tickLaunch = [&] {
            const WindowId preferences = keys.find(QStringLiteral("Preferences"));
            const QImage before = keys.settledPicture(preferences);
            return !before.isNull() && keys.chord({KeyAlt}, 'L') && !keys.changedPicture(preferences, before).isNull();
        };

        // Cancel: the tick on "Launch when I log in" is forgotten.
        const QByteArray before = readFile(program.optionsPath());
        QVERIFY2(openPreferences(1), qPrintable(keys.titles() + program.log()));
        QVERIFY(tickLaunch());
        QVERIFY(keys.tap(KeyEscape));
        QTRY_VERIFY_WITH_TIMEOUT(program.closed("TfoOptions"), 10000);
        QCOMPARE(readFile(program.optionsPath()), before);
        QVERIFY(!QFile::exists(autostart));

        // OK: stored at once.
        QVERIFY2(openPreferences(2), qPrintable(keys.titles() + program.log()));
        QVERIFY(tickLaunch());
        QVERIFY(keys.tap(KeyReturn));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(program.optionsPath()).contains("<LaunchWindows>-1</LaunchWindows>"), 10000);
        {
            const auto doc = program.options();
            QVERIFY(doc);
            QCOMPARE(doc->root()->child(QStringLiteral("LaunchWindows"))->value(), QStringLiteral("-1"));
        }
        // The copy runs under an exchange prefix of its own: it is not the
        // user's program, so the setting is kept but no entry is written.
        QTest::qWait(500);
        QVERIFY(!QFile::exists(autostart));

        // Connections / NNTP: a new server with the address typed in.
        QVERIFY2(openPreferences(3), qPrintable(keys.titles() + program.log()));
        QVERIFY(keys.tap(KeyHome));
        QVERIFY(keys.tap(KeyDown, 20));
        // From the time-out box, two fields on: the server list's add button.
        QVERIFY(keys.chord({KeyAlt}, 'T'));
        QVERIFY(keys.chord({KeyAlt}, 'T'));
        QVERIFY(keys.tap(KeyTab, 3));
        QVERIFY(keys.tap(KeySpace));
        QVERIFY(keys.tap(KeyTab, 3));
        QVERIFY(keys.chord({KeyControl}, 'A'));
        QVERIFY(keys.type(QStringLiteral("news.example.org")));
        QVERIFY(keys.tap(KeyReturn));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(program.optionsPath()).contains("news.example.org"), 10000);
        {
            const auto doc = program.options();
            QVERIFY(doc);
            const XmlElement *hosts = section(*doc, "NntpHosts");
            QVERIFY(hosts);
            // Stored A, B; the OK before stored them as shown, B, A; this
            // one shows and stores A, B again.
            QCOMPARE(hosts->childCount(), 3);
            QCOMPARE(hosts->childAt(0)->attribute(QStringLiteral("Name")), QStringLiteral("A"));
            QCOMPARE(hosts->childAt(1)->attribute(QStringLiteral("Name")), QStringLiteral("B"));
            QCOMPARE(hosts->childAt(2)->attribute(QStringLiteral("Address")), QStringLiteral("news.example.org"));
            QCOMPARE(hosts->childAt(2)->attribute(QStringLiteral("Port")), QStringLiteral("119"));
        }

        // Proxies / HTTP: a new proxy becomes the current one.
        QVERIFY2(openPreferences(4), qPrintable(keys.titles() + program.log()));
        QVERIFY(keys.tap(KeyEnd));
        QVERIFY(keys.tap(KeyUp));
        // Past the page frame and the three buttons: the list, then its add button.
        QVERIFY(keys.tap(KeyTab, 6));
        QVERIFY(keys.tap(KeySpace));
        QVERIFY(keys.tap(KeyReturn));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(program.optionsPath()).contains("Current=\"Proxy"), 10000);
        {
            const auto doc = program.options();
            QVERIFY(doc);
            const XmlElement *proxies = section(*doc, "Proxies");
            const XmlElement *http = proxies ? proxies->child(QStringLiteral("Http")) : nullptr;
            QVERIFY(http);
            // The fourth OK: turned over four times, and the new proxy last.
            QCOMPARE(http->childCount(), 3);
            QCOMPARE(http->childAt(0)->attribute(QStringLiteral("Name")), QStringLiteral("PB"));
            QCOMPARE(http->childAt(1)->attribute(QStringLiteral("Name")), QStringLiteral("PA"));
            QCOMPARE(http->childAt(2)->attribute(QStringLiteral("Port")), QStringLiteral("80"));
            QCOMPARE(http->attribute(QStringLiteral("Current")), http->childAt(2)->attribute(QStringLiteral("Name")));
        }

        // Ads Filtering / Banners: "&Add..." asks through the add-filter dialog.
        QVERIFY2(openPreferences(5), qPrintable(keys.titles() + program.log()));
        QVERIFY(keys.tap(KeyHome));
        QVERIFY(keys.tap(KeyDown, 14));
        QVERIFY(keys.chord({KeyAlt}, 'A'));
        QTRY_VERIFY_WITH_TIMEOUT(program.opened("TfoAddFilter"), 10000);
        QVERIFY(keys.activate(QStringLiteral("Add Filter")));
        QVERIFY(keys.type(QStringLiteral("adserver")));
        QVERIFY(keys.tap(KeyReturn));
        QTRY_VERIFY_WITH_TIMEOUT(program.closed("TfoAddFilter"), 10000);
        // Back in Preferences, a click away from the add button, whose
        // Return would ask for another filter.
        QVERIFY(keys.activate(QStringLiteral("Preferences")));
        QVERIFY(keys.click(585, 679));
        QVERIFY(keys.tap(KeyReturn));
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
        XKeyboard keys(serverDisplay);
        const WindowId main = keys.activate(QStringLiteral("Sivano"));
        QVERIFY2(main, qPrintable(keys.titles()));

        QVERIFY(keys.chord({KeyControl}, 'E'));
        QTRY_VERIFY_WITH_TIMEOUT(program.opened("TfoScheduler"), 10000);
        QVERIFY(keys.activate(QStringLiteral("Scheduler")));
        QVERIFY(keys.chord({KeyAlt}, 'A'));
        QVERIFY(keys.chord({KeyAlt}, 'O'));
        QTRY_VERIFY_WITH_TIMEOUT(program.closed("TfoScheduler"), 10000);

        QVERIFY(keys.activate(main));
        QVERIFY(keys.openMenu({KeyAlt}, 'H'));
        // Up from the top wraps round to "Clear"; once more is "Categories".
        QVERIFY(keys.tap(KeyUp, 2));
        QVERIFY(keys.openMenu({}, KeyRight));
        QVERIFY(keys.tap('E'));
        QTRY_VERIFY2_WITH_TIMEOUT(program.opened("TfoCategories"), qPrintable(program.log()), 10000);
        QVERIFY(keys.activate(QStringLiteral("Edit Categories")));
        QVERIFY(keys.chord({KeyAlt}, 'A'));
        // The name is asked for in an input box, which logs nothing.
        QVERIFY2(keys.activate(QStringLiteral("Name")), qPrintable(keys.titles()));
        QVERIFY(keys.type(QStringLiteral("books")));
        QVERIFY(keys.tap(KeyReturn));
        QVERIFY(keys.waitForNoWindow(QStringLiteral("Name")));
        // The input box gone, the user comes back to the dialog.
        QVERIFY(keys.activate(QStringLiteral("Edit Categories")));
        QVERIFY(keys.chord({KeyAlt}, 'O'));
        QTRY_VERIFY_WITH_TIMEOUT(program.closed("TfoCategories"), 10000);

        // The browser side asks for a filter from an advertisement's address.
        QVERIFY(program.intercept(QStringLiteral("!ads.example.com/468x60/b12.gif")));
        QTRY_VERIFY_WITH_TIMEOUT(program.opened("TfoAddFilter"), 10000);
        QVERIFY(keys.activate(QStringLiteral("Add Filter")));
        QVERIFY(keys.tap(KeyReturn));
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

    // The pop-up killer's system-wide hot key, Ctrl+Shift+Alt+P, asks for a
    // window title to close from now on; the rule is kept on the way out.
    // Without stored hot keys (a first start) the default one is live too.
    void addPopupRuleFromTheHotKey_data()
    {
        QTest::addColumn<QByteArray>("shortcuts");
        QTest::newRow("stored") << QByteArray("<Shortcuts><PopupAdd Active=\"-1\" Value=\"Ctrl+Shift+Alt+P\"/></Shortcuts>");
        QTest::newRow("defaults") << QByteArray();
    }
    void addPopupRuleFromTheHotKey()
    {
        QFETCH(QByteArray, shortcuts);
        Program program("<TipOfTheDay>0</TipOfTheDay>" + shortcuts);
        QVERIFY(program.start());
        XKeyboard keys(serverDisplay);
        QVERIFY(keys.holdChord({KeyControl, KeyShift, KeyAlt}, 'P', [&] { return program.opened("TfoAddPopup"); }));
        QVERIFY(keys.activate(QStringLiteral("Add Popup Rule")));
        // From the list of open windows to the title box.
        QVERIFY(keys.tap(KeyTab));
        QVERIFY(keys.type(QStringLiteral("casino")));
        QVERIFY(keys.tap(KeyReturn));
        QTRY_VERIFY_WITH_TIMEOUT(program.closed("TfoAddPopup"), 10000);
        QVERIFY(program.stop());
        const auto doc = program.options();
        QVERIFY(doc);
        const XmlElement *popups = doc->root()->child(QStringLiteral("Popups"));
        QVERIFY(popups);
        const QStringList titles = itemValues(popups->child(QStringLiteral("Titles")));
        QVERIFY2(titles.contains(QStringLiteral("casino")), qPrintable(titles.join(QLatin1Char('|'))));
    }

    // The quick-download hot key, the default one on a first start or one
    // set on the Hotkeys page, asks for an address from any program.
    void quickDownloadFromTheHotKey_data()
    {
        QTest::addColumn<QByteArray>("shortcuts");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::newRow("default") << QByteArray() << KeyInsert << true;
        QTest::newRow("set") << QByteArray("<Shortcuts><DownAdd Active=\"-1\" Value=\"Ctrl+Alt+Q\"/></Shortcuts>") << int('Q')
                             << false;
    }
    void quickDownloadFromTheHotKey()
    {
        QFETCH(QByteArray, shortcuts);
        QFETCH(int, key);
        QFETCH(bool, shift);
        Program program("<TipOfTheDay>0</TipOfTheDay>" + shortcuts);
        QVERIFY(program.start());
        XKeyboard keys(serverDisplay);
        const QList<quint32> held = shift ? QList<quint32>{KeyControl, KeyShift, KeyAlt} : QList<quint32>{KeyControl, KeyAlt};
        QVERIFY2(keys.holdChord(held, key, [&] { return keys.find(QStringLiteral("Quick Download")) != 0; }),
                 qPrintable(keys.titles()));
        QVERIFY(keys.activate(QStringLiteral("Quick Download")));
        QVERIFY(keys.type(QStringLiteral("http://127.0.0.1:9/hotkey.zip")));
        QVERIFY(keys.tap(KeyReturn));
        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(QStringLiteral("Add Download http://127.0.0.1:9/hotkey.zip")),
                                  qPrintable(program.log()), 10000);
        QVERIFY(program.stop());
    }

    // Shift, then Alt, in the boxes of the Hotkeys page: the pop-up killer's
    // bypass key becomes "Shift+Alt"; the pop-up rule's system-wide hot key
    // refuses modifiers alone and keeps its combination; the quick
    // download's takes a combination with a key.
    void modifiersAloneOnTheHotkeysPage()
    {
        Program program("<TipOfTheDay>0</TipOfTheDay>");
        QVERIFY(program.start());
        XKeyboard keys(serverDisplay);
        const WindowId main = keys.activate(QStringLiteral("Sivano"));
        QVERIFY2(main, qPrintable(keys.titles()));
        QVERIFY(keys.chord({KeyAlt}, 'P'));
        QTRY_VERIFY_WITH_TIMEOUT(program.opened("TfoOptions"), 10000);
        const WindowId preferences = keys.activate(QStringLiteral("Preferences"));
        QVERIFY(preferences);
        QVERIFY(keys.tap(KeyHome));
        QVERIFY(keys.tap(KeyDown, 9));
        // From the tree to the bypass key's box, past its check box.
        QVERIFY(keys.tap(KeyTab, HotkeyBoxTabs));
        QVERIFY(keys.chord({KeyShift}, KeyMenu));
        // On past the banner filter's pair to the pop-up rule's box, where
        // a plain letter is no hot key either.
        QVERIFY(keys.tap(KeyTab, 4));
        QVERIFY(keys.chord({KeyShift}, KeyMenu));
        QVERIFY(keys.tap('Q'));
        // And to the quick download's box, which takes a whole combination.
        QVERIFY(keys.tap(KeyTab, 2));
        QVERIFY(keys.chord({KeyControl, KeyAlt}, 'K'));
        QVERIFY(keys.tap(KeyTab));
        if (qEnvironmentVariableIsSet("SIVANO_GRAB_DIR"))
            keys.settledPicture(preferences).save(qEnvironmentVariable("SIVANO_GRAB_DIR") + QStringLiteral("/hotkeys.png"));
        QVERIFY(keys.tap(KeyReturn));
        QTRY_VERIFY_WITH_TIMEOUT(program.closed("TfoOptions"), 10000);
        QVERIFY(program.stop());
        const auto doc = program.options();
        QVERIFY(doc);
        const XmlElement *shortcuts = doc->root()->child(QStringLiteral("Shortcuts"));
        QVERIFY(shortcuts);
        QCOMPARE(shortcuts->child(QStringLiteral("Popups"))->attribute(QStringLiteral("Value")), QStringLiteral("Shift+Alt"));
        QCOMPARE(shortcuts->child(QStringLiteral("PopupAdd"))->attribute(QStringLiteral("Value")),
                 QStringLiteral("Ctrl+Shift+Alt+P"));
        QCOMPARE(shortcuts->child(QStringLiteral("DownAdd"))->attribute(QStringLiteral("Value")), QStringLiteral("Ctrl+Alt+K"));
    }

    // One combination on two system hot keys: OK says which hot key has it
    // and stores nothing; Escape in a key box then closes Preferences, and
    // the quick download's key works as before.
    void oneKeyForTwoHotKeysIsRefused()
    {
        Program program("<TipOfTheDay>0</TipOfTheDay>");
        QVERIFY(program.start());
        XKeyboard keys(serverDisplay);
        const WindowId main = keys.activate(QStringLiteral("Sivano"));
        QVERIFY2(main, qPrintable(keys.titles()));
        const QByteArray before = readFile(program.optionsPath());
        QVERIFY(keys.chord({KeyAlt}, 'P'));
        QTRY_VERIFY_WITH_TIMEOUT(program.opened("TfoOptions"), 10000);
        QVERIFY(keys.activate(QStringLiteral("Preferences")));
        QVERIFY(keys.tap(KeyHome));
        QVERIFY(keys.tap(KeyDown, 9));
        // The pop-up rule's box, then the quick download's.
        QVERIFY(keys.tap(KeyTab, HotkeyBoxTabs + 4));
        QVERIFY(keys.chord({KeyControl, KeyAlt}, 'K'));
        QVERIFY(keys.tap(KeyTab, 2));
        QVERIFY(keys.chord({KeyControl, KeyAlt}, 'K'));
        QVERIFY(keys.tap(KeyReturn));
        // Refused: Preferences stays, under the message that says why.
        QTest::qWait(1500);
        QVERIFY(!program.closed("TfoOptions"));
        // The message goes with Return; the keyboard is back in the box.
        QVERIFY(keys.tap(KeyReturn));
        QVERIFY(keys.activate(QStringLiteral("Preferences")));
        QVERIFY(keys.tap(KeyEscape));
        QTRY_VERIFY_WITH_TIMEOUT(program.closed("TfoOptions"), 10000);
        QCOMPARE(readFile(program.optionsPath()), before);
        QVERIFY2(keys.holdChord({KeyControl, KeyShift, KeyAlt}, KeyInsert,
                                [&] { return keys.find(QStringLiteral("Quick Download")) != 0; }),
                 qPrintable(keys.titles()));
        QVERIFY(program.stop());
    }

    // With the tip of the day on (the first start's default), a tip comes up
    // over the main window, its title whole; "&Close" takes it away and the
    // program goes on.
    void tipOfTheDayAtStart()
    {
        Program program{QByteArray()};
        QVERIFY(program.start());
        QTRY_VERIFY_WITH_TIMEOUT(program.opened("TfoTips"), 10000);
        XKeyboard keys(serverDisplay);
        QVERIFY2(keys.activate(QStringLiteral("Sivano - Tip")), qPrintable(keys.titles()));
        // The title bar shows the title as it stands, the program named once.
        QVERIFY2(keys.titles().split(QLatin1Char('|')).contains(QStringLiteral("Sivano - Tip of the day")),
                 qPrintable(keys.titles()));
        QVERIFY(keys.chord({KeyAlt}, 'C'));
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
