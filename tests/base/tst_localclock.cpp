#include "base/datecodec.h"
#include "base/localclock.h"

#include <QTest>
#include <QThread>

#include <ctime>
#include <memory>

namespace {

void setZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// The clock re-reads the zone once it is in another second than at its last
// reading; waits until that has happened for certain.
void waitForNextSecond()
{
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    while (QDateTime::currentMSecsSinceEpoch() / 1000 == second)
        QTest::qSleep(20);
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

} // namespace

class TestLocalClock : public QObject
{
    Q_OBJECT

private slots:
    void init() { setZone("Europe/Berlin"); }

    // Every case against Qt's own local conversion of the same instant:
    // the same wall time, the same offset, the same instant.
    void matchesQtLocalTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("instant");
        // Berlin goes to summer time at 01:00 UTC on 29 March 2026 and back
        // at 01:00 UTC on 25 October 2026.
        QTest::newRow("before spring change") << QByteArray("Europe/Berlin") << utc(2026, 3, 29, 0, 59, 59, 999);
        QTest::newRow("at spring change") << QByteArray("Europe/Berlin") << utc(2026, 3, 29, 1, 0, 0);
        QTest::newRow("after spring change") << QByteArray("Europe/Berlin") << utc(2026, 3, 29, 1, 0, 1);
        QTest::newRow("before autumn change") << QByteArray("Europe/Berlin") << utc(2026, 10, 25, 0, 59, 59);
        QTest::newRow("at autumn change") << QByteArray("Europe/Berlin") << utc(2026, 10, 25, 1, 0, 0);
        QTest::newRow("hour lived twice") << QByteArray("Europe/Berlin") << utc(2026, 10, 25, 1, 30, 0);
        QTest::newRow("local midnight") << QByteArray("Europe/Berlin") << utc(2026, 12, 14, 23, 0, 0);
        QTest::newRow("epoch") << QByteArray("Europe/Berlin") << utc(1970, 1, 1, 0, 0, 0);
        QTest::newRow("last 32-bit second") << QByteArray("Europe/Berlin") << utc(2038, 1, 19, 3, 14, 7, 999);
        // Converted by Qt's own rules.
        QTest::newRow("double summer time") << QByteArray("Europe/Berlin") << utc(1947, 6, 29, 0, 38, 14);
        QTest::newRow("after 2038") << QByteArray("Europe/Berlin") << utc(2040, 7, 1, 12, 0, 0);
        QTest::newRow("half-hour zone") << QByteArray("Asia/Kolkata") << utc(2026, 6, 1, 18, 29, 59);
        QTest::newRow("change at 00:01") << QByteArray("America/Moncton") << utc(2005, 4, 3, 4, 1, 0);
        QTest::newRow("half-hour summer time") << QByteArray("Australia/Lord_Howe") << utc(2026, 4, 4, 15, 0, 0);
        QTest::newRow("rule string") << QByteArray("EST5EDT,M3.2.0,M11.1.0") << utc(2026, 11, 1, 5, 59, 59);
        QTest::newRow("UTC") << QByteArray("UTC") << utc(2026, 6, 1, 12, 0, 0);
    }
    void matchesQtLocalTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, instant);
        setZone(zone);
        const QDateTime expected = instant.toLocalTime();
        for (const QDateTime &local : {LocalClock::toLocal(instant),
                                       LocalClock::fromMSecsSinceEpoch(instant.toMSecsSinceEpoch())}) {
            QCOMPARE(local.date(), expected.date());
            QCOMPARE(local.time(), expected.time());
            QCOMPARE(local.offsetFromUtc(), expected.offsetFromUtc());
            QCOMPARE(local.toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
            // Written and read back as the same local time.
            QCOMPARE(DateCodec::toText(local), DateCodec::toText(expected));
            QCOMPARE(DateCodec::toDays(local), DateCodec::toDays(expected));
        }
    }

    void leavesLocalAndInvalidValuesAlone()
    {
        const QDateTime local(QDate(2026, 3, 29), QTime(2, 30));
        QCOMPARE(LocalClock::toLocal(local).timeSpec(), Qt::LocalTime);
        QCOMPARE(LocalClock::toLocal(local), local);
        QVERIFY(!LocalClock::toLocal(QDateTime()).isValid());
        QVERIFY(DateCodec::toText(LocalClock::toLocal(QDateTime())).isEmpty());
    }

    void nowIsQtsLocalNow()
    {
        for (const QByteArray zone : {"Europe/Berlin", "Asia/Kolkata", "America/New_York"}) {
            setZone(zone);
            waitForNextSecond();
            const QDateTime before = QDateTime::currentDateTime();
            const QDateTime now = LocalClock::now();
            const QDate today = LocalClock::today();
            const QDateTime after = QDateTime::currentDateTime();
            QVERIFY2(before <= now && now <= after, qPrintable(zone));
            QCOMPARE(now.offsetFromUtc(), after.offsetFromUtc());
            QVERIFY(today == before.date() || today == after.date());
            QCOMPARE(DateCodec::toText(now), DateCodec::toText(now.toLocalTime()));
        }
    }

    // A zone changed while the program runs shows within a second, both in
    // the current time and in conversions.
    void noticesChangedZone()
    {
        setZone("Europe/Berlin");
        waitForNextSecond();
        const QDateTime summer = utc(2026, 7, 1, 12, 0, 0);
        QCOMPARE(LocalClock::toLocal(summer).offsetFromUtc(), 2 * 3600);
        QCOMPARE(LocalClock::now().offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());

        qputenv("TZ", "Asia/Kolkata"); // no tzset(): the clock must look for itself
        waitForNextSecond();
        QCOMPARE(LocalClock::now().offsetFromUtc(), 5 * 3600 + 30 * 60);
        QCOMPARE(LocalClock::toLocal(summer).time(), QTime(17, 30));
    }

    // Each thread keeps its own reading of the zone.
    void otherThreadsSeeTheSameTime()
    {
        setZone("Asia/Kolkata");
        waitForNextSecond();
        QDateTime seen;
        std::unique_ptr<QThread> thread(QThread::create([&seen] { seen = LocalClock::now(); }));
        thread->start();
        QVERIFY(thread->wait(5000));
        QCOMPARE(seen.offsetFromUtc(), 5 * 3600 + 30 * 60);
    }
};

QTEST_GUILESS_MAIN(TestLocalClock)
#include "tst_localclock.moc"
