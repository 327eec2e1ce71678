/*
 * Passes one page load's events on to its window. Explorer is a QPointer, so once the window is
 * deleted each handler does nothing. The destructor and an ending status clear the window's
 * PageNotifier only while it still names this notifier, so a newer load's notifier is left alone.
 */
#include "exnotifier.h"

#include "httpexplorer.h"

#include "contract/plugindownload.h"

namespace WebRover {

TExNotifier::TExNotifier(TfoHttpExplorer *explorer)
    : TExplorerNotifier(NotifierEvents::WebPage)
    , Explorer(explorer)
{
}

TExNotifier::~TExNotifier()
{
    if (Explorer && Explorer->PageNotifier == this)
        Explorer->PageNotifier = nullptr;
}

void TExNotifier::HandleSize(qint64 size)
{
    if (Explorer)
        Explorer->PageSize(size);
}

void TExNotifier::HandleProgress(qint64 position, qint64 max)
{
    if (Explorer)
        Explorer->PageProgress(position, max);
}

void TExNotifier::HandleComplete(const QByteArray &data)
{
    // The content is parsed against the download's address, which ParsePage resolves the page's
    // links with.
    if (Explorer && Job)
        Explorer->ParsePage(data, Job->Url);
}

void TExNotifier::HandleStatus(quint8 status)
{
    if (!Explorer || !Job)
        return;
    // The window forgets a load that has ended; the notifier stays with
    // the download until it goes.
    if (status == dsDone || status == dsStopped || status == dsFailed) {
        if (Explorer->PageNotifier == this)
            Explorer->PageNotifier = nullptr;
    }
    Explorer->PageStatus(Job, status);
}

void TExNotifier::HandleLog(const QString &text)
{
    if (Explorer)
        Explorer->PageLog(text);
}

} // namespace WebRover
