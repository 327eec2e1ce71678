#include "ui/forms/mainactions.h"

#include "base/utils.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "core/downloadevents.h"
#include "core/engine/project.h"
#include "core/options.h"
#include "core/services/popup.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/chooser.h"
#include "ui/forms/downloadlist.h"
#include "ui/forms/downloadviews.h"
#include "ui/forms/main.h"
#include "ui/forms/newjob.h"
#include "ui/forms/projectlist.h"
#include "ui/forms/projectproperties.h"

#include <QAction>
#include <QFileInfo>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>

#include <functional>

// One action of the list. An empty caption or hint leaves the window's own.
struct TMainActions::TRow
{
    const char *Name;
    const char *Caption;
    QKeySequence Key;
    const char *Hint;
    const char *Category;
    bool Checkable;
};

namespace {

const char *const CategoryProperty = "Category";
const char *const ImageProperty = "ImageIndex";
const char *const AttachedProperty = "ListActionsAttached";

constexpr quint8 NoPriority = 0;

QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

// The rows of a list under parent, each with its columns, for the selection
// model.
void addRows(const QAbstractItemModel *model, const QModelIndex &parent, QItemSelection &selection)
{
    const int rows = model->rowCount(parent);
    const int columns = model->columnCount(parent);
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
    if (!node)
        return;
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

TPluginDownload *findDownload(qint64 serial)
{
    return Sucker && Sucker->Downloads ? Sucker->Downloads->find(serial) : nullptr;
}

// A download row's priority byte; a group's is that of its first child
// download.
quint8 nodePriority(const TDownloadNode *node)
{
    if (!node)
        return NoPriority;
    if (node->Kind == TDownloadNode::DownloadRow) {
        const TPluginDownload *download = findDownload(node->Download);
        return download ? download->Priority : NoPriority;
    }
    for (const auto &child : node->Children) {
        if (child->Kind == TDownloadNode::DownloadRow)
            return nodePriority(child.get());
    }
    return NoPriority;
}

void setNodePriority(const TDownloadNode *node, quint8 priority)
{
    if (!node)
        return;
    if (node->Kind == TDownloadNode::DownloadRow) {
        if (TPluginDownload *download = findDownload(node->Download))
            download->Priority = priority;
        return;
    }
    for (const auto &child : node->Children)
        setNodePriority(child.get(), priority);
}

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

bool hasSelection(const TListTree *tree)
{
    return tree && tree->selectionModel() && tree->selectionModel()->hasSelection();
}

} // namespace

const QList<TMainActions::TRow> &TMainActions::Rows()
{
    static const QList<TRow> rows = {
        // View
        {"actProjects", "&Projects", keys(Qt::Key_F6), "Show Projects", "View", false},
        {"actWeb", "&HTTP", keys(Qt::Key_F7), "Show HTTP Downloads", "View", false},
        {"actFile", "&FTP", keys(Qt::Key_F8), "Show FTP Downloads", "View", false},
        {"actNewsgroups", "&NNTP", keys(Qt::Key_F9), "Show NNTP Downloads", "View", false},
        {"actMisc", "&Misc", keys(Qt::Key_F10), "Show Misc Downloads", "View", false},
        {"actAll", "&All Downloads", keys(Qt::Key_F11), "Show All Downloads", "View", false},
        // Ctrl+N is New Job's.
        {"actNews", "&News", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_N), "Show News", "View", false},
        {"actOptions", "&Preferences...", keys(Qt::ALT | Qt::Key_P), "Show Options", "View", false},
        {"actPopupHProperties", "&Properties...", {}, "Show properties of selected item(s)", "View", false},
        {"actShowGrids", "Show &Grids", keys(Qt::CTRL | Qt::ALT | Qt::Key_G), "Show Grids", "View", true},
        {"actSounds", "&Sounds Effects", keys(Qt::CTRL | Qt::ALT | Qt::Key_S), "Activate Sounds Effects", "View",
         true},
        {"actOutlookBar", "Show &Bar", keys(Qt::CTRL | Qt::ALT | Qt::Key_B),
         "Show Shortcuts Bar (Oulook style bar on left)", "View", true},
        {"actDropTarget", "&Drop Target", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_T), "Show Drop Target", "View", true},
        {"actDetails", "Show &Details", keys(Qt::CTRL | Qt::ALT | Qt::Key_D), "", "View", true},
        // File
        {"actNewJob", "&New Job...", keys(Qt::CTRL | Qt::Key_N), "Start a New Job", "File", false},
        {"actNewGrab", "Download a &File..", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_1),
         "Download a file by specifying its URL", "File", false},
        {"actDownloadWebsite", "Download a &Website...", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_2),
         "Make a local copy of a complete website", "File", false},
        {"actDownloadFtp", "Download an &FTP...", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_3),
         "Make a local copy of a complete FTP", "File", false},
        {"actDownloadNNTP", "Download a &Newsgroup...", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_4),
         "Download binaries from newsgroups", "File", false},
        {"actQuickDown", "&Quick Download...", keys(Qt::CTRL | Qt::Key_Insert),
         "Enter an URL to download without any option", "File", false},
        {"actResumeTool", "&Resume Download...", {}, "Resume a download partially downloaded by Sivano", "File",
         false},
        {"actOpenProject", "&Open Project...", keys(Qt::CTRL | Qt::Key_O), "Open a Project", "File", false},
        {"actSaveProjects", "&Save All Projects", keys(Qt::CTRL | Qt::Key_S), "Save all projects", "File", false},
        {"actFileExit", "E&xit", keys(Qt::ALT | Qt::Key_F4), "Close Application", "File", false},
        // Edit and Downloads
        {"actSelectAll", "Select &All", keys(Qt::CTRL | Qt::Key_A), "Select all items", "Edit", false},
        {"actSelectNone", "Select &None", {}, "Unselect all items", "Edit", false},
        {"actInvertSelect", "&Invert Selection", {}, "Invert the selection of items", "Edit", false},
        {"actCopy", "P&aste URL(s)", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_V), "Paste URL(s) from ClipBoard ", "Edit",
         false},
        {"actDownloadPlay", "&Start Selected(s)", keys(Qt::CTRL | Qt::Key_D), "Start selected(s) download(s)",
         "Downloads", false},
        {"actDownloadPause", "&Pause Selected(s)", keys(Qt::CTRL | Qt::Key_P), "Pause selected download(s)",
         "Downloads", false},
        {"actDownloadStop", "&Delete Selected(s)", keys(Qt::CTRL | Qt::Key_Delete), "Delete selected downloads",
         "Downloads", false},
        {"actBrowseDownload", "Open &Download Directory...", keys(Qt::ALT | Qt::Key_Return),
         "Open the download directory in explorer", "Downloads", false},
        {"actReset", "&Reset Counter", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), "Reset Total Counter",
         "Downloads", false},
        {"actSpeedHttp", "Limit &HTTP Speed", {}, "Limit the speed of HTTP downloads", "Downloads", true},
        {"actSpeedFtp", "Limit &FTP Speed", {}, "Limit the speed of FTP downloads", "Downloads", true},
        {"actSpeedNntp", "&Limit NNTP Speed", {}, "Limit the speed of NNTP downloads", "Downloads", true},
        {"actSpeedMisc", "Limit &Misc Speed", {}, "Limit the speed of Misc downloads", "Downloads", true},
        // Tools and Help
        {"actMonitoring", "&Monitor Clicks", keys(Qt::CTRL | Qt::ALT | Qt::Key_M), "Monitor clicks on your browser",
         "Tools", true},
        {"actFilterBanner", "&Filter Banners", keys(Qt::CTRL | Qt::ALT | Qt::Key_A),
         "Prevent banners from loading in Internet Explorer", "Tools", true},
        {"actPopupExplorer", "Kill Popups for &Explorer", {}, "Spy Internet Explorer for popups", "Tools", true},
        {"actPopupNetscape", "Kill Popups for &Netscape", {}, "Spy Netscape for popups", "Tools", true},
        {"actPopupOpera", "Kill Popups for &Opera", {}, "Spy Opera for popups", "Tools", true},
        {"actAddPopup", "Add &Popup...", {}, "", "Tools", false},
        {"actScheduler", "&Scheduler...", keys(Qt::CTRL | Qt::Key_E), "Start downloads on a specific date", "Tools",
         false},
        {"actShowStats", "Statistics...", keys(Qt::ALT | Qt::Key_S), "Show Stats (banners blocked, popups killed, ...)",
         "Tools", false},
        {"actHelp", "&Help", keys(Qt::CTRL | Qt::Key_F1), "Show Help", "Help", false},
        {"actMentorix", "Dr &Mentorix", keys(Qt::Key_F1), "Ask help to Dr Mentorix (Microsoft Agent Required)", "Help",
         false},
        {"actSupport", "&Support", keys(Qt::ALT | Qt::Key_F1), "Show Support Page", "Help", false},
        {"actContact", "&Contact Us", {}, "", "Help", false},
        {"actVisitSite", "&Visit Website...", {}, "", "Help", false},
        {"actCheckUpdate", "&Check for Update", {}, "Check for Update on Sivano's website", "Help", false},
        {"actAbout", "&About", keys(Qt::CTRL | Qt::Key_F10), "Show About", "Help", false},
        {"actMinimizeMain", "actMinimizeMain", keys(Qt::CTRL | Qt::Key_F4), "", "Help", false},
        // History
        {"actHistoryToday", "&Today", keys(Qt::Key_F2), "", "History", false},
        {"actHistoryWeek", "&This Week", keys(Qt::Key_F3), "", "History", false},
        {"actHistoryMonth", "&This Month", keys(Qt::Key_F4), "", "History", false},
        {"actHistoryAll", "&All Files", keys(Qt::Key_F5), "", "History", false},
        {"actHistoryCat", "actHistoryCat", {}, "", "History", false},
        {"actHistoryEdit", "&Edit...", {}, "", "History", false},
        {"actClearHistory", "&Clear", {}, "", "History", false},
        // History list menu
        {"actPopupHExecute", "&Execute...", {}, "", "Popup", false},
        {"actPopupHBrowse", "&Browse...", {}, "", "Popup", false},
        {"actPopupHDelete", "&Delete", {}, "", "Popup", false},
        {"actPopupHCheckUpdate", "&Check for update", {}, "", "Popup", false},
        {"actPopupHDownloadAgain", "&Download again", {}, "", "Popup", false},
        {"actPopupHSurfToReferer", "Open Source Page", {}, "", "Popup", false},
        {"actPopupHCopyReferer", "Copy &Source URL", {}, "", "Popup", false},
        // Shared by the list menus
        {"actPopupEmpty", "Please select an item", {}, "", "Popup", false},
        {"actPopupInfoText", "actPopupInfoText", {}, "", "Popup", false},
        {"actPopupSeparator", "-", {}, "", "Popup", false},
        {"actPopupHPriority", "&Priority", {}, "", "Popup", false},
        {"actPopupHPriorityIdle", "&Idle", {}, "", "Popup", true},
        {"actPopupHPriorityBelowNormal", "&Below Normal", {}, "", "Popup", true},
        {"actPopupHPriorityNormal", "&Normal", {}, "", "Popup", true},
        {"actPopupHPriorityAboveNormal", "&Above Normal", {}, "", "Popup", true},
        {"actPopupHPriorityTopMost", "&Top Most", {}, "", "Popup", true},
        {"actPopupHSurfTo", "&Open URL in Browser", {}, "", "Popup", false},
        {"actPopupHCopyUrl", "Copy U&RL ", {}, "", "Popup", false},
        // Import and export
        {"actImportHtml", "&HTML...", {}, "", "Import", false},
        {"actImportXML", "&XML...", {}, "", "Import", false},
        {"actImportList", "&List...", {}, "", "Import", false},
        {"actImportGetright", "&GetRight File...", {}, "", "Import", false},
        {"actExportXml", "&XML...", {}, "", "Export", false},
        {"actExportList", "&List...", {}, "", "Export", false},
        {"actExportHtml", "&HTML...", {}, "", "Export", false},
        {"actExportCsv", "&CSV...", {}, "", "Export", false},
        {"actExportGetright", "&GetRight File...", {}, "", "Export", false},
        // Tray
        {"actRestore", "&Restore", {}, "", "Tray", false},
        {"actMinimize", "&Minimize", {}, "", "Tray", false},
        {"actClosePopup", "&Close this menu", {}, "", "Tray", false},
        // Navigation bar groups
        {"actMenuMain", "&Main", {}, "", "Bar", false},
        {"actMenuDownloads", "&Downloads", {}, "", "Bar", false},
        {"actMenuHistory", "&History", {}, "", "Bar", false},
        {"actMenuHelp", "He&lp", {}, "", "Bar", false},
    };
    return rows;
}

TMainActions::TMainActions(TfoMain *main)
    : QObject(main)
    , m_main(main)
{
    setObjectName(QStringLiteral("ActionList1"));
    for (const TRow &row : Rows())
        Adopt(row);
    // What else the window made (plug-in and language entries, the tray's
    // per-download commands) stays where it is.
    m_downloadPopup = new QMenu(main);
    m_downloadPopup->setObjectName(QStringLiteral("DownloadPopup"));
    m_projectsPopup = new QMenu(main);
    m_projectsPopup->setObjectName(QStringLiteral("ProjectsPopup"));
    m_priorityMenu = new QMenu(main);
    m_priorityMenu->setObjectName(QStringLiteral("PriorityPopup"));
    Action(QStringLiteral("actPopupHPriority"))->setMenu(m_priorityMenu);
    Action(QStringLiteral("actPopupSeparator"))->setSeparator(true);
    Action(QStringLiteral("actPopupEmpty"))->setEnabled(false);
    connect(m_downloadPopup, &QMenu::aboutToShow, this, &TMainActions::BuildDownloadPopup);
    connect(m_projectsPopup, &QMenu::aboutToShow, this, &TMainActions::BuildProjectsPopup);
    if (TDownloadViews *views = main->DownloadViews()) {
        for (TDownloadTree *tree : views->Trees())
            tree->SetPopupMenu(m_downloadPopup);
    }
    ConnectEffects();
    AttachProjectTree();
    // The Projects list may be placed later: it is looked for when a page
    // is shown.
    if (QStackedWidget *pages = main->Pages())
        connect(pages, &QStackedWidget::currentChanged, this, &TMainActions::AttachProjectTree);
}

TMainActions::~TMainActions() = default;

void TMainActions::Adopt(const TRow &row)
{
    const QString name = QLatin1String(row.Name);
    QAction *action = m_main->Action(name);
    if (!action) {
        action = new QAction(tr(row.Caption), m_main);
        action->setObjectName(name);
        action->setProperty(ImageProperty, -1);
        // Its keys work wherever the focus is in the window.
        m_main->addAction(action);
    }
    if (action->text().isEmpty())
        action->setText(tr(row.Caption));
    if (*row.Hint)
        action->setStatusTip(tr(row.Hint));
    action->setShortcut(row.Key);
    action->setCheckable(row.Checkable);
    action->setProperty(CategoryProperty, QLatin1String(row.Category));
    m_list.append(action);
    m_byName.insert(name, action);
}

void TMainActions::ConnectEffects()
{
    const auto on = [this](const char *name, auto &&slot) {
        connect(Action(QLatin1String(name)), &QAction::triggered, this, slot);
    };
    on("actDownloadPlay", [this] { RunCommand(cmdStart); });
    on("actDownloadPause", [this] { RunCommand(cmdPause); });
    on("actDownloadStop", [this] { RunCommand(cmdDelete); });
    const char *const priorities[] = {"actPopupHPriorityIdle", "actPopupHPriorityBelowNormal",
                                      "actPopupHPriorityNormal", "actPopupHPriorityAboveNormal",
                                      "actPopupHPriorityTopMost"};
    for (int i = 0; i < 5; ++i)
        on(priorities[i], [this, i] { SetSelectionPriority(quint8(i + 1)); });
    on("actPopupHProperties", [this] { ShowSelectionProperties(); });
    on("actSelectAll", [this] { SelectAll(); });
    on("actSelectNone", [this] { SelectNone(); });
    on("actInvertSelect", [this] { InvertSelection(); });

    on("actSounds", [this](bool checked) { ToggleOption(optNoSound, !checked); });
    on("actMonitoring", [this](bool checked) { ToggleOption(optMonitorDisabled, !checked); });
    on("actFilterBanner", [this](bool checked) { ToggleOption(optFiltering, checked); });
    on("actPopupExplorer", [](bool checked) {
        if (Sucker && Sucker->Popup)
            Sucker->Popup->SetExplorer(checked);
    });
    on("actPopupNetscape", [](bool checked) {
        if (Sucker && Sucker->Popup)
            Sucker->Popup->SetNetscape(checked);
    });
    on("actPopupOpera", [](bool checked) {
        if (Sucker && Sucker->Popup)
            Sucker->Popup->SetOpera(checked);
    });
    on("actSpeedHttp", [this](bool checked) { ToggleSpeed(QStringLiteral("DownHttp"), checked); });
    on("actSpeedFtp", [this](bool checked) { ToggleSpeed(QStringLiteral("DownFtp"), checked); });
    on("actSpeedNntp", [this](bool checked) { ToggleSpeed(QStringLiteral("DownNntp"), checked); });
    on("actSpeedMisc", [this](bool checked) { ToggleSpeed(QStringLiteral("DownMisc"), checked); });

    on("actNewGrab", [this] { QuickJob(TfoNewJob::jkDownload); });
    on("actDownloadWebsite", [this] { QuickJob(TfoNewJob::jkWeb); });
    on("actDownloadFtp", [this] { QuickJob(TfoNewJob::jkFtp); });
    on("actDownloadNNTP", [this] { QuickJob(TfoNewJob::jkNews); });
    on("actSaveProjects", [this] { SaveAll(); });
    on("actBrowseDownload", [this] { BrowseDownloadDir(); });
    on("actAddPopup", [] {
        if (Sucker)
            Sucker->AddPopupDialog();
    });
    on("actOpenProject", [this] { OpenProjectFile(); });
    // Queued, as a posted minimise command would be: the key that asked
    // for it is handled first.
    on("actMinimizeMain", [this] {
        QTimer::singleShot(0, m_main, [main = QPointer<TfoMain>(m_main)] {
            if (main)
                main->showMinimized();
        });
    });
}

// --- The shown list ---------------------------------------------------------------

TListTree *TMainActions::CurrentTree() const
{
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
    case TfoMain::HistorySheet: {
        QWidget *page = m_main->Page(TfoMain::HistorySheet);
        return page ? page->findChild<TListTree *>() : nullptr;
    }
    default:
        return nullptr;
    }
}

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
    QWidget *page = m_main->Page(TfoMain::ProjectsSheet);
    return page ? page->findChild<TProjectTree *>() : nullptr;
}

bool TMainActions::IsActionView(bool allowProjects) const
{
    if (CurrentDownloadTree())
        return true;
    return allowProjects && m_main->Pages() && m_main->Pages()->currentIndex() == TfoMain::ProjectsSheet;
}

bool TMainActions::NothingSelected() const
{
    if (TDownloadTree *tree = CurrentDownloadTree()) {
        for (const TDownloadNode *node : selectedNodes(tree)) {
            if (node->Kind == TDownloadNode::DownloadRow || node->Kind == TDownloadNode::ProjectRow)
                return false;
        }
        return true;
    }
    if (m_main->Pages() && m_main->Pages()->currentIndex() == TfoMain::ProjectsSheet) {
        TProjectTree *tree = ProjectTree();
        return !tree || tree->SelectedProjects().isEmpty();
    }
    return true;
}

bool TMainActions::ConfirmDelete() const
{
    return Sucker && Sucker->Windows && Sucker->Windows->ask(Strings::ConfDelete);
}

void TMainActions::AttachProjectTree()
{
    TProjectTree *tree = ProjectTree();
    if (!tree || tree->property(AttachedProperty).toBool())
        return;
    tree->setProperty(AttachedProperty, true);
    m_projectTree = tree;
    if (!tree->PopupMenu())
        tree->SetPopupMenu(m_projectsPopup);
    // The list's owner passes its Delete key and double click on to the
    // commands; a double click finds Properties enabled for the selection.
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, tree] { Action(QStringLiteral("actPopupHProperties"))->setEnabled(hasSelection(tree)); });
}

// --- Commands over the selection ---------------------------------------------

void TMainActions::RunCommand(TCommand command)
{
    if (!Sucker)
        return;
    TListTree *tree = CurrentTree();
    if (!tree || !IsActionView(true) || !hasSelection(tree)) {
        Sucker->Windows->showMessage(Strings::StatusSelect);
        return;
    }
    TDownloadTree *downloads = CurrentDownloadTree();
    if (command == cmdDelete) {
        const bool ask = Sucker->Options->GetBool(downloads ? optConfDown : optConfProject);
        if (ask && !ConfirmDelete())
            return;
    }
    // Rows may go while the walk runs (a stopped download is freed, a
    // stopped project closes): the walk holds ids and guarded projects, and
    // looks each one up when its turn comes.
    QList<qint64> serials;
    QList<QPointer<TSProject>> projects;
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
            if (command != cmdStart)
                item->SetStatus(command == cmdPause ? pause : stop);
            else if (item->Status != running)
                item->SetStatus(start);
        };
        for (qint64 serial : std::as_const(serials)) {
            if (TPluginDownload *download = findDownload(serial))
                apply(download, dsRunning, dcQueue, dcPause, dcStop);
        }
        for (const QPointer<TSProject> &project : std::as_const(projects)) {
            if (project)
                apply(project.data(), psRunning, psWaiting, psPaused, psStopped);
        }
    }
    if (!Sucker)
        return;
    Sucker->StartDownloads();
    if (command != cmdStart)
        Sucker->Refresh();
}

void TMainActions::SetSelectionPriority(quint8 priority)
{
    if (!Sucker || !IsActionView(true))
        return;
    if (TDownloadTree *tree = CurrentDownloadTree()) {
        {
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
        QList<QPointer<TSProject>> projects;
        for (TSProject *project : tree->SelectedProjects())
            projects.append(project);
        TSucker::Batch batch(Sucker);
        for (const QPointer<TSProject> &project : std::as_const(projects)) {
            if (!project)
                continue;
            project->SetPriority(priority);
            tree->Model()->ProjectChanged(project);
        }
    }
}

void TMainActions::ShowSelectionProperties()
{
    TListTree *tree = CurrentTree();
    if (!Sucker || !hasSelection(tree) || !IsActionView(true))
        return;
    const int count = int(tree->SelectedRows().size());
    if (count > PropertiesLimit
        && !Sucker->Windows->ask(Strings::fillPlaceholder(Strings::ConfProperties, u"%d", QString::number(count))))
        return;
    // A properties window may run its own loop: each entry is looked up
    // when its turn comes, in list order.
    struct Entry
    {
        qint64 Serial;
        QPointer<TSProject> Project;
    };
    QList<Entry> entries;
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
    for (const Entry &entry : std::as_const(entries)) {
        if (entry.Serial) {
            if (TPluginDownload *download = findDownload(entry.Serial))
                download->ShowProperties();
        } else if (entry.Project) {
            TfoProjectProperties::ShowProperties(entry.Project, m_main);
        }
    }
}

void TMainActions::SelectAll()
{
    TListTree *tree = CurrentTree();
    if (!tree || !tree->model() || !tree->selectionModel())
        return;
    QItemSelection all;
    addRows(tree->model(), tree->rootIndex(), all);
    tree->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

void TMainActions::SelectNone()
{
    if (TListTree *tree = CurrentTree(); tree && tree->selectionModel())
        tree->selectionModel()->clearSelection();
}

void TMainActions::InvertSelection()
{
    TListTree *tree = CurrentTree();
    if (!tree || !tree->model() || !tree->selectionModel())
        return;
    const QAbstractItemModel *model = tree->model();
    const QItemSelectionModel *selected = tree->selectionModel();
    QItemSelection flipped;
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int columns = model->columnCount(parent);
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex row = model->index(r, 0, parent);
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
    if (projects.isEmpty() || !projects.first())
        return NoPriority;
    const quint8 first = projects.first()->Priority;
    for (const TSProject *project : projects) {
        if (project && project->Priority != first)
            return NoPriority;
    }
    return first;
}

void TMainActions::AddPriorityMenu(QMenu *menu, quint8 checked)
{
    m_priorityMenu->clear();
    const char *const names[] = {"actPopupHPriorityIdle", "actPopupHPriorityBelowNormal", "actPopupHPriorityNormal",
                                 "actPopupHPriorityAboveNormal", "actPopupHPriorityTopMost"};
    for (int i = 0; i < 5; ++i) {
        QAction *entry = Action(QLatin1String(names[i]));
        entry->setChecked(checked == i + 1);
        m_priorityMenu->addAction(entry);
    }
    menu->addAction(Action(QStringLiteral("actPopupHPriority")));
}

QAction *TMainActions::NameSeparator() const
{
    // A separator with a text (a language file may give it one) would be
    // drawn as a section title.
    QAction *separator = Action(QStringLiteral("actPopupSeparator"));
    separator->setText(QString());
    return separator;
}

void TMainActions::BuildDownloadPopup()
{
    QMenu *menu = m_downloadPopup;
    menu->clear();
    TDownloadTree *tree = CurrentDownloadTree();
    Action(QStringLiteral("actPopupHProperties"))->setEnabled(hasSelection(tree));
    if (!hasSelection(tree) || NothingSelected()) {
        menu->addAction(Action(QStringLiteral("actPopupEmpty")));
        return;
    }
    const QList<const TDownloadNode *> nodes = selectedNodes(tree);
    if (nodes.size() == 1) {
        const TDownloadNode *node = nodes.first();
        QString name;
        if (node->Kind == TDownloadNode::DownloadRow) {
            if (TPluginDownload *download = findDownload(node->Download))
                name = download->GetName();
        } else if (node->Kind == TDownloadNode::ProjectRow) {
            name = node->Project ? node->Project->Name : QString();
        } else {
            name = node->Caption;
        }
        QAction *info = Action(QStringLiteral("actPopupInfoText"));
        // A name is no access key.
        info->setText(TSUtils::Ellipsis(name, NameEntryLength).replace(QLatin1Char('&'), QLatin1String("&&")));
        menu->addAction(info);
        menu->addAction(NameSeparator());
    }
    for (const char *name : {"actDownloadPlay", "actDownloadPause", "actDownloadStop"})
        menu->addAction(Action(QLatin1String(name)));
    menu->addSeparator();
    AddPriorityMenu(menu, MenuPriority(nodes));
    menu->addSeparator();
    // News articles have no page to open.
    if (tree != m_main->DownloadViews()->NntpTree())
        menu->addAction(Action(QStringLiteral("actPopupHSurfTo")));
    menu->addAction(Action(QStringLiteral("actPopupHCopyUrl")));
    menu->addSeparator();
    menu->addAction(Action(QStringLiteral("actPopupHProperties")));
}

void TMainActions::BuildProjectsPopup()
{
    QMenu *menu = m_projectsPopup;
    menu->clear();
    TProjectTree *tree = ProjectTree();
    Action(QStringLiteral("actPopupHProperties"))->setEnabled(hasSelection(tree));
    const QList<TSProject *> projects = tree ? tree->SelectedProjects() : QList<TSProject *>();
    if (projects.isEmpty()) {
        menu->addAction(Action(QStringLiteral("actPopupEmpty")));
        return;
    }
    if (projects.size() == 1) {
        QAction *info = Action(QStringLiteral("actPopupInfoText"));
        info->setText(QString(projects.first()->Name).replace(QLatin1Char('&'), QLatin1String("&&")));
        menu->addAction(info);
        menu->addAction(NameSeparator());
    }
    for (const char *name : {"actDownloadPlay", "actDownloadPause", "actDownloadStop"})
        menu->addAction(Action(QLatin1String(name)));
    menu->addSeparator();
    AddPriorityMenu(menu, MenuPriority(projects));
    menu->addSeparator();
    menu->addAction(Action(QStringLiteral("actPopupHProperties")));
}

// --- Other commands ---------------------------------------------------------------

void TMainActions::ToggleOption(int option, bool value)
{
    if (Sucker)
        Sucker->Options->SetBool(option, value);
}

void TMainActions::ToggleSpeed(const QString &section, bool value)
{
    if (Sucker)
        Sucker->Options->SetSectionBool(section, QStringLiteral("LimitSpeed"), value);
}

void TMainActions::QuickJob(int kind)
{
    TfoNewJob::Run(m_main, TfoNewJob::TJobKind(kind));
}

void TMainActions::SaveAll()
{
    if (Sucker && !Sucker->OptionsFile.isEmpty())
        Sucker->SaveToFile(Sucker->OptionsFile, true);
}

void TMainActions::BrowseDownloadDir()
{
    if (!Sucker)
        return;
    const QString folder = Sucker->Options->GetStr(optDownloadDir);
    if (!TSUtils::OpenFolder(folder))
        Sucker->Windows->showMessage(Strings::fillPlaceholder(Strings::OpenFolderFailed, u"%path%", folder));
}

void TMainActions::OpenProjectFile()
{
    FileRequest request;
    request.Caption = tr("Open Project");
    request.Filters = QStringList{tr("Project File (*.spf)")};
    const QString file = Chooser::current().openFile(m_main, request);
    if (!file.isEmpty() && QFileInfo(file).isFile())
        m_main->OpenProject(file);
}
