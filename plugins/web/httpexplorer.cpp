/*
 * A window that loads one web page at a time through a core direct download watched by a
 * TExNotifier, lists the page's links as file rows and address-tree nodes, then probes the files'
 * sizes with one TExSizeNotifier download. LoadPage ends any running load and probe through Abort
 * before starting a new one, and records the address in Visited and VisitedLogins, which Back,
 * Forward and their menus walk by VisitedIndex. PageNotifier and SizeNotifier name the notifiers
 * of the running load and probe; the window clears them when it lets go, and the notifiers clear
 * them when they end or are destroyed. ParsePage fills the rows, and a scope guard starts the
 * probe on its way out.
 */
#include "httpexplorer.h"

#include "exnotifier.h"
#include "exsizenotifier.h"
#include "websites.h"

#include "plugins/explorer/explorerboxes.h"
#include "plugins/explorer/explorerlog.h"
#include "plugins/explorer/explorerplugin.h"

#include "base/htmlparser.h"
#include "base/utils.h"
#include "contract/plugindownload.h"
#include "contract/sivanocore.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSet>
#include <QStatusBar>
#include <QTableView>
#include <QListView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <limits>
#include <utility>

namespace WebRover {

namespace {

// Folder-strip images of the tree.
constexpr int LoadedImage = 0;
constexpr int NewImage = 1;
constexpr int FailedImage = 2;

constexpr int SchemeRole = Qt::UserRole + 10;

const QString WebScheme = QStringLiteral("http");

// The length of the address's "http://" or "https://" (any case); 0 for any
// other address.
int webSchemeLength(const QString &address)
{
    if (address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return 7;
    if (address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return 8;
    return 0;
}

// The last piece of an address becomes a tree node only when it looks like
// a page.
bool isPagePiece(const QString &piece)
{
    // Any of these characters rules the piece out: "index.html" is a page piece, while "a.php?x=1"
    // and "files" are not.
    for (const QChar c : QStringLiteral("?;/,&:")) {
        if (piece.contains(c))
            return false;
    }
    return piece.contains(QLatin1String(".php")) || piece.contains(QLatin1String(".cfm"))
        || piece.contains(QLatin1String(".xml")) || piece.contains(QLatin1String("htm"));
}

bool sameSite(const QString &address, const QString &page)
{
    // Judged by loginBelongsTo for the http scheme, the test also used to decide where login data
    // may be sent.
    return loginBelongsTo(address, page, WebScheme);
}

} // namespace

TfoHttpExplorer::TfoHttpExplorer(QWidget *parent)
    : TExplorerFilesForm({QStringLiteral("Filename"), QStringLiteral("Type"), QStringLiteral("Size"), QStringLiteral("Url")},
                         2, QStringLiteral("Address"), TSiteKind::Web(), parent)
{
    setObjectName(QStringLiteral("foHttpExplorer"));
    setWindowTitle(QStringLiteral("Http Explorer"));
    SetHelpScript(QStringLiteral("Explorer_Http"));
    FileList = FileView;
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->SetDragEnabled(true);

    createActions();
    AddPresetMenus(WebSites, WebSiteCount);

    // The Go button and Return in the address box both run actDownload, which loads the typed
    // address.
    connect(GoButton, &QToolButton::clicked, actDownload, &QAction::trigger);
    connect(PathBox->lineEdit(), &QLineEdit::returnPressed, actDownload, &QAction::trigger);
    connect(DirTree, &QTreeWidget::itemDoubleClicked, this, guard([this](QTreeWidgetItem *node, int) { OpenTreeNode(node); }));
    connect(FileList, &TExplorerFileList::RowActivated, this, guard([this](int row) {
                OpenRow(row, QApplication::keyboardModifiers() & Qt::ControlModifier);
            }));
    // The address box queues the checked files on a double click and
    // loads a page row dropped on it.
    PathBox->lineEdit()->installEventFilter(this);
    // Left goes back, except where it moves through a list.
    for (QWidget *view : {static_cast<QWidget *>(DirTree), static_cast<QWidget *>(FileList->DetailsView()),
                          static_cast<QWidget *>(FileList->IconsView())})
        view->installEventFilter(this);
    UpdateHistoryActions();
}

TfoHttpExplorer::~TfoHttpExplorer()
{
    // Neither the page load nor the probe may report to a window that is
    // gone.
    Abort();
}

void TfoHttpExplorer::createActions()
{
    actDownload = NewAction("actDownload", QStringLiteral("&Download Selecteds"), QStringLiteral("Load the page"), -1);
    actAddDownloads = NewAction("actAddDownloads", QStringLiteral("&Download Checked"),
                                QStringLiteral("Download the checked files"), ToolDownload);
    actAddDownloads->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    actBack = NewAction("actBack", QStringLiteral("&Back"), QStringLiteral("Go back one page"), ToolBack);
    // Left alone goes back too; eventFilter keeps it for the tree and the lists.
    actBack->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Left), QKeySequence(Qt::Key_Left)});
    actForward = NewAction("actForward", QStringLiteral("&Forward"), QStringLiteral("Go forward one page"), ToolForward);
    actForward->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    actAbort = NewAction("actAbort", QStringLiteral("&Abort"), QStringLiteral("Stop loading"), ToolAbort);
    actAbort->setShortcut(QKeySequence(Qt::Key_Escape));
    actRefresh = NewAction("actRefresh", QStringLiteral("&Refresh"), QStringLiteral("Load the page again"), ToolRefresh);
    actRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    actUpLevel = NewAction("actUpLevel", QStringLiteral("&Up One Level"), QStringLiteral("Load the parent folder"),
                           ToolUpLevel);
    actUpLevel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    // Navigation starts disabled; a loaded page or history entries enable what applies.
    for (QAction *action : {actBack, actForward, actAbort, actRefresh, actUpLevel})
        action->setEnabled(false);

    connect(actDownload, &QAction::triggered, this, guard([this] { LoadPage(); }));
    connect(actAddDownloads, &QAction::triggered, this, guard([this] { DownloadChecked(); }));
    connect(actBack, &QAction::triggered, this, guard([this] { Back(); }));
    connect(actForward, &QAction::triggered, this, guard([this] { Forward(); }));
    connect(actAbort, &QAction::triggered, this, guard([this] { Abort(); }));
    connect(actRefresh, &QAction::triggered, this, guard([this] { Refresh(); }));
    connect(actUpLevel, &QAction::triggered, this, guard([this] { UpLevel(); }));

    ToolBar->insertActions(actSelectAll, {actBack, actForward, actAbort, actRefresh, actUpLevel, actConnect});
    ToolBar->insertSeparator(actSelectAll);
    ToolBar->insertAction(actSelectAll, actAddDownloads);
    BackMenu = new QMenu(this);
    BackMenu->setObjectName(QStringLiteral("BackMenu"));
    ForwardMenu = new QMenu(this);
    ForwardMenu->setObjectName(QStringLiteral("ForwardMenu"));
    // Back and Forward get a drop-down of visited addresses, filled each time it opens; before
    // selects the entries ahead of the current one.
    for (auto [action, menu, before] : {std::tuple{actBack, BackMenu, true}, std::tuple{actForward, ForwardMenu, false}}) {
        if (auto *button = qobject_cast<QToolButton *>(ToolBar->widgetForAction(action))) {
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        connect(menu, &QMenu::aboutToShow, this, guard([this, menu = menu, before = before] { fillVisitedMenu(menu, before); }));
    }

    mnuFile->insertAction(actExit, actAddDownloads);
    mnuFile->insertSeparator(actExit);
    mnuNavigate->addActions({actConnect, actRefresh, actUpLevel, actBack, actForward, actAbort});
    FileMenu->insertAction(actCheckSelected, actAddDownloads);
}

void TfoHttpExplorer::loadAddress(const QString &address)
{
    // Every navigation goes through the address box, so LoadPage applies the same checks to it.
    PathBox->setEditText(address);
    LoadPage();
}

void TfoHttpExplorer::LoadPage()
{
    QString address = PathBox->currentText().trimmed();
    if (address.isEmpty())
        return;
    if (!webSchemeLength(address)) {
        if (address.contains(QLatin1String("://"))) {
            ExplorerBoxes::current().beep();
            PathBox->setFocus();
            return;
        }
        address.prepend(QLatin1String("http://"));
    }
    // Login data go only to the scheme, host and port they were given for.
    KeepLoginFor(address);
    if (!ShowAddress(address))
        return;
    TSivanoCore *core = Sivano();

    // Ends the previous load and probe before the new notifier takes PageNotifier.
    Abort();
    auto *notifier = new TExNotifier(this);
    PageNotifier = notifier;
    actAbort->setEnabled(true);
    TPluginDownload *job = nullptr;
    // With login data the download is added frozen, so user and password are set before dcStart
    // starts it.
    if (!Login.isEmpty() || !Password.isEmpty()) {
        job = core->AddDirectDownloadFreezed(TShortText(address), notifier);
        if (job) {
            job->SetUser(Login);
            job->SetPassword(Password);
            job->SetStatus(dcStart);
        }
    } else {
        job = core->AddDirectDownload(TShortText(address), notifier);
    }
    // Explorer is cleared before delete so the destructor leaves PageNotifier alone; it is reset
    // here instead.
    if (!job) {
        // No download took the notifier over: it is still ours.
        notifier->Explorer = nullptr;
        if (PageNotifier == notifier)
            PageNotifier = nullptr;
        delete notifier;
    } else if (PageNotifier == notifier) {
        LoadStarted();
    }

    // The current page and the history record the address whether or not a download was created.
    CurrentPage = address;
    AddToHistory(address, true);
    PushHistory(address);
}

void TfoHttpExplorer::PushHistory(const QString &Url)
{
    // The address already at VisitedIndex is not pushed again; this keeps Back, Forward and
    // Refresh, which load through here, from cutting the history.
    if (!Visited.isEmpty() && Visited.value(VisitedIndex) == Url)
        return;
    // Entries after the current one are dropped before the new one is added: [A, B, C] at index 0,
    // pushing D, leaves [A, D] at index 1. VisitedLogins is kept the same length as Visited.
    if (VisitedIndex >= 0) {
        Visited.resize(VisitedIndex + 1);
        VisitedLogins.resize(VisitedIndex + 1);
    }
    Visited.append(Url);
    VisitedLogins.append(CurrentLogPass());
    VisitedIndex = int(Visited.size()) - 1;
    UpdateHistoryActions();
}

void TfoHttpExplorer::UpdateHistoryActions()
{
    actBack->setEnabled(VisitedIndex > 0);
    actForward->setEnabled(VisitedIndex + 1 < Visited.size());
}

void TfoHttpExplorer::Back()
{
    if (Visited.isEmpty())
        return;
    // At index 0 Back stays there and loads the first entry again.
    VisitedIndex = qMax(0, VisitedIndex - 1);
    UpdateHistoryActions();
    loadAddress(Visited.at(VisitedIndex));
}

void TfoHttpExplorer::Forward()
{
    if (Visited.isEmpty())
        return;
    VisitedIndex = qMin(int(Visited.size()) - 1, VisitedIndex + 1);
    UpdateHistoryActions();
    if (VisitedIndex > 0)
        loadAddress(Visited.at(VisitedIndex));
}

void TfoHttpExplorer::GoToVisited(int index)
{
    if (index < 0 || index >= Visited.size())
        return;
    VisitedIndex = index;
    // The login data saved with the entry are applied before it is loaded, so the load uses them.
    ApplyLogPass(VisitedLogins.value(index));
    UpdateHistoryActions();
    loadAddress(Visited.at(index));
}

void TfoHttpExplorer::fillVisitedMenu(QMenu *menu, bool before)
{
    menu->clear();
    // With 4 entries at index 2, the Back menu lists entries 0 and 1 and the Forward menu entry 3;
    // each menu entry keeps its own index.
    const int first = before ? 0 : VisitedIndex + 1;
    const int last = before ? VisitedIndex : int(Visited.size());
    for (int i = qMax(0, first); i < last; ++i) {
        QAction *entry = menu->addAction(Visited.at(i));
        connect(entry, &QAction::triggered, this, guard([this, i] { GoToVisited(i); }));
    }
    // An empty menu gets one disabled NoItem entry.
    if (menu->isEmpty())
        menu->addAction(Text("NoItem"))->setEnabled(false);
}

void TfoHttpExplorer::Refresh()
{
    if (!CurrentPage.isEmpty())
        loadAddress(CurrentPage);
}

void TfoHttpExplorer::UpLevel()
{
    const QString parent = parentAddress(CurrentPage);
    // An empty parent means the address has no level above; nothing happens.
    if (parent.isEmpty())
        return;
    CurrentPage = parent;
    loadAddress(parent);
}

void TfoHttpExplorer::Abort()
{
    // PageNotifier is cleared before the notifier is released, and LoadStopped learns whether a
    // load was running.
    TExNotifier *running = std::exchange(PageNotifier, nullptr);
    ReleaseNotifier(running);
    StopSizeProbe();
    SetStatusText(QString());
    LoadStopped(running != nullptr);
}

void TfoHttpExplorer::StopSizeProbe()
{
    TExSizeNotifier *probe = std::exchange(SizeNotifier, nullptr);
    // With Urls emptied, any moveOn the probe still makes finds no next address and ends the walk
    // instead of retargeting.
    if (probe)
        probe->Urls.clear();
    ReleaseNotifier(probe);
}

void TfoHttpExplorer::ProbeDone(TExSizeNotifier *probe)
{
    // Only the running probe is forgotten; a probe already replaced by a newer one leaves
    // SizeNotifier alone.
    if (SizeNotifier == probe)
        SizeNotifier = nullptr;
}

void TfoHttpExplorer::setProgress(qint64 position, qint64 max)
{
    // The bar counts in int: large sizes are shown scaled down.
    m_progressShift = 0;
    // Shifted right until the maximum fits an int: a maximum of 5368709120 bytes needs a shift of
    // 2, giving a range of 1342177280. m_progressShift is kept so PageProgress can scale the bar's
    // values back.
    while ((max >> m_progressShift) > std::numeric_limits<int>::max())
        ++m_progressShift;
    ProgressBar->setRange(0, int(max >> m_progressShift));
    // The position is clamped to 0..max before scaling.
    ProgressBar->setValue(int(qBound<qint64>(0, position, max) >> m_progressShift));
}

void TfoHttpExplorer::PageSize(qint64 size)
{
    // An unknown size (0 or less) gives the bar a range of 65536.
    setProgress(ProgressBar->value(), size > 0 ? size : 65536);
}

void TfoHttpExplorer::PageProgress(qint64 position, qint64 max)
{
    // A zero or negative max or position keeps what the bar shows, scaled back by m_progressShift.
    const qint64 shownMax = max > 0 ? max : qint64(ProgressBar->maximum()) << m_progressShift;
    const qint64 shownPosition = position > 0 ? position : qint64(ProgressBar->value()) << m_progressShift;
    setProgress(shownPosition, shownMax);
    TSivanoCore *core = Sivano();
    // The tooltip shows both sizes only when both are known; otherwise it is cleared.
    if (core && position > 0 && max > 0) {
        ProgressBar->setToolTip(formatText(Text("Progress"), {core->FormatSize(position).toString(),
                                                             core->FormatSize(max).toString()}));
    } else {
        ProgressBar->setToolTip(QString());
    }
}

void TfoHttpExplorer::PageStatus(TPluginDownload *job, quint8 status)
{
    if (status == dsRunning)
        ProgressBar->show();
    LoadEnded(status, job->Url);
    // A finished page enables Refresh and Up One Level and marks its tree path loaded; a stopped
    // or failed one marks it failed.
    if (status == dsDone) {
        actRefresh->setEnabled(true);
        actUpLevel->setEnabled(true);
        AddTreePath(job->Url, false);
    } else if (status == dsStopped || status == dsFailed) {
        AddTreePath(job->Url, true);
    }
}

void TfoHttpExplorer::PageLog(const QString &text)
{
    LoadLine(text);
}

void TfoHttpExplorer::ParsePage(const QByteArray &Data, const QString &pageUrl)
{
    // Collects each new address in link order; the probe guard reads it when the function ends,
    // after the updates guard has run, since guards end in reverse order, and also when an
    // exception leaves early.
    QStringList seen;
    // Whatever happens to the rows, the probe of the previous page stops
    // and this page's files are probed.
    auto probe = qScopeGuard([this, &seen, &pageUrl] {
        StopSizeProbe();
        QStringList urls;
        for (const QString &address : std::as_const(seen)) {
            // At most MaxProbedFiles addresses are probed, taken in the order the links appear.
            if (urls.size() >= MaxProbedFiles)
                break;
            // Only the page's own site is asked, and only what a short
            // text carries whole.
            if (webSchemeLength(address) && sameSite(address, pageUrl) && fitsShortText(address))
                urls.append(address);
        }
        TSivanoCore *core = Sivano();
        if (urls.isEmpty() || !core)
            return;
        auto *notifier = new TExSizeNotifier(this, urls);
        // SizeNotifier names the probe before it is added, as PageNotifier does for a load.
        SizeNotifier = notifier;
        try {
            // Not added: the notifier is still ours and is deleted as LoadPage does it.
            if (!core->AddDirectDownload(TShortText(urls.first()), notifier)) {
                notifier->Explorer = nullptr;
                if (SizeNotifier == notifier)
                    SizeNotifier = nullptr;
                delete notifier;
            }
        } catch (...) {
            // A probe that cannot start leaves the sizes unknown.
        }
    });

    // Updates stay off while the rows are rebuilt; the guard turns them back on along every way
    // out.
    FileList->setUpdatesEnabled(false);
    auto updates = qScopeGuard([this] { FileList->setUpdatesEnabled(true); });
    FileList->Clear();
    TypeIcons.Clear();
    THtmlParser parser;
    parser.LoadFromData(Data);
    QStringList links;
    parser.GetLinks(links, false);
    TSivanoCore *core = Sivano();
    QSet<QString> known;
    // Links are resolved against the page's address; duplicates are found case-insensitively and
    // the first spelling is kept.
    for (const QString &link : std::as_const(links)) {
        QString address = link;
        if (core)
            core->UrlReconstructInPlace(pageUrl, address);
        const QString key = address.toLower();
        if (address.isEmpty() || known.contains(key))
            continue;
        known.insert(key);
        seen.append(address);
        // Every new link adds its path to the tree, whether or not it also becomes a row.
        AddTreePath(address, false);
        // A row for an address that names a file: its last "/" stands
        // after the host, and something follows it.
        const qsizetype slash = address.lastIndexOf(QLatin1Char('/'));
        const qsizetype marker = address.indexOf(QLatin1String("://"));
        if (marker < 0 || slash < marker + 3 || slash + 1 >= address.size())
            continue;
        const QString name = shownName(address);
        if (name.isEmpty())
            continue;
        QString typeName;
        const QIcon icon = TypeIcons.IconFor(name, &typeName);
        // The size column shows "-" until the probe reports.
        FileList->AddRow({name, typeName, QStringLiteral("-"), address}, icon, address, 0);
    }
    // Kept as the referer for downloads queued from this page.
    m_pageUrl = pageUrl;
}

void TfoHttpExplorer::ProbeSize(const QString &url, qint64 size)
{
    const int row = FileList->FindAddress(url);
    // An address with no row, such as a link not naming a file, is ignored.
    if (row < 0)
        return;
    // A size of 0 means unknown.
    if (size > 0) {
        FileList->SetText(row, 2, Sivano() ? Sivano()->FormatSize(size).toString() : QString::number(size));
        FileList->SetByteSize(row, size);
    } else {
        FileList->SetText(row, 2, Text("Unknown"));
    }
}

void TfoHttpExplorer::AddTreePath(const QString &Url, bool Failed)
{
    const int scheme = webSchemeLength(Url);
    if (!scheme)
        return;
    const QString lowered = Url.toLower();
    QStringList pieces = lowered.mid(scheme).split(QLatin1Char('/'));
    // What follows the last "/" is a node of its own only when it names a
    // page; an address without a path is its host alone.
    const QString last = pieces.size() > 1 ? pieces.takeLast() : QString();
    if (!last.isEmpty() && isPagePiece(last))
        pieces.append(last);
    const bool withLogin = !Login.isEmpty() || !Password.isEmpty();
    QTreeWidgetItem *node = nullptr;
    for (const QString &piece : std::as_const(pieces)) {
        // Empty pieces, from "//" or a trailing "/", make no node.
        if (piece.isEmpty())
            continue;
        // Finds an existing child by its text under node, or at the top when node is null.
        QTreeWidgetItem *child = m_treeIndex.Child(node, piece);
        if (!child) {
            child = node ? new QTreeWidgetItem(node) : new QTreeWidgetItem(DirTree);
            child->setText(0, piece);
            SetNodeImage(child, NewImage);
            // Only a top-level node holds the scheme; new nodes get the login data in use, when
            // there are any.
            if (!node)
                child->setData(0, SchemeRole, lowered.left(scheme));
            if (withLogin)
                SetNodeLogPass(child, CurrentLogPass());
            m_treeIndex.Add(node, child, piece);
        }
        node = child;
    }
    // The loaded or failed image is set only when the address is exactly the one in the address
    // box; other nodes keep their image.
    if (node && Url == PathBox->currentText())
        SetNodeImage(node, Failed ? FailedImage : LoadedImage);
}

void TfoHttpExplorer::OpenTreeNode(QTreeWidgetItem *node)
{
    if (!node)
        return;
    QList<QTreeWidgetItem *> chain;
    for (QTreeWidgetItem *each = node; each; each = each->parent())
        chain.prepend(each);
    QStringList texts;
    bool found = false;
    for (QTreeWidgetItem *each : std::as_const(chain)) {
        texts.append(each->text(0));
        // The top-most login data win.
        if (const std::optional<TLogPass> pass = NodeLogPass(each); pass && !found) {
            ApplyLogPass(*pass);
            found = true;
        }
    }
    const QString scheme = chain.first()->data(0, SchemeRole).toString();
    loadAddress((scheme.isEmpty() ? QStringLiteral("http://") : scheme) + texts.join(QLatin1Char('/')));
}

QString TfoHttpExplorer::shownName(const QString &address)
{
    // Escapes are read from the name as the address holds it; names whose
    // escapes are no UTF-8 keep the host's reading.
    const QString raw = QUrl(address, QUrl::TolerantMode).fileName(QUrl::FullyEncoded);
    const QString readable = readableName(raw);
    // When reading the escapes changes nothing, the name is the one TSUtils::UrlExtractFileName
    // gives.
    return readable != raw ? readable : TSUtils::UrlExtractFileName(address);
}

bool TfoHttpExplorer::queueNamed(const QString &address)
{
    const QString name = shownName(address);
    const QString hostName = TSUtils::UrlExtractFileName(address);
    TSivanoCore *core = Sivano();
    // False tells the caller to download the usual way: no core, a name that reads the same as the
    // host's, or an address too long for a short text.
    if (!core || name == hostName || !fitsShortText(address))
        return false;
    // The referer is the page the files were found on.
    const QString referer = m_pageUrl;
    // Login data go with the file only when its address belongs to the site's host.
    const bool withLogin = HasLoginData() && loginBelongsTo(address, Host, Kind().DefaultScheme);
    const QString login = Login;
    const QString password = Password;
    TPluginDownload *job = core->AddDownloadValues(TShortText(address), {QStringLiteral("referer=") + referer});
    if (!job)
        return true;
    if (withLogin) {
        job->SetUser(login);
        job->SetPassword(password);
    }
    // The name the host gave (also from the add dialog, when the user left
    // it) is the address's escapes: it is saved under the readable name.
    const QString local = job->FileName.isEmpty() ? job->GetLocalName(address) : job->FileName.toString();
    const QFileInfo file(local);
    // Renamed only while the local name is still the host's reading; a name the user chose is
    // kept.
    if (!local.isEmpty() && file.fileName() == hostName)
        job->SetFileName(file.dir().filePath(name));
    core->StartDownloads();
    return true;
}

void TfoHttpExplorer::OpenRow(int row, bool asPage)
{
    const QString address = FileList->Address(row);
    // Ctrl with activation opens the row as a page; otherwise the file is queued, under its
    // readable name when queueNamed takes it.
    if (asPage && !address.isEmpty())
        loadAddress(address);
    else if (!asPage && !queueNamed(address))
        DownloadFile(address);
}

void TfoHttpExplorer::DownloadChecked()
{
    // Files whose names read otherwise than their address go one by one,
    // each with its readable name.
    QPointer<TfoHttpExplorer> self(this);
    for (int row : FileList->CheckedRows()) {
        // The window may be gone after any queueNamed; the loop and what follows stop at once
        // then.
        if (!self)
            return;
        const QString address = FileList->Address(row);
        // A queued row is unchecked so QueueChecked does not add it again.
        if (queueNamed(address) && self)
            FileList->SetChecked(row, false);
    }
    if (!self)
        return;
    // The referer is the page the files were found on.
    QueueChecked(actAddDownloads, {QStringLiteral("!referer=") + m_pageUrl});
}

bool TfoHttpExplorer::IsPageAddress(const QString &address)
{
    const QString lowered = address.toLower();
    // Case-insensitive; ".htm" also matches ".html".
    return lowered.contains(QLatin1String(".php")) || lowered.contains(QLatin1String(".htm"))
        || lowered.contains(QLatin1String(".xml"));
}

bool TfoHttpExplorer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PathBox->lineEdit()) {
        switch (event->type()) {
        // The events handled here return true so the line edit does not handle them itself.
        case QEvent::MouseButtonDblClick:
            Guarded([this] { DownloadChecked(); });
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            // Only the first line of a dragged text is looked at; a drag that does not name a page
            // is refused.
            if (drag->mimeData()->hasText() && IsPageAddress(drag->mimeData()->text().section(QLatin1Char('\n'), 0, 0)))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const QString address = drop->mimeData()->text().section(QLatin1Char('\n'), 0, 0).trimmed();
            if (IsPageAddress(address)) {
                drop->acceptProposedAction();
                Guarded([this, address] { loadAddress(address); });
            }
            return true;
        }
        default:
            break;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // The arrow keys keep moving through the tree and the list.
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override keeps actBack's Left shortcut from firing, so the tree and lists
        // get the arrow key; Ctrl+Left still goes back.
        if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) && key->modifiers() == Qt::NoModifier) {
            key->accept();
            return true;
        }
    }
    return TExplorerFilesForm::eventFilter(watched, event);
}

void TfoHttpExplorer::closeEvent(QCloseEvent *event)
{
    TExplorerFilesForm::closeEvent(event);
    // A close that was refused leaves the load running.
    if (event->isAccepted())
        Abort();
}

} // namespace WebRover
