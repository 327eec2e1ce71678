#include "contract/shellinfo.h"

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
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
        if (icon.isNull())
            return QIcon();
        // Keep only the size asked for, as the cached icon.
        const int size = Large ? 32 : 16;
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
        if (!type.isValid() || type.isDefault())
            return QString();
        return type.comment().left(80);
    } catch (...) {
        return QString();
    }
}

int FillImageList(QList<QIcon> &ImageList, const QImage &Bitmap)
{
    ImageList.clear();
    if (Bitmap.isNull() || Bitmap.height() <= 0)
        return 0;
    QImage image = Bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == transparent)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    const int side = image.height();
    for (int x = 0; x + side <= image.width(); x += side)
        ImageList.append(QIcon(QPixmap::fromImage(image.copy(x, 0, side, side))));
    return int(ImageList.size());
}

} // namespace ShellInfo
