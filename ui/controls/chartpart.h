#pragma once

#include "ui/controls/chartdraw.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class QPainter;

// One part of a chart: a graph or a text. It draws into the chart's area,
// or into its own rectangle when it has one, below its title.
class TChartPart
{
public:
    TChartPart() = default;
    virtual ~TChartPart() = default;
    TChartPart(const TChartPart &) = delete;
    TChartPart &operator=(const TChartPart &) = delete;

    // Appends one label per value: integers in decimal, floating values in
    // general notation, texts unchanged; values of other kinds add nothing.
    void SetLabels(const QVariantList &values);
    // Replaces Values with the numbers in values (texts are read as decimal
    // numbers; other kinds are skipped) and recomputes Sum and the extremes.
    // A text that is no number raises ChartConvertError and keeps the old values.
    void SetValues(const QVariantList &values);

    // Sets PlotRect and writes the title above it.
    virtual void Draw(const ChartRect &rect, QPainter &canvas);
    // Index of the last value.
    virtual qsizetype ValueHigh() const;
    // The legend marker colour when a legend is given no colours.
    virtual ChartColor defaultColor() const { return 0x000000; }

    // The part's own rectangle, used only when Width and Height are both set.
    int Height = 0;
    int Left = 0;
    int Width = 0;
    int Top = 0;
    // Background under label texts; the chart sets it before drawing.
    ChartColor BackColor = 0x000000;
    bool ShowLegend = true;
    bool LegendShadow = true;
    bool LegendRounded = true;
    int LegendFontSize = 8;
    // The series name in the legend; a single graph without one has no legend.
    QString LegendLabel;
    QString LegendFontName = QStringLiteral("arial");
    int LegendTop = 40;
    // Distance of the legend's right edge from the plot's right edge.
    int LegendRightGap = 20;
    QString Title;
    int TitleSize = 10;
    QString TitleFont = QStringLiteral("arial");
    ChartColor TitleColor = 0x000000;
    // Set for a graph inside a combined graph, which draws it.
    bool InCombined = false;
    double MaxValue = 0;
    double MinValue = 0;
    double MaxIndex = 0;
    double MinIndex = 0;
    double Sum = 0;
    QList<double> Values;
    // The area left for the graph after placement and title.
    ChartRect PlotRect;
    ChartColor LegendFontColor = 0x000000;
    ChartColor LegendColor = 0xF0F0F0;
    QStringList Labels;

protected:
    // How a value handed in a value list is read.
    enum class ValueKind { Other, Integer, Floating, Text };
    static ValueKind valueKind(const QVariant &value);

private:
    static std::optional<double> toNumber(const QVariant &value);
};
