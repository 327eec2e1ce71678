#pragma once

#include <QString>

// The folder that holds the settings, Plugins/, Languages/, Skins/, Icons/
// and the log: the executable's folder, or the folder named by SIVANO_HOME.
namespace ProgramFolder {
QString path();
QString filePath(const QString &relative);
} // namespace ProgramFolder
