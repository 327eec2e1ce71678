#pragma once

#include <QDate>
#include <QDateTime>

// Local time without asking the C library to re-read the time zone on every
// call. Qt's own local conversions call tzset() each time, which stats (and
// may re-read) /etc/localtime; on the path every finished download takes
// that is a large share of the work.
//
// The zone is re-read at most once a second per thread, so a change of the
// system's zone (or of TZ) is noticed within a second. Offsets are looked up
// for the exact instant, so values stay right across a daylight-saving
// change. Results carry the zone's offset at that instant (Qt::OffsetFromUTC):
// their date(), time() and instant are those of the local-time value Qt
// would give. Instants Qt converts by rules of its own (before 1970, after
// 2038) go through Qt and come back as local-time values.
class LocalClock
{
public:
    // The current local date and time, with milliseconds.
    static QDateTime now();
    static QDate today();

    // The same instant in local time; an invalid value stays invalid and a
    // local-time value is returned as it is.
    static QDateTime toLocal(const QDateTime &dateTime);
    static QDateTime fromMSecsSinceEpoch(qint64 msecs);
};
