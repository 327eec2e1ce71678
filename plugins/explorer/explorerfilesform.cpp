/*
 * Builds the shared window of the FTP and web explorers and carries out its shared actions. The
 * constructor lays out the general tool bar, the address band, the folder tree beside the file
 * list and the status bar, then createSharedActions wires the check, view, favourites, connect and
 * help actions to the file list and the dialogs. The login fields Host, Login, Password and Port
 * are filled by the connect dialog, a chosen site or a history item. AddToHistory, QueueChecked
 * and DownloadFile read them, and the last two send them only with addresses that loginBelongsTo
 * matches to Host. A load goes LoadStarted, then LoadLine per line, then LoadEnded or LoadStopped,
 * with m_lastReason carried between them.
 */
#include "plugins/explorer/explorerfilesform.h"

#include "plugins/explorer/addfavorite.h"
#include "plugins/explorer/explorerboxes.h"
#include "plugins/explorer/explorertexts.h"
#include "plugins/explorer/explorerlog.h"
#include "plugins/explorer/explorerplugin.h"
#include "plugins/explorer/favorites.h"
#include "plugins/explorer/ftplogin.h"
#include "plugins/explorer/hintpanel.h"
#include "plugins/explorer/layouts.h"

#include "base/utils.h"
#include "base/xmldocument.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "contract/sivanocore.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QHeaderView>

#include <iterator>
#include <QListView>
#include <QTableView>

namespace SIVANO_EXPLORER_NS {

namespace {

// Data roles on column 0 of a folder-tree node: the folder strip index and the packed login data.
// Both sit above Qt::UserRole, so they do not clash with the roles Qt uses for text and icon.
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int LogPassRole = Qt::UserRole + 2;

// Runs a dialog of the window for one use; false when it was not accepted
// or the window went meanwhile.
template<typename Dialog>
bool runDialog(QPointer<Dialog> &dialog)
{
    // exec runs a nested event loop in which the window, and with it the dialog, may be destroyed.
    // That is why the QPointer is checked after the call, and a dialog gone meanwhile counts as
    // not accepted.
    const int answer = dialog->exec();
    return dialog && answer == QDialog::Accepted;
}

} // namespace

TExplorerFilesForm::TExplorerFilesForm(const QStringList &columns, int sizeColumn, const QString &addressHint,
                                       const TSiteKind &kind, QWidget *parent)
    : TExplorerForm(parent)
    , m_kind(kind)
{
    resize(720, 480);
    ToolBar = AddBand(QStringLiteral("ToolBar"), QStringLiteral("General"));
    const AddressBand address = AddAddressBand(addressHint);
    // The address box takes the width of a row of its own.
    Frame->insertToolBarBreak(address.Band);
    // The Expanding horizontal policy lets the box fill the row the break gave it, while its
    // vertical policy is kept as it was.
    address.PathBox->setSizePolicy(QSizePolicy::Expanding, address.PathBox->sizePolicy().verticalPolicy());
    PathBox = address.PathBox;
    GoButton = address.GoButton;

    // actView is not made through NewAction; createSharedActions later gives it its status tip and
    // its toolImage property.
    actView = new QAction(QStringLiteral("View Menu"), this);
    actView->setObjectName(QStringLiteral("actView"));

    Splitter = new QSplitter(Frame);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    DirTree = new QTreeWidget(Splitter);
    DirTree->setObjectName(QStringLiteral("DirTree"));
    DirTree->setHeaderHidden(true);
    FileView = new TExplorerFileList(Splitter);
    FileView->setObjectName(QStringLiteral("FileView"));
    FileView->SetColumns(columns, sizeColumn);
    // Names and types are the wide columns; the last one takes the rest.
    const int widths[] = {170, 130, 80, 120};
    // Sizes at most the first four columns and never the last one. With 3 captions only columns 0
    // and 1 get 170 and 130, and column 2 stretches; with 6 captions columns 0 to 3 get all four
    // widths.
    for (int column = 0; column < qMin(int(columns.size()) - 1, int(std::size(widths))); ++column)
        FileView->Header()->resizeSection(column, widths[column]);
    // Only the file list (index 1) grows with the window; 180 plus 540 matches the 720 pixel width
    // set above.
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({180, 540});
    Frame->setCentralWidget(Splitter);

    // The first status panel holds the progress bar of a load.
    auto *progressPanel = new QWidget(StatusBar);
    progressPanel->setObjectName(QStringLiteral("ProgressPanel"));
    progressPanel->setFixedWidth(160);
    ProgressBar = new QProgressBar(progressPanel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    // Placed by hand inside the fixed 160 pixel panel: 2 pixels on each side leave the width of
    // 156.
    ProgressBar->setGeometry(2, 3, 156, 14);
    ProgressBar->hide();
    StatusBar->addWidget(progressPanel);
    StatusText = new QLabel(StatusBar);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    // Stretch 1 gives the status text all the width the progress panel leaves.
    StatusBar->addWidget(StatusText, 1);
    new THintPanel(Frame, StatusText);
    Log = new TExplorerLog(this, StatusBar);

    // createSharedActions uses FileView, ToolBar and PathBox, so it must run after the layout
    // above has made them.
    createSharedActions();
    // Choosing a history item only applies its stored login data; it does not open the address.
    connect(PathBox, &QComboBox::activated, this, guard([this](int index) { ChooseHistory(index); }));
    // Opening the Favorites menu without an address disables "Add to
    // Favorites"; an address typed, listed or chosen since enables it again,
    // on the tool bar too, without waiting for the menu.
    connect(PathBox, &QComboBox::editTextChanged, this, [this](const QString &text) {
        // This only enables the action. Clearing the text does not disable it until the Favorites
        // menu is next opened and FillFavoritesMenu checks the address again.
        if (!text.trimmed().isEmpty())
            actFavoritesAdd->setEnabled(true);
    });
}

TExplorerFilesForm::~TExplorerFilesForm() = default;

// actView and actExit get their tool images as a toolImage property set by hand. ImagesChanged
// reads that property from these two actions as well as from the window's actions.
void TExplorerFilesForm::createSharedActions()
{
    actView->setStatusTip(QStringLiteral("Change the view"));
    actView->setProperty("toolImage", int(ToolView));
    actExit->setStatusTip(QStringLiteral("Close the explorer"));
    actExit->setProperty("toolImage", int(ToolExit));
    actConnect = NewAction("actConnect", QStringLiteral("&Connect..."), QStringLiteral("Connect to a server with a login"),
                           ToolConnect);
    actConnect->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
    actSelectAll = NewAction("actSelectAll", QStringLiteral("Check &All"), QStringLiteral("Check every file"), ToolCheckAll);
    actSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    actSelectNone = NewAction("actSelectNone", QStringLiteral("Check &None"), QStringLiteral("Uncheck every file"),
                              ToolCheckNone);
    actSelectNone->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    actCheckSelected = NewAction("actCheckSelected", QStringLiteral("Check &Selected"),
                                 QStringLiteral("Check the selected files"), ToolCheckSelected);
    actCheckSelected->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    actDetailled = NewAction("actDetailled", QStringLiteral("&Detailled View"), QStringLiteral("Show the details"), -1);
    actLargeIcons = NewAction("actLargeIcons", QStringLiteral("&Large Icons"), QStringLiteral("Show large icons"), -1);
    actSmallIcons = NewAction("actSmallIcons", QStringLiteral("&Small Icons"), QStringLiteral("Show small icons"), -1);
    actList = NewAction("actList", QStringLiteral("&List"), QStringLiteral("Show a list"), -1);
    actFavoritesAdd = NewAction("actFavoritesAdd", QStringLiteral("&Add to Favorites..."),
                                QStringLiteral("Add the address to the favorites"), ToolFavoritesAdd);
    actFavoritesOrg = NewAction("actFavoritesOrg", QStringLiteral("&Organize Favorites..."),
                                QStringLiteral("Organize the favorites"), ToolFavoritesOrganize);
    actHelp = NewAction("actHelp", QString(), QStringLiteral("Help"), ToolHelp);
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));

    // The group makes the four style actions exclusive. Each one's lambda gets its own copy of the
    // style through style = style, because a structured binding is not captured directly.
    auto *views = new QActionGroup(this);
    const std::pair<QAction *, TExplorerFileList::ViewStyle> styles[] = {
        {actLargeIcons, TExplorerFileList::vsIcon},
        {actSmallIcons, TExplorerFileList::vsSmallIcon},
        {actList, TExplorerFileList::vsList},
        {actDetailled, TExplorerFileList::vsReport},
    };
    for (const auto &[action, style] : styles) {
        action->setCheckable(true);
        views->addAction(action);
        connect(action, &QAction::triggered, this, guard([this, style = style] { FileView->SetStyle(style); }));
    }
    // Mirrors the file list's style onto the check marks, so a style set by NextStyle or SetStyle
    // shows in the menu too. It is called once at once, and for the default vsReport that checks
    // actDetailled.
    auto checkStyle = [this](TExplorerFileList::ViewStyle style) {
        actLargeIcons->setChecked(style == TExplorerFileList::vsIcon);
        actSmallIcons->setChecked(style == TExplorerFileList::vsSmallIcon);
        actList->setChecked(style == TExplorerFileList::vsList);
        actDetailled->setChecked(style == TExplorerFileList::vsReport);
    };
    connect(FileView, &TExplorerFileList::StyleChanged, this, checkStyle);
    checkStyle(FileView->Style());

    connect(actView, &QAction::triggered, this, guard([this] { FileView->NextStyle(); }));
    connect(actConnect, &QAction::triggered, this, guard([this] { Connect(); }));
    connect(actSelectAll, &QAction::triggered, this, guard([this] { FileView->CheckAll(true); }));
    connect(actSelectNone, &QAction::triggered, this, guard([this] { FileView->CheckAll(false); }));
    connect(actCheckSelected, &QAction::triggered, this, guard([this] { FileView->CheckSelected(); }));
    connect(actFavoritesAdd, &QAction::triggered, this, guard([this] { AddFavorite(); }));
    connect(actFavoritesOrg, &QAction::triggered, this, guard([this] { OrganizeFavorites(); }));
    connect(actHelp, &QAction::triggered, this, guard([this] {
                // Without a host interface, F1 does nothing.
                if (Sivano())
                    Sivano()->ExecAgent(TShortText(m_helpScript), this);
            }));

    // The general tool bar: the window puts its own actions before the
    // check actions.
    ToolBar->addActions({actSelectAll, actSelectNone, actCheckSelected});
    ToolBar->addSeparator();
    ToolBar->addAction(actView);
    ToolBar->addSeparator();
    ToolBar->addActions({actFavoritesAdd, actFavoritesOrg});
    ToolBar->addSeparator();
    ToolBar->addAction(actHelp);

    // The view button steps the style; its drop-down offers the four.
    ViewMenu = new QMenu(this);
    ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    ViewMenu->addActions({actLargeIcons, actSmallIcons, actList, actDetailled});
    // widgetForAction finds the button only once actView is on ToolBar, so this must come after
    // addAction. MenuButtonPopup keeps a click stepping the style while the arrow opens ViewMenu.
    if (auto *button = qobject_cast<QToolButton *>(ToolBar->widgetForAction(actView))) {
        button->setMenu(ViewMenu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }

    mnuNavigate = MainMenu->addMenu(QStringLiteral("&Navigate"));
    mnuNavigate->setObjectName(QStringLiteral("mnuNavigate"));
    mnuFavorites = MainMenu->addMenu(QStringLiteral("&Favorites"));
    mnuFavorites->setObjectName(QStringLiteral("mnuFavorites"));
    mnuFavorites->addActions({actFavoritesAdd, actFavoritesOrg});
    // The user's favourites are rebuilt each time the menu opens, so changes stored by the dialogs
    // show up without further wiring.
    connect(mnuFavorites, &QMenu::aboutToShow, this, guard([this] { FillFavoritesMenu(); }));

    FileMenu = new QMenu(this);
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    FileMenu->addActions({actCheckSelected, actSelectAll, actSelectNone});
    // Both views, details and icons, share FileMenu, popped up at the point where the menu was
    // asked for.
    for (QWidget *view : {static_cast<QWidget *>(FileView->DetailsView()), static_cast<QWidget *>(FileView->IconsView())}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &at) { FileMenu->popup(view->mapToGlobal(at)); });
    }
}

// Runs after createSharedActions, so the two favourites actions come first. If AddPresetSites adds
// one item per site, three presets give 2 + 1 + 3 + 1 = 7 fixed items, and FillFavoritesMenu
// deletes only the items from that index on.
void TExplorerFilesForm::AddPresetMenus(const TPresetSite *sites, int count)
{
    mnuFavorites->addSeparator();
    AddPresetSites(mnuFavorites, sites, count, [this](QAction *site) { ChooseSite(site); });
    mnuFavorites->addSeparator();
    m_fixedFavorites = int(mnuFavorites->actions().size());
}

QString TExplorerFilesForm::Text(const char *key) const
{
    const QString name = QString::fromLatin1(key);
    const TExplorerPlugin *plugin = TExplorerPlugin::Instance();
    // Looks the key up in the plug-in's texts. Without a plug-in the key itself is shown, so
    // Text("Done") gives "Done".
    return plugin ? plugin->Text(name) : name;
}

void TExplorerFilesForm::SetStatusText(const QString &text)
{
    StatusText->setText(text);
}

void TExplorerFilesForm::LoadStarted()
{
    // The reason kept from an earlier load must not appear in this load's failure message.
    m_lastReason.clear();
    ProgressBar->setRange(0, 0);
    ProgressBar->show();
}

void TExplorerFilesForm::LoadLine(const QString &text)
{
    // shownLine gives the form of the line that is shown and logged, and may store a reason into
    // m_lastReason for LoadEnded.
    const QString line = shownLine(text, &m_lastReason);
    SetStatusText(line);
    Log->Add(line);
}

void TExplorerFilesForm::LoadEnded(quint8 status, const QString &address)
{
    // Any other status does not end the load, so the bar and the status text stay as they are.
    if (status != dsDone && status != dsFailed && status != dsStopped)
        return;
    ProgressBar->hide();
    if (status == dsDone) {
        SetStatusText(Text("Done"));
        return;
    }
    // The transfer has used up its tries: say so, with its last reason,
    // rather than leave its last "trying again" on the status line.
    const QString shown = QUrl(address).toString(QUrl::RemoveUserInfo);
    const QString ended = status == dsFailed ? formatText(Text("Failed"), {m_lastReason.isEmpty() ? shown : m_lastReason})
                                             : Text("Stopped");
    SetStatusText(ended);
    Log->Add(ended);
}

void TExplorerFilesForm::LoadStopped(bool running)
{
    // The bar is hidden even when no load ran; only a running load writes "Stopped" to the status
    // line and the log.
    ProgressBar->hide();
    if (!running)
        return;
    SetStatusText(Text("Stopped"));
    Log->Add(Text("Stopped"));
}

void TExplorerFilesForm::ApplyLogPass(const TLogPass &pass)
{
    Login = pass.Login;
    Password = pass.Password;
    // Without a port box (the web explorer) the default port is kept, so a port stored with the
    // data cannot make HasLoginData true.
    Port = m_kind.HasPort ? pass.Port : DefaultFtpPort;
    Host = pass.Host;
}

void TExplorerFilesForm::KeepLoginFor(const QString &address)
{
    // The login stays when address is on Host's server. Otherwise Login and Password are cleared
    // and Port is reset, so HasLoginData turns false; Host itself is kept.
    if (loginBelongsTo(address, Host, m_kind.DefaultScheme))
        return;
    Login.clear();
    Password.clear();
    Port = DefaultFtpPort;
}

bool TExplorerFilesForm::ShowAddress(const QString &address)
{
    if (!fitsShortText(address)) {
        ExplorerBoxes::current().beep();
        SetStatusText(Text("LongUrl"));
        return false;
    }
    TSivanoCore *core = Sivano();
    if (!core)
        return false;
    PathBox->setEditText(address);
    setWindowTitle(core->UrlExtractHost(TShortText(address)).toString() + QLatin1String(" - ") + baseCaption(windowTitle()));
    return true;
}

void TExplorerFilesForm::AddToHistory(const QString &address, bool always)
{
    if (PathBox->findText(address, Qt::MatchFixedString) >= 0)
        return;
    // The item data carries the packed login, which ChooseHistory and SaveSettings read back. An
    // item added without it has no login to restore.
    if (always || HasLoginData())
        PathBox->addItem(address, logPassData(CurrentLogPass()));
    else
        PathBox->addItem(address);
    PathBox->setEditText(address);
}

void TExplorerFilesForm::QueueChecked(QAction *action, const QStringList &shared)
{
    TSivanoCore *core = Sivano();
    if (!core)
        return;
    // The login lines come first: password, user, the port for FTP, then shared. With FTP and 2
    // shared lines, lines is 5, and own is queued only when a file raised its size above 5.
    QStringList own{QStringLiteral("!password=") + Password, QStringLiteral("!user=") + Login};
    if (m_kind.HasPort)
        own.append(QStringLiteral("!port=") + QString::number(Port));
    own.append(shared);
    // others starts with the shared lines alone and is queued only when a file was added to it.
    QStringList others = shared;
    const qsizetype lines = own.size();
    for (int row : FileView->CheckedRows()) {
        const QString address = FileView->Address(row);
        // Without login data every checked file goes into own, together with login lines whose
        // values are empty.
        if (!HasLoginData() || loginBelongsTo(address, Host, m_kind.DefaultScheme))
            own.append(address);
        else
            others.append(address);
    }
    // self is checked after each AddDownloads call, so no member of the window is touched once the
    // window is gone.
    QPointer<TExplorerFilesForm> self(this);
    action->setEnabled(false);
    // Re-enables action on every way out of the method, but only while the window still exists.
    auto done = qScopeGuard([&] {
        if (self)
            action->setEnabled(true);
    });
    if (own.size() > lines)
        core->AddDownloads(own);
    if (others.size() > shared.size() && self)
        core->AddDownloads(others);
    if (self)
        FileView->CheckAll(false);
}

void TExplorerFilesForm::DownloadFile(const QString &address)
{
    TSivanoCore *core = Sivano();
    if (!core || address.isEmpty())
        return;
    // A cut address would fetch another file.
    if (!fitsShortText(address)) {
        ExplorerBoxes::current().beep();
        SetStatusText(Text("LongUrl"));
        return;
    }
    // Queued plainly when there is no login or the address is on another server, so the login data
    // go only to their own server.
    if (!HasLoginData() || !loginBelongsTo(address, Host, m_kind.DefaultScheme)) {
        core->AddDownload(TShortText(address));
        return;
    }
    TPluginDownload *job = core->AddDownloadFreezed(TShortText(address));
    // With no job, the file is not queued and the login data are not used.
    if (!job)
        return;
    job->SetPassword(Password);
    job->SetUser(Login);
    if (m_kind.HasPort)
        job->SetValue(QStringLiteral("port"), QString::number(Port));
    job->SetStatus(dcQueue);
    core->StartDownloads();
}

int TExplorerFilesForm::NodeImage(const QTreeWidgetItem *node)
{
    // Gives -1 for no node; a node without ImageRole data gives 0, which is what toInt returns for
    // an empty variant.
    return node ? node->data(0, ImageRole).toInt() : -1;
}

void TExplorerFilesForm::SetNodeImage(QTreeWidgetItem *node, int image)
{
    node->setData(0, ImageRole, image);
    // value() gives an empty icon for an index the strip lacks, such as -1.
    node->setIcon(0, FolderImages.value(image));
}

std::optional<TLogPass> TExplorerFilesForm::NodeLogPass(const QTreeWidgetItem *node)
{
    return node ? logPassFromData(node->data(0, LogPassRole)) : std::nullopt;
}

void TExplorerFilesForm::SetNodeLogPass(QTreeWidgetItem *node, const TLogPass &pass)
{
    node->setData(0, LogPassRole, logPassData(pass));
}

void TExplorerFilesForm::ImagesChanged()
{
    GoButton->setIcon(GoGlyph);
    // The window's actions plus actView and actExit; only those carrying a toolImage property
    // change their icon.
    for (QAction *action : actions() + QList<QAction *>{actView, actExit}) {
        const QVariant image = action->property("toolImage");
        if (image.isValid())
            action->setIcon(ToolImages.value(image.toInt()));
    }
    // Each node is set again to its own stored index, so it takes the icon from the new strip.
    for (QTreeWidgetItemIterator each(DirTree); *each; ++each)
        SetNodeImage(*each, NodeImage(*each));
}

void TExplorerFilesForm::Connect()
{
    // HasPort picks the FTP login dialog, otherwise the HTTP one is used. Each dialog is deleted
    // through the QPointer, which is null if the dialog is already gone, and deleting a null
    // pointer does nothing.
    QPointer<TfoFtpLogin> dialog = m_kind.HasPort ? new TfoFtpLogin(m_kind, this) : new TfoHttpLogin(this);
    dialog->SetSivano(Sivano());
    if (TExplorerPlugin *plugin = TExplorerPlugin::Instance())
        plugin->TranslateForm(dialog);
    if (!runDialog(dialog)) {
        delete dialog;
        return;
    }
    // The dialog's values are read before it is deleted; OpenAddress then opens the host text that
    // is now in the box.
    PathBox->setEditText(dialog->HostText());
    Host = dialog->HostText();
    Login = dialog->Login();
    Password = dialog->Password();
    Port = dialog->Port();
    delete dialog;
    OpenAddress();
}

void TExplorerFilesForm::AddFavorite()
{
    // Trimmed, so an address of spaces only counts as empty; whether that beeps depends on the
    // site kind.
    const QString address = PathBox->currentText().trimmed();
    TExplorerPlugin *plugin = TExplorerPlugin::Instance();
    if (address.isEmpty() || !plugin) {
        if (m_kind.EmptyAddressBeeps)
            ExplorerBoxes::current().beep();
        return;
    }
    QPointer<TfoAddFavorite> dialog = new TfoAddFavorite(m_kind, this);
    dialog->SetSivano(Sivano());
    plugin->TranslateForm(dialog);
    // Favorites is read with child, while adding uses childOrAdd, so the first stored favourite
    // creates the element.
    dialog->FillCategories(plugin->Settings.root()->child(QStringLiteral("Favorites")));
    dialog->SetFields(address, Login, Port, Host, Password);
    // The plug-in object may have gone with the host while the dialog ran.
    if (runDialog(dialog) && TExplorerPlugin::Instance() == plugin)
        dialog->AddTo(plugin->Settings.root()->childOrAdd(QStringLiteral("Favorites")));
    delete dialog;
}

void TExplorerFilesForm::OrganizeFavorites()
{
    TExplorerPlugin *plugin = TExplorerPlugin::Instance();
    if (!plugin)
        return;
    QPointer<TfoFavorites> dialog = new TfoFavorites(m_kind, this);
    dialog->SetSivano(Sivano());
    dialog->SetGoGlyph(GoGlyph);
    plugin->TranslateForm(dialog);
    dialog->LoadFrom(plugin->Settings.root()->child(QStringLiteral("Favorites")));
    // SaveTo is given the settings root, whereas LoadFrom was given the Favorites element.
    if (runDialog(dialog) && TExplorerPlugin::Instance() == plugin)
        dialog->SaveTo(plugin->Settings.root());
    delete dialog;
}

void TExplorerFilesForm::FillFavoritesMenu()
{
    // Checked again each time the menu opens: an empty or blank address disables "Add to
    // Favorites".
    actFavoritesAdd->setEnabled(!PathBox->currentText().trimmed().isEmpty());
    const QList<QAction *> items = mnuFavorites->actions();
    // Items from m_fixedFavorites on are the user's. items is a copy of the list, so removing
    // actions does not shift the loop's indexes.
    for (int i = m_fixedFavorites; i < items.size(); ++i) {
        QAction *item = items.at(i);
        mnuFavorites->removeAction(item);
        // A submenu takes its own item with it.
        if (QMenu *submenu = item->menu())
            delete submenu;
        else
            delete item;
    }
    const TExplorerPlugin *plugin = TExplorerPlugin::Instance();
    // Without a plug-in the menu keeps only its fixed items.
    if (!plugin)
        return;
    AddFavorites(mnuFavorites, plugin->Settings.root()->child(QStringLiteral("Favorites")), m_kind, Text("NoItem"),
                 [this](QAction *site) { ChooseSite(site); });
}

void TExplorerFilesForm::ChooseSite(QAction *site)
{
    PathBox->setEditText(siteAddress(site));
    // Only a site that carries login data changes the window's login; a preset without them keeps
    // the current one.
    if (const std::optional<TLogPass> pass = logPassFromData(site->data()))
        ApplyLogPass(*pass);
    OpenAddress();
}

void TExplorerFilesForm::ChooseHistory(int index)
{
    if (const std::optional<TLogPass> pass = logPassFromData(PathBox->itemData(index)))
        ApplyLogPass(*pass);
}

void TExplorerFilesForm::LoadSettings(XmlElement *root)
{
    TExplorerForm::LoadSettings(root);
    if (!root)
        return;
    // The column layout is applied only when saved text exists, so a first run keeps the widths
    // set in the constructor.
    if (const XmlElement *columns = root->child(QStringLiteral("Columns")); columns && !columns->value().isEmpty())
        applyHeaderColumnsText(FileView->Header(), columns->value());
    // Only the first items are ever written; a longer list is not ours.
    if (const XmlElement *history = root->child(QStringLiteral("History"))) {
        for (const XmlElement *item : history->children()) {
            // The count includes items already in the box, so after loading the box holds at most
            // HistoryLimit (21) items.
            if (PathBox->count() >= HistoryLimit)
                break;
            const QString address = item->attribute(QStringLiteral("Value"));
            // Elements that are not Item, and items without a Value, are skipped and not counted.
            if (item->name().compare(QLatin1String("Item"), Qt::CaseInsensitive) != 0 || address.isEmpty())
                continue;
            PathBox->addItem(address, logPassData(favoriteLogPass(item, m_kind.HasPort)));
        }
    }
    // The address box starts empty; the history is in its list.
    PathBox->setCurrentIndex(-1);
    PathBox->setEditText(QString());
}

void TExplorerFilesForm::SaveSettings(XmlElement *root)
{
    TExplorerForm::SaveSettings(root);
    if (!root)
        return;
    // replaceChild gives a fresh Columns element on each save.
    replaceChild(root, QStringLiteral("Columns"))->setValue(headerColumnsText(FileView->Header()));
    XmlElement *history = root->childOrAdd(QStringLiteral("History"));
    // The history is rewritten whole, with at most 21 items; any later items in the box are not
    // saved.
    history->clearChildren();
    for (int i = 0; i < qMin(PathBox->count(), HistoryLimit); ++i) {
        XmlElement *item = history->addChild(QStringLiteral("Item"));
        item->setAttribute(QStringLiteral("Value"), PathBox->itemText(i));
        const std::optional<TLogPass> stored = logPassFromData(PathBox->itemData(i));
        // An item without login data is saved with its Value only. Otherwise the password goes
        // through TSUtils::Scramble, and the port is written only for kinds that have one.
        if (!stored)
            continue;
        const TLogPass &pass = *stored;
        item->setAttribute(QStringLiteral("Login"), pass.Login);
        item->setAttribute(QStringLiteral("Password"), TSUtils::Scramble(pass.Password));
        if (m_kind.HasPort)
            item->setIntAttribute(QStringLiteral("Port"), pass.Port);
        item->setAttribute(QStringLiteral("Host"), pass.Host);
    }
}

void TExplorerFilesForm::closeEvent(QCloseEvent *event)
{
    // The base class may refuse the close, so the log is closed only when the window really
    // closes.
    TExplorerForm::closeEvent(event);
    if (event->isAccepted())
        Log->Close();
}

} // namespace SIVANO_EXPLORER_NS
