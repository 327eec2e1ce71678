/*
 * Builds the main window and keeps it in step with the global Sucker controller: menus, tool bars,
 * a navigation bar beside a stack of pages, the download lists with a details panel, the tray menu
 * and the status bar. The constructor only builds widgets and wires actions to them. FormCreate,
 * run once the controller exists, routes the controller's callbacks into this window's signals and
 * slots, applies stored settings, bounds and tool bar layout, and opens the stored view. ShowView
 * turns an entry of the Views table into the shown page, the selected bar item, the header and the
 * stored page name. Options live in Sucker->Options: toggles write them and UpdateFromOptions
 * reads them back. StoreLayouts writes columns and tool bar state once, on whichever exit path
 * comes first.
 */
#include "ui/forms/main.h"

#include "base/datecodec.h"
#include "base/programfolder.h"
#include "core/engine/projects.h"
#include "core/options.h"
#include "core/services/popup.h"
#include "core/services/shortcuts.h"
#include "core/services/skins.h"
#include "core/services/updatecheck.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "core/plugins.h"
#include "platform/xcbhotkeys.h"
#include "ui/controls/imagelist.h"
#include "ui/controls/pageview.h"
#include "ui/controls/outlookbar.h"
#include "ui/forms/categories.h"
#include "ui/forms/detailslist.h"
#include "ui/forms/downloadlist.h"
#include "ui/forms/downloadviews.h"
#include "ui/forms/droptarget.h"
#include "ui/forms/historyview.h"
#include "ui/forms/languagemenu.h"
#include "ui/forms/listexchange.h"
#include "ui/forms/mainimages.h"
#include "ui/forms/mainlistpages.h"
#include "ui/forms/mainpages.h"
#include "ui/forms/mainpaste.h"
#include "ui/forms/mainstatus.h"
#include "ui/forms/newjob.h"
#include "ui/forms/options.h"
#include "ui/forms/pluginmenus.h"
#include "ui/forms/projectproperties.h"
#include "ui/forms/tips.h"
#include "ui/forms/windowsmenu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// One view of the window: the action that shows it, its page, its place in
// the navigation bar and the name SelectedPage stores (empty: not stored).
struct TfoMain::TView
{
    TActionId Action;
    TPage Page;
    // Index of the navigation bar group handed to SelectBar; Item is the position inside that
    // group and matches the order in which CreateBar adds the group's items.
    int Group;
    int Item;
    // Compared in RestoreSelectedPage with the stored optSelectedPage and written there by
    // ShowView, so each name has to stay unique and unchanged between runs.
    const char *Stored;
    int HistoryFilter;  // -1 outside the history views
};

// A function-local static, built on the first call and never changed afterwards. Each action and
// each stored name appears once, so the lookups that stop at the first match find the only one.
// The downloads items 0 to 5 and the history items 0 to 3 follow the order of the lists in
// CreateBar.
const QList<TfoMain::TView> &TfoMain::Views()
{
    static const QList<TView> views = {
        {TActionId::actProjects, ProjectsSheet, grpDownloads, 0, "ProjectDownloads", -1},
        {TActionId::actWeb, HttpSheet, grpDownloads, 1, "HttpDownloads", -1},
        {TActionId::actFile, FtpSheet, grpDownloads, 2, "FtpDownloads", -1},
        {TActionId::actNewsgroups, NewsgroupSheet, grpDownloads, 3, "NewsDownloads", -1},
        {TActionId::actMisc, MiscSheet, grpDownloads, 4, "MiscDownloads", -1},
        {TActionId::actAll, AllSheet, grpDownloads, 5, "AllDownloads", -1},
        {TActionId::actHistoryToday, HistorySheet, grpHistory, 0, "HistoryToday", 0},
        {TActionId::actHistoryWeek, HistorySheet, grpHistory, 1, "HistoryWeek", 1},
        {TActionId::actHistoryMonth, HistorySheet, grpHistory, 2, "HistoryMonth", 2},
        {TActionId::actHistoryAll, HistorySheet, grpHistory, 3, "HistoryAll", 3},
    };
    return views;
}

namespace {


// Page i of the stack gets the i-th name. Page() and setCurrentIndex both use a TPage value
// directly as the index, so this order has to agree with the TPage values.
const char *const PageNames[] = {"HttpSheet", "HistorySheet", "ProjectsSheet", "NewsSheet",
                                 "FtpSheet", "NewsgroupSheet", "AllSheet", "MiscSheet"};

// Removes the mnemonic markers from a caption but keeps a doubled ampersand as one literal '&'.
// For example, "Save && E&xit" becomes "Save & Exit".
QString withoutAccelerator(QString caption)
{
    // The literal pairs are parked on a private-use character so that the next step only removes
    // single markers.
    caption.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    caption.remove(QLatin1Char('&'));
    caption.replace(QChar(0xE000), QLatin1Char('&'));
    return caption;
}

} // namespace

TfoMain::TfoMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("foMain"));
    setWindowTitle(QStringLiteral("Sivano"));
    setMinimumSize(675, 200);

    // The image lists are created before any action or bar exists, because later code fetches
    // icons from them; the three unnamed lists are found later by their object names, as
    // FlagImages is for the language menu.
    m_buttonImages = new TImageList(16, this);
    m_buttonImages->setObjectName(QStringLiteral("ButtonImages"));
    m_largeButtonImages = new TImageList(32, this);
    m_largeButtonImages->setObjectName(QStringLiteral("LargeButtonImages"));
    m_stateImages = new TImageList(16, this);
    m_stateImages->setObjectName(QStringLiteral("StateImages"));
    for (const char *name : {"FileTypeImages", "HistoryIcons", "FlagImages"})
        (new TImageList(16, this))->setObjectName(QLatin1String(name));
    // An empty folder loads the built-in resources. This first load happens before the changed
    // connections below, so the constructor calls ApplyImages itself further on.
    LoadImages(QString());

    // The actions come first because the menus, tool bars, bar and status all look them up through
    // Action().
    m_actionList = new TMainActions(this);
    // The menus come before the tool bars: the menu bar and the New drop-down made here are placed
    // into tool bars by CreateToolBars.
    CreateMenus();
    CreateToolBars();
    // CreateCentral makes the navigation bar and the download lists that CreateBar and ApplyImages
    // use, so it runs before both.
    CreateCentral();
    CreateBar();
    statusBar()->setObjectName(QStringLiteral("Status"));
    {
        using enum TActionId;
        m_status = new TMainStatus(statusBar(), Action(actOptions), Action(actReset),
                                   {Action(actSpeedHttp), Action(actSpeedFtp), Action(actSpeedNntp),
                                    Action(actSpeedMisc)},
                                   this);
    }
    // The tray menus have to exist before TPluginMenus looks them up by name just below.
    CreateTrayPopup();
    m_actionList->AttachLists();
    // A project's properties window goes with the project.
    connect(this, &TfoMain::projectRemoved, this,
            [](TSProject *project) { TfoProjectProperties::ProjectRemoved(project); });
    // Plug-in entries go into the empty Tools submenus and their tray copies, which are found
    // through the names given to them by AddMenu.
    m_pluginMenus = new TPluginMenus(
        {Menu(QStringLiteral("mnuExplorers")), Menu(QStringLiteral("mnuSearch")), Menu(QStringLiteral("mnuP2P")),
         Menu(QStringLiteral("mnuMisc"))},
        {Menu(QStringLiteral("mnuTrayExplorers")), Menu(QStringLiteral("mnuTraySearch")),
         Menu(QStringLiteral("mnuTrayP2P")), Menu(QStringLiteral("mnuTrayMisc"))},
        m_buttonImages, this);
    m_languageMenu = new TLanguageMenu(this, Menu(QStringLiteral("mnuLanguage")),
                                       findChild<TImageList *>(QStringLiteral("FlagImages")));
    m_paste = new TMainPaste(this);
    m_exchange = new TListExchange(this);
    // Runs once every user of the images exists: the actions, the bar, the download trees and the
    // header.
    ApplyImages();
    // A reload of any of the three lists, for example from a skin change, puts the new icons on
    // everything again.
    for (TImageList *images : {m_buttonImages, m_largeButtonImages, m_stateImages})
        connect(images, &TImageList::changed, this, &TfoMain::ApplyImages);
    // A quit of the application (log-out, signal) closes the window
    // without asking whether to minimise instead.
    qApp->installEventFilter(this);
}

TfoMain::~TfoMain()
{
    // The controller's callbacks capture this window; clearing them keeps the controller from
    // calling into a destroyed object.
    DisconnectController();
    // The program's last step closes the floating drop target with it.
    if (m_created)
        ShowDropTarget(false);
}

// --- Building ---------------------------------------------------------------

TMainListPages *TfoMain::ListPages() const
{
    return m_listPages;
}

void TfoMain::SetListPages(TMainListPages *pages)
{
    m_listPages = pages;
}

QMenu *TfoMain::Menu(const QString &name) const
{
    // Answers null for a name that was never added by AddMenu or inserted by hand.
    return m_menus.value(name);
}

QToolBar *TfoMain::ToolBar(const QString &name) const
{
    // A linear search by object name; the names are the ones addBar gives in CreateToolBars.
    for (QToolBar *bar : m_toolBars) {
        if (bar->objectName() == name)
            return bar;
    }
    return nullptr;
}

QWidget *TfoMain::Page(TPage page) const
{
    // An index outside the built pages gives null rather than an out-of-range access.
    return page >= 0 && page < m_pageWidgets.size() ? m_pageWidgets.at(page) : nullptr;
}

QMenu *TfoMain::AddMenu(QMenu *parent, const QString &name, const QString &title)
{
    // A top-level menu goes on m_menuBar, so CreateMenus has to create that bar before the first
    // call.
    QMenu *menu = parent ? parent->addMenu(title) : m_menuBar->addMenu(title);
    menu->setObjectName(name);
    // Registering under the name lets Menu(name) find the submenu later; inserting an existing
    // name replaces the earlier entry in the hash.
    m_menus.insert(name, menu);
    return menu;
}

void TfoMain::AddActions(QWidget *to, std::initializer_list<TActionId> ids)
{
    for (TActionId id : ids) {
        // The Separator id inside an action list stands for a separator line rather than an
        // action.
        if (id == Separator)
            to->addAction(QString())->setSeparator(true);
        else
            to->addAction(Action(id));
    }
}

void TfoMain::CreateMenus()
{
    using enum TActionId;
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MainMenu1"));
    // The bar is placed inside a movable tool bar, so it has to stay a widget in the window rather
    // than become the platform's global menu bar.
    m_menuBar->setNativeMenuBar(false);

    QMenu *file = AddMenu(nullptr, QStringLiteral("mnuFile"), tr("&File"));
    AddActions(AddMenu(file, QStringLiteral("mnuNewProject"), tr("&New Project")),
               {actNewJob, actNewGrab, actDownloadWebsite, actDownloadFtp, actDownloadNNTP});
    AddActions(file, {actQuickDown, actResumeTool, Separator, actOpenProject, actSaveProjects, Separator});
    AddActions(AddMenu(file, QStringLiteral("mnuImport"), tr("&Import")),
               {actImportHtml, actImportXML, actImportList, actImportGetright});
    AddActions(AddMenu(file, QStringLiteral("mnuExport"), tr("&Export")),
               {actExportXml, actExportList, actExportHtml, actExportCsv, actExportGetright});
    file->addSeparator();
    // The two recent menus are left empty here.
    AddMenu(file, QStringLiteral("mnuRecentProjects"), tr("&Recent Projects"));
    AddMenu(file, QStringLiteral("mnuRecentDownloads"), tr("Re&cent Downloads"));
    AddActions(file, {Separator, actFileExit});
    // The Export entries are enabled or disabled just before the menu opens, by the selection of
    // the list that is shown then.
    connect(file, &QMenu::aboutToShow, this, &TfoMain::FileMenuShow);

    QMenu *edit = AddMenu(nullptr, QStringLiteral("mnuEdit"), tr("&Edit"));
    AddActions(edit, {actSelectAll, actSelectNone, actInvertSelect, Separator, actCopy, Separator, actOptions});

    QMenu *view = AddMenu(nullptr, QStringLiteral("mnuView"), tr("&View"));
    AddActions(view, {actNews, actDropTarget});
    AddActions(AddMenu(view, QStringLiteral("mnuViewDownloads"), tr("Downloads")),
               {actProjects, actWeb, actFile, actNewsgroups, actMisc, actAll});
    AddActions(AddMenu(view, QStringLiteral("mnuViewOptions"), tr("Options")),
               {actShowGrids, actOutlookBar, actDetails, actSounds});
    // Left empty; TLanguageMenu fills it through its name.
    AddMenu(view, QStringLiteral("mnuLanguage"), tr("&Language"));
    AddActions(view, {Separator, actPopupHProperties});
    connect(view, &QMenu::aboutToShow, this, &TfoMain::ViewMenuShow);

    QMenu *history = AddMenu(nullptr, QStringLiteral("mnuHistory"), tr("&History"));
    AddActions(history, {actHistoryToday, actHistoryWeek, actHistoryMonth, actHistoryAll, Separator});
    AddActions(AddMenu(history, QStringLiteral("mnuHistoryCategories"), tr("Categories")), {actHistoryEdit});
    AddActions(history, {Separator, actClearHistory});

    QMenu *downloads = AddMenu(nullptr, QStringLiteral("mnuDownloads"), tr("&Downloads"));
    AddActions(downloads, {actDownloadPlay, actDownloadPause, actDownloadStop, Separator, actBrowseDownload});

    QMenu *tools = AddMenu(nullptr, QStringLiteral("mnuTools"), tr("&Tools"));
    AddActions(tools, {actFilterBanner, actMonitoring});
    AddActions(AddMenu(tools, QStringLiteral("mnuPopups"), tr("&Popups")),
               {actPopupExplorer, actPopupNetscape, actPopupOpera, Separator, actAddPopup});
    tools->addSeparator();
    // These four stay empty here and are filled by TPluginMenus.
    AddMenu(tools, QStringLiteral("mnuExplorers"), tr("Explorers"));
    AddMenu(tools, QStringLiteral("mnuSearch"), tr("&Search"));
    AddMenu(tools, QStringLiteral("mnuP2P"), tr("P2P"));
    AddMenu(tools, QStringLiteral("mnuMisc"), tr("Misc"));
    AddActions(tools, {Separator, actScheduler, actShowStats});

    QMenu *windows = AddMenu(nullptr, QStringLiteral("mnuWindows"), tr("&Windows"));
    // The Windows menu is rebuilt each time it opens, so it lists the windows open at that moment.
    connect(windows, &QMenu::aboutToShow, this, [windows] { fillWindowsMenu(windows); });

    QMenu *help = AddMenu(nullptr, QStringLiteral("mnuHelp"), tr("&Help"));
    AddActions(help, {actHelp, actMentorix, Separator, actSupport, actContact, actVisitSite, actCheckUpdate, Separator,
                      actAbout});

    // Not on the menu bar: it is the drop-down of the New tool button.
    m_newDropDown = new QMenu(this);
    m_newDropDown->setObjectName(QStringLiteral("NewDropDown"));
    AddActions(m_newDropDown, {actNewJob, Separator, actNewGrab, actDownloadWebsite, actDownloadFtp, actDownloadNNTP});
    // Inserted by hand because it was not made through AddMenu.
    m_menus.insert(m_newDropDown->objectName(), m_newDropDown);
}

void TfoMain::CreateToolBars()
{
    using enum TActionId;
    const auto addBar = [this](const QString &name, const QString &title) {
        QToolBar *bar = addToolBar(title);
        bar->setObjectName(name);
        bar->setMovable(true);
        bar->setIconSize(QSize(16, 16));
        m_toolBars << bar;
        return bar;
    };
    // The menu bar lives in its own movable tool bar, so its position is kept with the others by
    // saveState and restoreState.
    addBar(QStringLiteral("Menu"), tr("Menu"))->addWidget(m_menuBar);
    // The bars added after the break start on a new row, below the menu bar's row.
    addToolBarBreak();
    AddActions(addBar(QStringLiteral("Control"), tr("Control")), {actDownloadPlay, actDownloadPause, actDownloadStop});
    QToolBar *newBar = addBar(QStringLiteral("New"), tr("New"));
    auto *newButton = new QToolButton(newBar);
    newButton->setObjectName(QStringLiteral("NewButton"));
    newButton->setDefaultAction(Action(actNewJob));
    newButton->setMenu(m_newDropDown);
    // A click on the button's main part runs actNewJob, and its arrow opens the drop-down.
    newButton->setPopupMode(QToolButton::MenuButtonPopup);
    newButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    newBar->addWidget(newButton);
    AddActions(addBar(QStringLiteral("Options"), tr("Options")),
               {actShowGrids, actOutlookBar, actSounds, actMonitoring, actDropTarget});
    AddActions(addBar(QStringLiteral("Speed"), tr("Speed")), {actSpeedHttp, actSpeedFtp, actSpeedNntp, actSpeedMisc});
    AddActions(addBar(QStringLiteral("Browse"), tr("Browse")), {actBrowseDownload});
    AddActions(addBar(QStringLiteral("Categories"), tr("Categories")),
               {actProjects, actWeb, actFile, actNewsgroups, actMisc, actAll});
    AddActions(addBar(QStringLiteral("History"), tr("History")),
               {actHistoryToday, actHistoryWeek, actHistoryMonth, actHistoryAll});
}

void TfoMain::CreateCentral()
{
    m_splitter1 = new QSplitter(Qt::Horizontal, this);
    m_splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Neither splitter lets the user drag a pane down to nothing.
    m_splitter1->setChildrenCollapsible(false);
    m_bar = new TFEGXOutlookBar(m_splitter1);
    m_bar->setObjectName(QStringLiteral("OutlookBar"));
    m_bar->setMinimumWidth(40);

    auto *right = new QWidget(m_splitter1);
    right->setObjectName(QStringLiteral("ViewPanel"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);

    auto *header = new QWidget(right);
    header->setObjectName(QStringLiteral("Section"));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(4, 2, 4, 2);
    m_sectionImage = new QLabel(header);
    m_sectionImage->setObjectName(QStringLiteral("SectionImage"));
    m_sectionImage->setFixedSize(16, 16);
    m_sectionLabel = new QLabel(header);
    m_sectionLabel->setObjectName(QStringLiteral("SectionLabel"));
    QFont bold = m_sectionLabel->font();
    bold.setBold(true);
    // The section caption is bold and 1.2 times the default size; with a 9 point font that gives
    // 10.8 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_sectionLabel->setFont(bold);
    headerLayout->addWidget(m_sectionImage);
    headerLayout->addWidget(m_sectionLabel, 1);
    rightLayout->addWidget(header);

    m_splitter2 = new QSplitter(Qt::Vertical, right);
    m_splitter2->setObjectName(QStringLiteral("Splitter2"));
    m_splitter2->setChildrenCollapsible(false);
    m_pages = new QStackedWidget(m_splitter2);
    m_pages->setObjectName(QStringLiteral("Pages"));
    // One empty page with a margin-free layout per name, so each page can receive its list or
    // browser later.
    for (const char *name : PageNames) {
        auto *page = new QWidget(m_pages);
        page->setObjectName(QLatin1String(name));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_pages->addWidget(page);
        m_pageWidgets << page;
    }
    m_panel3 = new QWidget(m_splitter2);
    m_panel3->setObjectName(QStringLiteral("Panel3"));
    auto *panelLayout = new QVBoxLayout(m_panel3);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // Both widgets are already children of the splitter; these calls only fix their order as pages
    // above details.
    m_splitter2->addWidget(m_pages);
    m_splitter2->addWidget(m_panel3);
    // Extra height goes to the pages, so the details panel keeps its height when the window is
    // resized.
    m_splitter2->setStretchFactor(0, 1);
    m_splitter2->setStretchFactor(1, 0);
    rightLayout->addWidget(m_splitter2, 1);

    m_splitter1->addWidget(m_bar);
    m_splitter1->addWidget(right);
    // The same rule across the window: extra width goes to the view panel and the bar keeps its
    // width.
    m_splitter1->setStretchFactor(0, 0);
    m_splitter1->setStretchFactor(1, 1);
    setCentralWidget(m_splitter1);

    // The news browser fills the News page; TMainPages loads the news, about and support pages
    // into it.
    m_newsBrowser = new PageView(Page(NewsSheet));
    m_newsBrowser->setObjectName(QStringLiteral("NewsBrowser"));
    Page(NewsSheet)->layout()->addWidget(m_newsBrowser);
    m_mainPages = new TMainPages(m_newsBrowser, this);

    m_downloads = new TDownloadViews(this);
    // The five download trees and the pages they go on; the Projects and History pages are not
    // filled here.
    const QList<QPair<TPage, TDownloadTree *>> placed = {
        {HttpSheet, m_downloads->HttpTree()}, {FtpSheet, m_downloads->FtpTree()},
        {NewsgroupSheet, m_downloads->NntpTree()}, {MiscSheet, m_downloads->MiscTree()},
        {AllSheet, m_downloads->AllTree()}};
    for (const auto &[page, tree] : placed) {
        Page(page)->layout()->addWidget(tree);
        // The Delete key on a download list does whatever the Stop action does.
        connect(tree, &TListTree::deleteRequested, this, [this] {
            if (QAction *action = Action(TActionId::actDownloadStop))
                action->trigger();
        });
        // Before a double click triggers the properties action, the action is enabled to match
        // whether the list has a selection.
        connect(tree, &QAbstractItemView::doubleClicked, this, [this, list = tree] {
            if (QAction *action = Action(TActionId::actPopupHProperties)) {
                action->setEnabled(list->selectionModel()->hasSelection());
                action->trigger();
            }
        });
    }
    m_panel3->layout()->addWidget(m_downloads->DetailsList());
    // m_lists keeps the trees together for loading and saving columns and for switching grids.
    m_lists.Http = m_downloads->HttpTree();
    m_lists.Ftp = m_downloads->FtpTree();
    m_lists.Nntp = m_downloads->NntpTree();
    m_lists.All = m_downloads->AllTree();
    m_lists.Misc = m_downloads->MiscTree();

    // Changing the page updates the details panel and the list it follows.
    connect(m_pages, &QStackedWidget::currentChanged, this, &TfoMain::UpdateDetails);
    connect(m_splitter1, &QSplitter::splitterMoved, this, [this] {
        // Only a drag by the user is stored: m_placing is set while the code sets the sizes
        // itself, and a hidden bar's width is not stored.
        if (!m_placing && Sucker && m_bar->isVisible())
            Sucker->Options->SetInt(optBarWidth, m_bar->width());
    });
    connect(m_splitter2, &QSplitter::splitterMoved, this, [this] {
        if (!m_placing && Sucker && m_panel3->isVisible())
            Sucker->Options->SetInt(optDetailsHeight, m_panel3->height());
    });
}

void TfoMain::CreateBar()
{
    using enum TActionId;
    // Scrolling inside the bar is immediate rather than animated.
    m_bar->SetSmoothScrolling(false);
    // Long captions (most languages' are longer than English) go on two
    // lines rather than end in "...".
    m_bar->SetWordWrap(true);
    m_bar->installEventFilter(this);
    // BeginUpdate and EndUpdate bracket the adds, so the bar lays itself out once for all the
    // groups.
    m_bar->BeginUpdate();
    const auto group = [this](TActionId caption, std::initializer_list<QPair<TActionId, int>> items) {
        // Each group's caption is the text of its menu action, without the mnemonic markers.
        TGXOutlookItems *g = m_bar->AddGroup(withoutAccelerator(Action(caption)->text()));
        for (const auto &[id, image] : items) {
            TGXOutlookItem *item = g->Add();
            item->SetImageIndex(image);
            item->SetAction(Action(id));
        }
        return g;
    };
    group(actMenuMain, {{actNews, biNews}, {actNewJob, biNewJob}, {actOptions, biOptions}});
    group(actMenuDownloads, {{actProjects, biProjects}, {actWeb, biHttp}, {actFile, biFtp}, {actNewsgroups, biNntp},
                             {actMisc, biMisc}, {actAll, biAll}});
    group(actMenuHistory, {{actHistoryToday, biHistoryToday}, {actHistoryWeek, biHistoryWeek},
                           {actHistoryMonth, biHistoryMonth}, {actHistoryAll, biHistoryAll}});
    TGXOutlookItems *help = group(actMenuHelp, {{actHelp, biHelp}, {actSupport, biSupport}, {actAbout, biAbout}});
    m_bar->EndUpdate();
    // Items(1) is the Support entry, by the order given just above; it stays in the bar but is
    // hidden.
    help->Items(1)->SetVisible(false);
}

void TfoMain::ApplyImages()
{
    // An action with a negative image index keeps its icon unchanged.
    for (QAction *action : m_actionList->Actions()) {
        const int image = action->property(ImageProperty).toInt();
        if (image >= 0)
            action->setIcon(m_buttonImages->Icon(image));
    }
    m_bar->SetImages(m_largeButtonImages->Pixmaps());
    for (TDownloadTree *tree : m_downloads->Trees())
        tree->SetImages(m_stateImages->Icons());
    // Redraws the section header, so its image comes from the new button images.
    SetHeader(m_headerAction);
}

void TfoMain::LoadImages(const QString &folder)
{
    // No folder means the images built into the program.
    if (folder.isEmpty()) {
        m_largeButtonImages->LoadFromResource(QStringLiteral("ICONS32"));
        m_stateImages->LoadFromResource(QStringLiteral("STATES"));
        m_buttonImages->LoadFromResource(QStringLiteral("ICONS16"));
        return;
    }
    // Adds the missing slash, so "skins/blue" gives "skins/blue/MainLarge.bmp".
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    m_largeButtonImages->LoadFromFile(base + QStringLiteral("MainLarge.bmp"));
    m_stateImages->LoadFromFile(base + QStringLiteral("MainStates.bmp"));
    m_buttonImages->LoadFromFile(base + QStringLiteral("MainSmall.bmp"));
}

// --- Creation -----------------------------------------------------------------

void TfoMain::ConnectController()
{
    // Each controller event is turned into a signal or slot of this window. The lambdas capture
    // this, and DisconnectController clears them again.
    Sucker->OnProjectAdded = [this](TSucker *, TSProject *project) { emit projectAdded(project); };
    Sucker->OnProjectRemoved = [this](TSucker *, TSProject *project) { emit projectRemoved(project); };
    Sucker->OnHistoryChanged = [this](TSucker *, TSHistoryItem *item) { emit historyChanged(item); };
    Sucker->OnHistoryItemRemoved = [this](TSucker *, TSHistoryItem *item) { emit historyItemRemoved(item); };
    Sucker->OnStatusMessage = [this](TSucker *, const QString &text) { StatusMessage(text); };
    Sucker->OnSaveBounds = [this](TSucker *) { SaveBounds(); };
    Sucker->OnExitRequest = [this](TSucker *) { FileExit(); };
    Sucker->OnRefresh = [this](TSucker *) { RefreshTick(); };
    // A skin that changes the bar images reloads them from its folder, and the changed signals
    // then reapply them.
    Sucker->Skins->hooks().BarsChanged = [this](const QString &folder) { LoadImages(folder); };
    Sucker->SetTrayPopup(m_trayPopup);
    Sucker->SetOnTrayClick([this] { TrayClick(); });
    Sucker->SetOnTrayDblClick([this] { TrayDblClick(); });
    // A pressed system hot key goes to the shortcuts object, which runs its
    // command (add a pop-up rule, quick download, close the front window).
    if (Sucker->HotKeys)
        Sucker->HotKeys->setHandler([](int id) {
            if (Sucker && Sucker->ShortCuts)
                Sucker->ShortCuts->HandleHotKey(id);
        });
    if (Sucker->ShortCuts)
        Sucker->ShortCuts->SetQuickDownload([this] {
            if (QAction *action = Action(TActionId::actQuickDown))
                action->trigger();
        });
}

void TfoMain::DisconnectController()
{
    // Nothing was connected before FormCreate, so there is nothing to clear.
    if (!Sucker || !m_created)
        return;
    Sucker->OnProjectAdded = nullptr;
    Sucker->OnProjectRemoved = nullptr;
    Sucker->OnHistoryChanged = nullptr;
    Sucker->OnHistoryItemRemoved = nullptr;
    Sucker->OnStatusMessage = nullptr;
    Sucker->OnSaveBounds = nullptr;
    Sucker->OnExitRequest = nullptr;
    Sucker->OnRefresh = nullptr;
    if (Sucker->HotKeys)
        Sucker->HotKeys->setHandler({});
    if (Sucker->ShortCuts)
        Sucker->ShortCuts->SetQuickDownload({});
    if (Sucker->Windows) {
        Sucker->SetTrayPopup(nullptr);
        Sucker->SetOnTrayClick(nullptr);
        Sucker->SetOnTrayDblClick(nullptr);
    }
    if (Sucker->Skins)
        Sucker->Skins->hooks().BarsChanged = nullptr;
}

void TfoMain::FormCreate(const QStringList &arguments)
{
    if (!Sucker || m_created)
        return;
    // Set before any other step, so a second call, even one made from inside these steps, returns
    // at once.
    m_created = true;
    m_minimizing = false;
    ConnectController();
    // The floating drop target gets its own entries from these actions and the tray menu.
    SetDropTargetHost({Action(TActionId::actQuickDown), Action(TActionId::actNewJob), Action(TActionId::actOptions),
                       Action(TActionId::actRestore), m_trayPopup});
    // Every road out stores the layouts before the exit steps write them.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TfoMain::StoreLayouts);
    // Settings (the plug-ins' with them), strings and language.
    Sucker->StartUpSettings();
    // The columns are read only after StartUpSettings has loaded the settings.
    m_lists.LoadAllColumns(Sucker->Options->GetColumns());
    m_languageMenu->BuildLanguageMenu();
    m_languageMenu->ApplyStartLanguage();
    // Once the program answers: a box now would hold up its start.
    QTimer::singleShot(0, this, [] {
        if (Sucker)
            Sucker->TellMissingProtocols();
    });
    // Bounds come before ApplySizes, which divides the splitters by the window's size.
    ApplyBounds();
    ApplySizes();
    const QString toolBars = Sucker->Options->GetStr(optToolBarPositions);
    // This is the upper-case hex that StoreLayouts writes; fromHex reads either case, and an empty
    // value keeps the built-in layout.
    if (!toolBars.isEmpty())
        restoreState(QByteArray::fromHex(toolBars.toLatin1()));
    UpdateFromOptions();
    // Only a single argument is handled; none, or more than one, is ignored.
    if (arguments.size() == 1)
        HandleArgument(arguments.first());
    UpdateDetails();
    if (Sucker->Options->FirstLaunch)
        Sucker->ShowBalloon(Strings::HintFirstTitle, Strings::HintFirstText, 5000, TBalloonIcon::Info);
    // Built after the language is applied, so the plug-in entries use its translator.
    m_pluginMenus->BuildPluginMenus(m_languageMenu->Translator());
    Sucker->StartUpProjects();
    if (Sucker->Options->GetBool(optTipOfTheDay))
        TfoTips::ShowTipOfTheDay();
    CheckForUpdateDue();
    // The view is restored last; with no stored view, or an unknown one, the page stays as it is.
    RestoreSelectedPage();
    // A regular file of that name in the program folder is deleted; a link of that name is left
    // alone.
    const QFileInfo welcome(ProgramFolder::filePath(QStringLiteral("Welcome.exe")));
    if (welcome.isFile() && !welcome.isSymLink())
        QFile::remove(welcome.filePath());
}

QRect TfoMain::CheckedBounds(int left, int top, int width, int height, const QRect &screen)
{
    // A stored rectangle is used only with a positive size, left at 0 or more, top at 1 or more,
    // and lying within the screen's width and height measured from 0. For example, on a 1024 by
    // 768 screen, left 900 with width 300 ends at 1200, so the default size centred on the screen
    // is used instead.
    if (width > 0 && height > 0 && left >= 0 && top >= 1 && left + width <= screen.width()
        && top + height <= screen.height())
        return QRect(left, top, width, height);
    return QRect((screen.width() - DefaultWidth) / 2, (screen.height() - DefaultHeight) / 2, DefaultWidth,
                 DefaultHeight);
}

void TfoMain::ApplyBounds()
{
    const TOptions &o = *Sucker->Options;
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen the checks assume a 1024 by 768 screen.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect bounds = CheckedBounds(int(o.GetInt(optMainFrameLeft)), int(o.GetInt(optMainFrameTop)),
                                       int(o.GetInt(optMainFrameWidth)), int(o.GetInt(optMainFrameHeight)), area);
    // Never smaller than the window's minimum of 675 by 200.
    resize(bounds.size().expandedTo(minimumSize()));
    move(bounds.topLeft());
}

void TfoMain::ApplySizes()
{
    // Keeps the splitterMoved handlers from storing the sizes while they are being set here.
    QScopedValueRollback<bool> placing(m_placing, true);
    // A stored bar width below MinBarWidth, zero included, is raised to it.
    const int barWidth = std::max(int(Sucker->Options->GetInt(optBarWidth)), MinBarWidth);
    // Before the window is shown the splitter may not be laid out yet, so the larger of the two
    // widths is used. With a width of 900 and a bar of 150, the sizes become 150 and 750.
    const int width = std::max(m_splitter1->width(), this->width());
    m_splitter1->setSizes({barWidth, std::max(width - barWidth, 1)});
    // A zero or negative stored height leaves the vertical splitter as it is.
    const int detailsHeight = int(Sucker->Options->GetInt(optDetailsHeight));
    if (detailsHeight > 0) {
        const int height = std::max(m_splitter2->height(), this->height());
        m_splitter2->setSizes({std::max(height - detailsHeight, 1), detailsHeight});
    }
}

void TfoMain::HandleArgument(const QString &argument)
{
    // A URL is offered for download and started, and the list for its scheme is shown; anything
    // else is treated as a project file, with a relative path taken from the current directory.
    if (argument.contains(QLatin1String("://"))) {
        Sucker->AddDownloadPrompt(argument, QString(), nullptr, QStringList());
        Sucker->StartDownloads();
        SelectViewForUrl(argument);
        return;
    }
    OpenProject(QFileInfo(argument).absoluteFilePath());
}

void TfoMain::CheckForUpdateDue()
{
    // Today as a whole day number: a check last made on day N is due again from day N +
    // UpdateCheckDays.
    const qint64 today = std::llround(DateCodec::toDays(QDateTime::currentDateTime()));
    if (today - Sucker->Options->GetInt(optLastUpdateCheck) >= UpdateCheckDays)
        CheckForUpdate(false);
}

void TfoMain::RestoreSelectedPage()
{
    const QString stored = Sucker->Options->GetStr(optSelectedPage);
    // The view's action is triggered rather than ShowView being called, so everything connected to
    // the action runs as well.
    for (const TView &view : Views()) {
        if (stored == QLatin1String(view.Stored)) {
            Action(view.Action)->trigger();
            return;
        }
    }
}

// --- Views --------------------------------------------------------------------

void TfoMain::ShowView(const TView &view)
{
    QAction *action = Action(view.Action);
    // Choosing the history view that is already shown does nothing, unless RefreshView has asked
    // for a refill.
    if (view.HistoryFilter >= 0 && m_pages->currentIndex() == HistorySheet && m_currentView == action
        && !m_refillView)
        return;
    m_pages->setCurrentIndex(view.Page);
    SelectBar(view.Group, view.Item);
    SetCurrentView(action);
    if (Sucker)
        Sucker->Options->SetStr(optSelectedPage, QLatin1String(view.Stored));
    if (view.HistoryFilter >= 0)
        emit historyViewSelected(view.HistoryFilter);
    else if (view.Page == ProjectsSheet && m_listPages)
        m_listPages->FocusProjects();
}

void TfoMain::ShowViewOf(TActionId id)
{
    // An id with no entry in Views does nothing.
    for (const TView &view : Views()) {
        if (view.Action == id) {
            ShowView(view);
            return;
        }
    }
}

QString TfoMain::Language() const
{
    // With no controller the pages are loaded in English.
    return Sucker ? Sucker->Options->GetStr(optLanguage) : QStringLiteral("English");
}

void TfoMain::ShowNews()
{
    // Item -1 selects the Main group with none of its items highlighted.
    ShowPage(NewsSheet, grpMain, -1);
    SetHeader(Action(TActionId::actNews));
    m_mainPages->ShowNews(Language());
}

void TfoMain::ShowAbout()
{
    ShowPage(NewsSheet, grpHelp, -1);
    SetHeader(Action(TActionId::actAbout));
    m_mainPages->ShowAbout(Language());
}

void TfoMain::ShowSupport()
{
    ShowPage(NewsSheet, grpHelp, -1);
    SetHeader(Action(TActionId::actSupport));
    m_mainPages->ShowSupport(Language());
}

void TfoMain::ShowPage(TPage page, int group, int item)
{
    m_pages->setCurrentIndex(page);
    SelectBar(group, item);
}

void TfoMain::SelectBar(int group, int item)
{
    m_bar->SetSelectedButton(group);
    m_bar->SetSelectedItem(item);
}

void TfoMain::SetHeader(QAction *action)
{
    // Remembered so that new images and a language change can redraw the header; null clears it.
    m_headerAction = action;
    if (!action) {
        m_sectionLabel->clear();
        m_sectionImage->clear();
        return;
    }
    m_sectionLabel->setText(withoutAccelerator(action->text()));
    m_sectionImage->setPixmap(m_buttonImages->Pixmap(action->property(ImageProperty).toInt()));
}

void TfoMain::SetCurrentView(QAction *action)
{
    SetHeader(action);
    m_currentView = action;
    UpdateDetails();
}

void TfoMain::UpdateDetails()
{
    // The details panel shows only on the download list pages, and only when the option asks for
    // it.
    const int page = m_pages->currentIndex();
    const bool show = page != NewsSheet && page != HistorySheet && page != ProjectsSheet && Sucker
                      && Sucker->Options->GetBool(optShowDetails);
    m_panel3->setVisible(show);
    // Another view shows another list: never the download of the last one.
    m_downloads->FollowPage(m_pages->currentWidget());
}

bool TfoMain::SetLanguage(const QString &name)
{
    return m_languageMenu->SetLanguage(name);
}

void TfoMain::RefreshView()
{
    if (!m_currentView)
        return;
    // The News and help pages keep the last list's action as the current
    // view: running it would leave the page shown.
    for (const TView &view : Views()) {
        // The current view's action is not run while another page, such as News or a help page, is
        // shown instead.
        if (m_currentView == Action(view.Action) && m_pages->currentIndex() != view.Page)
            return;
    }
    // Set while the action runs, so ShowView refills a history view that is already shown instead
    // of returning early.
    QScopedValueRollback<bool> refill(m_refillView, true);
    m_currentView->trigger();
}

void TfoMain::UpdateBarCaptions()
{
    using enum TActionId;
    const TActionId groups[] = {actMenuMain, actMenuDownloads, actMenuHistory, actMenuHelp};
    // The captions follow the group order of CreateBar; the loop stops at the shorter of the two
    // counts.
    for (int i = 0; i < int(std::size(groups)) && i < m_bar->ButtonCount(); ++i)
        m_bar->Buttons(i)->SetCaption(withoutAccelerator(Action(groups[i])->text()));
}

void TfoMain::LayoutMenuBar()
{
    // After the menu titles change their length, the bar and the tool bar that holds it are
    // measured again.
    m_menuBar->updateGeometry();
    m_menuBar->adjustSize();
    if (QToolBar *bar = ToolBar(QStringLiteral("Menu")))
        bar->updateGeometry();
}

void TfoMain::ApplyGrids()
{
    if (Sucker)
        m_lists.ApplyGrids(Sucker->Options->GetBool(optShowGrids));
}

void TfoMain::SelectViewForUrl(const QString &url)
{
    // Nothing changes while the All list is shown, or when the text has no scheme separator.
    if (m_pages->currentIndex() == AllSheet || !url.contains(QLatin1String("://")))
        return;
    const QString lower = url.toLower();
    const QChar first = lower.isEmpty() ? QChar() : lower.at(0);
    TActionId view = TActionId::Count;
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")))
        view = TActionId::actWeb;
    else if (lower.startsWith(QLatin1String("ftp://")))
        view = TActionId::actFile;
    else if (lower.startsWith(QLatin1String("news://")))
        view = TActionId::actNewsgroups;
    else if (first >= QLatin1Char('a') && first <= QLatin1Char('z'))
        view = TActionId::actMisc;
    if (view != TActionId::Count)
        Action(view)->trigger();
}

void TfoMain::OpenProject(const QString &fileName)
{
    // Sucker->Windows is called without a null check here.
    if (Sucker)
        Sucker->Windows->openProject(fileName);
}

// --- Options ------------------------------------------------------------------

void TfoMain::UpdateFromOptions()
{
    if (!Sucker)
        return;
    const TOptions &o = *Sucker->Options;
    using enum TActionId;
    // Sets the checked state from the options; the first two options are stored negated, so the
    // actions show their opposite.
    const auto check = [this](TActionId id, bool value) { Action(id)->setChecked(value); };
    check(actMonitoring, !o.GetBool(optMonitorDisabled));
    check(actSounds, !o.GetBool(optNoSound));
    check(actShowGrids, o.GetBool(optShowGrids));
    check(actFilterBanner, o.GetBool(optFiltering));
    check(actOutlookBar, o.GetBool(optShowBar));
    UpdateBar();
    if (Sucker->Popup) {
        check(actPopupExplorer, Sucker->Popup->Explorer());
        check(actPopupNetscape, Sucker->Popup->Netscape());
        check(actPopupOpera, Sucker->Popup->Opera());
    }
    check(actDropTarget, o.GetBool(optDropVisible));
    ShowDropTarget(o.GetBool(optDropVisible));
    check(actSpeedNntp, o.GetSectionBool(QStringLiteral("DownNntp"), QStringLiteral("LimitSpeed"), false));
    check(actSpeedFtp, o.GetSectionBool(QStringLiteral("DownFtp"), QStringLiteral("LimitSpeed"), false));
    check(actSpeedHttp, o.GetSectionBool(QStringLiteral("DownHttp"), QStringLiteral("LimitSpeed"), false));
    check(actSpeedMisc, o.GetSectionBool(QStringLiteral("DownMisc"), QStringLiteral("LimitSpeed"), false));
    check(actDetails, o.GetBool(optShowDetails));
    UpdateDetails();
    ApplyGrids();
    // The current view's action is run again, so the shown list reflects the changed options.
    if (m_currentView)
        m_currentView->trigger();
    m_status->UpdateCounterChecks();
}

void TfoMain::UpdateBar()
{
    // The bar shows only when the option is on and BarFits accepts the window's height.
    const bool show = Sucker && Sucker->Options->GetBool(optShowBar) && BarFits(height());
    // isVisibleTo compares the bar's own state even while the window is hidden, and an unchanged
    // state leaves the splitter alone.
    if (show == m_bar->isVisibleTo(this))
        return;
    m_bar->setVisible(show);
    // A bar shown at a width below MinBarWidth is widened to it; the rest of the splitter's width
    // goes to the view panel, at least 1.
    if (show && m_bar->width() < MinBarWidth) {
        QScopedValueRollback<bool> placing(m_placing, true);
        const int total = m_splitter1->width();
        m_splitter1->setSizes({MinBarWidth, std::max(total - MinBarWidth, 1)});
    }
}

void TfoMain::OutlookBarToggled(bool checked)
{
    if (!Sucker)
        return;
    // The option is stored even when the window is too low to show the bar.
    Sucker->Options->SetBool(optShowBar, checked);
    // At exactly the threshold the toggle hides the bar; a resize shows it.
    const bool show = checked && height() > MinBarHeight;
    m_bar->setVisible(show);
    if (show && m_bar->width() < MinBarWidth) {
        QScopedValueRollback<bool> placing(m_placing, true);
        m_splitter1->setSizes({MinBarWidth, std::max(m_splitter1->width() - MinBarWidth, 1)});
    }
}

void TfoMain::ShowGridsToggled(bool checked)
{
    if (Sucker)
        Sucker->Options->SetBool(optShowGrids, checked);
    ApplyGrids();
}

void TfoMain::DropTargetToggled(bool checked)
{
    if (Sucker)
        Sucker->Options->SetBool(optDropVisible, checked);
    ShowDropTarget(checked);
}

void TfoMain::DetailsToggled(bool checked)
{
    if (Sucker)
        Sucker->Options->SetBool(optShowDetails, checked);
    UpdateDetails();
}

void TfoMain::OptionsExecute()
{
    // The options dialog can close this window, so m_bar is touched only if the window still
    // exists.
    const QPointer<TfoMain> self(this);
    // Owned by the application, as the window may be gone when it closes.
    TfoOptions::ShowOptions();
    if (self)
        m_bar->SetSelectedItem(-1);
}

void TfoMain::EditCategories()
{
    // Owned by the application: the dialog may outlive a closing window.
    TfoCategories::EditCategories();
    // The answer is in the controller's categories by now.
    if (Sucker)
        Sucker->CategoriesChanged();
    if (m_listPages)
        m_listPages->AfterCategoriesEdit();
}

void TfoMain::ClearHistory()
{
    if (m_listPages)
        m_listPages->HistoryView()->ClearHistory();
}

void TfoMain::NewJob()
{
    TfoNewJob::Run(this);
    // As after the options, the bar's New Job item is no longer highlighted.
    m_bar->SetSelectedItem(-1);
}

void TfoMain::FileMenuShow()
{
    const int page = m_pages->currentIndex();
    // Export is enabled only on the Web and FTP lists, and only while they have a selection.
    TListTree *list = page == HttpSheet ? m_lists.Http : page == FtpSheet ? m_lists.Ftp : nullptr;
    if (QMenu *menu = Menu(QStringLiteral("mnuExport")))
        menu->setEnabled(list && list->selectionModel() && list->selectionModel()->hasSelection());
}

void TfoMain::ViewMenuShow()
{
    QWidget *page = m_pages->currentWidget();
    // The first list found on the current page decides; a page without a list disables the
    // properties action.
    TListTree *list = page ? page->findChild<TListTree *>() : nullptr;
    if (QAction *action = Action(TActionId::actPopupHProperties))
        action->setEnabled(list && list->selectionModel() && list->selectionModel()->hasSelection());
}

void TfoMain::StatusMessage(const QString &text)
{
    m_status->ShowWorkText(text);
}

void TfoMain::RefreshTick()
{
    m_status->RefreshTick();
}

bool TfoMain::event(QEvent *event)
{
    // Hints go to the status bar's last panel; a hint means the user is
    // at the computer.
    if (event->type() == QEvent::StatusTip) {
        // The tip is shown in the status panel and the event is consumed, so QMainWindow's own
        // status handling does not replace it.
        m_status->ShowText(static_cast<QStatusTipEvent *>(event)->tip());
        if (Sucker)
            Sucker->LastActivity = QDateTime::currentDateTime();
        // Each hint also marks the time of the user's last activity for the controller.
        return true;
    }
    return QMainWindow::event(event);
}

// --- Tray -----------------------------------------------------------------------

void TfoMain::CreateTrayPopup()
{
    using enum TActionId;
    m_trayPopup = new QMenu(this);
    m_trayPopup->setObjectName(QStringLiteral("TrayPopup"));
    m_menus.insert(m_trayPopup->objectName(), m_trayPopup);
    AddActions(m_trayPopup, {actClosePopup, actRestore, actMinimize, Separator});
    // Restore is the menu's default entry.
    m_trayPopup->setDefaultAction(Action(actRestore));
    AddActions(AddMenu(m_trayPopup, QStringLiteral("mnuTrayDownloads"), tr("&Downloads")),
               {actQuickDown, actNewJob, actCopy, actBrowseDownload});
    QMenu *tools = AddMenu(m_trayPopup, QStringLiteral("mnuTrayTools"), tr("&Tools"));
    AddMenu(tools, QStringLiteral("mnuTrayExplorers"), tr("&Explorers"));
    AddMenu(tools, QStringLiteral("mnuTraySearch"), tr("&Search"));
    AddMenu(tools, QStringLiteral("mnuTrayP2P"), tr("P2P"));
    AddMenu(tools, QStringLiteral("mnuTrayMisc"), tr("&Misc"));
    AddActions(tools, {Separator, actAddPopup});
    QMenu *windows = AddMenu(m_trayPopup, QStringLiteral("mnuTrayWindows"), tr("&Windows"));
    connect(windows, &QMenu::aboutToShow, this, [windows] { fillWindowsMenu(windows); });
    m_trayPopup->addSeparator();
    QMenu *options = AddMenu(m_trayPopup, QStringLiteral("mnuTrayOptions"), tr("&Options"));
    AddActions(options, {actOptions, actDropTarget, actSounds, actMonitoring, actFilterBanner});
    AddActions(AddMenu(options, QStringLiteral("mnuTrayPopups"), tr("&Popups")),
               {actPopupExplorer, actPopupNetscape, actPopupOpera});
    AddActions(AddMenu(options, QStringLiteral("mnuTraySpeedLimit"), tr("Sp&eed Limit")),
               {actSpeedHttp, actSpeedFtp, actSpeedNntp, actSpeedMisc});
    AddMenu(m_trayPopup, QStringLiteral("mnuTrayRecentDownloads"), tr("&Recent Downloads"));
    AddActions(m_trayPopup, {Separator, actFileExit});
}

void TfoMain::TrayClick()
{
    // With optRestoreSimple a single click restores the window; without it a double click does, so
    // only one of the two handlers acts.
    if (Sucker && Sucker->Options->GetBool(optRestoreSimple))
        RestoreFromTray();
}

void TfoMain::TrayDblClick()
{
    if (Sucker && !Sucker->Options->GetBool(optRestoreSimple))
        RestoreFromTray();
}

void TfoMain::RestoreFromTray()
{
    // showNormal brings the window back whether it was hidden or minimised, and the next two calls
    // put it in front with focus.
    showNormal();
    raise();
    activateWindow();
    if (Sucker)
        Sucker->AppRestore();
}

void TfoMain::Minimize()
{
    // The window goes first and the controller's minimise step runs afterwards, from the event
    // loop.
    hide();
    // Queued, as the system's minimise command would be.
    QTimer::singleShot(0, this, [] {
        if (Sucker)
            Sucker->AppMinimize();
    });
}

// --- Bounds and exit ------------------------------------------------------------

void TfoMain::SaveBounds()
{
    if (!Sucker)
        return;
    // A maximised, minimised or full-screen window stores its normal geometry, so the next start
    // opens at the restored size.
    const bool normal = !isMinimized() && !isMaximized() && !isFullScreen();
    const QRect frame = normal ? QRect(pos(), size()) : normalGeometry();
    TOptions &o = *Sucker->Options;
    o.SetInt(optMainFrameLeft, frame.left());
    o.SetInt(optMainFrameTop, frame.top());
    o.SetInt(optMainFrameWidth, frame.width());
    o.SetInt(optMainFrameHeight, frame.height());
}

void TfoMain::StoreLayouts()
{
    // Runs once per window, and only after FormCreate; aboutToQuit, the Quit event and FileExit
    // all call it, and the first call does the work.
    if (!Sucker || !m_created || m_layoutsStored)
        return;
    m_layoutsStored = true;
    m_lists.SaveAllColumns(Sucker->Options->GetColumns());
    // The tool bar state is kept as an upper-case hex string, which FormCreate decodes.
    Sucker->Options->SetStr(optToolBarPositions, QString::fromLatin1(saveState().toHex().toUpper()));
    SaveDropTargetPosition();
}

void TfoMain::FileExit()
{
    if (Sucker) {
        // The controller is marked as closing before the layouts are stored and the exit steps
        // run.
        Sucker->Closing = true;
        StoreLayouts();
        // The layouts are stored first, so the exit steps write settings that already hold them.
        Sucker->runExitSteps();
    }
    // exit rather than quit: quit would first ask every window to close.
    QCoreApplication::exit(0);
}

bool TfoMain::eventFilter(QObject *watched, QEvent *event)
{
    // The bar scrolls its selected item into view once it knows its size.
    if (watched == m_bar && event->type() == QEvent::Resize && m_bar->SelectedItem() >= 0) {
        // Clearing and then setting the same item makes the bar scroll it into view at its new
        // size.
        const int item = m_bar->SelectedItem();
        m_bar->SetSelectedItem(-1);
        m_bar->SetSelectedItem(item);
    }
    if (watched == qApp && event->type() == QEvent::Quit) {
        // From here on closeEvent accepts the close without asking whether to minimise.
        m_quitting = true;
        StoreLayouts();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfoMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && Sucker) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        if (isMinimized()) {
            // A minimise by the window system tells the controller, unless the controller's own
            // minimise is already in progress or TrayIconTag is not 0.
            if (!m_minimizing && Sucker->TrayIconTag == 0) {
                QScopedValueRollback<bool> minimizing(m_minimizing, true);
                Sucker->AppMinimize();
            }
        } else if (change->oldState() & Qt::WindowMinimized) {
            // Coming back from minimised tells the controller that the window is restored.
            Sucker->AppRestore();
        }
    }
    // The list's header repeats its action's caption.
    if (event->type() == QEvent::LanguageChange && m_headerAction)
        SetHeader(m_headerAction);
    QMainWindow::changeEvent(event);
}

void TfoMain::closeEvent(QCloseEvent *event)
{
    // While quitting, or with no controller, the window closes without any other step.
    if (m_quitting || !Sucker) {
        event->accept();
        return;
    }
    // With optMinimizeClose the close button minimises instead, and changeEvent passes that on to
    // the controller.
    if (Sucker->Options->GetBool(optMinimizeClose)) {
        event->ignore();
        showMinimized();
        return;
    }
    // Otherwise closing the window exits the program through FileExit.
    event->accept();
    FileExit();
}

void TfoMain::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first, so UpdateBar checks the new height.
    QMainWindow::resizeEvent(event);
    if (Sucker && m_created)
        UpdateBar();
}
