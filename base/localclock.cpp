#include "base/localclock.h"

#include <ctime>
#include <limits>

namespace {

// Within these instants the C library's zone data gives exactly Qt's local
// time; outside them Qt may apply rules of its own, so it converts those.
constexpr qint64 FirstOwnMSecs = 0;
constexpr qint64 LastOwnMSecs = qint64(std::numeric_limits<qint32>::max()) * 1000 + 999;

constexpr qint64 Never = std::numeric_limits<qint64>::min();

// Per thread, so no call waits for another; each thread re-reads the zone
// at most once a second.
struct ClockState
{
    qint64 zoneReadSecond = Never; // the wall-clock second of the last tzset()
    qint64 nowSecond = Never;      // the second nowOffset was looked up for
    int nowOffset = 0;
};

thread_local ClockState state;

qint64 floorSeconds(qint64 msecs)
{
    return msecs >= 0 ? msecs / 1000 : -((-(msecs + 1)) / 1000) - 1;
}

bool isOwnRange(qint64 msecs)
{
    return msecs >= FirstOwnMSecs && msecs <= LastOwnMSecs;
}

void refreshZone(qint64 currentSecond)
{
    if (currentSecond == state.zoneReadSecond)
        return;
    tzset();
    state.zoneReadSecond = currentSecond;
    state.nowSecond = Never;
}

// localtime_r(), unlike localtime(), uses the zone as last read and does not
// look at /etc/localtime itself.
bool offsetAt(qint64 second, int *offset)
{
    const time_t stamp = time_t(second);
    tm parts{};
    if (!localtime_r(&stamp, &parts))
        return false;
    *offset = int(parts.tm_gmtoff);
    return true;
}

} // namespace

QDateTime LocalClock::now()
{
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = floorSeconds(msecs);
    if (second != state.nowSecond) {
        if (!isOwnRange(msecs))
            return QDateTime::currentDateTime();
        refreshZone(second);
        int offset = 0;
        if (!offsetAt(second, &offset))
            return QDateTime::fromMSecsSinceEpoch(msecs);
        state.nowOffset = offset;
        state.nowSecond = second;
    }
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, state.nowOffset);
}

QDate LocalClock::today()
{
    return now().date();
}

QDateTime LocalClock::toLocal(const QDateTime &dateTime)
{
    if (!dateTime.isValid() || dateTime.timeSpec() == Qt::LocalTime)
        return dateTime;
    return fromMSecsSinceEpoch(dateTime.toMSecsSinceEpoch());
}

QDateTime LocalClock::fromMSecsSinceEpoch(qint64 msecs)
{
    if (!isOwnRange(msecs))
        return QDateTime::fromMSecsSinceEpoch(msecs);
    refreshZone(floorSeconds(QDateTime::currentMSecsSinceEpoch()));
    const qint64 second = floorSeconds(msecs);
    int offset = state.nowOffset;
    if (second != state.nowSecond && !offsetAt(second, &offset))
        return QDateTime::fromMSecsSinceEpoch(msecs);
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, offset);
}
