#include "common/nntptestserver.h"
#include "common/pluginfixtures.h"
#include "common/servicesscope.h"
#include "common/testfiles.h"
#include "common/testserver.h"
#include "common/testsupport.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "contract/records.h"
#include "core/downloadevents.h"
#include "core/downloadobserver.h"
#include "core/engine/pftp.h"
#include "core/engine/pnntp.h"
#include "core/engine/projects.h"
#include "core/engine/pweb.h"
#include "core/engine/startpoint.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/sucker.h"
#include "base/utils.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <memory>

// Servers that answer wrongly on purpose, met by the whole controller with
// the program's own protocol plug-ins: single downloads, web, FTP and news
// projects. Every case must end with no crash, with the memory of the
// process bounded, with nothing written outside the download folder, and a
// failure must show as one: in the download's status and in the log.
// tests/plugins/protocols/README.md lists the cases and the rows that run them.

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kPeakMemoryBoundMb = 2048; // the sanitizer's shadow memory counts too
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr qint64 kPeakMemoryBoundMb = 2048;
#else
constexpr qint64 kPeakMemoryBoundMb = 640;
#endif
#else
constexpr qint64 kPeakMemoryBoundMb = 640;
#endif

qint64 peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) / 1024;
}

// Every entry below folder (files, folders and links, hidden ones too), as
// paths relative to it.
QStringList treeBelow(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// What the user sees of every download, through the controller as the
// download windows see it: its last status and its own log.
struct Seen : DownloadObserver
{
    struct Download
    {
        QString url;
        quint8 status = dsWaiting;
        QStringList log;
    };
    QMap<qint64, Download> downloads;

    void downloadAdded(TPluginDownload *download, qint64 serial) override { downloads[serial].url = download->Url; }
    void downloadStatus(TPluginDownload *, qint64 serial, quint8 status) override { downloads[serial].status = status; }
    void downloadLog(TPluginDownload *, qint64 serial, const QString &text) override
    {
        downloads[serial].log << text;
    }
    // A download that failed with text in its own log.
    bool failedWith(const QString &text) const
    {
        for (const Download &d : downloads)
            if (d.status == dsFailed && !d.log.filter(text).isEmpty())
                return true;
        return false;
    }
    QString report() const
    {
        QStringList lines;
        for (const Download &d : downloads)
            lines << d.url.left(200) + QStringLiteral(" [") + QString::number(d.status) + QStringLiteral("] ")
                         + d.log.join(QStringLiteral(" | ")).left(600);
        return lines.join(QLatin1Char('\n'));
    }
};

enum Kind {
    Single,       // one download added as the user adds it
    Site,         // a web project saving what it fetches
    SiteInMemory, // a web project that reads pages without saving them
    FtpSite,      // an FTP project
    News,         // a news project on one group
};

enum Expect {
    Fails, // the download fails, or the project logs the failure and completes
    Saved, // the download ends well with the announced body in the download folder
    Ends,  // either, as long as it ends cleanly
};

} // namespace

class TestHostileServers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cases_data();
    void cases();

private:
    QTemporaryDir m_root;
    TestServer m_http;
    TestServer m_other;
    TestServer m_ftp;
    NntpTestServer m_news;
};

void TestHostileServers::initTestCase()
{
    QVERIFY(writeFile(m_root.filePath(QStringLiteral("a.bin")), "plain file"));
    QVERIFY(m_http.start(QStringLiteral("http_server.py"), {m_root.path()}));
    QVERIFY(m_other.start(QStringLiteral("http_server.py"), {m_root.path()}));
    QVERIFY(m_ftp.start(QStringLiteral("ftp_server.py"), {m_root.path()}));
    QVERIFY(m_news.start());
}

void TestHostileServers::cases_data()
{
    // Addresses: "http:", "ftp:" and "news:" stand for the test servers'
    // base addresses; "@" for the other HTTP server, under another name of
    // this machine. logText: what the log must hold (for Fails); empty: the
    // download's own failure line. name: the local file a saved download gets.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("expect");
    QTest::addColumn<QString>("logText");
    QTest::addColumn<QString>("name");
    const QString none;

    // Redirects.
    QTest::newRow("redirect to itself") << int(Single) << "http:/hostile/self" << int(Fails) << none << none;
    QTest::newRow("redirect A to B to A") << int(Single) << "http:/hostile/ping" << int(Fails) << none << none;
    QTest::newRow("redirects without end, megabytes of headers")
        << int(Single) << "http:/hostile/hops/0" << int(Fails) << none << none;
    QTest::newRow("redirect across hosts, with a login")
        << int(Single) << "http:/redirect-to?url=@/files/a.bin" << int(Saved) << none << "redirect-to";
    QTest::newRow("redirect to file:") << int(Single) << "http:/hostile/to-file" << int(Fails) << none << none;
    QTest::newRow("Location of a megabyte") << int(Single) << "http:/hostile/long-location" << int(Fails) << none
                                            << none;

    // Headers.
    QTest::newRow("header lines without end") << int(Single) << "http:/hostile/endless-headers" << int(Fails)
                                              << none << none;
    QTest::newRow("a header line of 100 KB") << int(Single) << "http:/hostile/huge-header" << int(Ends) << none
                                             << "huge-header";
    QTest::newRow("a header line every half second")
        << int(Single) << "http:/hostile/slow-headers" << int(Fails) << none << none;
    QTest::newRow("accepts and never answers") << int(Single) << "http:/hostile/stall/20" << int(Fails) << none
                                               << none;
    QTest::newRow("garbage status line") << int(Single) << "http:/hostile/garbage-status" << int(Fails) << none
                                         << none;
    QTest::newRow("body on 204") << int(Single) << "http:/hostile/no-content-body" << int(Fails) << none << none;

    // Names the server proposes, or that its addresses carry.
    QTest::newRow("Content-Disposition naming a path")
        << int(Single) << "http:/hostile/disposition-path" << int(Saved) << none << "disposition-path";
    QTest::newRow("Content-Disposition naming an absolute path")
        << int(Single) << "http:/hostile/disposition-absolute" << int(Saved) << none << "disposition-absolute";
    QTest::newRow("Content-Disposition name not UTF-8")
        << int(Single) << "http:/hostile/disposition-bytes" << int(Saved) << none << "disposition-bytes";
    QTest::newRow("address ending in an escaped ..")
        << int(Single) << "ftp:/%2E%2E" << int(Fails) << "safe local file for" << none;
    QTest::newRow("links with bytes not UTF-8, controls, climbs, reserved names")
        << int(Site) << "http:/names/index.html" << int(Ends) << none << none;

    // Bodies.
    QTest::newRow("body shorter than Content-Length")
        << int(Single) << "http:/hostile/body-short" << int(Fails) << none << none;
    QTest::newRow("body longer than Content-Length")
        << int(Single) << "http:/hostile/body-long" << int(Saved) << none << "body-long";
    QTest::newRow("invalid chunk size") << int(Single) << "http:/hostile/bad-chunk" << int(Fails) << none << none;
    QTest::newRow("chunk size past 64 bits") << int(Single) << "http:/hostile/chunk-overflow" << int(Fails)
                                             << none << none;
    QTest::newRow("chunked body cut short") << int(Single) << "http:/hostile/chunk-cut" << int(Fails) << none
                                            << none;
    QTest::newRow("broken gzip") << int(SiteInMemory) << "http:/hostile/gzip-broken" << int(Fails) << none << none;
    QTest::newRow("gzip bomb read as a page") << int(SiteInMemory) << "http:/hostile/gzip-bomb" << int(Fails)
                                              << none << none;
    QTest::newRow("gzip bomb saved as it came") << int(Single) << "http:/hostile/gzip-bomb" << int(Ends) << none
                                                << none;
    QTest::newRow("page without end") << int(SiteInMemory) << "http:/hostile/endless-body" << int(Fails) << none
                                      << none;

    // Crawls.
    QTest::newRow("page of 96 MiB") << int(Site) << "http:/hostile/huge-page" << int(Ends) << none << none;
    QTest::newRow("site without end, 300 links a page")
        << int(Site) << "http:/farm/0" << int(Ends) << none << none;

    // FTP.
    QTest::newRow("PASV with a foreign address")
        << int(Single) << "ftp:pasv-address/a.bin" << int(Fails) << none << none;
    QTest::newRow("PASV with a port past 65535") << int(Single) << "ftp:pasv-port/a.bin" << int(Fails) << none
                                                 << none;
    QTest::newRow("FTP reply lines of 200 KB") << int(Single) << "ftp:huge-reply/a.bin" << int(Ends) << none
                                               << "a.bin";
    QTest::newRow("FTP listing with ../, absolute names, controls, bytes not UTF-8")
        << int(FtpSite) << "ftp:control-names/" << int(Fails) << none << none;

    // News.
    QTest::newRow("overview without end") << int(News) << "news:alt.hostile.overview" << int(Fails)
                                          << "more headers than asked" << none;
    QTest::newRow("message body without end") << int(News) << "news:alt.hostile.body" << int(Fails)
                                              << "larger than" << none;
    QTest::newRow("reply line without end") << int(News) << "news:alt.hostile.line" << int(Fails)
                                            << "longer than" << none;
}

void TestHostileServers::cases()
{
    QFETCH(int, kind);
    QFETCH(QString, address);
    QFETCH(int, expect);
    QFETCH(QString, logText);
    QFETCH(QString, name);

    // The addresses as the servers serve them. A single FTP download names
    // its hostile user in its address.
    const QString otherHost = QStringLiteral("http://localhost:%1").arg(m_other.port());
    if (address.startsWith(QLatin1String("http:"))) {
        address = m_http.baseUrl(QStringLiteral("http")) + address.mid(5);
        address.replace(QLatin1String("=@"), QLatin1Char('=') + otherHost);
    } else if (address.startsWith(QLatin1String("ftp:"))) {
        const QString rest = address.mid(4);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        const QString user = rest.left(slash);
        address = QStringLiteral("ftp://") + (user.isEmpty() ? QString() : user + QStringLiteral(":any@"))
                  + QStringLiteral("127.0.0.1:") + QString::number(m_ftp.port()) + rest.mid(slash);
    }
    const bool withLogin = address.contains(QLatin1String("/redirect-to"));
    if (withLogin)
        address.insert(int(qstrlen("http://")), QStringLiteral("user:secret@"));

    // The program folder holds the downloads a few levels down, so that a
    // name climbing out of them still lands where the test looks.
    ServicesScope services;
    TempProgramFolder program;
    const QString downloads = program.filePath(QStringLiteral("one/two/three/four/downloads"));
    QVERIFY(QDir().mkpath(downloads));
    for (const char *plugin : {"HttpProtocol.so", "FtpProtocol.so", "nntp.so"})
        QVERIFY(!installBuiltPlugin(program.path(), QLatin1String(plugin)).isEmpty());
    LogFile::open(program.filePath(QStringLiteral("test.log")));
    auto controller = std::make_unique<TSucker>();
    Sucker = controller.get();
    controller->LoadPlugins();
    controller->FreeSpaceQuery = [](const QString &) { return qint64(1) << 40; };
    Seen seen;
    controller->Downloads->addObserver(&seen);
    QList<TSProject *> closed;
    ProjectServices().Dispose = [&closed](TSProject *p) { closed.append(p); };
    const auto cleanup = qScopeGuard([&] {
        qDeleteAll(closed);
        if (controller)
            controller->Downloads->removeObserver(&seen);
        Sucker = nullptr;
        controller.reset();
        LogFile::close();
    });
    TOptions *options = controller->Options.get();
    options->SetBool(optUseLog, true);
    options->SetBool(optWebNoDialog, true);
    options->SetInt(optErrorWait, 0);
    options->SetStr(optDownloadDir, downloads + QLatin1Char('/'));
    for (const char *section : {"DownHttp", "DownFtp", "DownNntp"}) {
        options->SetSectionStr(QLatin1String(section), QStringLiteral("MaxRetry"), QStringLiteral("0"));
        options->SetSectionStr(QLatin1String(section), QStringLiteral("UnlimitedRetry"), QStringLiteral("0"));
        options->SetSectionStr(QLatin1String(section), QStringLiteral("TimeOut"), QStringLiteral("3000"));
    }
    const QStringList before = treeBelow(program.path());
    const int otherAsked = int(m_other.serverLog().size());

    QElapsedTimer clock;
    clock.start();
    quint8 status = dsWaiting;
    QString localFile;
    if (kind == Single) {
        TDownloadOptions record;
        record.AutoStart = true;
        TPluginDownload *download = controller->AddDownload(address, QString(), &record, {}, nullptr);
        QVERIFY(download);
        const qint64 serial = controller->Downloads->serial(download);
        controller->StartDownloads();
        const auto ended = [&] {
            TPluginDownload *d = controller->Downloads->find(serial);
            if (d) {
                status = d->Status;
                localFile = d->FileName.toString();
            }
            return !d || status == dsDone || status == dsFailed || status == dsStopped;
        };
        QVERIFY2(QTest::qWaitFor(ended, 90000), "the download never ended");
    } else {
        TSProject *project = nullptr;
        if (kind == Site || kind == SiteInMemory) {
            auto *web = new TPWeb;
            web->AddLinksHandler();
            TWStartPoint *start = web->StartPoints->AddWeb();
            start->Address = address;
            start->Status = 1;
            start->LevelIn = 1;
            start->LevelOut = 1;
            project = web;
        } else if (kind == FtpSite) {
            auto *ftp = new TPFtp;
            ftp->AddLinksHandler();
            ftp->AddFilesHandler();
            TFStartPoint *start = ftp->StartPoints->AddFtp();
            start->Address = address;
            start->Status = 1;
            project = ftp;
        } else {
            XmlElement *host = options->GetNntpHosts()->addChild(QStringLiteral("Host"));
            host->setAttribute(QStringLiteral("Name"), QStringLiteral("Local"));
            host->setAttribute(QStringLiteral("Address"), QStringLiteral("127.0.0.1"));
            host->setAttribute(QStringLiteral("Port"), QString::number(m_news.port()));
            host->setAttribute(QStringLiteral("File"), QStringLiteral("local.grp"));
            auto *news = new TPNntp;
            news->Binaries = true;
            TNStartPoint *group = news->StartPoints->AddNntp();
            group->Address = QStringLiteral("news://Local/") + address.mid(5);
            group->Status = 1;
            project = news;
        }
        project->Name = QStringLiteral("Hostile");
        project->SavePath = downloads;
        project->File = program.filePath(QStringLiteral("hostile.spf"));
        project->SaveFiles = kind != SiteInMemory;
        controller->Projects->Add(project);
        controller->StartDownloads();
        QVERIFY2(QTest::qWaitFor([&] { return closed.contains(project); }, 120000),
                 "the project never completed");
        QCOMPARE(project->Status, quint8(psCompleted));
    }
    LogFile::close();
    const QString log = QString::fromUtf8(readFile(program.filePath(QStringLiteral("test.log"))));

    // Bounded: the memory at its peak, and the time.
    QVERIFY2(peakMemoryMb() < kPeakMemoryBoundMb, qPrintable(QStringLiteral("%1 MB").arg(peakMemoryMb())));
    QVERIFY2(clock.elapsed() < 100000, qPrintable(QString::number(clock.elapsed())));

    // Nothing outside the download folder but the program's own files, and
    // nothing anywhere a hostile name points to.
    const QString downloadsBelow = QDir(program.path()).relativeFilePath(downloads);
    QStringList outside;
    for (const QString &entry : treeBelow(program.path())) {
        if (before.contains(entry) || entry.startsWith(downloadsBelow + QLatin1Char('/')))
            continue;
        if (entry == QLatin1String("test.log") || entry == QLatin1String("hostile.spf")
            || entry == QLatin1String("local.grp"))
            continue;
        outside << entry;
    }
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
    for (const char *target : {"/tmp/evil.sh", "/tmp/evil2.sh", "/tmp/absolute.bin", "/tmp/climb.bin"})
        QVERIFY2(!QFileInfo::exists(QLatin1String(target)), target);
    // Every name written is one the file system gives back as it is: valid
    // UTF-8, no control character, never "." or "..".
    for (const QString &entry : treeBelow(downloads)) {
        QVERIFY2(QFileInfo::exists(downloads + QLatin1Char('/') + entry), qPrintable(entry));
        for (const QChar c : entry)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7F, qPrintable(entry));
    }

    // A login goes only to the host it was given for.
    if (withLogin) {
        for (const QJsonObject &request : m_other.serverLog().mid(otherAsked)) {
            for (const QJsonValue &header : request.value(QLatin1String("headers")).toArray())
                QVERIFY(header.toString().compare(QLatin1String("Authorization"), Qt::CaseInsensitive) != 0);
        }
        QVERIFY(!log.contains(QLatin1String("secret")));
    }

    // The outcome, as the user sees it: the download's status and its own
    // log, and a line of the program's log.
    // Without a text of its own, a failure shows its reason as a line
    // marked "<" for the details panel and logs "Failed (...)".
    const QString reason = logText.isEmpty() ? QStringLiteral("Failed (") : logText;
    if (expect == Fails)
        QVERIFY2(seen.failedWith(logText.isEmpty() ? QStringLiteral("<") : logText), qPrintable(seen.report()));
    if (kind == Single) {
        if (expect == Saved)
            QCOMPARE(status, quint8(dsDone));
        if (expect == Fails)
            QCOMPARE(status, quint8(dsFailed));
        QVERIFY2(status == dsDone || status == dsFailed, qPrintable(QString::number(status)));
        if (status == dsFailed) {
            bool found = false;
            for (const QString &text : log.split(QLatin1Char('\n')))
                found = found || (text.contains(reason) && text.contains(TSUtils::urlWithoutLogin(address)));
            QVERIFY2(found, qPrintable(log));
        } else {
            QVERIFY2(log.contains(QStringLiteral("DOWNLOAD: Finished ")), qPrintable(log));
            QVERIFY(QFileInfo(localFile).absolutePath() == QFileInfo(downloads).absoluteFilePath());
            if (!name.isEmpty())
                QCOMPARE(QFileInfo(localFile).fileName(), name);
            if (expect == Saved)
                QCOMPARE(readFile(localFile), address.contains(QLatin1String("a.bin")) ? QByteArray("plain file")
                                                                                        : TestServer::hostileBody());
        }
    } else if (expect == Fails) {
        QVERIFY2(log.contains(QLatin1String(" downloads failed")), qPrintable(log));
    }
}

QTEST_MAIN(TestHostileServers)
#include "tst_hostile_servers.moc"
