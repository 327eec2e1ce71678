#pragma once

#include "transfer.h"

#include <QHash>
#include <QObject>

#include <functional>

// Lives in the plug-in's worker thread and owns the running transfers. The
// user-interface thread calls it only through the queued calls below.
class NntpWorker : public QObject
{
    Q_OBJECT

public:
    // Connects the new transfer's signals; runs in the worker thread.
    using Setup = std::function<void(NntpTransfer *transfer)>;

    void startTransfer(quint64 id, const NntpRequest &request, Setup setup);
    void stopTransfer(quint64 id);

private:
    QHash<quint64, NntpTransfer *> m_transfers;
};
