#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// Entries reported from one listing at most; the rest is dropped.
inline constexpr int kMaxListingEntries = 200000;

struct FtpEntry
{
    enum Kind { File, Directory, Link };
    Kind kind = File;
    QString name;
    qint64 size = 0;
    QDateTime date;      // invalid when the line gives none
    QString permissions; // "drwxr-xr-x" and the like; empty for DOS listings
    QString target;      // where a link points, as the server wrote it; empty when not given
};

// Reads a LIST answer in the Unix or the DOS style. Lines that are neither,
// ".", "..", and names holding "/" are left out. today fixes the year of
// Unix dates that give a time instead of a year.
QList<FtpEntry> parseFtpListing(const QByteArray &listing, const QDate &today = QDate::currentDate());
