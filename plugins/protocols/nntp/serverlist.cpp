/*
 * Reads and rewrites the NntpHosts XML section by streaming it with QXmlStreamReader and counting
 * element depth, so only Host elements directly under the root element count. find fills an entry
 * from the attributes of a matching Host; withFile copies the document through a QXmlStreamWriter,
 * changing only the File attribute of matching hosts. Element and attribute names, and the host's
 * Name, are compared ignoring case. A parse error anywhere makes find return false and withFile
 * return an empty result.
 */
#include "serverlist.h"

#include "base/utils.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// The first attribute whose name matches ignoring case; an empty string when there is none.
QString attribute(const QXmlStreamAttributes &attributes, const QString &name)
{
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.name().compare(name, Qt::CaseInsensitive) == 0)
            return a.value().toString();
    }
    return {};
}

bool isHost(const QXmlStreamReader &xml, int depth)
{
    // Depth 2 is a child of the root element, as in <NntpHosts><Host/></NntpHosts>; a Host nested
    // deeper is ignored.
    return depth == 2 && xml.name().compare(QLatin1String("Host"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool NntpServerList::find(const QByteArray &text, const QString &name, NntpServerEntry *entry)
{
    QXmlStreamReader xml(text);
    int depth = 0;
    bool found = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Depth drops on each end element, so sibling elements keep the same depth.
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        if (!isHost(xml, depth))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // The loop goes on after a match, so each later matching Host overwrites the entry.
        if (attribute(a, QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        entry->name = attribute(a, QStringLiteral("Name"));
        entry->address = attribute(a, QStringLiteral("Address")).trimmed();
        bool ok = false;
        const int port = attribute(a, QStringLiteral("Port")).toInt(&ok);
        // A port that is missing, not a number, 0 or above 65535 gives 119: "563" is kept, "70000"
        // becomes 119.
        entry->port = ok && port > 0 && port < 65536 ? quint16(port) : 119;
        entry->user = attribute(a, QStringLiteral("User"));
        entry->password = TSUtils::Unscramble(attribute(a, QStringLiteral("Pass")));
        entry->file = attribute(a, QStringLiteral("File"));
    }
    // A parse error after the match still gives false, though entry may already be filled.
    return found && !xml.hasError();
}

QByteArray NntpServerList::withFile(const QByteArray &text, const QString &name, const QString &file)
{
    QXmlStreamReader xml(text);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            QXmlStreamAttributes attributes = xml.attributes();
            // Every matching Host gets the new File value, not only the last.
            if (isHost(xml, depth) && attribute(attributes, QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) == 0) {
                QXmlStreamAttributes changed;
                for (const QXmlStreamAttribute &a : attributes) {
                    if (a.name().compare(QLatin1String("File"), Qt::CaseInsensitive) != 0)
                        changed.append(a);
                }
                // Any File attribute, in any case, is dropped and one is appended, so it ends up
                // last among the attributes.
                changed.append(QStringLiteral("File"), file);
                attributes = changed;
            }
            // Only elements, their attributes and non-whitespace text are copied; comments,
            // processing instructions and formatting whitespace are dropped.
            writer.writeStartElement(xml.name().toString());
            writer.writeAttributes(attributes);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (!xml.isWhitespace())
                writer.writeCharacters(xml.text().toString());
            break;
        default:
            break;
        }
    }
    // A parse error gives an empty result, never a partial document.
    return xml.hasError() ? QByteArray() : out;
}
