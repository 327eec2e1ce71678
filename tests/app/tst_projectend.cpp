// The built program on a private X server: a project that ends shows its
// end-of-project dialog, and keys pressed as a user would answer it.
#include "common/xvfbserver.h"
#include "core/engine/pftp.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"
#include "platform/virtualkeys.h"
#include "platform/xcbdesktop.h"
#include "platform/xcbsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xtest.h>

#include <memory>

namespace {

// Finds a window of the program by its title and presses Enter in it.
class Keyboard
{
public:
    explicit Keyboard(const QByteArray &display)
        : m_desktop(display)
        , m_c(xcb_connect(display.constData(), nullptr))
    {
    }
    ~Keyboard() { xcb_disconnect(m_c); }

    WindowId find(const QString &title)
    {
        for (WindowId window : m_desktop.topLevelWindows()) {
            const std::optional<WindowInfo> info = m_desktop.windowInfo(window);
            if (info && info->visible && info->title.startsWith(title))
                return window;
        }
        return 0;
    }
    QStringList titles()
    {
        QStringList result;
        for (WindowId window : m_desktop.topLevelWindows()) {
            if (const std::optional<WindowInfo> info = m_desktop.windowInfo(window))
                result.append(info->className + QLatin1Char(':') + info->title);
        }
        return result;
    }
    void pressEnter(WindowId window)
    {
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        const QList<xcb_keycode_t> codes = Xcb::keycodes(m_c, VirtualKeys::keysyms(0x0D));
        QVERIFY(!codes.isEmpty());
        for (const quint8 type : {XCB_KEY_PRESS, XCB_KEY_RELEASE})
            xcb_test_fake_input(m_c, type, codes.first(), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

private:
    XcbDesktop m_desktop;
    xcb_connection_t *m_c;
};

} // namespace

class TestProjectEnd : public QObject
{
    Q_OBJECT

private slots:
    // An FTP project that only listed ends at once when opened with nothing
    // left to fetch: its dialog offers the listing, OK asks for the file and
    // Enter takes the name proposed, in the folder the program runs in.
    void endedProjectOffersItsExport()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir home;
        QTemporaryDir runtime;
        QTemporaryDir config;
        QTemporaryDir work;
        QVERIFY(home.isValid() && runtime.isValid() && config.isValid() && work.isValid());
        const QString file = home.filePath(QStringLiteral("Listing.spf"));
        {
            TPFtp project;
            project.Name = QStringLiteral("Listing");
            project.SavePath = work.path();
            project.File = file;
            project.SaveFiles = false;
            project.Status = psWaiting;
            project.AddFilesHandler();
            QString error;
            QVERIFY2(project.SaveToFile(file, &error), qPrintable(error));
        }
        QFile options(home.filePath(QStringLiteral("Options.xml")));
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                      "<WebNoDialog>0</WebNoDialog><TipOfTheDay>0</TipOfTheDay><MonitorPrompt>0</MonitorPrompt>"
                      "</Options>\n");
        options.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        const auto newProcess = [&](const QStringList &arguments) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            p->setWorkingDirectory(work.path());
            p->setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
            p->setArguments(arguments);
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            return p;
        };
        const auto log = [&] {
            QFile f(home.filePath(QStringLiteral("sivano.log")));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };

        std::unique_ptr<QProcess> program = newProcess({});
        program->start();
        QVERIFY(program->waitForStarted(20000));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200), 30000);

        // The project handed over as a second start would.
        std::unique_ptr<QProcess> second = newProcess({file});
        second->start();
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitCode(), 0);

        Keyboard keyboard(server.display());
        // Opening the file asks first how to reopen it; OK keeps the project
        // as it is, which ends it at once.
        WindowId reopen = 0;
        QTRY_VERIFY_WITH_TIMEOUT((reopen = keyboard.find(QStringLiteral("Project Reopen"))) != 0, 30000);
        keyboard.pressEnter(reopen);
        WindowId dialog = 0;
        QTRY_VERIFY2_WITH_TIMEOUT((dialog = keyboard.find(QStringLiteral("Project Terminated"))) != 0,
                                  qPrintable(log() + keyboard.titles().join(QLatin1Char('|'))), 30000);
        QVERIFY(log().contains(QStringLiteral("] Opened Form TfoFtpTerminate\n")));
        keyboard.pressEnter(dialog);
        WindowId box = 0;
        QTRY_VERIFY_WITH_TIMEOUT((box = keyboard.find(QStringLiteral("Export File List"))) != 0, 30000);
        keyboard.pressEnter(box);

        const QString exported = work.filePath(QStringLiteral("files.html"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(exported), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] Closed Form TfoFtpTerminate\n")), 30000);
        QFile html(exported);
        QVERIFY(html.open(QIODevice::ReadOnly));
        QVERIFY(html.readAll().contains("ChangeColor"));

        program->terminate();
        QVERIFY(program->waitForFinished(30000));
        QCOMPARE(program->exitCode(), 0);
        ExchangeBlock block;
        if (block.open())
            block.unlink();
    }
};

QTEST_GUILESS_MAIN(TestProjectEnd)
#include "tst_projectend.moc"
