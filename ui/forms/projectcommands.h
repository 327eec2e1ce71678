#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QWidget;
class TProjectTree;
class TSProject;

// The main window's project-file commands and the Projects list's share of
// the controller's events: opening a project file (command line, another
// instance, drops, the open dialog and the Recent Projects menu) and that
// menu itself. The controller's project-added and project-removed events
// reach the list through ProjectAdded and ProjectRemoved: the main window
// passes them on, or HookController takes them directly.
class TProjectCommands : public QObject
{
    Q_OBJECT

public:
    explicit TProjectCommands(TProjectTree *tree, QObject *parent = nullptr);
    ~TProjectCommands() override;

    TProjectTree *Tree() const;

    // The controller's events for the list.
    void ProjectAdded(TSProject *project);
    void ProjectRemoved(TSProject *project);
    // Points the controller's project events here until this object goes.
    void HookController();

    // Opens a project file: nothing for one that is open already, else the
    // reopen question and, on OK, the project with the chosen way of going
    // on. Afterwards the start pass runs and the Projects view is shown,
    // whatever the answer. fromOutside: the name came from outside the
    // program (command line, another instance, a drop), so a save folder
    // outside the download folder is pointed out.
    // True when the project is open afterwards.
    bool OpenProject(const QString &fileName, bool fromOutside);
    // Rebuilds the Recent Projects menu: its first entry stays and says
    // that there is nothing when no other entry was added; then one entry
    // per listed project file (RecentProjects), disabled when the file is
    // missing.
    void FillRecentProjects(QMenu *menu);

    // The project files of the setting ProjectHistory from its last name
    // back to its second (the first is not listed), at most RecentLimit,
    // with "/" as the separator.
    static QStringList RecentProjects();
    static constexpr int RecentLimit = 10;

    // Shows the Projects view (the main window's actProjects).
    std::function<void()> ShowProjects;

private:
    QPointer<TProjectTree> m_tree;
    bool m_hooked = false;
};
