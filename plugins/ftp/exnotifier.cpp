/*
 * Forwards a listing download's values, status and log lines to its FTP explorer window while
 * Explorer still points at one; values and status also need Job to be set.
 */
#include "exnotifier.h"

#include "ftpexplorer.h"

namespace FileRover {

TExNotifier::TExNotifier(TfoFtpExplorer *explorer)
    : TExplorerNotifier(NotifierEvents::FtpExplorer)
    , Explorer(explorer)
{
}

TExNotifier::~TExNotifier()
{
    // Clearing the window's pointer as this notifier dies keeps ListNotifier from pointing at a
    // deleted notifier.
    if (Explorer && Explorer->ListNotifier == this)
        Explorer->ListNotifier = nullptr;
}

void TExNotifier::HandleSetValue(const QString &name, const QString &value)
{
    if (Explorer && Job)
        Explorer->ListValue(Job, name, value);
}

void TExNotifier::HandleStatus(quint8 status)
{
    if (Explorer && Job)
        Explorer->ListStatus(Job, status);
}

void TExNotifier::HandleLog(const QString &text)
{
    if (Explorer)
        Explorer->ListLog(text);
}

} // namespace FileRover
