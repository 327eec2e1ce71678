#include "ftplisting.h"

#include <QTest>

class TestFtpListing : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void yearOfRecentDates();
    void linkTargets();
};

void TestFtpListing::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("date");

    QTest::newRow("unix file") << QByteArray("-rw-r--r--   1 root     root       100000 Dec 14 14:43 a.bin\r\n")
                               << 1 << int(FtpEntry::File) << "a.bin" << qint64(100000) << "2026-12-14T14:43:00Z";
    QTest::newRow("name with spaces")
        << QByteArray("-rw-r--r--   1 ftp ftp 6 Jan  3  2019 name  with spaces.txt")
        << 1 << int(FtpEntry::File) << "name  with spaces.txt" << qint64(6) << "2019-01-03T00:00:00Z";
    QTest::newRow("beyond 4 GiB")
        << QByteArray("-rw-r--r--   1 ftp ftp 10737418240 Mar  1  2020 disk.img")
        << 1 << int(FtpEntry::File) << "disk.img" << qint64(10737418240LL) << "2020-03-01T00:00:00Z";
    QTest::newRow("no group column")
        << QByteArray("-rw-r--r--   1 owner 512 Feb 29  2024 leap.txt")
        << 1 << int(FtpEntry::File) << "leap.txt" << qint64(512) << "2024-02-29T00:00:00Z";
    QTest::newRow("directory") << QByteArray("drwxr-xr-x   2 ftp ftp 4096 Jun  1  2021 sub")
                               << 1 << int(FtpEntry::Directory) << "sub" << qint64(4096) << "2021-06-01T00:00:00Z";
    QTest::newRow("link") << QByteArray("lrwxrwxrwx   1 ftp ftp 3 Jun  1  2021 link -> sub")
                          << 1 << int(FtpEntry::Link) << "link" << qint64(3) << "2021-06-01T00:00:00Z";
    QTest::newRow("dos file") << QByteArray("12-31-99  11:05PM              1234 old.txt")
                              << 1 << int(FtpEntry::File) << "old.txt" << qint64(1234) << "1999-12-31T23:05:00Z";
    QTest::newRow("dos directory") << QByteArray("01-02-2003  09:00AM       <DIR>          Folder")
                                   << 1 << int(FtpEntry::Directory) << "Folder" << qint64(0) << "2003-01-02T09:00:00Z";
    QTest::newRow("dot") << QByteArray("drwxr-xr-x 2 ftp ftp 4096 Jun  1  2021 .") << 0 << 0 << "" << qint64(0) << "";
    QTest::newRow("dot dot") << QByteArray("drwxr-xr-x 2 ftp ftp 4096 Jun  1  2021 ..") << 0 << 0 << "" << qint64(0) << "";
    QTest::newRow("slash in name") << QByteArray("-rw-r--r-- 1 ftp ftp 1 Jun  1  2021 ../../etc/passwd")
                                   << 0 << 0 << "" << qint64(0) << "";
    QTest::newRow("total line") << QByteArray("total 12") << 0 << 0 << "" << qint64(0) << "";
    QTest::newRow("garbage") << QByteArray("\x01\xff garbage \x00 line", 17) << 0 << 0 << "" << qint64(0) << "";
}

void TestFtpListing::lines()
{
    QFETCH(QByteArray, line);
    QFETCH(int, count);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, date);
    const QList<FtpEntry> entries = parseFtpListing(line, QDate(2026, 12, 14));
    QCOMPARE(entries.size(), count);
    if (count == 0)
        return;
    QCOMPARE(int(entries[0].kind), kind);
    QCOMPARE(entries[0].name, name);
    QCOMPARE(entries[0].size, size);
    QCOMPARE(entries[0].date.toString(Qt::ISODate), date);
}

void TestFtpListing::yearOfRecentDates()
{
    // A time instead of a year means the last twelve months.
    const QList<FtpEntry> entries = parseFtpListing(
        "-rw-r--r-- 1 a b 1 Dec 20 10:00 future.txt\n-rw-r--r-- 1 a b 1 Jan  5 10:00 past.txt\n", QDate(2026, 12, 14));
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].date.date(), QDate(2025, 12, 20));
    QCOMPARE(entries[1].date.date(), QDate(2026, 1, 5));
}

void TestFtpListing::linkTargets()
{
    // A walk needs the target to tell a link back up from one going down.
    const QList<FtpEntry> entries = parseFtpListing("lrwxrwxrwx 1 a b 2 Jun  1  2021 up -> ..\n"
                                                    "lrwxrwxrwx 1 a b 9 Jun  1  2021 out -> /etc/host\n"
                                                    "lrwxrwxrwx 1 a b 9 Jun  1  2021 bare\n");
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].name, QStringLiteral("up"));
    QCOMPARE(entries[0].target, QStringLiteral(".."));
    QCOMPARE(entries[1].target, QStringLiteral("/etc/host"));
    QCOMPARE(entries[2].name, QStringLiteral("bare"));
    QVERIFY(entries[2].target.isEmpty());
}

QTEST_APPLESS_MAIN(TestFtpListing)
#include "tst_ftplisting.moc"
