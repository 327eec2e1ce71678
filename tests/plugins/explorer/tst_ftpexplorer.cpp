// The FTP explorer window with the test host: listing addresses, the
// folder tree, rows from a listing's values, the history with its login
// data, queuing files, favourites and the connect dialog.

#include "common/fakedownload.h"
#include "common/fakesivanocore.h"
#include "common/modalanswer.h"
#include "common/testsupport.h"
#include "scriptedboxes.h"

#include "plugins/explorer/explorerlog.h"
#include "plugins/ftp/exnotifier.h"
#include "plugins/ftp/pluginftpexp.h"

#include "base/utils.h"
#include "base/xmldocument.h"
#include "contract/messages.h"
#include "contract/shellinfo.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>


using namespace FileRover;

namespace {

template<typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// The FTP explorer's plug-in object with the test host and one open window.
struct Explorer
{
    BoxesScope boxes;
    TempProgramFolder folder;
    FakeSivanoCore core;
    TPluginFtpExp plugin{&core};
    QPointer<TfoFtpExplorer> window;

    Explorer() { open(); }

    TfoFtpExplorer *open()
    {
        plugin.Execute(0);
        window = static_cast<TfoFtpExplorer *>(plugin.WindowList.last());
        return window;
    }
    // Lists address; the listing's download, or null when none was made.
    FakeDownload *list(const QString &address)
    {
        const qsizetype before = core.directDownloads.size();
        window->PathBox->setEditText(address);
        window->ListDirectory();
        return core.directDownloads.size() > before ? core.directDownloads.last() : nullptr;
    }
    static void reportFile(FakeDownload *download, const QString &name, qint64 size, const QString &date = QString(),
                           const QString &rights = QString())
    {
        download->Values.insert(QStringLiteral("filesize"), QString::number(size));
        download->Values.insert(QStringLiteral("filedate"), date);
        download->Values.insert(QStringLiteral("fileperm"), rights);
        download->ReportValue(QStringLiteral("ftpfile"), name);
    }
    QStringList names() const
    {
        QStringList names;
        for (int row = 0; row < window->FileView->RowCount(); ++row)
            names << window->FileView->Text(row, 0);
        return names;
    }
    QTreeWidgetItem *node(const QString &path) const
    {
        QTreeWidgetItem *found = nullptr;
        for (const QString &piece : path.split(QLatin1Char('/'))) {
            QTreeWidgetItem *next = nullptr;
            const int count = found ? found->childCount() : window->DirTree->topLevelItemCount();
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem *each = found ? found->child(i) : window->DirTree->topLevelItem(i);
                if (each->text(0) == piece)
                    next = each;
            }
            if (!next)
                return nullptr;
            found = next;
        }
        return found;
    }
};

} // namespace

class TestFtpExplorer : public QObject
{
    Q_OBJECT

private slots:
    // What the address box holds, and what is listed and how.
    void addresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("listed");  // empty: nothing is listed
        QTest::addColumn<int>("beeps");
        QTest::newRow("no scheme") << "server/pub" << "ftp://server/pub/" << 0;
        QTest::newRow("trimmed") << "  ftp://server/pub/  " << "ftp://server/pub/" << 0;
        QTest::newRow("scheme in any case") << "FTP://Server/Pub" << "FTP://Server/Pub/" << 0;
        QTest::newRow("web address") << "http://x" << "" << 1;
        QTest::newRow("scheme not at the start") << "http://x/?ftp://y" << "" << 1;
        QTest::newRow("empty") << "   " << "" << 0;
        QTest::newRow("too long") << "ftp://h/" + QString(300, QLatin1Char('a')) << "" << 1;
    }
    void addresses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, listed);
        QFETCH(int, beeps);
        Explorer explorer;
        FakeDownload *download = explorer.list(typed);
        QCOMPARE(explorer.boxes->Beeps, beeps);
        if (listed.isEmpty()) {
            QVERIFY(!download);
            QVERIFY(!explorer.window->ListNotifier);
            return;
        }
        QVERIFY(download);
        QCOMPARE(download->Url, listed);
        QVERIFY(!download->Freezed);  // anonymous: started at once
        QCOMPARE(download->Notifier->Events, NotifierEvents::FtpExplorer);
        QCOMPARE(explorer.window->PathBox->currentText(), listed);
        QCOMPARE(explorer.window->PathBox->itemText(0), listed);
        const QString caption = listed.mid(6).section(QLatin1Char('/'), 0, 0) + QLatin1String(" - FTP Explorer");
        QCOMPARE(explorer.window->windowTitle(), caption);
        // Listing again adds no second history item, whatever the case,
        // and the caption names the host once.
        explorer.list(listed.toLower());
        QCOMPARE(explorer.window->PathBox->count(), 1);
        QCOMPARE(explorer.window->windowTitle(), caption.toLower().replace(QLatin1String("ftp explorer"), QLatin1String("FTP Explorer")));
    }

    // Login data stay with their own server: the port and login are used
    // and kept in the history there, and forgotten for another server.
    void loginFollowsTheServer()
    {
        Explorer explorer;
        TfoFtpExplorer *window = explorer.window;
        window->Host = QStringLiteral("server");
        window->Login = QStringLiteral("anna");
        window->Password = QStringLiteral("secret");
        window->Port = 2121;
        FakeDownload *download = explorer.list(QStringLiteral("server/pub"));
        QVERIFY(download->Freezed);
        QCOMPARE(download->UserName, QStringLiteral("anna"));
        QCOMPARE(download->UserPassword, QStringLiteral("secret"));
        QCOMPARE(download->Values.value(QStringLiteral("port")), QStringLiteral("2121"));
        QCOMPARE(download->Commands, QList<quint8>{dcStart});
        const TLogPass stored = *logPassFromData(window->PathBox->itemData(0));
        QCOMPARE(stored, (TLogPass{2121, QStringLiteral("anna"), QStringLiteral("secret"), QStringLiteral("server")}));

        // The host's tree node keeps the login data it was listed with.
        download->ReportValue(QStringLiteral("ftpdirectory"), QStringLiteral("a"));
        QCOMPARE(TExplorerFilesForm::NodeLogPass(explorer.node(QStringLiteral("server"))), std::optional<TLogPass>(stored));

        // A server named only in the path gets nothing.
        download = explorer.list(QStringLiteral("ftp://evil.example/server/"));
        QVERIFY(!download->Freezed);
        QVERIFY(download->UserName.isEmpty());
        QCOMPARE(window->Port, DefaultFtpPort);
        QVERIFY(window->Login.isEmpty() && window->Password.isEmpty());
        QVERIFY(!window->PathBox->itemData(1).isValid());
        QVERIFY(!TExplorerFilesForm::NodeLogPass(explorer.node(QStringLiteral("evil.example"))));

        // Choosing the history item brings its login data back.
        window->ChooseHistory(0);
        QCOMPARE(window->Login, QStringLiteral("anna"));
        QCOMPARE(window->Port, 2121);
        // And a double click on the server's folder node too.
        window->Login.clear();
        window->Port = DefaultFtpPort;
        window->OpenTreeNode(explorer.node(QStringLiteral("server/pub/a")));
        QCOMPARE(explorer.core.directDownloads.last()->Url, QStringLiteral("ftp://server/pub/a/"));
        QCOMPARE(explorer.core.directDownloads.last()->UserName, QStringLiteral("anna"));
        QCOMPARE(explorer.core.directDownloads.last()->Values.value(QStringLiteral("port")), QStringLiteral("2121"));
    }

    // Every value adds the listed folder; folders and links add nodes,
    // the listed folder shows its open image.
    void folderTree()
    {
        Explorer explorer;
        FakeDownload *download = explorer.list(QStringLiteral("ftp://server/a/b/"));
        download->ReportValue(QStringLiteral("ftpdirectory"), QStringLiteral("sub"));
        download->ReportValue(QStringLiteral("ftplink"), QStringLiteral("mirror"));
        download->ReportValue(QStringLiteral("other"), QStringLiteral("x"));
        QCOMPARE(TfoFtpExplorer::NodeImage(explorer.node(QStringLiteral("server"))), 0);
        QCOMPARE(TfoFtpExplorer::NodeImage(explorer.node(QStringLiteral("server/a"))), 2);
        QCOMPARE(TfoFtpExplorer::NodeImage(explorer.node(QStringLiteral("server/a/b"))), 0);
        QCOMPARE(TfoFtpExplorer::NodeImage(explorer.node(QStringLiteral("server/a/b/sub"))), 2);
        QCOMPARE(TfoFtpExplorer::NodeImage(explorer.node(QStringLiteral("server/a/b/mirror"))), 3);
        QVERIFY(explorer.node(QStringLiteral("server/a"))->isExpanded());
        QCOMPARE(explorer.window->DirTree->topLevelItemCount(), 1);

        // Listing the link: its node shows the open link.
        download = explorer.list(QStringLiteral("ftp://SERVER/a/b/mirror/"));
        download->ReportStatus(dsDone);
        QCOMPARE(TfoFtpExplorer::NodeImage(explorer.node(QStringLiteral("server/a/b/mirror"))), 1);
        QCOMPARE(explorer.window->DirTree->topLevelItemCount(), 1);  // found ignoring case
        QCOMPARE(explorer.window->StatusText->text(), QStringLiteral("Done"));

        // A double click lists the node's address.
        explorer.window->OpenTreeNode(explorer.node(QStringLiteral("server/a/b/sub")));
        QCOMPARE(explorer.core.directDownloads.last()->Url, QStringLiteral("ftp://server/a/b/sub/"));
    }

    // Folder names with blanks and letters beyond ASCII read as names in the
    // tree and the address box, while the listings ask for their encoded
    // addresses; a name holding "%" stays encoded in the box, where it could
    // not be told from an escape.
    void namesReadAsTheyAre()
    {
        Explorer explorer;
        FakeDownload *download = explorer.list(QStringLiteral("ftp://server/pub/"));
        download->ReportValue(QStringLiteral("ftpdirectory"), QStringLiteral("Bilder \u00dcber"));
        download->ReportValue(QStringLiteral("ftpdirectory"), QStringLiteral("100%"));
        QTreeWidgetItem *pictures = explorer.node(QStringLiteral("server/pub/Bilder \u00dcber"));
        QVERIFY(pictures);
        QVERIFY(explorer.node(QStringLiteral("server/pub/100%")));

        const QString encoded = QStringLiteral("ftp://server/pub/Bilder%20%C3%9Cber/");
        const QString readable = QStringLiteral("ftp://server/pub/Bilder \u00dcber/");
        explorer.window->OpenTreeNode(pictures);
        QCOMPARE(explorer.core.directDownloads.last()->Url, encoded);
        QCOMPARE(explorer.window->PathBox->currentText(), readable);
        QCOMPARE(explorer.window->PathBox->itemText(explorer.window->PathBox->count() - 1), readable);
        // The listing's reports find the node and show it open.
        explorer.core.directDownloads.last()->ReportStatus(dsDone);
        QCOMPARE(TfoFtpExplorer::NodeImage(pictures), 0);
        QCOMPARE(explorer.node(QStringLiteral("server/pub"))->childCount(), 2);
        // Listed again from the box, or typed as read: the same address.
        explorer.window->ListDirectory();
        QCOMPARE(explorer.core.directDownloads.last()->Url, encoded);
        QCOMPARE(explorer.list(QStringLiteral("server/pub/Bilder \u00dcber"))->Url, encoded);
        QCOMPARE(explorer.list(QStringLiteral("ftp://server/pub/Bilder%20%c3%9cber"))->Url, encoded);

        explorer.window->OpenTreeNode(explorer.node(QStringLiteral("server/pub/100%")));
        QCOMPARE(explorer.core.directDownloads.last()->Url, QStringLiteral("ftp://server/pub/100%25/"));
        QCOMPARE(explorer.window->PathBox->currentText(), QStringLiteral("ftp://server/pub/100%25/"));
        explorer.window->ListDirectory();
        QCOMPARE(explorer.core.directDownloads.last()->Url, QStringLiteral("ftp://server/pub/100%25/"));
        QCOMPARE(explorer.list(QStringLiteral("ftp://server/pub/100%"))->Url, QStringLiteral("ftp://server/pub/100%25/"));
    }

    // Enter in the address box lists what was typed, even where the history
    // holds a longer address that begins with it.
    void enterListsWhatWasTyped()
    {
        Explorer explorer;
        explorer.list(QStringLiteral("ftp://127.0.0.1/pub/docs/"));
        explorer.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(explorer.window));
        QLineEdit *edit = explorer.window->PathBox->lineEdit();
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("ftp://127.0.0.1/pub/"));
        QCOMPARE(edit->text(), QStringLiteral("ftp://127.0.0.1/pub/"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(explorer.core.directDownloads.last()->Url, QStringLiteral("ftp://127.0.0.1/pub/"));
    }

    // "Add to Favorites", disabled when the menu opened without an address,
    // comes back with a listing or a chosen favourite, before the menu opens
    // again.
    void addToFavoritesFollowsTheAddress()
    {
        Explorer explorer;
        TfoFtpExplorer *window = explorer.window;
        emit window->mnuFavorites->aboutToShow();
        QVERIFY(!window->actFavoritesAdd->isEnabled());
        explorer.list(QStringLiteral("ftp://server/pub/"));
        QVERIFY(window->actFavoritesAdd->isEnabled());

        window->PathBox->setEditText(QString());
        emit window->mnuFavorites->aboutToShow();
        QVERIFY(!window->actFavoritesAdd->isEnabled());
        QMenu *makers = window->mnuFavorites->actions().at(3)->menu();
        QVERIFY(makers);
        makers->actions().first()->trigger();
        QVERIFY(window->actFavoritesAdd->isEnabled());
    }

    // Rows: type, size by bytes, date and rights as given, and the address
    // of one path segment per name. Names that would leave the folder or
    // hold control characters are refused and logged.
    void rowsFromAListing()
    {
        Explorer explorer;
        FakeDownload *download = explorer.list(QStringLiteral("ftp://server/pub/"));
        Explorer::reportFile(download, QStringLiteral("a b.zip"), 2048, QStringLiteral("2024-02-01 10:00"),
                             QStringLiteral("-rw-r--r--"));
        download->Values.insert(QStringLiteral("filesize"), QStringLiteral("junk"));
        download->ReportValue(QStringLiteral("ftpfile"), QStringLiteral("readme.txt"));
        for (const QString &bad : {QStringLiteral("../escape"), QStringLiteral("a/b"), QStringLiteral(".."),
                                   QStringLiteral("."), QStringLiteral("bell\aname"), QStringLiteral("cr\rname")})
            Explorer::reportFile(download, bad, 10);
        download->ReportValue(QStringLiteral("ftpdirectory"), QStringLiteral(".."));
        TExplorerFileList *list = explorer.window->FileView;
        QCOMPARE(explorer.names(), (QStringList{QStringLiteral("a b.zip"), QStringLiteral("readme.txt")}));
        QCOMPARE(list->Address(0), QStringLiteral("ftp://server/pub/a%20b.zip"));
        QCOMPARE(list->ByteSize(0), 2048);
        QCOMPARE(list->Text(0, 2), QStringLiteral("2048"));  // the host's size text
        QCOMPARE(list->Text(0, 3), QStringLiteral("2024-02-01 10:00"));
        QCOMPARE(list->Text(0, 4), QStringLiteral("-rw-r--r--"));
        QCOMPARE(list->Text(0, 1), ShellInfo::GetShellTypeName(QStringLiteral("a b.zip")));
        QCOMPARE(list->ByteSize(1), 0);
        QCOMPARE(explorer.node(QStringLiteral("server/pub"))->childCount(), 0);
        QCOMPARE(explorer.window->Log->Lines().size(), 7);
        QVERIFY(explorer.window->Log->Lines().first().startsWith(QStringLiteral("Name refused: ")));
        QVERIFY(!explorer.window->Log->Lines().join(QString()).contains(QLatin1Char('\a')));
        QCOMPARE(explorer.window->TypeIcons.TypeNames().size(), 2);

        // A new listing starts with an empty list.
        explorer.list(QStringLiteral("ftp://server/"));
        QCOMPARE(list->RowCount(), 0);
        QVERIFY(explorer.window->TypeIcons.TypeNames().isEmpty());
    }

    // Log lines show in the status bar, stay in the log, and reach the
    // log window, which a double click on the status bar opens.
    void logLines()
    {
        Explorer explorer;
        FakeDownload *download = explorer.list(QStringLiteral("ftp://server/"));
        download->ReportLog(QStringLiteral("Connecting"));
        QCOMPARE(explorer.window->StatusText->text(), QStringLiteral("Connecting"));
        QTest::mouseDClick(explorer.window->StatusBar, Qt::LeftButton);
        QPointer<TfoMessages> log = explorer.window->Log->Window();
        QVERIFY(log);
        QVERIFY(explorer.core.forms.contains(log.data()));
        QCOMPARE(log->Explorer.data(), explorer.window.data());
        download->ReportLog(QStringLiteral("Listed"));
        QCOMPARE(log->ListBox1->count(), 2);
        QCOMPARE(log->ListBox1->item(1)->text(), QStringLiteral("Listed"));
        QTest::mouseDClick(explorer.window->StatusBar, Qt::LeftButton);
        QCOMPARE(explorer.window->Log->Window(), log.data());  // one per window

        // Closing the explorer frees the log window and lets the listing go.
        QVERIFY(explorer.window->close());
        QVERIFY(!log);
        QVERIFY(download->Commands.contains(dcStop));
        QTRY_VERIFY(!explorer.window);
        // The download reports on: nobody listens any more.
        download->ReportValue(QStringLiteral("ftpfile"), QStringLiteral("late.bin"));
        download->ReportStatus(dsDone);
    }

    // Abort lets go of the listing; a new listing lets go of the previous.
    void abortAndReplace()
    {
        Explorer explorer;
        FakeDownload *first = explorer.list(QStringLiteral("ftp://server/a/"));
        auto *notifier = static_cast<TExNotifier *>(first->Notifier);
        QCOMPARE(explorer.window->ListNotifier, notifier);
        FakeDownload *second = explorer.list(QStringLiteral("ftp://server/b/"));
        QVERIFY(!notifier->Explorer);
        QCOMPARE(first->Commands, QList<quint8>{dcStop});
        Explorer::reportFile(first, QStringLiteral("stale.bin"), 1);
        QVERIFY(explorer.names().isEmpty());
        explorer.window->actDisconnect->trigger();
        QVERIFY(!explorer.window->ListNotifier);
        QCOMPARE(second->Commands, QList<quint8>{dcStop});

        // The download freeing its notifier clears the window's reference.
        explorer.list(QStringLiteral("ftp://server/c/"));
        explorer.core.directDownloads.last()->SetNotifier(nullptr);
        QVERIFY(!explorer.window->ListNotifier);
        explorer.core.refuseDirect = true;
        explorer.list(QStringLiteral("ftp://server/d/"));
        QVERIFY(!explorer.window->ListNotifier);
    }

    void upOneLevel_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("listed");  // empty: a beep, nothing listed
        QTest::newRow("folder") << "ftp://server/a/b/" << "ftp://server/a/";
        QTest::newRow("first folder") << "ftp://server/a/" << "ftp://server/";
        QTest::newRow("host top") << "ftp://server/" << "";
    }
    void upOneLevel()
    {
        QFETCH(QString, from);
        QFETCH(QString, listed);
        Explorer explorer;
        explorer.list(from);
        const qsizetype before = explorer.core.directDownloads.size();
        explorer.window->actUpLevel->trigger();
        QCOMPARE(explorer.boxes->Beeps, listed.isEmpty() ? 1 : 0);
        if (listed.isEmpty()) {
            QCOMPARE(explorer.core.directDownloads.size(), before);
            QCOMPARE(explorer.window->PathBox->currentText(), from);
        } else {
            QCOMPARE(explorer.core.directDownloads.last()->Url, listed);
        }
    }

    // The checked files go to the host with the login lines before them,
    // then every row is unchecked; files of another server go without the
    // login.
    void downloadChecked()
    {
        Explorer explorer;
        TfoFtpExplorer *window = explorer.window;
        FakeDownload *download = explorer.list(QStringLiteral("ftp://server/pub/"));
        for (const char *name : {"a.bin", "b.bin", "c.bin"})
            Explorer::reportFile(download, QString::fromLatin1(name), 1);
        window->FileView->SetChecked(0, true);
        window->FileView->SetChecked(2, true);
        window->actDownload->trigger();
        QCOMPARE(explorer.core.downloadLists.size(), 1);
        QCOMPARE(explorer.core.downloadLists.last(),
                 (QStringList{"!password=", "!user=", "!port=21", "ftp://server/pub/a.bin", "ftp://server/pub/c.bin"}));
        QVERIFY(window->FileView->CheckedRows().isEmpty());
        QVERIFY(window->actDownload->isEnabled());

        // The login of another server (chosen from the history after the
        // listing) stays away from these files.
        window->ApplyLogPass(TLogPass{2121, QStringLiteral("anna"), QStringLiteral("secret"), QStringLiteral("other")});
        window->FileView->CheckAll(true);
        window->actDownload->trigger();
        QCOMPARE(explorer.core.downloadLists.size(), 2);
        QCOMPARE(explorer.core.downloadLists.last(),
                 (QStringList{"ftp://server/pub/a.bin", "ftp://server/pub/b.bin", "ftp://server/pub/c.bin"}));
        window->Host = QStringLiteral("server");
        window->FileView->SetChecked(1, true);
        window->actDownload->trigger();
        QCOMPARE(explorer.core.downloadLists.last(),
                 (QStringList{"!password=secret", "!user=anna", "!port=2121", "ftp://server/pub/b.bin"}));

        // Nothing checked: nothing queued.
        window->actDownload->trigger();
        QCOMPARE(explorer.core.downloadLists.size(), 3);
    }

    // A double click on a row: a plain add, or a paused one given the login
    // before the first start pass.
    void doubleClickedRow()
    {
        Explorer explorer;
        TfoFtpExplorer *window = explorer.window;
        Explorer::reportFile(explorer.list(QStringLiteral("ftp://server/pub/")), QStringLiteral("a.bin"), 1);
        emit window->FileView->RowActivated(0);
        QCOMPARE(explorer.core.singleDownloads.size(), 1);
        QVERIFY(!explorer.core.singleDownloads.last()->Freezed);
        QCOMPARE(explorer.core.startDownloadsCalls, 0);

        window->ApplyLogPass(TLogPass{2121, QStringLiteral("anna"), QStringLiteral("secret"), QStringLiteral("server")});
        emit window->FileView->RowActivated(0);
        FakeDownload *added = explorer.core.singleDownloads.last();
        QVERIFY(added->Freezed);
        QCOMPARE(added->Url, QStringLiteral("ftp://server/pub/a.bin"));
        QCOMPARE(added->UserName, QStringLiteral("anna"));
        QCOMPARE(added->UserPassword, QStringLiteral("secret"));
        QCOMPARE(added->Values.value(QStringLiteral("port")), QStringLiteral("2121"));
        QCOMPARE(added->Commands, QList<quint8>{dcQueue});
        QCOMPARE(explorer.core.startDownloadsCalls, 1);
    }

    // Sorting by a header: names ignoring case, sizes by bytes; the same
    // column again turns the order round. The view button's cycle.
    void sortingAndViews()
    {
        Explorer explorer;
        FakeDownload *download = explorer.list(QStringLiteral("ftp://server/"));
        Explorer::reportFile(download, QStringLiteral("b.txt"), 900);
        Explorer::reportFile(download, QStringLiteral("A.txt"), 10000);
        Explorer::reportFile(download, QStringLiteral("c.txt"), 80);
        TExplorerFileList *list = explorer.window->FileView;
        list->SortByColumn(0);
        QCOMPARE(explorer.names(), (QStringList{"A.txt", "b.txt", "c.txt"}));
        list->SortByColumn(0);
        QCOMPARE(explorer.names(), (QStringList{"c.txt", "b.txt", "A.txt"}));
        list->SortByColumn(2);
        QCOMPARE(explorer.names(), (QStringList{"c.txt", "b.txt", "A.txt"}));
        QVERIFY(!list->SortDescending);
        list->SortByColumn(2);
        QCOMPARE(explorer.names(), (QStringList{"A.txt", "b.txt", "c.txt"}));

        QCOMPARE(list->Style(), TExplorerFileList::vsReport);
        QList<TExplorerFileList::ViewStyle> styles;
        for (int i = 0; i < 4; ++i) {
            explorer.window->actView->trigger();
            styles << list->Style();
        }
        QCOMPARE(styles, (QList<TExplorerFileList::ViewStyle>{TExplorerFileList::vsIcon, TExplorerFileList::vsSmallIcon,
                                                               TExplorerFileList::vsList, TExplorerFileList::vsReport}));
        explorer.window->actList->trigger();
        QCOMPARE(list->Style(), TExplorerFileList::vsList);
        QVERIFY(explorer.window->actList->isChecked() && !explorer.window->actDetailled->isChecked());
    }

    // "History": the first 21 items written, with the login data of those
    // that carry some (password scrambled); read back into the address box.
    void historySettings()
    {
        Explorer explorer;
        explorer.window->ApplyLogPass(TLogPass{2121, QStringLiteral("anna"), QStringLiteral("secret"), QStringLiteral("h0")});
        for (int i = 0; i < 25; ++i)
            explorer.list(QStringLiteral("ftp://h%1/").arg(i));
        QVERIFY(explorer.window->close());
        const XmlElement *history = explorer.plugin.Settings.root()->child(QStringLiteral("History"));
        QVERIFY(history);
        QCOMPARE(history->childCount(), 21);
        const XmlElement *first = history->childAt(0);
        QCOMPARE(first->attribute(QStringLiteral("Value")), QStringLiteral("ftp://h0/"));
        QCOMPARE(first->attribute(QStringLiteral("Port")), QStringLiteral("2121"));
        QCOMPARE(first->attribute(QStringLiteral("Host")), QStringLiteral("h0"));
        QCOMPARE(TSUtils::Unscramble(first->attribute(QStringLiteral("Password"))), QStringLiteral("secret"));
        QVERIFY(!explorer.plugin.Settings.saveToData().contains("secret"));
        QVERIFY(!history->childAt(1)->hasAttribute(QStringLiteral("Login")));

        // Read back: every item with login data; a missing or foreign port
        // is the default.
        XmlElement *third = history->childAt(2);
        third->setAttribute(QStringLiteral("Port"), QStringLiteral("70000"));
        TfoFtpExplorer *window = explorer.open();
        QCOMPARE(window->PathBox->count(), 21);
        QVERIFY(window->PathBox->currentText().isEmpty());
        QCOMPARE(logPassFromData(window->PathBox->itemData(0))->Password, QStringLiteral("secret"));
        QCOMPARE(logPassFromData(window->PathBox->itemData(1))->Port, DefaultFtpPort);
        QCOMPARE(logPassFromData(window->PathBox->itemData(2))->Port, DefaultFtpPort);
    }

    // The Favorites menu is rebuilt on opening after its fixed items; a
    // favourite lists its address with its login data, a preset site keeps
    // the current login only on the login's own server.
    void favoritesMenu()
    {
        Explorer explorer;
        TfoFtpExplorer *window = explorer.window;
        QMenu *menu = window->mnuFavorites;
        const int fixed = int(menu->actions().size());
        QCOMPARE(fixed, 7);
        emit menu->aboutToShow();
        QCOMPARE(menu->actions().size(), fixed);  // no "Favorites" element
        QVERIFY(!window->actFavoritesAdd->isEnabled());

        XmlElement *favorites = explorer.plugin.Settings.root()->addChild(QStringLiteral("Favorites"));
        emit menu->aboutToShow();
        QCOMPARE(menu->actions().size(), fixed + 1);
        QCOMPARE(menu->actions().last()->text(), QStringLiteral("No item found"));
        XmlElement *item = favorites->addChild(QStringLiteral("Item"));
        item->setAttribute(QStringLiteral("Name"), QStringLiteral("Mine"));
        item->setAttribute(QStringLiteral("Url"), QStringLiteral("ftp://mine.example/pub/"));
        item->setAttribute(QStringLiteral("Login"), QStringLiteral("anna"));
        item->setAttribute(QStringLiteral("Password"), TSUtils::Scramble(QStringLiteral("secret")));
        item->setAttribute(QStringLiteral("Host"), QStringLiteral("mine.example"));
        window->PathBox->setEditText(QStringLiteral("ftp://x/"));
        emit menu->aboutToShow();
        emit menu->aboutToShow();  // opened twice: still one set
        QCOMPARE(menu->actions().size(), fixed + 1);
        QVERIFY(window->actFavoritesAdd->isEnabled());
        menu->actions().last()->trigger();
        FakeDownload *download = explorer.core.directDownloads.last();
        QCOMPARE(download->Url, QStringLiteral("ftp://mine.example/pub/"));
        QCOMPARE(download->UserName, QStringLiteral("anna"));
        QCOMPARE(download->UserPassword, QStringLiteral("secret"));

        // A preset site elsewhere: the login stays behind.
        QMenu *makers = menu->actions().at(3)->menu();
        QVERIFY(makers);
        QAction *site = makers->actions().first();
        QVERIFY(siteAddress(site).startsWith(QLatin1String("ftp://")));
        site->trigger();
        QCOMPARE(explorer.core.directDownloads.last()->Url, siteAddress(site));
        QVERIFY(explorer.core.directDownloads.last()->UserName.isEmpty());
        QVERIFY(window->Login.isEmpty());
    }

    // The add dialog on the window's address and login data; Cancel in the
    // organise dialog writes nothing; the connect dialog lists the host
    // with its port and login.
    void dialogsFromTheWindow()
    {
        Explorer explorer;
        TfoFtpExplorer *window = explorer.window;
        XmlElement *root = explorer.plugin.Settings.root();
        window->actFavoritesAdd->trigger();  // empty address: only a beep
        QVERIFY(!root->child(QStringLiteral("Favorites")));
        QCOMPARE(explorer.boxes->Beeps, 1);

        window->ApplyLogPass(TLogPass{2121, QStringLiteral("anna"), QStringLiteral("secret"), QStringLiteral("ftp.files.local")});
        window->PathBox->setEditText(QStringLiteral("ftp://ftp.files.local/pub/"));
        answerNextDialog([](QDialog *dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("foAddFavorite"));
            dialog->accept();
        });
        window->actFavoritesAdd->trigger();
        const XmlElement *item = root->child(QStringLiteral("Favorites"))->childAt(0);
        QVERIFY(item);
        QCOMPARE(item->attribute(QStringLiteral("Name")), QStringLiteral("Files"));
        QCOMPARE(item->attribute(QStringLiteral("Port")), QStringLiteral("2121"));
        QCOMPARE(item->attribute(QStringLiteral("Host")), QStringLiteral("ftp.files.local"));

        const QByteArray before = explorer.plugin.Settings.saveToData();
        answerNextDialog([](QDialog *dialog) {
            auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("tvFavorites"));
            delete tree->topLevelItem(0);
            dialog->reject();
        });
        window->actFavoritesOrg->trigger();
        QCOMPARE(explorer.plugin.Settings.saveToData(), before);
        answerNextDialog([](QDialog *dialog) {
            delete dialog->findChild<QTreeWidget *>(QStringLiteral("tvFavorites"))->topLevelItem(0);
            dialog->accept();
        });
        window->actFavoritesOrg->trigger();
        QCOMPARE(root->child(QStringLiteral("Favorites"))->childCount(), 0);

        answerNextDialog([](QDialog *dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("foFtpLogin"));
            dialog->findChild<QLineEdit *>(QStringLiteral("edHost"))->setText(QStringLiteral("server"));
            dialog->findChild<QSpinBox *>(QStringLiteral("sePort"))->setValue(2121);
            dialog->findChild<QLineEdit *>(QStringLiteral("edLogin"))->setText(QStringLiteral("bob"));
            dialog->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("pw"));
            dialog->accept();
        });
        window->actConnect->trigger();
        FakeDownload *download = explorer.core.directDownloads.last();
        QCOMPARE(download->Url, QStringLiteral("ftp://server/"));
        QCOMPARE(download->UserName, QStringLiteral("bob"));
        QCOMPARE(download->Values.value(QStringLiteral("port")), QStringLiteral("2121"));

        window->actHelp->trigger();
        QCOMPARE(explorer.core.agentScripts, QStringList{QStringLiteral("Explorer_Ftp")});
    }
};

QTEST_MAIN(TestFtpExplorer)
#include "tst_ftpexplorer.moc"
