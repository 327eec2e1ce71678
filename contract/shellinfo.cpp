/*
 * Looks up a file's desktop theme icon and readable type description through Qt's MIME database,
 * judging by the name's extension alone, and turns an image strip into a list of icons. The icon
 * is cut down to one pixmap of 16 or 32 pixels and kept in a file-level variable, which each call
 * resets first.
 */
#include "contract/shellinfo.h"

#include "base/utils.h"

#include <QMimeDatabase>
#include <QPixmap>

#include <exception>

namespace {
QIcon cachedIcon;
} // namespace

namespace ShellInfo {

QIcon GetShellIcon(const QString &FileName, bool Large)
{
    cachedIcon = QIcon();
    try {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(FileName, QMimeDatabase::MatchExtension);
        QIcon icon = QIcon::fromTheme(type.iconName());
        // The specific type often has no themed icon, so the broader family icon named by the MIME
        // type is tried next.
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
        if (icon.isNull())
            return QIcon();
        // Keep only the size asked for, as the cached icon.
        const int size = Large ? 32 : 16;
        // An icon built from one pixmap keeps only that size; larger requests scale it.
        cachedIcon = QIcon(icon.pixmap(size, size));
    } catch (...) {
        cachedIcon = QIcon();
    }
    return cachedIcon;
}

QString GetShellTypeName(const QString &FileName)
{
    try {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(FileName, QMimeDatabase::MatchExtension);
        // The default type is what unknown extensions map to, so they give an empty name, not a
        // generic description.
        if (!type.isValid() || type.isDefault())
            return QString();
        // The limit counts UTF-16 units, not bytes.
        return type.comment().left(80);
    } catch (...) {
        return QString();
    }
}

int FillImageList(QList<QIcon> &ImageList, const QImage &Bitmap)
{
    // Cleared first, so a bitmap that yields no pieces leaves the list empty and returns 0.
    ImageList.clear();
    for (const QImage &image : TSUtils::cutImageStrip(Bitmap))
        ImageList.append(QIcon(QPixmap::fromImage(image)));
    return int(ImageList.size());
}

} // namespace ShellInfo
