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

class TestNewsProjectServer : public QObject
{
    Q_OBJECT

private slots:
    // A news project lists its group on the local news server, fetches every
    // message, joins the two-part post in its save folder and harvests the
    // web addresses of the bodies and the authors' addresses.
    void newsProjectFetchesAGroup()
    {
        NntpTestServer server;
        QVERIFY(server.start({QStringLiteral("--auth"), QStringLiteral("reader:secret")}));

        TempProgramFolder folder;
        QVERIFY(!installBuiltPlugin(folder.path(), QStringLiteral("nntp.so")).isEmpty());
        LogFile::open(folder.filePath(QStringLiteral("test.log")));
        // The controller loads the plug-in from the program folder itself.
        auto controller = std::make_unique<TSucker>();
        Sucker = controller.get();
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
        QVERIFY(controller->Plugins->protocolForScheme(QStringLiteral("news")));

        QTemporaryDir save;
        auto *p = new TPNntp;
        p->Name = QStringLiteral("News");
        p->SavePath = save.path();
        p->File = folder.filePath(QStringLiteral("News.spf"));
        p->SaveFiles = true;
        p->Binaries = true;
        p->Cyclic = false;
        p->AddNewsLinksHandler();
        p->AddEmailHandler();
        TNStartPoint *group = p->StartPoints->AddNntp();
        group->Address = QStringLiteral("news://Local/alt.project.test");
        group->Status = 1;
        QString error;
        std::unique_ptr<TSProject> done = runProjectToEnd(*controller, p, &error);
        QVERIFY2(done, qPrintable(error));
        QCOMPARE(done->Status, quint8(psCompleted));
        // The number of the group's last message is kept for the next listing.
        QCOMPARE(static_cast<TNStartPoint *>(done->StartPoints->GetItem(0))->LastHeader, 4);

        // The post is joined byte for byte, and no waiting part is left.
        const QByteArray original = server.originalFile(QStringLiteral("two.bin"));
        QVERIFY(!original.isEmpty());
        QCOMPARE(readFile(save.filePath(QStringLiteral("two.bin"))), original);
        const QStringList hidden = QDir(save.path()).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(QStringLiteral("^\\.")));
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char(' '))));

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

        Sucker = nullptr;
        controller.reset();
        LogFile::close();
    }
};

QTEST_MAIN(TestNewsProjectServer)
#include "tst_pnntpserver.moc"
