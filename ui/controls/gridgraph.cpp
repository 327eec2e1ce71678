#include "ui/controls/gridgraph.h"

#include "ui/controls/legends.h"

#include <QPainter>

#include <cmath>
#include <optional>

namespace {

constexpr double TickSteps[] = {1e-5, 0.001, 0.01,  0.1,    1,      2,      5,      10,
                                15,   20,    25,    40,     50,     75,     100,    200,
                                500,  1000,  2000,  5000,   10000,  20000,  50000,  100000,
                                2e5,  5e5,   1e6,   2e6,    5e6,    1e7,    2e7,    5e7,
                                1e8,  2e8,   5e8,   1e9,    2e9};

// The largest n up to budget whose tick n - 1 still lies within extent.
int ticksWithin(int budget, double step, double extent)
{
    int n = budget;
    while (n > 1 && (n - 1) * step > extent)
        --n;
    return n;
}

} // namespace

TGridGraph::TGridGraph()
{
    BackColor = 0xFFFFFF;
}

void TGridGraph::Draw(const ChartRect &rect, QPainter &canvas)
{
    drawGrid(rect, canvas, Values.size());
}

TGridGraph::Scale TGridGraph::computeScale(int height, double maxValue, double minValue)
{
    Scale scale;
    // A plot lower than 50 pixels would get no ticks at all and no step
    // could ever cover the values.
    scale.Ticks = std::max(1, ChartDraw::roundPixel(height / 100.0) * 10);
    const double extent = minValue < 0 ? std::fabs(1.1 * minValue) : 0;
    // The search starts over from the table's second entry; values beyond
    // its last entry draw with that step.
    scale.Step = 1;
    for (size_t next = 1; scale.Ticks * scale.Step < maxValue + extent && next < std::size(TickSteps);
         ++next)
        scale.Step = TickSteps[next];
    if (maxValue > 0)
        scale.PositiveTicks = ticksWithin(scale.Ticks, scale.Step, std::fabs(maxValue));
    if (extent != 0) {
        scale.NegativeTicks = ticksWithin(scale.Ticks, scale.Step, std::fabs(minValue));
        if (scale.NegativeTicks % 2 != 0)
            ++scale.NegativeTicks;
    }
    if (scale.PositiveTicks == 0 && scale.NegativeTicks == 0) {
        scale.PositiveTicks = 2;
        scale.Step = 0.5;
    }
    scale.TickPixels = double(height) / (scale.PositiveTicks + scale.NegativeTicks);
    scale.YScale = scale.TickPixels / scale.Step;
    return scale;
}

QPoint TGridGraph::placement(double index, double value) const
{
    return QPoint(ChartDraw::roundPixel((index - FirstIndex) * XStep + OriginX),
                  ChartDraw::roundPixel(ZeroY - value * YScale));
}

void TGridGraph::drawGrid(const ChartRect &rect, QPainter &canvas, qsizetype columns)
{
    TChartPart::Draw(rect, canvas);
    if (InCombined)
        return;
    drawAxisTitles(canvas);
    const ChartRect &plot = PlotRect;
    ChartDraw::fillRect(canvas, plot, PlotBackColor);
    canvas.setPen(ChartDraw::pen(AxisColor));
    ChartDraw::polyline(canvas, {{plot.left, plot.top}, {plot.left, plot.bottom}, {plot.right, plot.bottom}});
    drawValueAxis(canvas, computeScale(plot.height(), MaxValue, MinValue));
    drawIndexAxis(canvas, columns);
}

void TGridGraph::drawAxisTitles(QPainter &canvas)
{
    if (!XTitle.isEmpty()) {
        canvas.setFont(ChartDraw::font(XTitleFont, XTitleSize));
        const int height = ChartDraw::textHeight(canvas);
        ChartDraw::textOut(canvas, PlotRect.right - ChartDraw::textWidth(canvas, XTitle),
                           PlotRect.bottom + XTitleGap, XTitle, XTitleColor);
        PlotRect.bottom -= height + XTitleGap;
    }
    if (!YTitle.isEmpty()) {
        // The title reads upwards just left of the plot's left edge, from its
        // top down; the plot then makes room beside it for the value labels.
        // Placed like a turned index label instead, it would shift left by
        // two thirds of its length and leave the picture once it is longer
        // than a unit name.
        canvas.setFont(ChartDraw::font(YTitleFont, YTitleSize));
        const int height = ChartDraw::textHeight(canvas);
        ChartDraw::rotatedTextOut(canvas, PlotRect.left - height,
                                  PlotRect.top + ChartDraw::textWidth(canvas, YTitle), YTitle, 90, YTitleColor);
        PlotRect.left += height + YTitleGap;
    }
}

void TGridGraph::drawValueAxis(QPainter &canvas, const Scale &scale)
{
    YScale = scale.YScale;
    const int bottom = PlotRect.bottom;
    for (int i = 0; i <= scale.NegativeTicks; ++i)
        drawValueTick(canvas, i, -(scale.NegativeTicks - i) * scale.Step,
                      ChartDraw::roundPixel(bottom - i * scale.TickPixels));
    ZeroY = ChartDraw::roundPixel(bottom - scale.NegativeTicks * scale.TickPixels);
    if (scale.NegativeTicks > 0) {
        canvas.setPen(ChartDraw::pen(AxisColor));
        ChartDraw::line(canvas, PlotRect.left, ZeroY, PlotRect.right, ZeroY);
        if (Sides) {
            canvas.setPen(ChartDraw::pen(SideColor));
            ChartDraw::line(canvas, PlotRect.left + 1, ZeroY + 1, PlotRect.right, ZeroY + 1);
        }
    }
    for (int i = 0; i <= scale.PositiveTicks; ++i)
        drawValueTick(canvas, i, i * scale.Step, ChartDraw::roundPixel(ZeroY - i * scale.TickPixels));
}

// Odd ticks are short with a dotted grid line; even ticks are long, with a
// solid grid line (none on the axis itself) and a label.
void TGridGraph::drawValueTick(QPainter &canvas, int i, double value, int y)
{
    const int left = PlotRect.left;
    const bool odd = i % 2 != 0;
    const int tickEnd = left + (odd ? 5 : 10);
    canvas.setPen(ChartDraw::pen(AxisColor));
    ChartDraw::line(canvas, left, y, tickEnd, y);
    if (i != 0) {
        canvas.setPen(ChartDraw::pen(GridColor, 1, odd ? 2 : 0));
        ChartDraw::line(canvas, tickEnd, y, PlotRect.right, y);
    }
    if (odd)
        return;
    const QString label = ChartDraw::formatGeneral(value);
    ChartDraw::textOut(canvas, left - 5 - ChartDraw::textWidth(canvas, label),
                       y - ChartDraw::textHeight(canvas) / 2, label, AxisColor);
}

void TGridGraph::drawIndexAxis(QPainter &canvas, qsizetype columns)
{
    qsizetype n = std::max<qsizetype>(1, columns);
    const int step = int(std::floor(double(PlotRect.width()) / n));
    XStep = step;
    const int firstX = TicksAtCentres ? ChartDraw::roundPixel(PlotRect.left + step / 2.0) : PlotRect.left;
    if (TicksAtCentres)
        --n;
    OriginX = firstX;
    // An interval of 0 would divide by zero; it labels every index like 1.
    const int interval = LabelInterval != 0 ? LabelInterval : 1;
    const int bottom = PlotRect.bottom;
    const QFontMetrics metrics = canvas.fontMetrics();
    std::optional<int> lastRight;
    for (qsizetype i = 0; i <= n; ++i) {
        if (!SkipOverlaps && i % interval != 0)
            continue;
        const QString label = i < Labels.size() ? Labels[i] : QString::number(FirstIndex + qint64(i));
        const int x = ChartDraw::roundPixel(double(i) * step + firstX);
        const int width = metrics.horizontalAdvance(label);
        if (SkipOverlaps && lastRight && x - width / 2.0 < *lastRight)
            continue;
        canvas.setPen(ChartDraw::pen(AxisColor));
        ChartDraw::line(canvas, x, bottom, x, bottom - 5);
        if (i == n && !TicksAtCentres)
            continue;
        if (LabelAngle != 0) {
            // A turned label ends near its tick, or near its column's middle
            // when labels name columns: it starts two thirds of its width to
            // the left, one line lower. (Half a column to the left instead
            // would put it under the column before.)
            const int anchor = LabelsInColumns ? x + step / 2 : x;
            ChartDraw::rotatedTextOut(canvas, anchor - 2 * width / 3,
                                      bottom + 1 + metrics.height() + 1, label, LabelAngle,
                                      AxisColor);
        } else {
            const int left = LabelsInColumns ? ChartDraw::roundPixel(x + (step - width) / 2.0)
                                             : ChartDraw::roundPixel(x - width / 2.0);
            ChartDraw::textOut(canvas, left, bottom + 2, label, AxisColor);
        }
        lastRight = x + width;
    }
}

void TGridGraph::drawLegend(QPainter &canvas) const
{
    if (!ShowLegend || LegendLabel.isEmpty() || InCombined)
        return;
    TLegends legend;
    legend.ShadowColor = SideColor;
    legend.BorderColor = AxisColor;
    legend.FontColor = LegendFontColor;
    legend.SetLabel(LegendLabel);
    legend.SetColor(SeriesColor);
    legend.Draw(canvas, LegendTop, *this, PlotRect.right - LegendRightGap);
}
