/*
 * Deletes the held notifier, stores the new one and points its Job here.
 */
#include "contract/plugindownload.h"

#include "contract/notifier.h"

void TPluginDownload::ReplaceNotifier(TNotifier *&held, TNotifier *notifier)
{
    if (notifier == held)
        return;
    delete held;
    held = notifier;
    if (held)
        held->Job = this;
}
