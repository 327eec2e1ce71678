#pragma once

#include <QString>

// The temporary files the program's own writes leave behind when it is
// killed in the middle of one: a file written whole goes first to a
// temporary file beside it, renamed over it at the end (where the file
// system has no unnamed files, "<name>.XXXXXX"), and a rewritten page to
// ".sivano-XXXXXX" in its folder. Only regular files of ours with exactly
// those names are removed, never through a link; a name whose six last
// characters are all small letters is left alone.
namespace SavedFiles {

// Removes, in folder, the temporary files of whole writes of "*.xml" and
// "*.spf" files; answers how many went.
int removeWriteLeftovers(const QString &folder);
// Removes the temporary files of whole writes of fileName, beside it.
int removeWriteLeftoversOf(const QString &fileName);
// Removes the temporary files of page rewrites in folder and every folder
// below it (links are not followed).
int removeRewriteLeftovers(const QString &folder);

} // namespace SavedFiles
