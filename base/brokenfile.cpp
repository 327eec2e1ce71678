/*
 * Finds a free name beside a damaged file and puts the file there, by rename when asked and
 * possible, otherwise by a copy only its owner can read.
 */
#include "base/brokenfile.h"

#include <QFile>
#include <QFileInfo>

namespace BrokenFile {

QString asideName(const QString &fileName)
{
    const QString base = fileName + QStringLiteral(".broken");
    QString name = base;
    // A link to nothing looks free to exists(), so isSymLink also counts it as taken; with
    // file.broken taken, n=2 gives file.broken-2.
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

QString keep(const QString &fileName, bool move, QString *error)
{
    const QString aside = asideName(fileName);
    if (move && QFile::rename(fileName, aside))
        return aside;
    QFile original(fileName);
    if (original.copy(aside)) {
        // The copy may hold logins, as the original did.
        QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return aside;
    }
    if (error)
        *error = original.errorString();
    return QString();
}

} // namespace BrokenFile
