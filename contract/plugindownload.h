#pragma once

#include "contract/records.h"
#include "contract/shorttext.h"

#include <QByteArray>
#include <QString>

class TNotifier;
class TSProject;

// Commands of TPluginDownload::SetStatus.
enum TDownloadCommand : quint8 {
    dcQueue = 0,    // queue, or resume a paused download
    dcStart = 1,
    dcPause = 2,
    dcStop = 4,
};

// Kind of a download.
enum TDownloadKind : quint8 {
    dkHttp = 0,
    dkFtp = 1,
    dkNews = 2,
    dkOther = 3,
};

// One transfer, made by a protocol plug-in for one address.
//
// Who deletes what:
// - A protocol plug-in creates its downloads (CreateDownload) and lists them
//   (GetDownload).
// - A download whose Project is set belongs to that project: the project
//   takes it out of its list first and then calls Free(); nobody else frees
//   it, the plug-in included.
// - A download without a project belongs to its plug-in, which frees the
//   ones it still holds when it is itself deleted.
// - Free() is the only way to delete a download (the destructor is
//   protected). The download's destructor takes it out of its plug-in's list
//   and deletes its notifier, so no list keeps a dangling entry.
// Fields are written by the host directly before the download starts.
class TPluginDownload
{
public:
    TDateTime MinDate = 0;          // only a newer remote file is fetched
    quint8 Kind = dkOther;
    TSProject *Project = nullptr;   // owning project; null for single downloads
    qint32 RetryCount = 0;
    quint8 Resumable = 0;
    quint8 Priority = 0;
    quint8 KeepInMemory = 0;        // content goes to the notifier's OnComplete
    qint32 Mode = 0;                // 5 for the plug-ins' own direct downloads
    TShortText User;
    TShortText Password;
    TShortText FileName;
    qint64 Received = 0;
    qint64 Size = 0;
    quint8 Status = 0;              // TDownloadStatus
    TDateTime RemoteDate = 0;
    QString Url;

    TPluginDownload(const TPluginDownload &) = delete;
    TPluginDownload &operator=(const TPluginDownload &) = delete;

    void Free() { delete this; }

    virtual QString GetTimeLeft() = 0;                                      // 0
    virtual QString GetName() = 0;                                          // 1
    virtual qint32 GetProgress() = 0;                                       // 2, percent
    virtual qint64 GetSpeed() = 0;                                          // 3, bytes per second
    virtual qint32 GetThreadCount() = 0;                                    // 4
    virtual qint32 GetDuration() = 0;                                       // 5, seconds
    virtual qint32 GetSecondsLeft() = 0;                                    // 6
    virtual void SetSavePath(const QString &Path) = 0;                      // 7
    virtual void SetUser(const QString &User) = 0;                          // 8
    virtual void SetPassword(const QString &Password) = 0;                  // 9
    virtual void Reserved10() {}                                            // 10, never called
    virtual void Reserved11() {}                                            // 11, never called
    // Full path; empty clears it.
    virtual void SetFileName(const QString &FileName) = 0;                  // 12
    virtual void Reserved13() {}                                            // 13, never called
    // A TDownloadCommand.
    virtual void SetStatus(quint8 Status) = 0;                              // 14
    virtual void SetUrl(const QString &Url) = 0;                            // 15
    virtual void Reserved16() {}                                            // 16, never called
    virtual void ShowProperties() = 0;                                      // 17
    // The download takes the notifier over and deletes the one it replaces;
    // it sets the notifier's Job. Null detaches (and deletes) the current one.
    virtual void SetNotifier(TNotifier *Notifier) = 0;                      // 18
    virtual void Reserved19() {}                                            // 19, never called
    virtual void SetValue(const QString &Name, const QString &Value) = 0;   // 20
    virtual QString GetValue(const QString &Name) = 0;                      // 21
    virtual void Reserved22() {}                                            // 22, never called
    // The download's XML element as text.
    virtual void LoadState(const QByteArray &State) = 0;                    // 23
    virtual QByteArray SaveState() = 0;                                     // 24
    // The local file the download would write for Url.
    virtual QString GetLocalName(const QString &Url) = 0;                   // 25

protected:
    TPluginDownload() = default;
    virtual ~TPluginDownload() = default;

    // SetNotifier for a download that keeps its notifier in held.
    void ReplaceNotifier(TNotifier *&held, TNotifier *notifier);
};
