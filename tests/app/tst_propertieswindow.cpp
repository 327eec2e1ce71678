// The built program on a private X server, worked with the keyboard: a
// project reopened at start-up is picked in the Projects view and its
// properties window opened from View > Properties; a limit changed there and
// confirmed with OK is in the project's file after exit, and closing the
// project from the list takes its open properties window with it.
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "base/xmldocument.h"
#include "core/engine/project.h"
#include "core/engine/startpoint.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int KeyTab = 0x09;
constexpr int KeyUp = 0x26;
constexpr int KeyDown = 0x28;
constexpr int KeyDelete = 0x2E;

const QString PropertiesTitle = QStringLiteral("Project Properties");

// The real program with a program folder of its own on the test's X server.
class Program
{
public:
    explicit Program(const QByteArray &display)
        : m_display(display)
    {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QDir().mkpath(home.filePath(QStringLiteral("dl")));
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

    QString filePath(const QString &name) const { return home.filePath(name); }

    // The floating drop target stays hidden: without a window manager it
    // would take the keyboard. Closing a project asks nothing.
    bool writeOptions(const QString &projectFile) const
    {
        QFile file(filePath(QStringLiteral("Options.xml")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                  "<DropVisible>0</DropVisible><StartMinimized>0</StartMinimized>"
                                  "<TipOfTheDay>0</TipOfTheDay><MonitorPrompt>0</MonitorPrompt>"
                                  "<LastUpdateCheck>99999999</LastUpdateCheck><ConfProject>0</ConfProject>"
                                  "<DownloadDir>%1/</DownloadDir><SelectedPage>ProjectDownloads</SelectedPage>"
                                  "<Projects><Project File=\"%2\"/></Projects></Options>\n")
                       .arg(filePath(QStringLiteral("dl")), projectFile)
                       .toUtf8());
        return true;
    }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(home.path());
        m_process.setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start();
        if (!m_process.waitForStarted(20000))
            return false;
        for (int i = 0; i < 600 && m_process.state() == QProcess::Running; ++i) {
            if (InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    // Ends the program as a log-out does; true when it ended cleanly.
    bool stop()
    {
        m_process.terminate();
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }

    QString log() const
    {
        QFile f(filePath(QStringLiteral("sivano.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir home;
    QTemporaryDir runtime;
    QTemporaryDir config;

private:
    QByteArray m_display;
    QProcess m_process;
};

// Selects every project in the view and asks for View > Properties until
// the properties window shows: the list may still be filling when the first
// keys arrive.
bool openProperties(XKeyboard &keyboard)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!keyboard.activate(QStringLiteral("Sivano")))
            return false;
        keyboard.chord({XKeyboard::ControlKey}, 'A');
        if (!keyboard.openMenu({XKeyboard::AltKey}, 'V'))
            return false;
        keyboard.tap('P');
        if (keyboard.waitForWindow(PropertiesTitle, 3000))
            return true;
        // The command was not there yet: the menu is still open.
        keyboard.tap(0x1B);
        keyboard.waitForNoPopup();
    }
    return false;
}

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int maxFiles(const QString &projectFile)
{
    std::unique_ptr<TSProject> project = TSProject::LoadFromFile(projectFile);
    return project ? project->MaxFiles : -1;
}

} // namespace

class TestPropertiesWindow : public QObject
{
    Q_OBJECT

private slots:
    void limitSetInPropertiesIsSavedAndClosingTheProjectClosesTheWindow()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        Program program(server.display());
        const QString file = program.filePath(QStringLiteral("Site.spf"));
        {
            std::unique_ptr<TSProject> project = TSProject::Create(QStringLiteral("Web"));
            project->Name = QStringLiteral("Site");
            project->SavePath = program.filePath(QStringLiteral("dl/site"));
            TStartPoint *point = project->StartPoints->AddWeb();
            point->Address = QStringLiteral("http://127.0.0.1:9/");
            point->Status = 1;
            QVERIFY(project->SaveToFile(file));
        }
        QCOMPARE(maxFiles(file), 0);
        QVERIFY(program.writeOptions(file));

        // Filters page (second in the window's menu), "Limit number of files
        // to" on with its shown count, then OK.
        QVERIFY(program.start());
        XKeyboard keyboard(server.display());
        QVERIFY2(openProperties(keyboard), qPrintable(keyboard.titles() + program.log().right(2000)));
        QVERIFY(keyboard.activate(PropertiesTitle));
        QVERIFY(keyboard.tap(KeyDown));
        QVERIFY(keyboard.chord({XKeyboard::AltKey}, 'U'));
        // Alt+O is also "Do not download more than" on this page: back to
        // the window's menu and the General page first.
        QVERIFY(keyboard.chord({XKeyboard::ShiftKey}, KeyTab));
        QVERIFY(keyboard.tap(KeyUp));
        QVERIFY(keyboard.chord({XKeyboard::AltKey}, 'O'));
        QVERIFY2(keyboard.waitForNoWindow(PropertiesTitle), qPrintable(keyboard.titles()));
        QVERIFY(program.stop());
        QVERIFY2(maxFiles(file) == 10000, qPrintable(readAll(file)));

        // The next session reopens the project; its window is open when the
        // project is closed from the list with Ctrl+Delete.
        QVERIFY(program.start());
        QVERIFY2(openProperties(keyboard), qPrintable(keyboard.titles() + program.log().right(2000)));
        QVERIFY(keyboard.activate(QStringLiteral("Sivano")));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, KeyDelete));
        QVERIFY2(keyboard.waitForNoWindow(PropertiesTitle), qPrintable(keyboard.titles() + program.log().right(2000)));
        QVERIFY(program.stop());
        // The project is no longer open, and closing it lost nothing the
        // user had set.
        const QString options = readAll(program.filePath(QStringLiteral("Options.xml")));
        QVERIFY2(!options.contains(QStringLiteral("<Project File=\"%1\"").arg(file)), qPrintable(options));
        QCOMPARE(maxFiles(file), 10000);
    }
};

QTEST_MAIN(TestPropertiesWindow)
#include "tst_propertieswindow.moc"
