/*
 * Draws a legend box right-aligned at a given right edge. Draw measures the labels in the part's
 * legend font and sizes the box to fit them. It draws an optional shadow, then the box, rounded or
 * square as the part asks. Each label follows on a line of its own with a small rounded marker
 * coloured from Colors.
 */
#include "ui/controls/legends.h"

#include "ui/controls/chartpart.h"

#include <QPainter>

#include <algorithm>

void TLegends::SetColor(ChartColor color)
{
    Colors = {color};
}

void TLegends::SetColors(const QList<ChartColor> &colors)
{
    Colors = colors;
}

void TLegends::SetLabel(const QString &label)
{
    Labels = {label};
}

void TLegends::SetLabels(const QStringList &labels)
{
    Labels = labels;
}

void TLegends::Draw(QPainter &canvas, int top, const TChartPart &part, int right) const
{
    // Without labels nothing is drawn, not even the box.
    if (Labels.isEmpty())
        return;
    canvas.setFont(ChartDraw::font(part.LegendFontName, part.LegendFontSize));
    const int lineHeight = ChartDraw::textHeight(canvas);
    int widest = 0;
    for (const QString &label : Labels)
        widest = std::max(widest, ChartDraw::textWidth(canvas, label));
    // The height is 5 pixels of margin plus text height plus 5 per label. For example, 3 labels at
    // 14 pixels give 5 + 3 × 19 = 62. It is counted in 64 bits before it is rounded to a pixel.
    const qint64 height = 5 + qint64(Labels.size()) * (lineHeight + 5);
    // The box is 20 pixels wider than the widest label: the marker column and gap on the left,
    // plus a small right margin.
    ChartRect box{right - (widest + 20), top, right,
                  ChartDraw::roundPixel(double(top) + double(height))};

    auto drawBox = [&](const ChartRect &rect) {
        if (part.LegendRounded)
            ChartDraw::roundRect(canvas, rect, 6);
        else
            ChartDraw::rectangle(canvas, rect);
    };

    // Traced: the box grows 2 left and 1 down. The shadow is drawn from the original left, 2
    // lower, to the right edge. The box then shrinks back 2 from the right and 1 from the bottom,
    // so it sits 2 pixels left of its first place, with the shadow showing to its right and below.
    if (part.LegendShadow) {
        box.left -= 2;
        box.bottom += 1;
        canvas.setPen(ChartDraw::pen(ShadowColor));
        canvas.setBrush(ChartDraw::toQColor(ShadowColor));
        drawBox({box.left + 2, box.top + 2, box.right, box.bottom});
        box.right -= 2;
        box.bottom -= 1;
    }
    canvas.setPen(ChartDraw::pen(BorderColor));
    canvas.setBrush(ChartDraw::toQColor(part.LegendColor));
    drawBox(box);

    int y = top;
    for (qsizetype i = 0; i < Labels.size(); ++i) {
        // Colours are reused in turn. With two colours, the third label (index 2) takes the first
        // colour again.
        const ChartColor marker = Colors.isEmpty() ? part.defaultColor() : Colors[i % Colors.size()];
        const int markerTop = y + lineHeight / 2 + 3;
        canvas.setPen(ChartDraw::pen(BorderColor));
        canvas.setBrush(ChartDraw::toQColor(marker));
        ChartDraw::roundRect(canvas, {box.left + 7, markerTop, box.left + 13, markerTop + 6}, 2);
        ChartDraw::textOut(canvas, box.left + 15, y + 5, Labels[i], FontColor);
        y += lineHeight + 5;
    }
    // Clears the brush so that later drawing with this painter is not filled.
    canvas.setBrush(Qt::NoBrush);
}
