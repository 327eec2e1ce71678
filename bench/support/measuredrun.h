#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// What one run of a program cost: wall time, the processor time and the
// peak resident size of that process alone, as the kernel counted them when
// it ended.
struct MeasuredRun
{
    bool started = false;
    int exitCode = -1;       // -1 when it did not end by itself
    double seconds = 0;
    double peakMiB = 0;
    double userSeconds = 0;
    double systemSeconds = 0;
    QString errorText;       // the end of what it wrote on stderr

    bool ok() const { return started && exitCode == 0; }
};

// How a measured run is made, and when its work counts as done.
struct RunOptions
{
    QString workingFolder;   // empty: the current one
    QStringList environment; // "NAME=value" for every variable; empty: this process's
    int timeoutSeconds = 1800;
    // For a program that stays up after its work (the program a person
    // runs): looked at every two milliseconds while the process runs. Once
    // it holds, the time is taken, and the process is asked to end
    // (SIGTERM) and waited for; its peak memory and processor time are then
    // those of its whole life. The run fails when the process ends first.
    // Without it, the run lasts as long as the process.
    std::function<bool()> done;
};

// Runs program with arguments, its output thrown away, killed after the
// time-out.
MeasuredRun runMeasured(const QString &program, const QStringList &arguments, const RunOptions &options);
MeasuredRun runMeasured(const QString &program, const QStringList &arguments,
                        const QString &workingFolder = QString(), int timeoutSeconds = 1800);

// The median of the figures; 0 for none.
double median(std::vector<double> values);

// Regular files below folder.
int countFiles(const QString &folder);

// Prints a line at once.
void say(const QString &line);
