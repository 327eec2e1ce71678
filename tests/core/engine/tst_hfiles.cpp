/*
 * Checks the file list handler against its stored and exported forms. Entries are added with an
 * address, a date and a size, then rendered as indented HTML rows, exported to HTML, XML and CSV
 * files that are compared with golden copies, and saved to and loaded from an XML element. Helpers
 * build dates in the handler's day units through the date codec, read whole files, and find golden
 * files under the test source folder. When SIVANO_WRITE_GOLDEN is set, the export test copies its
 * fresh output to the golden path before comparing; QFile::copy writes only when no file is there
 * yet.
 */
#include "base/datecodec.h"
#include "core/engine/hfiles.h"
#include "base/xmldocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include "testpaths.h"

namespace {

// Turns a calendar date and time into the TDateTime day count the handler stores. Omitted time
// parts default to midnight.
TDateTime day(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return DateCodec::toDays(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

QByteArray readAll(const QString &path)
{
    // Returns an empty array when the file can't be opened, so a missing golden file compares as
    // empty text instead of stopping the test.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString golden(const QString &name)
{
    // SIVANO_TESTS_DIR is joined to the literal at compile time, so golden files are read from the
    // source tree, not from the build folder.
    return QStringLiteral(SIVANO_TESTS_DIR "/core/engine/golden/") + name;
}

// A small tree with a folder, nested files and names that need escaping.
void fillTree(TSHFiles &files)
{
    // This folder address is added first. Item 0 therefore stays this entry even though sorted
    // output puts it last, and goldenExports checks that.
    files.Add(QStringLiteral("ftp://h/c/"), 0, 0);
    // The seconds are even because DOS stamps keep time in two-second steps, so these dates
    // survive storage exactly.
    files.Add(QStringLiteral("ftp://h/a/x.zip"), day(2024, 5, 6, 7, 8, 10), 1000);
    files.Add(QStringLiteral("ftp://h/a/b/y.zip"), day(1999, 12, 31, 23, 59, 58), 12);
    // Quotes, an ampersand and angle brackets test escaping in every export, as the golden files
    // fix it. The upper-case A tests sorting against the lower-case a folder.
    files.Add(QStringLiteral("ftp://h/A/\"q\" & <t>.txt"), 0, 0);
}

} // namespace

// Each slot builds its own TSHFiles with no owner, so the tests share no state.
class TestFilesHandler : public QObject
{
    Q_OBJECT

private slots:
    // Rows follow the sorted addresses: a folder row for each new folder on
    // the way, then the file, indented by depth.
    void htmlRows()
    {
        TSHFiles files(nullptr);
        files.Add(QStringLiteral("ftp://h/a/x.zip"), day(2020, 1, 2), 5);
        files.Add(QStringLiteral("ftp://h/a/b/y.zip"), day(2020, 1, 2), 5);
        files.Add(QStringLiteral("ftp://h/c/"), 0, 0);
        QStringList found;
        for (const QString &row : files.HtmlRows()) {
            // The indent is taken from the padding-left value in em; for example, a row containing
            // "padding-left: 2em" gives 2.
            const int indent = row.section(QStringLiteral("padding-left: "), 1).section(QLatin1String("em"), 0, 0).toInt();
            // The caption is the text after the third "\">" up to the closing anchor tag, so this
            // parse depends on the row's markup layout.
            const QString caption = row.section(QStringLiteral("\">"), 3).section(QStringLiteral("</a>"), 0, 0);
            // Only folder rows carry a non-breaking space, and that is how they are told apart
            // from file rows.
            const bool folder = row.contains(QLatin1String("&nbsp;"));
            found << QStringLiteral("%1%2 %3").arg(folder ? "D " : "F ", caption).arg(indent);
        }
        // Sorting puts a/b/y.zip before a/x.zip because b sorts before x. So the rows are host h
        // at depth 0, folder a at 1, folder b at 2, y.zip at 3, then x.zip back at depth 2, and
        // folder c last at 1.
        QCOMPARE(found, (QStringList{"D h 0", "D a 1", "D b 2", "F y.zip 3", "F x.zip 2", "D c 1"}));
    }

    // Each row names a golden file, and its extension selects the export format.
    void goldenExports_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("html") << "tree.html";
        QTest::newRow("xml") << "tree.xml";
        QTest::newRow("csv") << "tree.csv";
        QTest::newRow("empty html") << "empty.html";
    }

    void goldenExports()
    {
        QFETCH(QString, name);
        TSHFiles files(nullptr);
        // Names starting with "empty" export a list with no entries, which checks the output for
        // zero items.
        if (!name.startsWith(QLatin1String("empty")))
            fillTree(files);
        // The temporary folder and the exports in it are deleted when the test returns.
        QTemporaryDir dir;
        const QString out = dir.filePath(name);
        QString error;
        bool ok = false;
        if (name.endsWith(QLatin1String(".html")))
            ok = files.ExportHtml(out, &error);
        else if (name.endsWith(QLatin1String(".xml")))
            ok = files.ExportXml(out, &error);
        else
            ok = files.ExportCsv(out, &error);
        // If the export fails, the handler's error text becomes the failure message.
        QVERIFY2(ok, qPrintable(error));
        if (qEnvironmentVariableIsSet("SIVANO_WRITE_GOLDEN"))
            QFile::copy(out, golden(name));
        // The files are compared as UTF-8 strings so that a mismatch prints readable text.
        QCOMPARE(QString::fromUtf8(readAll(out)), QString::fromUtf8(readAll(golden(name))));
        // The list itself keeps its order.
        if (files.Count() > 0)
            QCOMPARE(files.GetItem(0).Url, QStringLiteral("ftp://h/c/"));
    }

    // An FTP login keeps its user name in the exports, never its password.
    void passwordsStayOutOfExports()
    {
        TSHFiles files(nullptr);
        // The address carries a user name and a password. The exports must drop only the password.
        files.Add(QStringLiteral("ftp://joe:s3cret@h/a/x.zip"), day(2020, 1, 2), 5);
        QTemporaryDir dir;
        // These calls pass no error pointer, so the exports must work without one.
        QVERIFY(files.ExportHtml(dir.filePath(QStringLiteral("l.html"))));
        QVERIFY(files.ExportXml(dir.filePath(QStringLiteral("l.xml"))));
        QVERIFY(files.ExportCsv(dir.filePath(QStringLiteral("l.csv"))));
        for (const char *name : {"l.html", "l.xml", "l.csv"}) {
            const QByteArray written = readAll(dir.filePath(QLatin1String(name)));
            QVERIFY2(written.contains("ftp://joe@h/a/x.zip"), name);
            QVERIFY2(!written.contains("s3cret"), name);
        }
        // The project keeps the login it needs.
        QCOMPARE(files.GetItem(0).Url, QStringLiteral("ftp://joe:s3cret@h/a/x.zip"));
    }

    void unwritableExport()
    {
        TSHFiles files(nullptr);
        fillTree(files);
        QTemporaryDir dir;
        // None of these parent folders exist, so every export must fail to open its file and fill
        // in the error text.
        const QString bad = dir.filePath(QStringLiteral("no/such/folder/list"));
        QString error;
        QVERIFY(!files.ExportHtml(bad + ".html", &error));
        QVERIFY(!error.isEmpty());
        // The text is cleared between calls so that each export has to set its own message.
        error.clear();
        QVERIFY(!files.ExportXml(bad + ".xml", &error));
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(!files.ExportCsv(bad + ".csv", &error));
        QVERIFY(!error.isEmpty());
    }

    // Dates are kept as DOS stamps: folders and dates out of the stamp's
    // years store 0; 0, -1 and broken stamps read back as unset dates and
    // the entries after them stay.
    void storedForm()
    {
        TSHFiles files(nullptr);
        files.Add(QStringLiteral("ftp://h/d/"), 0, 0);
        // The DOS stamp years start at 1980, so 1970 is stored as 0 and reads back as an unset
        // date.
        files.Add(QStringLiteral("ftp://h/old.txt"), day(1970, 1, 1), 7);
        // This is a leap day with even seconds, so it round-trips exactly. A size above 32 bits
        // checks that sizes are stored in 64 bits.
        files.Add(QStringLiteral("ftp://h/new.txt"), day(2024, 2, 29, 13, 14, 16), 5000000000LL);
        XmlElement saved;
        files.SaveToXml(&saved);
        QCOMPARE(saved.name(), QStringLiteral("Files"));
        QCOMPARE(saved.childCount(), 3);
        QCOMPARE(saved.childAt(0)->attribute(QStringLiteral("Date")), QStringLiteral("0"));
        QCOMPARE(saved.childAt(1)->attribute(QStringLiteral("Date")), QStringLiteral("0"));
        QCOMPARE(saved.childAt(2)->attribute(QStringLiteral("Size")), QStringLiteral("5000000000"));

        TSHFiles loaded(nullptr);
        QVERIFY(loaded.LoadFromXml(&saved));
        QCOMPARE(loaded.Count(), 3);
        QCOMPARE(loaded.GetItem(2).Date, files.GetItem(2).Date);
        QCOMPARE(loaded.GetItem(2).Size, 5000000000LL);
        QCOMPARE(loaded.GetItem(1).Date, 0.0);

        XmlDocument odd;
        // The odd entries are one with no attributes, a negative date with a non-numeric size, two
        // dates the stamp decoding rejects, and a normal-looking last entry.
        QVERIFY(odd.loadFromData("<Files><File/><File Url='ftp://h/x' Date='-1' Size='z'/>"
                                 "<File Url='ftp://h/y' Date='4294967295'/><File Url='ftp://h/z' Date='99'/>"
                                 "<File Url='ftp://h/last' Date='1' Size='3'/></Files>"));
        TSHFiles broken(nullptr);
        QVERIFY(broken.LoadFromXml(odd.root()));
        // All five entries load, so a broken entry doesn't stop the reading of those after it.
        QCOMPARE(broken.Count(), 5);
        QCOMPARE(broken.GetItem(0).Url, QString());
        // An entry with no attributes gets an empty address and size -1.
        QCOMPARE(broken.GetItem(0).Size, -1);
        for (int i = 0; i < broken.Count(); ++i)
            QCOMPARE(broken.GetItem(i).Date, 0.0);
        // The last entry keeps its size of 3 even though its date reads as unset.
        QCOMPARE(broken.GetItem(4).Size, 3);
    }
};

// Runs the tests with a core application only, without a GUI.
QTEST_GUILESS_MAIN(TestFilesHandler)
#include "tst_hfiles.moc"
