#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;
class XmlElement;

// One group of a news server's group-list file.
struct GroupListEntry
{
    QString Name;
    qint32 Posts = 0;

    bool operator==(const GroupListEntry &) const = default;
};

// Searches a news server's group-list file for the groups a user asks for,
// as the new-job wizard and the news explorer's group chooser do: records
// are read one after the other (never the whole file at once), the traffic
// filters and the caller's name test pick the groups, and the search stops
// at MaxRows groups, which asks the user to refine.
//
//     GroupListSearch search;
//     search.Matches = [&](const QString &name) { return name.contains(term); };
//     search.Progress = [&](qint64 done, qint64 total) { bar.Step(done, total); return !gone; };
//     if (!search.runFile(fileName)) ...   // the file could not be opened
//     if (search.LimitReached()) ...       // tell the user to refine
class GroupListSearch
{
public:
    // The most groups one search keeps.
    static constexpr int MaxRows = 1000;
    // Low traffic: fewer posts than this; high traffic: more than that.
    static constexpr qint32 LowTrafficPosts = 200;
    static constexpr qint32 HighTrafficPosts = 10000;

    bool FilterLowTraffic = false;
    bool FilterHighTraffic = false;
    // Whether a group name is wanted; every name when unset.
    std::function<bool(const QString &name)> Matches;
    // Told the read position against the stream's size as the search goes
    // (not after every record: often enough for a bar to move smoothly).
    // Returning false ends the search, keeping what was found.
    std::function<bool(qint64 position, qint64 size)> Progress;

    // Reads records until one cannot be read whole or MaxRows groups are
    // kept (the limit is tested before each record).
    void run(QIODevice &stream);
    // The same on a file; false when it cannot be opened.
    bool runFile(const QString &fileName);

    QList<GroupListEntry> Groups;  // in file order
    bool LimitReached() const { return Groups.size() >= MaxRows; }

    // True when the traffic filters let a group of that many posts through.
    bool passesTraffic(qint32 posts) const;

    // The "File" attribute of the last child of the host option
    // "NntpHosts" whose "Name" is exactly server; empty when none.
    static QString hostFile(const XmlElement &hosts, const QString &server);
    // The same from the section's XML text; empty when it cannot be read.
    static QString hostFile(const QByteArray &hostsXml, const QString &server);
    // Where a group-list file named file is found: that path when it is a
    // file, else the first folder of folders holding a file of its name
    // (only the last path component counts, read with either separator).
    // Empty when none is.
    static QString locateFile(const QString &file, const QStringList &folders);
};
