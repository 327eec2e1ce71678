#pragma once

#include "plugins/explorer/explorernotifier.h"

#include <QPointer>

namespace WebRover {

class TfoHttpExplorer;

// Follows one page load for its window: the progress bar, the status, the
// log lines, and the page's content once it is complete. The download owns
// the notifier; a window that lets go of the load clears Explorer first.
class TExNotifier : public TExplorerNotifier
{
public:
    explicit TExNotifier(TfoHttpExplorer *explorer);
    ~TExNotifier() override;

    QPointer<TfoHttpExplorer> Explorer;

protected:
    void HandleSize(qint64 size) override;
    void HandleProgress(qint64 position, qint64 max) override;
    void HandleComplete(const QByteArray &data) override;
    void HandleStatus(quint8 status) override;
    void HandleLog(const QString &text) override;
};

} // namespace WebRover
