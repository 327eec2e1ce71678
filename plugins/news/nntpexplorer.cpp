/*
 * Runs the NNTP explorer window: a tree of servers and their groups, a message list backed by
 * TMessageModel and a panel that shows one message body with its attachments. Opening a group
 * first saves the previous group's spool file. It then loads the new group's spool into the model
 * and starts a host download whose notifier feeds headers back through HeaderValue, HeaderProgress
 * and HeaderStatus. Preview starts a second download for one body. A nesting busy counter covers
 * spool reads and writes: while it is up, group actions are disabled and a close request waits
 * until the count drops to zero. Columns, group history, tree width, filters and the header limit
 * are kept in the settings XML.
 */
#include "nntpexplorer.h"

#include "bodynotifier.h"
#include "bodyview.h"
#include "exnotifier.h"
#include "messagemodel.h"
#include "nntpselect.h"
#include "pluginnntpexp.h"

#include "plugins/explorer/explorerboxes.h"
#include "plugins/explorer/explorerlog.h"
#include "plugins/explorer/explorerplugin.h"
#include "plugins/explorer/hintpanel.h"
#include "plugins/explorer/layouts.h"
#include "plugins/explorer/progress.h"

#include "base/datecodec.h"
#include "base/filesafety.h"
#include "base/xmldocument.h"
#include "contract/plugindownload.h"
#include "contract/shellinfo.h"
#include "contract/sivanocore.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <utility>
#include <limits>

namespace NewsRover {


namespace {

// Grid lines, in the colour of the main window's lists, drawn over each
// cell once the style has painted it, so that the rows keep their colours
// and the selection stays readable.
class GridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Set by SetGridLines; while false, paint leaves the style's own painting untouched.
    bool Lines = false;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style paints first, so the lines lie on top of the row background and the selection
        // instead of being covered by them.
        QStyledItemDelegate::paint(painter, option, index);
        if (!Lines)
            return;
        // save and restore keep the pen change from leaking into whatever the view paints after
        // this cell.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        const QRect r = option.rect;
        // Only the bottom and right edges are drawn, because the cell below and the cell to the
        // right supply the other two, so each inner line is drawn once.
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }
};

// The header counts of the fixed items of the "Headers" menu.
constexpr qint32 HeaderCounts[] = {0, 10000, 50000, 100000, 200000};

// Host texts of sizes and durations. They ask the plug-in object, never
// the window: a view may still ask for a row while the window goes.
QString hostSize(qint64 size)
{
    // Without a plug-in or core the plain number is shown, e.g. 1536 bytes gives "1536".
    const TExplorerPlugin *plugin = TExplorerPlugin::Instance();
    return plugin && plugin->Core ? plugin->Core->FormatSize(size).toString() : QString::number(size);
}

QString hostLength(qint32 seconds)
{
    const TExplorerPlugin *plugin = TExplorerPlugin::Instance();
    return plugin && plugin->Core ? plugin->Core->FormatLength(seconds).toString() : QString::number(seconds);
}

// Surrounding spaces are ignored and anything that is not a whole number gives 0: " 42 " gives 42,
// while "4x" and an empty text both give 0.
qint64 decimal(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

qint32 decimal32(const QString &text)
{
    // Clamped rather than cast, so "5000000000" becomes 2147483647 instead of a wrapped negative
    // value.
    return qint32(std::clamp<qint64>(decimal(text), std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// A paused direct download of url followed by a new notifier of the
// window, kept in memory; null (and no notifier left) when the host makes
// none.
template<typename Notifier>
TPluginDownload *followDirect(TSivanoCore *core, TfoNntpExplorer *window, Notifier *&field, const QString &url)
{
    // The window's field points at the notifier from the moment it is made, so the failure branch
    // below must undo both the field and the notifier.
    auto *notifier = new Notifier(window);
    field = notifier;
    TPluginDownload *job = core->AddDirectDownloadFreezed(TShortText(url), notifier);
    if (!job) {
        // No download took the notifier over: it is still ours.
        notifier->Explorer = nullptr;
        field = nullptr;
        delete notifier;
        return nullptr;
    }
    // The job keeps what it fetches in memory, as the comment above the function says.
    job->KeepInMemory = 1;
    return job;
}

} // namespace

// Builds the bands, model, splitters and status bar, then the actions and the menus. createMenus
// must follow createActions because it only places actions that already exist. createMessagePanel
// runs after MsgTree is made, so the panel becomes the second pane of MessageSplitter.
TfoNntpExplorer::TfoNntpExplorer(QWidget *parent)
    : TExplorerForm(parent)
{
    setObjectName(QStringLiteral("foNntpExplorer"));
    setWindowTitle(QStringLiteral("NNTP Explorer"));
    resize(780, 560);

    // Band order: the general tool bar, the menu tool bar, the filters.
    ToolBar = AddBand(QStringLiteral("ToolBar"), QStringLiteral("General"), 0);
    // MenuBand comes from the base form; only its tooltip is set here.
    MenuBand->setToolTip(QStringLiteral("Menu "));
    FilterBand = AddBand(QStringLiteral("FilterBand"), QStringLiteral("Filters"));
    FilterLabel = new QLabel(QStringLiteral("Filter "), FilterBand);
    FilterLabel->setObjectName(QStringLiteral("FilterLabel"));
    FilterBox = new QLineEdit(FilterBand);
    FilterBox->setObjectName(QStringLiteral("FilterBox"));
    FilterBox->setMinimumWidth(160);
    FilterButton = new QToolButton(FilterBand);
    FilterButton->setObjectName(QStringLiteral("FilterButton"));
    FilterButton->setAutoRaise(true);
    FilterButton->setPopupMode(QToolButton::InstantPopup);
    FilterBand->addWidget(FilterLabel);
    FilterBand->addWidget(FilterBox);
    FilterBand->addWidget(FilterButton);

    Model = new TMessageModel(this);
    // The model formats through the free functions above, not through this window.
    Model->FormatSize = hostSize;
    Model->FormatLength = hostLength;

    Splitter = new QSplitter(Frame);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    NewsTree = new QTreeWidget(Splitter);
    NewsTree->setObjectName(QStringLiteral("NewsTree"));
    NewsTree->setHeaderHidden(true);
    NewsTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    NewsTree->setContextMenuPolicy(Qt::CustomContextMenu);
    MessageSplitter = new QSplitter(Qt::Vertical, Splitter);
    MessageSplitter->setObjectName(QStringLiteral("MessageSplitter"));
    MsgTree = new QTreeView(MessageSplitter);
    MsgTree->setObjectName(QStringLiteral("MsgTree"));
    MsgTree->setModel(Model);
    // MsgTree parents the delegate, and its lines stay off until SetGridLines turns them on.
    MsgTree->setItemDelegate(new GridDelegate(MsgTree));
    MsgTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MsgTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    MsgTree->setAllColumnsShowFocus(true);
    MsgTree->setRootIsDecorated(true);
    MsgTree->setUniformRowHeights(true);
    // Rows stay in the order the model gives them; a header click does not resort them.
    MsgTree->setSortingEnabled(false);
    MsgTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MsgTree->setContextMenuPolicy(Qt::CustomContextMenu);
    MsgTree->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    MsgTree->header()->setSectionsClickable(true);
    MsgTree->header()->resizeSection(TMessageModel::colMessage, 300);
    MsgTree->header()->resizeSection(TMessageModel::colParts, 50);
    MsgTree->header()->resizeSection(TMessageModel::colDate, 130);
    MsgTree->header()->resizeSection(TMessageModel::colSize, 80);
    createMessagePanel();
    // Spare height is shared three to one between the message list and the message panel.
    MessageSplitter->setStretchFactor(0, 3);
    MessageSplitter->setStretchFactor(1, 1);
    // Only the message side takes extra width when the window grows, so the news tree keeps its
    // size.
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({180, 600});
    Frame->setCentralWidget(Splitter);

    StatusPanel = new QLabel(StatusBar);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setMinimumWidth(60);
    CountsPanel = new QLabel(StatusBar);
    CountsPanel->setObjectName(QStringLiteral("CountsPanel"));
    CountsPanel->setMinimumWidth(160);
    StatusText = new QLabel(StatusBar);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    ProgressBar = new QProgressBar(StatusBar);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setMaximumWidth(160);
    ProgressBar->setMaximumHeight(16);
    // Hidden until Refresh or HeaderProgress shows it.
    ProgressBar->hide();
    StatusBar->addWidget(StatusPanel);
    StatusBar->addWidget(CountsPanel);
    // Stretch 1 lets the status text fill the room between the counts and the permanent progress
    // bar.
    StatusBar->addWidget(StatusText, 1);
    StatusBar->addPermanentWidget(ProgressBar);
    new THintPanel(Frame, StatusText);
    Log = new TExplorerLog(this, StatusBar);

    createActions();
    createMenus();

    // The counts panel follows every change the model reports.
    connect(Model, &TMessageModel::countsChanged, this, [this] { showCounts(); });
    connect(NewsTree, &QTreeWidget::currentItemChanged, this,
            guard([this](QTreeWidgetItem *node, QTreeWidgetItem *) { newsNodeChanged(node); }));
    connect(NewsTree, &QTreeWidget::itemDoubleClicked, this, guard([this] { SelectGroup(); }));
    connect(NewsTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // Only a group node, one with a parent, gets the context menu; a server node gets none.
        if (SelectedGroupNode())
            NewsMenu->popup(NewsTree->viewport()->mapToGlobal(at));
    });
    // The double-clicked row is made current first, because Preview takes the current row when
    // that row is selected.
    connect(MsgTree, &QTreeView::doubleClicked, this, guard([this](const QModelIndex &row) {
                MsgTree->setCurrentIndex(row);
                Preview();
            }));
    connect(MsgTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { MsgMenu->popup(MsgTree->viewport()->mapToGlobal(at)); });
    connect(MsgTree->header(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ColumnsMenu->popup(MsgTree->header()->mapToGlobal(at)); });
    // The filter text reaches the model only on Return, not on each keystroke.
    connect(FilterBox, &QLineEdit::returnPressed, this, guard([this] { Model->SetFilterText(FilterBox->text()); }));
    // No node is current yet, so the Group menu starts disabled, and the counts panel is filled at
    // once.
    newsNodeChanged(nullptr);
    showCounts();
}

// Abort runs first so that neither notifier is left pointing at this window.
TfoNntpExplorer::~TfoNntpExplorer()
{
    // Downloads still running must not report to a window that is gone,
    // and the views must not ask the model for rows while they go.
    Abort();
    // The view is detached before the model goes, so it cannot ask a deleted model for rows.
    MsgTree->setModel(nullptr);
    Model->FormatSize = nullptr;
    Model->FormatLength = nullptr;
    // Deleting the model removes it from the window's children, and the pointer is nulled, so the
    // later child cleanup does not meet it again.
    delete Model;
    Model = nullptr;
}

// The last argument of NewAction is a tool image index, and -1 is passed for items without one.
// actExit comes from the base form, so its image index is set by hand on the same "toolImage"
// property that ImagesChanged reads.
void TfoNntpExplorer::createActions()
{
    actGetGroup = NewAction("actGetGroup", QStringLiteral("Select &Group..."), QStringLiteral("Choose news groups"),
                            ToolSelectGroup);
    actGetGroup->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    actDownSelection = NewAction("actDownSelection", QStringLiteral("&Download Checked"),
                                 QStringLiteral("Download the checked messages"), ToolDownload);
    // Both the main Return key and the keypad Enter key download.
    actDownSelection->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    actSelectAll = NewAction("actSelectAll", QStringLiteral("Check &All"), QStringLiteral("Check every message"),
                             ToolCheckAll);
    actSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    actSelectNone = NewAction("actSelectNone", QStringLiteral("Check &None"), QStringLiteral("Uncheck every message"),
                              ToolCheckNone);
    actSelectNone->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    actSelectSelected = NewAction("actSelectSelected", QStringLiteral("Check &Selected"),
                                  QStringLiteral("Check the selected messages"), ToolCheckSelected);
    actSelectSelected->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    actRefresh = NewAction("actRefresh", QStringLiteral("&Refresh"), QStringLiteral("Fetch the new headers"), ToolRefresh);
    actRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    // Refresh stays disabled until OpenGroup or LoadSpoolOnly gives the window a group.
    actRefresh->setEnabled(false);
    actFullRefresh = NewAction("actFullRefresh", QStringLiteral("&Full Refresh"),
                               QStringLiteral("Purge the spool and fetch every header"), ToolFullRefresh);
    actFullRefresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
    actPreview = NewAction("actPreview", QStringLiteral("&Preview"), QStringLiteral("Show the message"), ToolPreview);
    actPreview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    actAbort = NewAction("actAbort", QStringLiteral("&Abort"), QStringLiteral("Stop the downloads"), ToolAbort);
    actAbort->setShortcut(QKeySequence(Qt::Key_Escape));
    actLoadSpool = NewAction("actLoadSpool", QStringLiteral("&Load Spool"),
                             QStringLiteral("Show the stored headers of the group"), ToolLoadSpool);
    actLoadSpool->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    actPurgeSpool = NewAction("actPurgeSpool", QStringLiteral("&Purge Spool"),
                              QStringLiteral("Forget the stored headers of the group"), ToolPurgeSpool);
    actSelect = NewAction("actSelect", QStringLiteral("&Select Group"), QStringLiteral("Open the group"), -1);
    actDelete = NewAction("actDelete", QStringLiteral("&Delete"), QStringLiteral("Remove the node"), ToolDelete);
    actHelp = NewAction("actHelp", QString(), QStringLiteral("Help"), ToolHelp);
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    actExit->setStatusTip(QStringLiteral("Close the explorer"));
    actExit->setProperty("toolImage", int(ToolExit));

    // The Delete key works in the news tree only: elsewhere it is the
    // text boxes'.
    auto *deleteKey = new QAction(NewsTree);
    deleteKey->setShortcut(QKeySequence(Qt::Key_Delete));
    // WidgetShortcut makes the key fire only while NewsTree has focus.
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    NewsTree->addAction(deleteKey);
    connect(deleteKey, &QAction::triggered, this, guard([this] { DeleteNode(); }));

    // Each entry pairs a field's address with its object name and its text, so one loop can create
    // all six filter items.
    const std::pair<QAction **, std::pair<const char *, const char *>> filters[] = {
        {&actShowIncomplete, {"actShowIncomplete", "Show incomplete"}},
        {&actShowSmall, {"actShowSmall", "Show small messages"}},
        {&actShowSingle, {"actShowSingle", "Show single part messages"}},
        {&actShowMulti, {"actShowMulti", "Show multipart messages"}},
        {&actShowNew, {"actShowNew", "Show only new messages"}},
        {&actShowAll, {"actShowAll", "Show All"}},
    };
    for (const auto &[field, names] : filters) {
        *field = NewAction(names.first, QString::fromLatin1(names.second), QString::fromLatin1(names.second), -1);
        (*field)->setCheckable(true);
    }
    // Start state: small, single-part and multipart messages are shown; incomplete, new-only and
    // all are off.
    actShowIncomplete->setChecked(false);
    actShowSmall->setChecked(true);
    actShowSingle->setChecked(true);
    actShowMulti->setChecked(true);
    actShowNew->setChecked(false);
    actShowAll->setChecked(false);
    // Any toggle copies all six checks into the model together.
    for (const auto &[field, names] : filters)
        connect(*field, &QAction::triggered, this, guard([this] { applyFilterChecks(); }));

    // A QActionGroup is exclusive by default, so only one header-count item is checked at a time.
    auto *counts = new QActionGroup(this);
    const std::pair<QAction **, std::pair<const char *, const char *>> headers[] = {
        {&actAllHeaders, {"actAllHeaders", "Download all headers"}},
        {&actHeaders10k, {"actHeaders10k", "Download last 10000 headers"}},
        {&actHeaders50k, {"actHeaders50k", "Download last 50000 headers"}},
        {&actHeaders100k, {"actHeaders100k", "Download last 100000 headers"}},
        {&actHeaders200k, {"actHeaders200k", "Download last 200000 headers"}},
        {&actHeadersCustom, {"actHeadersCustom", "Custom number of headers..."}},
    };
    // position pairs the first five items with HeaderCounts. The sixth, the custom item, is at
    // position 5, which is not below 5, so it gets no fixed count and is handled by
    // AskCustomHeaders instead.
    int position = 0;
    for (const auto &[field, names] : headers) {
        *field = NewAction(names.first, QString::fromLatin1(names.second), QString::fromLatin1(names.second), -1);
        (*field)->setCheckable(true);
        counts->addAction(*field);
        if (position < int(std::size(HeaderCounts))) {
            const qint32 count = HeaderCounts[position];
            // The count is captured by value for each item; 0 means no limit, since Refresh sends
            // "lastheaders" only when the limit is not zero.
            connect(*field, &QAction::triggered, this, [this, count] { HeadersLimit = count; });
        }
        ++position;
    }
    connect(actHeadersCustom, &QAction::triggered, this, guard([this] { AskCustomHeaders(); }));

    connect(actGetGroup, &QAction::triggered, this, guard([this] { GetGroup(); }));
    connect(actDownSelection, &QAction::triggered, this, guard([this] { DownSelection(); }));
    connect(actSelectAll, &QAction::triggered, this, guard([this] { Model->CheckAll(true); }));
    connect(actSelectNone, &QAction::triggered, this, guard([this] { Model->CheckAll(false); }));
    connect(actSelectSelected, &QAction::triggered, this, guard([this] {
                // Asking for the message column only yields one index per selected row, so each
                // row is checked once.
                for (const QModelIndex &row : MsgTree->selectionModel()->selectedRows(TMessageModel::colMessage))
                    Model->SetChecked(row, true);
            }));
    connect(actRefresh, &QAction::triggered, this, guard([this] { Refresh(); }));
    connect(actFullRefresh, &QAction::triggered, this, guard([this] { FullRefresh(); }));
    connect(actPreview, &QAction::triggered, this, guard([this] { Preview(); }));
    connect(actAbort, &QAction::triggered, this, guard([this] { Abort(); }));
    connect(actLoadSpool, &QAction::triggered, this, guard([this] { LoadSpoolOnly(); }));
    connect(actPurgeSpool, &QAction::triggered, this, guard([this] { PurgeSpool(); }));
    connect(actSelect, &QAction::triggered, this, guard([this] { SelectGroup(); }));
    connect(actDelete, &QAction::triggered, this, guard([this] { DeleteNode(); }));
    connect(actHelp, &QAction::triggered, this, guard([this] {
                // Help opens only when the host core is there.
                if (Sivano())
                    Sivano()->ExecAgent(TShortText(QStringLiteral("Explorer_Nntp")), this);
            }));

    // Tool bar groups: fetching, message actions, check marks, spool, help and exit.
    ToolBar->addActions({actGetGroup, actRefresh, actFullRefresh, actAbort});
    ToolBar->addSeparator();
    ToolBar->addActions({actPreview, actDownSelection});
    ToolBar->addSeparator();
    ToolBar->addActions({actSelectAll, actSelectNone, actSelectSelected});
    ToolBar->addSeparator();
    ToolBar->addActions({actLoadSpool, actPurgeSpool});
    ToolBar->addSeparator();
    ToolBar->addActions({actHelp, actExit});
}

void TfoNntpExplorer::createMenus()
{
    // Inserted before actExit, so Exit stays last in the File menu.
    mnuFile->insertActions(actExit, {actGetGroup, actDownSelection, actSelectAll, actSelectNone, actSelectSelected});
    mnuFile->insertSeparator(actExit);
    mnuGroup = MainMenu->addMenu(QStringLiteral("&Group"));
    mnuGroup->setObjectName(QStringLiteral("mnuGroup"));
    mnuGroup->addActions({actLoadSpool, actPurgeSpool, actRefresh, actFullRefresh});

    MsgMenu = new QMenu(this);
    MsgMenu->setObjectName(QStringLiteral("MsgMenu"));
    MsgMenu->addActions({actPreview, actDownSelection});
    MsgMenu->addSeparator();
    MsgMenu->addActions({actSelectSelected, actSelectAll, actSelectNone});

    HeadersMenu = new QMenu(QStringLiteral("Headers"), this);
    HeadersMenu->setObjectName(QStringLiteral("HeadersMenu"));
    HeadersMenu->addActions({actAllHeaders, actHeaders10k, actHeaders50k, actHeaders100k, actHeaders200k});
    HeadersMenu->addSeparator();
    HeadersMenu->addAction(actHeadersCustom);
    // Before the menu opens, the item that matches HeadersLimit gets the check.
    connect(HeadersMenu, &QMenu::aboutToShow, this, [this] { CheckHeadersItem(); });

    NewsMenu = new QMenu(this);
    NewsMenu->setObjectName(QStringLiteral("NewsMenu"));
    NewsMenu->addAction(actSelect);
    NewsMenu->addMenu(HeadersMenu);
    NewsMenu->addSeparator();
    NewsMenu->addActions({actLoadSpool, actPurgeSpool, actRefresh, actFullRefresh});
    NewsMenu->addSeparator();
    NewsMenu->addAction(actDelete);
    // HeadersMenu is a submenu here, and the same check runs when the outer menu opens, so its
    // marks are right before the submenu is reached.
    connect(NewsMenu, &QMenu::aboutToShow, this, [this] { CheckHeadersItem(); });

    FilterMenu = new QMenu(this);
    FilterMenu->setObjectName(QStringLiteral("FilterMenu"));
    FilterMenu->addActions({actShowSmall, actShowNew, actShowMulti, actShowSingle, actShowIncomplete, actShowAll});
    FilterButton->setMenu(FilterMenu);

    ColumnsMenu = new QMenu(this);
    ColumnsMenu->setObjectName(QStringLiteral("ColumnsMenu"));
    // The menu is rebuilt each time it opens. It then lists the model's present columns and their
    // present hidden state, and clear() deletes the old items that the menu owns, together with
    // their connections.
    connect(ColumnsMenu, &QMenu::aboutToShow, this, [this] {
        ColumnsMenu->clear();
        QHeaderView *header = MsgTree->header();
        for (int column = 0; column < Model->columnCount(); ++column) {
            QAction *item = ColumnsMenu->addAction(Model->headerData(column, Qt::Horizontal).toString());
            item->setCheckable(true);
            item->setChecked(!header->isSectionHidden(column));
            // The message column always stays.
            item->setEnabled(column != TMessageModel::colMessage);
            // The header and the column are captured by value, so each item toggles its own
            // section.
            connect(item, &QAction::toggled, this, [header, column](bool shown) { header->setSectionHidden(column, !shown); });
        }
    });
}

// Grid layout: From is in row 0 and Subject in row 1. The attachment button spans both rows in
// column 2, and the body fills row 2 across all three columns. Column 1 and row 2 take the spare
// room.
void TfoNntpExplorer::createMessagePanel()
{
    MessagePanel = new QWidget(MessageSplitter);
    MessagePanel->setObjectName(QStringLiteral("MessagePanel"));
    auto *layout = new QGridLayout(MessagePanel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    FromLabel = new QLabel(QStringLiteral("From:"), MessagePanel);
    FromLabel->setObjectName(QStringLiteral("FromLabel"));
    FromValue = new QLabel(MessagePanel);
    FromValue->setObjectName(QStringLiteral("FromValue"));
    // Plain text, so a sender or subject is never read as rich text markup.
    FromValue->setTextFormat(Qt::PlainText);
    SubjectLabel = new QLabel(QStringLiteral("Subject:"), MessagePanel);
    SubjectLabel->setObjectName(QStringLiteral("SubjectLabel"));
    SubjectValue = new QLabel(MessagePanel);
    SubjectValue->setObjectName(QStringLiteral("SubjectValue"));
    SubjectValue->setTextFormat(Qt::PlainText);
    AttachButton = new QToolButton(MessagePanel);
    AttachButton->setObjectName(QStringLiteral("AttachButton"));
    AttachButton->setAutoRaise(true);
    AttachButton->setPopupMode(QToolButton::InstantPopup);
    AttachButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    AttachButton->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    // Hidden until ShowBody finds at least one attachment.
    AttachButton->hide();
    AttachMenu = new QMenu(this);
    AttachMenu->setObjectName(QStringLiteral("AttachMenu"));
    AttachButton->setMenu(AttachMenu);
    Body = new TBodyView(MessagePanel);
    Body->setObjectName(QStringLiteral("Body"));
    layout->addWidget(FromLabel, 0, 0);
    layout->addWidget(FromValue, 0, 1);
    layout->addWidget(AttachButton, 0, 2, 2, 1);
    layout->addWidget(SubjectLabel, 1, 0);
    layout->addWidget(SubjectValue, 1, 1);
    layout->addWidget(Body, 2, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);
    // Every clicked link goes through OpenLink and its MayOpen check before anything is launched.
    connect(Body, &QTextBrowser::anchorClicked, this, guard([this](const QUrl &url) { OpenLink(url.toString()); }));
}

QDateTime TfoNntpExplorer::OldestDate() const
{
    return Model->OldestDate();
}

qint32 TfoNntpExplorer::HighestIndex() const
{
    return Model->HighestIndex;
}

const QStringList &TfoNntpExplorer::LogLines() const
{
    return Log->Lines();
}

QString TfoNntpExplorer::text(const char *key) const
{
    // The key is looked up as translated news text.
    return NewsText(QString::fromLatin1(key));
}

QString TfoNntpExplorer::spoolFolder() const
{
    TPluginNntpExp *plugin = TPluginNntpExp::Instance();
    // Empty without the plug-in, and LoadSpool then does nothing.
    return plugin ? plugin->GetSpoolFolder() : QString();
}

void TfoNntpExplorer::showCounts()
{
    CountsPanel->setText(Model->CountsText());
}

void TfoNntpExplorer::newsNodeChanged(QTreeWidgetItem *node)
{
    // Only a second-level node (one with a parent) counts as a group.
    const bool group = node && node->parent();
    mnuGroup->setEnabled(group);
    // The menu's own action is disabled as well, so its menu-bar entry greys out.
    mnuGroup->menuAction()->setEnabled(group);
    // The menu tool bar's buttons show the new state.
    LayoutMenuToolBar();
}

// --- Groups ------------------------------------------------------------------

void TfoNntpExplorer::GetGroup()
{
    if (Busy())
        return;
    // A QPointer, because exec runs an event loop during which the dialog may be destroyed. The
    // guard deletes the dialog on every return path, and it deletes nothing when the pointer has
    // gone null.
    QPointer<TfoNntpSelect> select = new TfoNntpSelect(this);
    auto cleanup = qScopeGuard([&select] { delete select.data(); });
    select->Sivano = Sivano();
    if (TExplorerPlugin *plugin = TExplorerPlugin::Instance())
        plugin->TranslateForm(select);
    select->LoadHosts();
    const int answer = select->exec();
    // The dialog must still exist and must have been accepted.
    if (!select || answer != QDialog::Accepted)
        return;
    const QString server = select->Hosts->currentText();
    const QString group = select->Group->text();
    // If the server box or the group box is empty, nothing is added, whatever SelectedGroups
    // holds.
    if (server.isEmpty() || group.isEmpty())
        return;
    for (const QString &name : select->SelectedGroups())
        AddTreePath(QStringLiteral("news://") + server + QLatin1Char('/') + name + QLatin1Char('/'));
}

void TfoNntpExplorer::AddTreePath(const QString &Url)
{
    // The whole address is lowered, so the node texts come out in lower case.
    const QString address = Url.toLower();
    if (!address.contains(QLatin1String("news://")))
        return;
    QTreeWidgetItem *node = nullptr;
    for (const QString &piece : address.mid(7).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QTreeWidgetItem *found = nullptr;
        const int count = node ? node->childCount() : NewsTree->topLevelItemCount();
        for (int i = 0; i < count && !found; ++i) {
            QTreeWidgetItem *each = node ? node->child(i) : NewsTree->topLevelItem(i);
            // Existing nodes are matched without regard to case, so adding the same group twice
            // reuses its nodes.
            if (each->text(0).compare(piece, Qt::CaseInsensitive) == 0)
                found = each;
        }
        if (!found) {
            found = node ? new QTreeWidgetItem(node) : new QTreeWidgetItem(NewsTree);
            found->setText(0, piece);
            // The parent is expanded so the new child can be seen.
            if (node)
                node->setExpanded(true);
        }
        node = found;
    }
}

// Builds the address from a node and its parent; a server node or null gives an empty text, which
// callers treat as "no group".
QString TfoNntpExplorer::GroupAddress(const QTreeWidgetItem *node)
{
    if (!node || !node->parent())
        return QString();
    return QStringLiteral("news://") + node->parent()->text(0) + QLatin1Char('/') + node->text(0) + QLatin1Char('/');
}

QTreeWidgetItem *TfoNntpExplorer::SelectedGroupNode() const
{
    QTreeWidgetItem *node = NewsTree->currentItem();
    // The current item counts only when it has a parent, that is, when it is a group.
    return node && node->parent() ? node : nullptr;
}

void TfoNntpExplorer::SelectGroup()
{
    if (Busy())
        return;
    const QString address = GroupAddress(SelectedGroupNode());
    if (address.isEmpty()) {
        // No group node is current, so the window beeps instead of opening one.
        ExplorerBoxes::current().beep();
        return;
    }
    OpenGroup(address);
}

// The order matters here. The old spool is saved while SpoolFileName still names the old group's
// file, then the rows are cleared. Only after that do GroupUrl and the oldest date move to the new
// group, and the new spool is loaded.
void TfoNntpExplorer::switchGroup(const QString &url)
{
    SaveSpool();
    Model->ClearMessages();
    AddTreePath(url);
    GroupUrl = url;
    // The oldest date restarts at the present moment for the new group.
    Model->SetOldestDate(QDateTime::currentDateTime());
    LoadSpool(url);
}

void TfoNntpExplorer::OpenGroup(const QString &Url)
{
    if (Busy())
        return;
    // Reopening the same group skips the switch and only fetches new headers on top of the rows
    // already shown.
    if (Url != GroupUrl)
        switchGroup(Url);
    setCaption();
    actRefresh->setEnabled(true);
    Refresh();
}

void TfoNntpExplorer::setCaption()
{
    // A caption that is not the one given here was set by a translation.
    if (m_baseCaption.isEmpty() || windowTitle() != m_shownCaption)
        m_baseCaption = windowTitle();
    // Both conditions catch the first call, and any later title change that was made outside this
    // method, which then becomes the new base.
    QString rest = GroupUrl;
    const qsizetype scheme = rest.indexOf(QLatin1String("news://"), 0, Qt::CaseInsensitive);
    if (scheme >= 0)
        rest.remove(scheme, 7);
    const QString group = rest.section(QLatin1Char('/'), 1, 1);
    m_shownCaption = group + QLatin1String(" - ") + m_baseCaption;
    setWindowTitle(m_shownCaption);
}

// Calls nest. Only the first call, from 0 to 1, records and disables the actions; a call from 1 to
// 2 just counts.
void TfoNntpExplorer::startBusy()
{
    if (m_busy++ > 0)
        return;
    // The states are recorded before disabling, so endBusy restores them as they were; actRefresh,
    // for example, stays disabled if no group was open.
    for (QAction *action : {actGetGroup, actRefresh, actFullRefresh, actLoadSpool, actPurgeSpool, actSelect, actDelete})
        action->setProperty("enabledBeforeBusy", action->isEnabled());
    for (QAction *action : {actGetGroup, actRefresh, actFullRefresh, actLoadSpool, actPurgeSpool, actSelect, actDelete})
        action->setEnabled(false);
}

void TfoNntpExplorer::endBusy()
{
    // A call at zero is ignored, and only the call that brings the count down to zero restores the
    // actions.
    if (m_busy == 0 || --m_busy > 0)
        return;
    for (QAction *action : {actGetGroup, actRefresh, actFullRefresh, actLoadSpool, actPurgeSpool, actSelect, actDelete})
        action->setEnabled(action->property("enabledBeforeBusy").toBool());
    if (m_closePending) {
        m_closePending = false;
        // The close is posted through the event loop, so it runs after the current spool work has
        // unwound and closeEvent then sees the window no longer busy.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

// Loads a spool file into Model->Spool and then adds all of its entries to the model as spool
// rows. When the file name equals SpoolFileName the file is not read again; only the stored list
// is added once more.
void TfoNntpExplorer::LoadSpool(const QString &Url)
{
    const QString folder = spoolFolder();
    if (folder.isEmpty())
        return;
    const QString name = SpoolFile::FileName(folder, Url);
    if (name.isEmpty()) {
        AddLogLine(QStringLiteral("No spool file for ") + Url);
        return;
    }
    // The progress window may let events run that destroy this window; self tells whether it still
    // exists, and the guard calls endBusy only if it does.
    QPointer<TfoNntpExplorer> self(this);
    startBusy();
    auto done = qScopeGuard([&] {
        if (self)
            endBusy();
    });
    if (name != SpoolFileName) {
        SpoolFileName = name;
        Model->Spool.clear();
        Model->HighestIndex = 0;
        // A missing file leaves the new group with an empty spool and HighestIndex 0, so the next
        // refresh starts at article 1.
        if (QFileInfo::exists(name)) {
            TfoProgress progress(this);
            progress.setWindowModality(Qt::ApplicationModal);
            progress.SetCaption(text("ProgLoad"));
            progress.show();
            QList<TSpoolData> read;
            qint32 highest = 0;
            QString error;
            if (!SpoolFile::Read(name, read, highest, [&progress](qint64 at, qint64 size) { progress.Step(at, size); },
                                 &error)) {
                AddLogLine(QStringLiteral("Unable to read the spool ") + name + QStringLiteral(": ") + error);
                // After a failed read the highest index is reset to 0, but whatever Read put into
                // the list is still stored below.
                highest = 0;
            }
            // If the window went away during the read, the model is not touched.
            if (!self)
                return;
            Model->Spool = std::move(read);
            Model->HighestIndex = highest;
        }
    }
    // BeginUpdate and EndUpdate enclose the whole batch of adds.
    Model->BeginUpdate();
    for (const TSpoolData &header : std::as_const(Model->Spool))
        Model->AddHeader(header.Subject, header.Author, true, header.Url, header.Id, header.Reference, header.Lines,
                         header.Size, header.Index, header.Date);
    Model->EndUpdate();
}

// quiet leaves out the progress window; HeaderStatus uses it to save after a finished download.
void TfoNntpExplorer::SaveSpool(bool quiet)
{
    if (SpoolFileName.isEmpty())
        return;
    QPointer<TfoNntpExplorer> self(this);
    startBusy();
    auto done = qScopeGuard([&] {
        if (self)
            endBusy();
    });
    std::unique_ptr<TfoProgress> progress;
    if (!quiet) {
        progress = std::make_unique<TfoProgress>(this);
        progress->setWindowModality(Qt::ApplicationModal);
        progress->SetCaption(text("ProgSave"));
        progress->show();
    }
    QString error;
    // A copy: the window may take headers while the progress window lets
    // events through.
    const QList<TSpoolData> spool = Model->Spool;
    // The step only reaches the progress window when one exists, so quiet saves report nothing.
    auto step = [&progress](qint64 at, qint64 size) {
        if (progress)
            progress->Step(at, size);
    };
    // A failure is logged only while the window still exists.
    if (!SpoolFile::Write(SpoolFileName, spool, step, &error) && self)
        AddLogLine(QStringLiteral("Unable to save the spool ") + SpoolFileName + QStringLiteral(": ") + error);
}

void TfoNntpExplorer::Refresh()
{
    if (Busy())
        return;
    if (GroupUrl.isEmpty()) {
        ExplorerBoxes::current().beep();
        return;
    }
    // With no stored headers the rows are cleared; otherwise the spool rows stay and the new
    // headers are added to them.
    if (Model->Spool.isEmpty())
        Model->ClearMessages();
    // Any header or body download still running is let go before the new one starts.
    Abort();
    TSivanoCore *core = Sivano();
    if (!core)
        return;
    TPluginDownload *job = followDirect(core, this, HeaderNotifier, GroupUrl);
    if (!job)
        return;
    // Computed in 64 bits, so a HighestIndex of 2147483647 asks for 2147483648 instead of
    // overflowing.
    job->SetValue(QStringLiteral("startat"), QString::number(qint64(Model->HighestIndex) + 1));
    if (HeadersLimit != 0)
        job->SetValue(QStringLiteral("lastheaders"), QString::number(HeadersLimit));
    // Cleared, so a failure message names only this run's reason.
    m_lastReason.clear();
    // Busy until the first headers give the bar its size.
    ProgressBar->setRange(0, 0);
    ProgressBar->show();
    StatusText->setText(text("Connecting"));
    job->SetStatus(dcStart);
}

// Purges the spool, then reopens the group. After PurgeSpool, HighestIndex is 0 and the spool is
// empty. OpenGroup finds GroupUrl unchanged, so it does not switch, and Refresh then clears the
// rows and asks for headers from article 1.
void TfoNntpExplorer::FullRefresh()
{
    if (Busy())
        return;
    const QString selected = GroupAddress(SelectedGroupNode());
    // The open group's spool is never purged for another group: switch to
    // the selected one first.
    if (!selected.isEmpty() && selected != GroupUrl)
        switchGroup(selected);
    if (GroupUrl.isEmpty()) {
        ExplorerBoxes::current().beep();
        return;
    }
    PurgeSpool();
    OpenGroup(GroupUrl);
}

void TfoNntpExplorer::LoadSpoolOnly()
{
    if (Busy())
        return;
    const QString address = GroupAddress(SelectedGroupNode());
    if (address.isEmpty()) {
        ExplorerBoxes::current().beep();
        return;
    }
    // The group already open is left as it is.
    if (address == GroupUrl)
        return;
    // Switches to the group and shows its stored headers without starting a download.
    switchGroup(address);
    actRefresh->setEnabled(true);
    setCaption();
}

void TfoNntpExplorer::PurgeSpool()
{
    // Nothing is done while busy or while no spool file is named.
    if (Busy() || SpoolFileName.isEmpty())
        return;
    Model->Spool.clear();
    // SpoolFileName is kept, so a later SaveSpool writes to the same name again.
    QFile::remove(SpoolFileName);
    // With HighestIndex 0 the next refresh starts again at article 1.
    Model->HighestIndex = 0;
}

void TfoNntpExplorer::DeleteNode()
{
    if (Busy())
        return;
    QTreeWidgetItem *node = NewsTree->currentItem();
    if (!node)
        return;
    QTreeWidgetItem *parent = node->parent();
    // Deleting a server node deletes its groups with it; a server left with no groups after a
    // group is removed goes as well.
    delete node;
    if (parent && parent->childCount() == 0)
        delete parent;
    // The Group menu follows whatever node is current now.
    newsNodeChanged(NewsTree->currentItem());
}

void TfoNntpExplorer::Abort()
{
    // Each pointer is taken and its field nulled before the notifier is released, so the field
    // never points at a released notifier.
    TExNotifier *headers = std::exchange(HeaderNotifier, nullptr);
    ReleaseNotifier(headers);
    ReleaseNotifier(std::exchange(BodyNotifier, nullptr));
    if (ProgressBar)
        ProgressBar->hide();
    // "Stopped" appears only when a header download was actually let go.
    if (headers && StatusText)
        StatusText->setText(text("Stopped"));
}

void TfoNntpExplorer::AddHeader(const QString &Subject, const QString &Author, bool FromSpool, const QString &Url,
                                const QString &Id, const QString &Reference, qint32 Lines, qint64 Size, qint32 Index,
                                const QDateTime &Date)
{
    Model->AddHeader(Subject, Author, FromSpool, Url, Id, Reference, Lines, Size, Index, Date);
}

void TfoNntpExplorer::PurgeBelow(qint32 Min)
{
    Model->PurgeBelow(Min);
}

// The progress bar holds ints, so larger totals are scaled to thousandths: 3000000000 of
// 6000000000 becomes 500 of 1000.
void TfoNntpExplorer::HeaderProgress(qint64 position, qint64 max)
{
    if (max > std::numeric_limits<int>::max()) {
        position = position * 1000 / max;
        max = 1000;
    }
    // A negative total gives a 0..0 range, and the value is bounded into the range.
    ProgressBar->setRange(0, int(qMax<qint64>(max, 0)));
    ProgressBar->setValue(int(qBound<qint64>(0, position, qMax<qint64>(max, 0))));
    ProgressBar->show();
}

void TfoNntpExplorer::HeaderValue(TPluginDownload *job, const QString &name, const QString &value)
{
    // "minid" drops stored headers below the given index.
    if (name == QLatin1String("minid")) {
        PurgeBelow(decimal32(value));
        return;
    }
    if (name != QLatin1String("newsmessage"))
        return;
    // The message address is the job URL with a slash and the value added: a job URL ending in
    // "alt.test" with value "123" gives ".../alt.test/123".
    QString address = job->Url;
    if (!address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    address += value;
    QDateTime date = DateCodec::fromText(job->GetValue(QStringLiteral("date")));
    // A date that cannot be read becomes the present moment.
    if (!date.isValid())
        date = QDateTime::currentDateTime();
    // Header fields come from the job's values; a negative size is raised to 0, and the line count
    // and index are clamped to 32 bits.
    AddHeader(job->GetValue(QStringLiteral("subject")), job->GetValue(QStringLiteral("author")), false, address,
              job->GetValue(QStringLiteral("id")), job->GetValue(QStringLiteral("reference")),
              decimal32(job->GetValue(QStringLiteral("linecount"))),
              qMax<qint64>(0, decimal(job->GetValue(QStringLiteral("size")))),
              decimal32(job->GetValue(QStringLiteral("index"))), date);
}

void TfoNntpExplorer::HeaderStatus(quint8 status)
{
    // Only the end states matter here; every other status is ignored.
    if (status != dsDone && status != dsFailed && status != dsStopped)
        return;
    ProgressBar->hide();
    if (status == dsDone) {
        StatusText->setText(text("Done"));
        // What came is kept at once, not only when the window closes.
        if (!Busy())
            SaveSpool(true);
    } else if (status == dsFailed) {
        // The last reason recorded by AddLogLine is shown if there is one, otherwise the group
        // address.
        const QString failed = formatText(text("HeadersFailed"), {m_lastReason.isEmpty() ? GroupUrl : m_lastReason});
        StatusText->setText(failed);
        // The bar may be too narrow for the whole reason.
        StatusText->setToolTip(failed);
        ShowLog();
    }
}

void TfoNntpExplorer::HeaderNotifierGone()
{
    HeaderNotifier = nullptr;
    ProgressBar->hide();
}

void TfoNntpExplorer::AddLogLine(const QString &line)
{
    // shownLine gives the text shown and may store a reason in m_lastReason, which HeaderStatus
    // puts into its failure message.
    const QString shown = shownLine(line, &m_lastReason);
    StatusText->setText(shown);
    Log->Add(shown);
}

void TfoNntpExplorer::ShowLog()
{
    Log->Show();
}

// --- Preview -------------------------------------------------------------------

void TfoNntpExplorer::Preview()
{
    // The current row is used only if it is selected; otherwise the first selected row is used,
    // and an empty selection gives an invalid index.
    QModelIndex row = MsgTree->currentIndex();
    if (!row.isValid() || !MsgTree->selectionModel()->isSelected(row)) {
        const QModelIndexList selected = MsgTree->selectionModel()->selectedRows(TMessageModel::colMessage);
        row = selected.value(0);
    }
    const TMsgsData *message = Model->MessageAt(row.siblingAtColumn(TMessageModel::colMessage));
    if (!message)
        return;
    const QString url = message->Url;
    // The running message download is let go first.
    ReleaseNotifier(std::exchange(BodyNotifier, nullptr));
    TSivanoCore *core = Sivano();
    if (!core)
        return;
    if (TPluginDownload *job = followDirect(core, this, BodyNotifier, url))
        job->SetStatus(dcStart);
}

void TfoNntpExplorer::ShowMessageLabels(const QString &author, const QString &subject)
{
    FromValue->setText(author);
    SubjectValue->setText(subject);
}

void TfoNntpExplorer::ShowBodyProgress(int percent)
{
    // The "Loading" text takes the percentage as its placeholder.
    Body->setPlainText(formatText(text("Loading"), {QString::number(percent)}));
}

void TfoNntpExplorer::BodyFailed()
{
    ShowMessageLabels(QString(), QString());
    // The failure text goes through ShowBody, so the attachment menu is rebuilt from it too.
    ShowBody(text("FailedMsg").toUtf8());
}

void TfoNntpExplorer::ShowBody(const QByteArray &Stream)
{
    const TMessageBody body = TMessageBody::Parse(Stream);
    AttachMenu->clear();
    // Attachments and the menu are replaced together, so the index captured by each menu item
    // refers to the current list.
    Attachments = body.Files;
    for (int i = 0; i < Attachments.size(); ++i) {
        const QString name = Attachments.at(i).Name;
        QAction *item = AttachMenu->addAction(ShellInfo::GetShellIcon(name), name);
        item->setStatusTip(name);
        item->setToolTip(name);
        connect(item, &QAction::triggered, this, guard([this, i] {
                    // Ctrl held at click time opens the attachment; a plain click saves it.
                    AttachmentClicked(i, QApplication::keyboardModifiers() & Qt::ControlModifier);
                }));
    }
    AttachButton->setVisible(!Attachments.isEmpty());
    Body->ShowLines(body.Lines);
}

bool TfoNntpExplorer::SaveAttachment(int index, const QString &fileName, QString *error)
{
    // An index outside the list or an empty name fails without setting error.
    if (index < 0 || index >= Attachments.size() || fileName.isEmpty())
        return false;
    QSaveFile file(fileName);
    const QByteArray &data = Attachments.at(index).Data;
    // QSaveFile replaces the target only when every byte is written and commit succeeds, so a
    // failed save leaves an existing file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

void TfoNntpExplorer::OpenAttachment(int index)
{
    if (index < 0 || index >= Attachments.size())
        return;
    // One temporary folder per window, made on first use and readable only by the owner; if it
    // cannot be made, nothing is kept and the next call tries again.
    if (!m_attachmentFolder) {
        m_attachmentFolder = std::make_unique<QTemporaryDir>();
        if (!m_attachmentFolder->isValid()) {
            m_attachmentFolder.reset();
            return;
        }
        QFile::setPermissions(m_attachmentFolder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString name = TMessageBody::SafeName(Attachments.at(index).Name);
    const QString path = QDir(m_attachmentFolder->path()).filePath(name);
    // The cleaned name must still lie inside the folder, or nothing is written.
    if (name.isEmpty() || !FileSafety::liesInside(path, m_attachmentFolder->path()))
        return;
    QString error;
    if (!SaveAttachment(index, path, &error)) {
        ExplorerBoxes::current().information(this, formatText(text("SaveFailed"), {name, error}));
        return;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Executables and scripts are saved but never opened; the user only hears a beep and gets a
    // log line.
    if (FileSafety::isExecutableOrScript(path)) {
        ExplorerBoxes::current().beep();
        AddLogLine(formatText(text("NoOpen"), {name}));
        return;
    }
    // Every other file is opened only after the user agrees.
    if (!ExplorerBoxes::current().question(this, formatText(text("OpenFile"), {name})))
        return;
    launch(path);
}

void TfoNntpExplorer::AttachmentClicked(int index, bool ctrl)
{
    if (index < 0 || index >= Attachments.size())
        return;
    if (ctrl) {
        OpenAttachment(index);
        return;
    }
    // The save dialog suggests the attachment's name; cancelling gives an empty target and nothing
    // is saved.
    const QString target = ExplorerBoxes::current().saveFile(this, QString(), Attachments.at(index).Name);
    QString error;
    if (!target.isEmpty() && !SaveAttachment(index, target, &error)) {
        const QString failed = formatText(text("SaveFailed"), {target, error});
        AddLogLine(failed);
        ExplorerBoxes::current().information(this, failed);
    }
}

void TfoNntpExplorer::OpenLink(const QString &url)
{
    if (!TMessageBody::MayOpen(url)) {
        ExplorerBoxes::current().beep();
        return;
    }
    launch(url);
}

bool TfoNntpExplorer::launch(const QString &target)
{
    // The program's desktop opener, which checks what it opens.
    TSivanoCore *core = Sivano();
    if (!core)
        return false;
    core->OpenDocument(target);
    return true;
}

// --- Downloads ----------------------------------------------------------------

void TfoNntpExplorer::DownSelection()
{
    TSivanoCore *core = Sivano();
    const QList<TMsgsData *> checked = Model->CheckedMessages();
    if (!core || checked.isEmpty())
        return;
    QString folder;
    // With the "MonitorPrompt" option on (the default), the user picks a folder, starting from the
    // one remembered for this group's spool file name, and cancelling stops the download. With it
    // off, folder stays empty and only "DownloadDir" is checked.
    const bool prompt = core->GetOptionBool(TShortText("MonitorPrompt"), true);
    const QString spoolName = QFileInfo(SpoolFileName).fileName();
    if (prompt) {
        folder = ExplorerBoxes::current().folder(this, text("ChooseDir"), GetGroupFolder(spoolName));
        if (folder.isEmpty())
            return;
    }
    // Parts written nowhere would each fail on their own while the messages
    // show as downloaded: a folder that cannot take them stops everything.
    const QString target = prompt ? folder : core->GetOption(TShortText("DownloadDir"), TShortText()).toString();
    // An empty target skips the check.
    if (!target.isEmpty() && !folderWritable(target)) {
        const QString refused = formatText(text("FolderNotWritable"), {target});
        AddLogLine(refused);
        ExplorerBoxes::current().information(this, refused);
        return;
    }
    if (prompt) {
        // The folder is remembered only once it has passed the check.
        SetGroupFolder(spoolName, folder);
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
    }
    // The button stays disabled while parts are queued, and the guard enables it again only if the
    // window survived.
    QPointer<TfoNntpExplorer> self(this);
    actDownSelection->setEnabled(false);
    auto done = qScopeGuard([&] {
        if (self)
            actDownSelection->setEnabled(true);
    });
    for (TMsgsData *message : checked) {
        const QString count = QString::number(message->Parts.size());
        // A copy: the host may run events while it adds a download.
        const QList<TMsgData> parts = message->Parts;
        bool queued = false;
        for (const TMsgData &part : parts) {
            const QStringList values{QStringLiteral("name=") + part.Key, QStringLiteral("part=") + QString::number(part.Part),
                                     QStringLiteral("partscount=") + count, QStringLiteral("noprompt")};
            TPluginDownload *job = core->AddDownloadValues(TShortText(part.Url), values);
            // Adding a download may run events that close the window, so the loop stops at once if
            // that happened.
            if (!self)
                return;
            // A part the host refuses is skipped; the message is marked downloaded when at least
            // one of its parts was queued.
            if (!job)
                continue;
            job->SetSavePath(folder);
            job->SetStatus(dcQueue);
            queued = true;
        }
        if (queued)
            Model->SetDownloaded(message);
    }
    core->StartDownloads();
    // StartDownloads may run events too, so the checks are cleared only if the window still
    // exists.
    if (self)
        Model->CheckAll(false);
}

bool TfoNntpExplorer::folderWritable(const QString &folder) const
{
    // A folder still to be made needs a folder that can take it; nothing is
    // made here.
    const QString wanted = QDir::cleanPath(QDir(folder).absolutePath());
    QFileInfo at(wanted);
    // Walks up to the nearest folder that exists. For "D/a/b", where only "D" exists, "D" is
    // tested and must be a writable directory. Reaching the root with nothing found gives false.
    while (!at.exists()) {
        const QString parent = at.absolutePath();
        if (parent == at.absoluteFilePath())
            return false;
        at = QFileInfo(parent);
    }
    if (!at.isDir() || !at.isWritable())
        return false;
    // A folder that does not exist yet passes on its parent's write permission alone.
    if (at.absoluteFilePath() != wanted)
        return true;
    // Writing is tried: permissions alone do not tell (read-only mounts).
    QTemporaryFile probe(QDir(wanted).filePath(QStringLiteral(".sivano-XXXXXX")));
    // The probe file is removed when it goes out of scope, so nothing is left behind.
    return probe.open();
}

QString TfoNntpExplorer::GetGroupFolder(const QString &SpoolName) const
{
    if (const TExplorerPlugin *plugin = TExplorerPlugin::Instance()) {
        if (const XmlElement *folders = plugin->Settings.root()->child(QStringLiteral("Directories"))) {
            // Matched on the spool file name; with no match the host's download folder is used, or
            // an empty text without a core.
            for (const XmlElement *item : folders->children()) {
                if (item->attribute(QStringLiteral("Name")) == SpoolName)
                    return item->attribute(QStringLiteral("Directory"));
            }
        }
    }
    TSivanoCore *core = Sivano();
    return core ? core->GetOption(TShortText("DownloadDir"), TShortText()).toString() : QString();
}

void TfoNntpExplorer::SetGroupFolder(const QString &SpoolName, const QString &Folder)
{
    TExplorerPlugin *plugin = TExplorerPlugin::Instance();
    if (!plugin)
        return;
    XmlElement *folders = plugin->Settings.root()->childOrAdd(QStringLiteral("Directories"));
    // The first item with the same name is removed, and the new one is added at the end.
    for (XmlElement *item : folders->children()) {
        if (item->attribute(QStringLiteral("Name")) == SpoolName) {
            folders->removeChild(item);
            break;
        }
    }
    XmlElement *item = folders->addChild(QStringLiteral("Item"));
    item->setAttribute(QStringLiteral("Name"), SpoolName);
    item->setAttribute(QStringLiteral("Directory"), Folder);
}

void TfoNntpExplorer::CheckHeadersItem()
{
    QAction *const items[] = {actAllHeaders, actHeaders10k, actHeaders50k, actHeaders100k, actHeaders200k};
    for (int i = 0; i < int(std::size(items)); ++i) {
        // One of the five fixed counts gets the check; any other limit, such as 25000, checks the
        // custom item.
        if (HeaderCounts[i] == HeadersLimit) {
            items[i]->setChecked(true);
            return;
        }
    }
    actHeadersCustom->setChecked(true);
}

void TfoNntpExplorer::AskCustomHeaders()
{
    // The box starts with the current limit.
    QString answer = QString::number(HeadersLimit);
    if (ExplorerBoxes::current().inputText(this, text("HeadersTitle"), text("HeadersPrompt"), &answer)) {
        bool ok = false;
        const qint32 count = answer.trimmed().toInt(&ok);
        // A text that is not a number, or a negative one, leaves the limit as it was.
        if (ok && count >= 0)
            HeadersLimit = count;
    }
    // Runs even on cancel. Triggering the custom item checked it, so with a limit of 10000 the
    // check moves back to the 10000 item.
    CheckHeadersItem();
}

// --- Filters, settings, closing --------------------------------------------------

void TfoNntpExplorer::applyFilterChecks()
{
    Model->ShowIncomplete = actShowIncomplete->isChecked();
    Model->ShowSmall = actShowSmall->isChecked();
    Model->ShowSingle = actShowSingle->isChecked();
    Model->ShowMulti = actShowMulti->isChecked();
    Model->ShowNew = actShowNew->isChecked();
    Model->ShowAll = actShowAll->isChecked();
    // All six flags are set before a single filter pass.
    Model->ApplyFilter();
}

void TfoNntpExplorer::LoadSettings(XmlElement *root)
{
    // Base settings first; a null root stops here.
    TExplorerForm::LoadSettings(root);
    if (!root)
        return;
    QByteArray state;
    // The column layout is stored as hex and restored only when it decodes.
    if (const XmlElement *columns = root->child(QStringLiteral("Columns"));
        columns && !columns->value().isEmpty() && bytesFromHex(columns->value(), state))
        MsgTree->header()->restoreState(state);
    if (const XmlElement *history = root->child(QStringLiteral("History"))) {
        for (const XmlElement *item : history->children()) {
            // Item names are matched without regard to case.
            if (item->name().compare(QLatin1String("Item"), Qt::CaseInsensitive) == 0)
                AddTreePath(item->attribute(QStringLiteral("Value")));
        }
        NewsTree->expandAll();
    }
    if (const XmlElement *width = root->child(QStringLiteral("NewsTree")); width && !width->value().isEmpty()) {
        // The stored width is clamped into 0..MaxStoredExtent.
        const int pixels = int(std::clamp<qint64>(width->intValue(NewsTree->width()), 0, MaxStoredExtent));
        QList<int> sizes = Splitter->sizes();
        // The message side keeps at least 100 pixels: with sizes 180 and 600, a stored 250 gives
        // 250 and 530, while a stored 900 gives 900 and 100.
        const int total = qMax(sizes.value(0) + sizes.value(1), pixels + 100);
        Splitter->setSizes({pixels, total - pixels});
    }
    if (const XmlElement *filters = root->child(QStringLiteral("Filters"))) {
        const QString value = filters->attribute(QStringLiteral("Value"));
        FilterBox->setText(value);
        // The filter text goes into the box and straight into the model's mask.
        Model->FilterMask = value;
        actShowIncomplete->setChecked(filters->boolAttribute(QStringLiteral("Incomplete"), false));
        // These defaults apply only when an attribute is missing.
        actShowSmall->setChecked(filters->boolAttribute(QStringLiteral("Small"), false));
        actShowSingle->setChecked(filters->boolAttribute(QStringLiteral("Single"), true));
        actShowMulti->setChecked(filters->boolAttribute(QStringLiteral("Multi"), true));
        actShowNew->setChecked(filters->boolAttribute(QStringLiteral("New"), false));
        actShowAll->setChecked(filters->boolAttribute(QStringLiteral("All"), false));
        applyFilterChecks();
    }
    if (const XmlElement *headers = root->child(QStringLiteral("Headers")))
        HeadersLimit = qint32(std::clamp<qint64>(headers->intValue(0), 0, std::numeric_limits<qint32>::max()));
}

void TfoNntpExplorer::SaveSettings(XmlElement *root)
{
    TExplorerForm::SaveSettings(root);
    if (!root)
        return;
    replaceChild(root, QStringLiteral("Columns"))->setValue(hexText(MsgTree->header()->saveState()));
    // "History" keeps its place; only its items are written again.
    XmlElement *history = root->childOrAdd(QStringLiteral("History"));
    history->clearChildren();
    // Only group nodes are written, one full address each; a server with no groups is not kept.
    for (int i = 0; i < NewsTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *server = NewsTree->topLevelItem(i);
        for (int j = 0; j < server->childCount(); ++j)
            history->addChild(QStringLiteral("Item"))->setAttribute(QStringLiteral("Value"), GroupAddress(server->child(j)));
    }
    // The first splitter size is stored, or the tree's width if the splitter reports none.
    replaceChild(root, QStringLiteral("NewsTree"))->setIntValue(Splitter->sizes().value(0, NewsTree->width()));
    XmlElement *filters = replaceChild(root, QStringLiteral("Filters"));
    filters->setAttribute(QStringLiteral("Value"), Model->FilterMask);
    filters->setBoolAttribute(QStringLiteral("Incomplete"), actShowIncomplete->isChecked());
    filters->setBoolAttribute(QStringLiteral("Small"), actShowSmall->isChecked());
    filters->setBoolAttribute(QStringLiteral("Single"), actShowSingle->isChecked());
    filters->setBoolAttribute(QStringLiteral("Multi"), actShowMulti->isChecked());
    filters->setBoolAttribute(QStringLiteral("New"), actShowNew->isChecked());
    filters->setBoolAttribute(QStringLiteral("All"), actShowAll->isChecked());
    replaceChild(root, QStringLiteral("Headers"))->setIntValue(HeadersLimit);
}

void TfoNntpExplorer::SetGridLines(bool on)
{
    m_gridLines = on;
    // The cast finds nothing if another delegate was set; the flag is still stored.
    if (auto *grid = dynamic_cast<GridDelegate *>(MsgTree->itemDelegate()))
        grid->Lines = on;
    // The viewport is repainted so the change shows at once.
    MsgTree->viewport()->update();
}

void TfoNntpExplorer::ImagesChanged()
{
    FilterButton->setIcon(GoGlyph);
    // Each action carrying a "toolImage" index gets the image at that index, and actExit is added
    // to the list by name.
    for (QAction *action : actions() + QList<QAction *>{actExit}) {
        const QVariant image = action->property("toolImage");
        if (image.isValid())
            action->setIcon(ToolImages.value(image.toInt()));
    }
}

void TfoNntpExplorer::closeEvent(QCloseEvent *event)
{
    // A spool being read or written finishes first; the window closes then.
    if (Busy()) {
        // endBusy closes the window once the count returns to zero.
        m_closePending = true;
        event->ignore();
        return;
    }
    // Downloads are let go first, then the spool is saved with its progress window.
    Abort();
    SaveSpool();
    TExplorerForm::closeEvent(event);
    // If the base form refuses the close, the log and the attachments stay.
    if (!event->isAccepted())
        return;
    Log->Close();
    Attachments.clear();
    // Dropping the temporary folder removes it along with the attachments opened from it.
    m_attachmentFolder.reset();
}

} // namespace NewsRover
