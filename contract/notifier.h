#pragma once

#include "contract/records.h"
#include "contract/shorttext.h"

#include <QByteArray>

class TPluginDownload;

// Status of a download as reported through TNotifier::OnStatus and kept in
// TPluginDownload::Status.
enum TDownloadStatus : quint8 {
    dsWaiting = 0,   // waiting or stopped
    dsRunning = 1,
    dsPaused = 2,
    dsDone = 3,
    dsStopped = 4,   // stopped or refused
    dsFailed = 5,
};

// The Events value each notifier class sets in its constructor; only the
// download objects read it.
namespace NotifierEvents {
constexpr quint8 HostDownload = 100;
constexpr quint8 ProjectDownload = 111;
constexpr quint8 DownloadGfx = 55;
constexpr quint8 NewJobList = 48;
constexpr quint8 Search = 40;
constexpr quint8 AutoUpdater = 8;
constexpr quint8 NewsHeader = 116;
constexpr quint8 NewsBody = 62;
constexpr quint8 NewsGroupList = 52;
constexpr quint8 FtpExplorer = 112;
constexpr quint8 WebPage = 60;
constexpr quint8 WebSize = 34;
} // namespace NotifierEvents

// The callbacks of one download to whoever follows it. The download calls
// them on the user-interface thread. Once attached with SetNotifier the
// notifier belongs to the download, which deletes it when it is replaced or
// when the download itself is freed; an owner that goes away first must not
// delete it but detach from it (clear its own back reference) and stop the
// download.
class TNotifier
{
public:
    TPluginDownload *Job = nullptr;  // set by the download when attached
    quint8 Events = 0;

    virtual ~TNotifier() = default;

    virtual void OnDate(TDateTime Date) = 0;                                      // 0
    virtual void OnSize(qint64 Size) = 0;                                         // 1
    virtual void OnProgress(qint64 Position, qint64 Max) = 0;                     // 2
    // Bytes received since the previous call.
    virtual void OnData(qint64 Count) = 0;                                        // 3
    // The content of a download kept in memory, once complete.
    virtual void OnComplete(const QByteArray &Data) = 0;                          // 4
    virtual void OnStatus(quint8 Status) = 0;                                     // 5
    virtual void OnSetValue(const TShortText &Name, const TShortText &Value) = 0; // 6
    virtual void OnLog(const TShortText &Text) = 0;                               // 7
};
