/*
 * Tests the main window through a MainRig, which writes an Options.xml into the temporary program
 * folder of a ControllerScope and only then builds a TfoMain, so the window's FormCreate reads
 * those settings. Each test then triggers the window's actions and checks the shown page, the
 * outlook bar's selection, panel visibility, the options the controller holds, and the settings
 * file the exit steps write. The static helpers CheckedBounds and SelectViewForUrl are checked
 * against data rows. Downloads are FakeDownload objects attached to the controller's list, and the
 * update check runs against a local test server.
 */
#include "common/controllerscope.h"
#include "common/fakedownload.h"
#include "common/testserver.h"
#include "base/xmldocument.h"
#include "core/downloadevents.h"
#include "core/engine/projects.h"
#include "core/options.h"
#include "core/services/updatecheck.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "ui/controls/outlookbar.h"
#include "ui/forms/detailslist.h"
#include "ui/forms/downloadlist.h"
#include "ui/forms/downloadviews.h"
#include "ui/forms/main.h"
#include "ui/forms/projectproperties.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QJsonObject>
#include <QPointer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A controller in a temporary program folder whose Options.xml holds the
// given elements, and a main window over it.
struct MainRig
{
    // The given elements go inside the Options root; create false leaves FormCreate to the test,
    // so files can be placed in the folder first; builtPlugins is passed on to the scope.
    explicit MainRig(const QString &elements = QString(), bool create = true, const QStringList &builtPlugins = {})
        : scope({}, builtPlugins)
    {
        // Written before the window exists, because FormCreate reads the settings file.
        writeOptions(elements);
        window = std::make_unique<TfoMain>();
        if (create)
            window->FormCreate();
    }
    ~MainRig()
    {
        // Drops the window while the controller scope it was built over is still alive.
        window.reset();
    }
    void writeOptions(const QString &elements) const
    {
        // Overwrites any earlier file; if it cannot be opened nothing is written and no error is
        // raised. Every file carries LastUpdateCheck 99999999, which the update test later expects
        // to find unchanged.
        QFile file(scope.Folder.filePath(QStringLiteral("Options.xml")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Options><LastUpdateCheck>99999999</LastUpdateCheck>"
                                      "%1</Options>\n")
                           .arg(elements)
                           .toUtf8());
    }
    // The settings the program wrote, or null.
    std::unique_ptr<XmlDocument> written() const
    {
        // Returns null when the file cannot be loaded, for example after a test removed it.
        auto doc = std::make_unique<XmlDocument>();
        if (!doc->loadFromFile(scope.Folder.filePath(QStringLiteral("Options.xml"))))
            return nullptr;
        return doc;
    }
    QString page() const
    {
        // The object name of the widget the page stack shows, such as "HttpSheet".
        return window->Pages()->currentWidget()->objectName();
    }

    // Gives the temporary Folder and the Windows message list, and through -> the controller with
    // its Options, Downloads and Projects.
    ControllerScope scope;
    std::unique_ptr<TfoMain> window;
};

} // namespace

// Each slot builds its own rig, so no state is carried from one test to the next.
class TestMain : public QObject
{
    Q_OBJECT

private slots:
    void storedBoundsAreCheckedAgainstTheScreen_data()
    {
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<QRect>("bounds");
        // On the 1920 by 1080 screen this is (650, 315, 620, 450), the fallback for any stored
        // bounds that are rejected.
        const QRect centred((1920 - 620) / 2, (1080 - 450) / 2, 620, 450);
        // Values are left, top, width, height. Zero width, a top of 0, a right edge at 1500 + 800
        // = 2300 past 1920, a bottom at 500 + 600 = 1100 past 1080, and a left of -1 are each
        // rejected; top 1 is kept as stored.
        QTest::newRow("first launch") << QList<int>{400, 600, 0, 0} << centred;
        QTest::newRow("top 0") << QList<int>{10, 0, 800, 600} << centred;
        QTest::newRow("top 1") << QList<int>{10, 1, 800, 600} << QRect(10, 1, 800, 600);
        QTest::newRow("right of the screen") << QList<int>{1500, 1, 800, 600} << centred;
        QTest::newRow("below the screen") << QList<int>{10, 500, 800, 600} << centred;
        QTest::newRow("negative left") << QList<int>{-1, 1, 800, 600} << centred;
    }
    void storedBoundsAreCheckedAgainstTheScreen()
    {
        QFETCH(QList<int>, stored);
        QFETCH(QRect, bounds);
        QCOMPARE(TfoMain::CheckedBounds(stored[0], stored[1], stored[2], stored[3], QRect(0, 0, 1920, 1080)), bounds);
    }

    void storedBoundsOpenTheWindow()
    {
        // Options 31 to 34 are Left, Top, Width and Height.
        MainRig rig(QStringLiteral("<MainWidth>5</MainWidth><MainHeight>7</MainHeight>"
                                   "<MainTop>700</MainTop><MainLeft>400</MainLeft>"));
        // The expected values show MainWidth's 5 becoming the left, MainHeight's 7 the top,
        // MainTop's 700 the width and MainLeft's 400 the height.
        QCOMPARE(rig.window->size(), QSize(700, 400));
        QCOMPARE(rig.window->pos(), QPoint(5, 7));
    }

    void addressesSelectTheirViews_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("page");
        // The start action sets the view before the address is given. Scheme matching ignores
        // case, mailto without "://" and a digit-first scheme fall to the web view, an unlisted
        // scheme goes to the misc view, and with the All view shown an ftp address stays there.
        QTest::newRow("capitals") << "actMisc" << "HTTP://host/file" << "HttpSheet";
        QTest::newRow("https") << "actMisc" << "https://host/file" << "HttpSheet";
        QTest::newRow("ftp") << "actWeb" << "ftp://host/file" << "FtpSheet";
        QTest::newRow("news") << "actWeb" << "news://host/group" << "NewsgroupSheet";
        QTest::newRow("mail without ://") << "actWeb" << "mailto:someone@host" << "HttpSheet";
        QTest::newRow("digit first") << "actWeb" << "1://host" << "HttpSheet";
        QTest::newRow("gopher") << "actWeb" << "gopher://host/" << "MiscSheet";
        QTest::newRow("All view shown") << "actAll" << "ftp://host/file" << "AllSheet";
    }
    void addressesSelectTheirViews()
    {
        QFETCH(QString, start);
        QFETCH(QString, url);
        QFETCH(QString, page);
        MainRig rig;
        // The actions are direct children of the window, found by object name.
        rig.window->findChild<QAction *>(start, Qt::FindDirectChildrenOnly)->trigger();
        rig.window->SelectViewForUrl(url);
        QCOMPARE(rig.page(), page);
    }

    void storedPageOpensItsViewAndBarItem_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("page");
        // A known stored name opens its page; an unknown one leaves the web page shown.
        QTest::newRow("week") << "HistoryWeek" << "HistorySheet";
        QTest::newRow("unknown") << "Elsewhere" << "HttpSheet";
    }
    void storedPageOpensItsViewAndBarItem()
    {
        QFETCH(QString, stored);
        QFETCH(QString, page);
        MainRig rig(QStringLiteral("<SelectedPage>%1</SelectedPage>").arg(stored));
        QCOMPARE(rig.page(), page);
        if (stored == QLatin1String("HistoryWeek")) {
            QCOMPARE(rig.window->OutlookBar()->SelectedButton(), 2);
            QCOMPARE(rig.window->OutlookBar()->SelectedItem(), 1);
            QCOMPARE(rig.window->CurrentView(), rig.window->Action(TActionId::actHistoryWeek));
        } else {
            // An unknown name leaves the window on its first page.
            QVERIFY(!rig.window->CurrentView());
        }
        // Choosing another view stores it.
        rig.window->Action(TActionId::actFile)->trigger();
        // The choice is stored under the option's own name, not the page's name, and the bar moves
        // to item 2.
        QCOMPARE(rig.scope->Options->GetStr(optSelectedPage), QStringLiteral("FtpDownloads"));
        QCOMPARE(rig.window->OutlookBar()->SelectedItem(), 2);
    }

    void detailsPanelShowsUnderDownloadListsOnly()
    {
        // Settings store -1 for on, as the MinimizeClose rows show with true written as -1 and
        // false as 0.
        MainRig rig(QStringLiteral("<ShowDetails>-1</ShowDetails>"));
        // The window must be shown, since isVisible is false for any widget whose window is
        // hidden.
        rig.window->show();
        QWidget *panel = rig.window->findChild<QWidget *>(QStringLiteral("Panel3"));
        QVERIFY(panel);
        rig.window->Action(TActionId::actWeb)->trigger();
        QVERIFY(panel->isVisible());
        // Views without a download list hide the details panel even though the setting stays on.
        for (const char *name : {"actProjects", "actHistoryAll", "actNews"}) {
            rig.window->findChild<QAction *>(QLatin1String(name), Qt::FindDirectChildrenOnly)->trigger();
            QVERIFY2(!panel->isVisible(), name);
        }
        rig.window->Action(TActionId::actAll)->trigger();
        QVERIFY(panel->isVisible());
        rig.window->Action(TActionId::actDetails)->trigger();
        // Turning the panel off is stored at once, not only at exit.
        QVERIFY(!panel->isVisible());
        QVERIFY(!rig.scope->Options->GetBool(optShowDetails));
    }

    void barHidesBelowThreeHundredPixels()
    {
        MainRig rig(QStringLiteral("<ShowBar>-1</ShowBar>"));
        rig.window->show();
        // Size changes are handled through events once the window is exposed, so the checks below
        // use QTRY.
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        rig.window->resize(700, 299);
        QTRY_VERIFY(!rig.window->OutlookBar()->isVisible());
        rig.window->resize(700, 300);
        QTRY_VERIFY(rig.window->OutlookBar()->isVisible());
        // Once shown again, the bar is at least the window's minimum bar width.
        QVERIFY(rig.window->OutlookBar()->width() >= TfoMain::MinBarWidth);
        // The toggle at exactly 300 pixels hides the bar; a resize shows it.
        QAction *toggle = rig.window->Action(TActionId::actOutlookBar);
        toggle->trigger();
        QVERIFY(!rig.window->OutlookBar()->isVisible());
        QVERIFY(!rig.scope->Options->GetBool(optShowBar));
        toggle->trigger();
        // The second trigger does not bring the bar back at 300 pixels; only the later resize to
        // 320 does.
        QVERIFY(!rig.window->OutlookBar()->isVisible());
        rig.window->resize(700, 320);
        QTRY_VERIFY(rig.window->OutlookBar()->isVisible());
    }

    void closeBoxMinimisesOrExits_data()
    {
        QTest::addColumn<bool>("minimizeClose");
        QTest::newRow("MinimizeClose on") << true;
        QTest::newRow("MinimizeClose off") << false;
    }
    void closeBoxMinimisesOrExits()
    {
        QFETCH(bool, minimizeClose);
        MainRig rig(minimizeClose ? QStringLiteral("<MinimizeClose>-1</MinimizeClose>")
                                  : QStringLiteral("<MinimizeClose>0</MinimizeClose>"));
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        // With the file removed, its presence after closing tells whether the exit steps ran.
        QFile::remove(rig.scope.Folder.filePath(QStringLiteral("Options.xml")));
        rig.window->close();
        // Closed for good, the exit steps wrote the settings.
        QCOMPARE(QFile::exists(rig.scope.Folder.filePath(QStringLiteral("Options.xml"))), !minimizeClose);
        // Closing is set only when the close box ends the program rather than minimising it.
        QCOMPARE(rig.scope->Closing, !minimizeClose);
        if (minimizeClose)
            QTRY_VERIFY(rig.window->isMinimized());
    }

    void columnLayoutsAndToolBarsGoThroughTheSettings()
    {
        // A layout made by a list: the Speed column narrow, Size hidden.
        QString layout;
        {
            // The tree lives only in this block, so the layout text is made before any rig exists.
            TDownloadTree tree;
            tree.header()->setSectionHidden(TDownloadListModel::colSize, true);
            tree.header()->resizeSection(TDownloadListModel::colSpeed, 77);
            layout = TMainLists::LayoutText(&tree);
        }
        // Only HttpTree gets the layout, so the check on FtpTree shows layouts are kept per list;
        // ShowGrids applies to all trees.
        MainRig rig(QStringLiteral("<ShowGrids>-1</ShowGrids><Columns><HttpTree>%1</HttpTree></Columns>").arg(layout));
        TDownloadTree *http = rig.window->DownloadViews()->HttpTree();
        QVERIFY(http->header()->isSectionHidden(TDownloadListModel::colSize));
        QCOMPARE(http->header()->sectionSize(TDownloadListModel::colSpeed), 77);
        QVERIFY(!rig.window->DownloadViews()->FtpTree()->header()->isSectionHidden(TDownloadListModel::colSize));
        for (TDownloadTree *tree : rig.window->DownloadViews()->Trees())
            QVERIFY(tree->ShowGrids());

        // FileExit runs the exit steps, which write the settings file.
        rig.window->FileExit();
        const std::unique_ptr<XmlDocument> doc = rig.written();
        QVERIFY(doc);
        const XmlElement *columns = doc->root()->child(QStringLiteral("Columns"));
        QVERIFY(columns);
        QStringList names;
        for (const XmlElement *child : columns->children())
            names << child->name();
        // Every list's layout is written, in this order, whether or not it was stored before.
        QCOMPARE(names, (QStringList{"HttpTree", "FtpTree", "AllTree", "MiscTree", "NntpTree"}));
        QCOMPARE(columns->child(QStringLiteral("HttpTree"))->value(), TMainLists::LayoutText(http));
        const XmlElement *bars = doc->root()->child(QStringLiteral("ToolBarPositions"));
        QVERIFY(bars && !bars->value().isEmpty());
        // Toolbar positions are stored as hex text of the window state, which restoreState must
        // accept again.
        QVERIFY(rig.window->restoreState(QByteArray::fromHex(bars->value().toLatin1())));
    }

    void addedDownloadShowsInItsPage()
    {
        MainRig rig(QStringLiteral("<ShowDetails>-1</ShowDetails>"));
        auto *download = new FakeDownload(QStringLiteral("ftp://host/file.bin"));
        download->Kind = dkFtp;
        // An ftp download shows in the ftp list and the All list but not in the web list.
        rig.scope->Downloads->attach(download, nullptr);
        auto *list = rig.window->Page(TfoMain::FtpSheet)->findChild<TDownloadTree *>();
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(rig.window->Page(TfoMain::AllSheet)->findChild<TDownloadTree *>()->model()->rowCount(), 1);
        QCOMPARE(rig.window->Page(TfoMain::HttpSheet)->findChild<TDownloadTree *>()->model()->rowCount(), 0);
        // A picture of the window for whoever looks at its layout.
        if (qEnvironmentVariableIsSet("SIVANO_GRAB_DIR")) {
            rig.window->Action(TActionId::actFile)->trigger();
            rig.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
            rig.window->grab().save(qEnvironmentVariable("SIVANO_GRAB_DIR") + QStringLiteral("/main.png"));
        }
        download->Free();
        // Freeing the download takes its row out of the list without any further event processing.
        QCOMPARE(list->model()->rowCount(), 0);
    }

    // Each view's panel shows the download focused in that view's list; a
    // view whose list has none focused, or that has no list, shows nothing.
    void detailsFollowTheShownList()
    {
        MainRig rig(QStringLiteral("<ShowDetails>-1</ShowDetails>"));
        auto *web = new FakeDownload(QStringLiteral("http://host/page.html"));
        web->Kind = dkHttp;
        web->Name = QStringLiteral("page.html");
        auto *file = new FakeDownload(QStringLiteral("ftp://host/file.bin"));
        file->Kind = dkFtp;
        file->Name = QStringLiteral("file.bin");
        rig.scope->Downloads->attach(web, nullptr);
        rig.scope->Downloads->attach(file, nullptr);
        TDownloadViews *views = rig.window->DownloadViews();
        TDetailsList *details = views->DetailsList();
        // A serial of 0 means the panel shows no download.
        const qint64 webSerial = rig.scope->Downloads->serial(web);
        const qint64 fileSerial = rig.scope->Downloads->serial(file);

        rig.window->Action(TActionId::actWeb)->trigger();
        views->HttpTree()->setCurrentIndex(views->HttpTree()->Model()->index(0, 0));
        QCOMPARE(details->Serial(), webSerial);

        // The ftp list has no current row yet, so the panel is emptied rather than keeping the web
        // download.
        rig.window->Action(TActionId::actFile)->trigger();
        QCOMPARE(details->Serial(), 0);
        QVERIFY(details->Lines().isEmpty());
        views->FtpTree()->setCurrentIndex(views->FtpTree()->Model()->index(0, 0));
        QCOMPARE(details->Serial(), fileSerial);

        // The web list keeps its current row, so returning to it shows that download again; the
        // first line is "name - address".
        rig.window->Action(TActionId::actWeb)->trigger();
        QCOMPARE(details->Serial(), webSerial);
        QCOMPARE(details->Lines().first(), QStringLiteral("page.html - http://host/page.html"));

        // The history view has no download list, so the panel clears.
        rig.window->Action(TActionId::actHistoryAll)->trigger();
        QCOMPARE(details->Serial(), 0);
        web->Free();
        file->Free();
    }

    void firstLaunchAndWelcomeFile()
    {
        // create false lets the welcome file exist before FormCreate runs.
        MainRig rig(QString(), false);
        QFile welcome(rig.scope.Folder.filePath(QStringLiteral("Welcome.exe")));
        QVERIFY(welcome.open(QIODevice::WriteOnly));
        welcome.close();
        rig.window->FormCreate();
        // FormCreate deletes the welcome file it finds in the program folder.
        QVERIFY(!QFile::exists(rig.scope.Folder.filePath(QStringLiteral("Welcome.exe"))));
        // The first launch opens on the All list, the setting's default.
        QCOMPARE(rig.page(), QStringLiteral("AllSheet"));
        // The All list is item 5 of the bar.
        QCOMPARE(rig.window->OutlookBar()->SelectedItem(), 5);
    }

    // Check for Update while the update service does not answer: the check
    // is not among the files the status bar counts, the service is asked
    // once, the user hears that no answer came, and the day of the last
    // check stays as it was.
    void checkByHandSaysWhenNoAnswerCame()
    {
        QTemporaryDir site;
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        // The path the test server stalls on; the plugin options allow 100 retries with a 2000 ms
        // time-out.
        const QString path = QStringLiteral("/hostile/stall/6");
        MainRig rig(QStringLiteral("<Plugins><Update><Url>%1</Url></Update><DownHttp><MaxRetry>100</MaxRetry>"
                                   "<TimeOut>2000</TimeOut></DownHttp></Plugins>")
                        .arg(server.baseUrl(QStringLiteral("http")) + path),
                    true, {QStringLiteral("HttpProtocol.so")});
        rig.window->Action(TActionId::actCheckUpdate)->trigger();
        QVERIFY(TAutoUpdaterNotifier::Current());
        // Neither count includes the update check.
        QCOMPARE(rig.scope->GetRemainingCount(), 0);
        QCOMPARE(rig.scope->GetActiveCount(), 0);
        // A second request meanwhile starts nothing more.
        rig.window->Action(TActionId::actCheckUpdate)->trigger();

        // Waits up to 20 seconds for exactly one UpdateFailed message, which also shows the second
        // trigger added no message.
        QTRY_COMPARE_WITH_TIMEOUT(rig.scope.Windows->Messages, QStringList{Strings::UpdateFailed}, 20000);
        QCOMPARE(TAutoUpdaterNotifier::Current(), nullptr);
        // Two more seconds let any late retry reach the server before its log is counted.
        QTest::qWait(2000);
        int asked = 0;
        for (const QJsonObject &entry : server.serverLog())
            asked += entry[QStringLiteral("path")].toString() == path ? 1 : 0;
        // One request in the log shows the check did not retry despite MaxRetry 100 and the second
        // trigger.
        QCOMPARE(asked, 1);
        QCOMPARE(rig.scope->Options->GetInt(optLastUpdateCheck), 99999999);
        QCOMPARE(rig.scope.Windows->Messages.size(), 1);
    }

    // A project that closes takes its open properties window along, before
    // the project itself goes.
    void closedProjectClosesItsPropertiesWindow()
    {
        MainRig rig;
        TSProject *project = rig.scope->Projects->AddWeb();
        TSProject *other = rig.scope->Projects->AddFtp();
        // QPointer clears itself when the window is deleted, so the checks below can tell a
        // deleted window from a hidden one.
        QPointer<TfoProjectProperties> window = TfoProjectProperties::ShowProperties(project, rig.window.get());
        QPointer<TfoProjectProperties> otherWindow = TfoProjectProperties::ShowProperties(other, rig.window.get());
        QVERIFY(window && window->isVisible());
        Sucker->ProjectClosed(project);
        // Right after ProjectClosed the window is either gone or at least hidden; its deletion may
        // come later, which QTRY waits for.
        QVERIFY(!window || !window->isVisible());
        QTRY_VERIFY(!window);
        // The other project's window is left open.
        QVERIFY(otherWindow && otherWindow->isVisible());
        delete project;
    }
};

// Creates the application and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestMain)
#include "tst_main.moc"
