/*
 * Checks TSHEmail, the handler that harvests email addresses from downloaded content and local
 * files. scan() feeds bytes through ProcessStream, the way a download would. The tests cover what
 * counts as an address, how duplicates are merged, and which page each address is credited to.
 * They also cover which files ProcessFile reads and how much, and how the handler's state survives
 * the project file's save and load. LoadFromXml requires both attributes of each stored address.
 */
#include "common/fakedownload.h"
#include "common/servicesscope.h"
#include "core/engine/handler.h"
#include "core/engine/hemail.h"
#include "core/engine/project.h"
#include "core/engine/queue.h"
#include "base/xmldocument.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Names in stored order, with the case first seen.
QStringList values(const TSHEmail &handler)
{
    QStringList list;
    for (const TEmail &email : handler.Emails)
        list << email.Name;
    return list;
}

void scan(TSHEmail &handler, const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // ProcessStream reads the buffer from its start, so the fresh buffer's position does not
    // matter.
    handler.ProcessStream(&buffer);
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

class TestEmailHandler : public QObject
{
    Q_OBJECT

private slots:
    void harvest_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("recorded");
        QTest::addColumn<int>("sightings");

        // Duplicates are matched without regard to case: one entry, credited to the first
        // spelling, and two sightings per scan.
        QTest::newRow("same address in capitals")
            << QByteArray("Mail Bob@Example.com or bob@example.COM today") << QStringList{"Bob@Example.com"} << 2;
        // Text with no dot after the '@' is not an address.
        QTest::newRow("at sign without a dot") << QByteArray("user@localhost and @home") << QStringList{} << 0;
        QTest::newRow("three dotted parts") << QByteArray("<a href=\"mailto:a.b-c_d@mail.example.co.uk\">")
                                            << QStringList{"a.b-c_d@mail.example.co.uk"} << 1;
        QTest::newRow("sentence end and neighbours")
            << QByteArray("to x@y.org. Then (z@w.net),q@r@s.t") << QStringList{"x@y.org", "z@w.net", "r@s.t"} << 3;
        // Bytes above 0x7F end an address, so the first word yields nothing.
        QTest::newRow("bytes beyond ASCII end an address")
            << QByteArray("caf\xE9@h\xE9.fr ok@h.fr") << QStringList{"ok@h.fr"} << 1;
    }

    void harvest()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, recorded);
        QFETCH(int, sightings);
        TSHEmail handler(nullptr);
        int seen = 0;
        // OnEmail fires on each sighting, repeats included, with the handler as sender.
        handler.OnEmail = [&](TSHEmail *sender, const QString &) {
            QCOMPARE(sender, &handler);
            ++seen;
        };
        handler.CurrentPage = QStringLiteral("http://h/first.html");
        scan(handler, content);
        handler.CurrentPage = QStringLiteral("http://h/second.html");
        // The second scan finds the same addresses again, so the list stays the same and each
        // keeps the first page.
        scan(handler, content);
        QCOMPARE(values(handler), recorded);
        // Each scan reports every sighting, so the count doubles: for example 2 × 2 = 4 for the
        // capitals row.
        QCOMPARE(seen, 2 * sightings);
        for (const TEmail &email : handler.Emails) {
            QCOMPARE(email.Page, QStringLiteral("http://h/first.html"));
            // Address is the lower-case form used to match duplicates, while Name keeps the
            // spelling found.
            QCOMPARE(email.Address, email.Name.toLower());
        }
    }

    // The download's address is the page while it is current; the project
    // hands a new download for each content, so none is kept afterwards.
    void streamPassAndDownload()
    {
        TSHEmail handler(nullptr);
        handler.CurrentPage = QStringLiteral("fallback");
        FakeDownload *download = new FakeDownload(QStringLiteral("http://h/contact.html"));
        handler.Download = download;
        QBuffer buffer;
        buffer.setData("write to me@h.org");
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(buffer.size());  // read from the start whatever the position
        handler.ProcessStream(&buffer);
        // The download is dropped once the pass ends, so the test frees it itself with Free().
        QVERIFY(!handler.Download);
        download->Free();
        // The page is the download's address, not CurrentPage's "fallback".
        QCOMPARE(handler.GetItem(0).Page, QStringLiteral("http://h/contact.html"));
        // The handler keeps the content read in this pass.
        QVERIFY(handler.Content);
        QCOMPARE(handler.Content->data(), QByteArray("write to me@h.org"));

        // An empty stream is not examined, but still ends the pass.
        int seen = 0;
        handler.OnEmail = [&](TSHEmail *, const QString &) { ++seen; };
        FakeDownload *unused = new FakeDownload(QStringLiteral("http://h/empty.html"));
        handler.Download = unused;
        scan(handler, QByteArray());
        QCOMPARE(seen, 0);
        QVERIFY(!handler.Download);
        unused->Free();

        handler.AddAddress(QStringLiteral("no address"), QStringLiteral("http://h/news"));
        handler.AddAddress(QStringLiteral("Poster <p@h.org>"), QStringLiteral("news:1@h"));
        QCOMPARE(handler.Count(), 2);
        QCOMPARE(handler.GetItem(1).Name, QStringLiteral("Poster <p@h.org>"));
        QCOMPARE(handler.GetItem(1).Page, QStringLiteral("news:1@h"));
        // An index past the end gives an empty item instead of failing.
        QCOMPARE(handler.GetItem(5).Name, QString());
    }

    void processFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("projectType");
        QTest::addColumn<bool>("scanned");
        // Pages are chosen by extension without regard to case, script pages such as ".php"
        // included. Archives and names without an extension are skipped, unless the project is of
        // the news kind, which reads every file.
        QTest::newRow("page") << "page.html" << "Web" << true;
        QTest::newRow("page in capitals") << "PAGE.HTM" << "Web" << true;
        QTest::newRow("script page") << "list.php" << "Ftp" << true;
        QTest::newRow("archive") << "file.zip" << "Web" << false;
        QTest::newRow("no extension") << "README" << "" << false;
        QTest::newRow("news: every file") << "post.zip" << "Nntp" << true;
        QTest::newRow("news: no extension") << "README" << "Nntp" << true;
    }

    void processFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, projectType);
        QFETCH(bool, scanned);
        QTemporaryDir dir;
        writeFile(dir.filePath(name), "contact: a@b.org");
        std::unique_ptr<TSProject> project = TSProject::Create(projectType);
        TSHEmail handler(project.get());
        // A file has no page, so the stale CurrentPage must not be credited.
        handler.CurrentPage = QStringLiteral("stale");
        handler.ProcessFile(dir.filePath(name));
        QCOMPARE(handler.Count(), scanned ? 1 : 0);
        if (scanned)
            QCOMPARE(handler.GetItem(0).Page, QString());
        // Unlike a stream pass, a file leaves no content behind.
        QVERIFY(!handler.Content);
        // Folders and missing files are passed over.
        handler.ProcessFile(dir.path() + QLatin1Char('/'));
        // Along with the folder path above, a missing file adds nothing and fails nothing.
        handler.ProcessFile(dir.filePath(QStringLiteral("missing.html")));
        QCOMPARE(handler.Count(), scanned ? 1 : 0);
    }

    // A file larger than the examined part is read only up to it.
    void processFileReadsAtMostTheCap()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.html"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("first@h.org ");
            QVERIFY(file.resize(TSHandler::MaxContentSize + 100));
            QVERIFY(file.seek(TSHandler::MaxContentSize + 10));
            file.write("late@h.org");
        }
        TSHEmail handler(nullptr);
        handler.ProcessFile(path);
        QCOMPARE(values(handler), QStringList{"first@h.org"});
    }

    // The queue and the handlers survive a save and a load of a project file;
    // the handlers are made again from their stored names.
    void projectFileRoundTrip()
    {
        // Both projects are built and loaded within this scope.
        ServicesScope services;
        std::unique_ptr<TSProject> project = TSProject::Create(QStringLiteral("Web"));
        auto first = std::make_unique<TSQueueItem>();
        first->SetUrl(QStringLiteral("http://h/next.html"));
        first->Referer = QStringLiteral("http://h/");
        first->LevelIn = 1;
        project->Queue->Add(std::move(first));
        // The two entries differ in scheme, so Take("ftp") after the load can single out the
        // second.
        project->Queue->AddNew()->SetUrl(QStringLiteral("ftp://h/file.zip"));
        auto *emails = dynamic_cast<TSHEmail *>(project->AddEmailHandler());
        QVERIFY(emails);
        emails->AddAddress(QStringLiteral("A@h.org"), QStringLiteral("http://h/?a=1&b=\"<2>\""));
        emails->AddAddress(QStringLiteral("b@h.org"), QString());
        TSHandler *links = project->AddLinksHandler();
        XmlDocument linksData;
        QVERIFY(linksData.loadFromData("<Links><Link Value='http://h/a.html'/></Links>"));
        QVERIFY(links->LoadFromXml(linksData.root()));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("site.spf"));
        QString error;
        QVERIFY2(project->SaveToFile(file, &error), qPrintable(error));
        std::unique_ptr<TSProject> loaded = TSProject::LoadFromFile(file, &error);
        QVERIFY2(loaded, qPrintable(error));

        QCOMPARE(loaded->Queue->Count(), 2);
        QCOMPARE(loaded->Queue->GetItem(0)->Url, QStringLiteral("http://h/next.html"));
        QCOMPARE(loaded->Queue->GetItem(0)->Referer, QStringLiteral("http://h/"));
        QCOMPARE(loaded->Queue->GetItem(0)->LevelIn, 1);
        // Take with a scheme hands back the queued item of that scheme.
        QCOMPARE(loaded->Queue->Take(QStringLiteral("ftp"))->Url, QStringLiteral("ftp://h/file.zip"));

        QCOMPARE(loaded->HandlerCount(), 2);
        // Handlers are looked up by the class name they are stored under.
        auto *loadedEmails = dynamic_cast<TSHEmail *>(loaded->FindHandler(QStringLiteral("TSHEmail")));
        QVERIFY(loadedEmails);
        // The reloaded handler points at the loaded project, not at the one it was saved from.
        QCOMPARE(loadedEmails->Project, loaded.get());
        QCOMPARE(values(*loadedEmails), values(*emails));
        QCOMPARE(loadedEmails->GetItem(0).Page, QStringLiteral("http://h/?a=1&b=\"<2>\""));
        // The stored Address comes back lower-case, with the Name spelled as first added.
        QCOMPARE(loadedEmails->GetItem(0).Address, QStringLiteral("a@h.org"));
        // Duplicates are recognised after a load as well.
        loadedEmails->AddAddress(QStringLiteral("a@H.org"), QString());
        QCOMPARE(loadedEmails->Count(), 2);

        XmlElement saved;
        loaded->FindHandler(QStringLiteral("TSHLinks"))->SaveToXml(&saved);
        // The links handler saves under a "Links" root, each link in a Value attribute.
        QCOMPARE(saved.name(), QStringLiteral("Links"));
        QCOMPARE(saved.childAt(0)->attribute(QStringLiteral("Value")), QStringLiteral("http://h/a.html"));

        // An address without its page makes the whole project unreadable.
        XmlDocument broken;
        QVERIFY(broken.loadFromFile(file));
        // Removing the first address's Page attribute must make the whole load fail, not just skip
        // that address.
        broken.root()->child(QStringLiteral("Handlers"))->child(QStringLiteral("Emails"))->childAt(0)->removeAttribute(
            QStringLiteral("Page"));
        QVERIFY(broken.saveToFile(file));
        QVERIFY(!TSProject::LoadFromFile(file, &error));
    }

    void loadNeedsValueAndPage_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("ok");
        // An empty Page is accepted; only a missing attribute fails the load.
        QTest::newRow("both") << QByteArray("<Emails><Email Value='a@b.c' Page=''/></Emails>") << true;
        QTest::newRow("no page") << QByteArray("<Emails><Email Value='a@b.c'/></Emails>") << false;
        QTest::newRow("no value") << QByteArray("<Emails><Email Page='p'/></Emails>") << false;
    }

    void loadNeedsValueAndPage()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, ok);
        XmlDocument doc;
        QVERIFY(doc.loadFromData(xml));
        TSHEmail handler(nullptr);
        QCOMPARE(handler.LoadFromXml(doc.root()), ok);
    }
};

QTEST_MAIN(TestEmailHandler)
#include "tst_hemail.moc"
