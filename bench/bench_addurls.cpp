// The add-URLs dialog with 10,000 addresses over 40 extensions: filling the
// list, then "Check All" and "Invert Selection". Runs offscreen.
#include "base/commatext.h"
#include "ui/forms/addurls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

namespace {

// Each address gets one of these extensions in turn, so the 10,000 addresses spread evenly, 250
// over each of the 40.
constexpr int AddressCount = 10000;
constexpr int ExtensionCount = 40;

// Elapsed time in milliseconds with fractions, e.g. 2,500,000 ns gives 2.5.
double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList list{QStringLiteral("http://page.test/index.html")};
    for (int i = 0; i < AddressCount; ++i)
        list.append(QStringLiteral("http://files.test/dir%1/file%2.ext%3").arg(i % 97).arg(i).arg(i % ExtensionCount));
    const QString text = QLatin1Char('$') + CommaText::join(list);

    TfoAddUrls dialog;
    dialog.resize(800, 600);
    dialog.show();
    QElapsedTimer timer;
    timer.start();
    dialog.SetUrls(text);
    // Work the fill queued on the event loop is done here, so it counts in the figure.
    QApplication::processEvents();
    const double fill = ms(timer);

    // Untimed: unchecks everything so that Check All is measured from an all-unchecked list.
    dialog.NoneButtonClick();
    timer.restart();
    dialog.AllButtonClick();
    QApplication::processEvents();
    const double all = ms(timer);

    // Starts from the all-checked state Check All left.
    timer.restart();
    dialog.Invert1Click();
    QApplication::processEvents();
    const double invert = ms(timer);

    std::printf("add-URLs dialog, %d addresses over %d extensions\n", AddressCount, ExtensionCount);
    std::printf("  fill:             %8.1f ms (aim: under 1000)\n", fill);
    std::printf("  Check All:        %8.1f ms (aim: under 50)\n", all);
    std::printf("  Invert Selection: %8.1f ms (aim: under 50)\n", invert);
    return 0;
}
