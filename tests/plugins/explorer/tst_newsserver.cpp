// The group chooser on the program's own host with the news plug-in,
// against the local news server: the list is fetched into the group-list
// file and searched.

#include "common/controllerscope.h"
#include "common/nntptestserver.h"

#include "scriptedboxes.h"

#include "core/options.h"
#include "core/plugins.h"
#include "core/sivano.h"
#include "plugins/news/nntpselect.h"
#include "plugins/news/pluginnntpexp.h"

#include "base/xmldocument.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace NewsRover;

class TestNewsServer : public QObject
{
    Q_OBJECT

private slots:
    // Runs against a NntpTestServer on a local port, with nntp.so loaded through ControllerScope,
    // so the group list really travels over a socket.
    void refreshAndSearch()
    {
        NntpTestServer server;
        QVERIFY(server.start());
        ControllerScope controller({}, {QStringLiteral("nntp.so")});
        QVERIFY(controller->Plugins->protocolForScheme(QStringLiteral("news")));
        XmlElement *host = controller->Options->GetNntpHosts()->addChild(QStringLiteral("Host"));
        host->setAttribute(QStringLiteral("Name"), QStringLiteral("Local"));
        host->setAttribute(QStringLiteral("Address"), QStringLiteral("127.0.0.1"));
        host->setAttribute(QStringLiteral("Port"), QString::number(server.port()));
        host->setAttribute(QStringLiteral("File"), QStringLiteral("local.grp"));

        BoxesScope boxes;
        TPluginNntpExp plugin(SivanoCore);
        // LastGroups is static and shared by every chooser, so it is cleared to keep earlier
        // results out of this one.
        TfoNntpSelect::LastGroups.clear();
        TfoNntpSelect select;
        select.Sivano = SivanoCore;
        select.LoadHosts();
        QCOMPARE(select.Hosts->currentText(), QStringLiteral("Local"));

        select.actRefreshList->trigger();
        // The refresh finishes asynchronously, so the test waits up to 20 seconds for the single
        // info box with the count the download reported.
        QTRY_COMPARE_WITH_TIMEOUT(boxes->Shown.size(), 1, 20000);
        QCOMPARE(boxes->Shown.first(),
                 QStringLiteral("info: Downloaded 9 groups, now use the search to select a group."));
        QVERIFY(QFileInfo(plugin.GetSpoolFolder() + QStringLiteral("local.grp")).isFile());

        // Upper-case search text still finds the lower-case groups. The names are sorted before
        // comparing, so row order is not part of the check. The search is expected to show no
        // further box.
        select.Group->setText(QStringLiteral("ALT.PROJECT"));
        select.Search();
        QStringList found;
        for (int row = 0; row < select.SearchBox->rowCount(); ++row)
            found << select.SearchBox->item(row, 0)->text();
        found.sort();
        QCOMPARE(found, (QStringList{"alt.project.faults", "alt.project.test"}));
        QCOMPARE(boxes->Shown.size(), 1);
    }
};

QTEST_MAIN(TestNewsServer)
#include "tst_newsserver.moc"
