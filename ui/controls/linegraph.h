#pragma once

#include "ui/controls/pointgridgraph.h"

// A line through the values, straight or in steps, with the area below it
// filled on request.
class TLineGraph : public TPointGridGraph
{
public:
    void Draw(const ChartRect &rect, QPainter &canvas) override;

    // 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot, 5 no line.
    int LineStyle = 0;
    // Each value holds until the next index: the line goes across, then up or down.
    bool Stepped = false;
    bool Filled = false;
    ChartColor AreaColor = 0xE49029;
};
