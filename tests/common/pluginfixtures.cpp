#include "pluginfixtures.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

QString installFixturePlugin(const QString &programFolder, const QString &name, const QString &as, int mode)
{
    const QString folder = programFolder + QStringLiteral("/Plugins");
    if (!QDir().mkpath(folder))
        return QString();
    const QString target = folder + QLatin1Char('/') + (as.isEmpty() ? name + QStringLiteral(".so") : as);
    QFile::remove(target);
    const QString source = QStringLiteral(SIVANO_FIXTURE_DIR "/") + name + QStringLiteral(".so");
    if (!QFile::copy(source, target))
        return QString();
    if (::chmod(QFile::encodeName(target).constData(), mode_t(mode)) != 0)
        return QString();
    return target;
}
