#pragma once

#include <QDateTime>
#include <QString>

namespace NewsRover {

// One header of a group as received, in the form the spool file keeps it.
struct TSpoolData
{
    QString Subject;
    QString Author;
    QDateTime Date;  // invalid when unknown
    qint64 Size = 0;
    qint32 Lines = 0;
    QString Reference;
    QString Id;
    QString Url;
    qint32 Index = 0;
};

} // namespace NewsRover
