/*
 * Drives a private copy of the built program for benchmarks. The constructor checks the binary and
 * installs the HTTP plug-in and the languages into the copy. prepare empties the copy's home,
 * keeping those two folders, and writes fresh options. run starts the binary there with the copy's
 * environment through runMeasured, and warmUp makes one start outside the measurements.
 * LineCounter reads a log bit by bit and counts a text in complete lines.
 */
#include "support/programrun.h"

#include "testpaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

ProgramRun::ProgramRun(const QByteArray &display) : m_copy(display)
{
    // The && stops early, so nothing is installed when the binary is not executable.
    m_installed = QFileInfo(QStringLiteral(SIVANO_BIN_DIR "/sivano")).isExecutable()
                  && m_copy.installPlugin(QStringLiteral("HttpProtocol.so"))
                  && m_copy.copyFromBuild(QStringLiteral("Languages"));
}

bool ProgramRun::installed() const
{
    return m_installed;
}

bool ProgramRun::prepare(const QString &elements, QString *error)
{
    // What the last run left (its settings, lists, log, downloads) goes.
    QDirIterator it(m_copy.home(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.fileName() == QLatin1String("Plugins") || entry.fileName() == QLatin1String("Languages"))
            continue;
        // A link to a folder is removed as a link, not followed, so nothing outside the home is
        // deleted.
        if (entry.isDir() && !entry.isSymLink() ? !QDir(entry.filePath()).removeRecursively()
                                                : !QFile::remove(entry.filePath())) {
            *error = QStringLiteral("cannot remove ") + entry.filePath();
            return false;
        }
    }
    if (!QDir().mkpath(downloads())) {
        *error = QStringLiteral("cannot make ") + downloads();
        return false;
    }
    // Detail lines are turned off unless elements set DetailLog themselves, so the element never
    // appears twice.
    const QString log = elements.contains(QLatin1String("<DetailLog>")) ? QString() : QStringLiteral("<DetailLog>0</DetailLog>");
    if (!m_copy.writeOptions(log + elements)) {
        *error = QStringLiteral("cannot write Options.xml");
        return false;
    }
    return true;
}

MeasuredRun ProgramRun::run(const std::function<bool()> &done, int timeoutSeconds, const QStringList &arguments) const
{
    RunOptions options;
    options.workingFolder = m_copy.home();
    options.environment = m_copy.environment().toStringList();
    options.timeoutSeconds = timeoutSeconds;
    options.done = done;
    return runMeasured(QStringLiteral(SIVANO_BIN_DIR "/sivano"), arguments, options);
}

bool ProgramRun::warmUp(QString *error)
{
    if (!prepare(QString(), error))
        return false;
    // The start counts as done once send on the copy returns true; it may take up to 120 s.
    const MeasuredRun first = run([this] { return m_copy.send(0, 0, nullptr, 100); }, 120);
    if (!first.ok())
        *error = QStringLiteral("the first start failed: ") + first.errorText;
    return first.ok();
}

int LineCounter::count()
{
    // A file that is not there yet gives the count so far, and opening is tried again on the next
    // call.
    if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
        return m_count;
    const QByteArray more = m_file.readAll();
    if (more.isEmpty())
        return m_count;
    QByteArray text = m_partial + more;
    // Only complete lines are searched. Text after the last newline is kept and put in front of
    // the next read: "ab\ncd" searches "ab\n" and keeps "cd".
    const qsizetype end = text.lastIndexOf('\n') + 1;
    m_partial = text.mid(end);
    text.truncate(end);
    // Each occurrence counts, not each line, and a search resumes after the end of the last match.
    for (qsizetype at = text.indexOf(m_text); at >= 0; at = text.indexOf(m_text, at + m_text.size()))
        ++m_count;
    return m_count;
}
