/*
 * Checks files, folders and addresses, then hands each to the backend in use, which by default
 * runs xdg-open or falls back to QDesktopServices. A missing or refused target is reported through
 * failed and the function returns false before anything is started. Once handed over, a failure
 * may still be reported later from the process's signals. backend() prefers the installed pointer
 * over its static XdgBackend.
 */
#include "platform/desktopopener.h"

#include "base/filesafety.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace DesktopOpener {

namespace {

Backend *installed = nullptr;

// An empty Failed is allowed: the report is then skipped.
void report(const Failed &failed, Failure failure)
{
    if (failed)
        failed(failure);
}

} // namespace

Backend::~Backend() = default;

void XdgBackend::open(const QUrl &target, const Failed &failed)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without xdg-open on PATH, a false result from QDesktopServices is the only sign of failure
    // and is reported at once.
    if (xdgOpen.isEmpty()) {
        if (!QDesktopServices::openUrl(target))
            report(failed, Failure::NoProgram);
        return;
    }
    // Not detached: its exit code says whether it found a program. It is
    // left running when the program ends, like the program it started.
    auto *process = new QProcess;
    process->setProgram(xdgOpen);
    // A local file goes as a plain path and anything else fully encoded, always as the one
    // argument.
    process->setArguments({target.isLocalFile() ? target.toLocalFile() : target.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The timer is shared with the finished handler, which checks how long xdg-open ran: a
    // non-zero exit after 200 ms reports NoProgram, while the same exit after 8000 ms reports
    // nothing.
    auto started = std::make_shared<QElapsedTimer>();
    QObject::connect(process, &QProcess::finished, process, [process, started, failed](int code, QProcess::ExitStatus status) {
        if ((status != QProcess::NormalExit || code != 0) && started->elapsed() < FailureWindowMs)
            report(failed, Failure::NoProgram);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        // Only a failed start is reported here; other errors are not.
        if (error == QProcess::FailedToStart) {
            report(failed, Failure::NoProgram);
            process->deleteLater();
        }
    });
    started->start();
    process->start();
}

Backend &backend()
{
    static XdgBackend system;
    return installed ? *installed : system;
}

void setBackend(Backend *backend)
{
    installed = backend;
}

bool openFile(const QString &path, const Failed &failed)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        report(failed, Failure::Missing);
        return false;
    }
    // The check runs on the absolute path, the same path the backend is given.
    if (FileSafety::isExecutableOrScript(info.absoluteFilePath())) {
        report(failed, Failure::Refused);
        return false;
    }
    backend().open(QUrl::fromLocalFile(info.absoluteFilePath()), failed);
    return true;
}

bool openFolder(const QString &path, const Failed &failed)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir()) {
        report(failed, Failure::Missing);
        return false;
    }
    backend().open(QUrl::fromLocalFile(info.absoluteFilePath()), failed);
    return true;
}

bool openAddress(const QUrl &address, const Failed &failed)
{
    const QString scheme = address.scheme().toLower();
    const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"))
                     && !address.host().isEmpty();
    const bool mail = scheme == QLatin1String("mailto") && !address.path().isEmpty();
    if (!address.isValid() || !(web || mail)) {
        report(failed, Failure::Refused);
        return false;
    }
    backend().open(address, failed);
    return true;
}

} // namespace DesktopOpener
