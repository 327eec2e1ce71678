#include "ui/forms/newjob.h"

#include "base/commatext.h"
#include "base/datecodec.h"
#include "base/grouplistsearch.h"
#include "base/programfolder.h"
#include "base/utils.h"
#include "base/xmldocument.h"
#include "contract/plugindownload.h"
#include "contract/shorttext.h"
#include "core/engine/pftp.h"
#include "core/engine/pnntp.h"
#include "core/engine/projects.h"
#include "core/engine/pweb.h"
#include "core/engine/startpoint.h"
#include "core/options.h"
#include "core/sivano.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/chooser.h"
#include "ui/forms/formcontrols.h"
#include "ui/forms/main.h"
#include "ui/forms/progress.h"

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
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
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

constexpr int AddressRole = Qt::UserRole + 1;

// Blanks and control characters off both ends.
QString trimmedText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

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
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return schemes.contains(scheme) && url.startsWith(scheme + QLatin1String("://"), Qt::CaseInsensitive);
}

QString shortText(const QString &text)
{
    return QString::fromUtf8(cutUtf8(text.toUtf8()));
}

QComboBox *priorityBox(const QString &name)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->addItems({QStringLiteral("Idle"), QStringLiteral("Below Normal"), QStringLiteral("Normal"),
                   QStringLiteral("Above Normal"), QStringLiteral("TopMost")});
    box->setCurrentIndex(2);
    return box;
}

QComboBox *comboBox(const QString &name)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    return box;
}

QLabel *note(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: palette(dark)"));
    return label;
}

QTreeWidget *reportView(const QString &name, const QStringList &columns)
{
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

// A folder field with its browse button.
QWidget *folderField(QLineEdit *edit, QWidget *owner)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    auto *browse = new QToolButton;
    browse->setObjectName(edit->objectName() + QStringLiteral("Browse"));
    browse->setText(QStringLiteral("..."));
    layout->addWidget(browse);
    QObject::connect(browse, &QToolButton::clicked, owner, [edit, owner] {
        const QString folder = Chooser::current().folder(owner, QString(), edit->text());
        if (!folder.isEmpty())
            edit->setText(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    });
    return row;
}

} // namespace

// --- List notifier -------------------------------------------------------------

TListNotifier::TListNotifier(TfoNewJob *wizard)
    : TGroupListNotifier(48)
    , Wizard(wizard)
{
}

TListNotifier::~TListNotifier()
{
    if (Wizard && Wizard->ListNotifier == this)
        Wizard->ListNotifier = nullptr;
}

void TListNotifier::ListFailed()
{
    if (Sucker && Sucker->Windows)
        Sucker->Windows->showMessage(Strings::NewErrorList2 + QStringLiteral("\r\n") + LinesText());
}

void TListNotifier::GroupsDownloaded(qint64 count)
{
    if (Sucker && Sucker->Windows)
        Sucker->Windows->showMessage(Strings::formatText(Strings::GroupDownloaded, {QString::number(count)}));
}

// --- Limits and extension choices -------------------------------------------------

TExtensionChoice::TExtensionChoice(const QString &prefix, const QStringList &captions, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(prefix);
    auto *layout = new QVBoxLayout(this);
    AnyButton = new QRadioButton(captions.value(0));
    AnyButton->setObjectName(prefix + QStringLiteral("Any"));
    AnyButton->setChecked(true);
    PredefinedButton = new QRadioButton(captions.value(1));
    PredefinedButton->setObjectName(prefix + QStringLiteral("Predefined"));
    List = reportView(prefix + QStringLiteral("List"), {QStringLiteral("Type"), QStringLiteral("Extensions")});
    List->header()->resizeSection(0, 120);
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
        return CommaText::split(ticked.join(QLatin1Char(',')).toUpper());
    }
    if (CustomButton->isChecked())
        return CommaText::split(CustomText->text().toUpper());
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
{
    setObjectName(QStringLiteral("foNewJob"));
    setWindowTitle(QStringLiteral("New job"));
    setModal(true);
    buildPages();

    QString opening = presetUrl;
    if (opening.isEmpty()) {
        if (const QClipboard *clipboard = QGuiApplication::clipboard())
            opening = clipboard->text();
    }
    UrlEdit->setText(NormalizeOpeningUrl(opening));
    const QString url = UrlEdit->text();
    AddPrjUrl->setText(startsWithAny(url, {"http://", "https://"}) ? url : QStringLiteral("http://"));
    AddFtpUrl->setText(startsWithAny(url, {"ftp://"}) ? url : QStringLiteral("ftp://"));

    fillProxies();
    fillServers();
    showPage(pgChoose);
    PreviousButton->setEnabled(false);
    TerminateButton->setEnabled(false);

    setFixedSize(sizeHint().expandedTo(QSize(600, 440)));
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TfoNewJob::~TfoNewJob()
{
    CancelListDownload();
}

bool TfoNewJob::Run(QWidget *owner, TJobKind kind, const QString &presetUrl)
{
    QPointer<TfoNewJob> wizard = new TfoNewJob(owner, presetUrl);
    if (kind != jkNone)
        wizard->QuickStart(kind);
    if (Sucker && Sucker->Windows)
        Sucker->Windows->bringApplicationToFront();
    const bool accepted = wizard->exec() == QDialog::Accepted && wizard;
    if (accepted)
        wizard->CreateJob();
    delete wizard.data();
    return accepted;
}

void TfoNewJob::QuickStart(TJobKind kind)
{
    switch (kind) {
    case jkDownload: ChooseDown->setChecked(true); break;
    case jkWeb: ChooseSite->setChecked(true); break;
    case jkFtp: ChooseFtp->setChecked(true); break;
    case jkNews: ChooseNntp->setChecked(true); break;
    case jkNone: return;
    }
    NextButtonClick();
}

// --- Building the pages ------------------------------------------------------------

QWidget *TfoNewJob::addPage(TPage page, const QString &name)
{
    auto *widget = new QWidget;
    widget->setObjectName(name);
    Pages->insertWidget(page, widget);
    return widget;
}

void TfoNewJob::buildPages()
{
    auto *layout = new QVBoxLayout(this);
    TitleLabel = new QLabel;
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont titleFont = TitleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    TitleLabel->setFont(titleFont);
    layout->addWidget(TitleLabel);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    Pages = new QStackedWidget;
    Pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(Pages, 1);

    // Choose
    {
        QWidget *page = addPage(pgChoose, QStringLiteral("Choose"));
        auto *grid = new QGridLayout(page);
        m_kinds = new QButtonGroup(this);
        const struct {
            QRadioButton **button;
            const char *name;
            const char *caption;
            const char *text;
        } kinds[] = {
            {&ChooseDown, "ChooseDown", "Add a &download by specifying an URL",
             "A single file, fetched from its address with your own options."},
            {&ChooseSite, "ChooseSite", "Grab a &website or part of it",
             "Pages of a site and the files they link to, level by level, with filters."},
            {&ChooseFtp, "ChooseFtp", "Grab an &FTP or part of it",
             "The folders of an FTP server and their files, down to the depth you choose."},
            {&ChooseNntp, "ChooseNntp", "Grab a &newsgroup or part of it",
             "The messages and binary posts of one or more news groups of a configured server."},
        };
        int row = 0;
        for (const auto &kind : kinds) {
            *kind.button = new QRadioButton(QString::fromLatin1(kind.caption));
            (*kind.button)->setObjectName(QString::fromLatin1(kind.name));
            m_kinds->addButton(*kind.button, row);
            grid->addWidget(*kind.button, row * 2, 0);
            grid->addWidget(note(QString::fromLatin1(kind.text)), row * 2 + 1, 0);
            ++row;
        }
        ChooseDown->setChecked(true);
        grid->setRowStretch(row * 2, 1);
    }

    // Down
    {
        QWidget *page = addPage(pgDown, QStringLiteral("Down"));
        auto *form = new QFormLayout(page);
        UrlEdit = lineEdit(QStringLiteral("UrlEdit"));
        auto *paste = new QPushButton(QStringLiteral("&Paste"));
        paste->setObjectName(QStringLiteral("PasteButton"));
        paste->setAutoDefault(false);
        connect(paste, &QPushButton::clicked, this, [this] { pasteInto(UrlEdit); });
        auto *urlRow = new QHBoxLayout;
        urlRow->addWidget(UrlEdit, 1);
        urlRow->addWidget(paste);
        form->addRow(QStringLiteral("URL:"), urlRow);
        PriorityBox = priorityBox(QStringLiteral("PriorityBox"));
        form->addRow(QStringLiteral("Priority:"), PriorityBox);
        HttpProxy = comboBox(QStringLiteral("HttpProxy"));
        form->addRow(QStringLiteral("HTTP proxy:"), HttpProxy);
        FtpProxy = comboBox(QStringLiteral("FtpProxy"));
        form->addRow(QStringLiteral("FTP proxy:"), FtpProxy);
        AddReferer = lineEdit(QStringLiteral("AddReferer"));
        form->addRow(QStringLiteral("Referer:"), AddReferer);
        AddLogin = lineEdit(QStringLiteral("AddLogin"));
        form->addRow(QStringLiteral("Login:"), AddLogin);
        AddPassword = lineEdit(QStringLiteral("AddPassword"), true);
        form->addRow(QStringLiteral("Password:"), AddPassword);
        DestinationBox = lineEdit(QStringLiteral("DestinationBox"));
        auto *destinationRow = new QHBoxLayout;
        destinationRow->addWidget(DestinationBox, 1);
        auto *browse = new QToolButton;
        browse->setObjectName(QStringLiteral("DestinationBrowse"));
        browse->setText(QStringLiteral("..."));
        connect(browse, &QToolButton::clicked, this, [this] {
            FileRequest request;
            const QFileInfo current(DestinationBox->text());
            request.Folder = current.path();
            request.FileName = current.fileName();
            const QString file = Chooser::current().saveFile(this, request);
            if (!file.isEmpty())
                DestinationBox->setText(file);
        });
        destinationRow->addWidget(browse);
        form->addRow(QStringLiteral("Destination:"), destinationRow);
        connect(UrlEdit, &QLineEdit::textChanged, this, [this](const QString &url) {
            // UrlEditChange
            const QString name = TSUtils::safePathComponent(TSUtils::UrlExtractFileName(url));
            DestinationBox->setText(name.isEmpty() ? QString() : TSUtils::safeChildPath(downloadFolder(), name));
        });
    }

    // Site
    {
        QWidget *page = addPage(pgSite, QStringLiteral("Site"));
        auto *grid = new QGridLayout(page);
        AddPrjUrl = lineEdit(QStringLiteral("AddPrjUrl"));
        auto *paste = new QPushButton(QStringLiteral("&Paste"));
        paste->setObjectName(QStringLiteral("PasteButton2"));
        paste->setAutoDefault(false);
        connect(paste, &QPushButton::clicked, this, [this] { pasteInto(AddPrjUrl); });
        grid->addWidget(new QLabel(QStringLiteral("URL:")), 0, 0);
        grid->addWidget(AddPrjUrl, 0, 1, 1, 2);
        grid->addWidget(paste, 0, 3);
        grid->addWidget(note(QStringLiteral("The address of the first page to fetch, for example "
                                            "http://www.example.com/index.html.")),
                        1, 0, 1, 4);
        LevelCheck = checkBox(QStringLiteral("LevelCheck"), QStringLiteral("Limit level (internal+external)"));
        LevelValue = spinBox(QStringLiteral("LevelValue"), 0, 500, 10);
        LevelInCheck = checkBox(QStringLiteral("LevelInCheck"), QStringLiteral("Limit internal level"));
        LevelInValue = spinBox(QStringLiteral("LevelInValue"), 0, 500, 5);
        LevelOutCheck = checkBox(QStringLiteral("LevelOutCheck"), QStringLiteral("Limit external level"), true);
        LevelOutValue = spinBox(QStringLiteral("LevelOutValue"), 0, 500, 0);
        int row = 2;
        for (auto [check, value] : {std::pair{LevelCheck, LevelValue}, std::pair{LevelInCheck, LevelInValue},
                                    std::pair{LevelOutCheck, LevelOutValue}}) {
            grid->addWidget(check, row, 0, 1, 2);
            grid->addWidget(value, row, 2);
            bindCheck(check, value);
            ++row;
        }
        grid->addWidget(note(QStringLiteral("Internal links stay on the start address's site, external links "
                                            "leave it. Each link followed adds one level.")),
                        row, 0, 1, 4);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(row + 1, 1);
        connect(AddPrjUrl, &QLineEdit::textChanged, this, [this](const QString &url) {
            // AddPrjUrlChange
            if (!startsWithAny(url, {"http://", "https://"}))
                return;
            const QString name = ProjectNameFromUrl(url);
            AddPrjName->setText(name);
            AddPrjDirectory->setText(folderFor(name));
        });
    }

    // Site2
    {
        QWidget *page = addPage(pgSite2, QStringLiteral("Site2"));
        auto *box = new QVBoxLayout(page);
        AddPrjMask = lineEdit(QStringLiteral("AddPrjMask"));
        ExpertMode = checkBox(QStringLiteral("ExpertMode"), QStringLiteral("Expert mode"));
        auto *maskRow = new QHBoxLayout;
        maskRow->addWidget(new QLabel(QStringLiteral("Mask:")));
        maskRow->addWidget(AddPrjMask, 1);
        maskRow->addWidget(ExpertMode);
        box->addLayout(maskRow);
        box->addWidget(note(QStringLiteral("Only addresses that match the mask are fetched; \"*\" stands for any "
                                           "text. In expert mode the mask is a regular expression. Leave it "
                                           "empty to fetch every address.")));
        LocalCopy = checkBox(QStringLiteral("LocalCopy"), QStringLiteral("Create a &local copy of website"), true);
        ExtractEmails = checkBox(QStringLiteral("ExtractEmails"), QStringLiteral("Extract e&mails from pages"));
        ExtractLinks = checkBox(QStringLiteral("ExtractLinks"), QStringLiteral("Extract li&nks from pages"));
        box->addSpacing(12);
        box->addWidget(LocalCopy);
        box->addWidget(ExtractEmails);
        box->addWidget(ExtractLinks);
        box->addStretch(1);
    }

    // Site3
    {
        QWidget *page = addPage(pgSite3, QStringLiteral("Site3"));
        auto *form = new QFormLayout(page);
        AddPrjName = lineEdit(QStringLiteral("AddPrjName"));
        form->addRow(QStringLiteral("Project name:"), AddPrjName);
        AddPrjDirectory = lineEdit(QStringLiteral("AddPrjDirectory"));
        form->addRow(QStringLiteral("Destination:"), folderField(AddPrjDirectory, this));
        AddPrjPriority = priorityBox(QStringLiteral("AddPrjPriority"));
        form->addRow(QStringLiteral("Priority:"), AddPrjPriority);
        AddPrjLogin = lineEdit(QStringLiteral("AddPrjLogin"));
        form->addRow(QStringLiteral("Login:"), AddPrjLogin);
        AddPrjPassword = lineEdit(QStringLiteral("AddPrjPassword"), true);
        form->addRow(QStringLiteral("Password:"), AddPrjPassword);
        AddPrjProxy = comboBox(QStringLiteral("AddPrjProxy"));
        form->addRow(QStringLiteral("Proxy:"), AddPrjProxy);
        ConfirmLinks = checkBox(QStringLiteral("ConfirmLinks"), QStringLiteral("Confirm every link captured"));
        form->addRow(ConfirmLinks);
        RandomProxy = checkBox(QStringLiteral("RandomProxy"), QStringLiteral("Use random proxy"));
        form->addRow(RandomProxy);
        WaitCheck = checkBox(QStringLiteral("WaitCheck"), QStringLiteral("Wait"));
        WaitValue = spinBox(QStringLiteral("WaitValue"), 1, 1000, 1);
        auto *waitRow = new QHBoxLayout;
        waitRow->addWidget(WaitCheck);
        waitRow->addWidget(WaitValue);
        auto *waitText = new QLabel(QStringLiteral("seconds between each download"));
        waitRow->addWidget(waitText, 1);
        bindCheck(WaitCheck, WaitValue);
        form->addRow(waitRow);
        connect(AddPrjName, &QLineEdit::textChanged, this,
                [this](const QString &name) { AddPrjDirectory->setText(folderFor(name)); });
    }

    // Site4, Ftp3 and Nntp3 share the limits
    Limits = new TJobLimits;
    for (auto [page, name] : {std::pair{pgSite4, "Site4"}, std::pair{pgFtp3, "Ftp3"}, std::pair{pgNntp3, "Nntp3"}})
        new QVBoxLayout(addPage(page, QString::fromLatin1(name)));
    // On one of its pages from the start, so the wizard owns it whichever
    // page was shown last; showPage moves it.
    Pages->widget(pgSite4)->layout()->addWidget(Limits);

    const QStringList acceptCaptions = {QStringLiteral("Accept &all extensions"),
                                        QStringLiteral("Accept &predefined extensions"),
                                        QStringLiteral("Accept &custom extensions")};
    const QStringList refuseCaptions = {QStringLiteral("Do n&ot refuse any specific extension"),
                                        QStringLiteral("Refuse &predefined extensions"),
                                        QStringLiteral("Refuse &custom extensions")};
    const auto choicePage = [this](TPage page, const char *name, TExtensionChoice *choice) {
        auto *box = new QVBoxLayout(addPage(page, QString::fromLatin1(name)));
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(choice);
        return choice;
    };
    SiteAccept = choicePage(pgSite5, "Site5", new TExtensionChoice(QStringLiteral("Accept"), acceptCaptions));
    SiteRefuse = choicePage(pgSite6, "Site6", new TExtensionChoice(QStringLiteral("Refuse"), refuseCaptions));

    // Ftp1
    {
        QWidget *page = addPage(pgFtp1, QStringLiteral("Ftp1"));
        auto *grid = new QGridLayout(page);
        AddFtpUrl = lineEdit(QStringLiteral("AddFtpUrl"));
        auto *paste = new QPushButton(QStringLiteral("&Paste"));
        paste->setObjectName(QStringLiteral("PasteButton3"));
        paste->setAutoDefault(false);
        connect(paste, &QPushButton::clicked, this, [this] { pasteInto(AddFtpUrl); });
        grid->addWidget(new QLabel(QStringLiteral("URL:")), 0, 0);
        grid->addWidget(AddFtpUrl, 0, 1, 1, 2);
        grid->addWidget(paste, 0, 3);
        FtpLevelCheck = checkBox(QStringLiteral("FtpLevelCheck"), QStringLiteral("Limit level"));
        FtpLevelValue = spinBox(QStringLiteral("FtpLevelValue"), 0, 500, 0);
        bindCheck(FtpLevelCheck, FtpLevelValue);
        grid->addWidget(FtpLevelCheck, 1, 0, 1, 2);
        grid->addWidget(FtpLevelValue, 1, 2);
        grid->addWidget(note(QStringLiteral("The level is the depth of folders walked below the start folder.")),
                        2, 0, 1, 4);
        FtpLocalCopy = checkBox(QStringLiteral("FtpLocalCopy"), QStringLiteral("Create a &local copy of server"),
                                true);
        FtpListFiles = checkBox(QStringLiteral("FtpListFiles"), QStringLiteral("Li&st files on the FTP"));
        grid->addWidget(FtpLocalCopy, 3, 0, 1, 4);
        grid->addWidget(FtpListFiles, 4, 0, 1, 4);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(5, 1);
        connect(AddFtpUrl, &QLineEdit::textChanged, this, [this](const QString &url) {
            // AddFtpUrlChange
            if (!startsWithAny(url, {"ftp://"}))
                return;
            const QString name = ProjectNameFromUrl(url);
            AddFtpName->setText(name);
            AddFtpDirectory->setText(folderFor(name));
        });
    }

    // Ftp2
    {
        QWidget *page = addPage(pgFtp2, QStringLiteral("Ftp2"));
        auto *form = new QFormLayout(page);
        AddFtpName = lineEdit(QStringLiteral("AddFtpName"));
        form->addRow(QStringLiteral("Project name:"), AddFtpName);
        AddFtpDirectory = lineEdit(QStringLiteral("AddFtpDirectory"));
        form->addRow(QStringLiteral("Destination:"), folderField(AddFtpDirectory, this));
        AddFtpPriority = priorityBox(QStringLiteral("AddFtpPriority"));
        form->addRow(QStringLiteral("Priority:"), AddFtpPriority);
        AddFtpProxy = comboBox(QStringLiteral("AddFtpProxy"));
        form->addRow(QStringLiteral("Proxy:"), AddFtpProxy);
        AddFtpLogin = lineEdit(QStringLiteral("AddFtpLogin"));
        form->addRow(QStringLiteral("Login:"), AddFtpLogin);
        AddFtpPassword = lineEdit(QStringLiteral("AddFtpPassword"), true);
        form->addRow(QStringLiteral("Password:"), AddFtpPassword);
        connect(AddFtpName, &QLineEdit::textChanged, this,
                [this](const QString &name) { AddFtpDirectory->setText(folderFor(name)); });
    }

    FtpAccept = choicePage(pgFtp4, "Ftp4", new TExtensionChoice(QStringLiteral("FtpAccept"), acceptCaptions));
    FtpRefuse = choicePage(pgFtp5, "Ftp5", new TExtensionChoice(QStringLiteral("FtpRefuse"), refuseCaptions));

    // Nntp
    {
        QWidget *page = addPage(pgNntp, QStringLiteral("Nntp"));
        auto *grid = new QGridLayout(page);
        NNTPServer = comboBox(QStringLiteral("NNTPServer"));
        ActionButton = new QToolButton;
        ActionButton->setObjectName(QStringLiteral("ActionButton"));
        ActionButton->setText(QStringLiteral("&Actions..."));
        ActionButton->setPopupMode(QToolButton::InstantPopup);
        auto *actions = new QMenu(ActionButton);
        actions->setObjectName(QStringLiteral("ActionMenu"));
        RefreshList1 = actions->addAction(QStringLiteral("Refresh List..."));
        RefreshList1->setObjectName(QStringLiteral("RefreshList1"));
        connect(RefreshList1, &QAction::triggered, this, [this] { StartListDownload(TGroupListNotifier::Refresh); });
        Getnewgroups1 = actions->addAction(QStringLiteral("Get new groups..."));
        Getnewgroups1->setObjectName(QStringLiteral("Getnewgroups1"));
        connect(Getnewgroups1, &QAction::triggered, this, [this] { StartListDownload(TGroupListNotifier::Update); });
        ActionButton->setMenu(actions);

        NNTPSearch = lineEdit(QStringLiteral("NNTPSearch"));
        SearchButton = new QToolButton;
        SearchButton->setObjectName(QStringLiteral("SearchButton"));
        SearchButton->setText(QStringLiteral("&Search..."));
        SearchButton->setPopupMode(QToolButton::InstantPopup);
        auto *search = new QMenu(SearchButton);
        search->setObjectName(QStringLiteral("SearchMenu"));
        SearchWithin = search->addAction(QStringLiteral("Search within all groups"));
        SearchWithin->setObjectName(QStringLiteral("SearchWithin"));
        connect(SearchWithin, &QAction::triggered, this, [this] { SearchGroups({NNTPSearch->text()}); });
        QMenu *predefined = search->addMenu(QStringLiteral("Predefined Search"));
        predefined->setObjectName(QStringLiteral("PredefinedSearch"));
        const char *const captions[] = {"Adult Newsgroups", "Binaries Newsgroups", "Games Newsgroups",
                                        "Music Newsgroups", "Pictures Newsgroups"};
        const char *const names[] = {"AdultNewsgroups1", "binariesonly1", "GamesNewsgroups1", "MusicNewsgroups1",
                                     "PicturesNewsgroups1"};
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
        FilterLow->setCheckable(true);
        FilterHigh = filters->addAction(QStringLiteral("Filter high traffic groups (>10000 posts)"));
        FilterHigh->setObjectName(QStringLiteral("FilterHigh"));
        FilterHigh->setCheckable(true);
        SearchButton->setMenu(search);

        SearchBox = reportView(QStringLiteral("SearchBox"), {QStringLiteral("Name"), QStringLiteral("Count")});
        GroupBox = reportView(QStringLiteral("GroupBox"), {QStringLiteral("Name"), QStringLiteral("Count")});
        for (QTreeWidget *view : {SearchBox, GroupBox})
            view->header()->resizeSection(0, 200);
        grid->addWidget(new QLabel(QStringLiteral("Server:")), 0, 0);
        grid->addWidget(NNTPServer, 0, 1);
        grid->addWidget(ActionButton, 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("Search:")), 1, 0);
        grid->addWidget(NNTPSearch, 1, 1);
        grid->addWidget(SearchButton, 1, 2);
        auto *lists = new QHBoxLayout;
        auto *found = new QVBoxLayout;
        found->addWidget(new QLabel(QStringLiteral("Tick the groups to take:")));
        found->addWidget(SearchBox, 1);
        auto *chosen = new QVBoxLayout;
        chosen->addWidget(new QLabel(QStringLiteral("Selected groups:")));
        chosen->addWidget(GroupBox, 1);
        lists->addLayout(found, 1);
        lists->addLayout(chosen, 1);
        grid->addLayout(lists, 2, 0, 1, 3);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(2, 1);
        // A tick moves the row once the view is done with the click.
        const auto moveLater = [this] {
            QMetaObject::invokeMethod(this, [this] { SearchBoxClick(); }, Qt::QueuedConnection);
        };
        connect(SearchBox, &QTreeWidget::itemClicked, this, moveLater);
        connect(SearchBox, &QTreeWidget::itemDoubleClicked, this, moveLater);
        connect(SearchBox, &QTreeWidget::itemChanged, this, moveLater);
        connect(NNTPSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
            // NNTPSearchChange
            if (!text.isEmpty())
                AddNntpName->setText(TSUtils::safePathComponent(text));
        });
    }

    // Nntp2
    {
        QWidget *page = addPage(pgNntp2, QStringLiteral("Nntp2"));
        auto *form = new QFormLayout(page);
        AddNntpName = lineEdit(QStringLiteral("AddNntpName"));
        form->addRow(QStringLiteral("Project name:"), AddNntpName);
        AddNntpDirectory = lineEdit(QStringLiteral("AddNntpDirectory"));
        form->addRow(QStringLiteral("Destination:"), folderField(AddNntpDirectory, this));
        AddNntpPriority = priorityBox(QStringLiteral("AddNntpPriority"));
        form->addRow(QStringLiteral("Priority:"), AddNntpPriority);
        ExtractBinaries = checkBox(QStringLiteral("ExtractBinaries"), QStringLiteral("Extract &Binaries"), true);
        CollectEmails = checkBox(QStringLiteral("CollectEmails"), QStringLiteral("Collect &Emails"));
        ExtractNewsLinks = checkBox(QStringLiteral("ExtractNewsLinks"), QStringLiteral("Extract &Links"));
        Cyclic = checkBox(QStringLiteral("Cyclic"), QStringLiteral("Start over when finished"));
        for (QCheckBox *box : {ExtractBinaries, CollectEmails, ExtractNewsLinks, Cyclic})
            form->addRow(box);
        connect(AddNntpName, &QLineEdit::textChanged, this,
                [this](const QString &name) { AddNntpDirectory->setText(folderFor(name)); });
    }

    // Buttons
    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char *name, const char *caption) {
        auto *push = new QPushButton(QString::fromLatin1(caption));
        push->setObjectName(QString::fromLatin1(name));
        // Enter is the wizard's own key (Action1Execute), never a default button's.
        push->setAutoDefault(false);
        buttons->addWidget(push);
        return push;
    };
    buttons->addStretch(1);
    PreviousButton = button("PreviousButton", "&Previous");
    NextButton = button("NextButton", "&Next");
    CancelButton = button("CancelButton", "&Cancel");
    TerminateButton = button("TerminateButton", "&Terminate");
    layout->addLayout(buttons);
    connect(PreviousButton, &QPushButton::clicked, this, &TfoNewJob::PreviousButtonClick);
    connect(NextButton, &QPushButton::clicked, this, &TfoNewJob::NextButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(TerminateButton, &QPushButton::clicked, this, &TfoNewJob::TerminateButtonClick);

    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("actHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(help);
    connect(help, &QAction::triggered, this, &TfoNewJob::actHelpExecute);
}

void TfoNewJob::fillProxies()
{
    const XmlElement *proxies = Sucker && Sucker->Options ? Sucker->Options->FindSection(QStringLiteral("Proxies"))
                                                          : nullptr;
    if (!proxies)
        return;
    const auto fill = [proxies](const QString &kind, QComboBox *first, QComboBox *second) {
        const XmlElement *list = proxies->child(kind);
        if (!list)
            return;
        // Projects and "Current" name a proxy by its "Name".
        QStringList names{QString()};
        for (const XmlElement *proxy : list->children())
            names.append(proxy->attribute(QStringLiteral("Name")));
        const int current = int(names.indexOf(list->attribute(QStringLiteral("Current"))));
        for (QComboBox *box : {first, second}) {
            box->addItems(names);
            box->setCurrentIndex(current);
        }
    };
    fill(QStringLiteral("Http"), HttpProxy, AddPrjProxy);
    fill(QStringLiteral("Ftp"), FtpProxy, AddFtpProxy);
}

void TfoNewJob::fillServers()
{
    const XmlElement *hosts = Sucker && Sucker->Options ? Sucker->Options->FindSection(QStringLiteral("NntpHosts"))
                                                        : nullptr;
    if (!hosts)
        return;
    for (const XmlElement *host : hosts->children())
        NNTPServer->addItem(host->attribute(QStringLiteral("Name")));
    if (NNTPServer->count() > 0)
        NNTPServer->setCurrentIndex(0);
}

// --- Addresses and names ---------------------------------------------------------

QString TfoNewJob::NormalizeOpeningUrl(const QString &text)
{
    const QString url = trimmedText(text);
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
    url = trimmedText(url);
    if (startsWithAny(url, {"www."}))
        url.prepend(QStringLiteral("http://"));
    else if (startsWithAny(url, {"ftp."}))
        url.prepend(QStringLiteral("ftp://"));
    return url.size() >= 10
           && wellFormed(url, {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp")});
}

bool TfoNewJob::CheckSiteUrl(QString &url)
{
    url = trimmedText(url);
    if (startsWithAny(url, {"www."}))
        url.prepend(QStringLiteral("http://"));
    return url.size() >= 8 && wellFormed(url, {QStringLiteral("http"), QStringLiteral("https")});
}

bool TfoNewJob::CheckFtpUrl(QString &url)
{
    url = trimmedText(url);
    if (url.size() < 8 || !wellFormed(url, {QStringLiteral("ftp")}) || !QUrl(url).host().contains(QLatin1Char('.')))
        return false;
    if (!url.endsWith(QLatin1Char('/')))
        url.append(QLatin1Char('/'));
    return true;
}

namespace {

// The name for an authority ("login@host:port") whose host is an IP address:
// the address without login and port; a v6 address loses its brackets and
// its colons become "_" so that it stays a plain folder name. Empty for a
// host name.
QString ipAddressName(const QString &authority)
{
    QString host = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    QHostAddress address;
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return QString();
        host = host.mid(1, close - 1);
        if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv6Protocol)
            return QString();
        return host.replace(QLatin1Char(':'), QLatin1Char('_'));
    }
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        host.truncate(colon);
    if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return QString();
    return host;
}

} // namespace

QString TfoNewJob::ProjectNameFromUrl(const QString &url)
{
    QString name = url;
    const auto removeFirst = [&name](QLatin1StringView prefix) {
        const qsizetype at = name.indexOf(prefix, 0, Qt::CaseInsensitive);
        if (at >= 0)
            name.remove(at, prefix.size());
        return at >= 0;
    };
    // "https://" stands where "http://" is looked for.
    if (!removeFirst(QLatin1StringView("https://")))
        removeFirst(QLatin1StringView("http://"));
    removeFirst(QLatin1StringView("www."));
    removeFirst(QLatin1StringView("ftp://"));
    removeFirst(QLatin1StringView("ftp."));
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        name.truncate(slash);
    // A login in the address ("user:password@") is no part of the name: it
    // would be shown and become a folder name on disk.
    const qsizetype at = name.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        name.remove(0, at + 1);
        removeFirst(QLatin1StringView("www."));
        removeFirst(QLatin1StringView("ftp."));
    }
    // An IP address has no domain ending to drop.
    const QString address = ipAddressName(name);
    if (!address.isEmpty())
        return TSUtils::safePathComponent(address);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return TSUtils::safePathComponent(name);
}

QString TfoNewJob::downloadFolder() const
{
    return Sucker && Sucker->Options ? Sucker->Options->GetDir(optDownloadDir) : QString();
}

QString TfoNewJob::folderFor(const QString &name) const
{
    // A name from an address or a search must stay one folder inside the
    // download folder.
    const QString folder = TSUtils::safeChildPath(downloadFolder(), name);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/');
}

void TfoNewJob::pasteInto(QLineEdit *edit)
{
    edit->clear();
    if (const QClipboard *clipboard = QGuiApplication::clipboard())
        edit->setText(clipboard->text());
}

void TfoNewJob::FillExtensionLists(QTreeWidget *list)
{
    list->clear();
    for (const Strings::ExtensionGroup &group : Strings::extensionGroups()) {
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
    return id < 0 ? jkDownload : TJobKind(id);
}

namespace {

QList<TfoNewJob::TPage> chainOf(TfoNewJob::TJobKind kind)
{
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
    static const QString *const titles[TfoNewJob::PageCount] = {
        &NewChoose, &NewUrl,  &NewSite,  &NewSite2, &NewSite3, &NewSite4, &NewSite5, &NewSite6,
        &NewFtp,    &NewFtp2, &NewFtp3,  &NewFtp4,  &NewFtp5,  &NewNntp,  &NewNntp2, &NewNntp3,
    };
    return titles[page];
}

} // namespace

void TfoNewJob::showPage(TPage page)
{
    m_page = page;
    if (page == pgSite4 || page == pgFtp3 || page == pgNntp3) {
        QWidget *holder = Pages->widget(page);
        holder->layout()->addWidget(Limits);
    }
    Pages->setCurrentIndex(page);
    TitleLabel->setText(*pageTitle(page));
    const bool last = page == pgDown || page == pgSite6 || page == pgFtp5 || page == pgNntp3
                      || (page == pgSite4 && !LocalCopy->isChecked())
                      || (page == pgFtp3 && !FtpLocalCopy->isChecked());
    NextButton->setText(Strings::NewNext);
    NextButton->setEnabled(!last);
    PreviousButton->setEnabled(page != pgChoose);
    // The page's first field takes the keys.
    QWidget *first = page == pgDown    ? static_cast<QWidget *>(UrlEdit)
                     : page == pgSite  ? AddPrjUrl
                     : page == pgSite3 ? AddPrjName
                     : page == pgFtp1  ? AddFtpUrl
                     : page == pgFtp2  ? AddFtpName
                     : page == pgNntp  ? NNTPSearch
                     : page == pgNntp2 ? AddNntpName
                                       : nullptr;
    if (first)
        first->setFocus();
    else if (QWidget *current = Pages->currentWidget())
        current->setFocus();
}

void TfoNewJob::fail(const QString &message, QWidget *focus)
{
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
    case jkFtp: return AddFtpName->text();
    case jkNews: return AddNntpName->text();
    default: return AddPrjName->text();
    }
}

QString TfoNewJob::kindFolder() const
{
    switch (Kind()) {
    case jkFtp: return AddFtpDirectory->text();
    case jkNews: return AddNntpDirectory->text();
    default: return AddPrjDirectory->text();
    }
}

bool TfoNewJob::askProjectFile(bool preset)
{
    FileRequest request;
    request.Filters = {QStringLiteral("Sivano Project (*.spf)"), QStringLiteral("All Files (*)")};
    request.DefaultSuffix = QStringLiteral("spf");
    if (preset) {
        request.Folder = kindFolder();
        request.FileName = ProjectFile.isEmpty() ? kindName() + QStringLiteral(".spf") : QFileInfo(ProjectFile).fileName();
        // The project's folder is where its file goes; it is made now so the
        // box opens there.
        if (!request.Folder.isEmpty())
            QDir().mkpath(request.Folder);
    }
    const QString file = Chooser::current().saveFile(this, request);
    if (file.isEmpty())
        return false;
    ProjectFile = file;
    return true;
}

void TfoNewJob::NextButtonClick()
{
    TerminateButton->setEnabled(true);
    const auto checkServed = [this](QLineEdit *edit) {
        if (Sucker && Sucker->IsSupportedUrl(edit->text()))
            return true;
        fail(Strings::formatText(Strings::NewNoPlugin, {edit->text()}), edit);
        return false;
    };
    const auto checkAddress = [&](QLineEdit *edit, bool (*check)(QString &)) {
        QString url = edit->text();
        const bool valid = check(url);
        if (url != edit->text())
            edit->setText(url);
        if (!valid) {
            fail(Strings::NewErrorUrl, edit);
            return false;
        }
        return checkServed(edit);
    };
    const auto checkNameAndFolder = [this](QLineEdit *name, QLineEdit *folder) {
        if (name->text().isEmpty()) {
            fail(Strings::NewErrorPrj, name);
            return false;
        }
        if (folder->text().isEmpty()) {
            fail(Strings::NewErrorDir, folder);
            return false;
        }
        return true;
    };

    switch (m_page) {
    case pgChoose:
        showPage(chainOf(Kind()).first());
        break;
    case pgDown:
        if (checkAddress(UrlEdit, &CheckDownUrl))
            accept();
        break;
    case pgSite:
        if (checkAddress(AddPrjUrl, &CheckSiteUrl))
            showPage(pgSite2);
        break;
    case pgSite2:
        if (!LocalCopy->isChecked() && !ExtractEmails->isChecked() && !ExtractLinks->isChecked())
            fail(Strings::NewErrorCopy, LocalCopy);
        else
            showPage(pgSite3);
        break;
    case pgSite3:
        if (checkNameAndFolder(AddPrjName, AddPrjDirectory))
            showPage(pgSite4);
        break;
    case pgSite4:
        if (LocalCopy->isChecked())
            showPage(pgSite5);
        else if (askProjectFile(false))
            accept();
        break;
    case pgSite5:
        showPage(pgSite6);
        break;
    case pgFtp1:
        if (!checkAddress(AddFtpUrl, &CheckFtpUrl))
            break;
        if (!FtpLocalCopy->isChecked() && !FtpListFiles->isChecked())
            fail(Strings::NewErrorList, FtpLocalCopy);
        else
            showPage(pgFtp2);
        break;
    case pgFtp2:
        if (checkNameAndFolder(AddFtpName, AddFtpDirectory))
            showPage(pgFtp3);
        break;
    case pgFtp3:
        if (FtpLocalCopy->isChecked())
            showPage(pgFtp4);
        else if (askProjectFile(false))
            accept();
        break;
    case pgFtp4:
        showPage(pgFtp5);
        break;
    case pgNntp:
        if (NNTPServer->currentText().isEmpty())
            fail(Strings::NewNoServer, nullptr);
        else if (GroupBox->topLevelItemCount() == 0)
            fail(Strings::NewNoGroup, nullptr);
        else
            showPage(pgNntp2);
        break;
    case pgNntp2:
        if (!checkNameAndFolder(AddNntpName, AddNntpDirectory))
            break;
        if (!ExtractBinaries->isChecked() && !CollectEmails->isChecked() && !ExtractNewsLinks->isChecked())
            fail(Strings::NewErrorBinaries, ExtractBinaries);
        else
            showPage(pgNntp3);
        break;
    case pgSite6:
    case pgFtp5:
    case pgNntp3:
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
    if (at <= 0) {
        showPage(pgChoose);
        TerminateButton->setEnabled(false);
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
    if (askProjectFile(true))
        accept();
}

void TfoNewJob::Action1Execute()
{
    if (NNTPSearch->hasFocus())
        SearchGroups({NNTPSearch->text()});
    else
        NextButtonClick();
}

void TfoNewJob::actHelpExecute()
{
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
    for (QComboBox *box : {PriorityBox, AddPrjPriority, AddFtpPriority, AddNntpPriority})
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
    TSForm::done(result);
}

// --- Group search ------------------------------------------------------------------

QString TfoNewJob::GroupAddress(const QTreeWidgetItem *row)
{
    return row ? row->data(0, AddressRole).toString() : QString();
}

void TfoNewJob::SearchGroups(const QStringList &terms)
{
    SearchBox->clear();
    QStringList lower;
    for (const QString &term : terms) {
        if (!term.isEmpty())
            lower.append(term.toLower());
    }
    const QString server = NNTPServer->currentText();
    if (NNTPServer->currentIndex() < 0 || server.isEmpty() || lower.isEmpty() || !Sucker)
        return;

    const XmlElement *hosts = Sucker->Options->FindSection(QStringLiteral("NntpHosts"));
    const QString configured = hosts ? GroupListSearch::hostFile(*hosts, server) : QString();
    const QString programFolder = ProgramFolder::path();
    const QString file = GroupListSearch::locateFile(
        configured, {programFolder, TSUtils::GetSpoolDir(Sucker->Options->GetStr(optNntpSpool), programFolder)});
    if (file.isEmpty()) {
        if (Sucker->Windows->ask(Strings::NewDownGroup))
            StartListDownload(TGroupListNotifier::Refresh);
        return;
    }

    QPointer<TfoNewJob> self(this);
    const bool shown = isVisible();
    QPointer<TfoProgress> progress = new TfoProgress(this);
    progress->setWindowTitle(Strings::SearchGroups);
    progress->ProgressBar1()->setRange(0, 1000);
    progress->ShowAnimation();
    progress->show();
    QElapsedTimer sinceEvents;
    sinceEvents.start();

    GroupListSearch search;
    search.FilterLowTraffic = FilterLow->isChecked();
    search.FilterHighTraffic = FilterHigh->isChecked();
    search.Matches = [&lower](const QString &name) {
        for (const QString &term : lower) {
            if (name.contains(term))
                return true;
        }
        return false;
    };
    search.Progress = [&](qint64 position, qint64 size) {
        if (progress && size > 0)
            progress->ProgressBar1()->setValue(int(position * 1000 / size));
        if (sinceEvents.elapsed() >= SearchEventsMs) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        // The user closed the wizard meanwhile: the search ends.
        return !self.isNull() && (!shown || self->isVisible());
    };
    const bool opened = search.runFile(file);
    if (!self)
        return;
    delete progress.data();
    if (!opened) {
        Sucker->Windows->showMessage(file + QStringLiteral(": ") + QFile(file).errorString());
        return;
    }
    if (shown && !isVisible())
        return;
    SearchBox->setUpdatesEnabled(false);
    for (const GroupListEntry &group : std::as_const(search.Groups)) {
        auto *row = new QTreeWidgetItem(SearchBox, {group.Name, QString::number(group.Posts)});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        row->setData(0, AddressRole, QStringLiteral("news://") + server + QLatin1Char('/') + group.Name);
    }
    SearchBox->setUpdatesEnabled(true);
    if (search.LimitReached())
        Sucker->Windows->showMessage(Strings::SearchRefine);
}

void TfoNewJob::SearchBoxClick()
{
    QSignalBlocker blocker(SearchBox);
    for (int row = SearchBox->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem *item = SearchBox->topLevelItem(row);
        if (item->checkState(0) != Qt::Checked)
            continue;
        bool known = false;
        for (int chosen = 0; chosen < GroupBox->topLevelItemCount() && !known; ++chosen)
            known = GroupBox->topLevelItem(chosen)->text(0) == item->text(0);
        if (!known) {
            auto *copy = new QTreeWidgetItem(GroupBox, {item->text(0), item->text(1)});
            copy->setFlags(copy->flags() | Qt::ItemIsUserCheckable);
            copy->setCheckState(0, Qt::Checked);
            copy->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            copy->setData(0, AddressRole, item->data(0, AddressRole));
        }
        delete SearchBox->takeTopLevelItem(row);
    }
}

// --- Group-list download ---------------------------------------------------------

void TfoNewJob::StartListDownload(TGroupListNotifier::TListAction action)
{
    const QString server = NNTPServer->currentText();
    if (NNTPServer->currentIndex() < 0 || server.isEmpty()) {
        if (Sucker && Sucker->Windows)
            Sucker->Windows->beep();
        return;
    }
    CancelListDownload();
    auto *notifier = new TListNotifier(this);
    ListNotifier = notifier;
    // Start frees the notifier when no download results.
    if (!TGroupListNotifier::Start(SivanoCore, server, action, notifier))
        ListNotifier = nullptr;
}

void TfoNewJob::CancelListDownload()
{
    TListNotifier *notifier = ListNotifier;
    ListNotifier = nullptr;
    if (!notifier)
        return;
    notifier->Wizard = nullptr;
    notifier->StopDownload();
}

// --- Creating the job --------------------------------------------------------------

void TfoNewJob::CreateJob()
{
    if (!Sucker)
        return;
    switch (Kind()) {
    case jkDownload: createDownload(); break;
    case jkWeb: createWeb(); break;
    case jkFtp: createFtp(); break;
    case jkNews: createNews(); break;
    case jkNone: break;
    }
}

void TfoNewJob::createDownload()
{
    const QString url = UrlEdit->text();
    TPluginDownload *download = Sucker->AddDownload(url, QString(), nullptr, {}, nullptr);
    if (!download) {
        Sucker->Windows->showMessage(Strings::formatText(Strings::NewNoPlugin, {url}));
        return;
    }
    download->SetFileName(shortText(DestinationBox->text()));
    download->Priority = quint8(PriorityBox->currentIndex() + 1);
    download->SetUser(AddLogin->text());
    download->SetPassword(AddPassword->text());
    if (download->Kind == dkHttp) {
        download->SetValue(QStringLiteral("referer"), AddReferer->text());
        download->SetValue(QStringLiteral("proxy"), HttpProxy->currentText());
    } else if (download->Kind == dkFtp) {
        download->SetValue(QStringLiteral("proxy"), FtpProxy->currentText());
    }
    Sucker->StartDownloads();
}

void TfoNewJob::createWeb()
{
    auto *project = static_cast<TPWeb *>(Sucker->Projects->AddWeb());
    project->File = ProjectFile;
    project->Name = AddPrjName->text();
    project->RandomProxy = RandomProxy->isChecked();
    project->Confirm = ConfirmLinks->isChecked();
    if (WaitCheck->isChecked())
        project->Wait = WaitValue->value();
    TWStartPoint *start = project->StartPoints->AddWeb();
    start->Address = AddPrjUrl->text();
    start->Level = LevelCheck->isChecked() ? LevelValue->value() : -1;
    start->LevelIn = LevelInCheck->isChecked() ? LevelInValue->value() : -1;
    start->LevelOut = LevelOutCheck->isChecked() ? LevelOutValue->value() : -1;
    start->Mask = AddPrjMask->text();
    start->Expert = ExpertMode->isChecked();
    start->Status = 1;
    // The links handler is always there: "extract links" only counts for
    // the page's check.
    project->AddLinksHandler();
    project->SaveFiles = LocalCopy->isChecked();
    if (ExtractEmails->isChecked())
        project->AddEmailHandler();
    project->SavePath = AddPrjDirectory->text();
    project->SetPriority(quint8(AddPrjPriority->currentIndex() + 1));
    project->Username = AddPrjLogin->text();
    project->Password = AddPrjPassword->text();
    project->Proxy = AddPrjProxy->currentText();
    Limits->Apply(project);
    project->AcceptFormats = SiteAccept->Extensions();
    project->DenyFormats = SiteRefuse->Extensions();
    saveAndStart(project);
}

void TfoNewJob::createFtp()
{
    auto *project = static_cast<TPFtp *>(Sucker->Projects->AddFtp());
    project->File = ProjectFile;
    project->Name = AddFtpName->text();
    TFStartPoint *start = project->StartPoints->AddFtp();
    start->Address = AddFtpUrl->text();
    start->Level = FtpLevelCheck->isChecked() ? FtpLevelValue->value() : -1;
    start->Status = 1;
    // The file list is always collected; "list files" only counts for the
    // page's check.
    project->AddLinksHandler();
    project->AddFilesHandler();
    project->SaveFiles = FtpLocalCopy->isChecked();
    project->SavePath = AddFtpDirectory->text();
    project->SetPriority(quint8(AddFtpPriority->currentIndex() + 1));
    project->Username = AddFtpLogin->text();
    project->Password = AddFtpPassword->text();
    project->Proxy = AddFtpProxy->currentText();
    Limits->Apply(project);
    project->AcceptFormats = FtpAccept->Extensions();
    project->DenyFormats = FtpRefuse->Extensions();
    saveAndStart(project);
}

void TfoNewJob::createNews()
{
    auto *project = static_cast<TPNntp *>(Sucker->Projects->AddNntp());
    project->File = ProjectFile;
    project->Name = AddNntpName->text();
    // Every chosen group counts, ticked or not.
    for (int row = 0; row < GroupBox->topLevelItemCount(); ++row) {
        TNStartPoint *start = project->StartPoints->AddNntp();
        start->Address = GroupAddress(GroupBox->topLevelItem(row));
        start->Status = 1;
    }
    if (ExtractNewsLinks->isChecked())
        project->AddNewsLinksHandler();
    if (CollectEmails->isChecked())
        project->AddEmailHandler();
    project->Binaries = ExtractBinaries->isChecked();
    project->SaveFiles = ExtractBinaries->isChecked();
    project->SavePath = AddNntpDirectory->text();
    project->Cyclic = Cyclic->isChecked();
    project->SetPriority(quint8(AddNntpPriority->currentIndex() + 1));
    Limits->Apply(project);
    saveAndStart(project);
}

bool TfoNewJob::saveAndStart(TSProject *project)
{
    Sucker->DoProjectAdded(project);
    project->SetStatus(psWaiting);
    QString error;
    const bool saved = project->SaveToFile(QString(), &error);
    if (!saved)
        Sucker->Windows->showMessage(project->File + QStringLiteral(": ") + error);
    if (saved && project->TypeName() == QLatin1String("Nntp")) {
        // The news plug-in's list of fetched messages of an older project
        // of that file must not carry over.
        const QFileInfo file(project->File);
        QFile::remove(file.path() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".spl"));
    }
    // The main window shows its projects view.
    if (QWidget *owner = parentWidget()) {
        if (auto *main = qobject_cast<TfoMain *>(owner->window()))
            main->Action(TActionId::actProjects)->trigger();
    }
    Sucker->StartDownloads();
    return saved;
}
