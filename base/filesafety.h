#pragma once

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

} // namespace FileSafety
