#pragma once

#include <QString>

// Checks on downloaded files before the program opens anything on its own.
namespace FileSafety {

// True when opening the file could run code: it has an execute permission,
// its content or name marks it as a program or a script, or it is a
// launcher. Missing files answer by their name alone.
bool isExecutableOrScript(const QString &fileName);

} // namespace FileSafety
