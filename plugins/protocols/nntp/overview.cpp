/*
 * Reads one overview line into an NntpHeader. parse splits the line at tabs and passes header
 * strings through text and the date field through parseDate. text decodes UTF-8, falls back to
 * Latin-1 and blanks control characters. parseDate reads mail-style dates into UTC and returns an
 * invalid QDateTime when the day, month, year or time cannot be read.
 */
#include "overview.h"

#include <QList>
#include <QStringDecoder>

bool NntpHeader::parse(const QByteArray &line, NntpHeader *header)
{
    const QList<QByteArray> fields = line.split('\t');
    bool ok = false;
    // A missing or non-numeric first field leaves ok false, so the line is refused.
    const qint64 index = fields.value(0).trimmed().toLongLong(&ok);
    if (!ok || index < 0)
        return false;
    *header = NntpHeader();
    header->index = index;
    header->subject = text(fields.value(1));
    header->author = text(fields.value(2));
    header->date = parseDate(fields.value(3));
    header->id = text(fields.value(4)).trimmed();
    header->reference = text(fields.value(5)).simplified();
    // A size or line count that does not parse becomes 0, and any negative value is clamped to 0.
    header->size = qMax<qint64>(0, fields.value(6).trimmed().toLongLong());
    header->lines = qMax<qint64>(0, fields.value(7).trimmed().toLongLong());
    return true;
}

QString NntpHeader::text(const QByteArray &bytes)
{
    // The decoder is stateless, so each value is decoded on its own. On any error the whole value
    // is read as Latin-1, which maps every byte; "caf\xE9" becomes "café".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8.decode(bytes);
    if (utf8.hasError())
        result = QString::fromLatin1(bytes);
    // Control characters would break the one-line records the values go into.
    for (QChar &c : result) {
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char(' ');
    }
    return result;
}

QDateTime NntpHeader::parseDate(const QByteArray &raw)
{
    QString value = QString::fromLatin1(raw).simplified();
    // Drop the day name and any trailing comment such as "(UTC)".
    const int comma = value.indexOf(QLatin1Char(','));
    // Only a comma within the first five characters follows a day name such as "Mon,".
    if (comma >= 0 && comma < 5)
        value = value.mid(comma + 1).trimmed();
    const int paren = value.indexOf(QLatin1Char('('));
    if (paren > 0)
        value = value.left(paren).trimmed();
    const QStringList words = value.split(QLatin1Char(' '));
    if (words.size() < 4)
        return {};
    static const QStringList months = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                       QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                       QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                       QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    const int day = words[0].toInt();
    // An unknown month name gives -1 + 1 = 0, so the date below is invalid and nothing is
    // returned.
    const int month = months.indexOf(words[1].left(3).toLower()) + 1;
    int year = words[2].toInt();
    // Two-digit years: 0-49 become 20xx and 50-99 become 19xx, so "07" gives 2007 and "98" gives
    // 1998.
    if (year < 50)
        year += 2000;
    else if (year < 100)
        year += 1900;
    // Seconds are optional: "10:00" fails "H:mm:ss" and is read with "H:mm".
    const QTime time = QTime::fromString(words[3], QStringLiteral("H:mm:ss")).isValid()
                           ? QTime::fromString(words[3], QStringLiteral("H:mm:ss"))
                           : QTime::fromString(words[3], QStringLiteral("H:mm"));
    const QDate date(year, month, day);
    if (!date.isValid() || !time.isValid())
        return {};
    int offsetSeconds = 0;
    if (words.size() > 4) {
        const QString zone = words[4];
        // Only numeric "+hhmm" or "-hhmm" zones count; a name such as "GMT" leaves the offset at
        // 0.
        if ((zone.startsWith(QLatin1Char('+')) || zone.startsWith(QLatin1Char('-'))) && zone.size() == 5) {
            const int hhmm = zone.mid(1).toInt();
            // For "-0530", hhmm is 530, giving 5*3600 + 30*60 = 19800 seconds, negated to -19800.
            offsetSeconds = (hhmm / 100 * 3600 + hhmm % 100 * 60) * (zone[0] == QLatin1Char('-') ? -1 : 1);
        }
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toUTC();
}
