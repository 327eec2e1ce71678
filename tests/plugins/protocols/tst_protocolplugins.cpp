#include "base/datecodec.h"
#include "base/useragent.h"
#include "common/testfiles.h"
#include "common/testserver.h"
#include "common/testsupport.h"
#include "fakehost.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

bool ended(const RecordingNotifier *notifier)
{
    return !notifier->statuses.isEmpty() && notifier->statuses.last() >= dsDone;
}

// Any non-null owner makes a download a project's.
TSProject *const kSomeProject = reinterpret_cast<TSProject *>(quintptr(0x10));

// The missing parts a saved download state lists: start and length.
QList<QPair<qint64, qint64>> partsOf(const QByteArray &state)
{
    QList<QPair<qint64, qint64>> parts;
    QXmlStreamReader reader(state);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("Part"))
            parts.append({reader.attributes().value(QLatin1String("Start")).toLongLong(),
                          reader.attributes().value(QLatin1String("Length")).toLongLong()});
    }
    return parts;
}

} // namespace

class TestProtocolPlugins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void identityAndSchemes();
    void downloadThroughPlugin();
    void queueKeepsConnectionLimit();
    void backgroundCheckTriesOnceOutsideTheCounts();
    void projectWaitSpacesStarts();
    void redirectNeverAutoOpens();
    void notModifiedEndsWithoutTouchingFile();
    void failureIsReportedAndSecretsStayOutOfLog();
    void failureReasonSurvivesLongAddress();
    void failureReasonInLanguage_data();
    void failureReasonInLanguage();
    void stoppedDownloadLeavesTheList();
    void leavingDownloadsAreNotListed();
    void propertiesShowAndApply();
    void stateSurvivesRestart();
    void stagedCopyClaimsNothingOfTheFile();
    void manyMissingPartsAreJoined();
    void downloadListSurvivesRestart();
    void startsSurviveAKill();
    void brokenState_data();
    void brokenState();
    void projectStateStaysInFolder_data();
    void projectStateStaysInFolder();
    void localNames_data();
    void localNames();
    void ftpListingValues();
    void freedInsideCallback();
    void httpProxy();

private:
    TPluginDownload *make(TPluginProtocol *plugin, const QString &url, RecordingNotifier **notifier);

    // The plug-ins write their lists and start records into the program
    // folder: a folder of the run's own, never the build's (a test's own
    // folder nests inside it). First, so that it outlives the plug-ins.
    TempProgramFolder m_home;
    QTemporaryDir m_root;
    QTemporaryDir m_out;
    TestServer m_http;
    TestServer m_ftp;
    FakeHost m_host;
    QLibrary m_httpLibrary;
    QLibrary m_ftpLibrary;
    TPluginProtocol *m_httpPlugin = nullptr;
    TPluginProtocol *m_ftpPlugin = nullptr;
    QByteArray m_data;
};

void TestProtocolPlugins::initTestCase()
{
    m_data = randomBytes(1500000, 7);
    QVERIFY(writeFile(m_root.filePath("a.bin"), m_data));
    QDir(m_root.path()).mkdir("sub");
    QVERIFY(writeFile(m_root.filePath("name with spaces.txt"), "12345"));
    QVERIFY(QFile::link("sub", m_root.filePath("link")));
    QVERIFY(m_http.start("http_server.py", {m_root.path()}));
    QVERIFY(m_ftp.start("ftp_server.py", {m_root.path()}));
    m_host.options["DownloadDir"] = m_out.path();
    m_host.options["DownHttp/MaxRetry"] = "0";
    m_host.options["DownHttp/UnlimitedRetry"] = "0";
    m_host.options["DownHttp/MinSplitSize"] = "100000";
    m_httpPlugin = loadProtocolPlugin(m_httpLibrary, "HttpProtocol.so", &m_host);
    m_ftpPlugin = loadProtocolPlugin(m_ftpLibrary, "FtpProtocol.so", &m_host);
    QVERIFY(m_httpPlugin);
    QVERIFY(m_ftpPlugin);
}

void TestProtocolPlugins::cleanupTestCase()
{
    delete m_httpPlugin;
    delete m_ftpPlugin;
}

TPluginDownload *TestProtocolPlugins::make(TPluginProtocol *plugin, const QString &url, RecordingNotifier **notifier)
{
    TPluginDownload *download = plugin->CreateDownload(url);
    if (!download)
        return nullptr;
    *notifier = new RecordingNotifier;
    download->SetNotifier(*notifier);
    return download;
}

void TestProtocolPlugins::identityAndSchemes()
{
    using Create = TPluginCore *(*)(TSivanoCore *, double);
    auto create = reinterpret_cast<Create>(m_httpLibrary.resolve("CreateClass"));
    QVERIFY(create);
    QCOMPARE(create(&m_host, 2.0), nullptr);
    QCOMPARE(create(&m_host, 1.0), static_cast<TPluginCore *>(m_httpPlugin));

    QCOMPARE(m_httpPlugin->Kind, quint8(pkProtocol));
    QCOMPARE(m_httpPlugin->EntryCount, 2);
    QCOMPARE(m_httpPlugin->GetProtocol(0), QString("http"));
    QCOMPARE(m_httpPlugin->GetProtocol(1), QString("https"));
    QCOMPARE(m_ftpPlugin->GetProtocol(0), QString("ftp"));
    QCOMPARE(m_httpPlugin->CreateDownload("ftp://host/file"), nullptr);
    QCOMPARE(m_httpPlugin->CreateDownload("file:///etc/passwd"), nullptr);
    TPluginDownload *ftp = m_ftpPlugin->CreateDownload("ftp://host/file");
    QCOMPARE(ftp->Kind, quint8(dkFtp));
    QCOMPARE(m_ftpPlugin->FindDownload("FTP://host/file"), ftp);
    ftp->Free();
    QCOMPARE(m_ftpPlugin->FindDownload("ftp://host/file"), nullptr);
}

void TestProtocolPlugins::downloadThroughPlugin()
{
    const qsizetype before = m_http.serverLog().size();
    RecordingNotifier *notifier = nullptr;
    TPluginDownload *download = make(m_httpPlugin, m_http.baseUrl("http") + "/files/a.bin", &notifier);
    QCOMPARE(download->Kind, quint8(dkHttp));
    download->SetSavePath(m_out.filePath("plain"));
    download->SetValue("referer", "http://example.test/");
    m_httpPlugin->ProcessQueue();
    QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 30000);
    QCOMPARE(notifier->statuses, QList<quint8>({dsRunning, dsDone}));
    const QString local = download->GetLocalName(download->Url);
    QCOMPARE(local, QDir(m_out.filePath("plain")).filePath("a.bin"));
    QCOMPARE(download->FileName.toString(), local);
    QCOMPARE(readFile(local), m_data);
    QCOMPARE(notifier->size, qint64(m_data.size()));
    QCOMPARE(notifier->received, qint64(m_data.size()));
    QVERIFY(notifier->date > 0);
    QCOMPARE(notifier->content, m_data);
    QCOMPARE(download->GetProgress(), 100);
    QCOMPARE(m_httpPlugin->GetPendingCount(), 0);
    // Without a stored user agent the server is told the one the
    // Preferences show as the default.
    int asked = 0;
    for (const QJsonObject &entry : m_http.serverLog().mid(before)) {
        if (entry.value("path").toString() != "/files/a.bin")
            continue;  // the test's own look at the log
        ++asked;
        QCOMPARE(entry.value("agent").toString(), TSUtils::DefaultUserAgent());
    }
    QVERIFY(asked > 0);
    QVERIFY(TSUtils::DefaultUserAgent().startsWith("Sivano (http"));
    download->Free();
}

void TestProtocolPlugins::queueKeepsConnectionLimit()
{
    m_host.options["DownHttp/MaxDownloads"] = "1";
    QList<TPluginDownload *> downloads;
    QList<RecordingNotifier *> notifiers;
    for (int i = 0; i < 3; ++i) {
        RecordingNotifier *notifier = nullptr;
        TPluginDownload *download = make(m_httpPlugin, m_http.baseUrl("http") + "/slow/a.bin?n=" + QString::number(i), &notifier);
        download->SetFileName(m_out.filePath(QString("queue/%1.bin").arg(i)));
        // 100 is no priority of the scale: it counts as Normal, below Top Most.
        download->Priority = quint8(i == 2 ? 5 : i == 0 ? 100 : 1);
        downloads << download;
        notifiers << notifier;
    }
    m_httpPlugin->ProcessQueue();
    QCOMPARE(m_httpPlugin->GetMaxConnections(), 1);
    QCOMPARE(m_httpPlugin->GetActiveCount(), 1);
    QCOMPARE(m_httpPlugin->GetPendingCount(), 3);
    // The highest priority goes first.
    QCOMPARE(downloads[2]->Status, quint8(dsRunning));
    m_httpPlugin->StopAll();
    QCOMPARE(m_httpPlugin->GetActiveCount(), 0);
    m_host.options.remove("DownHttp/MaxDownloads");
    for (TPluginDownload *download : downloads)
        download->Free();
}

// The program's own check (the update check) runs beside the user's
// downloads: with one connection allowed a queued download still starts, the
// counts leave the check out, and a failing server is asked once although
// the settings allow a hundred tries.
void TestProtocolPlugins::backgroundCheckTriesOnceOutsideTheCounts()
{
    m_host.options["DownHttp/MaxDownloads"] = "1";
    m_host.options["DownHttp/MaxRetry"] = "100";
    m_host.options["DownHttp/UnlimitedRetry"] = "-1";
    const qsizetype before = m_http.serverLog().size();

    RecordingNotifier *checkNotifier = nullptr;
    TPluginDownload *check = make(m_httpPlugin, m_http.baseUrl("http") + "/status/503", &checkNotifier);
    check->Mode = 5;
    check->KeepInMemory = 1;
    check->SetValue("background", "true");
    check->SetStatus(dcStart);
    QCOMPARE(check->Status, quint8(dsRunning));
    QCOMPARE(m_httpPlugin->GetActiveCount(), 0);
    QCOMPARE(m_httpPlugin->GetPendingCount(), 0);

    RecordingNotifier *userNotifier = nullptr;
    TPluginDownload *user = make(m_httpPlugin, m_http.baseUrl("http") + "/slow/a.bin?background", &userNotifier);
    user->SetFileName(m_out.filePath("background/a.bin"));
    m_httpPlugin->ProcessQueue();
    QCOMPARE(user->Status, quint8(dsRunning));
    QCOMPARE(m_httpPlugin->GetActiveCount(), 1);
    QCOMPARE(m_httpPlugin->GetPendingCount(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(ended(checkNotifier), 20000);
    QCOMPARE(checkNotifier->statuses.last(), quint8(dsFailed));
    QVERIFY(!checkNotifier->completed);
    // Well past the plug-in's pause before a new try.
    QTest::qWait(2500);
    int asked = 0;
    for (const QJsonObject &entry : m_http.serverLog().mid(before))
        asked += entry["path"].toString() == "/status/503" ? 1 : 0;
    QCOMPARE(asked, 1);
    // Gone, it leaves the user's counts as they were (the user's download
    // may have ended meanwhile on a quick machine).
    const int pending = m_httpPlugin->GetPendingCount();
    const int active = m_httpPlugin->GetActiveCount();
    check->Free();
    QCOMPARE(m_httpPlugin->GetPendingCount(), pending);
    QCOMPARE(m_httpPlugin->GetActiveCount(), active);

    m_httpPlugin->StopAll();
    m_host.options["DownHttp/MaxRetry"] = "0";
    m_host.options["DownHttp/UnlimitedRetry"] = "0";
    m_host.options.remove("DownHttp/MaxDownloads");
    user->Free();
    QCOMPARE(m_httpPlugin->GetPendingCount(), 0);
}

// A project's "wait=" is the time between the starts of its downloads, not
// a delay each takes on its own: three queued together start a second
// apart. Another project's downloads keep their own turns.
void TestProtocolPlugins::projectWaitSpacesStarts()
{
    m_host.options["DownHttp/MaxDownloads"] = "5";
    TSProject *const other = reinterpret_cast<TSProject *>(quintptr(0x20));
    QElapsedTimer clock;
    QList<TPluginDownload *> downloads;
    QList<qint64> done;
    QList<RecordingNotifier *> notifiers;
    for (int i = 0; i < 4; ++i) {
        RecordingNotifier *notifier = nullptr;
        TPluginDownload *download =
            make(m_httpPlugin, m_http.baseUrl("http") + "/files/name%20with%20spaces.txt?n=" + QString::number(i), &notifier);
        download->Project = i < 3 ? kSomeProject : other;
        download->SetSavePath(m_out.filePath(QString("spaced/%1").arg(i)));
        download->SetValue("wait", "1");
        done << -1;
        notifier->onStatus = [&done, &clock, i](quint8 status) {
            if (status == dsDone)
                done[i] = clock.elapsed();
        };
        downloads << download;
        notifiers << notifier;
    }
    clock.start();
    m_httpPlugin->ProcessQueue();
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(done.cbegin(), done.cend(), [](qint64 at) { return at >= 0; }), 30000);
    for (const RecordingNotifier *notifier : notifiers)
        QCOMPARE(notifier->statuses.last(), quint8(dsDone));
    // Each start waits for the one before it; the first and the other
    // project's do not wait.
    QVERIFY2(done[1] - done[0] >= 900 && done[2] - done[1] >= 900,
             qPrintable(QStringLiteral("%1 %2 %3").arg(done[0]).arg(done[1]).arg(done[2])));
    QVERIFY2(done[3] < done[2], qPrintable(QStringLiteral("%1 %2").arg(done[3]).arg(done[2])));
    m_host.options.remove("DownHttp/MaxDownloads");
    for (TPluginDownload *download : downloads) {
        download->Project = nullptr;
        download->Free();
    }
}

void TestProtocolPlugins::redirectNeverAutoOpens()
{
    RecordingNotifier *notifier = nullptr;
    TPluginDownload *download = make(m_httpPlugin, m_http.baseUrl("http") + "/redirect/2/a.bin", &notifier);
    download->SetValue("execute", "true");
    download->SetFileName(m_out.filePath("redirect/a.bin"));
    download->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 30000);
    QCOMPARE(notifier->statuses.last(), quint8(dsDone));
    QCOMPARE(notifier->values.filter("redirect=").size(), 2);
    QCOMPARE(download->GetValue("execute"), QString());
    download->Free();

    // A redirect to FTP is handed to the host through the value and ends here.
    download = make(m_httpPlugin, m_http.baseUrl("http") + "/redirect-to?url=ftp://127.0.0.1/a.bin", &notifier);
    download->SetFileName(m_out.filePath("redirect/ftp.bin"));
    download->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 30000);
    QCOMPARE(notifier->statuses.last(), quint8(dsStopped));
    QCOMPARE(notifier->values, QStringList({"redirect=ftp://127.0.0.1/a.bin"}));
    QVERIFY(!QFileInfo::exists(m_out.filePath("redirect/ftp.bin")));
    download->Free();
}

void TestProtocolPlugins::notModifiedEndsWithoutTouchingFile()
{
    RecordingNotifier *notifier = nullptr;
    TPluginDownload *download = make(m_httpPlugin, m_http.baseUrl("http") + "/files/a.bin", &notifier);
    const QString file = m_out.filePath("a-old.bin");
    writeFile(file, "old copy");
    download->SetFileName(file);
    // One day after the file's date.
    const QDateTime newer = QFileInfo(m_root.filePath("a.bin")).lastModified().addDays(1);
    download->MinDate = double(QDate(1899, 12, 30).daysTo(newer.date()));
    download->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 30000);
    QCOMPARE(notifier->statuses.last(), quint8(dsStopped));
    QCOMPARE(readFile(file), QByteArray("old copy"));
    download->Free();
}

void TestProtocolPlugins::failureIsReportedAndSecretsStayOutOfLog()
{
    m_host.options["DetailLog"] = "-1";
    RecordingNotifier *notifier = nullptr;
    TPluginDownload *download = make(m_httpPlugin, "http://user:hunter2@127.0.0.1:" + QString::number(m_http.port()) + "/auth/a.bin", &notifier);
    download->SetUser("user");
    download->SetPassword("hunter2");
    download->SetValue("cookie", "session=topsecretcookie");
    download->SetFileName(m_out.filePath("fail/a.bin"));
    download->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 30000);
    QCOMPARE(notifier->statuses.last(), quint8(dsFailed));
    QVERIFY(!QFileInfo::exists(m_out.filePath("fail/a.bin")));
    const QString everything = m_host.log.join('\n') + notifier->logs.join('\n');
    QVERIFY(everything.contains("401"));
    QVERIFY(!everything.contains("hunter2"));
    QVERIFY(!everything.contains("topsecretcookie"));
    download->Free();
}

void TestProtocolPlugins::failureReasonSurvivesLongAddress()
{
    // Log lines are short texts: the address may be cut, never the reason.
    RecordingNotifier *notifier = nullptr;
    const QString url = m_http.baseUrl("http") + "/status/404?" + QString(400, 'q');
    TPluginDownload *download = make(m_httpPlugin, url, &notifier);
    download->SetFileName(m_out.filePath("long/a.bin"));
    const qsizetype before = m_host.log.size();
    download->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 30000);
    QCOMPARE(notifier->statuses.last(), quint8(dsFailed));
    QVERIFY2(!m_host.log.mid(before).filter("the server answered 404").isEmpty(), qPrintable(m_host.log.join('\n')));
    QVERIFY(notifier->logs.last().contains("the server answered 404"));
    download->Free();
}

void TestProtocolPlugins::failureReasonInLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("path");      // on the test server; empty: a closed port
    QTest::addColumn<bool>("unwritable");   // the local file lies under a file
    QTest::addColumn<QString>("reason");    // how the last status line begins
    QTest::newRow("not found") << "English" << "/status/404" << false << "<The file is not on the server: the server answered 404";
    QTest::newRow("login") << "English" << "/auth/a.bin" << false << "<The server refused the login or the access: the server answered 401";
    QTest::newRow("file") << "English" << "/files/a.bin" << true << "<The file cannot be written: ";
    QTest::newRow("closed port") << "English" << "" << false << "<The server could not be reached: ";
    QTest::newRow("introuvable") << "French" << "/status/404" << false << "<Le fichier n'est pas sur le serveur : le serveur a répondu 404";
    QTest::newRow("accès") << "French" << "/auth/a.bin" << false << "<Le serveur a refusé l'identifiant ou l'accès : ";
    QTest::newRow("fichier") << "French" << "/files/a.bin" << true << "<Le fichier ne peut pas être écrit : ";
    QTest::newRow("port fermé") << "French" << "" << false << "<Le serveur n'a pas pu être joint : 127.0.0.1:";
}

namespace {

// The properties window a download opened; null when none is open.
QWidget *propertiesWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("foDownloadProperties") && window->isVisible())
            return window;
    return nullptr;
}

void press(QWidget *window, QDialogButtonBox::StandardButton which)
{
    window->findChild<QDialogButtonBox *>(QStringLiteral("Buttons"))->button(which)->click();
}

} // namespace

void TestProtocolPlugins::failureReasonInLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, path);
    QFETCH(bool, unwritable);
    QFETCH(QString, reason);
    // The plug-in reads its texts from the program's language files.
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath("Languages"));
    for (const QString &name : {QStringLiteral("English.xml"), QStringLiteral("French.xml")})
        QVERIFY(QFile::copy(QStringLiteral(SIVANO_SOURCE_DIR "/resources/folder/Languages/") + name,
                            home.filePath("Languages/" + name)));
    const QByteArray oldHome = qgetenv("SIVANO_HOME");
    const auto setLanguage = [&](const char *name) {
        qputenv("SIVANO_HOME", home.path().toUtf8());
        m_httpPlugin->SetLanguage(TShortText(QString::fromLatin1(name)));
        qputenv("SIVANO_HOME", oldHome);
    };
    // Back to English at the end, whatever happens: the other tests read
    // the English texts.
    const auto english = qScopeGuard([&] { setLanguage("English"); });
    setLanguage(language.toLatin1().constData());

    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString url = path.isEmpty() ? QStringLiteral("http://127.0.0.1:%1/a.bin").arg(closed.serverPort())
                                       : m_http.baseUrl("http") + path;
    closed.close();
    RecordingNotifier *notifier = nullptr;
    TPluginDownload *download = make(m_httpPlugin, url, &notifier);
    const QString blocker = m_out.filePath("blocker");
    QVERIFY(writeFile(blocker, "a file, not a folder"));
    download->SetFileName(unwritable ? blocker + "/a.bin" : m_out.filePath("reason.bin"));
    download->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 30000);
    QCOMPARE(notifier->statuses.last(), quint8(dsFailed));
    // The details panel's lines end with the reason; the notifier heard it.
    QStringList lines;
    for (int i = 0; !download->GetValue("status=" + QString::number(i)).isEmpty(); ++i)
        lines << download->GetValue("status=" + QString::number(i));
    QVERIFY2(!lines.isEmpty() && lines.last().startsWith(reason), qPrintable(lines.join('\n')));
    QCOMPARE(notifier->logs.last(), lines.last());
    // Its properties window speaks the same language.
    download->ShowProperties();
    QWidget *window = propertiesWindow();
    QVERIFY(window);
    const bool french = language == QLatin1String("French");
    QCOMPARE(window->windowTitle(), french ? QStringLiteral("Propriétés du téléchargement") : QStringLiteral("Download Properties"));
    QVERIFY(window->findChild<QLabel *>("txStatus")->text().startsWith(french ? QStringLiteral("Échoué") : QStringLiteral("Failed")));
    QCOMPARE(window->findChild<QComboBox *>("cbPriority")->itemText(2),
             french ? QStringLiteral("Inférieure à la normale") : QStringLiteral("Below Normal"));
    download->Free();
}

void TestProtocolPlugins::stoppedDownloadLeavesTheList()
{
    // Stopping is how a person deletes a download: once the event loop
    // turns it is freed, and its notifier with it.
    const QString url = m_http.baseUrl("http") + "/files/a.bin";
    RecordingNotifier *notifier = nullptr;
    TPluginDownload *download = make(m_httpPlugin, url, &notifier);
    download->SetFileName(m_out.filePath("stopped.bin"));
    download->SetStatus(dcPause);
    QCOMPARE(m_httpPlugin->FindDownload(url), download);
    bool freed = false;
    struct Watch : RecordingNotifier
    {
        bool *flag;
        explicit Watch(bool *f) : flag(f) {}
        ~Watch() override { *flag = true; }
    };
    download->SetNotifier(new Watch(&freed));
    download->SetStatus(dcStop);
    QVERIFY(!freed);
    QTRY_VERIFY(freed);
    QVERIFY(!m_httpPlugin->FindDownload(url));
    // A project's download is the project's to free.
    TPluginDownload *owned = make(m_httpPlugin, url, &notifier);
    owned->Project = kSomeProject;
    owned->SetStatus(dcStop);
    QTest::qWait(50);
    QCOMPARE(m_httpPlugin->FindDownload(url), owned);
    owned->Free();
}

void TestProtocolPlugins::leavingDownloadsAreNotListed()
{
    // A list written between the moment a download is let go and the turn
    // of the event loop that frees it must not hold it: a crash before the
    // next write would bring it back at the next start as the user's.
    TempProgramFolder home;
    const QString list = home.filePath("Downloads_Http.xml");
    const QString base = m_http.baseUrl("http") + "/files/name%20with%20spaces.txt";

    // A project lets a download that ended go, and the connection that
    // frees starts a waiting download of the user's from the same call,
    // which writes the list at once.
    const QString ended = base + "?let-go";
    RecordingNotifier *notifier = nullptr;
    TPluginDownload *ofProject = make(m_httpPlugin, ended, &notifier);
    ofProject->Project = kSomeProject;
    ofProject->SetFileName(m_out.filePath("letgo/name.txt"));
    QByteArray whileEnding;
    notifier->onStatus = [&](quint8 status) {
        if (status != dsDone)
            return;
        ofProject->Project = nullptr;
        m_httpPlugin->SaveOptions();
        whileEnding = readFile(list);
    };
    ofProject->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(!whileEnding.isEmpty(), 30000);
    QVERIFY2(!whileEnding.contains(ended.toUtf8()), whileEnding.constData());
    QTRY_VERIFY(!m_httpPlugin->FindDownload(ended));

    // The user deletes a listed download: gone from a list written before
    // it is freed, and from the one written after.
    const QString deletedUrl = base + "?deleted";
    TPluginDownload *deleted = make(m_httpPlugin, deletedUrl, &notifier);
    deleted->SetFileName(m_out.filePath("deleted/name.txt"));
    deleted->SetStatus(dcPause);
    m_httpPlugin->SaveOptions();
    QVERIFY(readFile(list).contains(deletedUrl.toUtf8()));
    deleted->SetStatus(dcStop);
    m_httpPlugin->SaveOptions();
    QVERIFY(!readFile(list).contains(deletedUrl.toUtf8()));
    QTRY_VERIFY(!m_httpPlugin->FindDownload(deletedUrl));
    QVERIFY(!readFile(list).contains(deletedUrl.toUtf8()));
}

// The properties window shows where a paused download stands (its parts,
// its login kept out of the address) and OK hands the changes to it: the
// partial file moves with its new name and the download goes on from
// there; Cancel changes nothing. A failed download shows its reason.
void TestProtocolPlugins::propertiesShowAndApply()
{
    const QString first = m_out.filePath("props/a.bin");
    QVERIFY(QDir().mkpath(m_out.filePath("props")));
    QVERIFY(writeFile(first, m_data.left(1000000)));
    const QString url = m_http.baseUrl("http") + "/files/a.bin";
    RecordingNotifier *notifier = nullptr;
    TPluginDownload *download = make(m_httpPlugin, url, &notifier);
    download->LoadState("<Download Size=\"1500000\" Status=\"2\" Filename=\"" + first.toUtf8()
                        + "\"><Parts><Part Start=\"1000000\" Length=\"500000\" Deleted=\"0\"/></Parts></Download>");
    download->SetValue("referer", "http://example.com/page.html");
    download->SetUser("joe");
    download->SetPassword("secret");
    download->ShowProperties();
    QWidget *window = propertiesWindow();
    QVERIFY(window);
    const auto edit = [&window](const char *name) { return window->findChild<QLineEdit *>(QLatin1String(name)); };
    QCOMPARE(edit("edUrl")->text(), url);
    QCOMPARE(edit("edReferer")->text(), QStringLiteral("http://example.com/page.html"));
    QCOMPARE(edit("edFile")->text(), first);
    QVERIFY(!edit("edFile")->isReadOnly());
    QCOMPARE(edit("edUser")->text(), QStringLiteral("joe"));
    QCOMPARE(edit("edPassword")->echoMode(), QLineEdit::Password);
    QCOMPARE(window->findChild<QLabel *>("txSize")->text(), QLocale().toString(1500000));
    QCOMPARE(window->findChild<QLabel *>("txStatus")->text(), QStringLiteral("Paused"));
    auto *parts = window->findChild<QTreeWidget *>("lvParts");
    QCOMPARE(parts->topLevelItemCount(), 2);
    QCOMPARE(parts->topLevelItem(0)->text(1), QLocale().toString(999999));
    QCOMPARE(parts->topLevelItem(0)->text(2), QStringLiteral("Received"));
    QCOMPARE(parts->topLevelItem(1)->text(0), QLocale().toString(1000000));
    QCOMPARE(parts->topLevelItem(1)->text(2), QStringLiteral("Missing"));
    // A second request brings the same window back.
    download->ShowProperties();
    QCOMPARE(propertiesWindow(), window);

    // Cancel: nothing changes.
    edit("edFile")->setText(m_out.filePath("props/never.bin"));
    press(window, QDialogButtonBox::Cancel);
    QTRY_VERIFY(!propertiesWindow());
    QCOMPARE(download->FileName.toString(), first);

    // OK: the new name, one connection, the top priority.
    const QString second = m_out.filePath("props/b.bin");
    download->ShowProperties();
    window = propertiesWindow();
    QVERIFY(window);
    edit("edFile")->setText(second);
    window->findChild<QSpinBox *>("seThreads")->setValue(1);
    window->findChild<QComboBox *>("cbPriority")->setCurrentIndex(5);
    press(window, QDialogButtonBox::Ok);
    QTRY_VERIFY(!propertiesWindow());
    QCOMPARE(download->FileName.toString(), second);
    QVERIFY(!QFile::exists(first));
    QCOMPARE(download->Priority, quint8(5));
    QCOMPARE(download->GetValue("threadscount"), QStringLiteral("1"));
    // Only the missing part is fetched, into the moved file.
    download->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 30000);
    QCOMPARE(notifier->statuses.last(), quint8(dsDone));
    QCOMPARE(readFile(second), m_data);
    QCOMPARE(notifier->received, qint64(500000));
    // A running or finished download's window closes with it.
    download->ShowProperties();
    QVERIFY(propertiesWindow());
    download->Free();
    QTRY_VERIFY(!propertiesWindow());

    TPluginDownload *failed = make(m_httpPlugin, m_http.baseUrl("http") + "/files/missing.bin", &notifier);
    failed->SetFileName(m_out.filePath("props/missing.bin"));
    failed->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 30000);
    failed->ShowProperties();
    window = propertiesWindow();
    QVERIFY(window);
    const QString status = window->findChild<QLabel *>("txStatus")->text();
    QVERIFY2(status.startsWith(QStringLiteral("Failed: The file is not on the server")), qPrintable(status));
    failed->Free();
}

void TestProtocolPlugins::stateSurvivesRestart()
{
    RecordingNotifier *notifier = nullptr;
    const QString file = m_out.filePath("state/a.bin");
    TPluginDownload *download = make(m_httpPlugin, m_http.baseUrl("http") + "/slow/a.bin", &notifier);
    download->SetFileName(file);
    download->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(notifier->received > 300000, 30000);
    download->SetStatus(dcPause);
    QCOMPARE(notifier->statuses.last(), quint8(dsPaused));
    QByteArray state = download->SaveState();
    download->Free();
    // The rest comes at full speed.
    state.replace("/slow/", "/files/");
    QVERIFY(state.startsWith("<Download "));
    QVERIFY(state.contains("Size=\"1500000\""));
    QVERIFY(state.contains("<Part Start="));
    QVERIFY(state.contains("Deleted=\"0\""));

    // After a restart: a new download object of the same address.
    TPluginDownload *again = make(m_httpPlugin, m_http.baseUrl("http") + "/files/a.bin", &notifier);
    again->LoadState(state);
    QCOMPARE(again->Status, quint8(dsPaused));
    QCOMPARE(again->FileName.toString(), file);
    QVERIFY(again->GetProgress() > 0);
    again->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 30000);
    QCOMPARE(notifier->statuses.last(), quint8(dsDone));
    QCOMPARE(readFile(file), m_data);
    QVERIFY(notifier->received < m_data.size());
    again->Free();
}

// A download whose state names its file but no map yet (the program was
// killed before the server answered) fetches a fresh copy beside the older
// file. While it runs, what it keeps on record claims nothing of the file:
// a kill then, and the next start fetches the file whole.
void TestProtocolPlugins::stagedCopyClaimsNothingOfTheFile()
{
    const QString file = m_out.filePath("staged/a.bin");
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    const QByteArray older = randomBytes(m_data.size(), 99);
    QVERIFY(writeFile(file, older));
    RecordingNotifier *notifier = nullptr;
    TPluginDownload *download = make(m_httpPlugin, m_http.baseUrl("http") + "/slow/a.bin", &notifier);
    download->LoadState("<Download Size=\"0\" Status=\"1\" Filename=\"" + file.toUtf8() + "\"><Parts/></Download>");
    download->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(notifier->received > 300000, 30000);
    QByteArray state = download->SaveState();
    download->Free();
    QVERIFY2(partsOf(state).isEmpty(), state.constData());
    QVERIFY2(state.contains("Progress=\"0\""), state.constData());
    QCOMPARE(readFile(file), older);

    state.replace("/slow/", "/files/");
    TPluginDownload *again = make(m_httpPlugin, m_http.baseUrl("http") + "/files/a.bin", &notifier);
    again->LoadState(state);
    again->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 30000);
    QCOMPARE(notifier->statuses.last(), quint8(dsDone));
    QCOMPARE(readFile(file), m_data);
    again->Free();
}

// A state with thousands of small holes (a hostile list, or a file full of
// zero runs handed over by the resume tool) keeps a bounded map that still
// covers every hole, and the file comes out whole.
void TestProtocolPlugins::manyMissingPartsAreJoined()
{
    const QString file = m_out.filePath("holes/a.bin");
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QByteArray partial = m_data;
    QByteArray listed;
    QList<QPair<qint64, qint64>> holes;
    for (int i = 0; i < 2000; ++i) {
        // Gaps of unequal widths between them.
        const qint64 start = i * 700 + (i % 3) * 50;
        partial.replace(start, 10, QByteArray(10, '\0'));
        listed += "<Part Start=\"" + QByteArray::number(start) + "\" Length=\"10\" Deleted=\"0\"/>";
        holes.append({start, 10});
    }
    QVERIFY(writeFile(file, partial));
    RecordingNotifier *notifier = nullptr;
    TPluginDownload *download = make(m_httpPlugin, m_http.baseUrl("http") + "/files/a.bin", &notifier);
    download->LoadState("<Download Size=\"1500000\" Status=\"2\" Filename=\"" + file.toUtf8() + "\"><Parts>" + listed
                        + "</Parts></Download>");
    const QList<QPair<qint64, qint64>> kept = partsOf(download->SaveState());
    QVERIFY2(!kept.isEmpty() && kept.size() <= 256, qPrintable(QString::number(kept.size())));
    for (const auto &[start, length] : holes) {
        const bool covered = std::any_of(kept.cbegin(), kept.cend(), [start = start, length = length](const auto &part) {
            return part.first <= start && start + length <= part.first + part.second;
        });
        QVERIFY2(covered, qPrintable(QString::number(start)));
    }
    download->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 60000);
    QCOMPARE(notifier->statuses.last(), quint8(dsDone));
    QCOMPARE(readFile(file), m_data);
    download->Free();
}

void TestProtocolPlugins::downloadListSurvivesRestart()
{
    TempProgramFolder home;
    TPluginDownload *download = m_httpPlugin->CreateDownload(m_http.baseUrl("http") + "/files/a.bin");
    download->LoadState("<Download Size=\"1500000\" Status=\"2\" Filename=\"" + m_out.filePath("list/a.bin").toUtf8()
                        + "\"><Parts><Part Start=\"1000000\" Length=\"500000\" Deleted=\"0\"/></Parts></Download>");
    download->SetUser("user");
    download->SetPassword("hunter2");
    download->SetValue("category", "Music");
    download->Priority = 4;
    // The date the server gave the file, shown in the list and the
    // properties window; a list without it (an older one) reads as before.
    const QDateTime serverDate(QDate(2026, 3, 4), QTime(5, 6, 7));
    download->RemoteDate = DateCodec::toDays(serverDate);
    TPluginDownload *direct = m_httpPlugin->CreateDownload(m_http.baseUrl("http") + "/files/direct");
    direct->Mode = 5;
    TPluginDownload *ofProject = m_httpPlugin->CreateDownload(m_http.baseUrl("http") + "/files/project");
    ofProject->Project = kSomeProject;

    m_httpPlugin->SaveOptions();
    const QString list = home.filePath("Downloads_Http.xml");
    QCOMPARE(QFileInfo(list).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QVERIFY(!readFile(list).contains("hunter2"));
    download->Free();
    direct->Free();
    ofProject->Project = nullptr;
    ofProject->Free();

    // The next start of the program.
    m_host.added.clear();
    m_httpPlugin->LoadOptions();
    QCOMPARE(m_host.added.size(), 1);
    TPluginDownload *restored = m_host.added.first();
    QCOMPARE(restored->Url, m_http.baseUrl("http") + "/files/a.bin");
    QCOMPARE(restored->Status, quint8(dsPaused));
    QCOMPARE(restored->Priority, quint8(4));
    QCOMPARE(restored->User.toString(), QString("user"));
    QCOMPARE(restored->Password.toString(), QString("hunter2"));
    QCOMPARE(restored->GetValue("category"), QString("Music"));
    QCOMPARE(restored->GetProgress(), 66);
    QCOMPARE(DateCodec::fromDays(restored->RemoteDate), serverDate);
    restored->Free();

    // A broken list: what it held before the break is read, the file as
    // it was is kept beside it before anything writes over it, and the log
    // says so once.
    const QByteArray cut = "<Downloads><Download Url=\"" + m_http.baseUrl("http").toUtf8()
                           + "/files/kept\" Status=\"2\"/><Download Url=\"http://x/y\" Size=\"oops";
    const struct
    {
        const char *name;
        QByteArray text;
        int kept;
    } broken[] = {{"cut short", cut, 1},
                  {"not a list", "<Something/>", 0},
                  {"no XML at all", "\x01\x02garbage", 0}};
    for (const auto &row : broken) {
        QVERIFY(writeFile(list, row.text));
        m_host.added.clear();
        const qsizetype logged = m_host.log.size();
        m_httpPlugin->LoadOptions();
        QVERIFY2(m_host.added.size() == row.kept, row.name);
        const QStringList lines = m_host.log.mid(logged).filter("Broken download list " + list);
        QVERIFY2(lines.size() == 1, row.name);
        const QString copy = list + ".broken";
        QVERIFY2(lines.first().contains("kept as " + copy), qPrintable(lines.first()));
        QCOMPARE(readFile(copy), row.text);
        QCOMPARE(QFileInfo(copy).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        m_httpPlugin->SaveOptions();
        QCOMPARE(readFile(copy), row.text);
        QVERIFY(QFile::remove(copy));
        for (TPluginDownload *download : std::as_const(m_host.added))
            download->Free();
    }
    QCOMPARE(m_httpPlugin->GetPendingCount(), 0);
}

// Killed while downloads run, the program leaves the list as it last wrote
// it and the starts it recorded since. The next start gives each started
// download the file it claimed (one saved beside someone else's file keeps
// that name), in its place, and brings back one added and started after
// the last write; a record cut short costs only its last line. The next
// write of the list takes the record in.
void TestProtocolPlugins::startsSurviveAKill()
{
    TempProgramFolder home;
    const QString list = home.filePath("Downloads_Http.xml");
    const QString starts = home.filePath("Downloads_Http.starts");
    // Starts are recorded once the plug-in has read its list.
    m_httpPlugin->LoadOptions();
    const QString base = m_http.baseUrl("http") + "/files/";
    const QString folder = m_out.filePath("starts");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + "/a.bin", "someone else's"));

    RecordingNotifier *firstNotifier = nullptr;
    RecordingNotifier *thirdNotifier = nullptr;
    RecordingNotifier *unused = nullptr;
    TPluginDownload *first = make(m_httpPlugin, base + "a.bin", &firstNotifier);
    TPluginDownload *second = make(m_httpPlugin, base + "name%20with%20spaces.txt", &unused);
    for (TPluginDownload *download : {first, second}) {
        download->SetSavePath(folder);
        download->SetStatus(dcPause);
    }
    m_httpPlugin->SaveOptions();
    QVERIFY(!QFileInfo::exists(starts));
    TPluginDownload *third = make(m_httpPlugin, base + "name%20with%20spaces.txt?third", &thirdNotifier);
    third->SetSavePath(folder);
    first->SetStatus(dcStart);
    third->SetStatus(dcStart);
    // What a kill right now would leave.
    const QByteArray keptList = readFile(list);
    const QByteArray keptStarts = readFile(starts);
    const QString firstFile = first->FileName.toString();
    const QString thirdFile = third->FileName.toString();
    QVERIFY(!keptList.contains("?third"));
    QVERIFY(!keptList.contains(firstFile.toUtf8()));
    QCOMPARE(keptStarts.count('\n'), 2);
    QCOMPARE(QFileInfo(starts).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    QVERIFY(firstFile.startsWith(folder + "/a") && firstFile != folder + "/a.bin");
    QTRY_VERIFY_WITH_TIMEOUT(ended(firstNotifier) && ended(thirdNotifier), 60000);
    for (TPluginDownload *download : {first, second, third})
        download->Free();

    QVERIFY(writeFile(list, keptList));
    QVERIFY(writeFile(starts, keptStarts + "<Download Url=\"" + base.toUtf8() + "cut\" Filename"));
    m_host.added.clear();
    const qsizetype logged = m_host.log.size();
    m_httpPlugin->LoadOptions();
    QCOMPARE(m_host.added.size(), 3);
    TPluginDownload *restored[3] = {m_host.added[0], m_host.added[1], m_host.added[2]};
    QCOMPARE(restored[0]->Url, base + "a.bin");
    QCOMPARE(restored[0]->FileName.toString(), firstFile);
    QCOMPARE(restored[0]->Status, quint8(dsWaiting));
    QCOMPARE(restored[1]->Url, base + "name%20with%20spaces.txt");
    QVERIFY(restored[1]->FileName.toString().isEmpty());
    QCOMPARE(restored[1]->Status, quint8(dsPaused));
    QCOMPARE(restored[2]->FileName.toString(), thirdFile);
    // The states they replaced are gone.
    QCOMPARE(m_httpPlugin->GetPendingCount(), 3);
    QVERIFY(m_host.log.size() > logged);
    QCOMPARE(readFile(folder + "/a.bin"), QByteArray("someone else's"));

    // Written again: the list holds the claims and the record is gone.
    m_httpPlugin->SaveOptions();
    QVERIFY(!QFileInfo::exists(starts));
    QVERIFY(readFile(list).contains(firstFile.toUtf8()));
    QVERIFY(readFile(list).contains(thirdFile.toUtf8()));
    for (TPluginDownload *download : restored)
        download->Free();
}

void TestProtocolPlugins::brokenState_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::newRow("not xml") << QByteArray("<Download Size=\"10\"");
    QTest::newRow("part past the end") << QByteArray(
        "<Download Size=\"100\" Url=\"http://x/y\"><Parts><Part Start=\"90\" Length=\"20\" Deleted=\"0\"/></Parts></Download>");
    QTest::newRow("negative start") << QByteArray(
        "<Download Size=\"100\"><Parts><Part Start=\"-5\" Length=\"20\" Deleted=\"0\"/></Parts></Download>");
    QTest::newRow("overlapping parts") << QByteArray(
        "<Download Size=\"100\"><Parts><Part Start=\"0\" Length=\"50\" Deleted=\"0\"/>"
        "<Part Start=\"40\" Length=\"20\" Deleted=\"0\"/></Parts></Download>");
}

void TestProtocolPlugins::brokenState()
{
    QFETCH(QByteArray, state);
    TPluginDownload *download = m_httpPlugin->CreateDownload("http://127.0.0.1/keep");
    const qsizetype before = m_host.log.size();
    download->LoadState(state);
    QCOMPARE(download->Url, QString("http://127.0.0.1/keep"));
    QCOMPARE(download->Size, qint64(0));
    QVERIFY(m_host.log.size() > before);
    download->Free();
}

void TestProtocolPlugins::projectStateStaysInFolder_data()
{
    QTest::addColumn<QString>("owner");    // "project", "project without a folder" or "list"
    QTest::addColumn<QString>("savePath"); // the state's own folder; "@" stands for another one
    QTest::addColumn<QString>("fileName"); // relative to the project folder; "@" as above
    QTest::addColumn<bool>("accepted");
    QTest::newRow("inside") << "project" << "" << "site/a.bin" << true;
    QTest::newRow("dot dot") << "project" << "" << "site/../../outside.bin" << false;
    QTest::newRow("through a link") << "project" << "" << "escape/x.bin" << false;
    QTest::newRow("absolute elsewhere") << "project" << "" << "/tmp/elsewhere.bin" << false;
    // The folder the host gave wins over the one the state names.
    QTest::newRow("the state's own folder") << "project" << "@" << "@/autostart.desktop" << false;
    QTest::newRow("project without a folder") << "project without a folder" << "@" << "@/x.bin" << false;
    // A download of the plug-in's own list keeps to the folder it stored.
    QTest::newRow("listed, inside its folder") << "list" << "@" << "@/x.bin" << true;
    QTest::newRow("listed, outside its folder") << "list" << "@" << "@/../x.bin" << false;
}

void TestProtocolPlugins::projectStateStaysInFolder()
{
    QFETCH(QString, owner);
    QFETCH(QString, savePath);
    QFETCH(QString, fileName);
    QFETCH(bool, accepted);
    const QString folder = m_out.filePath("project");
    const QString other = m_out.filePath("elsewhere");
    QDir().mkpath(folder);
    QDir().mkpath(other);
    QFile::link(other, folder + "/escape");
    savePath.replace('@', other);
    fileName.replace('@', other);
    const QString path = fileName.startsWith('/') ? fileName : folder + "/" + fileName;
    TPluginDownload *download = m_httpPlugin->CreateDownload("http://site/a.bin");
    if (owner != "list")
        download->Project = kSomeProject;
    if (owner == "project")
        download->SetSavePath(folder);
    download->LoadState("<Download Size=\"100\" SavePath=\"" + savePath.toUtf8() + "\" Filename=\"" + path.toUtf8()
                        + "\" Url=\"http://site/a.bin\"/>");
    QCOMPARE(download->FileName.toString(), accepted ? path : QString());
    download->Project = nullptr;
    download->Free();
}

void TestProtocolPlugins::localNames_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("project");
    QTest::addColumn<QString>("expected"); // under the save folder; empty: refused
    QTest::newRow("single") << "http://site/a/b/file.zip" << false << "file.zip";
    QTest::newRow("project keeps folders") << "http://Site/a/b/file.zip" << true << "site/a/b/file.zip";
    QTest::newRow("folder address") << "http://site/a/" << true << "site/a/index.htm";
    QTest::newRow("dot dot folders") << "http://site/../../etc/passwd" << true << "";
    QTest::newRow("encoded slash") << "http://site/a%2F..%2F..%2Fx/f.txt" << true << "site/a_.._.._x/f.txt";
    QTest::newRow("login part") << "http://u:p@site/f.txt" << true << "site/f.txt";
    QTest::newRow("tilde folder") << "http://site/~/f.txt" << true << "site/~/f.txt";
    // A file name keeps its percent-encoding as written; folders are decoded.
    QTest::newRow("encoded absolute path") << "http://site/%2Fetc%2Fpasswd" << true << "site/%2Fetc%2Fpasswd";
    QTest::newRow("control bytes and CR/LF") << "http://site/a%0D%0Ab/f%01.txt" << true << "site/a__b/f%01.txt";
    // The folder holds a link of that name leading out of it.
    QTest::newRow("a link out of the folder") << "http://site/out.zip" << false << "";
    QTest::newRow("a link out, in a project") << "http://site/out.zip" << true << "";
}

void TestProtocolPlugins::localNames()
{
    QFETCH(QString, url);
    QFETCH(bool, project);
    QFETCH(QString, expected);
    TPluginDownload *download = m_httpPlugin->CreateDownload(url);
    const QString folder = m_out.filePath("names");
    QDir().mkpath(folder + "/site");
    QFile::link(m_out.filePath("elsewhere.zip"), folder + "/out.zip");
    QFile::link(m_out.filePath("elsewhere.zip"), folder + "/site/out.zip");
    download->SetSavePath(folder);
    download->Project = project ? kSomeProject : nullptr;
    const QString local = download->GetLocalName(url);
    download->Project = nullptr;
    download->Free();
    if (url.endsWith("/out.zip")) {
        QVERIFY2(local.isEmpty(), qPrintable(local));
    } else if (expected.isEmpty()) {
        QVERIFY2(local.isEmpty() || local.startsWith(folder + "/"), qPrintable(local));
        QVERIFY(!local.contains("/etc/passwd") || local.startsWith(folder + "/"));
    } else {
        QCOMPARE(local, folder + "/" + expected);
    }
}

void TestProtocolPlugins::ftpListingValues()
{
    RecordingNotifier *notifier = nullptr;
    TPluginDownload *download = make(m_ftpPlugin, m_ftp.baseUrl("ftp") + "/", &notifier);
    download->KeepInMemory = 1;
    download->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 30000);
    QCOMPARE(notifier->statuses.last(), quint8(dsDone));
    QVERIFY(notifier->values.contains("ftpfile=name with spaces.txt|5"));
    QVERIFY(notifier->values.contains("ftpfile=a.bin|1500000"));
    QVERIFY(notifier->values.contains("ftpdirectory=sub"));
    QVERIFY(notifier->values.contains("ftplink=link"));
    QVERIFY(notifier->completed);
    QVERIFY(!download->GetValue("filedate").isEmpty());
    download->Free();

    // A file through the plug-in, with the login and the port as values.
    download = make(m_ftpPlugin, "ftp://127.0.0.1/a.bin", &notifier);
    download->SetUser("user");
    download->SetPassword("secret");
    download->SetValue("port", QString::number(m_ftp.port()));
    download->SetFileName(m_out.filePath("ftp/a.bin"));
    download->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 30000);
    QCOMPARE(notifier->statuses.last(), quint8(dsDone));
    QCOMPARE(readFile(m_out.filePath("ftp/a.bin")), m_data);
    download->Free();
}

void TestProtocolPlugins::freedInsideCallback()
{
    // Hosts free finished downloads from their own callbacks.
    RecordingNotifier *notifier = nullptr;
    TPluginDownload *download = make(m_httpPlugin, m_http.baseUrl("http") + "/files/a.bin", &notifier);
    download->SetFileName(m_out.filePath("freed/a.bin"));
    bool freed = false;
    notifier->onStatus = [&](quint8 status) {
        if (status == dsDone) {
            freed = true;
            download->Free();
        }
    };
    download->SetStatus(dcStart);
    QTRY_VERIFY_WITH_TIMEOUT(freed, 30000);
    QTest::qWait(50);
    QCOMPARE(m_httpPlugin->FindDownload(m_http.baseUrl("http") + "/files/a.bin"), nullptr);
}

void TestProtocolPlugins::httpProxy()
{
    // The test server answers requests for any address when used as a proxy;
    // port 1 of this machine takes no connection, so only the proxy gets there.
    m_host.proxies = "<Proxies><Http Current=\"Local\"><Proxy Name=\"Other\" Host=\"127.0.0.1\" Port=\"1\"/>"
                     "<Proxy Name=\"Local\" Host=\"127.0.0.1\" Port=\"" + QByteArray::number(m_http.port())
                   + "\"/></Http></Proxies>";
    const QString unreachable = "http://127.0.0.1:1/files/a.bin";
    struct Case {
        const char *proxyValue; // null: the download names none
        quint8 status;
    };
    const Case cases[] = {{nullptr, dsDone}, {"local", dsDone}, {"", dsFailed}, {"Other", dsFailed}};
    int index = 0;
    for (const Case &c : cases) {
        RecordingNotifier *notifier = nullptr;
        TPluginDownload *download = make(m_httpPlugin, unreachable, &notifier);
        download->SetFileName(m_out.filePath(QString("proxy/%1.bin").arg(index++)));
        if (c.proxyValue)
            download->SetValue("proxy", c.proxyValue);
        download->SetStatus(dcStart);
        QTRY_VERIFY_WITH_TIMEOUT(ended(notifier), 30000);
        QCOMPARE(notifier->statuses.last(), c.status);
        download->Free();
    }
    m_host.proxies.clear();
}

QTEST_MAIN(TestProtocolPlugins)
#include "tst_protocolplugins.moc"
