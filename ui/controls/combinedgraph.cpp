/*
 * Draws several graphs on one shared grid and scale. takeExtremes merges the value and index
 * extremes of every added graph, and when Stacked also the per-index sums of the bar values. Draw
 * sizes the columns from those extremes and draws the grid once. It then gives each grid graph the
 * origin, zero line and scales that the grid just set, and lets the graph draw its own series. Bar
 * graphs get their place among the bars, or the stack owner, before they draw, and the legend
 * labels of all graphs are gathered into one legend drawn last.
 */
#include "ui/controls/combinedgraph.h"

#include "ui/controls/bargraph.h"
#include "ui/controls/legends.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

void TCombinedGraph::AddChart(TChartPart *graph)
{
    if (!graph)
        return;
    // Marks the graph so that its own drawGrid stops after the part frame and its drawLegend draws
    // nothing; the combined graph provides both.
    graph->InCombined = true;
    Charts.append(graph);
}

void TCombinedGraph::Draw(const ChartRect &rect, QPainter &canvas)
{
    takeExtremes();
    // Without graphs the extremes stay at their far starting points: the
    // grid is drawn without columns instead of billions of them.
    const double columns = Charts.isEmpty() ? 0 : std::fabs(std::ceil(MaxIndex)) + 1;
    // Columns run from index 0 to the highest index, capped at MaxColumns. For example, a MaxIndex
    // of 4.2 gives ceil 5, plus 1, so 6 columns.
    Values.resize(qsizetype(std::min(columns, double(MaxColumns))));
    // This grid draw sets OriginX, ZeroY, YScale and XStep, which are copied into every graph
    // below, so it has to come first.
    TGridGraph::Draw(rect, canvas);

    int barIndex = 0;
    const int barCount = int(std::count_if(Charts.cbegin(), Charts.cend(), [](const TChartPart *chart) {
        return dynamic_cast<const TBarGraph *>(chart) != nullptr;
    }));
    TLegends legend;
    for (TChartPart *chart : Charts) {
        auto graph = dynamic_cast<TGridGraph *>(chart);
        if (!graph)
            continue;
        if (auto bar = dynamic_cast<TBarGraph *>(graph)) {
            // barIndex counts only bar graphs, so the bars are numbered 0, 1, 2… in their order in
            // Charts, whatever other graphs lie between them.
            bar->BarIndex = barIndex++;
            // Only one of the two arrangements holds, also after Stacked changed.
            bar->BarCount = Stacked ? 1 : barCount;
            bar->StackOwner = Stacked ? this : nullptr;
        }
        graph->OriginX = OriginX;
        graph->ZeroY = ZeroY;
        graph->YScale = YScale;
        graph->XStep = XStep;
        graph->Draw(rect, canvas);
        if (!graph->LegendLabel.isEmpty()) {
            legend.Labels.append(graph->LegendLabel);
            legend.Colors.append(graph->SeriesColor);
        }
    }
    if (ShowLegend && !legend.Labels.isEmpty()) {
        legend.ShadowColor = SideColor;
        legend.BorderColor = AxisColor;
        legend.FontColor = LegendFontColor;
        legend.Draw(canvas, LegendTop, *this, PlotRect.right - LegendRightGap);
    }
}

void TCombinedGraph::takeExtremes()
{
    // The extremes start at opposite far ends so that the first chart's values replace them.
    MaxValue = MaxIndex = -2147483647;
    MinValue = MinIndex = 2147483647;
    qsizetype lastBarIndex = -1;
    for (const TChartPart *chart : Charts) {
        if (dynamic_cast<const TBarGraph *>(chart))
            lastBarIndex = std::max(lastBarIndex, chart->ValueHigh());
        MaxValue = std::max(MaxValue, chart->MaxValue);
        MinValue = std::min(MinValue, chart->MinValue);
        MaxIndex = std::max(MaxIndex, chart->MaxIndex);
        MinIndex = std::min(MinIndex, chart->MinIndex);
        // A graph's last value index also widens MaxIndex, so a graph with more values than its
        // MaxIndex says still gets all its columns.
        if (chart->ValueHigh() > MaxIndex)
            MaxIndex = double(chart->ValueHigh());
    }
    if (Stacked)
        widenWithStackedSums(lastBarIndex);
}

// The sum of all bar values at each index widens the extremes. Bar graphs
// hold values only from index 0 to their last one; the sum elsewhere is 0.
void TCombinedGraph::widenWithStackedSums(qsizetype lastBarIndex)
{
    const double first = std::nearbyint(MinIndex);
    const double last = std::nearbyint(MaxIndex);
    // A reversed or NaN index range, as with no charts, adds no sums.
    if (!(first <= last))
        return;
    const double from = std::max(first, 0.0);
    const double to = std::min(last, double(lastBarIndex));
    // Only indexes from max(first, 0) to min(last, lastBarIndex) can hold bar values. With no bar
    // graph, lastBarIndex is -1 and the loop does not run.
    for (qsizetype index = qsizetype(from); double(index) <= to; ++index) {
        double sum = 0;
        for (const TChartPart *chart : Charts) {
            if (dynamic_cast<const TBarGraph *>(chart))
                sum += chart->Values.value(index, 0);
        }
        widenValues(sum);
    }
    // Indexes outside the summed range have a stacked sum of 0. For example, MinIndex -2 gives
    // first -2 and from 0, so 0 joins the extremes.
    if (first < from || last > to)
        widenValues(0);
}

void TCombinedGraph::widenValues(double value)
{
    MaxValue = std::max(MaxValue, value);
    MinValue = std::min(MinValue, value);
}
