/*
 * Checks the records and helpers that plug-ins share with the host: exact sizes and field offsets,
 * the 255-byte UTF-8 cut of TShortText, int32 clamping, scheme extraction from URLs, and
 * TDownloadFacts::PartsOf, which turns a size and missing ranges into the parts a properties
 * window lists.
 */
#include "contract/downloadproperties.h"
#include "contract/notifier.h"
#include "contract/pluginprotocol.h"
#include "contract/records.h"
#include "contract/shorttext.h"

#include <QTest>

#include <cstddef>

namespace QTest {
// With this specialization a failed QCOMPARE of parts prints them as "from-to on disk" or "from-to
// missing"; QTest frees the string that qstrdup allocates.
template <>
char *toString(const TDownloadFacts::Part &part)
{
    return qstrdup(QStringLiteral("%1-%2 %3").arg(part.From).arg(part.To).arg(part.Received ? "on disk" : "missing").toUtf8());
}
} // namespace QTest

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    // The layouts are shared with separately built libraries; a change in
    // any offset silently garbles what a plug-in reads.
    void layouts()
    {
        // The offsets below are exact byte positions that plug-ins read, so any padding or
        // reordering fails here.
        QCOMPARE(sizeof(TShortText), size_t(256));
        QCOMPARE(sizeof(TProjectInfo), size_t(1060));
        QCOMPARE(offsetof(TProjectInfo, Status), size_t(524));
        QCOMPARE(offsetof(TProjectInfo, CurrentSize), size_t(528));
        QCOMPARE(offsetof(TProjectInfo, Project), size_t(544));
        QCOMPARE(offsetof(TProjectInfo, Password), size_t(804));
        QCOMPARE(sizeof(THistoryInfo), size_t(1812));
        QCOMPARE(offsetof(THistoryInfo, Date), size_t(512));
        QCOMPARE(offsetof(THistoryInfo, Size), size_t(520));
        QCOMPARE(offsetof(THistoryInfo, Url), size_t(524));
        QCOMPARE(offsetof(THistoryInfo, AverageSpeed), size_t(1808));
    }

    void shortTextCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");

        const QString a254(254, QLatin1Char('a'));
        QTest::newRow("empty") << QString() << 0;
        // "héllo" has five characters but takes 6 bytes, because é takes two bytes in UTF-8.
        QTest::newRow("fits") << QStringLiteral("héllo") << 6;
        QTest::newRow("exactly 255") << QString(255, QLatin1Char('x')) << 255;
        QTest::newRow("ascii cut") << QString(300, QLatin1Char('x')) << 255;
        // 254 + a two-byte "é" would end at 256: the whole character goes.
        QTest::newRow("two-byte across") << a254 + QStringLiteral("é") << 254;
        // 253 + three-byte "€" ends at 256.
        QTest::newRow("three-byte across") << QString(253, QLatin1Char('a')) + QStringLiteral("€") << 253;
        // 252 + three-byte "€" ends exactly at 255 and stays.
        QTest::newRow("three-byte at end") << QString(252, QLatin1Char('a')) + QStringLiteral("€z") << 255;
        // 254 + a four-byte character (a surrogate pair in UTF-16).
        QTest::newRow("four-byte across") << a254 + QString::fromUtf8("\xF0\x9F\x98\x80") << 254;
        // 200 × é is 400 bytes; 127 whole characters take 254 bytes, and the 128th would end at
        // 256, so it goes.
        QTest::newRow("all multi-byte") << QString(200, QChar(0x00E9)) << 254;
    }

    void shortTextCut()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);

        const TShortText s(text);
        QCOMPARE(int(s.Length), bytes);
        // What is kept decodes to a prefix of the original, without a
        // replacement character from a split sequence.
        const QString back = s.toString();
        QCOMPARE(text.left(back.size()), back);
        QVERIFY(!back.contains(QChar::ReplacementCharacter));
        // The kept bytes must be exactly the leading bytes of the original's UTF-8.
        QCOMPARE(s.toUtf8(), text.toUtf8().left(bytes));
    }

    void clamping()
    {
        QCOMPARE(clampToInt32(5), 5);
        // Values outside the int32 range saturate at the nearest limit instead of wrapping.
        QCOMPARE(clampToInt32(Q_INT64_C(5000000000)), std::numeric_limits<qint32>::max());
        QCOMPARE(clampToInt32(Q_INT64_C(-5000000000)), std::numeric_limits<qint32>::min());
    }

    void scheme_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("scheme");
        // The scheme comes back lowercased, with blanks trimmed. It needs "://", and only the
        // first one counts.
        QTest::newRow("plain") << "http://host/a" << "http";
        QTest::newRow("upper") << "HTTPS://host/" << "https";
        QTest::newRow("blanks") << "  Ftp ://host/" << "ftp";
        QTest::newRow("none") << "host/path" << "";
        QTest::newRow("colon only") << "mailto:a@b" << "";
        QTest::newRow("first marker") << "news://a/http://b" << "news";
    }

    void scheme()
    {
        QFETCH(QString, url);
        QFETCH(QString, scheme);
        QCOMPARE(urlScheme(url), scheme);
    }

    // The parts a properties window lists: what is on disk and what is
    // missing, from a size and the missing ranges a download keeps.
    void partsOfAFile_data()
    {
        using Part = TDownloadFacts::Part;
        using Ranges = QList<QPair<qint64, qint64>>;
        // The missing ranges are (start, length) pairs, and a length of -1 runs to the end. An
        // unknown size (-1) gives no parts at all.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<Ranges>("missing");
        QTest::addColumn<QList<Part>>("parts");
        QTest::newRow("whole") << qint64(100) << Ranges() << QList<Part>{{0, 99, true}};
        QTest::newRow("size unknown") << qint64(-1) << Ranges{{0, -1}} << QList<Part>();
        QTest::newRow("nothing yet") << qint64(100) << Ranges{{0, -1}} << QList<Part>{{0, 99, false}};
        // Holes given out of order come back sorted: (60, 10) covers 60..69 and (20, 10) covers
        // 20..29.
        QTest::newRow("holes between parts")
            << qint64(100) << Ranges{{60, 10}, {20, 10}}
            << QList<Part>{{0, 19, true}, {20, 29, false}, {30, 59, true}, {60, 69, false}, {70, 99, true}};
        // 10..29 overlaps 25..34, which touches 35..39, so all three merge into the single hole
        // 10..39.
        QTest::newRow("overlapping and touching holes are one")
            << qint64(100) << Ranges{{10, 20}, {25, 10}, {35, 5}} << QList<Part>{{0, 9, true}, {10, 39, false}, {40, 99, true}};
        // (90, 50) is clipped to 99, and (200, 5) lies wholly past the size, so it is dropped.
        QTest::newRow("a hole past the end stops at it")
            << qint64(100) << Ranges{{90, 50}, {200, 5}} << QList<Part>{{0, 89, true}, {90, 99, false}};
        // A zero-length hole changes nothing.
        QTest::newRow("empty hole") << qint64(100) << Ranges{{40, 0}} << QList<Part>{{0, 99, true}};
    }
    void partsOfAFile()
    {
        QFETCH(qint64, size);
        using Ranges = QList<QPair<qint64, qint64>>;
        QFETCH(Ranges, missing);
        using Parts = QList<TDownloadFacts::Part>;
        QFETCH(Parts, parts);
        QCOMPARE(TDownloadFacts::PartsOf(size, missing), parts);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
