#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// What one run of a program cost: wall time and the peak resident size of
// that process alone, as the kernel counted it when it ended.
struct MeasuredRun
{
    bool started = false;
    int exitCode = -1;       // -1 when it did not end by itself
    double seconds = 0;
    double peakMiB = 0;
    QString errorText;       // the end of what it wrote on stderr

    bool ok() const { return started && exitCode == 0; }
};

// Runs program with arguments in workingFolder (or the current one), its
// output thrown away, killed after timeoutSeconds.
MeasuredRun runMeasured(const QString &program, const QStringList &arguments,
                        const QString &workingFolder = QString(), int timeoutSeconds = 1800);

// The median of the figures; 0 for none.
double median(std::vector<double> values);

// Regular files below folder.
int countFiles(const QString &folder);

// Prints a line at once.
void say(const QString &line);
