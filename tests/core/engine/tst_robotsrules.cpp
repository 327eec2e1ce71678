/*
 * Checks RobotsRules. Parse turns robots text into the rules for one agent name, Allows decides
 * whether an address may be fetched, Matches compares a single pattern with a path, and AddToHost
 * and FromHost keep rules in a project's Host element. A data-driven table covers group choice,
 * field syntax, wildcards, the longest-match rule and percent escapes, and every row is checked
 * again after the rules are stored and read back. Further tests cover stored filters, a full save
 * and reload of a project file, and a pattern with a very large number of stars.
 */
#include "core/engine/robotsrules.h"
#include "base/xmldocument.h"

#include <QTest>

class TestRobotsRules : public QObject
{
    Q_OBJECT

private slots:
    void rules_data()
    {
        QTest::addColumn<QByteArray>("robots");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");

        // Both groups that name the agent apply together, one of them written in lower case with a
        // version suffix, and the * group is then ignored.
        const QByteArray groups = "User-agent: *\nDisallow: /all/\n\n"
                                  "User-agent: OtherBot\nUser-agent: sivano/2.0\nDisallow: /ours/\n\n"
                                  "User-agent: Sivano\nDisallow: /also-ours/\n";
        QTest::newRow("our groups, not *") << groups << "http://h/all/x" << true;
        QTest::newRow("first of our groups") << groups << "http://h/ours/x" << false;
        QTest::newRow("second of our groups") << groups << "http://h/also-ours/x" << false;
        // The * group is used only when no group names the agent; a group for another agent alone
        // blocks nothing, and a rule before any User-agent line belongs to no group.
        QTest::newRow("* when none names us") << QByteArray("User-agent: Other\nDisallow: /\nUser-agent: *\nDisallow: /a\n")
                                              << "http://h/a/b" << false;
        QTest::newRow("no group for us") << QByteArray("User-agent: Other\nDisallow: /\n") << "http://h/a" << true;
        QTest::newRow("rule before any agent") << QByteArray("Disallow: /\nUser-agent: *\nDisallow: /x\n")
                                               << "http://h/a" << true;
        // Field names match in any case, and CRLF endings, spaces around the colon and # comments
        // are all accepted.
        QTest::newRow("field names in any case") << QByteArray("USER-AGENT: *\r\nDISALLOW: /a\r\n") << "http://h/a" << false;
        QTest::newRow("comment and blanks") << QByteArray("  User-agent : * # all\n Disallow :  /a  # no\n")
                                            << "http://h/a" << false;
        // A rule is a case-sensitive prefix of the path from its start: /fish blocks
        // /fish.html?id=1, so the query is part of what is matched, but it does not block
        // /Fish.html or /a/fish.
        QTest::newRow("prefix") << QByteArray("User-agent: *\nDisallow: /fish\n") << "http://h/fish.html?id=1" << false;
        QTest::newRow("prefix only") << QByteArray("User-agent: *\nDisallow: /fish\n") << "http://h/Fish.html" << true;
        QTest::newRow("inside the path") << QByteArray("User-agent: *\nDisallow: /fish\n") << "http://h/a/fish" << true;
        QTest::newRow("star") << QByteArray("User-agent: *\nDisallow: /*.php\n") << "http://h/a/b.php?x" << false;
        QTest::newRow("dollar") << QByteArray("User-agent: *\nDisallow: /*.gif$\n") << "http://h/a.gif" << false;
        QTest::newRow("dollar is the end") << QByteArray("User-agent: *\nDisallow: /*.gif$\n") << "http://h/a.gif?s=1" << true;
        QTest::newRow("query") << QByteArray("User-agent: *\nDisallow: /*?sort=\n") << "http://h/list?sort=up" << false;
        // An address with no path is tested as /, and a #fragment is left out before matching.
        QTest::newRow("no path") << QByteArray("User-agent: *\nDisallow: /$\n") << "http://h" << false;
        QTest::newRow("fragment left out") << QByteArray("User-agent: *\nDisallow: /a$\n") << "http://h/a#top" << false;
        // The longest matching rule decides: /a/b beats /a/ in both directions, and at equal
        // length Allow wins. Length is counted after decoding, so /%61b counts as /ab, 3
        // characters against the 4 of /abc, and the Disallow decides. An empty Disallow blocks
        // nothing, and a rule without a leading slash gets one.
        QTest::newRow("longest wins: allow") << QByteArray("User-agent: *\nDisallow: /a/\nAllow: /a/b\n")
                                             << "http://h/a/b.html" << true;
        QTest::newRow("longest wins: disallow") << QByteArray("User-agent: *\nAllow: /a/\nDisallow: /a/b\n")
                                                << "http://h/a/b.html" << false;
        QTest::newRow("tie: allow wins") << QByteArray("User-agent: *\nDisallow: /a\nAllow: /a\n") << "http://h/a" << true;
        QTest::newRow("empty disallow") << QByteArray("User-agent: *\nDisallow:\n") << "http://h/a" << true;
        QTest::newRow("missing slash") << QByteArray("User-agent: *\nDisallow: private\n") << "http://h/private/x" << false;
        // Paths that are spelled differently but name the same resource.
        const QByteArray tilde = "User-agent: *\nDisallow: /%7Eprivate\n";
        // Escapes of characters that need none, such as %7E and %61, are decoded on both sides
        // with hex digits in any case, so escaped and plain spellings match each other.
        QTest::newRow("escaped rule, plain path") << tilde << "http://h/~private/a" << false;
        QTest::newRow("escaped rule, lower-case escape") << tilde << "http://h/%7eprivate/a" << false;
        QTest::newRow("escaped rule, same escape") << tilde << "http://h/%7Eprivate/a" << false;
        QTest::newRow("escaped rule, other path") << tilde << "http://h/~public/a" << true;
        QTest::newRow("plain rule, escaped path") << QByteArray("User-agent: *\nDisallow: /~joe/\n")
                                                  << "http://h/%7ejoe/x" << false;
        QTest::newRow("escaped letters") << QByteArray("User-agent: *\nDisallow: /%61dmin\n") << "http://h/admin"
                                         << false;
        // %2F and %2A stay escaped, so they never become a slash or a wildcard; each matches only
        // its own escape, in either hex case.
        QTest::newRow("escaped slash stays escaped") << QByteArray("User-agent: *\nDisallow: /a%2Fb\n")
                                                     << "http://h/a/b" << true;
        QTest::newRow("escape's hex digits in any case") << QByteArray("User-agent: *\nDisallow: /a%2fb\n")
                                                         << "http://h/a%2Fb" << false;
        QTest::newRow("escaped star is a star") << QByteArray("User-agent: *\nDisallow: /a%2Ab\n")
                                                << "http://h/axb" << true;
        QTest::newRow("escaped star matches its escape") << QByteArray("User-agent: *\nDisallow: /a%2Ab\n")
                                                         << "http://h/a%2ab" << false;
        // Characters beyond ASCII match their UTF-8 percent escapes, whichever side is written
        // plain.
        QTest::newRow("beyond ASCII, rule plain") << QByteArray("User-agent: *\nDisallow: /foo/bar/\xe3\x83\x84\n")
                                                  << "http://h/foo/bar/%E3%83%84" << false;
        QTest::newRow("beyond ASCII, path plain") << QByteArray("User-agent: *\nDisallow: /foo/bar/%e3%83%84\n")
                                                  << QString::fromUtf8("http://h/foo/bar/\xe3\x83\x84") << false;
        // A % not followed by two hex digits stays ordinary text, so /100% blocks /100%/x while
        // /%zz leaves /zz open.
        QTest::newRow("broken escape is text") << QByteArray("User-agent: *\nDisallow: /100%\n") << "http://h/100%/x"
                                               << false;
        QTest::newRow("broken escape, other path") << QByteArray("User-agent: *\nDisallow: /%zz\n") << "http://h/zz"
                                                   << true;
        // The longest rule is counted in what it matches, not in how it is
        // spelled.
        QTest::newRow("longest counted decoded") << QByteArray("User-agent: *\nDisallow: /abc\nAllow: /%61b\n")
                                                 << "http://h/abc" << false;
        // The explicit length 17 keeps these bytes whole, NULs included; they are not robots text,
        // and no rule from them blocks the address.
        QTest::newRow("not robots at all") << QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 17) << "http://h/a" << true;
    }
    void rules()
    {
        QFETCH(QByteArray, robots);
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        // Parse takes the raw bytes and the agent name and returns only the rules that apply to
        // that agent.
        const QList<RobotsRule> rules = RobotsRules::Parse(robots, QStringLiteral("Sivano"));
        QCOMPARE(RobotsRules::Allows(rules, address), allowed);

        // Kept in a project's "Host" element and read back, they decide alike.
        XmlElement host(QStringLiteral("Host"));
        RobotsRules::AddToHost(&host, rules);
        QCOMPARE(RobotsRules::Allows(RobotsRules::FromHost(&host), address), allowed);
    }

    // Filters stored before allow rules existed are disallow rules; an empty
    // one blocks nothing.
    void storedFilters()
    {
        XmlElement host(QStringLiteral("Host"));
        host.addChild(QStringLiteral("Filter"))->setAttribute(QStringLiteral("Value"), QStringLiteral("/dir/secret"));
        host.addChild(QStringLiteral("Filter"))->setAttribute(QStringLiteral("Value"), QString());
        const QList<RobotsRule> rules = RobotsRules::FromHost(&host);
        QVERIFY(!RobotsRules::Allows(rules, QStringLiteral("http://h/dir/secret/a.html")));
        QVERIFY(RobotsRules::Allows(rules, QStringLiteral("http://h/dir/open.html")));
    }

    // The rules are kept in the project file: what a later run reads there
    // decides as the rules read from the site did. A rule with a NUL matches
    // no address; saved, it would come back cut at the NUL.
    void savedInProjectFile()
    {
        // The explicit length 58 keeps the embedded NUL, so Parse sees it together with a
        // control-character rule and an anchored Allow.
        const QByteArray robots("User-agent: *\nDisallow: /a\0b\nDisallow: /tmp/\x01x\nAllow: /c$\n", 58);
        const QList<RobotsRule> rules = RobotsRules::Parse(robots, QStringLiteral("Sivano"));
        XmlDocument project(QStringLiteral("Project"));
        RobotsRules::AddToHost(project.root()->addChild(QStringLiteral("Host")), rules);
        XmlDocument reloaded;
        QVERIFY(reloaded.loadFromData(project.saveToData()));
        const QList<RobotsRule> back = RobotsRules::FromHost(reloaded.root()->child(QStringLiteral("Host")));
        // The same number of rules must come back, and each sample address must get the same
        // decision before and after the reload.
        QCOMPARE(back.size(), rules.size());
        for (const QString &address : {QStringLiteral("http://h/a/x"), QStringLiteral("http://h/tmp/\x01x"),
                                      QStringLiteral("http://h/c")}) {
            QCOMPARE(RobotsRules::Allows(back, address), RobotsRules::Allows(rules, address));
        }
        // /a/x stays allowed after the reload, so the rule holding the NUL did not come back as a
        // plain /a prefix.
        QVERIFY(RobotsRules::Allows(back, QStringLiteral("http://h/a/x")));
    }

    // A pattern of many stars against a long path ends at once.
    void hostilePattern()
    {
        // 100000 stars followed by 2000 a's and a b, against a path of 3000 a's: the path has no
        // b, so there is no match, and the test expects that answer at once.
        const QString pattern = QLatin1Char('/') + QString(100000, QLatin1Char('*')) + QString(2000, QLatin1Char('a'))
                                + QLatin1Char('b');
        const QString path = QLatin1Char('/') + QString(3000, QLatin1Char('a'));
        QVERIFY(!RobotsRules::Matches(pattern, path));
        // The anchored pattern matches because the path ends in a.
        QVERIFY(RobotsRules::Matches(QStringLiteral("/*a*a*a$"), path));
    }
};

// No application object is created; these tests use only parsing, matching and XML elements.
QTEST_APPLESS_MAIN(TestRobotsRules)
#include "tst_robotsrules.moc"
