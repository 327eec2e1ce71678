/*
 * Checks UrlPaste::addresses and UrlPaste::addUrlsText. addresses picks download addresses out of
 * pasted text, line by line: bare address lines, and the first href value on a line. addUrlsText
 * packs a page address and several addresses into one text. The data rows pin down the rules on
 * quoting, letter case, duplicates and schemes.
 */
#include "base/commatext.h"
#include "core/urlpaste.h"

#include <QTest>

class TestUrlPaste : public QObject
{
    Q_OBJECT

private slots:
    void addressesOfPastedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // Both \r\n and \n end a line, and the letter case of the scheme is kept.
        QTest::newRow("plain lines, trimmed, any case")
            << "  http://host/a.zip \r\nHTTPS://Host/B.zip\nFtp://host/c.iso\n"
            << QStringList{"http://host/a.zip", "HTTPS://Host/B.zip", "Ftp://host/c.iso"};
        // Address lines are not merged, unlike href values.
        QTest::newRow("duplicate lines are kept")
            << "http://host/a\nhttp://host/a" << QStringList{"http://host/a", "http://host/a"};
        QTest::newRow("unclosed quote gives nothing, the next line counts")
            << "<a href=\"broken.zip>x</a>\nhttp://host/next.zip" << QStringList{"http://host/next.zip"};
        QTest::newRow("unquoted value ends before >") << "<a href=page.htm>Page</a>" << QStringList{"page.htm"};
        QTest::newRow("unquoted value without > gives nothing") << "<a href=page.htm" << QStringList{};
        QTest::newRow("single-quoted value") << "<A HREF='file.zip'>x</A>" << QStringList{"file.zip"};
        QTest::newRow("double quote, a single quote later on the line")
            << "<a href=\"a.zip\">x</a> <b class='y'>" << QStringList{"a.zip"};
        QTest::newRow("single quote inside a double-quoted value")
            << "<a href=\"it's.zip\">" << QStringList{"it's.zip"};
        QTest::newRow("only the first href of a line")
            << "<a href=\"one\"><a href=\"two\">" << QStringList{"one"};
        // href values are compared without regard to case; the first spelling is kept.
        QTest::newRow("href values differing in case are one")
            << "<a href=\"HTTP://Host/X\">\n<a href='http://host/x'>\n<a href=\"http://host/y\">"
            << QStringList{"HTTP://Host/X", "http://host/y"};
        QTest::newRow("an address line is kept beside an equal href value")
            << "<a href=\"http://host/x\">\nhttp://host/x" << QStringList{"http://host/x", "http://host/x"};
        QTest::newRow("empty href value") << "<a href=\"\">" << QStringList{};
        // Only the schemes of the first row are taken, so mailto, file and javascript lines and
        // plain words give nothing.
        QTest::newRow("mailto line") << "mailto:someone@host.example" << QStringList{};
        QTest::newRow("other schemes and text") << "file:///etc/passwd\njavascript:alert(1)\nhello" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void addressesOfPastedText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(UrlPaste::addresses(text), expected);
    }

    void textBeyondTheCapIsNotRead()
    {
        // The line that the cap cuts is dropped whole, not read in part.
        const QString first = QStringLiteral("http://host/first\n");
        // The first line is 18 characters, so the filler ends at MaxTextChars - 5. The newline
        // comes next, and the cap falls four characters into the second address, which is dropped.
        QString text = first + QString(UrlPaste::MaxTextChars - first.size() - 5, QLatin1Char('x'))
                       + QStringLiteral("\nhttp://host/cut-here-and-beyond\nhttp://host/last");
        QCOMPARE(UrlPaste::addresses(text), QStringList{QStringLiteral("http://host/first")});
    }

    void severalAddressesMakeTheAddUrlsText()
    {
        const QString text = UrlPaste::addUrlsText(QStringLiteral("https://site.example/"),
                                                   {QStringLiteral("http://h/a b"), QStringLiteral("ftp://h/c")});
        // A '$' comes first, then comma text holding the page address and each address in order;
        // the space in "a b" must survive the split.
        QVERIFY(text.startsWith(QLatin1Char('$')));
        const QStringList expected = {QStringLiteral("https://site.example/"), QStringLiteral("http://h/a b"),
                                      QStringLiteral("ftp://h/c")};
        QCOMPARE(CommaText::split(text.mid(1)), expected);
    }
};

QTEST_GUILESS_MAIN(TestUrlPaste)
#include "tst_urlpaste.moc"
