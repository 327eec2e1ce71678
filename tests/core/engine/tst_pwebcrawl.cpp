/*
 * Runs whole crawls of a web project against a local HTTP test server and checks what was
 * requested, what was saved and what the project kept. The Crawl fixture builds a temporary
 * program folder with the HTTP and FTP plug-ins, a controller limited to one HTTP download at a
 * time without retries, and a Dispose hook that collects ended projects instead of deleting them.
 * Each test writes a site into Crawl::site, starts the server, builds a TPWeb with project(),
 * tunes the start point, and calls run(), which returns once the project is disposed. Assertions
 * then read the server's JSON request log, the files below SavePath, and the project's history,
 * cookies, robots rules, failures and journal.
 */
#include "common/pluginfixtures.h"
#include "common/servicesscope.h"
#include "common/testserver.h"
#include "common/testfiles.h"
#include "common/testsupport.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "core/engine/hlinks.h"
#include "core/engine/history.h"
#include "core/engine/projectjournal.h"
#include "core/engine/projects.h"
#include "core/engine/queue.h"
#include "core/engine/pweb.h"
#include "core/engine/startpoint.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/sucker.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Writes a file, with the folders it needs.
void writePath(const QString &path, const QByteArray &data)
{
    // The parent folders are made first because writeFile is handed only the full path; a failing
    // QVERIFY here ends just this helper, so the test that called it goes on and fails later.
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(writeFile(path, data));
}

// Every file below folder, as paths relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden files are listed too, and the walk goes into every subfolder, so nothing a crawl
    // leaves anywhere below the folder escapes the comparisons.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // Sorted so lists can be compared with QCOMPARE regardless of the order the directory returns
    // them.
    files.sort();
    return files;
}

// The controller with the program's own HTTP plug-in, one transfer at a
// time so the crawl's order is fixed, and a web project over a site served
// by the local test server from /files/.
class Crawl
{
public:
    // The plug-ins must be in the program folder before LoadPlugins runs, and the log is opened
    // before the controller exists so that its start is logged as well.
    Crawl()
    {
        installBuiltPlugin(program.path(), QStringLiteral("HttpProtocol.so"));
        installBuiltPlugin(program.path(), QStringLiteral("FtpProtocol.so"));
        LogFile::open(program.filePath(QStringLiteral("test.log")));
        // The controller loads the plug-ins from the program folder itself.
        controller = std::make_unique<TSucker>();
        // The global Sucker points at this controller for as long as it lives; the destructor
        // clears it before the controller is destroyed.
        Sucker = controller.get();
        controller->LoadPlugins();
        const QString http = QStringLiteral("DownHttp");
        // No retries, so a failing address fails at its first answer and a test's request counts
        // stay exact.
        controller->Options->SetSectionStr(http, QStringLiteral("MaxRetry"), QStringLiteral("0"));
        controller->Options->SetSectionStr(http, QStringLiteral("UnlimitedRetry"), QStringLiteral("0"));
        controller->Options->SetSectionStr(http, QStringLiteral("MaxDownloads"), QStringLiteral("1"));
        // Free-space checks always see 2^40 bytes (1 TiB), so the disk of the test machine never
        // holds a crawl back.
        controller->FreeSpaceQuery = [](const QString &) { return qint64(1) << 40; };
        // Ended projects are only collected here: run() waits for a project to show up in this
        // list, and the destructor deletes them.
        ProjectServices().Dispose = [this](TSProject *p) { closed.append(p); };
    }
    ~Crawl()
    {
        // Projects are deleted first, while the controller they were added to still exists; the
        // log is closed last, after the controller has gone.
        for (TSProject *p : std::as_const(closed))
            delete p;
        Sucker = nullptr;
        controller.reset();
        LogFile::close();
    }

    // The server serves the site folder; base() is its HTTP address with the "/files/" prefix
    // under which the site's files are reached.
    bool startServer() { return server.start(QStringLiteral("http_server.py"), {site.path()}); }
    QString base() const { return server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/"); }

    // The project is owned by the controller's project list until the Dispose hook hands it to
    // closed; startPoint is kept so a test can set levels and masks before run().
    TPWeb *project(const QString &start)
    {
        // SavePath and the project file both lie in the program folder, so writtenOutside can tell
        // crawl output from the project's own file.
        auto *p = new TPWeb;
        p->Name = QStringLiteral("Crawl");
        p->SavePath = program.filePath(QStringLiteral("save/site"));
        p->File = program.filePath(QStringLiteral("crawl.spf"));
        p->SaveFiles = true;
        QDir().mkpath(p->SavePath);
        p->AddLinksHandler();
        startPoint = p->StartPoints->AddWeb();
        startPoint->Address = start;
        // Status 1 on the start point is what the crawl starts from; the project has this single
        // web start point.
        startPoint->Status = 1;
        controller->Projects->Add(p);
        return p;
    }
    // Returns false if the project has not been disposed within 60 seconds; qWaitFor keeps the
    // event loop running meanwhile, which is what lets the downloads proceed.
    bool run(TSProject *p)
    {
        controller->StartDownloads();
        return QTest::qWaitFor([&] { return closed.contains(p); }, 60000);
    }
    ServicesScope services;
    TempProgramFolder program;
    QTemporaryDir site;
    TestServer server;
    std::unique_ptr<TSucker> controller;
    TWStartPoint *startPoint = nullptr;
    QList<TSProject *> closed;
};

// The targets of href and src values in a saved page.
QStringList linksIn(const QByteArray &page)
{
    // The regular expression takes the value after href= or src=, quoted or not, up to a quote, a
    // space or ">". For example, <a href=page2.html#top> gives "page2.html#top". Fragments and
    // queries are kept.
    QStringList links;
    // Built once and shared by every call; case-insensitive, so HREF and Src are found too.
    static const QRegularExpression value(QStringLiteral("(?:href|src)=[\"']?([^\"' >]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    auto it = value.globalMatch(QString::fromUtf8(page));
    while (it.hasNext())
        links << it.next().captured(1);
    return links;
}

// Files that came into the program folder outside the project's SavePath,
// but for the project file and the log.
QStringList writtenOutside(const Crawl &crawl, const TPWeb *p, const QStringList &before)
{
    QStringList outside;
    // Both roots are made canonical so that a symbolic link in the temporary path cannot make a
    // file under SavePath look like it is outside.
    const QString save = QDir(p->SavePath).canonicalPath();
    const QString program = QDir(crawl.program.path()).canonicalPath();
    for (const QString &name : filesBelow(crawl.program.path())) {
        // Files present before the crawl, the project file and the log files are not crawl output.
        if (before.contains(name) || name == QLatin1String("crawl.spf") || name.startsWith(QLatin1String("test.log")))
            continue;
        // The trailing "/" on both sides keeps a sibling such as "save/site2" from counting as
        // inside "save/site".
        if (!(program + QLatin1Char('/') + name).startsWith(save + QLatin1Char('/')))
            outside << name;
    }
    return outside;
}

} // namespace

// Each private slot is one whole crawl with a fresh Crawl fixture, so no state is carried from one
// test to the next.
class TestPWebCrawl : public QObject
{
    Q_OBJECT

private slots:
    void crawlsWithinLevelsMasksAndRobots()
    {
        Crawl crawl;
        const QString root = crawl.site.path();
        // The robots rule shuts the private folder of the served site.
        writePath(root + "/robots.txt", "User-agent: *\nDisallow: /files/private/\n");
        // The start page mixes a link with a fragment, a subfolder link, an image, a link the
        // robots rule shuts, an extension the project refuses, a redirect to moved.html, a bare
        // fragment and a news: address.
        writePath(root + "/index.html",
                  "<html><a href=\"a.html#top\">a</a> <a href='sub/b.html'>b</a> <img src=\"pic.gif\">"
                  "<a href=\"private/secret.html\">p</a> <a href=\"skip.zip\">z</a>"
                  "<a href=\"/redirect-to?url=/files/moved.html\">r</a>"
                  "<a href=\"#only\">f</a> <a href=\"news:alt.test\">n</a></html>");
        writePath(root + "/a.html", "<html><a href=\"index.html\">back</a> <a href=\"sub/b.html#x\">b</a></html>");
        writePath(root + "/sub/b.html", "<html><a href=\"../a.html\">a</a> <a href=\"deeper/c.html\">c</a>"
                                        "<a href=\"/setcookie/x\">out</a></html>");
        writePath(root + "/sub/deeper/c.html", "<html>too deep</html>");
        writePath(root + "/moved.html", "<html><a href=\"a.html\">a</a></html>");
        writePath(root + "/private/secret.html", "<html>secret</html>");
        writePath(root + "/pic.gif", "GIF89a");
        writePath(root + "/skip.zip", "PK");
        QVERIFY(crawl.startServer());

        // Robots support is an option of the controller and is off unless set, so it must be on
        // before the project starts.
        crawl.controller->Options->SetBool(optSupportRobot, true);
        TPWeb *p = crawl.project(crawl.base() + QStringLiteral("index.html"));
        // One level in and one level out: pages linked from the start page are fetched, but
        // sub/deeper/c.html, two links below it, is not; /setcookie/x lies outside /files/ and is
        // still fetched within the single level out.
        crawl.startPoint->LevelIn = 1;
        crawl.startPoint->LevelOut = 1;
        // The mask keeps the crawl on addresses containing the server's host.
        crawl.startPoint->Mask = QStringLiteral("*127.0.0.1*");
        p->DenyFormats = QStringList{QStringLiteral(".zip")};
        QVERIFY(crawl.run(p));

        QStringList paths;
        for (const QJsonObject &entry : crawl.server.serverLog())
            paths << entry.value("path").toString();
        // robots.txt is asked for once for the host, however many pages follow.
        QCOMPARE(paths.count(QStringLiteral("/robots.txt")), 1);
        for (const char *fetched : {"/files/a.html", "/files/sub/b.html", "/files/pic.gif", "/files/moved.html",
                                    "/redirect-to", "/setcookie/x"})
            QVERIFY2(paths.contains(QLatin1String(fetched)), fetched);
        // Level in 2, a refused extension.
        for (const char *left : {"/files/sub/deeper/c.html", "/files/skip.zip"})
            QVERIFY2(!paths.contains(QLatin1String(left)), left);
        // a.html is linked from index.html with "#top", from b.html as "../a.html" and from
        // moved.html, yet it is fetched once: the fragment is dropped and the addresses resolve to
        // the same one.
        QCOMPARE(paths.count(QStringLiteral("/files/a.html")), 1);
        QCOMPARE(p->Status, quint8(psCompleted));
        // The fetched robots.txt filters from then on, paths in their own
        // case; links started before it came still passed.
        QVERIFY(!p->RobotsAllow(crawl.base() + QStringLiteral("private/other.html")));
        QVERIFY(p->RobotsAllow(crawl.base() + QStringLiteral("Private/other.html")));
        QVERIFY(p->RobotsAllow(crawl.base() + QStringLiteral("public/other.html")));

        // Every link of a saved page leads to a saved file, but those to what
        // the crawl left out, which stay as the page had them.
        const QStringList leftOut = {QStringLiteral("skip.zip"), QStringLiteral("deeper/c.html")};
        const QString save = p->SavePath;
        const QStringList saved = filesBelow(save);
        // The crawl writes a start.htm page into SavePath beside the saved site.
        QVERIFY(saved.contains(QStringLiteral("start.htm")));
        int local = 0;
        for (const QString &name : saved) {
            if (!name.endsWith(QLatin1String(".html")) && !name.endsWith(QLatin1String(".htm")))
                continue;
            const QString file = save + QLatin1Char('/') + name;
            for (QString link : linksIn(readFile(file))) {
                // Addresses with a scheme, bare fragments and links from the root are not local
                // paths to files, so they are left out of the check.
                if (link.contains(QLatin1String(":")) || link.startsWith(QLatin1Char('#'))
                    || link.startsWith(QLatin1Char('/')))
                    continue;
                if (leftOut.contains(link))
                    continue;
                // Fragment and query are cut before the path is resolved: "b.html#x" is checked as
                // "b.html".
                link = link.section(QLatin1Char('#'), 0, 0).section(QLatin1Char('?'), 0, 0);
                const QString target = QFileInfo(file).dir().filePath(link);
                QVERIFY2(QFileInfo(target).isFile(), qPrintable(name + QStringLiteral(" -> ") + link));
                ++local;
            }
        }
        // At least six relative links must have resolved, so the loop above did not merely skip
        // everything.
        QVERIFY(local >= 6);
        // The saved start page is found by name wherever it lies below SavePath; value(0) gives an
        // empty name if none matched.
        const QByteArray index = readFile(save + QLatin1Char('/') + saved.filter(QStringLiteral("index.html")).value(0));
        // Addresses the crawl does not fetch, such as news:, stay in the page as written, and no
        // link to a fetched page is left pointing back at the server.
        QVERIFY(index.contains("news:alt.test"));
        QVERIFY(!index.contains(crawl.base().toUtf8() + "a.html"));
    }

    void cookiesStayWithTheirHost()
    {
        Crawl crawl;
        const QString root = crawl.site.path();
        QVERIFY(crawl.startServer());
        // The port is needed to write a link naming the same server under "localhost", a different
        // host name from 127.0.0.1.
        const QString port = QString::number(crawl.server.port());
        writePath(root + "/index.html", "<html><a href=\"sub/next.html\">next</a></html>");
        writePath(root + "/sub/next.html",
                  QStringLiteral("<html><a href=\"/needcookie/ok.html\">same host</a>"
                                 "<a href=\"http://localhost:%1/needcookie/other.html\">other host</a></html>")
                      .arg(port)
                      .toUtf8());
        writePath(root + "/ok.html", "<html>ok</html>");
        writePath(root + "/other.html", "<html>other</html>");

        // A first crawl gets the cookie; the next one goes on with it.
        TPWeb *first = crawl.project(crawl.base().replace(QStringLiteral("/files/"), QStringLiteral("/setcookie/x.html")));
        QVERIFY(crawl.run(first));
        // The kept path is /setcookie, the folder of the address that set the cookies, because
        // only name and value come through from the plug-in.
        QCOMPARE(first->Cookies.toTexts(), QStringList({"session=abc123; Host=127.0.0.1; Path=/setcookie",
                                                        "theme=dark; Host=127.0.0.1; Path=/setcookie"}));
        TPWeb *p = crawl.project(crawl.base() + QStringLiteral("index.html"));
        // The plug-in hands over name and value only, so the kept path is the
        // default one; the server's "Path=/" is put in by hand.
        p->Cookies.fromTexts({QStringLiteral("session=abc123; Host=127.0.0.1; Path=/")});
        QVERIFY(crawl.run(p));

        bool sameHostHadIt = false;
        for (const QJsonObject &entry : crawl.server.serverLog()) {
            const QString host = entry.value("host").toString();
            const QString cookie = entry.value("cookie").toString();
            // Requests sent under the host name "localhost" reach the same server but must not
            // carry the cookie stored for 127.0.0.1.
            if (host.startsWith(QLatin1String("localhost")))
                QVERIFY2(cookie.isEmpty(), qPrintable(entry.value("path").toString()));
            // The last request for ok.html decides whether the same host got the session cookie.
            if (entry.value("path").toString() == QLatin1String("/needcookie/ok.html"))
                sameHostHadIt = cookie.contains(QLatin1String("session=abc123"));
        }
        QVERIFY(sameHostHadIt);
        // The page reached with the cookie is recorded in the history as done.
        QVERIFY(p->History->FindByUrl(crawl.base().replace("/files/", "/needcookie/ok.html")));
        QCOMPARE(p->History->FindByUrl(crawl.base().replace("/files/", "/needcookie/ok.html"))->Status, quint8(dsDone));
        QVERIFY(p->Cookies.toTexts().filter(QStringLiteral("Host=127.0.0.1")).size() >= 1);
    }

    // A crawl started with a login keeps it to its host and port: no
    // Referer carries it, and another server never sees it, not even
    // through a redirect.
    void loginStaysWithItsHost()
    {
        Crawl crawl;
        QTemporaryDir otherSite;
        TestServer other;
        // A second server on its own port plays the other host that must never see the login.
        QVERIFY(other.start(QStringLiteral("http_server.py"), {otherSite.path()}));
        const QString otherBase = other.baseUrl(QStringLiteral("http"));
        writePath(otherSite.path() + "/b.html", "<html>b</html>");
        writePath(otherSite.path() + "/c.html", "<html>c</html>");
        const QString root = crawl.site.path();
        // The start page links a page on its own server, a page on the other server directly, and
        // a page on the other server reached through a redirect of its own server.
        writePath(root + "/index.html", QStringLiteral("<html><a href=\"next.html\">n</a><a href=\"%1/files/b.html\">b</a>"
                                                       "<a href=\"/redirect-to?url=%1/files/c.html\">c</a></html>")
                                            .arg(otherBase)
                                            .toUtf8());
        writePath(root + "/next.html", "<html>next</html>");
        QVERIFY(crawl.startServer());
        // The user name and password are put into the start address itself, and the crawl starts
        // below /auth/.
        const QString start = crawl.server.baseUrl(QStringLiteral("http")).replace(QStringLiteral("http://"),
                                                                                  QStringLiteral("http://user:secret@"))
                              + QStringLiteral("/auth/index.html");
        TPWeb *p = crawl.project(start);
        // Two levels in and out, so the other server's pages are within reach.
        crawl.startPoint->LevelIn = 2;
        crawl.startPoint->LevelOut = 2;
        QVERIFY(crawl.run(p));

        QStringList ownPaths;
        for (const QJsonObject &entry : crawl.server.serverLog()) {
            ownPaths << entry.value("path").toString();
            // No Referer sent to the own server contains the password.
            QVERIFY2(!entry.value("referer").toString().contains(QLatin1String("secret")),
                     qPrintable(entry.value("referer").toString()));
        }
        QVERIFY(ownPaths.contains(QStringLiteral("/auth/next.html")));
        QStringList otherPaths;
        for (const QJsonObject &entry : other.serverLog()) {
            otherPaths << entry.value("path").toString();
            const QString referer = entry.value("referer").toString();
            // The other server must see neither the user name nor the password in a Referer, and
            // its log must list no Authorization header under any letter case.
            QVERIFY2(!referer.contains(QLatin1String("secret")) && !referer.contains(QLatin1String("user")),
                     qPrintable(referer));
            for (const QJsonValue &name : entry.value("headers").toArray())
                QVERIFY(name.toString().compare(QLatin1String("Authorization"), Qt::CaseInsensitive) != 0);
        }
        // Both pages of the other server were fetched, the direct one and the one reached by the
        // redirect, so the checks above covered real requests.
        QVERIFY2(otherPaths.contains(QStringLiteral("/files/b.html")), qPrintable(otherPaths.join(' ')));
        QVERIFY(otherPaths.contains(QStringLiteral("/files/c.html")));
    }

    // A link to a name beyond ASCII is fetched and the saved page points at
    // the local copy.
    void nonAsciiLinksPointToLocalCopies()
    {
        Crawl crawl;
        const QString root = crawl.site.path();
        // These files are written before the server starts; the start page is written after,
        // because its absolute links need base() with the port.
        writePath(root + QStringLiteral("/caf\u00e9.gif"), "GIF89a");
        writePath(root + QStringLiteral("/na\u00efve.html"), "<html>naive</html>");
        QVERIFY(crawl.startServer());
        // Absolute links: only a rewrite makes them local.
        writePath(root + QStringLiteral("/index.html"),
                  QStringLiteral("<html><img src=\"%1caf\u00e9.gif\"><a href=\"%1na\u00efve.html\">n</a></html>")
                      .arg(crawl.base())
                      .toUtf8());
        TPWeb *p = crawl.project(crawl.base() + QStringLiteral("index.html"));
        QVERIFY(crawl.run(p));

        const QStringList saved = filesBelow(p->SavePath);
        const QString index = saved.filter(QStringLiteral("index.html")).value(0);
        QVERIFY2(!index.isEmpty(), qPrintable(saved.join(' ')));
        const QString page = p->SavePath + QLatin1Char('/') + index;
        const QStringList links = linksIn(readFile(page));
        // Exactly the two links of the start page, both rewritten.
        QCOMPARE(links.size(), 2);
        for (const QString &link : links) {
            // A colon would mean the link still holds an absolute address; each link must instead
            // resolve to a file beside the saved page.
            QVERIFY2(!link.contains(QLatin1Char(':')), qPrintable(link));
            QVERIFY2(QFileInfo(QFileInfo(page).dir().filePath(link)).isFile(), qPrintable(link));
        }
    }

    // A site folder named like an address ("file:") is saved as a folder,
    // and the saved page's link to it stays a path to the copy: without the
    // leading "./" it would read "file:/etc/passwd".
    void folderLikeAnAddressStaysLocal()
    {
        Crawl crawl;
        const QString root = crawl.site.path();
        // The folder is literally named "file:" below the site root, and the served file inside it
        // holds "copy".
        writePath(root + QStringLiteral("/file:/etc/passwd"), "copy");
        QVERIFY(crawl.startServer());
        writePath(root + QStringLiteral("/index.html"),
                  QStringLiteral("<html><a href=\"%1file:/etc/passwd\">x</a></html>").arg(crawl.base()).toUtf8());
        TPWeb *p = crawl.project(crawl.base() + QStringLiteral("index.html"));
        QVERIFY(crawl.run(p));

        const QStringList saved = filesBelow(p->SavePath);
        // The copy is saved with "file:" as an ordinary folder name below the server's /files/
        // path.
        QVERIFY2(!saved.filter(QStringLiteral("/files/file:/etc/passwd")).isEmpty(), qPrintable(saved.join(' ')));
        const QString index = saved.filter(QStringLiteral("index.html")).value(0);
        const QString page = p->SavePath + QLatin1Char('/') + index;
        const QStringList links = linksIn(readFile(page));
        // The link is compared exactly, so any form other than the one with the leading "./"
        // fails.
        QCOMPARE(links, QStringList{QStringLiteral("./file:/etc/passwd")});
        // Resolving the link against the page's own file address must give a local file holding
        // the served copy.
        const QUrl followed = QUrl::fromLocalFile(page).resolved(QUrl(links.first()));
        QVERIFY2(followed.isLocalFile(), qPrintable(followed.toString()));
        QCOMPARE(readFile(followed.toLocalFile()), QByteArray("copy"));
    }

    // Broken or unusual robots files and a failing page halfway: the crawl
    // still ends, keeps the rules as read and writes only below SavePath.
    void crawlPolicy_data()
    {
        QTest::addColumn<QByteArray>("robots");
        // A nonzero status means robots.txt is answered with that status instead of being served.
        QTest::addColumn<int>("robotsStatus"); // 0: the file is served
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("passed");

        const QStringList none;
        const QStringList pages = {QStringLiteral("a.html"), QStringLiteral("sub/b.html")};
        // The first rule shuts a.html; comment lines pad the file past one megabyte, and the rule
        // after them is not in effect, so sub/b.html is expected to pass.
        QByteArray huge = "User-agent: *\nDisallow: /files/a.html\n";
        while (huge.size() < 1024 * 1024)
            huge += "# a robots file of a megabyte, its last rule past what is read\n";
        huge += "Disallow: /files/sub/\n";
        QTest::newRow("robots.txt of a megabyte") << huge << 0 << QStringList{"a.html"} << QStringList{"sub/b.html"};
        // With a 500 or a 404 for robots.txt no rule is kept and both pages pass.
        QTest::newRow("robots.txt answers 500") << QByteArray() << 500 << none << pages;
        QTest::newRow("robots.txt answers 404") << QByteArray() << 404 << none << pages;
        // "*" stands for any characters, a final "$" for the end.
        QTest::newRow("* and $ in rules")
            << QByteArray("User-agent: *\nDisallow: /files/*/b.html$\nDisallow: /files/a.html$\n") << 0
            << pages << none;
        // The longest matching rule decides.
        QTest::newRow("Allow against Disallow")
            << QByteArray("user-agent: *\nallow: /files/sub/b.html\nDisallow: /files/sub/\nAllow: /\n") << 0
            << QStringList{"sub/other.html"} << QStringList{"a.html", "sub/b.html"};
        // The group for another agent that shuts everything is skipped; only the rule of the
        // second group applies, as the rows expect.
        QTest::newRow("rules for another robot")
            << QByteArray("User-agent: OtherBot\nDisallow: /\n\nUser-agent: Sivano\nDisallow: /files/a.html\n")
            << 0 << QStringList{"a.html"} << QStringList{"sub/b.html"};
    }

    void crawlPolicy()
    {
        QFETCH(QByteArray, robots);
        QFETCH(int, robotsStatus);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, passed);

        Crawl crawl;
        const QString root = crawl.site.path();
        // The status is written in place of robots.txt for the server to answer with.
        if (robotsStatus)
            writePath(root + "/robots.status", QByteArray::number(robotsStatus));
        else
            writePath(root + "/robots.txt", robots);
        // The start page's first link is answered with 503, so one page fails before the rest are
        // fetched.
        writePath(root + "/index.html", "<html><a href=\"/status/503\">down</a> <a href=\"a.html\">a</a>"
                                        " <a href=\"sub/b.html\">b</a></html>");
        writePath(root + "/a.html", "<html>a</html>");
        writePath(root + "/sub/b.html", "<html>b</html>");
        QVERIFY(crawl.startServer());

        // Robots support is turned on before the project starts so that robots.txt is asked for at
        // all.
        crawl.controller->Options->SetBool(optSupportRobot, true);
        // One connection a file, so every request in the server's log is one fetch.
        crawl.controller->Options->SetSectionStr(QStringLiteral("DownHttp"), QStringLiteral("ThreadsCount"),
                                                 QStringLiteral("1"));
        // A snapshot of the program folder before the crawl, so writtenOutside counts only files
        // written by it.
        const QStringList before = filesBelow(crawl.program.path());
        TPWeb *p = crawl.project(crawl.base() + QStringLiteral("index.html"));
        crawl.startPoint->LevelIn = 1;
        crawl.startPoint->LevelOut = 1;
        // One level each way and the host mask, as in the first test, so only the start page's
        // links are followed.
        crawl.startPoint->Mask = QStringLiteral("*127.0.0.1*");
        QVERIFY(crawl.run(p));
        QCOMPARE(p->Status, quint8(psCompleted));

        QStringList paths;
        for (const QJsonObject &entry : crawl.server.serverLog())
            paths << entry.value("path").toString();
        // robots.txt once and the failing page once: with no retries, one failure is one request.
        QCOMPARE(paths.count(QStringLiteral("/robots.txt")), 1);
        QCOMPARE(paths.count(QStringLiteral("/status/503")), 1);
        for (const QString &page : refused)
            QVERIFY2(!p->RobotsAllow(crawl.base() + page), qPrintable(page));
        for (const QString &page : passed)
            QVERIFY2(p->RobotsAllow(crawl.base() + page), qPrintable(page));
        // Every page fetched after the failing one was saved, within SavePath.
        const QStringList saved = filesBelow(p->SavePath);
        // Each page is saved as often as it was fetched: once when the rules let it pass, never
        // when they shut it.
        for (const QString &page : {QStringLiteral("a.html"), QStringLiteral("sub/b.html")})
            QCOMPARE(saved.filter(page).size(), int(paths.count(QStringLiteral("/files/") + page)));
        QCOMPARE(writtenOutside(crawl, p, before), QStringList());
    }

    // Links to files that did not arrive (a 404, a refused port) are put
    // back as their addresses once the project ends, in the page that
    // queued them and in one rewritten after they failed; the files that
    // arrived stay linked locally, and a link past the levels stays as the
    // site wrote it.
    void deadLinksGetTheirAddressesBack()
    {
        Crawl crawl;
        const QString root = crawl.site.path();
        quint16 closedPort = 0;
        {
            // The probe takes a free port from the system and releases it when the block ends,
            // leaving an address where connections are refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closedPort = probe.serverPort();
        }
        const QString refused = QStringLiteral("http://127.0.0.1:%1/gone.gif").arg(closedPort);
        // The start page has a file that exists, a missing one, one on the refused port, and an
        // unquoted link with a fragment to page2.html.
        writePath(root + "/index.html", QStringLiteral("<html><img src=\"good.gif\"><img src=\"missing.gif\">"
                                                       "<img src='%1'><a href=page2.html#top>2</a></html>")
                                            .arg(refused)
                                            .toUtf8());
        // page2 links the missing file again in single quotes, and deep.html, which lies past
        // LevelIn 1 and is not fetched.
        writePath(root + "/page2.html", "<html><a name=top></a><img src='missing.gif'><img src=good.gif>"
                                        "<a href=\"deep.html\">deep</a></html>");
        writePath(root + "/deep.html", "<html>deep</html>");
        writePath(root + "/good.gif", "GIF89a");
        QVERIFY(crawl.startServer());
        TPWeb *p = crawl.project(crawl.base() + QStringLiteral("index.html"));
        crawl.startPoint->LevelIn = 1;
        QVERIFY(crawl.run(p));
        // Two failures: missing.gif counts once though two pages link it, and gone.gif is the
        // other.
        QCOMPARE(p->FailedCount(), 2);
        // The file written at the end keeps each failure with its reason:
        // read again after a restart, the project lists the same.
        const auto failures = [](const TSProject &project) {
            QStringList listed;
            for (const TSProject::FailedFile &failed : project.FailedFiles()) {
                if (failed.Reason.isEmpty())
                    return QStringList{QStringLiteral("no reason for ") + failed.Url};
                listed << failed.Url + QLatin1Char(' ') + failed.Reason;
            }
            listed.sort();
            return listed;
        };
        // Read back from the project file, the failures must match the running project's, address
        // and reason alike.
        const std::unique_ptr<TSProject> reread = TSProject::LoadFromFile(p->File);
        QVERIFY(reread);
        QCOMPARE(reread->FailedCount(), 2);
        QCOMPARE(failures(*reread), failures(*p));

        // Files are saved below SavePath in a folder named by host and port, then the server path.
        const QString folder = p->SavePath + QStringLiteral("/127.0.0.1:%1/files/").arg(crawl.server.port());
        QVERIFY2(QFile::exists(folder + QStringLiteral("good.gif")), qPrintable(filesBelow(p->SavePath).join(' ')));
        QVERIFY(!QFile::exists(folder + QStringLiteral("deep.html")));
        const QString missing = crawl.base() + QStringLiteral("missing.gif");
        // The missing file's link becomes its absolute address in its original double quotes, the
        // refused address stays as it was, and the links to files that arrived stay relative.
        QCOMPARE(QString::fromUtf8(readFile(folder + QStringLiteral("index.html"))),
                 QStringLiteral("<html><img src=\"good.gif\"><img src=\"%1\"><img src='%2'>"
                                "<a href=page2.html#top>2</a></html>")
                     .arg(missing, refused));
        // page2 was rewritten after missing.gif had already failed and still gets the absolute
        // address, in its single quotes; deep.html, past the levels, stays as written.
        QCOMPARE(QString::fromUtf8(readFile(folder + QStringLiteral("page2.html"))),
                 QStringLiteral("<html><a name=top></a><img src='%1'><img src=good.gif>"
                                "<a href=\"deep.html\">deep</a></html>")
                     .arg(missing));
    }

    // A save folder where nothing can be written: the project does not end
    // as if all went well, but with its failure and the reason.
    void unwritableFolderIsAFailure()
    {
        Crawl crawl;
        writePath(crawl.site.path() + "/index.html", "<html>index</html>");
        QVERIFY(crawl.startServer());
        TPWeb *p = crawl.project(crawl.base() + QStringLiteral("index.html"));
        // The save folder is set after project() made the other one, and a folder cannot be
        // created below /proc.
        p->SavePath = QStringLiteral("/proc/no-such-folder/site");
        QVERIFY(crawl.run(p));
        // The start page is the one failure, and its reason starts with the fixed text for a file
        // that cannot be written.
        QCOMPARE(p->FailedCount(), 1);
        QCOMPARE(p->FailedFiles().value(0).Url, crawl.base() + QStringLiteral("index.html"));
        QVERIFY2(p->FailedFiles().value(0).Reason.startsWith(QStringLiteral("The file cannot be written: ")),
                 qPrintable(p->FailedFiles().value(0).Reason));
    }

    void hostilePageWritesNothingOutside()
    {
        Crawl crawl;
        const QString root = crawl.site.path();
        // Links that climb out by "..", by encoded slashes and by encoded dots, plus file:,
        // javascript: and data: addresses, beside one ordinary page.
        writePath(root + "/index.html",
                  "<html><a href=\"../../../../../../tmp/evil.html\">up</a>"
                  "<a href=\"/files/..%2f..%2f..%2fevil2.html\">encoded</a>"
                  "<a href=\"file:///etc/passwd\">file</a> <a href=\"javascript:alert(1)\">js</a>"
                  "<a href=\"data:text/html,hi\">data</a> "
                  "<a href=\"/files/%2e%2e/%2e%2e/evil3.html\">dots</a> <a href=\"ok.html\">ok</a></html>");
        writePath(root + "/ok.html", "<html>ok</html>");
        QVERIFY(crawl.startServer());

        const QStringList before = filesBelow(crawl.program.path());
        TPWeb *p = crawl.project(crawl.base() + QStringLiteral("index.html"));
        // Three levels out, so links leaving /files/ are still followed and every path form is
        // tried.
        crawl.startPoint->LevelOut = 3;
        QVERIFY(crawl.run(p));

        // Nothing written outside SavePath; the /tmp check covers the one link that names a place
        // outside the program folder.
        QCOMPARE(writtenOutside(crawl, p, before), QStringList());
        const QString save = QDir(p->SavePath).canonicalPath();
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/evil.html")));
        // The ordinary page is still saved, once.
        QVERIFY(filesBelow(save).filter(QStringLiteral("ok.html")).size() == 1);
    }

    // Between two whole writes of its file a crawl keeps what it did in the
    // journal beside it. What a kill leaves (the file as last written, the
    // journal as far as written, its last line cut, a broken line among
    // the others) opens as the crawl stood: its finished files, its queue,
    // the links it knows, its counters and the robots.txt rules it read. A
    // journal left beside a newer file changes nothing; the next whole
    // write removes it.
    void killedCrawlGoesOnFromItsJournal()
    {
        Crawl crawl;
        const QString root = crawl.site.path();
        // Thirty pages in a ring, each linking the start page and the next one, padded with 2000
        // characters so the crawl takes a while and can be stopped midway.
        const int pages = 30;
        QByteArray index = "<html>";
        for (int i = 0; i < pages; ++i) {
            index += QStringLiteral("<a href=\"p%1.html\">%1</a>").arg(i).toUtf8();
            writePath(root + QStringLiteral("/p%1.html").arg(i),
                      QStringLiteral("<html><a href=\"index.html\">i</a><a href=\"p%1.html\">n</a>%2</html>")
                          .arg((i + 1) % pages)
                          .arg(QString(2000, QLatin1Char('x')))
                          .toUtf8());
        }
        writePath(root + "/index.html", index + "</html>");
        // The rule shuts a page that is never linked, so the only sign it was read is the
        // project's robots rules.
        writePath(root + "/robots.txt", "User-agent: *\nDisallow: /slow/never.html\n");
        QVERIFY(crawl.startServer());
        crawl.controller->Options->SetBool(optSupportRobot, true);
        // The journal is used when this option is on.
        crawl.controller->Options->SetBool(optUseLog, true);
        // In file order, robots.txt first: an address with a port would
        // count as a binary file and go to the front.
        crawl.controller->Options->SetBool(optBinaryFirst, false);
        const QString base = crawl.server.baseUrl(QStringLiteral("http")) + QStringLiteral("/slow/");
        TPWeb *p = crawl.project(base + QStringLiteral("index.html"));
        // Two levels in, so the ring's pages keep the queue filled while history grows.
        crawl.startPoint->LevelIn = 2;
        QString error;
        // The project file is written whole before the start, and no journal may exist yet beside
        // it.
        QVERIFY2(p->SaveToFile(QString(), &error), qPrintable(error));
        const QString journal = TProjectJournal::PathFor(p->File);
        QVERIFY(!QFile::exists(journal));

        crawl.controller->StartDownloads();
        // At least eight finished files, then the project is paused, which leaves some files
        // queued and some downloads under way.
        QVERIFY(QTest::qWaitFor([&] { return p->History->Count() >= 8; }, 60000));
        p->SetStatus(psPaused);
        // What waits in memory reaches the file at most this much later.
        QTest::qWait(TProjectJournal::FlushMs + 300);
        QVERIFY(QFile::exists(journal));
        const auto finishedList = [](const TSProject &project) {
            QStringList entries;
            for (int i = 0; i < project.History->Count(); ++i)
                entries << project.History->GetItem(i)->Url + QLatin1Char(' ') + QString::number(project.History->GetItem(i)->Status);
            return entries;
        };
        const auto robots = [](const TPWeb &project) {
            XmlDocument doc;
            doc.root()->assign(*project.Robots);
            return doc.saveToData();
        };
        // On failure the message shows the rules as XML and the finished list, so a missing rule
        // can be told from a missing robots.txt fetch.
        QVERIFY2(!p->RobotsAllow(base + QStringLiteral("never.html")), robots(*p).constData() + finishedList(*p).join(u'\n').toUtf8());

        // The disk as a kill would leave it.
        const QString killed = crawl.program.filePath(QStringLiteral("killed.spf"));
        // The file copy is the last whole write; the journal copy is what followed it.
        QVERIFY(QFile::copy(p->File, killed));
        QByteArray lines = readFile(journal);
        QVERIFY(lines.endsWith('\n'));
        // The first newline at or after half the journal's length, plus one, is the start of a
        // line, so the inserted text comes between two whole lines.
        const qsizetype middle = lines.indexOf('\n', lines.size() / 2) + 1;
        // A broken line, an empty line and a Queued entry without an address, among the valid
        // lines.
        lines.insert(middle, "<Done Url=\"\x01\xff garbage\n\n<Queued/>\n");
        // A last line cut off halfway, as a kill during a write would leave it.
        lines += "<Queued Url=\"" + base.toUtf8() + "cut.html\" LevelIn=\"1";
        QVERIFY(writeFile(TProjectJournal::PathFor(killed), lines));

        // Downloads under way at the pause have no history entry yet, so after reopening they are
        // expected back in the queue.
        QStringList live;
        for (const TPluginDownload *download : std::as_const(p->Downloads))
            live << download->Url;
        const auto queued = [](const TSProject &project) {
            QStringList urls;
            for (int i = 0; i < project.Queue->Count(); ++i)
                urls << project.Queue->GetItem(i)->Url;
            urls.sort();
            return urls;
        };
        const auto finished = [](const TSProject &project) {
            QStringList entries;
            for (int i = 0; i < project.History->Count(); ++i) {
                const TSHistoryItem *entry = project.History->GetItem(i);
                entries << entry->Url + QLatin1Char(' ') + entry->Filename + QLatin1Char(' ')
                               + QString::number(entry->Status);
            }
            entries.sort();
            return entries;
        };
        // The expected queue is what waited plus what was being fetched, sorted like queued()
        // sorts.
        QStringList expectedQueue = queued(*p) + live;
        expectedQueue.sort();
        const auto knownLinks = [](const TSProject &project) {
            return static_cast<TSHLinks *>(project.FindHandler(QStringLiteral("TSHLinks")))->Count();
        };

        // The first round opens the killed state; the second checks that the file saved whole,
        // with the old journal put back beside it, opens the same.
        for (int round = 0; round < 2; ++round) {
            std::unique_ptr<TSProject> reopened = TSProject::LoadFromFile(killed, &error);
            QVERIFY2(reopened, qPrintable(error));
            auto &web = static_cast<TPWeb &>(*reopened);
            QVERIFY(reopened->JournalFound());
            QCOMPARE(finished(*reopened), finished(*p));
            QCOMPARE(queued(*reopened), expectedQueue);
            // Counters come back as they stood, not recounted from the history.
            QCOMPARE(reopened->CurrentFiles, p->CurrentFiles);
            QCOMPARE(reopened->TotalFiles, p->TotalFiles);
            QCOMPARE(knownLinks(*reopened), knownLinks(*p));
            QVERIFY2(!web.RobotsAllow(base + QStringLiteral("never.html")), robots(web).constData());
            // A reopened project starts with no downloads under way; they are all back in the
            // queue.
            QVERIFY(reopened->Downloads.isEmpty());
            if (round == 1)
                break;
            // Written whole, the file holds it all and the journal goes;
            // put back, the old journal adds nothing twice.
            QVERIFY2(reopened->SaveToFile(QString(), &error), qPrintable(error));
            QVERIFY(!QFile::exists(TProjectJournal::PathFor(killed)));
            QVERIFY(writeFile(TProjectJournal::PathFor(killed), lines));
        }
        // The broken lines were skipped and reported in the log instead of ending the load.
        QVERIFY(readFile(crawl.program.filePath(QStringLiteral("test.log"))).contains("lines of its journal were unreadable"));
    }
};

// Runs each private slot as one test; crawlPolicy runs once for each row that crawlPolicy_data
// adds.
QTEST_MAIN(TestPWebCrawl)
#include "tst_pwebcrawl.moc"
