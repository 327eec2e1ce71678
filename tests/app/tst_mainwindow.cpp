#include "common/programcopy.h"
#include "common/testserver.h"
#include "base/xmldocument.h"
#include "ui/forms/downloadlist.h"
#include "ui/forms/mainlists.h"

#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

// The built program's main window as the user meets it: it opens on the
// stored view with its lists, an address handed over shows in the HTTP
// list, and the way out keeps the window's layout in the settings.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void viewsListsAndLayoutsLiveThroughASession()
    {
        QTemporaryDir files;
        QVERIFY(files.isValid());
        {
            QFile file(files.filePath(QStringLiteral("a.zip")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4000, 'a'));
        }
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {files.path()}));
        ProgramCopy program;
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        const QString url = server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/a.zip");

        // A stored HTTP list layout: Size hidden, Speed 91 pixels wide.
        QString layout;
        {
            TDownloadTree tree;
            tree.header()->setSectionHidden(TDownloadListModel::colSize, true);
            tree.header()->resizeSection(TDownloadListModel::colSpeed, 91);
            layout = TMainLists::LayoutText(&tree);
        }
        QVERIFY(program.writeOptions(QStringLiteral("<SelectedPage>FtpDownloads</SelectedPage>"
                                                    "<Columns><HttpTree>%1</HttpTree></Columns>")
                                         .arg(layout)));
        QProcess *running = program.start();
        QVERIFY(running);

        // The browser side hands a clicked link over; the program takes it.
        qint32 taken = 0;
        QVERIFY(program.intercept(url, &taken));
        QCOMPARE(taken, 1);
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 30000);
        // The plug-ins load before the settings are read; their detail lines
        // still reach the log, ahead of the settings' own.
        {
            const QString log = program.log();
            const qsizetype plugin = log.indexOf(QStringLiteral("] Plugin loaded: "));
            QVERIFY2(plugin >= 0, qPrintable(log.left(2000)));
            QVERIFY(plugin < log.indexOf(QStringLiteral("] MAIN Load Options")));
        }

        QVERIFY(ProgramCopy::stop(running));

        XmlDocument doc;
        QVERIFY(doc.loadFromFile(program.filePath(QStringLiteral("Options.xml"))));
        const XmlElement *root = doc.root();
        // The download moved the window from the stored FTP view to HTTP.
        QCOMPARE(root->child(QStringLiteral("SelectedPage"))->value(), QStringLiteral("HttpDownloads"));
        // Every download list of the window wrote its layout; the stored
        // one came back.
        const XmlElement *columns = root->child(QStringLiteral("Columns"));
        QVERIFY(columns);
        for (const char *name : {"HttpTree", "FtpTree", "NntpTree", "AllTree", "MiscTree"})
            QVERIFY2(columns->child(QLatin1String(name)) && !columns->child(QLatin1String(name))->value().isEmpty(),
                     name);
        TDownloadTree http;
        QVERIFY(TMainLists::RestoreLayout(&http, columns->child(QStringLiteral("HttpTree"))->value()));
        QVERIFY(http.header()->isSectionHidden(TDownloadListModel::colSize));
        QCOMPARE(http.header()->sectionSize(TDownloadListModel::colSpeed), 91);
        QVERIFY(!root->child(QStringLiteral("ToolBarPositions"))->value().isEmpty());
        // The window was shown at the first-launch size: options 33 and 34
        // hold its width and height.
        QVERIFY(root->child(QStringLiteral("MainTop"))->value().toInt() >= 620);
        QCOMPARE(root->child(QStringLiteral("MainLeft"))->value().toInt(), 450);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
