/*
 * Reads and writes one scheduler task's fields as attributes of a task element. TScheduler's time
 * text functions convert the time both ways, so the saved form is the one the scheduler parses.
 */
#include "core/services/schedulertask.h"

#include "base/xmldocument.h"
#include "core/services/scheduler.h"
#include "core/strings.h"

TSchedulerTask::TSchedulerTask()
    : Name(Strings::NewTask)
    , Time(12, 0)
    , Url(DefaultUrl)
{
}

void TSchedulerTask::LoadFromXml(const XmlElement *element, const std::function<void(const QString &)> &log)
{
    // A null element leaves every field as it was.
    if (!element)
        return;
    Name = element->attribute(QStringLiteral("Name"), Strings::NewTask);
    Active = element->boolAttribute(QStringLiteral("Active"), true);
    // A missing Day reads as 0, every day.
    Day = int(element->intAttribute(QStringLiteral("Day"), 0));
    const QString time = element->attribute(QStringLiteral("Time"));
    Time = TScheduler::TimeFromText(time);
    if (!Time.isValid()) {
        // The scheduler never runs such a task; the dialog shows a time the
        // user can correct.
        Time = QTime::currentTime();
        // setHMS drops the milliseconds, so the shown time is in whole seconds like every saved
        // one.
        Time.setHMS(Time.hour(), Time.minute(), Time.second());
        if (log)
            log(QStringLiteral("Scheduler: the time \"%1\" of task \"%2\" is not a time; the current time is shown")
                    .arg(time, Name));
    }
    Action = int(element->intAttribute(QStringLiteral("Action"), 0));
    Url = element->attribute(QStringLiteral("Url"));
    FileName = element->attribute(QStringLiteral("FileName"));
    Project = element->attribute(QStringLiteral("Project"));
    Download = element->attribute(QStringLiteral("Download"));
}

void TSchedulerTask::SaveToXml(XmlElement *element) const
{
    if (!element)
        return;
    element->setAttribute(QStringLiteral("Name"), Name);
    element->setBoolAttribute(QStringLiteral("Active"), Active);
    element->setIntAttribute(QStringLiteral("Day"), Day);
    // An invalid Time is written empty, and the scheduler never fires a task whose time does not
    // read.
    element->setAttribute(QStringLiteral("Time"), TScheduler::TimeToText(Time));
    element->setIntAttribute(QStringLiteral("Action"), Action);
    element->setAttribute(QStringLiteral("Url"), Url);
    element->setAttribute(QStringLiteral("FileName"), FileName);
    element->setAttribute(QStringLiteral("Project"), Project);
    element->setAttribute(QStringLiteral("Download"), Download);
}
