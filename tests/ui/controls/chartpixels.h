#pragma once

#include "ui/controls/chartdraw.h"

#include <QImage>
#include <QRect>

#include <cstdlib>

// Reading rendered charts back: colours in the chart's own order, and
// whether an area holds any dark (text or line) pixel.
namespace ChartPixels {

inline ChartColor colorAt(const QImage &image, int x, int y)
{
    const QRgb rgb = image.pixel(x, y);
    return ChartColor(qRed(rgb)) | ChartColor(qGreen(rgb)) << 8 | ChartColor(qBlue(rgb)) << 16;
}

inline bool hasInk(const QImage &image, const QRect &area, int threshold = 110)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < threshold)
                return true;
        }
    }
    return false;
}

// Whether color lies at point or one pixel around it: lines that are not
// smoothed may pass one pixel beside a computed point.
inline bool colorAround(const QImage &image, QPoint point, ChartColor color)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (image.rect().contains(point + QPoint(dx, dy)) && colorAt(image, point.x() + dx, point.y() + dy) == color)
                return true;
        }
    }
    return false;
}

// Near: every channel within tolerance, for gradient bands and smoothed text.
inline bool near(ChartColor a, ChartColor b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

} // namespace ChartPixels
