#pragma once

#include <QString>

#include <functional>
#include <memory>

class TPluginDownload;
class TSProject;

// A progress window shown while a large project file is written or read.
class TProgressWindow
{
public:
    virtual ~TProgressWindow() = default;
    virtual void SetMax(qint64 max) = 0;
    virtual void SetPosition(qint64 position) = 0;
};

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
    // A progress window with that caption, shown until it is destroyed.
    std::function<std::unique_ptr<TProgressWindow>(const QString &caption)> OpenProgress;

    qint32 newId();
    void log(const QString &text, bool detail = false) const;
};

// The one set of services every project uses.
TProjectServices &ProjectServices();
