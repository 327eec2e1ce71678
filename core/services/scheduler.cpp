/*
 * Fires the user's scheduled tasks from a periodic Tick. Each tick reads the task elements of the
 * options' scheduler section, asks isDue whether a task's time on a matching day lies after
 * LastCheck and up to now, and copies the due, active ones. After LastCheck is advanced, run
 * dispatches each copy by its Action code to an action method. The action methods reach downloads,
 * projects and the exit through the host's hooks, or set speed-limit flags in the options. A
 * missing hook or options object makes the step that needs it do nothing, and a missing clock is
 * replaced by the local clock.
 */
#include "core/services/scheduler.h"

#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "contract/records.h"
#include "core/options.h"
#include "base/localclock.h"
#include "base/xmldocument.h"

#include <QLocale>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The four download sections whose LimitSpeed flag LimitOn and LimitOff switch together.
const QString SectionsWithLimits[] = {QStringLiteral("DownHttp"), QStringLiteral("DownFtp"),
                                      QStringLiteral("DownNntp"), QStringLiteral("DownMisc")};

} // namespace

TScheduler::TScheduler(TOptions *options, TSchedulerHost host, Clock clock)
    : m_options(options), m_host(std::move(host)), m_clock(std::move(clock))
{
    // LastCheck starts at construction, so a task whose time already passed that day does not fire
    // on the first tick.
    if (!m_clock)
        m_clock = [] { return LocalClock::now(); };
    LastCheck = m_clock();
}

TScheduler::~TScheduler() = default;

bool TScheduler::DayMatches(int dayCode, int isoDay)
{
    // 0 matches every day, 1 Monday to Friday, 2 Saturday and Sunday, and 3 to 9 one day each from
    // Monday: 5 gives 5 - 2 = 3, Wednesday. Any other code, such as the -1 isDue uses for a
    // missing Day, matches no day.
    switch (dayCode) {
    case 0:
        return true;
    case 1:
        return isoDay >= 1 && isoDay <= 5;
    case 2:
        return isoDay == 6 || isoDay == 7;
    default:
        return dayCode >= 3 && dayCode <= 9 && isoDay == dayCode - 2;
    }
}

QString TScheduler::TimeToText(const QTime &time)
{
    // An invalid time is written as an empty string, which TimeFromText reads back as invalid.
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QTime TScheduler::TimeFromText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QTime();
    // The fixed C-locale forms come first, so the written form reads the same on every system:
    // "19:30:05" fits the first, "7:30" the second as 07:30, "7:30 PM" the fourth as 19:30. The
    // system locale's formats, then the C locale's, are tried only after these.
    static const char *const formats[] = {"H:mm:ss", "H:mm", "h:mm:ss AP", "h:mm AP", "h:mm:ssAP", "h:mmAP"};
    const QLocale c = QLocale::c();
    for (const char *format : formats) {
        const QTime time = c.toTime(t, QString::fromLatin1(format));
        if (time.isValid())
            return time;
    }
    for (const QLocale &locale : {QLocale::system(), c}) {
        for (const auto kind : {QLocale::LongFormat, QLocale::ShortFormat}) {
            const QTime time = locale.toTime(t, kind);
            if (time.isValid())
                return time;
        }
    }
    return QTime();
}

void TScheduler::Tick()
{
    // An invalid clock reading is ignored and leaves LastCheck as it was.
    const QDateTime now = m_clock();
    if (!now.isValid())
        return;
    // Task times are whole seconds: within the second of the last check
    // none can have come due, and a later tick still covers the time since
    // that check. Every download's progress ticks; the wall clock fields are
    // compared, which asks the time zone nothing.
    if (LastCheck.isValid() && now.date() == LastCheck.date()
        && now.time().msecsSinceStartOfDay() / 1000 == LastCheck.time().msecsSinceStartOfDay() / 1000
        && now.time() >= LastCheck.time())
        return;
    // A first tick, or a clock behind LastCheck, fires nothing. Example: LastCheck 10:00:30 set
    // back to 10:00:00 keeps LastCheck, so a 10:00:10 task does not fire again; set back two days,
    // LastCheck becomes now.
    if (!LastCheck.isValid() || now < LastCheck) {
        // Set back a little: the tasks of the hour lived again stay done.
        if (!LastCheck.isValid() || LastCheck.secsTo(now) < -SetBackLimitSecs)
            LastCheck = now;
        return;
    }
    // Start from a clamped copy so a long sleep fires each task once, not
    // once per day missed.
    const QDateTime from = std::max(LastCheck, now.addSecs(-LookBackSecs));
    // The due tasks are copied and the tick is recorded before any action
    // runs: an action may turn the event loop (a dialog, the exit steps),
    // during which the tasks can be rewritten or another tick can come.
    std::vector<std::unique_ptr<XmlElement>> due;
    // If reading fails part way, the tasks already copied still run and the tick is still
    // recorded.
    try {
        XmlElement *section = m_options ? m_options->GetScheduler() : nullptr;
        const QList<XmlElement *> tasks = section ? section->children() : QList<XmlElement *>();
        for (const XmlElement *task : tasks) {
            // A task without an Active attribute is taken as inactive here.
            if (isDue(task, from, now) && task->boolAttribute(QStringLiteral("Active"), false))
                due.push_back(task->clone());
        }
    } catch (...) {
    }
    LastCheck = now;
    for (const auto &task : due) {
        try {
            run(task.get());
        } catch (...) {
            // A task that fails leaves the others to run.
        }
    }
}

// Each calendar date from from's to now's is tried with the task's time. The bound is strict at
// from and inclusive at now, so a time equal to the previous tick fired then and not again.
// Example: from Monday 23:59:50 to Tuesday 00:00:10, a 00:00:00 task with day code 0 fails on
// Monday and is due on Tuesday. The look-back clamp keeps the loop to at most eight dates.
bool TScheduler::isDue(const XmlElement *task, const QDateTime &from, const QDateTime &now) const
{
    const QTime time = TimeFromText(task->attribute(QStringLiteral("Time")));
    if (!time.isValid())
        return false;
    const int day = int(task->intAttribute(QStringLiteral("Day"), -1));
    for (QDate date = from.date(); date.isValid() && date <= now.date(); date = date.addDays(1)) {
        const QDateTime at(date, time);
        if (at > from && at <= now && DayMatches(day, date.dayOfWeek()))
            return true;
    }
    return false;
}

void TScheduler::run(const XmlElement *task)
{
    // A missing Action (-1) or any code outside the enumeration does nothing.
    switch (task->intAttribute(QStringLiteral("Action"), -1)) {
    case FetchUrlAction: FetchUrl(task); break;
    case StartDownloadAction: StartDownload(task); break;
    case PauseDownloadAction: PauseDownload(task); break;
    case StartAllDownloadsAction: StartAllDownloads(); break;
    case PauseAllDownloadsAction: PauseAllDownloads(); break;
    case StartProjectAction: StartProject(task); break;
    case StopProjectAction: StopProject(task); break;
    case StartAllProjectsAction: StartAllProjects(); break;
    case StopAllProjectsAction: StopAllProjects(); break;
    case LimitOnAction: LimitOn(); break;
    case LimitOffAction: LimitOff(); break;
    case CloseAction:
        if (m_host.Exit)
            m_host.Exit();
        break;
    default:
        break;
    }
}

void TScheduler::startDownloads()
{
    if (m_host.StartDownloads)
        m_host.StartDownloads();
}

// The task's FileName is used and every other option is fixed. The host's scheduling pass runs
// even when no AddDownload hook is set.
void TScheduler::FetchUrl(const XmlElement *task)
{
    TDownloadOptions options;
    options.Remember = 0;
    options.Count = 1;
    options.Priority = 3;
    options.FileName = task->attribute(QStringLiteral("FileName"));
    options.AutoStart = true;
    options.AutoExecute = false;
    options.Cancel = false;
    if (m_host.AddDownload)
        m_host.AddDownload(task->attribute(QStringLiteral("Url")), options);
    startDownloads();
}

QList<TPluginDownload *> TScheduler::downloads() const
{
    QList<TPluginDownload *> result;
    const QList<TPluginProtocol *> protocols = m_host.Protocols ? m_host.Protocols() : QList<TPluginProtocol *>();
    for (TPluginProtocol *protocol : protocols) {
        if (!protocol || protocol->SchedulerSkip == 2)
            continue;
        try {
            // Indices run from GetPendingCount() - 1 down to 0, so each plug-in's downloads are
            // listed last first; null entries are skipped.
            for (int i = protocol->GetPendingCount() - 1; i >= 0; --i) {
                if (TPluginDownload *download = protocol->GetDownload(i))
                    result.append(download);
            }
        } catch (...) {
            // A plug-in whose list fails is passed over.
        }
    }
    return result;
}

TPluginDownload *TScheduler::findDownload(const QString &name) const
{
    // The first download in downloads() order with that exact name wins. With none, null is
    // returned and the start and pause actions do nothing.
    for (TPluginDownload *download : downloads()) {
        try {
            if (download->GetName() == name)
                return download;
        } catch (...) {
        }
    }
    return nullptr;
}

void TScheduler::StartDownload(const XmlElement *task)
{
    if (TPluginDownload *download = findDownload(task->attribute(QStringLiteral("Download")))) {
        download->SetStatus(dcQueue);
        startDownloads();
    }
}

void TScheduler::PauseDownload(const XmlElement *task)
{
    if (TPluginDownload *download = findDownload(task->attribute(QStringLiteral("Download"))))
        download->SetStatus(dcPause);
}

void TScheduler::StartAllDownloads()
{
    for (TPluginDownload *download : downloads()) {
        try {
            // Only paused downloads are queued; the scheduling pass runs once after all of them.
            if (download->Status == dsPaused)
                download->SetStatus(dcQueue);
        } catch (...) {
        }
    }
    startDownloads();
}

void TScheduler::PauseAllDownloads()
{
    // Waiting and running downloads; finished, stopped and failed ones stay
    // as they are.
    for (TPluginDownload *download : downloads()) {
        try {
            if (download->Status == dsWaiting || download->Status == dsRunning)
                download->SetStatus(dcPause);
        } catch (...) {
        }
    }
}

void TScheduler::setProjects(const QString *name, int status)
{
    if (!m_host.ProjectNames || !m_host.SetProjectStatus)
        return;
    const QStringList names = m_host.ProjectNames();
    for (int i = 0; i < names.size(); ++i) {
        // A null name changes every project. A given name changes each project with that exact
        // name, duplicates included, addressed by its position in the list.
        if (!name || names.at(i) == *name)
            m_host.SetProjectStatus(i, status);
    }
}

void TScheduler::StartProject(const XmlElement *task)
{
    const QString name = task->attribute(QStringLiteral("Project"));
    setProjects(&name, 1);
    startDownloads();
}

void TScheduler::StopProject(const XmlElement *task)
{
    const QString name = task->attribute(QStringLiteral("Project"));
    setProjects(&name, 4);
}

void TScheduler::StartAllProjects()
{
    setProjects(nullptr, 1);
    startDownloads();
}

void TScheduler::StopAllProjects()
{
    setProjects(nullptr, 4);
}

void TScheduler::setLimits(bool on)
{
    if (!m_options)
        return;
    for (const QString &section : SectionsWithLimits)
        m_options->SetSectionBool(section, QStringLiteral("LimitSpeed"), on);
}

void TScheduler::LimitOn()
{
    setLimits(true);
}

void TScheduler::LimitOff()
{
    setLimits(false);
}
