#include "ui/forms/projectcommands.h"

#include "base/commatext.h"
#include "core/engine/projects.h"
#include "core/options.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "ui/chooser.h"
#include "ui/forms/projectlist.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

TProjectCommands::TProjectCommands(TProjectTree *tree, QObject *parent)
    : QObject(parent)
    , m_tree(tree)
{
    if (!Sucker)
        return;
    Sucker->OnProjectAdded = [this](TSucker *, TSProject *project) {
        if (m_tree)
            m_tree->Model()->ProjectAdded(project);
    };
    Sucker->OnProjectRemoved = [this](TSucker *, TSProject *project) {
        if (m_tree)
            m_tree->Model()->ProjectRemoved(project);
    };
}

TProjectCommands::~TProjectCommands()
{
    if (!Sucker)
        return;
    Sucker->OnProjectAdded = nullptr;
    Sucker->OnProjectRemoved = nullptr;
}

void TProjectCommands::OpenProject(const QString &fileName, bool fromOutside)
{
    if (Sucker && !fileName.isEmpty()) {
        Sucker->Projects->Reopen(fileName, fromOutside);
        Sucker->StartDownloads();
    }
    if (ShowProjects)
        ShowProjects();
}

void TProjectCommands::ChooseProject(QWidget *parent)
{
    FileRequest request;
    request.Caption = tr("Open Project");
    request.Filters = QStringList{QStringLiteral("Project File (*.spf)")};
    const QString file = Chooser::current().openFile(parent, request);
    if (!file.isEmpty() && QFileInfo(file).isFile())
        OpenProject(file, false);
}

QStringList TProjectCommands::RecentProjects()
{
    if (!Sucker)
        return {};
    QStringList files;
    for (QString file : CommaText::split(Sucker->Options->GetStr(optProjectHistory))) {
        if (file.isEmpty())
            continue;
        files.append(file.replace(QLatin1Char('\\'), QLatin1Char('/')));
        if (files.size() == RecentLimit)
            break;
    }
    return files;
}

void TProjectCommands::FillRecentProjects(QMenu *menu)
{
    if (!menu)
        return;
    QList<QAction *> actions = menu->actions();
    QAction *none = actions.isEmpty() ? nullptr : actions.takeFirst();
    for (QAction *action : actions) {
        menu->removeAction(action);
        if (action->parent() == menu)
            delete action;
    }
    if (!none) {
        none = menu->addAction(Strings::MenuNoRecent);
        none->setEnabled(false);
    }
    const QStringList files = RecentProjects();
    for (const QString &file : files) {
        // A "&" in a path is shown, not taken as a shortcut mark.
        QString caption = file;
        QAction *entry = menu->addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
        entry->setToolTip(file);
        entry->setStatusTip(file);
        entry->setEnabled(QFileInfo(file).isFile());
        connect(entry, &QAction::triggered, this, [this, file] { OpenProject(file, false); });
    }
    none->setText(Strings::MenuNoRecent);
    none->setVisible(files.isEmpty());
}
