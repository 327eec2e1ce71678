#pragma once

#include <QString>

// A file of ours that could not be read whole is never written over unseen:
// a copy of it is kept beside it, under a name no other file has, before
// the program replaces it with what it could read.
namespace BrokenFile {

// "<file>.broken", or "<file>.broken-2", "-3", ... when that name is taken.
QString asideName(const QString &fileName);

// Copies fileName to asideName(fileName); the copy's name, or empty when
// no copy could be made (error gets the reason). With move, the file itself
// moves there when it can, leaving its place free.
QString keep(const QString &fileName, bool move = false, QString *error = nullptr);

} // namespace BrokenFile
