// The FTP explorer as the program runs it: its library and the program's
// FTP plug-in loaded by the controller, listing and fetching from the local
// test FTP server, driven through the window's widgets.

#include "common/explorerrun.h"
#include "common/testfiles.h"
#include "common/testserver.h"

#include "core/engine/history.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStatusBar>

class TestFtpExplorerServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(writeFile(m_root.filePath(QStringLiteral("a.bin")), randomBytes(70000, 3)));
        QVERIFY(writeFile(m_root.filePath(QStringLiteral("notes.txt")), QByteArray("some notes\n")));
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("docs")));
        QVERIFY(m_ftp.start(QStringLiteral("ftp_server.py"), {m_root.path()}));
    }
    void cleanupTestCase() { m_ftp.stop(); }

    // Connect with a login and the server's port, see the folder, download
    // the checked files without the add dialog; the settings file keeps the
    // login only scrambled, for the owner alone.
    void listsAndDownloadsWithALogin()
    {
        ExplorerRun run(QStringLiteral("FileRover.so"), QStringLiteral("FtpProtocol.so"));
        QVERIFY(run.loaded());
        QVERIFY(run.open(QStringLiteral("foFtpExplorer")));
        connectAs(run, QStringLiteral("user"), QStringLiteral("secret"));
        QTRY_COMPARE_WITH_TIMEOUT(run.rows()->rowCount(), 2, 20000);
        QStringList names{run.cell(0, 0), run.cell(1, 0)};
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("a.bin"), QStringLiteral("notes.txt")}));
        const int big = run.cell(0, 0) == QLatin1String("a.bin") ? 0 : 1;
        QCOMPARE(run.rows()->index(big, 0).data(Qt::UserRole + 2).toLongLong(), 70000);
        const QTreeWidgetItem *docs = nullptr;
        QTRY_VERIFY((docs = treeNode(run, QStringLiteral("docs"))));

        run.trigger(QStringLiteral("actSelectAll"));
        run.trigger(QStringLiteral("actDownload"));
        QTRY_VERIFY_WITH_TIMEOUT(run.Controller->History->Count() == 2, 30000);
        QCOMPARE(readFile(run.DownloadFolder() + QStringLiteral("a.bin")), readFile(m_root.filePath(QStringLiteral("a.bin"))));
        QCOMPARE(readFile(run.DownloadFolder() + QStringLiteral("notes.txt")), QByteArray("some notes\n"));
        for (int row = 0; row < 2; ++row)
            QCOMPARE(run.rows()->index(row, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        QVERIFY(run.Window->close());
        run.Tool->SaveOptions();
        const QString settings = run.Folder.filePath(QStringLiteral("Options_FtpEx.xml"));
        QFile file(settings);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("Login=\"user\""));
        QVERIFY(text.contains(QStringLiteral("Port=\"%1\"").arg(m_ftp.port()).toUtf8()));
        QVERIFY(!text.contains("secret"));
        QCOMPARE(QFileInfo(settings).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }

    // A listing whose names hold separators, parent folders and control
    // characters: none of them becomes a row.
    void hostileNamesAreRefused()
    {
        ExplorerRun run(QStringLiteral("FileRover.so"), QStringLiteral("FtpProtocol.so"));
        QVERIFY(run.loaded());
        QVERIFY(run.open(QStringLiteral("foFtpExplorer")));
        connectAs(run, QStringLiteral("control-names"), QStringLiteral("any"));
        auto *status = run.find<QLabel>(QStringLiteral("StatusText"));
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Done"), 20000);
        // The list takes its rows in batches, which may come after the status.
        QTRY_VERIFY_WITH_TIMEOUT(run.rows()->rowCount() > 0, 10000);  // the harmless names ("~", the long one) stay
        for (int row = 0; row < run.rows()->rowCount(); ++row) {
            const QString name = run.cell(row, 0);
            QVERIFY2(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1String("..")), qPrintable(name));
            for (const QChar c : name)
                QVERIFY(c.unicode() >= 0x20);
        }
    }

    // An address that names its port, with no login given: both the listing
    // and the checked files come from that port, not from 21.
    void downloadsFromThePortOfTheAddress()
    {
        ExplorerRun run(QStringLiteral("FileRover.so"), QStringLiteral("FtpProtocol.so"));
        QVERIFY(run.loaded());
        QVERIFY(run.open(QStringLiteral("foFtpExplorer")));
        listAddress(run, QStringLiteral("127.0.0.1:%1/").arg(m_ftp.port()));
        QTRY_COMPARE_WITH_TIMEOUT(run.rows()->rowCount(), 2, 20000);
        run.trigger(QStringLiteral("actSelectAll"));
        run.trigger(QStringLiteral("actDownload"));
        QTRY_VERIFY_WITH_TIMEOUT(run.Controller->History->Count() == 2, 30000);
        QCOMPARE(readFile(run.DownloadFolder() + QStringLiteral("a.bin")), readFile(m_root.filePath(QStringLiteral("a.bin"))));
    }

    // A port where nothing listens: after the tries set for FTP the window
    // says that the listing failed, and why.
    void closedPortFailsAfterItsTries()
    {
        const quint16 closed = closedLocalPort();
        QVERIFY(closed);
        ExplorerRun run(QStringLiteral("FileRover.so"), QStringLiteral("FtpProtocol.so"));
        QVERIFY(run.loaded());
        run.Controller->Options->SetSectionInt(QStringLiteral("DownFtp"), QStringLiteral("MaxRetry"), 2);
        QVERIFY(run.open(QStringLiteral("foFtpExplorer")));
        listAddress(run, QStringLiteral("127.0.0.1:%1/pub/").arg(closed));
        auto *status = run.find<QLabel>(QStringLiteral("StatusText"));
        QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QLatin1String("Failed: ")), 20000);
        QVERIFY2(!status->text().contains(QLatin1String("trying again")), qPrintable(status->text()));
        QVERIFY2(!status->text().startsWith(QLatin1String("Failed: ftp://")), qPrintable(status->text()));
        QCOMPARE(run.rows()->rowCount(), 0);
        QVERIFY(run.find<QProgressBar>(QStringLiteral("ProgressBar"))->isHidden());
        // Each try was said while it waited: the log window has them.
        QTest::mouseDClick(run.find<QStatusBar>(QStringLiteral("StatusBar")), Qt::LeftButton);
        const QStringList lines = explorerLogLines();
        QVERIFY2(lines.join(QLatin1Char('\n')).contains(QLatin1String("trying again (1)")), qPrintable(lines.join(QLatin1Char('\n'))));
        grabWindow(run.Window, QStringLiteral("ftp-closed-port.png"));
    }

    // A server that takes the connection and never answers: the window
    // shows that it works, and Esc stops it at once.
    void escapeStopsASilentServer()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        ExplorerRun run(QStringLiteral("FileRover.so"), QStringLiteral("FtpProtocol.so"));
        QVERIFY(run.loaded());
        QVERIFY(run.open(QStringLiteral("foFtpExplorer")));
        listAddress(run, QStringLiteral("127.0.0.1:%1/").arg(silent.serverPort()));
        auto *progress = run.find<QProgressBar>(QStringLiteral("ProgressBar"));
        QVERIFY(!progress->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 20000);
        run.Window->activateWindow();
        QTest::keyClick(run.Window, Qt::Key_Escape);
        QVERIFY(progress->isHidden());
        QCOMPARE(run.find<QLabel>(QStringLiteral("StatusText"))->text(), QStringLiteral("Stopped"));
        // Nothing more comes from the listing let go of.
        QTest::qWait(500);
        QCOMPARE(run.find<QLabel>(QStringLiteral("StatusText"))->text(), QStringLiteral("Stopped"));
    }

private:
    static void listAddress(ExplorerRun &run, const QString &address)
    {
        run.find<QComboBox>(QStringLiteral("PathBox"))->setEditText(address);
        run.trigger(QStringLiteral("actRefresh"));
    }

    void connectAs(ExplorerRun &run, const QString &login, const QString &password)
    {
        const quint16 port = m_ftp.port();
        answerNextDialog([port, login, password](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("edHost"))->setText(QStringLiteral("127.0.0.1"));
            dialog->findChild<QSpinBox *>(QStringLiteral("sePort"))->setValue(port);
            dialog->findChild<QLineEdit *>(QStringLiteral("edLogin"))->setText(login);
            dialog->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(password);
            dialog->accept();
        });
        run.trigger(QStringLiteral("actConnect"));
    }

    static const QTreeWidgetItem *treeNode(const ExplorerRun &run, const QString &text)
    {
        const auto *tree = run.find<QTreeWidget>(QStringLiteral("DirTree"));
        const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }

    QTemporaryDir m_root;
    TestServer m_ftp;
};

QTEST_MAIN(TestFtpExplorerServer)
#include "tst_ftpexplorerserver.moc"
