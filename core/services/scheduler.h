#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <functional>

class TOptions;
class TPluginDownload;
class TPluginProtocol;
class XmlElement;
struct TDownloadOptions;

// What the scheduler's actions reach in the rest of the program. The
// controller connects them; an unset hook does nothing.
struct TSchedulerHost
{
    // Adds a download without asking (no referer, no values, no project).
    std::function<void(const QString &url, const TDownloadOptions &options)> AddDownload;
    // The controller's scheduling pass.
    std::function<void()> StartDownloads;
    // The protocol plug-ins in the host's order.
    std::function<QList<TPluginProtocol *>()> Protocols;
    // The open projects, in the controller's order: their names, and a status
    // change by position (1 start or resume, 4 pause).
    std::function<QStringList()> ProjectNames;
    std::function<void(int index, int status)> SetProjectStatus;
    // The program's full exit action.
    std::function<void()> Exit;
};

// Runs the user's scheduled tasks, the "Task" children of the settings'
// "Scheduler" section, from the controller's tick. It remembers the date and
// time of its previous tick and fires each task whose time of day falls
// after it and up to now, so neither midnight, a late tick nor a clock set
// back makes a task run twice or be missed.
class TScheduler
{
public:
    enum Action {
        FetchUrlAction = 0,
        StartDownloadAction,
        PauseDownloadAction,
        StartAllDownloadsAction,
        PauseAllDownloadsAction,
        StartProjectAction,
        StopProjectAction,
        StartAllProjectsAction,
        StopAllProjectsAction,
        LimitOnAction,
        LimitOffAction,
        CloseAction,
    };

    using Clock = std::function<QDateTime()>;

    explicit TScheduler(TOptions *options = nullptr, TSchedulerHost host = {}, Clock clock = {});
    ~TScheduler();

    TScheduler(const TScheduler &) = delete;
    TScheduler &operator=(const TScheduler &) = delete;

    void setOptions(TOptions *options) { m_options = options; }
    void setHost(TSchedulerHost host) { m_host = std::move(host); }

    // When the previous tick looked at the tasks.
    QDateTime LastCheck;

    void Tick();

    // The actions; each takes the task that fired.
    void FetchUrl(const XmlElement *task);
    void StartDownload(const XmlElement *task);
    void PauseDownload(const XmlElement *task);
    void StartAllDownloads();
    void PauseAllDownloads();
    void StartProject(const XmlElement *task);
    void StopProject(const XmlElement *task);
    void StartAllProjects();
    void StopAllProjects();
    void LimitOn();
    void LimitOff();

    // Whether a day code lets a task run on an ISO day of the week
    // (Monday 1 to Sunday 7).
    static bool DayMatches(int dayCode, int isoDay);
    // Task times are written as "HH:mm:ss" and read leniently: that form,
    // hours and minutes alone, a 12-hour clock, or the system's or the C
    // locale's time formats. Invalid when nothing fits.
    static QString TimeToText(const QTime &time);
    static QTime TimeFromText(const QString &text);

    // A tick that comes later than this after the previous one looks back
    // no further: every day code repeats within a week.
    static constexpr qint64 LookBackSecs = 7 * 24 * 3600;
    // A clock set back by more than this is taken as corrected rather than
    // adjusted: the scheduler starts over from the new time.
    static constexpr qint64 SetBackLimitSecs = 24 * 3600;

    // Unfinished downloads the scheduler may touch: plug-in by plug-in in the
    // host's order, each from its last download to its first, leaving out
    // the plug-ins that ask to be skipped. The scheduler dialog lists these.
    QList<TPluginDownload *> downloads() const;

private:
    bool isDue(const XmlElement *task, const QDateTime &from, const QDateTime &now) const;
    void run(const XmlElement *task);
    void startDownloads();
    TPluginDownload *findDownload(const QString &name) const;
    void setProjects(const QString *name, int status);
    void setLimits(bool on);

    TOptions *m_options = nullptr;
    TSchedulerHost m_host;
    Clock m_clock;
};
