#pragma once

#include "plugins/explorer/explorernotifier.h"

#include <QPointer>

namespace FileRover {

class TfoFtpExplorer;

// Follows one listing download for its window: the entries the protocol
// plug-in reports become rows and folder nodes, its log lines go to the
// status bar and the log. The download owns the notifier; a window that
// lets go of the listing clears Explorer first.
class TExNotifier : public TExplorerNotifier
{
public:
    explicit TExNotifier(TfoFtpExplorer *explorer);
    ~TExNotifier() override;

    QPointer<TfoFtpExplorer> Explorer;

protected:
    void HandleSetValue(const QString &name, const QString &value) override;
    void HandleStatus(quint8 status) override;
    void HandleLog(const QString &text) override;
};

} // namespace FileRover
