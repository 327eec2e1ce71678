// The built program on a private X server: the floating drop target opens
// where the settings say (kept on screen), a click on it with Shift opens the
// new-job wizard, Ctrl+Shift+T in the main window hides it, and the way out
// keeps that choice and its place in the settings.
#include "common/xvfbserver.h"
#include "base/xmldocument.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"
#include "platform/virtualkeys.h"
#include "platform/xcbdesktop.h"
#include "platform/xcbsupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xtest.h>

namespace {

// Keys and clicks as a user makes them, through XTEST.
class User
{
public:
    explicit User(const QByteArray &display)
        : m_desktop(display)
        , m_c(xcb_connect(display.constData(), nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~User() { xcb_disconnect(m_c); }

    // A shown window whose title starts with title.
    std::optional<WindowInfo> find(const QString &title, WindowId *id = nullptr)
    {
        for (WindowId window : m_desktop.topLevelWindows()) {
            const std::optional<WindowInfo> info = m_desktop.windowInfo(window);
            if (info && info->visible && info->title.startsWith(title)) {
                if (id)
                    *id = window;
                return info;
            }
        }
        return std::nullopt;
    }
    QString titles()
    {
        QStringList result;
        for (WindowId window : m_desktop.topLevelWindows()) {
            if (const std::optional<WindowInfo> info = m_desktop.windowInfo(window))
                result.append(info->className + QLatin1Char(':') + info->title
                              + (info->visible ? QStringLiteral("(shown)") : QString()));
        }
        return result.join(QLatin1Char('|'));
    }
    void focus(WindowId window)
    {
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        sync();
    }
    // Presses the keys in order and lets them go in reverse.
    bool keys(const QList<int> &virtualKeys)
    {
        QList<xcb_keycode_t> codes;
        for (int key : virtualKeys) {
            const QList<xcb_keycode_t> found = Xcb::keycodes(m_c, VirtualKeys::keysyms(key));
            if (found.isEmpty())
                return false;
            codes.append(found.first());
        }
        for (xcb_keycode_t code : codes)
            xcb_test_fake_input(m_c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = codes.crbegin(); it != codes.crend(); ++it)
            xcb_test_fake_input(m_c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
        return true;
    }
    // A left click at a desktop point with the modifier key held.
    void click(const QPoint &at, int modifierKey)
    {
        const QList<xcb_keycode_t> modifier = Xcb::keycodes(m_c, VirtualKeys::keysyms(modifierKey));
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, qint16(at.x()), qint16(at.y()), 0);
        xcb_test_fake_input(m_c, XCB_KEY_PRESS, modifier.first(), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_KEY_RELEASE, modifier.first(), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    XcbDesktop m_desktop;
    xcb_connection_t *m_c;
    xcb_window_t m_root = 0;
};

constexpr int VkEscape = 0x1B;
constexpr int VkT = 0x54;

} // namespace

class TestDropTargetWindow : public QObject
{
    Q_OBJECT

private slots:
    void dropTargetShownUsedHiddenAndKept()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir home, runtime, config;
        QVERIFY(home.isValid() && runtime.isValid() && config.isValid());
        // Stored beyond the right edge of the 1280 pixel wide screen.
        QFile options(home.filePath(QStringLiteral("Options.xml")));
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                      "<TipOfTheDay>0</TipOfTheDay><MonitorPrompt>0</MonitorPrompt>"
                      "<LastUpdateCheck>99999999</LastUpdateCheck><DisableMentorix>-1</DisableMentorix>"
                      "<DropVisible>-1</DropVisible><DropLeft>5000</DropLeft><DropTop>40</DropTop></Options>\n");
        options.close();

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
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

        User user(server.display());
        // The target floats 5 pixels short of the right edge, at its height.
        std::optional<WindowInfo> target;
        QTRY_VERIFY2_WITH_TIMEOUT((target = user.find(QStringLiteral("Drop"))).has_value(), qPrintable(user.titles()),
                                  20000);
        QCOMPARE(target->frame, QRect(1280 - 37, 40, 32, 32));

        // Shift and a click on it: the new-job wizard; Escape leaves it.
        user.click(target->frame.center(), VirtualKeys::KeyShift);
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("Opened Form TfoNewJob")), qPrintable(log()), 20000);
        QTest::qWait(300);
        QVERIFY(user.keys({VkEscape}));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("Closed Form TfoNewJob")), 20000);

        // Ctrl+Shift+T in the main window hides the target.
        WindowId main = 0;
        QTRY_VERIFY_WITH_TIMEOUT(user.find(QStringLiteral("Sivano"), &main).has_value(), 20000);
        user.focus(main);
        QTest::qWait(300);
        QVERIFY(user.keys({VirtualKeys::KeyControl, VirtualKeys::KeyShift, VkT}));
        QTRY_VERIFY2_WITH_TIMEOUT(!user.find(QStringLiteral("Drop")).has_value(), qPrintable(user.titles()), 20000);

        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        {
            ExchangeBlock block;
            if (block.open())
                block.unlink();
        }
        XmlDocument doc;
        QVERIFY(doc.loadFromFile(home.filePath(QStringLiteral("Options.xml"))));
        const XmlElement *root = doc.root();
        QCOMPARE(root->child(QStringLiteral("DropVisible"))->value(), QStringLiteral("0"));
        QCOMPARE(root->child(QStringLiteral("DropLeft"))->value(), QString::number(1280 - 37));
        QCOMPARE(root->child(QStringLiteral("DropTop"))->value(), QStringLiteral("40"));
    }
};

QTEST_GUILESS_MAIN(TestDropTargetWindow)
#include "tst_droptargetwindow.moc"
