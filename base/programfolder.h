#pragma once

#include <QString>

// The folder that holds the settings, Plugins/, Languages/, Skins/, Icons/
// and the log: the executable's folder, or the folder named by SIVANO_HOME.
// Started through a link (an install's bin/sivano), it is the folder of the
// executable the link leads to: Qt resolves the program's path.
namespace ProgramFolder {
QString path();
QString filePath(const QString &relative);
} // namespace ProgramFolder
