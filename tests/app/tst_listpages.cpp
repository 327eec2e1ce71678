// The built program on a private X server, worked with the keyboard: a
// finished download shows in its category's history view, the Delete key
// takes it out of the history for good, and a project file chosen from
// File > Recent Projects opens into the Projects view.
#include "common/pluginfixtures.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "base/datecodec.h"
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

// The browser side's intercept command of the instance channel.
constexpr qint32 CmdIntercept = 20;

constexpr int KeyReturn = 0x0D;
constexpr int KeyHome = 0x24;
constexpr int KeyUp = 0x26;
constexpr int KeyRight = 0x27;
constexpr int KeyDelete = 0x2E;
constexpr int KeyF = 0x46;
constexpr int KeyH = 0x48;
constexpr int KeyF6 = 0x75;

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
                                  "<DropVisible>0</DropVisible><StartMinimized>0</StartMinimized>"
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

        // History > Categories > Archives, the first row and Delete (the
        // window is not minimised, so no hint comes over it).
        XKeyboard keyboard(server.display());
        const WindowId main = keyboard.activate(QStringLiteral("Sivano"));
        QVERIFY2(main, qPrintable(keyboard.titles()));
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, KeyH));
        QVERIFY(keyboard.tap(KeyUp, 2));
        QVERIFY(keyboard.openMenu({}, KeyRight));
        QVERIFY(keyboard.tap(KeyReturn));
        QVERIFY(keyboard.waitForNoPopup());
        QVERIFY(keyboard.tap(KeyHome));
        // The row leaves the view before the program is ended.
        const QImage listed = keyboard.settledPicture(main);
        QVERIFY(!listed.isNull());
        QVERIFY(keyboard.tap(KeyDelete));
        QVERIFY(!keyboard.changedPicture(main, listed).isNull());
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
        // The menu leaves out the first stored project.
        QVERIFY(program.writeOptions(QStringLiteral("<SelectedPage>HttpDownloads</SelectedPage>"
                                                    "<ProjectHistory>%1,%2</ProjectHistory>")
                                         .arg(program.filePath(QStringLiteral("Newest.spf")), file)));
        QProcess *first = program.start();
        QVERIFY(first);
        XKeyboard keyboard(server.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        // File, up past Exit and Recent Downloads to Recent Projects, and
        // its first entry.
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, KeyF));
        QVERIFY(keyboard.tap(KeyUp, 3));
        QVERIFY(keyboard.openMenu({}, KeyRight));
        QVERIFY(keyboard.tap(KeyReturn));
        const QString opened = QStringLiteral("] Opened Form TfoProjectOpen\n");
        const QString closed = QStringLiteral("] Closed Form TfoProjectOpen\n");
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(opened), 20000);
        QVERIFY2(keyboard.activate(QStringLiteral("Project Reopen")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(closed), qPrintable(program.log()), XKeyboard::Patience);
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
        const WindowId main = keyboard.activate(QStringLiteral("Sivano"));
        QVERIFY2(main, qPrintable(keyboard.titles()));
        // The Projects view shows before the program is ended.
        const QImage httpView = keyboard.settledPicture(main);
        QVERIFY(!httpView.isNull());
        QVERIFY(keyboard.tap(KeyF6));
        QVERIFY(!keyboard.changedPicture(main, httpView).isNull());
        QVERIFY(Program::terminate(second));
        const std::unique_ptr<XmlDocument> doc = program.options();
        QVERIFY(doc);
        QCOMPARE(doc->root()->childValue(QStringLiteral("SelectedPage")), QStringLiteral("ProjectDownloads"));
        QCOMPARE(doc->root()->child(QStringLiteral("Projects"))->children(QStringLiteral("Project")).size(), 1);
    }
};

QTEST_MAIN(TestListPages)
#include "tst_listpages.moc"
