#pragma once

#include "ui/controls/gridgraph.h"

#include <QList>

// Several graphs on one shared grid and scale. The graphs stay parts of the
// chart, which owns them; the combined graph only draws them.
class TCombinedGraph : public TGridGraph
{
public:
    void Draw(const ChartRect &rect, QPainter &canvas) override;

    // Takes graph into this graph's drawing, out of the chart's own.
    void AddChart(TChartPart *graph);

    QList<TChartPart *> Charts;
    // Bar graphs stand on each other instead of side by side.
    bool Stacked = false;

private:
    void takeExtremes();
    void widenWithStackedSums(qsizetype lastBarIndex);
    void widenValues(double value);
};
