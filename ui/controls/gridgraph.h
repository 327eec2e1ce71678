#pragma once

#include "ui/controls/chartpart.h"

#include <QPoint>

// The base of every x-y graph: plot fill, axes, the value scale with its
// ticks, grid and labels, and the index axis with one column per value.
// A graph inside a combined graph draws no grid of its own: the combined
// graph gives it the scale fields.
class TGridGraph : public TChartPart
{
public:
    TGridGraph();

    void Draw(const ChartRect &rect, QPainter &canvas) override;
    ChartColor defaultColor() const override { return SeriesColor; }

    // The value axis of a plot height for the extremes of the values.
    struct Scale
    {
        int Ticks = 0;            // the tick budget
        double Step = 0;          // value between two ticks
        int PositiveTicks = 0;
        int NegativeTicks = 0;    // always even
        double TickPixels = 0;    // pixels between two ticks
        double YScale = 0;        // pixels per value unit
    };
    static Scale computeScale(int height, double maxValue, double minValue);

    // The pixel of a value at an index, with the scale of the last Draw.
    QPoint placement(double index, double value) const;

    // A graph never draws more index columns than this, however far apart
    // its indexes lie.
    static constexpr qsizetype MaxColumns = 100000;

    int OriginX = 0;              // pixel x of the first index
    int ZeroY = 0;                // pixel y of value 0
    double YScale = 0;            // pixels per value unit
    double XStep = 0;             // pixels per index: the column width
    bool LabelsInColumns = false; // index labels centred in their column
    bool TicksAtCentres = true;   // ticks at column centres, one fewer than the columns
    int LabelAngle = 0;           // non-zero: index labels are turned
    int XTitleSize = 10;
    int YTitleSize = 10;
    QString XTitleFont = QStringLiteral("arial");
    QString YTitleFont = QStringLiteral("arial");
    QString YTitle;
    QString XTitle;
    ChartColor YTitleColor = 0x000000;
    ChartColor XTitleColor = 0x000000;
    int YTitleGap = 8;
    int XTitleGap = 5;
    int FirstIndex = 0;           // index shown at the left edge
    ChartColor AxisColor = 0x000000;
    ChartColor PlotBackColor = 0xFFFFFF;
    ChartColor GridColor = 0xE0E0E0;
    bool SkipOverlaps = true;     // drop an index label that would overlap the previous one
    int LabelInterval = 1;        // without SkipOverlaps: label every n-th index
    ChartColor SideColor = 0x000000;
    bool Sides = false;           // 3-D sides of bars
    int Depth = 0;
    ChartColor SeriesColor = 0xE49029;

protected:
    // Draw with a given number of index columns, for the kinds whose
    // columns are not their values.
    void drawGrid(const ChartRect &rect, QPainter &canvas, qsizetype columns);
    // The legend of a single series, unless the graph is in a combined graph.
    void drawLegend(QPainter &canvas) const;

private:
    void drawAxisTitles(QPainter &canvas);
    void drawValueAxis(QPainter &canvas, const Scale &scale);
    void drawValueTick(QPainter &canvas, int i, double value, int y);
    void drawIndexAxis(QPainter &canvas, qsizetype columns);
};
