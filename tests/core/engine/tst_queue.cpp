/*
 * Exercises the download queue and its items with QtTest: how an item works out its protocol,
 * extension and binary flag from its address, how the queue orders additions, finds items by
 * protocol or by address, keeps to a size limit, and writes and reads its items as XML. Small
 * helpers build items and list a queue's addresses, or their last path segments, for comparison.
 * The test that reads an option needs the global Sucker pointer set and a log file open. The
 * others use a bare queue, with a ServicesScope where log lines are counted.
 */
#include "base/datecodec.h"
#include "core/engine/history.h"
#include "core/engine/projectservices.h"
#include "core/engine/queue.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/sucker.h"
#include "base/xmldocument.h"
#include "common/servicesscope.h"
#include "common/testsupport.h"

#include <QTest>

namespace {

// Builds an owned item whose address goes through SetUrl, so derived fields such as Protocol are
// filled as they would be for a real address.
std::unique_ptr<TSQueueItem> item(const QString &url)
{
    auto result = std::make_unique<TSQueueItem>();
    result->SetUrl(url);
    return result;
}

// Reads the addresses by index from 0 to Count() - 1, which is the queue order the tests compare
// against.
QStringList urls(const TSQueue &queue)
{
    QStringList list;
    for (int i = 0; i < queue.Count(); ++i)
        list << queue.GetItem(i)->Url;
    return list;
}

QStringList fileNames(const TSQueue &queue)
{
    QStringList list;
    for (const QString &url : urls(queue))
        list << url.section(QLatin1Char('/'), -1);
    return list;
}

} // namespace

class TestQueue : public QObject
{
    Q_OBJECT

private slots:
    // Protocol is expected in lower case up to the colon, or as the whole address in lower case
    // when there is no colon, as the "Group.Name" row shows. The extension keeps the address's
    // case, and a query or semicolon part is left out. A dot only in a folder name gives no
    // extension, and with a port the host's ending is expected. Only the page extensions here are
    // not binary; an empty extension counts as binary.
    void extension_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QString>("protocol");

        QTest::newRow("page") << "http://example.com/page.html" << ".html" << false << "http";
        QTest::newRow("port cuts at the host") << "http://example.com:8080/page.html" << ".com" << true << "http";
        QTest::newRow("host only") << "http://example.com" << ".com" << true << "http";
        QTest::newRow("parameters") << "http://example.com/file.zip?x=1" << ".zip" << true << "http";
        QTest::newRow("folder") << "http://example.com/dir/" << "" << true << "http";
        QTest::newRow("dot in a folder only") << "http://example.com/a.b/file" << "" << true << "http";
        QTest::newRow("semicolon session") << "http://example.com/index.php;sid=1" << ".php" << false << "http";
        QTest::newRow("page case ignored") << "HTTPS://Example.com/INDEX.HTM" << ".HTM" << false << "https";
        QTest::newRow("ftp file") << "ftp://host/pub/readme.txt" << ".txt" << true << "ftp";
        QTest::newRow("news without colon") << "Group.Name" << ".Name" << true << "group.name";
        QTest::newRow("news with colon") << "news:alt.test" << "" << true << "news";
    }

    // Each field is checked after SetUrl, then IsBinary is asked a second time and the Extension
    // field is read directly, so a cached answer that drifted from the first one would show.
    void extension()
    {
        QFETCH(QString, url);
        QFETCH(QString, extension);
        QFETCH(bool, binary);
        QFETCH(QString, protocol);
        auto queued = item(url);
        QCOMPARE(queued->Protocol, protocol);
        QCOMPARE(queued->GetExtension(), extension);
        QCOMPARE(queued->IsBinary(), binary);
        // Cached answers stay the same.
        QCOMPARE(queued->IsBinary(), binary);
        QCOMPARE(queued->Extension, extension);
    }

    // SetUrl has to drop the extension and binary flag worked out for the old address; otherwise
    // the .zip address would still report .html and not binary.
    void changedAddressDropsCachedExtension()
    {
        auto queued = item(QStringLiteral("http://h/a.html"));
        QVERIFY(!queued->IsBinary());
        queued->SetUrl(QStringLiteral("http://h/a.zip"));
        QCOMPARE(queued->GetExtension(), QStringLiteral(".zip"));
        QVERIFY(queued->IsBinary());
    }

    // A finished address queued again asks for a newer file than it got.
    void assignFromHistory()
    {
        // The history entry carries the address, both levels, the referer and a date; the
        // upper-case scheme checks that Assign lowers the protocol as SetUrl does.
        TSHistoryItem done;
        done.Url = QStringLiteral("FTP://h/file.zip");
        done.LevelIn = 2;
        done.LevelOut = 1;
        done.Referer = QStringLiteral("ftp://h/");
        done.Date = QDateTime(QDate(2026, 12, 1), QTime(12, 0));
        TSQueue queue;
        TSQueueItem *again = queue.AddNew();
        again->Subject = QStringLiteral("kept");
        // Assign copies the history fields and turns the date into a day count for MinDate, but
        // Subject keeps the value set before.
        again->Assign(&done);
        QCOMPARE(again->Protocol, QStringLiteral("ftp"));
        QCOMPARE(again->LevelIn, 2);
        QCOMPARE(again->LevelOut, 1);
        QCOMPARE(again->Referer, QStringLiteral("ftp://h/"));
        QCOMPARE(again->MinDate, DateCodec::toDays(done.Date));
        QCOMPARE(again->Subject, QStringLiteral("kept"));
        // The queue finds it by its new address.
        QVERIFY(queue.Take(QStringLiteral("ftp")));

        // Assigning null is expected to change nothing, so the address set beforehand must
        // survive.
        TSQueueItem untouched;
        untouched.SetUrl(QStringLiteral("http://h/"));
        untouched.Assign(nullptr);
        QCOMPARE(untouched.Url, QStringLiteral("http://h/"));
    }

    // With the option on, each binary goes in front of everything queued so far: page.html, then
    // file.zip placed before it, then pic.gif before both, while next.htm goes to the end.
    void addOrder_data()
    {
        QTest::addColumn<bool>("binaryFirst");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("binaries first") << true << QStringList{"pic.gif", "file.zip", "page.html", "next.htm"};
        QTest::newRow("order of addition") << false << QStringList{"page.html", "file.zip", "pic.gif", "next.htm"};
    }

    void addOrder()
    {
        QFETCH(bool, binaryFirst);
        QFETCH(QStringList, expected);
        // The option is read through the global Sucker, so a log file in a temporary folder is
        // opened before the controller exists and closed only after its scope has ended.
        TempProgramFolder folder;
        LogFile::open(folder.filePath(QStringLiteral("test.log")));
        {
            TSucker controller;
            Sucker = &controller;
            controller.Options->SetBool(optBinaryFirst, binaryFirst);
            TSQueue queue;
            for (const char *name : {"page.html", "file.zip", "pic.gif", "next.htm"})
                queue.Add(item(QStringLiteral("http://h/") + QLatin1String(name)));
            QCOMPARE(fileNames(queue), expected);
            // The global is cleared before the controller leaves its scope, so it never points at
            // a destroyed object.
            Sucker = nullptr;
        }
        LogFile::close();
    }

    void addFirstAndAddNew()
    {
        // AddNew appends an empty item and hands back a pointer for the caller to fill; AddFirst
        // then puts robots.txt ahead of both.
        TSQueue queue;
        queue.AddNew()->SetUrl(QStringLiteral("http://h/a.html"));
        queue.Add(item(QStringLiteral("http://h/b.html")));
        queue.AddFirst(item(QStringLiteral("http://h/robots.txt")));
        QCOMPARE(fileNames(queue), (QStringList{"robots.txt", "a.html", "b.html"}));
    }

    void take()
    {
        TSQueue queue;
        for (const char *url : {"http://h/1.html", "ftp://h/2", "http://h/3.html", "ftp://h/4"})
            queue.AddNew()->SetUrl(QLatin1String(url));
        // Take matches the protocol exactly: an absent protocol and an upper-case spelling both
        // return null and leave all four items in place.
        QVERIFY(!queue.Take(QStringLiteral("news")));
        QVERIFY(!queue.Take(QStringLiteral("FTP")));
        QCOMPARE(queue.Count(), 4);

        // The first ftp item in queue order is removed and returned, and the rest keep their
        // relative order.
        auto taken = queue.Take(QStringLiteral("ftp"));
        QVERIFY(taken);
        QCOMPARE(taken->Url, QStringLiteral("ftp://h/2"));
        QCOMPARE(urls(queue), (QStringList{"http://h/1.html", "http://h/3.html", "ftp://h/4"}));
        // Items added in front after a take still come first.
        queue.AddFirst(item(QStringLiteral("ftp://h/0")));
        QCOMPARE(queue.Take(QStringLiteral("ftp"))->Url, QStringLiteral("ftp://h/0"));
        QCOMPARE(queue.Take(QStringLiteral("ftp"))->Url, QStringLiteral("ftp://h/4"));
        QVERIFY(!queue.Take(QStringLiteral("ftp")));
        QCOMPARE(queue.Take(QStringLiteral("http"))->Url, QStringLiteral("http://h/1.html"));
        QCOMPARE(queue.Count(), 1);
    }

    void remove()
    {
        TSQueue queue;
        // Duplicates are allowed; the referer on the third item marks it, so the test can tell
        // which copy Remove took.
        for (const char *url : {"http://h/a.html", "http://h/b.html", "http://h/a.html"})
            queue.Add(item(QLatin1String(url)));
        queue.GetItem(2)->Referer = QStringLiteral("second copy");
        // Address comparison is case-sensitive, so the upper-case A misses; the exact spelling
        // removes the first copy, and the marked later copy stays.
        QVERIFY(!queue.Remove(QStringLiteral("http://h/A.html")));
        QVERIFY(queue.Remove(QStringLiteral("http://h/a.html")));
        QCOMPARE(urls(queue), (QStringList{"http://h/b.html", "http://h/a.html"}));
        QCOMPARE(queue.GetItem(1)->Referer, QStringLiteral("second copy"));
        QVERIFY(queue.Remove(QStringLiteral("http://h/a.html")));
        QVERIFY(!queue.Remove(QStringLiteral("http://h/a.html")));
        QCOMPARE(queue.Count(), 1);
        // Indexes outside 0..Count()-1 give null rather than an item.
        QVERIFY(!queue.GetItem(1));
        QVERIFY(!queue.GetItem(-1));

        // A queued item given a new address is found by it, and only by it.
        queue.GetItem(0)->SetUrl(QStringLiteral("ftp://h/c"));
        QVERIFY(!queue.Take(QStringLiteral("http")));
        QVERIFY(!queue.Remove(QStringLiteral("http://h/b.html")));
        QVERIFY(queue.Remove(QStringLiteral("ftp://h/c")));
        QCOMPARE(queue.Count(), 0);
    }

    // Many takes and removes from the middle, in a mixed order, keep order,
    // count and lookups right through the internal squeezes.
    void longQueueKeepsOrder()
    {
        TSQueue queue;
        // Worked numbers: 5000 items, ftp where i is a multiple of 3. Removing every odd i leaves
        // 2500. The even ftp items are the multiples of 6 from 0 to 4998, so 834 takes follow in
        // rising order, and what remains is every even i not divisible by 3.
        const int n = 5000;
        for (int i = 0; i < n; ++i)
            queue.Add(item(QStringLiteral("%1://h/%2.html").arg(i % 3 ? "http" : "ftp").arg(i)));
        for (int i = 1; i < n; i += 2)
            QVERIFY(queue.Remove(QStringLiteral("%1://h/%2.html").arg(i % 3 ? "http" : "ftp").arg(i)));
        QCOMPARE(queue.Count(), n / 2);
        for (int i = 0; i < n; i += 6)
            QCOMPARE(queue.Take(QStringLiteral("ftp"))->Url, QStringLiteral("ftp://h/%1.html").arg(i));
        QVERIFY(!queue.Take(QStringLiteral("ftp")));
        QStringList expected;
        for (int i = 2; i < n; i += 2) {
            if (i % 3)
                expected << QStringLiteral("http://h/%1.html").arg(i);
        }
        QCOMPARE(urls(queue), expected);
        // Clear empties the queue together with its lookups, so a later Take finds nothing.
        queue.Clear();
        QCOMPARE(queue.Count(), 0);
        QVERIFY(!queue.Take(QStringLiteral("http")));
    }

    // Past its limit the queue refuses addresses from pages and from a file,
    // and says so once.
    void fullQueueRefuses()
    {
        // ServicesScope collects log lines, so the refusal message can be counted.
        ServicesScope services;
        TSQueue queue;
        // With a limit of 2, both AddFirst and Add succeed until two items are queued, then both
        // refuse; the log holds a single line, naming the first refused address, b.html.
        queue.Limit = 2;
        QVERIFY(queue.Add(item(QStringLiteral("http://h/a.html"))));
        QVERIFY(queue.AddFirst(item(QStringLiteral("http://h/robots.txt"))));
        QVERIFY(!queue.Add(item(QStringLiteral("http://h/b.html"))));
        QVERIFY(!queue.AddFirst(item(QStringLiteral("http://h/c.html"))));
        QCOMPARE(urls(queue), (QStringList{"http://h/robots.txt", "http://h/a.html"}));
        QCOMPARE(services.LogLines.size(), 1);
        QVERIFY(services.LogLines.first().contains(QStringLiteral("http://h/b.html")));

        // Loading from XML keeps to the same limit and keeps the first items in file order, here 1
        // and 2 of the three.
        XmlDocument doc;
        QVERIFY(doc.loadFromData("<Queue><Item Url='http://h/1'/><Item Url='http://h/2'/><Item Url='http://h/3'/></Queue>"));
        TSQueue loaded;
        loaded.Limit = 2;
        QVERIFY(loaded.LoadFromXml(doc.root()));
        QCOMPARE(urls(loaded), (QStringList{"http://h/1", "http://h/2"}));
        // Taking one item frees room, so adding works again.
        QVERIFY(queue.Take(QStringLiteral("http")));
        QVERIFY(queue.Add(item(QStringLiteral("http://h/d.html"))));
    }

    void xmlRoundTrip()
    {
        // The first item fills every saved field, with quotes, ampersands and angle brackets in
        // its text to prove escaping; the second has only an address.
        TSQueue queue;
        auto full = item(QStringLiteral("news:alt.test"));
        full->Referer = QStringLiteral("http://h/?a=1&b=\"2\"");
        full->LevelIn = 2;
        full->LevelOut = -1;
        full->MinDate = 2.6;
        full->Subject = QStringLiteral("Part <1/3>");
        full->Parts = 3;
        full->Index = 1;
        queue.Add(std::move(full));
        queue.Add(item(QStringLiteral("http://h/plain.html")));

        XmlDocument doc(QStringLiteral("Project"));
        // Though the element is added as Anything, the test expects a child named Queue under the
        // root after saving.
        queue.SaveToXml(doc.root()->addChild(QStringLiteral("Anything")));
        const XmlElement *saved = doc.root()->child(QStringLiteral("Queue"));
        QVERIFY(saved);
        QCOMPARE(saved->childCount(), 2);
        QStringList names;
        for (const auto &[name, value] : saved->childAt(0)->attributes())
            names << name;
        // Attributes are expected in this fixed order, and the plain item writes a single
        // attribute, so fields left unset are not written.
        QCOMPARE(names, (QStringList{"Referer", "Url", "LevelIn", "LevelOut", "MinDate", "Subject", "Parts", "Index"}));
        // MinDate 2.6 is written rounded to a whole number, "3", and so reads back as 3.0.
        QCOMPARE(saved->childAt(0)->attribute(QStringLiteral("MinDate")), QStringLiteral("3"));
        QCOMPARE(saved->childAt(1)->attributes().size(), 1);

        XmlDocument reread;
        // Saving to bytes and parsing them again checks the text form, not only the tree in
        // memory.
        QVERIFY(reread.loadFromData(doc.saveToData()));
        TSQueue loaded;
        QVERIFY(loaded.LoadFromXml(reread.root()->child(QStringLiteral("Queue"))));
        QCOMPARE(urls(loaded), urls(queue));
        const TSQueueItem *first = loaded.GetItem(0);
        QCOMPARE(first->Referer, QStringLiteral("http://h/?a=1&b=\"2\""));
        QCOMPARE(first->Protocol, QStringLiteral("news"));
        QCOMPARE(first->LevelIn, 2);
        QCOMPARE(first->LevelOut, -1);
        QCOMPARE(first->MinDate, 3.0);
        QCOMPARE(first->Subject, QStringLiteral("Part <1/3>"));
        QCOMPARE(first->Parts, 3);
        QCOMPARE(first->Index, 1);
    }

    // Loading keeps file order (binaries are not moved) and drops only the
    // items that cannot be read.
    void loadDropsBrokenItems()
    {
        XmlDocument doc;
        // An item with a non-numeric level and one with no Url are dropped. The others load in
        // file order even though c.zip is binary, and MinDate keeps its stored number.
        QVERIFY(doc.loadFromData("<Queue>"
                                 "<Item Url='http://h/a.html'/>"
                                 "<Item Url='http://h/b.zip' LevelIn='x'/>"
                                 "<Item Referer='http://h/'/>"
                                 "<Item Url='http://h/c.zip' MinDate='40000'/>"
                                 "</Queue>"));
        TSQueue queue;
        // LoadFromXml returns true even though some items were dropped; here only a null element
        // gives false.
        QVERIFY(queue.LoadFromXml(doc.root()));
        QCOMPARE(urls(queue), (QStringList{"http://h/a.html", "http://h/c.zip"}));
        QCOMPARE(queue.GetItem(1)->MinDate, 40000.0);
        QVERIFY(!queue.LoadFromXml(nullptr));
    }

    void progressOnlyForLongQueues()
    {
        QList<int> steps;
        // The SaveProgress callback receives caption, done count and total, and the test records
        // each done value.
        ProjectServices().SaveProgress = [&](const QString &caption, int done, int total) {
            QCOMPARE(caption, QStringLiteral("Site - 2/3"));
            QCOMPARE(total, 101);
            steps << done;
        };
        TSQueue queue;
        queue.Caption = QStringLiteral("Site - 2/3");
        // 100 items with a caption produce no progress calls; with one more, 101, there is one
        // call per item, counting from 1 to 101.
        for (int i = 0; i < 100; ++i)
            queue.AddNew()->SetUrl(QStringLiteral("http://h/%1.html").arg(i));
        XmlElement small;
        queue.SaveToXml(&small);
        QVERIFY(steps.isEmpty());

        queue.AddNew()->SetUrl(QStringLiteral("http://h/last.html"));
        XmlElement large;
        queue.SaveToXml(&large);
        QCOMPARE(large.childCount(), 101);
        QCOMPARE(steps.size(), 101);
        QCOMPARE(steps.first(), 1);
        QCOMPARE(steps.last(), 101);

        steps.clear();
        // Without a caption no progress is reported, even for 101 items.
        queue.Caption.clear();
        XmlElement unnamed;
        queue.SaveToXml(&unnamed);
        QVERIFY(steps.isEmpty());
        // The callback captures the local list, so it is reset before the test returns.
        ProjectServices().SaveProgress = nullptr;
    }
};

QTEST_MAIN(TestQueue)
#include "tst_queue.moc"
