#pragma once

#include "ui/controls/gridgraph.h"

class TCombinedGraph;

// Bars from value 0 to each value, filled solid or with a gradient. Inside a
// combined graph the bars of several graphs stand side by side or stacked.
class TBarGraph : public TGridGraph
{
public:
    TBarGraph();

    void Draw(const ChartRect &rect, QPainter &canvas) override;

    enum : quint8 { SolidFill = 0, HorizontalGradient = 1, VerticalGradient = 2 };

    ChartColor GradientFrom = SeriesColor;
    ChartColor GradientTo = 0xFFFFFF;
    quint8 FillStyle = VerticalGradient;
    // The empty fraction of a column on each side of a bar.
    double Gap = 0.15;
    // Place among the side-by-side bars of a combined graph.
    int BarIndex = 0;
    int BarCount = 1;
    // The combined graph whose earlier bar graphs this one stacks on.
    TCombinedGraph *StackOwner = nullptr;

private:
    double stackBase(qsizetype index) const;
    void fillBar(QPainter &canvas, const ChartRect &fill, double value) const;
};
