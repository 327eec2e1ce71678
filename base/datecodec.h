#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

// Every stored form of a date goes through here. An unset date is an
// invalid QDateTime/QDate in the program; each stored form has one value
// that means "unset" (0 for the numeric forms, an empty text), so an unset
// date stays unset through a save and a load.
namespace DateCodec {

// Day count since 1899-12-30 00:00 local time; the fraction is the time of
// day (before 1899-12-30 the fraction still counts forward from midnight).
double toDays(const QDateTime &dateTime);
QDateTime fromDays(double days);

// DOS stamps: date in the high 16 bits, time (two-second steps) in the low.
// Dates outside 1980-2107 have no stamp and give 0.
quint32 toDosStamp(const QDateTime &dateTime);
QDateTime fromDosStamp(quint32 stamp);

// Whole days since 1899-12-30.
qint32 toWholeDays(const QDate &date);
QDate fromWholeDays(qint32 days);

// Written as ISO 8601 in local time, without an offset. Read as ISO 8601
// first, then in the short format of the given locale with four- or
// two-digit years, then in the C locale. Two-digit years fall within 50 years of the current year.
QString toText(const QDateTime &dateTime);
QDateTime fromText(const QString &text, const QLocale &locale = QLocale::system());

} // namespace DateCodec
