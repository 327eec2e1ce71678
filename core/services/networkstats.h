#pragma once

#include <QList>
#include <QString>

struct ifaddrs;

// One network adapter: its name and the first IPv4 address and mask of it
// ("0.0.0.0" when it has none).
struct TAdapterInfo
{
    QString Description;
    QString Ip;
    QString Mask;
};

// One TCP connection as the system keeps it: addresses and ports in
// network byte order, the state numbered as in the common TCP table
// (2 listening, 5 established).
struct TTcpRow
{
    quint32 State = 0;
    quint32 LocalAddr = 0;
    quint32 LocalPort = 0;
    quint32 RemoteAddr = 0;
    quint32 RemotePort = 0;
};

// The three columns the network page shows for a connection.
struct TTcpConnection
{
    QString Local;
    QString Remote;
    QString State;
};

// The machine's adapters and its listening and established TCP connections
// for the statistics window. A source that cannot be read leaves its list
// empty; nothing is reported.
class TNetworkStats
{
public:
    static constexpr int StateListen = 2;
    static constexpr int StateEstablished = 5;
    // A connection table larger than this is read only this far.
    static constexpr qint64 MaxTcpTableSize = qint64(64) * 1024 * 1024;

    explicit TNetworkStats(const QString &tcpTablePath = QStringLiteral("/proc/net/tcp"));

    // Appends every adapter to Adapters and returns the list.
    const QList<TAdapterInfo> &ListAdapters();
    // The listening and established connections, sorted as the system's
    // own table is: by local address and port, then remote.
    QList<TTcpConnection> ListConnections() const;

    // The adapters of an interface list; the loopback is not one.
    static QList<TAdapterInfo> AdaptersFrom(const ifaddrs *list);
    // Reads the kernel's TCP table text; lines that do not parse are skipped.
    static QList<TTcpRow> ParseTcpTable(const QByteArray &text);

    // The address as stored (first octet in the first byte) in dotted form.
    static QString IpToString(quint32 address);
    // A port field as stored (network byte order) as a number.
    static quint16 PortToNumber(quint32 port);

    QList<TAdapterInfo> Adapters;

private:
    QString m_tcpTablePath;
};
