/*
 * Builds and runs separate copies of the program for end-to-end tests. The constructor makes the
 * temporary home, runtime and configuration folders and fills the environment that each child
 * process takes. It then points the test's own process at the copy through useHere. The file
 * helpers seed or read files in the home folder, process and start launch children, and send,
 * addUrl and intercept talk to a running instance. Because useHere changes the test process's
 * environment, send, addUrl and intercept reach the copy whose useHere ran last. The destructor
 * kills any child still running and then removes the copy's shared blocks.
 */
#include "programcopy.h"

#include "pluginfixtures.h"
#include "siteproject.h"

#include "base/xmldocument.h"
#include "core/engine/project.h"
#include "core/engine/pweb.h"
#include "core/engine/startpoint.h"
#include "core/fosivano.h"
#include "platform/exchangeblock.h"
#include "platform/exchangeprefix.h"
#include "platform/instancechannel.h"
#include "platform/sharedblock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <atomic>

#include <unistd.h>
#include "testpaths.h"

namespace {

// Every copy uses this one name; the exchange prefix in the environment is what keeps the copies
// apart.
const QString ChannelName = QStringLiteral("Sivano");

// How long a start may take before the test gives up: a hang guard.
constexpr int StartPatienceMs = 30000;

// Unique among the copies of every process running now: the process id and
// a count within it.
QString newPrefix()
{
    static std::atomic<int> copies{0};
    // For example, the third copy made in process 4242 gets "t4242-3-". The atomic counter keeps
    // two copies made at once on different threads from getting the same number.
    return QStringLiteral("t%1-%2-").arg(::getpid()).arg(++copies);
}

} // namespace

// m_workingDirectory may use m_home here because m_home is declared earlier in the class, so it
// already exists.
ProgramCopy::ProgramCopy(const QByteArray &display)
    : m_display(display)
    , m_prefix(newPrefix())
    , m_program(QStringLiteral(SIVANO_BIN_DIR "/sivano"))
    , m_workingDirectory(m_home.path())
    , m_environment(QProcessEnvironment::systemEnvironment())
{
    // The folder exists before writeOptions names it as DownloadDir.
    QDir().mkpath(downloads());
    // The desktop's download folder, the program's default one, lies in
    // the copy's home: a start that makes it never writes in the user's.
    QFile dirs(m_config.filePath(QStringLiteral("user-dirs.dirs")));
    // The file lies in m_config, which XDG_CONFIG_HOME points to below. If the file cannot be
    // opened, this step is skipped without an error.
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(m_home.filePath(QStringLiteral("Downloads"))) + "\"\n");
    m_environment.insert(QStringLiteral("SIVANO_HOME"), m_home.path());
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    // The child's prefix matches the one useHere puts into the test process, so both sides use the
    // same block and channel names.
    m_environment.insert(QString::fromLatin1(ExchangePrefix::Variable), m_prefix);
    m_environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    m_environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    // The desktop's theme would change what the windows look like.
    m_environment.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    // An empty display selects the offscreen platform; otherwise xcb is used, with DISPLAY set to
    // the given server.
    if (m_display.isEmpty()) {
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    }
    // The newest copy becomes the one the test talks to.
    useHere();
}

ProgramCopy::~ProgramCopy()
{
    // waitForFinished without an argument waits up to thirty seconds for each killed child.
    for (const auto &p : m_processes) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished();
        }
    }
    // This runs only after every child of this copy has been killed and waited for.
    removeOwnBlocks();
}

QString ProgramCopy::downloads() const
{
    // For example, a home of "/tmp/abc" gives "/tmp/abc/dl/".
    return m_home.filePath(QStringLiteral("dl")) + QLatin1Char('/');
}

bool ProgramCopy::writeOptions(const QString &elements) const
{
    XmlDocument given;
    // The caller's elements are parsed inside a wrapper root only to learn which names they set.
    // Text that is not well-formed XML makes the call fail without writing a file.
    if (!given.loadFromData("<Options>" + elements.toUtf8() + "</Options>"))
        return false;
    const QList<QPair<QString, QString>> quiet = {
        {QStringLiteral("UseLog"), QStringLiteral("-1")},
        {QStringLiteral("DetailLog"), QStringLiteral("-1")},
        {QStringLiteral("MonitorPrompt"), QStringLiteral("0")},
        {QStringLiteral("TipOfTheDay"), QStringLiteral("0")},
        {QStringLiteral("DropVisible"), QStringLiteral("0")},
        {QStringLiteral("StartMinimized"), QStringLiteral("0")},
        {QStringLiteral("LastUpdateCheck"), QStringLiteral("99999999")},
        {QStringLiteral("DownloadDir"), downloads()},
    };
    QString text;
    for (const auto &[name, value] : quiet) {
        // A default is dropped when the caller sets an element of the same name. For example,
        // "<TipOfTheDay>1</TipOfTheDay>" keeps the caller's value, and only the other seven
        // defaults are written.
        if (!given.root()->child(name))
            text += QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
    }
    // The defaults come before the caller's elements in the written file.
    return writeOwnOptions(text + elements);
}

bool ProgramCopy::writeOwnOptions(const QString &elements) const
{
    QFile file(filePath(QStringLiteral("Options.xml")));
    // The elements are written exactly as given, with no escaping or checking.
    const QByteArray text = "<?xml version=\"1.0\"?>\n<Options>" + elements.toUtf8() + "</Options>\n";
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

bool ProgramCopy::installPlugin(const QString &fileName) const
{
    return !installBuiltPlugin(home(), fileName).isEmpty();
}

bool ProgramCopy::copyFromBuild(const QString &path) const
{
    const QString from = QStringLiteral(SIVANO_BIN_DIR "/") + path;
    // The target's folder is made and any old file removed, because QFile::copy neither makes
    // folders nor replaces existing files.
    const auto copy = [](const QString &source, const QString &target) {
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        return QFile::copy(source, target);
    };
    if (QFileInfo(from).isFile())
        return copy(from, filePath(path));
    if (!QFileInfo(from).isDir())
        return false;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The part of the path after the build folder is kept. For example, from ".../Languages",
        // the source ".../Languages/English_tips.xml" gives "Languages/English_tips.xml". The
        // first failed copy stops the loop and leaves the files already copied in place.
        if (!copy(source, filePath(path + source.mid(from.size()))))
            return false;
    }
    return true;
}

QString ProgramCopy::writeWebProject(const QString &name) const
{
    const QString file = filePath(name + QStringLiteral(".spf"));
    std::unique_ptr<TSProject> project = TSProject::Create(QStringLiteral("Web"));
    project->Name = name;
    // The folder name is the project name in lower case, e.g. "Site" gives "dl/site". Unlike
    // writeSiteProject, this does not create the folder.
    project->SavePath = downloads() + name.toLower();
    TStartPoint *point = project->StartPoints->AddWeb();
    point->Address = QStringLiteral("http://127.0.0.1:9/");
    point->Status = 1;
    return project->SaveToFile(file) ? file : QString();
}

QString ProgramCopy::writeSiteProject(const QString &address, const std::function<void(TPWeb &)> &tune,
                                      const QString &name) const
{
    const QString save = downloads() + name.toLower();
    const QString file = filePath(name + QStringLiteral(".spf"));
    // The name is set before tune runs, so tune can still change it.
    const auto named = [&name, &tune](TPWeb &project) {
        project.Name = name;
        if (tune)
            tune(project);
    };
    // The save folder is made before the project file is written; if either step fails, the result
    // is empty.
    if (!QDir().mkpath(save) || !writeSiteProjectFile(file, save, address, named))
        return QString();
    return file;
}

bool ProgramCopy::installFakeOpener(bool nothingOpens)
{
    const QString bin = filePath(QStringLiteral("fakebin"));
    QDir().mkpath(bin);
    QFile script(bin + QStringLiteral("/xdg-open"));
    // Exit code 3 is xdg-open's "no method available".
    const QByteArray text = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(filePath(QStringLiteral("opened.txt")))
                            + "'\nexit " + (nothingOpens ? "3" : "0") + "\n";
    if (!script.open(QIODevice::WriteOnly) || script.write(text) != text.size())
        return false;
    script.close();
    if (!script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    // Only processes made after this call get the new PATH, because process() copies the
    // environment when it builds each process.
    setVariable(QStringLiteral("PATH"), bin + QLatin1Char(':') + m_environment.value(QStringLiteral("PATH")));
    return true;
}

QStringList ProgramCopy::fakeOpened() const
{
    QFile file(filePath(QStringLiteral("opened.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the last newline; a target that was empty text
    // disappears with it.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString ProgramCopy::log() const
{
    QFile file(filePath(QStringLiteral("sivano.log")));
    // Empty while the program has not written its log yet.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString ProgramCopy::savedAttribute(const QString &url, const QString &name, const QString &list) const
{
    XmlDocument doc;
    if (!doc.loadFromFile(filePath(list)))
        return QString();
    // The first item whose Url matches gives the answer.
    for (const XmlElement *item : doc.root()->children()) {
        if (item->attribute(QStringLiteral("Url")) == url)
            return item->attribute(name);
    }
    return QString();
}

QList<QPair<qint64, qint64>> ProgramCopy::savedParts(const QString &url) const
{
    QList<QPair<qint64, qint64>> parts;
    XmlDocument doc;
    if (!doc.loadFromFile(filePath(QStringLiteral("Downloads_Http.xml"))))
        return parts;
    for (const XmlElement *item : doc.root()->children()) {
        // Items for other addresses give no list, so the inner loop skips them. Parts of every
        // item that matches are collected.
        const XmlElement *list = item->attribute(QStringLiteral("Url")) == url ? item->child(QStringLiteral("Parts")) : nullptr;
        for (const XmlElement *part : list ? list->children(QStringLiteral("Part")) : QList<XmlElement *>())
            parts.append({part->intAttribute(QStringLiteral("Start")), part->intAttribute(QStringLiteral("Length"))});
    }
    // Pairs sort by start first and then by length, so the result is in file order however the
    // list stored the parts.
    std::sort(parts.begin(), parts.end());
    return parts;
}

QProcess *ProgramCopy::process(const QStringList &arguments)
{
    // The copy owns the process until it is destroyed, so the returned pointer stays valid that
    // long, and the destructor kills the process if it still runs.
    m_processes.push_back(std::make_unique<QProcess>());
    QProcess *p = m_processes.back().get();
    // The environment is copied now; later setVariable calls do not reach this process.
    p->setProcessEnvironment(m_environment);
    p->setWorkingDirectory(m_workingDirectory);
    p->setProgram(m_program);
    p->setArguments(arguments);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    return p;
}

QProcess *ProgramCopy::start(const QStringList &arguments)
{
    QProcess *p = process(arguments);
    p->start();
    // When the process does not start, the result is null, but the process stays in m_processes.
    if (!p->waitForStarted(StartPatienceMs))
        return nullptr;
    // This comes before the first send, so the probe reaches this copy's channel.
    useHere();
    const QDeadlineTimer deadline(StartPatienceMs);
    while (p->state() == QProcess::Running && !deadline.hasExpired()) {
        // The instance is asked with CmdNothing about every quarter second (a 200 ms send timeout,
        // then a 50 ms wait). Polling stops when it answers, when the process exits, or after
        // thirty seconds. m_started is set only when the instance answers.
        if (send(TfoSivano::CmdNothing, 0, nullptr, 200)) {
            m_started = p;
            return p;
        }
        // qWait keeps the test's event loop running between tries.
        QTest::qWait(50);
    }
    return nullptr;
}

int ProgramCopy::runSecond(const QStringList &arguments, const QString &workingDirectory)
{
    QProcess *p = process(arguments);
    if (!workingDirectory.isEmpty())
        p->setWorkingDirectory(workingDirectory);
    p->start();
    if (!p->waitForFinished(StartPatienceMs))
        return -1;
    // A crash gives -1, the same as a timeout. A process that timed out is left running until the
    // destructor kills it.
    return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
}

QStringList ProgramCopy::indexedProjects() const
{
    XmlDocument doc;
    QStringList files;
    if (!doc.loadFromFile(filePath(QStringLiteral("Options.xml"))))
        return files;
    if (const XmlElement *projects = doc.root()->child(QStringLiteral("Projects"))) {
        for (const XmlElement *e : projects->children(QStringLiteral("Project")))
            files.append(e->attribute(QStringLiteral("File")));
    }
    return files;
}

// Returns without waiting for the process to start.
QProcess *ProgramCopy::startSecond(const QStringList &arguments)
{
    QProcess *p = process(arguments);
    p->start();
    return p;
}

bool ProgramCopy::stop(QProcess *process)
{
    process->terminate();
    // terminate sends SIGTERM on Unix. The result is true only when the process ends normally,
    // with code 0, within thirty seconds.
    return process->waitForFinished(StartPatienceMs) && process->exitStatus() == QProcess::NormalExit
           && process->exitCode() == 0;
}

void ProgramCopy::kill(QProcess *process)
{
    process->kill();
    // How the wait ends is not checked.
    process->waitForFinished(StartPatienceMs);
}

bool ProgramCopy::send(qint32 command, qint32 argument, qint32 *answer, int timeoutMs) const
{
    // The channel is found through the test process's current runtime folder and prefix, that is,
    // those of the copy whose useHere ran last.
    return InstanceClient::send(ChannelName, command, argument, answer, timeoutMs);
}

bool ProgramCopy::addUrl(const QString &url) const
{
    ExchangeBlock block;
    // When the block cannot be opened, nothing is sent.
    if (!block.open())
        return false;
    block.SetUrl(url);
    block.close();
    return send(TfoSivano::CmdAddUrl);
}

bool ProgramCopy::intercept(const QString &text, qint32 *answer, int timeoutMs) const
{
    ExchangeBlock block;
    if (!block.open())
        return false;
    block.SetInterceptText(text);
    block.close();
    return send(TfoSivano::CmdIntercept, 0, answer, timeoutMs);
}

void ProgramCopy::useHere() const
{
    // This changes the test process's own environment; the values hold until another copy calls
    // useHere.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    qputenv(ExchangePrefix::Variable, m_prefix.toUtf8());
}

void ProgramCopy::removeOwnBlocks() const
{
    // Only names under this copy's prefix: a program killed on the way
    // leaves its block behind, and nobody else uses these names. Another
    // copy in use keeps the environment it set.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The test process's current values are saved so that they can be put back after this copy's
    // names have been used.
    const QByteArray prefix = qgetenv(ExchangePrefix::Variable);
    useHere();
    ExchangeBlock exchange;
    if (exchange.open())
        exchange.unlink();
    // The map is attached read-only only to reach its name and unlink it; nothing is read from it.
    SharedBlock map(ExchangeNames().Map, 1);
    if (map.attach(SharedBlock::Mode::ReadOnly))
        map.unlink();
    // Whichever copy was in use before gets its runtime folder and prefix back.
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv(ExchangePrefix::Variable, prefix);
}
