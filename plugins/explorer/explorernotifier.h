#pragma once

#include "plugins/explorer/explorerplugin.h"
#include "plugins/explorer/kitnamespace.h"

#include "contract/notifier.h"
#include "contract/plugindownload.h"

namespace SIVANO_EXPLORER_NS {

// Base of the explorers' download notifiers. The host calls the On...
// entries; each runs the matching Handle... override through Guarded(), so
// an exception in a window's handling goes to the host log with the
// library's prefix instead of crossing back into the host.
class TExplorerNotifier : public TNotifier
{
public:
    explicit TExplorerNotifier(quint8 events) { Events = events; }

    void OnDate(TDateTime Date) final { Guarded([&] { HandleDate(Date); }); }
    void OnSize(qint64 Size) final { Guarded([&] { HandleSize(Size); }); }
    void OnProgress(qint64 Position, qint64 Max) final { Guarded([&] { HandleProgress(Position, Max); }); }
    void OnData(qint64 Count) final { Guarded([&] { HandleData(Count); }); }
    void OnComplete(const QByteArray &Data) final { Guarded([&] { HandleComplete(Data); }); }
    void OnStatus(quint8 Status) final { Guarded([&] { HandleStatus(Status); }); }
    void OnSetValue(const TShortText &Name, const TShortText &Value) final
    {
        Guarded([&] { HandleSetValue(Name.toString(), Value.toString()); });
    }
    void OnLog(const TShortText &Text) final { Guarded([&] { HandleLog(Text.toString()); }); }

protected:
    virtual void HandleDate(TDateTime) {}
    virtual void HandleSize(qint64) {}
    virtual void HandleProgress(qint64, qint64) {}
    virtual void HandleData(qint64) {}
    virtual void HandleComplete(const QByteArray &) {}
    virtual void HandleStatus(quint8) {}
    virtual void HandleSetValue(const QString &, const QString &) {}
    virtual void HandleLog(const QString &) {}
};

// Tells a notifier's download to stop; a download that is already going
// has nothing more to stop.
inline void StopNotifierJob(TNotifier *notifier) noexcept
{
    if (TPluginDownload *job = notifier ? notifier->Job : nullptr) {
        try {
            job->SetStatus(dcStop);
        } catch (...) {
            // Nothing more to stop.
        }
    }
}

// Lets go of a window's notifier: it stops reporting to the window and its
// download is told to stop. Null is allowed.
template<typename Notifier>
void ReleaseNotifier(Notifier *notifier) noexcept
{
    if (!notifier)
        return;
    notifier->Explorer = nullptr;
    StopNotifierJob(notifier);
}

} // namespace SIVANO_EXPLORER_NS
