/*
 * Gathers the machine's network adapters from the list getifaddrs returns and its TCP connections
 * from the kernel's text table. Adapters are merged by name, each keeping its first IPv4 address
 * and mask. Connections are parsed into rows that keep addresses and ports in network byte order,
 * sorted by their host-order values, then filtered and formatted for display through IpToString
 * and PortToNumber.
 */
#include "core/services/networkstats.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <tuple>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

// The kernel's state numbers (include/net/tcp_states.h) in the numbering of
// the common TCP table.
quint32 tableState(uint linuxState)
{
    // Any state number outside 1 to 12 maps to 0, which ListConnections then drops as neither
    // listening nor established.
    switch (linuxState) {
    case 1: return 5;   // established
    case 2: return 3;   // SYN sent
    case 3: return 4;   // SYN received
    case 4: return 6;   // FIN wait 1
    case 5: return 7;   // FIN wait 2
    case 6: return 11;  // time wait
    case 7: return 1;   // closed
    case 8: return 8;   // close wait
    case 9: return 10;  // last ACK
    case 10: return 2;  // listening
    case 11: return 9;  // closing
    case 12: return 4;  // new SYN received
    default: return 0;
    }
}

// "0100007F:0050": the address as the kernel holds it in memory, printed
// as a native word, and the port in host order.
bool parseEndpoint(const QByteArray &text, quint32 *address, quint32 *port)
{
    const int colon = text.indexOf(':');
    if (colon != 8 || text.size() != 13)
        return false;
    bool okAddress = false;
    bool okPort = false;
    *address = text.left(8).toUInt(&okAddress, 16);
    const uint number = text.mid(9).toUInt(&okPort, 16);
    *port = qToBigEndian(quint16(number));
    return okAddress && okPort;
}

QString addressText(const sockaddr *address)
{
    if (!address || address->sa_family != AF_INET)
        return QStringLiteral("0.0.0.0");
    sockaddr_in in;
    std::memcpy(&in, address, sizeof in);
    return TNetworkStats::IpToString(in.sin_addr.s_addr);
}

} // namespace

TNetworkStats::TNetworkStats(const QString &tcpTablePath)
    : m_tcpTablePath(tcpTablePath)
{
}

QString TNetworkStats::IpToString(quint32 address)
{
    // The octets are printed in memory order, so the text does not depend on the host's byte
    // order.
    uchar bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

quint16 TNetworkStats::PortToNumber(quint32 port)
{
    return qFromBigEndian(quint16(port & 0xFFFF));
}

QList<TAdapterInfo> TNetworkStats::AdaptersFrom(const ifaddrs *list)
{
    QList<TAdapterInfo> adapters;
    QList<bool> hasAddress;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        // Loopback entries and entries without a name create no adapter.
        if (!entry->ifa_name || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        // One adapter per interface name, in the order the names first appear.
        const QString name = QString::fromLocal8Bit(entry->ifa_name);
        qsizetype index = 0;
        while (index < adapters.size() && adapters.at(index).Description != name)
            ++index;
        if (index == adapters.size()) {
            adapters.append({name, QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0")});
            hasAddress.append(false);
        }
        // An interface is listed even without an IPv4 entry; only its first IPv4 entry sets Ip and
        // Mask, and the parallel hasAddress flags make later ones skip.
        if (hasAddress.at(index) || !entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        adapters[index].Ip = addressText(entry->ifa_addr);
        adapters[index].Mask = addressText(entry->ifa_netmask);
        hasAddress[index] = true;
    }
    return adapters;
}

const QList<TAdapterInfo> &TNetworkStats::ListAdapters()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return Adapters;
    // Appended, not replaced: each call adds the current adapters after those already held, and a
    // failing getifaddrs leaves the list unchanged.
    Adapters.append(AdaptersFrom(list));
    freeifaddrs(list);
    return Adapters;
}

QList<TTcpRow> TNetworkStats::ParseTcpTable(const QByteArray &text)
{
    QList<TTcpRow> rows;
    const QList<QByteArray> lines = text.split('\n');
    // The first line names the columns.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        // A data line starts with a slot number ending in ':', then local address, remote address
        // and the state in hex; blank and short lines fail this test.
        if (fields.size() < 4 || !fields.at(0).endsWith(':'))
            continue;
        TTcpRow row;
        bool okState = false;
        const uint state = fields.at(3).toUInt(&okState, 16);
        if (!okState || !parseEndpoint(fields.at(1), &row.LocalAddr, &row.LocalPort)
            || !parseEndpoint(fields.at(2), &row.RemoteAddr, &row.RemotePort))
            continue;
        row.State = tableState(state);
        rows.append(row);
    }
    // Sorting on host-order values orders addresses and ports numerically; stable_sort keeps table
    // order among equal keys.
    const auto key = [](const TTcpRow &r) {
        return std::make_tuple(qFromBigEndian(r.LocalAddr), PortToNumber(r.LocalPort),
                               qFromBigEndian(r.RemoteAddr), PortToNumber(r.RemotePort));
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&key](const TTcpRow &a, const TTcpRow &b) { return key(a) < key(b); });
    return rows;
}

QList<TTcpConnection> TNetworkStats::ListConnections() const
{
    QFile file(m_tcpTablePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Files under /proc report no size: read a block at a time until the end or the cap.
    QByteArray text;
    // Reading stops at the first empty block or at MaxTcpTableSize; a table cut at the cap loses
    // the lines beyond it.
    while (text.size() < MaxTcpTableSize) {
        const QByteArray block = file.read(std::min<qint64>(64 * 1024, MaxTcpTableSize - text.size()));
        if (block.isEmpty())
            break;
        text += block;
    }

    QList<TTcpConnection> connections;
    for (const TTcpRow &row : ParseTcpTable(text)) {
        if (row.State != StateListen && row.State != StateEstablished)
            continue;
        TTcpConnection c;
        c.Local = IpToString(row.LocalAddr) + QLatin1Char(':') + QString::number(PortToNumber(row.LocalPort));
        c.Remote = row.RemoteAddr == 0
            ? QStringLiteral("-")
            : IpToString(row.RemoteAddr) + QLatin1Char(':') + QString::number(PortToNumber(row.RemotePort));
        c.State = row.State == StateListen ? QStringLiteral("Listen") : QStringLiteral("Established");
        connections.append(c);
    }
    return connections;
}
