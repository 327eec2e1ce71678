#include "common/nntptestserver.h"
#include "common/pluginfixtures.h"
#include "common/programcopy.h"
#include "common/siteproject.h"
#include "common/testfiles.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "contract/notifier.h"
#include "core/engine/history.h"
#include "core/engine/pweb.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "core/fosivano.h"
#include "core/services/scheduler.h"
#include "base/xmldocument.h"
#include "platform/exchangeblock.h"

#include <QDir>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

#include <time.h>

namespace {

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

// A web site of one page linking to one file, and a larger file; over
// HTTPS when tls names a folder for the server's certificate.
struct Site
{
    explicit Site(const QString &tls = QString())
        : scheme(tls.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"))
    {
        writeFile(root.filePath(QStringLiteral("index.html")), "<html><body><a href=\"part.bin\">part</a></body></html>");
        Big = randomBytes(300 * 1024, 28);
        writeFile(root.filePath(QStringLiteral("big.bin")), Big);
        writeFile(root.filePath(QStringLiteral("part.bin")), Big.left(5000));
        QStringList arguments = {root.path()};
        if (!tls.isEmpty())
            arguments << QStringLiteral("--tls") << tls;
        started = server.start(QStringLiteral("http_server.py"), arguments);
    }
    QString url(const QString &name) const
    {
        return server.baseUrl(scheme) + QStringLiteral("/files/") + name;
    }
    void write(const QString &name, const QByteArray &bytes) const { writeFile(root.filePath(name), bytes); }

    QString scheme;
    QTemporaryDir root;
    TestServer server;
    QByteArray Big;
    bool started = false;
};

// The real program in a private program folder, runtime folder and user
// configuration, driven as the browser side and a second instance would.
class Program : public ProgramCopy
{
public:
    explicit Program(const QByteArray &display = QByteArray())
        : ProgramCopy(display)
    {
        copyFromBuild(QStringLiteral("Languages"));
    }

    bool installHttp() const { return installPlugin(QStringLiteral("HttpProtocol.so")); }

    // Options.xml with the settings every test wants and the given elements.
    void writeSessionOptions(const QString &elements = QString()) const
    {
        writeOwnOptions(QStringLiteral("<UseLog>-1</UseLog><MonitorPrompt>0</MonitorPrompt><TipOfTheDay>0</TipOfTheDay>"
                                       "<DownloadDir>%1</DownloadDir>%2")
                            .arg(downloads(), elements));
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

    QString read(const QString &name) const { return QString::fromUtf8(readFile(filePath(name))); }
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
    QCOMPARE(readFile(program.downloads() + QStringLiteral("big.bin")), site.Big);
    QVERIFY(ProgramCopy::stop(p));
    QCOMPARE(program.savedStatus(url), QStringLiteral("3"));
    // A finished download keeps its size for the next start.
    QCOMPARE(program.savedAttribute(url, QStringLiteral("Size")), QString::number(site.Big.size()));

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

// Hands a project file over by a second start and answers the reopen
// question with Enter, as a user would.
void handOverProject(Program &program, const QByteArray &display, const QString &file)
{
    // The log may hold the lines of earlier starts: only new ones count.
    const QString opened = QStringLiteral("] Opened Form TfoProjectOpen\n");
    const QString closed = QStringLiteral("] Closed Form TfoProjectOpen\n");
    const qsizetype openedBefore = program.log().count(opened);
    const qsizetype closedBefore = program.log().count(closed);
    program.startSecond({file});
    QTRY_VERIFY_WITH_TIMEOUT(program.log().count(opened) > openedBefore, 20000);
    XKeyboard keyboard(display);
    QVERIFY2(keyboard.activate(QStringLiteral("Project Reopen")), qPrintable(keyboard.titles()));
    QVERIFY(keyboard.tap(0x0D));
    QTRY_VERIFY2_WITH_TIMEOUT(program.log().count(closed) > closedBefore, qPrintable(program.log()),
                              XKeyboard::Patience);
}

// What the FTP explorer's settings file holds: its address history, and
// whether its place and its columns are there. Empty when the file is there
// but does not read.
struct FtpExplorerState
{
    QStringList history;
    bool position = false;
    bool columns = false;
};

std::optional<FtpExplorerState> ftpExplorerState(const Program &program)
{
    FtpExplorerState state;
    const QString file = program.filePath(QStringLiteral("Options_FtpEx.xml"));
    if (!QFile::exists(file))
        return state;
    XmlDocument doc;
    if (!doc.loadFromFile(file))
        return std::nullopt;
    const XmlElement *history = doc.root()->child(QStringLiteral("History"));
    for (const XmlElement *item : history ? history->children() : QList<XmlElement *>())
        state.history << item->attribute(QStringLiteral("Value"));
    state.position = doc.root()->child(QStringLiteral("Position")) != nullptr;
    state.columns = doc.root()->child(QStringLiteral("Columns")) != nullptr;
    return state;
}

// The FTP explorer opened from the main window (Ctrl+T) and sent to
// address through its connect dialog (Alt+C), as a user does.
bool connectFtpExplorer(const Program &program, XKeyboard &keyboard, const QString &address)
{
    if (!program.send(TfoSivano::CmdRestore, 0, nullptr, 5000) || !keyboard.activate(QStringLiteral("Sivano"))
        || !keyboard.chord({XKeyboard::ControlKey}, 'T') || !keyboard.activate(QStringLiteral("FTP Explorer"))
        || !keyboard.chord({XKeyboard::AltKey}, 'C'))
        return false;
    const WindowId dialog = keyboard.waitForWindow(QStringLiteral("Connect"));
    return dialog && keyboard.waitForFocus(dialog) && keyboard.type(address) && keyboard.tap(0x0D)
        && keyboard.waitForNoWindow(QStringLiteral("Connect"));
}

// A protocol plug-in's download list as the next start reads it ("Http"
// reads Downloads_Http.xml): the address and status of each download as
// the list last gave them, in its order, then those of the downloads that
// started since the list was written, one element a line in the start
// record beside it. Empty when either does not read.
std::optional<QList<QPair<QString, QString>>> downloadsListed(const Program &program, const QString &protocol)
{
    XmlDocument doc;
    if (!doc.loadFromFile(program.filePath(QStringLiteral("Downloads_%1.xml").arg(protocol))))
        return std::nullopt;
    QList<QPair<QString, QString>> listed;
    QSet<QString> urls;
    for (const XmlElement *item : doc.root()->children()) {
        listed.append({item->attribute(QStringLiteral("Url")), item->attribute(QStringLiteral("Status"))});
        urls.insert(listed.constLast().first);
    }
    const QByteArray starts = readFile(program.filePath(QStringLiteral("Downloads_%1.starts").arg(protocol)));
    XmlDocument recorded;
    if (!recorded.loadFromData("<Downloads>" + starts + "</Downloads>"))
        return std::nullopt;
    for (const XmlElement *item : recorded.root()->children()) {
        const QString url = item->attribute(QStringLiteral("Url"));
        if (!urls.contains(url)) {
            listed.append({url, item->attribute(QStringLiteral("Status"))});
            urls.insert(url);
        }
    }
    return listed;
}

// The files named like pattern under folder.
QStringList filesNamed(const QString &folder, const QString &pattern)
{
    QStringList files;
    QDirIterator found(folder, {pattern}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (found.hasNext())
        files << found.next();
    return files;
}

} // namespace

// The kills of the whole-program run: a round costs some seven seconds, half
// of it waiting for the kill, so twenty fit the test's time limit with room
// for a sanitized build or a two-core machine.
constexpr int KillRounds = 20;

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
        program.writeSessionOptions(QStringLiteral("<DownAutoStart>0</DownAutoStart>"));
        const QString url = site.url(QStringLiteral("big.bin"));

        QProcess *first = program.start();
        QVERIFY(first);
        QVERIFY(program.addUrl(url));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Adding ") + url), 20000);
        QVERIFY(ProgramCopy::stop(first));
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
        program.writeSessionOptions(QStringLiteral("<DownAutoStart>0</DownAutoStart><AutoDownloads>1</AutoDownloads>"));
        const QString url = site.url(QStringLiteral("big.bin"));
        {
            ExchangeBlock block;
            QVERIFY2(block.create(), qPrintable(block.errorString()));
            block.SetUrl(url);
            block.SetPendingCommand(TfoSivano::CmdAddUrl);
            block.close();
        }

        QProcess *first = program.start();
        QVERIFY(first);
        QTRY_COMPARE_WITH_TIMEOUT(program.savedStatus(url), QStringLiteral("2"), 20000);
        ProgramCopy::kill(first);

        resumeAfterRestart(program, site, url);
    }

    // Killed at a random moment again and again, the program comes back
    // each time with every download added five seconds before, the project
    // opened a second before, every file finished five seconds before in
    // its history, the addresses the FTP explorer was sent to five seconds
    // before in its history (its place and columns with them), a crawl that
    // runs all along with every page it finished five seconds before, and
    // a news post of many parts, each part finished five seconds before
    // kept as done; the lists on disk always read. In the end every
    // download arrives whole in the one file it started, none saved beside
    // as "name (1)", the crawl's every page whole, the news post whole, and
    // few pages or parts fetched twice. SIVANO_KILL_ROUNDS sets the number
    // of kills.
    void nothingLostOnAKill()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        const int rounds = qEnvironmentVariableIsSet("SIVANO_KILL_ROUNDS")
            ? qEnvironmentVariableIntValue("SIVANO_KILL_ROUNDS") : KillRounds;
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        const QByteArray trail = "seed " + QByteArray::number(seed);

        // Two files a round, each long enough at the slow address to be
        // killed in the middle of.
        Site site;
        QVERIFY(site.started);
        const qsizetype fileSize = 400 * 1024;
        QMap<QString, QByteArray> served;  // local name -> content
        const auto slowUrl = [&](const QString &name) {
            return site.server.baseUrl(QStringLiteral("http")) + QStringLiteral("/slow/") + name;
        };

        // A news post of many parts, each part sent slowly, queued from the
        // news explorer in an earlier session: its parts come in through
        // the kills.
        const QString newsLog = QDir(site.root.path()).filePath(QStringLiteral("news.log"));
        NntpTestServer news;
        QVERIFY(news.start({QStringLiteral("--slow"), QStringLiteral("2"), QStringLiteral("--log"), newsLog}));
        const QByteArray post = news.originalFile(QStringLiteral("slow.bin"));
        QVERIFY(!post.isEmpty());
        constexpr int postParts = 20;
        QStringList newsParts;
        for (int part = 1; part <= postParts; ++part)
            newsParts << QStringLiteral("news://local/alt.binaries.slow/%1").arg(part);

        Program program(server.display());
        QVERIFY(program.installHttp());
        for (const char *plugin : {"nntp.so", "FileRover.so"})
            QVERIFY(program.installPlugin(QString::fromLatin1(plugin)));
        {
            XmlDocument queued;
            queued.setRootName(QStringLiteral("Downloads"));
            XmlElement *downloads = queued.root();
            for (int part = 1; part <= postParts; ++part) {
                XmlElement *download = downloads->addChild(QStringLiteral("Download"));
                download->setAttribute(QStringLiteral("Url"), newsParts.at(part - 1));
                download->setAttribute(QStringLiteral("SavePath"), program.downloads());
                download->setIntAttribute(QStringLiteral("Status"), dsWaiting);
                download->setIntAttribute(QStringLiteral("Priority"), 100);
                const QList<QPair<QString, QString>> values = {{QStringLiteral("name"), QStringLiteral("slow.bin")},
                                                               {QStringLiteral("part"), QString::number(part)},
                                                               {QStringLiteral("partscount"), QString::number(postParts)}};
                for (const auto &[name, value] : values) {
                    XmlElement *item = download->addChild(QStringLiteral("Value"));
                    item->setAttribute(QStringLiteral("Name"), name);
                    item->setAttribute(QStringLiteral("Value"), value);
                }
            }
            QVERIFY(queued.saveToFile(program.filePath(QStringLiteral("Downloads_Nntp.xml"))));
        }
        // A project handed over: it waits long before each of its downloads
        // but the first of a start; once it has its two files it ends.
        const QString projectFile =
            program.writeSiteProject(site.url(QStringLiteral("index.html")), [](TPWeb &project) { project.Wait = 3600; });
        QVERIFY(!projectFile.isEmpty());
        // A crawl that runs from the first start: a chain of pages, one
        // fetched a second, each long enough to be killed in the middle of.
        const int crawlPages = 40;
        QMap<QString, QByteArray> pages;  // address -> content
        for (int i = 0; i < crawlPages; ++i) {
            const QString name = QStringLiteral("c%1.html").arg(i);
            QByteArray page = "<html><body>";
            if (i + 1 < crawlPages)
                page += QStringLiteral("<a href=\"c%1.html\">next</a>").arg(i + 1).toUtf8();
            page += randomBytes(12 * 1024, quint32(1000 + i)).toHex() + "</body></html>";
            site.write(name, page);
            pages.insert(slowUrl(name), page);
        }
        const QString crawlFile = program.writeSiteProject(
            slowUrl(QStringLiteral("c0.html")), [](TPWeb &project) { project.Wait = 1; }, QStringLiteral("Crawl"));
        QVERIFY(!crawlFile.isEmpty());
        program.writeSessionOptions(QStringLiteral("<DetailLog>-1</DetailLog><DropVisible>0</DropVisible>"
                                                   "<AutoDownloads>1</AutoDownloads><SaveHistory>-1</SaveHistory>"
                                                   "<Projects><Project File=\"%1\"/></Projects>"
                                                   "<NntpHosts MaxId=\"1\"><Host Name=\"local\" Address=\"127.0.0.1\" "
                                                   "Port=\"%2\" User=\"\" Pass=\"\" File=\"\" Id=\"1\"/></NntpHosts>")
                                        .arg(crawlFile.toHtmlEscaped())
                                        .arg(news.port()));
        // When the test first saw each download's end in the log. The log
        // keeps the lines of earlier starts: only a line more than those
        // counted so far is a new end (of a file fetched again because a
        // kill came too soon after its first end to keep it).
        QElapsedTimer clock;
        clock.start();
        QHash<QString, qint64> finishedAt;
        QHash<QString, int> endsSeen;
        const auto noteFinished = [&] {
            static const QRegularExpression line(QStringLiteral("\\] DOWNLOAD: Finished (\\S+)"));
            QHash<QString, int> ends;
            auto found = line.globalMatch(program.log());
            while (found.hasNext())
                ++ends[found.next().captured(1)];
            for (auto end = ends.cbegin(); end != ends.cend(); ++end) {
                if (end.value() > endsSeen.value(end.key()) && !finishedAt.contains(end.key()))
                    finishedAt.insert(end.key(), clock.elapsed());
                endsSeen.insert(end.key(), end.value());
            }
        };
        // What the settings' history holds on disk.
        const auto inHistory = [&]() -> std::optional<QSet<QString>> {
            XmlDocument doc;
            if (!doc.loadFromFile(program.filePath(QStringLiteral("Options.xml"))))
                return std::nullopt;
            QSet<QString> urls;
            const XmlElement *history = doc.root()->child(QStringLiteral("History"));
            for (const XmlElement *item : history ? history->children() : QList<XmlElement *>())
                urls.insert(item->attribute(QStringLiteral("Url")));
            return urls;
        };

        // The addresses of the HTTP downloads the next start reads.
        const auto listed = [&]() -> std::optional<QStringList> {
            const auto downloads = downloadsListed(program, QStringLiteral("Http"));
            if (!downloads)
                return std::nullopt;
            QStringList urls;
            for (const auto &download : *downloads)
                urls << download.first;
            return urls;
        };
        // Listed in the index, or ended (its file says so and it left the
        // list).
        const auto projectIndexed = [&]() -> std::optional<bool> {
            XmlDocument doc;
            if (!doc.loadFromFile(program.filePath(QStringLiteral("Options.xml"))))
                return std::nullopt;
            if (projectStatus(projectFile) == QLatin1String("5"))
                return true;
            const XmlElement *index = doc.root()->child(QStringLiteral("Projects"));
            for (const XmlElement *entry : index ? index->children() : QList<XmlElement *>()) {
                if (entry->attribute(QStringLiteral("File")) == projectFile)
                    return true;
            }
            return false;
        };

        QStringList sure;   // on the list for good
        QStringList gone;   // added too shortly before a kill to be kept
        // The addresses the FTP explorer was sent to, and when.
        QList<QPair<QString, qint64>> explored;
        XKeyboard keyboard(server.display());
        bool projectSure = false;
        // Since the project was handed over; again at the next start while
        // a kill came too soon for it to be kept.
        QElapsedTimer projectSince;
        for (int round = 0; round < rounds; ++round) {
            const QByteArray where = trail + ", round " + QByteArray::number(round);
            QProcess *p = program.start();
            QVERIFY2(p, where.constData());
            QElapsedTimer since;
            if (!projectSure) {
                handOverProject(program, server.display(), projectFile);
                if (QTest::currentTestFailed())
                    return;
                projectSince.start();
            }
            // A new address each round; the explorer stays open until the
            // kill.
            const QString address = QStringLiteral("127.0.0.1/round%1").arg(round);
            QVERIFY2(connectFtpExplorer(program, keyboard, address), (where + " " + keyboard.titles().toUtf8()).constData());
            explored.append({QStringLiteral("ftp://") + address + QLatin1Char('/'), clock.elapsed()});
            QStringList added;
            for (int i = 0; i < 2; ++i) {
                const QString name = QStringLiteral("r%1-%2.bin").arg(round).arg(i);
                served.insert(name, randomBytes(fileSize, quint32(round * 2 + i + 1)));
                QVERIFY(writeFile(site.root.filePath(name), served.value(name)));
                added << slowUrl(name);
            }
            since.start();
            for (const QString &url : added)
                QVERIFY2(program.addUrl(url), where.constData());
            // Killed anywhere from at once to well after the last save.
            const int waitMs = int(random.bounded(9000));
            QElapsedTimer waited;
            waited.start();
            do {
                QTest::qWait(100);
                noteFinished();
            } while (waited.elapsed() < waitMs);
            const bool older = since.elapsed() >= 5000;
            // A project joining the list is written at once, not gathered.
            const bool projectOlder = projectSince.elapsed() >= 1000;
            const qint64 killedAt = clock.elapsed();
            ProgramCopy::kill(p);

            // Every file finished five seconds before is in the history on
            // disk, a news part also done in its list; every page the crawl
            // finished then is in what its file and journal give when the
            // project opens.
            const std::optional<QSet<QString>> history = inHistory();
            QVERIFY2(history, where.constData());
            std::unique_ptr<TSProject> crawl = TSProject::LoadFromFile(crawlFile);
            QVERIFY2(crawl, where.constData());
            const auto newsListed = downloadsListed(program, QStringLiteral("Nntp"));
            QVERIFY2(newsListed, where.constData());
            QHash<QString, QString> newsOnDisk;  // address -> status
            for (const auto &[url, status] : *newsListed)
                newsOnDisk.insert(url, status);
            // A page is kept in what the crawl's file and journal give, any
            // other file in the history, a news part also as done in its
            // list.
            const auto kept = [&](const QString &url) {
                if (pages.contains(url)) {
                    const TSHistoryItem *page = crawl->History->FindByUrl(url);
                    return page && page->Status == dsDone;
                }
                return history->contains(url) && (!newsParts.contains(url) || newsOnDisk.value(url) == QLatin1String("3"));
            };
            for (auto at = finishedAt.begin(); at != finishedAt.end();) {
                if (killedAt - at.value() >= 5000) {
                    QVERIFY2(kept(at.key()), (where + " lost the end of " + at.key().toUtf8() + ", finished "
                                              + QByteArray::number(killedAt - at.value()) + " ms before")
                                                 .constData());
                } else if (!kept(at.key())) {
                    // Ended too shortly before the kill to be kept: not
                    // asked for again unless it ends again.
                    at = finishedAt.erase(at);
                    continue;
                }
                ++at;
            }

            // The news post, every part of it, whatever it had done.
            for (const QString &part : std::as_const(newsParts))
                QVERIFY2(newsOnDisk.contains(part), (where + " lost " + part.toUtf8()).constData());
            // The explorer's addresses, with its place and columns.
            const std::optional<FtpExplorerState> explorer = ftpExplorerState(program);
            QVERIFY2(explorer, where.constData());
            for (auto at = explored.begin(); at != explored.end();) {
                const bool kept = explorer->history.contains(at->first);
                if (killedAt - at->second >= 5000) {
                    QVERIFY2(kept, (where + " lost from the explorer " + at->first.toUtf8() + ": "
                                    + explorer->history.join(u' ').toUtf8())
                                       .constData());
                    QVERIFY2(explorer->position && explorer->columns, (where + " lost the explorer's place").constData());
                } else if (!kept) {
                    // Typed too shortly before the kill to be kept.
                    at = explored.erase(at);
                    continue;
                }
                ++at;
            }

            const std::optional<QStringList> onDisk = listed();
            QVERIFY2(onDisk, where.constData());
            for (const QString &url : std::as_const(sure))
                QVERIFY2(onDisk->contains(url), (where + " lost " + url.toUtf8()).constData());
            for (const QString &url : added) {
                QVERIFY2(!older || onDisk->contains(url), (where + " lost " + url.toUtf8()).constData());
                (onDisk->contains(url) ? sure : gone) << url;
            }
            // Nothing else, and nothing twice: a project's file that ended
            // must not turn into a download of the user's.
            QStringList unknown;
            for (const QString &url : *onDisk)
                if (!sure.contains(url) || onDisk->count(url) > 1)
                    unknown << url;
            QVERIFY2(unknown.isEmpty(), (where + " listed " + unknown.join(u' ').toUtf8()).constData());
            QCOMPARE(onDisk->size(), sure.size());
            const std::optional<bool> indexed = projectIndexed();
            QVERIFY2(indexed, where.constData());
            QVERIFY2(*indexed || !(projectSure || projectOlder), (where + " lost the project").constData());
            projectSure = projectSure || *indexed;
        }
        QVERIFY(projectSure);

        // The last start takes every download to its end.
        QProcess *p = program.start();
        QVERIFY(p);
        const auto allDone = [&] {
            for (const QString &url : std::as_const(sure)) {
                if (program.savedStatus(url) != QLatin1String("3"))
                    return false;
            }
            for (const QString &part : std::as_const(newsParts)) {
                if (program.savedStatus(part, QStringLiteral("Downloads_Nntp.xml")) != QLatin1String("3"))
                    return false;
            }
            return projectStatus(crawlFile) == QLatin1String("5");
        };
        QTRY_VERIFY2_WITH_TIMEOUT(allDone(), trail.constData(), 120000);
        QVERIFY(ProgramCopy::stop(p));
        QVERIFY2(projectIndexed().value_or(false), trail.constData());
        const QString log = program.log();
        for (const char *complaint : {"download list", "settings file", "Unable to load project"})
            QVERIFY2(!log.contains(QLatin1String(complaint)), (trail + ": " + complaint).constData());
        // One file per download that was ever added, none beside it; whole
        // for those kept.
        QStringList allowed;
        for (const QString &url : std::as_const(sure) + gone)
            allowed << url.section(QLatin1Char('/'), -1);
        allowed << QStringLiteral("slow.bin");
        const QStringList files = QDir(program.downloads()).entryList(QDir::Files);
        for (const QString &name : files)
            QVERIFY2(allowed.contains(name), (trail + ": unexpected file " + name.toUtf8()).constData());
        for (const QString &url : std::as_const(sure)) {
            const QString name = url.section(QLatin1Char('/'), -1);
            QVERIFY2(readFile(program.downloads() + name) == served.value(name),
                     (trail + ": " + name.toUtf8() + " is not whole").constData());
        }
        // The crawl's pages whole, a page cut by a kill fetched again; each
        // kill costs a page or two, never the crawl so far.
        const QString crawled = program.downloads() + QStringLiteral("crawl");
        for (auto page = pages.cbegin(); page != pages.cend(); ++page) {
            const QString name = page.key().section(QLatin1Char('/'), -1);
            const QString local = foundFile(crawled, name);
            QVERIFY2(!local.isEmpty() && readFile(local) == page.value(),
                     (trail + ": " + name.toUtf8() + " is not whole").constData());
        }
        qsizetype fetched = 0;
        for (const QJsonObject &entry : site.server.serverLog())
            fetched += entry.value("path").toString().startsWith(QLatin1String("/slow/c")) ? 1 : 0;
        QVERIFY2(fetched <= crawlPages + 3 * rounds,
                 (trail + ": pages fetched " + QByteArray::number(fetched)).constData());
        QCOMPARE(filesNamed(crawled, QStringLiteral(".sivano-*")), QStringList());
        // The news post joined whole, its waiting parts gone. A kill costs
        // the parts that were running (three at a time) and those that
        // ended since the list was last written (a second at most, three
        // parts or so), never the parts that had come before.
        QVERIFY2(readFile(program.downloads() + QStringLiteral("slow.bin")) == post, trail.constData());
        const QStringList waiting = filesNamed(program.downloads(), QStringLiteral(".sivano-post-*"));
        QVERIFY2(waiting.isEmpty(), (trail + ": left " + waiting.join(u' ').toUtf8()).constData());
        QByteArrayList articles;
        for (const QByteArray &line : readFile(newsLog).split('\n')) {
            if (line.startsWith("ARTICLE ") || line.startsWith("BODY "))
                articles << line;
        }
        QVERIFY2(articles.size() <= postParts + 6 * rounds, (trail + ": parts fetched " + articles.join(", ")).constData());
    }

    // A download fetched in three parts at once is killed part-way. The
    // next start fetches exactly the parts the saved list calls missing
    // (written while the download ran), and the file is the server's to the
    // last byte.
    void downloadInPartsResumesAfterAKill()
    {
        Site site;
        QVERIFY(site.started);
        // Each connection writes a megabyte at a time: parts of several.
        const QByteArray whole = randomBytes(8 * 1024 * 1024, 41);
        site.write(QStringLiteral("parts.bin"), whole);
        Program program;
        QVERIFY(program.installHttp());
        program.writeSessionOptions(QStringLiteral("<Plugins><DownHttp><ThreadsCount>3</ThreadsCount>"
                                                   "<MinSplitSize>100000</MinSplitSize></DownHttp></Plugins>"));
        // 4 KiB every 20 ms a connection: about fourteen seconds for the whole.
        const QString url = site.server.baseUrl(site.scheme) + QStringLiteral("/slow/parts.bin");

        QProcess *first = program.start();
        QVERIFY(first);
        QVERIFY(program.addUrl(url));
        // Ended once the list keeps a map with something received in it.
        QTRY_VERIFY_WITH_TIMEOUT(program.savedAttribute(url, QStringLiteral("Progress")).toLongLong() > 0
                                     && !program.savedParts(url).isEmpty(),
                                 30000);
        ProgramCopy::kill(first);
        // The list written while the download ran holds logins: its owner's
        // alone, and no half-written copy is left beside it.
        const QFileDevice::Permissions shared = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(program.filePath(QStringLiteral("Downloads_Http.xml"))).permissions() & shared,
                 QFileDevice::Permissions());
        QCOMPARE(filesNamed(program.home(), QStringLiteral("Downloads_Http.xml.*")), QStringList());
        const QList<QPair<qint64, qint64>> missing = program.savedParts(url);
        QVERIFY(!missing.isEmpty());
        qint64 left = 0;
        for (const auto &part : missing)
            left += part.second;
        QVERIFY2(left < whole.size(), qPrintable(QString::number(left)));
        const qsizetype before = site.server.serverLog().size();

        if (!program.scheduleStartAll())
            QSKIP("too close to midnight for a scheduled start");
        QProcess *second = program.start();
        QVERIFY(second);
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 60000);
        const QByteArray local = readFile(program.downloads() + QStringLiteral("parts.bin"));
        QCOMPARE(QCryptographicHash::hash(local, QCryptographicHash::Sha256).toHex(),
                 QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex());
        QCOMPARE(site.server.askedRanges(QStringLiteral("/slow/parts.bin"), before), missing);
        QVERIFY(ProgramCopy::stop(second));
        QCOMPARE(program.savedStatus(url), QStringLiteral("3"));
    }

    // The HTTP speed limit switched on with no speed set limits nothing;
    // switched off while a limited download runs, it frees that download.
    void speedLimitSwitchesOnRunningDownloads()
    {
        Site site;
        QVERIFY(site.started);
        Program program;
        QVERIFY(program.installHttp());
        const auto limit = [](int kilobytes) {
            return QStringLiteral("<Plugins><DownHttp><LimitSpeed>-1</LimitSpeed><MaxSpeed>%1</MaxSpeed></DownHttp></Plugins>")
                .arg(kilobytes);
        };
        const auto finished = [&program](const QString &url) {
            return program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url);
        };
        // At 1 KB/s the file would take five minutes.
        program.writeSessionOptions(limit(0));
        QProcess *p = program.start();
        QVERIFY(p);
        const QString first = site.url(QStringLiteral("big.bin"));
        QVERIFY(program.addUrl(first));
        QTRY_VERIFY_WITH_TIMEOUT(finished(first), 60000);
        QVERIFY(ProgramCopy::stop(p));

        program.writeSessionOptions(limit(1));
        site.write(QStringLiteral("again.bin"), site.Big);
        p = program.start();
        QVERIFY(p);
        const QString second = site.url(QStringLiteral("again.bin"));
        QVERIFY(program.addUrl(second));
        QTest::qWait(3000);
        QVERIFY(!finished(second));
        // The browser side switches the limit off, as the menu does.
        QVERIFY(program.send(TfoSivano::CmdSetLimitHttp, 0));
        QTRY_VERIFY_WITH_TIMEOUT(finished(second), 60000);
        QCOMPARE(readFile(program.downloads() + QStringLiteral("again.bin")), site.Big);
        QVERIFY(ProgramCopy::stop(p));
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
        program.writeSessionOptions(QStringLiteral("<LastUpdateCheck>0</LastUpdateCheck><Plugins><Update><Url>%1</Url></Update>"
                                                   "<DownHttp><MaxDownloads>1</MaxDownloads><MaxRetry>100</MaxRetry>"
                                                   "<TimeOut>10000</TimeOut></DownHttp></Plugins>")
                                        .arg(site.server.baseUrl(QStringLiteral("http")) + path));
        QProcess *p = program.start();
        QVERIFY(p);
        const QString url = site.url(QStringLiteral("big.bin"));
        QVERIFY(program.addUrl(url));
        const QString finished = QStringLiteral("] DOWNLOAD: Finished ") + url;
        const QString ended = QStringLiteral("] Update check: no answer from ");
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(ended), 60000);
        const QString log = program.log();
        QVERIFY2(log.contains(finished) && log.indexOf(finished) < log.indexOf(ended), qPrintable(log));
        QCOMPARE(readFile(program.downloads() + QStringLiteral("big.bin")), site.Big);
        QTest::qWait(2500);
        int asked = 0;
        for (const QJsonObject &entry : site.server.serverLog())
            asked += entry[QStringLiteral("path")].toString() == path ? 1 : 0;
        QCOMPARE(asked, 1);
        QVERIFY(Program::stop(p));
        XmlDocument options;
        QVERIFY(options.loadFromFile(program.filePath(QStringLiteral("Options.xml"))));
        const XmlElement *last = options.root()->child(QStringLiteral("LastUpdateCheck"));
        QCOMPARE(last ? last->intValue(-1) : 0, 0);
    }

    void refusedAndFailingPluginsAreLogged()
    {
        Program program;
        const QString writable = installFixturePlugin(program.home(), QStringLiteral("fixture_tool"),
                                                      QStringLiteral("shared.so"), 0664);
        const QString throwing = installFixturePlugin(program.home(), QStringLiteral("fixture_throws"));
        QVERIFY(!writable.isEmpty() && !throwing.isEmpty());
        program.writeSessionOptions();
        QProcess *p = program.start();
        QVERIFY(p);
        QVERIFY(ProgramCopy::stop(p));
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
        program.writeSessionOptions(QStringLiteral("<Language>French</Language><DownAutoStart>0</DownAutoStart>"));
        QProcess *p = program.start();
        QVERIFY(p);
        const QString url = site.url(QStringLiteral("big.bin"));
        QVERIFY(program.addUrl(url));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Ajout de ") + url), 20000);
        QVERIFY(ProgramCopy::stop(p));
        QVERIFY(program.log().endsWith(QStringLiteral("] Application fermée\n")));
        // The language stays in the settings.
        QVERIFY(program.read(QStringLiteral("Options.xml")).contains(QStringLiteral("<Language>French</Language>")));
    }

    // A finished download opens through the desktop when "Execute on
    // completion" is on or when its category opens its files; a script or a
    // program that arrives never does. A stand-in xdg-open keeps what it was
    // given.
    void finishedDownloadsOpenThroughTheDesktop()
    {
        Site site;
        QVERIFY(site.started);
        QVERIFY(writeFile(site.root.filePath(QStringLiteral("run.sh")), "#!/bin/sh\necho hi\n"));
        QVERIFY(writeFile(site.root.filePath(QStringLiteral("notes.txt")), "hello\n"));
        Program program;
        QVERIFY(program.installHttp());
        QVERIFY(program.installFakeOpener());
        const auto fetch = [&](const char *name) {
            const QString url = site.url(QLatin1String(name));
            QVERIFY(program.addUrl(url));
            QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 30000);
        };

        // The add-download dialog's "Execute on completion", as its setting.
        program.writeSessionOptions(QStringLiteral("<DownAutoExecute>-1</DownAutoExecute>"));
        QProcess *first = program.start();
        QVERIFY(first);
        fetch("notes.txt");
        fetch("run.sh");
        fetch("part.bin");
        const QStringList notesOnly{program.downloads() + QStringLiteral("notes.txt")};
        QTRY_COMPARE_WITH_TIMEOUT(program.fakeOpened(), notesOnly, 10000);
        QVERIFY(ProgramCopy::stop(first));
        QCOMPARE(program.fakeOpened(), notesOnly);

        // A category's "Automatically Open File", without the box.
        program.writeSessionOptions(QStringLiteral("<HistoryCats><Category Name=\"Pages\" Id=\"3\" Extensions=\".html\" Auto=\"-1\"/>"
                                                   "</HistoryCats>"));
        QProcess *second = program.start();
        QVERIFY(second);
        fetch("big.bin");
        fetch("index.html");
        const QStringList both = notesOnly + QStringList{program.downloads() + QStringLiteral("index.html")};
        QTRY_COMPARE_WITH_TIMEOUT(program.fakeOpened(), both, 10000);
        QVERIFY(ProgramCopy::stop(second));
        QCOMPARE(program.fakeOpened(), both);
    }

    // The same road with the desktop's own xdg-open on a private X server:
    // the program the user's settings name for the file's type gets it.
    void finishedDownloadOpensInTheDesktopsProgram()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            QSKIP("xdg-open is not installed");
        Site site;
        QVERIFY(site.started);
        QVERIFY(writeFile(site.root.filePath(QStringLiteral("notes.txt")), "hello\n"));
        Program program(server.display());
        QVERIFY(program.installHttp());
        // A viewer for plain text that notes what it was asked to show,
        // chosen as the user's program for the type.
        QTemporaryDir desktop;
        const QString seen = desktop.filePath(QStringLiteral("seen.txt"));
        const QString viewer = desktop.filePath(QStringLiteral("viewer.sh"));
        QVERIFY(writeFile(viewer, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(seen).toUtf8()));
        QVERIFY(QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(desktop.filePath(QStringLiteral("applications"))));
        QVERIFY(writeFile(desktop.filePath(QStringLiteral("applications/sivano-test-viewer.desktop")),
                          QStringLiteral("[Desktop Entry]\nType=Application\nName=Test viewer\nExec=%1 %f\nMimeType=text/plain;\n")
                              .arg(viewer)
                              .toUtf8()));
        QVERIFY(writeFile(program.config() + QStringLiteral("/mimeapps.list"),
                          "[Default Applications]\ntext/plain=sivano-test-viewer.desktop\n"));
        program.setVariable(QStringLiteral("XDG_DATA_HOME"), desktop.path());
        // No desktop session: xdg-open looks the program up itself.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            program.unsetVariable(QLatin1String(name));
        program.writeSessionOptions(QStringLiteral("<DownAutoExecute>-1</DownAutoExecute><DropVisible>0</DropVisible>"));
        QProcess *running = program.start();
        QVERIFY(running);
        QVERIFY(program.addUrl(site.url(QStringLiteral("notes.txt"))));
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readFile(seen)), program.downloads() + QStringLiteral("notes.txt\n"), 30000);
        QVERIFY(ProgramCopy::stop(running));
    }

    // When the desktop finds no program for a finished download, a box
    // over the main window says so, and the program goes on.
    void nothingToOpenWithIsShown()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        Site site;
        QVERIFY(site.started);
        QVERIFY(writeFile(site.root.filePath(QStringLiteral("notes.txt")), "hello\n"));
        Program program(server.display());
        QVERIFY(program.installHttp());
        QVERIFY(program.installFakeOpener(true));
        program.writeSessionOptions(QStringLiteral("<DownAutoExecute>-1</DownAutoExecute><DropVisible>0</DropVisible>"));
        QProcess *running = program.start();
        QVERIFY(running);
        XKeyboard keyboard(server.display());
        // The main window and the box both carry the program's name.
        const auto named = [&keyboard] { return keyboard.titles().split(QLatin1Char('|')).count(QStringLiteral("Sivano")); };
        QVERIFY2(keyboard.waitForWindow(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        QCOMPARE(named(), 1);
        const QString url = site.url(QStringLiteral("notes.txt"));
        QVERIFY(program.addUrl(url));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(program.fakeOpened(), QStringList{program.downloads() + QStringLiteral("notes.txt")}, 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(named() == 2, qPrintable(keyboard.titles()), XKeyboard::Patience);
        QVERIFY(keyboard.tap(0x0D));
        QTRY_VERIFY2_WITH_TIMEOUT(named() == 1, qPrintable(keyboard.titles()), XKeyboard::Patience);
        QVERIFY(ProgramCopy::stop(running));
    }

    // A site served over HTTPS is grabbed whole; its page shows a picture of
    // another HTTPS site, which is fetched too, and links to a file no
    // installed plug-in can fetch, which fails with its reason instead of
    // holding the project open for ever.
    void httpsSiteIsGrabbedToItsEnd()
    {
        QTemporaryDir certificates;
        Site site(certificates.path());
        QVERIFY(site.started);
        Site pictures(certificates.path());
        QVERIFY(pictures.started);
        const QByteArray picture = site.Big.left(3000);
        pictures.write(QStringLiteral("pic.gif"), picture);
        const QString ftpLink = QStringLiteral("ftp://127.0.0.1:9/none.zip");
        site.write(QStringLiteral("index.html"),
                   QStringLiteral("<html><body><a href=\"part.bin\">part</a><img src=\"%1\">"
                                  "<a href=\"%2\">elsewhere</a></body></html>")
                       .arg(pictures.url(QStringLiteral("pic.gif")), ftpLink)
                       .toUtf8());

        Program program;
        QVERIFY(program.installHttp());
        // Both servers show one certificate, which the program is told to
        // trust as OpenSSL programs are.
        program.setVariable(QStringLiteral("SSL_CERT_FILE"), certificates.filePath(QStringLiteral("cert.pem")));
        const QString save = program.downloads() + QStringLiteral("site");
        const QString file = program.writeSiteProject(site.url(QStringLiteral("index.html")));
        QVERIFY(!file.isEmpty());
        program.writeSessionOptions(QStringLiteral("<DetailLog>-1</DetailLog><Projects><Project File=\"%1\"/></Projects>").arg(file));

        QProcess *p = program.start();
        QVERIFY(p);
        QTRY_VERIFY2_WITH_TIMEOUT(projectStatus(file) == QString::number(psCompleted), qPrintable(program.log()), 60000);
        QCOMPARE(readFile(foundFile(save, QStringLiteral("part.bin"))), site.Big.left(5000));
        QCOMPARE(readFile(foundFile(save, QStringLiteral("pic.gif"))), picture);
        // The saved page links to the local copy of the picture.
        const QString page = QString::fromUtf8(readFile(foundFile(save, QStringLiteral("index.html"))));
        QVERIFY2(!page.contains(pictures.url(QStringLiteral("pic.gif"))), qPrintable(page));
        // The link nobody can fetch is a failure of the project, with its reason.
        XmlDocument saved;
        QVERIFY(saved.loadFromFile(file));
        const XmlElement *history = saved.root()->child(QStringLiteral("History"));
        QVERIFY(history);
        QString ftpStatus;
        for (const XmlElement *item : history->children()) {
            if (item->attribute(QStringLiteral("Url")) == ftpLink)
                ftpStatus = item->attribute(QStringLiteral("Status"));
        }
        QCOMPARE(ftpStatus, QString::number(5));
        QVERIFY2(program.log().contains(QStringLiteral("No protocol plug-in can download ") + ftpLink), qPrintable(program.log()));
        QVERIFY(ProgramCopy::stop(p));
    }

    // A download that fails says why in the language of the settings, on the
    // lines the details panel shows, which the detailed log keeps too.
    void failureReasonInTheLanguageOfTheSettings()
    {
        Site site;
        QVERIFY(site.started);
        Program program;
        QVERIFY(program.installHttp());
        program.writeSessionOptions(QStringLiteral("<Language>French</Language><DetailLog>-1</DetailLog>"));
        QProcess *p = program.start();
        QVERIFY(p);
        const QString missing = site.url(QStringLiteral("missing.bin"));
        QVERIFY(program.addUrl(missing));
        const QString reason = QStringLiteral("Le fichier n'est pas sur le serveur : le serveur a répondu 404");
        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(QLatin1Char('<') + reason), qPrintable(program.log()), 30000);
        QVERIFY(ProgramCopy::stop(p));
        // The reason is kept with the failed download for the next start.
        QCOMPARE(program.savedStatus(missing), QStringLiteral("5"));
        QVERIFY2(program.read(QStringLiteral("Downloads_Http.xml")).contains(QStringLiteral("Name=\"failure\"")),
                 qPrintable(program.read(QStringLiteral("Downloads_Http.xml"))));
    }

    // A download folder where no file can be made (a system folder shows no
    // free space): the download fails and says why, instead of waiting for
    // disk space that never comes.
    void unwritableDownloadFolderFailsWithItsReason()
    {
        Site site;
        QVERIFY(site.started);
        Program program;
        QVERIFY(program.installHttp());
        program.writeOwnOptions(QStringLiteral("<UseLog>-1</UseLog><DetailLog>-1</DetailLog><MonitorPrompt>0</MonitorPrompt>"
                                               "<TipOfTheDay>0</TipOfTheDay><DownloadDir>/proc/no-such-folder/</DownloadDir>"));
        QProcess *p = program.start();
        QVERIFY(p);
        const QString url = site.url(QStringLiteral("part.bin"));
        QVERIFY(program.addUrl(url));
        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(QStringLiteral("<The file cannot be written: ")),
                                  qPrintable(program.log()), 30000);
        QVERIFY(ProgramCopy::stop(p));
        QCOMPARE(program.savedStatus(url), QStringLiteral("5"));
    }

    // A saved archive that is really a page: the question whether to look
    // into it for the real link waits for the user while the project goes
    // on to its end.
    void pageSavedAsArchiveAsksWithoutHoldingTheProject()
    {
        Site site;
        QVERIFY(site.started);
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        site.write(QStringLiteral("fake.zip"),
                   QStringLiteral("<html><body><a href=\"%1\">real</a></body></html>").arg(site.url(QStringLiteral("big.bin"))).toUtf8());
        site.write(QStringLiteral("index.html"),
                   "<html><body><a href=\"fake.zip\">zip</a><a href=\"page2.html\">next</a></body></html>");
        site.write(QStringLiteral("page2.html"), "<html><body><a href=\"part.bin\">part</a></body></html>");
        Program program(server.display());
        QVERIFY(program.installHttp());
        const QString save = program.downloads() + QStringLiteral("site");
        const QString file = program.writeSiteProject(site.url(QStringLiteral("index.html")));
        QVERIFY(!file.isEmpty());
        program.writeSessionOptions(QStringLiteral("<DetailLog>-1</DetailLog><DropVisible>0</DropVisible>"
                                                   "<Projects><Project File=\"%1\"/></Projects>").arg(file));
        XKeyboard keyboard(server.display());
        // The question box bears the program's name, as the main window does.
        const auto named = [&keyboard] { return keyboard.titles().split(QLatin1Char('|')).count(QStringLiteral("Sivano")); };

        QProcess *p = program.start();
        QVERIFY(p);
        QTRY_VERIFY2_WITH_TIMEOUT(named() >= 2, qPrintable(keyboard.titles()), 60000);
        QTRY_VERIFY2_WITH_TIMEOUT(projectStatus(file) == QString::number(psCompleted), qPrintable(program.log()), 60000);
        QCOMPARE(readFile(foundFile(save, QStringLiteral("part.bin"))), site.Big.left(5000));
        QVERIFY2(named() >= 2, qPrintable(keyboard.titles()));
        QVERIFY(ProgramCopy::stop(p));
    }

    // A web project that asks before following the links it finds, and
    // waits two seconds between its downloads: a page read while the user
    // looks at another page's links asks in its turn, one dialog at a time,
    // in the order the pages came, and each page gets its own answer (the
    // first page's links refused, the others' taken). The project's
    // requests start at least the wait apart.
    void confirmedLinksOneDialogAtATime()
    {
        Site site;
        QVERIFY(site.started);
        writeFile(site.root.filePath(QStringLiteral("index.html")),
                  "<html><a href=page1.html>1</a><a href=page2.html>2</a><a href=page3.html>3</a></html>");
        for (const char *n : {"1", "2", "3"}) {
            writeFile(site.root.filePath(QStringLiteral("page%1.html").arg(QLatin1String(n))),
                      QByteArray("<html><a href=f") + n + ".bin>file</a></html>");
            writeFile(site.root.filePath(QStringLiteral("f%1.bin").arg(QLatin1String(n))), QByteArray(100, n[0]));
        }
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        Program program(server.display());
        QVERIFY(program.installHttp());
        program.writeSessionOptions(QStringLiteral("<DetailLog>-1</DetailLog><DropVisible>0</DropVisible>"));
        constexpr int Wait = 2;
        const QString file = program.writeSiteProject(site.url(QStringLiteral("index.html")), [](TPWeb &project) {
            project.Confirm = true;
            project.Wait = Wait;
        });
        QVERIFY(!file.isEmpty());

        QProcess *first = program.start();
        QVERIFY(first);
        program.startSecond({file});
        XKeyboard keyboard(server.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Project Reopen")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(0x0D));

        const QString title = QStringLiteral("Add Urls - Site");
        int mostShown = 0;
        const auto shown = [&] {
            const int count = int(keyboard.titles().split(QLatin1Char('|')).filter(title).size());
            mostShown = std::max(mostShown, count);
            return count;
        };
        // The start page's links, then one dialog per page. The first page's
        // dialog waits until a second page, read meanwhile, asked too (two
        // downloads run at a time: the third page waits for a free place),
        // and is refused.
        for (int answered = 0; answered < 4; ++answered) {
            const WindowId dialog = keyboard.waitForWindow(title);
            QVERIFY2(dialog, qPrintable(keyboard.titles() + program.log()));
            if (answered == 1) {
                const auto pagesRead = [&] {
                    return program.log().count(QRegularExpression(QStringLiteral("\\] HTTP Finished \\S*/page\\d\\.html\n")));
                };
                QVERIFY2(XKeyboard::waitUntil([&] { return shown() > 1 || pagesRead() >= 2; }), qPrintable(keyboard.titles()));
                QTest::qWait(1000);
            }
            QCOMPARE(shown(), 1);
            QVERIFY(keyboard.activate(dialog));
            QVERIFY(keyboard.tap(answered == 1 ? 0x1B : 0x0D));
            QVERIFY(keyboard.waitForHidden(dialog));
            QVERIFY(shown() <= 1);
        }
        const auto status = [&] {
            XmlDocument doc;
            return doc.loadFromFile(file) ? doc.root()->childValue(QStringLiteral("Status")) : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(status(), QString::number(psCompleted), 60000);
        QCOMPARE(mostShown, 1);
        QVERIFY(ProgramCopy::stop(first));

        // The pages ask in the order they are read: the files of all but
        // the first page are fetched.
        QStringList pages;
        QStringList files;
        QList<double> starts;
        for (const QJsonObject &request : site.server.serverLog()) {
            const QString path = request.value(QStringLiteral("path")).toString();
            if (!path.startsWith(QStringLiteral("/files/")))
                continue;
            starts << request.value(QStringLiteral("time")).toDouble();
            if (path.startsWith(QStringLiteral("/files/page")))
                pages << path.mid(11, 1);
            else if (path.endsWith(QStringLiteral(".bin")))
                files << path.mid(8, 1);
        }
        QCOMPARE(pages.size(), 3);
        files.sort();
        QStringList taken = pages.mid(1);
        taken.sort();
        QCOMPARE(files, taken);
        QCOMPARE(starts.size(), 6);
        for (qsizetype i = 1; i < starts.size(); ++i)
            QVERIFY2(starts.at(i) - starts.at(i - 1) >= Wait - 0.2, qPrintable(QString::number(starts.at(i) - starts.at(i - 1))));
    }

    // A crawl of some twenty-five seconds, one file at a time, while the
    // scheduler starts all downloads three times and a question about a
    // page saved as an archive waits for an answer: it reaches its end with
    // every file saved whole.
    void crawlEndsThroughScheduledStarts()
    {
        Site site;
        QVERIFY(site.started);
        constexpr int Pages = 4;
        constexpr int FilesPerPage = 4;
        const QByteArray body = site.Big.left(300 * 1024);
        QString index = QStringLiteral("<html><body>");
        for (int page = 0; page < Pages; ++page) {
            QString links = QStringLiteral("<html><body>");
            for (int f = 0; f < FilesPerPage; ++f) {
                const QString name = QStringLiteral("f%1-%2.bin").arg(page).arg(f);
                site.write(name, body);
                links += QStringLiteral("<a href=\"/slow/%1\">%1</a>").arg(name);
            }
            site.write(QStringLiteral("page%1.html").arg(page), (links + QStringLiteral("</body></html>")).toUtf8());
            index += QStringLiteral("<a href=\"page%1.html\">page</a>").arg(page);
        }
        // An archive that is really a page: its question stays unanswered.
        site.write(QStringLiteral("fake.zip"), "<html><body>not an archive</body></html>");
        index += QStringLiteral("<a href=\"fake.zip\">zip</a>");
        site.write(QStringLiteral("index.html"), (index + QStringLiteral("</body></html>")).toUtf8());

        Program program;
        QVERIFY(program.installHttp());
        const QString save = program.downloads() + QStringLiteral("site");
        const QString file = program.writeSiteProject(site.url(QStringLiteral("index.html")));
        QVERIFY(!file.isEmpty());
        program.writeSessionOptions(QStringLiteral("<DetailLog>-1</DetailLog><Projects><Project File=\"%1\"/></Projects>"
                                                   "<Plugins><DownHttp><MaxDownloads>1</MaxDownloads>"
                                                   "<ThreadsCount>1</ThreadsCount></DownHttp></Plugins>")
                                        .arg(file));
        for (int seconds : {5, 10, 20}) {
            if (!program.scheduleStartAll(seconds))
                QSKIP("too close to midnight for scheduled starts");
        }
        QElapsedTimer clock;
        clock.start();
        QProcess *p = program.start();
        QVERIFY(p);
        QTRY_VERIFY2_WITH_TIMEOUT(projectStatus(file) == QString::number(psCompleted), qPrintable(program.log()), 120000);
        // The last task came while the crawl ran.
        QVERIFY2(clock.elapsed() > 21000, qPrintable(QString::number(clock.elapsed())));
        for (int page = 0; page < Pages; ++page) {
            for (int f = 0; f < FilesPerPage; ++f) {
                const QString name = QStringLiteral("f%1-%2.bin").arg(page).arg(f);
                QCOMPARE(readFile(foundFile(save, name)), body);
            }
        }
        QVERIFY(ProgramCopy::stop(p));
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
        Program program(server.display());
        QVERIFY(program.installHttp());
        program.writeSessionOptions(QStringLiteral("<DetailLog>-1</DetailLog><DropVisible>0</DropVisible>"));
        const QString file = program.writeSiteProject(site.url(QStringLiteral("index.html")));
        QVERIFY(!file.isEmpty());
        const QString save = program.downloads() + QStringLiteral("site");

        QProcess *first = program.start();
        QVERIFY(first);
        handOverProject(program, server.display(), file);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(projectStatus(file), QString::number(psCompleted), 60000);
        QCOMPARE(readFile(foundFile(save, QStringLiteral("part.bin"))), site.Big.left(5000));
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
        QVERIFY(ProgramCopy::stop(first));
    }
};

QTEST_GUILESS_MAIN(TestWholeProgram)
#include "tst_wholeprogram.moc"
