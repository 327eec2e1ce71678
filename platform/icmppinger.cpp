#include "platform/icmppinger.h"

#include <QHostInfo>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr quint8 EchoRequest = 8;
constexpr quint8 EchoReply = 0;
constexpr int HeaderSize = 8;
constexpr int PayloadSize = 32;

quint16 checksum(const unsigned char *data, int size)
{
    quint32 sum = 0;
    for (int i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (size % 2)
        sum += quint32(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

} // namespace

IcmpPinger::IcmpPinger(QObject *parent)
    : QObject(parent)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { fail(tr("No echo reply within the time-out")); });
}

IcmpPinger::~IcmpPinger()
{
    cancel();
    closeSocket();
}

void IcmpPinger::ping(const QString &host, int timeoutMs)
{
    cancel();
    m_error.clear();
    m_waiting = true;
    const quint64 generation = m_generation;
    m_timeout.start(timeoutMs);
    // A literal address needs no lookup; a name is resolved by Qt, and the
    // answer is dropped with this object when it goes first.
    const QHostAddress literal(host);
    if (!literal.isNull()) {
        // Queued, so the answer never comes from inside ping(); a ping
        // cancelled meanwhile sends nothing.
        QMetaObject::invokeMethod(
            this,
            [this, literal, generation] {
                if (generation == m_generation)
                    send(literal);
            },
            Qt::QueuedConnection);
        return;
    }
    // The named-slot form: the functor form leaves its slot object behind
    // in Qt when the lookup is aborted or this object goes first.
    m_lookupId = QHostInfo::lookupHost(host, this, SLOT(lookedUp(QHostInfo)));
}

void IcmpPinger::lookedUp(const QHostInfo &info)
{
    hostFound(info.lookupId(), info.addresses(), info.error() == QHostInfo::NoError ? QString() : info.errorString());
}

void IcmpPinger::cancel()
{
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    m_lookupId = -1;
    m_waiting = false;
    ++m_generation;
    m_timeout.stop();
}

void IcmpPinger::hostFound(int lookupId, const QList<QHostAddress> &addresses, const QString &lookupError)
{
    if (!m_waiting || lookupId != m_lookupId)
        return;
    m_lookupId = -1;
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            send(address);
            return;
        }
    }
    fail(lookupError.isEmpty() ? tr("The host has no IPv4 address") : lookupError);
}

bool IcmpPinger::openSocket()
{
    if (m_fd >= 0)
        return true;
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    m_raw = false;
    if (m_fd < 0) {
        m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        m_raw = true;
    }
    if (m_fd < 0) {
        m_error = tr("ICMP echo is not available: this user may not open a datagram ICMP socket "
                     "(net.ipv4.ping_group_range) nor a raw one (CAP_NET_RAW)");
        return false;
    }
    // A datagram socket's echo id is its local port, which the kernel
    // picks and writes into every request; a raw socket's is our own.
    if (!m_raw) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        socklen_t length = sizeof local;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&local), &length) == 0)
            m_ident = ntohs(local.sin_port);
    } else {
        m_ident = quint16(::getpid() ^ reinterpret_cast<quintptr>(this));
    }
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &IcmpPinger::readReply);
    return true;
}

void IcmpPinger::closeSocket()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void IcmpPinger::send(const QHostAddress &address)
{
    if (!m_waiting)
        return;
    if (!openSocket()) {
        fail(m_error);
        return;
    }
    m_target = address;
    ++m_sequence;
    unsigned char packet[HeaderSize + PayloadSize] = {};
    packet[0] = EchoRequest;
    packet[4] = quint8(m_ident >> 8);
    packet[5] = quint8(m_ident);
    packet[6] = quint8(m_sequence >> 8);
    packet[7] = quint8(m_sequence);
    for (int i = 0; i < PayloadSize; ++i)
        packet[HeaderSize + i] = quint8('a' + i % 23);
    const quint16 sum = checksum(packet, sizeof packet);
    packet[2] = quint8(sum >> 8);
    packet[3] = quint8(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address.toIPv4Address());
    m_clock.start();
    if (::sendto(m_fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&to), sizeof to) < 0)
        fail(tr("The echo request could not be sent: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
}

void IcmpPinger::readReply()
{
    // Read every datagram waiting; only our answer ends the wait.
    for (;;) {
        unsigned char buffer[1500];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
        if (size < 0)
            return;
        if (!m_waiting)
            continue;
        int offset = 0;
        if (m_raw) {
            // A raw socket hands over the IP header too.
            if (size < 20)
                continue;
            offset = (buffer[0] & 0x0f) * 4;
        }
        if (size < offset + HeaderSize || buffer[offset] != EchoReply)
            continue;
        const quint16 ident = quint16(buffer[offset + 4] << 8 | buffer[offset + 5]);
        const quint16 sequence = quint16(buffer[offset + 6] << 8 | buffer[offset + 7]);
        if (ident != m_ident || sequence != m_sequence || ntohl(from.sin_addr.s_addr) != m_target.toIPv4Address())
            continue;
        const int ms = int(m_clock.elapsed());
        m_waiting = false;
        m_timeout.stop();
        // The receiver may ping again or delete us: nothing more here.
        emit replied(ms);
        return;
    }
}

void IcmpPinger::fail(const QString &error)
{
    if (!m_waiting)
        return;
    m_waiting = false;
    m_timeout.stop();
    m_error = error;
    emit failed();
}
