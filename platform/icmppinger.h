#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

class QHostInfo;
class QSocketNotifier;

// Times one ICMP echo to a host at a time. The host is looked up, one echo
// request goes out and replied() reports the round trip in milliseconds;
// failed() reports a host that cannot be found, a request that cannot be
// sent or no answer within the time-out. Exactly one of the two follows
// each ping(), never from inside ping() itself, unless cancel() comes first.
//
// The socket is a datagram ICMP socket, which Linux lets unprivileged users
// open when their group is inside net.ipv4.ping_group_range; without that a
// raw socket is tried, which needs CAP_NET_RAW. When neither opens every
// ping fails and errorString() says why.
class IcmpPinger : public QObject
{
    Q_OBJECT

public:
    explicit IcmpPinger(QObject *parent = nullptr);
    ~IcmpPinger() override;

    // host: a name or an address, nothing else.
    virtual void ping(const QString &host, int timeoutMs = DefaultTimeoutMs);
    // Forgets the running ping: no signal follows it.
    virtual void cancel();

    // Why the last ping failed; empty after a reply.
    QString errorString() const { return m_error; }

    static constexpr int DefaultTimeoutMs = 2000;

signals:
    void replied(int ms);
    void failed();

private slots:
    void lookedUp(const QHostInfo &info);

private:
    void hostFound(int lookupId, const QList<QHostAddress> &addresses, const QString &lookupError);
    void send(const QHostAddress &address);
    void readReply();
    void fail(const QString &error);
    bool openSocket();
    void closeSocket();

    int m_fd = -1;
    bool m_raw = false;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_timeout;
    QElapsedTimer m_clock;
    int m_lookupId = -1;
    bool m_waiting = false;
    quint64 m_generation = 0;  // which ping a queued step belongs to
    quint16 m_ident = 0;
    quint16 m_sequence = 0;
    QHostAddress m_target;
    QString m_error;
};
