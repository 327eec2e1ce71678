#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>

class QAction;
class QMenu;
struct TDownloadNode;
class TDownloadTree;
class TfoMain;
class TListTree;
class TProjectTree;
class TSProject;

// Every command of the main window, in the order of its action list. Code
// reaches an action by its id; the action's objectName is the same word
// (the language files name it so).
enum class TActionId : int {
    // View
    actProjects, actWeb, actFile, actNewsgroups, actMisc, actAll, actNews, actOptions, actPopupHProperties,
    actShowGrids, actSounds, actOutlookBar, actDropTarget, actDetails,
    // File
    actNewJob, actNewGrab, actDownloadWebsite, actDownloadFtp, actDownloadNNTP, actQuickDown, actResumeTool,
    actOpenProject, actSaveProjects, actFileExit,
    // Edit and Downloads
    actSelectAll, actSelectNone, actInvertSelect, actCopy, actDownloadPlay, actDownloadPause, actDownloadStop,
    actBrowseDownload, actReset, actSpeedHttp, actSpeedFtp, actSpeedNntp, actSpeedMisc,
    // Tools and Help
    actMonitoring, actFilterBanner, actPopupExplorer, actPopupNetscape, actPopupOpera, actAddPopup, actScheduler,
    actShowStats, actHelp, actMentorix, actSupport, actContact, actVisitSite, actCheckUpdate, actAbout,
    actMinimizeMain,
    // History
    actHistoryToday, actHistoryWeek, actHistoryMonth, actHistoryAll, actHistoryEdit, actClearHistory,
    // The download lists' and the Projects list's menus
    actPopupEmpty, actPopupInfoText, actPopupSeparator, actPopupHPriority, actPopupHPriorityIdle,
    actPopupHPriorityBelowNormal, actPopupHPriorityNormal, actPopupHPriorityAboveNormal, actPopupHPriorityTopMost,
    actPopupHSurfTo, actPopupHCopyUrl,
    // Import and export
    actImportHtml, actImportXML, actImportList, actImportGetright, actExportXml, actExportList, actExportHtml,
    actExportCsv, actExportGetright,
    // Tray
    actRestore, actMinimize, actClosePopup,
    // Navigation bar groups
    actMenuMain, actMenuDownloads, actMenuHistory, actMenuHelp,
    Count
};

// The main window's action list: every command of the window with its
// caption, hint (status tip), shortcut, picture, category and effect, made
// here from one table, and the commands that act on the selection of the
// shown list. The list menus DownloadPopup (the five download lists) and
// ProjectsPopup (the Projects list) are built anew each time they open.
//
// The History list's own menu and the category views belong to the History
// page (THistoryView, TMainListPages).
class TMainActions : public QObject
{
    Q_OBJECT

public:
    // Makes every action as a child of main, its keys working wherever the
    // focus is in the window, each connected to its effect.
    explicit TMainActions(TfoMain *main);
    ~TMainActions() override;

    // The actions in the order of the list.
    const QList<QAction *> &Actions() const { return m_list; }
    QAction *Action(TActionId id) const { return m_list.at(int(id)); }
    QMenu *DownloadPopup() const { return m_downloadPopup; }
    QMenu *ProjectsPopup() const { return m_projectsPopup; }

    // Gives the download lists, and the Projects list once the window has
    // one, their menus; the window calls it once its lists are placed.
    void AttachLists();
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


    // The priority the list menu checks for rows, by the first row; 0 when
    // the downloads among them (or, in the Projects list, the projects)
    // disagree.
    static quint8 MenuPriority(const QList<const TDownloadNode *> &rows);
    static quint8 MenuPriority(const QList<TSProject *> &projects);

    static constexpr int PropertiesLimit = 10;
    static constexpr int NameEntryLength = 15;

private:
    struct TRow;
    static const std::array<TRow, int(TActionId::Count)> &Rows();

    void AttachProjectTree();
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
    QMenu *m_downloadPopup = nullptr;
    QMenu *m_projectsPopup = nullptr;
    QMenu *m_priorityMenu = nullptr;
    QPointer<TProjectTree> m_projectTree;
};
