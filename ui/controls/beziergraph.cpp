#include "ui/controls/beziergraph.h"

#include <QPainter>
#include <QPainterPath>

void TBezierGraph::Draw(const ChartRect &rect, QPainter &canvas)
{
    TGridGraph::Draw(rect, canvas);
    QList<DataPoint> points;
    for (qsizetype i = 0; i < Values.size(); ++i)
        points.append({placement(double(i), Values[i]), Values[i]});
    if (points.size() > 1) {
        QPainterPath curve(points[0].pixel);
        qsizetype i = 0;
        for (; i + 3 < points.size(); i += 3)
            curve.cubicTo(points[i + 1].pixel, points[i + 2].pixel, points[i + 3].pixel);
        // Points left over after the last whole segment still end the curve:
        // two by a quadratic segment, one by a straight line.
        if (points.size() - 1 - i == 2)
            curve.quadTo(points[i + 1].pixel, points[i + 2].pixel);
        else if (points.size() - 1 - i == 1)
            curve.lineTo(points[i + 1].pixel);
        canvas.setPen(ChartDraw::pen(SeriesColor));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawPath(curve);
    }
    drawMarkers(canvas, points);
    drawLegend(canvas);
}
