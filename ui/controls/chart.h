#pragma once

#include "ui/controls/chartdraw.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class TBarGraph;
class TBezierGraph;
class TChartPart;
class TCombinedGraph;
class TLineGraph;
class TMinMaxGraph;
class TPieGraph;
class TPointGraph;
class TScatteredGraph;
class TTextGraph;

// A chart drawn into a new picture on every Render: background, shadow
// strips, frame and plot colour, then its parts in order, each into the
// area inside the margins (or its own rectangle).
class TChart
{
public:
    TChart();
    ~TChart();
    TChart(const TChart &) = delete;
    TChart &operator=(const TChart &) = delete;

    // Each creates a part of its kind with its defaults, appends it to Parts
    // and hands it back to be set up. The chart keeps owning it.
    TBarGraph *AddBarGraph();
    TBezierGraph *AddBezierGraph();
    TCombinedGraph *AddCombinedGraph();
    TLineGraph *AddLineGraph();
    TMinMaxGraph *AddMinMaxGraph();
    TPieGraph *AddPieGraph();
    TPointGraph *AddPointGraph();
    TScatteredGraph *AddScatteredGraph();
    TTextGraph *AddText();

    // A new Width x Height picture, 24 bits per pixel, with everything
    // drawn. A chart without area gives a null picture.
    QImage Render();

    // "#" and three hexadecimal pairs in the order blue, green, red, or a
    // colour name in any letter case; an unknown name gives white and a
    // pair that is not hexadecimal raises ChartConvertError.
    static ChartColor StringToColor(const QString &text);
    // The "#" form that StringToColor reads back.
    static QString ColorToString(ChartColor color);

    // In drawing order.
    std::vector<std::unique_ptr<TChartPart>> Parts;
    bool Shadow = true;
    ChartColor ShadowColor = 0xC0C0C0;
    int Height = 300;
    int Width = 500;
    // Frame line and timing text.
    ChartColor BorderColor = 0x000000;
    ChartColor BackColor = 0xFFFFFF;
    // Inside the frame; every part's background.
    ChartColor PlotColor = 0xF0F0F0;
    int ShadowWidth = 4;
    int ShadowHeight = 4;
    // Where the strips start, from the top and from the left.
    int ShadowOffset = 2;
    bool Border = true;
    int MarginLeft = 20;
    int MarginRight = 20;
    int MarginBottom = 20;
    int MarginTop = 20;
    // Writes the time the drawing took in the lower left corner.
    bool ShowTiming = true;

private:
    template<class Part>
    Part *add();
};
