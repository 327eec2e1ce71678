#pragma once

#include "ui/controls/chartdraw.h"

class QImage;
class QPainter;

// Plain rectangle fills of a painter's picture. When the painter draws
// straight into a 24- or 32-bit image (no clip, transform, opacity or
// composition), the pixels are written directly: a chart fills thousands of
// small gradient bands and bar edges, and the painter's cost per call would
// dominate its drawing time. Otherwise the painter fills.
class PixelFill
{
public:
    explicit PixelFill(QPainter &painter);

    bool isDirect() const { return m_image != nullptr; }
    void fill(const QRect &rect, ChartColor color);

private:
    QPainter &m_painter;
    QImage *m_image = nullptr;
    uchar *m_bits = nullptr;
    qsizetype m_stride = 0;
};
