/*
 * Qt Test cases for the main window's command actions. A Rig builds a TfoMain over a
 * ControllerScope that loads the "fakeprotocol" plug-in, attaches CommandDownload fakes to the
 * controller's download list and adds projects to the Projects list. It also offers helpers to
 * switch pages, select rows, read menus and count start passes. Each slot builds its own Rig,
 * triggers actions by objectName or TActionId, and then checks the commands recorded on the fakes,
 * the questions and messages the scope's window services record, option values and project fields.
 * Tests that give downloads a local project clear that link before returning, because the project
 * dies before the Rig frees its downloads.
 */
#include "common/controllerscope.h"
#include "common/fakedownload.h"
#include "common/scriptedchooser.h"
#include "contract/notifier.h"
#include "contract/pluginprotocol.h"
#include "core/downloadevents.h"
#include "core/engine/project.h"
#include "core/engine/projects.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/strings.h"
#include "ui/forms/downloadlist.h"
#include "ui/forms/downloadviews.h"
#include "ui/forms/main.h"
#include "ui/forms/mainactions.h"
#include "ui/forms/projectlist.h"

#include <QAction>
#include <QFile>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

// A download whose status command asks for a start pass, as a real one's
// status event does; it counts the properties windows it was asked for.
class CommandDownload : public FakeDownload
{
public:
    using FakeDownload::FakeDownload;
    // Incremented by ShowProperties; the properties test sums it over all downloads to count the
    // windows opened for each answer.
    int PropertiesShown = 0;
    // Lets a pause or stop walk over several downloads show whether it batches the start-pass
    // requests or sends one per download.
    void SetStatus(quint8 status) override
    {
        // The base call runs first, so the command is recorded before any start pass is asked for.
        FakeDownload::SetStatus(status);
        // Only when Sucker is set; without it the status change asks for nothing.
        if (Sucker)
            Sucker->StartDownloads();
    }
    // Counts the request instead of opening a window, so tests can run without a visible
    // properties dialog.
    void ShowProperties() override { ++PropertiesShown; }
};

// A main window over a controller with the fake protocol plug-in, whose
// start passes are counted; downloads are fakes the lists show.
struct Rig
{
    // The scope is already built here, because members are constructed in declaration order and
    // scope comes first.
    Rig()
    {
        // Replaces the free-space query with a fixed answer before the window exists, so nothing
        // the window reads at start depends on the machine's disks.
        scope->FreeSpaceQuery = [](const QString &) { return qint64(-1); };
        // The window is built only after the query is replaced, because it may ask during
        // construction.
        window = std::make_unique<TfoMain>();
        // Null if the window made no TMainActions child; actionsAreUniqueByNameAndKey checks for
        // that first.
        actions = window->findChild<TMainActions *>();
    }
    ~Rig()
    {
        // The window and its lists go first, so no view still holds a download when the downloads
        // are freed below.
        window.reset();
        // Only downloads the controller still finds under their serial are freed; one a command
        // has already removed is skipped rather than freed twice.
        for (CommandDownload *d : std::as_const(downloads)) {
            if (scope->Downloads->find(serials.value(d)))
                d->Free();
        }
    }
    // Makes a fake download, attaches it to the controller and records its serial; defaults are no
    // project, dsWaiting and priority 0.
    CommandDownload *add(const QString &url, quint8 kind, TSProject *project = nullptr, quint8 status = dsWaiting,
                         quint8 priority = 0)
    {
        // Not owned by the Rig through a smart pointer; it is freed in the destructor through
        // Free, and only while still attached.
        auto *d = new CommandDownload(url);
        d->Kind = kind;
        d->Project = project;
        d->Status = status;
        d->Priority = priority;
        // Only news downloads get a "title" value; listMenus later selects a news download under a
        // group row of the News list.
        if (kind == dkNews)
            d->Values.insert(QStringLiteral("title"), QStringLiteral("alt.binaries.test"));
        // attach returns the serial the destructor uses to check whether the download is still
        // listed.
        serials.insert(d, scope->Downloads->attach(d, nullptr));
        downloads << d;
        return d;
    }
    // A project the controller lists, with its row in a Projects list
    // placed on the Projects page.
    TSProject *addProject(const QString &name, quint8 status = psPaused)
    {
        // Released from its unique_ptr because the controller's project list takes the raw
        // pointer; tests hold it only through QPointer, which reads null if it is deleted.
        TSProject *p = TSProject::Create(QStringLiteral("Web")).release();
        p->Name = name;
        p->Status = status;
        p->SavePath = scope.Folder.filePath(name);
        scope->Projects->Add(p);
        // The model is told directly, so the project's row exists in the list before any test
        // selects it.
        projectTree()->Model()->ProjectAdded(p);
        return p;
    }
    // Returns the Projects page's tree, creating it on first use; later calls find the same one
    // through findChild, so a Rig never has two.
    TProjectTree *projectTree()
    {
        QWidget *page = window->Page(TfoMain::ProjectsSheet);
        auto *tree = page->findChild<TProjectTree *>();
        if (!tree) {
            tree = new TProjectTree(page);
            page->layout()->addWidget(tree);
        }
        return tree;
    }
    // The window's action of that objectName, which the language files use.
    QAction *named(const QString &name) const
    {
        // Direct children only, the same scope actionsAreUniqueByNameAndKey walks; returns null
        // for an unknown name, and callers do not check for that.
        return window->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
    }
    // Switches the list page by triggering a view action such as "actWeb", "actAll" or
    // "actProjects".
    void show(const char *view) const { named(QLatin1String(view))->trigger(); }
    // The three accessors return the window's HTTP, All and News lists; they do not switch pages.
    TDownloadTree *http() const { return window->DownloadViews()->HttpTree(); }
    TDownloadTree *all() const { return window->DownloadViews()->AllTree(); }
    TDownloadTree *nntp() const { return window->DownloadViews()->NntpTree(); }
    static void selectAllRows(TListTree *tree)
    {
        // Contrast with the window's actSelectAll, which the selection test shows reaches rows
        // under a collapsed group.
        tree->selectAll();
        // selectAll covers what the view shows; children of closed rows
        // are left alone, as the user's selection would.
    }
    static void selectRow(TListTree *tree, const QModelIndex &index,
                          QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect)
    {
        // Rows is always added, so a single index selects the whole row; the default replaces the
        // selection, while Select adds to it.
        tree->selectionModel()->select(index, how | QItemSelectionModel::Rows);
    }
    int passes() const
    {
        // Asks the fake protocol for its count of ProcessQueue calls, which arrives as text and is
        // turned into an int; tests compare it before and after an action rather than against a
        // fixed value.
        return scope->Plugins->protocolForScheme(QStringLiteral("fake"))
            ->SendMessage(QStringLiteral("calls"), QStringLiteral("ProcessQueue"))
            .toString()
            .toInt();
    }
    // The entries of an opened list menu, as their captions without "&";
    // separators as "-".
    static QStringList entries(QMenu *menu)
    {
        // Emitting aboutToShow lets the menu rebuild its entries for the current selection before
        // they are read.
        emit menu->aboutToShow();
        QStringList out;
        for (QAction *a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : QString(a->text()).remove(QLatin1Char('&')));
        return out;
    }
    QString checkedPriority() const
    {
        QString checked;
        // Names of checked priority entries are concatenated, so the result is empty when none is
        // checked, and comparing it with one name proves that exactly that entry is checked.
        for (QAction *a : actions->Action(TActionId::actPopupHPriority)->menu()->actions()) {
            if (a->isChecked())
                checked += a->objectName();
        }
        return checked;
    }

    // The scope loads only the fake protocol plug-in. Being declared first, it is constructed
    // before the window and destroyed after it.
    ControllerScope scope{QStringList{QStringLiteral("fakeprotocol")}};
    std::unique_ptr<TfoMain> window;
    TMainActions *actions = nullptr;
    // The order in which downloads were added; properties sums PropertiesShown over it.
    QList<CommandDownload *> downloads;
    // Serial returned by attach for each download, looked up again in the destructor.
    QHash<CommandDownload *, qint64> serials;
};

} // namespace

class TestMainActions : public QObject
{
    Q_OBJECT

private slots:
    // Every command has one action by its name, and no key reaches two
    // actions (Ctrl+N would otherwise open the news page or the wizard
    // depending on the order the actions were made in).
    void actionsAreUniqueByNameAndKey()
    {
        // A fresh Rig per slot, so no state carries over between tests.
        Rig rig;
        QVERIFY(rig.actions);
        // The language files reach the action list by this objectName.
        QCOMPARE(rig.actions->objectName(), QStringLiteral("ActionList1"));
        QHash<QString, QString> keys;
        QSet<QString> names;
        for (QAction *action : rig.window->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Only names with the "act" prefix must be unique; other direct-child actions may
            // share a name.
            if (action->objectName().startsWith(QLatin1String("act"))) {
                QVERIFY2(!names.contains(action->objectName()), qPrintable(action->objectName()));
                names.insert(action->objectName());
            }
            // Every shortcut of every direct-child action is checked, not just the primary one.
            for (const QKeySequence &key : action->shortcuts()) {
                const QString text = key.toString();
                // On a clash the message names the key, the action that took it first and the
                // second one.
                QVERIFY2(!keys.contains(text),
                         qPrintable(text + QLatin1String(": ") + keys.value(text) + QLatin1String(", ")
                                    + action->objectName()));
                keys.insert(text, action->objectName());
            }
        }
        // Actions() holds exactly one action per TActionId value, in enum order.
        QCOMPARE(rig.actions->Actions().size(), int(TActionId::Count));
        for (int i = 0; i < int(TActionId::Count); ++i) {
            QAction *action = rig.actions->Actions().at(i);
            // Each index must give the same action through the window's lookup and through its
            // objectName.
            QCOMPARE(rig.window->Action(TActionId(i)), action);
            QCOMPARE(rig.named(action->objectName()), action);
        }
        // Pinned keys for commands that are easy to mix up, such as Ctrl+N against Ctrl+Shift+N.
        const QList<QPair<const char *, QKeySequence>> expected = {
            {"actNewJob", QKeySequence(Qt::CTRL | Qt::Key_N)},
            {"actNews", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
            {"actFileExit", QKeySequence(Qt::ALT | Qt::Key_F4)},
            {"actDownloadStop", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
            {"actMinimizeMain", QKeySequence(Qt::CTRL | Qt::Key_F4)},
        };
        for (const auto &[name, key] : expected)
            QCOMPARE(rig.named(QLatin1String(name))->shortcut(), key);
        QVERIFY(rig.window->Action(TActionId::actSounds)->isCheckable());
        QCOMPARE(rig.window->Action(TActionId::actDownloadPause)->statusTip(),
                 QStringLiteral("Pause selected download(s)"));
        // The "Category" property is read as a plain dynamic property of the action.
        QCOMPARE(rig.window->Action(TActionId::actDownloadPause)->property("Category").toString(),
                 QStringLiteral("Downloads"));
    }

    void commandsOnOneDownload_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<quint8>>("commands");
        // A running download is not queued again, so no command is recorded at all.
        QTest::newRow("start running: left alone") << "actDownloadPlay" << int(dsRunning) << QList<quint8>{};
        QTest::newRow("start paused: queued") << "actDownloadPlay" << int(dsPaused) << QList<quint8>{dcQueue};
        QTest::newRow("start failed: queued") << "actDownloadPlay" << int(dsFailed) << QList<quint8>{dcQueue};
        QTest::newRow("pause running") << "actDownloadPause" << int(dsRunning) << QList<quint8>{dcPause};
        QTest::newRow("delete paused") << "actDownloadStop" << int(dsPaused) << QList<quint8>{dcStop};
    }
    void commandsOnOneDownload()
    {
        QFETCH(QString, action);
        QFETCH(int, status);
        QFETCH(QList<quint8>, commands);
        Rig rig;
        // Delete confirmation is switched off so the stop row does not wait for an answer.
        rig.scope->Options->SetBool(optConfDown, false);
        CommandDownload *d = rig.add(QStringLiteral("fake://host/a"), dkHttp, nullptr, quint8(status));
        rig.show("actWeb");
        Rig::selectAllRows(rig.http());
        rig.named(action)->trigger();
        // Each row expects at most one command, so a second command on the same download would
        // fail the comparison.
        QCOMPARE(d->Commands, commands);
        // No message: a selected row must not produce the "select an item" notice.
        QVERIFY(rig.scope.Windows->Messages.isEmpty());
        // The action must leave the controller's batch state closed once it ends.
        QVERIFY(!rig.scope->InBatch());
    }

    // A project row in the All list stands for the downloads under it.
    void projectGroupStartsItsChildren()
    {
        Rig rig;
        // The project is owned by this local unique_ptr, not by the controller.
        auto project = TSProject::Create(QStringLiteral("Web"));
        project->Name = QStringLiteral("Site");
        CommandDownload *a = rig.add(QStringLiteral("fake://host/a"), dkHttp, project.get(), dsPaused);
        CommandDownload *b = rig.add(QStringLiteral("fake://host/b"), dkHttp, project.get(), dsRunning);
        CommandDownload *single = rig.add(QStringLiteral("fake://host/c"), dkHttp, nullptr, dsPaused);
        rig.show("actAll");
        // Row 0 of the All list is expected to be the project group; the next line checks its node
        // kind.
        const QModelIndex group = rig.all()->Model()->index(0, 0);
        QCOMPARE(rig.all()->NodeAt(group)->Kind, TDownloadNode::ProjectRow);
        // The group and one of its children: each download once.
        Rig::selectRow(rig.all(), group);
        // The group and its first child are both selected. a must still get dcQueue once, the
        // running b nothing, and the unselected single download nothing.
        Rig::selectRow(rig.all(), rig.all()->Model()->index(0, 0, group), QItemSelectionModel::Select);
        rig.window->Action(TActionId::actDownloadPlay)->trigger();
        QCOMPARE(a->Commands, QList<quint8>{dcQueue});
        QVERIFY(b->Commands.isEmpty());
        QVERIFY(single->Commands.isEmpty());
        // The project dies before the Rig at the end of this slot, so the links are cleared first
        // and the destructor never sees a dangling project.
        for (CommandDownload *d : {a, b})
            d->Project = nullptr;
    }

    // The downloads' status commands ask for start passes; the walk holds
    // them and runs one at the end.
    void pausingThreeRunsOnePass()
    {
        Rig rig;
        QList<CommandDownload *> ds;
        for (int i = 0; i < 3; ++i)
            ds << rig.add(QStringLiteral("fake://host/%1").arg(i), dkHttp, nullptr, dsRunning);
        rig.show("actWeb");
        Rig::selectAllRows(rig.http());
        // Read before the action, so that only the passes the pause causes are counted.
        const int before = rig.passes();
        rig.window->Action(TActionId::actDownloadPause)->trigger();
        // Three status changes, each asking for a pass through CommandDownload::SetStatus, must
        // end in exactly one pass.
        QCOMPARE(rig.passes(), before + 1);
        for (CommandDownload *d : ds)
            QCOMPARE(d->Commands, QList<quint8>{dcPause});
        QVERIFY(!rig.scope->InBatch());
        // A pause walk must not leave the controller marked as closing.
        QVERIFY(!rig.scope->Closing);
    }

    // For each row: the page selected, the two confirmation options, the scripted answer, whether
    // the question is expected, and whether the deletion happens.
    void deleteConfirmation_data()
    {
        QTest::addColumn<bool>("projects");
        QTest::addColumn<bool>("confProject");
        QTest::addColumn<bool>("confDown");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        // Projects follow ConfProject only. In the row where ConfProject is off and ConfDown is
        // on, nothing is asked and the project is stopped anyway.
        QTest::newRow("projects, ConfProject on, ConfDown off: asked")
            << true << true << false << true << true << true;
        QTest::newRow("projects, ConfProject on, No") << true << true << true << false << true << false;
        QTest::newRow("projects, ConfProject off, ConfDown on: not asked")
            << true << false << true << false << false << true;
        // Downloads follow ConfDown only, so ConfProject being on in the last row still asks
        // nothing.
        QTest::newRow("downloads, ConfDown on, No") << false << false << true << false << true << false;
        QTest::newRow("downloads, ConfDown on, Yes") << false << false << true << true << true << true;
        QTest::newRow("downloads, ConfDown off, ConfProject on: not asked")
            << false << true << false << false << false << true;
    }
    void deleteConfirmation()
    {
        QFETCH(bool, projects);
        QFETCH(bool, confProject);
        QFETCH(bool, confDown);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        Rig rig;
        rig.scope->Options->SetBool(optConfProject, confProject);
        rig.scope->Options->SetBool(optConfDown, confDown);
        // The recorded window services answer every question with this value.
        rig.scope.Windows->Answer = answer;
        CommandDownload *d = rig.add(QStringLiteral("fake://host/a"), dkHttp);
        // A QPointer, because deleting the project may destroy it; a null pointer counts as
        // deleted.
        QPointer<TSProject> project = rig.addProject(QStringLiteral("Site"));
        if (projects) {
            rig.show("actProjects");
            Rig::selectAllRows(rig.projectTree());
        } else {
            rig.show("actWeb");
            Rig::selectAllRows(rig.http());
        }
        rig.window->Action(TActionId::actDownloadStop)->trigger();
        QCOMPARE(rig.scope.Windows->Questions, asked ? QStringList{Strings::ConfDelete} : QStringList{});
        if (projects) {
            // A deleted project is either gone or in the stopped state.
            QCOMPARE(!project || project->Status == psStopped, deleted);
            QVERIFY(d->Commands.isEmpty());
        } else {
            QCOMPARE(d->Commands == QList<quint8>{dcStop}, deleted);
            // Deleting downloads leaves the project untouched and still paused.
            QVERIFY(project && project->Status == psPaused);
        }
    }

    void projectsStartAndPause()
    {
        Rig rig;
        QPointer<TSProject> paused = rig.addProject(QStringLiteral("Paused"), psPaused);
        QPointer<TSProject> running = rig.addProject(QStringLiteral("Running"), psRunning);
        rig.show("actProjects");
        Rig::selectAllRows(rig.projectTree());
        rig.window->Action(TActionId::actDownloadPlay)->trigger();
        QVERIFY(paused && running);
        // Play sets a paused project to waiting, not running; a running one keeps its state.
        QCOMPARE(paused->Status, quint8(psWaiting));
        QCOMPARE(running->Status, quint8(psRunning));
        // Pause reaches both projects, whatever their state was.
        rig.window->Action(TActionId::actDownloadPause)->trigger();
        QCOMPARE(paused->Status, quint8(psPaused));
        QCOMPARE(running->Status, quint8(psPaused));
        // Priorities go to the projects the same way.
        rig.window->Action(TActionId::actPopupHPriorityTopMost)->trigger();
        // Top Most gives 5, the same value menuPriorityCheck maps to the Top Most entry.
        QCOMPARE(paused->Priority, quint8(5));
        QCOMPARE(running->Priority, quint8(5));
    }

    // File > Open Project: a box for project files; Cancel, or a name that
    // is no file, opens nothing; a chosen file goes to the project dialog.
    void openProjectCommand()
    {
        Rig rig;
        ChooserScope chooser;
        // Filters the recorded window calls down to those that opened a project.
        const auto opened = [&rig] { return rig.scope.Windows->Calls.filter(QStringLiteral("openProject")); };
        // The chooser is scripted before the trigger; the next box it is shown returns Cancel.
        chooser->cancel();
        rig.window->Action(TActionId::actOpenProject)->trigger();
        QCOMPARE(chooser->Boxes.size(), 1);
        // One open box with a single filter for project files.
        QCOMPARE(chooser->Boxes.first().Kind, QStringLiteral("open"));
        QCOMPARE(chooser->Boxes.first().Request.Filters, QStringList{QStringLiteral("Project File (*.spf)")});
        QVERIFY(opened().isEmpty());

        // A chosen path with no file behind it must not reach the project dialog.
        chooser->answer(rig.scope.Folder.filePath(QStringLiteral("missing.spf")));
        rig.window->Action(TActionId::actOpenProject)->trigger();
        QVERIFY(opened().isEmpty());

        const QString file = rig.scope.Folder.filePath(QStringLiteral("chosen.spf"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The file only has to exist; its content is never checked here.
        out.write("<Project/>");
        out.close();
        chooser->answer(file);
        rig.window->Action(TActionId::actOpenProject)->trigger();
        // Exactly one open call, carrying the chosen path.
        QCOMPARE(opened(), QStringList{QStringLiteral("openProject: ") + file});
    }

    // Without a list or a selection the commands say so and change nothing.
    void commandsNeedASelection_data()
    {
        // For each row: the view action shown before the commands, and whether the HTTP rows are
        // selected first.
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("select");
        QTest::newRow("news page") << "actNews" << true;
        QTest::newRow("history page") << "actHistoryAll" << true;
        // The first two rows select HTTP rows but then show a page that is not a download list;
        // the selection must not leak into that page.
        QTest::newRow("HTTP list, nothing selected") << "actWeb" << false;
        QTest::newRow("Projects page without a selection") << "actProjects" << false;
    }
    void commandsNeedASelection()
    {
        QFETCH(QString, view);
        QFETCH(bool, select);
        Rig rig;
        // Off, so a stop that wrongly went through would not be held back by a question.
        rig.scope->Options->SetBool(optConfDown, false);
        CommandDownload *d = rig.add(QStringLiteral("fake://host/a"), dkHttp, nullptr, dsPaused);
        if (select)
            Rig::selectAllRows(rig.http());
        rig.named(view)->trigger();
        for (const char *command : {"actDownloadPlay", "actDownloadPause", "actDownloadStop"})
            rig.named(QLatin1String(command))->trigger();
        // Play, pause and stop each give the StatusSelect message once, three in all.
        QCOMPARE(rig.scope.Windows->Messages, QStringList(3, Strings::StatusSelect));
        QVERIFY(d->Commands.isEmpty());
        // Priority and properties do nothing at all.
        rig.window->Action(TActionId::actPopupHPriorityIdle)->trigger();
        rig.window->Action(TActionId::actPopupHProperties)->trigger();
        // The priority stays at the 0 set by add, and no properties window opens.
        QCOMPARE(d->Priority, quint8(0));
        QCOMPARE(d->PropertiesShown, 0);
    }

    void priorityOfGroupsAndDownloads()
    {
        Rig rig;
        auto project = TSProject::Create(QStringLiteral("Web"));
        project->Name = QStringLiteral("Site");
        // a and b start at 3 and 1 in one project; c has no project.
        CommandDownload *a = rig.add(QStringLiteral("fake://host/a"), dkHttp, project.get(), dsPaused, 3);
        CommandDownload *b = rig.add(QStringLiteral("fake://host/b"), dkHttp, project.get(), dsPaused, 1);
        CommandDownload *c = rig.add(QStringLiteral("fake://host/c"), dkHttp, nullptr, dsPaused, 1);
        rig.show("actWeb");
        // Row 0 of the HTTP list is the project's group row.
        Rig::selectRow(rig.http(), rig.http()->Model()->index(0, 0));
        rig.window->Action(TActionId::actPopupHPriorityAboveNormal)->trigger();
        // Above Normal gives 4 to both children of the selected group, while c, outside it, keeps
        // its 1.
        QCOMPARE(a->Priority, quint8(4));
        QCOMPARE(b->Priority, quint8(4));
        QCOMPARE(c->Priority, quint8(1));
        for (CommandDownload *d : {a, b})
            d->Project = nullptr;
    }

    void menuPriorityCheck_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("checked");
        // Two priorities that differ check no entry; only a common value checks one.
        QTest::newRow("3 and 5: none") << 3 << 5 << QString();
        QTest::newRow("3 and 3: Normal") << 3 << 3 << "actPopupHPriorityNormal";
        QTest::newRow("5 and 5: Top Most") << 5 << 5 << "actPopupHPriorityTopMost";
        // Priority 0 has no entry, so none is checked.
        QTest::newRow("undefined: none") << 0 << 0 << QString();
    }
    void menuPriorityCheck()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, checked);
        Rig rig;
        rig.add(QStringLiteral("fake://host/a"), dkHttp, nullptr, dsPaused, quint8(first));
        rig.add(QStringLiteral("fake://host/b"), dkHttp, nullptr, dsPaused, quint8(second));
        rig.show("actWeb");
        Rig::selectAllRows(rig.http());
        // The download popup is read with both HTTP rows selected.
        const QStringList menu = Rig::entries(rig.actions->DownloadPopup());
        QVERIFY(menu.contains(QStringLiteral("Priority")));
        // Two rows: no name entry.
        QVERIFY(!menu.contains(QStringLiteral("fake://host/a")));
        QCOMPARE(rig.checkedPriority(), checked);
    }

    void listMenus()
    {
        Rig rig;
        auto project = TSProject::Create(QStringLiteral("Web"));
        project->Name = QStringLiteral("A Site With A Long Name");
        CommandDownload *inGroup = rig.add(QStringLiteral("fake://host/a"), dkHttp, project.get(), dsPaused, 4);
        CommandDownload *news = rig.add(QStringLiteral("news://host/1"), dkNews, nullptr, dsPaused, 2);
        QMenu *menu = rig.actions->DownloadPopup();
        rig.show("actWeb");
        // Nothing selected: one entry.
        QCOMPARE(Rig::entries(menu), QStringList{QStringLiteral("Please select an item")});
        QVERIFY(!rig.window->Action(TActionId::actPopupHProperties)->isEnabled());

        // A group row: its name cut to 15 characters, its first child
        // download's priority.
        Rig::selectRow(rig.http(), rig.http()->Model()->index(0, 0));
        QStringList entries = Rig::entries(menu);
        QCOMPARE(entries.first(), QStringLiteral("A Site With A L..."));
        QVERIFY(entries.contains(QStringLiteral("Open URL in Browser")));
        QVERIFY(!entries.contains(QStringLiteral("Please select an item")));
        // The group shows its first child's priority 4 as Above Normal.
        QCOMPARE(rig.checkedPriority(), QStringLiteral("actPopupHPriorityAboveNormal"));
        QVERIFY(rig.window->Action(TActionId::actPopupHProperties)->isEnabled());

        // News downloads have no page to open.
        rig.show("actNewsgroups");
        const QModelIndex group = rig.nntp()->Model()->index(0, 0);
        // The news download under the first News group row, priority 2.
        Rig::selectRow(rig.nntp(), rig.nntp()->Model()->index(0, 0, group));
        entries = Rig::entries(menu);
        QCOMPARE(entries.first(), QStringLiteral("news://host/1"));
        QVERIFY(!entries.contains(QStringLiteral("Open URL in Browser")));
        QVERIFY(entries.contains(QStringLiteral("Copy URL ")));
        // Priority 2 checks Below Normal, and a news download offers Copy URL but no browser
        // entry.
        QCOMPARE(rig.checkedPriority(), QStringLiteral("actPopupHPriorityBelowNormal"));
        // A news-group row alone holds neither a download nor a project.
        Rig::selectRow(rig.nntp(), group);
        // The group row alone resolves to no download and no project, so only the notice is shown.
        QCOMPARE(Rig::entries(menu), QStringList{QStringLiteral("Please select an item")});

        // The Projects list shows the full name.
        rig.addProject(QStringLiteral("A Project With A Long Name"));
        rig.show("actProjects");
        // The Projects list uses the projects popup, not the download one.
        QCOMPARE(rig.projectTree()->PopupMenu(), rig.actions->ProjectsPopup());
        QCOMPARE(Rig::entries(rig.actions->ProjectsPopup()), QStringList{QStringLiteral("Please select an item")});
        Rig::selectAllRows(rig.projectTree());
        entries = Rig::entries(rig.actions->ProjectsPopup());
        QCOMPARE(entries.first(), QStringLiteral("A Project With A Long Name"));
        QVERIFY(!entries.contains(QStringLiteral("Open URL in Browser")));
        // Cleared for the same reason as in projectGroupStartsItsChildren: the local project is
        // destroyed before the Rig.
        inGroup->Project = nullptr;
        Q_UNUSED(news);
    }

    void properties_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("shown");
        // Up to 10 rows open without a question; from 11 on the user is asked, and No opens no
        // window at all.
        QTest::newRow("10: not asked") << 10 << false << false << 10;
        QTest::newRow("11: asked, Yes") << 11 << true << true << 11;
        QTest::newRow("11: asked, No") << 11 << false << true << 0;
    }
    void properties()
    {
        QFETCH(int, count);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(int, shown);
        Rig rig;
        rig.scope.Windows->Answer = answer;
        for (int i = 0; i < count; ++i)
            rig.add(QStringLiteral("fake://host/%1").arg(i), dkHttp);
        rig.show("actWeb");
        Rig::selectAllRows(rig.http());
        // A double click enables the action for the selection first.
        rig.window->Action(TActionId::actPopupHProperties)->setEnabled(false);
        emit rig.http()->doubleClicked(rig.http()->Model()->index(0, 0));
        // The question quotes the number of selected items.
        const QString question = QStringLiteral("You are going to show the properties of %1 items. Are you sure?")
                                     .arg(count);
        QCOMPARE(rig.scope.Windows->Questions, asked ? QStringList{question} : QStringList{});
        int total = 0;
        for (CommandDownload *d : std::as_const(rig.downloads))
            total += d->PropertiesShown;
        QCOMPARE(total, shown);
    }

    // Select all reaches rows under closed groups; invert flips every row.
    void selection()
    {
        Rig rig;
        auto project = TSProject::Create(QStringLiteral("Web"));
        project->Name = QStringLiteral("Site");
        QList<CommandDownload *> grouped = {rig.add(QStringLiteral("fake://host/a"), dkHttp, project.get()),
                                            rig.add(QStringLiteral("fake://host/b"), dkHttp, project.get())};
        rig.add(QStringLiteral("fake://host/c"), dkHttp);
        rig.show("actWeb");
        TDownloadTree *tree = rig.http();
        const QModelIndex group = tree->Model()->index(0, 0);
        // Collapsed, so the selection below must reach children the view does not show.
        tree->collapse(group);
        rig.window->Action(TActionId::actSelectAll)->trigger();
        // Four rows: the group, its two children and c.
        QCOMPARE(tree->SelectedRows().size(), 4);
        rig.window->Action(TActionId::actSelectNone)->trigger();
        QVERIFY(tree->SelectedRows().isEmpty());
        Rig::selectRow(tree, tree->Model()->index(0, 0, group));
        // Only the first child is selected, so inverting leaves the group, the second child and c:
        // three rows.
        rig.window->Action(TActionId::actInvertSelect)->trigger();
        const QModelIndexList rows = tree->SelectedRows();
        QCOMPARE(rows.size(), 3);
        QVERIFY(!rows.contains(tree->Model()->index(0, 0, group)));
        QVERIFY(rows.contains(tree->Model()->index(1, 0, group)));
        for (CommandDownload *d : grouped)
            d->Project = nullptr;
    }

    void toggles_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("value");
        // For each row: the toggle, its expected checked state, an option id or -1, the section
        // for the speed limits, and the expected stored value.
        QTest::newRow("sounds off") << "actSounds" << false << int(optNoSound) << QString() << true;
        QTest::newRow("sounds on") << "actSounds" << true << int(optNoSound) << QString() << false;
        QTest::newRow("monitoring off") << "actMonitoring" << false << int(optMonitorDisabled) << QString() << true;
        QTest::newRow("banners filtered") << "actFilterBanner" << true << int(optFiltering) << QString() << true;
        // With option -1 the value is LimitSpeed in the named section rather than a plain option.
        QTest::newRow("HTTP speed") << "actSpeedHttp" << true << -1 << "DownHttp" << true;
        QTest::newRow("NNTP speed off") << "actSpeedNntp" << false << -1 << "DownNntp" << false;
    }
    void toggles()
    {
        QFETCH(QString, action);
        QFETCH(bool, checked);
        QFETCH(int, option);
        QFETCH(QString, section);
        QFETCH(bool, value);
        Rig rig;
        QAction *toggle = rig.named(action);
        // Set to the opposite state so that triggering, which flips a checkable action, lands on
        // the expected one.
        toggle->setChecked(!checked);
        // The stored value starts opposite too, proving that the trigger wrote it.
        if (option >= 0)
            rig.scope->Options->SetBool(option, !value);
        else
            rig.scope->Options->SetSectionBool(section, QStringLiteral("LimitSpeed"), !value);
        toggle->trigger();
        QCOMPARE(toggle->isChecked(), checked);
        if (option >= 0)
            QCOMPARE(rig.scope->Options->GetBool(option), value);
        else
            QCOMPARE(rig.scope->Options->GetSectionBool(section, QStringLiteral("LimitSpeed"), !value), value);
    }
};

// Supplies main(), which creates the application object and runs every slot of TestMainActions.
QTEST_MAIN(TestMainActions)
#include "tst_mainactions.moc"
