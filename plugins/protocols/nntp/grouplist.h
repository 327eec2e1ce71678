#pragma once

#include <QList>
#include <QString>

class QIODevice;

// One group of a server's list: its name and the number of posts it holds.
struct NntpGroupEntry
{
    QByteArray name;
    qint32 posts = 0;
};

// The group-list file of a news server: records of a 32-bit post count, a
// 16-bit name length and the name, little-endian, with nothing around them.
class NntpGroupList
{
public:
    // More groups than this in one list is a broken or hostile server.
    static constexpr int MaxGroups = 2000000;

    // A line of LIST or NEWGROUPS: "name high low flag".
    static bool parseListLine(const QByteArray &line, NntpGroupEntry *entry);
    static QByteArray record(const NntpGroupEntry &entry);
    // Reads the records of a file, stopping at the first one cut short. The
    // names come back byte for byte as the server sent them, whatever their
    // encoding, so that they compare with the names of a later list.
    static QList<NntpGroupEntry> read(const QString &fileName);
    static QList<NntpGroupEntry> read(QIODevice &device);
    static bool write(const QString &fileName, const QList<NntpGroupEntry> &groups, QString *error);
};
