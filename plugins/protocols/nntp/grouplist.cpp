/*
 * Turns the lines of a server's group listing into entries and keeps them in a file of
 * length-prefixed binary records. parseListLine makes one entry per line and record encodes it.
 * write puts all records into the file through QSaveFile, so the old list stays in place until
 * commit succeeds. read loads records until MaxGroups, end of data, a zero length or a record cut
 * short.
 */
#include "grouplist.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

bool NntpGroupList::parseListLine(const QByteArray &line, NntpGroupEntry *entry)
{
    const QList<QByteArray> words = line.simplified().split(' ');
    // Three words are needed ("name high low"), and a name longer than 0xFFFF bytes could not fit
    // the 16-bit length field that record writes.
    if (words.size() < 3 || words[0].isEmpty() || words[0].size() > 0xFFFF)
        return false;
    bool highOk = false;
    bool lowOk = false;
    const qint64 high = words[1].toLongLong(&highOk);
    const qint64 low = words[2].toLongLong(&lowOk);
    if (!highOk || !lowOk)
        return false;
    entry->name = words[0];
    // Posts are high - low + 1, clamped to 0..INT32_MAX. For example, high 120 and low 101 give
    // 20, while high 0 and low 1 give 0.
    entry->posts = qint32(qBound<qint64>(0, high >= low ? high - low + 1 : 0, qint64(INT32_MAX)));
    return true;
}

QByteArray NntpGroupList::record(const NntpGroupEntry &entry)
{
    // Six-byte head: the post count in bytes 0-3 and the name length in bytes 4-5, with the name
    // bytes after it.
    QByteArray out(6, '\0');
    qToLittleEndian<qint32>(entry.posts, out.data());
    qToLittleEndian<quint16>(quint16(entry.name.size()), out.data() + 4);
    return out + entry.name;
}

QList<NntpGroupEntry> NntpGroupList::read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return read(file);
}

QList<NntpGroupEntry> NntpGroupList::read(QIODevice &device)
{
    QList<NntpGroupEntry> groups;
    char head[6];
    while (groups.size() < MaxGroups && device.read(head, sizeof head) == qint64(sizeof head)) {
        const quint16 length = qFromLittleEndian<quint16>(head + 4);
        // Every name has a byte at least: a zero length is damage.
        if (length == 0)
            break;
        NntpGroupEntry entry;
        entry.name = device.read(length);
        if (entry.name.size() != length)
            break;
        // The count is read only once the name has fully arrived, so a partial record adds
        // nothing.
        entry.posts = qFromLittleEndian<qint32>(head);
        groups.append(entry);
    }
    return groups;
}

bool NntpGroupList::write(const QString &fileName, const QList<NntpGroupEntry> &groups, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    for (const NntpGroupEntry &entry : groups)
        file.write(record(entry));
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
