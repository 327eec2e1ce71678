/*
 * Relays header-download events to the NNTP window: progress, status, header values with their
 * job, and log lines, each only while Explorer is set.
 */
#include "exnotifier.h"

#include "nntpexplorer.h"

#include "contract/plugindownload.h"

namespace NewsRover {

TExNotifier::TExNotifier(TfoNntpExplorer *explorer)
    : TExplorerNotifier(NotifierEvents::NewsHeader)
    , Explorer(explorer)
{
}

TExNotifier::~TExNotifier()
{
    // Rather than clearing the pointer itself, as the body notifier does, this calls the window's
    // HeaderNotifierGone.
    if (Explorer && Explorer->HeaderNotifier == this)
        Explorer->HeaderNotifierGone();
}

void TExNotifier::HandleProgress(qint64 position, qint64 max)
{
    // Position and maximum go through unscaled; the window does any scaling.
    if (Explorer)
        Explorer->HeaderProgress(position, max);
}

void TExNotifier::HandleStatus(quint8 status)
{
    if (Explorer)
        Explorer->HeaderStatus(status);
}

void TExNotifier::HandleSetValue(const QString &name, const QString &value)
{
    if (Explorer && Job)
        Explorer->HeaderValue(Job, name, value);
}

void TExNotifier::HandleLog(const QString &text)
{
    if (Explorer)
        Explorer->AddLogLine(text);
}

} // namespace NewsRover
