// The group-list search shared by the new-job wizard and the news explorer.

#include "base/grouplistsearch.h"
#include "base/xmldocument.h"

#include "tests/common/grouplistfile.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Collects only the names, so rows compare as a QStringList and a failed QCOMPARE prints readable
// group names.
QStringList names(const QList<GroupListEntry> &groups)
{
    QStringList list;
    for (const GroupListEntry &g : groups)
        list << g.Name;
    return list;
}

// The buffer reads the by-value copy of data, which lives until the function returns. The result
// is search.Groups as run() left it, so the caller can still query the same object afterwards.
QList<GroupListEntry> searchBytes(QByteArray data, GroupListSearch &search)
{
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    search.run(buffer);
    return search.Groups;
}

} // namespace

class TestGroupListSearch : public QObject
{
    Q_OBJECT

private slots:
    // The rows mark the bounds. Low filtering drops 199 and keeps 200. High filtering drops 10001
    // and keeps 10000. With both filters on, only 200 and 10000 survive.
    void trafficFilters_data()
    {
        QTest::addColumn<bool>("low");
        QTest::addColumn<bool>("high");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << false << false << QStringList{"g199", "g200", "g10000", "g10001"};
        QTest::newRow("low") << true << false << QStringList{"g200", "g10000", "g10001"};
        QTest::newRow("high") << false << true << QStringList{"g199", "g200", "g10000"};
        QTest::newRow("both") << true << true << QStringList{"g200", "g10000"};
    }
    void trafficFilters()
    {
        QFETCH(bool, low);
        QFETCH(bool, high);
        QFETCH(QStringList, expected);
        GroupListSearch search;
        search.FilterLowTraffic = low;
        search.FilterHighTraffic = high;
        // Each count sits right at a bound or one past it, so both sides of each filter are
        // tested.
        const QByteArray data =
            groupListBytes({{"g199", 199}, {"g200", 200}, {"g10000", 10000}, {"g10001", 10001}});
        QCOMPARE(names(searchBytes(data, search)), expected);
    }

    // The limit is tested before each record: exactly MaxRows are kept even
    // when more would match, and the records after are not read.
    void limitOfRows()
    {
        QByteArray data;
        // Writes MaxRows + 5 records, alt.g0 upward, each with its index as count. Every record
        // matches the default search, so the limit is what stops it.
        for (int i = 0; i < GroupListSearch::MaxRows + 5; ++i)
            data += groupListRecord(QStringLiteral("alt.g%1").arg(i), i);
        GroupListSearch search;
        QList<qint64> positions;
        // Keeps every reported position. Returning position <= size lets the search go on for
        // every sane report.
        search.Progress = [&](qint64 position, qint64 size) {
            positions << position;
            return position <= size;
        };
        QCOMPARE(searchBytes(data, search).size(), GroupListSearch::MaxRows);
        QVERIFY(search.LimitReached());
        // A last kept name of alt.g999 means records alt.g0 to alt.g999 were kept, in file order.
        QCOMPARE(search.Groups.last().Name, QStringLiteral("alt.g999"));
        // The bar ends where the reading stopped, before the last records.
        QVERIFY(positions.last() < data.size());
        // Caps the number of progress reports at 1001, so the unread records past the limit add no
        // reports of their own.
        QVERIFY(positions.size() <= 1001);

        GroupListSearch fewer;
        // Only names ending in 7 match. Among alt.g0 to alt.g1004 those are 7, 17 … 997, which is
        // 100 names, since 1007 is past the end. The limit is never reached.
        fewer.Matches = [](const QString &name) { return name.endsWith(QLatin1Char('7')); };
        QCOMPARE(searchBytes(data, fewer).size(), 100);
        QVERIFY(!fewer.LimitReached());
    }

    // A cut last record and a name test; the progress can stop the search.
    void truncatedAndStopped()
    {
        QByteArray data = groupListBytes({{"alt.binaries.sounds.mp3", 5}, {"comp.os", 7}, {"alt.mp3.talk", 9}});
        // Dropping 3 bytes cuts the last record, alt.mp3.talk. It must not appear, although its
        // name would match.
        data.chop(3);
        GroupListSearch search;
        search.Matches = [](const QString &name) { return name.contains(QLatin1String("mp3")); };
        // Only the whole mp3 record survives, and it keeps its count of 5.
        QCOMPARE(searchBytes(data, search), (QList<GroupListEntry>{{"alt.binaries.sounds.mp3", 5}}));

        const QByteArray many = groupListBytes({{"a", 1}, {"b", 2}});
        GroupListSearch stopped;
        // The expected {"a"} shows that progress is first asked after a record is taken, and that
        // false stops the search before the next one.
        stopped.Progress = [](qint64, qint64) { return false; };
        QCOMPARE(names(searchBytes(many, stopped)), QStringList{"a"});

        GroupListSearch missing;
        // A file that cannot be opened is reported as false.
        QVERIFY(!missing.runFile(QStringLiteral("/nonexistent/list.grp")));
    }

    void hostFile()
    {
        // Two hosts named News and one named news, so both the order and the case of names are
        // tested.
        const QByteArray xml = "<NntpHosts><Host Name=\"News\" File=\"/a.grp\"/><Host Name=\"news\" File=\"/b.grp\"/>"
                               "<Host Name=\"News\" File=\"/c.grp\"/></NntpHosts>";
        // The last child of exactly that name wins.
        QCOMPARE(GroupListSearch::hostFile(xml, QStringLiteral("News")), QStringLiteral("/c.grp"));
        // The name match is case-sensitive: news finds only /b.grp.
        QCOMPARE(GroupListSearch::hostFile(xml, QStringLiteral("news")), QStringLiteral("/b.grp"));
        // An unknown host and unparsable XML both give a null QString rather than an error.
        QCOMPARE(GroupListSearch::hostFile(xml, QStringLiteral("Other")), QString());
        QCOMPARE(GroupListSearch::hostFile(QByteArray("<broken"), QStringLiteral("News")), QString());
    }

    void locateFile()
    {
        // configured stands for the path written in the settings, which holds no file. spool holds
        // the real news.grp.
        QTemporaryDir configured;
        QTemporaryDir spool;
        const QString inSpool = QDir(spool.path()).filePath(QStringLiteral("news.grp"));
        QVERIFY(writeGroupList(inSpool, groupListRecord(QStringLiteral("a"), 1)));
        // Configured elsewhere, found by its name in the spool folder, with
        // either separator.
        QCOMPARE(GroupListSearch::locateFile(configured.filePath(QStringLiteral("news.grp")), {spool.path()}), inSpool);
        // The backslash path is reduced to its file name, news.grp. The folders are searched in
        // order: configured lacks it and spool has it, so the spool copy is returned.
        QCOMPARE(GroupListSearch::locateFile(QStringLiteral("C:\\lists\\news.grp"), {configured.path(), spool.path()}),
                 inSpool);
        // A file that exists where it was configured is returned unchanged, even with no folders
        // to search.
        QCOMPARE(GroupListSearch::locateFile(inSpool, {}), inSpool);
        QCOMPARE(GroupListSearch::locateFile(QStringLiteral("/x/other.grp"), {spool.path()}), QString());
        // A path ending in .. has no file name to search for and gives an empty result, as does an
        // empty path below.
        QCOMPARE(GroupListSearch::locateFile(QStringLiteral("/x/.."), {spool.path()}), QString());
        QCOMPARE(GroupListSearch::locateFile(QString(), {spool.path()}), QString());
    }
};

QTEST_GUILESS_MAIN(TestGroupListSearch)
#include "tst_grouplistsearch.moc"
