/*
 * Keeps the images of a list at one square size. LoadFromFile and LoadFromResource fill a
 * temporary list through TSUtils and hand it to SetImages only when loading succeeds. SetImages
 * replaces all images, sets Tag to their count and emits changed. Image returns a null image for
 * an index out of range, and Pixmap and Icon are built from it on each call.
 */
#include "ui/controls/imagelist.h"

#include "base/utils.h"

TImageList::TImageList(int size, QObject *parent)
    : QObject(parent)
    , m_size(size)
{
}

TImageList::~TImageList() = default;

bool TImageList::LoadFromFile(const QString &fileName)
{
    QList<QImage> images;
    // On failure the current images stay as they were.
    if (!TSUtils::LoadImageList(images, fileName))
        return false;
    SetImages(images);
    return true;
}

bool TImageList::LoadFromResource(const QString &name)
{
    QList<QImage> images;
    if (!TSUtils::LoadImageListRes(images, name))
        return false;
    SetImages(images);
    return true;
}

void TImageList::SetImages(const QList<QImage> &images)
{
    m_images.clear();
    // A skin drawn at another size still fits the places made for this one.
    for (const QImage &image : images)
        m_images << (image.width() == m_size ? image
                                             : image.scaled(m_size, m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Tag is set from the number of images held after the replacement.
    m_tag = int(m_images.size());
    emit changed();
}

QImage TImageList::Image(int index) const
{
    return index >= 0 && index < m_images.size() ? m_images.at(index) : QImage();
}

QPixmap TImageList::Pixmap(int index) const
{
    const QImage image = Image(index);
    // An out-of-range index gives a null pixmap, and so a null icon, without converting anything.
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QIcon TImageList::Icon(int index) const
{
    const QPixmap pixmap = Pixmap(index);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

QList<QPixmap> TImageList::Pixmaps() const
{
    QList<QPixmap> out;
    for (int i = 0; i < Count(); ++i)
        out << Pixmap(i);
    return out;
}

QList<QIcon> TImageList::Icons() const
{
    QList<QIcon> out;
    for (int i = 0; i < Count(); ++i)
        out << Icon(i);
    return out;
}
