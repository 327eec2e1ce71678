#pragma once

#include "ui/controls/chartpart.h"

// A line of text at the top left corner of the chart's area.
class TTextGraph : public TChartPart
{
public:
    void Draw(const ChartRect &rect, QPainter &canvas) override;

    QString Text;
};
