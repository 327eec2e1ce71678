#include "contract/pluginprotocol.h"

QString urlScheme(const QString &url)
{
    const qsizetype end = url.indexOf(QLatin1String("://"));
    if (end < 0)
        return QString();
    return url.left(end).trimmed().toLower();
}
