#pragma once

#include <QObject>
#include <QString>

// Stand-in until the project model lands: the fields the controller reads.
class TSProject : public QObject
{
    Q_OBJECT

public:
    TSProject() = default;
    ~TSProject() override = default;

    qint32 Id = 0;
    QString FileName;
    qint32 TotalFiles = 0;
    qint32 CurrentFiles = 0;
};
