/*
 * Pins down DateCodec's conversions between QDateTime or QDate and four stored forms: fractional
 * day counts, 32-bit packed stamps, whole day counts and text. Each form is checked for round
 * trips, for the unset value passing through as unset, and for out-of-range input giving unset
 * rather than a wrong date. Text reading is checked per QLocale, and rows with two-digit years are
 * computed from the current year at run time.
 */
#include "base/datecodec.h"

#include <QTest>

#include <cmath>

class TestDateCodec : public QObject
{
    Q_OBJECT

private slots:
    void dayCounts_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QDateTime>("dateTime");
        // Day 1 is 1899-12-31, so counting starts at 1899-12-30; the fraction is the time of day,
        // e.g. .75 of 24 hours is 18:00.
        QTest::newRow("one day") << 1.0 << QDateTime(QDate(1899, 12, 31), QTime(0, 0));
        QTest::newRow("noon") << 2.5 << QDateTime(QDate(1900, 1, 1), QTime(12, 0));
        QTest::newRow("modern") << 46005.75 << QDateTime(QDate(2025, 12, 14), QTime(18, 0));
        // Before the base the fraction still counts forward from midnight.
        QTest::newRow("before base") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    }
    // For -1.25 the whole part -1 picks 1899-12-29 and 0.25 is added from midnight, giving 06:00
    // rather than 0.75 of the day before.
    void dayCounts()
    {
        QFETCH(double, days);
        QFETCH(QDateTime, dateTime);
        QCOMPARE(DateCodec::fromDays(days), dateTime);
        QCOMPARE(DateCodec::toDays(dateTime), days);
    }

    void dayCountRoundTripKeepsMilliseconds()
    {
        const QDateTime t(QDate(2026, 12, 14), QTime(23, 59, 59, 999));
        QCOMPARE(DateCodec::fromDays(DateCodec::toDays(t)), t);
    }

    void unsetStaysUnset()
    {
        const QDateTime unset;
        QVERIFY(!DateCodec::fromDays(DateCodec::toDays(unset)).isValid());
        QVERIFY(!DateCodec::fromDosStamp(DateCodec::toDosStamp(unset)).isValid());
        QVERIFY(!DateCodec::fromWholeDays(DateCodec::toWholeDays(QDate())).isValid());
        QVERIFY(DateCodec::toText(unset).isEmpty());
        QVERIFY(!DateCodec::fromText(DateCodec::toText(unset)).isValid());
        QVERIFY(!DateCodec::fromText(QStringLiteral("   ")).isValid());
    }

    void brokenNumbersGiveUnset_data()
    {
        QTest::addColumn<double>("days");
        QTest::newRow("nan") << std::nan("");
        QTest::newRow("inf") << HUGE_VAL;
        // 1e9 days lies about 2.7 million years past the base and -1e7 about 27,000 years before
        // it, far outside years 1 to 9999.
        QTest::newRow("beyond 9999") << 1e9;
        QTest::newRow("before year 1") << -1e7;
        // Less than a millisecond from 0 is 0.
        QTest::newRow("rounds to unset") << 2.7e-260;
        // Day 0, 1899-12-30 at midnight, reads as unset, and so does anything rounding to it from
        // either side.
        QTest::newRow("rounds to unset, negative") << -4e-9;
    }
    void brokenNumbersGiveUnset()
    {
        QFETCH(double, days);
        QVERIFY(!DateCodec::fromDays(days).isValid());
    }

    void dosStamps()
    {
        const QDateTime t(QDate(2024, 2, 29), QTime(13, 45, 58));
        const quint32 stamp = DateCodec::toDosStamp(t);
        // The high half holds years since 1980 in its top seven bits, the month in the next four
        // and the day in the low five: 44<<9 | 2<<5 | 29 = 22621.
        QCOMPARE(stamp >> 16, quint32((2024 - 1980) << 9 | 2 << 5 | 29));
        QCOMPARE(DateCodec::fromDosStamp(stamp), t);
        // Odd seconds round down to the two-second step.
        QCOMPARE(DateCodec::fromDosStamp(DateCodec::toDosStamp(t.addSecs(1))), t);
        // A date before 1980 cannot be packed and gives stamp 0.
        QCOMPARE(DateCodec::toDosStamp(QDateTime(QDate(1979, 12, 31), QTime(0, 0))), 0u);
        // Month 13 is no date.
        QVERIFY(!DateCodec::fromDosStamp(quint32((1 << 9 | 13 << 5 | 1) << 16)).isValid());
    }

    void wholeDays()
    {
        // 36526 agrees with the day counts above: 1900-01-01 is day 2, plus the 36524 days of the
        // 1900s.
        QCOMPARE(DateCodec::toWholeDays(QDate(2000, 1, 1)), 36526);
        QCOMPARE(DateCodec::fromWholeDays(36526), QDate(2000, 1, 1));
    }

    void textRoundTrip()
    {
        const QDateTime t(QDate(2026, 12, 14), QTime(9, 5, 7));
        QCOMPARE(DateCodec::toText(t), QStringLiteral("2026-12-14T09:05:07"));
        QCOMPARE(DateCodec::fromText(DateCodec::toText(t)), t);
    }

    void textReading_data()
    {
        const int century = QDate::currentDate().year() / 100 * 100;
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("iso date only") << "2026-03-04" << "en_US" << QDateTime(QDate(2026, 3, 4), QTime(0, 0));
        QTest::newRow("iso with ms") << "2026-03-04T10:11:12.345" << "en_US"
                                     << QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12, 345));
        QTest::newRow("us four-digit") << "3/4/2026" << "en_US" << QDateTime(QDate(2026, 3, 4), QTime(0, 0));
        QTest::newRow("us two-digit") << "3/4/26" << "en_US" << QDateTime(QDate(century + 26, 3, 4), QTime(0, 0));
        QTest::newRow("us with time") << "3/4/26 5:06 PM" << "en_US"
                                      << QDateTime(QDate(century + 26, 3, 4), QTime(17, 6));
        QTest::newRow("french day first") << "04/03/2026" << "fr_FR" << QDateTime(QDate(2026, 3, 4), QTime(0, 0));
        QTest::newRow("french with seconds") << "04/03/2026 17:06:07" << "fr_FR"
                                             << QDateTime(QDate(2026, 3, 4), QTime(17, 6, 7));
        QTest::newRow("german dots") << "04.03.26" << "de_DE" << QDateTime(QDate(century + 26, 3, 4), QTime(0, 0));
        QTest::newRow("junk") << "not a date" << "en_US" << QDateTime();
        QTest::newRow("impossible day") << "2/30/2026" << "en_US" << QDateTime();
    }
    void textReading()
    {
        QFETCH(QString, text);
        QFETCH(QString, locale);
        QFETCH(QDateTime, expected);
        QCOMPARE(DateCodec::fromText(text, QLocale(locale)), expected);
    }

    void twoDigitYearsStayNearNow()
    {
        const int year = QDate::currentDate().year();
        const QLocale us(QStringLiteral("en_US"));
        // From fifty years back to forty-nine ahead, not always 19xx.
        for (int offset : {-50, -1, 0, 1, 49}) {
            const int y = year + offset;
            // The year is written as two digits with a leading zero, e.g. one ending in 05 becomes
            // 1/2/05, and must read back as the full year y across the whole window.
            const QString text = QStringLiteral("1/2/%1").arg(y % 100, 2, 10, QLatin1Char('0'));
            QCOMPARE(DateCodec::fromText(text, us).date().year(), y);
        }
    }
};

QTEST_GUILESS_MAIN(TestDateCodec)
#include "tst_datecodec.moc"
