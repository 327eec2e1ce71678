#pragma once

#include <QString>

// What the core's exchange with the browser side and a second instance asks
// of the main window. The main window implements it; this base is the
// stand-in for a program without one (tests, early start-up): the window
// actions do nothing and a project file is reopened directly.
class MainWindowLink
{
public:
    virtual ~MainWindowLink();

    // Restores the window and brings it to the front.
    virtual void Restore();
    virtual void NewJob();
    virtual void ShowOptions();
    // Re-reads the settings that the window shows (speed limits and so on).
    virtual void UpdateFromOptions();
    // The new-job wizard for a web site or an FTP site, preset with url.
    virtual void DownloadWebsite(const QString &url);
    virtual void DownloadFtp(const QString &url);
    // Switches the list to the kind of a handed-over text.
    virtual void SelectViewForUrl(const QString &text);
    // Opens a project file that came from outside.
    virtual void OpenProject(const QString &fileName);
};
