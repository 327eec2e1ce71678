#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
struct TDownloadNode;
class TDownloadTree;
class TfoMain;
class TListTree;
class TProjectTree;
class TSProject;

// The main window's action list: every command of the window by name, with
// its caption, hint (status tip), shortcut, picture and category, and the
// commands that act on the selection of the shown list.
//
// The window makes its actions while it builds its menus and tool bars;
// this list adopts them by name, completes what they lack, makes the ones
// the window has not (the list menus' entries) and connects the effects it
// owns. Actions whose effect belongs to another part of the window are only
// described here. The list menus DownloadPopup (the five download lists)
// and ProjectsPopup (the Projects list) are built anew each time they open.
class TMainActions : public QObject
{
    Q_OBJECT

public:
    explicit TMainActions(TfoMain *main);
    ~TMainActions() override;

    // The actions in the order of the list.
    const QList<QAction *> &Actions() const { return m_list; }
    QAction *Action(const QString &name) const { return m_byName.value(name); }
    QMenu *DownloadPopup() const { return m_downloadPopup; }
    QMenu *ProjectsPopup() const { return m_projectsPopup; }

    // The list of the shown page (a download list, the Projects list or the
    // History list); null for the news page.
    TListTree *CurrentTree() const;
    // A download list is shown, or the Projects list when allowProjects.
    bool IsActionView(bool allowProjects) const;
    // No selected row of the shown list holds a download or a project.
    bool NothingSelected() const;
    // The delete question; true on Yes.
    bool ConfirmDelete() const;

    enum TCommand { cmdStart, cmdPause, cmdDelete };
    // Start, pause or delete the selection of the shown list.
    void RunCommand(TCommand command);
    // Priority 1 (Idle) to 5 (Top Most) for the selection.
    void SetSelectionPriority(quint8 priority);
    // The properties of every selected row; more than PropertiesLimit rows
    // are asked about first.
    void ShowSelectionProperties();
    void SelectAll();
    void SelectNone();
    void InvertSelection();

    // Gives the Projects list, once the window has one, its menu.
    void AttachProjectTree();

    // The priority the list menu checks for rows, by the first row; 0 when
    // the downloads among them (or, in the Projects list, the projects)
    // disagree.
    static quint8 MenuPriority(const QList<const TDownloadNode *> &rows);
    static quint8 MenuPriority(const QList<TSProject *> &projects);

    static constexpr int PropertiesLimit = 10;
    static constexpr int NameEntryLength = 15;

private:
    struct TRow;
    static const QList<TRow> &Rows();

    void Adopt(const TRow &row);
    void ConnectEffects();
    void BuildDownloadPopup();
    void BuildProjectsPopup();
    void AddPriorityMenu(QMenu *menu, quint8 checked);
    QAction *NameSeparator() const;
    void ToggleOption(int option, bool value);
    void ToggleSpeed(const QString &section, bool value);
    void QuickJob(int kind);
    void SaveAll();
    void BrowseDownloadDir();
    void OpenProjectFile();
    TDownloadTree *CurrentDownloadTree() const;
    TProjectTree *ProjectTree() const;

    TfoMain *m_main;
    QList<QAction *> m_list;
    QHash<QString, QAction *> m_byName;
    QMenu *m_downloadPopup = nullptr;
    QMenu *m_projectsPopup = nullptr;
    QMenu *m_priorityMenu = nullptr;
    QPointer<TProjectTree> m_projectTree;
};
