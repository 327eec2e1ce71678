#pragma once

#include "ui/controls/chartdraw.h"

#include <QList>
#include <QStringList>

class QPainter;
class TChartPart;

// The legend box of a graph: one coloured marker and one label per entry,
// in the font and box style of the graph it belongs to.
class TLegends
{
public:
    void SetColor(ChartColor color);
    void SetColors(const QList<ChartColor> &colors);
    void SetLabel(const QString &label);
    void SetLabels(const QStringList &labels);
    // Draws the box with its top edge at top and its right edge at right;
    // nothing when there is no label.
    void Draw(QPainter &canvas, int top, const TChartPart &part, int right) const;

    // Marker colours, taken in turn; with none, the part's default colour.
    QList<ChartColor> Colors;
    QStringList Labels;
    ChartColor ShadowColor = 0x000000;
    ChartColor BorderColor = 0x000000;
    ChartColor FontColor = 0x000000;
};
