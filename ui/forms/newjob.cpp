/*
 * Runs the new-job wizard, a modal dialog of stacked pages. The user picks a single download, a
 * web site, an FTP site or news groups, then walks that kind's chain of pages, and acceptance
 * hands the fields to TSJobCreator. Run builds the wizard, optionally skips the choice page
 * through QuickStart, and calls CreateJob only when exec is accepted. NextButtonClick validates
 * the shown page, then shows the next page of chainOf, asks for a project file or accepts;
 * PreviousButtonClick walks the chain back. The news pages search a server's group-list file and
 * move ticked results into the chosen groups; a group-list download is cancelled in done and in
 * the destructor.
 */
#include "ui/forms/newjob.h"

#include "base/reasons.h"

#include "base/commatext.h"
#include "base/utils.h"
#include "base/xmldocument.h"
#include "core/engine/grouplists.h"
#include "core/engine/jobcreator.h"
#include "core/options.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/chooser.h"
#include "ui/forms/formcontrols.h"
#include "ui/forms/main.h"
#include "ui/forms/progress.h"

#include "ui_newjob.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace FormControls;

namespace {

// Role under which search and chosen rows keep a group's address in column 0, beside the visible
// name.
constexpr int AddressRole = Qt::UserRole + 1;

// True at the first prefix that matches, ignoring case; an empty prefix list gives false.
bool startsWithAny(const QString &text, std::initializer_list<const char *> prefixes)
{
    for (const char *prefix : prefixes) {
        if (text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// An address that names its scheme first, then a host; the scheme is one
// of schemes.
bool wellFormed(const QString &url, const QStringList &schemes)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // A strict parse with a host is required, so "http:example.com" fails for want of a host.
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return schemes.contains(scheme) && url.startsWith(scheme + QLatin1String("://"), Qt::CaseInsensitive);
}

QTreeWidget *reportView(const QString &name, const QStringList &columns)
{
    // The view has no parent; the layout it is added to takes it. It is a flat list with whole-row
    // selection and a line under each row.
    auto *view = new QTreeWidget;
    view->setObjectName(name);
    view->setHeaderLabels(columns);
    view->setRootIsDecorated(false);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setUniformRowHeights(true);
    view->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid palette(midlight); }"));
    return view;
}

// The browse button of a folder field.
void connectFolderBrowse(QToolButton *browse, QLineEdit *edit, QWidget *owner)
{
    QObject::connect(browse, &QToolButton::clicked, owner, [edit, owner] {
        const QString folder = Chooser::current().folder(owner, QString(), edit->text());
        if (!folder.isEmpty())
            edit->setText(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    });
}

} // namespace

// --- Limits and extension choices -------------------------------------------------

TExtensionChoice::TExtensionChoice(QWidget *parent)
    : QWidget(parent)
{
}

void TExtensionChoice::Setup(const QStringList &captions)
{
    // The widget's object name prefixes its children's names, so it must be named before Setup
    // runs; a missing caption gives an empty label.
    const QString prefix = objectName();
    auto *layout = new QVBoxLayout(this);
    AnyButton = new QRadioButton(captions.value(0));
    AnyButton->setObjectName(prefix + QStringLiteral("Any"));
    // All extensions is the default choice; the custom field starts filled with ".zip,.exe".
    AnyButton->setChecked(true);
    PredefinedButton = new QRadioButton(captions.value(1));
    PredefinedButton->setObjectName(prefix + QStringLiteral("Predefined"));
    List = reportView(prefix + QStringLiteral("List"), {QStringLiteral("Type"), QStringLiteral("Extensions")});
    List->header()->resizeSection(0, 120);
    // The list is filled with one unticked row per extension group; the caller's changeEvent
    // relies on that row order.
    TfoNewJob::FillExtensionLists(List);
    CustomButton = new QRadioButton(captions.value(2));
    CustomButton->setObjectName(prefix + QStringLiteral("Custom"));
    CustomText = lineEdit(prefix + QStringLiteral("CustomText"));
    CustomText->setText(QStringLiteral(".zip,.exe"));
    layout->addWidget(AnyButton);
    layout->addWidget(PredefinedButton);
    layout->addWidget(List, 1);
    layout->addWidget(CustomButton);
    layout->addWidget(CustomText);
}

QStringList TExtensionChoice::Extensions() const
{
    if (PredefinedButton->isChecked()) {
        QStringList ticked;
        for (int row = 0; row < List->topLevelItemCount(); ++row) {
            const QTreeWidgetItem *item = List->topLevelItem(row);
            if (item->checkState(0) == Qt::Checked)
                ticked.append(item->text(1));
        }
        // The ticked rows' extension columns are joined with commas, upper-cased and split by
        // CommaText; for example, ".zip,.rar" and ".mp3" become ".ZIP,.RAR,.MP3" before the split.
        return CommaText::split(ticked.join(QLatin1Char(',')).toUpper());
    }
    if (CustomButton->isChecked())
        return CommaText::split(CustomText->text().toUpper());
    // "Any" gives an empty list.
    return {};
}

// --- Wizard ----------------------------------------------------------------------

const QList<QStringList> TfoNewJob::PredefinedTerms = {
    {QStringLiteral("erotica")},
    {QStringLiteral("binaries")},
    {QStringLiteral("games")},
    {QStringLiteral("sound"), QStringLiteral("music"), QStringLiteral("mp3")},
    {QStringLiteral("pictures")},
};

TfoNewJob::TfoNewJob(QWidget *owner, const QString &presetUrl)
    : TSForm(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , ui(std::make_unique<Ui::TfoNewJob>())
{
    setObjectName(QStringLiteral("foNewJob"));
    setWindowTitle(QStringLiteral("New job"));
    setModal(true);
    // The widgets and their change handlers must exist before the fields are filled: setting
    // UrlEdit below also fills DestinationBox, and setting AddPrjUrl fills the project name and
    // folder.
    FormCreate();

    // A preset address wins; otherwise the clipboard text is used, normalized so that the field
    // always begins with a scheme.
    QString opening = presetUrl;
    if (opening.isEmpty()) {
        if (const QClipboard *clipboard = QGuiApplication::clipboard())
            opening = clipboard->text();
    }
    ui->UrlEdit->setText(NormalizeOpeningUrl(opening));
    const QString url = ui->UrlEdit->text();
    // The web and FTP pages get the address only when its scheme suits them, and otherwise just
    // the bare scheme prefix.
    ui->AddPrjUrl->setText(startsWithAny(url, {"http://", "https://"}) ? url : QStringLiteral("http://"));
    ui->AddFtpUrl->setText(startsWithAny(url, {"ftp://"}) ? url : QStringLiteral("ftp://"));

    fillProxies();
    fillServers();
    showPage(pgChoose);
    // Back and Terminate mean nothing on the choice page; NextButtonClick enables Terminate on the
    // first step.
    ui->PreviousButton->setEnabled(false);
    ui->TerminateButton->setEnabled(false);

    // At least 600 by 440, fixed, and centred on the primary screen's available area.
    setFixedSize(sizeHint().expandedTo(QSize(600, 440)));
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TfoNewJob::~TfoNewJob()
{
    // Cancels any group-list download, as done also does.
    CancelListDownload();
}

bool TfoNewJob::Run(QWidget *owner, TJobKind kind, const QString &presetUrl)
{
    // QPointer, because the wizard can be deleted while exec runs; in that case accepted is false
    // and CreateJob is skipped.
    QPointer<TfoNewJob> wizard = new TfoNewJob(owner, presetUrl);
    if (kind != jkNone)
        wizard->QuickStart(kind);
    if (Sucker && Sucker->Windows)
        Sucker->Windows->bringApplicationToFront();
    const bool accepted = wizard->exec() == QDialog::Accepted && wizard;
    if (accepted)
        wizard->CreateJob();
    // Deleting through data() is a no-op if the wizard is already gone.
    delete wizard.data();
    return accepted;
}

void TfoNewJob::QuickStart(TJobKind kind)
{
    switch (kind) {
    case jkDownload: ui->ChooseDown->setChecked(true); break;
    case jkWeb: ui->ChooseSite->setChecked(true); break;
    case jkFtp: ui->ChooseFtp->setChecked(true); break;
    case jkNews: ui->ChooseNntp->setChecked(true); break;
    // jkNone returns before advancing, leaving the wizard on the choice page.
    case jkNone: return;
    }
    NextButtonClick();
}

// --- Building the pages ------------------------------------------------------------

void TfoNewJob::FormCreate()
{
    ui->setupUi(this);
    // The title stands out from the system font, whatever its size.
    QFont titleFont = ui->TitleLabel->font();
    titleFont.setBold(true);
    // A 10-point font becomes 12 points.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    ui->TitleLabel->setFont(titleFont);

    // Choose
    m_kinds = new QButtonGroup(this);
    int id = 0;
    // Ids follow the button order Down, Site, Ftp, Nntp, and Kind casts an id straight to
    // TJobKind, so this order must match the enum's.
    for (QRadioButton *kind : {ui->ChooseDown, ui->ChooseSite, ui->ChooseFtp, ui->ChooseNntp})
        m_kinds->addButton(kind, id++);

    // Down
    connect(ui->PasteButton, &QPushButton::clicked, this, [this] { pasteInto(ui->UrlEdit); });
    connect(ui->DestinationBrowse, &QToolButton::clicked, this, [this] {
        FileRequest request;
        const QFileInfo current(ui->DestinationBox->text());
        request.Folder = current.path();
        request.FileName = current.fileName();
        // The save box starts at the current destination's folder and file name; cancelling leaves
        // the field alone.
        const QString file = Chooser::current().saveFile(this, request);
        if (!file.isEmpty())
            ui->DestinationBox->setText(file);
    });
    connect(ui->UrlEdit, &QLineEdit::textChanged, this, [this](const QString &url) {
        // UrlEditChange
        const QString name = TSUtils::safePathComponent(TSUtils::UrlExtractFileName(url));
        ui->DestinationBox->setText(name.isEmpty() ? QString() : TSUtils::safeChildPath(downloadFolder(), name));
    });

    // Site
    connect(ui->PasteButton2, &QPushButton::clicked, this, [this] { pasteInto(ui->AddPrjUrl); });
    bindCheck(ui->LevelCheck, ui->LevelValue);
    bindCheck(ui->LevelInCheck, ui->LevelInValue);
    bindCheck(ui->LevelOutCheck, ui->LevelOutValue);
    connect(ui->AddPrjUrl, &QLineEdit::textChanged, this, [this](const QString &url) {
        // AddPrjUrlChange
        if (!startsWithAny(url, {"http://", "https://"}))
            return;
        const QString name = TSJobCreator::ProjectNameFromUrl(url);
        ui->AddPrjName->setText(name);
        ui->AddPrjDirectory->setText(folderFor(name));
    });

    // Site3
    connectFolderBrowse(ui->AddPrjDirectoryBrowse, ui->AddPrjDirectory, this);
    bindCheck(ui->WaitCheck, ui->WaitValue);
    // Each name change rewrites the folder, so a folder typed by hand is replaced if the name is
    // edited afterwards.
    connect(ui->AddPrjName, &QLineEdit::textChanged, this,
            [this](const QString &name) { ui->AddPrjDirectory->setText(folderFor(name)); });

    // Site5, Site6, Ftp4 and Ftp5
    const QStringList acceptCaptions = {QStringLiteral("Accept &all extensions"),
                                        QStringLiteral("Accept &predefined extensions"),
                                        QStringLiteral("Accept &custom extensions")};
    const QStringList refuseCaptions = {QStringLiteral("Do n&ot refuse any specific extension"),
                                        QStringLiteral("Refuse &predefined extensions"),
                                        QStringLiteral("Refuse &custom extensions")};
    // The web and FTP pages each have their own accept and refuse widgets, which share the two
    // caption sets.
    ui->Accept->Setup(acceptCaptions);
    ui->Refuse->Setup(refuseCaptions);
    ui->FtpAccept->Setup(acceptCaptions);
    ui->FtpRefuse->Setup(refuseCaptions);

    // Ftp1
    connect(ui->PasteButton3, &QPushButton::clicked, this, [this] { pasteInto(ui->AddFtpUrl); });
    bindCheck(ui->FtpLevelCheck, ui->FtpLevelValue);
    connect(ui->AddFtpUrl, &QLineEdit::textChanged, this, [this](const QString &url) {
        // AddFtpUrlChange
        if (!startsWithAny(url, {"ftp://"}))
            return;
        const QString name = TSJobCreator::ProjectNameFromUrl(url);
        ui->AddFtpName->setText(name);
        ui->AddFtpDirectory->setText(folderFor(name));
    });

    // Ftp2
    connectFolderBrowse(ui->AddFtpDirectoryBrowse, ui->AddFtpDirectory, this);
    connect(ui->AddFtpName, &QLineEdit::textChanged, this,
            [this](const QString &name) { ui->AddFtpDirectory->setText(folderFor(name)); });

    // Nntp
    buildMenus();
    for (QTreeWidget *view : {ui->SearchBox, ui->GroupBox})
        view->header()->resizeSection(0, 200);
    // A tick moves the row once the view is done with the click.
    const auto moveLater = [this] {
        // All three signals can fire for one click, and each queues a call. Later calls find no
        // ticked rows left, because the first call removes them.
        QMetaObject::invokeMethod(this, [this] { SearchBoxClick(); }, Qt::QueuedConnection);
    };
    connect(ui->SearchBox, &QTreeWidget::itemClicked, this, moveLater);
    connect(ui->SearchBox, &QTreeWidget::itemDoubleClicked, this, moveLater);
    connect(ui->SearchBox, &QTreeWidget::itemChanged, this, moveLater);
    connect(ui->NNTPSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        // NNTPSearchChange
        if (!text.isEmpty())
            ui->AddNntpName->setText(TSUtils::safePathComponent(text));
    });

    // Nntp2
    connectFolderBrowse(ui->AddNntpDirectoryBrowse, ui->AddNntpDirectory, this);
    connect(ui->AddNntpName, &QLineEdit::textChanged, this,
            [this](const QString &name) { ui->AddNntpDirectory->setText(folderFor(name)); });

    // Buttons; Enter is the wizard's own key (Action1Execute), never a
    // default button's.
    connect(ui->PreviousButton, &QPushButton::clicked, this, &TfoNewJob::PreviousButtonClick);
    connect(ui->NextButton, &QPushButton::clicked, this, &TfoNewJob::NextButtonClick);
    // Cancel rejects, so Run creates nothing.
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->TerminateButton, &QPushButton::clicked, this, &TfoNewJob::TerminateButtonClick);

    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("actHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // Added to the dialog itself, so F1 works on every page.
    addAction(help);
    connect(help, &QAction::triggered, this, &TfoNewJob::actHelpExecute);
}

// The news page's drop-down menus.
void TfoNewJob::buildMenus()
{
    auto *actions = new QMenu(ui->ActionButton);
    actions->setObjectName(QStringLiteral("ActionMenu"));
    RefreshList1 = actions->addAction(QStringLiteral("Refresh List..."));
    RefreshList1->setObjectName(QStringLiteral("RefreshList1"));
    // Refresh and Update are both passed to StartListDownload, which uses the server selected at
    // that moment.
    connect(RefreshList1, &QAction::triggered, this, [this] { StartListDownload(TGroupListNotifier::Refresh); });
    Getnewgroups1 = actions->addAction(QStringLiteral("Get new groups..."));
    Getnewgroups1->setObjectName(QStringLiteral("Getnewgroups1"));
    connect(Getnewgroups1, &QAction::triggered, this, [this] { StartListDownload(TGroupListNotifier::Update); });
    ui->ActionButton->setMenu(actions);

    auto *search = new QMenu(ui->SearchButton);
    search->setObjectName(QStringLiteral("SearchMenu"));
    SearchWithin = search->addAction(QStringLiteral("Search within all groups"));
    SearchWithin->setObjectName(QStringLiteral("SearchWithin"));
    // The typed text is searched as a single term.
    connect(SearchWithin, &QAction::triggered, this, [this] { SearchGroups({ui->NNTPSearch->text()}); });
    QMenu *predefined = search->addMenu(QStringLiteral("Predefined Search"));
    predefined->setObjectName(QStringLiteral("PredefinedSearch"));
    const char *const captions[] = {"Adult Newsgroups", "Binaries Newsgroups", "Games Newsgroups",
                                    "Music Newsgroups", "Pictures Newsgroups"};
    const char *const names[] = {"AdultNewsgroups1", "binariesonly1", "GamesNewsgroups1", "MusicNewsgroups1",
                                 "PicturesNewsgroups1"};
    // The loop runs over PredefinedTerms, whose five entries match the five captions and names;
    // the music search carries three terms.
    for (int i = 0; i < PredefinedTerms.size(); ++i) {
        QAction *action = predefined->addAction(QString::fromLatin1(captions[i]));
        action->setObjectName(QString::fromLatin1(names[i]));
        const QStringList terms = PredefinedTerms.at(i);
        connect(action, &QAction::triggered, this, [this, terms] { SearchGroups(terms); });
        PredefinedSearches.append(action);
    }
    search->addSeparator();
    QMenu *filters = search->addMenu(QStringLiteral("Filters"));
    filters->setObjectName(QStringLiteral("Filters"));
    FilterLow = filters->addAction(QStringLiteral("Filter low traffic groups (<200 posts)"));
    FilterLow->setObjectName(QStringLiteral("FilterLow"));
    // The filter ticks are read when a search runs, not when they change.
    FilterLow->setCheckable(true);
    FilterHigh = filters->addAction(QStringLiteral("Filter high traffic groups (>10000 posts)"));
    FilterHigh->setObjectName(QStringLiteral("FilterHigh"));
    FilterHigh->setCheckable(true);
    ui->SearchButton->setMenu(search);
}

void TfoNewJob::fillProxies()
{
    const auto fill = [](const QString &kind, QComboBox *first, QComboBox *second) {
        const std::optional<TProxyChoice> choice = TSJobCreator::Proxies(kind);
        for (QComboBox *box : {first, second}) {
            // Both boxes of a protocol get the same names and current index; with no choice they
            // stay empty at index -1.
            box->addItems(choice ? choice->Names : QStringList());
            box->setCurrentIndex(choice ? choice->Current : -1);
        }
    };
    fill(QStringLiteral("Http"), ui->HttpProxy, ui->AddPrjProxy);
    fill(QStringLiteral("Ftp"), ui->FtpProxy, ui->AddFtpProxy);
}

void TfoNewJob::fillServers()
{
    ui->NNTPServer->addItems(TSGroupLists::Servers());
    // The first server is selected when there is one; with none, searching and list downloads
    // refuse.
    if (ui->NNTPServer->count() > 0)
        ui->NNTPServer->setCurrentIndex(0);
}

// --- Addresses and names ---------------------------------------------------------

QString TfoNewJob::NormalizeOpeningUrl(const QString &text)
{
    const QString url = TSUtils::TrimControls(text);
    if (startsWithAny(url, {"http://", "https://", "ftp://"}))
        return url;
    // The typed case stays: paths on servers are case-sensitive.
    if (startsWithAny(url, {"www."}))
        return QStringLiteral("http://") + url;
    if (startsWithAny(url, {"ftp."}))
        return QStringLiteral("ftp://") + url;
    return QStringLiteral("http://");
}

bool TfoNewJob::CheckDownUrl(QString &url)
{
    // The address is rewritten in place, and the caller shows the completed form.
    url = TSUtils::TrimControls(url);
    if (startsWithAny(url, {"www."}))
        url.prepend(QStringLiteral("http://"));
    else if (startsWithAny(url, {"ftp."}))
        url.prepend(QStringLiteral("ftp://"));
    return url.size() >= 10
           && wellFormed(url, {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp")});
}

bool TfoNewJob::CheckSiteUrl(QString &url)
{
    url = TSUtils::TrimControls(url);
    if (startsWithAny(url, {"www."}))
        url.prepend(QStringLiteral("http://"));
    return url.size() >= 8 && wellFormed(url, {QStringLiteral("http"), QStringLiteral("https")});
}

bool TfoNewJob::CheckFtpUrl(QString &url)
{
    url = TSUtils::TrimControls(url);
    if (url.size() < 8 || !wellFormed(url, {QStringLiteral("ftp")}) || !QUrl(url).host().contains(QLatin1Char('.')))
        return false;
    if (!url.endsWith(QLatin1Char('/')))
        url.append(QLatin1Char('/'));
    return true;
}

QString TfoNewJob::downloadFolder() const
{
    // Empty without a Sucker or options, which leaves derived folders empty.
    return Sucker && Sucker->Options ? Sucker->Options->GetDir(optDownloadDir) : QString();
}

QString TfoNewJob::folderFor(const QString &name) const
{
    // A name from an address or a search must stay one folder inside the
    // download folder.
    const QString folder = TSUtils::safeChildPath(downloadFolder(), name);
    // A trailing slash is added only to a non-empty path.
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/');
}

void TfoNewJob::pasteInto(QLineEdit *edit)
{
    // Clearing first makes the field's change handlers run even when the clipboard holds the text
    // already there.
    edit->clear();
    if (const QClipboard *clipboard = QGuiApplication::clipboard())
        edit->setText(clipboard->text());
}

void TfoNewJob::FillExtensionLists(QTreeWidget *list)
{
    list->clear();
    for (const Strings::ExtensionGroup &group : Strings::extensionGroups()) {
        // Column 0 shows the group's translated name and column 1 its extensions; rows start
        // unticked.
        auto *row = new QTreeWidgetItem(list, {*group.name, QString(group.extensions)});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
    }
}

// --- Pages -------------------------------------------------------------------------

TfoNewJob::TPage TfoNewJob::CurrentPage() const
{
    return m_page;
}

TfoNewJob::TJobKind TfoNewJob::Kind() const
{
    const int id = m_kinds->checkedId();
    // With nothing checked, the kind counts as a single download.
    return id < 0 ? jkDownload : TJobKind(id);
}

namespace {

QList<TfoNewJob::TPage> chainOf(TfoNewJob::TJobKind kind)
{
    // These chains drive both directions: NextButtonClick starts at the first page, and
    // PreviousButtonClick steps back through them. Any kind other than web, FTP or news maps to
    // the download page.
    switch (kind) {
    case TfoNewJob::jkWeb:
        return {TfoNewJob::pgSite, TfoNewJob::pgSite2, TfoNewJob::pgSite3,
                TfoNewJob::pgSite4, TfoNewJob::pgSite5, TfoNewJob::pgSite6};
    case TfoNewJob::jkFtp:
        return {TfoNewJob::pgFtp1, TfoNewJob::pgFtp2, TfoNewJob::pgFtp3, TfoNewJob::pgFtp4, TfoNewJob::pgFtp5};
    case TfoNewJob::jkNews:
        return {TfoNewJob::pgNntp, TfoNewJob::pgNntp2, TfoNewJob::pgNntp3};
    default:
        return {TfoNewJob::pgDown};
    }
}

const QString *pageTitle(TfoNewJob::TPage page)
{
    using namespace Strings;
    // The table is indexed by TPage and holds PageCount entries. Pointers are stored so the text
    // is read at call time and follows a language change.
    static const QString *const titles[TfoNewJob::PageCount] = {
        &NewChoose, &NewUrl,  &NewSite,  &NewSite2, &NewSite3, &NewSite4, &NewSite5, &NewSite6,
        &NewFtp,    &NewFtp2, &NewFtp3,  &NewFtp4,  &NewFtp5,  &NewNntp,  &NewNntp2, &NewNntp3,
    };
    return titles[page];
}

} // namespace

void TfoNewJob::changeEvent(QEvent *event)
{
    TSForm::changeEvent(event);
    // The page title, Next and the extension groups are program messages,
    // which follow the language; the ticks stay.
    if (event->type() != QEvent::LanguageChange)
        return;
    ui->TitleLabel->setText(*pageTitle(m_page));
    ui->NextButton->setText(Strings::NewNext);
    const QList<Strings::ExtensionGroup> groups = Strings::extensionGroups();
    for (const TExtensionChoice *choice : {ui->Accept, ui->Refuse, ui->FtpAccept, ui->FtpRefuse}) {
        // Rows are retitled by index, assuming they were filled in group order; ticks are kept.
        for (int i = 0; i < choice->List->topLevelItemCount() && i < groups.size(); ++i)
            choice->List->topLevelItem(i)->setText(0, *groups.at(i).name);
    }
}

void TfoNewJob::showPage(TPage page)
{
    m_page = page;
    if (page == pgSite4 || page == pgFtp3 || page == pgNntp3) {
        QWidget *holder = ui->Pages->widget(page);
        // There is a single Limits widget, and adding it to this page's layout moves it out of the
        // limits page it sat on before.
        holder->layout()->addWidget(ui->Limits);
    }
    ui->Pages->setCurrentIndex(page);
    ui->TitleLabel->setText(*pageTitle(page));
    // Next is off on each chain's final page, and on pgSite4 or pgFtp3 when no local copy is kept;
    // Terminate, or Enter through Action1Execute, then finishes.
    const bool last = page == pgDown || page == pgSite6 || page == pgFtp5 || page == pgNntp3
                      || (page == pgSite4 && !ui->LocalCopy->isChecked())
                      || (page == pgFtp3 && !ui->FtpLocalCopy->isChecked());
    ui->NextButton->setText(Strings::NewNext);
    ui->NextButton->setEnabled(!last);
    ui->PreviousButton->setEnabled(page != pgChoose);
    // The page's first field takes the keys.
    QWidget *first = page == pgDown    ? static_cast<QWidget *>(ui->UrlEdit)
                     : page == pgSite  ? ui->AddPrjUrl
                     : page == pgSite3 ? ui->AddPrjName
                     : page == pgFtp1  ? ui->AddFtpUrl
                     : page == pgFtp2  ? ui->AddFtpName
                     : page == pgNntp  ? ui->NNTPSearch
                     : page == pgNntp2 ? ui->AddNntpName
                                       : nullptr;
    if (first)
        first->setFocus();
    else if (QWidget *current = ui->Pages->currentWidget())
        current->setFocus();
}

void TfoNewJob::fail(const QString &message, QWidget *focus)
{
    // Messages and the beep need Sucker's window services; the focus moves to the offending field
    // even without them.
    if (Sucker && Sucker->Windows) {
        Sucker->Windows->showMessage(message);
        Sucker->Windows->beep();
    }
    if (focus)
        focus->setFocus();
}

QString TfoNewJob::kindName() const
{
    switch (Kind()) {
    case jkFtp: return ui->AddFtpName->text();
    case jkNews: return ui->AddNntpName->text();
    // The web fields are the default branch.
    default: return ui->AddPrjName->text();
    }
}

QString TfoNewJob::kindFolder() const
{
    switch (Kind()) {
    case jkFtp: return ui->AddFtpDirectory->text();
    case jkNews: return ui->AddNntpDirectory->text();
    default: return ui->AddPrjDirectory->text();
    }
}

bool TfoNewJob::askProjectFile(bool preset)
{
    FileRequest request;
    request.Filters = {QStringLiteral("Sivano Project (*.spf)"), QStringLiteral("All Files (*)")};
    request.DefaultSuffix = QStringLiteral("spf");
    if (preset) {
        request.Folder = kindFolder();
        request.FileName =
            ProjectFile.isEmpty() ? kindName() + QStringLiteral(".spf") : QFileInfo(ProjectFile).fileName();
        // The project's folder is where its file goes; it is made now so the
        // box opens there.
        if (!request.Folder.isEmpty())
            QDir().mkpath(request.Folder);
    }
    // Without preset, the chooser opens with its own defaults. Cancelling gives false and keeps
    // the earlier ProjectFile.
    const QString file = Chooser::current().saveFile(this, request);
    if (file.isEmpty())
        return false;
    ProjectFile = file;
    return true;
}

void TfoNewJob::NextButtonClick()
{
    // Terminate becomes usable from the first step on; going back to the choice page turns it off
    // again.
    ui->TerminateButton->setEnabled(true);
    const auto checkServed = [this](QLineEdit *edit) {
        // The address must be one some plug-in serves; otherwise the message names it and the
        // focus returns to the field.
        if (Sucker && Sucker->IsSupportedUrl(edit->text()))
            return true;
        fail(Strings::formatText(Strings::NewNoPlugin, {edit->text()}), edit);
        return false;
    };
    const auto checkAddress = [&](QLineEdit *edit, bool (*check)(QString &)) {
        QString url = edit->text();
        const bool valid = check(url);
        // The check may complete the address (a scheme, a trailing slash), and the field shows the
        // new form even when the check then fails.
        if (url != edit->text())
            edit->setText(url);
        if (!valid) {
            fail(Strings::NewErrorUrl, edit);
            return false;
        }
        // Only a well-formed address is asked whether a plug-in serves it.
        return checkServed(edit);
    };
    const auto checkNameAndFolder = [this](QLineEdit *name, QLineEdit *folder) {
        // Checked in order: a name, then a folder, then whether the folder can be written; the
        // first failure stops the rest.
        if (name->text().isEmpty()) {
            fail(Strings::NewErrorPrj, name);
            return false;
        }
        if (folder->text().isEmpty()) {
            fail(Strings::NewErrorDir, folder);
            return false;
        }
        if (!TSUtils::CanWriteFolder(folder->text())) {
            fail(Strings::formatText(Strings::ErrorFolder, {folder->text()}), folder);
            return false;
        }
        return true;
    };

    switch (m_page) {
    case pgChoose:
        showPage(chainOf(Kind()).first());
        break;
    case pgDown:
        // A single download has one page, so a valid address accepts at once.
        if (checkAddress(ui->UrlEdit, &CheckDownUrl))
            accept();
        break;
    case pgSite:
        if (checkAddress(ui->AddPrjUrl, &CheckSiteUrl))
            showPage(pgSite2);
        break;
    case pgSite2:
        // At least one of local copy, e-mail extraction or link extraction must be ticked.
        if (!ui->LocalCopy->isChecked() && !ui->ExtractEmails->isChecked() && !ui->ExtractLinks->isChecked())
            fail(Strings::NewErrorCopy, ui->LocalCopy);
        else
            showPage(pgSite3);
        break;
    case pgSite3:
        if (checkNameAndFolder(ui->AddPrjName, ui->AddPrjDirectory))
            showPage(pgSite4);
        break;
    case pgSite4:
        // Saving files leads on to the accept and refuse pages; otherwise the project file is
        // asked for with no preset, and the wizard accepts.
        if (ui->LocalCopy->isChecked())
            showPage(pgSite5);
        else if (askProjectFile(false))
            accept();
        break;
    case pgSite5:
        showPage(pgSite6);
        break;
    case pgFtp1:
        if (!checkAddress(ui->AddFtpUrl, &CheckFtpUrl))
            break;
        if (!ui->FtpLocalCopy->isChecked() && !ui->FtpListFiles->isChecked())
            fail(Strings::NewErrorList, ui->FtpLocalCopy);
        else
            showPage(pgFtp2);
        break;
    case pgFtp2:
        if (checkNameAndFolder(ui->AddFtpName, ui->AddFtpDirectory))
            showPage(pgFtp3);
        break;
    case pgFtp3:
        if (ui->FtpLocalCopy->isChecked())
            showPage(pgFtp4);
        else if (askProjectFile(false))
            accept();
        break;
    case pgFtp4:
        showPage(pgFtp5);
        break;
    case pgNntp:
        // A server and at least one chosen group are required.
        if (ui->NNTPServer->currentText().isEmpty())
            fail(Strings::NewNoServer, nullptr);
        else if (ui->GroupBox->topLevelItemCount() == 0)
            fail(Strings::NewNoGroup, nullptr);
        else
            showPage(pgNntp2);
        break;
    case pgNntp2:
        if (!checkNameAndFolder(ui->AddNntpName, ui->AddNntpDirectory))
            break;
        // At least one of binaries, e-mails or news links must be ticked.
        if (!ui->ExtractBinaries->isChecked() && !ui->CollectEmails->isChecked() && !ui->ExtractNewsLinks->isChecked())
            fail(Strings::NewErrorBinaries, ui->ExtractBinaries);
        else
            showPage(pgNntp3);
        break;
    case pgSite6:
    case pgFtp5:
    case pgNntp3:
        // Final pages ask for the project file with the name and folder preset; cancelling keeps
        // the wizard open.
        if (askProjectFile(true))
            accept();
        break;
    case PageCount:
        break;
    }
}

void TfoNewJob::PreviousButtonClick()
{
    if (m_page == pgChoose)
        return;
    const QList<TPage> chain = chainOf(Kind());
    const qsizetype at = chain.indexOf(m_page);
    // Index 0 is the chain's first page and -1 a page outside it; both return to the choice page.
    // Otherwise, for example pgSite3 (index 2), it steps back to pgSite2.
    if (at <= 0) {
        showPage(pgChoose);
        ui->TerminateButton->setEnabled(false);
    } else {
        showPage(chain.at(at - 1));
    }
}

void TfoNewJob::TerminateButtonClick()
{
    if (Kind() == jkDownload) {
        // Ends with the address as it stands; CreateJob reports an address
        // no plug-in takes.
        accept();
        return;
    }
    // Other kinds need a project file first; cancelling the box keeps the wizard open.
    if (askProjectFile(true))
        accept();
}

void TfoNewJob::Action1Execute()
{
    // Enter in the search field searches rather than advancing.
    if (ui->NNTPSearch->hasFocus())
        SearchGroups({ui->NNTPSearch->text()});
    else
        NextButtonClick();
}

void TfoNewJob::actHelpExecute()
{
    // Indexed by TPage with PageCount entries; the limits, accept and refuse pages of web and FTP
    // jobs share a topic.
    static const char *const scripts[PageCount] = {
        "New_Choose", "New_Down",     "New_Site",     "New_Site2", "New_Site3", "New_Limits",
        "New_Accepted", "New_Rejected", "New_Ftp1",   "New_Ftp2",  "New_Limits", "New_Accepted",
        "New_Rejected", "New_Nntp1",  "New_Nntp2",    "New_Limits",
    };
    if (Sucker)
        Sucker->ExecAgent(QString::fromLatin1(scripts[m_page]), this);
}

void TfoNewJob::showEvent(QShowEvent *event)
{
    TSForm::showEvent(event);
    for (QComboBox *box : {ui->PriorityBox, ui->AddPrjPriority, ui->AddFtpPriority, ui->AddNntpPriority})
        box->setCurrentIndex(2);
    raise();
    activateWindow();
}

void TfoNewJob::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Action1Execute();
        return;
    }
    TSForm::keyPressEvent(event);
}

void TfoNewJob::done(int result)
{
    // A list download still running reports to nobody from now on.
    CancelListDownload();
    // The cancel runs before the base done ends exec.
    TSForm::done(result);
}

// --- Group search ------------------------------------------------------------------

QString TfoNewJob::GroupAddress(const QTreeWidgetItem *row)
{
    // A null row gives an empty address.
    return row ? row->data(0, AddressRole).toString() : QString();
}

void TfoNewJob::SearchGroups(const QStringList &terms)
{
    // The old results are cleared even when the search cannot run.
    ui->SearchBox->clear();
    const bool anyTerm = std::any_of(terms.begin(), terms.end(), [](const QString &term) { return !term.isEmpty(); });
    const QString server = ui->NNTPServer->currentText();
    // A selected, non-empty server and at least one non-empty term are required, as well as a
    // Sucker.
    if (ui->NNTPServer->currentIndex() < 0 || server.isEmpty() || !anyTerm || !Sucker)
        return;

    const QString file = TSGroupLists::ListFile(server);
    if (file.isEmpty()) {
        // Without a list file, the user may start a download; this search does not wait for it and
        // simply ends.
        if (Sucker->Windows->ask(Strings::NewDownGroup))
            StartListDownload(TGroupListNotifier::Refresh);
        return;
    }

    QPointer<TfoNewJob> self(this);
    // shown separates a wizard closed during the search from one that was never visible.
    const bool shown = isVisible();
    QPointer<TfoProgress> progress = new TfoProgress(this);
    progress->setWindowTitle(Strings::SearchGroups);
    // Progress is kept in tenths of a percent: position 250 of size 1000 shows 250.
    progress->ProgressBar1()->setRange(0, 1000);
    progress->ShowAnimation();
    progress->show();
    QElapsedTimer sinceEvents;
    sinceEvents.start();

    const TSGroupLists::TSearchResult found = TSGroupLists::Search(
        file, terms, FilterLow->isChecked(), FilterHigh->isChecked(), [&](qint64 position, qint64 size) {
            if (progress && size > 0)
                progress->ProgressBar1()->setValue(int(position * 1000 / size));
            if (sinceEvents.elapsed() >= SearchEventsMs) {
                // Events are processed at most once per SearchEventsMs, so the window stays
                // responsive without slowing the scan on every step.
                QCoreApplication::processEvents();
                sinceEvents.restart();
            }
            // The user closed the wizard meanwhile: the search ends.
            return !self.isNull() && (!shown || self->isVisible());
        });
    // The wizard was deleted during the search, and with it its child progress window, so nothing
    // else may be touched.
    if (!self)
        return;
    delete progress.data();
    if (!found.Opened) {
        // The message names the file and the system's reason it could not be opened.
        Sucker->Windows->showMessage(file + QStringLiteral(": ") + Reasons::system(QFile(file).errorString()));
        return;
    }
    // A wizard closed during the search gets no rows.
    if (shown && !isVisible())
        return;
    // Repainting is held off while the rows are added in a batch.
    ui->SearchBox->setUpdatesEnabled(false);
    for (const GroupListEntry &group : found.Groups) {
        auto *row = new QTreeWidgetItem(ui->SearchBox, {group.Name, QString::number(group.Posts)});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // The post count is right-aligned, and the group's address on this server is stored in the
        // row for CreateJob.
        row->setData(0, AddressRole, TSGroupLists::GroupAddress(server, group.Name));
    }
    ui->SearchBox->setUpdatesEnabled(true);
    // The result was cut off, so the user is asked to refine the search.
    if (found.LimitReached)
        Sucker->Windows->showMessage(Strings::SearchRefine);
}

void TfoNewJob::SearchBoxClick()
{
    // Blocking signals stops the changes made below from queueing further calls through
    // itemChanged.
    QSignalBlocker blocker(ui->SearchBox);
    // Bottom-up, so taking a row out does not shift the rows still to be visited.
    for (int row = ui->SearchBox->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem *item = ui->SearchBox->topLevelItem(row);
        if (item->checkState(0) != Qt::Checked)
            continue;
        bool known = false;
        // A group already chosen, matched by name, is not added again, but its search row is still
        // removed.
        for (int chosen = 0; chosen < ui->GroupBox->topLevelItemCount() && !known; ++chosen)
            known = ui->GroupBox->topLevelItem(chosen)->text(0) == item->text(0);
        if (!known) {
            // The copy arrives ticked and keeps the stored address.
            auto *copy = new QTreeWidgetItem(ui->GroupBox, {item->text(0), item->text(1)});
            copy->setFlags(copy->flags() | Qt::ItemIsUserCheckable);
            copy->setCheckState(0, Qt::Checked);
            copy->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            copy->setData(0, AddressRole, item->data(0, AddressRole));
        }
        delete ui->SearchBox->takeTopLevelItem(row);
    }
}

// --- Group-list download ---------------------------------------------------------

void TfoNewJob::StartListDownload(TGroupListNotifier::TListAction action)
{
    const QString server = ui->NNTPServer->currentText();
    // With no server selected, the only response is a beep.
    if (ui->NNTPServer->currentIndex() < 0 || server.isEmpty()) {
        if (Sucker && Sucker->Windows)
            Sucker->Windows->beep();
        return;
    }
    // Server and action are handed to GroupLists, which CancelListDownload stops.
    GroupLists.StartDownload(server, action);
}

void TfoNewJob::CancelListDownload()
{
    GroupLists.CancelDownload();
}

// --- Creating the job --------------------------------------------------------------

void TfoNewJob::CreateJob()
{
    // Without a Sucker, an accepted wizard creates nothing.
    if (!Sucker)
        return;
    TSJobCreator creator;
    // The main window shows its projects view.
    creator.ShowProjects = [this] {
        // This has an effect only when the owner's window is the main window.
        if (QWidget *owner = parentWidget()) {
            if (auto *main = qobject_cast<TfoMain *>(owner->window()))
                main->Action(TActionId::actProjects)->trigger();
        }
    };
    // The creator calls this to apply the Limits widget's settings to the project it makes.
    const auto limits = [this](TSProject *project) { ui->Limits->Apply(project); };
    switch (Kind()) {
    case jkDownload: {
        TNewDownloadJob job;
        job.Url = ui->UrlEdit->text();
        job.FileName = ui->DestinationBox->text();
        // Index 0 is priority 1; the index 2 set in showEvent gives 3.
        job.Priority = quint8(ui->PriorityBox->currentIndex() + 1);
        job.Login = ui->AddLogin->text();
        job.Password = ui->AddPassword->text();
        job.Referer = ui->AddReferer->text();
        job.HttpProxy = ui->HttpProxy->currentText();
        job.FtpProxy = ui->FtpProxy->currentText();
        creator.CreateDownload(job);
        break;
    }
    case jkWeb: {
        TNewWebJob job;
        job.File = ProjectFile;
        job.Name = ui->AddPrjName->text();
        job.RandomProxy = ui->RandomProxy->isChecked();
        job.Confirm = ui->ConfirmLinks->isChecked();
        // Wait is set only when ticked, and otherwise keeps the job's default.
        if (ui->WaitCheck->isChecked())
            job.Wait = ui->WaitValue->value();
        job.Address = ui->AddPrjUrl->text();
        // An unticked level is passed as -1.
        job.Level = ui->LevelCheck->isChecked() ? ui->LevelValue->value() : -1;
        job.LevelIn = ui->LevelInCheck->isChecked() ? ui->LevelInValue->value() : -1;
        job.LevelOut = ui->LevelOutCheck->isChecked() ? ui->LevelOutValue->value() : -1;
        job.Mask = ui->AddPrjMask->text();
        job.Expert = ui->ExpertMode->isChecked();
        job.SaveFiles = ui->LocalCopy->isChecked();
        job.ExtractEmails = ui->ExtractEmails->isChecked();
        job.SavePath = ui->AddPrjDirectory->text();
        job.Priority = quint8(ui->AddPrjPriority->currentIndex() + 1);
        job.Username = ui->AddPrjLogin->text();
        job.Password = ui->AddPrjPassword->text();
        job.Proxy = ui->AddPrjProxy->currentText();
        job.ApplyLimits = limits;
        job.AcceptFormats = ui->Accept->Extensions();
        job.DenyFormats = ui->Refuse->Extensions();
        creator.CreateWeb(job);
        break;
    }
    case jkFtp: {
        TNewFtpJob job;
        job.File = ProjectFile;
        job.Name = ui->AddFtpName->text();
        job.Address = ui->AddFtpUrl->text();
        job.Level = ui->FtpLevelCheck->isChecked() ? ui->FtpLevelValue->value() : -1;
        job.SaveFiles = ui->FtpLocalCopy->isChecked();
        job.SavePath = ui->AddFtpDirectory->text();
        job.Priority = quint8(ui->AddFtpPriority->currentIndex() + 1);
        job.Username = ui->AddFtpLogin->text();
        job.Password = ui->AddFtpPassword->text();
        job.Proxy = ui->AddFtpProxy->currentText();
        job.ApplyLimits = limits;
        job.AcceptFormats = ui->FtpAccept->Extensions();
        job.DenyFormats = ui->FtpRefuse->Extensions();
        creator.CreateFtp(job);
        break;
    }
    case jkNews: {
        TNewNewsJob job;
        job.File = ProjectFile;
        job.Name = ui->AddNntpName->text();
        // Every row of GroupBox is added, in list order, whether or not it is still ticked; each
        // entry is the address stored in the row.
        for (int row = 0; row < ui->GroupBox->topLevelItemCount(); ++row)
            job.Groups.append(GroupAddress(ui->GroupBox->topLevelItem(row)));
        job.ExtractNewsLinks = ui->ExtractNewsLinks->isChecked();
        job.CollectEmails = ui->CollectEmails->isChecked();
        job.Binaries = ui->ExtractBinaries->isChecked();
        // Files are saved exactly when binaries are extracted.
        job.SaveFiles = ui->ExtractBinaries->isChecked();
        job.SavePath = ui->AddNntpDirectory->text();
        job.Cyclic = ui->Cyclic->isChecked();
        job.Priority = quint8(ui->AddNntpPriority->currentIndex() + 1);
        job.ApplyLimits = limits;
        creator.CreateNews(job);
        break;
    }
    case jkNone: break;
    }
}
