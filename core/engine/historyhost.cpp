/*
 * Holds the program's single host object, makes the history trim itself when the options report a
 * new history limit, and falls back to defaults when the controller's objects or hooks are unset.
 */
#include "core/engine/historyhost.h"

#include "core/engine/history.h"
#include "core/options.h"


THistoryHost &HistoryHost()
{
    static THistoryHost host;
    return host;
}

void THistoryHost::Connect(TOptions *options, TSHistory *history, TSHistoryCats *categories)
{
    Options = options;
    History = history;
    Categories = categories;
    if (Options) {
        // The hook captures this host, so Reset clears it before emptying the host.
        Options->OnLimitHistory = [this] {
            if (History)
                History->Trim(Options->HistoryLimit());
        };
    }
}

void THistoryHost::Reset()
{
    if (Options)
        Options->OnLimitHistory = nullptr;
    *this = THistoryHost();
}

const TOptions &THistoryHost::options() const
{
    static const TOptions defaults;
    return Options ? *Options : defaults;
}

qint32 THistoryHost::newId()
{
    // Without a NewId hook, ids come from m_nextId, starting at 1; Reset sets it back to 1.
    return NewId ? NewId() : m_nextId++;
}

bool THistoryHost::openDocument(const QString &path) const
{
    // Without the controller there are no windows to open it through.
    return OpenDocument && OpenDocument(path);
}
