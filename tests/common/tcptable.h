#pragma once

#include <QByteArray>

// The kernel's TCP connection table (/proc/net/tcp) as tests write it.
namespace TcpTable {

inline const QByteArray Header =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// One line as the kernel writes it: addresses and ports in hexadecimal,
// the state as two hexadecimal digits ("0A" listening, "01" established).
inline QByteArray line(int slot, const char *local, const char *remote, const char *state)
{
    return QByteArray("  ") + QByteArray::number(slot) + ": " + local + " " + remote + " " + state
        + " 00000000:00000000 00:00000000 00000000  1000        0 4242 1 0000000000000000 100 0 0 10 0\n";
}

} // namespace TcpTable
