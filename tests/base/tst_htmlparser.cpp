/*
 * Checks how THtmlParser extracts links: each case loads HTML, script or style-sheet text, and
 * GetLinks appends the addresses found to a list. Mode 0 is HTML; the rows name 1 as script mode
 * and 2 as style-sheet mode. The table rows cover attributes, comments, script strings, style
 * url() and @import, duplicates that differ only by case, mailto filtering, unclosed quotes and
 * nesting limits. Further tests cover a list that already holds entries, stream and file input,
 * non-UTF-8 bytes and inputs made deep or huge, which must only finish without crashing.
 */
#include "base/htmlparser.h"

#include <QBuffer>
#include <QDirIterator>
#include <QTest>

class TestHtmlParser : public QObject
{
    Q_OBJECT

    static QStringList links(const QByteArray &data, int mode = 0, bool keepMailto = false)
    {
        // A fresh parser and an empty list for every call, so each result holds only this page's
        // links, in the order they were found.
        THtmlParser parser;
        parser.Mode = mode;
        parser.LoadFromData(data);
        QStringList list;
        // With keepMailto false, mailto: addresses are left out, as the mailto rows show.
        parser.GetLinks(list, keepMailto);
        return list;
    }

private slots:
    void extraction_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("anchor and image") << QByteArray("<html><body><a href=\"a.html\">x</a><img src='i.gif'></body></html>")
                                          << 0 << QStringList{"a.html", "i.gif"};
        // Uppercase tag and attribute names, blanks around = and an unquoted value are all
        // accepted. The value ends at the blank before >.
        QTest::newRow("unquoted and blanks around =") << QByteArray("<A HREF = page.htm >t</A>")
                                                      << 0 << QStringList{"page.htm"};
        QTest::newRow("comment yields nothing") << QByteArray("<!-- <a href=\"hidden.html\">x</a> --><a href=shown.html>y</a>")
                                                << 0 << QStringList{"shown.html"};
        // An unclosed comment swallows the rest of the page, so only a.html, which comes before
        // it, counts.
        QTest::newRow("unterminated comment") << QByteArray("<a href=a.html></a><!-- <a href=b.html>")
                                              << 0 << QStringList{"a.html"};
        // A < that does not start a tag name, and a <! declaration, yield no links.
        QTest::newRow("text lookalikes stay text") << QByteArray("a < b <3 <!DOCTYPE html><a href=x.html>")
                                                   << 0 << QStringList{"x.html"};
        // The C++ literal puts \" inside a single-quoted script string. The markup that
        // document.write would produce is searched, and its href is found.
        QTest::newRow("script string with escaped quotes")
            << QByteArray("<script>document.write('<a href=\\\"/dl/file.zip\\\">x</a>');</script>")
            << 0 << QStringList{"/dl/file.zip"};
        // Script strings are taken only when they look like paths. A browser name with a slash,
        // text with a blank and a run of dots are all refused, so only /ok/path.js passes.
        QTest::newRow("script strings refused")
            << QByteArray("<script>var a='Mozilla/4.0'; var b='has blank.htm'; var c='/ok/path.js'; var d='a...b.htm';</script>")
            << 0 << QStringList{"/ok/path.js"};
        // The event handler is searched like script, and its link comes after the tag's src,
        // although the attribute is written first.
        QTest::newRow("event handler") << QByteArray("<img onmouseover=\"swap('/img/b.png')\" src=a.png>")
                                       << 0 << QStringList{"a.png", "/img/b.png"};
        QTest::newRow("javascript href") << QByteArray("<a href=\"javascript:open('pop.htm')\">x</a>")
                                         << 0 << QStringList{"pop.htm"};
        // page.html in a script string, with a four-letter extension and no slash, is not taken.
        QTest::newRow("script string with long extension refused") << QByteArray("<script>a='page.html'</script>")
                                                                   << 0 << QStringList{};
        // A link whose type is text/css, in any case, gets .css appended when its href has no
        // extension.
        QTest::newRow("css link without extension") << QByteArray("<link rel=stylesheet type=\"TEXT/CSS\" href=\"main\">")
                                                    << 0 << QStringList{"main.css"};
        // An applet's code gets .class appended. When an archive is given, the archive is listed
        // instead of the code.
        QTest::newRow("applet code") << QByteArray("<applet code=Clock width=1></applet><applet archive=a.jar code=B></applet>")
                                     << 0 << QStringList{"Clock.class", "a.jar"};
        // The address after URL= in a refresh meta tag is taken with its case kept.
        QTest::newRow("meta refresh") << QByteArray("<meta http-equiv=\"Refresh\" content=\"5; URL=Next/Page.HTML\">")
                                      << 0 << QStringList{"Next/Page.HTML"};
        // Duplicates are compared without case, and the first spelling seen is the one kept.
        QTest::newRow("case duplicates") << QByteArray("<a href=A.html></a><a href=a.HTML></a>")
                                         << 0 << QStringList{"A.html"};
        // MAILTO: and mailto: are both dropped.
        QTest::newRow("mailto removed") << QByteArray("<a href=MAILTO:x@y.z></a><a href=mailto:a@b.c></a><a href=k.html></a>")
                                        << 0 << QStringList{"k.html"};
        QTest::newRow("form, area, background, option")
            << QByteArray("<body background=bg.jpg><form action=/cgi/post><select><option value=\"/o/x.htm\">x</select></form>"
                          "<map><area href=m.html></map></body>")
            << 0 << QStringList{"bg.jpg", "/cgi/post", "/o/x.htm", "m.html"};
        // Inside a style element, url() finds come before @import finds, the same order the
        // style-sheet row shows.
        QTest::newRow("style element") << QByteArray("<style>body{background:url('b.png')} @import \"s.css\";</style>")
                                       << 0 << QStringList{"b.png", "s.css"};
        // In style-sheet mode, two.gif is listed before one.css although @import comes first in
        // the text.
        QTest::newRow("style sheet mode") << QByteArray("@import 'one.css';\ndiv { background: url(\"two.gif\") }")
                                          << 2 << QStringList{"two.gif", "one.css"};
        // Mode 1 reads the whole input as script. Double- and single-quoted strings are both
        // searched, and a full http address with a query passes.
        QTest::newRow("script mode") << QByteArray("var u = \"/x/y.js\";\nload('http://h/z.php?a=1');")
                                     << 1 << QStringList{"/x/y.js", "http://h/z.php?a=1"};
        QTest::newRow("https script string") << QByteArray("<script>go(\"https://h/p\")</script>")
                                             << 0 << QStringList{"https://h/p"};
        // A script block with no closing tag gives nothing from inside it, while links before it
        // still count.
        QTest::newRow("unterminated script dropped") << QByteArray("<a href=a.html></a><script>x='/b.js'")
                                                     << 0 << QStringList{"a.html"};
        // A blank before the > of </script> still closes the block.
        QTest::newRow("closing script with blank") << QByteArray("<script>x='/b.js'</script ><a href=c.html>")
                                                   << 0 << QStringList{"/b.js", "c.html"};
        // After a slash, > still ends the unclosed quoted value. That gives dir/, and the next tag
        // is read normally.
        QTest::newRow("unclosed quote runs to punctuation") << QByteArray("<a href=\"dir/>text</a><a href=y.html>")
                                                            << 0 << QStringList{"dir/", "y.html"};
        // After a letter, > does not end the unclosed value. Only x.html is found, and the second
        // anchor is lost.
        QTest::newRow("unclosed quote after a letter runs on") << QByteArray("<a href=\"x.html>text</a><a href=y.html>")
                                                               << 0 << QStringList{"x.html"};
        // Text counts for the innermost element that holds it: a tag inside
        // a style element takes the text up to its own end, a tag that holds
        // nothing does not, and past the nesting limit a tag holds nothing.
        QTest::newRow("style text by its innermost element")
            << QByteArray("<style><b>url(x.png)</b>url(y.png)<p>url(p.png)</style><p>url(t.png)") << 0
            << QStringList{"y.png", "p.png"};
        // The first style sits inside 99 unclosed divs and is still read. Two more divs put the
        // second style past the nesting limit, so deep.png is not found.
        QTest::newRow("style past the nesting limit")
            << QByteArray("<div>").repeated(99) + "<style>url(in.png)</style>" + QByteArray("<div>").repeated(2)
                   + "<style>url(deep.png)</style>"
            << 0 << QStringList{"in.png"};
        // A > inside a quoted attribute value does not end the tag.
        QTest::newRow("gt inside quotes") << QByteArray("<a title=\"a>b\" href=q.html>") << 0 << QStringList{"q.html"};
    }

    void extraction()
    {
        QFETCH(QByteArray, html);
        QFETCH(int, mode);
        QFETCH(QStringList, expected);
        QCOMPARE(links(html, mode), expected);
    }

    void keepMailto()
    {
        // With keepMailto true, the address is kept whole, scheme included.
        QCOMPARE(links("<a href=mailto:a@b.c>", 0, true), QStringList{"mailto:a@b.c"});
    }

    void existingEntriesAreKnown()
    {
        THtmlParser parser;
        parser.LoadFromData("<a href=X.HTML></a><a href=y.html></a>");
        QStringList list{"x.html"};
        parser.GetLinks(list, false);
        // x.html already in the list counts as found, so X.HTML is not added again. New links are
        // appended after the existing entries.
        QCOMPARE(list, (QStringList{"x.html", "y.html"}));
    }

    void neverClosedTags()
    {
        QByteArray page;
        // 300 unclosed divs go far past the nesting depth tested above. All 300 hrefs are still
        // found, in order, so that limit does not hide links.
        for (int i = 0; i < 300; ++i)
            page += "<div><a href=\"p" + QByteArray::number(i) + ".html\">";
        const QStringList found = links(page);
        QCOMPARE(found.size(), 300);
        QCOMPARE(found.last(), QStringLiteral("p299.html"));
    }

    // Inputs built to be very deep, unterminated or repetitive. The test only requires every mode
    // to return.
    void hostileInputs_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("deep") << QByteArray("<b>").repeated(200000);
        QTest::newRow("open quote") << (QByteArray("<a href=\"") + QByteArray("x").repeated(100000));
        QTest::newRow("lone lt") << QByteArray("<");
        // The length argument makes the array hold zero bytes where a plain C string would have
        // ended.
        QTest::newRow("binary") << QByteArray("\x00<\x01\xff<a\x00 href=\x00>", 12);
        QTest::newRow("many quotes") << (QByteArray("<script>") + QByteArray("'\"").repeated(50000) + "</script>");
        QTest::newRow("many url(") << (QByteArray("<style>") + QByteArray("url(").repeated(50000) + "</style>");
    }
    void hostileInputs()
    {
        QFETCH(QByteArray, data);
        // Each input runs in all three modes, and the results are not checked.
        for (int mode = 0; mode < 3; ++mode)
            links(data, mode);
    }

    void latin1Link()
    {
        // A lone Latin-1 byte for é and the UTF-8 pair for é give the same link, café.html.
        QCOMPARE(links("<a href=\"caf\xe9.html\">"), QStringList{QString::fromUtf8("café.html")});
        QCOMPARE(links("<a href=\"caf\xc3\xa9.html\">"), QStringList{QString::fromUtf8("café.html")});
    }

    void stream()
    {
        QByteArray page("<a href=t.html></a><a href=mailto:x@y></a>");
        QBuffer buffer(&page);
        buffer.open(QIODevice::ReadOnly);
        THtmlParser parser;
        parser.LoadFromStream(buffer);
        QStringList list;
        parser.GetLinks(list, true);
        // LoadFromStream reads the device to its end, and with keepMailto true both t.html and the
        // mailto address count.
        QCOMPARE(list.size(), 2);
    }

    // Every HTML file of the installed documentation parses without trouble.
    void installedDocumentation()
    {
        int files = 0;
        // Searches the installed documentation folder recursively, stopping after 2000 files so
        // the run time stays bounded. Links are fetched but not checked.
        QDirIterator it(QStringLiteral("/usr/share/doc"), {QStringLiteral("*.html"), QStringLiteral("*.htm")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext() && files < 2000) {
            THtmlParser parser;
            parser.LoadFromFile(it.next());
            QStringList list;
            parser.GetLinks(list, false);
            ++files;
        }
        // With no files found the test is skipped, so that it does not pass without having parsed
        // anything.
        if (files == 0)
            QSKIP("no HTML documentation installed");
    }
};

QTEST_GUILESS_MAIN(TestHtmlParser)
#include "tst_htmlparser.moc"
