/*
 * Tests TSHNewsLinks, which scans a byte stream for http, https and ftp addresses, records each
 * address once under a case- and slash-insensitive key, and can load, save and export its list.
 * The helpers push bytes through ProcessStream via an in-memory buffer and read back the recorded
 * Text values or written files. tokenScan and addLink are data-driven: each row pairs an input
 * with the values expected afterwards. storedForm round-trips the XML form, and exports checks the
 * text, XML and HTML outputs, both whole and filtered.
 */
#include "core/engine/hnewslinks.h"
#include "base/xmldocument.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns each recorded Text in list order, so comparisons check order and duplicates as well as
// content.
QStringList values(const TSHNewsLinks &handler)
{
    QStringList list;
    for (const TLink &link : handler.Links)
        list << link.Text;
    return list;
}

// Wraps the bytes in a read-only QBuffer so ProcessStream reads them like any other device; the
// buffer exists only for this call.
void scan(TSHNewsLinks &handler, const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    handler.ProcessStream(&buffer);
}

// An unopenable file gives an empty array, the same result as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestNewsLinksHandler : public QObject
{
    Q_OBJECT

private slots:
    void tokenScan_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("recorded");

        // Scanned text is lower-cased, and the second address differs from the first only in case
        // and the final slash, so its key matches and only the first address, lower-cased, is
        // kept.
        QTest::newRow("lower case, same key without final slash")
            << QByteArray("see http://Example.COM/Files/ and more http://example.com/files\n")
            << QStringList{"http://example.com/files/"};
        QTest::newRow("full stop ends the sentence")
            << QByteArray("go to http://example.com/a. now") << QStringList{"http://example.com/a"};
        QTest::newRow("eight characters are too short")
            << QByteArray("ftp://ab ftp://ab.c\r\n") << QStringList{"ftp://ab.c"};
        QTest::newRow("https like http") << QByteArray("(https://h.org/x) [http://h.org/y]")
                                         << QStringList{"https://h.org/x", "http://h.org/y"};
        QTest::newRow("address ending the message") << QByteArray("last one: http://h.org/end")
                                                    << QStringList{"http://h.org/end"};
        QTest::newRow("quotes, commas and angle brackets")
            << QByteArray("<a href=\"http://h.org/1\">'ftp://h.org/2',http://h.org/3>")
            << QStringList{"http://h.org/1", "ftp://h.org/2", "http://h.org/3"};
        // Bytes 0x01 and 0x14 end a token, but 0x15 and 0x1f do not, so b, c and the trailing 0x1f
        // stay together as one value.
        QTest::newRow("control bytes separate, bytes 21 to 31 do not")
            << QByteArray("\x01http://h.org/a\x14http://h.org/b\x15http://h.org/c\x1f")
            << QStringList{"http://h.org/a", "http://h.org/b\x15http://h.org/c\x1f"};
        QTest::newRow("not an address") << QByteArray("mailto:x@h.org news:group.name gopher://h.org")
                                        << QStringList{};
        // The 600 letters overrun the token length, so the scan restarts and the glued first
        // address is lost; the space before the second address starts a fresh token, which is
        // recognised.
        QTest::newRow("long token restarts, address inside is lost")
            << QByteArray(600, 'a') + QByteArray("http://h.org/lost http://h.org/kept")
            << QStringList{"http://h.org/kept"};
        // Glued to 490 letters, the address sits inside a token that does not begin with a scheme,
        // so nothing is recorded.
        QTest::newRow("address glued to a long word")
            << QByteArray(490, 'b') + QByteArray("http://h.org/x") << QStringList{};
    }

    // Scans each row twice into one handler; the unchanged result shows that the key also blocks
    // duplicates across scans.
    void tokenScan()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, recorded);
        TSHNewsLinks handler(nullptr);
        scan(handler, content);
        QCOMPARE(values(handler), recorded);
        // A second scan of the same message adds nothing.
        scan(handler, content);
        QCOMPARE(values(handler), recorded);
    }

    void addLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("value");
        // AddLink trims leading blanks, cuts at the first inner blank, removes one final full stop
        // and keeps the letter case.
        QTest::newRow("cut at the first blank") << " http://h.org/a b.c " << "http://h.org/a";
        QTest::newRow("one final full stop") << "http://h.org/a.." << "http://h.org/a.";
        QTest::newRow("case kept as given") << "HTTP://H.org/A" << "HTTP://H.org/A";
    }

    void addLink()
    {
        QFETCH(QString, link);
        QFETCH(QString, value);
        TSHNewsLinks handler(nullptr);
        QVERIFY(handler.AddLink(link));
        QCOMPARE(handler.GetItem(0).Text, value);
        // Url holds KeyOf of the stored text, the same key that the duplicate check below uses.
        QCOMPARE(handler.GetItem(0).Url, TSHNewsLinks::KeyOf(value));
        // A lower-cased copy with an added slash maps to the same key, so it is rejected and the
        // count stays at one.
        QVERIFY(!handler.AddLink(value.toLower() + QLatin1Char('/')));
        QCOMPARE(handler.Count(), 1);
    }

    // The stored list comes back in order, duplicates included, and keeps
    // recognising what it holds.
    void storedForm()
    {
        // Loading keeps a Link without Value as an empty entry and keeps both addresses even
        // though they share a key; the loaded keys still block AddLink.
        XmlDocument data;
        QVERIFY(data.loadFromData("<NewsLinks><Link Value='http://h.org/a/'/><Link/>"
                                  "<Link Value='http://h.org/A'/></NewsLinks>"));
        TSHNewsLinks handler(nullptr);
        QVERIFY(handler.LoadFromXml(data.root()));
        QCOMPARE(values(handler), (QStringList{"http://h.org/a/", QString(), "http://h.org/A"}));
        QCOMPARE(handler.GetItem(2).Url, QStringLiteral("http://h.org/a"));
        QVERIFY(!handler.AddLink(QStringLiteral("http://h.org/a")));

        // SaveToXml writes a NewsLinks element with one Link child per entry, the empty entry
        // included.
        XmlElement saved;
        handler.SaveToXml(&saved);
        QCOMPARE(saved.name(), QStringLiteral("NewsLinks"));
        QCOMPARE(saved.childCount(), 3);
        QCOMPARE(saved.childAt(0)->name(), QStringLiteral("Link"));
        QCOMPARE(saved.childAt(2)->attribute(QStringLiteral("Value")), QStringLiteral("http://h.org/A"));
    }

    void exports()
    {
        TSHNewsLinks handler(nullptr);
        handler.AddLink(QStringLiteral("http://h.org/a?x=1&y=<2>"));
        handler.AddLink(QStringLiteral("ftp://h.org/b"));
        QTemporaryDir dir;
        QString error;

        // The format follows the extension: plain text with CRLF endings, XML with escaped
        // attribute values, or an HTML page with a Captured Links heading.
        QVERIFY(handler.Export(dir.filePath("all.txt"), &error));
        QCOMPARE(readAll(dir.filePath("all.txt")), QByteArray("http://h.org/a?x=1&y=<2>\r\nftp://h.org/b\r\n"));
        QVERIFY(handler.Export(dir.filePath("all.xml"), &error));
        QVERIFY(readAll(dir.filePath("all.xml")).contains("<Link Value=\"http://h.org/a?x=1&amp;y=&lt;2&gt;\"/>"));
        QVERIFY(handler.Export(dir.filePath("all.html"), &error));
        const QByteArray page = readAll(dir.filePath("all.html"));
        QVERIFY(page.contains("Captured Links"));
        QVERIFY(page.contains("ftp://h.org/b"));

        // Filtered exports keep only entries whose text contains the filter, with case counting.
        // The HTML form is a bare table, "FTP" matches nothing and leaves an empty text file, and
        // an empty filter gives an XML file with an empty Links root.
        QVERIFY(handler.ExportFiltered(dir.filePath("some.html"), QStringLiteral("ftp:"), &error));
        QCOMPARE(readAll(dir.filePath("some.html")),
                 QByteArray("<HTML>\r\n<BODY>\r\n<TABLE>\r\n<TR><TD><A HREF=\"ftp://h.org/b\" TARGET=_blank>"
                            "ftp://h.org/b</TD></TR>\r\n</TABLE>\r\n</BODY>\r\n</HTML>\r\n"));
        QVERIFY(handler.ExportFiltered(dir.filePath("case.txt"), QStringLiteral("FTP"), &error));
        QCOMPARE(readAll(dir.filePath("case.txt")), QByteArray());
        QVERIFY(handler.ExportFiltered(dir.filePath("none.xml"), QString(), &error));
        QCOMPARE(readAll(dir.filePath("none.xml")), QByteArray("<?xml version=\"1.0\"?>\r\n<Links>\r\n</Links>\r\n"));

        // A path inside a missing folder makes Export return false and fill in the error text.
        QVERIFY(!handler.Export(dir.filePath("missing/folder/all.txt"), &error));
        QVERIFY(!error.isEmpty());
    }
};

// Runs the test slots without a GUI application; the moc include provides the Q_OBJECT code for a
// class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestNewsLinksHandler)
#include "tst_hnewslinks.moc"
