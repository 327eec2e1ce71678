#include "common/pluginfixtures.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "core/engine/pweb.h"
#include "core/engine/startpoint.h"
#include "core/services/scheduler.h"
#include "base/xmldocument.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <signal.h>
#include <time.h>

namespace {

// The commands of the instance channel the tests send.
constexpr qint32 CmdAddUrl = 16;

// Sets the time zone of this process, and so of the programs it starts,
// until the end of the scope.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char *zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// A web site of one page linking to one file, and a larger file.
struct Site
{
    Site()
    {
        QFile page(root.filePath(QStringLiteral("index.html")));
        if (page.open(QIODevice::WriteOnly))
            page.write("<html><body><a href=\"part.bin\">part</a></body></html>");
        QByteArray bytes(300 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(28);
        for (char &byte : bytes)
            byte = char(generator.bounded(256));
        Big = bytes;
        write(QStringLiteral("big.bin"), bytes);
        write(QStringLiteral("part.bin"), bytes.left(5000));
        started = server.start(QStringLiteral("http_server.py"), {root.path()});
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(root.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    QString url(const QString &name) const
    {
        return server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/") + name;
    }

    QTemporaryDir root;
    TestServer server;
    QByteArray Big;
    bool started = false;
};

// The real program in a private program folder, runtime folder and user
// configuration, driven as the browser side and a second instance would.
class Program
{
public:
    Program()
    {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QDir().mkpath(filePath(QStringLiteral("dl")));
        // The languages installed with the program.
        const QDir languages(QStringLiteral(SIVANO_BIN_DIR "/Languages"));
        QDir().mkpath(filePath(QStringLiteral("Languages")));
        for (const QString &name : languages.entryList(QDir::Files))
            QFile::copy(languages.filePath(name), filePath(QStringLiteral("Languages/") + name));
    }
    ~Program()
    {
        for (auto &p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
        // A killed instance leaves its block behind.
        ExchangeBlock block;
        if (block.open())
            block.unlink();
    }

    QString filePath(const QString &name) const { return home.filePath(name); }
    bool installHttp() const { return !installBuiltPlugin(home.path(), QStringLiteral("HttpProtocol.so")).isEmpty(); }
    QString downloads() const { return filePath(QStringLiteral("dl")) + QLatin1Char('/'); }

    // Options.xml with the settings every test wants and the given elements.
    void writeOptions(const QString &elements = QString()) const
    {
        QFile file(filePath(QStringLiteral("Options.xml")));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog>"
                                  "<MonitorPrompt>0</MonitorPrompt><TipOfTheDay>0</TipOfTheDay>"
                                  "<DownloadDir>%1</DownloadDir>%2</Options>\n")
                       .arg(downloads(), elements)
                       .toUtf8());
    }

    // Adds a task to the settings that starts every paused download a few
    // seconds after now; false when that would cross midnight.
    bool scheduleStartAll(int seconds = 8) const
    {
        const QTime at = QTime::currentTime().addSecs(seconds);
        if (at < QTime::currentTime())
            return false;
        XmlDocument doc;
        if (!doc.loadFromFile(filePath(QStringLiteral("Options.xml"))))
            return false;
        // Where the program keeps its tasks: the plug-ins area first.
        XmlElement *plugins = doc.root()->child(QStringLiteral("Plugins"));
        XmlElement *scheduler = plugins ? plugins->child(QStringLiteral("Scheduler")) : nullptr;
        if (!scheduler)
            scheduler = doc.root()->child(QStringLiteral("Scheduler"));
        if (!scheduler)
            scheduler = doc.root()->addChild(QStringLiteral("Scheduler"));
        XmlElement *task = scheduler->addChild(QStringLiteral("Task"));
        task->setAttribute(QStringLiteral("Name"), QStringLiteral("Resume"));
        task->setAttribute(QStringLiteral("Active"), QStringLiteral("-1"));
        task->setIntAttribute(QStringLiteral("Day"), 0);
        task->setAttribute(QStringLiteral("Time"), TScheduler::TimeToText(at));
        task->setIntAttribute(QStringLiteral("Action"), TScheduler::StartAllDownloadsAction);
        return doc.saveToFile(filePath(QStringLiteral("Options.xml")));
    }

    // Starts an instance and waits until it answers on the channel.
    QProcess *start(const QStringList &arguments = {})
    {
        QProcess *p = newProcess(arguments);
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
    // A second start with arguments; its exit code, -1 when it failed.
    int runSecond(const QStringList &arguments)
    {
        QProcess *p = newProcess(arguments);
        p->start();
        if (!p->waitForFinished(30000))
            return -1;
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }
    // SIGTERM, as a log-out does; true when the program ended cleanly.
    static bool terminate(QProcess *p)
    {
        p->terminate();
        return p->waitForFinished(30000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }
    static void kill(QProcess *p)
    {
        ::kill(pid_t(p->processId()), SIGKILL);
        p->waitForFinished(30000);
    }

    // Hands an address to the running program as the browser side does.
    static bool addUrl(const QString &url)
    {
        ExchangeBlock block;
        if (!block.open())
            return false;
        block.SetUrl(url);
        block.close();
        return InstanceClient::send(QStringLiteral("Sivano"), CmdAddUrl, 0, nullptr, 20000);
    }

    QString log() const { return read(QStringLiteral("sivano.log")); }
    QString read(const QString &name) const
    {
        QFile f(filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QByteArray bytes(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The HTTP plug-in's saved download of url, or null.
    std::unique_ptr<XmlDocument> savedDownloads() const
    {
        auto doc = std::make_unique<XmlDocument>();
        if (!doc->loadFromFile(filePath(QStringLiteral("Downloads_Http.xml"))))
            return nullptr;
        return doc;
    }
    QString savedStatus(const QString &url) const
    {
        const std::unique_ptr<XmlDocument> doc = savedDownloads();
        if (!doc)
            return QString();
        for (const XmlElement *item : doc->root()->children()) {
            if (item->attribute(QStringLiteral("Url")) == url)
                return item->attribute(QStringLiteral("Status"));
        }
        return QString();
    }

    QTemporaryDir home;
    QTemporaryDir runtime;
    QTemporaryDir config;
    QByteArray display;

private:
    QProcess *newProcess(const QStringList &arguments)
    {
        processes.push_back(std::make_unique<QProcess>());
        QProcess *p = processes.back().get();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        // On a private X server when a test answers a window with keys.
        if (display.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        }
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        p->setProcessEnvironment(env);
        p->setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
        p->setArguments(arguments);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        return p;
    }

    std::vector<std::unique_ptr<QProcess>> processes;
};

// Starts the program again with a task that resumes the paused downloads a
// few seconds later; the download of big.bin arrives whole and is kept as
// done.
void resumeAfterRestart(Program &program, const Site &site, const QString &url)
{
    if (!program.scheduleStartAll())
        QSKIP("too close to midnight for a scheduled start");
    const QDate started = QDate::currentDate();
    QProcess *p = program.start();
    QVERIFY(p);
    QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 60000);
    QCOMPARE(program.bytes(program.downloads() + QStringLiteral("big.bin")), site.Big);
    QVERIFY(Program::terminate(p));
    QCOMPARE(program.savedStatus(url), QStringLiteral("3"));

    // The received bytes are in the statistics saved at the end, today's
    // count and the total alike.
    XmlDocument options;
    QVERIFY(options.loadFromFile(program.filePath(QStringLiteral("Options.xml"))));
    const XmlElement *statistics = options.root()->child(QStringLiteral("Statistics"));
    const XmlElement *downloads = statistics ? statistics->child(QStringLiteral("Downloads")) : nullptr;
    QVERIFY(downloads);
    const qint64 total = downloads->intAttribute(QStringLiteral("Total"), -1);
    QVERIFY2(total >= site.Big.size(), qPrintable(QString::number(total)));
    const QDate today = QDate::currentDate();
    if (today != started)
        return; // counted on two days
    qint64 day = -1;
    for (const XmlElement *item : downloads->children()) {
        if (item->intAttribute(QStringLiteral("Year")) == today.year()
            && item->intAttribute(QStringLiteral("Month")) == today.month())
            day = item->intAttribute(QStringLiteral("Val") + QString::number(today.day()), -1);
    }
    QCOMPARE(day, total);
}

} // namespace

// The program as a user runs it: started, handed addresses and files,
// stopped by the session or killed, started again.
class TestWholeProgram : public QObject
{
    Q_OBJECT

private slots:
    void pausedDownloadOutlivesTheSessionEnd()
    {
        Site site;
        QVERIFY(site.started);
        Program program;
        QVERIFY(program.installHttp());
        program.writeOptions(QStringLiteral("<DownAutoStart>0</DownAutoStart>"));
        const QString url = site.url(QStringLiteral("big.bin"));

        QProcess *first = program.start();
        QVERIFY(first);
        QVERIFY(Program::addUrl(url));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Adding ") + url), 20000);
        QVERIFY(Program::terminate(first));
        // Written at the session's end, paused as it was.
        QCOMPARE(program.savedStatus(url), QStringLiteral("2"));
        QVERIFY(!QFile::exists(program.downloads() + QStringLiteral("big.bin")));

        resumeAfterRestart(program, site, url);
    }

    // The browser side left an address before the program started; the
    // periodic save keeps it even when the program is killed.
    void periodicSaveOutlivesAKill()
    {
        Site site;
        QVERIFY(site.started);
        Program program;
        QVERIFY(program.installHttp());
        program.writeOptions(QStringLiteral("<DownAutoStart>0</DownAutoStart><AutoDownloads>1</AutoDownloads>"));
        const QString url = site.url(QStringLiteral("big.bin"));
        {
            ExchangeBlock block;
            QVERIFY2(block.create(), qPrintable(block.errorString()));
            block.SetUrl(url);
            block.SetPendingCommand(CmdAddUrl);
            block.close();
        }

        QProcess *first = program.start();
        QVERIFY(first);
        QTRY_COMPARE_WITH_TIMEOUT(program.savedStatus(url), QStringLiteral("2"), 20000);
        Program::kill(first);

        resumeAfterRestart(program, site, url);
    }

    // At start the update check asks a service that never answers: the one
    // connection allowed fetches a handed-over file meanwhile, the service
    // is asked once, and the check ends quietly with nothing recorded.
    void updateCheckAtStartIsOneQuietTry()
    {
        Site site;
        QVERIFY(site.started);
        Program program;
        QVERIFY(program.installHttp());
        const QString path = QStringLiteral("/hostile/stall/40");
        program.writeOptions(QStringLiteral("<LastUpdateCheck>0</LastUpdateCheck><Plugins><Update><Url>%1</Url></Update>"
                                            "<DownHttp><MaxDownloads>1</MaxDownloads><MaxRetry>100</MaxRetry>"
                                            "<TimeOut>10000</TimeOut></DownHttp></Plugins>")
                                 .arg(site.server.baseUrl(QStringLiteral("http")) + path));
        QProcess *p = program.start();
        QVERIFY(p);
        const QString url = site.url(QStringLiteral("big.bin"));
        QVERIFY(Program::addUrl(url));
        const QString finished = QStringLiteral("] DOWNLOAD: Finished ") + url;
        const QString ended = QStringLiteral("] Update check: no answer from ");
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(ended), 60000);
        const QString log = program.log();
        QVERIFY2(log.contains(finished) && log.indexOf(finished) < log.indexOf(ended), qPrintable(log));
        QCOMPARE(program.bytes(program.downloads() + QStringLiteral("big.bin")), site.Big);
        QTest::qWait(2500);
        int asked = 0;
        for (const QJsonObject &entry : site.server.serverLog())
            asked += entry[QStringLiteral("path")].toString() == path ? 1 : 0;
        QCOMPARE(asked, 1);
        QVERIFY(Program::terminate(p));
        XmlDocument options;
        QVERIFY(options.loadFromFile(program.filePath(QStringLiteral("Options.xml"))));
        const XmlElement *last = options.root()->child(QStringLiteral("LastUpdateCheck"));
        QCOMPARE(last ? last->intValue(-1) : 0, 0);
    }

    void refusedAndFailingPluginsAreLogged()
    {
        Program program;
        const QString writable = installFixturePlugin(program.home.path(), QStringLiteral("fixture_tool"),
                                                      QStringLiteral("shared.so"), 0664);
        const QString throwing = installFixturePlugin(program.home.path(), QStringLiteral("fixture_throws"));
        QVERIFY(!writable.isEmpty() && !throwing.isEmpty());
        program.writeOptions();
        QProcess *p = program.start();
        QVERIFY(p);
        QVERIFY(Program::terminate(p));
        const QString log = program.log();
        QCOMPARE(log.count(QStringLiteral("] Plugin refused: ") + writable + QStringLiteral(": writable by group or others\n")), 1);
        QCOMPARE(log.count(QStringLiteral("] Plugin failed to load: ") + throwing + QStringLiteral(": broken plug-in\n")), 1);
        // Each failure is one line, and the program went on.
        QCOMPARE(log.count(writable), 1);
        QCOMPARE(log.count(throwing), 1);
        QVERIFY(log.endsWith(QStringLiteral("] Application Closed\n")));
    }

    void languageOfTheSettingsAppliesAtStart()
    {
        Site site;
        QVERIFY(site.started);
        Program program;
        QVERIFY(program.installHttp());
        program.writeOptions(QStringLiteral("<Language>French</Language><DownAutoStart>0</DownAutoStart>"));
        QProcess *p = program.start();
        QVERIFY(p);
        const QString url = site.url(QStringLiteral("big.bin"));
        QVERIFY(Program::addUrl(url));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Ajout de ") + url), 20000);
        QVERIFY(Program::terminate(p));
        QVERIFY(program.log().endsWith(QStringLiteral("] Application fermée\n")));
        // The language stays in the settings.
        QVERIFY(program.read(QStringLiteral("Options.xml")).contains(QStringLiteral("<Language>French</Language>")));
    }

    // A web project handed over by a second start runs to its end with no
    // other action.
    void handedOverProjectRunsToItsEnd()
    {
        Site site;
        QVERIFY(site.started);
        // The reopen question is answered with the keyboard; the drop
        // target stays hidden so that it cannot take the focus.
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        // A zone away from UTC, for the program and for this test's own
        // reading of the dates it writes.
        const ZoneGuard zone("Asia/Kolkata");
        Program program;
        program.display = server.display();
        QVERIFY(program.installHttp());
        program.writeOptions(QStringLiteral("<DetailLog>-1</DetailLog><DropVisible>0</DropVisible>"));
        const QString save = program.downloads() + QStringLiteral("site");
        QVERIFY(QDir().mkpath(save));
        const QString file = program.filePath(QStringLiteral("Site.spf"));
        {
            TPWeb project;
            project.Name = QStringLiteral("Site");
            project.SavePath = save;
            project.File = file;
            project.SaveFiles = true;
            project.Status = psWaiting;
            project.AddLinksHandler();
            TWStartPoint *start = project.StartPoints->AddWeb();
            start->Address = site.url(QStringLiteral("index.html"));
            start->Status = 1;
            QString error;
            QVERIFY2(project.SaveToFile(file, &error), qPrintable(error));
        }

        QProcess *first = program.start();
        QVERIFY(first);
        QCOMPARE(program.runSecond({file}), 0);
        const QString closed = QStringLiteral("] Closed Form TfoProjectOpen\n");
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] Opened Form TfoProjectOpen\n")), 20000);
        XKeyboard keyboard(server.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Project Reopen")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(0x0D));
        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(closed), qPrintable(program.log()), XKeyboard::Patience);
        const auto status = [&] {
            XmlDocument doc;
            return doc.loadFromFile(file) ? doc.root()->childValue(QStringLiteral("Status")) : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(status(), QString::number(psCompleted), 60000);
        QDirIterator found(save, {QStringLiteral("part.bin")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(found.hasNext());
        QCOMPARE(program.bytes(found.next()), site.Big.left(5000));
        // The file written at the end keeps what the crawl found: its files
        // in the history, their addresses among the known links.
        XmlDocument saved;
        QVERIFY(saved.loadFromFile(file));
        const XmlElement *history = saved.root()->child(QStringLiteral("History"));
        QVERIFY(history);
        QVERIFY(history->childCount() >= 2);
        // Their dates are the program's local time, written without an offset.
        const QRegularExpression localText(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"));
        for (const XmlElement *item : history->children()) {
            const QString date = item->attribute(QStringLiteral("Date"));
            QVERIFY2(localText.match(date).hasMatch(), qPrintable(date));
            const qint64 age = QDateTime::fromString(date, Qt::ISODate).secsTo(QDateTime::currentDateTime());
            QVERIFY2(age >= 0 && age < 600, qPrintable(date));
        }
        const XmlElement *handlers = saved.root()->child(QStringLiteral("Handlers"));
        const XmlElement *links = handlers ? handlers->child(QStringLiteral("Links")) : nullptr;
        QVERIFY(links);
        QStringList known;
        for (const XmlElement *link : links->children())
            known << link->attribute(QStringLiteral("Value"));
        QVERIFY2(known.contains(site.url(QStringLiteral("index.html"))), qPrintable(known.join(QLatin1Char(' '))));
        QVERIFY2(known.contains(site.url(QStringLiteral("part.bin"))), qPrintable(known.join(QLatin1Char(' '))));
        QVERIFY(Program::terminate(first));
    }
};

QTEST_GUILESS_MAIN(TestWholeProgram)
#include "tst_wholeprogram.moc"
