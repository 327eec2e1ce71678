#pragma once

#include <QString>

// The folder that holds the settings, the lists, Skins/, Icons/ and the
// log: the executable's folder, or the folder named by SIVANO_HOME. Started
// through a link (an install's bin/sivano), it is the folder of the
// executable the link leads to: Qt resolves the program's path.
namespace ProgramFolder {
QString path();
QString filePath(const QString &relative);

// The program's own read-only files (Plugins/, Languages/, Help/,
// Mentorix/): the first folder of relative is taken from the program folder
// when it has one, else from the executable's folder, so a copy with a
// home of its own still finds them. The program folder's path when
// neither has it.
QString installedFilePath(const QString &relative);
} // namespace ProgramFolder
