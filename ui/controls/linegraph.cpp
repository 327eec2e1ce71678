#include "ui/controls/linegraph.h"

#include <QPainter>

void TLineGraph::Draw(const ChartRect &rect, QPainter &canvas)
{
    // A stepped line holds its last value for one more column. It is drawn
    // from a copy: the data stays as the caller set it.
    QList<double> values = Values;
    if (Stepped && !values.isEmpty())
        values.append(values.last());
    drawGrid(rect, canvas, values.size());

    QList<QPoint> path;
    QList<DataPoint> points;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QPoint point = placement(double(i), values[i]);
        path.append(point);
        points.append({point, values[i]});
        if (Stepped && i + 1 < values.size())
            path.append(placement(double(i + 1), values[i]));
    }
    if (Filled && !values.isEmpty()) {
        QList<QPoint> area;
        area.append(placement(0, 0) + QPoint(1, 0));
        area.append(path);
        area.append(placement(double(values.size() - 1), 0));
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(ChartDraw::toQColor(AreaColor));
        canvas.drawPolygon(area.constData(), int(area.size()));
        canvas.setBrush(Qt::NoBrush);
    }
    if (LineStyle != ChartDraw::NoLineStyle && !path.isEmpty()) {
        canvas.setPen(ChartDraw::pen(SeriesColor, 1, LineStyle));
        ChartDraw::polyline(canvas, path);
    }
    drawMarkers(canvas, points);
    drawLegend(canvas);
}
