// The news explorer as the program runs it: its library and the program's
// NNTP plug-in loaded by the controller, reading headers from the local
// test news server, driven through the window's widgets.

#include "common/explorerrun.h"
#include "common/nntptestserver.h"
#include "common/testfiles.h"

#include "base/xmldocument.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QProgressBar>
#include <QTcpServer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Every row of a tree model, parents before their children.
QList<QModelIndex> allRows(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    QList<QModelIndex> rows;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        rows.append(index);
        rows += allRows(model, index);
    }
    return rows;
}

int messageCount(const QAbstractItemModel *model)
{
    int count = 0;
    for (const QModelIndex &row : allRows(model))
        count += row.data(Qt::CheckStateRole).isValid() ? 1 : 0;
    return count;
}

} // namespace

class TestNewsExplorerServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_log.isValid());
        QVERIFY(m_server.start({QStringLiteral("--log"), m_log.filePath(QStringLiteral("commands.log"))}));
    }
    void cleanupTestCase() { m_server.stop(); }

    // A group chosen in an earlier session is opened from the tree: the
    // three parts of a post make one message "3/3"; a spool from an earlier
    // visit makes the server asked only from the index after its last one.
    void headersFromTheServer()
    {
        ExplorerRun run(QStringLiteral("NewsRover.so"), QStringLiteral("nntp.so"));
        QVERIFY(run.loaded());
        XmlElement *host = run.Controller->Options->GetNntpHosts()->addChild(QStringLiteral("Host"));
        host->setAttribute(QStringLiteral("Name"), QStringLiteral("Local"));
        host->setAttribute(QStringLiteral("Address"), QStringLiteral("127.0.0.1"));
        host->setAttribute(QStringLiteral("Port"), QString::number(m_server.port()));
        QVERIFY(writeFile(run.Folder.filePath(QStringLiteral("Options_NntpEx.xml")),
                          "<NntpExplorer><History>"
                          "<Item Value=\"news://local/alt.binaries.test/\"/>"
                          "<Item Value=\"news://local/alt.test/\"/>"
                          "</History></NntpExplorer>"));
        run.Tool->LoadOptions();
        QVERIFY(run.open(QStringLiteral("foNntpExplorer")));
        auto *groups = run.find<QTreeWidget>(QStringLiteral("NewsTree"));
        auto *messages = run.find<QTreeView>(QStringLiteral("MsgTree"));
        QVERIFY(groups && messages);

        openGroup(run, groups, QStringLiteral("alt.binaries.test"));
        QAbstractItemModel *model = messages->model();
        QTRY_VERIFY_WITH_TIMEOUT(findRow(model, QStringLiteral("three")).isValid(), 20000);
        const QModelIndex three = findRow(model, QStringLiteral("three"));
        QCOMPARE(three.siblingAtColumn(1).data().toString(), QStringLiteral("3/3"));
        QCOMPARE(allMatching(model, QStringLiteral("three")), 1);

        // alt.test holds 100 to 149. Headers up to 120 came in an earlier
        // visit; the window asks from 121 on.
        const QString spool = spoolOfAltTest(run);
        QVERIFY(!spool.isEmpty());
        QByteArray lines;
        for (int index = 100; index <= 120; ++index)
            lines += QStringLiteral("Message number %1\tTester\t\t100\t3\t\t<%1.alt.test@test.invalid>\t"
                                    "news://local/alt.test/%1\t%1\n")
                         .arg(index)
                         .toUtf8();
        QVERIFY(writeFile(spool, lines));
        QFile::remove(m_log.filePath(QStringLiteral("commands.log")));
        openGroup(run, groups, QStringLiteral("alt.test"));
        QTRY_COMPARE_WITH_TIMEOUT(messageCount(model), 50, 20000);
        const QByteArray commands = readFile(m_log.filePath(QStringLiteral("commands.log")));
        QVERIFY2(commands.contains("XOVER 121-149"), commands.constData());
        QVERIFY(!commands.contains("XOVER 100-"));

        // The load over, its bar goes and the spool keeps every header at
        // once, before the window closes.
        QTRY_VERIFY_WITH_TIMEOUT(run.find<QProgressBar>(QStringLiteral("ProgressBar"))->isHidden(), 20000);
        QCOMPARE(run.find<QLabel>(QStringLiteral("StatusText"))->text(), QStringLiteral("Done"));
        QTRY_COMPARE_WITH_TIMEOUT(readFile(spool).count('\n'), 50, 10000);

        // Closing writes every header into the spool.
        QPointer<QWidget> window = run.Window;
        QVERIFY(window->close());
        QTRY_VERIFY(window.isNull());
        QCOMPARE(readFile(spool).count('\n'), 50);
    }

    // A server that is down: the window shows that it tries, each try, and
    // after the few tries of a server that never answered why it gave up.
    void downServerSaysWhy()
    {
        const quint16 closed = closedLocalPort();
        QVERIFY(closed);
        ExplorerRun run(QStringLiteral("NewsRover.so"), QStringLiteral("nntp.so"));
        QVERIFY(run.loaded());
        run.Controller->Options->SetInt(optErrorWait, 1);
        addHost(run, QStringLiteral("Down"), closed);
        QVERIFY(writeFile(run.Folder.filePath(QStringLiteral("Options_NntpEx.xml")),
                          "<NntpExplorer><History><Item Value=\"news://down/alt.test/\"/></History></NntpExplorer>"));
        run.Tool->LoadOptions();
        QVERIFY(run.open(QStringLiteral("foNntpExplorer")));
        auto *groups = run.find<QTreeWidget>(QStringLiteral("NewsTree"));
        auto *status = run.find<QLabel>(QStringLiteral("StatusText"));
        auto *progress = run.find<QProgressBar>(QStringLiteral("ProgressBar"));
        openGroup(run, groups, QStringLiteral("alt.test"));
        QVERIFY(!progress->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QLatin1String("trying again (1)")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QLatin1String("The headers could not be downloaded: ")), 30000);
        QVERIFY2(!status->text().contains(QLatin1Char('<')) && !status->text().contains(QLatin1Char('=')), qPrintable(status->text()));
        QVERIFY(progress->isHidden());
        // Three tries: two of them said "trying again".
        const QStringList lines = explorerLogLines();
        QVERIFY2(lines.join(QLatin1Char('\n')).contains(QLatin1String("trying again (2)")), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(!lines.join(QLatin1Char('\n')).contains(QLatin1String("trying again (3)")), qPrintable(lines.join(QLatin1Char('\n'))));
        grabWindow(run.Window, QStringLiteral("news-down.png"));
    }

    // Esc stops a load at once: the bar goes and the window says so.
    void escapeStopsTheLoad()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        ExplorerRun run(QStringLiteral("NewsRover.so"), QStringLiteral("nntp.so"));
        QVERIFY(run.loaded());
        addHost(run, QStringLiteral("Silent"), silent.serverPort());
        QVERIFY(writeFile(run.Folder.filePath(QStringLiteral("Options_NntpEx.xml")),
                          "<NntpExplorer><History><Item Value=\"news://silent/alt.test/\"/></History></NntpExplorer>"));
        run.Tool->LoadOptions();
        QVERIFY(run.open(QStringLiteral("foNntpExplorer")));
        openGroup(run, run.find<QTreeWidget>(QStringLiteral("NewsTree")), QStringLiteral("alt.test"));
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 20000);
        auto *progress = run.find<QProgressBar>(QStringLiteral("ProgressBar"));
        QVERIFY(!progress->isHidden());
        run.Window->activateWindow();
        QTest::keyClick(run.Window, Qt::Key_Escape);
        QVERIFY(progress->isHidden());
        QCOMPARE(run.find<QLabel>(QStringLiteral("StatusText"))->text(), QStringLiteral("Stopped"));
    }

    // Refresh List in the group chooser against a server that is down: the
    // chooser shows the download and its tries, then that the list could
    // not be had; Esc stops a running one without closing the chooser.
    void refreshListAgainstADownServer()
    {
        const quint16 closed = closedLocalPort();
        QVERIFY(closed);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        ExplorerRun run(QStringLiteral("NewsRover.so"), QStringLiteral("nntp.so"));
        QVERIFY(run.loaded());
        run.Controller->Options->SetInt(optErrorWait, 1);
        addHost(run, QStringLiteral("Down"), closed);
        addHost(run, QStringLiteral("Silent"), silent.serverPort());
        QVERIFY(run.open(QStringLiteral("foNntpExplorer")));
        bool checked = false;
        // The boxes the chooser shows at a list's end say what its status
        // line says; they are closed as they come.
        QTimer boxes;
        boxes.setInterval(20);
        connect(&boxes, &QTimer::timeout, this, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->accept();
        });
        boxes.start();
        answerNextDialog([&](QDialog *chooser) {
            // Closed however the checks end, so the test never waits on it.
            auto closeChooser = qScopeGuard([chooser] { chooser->reject(); });
            auto *hosts = chooser->findChild<QComboBox *>(QStringLiteral("Hosts"));
            auto *status = chooser->findChild<QLabel *>(QStringLiteral("ListStatus"));
            auto *progress = chooser->findChild<QProgressBar *>(QStringLiteral("ListProgress"));
            auto *refresh = chooser->findChild<QAction *>(QStringLiteral("actRefreshList"));
            hosts->setCurrentIndex(hosts->findText(QStringLiteral("Down")));
            refresh->trigger();
            QVERIFY(!progress->isHidden());
            QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QLatin1String("trying again")), 20000);
            grabWindow(chooser, QStringLiteral("news-chooser-trying.png"));
            QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Unable to download the list."), 30000);
            QVERIFY(progress->isHidden());

            hosts->setCurrentIndex(hosts->findText(QStringLiteral("Silent")));
            refresh->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 20000);
            QTest::keyClick(chooser, Qt::Key_Escape);
            QCOMPARE(status->text(), QStringLiteral("Stopped"));
            QVERIFY(progress->isHidden());
            QVERIFY(chooser->isVisible());
            grabWindow(chooser, QStringLiteral("news-chooser-stopped.png"));
            checked = true;
        });
        run.trigger(QStringLiteral("actGetGroup"));
        QVERIFY(checked);
    }

private:
    void addHost(ExplorerRun &run, const QString &name, quint16 port)
    {
        XmlElement *host = run.Controller->Options->GetNntpHosts()->addChild(QStringLiteral("Host"));
        host->setAttribute(QStringLiteral("Name"), name);
        host->setAttribute(QStringLiteral("Address"), QStringLiteral("127.0.0.1"));
        host->setAttribute(QStringLiteral("Port"), QString::number(port));
    }
    static void openGroup(ExplorerRun &run, QTreeWidget *groups, const QString &name)
    {
        const QList<QTreeWidgetItem *> found = groups->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!found.isEmpty());
        groups->setCurrentItem(found.first());
        run.trigger(QStringLiteral("actSelect"));
    }
    static QModelIndex findRow(const QAbstractItemModel *model, const QString &start)
    {
        for (const QModelIndex &row : allRows(model)) {
            if (row.data(Qt::CheckStateRole).isValid() && row.data().toString().startsWith(start))
                return row;
        }
        return QModelIndex();
    }
    static int allMatching(const QAbstractItemModel *model, const QString &start)
    {
        int count = 0;
        for (const QModelIndex &row : allRows(model))
            count += row.data(Qt::CheckStateRole).isValid() && row.data().toString().startsWith(start) ? 1 : 0;
        return count;
    }
    // The spool file the window uses for alt.test: the one it created for
    // the first group shows the folder; the name is the group's.
    static QString spoolOfAltTest(const ExplorerRun &run)
    {
        const QDir folder(run.Folder.filePath(QStringLiteral("Spool")));
        const QByteArray hash = QCryptographicHash::hash("news://local/alt.test/", QCryptographicHash::Sha1).toHex();
        return folder.exists() ? folder.filePath(QStringLiteral("ll-at-") + QString::fromLatin1(hash.left(8)) + QStringLiteral(".hsp"))
                               : QString();
    }

    QTemporaryDir m_log;
    NntpTestServer m_server;
};

QTEST_MAIN(TestNewsExplorerServer)
#include "tst_newsexplorerserver.moc"
