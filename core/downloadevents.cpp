/*
 * Follows downloads by giving each one a Relay as its notifier, carrying a serial id; the relay
 * passes every event first to the registered observers and then to the handler it owns.
 * DownloadEvents finds relays by serial and by download, and a relay's destructor removes it from
 * both maps and tells the observers its id is gone. A shared alive flag, copied before each
 * fan-out, stops the calls when an observer or the handler frees the download and the relay with
 * it. The destructor unhooks the remaining relays so they no longer call back.
 */
#include "core/downloadevents.h"

#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "core/downloadobserver.h"

#include <utility>

template<typename Call>
void DownloadEvents::notify(const std::shared_ptr<bool> &alive, Call &&call)
{
    if (m_observers.isEmpty())
        return;
    // Observers may come and go during a call: each one still registered
    // gets the event, once.
    const QList<DownloadObserver *> observers = m_observers;
    for (DownloadObserver *observer : observers) {
        if (!*alive)
            return;
        if (m_observers.contains(observer))
            call(observer);
    }
}

// The notifier a followed download holds. It lives as long as the download
// keeps it and owns the handler behind it.
class DownloadEvents::Relay : public TNotifier
{
public:
    Relay(DownloadEvents *events, qint64 serial)
        : Serial(serial)
        , Record(events)
    {
    }

    ~Relay() override
    {
        *Alive = false;
        if (Record)
            Record->relayGone(this);
        delete Handler;
    }

    void setHandler(TNotifier *handler)
    {
        if (handler == Handler)
            return;
        // The previous handler is deleted; the relay then copies the new handler's Events and
        // hands it the relay's Job.
        delete std::exchange(Handler, handler);
        if (Handler) {
            Handler->Job = Job;
            Events = Handler->Events;
        }
    }

    void OnDate(TDateTime Date) override
    {
        pass([&](DownloadObserver *o) { o->downloadDate(Job, Serial, Date); },
             [&](TNotifier *h) { h->OnDate(Date); });
    }
    void OnSize(qint64 Size) override
    {
        pass([&](DownloadObserver *o) { o->downloadSize(Job, Serial, Size); },
             [&](TNotifier *h) { h->OnSize(Size); });
    }
    void OnProgress(qint64 Position, qint64 Max) override
    {
        pass([&](DownloadObserver *o) { o->downloadProgress(Job, Serial, Position, Max); },
             [&](TNotifier *h) { h->OnProgress(Position, Max); });
    }
    void OnData(qint64 Count) override
    {
        pass([&](DownloadObserver *o) { o->downloadData(Job, Serial, Count); },
             [&](TNotifier *h) { h->OnData(Count); });
    }
    // The content is the handler's business only.
    void OnComplete(const QByteArray &Data) override
    {
        pass([](DownloadObserver *) {}, [&](TNotifier *h) { h->OnComplete(Data); });
    }
    void OnStatus(quint8 Status) override
    {
        pass([&](DownloadObserver *o) { o->downloadStatus(Job, Serial, Status); },
             [&](TNotifier *h) { h->OnStatus(Status); });
    }
    void OnSetValue(const TShortText &Name, const TShortText &Value) override
    {
        // Converted once and shared by every observer.
        const QString name = Name.toString();
        const QString value = Value.toString();
        pass([&](DownloadObserver *o) { o->downloadValue(Job, Serial, name, value); },
             [&](TNotifier *h) { h->OnSetValue(Name, Value); });
    }
    void OnLog(const TShortText &Text) override
    {
        const QString text = Text.toString();
        pass([&](DownloadObserver *o) { o->downloadLog(Job, Serial, text); },
             [&](TNotifier *h) { h->OnLog(Text); });
    }

    const qint64 Serial;
    TPluginDownload *Download = nullptr;
    DownloadEvents *Record;  // cleared when the record goes first
    TNotifier *Handler = nullptr;
    // Set only once attach has finished, so downloadRemoved reaches only downloads whose
    // downloadAdded was sent.
    bool Announced = false;
    // Cleared when the relay is destroyed: an observer or the handler may
    // free the download, and the relay with it, during a call.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);

private:
    // Observers first, then the handler; the handler's call comes last
    // because it may free the download.
    template<typename ToObserver, typename ToHandler>
    void pass(ToObserver &&toObserver, ToHandler &&toHandler)
    {
        // A local copy keeps the flag readable after the relay itself is deleted during a call.
        const std::shared_ptr<bool> alive = Alive;
        if (Record)
            Record->notify(alive, toObserver);
        if (!*alive || !Handler)
            return;
        // Job is refreshed before every handler call.
        Handler->Job = Job;
        toHandler(Handler);
    }
};

DownloadEvents::DownloadEvents() = default;

DownloadEvents::~DownloadEvents()
{
    // Relays that outlive this object stop reporting to it.
    for (Relay *relay : std::as_const(m_bySerial))
        relay->Record = nullptr;
}

qint64 DownloadEvents::attach(TPluginDownload *download, TNotifier *handler)
{
    if (!download) {
        // With no download nothing would own the handler, so it is deleted; 0 is never an id.
        delete handler;
        return 0;
    }
    if (Relay *relay = m_byDownload.value(download)) {
        relay->setHandler(handler);
        // A followed download keeps its id and hears no second added event.
        return relay->Serial;
    }
    auto *relay = new Relay(this, m_nextSerial++);
    relay->Download = download;
    const std::shared_ptr<bool> alive = relay->Alive;
    m_bySerial.insert(relay->Serial, relay);
    m_byDownload.insert(download, relay);
    download->SetNotifier(relay);
    // The download may free the relay during SetNotifier; relayGone has then cleared both maps,
    // and since Announced is still false no removed event goes out.
    if (!*alive) {
        // The download would not keep a notifier.
        delete handler;
        return 0;
    }
    relay->setHandler(handler);
    relay->Announced = true;
    // Copied because the relay may be freed during an observer's call.
    const qint64 serial = relay->Serial;
    notify(alive, [&](DownloadObserver *o) { o->downloadAdded(download, serial); });
    return serial;
}

void DownloadEvents::setHandler(TPluginDownload *download, TNotifier *handler)
{
    if (!download) {
        delete handler;
        return;
    }
    if (Relay *relay = m_byDownload.value(download))
        relay->setHandler(handler);
    else
        download->SetNotifier(handler);
}

TPluginDownload *DownloadEvents::find(qint64 serial) const
{
    const Relay *relay = m_bySerial.value(serial);
    return relay ? relay->Download : nullptr;
}

qint64 DownloadEvents::serial(TPluginDownload *download) const
{
    const Relay *relay = m_byDownload.value(download);
    return relay ? relay->Serial : 0;
}

QList<qint64> DownloadEvents::serials() const
{
    // Ids only grow, so ascending keys are the order of adding.
    return m_bySerial.keys();
}

void DownloadEvents::addObserver(DownloadObserver *observer)
{
    // Null and repeated observers are ignored, so each one is called once per event.
    if (observer && !m_observers.contains(observer))
        m_observers.append(observer);
}

void DownloadEvents::removeObserver(DownloadObserver *observer)
{
    m_observers.removeAll(observer);
}

void DownloadEvents::clearObservers()
{
    m_observers.clear();
}

void DownloadEvents::relayGone(Relay *relay)
{
    m_bySerial.remove(relay->Serial);
    // Only this relay's own entry for the download is removed.
    if (m_byDownload.value(relay->Download) == relay)
        m_byDownload.remove(relay->Download);
    if (!relay->Announced)
        return;
    const qint64 serial = relay->Serial;
    const QList<DownloadObserver *> observers = m_observers;
    for (DownloadObserver *observer : observers) {
        if (m_observers.contains(observer))
            observer->downloadRemoved(serial);
    }
}
