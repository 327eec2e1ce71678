/*
 * Builds and runs the Projects and History pages of the main window. The constructor puts the two
 * lists in their pages and in the window's list set, and connects the window's signals, the recent
 * menus and the lists' keys to the project and history controllers. BuildCategoryMenus makes one
 * navigation-bar item and one menu entry per history category, and adds each category's icons
 * after a saved copy of the window's own pictures (m_baseSmall, m_baseLarge). RebaseImages renews
 * that copy when a skin changes the pictures, and m_settingImages stops the lists set here from
 * being taken as the new base. ShowCategory and ShowHistoryView change what the history list shows
 * and give it the keyboard.
 */
#include "ui/forms/mainlistpages.h"

#include "core/engine/history.h"
#include "core/engine/historycats.h"
#include "core/engine/project.h"
#include "core/sucker.h"
#include "ui/controls/imagelist.h"
#include "ui/controls/outlookbar.h"
#include "ui/forms/historylist.h"
#include "ui/forms/historyview.h"
#include "ui/forms/main.h"
#include "ui/forms/mainpaste.h"
#include "ui/forms/projectcommands.h"
#include "ui/forms/projectlist.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QStackedWidget>

namespace {

// An icon file as a picture of an image list; null when it does not load.
// An icon file as a picture of an image list; a blank one when it does
// not load, which keeps the places of the pictures after it.
QImage iconImage(const QString &fileName, int size)
{
    // An empty file name is not loaded at all. Both an empty name and a failed load give a
    // transparent square of the asked size, so the category still takes its own image slot.
    const QIcon icon = fileName.isEmpty() ? QIcon() : QIcon(fileName);
    if (!icon.isNull())
        return icon.pixmap(size, size).toImage();
    QImage blank(size, size, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
}

// Doubles every ampersand so a category name is shown as written and not as a shortcut key, e.g.
// "A&B" becomes "A&&B".
QString escaped(QString caption)
{
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

TMainListPages::TMainListPages(TfoMain *main)
    : QObject(main)
    , m_main(main)
    , m_projectTree(new TProjectTree(main->Page(TfoMain::ProjectsSheet)))
    , m_historyTree(new THistoryTree(main->Page(TfoMain::HistorySheet)))
    , m_projects(new TProjectCommands(m_projectTree, this))
    , m_history(new THistoryView(m_historyTree, this))
    , m_categoryAction(new QAction(main))
{
    setObjectName(QStringLiteral("MainListPages"));
    main->SetListPages(this);
    main->Page(TfoMain::ProjectsSheet)->layout()->addWidget(m_projectTree);
    main->Page(TfoMain::HistorySheet)->layout()->addWidget(m_historyTree);
    // With the lists in the window's set, their column layouts and grid lines are handled together
    // with the download lists.
    main->Lists().Projects = m_projectTree;
    main->Lists().History = m_historyTree;
    // The projects list uses the state icons. They are set again whenever that image list changes,
    // for example when a skin is loaded.
    m_projectTree->SetImages(main->StateImages()->Icons());
    connect(main->StateImages(), &TImageList::changed, m_projectTree,
            [this] { m_projectTree->SetImages(m_main->StateImages()->Icons()); });
    // The projects list passes its Delete key and double click on as the
    // download lists do.
    connect(m_projectTree, &TListTree::deleteRequested, this,
            [this] { m_main->Action(TActionId::actDownloadStop)->trigger(); });
    connect(m_projectTree, &QAbstractItemView::doubleClicked, this,
            [this] { m_main->Action(TActionId::actPopupHProperties)->trigger(); });

    // The controller's events, as the window passes them on.
    connect(main, &TfoMain::projectAdded, m_projects, &TProjectCommands::ProjectAdded);
    connect(main, &TfoMain::projectRemoved, m_projects, &TProjectCommands::ProjectRemoved);
    connect(main, &TfoMain::historyChanged, m_history, &THistoryView::HistoryChanged);
    connect(main, &TfoMain::historyItemRemoved, m_history, &THistoryView::HistoryItemRemoved);
    connect(main, &TfoMain::historyViewSelected, this, &TMainListPages::ShowHistoryView);

    // The project commands show the Projects view by triggering the same action as the menu does.
    m_projects->ShowProjects = [this] { m_main->Action(TActionId::actProjects)->trigger(); };
    m_history->SelectViewForUrl = [this](const QString &url) { m_main->SelectViewForUrl(url); };
    // The same launcher and address check as the download lists' Open URL.
    m_history->OpenInBrowser = [](const QString &url) { TMainPaste::OpenInBrowser(url, true); };
    // The list menu's commands are the window's (actPopupHExecute and the
    // others): the window's language file names them.
    m_history->Popup()->setParent(main, m_history->Popup()->windowFlags());

    // This one action stands for whichever category view is shown. ShowCategory sets its text,
    // data and picture, and triggering it reads the id back from data, so the current category is
    // shown again.
    m_categoryAction->setObjectName(QStringLiteral("actHistoryCat"));
    connect(m_categoryAction, &QAction::triggered, this,
            [this] { ShowCategory(m_categoryAction->data().toInt()); });

    // The recent menus are filled each time they open, so they show the present projects and
    // history. A menu the window does not have is skipped.
    if (QMenu *recent = main->Menu(QStringLiteral("mnuRecentProjects")))
        connect(recent, &QMenu::aboutToShow, m_projects, [this, recent] { m_projects->FillRecentProjects(recent); });
    for (const char *name : {"mnuRecentDownloads", "mnuTrayRecentDownloads"}) {
        if (QMenu *recent = main->Menu(QLatin1String(name)))
            connect(recent, &QMenu::aboutToShow, m_history, [this, recent] { m_history->FillRecentDownloads(recent); });
    }

    // The order becomes "No Category", separator, Edit. Category entries are later inserted before
    // the placeholder, so they come first. The placeholder is disabled and is shown only when
    // there are no categories.
    if (QMenu *categories = main->Menu(QStringLiteral("mnuHistoryCategories"))) {
        QAction *edit = main->Action(TActionId::actHistoryEdit);
        m_noCategory = new QAction(tr("No Category"), categories);
        m_noCategory->setObjectName(QStringLiteral("HistoryNoCategory"));
        m_noCategory->setEnabled(false);
        m_categorySeparator = new QAction(categories);
        m_categorySeparator->setSeparator(true);
        categories->insertActions(edit, {m_noCategory, m_categorySeparator});
    }

    // Copies the window's pictures before any category icon is added; later builds append to these
    // copies.
    RebaseImages(main->ButtonImages(), &m_baseSmall);
    RebaseImages(main->LargeButtonImages(), &m_baseLarge);
    // A skin replaces the pictures: the categories' icons go after the new
    // ones.
    connect(main->ButtonImages(), &TImageList::changed, this,
            [this] { RebaseImages(m_main->ButtonImages(), &m_baseSmall); });
    connect(main->LargeButtonImages(), &TImageList::changed, this,
            [this] { RebaseImages(m_main->LargeButtonImages(), &m_baseLarge); });
}

TMainListPages::~TMainListPages() = default;

void TMainListPages::ShowHistoryView(int filter)
{
    // The window's views 0 to 3 are today, this week, this month and all.
    static const int filters[] = {THistoryView::FilterToday, THistoryView::FilterWeek, THistoryView::FilterMonth,
                                  THistoryView::FilterAll};
    // View numbers outside 0 to 3 are ignored. For example, 2 shows this month's items.
    if (filter < 0 || filter > 3)
        return;
    m_history->ShowHistory(filters[filter]);
    FocusList(m_historyTree);
}

void TMainListPages::FocusProjects()
{
    FocusList(m_projectTree);
}

void TMainListPages::FocusList(QWidget *list)
{
    // The chosen view takes the keyboard, as a click on it would; in a
    // window in the background it has it once the window comes forward.
    if (list->isVisibleTo(m_main))
        list->setFocus(Qt::OtherFocusReason);
}

void TMainListPages::ShowCategory(qint32 id)
{
    if (!Sucker || !Sucker->HistoryCats)
        return;
    // The loop keeps the last match. The index is also the category's place in the navigation bar,
    // because BuildCategoryMenus adds the items in this same order after the fixed ones. For
    // example, index 2 selects bar item 4 + 2 = 6.
    int index = -1;
    for (int i = 0; i < Sucker->HistoryCats->Count(); ++i) {
        if (Sucker->HistoryCats->GetItem(i)->Id == id)
            index = i;
    }
    if (index < 0)
        return;
    const TSHistoryCategory *category = Sucker->HistoryCats->GetItem(index);
    m_categoryAction->setText(escaped(category->Name));
    m_categoryAction->setData(id);
    m_categoryAction->setProperty("ImageIndex", category->ImageIndex);
    // The page, the bar group and the bar item are selected before the view and the list contents
    // change, and the list takes the focus last.
    m_main->Pages()->setCurrentIndex(TfoMain::HistorySheet);
    m_main->OutlookBar()->SetSelectedButton(TfoMain::grpHistory);
    m_main->OutlookBar()->SetSelectedItem(FixedHistoryItems + index);
    m_main->SetCurrentView(m_categoryAction);
    m_history->ShowHistory(id);
    FocusList(m_historyTree);
}

void TMainListPages::BuildCategoryMenus()
{
    TGXOutlookItems *group = m_main->OutlookBar()->Buttons(TfoMain::grpHistory);
    if (group) {
        // Removes the category items of the last build and keeps the fixed ones. Deleting the old
        // menu entries also takes them out of their menu.
        while (group->Count() > FixedHistoryItems)
            group->Delete(group->Count() - 1);
    }
    for (QAction *entry : std::as_const(m_categoryEntries))
        delete entry;
    m_categoryEntries.clear();

    const int count = Sucker && Sucker->HistoryCats ? Sucker->HistoryCats->Count() : 0;
    QList<QImage> small = m_baseSmall;
    QList<QImage> large = m_baseLarge;
    QMenu *menu = m_main->Menu(QStringLiteral("mnuHistoryCategories"));
    for (int i = 0; i < count; ++i) {
        TSHistoryCategory *category = Sucker->HistoryCats->GetItem(i);
        const QImage smallImage = iconImage(category->GetSmallIcon(), m_main->ButtonImages()->Size());
        const QImage largeImage = iconImage(category->GetLargeIcon(), m_main->LargeButtonImages()->Size());
        // The index of the small image about to be appended: with n base pictures, category i gets
        // n + i. The bar item uses the last index of the large list.
        category->ImageIndex = int(small.size());
        small << smallImage;
        large << largeImage;

        const qint32 id = category->Id;
        if (group) {
            TGXOutlookItem *item = group->Add();
            item->SetCaption(escaped(category->Name));
            item->SetImageIndex(int(large.size()) - 1);
            item->SetTag(id);
            item->SetOnClick([this, id] { ShowCategory(id); });
        }
        if (menu) {
            auto *entry = new QAction(escaped(category->Name), menu);
            entry->setIcon(QIcon(QPixmap::fromImage(smallImage)));
            connect(entry, &QAction::triggered, this, [this, id] { ShowCategory(id); });
            menu->insertAction(m_noCategory, entry);
            m_categoryEntries << entry;
        }
    }
    if (m_noCategory)
        m_noCategory->setVisible(count == 0);
    SetCategoryImages(small, large);
    // From now on a picture change rebuilds the categories. Before the first build, RebaseImages
    // only records the base.
    m_built = true;
    m_history->BuildCategoryMenu();
}

void TMainListPages::SetCategoryImages(const QList<QImage> &small, const QList<QImage> &large)
{
    // If setting the images emits changed, RebaseImages sees this flag and returns. This keeps the
    // category icons out of the base and stops BuildCategoryMenus from running again inside
    // itself.
    m_settingImages = true;
    m_main->ButtonImages()->SetImages(small);
    m_main->LargeButtonImages()->SetImages(large);
    m_settingImages = false;
}

void TMainListPages::RebaseImages(TImageList *images, QList<QImage> *base)
{
    if (m_settingImages)
        return;
    base->clear();
    // Takes every picture of the list as the new base, then rebuilds so the category icons follow
    // the new pictures.
    for (int i = 0; i < images->Count(); ++i)
        *base << images->Image(i);
    if (m_built)
        BuildCategoryMenus();
}

void TMainListPages::AfterCategoriesEdit()
{
    BuildCategoryMenus();
    // A category view shown afresh: its name, icon or items may have
    // changed, or the category may be gone.
    if (m_main->CurrentView() != m_categoryAction || m_main->Pages()->currentIndex() != TfoMain::HistorySheet)
        return;
    // The id of the category view that was shown. If that category still exists it is shown again;
    // otherwise the All history view is triggered.
    const qint32 id = m_categoryAction->data().toInt();
    if (Sucker && Sucker->HistoryCats && Sucker->HistoryCats->FindById(id))
        ShowCategory(id);
    else
        m_main->Action(TActionId::actHistoryAll)->trigger();
}
