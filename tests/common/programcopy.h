#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

// One copy of the built program as a user would run it, in folders of its
// own: the program folder (SIVANO_HOME), the runtime folder of its lock and
// channel, and the user configuration. Its shared blocks, channel and locks
// carry an exchange prefix that no other copy uses, so copies run side by
// side, by other tests or other people, never meet. The copy ends whatever
// still runs when it goes and removes the blocks under its own prefix, and
// no others.
//
// The test's own process talks to the copy as the browser side or a second
// instance would: the copy puts its runtime folder and prefix in the test's
// environment, so one copy at a time is talked to.
class TPWeb;

class ProgramCopy
{
public:
    // display: the X server the windows show on; empty runs offscreen.
    explicit ProgramCopy(const QByteArray &display = QByteArray());
    ~ProgramCopy();

    ProgramCopy(const ProgramCopy &) = delete;
    ProgramCopy &operator=(const ProgramCopy &) = delete;

    QString home() const { return m_home.path(); }
    QString filePath(const QString &name) const { return m_home.filePath(name); }
    QString runtime() const { return m_runtime.path(); }
    QString config() const { return m_config.path(); }
    // "dl/" in the program folder, made with the copy; with a final "/".
    QString downloads() const;
    QString prefix() const { return m_prefix; }
    QByteArray display() const { return m_display; }

    // Options.xml with the given elements, and the quiet ones it does not
    // set itself: the log in detail, no add-download question, no tip, no
    // floating drop target, no update check, the main window shown, the
    // downloads in downloads().
    bool writeOptions(const QString &elements = QString()) const;
    // Options.xml with the given elements and nothing else.
    bool writeOwnOptions(const QString &elements) const;
    // One of the program's plug-in libraries into Plugins/ ("HttpProtocol.so").
    bool installPlugin(const QString &fileName) const;
    // A file or folder of the build's program folder ("Languages",
    // "Mentorix", "Languages/English_tips.xml") into the copy's.
    bool copyFromBuild(const QString &path) const;
    // The file of a web project called name in the program folder: it
    // saves into downloads() and has one start address, done, on a port
    // nobody serves. Empty when it cannot be written.
    QString writeWebProject(const QString &name = QStringLiteral("Site")) const;
    // The file of the web project "Site", waiting, that starts at address
    // and saves into the "site" folder of downloads(); tune sets the rest.
    // Empty when it cannot be written.
    QString writeSiteProject(const QString &address, const std::function<void(TPWeb &)> &tune = {},
                             const QString &name = QStringLiteral("Site")) const;
    // A stand-in for the desktop's opener: an xdg-open first on the copy's
    // PATH that keeps each target it is given instead of opening it, or,
    // with nothingOpens, fails as xdg-open does when it finds no program.
    bool installFakeOpener(bool nothingOpens = false);
    // The targets the stand-in was given, in order.
    QStringList fakeOpened() const;
    // The project files Options.xml lists, in its order.
    QStringList indexedProjects() const;
    // The log, as far as written.
    QString log() const;
    // An attribute of the download of url in the HTTP plug-in's saved
    // list (or the list file named), and its status; empty when it is not
    // saved.
    QString savedAttribute(const QString &url, const QString &name,
                           const QString &list = QStringLiteral("Downloads_Http.xml")) const;
    QString savedStatus(const QString &url, const QString &list = QStringLiteral("Downloads_Http.xml")) const
    {
        return savedAttribute(url, QStringLiteral("Status"), list);
    }
    // The missing parts that list keeps for url: start and length, in file
    // order.
    QList<QPair<qint64, qint64>> savedParts(const QString &url) const;

    // What every process of the copy starts with, and changes to it.
    QProcessEnvironment environment() const { return m_environment; }
    void setVariable(const QString &name, const QString &value) { m_environment.insert(name, value); }
    void unsetVariable(const QString &name) { m_environment.remove(name); }
    void setProgram(const QString &path) { m_program = path; }
    void setWorkingDirectory(const QString &path) { m_workingDirectory = path; }

    // A process of the copy, not started yet; the copy owns it.
    QProcess *process(const QStringList &arguments = {});
    // A first instance, started and answering on its channel; null when it
    // did not come up.
    QProcess *start(const QStringList &arguments = {});
    // A second start run to its end: its exit code, -1 when it did not end.
    int runSecond(const QStringList &arguments, const QString &workingDirectory = QString());
    // A second start left running: it waits until the first copy has
    // answered about its item, which may take a question to the user.
    QProcess *startSecond(const QStringList &arguments);
    // SIGTERM, as a log-out sends: true when the process ended with code 0.
    static bool stop(QProcess *process);
    // The same for the instance start() started last.
    bool stop() { return m_started && stop(m_started); }
    static void kill(QProcess *process);

    // The instance channel and the exchange block, as the browser side and
    // a second instance use them. False when the program did not answer.
    bool send(qint32 command, qint32 argument = 0, qint32 *answer = nullptr, int timeoutMs = 20000) const;
    // The address into the block's Url field, then "add URL".
    bool addUrl(const QString &url) const;
    // The text into the block's InterceptText field, then "intercept";
    // answer gets the program's answer (1 when it took the download).
    bool intercept(const QString &text, qint32 *answer = nullptr, int timeoutMs = 20000) const;

    // Puts the copy's runtime folder and prefix into the test's environment.
    void useHere() const;

private:
    void removeOwnBlocks() const;

    QByteArray m_display;
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
    QString m_prefix;
    QString m_program;
    QString m_workingDirectory;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QProcess *m_started = nullptr;
};
