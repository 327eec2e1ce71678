/*
 * Counts a run's failed downloads, keeps the latest non-empty reason and lists up to MaxListed of
 * them without their logins; FromHistory rebuilds all of it from a history's failed entries.
 */
#include "core/engine/projectfailures.h"

#include "base/utils.h"
#include "contract/notifier.h"
#include "core/engine/history.h"

void TProjectFailures::Note(const QString &url, const QString &reason)
{
    ++m_count;
    if (!reason.isEmpty())
        m_lastReason = reason;
    // Past the cap, a failure still raises the count and the reason.
    if (m_list.size() < MaxListed)
        m_list.append({TSUtils::urlWithoutLogin(url), reason});
}

void TProjectFailures::FromHistory(const TSHistory &history)
{
    Forget();
    for (int i = 0; i < history.Count(); ++i) {
        const TSHistoryItem *entry = history.GetItem(i);
        if (entry->Status == dsFailed)
            Note(entry->Url, entry->Reason);
    }
}

void TProjectFailures::Forget()
{
    m_count = 0;
    m_lastReason.clear();
    m_list.clear();
}
