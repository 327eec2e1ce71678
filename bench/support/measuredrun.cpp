/*
 * Runs a program in a forked child, with stdin and stdout sent to /dev/null and stderr into a
 * temporary file, and polls wait4 every two milliseconds until the child ends, a done callback
 * holds, or the time-out passes. The result is a MeasuredRun with wall time, the kernel's user and
 * system time, the peak resident size and, on failure, the end of stderr. The other functions are
 * small helpers for benchmark programs: a median, a file count and a line printed at once.
 */
#include "measuredrun.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

// Turns a timeval into seconds, e.g. 2 s and 500000 µs give 2.5.
double secondsOf(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

} // namespace

// Uses an empty environment list, so the child inherits this process's variables, and no done
// callback, so the run lasts as long as the process.
MeasuredRun runMeasured(const QString &program, const QStringList &arguments, const QString &workingFolder,
                        int timeoutSeconds)
{
    RunOptions options;
    options.workingFolder = workingFolder;
    options.timeoutSeconds = timeoutSeconds;
    return runMeasured(program, arguments, options);
}

MeasuredRun runMeasured(const QString &program, const QStringList &arguments, const RunOptions &options)
{
    MeasuredRun run;
    QTemporaryFile errors;
    if (!errors.open()) {
        run.errorText = QStringLiteral("no temporary file for the error output");
        return run;
    }
    // Everything the child needs is prepared before the fork.
    std::vector<QByteArray> texts;
    // The argv pointers are taken in a second loop, after texts is complete; they point into those
    // byte arrays, which must live until the exec.
    texts.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> variables;
    for (const QString &variable : options.environment)
        variables.push_back(variable.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    // With an empty list the child keeps this process's environment through execvp; otherwise
    // execvpe gives it exactly the listed variables.
    const bool ownEnvironment = !options.environment.isEmpty();
    const QByteArray folder = QFile::encodeName(options.workingFolder);
    // The temporary file's descriptor is inherited across the fork and becomes the child's stderr.
    const int errorFd = errors.handle();

    QElapsedTimer clock;
    clock.start();
    const pid_t pid = ::fork();
    if (pid < 0) {
        run.errorText = QStringLiteral("fork failed");
        return run;
    }
    if (pid == 0) {
        // Only the child runs this block. It exits with 126 when it cannot enter the working
        // folder and with 127 when exec fails; the parent later turns 127 into "cannot run".
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(errorFd, STDERR_FILENO);
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
            ::_exit(126);
        if (ownEnvironment)
            ::execvpe(argv[0], argv.data(), envp.data());
        else
            ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    run.started = true;
    int status = 0;
    rusage usage{};
    bool ended = false;
    bool done = false;
    const qint64 limit = qint64(options.timeoutSeconds) * 1000;
    while (!ended) {
        // WNOHANG lets the loop check the done callback and the time-out between polls. When the
        // child is reaped, usage holds its resource counts.
        const pid_t waited = ::wait4(pid, &status, WNOHANG, &usage);
        if (waited == pid) {
            ended = true;
            break;
        }
        // EINTR just polls again. Any other wait4 error leaves the loop with ended false, so
        // exitCode stays -1.
        if (waited < 0 && errno != EINTR)
            break;
        if (options.done && options.done()) {
            done = true;
            break;
        }
        // On time-out the child is killed and reaped. The result has started true and exitCode -1,
        // so ok() is false.
        if (clock.elapsed() > limit) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            run.errorText = QStringLiteral("stopped after %1 s").arg(options.timeoutSeconds);
            run.seconds = double(clock.nsecsElapsed()) / 1e9;
            return run;
        }
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
    // The wall time is taken before any SIGTERM, so the shutdown is left out of seconds but
    // counted in the processor times and peak memory.
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    if (done) {
        // The work is done: the program leaves as at a log-out, which must
        // go cleanly too.
        ::kill(pid, SIGTERM);
        QElapsedTimer leaving;
        leaving.start();
        // The child gets up to 60 s to leave. After that it is killed, and status -1 keeps any
        // exit code from being recorded.
        while (::wait4(pid, &status, WNOHANG, &usage) != pid) {
            if (leaving.elapsed() > 60000) {
                ::kill(pid, SIGKILL);
                ::wait4(pid, &status, 0, &usage);
                status = -1;
                break;
            }
            const timespec pause{0, 2'000'000};
            ::nanosleep(&pause, nullptr);
        }
        ended = true;
    } else if (ended && options.done) {
        errors.seek(0);
        run.errorText = QStringLiteral("ended before its work was done: ") +
                        QString::fromLocal8Bit(errors.readAll().right(400)).trimmed();
        return run;
    }
    // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MiB.
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.userSeconds = secondsOf(usage.ru_utime);
    run.systemSeconds = secondsOf(usage.ru_stime);
    // A child ended by a signal keeps exitCode -1.
    if (ended && status != -1 && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    if (run.exitCode != 0) {
        errors.seek(0);
        const QByteArray text = errors.readAll();
        run.errorText = QString::fromLocal8Bit(text.right(400)).trimmed();
        if (run.exitCode == 127)
            run.errorText = QStringLiteral("cannot run ") + program;
        else if (done && run.errorText.isEmpty())
            run.errorText = QStringLiteral("did not end cleanly once its work was done");
    }
    return run;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count averages the two middle values: {7,1,5,3} sorts to {1,3,5,7} and gives (3+5)/2
    // = 4. The copy taken by value is sorted, not the caller's vector.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int countFiles(const QString &folder)
{
    int count = 0;
    // Hidden files count as well, directories do not.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    // The flush shows the line at once even when stdout is a pipe.
    std::fflush(stdout);
}
