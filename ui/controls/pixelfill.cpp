/*
 * Decides once, at construction, whether the painter's target can be written to directly; fill
 * then either calls QPainter::fillRect or writes the pixels itself. Direct mode needs a detached
 * RGB888 or RGB32 image with no clipping, no transform, source-over composition and full opacity,
 * because direct writes would ignore all of these. The image's bits and stride are kept, so the
 * image must not be resized or reallocated while this object is in use.
 */
#include "ui/controls/pixelfill.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

PixelFill::PixelFill(QPainter &painter)
    : m_painter(painter)
{
    // The cast yields null when the painter draws on anything other than a QImage, and that leaves
    // the painter path in use.
    auto image = dynamic_cast<QImage *>(painter.device());
    if (!image || (image->format() != QImage::Format_RGB888 && image->format() != QImage::Format_RGB32)
        || !image->isDetached() || painter.hasClipping() || painter.worldTransform().type() != QTransform::TxNone
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1)
        return;
    m_image = image;
    m_bits = image->bits();
    m_stride = image->bytesPerLine();
}

void PixelFill::fill(const QRect &rect, ChartColor color)
{
    if (!m_image) {
        m_painter.fillRect(rect, ChartDraw::toQColor(color));
        return;
    }
    // Clipped to the image so that no write falls outside it; bottom() is inclusive, which the row
    // loops follow.
    const QRect area = rect & m_image->rect();
    if (area.isEmpty())
        return;
    // ChartColor keeps red in the low byte, then green, then blue: 0x0000FF gives red 255, green
    // 0, blue 0.
    const uchar red = uchar(color);
    const uchar green = uchar(color >> 8);
    const uchar blue = uchar(color >> 16);
    if (m_image->format() == QImage::Format_RGB32) {
        // qRgb sets alpha to 255, which is how RGB32 stores each pixel.
        const QRgb value = qRgb(red, green, blue);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(m_bits + y * m_stride) + area.left();
            std::fill(row, row + area.width(), value);
        }
        return;
    }
    // Three bytes a pixel. Wide areas copy their first row into the others.
    const uchar *first = m_bits + area.top() * m_stride + area.left() * 3;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uchar *pixel = m_bits + y * m_stride + area.left() * 3;
        // From 16 pixels wide, the rows after the first copy the first row: at width 20, the first
        // row is written 60 bytes one by one and each later row is one 60-byte memcpy.
        if (y > area.top() && area.width() >= 16) {
            std::memcpy(pixel, first, size_t(area.width()) * 3);
            continue;
        }
        for (int x = 0; x < area.width(); ++x, pixel += 3) {
            pixel[0] = red;
            pixel[1] = green;
            pixel[2] = blue;
        }
    }
}
