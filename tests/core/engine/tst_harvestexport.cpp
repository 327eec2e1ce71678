/*
 * Checks the harvest exporters that write captured emails and links to HTML, XML, CSV or plain
 * text, with the form picked by file extension and kind. The rows are built to break any unescaped
 * output. Each form is checked by outside readers: xmllint for HTML and XML, Python's csv module
 * for CSV, and XmlDocument for reading XML back into a handler. Tests go through TSHEmail's Export
 * and ExportFiltered and through HarvestExport::write and writeFiltered directly. Further tests
 * cover filtering, removing passwords from URLs, and reporting an unwritable path.
 */
#include "core/engine/harvestexport.h"
#include "core/engine/hemail.h"
#include "base/xmldocument.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include "testpaths.h"

namespace {

// Addresses and pages that would break an unescaped row of any form.
const QString HostileValue = QStringLiteral("\"Bob, <Jr>\" & co <bob@h.org>");
// Its non-ASCII characters must come out as numeric character references in HTML, and the "%...%"
// pieces must pass through without being taken as placeholders.
const QString HostilePage = QStringLiteral("http://h/p?a=1&b=<2>,\"q\"&c='\xE9\x4E2D'&d=%1%title%");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so the content checks that follow fail rather than
    // crash.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a checker and returns its standard output; fails the test on errors.
QByteArray run(const QString &program, const QStringList &arguments)
{
    // Timeouts and failures come back as text, so comparing with an empty QByteArray fails and
    // shows the reason.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return "not finished";
    const QByteArray errors = process.readAllStandardError();
    if (process.exitCode() != 0 || !errors.isEmpty())
        return "failed: " + errors;
    return process.readAllStandardOutput();
}

// The rows of a CSV file as read by Python's csv module.
QList<QStringList> csvRows(const QString &path)
{
    // Python prints the parsed rows as JSON. On any failure the output is not JSON, so the list is
    // empty and the row comparison fails.
    const QByteArray out = run(QStringLiteral(SIVANO_SYSTEM_PYTHON),
                               {QStringLiteral("-c"),
                                QStringLiteral("import csv, json, sys\n"
                                               "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                               "    print(json.dumps(list(csv.reader(f))))\n"),
                                path});
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(out).array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        rows << fields;
    }
    return rows;
}


void fill(TSHEmail &handler)
{
    // The hostile row comes first so tests can find it at index 0 and at the start of each file.
    handler.AddAddress(HostileValue, HostilePage);
    handler.AddAddress(QStringLiteral("Plain@h.org"), QStringLiteral("http://h/a.html"));
}

} // namespace

class TestHarvestExport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void formByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("emailForm");
        QTest::addColumn<int>("linkForm");
        // The extension is matched without regard to case, as "a.HTML" and "a.Xml" show.
        QTest::newRow("html") << "a.html" << int(HarvestExport::Html) << int(HarvestExport::Html);
        QTest::newRow("HTML") << "a.HTML" << int(HarvestExport::Html) << int(HarvestExport::Html);
        QTest::newRow("xml") << "a.Xml" << int(HarvestExport::Xml) << int(HarvestExport::Xml);
        // CSV exists only for emails; a ".csv" name for links gives the plain text form.
        QTest::newRow("csv") << "a.csv" << int(HarvestExport::Csv) << int(HarvestExport::Text);
        QTest::newRow("txt") << "a.txt" << int(HarvestExport::Text) << int(HarvestExport::Text);
        // Only ".html" gives HTML; ".htm" falls back to text.
        QTest::newRow("htm is text") << "a.htm" << int(HarvestExport::Text) << int(HarvestExport::Text);
    }

    void formByExtension()
    {
        QFETCH(QString, name);
        QFETCH(int, emailForm);
        QFETCH(int, linkForm);
        QCOMPARE(int(HarvestExport::formOf(name, HarvestExport::Emails)), emailForm);
        QCOMPARE(int(HarvestExport::formOf(name, HarvestExport::Links)), linkForm);
    }

    void htmlPage()
    {
        TSHEmail handler(nullptr);
        fill(handler);
        const QString path = dir.filePath(QStringLiteral("emails.HTML"));
        QVERIFY(handler.Export(path));
        // xmllint prints nothing on a valid page, and run() returns its empty output.
        QCOMPARE(run(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), path}),
                 QByteArray());
        const QByteArray page = readAll(path);
        QVERIFY(page.contains("<title>Sivano - Captured Emails</title>"));
        QVERIFY(page.contains("<div class=\"Title\">Captured Emails</div>"));
        QVERIFY(page.contains("<TABLE WIDTH=70%>\r\n<TR><TD><A HREF=\"mailto:&quot;Bob, &lt;Jr&gt;&quot; &amp; co "
                              "&lt;bob@h.org&gt;\">"));
        QVERIFY(page.contains("<TD><A HREF=\"http://h/p?a=1&amp;b=&lt;2&gt;,&quot;q&quot;&amp;c=&#39;&#233;&#20013;&#39;&amp;d=%1%title%\" "
                              "TARGET=_blank>"));
        // The page must not keep any "%downloads%" placeholder.
        QVERIFY(!page.contains("%downloads%"));
        QVERIFY(!page.contains("\n\n"));
        // Every line ends in "\r\n", and the earlier check rules out blank lines.
        for (const QByteArray &line : page.split('\n'))
            QVERIFY2(line.isEmpty() || line.endsWith('\r'), line.constData());
        // Pure ASCII, true to the iso-8859-1 the page declares.
        for (char c : page)
            QVERIFY(uchar(c) < 0x80);
    }

    void emptyHtmlPage()
    {
        // An export with no rows still writes a titled page, with "No item found" instead of a
        // table.
        TSHEmail handler(nullptr);
        const QString path = dir.filePath(QStringLiteral("none.html"));
        QVERIFY(handler.Export(path));
        const QByteArray page = readAll(path);
        QVERIFY(page.contains("No item found"));
        QVERIFY(page.contains("<title>Sivano - Captured Emails</title>"));
        QVERIFY(!page.contains("<TABLE WIDTH"));
    }

    void xmlList()
    {
        TSHEmail handler(nullptr);
        fill(handler);
        // A control character in the value and a line break in the page check what XML can and
        // cannot carry.
        handler.AddAddress(QStringLiteral("ctl\x01@h.org"), QStringLiteral("line\r\nbreak"));
        const QString path = dir.filePath(QStringLiteral("emails.xml"));
        QVERIFY(handler.Export(path));
        QCOMPARE(run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}), QByteArray());
        const QByteArray text = readAll(path);
        // The prologue, the root and each row sit on their own "\r\n" lines.
        QVERIFY(text.startsWith("<?xml version=\"1.0\"?>\r\n<Emails>\r\n <Email Value="));
        QVERIFY(text.endsWith("</Emails>\r\n"));

        // Read back, every value is what was harvested (less what XML cannot hold).
        TSHEmail reread(nullptr);
        XmlDocument doc;
        QVERIFY(doc.loadFromData(text));
        QVERIFY(reread.LoadFromXml(doc.root()));
        QCOMPARE(reread.Count(), 3);
        QCOMPARE(reread.GetItem(0).Name, HostileValue);
        QCOMPARE(reread.GetItem(0).Page, HostilePage);
        // The \x01 byte is dropped from the value, while the page's "\r\n" survives the trip.
        QCOMPARE(reread.GetItem(2).Name, QStringLiteral("ctl@h.org"));
        QCOMPARE(reread.GetItem(2).Page, QStringLiteral("line\r\nbreak"));
    }

    void csvAndText()
    {
        TSHEmail handler(nullptr);
        fill(handler);
        const QString csv = dir.filePath(QStringLiteral("emails.csv"));
        QVERIFY(handler.Export(csv));
        // Quoting must let the hostile value's comma and quotes parse back into exactly two
        // fields.
        QCOMPARE(csvRows(csv), (QList<QStringList>{{HostileValue, HostilePage}, {"Plain@h.org", "http://h/a.html"}}));
        // A row with nothing to quote is written bare and ends in "\r\n".
        QVERIFY(readAll(csv).endsWith("Plain@h.org,http://h/a.html\r\n"));

        const QString text = dir.filePath(QStringLiteral("emails.txt"));
        QVERIFY(handler.Export(text));
        // The text form is tab-separated UTF-8 with no escaping at all.
        QCOMPARE(QString::fromUtf8(readAll(text)),
                 HostileValue + "\t" + HostilePage + "\r\nPlain@h.org\thttp://h/a.html\r\n");
    }

    void filtered()
    {
        TSHEmail handler(nullptr);
        fill(handler);
        handler.AddAddress(QStringLiteral("plain@other.org"), QStringLiteral("http://h/b.html"));

        const QString csv = dir.filePath(QStringLiteral("some.csv"));
        QVERIFY(handler.ExportFiltered(csv, QStringLiteral("Plain")));
        QCOMPARE(csvRows(csv), (QList<QStringList>{{"Plain@h.org", "http://h/a.html"}}));
        QVERIFY(handler.ExportFiltered(csv, QString()));
        QCOMPARE(csvRows(csv).size(), 3);

        const QString html = dir.filePath(QStringLiteral("some.html"));
        // The filter also matches inside a value's markup characters, here "<Jr>".
        QVERIFY(handler.ExportFiltered(html, QStringLiteral("<Jr>")));
        QCOMPARE(run(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), html}),
                 QByteArray());
        const QString page = QString::fromUtf8(readAll(html));
        // A filtered HTML export is a bare table with no title or heading, unlike Export's full
        // page.
        QVERIFY(page.startsWith("<HTML>\r\n<BODY>\r\n<TABLE>\r\n<TR><TD><A HREF=\"mailto:&quot;Bob"));
        QVERIFY(page.endsWith("TARGET=_blank>http://h/p?a=1&amp;b=&lt;2&gt;,&quot;q&quot;&amp;c=&#39;&#233;&#20013;&#39;&amp;d=%1%title%"
                              "</TD></TR>\r\n</TABLE>\r\n</BODY>\r\n</HTML>\r\n"));
        QCOMPARE(page.count(QStringLiteral("<TR>")), 1);
        QVERIFY(!page.contains("Captured"));

        const QString xml = dir.filePath(QStringLiteral("some.xml"));
        QVERIFY(handler.ExportFiltered(xml, QStringLiteral("other")));
        QCOMPARE(run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xml}), QByteArray());
        QCOMPARE(readAll(xml).count("<Email "), 1);
    }

    // The link forms the later harvest handlers write through the same code.
    void linkForms()
    {
        // One link has characters that need escaping; the other has a comma, for the CSV check
        // below.
        const QList<HarvestRow> rows{{QStringLiteral("http://h/a?x=1&y=\"<2>\""), QString()},
                                     {QStringLiteral("http://h/b,c.zip"), QString()}};
        const QString html = dir.filePath(QStringLiteral("links.html"));
        QVERIFY(HarvestExport::write(html, HarvestExport::Links, rows));
        QCOMPARE(run(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), html}),
                 QByteArray());
        const QByteArray page = readAll(html);
        QVERIFY(page.contains("<title>Sivano - Captured Links</title>"));
        // In HTML the link shows escaped twice, as the href and as the visible text.
        QVERIFY(page.contains("<TR><TD><A HREF=\"http://h/a?x=1&amp;y=&quot;&lt;2&gt;&quot;\" TARGET=_blank>"
                              "http://h/a?x=1&amp;y=&quot;&lt;2&gt;&quot;</TD></TR>"));

        const QString xml = dir.filePath(QStringLiteral("links.xml"));
        QVERIFY(HarvestExport::write(xml, HarvestExport::Links, rows));
        QCOMPARE(run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xml}), QByteArray());
        XmlDocument doc;
        QVERIFY(doc.loadFromFile(xml));
        QCOMPARE(doc.root()->name(), QStringLiteral("Links"));
        QCOMPARE(doc.root()->childAt(0)->attribute(QStringLiteral("Value")), rows[0].value);

        const QString csv = dir.filePath(QStringLiteral("links.csv"));
        QVERIFY(HarvestExport::writeFiltered(csv, HarvestExport::Links, rows, QStringLiteral(".zip")));
        // A links ".csv" file takes the text form, so the comma goes unquoted; ".zip" keeps only
        // the second link.
        QCOMPARE(readAll(csv), QByteArray("http://h/b,c.zip\r\n"));
    }

    // An address found with a login keeps its user name in every form, never
    // its password.
    void passwordsStayOutOfExports_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        // Every extension for each kind, CSV for links included.
        for (const char *name : {"e.html", "e.xml", "e.csv", "e.txt"})
            QTest::newRow(name) << QString::fromLatin1(name) << int(HarvestExport::Emails);
        for (const char *name : {"l.html", "l.xml", "l.txt"})
            QTest::newRow(name) << QString::fromLatin1(name) << int(HarvestExport::Links);
    }
    void passwordsStayOutOfExports()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        const QString login = QStringLiteral("http://bob:s3cr@t w0rd@h.org/p.html");
        // For emails the login is only the page, for links it is both value and page, so both
        // fields are checked.
        const QList<HarvestRow> rows{{kind == HarvestExport::Emails ? QStringLiteral("a@h.org") : login, login}};
        const QString path = dir.filePath(name);
        QVERIFY(HarvestExport::write(path, HarvestExport::Kind(kind), rows));
        const QByteArray written = readAll(path);
        QVERIFY2(written.contains("http://bob@h.org/p.html"), written.constData());
        QVERIFY(!written.contains("s3cr"));
        QVERIFY(!written.contains("w0rd"));
    }

    void unwritableFileReachesTheCaller()
    {
        TSHEmail handler(nullptr);
        fill(handler);
        QString error;
        // The folder "missing" does not exist, so the write fails and the error names the path.
        QVERIFY(!handler.Export(dir.filePath(QStringLiteral("missing/emails.xml")), &error));
        QVERIFY(error.contains(QStringLiteral("missing/emails.xml")));
    }
};

QTEST_MAIN(TestHarvestExport)
#include "tst_harvestexport.moc"
