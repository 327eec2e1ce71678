/*
 * Resolves the program folder: SIVANO_HOME made absolute when set, otherwise the executable's
 * folder, or the current directory before a QCoreApplication exists. installedFilePath prefers
 * whichever of the two holds the path's first segment.
 */
#include "base/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ProgramFolder {

namespace {

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

} // namespace

QString path()
{
    const QString home = qEnvironmentVariable("SIVANO_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return executableFolder();
}

QString filePath(const QString &relative)
{
    return QDir(path()).filePath(relative);
}

QString installedFilePath(const QString &relative)
{
    // The part before the first slash: Help/index.html gives Help.
    const QString top = relative.section(QLatin1Char('/'), 0, 0);
    if (QFileInfo(filePath(top)).isDir())
        return filePath(relative);
    const QDir beside(executableFolder());
    if (QFileInfo(beside.filePath(top)).isDir())
        return beside.filePath(relative);
    return filePath(relative);
}

} // namespace ProgramFolder
