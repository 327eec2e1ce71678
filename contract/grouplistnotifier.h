#pragma once

#include "contract/notifier.h"

#include <QString>
#include <QStringList>

class TSivanoCore;

// Follows the download of a news server's group list, which the protocol
// plug-in writes into the server's group-list file. The new-job wizard and
// the news explorer's group chooser derive their list notifiers from it and
// only say how the outcome reaches the user.
//
// What it keeps: the log lines that start with "=" (the server's own
// answers), trimmed, after one empty first line. They come from the
// network, so at most MaxLines are kept (the newest), each cut to
// MaxLineLength characters.
//
// Starting one:
//
//     auto *notifier = new TMyListNotifier(...);
//     TPluginDownload *job = TGroupListNotifier::Start(core, server,
//                                                      TGroupListNotifier::Refresh, notifier);
//     // job null: no download, and the notifier was freed
class TGroupListNotifier : public TNotifier
{
public:
    static constexpr int MaxLines = 200;
    static constexpr int MaxLineLength = 1024;

    // The "action" value of the download.
    enum TListAction {
        Refresh,  // "list_refresh": the whole list again
        Update,   // "list_update": the groups new since the last fetch
    };
    static QString ActionValue(TListAction action);

    explicit TGroupListNotifier(quint8 events);

    QStringList Lines;  // starts with one empty line

    // Starts a paused direct download of "news://" + server followed by
    // notifier, sets its "action" and starts it. The download takes the
    // notifier; when none results, the notifier is freed and null returned.
    static TPluginDownload *Start(TSivanoCore *core, const QString &server, TListAction action,
                                  TGroupListNotifier *notifier);
    // Tells the followed download to stop; a failure is ignored.
    void StopDownload();

    // Every kept line, each followed by a line break (the first one empty).
    QString LinesText() const;

    void OnDate(TDateTime) override {}
    void OnSize(qint64) override {}
    void OnProgress(qint64, qint64) override {}
    void OnData(qint64) override {}
    void OnComplete(const QByteArray &) override {}
    // Marks the download as the list's own (Mode 1) on every status; a
    // failure calls ListFailed.
    void OnStatus(quint8 Status) override;
    // "groupscount" calls GroupsDownloaded with the number (0 when it is
    // not one); other names are ignored.
    void OnSetValue(const TShortText &Name, const TShortText &Value) override;
    void OnLog(const TShortText &Text) override;

protected:
    // How the outcome reaches the user. They run inside the host's call, so
    // they must not throw.
    virtual void ListFailed() = 0;
    virtual void GroupsDownloaded(qint64 count) = 0;
};
