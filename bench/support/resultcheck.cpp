/*
 * Checks what a benchmark left on disk: lists the files below a folder with their sizes, finds a
 * folder by name within a depth, gives a file's SHA-256 digest, and compares two file lists by
 * name.
 */
#include "support/resultcheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

namespace ResultCheck {

// Keys are paths relative to folder, hidden files and subfolders included; values are sizes in
// bytes.
QMap<QString, qint64> filesBelow(const QString &folder)
{
    QMap<QString, qint64> files;
    const QDir base(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.insert(base.relativeFilePath(it.filePath()), it.fileInfo().size());
    }
    return files;
}

// Depth-first search that checks root itself first. Depth 0 checks only root; depth 1 also checks
// its direct subfolders. Returns the first match in iteration order, or an empty text.
QString findFolder(const QString &root, const QString &name, int depth)
{
    if (QFileInfo(root).fileName() == name)
        return root;
    if (depth <= 0)
        return QString();
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString found = findFolder(it.next(), name, depth - 1);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

QByteArray sha256(const QString &fileName)
{
    QFile file(fileName);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An unreadable file gives an empty digest.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

// Only names are compared, not sizes. Equal sets give an empty text; otherwise e.g. "5 files, 6
// expected; missing 1 (a.zip)", with at most three names listed per kind.
QString compareNames(const QMap<QString, qint64> &ours, const QMap<QString, qint64> &expected)
{
    QStringList missing;
    QStringList extra;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!ours.contains(it.key()))
            missing.append(it.key());
    }
    for (auto it = ours.cbegin(); it != ours.cend(); ++it) {
        if (!expected.contains(it.key()))
            extra.append(it.key());
    }
    if (missing.isEmpty() && extra.isEmpty())
        return QString();
    QString text = QStringLiteral("%1 files, %2 expected").arg(ours.size()).arg(expected.size());
    if (!missing.isEmpty())
        text += QStringLiteral("; missing %1 (%2)").arg(missing.size()).arg(missing.mid(0, 3).join(QLatin1String(", ")));
    if (!extra.isEmpty())
        text += QStringLiteral("; extra %1 (%2)").arg(extra.size()).arg(extra.mid(0, 3).join(QLatin1String(", ")));
    return text;
}

} // namespace ResultCheck
