/*
 * Each service calls the function the controller set and, when that is unset, gives its own
 * answer: ids from a local counter, the current UTC time, no log line, every address accepted, and
 * the notifier passed straight to the download.
 */
#include "core/engine/projectservices.h"

#include "contract/plugindownload.h"
#include "base/commatext.h"

#include <limits>

qint32 TProjectServices::newId()
{
    if (NewId)
        return NewId();
    static qint32 next = 0;
    // Ids start at 1 and wrap from the largest qint32 back to 1, so this counter never hands out 0
    // or a negative id.
    next = next == std::numeric_limits<qint32>::max() ? 1 : next + 1;
    return next;
}

void TProjectServices::log(const QString &text, bool detail) const
{
    if (Log)
        Log(text, detail);
}

QDateTime TProjectServices::now() const
{
    return Now ? Now() : QDateTime::currentDateTimeUtc();
}

bool TProjectServices::confirmUrls(const QString &urls, const QString &projectName, QStringList *ticked) const
{
    if (ConfirmUrls)
        return ConfirmUrls(urls, projectName, ticked);
    // No controller, so nobody to ask: the addresses stand as found.
    if (ticked)
        *ticked = CommaText::split(urls.mid(1)).mid(1);
    return true;
}

void TProjectServices::setNotifier(TPluginDownload *download, TNotifier *notifier) const
{
    if (SetNotifier)
        SetNotifier(download, notifier);
    else
        download->SetNotifier(notifier);
}

TProjectServices &ProjectServices()
{
    // Made on the first call and shared by every later caller for the rest of the program.
    static TProjectServices services;
    return services;
}
