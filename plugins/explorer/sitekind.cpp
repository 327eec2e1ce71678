/*
 * Holds one shared set of settings per explorer kind and derives a favourite's name from an
 * address.
 */
#include "plugins/explorer/sitekind.h"

namespace SIVANO_EXPLORER_NS {

const TSiteKind &TSiteKind::Ftp()
{
    // Built on the first call and shared after that; the values follow the order of the struct's
    // fields.
    static const TSiteKind kind{true, true, {QStringLiteral("ftp://")}, QStringLiteral("ftp."), QStringLiteral("ftp"),
                                QStringLiteral("ftp://ftp.example.com/")};
    return kind;
}

const TSiteKind &TSiteKind::Web()
{
    static const TSiteKind kind{false, false, {QStringLiteral("http://"), QStringLiteral("https://")}, QStringLiteral("www."),
                                QStringLiteral("http"), QStringLiteral("http://www.example.com/")};
    return kind;
}

QString TSiteKind::ProposedName(const QString &address) const
{
    QString name = address.trimmed();
    for (const QString &scheme : Schemes) {
        // Only the first matching scheme is dropped, in any letter case.
        if (name.startsWith(scheme, Qt::CaseInsensitive)) {
            name.remove(0, scheme.size());
            break;
        }
    }
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        name.truncate(slash);
    if (name.startsWith(HostPrefix, Qt::CaseInsensitive))
        name.remove(0, HostPrefix.size());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    name = name.toLower();
    // An empty text, as from an address with no host, stays empty.
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}

} // namespace SIVANO_EXPLORER_NS
