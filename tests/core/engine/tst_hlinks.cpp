/*
 * Qt tests for the link handler TSHLinks and the link mender: how addresses become keys of the
 * known-link set, which mode ChooseMode picks, what the Flash string scan finds, how a processed
 * page fills a web project's queue (with confirmation, a nested pass and a project stopped
 * mid-pass), exporting captured links, and turning links in saved pages into local paths or back
 * into addresses. The helpers build a web project with one start point and a links handler, feed
 * bytes through a QBuffer after setting the handler's Download, and make downloads whose local
 * names carry an "l_" prefix so rewritten values stand out.
 */
#include "common/fakedownload.h"
#include "common/servicesscope.h"
#include "common/testsupport.h"
#include "core/engine/history.h"
#include "core/engine/hlinks.h"
#include "core/engine/linkmender.h"
#include "core/engine/pnntp.h"
#include "core/engine/pweb.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "core/sucker.h"
#include "base/xmldocument.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A download whose local names lie under a save folder, one file per path.
class SavingDownload : public FakeDownload
{
public:
    // The kind follows a lower-case "ftp:" prefix only, and every other address counts as HTTP.
    SavingDownload(const QString &url, const QString &fileName, const QString &saveRoot = QString())
        : FakeDownload(url), m_root(saveRoot)
    {
        FileName = fileName;
        Kind = url.startsWith(QLatin1String("ftp:")) ? dkFtp : dkHttp;
    }
    // Saved files get a prefix, so a rewritten value differs from the link.
    QString GetLocalName(const QString &url) override
    {
        const QString path = url.section(QStringLiteral("://"), 1);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return m_root + QLatin1Char('/') + path.left(slash + 1) + QStringLiteral("l_") + path.mid(slash + 1);
    }

private:
    QString m_root;
};

// Frees a download through its only way out.
struct DownloadFree
{
    // Deleter for DownloadPtr, so each download leaves a test through Free rather than delete.
    void operator()(TPluginDownload *download) const { download->Free(); }
};
using DownloadPtr = std::unique_ptr<SavingDownload, DownloadFree>;

// A page download with no save root, named page.html unless told otherwise.
DownloadPtr page(const QString &url, const QString &fileName = QStringLiteral("page.html"))
{
    return DownloadPtr(new SavingDownload(url, fileName));
}

// A web project with a link handler.
struct WebProject
{
    WebProject()
    {
        project = std::make_unique<TPWeb>();
        project->Name = QStringLiteral("Site");
        // The handler comes back as a base type and is cast to reach TSHLinks members.
        links = static_cast<TSHLinks *>(project->AddLinksHandler());
        // Files are kept, so pictures are fetched too; unlimited levels and
        // no mask: every web or FTP address passes.
        project->SaveFiles = true;
        project->StartPoints->AddWeb()->Address = QStringLiteral("http://h.org/");
    }
    std::unique_ptr<TPWeb> project;
    TSHLinks *links = nullptr;

    // Sorted: the queue puts binaries first.
    QStringList queued() const
    {
        QStringList list;
        for (int i = 0; i < project->Queue->Count(); ++i)
            list << project->Queue->GetItem(i)->Url;
        list.sort();
        return list;
    }
    // The placeholder result makes a missing address plain in a failed comparison.
    QString refererOf(const QString &url) const
    {
        for (int i = 0; i < project->Queue->Count(); ++i) {
            if (project->Queue->GetItem(i)->Url == url)
                return project->Queue->GetItem(i)->Referer;
        }
        return QStringLiteral("<not queued>");
    }
};

void feed(TSHandler *handler, TPluginDownload *download, const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // The handler reads the download it works on from this member, so it must be set before
    // ProcessStream.
    handler->Download = download;
    handler->ProcessStream(&buffer);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that can't be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestHLinks : public QObject
{
    Q_OBJECT

private slots:
    void linkKey_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::newRow("bare host with slash") << "http://www.Example.COM/" << "example.com";
        QTest::newRow("ftp host") << "ftp://example.com" << "example.com";
        QTest::newRow("www without scheme") << "www.example.com" << "example.com";
        QTest::newRow("host slash without scheme keeps it") << "example.com/" << "example.com/";
        QTest::newRow("path keeps its final slash") << "http://example.com/dir/" << "example.com/dir/";
        QTest::newRow("blanks trimmed") << "  HTTPS://www.a.org/x.html \t" << "a.org/x.html";
        QTest::newRow("www only after the scheme") << "http://wwwx.org/" << "wwwx.org";
        QTest::newRow("empty") << "" << "";
        // Paths are case-sensitive: case twins are two links.
        QTest::newRow("path keeps its case") << "HTTP://WWW.Example.com/Dir/UPPER.TXT" << "example.com/Dir/UPPER.TXT";
        QTest::newRow("login keeps its case") << "ftp://Me@Host.org/a" << "Me@host.org/a";
        // FTP paths are percent-decoded, so the encoded and the listed form of a name share one
        // key, while HTTP paths keep their escapes.
        QTest::newRow("ftp path decoded") << "ftp://h.org/a%20b%23c.txt" << "h.org/a b#c.txt";
        QTest::newRow("ftp path as listed") << "ftp://h.org/a b#c.txt" << "h.org/a b#c.txt";
        QTest::newRow("http path as written") << "http://h.org/a%20b" << "h.org/a%20b";
        QTest::newRow("host beyond ASCII lower-cased")
            << QStringLiteral("http://WWW.\u00C9T\u00C9.fr/\u00C9") << QStringLiteral("\u00E9t\u00E9.fr/\u00C9");
        // With an empty host only the scheme goes, and login and path keep their case.
        QTest::newRow("login without host") << "http://Me@/A" << "Me@/A";
    }
    void linkKey()
    {
        QFETCH(QString, address);
        QFETCH(QString, key);
        QCOMPARE(TSHLinks::LinkKey(address), key);
    }

    void knownLinksShareOneKeyPerHost()
    {
        TSHLinks links(nullptr);
        QVERIFY(links.AddLink(QStringLiteral(" http://www.Example.com/ ")));
        // Same key example.com as the first link, so AddLink reports false and adds nothing.
        QVERIFY(!links.AddLink(QStringLiteral("ftp://example.com")));
        QVERIFY(!links.AddLink(QStringLiteral("www.EXAMPLE.com")));
        // Written without a scheme it keeps its slash and makes a second key.
        QVERIFY(links.AddLink(QStringLiteral("example.com/")));
        // Contains compares keys, so another scheme and another case of the host still match.
        QVERIFY(links.Contains(QStringLiteral("HTTP://example.com")));
        QVERIFY(!links.Contains(QStringLiteral("http://example.com/other")));
        QCOMPARE(links.Count(), 2);
        // Text holds the address as given, trimmed, and Url holds its key.
        QCOMPARE(links.GetItem(0).Text, QStringLiteral("http://www.Example.com/"));
        QCOMPARE(links.GetItem(0).Url, QStringLiteral("example.com"));
        QCOMPARE(links.GetItem(1).Text, QStringLiteral("example.com/"));
        QVERIFY(links.AddLink(QStringLiteral("ftp://example.com/upper.txt")));
        QVERIFY(links.AddLink(QStringLiteral("ftp://example.com/UPPER.TXT")));
        // Paths differing only in case are two links, while the host's case doesn't matter.
        QVERIFY(!links.AddLink(QStringLiteral("ftp://EXAMPLE.com/UPPER.TXT")));
    }

    void manyKnownLinksAreEachFoundOnce()
    {
        // Enough links for the index to grow several times, many of them
        // written in a second form that shares the first one's key.
        TSHLinks links(nullptr);
        // i % 7 picks one of seven hosts, and i the page, so each host gets many paths.
        const auto address = [](int i) { return QStringLiteral("http://www.h%1.org/d/p%2.html").arg(i % 7).arg(i); };
        for (int i = 0; i < 5000; ++i)
            QVERIFY(links.AddLink(address(i)));
        for (int i = 0; i < 5000; ++i) {
            QVERIFY(!links.AddLink(address(i)));
            QVERIFY(links.Contains(QStringLiteral("FTP://H%1.ORG/d/p%2.html").arg(i % 7).arg(i)));
            // A path differing only in case is not known.
            QVERIFY(!links.Contains(QStringLiteral("http://h%1.org/d/P%2.html").arg(i % 7).arg(i)));
        }
        QCOMPARE(links.Count(), 5000);
        QCOMPARE(links.GetItem(4321).Text, address(4321));
        QCOMPARE(links.GetItem(4321).Url, QStringLiteral("h2.org/d/p4321.html"));
        // An index past the end gives an item with empty text.
        QCOMPARE(links.GetItem(5000).Text, QString());

        // A file may list an address twice: both stay listed, once known.
        XmlElement stored(QStringLiteral("Links"));
        // The first two values share the key a.org/1.
        for (const char *value : {"http://a.org/1", "http://www.a.org/1", "http://a.org/2"})
            stored.addChild(QStringLiteral("Link"))->setAttribute(QStringLiteral("Value"), QLatin1String(value));
        TSHLinks loaded(nullptr);
        QVERIFY(loaded.LoadFromXml(&stored));
        // Loading keeps every stored value in the list, so both forms of a.org/1 are counted, yet
        // the key is known once and a new link is appended after them at index 3.
        QCOMPARE(loaded.Count(), 3);
        QVERIFY(!loaded.AddLink(QStringLiteral("ftp://a.org/1")));
        QVERIFY(loaded.AddLink(QStringLiteral("http://a.org/3")));
        QCOMPARE(loaded.GetItem(3).Text, QStringLiteral("http://a.org/3"));
    }

    void storedFormRoundTripsThroughTheProjectFile()
    {
        WebProject web;
        web.links->AddLink(QStringLiteral("http://a.org/x?a=1&b=2"));
        web.links->AddLink(QStringLiteral("http://b.org/"));
        XmlElement root(QStringLiteral("Project"));
        // Saving the project writes the handler's links under Handlers/Links, one Link element
        // each, with the address as given in Value.
        web.project->SaveToXml(&root);
        const XmlElement *stored = root.child(QStringLiteral("Handlers"))->child(QStringLiteral("Links"));
        QVERIFY(stored);
        QCOMPARE(stored->children(QStringLiteral("Link")).size(), 2);
        QCOMPARE(stored->children().at(0)->attribute(QStringLiteral("Value")), QStringLiteral("http://a.org/x?a=1&b=2"));

        TSHLinks loaded(nullptr);
        QVERIFY(loaded.LoadFromXml(stored));
        QCOMPARE(loaded.Count(), 2);
        QVERIFY(loaded.Contains(QStringLiteral("ftp://www.b.org")));
        QVERIFY(!loaded.AddLink(QStringLiteral("http://a.org/x?a=1&b=2")));
    }

    void chooseMode_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        // Mode numbers as ChooseMode returns them; 0 is the value for content that is not read for
        // links.
        QTest::addColumn<int>("mode");
        const QByteArray html("<html><a href=a.html>a</a></html>");
        // An ftp download is never read, whatever its name and content.
        QTest::newRow("ftp never read") << "ftp://h/a.html" << "/s/a.html" << html << 0;
        QTest::newRow("page") << "http://h/a.php" << "/s/a.php" << html << 1;
        QTest::newRow("https page, any case") << "HTTPS://h/a.HTM" << "/s/a.HTM" << html << 1;
        // The extension decides first, so a .vbs file is a page even when its content has no tag.
        QTest::newRow("vbs is a page") << "http://h/a.vbs" << "/s/a.vbs" << QByteArray("x") << 1;
        QTest::newRow("flash") << "http://h/m.swf" << "/s/m.swf" << QByteArray("FWS") << 2;
        QTest::newRow("script") << "http://h/m.js" << "/s/m.js" << QByteArray("x") << 3;
        QTest::newRow("style") << "http://h/m.css" << "/s/m.css" << QByteArray("x") << 4;
        // Without a known extension the content is sniffed: blanks and line breaks are skipped,
        // and a leading "<" makes it a page.
        QTest::newRow("unknown, blank lines then a tag")
            << "http://h/get?id=1" << "/s/get" << QByteArray(" \r\n\t\r\n  <HTML>") << 1;
        // Here the first non-blank byte is not "<", so the content is not read.
        QTest::newRow("unknown, picture data") << "http://h/p.gif" << "/s/p.gif" << QByteArray("GIF89a<") << 0;
        // Only the last part of the file name is searched for an extension.
        QTest::newRow("dot only in the folder") << "http://h/x" << "/s.d/x" << html << 1;
        // 2049 blanks push the tag past the bytes that are sniffed, so the content counts as
        // unknown.
        QTest::newRow("tag after the sniffed bytes")
            << "http://h/x" << "/s/x" << QByteArray(2049, ' ') + "<a>" << 0;
        QTest::newRow("empty") << "http://h/x" << "/s/x" << QByteArray() << 0;
    }
    void chooseMode()
    {
        QFETCH(QString, url);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        const DownloadPtr download(new SavingDownload(url, fileName));
        QCOMPARE(TSHLinks::ChooseMode(download.get(), content), mode);
        // Without a download the mode is always 0.
        QCOMPARE(TSHLinks::ChooseMode(nullptr, content), 0);
    }

    void flashScan_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("found");
        const QByteArray head("FWS\x05\x10\x00\x00", 7);
        // Candidates are runs of allowed bytes ending in a NUL; a byte outside the allowed set
        // starts the run anew, and a run still open at the end of the data is dropped.
        QTest::newRow("NUL-ended page path")
            << head + QByteArray("movies/intro.htm\0\x01", 18) << QStringList{"movies/intro.htm"};
        QTest::newRow("other scheme dropped for its colon")
            << QByteArray("ftp://h.org/a.zip\0", 18) << QStringList();
        QTest::newRow("http address")
            << QByteArray("\x02http://h.org/m.swf?x=1\0", 24) << QStringList{"http://h.org/m.swf?x=1"};
        QTest::newRow("scheme compared in its case")
            << QByteArray("HTTP://h.org/a.htm\0", 19) << QStringList();
        QTest::newRow("not NUL-ended") << QByteArray("intro.htm\x01", 10) << QStringList();
        QTest::newRow("unfinished at the end") << QByteArray("intro.htm") << QStringList();
        QTest::newRow("outside byte drops the start")
            << QByteArray("bad\x01good.zip\0", 13) << QStringList{"good.zip"};
        QTest::newRow("lone png and jpg, and png.jpg")
            << QByteArray("a.png\0b.jpg\0c.png.jpg\0", 22) << QStringList{"c.png.jpg"};
        // An extension counts only after at least one character of name.
        QTest::newRow("extension must follow the first character")
            << QByteArray(".htm\0x.htm\0", 11) << QStringList{"x.htm"};
        // Duplicates are compared without case, and the first form found is kept.
        QTest::newRow("duplicates in any case once")
            << QByteArray("A.PDF\0a.pdf\0", 12) << QStringList{"A.PDF"};
        // Blanks and Latin-1 letters belong to a candidate, whose bytes are read as Latin-1.
        QTest::newRow("blank and latin letters belong")
            << QByteArray("my caf\xE9.mp3\0", 12) << QStringList{QString::fromLatin1("my caf\xE9.mp3")};
        // Empty runs between NULs yield nothing.
        QTest::newRow("empty candidates") << QByteArray("\0\0\0", 3) << QStringList();
    }
    void flashScan()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, found);
        QCOMPARE(TSHLinks::ScanFlash(content), found);
    }

    void processQueuesWhatAPageLinksTo()
    {
        ServicesScope services;
        WebProject web;
        const DownloadPtr download = page(QStringLiteral("http://h.org/dir/index.html"));
        feed(web.links, download.get(),
             "<html><!-- <a href=hidden.html> --><a href=\"a.html#top\">a</a>"
             "<img src='/img/b.gif'><a href='mailto:x@h.org'>m</a><a href=news:alt.test>n</a>"
             "<a href=\"http://www.h.org/\">home</a><a href=\"ftp://h.org\">ftp</a></html>");
        QCOMPARE(web.queued(), QStringList({"http://h.org/dir/a.html", "http://h.org/img/b.gif",
                                            "http://www.h.org/"}));
        // A queued entry names the page it was found on as its referer.
        QCOMPARE(web.refererOf(QStringLiteral("http://h.org/img/b.gif")), download->Url);
        // The log shows the link as written, fragment included.
        QVERIFY(!services.LogLines.filter(QStringLiteral("PWEB Link: a.html#top")).isEmpty());
        QVERIFY(services.LogLines.filter(QStringLiteral("hidden")).isEmpty());
        QCOMPARE(web.links->Mode, int(TSHLinks::ModeHtml));

        // The same page again queues nothing new.
        feed(web.links, download.get(), "<a href=a.html>again</a>");
        // The key of a.html is already known, so the queue stays at three.
        QCOMPARE(web.project->Queue->Count(), 3);
    }

    void processReadsOnlyWhatItShould()
    {
        ServicesScope services;
        WebProject web;
        const DownloadPtr ftp(new SavingDownload(QStringLiteral("ftp://h.org/a.html"), QStringLiteral("a.html")));
        feed(web.links, ftp.get(), "<a href=b.html>b</a>");
        const DownloadPtr picture(new SavingDownload(QStringLiteral("http://h.org/p"), QStringLiteral("p")));
        // No extension, and the first byte is not "<", so this content is not read either.
        feed(web.links, picture.get(), "\x89PNG<a href=b.html>");
        // Neither of the two passes queued anything.
        QCOMPARE(web.project->Queue->Count(), 0);

        // Only a web project is crawled.
        TPNntp news;
        auto *links = static_cast<TSHLinks *>(news.AddLinksHandler());
        const DownloadPtr html = page(QStringLiteral("http://h.org/"));
        feed(links, html.get(), "<a href=b.html>b</a>");
        // The news project gets no queue entries even for a plain page.
        QCOMPARE(news.Queue->Count(), 0);

        // A Flash file goes through the string scan.
        const DownloadPtr flash(new SavingDownload(QStringLiteral("http://h.org/m/intro.swf"), QStringLiteral("intro.swf")));
        // The byte 0x01 breaks off "FWS", leaving next.htm, which is resolved against the folder
        // of intro.swf.
        feed(web.links, flash.get(), QByteArray("FWS\x01next.htm\0", 13));
        QCOMPARE(web.queued(), QStringList{"http://h.org/m/next.htm"});
        QCOMPARE(web.links->Mode, int(TSHLinks::ModeFlash));
    }

    // The rows are the addresses the links lead to (a link without "/"
    // among them), each once; the ticked ones are queued.
    void confirmationKeepsTheTickedLinks()
    {
        ServicesScope services;
        WebProject web;
        web.project->Confirm = true;
        QString shown, caption;
        bool accept = true;
        // The callback records the text shown and its caption, ticks only b.html, and answers with
        // accept.
        ProjectServices().ConfirmUrls = [&](const QString &urls, const QString &name, QStringList *ticked) {
            shown = urls;
            caption = name;
            *ticked = QStringList{"http://h.org/dir/b.html"};
            return accept;
        };
        const DownloadPtr download = page(QStringLiteral("http://h.org/dir/my page.html"));
        const QByteArray content("<a href=a.html>a</a><a href=b.html#top>b</a><a href=\"/dir/b.html\">b</a>"
                                 "<a href=../c.html>c</a><a href=\"#\">top</a>");
        feed(web.links, download.get(), content);
        // The page's own address comes first, after "$" and in quotes, then each resolved link in
        // page order; the "#" link is left out, ../c.html climbs out of dir, and b.html#top and
        // /dir/b.html both give dir/b.html.
        QCOMPARE(shown, QStringLiteral("$\"http://h.org/dir/my page.html\",http://h.org/dir/a.html,"
                                       "http://h.org/dir/b.html,http://h.org/dir/b.html,http://h.org/c.html"));
        QCOMPARE(caption, QStringLiteral("Site"));
        // Only the ticked address is queued.
        QCOMPARE(web.queued(), QStringList{"http://h.org/dir/b.html"});

        // Cancelled: nothing of the page is queued.
        accept = false;
        const QByteArray plain("<a href=a.html>a</a><a href=b.html>b</a><a href=c.html>c</a>");
        const DownloadPtr other = page(QStringLiteral("http://h.org/other.html"));
        feed(web.links, other.get(), plain);
        // A cancelled dialog queues nothing, so the count is still the one from before.
        QCOMPARE(web.project->Queue->Count(), 1);

        // Without a window the stand-in answers OK with everything ticked.
        ProjectServices().ConfirmUrls = nullptr;
        feed(web.links, other.get(), plain);
        QCOMPARE(web.project->Queue->Count(), 4);
    }

    // A second content of the project, analysed while the first pass waits
    // for its parser, does not take the first pass's download or links.
    void nestedPassKeepsItsOwnDownload()
    {
        ServicesScope services;
        WebProject web;
        const DownloadPtr first = page(QStringLiteral("http://first.org/dir/page.html"));
        const DownloadPtr second = page(QStringLiteral("http://second.org/page.html"), QStringLiteral("page.php"));
        // The filler keeps the first parse busy long enough for the zero-delay timer to fire
        // during its wait.
        QByteArray big("<html>");
        for (int i = 0; i < 2000; ++i)
            big += "<p>filler text <b>bold</b></p>";
        // The address inside the script is found too and resolved from the host's root.
        big += "<a href=one.html>1</a><script>var u = '/two.js';</script></html>";

        bool nestedRan = false;
        // Runs inside the first pass's wait and feeds the second page through the same handler.
        QTimer::singleShot(0, [&] {
            nestedRan = true;
            feed(web.links, second.get(), "<a href=\"three.html\">3</a>");
            // page.php gives HTML mode for the nested pass.
            QCOMPARE(web.links->Mode, int(TSHLinks::ModeHtml));
        });
        feed(web.links, first.get(), big);

        QVERIFY(nestedRan);
        // The nested pass finished first, inside the wait of the first one.
        QCOMPARE(services.LogLines.filter(QStringLiteral("PWEB Link: ")),
                 QStringList({"PWEB Link: three.html", "PWEB Link: one.html", "PWEB Link: /two.js"}));
        QCOMPARE(web.queued(), QStringList({"http://first.org/dir/one.html", "http://first.org/two.js",
                                            "http://second.org/three.html"}));
        // After the nested pass the first page's download is back in place, as its referer shows.
        QCOMPARE(web.refererOf(QStringLiteral("http://first.org/two.js")), first->Url);
        // Download is cleared once both passes are over.
        QVERIFY(!web.links->Download);
    }

    // A project stopped while a pass waits is not freed under it, takes no
    // more links, and is freed once the pass is over.
    void projectStoppedDuringTheWait()
    {
        TempProgramFolder folder;
        TSucker controller;
        // Makes this controller the global Sucker for the test; it is set back to nullptr at the
        // end.
        Sucker = &controller;
        auto project = std::make_unique<TPWeb>();
        auto *links = static_cast<TSHLinks *>(project->AddLinksHandler());
        // QPointer turns null once the project is deleted, which tells the test whether it was
        // freed.
        QPointer<TPWeb> alive(project.get());
        const DownloadPtr download = page(QStringLiteral("http://h.org/"));

        // A page long enough that its parse is still running when the
        // timer below comes due: the parser threads are kept warm, so a
        // short page can be done before the wait handles any event.
        QByteArray content("<html>");
        for (int i = 0; i < 20000; ++i)
            content += "<p>filler text <b>bold</b></p>";
        content += "<a href=a.html>a</a></html>";

        bool keptDuringTheWait = false;
        // Inside the wait, the project is stopped, handed to the controller's delete spool, which
        // now owns it, and an idle pass runs while the parse is still going.
        QTimer::singleShot(0, [&] {
            alive->Status = psStopped;
            controller.AddToDeleteSpool(project.release());
            controller.AppIdle();
            keptDuringTheWait = !alive.isNull();
        });
        feed(links, download.get(), content);

        QVERIFY(keptDuringTheWait);
        QVERIFY(!alive.isNull());
        // a.html, found after the stop, was not queued.
        QCOMPARE(alive->Queue->Count(), 0);
        // With the pass over, the next idle pass frees the project.
        controller.AppIdle();
        QVERIFY(alive.isNull());
        Sucker = nullptr;
    }

    void exports()
    {
        QTemporaryDir dir;
        TSHLinks links(nullptr);
        links.AddLink(QStringLiteral("http://h.org/a?x=1&y=<2>"));
        links.AddLink(QStringLiteral("http://h.org/\"q\""));

        const QString xml = dir.filePath(QStringLiteral("links.xml"));
        QVERIFY(links.Export(xml));
        // XML form with CRLF line ends, one blank of indent, and &, <, > and " escaped in Value.
        QCOMPARE(readFile(xml), QByteArray("<?xml version=\"1.0\"?>\r\n<Links>\r\n"
                                           " <Link Value=\"http://h.org/a?x=1&amp;y=&lt;2&gt;\"/>\r\n"
                                           " <Link Value=\"http://h.org/&quot;q&quot;\"/>\r\n"
                                           "</Links>\r\n"));
        XmlDocument parsed;
        // The written file parses back.
        QVERIFY(parsed.loadFromFile(xml));

        // ".htm" is not the page form: one address per line.
        const QString htm = dir.filePath(QStringLiteral("links.htm"));
        QVERIFY(links.Export(htm));
        QCOMPARE(readFile(htm), QByteArray("http://h.org/a?x=1&y=<2>\r\nhttp://h.org/\"q\"\r\n"));

        // The extension is compared without case; .HTML gives the page form, with addresses
        // escaped in both the link and its text.
        const QString html = dir.filePath(QStringLiteral("links.HTML"));
        QVERIFY(links.Export(html));
        const QByteArray page = readFile(html);
        QVERIFY(page.contains("<TABLE WIDTH=70%>\r\n<TR><TD><A HREF=\"http://h.org/a?x=1&amp;y=&lt;2&gt;\" "
                              "TARGET=_blank>http://h.org/a?x=1&amp;y=&lt;2&gt;</TD></TR>\r\n"));
        QVERIFY(page.contains("Sivano - Captured Links"));
        QVERIFY(!page.contains("<2>"));

        TSHLinks none(nullptr);
        // An empty list still writes a page, saying no item was found.
        QVERIFY(none.Export(html));
        QVERIFY(readFile(html).contains("No item found"));

        QString error;
        // A missing folder makes Export fail and fill the error text.
        QVERIFY(!links.Export(dir.filePath(QStringLiteral("missing/links.xml")), &error));
        QVERIFY(!error.isEmpty());
    }

    // A rewritten link is a path relative to the saved page, which a
    // browser never reads as an address with a scheme of its own.
    void localReference_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("reference");
        QTest::newRow("same folder") << "/s/h.org/page.html" << "/s/h.org/b.html" << "b.html";
        QTest::newRow("below") << "/s/h.org/page.html" << "/s/h.org/dir/b.html" << "dir/b.html";
        QTest::newRow("above") << "/s/h.org/dir/page.html" << "/s/h.org/b.html" << "../b.html";
        // A first part holding a colon gets "./" in front, so it can't be read as a scheme.
        QTest::newRow("folder like a scheme") << "/s/h.org/page.html" << "/s/h.org/javascript:alert(1)/x"
                                              << "./javascript:alert(1)/x";
        QTest::newRow("name like a scheme") << "/s/h.org/page.html" << "/s/h.org/mailto:a" << "./mailto:a";
        // Behind "../" or inside a later part a colon can't start a scheme, so nothing is added.
        QTest::newRow("colon after a folder") << "/s/h.org/dir/page.html" << "/s/h.org/c:d/e" << "../c:d/e";
        QTest::newRow("colon further down") << "/s/h.org/page.html" << "/s/h.org/dir/c:d" << "dir/c:d";
    }
    void localReference()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, reference);
        QCOMPARE(TSHLinks::LocalReference(from, to), reference);
    }

    void rewrite_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("rewritten");
        // Local names come from SavingDownload, so a rewritten value gains "l_" and a path
        // relative to dir/page.html.
        QTest::newRow("double quotes") << QByteArray("<a href=\"b.html\">") << QByteArray("<a href=\"l_b.html\">");
        // The value is matched against the appended links without case, and the new value is the
        // local name of the stored address.
        QTest::newRow("into a sub-folder, any case")
            << QByteArray("<a href=\"Sub/C.HTML\">") << QByteArray("<a href=\"sub/l_c.html\">");
        // /top.html maps to root/h.org/l_top.html, one level above the page, hence "../"; the
        // fragment is carried over.
        QTest::newRow("single quotes, fragment kept")
            << QByteArray("<a href='/top.html#end'>") << QByteArray("<a href='../l_top.html#end'>");
        QTest::newRow("unquoted, then blank")
            << QByteArray("<a href=b.html title=x>") << QByteArray("<a href=l_b.html title=x>");
        // root/other.org/l_p.gif, seen from root/h.org/dir, is two levels up.
        QTest::newRow("unquoted, then tag end")
            << QByteArray("<img src=http://other.org/p.gif>") << QByteArray("<img src=../../other.org/l_p.gif>");
        // The query stays part of the name as a whole.
        QTest::newRow("query string as a whole")
            << QByteArray("<a href=\"q.php?a=1&b=2\">") << QByteArray("<a href=\"l_q.php?a=1&b=2\">");
        // In a refresh meta tag only the part after "URL=" is replaced.
        QTest::newRow("meta refresh page part")
            << QByteArray("<meta http-equiv=refresh content=\"5; URL=b.html\">")
            << QByteArray("<meta http-equiv=refresh content=\"5; URL=l_b.html\">");
        QTest::newRow("refresh in lower case, single quotes")
            << QByteArray("<meta content='0;url=b.html'>") << QByteArray("<meta content='0;url=l_b.html'>");
        // The parser reads link bytes as UTF-8, or as Latin-1 when they are
        // not UTF-8; the page's bytes are looked up the same way.
        QTest::newRow("UTF-8 name") << QByteArray("<img src=\"caf\xC3\xA9.gif\">")
                                    << QByteArray("<img src=\"l_caf\xC3\xA9.gif\">");
        // A Latin-1 byte in the page finds the same link, and the new value is written in UTF-8.
        QTest::newRow("Latin-1 name") << QByteArray("<img src=caf\xE9.gif>") << QByteArray("<img src=l_caf\xC3\xA9.gif>");
        // A link that was not appended is left alone, and link-like text outside attributes is not
        // touched.
        QTest::newRow("unknown link and text untouched")
            << QByteArray("<a href=\"news:alt.test\">b.html</a>") << QByteArray("<a href=\"news:alt.test\">b.html</a>");
    }
    void rewrite()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, rewritten);
        QTemporaryDir dir;
        const QString root = dir.path();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/h.org/dir")));
        const QString localFile = root + QStringLiteral("/h.org/dir/page.html");
        QFile(localFile).open(QIODevice::WriteOnly);
        // The save root makes GetLocalName place files under the temporary folder, beside the
        // page.
        SavingDownload *pageDownload = new SavingDownload(QStringLiteral("http://h.org/dir/page.html"),
                                                          localFile, root);
        // owner frees the download at the end, while the raw pointer is what RewriteLinks gets.
        const DownloadPtr owner(pageDownload);

        TRewriteLinks links;
        links.Append(QStringLiteral("b.html"), QStringLiteral("http://h.org/dir/b.html"));
        links.Append(QStringLiteral("sub/c.html"), QStringLiteral("http://h.org/dir/sub/c.html"));
        links.Append(QStringLiteral("/top.html#end"), QStringLiteral("http://h.org/top.html#end"));
        links.Append(QStringLiteral("http://other.org/p.gif"), QStringLiteral("http://other.org/p.gif"));
        links.Append(QStringLiteral("q.php?a=1&b=2"), QStringLiteral("http://h.org/dir/q.php?a=1&b=2"));
        links.Append(QStringLiteral("caf\u00e9.gif"), QStringLiteral("http://h.org/dir/caf\u00e9.gif"));

        WebProject web;
        QBuffer buffer;
        // The content twice, 600 blanks apart, so every match must be rewritten, not just the
        // first.
        buffer.setData(content + QByteArray(600, ' ') + content);
        buffer.open(QIODevice::ReadWrite);
        // Starting away from the beginning shows that RewriteLinks reads from the start anyway and
        // leaves the position at 0.
        buffer.seek(5);
        web.links->RewriteLinks(buffer, localFile, pageDownload, links);
        QCOMPARE(buffer.pos(), 0);
        QCOMPARE(buffer.data(), rewritten + QByteArray(600, ' ') + rewritten);

        // Without the saved page nothing changes.
        QBuffer untouched;
        untouched.setData(content);
        untouched.open(QIODevice::ReadWrite);
        // The page file named here does not exist.
        web.links->RewriteLinks(untouched, root + QStringLiteral("/gone.html"), pageDownload, links);
        QCOMPARE(untouched.data(), content);
    }

    // A link to a file that never arrived gets its address back; every
    // other byte of the page stays as it is.
    void mendDeadLinks_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("mended");
        QTest::newRow("double quotes") << QByteArray("<a href=\"b.html\">") << QByteArray("<a href=\"http://h.org/dir/b.html\">");
        QTest::newRow("single quotes, fragment kept")
            << QByteArray("<a href='../top.html#end'>") << QByteArray("<a href='http://h.org/top.html#end'>");
        QTest::newRow("unquoted, then tag end")
            << QByteArray("<img src=../../other.org/p.gif>") << QByteArray("<img src=http://other.org/p.gif>");
        // The port in the host folder is part of the local path the value resolves to, and the
        // address put back has no login, though the target holds one.
        QTest::newRow("host folder with a port")
            << QByteArray("<img src=\"../../127.0.0.1:9/x.png\" alt=x>")
            << QByteArray("<img src=\"http://127.0.0.1:9/x.png\" alt=x>");
        QTest::newRow("refresh") << QByteArray("<meta content=\"5; URL=b.html\">")
                                 << QByteArray("<meta content=\"5; URL=http://h.org/dir/b.html\">");
        // The blank and the double quote of the address are percent-encoded, so the value's quotes
        // stay intact.
        QTest::newRow("address that would end the value")
            << QByteArray("<img src='c.gif'>") << QByteArray("<img src='http://h.org/dir/c%20d%22.gif'>");
        QTest::newRow("several, in order")
            << QByteArray("<a href=b.html><img src=\"c.gif\"><a href=b.html>")
            << QByteArray("<a href=http://h.org/dir/b.html><img src=\"http://h.org/dir/c%20d%22.gif\"><a href=http://h.org/dir/b.html>");
        // Only a value that is exactly a failed file's relative path is mended: longer names,
        // another folder and plain text stay.
        QTest::newRow("only whole values")
            << QByteArray("<a href=\"xb.html\"><a href=\"b.html.bak\"><a href=\"sub/b.html\"><p>b.html</p>")
            << QByteArray("<a href=\"xb.html\"><a href=\"b.html.bak\"><a href=\"sub/b.html\"><p>b.html</p>");
        // ok.html is not among the failed files.
        QTest::newRow("files that arrived") << QByteArray("<a href=\"ok.html\">") << QByteArray("<a href=\"ok.html\">");
    }
    void mendDeadLinks()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, mended);
        // Each entry maps the local path of a failed file to its address.
        const TLinkMender::Targets failed = {
            {QStringLiteral("/s/h.org/dir/b.html"), QStringLiteral("http://h.org/dir/b.html")},
            {QStringLiteral("/s/h.org/top.html"), QStringLiteral("http://h.org/top.html")},
            {QStringLiteral("/s/other.org/p.gif"), QStringLiteral("http://other.org/p.gif")},
            {QStringLiteral("/s/127.0.0.1:9/x.png"), QStringLiteral("http://user:pw@127.0.0.1:9/x.png")},
            {QStringLiteral("/s/h.org/dir/c.gif"), QStringLiteral("http://h.org/dir/c d\".gif")}};
        QCOMPARE(TLinkMender::MendPage(page, QStringLiteral("/s/h.org/dir/page.html"), failed), mended);
    }

    // Many failed files whose names hold one another (one name ends
    // another, one begins another, one inside another): each page names
    // some of them, and exactly those are mended.
    void mendNamesWithinNames()
    {
        TLinkMender::Targets failed;
        for (const char *name : {"b.html", "ab.html", "html", "b.htm", "xab.html.gz"}) {
            const QString file = QString::fromLatin1(name);
            failed.insert(QStringLiteral("/s/h.org/dir/") + file, QStringLiteral("http://h.org/dir/") + file);
        }
        const QString page = QStringLiteral("/s/h.org/dir/page.html");
        // "ab.html" and "b.htm" each match their own entry, not "b.html" or "html" found within
        // them.
        QCOMPARE(TLinkMender::MendPage("<a href=\"ab.html\"><a href=b.htm>", page, failed),
                 QByteArray("<a href=\"http://h.org/dir/ab.html\"><a href=http://h.org/dir/b.htm>"));
        QCOMPARE(TLinkMender::MendPage("<a href='xab.html.gz'><a href=html><a href=\"b.html\">", page, failed),
                 QByteArray("<a href='http://h.org/dir/xab.html.gz'><a href=http://h.org/dir/html>"
                            "<a href=\"http://h.org/dir/b.html\">"));
        // xab.htm is not a failed file, though names in the set begin and end alike.
        QCOMPARE(TLinkMender::MendPage("<a href=\"xab.htm\">", page, failed), QByteArray("<a href=\"xab.htm\">"));
        // An empty page stays empty.
        QCOMPARE(TLinkMender::MendPage(QByteArray(), page, failed), QByteArray());
    }

    // Through a project's end: pages rewritten in this run and pages an
    // earlier run left in the history are mended, a refused file that is
    // there stays linked, and nothing happens without a failure.
    void menderAtTheEnd()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/h.org/");
        QVERIFY(QDir().mkpath(root));
        const auto write = [](const QString &path, const QByteArray &data) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
        };
        const QByteArray page = "<img src=\"gone.gif\"><img src=\"kept.gif\"><img src=\"old.gif\">";
        QVERIFY(write(root + QStringLiteral("now.html"), page));
        QVERIFY(write(root + QStringLiteral("earlier.html"), page));
        QVERIFY(write(root + QStringLiteral("kept.gif"), "GIF89a"));
        // Limits the mender to files under the temporary folder.
        const auto inside = [&dir](const QString &file) { return file.startsWith(dir.path() + QLatin1Char('/')); };

        TSHistory history;
        TSHistoryItem *earlier = history.Add();
        earlier->SetUrl(QStringLiteral("http://h.org/earlier.html"));
        // A page of an earlier run, recorded in the history as done.
        earlier->Filename = root + QStringLiteral("earlier.html");
        earlier->Status = dsDone;
        TSHistoryItem *old = history.Add();
        old->SetUrl(QStringLiteral("http://h.org/old.gif"));
        // old.gif failed in that run, so links to it are mended as well.
        old->Filename = root + QStringLiteral("old.gif");
        old->Status = dsFailed;

        TLinkMender idle;
        idle.PageRewritten(root + QStringLiteral("now.html"));
        const TSHistory nothingFailed;
        // A page was rewritten but nothing failed, so it is left as it was.
        QCOMPARE(idle.Mend(&nothingFailed, inside), 0);
        QCOMPARE(readFile(root + QStringLiteral("now.html")), page);

        TLinkMender mender;
        mender.PageRewritten(root + QStringLiteral("now.html"));
        // gone.gif failed and is not on disk.
        mender.TargetFailed(QStringLiteral("http://h.org/gone.gif"), {root + QStringLiteral("gone.gif"), QString()}, false);
        // kept.gif is reported with true and is on disk, so its link is left as it is.
        mender.TargetFailed(QStringLiteral("http://h.org/kept.gif"), {root + QStringLiteral("kept.gif")}, true);
        QCOMPARE(mender.Mend(&history, inside), 2);
        const QByteArray expected =
            "<img src=\"http://h.org/gone.gif\"><img src=\"kept.gif\"><img src=\"http://h.org/old.gif\">";
        QCOMPARE(readFile(root + QStringLiteral("now.html")), expected);
        // Both pages get the same mends: gone.gif from this run and old.gif from the history.
        QCOMPARE(readFile(root + QStringLiteral("earlier.html")), expected);
    }
};

QTEST_MAIN(TestHLinks)
#include "tst_hlinks.moc"
