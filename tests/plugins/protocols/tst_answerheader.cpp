/*
 * Checks that CurlAnswerHeader::parse sorts one raw header line into a kind and pulls out its
 * range figures or its cookie, and that keepCookie keeps a bounded list of distinct cookies. The
 * data rows feed lines(), which parses each line and compares all four fields. In these rows, -1
 * marks a figure the line does not give, -2 a range start that could not be read, and an empty
 * cookie one that was refused. keptCookies makes its calls on one list in order, so each check
 * depends on the ones before it.
 */
#include "answerheader.h"
#include "engine.h"

#include <QTest>

// Header lines as libcurl hands them over, one by one with their line end.
class TestAnswerHeader : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("cookie");

        // The kinds are held as plain ints so that they fit the int data column and compare with
        // int(header.kind).
        const int other = CurlAnswerHeader::Other;
        const int range = CurlAnswerHeader::ContentRange;
        const int cookie = CurlAnswerHeader::SetCookie;
        QTest::newRow("status") << QByteArray("HTTP/1.1 206 Partial Content\r\n")
                                << int(CurlAnswerHeader::StatusLine) << qint64(-1) << qint64(-1) << QString();
        QTest::newRow("range") << QByteArray("Content-Range: bytes 100-199/1000\r\n") << range << qint64(100)
                               << qint64(1000) << QString();
        QTest::newRow("range, size unknown") << QByteArray("content-range: bytes 5-9/*\r\n") << range << qint64(5)
                                             << qint64(-1) << QString();
        QTest::newRow("range unreadable") << QByteArray("Content-Range: bytes */1000\r\n") << range << qint64(-2)
                                          << qint64(1000) << QString();
        QTest::newRow("cookie") << QByteArray("Set-Cookie: id=a3fWa; Path=/; HttpOnly\r\n") << cookie << qint64(-1)
                                << qint64(-1) << QStringLiteral("id=a3fWa");
        // The expected value loses the spaces around it but keeps the one around the equals sign,
        // and the two UTF-8 bytes after "caf" must come out as a single character.
        QTest::newRow("cookie in UTF-8") << QByteArray("set-cookie:  name = caf\xc3\xa9 \r\n") << cookie << qint64(-1)
                                         << qint64(-1) << QStringLiteral("name = caf\u00e9");
        // What the cookie goes back in is one request header line.
        QTest::newRow("cookie with CR") << QByteArray("Set-Cookie: a=b\rX-Injected: 1\r\n") << cookie << qint64(-1)
                                        << qint64(-1) << QString();
        // The size is passed explicitly so that the bytes after the embedded NUL stay in the line
        // instead of ending it there.
        QTest::newRow("cookie with NUL") << QByteArray("Set-Cookie: a=b\0c\r\n", 20) << cookie << qint64(-1)
                                         << qint64(-1) << QString();
        QTest::newRow("cookie with tab") << QByteArray("Set-Cookie: a=b\tc\r\n") << cookie << qint64(-1) << qint64(-1)
                                         << QString();
        // The value alone is kCurlMaxCookieSize bytes, and the name comes on top, so the cookie is
        // longer than that constant and is refused.
        QTest::newRow("cookie too large")
            << QByteArray("Set-Cookie: big=" + QByteArray(kCurlMaxCookieSize, 'x') + "\r\n") << cookie << qint64(-1)
            << qint64(-1) << QString();
        // A line whose name is empty is neither a range nor a cookie, so it comes out as Other.
        QTest::newRow("no name") << QByteArray(": value\r\n") << other << qint64(-1) << qint64(-1) << QString();
    }
    void lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        QFETCH(qint64, start);
        QFETCH(qint64, total);
        QFETCH(QString, cookie);
        // Every row is parsed on its own, so no row depends on another.
        const CurlAnswerHeader header = CurlAnswerHeader::parse(line);
        QCOMPARE(int(header.kind), kind);
        QCOMPARE(header.rangeStart, start);
        QCOMPARE(header.rangeTotal, total);
        QCOMPARE(header.cookie, cookie);
    }

    void keptCookies()
    {
        QStringList cookies;
        // Adding the same cookie again returns false, and an empty one is refused.
        QVERIFY(CurlAnswerHeader::keepCookie(&cookies, QStringLiteral("a=1")));
        QVERIFY(!CurlAnswerHeader::keepCookie(&cookies, QStringLiteral("a=1")));
        QVERIFY(!CurlAnswerHeader::keepCookie(&cookies, QString()));
        QVERIFY(CurlAnswerHeader::keepCookie(&cookies, QStringLiteral("b=2")));
        // A new value for a name already kept takes the old entry's place at the end of the list,
        // which gives {"b=2", "a=3"} below.
        QVERIFY(CurlAnswerHeader::keepCookie(&cookies, QStringLiteral("a=3")));
        QCOMPARE(cookies, QStringList({"b=2", "a=3"}));
        // Adding kCurlMaxCookies more cookies pushes out the oldest entries, b=2 and a=3 among
        // them, so the list ends full with c0=v first.
        for (int i = 0; i < kCurlMaxCookies; ++i)
            CurlAnswerHeader::keepCookie(&cookies, QStringLiteral("c%1=v").arg(i));
        QCOMPARE(cookies.size(), kCurlMaxCookies);
        QCOMPARE(cookies.first(), QStringLiteral("c0=v"));
    }
};

QTEST_APPLESS_MAIN(TestAnswerHeader)
#include "tst_answerheader.moc"
