#pragma once

#include "ui/controls/chartpart.h"

#include <QList>

// A pie of the values' shares of Sum, slices counter-clockwise from
// 3 o'clock, in the square at the top left of the part's area.
class TPieGraph : public TChartPart
{
public:
    void Draw(const ChartRect &rect, QPainter &canvas) override;
    ChartColor defaultColor() const override { return DefaultColors.first(); }

    // Replaces Colors: integers are colours, texts colour names or "#" forms
    // (see TChart::StringToColor); other kinds are skipped. A text that is
    // no colour raises ChartConvertError and keeps the old colours.
    void SetColors(const QVariantList &colors);

    // A slice's label: its value, or its share in whole percent.
    QString sliceLabel(double value, double percent) const;

    static const QList<ChartColor> DefaultColors;

    bool Shadow = true;
    bool ShowLabels = true;
    // Labels show the value; otherwise its share in whole percent.
    bool ShowValues = true;
    // Values with a smaller share get no slice.
    double MinPercent = 0;
    ChartColor TextColor = 0x000000;
    ChartColor ShadowColor = 0x808080;
    bool Outline = true;
    // Slice colours, taken in turn; with none, the first default colour.
    QList<ChartColor> Colors = DefaultColors;

private:
    struct Slice
    {
        qsizetype index = 0; // of the value, which picks the colour
        double value = 0;
        double percent = 0;
        double start = 0; // degrees
        double end = 0;
    };
    QList<Slice> slices() const;
    void drawLabel(QPainter &canvas, const Slice &slice, QPoint centre, int radius) const;
};
