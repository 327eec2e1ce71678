#pragma once

#include "common/pluginfixtures.h"
#include "common/testsupport.h"
#include "core/logfile.h"
#include "core/sucker.h"
#include "core/windowservices.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Windows that record the messages, reopen dialogs and assistant scripts
// asked of them; the reopen dialog answers with Choice.
struct RecordingWindowServices : WindowServices
{
    QStringList Messages;
    QStringList ReopenWarnings;
    TReopenChoice Choice;

    void showMessage(const QString &text) override { Messages.append(text); }
    // Questions asked, answered with Answer; beeps sounded.
    QStringList Questions;
    bool Answer = true;
    bool ask(const QString &question) override
    {
        Questions.append(question);
        return Answer;
    }
    int Beeps = 0;
    void beep() override { ++Beeps; }
    TReopenChoice askProjectReopen(const QString &, const QString &warning) override
    {
        ReopenWarnings.append(warning);
        return Choice;
    }
    // The assistant's scripts asked for: file and language.
    QStringList Played;
    void playAgentScript(const QString &file, const QString &language, QObject *) override
    {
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
