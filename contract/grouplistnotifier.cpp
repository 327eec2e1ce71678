/*
 * Follows a news server's group-list download and turns its callbacks into the two outcomes that
 * subclasses handle: a failed status calls ListFailed, and a "groupscount" value calls
 * GroupsDownloaded. Start gives the notifier to the download, which owns it from then on. OnLog
 * collects the server's answer lines into Lines, and LinesText joins them for display.
 */
#include "contract/grouplistnotifier.h"

#include "base/utils.h"
#include "contract/plugindownload.h"
#include "contract/sivanocore.h"

TGroupListNotifier::TGroupListNotifier(quint8 events)
    : Lines{QString()}
{
    Events = events;
}

QString TGroupListNotifier::ActionValue(TListAction action)
{
    return action == Update ? QStringLiteral("list_update") : QStringLiteral("list_refresh");
}

TPluginDownload *TGroupListNotifier::Start(TSivanoCore *core, const QString &server, TListAction action,
                                           TGroupListNotifier *notifier)
{
    TPluginDownload *job = nullptr;
    try {
        if (core)
            job = core->AddDirectDownloadFreezed(TShortText(QStringLiteral("news://") + server), notifier);
    } catch (...) {
        job = nullptr;
    }
    // No download means nothing took over the notifier, so it is freed here, and the caller must
    // not touch it after a null return.
    if (!job) {
        delete notifier;
        return nullptr;
    }
    job->SetValue(QStringLiteral("action"), ActionValue(action));
    job->SetStatus(dcStart);
    return job;
}

void TGroupListNotifier::StopDownload()
{
    try {
        if (Job)
            Job->SetStatus(dcStop);
    } catch (...) {
        // The download may be going away already; letting go is all we want.
    }
}

QString TGroupListNotifier::LinesText() const
{
    QString text;
    for (const QString &line : Lines)
        text += line + QLatin1Char('\n');
    return text;
}

void TGroupListNotifier::OnStatus(quint8 Status)
{
    if (Job)
        Job->Mode = 1;
    if (Status == dsFailed)
        ListFailed();
}

void TGroupListNotifier::OnSetValue(const TShortText &Name, const TShortText &Value)
{
    if (Name.toString() != QLatin1String("groupscount"))
        return;
    bool ok = false;
    // Surrounding spaces are trimmed first, so " 1234 " gives 1234, while "abc" gives 0.
    const qint64 count = Value.toString().trimmed().toLongLong(&ok);
    GroupsDownloaded(ok ? count : 0);
}

void TGroupListNotifier::OnLog(const TShortText &Text)
{
    const QString text = Text.toString();
    if (!text.startsWith(QLatin1Char('=')))
        return;
    // The first, empty line always stays; older server lines make room.
    if (Lines.size() > MaxLines)
        Lines.removeAt(1);
    Lines.append(TSUtils::TrimControls(text).left(MaxLineLength));
}
