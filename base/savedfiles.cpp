#include "base/savedfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Six random letters or digits. One of them at least is a capital or a
// digit: a name such as "Options.xml.broken" or "a.xml.backup" is a
// person's or another step's, never taken for a leftover (a leftover of
// six small letters stays; it harms nothing).
const QString TemporarySuffix = QStringLiteral("(?=[A-Za-z0-9]{0,5}[A-Z0-9])[A-Za-z0-9]{6}$");

// A regular file of this user, not a link, or nothing.
bool removeOwnFile(const QString &path)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return ::unlink(native.constData()) == 0;
}

int removeMatching(const QString &folder, const QRegularExpression &name)
{
    int removed = 0;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        if (name.match(entries.fileName()).hasMatch() && removeOwnFile(entries.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace

namespace SavedFiles {

int removeWriteLeftovers(const QString &folder)
{
    static const QRegularExpression name(QStringLiteral("^.+\\.(?i:xml|spf)\\.") + TemporarySuffix);
    return folder.isEmpty() ? 0 : removeMatching(folder, name);
}

int removeWriteLeftoversOf(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (fileName.isEmpty() || file.fileName().isEmpty())
        return 0;
    const QRegularExpression name(QLatin1Char('^') + QRegularExpression::escape(file.fileName())
                                  + QStringLiteral("\\.") + TemporarySuffix);
    return removeMatching(file.absolutePath(), name);
}

int removeRewriteLeftovers(const QString &folder)
{
    static const QRegularExpression name(QStringLiteral("^\\.sivano-[A-Za-z0-9]{6}$"));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    int removed = 0;
    // Hidden folders too, but never through a link.
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        if (name.match(entries.fileName()).hasMatch() && removeOwnFile(entries.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace SavedFiles
