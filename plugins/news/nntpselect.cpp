/*
 * A modal dialog for choosing a newsgroup. The constructor wires the search, filter, action and
 * help menus, then restores the stored size and column layout. LoadHosts fills the server list and
 * shows the static results of the last search again. Search streams the server's group-list file
 * through GroupListSearch, showing a progress window, and stores the matches in the static fields
 * that every instance shares. RefreshList starts a TListNotifier download whose reports arrive
 * through ListLine and ListEnded; AbortList detaches and stops it. done saves the layout through
 * the explorer plug-in's settings tree before the dialog closes.
 */
#include "nntpselect.h"

#include "listnotifier.h"
#include "pluginnntpexp.h"
#include "ui_nntpselect.h"

#include "plugins/explorer/explorerboxes.h"
#include "plugins/explorer/explorerplugin.h"
#include "plugins/explorer/explorertexts.h"
#include "plugins/explorer/layouts.h"
#include "plugins/explorer/progress.h"

#include "base/xmldocument.h"
#include "contract/sivanocore.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPointer>
#include <QTableWidget>

namespace NewsRover {

// The constructor loop indexes its captions and names arrays by the size of this list, so all
// three must keep the same length and order.
const QStringList TfoNntpSelect::PredefinedTexts = {
    QStringLiteral("erotica"), QStringLiteral("binaries"), QStringLiteral("games"),
    QStringLiteral("mp3"), QStringLiteral("pictures"),
};

// Static, so every dialog instance shares it: Search overwrites it, even when it then beeps, and
// LoadHosts uses it to pick the server.
QString TfoNntpSelect::LastHost;
// Search clears this before it validates anything, so a rejected search also empties what the next
// dialog shows.
QList<GroupListEntry> TfoNntpSelect::LastGroups;

namespace {

const QString SettingsElement = QStringLiteral("NntpSelect");

// Null while no explorer plug-in instance exists; restoreLayout and saveLayout then do nothing.
XmlElement *settingsRoot()
{
    TExplorerPlugin *plugin = TExplorerPlugin::Instance();
    return plugin ? plugin->Settings.root() : nullptr;
}

} // namespace

TfoNntpSelect::TfoNntpSelect(QWidget *owner)
    : QDialog(owner)
    , ui(std::make_unique<Ui::TfoNntpSelect>())
{
    ui->setupUi(this);
    // The public fields point at widgets that setupUi created as children of this dialog, so they
    // live exactly as long as it does.
    Hosts = ui->Hosts;
    Group = ui->Group;
    SearchButton = ui->SearchButton;
    ActionsButton = ui->ActionsButton;
    SearchBox = ui->SearchBox;
    Ok = ui->Ok;
    Cancel = ui->Cancel;
    ListStatus = ui->ListStatus;
    ListProgress = ui->ListProgress;
    SearchBox->horizontalHeader()->setSectionsMovable(true);
    // The widths apply to column 0 (group name) and column 1 (post count); a stored Columns text
    // read by restoreLayout replaces them.
    SearchBox->horizontalHeader()->resizeSection(0, 230);
    SearchBox->horizontalHeader()->resizeSection(1, 70);
    // Each row is the font height plus 6 pixels.
    SearchBox->verticalHeader()->setDefaultSectionSize(SearchBox->fontMetrics().height() + 6);

    auto *searchMenu = new QMenu(SearchButton);
    searchMenu->setObjectName(QStringLiteral("SearchMenu"));
    actSearch = searchMenu->addAction(QStringLiteral("Search in groups"));
    actSearch->setObjectName(QStringLiteral("actSearch"));
    connect(actSearch, &QAction::triggered, this, guard([this] { Search(); }));
    QMenu *predefined = searchMenu->addMenu(QStringLiteral("Predefined Search"));
    predefined->setObjectName(QStringLiteral("mnuPredefined"));
    static const char *const captions[] = {"Adult Newsgroups", "Binaries Newsgroups", "Games Newsgroups",
                                           "Music Newsgroups", "Pictures Newsgroups"};
    static const char *const names[] = {"actAdult", "actBinaries", "actGames", "actMusic", "actPictures"};
    for (int i = 0; i < PredefinedTexts.size(); ++i) {
        QAction *action = predefined->addAction(QString::fromLatin1(captions[i]));
        action->setObjectName(QString::fromLatin1(names[i]));
        const QString text = PredefinedTexts.at(i);
        // text is captured by value, so each action keeps its own string after the loop ends.
        connect(action, &QAction::triggered, this, guard([this, text] {
                    Group->setText(text);
                    Search();
                }));
        PredefinedSearches.append(action);
    }
    QMenu *filters = searchMenu->addMenu(QStringLiteral("Filters"));
    filters->setObjectName(QStringLiteral("mnuFilters"));
    // The two filter actions only hold a checked state; Search reads them into the GroupListSearch
    // flags, and toggling one does not rerun a search.
    actFilterLow = filters->addAction(QStringLiteral("Filter low traffic groups (<200 posts)"));
    actFilterLow->setObjectName(QStringLiteral("actFilterLow"));
    actFilterLow->setCheckable(true);
    actFilterHigh = filters->addAction(QStringLiteral("Filter high traffic groups (>10000 posts)"));
    actFilterHigh->setObjectName(QStringLiteral("actFilterHigh"));
    actFilterHigh->setCheckable(true);
    SearchButton->setMenu(searchMenu);

    auto *actionsMenu = new QMenu(ActionsButton);
    actionsMenu->setObjectName(QStringLiteral("ActionsMenu"));
    actRefreshList = actionsMenu->addAction(QStringLiteral("Refresh List"));
    actRefreshList->setObjectName(QStringLiteral("actRefreshList"));
    connect(actRefreshList, &QAction::triggered, this, guard([this] { RefreshList(TGroupListNotifier::Refresh); }));
    actGetNewGroups = actionsMenu->addAction(QStringLiteral("Get new groups"));
    actGetNewGroups->setObjectName(QStringLiteral("actGetNewGroups"));
    connect(actGetNewGroups, &QAction::triggered, this, guard([this] { RefreshList(TGroupListNotifier::Update); }));
    ActionsButton->setMenu(actionsMenu);

    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("actHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(help);
    connect(help, &QAction::triggered, this, guard([this] {
                if (Sivano)
                    Sivano->ExecAgent(TShortText("Explorer_NntpSelect"), this);
            }));

    // A single click copies the name in column 0 of the clicked row into Group.
    connect(SearchBox, &QTableWidget::cellClicked, this, guard([this](int row, int) {
                if (const QTableWidgetItem *item = SearchBox->item(row, 0))
                    Group->setText(item->text());
            }));
    connect(SearchBox, &QTableWidget::cellDoubleClicked, this, guard([this](int row, int) {
                if (const QTableWidgetItem *item = SearchBox->item(row, 0))
                    Group->setText(item->text());
                // Ok is clicked even when the row has no name item, so Group keeps its previous
                // text.
                Ok->click();
            }));
    // accept and reject both end in the overridden done, which saves the layout.
    connect(Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // This runs after the headers are sized, so stored values win over those defaults.
    restoreLayout();
}

TfoNntpSelect::~TfoNntpSelect()
{
    AbortList();
}

void TfoNntpSelect::LoadHosts()
{
    Hosts->clear();
    if (Sivano) {
        try {
            XmlDocument hosts;
            // Each child of the NntpHosts root adds one entry from its Name attribute; a failed
            // load or a missing root leaves the list empty.
            if (hosts.loadFromData(Sivano->GetOptionXml(TShortText("NntpHosts"))) && hosts.root()) {
                for (const XmlElement *host : hosts.root()->children())
                    Hosts->addItem(host->attribute(QStringLiteral("Name")));
            }
        } catch (...) {
            // The list stays as far as it got.
        }
    }
    // The first host is the default; a case-insensitive match with LastHost overrides it, so a
    // LastHost of "Srv" selects "srv".
    if (Hosts->count() > 0)
        Hosts->setCurrentIndex(0);
    for (int i = 0; i < Hosts->count(); ++i) {
        if (Hosts->itemText(i).compare(LastHost, Qt::CaseInsensitive) == 0) {
            Hosts->setCurrentIndex(i);
            break;
        }
    }
    // The last results are shown even when LastHost is no longer in the list.
    fillRows(LastGroups);
}

QStringList TfoNntpSelect::SelectedGroups() const
{
    QStringList groups;
    for (int row = 0; row < SearchBox->rowCount(); ++row) {
        const QTableWidgetItem *item = SearchBox->item(row, 0);
        if (item && item->isSelected())
            groups.append(item->text());
    }
    return groups;
}

void TfoNntpSelect::fillRows(const QList<GroupListEntry> &groups)
{
    // Dropping to zero rows first discards every old item, so no earlier text survives in the rows
    // that are reused.
    SearchBox->setRowCount(0);
    SearchBox->setRowCount(int(groups.size()));
    for (int row = 0; row < groups.size(); ++row) {
        SearchBox->setItem(row, 0, new QTableWidgetItem(groups.at(row).Name));
        auto *count = new QTableWidgetItem(QString::number(groups.at(row).Posts));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        SearchBox->setItem(row, 1, count);
    }
}

void TfoNntpSelect::Search()
{
    SearchBox->setRowCount(0);
    LastGroups.clear();
    LastHost = Hosts->currentText();
    const QString server = Hosts->currentText();
    const QString text = Group->text();
    // An empty host list, server or group text, or a missing Sivano only beeps; by then the table
    // and LastGroups are already empty.
    if (Hosts->currentIndex() < 0 || server.isEmpty() || text.isEmpty() || !Sivano) {
        ExplorerBoxes::current().beep();
        return;
    }
    auto *plugin = TPluginNntpExp::Instance();
    // The group-list file configured for server in the NntpHosts option is located with the spool
    // folder as a candidate; without a plug-in the candidate is an empty folder.
    const QString configured = GroupListSearch::hostFile(Sivano->GetOptionXml(TShortText("NntpHosts")), server);
    const QString file =
        GroupListSearch::locateFile(configured, {plugin ? plugin->GetSpoolFolder() : QString()});
    if (file.isEmpty()) {
        // With no file found, the user may start a full list download instead; either way the
        // search ends here.
        if (ExplorerBoxes::current().question(this, NewsText(QStringLiteral("NewDownGroup"))))
            RefreshList(TGroupListNotifier::Refresh);
        return;
    }

    // self becomes null if the dialog is deleted by events processed during the search.
    QPointer<TfoNntpSelect> self(this);
    // The progress window is a child of the dialog: it is deleted explicitly on success, or
    // together with the dialog when that is closed.
    QPointer<TfoProgress> progress = new TfoProgress(this);
    progress->SetCaption(NewsText(QStringLiteral("SearchGroups")));
    progress->setWindowModality(Qt::ApplicationModal);
    progress->show();
    // For a group text of "MP3" the mask is "*mp3*".
    const QString mask = QLatin1Char('*') + text.toLower() + QLatin1Char('*');
    GroupListSearch search;
    search.FilterLowTraffic = actFilterLow->isChecked();
    search.FilterHighTraffic = actFilterHigh->isChecked();
    // search lives in this frame, so the references to mask, progress and self stay valid for as
    // long as its callbacks can run.
    search.Matches = [&mask](const QString &name) { return matchesMask(name, mask); };
    // The progress window lets events through now and then; when they close
    // this dialog, the search ends.
    search.Progress = [&](qint64 position, qint64 size) {
        if (progress)
            progress->Step(position, size);
        return !self.isNull();
    };
    search.runFile(file);
    // After the dialog has been deleted, no member may be touched.
    if (!self)
        return;
    delete progress;
    LastGroups = search.Groups;
    fillRows(LastGroups);
    if (search.LimitReached())
        ExplorerBoxes::current().information(this, NewsText(QStringLiteral("SearchRefine")));
}

void TfoNntpSelect::RefreshList(TGroupListNotifier::TListAction action)
{
    const QString server = Hosts->currentText();
    if (Hosts->currentIndex() < 0 || server.isEmpty()) {
        ExplorerBoxes::current().beep();
        return;
    }
    // Aborting first keeps at most one notifier running; a running one reports "Stopped".
    AbortList();
    auto *notifier = new TListNotifier(this);
    // When Start fails, the notifier stays an unrecorded child of the dialog and the status line
    // is left unchanged.
    if (!TGroupListNotifier::Start(Sivano, server, action, notifier))
        return;
    ListNotifier = notifier;
    m_listRunning = true;
    ListProgress->show();
    ListStatus->setText(NewsText(QStringLiteral("ListRunning")));
}

void TfoNntpSelect::AbortList()
{
    TListNotifier *notifier = ListNotifier;
    // The field is cleared before StopDownload, so a nested call to AbortList returns at once.
    ListNotifier = nullptr;
    if (!notifier)
        return;
    notifier->Select = nullptr;
    notifier->StopDownload();
    // Only a download that has not ended yet is reported as stopped, so a finished one keeps its
    // final text.
    if (m_listRunning)
        ListEnded(NewsText(QStringLiteral("Stopped")));
}

void TfoNntpSelect::ListLine(const QString &text)
{
    QString reason;
    // The status line is cut to TGroupListNotifier::MaxLineLength characters; the reason filled in
    // by shownLine is not shown.
    ListStatus->setText(shownLine(text, &reason).left(TGroupListNotifier::MaxLineLength));
}

void TfoNntpSelect::ListEnded(const QString &text)
{
    m_listRunning = false;
    ListProgress->hide();
    ListStatus->setText(text);
}

void TfoNntpSelect::keyPressEvent(QKeyEvent *event)
{
    // Esc stops a running list download first; the next one closes.
    if (event->key() == Qt::Key_Escape && m_listRunning) {
        Guarded([this] { AbortList(); });
        return;
    }
    // Return swallows the key: in Group it searches; elsewhere it clicks Ok only when both the
    // group text and the host are non-empty.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Guarded([this] {
            if (Group->hasFocus())
                Search();
            else if (!Group->text().isEmpty() && !Hosts->currentText().isEmpty())
                Ok->click();
        });
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfoNntpSelect::restoreLayout()
{
    const XmlElement *root = settingsRoot();
    const XmlElement *element = root ? root->child(SettingsElement) : nullptr;
    if (!element)
        return;
    // A missing attribute keeps the current width; a stored 50 with a minimum width of 300 becomes
    // 300, and values above MaxStoredExtent are capped.
    const int width = int(qBound<qint64>(minimumWidth(), element->intAttribute(QStringLiteral("Width"), this->width()),
                                         qint64(MaxStoredExtent)));
    const int height = int(qBound<qint64>(minimumHeight(),
                                          element->intAttribute(QStringLiteral("Height"), this->height()),
                                          qint64(MaxStoredExtent)));
    resize(width, height);
    const QString columns = element->attribute(QStringLiteral("Columns"));
    if (!columns.isEmpty())
        applyHeaderColumnsText(SearchBox->horizontalHeader(), columns);
}

void TfoNntpSelect::saveLayout()
{
    XmlElement *root = settingsRoot();
    if (!root)
        return;
    // The attribute names written here are the same ones restoreLayout reads.
    XmlElement *element = replaceChild(root, SettingsElement);
    element->setIntAttribute(QStringLiteral("Width"), width());
    element->setIntAttribute(QStringLiteral("Height"), height());
    element->setAttribute(QStringLiteral("Columns"), headerColumnsText(SearchBox->horizontalHeader()));
}

void TfoNntpSelect::done(int result)
{
    // The layout is saved for both OK and Cancel, before QDialog::done hides the dialog.
    Guarded([this] { saveLayout(); });
    QDialog::done(result);
}

} // namespace NewsRover
