// The built program on a private X server, worked with the keyboard: a
// finished download shows in its category's history view, the Delete key
// takes it out of the history for good, and a project file chosen from
// File > Recent Projects opens into the Projects view.
#include "common/pluginfixtures.h"
#include "common/testserver.h"
#include "common/xvfbserver.h"
#include "base/datecodec.h"
#include "base/xmldocument.h"
#include "core/engine/project.h"
#include "core/engine/startpoint.h"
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

// The browser side's intercept command of the instance channel.
constexpr qint32 CmdIntercept = 20;

constexpr int KeyReturn = 0x0D;
constexpr int KeyAlt = 0x12;
constexpr int KeyHome = 0x24;
constexpr int KeyUp = 0x26;
constexpr int KeyRight = 0x27;
constexpr int KeyDelete = 0x2E;
constexpr int KeyF = 0x46;
constexpr int KeyH = 0x48;
constexpr int KeyF6 = 0x75;

// Keys typed into the program's main window, as a user at the keyboard.
class Keyboard
{
public:
    explicit Keyboard(const QByteArray &display)
        : m_desktop(display)
        , m_c(xcb_connect(display.constData(), nullptr))
    {
    }
    ~Keyboard() { xcb_disconnect(m_c); }

    // The main window takes the keyboard; false while it is not shown.
    bool focusMainWindow()
    {
        for (WindowId window : m_desktop.topLevelWindows()) {
            const std::optional<WindowInfo> info = m_desktop.windowInfo(window);
            if (info && info->visible && info->title.startsWith(QLatin1String("Sivano"))) {
                xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
                sync();
                QTest::qWait(300);
                return true;
            }
        }
        return false;
    }
    // Presses the keys in order and lets them go in reverse: a chord.
    void press(const QList<int> &keys)
    {
        QList<xcb_keycode_t> codes;
        for (int key : keys) {
            const QList<xcb_keycode_t> found = Xcb::keycodes(m_c, VirtualKeys::keysyms(key));
            QVERIFY2(!found.isEmpty(), qPrintable(QString::number(key)));
            codes << found.first();
        }
        for (xcb_keycode_t code : codes)
            xcb_test_fake_input(m_c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = codes.crbegin(); it != codes.crend(); ++it)
            xcb_test_fake_input(m_c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
        // Menus open and lists fill between keys, as they would for a user.
        QTest::qWait(400);
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    XcbDesktop m_desktop;
    xcb_connection_t *m_c;
};

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class Program
{
public:
    explicit Program(const QByteArray &display)
        : m_display(display)
    {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QDir().mkpath(filePath(QStringLiteral("dl")));
    }
    ~Program()
    {
        for (auto &p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    QString filePath(const QString &name) const { return home.filePath(name); }
    QString log() const
    {
        QFile f(filePath(QStringLiteral("sivano.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The floating drop target stays hidden: without a window manager it
    // would take the keyboard.
    bool writeOptions(const QString &elements) const
    {
        QFile file(filePath(QStringLiteral("Options.xml")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                  "<DropVisible>0</DropVisible><DropVisible>0</DropVisible>"
                                  "<TipOfTheDay>0</TipOfTheDay><MonitorPrompt>0</MonitorPrompt>"
                                  "<LastUpdateCheck>99999999</LastUpdateCheck>"
                                  "<DownloadDir>%1/</DownloadDir>%2</Options>\n")
                       .arg(filePath(QStringLiteral("dl")), elements)
                       .toUtf8());
        return true;
    }
    std::unique_ptr<XmlDocument> options() const
    {
        auto doc = std::make_unique<XmlDocument>();
        if (!doc->loadFromFile(filePath(QStringLiteral("Options.xml"))))
            return nullptr;
        return doc;
    }
    // The history's items as "file name/category".
    QStringList history() const
    {
        QStringList items;
        const std::unique_ptr<XmlDocument> doc = options();
        const XmlElement *history = doc ? doc->root()->child(QStringLiteral("History")) : nullptr;
        if (history) {
            for (const XmlElement *e : history->children())
                items << QFileInfo(e->attribute(QStringLiteral("Filename"))).fileName() + QLatin1Char('/')
                             + e->attribute(QStringLiteral("Cat"), QStringLiteral("0"));
        }
        return items;
    }

    QProcess *start()
    {
        m_processes.push_back(std::make_unique<QProcess>());
        QProcess *p = m_processes.back().get();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        p->setProcessEnvironment(env);
        p->setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start();
        if (!p->waitForStarted(20000))
            return nullptr;
        for (int i = 0; i < 600 && p->state() == QProcess::Running; ++i) {
            if (InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200))
                return p;
            QTest::qWait(50);
        }
        return nullptr;
    }
    static bool terminate(QProcess *p)
    {
        p->terminate();
        return p->waitForFinished(30000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }

    QTemporaryDir home;
    QTemporaryDir runtime;
    QTemporaryDir config;

private:
    QByteArray m_display;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace

class TestListPages : public QObject
{
    Q_OBJECT

private slots:
    void finishedDownloadInItsCategoryIsDeletedForGood()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        Program program(server.display());
        QTemporaryDir files;
        {
            QFile file(files.filePath(QStringLiteral("a.zip")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(3000, 'z'));
        }
        TestServer web;
        QVERIFY(web.start(QStringLiteral("http_server.py"), {files.path()}));
        QVERIFY(!installBuiltPlugin(program.home.path(), QStringLiteral("HttpProtocol.so")).isEmpty());
        const QString url = web.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/a.zip");
        // An earlier download of today without a category comes first in
        // the history: it is what Delete would take in the Today view.
        const QString today = DateCodec::toText(QDateTime::currentDateTime());
        QVERIFY(program.writeOptions(
            QStringLiteral("<SaveHistory>-1</SaveHistory><ConfHistory>0</ConfHistory><SelectedPage>HistoryToday</SelectedPage>"
                           "<HistoryCats><Category Name=\"Archives\" Id=\"9\" Extensions=\".zip\"/></HistoryCats>"
                           "<History><Item Filename=\"%1\" Date=\"%2\" Size=\"10\" Url=\"http://127.0.0.1:9/b.txt\"/>"
                           "</History>")
                .arg(program.filePath(QStringLiteral("dl/b.txt")), today)));

        QProcess *first = program.start();
        QVERIFY(first);
        {
            ExchangeBlock block;
            QVERIFY(block.open());
            block.SetInterceptText(url);
            block.close();
            qint32 taken = 0;
            QVERIFY(InstanceClient::send(QStringLiteral("Sivano"), CmdIntercept, 0, &taken, 20000));
            QCOMPARE(taken, 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 30000);

        // The download's hint goes by itself; then History > Categories >
        // Archives, the first row and Delete.
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] Closed Form TfoHint")), 20000);
        Keyboard keyboard(server.display());
        QTRY_VERIFY_WITH_TIMEOUT(keyboard.focusMainWindow(), 10000);
        keyboard.press({KeyAlt, KeyH});
        keyboard.press({KeyUp});
        keyboard.press({KeyUp});
        keyboard.press({KeyRight});
        keyboard.press({KeyReturn});
        keyboard.press({KeyHome});
        keyboard.press({KeyDelete});
        QVERIFY(Program::terminate(first));
        const QStringList left = program.history();
        if (left.size() != 1)
            qInfo().noquote() << left << program.log().right(2500);
        QVERIFY2(left.size() == 1 && left.first().startsWith(QLatin1String("b.txt")),
                 qPrintable(left.join(u' ')));

        // The next session starts without the deleted item and keeps it so.
        QProcess *second = program.start();
        QVERIFY(second);
        QVERIFY(Program::terminate(second));
        QCOMPARE(program.history(), left);
    }

    void recentProjectOpensIntoTheProjectsView()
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
        QVERIFY(program.writeOptions(QStringLiteral("<SelectedPage>HttpDownloads</SelectedPage>"
                                                    "<ProjectHistory>%1</ProjectHistory>")
                                         .arg(file)));
        QProcess *first = program.start();
        QVERIFY(first);
        Keyboard keyboard(server.display());
        QTRY_VERIFY_WITH_TIMEOUT(keyboard.focusMainWindow(), 10000);
        // File, up past Exit and Recent Downloads to Recent Projects, and
        // its newest entry.
        keyboard.press({KeyAlt, KeyF});
        for (int i = 0; i < 3; ++i)
            keyboard.press({KeyUp});
        keyboard.press({KeyRight});
        keyboard.press({KeyReturn});
        const QString opened = QStringLiteral("] Opened Form TfoProjectOpen\n");
        const QString closed = QStringLiteral("] Closed Form TfoProjectOpen\n");
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(opened), 20000);
        for (int i = 0; i < 40 && !program.log().contains(closed); ++i) {
            QVERIFY(pressKey(server.display(), KeyReturn));
            QTest::qWait(250);
        }
        QVERIFY2(program.log().contains(closed), qPrintable(program.log()));
        QTest::qWait(500);
        QVERIFY(Program::terminate(first));
        {
            const std::unique_ptr<XmlDocument> doc = program.options();
            QVERIFY(doc);
            QCOMPARE(doc->root()->childValue(QStringLiteral("SelectedPage")), QStringLiteral("ProjectDownloads"));
            const XmlElement *projects = doc->root()->child(QStringLiteral("Projects"));
            QVERIFY(projects);
            QCOMPARE(projects->children(QStringLiteral("Project")).size(), 1);
            QCOMPARE(projects->children(QStringLiteral("Project")).first()->attribute(QStringLiteral("File")), file);
            // Written where the settings keep sections of their own.
            const XmlElement *plugins = doc->root()->child(QStringLiteral("Plugins"));
            const XmlElement *columns = plugins ? plugins->child(QStringLiteral("Columns")) : nullptr;
            QVERIFY2(columns && columns->child(QStringLiteral("ProjectTree")) && columns->child(QStringLiteral("HistoryTree")),
                     qPrintable(readAll(program.filePath(QStringLiteral("Options.xml")))));
        }

        // The next session reopens it; F6 goes back to the Projects view
        // from the stored HTTP view.
        QVERIFY(program.writeOptions(QStringLiteral("<SelectedPage>HttpDownloads</SelectedPage>")
                                     + QStringLiteral("<Projects><Project File=\"%1\"/></Projects>").arg(file)));
        QProcess *second = program.start();
        QVERIFY(second);
        QTRY_VERIFY_WITH_TIMEOUT(keyboard.focusMainWindow(), 10000);
        keyboard.press({KeyF6});
        QVERIFY(Program::terminate(second));
        const std::unique_ptr<XmlDocument> doc = program.options();
        QVERIFY(doc);
        QCOMPARE(doc->root()->childValue(QStringLiteral("SelectedPage")), QStringLiteral("ProjectDownloads"));
        QCOMPARE(doc->root()->child(QStringLiteral("Projects"))->children(QStringLiteral("Project")).size(), 1);
    }
};

QTEST_MAIN(TestListPages)
#include "tst_listpages.moc"
