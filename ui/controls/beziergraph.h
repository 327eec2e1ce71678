#pragma once

#include "ui/controls/pointgridgraph.h"

// A Bézier curve through the values: every third point is an end point,
// the two between are control points.
class TBezierGraph : public TPointGridGraph
{
public:
    void Draw(const ChartRect &rect, QPainter &canvas) override;
};
