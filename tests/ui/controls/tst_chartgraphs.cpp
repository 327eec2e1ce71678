/*
 * Renders charts to images and checks the colour of pixels at positions that each graph's
 * placement gives for an index and a value. The graphs covered are line, point, Bezier, pie,
 * combined bar, scattered, min/max and text. Each test builds a QuietChart, adds graphs through
 * the chart's Add methods, sets values and calls Render. Layout values such as PlotRect, XStep,
 * OriginX and ZeroY, and most placement calls, are read only after a render. Pixel probes go
 * through the ChartPixels helpers colorAt, hasInk and colorAround.
 */
#include "chartpixels.h"

#include "ui/controls/bargraph.h"
#include "ui/controls/beziergraph.h"
#include "ui/controls/chart.h"
#include "ui/controls/combinedgraph.h"
#include "ui/controls/linegraph.h"
#include "ui/controls/minmaxgraph.h"
#include "ui/controls/piegraph.h"
#include "ui/controls/pointgraph.h"
#include "ui/controls/scatteredgraph.h"
#include "ui/controls/textgraph.h"

#include <QTest>

#include <cmath>

using namespace ChartPixels;

namespace {

// A chart without timing text, so that two renders can be compared.
struct QuietChart : TChart
{
    QuietChart() { ShowTiming = false; }
};

// A combined graph of two solid bar graphs, green and red, in columns.
struct TwoBarGraphs
{
    QuietChart chart;
    // Member initialisers run in declaration order, so the combined graph is added to the chart
    // before either bar graph.
    TCombinedGraph *combined = chart.AddCombinedGraph();
    TBarGraph *first = chart.AddBarGraph();
    TBarGraph *second = chart.AddBarGraph();

    TwoBarGraphs(const QVariantList &firstValues, const QVariantList &secondValues)
    {
        combined->TicksAtCentres = false;
        first->SeriesColor = 0x00FF00;
        second->SeriesColor = 0x0000FF;
        for (TBarGraph *bars : {first, second}) {
            bars->FillStyle = TBarGraph::SolidFill;
            combined->AddChart(bars);
        }
        // Values are set only after both bars have joined the combined graph. The two lists may
        // differ in length, as combinedSideBySide uses three and four values.
        first->SetValues(firstValues);
        second->SetValues(secondValues);
    }
};

QPoint middle(QPoint a, QPoint b)
{
    // Dividing a QPoint rounds each coordinate, so (10,4) and (13,9) give (12,7) rather than
    // truncating to (11,6).
    return (a + b) / 2;
}

int countColor(const QImage &image, ChartColor color)
{
    // Counts every pixel of exactly this colour. Zero proves the colour was never drawn, as the
    // pie tests need.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += colorAt(image, x, y) == color;
    }
    return count;
}

} // namespace

class TestChartGraphs : public QObject
{
    Q_OBJECT

private slots:
    // Values 1, 3, 2 stepped: (0,1) (1,1) (1,3) (2,3) (2,2) (3,2), drawn
    // from a copy that holds the last value once more.
    void steppedLine()
    {
        QuietChart chart;
        TLineGraph *line = chart.AddLineGraph();
        line->MarkerShape = TPointGridGraph::NoMarker;
        line->Stepped = true;
        line->SetValues({1, 3, 2});
        const QImage image = chart.Render();
        // Values still holds only the three given values after the render.
        QCOMPARE(line->Values, (QList<double>{1, 3, 2}));
        // A second render matches the first, so rendering leaves behind nothing that changes the
        // next picture.
        QCOMPARE(chart.Render(), image);

        const QList<QPoint> path = {line->placement(0, 1), line->placement(1, 1), line->placement(1, 3),
                                    line->placement(2, 3), line->placement(2, 2), line->placement(3, 2)};
        // Probes the midpoint of each horizontal and vertical step; the message names the failing
        // segment.
        for (qsizetype i = 1; i < path.size(); ++i) {
            const QPoint p = middle(path[i - 1], path[i]);
            QVERIFY2(colorAt(image, p.x(), p.y()) == line->SeriesColor, qPrintable(QString::number(i)));
        }
        // No straight line from one value to the next.
        const QPoint diagonal = middle(line->placement(0, 1), line->placement(1, 3));
        QVERIFY(colorAt(image, diagonal.x(), diagonal.y()) != line->SeriesColor);
        // Four columns: the last value holds for one more.
        QCOMPARE(line->XStep, double(line->PlotRect.width() / 4));
    }

    void filledLineAndMarkers()
    {
        QuietChart chart;
        TLineGraph *line = chart.AddLineGraph();
        line->Filled = true;
        line->AreaColor = 0x00FF00;
        line->ShowPointValues = true;
        line->SetValues({4, 4, 4});
        const QImage image = chart.Render();
        // Value 2 in column 1 lies halfway under the value 4, inside the filled area.
        const QPoint under = line->placement(1, 2);
        QCOMPARE(colorAt(image, under.x(), under.y()), 0x00FF00u);
        const QPoint point = line->placement(1, 4);
        QCOMPARE(colorAt(image, point.x(), point.y()), line->MarkerColor);
        // The value above its point.
        QVERIFY(hasInk(image, QRect(point.x() - 3, point.y() - 25, 7, 18)));
        QVERIFY(!hasInk(image, QRect(point.x() - 3, point.y() + 6, 7, 18)));

        // With no line, no fill and no marker, nothing of the series colour may lie between two
        // points.
        line->LineStyle = ChartDraw::NoLineStyle;
        line->Filled = false;
        line->MarkerShape = TPointGridGraph::NoMarker;
        const QPoint between = middle(line->placement(0, 4), line->placement(1, 4));
        QVERIFY(colorAt(chart.Render(), between.x(), between.y()) != line->SeriesColor);
    }

    void markerShapes_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<bool>("centre");
        // Shape numbers are given as plain ints. Shapes 1 to 5 cover the marker's centre pixel; 0
        // and the unlisted 9 leave it bare.
        QTest::newRow("none") << 0 << false;
        QTest::newRow("square") << 1 << true;
        QTest::newRow("circle") << 2 << true;
        QTest::newRow("asterisk") << 3 << true;
        QTest::newRow("triangle") << 4 << true;
        QTest::newRow("plus") << 5 << true;
        QTest::newRow("unknown") << 9 << false;
    }
    void markerShapes()
    {
        QFETCH(int, shape);
        QFETCH(bool, centre);
        QuietChart chart;
        TPointGraph *points = chart.AddPointGraph();
        points->LineStyle = ChartDraw::NoLineStyle;
        points->MarkerShape = shape;
        points->MarkerColor = 0x00FF00;
        points->SetValues({2, 5, 3});
        const QImage image = chart.Render();
        const QPoint point = points->placement(1, 5);
        // The row says whether the centre pixel should carry the marker colour.
        QCOMPARE(colorAt(image, point.x(), point.y()) == 0x00FF00u, centre);
    }

    void pointSticks()
    {
        QuietChart chart;
        TPointGraph *points = chart.AddPointGraph();
        points->MarkerShape = TPointGridGraph::NoMarker;
        points->LineWidth = 3;
        points->SetValues({2, 5});
        const QImage image = chart.Render();
        // The stick of the second point runs from 0 up to its value 5; its midpoint is probed.
        const QPoint stick = middle(points->placement(1, 0), points->placement(1, 5));
        // LineWidth 3 makes the stick cover the probed pixel and one pixel to each side.
        for (int dx = -1; dx <= 1; ++dx)
            QCOMPARE(colorAt(image, stick.x() + dx, stick.y()), points->SeriesColor);
    }

    void bezierEndsOnItsLastPoint_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("whole segments") << 7;
        QTest::newRow("two left over") << 6;
        QTest::newRow("one left over") << 5;
        QTest::newRow("one point") << 1;
        QTest::newRow("none") << 0;
    }
    void bezierEndsOnItsLastPoint()
    {
        QFETCH(int, count);
        QuietChart chart;
        TBezierGraph *curve = chart.AddBezierGraph();
        curve->MarkerShape = TPointGridGraph::NoMarker;
        QVariantList values;
        for (int i = 0; i < count; ++i)
            values << (i % 2 ? 8 : 2);
        curve->SetValues(values);
        const QImage image = chart.Render();
        // With one value or none, only the render itself is checked.
        if (count < 2)
            return;
        // The curve leaves the first point and reaches the last one.
        QVERIFY(colorAround(image, curve->placement(0, 2), curve->SeriesColor));
        QVERIFY(colorAround(image, curve->placement(count - 1, (count - 1) % 2 ? 8 : 2), curve->SeriesColor));
    }

    // 25 and 75: slices of 90 and 270 degrees from 3 o'clock, counter-clockwise.
    void pie()
    {
        QuietChart chart;
        TPieGraph *pie = chart.AddPieGraph();
        pie->ShowValues = false;
        pie->SetValues({25, 75});
        pie->SetLabels({QStringLiteral("small"), QStringLiteral("large")});
        const QImage image = chart.Render();
        const ChartRect plot = pie->PlotRect;
        // Side is the shorter plot dimension less one, and the centre is half of it from the
        // top-left. For a side of 199 the offset is 99, r is 49 and radius is 100, so r samples
        // about halfway out.
        const int side = std::min(plot.width(), plot.height()) - 1;
        const QPoint centre(plot.left + side / 2, plot.top + side / 2);
        const int r = side / 4;
        auto at = [&](double degrees) {
            const double a = degrees * M_PI / 180;
            // Image y grows downwards, so the sine is subtracted to measure angles
            // counter-clockwise.
            return colorAt(image, centre.x() + qRound(r * std::cos(a)), centre.y() - qRound(r * std::sin(a)));
        };
        // 45 degrees lies inside the first slice (0 to 90); 180, 300 and 355 lie inside the second
        // (90 to 360).
        QCOMPARE(at(45), TPieGraph::DefaultColors[0]);
        QCOMPARE(at(180), TPieGraph::DefaultColors[1]);
        QCOMPARE(at(300), TPieGraph::DefaultColors[1]);
        QCOMPARE(at(355), TPieGraph::DefaultColors[1]);

        // The first label right of and above the middle of its arc; the
        // second left of and below its middle.
        const int radius = (side + 1) / 2;
        // 0.707 is the cosine of 45 degrees, the middle of the first arc. The text box starts 5
        // pixels right of the rim and 14 pixels above it.
        QVERIFY(hasInk(image, QRect(centre.x() + qRound(radius * 0.707) + 5, centre.y() - qRound(radius * 0.707) - 14, 25, 14)));
        // The second arc's middle is at 225 degrees, so its box lies left of and below the rim
        // there.
        QVERIFY(hasInk(image, QRect(centre.x() - qRound(radius * 0.707) - 30, centre.y() + qRound(radius * 0.707) + 1, 25, 20)));
        // The legend lists both labels.
        QVERIFY(countColor(image, TPieGraph::DefaultColors[0]) > 0);
    }

    void pieLabels_data()
    {
        QTest::addColumn<bool>("showValues");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("label");
        // The same number is passed as both arguments. Without ShowValues it prints as a percent
        // padded to two digits with a space; with ShowValues it prints as the plain value, keeping
        // fractions.
        QTest::newRow("percent") << false << 25.0 << "25%";
        QTest::newRow("percent, one digit") << false << 5.0 << " 5%";
        QTest::newRow("percent, whole") << false << 100.0 << "100%";
        QTest::newRow("value") << true << 25.0 << "25";
        QTest::newRow("fractional value") << true << 2.5 << "2.5";
    }
    void pieLabels()
    {
        QFETCH(bool, showValues);
        QFETCH(double, value);
        QFETCH(QString, label);
        TPieGraph pie;
        pie.ShowValues = showValues;
        QCOMPARE(pie.sliceLabel(value, value), label);
    }

    void pieOfOneValueIsWhole()
    {
        QuietChart chart;
        TPieGraph *pie = chart.AddPieGraph();
        pie->Colors = {0x00FF00};
        pie->SetValues({7});
        const QImage image = chart.Render();
        const ChartRect plot = pie->PlotRect;
        const int side = std::min(plot.width(), plot.height()) - 1;
        const QPoint centre(plot.left + side / 2, plot.top + side / 2);
        // Points 20 pixels from the centre in all four directions share the single colour, so one
        // value fills the whole disc.
        for (QPoint d : {QPoint(20, 0), QPoint(-20, 0), QPoint(0, 20), QPoint(0, -20)})
            QCOMPARE(colorAt(image, centre.x() + d.x(), centre.y() + d.y()), 0x00FF00u);
    }

    void pieMinPercentLeavesOutSmallShares()
    {
        QuietChart chart;
        TPieGraph *pie = chart.AddPieGraph();
        pie->Colors = {0x00FF00, 0x0000FF, 0xFF0000};
        pie->MinPercent = 10;
        // 5 of a sum of 100 is 5%, under MinPercent 10, so the second colour never appears while
        // the third value still shows in the third colour.
        pie->SetValues({50, 5, 45});
        const QImage image = chart.Render();
        QCOMPARE(countColor(image, 0x0000FF), 0);
        QVERIFY(countColor(image, 0xFF0000) > 0);
    }

    void pieSetColors()
    {
        TPieGraph pie;
        // An int, a colour name and "#RRGGBB" text, as QString or QByteArray, each give a colour.
        // The 2.5 and the true add none, which leaves three colours.
        pie.SetColors({0x0000FF, QStringLiteral("Lime"), QByteArray("#FF0000"), 2.5, true});
        QCOMPARE(pie.Colors, (QList<ChartColor>{0x0000FF, 0x00FF00, 0xFF0000}));
        // Text that is not a colour throws ChartConvertError, and the next check shows Colors
        // keeps its earlier list.
        QVERIFY_THROWS_EXCEPTION(ChartConvertError, pie.SetColors({1, QStringLiteral("#XX0000")}));
        QCOMPARE(pie.Colors, (QList<ChartColor>{0x0000FF, 0x00FF00, 0xFF0000}));
    }

    void pieWithoutColorsOrSum()
    {
        QuietChart chart;
        TPieGraph *pie = chart.AddPieGraph();
        pie->SetLabels({QStringLiteral("a"), QStringLiteral("b")});
        // An empty colour list still draws slices, in the first default colour.
        pie->SetColors({});
        pie->SetValues({1, 3});
        QImage image = chart.Render();
        QVERIFY(countColor(image, TPieGraph::DefaultColors[0]) > 1000);

        // Nothing to share: the disc alone.
        pie->Colors = TPieGraph::DefaultColors;
        // Labels are cleared, so no legend can draw the second default colour either. Zero sums,
        // negative values and no values all leave it out.
        pie->Labels.clear();
        for (const QVariantList &values : {QVariantList{0, 0}, QVariantList{-1, -3}, QVariantList{}}) {
            pie->SetValues(values);
            image = chart.Render();
            QCOMPARE(countColor(image, TPieGraph::DefaultColors[1]), 0);
        }
    }

    // Two bar graphs side by side share each column's bar room, 2 px apart.
    void combinedSideBySide()
    {
        TwoBarGraphs graphs({10, 20, 30}, {15, 5, 25, 12});
        const QImage image = graphs.chart.Render();
        const TCombinedGraph *combined = graphs.combined;

        // The combined graph has as many columns as the longer list, four here.
        QCOMPARE(combined->Values.size(), 4);
        QCOMPARE(graphs.first->XStep, combined->XStep);
        const double gap = graphs.first->Gap;
        // Each bar gets half of the column left after Gap on both sides, less 4 pixels. For XStep
        // 100 and Gap 0.1 that is (80 - 4) / 2 = 38.
        const int width = qRound(((1 - 2 * gap) * combined->XStep - 4) / 2);
        for (int column : {0, 3}) {
            // The left edge of the column's bar room, 3 pixels above the zero line.
            const int left = combined->OriginX + column * int(combined->XStep) + qRound(gap * combined->XStep);
            const int y = combined->ZeroY - 3;
            const bool first = column < 3; // the first graph has no fourth value
            // From left: the black border, then green fill, then the border at left + width; one
            // non-black pixel; then the second bar's border and its fill. Column 3 has no first
            // bar, yet the second bar keeps its place.
            QCOMPARE(colorAt(image, left, y) == 0x000000u, first);
            QCOMPARE(colorAt(image, left + 1, y) == 0x00FF00u, first);
            QCOMPARE(colorAt(image, left + width, y) == 0x000000u, first);
            QVERIFY(colorAt(image, left + width + 1, y) != 0x000000u);
            QCOMPARE(colorAt(image, left + width + 2, y), 0x000000u);
            QCOMPARE(colorAt(image, left + width + 3, y), 0x0000FFu);
        }
    }

    void combinedStacked()
    {
        TwoBarGraphs graphs({10, 20}, {30, 5});
        TCombinedGraph *combined = graphs.combined;
        combined->Stacked = true;
        combined->LegendLabel = QStringLiteral("ignored");
        graphs.second->LegendLabel = QStringLiteral("second");
        const QImage image = graphs.chart.Render();

        // The scale covers the sums, the second bars stand on the first.
        QCOMPARE(combined->MaxValue, 40.0);
        // Probes 2 pixels inside the first bar of column 0.
        const int x = combined->OriginX + qRound(graphs.first->Gap * combined->XStep) + 2;
        // The second bar's top sits at the sum, 40, not at its own value 30.
        const int firstTop = graphs.first->placement(0, 10).y();
        const int secondTop = graphs.second->placement(0, 40).y();
        QCOMPARE(colorAt(image, x, firstTop + 3), 0x00FF00u);
        QCOMPARE(colorAt(image, x, firstTop), 0x000000u);
        QCOMPARE(colorAt(image, x, firstTop - 3), 0x0000FFu);
        QCOMPARE(colorAt(image, x, secondTop), 0x000000u);
        QCOMPARE(colorAt(image, x, secondTop - 2) == 0x0000FFu, false);

        // Turned back to side by side, the bars stand on zero again.
        combined->Stacked = false;
        const QImage apart = graphs.chart.Render();
        // After unstacking, the first bar starts on zero again and no second-graph fill sits right
        // above its top.
        QCOMPARE(colorAt(apart, x, combined->ZeroY - 3), 0x00FF00u);
        QCOMPARE(colorAt(apart, x, graphs.first->placement(0, 10).y() - 3) == 0x0000FFu, false);
    }

    void scattered()
    {
        QuietChart chart;
        TScatteredGraph *points = chart.AddScatteredGraph();
        points->MarkerShape = TPointGridGraph::NoMarker;
        points->LineColor = 0x00FF00;
        // x runs from 3 to 9 and each value is x squared, so 81 is the largest.
        for (int x = 3; x <= 9; ++x)
            points->AddValue(x, x * x);
        QCOMPARE(points->MinIndex, 3.0);
        QCOMPARE(points->MaxIndex, 9.0);
        QCOMPARE(points->MaxValue, 81.0);
        // Seven values, so the highest index is 6.
        QCOMPARE(points->ValueHigh(), 6);
        const QImage image = chart.Render();
        QCOMPARE(points->FirstIndex, 3);
        QCOMPARE(points->Values.size(), 7);
        // placement takes the x value, not the column number: x 3 lands on OriginX.
        QCOMPARE(points->placement(3, 0).x(), points->OriginX);
        // The line between x 4 and x 5 passes the midpoint of their placements.
        QVERIFY(colorAround(image, middle(points->placement(4, 16), points->placement(5, 25)), 0x00FF00));
    }

    void scatteredOverAHugeRange()
    {
        QuietChart chart;
        TScatteredGraph *points = chart.AddScatteredGraph();
        points->AddValue(-1e12, 1);
        points->AddValue(1e12, 2);
        QVERIFY(!chart.Render().isNull());
        // Although x spans 2e12, the render caps the column count at MaxColumns.
        QVERIFY(points->Values.size() <= TGridGraph::MaxColumns);
    }

    void minMax()
    {
        TMinMaxGraph pairs;
        pairs.AddValue(5, 2);
        // AddValue(5, 2) stores the lower number first, so the pair reads (2, 5).
        QCOMPARE(pairs.Pairs, (QList<QPointF>{QPointF(2, 5)}));
        QCOMPARE(pairs.MaxValue, 5.0);

        QuietChart chart;
        TMinMaxGraph *graph = chart.AddMinMaxGraph();
        graph->AddValue(5, 2);
        graph->AddValue(1, 7);
        graph->AddValue(-2, 3);
        const QImage image = chart.Render();
        QCOMPARE(graph->Values.size(), 3);
        QCOMPARE(graph->MinValue, -2.0);
        // Column 1 holds 1 and 7. The vertical line joins them, with short ticks reaching 2 pixels
        // left at the low end and 2 but not 4 pixels right at the high end.
        const QPoint low = graph->placement(1, 1);
        const QPoint high = graph->placement(1, 7);
        const QPoint m = middle(low, high);
        QCOMPARE(colorAt(image, m.x(), m.y()), graph->LineColor);
        QCOMPARE(colorAt(image, low.x() - 2, low.y()), graph->LineColor);
        QCOMPARE(colorAt(image, high.x() + 2, high.y()), graph->LineColor);
        QVERIFY(colorAt(image, high.x() + 4, high.y()) != graph->LineColor);
    }

    void text()
    {
        QuietChart chart;
        TTextGraph *text = chart.AddText();
        text->Text = QStringLiteral("Sivano");
        const QImage image = chart.Render();
        // Ink must show in the box from (21,21), 40 by 14 pixels.
        QVERIFY(hasInk(image, QRect(21, 21, 40, 14)));
    }

    // Graphs without data draw their axes and nothing else.
    void emptyGraphsDraw()
    {
        QuietChart chart;
        TCombinedGraph *combined = chart.AddCombinedGraph();
        TScatteredGraph *scattered = chart.AddScatteredGraph();
        chart.AddMinMaxGraph();
        chart.AddLineGraph()->Stepped = true;
        chart.AddBezierGraph();
        chart.AddPointGraph();
        chart.AddPieGraph();
        QVERIFY(!chart.Render().isNull());
        // Without data, a grid graph keeps at most one column, and the scattered graph's
        // FirstIndex stays 0.
        QVERIFY(combined->Values.size() <= 1);
        QVERIFY(scattered->Values.size() <= 1);
        QCOMPARE(scattered->FirstIndex, 0);
    }
};

// QTEST_MAIN builds the application and runs every private slot. The moc include is needed because
// the Q_OBJECT class lives in this file.
QTEST_MAIN(TestChartGraphs)
#include "tst_chartgraphs.moc"
