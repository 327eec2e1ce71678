#pragma once

#include "contract/plugincore.h"

#include <QString>

class TPluginDownload;

// The scheme of an address as every part of the program reads it: the text
// before "://", trimmed and in lower case; empty when there is no "://".
QString urlScheme(const QString &url);

// A plug-in that makes transfers for one or more schemes (Kind 1). It owns
// the downloads it creates, except those a project holds (TPluginDownload).
class TPluginProtocol : public TPluginCore
{
public:
    quint8 SchedulerSkip = 0;  // 2: the scheduler leaves this plug-in's downloads alone

    explicit TPluginProtocol(TSivanoCore *core) : TPluginCore(core) { Kind = pkProtocol; }

    virtual qint32 GetMaxConnections() = 0;
    // Lower-case scheme; Index below EntryCount.
    virtual QString GetProtocol(qint32 Index) = 0;
    virtual qint32 GetActiveCount() = 0;   // downloads in progress
    virtual qint32 GetPendingCount() = 0;  // downloads not finished
    virtual qint64 GetTotalSpeed() = 0;    // bytes per second, all downloads
    virtual TPluginDownload *GetDownload(qint32 Index) = 0;
    virtual void ProcessQueue() = 0;       // starts waiting downloads
    virtual void StopAll() = 0;            // stops every transfer (exit)
    virtual TPluginDownload *CreateDownload(const QString &Url) = 0;
    virtual TPluginDownload *FindDownload(const QString &Url) = 0;
};
