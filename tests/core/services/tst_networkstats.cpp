#include "common/tcptable.h"
#include "core/services/networkstats.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <deque>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

QStringList rows(const QList<TTcpConnection> &connections)
{
    QStringList result;
    for (const TTcpConnection &c : connections)
        result.append(c.Local + QLatin1Char(' ') + c.Remote + QLatin1Char(' ') + c.State);
    return result;
}

QList<TTcpConnection> connectionsOf(const QByteArray &table)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tcp"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(table) != table.size())
        return {};
    file.close();
    return TNetworkStats(path).ListConnections();
}

quint32 stored(const char *dotted)
{
    return inet_addr(dotted);
}

// A hand-made interface list: the entries and the addresses they point at
// stay alive as long as the builder.
class InterfaceList
{
public:
    void add(const char *name, int family, const char *address = nullptr, const char *mask = nullptr,
             unsigned flags = IFF_UP)
    {
        ifaddrs &entry = m_entries.emplace_back();
        std::memset(&entry, 0, sizeof entry);
        entry.ifa_name = const_cast<char *>(name);
        entry.ifa_flags = flags;
        entry.ifa_addr = family == AF_UNSPEC ? nullptr : address4(family, address);
        entry.ifa_netmask = mask ? address4(AF_INET, mask) : nullptr;
        if (m_entries.size() > 1)
            m_entries[m_entries.size() - 2].ifa_next = &entry;
    }
    const ifaddrs *first() const { return m_entries.empty() ? nullptr : &m_entries.front(); }

private:
    sockaddr *address4(int family, const char *dotted)
    {
        sockaddr_storage &storage = m_addresses.emplace_back();
        std::memset(&storage, 0, sizeof storage);
        storage.ss_family = sa_family_t(family);
        if (family == AF_INET && dotted)
            reinterpret_cast<sockaddr_in &>(storage).sin_addr.s_addr = inet_addr(dotted);
        return reinterpret_cast<sockaddr *>(&storage);
    }

    std::deque<ifaddrs> m_entries;
    std::deque<sockaddr_storage> m_addresses;
};

} // namespace

class TestNetworkStats : public QObject
{
    Q_OBJECT

private slots:
    void addressAndPortTexts()
    {
        QCOMPARE(TNetworkStats::IpToString(stored("192.168.1.20")), QStringLiteral("192.168.1.20"));
        QCOMPARE(TNetworkStats::IpToString(0), QStringLiteral("0.0.0.0"));
        QCOMPARE(TNetworkStats::IpToString(stored("255.0.10.1")), QStringLiteral("255.0.10.1"));
        QCOMPARE(TNetworkStats::PortToNumber(htons(80)), quint16(80));
        QCOMPARE(TNetworkStats::PortToNumber(htons(65535)), quint16(65535));
        // Only the low two bytes hold the port.
        QCOMPARE(TNetworkStats::PortToNumber(0xABCD0000u | htons(443)), quint16(443));
    }

    void tcpTable_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("listening on all interfaces, port in network order")
            << TcpTable::Header + TcpTable::line(0, "00000000:0050", "00000000:0000", "0A")
            << QStringList{"0.0.0.0:80 - Listen"};
        QTest::newRow("established, other states left out")
            << TcpTable::Header + TcpTable::line(0, "0100007F:1F90", "0A01A8C0:C822", "01")
                   + TcpTable::line(1, "0100007F:1F91", "0A01A8C0:C823", "06")  // time wait
                   + TcpTable::line(2, "0100007F:1F92", "0A01A8C0:C824", "08")  // close wait
                   + TcpTable::line(3, "0100007F:1F93", "0A01A8C0:C825", "02")  // SYN sent
                   + TcpTable::line(4, "0100007F:1F94", "00000000:0000", "07")  // closed
            << QStringList{"127.0.0.1:8080 192.168.1.10:51234 Established"};
        QTest::newRow("sorted by local address and port, then remote")
            << TcpTable::Header + TcpTable::line(0, "0100007F:0016", "00000000:0000", "0A")
                   + TcpTable::line(1, "0201A8C0:0016", "0101A8C0:0400", "01")
                   + TcpTable::line(2, "0100007F:0015", "00000000:0000", "0A")
                   + TcpTable::line(3, "0201A8C0:0016", "0100007F:0500", "01")
                   + TcpTable::line(4, "00000000:1F90", "00000000:0000", "0A")
            << QStringList{"0.0.0.0:8080 - Listen", "127.0.0.1:21 - Listen", "127.0.0.1:22 - Listen",
                           "192.168.1.2:22 127.0.0.1:1280 Established",
                           "192.168.1.2:22 192.168.1.1:1024 Established"};
        QTest::newRow("broken lines skipped")
            << TcpTable::Header + QByteArray("garbage\n\n   7:\n")
                   + TcpTable::line(0, "0100007F:ZZZZ", "00000000:0000", "0A")
                   + TcpTable::line(1, "7F:0016", "00000000:0000", "0A")
                   + TcpTable::line(2, "0100007F:0016", "00000000:0000", "XY")
                   + TcpTable::line(3, "0100007F:00160", "00000000:0000", "0A")
                   + TcpTable::line(4, "0100007F:0017", "00000000:0000", "0A")
                   + QByteArray("   9: 0100007F:0018 00000000:0000 0A")  // cut, no line end
            << QStringList{"127.0.0.1:23 - Listen", "127.0.0.1:24 - Listen"};
        QTest::newRow("header only") << TcpTable::Header << QStringList();
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("binary noise") << QByteArray("\0\xff\n\x01:\x02 \x03", 9) << QStringList();
    }
    void tcpTable()
    {
        QFETCH(QByteArray, table);
        QFETCH(QStringList, expected);
        QCOMPARE(rows(connectionsOf(table)), expected);
    }

    // A busy machine's table spans many reads.
    void longTable()
    {
        QByteArray table = TcpTable::Header;
        for (int i = 0; i < 3000; ++i)
            table += TcpTable::line(i, "0100007F:" + QByteArray::number(10000 + i, 16).toUpper().rightJustified(4, '0'),
                             "00000000:0000", "0A");
        QVERIFY(table.size() > 256 * 1024);
        const QList<TTcpConnection> connections = connectionsOf(table);
        QCOMPARE(connections.size(), 3000);
        QCOMPARE(connections.last().Local, QStringLiteral("127.0.0.1:12999"));
    }

    void missingTableGivesNothing()
    {
        QVERIFY(TNetworkStats(QStringLiteral("/nonexistent/tcp")).ListConnections().isEmpty());
    }

    // The real table shows a server and both ends of a connection that the
    // test opens itself.
    void liveConnections()
    {
        if (!QFile::exists(QStringLiteral("/proc/net/tcp")))
            QSKIP("no /proc/net/tcp on this machine");
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::AnyIPv4));
        const QString port = QString::number(server.serverPort());
        QTcpSocket client;
        client.connectToHost(QHostAddress(QHostAddress::LocalHost), server.serverPort());
        QVERIFY(client.waitForConnected(10000));
        QTRY_VERIFY(server.hasPendingConnections());
        const QString clientPort = QString::number(client.localPort());

        const QStringList found = rows(TNetworkStats().ListConnections());
        QVERIFY2(found.contains("0.0.0.0:" + port + " - Listen"), qPrintable(found.join('\n')));
        QVERIFY2(found.contains("127.0.0.1:" + clientPort + " 127.0.0.1:" + port + " Established"),
                 qPrintable(found.join('\n')));
        QVERIFY2(found.contains("127.0.0.1:" + port + " 127.0.0.1:" + clientPort + " Established"),
                 qPrintable(found.join('\n')));
    }

    void adaptersFromInterfaceList()
    {
        InterfaceList list;
        list.add("lo", AF_INET, "127.0.0.1", "255.0.0.0", IFF_UP | IFF_LOOPBACK);
        list.add("eth0", AF_PACKET);
        list.add("wlan0", AF_PACKET);
        list.add("eth0", AF_INET6);
        list.add("eth0", AF_INET, "10.0.0.5", "255.255.255.0");
        list.add("eth0", AF_INET, "10.0.0.6", "255.255.0.0");  // not the first
        list.add("tun0", AF_UNSPEC);                             // no address at all
        list.add("br0", AF_INET, "172.16.0.1", nullptr);         // no mask given
        list.add("dummy0", AF_INET, "192.168.7.7", "255.255.255.255");

        QStringList found;
        for (const TAdapterInfo &a : TNetworkStats::AdaptersFrom(list.first()))
            found.append(a.Description + QLatin1Char(' ') + a.Ip + QLatin1Char(' ') + a.Mask);
        QCOMPARE(found, (QStringList{"eth0 10.0.0.5 255.255.255.0", "wlan0 0.0.0.0 0.0.0.0",
                                     "tun0 0.0.0.0 0.0.0.0", "br0 172.16.0.1 0.0.0.0",
                                     "dummy0 192.168.7.7 255.255.255.255"}));
        QVERIFY(TNetworkStats::AdaptersFrom(nullptr).isEmpty());
    }

    // The machine's own adapters agree with what Qt finds.
    void liveAdapters()
    {
        TNetworkStats stats;
        const QList<TAdapterInfo> adapters = stats.ListAdapters();
        for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
            if (i.flags() & QNetworkInterface::IsLoopBack)
                continue;
            const auto it = std::find_if(adapters.begin(), adapters.end(),
                                         [&i](const TAdapterInfo &a) { return a.Description == i.name(); });
            QVERIFY2(it != adapters.end(), qPrintable(i.name()));
            // The first address is one of the adapter's IPv4 addresses, with its mask.
            QStringList candidates;
            for (const QNetworkAddressEntry &e : i.addressEntries()) {
                if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                    candidates.append(e.ip().toString() + QLatin1Char('/') + e.netmask().toString());
            }
            const QString first = it->Ip + QLatin1Char('/') + it->Mask;
            if (candidates.isEmpty())
                QCOMPARE(first, QStringLiteral("0.0.0.0/0.0.0.0"));
            else
                QVERIFY2(candidates.contains(first), qPrintable(first + " " + candidates.join(' ')));
        }
    }
};

QTEST_GUILESS_MAIN(TestNetworkStats)
#include "tst_networkstats.moc"
