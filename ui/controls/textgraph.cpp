#include "ui/controls/textgraph.h"

#include <QPainter>

void TTextGraph::Draw(const ChartRect &rect, QPainter &canvas)
{
    TChartPart::Draw(rect, canvas);
    // In the canvas's current font, at the given rectangle, not below the title.
    ChartDraw::textOut(canvas, rect.left, rect.top, Text, 0x000000);
}
