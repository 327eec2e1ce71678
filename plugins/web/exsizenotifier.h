#pragma once

#include "plugins/explorer/explorernotifier.h"

#include <QPointer>
#include <QStringList>

namespace WebRover {

class TfoHttpExplorer;

// Probes the sizes of a page's files with one download that walks Urls:
// each reported size goes to the file's row, then the download is
// retargeted to the next address; a failed address is skipped. After the
// last one the download is stopped.
class TExSizeNotifier : public TExplorerNotifier
{
public:
    TExSizeNotifier(TfoHttpExplorer *explorer, const QStringList &urls);
    ~TExSizeNotifier() override;

    QPointer<TfoHttpExplorer> Explorer;
    QStringList Urls;
    // The address being probed. The probe follows its own place in Urls:
    // a redirect changes the download's address, and must not start the
    // walk again.
    int Current = 0;

protected:
    void HandleSize(qint64 size) override;
    void HandleStatus(quint8 status) override;

private:
    void moveOn();
    bool m_sized = false;  // the current address reported its size
};

} // namespace WebRover
