// The news explorer's group chooser: searching a server's group-list file
// and fetching the list again through the host.

#include "common/fakedownload.h"
#include "common/fakesivanocore.h"
#include "common/grouplistfile.h"
#include "common/testsupport.h"

#include "scriptedboxes.h"

#include "plugins/news/listnotifier.h"
#include "plugins/news/nntpselect.h"
#include "plugins/news/pluginnntpexp.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace NewsRover;

namespace {

// A plug-in object on the fake host with two servers: "Local", whose list
// file is listFile, and "Empty", whose list is nowhere.
struct ChooserHost
{
    // Members are built in declaration order: folder before core, core before plugin, which takes
    // its address. listFile's initializer can therefore use folder.
    TempProgramFolder folder;
    FakeSivanoCore core;
    TPluginNntpExp plugin{&core};
    // Records every message box shown and every beep, and scripts the answers to questions, for
    // the assertions below.
    BoxesScope boxes;
    QString listFile = folder.filePath(QStringLiteral("lists/local.grp"));

    ChooserHost()
    {
        // The "lists" folder is made first so that writeGroupList can create listFile there. The
        // "Empty" host points at a file that no test writes.
        QDir().mkpath(folder.filePath(QStringLiteral("lists")));
        setHosts(listFile);
        // LastHost and LastGroups are static on TfoNntpSelect. Clearing them keeps a search from
        // an earlier test from being restored when a chooser opens.
        TfoNntpSelect::LastHost.clear();
        TfoNntpSelect::LastGroups.clear();
    }

    void setHosts(const QString &file)
    {
        // Replaces the whole NntpHosts section as XML bytes. A chooser reads it only in LoadHosts,
        // so a change reaches only choosers opened afterwards.
        core.optionXml.insert(QStringLiteral("NntpHosts"),
                              QStringLiteral("<NntpHosts><Host Name=\"Local\" File=\"%1\"/>"
                                             "<Host Name=\"Empty\" File=\"/nowhere/empty.grp\"/></NntpHosts>")
                                  .arg(file)
                                  .toUtf8());
    }

    std::unique_ptr<TfoNntpSelect> open()
    {
        // Sivano must be set before LoadHosts, which fills the server box from this host's
        // NntpHosts section.
        auto select = std::make_unique<TfoNntpSelect>();
        select->Sivano = &core;
        select->LoadHosts();
        return select;
    }
};

QStringList rows(const TfoNntpSelect &select)
{
    QStringList texts;
    // Each row becomes "name=count" from columns 0 and 1, in table order, so comparisons also
    // check the row order.
    for (int r = 0; r < select.SearchBox->rowCount(); ++r)
        texts << select.SearchBox->item(r, 0)->text() + QLatin1Char('=') + select.SearchBox->item(r, 1)->text();
    return texts;
}

QStringList search(TfoNntpSelect &select, const QString &text)
{
    // Sets the group text and calls Search directly, then returns the rows the search left in the
    // table.
    select.Group->setText(text);
    select.Search();
    return rows(select);
}

} // namespace

class TestNntpSelect : public QObject
{
    Q_OBJECT

private slots:
    void servers()
    {
        ChooserHost host;
        auto select = host.open();
        QCOMPARE(select->objectName(), QStringLiteral("foNntpSelect"));
        QCOMPARE(select->Hosts->count(), 2);
        QCOMPARE(select->Hosts->currentText(), QStringLiteral("Local"));
        QCOMPARE(select->minimumSize(), QSize(340, 300));
        QCOMPARE(select->SearchBox->columnCount(), 2);

        // No server at all: every action beeps.
        host.core.optionXml.insert(QStringLiteral("NntpHosts"), QByteArray("<NntpHosts/>"));
        auto none = host.open();
        QCOMPARE(none->Hosts->count(), 0);
        none->Group->setText(QStringLiteral("x"));
        none->Search();
        none->RefreshList(TGroupListNotifier::Refresh);
        QCOMPARE(host.boxes->Beeps, 2);
        QVERIFY(host.core.directDownloads.isEmpty());
        // A section that does not read gives an empty list, no failure.
        host.core.optionXml.insert(QStringLiteral("NntpHosts"), QByteArray("<NntpHosts><Host Name="));
        QCOMPARE(host.open()->Hosts->count(), 0);
    }

    void searches()
    {
        ChooserHost host;
        // The counts 199, 200, 10000 and 10001 sit on both sides of the two filter bounds. The low
        // filter drops 199, and adding the high filter drops 10001, so 200 and 10000 themselves
        // stay in.
        QList<QPair<QString, qint32>> groups{{"traffic.199", 199}, {"traffic.200", 200}, {"traffic.10000", 10000},
                                             {"traffic.10001", 10001}, {"alt.binaries.sounds.mp3", 500}};
        QVERIFY(writeGroupList(host.listFile, groupListBytes(groups)));
        auto select = host.open();
        // With no filter checked, all four traffic groups match.
        QCOMPARE(search(*select, QStringLiteral("traffic")).size(), 4);
        select->actFilterLow->setChecked(true);
        QCOMPARE(search(*select, QStringLiteral("traffic")),
                 (QStringList{"traffic.200=200", "traffic.10000=10000", "traffic.10001=10001"}));
        select->actFilterHigh->setChecked(true);
        QCOMPARE(search(*select, QStringLiteral("traffic")), (QStringList{"traffic.200=200", "traffic.10000=10000"}));
        // The match ignores case.
        QCOMPARE(search(*select, QStringLiteral("MP3")), QStringList{"alt.binaries.sounds.mp3=500"});
        // A search records the server name and the latest result set in the statics. After the
        // "MP3" search, LastGroups holds that one group.
        QCOMPARE(TfoNntpSelect::LastHost, QStringLiteral("Local"));
        QCOMPARE(TfoNntpSelect::LastGroups.size(), 1);
        // A predefined search puts its text in and searches.
        select->PredefinedSearches.at(3)->trigger();
        QCOMPARE(select->Group->text(), QStringLiteral("mp3"));
        QCOMPARE(rows(*select), QStringList{"alt.binaries.sounds.mp3=500"});
        QVERIFY(host.boxes->Shown.isEmpty());
        // No text: a beep and an empty list.
        QCOMPARE(search(*select, QString()), QStringList());
        QCOMPARE(host.boxes->Beeps, 1);

        // Reopened on the same server, in another case: the last results.
        TfoNntpSelect::LastHost = QStringLiteral("LOCAL");
        TfoNntpSelect::LastGroups = {{"alt.binaries.sounds.mp3", 500}};
        host.core.optionXml.insert(QStringLiteral("NntpHosts"),
                                   QByteArray("<NntpHosts><Host Name=\"Other\"/><Host Name=\"Local\"/></NntpHosts>"));
        auto again = host.open();
        QCOMPARE(again->Hosts->currentText(), QStringLiteral("Local"));
        QCOMPARE(rows(*again), QStringList{"alt.binaries.sounds.mp3=500"});
    }

    // Exactly 1000 rows, then the user is asked to refine; a cut last
    // record gives the ones before it.
    void limitAndTruncation()
    {
        ChooserHost host;
        QByteArray data;
        // The 1200 matching records exceed the limit, so exactly 1000 rows and one info box are
        // expected.
        for (int i = 0; i < 1200; ++i)
            data += groupListRecord(QStringLiteral("alt.many.%1").arg(i), i);
        data += groupListRecord(QStringLiteral("alt.last.one"), 7);
        // left(9) keeps only the first nine bytes of the last record, so the file ends in the
        // middle of a record. The search is expected to stop there quietly and still return
        // alt.last.one.
        data += groupListRecord(QStringLiteral("alt.last.cut"), 8).left(9);
        QVERIFY(writeGroupList(host.listFile, data));
        auto select = host.open();
        QCOMPARE(search(*select, QStringLiteral("many")).size(), 1000);
        QCOMPARE(host.boxes->Shown, QStringList{"info: Limit of 1000 groups reached, please refine your search."});
        // The second search stays under the limit, so it adds no box.
        QCOMPARE(search(*select, QStringLiteral("last")), QStringList{"alt.last.one=7"});
        QCOMPARE(host.boxes->Shown.size(), 1);
    }

    void listFileInTheSpoolFolder()
    {
        ChooserHost host;
        // Nothing is written at the configured path; only a file with the same name in the spool
        // folder is. The search is expected to find the list there by its file name.
        host.setHosts(QStringLiteral("/elsewhere/news.grp"));
        QVERIFY(writeGroupList(host.plugin.GetSpoolFolder() + QStringLiteral("news.grp"),
                               groupListRecord(QStringLiteral("de.test"), 3)));
        auto select = host.open();
        QCOMPARE(search(*select, QStringLiteral("test")), QStringList{"de.test=3"});
    }

    // Without a list the user is offered to fetch it; Yes starts the list
    // download, No does nothing.
    void missingListOffersTheDownload()
    {
        ChooserHost host;
        auto select = host.open();
        // Index 1 is the "Empty" host. Before answer() is called, the scripted question is
        // declined: the search shows the question, returns no rows and starts nothing.
        select->Hosts->setCurrentIndex(1);
        QCOMPARE(search(*select, QStringLiteral("x")), QStringList());
        QCOMPARE(host.boxes->Shown.size(), 1);
        QVERIFY(host.boxes->Shown.first().startsWith(QLatin1String("question: You should first download")));
        QVERIFY(host.core.directDownloads.isEmpty());

        host.boxes->answer();
        search(*select, QStringLiteral("x"));
        QCOMPARE(host.core.directDownloads.size(), 1);
        FakeDownload *job = host.core.directDownloads.first();
        QCOMPARE(job->Url, QStringLiteral("news://Empty"));
        QCOMPARE(job->Values.value(QStringLiteral("action")), QStringLiteral("list_refresh"));
        QCOMPARE(job->Commands, QList<quint8>{dcStart});
        QVERIFY(job->Freezed);
        QCOMPARE(job->Notifier->Events, NotifierEvents::NewsGroupList);
        QCOMPARE(static_cast<TNotifier *>(select->ListNotifier), job->Notifier);
    }

    // The list download's outcome reaches the user; a second refresh lets go
    // of the first, and the dialog's end lets go of the running one.
    void listDownload()
    {
        ChooserHost host;
        auto select = host.open();
        select->actGetNewGroups->trigger();
        FakeDownload *first = host.core.directDownloads.value(0);
        QVERIFY(first);
        // actGetNewGroups asks for list_update rather than a full refresh.
        QCOMPARE(first->Values.value(QStringLiteral("action")), QStringLiteral("list_update"));
        // The reported "groupscount" ends up in the info box. The box arrives through the event
        // loop, hence QTRY_COMPARE.
        first->ReportValue(QStringLiteral("groupscount"), QStringLiteral("42"));
        QTRY_COMPARE(host.boxes->Shown,
                     QStringList{"info: Downloaded 42 groups, now use the search to select a group."});

        select->actRefreshList->trigger();
        // A second refresh while the first runs sends dcStop to the first and clears its
        // notifier's Select, so later reports from the first download no longer reach this
        // chooser.
        QCOMPARE(first->Commands.last(), quint8(dcStop));
        QVERIFY(!static_cast<TListNotifier *>(first->Notifier)->Select);
        FakeDownload *second = host.core.directDownloads.value(1);
        QVERIFY(second);
        second->ReportLog(QStringLiteral("connecting to 127.0.0.1"));
        second->ReportLog(QStringLiteral("=480 Authentication required"));
        // On failure the box is expected to quote the "=480" log line but not the "connecting"
        // line, and the download's Mode is expected to be set to 1.
        second->ReportStatus(dsFailed);
        QCOMPARE(second->Mode, 1);
        QTRY_COMPARE(host.boxes->Shown.size(), 2);
        QCOMPARE(host.boxes->Shown.last(),
                 QStringLiteral("info: Unable to download the list.\n\n=480 Authentication required\n"));

        select->actRefreshList->trigger();
        FakeDownload *third = host.core.directDownloads.value(2);
        // Destroying the chooser stops its running download. The later non-numeric "groupscount"
        // is then reported as 0 groups.
        select.reset();
        QCOMPARE(third->Commands.last(), quint8(dcStop));
        // Reports after the dialog's end still reach the user, without it.
        third->ReportValue(QStringLiteral("groupscount"), QStringLiteral("x"));
        QTRY_COMPARE(host.boxes->Shown.size(), 3);
        QVERIFY(host.boxes->Shown.last().contains(QLatin1String("Downloaded 0 groups")));
    }

    void keysAndClicks()
    {
        ChooserHost host;
        QVERIFY(writeGroupList(host.listFile, groupListBytes({{"comp.a", 1}, {"comp.b", 2}})));
        auto select = host.open();
        select->show();
        select->activateWindow();
        // Key clicks go to the active window's focused widget, so the dialog must be active first.
        QVERIFY(QTest::qWaitForWindowActive(select.get()));
        select->Group->setFocus();
        select->Group->setText(QStringLiteral("comp"));
        // Return with focus in the group box runs the search and leaves the dialog open.
        QTest::keyClick(select.get(), Qt::Key_Return);
        QCOMPARE(rows(*select).size(), 2);
        QVERIFY(select->isVisible());

        select->SearchBox->setFocus();
        select->Group->clear();
        QTest::keyClick(select.get(), Qt::Key_Return);
        QVERIFY(select->isVisible());  // no group text: no OK

        // A single click copies the row's name into the group box, and the following Return
        // accepts. A double click copies and accepts in one step.
        emit select->SearchBox->cellClicked(1, 0);
        QCOMPARE(select->Group->text(), QStringLiteral("comp.b"));
        QTest::keyClick(select.get(), Qt::Key_Return);
        QCOMPARE(select->result(), int(QDialog::Accepted));
        QVERIFY(!select->isVisible());

        select->show();
        emit select->SearchBox->cellDoubleClicked(0, 0);
        QCOMPARE(select->Group->text(), QStringLiteral("comp.a"));
        QVERIFY(!select->isVisible());
        QCOMPARE(select->result(), int(QDialog::Accepted));

        select->SearchBox->selectRow(1);
        // SelectedGroups follows the table's selection, not the group box: the box holds comp.a,
        // yet the result is comp.b.
        QCOMPARE(select->SelectedGroups(), QStringList{"comp.b"});
    }

    // Size and columns are written when the dialog closes and come back.
    void layoutKept()
    {
        ChooserHost host;
        {
            auto select = host.open();
            select->resize(500, 420);
            select->SearchBox->horizontalHeader()->resizeSection(0, 211);
            select->SearchBox->horizontalHeader()->moveSection(1, 0);
            // The settings are read only after the block ends, so the layout must be written by
            // the time the dialog is rejected and destroyed.
            select->reject();
        }
        const XmlElement *element = host.plugin.Settings.root()->child(QStringLiteral("NntpSelect"));
        QVERIFY(element);
        QCOMPARE(element->intAttribute(QStringLiteral("Width")), 500);
        // The stored column string is expected to restore both section 0's width and the moved
        // order when read back below.
        QCOMPARE(element->attribute(QStringLiteral("Columns")), QStringLiteral("1=211,0=70"));
        auto again = host.open();
        QCOMPARE(again->size(), QSize(500, 420));
        QCOMPARE(again->SearchBox->horizontalHeader()->sectionSize(0), 211);
        QCOMPARE(again->SearchBox->horizontalHeader()->visualIndex(1), 0);
        // Settings from a hostile file stay within what a screen shows.
        host.plugin.Settings.root()->child(QStringLiteral("NntpSelect"))->setAttribute(QStringLiteral("Height"),
                                                                                     QStringLiteral("99999999"));
        // A huge stored height is expected to be capped, so the reopened dialog is at most 16384
        // pixels tall.
        QVERIFY(host.open()->height() <= 16384);
    }
};

QTEST_MAIN(TestNntpSelect)
#include "tst_nntpselect.moc"
