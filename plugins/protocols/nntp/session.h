#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QTcpSocket;

// The status line of a server reply: a three-digit code and the rest.
struct NntpReply
{
    int code = 0;
    QByteArray text;

    // 1xx to 3xx are the server's "go on" answers.
    bool isOk() const { return code >= 100 && code < 400; }
    // Parses "211 5 1 5 group"; code 0 when the line is no status line.
    static NntpReply parse(const QByteArray &line);
};

// One connection to a news server, driven by the socket's signals in the
// thread the session lives in. Commands are issued one at a time; a reply
// that carries a block of lines hands each line, dot-unstuffed, to a handler.
// Every failure (connection, time-out, broken reply, a line or block past its
// cap) is reported once through failed(), after which the session is closed.
// A handler that stops a transfer calls reject() with its reason.
class NntpSession : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QString host;
        quint16 port = 119;
        QString user;
        QString password;
        int timeoutMs = 20000;    // 0: no read time-out
        qint64 maxSpeed = 0;      // bytes per second; 0: unlimited
    };

    // Returns false to stop the transfer (the handler reports its own error).
    using LineHandler = std::function<bool(const QByteArray &line)>;
    using ReplyHandler = std::function<void(const NntpReply &reply)>;

    static constexpr int MaxLineLength = 64 * 1024;

    explicit NntpSession(QObject *parent = nullptr);
    ~NntpSession() override;

    // Connects, reads the greeting and logs in when the settings hold a user.
    void open(const Settings &settings, std::function<void()> ready);
    // Sends one command; done gets its status line.
    void command(const QByteArray &line, ReplyHandler done);
    // Sends a command whose reply, when its code is blockCode, is followed by
    // a block of lines ended by ".".
    void commandWithBlock(const QByteArray &line, int blockCode, LineHandler lines, ReplyHandler done);
    // Says goodbye politely and closes.
    void close();
    // Drops the connection at once; no further signal.
    void abort();
    // Ends the transfer with an error reported through failed(): a problem
    // of the connection that another attempt may not meet...
    void fail(const QString &error);
    // ...or a server that broke the protocol, passed a cap or refused us for
    // good, which another attempt would meet again.
    void reject(const QString &error);

    bool isOpen() const;
    qint64 bytesReceived() const { return m_received; }

    // Whether host:port has greeted a session of this program since it
    // started; a host that never did is given up on sooner.
    static bool hostAnswered(const QString &host, quint16 port);

signals:
    void failed(const QString &error, bool retryable);
    void dataReceived(qint64 bytes);
    void logLine(const QString &text);

private:
    enum class State { Closed, Connecting, Greeting, Status, Block, Idle };

    void onReadyRead();
    void processLine(QByteArray line);
    void finishCommand(const NntpReply &reply);
    void stop(const QString &error, bool retryable);
    void send(const QByteArray &line, bool secret = false);
    void armTimeout();
    void login(std::function<void()> ready);
    bool throttled();

    QTcpSocket *m_socket = nullptr;
    QTimer m_timeout;
    QTimer m_resume;
    Settings m_settings;
    State m_state = State::Closed;
    QByteArray m_buffer;
    int m_blockCode = 0;
    NntpReply m_reply;
    LineHandler m_lines;
    ReplyHandler m_done;
    std::function<void()> m_ready;
    qint64 m_received = 0;
    qint64 m_windowStart = 0;
    qint64 m_windowBytes = 0;
    bool m_failed = false;
};
