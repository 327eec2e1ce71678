#pragma once

#include "contract/records.h"

#include <QString>

class TPluginDownload;

// How a view follows the downloads of the program without taking them over.
//
// Every download the controller adds or adopts (single downloads, project
// downloads, the downloads plug-ins hand over with AddedDownload) is
// followed by the controller, which passes each of its events on to every
// registered observer. A download's own notifier stays the controller's (or
// its project's): a view never calls SetNotifier on a download.
//
// Registering: Sucker->Downloads->addObserver(this) when the view is built,
// Sucker->Downloads->removeObserver(this) before it goes. Observers that
// exist when downloads are already there read them with
// Sucker->Downloads->serials() and find(serial).
//
// Serial ids: each followed download gets a serial id when it is added,
// unique while the program runs and never reused (0 is never an id). Rows,
// menus and tray entries keep the id, never the pointer, and look the
// download up with Sucker->Downloads->find(serial) when they act on it; a
// download that has gone gives null.
//
// Calls come on the user-interface thread, in the order the download
// reports its events, and every observer sees an event before the download's
// own notifier does. Between two calls the download may go away; the
// pointer passed in is valid only during the call. An observer may register
// or unregister observers and may act on the download (pause, delete)
// during a call; observers not yet called then still get the event only
// while the download lives. Nothing is called once the controller is
// being destroyed.
class DownloadObserver
{
public:
    virtual ~DownloadObserver();

    // The download has its settings, owning project and serial id.
    virtual void downloadAdded(TPluginDownload *download, qint64 serial);
    virtual void downloadDate(TPluginDownload *download, qint64 serial, TDateTime date);
    virtual void downloadSize(TPluginDownload *download, qint64 serial, qint64 size);
    virtual void downloadProgress(TPluginDownload *download, qint64 serial, qint64 position, qint64 max);
    // Bytes received since the previous call.
    virtual void downloadData(TPluginDownload *download, qint64 serial, qint64 count);
    // A TDownloadStatus.
    virtual void downloadStatus(TPluginDownload *download, qint64 serial, quint8 status);
    // A named value the download reports ("title", "redirect", ...).
    virtual void downloadValue(TPluginDownload *download, qint64 serial, const QString &name, const QString &value);
    // One line of the download's own log.
    virtual void downloadLog(TPluginDownload *download, qint64 serial, const QString &text);
    // The download is being freed: only its serial id is left, and it names
    // nothing from now on.
    virtual void downloadRemoved(qint64 serial);
};
