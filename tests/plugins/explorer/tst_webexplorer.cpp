// The web explorer window with the test host: page loads, the links of a
// page as rows and tree nodes, the size probe, back and forward, login
// data and queuing files.

#include "common/fakedownload.h"
#include "common/fakesivanocore.h"
#include "common/modalanswer.h"
#include "common/testfiles.h"
#include "common/testsupport.h"
#include "scriptedboxes.h"

#include "plugins/explorer/explorerlog.h"
#include "plugins/explorer/filelistmodel.h"
#include "plugins/web/exnotifier.h"
#include "plugins/web/exsizenotifier.h"
#include "plugins/web/pluginhttpexp.h"

#include "base/xmldocument.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>
#include "testpaths.h"

using namespace WebRover;

namespace {

const QString PageUrl = QStringLiteral("http://www.site.example/dir/index.htm");

QByteArray fixturePage()
{
    // SIVANO_TESTS_DIR comes from testpaths.h and is joined to the literal by string-literal
    // concatenation.
    return readFile(QStringLiteral(SIVANO_TESTS_DIR "/plugins/explorer/data/links.htm"));
}

// The web explorer's plug-in object with the test host and one open window.
struct Explorer
{
    // Declared first, so it is destroyed last, after the plug-in and its window.
    BoxesScope boxes;
    TempProgramFolder folder;
    FakeSivanoCore core;
    TPluginHttpExp plugin{&core};
    // Becomes null once the window object is deleted, which settingsAndClosing waits for.
    QPointer<TfoHttpExplorer> window;

    Explorer()
    {
        plugin.Execute(0);
        // Execute(0) opens one window, and the newest entry of WindowList is taken as that window.
        window = static_cast<TfoHttpExplorer *>(plugin.WindowList.last());
    }
    // Loads address; the page's download, or null when none was made.
    FakeDownload *load(const QString &address)
    {
        // The count before and after tells a started load from a refused or blank address, which
        // starts none.
        const qsizetype before = core.directDownloads.size();
        window->PathBox->setEditText(address);
        window->actDownload->trigger();
        return core.directDownloads.size() > before ? core.directDownloads.last() : nullptr;
    }
    // Loads the fixture page as if the server sent it.
    FakeDownload *loadFixture()
    {
        FakeDownload *page = load(PageUrl);
        // Reports running, the fixture bytes, then done, in that order, so the page is parsed and
        // its node ends up marked as loaded.
        page->ReportStatus(dsRunning);
        page->ReportComplete(fixturePage());
        page->ReportStatus(dsDone);
        return page;
    }
    FakeDownload *probe() const
    {
        // Only the last direct download is checked, so this finds the size probe only while
        // nothing else has been started after it.
        const FakeDownload *last = core.directDownloads.isEmpty() ? nullptr : core.directDownloads.last();
        return last && last->Notifier && last->Notifier->Events == NotifierEvents::WebSize
                   ? core.directDownloads.last() : nullptr;
    }
    QStringList names() const
    {
        QStringList names;
        for (int row = 0; row < window->FileList->RowCount(); ++row)
            names << window->FileList->Text(row, 0);
        return names;
    }
    QTreeWidgetItem *node(const QString &path) const
    {
        const QList<QTreeWidgetItem *> found = window->DirTree->findItems(
            path.section(QLatin1Char('/'), -1), Qt::MatchExactly | Qt::MatchRecursive);
        for (QTreeWidgetItem *each : found) {
            QStringList names;
            for (QTreeWidgetItem *up = each; up; up = up->parent())
                names.prepend(up->text(0));
            if (names.join(QLatin1Char('/')) == path)
                return each;
        }
        return nullptr;
    }
};

} // namespace

class TestWebExplorer : public QObject
{
    Q_OBJECT

private slots:
    void addresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("loaded");  // empty: nothing is loaded
        QTest::addColumn<int>("beeps");
        QTest::newRow("bare text") << "www.site.example/a.htm" << "http://www.site.example/a.htm" << 0;
        QTest::newRow("http") << " http://h/ " << "http://h/" << 0;
        QTest::newRow("https") << "HTTPS://h/x.htm" << "HTTPS://h/x.htm" << 0;
        QTest::newRow("ftp") << "ftp://h/" << "" << 1;
        QTest::newRow("empty") << "  " << "" << 0;
    }
    void addresses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, loaded);
        QFETCH(int, beeps);
        Explorer explorer;
        FakeDownload *page = explorer.load(typed);
        QCOMPARE(explorer.boxes->Beeps, beeps);
        if (loaded.isEmpty()) {
            QVERIFY(!page);
            QVERIFY(explorer.window->CurrentPage.isEmpty());
            return;
        }
        QVERIFY(page);
        QCOMPARE(page->Url, loaded);
        QCOMPARE(page->Notifier->Events, NotifierEvents::WebPage);
        QCOMPARE(explorer.window->CurrentPage, loaded);
        QCOMPARE(explorer.window->PathBox->itemText(0), loaded);
        // Every typed address keeps its (here empty) login data.
        QVERIFY(logPassFromData(explorer.window->PathBox->itemData(0)));
        // Abort becomes available as soon as a page load is running.
        QVERIFY(explorer.window->actAbort->isEnabled());
    }

    // One row per file whatever the letter case; folders and hosts only in
    // the tree; mail addresses nowhere; only the page's own site probed.
    void parsePage()
    {
        Explorer explorer;
        explorer.loadFixture();
        const QStringList names = explorer.names();
        // Links to A.ZIP and a.zip collapse into one row in the lower-case form. The seven rows
        // are the six names listed plus a.zip.
        QCOMPARE(names.count(QStringLiteral("a.zip")), 1);
        QVERIFY(!names.contains(QStringLiteral("A.ZIP")));
        for (const char *name : {"b.iso", "page.php", "manual.htm", "c.tgz", "logo.png", "style.css"})
            QVERIFY2(names.contains(QString::fromLatin1(name)), name);
        QCOMPARE(names.size(), 7);
        const int zip = int(names.indexOf(QStringLiteral("a.zip")));
        TExplorerFileList *list = explorer.window->FileList;
        QCOMPARE(list->Address(zip), QStringLiteral("http://www.site.example/dir/files/a.zip"));
        // Column 2 shows "-" until the probe reports a size, and column 3 shows the full address.
        QCOMPARE(list->Text(zip, 2), QStringLiteral("-"));
        QCOMPARE(list->Text(zip, 3), list->Address(zip));

        QVERIFY(explorer.node(QStringLiteral("www.site.example/dir/sub")));
        QVERIFY(explorer.node(QStringLiteral("www.site.example/dir/docs/manual.htm")));
        // manual.htm gets a tree node but a.zip does not, so only page-like endings become nodes.
        QVERIFY(!explorer.node(QStringLiteral("www.site.example/dir/files/a.zip")));
        QVERIFY(explorer.node(QStringLiteral("other.example")));
        QCOMPARE(explorer.node(QStringLiteral("other.example"))->childCount(), 0);
        QVERIFY(explorer.node(QStringLiteral("mirror.example/pub")));
        // Three hosts at the top level: the page's own, other.example and mirror.example.
        QCOMPARE(explorer.window->DirTree->topLevelItemCount(), 3);
        // The loaded page's node shows it loaded; new nodes show new.
        QCOMPARE(TfoHttpExplorer::NodeImage(explorer.node(QStringLiteral("www.site.example/dir/index.htm"))), 0);
        // NodeImage 0 marks a loaded page, 1 a node not yet visited; pageNotifier shows 2 for a
        // failed load.
        QCOMPARE(TfoHttpExplorer::NodeImage(explorer.node(QStringLiteral("www.site.example/dir/sub"))), 1);

        FakeDownload *probe = explorer.probe();
        QVERIFY(probe);
        const QStringList urls = static_cast<TExSizeNotifier *>(probe->Notifier)->Urls;
        QVERIFY(urls.contains(QStringLiteral("http://www.site.example/dir/files/a.zip")));
        for (const QString &url : urls)
            QVERIFY2(url.startsWith(QLatin1String("http://www.site.example/")), qPrintable(url));
        QCOMPARE(probe->Url, urls.first());
    }

    // The probe walks the page's files with one download: a size for each,
    // a failed one skipped, "Unknown" without a size, stopped after the
    // last; a new page stops it.
    void sizeProbe()
    {
        Explorer explorer;
        explorer.loadFixture();
        FakeDownload *probe = explorer.probe();
        auto *notifier = static_cast<TExSizeNotifier *>(probe->Notifier);
        const QStringList urls = notifier->Urls;
        QVERIFY(urls.size() >= 3);
        TExplorerFileList *list = explorer.window->FileList;
        // A size for the current URL fills its row, and the same download moves on to the next
        // URL. FindAddress gives a negative index when no row has the address, hence the guard.
        probe->ReportSize(4096);
        const int first = list->FindAddress(urls.at(0));
        if (first >= 0) {
            QCOMPARE(list->ByteSize(first), 4096);
            QCOMPARE(list->Text(first, 2), QStringLiteral("4096"));
        }
        QCOMPARE(probe->Url, urls.at(1));
        // The first step queued and started the probe; moving on adds no further command.
        QCOMPARE(probe->Commands, (QList<quint8>{dcQueue, dcStart}));
        // A failed status skips to the next URL without writing a size.
        probe->ReportStatus(dsFailed);  // skipped
        QCOMPARE(probe->Url, urls.at(2));
        // A size of 0 is shown as "Unknown".
        probe->ReportSize(0);
        const int third = list->FindAddress(urls.at(2));
        if (third >= 0)
            QCOMPARE(list->Text(third, 2), QStringLiteral("Unknown"));
        // The window drops SizeNotifier after the last URL, which ends the loop; the last command
        // is then dcStop.
        while (explorer.window->SizeNotifier)
            probe->ReportSize(1);
        QCOMPARE(probe->Commands.last(), quint8(dcStop));
        QCOMPARE(probe->Url, urls.last());

        // Loading another page stops a running probe.
        explorer.loadFixture();
        FakeDownload *second = explorer.probe();
        QVERIFY(second != probe);
        explorer.load(QStringLiteral("http://www.site.example/"));
        QCOMPARE(second->Commands.last(), quint8(dcStop));
        // Stopping also clears the notifier's Explorer pointer, so the late size report below
        // finds no window to write to.
        QVERIFY(!static_cast<TExSizeNotifier *>(second->Notifier)->Explorer);
        second->ReportSize(5);  // late: nothing happens
    }

    void probeCap()
    {
        Explorer explorer;
        QByteArray page("<html><body>");
        for (int i = 0; i < 250; ++i)
            page += "<a href=\"f" + QByteArray::number(i) + ".bin\">f</a>";
        FakeDownload *download = explorer.load(PageUrl);
        // Complete is reported without a running status, and the page is still parsed into its 250
        // rows.
        download->ReportComplete(page);
        QCOMPARE(explorer.window->FileList->RowCount(), 250);
        // All 250 files get rows, but only MaxProbedFiles of their URLs are handed to the probe.
        QCOMPARE(static_cast<TExSizeNotifier *>(explorer.probe()->Notifier)->Urls.size(), TfoHttpExplorer::MaxProbedFiles);
    }

    // The page notifier: progress bar while running, "Done" with refresh
    // and up one level then; a failed page marks its node.
    void pageNotifier()
    {
        Explorer explorer;
        TfoHttpExplorer *window = explorer.window;
        // Refresh and up-one-level stay disabled until a page has finished loading.
        QVERIFY(!window->actRefresh->isEnabled() && !window->actUpLevel->isEnabled());
        FakeDownload *page = explorer.load(QStringLiteral("http://h/dir/a.htm"));
        page->ReportStatus(dsRunning);
        QVERIFY(!window->ProgressBar->isHidden());
        // ReportSize sets the bar's range and ReportProgress its value; the tooltip reads "done of
        // total".
        page->ReportSize(100000);
        page->ReportProgress(50000, 100000);
        QCOMPARE(window->ProgressBar->value(), 50000);
        QCOMPARE(window->ProgressBar->toolTip(), QStringLiteral("50000 of 100000"));
        page->ReportLog(QStringLiteral("Connected"));
        // A log line goes both to the status text and to the log view.
        QCOMPARE(window->StatusText->text(), QStringLiteral("Connected"));
        QCOMPARE(window->Log->Lines(), QStringList{QStringLiteral("Connected")});
        page->ReportStatus(dsDone);
        QVERIFY(window->ProgressBar->isHidden());
        QCOMPARE(window->StatusText->text(), QStringLiteral("Done"));
        QVERIFY(window->actRefresh->isEnabled() && window->actUpLevel->isEnabled());
        // Once the page is done, the window lets go of PageNotifier, so the next load gets a fresh
        // one.
        QVERIFY(!window->PageNotifier);

        page = explorer.load(QStringLiteral("http://h/dir/b.htm"));
        page->ReportStatus(dsFailed);
        // The failed page's node shows image 2, while the earlier loaded page keeps 0.
        QCOMPARE(TfoHttpExplorer::NodeImage(explorer.node(QStringLiteral("h/dir/b.htm"))), 2);
        QCOMPARE(TfoHttpExplorer::NodeImage(explorer.node(QStringLiteral("h/dir/a.htm"))), 0);

        // Abort lets go of the load: late reports change nothing.
        page = explorer.load(QStringLiteral("http://h/dir/c.htm"));
        window->actAbort->trigger();
        QCOMPARE(page->Commands.last(), quint8(dcStop));
        page->ReportComplete(fixturePage());
        // The stopped load's late completion fills no rows.
        QCOMPARE(window->FileList->RowCount(), 0);
    }

    // Back and forward, their lists, and a new page after going back.
    void history()
    {
        Explorer explorer;
        TfoHttpExplorer *window = explorer.window;
        for (const char *page : {"http://h/1.htm", "http://h/2.htm", "http://h/3.htm"})
            explorer.load(QString::fromLatin1(page));
        // Each new page is added to Visited. With nothing ahead, the forward menu holds a single
        // disabled "No item found" entry.
        QCOMPARE(window->Visited.size(), 3);
        QVERIFY(window->actBack->isEnabled() && !window->actForward->isEnabled());
        emit window->ForwardMenu->aboutToShow();
        QCOMPARE(window->ForwardMenu->actions().size(), 1);
        QCOMPARE(window->ForwardMenu->actions().first()->text(), QStringLiteral("No item found"));
        QVERIFY(!window->ForwardMenu->actions().first()->isEnabled());

        // Back lowers VisitedIndex and loads that entry again. At index 0 back is disabled and
        // another trigger leaves the index alone.
        window->actBack->trigger();
        window->actBack->trigger();
        QCOMPARE(window->VisitedIndex, 0);
        QCOMPARE(explorer.core.directDownloads.last()->Url, QStringLiteral("http://h/1.htm"));
        QVERIFY(!window->actBack->isEnabled() && window->actForward->isEnabled());
        window->actBack->trigger();  // at the first entry it stays there
        QCOMPARE(window->VisitedIndex, 0);
        emit window->ForwardMenu->aboutToShow();
        // Built when it is about to show, the forward menu lists the entries after the current
        // one, 2.htm then 3.htm.
        QCOMPARE(window->ForwardMenu->actions().size(), 2);
        QCOMPARE(window->ForwardMenu->actions().at(1)->text(), QStringLiteral("http://h/3.htm"));

        // A list entry brings its own login data with it.
        window->VisitedLogins[2] = TLogPass{DefaultFtpPort, QStringLiteral("anna"), QStringLiteral("pw"), QStringLiteral("h")};
        window->ForwardMenu->actions().at(1)->trigger();
        QCOMPARE(window->VisitedIndex, 2);
        QCOMPARE(explorer.core.directDownloads.last()->UserName, QStringLiteral("anna"));
        QVERIFY(explorer.core.directDownloads.last()->Freezed);
        window->Login.clear();
        window->Password.clear();

        window->actBack->trigger();
        window->actBack->trigger();
        // A new page loaded after going back to index 0 drops the forward entries, leaving 1.htm
        // and the new page as the current one.
        explorer.load(QStringLiteral("http://h/new.htm"));
        QCOMPARE(window->Visited, (QStringList{QStringLiteral("http://h/1.htm"), QStringLiteral("http://h/new.htm")}));
        QCOMPARE(window->VisitedIndex, 1);
        emit window->BackMenu->aboutToShow();
        QCOMPARE(window->BackMenu->actions().size(), 1);
        QCOMPARE(window->BackMenu->actions().first()->text(), QStringLiteral("http://h/1.htm"));
        // Loading the current page again adds nothing.
        window->actRefresh->trigger();
        QCOMPARE(window->Visited.size(), 2);
    }

    void upOneLevel_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("loaded");  // empty: nothing happens
        // A folder address goes up one folder and a page goes to its folder. At a host root, http
        // or https, nothing loads and there is no beep.
        QTest::newRow("folder") << "http://h/a/b/" << "http://h/a/";
        QTest::newRow("page") << "http://h/a/x.htm" << "http://h/a/";
        QTest::newRow("host") << "http://h/" << "";
        QTest::newRow("https host") << "https://h/" << "";
    }
    void upOneLevel()
    {
        QFETCH(QString, page);
        QFETCH(QString, loaded);
        Explorer explorer;
        // The page is marked done first because actUpLevel is enabled only after a finished load.
        explorer.load(page)->ReportStatus(dsDone);
        const qsizetype before = explorer.core.directDownloads.size();
        explorer.window->actUpLevel->trigger();
        QCOMPARE(explorer.boxes->Beeps, 0);
        if (loaded.isEmpty()) {
            QCOMPARE(explorer.core.directDownloads.size(), before);
        } else {
            QCOMPARE(explorer.core.directDownloads.last()->Url, loaded);
            QCOMPARE(explorer.window->CurrentPage, loaded);
        }
    }

    // Login data go only to their own scheme, host and port.
    void logins_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("kept");
        // The login is kept only when scheme, host and port all match. A bare host stands for http
        // on that host, and the name appearing only in the path does not count.
        QTest::newRow("same site") << "https://a.example" << "https://a.example/x.htm" << true;
        QTest::newRow("other port") << "https://a.example" << "https://a.example:8443/x.htm" << false;
        QTest::newRow("host in the path") << "a.example" << "http://evil.example/a.example" << false;
        QTest::newRow("bare host") << "a.example" << "http://a.example/files/" << true;
    }
    void logins()
    {
        QFETCH(QString, host);
        QFETCH(QString, address);
        QFETCH(bool, kept);
        Explorer explorer;
        explorer.window->ApplyLogPass(TLogPass{DefaultFtpPort, QStringLiteral("user"), QStringLiteral("secret"), host});
        FakeDownload *page = explorer.load(address);
        // Freezed is set exactly when login data go with the download. When they do not, the
        // window's Login is cleared as well.
        QCOMPARE(page->Freezed, kept);
        QCOMPARE(page->UserName, kept ? QStringLiteral("user") : QString());
        QCOMPARE(page->UserPassword, kept ? QStringLiteral("secret") : QString());
        QCOMPARE(explorer.window->Login.isEmpty(), !kept);
    }

    // Download Checked: the referer is the page the files came from; the
    // login lines stand only before the login's own site's files.
    void downloadChecked()
    {
        Explorer explorer;
        TfoHttpExplorer *window = explorer.window;
        window->ApplyLogPass(TLogPass{DefaultFtpPort, QStringLiteral("user"), QStringLiteral("secret"),
                                      QStringLiteral("www.site.example")});
        explorer.loadFixture();
        // The address box changes after the page has loaded, so the referer must come from the
        // loaded page, not from the box.
        window->PathBox->setEditText(QStringLiteral("typed later"));
        TExplorerFileList *list = window->FileList;
        list->SetChecked(int(explorer.names().indexOf(QStringLiteral("a.zip"))), true);
        list->SetChecked(int(explorer.names().indexOf(QStringLiteral("b.iso"))), true);
        window->actAddDownloads->trigger();
        // The two checked files go into two lists. Only the list for the login's own site starts
        // with the password and user lines; both carry the referer. The checked marks are cleared
        // afterwards.
        QCOMPARE(explorer.core.downloadLists.size(), 2);
        QCOMPARE(explorer.core.downloadLists.at(0),
                 (QStringList{"!password=secret", "!user=user", "!referer=" + PageUrl,
                              "http://www.site.example/dir/files/a.zip"}));
        QCOMPARE(explorer.core.downloadLists.at(1),
                 (QStringList{"!referer=" + PageUrl, "http://mirror.example/pub/b.iso"}));
        QVERIFY(list->CheckedRows().isEmpty());

        // A double click in the address box does the same.
        list->SetChecked(0, true);
        QTest::mouseDClick(window->PathBox->lineEdit(), Qt::LeftButton);
        QCOMPARE(explorer.core.downloadLists.size(), 3);

        // A row: with the login on its own site, plainly elsewhere; with
        // Ctrl it is loaded as a page.
        window->OpenRow(int(explorer.names().indexOf(QStringLiteral("a.zip"))), false);
        // OpenRow without Ctrl queues one single download and asks the host to start downloads
        // once. The login goes with a.zip on its own site but not with b.iso on mirror.example.
        FakeDownload *added = explorer.core.singleDownloads.last();
        QVERIFY(added->Freezed);
        QCOMPARE(added->UserName, QStringLiteral("user"));
        QCOMPARE(added->Commands, QList<quint8>{dcQueue});
        QCOMPARE(explorer.core.startDownloadsCalls, 1);
        window->OpenRow(int(explorer.names().indexOf(QStringLiteral("b.iso"))), false);
        QVERIFY(!explorer.core.singleDownloads.last()->Freezed);
        QVERIFY(explorer.core.singleDownloads.last()->UserName.isEmpty());
        // With the Ctrl flag set, manual.htm is loaded as a page instead of queued.
        window->OpenRow(int(explorer.names().indexOf(QStringLiteral("manual.htm"))), true);
        QCOMPARE(explorer.core.directDownloads.last()->Url, QStringLiteral("http://www.site.example/dir/docs/manual.htm"));
    }

    // Rows dropped on the address box: pages load, other files do not.
    void dropOnTheAddressBox()
    {
        Explorer explorer;
        explorer.loadFixture();
        QLineEdit *box = explorer.window->PathBox->lineEdit();
        // A drag enters, and only an accepted one may drop.
        auto drop = [box](const QString &address) {
            QMimeData data;
            data.setText(address);
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &enter);
            QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &event);
            return enter.isAccepted();
        };
        const qsizetype before = explorer.core.directDownloads.size();
        QVERIFY(!drop(QStringLiteral("http://www.site.example/dir/files/a.zip")));
        QCOMPARE(explorer.core.directDownloads.size(), before);
        QVERIFY(drop(QStringLiteral("http://www.site.example/dir/docs/manual.htm")));
        QCOMPARE(explorer.core.directDownloads.size(), before + 1);
        QCOMPARE(explorer.core.directDownloads.last()->Url, QStringLiteral("http://www.site.example/dir/docs/manual.htm"));
        // Dragging a row out carries its address as plain text; the returned data object is
        // deleted here.
        const QMimeData *dragged = explorer.window->FileList->Model()->mimeData(
            {explorer.window->FileList->Model()->index(0, 0)});
        QCOMPARE(dragged->text(), explorer.window->FileList->Address(0));
        delete dragged;
    }

    // A tree node loads its address; the top-most login data win.
    void treeNodes()
    {
        Explorer explorer;
        // The login host includes a scheme and the page address is in mixed case. Tree paths are
        // expected in lower case, and the host node carries the login data.
        explorer.window->ApplyLogPass(TLogPass{DefaultFtpPort, QStringLiteral("anna"), QStringLiteral("pw"),
                                               QStringLiteral("https://s.example")});
        explorer.load(QStringLiteral("https://S.example/Dir/Page.htm"))->ReportStatus(dsDone);
        QTreeWidgetItem *page = explorer.node(QStringLiteral("s.example/dir/page.htm"));
        QVERIFY(page);
        QVERIFY(TExplorerFilesForm::NodeLogPass(explorer.node(QStringLiteral("s.example"))));
        // With the window's own login cleared, opening the "dir" node still sends "anna", taken
        // from the host node above it.
        explorer.window->ApplyLogPass(TLogPass());
        explorer.window->OpenTreeNode(explorer.node(QStringLiteral("s.example/dir")));
        FakeDownload *loaded = explorer.core.directDownloads.last();
        // The node's address is rebuilt from the tree path in lower case, with the https scheme.
        QCOMPARE(loaded->Url, QStringLiteral("https://s.example/dir"));
        QCOMPARE(loaded->UserName, QStringLiteral("anna"));
        // A query, or no page-like ending, makes no node of the last piece.
        explorer.window->AddTreePath(QStringLiteral("http://q.example/a/list.php?x=1"), false);
        explorer.window->AddTreePath(QStringLiteral("http://q.example/a/file.zip"), false);
        QCOMPARE(explorer.node(QStringLiteral("q.example/a"))->childCount(), 0);
    }

    // Settings: the history with login data and no port; favourites
    // without a port; closing lets the load and the probe go.
    void settingsAndClosing()
    {
        Explorer explorer;
        explorer.window->ApplyLogPass(TLogPass{DefaultFtpPort, QStringLiteral("user"), QStringLiteral("secret"),
                                               QStringLiteral("www.site.example")});
        explorer.loadFixture();
        FakeDownload *probe = explorer.probe();
        FakeDownload *next = explorer.load(QStringLiteral("http://www.site.example/last.htm"));
        // Loading the next page stops the running probe; closing the window then stops that load
        // too.
        QCOMPARE(probe->Commands.last(), quint8(dcStop));
        QVERIFY(explorer.window->close());
        QCOMPARE(next->Commands.last(), quint8(dcStop));
        const XmlElement *history = explorer.plugin.Settings.root()->child(QStringLiteral("History"));
        QVERIFY(history);
        const XmlElement *item = history->childAt(0);
        QCOMPARE(item->attribute(QStringLiteral("Value")), PageUrl);
        QCOMPARE(item->attribute(QStringLiteral("Login")), QStringLiteral("user"));
        QVERIFY(!item->hasAttribute(QStringLiteral("Port")));
        // The history entry keeps the address and the login name but no port, and the password
        // appears nowhere in the saved settings.
        QVERIFY(!explorer.plugin.Settings.saveToData().contains("secret"));
        // The window is deleted after close returns, so QTRY_VERIFY waits for the QPointer to
        // clear. The late reports below then reach no window.
        QTRY_VERIFY(!explorer.window);
        probe->ReportSize(1);
        next->ReportComplete(fixturePage());
        next->ReportStatus(dsDone);
    }

    void dialogsAndHelp()
    {
        Explorer explorer;
        TfoHttpExplorer *window = explorer.window;
        window->actFavoritesAdd->trigger();  // empty address: nothing, no beep
        QCOMPARE(explorer.boxes->Beeps, 0);
        QVERIFY(!explorer.plugin.Settings.root()->child(QStringLiteral("Favorites")));
        window->PathBox->setEditText(QStringLiteral("http://www.files.local/x.htm"));
        // answerNextDialog handles the next modal dialog. Accepting the favourite dialog as filled
        // in stores the name "Files" with no Port attribute.
        answerNextDialog([](QDialog *dialog) { dialog->accept(); });
        window->actFavoritesAdd->trigger();
        const XmlElement *item = explorer.plugin.Settings.root()->child(QStringLiteral("Favorites"))->childAt(0);
        QCOMPARE(item->attribute(QStringLiteral("Name")), QStringLiteral("Files"));
        QVERIFY(!item->hasAttribute(QStringLiteral("Port")));

        // The login dialog's fields are found by object name. Accepting it loads the host over
        // http with that login and Freezed set.
        answerNextDialog([](QDialog *dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("foHttpLogin"));
            dialog->findChild<QLineEdit *>(QStringLiteral("edHost"))->setText(QStringLiteral("a.example"));
            dialog->findChild<QLineEdit *>(QStringLiteral("edLogin"))->setText(QStringLiteral("bob"));
            dialog->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("pw"));
            dialog->accept();
        });
        window->actConnect->trigger();
        FakeDownload *page = explorer.core.directDownloads.last();
        QCOMPARE(page->Url, QStringLiteral("http://a.example"));
        QCOMPARE(page->UserName, QStringLiteral("bob"));
        QVERIFY(page->Freezed);

        window->actHelp->trigger();
        // Help runs the "Explorer_Http" agent script. The favourites menu is then expected to hold
        // seven actions.
        QCOMPARE(explorer.core.agentScripts, QStringList{QStringLiteral("Explorer_Http")});
        QCOMPARE(window->mnuFavorites->actions().size(), 7);
    }
};

QTEST_MAIN(TestWebExplorer)
#include "tst_webexplorer.moc"
