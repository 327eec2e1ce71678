#include "platform/instancechannel.h"

#include "platform/exchangeprefix.h"
#include "platform/runtimedir.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int FrameSize = 8;
constexpr int AnswerSize = 4;
constexpr const char *BusyProperty = "sivanoCommandRunning";
} // namespace

QString instanceSocketPath(const QString &name)
{
    const QString dir = RuntimeDir::path();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(ExchangePrefix::apply(name));
}

qint64 peerUserId(qintptr socketDescriptor)
{
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred))
        return -1;
    return qint64(cred.uid);
}

InstanceServer::InstanceServer(QObject *parent)
    : QObject(parent)
{
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString &name)
{
    const QString path = instanceSocketPath(name);
    if (path.isEmpty()) {
        m_error = QStringLiteral("no private runtime folder");
        return false;
    }
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        m_error = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::acceptConnections);
    return true;
}

void InstanceServer::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (peerUserId(socket->socketDescriptor()) != qint64(::geteuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Frames are read from the server's own queue, never inside the
        // socket's or the server's signals: a command may open a dialog, and
        // the sender may hang up in the dialog's event loop, which deletes
        // the socket while Qt would still be inside its code.
        const QPointer<QLocalSocket> guarded(socket);
        const auto read = [this, guarded] {
            if (guarded)
                readFrames(guarded);
        };
        connect(socket, &QLocalSocket::readyRead, this, read, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, read, Qt::QueuedConnection);
    }
}

void InstanceServer::readFrames(QLocalSocket *socket)
{
    // A command may run a nested event loop (a dialog). Frames that arrive
    // meanwhile wait for it, so that answers keep their order; and the
    // sender may go away, its socket deleted, so the socket is only used
    // while it lives.
    if (socket->property(BusyProperty).toBool())
        return;
    const QPointer<QLocalSocket> guarded(socket);
    socket->setProperty(BusyProperty, true);
    while (guarded && guarded->bytesAvailable() >= FrameSize) {
        char frame[FrameSize];
        if (guarded->read(frame, FrameSize) != FrameSize)
            break;
        const qint32 command = qFromLittleEndian<qint32>(frame);
        const qint32 argument = qFromLittleEndian<qint32>(frame + 4);
        const qint32 answer = m_handler ? m_handler(command, argument) : 0;
        if (!guarded || guarded->state() != QLocalSocket::ConnectedState)
            break;
        char out[AnswerSize];
        qToLittleEndian<qint32>(answer, out);
        guarded->write(out, AnswerSize);
        guarded->flush();
    }
    if (guarded)
        guarded->setProperty(BusyProperty, false);
}

namespace InstanceClient {

bool send(const QString &name, qint32 command, qint32 argument, qint32 *answer, int timeoutMs)
{
    const QString path = instanceSocketPath(name);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (peerUserId(socket.socketDescriptor()) != qint64(::geteuid()))
        return false;
    char frame[FrameSize];
    qToLittleEndian<qint32>(command, frame);
    qToLittleEndian<qint32>(argument, frame + 4);
    if (socket.write(frame, FrameSize) != FrameSize || !socket.waitForBytesWritten(timeoutMs))
        return false;
    while (socket.bytesAvailable() < AnswerSize) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    char in[AnswerSize];
    socket.read(in, AnswerSize);
    if (answer)
        *answer = qFromLittleEndian<qint32>(in);
    return true;
}

} // namespace InstanceClient
