/*
 * Runs one NNTP conversation over a QTcpSocket as a small state machine of Greeting, Status,
 * Block, Idle and Closed. Each command sets m_done, and for multi-line answers m_blockCode and
 * m_lines, before its line is sent; onReadyRead splits incoming bytes into lines, and processLine
 * hands a status reply to m_done or, when its code equals m_blockCode, feeds each following line
 * to m_lines until a lone dot. Handlers chain the next step by issuing a command from inside
 * m_done, as open does for the greeting, MODE READER and login. Failures go through stop, which
 * reports once through failed, flagging connection faults as retryable and refusals as not.
 */
#include "session.h"

#include <QDateTime>
#include <QMutex>
#include <QSet>
#include <QTcpSocket>

namespace {

// Bytes asked from the socket at once; also the socket's read buffer, so a
// speed limit pushes back on the server instead of filling our memory.
constexpr qint64 ReadChunk = 64 * 1024;

// The servers that greeted a session, as "host:port"; sessions run in the
// plug-in's worker threads.
QMutex answeredLock;
// Shared by all sessions and guarded by answeredLock; entries are only ever added.
QSet<QString> answeredHosts;

QString answeredHostKey(const QString &host, quint16 port)
{
    // The host is lower-cased, so "Host" and "host" on port 119 give the same key.
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

} // namespace

bool NntpSession::hostAnswered(const QString &host, quint16 port)
{
    QMutexLocker lock(&answeredLock);
    // True once any session got a greeting from that host and port, whatever its code.
    return answeredHosts.contains(answeredHostKey(host, port));
}

// Code 0 marks an invalid line: fewer than 3 bytes, a non-digit among the first three, or a fourth
// byte that is not a space. "211 12 1 12 x" gives 211 and text "12 1 12 x"; "200" alone gives 200
// with empty text; "2000" is invalid.
NntpReply NntpReply::parse(const QByteArray &line)
{
    NntpReply reply;
    if (line.size() < 3)
        return reply;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return reply;
    }
    if (line.size() > 3 && line[3] != ' ')
        return reply;
    reply.code = line.left(3).toInt();
    reply.text = line.mid(4);
    return reply;
}

NntpSession::NntpSession(QObject *parent)
    : QObject(parent)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { fail(tr("Read timed out")); });
    m_resume.setSingleShot(true);
    // After a speed pause, reading resumes through onReadyRead.
    connect(&m_resume, &QTimer::timeout, this, &NntpSession::onReadyRead);
}

NntpSession::~NntpSession()
{
    abort();
}

bool NntpSession::isOpen() const
{
    return m_socket && m_state != State::Closed;
}

void NntpSession::open(const Settings &settings, std::function<void()> ready)
{
    // Drops any earlier socket and its connections before the state is reset.
    abort();
    m_settings = settings;
    m_failed = false;
    m_blockCode = 0;
    m_received = 0;
    m_buffer.clear();
    m_socket = new QTcpSocket(this);
    // The small read buffer lets a speed limit hold data back in the network instead of in memory.
    m_socket->setReadBufferSize(ReadChunk);
    connect(m_socket, &QTcpSocket::readyRead, this, &NntpSession::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        // After close or abort the state is Closed, so the socket's own errors are not reported.
        if (m_state != State::Closed)
            fail(m_socket->errorString());
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        // A disconnect while Idle is not a failure; only one in the middle of a command is.
        if (m_state != State::Closed && m_state != State::Idle)
            fail(tr("Connection closed by the server"));
    });
    m_state = State::Greeting;
    m_done = [this, ready](const NntpReply &greeting) {
        {
            QMutexLocker lock(&answeredLock);
            // Recorded on any valid greeting, even one that refuses the connection.
            answeredHosts.insert(answeredHostKey(m_settings.host, m_settings.port));
        }
        if (greeting.code != 200 && greeting.code != 201) {
            fail(tr("Server refused the connection: %1 %2").arg(greeting.code).arg(QString::fromUtf8(greeting.text)));
            return;
        }
        // Servers that also feed other servers want to hear that we read.
        send("MODE READER");
        m_state = State::Status;
        // The reply to MODE READER is not checked; any valid reply moves on to login or ready.
        m_done = [this, ready](const NntpReply &) {
            if (m_settings.user.isEmpty())
                ready();
            else
                login(ready);
        };
    };
    emit logLine(tr("Connecting to %1:%2").arg(settings.host).arg(settings.port));
    armTimeout();
    m_socket->connectToHost(settings.host, settings.port);
}

void NntpSession::login(std::function<void()> ready)
{
    // Marked secret, so the user name stays out of the log.
    send("AUTHINFO USER " + m_settings.user.toUtf8(), true);
    m_state = State::Status;
    m_done = [this, ready](const NntpReply &reply) {
        // 281 right after the user name means no password is needed; 381 asks for one, and any
        // other code is a refusal that is not retried.
        if (reply.code == 281) {
            ready();
            return;
        }
        if (reply.code != 381) {
            reject(tr("Login refused: %1 %2").arg(reply.code).arg(QString::fromUtf8(reply.text)));
            return;
        }
        send("AUTHINFO PASS " + m_settings.password.toUtf8(), true);
        m_state = State::Status;
        m_done = [this, ready](const NntpReply &answer) {
            if (answer.code == 281)
                ready();
            else
                reject(tr("Login refused: %1 %2").arg(answer.code).arg(QString::fromUtf8(answer.text)));
        };
    };
}

void NntpSession::command(const QByteArray &line, ReplyHandler done)
{
    commandWithBlock(line, 0, {}, std::move(done));
}

void NntpSession::commandWithBlock(const QByteArray &line, int blockCode, LineHandler lines, ReplyHandler done)
{
    // Ignored when the session is closed or failed; done is then never called.
    if (!isOpen() || m_failed)
        return;
    m_blockCode = blockCode;
    m_lines = std::move(lines);
    m_done = std::move(done);
    m_state = State::Status;
    send(line);
    // Lines may already wait in the buffer when the server answered early.
    QTimer::singleShot(0, this, &NntpSession::onReadyRead);
}

void NntpSession::close()
{
    if (!m_socket)
        return;
    // QUIT is written only on a connected socket, without waiting for its answer; the state
    // becomes Closed first, so the disconnect is not taken as a failure.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write("QUIT\r\n");
    m_state = State::Closed;
    m_timeout.stop();
    m_resume.stop();
    m_socket->disconnectFromHost();
}

void NntpSession::abort()
{
    m_state = State::Closed;
    m_timeout.stop();
    m_resume.stop();
    if (m_socket) {
        // Cuts every connection from the socket to this session, so the abort's own signals never
        // reach fail; deleteLater because abort may run inside a socket signal.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // The handlers stay: abort() may run from inside one of them.
}

void NntpSession::fail(const QString &error)
{
    stop(error, true);
}

void NntpSession::reject(const QString &error)
{
    stop(error, false);
}

void NntpSession::stop(const QString &error, bool retryable)
{
    // Only the first failure is reported; later ones are ignored.
    if (m_failed)
        return;
    m_failed = true;
    abort();
    emit failed(error, retryable);
}

void NntpSession::send(const QByteArray &line, bool secret)
{
    // A line break inside a value would start a second command.
    QByteArray clean = line;
    clean.replace('\r', ' ').replace('\n', ' ');
    // Logins and passwords stay out of the log: only the command's first words.
    const QString shown = secret ? QString::fromUtf8(clean.left(clean.lastIndexOf(' '))) + QStringLiteral(" ****")
                                 : QString::fromUtf8(clean);
    // With secret set, the text after the last space is masked: AUTHINFO PASS x is logged as
    // AUTHINFO PASS ****.
    emit logLine(QStringLiteral("> ") + shown);
    m_socket->write(clean + "\r\n");
    // Each command restarts the read timeout.
    armTimeout();
}

void NntpSession::armTimeout()
{
    // A timeout of zero or less means the session never times out.
    if (m_settings.timeoutMs > 0)
        m_timeout.start(m_settings.timeoutMs);
}

bool NntpSession::throttled()
{
    if (m_settings.maxSpeed <= 0)
        return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Fixed one-second windows: with maxSpeed 10000 and 10000 bytes read 300 ms into a window,
    // reading pauses for 701 ms, and the read timeout is stopped so the pause cannot trip it.
    if (now - m_windowStart >= 1000) {
        m_windowStart = now;
        m_windowBytes = 0;
    }
    if (m_windowBytes < m_settings.maxSpeed)
        return false;
    m_timeout.stop();
    m_resume.start(int(1000 - (now - m_windowStart)) + 1);
    return true;
}

void NntpSession::onReadyRead()
{
    if (!m_socket || m_state == State::Closed)
        return;
    // Stops at Idle, so bytes arriving early stay buffered for the next command.
    while (m_state != State::Closed && m_state != State::Idle && !m_failed) {
        int newline = m_buffer.indexOf('\n');
        if (newline < 0) {
            // A buffer with no line end beyond MaxLineLength ends the session as a refusal.
            if (m_buffer.size() > MaxLineLength) {
                reject(tr("The server sent a line longer than %1 bytes").arg(MaxLineLength));
                return;
            }
            if (throttled())
                return;
            qint64 want = ReadChunk;
            if (m_settings.maxSpeed > 0)
                want = qMin(want, m_settings.maxSpeed - m_windowBytes);
            const QByteArray data = m_socket->read(want);
            // Nothing more to read yet: the next readyRead continues.
            if (data.isEmpty())
                return;
            m_windowBytes += data.size();
            m_received += data.size();
            emit dataReceived(data.size());
            armTimeout();
            m_buffer += data;
            continue;
        }
        QByteArray line = m_buffer.left(newline);
        m_buffer.remove(0, newline + 1);
        // The carriage return is stripped, so both CRLF and bare LF end a line.
        if (line.endsWith('\r'))
            line.chop(1);
        processLine(line);
    }
}

void NntpSession::processLine(QByteArray line)
{
    if (m_state == State::Block) {
        if (line == ".") {
            // The lone dot ends the block, and m_done gets the reply that opened it.
            finishCommand(m_reply);
            return;
        }
        // Undoes dot-stuffing: a line sent as "..x" is passed on as ".x".
        if (line.startsWith(".."))
            line.remove(0, 1);
        // A line handler returns false to stop the transfer.
        if (m_lines && !m_lines(line)) {
            // The handler already failed the session or closed it.
            if (!m_failed)
                reject(tr("Transfer stopped"));
        }
        return;
    }
    if (m_state == State::Greeting || m_state == State::Status) {
        const NntpReply reply = NntpReply::parse(line);
        // Only the first 200 bytes of a reply are logged.
        emit logLine(QStringLiteral("< ") + QString::fromUtf8(line.left(200)));
        if (reply.code == 0) {
            reject(tr("The server sent no valid reply: %1").arg(QString::fromUtf8(line.left(200))));
            return;
        }
        // Only the expected code opens a block; any other code, such as an error, finishes the
        // command with that reply.
        if (m_blockCode != 0 && reply.code == m_blockCode) {
            m_reply = reply;
            m_state = State::Block;
            return;
        }
        finishCommand(reply);
    }
}

void NntpSession::finishCommand(const NntpReply &reply)
{
    // Idle is set before the handler runs, so a command issued from inside it starts cleanly.
    m_state = State::Idle;
    m_timeout.stop();
    // The handler may issue the next command, which sets new handlers.
    auto done = std::move(m_done);
    // Cleared before the handler runs, so line handlers set by a command it issues are kept.
    m_lines = {};
    if (done)
        done(reply);
}
