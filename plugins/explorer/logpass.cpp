/*
 * Reads ports, decides whether saved login data fit an address, and finds the folder above an
 * address.
 */
#include "plugins/explorer/logpass.h"

#include <QUrl>

namespace SIVANO_EXPLORER_NS {

namespace {

QUrl urlOf(const QString &text, const QString &defaultScheme)
{
    QString address = text.trimmed();
    if (!address.contains(QLatin1String("://")))
        address = defaultScheme + QLatin1String("://") + address;
    return QUrl(address, QUrl::TolerantMode);
}

int defaultPortOf(const QString &scheme)
{
    if (scheme == QLatin1String("ftp"))
        return DefaultFtpPort;
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    // Unknown schemes get -1 on both sides, so their ports match only when they are equal or both
    // absent.
    return -1;
}

} // namespace

qint32 readPort(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // Zero, 70000 and text that is not a number all give 21.
    return ok && port >= 1 && port <= 65535 ? port : DefaultFtpPort;
}

bool loginBelongsTo(const QString &address, const QString &host, const QString &defaultScheme)
{
    if (host.trimmed().isEmpty())
        return false;
    const QUrl target = urlOf(address, defaultScheme);
    const QUrl owner = urlOf(host, defaultScheme);
    if (!target.isValid() || !owner.isValid() || target.host().isEmpty())
        return false;
    // QUrl gives schemes and hosts in lower case.
    const QString scheme = target.scheme();
    return scheme == owner.scheme() && target.host() == owner.host()
        && target.port(defaultPortOf(scheme)) == owner.port(defaultPortOf(scheme));
}

QString parentAddress(const QString &address)
{
    const qsizetype marker = address.indexOf(QLatin1String("://"));
    const qsizetype pathStart = marker < 0 ? 0 : marker + 3;
    QString text = address;
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const qsizetype last = text.lastIndexOf(QLatin1Char('/'));
    // A "/" inside the scheme marker is no folder.
    if (last < pathStart || last <= 0)
        return QString();
    return text.left(last + 1);
}

} // namespace SIVANO_EXPLORER_NS
