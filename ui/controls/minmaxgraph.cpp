/*
 * Draws one vertical range per index. AddValue stores each pair with its smaller value first and
 * widens the extremes. Draw sizes Values to the number of pairs only so that the grid gets one
 * column per pair. It then draws each range as a line with a crossbar at both ends, in the scale
 * the grid just set.
 */
#include "ui/controls/minmaxgraph.h"

#include <QPainter>

#include <algorithm>

void TMinMaxGraph::AddValue(double a, double b)
{
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    Pairs.append(QPointF(low, high));
    MinValue = std::min(MinValue, low);
    MaxValue = std::max(MaxValue, high);
}

qsizetype TMinMaxGraph::ValueHigh() const
{
    return Pairs.size() - 1;
}

void TMinMaxGraph::Draw(const ChartRect &rect, QPainter &canvas)
{
    // Only the size of Values matters here; the grid takes its column count from it.
    Values.resize(Pairs.size()); // one column per pair
    TGridGraph::Draw(rect, canvas);
    // Line style 5 (no line) draws only the grid and legend.
    if (LineStyle != ChartDraw::NoLineStyle) {
        canvas.setPen(ChartDraw::pen(LineColor, LineWidth, LineStyle));
        const int half = TickWidth / 2;
        for (qsizetype i = 0; i < Pairs.size(); ++i) {
            const QPoint low = placement(double(i), Pairs[i].x());
            const QPoint high = placement(double(i), Pairs[i].y());
            // A crossbar runs from x − TickWidth/2 to x + TickWidth/2 + 1. For the default 4, that
            // is x − 2 to x + 3.
            ChartDraw::line(canvas, low.x() - half, low.y(), low.x() + half + 1, low.y());
            ChartDraw::line(canvas, low, high);
            ChartDraw::line(canvas, high.x() - half, high.y(), high.x() + half + 1, high.y());
        }
    }
    drawLegend(canvas);
}
