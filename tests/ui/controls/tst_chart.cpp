/*
 * Qt Test cases for the chart controls: the value-axis scale, colour text in both directions,
 * gradient band splitting, value and label parsing, and rendered pictures read back pixel by pixel
 * through the ChartPixels helpers. Most picture tests build a TChart, add a bar graph, call
 * Render, then read the layout fields that rendering fills in (PlotRect, XStep, ZeroY, YScale) to
 * find which pixels to check. Those fields are read only after a Render call, and fillStyles
 * renders once just to learn YScale before choosing a value from it. Each slot ending in _data
 * adds columns and rows for the slot of the same name, which reads them with QFETCH and QTEST.
 */
#include "chartpixels.h"

#include "ui/controls/bargraph.h"
#include "ui/controls/chart.h"
#include "ui/controls/legends.h"

#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>

using namespace ChartPixels;

namespace {

// The statistics window's month chart: 31 bars in a 280 x 202 picture.
struct MonthChart
{
    TChart chart;
    // Points at the graph AddBarGraph returned; tests read its layout fields after rendering.
    TBarGraph *bars = nullptr;

    // Sets size and margins before adding the graph and gives one label per day, 1 to 31, so each
    // of the 31 columns has a label; days(31) gives values 1 to 31.
    explicit MonthChart(const QVariantList &values)
    {
        chart.Width = 280;
        chart.Height = 202;
        // Kept off so the timing text adds no ink to areas the tests check; frameShadowAndTiming
        // shows where that text goes.
        chart.ShowTiming = false;
        // With these margins monthChart expects the plot at 41, 6 to 266, 178, one pixel inside
        // the left and top margins.
        chart.MarginLeft = 40;
        chart.MarginRight = 10;
        chart.MarginTop = 5;
        chart.MarginBottom = 20;
        bars = chart.AddBarGraph();
        bars->GridColor = 0xC0C0C0;
        QVariantList labels;
        for (int day = 1; day <= 31; ++day)
            labels << day;
        bars->SetLabels(labels);
        bars->SetValues(values);
    }
};

// Consecutive values from first: days(8, 0) gives 0 to 7, days(31) gives 1 to 31.
QVariantList days(int count, double first = 1)
{
    QVariantList values;
    for (int i = 0; i < count; ++i)
        values << first + i;
    return values;
}

} // namespace

class TestChart : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a plot height and value range, then the expected tick budget, step, and tick
    // counts above and below zero.
    void scale_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("maxValue");
        QTest::addColumn<double>("minValue");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("positive");
        QTest::addColumn<int>("negative");
        // Eight positive ticks of step 1 reach 8, one tick beyond the maximum of 7; the same
        // one-past pattern gives 10 ticks of 5 for 45.
        QTest::newRow("values 0 to 7, 150 px") << 150 << 7.0 << 0.0 << 20 << 1.0 << 8 << 0;
        // The search goes on from the table's second entry: 0.001 ... 2, 5.
        QTest::newRow("maximum 45") << 150 << 45.0 << 0.0 << 20 << 5.0 << 10 << 0;
        // Negative ticks follow the same pattern below zero: 3 plus one gives 4.
        QTest::newRow("minimum -3") << 150 << 10.0 << -3.0 << 20 << 1.0 << 11 << 4;
        // 2 plus one gives 3, which the row expects raised to 4, the same as for -3.
        QTest::newRow("odd negative count made even") << 150 << 10.0 << -2.0 << 20 << 1.0 << 11 << 4;
        QTest::newRow("only negative values") << 150 << -5.0 << -5.0 << 20 << 1.0 << 0 << 6;
        // These are the sentinels SetValues leaves for an empty list, so a chart without values
        // gets the same 0.5 step and two ticks as all zeros.
        QTest::newRow("no values") << 150 << -1.7e308 << 1.7e308 << 20 << 0.5 << 2 << 0;
        QTest::newRow("all zero") << 150 << 0.0 << 0.0 << 20 << 0.5 << 2 << 0;
        // 2.5 rounds to 2: a budget of 20 needs a step of 2 for 30.
        QTest::newRow("budget rounds half to even") << 250 << 30.0 << 0.0 << 20 << 2.0 << 16 << 0;
        // 350 px gives a budget of 40, enough for step 1 up to 30 with 31 ticks, where 250 px gave
        // 20 and step 2.
        QTest::newRow("budget rounds half to even, up") << 350 << 30.0 << 0.0 << 40 << 1.0 << 31 << 0;
        // A budget of 1 still gives a step, 10, with one positive tick.
        QTest::newRow("plot of 40 px still finds a step") << 40 << 7.0 << 0.0 << 1 << 10.0 << 1 << 0;
        QTest::newRow("flat plot") << 0 << 7.0 << 0.0 << 1 << 10.0 << 1 << 0;
        // The rows expect the step to stop at 2e9 and the positive ticks at the budget of 20, so
        // the scale does not reach the maximum.
        QTest::newRow("beyond the last step") << 150 << 1e12 << 0.0 << 20 << 2e9 << 20 << 0;
        QTest::newRow("infinite maximum") << 150 << std::numeric_limits<double>::infinity() << 0.0
                                          << 20 << 2e9 << 20 << 0;
        // NaN for both bounds is expected to fall back to the empty-list result.
        QTest::newRow("not a number") << 150 << std::nan("") << std::nan("") << 20 << 0.5 << 2 << 0;
    }
    void scale()
    {
        QFETCH(int, height);
        QFETCH(double, maxValue);
        QFETCH(double, minValue);
        const TGridGraph::Scale scale = TGridGraph::computeScale(height, maxValue, minValue);
        QTEST(scale.Ticks, "ticks");
        QTEST(scale.Step, "step");
        QTEST(scale.PositiveTicks, "positive");
        QTEST(scale.NegativeTicks, "negative");
        // YScale is pixels per value unit: height over all ticks over the step, for the first row
        // 150 / 8 / 1 = 18.75; the exact compare expects this same formula.
        QCOMPARE(scale.YScale, double(height) / (scale.PositiveTicks + scale.NegativeTicks) / scale.Step);
    }

    void stringToColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("color");
        // Names match regardless of case, as the next two rows show.
        QTest::newRow("name") << "silver" << 0xC0C0C0u;
        QTest::newRow("name in capitals") << "SILVER" << 0xC0C0C0u;
        QTest::newRow("name in mixed case") << "SiLvEr" << 0xC0C0C0u;
        QTest::newRow("purple") << "purple" << 0x800080u;
        QTest::newRow("two-word name") << "MoneyGreen" << 0xC0DCC0u;
        // An unknown name gives 0xFFFFFF rather than an error; so does empty text.
        QTest::newRow("unknown name") << "chartreuse" << 0xFFFFFFu;
        QTest::newRow("empty") << "" << 0xFFFFFFu;
        // Pairs read blue, green, red.
        QTest::newRow("# last pair is red") << "#0000FF" << 0x0000FFu;
        // ChartColor keeps the first pair in the low byte, the order colorAt in chartpixels.h
        // reads pixels in.
        QTest::newRow("# first pair is blue") << "#FF0000" << 0xFF0000u;
        QTest::newRow("# small letters") << "#a0b1c2" << 0xA0B1C2u;
        // Only five digits after the hash, so the text is looked up as a name, found in no list,
        // and gives 0xFFFFFF.
        QTest::newRow("# too short is a name") << "#00FF0" << 0xFFFFFFu;
    }
    void stringToColor()
    {
        QFETCH(QString, text);
        QFETCH(uint, color);
        QCOMPARE(TChart::StringToColor(text), ChartColor(color));
    }

    void stringToColorRefusesBadPairs_data()
    {
        QTest::addColumn<QString>("text");
        // Text of the right length that starts with a hash but has a pair that is not two hex
        // digits throws ChartConvertError instead of falling back to white.
        QTest::newRow("letters") << "#GG0000";
        QTest::newRow("blank") << "#00 000";
        QTest::newRow("sign") << "#0000+F";
        // Digits outside ASCII are refused too, though Unicode counts them as digits.
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("#00\u0661\u0662FF");
    }
    void stringToColorRefusesBadPairs()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(ChartConvertError, TChart::StringToColor(text));
    }

    // ColorToString writes the hash and six upper-case digits in the order StringToColor reads
    // them, so each colour in the loop comes back unchanged.
    void colorToStringReadsBack()
    {
        QCOMPARE(TChart::ColorToString(0x0000FF), QStringLiteral("#0000FF"));
        for (ChartColor color : {0x000000u, 0xFFFFFFu, 0xE49029u, 0x0A0B0Cu, 0xC0DCC0u})
            QCOMPARE(TChart::StringToColor(TChart::ColorToString(color)), color);
    }

    // Up to 51 pixels along the gradient gives one band per pixel; longer extents are expected to
    // give 51 bands, 50 steps; one pixel or less gives none.
    void gradientBands_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("extent"); // height or width of the rectangle
        QTest::addColumn<int>("bands");
        QTest::newRow("vertical, small") << true << 12 << 12;
        QTest::newRow("vertical, 51 rows") << true << 51 << 51;
        QTest::newRow("vertical, tall: 50 steps") << true << 400 << 51;
        QTest::newRow("vertical, 1 px: no fill") << true << 1 << 0;
        QTest::newRow("vertical, empty") << true << 0 << 0;
        QTest::newRow("vertical, upside down") << true << -5 << 0;
        QTest::newRow("horizontal, small") << false << 12 << 12;
        QTest::newRow("horizontal, wide: 50 steps") << false << 400 << 51;
        QTest::newRow("horizontal, 1 px: no fill") << false << 1 << 0;
    }
    void gradientBands()
    {
        QFETCH(bool, vertical);
        QFETCH(int, extent);
        QFETCH(int, bands);
        const ChartColor from = 0xE49029;
        const ChartColor to = 0xFFFFFF;
        // The far edge is start plus extent, so a negative extent puts bottom above top.
        const ChartRect rect = vertical ? ChartRect{10, 20, 30, 20 + extent} : ChartRect{10, 20, 10 + extent, 40};
        const QList<ChartDraw::GradientBand> result =
            vertical ? ChartDraw::verticalGradient(rect, from, to) : ChartDraw::horizontalGradient(rect, from, to);
        QCOMPARE(result.size(), bands);
        if (bands == 0)
            return;
        QCOMPARE(result.first().color, from);
        QCOMPARE(result.last().color, to);
        // The bands follow each other without gaps from the first row or column.
        int edge = vertical ? rect.top : rect.left;
        for (const ChartDraw::GradientBand &band : result) {
            QCOMPARE(vertical ? band.rect.top : band.rect.left, edge);
            edge = vertical ? band.rect.bottom : band.rect.right;
            // Only vertical bands are held one pixel short of the rectangle's bottom.
            if (vertical)
                QVERIFY(band.rect.bottom <= rect.bottom - 1);
        }
    }

    void setValues()
    {
        TChartPart part;
        // Numbers, numeric text (spaces trimmed) and a 64-bit integer are kept; the bool, the null
        // QVariant and the point are expected to be skipped without an error.
        part.SetValues({1, 2.5, QStringLiteral("3"), QByteArray(" -4.5 "), true, QVariant(), QPointF(1, 1),
                        qint64(1) << 40});
        QCOMPARE(part.Values, (QList<double>{1, 2.5, 3, -4.5, double(qint64(1) << 40)}));
        // 1 + 2.5 + 3 - 4.5 = 2, plus 2 to the 40th.
        QCOMPARE(part.Sum, 2.0 + double(qint64(1) << 40));
        QCOMPARE(part.MaxValue, double(qint64(1) << 40));
        QCOMPARE(part.MinValue, -4.5);
        // ValueHigh is the last index: 4 for five kept values, -1 for none.
        QCOMPARE(part.ValueHigh(), 4);

        part.SetValues({});
        QVERIFY(part.Values.isEmpty());
        QCOMPARE(part.Sum, 0.0);
        // An empty list leaves the extremes at ±1.7e308, the sentinels scale_data feeds to
        // computeScale.
        QCOMPARE(part.MaxValue, -1.7e308);
        QCOMPARE(part.MinValue, 1.7e308);
        QCOMPARE(part.ValueHigh(), -1);
    }

    void setValuesRefusesText()
    {
        TChartPart part;
        part.SetValues({1, 2});
        // Text that does not read as a number throws, and the earlier Values and Sum must stay as
        // they were.
        QVERIFY_THROWS_EXCEPTION(ChartConvertError, part.SetValues({3, QStringLiteral("three")}));
        // The values the caller had stay whole.
        QCOMPARE(part.Values, (QList<double>{1, 2}));
        QCOMPARE(part.Sum, 3.0);
    }

    void setLabels()
    {
        TChartPart part;
        part.Labels = QStringList{QStringLiteral("first")};
        // New labels are appended after the existing one; whole numbers print without a fraction,
        // 1/3 to 15 significant digits, 1e20 in exponent form; the bool and the null QVariant add
        // nothing.
        part.SetLabels({7, qint64(1234567890123), 2.5, 0.1, 1.0 / 3, 1e20, QStringLiteral("x"),
                        QByteArray("y"), true, QVariant()});
        QCOMPARE(part.Labels, (QStringList{"first", "7", "1234567890123", "2.5", "0.1", "0.333333333333333",
                                           "1e+20", "x", "y"}));
    }

    // The month chart: columns of plot width / 31, bars over the middle 70 %
    // of each, labels under the columns with those that would overlap dropped.
    void monthChart()
    {
        MonthChart month(days(31));
        const QImage image = month.chart.Render();
        QCOMPARE(image.size(), QSize(280, 202));
        // Render is expected to give a 24-bit picture, so colorAt's three bytes cover every pixel
        // value.
        QCOMPARE(image.format(), QImage::Format_RGB888);

        // Frame, then the area inside margins 40, 5, 10 and 20.
        const ChartRect plot = month.bars->PlotRect;
        QCOMPARE(plot, (ChartRect{41, 6, 266, 178}));
        // Integer division keeps columns whole pixels, 7 here, and XStep must equal that whole
        // number.
        const int column = plot.width() / 31;
        QCOMPARE(month.bars->XStep, double(column));

        // With 7 px columns the bar starts 1 px in and is 5 px wide, its outline at left and left
        // + width.
        const int offset = qRound(0.15 * column);
        const int width = qRound(0.7 * column);
        for (int i = 0; i < 31; ++i) {
            const int left = plot.left + i * column + offset;
            const int top = month.bars->placement(i, i + 1).y();
            // Checks halfway between the bar's top, at value i + 1, and the zero line.
            const int y = (top + month.bars->ZeroY) / 2;
            QCOMPARE(colorAt(image, left, y), 0x000000u);
            QCOMPARE(colorAt(image, left + width, y), 0x000000u);
            // Left of the first bar lies the axis, which is also black.
            if (i > 0) // the first bar stands beside the axis
                QVERIFY(colorAt(image, left - 1, y) != 0x000000u);
            QVERIFY(colorAt(image, left + width + 1, y) != 0x000000u);
            // The top of the fill starts in the series colour.
            QVERIFY(near(colorAt(image, left + 2, top + 1), 0xE49029, 12));
        }

        // The first label sits under the first column; the second would
        // overlap it and is dropped, unless overlaps are allowed.
        const int labelTop = plot.bottom + 2;
        // Looks for ink in a strip 3 px wide and 10 high under the middle of column i, starting 2
        // px below the plot.
        auto labelInk = [&](const QImage &picture, int i) {
            const int centre = plot.left + i * column + column / 2;
            return hasInk(picture, QRect(centre - 1, labelTop, 3, 10));
        };
        QVERIFY(labelInk(image, 0));
        QVERIFY(!labelInk(image, 1));
        QVERIFY(labelInk(image, 2));
        // With overlaps allowed, the label dropped before must show after a new render.
        month.bars->SkipOverlaps = false;
        QVERIFY(labelInk(month.chart.Render(), 1));
    }

    void frameShadowAndTiming()
    {
        MonthChart month(days(31));
        month.chart.ShowTiming = true;
        const QImage image = month.chart.Render();
        // Frame at the top-left corner and at x 276 and y 198, then a 0xC0C0C0 shadow 2 px outside
        // it that starts 2 px down and 2 px in, leaving white corners.
        QCOMPARE(colorAt(image, 0, 0), 0x000000u);
        QCOMPARE(colorAt(image, 276, 100), 0x000000u);     // frame, right
        QCOMPARE(colorAt(image, 100, 198), 0x000000u);     // frame, bottom
        QCOMPARE(colorAt(image, 278, 100), 0xC0C0C0u);     // shadow strip
        QCOMPARE(colorAt(image, 278, 1), 0xFFFFFFu);       // the strip starts 2 px down
        QCOMPARE(colorAt(image, 1, 200), 0xFFFFFFu);       // and 2 px in
        QCOMPARE(colorAt(image, 270, 100), 0xF0F0F0u);     // plot colour in the margin
        // The timing text sits bottom-left inside the frame; it shows only while ShowTiming is
        // set.
        const QRect timing(3, 186, 25, 12);
        QVERIFY(hasInk(image, timing));
        month.chart.ShowTiming = false;
        QVERIFY(!hasInk(month.chart.Render(), timing));
    }

    void valueAxis()
    {
        // Values up to 7 on a plot of 150 px: ticks 0 to 8, labels on the even ones.
        TChart chart;
        chart.ShowTiming = false;
        // Sized so the plot is exactly 150 px high, as the next check confirms; values 0 to 7 then
        // match the first scale row: 8 ticks of 18.75 px.
        chart.Height = 150 + 40 + 1 + 4;
        TBarGraph *bars = chart.AddBarGraph();
        bars->SetValues(days(8, 0));
        const QImage image = chart.Render();
        QCOMPARE(bars->PlotRect.height(), 150);
        const double tick = 150 / 8.0;
        const int left = bars->PlotRect.left;
        for (int i = 1; i <= 8; ++i) {
            // Rounded the same way the tick rows are expected to be placed.
            const int y = int(std::nearbyint(bars->ZeroY - i * tick));
            // Odd ticks are 5 px long (black at left + 4, not left + 5) and carry no label; even
            // ones are 10 px and have a label left of the axis.
            QCOMPARE(colorAt(image, left + (i % 2 ? 4 : 9), y), 0x000000u);    // tick
            QCOMPARE(colorAt(image, left + (i % 2 ? 5 : 10), y) == 0x000000u, false);
            QCOMPARE(hasInk(image, QRect(left - 12, y - 3, 6, 6)), i % 2 == 0);   // label
        }
        // The grid: dotted on odd ticks, solid on even ones.
        const int odd = int(std::nearbyint(bars->ZeroY - tick));
        const int even = int(std::nearbyint(bars->ZeroY - 2 * tick));
        int oddGrid = 0;
        int evenGrid = 0;
        // Starts 12 px right of the axis, past every tick, so only grid pixels are counted along
        // 30 px.
        for (int x = left + 12; x < left + 42; ++x) {
            oddGrid += colorAt(image, x, odd) == 0xE0E0E0u;
            evenGrid += colorAt(image, x, even) == 0xE0E0E0u;
        }
        QVERIFY(oddGrid > 5 && oddGrid < 25);
        QCOMPARE(evenGrid, 30);
    }

    void fillStyles()
    {
        TChart chart;
        chart.ShowTiming = false;
        TBarGraph *bars = chart.AddBarGraph();
        bars->SetValues({100, -60, 0.5});
        // This render is only for YScale: the third value below is chosen from it.
        chart.Render();
        // The third bar two pixels high: one row of fill inside its outline.
        bars->SetValues({100, -60, 2 / bars->YScale});
        QImage image = chart.Render();
        // Column start plus the gap gives the bar's left outline; 2 px further lies inside the
        // fill.
        const int x = bars->placement(0, 0).x() + qRound(bars->Gap * bars->XStep) + 2;
        const int xNegative = bars->placement(1, 0).x() + qRound(bars->Gap * bars->XStep) + 2;
        const int top = bars->placement(0, 100).y();
        const int zero = bars->ZeroY;
        const int bottom = bars->placement(1, -60).y();
        // Vertical gradient: series colour at the far end, white near zero.
        QVERIFY(near(colorAt(image, x, top + 1), 0xE49029, 8));
        QVERIFY(near(colorAt(image, x, zero - 2), 0xFFFFFF, 8));
        QVERIFY(near(colorAt(image, xNegative, bottom - 2), 0xE49029, 12));
        QVERIFY(near(colorAt(image, xNegative, zero + 2), 0xFFFFFF, 8));
        // A bar of one pixel of fill gets its outline only.
        const int xSmall = bars->placement(2, 0).x() + qRound(bars->Gap * bars->XStep) + 2;
        const int smallTop = bars->placement(2, bars->Values[2]).y();
        QCOMPARE(zero - smallTop, 2);
        QCOMPARE(colorAt(image, xSmall, smallTop), 0x000000u);
        // Two pixels of height leave one row inside the outline, and a one-pixel gradient has no
        // bands (see gradientBands), so that row stays white.
        QCOMPARE(colorAt(image, xSmall, zero - 1), 0xFFFFFFu);

        bars->FillStyle = TBarGraph::SolidFill;
        image = chart.Render();
        QCOMPARE(colorAt(image, x, zero - 2), 0xE49029u);
        // Solid fill does fill the one-row bar.
        QCOMPARE(colorAt(image, xSmall, zero - 1), 0xE49029u);

        bars->FillStyle = TBarGraph::HorizontalGradient;
        bars->GradientFrom = 0x0000FF;
        image = chart.Render();
        // With a horizontal gradient the left edge is near GradientFrom and differs clearly from
        // 11 px to its right.
        QVERIFY(near(colorAt(image, x - 1, zero - 20), 0x0000FF, 40));
        QVERIFY(!near(colorAt(image, x - 1, zero - 20), colorAt(image, x + 10, zero - 20), 20));
    }

    void negativeValuesDrawTheZeroLine()
    {
        TChart chart;
        chart.ShowTiming = false;
        TBarGraph *bars = chart.AddBarGraph();
        bars->SetValues({5, -3});
        const QImage image = chart.Render();
        // A negative value lifts the zero line more than 10 px above the plot's bottom, where it
        // is drawn in black.
        QVERIFY(bars->ZeroY < bars->PlotRect.bottom - 10);
        const int x = bars->PlotRect.right - 3;
        QCOMPARE(colorAt(image, x, bars->ZeroY), 0x000000u);
    }

    // A vertical title reads upwards from the plot's top, just left of the
    // plot, and stays inside the picture however long it is.
    void verticalTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("unit") << "MB";
        QTest::newRow("long") << "Megabytes downloaded per day";
    }
    void verticalTitle()
    {
        QFETCH(QString, title);
        TChart chart;
        chart.ShowTiming = false;
        TBarGraph *bars = chart.AddBarGraph();
        bars->SetValues({1, 2});
        // The plot rectangle of a default chart with no titles, checked after the first render.
        const ChartRect area{21, 21, 476, 276};
        chart.Render();
        QCOMPARE(bars->PlotRect, area);
        bars->YTitle = title;
        const QImage image = chart.Render();
        // The plot moves right by the title's height plus YTitleGap; what is left is the text
        // height, expected from 8 to 20 px.
        const int height = bars->PlotRect.left - bars->YTitleGap - area.left;
        QVERIFY(height > 8 && height < 20);
        // The title's ink starts in the top 15 rows, just left of where the plot began.
        QVERIFY(hasInk(image, QRect(area.left - height, area.top, height, 15)));
        // Even the long title must add no ink further left or above the plot's top, so it is
        // expected to be cut or fitted inside the picture.
        QVERIFY(!hasInk(image, QRect(2, 2, area.left - height - 3, 290)));
        QVERIFY(!hasInk(image, QRect(2, 2, area.left, area.top - 3)));
    }

    // Turned labels of a bar graph end under the middle of their column.
    void turnedLabels()
    {
        TChart chart;
        chart.ShowTiming = false;
        // Extra bottom margin leaves room for labels turned 45 degrees.
        chart.MarginBottom = 60;
        TBarGraph *bars = chart.AddBarGraph();
        bars->LabelAngle = 45;
        bars->SetValues({1, 1});
        const QImage image = chart.Render();
        const ChartRect plot = bars->PlotRect;
        const int column = int(bars->XStep);
        const int below = plot.bottom + 1;
        for (int i = 0; i < 2; ++i) {
            const int middle = plot.left + i * column + column / 2;
            // The box reaches 15 px left and 10 px right of each column's middle and 30 px down.
            QVERIFY(hasInk(image, QRect(middle - 15, below, 25, 30)));
        }
    }

    void legend()
    {
        TChart chart;
        chart.ShowTiming = false;
        TBarGraph *bars = chart.AddBarGraph();
        // The legend is expected in this area only once the part has a LegendLabel.
        const QRect legendArea(300, 38, 200 - 20 - 20, 30);
        QVERIFY(!hasInk(chart.Render(), legendArea)); // no label, no legend
        bars->LegendLabel = QStringLiteral("Downloads");
        const QImage image = chart.Render();
        QVERIFY(hasInk(image, legendArea));
        bool marker = false;
        for (int y = legendArea.top(); y <= legendArea.bottom(); ++y) {
            for (int x = legendArea.left(); x <= legendArea.right(); ++x)
                marker = marker || colorAt(image, x, y) == bars->SeriesColor;
        }
        QVERIFY(marker);
        // Nothing right of the plot's right edge less the gap, but the shadow.
        QVERIFY(!hasInk(image, QRect(bars->PlotRect.right - 19, 38, 19, 30)));
    }

    void legendWithoutColors()
    {
        // An empty colour list draws its markers in the part's own colour.
        TBarGraph part;
        part.SeriesColor = 0x00FF00;
        TLegends legend;
        legend.SetLabels({QStringLiteral("one"), QStringLiteral("two")});
        legend.SetColors({});
        QImage image(200, 100, QImage::Format_RGB888);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            legend.Draw(painter, 10, part, 190);
        }
        int green = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x)
                green += colorAt(image, x, y) == 0x00FF00u;
        }
        // Two labels give two markers, each expected to have at least 8 pixels of the part's
        // colour, since the colour list is empty.
        QVERIFY(green >= 2 * 8);
    }

    // Settings or data a caller got wrong still give a picture.
    void oddInputDraws()
    {
        TChart chart;
        TBarGraph *bars = chart.AddBarGraph();
        // NaN, infinity and extreme values, a label interval of 0 and every optional decoration
        // must still give a picture.
        bars->SetValues({std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 1e300, 0});
        bars->LabelInterval = 0;
        bars->SkipOverlaps = false;
        bars->LabelAngle = 45;
        bars->Sides = true;
        bars->Depth = 3;
        bars->XTitle = QStringLiteral("Day");
        bars->YTitle = QStringLiteral("MB");
        bars->Title = QStringLiteral("Title");
        QVERIFY(!chart.Render().isNull());

        // Margins wider than the picture still render.
        chart.MarginLeft = 400;
        chart.MarginRight = 400;
        QVERIFY(!chart.Render().isNull());

        chart.Width = 0;
        // Only a width of 0 gives a null image.
        QVERIFY(chart.Render().isNull());
    }
};

// QTEST_MAIN supplies main and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestChart)
#include "tst_chart.moc"
