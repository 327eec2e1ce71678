#include "common/pluginfixtures.h"
#include "common/testserver.h"
#include "base/xmldocument.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"
#include "ui/forms/downloadlist.h"
#include "ui/forms/mainlists.h"

#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The browser side's intercept command of the instance channel.
constexpr qint32 CmdIntercept = 20;

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// The built program's main window as the user meets it: it opens on the
// stored view with its lists, an address handed over shows in the HTTP
// list, and the way out keeps the window's layout in the settings.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void viewsListsAndLayoutsLiveThroughASession()
    {
        QTemporaryDir home, runtime, config, files;
        QVERIFY(home.isValid() && runtime.isValid() && config.isValid() && files.isValid());
        {
            QFile file(files.filePath(QStringLiteral("a.zip")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4000, 'a'));
        }
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {files.path()}));
        QVERIFY(!installBuiltPlugin(home.path(), QStringLiteral("HttpProtocol.so")).isEmpty());
        const QString url = server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/a.zip");

        // A stored HTTP list layout: Size hidden, Speed 91 pixels wide.
        QString layout;
        {
            TDownloadTree tree;
            tree.header()->setSectionHidden(TDownloadListModel::colSize, true);
            tree.header()->resizeSection(TDownloadListModel::colSpeed, 91);
            layout = TMainLists::LayoutText(&tree);
        }
        QFile options(home.filePath(QStringLiteral("Options.xml")));
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                     "<MonitorPrompt>0</MonitorPrompt><TipOfTheDay>0</TipOfTheDay>"
                                     "<LastUpdateCheck>99999999</LastUpdateCheck><DownloadDir>%1/</DownloadDir>"
                                     "<SelectedPage>FtpDownloads</SelectedPage>"
                                     "<Columns><HttpTree>%2</HttpTree></Columns></Options>\n")
                          .arg(home.path(), layout)
                          .toUtf8());
        options.close();

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        program.setProcessEnvironment(env);
        program.setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        QVERIFY(program.waitForStarted(20000));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200), 20000);

        // The browser side hands a clicked link over; the program takes it.
        {
            ExchangeBlock block;
            QVERIFY(block.open());
            block.SetInterceptText(url);
            block.close();
            qint32 taken = 0;
            QVERIFY(InstanceClient::send(QStringLiteral("Sivano"), CmdIntercept, 0, &taken, 20000));
            QCOMPARE(taken, 1);
        }
        const QString logFile = home.filePath(QStringLiteral("sivano.log"));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(logFile).contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 30000);
        // The plug-ins load before the settings are read; their detail lines
        // still reach the log, ahead of the settings' own.
        {
            const QString log = readFile(logFile);
            const qsizetype plugin = log.indexOf(QStringLiteral("] Plugin loaded: "));
            QVERIFY2(plugin >= 0, qPrintable(log.left(2000)));
            QVERIFY(plugin < log.indexOf(QStringLiteral("] MAIN Load Options")));
        }

        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        {
            ExchangeBlock block;
            if (block.open())
                block.unlink();
        }

        XmlDocument doc;
        QVERIFY(doc.loadFromFile(home.filePath(QStringLiteral("Options.xml"))));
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
