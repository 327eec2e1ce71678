#pragma once

#include "common/pluginfixtures.h"
#include "common/testsupport.h"
#include "core/logfile.h"
#include "core/sucker.h"
#include "core/headlesswindows.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// The headless windows, with what tests look at most kept apart: messages,
// questions, reopen warnings, beeps and assistant scripts. A question is
// answered with Answer and the reopen dialog with Choice once a test sets
// them; unset, HeadlessWindows refuses and notes the call as unanswered.
struct RecordingWindowServices : HeadlessWindows
{
    QStringList Messages;
    QStringList ReopenWarnings;
    std::optional<TReopenChoice> Choice;

    void showMessage(const QString &text) override
    {
        HeadlessWindows::showMessage(text);
        Messages.append(text);
    }
    // Questions asked; beeps sounded.
    QStringList Questions;
    std::optional<bool> Answer;
    bool ask(const QString &question) override
    {
        Questions.append(question);
        if (Answer) {
            called(QStringLiteral("ask"), question);
            return *Answer;
        }
        return HeadlessWindows::ask(question);
    }
    int Beeps = 0;
    void beep() override
    {
        HeadlessWindows::beep();
        ++Beeps;
    }
    TReopenChoice askProjectReopen(const QString &fileName, const QString &warning) override
    {
        ReopenWarnings.append(warning);
        if (Choice) {
            called(QStringLiteral("askProjectReopen"), fileName);
            return *Choice;
        }
        return HeadlessWindows::askProjectReopen(fileName, warning);
    }
    // The assistant's scripts asked for: file and language.
    QStringList Played;
    void playAgentScript(const QString &file, const QString &language, QObject *form) override
    {
        HeadlessWindows::playAgentScript(file, language, form);
        Played.append(file + QLatin1Char(' ') + language);
    }
};

// A controller in a temporary program folder, with a temporary user
// configuration folder (the registry) and its own log; the global
// controller points at it while the object lives.
class ControllerScope
{
public:
    // The fixture plug-in libraries named are installed first, and then the
    // program's own built ones (e.g. "nntp.so"), so the controller loads
    // them through the program's own host interface.
    explicit ControllerScope(const QStringList &plugins = {}, const QStringList &builtPlugins = {})
    {
        for (const QString &plugin : plugins)
            installFixturePlugin(Folder.path(), plugin);
        for (const QString &plugin : builtPlugins)
            installBuiltPlugin(Folder.path(), plugin);
        m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        m_previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", ConfigHome.path().toUtf8());
        LogFile::open(Folder.filePath(QStringLiteral("test.log")));
        Controller = std::make_unique<TSucker>();
        Sucker = Controller.get();
        Controller->LoadPlugins();
        auto windows = std::make_unique<RecordingWindowServices>();
        Windows = windows.get();
        Controller->SetWindowServices(std::move(windows));
    }
    ~ControllerScope()
    {
        Sucker = nullptr;
        Controller.reset();
        LogFile::close();
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_previousConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    ControllerScope(const ControllerScope &) = delete;
    ControllerScope &operator=(const ControllerScope &) = delete;

    QString log() const
    {
        QFile f(Folder.filePath(QStringLiteral("test.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    TSucker *operator->() const { return Controller.get(); }

    TempProgramFolder Folder;
    QTemporaryDir ConfigHome;
    std::unique_ptr<TSucker> Controller;
    RecordingWindowServices *Windows = nullptr;

private:
    QByteArray m_previousConfig;
    bool m_hadConfig = false;
};
