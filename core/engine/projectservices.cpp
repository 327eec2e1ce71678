#include "core/engine/projectservices.h"

#include <limits>

qint32 TProjectServices::newId()
{
    if (NewId)
        return NewId();
    static qint32 next = 0;
    next = next == std::numeric_limits<qint32>::max() ? 1 : next + 1;
    return next;
}

void TProjectServices::log(const QString &text, bool detail) const
{
    if (Log)
        Log(text, detail);
}

QDateTime TProjectServices::now() const
{
    return Now ? Now() : QDateTime::currentDateTime();
}

TProjectServices &ProjectServices()
{
    static TProjectServices services;
    return services;
}
