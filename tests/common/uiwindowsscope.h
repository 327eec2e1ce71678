#pragma once

#include "common/controllerscope.h"
#include "ui/uiwindowservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

// The program's own windows, except that message boxes and the assistant
// are recorded instead of shown, so the dialogs the core opens can be
// driven while nothing waits for a box nobody closes.
struct RecordingUiWindowServices : UiWindowServices
{
    QStringList Messages;
    QStringList Played;
    int Raised = 0;

    void showMessage(const QString &text) override { Messages.append(text); }
    void playAgentScript(const QString &file, const QString &, QObject *) override
    {
        Played.append(QFileInfo(file).completeBaseName());
    }
    void bringApplicationToFront() override { ++Raised; }
};

// A controller in a temporary program folder with those windows installed.
class UiControllerScope : public ControllerScope
{
public:
    explicit UiControllerScope(const QStringList &plugins = {}, const QStringList &builtPlugins = {})
        : ControllerScope(plugins, builtPlugins)
    {
        auto windows = std::make_unique<RecordingUiWindowServices>();
        Ui = windows.get();
        Controller->SetWindowServices(std::move(windows));
        Windows = nullptr;
    }

    // An English assistant page, so that F1 has a script to play.
    void addHelpScript(const QString &page) const
    {
        QDir().mkpath(Folder.filePath(QStringLiteral("Mentorix/English")));
        QFile script(Folder.filePath(QStringLiteral("Mentorix/English/") + page + QStringLiteral(".xml")));
        if (script.open(QIODevice::WriteOnly))
            script.write("<Script/>");
    }

    RecordingUiWindowServices *Ui = nullptr;
};
