/*
 * Backs every command of the main window: the constructor makes one QAction per row of the Rows()
 * table, in id order, links each row's handler to the action's triggered signal, and adds the
 * action to the window so its shortcut works wherever the focus is. The commands that act on a
 * selection find the shown list from the window's page stack: a download tree on the protocol and
 * All pages, the projects tree on Projects, or the tree found on the History page. The download
 * and projects context menus are refilled each time they are about to show, from the same shared
 * actions, so Properties' enabled state and the priority check marks are set while the menu is
 * built. AttachLists runs once the download views exist, and the projects tree is attached later,
 * on a page change, if it is not there yet. Commands that may outlast their rows hold serials and
 * guarded pointers instead of tree nodes.
 */
#include "ui/forms/mainactions.h"

#include "base/utils.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "core/downloadevents.h"
#include "core/engine/project.h"
#include "core/options.h"
#include "core/services/popup.h"
#include "core/services/updatecheck.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/chooser.h"
#include "ui/forms/downloadlist.h"
#include "ui/forms/downloadviews.h"
#include "ui/forms/listexchange.h"
#include "ui/forms/main.h"
#include "ui/forms/mainimages.h"
#include "ui/forms/mainpages.h"
#include "ui/forms/mainpaste.h"
#include "ui/forms/mainstatus.h"
#include "ui/forms/newjob.h"
#include "ui/forms/projectlist.h"
#include "ui/forms/projectproperties.h"
#include "ui/forms/resume.h"
#include "ui/forms/scheduler.h"
#include "ui/forms/stats.h"

#include <QAction>
#include <QFileInfo>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>

#include <functional>

// One action of the list and its effect; a null effect leaves the action
// to the menu that shows it (a submenu, a caption, a separator).
struct TMainActions::TRow
{
    using THandler = void (*)(TMainActions &list, bool checked);

    // Must equal the row's index in Rows(): the constructor asserts it and Action(id) relies on
    // it.
    TActionId Id;
    // Becomes the QAction's object name exactly as written.
    const char *Name;
    // Passed through tr() when the action is made; an '&' marks the access key.
    const char *Caption;
    QKeySequence Key;
    // Only the first character is tested: an empty hint sets no status tip at all.
    const char *Hint;
    // Stored on the action under ImageProperty; rows with no picture carry -1.
    int Image;
    // Stored on the action under CategoryProperty and groups the rows: "View", "File", "Popup",
    // "Bar" and so on.
    const char *Category;
    // For a checkable row, the handler's checked argument is the state after the click.
    bool Checkable;
    // A plain function pointer, so a handler reaches the window only through the list it is given;
    // a null handler leaves triggered unconnected.
    THandler Handler;
};

namespace {

// Names of dynamic properties: Category is set on each action, the other on a project tree once it
// is wired.
const char *const CategoryProperty = "Category";
// AttachProjectTree runs on every page change; this mark makes it connect a given tree only once.
const char *const AttachedProperty = "ListActionsAttached";

// Lies outside the 1 to 5 range the priority entries use, so a menu given it checks no entry.
constexpr quint8 NoPriority = 0;

// The rows of a list under parent, each with its columns, for the selection
// model.
void addRows(const QAbstractItemModel *model, const QModelIndex &parent, QItemSelection &selection)
{
    // Covers every row and column of the level under parent with one range, then recurses into
    // rows that have children, because a selection range never spans more than one parent.
    // Example: 3 rows and 4 columns give the range (0,0) to (2,3).
    const int rows = model->rowCount(parent);
    const int columns = model->columnCount(parent);
    // An empty level adds nothing; index(-1, ...) would not be a valid corner.
    if (rows <= 0 || columns <= 0)
        return;
    selection.select(model->index(0, 0, parent), model->index(rows - 1, columns - 1, parent));
    for (int r = 0; r < rows; ++r) {
        const QModelIndex child = model->index(r, 0, parent);
        if (model->hasChildren(child))
            addRows(model, child, selection);
    }
}

// A download row's serial, or those of the downloads under a group row,
// each once.
void collectDownloads(const TDownloadNode *node, QList<qint64> &serials, QSet<qint64> &seen)
{
    // Walking a selection can meet rows without nodes; they add nothing.
    if (!node)
        return;
    // A download row is a leaf. Group and project rows recurse into their children, and seen keeps
    // a download once even if it is selected on its own and also under a selected group.
    if (node->Kind == TDownloadNode::DownloadRow) {
        if (!seen.contains(node->Download)) {
            seen.insert(node->Download);
            serials.append(node->Download);
        }
        return;
    }
    for (const auto &child : node->Children)
        collectDownloads(child.get(), serials, seen);
}

// A download row's priority byte; a group's is that of its first child
// download.
quint8 nodePriority(const TDownloadNode *node)
{
    // Null reads as NoPriority, which checks no menu entry.
    if (!node)
        return NoPriority;
    if (node->Kind == TDownloadNode::DownloadRow) {
        // The priority is read live through the serial; a download that is already gone reads as
        // NoPriority.
        const TPluginDownload *download = findDownload(node->Download);
        return download ? download->Priority : NoPriority;
    }
    // Only direct children are checked, and the first download child decides. A group holding only
    // subgroups reads as NoPriority.
    for (const auto &child : node->Children) {
        if (child->Kind == TDownloadNode::DownloadRow)
            return nodePriority(child.get());
    }
    return NoPriority;
}

// Writes the priority to every download below a group at any depth, while nodePriority reads only
// a group's direct children.
void setNodePriority(const TDownloadNode *node, quint8 priority)
{
    if (!node)
        return;
    if (node->Kind == TDownloadNode::DownloadRow) {
        // A serial whose download is gone is skipped without a message.
        if (TPluginDownload *download = findDownload(node->Download))
            download->Priority = priority;
        return;
    }
    for (const auto &child : node->Children)
        setNodePriority(child.get(), priority);
}

// Turns the selected rows into nodes, dropping any index with no node; a null tree gives an empty
// list.
QList<const TDownloadNode *> selectedNodes(const TDownloadTree *tree)
{
    QList<const TDownloadNode *> nodes;
    if (!tree)
        return nodes;
    for (const QModelIndex &index : tree->SelectedRows()) {
        if (const TDownloadNode *node = tree->NodeAt(index))
            nodes.append(node);
    }
    return nodes;
}

// A null tree or a missing selection model counts as nothing selected.
bool hasSelection(const TListTree *tree)
{
    return tree && tree->selectionModel() && tree->selectionModel()->hasSelection();
}

} // namespace

// The table is a function-local static built on the first call; the constructor indexes it by id.
const std::array<TMainActions::TRow, int(TActionId::Count)> &TMainActions::Rows()
{
    using enum TActionId;
    using K = QKeySequence;
    // Row i must have id i. A new command needs its row inserted here at the same position as its
    // id in TActionId, or the constructor's assertion fails.
    static const std::array<TRow, int(Count)> rows = {{
        // View
        {actProjects, "actProjects", "&Projects", K(Qt::Key_F6), "Show Projects", biProjects, "View", false,
         [](TMainActions &a, bool) { a.m_main->ShowViewOf(actProjects); }},
        {actWeb, "actWeb", "&HTTP", K(Qt::Key_F7), "Show HTTP Downloads", biHttp, "View", false,
         [](TMainActions &a, bool) { a.m_main->ShowViewOf(actWeb); }},
        {actFile, "actFile", "&FTP", K(Qt::Key_F8), "Show FTP Downloads", biFtp, "View", false,
         [](TMainActions &a, bool) { a.m_main->ShowViewOf(actFile); }},
        {actNewsgroups, "actNewsgroups", "&NNTP", K(Qt::Key_F9), "Show NNTP Downloads", biNntp, "View", false,
         [](TMainActions &a, bool) { a.m_main->ShowViewOf(actNewsgroups); }},
        {actMisc, "actMisc", "&Misc", K(Qt::Key_F10), "Show Misc Downloads", biMisc, "View", false,
         [](TMainActions &a, bool) { a.m_main->ShowViewOf(actMisc); }},
        {actAll, "actAll", "&All Downloads", K(Qt::Key_F11), "Show All Downloads", biAll, "View", false,
         [](TMainActions &a, bool) { a.m_main->ShowViewOf(actAll); }},
        // Ctrl+N is New Job's.
        {actNews, "actNews", "&News", K(Qt::CTRL | Qt::SHIFT | Qt::Key_N), "Show News", biNews, "View", false,
         [](TMainActions &a, bool) { a.m_main->ShowNews(); }},
        {actOptions, "actOptions", "&Preferences...", K(Qt::ALT | Qt::Key_P), "Show Options", biOptions, "View",
         false, [](TMainActions &a, bool) { a.m_main->OptionsExecute(); }},
        {actPopupHProperties, "actPopupHProperties", "&Properties...", {}, "Show properties of selected item(s)",
         biProperties, "View", false, [](TMainActions &a, bool) { a.ShowSelectionProperties(); }},
        {actShowGrids, "actShowGrids", "Show &Grids", K(Qt::CTRL | Qt::ALT | Qt::Key_G), "Show Grids", biGrids,
         "View", true, [](TMainActions &a, bool checked) { a.m_main->ShowGridsToggled(checked); }},
        {actSounds, "actSounds", "&Sounds Effects", K(Qt::CTRL | Qt::ALT | Qt::Key_S), "Activate Sounds Effects",
         biSounds, "View", true, [](TMainActions &a, bool checked) { a.ToggleOption(optNoSound, !checked); }},
        {actOutlookBar, "actOutlookBar", "Show &Bar", K(Qt::CTRL | Qt::ALT | Qt::Key_B),
         "Show Shortcuts Bar (Oulook style bar on left)", biBar, "View", true,
         [](TMainActions &a, bool checked) { a.m_main->OutlookBarToggled(checked); }},
        {actDropTarget, "actDropTarget", "&Drop Target", K(Qt::CTRL | Qt::SHIFT | Qt::Key_T), "Show Drop Target",
         biDropTarget, "View", true, [](TMainActions &a, bool checked) { a.m_main->DropTargetToggled(checked); }},
        {actDetails, "actDetails", "Show &Details", K(Qt::CTRL | Qt::ALT | Qt::Key_D), "", biDetails, "View", true,
         [](TMainActions &a, bool checked) { a.m_main->DetailsToggled(checked); }},
        // File
        {actNewJob, "actNewJob", "&New Job...", K(Qt::CTRL | Qt::Key_N), "Start a New Job", biNewJob, "File", false,
         [](TMainActions &a, bool) { a.m_main->NewJob(); }},
        {actNewGrab, "actNewGrab", "Download a &File..", K(Qt::CTRL | Qt::SHIFT | Qt::Key_1),
         "Download a file by specifying its URL", biQuickDown, "File", false,
         [](TMainActions &a, bool) { a.QuickJob(TfoNewJob::jkDownload); }},
        {actDownloadWebsite, "actDownloadWebsite", "Download a &Website...", K(Qt::CTRL | Qt::SHIFT | Qt::Key_2),
         "Make a local copy of a complete website", biHttp, "File", false,
         [](TMainActions &a, bool) { a.QuickJob(TfoNewJob::jkWeb); }},
        {actDownloadFtp, "actDownloadFtp", "Download an &FTP...", K(Qt::CTRL | Qt::SHIFT | Qt::Key_3),
         "Make a local copy of a complete FTP", biFtp, "File", false,
         [](TMainActions &a, bool) { a.QuickJob(TfoNewJob::jkFtp); }},
        {actDownloadNNTP, "actDownloadNNTP", "Download a &Newsgroup...", K(Qt::CTRL | Qt::SHIFT | Qt::Key_4),
         "Download binaries from newsgroups", biNntp, "File", false,
         [](TMainActions &a, bool) { a.QuickJob(TfoNewJob::jkNews); }},
        {actQuickDown, "actQuickDown", "&Quick Download...", K(Qt::CTRL | Qt::Key_Insert),
         "Enter an URL to download without any option", biQuickDown, "File", false,
         [](TMainActions &a, bool) { a.m_main->Paste()->QuickDownload(); }},
        {actResumeTool, "actResumeTool", "&Resume Download...", {}, "Resume a download partially downloaded by Sivano",
         biResume, "File", false, [](TMainActions &, bool) { TfoResume::ResumeTool(); }},
        {actOpenProject, "actOpenProject", "&Open Project...", K(Qt::CTRL | Qt::Key_O), "Open a Project",
         biOpenProject, "File", false, [](TMainActions &a, bool) { a.OpenProjectFile(); }},
        {actSaveProjects, "actSaveProjects", "&Save All Projects", K(Qt::CTRL | Qt::Key_S), "Save all projects",
         biSaveAll, "File", false, [](TMainActions &a, bool) { a.SaveAll(); }},
        {actFileExit, "actFileExit", "E&xit", K(Qt::ALT | Qt::Key_F4), "Close Application", biExit, "File", false,
         [](TMainActions &a, bool) { a.m_main->FileExit(); }},
        // Edit and Downloads
        {actSelectAll, "actSelectAll", "Select &All", K(Qt::CTRL | Qt::Key_A), "Select all items", -1, "Edit", false,
         [](TMainActions &a, bool) { a.SelectAll(); }},
        {actSelectNone, "actSelectNone", "Select &None", {}, "Unselect all items", -1, "Edit", false,
         [](TMainActions &a, bool) { a.SelectNone(); }},
        {actInvertSelect, "actInvertSelect", "&Invert Selection", {}, "Invert the selection of items", -1, "Edit",
         false, [](TMainActions &a, bool) { a.InvertSelection(); }},
        {actCopy, "actCopy", "P&aste URL(s)", K(Qt::CTRL | Qt::SHIFT | Qt::Key_V), "Paste URL(s) from ClipBoard ",
         biPaste, "Edit", false, [](TMainActions &a, bool) { a.m_main->Paste()->PasteUrls(); }},
        {actDownloadPlay, "actDownloadPlay", "&Start Selected(s)", K(Qt::CTRL | Qt::Key_D),
         "Start selected(s) download(s)", biStart, "Downloads", false,
         [](TMainActions &a, bool) { a.RunCommand(cmdStart); }},
        {actDownloadPause, "actDownloadPause", "&Pause Selected(s)", K(Qt::CTRL | Qt::Key_P),
         "Pause selected download(s)", biPause, "Downloads", false,
         [](TMainActions &a, bool) { a.RunCommand(cmdPause); }},
        {actDownloadStop, "actDownloadStop", "&Delete Selected(s)", K(Qt::CTRL | Qt::Key_Delete),
         "Delete selected downloads", biDelete, "Downloads", false,
         [](TMainActions &a, bool) { a.RunCommand(cmdDelete); }},
        {actBrowseDownload, "actBrowseDownload", "Open &Download Directory...", K(Qt::ALT | Qt::Key_Return),
         "Open the download directory in explorer", biBrowse, "Downloads", false,
         [](TMainActions &a, bool) { a.BrowseDownloadDir(); }},
        {actReset, "actReset", "&Reset Counter", K(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), "Reset Total Counter",
         biClear, "Downloads", false, [](TMainActions &a, bool) { a.m_main->MainStatus()->ResetCounter(); }},
        {actSpeedHttp, "actSpeedHttp", "Limit &HTTP Speed", {}, "Limit the speed of HTTP downloads", biSpeed,
         "Downloads", true, [](TMainActions &a, bool checked) { a.ToggleSpeed(QStringLiteral("DownHttp"), checked); }},
        {actSpeedFtp, "actSpeedFtp", "Limit &FTP Speed", {}, "Limit the speed of FTP downloads", biSpeed, "Downloads",
         true, [](TMainActions &a, bool checked) { a.ToggleSpeed(QStringLiteral("DownFtp"), checked); }},
        {actSpeedNntp, "actSpeedNntp", "&Limit NNTP Speed", {}, "Limit the speed of NNTP downloads", biSpeed,
         "Downloads", true, [](TMainActions &a, bool checked) { a.ToggleSpeed(QStringLiteral("DownNntp"), checked); }},
        {actSpeedMisc, "actSpeedMisc", "Limit &Misc Speed", {}, "Limit the speed of Misc downloads", biSpeed,
         "Downloads", true, [](TMainActions &a, bool checked) { a.ToggleSpeed(QStringLiteral("DownMisc"), checked); }},
        // Tools and Help
        {actMonitoring, "actMonitoring", "&Monitor Clicks", K(Qt::CTRL | Qt::ALT | Qt::Key_M),
         "Monitor clicks on your browser", biMonitor, "Tools", true,
         [](TMainActions &a, bool checked) { a.ToggleOption(optMonitorDisabled, !checked); }},
        {actFilterBanner, "actFilterBanner", "&Filter Banners", K(Qt::CTRL | Qt::ALT | Qt::Key_A),
         "Block the banners whose addresses the browser hands to Sivano", biFilter, "Tools", true,
         [](TMainActions &a, bool checked) { a.ToggleOption(optFiltering, checked); }},
        // The browsers the pop-up killer watches for this setting here.
        {actPopupExplorer, "actPopupExplorer", "Kill Popups for &Chromium, Chrome, Epiphany, Falkon and Konqueror", {},
         "Watch Chromium, Chrome, Epiphany, Falkon and Konqueror for popups", biPopup, "Tools", true,
         [](TMainActions &, bool checked) {
             // With no Sucker or no pop-up service the check mark changes and nothing else
             // happens.
             if (Sucker && Sucker->Popup)
                 Sucker->Popup->SetExplorer(checked);
         }},
        {actPopupNetscape, "actPopupNetscape", "Kill Popups for &Netscape", {}, "Spy Netscape for popups", biPopup,
         "Tools", true,
         [](TMainActions &, bool checked) {
             if (Sucker && Sucker->Popup)
                 Sucker->Popup->SetNetscape(checked);
         }},
        {actPopupOpera, "actPopupOpera", "Kill Popups for &Opera", {}, "Spy Opera for popups", biPopup, "Tools", true,
         [](TMainActions &, bool checked) {
             if (Sucker && Sucker->Popup)
                 Sucker->Popup->SetOpera(checked);
         }},
        {actAddPopup, "actAddPopup", "Add &Popup...", {}, "", biPopup, "Tools", false,
         [](TMainActions &, bool) {
             // Without Sucker the command does nothing.
             if (Sucker)
                 Sucker->AddPopupDialog();
         }},
        {actScheduler, "actScheduler", "&Scheduler...", K(Qt::CTRL | Qt::Key_E), "Start downloads on a specific date",
         biScheduler, "Tools", false, [](TMainActions &, bool) { TfoScheduler::ShowScheduler(); }},
        {actShowStats, "actShowStats", "Statistics...", K(Qt::ALT | Qt::Key_S),
         "Show Stats (banners blocked, popups killed, ...)", biStatistics, "Tools", false,
         [](TMainActions &, bool) { TfoStats::ShowStats(); }},
        {actHelp, "actHelp", "&Help", K(Qt::CTRL | Qt::Key_F1), "Show Help", biHelp, "Help", false,
         [](TMainActions &a, bool) { a.m_main->MainPages()->OpenHelp(a.m_main->Language()); }},
        {actMentorix, "actMentorix", "Dr &Mentorix", K(Qt::Key_F1),
         "Ask help to Dr Mentorix (Microsoft Agent Required)", biAssistant, "Help", false,
         [](TMainActions &a, bool) {
             // Does nothing when Sucker is not set.
             if (Sucker)
                 Sucker->ExecAgent(QStringLiteral("Main"), a.m_main);
         }},
        {actSupport, "actSupport", "&Support", K(Qt::ALT | Qt::Key_F1), "Show Support Page", biSupport, "Help", false,
         [](TMainActions &a, bool) { a.m_main->ShowSupport(); }},
        {actContact, "actContact", "&Contact Us", {}, "", biContact, "Help", false,
         [](TMainActions &a, bool) { a.m_main->MainPages()->ContactUs(); }},
        {actVisitSite, "actVisitSite", "&Visit Website...", {}, "", biWebsite, "Help", false,
         [](TMainActions &a, bool) { a.m_main->MainPages()->VisitSite(); }},
        {actCheckUpdate, "actCheckUpdate", "&Check for Update", {}, "Check for Update on Sivano's website", biUpdate,
         "Help", false, [](TMainActions &, bool) { CheckForUpdate(true); }},
        {actAbout, "actAbout", "&About", K(Qt::CTRL | Qt::Key_F10), "Show About", biAbout, "Help", false,
         [](TMainActions &a, bool) { a.m_main->ShowAbout(); }},
        {actMinimizeMain, "actMinimizeMain", "actMinimizeMain", K(Qt::CTRL | Qt::Key_F4), "", -1, "Help", false,
         [](TMainActions &a, bool) {
             // Queued, as a posted minimise command would be: the key that
             // asked for it is handled first.
             QTimer::singleShot(0, a.m_main, [main = QPointer<TfoMain>(a.m_main)] {
                 // The guarded pointer turns the queued call into a no-op if the window is
                 // destroyed before the event loop reaches it.
                 if (main)
                     main->showMinimized();
             });
         }},
        // History
        {actHistoryToday, "actHistoryToday", "&Today", K(Qt::Key_F2), "", biHistoryToday, "History", false,
         [](TMainActions &a, bool) { a.m_main->ShowViewOf(actHistoryToday); }},
        {actHistoryWeek, "actHistoryWeek", "&This Week", K(Qt::Key_F3), "", biHistoryWeek, "History", false,
         [](TMainActions &a, bool) { a.m_main->ShowViewOf(actHistoryWeek); }},
        {actHistoryMonth, "actHistoryMonth", "&This Month", K(Qt::Key_F4), "", biHistoryMonth, "History", false,
         [](TMainActions &a, bool) { a.m_main->ShowViewOf(actHistoryMonth); }},
        {actHistoryAll, "actHistoryAll", "&All Files", K(Qt::Key_F5), "", biHistoryAll, "History", false,
         [](TMainActions &a, bool) { a.m_main->ShowViewOf(actHistoryAll); }},
        {actHistoryEdit, "actHistoryEdit", "&Edit...", {}, "", biCategory, "History", false,
         [](TMainActions &a, bool) { a.m_main->EditCategories(); }},
        {actClearHistory, "actClearHistory", "&Clear", {}, "", biClear, "History", false,
         [](TMainActions &a, bool) { a.m_main->ClearHistory(); }},
        // The download lists' and the Projects list's menus
        {actPopupEmpty, "actPopupEmpty", "Please select an item", {}, "", -1, "Popup", false, nullptr},
        {actPopupInfoText, "actPopupInfoText", "actPopupInfoText", {}, "", -1, "Popup", false, nullptr},
        {actPopupSeparator, "actPopupSeparator", "-", {}, "", -1, "Popup", false, nullptr},
        {actPopupHPriority, "actPopupHPriority", "&Priority", {}, "", -1, "Popup", false, nullptr},
        {actPopupHPriorityIdle, "actPopupHPriorityIdle", "&Idle", {}, "", -1, "Popup", true,
         [](TMainActions &a, bool) { a.SetSelectionPriority(1); }},
        {actPopupHPriorityBelowNormal, "actPopupHPriorityBelowNormal", "&Below Normal", {}, "", -1, "Popup", true,
         [](TMainActions &a, bool) { a.SetSelectionPriority(2); }},
        {actPopupHPriorityNormal, "actPopupHPriorityNormal", "&Normal", {}, "", -1, "Popup", true,
         [](TMainActions &a, bool) { a.SetSelectionPriority(3); }},
        {actPopupHPriorityAboveNormal, "actPopupHPriorityAboveNormal", "&Above Normal", {}, "", -1, "Popup", true,
         [](TMainActions &a, bool) { a.SetSelectionPriority(4); }},
        {actPopupHPriorityTopMost, "actPopupHPriorityTopMost", "&Top Most", {}, "", -1, "Popup", true,
         [](TMainActions &a, bool) { a.SetSelectionPriority(5); }},
        {actPopupHSurfTo, "actPopupHSurfTo", "&Open URL in Browser", {}, "", -1, "Popup", false,
         [](TMainActions &a, bool) { a.m_main->Paste()->OpenSelectedInBrowser(); }},
        {actPopupHCopyUrl, "actPopupHCopyUrl", "Copy U&RL ", {}, "", -1, "Popup", false,
         [](TMainActions &a, bool) { a.m_main->Paste()->CopySelectedUrls(); }},
        // Import and export: each preselects the file type of its entry.
        {actImportHtml, "actImportHtml", "&HTML...", {}, "", biImport, "Import", false,
         [](TMainActions &a, bool) { a.m_main->Exchange()->ImportFile(4); }},
        {actImportXML, "actImportXML", "&XML...", {}, "", biImport, "Import", false,
         [](TMainActions &a, bool) { a.m_main->Exchange()->ImportFile(1); }},
        {actImportList, "actImportList", "&List...", {}, "", biImport, "Import", false,
         [](TMainActions &a, bool) { a.m_main->Exchange()->ImportFile(3); }},
        {actImportGetright, "actImportGetright", "&GetRight File...", {}, "", biImport, "Import", false,
         [](TMainActions &a, bool) { a.m_main->Exchange()->ImportFile(2); }},
        {actExportXml, "actExportXml", "&XML...", {}, "", biExport, "Export", false,
         [](TMainActions &a, bool) { a.m_main->Exchange()->ExportSelection(5); }},
        {actExportList, "actExportList", "&List...", {}, "", biExport, "Export", false,
         [](TMainActions &a, bool) { a.m_main->Exchange()->ExportSelection(3); }},
        {actExportHtml, "actExportHtml", "&HTML...", {}, "", biExport, "Export", false,
         [](TMainActions &a, bool) { a.m_main->Exchange()->ExportSelection(1); }},
        {actExportCsv, "actExportCsv", "&CSV...", {}, "", biExport, "Export", false,
         [](TMainActions &a, bool) { a.m_main->Exchange()->ExportSelection(4); }},
        {actExportGetright, "actExportGetright", "&GetRight File...", {}, "", biExport, "Export", false,
         [](TMainActions &a, bool) { a.m_main->Exchange()->ExportSelection(2); }},
        // Tray; "Close this menu" only closes the menu, as any entry does.
        {actRestore, "actRestore", "&Restore", {}, "", biRestore, "Tray", false,
         [](TMainActions &a, bool) { a.m_main->RestoreFromTray(); }},
        {actMinimize, "actMinimize", "&Minimize", {}, "", biMinimize, "Tray", false,
         [](TMainActions &a, bool) { a.m_main->Minimize(); }},
        {actClosePopup, "actClosePopup", "&Close this menu", {}, "", -1, "Tray", false, nullptr},
        // Navigation bar groups: their captions only.
        {actMenuMain, "actMenuMain", "&Main", {}, "", -1, "Bar", false, nullptr},
        {actMenuDownloads, "actMenuDownloads", "&Downloads", {}, "", -1, "Bar", false, nullptr},
        {actMenuHistory, "actMenuHistory", "&History", {}, "", -1, "Bar", false, nullptr},
        {actMenuHelp, "actMenuHelp", "He&lp", {}, "", -1, "Bar", false, nullptr},
    }};
    // The same array is returned on every call.
    return rows;
}

// The list is a child of the window, and so are the actions and menus it makes, so they all live
// as long as the window does.
TMainActions::TMainActions(TfoMain *main)
    : QObject(main)
    , m_main(main)
{
    // A fixed object name, so the list can be found among the window's children.
    setObjectName(QStringLiteral("ActionList1"));
    // Runs over the ids in order, so m_list[i] is the action of id i, which is what Action(id)
    // reads.
    for (int i = 0; i < int(TActionId::Count); ++i) {
        const TRow &row = Rows()[i];
        // The table is in the order of the ids.
        Q_ASSERT(int(row.Id) == i);
        // Captions are translated under this class's tr() context, so a language file must list
        // them there.
        auto *action = new QAction(tr(row.Caption), main);
        action->setObjectName(QLatin1String(row.Name));
        if (*row.Hint)
            action->setStatusTip(tr(row.Hint));
        action->setShortcut(row.Key);
        action->setCheckable(row.Checkable);
        action->setProperty(ImageProperty, row.Image);
        action->setProperty(CategoryProperty, QLatin1String(row.Category));
        // The handler is copied into the lambda by value; the lambda is bound to this, so it goes
        // away when the list does.
        if (row.Handler) {
            const TRow::THandler handler = row.Handler;
            connect(action, &QAction::triggered, this, [this, handler](bool checked) { handler(*this, checked); });
        }
        // Its keys work wherever the focus is in the window.
        main->addAction(action);
        // The list only keeps a pointer; the window owns the action.
        m_list.append(action);
    }
    // The two context menus and the priority submenu are owned by the window and start empty; the
    // Build functions fill them each time they show.
    m_downloadPopup = new QMenu(main);
    m_downloadPopup->setObjectName(QStringLiteral("DownloadPopup"));
    m_projectsPopup = new QMenu(main);
    m_projectsPopup->setObjectName(QStringLiteral("ProjectsPopup"));
    m_priorityMenu = new QMenu(main);
    m_priorityMenu->setObjectName(QStringLiteral("PriorityPopup"));
    // The Priority row becomes a submenu entry; AddPriorityMenu refills that submenu on each
    // build.
    Action(TActionId::actPopupHPriority)->setMenu(m_priorityMenu);
    // The "-" row becomes a real separator, and NameSeparator clears any text a language file gave
    // it.
    Action(TActionId::actPopupSeparator)->setSeparator(true);
    // The "Please select an item" placeholder stays disabled, so choosing it does nothing.
    Action(TActionId::actPopupEmpty)->setEnabled(false);
    // Building the menus at show time lets them match the selection of that moment without
    // tracking selection changes.
    connect(m_downloadPopup, &QMenu::aboutToShow, this, &TMainActions::BuildDownloadPopup);
    connect(m_projectsPopup, &QMenu::aboutToShow, this, &TMainActions::BuildProjectsPopup);
}

TMainActions::~TMainActions() = default;

// Each download tree gets the download menu at once, and the projects tree is attached if it
// already exists. UniqueConnection keeps repeated calls from connecting the page-change hook
// twice.
void TMainActions::AttachLists()
{
    if (TDownloadViews *views = m_main->DownloadViews()) {
        for (TDownloadTree *tree : views->Trees())
            tree->SetPopupMenu(m_downloadPopup);
    }
    AttachProjectTree();
    // The Projects list may be placed later: it is looked for when a page
    // is shown.
    if (QStackedWidget *pages = m_main->Pages())
        connect(pages, &QStackedWidget::currentChanged, this, &TMainActions::AttachProjectTree, Qt::UniqueConnection);
}

// --- The shown list ---------------------------------------------------------------

TListTree *TMainActions::CurrentTree() const
{
    // Chooses the tree from the current page index; News and any other page give null, so the
    // selection commands do nothing there.
    QStackedWidget *pages = m_main->Pages();
    if (!pages)
        return nullptr;
    switch (pages->currentIndex()) {
    case TfoMain::HttpSheet:
    case TfoMain::FtpSheet:
    case TfoMain::NewsgroupSheet:
    case TfoMain::MiscSheet:
    case TfoMain::AllSheet:
        return CurrentDownloadTree();
    case TfoMain::ProjectsSheet:
        return ProjectTree();
    // The History page has no dedicated accessor; the first TListTree found below its widget is
    // used.
    case TfoMain::HistorySheet: {
        QWidget *page = m_main->Page(TfoMain::HistorySheet);
        return page ? page->findChild<TListTree *>() : nullptr;
    }
    default:
        return nullptr;
    }
}

// Null on every page except the five download pages, so a non-null result also means a download
// list is shown.
TDownloadTree *TMainActions::CurrentDownloadTree() const
{
    TDownloadViews *views = m_main->DownloadViews();
    QStackedWidget *pages = m_main->Pages();
    if (!views || !pages)
        return nullptr;
    switch (pages->currentIndex()) {
    case TfoMain::HttpSheet:
        return views->HttpTree();
    case TfoMain::FtpSheet:
        return views->FtpTree();
    case TfoMain::NewsgroupSheet:
        return views->NntpTree();
    case TfoMain::MiscSheet:
        return views->MiscTree();
    case TfoMain::AllSheet:
        return views->AllTree();
    default:
        return nullptr;
    }
}

TProjectTree *TMainActions::ProjectTree() const
{
    // Searched for on each call; null until the Projects page holds a project tree.
    QWidget *page = m_main->Page(TfoMain::ProjectsSheet);
    return page ? page->findChild<TProjectTree *>() : nullptr;
}

// True on any download page; the Projects page counts only when allowProjects is set. History
// never counts.
bool TMainActions::IsActionView(bool allowProjects) const
{
    if (CurrentDownloadTree())
        return true;
    return allowProjects && m_main->Pages() && m_main->Pages()->currentIndex() == TfoMain::ProjectsSheet;
}

// On a download page only download and project rows count. A selection made only of group rows
// counts as nothing selected, so the download menu shows just the placeholder.
bool TMainActions::NothingSelected() const
{
    if (TDownloadTree *tree = CurrentDownloadTree()) {
        for (const TDownloadNode *node : selectedNodes(tree)) {
            if (node->Kind == TDownloadNode::DownloadRow || node->Kind == TDownloadNode::ProjectRow)
                return false;
        }
        return true;
    }
    // On Projects, a missing tree counts as an empty selection.
    if (m_main->Pages() && m_main->Pages()->currentIndex() == TfoMain::ProjectsSheet) {
        TProjectTree *tree = ProjectTree();
        return !tree || tree->SelectedProjects().isEmpty();
    }
    // Every other page reports nothing selected.
    return true;
}

// Counts as a refusal when Sucker or its window services are missing, so a delete is cancelled
// then.
bool TMainActions::ConfirmDelete() const
{
    return Sucker && Sucker->Windows && Sucker->Windows->ask(Strings::ConfDelete);
}

// Called from AttachLists and on every page change, until a project tree exists; the property mark
// limits each tree to one set of connections.
void TMainActions::AttachProjectTree()
{
    TProjectTree *tree = ProjectTree();
    if (!tree || tree->property(AttachedProperty).toBool())
        return;
    tree->setProperty(AttachedProperty, true);
    m_projectTree = tree;
    // A popup menu the list's owner has already set is kept; only a tree without one gets the
    // projects menu.
    if (!tree->PopupMenu())
        tree->SetPopupMenu(m_projectsPopup);
    // The list's owner passes its Delete key and double click on to the
    // commands; a double click finds Properties enabled for the selection.
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, tree] { Action(TActionId::actPopupHProperties)->setEnabled(hasSelection(tree)); });
}

// --- Commands over the selection ---------------------------------------------

void TMainActions::RunCommand(TCommand command)
{
    // Does nothing, not even a status message, without Sucker.
    if (!Sucker)
        return;
    TListTree *tree = CurrentTree();
    // Outside a download or Projects page, or with nothing selected, the user sees a status
    // message instead. History counts as outside, since IsActionView gives false there.
    if (!tree || !IsActionView(true) || !hasSelection(tree)) {
        Sucker->Windows->showMessage(Strings::StatusSelect);
        return;
    }
    // Null here means the command acts on the Projects page.
    TDownloadTree *downloads = CurrentDownloadTree();
    if (command == cmdDelete) {
        // The confirmation option depends on the list: optConfDown on a download page,
        // optConfProject on Projects. With the option off, nothing is asked.
        const bool ask = Sucker->Options->GetBool(downloads ? optConfDown : optConfProject);
        if (ask && !ConfirmDelete())
            return;
    }
    // Rows may go while the walk runs (a stopped download is freed, a
    // stopped project closes): the walk holds ids and guarded projects, and
    // looks each one up when its turn comes.
    QList<qint64> serials;
    QList<QPointer<TSProject>> projects;
    // Serials, not nodes, are kept, and seen stops a download that is both selected and under a
    // selected group from being handled twice.
    if (downloads) {
        QSet<qint64> seen;
        for (const TDownloadNode *node : selectedNodes(downloads))
            collectDownloads(node, serials, seen);
    } else if (TProjectTree *list = ProjectTree()) {
        for (TSProject *project : list->SelectedProjects())
            projects.append(project);
    }
    {
        // The start passes asked for meanwhile wait for the end of the walk.
        TSucker::Batch batch(Sucker);
        // Start leaves a running item alone; pause and delete always apply.
        const auto apply = [command](auto *item, quint8 running, quint8 start, quint8 pause, quint8 stop) {
            // Examples: Start on a running download changes nothing and on a paused one sets
            // dcQueue; Pause sets dcPause and Delete sets dcStop whatever the status. Projects
            // follow the same rule with their own codes.
            if (command != cmdStart)
                item->SetStatus(command == cmdPause ? pause : stop);
            else if (item->Status != running)
                item->SetStatus(start);
        };
        // Each download is looked up when its turn comes; one freed earlier in the walk is
        // skipped.
        for (qint64 serial : std::as_const(serials)) {
            if (TPluginDownload *download = findDownload(serial))
                apply(download, dsRunning, dcQueue, dcPause, dcStop);
        }
        // A project closed during the walk leaves a null guard and is skipped.
        for (const QPointer<TSProject> &project : std::as_const(projects)) {
            if (project)
                apply(project.data(), psRunning, psWaiting, psPaused, psStopped);
        }
    }
    if (!Sucker)
        return;
    // The start pass runs after every command and only once the batch above has closed; Refresh
    // runs only after Pause or Delete.
    Sucker->StartDownloads();
    if (command != cmdStart)
        Sucker->Refresh();
}

// Takes priorities 1 to 5 from the priority entries; it does nothing off the download and Projects
// pages.
void TMainActions::SetSelectionPriority(quint8 priority)
{
    if (!Sucker || !IsActionView(true))
        return;
    if (TDownloadTree *tree = CurrentDownloadTree()) {
        {
            // The inner block ends the batch before the lists refresh.
            TSucker::Batch batch(Sucker);
            for (const TDownloadNode *node : selectedNodes(tree))
                setNodePriority(node, priority);
        }
        // Both rows of a download show it: its protocol's list and All.
        if (TDownloadViews *views = m_main->DownloadViews())
            views->RefreshAll();
        return;
    }
    if (TProjectTree *tree = ProjectTree()) {
        // The projects are guarded before any change, as in RunCommand, so one closed meanwhile is
        // skipped.
        QList<QPointer<TSProject>> projects;
        for (TSProject *project : tree->SelectedProjects())
            projects.append(project);
        TSucker::Batch batch(Sucker);
        for (const QPointer<TSProject> &project : std::as_const(projects)) {
            if (!project)
                continue;
            project->SetPriority(priority);
            // The tree's model is told about each project so that its row shows the new priority.
            tree->Model()->ProjectChanged(project);
        }
    }
}

void TMainActions::ShowSelectionProperties()
{
    TListTree *tree = CurrentTree();
    // Selected rows are checked before the page, so an empty selection on any page stops here
    // quietly.
    if (!Sucker || !hasSelection(tree) || !IsActionView(true))
        return;
    // Above PropertiesLimit the user is asked first, with the count put in the %d placeholder.
    // Example: 40 selected rows give a question naming 40, and No opens no windows.
    const int count = int(tree->SelectedRows().size());
    if (count > PropertiesLimit
        && !Sucker->Windows->ask(Strings::fillPlaceholder(Strings::ConfProperties, u"%d", QString::number(count))))
        return;
    // A properties window may run its own loop: each entry is looked up
    // when its turn comes, in list order.
    struct Entry
    {
        // A serial of 0 marks a project entry; only Project is read then.
        qint64 Serial;
        QPointer<TSProject> Project;
    };
    QList<Entry> entries;
    // Group rows open nothing. Project rows in a download list open the project's own window, in
    // selection order.
    if (TDownloadTree *downloads = CurrentDownloadTree()) {
        for (const TDownloadNode *node : selectedNodes(downloads)) {
            if (node->Kind == TDownloadNode::DownloadRow)
                entries.append({node->Download, nullptr});
            else if (node->Kind == TDownloadNode::ProjectRow && node->Project)
                entries.append({0, node->Project});
        }
    } else if (TProjectTree *list = ProjectTree()) {
        for (TSProject *project : list->SelectedProjects())
            entries.append({0, project});
    }
    // Each entry is looked up again just before its window opens, since an earlier window may have
    // freed a download or closed a project.
    for (const Entry &entry : std::as_const(entries)) {
        if (entry.Serial) {
            // A download that is gone by its turn is skipped.
            if (TPluginDownload *download = findDownload(entry.Serial))
                download->ShowProperties();
        } else if (entry.Project) {
            TfoProjectProperties::ShowProperties(entry.Project, m_main);
        }
    }
}

// Selects every row at every level below the root, all columns, and replaces the old selection.
void TMainActions::SelectAll()
{
    TListTree *tree = CurrentTree();
    if (!tree || !tree->model() || !tree->selectionModel())
        return;
    QItemSelection all;
    addRows(tree->model(), tree->rootIndex(), all);
    tree->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

// Without a shown list or selection model nothing happens.
void TMainActions::SelectNone()
{
    if (TListTree *tree = CurrentTree(); tree && tree->selectionModel())
        tree->selectionModel()->clearSelection();
}

// Rows that are not fully selected are selected across all columns, and selected rows are left
// out; ClearAndSelect then drops them. Example: with rows A, B and C and only B selected, A and C
// end up selected.
void TMainActions::InvertSelection()
{
    TListTree *tree = CurrentTree();
    if (!tree || !tree->model() || !tree->selectionModel())
        return;
    const QAbstractItemModel *model = tree->model();
    const QItemSelectionModel *selected = tree->selectionModel();
    QItemSelection flipped;
    // std::function lets the lambda call itself for rows with children.
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int columns = model->columnCount(parent);
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex row = model->index(r, 0, parent);
            // isRowSelected needs every column, so a partly selected row counts as unselected and
            // becomes fully selected.
            if (!selected->isRowSelected(r, parent) && columns > 0)
                flipped.select(row, model->index(r, columns - 1, parent));
            if (model->hasChildren(row))
                walk(row);
        }
    };
    walk(tree->rootIndex());
    tree->selectionModel()->select(flipped, QItemSelectionModel::ClearAndSelect);
}

// --- List menus -----------------------------------------------------------------

quint8 TMainActions::MenuPriority(const QList<const TDownloadNode *> &rows)
{
    // Gives the shared priority, or NoPriority when the download rows disagree. The first row may
    // be a group, read through its first child download; group rows after it are not compared.
    // Example: two downloads at 3 give 3; at 3 and 5 they give 0.
    if (rows.isEmpty())
        return NoPriority;
    const quint8 first = nodePriority(rows.first());
    for (const TDownloadNode *node : rows) {
        if (node->Kind == TDownloadNode::DownloadRow && nodePriority(node) != first)
            return NoPriority;
    }
    return first;
}

quint8 TMainActions::MenuPriority(const QList<TSProject *> &projects)
{
    // A null first project gives NoPriority; null projects further on are skipped.
    if (projects.isEmpty() || !projects.first())
        return NoPriority;
    const quint8 first = projects.first()->Priority;
    for (const TSProject *project : projects) {
        if (project && project->Priority != first)
            return NoPriority;
    }
    return first;
}

// Clearing first keeps the five shared entries from being added twice when the other menu was
// built last.
void TMainActions::AddPriorityMenu(QMenu *menu, quint8 checked)
{
    m_priorityMenu->clear();
    using enum TActionId;
    const TActionId entries[] = {actPopupHPriorityIdle, actPopupHPriorityBelowNormal, actPopupHPriorityNormal,
                                 actPopupHPriorityAboveNormal, actPopupHPriorityTopMost};
    // Entry i stands for priority i + 1, matching SetSelectionPriority. Example: checked 3 checks
    // Normal; checked 0 checks none.
    for (int i = 0; i < 5; ++i) {
        QAction *entry = Action(entries[i]);
        entry->setChecked(checked == i + 1);
        m_priorityMenu->addAction(entry);
    }
    // Only the submenu's parent entry goes into menu; the five entries live in m_priorityMenu.
    menu->addAction(Action(TActionId::actPopupHPriority));
}

QAction *TMainActions::NameSeparator() const
{
    // A separator with a text (a language file may give it one) would be
    // drawn as a section title.
    QAction *separator = Action(TActionId::actPopupSeparator);
    // The separator is shared by both menus, so its text is cleared each time it is added.
    separator->setText(QString());
    return separator;
}

// Layout: a name line and separator when exactly one row is selected, then Start, Pause and
// Delete, Priority, Open and Copy URL, and Properties.
void TMainActions::BuildDownloadPopup()
{
    QMenu *menu = m_downloadPopup;
    menu->clear();
    TDownloadTree *tree = CurrentDownloadTree();
    // Properties is shared with the projects menu, so its enabled state is set again on every
    // build.
    Action(TActionId::actPopupHProperties)->setEnabled(hasSelection(tree));
    // No selection, or only group rows selected, leaves just the disabled placeholder.
    if (!hasSelection(tree) || NothingSelected()) {
        menu->addAction(Action(TActionId::actPopupEmpty));
        return;
    }
    const QList<const TDownloadNode *> nodes = selectedNodes(tree);
    if (nodes.size() == 1) {
        const TDownloadNode *node = nodes.first();
        QString name;
        // The name comes from the row's kind: a download's own name, a project's name, or a group
        // row's caption.
        if (node->Kind == TDownloadNode::DownloadRow) {
            if (TPluginDownload *download = findDownload(node->Download))
                name = download->GetName();
        } else if (node->Kind == TDownloadNode::ProjectRow) {
            name = node->Project ? node->Project->Name : QString();
        } else {
            name = node->Caption;
        }
        // The info entry is shared by both menus, so its text is set on each build.
        QAction *info = Action(TActionId::actPopupInfoText);
        // A name is no access key.
        info->setText(TSUtils::Ellipsis(name, NameEntryLength).replace(QLatin1Char('&'), QLatin1String("&&")));
        menu->addAction(info);
        menu->addAction(NameSeparator());
    }
    // These are the same actions the main menus use, so their handlers act on the current page's
    // selection.
    for (TActionId id : {TActionId::actDownloadPlay, TActionId::actDownloadPause, TActionId::actDownloadStop})
        menu->addAction(Action(id));
    // Separators are added to the menu directly and are cleared with it on the next build.
    menu->addSeparator();
    // The check mark follows the selection: the submenu is refilled on every build.
    AddPriorityMenu(menu, MenuPriority(nodes));
    menu->addSeparator();
    // News articles have no page to open.
    if (tree != m_main->DownloadViews()->NntpTree())
        menu->addAction(Action(TActionId::actPopupHSurfTo));
    menu->addAction(Action(TActionId::actPopupHCopyUrl));
    menu->addSeparator();
    menu->addAction(Action(TActionId::actPopupHProperties));
}

// Built like the download menu without the URL entries. Any selected project counts, and the name
// line is not shortened.
void TMainActions::BuildProjectsPopup()
{
    QMenu *menu = m_projectsPopup;
    menu->clear();
    TProjectTree *tree = ProjectTree();
    Action(TActionId::actPopupHProperties)->setEnabled(hasSelection(tree));
    // Without a projects tree, only the placeholder is shown.
    const QList<TSProject *> projects = tree ? tree->SelectedProjects() : QList<TSProject *>();
    if (projects.isEmpty()) {
        menu->addAction(Action(TActionId::actPopupEmpty));
        return;
    }
    if (projects.size() == 1) {
        QAction *info = Action(TActionId::actPopupInfoText);
        // Names are copied before '&' is doubled, since replace works in place and the project's
        // own name must stay as it is.
        info->setText(QString(projects.first()->Name).replace(QLatin1Char('&'), QLatin1String("&&")));
        menu->addAction(info);
        menu->addAction(NameSeparator());
    }
    for (TActionId id : {TActionId::actDownloadPlay, TActionId::actDownloadPause, TActionId::actDownloadStop})
        menu->addAction(Action(id));
    menu->addSeparator();
    // Mixed priorities among the selected projects leave every entry unchecked.
    AddPriorityMenu(menu, MenuPriority(projects));
    menu->addSeparator();
    menu->addAction(Action(TActionId::actPopupHProperties));
}

// --- Other commands ---------------------------------------------------------------

void TMainActions::ToggleOption(int option, bool value)
{
    // Without Sucker only the action's check mark changes.
    if (Sucker)
        Sucker->Options->SetBool(option, value);
}

void TMainActions::ToggleSpeed(const QString &section, bool value)
{
    // Writes LimitSpeed in the section given by the row, for example "DownHttp" for the HTTP
    // entry.
    if (Sucker)
        Sucker->Options->SetSectionBool(section, QStringLiteral("LimitSpeed"), value);
}

void TMainActions::QuickJob(int kind)
{
    // kind is cast straight to TJobKind; the rows pass TfoNewJob's own values.
    TfoNewJob::Run(m_main, TfoNewJob::TJobKind(kind));
}

void TMainActions::SaveAll()
{
    // Without an options file name nothing is saved.
    if (Sucker && !Sucker->OptionsFile.isEmpty())
        Sucker->SaveToFile(Sucker->OptionsFile, true);
}

void TMainActions::BrowseDownloadDir()
{
    if (!Sucker)
        return;
    const QString folder = Sucker->Options->GetStr(optDownloadDir);
    // An empty folder, or a path that is not a directory, gives a message with the path in %path%;
    // otherwise the folder is opened.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        Sucker->Windows->showMessage(Strings::fillPlaceholder(Strings::OpenFolderFailed, u"%path%", folder));
    else
        Sucker->Windows->openDocument(folder);
}

void TMainActions::OpenProjectFile()
{
    // Offers only *.spf files under the project type's caption.
    FileRequest request;
    request.Caption = Strings::BoxOpenProject;
    request.Filters = QStringList{FileRequest::Filter(Strings::TypeProject, QLatin1StringView("*.spf"))};
    const QString file = Chooser::current().openFile(m_main, request);
    // A cancelled dialog returns an empty name; a path that is not an existing file is ignored as
    // well.
    if (!file.isEmpty() && QFileInfo(file).isFile())
        m_main->OpenProject(file);
}
