#pragma once

#include "ui/controls/gridgraph.h"

#include <QList>
#include <QPointF>

// A range per index: a vertical line from the low to the high value with a
// short tick across each end.
class TMinMaxGraph : public TGridGraph
{
public:
    void Draw(const ChartRect &rect, QPainter &canvas) override;
    qsizetype ValueHigh() const override;

    // Appends the pair, smaller value first, and widens the extremes.
    void AddValue(double a, double b);

    // (low, high) per index.
    QList<QPointF> Pairs;
    int LineWidth = 1;
    int TickWidth = 4;
    ChartColor LineColor = 0xFF0000;
    // 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot, 5 no lines.
    int LineStyle = 0;
};
