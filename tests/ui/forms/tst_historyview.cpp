/*
 * Tests the history page end to end. Each slot builds a Page fixture: a controller scope, a
 * history tree, and a view hooked to the controller, with "today" fixed, removal events counted
 * and document opens recorded. A slot then adds items, shows a filter, selects rows, calls a view
 * command, and checks the rows, the history count, the clipboard or the opened paths. The filters
 * and recent-download slots are data-driven and get their rows from the matching _data functions.
 */
#include "common/controllerscope.h"
#include "contract/plugindownload.h"
#include "core/engine/history.h"
#include "core/engine/historycats.h"
#include "core/engine/historyhost.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/forms/historylist.h"
#include "ui/forms/historyview.h"
#include "ui/forms/progressdelegate.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

using M = THistoryListModel;
using V = THistoryView;

// Every date filter measures from this value through the Today hook set in Page, so the expected
// rows do not depend on the real clock.
const QDate Today(2021, 1, 1);  // a Friday in week 53 of 2020

// The history page over a controller whose history the test fills; "today"
// is fixed. Removal events are counted on their way to the page.
struct Page
{
    explicit Page(const QStringList &plugins = {})
        : scope(plugins)
    {
        // The view is created over the tree and hooked to the controller before its Today hook is
        // replaced, so every later ShowHistory call sees the fixed date.
        view = std::make_unique<THistoryView>(&tree);
        view->HookController();
        view->Today = [] { return Today; };
        // The existing removal handler is copied and then called from the wrapper, so counting
        // does not stop the normal handling of a removed item.
        const auto removed = scope->OnHistoryItemRemoved;
        scope->OnHistoryItemRemoved = [this, removed](TSucker *s, TSHistoryItem *item) {
            ++removals;
            removed(s, item);
        };
        // Opening a document is recorded and reported as a success, so Execute, Browse and menu
        // entries never reach the desktop.
        HistoryHost().OpenDocument = [this](const QString &path) {
            opened.append(path);
            return true;
        };
    }
    // The hook captures this, so it is reset here to keep later tests from calling into a
    // destroyed Page.
    ~Page() { HistoryHost().OpenDocument = nullptr; }

    TSHistoryItem *add(const QString &name, const QDate &day, qint32 category = 0, bool onDisk = false)
    {
        TSHistoryItem *item = scope->History->Add();
        item->Filename = scope.Folder.filePath(QStringLiteral("dl/") + name);
        item->Url = QStringLiteral("http://host/") + name;
        item->Date = QDateTime(day, QTime(12, 0));
        item->Cat = category;
        item->Size = 2000;
        item->Duration = 4;
        if (onDisk) {
            QDir().mkpath(scope.Folder.filePath(QStringLiteral("dl")));
            QFile f(item->Filename);
            if (f.open(QIODevice::WriteOnly))
                f.write("x");
        }
        return item;
    }
    // Returns the File column text of each model row, in display order, so the tests can compare
    // filtering and sorting as plain lists.
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < tree.Model()->rowCount(); ++r)
            out << tree.Model()->index(r, M::colFile).data().toString();
        return out;
    }
    // Clears the selection first, so each call replaces the selection rather than extending it.
    // Each index selects its whole row.
    void select(const QList<int> &rows)
    {
        tree.clearSelection();
        for (int r : rows)
            tree.selectionModel()->select(tree.Model()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    ControllerScope scope;
    THistoryTree tree;
    std::unique_ptr<THistoryView> view;
    // Counts only the removal events that reach the controller's OnHistoryItemRemoved, not rows
    // dropped from the list.
    int removals = 0;
    QStringList opened;
};

// Lists only the visible actions. Each label is the file-name part of the tooltip, or of the text
// when the tooltip is empty, and a disabled action gets " (off)" appended.
QStringList entries(const QMenu &menu)
{
    QStringList out;
    for (const QAction *a : menu.actions()) {
        if (a->isVisible())
            out << QFileInfo(a->toolTip().isEmpty() ? a->text() : a->toolTip()).fileName()
                       + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }
    return out;
}

} // namespace

// Each slot builds its own Page, so items, selection and hooks do not carry from one test to the
// next. The clipboard is the application's and is shared.
class TestHistoryView : public QObject
{
    Q_OBJECT

private slots:
    // Which items each filter shows, around the turn of a year whose last
    // ISO week is week 53.
    void filters_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("shown");
        const QDate same = Today;
        // Dec 28, 2020 and Today both fall in ISO week 53 of 2020 but in different months. The
        // week filter must show this item and the month filter must not.
        const QDate weekBefore(2020, 12, 28);   // Monday of the same ISO week, another year
        const QDate lastYearMonth(2020, 1, 15); // January a year earlier
        // This date has the same week number as Today in another week-year. The week filter must
        // therefore match the ISO year as well as the week number.
        const QDate lastYearWeek(2015, 12, 31); // week 53 of 2015
        const QDate nextWeek(2021, 1, 4);       // week 1 of 2021
        QTest::newRow("today/today") << same << 0 << int(V::FilterToday) << true;
        QTest::newRow("today/week") << same << 0 << int(V::FilterWeek) << true;
        QTest::newRow("today/month") << same << 0 << int(V::FilterMonth) << true;
        QTest::newRow("today/all") << same << 0 << int(V::FilterAll) << true;
        QTest::newRow("same week, last year/week") << weekBefore << 0 << int(V::FilterWeek) << true;
        QTest::newRow("same week, last year/month") << weekBefore << 0 << int(V::FilterMonth) << false;
        QTest::newRow("same week, last year/today") << weekBefore << 0 << int(V::FilterToday) << false;
        QTest::newRow("week 53 of another year") << lastYearWeek << 0 << int(V::FilterWeek) << false;
        QTest::newRow("next week") << nextWeek << 0 << int(V::FilterWeek) << false;
        QTest::newRow("January a year ago/month") << lastYearMonth << 0 << int(V::FilterMonth) << false;
        QTest::newRow("January a year ago/all") << lastYearMonth << 0 << int(V::FilterAll) << true;
        // Plain numbers passed as filters act as categories. These three rows expect an item to
        // pass only when its Cat equals the number.
        QTest::newRow("category 3/3") << lastYearMonth << 3 << 3 << true;
        QTest::newRow("category 0/3") << same << 0 << 3 << false;
        QTest::newRow("category 3/0") << same << 3 << 0 << false;
        // An item with no date passes FilterAll only. Every time-based filter rejects it.
        QTest::newRow("no date/all") << QDate() << 0 << int(V::FilterAll) << true;
        QTest::newRow("no date/month") << QDate() << 0 << int(V::FilterMonth) << false;
    }
    void filters()
    {
        QFETCH(QDate, day);
        QFETCH(int, category);
        QFETCH(int, filter);
        QFETCH(bool, shown);
        TSHistoryItem item;
        // 23:59 puts the item at the very end of its day. The Today rows still expect it to pass.
        item.Date = day.isValid() ? QDateTime(day, QTime(23, 59)) : QDateTime();
        item.Cat = category;
        // The static check and the page below must agree. The same rule decides both Passes and
        // what ShowHistory puts in the list.
        QCOMPARE(V::Passes(&item, filter, Today), shown);

        Page page;
        page.add(QStringLiteral("x.zip"), day, category);
        page.view->ShowHistory(filter);
        QCOMPARE(page.tree.Model()->rowCount(), shown ? 1 : 0);
    }

    // A finished download reaches the list at once under a time filter,
    // and under a category only when it is the category's.
    void newItemsWhileShown()
    {
        Page page;
        // The 2019 item falls outside this week, so the list starts empty and any row that appears
        // must come from Changed.
        page.add(QStringLiteral("old.zip"), QDate(2019, 5, 5));
        page.view->ShowHistory(V::FilterWeek);
        QCOMPARE(page.rows(), QStringList());
        page.add(QStringLiteral("new.zip"), Today)->Changed();
        QCOMPARE(page.rows(), QStringList{"new.zip"});
        // Told again: repainted, not added twice.
        page.scope->History->GetItem(1)->Changed();
        QCOMPARE(page.rows(), QStringList{"new.zip"});

        // Under category 3, the new item in category 0 is ignored while three.zip is inserted.
        page.view->ShowHistory(3);
        QCOMPARE(page.rows(), QStringList());
        page.add(QStringLiteral("other.zip"), Today, 0)->Changed();
        page.add(QStringLiteral("three.zip"), Today, 3)->Changed();
        QCOMPARE(page.rows(), QStringList{"three.zip"});
    }

    // The list's own delete takes items out silently; Clear tells of every
    // one. Removal by the history (its limit) takes the row with it.
    void deleteAndClear()
    {
        Page page;
        // Confirmations are answered yes, so this first Delete proceeds whatever the option says.
        page.scope.Windows->Answer = true;
        for (const char *name : {"a.zip", "b.zip", "c.zip", "d.zip"})
            page.add(QString::fromLatin1(name), Today);
        page.view->ShowHistory(V::FilterAll);
        // Rows 1 and 3 are b.zip and d.zip. Delete removes them from the history without any
        // removal event, so removals stays 0.
        page.select({1, 3});
        page.view->Delete();
        QCOMPARE(page.removals, 0);
        QCOMPARE(page.rows(), (QStringList{"a.zip", "c.zip"}));
        QCOMPARE(page.scope->History->Count(), 2);

        // Asked first when the setting says so; No keeps everything.
        page.scope->Options->SetBool(optConfHistory, true);
        // A window service that always answers no. With optConfHistory set, both Delete and
        // ClearHistory ask first and then do nothing.
        struct No : RecordingWindowServices
        {
            bool ask(const QString &) override { return false; }
        };
        page.scope->SetWindowServices(std::make_unique<No>());
        page.select({0});
        page.view->Delete();
        QCOMPARE(page.rows().size(), 2);
        page.view->ClearHistory();
        QCOMPARE(page.scope->History->Count(), 2);

        auto yes = std::make_unique<RecordingWindowServices>();
        yes->Answer = true;
        page.scope->SetWindowServices(std::move(yes));
        // Clear reports each of the two remaining items, so removals is 2 and both the history and
        // the list end up empty.
        page.view->ClearHistory();
        QCOMPARE(page.removals, 2);
        QCOMPARE(page.scope->History->Count(), 0);
        QCOMPARE(page.rows(), QStringList());
    }

    // Two items of one file: deleting one row takes out that item, and the
    // other keeps its row and stays in the history.
    void deleteOneOfTwoItemsOfAFile()
    {
        Page page;
        page.scope.Windows->Answer = true;
        // Both items share one file name. The checks below show that deletion follows the selected
        // item itself, not every item of that file.
        TSHistoryItem *first = page.add(QStringLiteral("same.zip"), Today);
        TSHistoryItem *second = page.add(QStringLiteral("same.zip"), Today);
        page.view->ShowHistory(V::FilterAll);
        page.select({0});
        page.view->Delete();
        QCOMPARE(page.scope->History->Count(), 1);
        QCOMPARE(page.scope->History->GetItem(0), second);
        QCOMPARE(page.tree.Model()->ItemAt(0), second);
        // RowOf gives a negative row for an item no longer in the list.
        QVERIFY(page.tree.Model()->RowOf(first) < 0);
    }

    // Execute and Browse open through the desktop; a folder once however
    // many of its files are selected. A file that is gone goes on too: the
    // windows tell the user it is not there.
    void executeAndBrowse()
    {
        Page page;
        // Only a.zip and b.zip are written to disk. gone.zip never exists.
        page.add(QStringLiteral("a.zip"), Today, 0, true);
        page.add(QStringLiteral("b.zip"), Today, 0, true);
        page.add(QStringLiteral("gone.zip"), Today);
        page.view->ShowHistory(V::FilterAll);
        page.select({0, 1});
        // Two selected files in one folder open that folder only once.
        page.view->Browse();
        QCOMPARE(page.opened, QStringList{page.scope.Folder.filePath(QStringLiteral("dl"))});
        page.opened.clear();
        page.select({0, 2});
        // Execute opens each selected file in row order, and the missing gone.zip is still passed
        // on.
        page.view->Execute();
        QCOMPARE(page.opened, (QStringList{page.scope.Folder.filePath(QStringLiteral("dl/a.zip")),
                                           page.scope.Folder.filePath(QStringLiteral("dl/gone.zip"))}));

        // The menu: Execute only for a file that is there; the source
        // commands only with a referer.
        page.select({2});
        // With only gone.zip selected, Execute is off because the file is absent. Download Again
        // is still on, and Surf To Referer is off because add sets no Referer.
        page.view->UpdatePopup();
        QVERIFY(!page.view->Action(QStringLiteral("actPopupHExecute"))->isEnabled());
        QVERIFY(page.view->Action(QStringLiteral("actPopupHDownloadAgain"))->isEnabled());
        QVERIFY(!page.view->Action(QStringLiteral("actPopupHSurfToReferer"))->isEnabled());
        page.select({0});
        page.view->UpdatePopup();
        QVERIFY(page.view->Action(QStringLiteral("actPopupHExecute"))->isEnabled());
        // With nothing selected, exactly one popup action remains visible.
        page.tree.clearSelection();
        page.view->UpdatePopup();
        int visible = 0;
        for (QAction *a : page.view->Popup()->actions())
            visible += a->isVisible() ? 1 : 0;
        QCOMPARE(visible, 1);
    }

    // Copy URL leaves out empty addresses; Copy Source URL keeps a line for
    // each item.
    void copyAddresses()
    {
        Page page;
        page.add(QStringLiteral("a.zip"), Today)->Referer = QStringLiteral("http://host/page");
        // b.zip loses its URL and has no referer, so it shows how each copy command treats an
        // empty address.
        page.add(QStringLiteral("b.zip"), Today)->Url.clear();
        page.add(QStringLiteral("c.zip"), Today)->Referer = QStringLiteral("http://host/other");
        page.view->ShowHistory(V::FilterAll);
        page.select({0, 1, 2});
        page.view->CopyUrl();
        // CopyUrl joins the non-empty URLs with newlines and skips b.zip entirely.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://host/a.zip\nhttp://host/c.zip"));
        page.view->CopySourceUrl();
        // CopySourceUrl keeps one line per selected item, so b.zip's missing referer leaves an
        // empty middle line.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://host/page\n\nhttp://host/other"));

        QStringList browsed;
        // The browser hook records URLs instead of opening them. OpenSourcePage skips the empty
        // referer, and LastUrl ends up as the last one opened.
        page.view->OpenInBrowser = [&](const QString &url) { browsed.append(url); };
        page.view->OpenSourcePage();
        QCOMPARE(browsed, (QStringList{"http://host/page", "http://host/other"}));
        QCOMPARE(page.scope->LastUrl, QStringLiteral("http://host/other"));
    }

    // Recent Downloads: from the newest back, at most ten; the first history
    // item is never listed.
    void recentDownloads_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("listed");
        // With zero or one item there is nothing to list, because the first item is never shown.
        // The menu holds one disabled placeholder.
        QTest::newRow("none") << 0 << QStringList{Strings::MenuNoRecent + QStringLiteral(" (off)")};
        QTest::newRow("one") << 1 << QStringList{Strings::MenuNoRecent + QStringLiteral(" (off)")};
        QTest::newRow("two") << 2 << QStringList{"f1.zip"};
        QStringList twelve;
        // Twelve items f0 to f11 give f11 down to f2: the newest first and at most ten. f0 is
        // excluded as the first item, and f1 falls beyond the ten.
        for (int i = 11; i >= 2; --i)
            twelve << QStringLiteral("f%1.zip (off)").arg(i);
        QTest::newRow("twelve") << 12 << twelve;
    }
    void recentDownloads()
    {
        QFETCH(int, count);
        QFETCH(QStringList, listed);
        Page page;
        for (int i = 0; i < count; ++i)
            page.add(QStringLiteral("f%1.zip").arg(i), Today, 0, count == 2);
        QMenu menu;
        page.view->FillRecentDownloads(&menu);
        // Filling the same menu twice must replace its entries. The expected list has no
        // duplicates.
        page.view->FillRecentDownloads(&menu);
        QCOMPARE(entries(menu), listed);
        if (count == 2) {
            // Triggers the menu's second action. Exactly one document open must be recorded
            // through the hooked OpenDocument.
            menu.actions().at(1)->trigger();
            QCOMPARE(page.opened.size(), 1);
        }
    }

    // Sorting: a new column ascending, the same column again descending,
    // then ascending; sizes as numbers, names without regard to case; a
    // new item finds its sorted place.
    void sorting()
    {
        Page page;
        page.add(QStringLiteral("b.zip"), Today)->Size = 900;
        page.add(QStringLiteral("A.zip"), Today)->Size = 10000;
        page.add(QStringLiteral("c.zip"), Today)->Size = 50;
        page.view->ShowHistory(V::FilterAll);
        // The first click on a new column sorts ascending, ignoring case, so A.zip comes before
        // b.zip.
        page.tree.HeaderClick(M::colFile);
        QCOMPARE(page.rows(), (QStringList{"A.zip", "b.zip", "c.zip"}));
        page.tree.HeaderClick(M::colFile);
        QCOMPARE(page.rows(), (QStringList{"c.zip", "b.zip", "A.zip"}));
        // Sizes sort as numbers: 50, 900, 10000 gives c, b, A. A text sort would put "10000"
        // first.
        page.tree.HeaderClick(M::colSizeByte);
        QCOMPARE(page.rows(), (QStringList{"c.zip", "b.zip", "A.zip"}));
        page.tree.HeaderClick(M::colSizeByte);
        QCOMPARE(page.rows(), (QStringList{"A.zip", "b.zip", "c.zip"}));
        // A third click on the same column goes back to ascending.
        page.tree.HeaderClick(M::colSizeByte);
        QCOMPARE(page.rows(), (QStringList{"c.zip", "b.zip", "A.zip"}));
        // The size is set before Changed, so the new row is placed by 1000, which falls between
        // 900 and 10000.
        TSHistoryItem *item = page.add(QStringLiteral("d.zip"), Today);
        item->Size = 1000;
        item->Changed();
        QCOMPARE(page.rows(), (QStringList{"c.zip", "b.zip", "d.zip", "A.zip"}));
        QCOMPARE(page.tree.header()->sortIndicatorSection(), int(M::colSizeByte));
        // d.zip's average speed is size over duration: 1000 / 4 = 250.
        QCOMPARE(page.tree.Model()->index(2, M::colAvgSpeed).data().toString(), page.scope->FormatSpeed(250));
    }

    // One icon per type name; items of one extension share it.
    void typeIcons()
    {
        Page page;
        page.add(QStringLiteral("a.zip"), Today);
        // b.ZIP must get the same icon as a.zip, so extensions are matched without regard to case.
        page.add(QStringLiteral("b.ZIP"), Today);
        page.add(QStringLiteral("c.txt"), Today);
        page.add(QStringLiteral("noext"), Today);
        page.view->ShowHistory(V::FilterAll);
        const auto icon = [&](int row) { return page.tree.Model()->index(row, 0).data(ImageIndexRole).toInt(); };
        QCOMPARE(icon(0), icon(1));
        QVERIFY(icon(0) != icon(2));
        // The icon list, the extension cache and the delegate's images all grow together, one
        // entry per type.
        QCOMPARE(page.tree.Model()->Icons().size(), page.tree.Model()->ExtIconCache().size());
        QCOMPARE(page.tree.Delegate()->Images().size(), page.tree.Model()->Icons().size());
        // Every row, including the one with no extension, must resolve to a non-null icon.
        for (int r = 0; r < 4; ++r)
            QVERIFY(!page.tree.Model()->Icons().at(icon(r)).isNull());
    }

    // Assigning a category moves the items; a category view is refilled.
    void assignCategory()
    {
        Page page;
        // The category is created and named before the menu is built, so the submenu below
        // includes it. Items use its Id as their Cat.
        TSHistoryCategory *music = page.scope->HistoryCats->Add();
        music->Name = QStringLiteral("Music");
        page.view->BuildCategoryMenu();
        page.add(QStringLiteral("a.mp3"), Today, music->Id);
        page.add(QStringLiteral("b.mp3"), Today, music->Id);
        page.view->ShowHistory(music->Id);
        QCOMPARE(page.rows().size(), 2);
        page.select({0});
        // Moving the selected a.mp3 to category 0 refills the Music view, leaving only b.mp3.
        page.view->AssignCategory(0);
        QCOMPARE(page.rows(), QStringList{"b.mp3"});
        QCOMPARE(page.scope->History->GetItem(0)->Cat, 0);
        QMenu *category = page.view->Popup()->findChild<QMenu *>(QStringLiteral("CatSubMenu"));
        QVERIFY(category);
        // The submenu has two entries, and the second is the new category's name.
        QCOMPARE(category->actions().size(), 2);
        QCOMPARE(category->actions().at(1)->text(), QStringLiteral("Music"));
    }

    // Download again without the prompt keeps the login of the item; the
    // update check adds the file for a newer copy only.
    void addAgain()
    {
        // The scope is given this plugin name, and the item's URL below uses the fake scheme.
        Page page({QStringLiteral("fakeprotocol")});
        // With the monitor prompt off, DownloadAgain adds the download directly instead of asking.
        page.scope->Options->SetBool(optMonitorPrompt, false);
        QList<TPluginDownload *> added;
        page.scope->OnDownloadAdd = [&](TSucker *, TPluginDownload *d) { added.append(d); };
        QString selected;
        page.view->SelectViewForUrl = [&](const QString &url) { selected = url; };
        TSHistoryItem *item = page.add(QStringLiteral("f.bin"), Today);
        item->Url = QStringLiteral("fake://host/f.bin?hold=1");
        item->Login = QStringLiteral("ann");
        item->Password = QStringLiteral("secret");
        page.view->ShowHistory(V::FilterAll);
        page.select({0});

        // The item's Login and Password are carried into the added download's User and Password.
        // The view is then pointed at the item's URL.
        page.view->DownloadAgain();
        QCOMPARE(added.size(), 1);
        QCOMPARE(added[0]->User.toString(), QStringLiteral("ann"));
        QCOMPARE(added[0]->Password.toString(), QStringLiteral("secret"));
        QCOMPARE(selected, item->Url);

        // The update check adds a second download for the item's own file with a positive MinDate.
        // No batch is left open afterwards.
        page.view->CheckForUpdate();
        QCOMPARE(added.size(), 2);
        QCOMPARE(added[1]->User.toString(), QStringLiteral("ann"));
        QCOMPARE(added[1]->FileName.toString(), item->Filename);
        QVERIFY(added[1]->MinDate > 0);
        QVERIFY(!page.scope->InBatch());
    }
};

// Supplies main: it creates the application object that the clipboard and widgets need, then runs
// every private slot together with its _data rows.
QTEST_MAIN(TestHistoryView)
#include "tst_historyview.moc"
