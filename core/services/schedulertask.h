#pragma once

#include <QString>
#include <QTime>

#include <functional>

class XmlElement;

// The scheduler dialog's working copy of one task, a "Task" element of the
// settings' "Scheduler" section. Edits stay here until the dialog writes
// every task back.
class TSchedulerTask
{
public:
    // A new task: active, every day at 12:00, fetching the placeholder
    // address.
    TSchedulerTask();

    QString Name;
    bool Active = true;
    int Day = 0;      // a day code of TScheduler::DayMatches
    QTime Time;
    int Action = 0;   // a TScheduler::Action
    QString Project;
    QString Download;
    QString Url;
    QString FileName;

    // What a new task fetches until the user types an address.
    static constexpr QLatin1StringView DefaultUrl{"http://www.example.com/files/setup.exe"};

    // Missing attributes keep the defaults of a new task. A time that does
    // not read becomes the current time, and log (when given) gets a line
    // naming the task.
    void LoadFromXml(const XmlElement *element, const std::function<void(const QString &)> &log = {});
    // Writes all nine attributes, in their fixed order.
    void SaveToXml(XmlElement *element) const;
};
