#include "ui/controls/chartdraw.h"

#include "ui/controls/pixelfill.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ChartDraw {

QColor toQColor(ChartColor color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

ChartColor fromQColor(const QColor &color)
{
    return ChartColor(color.red()) | ChartColor(color.green()) << 8 | ChartColor(color.blue()) << 16;
}

QString formatGeneral(double value)
{
    if (value == 0)
        value = 0; // a negative zero reads "0"
    return QString::number(value, 'g', 15);
}

QFont font(const QString &name, int points)
{
    QFont result(name);
    result.setPixelSize(std::max(1, qRound(points * 96.0 / 72.0)));
    return result;
}

int textWidth(const QPainter &painter, const QString &text)
{
    return painter.fontMetrics().horizontalAdvance(text);
}

int textHeight(const QPainter &painter)
{
    return painter.fontMetrics().height();
}

void textOut(QPainter &painter, int x, int y, const QString &text, ChartColor color)
{
    painter.setPen(toQColor(color));
    painter.drawText(x, y + painter.fontMetrics().ascent(), text);
}

void rotatedTextOut(QPainter &painter, int x, int y, const QString &text, int angle,
                    ChartColor color)
{
    QFont turned = painter.font();
    turned.setWeight(QFont::Normal);
    painter.save();
    painter.setFont(turned);
    painter.setPen(toQColor(color));
    painter.translate(x, y);
    painter.rotate(-angle); // our angles turn counter-clockwise, the painter's clockwise
    painter.drawText(0, QFontMetrics(turned).ascent(), text);
    painter.restore();
}

QPen pen(ChartColor color, int width, int lineStyle)
{
    static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
    QPen result(toQColor(color));
    result.setStyle(lineStyle >= 0 && lineStyle <= NoLineStyle ? styles[lineStyle] : Qt::SolidLine);
    if (width > 1) {
        result.setWidth(width);
        result.setCapStyle(Qt::RoundCap);
        result.setJoinStyle(Qt::RoundJoin);
    } else {
        // A one-pixel flat line stops before its end point, so a path of
        // lines draws each corner once.
        result.setWidth(0);
        result.setCapStyle(Qt::FlatCap);
    }
    return result;
}

void fillRect(QPainter &painter, const ChartRect &rect, ChartColor color)
{
    if (!rect.isEmpty())
        PixelFill(painter).fill(rect.toQRect(), color);
}

// A solid one-pixel pen, whose straight lines are plain fills.
static bool plainPen(const QPen &pen)
{
    return pen.style() == Qt::SolidLine && pen.width() == 0 && pen.brush().style() == Qt::SolidPattern;
}

// A dotted one-pixel line across: one pixel on, two off, as the painter's
// dotted pen draws, from x1 toward x2 (not included).
static bool dottedAcross(QPainter &painter, int x1, int y, int x2)
{
    const QPen &pen = painter.pen();
    if (pen.style() != Qt::DotLine || pen.width() != 0 || pen.brush().style() != Qt::SolidPattern)
        return false;
    PixelFill pixels(painter);
    if (!pixels.isDirect())
        return false;
    const ChartColor color = fromQColor(pen.color());
    const int step = x1 < x2 ? 3 : -3;
    for (int x = x1; x1 < x2 ? x < x2 : x > x2; x += step)
        pixels.fill(QRect(x, y, 1, 1), color);
    return true;
}

void line(QPainter &painter, int x1, int y1, int x2, int y2)
{
    const QPen &pen = painter.pen();
    if (y1 == y2 && x1 != x2 && dottedAcross(painter, x1, y1, x2))
        return;
    if (!plainPen(pen) || (x1 != x2 && y1 != y2)) {
        painter.drawLine(x1, y1, x2, y2);
        return;
    }
    // Straight across or up and down: the pixels from the start toward the end.
    const ChartColor color = fromQColor(pen.color());
    if (y1 == y2 && x1 != x2)
        PixelFill(painter).fill(x1 < x2 ? QRect(x1, y1, x2 - x1, 1) : QRect(x2 + 1, y1, x1 - x2, 1), color);
    else if (x1 == x2 && y1 != y2)
        PixelFill(painter).fill(y1 < y2 ? QRect(x1, y1, 1, y2 - y1) : QRect(x1, y2 + 1, 1, y1 - y2), color);
}

void line(QPainter &painter, QPoint from, QPoint to)
{
    line(painter, from.x(), from.y(), to.x(), to.y());
}

void polyline(QPainter &painter, const QList<QPoint> &points)
{
    if (!plainPen(painter.pen())) {
        // A dash pattern runs on along the whole path.
        painter.drawPolyline(points.constData(), int(points.size()));
        return;
    }
    for (qsizetype i = 1; i < points.size(); ++i)
        line(painter, points[i - 1], points[i]);
}

// The rectangle a painter shape takes so that its outline stays inside rect:
// an outline adds one pixel to the right and below.
static QRect shapeRect(const QPainter &painter, const ChartRect &rect)
{
    if (painter.pen().style() == Qt::NoPen)
        return rect.toQRect();
    return QRect(QPoint(rect.left, rect.top), QSize(rect.width() - 1, rect.height() - 1));
}

void rectangle(QPainter &painter, const ChartRect &rect)
{
    if (!rect.isEmpty())
        painter.drawRect(shapeRect(painter, rect));
}

void roundRect(QPainter &painter, const ChartRect &rect, int corner)
{
    if (!rect.isEmpty())
        painter.drawRoundedRect(shapeRect(painter, rect), corner / 2.0, corner / 2.0);
}

void ellipse(QPainter &painter, const ChartRect &rect)
{
    if (!rect.isEmpty())
        painter.drawEllipse(shapeRect(painter, rect));
}

void pie(QPainter &painter, const ChartRect &rect, int startAngle, int spanAngle)
{
    if (!rect.isEmpty())
        painter.drawPie(shapeRect(painter, rect), startAngle, spanAngle);
}

// The colours of a gradient in steps from one colour to another, each
// channel on its own.
class GradientColors
{
public:
    GradientColors(ChartColor from, ChartColor to, int steps)
    {
        for (int channel = 0; channel < 3; ++channel) {
            m_from[channel] = int((from >> (8 * channel)) & 0xFF);
            m_increment[channel] = double(int((to >> (8 * channel)) & 0xFF) - m_from[channel]) / steps;
        }
    }
    ChartColor at(int step) const
    {
        ChartColor result = 0;
        for (int channel = 0; channel < 3; ++channel)
            result |= ChartColor(std::clamp(roundPixel(m_from[channel] + step * m_increment[channel]), 0, 255))
                      << (8 * channel);
        return result;
    }

private:
    int m_from[3] = {};
    double m_increment[3] = {};
};

// The bands across span pixels from start: band j covers the pixels from
// round(j * span / steps) up to round((j + 1) * span / steps).
template<typename MakeBand>
static QList<GradientBand> gradient(int start, int span, ChartColor from, ChartColor to, MakeBand makeBand)
{
    QList<GradientBand> bands;
    const int steps = std::min(span, MaxGradientSteps);
    if (steps <= 0)
        return bands;
    const GradientColors colors(from, to, steps);
    bands.reserve(steps + 1);
    for (int j = 0; j <= steps; ++j)
        bands.append({makeBand(start + roundPixel(double(j) * span / steps),
                               start + roundPixel(double(j + 1) * span / steps)),
                      colors.at(j)});
    return bands;
}

QList<GradientBand> verticalGradient(const ChartRect &rect, ChartColor from, ChartColor to)
{
    return gradient(rect.top, rect.bottom - 1 - rect.top, from, to, [&](int top, int bottom) {
        return ChartRect{rect.left, top, rect.right, std::min(bottom, rect.bottom - 1)};
    });
}

QList<GradientBand> horizontalGradient(const ChartRect &rect, ChartColor from, ChartColor to)
{
    return gradient(rect.left, rect.right - 1 - rect.left, from, to, [&](int left, int right) {
        return ChartRect{left, rect.top, right, rect.bottom};
    });
}

void fillBands(QPainter &painter, const QList<GradientBand> &bands)
{
    PixelFill pixels(painter);
    for (const GradientBand &band : bands) {
        if (!band.rect.isEmpty())
            pixels.fill(band.rect.toQRect(), band.color);
    }
}

} // namespace ChartDraw
