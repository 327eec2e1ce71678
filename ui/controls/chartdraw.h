#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPen>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <stdexcept>

class QPainter;

// Chart colours keep the stored order: red in the lowest byte, then green,
// then blue (0x00BBGGRR). The top byte is ignored.
using ChartColor = quint32;

// Raised when a text that should be a number or a colour is none.
class ChartConvertError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// A rectangle given by its edges. The right and bottom edges lie just
// outside it, so a rectangle from 0 to 10 covers ten pixels; the chart's
// layout arithmetic is written against these edges.
struct ChartRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    QRect toQRect() const { return QRect(QPoint(left, top), QSize(width(), height())); }
    bool operator==(const ChartRect &) const = default;
};

// The drawing primitives every chart part shares. Lines leave out their end
// point and outlined shapes cover their rectangle exactly, so neighbouring
// shapes meet without overlapping.
namespace ChartDraw {

// Pixel positions are kept this far from the origin at most: huge or broken
// values still draw (off the picture) instead of overflowing integers.
constexpr int MaxPixel = 1000000;

QColor toQColor(ChartColor color);
ChartColor fromQColor(const QColor &color);

// Rounds half to even, as every placement does; NaN gives 0 and the result
// stays within MaxPixel. Inline: a large chart rounds some 100,000 times.
inline int roundPixel(double value)
{
    if (std::isnan(value))
        return 0;
    // Adding and taking away 1.5 * 2^52 drops the fraction in the default
    // rounding mode (half to even) without a library call.
    constexpr double Shift = 6755399441055744.0;
    return int((std::clamp(value, double(-MaxPixel), double(MaxPixel)) + Shift) - Shift);
}

// A value in general notation: at most 15 significant digits, no trailing
// zeros.
QString formatGeneral(double value);

// A font by face name and size in points, at the 96 dots per inch the
// layout is measured in.
QFont font(const QString &name, int points);

int textWidth(const QPainter &painter, const QString &text);
int textHeight(const QPainter &painter);
// Writes text with its top left corner at (x, y), on a transparent background.
void textOut(QPainter &painter, int x, int y, const QString &text, ChartColor color);
// Writes text turned counter-clockwise by angle degrees about (x, y), the
// top left corner of the upright text, in the painter's face and height at
// normal weight.
void rotatedTextOut(QPainter &painter, int x, int y, const QString &text, int angle,
                    ChartColor color);

// The pen of a line style: 0 solid, 1 dashed, 2 dotted, 3 dash-dot,
// 4 dash-dot-dot, 5 none; any other value solid.
QPen pen(ChartColor color, int width = 1, int lineStyle = 0);
constexpr int NoLineStyle = 5;

void fillRect(QPainter &painter, const ChartRect &rect, ChartColor color);
// A line in the painter's pen from (x1, y1) up to, but not including,
// (x2, y2); a path of lines so draws each corner once.
void line(QPainter &painter, int x1, int y1, int x2, int y2);
void line(QPainter &painter, QPoint from, QPoint to);
void polyline(QPainter &painter, const QList<QPoint> &points);
// Shapes drawn with the painter's pen and brush inside rect.
void rectangle(QPainter &painter, const ChartRect &rect);
void roundRect(QPainter &painter, const ChartRect &rect, int corner);
void ellipse(QPainter &painter, const ChartRect &rect);
// A slice of the ellipse in rect; angles in sixteenths of a degree,
// counter-clockwise from 3 o'clock.
void pie(QPainter &painter, const ChartRect &rect, int startAngle, int spanAngle);

// One band of a gradient fill.
struct GradientBand
{
    ChartRect rect;
    ChartColor color = 0;
};
// A gradient is drawn in at most this many steps (one band more), whatever
// the size of the rectangle.
constexpr int MaxGradientSteps = 50;
// Bands from top (from) to bottom (to). The last row of rect stays unfilled.
QList<GradientBand> verticalGradient(const ChartRect &rect, ChartColor from, ChartColor to);
// Bands from left (from) to right (to).
QList<GradientBand> horizontalGradient(const ChartRect &rect, ChartColor from, ChartColor to);
void fillBands(QPainter &painter, const QList<GradientBand> &bands);

} // namespace ChartDraw
