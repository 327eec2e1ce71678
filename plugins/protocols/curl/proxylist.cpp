/*
 * Looks up one proxy in the host's proxy XML in a single pass. It notes when the reader is inside
 * the wanted list, takes that list's "Current" name when no name was given, and fills the entry
 * from the first "Proxy" whose Name matches, ignoring case.
 */
#include "proxylist.h"

#include <QXmlStreamReader>

namespace {

// Attribute names compare without case; a missing attribute gives an empty string.
QString proxyAttribute(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name().compare(name, Qt::CaseInsensitive) == 0)
            return attribute.value().toString();
    }
    return {};
}

} // namespace

namespace CurlProxyList {

bool find(const QByteArray &xml, const QString &listName, const QString &wanted, bool named, CurlProxyEntry *entry)
{
    QString name = wanted;
    QXmlStreamReader reader(xml);
    bool inList = false;
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        // Leaving the list stops matching, so a proxy of the same name in another list is never
        // taken.
        if (reader.isEndElement() && reader.name().compare(listName, Qt::CaseInsensitive) == 0) {
            inList = false;
            continue;
        }
        if (!reader.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name().compare(listName, Qt::CaseInsensitive) == 0) {
            inList = true;
            if (!named)
                name = proxyAttribute(attributes, QLatin1String("Current"));
            continue;
        }
        if (!inList || reader.name().compare(QLatin1String("Proxy"), Qt::CaseInsensitive) != 0 || name.isEmpty()
            || proxyAttribute(attributes, QLatin1String("Name")).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        entry->host = proxyAttribute(attributes, QLatin1String("Host")).trimmed();
        // A missing or non-numeric Port becomes 0.
        entry->port = proxyAttribute(attributes, QLatin1String("Port")).toInt();
        entry->user = proxyAttribute(attributes, QLatin1String("User"));
        entry->password = proxyAttribute(attributes, QLatin1String("Pass"));
        entry->type = proxyAttribute(attributes, QLatin1String("Type"));
        entry->ntlm = proxyAttribute(attributes, QLatin1String("Authentication")).compare(QLatin1String("NTLM"),
                                                                                          Qt::CaseInsensitive) == 0;
        // The first match ends the search, even when its empty host makes the result false.
        return !entry->host.isEmpty();
    }
    // Also reached when the XML is malformed, since reading stops at the first error.
    return false;
}

} // namespace CurlProxyList
