// The web explorer as the program runs it: its library and the program's
// HTTP plug-in loaded by the controller, loading pages from the local test
// HTTP server, probing sizes and fetching files, driven through the
// window's widgets.

#include "common/explorerrun.h"
#include "common/testfiles.h"
#include "common/testserver.h"

#include "core/engine/history.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

class TestWebExplorerServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QByteArray page = "<html><body><a href=\"a.bin\">a</a> <a href=\"b.txt\">b</a>"
                                " <a href=\"sub/\">folder</a> <a href=\"mailto:x@example.org\">mail</a></body></html>";
        QVERIFY(writeFile(m_root.filePath(QStringLiteral("index.htm")), page));
        QVERIFY(writeFile(m_root.filePath(QStringLiteral("a.bin")), randomBytes(70000, 5)));
        QVERIFY(writeFile(m_root.filePath(QStringLiteral("b.txt")), QByteArray("text file\n")));
        QVERIFY(m_http.start(QStringLiteral("http_server.py"), {m_root.path()}));
    }
    void cleanupTestCase() { m_http.stop(); }

    // A served page gives its files as rows, and the probe their sizes.
    void rowsAndSizes()
    {
        ExplorerRun run(QStringLiteral("WebRover.so"), QStringLiteral("HttpProtocol.so"));
        QVERIFY(run.loaded());
        QVERIFY(run.open(QStringLiteral("foHttpExplorer")));
        run.find<QComboBox>(QStringLiteral("PathBox"))->setEditText(m_http.baseUrl(QStringLiteral("http")) + "/files/index.htm");
        run.find<QToolButton>(QStringLiteral("GoButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(run.rows() ? run.rows()->rowCount() : 0, 2, 20000);
        const int big = run.cell(0, 0) == QLatin1String("a.bin") ? 0 : 1;
        QCOMPARE(run.cell(1 - big, 0), QStringLiteral("b.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(run.rows()->index(big, 0).data(Qt::UserRole + 2).toLongLong(), 70000, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(run.rows()->index(1 - big, 0).data(Qt::UserRole + 2).toLongLong(), 10, 20000);
        QVERIFY(run.cell(big, 2) != QLatin1String("-"));
        QCOMPARE(run.find<QLabel>(QStringLiteral("StatusText"))->text(), QStringLiteral("Done"));
    }

    // A page behind a login: loaded with it, and the checked files fetched
    // with it and with the page as referer, without the add dialog.
    void loginAndReferer()
    {
        ExplorerRun run(QStringLiteral("WebRover.so"), QStringLiteral("HttpProtocol.so"));
        QVERIFY(run.loaded());
        QVERIFY(run.open(QStringLiteral("foHttpExplorer")));
        const QString page = m_http.baseUrl(QStringLiteral("http")) + "/auth/index.htm";
        answerNextDialog([page](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("edHost"))->setText(page);
            dialog->findChild<QLineEdit *>(QStringLiteral("edLogin"))->setText(QStringLiteral("user"));
            dialog->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("secret"));
            dialog->accept();
        });
        run.trigger(QStringLiteral("actConnect"));
        QTRY_COMPARE_WITH_TIMEOUT(run.rows() ? run.rows()->rowCount() : 0, 2, 20000);
        run.trigger(QStringLiteral("actSelectAll"));
        run.trigger(QStringLiteral("actAddDownloads"));
        QTRY_VERIFY_WITH_TIMEOUT(run.Controller->History->Count() == 2, 30000);
        QCOMPARE(readFile(run.DownloadFolder() + QStringLiteral("a.bin")), readFile(m_root.filePath(QStringLiteral("a.bin"))));
        QCOMPARE(readFile(run.DownloadFolder() + QStringLiteral("b.txt")), QByteArray("text file\n"));

        // The server saw the files asked for with the page as referer.
        int withReferer = 0;
        for (const QJsonObject &entry : m_http.serverLog()) {
            if (entry[QStringLiteral("path")].toString() == QLatin1String("/auth/b.txt")
                && entry[QStringLiteral("referer")].toString() == page)
                ++withReferer;
        }
        QVERIFY(withReferer >= 1);
    }

private:
    QTemporaryDir m_root;
    TestServer m_http;
};

QTEST_MAIN(TestWebExplorerServer)
#include "tst_webexplorerserver.moc"
