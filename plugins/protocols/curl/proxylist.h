#pragma once

#include <QByteArray>
#include <QString>

// One proxy of the host's "Proxies" section.
struct CurlProxyEntry
{
    QString host;
    int port = 0;               // 0: none given
    QString user;
    QString password;
    QString type;               // an FTP proxy's login method
    bool ntlm = false;
};

// Reads the host's "Proxies" section, given as XML text: one element per
// protocol (listName, "Http" or "Ftp"), whose "Current" attribute names the
// proxy in use, holding "Proxy" elements.
namespace CurlProxyList {

// The proxy called wanted in the list listName, or with named off the one
// the list's "Current" names; the first that matches counts. False when
// there is none, or it has no host (a direct connection).
bool find(const QByteArray &xml, const QString &listName, const QString &wanted, bool named, CurlProxyEntry *entry);

} // namespace CurlProxyList
