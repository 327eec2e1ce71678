#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>

// A list of same-sized images cut from one strip, as menus, tool bars,
// lists and the navigation bar take them by index. The colour of the
// strip's top-left pixel is transparent. Tag counts the images loaded.
class TImageList : public QObject
{
    Q_OBJECT

public:
    explicit TImageList(int size, QObject *parent = nullptr);
    ~TImageList() override;

    int Size() const { return m_size; }
    int Count() const { return int(m_images.size()); }
    int Tag() const { return m_tag; }

    // From a picture file; false, with the list unchanged, when it does
    // not load.
    bool LoadFromFile(const QString &fileName);
    // From a built-in picture (":/" + name).
    bool LoadFromResource(const QString &name);
    void SetImages(const QList<QImage> &images);

    // Null or empty for an index out of range.
    QImage Image(int index) const;
    QPixmap Pixmap(int index) const;
    QIcon Icon(int index) const;
    QList<QPixmap> Pixmaps() const;
    QList<QIcon> Icons() const;

signals:
    // The images were replaced (a skin was chosen).
    void changed();

private:
    int m_size;
    int m_tag = 0;
    QList<QImage> m_images;
};
