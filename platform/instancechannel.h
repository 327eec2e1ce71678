#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// The channel through which a second instance and the browser side reach
// the running instance: a local socket in the private runtime folder. A
// frame is a command and an argument (two little-endian int32), answered by
// one little-endian int32. Only peers running as our own user are served.
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<qint32(qint32 command, qint32 argument)>;

    explicit InstanceServer(QObject *parent = nullptr);
    ~InstanceServer() override;

    // Only call while holding the instance lock: a stale socket left by a
    // killed instance is removed first.
    bool listen(const QString &name);
    QString errorString() const { return m_error; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

private:
    void acceptConnections();
    void readFrames(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
    Handler m_handler;
    QString m_error;
};

namespace InstanceClient {
// Sends one frame to the running instance and waits for its answer.
// False when no instance of ours listens or it did not answer in time.
bool send(const QString &name, qint32 command, qint32 argument, qint32 *answer = nullptr,
          int timeoutMs = 5000);
} // namespace InstanceClient

// The socket path of a channel name, with the exchange prefix in front
// (exchangeprefix.h); empty when the runtime folder is unusable.
QString instanceSocketPath(const QString &name);
// The user id of the process at the other end of a connected local socket,
// or -1 when the system cannot tell.
qint64 peerUserId(qintptr socketDescriptor);
