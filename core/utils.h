#pragma once

#include <QString>

// Utility functions shared by the program and the plug-in libraries.
namespace TSUtils {
// Registers Extension as a file type named TypeName opened by ProgramPath.
// Stand-in: registers nothing until the desktop registration lands.
void RegisterExtension(const QString &IconPath, const QString &TypeName, const QString &ProgramPath,
                       const QString &Extension);
}
