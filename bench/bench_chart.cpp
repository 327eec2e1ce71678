// Cost of drawing a large chart, which the statistics window does on every
// resize: a 1600 x 900 picture with a year of bars (vertical gradients,
// labels that overlap dropped) and a combined graph of three stacked bar
// graphs over the same days. Usage: bench_chart [renders] [picture.png]
// (default 100 renders; the last picture is saved when a file is named)
#include "ui/controls/bargraph.h"
#include "ui/controls/chart.h"
#include "ui/controls/combinedgraph.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

QVariantList year(double scale, double phase)
{
    QVariantList values;
    for (int day = 0; day < 366; ++day)
        values << std::round(scale * (1.2 + std::sin(day / 20.0 + phase)));
    return values;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int renders = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;

    TChart chart;
    chart.Width = 1600;
    chart.Height = 900;
    TBarGraph *days = chart.AddBarGraph();
    days->Title = QStringLiteral("Mb/Day downloaded this year");
    days->SetValues(year(500, 0));
    QVariantList labels;
    for (int day = 1; day <= 366; ++day)
        labels << day;
    days->SetLabels(labels);

    TCombinedGraph *combined = chart.AddCombinedGraph();
    combined->Stacked = true;
    combined->TicksAtCentres = false;
    const ChartColor colors[] = {0xE49029, 0x29E490, 0x9029E4};
    for (int i = 0; i < 3; ++i) {
        TBarGraph *bars = chart.AddBarGraph();
        bars->SeriesColor = bars->GradientFrom = colors[i];
        bars->LegendLabel = QStringLiteral("Series %1").arg(i + 1);
        bars->SetValues(year(100 * (i + 1), i));
        combined->AddChart(bars);
    }
    // The two graphs share the picture: the days above, the stack below.
    days->Left = 50;
    days->Top = 20;
    days->Width = 1520;
    days->Height = 400;
    combined->Left = 50;
    combined->Top = 460;
    combined->Width = 1520;
    combined->Height = 400;

    QImage picture = chart.Render(); // fonts and caches warmed
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    for (int i = 0; i < renders; ++i)
        picture = chart.Render();
    const double ms = timer.nsecsElapsed() / 1e6;
    // Processor time beside the wall clock: on a busy machine the two differ.
    const double cpuMs = double(std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC;
    std::printf("%d renders of a %dx%d chart (366 bars, 3 x 366 stacked bars): %.1f ms, %.2f ms per render "
                "(processor time %.2f ms per render)\n",
                renders, chart.Width, chart.Height, ms, ms / renders, cpuMs / renders);
    if (argc > 2)
        picture.save(QString::fromLocal8Bit(argv[2]));
    return 0;
}
