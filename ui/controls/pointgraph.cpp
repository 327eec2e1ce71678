/*
 * Draws the grid through the base graph and places each value at its index, then draws a stick
 * from value 0 to each point unless the style is none, and finally the markers and the legend.
 */
#include "ui/controls/pointgraph.h"

#include <QPainter>

void TPointGraph::Draw(const ChartRect &rect, QPainter &canvas)
{
    TGridGraph::Draw(rect, canvas);
    QList<DataPoint> points;
    for (qsizetype i = 0; i < Values.size(); ++i)
        points.append({placement(double(i), Values[i]), Values[i]});
    if (LineStyle != ChartDraw::NoLineStyle) {
        canvas.setPen(ChartDraw::pen(SeriesColor, LineWidth, LineStyle));
        for (qsizetype i = 0; i < points.size(); ++i)
            ChartDraw::line(canvas, placement(double(i), 0), points[i].pixel);
    }
    drawMarkers(canvas, points);
    drawLegend(canvas);
}
