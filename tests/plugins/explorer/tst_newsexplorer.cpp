// The news explorer window with the test host: spool file names and the
// spool format, the server and group tree, opening groups, refreshes from
// the highest index, the header download's reports, and closing while a
// spool is read.

#include "common/fakedownload.h"
#include "common/fakesivanocore.h"
#include "common/modalanswer.h"
#include "common/testfiles.h"
#include "common/testsupport.h"
#include "scriptedboxes.h"

#include "plugins/explorer/explorerlog.h"
#include "plugins/news/exnotifier.h"
#include "plugins/news/messagemodel.h"
#include "plugins/news/nntpselect.h"
#include "plugins/news/pluginnntpexp.h"
#include "plugins/news/spoolfile.h"

#include "base/datecodec.h"
#include "base/filesafety.h"
#include "contract/messages.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <utility>

using namespace NewsRover;

namespace {

// Both groups sit on the one server "srv", so the tests can show that each group keeps its own
// spool file while the tree puts both under a single server node.
const QString GroupA = QStringLiteral("news://srv/alt.a/");
const QString GroupB = QStringLiteral("news://srv/alt.b/");

// Builds one spool record whose fields all follow from the index: header(7) has Size 2007, an id
// and a url ending in 7, and Index 7. With no subject given, the subject is "Message 7". The url
// always points into alt.a, whatever group the record is written for.
TSpoolData header(qint32 index, const QString &subject = QString())
{
    TSpoolData data;
    data.Subject = subject.isEmpty() ? QStringLiteral("Message %1").arg(index) : subject;
    data.Author = QStringLiteral("poster@example.org");
    data.Date = QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0));
    // Sizes differ from record to record, so a read-back that mixes up records fails the size
    // comparison in spoolRoundTrip.
    data.Size = 2000 + index;
    data.Lines = 40;
    data.Id = QStringLiteral("<%1@example.org>").arg(index);
    data.Url = QStringLiteral("news://srv/alt.a/%1").arg(index);
    data.Index = index;
    return data;
}

// Both ends are included: headers(4990, 5000) gives 11 records, which is the 11 messages
// refreshAsksFromTheHighestIndex expects.
QList<TSpoolData> headers(qint32 first, qint32 last)
{
    QList<TSpoolData> list;
    for (qint32 i = first; i <= last; ++i)
        list.append(header(i));
    return list;
}

// The news explorer's plug-in object with the test host and one open window.
struct Explorer
{
    // Members are built in declaration order, so the folder and the fake core exist before the
    // plug-in takes &core. The window is held by QPointer so that it turns null once the window is
    // deleted, which the closing tests wait for.
    BoxesScope boxes;
    TempProgramFolder folder;
    FakeSivanoCore core;
    TPluginNntpExp plugin{&core};
    QPointer<TfoNntpExplorer> window;

    // Execute(0) opens a window, and the newest entry in the plug-in's window list is taken as
    // that window.
    Explorer()
    {
        plugin.Execute(0);
        window = static_cast<TfoNntpExplorer *>(plugin.WindowList.last());
    }
    // The same path the plug-in uses for a group, so tests can seed a spool before opening a group
    // or inspect it afterwards.
    QString spoolOf(const QString &url) { return SpoolFile::FileName(plugin.GetSpoolFolder(), url); }
    // Finds a top-level server node by its exact text and, when a group is given, a direct child
    // with that exact text. It returns nullptr when either is missing. The tree shows names in
    // lower case, so callers pass lower-case names, such as "local" for the host "Local".
    QTreeWidgetItem *node(const QString &server, const QString &group = QString()) const
    {
        for (int i = 0; i < window->NewsTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *top = window->NewsTree->topLevelItem(i);
            if (top->text(0) != server)
                continue;
            if (group.isEmpty())
                return top;
            for (int j = 0; j < top->childCount(); ++j) {
                if (top->child(j)->text(0) == group)
                    return top->child(j);
            }
        }
        return nullptr;
    }
    // Each open or refresh records a new direct download in the fake core. Comparing the pointer
    // before and after therefore shows whether one was started; null means none was.
    FakeDownload *lastDirect() const { return core.directDownloads.isEmpty() ? nullptr : core.directDownloads.last(); }
    // Reports one header on the running header download, as the protocol
    // plug-in does.
    static void report(FakeDownload *download, qint32 index, const QString &subject, qint64 size = 5000)
    {
        // All fields go into Values first and the "newsmessage" value is reported last, so the
        // window finds a complete header when the report arrives.
        download->Values.insert(QStringLiteral("date"), QStringLiteral("2026-12-14T10:00:00"));
        download->Values.insert(QStringLiteral("index"), QString::number(index));
        download->Values.insert(QStringLiteral("size"), QString::number(size));
        download->Values.insert(QStringLiteral("linecount"), QStringLiteral("77"));
        // An empty reference gives the message no parent.
        download->Values.insert(QStringLiteral("reference"), QString());
        download->Values.insert(QStringLiteral("id"), QStringLiteral("<%1@x>").arg(index));
        download->Values.insert(QStringLiteral("author"), QStringLiteral("someone"));
        download->Values.insert(QStringLiteral("subject"), subject);
        download->ReportValue(QStringLiteral("newsmessage"), QString::number(index));
    }
};

// A missing file gives an empty list, and empty lines are skipped, so a size of 0 means no stored
// headers.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestNewsExplorer : public QObject
{
    Q_OBJECT

private slots:
    // The scheme in capitals must give the same prefix as in lower case.
    void shortNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("first example") << "news://a.b.c/d.e/" << "abcc-de-";
        QTest::newRow("second example") << "news://news.server.com/alt.binaries.pictures/" << "nscm-abp-";
        QTest::newRow("scheme in capitals") << "NEWS://news.server.com/alt.binaries.pictures/" << "nscm-abp-";
    }
    void shortNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, prefix);
        TempProgramFolder folder;
        // Only the file name is compared; the folder part is stripped.
        const QString name = QFileInfo(SpoolFile::FileName(folder.path(), url)).fileName();
        QVERIFY2(name.startsWith(prefix), qPrintable(name));
        QVERIFY(name.endsWith(QLatin1String(".hsp")));
        // The prefix is followed by eight more characters and ".hsp". For "abcc-de-" the whole
        // name is 8 + 8 + 4 = 20 characters.
        QCOMPARE(name.size(), prefix.size() + 8 + 4);
    }

    // Groups whose short names agree still get files of their own, and
    // names from a server never lead out of the spool folder.
    void spoolNamesNeverCollideOrEscape()
    {
        // "alt" and "comp" under the same server share a short name, so only the rest of the file
        // name can keep the two files apart.
        TempProgramFolder folder;
        const QString first = SpoolFile::FileName(folder.path(), QStringLiteral("news://srv/alt/"));
        const QString second = SpoolFile::FileName(folder.path(), QStringLiteral("news://srv/comp/"));
        QCOMPARE(SpoolFile::ShortName(QStringLiteral("news://srv/alt/")), SpoolFile::ShortName(QStringLiteral("news://srv/comp/")));
        QVERIFY(first != second);
        // The same group in another case is the same file.
        QCOMPARE(SpoolFile::FileName(folder.path(), QStringLiteral("news://SRV/Alt/")), first);
        // Hosts and groups made of "..", and an empty host, must each still give a non-empty name.
        for (const QString &url : {QStringLiteral("news://../../etc/x.y/"), QStringLiteral("news://a/b/../../c.d/"),
                                   QStringLiteral("news://s.r/../x/"), QStringLiteral("news:///.../")}) {
            const QString name = SpoolFile::FileName(folder.path(), url);
            QVERIFY2(!name.isEmpty(), qPrintable(url));
            // The file's folder must be the spool folder itself, not a subfolder and not a parent.
            QCOMPARE(QFileInfo(name).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
            QVERIFY(FileSafety::liesInside(name, folder.path()));
        }
    }

    // What a spool file keeps, and what a broken one gives.
    void spoolRoundTrip()
    {
        TempProgramFolder folder;
        const QString path = folder.filePath(QStringLiteral("g.hsp"));
        // The tab and the line feed in the first subject would split a tab-separated,
        // line-per-record file. Three records must give exactly three line feeds.
        QList<TSpoolData> written{header(7, QStringLiteral("tab\there and\nline feed")), header(3), header(9)};
        // An invalid date must be written so that it reads back as invalid.
        written[1].Date = QDateTime();
        QVERIFY(SpoolFile::Write(path, written));
        const QByteArray bytes = readFile(path);
        QCOMPARE(bytes.count('\n'), 3);
        QVERIFY(!bytes.contains('\r'));

        QList<TSpoolData> read;
        qint32 highest = 0;
        QVERIFY(SpoolFile::Read(path, read, highest));
        QCOMPARE(read.size(), 3);
        // The tab and the line feed each come back as a single space.
        QCOMPARE(read.at(0).Subject, QStringLiteral("tab here and line feed"));
        QCOMPARE(read.at(0).Date, written.at(0).Date);
        QVERIFY(!read.at(1).Date.isValid());
        QCOMPARE(read.at(2).Size, written.at(2).Size);
        QCOMPARE(read.at(2).Url, written.at(2).Url);
        QCOMPARE(read.at(2).Id, written.at(2).Id);
        // Out of order: the largest index, not the last.
        QCOMPARE(highest, 9);

        // A last line without its line feed is not read; short and broken
        // lines give empty fields and zeros.
        QVERIFY(writeFile(path, QByteArray("a\tb\tnot a date\tx\t5\tr\ti\tu\t12\nshort\t44\n\tlost\t\t\t\t\t\t\t99")));
        // The first line's date "not a date" reads as invalid and its size "x" as 0, while its
        // lines count 5 and index 12 are kept. "short\t44" still yields index 44. The third line
        // has no final line feed, so its 99 is never read and the highest stays 44.
        read.clear();
        highest = 0;
        QVERIFY(SpoolFile::Read(path, read, highest));
        QCOMPARE(read.size(), 2);
        QVERIFY(!read.at(0).Date.isValid());
        QCOMPARE(read.at(0).Size, 0);
        QCOMPARE(read.at(0).Lines, 5);
        QCOMPARE(read.at(0).Index, 12);
        QCOMPARE(read.at(1).Subject, QStringLiteral("short"));
        QCOMPARE(read.at(1).Index, 44);
        QCOMPARE(highest, 44);

        // A missing file is an empty spool.
        read.clear();
        // A missing file still counts as a successful read.
        QVERIFY(SpoolFile::Read(folder.filePath(QStringLiteral("none.hsp")), read, highest));
        QVERIFY(read.isEmpty());
    }

    void treePaths()
    {
        Explorer explorer;
        // Four adds: the first two differ only in case and so name the same group, and the http
        // address is not news. The result is one server with two groups, in lower case.
        explorer.window->AddTreePath(QStringLiteral("news://News.Server.COM/Alt.Test/"));
        explorer.window->AddTreePath(QStringLiteral("NEWS://news.server.com/alt.test/"));
        explorer.window->AddTreePath(QStringLiteral("news://news.server.com/alt.other/"));
        explorer.window->AddTreePath(QStringLiteral("http://not.news/x/"));
        QCOMPARE(explorer.window->NewsTree->topLevelItemCount(), 1);
        QTreeWidgetItem *server = explorer.node(QStringLiteral("news.server.com"));
        QVERIFY(server);
        QCOMPARE(server->childCount(), 2);
        // The first group added stays first.
        QCOMPARE(server->child(0)->text(0), QStringLiteral("alt.test"));
        QVERIFY(server->isExpanded());
        // A group node gives back its address in lower case; a server node gives none.
        QCOMPARE(TfoNntpExplorer::GroupAddress(server->child(0)), QStringLiteral("news://news.server.com/alt.test/"));
        QVERIFY(TfoNntpExplorer::GroupAddress(server).isEmpty());

        // The Group menu and the tree's context menu belong to group nodes.
        explorer.window->NewsTree->setCurrentItem(server);
        // With a server node current, the Group menu is off and Select only beeps once, starting
        // no download.
        QVERIFY(!explorer.window->mnuGroup->isEnabled());
        QVERIFY(!explorer.window->SelectedGroupNode());
        explorer.window->actSelect->trigger();
        QCOMPARE(explorer.boxes->Beeps, 1);
        QVERIFY(explorer.core.directDownloads.isEmpty());
        explorer.window->NewsTree->setCurrentItem(server->child(1));
        QVERIFY(explorer.window->mnuGroup->isEnabled());

        // Deleting the last group of a server takes the server node too.
        explorer.window->actDelete->trigger();
        QCOMPARE(server->childCount(), 1);
        explorer.window->NewsTree->setCurrentItem(server->child(0));
        explorer.window->actDelete->trigger();
        QCOMPARE(explorer.window->NewsTree->topLevelItemCount(), 0);
    }

    // The chooser adds the groups chosen as nodes and opens nothing.
    void chooserAddsNodes()
    {
        Explorer explorer;
        // One configured host, "Local", with its group file.
        explorer.core.optionXml.insert(QStringLiteral("NntpHosts"),
                                       "<NntpHosts><Host Name=\"Local\" File=\"local.grp\"/></NntpHosts>");
        // The chooser's static fields seed the host and the group list. The search "alt" is
        // expected to list both groups, "Alt.Two" included, and selectAll picks both before the
        // dialog is accepted.
        TfoNntpSelect::LastHost = QStringLiteral("Local");
        TfoNntpSelect::LastGroups = {GroupListEntry{QStringLiteral("alt.one"), 5}, GroupListEntry{QStringLiteral("Alt.Two"), 7}};
        answerNextDialog([](QDialog *dialog) {
            auto *select = static_cast<TfoNntpSelect *>(dialog);
            select->Group->setText(QStringLiteral("alt"));
            select->SearchBox->selectAll();
            dialog->accept();
        });
        explorer.window->actGetGroup->trigger();
        // These fields are static and would carry into later tests, so they are cleared right
        // away.
        TfoNntpSelect::LastGroups.clear();
        QVERIFY(explorer.node(QStringLiteral("local"), QStringLiteral("alt.one")));
        QVERIFY(explorer.node(QStringLiteral("local"), QStringLiteral("alt.two")));
        QVERIFY(explorer.core.directDownloads.isEmpty());
        QVERIFY(explorer.window->GroupUrl.isEmpty());
    }

    // A spool up to 5000 asks from 5001; after a purge from 1; the limit
    // of headers goes along when set.
    void refreshAsksFromTheHighestIndex()
    {
        Explorer explorer;
        // Records 4990 to 5000 are stored with the first and sixth swapped. The highest is still
        // 5000, so the download asks from 5001.
        QList<TSpoolData> spool = headers(4990, 5000);
        std::swap(spool[0], spool[5]);  // out of order
        QVERIFY(SpoolFile::Write(explorer.spoolOf(GroupA), spool));
        explorer.window->OpenGroup(GroupA);
        QCOMPARE(explorer.window->HighestIndex(), 5000);
        QCOMPARE(explorer.window->windowTitle(), QStringLiteral("alt.a - NNTP Explorer"));
        QVERIFY(explorer.window->actRefresh->isEnabled());
        QCOMPARE(explorer.window->Model->Messages.size(), size_t(11));
        FakeDownload *download = explorer.lastDirect();
        QVERIFY(download);
        QCOMPARE(download->Url, GroupA);
        QVERIFY(download->Freezed);
        QCOMPARE(download->Notifier->Events, NotifierEvents::NewsHeader);
        QCOMPARE(download->Values.value(QStringLiteral("startat")), QStringLiteral("5001"));
        // With no limit of headers set, "lastheaders" is not sent at all.
        QVERIFY(!download->Values.contains(QStringLiteral("lastheaders")));
        QCOMPARE(download->KeepInMemory, quint8(1));
        QCOMPARE(download->Commands, (QList<quint8>{dcStart}));

        // The purge deletes the spool file but keeps the 11 messages shown. With no stored spool
        // left, the next refresh asks from 1 and carries the limit of 10000.
        explorer.window->actPurgeSpool->trigger();
        QVERIFY(!QFileInfo::exists(explorer.spoolOf(GroupA)));
        QCOMPARE(explorer.window->Model->Messages.size(), size_t(11));  // shown messages stay
        explorer.window->HeadersLimit = 10000;
        explorer.window->actRefresh->trigger();
        // The running download was let go.
        QCOMPARE(download->Commands.last(), quint8(dcStop));
        // The old download's notifier loses its window, so late reports from that download reach
        // nothing.
        QVERIFY(static_cast<TExNotifier *>(download->Notifier)->Explorer.isNull());
        FakeDownload *again = explorer.lastDirect();
        QVERIFY(again != download);
        QCOMPARE(again->Values.value(QStringLiteral("startat")), QStringLiteral("1"));
        QCOMPARE(again->Values.value(QStringLiteral("lastheaders")), QStringLiteral("10000"));
        // Reopening changes nothing in the caption.
        explorer.window->OpenGroup(GroupA);
        QCOMPARE(explorer.window->windowTitle(), QStringLiteral("alt.a - NNTP Explorer"));

        // Without a group, a refresh beeps.
        Explorer empty;
        // The refresh action is enabled by hand so that its handler runs with no group open; it
        // must beep and start nothing.
        empty.window->actRefresh->setEnabled(true);
        empty.window->actRefresh->trigger();
        QCOMPARE(empty.boxes->Beeps, 1);
        QVERIFY(empty.core.directDownloads.isEmpty());
    }

    // What the header download reports reaches the window.
    void headerReports()
    {
        Explorer explorer;
        explorer.window->OpenGroup(GroupA);
        FakeDownload *download = explorer.lastDirect();
        // Progress 5 of 20 shows the bar at 5.
        download->ReportProgress(5, 20);
        QVERIFY(!explorer.window->ProgressBar->isHidden());
        QCOMPARE(explorer.window->ProgressBar->value(), 5);
        // Parts "(1/3)" to "(3/3)" at indexes 11 to 13 become one message with three parts. Adding
        // the plain message at 20 gives 2 messages, 4 spool records and a highest index of 20.
        for (int part = 1; part <= 3; ++part)
            Explorer::report(download, 10 + part, QStringLiteral("post \"p.bin\" yEnc (%1/3)").arg(part));
        Explorer::report(download, 20, QStringLiteral("plain text"), 100);
        TMessageModel *model = explorer.window->Model;
        QCOMPARE(model->Messages.size(), size_t(2));
        const TMsgsData *post = model->Messages.front().get();
        QCOMPARE(post->Parts.size(), 3);
        QCOMPARE(post->Parts.first().Url, GroupA + QStringLiteral("11"));
        QCOMPARE(post->Parts.first().Lines, 77);
        QCOMPARE(model->Spool.size(), 4);
        QCOMPARE(explorer.window->HighestIndex(), 20);
        QVERIFY(explorer.window->CountsPanel->text().contains(QLatin1String("/2)")));

        // A log line from the download becomes the status text and is kept in the window's log.
        download->ReportLog(QStringLiteral("211 group selected"));
        QCOMPARE(explorer.window->StatusText->text(), QStringLiteral("211 group selected"));
        QCOMPARE(explorer.window->LogLines(), QStringList{QStringLiteral("211 group selected")});

        // "minid" 14 drops everything below index 14, so the three parts go and one message and
        // one spool record stay.
        download->ReportValue(QStringLiteral("minid"), QStringLiteral("14"));
        QCOMPARE(model->Messages.size(), size_t(1));
        QCOMPARE(model->Spool.size(), 1);

        // A failed status opens the log window with the lines gathered so far.
        download->ReportStatus(dsFailed);
        QVERIFY(explorer.window->Log->Window());
        QCOMPARE(explorer.window->Log->Window()->allLines(), QStringLiteral("211 group selected"));

        // Letting go hides the bar; the notifier reports nothing more.
        explorer.window->actAbort->trigger();
        QVERIFY(explorer.window->ProgressBar->isHidden());
        QVERIFY(!explorer.window->HeaderNotifier);
        Explorer::report(download, 30, QStringLiteral("late"));
        QCOMPARE(model->Messages.size(), size_t(1));
    }

    // With grid lines on, a row keeps its colour (a new message here) and
    // the selected row is drawn as without them, in the selection's colours.
    void gridLinesKeepRowColours()
    {
        Explorer explorer;
        explorer.window->OpenGroup(GroupA);
        FakeDownload *download = explorer.lastDirect();
        Explorer::report(download, 20, QStringLiteral("plain text"), 100);
        explorer.window->SetGridLines(true);
        explorer.window->resize(900, 600);
        explorer.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(explorer.window));
        QTreeView *tree = explorer.window->MsgTree;
        tree->expandAll();
        const QModelIndex row = explorer.window->Model->index(0, TMessageModel::colSize);
        QCOMPARE(row.data(Qt::BackgroundRole).value<QColor>(), TMessageModel::NewColour);
        // The colour most of a cell's pixels have, and its share.
        const auto dominant = [tree](const QModelIndex &index) {
            const QImage picture = tree->viewport()->grab().toImage();
            const QRect cell = tree->visualRect(index).adjusted(2, 2, -2, -2);
            QHash<QRgb, int> counts;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    ++counts[picture.pixel(x, y)];
            // A colour replaces the current choice only when its count is greater, so ties keep
            // the colour found earlier.
            QRgb most = 0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > counts.value(most))
                    most = it.key();
            return std::make_pair(QColor(most), cell.isEmpty() ? 0.0 : double(counts.value(most)) / (cell.width() * cell.height()));
        };
        QCOMPARE(dominant(row).first, TMessageModel::NewColour);
        // More than half the cell must be the new-message colour, so grid lines do not cover the
        // row colour.
        QVERIFY(dominant(row).second > 0.5);

        // Once the row is selected its colour changes. Turning grid lines off must then leave that
        // selected colour unchanged.
        tree->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QColor selected = dominant(row).first;
        QVERIFY(selected != TMessageModel::NewColour);
        // A screenshot is saved only when the environment names a folder for it.
        if (qEnvironmentVariableIsSet("SIVANO_GRAB_DIR"))
            explorer.window->grab().save(qEnvironmentVariable("SIVANO_GRAB_DIR") + QStringLiteral("/newsexplorer.png"));
        explorer.window->SetGridLines(false);
        QCOMPARE(dominant(row).first, selected);
    }

    // Opening a second group writes the first one's spool before the
    // second is read.
    void openingAnotherGroupSavesTheFirst()
    {
        Explorer explorer;
        // Group B has four stored headers; group A has none and gets two reported ones.
        QVERIFY(SpoolFile::Write(explorer.spoolOf(GroupB), headers(1, 4)));
        explorer.window->OpenGroup(GroupA);
        FakeDownload *download = explorer.lastDirect();
        Explorer::report(download, 1, QStringLiteral("first of a"));
        Explorer::report(download, 2, QStringLiteral("second of a"));
        // Reported headers are not written while their group stays open.
        QVERIFY(!QFileInfo::exists(explorer.spoolOf(GroupA)));

        // Switching writes A's two headers, loads B's four and asks from 5. It also adds the alt.b
        // node under srv.
        explorer.window->OpenGroup(GroupB);
        const QStringList saved = fileLines(explorer.spoolOf(GroupA));
        QCOMPARE(saved.size(), 2);
        QVERIFY(saved.at(0).startsWith(QLatin1String("first of a\t")));
        QCOMPARE(explorer.window->Model->Messages.size(), size_t(4));
        QCOMPARE(explorer.window->HighestIndex(), 4);
        QCOMPARE(explorer.lastDirect()->Values.value(QStringLiteral("startat")), QStringLiteral("5"));
        QCOMPARE(explorer.window->GroupUrl, GroupB);
        QVERIFY(explorer.node(QStringLiteral("srv"), QStringLiteral("alt.b")));
    }

    // Full Refresh with another group selected switches first: the open
    // group's file keeps its headers, the selected group's is purged.
    void fullRefreshOfAnotherGroup()
    {
        Explorer explorer;
        // Full Refresh with alt.b current first saves A's one reported header. It then deletes B's
        // file, shows no messages and asks from 1.
        QVERIFY(SpoolFile::Write(explorer.spoolOf(GroupB), headers(1, 4)));
        explorer.window->OpenGroup(GroupA);
        Explorer::report(explorer.lastDirect(), 1, QStringLiteral("kept"));
        explorer.window->AddTreePath(GroupB);
        explorer.window->NewsTree->setCurrentItem(explorer.node(QStringLiteral("srv"), QStringLiteral("alt.b")));
        explorer.window->actFullRefresh->trigger();
        QCOMPARE(explorer.window->GroupUrl, GroupB);
        const QStringList kept = fileLines(explorer.spoolOf(GroupA));
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.first().startsWith(QLatin1String("kept\t")));
        QVERIFY(!QFileInfo::exists(explorer.spoolOf(GroupB)));
        QCOMPARE(explorer.lastDirect()->Url, GroupB);
        QCOMPARE(explorer.lastDirect()->Values.value(QStringLiteral("startat")), QStringLiteral("1"));
        QCOMPARE(explorer.window->Model->Messages.size(), size_t(0));

        // Load Spool shows a group's stored headers and fetches nothing.
        QVERIFY(SpoolFile::Write(explorer.spoolOf(GroupA), headers(1, 3)));
        const qsizetype downloads = explorer.core.directDownloads.size();
        explorer.window->NewsTree->setCurrentItem(explorer.node(QStringLiteral("srv"), QStringLiteral("alt.a")));
        explorer.window->actLoadSpool->trigger();
        QCOMPARE(explorer.window->GroupUrl, GroupA);
        QCOMPARE(explorer.window->Model->Messages.size(), size_t(3));
        QCOMPARE(explorer.core.directDownloads.size(), downloads);
    }

    // A close asked for while a spool is read waits for the end of the
    // read; the spool is then saved whole.
    void closingWaitsForTheSpoolLoad()
    {
        Explorer explorer;
        // 30000 headers make the read long enough for the zero timer to fire inside OpenGroup. At
        // that point the window reports busy, refresh is off, and the close is asked.
        const QList<TSpoolData> spool = headers(1, 30000);
        QVERIFY(SpoolFile::Write(explorer.spoolOf(GroupA), spool));
        const qint64 size = QFileInfo(explorer.spoolOf(GroupA)).size();
        bool closeAsked = false;
        QTimer::singleShot(0, explorer.window, [&] {
            closeAsked = true;
            QVERIFY(explorer.window->Busy());
            QVERIFY(!explorer.window->actRefresh->isEnabled());
            explorer.window->close();
        });
        explorer.window->OpenGroup(GroupA);
        QVERIFY(closeAsked);
        QTRY_VERIFY(explorer.window.isNull());
        // An unchanged size shows that the file written on close holds the whole spool.
        QCOMPARE(QFileInfo(explorer.spoolOf(GroupA)).size(), size);
    }

    // Closing with rows shown and downloads running: nothing reports to
    // the window afterwards, and the view does not ask the model for rows
    // of a window that is going.
    void closingLetsGoOfTheDownloads()
    {
        Explorer explorer;
        // Fifty headers are shown and expanded, so the view holds rows while the window closes.
        QVERIFY(SpoolFile::Write(explorer.spoolOf(GroupA), headers(1, 50)));
        explorer.window->show();
        explorer.window->OpenGroup(GroupA);
        explorer.window->MsgTree->expandAll();
        FakeDownload *download = explorer.lastDirect();
        QVERIFY(explorer.window->close());
        QTRY_VERIFY(explorer.window.isNull());
        QCOMPARE(download->Commands.last(), quint8(dcStop));
        // Neither this report nor the failed status may reach the deleted window. The stored spool
        // keeps its 50 lines.
        Explorer::report(download, 99, QStringLiteral("after the end"));
        download->ReportStatus(dsFailed);
        QCOMPARE(fileLines(explorer.spoolOf(GroupA)).size(), 50);
    }
};

// The class is declared in this file, so its moc output is included here.
QTEST_MAIN(TestNewsExplorer)
#include "tst_newsexplorer.moc"
