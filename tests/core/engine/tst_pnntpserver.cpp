#include "common/nntptestserver.h"
#include "common/pluginfixtures.h"
#include "common/projectrun.h"
#include "common/testfiles.h"
#include "common/testsupport.h"
#include "core/engine/hemail.h"
#include "core/engine/hnewslinks.h"
#include "core/engine/pnntp.h"
#include "core/engine/startpoint.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/sucker.h"
#include "base/utils.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The controller with the news plug-in, the local news server as its server
// "Local", and a news project saving into its own folder.
struct NewsRun
{
    bool start()
    {
        if (!server.start({QStringLiteral("--auth"), QStringLiteral("reader:secret")})
            || installBuiltPlugin(folder.path(), QStringLiteral("nntp.so")).isEmpty())
            return false;
        LogFile::open(folder.filePath(QStringLiteral("test.log")));
        // The controller loads the plug-in from the program folder itself.
        controller = std::make_unique<TSucker>();
        Sucker = controller.get();
        controller->LoadPlugins();
        controller->FreeSpaceQuery = [](const QString &) { return qint64(1) << 40; };
        TOptions *options = controller->Options.get();
        options->SetBool(optWebNoDialog, true);
        options->SetInt(optErrorWait, 0);
        options->SetSectionStr(QStringLiteral("DownNntp"), QStringLiteral("MaxRetry"), QStringLiteral("1"));
        options->SetSectionStr(QStringLiteral("DownNntp"), QStringLiteral("UnlimitedRetry"), QStringLiteral("0"));
        // The server entry as the settings keep it: the password scrambled.
        XmlElement *host = options->GetNntpHosts()->addChild(QStringLiteral("Host"));
        host->setAttribute(QStringLiteral("Name"), QStringLiteral("Local"));
        host->setAttribute(QStringLiteral("Address"), QStringLiteral("127.0.0.1"));
        host->setAttribute(QStringLiteral("Port"), QString::number(server.port()));
        host->setAttribute(QStringLiteral("User"), QStringLiteral("reader"));
        host->setAttribute(QStringLiteral("Pass"), TSUtils::Scramble(QStringLiteral("secret")));
        host->setAttribute(QStringLiteral("File"), QStringLiteral("local.grp"));
        if (!controller->Plugins->protocolForScheme(QStringLiteral("news")))
            return false;
        project = new TPNntp;
        project->Name = QStringLiteral("News");
        project->SavePath = save.path();
        project->File = folder.filePath(QStringLiteral("News.spf"));
        project->SaveFiles = true;
        project->Binaries = true;
        return true;
    }

    void addGroup(const QString &name)
    {
        TNStartPoint *group = project->StartPoints->AddNntp();
        group->Address = QStringLiteral("news://Local/") + name;
        group->Status = 1;
    }

    std::unique_ptr<TSProject> run(QString *error) { return runProjectToEnd(*controller, project, error); }

    QStringList hiddenFiles() const
    {
        return QDir(save.path()).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(QStringLiteral("^\\.")));
    }

    QString log() const { return QString::fromUtf8(readFile(folder.filePath(QStringLiteral("test.log")))); }

    ~NewsRun()
    {
        Sucker = nullptr;
        controller.reset();
        LogFile::close();
    }

    NntpTestServer server;
    TempProgramFolder folder;
    QTemporaryDir save;
    std::unique_ptr<TSucker> controller;
    TPNntp *project = nullptr;
};

} // namespace

class TestNewsProjectServer : public QObject
{
    Q_OBJECT

private slots:
    // A news project lists its group on the local news server, fetches every
    // message, joins the two-part post in its save folder and harvests the
    // web addresses of the bodies and the authors' addresses.
    void newsProjectFetchesAGroup()
    {
        NewsRun news;
        QVERIFY(news.start());
        news.project->AddNewsLinksHandler();
        news.project->AddEmailHandler();
        news.addGroup(QStringLiteral("alt.project.test"));
        QString error;
        std::unique_ptr<TSProject> done = news.run(&error);
        QVERIFY2(done, qPrintable(error));
        QCOMPARE(done->Status, quint8(psCompleted));
        // The number of the group's last message is kept for the next listing.
        QCOMPARE(static_cast<TNStartPoint *>(done->StartPoints->GetItem(0))->LastHeader, 4);

        // The post is joined byte for byte, and no waiting part is left.
        const QByteArray original = news.server.originalFile(QStringLiteral("two.bin"));
        QVERIFY(!original.isEmpty());
        QCOMPARE(readFile(news.save.filePath(QStringLiteral("two.bin"))), original);
        QVERIFY2(news.hiddenFiles().isEmpty(), qPrintable(news.hiddenFiles().join(QLatin1Char(' '))));

        const auto *links = dynamic_cast<const TSHNewsLinks *>(done->FindHandler(QStringLiteral("TSHNewsLinks")));
        QVERIFY(links);
        QStringList found;
        for (const TLink &l : links->Links)
            found << l.Text;
        for (const char *expected : {"http://www.example.org/page.html", "https://secure.example.net/files/a.zip",
                                     "https://mirror.example.com/last"})
            QVERIFY2(found.contains(QLatin1String(expected)), qPrintable(found.join(QLatin1Char(' '))));

        const auto *emails = dynamic_cast<const TSHEmail *>(done->FindHandler(QStringLiteral("TSHEmail")));
        QVERIFY(emails);
        QStringList addresses;
        for (const TEmail &e : emails->Emails)
            addresses << e.Address;
        for (const char *expected : {"tester@example.com", "ann.poster@news.example.org"})
            QVERIFY2(addresses.contains(QLatin1String(expected)), qPrintable(addresses.join(QLatin1Char(' '))));
    }

    // Posts with a part never posted, a part whose CRC fails or a file whose
    // CRC fails are kept under a name that says so and counted as failed;
    // the project still ends, leaves no waiting part behind and skips a
    // message over its size limit.
    void newsProjectKeepsDamagedPostsApart()
    {
        NewsRun news;
        QVERIFY(news.start());
        news.project->MaxFileSize = 20000;
        news.addGroup(QStringLiteral("alt.project.faults"));
        QString error;
        std::unique_ptr<TSProject> done = news.run(&error);
        QVERIFY2(done, qPrintable(error));
        QCOMPARE(done->Status, quint8(psCompleted));

        const QStringList files = QDir(news.save.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files, (QStringList{"badcrc.bin.damaged", "filecrc.bin.damaged", "good.bin", "holey.bin.damaged"}));
        QCOMPARE(readFile(news.save.filePath(QStringLiteral("good.bin"))),
                 news.server.originalFile(QStringLiteral("good.bin")));
        // The parts that came keep their place; the one never posted is a hole.
        const QByteArray holey = readFile(news.save.filePath(QStringLiteral("holey.bin.damaged")));
        const QByteArray original = news.server.originalFile(QStringLiteral("holey.bin"));
        QCOMPARE(holey.size(), original.size());
        QCOMPARE(holey.left(2000), original.left(2000));
        QCOMPARE(holey.mid(4000), original.mid(4000));
        // Three posts failed; the big message, saved as a file of its own
        // otherwise, was never fetched.
        const QString log = news.log();
        QVERIFY2(log.contains(QLatin1String("Project News completed; 3 of its")), qPrintable(log));
    }
};

QTEST_MAIN(TestNewsProjectServer)
#include "tst_pnntpserver.moc"
