// The built program on a private X server, driven with real key presses:
// French chosen in View > Language makes the menus French (their
// accelerators are the French ones), the choice is still there after a
// restart, and a tool plug-in's entry in Tools > Explorers runs its command;
// windows open meanwhile, an explorer's among them, change language at once.
#include "common/pluginfixtures.h"
#include "common/programcopy.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "base/xmldocument.h"
#include "core/fosivano.h"

#include <QCoreApplication>
#include <QTest>

namespace {

QByteArray serverDisplay;

constexpr int KeyReturn = 0x0D;
constexpr int KeyDown = 0x28;

// The main window in front, with the keyboard.
bool toFront(const ProgramCopy &program, XKeyboard &keyboard)
{
    return program.send(TfoSivano::CmdRestore, 0, nullptr, 5000) && keyboard.activate(QStringLiteral("Sivano"));
}

// View > Language > the language at that place in the menu (English first),
// with the menu's letters in English or French.
bool chooseLanguage(const ProgramCopy &program, XKeyboard &keyboard, char view, int place)
{
    if (!toFront(program, keyboard) || !keyboard.openMenu({XKeyboard::AltKey}, view) || !keyboard.openMenu({}, 'L'))
        return false;
    return (place == 0 || keyboard.tap(KeyDown, place)) && keyboard.tap(KeyReturn) && keyboard.waitForNoPopup();
}

QString storedLanguage(const ProgramCopy &program)
{
    XmlDocument doc;
    return doc.loadFromFile(program.filePath(QStringLiteral("Options.xml"))) ? doc.root()->childValue(QStringLiteral("Language"))
                                                                              : QString();
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void frenchChosenKeptAndPluginEntryRun()
    {
        if (serverDisplay.isEmpty())
            QSKIP("no Xvfb to show the windows on");
        ProgramCopy program(serverDisplay);
        QVERIFY(program.copyFromBuild(QStringLiteral("Languages")));
        QVERIFY(!installFixturePlugin(program.home(), QStringLiteral("fixture_toolmenu_a")).isEmpty());
        // A protocol plug-in too: without one a box would say so at the start.
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        QVERIFY(program.writeOptions(QStringLiteral("<Language>English</Language>")));
        QProcess *running = program.start();
        QVERIFY(running);
        XKeyboard keyboard(serverDisplay);

        // View > Language lists English, then French.
        QVERIFY(chooseLanguage(program, keyboard, 'V', 1));
        QTRY_COMPARE_WITH_TIMEOUT(storedLanguage(program), QStringLiteral("French"), 10000);

        // Outils (Alt+O; the English menus have no O) > Statistiques (T).
        QVERIFY(toFront(program, keyboard));
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'O'));
        QVERIFY(keyboard.tap('T'));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QLatin1String("] Opened Form TfoStats\n")), 10000);

        // Outils > Explorateurs (E) opens on the plug-in's first entry.
        QVERIFY(toFront(program, keyboard));
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'O'));
        QVERIFY(keyboard.openMenu({}, 'E'));
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QLatin1String("tool:Execute 0 a")), 10000);
        QVERIFY(ProgramCopy::stop(running));
        QCOMPARE(storedLanguage(program), QStringLiteral("French"));

        // The next start is French from the first moment.
        const int opened = int(program.log().count(QLatin1String("] Opened Form TfoStats\n")));
        running = program.start();
        QVERIFY(running);
        QVERIFY(toFront(program, keyboard));
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'O'));
        QVERIFY(keyboard.tap('T'));
        QTRY_COMPARE_WITH_TIMEOUT(int(program.log().count(QLatin1String("] Opened Form TfoStats\n"))), opened + 1, 10000);
        QVERIFY(ProgramCopy::stop(running));
    }
    void openWindowsFollowTheLanguage()
    {
        if (serverDisplay.isEmpty())
            QSKIP("no Xvfb to show the windows on");
        ProgramCopy program(serverDisplay);
        QVERIFY(program.copyFromBuild(QStringLiteral("Languages")));
        QVERIFY(program.installPlugin(QStringLiteral("FileRover.so")));
        // A protocol plug-in too: without one a box would say so at the start.
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        QVERIFY(program.writeOptions(QStringLiteral("<Language>English</Language>")));
        QProcess *running = program.start();
        QVERIFY(running);
        XKeyboard keyboard(serverDisplay);

        // The FTP explorer opens on its key, in English.
        QVERIFY(toFront(program, keyboard));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'T'));
        QVERIFY2(keyboard.waitForWindow(QStringLiteral("FTP Explorer")), qPrintable(keyboard.titles()));

        // French: the open explorer follows at once, and Outils >
        // Statistiques opens in French.
        QVERIFY(chooseLanguage(program, keyboard, 'V', 1));
        QVERIFY2(keyboard.waitForWindow(QStringLiteral("Explorateur FTP")), qPrintable(keyboard.titles()));
        QVERIFY(toFront(program, keyboard));
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'O'));
        QVERIFY(keyboard.tap('T'));
        const WindowId statistics = keyboard.waitForWindow(QStringLiteral("Statistiques"));
        QVERIFY2(statistics, qPrintable(keyboard.titles()));
        QVERIFY(keyboard.waitForFocus(statistics));

        // Affichage > Langue > English: both windows are English again.
        QVERIFY(chooseLanguage(program, keyboard, 'A', 0));
        QVERIFY2(keyboard.waitForWindow(QStringLiteral("Statistics")), qPrintable(keyboard.titles()));
        QVERIFY2(keyboard.waitForWindow(QStringLiteral("FTP Explorer")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.waitForNoWindow(QStringLiteral("Statistiques")));
        QVERIFY(ProgramCopy::stop(running));
    }
};

int main(int argc, char **argv)
{
    XvfbServer server;
    serverDisplay = server.display();
    QCoreApplication app(argc, argv);
    TestLanguage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_language.moc"
