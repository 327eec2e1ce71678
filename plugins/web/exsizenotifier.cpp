/*
 * Walks the probe's addresses with one download: a reported size, a failure or a finish without a
 * size each lead to moveOn, which restarts the download at the next address or, after the last,
 * tells the window and stops the download.
 */
#include "exsizenotifier.h"

#include "httpexplorer.h"

#include "contract/plugindownload.h"

namespace WebRover {

TExSizeNotifier::TExSizeNotifier(TfoHttpExplorer *explorer, const QStringList &urls)
    : TExplorerNotifier(NotifierEvents::WebSize)
    , Explorer(explorer)
    , Urls(urls)
{
}

TExSizeNotifier::~TExSizeNotifier()
{
    if (Explorer && Explorer->SizeNotifier == this)
        Explorer->SizeNotifier = nullptr;
}

void TExSizeNotifier::HandleSize(qint64 size)
{
    if (!Job)
        return;
    // The window is gone: the download is stopped without walking on.
    if (!Explorer) {
        Job->SetStatus(dcStop);
        return;
    }
    // A second size report for the same address is ignored, so it moves the walk on once.
    if (m_sized)
        return;
    m_sized = true;
    Explorer->ProbeSize(Urls.value(Current), size);
    moveOn();
}

void TExSizeNotifier::HandleStatus(quint8 status)
{
    if (!Job || !Explorer)
        return;
    if (status == dsFailed) {
        moveOn();
    } else if (status == dsDone && !m_sized) {
        // Fetched whole without a size first: the size stays unknown.
        Explorer->ProbeSize(Urls.value(Current), 0);
        moveOn();
    }
}

void TExSizeNotifier::moveOn()
{
    TPluginDownload *job = Job;
    const int next = Current + 1;
    if (next < Urls.size()) {
        Current = next;
        m_sized = false;
        // Queued, retargeted, then started again, so the same download fetches the next address.
        job->SetStatus(dcQueue);
        job->SetUrl(Urls.at(next));
        job->SetStatus(dcStart);
        return;
    }
    if (Explorer)
        Explorer->ProbeDone(this);
    Explorer = nullptr;
    // Stopping may free the download and this notifier with it: last.
    job->SetStatus(dcStop);
}

} // namespace WebRover
