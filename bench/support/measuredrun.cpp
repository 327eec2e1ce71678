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

MeasuredRun runMeasured(const QString &program, const QStringList &arguments, const QString &workingFolder,
                        int timeoutSeconds)
{
    MeasuredRun run;
    QTemporaryFile errors;
    if (!errors.open()) {
        run.errorText = QStringLiteral("no temporary file for the error output");
        return run;
    }
    // Everything the child needs is prepared before the fork.
    std::vector<QByteArray> texts;
    texts.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(workingFolder);
    const int errorFd = errors.handle();

    QElapsedTimer clock;
    clock.start();
    const pid_t pid = ::fork();
    if (pid < 0) {
        run.errorText = QStringLiteral("fork failed");
        return run;
    }
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(errorFd, STDERR_FILENO);
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
            ::_exit(126);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    run.started = true;
    int status = 0;
    rusage usage{};
    bool ended = false;
    while (!ended) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            ended = true;
            break;
        }
        if (done < 0 && errno != EINTR)
            break;
        if (clock.elapsed() > qint64(timeoutSeconds) * 1000) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            run.errorText = QStringLiteral("stopped after %1 s").arg(timeoutSeconds);
            run.seconds = double(clock.nsecsElapsed()) / 1e9;
            return run;
        }
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    if (ended && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    if (run.exitCode != 0) {
        errors.seek(0);
        const QByteArray text = errors.readAll();
        run.errorText = QString::fromLocal8Bit(text.right(400)).trimmed();
        if (run.exitCode == 127)
            run.errorText = QStringLiteral("cannot run ") + program;
    }
    return run;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int countFiles(const QString &folder)
{
    int count = 0;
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
    std::fflush(stdout);
}
