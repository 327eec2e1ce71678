/*
 * Draws the markers and value labels shared by the point graphs. A subclass's Draw builds a list
 * of pixel positions paired with their values and hands it to drawMarkers. drawMarkers draws one
 * marker per point with drawMarker and, when ShowPointValues is on, centres the value's text
 * horizontally above or below that point. drawMarker leaves the marker pen and brush it sets on
 * the canvas, and drawMarkers clears the brush once the loop is done.
 */
#include "ui/controls/pointgridgraph.h"

#include <QPainter>

TPointGridGraph::TPointGridGraph()
{
    LabelsInColumns = false;
}

void TPointGridGraph::drawMarkers(QPainter &canvas, const QList<DataPoint> &points) const
{
    // With neither markers nor labels to draw, this returns at once and the canvas brush stays as
    // the caller left it.
    if (MarkerShape == NoMarker && !ShowPointValues)
        return;
    // The value font is set once, before the loop, and serves every label.
    if (ShowPointValues)
        canvas.setFont(ChartDraw::font(ValueFontName, ValueFontSize));
    for (const DataPoint &point : points) {
        drawMarker(canvas, point.pixel);
        if (!ShowPointValues)
            continue;
        const QString text = ChartDraw::formatGeneral(point.value);
        const int height = ChartDraw::textHeight(canvas);
        // Values above 0 go above their point, the others below it.
        const int top = point.value > 0 ? point.pixel.y() - (height + MarkerSize)
                                        : point.pixel.y() + height + MarkerSize;
        // Example: a text 30 pixels wide at x 100 starts at x 85, so it is centred on its point.
        ChartDraw::textOut(canvas, point.pixel.x() - ChartDraw::textWidth(canvas, text) / 2, top, text,
                           ValueFontColor);
    }
    canvas.setBrush(Qt::NoBrush);
}

void TPointGridGraph::drawMarker(QPainter &canvas, QPoint point) const
{
    // Half the size: with MarkerSize 6, h is 3, and the square and circle span x-3 to x+3.
    const int h = MarkerSize / 2;
    const int x = point.x();
    const int y = point.y();
    canvas.setPen(ChartDraw::pen(MarkerColor));
    canvas.setBrush(ChartDraw::toQColor(MarkerColor));
    switch (MarkerShape) {
    case SquareMarker:
        ChartDraw::rectangle(canvas, {x - h, y - h, x + h, y + h});
        break;
    case CircleMarker:
        ChartDraw::ellipse(canvas, {x - h, y - h, x + h, y + h});
        break;
    case AsteriskMarker:
        ChartDraw::line(canvas, x - h, y - h, x + h + 1, y + h + 1);
        ChartDraw::line(canvas, x - h, y + h, x + h + 1, y - h - 1);
        ChartDraw::line(canvas, x, y - h, x, y + h + 1);
        ChartDraw::line(canvas, x - h, y, x + h + 1, y);
        break;
    case TriangleMarker: {
        const QPoint corners[] = {{x - h, y + h}, {x, y - h}, {x + h, y + h}};
        canvas.drawPolygon(corners, 3);
        break;
    }
    case PlusMarker:
        ChartDraw::line(canvas, x - h, y, x + h + 1, y);
        ChartDraw::line(canvas, x, y - h, x, y + h + 1);
        break;
    default:
        break;
    }
}
