#include "common/controllerscope.h"
#include "common/fakedownload.h"
#include "common/servicesscope.h"
#include "common/testfiles.h"
#include "common/testsupport.h"
#include "core/engine/hlinks.h"
#include "core/engine/history.h"
#include "core/engine/pweb.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "core/options.h"
#include "base/xmldocument.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "testpaths.h"

namespace {

// A fetched page whose local names lie under root: host, then the path.
class PageDownload : public FakeDownload
{
public:
    PageDownload(const QString &url, const QString &root) : FakeDownload(url), m_root(root)
    {
        Kind = url.startsWith(QLatin1String("ftp:")) ? dkFtp : dkHttp;
        FileName = GetLocalName(url);
    }
    qint32 GetProgress() override { return 100; }
    // Addresses naming "leave" get a name outside the save folder, which
    // the project has to keep out of its pages.
    QString GetLocalName(const QString &url) override
    {
        if (url.contains(QLatin1String("leave")))
            return m_root + QStringLiteral("/../leave.html");
        QString path = url.section(QStringLiteral("://"), 1).section(QLatin1Char('#'), 0, 0);
        if (path.endsWith(QLatin1Char('/')) || !path.contains(QLatin1Char('/')))
            path += QStringLiteral("/index.html");
        return m_root + QLatin1Char('/') + path;
    }

private:
    QString m_root;
};

struct DownloadFree
{
    void operator()(TPluginDownload *download) const { download->Free(); }
};
using PagePtr = std::unique_ptr<PageDownload, DownloadFree>;

// A web project saving under a temporary folder, with a link handler and a
// start point at http://h.org/dir/.
struct Site
{
    Site()
    {
        project.Name = QStringLiteral("Site");
        project.SavePath = folder.filePath(QStringLiteral("save"));
        project.SaveFiles = true;
        QDir().mkpath(project.SavePath);
        links = static_cast<TSHLinks *>(project.AddLinksHandler());
        start = project.StartPoints->AddWeb();
        start->Address = QStringLiteral("http://h.org/dir/");
    }
    PagePtr page(const QString &url) { return PagePtr(new PageDownload(url, project.SavePath)); }
    QStringList queued() const
    {
        QStringList list;
        for (int i = 0; i < project.Queue->Count(); ++i)
            list << project.Queue->GetItem(i)->Url;
        return list;
    }
    TSQueueItem *item(const QString &url) const
    {
        for (int i = 0; i < project.Queue->Count(); ++i) {
            if (project.Queue->GetItem(i)->Url == url)
                return project.Queue->GetItem(i);
        }
        return nullptr;
    }

    QTemporaryDir folder;
    TPWeb project;
    TSHLinks *links = nullptr;
    TWStartPoint *start = nullptr;
};

// Exposes the values a web project adds to its downloads.
struct ValuesWeb : TPWeb
{
    using TPWeb::AllowQueued;
    using TPWeb::ProtocolValues;
};

// Writes a file, with the folders it needs.
void writePath(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(writeFile(path, data));
}

} // namespace

class TestPWeb : public QObject
{
    Q_OBJECT

private slots:
    void linkRule_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("levelIn");   // limits of the start point
        QTest::addColumn<int>("levelOut");
        QTest::addColumn<QString>("queued");
        QTest::addColumn<int>("itemIn");
        QTest::addColumn<int>("itemOut");

        const QString none;
        QTest::newRow("relative page") << "next.html" << none << -1 << -1 << "http://h.org/dir/next.html" << 2 << 0;
        QTest::newRow("fragment kept off") << "next.html#part" << none << -1 << -1 << "http://h.org/dir/next.html" << 2 << 0;
        QTest::newRow("parser's trailing quote") << "next.html\"" << none << -1 << -1
                                                 << "http://h.org/dir/next.html" << 2 << 0;
        QTest::newRow("only a fragment") << "#top" << none << -1 << -1 << none << 0 << 0;
        QTest::newRow("news scheme") << "news:alt.test" << none << -1 << -1 << none << 0 << 0;
        QTest::newRow("mail address") << "mailto:a@h.org" << none << -1 << -1 << none << 0 << 0;
        QTest::newRow("dot") << "." << none << -1 << -1 << none << 0 << 0;
        QTest::newRow("login kept out of the log") << "http://me:pw@h.org/dir/in.html" << none << -1 << -1
                                                   << "http://me:pw@h.org/dir/in.html" << 1 << 1;
        QTest::newRow("https") << "https://h.org/dir/s.html" << none << -1 << -1 << "https://h.org/dir/s.html" << 2 << 0;
        QTest::newRow("level in reached") << "next.html" << none << 1 << -1 << none << 0 << 0;
        QTest::newRow("outside, no level out") << "http://o.org/x.html" << none << -1 << 0 << none << 0 << 0;
        QTest::newRow("outside, one level out") << "http://o.org/x.html" << none << -1 << 1 << "http://o.org/x.html" << 1 << 1;
        QTest::newRow("mask passes") << "keep.html" << "*keep*" << -1 << -1 << "http://h.org/dir/keep.html" << 2 << 0;
        QTest::newRow("mask refuses") << "drop.html" << "*keep*" << -1 << -1 << none << 0 << 0;
        QTest::newRow("refused extension") << "tool.exe" << none << -1 << -1 << none << 0 << 0;
    }
    void linkRule()
    {
        QFETCH(QString, link);
        QFETCH(QString, mask);
        QFETCH(int, levelIn);
        QFETCH(int, levelOut);
        QFETCH(QString, queued);
        QFETCH(int, itemIn);
        QFETCH(int, itemOut);
        ServicesScope services;
        Site site;
        site.project.DenyFormats = QStringList{QStringLiteral(".exe")};
        site.start->Mask = mask;
        site.start->LevelIn = levelIn;
        site.start->LevelOut = levelOut;
        PagePtr page = site.page(QStringLiteral("http://h.org/dir/index.html"));
        page->Values.insert(QStringLiteral("levelin"), QStringLiteral("1"));
        site.project.AddLink(site.links, page.get(), false, link);

        QCOMPARE(site.queued(), queued.isEmpty() ? QStringList() : QStringList{queued});
        QCOMPARE(site.project.TotalFiles, queued.isEmpty() ? 0 : 1);
        if (!queued.isEmpty()) {
            QCOMPARE(site.item(queued)->Referer, page->Url);
            QCOMPARE(site.item(queued)->LevelIn, itemIn);
            QCOMPARE(site.item(queued)->LevelOut, itemOut);
        }
        QCOMPARE(services.LogLines.filter(QStringLiteral("PWEB Link: ")).size(), 1);
        QVERIFY(services.LogLines.filter(QStringLiteral(":pw@")).isEmpty());
    }

    // Links past the bound are neither queued, known nor rewritten, and
    // leave one short log line, however they reach the rule.
    void linksBeyondTheBound_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("redirect");
        QTest::addColumn<bool>("queued");

        const QString base = QStringLiteral("http://h.org/dir/");
        const auto absolute = [&](qsizetype length) {
            return base + QString(length - base.size() - 5, QLatin1Char('a')) + QStringLiteral(".html");
        };
        QTest::newRow("at the bound") << absolute(TPWeb::MaxLinkLength) << false << true;
        QTest::newRow("one past") << absolute(TPWeb::MaxLinkLength + 1) << false << false;
        QTest::newRow("huge") << absolute(300 * 1024) << false << false;
        QTest::newRow("relative, long once joined")
            << QString(TPWeb::MaxLinkLength - 10, QLatin1Char('b')) + QStringLiteral(".html") << false << false;
        QTest::newRow("redirect") << absolute(TPWeb::MaxLinkLength + 1) << true << false;
        QTest::newRow("login kept out") << QStringLiteral("http://me:secret@h.org/dir/")
                                               + QString(TPWeb::MaxLinkLength, QLatin1Char('c'))
                                        << false << false;
    }
    void linksBeyondTheBound()
    {
        QFETCH(QString, link);
        QFETCH(bool, redirect);
        QFETCH(bool, queued);
        ServicesScope services;
        Site site;
        PagePtr page = site.page(QStringLiteral("http://h.org/dir/index.html"));
        TPWeb::PageLinksScope scope(&site.project);
        if (redirect)
            site.project.SetValue(page.get(), QStringLiteral("redirect"), link);
        else
            site.project.AddLink(site.links, page.get(), false, link);

        QCOMPARE(site.queued().size(), queued ? 1 : 0);
        QCOMPARE(scope.Links().Count(), queued ? 1 : 0);
        if (queued)
            return;
        QCOMPARE(site.links->Count(), 0);
        const QStringList refused = services.LogLines.filter(QStringLiteral("PWEB Link left out, "));
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused.first().size() < 300);
        QVERIFY(!refused.first().contains(QStringLiteral("secret")));
        for (const QString &line : std::as_const(services.LogLines))
            QVERIFY(line.size() < TPWeb::MaxLinkLength + 100);
    }

    void knownLinksAreRewrittenButNotQueuedAgain()
    {
        ServicesScope services;
        Site site;
        PagePtr page = site.page(QStringLiteral("http://h.org/dir/index.html"));
        TPWeb::PageLinksScope scope(&site.project);
        site.project.AddLink(site.links, page.get(), false, QStringLiteral("a.html#x"));
        site.project.AddLink(site.links, page.get(), false, QStringLiteral("a.html"));
        // Names that would leave the save folder are queued (the plug-in
        // keeps its own files in place) but never linked to.
        site.project.AddLink(site.links, page.get(), false, QStringLiteral("http://h.org/dir/leave.html"));
        site.project.AddLink(site.links, page.get(), false, QStringLiteral("news:alt.test"));

        QCOMPARE(site.queued().size(), 2);
        QCOMPARE(scope.Links().Count(), 2);
        QCOMPARE(scope.Links().Raw(0), QStringLiteral("a.html#x"));
        QCOMPARE(scope.Links().Local(0), QStringLiteral("http://h.org/dir/a.html#x"));
        QCOMPARE(scope.Links().Raw(1), QStringLiteral("a.html"));

        // A nested analysis keeps lists of its own.
        {
            TPWeb::PageLinksScope nested(&site.project);
            site.project.AddLink(site.links, page.get(), false, QStringLiteral("b.html"));
            QCOMPARE(nested.Links().Count(), 1);
        }
        QCOMPARE(site.project.PageLinks, &scope.Links());
        QCOMPARE(scope.Links().Count(), 2);
    }

    // A page at the last level links to pages fetched through other paths:
    // those links point to the local copies, the others stay as they were.
    void linksPastTheLevelsReachOnlyKnownCopies()
    {
        ServicesScope services;
        Site site;
        site.start->LevelIn = 1;
        PagePtr page = site.page(QStringLiteral("http://h.org/dir/last.html"));
        page->Values.insert(QStringLiteral("levelin"), QStringLiteral("1"));
        QVERIFY(site.links->AddLink(QStringLiteral("http://h.org/dir/index.html")));
        TPWeb::PageLinksScope scope(&site.project);
        site.project.AddLink(site.links, page.get(), false, QStringLiteral("index.html"));
        site.project.AddLink(site.links, page.get(), false, QStringLiteral("deeper.html"));

        QVERIFY(site.queued().isEmpty());
        QVERIFY(!site.links->Contains(QStringLiteral("http://h.org/dir/deeper.html")));
        QCOMPARE(scope.Links().Count(), 1);
        QCOMPARE(scope.Links().Raw(0), QStringLiteral("index.html"));
        QCOMPARE(scope.Links().Local(0), QStringLiteral("http://h.org/dir/index.html"));
    }

    void redirectsGoThroughTheRule()
    {
        ServicesScope services;
        Site site;
        site.start->LevelOut = 0;
        PagePtr page = site.page(QStringLiteral("http://h.org/dir/old.html"));
        site.links->AddLink(QStringLiteral("http://h.org/dir/known.html"));

        site.project.SetValue(page.get(), QStringLiteral("redirect"), QStringLiteral("http://h.org/dir/known.html"));
        site.project.SetValue(page.get(), QStringLiteral("redirect"), QStringLiteral("http://elsewhere.org/"));
        QVERIFY(site.queued().isEmpty());
        site.project.SetValue(page.get(), QStringLiteral("redirect"), QStringLiteral("/dir/new.html"));
        QCOMPARE(site.queued(), QStringList{QStringLiteral("http://h.org/dir/new.html")});
        QVERIFY(site.links->Contains(QStringLiteral("http://h.org/dir/new.html")));
    }

    void robotsRules_data()
    {
        QTest::addColumn<QByteArray>("robots");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");

        const QByteArray all = "User-agent: *\nDisallow: /private/ # staff only\n";
        QTest::newRow("disallowed") << all << "http://h.org/private/a.html" << false;
        QTest::newRow("elsewhere") << all << "http://h.org/public/a.html" << true;
        QTest::newRow("paths are case-sensitive") << QByteArray("User-agent: *\r\nDisallow: /Private/\r\n")
                                                  << "http://h.org/private/a.html" << true;
        QTest::newRow("host in any case") << all << "http://H.org/private/a.html" << false;
        QTest::newRow("other agent") << QByteArray("User-agent: Other\nDisallow: /\n") << "http://h.org/a.html" << true;
        QTest::newRow("our agent") << QByteArray("User-agent: Other\nDisallow: /a\nUser-agent: Sivano\nDisallow: /b\n")
                                   << "http://h.org/b.html" << false;
        QTest::newRow("field names in any case") << QByteArray("USER-AGENT: *\ndisallow: /\n") << "http://h.org/a.html"
                                                 << false;
        QTest::newRow("allow lifts a shorter disallow")
            << QByteArray("User-agent: *\nDisallow: /private/\nAllow: /private/a.html\n")
            << "http://h.org/private/a.html" << true;
        QTest::newRow("empty disallow") << QByteArray("User-agent: *\nDisallow:\n") << "http://h.org/a.html" << true;
        QTest::newRow("escaped rule, plain path") << QByteArray("User-agent: *\nDisallow: /%7Eprivate\n")
                                                  << "http://h.org/~private/a.html" << false;
        QTest::newRow("ftp is not filtered") << QByteArray("User-agent: *\nDisallow: /\n") << "ftp://h.org/a.html" << true;
    }
    void robotsRules()
    {
        QFETCH(QByteArray, robots);
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        ControllerScope controller;
        ServicesScope services;
        Sucker->Options->SetBool(optSupportRobot, true);
        Site site;
        site.project.Queue->AddNew()->SetUrl(QStringLiteral("http://h.org/dir/first.html"));

        // The first address of a host passes and puts its robots.txt first.
        QVERIFY(site.project.RobotsAllow(QStringLiteral("http://h.org/dir/a.html")));
        QCOMPARE(site.project.Queue->GetItem(0)->Url, QStringLiteral("http://h.org/robots.txt"));
        QCOMPARE(site.project.Queue->GetItem(0)->LevelIn, 1);
        QCOMPARE(site.project.TotalFiles, 1);
        QVERIFY(site.project.RobotsAllow(QStringLiteral("http://h.org/dir/b.html")));
        QCOMPARE(site.project.Queue->Count(), 2);

        site.project.ReadRobots(QStringLiteral("http://h.org/robots.txt"), robots);
        QCOMPARE(site.project.RobotsAllow(address), allowed);
    }

    void robotsFileFetchedThroughTheAnalysis()
    {
        ControllerScope controller;
        ServicesScope services;
        Sucker->Options->SetBool(optSupportRobot, true);
        Site site;
        // A host never asked for is ignored.
        site.project.ReadRobots(QStringLiteral("http://o.org/robots.txt"), "User-agent: *\nDisallow: /\n");
        QCOMPARE(site.project.Robots->childCount(), 0);

        site.project.AddLink(site.links, site.page(QStringLiteral("http://h.org/dir/")).get(), false,
                             QStringLiteral("secret/a.html"));
        QCOMPARE(site.queued(), QStringList({"http://h.org/robots.txt", "http://h.org/dir/secret/a.html"}));
        PagePtr robots = site.page(QStringLiteral("http://h.org/robots.txt"));
        QBuffer content;
        content.setData("User-agent: *\nDisallow: /dir/secret\n");
        content.open(QIODevice::ReadOnly);
        site.project.Analyse(robots.get(), &content);

        // Queued before the rules came, dropped when started.
        ValuesWeb &web = static_cast<ValuesWeb &>(site.project);
        QVERIFY(!web.AllowQueued(site.item(QStringLiteral("http://h.org/dir/secret/a.html"))));
        site.project.AddLink(site.links, site.page(QStringLiteral("http://h.org/dir/")).get(), false,
                             QStringLiteral("secret/b.html"));
        QCOMPARE(site.project.Queue->Count(), 2);

        // The rules and the hosts asked for survive a save and a load.
        XmlElement element(QStringLiteral("Project"));
        site.project.SaveToXml(&element);
        TPWeb loaded;
        QVERIFY(loaded.LoadFromXml(&element));
        QVERIFY(!loaded.RobotsAllow(QStringLiteral("http://h.org/dir/secret/c.html")));
        QVERIFY(loaded.RobotsAllow(QStringLiteral("http://h.org/dir/open.html")));
    }

    void cookieScope_data()
    {
        QTest::addColumn<QString>("setBy");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("sent");

        QTest::newRow("same host") << "http://h.org/a/page.html" << "http://h.org/a/b.html" << true;
        QTest::newRow("host in capitals") << "http://h.org/a/page.html" << "http://H.ORG/a/b.html" << true;
        QTest::newRow("deeper path") << "http://h.org/a/page.html" << "http://h.org/a/b/c.html" << true;
        QTest::newRow("other port, same host") << "http://h.org/a/page.html" << "http://h.org:81/a/x" << true;
        QTest::newRow("other host") << "http://h.org/a/page.html" << "http://o.org/a/b.html" << false;
        QTest::newRow("sub-domain") << "http://h.org/a/page.html" << "http://www.h.org/a/b.html" << false;
        QTest::newRow("look-alike host") << "http://h.org/a/page.html" << "http://evilh.org/a/" << false;
        QTest::newRow("other path") << "http://h.org/a/page.html" << "http://h.org/b/x.html" << false;
        QTest::newRow("path prefix only") << "http://h.org/a/page.html" << "http://h.org/ab/x.html" << false;
        QTest::newRow("root page") << "http://h.org/page.html" << "http://h.org/z/x.html" << true;
    }
    void cookieScope()
    {
        QFETCH(QString, setBy);
        QFETCH(QString, request);
        QFETCH(bool, sent);
        ServicesScope services;
        TPWeb project;
        FakeDownload *source = new FakeDownload(setBy);
        project.SetValue(source, QStringLiteral("cookie"), QStringLiteral("session=abc"));
        source->Free();

        // Through the project file as well.
        XmlElement element(QStringLiteral("Project"));
        project.SaveToXml(&element);
        TPWeb loaded;
        QVERIFY(loaded.LoadFromXml(&element));
        for (TPWeb *p : {&project, &loaded}) {
            FakeDownload *download = new FakeDownload(request);
            p->DownloadAdded(download);
            QCOMPARE(download->Values.value(QStringLiteral("cookie")), sent ? QStringLiteral("session=abc") : QString());
            download->Free();
        }
    }

    void cookiesReplaceTheirOlderValue()
    {
        WebCookieJar jar;
        QVERIFY(jar.add(QStringLiteral("http://h.org/"), QStringLiteral("a=1")));
        QVERIFY(jar.add(QStringLiteral("http://h.org/"), QStringLiteral("b=2")));
        QVERIFY(jar.add(QStringLiteral("http://h.org/"), QStringLiteral("a=3")));
        QVERIFY(!jar.add(QStringLiteral("not an address"), QStringLiteral("c=1")));
        QVERIFY(!jar.add(QStringLiteral("http://h.org/"), QStringLiteral("  ")));
        QCOMPARE(jar.cookiesFor(QStringLiteral("http://h.org/x")), QStringList({"a=3", "b=2"}));
        // An entry stored without a host (older files) is kept but sent nowhere.
        jar.fromTexts({QStringLiteral("old=1"), QStringLiteral("new=2; Host=h.org; Path=/")});
        QCOMPARE(jar.count(), 2);
        QCOMPARE(jar.cookiesFor(QStringLiteral("http://h.org/")), QStringList{"new=2"});
        QCOMPARE(jar.toTexts(), QStringList({"old=1", "new=2; Host=h.org; Path=/"}));
    }

    // A cookie goes back in one request header, joined with "; ": a text
    // that would end that line or add cookies is refused, and a stored path
    // with a ";" keeps its cookie on its own host.
    void cookiesStayInTheirHeaderAndHost()
    {
        WebCookieJar jar;
        const QString site = QStringLiteral("http://h.org/");
        QVERIFY(!jar.add(site, QStringLiteral("a=b\r\nX-Injected: 1")));
        QVERIFY(!jar.add(site, QStringLiteral("a=b; admin=1")));
        QVERIFY(!jar.add(site, QStringLiteral("a=b\x01")));
        QVERIFY(jar.cookiesFor(site).isEmpty());

        QVERIFY(jar.add(QStringLiteral("http://h.org/a;Host=evil.org;/page.html"), QStringLiteral("id=7")));
        WebCookieJar loaded;
        loaded.fromTexts(jar.toTexts());
        QCOMPARE(loaded.toTexts(), jar.toTexts());
        QVERIFY(loaded.cookiesFor(QStringLiteral("http://evil.org/a/x")).isEmpty());
        QCOMPARE(loaded.cookiesFor(QStringLiteral("http://h.org/a;Host=evil.org;/x")), QStringList{"id=7"});
        // A stored text with a control character is dropped as well.
        loaded.fromTexts({QStringLiteral("a=\nb; Host=h.org; Path=/")});
        QCOMPARE(loaded.count(), 0);
    }

    // Servers cannot grow the jar without end: per host, in all and per
    // cookie it is capped, and the oldest cookies make room.
    void cookieJarIsBounded()
    {
        WebCookieJar jar;
        const QString first = QStringLiteral("http://first.org/");
        for (int i = 0; i < WebCookieJar::MaxCookiesPerHost + 10; ++i)
            QVERIFY(jar.add(first, QStringLiteral("c%1=v").arg(i)));
        QStringList sent = jar.cookiesFor(first);
        QCOMPARE(sent.size(), WebCookieJar::MaxCookiesPerHost);
        QCOMPARE(sent.first(), QStringLiteral("c10=v"));
        QCOMPARE(sent.last(), QStringLiteral("c59=v"));
        // Replacing a kept value takes no room.
        QVERIFY(jar.add(first, QStringLiteral("c30=new")));
        QCOMPARE(jar.cookiesFor(first).size(), WebCookieJar::MaxCookiesPerHost);

        const QString big = QStringLiteral("big=") + QString(WebCookieJar::MaxCookieSize, QLatin1Char('x'));
        QVERIFY(!jar.add(first, big));
        QVERIFY(jar.add(first, big.left(WebCookieJar::MaxCookieSize)));

        for (int host = 0; host < WebCookieJar::MaxCookies / 10 + 10; ++host) {
            for (int i = 0; i < 10; ++i)
                jar.add(QStringLiteral("http://h%1.org/").arg(host), QStringLiteral("c%1=v").arg(i));
        }
        QCOMPARE(jar.count(), WebCookieJar::MaxCookies);
        QVERIFY(jar.cookiesFor(first).isEmpty());
        QCOMPARE(jar.cookiesFor(QStringLiteral("http://h309.org/")).size(), 10);

        // A stored list is held to the same limits.
        WebCookieJar loaded;
        loaded.fromTexts(jar.toTexts() + QStringList{QStringLiteral("late=1; Host=h0.org; Path=/")});
        QCOMPARE(loaded.count(), WebCookieJar::MaxCookies);
        QVERIFY(loaded.cookiesFor(QStringLiteral("http://h0.org/")).contains(QStringLiteral("late=1")));
    }

    void projectFileElements()
    {
        ServicesScope services;
        TPWeb plain;
        XmlElement empty(QStringLiteral("Project"));
        plain.SaveToXml(&empty);
        QVERIFY(!empty.child(QStringLiteral("Proxy")));
        QVERIFY(!empty.child(QStringLiteral("Confirm")));
        QVERIFY(!empty.child(QStringLiteral("RandomProxy")));
        QVERIFY(!empty.child(QStringLiteral("Wait")));
        QVERIFY(empty.child(QStringLiteral("Cookies")));
        QVERIFY(empty.child(QStringLiteral("Robots")));

        TPWeb p;
        p.Proxy = QStringLiteral("office proxy");
        p.Confirm = true;
        p.RandomProxy = true;
        p.Wait = 5;
        p.Cookies.add(QStringLiteral("http://h.org/"), QStringLiteral("a=\"x, y\""));
        p.Robots->addChild(QStringLiteral("Host"))->setAttribute(QStringLiteral("Value"), QStringLiteral("h.org"));
        XmlElement element(QStringLiteral("Project"));
        p.SaveToXml(&element);
        QCOMPARE(element.attribute(QStringLiteral("Type")), QStringLiteral("Web"));
        TPWeb q;
        QVERIFY(q.LoadFromXml(&element));
        QCOMPARE(q.Proxy, p.Proxy);
        QVERIFY(q.Confirm);
        QVERIFY(q.RandomProxy);
        QCOMPARE(q.Wait, 5);
        QCOMPARE(q.Cookies.toTexts(), p.Cookies.toTexts());
        QCOMPARE(q.Robots->children(QStringLiteral("Host")).size(), 1);

        // A file without "Robots" leaves the rules as they are.
        element.removeChild(element.child(QStringLiteral("Robots")));
        QVERIFY(q.LoadFromXml(&element));
        QCOMPARE(q.Robots->childCount(), 1);
    }

    void downloadValues()
    {
        ControllerScope controller;
        ValuesWeb p;
        p.Proxy = QStringLiteral("fixed");
        QCOMPARE(p.ProtocolValues(QStringLiteral("http")), QStringList{"proxy=fixed"});
        p.Wait = 3;
        QCOMPARE(p.ProtocolValues(QStringLiteral("http")), QStringList({"proxy=fixed", "wait=3"}));
        QCOMPARE(p.ProtocolValues(QStringLiteral("ftp")), QStringList());

        // Drawn at random: no list gives the fixed proxy.
        p.RandomProxy = true;
        QCOMPARE(p.GetProxy(), QStringLiteral("fixed"));
        XmlElement *list = Sucker->Options->GetProxies()->childOrAdd(QStringLiteral("Http"));
        for (const char *name : {"one", "two"})
            list->addChild(QStringLiteral("Proxy"))->setAttribute(QStringLiteral("Name"), QLatin1String(name));
        QSet<QString> drawn;
        for (int i = 0; i < 200; ++i)
            drawn.insert(p.GetProxy());
        QCOMPARE(drawn, QSet<QString>({"one", "two"}));
    }

    void savedPagesLinkToLocalCopies()
    {
        ServicesScope services;
        Site site;
        PagePtr page = site.page(QStringLiteral("http://h.org/dir/index.html"));
        const QByteArray html = "<html><a href=\"a.html#top\">a</a> <a href='sub/b.html?x=1&y=2'>b</a>"
                                "<img src=/dir/pic.gif><a href=\"../leave.html\">x</a>"
                                "<a href=\"news:alt.test\">n</a><meta http-equiv=refresh content=\"0; URL=a.html\">"
                                "</html>";
        writePath(page->FileName.toString(), html);
        QVERIFY(QFile::setPermissions(page->FileName.toString(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        const QFileDevice::Permissions mode = QFile::permissions(page->FileName.toString());
        QBuffer content;
        content.setData(html);
        content.open(QIODevice::ReadOnly);
        site.project.Analyse(page.get(), &content);

        const QByteArray saved = readFile(page->FileName.toString());
        QVERIFY(saved != html);
        // The rewritten page took the fetched one's place whole: its
        // permissions kept, nothing left beside it.
        QCOMPARE(QFile::permissions(page->FileName.toString()), mode);
        QCOMPARE(QDir(QFileInfo(page->FileName.toString()).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("index.html")});
        QVERIFY(saved.contains("href=\"a.html#top\""));
        QVERIFY(saved.contains("href='sub/b.html?x=1&y=2'"));
        QVERIFY(saved.contains("src=pic.gif"));
        QVERIFY(saved.contains("URL=a.html\""));
        QVERIFY(saved.contains("news:alt.test"));
        // The name outside the save folder stays as the page had it.
        QVERIFY(saved.contains("href=\"../leave.html\""));
        QVERIFY(!services.LogLines.filter(QStringLiteral("PWEB Replacing Links in: ")).isEmpty());
    }

    // A page past the size the handlers read is saved as fetched: rewriting
    // the part they saw would cut the rest off.
    void pageLargerThanReadIsKeptWhole()
    {
        ServicesScope services;
        Site site;
        PagePtr page = site.page(QStringLiteral("http://h.org/dir/big.html"));
        const QString local = page->FileName.toString();
        QDir().mkpath(QFileInfo(local).path());
        constexpr qint64 PageSize = 73400355;
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An absolute link, which a rewrite would make relative.
        const QByteArray head = "<html><a href=\"http://h.org/dir/a.html\">a</a>";
        file.write(head);
        const QByteArray filler = QByteArray(1023, 'x') + '\n';
        for (qint64 written = head.size(); written < PageSize; written += filler.size())
            file.write(filler.left(qMin<qint64>(filler.size(), PageSize - written)));
        file.close();
        QCOMPARE(QFileInfo(local).size(), PageSize);

        QFile content(local);
        QVERIFY(content.open(QIODevice::ReadOnly));
        site.project.Analyse(page.get(), &content);
        content.close();

        // The link was still found and fetched; the page stays as it was.
        QCOMPARE(site.queued(), QStringList{"http://h.org/dir/a.html"});
        QCOMPARE(QFileInfo(local).size(), PageSize);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(head.size()), head);
        file.close();
        QVERIFY(!services.LogLines.filter(QStringLiteral("not read whole")).isEmpty());

        // Nor does a content that is only the start of the saved page.
        PagePtr small = site.page(QStringLiteral("http://h.org/dir/small.html"));
        const QByteArray html = "<html><a href=\"http://h.org/dir/a.html\">a</a><p>the rest</p></html>";
        writePath(small->FileName.toString(), html);
        QBuffer start;
        start.setData(html.left(45));
        start.open(QIODevice::ReadOnly);
        site.project.Analyse(small.get(), &start);
        QCOMPARE(readFile(small->FileName.toString()), html);
    }

    void startPage()
    {
        Site site;
        const QString file = site.project.SavePath + QStringLiteral("/h.org/dir/a&b \"q\".html");
        writePath(file, "x");
        QVERIFY(site.project.WriteStartPage(file));
        const QByteArray page = readFile(site.project.SavePath + QStringLiteral("/start.htm"));
        QVERIFY(page.startsWith("<HTML><HEAD><META HTTP-EQUIV=\"REFRESH\" CONTENT=\"0; URL=h.org/dir/a&amp;b &quot;q&quot;.html\">"));
        QVERIFY(page.contains("<A HREF=\"h.org/dir/a&amp;b &quot;q&quot;.html\">"));
        // Never a page that points outside the save folder.
        QVERIFY(!site.project.WriteStartPage(site.folder.filePath(QStringLiteral("other.html"))));
        // A host folder with a port must not read as a scheme in a browser.
        const QString withPort = site.project.SavePath + QStringLiteral("/localhost:18081/index.html");
        writePath(withPort, "x");
        QVERIFY(site.project.WriteStartPage(withPort));
        const QByteArray second = readFile(site.project.SavePath + QStringLiteral("/start.htm"));
        QVERIFY(second.contains("URL=./localhost:18081/index.html\""));
        QVERIFY(second.contains("<A HREF=\"./localhost:18081/index.html\">"));
    }

    void startPageAtTheFirstFinishedFile()
    {
        ServicesScope services;
        Site site;
        site.project.Queue->AddNew()->SetUrl(QStringLiteral("http://h.org/dir/more.html"));
        for (const char *name : {"first.html", "second.html"}) {
            PagePtr page = site.page(QStringLiteral("http://h.org/dir/") + QLatin1String(name));
            writePath(page->FileName.toString(), "x");
            site.project.Downloads.append(page.get());
            page->Status = dsDone;
            site.project.DownloadStatusChanged(page.get(), dsRunning, dsDone);
        }
        QVERIFY(readFile(site.project.SavePath + QStringLiteral("/start.htm")).contains("URL=h.org/dir/first.html"));

        // The start address counted after a page it links: the start page
        // follows it there, and stays there for the files after it.
        for (const char *url : {"http://h.org/dir/", "http://h.org/dir/third.html"}) {
            PagePtr page = site.page(QLatin1String(url));
            writePath(page->FileName.toString(), "x");
            site.project.Downloads.append(page.get());
            page->Status = dsDone;
            site.project.DownloadStatusChanged(page.get(), dsRunning, dsDone);
        }
        const QByteArray start = readFile(site.project.SavePath + QStringLiteral("/start.htm"));
        QVERIFY2(!start.contains("first.html") && !start.contains("third.html"), start.constData());
        QVERIFY2(start.contains("URL=h.org/dir/"), start.constData());
    }

    void mhtmlArchive()
    {
        ServicesScope services;
        Site site;
        const QString save = site.project.SavePath;
        struct File
        {
            const char *url;
            QString path;
            QByteArray data;
        };
        QByteArray binary(61, '\0');
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = char(i * 7);
        const QList<File> files = {
            {"http://h.org/index.html", save + "/index.html", "<html>\nline\r\nend\rlast</html>"},
            {"http://h.org/s.css", save + "/s.css", "body { color: red }"},
            {"http://h.org/p.bin", save + "/p.bin", binary},
            {"http://h.org/tricky.htm", save + "/tricky.htm", "a\n--sivano-mhtml\nb"},
            {"http://h.org/empty.gif", save + "/empty.gif", ""},
        };
        for (const File &f : files) {
            writePath(f.path, f.data);
            TSHistoryItem *item = site.project.History->Add();
            item->Url = QLatin1String(f.url);
            item->Filename = f.path;
        }
        // A file outside the save folder is archived but never deleted.
        const QString outside = site.folder.filePath(QStringLiteral("outside.png"));
        writePath(outside, "png");
        TSHistoryItem *extra = site.project.History->Add();
        extra->Url = QStringLiteral("http://h.org/outside.png");
        extra->Filename = outside;
        // A missing picture leaves an empty part and the export goes on.
        TSHistoryItem *missing = site.project.History->Add();
        missing->Url = QStringLiteral("http://h.org/gone.png");
        missing->Filename = save + QStringLiteral("/gone.png");

        const QString archive = site.folder.filePath(QStringLiteral("site.mht"));
        QString error;
        QVERIFY2(site.project.ExportMhtml(archive, true, &error), qPrintable(error));
        const QByteArray text = readFile(archive);
        // 61 bytes: 84 Base64 characters, as a line of 60 and one of 24.
        const QByteArray encoded = binary.toBase64();
        QCOMPARE(encoded.size(), 84);
        QVERIFY(text.contains("\r\n\r\n" + encoded.left(60) + "\r\n" + encoded.mid(60) + "\r\n\r\n--sivano-mhtml\r\n"));
        QVERIFY(text.endsWith("\r\n--sivano-mhtml--\r\n"));

        // What a mail reader makes of it.
        const QString script = QStringLiteral(
            "import email, sys, json\n"
            "m = email.message_from_bytes(open(sys.argv[1], 'rb').read())\n"
            "print(json.dumps({'type': m.get_content_type(), 'boundary': m.get_boundary(),\n"
            "  'start': m.get_param('start'), 'subject': m['Subject'], 'defects': len(m.defects),\n"
            "  'parts': [[p['Content-Location'], p.get_payload(decode=True).hex()] for p in m.get_payload()]}))\n");
        QProcess python;
        python.start(QStringLiteral(SIVANO_SYSTEM_PYTHON), {QStringLiteral("-c"), script, archive});
        QVERIFY(python.waitForFinished(30000));
        const QJsonObject parsed = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        QCOMPARE(parsed.value("type").toString(), QStringLiteral("multipart/related"));
        QCOMPARE(parsed.value("boundary").toString(), QStringLiteral("sivano-mhtml"));
        QCOMPARE(parsed.value("start").toString(), QStringLiteral("http://h.org/index.html"));
        QCOMPARE(parsed.value("subject").toString(), QStringLiteral("Site"));
        QCOMPARE(parsed.value("defects").toInt(), 0);
        const QJsonArray parts = parsed.value("parts").toArray();
        QCOMPARE(parts.size(), files.size() + 2);
        const QList<QByteArray> expected = {"<html>\r\nline\r\nend\r\nlast</html>\r\n", "body { color: red }\r\n",
                                            binary, "a\n--sivano-mhtml\nb", "", "png", ""};
        for (int i = 0; i < parts.size(); ++i) {
            const QJsonArray part = parts.at(i).toArray();
            QCOMPARE(part.at(1).toString().toLatin1(), expected.at(i).toHex());
        }
        QCOMPARE(parts.at(2).toArray().at(0).toString(), QStringLiteral("http://h.org/p.bin"));

        for (const File &f : files)
            QVERIFY2(!QFile::exists(f.path), qPrintable(f.path));
        QVERIFY(QFile::exists(outside));
    }

    // Files pass into the archive a piece at a time: a 200 MB file is
    // archived by a process that may not grow by even half of that.
    void mhtmlArchiveKeepsMemoryBounded()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("The sanitizer's own reservations do not fit under an address-space limit");
#endif
        ServicesScope services;
        Site site;
        site.project.Name = QStringLiteral("Big");
        const QString big = site.project.SavePath + QStringLiteral("/big.bin");
        constexpr qint64 BigSize = qint64(200) * 1000 * 1000;
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("start") == 5);
            QVERIFY(file.resize(BigSize));
        }
        TSHistoryItem *item = site.project.History->Add();
        item->Url = QStringLiteral("http://me:pw@h.org/big.bin");
        item->Filename = big;
        const QString archive = site.folder.filePath(QStringLiteral("big.mht"));
        QVERIFY(writeFile(archive, "an earlier archive"));

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Running out of memory ends the child at once, without the test
            // framework's crash handling, and it cannot hang.
            for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE})
                signal(sig, SIG_DFL);
            alarm(60);
            QFile statm(QStringLiteral("/proc/self/statm"));
            statm.open(QIODevice::ReadOnly);
            const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
            const rlim_t limit = rlim_t(pages * sysconf(_SC_PAGESIZE) + BigSize / 2);
            const rlimit bound{limit, limit};
            setrlimit(RLIMIT_AS, &bound);
            _exit(site.project.ExportMhtml(archive, false) ? 0 : 1);
        }
        int status = 0;
        QDeadlineTimer deadline(90000);
        while (waitpid(child, &status, WNOHANG) == 0 && !deadline.hasExpired())
            QTest::qSleep(50);
        if (deadline.hasExpired()) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            QFAIL("the export never ended");
        }
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the export failed or ran out of memory");

        // 200 MB in Base64 lines of 60 characters, CR LF after each.
        const qint64 lines = (BigSize + 44) / 45;
        QVERIFY(QFileInfo(archive).size() > lines * 62);
        QFile written(archive);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray head = written.read(4096);
        QVERIFY(head.contains("Content-Location: http://me@h.org/big.bin\r\n"));
        QVERIFY(head.contains("\r\n\r\n" + QByteArray("start").append(QByteArray(40, '\0')).toBase64() + "\r\n"));
        QVERIFY(!head.contains("pw@"));
        QVERIFY(written.seek(written.size() - 20));
        QCOMPARE(written.readAll(), QByteArray("\r\n--sivano-mhtml--\r\n"));
    }

    // A failed export leaves an earlier archive as it was.
    void mhtmlFailureKeepsTheEarlierArchive()
    {
        ServicesScope services;
        Site site;
        TSHistoryItem *item = site.project.History->Add();
        item->Url = QStringLiteral("http://h.org/missing.html");
        item->Filename = site.project.SavePath + QStringLiteral("/missing.html");
        const QString archive = site.folder.filePath(QStringLiteral("kept.mht"));
        QVERIFY(writeFile(archive, "an earlier archive"));
        QVERIFY(!site.project.ExportMhtml(archive, false));
        QCOMPARE(readFile(archive), QByteArray("an earlier archive"));
    }

    void mhtmlStopsAtAnUnreadablePage()
    {
        ServicesScope services;
        Site site;
        const QString page = site.project.SavePath + QStringLiteral("/page.html");
        writePath(page, "<html></html>");
        for (const QString &name : {page, site.project.SavePath + QStringLiteral("/missing.html")}) {
            TSHistoryItem *item = site.project.History->Add();
            item->Url = QStringLiteral("http://h.org/") + QFileInfo(name).fileName();
            item->Filename = name;
        }
        QList<QPair<int, int>> steps;
        ProjectServices().SaveProgress = [&](const QString &, int done, int total) { steps.append({done, total}); };
        QString error;
        QVERIFY(!site.project.ExportMhtml(site.folder.filePath(QStringLiteral("a.mht")), false, &error));
        QVERIFY(error.contains(QStringLiteral("missing.html")));
        QVERIFY(QFile::exists(page));
        // The failed export closes its progress window too.
        QVERIFY(!steps.isEmpty());
        QCOMPARE(steps.constLast(), qMakePair(2, 2));

        // An empty history: the header and the closing line.
        TPWeb empty;
        empty.Name = QStringLiteral("Empty");
        QVERIFY(empty.ExportMhtml(site.folder.filePath(QStringLiteral("e.mht")), false));
        const QByteArray text = readFile(site.folder.filePath(QStringLiteral("e.mht")));
        QVERIFY(text.contains("type=Text/HTML; start=\r\n--sivano-mhtml--\r\n"));
    }

    void htmlHelpProject()
    {
        ServicesScope services;
        Site site;
        site.project.Name = QStringLiteral("Site\r\nTitle=evil");
        const QString save = site.project.SavePath;
        writePath(save + QStringLiteral("/index.html"), "x");
        writePath(save + QStringLiteral("/sub/a<b>.html"), "x");
        writePath(save + QStringLiteral("/old.hhp"), "x");
        TSHistoryItem *item = site.project.History->Add();
        item->Url = QStringLiteral("http://h.org/");
        item->Filename = save + QStringLiteral("/index.html");

        const QString help = site.folder.filePath(QStringLiteral("site.hhp"));
        QVERIFY(site.project.ExportHtmlHelp(help));
        const QStringList project = QString::fromUtf8(readFile(help)).split(QStringLiteral("\r\n"));
        QCOMPARE(project.mid(0, 4), QStringList({"[OPTIONS]", "Auto Index=Yes", "Compatibility=1.1 or later",
                                                 "Compiled file=" + site.folder.filePath("site.chm")}));
        QVERIFY(project.contains(QStringLiteral("Title=Site  Title=evil")));
        QCOMPARE(project.filter(QStringLiteral("Title=")).size(), 1);
        QCOMPARE(project.mid(project.indexOf(QStringLiteral("[FILES]")) + 1, 1), QStringList{save + "/index.html"});

        const QString contents = QString::fromUtf8(readFile(site.folder.filePath(QStringLiteral("site.hhc"))));
        QVERIFY(contents.startsWith(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML>\r\n")));
        QVERIFY(contents.contains(QStringLiteral("\t\t<param name=\"Name\" value=\"a&lt;b&gt;.html\">\r\n")));
        QVERIFY(contents.contains(QStringLiteral("\t\t<param name=\"Local\" value=\"") + save
                                  + QStringLiteral("/sub/a&lt;b&gt;.html\">\r\n")));
        QVERIFY(contents.contains(QStringLiteral("\t\t<param name=\"Name\" value=\"sub\">\r\n\t\t</OBJECT>\r\n         <UL>\r\n")));
        QVERIFY(!contents.contains(QStringLiteral("old.hhp")));
        QVERIFY(contents.endsWith(QStringLiteral("</UL>\r\n</BODY></HTML>\r\n")));
    }
};

QTEST_MAIN(TestPWeb)
#include "tst_pweb.moc"
