// The built program on a private X server: the browser side hands over a web
// address for a new job, the wizard opens on the site's page, the user goes
// through it with the Enter key and confirms the project file; the project
// is created, saved in its file and listed in the settings at exit.

#include "common/xvfbserver.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"
#include "platform/virtualkeys.h"
#include "platform/xcbsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>



namespace {

// Presses keys on the X server as a user at its keyboard would.
class Keyboard
{
public:
    explicit Keyboard(const QByteArray &display) : m_c(xcb_connect(display.constData(), nullptr)) {}
    ~Keyboard() { xcb_disconnect(m_c); }

    bool press(int virtualKey)
    {
        const QList<xcb_keycode_t> codes = Xcb::keycodes(m_c, VirtualKeys::keysyms(virtualKey));
        if (codes.isEmpty())
            return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        for (quint8 type : {quint8(XCB_KEY_PRESS), quint8(XCB_KEY_RELEASE)})
            xcb_test_fake_input(m_c, type, codes.first(), XCB_CURRENT_TIME, root, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        return true;
    }

private:
    xcb_connection_t *m_c;
};

constexpr int VkReturn = 0x0D;
constexpr qint32 CmdNewJobUrl = 17;

} // namespace

class TestNewJobWindow : public QObject
{
    Q_OBJECT

private slots:
    void webProjectFromTheBrowserSide()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir home;
        QTemporaryDir runtime;
        QVERIFY(home.isValid() && runtime.isValid());
        const QString downloads = home.filePath(QStringLiteral("Downloads/"));
        QFile options(home.filePath(QStringLiteral("Options.xml")));
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                      "<DownloadDir>"
                      + downloads.toUtf8() + "</DownloadDir><DisableMentorix>-1</DisableMentorix></Options>\n");
        options.close();
        const QString pluginFolder = home.filePath(QStringLiteral("Plugins"));
        QVERIFY(QDir().mkpath(pluginFolder));
        QVERIFY(QFile::copy(QStringLiteral(SIVANO_PLUGIN_DIR "/HttpProtocol.so"),
                            pluginFolder + QStringLiteral("/HttpProtocol.so")));
        QFile::setPermissions(pluginFolder + QStringLiteral("/HttpProtocol.so"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        program.setProcessEnvironment(env);
        program.setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        QVERIFY(program.waitForStarted(20000));
        const auto log = [&] {
            QFile f(home.filePath(QStringLiteral("sivano.log")));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200), 20000);

        // The browser side leaves the address and asks for a new job; the
        // answer comes only once the wizard is done.
        ExchangeBlock block;
        QVERIFY2(block.open(), qPrintable(block.errorString()));
        block.SetUrl(QStringLiteral("http://www.example.com/"));
        InstanceClient::send(QStringLiteral("Sivano"), CmdNewJobUrl, 0, nullptr, 200);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("Opened Form TfoNewJob")), 20000);

        // Site, mask, name and folder, limits, accepted and refused
        // extensions: six times Enter, then the project file box opens in
        // the project's folder with the project's name.
        Keyboard keyboard(server.display());
        const QString projectFile = downloads + QStringLiteral("example/example.spf");
        for (int i = 0; i < 6; ++i) {
            QTest::qWait(400);
            QVERIFY(keyboard.press(VkReturn));
        }
        for (int tries = 0; tries < 20 && !QFile::exists(projectFile); ++tries) {
            QTest::qWait(500);
            keyboard.press(VkReturn);
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(projectFile), 10000);

        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        QFile saved(projectFile);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray project = saved.readAll();
        QVERIFY(project.contains("http://www.example.com/"));
        QVERIFY(project.contains("<Name>example</Name>"));
        QFile settings(home.filePath(QStringLiteral("Options.xml")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY2(settings.readAll().contains(projectFile.toUtf8()), qPrintable(log()));
    }
};

QTEST_MAIN(TestNewJobWindow)
#include "tst_newjobwindow.moc"
