#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TNotifier;
class TPluginDownload;
class TSProject;

// What projects and start points ask of the controller and of the windows.
// The controller fills these in at start-up; an empty entry gives the
// answer of a program without controller or windows (ids from a local
// counter, no log, no download, no progress window).
struct TProjectServices
{
    std::function<qint32()> NewId;
    std::function<void(const QString &text, bool detail)> Log;
    // The project changed: the views refresh it.
    std::function<void(TSProject *project)> ProjectChanged;
    // Makes a download of the project for url, or returns null.
    std::function<TPluginDownload *(const QString &url, TSProject *owner)> AddDownload;
    // The progress window of a long save: step done of total.
    std::function<void(const QString &caption, int done, int total)> SaveProgress;
    // Destroys a completed or stopped project once every caller has
    // returned (the controller's delete spool); unset, nobody does.
    std::function<void(TSProject *project)> Dispose;
    // The time of day; tests set a clock of their own. Only compared with
    // other readings, so the real clock gives UTC, which needs no look-up
    // of the time zone on every finished file.
    std::function<QDateTime()> Now;
    // Lets the user confirm found addresses (WindowServices::confirmUrls).
    std::function<bool(const QString &urls, const QString &projectName, QStringList *ticked)> ConfirmUrls;
    // Gives a download the project's notifier without taking it from the
    // controller, which goes on passing its events to the views.
    std::function<void(TPluginDownload *download, TNotifier *notifier)> SetNotifier;

    qint32 newId();
    QDateTime now() const;
    void log(const QString &text, bool detail = false) const;
    // Unset, the answer is OK with every address ticked.
    bool confirmUrls(const QString &urls, const QString &projectName, QStringList *ticked) const;
    // Unset, the notifier goes to the download directly.
    void setNotifier(TPluginDownload *download, TNotifier *notifier) const;
};

// The one set of services every project uses.
TProjectServices &ProjectServices();
