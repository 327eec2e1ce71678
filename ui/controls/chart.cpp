/*
 * Owns the chart's parts and paints them into a fresh picture. Render fills the background, draws
 * the shadow strips and frame, fills the plot colour, shrinks the area by the margins and hands it
 * to each part not drawn by a combined graph. StringToColor and ColorToString convert between
 * ChartColor and its "#" text in the same byte order.
 */
#include "ui/controls/chart.h"

#include "ui/controls/bargraph.h"
#include "ui/controls/beziergraph.h"
#include "ui/controls/combinedgraph.h"
#include "ui/controls/linegraph.h"
#include "ui/controls/minmaxgraph.h"
#include "ui/controls/piegraph.h"
#include "ui/controls/pointgraph.h"
#include "ui/controls/scatteredgraph.h"
#include "ui/controls/textgraph.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPainter>

namespace {

// Gives the value 0 to 15 of a hexadecimal digit, or -1 so the caller can reject the pair.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

TChart::TChart() = default;

TChart::~TChart() = default;

template<class Part>
Part *TChart::add()
{
    // The part lives in its unique_ptr, so the returned pointer stays valid while it stays in
    // Parts, even as the vector grows.
    auto part = std::make_unique<Part>();
    Part *result = part.get();
    Parts.push_back(std::move(part));
    return result;
}

TBarGraph *TChart::AddBarGraph() { return add<TBarGraph>(); }
TBezierGraph *TChart::AddBezierGraph() { return add<TBezierGraph>(); }
TCombinedGraph *TChart::AddCombinedGraph() { return add<TCombinedGraph>(); }
TLineGraph *TChart::AddLineGraph() { return add<TLineGraph>(); }
TMinMaxGraph *TChart::AddMinMaxGraph() { return add<TMinMaxGraph>(); }
TPieGraph *TChart::AddPieGraph() { return add<TPieGraph>(); }
TPointGraph *TChart::AddPointGraph() { return add<TPointGraph>(); }
TScatteredGraph *TChart::AddScatteredGraph() { return add<TScatteredGraph>(); }
TTextGraph *TChart::AddText() { return add<TTextGraph>(); }

QImage TChart::Render()
{
    QElapsedTimer timer;
    // Started before anything is drawn, so the shown time covers all the parts.
    timer.start();
    if (Width <= 0 || Height <= 0)
        return {};
    QImage bitmap(Width, Height, QImage::Format_RGB888);
    if (bitmap.isNull())
        return {};
    bitmap.fill(ChartDraw::toQColor(BackColor));
    QPainter canvas(&bitmap);
    canvas.setFont(ChartDraw::font(QStringLiteral("arial"), 8));

    ChartRect area{0, 0, Width, Height};
    if (Shadow) {
        // With the defaults on a 500 x 300 chart, the strips take rows 296 to 299 and columns 496
        // to 499, and area shrinks to 496 x 296.
        ChartDraw::fillRect(canvas, {ShadowOffset, Height - ShadowHeight, Width, Height}, ShadowColor);
        ChartDraw::fillRect(canvas, {Width - ShadowWidth, ShadowOffset, Width, Height}, ShadowColor);
        area.right -= ShadowWidth;
        area.bottom -= ShadowHeight;
    }
    if (Border) {
        canvas.setPen(ChartDraw::pen(BorderColor));
        // The right and bottom lines lie on area's outer edges, outside it, so only left and top
        // move inward and the plot fill leaves all four lines visible.
        ChartDraw::polyline(canvas, {{0, 0}, {0, area.bottom}, {area.right, area.bottom}, {area.right, 0}, {0, 0}});
        area.left += 1;
        area.top += 1;
    }
    ChartDraw::fillRect(canvas, area, PlotColor);
    area.left += MarginLeft;
    area.top += MarginTop;
    area.right -= MarginRight;
    area.bottom -= MarginBottom;

    for (const std::unique_ptr<TChartPart> &part : Parts) {
        // These parts are drawn by their combined graph instead.
        if (part->InCombined)
            continue;
        part->BackColor = PlotColor;
        part->Draw(area, canvas);
    }

    if (ShowTiming) {
        // The font is set again because parts change the painter's font; the text sits 5 pixels
        // from the left and 5 above the bottom.
        canvas.setFont(ChartDraw::font(QStringLiteral("arial"), 8));
        const QString text = QString::asprintf("(%.3fs)", timer.elapsed() / 1000.0);
        ChartDraw::textOut(canvas, 5, Height - (ChartDraw::textHeight(canvas) + 5), text, BorderColor);
    }
    return bitmap;
}

ChartColor TChart::StringToColor(const QString &text)
{
    if (text.size() == 7 && text.startsWith(QLatin1Char('#'))) {
        ChartColor color = 0;
        for (int i = 1; i < 7; i += 2) {
            const int high = hexDigit(text[i]);
            const int low = hexDigit(text[i + 1]);
            if (high < 0 || low < 0)
                throw ChartConvertError(
                    QStringLiteral("\"%1\" is not a hexadecimal number").arg(text.mid(i, 2)).toStdString());
            // Each pair shifts the earlier ones up a byte, so "#0000FF" gives 0x0000FF, which the
            // chart reads as red.
            color = (color << 8) | ChartColor(high * 16 + low);
        }
        return color; // the pairs read blue, green, red: the stored order
    }
    static const QHash<QString, ChartColor> names = {
        {QStringLiteral("white"), 0xFFFFFF},     {QStringLiteral("red"), 0x0000FF},
        {QStringLiteral("black"), 0x000000},     {QStringLiteral("lime"), 0x00FF00},
        {QStringLiteral("maroon"), 0x000080},    {QStringLiteral("yellow"), 0x00FFFF},
        {QStringLiteral("green"), 0x008000},     {QStringLiteral("blue"), 0xFF0000},
        {QStringLiteral("olive"), 0x008080},     {QStringLiteral("fuchsia"), 0xFF00FF},
        {QStringLiteral("navy"), 0x800000},      {QStringLiteral("aqua"), 0xFFFF00},
        {QStringLiteral("purple"), 0x800080},    {QStringLiteral("ltgray"), 0xC0C0C0},
        {QStringLiteral("teal"), 0x808000},      {QStringLiteral("dkgray"), 0x808080},
        {QStringLiteral("gray"), 0x808080},      {QStringLiteral("moneygreen"), 0xC0DCC0},
        {QStringLiteral("silver"), 0xC0C0C0},    {QStringLiteral("skyblue"), 0xF0CAA6},
        {QStringLiteral("cream"), 0xF0FBFF},     {QStringLiteral("medgray"), 0xA4A0A0},
    };
    // Any other text, including a "#" form of the wrong length, is looked up as a name; unknown
    // names give white.
    return names.value(text.toLower(), 0xFFFFFF);
}

QString TChart::ColorToString(ChartColor color)
{
    // Writes the bytes from high to low, the order StringToColor reads, so 0x0000FF gives
    // "#0000FF"; the top byte is dropped.
    return QString::asprintf("#%02X%02X%02X", (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}
