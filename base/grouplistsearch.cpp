/*
 * Reads group-list records one at a time, keeping those that pass the traffic filters and the name
 * test until the row limit, and reporting progress in steps. The static helpers find which list
 * file a server uses and where that file lies on disk.
 */
#include "base/grouplistsearch.h"

#include "base/utils.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void GroupListSearch::run(QIODevice &stream)
{
    Groups.clear();
    const qint64 size = stream.size();
    // The bar moves in thousandths of the file, not once per record: a list
    // of a million groups would spend its time redrawing.
    const qint64 step = qMax<qint64>(1, size / 1000);
    // Starting one step back reports the first record: a 5000-byte file gives a step of 5, and any
    // first position is at least 5 past -5.
    qint64 reported = -step;
    GroupListEntry entry;
    while (!LimitReached() && TSUtils::ReadStreamString(stream, entry.Name, entry.Posts)) {
        if (passesTraffic(entry.Posts) && (!Matches || Matches(entry.Name)))
            Groups.append(entry);
        const qint64 position = stream.pos();
        if (Progress && position - reported >= step) {
            reported = position;
            if (!Progress(position, size))
                return;
        }
    }
    // A last report brings the bar to the final position, unless the loop already reported it.
    if (Progress && reported != stream.pos())
        Progress(stream.pos(), size);
}

bool GroupListSearch::runFile(const QString &fileName)
{
    QFile file(fileName);
    // Cleared here too, so a file that cannot be opened never shows an earlier search's groups.
    if (!file.open(QIODevice::ReadOnly)) {
        Groups.clear();
        return false;
    }
    run(file);
    return true;
}

bool GroupListSearch::passesTraffic(qint32 posts) const
{
    // Both bounds pass: with both filters on, 200 and 10000 posts are kept, 199 and 10001 are not.
    if (FilterLowTraffic && posts < LowTrafficPosts)
        return false;
    return !(FilterHighTraffic && posts > HighTrafficPosts);
}

QString GroupListSearch::hostFile(const XmlElement &hosts, const QString &server)
{
    QString file;
    for (const XmlElement *host : hosts.children()) {
        if (host->attribute(QStringLiteral("Name")) == server)
            file = host->attribute(QStringLiteral("File"));
    }
    return file;
}

QString GroupListSearch::hostFile(const QByteArray &hostsXml, const QString &server)
{
    XmlDocument document;
    if (hostsXml.isEmpty() || !document.loadFromData(hostsXml) || !document.root())
        return QString();
    return hostFile(*document.root(), server);
}

QString GroupListSearch::locateFile(const QString &file, const QStringList &folders)
{
    if (file.isEmpty())
        return QString();
    if (QFileInfo(file).isFile())
        return file;
    QString name = file;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // A path ending in a separator, such as "lists\", or a dot entry names no file, so no folder
    // is tried.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString candidate = QDir(folder).filePath(name);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}
