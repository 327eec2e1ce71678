/*
 * Keeps points added in any order, together with running extremes of x and y, and draws them. Draw
 * first sizes the inherited Values list to the number of whole x columns, so that the grid lays
 * out its index axis. It then lets TGridGraph draw, maps each point through placement, joins the
 * points with a polyline in insertion order, and adds the markers and the legend.
 */
#include "ui/controls/scatteredgraph.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

TScatteredGraph::TScatteredGraph()
{
    // The extremes start at far opposite ends, so the first AddValue replaces both values of each
    // pair.
    MaxValue = MaxIndex = -2147483647;
    MinValue = MinIndex = 2147483647;
}

void TScatteredGraph::AddValue(double x, double y)
{
    Points.append(QPointF(x, y));
    MinIndex = std::min(MinIndex, x);
    MaxIndex = std::max(MaxIndex, x);
    MinValue = std::min(MinValue, y);
    MaxValue = std::max(MaxValue, y);
}

qsizetype TScatteredGraph::ValueHigh() const
{
    return Points.size() - 1;
}

void TScatteredGraph::Draw(const ChartRect &rect, QPainter &canvas)
{
    // Without points the extremes still hold their far starting values;
    // the grid then gets no columns rather than billions of them.
    if (Points.isEmpty()) {
        Values.clear();
    } else {
        if (FirstIndex == 0)
            FirstIndex = int(std::clamp(std::floor(MinIndex), double(std::numeric_limits<int>::min()),
                                        double(std::numeric_limits<int>::max())));
        // Example: FirstIndex 2 and MaxIndex 7.4 give |8 - 2| + 1 = 7 columns, capped at
        // MaxColumns.
        const double columns = std::fabs(std::ceil(MaxIndex) - FirstIndex) + 1;
        Values.resize(qsizetype(std::min(columns, double(MaxColumns))));
    }
    TGridGraph::Draw(rect, canvas);

    QList<DataPoint> points;
    QList<QPoint> line;
    for (const QPointF &point : std::as_const(Points)) {
        const QPoint pixel = placement(point.x(), point.y());
        line.append(pixel);
        points.append({pixel, point.y()});
    }
    if (!line.isEmpty()) {
        canvas.setPen(ChartDraw::pen(LineColor, LineWidth, LineStyle));
        ChartDraw::polyline(canvas, line);
    }
    drawMarkers(canvas, points);
    drawLegend(canvas);
}
