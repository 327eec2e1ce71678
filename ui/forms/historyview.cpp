/*
 * Drives the History page: it picks which history items the list shows, keeps the list's rows in
 * step with the controller's history events, and runs the list menu's commands on the selected
 * rows. ShowHistory stores the filter and refills the model. HistoryChanged and HistoryItemRemoved
 * then edit single rows, and they add a row only once a filter has been shown. The popup is built
 * once in the constructor, and UpdatePopup shows, hides and enables its entries each time it
 * opens. The hooks Today, SelectViewForUrl and OpenInBrowser, when set, take the place of the
 * system's date, the controller's view selection and the desktop's browser opening.
 */
#include "ui/forms/historyview.h"

#include "base/datecodec.h"
#include "base/utils.h"
#include "contract/plugindownload.h"
#include "contract/records.h"
#include "contract/shellinfo.h"
#include "core/engine/history.h"
#include "core/engine/historycats.h"
#include "core/engine/historyhost.h"
#include "core/options.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/forms/historylist.h"
#include "ui/forms/recentmenu.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QSet>
#include <QUrl>

#include <vector>

THistoryView::THistoryView(THistoryTree *tree, QObject *parent)
    : QObject(parent)
    , m_tree(tree)
    , m_popup(new QMenu)
{
    m_popup->setObjectName(QStringLiteral("HistoryPopup"));
    // This hint is shown only when nothing is selected, and it is disabled so it cannot be chosen.
    m_selectItem = m_popup->addAction(tr("Please select an item"));
    // The download lists' entry of the same text: one translation for both.
    m_selectItem->setObjectName(QStringLiteral("actPopupEmpty"));
    m_selectItem->setEnabled(false);
    // UpdatePopup fills this entry with the name of a single selected file; it is disabled, so it
    // only labels the menu.
    m_nameEntry = m_popup->addAction(QString());
    m_nameEntry->setEnabled(false);
    m_nameSeparator = m_popup->addSeparator();
    addCommand(QStringLiteral("actPopupHExecute"), tr("&Execute..."), &THistoryView::Execute);
    addCommand(QStringLiteral("actPopupHBrowse"), tr("&Browse..."), &THistoryView::Browse);
    m_popup->addSeparator();
    addCommand(QStringLiteral("actPopupHCheckUpdate"), tr("&Check for update"), &THistoryView::CheckForUpdate);
    addCommand(QStringLiteral("actPopupHDownloadAgain"), tr("&Download again"), &THistoryView::DownloadAgain);
    m_popup->addSeparator();
    addCommand(QStringLiteral("actPopupHSurfTo"), tr("&Open URL in Browser"), &THistoryView::OpenUrl);
    addCommand(QStringLiteral("actPopupHSurfToReferer"), tr("Open Source Page"), &THistoryView::OpenSourcePage);
    addCommand(QStringLiteral("actPopupHCopyUrl"), tr("Copy U&RL "), &THistoryView::CopyUrl);
    addCommand(QStringLiteral("actPopupHCopyReferer"), tr("Copy &Source URL"), &THistoryView::CopySourceUrl);
    m_popup->addSeparator();
    m_categoryMenu = m_popup->addMenu(tr("&Category"));
    m_categoryMenu->setObjectName(QStringLiteral("CatSubMenu"));
    connect(m_categoryMenu, &QMenu::aboutToShow, this, [this] {
        // "No Category" only while it is the only entry.
        const QList<QAction *> entries = m_categoryMenu->actions();
        if (!entries.isEmpty())
            entries.first()->setVisible(entries.size() == 1);
    });
    // The first build creates "No Category" and one entry for each category known at this point.
    BuildCategoryMenu();
    m_popup->addSeparator();
    addCommand(QStringLiteral("actPopupHDelete"), tr("&Delete"), &THistoryView::Delete);
    // The entries follow the selection each time the menu opens, not each time the selection
    // changes.
    connect(m_popup, &QMenu::aboutToShow, this, &THistoryView::UpdatePopup);

    // m_tree is a QPointer, so a deleted tree reads as null here and in every later check.
    if (m_tree) {
        m_tree->SetPopupMenu(m_popup);
        // A double-click runs Execute on the whole selection, not only on the row that was
        // clicked.
        connect(m_tree, &QAbstractItemView::doubleClicked, this, &THistoryView::Execute);
        connect(m_tree, &TListTree::deleteRequested, this, &THistoryView::Delete);
    }
}

THistoryTree *THistoryView::Tree() const
{
    return m_tree;
}

void THistoryView::HookController()
{
    if (!Sucker)
        return;
    // This flag lets the destructor clear the callbacks only when this object set them.
    m_hooked = true;
    // Both lambdas capture this, so the destructor has to clear them before the object goes.
    Sucker->OnHistoryChanged = [this](TSucker *, TSHistoryItem *item) { HistoryChanged(item); };
    Sucker->OnHistoryItemRemoved = [this](TSucker *, TSHistoryItem *item) { HistoryItemRemoved(item); };
}

THistoryView::~THistoryView()
{
    if (m_hooked && Sucker) {
        Sucker->OnHistoryChanged = nullptr;
        Sucker->OnHistoryItemRemoved = nullptr;
    }
    delete m_popup;
}

QAction *THistoryView::addCommand(const QString &name, const QString &caption, void (THistoryView::*command)())
{
    // addAction makes the action a child of the menu, and that is what lets Action find it by its
    // object name.
    QAction *action = m_popup->addAction(caption);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, command);
    return action;
}

QAction *THistoryView::Action(const QString &name) const
{
    return m_popup->findChild<QAction *>(name);
}

QDate THistoryView::today() const
{
    // The Today hook is used when it is set; otherwise the system's date.
    return Today ? Today() : QDate::currentDate();
}

bool THistoryView::Passes(const TSHistoryItem *item, int filter, const QDate &today)
{
    if (!item)
        return false;
    // Category filters are the non-negative values and are compared as they are: filter 3 shows
    // the items whose Cat is 3.
    if (filter >= 0)
        return item->Cat == filter;
    if (filter == FilterAll)
        return true;
    // The time filters need a valid date, so an item without one passes none of them.
    const QDate day = item->Date.date();
    if (!day.isValid())
        return false;
    switch (filter) {
    case FilterToday:
        return day == today;
    case FilterWeek: {
        int year = 0;
        int todayYear = 0;
        // The ISO week-year is compared, not the calendar year, so a day in early January that
        // counts in the previous year's last week matches that week.
        const int week = day.weekNumber(&year);
        return week == today.weekNumber(&todayYear) && year == todayYear;
    }
    case FilterMonth:
        return day.year() == today.year() && day.month() == today.month();
    default:
        return false;
    }
}

void THistoryView::ShowHistory(int filter)
{
    // The filter is stored before the checks, so later events follow it even when nothing can be
    // shown now.
    m_filter = filter;
    if (!m_tree)
        return;
    // The list is cleared first, so it stays empty when there is no history.
    m_tree->Model()->Clear();
    if (!Sucker || !Sucker->History)
        return;
    const QDate day = today();
    std::vector<TSHistoryItem *> items;
    const int count = Sucker->History->Count();
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        TSHistoryItem *item = Sucker->History->GetItem(i);
        if (Passes(item, filter, day))
            items.push_back(item);
    }
    m_tree->Model()->SetItems(items);
}

void THistoryView::HistoryChanged(TSHistoryItem *item)
{
    if (!m_tree || !item)
        return;
    THistoryListModel *model = m_tree->Model();
    // A row that is already present is refreshed even if its item would no longer pass the filter.
    if (model->RowOf(item) >= 0)
        model->ItemChanged(item);
    else if (m_filter != NoFilter && Passes(item, m_filter, today()))
        model->AddItem(item);
}

void THistoryView::HistoryItemRemoved(TSHistoryItem *item)
{
    if (m_tree)
        m_tree->Model()->RemoveItem(item);
}

QList<TSHistoryItem *> THistoryView::selection() const
{
    return m_tree ? m_tree->SelectedItems() : QList<TSHistoryItem *>();
}

void THistoryView::UpdatePopup()
{
    const QList<TSHistoryItem *> items = selection();
    const bool none = items.isEmpty();
    // Every entry, including the separators and the category submenu, follows the selection; the
    // hint then takes the opposite state.
    for (QAction *action : m_popup->actions())
        action->setVisible(!none);
    m_selectItem->setVisible(none);
    if (none)
        return;
    const bool one = items.size() == 1;
    m_nameEntry->setVisible(one);
    m_nameSeparator->setVisible(one);
    const TSHistoryItem *first = items.first();
    if (one) {
        // The name is cut to 15 characters, and each & is doubled so the menu shows it instead of
        // reading it as a shortcut marker.
        QString name = TSUtils::Ellipsis(first->GetFileName(), 15);
        m_nameEntry->setText(name.replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
    // Entries are enabled by the first selected item only; the commands themselves skip items that
    // have no address.
    const bool url = !first->Url.isEmpty();
    const bool referer = !first->Referer.isEmpty();
    // Execute is enabled only when the first item's file exists as a plain file.
    Action(QStringLiteral("actPopupHExecute"))->setEnabled(QFileInfo(first->Filename).isFile());
    for (const char *name : {"actPopupHCheckUpdate", "actPopupHDownloadAgain", "actPopupHCopyUrl", "actPopupHSurfTo"})
        Action(QLatin1String(name))->setEnabled(url);
    for (const char *name : {"actPopupHCopyReferer", "actPopupHSurfToReferer"})
        Action(QLatin1String(name))->setEnabled(referer);
}

void THistoryView::Execute()
{
    for (TSHistoryItem *item : selection())
        item->Open();
}

void THistoryView::Browse()
{
    QSet<QString> opened;
    for (TSHistoryItem *item : selection()) {
        const QString folder = QFileInfo(item->Filename).absolutePath();
        // A folder is recorded only when OpenFolder reports success. An opened folder is never
        // opened twice, but one that failed is tried again for the next item in it.
        if (!opened.contains(folder) && item->OpenFolder())
            opened.insert(folder);
    }
}

void THistoryView::Delete()
{
    const QList<TSHistoryItem *> items = selection();
    if (items.isEmpty() || !Sucker || !Sucker->History)
        return;
    // The question is asked only when the optConfHistory option is set; a refusal leaves both the
    // history and the list as they are.
    if (Sucker->Options->GetBool(optConfHistory) && !Sucker->Windows->ask(Strings::ConfDelete))
        return;
    // Repainting is held off while the rows go one by one, and it is turned back on after the last
    // one.
    m_tree->setUpdatesEnabled(false);
    for (TSHistoryItem *item : items) {
        // Each row is taken out here, right after its item leaves the history.
        Sucker->History->Remove(item, false);
        m_tree->Model()->RemoveItem(item);
    }
    m_tree->setUpdatesEnabled(true);
}

void THistoryView::addAgain(bool prompt)
{
    const QList<TSHistoryItem *> items = selection();
    if (items.isEmpty() || !Sucker)
        return;
    QString last;
    {
        // The batch object lives until the closing brace, so it ends before a view is selected and
        // the downloads start.
        TSucker::Batch batch(Sucker);
        for (TSHistoryItem *item : items) {
            // Items without a URL are skipped and never become last.
            if (item->Url.isEmpty())
                continue;
            TPluginDownload *download = nullptr;
            // With prompt (Download again) the user is asked, with the item's login, password and
            // old file name and the default priority; without it (Check for update) the download
            // is added directly.
            if (prompt) {
                TDownloadOptions options;
                options.Login = item->Login;
                options.Password = item->Password;
                options.Priority = quint8(Sucker->Options->GetInt(optDownloadPriority));
                options.Count = 1;
                options.AutoStart = true;
                options.AutoExecute = false;
                download = Sucker->AddDownloadPrompt(item->Url, item->Referer, &options, {}, item->Filename);
            } else {
                download = Sucker->AddDownload(item->Url, item->Referer, nullptr, {}, nullptr);
                if (download) {
                    // Only a remote file newer than the one fetched completes.
                    download->MinDate = item->Date.isValid() ? DateCodec::toDays(item->Date) : 0;
                    download->SetFileName(item->Filename);
                    download->SetUser(item->Login);
                    download->SetPassword(item->Password);
                }
            }
            // This is set even when no download was made, so the view is chosen for the last
            // selected item that has a URL.
            last = item->Url;
        }
    }
    if (!last.isEmpty()) {
        // The hook decides when it is set; otherwise the controller's windows pick the view.
        if (SelectViewForUrl)
            SelectViewForUrl(last);
        else
            Sucker->Windows->selectViewForUrl(last);
    }
    // This runs whenever something was selected, even if no download was added.
    Sucker->StartDownloads();
}

void THistoryView::CheckForUpdate()
{
    addAgain(false);
}

void THistoryView::DownloadAgain()
{
    addAgain(true);
}

void THistoryView::openInBrowser(const QString &url)
{
    // LastUrl is recorded even when the hook opens the address.
    if (Sucker)
        Sucker->LastUrl = url;
    if (OpenInBrowser) {
        OpenInBrowser(url);
        return;
    }
    // The scheme is compared in lower case, so "HTTP" passes. Without the hook, other schemes such
    // as file or mailto are not opened.
    const QString scheme = QUrl(url).scheme().toLower();
    if (Sucker && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")))
        Sucker->Windows->openDocument(url);
}

void THistoryView::OpenUrl()
{
    for (TSHistoryItem *item : selection()) {
        if (!item->Url.isEmpty())
            openInBrowser(item->Url);
    }
}

void THistoryView::OpenSourcePage()
{
    for (TSHistoryItem *item : selection()) {
        if (!item->Referer.isEmpty())
            openInBrowser(item->Referer);
    }
}

void THistoryView::CopyUrl()
{
    // The URLs are joined by newlines in selection order; the clipboard is left alone when no
    // selected item has one.
    QStringList lines;
    for (TSHistoryItem *item : selection()) {
        if (!item->Url.isEmpty())
            lines.append(item->Url);
    }
    const QString text = lines.join(QLatin1Char('\n'));
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void THistoryView::CopySourceUrl()
{
    QStringList lines;
    // Every item adds a line, empty referers included, so two items with none give "\n"; the
    // trimmed test keeps that text off the clipboard.
    for (TSHistoryItem *item : selection())
        lines.append(item->Referer);
    const QString text = lines.join(QLatin1Char('\n'));
    if (!text.trimmed().isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void THistoryView::ClearHistory()
{
    if (!Sucker || !Sucker->History || !Sucker->Windows->ask(Strings::ConfHistory))
        return;
    // The rows go first, all at once: one by one, each removal event
    // would move every row after it.
    if (m_tree)
        m_tree->Model()->Clear();
    // Items are always deleted from the front until the history reports none left.
    while (Sucker->History->Count() > 0)
        Sucker->History->Delete(0);
}

void THistoryView::AssignCategory(qint32 id)
{
    for (TSHistoryItem *item : selection())
        item->Cat = id;
    // Only a category view can gain or lose rows this way; time-range views keep their rows.
    if (m_filter >= 0)
        ShowHistory(m_filter);
}

void THistoryView::BuildCategoryMenu()
{
    // The first entry is "No Category"; each later one is a category left from the previous build.
    const QList<QAction *> entries = m_categoryMenu->actions();
    for (qsizetype i = 1; i < entries.size(); ++i) {
        m_categoryMenu->removeAction(entries.at(i));
        // removeAction only detaches the action; the delete frees it, and its connection ends with
        // it.
        delete entries.at(i);
    }
    // The menu is empty only on the first build; later builds keep the existing "No Category".
    if (entries.isEmpty()) {
        QAction *none = m_categoryMenu->addAction(tr("No Category"));
        none->setObjectName(QStringLiteral("NoCategory"));
        // Id 0 stands for no category.
        connect(none, &QAction::triggered, this, [this] { AssignCategory(0); });
    }
    if (!Sucker || !Sucker->HistoryCats)
        return;
    for (int i = 0; i < Sucker->HistoryCats->Count(); ++i) {
        const TSHistoryCategory *category = Sucker->HistoryCats->GetItem(i);
        QString caption = category->Name;
        // Each & is doubled so that a category name shows it as written.
        QAction *entry = m_categoryMenu->addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
        const QIcon icon(category->GetSmallIcon());
        if (!icon.isNull())
            entry->setIcon(icon);
        const qint32 id = category->Id;
        // id is captured by value, so each entry keeps its own category after the loop moves on.
        connect(entry, &QAction::triggered, this, [this, id] { AssignCategory(id); });
    }
}

void THistoryView::FillRecentDownloads(QMenu *menu)
{
    if (!menu)
        return;
    TRecentMenu recent(menu);
    // The count is 0 without a controller or a history, so the loop does not run but Finish still
    // does.
    const int count = Sucker && Sucker->History ? Sucker->History->Count() : 0;
    // From the newest back to the second item: the first is not listed.
    for (int i = count - 1; i >= 1 && recent.Count() < RecentLimit; --i) {
        const QString file = Sucker->History->GetItem(i)->Filename;
        QAction *entry = recent.AddFile(file);
        const QIcon icon = ShellInfo::GetShellIcon(file);
        if (!icon.isNull())
            entry->setIcon(icon);
        // The file name is captured by value, so the entry opens that file even after the history
        // changes.
        connect(entry, &QAction::triggered, this, [file] { HistoryHost().openDocument(file); });
    }
    // Finish runs even when no entry was added.
    recent.Finish();
}
