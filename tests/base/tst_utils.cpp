/*
 * Table-driven checks of TSUtils helpers: joining and splitting addresses, removing logins, the
 * byte scrambler, parsing multipart subjects, wildcard and mask matching, trimming, and formatting
 * lengths, ellipses, priority names and relative paths. Each *_data slot lists inputs with their
 * expected result. The paired slot fetches one row at a time with QFETCH and makes a single call.
 * The scramble, priority and damaged-input tests check their cases directly, without tables.
 */
#include "base/utils.h"

#include <QTest>

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    // UrlReconstruct(base, link) turns a link found on page base into a full address.
    void urlReconstruct_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected");
        // The folder of page.htm is /dir/, and .. climbs to the host root, giving /img/a.gif.
        QTest::newRow("parent of page") << "http://host/dir/page.htm" << "../img/a.gif" << "http://host/img/a.gif";
        // A base with no path counts as the host root, so a slash is put before the link.
        QTest::newRow("bare host") << "http://host" << "a.htm" << "http://host/a.htm";
        QTest::newRow("bare https host") << "https://host" << "a.htm" << "https://host/a.htm";
        QTest::newRow("bare https host with dots") << "https://www.host.com" << "a.htm" << "https://www.host.com/a.htm";
        QTest::newRow("bare host with port") << "http://host:8080" << "a.htm" << "http://host:8080/a.htm";
        // A last segment without a dot is taken as a folder, so the link goes below it. Compare
        // page.htm in the first row, which is dropped.
        QTest::newRow("folder without dot") << "http://host/dir" << "a.htm" << "http://host/dir/a.htm";
        QTest::newRow("root link") << "http://host/a/b/c.htm" << "/x.htm" << "http://host/x.htm";
        QTest::newRow("https root link") << "https://host/a/b/c.htm" << "/x.htm" << "https://host/x.htm";
        // A root link needs a host, so an empty base gives an empty result.
        QTest::newRow("root link on empty base") << "" << "/x.htm" << "";
        // // takes the scheme of the base. With no base, http is used, as the next row shows.
        QTest::newRow("scheme-relative") << "https://host/a/b.htm" << "//cdn.org/x/y.js" << "https://cdn.org/x/y.js";
        QTest::newRow("scheme-relative on empty base") << "" << "//cdn.org/y.js" << "http://cdn.org/y.js";
        // A link that has its own scheme is returned unchanged.
        QTest::newRow("own scheme") << "http://host/a/" << "mailto:me@x.org" << "mailto:me@x.org";
        QTest::newRow("other address") << "http://host/a/b.htm" << "ftp://x.org/f.zip" << "ftp://x.org/f.zip";
        QTest::newRow("www") << "http://host/a/" << "WWW.other.org/p" << "http://WWW.other.org/p";
        // Surplus .. segments stop at the root.
        QTest::newRow("never above root") << "http://host/a/" << "../../../x.htm" << "http://host/x.htm";
        QTest::newRow("https never above root") << "https://host.com/a/" << "../../x.htm" << "https://host.com/x.htm";
        // With a two-letter host, climbing from /c/d/ still removes only d, giving /c/x.
        QTest::newRow("short host climbs") << "http://ab/c/d/" << "../x" << "http://ab/c/x";
        // The query is cut before the folder is found, so the slash in x=a/b.c does not count, and
        // dir, having no dot, is a folder.
        QTest::newRow("query cut first") << "http://host/dir?x=a/b.c" << "p.htm" << "http://host/dir/p.htm";
        // . gives the page's folder with a trailing slash, and .. gives the folder above it.
        QTest::newRow("dot") << "http://host/dir/page.htm" << "." << "http://host/dir/";
        QTest::newRow("dot dot") << "http://host/dir/page.htm" << ".." << "http://host/";
        // A .. inside the link removes the link's own segment before it, not one of the base's.
        QTest::newRow("inner parent climbs") << "http://host/a/b/" << "c/../d.htm" << "http://host/a/b/d.htm";
        QTest::newRow("inner parents climb twice") << "http://host/a/b/" << "c/d/../../e.htm" << "http://host/a/b/e.htm";
        // A .. that would climb past the root within the link is dropped: x/../../y from the root
        // gives /y.
        QTest::newRow("inner parent at root") << "http://host/" << "x/../../y" << "http://host/y";
        QTest::newRow("inner dot") << "http://host/a/" << "b/./c.htm" << "http://host/a/b/c.htm";
        // An empty link gives the folder of the base page.
        QTest::newRow("empty link") << "http://host/a/b.htm" << "" << "http://host/a/";
    }
    void urlReconstruct()
    {
        QFETCH(QString, base);
        QFETCH(QString, link);
        QFETCH(QString, expected);
        QCOMPARE(TSUtils::UrlReconstruct(base, link), expected);
    }

    // UrlExtractFileName gives the name a download is saved under. An address ending in a folder,
    // or with no path, gives index.htm.
    void urlExtractFileName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare host") << "http://host" << "index.htm";
        QTest::newRow("folder") << "http://host/dir/" << "index.htm";
        // %20 decodes to a blank, and the query is cut off.
        QTest::newRow("blank and query") << "http://host/a%20b.zip?x=1" << "a b.zip";
        QTest::newRow("percent") << "http://host/100%25.txt" << "100 .txt";
        QTest::newRow("port") << "http://host:8080/f.zip" << "f.zip";
        QTest::newRow("port without path") << "http://host:8080" << "index.htm";
        QTest::newRow("colon in path") << "http://host/a/b:c.txt" << "b";
        // For http the # part is cut off. For ftp it is kept, as the next row shows.
        QTest::newRow("fragment") << "http://host/pub/file.tar.gz#part" << "file.tar.gz";
        // An FTP name is the last segment whole, decoded once.
        QTest::newRow("ftp hash") << "ftp://host/pub/file.tar.gz#part" << "file.tar.gz#part";
        // FTP names decode %3B, %23 and %3F to ;, # and ?, and keep them.
        QTest::newRow("ftp encoded") << "ftp://host/a%20b%3Bc%23d%3F.txt" << "a b;c#d?.txt";
        // Decoding happens once only, so %2520 leaves %20 in the name.
        QTest::newRow("ftp percent once") << "ftp://host/a%2520b.txt" << "a%20b.txt";
        QTest::newRow("ftp semicolon") << "ftp://host/semi;colon.txt" << "semi;colon.txt";
        QTest::newRow("ftp folder") << "ftp://host/pub/" << "index.htm";
        // ;jsessionid after an http name is dropped, while an ftp name keeps its semicolon.
        QTest::newRow("parameters") << "http://host/a/b.htm;jsessionid=1" << "b.htm";
        // Without a scheme, the text before the first slash is the host. A text with no slash has
        // no path at all, so even file.zip gives index.htm.
        QTest::newRow("no scheme") << "host/x/y.gif" << "y.gif";
        QTest::newRow("no slash") << "file.zip" << "index.htm";
        QTest::newRow("empty") << "" << "index.htm";
    }
    void urlExtractFileName()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(TSUtils::UrlExtractFileName(url), expected);
    }

    // UrlExtractHost returns everything between the scheme and the first slash, login and port
    // included.
    void urlExtractHost_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("path") << "http://host.org/a/b" << "host.org";
        QTest::newRow("login and port") << "ftp://user:pw@host:21/x" << "user:pw@host:21";
        QTest::newRow("https bare") << "https://h.com" << "h.com";
        QTest::newRow("no scheme") << "host/x" << "host";
        QTest::newRow("text only") << "host" << "host";
    }
    void urlExtractHost()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(TSUtils::UrlExtractHost(url), expected);
    }

    // Each row gives the address with its whole login removed, and with only the password removed.
    void urlLoginParts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("withoutLogin");
        QTest::addColumn<QString>("withoutPassword");
        // An @ after the first slash belongs to the path, so nothing is removed.
        QTest::newRow("none") << "http://h/a@b" << "http://h/a@b" << "http://h/a@b";
        QTest::newRow("user and password") << "http://u:pw@h:81/x" << "http://h:81/x" << "http://u@h:81/x";
        QTest::newRow("user only") << "ftp://u@h/" << "ftp://h/" << "ftp://u@h/";
        // With an empty user, removing the password leaves no login, so both results are the same.
        QTest::newRow("password only") << "http://:pw@h/" << "http://h/" << "http://h/";
        // The host here is h, so the password may contain @ and a blank. The login ends at the
        // last @ before the query.
        QTest::newRow("at sign and blank in the password")
            << "https://u:p@ss w@h?q" << "https://h?q" << "https://u@h?q";
        // An @ after ? belongs to the query, so no login is found.
        QTest::newRow("mail address in the query") << "http://h?to=a@b" << "http://h?to=a@b" << "http://h?to=a@b";
        // Without a scheme, no login is recognised, and the text stays as it is.
        QTest::newRow("no scheme") << "u:p@h" << "u:p@h" << "u:p@h";
    }
    void urlLoginParts()
    {
        QFETCH(QString, url);
        QFETCH(QString, withoutLogin);
        QFETCH(QString, withoutPassword);
        QCOMPARE(TSUtils::urlWithoutLogin(url), withoutLogin);
        QCOMPARE(TSUtils::urlWithoutPassword(url), withoutPassword);
    }

    // Scramble turns bytes into letters and Unscramble reverses it. Each row is checked in both
    // directions.
    void scrambleVectors_data()
    {
        QTest::addColumn<QByteArray>("clear");
        QTest::addColumn<QByteArray>("scrambled");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // 'a' ^ 1, 'b' ^ 2 and 'c' ^ 3 are all 0x60.
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("AgAgAg");
        QTest::newRow("position xor") << QByteArray("\x01\x02\xff", 3) << QByteArray("AaAaMp");
        // A zero byte still yields two letters and comes back as a zero byte.
        QTest::newRow("zero byte") << QByteArray("\0", 1) << QByteArray("Ba");
    }
    void scrambleVectors()
    {
        QFETCH(QByteArray, clear);
        QFETCH(QByteArray, scrambled);
        QCOMPARE(TSUtils::Scramble(clear), scrambled);
        QCOMPARE(TSUtils::Unscramble(scrambled), clear);
    }

    void scrambleRoundTrip()
    {
        // Every byte value, and past position 256 where the position key wraps.
        QByteArray all;
        // 7 and 256 share no factor, so the first 256 values of i*7 & 0xFF cover every byte once.
        // The rest run past position 256.
        for (int i = 0; i < 600; ++i)
            all.append(static_cast<char>((i * 7) & 0xFF));
        const QByteArray scrambled = TSUtils::Scramble(all);
        // Every byte becomes exactly two characters.
        QCOMPARE(scrambled.size(), all.size() * 2);
        // Output uses only A to P and a to p: no digits, blanks or symbols.
        for (char c : scrambled)
            QVERIFY((c >= 'A' && c <= 'P') || (c >= 'a' && c <= 'p'));
        QCOMPARE(TSUtils::Unscramble(scrambled), all);

        // The QString overloads round-trip characters outside Latin-1, such as €.
        const QString text = QStringLiteral("pässwörd €1");
        QCOMPARE(TSUtils::Unscramble(TSUtils::Scramble(text)), text);
        // Empty text scrambles to empty output.
        QVERIFY(TSUtils::Scramble(QString()).isEmpty());
        // Single-byte text stored by older versions comes back byte for byte.
        QCOMPARE(TSUtils::Unscramble(QString::fromLatin1(TSUtils::Scramble(QByteArray("caf\xe9")))),
                 QString::fromLatin1("caf\xe9"));
    }

    void unscrambleDamaged()
    {
        // A trailing odd character is ignored; foreign characters still decode.
        QCOMPARE(TSUtils::Unscramble(QByteArray("AgAgAgX")), QByteArray("abc"));
        // A single letter is an odd remainder on its own, so nothing decodes.
        QCOMPARE(TSUtils::Unscramble(QByteArray("A")), QByteArray());
        // Letters outside A to P still give one byte per pair, so zz!! gives 2 bytes.
        QCOMPARE(TSUtils::Unscramble(QByteArray("zz!!")).size(), 2);
    }

    // ParseMultipartSubject finds a (part/count) or [part/count] marker, returns both numbers, and
    // removes the marker from the subject in place. Without a marker it gives 0 and 0.
    void parseMultipartSubject_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("cleaned");
        // Only the marker is removed, so the blanks on both sides remain.
        QTest::newRow("brackets") << "pic [2/7] x.jpg" << 2 << 7 << "pic  x.jpg";
        QTest::newRow("parentheses") << "file (03/15).rar" << 3 << 15 << "file .rar";
        QTest::newRow("letters") << "holiday (abc) x" << 0 << 0 << "holiday (abc) x";
        // With two markers the later one wins, and both are removed.
        QTest::newRow("later marker wins") << "a (1/2) b (3/4)" << 3 << 4 << "a  b ";
        // A marker right after another is not read. The first one gives 1/2, and (3/4) stays in
        // the text.
        QTest::newRow("adjacent marker skipped") << "(1/2)(3/4)" << 1 << 2 << "(3/4)";
        // A marker at the end still counts without its closing parenthesis.
        QTest::newRow("marker at end unclosed") << "x (1/2" << 1 << 2 << "x ";
        // A part without a count gives 5 and 0 and leaves the text alone.
        QTest::newRow("no count") << "x (5/)" << 5 << 0 << "x (5/)";
        QTest::newRow("no part") << "x (/5)" << 0 << 0 << "x (/5)";
        QTest::newRow("no slash") << "x (12)" << 0 << 0 << "x (12)";
        // A number beyond the qint32 range gives 0 and 0 and leaves the text.
        QTest::newRow("too large") << "x (99999999999/2)" << 0 << 0 << "x (99999999999/2)";
        // A bracket group that is not a marker comes back in parentheses.
        QTest::newRow("bracket text kept as parentheses") << "a [b] c" << 0 << 0 << "a (b) c";
        QTest::newRow("empty") << "" << 0 << 0 << "";
    }
    void parseMultipartSubject()
    {
        QFETCH(QString, subject);
        QFETCH(int, part);
        QFETCH(int, count);
        QFETCH(QString, cleaned);
        // The starting values of -1 show that both outputs are written even when no marker is
        // found, since those rows expect 0.
        qint32 gotPart = -1;
        qint32 gotCount = -1;
        TSUtils::ParseMultipartSubject(subject, gotPart, gotCount);
        QCOMPARE(gotPart, part);
        QCOMPARE(gotCount, count);
        QCOMPARE(subject, cleaned);
    }

    // MatchWildcard(pattern, text): * matches any run of characters, including none, and case is
    // ignored.
    void matchWildcard_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("inner") << "*abc*" << "xabcx" << true;
        QTest::newRow("ends with") << "*a" << "aba" << true;
        QTest::newRow("does not end with") << "*a" << "ab" << false;
        // a*a needs two a's, because the start and end parts cannot share the single a.
        QTest::newRow("segments overlap") << "a*a" << "a" << false;
        QTest::newRow("empty pattern empty text") << "" << "" << true;
        // An empty pattern matches only empty text.
        QTest::newRow("empty pattern text") << "" << "x" << false;
        QTest::newRow("no star ignores case") << "ABC" << "abc" << true;
        QTest::newRow("no star differs") << "abc" << "abcd" << false;
        QTest::newRow("in order") << "a*b*c" << "aXbYc" << true;
        QTest::newRow("out of order") << "a*b*c" << "aXcYb" << false;
        // Without a leading *, the text must start with the first part.
        QTest::newRow("start required") << "b*" << "ab" << false;
        QTest::newRow("star only") << "*" << "" << true;
        // Two stars in a row act as one.
        QTest::newRow("double star") << "a**b" << "ab" << true;
        // HTTP matches http, and each * spans a host part or a path.
        QTest::newRow("address") << "http://*.ads.*/*" << "HTTP://x.ads.com/banner.gif" << true;
    }
    void matchWildcard()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(TSUtils::MatchWildcard(pattern, text), matches);
    }

    // Lines from outside lose blanks and control characters at both ends,
    // not inside, and not the other kinds of space.
    void trimControls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("both ends") << " \t\r\nalt.test\x01\x1f " << "alt.test";
        QTest::newRow("inside kept") << "a b\tc" << "a b\tc";
        QTest::newRow("only controls") << "\x01 \x02" << "";
        QTest::newRow("empty") << "" << "";
        // U+00A0 stays, although QChar::isSpace counts it as a space.
        QTest::newRow("no-break space kept") << QString(QChar(0xA0)) + "x" << QString(QChar(0xA0)) + "x";
    }
    void trimControls()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(TSUtils::TrimControls(text), trimmed);
    }

    // MatchMask(text, mask): [A-C] matches one character in the range, ? matches any one
    // character, and the whole text must match. Case is ignored, as bx against [A-C]X shows.
    void matchMask_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("matches");
        QTest::newRow("range") << "bx" << "[A-C]X" << true;
        QTest::newRow("text longer") << "bxy" << "[A-C]X" << false;
        QTest::newRow("out of range") << "dx" << "[A-C]X" << false;
        QTest::newRow("two ranges") << "r01" << "R[0-9][0-9]" << true;
        QTest::newRow("any one") << "exe" << "E?E" << true;
        QTest::newRow("text shorter") << "ex" << "E?E" << false;
        // A [ with no ] is an ordinary character.
        QTest::newRow("incomplete range literal") << "[a" << "[A" << true;
        QTest::newRow("incomplete range mismatch") << "a" << "[A" << false;
        QTest::newRow("plain") << "zip" << "ZIP" << true;
        // An empty mask matches only empty text.
        QTest::newRow("empty mask") << "" << "" << true;
        QTest::newRow("empty mask text") << "a" << "" << false;
    }
    void matchMask()
    {
        QFETCH(QString, text);
        QFETCH(QString, mask);
        QFETCH(bool, matches);
        QCOMPARE(TSUtils::MatchMask(text, mask), matches);
    }

    // Seconds are always two digits. Minutes are added from 60 s and hours from 3600 s. A day
    // count adds "Nd " before unpadded hours.
    void formatLength_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0 << "00s";
        QTest::newRow("seconds") << 5 << "05s";
        QTest::newRow("minutes") << 61 << "01m01s";
        QTest::newRow("hour") << 3600 << "1h00m00s";
        QTest::newRow("hours") << 3661 << "1h01m01s";
        QTest::newRow("day") << 86400 << "1d 0h00m00s";
        QTest::newRow("days") << 90061 << "1d 1h01m01s";
        // 2147483647 s is 24855 days of 86400 s (2147472000), plus 11647 s, which is 3 h, 14 min
        // and 7 s.
        QTest::newRow("largest") << 2147483647 << "24855d 3h14m07s";
        // A negative length formats as zero.
        QTest::newRow("negative") << -5 << "00s";
    }
    void formatLength()
    {
        QFETCH(int, seconds);
        QFETCH(QString, expected);
        QCOMPARE(TSUtils::FormatLength(seconds), expected);
    }

    void ellipsis_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("expected");
        // Ellipsis keeps maxLength characters and appends "...". A text that fits stays unchanged.
        // Zero or a negative length keeps nothing but the dots.
        QTest::newRow("cut") << "abcdef" << 3 << "abc...";
        QTest::newRow("fits exactly") << "abc" << 3 << "abc";
        QTest::newRow("short") << "abc" << 5 << "abc";
        QTest::newRow("zero") << "abc" << 0 << "...";
        QTest::newRow("negative") << "abc" << -1 << "...";
    }
    void ellipsis()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(QString, expected);
        QCOMPARE(TSUtils::Ellipsis(text, maxLength), expected);
    }

    // Indexes 0 to 5 have names, and anything outside that range gives an empty string.
    void priorityNames()
    {
        const QStringList names = {"Undefined", "Idle", "Below Normal", "Normal", "Above Normal", "Top Most"};
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(TSUtils::GetPriorityName(i), names.at(i));
        QVERIFY(TSUtils::GetPriorityName(-1).isEmpty());
        QVERIFY(TSUtils::GetPriorityName(6).isEmpty());
    }

    // RelativePath(from, to) gives the path from the folder of the file from to the file to.
    void relativePath_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expected");
        // The common part is /s/. One step up out of dir, then img/a.gif.
        QTest::newRow("sibling folder") << "/s/dir/page.htm" << "/s/img/a.gif" << "../img/a.gif";
        QTest::newRow("same folder") << "/s/a.htm" << "/s/b.htm" << "b.htm";
        QTest::newRow("same file") << "/s/a.htm" << "/s/a.htm" << "a.htm";
        QTest::newRow("two up") << "/s/a/b/c.htm" << "/s/x.htm" << "../../x.htm";
        QTest::newRow("two down") << "/s/x.htm" << "/s/a/b/c.htm" << "a/b/c.htm";
        // abc and abd share "ab", but only whole folder names count as common.
        QTest::newRow("common name start") << "/s/abc/x.htm" << "/s/abd/y.htm" << "../abd/y.htm";
        // Folder names differing only in case are different folders here.
        QTest::newRow("case differs") << "/s/Foo/x.htm" << "/s/foo/y.htm" << "../foo/y.htm";
        // Backslashes are accepted in the input, and the result uses forward slashes.
        QTest::newRow("backslashes") << "C:\\s\\d\\p.htm" << "C:\\s\\i\\a.gif" << "../i/a.gif";
        // An empty from starts at the root, so the leading slash of to is dropped.
        QTest::newRow("empty from") << "" << "/s/a.htm" << "s/a.htm";
    }
    void relativePath()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, expected);
        QCOMPARE(TSUtils::RelativePath(from, to), expected);
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
