/*
 * Writes dates as ISO 8601 text in local time and reads text back through a chain of tries: ISO
 * first, then every pairing of a locale's short date formats with its time formats, then the same
 * with the C locale. The two list helpers build the candidate formats, and fromLocale tries each
 * date format with every time format before trying that date format alone at midnight.
 */
#include "core/datecodec.h"

#include <QStringList>

namespace DateCodec {

namespace {

// Qt's long time formats end in a time-zone name that stored texts never
// carry; the variant without it is tried as well.
QString withoutZone(QString format)
{
    // Every 't' is dropped and the spaces left over are trimmed, so "h:mm:ss t" becomes "h:mm:ss".
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QStringList dateFormats(const QLocale &locale)
{
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    QStringList formats{shortFormat};
    // "yyyy" is checked first because it also contains "yy"; "M/d/yy" adds "M/d/yyyy" and
    // "dd.MM.yyyy" adds "dd.MM.yy", so both year widths are tried.
    if (shortFormat.contains(QLatin1String("yyyy")))
        formats << QString(shortFormat).replace(QLatin1String("yyyy"), QLatin1String("yy"));
    else if (shortFormat.contains(QLatin1String("yy")))
        formats << QString(shortFormat).replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return formats;
}

QStringList timeFormats(const QLocale &locale)
{
    QStringList formats;
    for (const QString &format : {locale.timeFormat(QLocale::LongFormat), locale.timeFormat(QLocale::ShortFormat)}) {
        formats << format << withoutZone(format);
    }
    formats << QStringLiteral("H:mm:ss") << QStringLiteral("H:mm");
    // The long and short formats may coincide or already lack a zone, so duplicates go and no pair
    // is tried twice.
    formats.removeDuplicates();
    return formats;
}

QDateTime fromLocale(const QString &text, const QLocale &locale)
{
    for (const QString &date : dateFormats(locale)) {
        for (const QString &time : timeFormats(locale)) {
            QDateTime value = locale.toDateTime(text, date + QLatin1Char(' ') + time);
            if (value.isValid()) {
                // Two-digit years read as 19xx; they lie within 50 years of now.
                if (!date.contains(QLatin1String("yyyy"))) {
                    const int thisYear = QDate::currentDate().year();
                    // In 2025, a text read as 1960 is below 1975 and becomes 2060, while 1980
                    // stays as it is.
                    while (value.date().year() < thisYear - 50)
                        value = value.addYears(100);
                }
                return value;
            }
        }
        // Reached only when no time format fits with this date format; the day alone is taken at
        // midnight.
        const QDate day = locale.toDate(text, date);
        if (day.isValid())
            return QDateTime(day, QTime(0, 0));
    }
    return {};
}

} // namespace

QString toText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    return dateTime.toLocalTime().toString(Qt::ISODate);
}

QDateTime fromText(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QDateTime value = QDateTime::fromString(trimmed, Qt::ISODate);
    if (value.isValid())
        return value.toLocalTime();
    value = fromLocale(trimmed, locale);
    if (value.isValid())
        return value;
    return fromLocale(trimmed, QLocale::c());
}

} // namespace DateCodec
