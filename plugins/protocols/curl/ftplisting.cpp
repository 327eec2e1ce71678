/*
 * Turns an FTP LIST reply into FtpEntry records. Each line is tried first against the Unix long
 * format and then against the DOS format. The captured date fields go to helpers that build a UTC
 * QDateTime, and names are filtered before an entry is kept.
 */
#include "ftplisting.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

int monthNumber(const QString &name)
{
    static const QStringList months = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
    // indexOf gives -1 for an unknown name, so the result is 1 to 12 for a month (case ignored)
    // and 0 otherwise, which unixDate treats as no date.
    return int(months.indexOf(name.toLower())) + 1;
}

QDateTime unixDate(const QString &month, const QString &day, const QString &timeOrYear, const QDate &today)
{
    const int m = monthNumber(month);
    const int d = day.toInt();
    if (m == 0)
        return {};
    // A colon marks a time such as "9:05", padded to "09:05" before parsing; otherwise the field
    // is read as a year.
    if (timeOrYear.contains(QLatin1Char(':'))) {
        // Recent files carry a time; the year is this one unless that puts
        // the date in the future.
        const QTime time = QTime::fromString(timeOrYear.rightJustified(5, QLatin1Char('0')), QStringLiteral("HH:mm"));
        QDate date(today.year(), m, d);
        // A date up to one day ahead still counts as this year; a December entry read in January
        // moves back a year.
        if (date.isValid() && date > today.addDays(1))
            date = QDate(today.year() - 1, m, d);
        return date.isValid() ? QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::UTC) : QDateTime();
    }
    const QDate date(timeOrYear.toInt(), m, d);
    return date.isValid() ? QDateTime(date, QTime(0, 0), Qt::UTC) : QDateTime();
}

QDateTime dosDate(const QString &dateText, const QString &timeText)
{
    const QStringList parts = dateText.split(QLatin1Char('-'));
    int year = parts.value(2).toInt();
    // Two-digit years are windowed: "05" becomes 2005 and "98" becomes 1998.
    if (parts.value(2).size() == 2)
        year += year < 70 ? 2000 : 1900;
    const QDate date(year, parts.value(0).toInt(), parts.value(1).toInt());
    // "9:05pm" becomes "09:05PM" to fit the fixed hh:mmAP format; an unreadable time falls back to
    // midnight instead of dropping the date.
    const QTime time = QTime::fromString(timeText.toUpper().rightJustified(7, QLatin1Char('0')), QStringLiteral("hh:mmAP"));
    return date.isValid() ? QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::UTC) : QDateTime();
}

bool acceptableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/'));
}

} // namespace

QList<FtpEntry> parseFtpListing(const QByteArray &listing, const QDate &today)
{
    // Only one whitespace character separates the time or year from the name, so further leading
    // spaces stay in the name.
    static const QRegularExpression unixLine(QStringLiteral(
        "^([-dlbcpsDL][-rwxsStTl]{9})\\S*\\s+\\d+\\s+(?:.+?\\s+)?(\\d+)\\s+([A-Za-z]{3})\\s+(\\d{1,2})\\s+"
        "(\\d{1,2}:\\d{2}|\\d{4})\\s(.*)$"));
    static const QRegularExpression dosLine(QStringLiteral(
        "^(\\d{1,2}-\\d{1,2}-\\d{2,4})\\s+(\\d{1,2}:\\d{2}[AaPp][Mm])\\s+(<DIR>|\\d+)\\s+(.*)$"));

    QList<FtpEntry> entries;
    for (const QByteArray &raw : listing.split('\n')) {
        // Checked before each line, so at most kMaxListingEntries entries are returned.
        if (entries.size() >= kMaxListingEntries)
            break;
        const QString line = QString::fromUtf8(raw).remove(QLatin1Char('\r'));
        FtpEntry entry;
        if (const auto match = unixLine.match(line); match.hasMatch()) {
            entry.permissions = match.captured(1);
            // Lowering lets D and L count too; every other type letter, such as b, c, p or s, is
            // reported as File.
            const QChar type = entry.permissions.at(0).toLower();
            entry.kind = type == QLatin1Char('d') ? FtpEntry::Directory
                       : type == QLatin1Char('l') ? FtpEntry::Link
                                                  : FtpEntry::File;
            bool ok = false;
            entry.size = match.captured(2).toLongLong(&ok);
            // A size too large for qint64 fails conversion and is stored as 0.
            if (!ok)
                entry.size = 0;
            entry.date = unixDate(match.captured(3), match.captured(4), match.captured(5), today);
            entry.name = match.captured(6);
            if (entry.kind == FtpEntry::Link) {
                // "a -> b" gives name "a" and target "b"; without an arrow the whole text stays
                // the name.
                const int arrow = int(entry.name.indexOf(QLatin1String(" -> ")));
                if (arrow >= 0) {
                    entry.target = entry.name.mid(arrow + 4);
                    entry.name.truncate(arrow);
                }
            }
        } else if (const auto dos = dosLine.match(line); dos.hasMatch()) {
            entry.date = dosDate(dos.captured(1), dos.captured(2));
            if (dos.captured(3) == QLatin1String("<DIR>")) {
                entry.kind = FtpEntry::Directory;
            } else {
                bool ok = false;
                entry.size = dos.captured(3).toLongLong(&ok);
                if (!ok)
                    entry.size = 0;
            }
            entry.name = dos.captured(4);
        } else {
            continue;
        }
        // Dropped names do not count toward the cap.
        if (!acceptableName(entry.name))
            continue;
        entries.append(entry);
    }
    return entries;
}
