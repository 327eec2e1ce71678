// The web explorer as the program runs it: its library and the program's
// HTTP plug-in loaded by the controller, loading pages from the local test
// HTTP server, probing sizes and fetching files, driven through the
// window's widgets.

#include "common/explorerrun.h"
#include "common/testfiles.h"
#include "common/testserver.h"

#include "core/engine/history.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QJsonObject>
#include <QListWidget>
#include <QProgressBar>
#include <QStatusBar>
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
        // Names people read otherwise than their addresses: UTF-8 escapes,
        // and escapes that must stay (a "/" inside a name, no UTF-8).
        const QByteArray names = "<html><body><a href=\"gr%C3%B6%C3%9Fe.bin\">1</a>"
                                 " <a href=\"a%2Fb.bin\">2</a> <a href=\"x%FF.bin\">3</a></body></html>";
        QVERIFY(writeFile(m_root.filePath(QStringLiteral("names.htm")), names));
        QVERIFY(writeFile(m_root.filePath(QStringLiteral("gr\u00f6\u00dfe.bin")), QByteArray("umlaut\n")));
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

    // A page that is not there: the window says so with the server's
    // reason, without the protocol's mark, and the log window opens wide
    // enough to read its lines.
    void missingPageSaysWhy()
    {
        ExplorerRun run(QStringLiteral("WebRover.so"), QStringLiteral("HttpProtocol.so"));
        QVERIFY(run.loaded());
        QVERIFY(run.open(QStringLiteral("foHttpExplorer")));
        run.find<QComboBox>(QStringLiteral("PathBox"))->setEditText(m_http.baseUrl(QStringLiteral("http")) + "/files/gone.htm");
        run.find<QToolButton>(QStringLiteral("GoButton"))->click();
        auto *status = run.find<QLabel>(QStringLiteral("StatusText"));
        auto *progress = run.find<QProgressBar>(QStringLiteral("ProgressBar"));
        QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QLatin1String("Failed: ")), 30000);
        QVERIFY2(!status->text().contains(QLatin1Char('<')), qPrintable(status->text()));
        QVERIFY(progress->isHidden());

        // The status bar's double click opens the log window.
        QStatusBar *bar = run.find<QStatusBar>(QStringLiteral("StatusBar"));
        QTest::mouseDClick(bar, Qt::LeftButton);
        QWidget *log = nullptr;
        QTRY_VERIFY((log = findTopLevel(QStringLiteral("foMessages"))));
        QVERIFY2(log->width() >= 500 && log->height() >= 200, qPrintable(QStringLiteral("%1x%2").arg(log->width()).arg(log->height())));
        const auto *lines = log->findChild<QListWidget *>(QStringLiteral("ListBox1"));
        bool reasonShown = false;
        for (int i = 0; i < lines->count(); ++i) {
            QVERIFY2(!lines->item(i)->text().startsWith(QLatin1Char('<')), qPrintable(lines->item(i)->text()));
            reasonShown = reasonShown || lines->item(i)->text().startsWith(QLatin1String("Failed: "));
        }
        QVERIFY(reasonShown);
        grabWindow(log, QStringLiteral("web-log.png"));
        grabWindow(run.Window, QStringLiteral("web-404.png"));
    }

    // Escaped UTF-8 names show and are saved as people read them; a name
    // that would hold "/" or no UTF-8 keeps its escapes.
    void readableNames()
    {
        ExplorerRun run(QStringLiteral("WebRover.so"), QStringLiteral("HttpProtocol.so"));
        QVERIFY(run.loaded());
        QVERIFY(run.open(QStringLiteral("foHttpExplorer")));
        run.find<QComboBox>(QStringLiteral("PathBox"))->setEditText(m_http.baseUrl(QStringLiteral("http")) + "/files/names.htm");
        run.find<QToolButton>(QStringLiteral("GoButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(run.rows() ? run.rows()->rowCount() : 0, 3, 20000);
        QStringList shown;
        for (int row = 0; row < 3; ++row)
            shown.append(run.cell(row, 0));
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("a%2Fb.bin"), QStringLiteral("gr\u00f6\u00dfe.bin"), QStringLiteral("x%FF.bin")}));
        grabWindow(run.Window, QStringLiteral("web-names.png"));

        for (int row = 0; row < 3; ++row) {
            if (run.cell(row, 0).startsWith(QLatin1String("gr")))
                run.rows()->setData(run.rows()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
        }
        run.trigger(QStringLiteral("actAddDownloads"));
        QTRY_VERIFY_WITH_TIMEOUT(run.Controller->History->Count() == 1, 30000);
        QCOMPARE(readFile(run.DownloadFolder() + QStringLiteral("gr\u00f6\u00dfe.bin")), QByteArray("umlaut\n"));
        QVERIFY(!QFileInfo::exists(run.DownloadFolder() + QStringLiteral("gr%C3%B6%C3%9Fe.bin")));
    }

private:
    static QWidget *findTopLevel(const QString &name)
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == name && window->isVisible())
                return window;
        }
        return nullptr;
    }

    QTemporaryDir m_root;
    TestServer m_http;
};

QTEST_MAIN(TestWebExplorerServer)
#include "tst_webexplorerserver.moc"
