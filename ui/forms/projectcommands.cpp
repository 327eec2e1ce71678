/*
 * Carries the controller's project events and the project-file commands to the Projects list.
 * Events reach the list's model through ProjectAdded and ProjectRemoved. Both do nothing once the
 * tree is gone, because m_tree is a guarded pointer. FillRecentProjects builds menu entries whose
 * actions call OpenProject, which reports back through the ShowProjects callback.
 */
#include "ui/forms/projectcommands.h"

#include "base/commatext.h"
#include "core/engine/projects.h"
#include "core/options.h"
#include "core/sucker.h"
#include "ui/forms/projectlist.h"
#include "ui/forms/recentmenu.h"

#include <QAction>
#include <QMenu>

TProjectCommands::TProjectCommands(TProjectTree *tree, QObject *parent)
    : QObject(parent)
    , m_tree(tree)
{
}

TProjectCommands::~TProjectCommands()
{
    // The hooked handlers capture this, so they are cleared before the object goes. They are
    // cleared only when this object set them.
    if (m_hooked && Sucker) {
        Sucker->OnProjectAdded = nullptr;
        Sucker->OnProjectRemoved = nullptr;
    }
}

TProjectTree *TProjectCommands::Tree() const
{
    return m_tree;
}

void TProjectCommands::HookController()
{
    if (!Sucker)
        return;
    m_hooked = true;
    // These assignments replace any handlers set before, so only one receiver gets the events at a
    // time.
    Sucker->OnProjectAdded = [this](TSucker *, TSProject *project) { ProjectAdded(project); };
    Sucker->OnProjectRemoved = [this](TSucker *, TSProject *project) { ProjectRemoved(project); };
}

void TProjectCommands::ProjectAdded(TSProject *project)
{
    if (m_tree)
        m_tree->Model()->ProjectAdded(project);
}

void TProjectCommands::ProjectRemoved(TSProject *project)
{
    if (m_tree)
        m_tree->Model()->ProjectRemoved(project);
}

bool TProjectCommands::OpenProject(const QString &fileName, bool fromOutside)
{
    // Without a controller the result is false. Either way the Projects view is shown next.
    const bool open = Sucker && Sucker->OpenProject(fileName, fromOutside);
    if (ShowProjects)
        ShowProjects();
    return open;
}

QStringList TProjectCommands::RecentProjects()
{
    if (!Sucker)
        return {};
    // From the last stored name back to the second: the first is not
    // listed.
    const QStringList stored = CommaText::split(Sucker->Options->GetStr(optProjectHistory));
    QStringList files;
    // Example: a stored "a,b,c,d" gives d, c, b. The first name "a" is skipped, empty names are
    // skipped, and the walk stops at RecentLimit files.
    for (qsizetype i = stored.size() - 1; i >= 1 && files.size() < RecentLimit; --i) {
        QString file = stored.at(i);
        if (!file.isEmpty())
            files.append(file.replace(QLatin1Char('\\'), QLatin1Char('/')));
    }
    return files;
}

void TProjectCommands::FillRecentProjects(QMenu *menu)
{
    if (!menu)
        return;
    TRecentMenu recent(menu);
    for (const QString &file : RecentProjects()) {
        QAction *entry = recent.AddFile(file);
        // file is captured by value, so each entry opens its own name after the returned list is
        // gone.
        connect(entry, &QAction::triggered, this, [this, file] { OpenProject(file, false); });
    }
    recent.Finish();
}
