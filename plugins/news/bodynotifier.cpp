/*
 * Relays the previewed message's download to the NNTP window, while Explorer is still set. Author
 * and subject go to the message labels, progress goes to the body box as a percentage, and the
 * finished data goes to the body box. Only a failed status is passed on.
 */
#include "bodynotifier.h"

#include "nntpexplorer.h"

#include "contract/plugindownload.h"

namespace NewsRover {

TBodyNotifier::TBodyNotifier(TfoNntpExplorer *explorer)
    : TExplorerNotifier(NotifierEvents::NewsBody)
    , Explorer(explorer)
{
}

TBodyNotifier::~TBodyNotifier()
{
    if (Explorer && Explorer->BodyNotifier == this)
        Explorer->BodyNotifier = nullptr;
}

void TBodyNotifier::HandleSize(qint64)
{
    // The size value itself is ignored; its arrival is the point at which author and subject are
    // read from the job.
    if (Explorer && Job)
        Explorer->ShowMessageLabels(Job->GetValue(QStringLiteral("author")), Job->GetValue(QStringLiteral("subject")));
}

void TBodyNotifier::HandleProgress(qint64 position, qint64 max)
{
    // Position is clamped into 0..max before scaling, so 150 of 100 still shows 100; a max of 0 or
    // less reports nothing rather than dividing by zero.
    if (Explorer && max > 0)
        Explorer->ShowBodyProgress(int(qBound<qint64>(0, position, max) * 100 / max));
}

void TBodyNotifier::HandleComplete(const QByteArray &data)
{
    if (Explorer)
        Explorer->ShowBody(data);
}

void TBodyNotifier::HandleStatus(quint8 status)
{
    // Success needs no call here, because the body already arrives through HandleComplete.
    if (Explorer && status == dsFailed)
        Explorer->BodyFailed();
}

void TBodyNotifier::HandleLog(const QString &text)
{
    if (Explorer)
        Explorer->AddLogLine(text);
}

} // namespace NewsRover
