#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Every stored form of a date goes through here. An unset date is an
// invalid QDateTime in the program and an empty text in files, so it stays
// unset through a save and a load.
namespace DateCodec {

// Written as ISO 8601 in local time. Read as ISO 8601 first, then in the
// short date format of the given locale (four- or two-digit years) with its
// long or short time, then in the C locale. Unreadable text gives an
// invalid date.
QString toText(const QDateTime &dateTime);
QDateTime fromText(const QString &text, const QLocale &locale = QLocale::system());

} // namespace DateCodec
