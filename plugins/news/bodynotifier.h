#pragma once

#include "plugins/explorer/explorernotifier.h"

#include <QPointer>

namespace NewsRover {

class TfoNntpExplorer;

// Follows the download of the previewed message: its subject and author
// go to the message panel's labels, its progress and then its body to the
// body box. The download owns the notifier; a window that lets go of the
// download clears Explorer first.
class TBodyNotifier : public TExplorerNotifier
{
public:
    explicit TBodyNotifier(TfoNntpExplorer *explorer);
    ~TBodyNotifier() override;

    QPointer<TfoNntpExplorer> Explorer;

protected:
    void HandleSize(qint64 size) override;
    void HandleProgress(qint64 position, qint64 max) override;
    void HandleComplete(const QByteArray &data) override;
    void HandleStatus(quint8 status) override;
    void HandleLog(const QString &text) override;
};

} // namespace NewsRover
