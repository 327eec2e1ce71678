// The built program on a private X server, driven with real key presses:
// French chosen in View > Language makes the menus French (their
// accelerators are the French ones), the choice is still there after a
// restart, and a tool plug-in's entry in Tools > Explorers runs its command.
#include "common/pluginfixtures.h"
#include "common/testfiles.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "base/xmldocument.h"
#include "core/fosivano.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray serverDisplay;

constexpr int KeyReturn = 0x0D;
constexpr int KeyDown = 0x28;

class Program
{
public:
    Program()
    {
        QDir().mkpath(home.filePath(QStringLiteral("Languages")));
        for (const char *name : {"English.xml", "French.xml", "English_tips.xml", "French_tips.xml"}) {
            const QString from = QStringLiteral(SIVANO_SOURCE_DIR "/resources/folder/Languages/") + QLatin1String(name);
            QFile::copy(from, home.filePath(QStringLiteral("Languages/")) + QLatin1String(name));
        }
    }
    ~Program() { stop(); }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(serverDisplay));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start();
        if (!process.waitForStarted(20000))
            return false;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QDeadlineTimer deadline(30000);
        while (!InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200)) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(100);
        }
        return true;
    }
    // The main window in front, with the keyboard.
    static bool toFront(XKeyboard &keyboard)
    {
        return InstanceClient::send(QStringLiteral("Sivano"), TfoSivano::CmdRestore, 0, nullptr, 5000)
               && keyboard.activate(QStringLiteral("Sivano"));
    }
    bool stop()
    {
        if (process.state() == QProcess::NotRunning)
            return true;
        process.terminate();
        const bool ended = process.waitForFinished(30000) && process.exitCode() == 0;
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        ExchangeBlock block;
        if (block.open())
            block.unlink();
        return ended;
    }
    QString log() const { return QString::fromUtf8(readFile(home.filePath(QStringLiteral("sivano.log")))); }
    QString storedLanguage() const
    {
        XmlDocument doc;
        return doc.loadFromFile(home.filePath(QStringLiteral("Options.xml")))
                   ? doc.root()->childValue(QStringLiteral("Language"))
                   : QString();
    }

    QTemporaryDir home;
    QTemporaryDir runtime;
    QTemporaryDir config;
    QProcess process;
};

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void frenchChosenKeptAndPluginEntryRun()
    {
        if (serverDisplay.isEmpty())
            QSKIP("no Xvfb to show the windows on");
        Program program;
        QVERIFY(!installFixturePlugin(program.home.path(), QStringLiteral("fixture_toolmenu_a")).isEmpty());
        // The floating drop target stays hidden: without a window manager
        // it would take the keyboard.
        QVERIFY(writeFile(program.home.filePath(QStringLiteral("Options.xml")),
                          "<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                          "<TipOfTheDay>0</TipOfTheDay><DropVisible>0</DropVisible><StartMinimized>0</StartMinimized>"
                          "<LastUpdateCheck>99999999</LastUpdateCheck><Language>English</Language></Options>\n"));
        QVERIFY(program.start());
        XKeyboard keyboard(serverDisplay);

        // View > Language lists English, then French.
        QVERIFY(Program::toFront(keyboard));
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'V'));
        QVERIFY(keyboard.openMenu({}, 'L'));
        QVERIFY(keyboard.tap(KeyDown));
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_COMPARE_WITH_TIMEOUT(program.storedLanguage(), QStringLiteral("French"), 10000);

        // Outils (Alt+O; the English menus have no O) > Statistiques (T).
        QVERIFY(keyboard.waitForNoPopup());
        QVERIFY(Program::toFront(keyboard));
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'O'));
        QVERIFY(keyboard.tap('T'));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QLatin1String("] Opened Form TfoStats\n")), 10000);

        // Outils > Explorateurs (E) opens on the plug-in's first entry.
        QVERIFY(Program::toFront(keyboard));
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'O'));
        QVERIFY(keyboard.openMenu({}, 'E'));
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QLatin1String("tool:Execute 0 a")), 10000);
        QVERIFY(program.stop());
        QCOMPARE(program.storedLanguage(), QStringLiteral("French"));

        // The next start is French from the first moment.
        const int opened = int(program.log().count(QLatin1String("] Opened Form TfoStats\n")));
        QVERIFY(program.start());
        QVERIFY(Program::toFront(keyboard));
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'O'));
        QVERIFY(keyboard.tap('T'));
        QTRY_COMPARE_WITH_TIMEOUT(int(program.log().count(QLatin1String("] Opened Form TfoStats\n"))), opened + 1, 10000);
        QVERIFY(program.stop());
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
