#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>

// Checks on downloaded files before the program opens anything on its own,
// and on where files go.
namespace FileSafety {

// True when opening the file could run code: it has an execute permission,
// its content or name marks it as a program or a script, or it is a
// launcher. Missing files answer by their name alone.
bool isExecutableOrScript(const QString &fileName);

// True when path is folder or lies below it once both are resolved: links
// followed, "." and ".." removed. Parts that do not exist yet are taken as
// written below their nearest existing folder. An empty folder holds nothing.
bool liesInside(const QString &path, const QString &folder);

// The form of folder that liesInside compares with. Resolve a folder once
// with it to test many paths against it: a crawl tests every link it finds.
QString resolvedFolder(const QString &folder);
// liesInside against a folder already resolved by resolvedFolder: only the
// parts of path below the folder are looked at on disk, and a link among
// them is followed.
bool liesInsideResolved(const QString &path, const QString &resolvedFolder);

// path made absolute and clean, as liesInside compares it; a path in that
// form already is given back as it is.
QString cleanAbsolute(const QString &path);

// liesInsideResolved for many paths that share a few folders, as the links
// of a crawled site do: a folder found inside is resolved once, with the
// names of the links it holds, and trusted for a second; meanwhile a path in
// it is answered without looking at the disk, unless its name is one of
// those links.
class InsideCheck
{
public:
    bool liesInside(const QString &path, const QString &resolvedFolder);

private:
    QString m_resolvedFolder;
    // A folder found inside, and the names of the links in it.
    QHash<QString, QSet<QString>> m_folders;
    QElapsedTimer m_age;
};

} // namespace FileSafety
