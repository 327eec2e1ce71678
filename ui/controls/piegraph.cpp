#include "ui/controls/piegraph.h"

#include "ui/controls/chart.h"
#include "ui/controls/legends.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

const QList<ChartColor> TPieGraph::DefaultColors = {0xB0D0FC, 0x80FF80, 0xFFC0C0, 0xFFFF80, 0xFFC0FF,
                                                    0xC0C0C0, 0x075795, 0xFFFFFF, 0x000000, 0x0000FF};

namespace {

// The point on the circle at angle degrees (counter-clockwise from 3 o'clock).
QPoint onCircle(QPoint centre, int radius, double angle)
{
    const double radians = angle * std::numbers::pi / 180;
    return QPoint(ChartDraw::roundPixel(centre.x() + radius * std::cos(radians)),
                  ChartDraw::roundPixel(centre.y() - radius * std::sin(radians)));
}

} // namespace

void TPieGraph::SetColors(const QVariantList &colors)
{
    QList<ChartColor> accepted;
    for (const QVariant &color : colors) {
        switch (valueKind(color)) {
        case ValueKind::Integer:
            accepted.append(ChartColor(color.toLongLong()));
            break;
        case ValueKind::Text:
            accepted.append(TChart::StringToColor(color.toString()));
            break;
        case ValueKind::Floating:
        case ValueKind::Other:
            break;
        }
    }
    Colors = std::move(accepted);
}

// The slices in drawing order. A share below MinPercent gets none and
// takes no room; the last slice closes the circle when it ends past 355°.
QList<TPieGraph::Slice> TPieGraph::slices() const
{
    QList<Slice> result;
    if (!(Sum > 0))
        return result;
    double angle = 0;
    for (qsizetype i = 0; i < Values.size(); ++i) {
        const double value = Values[i];
        const double percent = value / Sum * 100;
        if (!(percent >= MinPercent))
            continue;
        double end = angle + 3.6 * percent;
        if (end > 355)
            end = 360;
        result.append({i, value, percent, angle, end});
        angle = end;
    }
    return result;
}

void TPieGraph::Draw(const ChartRect &rect, QPainter &canvas)
{
    TChartPart::Draw(rect, canvas);
    const ChartColor disc = TextColor == 0xFFFFFF ? 0x000000 : 0xFFFFFF;
    const int side = std::min(PlotRect.width(), PlotRect.height());
    ChartRect square{PlotRect.left, PlotRect.top, PlotRect.left + side, PlotRect.top + side};
    if (Shadow) {
        square.right -= 1;
        square.bottom -= 1;
        canvas.setPen(ChartDraw::pen(ShadowColor));
        canvas.setBrush(ChartDraw::toQColor(ShadowColor));
        ChartDraw::ellipse(canvas, {square.left + 2, square.top + 2, square.right + 2, square.bottom + 2});
    }
    const QPen outline = Outline ? ChartDraw::pen(TextColor) : QPen(Qt::NoPen);
    canvas.setPen(outline);
    canvas.setBrush(ChartDraw::toQColor(disc));
    ChartDraw::ellipse(canvas, square);

    const QPoint centre((square.left + square.right) / 2, (square.top + square.bottom) / 2);
    const int radius = (square.width() + 1) / 2;
    const QList<Slice> pie = slices();
    for (const Slice &slice : pie) {
        // A slice too thin to show on the pixel grid is left out; a slice of
        // the whole circle also starts and ends on one point, but is drawn.
        const bool wholeCircle = slice.end - slice.start >= 360;
        if (!wholeCircle && onCircle(centre, radius, slice.start) == onCircle(centre, radius, slice.end))
            continue;
        const ChartColor color = Colors.isEmpty() ? defaultColor() : Colors[slice.index % Colors.size()];
        canvas.setPen(outline);
        canvas.setBrush(ChartDraw::toQColor(color));
        const int start = ChartDraw::roundPixel(slice.start * 16);
        ChartDraw::pie(canvas, square, start, ChartDraw::roundPixel(slice.end * 16) - start);
    }
    canvas.setBrush(Qt::NoBrush);
    if (ShowLabels) {
        for (const Slice &slice : pie)
            drawLabel(canvas, slice, centre, radius);
    }

    if (ShowLegend) {
        TLegends legend;
        legend.SetLabels(Labels);
        legend.SetColors(Colors);
        legend.ShadowColor = ShadowColor;
        legend.BorderColor = TextColor;
        legend.FontColor = LegendFontColor;
        legend.Draw(canvas, LegendTop, *this, PlotRect.right - LegendRightGap);
    }
}

QString TPieGraph::sliceLabel(double value, double percent) const
{
    return ShowValues ? ChartDraw::formatGeneral(value) : QString::asprintf("%2.0f%%", percent);
}

// The label sits beside the middle of its slice's arc, away from the pie:
// left of the point on the left half, below it on the lower half.
void TPieGraph::drawLabel(QPainter &canvas, const Slice &slice, QPoint centre, int radius) const
{
    const double middle = (slice.start + slice.end) / 2;
    const QPoint point = onCircle(centre, radius, middle);
    const QString text = sliceLabel(slice.value, slice.percent);
    const int width = ChartDraw::textWidth(canvas, text);
    const int height = ChartDraw::textHeight(canvas);
    const int x = middle > 90 && middle < 270 ? point.x() - width - 5 : point.x() + 5;
    const int y = middle > 180 && middle < 360 ? point.y() + height : point.y() - height;
    if (Shadow)
        ChartDraw::textOut(canvas, x + 1, y + 1, text, ShadowColor);
    ChartDraw::textOut(canvas, x, y, text, TextColor);
}
