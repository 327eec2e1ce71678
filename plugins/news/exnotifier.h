#pragma once

#include "plugins/explorer/explorernotifier.h"

#include <QPointer>

namespace NewsRover {

class TfoNntpExplorer;

// Follows the header download of the open group: every header the protocol
// plug-in reports ("newsmessage") becomes a row, "minid" drops the headers
// the server no longer holds, and progress and log lines go to the status
// bar. The download owns the notifier; a window that lets go of the
// download clears Explorer first.
class TExNotifier : public TExplorerNotifier
{
public:
    explicit TExNotifier(TfoNntpExplorer *explorer);
    ~TExNotifier() override;

    QPointer<TfoNntpExplorer> Explorer;

protected:
    void HandleProgress(qint64 position, qint64 max) override;
    void HandleStatus(quint8 status) override;
    void HandleSetValue(const QString &name, const QString &value) override;
    void HandleLog(const QString &text) override;
};

} // namespace NewsRover
