/*
 * Defines the destructor and an empty default for each DownloadObserver event; DownloadEvents
 * calls every event through the base class, so an event a view does not override simply does
 * nothing.
 */
#include "core/downloadobserver.h"

// Every event is optional: a view overrides the ones it shows.
DownloadObserver::~DownloadObserver() = default;
void DownloadObserver::downloadAdded(TPluginDownload *, qint64) {}
void DownloadObserver::downloadDate(TPluginDownload *, qint64, TDateTime) {}
void DownloadObserver::downloadSize(TPluginDownload *, qint64, qint64) {}
void DownloadObserver::downloadProgress(TPluginDownload *, qint64, qint64, qint64) {}
void DownloadObserver::downloadData(TPluginDownload *, qint64, qint64) {}
void DownloadObserver::downloadStatus(TPluginDownload *, qint64, quint8) {}
void DownloadObserver::downloadValue(TPluginDownload *, qint64, const QString &, const QString &) {}
void DownloadObserver::downloadLog(TPluginDownload *, qint64, const QString &) {}
void DownloadObserver::downloadRemoved(qint64) {}
