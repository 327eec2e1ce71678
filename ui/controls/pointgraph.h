#pragma once

#include "ui/controls/pointgridgraph.h"

// A stick from value 0 up (or down) to each value.
class TPointGraph : public TPointGridGraph
{
public:
    void Draw(const ChartRect &rect, QPainter &canvas) override;

    // 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot, 5 no sticks.
    int LineStyle = 0;
    int LineWidth = 1;
};
