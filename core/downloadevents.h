#pragma once

#include <QHash>
#include <QList>
#include <QMap>

#include <memory>

class DownloadObserver;
class TNotifier;
class TPluginDownload;

// The controller's record of the downloads it follows, with their serial
// ids, and the fan-out of their events to the observers (see
// DownloadObserver for how views use it).
//
// A followed download's notifier is a relay that belongs to the download
// like any notifier: it carries the serial id, passes every event to the
// observers and then to the notifier that owns the download's handling (the
// controller's host notifier or a project's notifier), which the relay
// owns. When the download frees its notifier, the observers hear that it
// was removed.
class DownloadEvents
{
public:
    DownloadEvents();
    // Downloads that outlive this object keep working; they are simply no
    // longer followed.
    ~DownloadEvents();

    DownloadEvents(const DownloadEvents &) = delete;
    DownloadEvents &operator=(const DownloadEvents &) = delete;

    // Follows a download: it gets a relay with a new serial id and handler
    // behind it, and the observers hear that it was added. A download that is
    // followed already keeps its id and only changes handler. Returns the id.
    qint64 attach(TPluginDownload *download, TNotifier *handler);
    // Puts handler behind the relay of a followed download, deleting the
    // previous one; a download that is not followed gets handler as its
    // notifier. Null leaves the download followed without a handler.
    void setHandler(TPluginDownload *download, TNotifier *handler);
    // Null when no live download has that id.
    TPluginDownload *find(qint64 serial) const;
    // 0 when the download is not followed.
    qint64 serial(TPluginDownload *download) const;
    // The ids of the live downloads, oldest first.
    QList<qint64> serials() const;
    int count() const { return int(m_bySerial.size()); }

    void addObserver(DownloadObserver *observer);
    void removeObserver(DownloadObserver *observer);
    // Stops every call to observers (the program is shutting down).
    void clearObservers();

private:
    class Relay;
    friend class Relay;

    // Calls every observer while alive holds.
    template<typename Call>
    void notify(const std::shared_ptr<bool> &alive, Call &&call);
    void relayGone(Relay *relay);

    qint64 m_nextSerial = 1;
    // Ordered by id, which is the order of adding.
    QMap<qint64, Relay *> m_bySerial;
    QHash<TPluginDownload *, Relay *> m_byDownload;
    QList<DownloadObserver *> m_observers;
};
