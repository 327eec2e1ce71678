/*
 * Both calls queue their work into the worker's thread through invokeMethod with this as context,
 * so m_transfers is touched only there. setup connects a transfer before start(); a finished or
 * stopped one is taken out and deleted later; an unknown id does nothing.
 */
#include "worker.h"

void NntpWorker::startTransfer(quint64 id, const NntpRequest &request, Setup setup)
{
    QMetaObject::invokeMethod(this, [this, id, request, setup] {
        auto *transfer = new NntpTransfer(request, this);
        m_transfers.insert(id, transfer);
        setup(transfer);
        connect(transfer, &NntpTransfer::finished, this, [this, id] {
            if (NntpTransfer *done = m_transfers.take(id))
                done->deleteLater();
        });
        transfer->start();
    });
}

void NntpWorker::stopTransfer(quint64 id)
{
    QMetaObject::invokeMethod(this, [this, id] {
        if (NntpTransfer *transfer = m_transfers.take(id)) {
            transfer->stop();
            transfer->deleteLater();
        }
    });
}
