#pragma once

#include "ui/controls/gridgraph.h"

#include <QList>

// The base of the graphs that mark their data points: a marker at each
// point and, on request, the point's value beside it.
class TPointGridGraph : public TGridGraph
{
public:
    TPointGridGraph();

    enum { NoMarker, SquareMarker, CircleMarker, AsteriskMarker, TriangleMarker, PlusMarker };

    int MarkerShape = SquareMarker;
    ChartColor MarkerColor = 0x0000FF;
    int MarkerSize = 6;
    int ValueFontSize = 8;
    QString ValueFontName = QStringLiteral("arial");
    ChartColor ValueFontColor = 0x000000;
    bool ShowPointValues = false;

protected:
    struct DataPoint
    {
        QPoint pixel;
        double value = 0;
    };
    void drawMarkers(QPainter &canvas, const QList<DataPoint> &points) const;

private:
    void drawMarker(QPainter &canvas, QPoint point) const;
};
