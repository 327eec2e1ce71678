#include "base/programfolder.h"

#include <QCoreApplication>
#include <QDir>

namespace ProgramFolder {

QString path()
{
    const QString home = qEnvironmentVariable("SIVANO_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString filePath(const QString &relative)
{
    return QDir(path()).filePath(relative);
}

} // namespace ProgramFolder
