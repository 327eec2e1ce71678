#pragma once

#include "ui/controls/pointgridgraph.h"

#include <QList>
#include <QPointF>

// Points at any (x, y), joined by a line in the order they were added. The
// index axis has one column per whole x step from the smallest x.
class TScatteredGraph : public TPointGridGraph
{
public:
    TScatteredGraph();

    void Draw(const ChartRect &rect, QPainter &canvas) override;
    qsizetype ValueHigh() const override;

    // Appends the point and widens the extremes with it.
    void AddValue(double x, double y);

    QList<QPointF> Points;
    // 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot, 5 no line.
    int LineStyle = 0;
    int LineWidth = 1;
    ChartColor LineColor = 0x000000;
};
