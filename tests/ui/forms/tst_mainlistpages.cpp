#include "common/openerscope.h"
#include "common/testfiles.h"
#include "common/uiwindowsscope.h"
#include "base/xmldocument.h"
#include "contract/zrtranslator.h"
#include "core/engine/history.h"
#include "core/engine/historycats.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/controls/imagelist.h"
#include "ui/controls/outlookbar.h"
#include "ui/forms/historylist.h"
#include "ui/forms/historyview.h"
#include "ui/forms/main.h"
#include "ui/forms/mainlistpages.h"
#include "ui/forms/projectcommands.h"
#include "ui/forms/projectlist.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// The main window with its projects and history pages over a controller
// with two categories (ids 7 and 9) and a history of three items: one of
// today in category 9, one of today without a category and one of two
// years ago in category 7.
struct Rig
{
    Rig()
    {
        QFile file(scope.Folder.filePath(QStringLiteral("Options.xml")));
        if (file.open(QIODevice::WriteOnly))
            file.write("<?xml version=\"1.0\"?>\n<Options><LastUpdateCheck>99999999</LastUpdateCheck>"
                       "<SelectedPage>HttpDownloads</SelectedPage><HistoryCats>"
                       "<Category Name=\"Music &amp; Talk\" Id=\"7\"/><Category Name=\"Archives\" Id=\"9\"/>"
                       "</HistoryCats></Options>\n");
        file.close();
        window = std::make_unique<TfoMain>();
        pages = new TMainListPages(window.get());
        window->FormCreate();
        pages->BuildCategoryMenus();
        add(QStringLiteral("a.zip"), QDate::currentDate(), 9);
        add(QStringLiteral("b.txt"), QDate::currentDate(), 0);
        add(QStringLiteral("old.mp3"), QDate::currentDate().addYears(-2), 7);
    }
    ~Rig() { window.reset(); }

    void add(const QString &name, const QDate &day, qint32 category)
    {
        TSHistoryItem *item = scope->History->Add();
        item->Filename = scope.Folder.filePath(name);
        item->Url = QStringLiteral("http://host/") + name;
        item->Date = QDateTime(day, QTime(12, 0));
        item->Cat = category;
        // As a finished download tells its views once it is filled in.
        item->Changed();
    }
    const THistoryListModel *model() const { return pages->HistoryTree()->Model(); }
    QStringList rows() const
    {
        QStringList out;
        const THistoryListModel *model = pages->HistoryTree()->Model();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, THistoryListModel::colFile).data().toString();
        out.sort();
        return out;
    }
    QStringList visibleEntries(const QString &menu) const
    {
        QStringList out;
        for (const QAction *a : window->Menu(menu)->actions()) {
            if (a->isVisible())
                out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        return out;
    }
    // The captions of the navigation bar's history items after the fixed
    // ones.
    QStringList barItems() const
    {
        QStringList out;
        TGXOutlookItems *group = window->OutlookBar()->Buttons(TfoMain::grpHistory);
        for (int i = TMainListPages::FixedHistoryItems; i < group->Count(); ++i)
            out << group->Items(i)->Caption();
        return out;
    }

    ControllerScope scope;
    std::unique_ptr<TfoMain> window;
    TMainListPages *pages = nullptr;
};

} // namespace

class TestMainListPages : public QObject
{
    Q_OBJECT

private slots:
    // Both lists sit in their pages, keep their layouts with the window's
    // lists, and the history views fill the history list.
    void listsLiveInTheirPages()
    {
        Rig rig;
        QVERIFY(rig.window->Page(TfoMain::ProjectsSheet)->isAncestorOf(rig.pages->ProjectTree()));
        QVERIFY(rig.window->Page(TfoMain::HistorySheet)->isAncestorOf(rig.pages->HistoryTree()));
        XmlElement columns(QStringLiteral("Columns"));
        rig.window->Lists().SaveAllColumns(&columns);
        QVERIFY(columns.child(QStringLiteral("ProjectTree")));
        QVERIFY(columns.child(QStringLiteral("HistoryTree")));

        rig.window->Action(TActionId::actHistoryAll)->trigger();
        QCOMPARE(rig.rows(), (QStringList{QStringLiteral("a.zip"), QStringLiteral("b.txt"), QStringLiteral("old.mp3")}));
        rig.window->Action(TActionId::actHistoryToday)->trigger();
        QCOMPARE(rig.rows(), (QStringList{QStringLiteral("a.zip"), QStringLiteral("b.txt")}));
        QCOMPARE(rig.window->Pages()->currentIndex(), int(TfoMain::HistorySheet));
        // A download finishing now shows in today's list at once.
        rig.add(QStringLiteral("c.iso"), QDate::currentDate(), 0);
        QCOMPARE(rig.rows().size(), 3);

        // The Projects view is where an opened project file leads.
        rig.pages->ProjectCommands()->OpenProject(QString(), false);
        QCOMPARE(rig.window->Pages()->currentIndex(), int(TfoMain::ProjectsSheet));
        QCOMPARE(rig.scope->Options->GetStr(optSelectedPage), QStringLiteral("ProjectDownloads"));
    }

    // A list waits up to a second before drawing what the work changed;
    // a view or an order the user chooses shows at once, and a row that
    // waits has its place for a click.
    void chosenViewsShowAtOnce()
    {
        Rig rig;
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        rig.window->Action(TActionId::actHistoryAll)->trigger();
        THistoryTree *tree = rig.pages->HistoryTree();
        tree->FlushChanges();
        // True when the list shows what it holds: the picture drawn now
        // equals the one drawn once the waiting changes are let through.
        const auto shownNow = [tree] {
            const QImage shown = tree->viewport()->grab().toImage();
            tree->FlushChanges();
            return shown == tree->viewport()->grab().toImage();
        };

        rig.window->Action(TActionId::actHistoryToday)->trigger();
        QCOMPARE(rig.rows(), (QStringList{QStringLiteral("a.zip"), QStringLiteral("b.txt")}));
        QVERIFY(shownNow());
        rig.window->Action(TActionId::actHistoryAll)->trigger();
        QCOMPARE(rig.model()->rowCount(), 3);
        QVERIFY(shownNow());

        // Sorting by date puts the old file first.
        QHeaderView *head = tree->header();
        const int x = head->sectionViewportPosition(THistoryListModel::colDate)
                      + head->sectionSize(THistoryListModel::colDate) / 2;
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, QPoint(x, head->height() / 2));
        QCOMPARE(rig.model()->index(0, THistoryListModel::colFile).data().toString(), QStringLiteral("old.mp3"));
        QVERIFY(shownNow());

        // A download that finishes now is listed; the list waits to draw
        // it, but a click finds it where it will be drawn.
        const QImage before = tree->viewport()->grab().toImage();
        rig.add(QStringLiteral("new.iso"), QDate::currentDate(), 0);
        QCOMPARE(rig.model()->rowCount(), 4);
        QModelIndex added;
        for (int r = 0; r < 4; ++r) {
            const QModelIndex index = rig.model()->index(r, THistoryListModel::colFile);
            if (index.data().toString() == QStringLiteral("new.iso"))
                added = index;
        }
        const QRect place = tree->visualRect(added);
        QVERIFY(place.isValid());
        QCOMPARE(tree->indexAt(place.center()).row(), added.row());
        QCOMPARE(tree->viewport()->grab().toImage(), before);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, place.center());
        QCOMPARE(tree->SelectedRows().size(), 1);
        QCOMPARE(tree->SelectedRows().first().row(), added.row());
    }

    // The History list's menu commands and the category view are the
    // window's, made once each: the window's language element reaches them.
    void historyCommandsAreTheWindows()
    {
        Rig rig;
        for (const char *name : {"actPopupHExecute", "actPopupHDelete", "actPopupHCopyReferer", "actHistoryCat"})
            QCOMPARE(rig.window->findChildren<QAction *>(QLatin1String(name)).size(), 1);
        XmlElement language(QStringLiteral("foMain"));
        language.addChild(QStringLiteral("actPopupHExecute"))->setAttribute(QStringLiteral("Caption"),
                                                                          QStringLiteral("&Ouvrir..."));
        ZrTranslator::Translate(rig.window.get(), language);
        QCOMPARE(rig.pages->HistoryView()->Action(QStringLiteral("actPopupHExecute"))->text(),
                 QStringLiteral("&Ouvrir..."));
    }

    // One bar item and one entry in each category menu per category; a
    // rebuild cuts back to the fixed entries first, and "No Category"
    // shows only when there are none.
    void categoryMenusFollowTheCategories()
    {
        Rig rig;
        const QString edit = rig.window->Action(TActionId::actHistoryEdit)->text();
        const int baseImages = rig.window->ButtonImages()->Count() - 2;
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(rig.barItems(), (QStringList{QStringLiteral("Music && Talk"), QStringLiteral("Archives")}));
            QCOMPARE(rig.visibleEntries(QStringLiteral("mnuHistoryCategories")),
                     (QStringList{QStringLiteral("Music && Talk"), QStringLiteral("Archives"), QStringLiteral("-"), edit}));
            rig.pages->BuildCategoryMenus();
        }
        QCOMPARE(rig.window->ButtonImages()->Count(), baseImages + 2);
        QCOMPARE(rig.window->LargeButtonImages()->Count() - rig.window->OutlookBar()->Images().size(), 0);
        const QMenu *listMenu = rig.pages->HistoryView()->Popup()->findChild<QMenu *>(QStringLiteral("CatSubMenu"));
        QVERIFY(listMenu);
        QCOMPARE(listMenu->actions().size(), 3);

        rig.scope->HistoryCats->Delete(7);
        rig.pages->BuildCategoryMenus();
        QCOMPARE(rig.barItems(), QStringList{QStringLiteral("Archives")});
        rig.scope->HistoryCats->Delete(9);
        rig.pages->BuildCategoryMenus();
        QVERIFY(rig.barItems().isEmpty());
        QCOMPARE(rig.window->OutlookBar()->Buttons(TfoMain::grpHistory)->Count(), TMainListPages::FixedHistoryItems);
        QCOMPARE(rig.visibleEntries(QStringLiteral("mnuHistoryCategories")),
                 (QStringList{QStringLiteral("No Category"), QStringLiteral("-"), edit}));
        QCOMPARE(rig.window->ButtonImages()->Count(), baseImages);
        QCOMPARE(listMenu->actions().size(), 1);
    }

    // A category entry shows that category's items under its name, from
    // the menu and from the bar, without becoming the stored view.
    void categoryViews()
    {
        Rig rig;
        QMenu *menu = rig.window->Menu(QStringLiteral("mnuHistoryCategories"));
        menu->actions().at(1)->trigger();
        QCOMPARE(rig.window->Pages()->currentIndex(), int(TfoMain::HistorySheet));
        QCOMPARE(rig.rows(), QStringList{QStringLiteral("a.zip")});
        QCOMPARE(rig.window->CurrentView(), rig.pages->CategoryAction());
        QCOMPARE(rig.pages->CategoryAction()->text(), QStringLiteral("Archives"));
        QCOMPARE(rig.window->OutlookBar()->SelectedButton(), int(TfoMain::grpHistory));
        QCOMPARE(rig.window->OutlookBar()->SelectedItem(), TMainListPages::FixedHistoryItems + 1);
        QCOMPARE(rig.scope->Options->GetStr(optSelectedPage), QStringLiteral("HttpDownloads"));

        rig.window->OutlookBar()->Buttons(TfoMain::grpHistory)->Items(TMainListPages::FixedHistoryItems)->Click();
        QCOMPARE(rig.rows(), QStringList{QStringLiteral("old.mp3")});
        QCOMPARE(rig.pages->CategoryAction()->text(), QStringLiteral("Music && Talk"));
        // A new item of the category shown joins it; one of another does not.
        rig.add(QStringLiteral("new.mp3"), QDate::currentDate(), 7);
        rig.add(QStringLiteral("new.zip"), QDate::currentDate(), 9);
        QCOMPARE(rig.rows(), (QStringList{QStringLiteral("new.mp3"), QStringLiteral("old.mp3")}));
        // Today's view after a category view is shown, not taken as the
        // view already on screen.
        rig.window->Action(TActionId::actHistoryToday)->trigger();
        QCOMPARE(rig.rows().size(), 4);

        // The categories dialog closed (here with Cancel, after another
        // part of the program removed the category shown): the menus are
        // rebuilt and the gone category's view is left for All Files.
        menu->actions().at(0)->trigger();
        rig.scope->HistoryCats->Delete(7);
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget *dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        closer.start(20);
        rig.window->Action(TActionId::actHistoryEdit)->trigger();
        QCOMPARE(rig.barItems(), QStringList{QStringLiteral("Archives")});
        QCOMPARE(rig.window->CurrentView(), rig.window->Action(TActionId::actHistoryAll));
        QCOMPARE(rig.rows().size(), 5);
    }

    // History > Clear asks, then empties the history and its list; the
    // recent menus list the newest files.
    void clearAndRecentMenus()
    {
        Rig rig;
        QMenu *recent = rig.window->Menu(QStringLiteral("mnuRecentDownloads"));
        QMenu *tray = rig.window->Menu(QStringLiteral("mnuTrayRecentDownloads"));
        for (QMenu *menu : {recent, tray}) {
            emit menu->aboutToShow();
            QStringList texts;
            for (const QAction *a : menu->actions()) {
                if (a->isVisible())
                    texts << QFileInfo(a->toolTip()).fileName();
            }
            // The first history item is not listed.
            QCOMPARE(texts, (QStringList{QStringLiteral("old.mp3"), QStringLiteral("b.txt")}));
        }

        rig.window->Action(TActionId::actHistoryAll)->trigger();
        rig.scope.Windows->Answer = false;
        rig.window->Action(TActionId::actClearHistory)->trigger();
        QCOMPARE(rig.scope->History->Count(), 3);
        rig.scope.Windows->Answer = true;
        rig.window->Action(TActionId::actClearHistory)->trigger();
        QCOMPARE(rig.scope->History->Count(), 0);
        QVERIFY(rig.rows().isEmpty());
        emit recent->aboutToShow();
        QCOMPARE(recent->actions().size(), 1);
        QVERIFY(recent->actions().first()->isVisible());

        // The first stored project is not listed either.
        const QString project = rig.scope.Folder.filePath(QStringLiteral("p.spf"));
        rig.scope->Options->SetStr(optProjectHistory,
                                   rig.scope.Folder.filePath(QStringLiteral("newest.spf")) + QLatin1Char(',') + project);
        QMenu *projects = rig.window->Menu(QStringLiteral("mnuRecentProjects"));
        emit projects->aboutToShow();
        QCOMPARE(projects->actions().size(), 2);
        QCOMPARE(projects->actions().at(1)->toolTip(), project);
        QVERIFY(!projects->actions().at(1)->isEnabled());
    }

    // Every way the History page opens a file goes through the program's
    // desktop opener: Execute, a double click on the row, Browse, and
    // Recent Downloads in the File and tray menus. When nothing could open
    // the file, the user is told.
    void historyOpensThroughTheDesktopOpener()
    {
        Rig rig;
        auto owned = std::make_unique<RecordingUiWindowServices>();
        RecordingUiWindowServices *windows = owned.get();
        rig.scope->SetWindowServices(std::move(owned));
        rig.scope.Windows = nullptr;
        OpenerScope opener;
        for (const char *name : {"a.zip", "b.txt", "old.mp3"})
            QVERIFY(writeFile(rig.scope.Folder.filePath(QLatin1String(name)), "x"));
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        rig.window->Action(TActionId::actHistoryAll)->trigger();
        THistoryTree *tree = rig.pages->HistoryTree();
        THistoryView *view = rig.pages->HistoryView();
        const auto select = [&](const QString &name) {
            const THistoryListModel *model = tree->Model();
            for (int r = 0; r < model->rowCount(); ++r) {
                const QModelIndex index = model->index(r, THistoryListModel::colFile);
                if (index.data().toString() == name) {
                    tree->setCurrentIndex(index);
                    tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    return index;
                }
            }
            return QModelIndex();
        };
        const QString a = rig.scope.Folder.filePath(QStringLiteral("a.zip"));
        const QString b = rig.scope.Folder.filePath(QStringLiteral("b.txt"));
        const QString old = rig.scope.Folder.filePath(QStringLiteral("old.mp3"));

        QVERIFY(select(QStringLiteral("a.zip")).isValid());
        view->Action(QStringLiteral("actPopupHExecute"))->trigger();
        const QModelIndex row = select(QStringLiteral("b.txt"));
        QVERIFY(row.isValid());
        tree->scrollTo(row);
        // A double click as the desktop delivers it: the first click, then the
        // double click on the same row.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
        view->Action(QStringLiteral("actPopupHBrowse"))->trigger();
        for (const char *name : {"mnuRecentDownloads", "mnuTrayRecentDownloads"}) {
            QMenu *menu = rig.window->Menu(QLatin1String(name));
            emit menu->aboutToShow();
            // The first shown entry; "none" stays hidden while there are files.
            const QList<QAction *> entries = menu->actions();
            const auto shown = std::find_if(entries.begin(), entries.end(), [](QAction *a) { return a->isVisible(); });
            QAction *newest = shown == entries.end() ? nullptr : *shown;
            QVERIFY(newest && newest->toolTip() == old);
            newest->trigger();
        }
        QCOMPARE(opener.opened(), (QStringList{a, b, rig.scope.Folder.path(), old, old}));
        // The rig loads no protocol plug-in, which the start says; nothing
        // else is said.
        const QStringList said = windows->Messages.filter(QStringLiteral("No protocol plug-in"));
        QVERIFY2(windows->Messages.size() == said.size(), qPrintable(windows->Messages.join(u'\n')));
        windows->Messages.clear();

        opener.Backend.NoProgram = true;
        select(QStringLiteral("a.zip"));
        view->Action(QStringLiteral("actPopupHExecute"))->trigger();
        QCOMPARE(windows->Messages, QStringList{Strings::fillPlaceholder(Strings::OpenFileFailed, u"%path%", a)});

        // A file deleted since it was listed is not handed over, and the
        // user hears why.
        opener.Backend.NoProgram = false;
        QVERIFY(QFile::remove(b));
        select(QStringLiteral("b.txt"));
        view->Action(QStringLiteral("actPopupHExecute"))->trigger();
        QCOMPARE(windows->Messages.last(), Strings::fillPlaceholder(Strings::OpenFileMissing, u"%path%", b));
        QCOMPARE(opener.opened().count(b), 1);
    }
};

QTEST_MAIN(TestMainListPages)
#include "tst_mainlistpages.moc"
