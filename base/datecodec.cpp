#include "base/datecodec.h"

#include "base/localclock.h"

#include <QRegularExpression>

#include <cmath>

namespace DateCodec {

namespace {

const QDate &baseDate()
{
    static const QDate base(1899, 12, 30);
    return base;
}

constexpr qint64 MsPerDay = 86400000;
// 0001-01-01 and 9999-12-31 as day counts: the range of stored dates.
constexpr double MinDays = -693593;
constexpr double MaxDays = 2958466;

QString withYearDigits(QString format, bool fourDigits)
{
    static const QRegularExpression years(QStringLiteral("y+"));
    return format.replace(years, fourDigits ? QStringLiteral("yyyy") : QStringLiteral("yy"));
}

// Qt reads "yy" as 19yy; move it to the century that puts it nearest now.
QDateTime windowTwoDigitYear(QDateTime value)
{
    const int current = QDate::currentDate().year();
    int year = value.date().year();
    while (year < current - 50)
        year += 100;
    while (year > current + 49)
        year -= 100;
    const QDate d = value.date();
    return QDateTime(QDate(year, d.month(), d.day()), value.time());
}

QDateTime fromLocale(const QString &text, const QLocale &locale)
{
    QString longTime = locale.timeFormat(QLocale::LongFormat);
    longTime.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QStringList formats = {
        shortDate + QLatin1Char(' ') + longTime,
        shortDate + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat),
        shortDate,
    };
    for (bool fourDigits : {true, false}) {
        for (const QString &base : formats) {
            const QString format = withYearDigits(base, fourDigits);
            QDateTime value = locale.toDateTime(text, format);
            if (!value.isValid()) {
                // Date-only formats give a date without a time.
                const QDate date = locale.toDate(text, format);
                if (date.isValid())
                    value = QDateTime(date, QTime(0, 0));
            }
            if (!value.isValid())
                continue;
            if (!fourDigits)
                return windowTwoDigitYear(value);
            // A four-digit field can swallow a two-digit year as year 0026.
            if (value.date().year() >= 100)
                return value;
        }
    }
    return QDateTime();
}

} // namespace

double toDays(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const qint64 days = baseDate().daysTo(dateTime.date());
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / MsPerDay;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime fromDays(double days)
{
    if (!std::isfinite(days) || days == 0 || days < MinDays || days >= MaxDays)
        return QDateTime();
    const double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * MsPerDay);
    qint64 dayCount = qint64(whole);
    if (ms >= MsPerDay) {
        // Rounded up to midnight: the next day forward in time.
        ms = 0;
        dayCount += days >= 0 ? 1 : -1;
    }
    // A count that rounds to no time at all is 0, the unset value: read as
    // a date it would be written back as unset.
    if (dayCount == 0 && ms == 0)
        return QDateTime();
    return QDateTime(baseDate().addDays(dayCount), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

quint32 toDosStamp(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    if (d.year() < 1980 || d.year() > 2107)
        return 0;
    const quint32 date = quint32((d.year() - 1980) << 9 | d.month() << 5 | d.day());
    const quint32 time = quint32(t.hour() << 11 | t.minute() << 5 | t.second() / 2);
    return date << 16 | time;
}

QDateTime fromDosStamp(quint32 stamp)
{
    if (stamp == 0)
        return QDateTime();
    const quint32 date = stamp >> 16;
    const quint32 time = stamp & 0xFFFF;
    const QDate d(int(1980 + (date >> 9)), int((date >> 5) & 0x0F), int(date & 0x1F));
    const QTime t(int(time >> 11), int((time >> 5) & 0x3F), int((time & 0x1F) * 2));
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t);
}

qint32 toWholeDays(const QDate &date)
{
    return date.isValid() ? qint32(baseDate().daysTo(date)) : 0;
}

QDate fromWholeDays(qint32 days)
{
    if (days == 0 || days < MinDays || days >= MaxDays)
        return QDate();
    return baseDate().addDays(days);
}

QString toText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return QString();
    if (dateTime.timeSpec() == Qt::LocalTime)
        return dateTime.toString(Qt::ISODate);
    // Stored text carries no offset: any other value is written as the
    // local wall time of its instant, as a local-time value would be.
    const QDateTime local = LocalClock::toLocal(dateTime);
    return local.date().toString(Qt::ISODate) + QLatin1Char('T') + local.time().toString(Qt::ISODate);
}

QDateTime fromText(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDateTime();
    QDateTime value = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!value.isValid()) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (date.isValid())
            value = QDateTime(date, QTime(0, 0));
    }
    if (value.isValid() && value.timeSpec() != Qt::LocalTime)
        value = value.toLocalTime();
    if (!value.isValid())
        value = fromLocale(trimmed, locale);
    if (!value.isValid() && locale != QLocale::c())
        value = fromLocale(trimmed, QLocale::c());
    return value;
}

} // namespace DateCodec
