/*
 * Runs whole downloads through a real TSucker controller, using the HTTP and FTP plug-ins built
 * with the program, against two local Python servers that share one temporary root. initTestCase
 * writes the served file and starts both servers once for all tests. Before each test, init gives
 * it a fresh program folder holding copies of both plug-ins, a new controller published through
 * the global Sucker, and a downloads folder. cleanup clears the global before destroying the
 * controller. Each test adds downloads, starts them, waits up to 30 seconds for the history or the
 * download's status to show an end, and then checks files on disk, history entries or the log.
 */
#include "common/testfiles.h"
#include "common/testserver.h"
#include "common/testsupport.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "core/engine/history.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/sucker.h"

#include <QDir>
#include <QSet>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include "testpaths.h"

// Downloads through the controller with the program's own HTTP and FTP
// plug-ins against the local test servers.
class TestDownloadsHttp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // These 700000 bytes are the reference body: fileArrivesWhole compares every downloaded
        // copy of a.bin with them, whichever server served it.
        m_data = randomBytes(700000, 11);
        QVERIFY(writeFile(m_root.filePath(QStringLiteral("a.bin")), m_data));
        // Both servers are given the same root, so an FTP address that a redirect points at finds
        // the same a.bin that HTTP serves.
        QVERIFY(m_http.start(QStringLiteral("http_server.py"), {m_root.path()}));
        QVERIFY(m_ftp.start(QStringLiteral("ftp_server.py"), {m_root.path()}));
    }

    void init()
    {
        // A new folder per test, so names taken by one test's downloads cannot push another test's
        // files to "name (1)".
        m_folder = std::make_unique<TempProgramFolder>();
        QDir().mkpath(m_folder->filePath(QStringLiteral("Plugins")));
        for (const char *name : {"HttpProtocol.so", "FtpProtocol.so"}) {
            const QString target = m_folder->filePath(QStringLiteral("Plugins/")) + QLatin1String(name);
            QVERIFY(QFile::copy(QStringLiteral(SIVANO_PLUGIN_DIR "/") + QLatin1String(name), target));
            // The copies get owner read, write and execute permission, so each plug-in file in the
            // test folder is executable by the test user.
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        // The controller loads the plug-ins through the program's host
        // interface, which reads their settings from the controller's.
        m_controller = std::make_unique<TSucker>();
        // The global is set before LoadPlugins, because the plug-ins reach the controller through
        // the host interface while they load.
        Sucker = m_controller.get();
        m_controller->LoadPlugins();
        // These settings are written after the plug-ins are loaded and before any download is
        // added, so every download in the test is created with them in place.
        m_controller->Options->SetSectionStr(QStringLiteral("DownHttp"), QStringLiteral("MaxRetry"), QStringLiteral("0"));
        m_controller->Options->SetSectionStr(QStringLiteral("DownHttp"), QStringLiteral("UnlimitedRetry"),
                                             QStringLiteral("0"));
        m_controller->Options->SetStr(optDownloadDir, m_folder->filePath(QStringLiteral("downloads/")));
        QDir().mkpath(m_folder->filePath(QStringLiteral("downloads")));
    }

    void cleanup()
    {
        // The global is cleared before the controller is destroyed, so Sucker never points at a
        // freed controller.
        Sucker = nullptr;
        m_controller.reset();
        m_folder.reset();
    }

    void cleanupTestCase()
    {
        m_http.stop();
        m_ftp.stop();
    }

    void fileArrivesWhole_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << QStringLiteral("/files/a.bin");
        // The HTTP plug-in hands a redirect to FTP back; the controller
        // follows it with the FTP plug-in into the same file.
        QTest::newRow("redirected to ftp") << QStringLiteral("/redirect-to?url=%1/a.bin");
    }
    void fileArrivesWhole()
    {
        QFETCH(QString, path);
        if (path.contains(QLatin1String("%1")))
            path = path.arg(m_ftp.baseUrl(QStringLiteral("ftp")));
        TDownloadOptions options;
        options.AutoStart = true;
        // An explicit target name, so the item's Filename can be compared with this exact path.
        options.FileName = m_folder->filePath(QStringLiteral("downloads/got.bin"));
        TPluginDownload *d = m_controller->AddDownload(m_http.baseUrl(QStringLiteral("http")) + path, QString(),
                                                       &options, {}, nullptr);
        QVERIFY(d);
        m_controller->StartDownloads();
        // A history entry is the sign that the download has ended; the check is polled until it
        // holds or 30000 ms have passed.
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->History->Count() == 1, 30000);
        const TSHistoryItem *item = m_controller->History->GetItem(0);
        QCOMPARE(item->Filename, options.FileName);
        QCOMPARE(item->Status, quint8(dsDone));
        QCOMPARE(item->Url.startsWith(QLatin1String("ftp://")), path.startsWith(QLatin1String("/redirect")));
        QCOMPARE(readFile(options.FileName), m_data);
    }

    // Two addresses whose files take the same name, and a file of the user's
    // in the way: each download gets a file of its own, nothing is replaced.
    void sameLocalNameGetsAFreeName()
    {
        // "x/rd" and "y/rd" end in the same name, so their downloads both want "rd" in the
        // downloads folder.
        for (const auto &[name, data] : {std::pair{"x/rd", "first body"}, std::pair{"y/rd", "second body"},
                                         std::pair{"taken.bin", "served"}}) {
            QDir().mkpath(QFileInfo(m_root.filePath(QLatin1String(name))).path());
            QVERIFY(writeFile(m_root.filePath(QLatin1String(name)), data));
        }
        const QString downloads = m_folder->filePath(QStringLiteral("downloads/"));
        // A file of the user's already sits under the name the third download would take.
        QVERIFY(writeFile(downloads + QStringLiteral("taken.bin"), "the user's own file"));
        const QString base = m_http.baseUrl(QStringLiteral("http"));
        for (const char *path : {"/redirect/1/x/rd", "/redirect/2/y/rd", "/files/taken.bin"})
            QVERIFY(m_controller->AddDownload(base + QLatin1String(path), QString(), nullptr, {}, nullptr));
        m_controller->StartDownloads();
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->History->Count() == 3, 30000);

        QCOMPARE(readFile(downloads + QStringLiteral("taken.bin")), QByteArray("the user's own file"));
        // The free name puts " (1)" before the extension. A name with no extension, such as "rd",
        // becomes "rd (1)".
        QCOMPARE(readFile(downloads + QStringLiteral("taken (1).bin")), QByteArray("served"));
        // A set is used because which of the two redirected downloads gets "rd" and which gets "rd
        // (1)" depends on the order in which they run.
        const QSet<QByteArray> bodies{readFile(downloads + QStringLiteral("rd")),
                                      readFile(downloads + QStringLiteral("rd (1)"))};
        QCOMPARE(bodies, QSet<QByteArray>({"first body", "second body"}));
        QSet<QString> files;
        for (int i = 0; i < m_controller->History->Count(); ++i)
            files.insert(m_controller->History->GetItem(i)->Filename);
        // Three distinct Filename values show that no two history entries point at the same file.
        QCOMPARE(files.size(), 3);
    }

    // An FTP address with a login logs in with it, not as anonymous (which
    // this server would let read the file too).
    void ftpLoginInTheAddress_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("status");
        QTest::newRow("right password") << QStringLiteral("user:secret@") << int(dsDone);
        QTest::newRow("wrong password") << QStringLiteral("user:wrong@") << int(dsFailed);
    }
    void ftpLoginInTheAddress()
    {
        QFETCH(QString, login);
        QFETCH(int, status);
        const QString base = m_ftp.baseUrl(QStringLiteral("ftp"));
        const QString address = base.left(6) + login + base.mid(6) + QStringLiteral("/a.bin");
        TPluginDownload *d = m_controller->AddDownload(address, QString(), nullptr, {}, nullptr);
        QVERIFY(d);
        m_controller->StartDownloads();
        // Both end states are awaited, so the wrong-password row finishes as soon as the download
        // fails rather than running to the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(d->Status == dsDone || d->Status == dsFailed, 30000);
        QCOMPARE(int(d->Status), status);
    }

    // The program's own log, written while a download with a login runs,
    // holds no part of the login, whatever the password holds.
    void loginStaysOutOfTheLog()
    {
        LogFile::open(m_folder->filePath(QStringLiteral("sivano.log")));
        m_controller->Options->SetBool(optUseLog, true);
        m_controller->Options->SetBool(optDetailLog, true);
        const QString base = m_http.baseUrl(QStringLiteral("http"));
        const QString address = base.left(7) + QStringLiteral("b0b:se@cr3t w0rd@") + base.mid(7)
                                + QStringLiteral("/auth/a.bin");
        TPluginDownload *d = m_controller->AddDownload(address, QString(), nullptr, {}, nullptr);
        QVERIFY(d);
        m_controller->StartDownloads();
        QTRY_VERIFY_WITH_TIMEOUT(d->Status == dsDone || d->Status == dsFailed, 30000);
        // The log is closed before it is read, so the read sees the file once logging for this
        // test has ended.
        LogFile::close();
        const QByteArray log = readFile(m_folder->filePath(QStringLiteral("sivano.log")));
        // The login is masked as "***" in the logged address, while the host part stays readable.
        QVERIFY(log.contains("DOWNLOAD: Adding http://***@127.0.0.1:"));
        // Each fragment is checked on its own, including "se@", so no split of the password at its
        // '@' or its space may leave a piece in the log.
        for (const char *secret : {"b0b", "se@", "cr3t", "w0rd"})
            QVERIFY2(!log.contains(secret), log.constData());
    }

private:
    // The served root and both servers live for the whole test case. The program folder and the
    // controller are replaced by init for each test.
    QTemporaryDir m_root;
    TestServer m_http;
    TestServer m_ftp;
    QByteArray m_data;
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<TSucker> m_controller;
};

QTEST_MAIN(TestDownloadsHttp)
#include "tst_downloads_http.moc"
