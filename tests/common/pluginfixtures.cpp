/*
 * Copies shared libraries into a program folder's Plugins subfolder, under a chosen file name and
 * file mode. The source is either a fixture library or one of the program's own plug-ins. Both
 * public functions go through one helper, which reports any failed step as an empty path.
 */
#include "pluginfixtures.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include "testpaths.h"

namespace {

QString installLibrary(const QString &programFolder, const QString &source, const QString &as, int mode)
{
    const QString folder = programFolder + QStringLiteral("/Plugins");
    if (!QDir().mkpath(folder))
        return QString();
    const QString target = folder + QLatin1Char('/') + as;
    // QFile::copy does not replace an existing file, so any earlier copy is removed first.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return QString();
    // The mode is set after copying. A failed chmod leaves the copied file in place but still
    // returns empty.
    if (::chmod(QFile::encodeName(target).constData(), mode_t(mode)) != 0)
        return QString();
    return target;
}

} // namespace

QString installFixturePlugin(const QString &programFolder, const QString &name, const QString &as, int mode)
{
    // With no name given for the copy, e.g. name "fakeprotocol", the copy is called
    // "fakeprotocol.so".
    return installLibrary(programFolder, QStringLiteral(SIVANO_FIXTURE_DIR "/") + name + QStringLiteral(".so"),
                          as.isEmpty() ? name + QStringLiteral(".so") : as, mode);
}

QString installBuiltPlugin(const QString &programFolder, const QString &fileName)
{
    // A built plug-in keeps its own file name and always gets mode 0644.
    return installLibrary(programFolder, QStringLiteral(SIVANO_PLUGIN_DIR "/") + fileName, fileName, 0644);
}
