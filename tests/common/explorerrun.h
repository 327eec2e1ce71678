#pragma once

#include "common/modalanswer.h"
#include "common/pluginfixtures.h"
#include "common/testsupport.h"
#include "contract/plugincore.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/sucker.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QTcpServer>
#include <QPointer>
#include <QTableView>
#include <memory>

// A picture of a window into $SIVANO_GRAB_DIR, for a person to look at;
// nothing when the variable is not set.
inline void grabWindow(QWidget *window, const QString &fileName)
{
    const QString folder = qEnvironmentVariable("SIVANO_GRAB_DIR");
    if (!folder.isEmpty() && window)
        window->grab().save(QDir(folder).filePath(fileName));
}

// The lines of the explorer log window that is open; empty with none.
inline QStringList explorerLogLines()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() != QLatin1String("foMessages") || !window->isVisible())
            continue;
        const auto *list = window->findChild<QListWidget *>(QStringLiteral("ListBox1"));
        QStringList lines;
        for (int i = 0; list && i < list->count(); ++i)
            lines.append(list->item(i)->text());
        return lines;
    }
    return {};
}

// A port of 127.0.0.1 on which nothing listens (it did a moment ago).
inline quint16 closedLocalPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

// The program's controller in a temporary program folder with one
// explorer library and one protocol plug-in of our own, loaded as the
// program loads them, downloads going to Downloads/ without the add dialog.
// The explorer's window is driven through its widgets, as a user would.
class ExplorerRun
{
public:
    ExplorerRun(const QString &explorer, const QString &protocol)
    {
        m_ok = !installBuiltPlugin(Folder.path(), explorer).isEmpty()
            && !installBuiltPlugin(Folder.path(), protocol).isEmpty();
        QDir(Folder.path()).mkpath(QStringLiteral("Downloads"));
        Controller = std::make_unique<TSucker>();
        Sucker = Controller.get();
        Controller->LoadPlugins();
        Controller->Options->SetBool(optMonitorPrompt, false);
        Controller->Options->SetBool(optDownAutoStart, true);
        Controller->Options->SetStr(optDownloadDir, DownloadFolder());
        for (int i = 0; i < Controller->Plugins->Count(); ++i) {
            TPluginCore *plugin = Controller->Plugins->Items(i);
            if (plugin->Kind == pkTool)
                Tool = static_cast<TPluginTools *>(plugin);
        }
    }
    ~ExplorerRun()
    {
        Sucker = nullptr;
        Controller.reset();
    }
    ExplorerRun(const ExplorerRun &) = delete;
    ExplorerRun &operator=(const ExplorerRun &) = delete;

    bool loaded() const { return m_ok && Tool; }
    QString DownloadFolder() const { return Folder.filePath(QStringLiteral("Downloads/")); }

    // Opens an explorer window; null when none shows.
    QWidget *open(const QString &objectName)
    {
        Tool->Execute(0);
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == objectName && window->isVisible())
                Window = window;
        }
        return Window;
    }
    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        return Window ? Window->findChild<T *>(name) : nullptr;
    }
    void trigger(const QString &action) const
    {
        if (QAction *found = find<QAction>(action))
            found->trigger();
    }
    // The file list's rows, as the details view shows them.
    QAbstractItemModel *rows() const
    {
        const auto *view = find<QTableView>(QStringLiteral("DetailsView"));
        return view ? view->model() : nullptr;
    }
    QString cell(int row, int column) const { return rows()->index(row, column).data().toString(); }

    TempProgramFolder Folder;
    std::unique_ptr<TSucker> Controller;
    TPluginTools *Tool = nullptr;
    QPointer<QWidget> Window;

private:
    bool m_ok = false;
};
