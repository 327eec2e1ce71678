/*
 * Draws one bar per value: an outline open at the foot, a solid or gradient fill and, with Sides
 * set, a strip offset by Depth. Draw lets TGridGraph::Draw lay out the grid first, then sizes bars
 * from XStep and Gap. Inside a combined graph, BarIndex and BarCount place the series beside the
 * others, and StackOwner stacks it on earlier bar graphs.
 */
#include "ui/controls/bargraph.h"

#include "ui/controls/combinedgraph.h"

#include <QPainter>

TBarGraph::TBarGraph()
{
    LabelsInColumns = true;
    TicksAtCentres = false;
}

void TBarGraph::Draw(const ChartRect &rect, QPainter &canvas)
{
    TGridGraph::Draw(rect, canvas);
    int width = 0;
    int offset = 0;
    if (InCombined && BarCount > 1) {
        // Two pixels per bar are kept between neighbours; e.g. XStep 100, Gap 0.15, BarCount 2:
        // width (70 - 4) / 2 = 33, and BarIndex 1 starts at 15 + 35 = 50.
        width = ChartDraw::roundPixel(((1 - 2 * Gap) * XStep - 2 * BarCount) / BarCount);
        offset = ChartDraw::roundPixel(Gap * XStep + BarIndex * (width + 2.0));
    } else {
        offset = ChartDraw::roundPixel(Gap * XStep);
        width = ChartDraw::roundPixel((1 - 2 * Gap) * XStep);
    }
    for (qsizetype i = 0; i < Values.size(); ++i) {
        const double value = Values[i];
        // A zero value draws nothing, not even an outline.
        if (value == 0)
            continue;
        const double base = InCombined && StackOwner ? stackBase(i) : 0;
        const QPoint foot = placement(double(i), base);
        const QPoint top = placement(double(i), value + base);
        const int x = foot.x() + offset;
        canvas.setPen(ChartDraw::pen(AxisColor));
        // The lines leave out their end points, so the foot stays open.
        ChartDraw::polyline(canvas, {{x, foot.y()}, {x, top.y()}, {x + width, top.y()}, {x + width, foot.y()}});
        // The fill starts one pixel inside the outline; below zero, top lies under foot, so the
        // vertical edges swap.
        const ChartRect fill = value >= 0 ? ChartRect{x + 1, top.y() + 1, x + width, foot.y()}
                                          : ChartRect{x + 1, foot.y() + 1, x + width, top.y()};
        fillBar(canvas, fill, value);
        if (Sides) {
            if (value >= 0) {
                ChartDraw::fillRect(canvas, {fill.right + 1, fill.top + Depth, fill.right + 3, fill.bottom},
                                    SideColor);
            } else {
                // Below zero the strip reaches Depth past the foot, and a one-row strip runs under
                // the bar.
                const ChartRect side{fill.right + 1, fill.top + Depth, fill.right + 3, fill.bottom + Depth};
                ChartDraw::fillRect(canvas, side, SideColor);
                ChartDraw::fillRect(canvas, {side.left - width, side.bottom - 1, side.right, side.bottom},
                                    SideColor);
            }
        }
    }
    drawLegend(canvas);
}

double TBarGraph::stackBase(qsizetype index) const
{
    double base = 0;
    // Sums this index over the bar graphs listed before this one; other parts are skipped and a
    // missing index counts as 0.
    for (const TChartPart *chart : StackOwner->Charts) {
        if (chart == this)
            break;
        if (auto bar = dynamic_cast<const TBarGraph *>(chart))
            base += bar->Values.value(index, 0);
    }
    return base;
}

void TBarGraph::fillBar(QPainter &canvas, const ChartRect &fill, double value) const
{
    switch (FillStyle) {
    case SolidFill:
        ChartDraw::fillRect(canvas, fill, SeriesColor);
        break;
    case HorizontalGradient:
        ChartDraw::fillBands(canvas, ChartDraw::horizontalGradient(fill, GradientFrom, GradientTo));
        break;
    case VerticalGradient:
        // A bar below zero grows downwards, so its gradient runs the other way.
        ChartDraw::fillBands(canvas, value >= 0 ? ChartDraw::verticalGradient(fill, GradientFrom, GradientTo)
                                                : ChartDraw::verticalGradient(fill, GradientTo, GradientFrom));
        break;
    }
}
