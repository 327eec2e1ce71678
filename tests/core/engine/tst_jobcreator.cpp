/*
 * Tests TSJobCreator against a ControllerScope, whose options, download list, project list and
 * Windows messages each test inspects afterwards. Proxy lists are read from options loaded out of
 * XML. A download takes the referer and proxy of its own protocol and a shortened file name, and a
 * scheme no plug-in serves gives a message instead of a download. A news or web project is written
 * to its file before the ShowProjects callback runs, and a write failure still leaves the project
 * created.
 */
#include "base/xmldocument.h"
#include "common/controllerscope.h"
#include "contract/plugindownload.h"
#include "core/downloadevents.h"
#include "core/engine/jobcreator.h"
#include "core/engine/pnntp.h"
#include "core/engine/projects.h"
#include "core/engine/pweb.h"
#include "core/engine/startpoint.h"
#include "core/options.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <optional>

class TestJobCreator : public QObject
{
    Q_OBJECT

private slots:
    // The proxies of a protocol as the settings list them: "no proxy"
    // first, the current one chosen by its name.
    void proxies_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("current");
        // The Http section names B as current, while the Ftp section names a proxy it doesn't
        // list.
        const QString both = QStringLiteral("<Proxies><Http Current=\"B\"><Proxy Name=\"A\"/><Proxy Name=\"B\"/></Http>"
                                            "<Ftp Current=\"gone\"><Proxy Name=\"F\"/></Ftp></Proxies>");
        // An empty settings string leaves out the Proxies section, so no choice comes back at all.
        QTest::newRow("no section") << "" << "Http" << false << QStringList{} << -1;
        // The empty "no proxy" entry comes first, so B, the third name, sits at index 2.
        QTest::newRow("current by name") << both << "Http" << true << QStringList{"", "A", "B"} << 2;
        // A Current that names no listed proxy gives -1; it does not fall back to the "no proxy"
        // entry.
        QTest::newRow("current unknown") << both << "Ftp" << true << QStringList{"", "F"} << -1;
        QTest::newRow("kind missing") << QStringLiteral("<Proxies><Http/></Proxies>") << "Ftp" << false
                                      << QStringList{} << -1;
    }
    void proxies()
    {
        QFETCH(QString, settings);
        QFETCH(QString, kind);
        ControllerScope scope;
        XmlDocument document;
        // The settings are wrapped in an Options root, so LoadFromXml finds the Proxies section
        // under the root it is handed.
        QVERIFY(document.loadFromData(("<Options>" + settings + "</Options>").toUtf8()));
        scope->Options->LoadFromXml(document.root());
        // Proxies is static and takes no options argument, so what it returns can only come from
        // the options just loaded into the scope.
        const std::optional<TProxyChoice> choice = TSJobCreator::Proxies(kind);
        QTEST(choice.has_value(), "listed");
        // Names and Current are only compared when a choice exists, so rows with listed false
        // leave those columns unused.
        if (choice) {
            QTEST(choice->Names, "names");
            QTEST(choice->Current, "current");
        }
    }

    // A download gets the answers of its own protocol only, and a file name
    // cut to what a download record holds.
    void download_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("referer");
        QTest::addColumn<QString>("proxy");
        // Both rows set both proxies and a referer on the job, so the expected values show which
        // ones the download kept: the http row keeps the referer and "Office", and the ftp row
        // keeps only "Gate".
        QTest::newRow("http") << "http://www.example.com/f.zip?hold=1" << "http://ref.example/" << "Office";
        QTest::newRow("ftp") << "ftp://ftp.example.com/f.zip?kind=1" << "" << "Gate";
    }
    void download()
    {
        QFETCH(QString, url);
        // The scope gets both fake plug-ins, so either scheme finds a protocol to serve it.
        ControllerScope scope({QStringLiteral("fakehttp"), QStringLiteral("fakeftp")});
        TNewDownloadJob job;
        job.Url = url;
        // The name is the scope folder plus 300 ASCII 'a's, which is more than the 255 bytes
        // checked below.
        job.FileName = scope.Folder.filePath(QString(300, QLatin1Char('a')));
        job.Priority = 4;
        job.Referer = QStringLiteral("http://ref.example/");
        job.HttpProxy = QStringLiteral("Office");
        job.FtpProxy = QStringLiteral("Gate");
        TSJobCreator creator;
        TPluginDownload *download = creator.CreateDownload(job);
        QVERIFY(download);
        // The new download is also entered in the controller's download list.
        QCOMPARE(scope->Downloads->count(), 1);
        QCOMPARE(download->Priority, quint8(4));
        QTEST(download->GetValue(QStringLiteral("referer")), "referer");
        QTEST(download->GetValue(QStringLiteral("proxy")), "proxy");
        // The characters are ASCII, so the cut to 255 UTF-8 bytes also leaves 255 characters.
        QCOMPARE(download->FileName.toString().toUtf8().size(), 255);
        // The cut name is a prefix of the full path, so the shortening drops the end and keeps the
        // folder.
        QVERIFY(job.FileName.startsWith(download->FileName.toString()));
        QVERIFY(scope.Windows->Messages.isEmpty());
    }

    // The default scope loads no plug-in for gopher, so no download is created and nothing is
    // listed. One message naming the URL goes to the windows instead.
    void unservedDownload()
    {
        ControllerScope scope;
        TNewDownloadJob job;
        job.Url = QStringLiteral("gopher://example.com/f");
        TSJobCreator creator;
        QVERIFY(!creator.CreateDownload(job));
        QCOMPARE(scope->Downloads->count(), 0);
        QCOMPARE(scope.Windows->Messages.size(), 1);
        QVERIFY(scope.Windows->Messages.first().contains(job.Url));
    }

    // A new project is written before the main window shows it, the limits
    // are the caller's, and a news project's file of fetched messages left
    // by an older project of that name goes once the new one is written.
    void projectWrittenThenShown()
    {
        // Both fake plug-ins are loaded, so both the news project and the web project below can be
        // made.
        ControllerScope scope({QStringLiteral("fakehttp"), QStringLiteral("fakenews")});
        const QString folder = scope.Folder.filePath(QStringLiteral("job/"));
        QVERIFY(QDir().mkpath(folder));
        // The .spl file is the fetched-message file of an older project of the same name; it is
        // created empty next to the .spf the new project will write.
        const QString spl = folder + QStringLiteral("job.spl");
        {
            // The inner block closes the file before the creator runs, so only its existence
            // matters.
            QFile old(spl);
            QVERIFY(old.open(QIODevice::WriteOnly));
        }
        TNewNewsJob job;
        job.File = folder + QStringLiteral("job.spf");
        job.Name = QStringLiteral("job");
        job.Groups = QStringList{QStringLiteral("news://news.example/alt.a"),
                                 QStringLiteral("news://news.example/alt.b")};
        // The callback is given the new project, and MaxFiles 12 is checked below to show the
        // limits are applied.
        job.ApplyLimits = [](TSProject *project) { project->MaxFiles = 12; };
        TSJobCreator creator;
        QStringList seen;
        // The lambda captures file by reference, so reassigning it later points the same check at
        // the web project's file.
        QString file = job.File;
        // At the moment the window is asked to show projects, this records whether the project
        // file exists and whether the old list is still there.
        creator.ShowProjects = [&] {
            seen << (QFile::exists(file) ? QStringLiteral("written") : QStringLiteral("not written"))
                 << (QFile::exists(spl) ? QStringLiteral("old list") : QStringLiteral("no old list"));
        };
        TPNntp *project = creator.CreateNews(job);
        QVERIFY(project);
        // The file is written and the old list removed before the callback runs.
        QCOMPARE(seen, (QStringList{"written", "no old list"}));
        QCOMPARE(scope->Projects->Count(), 1);
        QCOMPARE(project->MaxFiles, 12);
        // Each group address becomes its own start point.
        QCOMPARE(project->StartPoints->Count(), 2);
        QVERIFY(scope.Windows->Messages.isEmpty());

        // A file that cannot be written is told; the project stays open and
        // the window still shows it.
        TNewWebJob web;
        // None of the folders in this path exist, so writing the project file fails.
        web.File = scope.Folder.filePath(QStringLiteral("no/such/folder/web.spf"));
        web.Address = QStringLiteral("http://www.example.com/");
        file = web.File;
        seen.clear();
        QVERIFY(creator.CreateWeb(web));
        // Only the news project had an old list, so the web project's check finds none either way.
        QCOMPARE(seen, (QStringList{"not written", "no old list"}));
        QCOMPARE(scope->Projects->Count(), 2);
        // The single message starts with the path of the file that could not be written.
        QCOMPARE(scope.Windows->Messages.size(), 1);
        QVERIFY(scope.Windows->Messages.first().startsWith(web.File));
    }
};

QTEST_MAIN(TestJobCreator)
#include "tst_jobcreator.moc"
