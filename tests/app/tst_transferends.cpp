// The built program against servers that lie about a file, break off a
// transfer, change a file between two runs or never answer: a download is
// called finished only when the whole file is here, a failure says what
// happened, and a project does not wait on hosts that never answered.
#include "common/programcopy.h"
#include "common/siteproject.h"
#include "common/testfiles.h"
#include "common/testserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// An attribute of the download whose address ends with tail in a plug-in's
// saved list ("Downloads_Ftp.xml"); empty when there is none.
QString listedAttribute(const ProgramCopy &program, const QString &list, const QString &tail, const QString &name)
{
    XmlDocument doc;
    if (!doc.loadFromFile(program.filePath(list)))
        return QString();
    for (const XmlElement *item : doc.root()->children())
        if (item->attribute(QStringLiteral("Url")).endsWith(tail))
            return item->attribute(name);
    return QString();
}

// A copy of the program with its language files, the given plug-in, and
// the log in detail; elements go into its settings.
void prepare(ProgramCopy &program, const QString &plugin, const QString &elements)
{
    QVERIFY(program.copyFromBuild(QStringLiteral("Languages")));
    QVERIFY(program.installPlugin(plugin));
    QVERIFY(program.writeOwnOptions(QStringLiteral("<UseLog>-1</UseLog><DetailLog>-1</DetailLog><MonitorPrompt>0</MonitorPrompt>"
                                                   "<TipOfTheDay>0</TipOfTheDay><DownloadDir>%1</DownloadDir>%2")
                                        .arg(program.downloads(), elements)));
}

} // namespace

class TestTransferEnds : public QObject
{
    Q_OBJECT

private slots:
    // SIZE says 100 bytes of a 300,000-byte file: the whole file is kept and
    // the download finished with its real size. A transfer the server
    // breaks off before its 226 is tried again as the settings say, then
    // failed with the reason, in the user's language, never finished.
    void ftpFileEndsWhereTheServerSaysItIsWhole()
    {
        QTemporaryDir root;
        const QByteArray file = randomBytes(300000, 91);
        QVERIFY(writeFile(root.filePath(QStringLiteral("big.bin")), file));
        QVERIFY(writeFile(root.filePath(QStringLiteral("cut.bin")), file));
        TestServer ftp;
        QVERIFY(ftp.start(QStringLiteral("ftp_server.py"), {root.path()}));

        ProgramCopy program;
        prepare(program, QStringLiteral("FtpProtocol.so"),
                QStringLiteral("<Language>French</Language><ErrorWait>1</ErrorWait>"
                               "<Plugins><DownFtp><MaxRetry>2</MaxRetry><UnlimitedRetry>0</UnlimitedRetry></DownFtp></Plugins>"));
        QProcess *p = program.start();
        QVERIFY(p);
        const QString lying = QStringLiteral("ftp://lying-size:any@127.0.0.1:%1/big.bin").arg(ftp.port());
        const QString cut = QStringLiteral("ftp://cut-transfer:any@127.0.0.1:%1/cut.bin").arg(ftp.port());
        QVERIFY(program.addUrl(lying));
        QVERIFY(program.addUrl(cut));
        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(QStringLiteral("Finished ftp://127.0.0.1:%1/big.bin").arg(ftp.port())),
                                  qPrintable(program.log()), 60000);
        QCOMPARE(sha256(readFile(program.downloads() + QStringLiteral("big.bin"))), sha256(file));
        const QString reason = QStringLiteral("<Le transfert s'est interrompu : coupé après 1000 octets");
        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(reason), qPrintable(program.log()), 60000);
        // Tried again as the settings ask: the server had answered.
        // Each try that failed says so on the download's lines, in French too.
        QVERIFY2(program.log().contains(QStringLiteral("] coupé après 1000 octets, nouvel essai (2)\n")), qPrintable(program.log()));
        QVERIFY(!program.log().contains(QStringLiteral("nouvel essai (3)")));
        QVERIFY(!program.log().contains(QStringLiteral("Finished ftp://127.0.0.1:%1/cut.bin").arg(ftp.port())));
        QVERIFY(ProgramCopy::stop(p));

        const QString list = QStringLiteral("Downloads_Ftp.xml");
        QCOMPARE(listedAttribute(program, list, QStringLiteral("/big.bin"), QStringLiteral("Status")), QStringLiteral("3"));
        QCOMPARE(listedAttribute(program, list, QStringLiteral("/big.bin"), QStringLiteral("Size")), QStringLiteral("300000"));
        QCOMPARE(listedAttribute(program, list, QStringLiteral("/cut.bin"), QStringLiteral("Status")), QStringLiteral("5"));
    }

    // A download stopped halfway is resumed after the file changed on the
    // server, which answers with the whole new, longer file: the file is the
    // new one from its first byte to its new end, nothing of the old kept.
    void resumeAnsweredWithALongerFileStartsOver()
    {
        QTemporaryDir root;
        const QByteArray grown = randomBytes(200000, 92);
        QVERIFY(writeFile(root.filePath(QStringLiteral("grown.bin")), grown));
        TestServer http;
        QVERIFY(http.start(QStringLiteral("http_server.py"), {root.path()}));

        ProgramCopy program;
        prepare(program, QStringLiteral("HttpProtocol.so"), QString());
        const QString url = http.baseUrl(QStringLiteral("http")) + QStringLiteral("/norange/grown.bin");
        const QString local = program.downloads() + QStringLiteral("grown.bin");
        // Half of an older 100,000-byte copy is here.
        QVERIFY(writeFile(local, QByteArray(50000, 'o') + QByteArray(50000, '\0')));
        QVERIFY(writeFile(program.filePath(QStringLiteral("Downloads_Http.xml")),
                          QStringLiteral("<Downloads><Download Size=\"100000\" Filename=\"%1\" Status=\"0\" Url=\"%2\""
                                         " Resumable=\"-1\" Progress=\"50000\" Priority=\"3\" SavePath=\"%3\">"
                                         "<Parts><Part Start=\"50000\" Length=\"50000\" Deleted=\"0\"/></Parts>"
                                         "</Download></Downloads>")
                              .arg(local, url, program.downloads())
                              .toUtf8()));
        QProcess *p = program.start();
        QVERIFY(p);
        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(QStringLiteral("Finished ") + url), qPrintable(program.log()), 60000);
        QCOMPARE(sha256(readFile(local)), sha256(grown));
        QVERIFY(ProgramCopy::stop(p));
        QCOMPARE(program.savedStatus(url), QStringLiteral("3"));
        QCOMPARE(program.savedAttribute(url, QStringLiteral("Size")), QStringLiteral("200000"));
    }

    // A site whose pictures lie on hosts that never answer: one that refuses
    // connections, and one that accepts them and stays silent. The project
    // keeps its good files, fails each picture with what happened, and ends
    // soon after its last good file: seconds for the refused host, about
    // three time-outs for the silent one, where it used to try each a
    // hundred times.
    void projectEndsSoonAfterItsLastFile_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("boundSeconds"); // far above what it needs, far below what it took
        QTest::newRow("refused") << false << QStringLiteral("refused the connection") << 40;
        QTest::newRow("silent") << true << QStringLiteral("The transfer broke off: no answer for 20 s") << 150;
    }

    void projectEndsSoonAfterItsLastFile()
    {
        QFETCH(bool, silent);
        QFETCH(QString, reason);
        QFETCH(int, boundSeconds);
        QTemporaryDir root;
        const QByteArray part = randomBytes(5000, 93);
        QVERIFY(writeFile(root.filePath(QStringLiteral("part.bin")), part));
        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress::LocalHost));
        const quint16 port = listening.serverPort();
        if (!silent)
            listening.close();
        const QString picture = QStringLiteral("http://127.0.0.1:%1/pic.png").arg(port);
        QVERIFY(writeFile(root.filePath(QStringLiteral("index.html")),
                          QStringLiteral("<html><body><a href=\"part.bin\">part</a><img src=\"%1\"></body></html>")
                              .arg(picture)
                              .toUtf8()));
        TestServer http;
        QVERIFY(http.start(QStringLiteral("http_server.py"), {root.path()}));

        ProgramCopy program;
        prepare(program, QStringLiteral("HttpProtocol.so"), QString());
        const QString save = program.downloads() + QStringLiteral("site");
        QVERIFY(QDir().mkpath(save));
        const QString file = program.filePath(QStringLiteral("Site.spf"));
        QVERIFY(writeSiteProjectFile(file, save, http.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/index.html")));
        QVERIFY(program.writeOwnOptions(QStringLiteral("<UseLog>-1</UseLog><DetailLog>-1</DetailLog><MonitorPrompt>0</MonitorPrompt>"
                                                       "<TipOfTheDay>0</TipOfTheDay><DownloadDir>%1</DownloadDir>"
                                                       "<Projects><Project File=\"%2\"/></Projects>")
                                            .arg(program.downloads(), file)));
        QProcess *p = program.start();
        QVERIFY(p);
        QTRY_VERIFY2_WITH_TIMEOUT(!foundFile(save, QStringLiteral("part.bin")).isEmpty(), qPrintable(program.log()), 60000);
        QElapsedTimer sinceLastFile;
        sinceLastFile.start();
        QTRY_VERIFY2_WITH_TIMEOUT(projectStatus(file) == QString::number(psCompleted), qPrintable(program.log()),
                                  boundSeconds * 1000);
        const qint64 tail = sinceLastFile.elapsed();
        qInfo("the project ended %lld ms after its last file", tail);
        QCOMPARE(sha256(readFile(foundFile(save, QStringLiteral("part.bin")))), sha256(part));
        // The picture failed, tried three times in all, and says why.
        const QString log = program.log();
        QVERIFY2(log.contains(reason), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral(", trying again (2)\n")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral(", trying again (3)")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("Finished ") + picture), qPrintable(log));
        XmlDocument saved;
        QVERIFY(saved.loadFromFile(file));
        const XmlElement *history = saved.root()->child(QStringLiteral("History"));
        QVERIFY(history);
        QString status;
        for (const XmlElement *item : history->children())
            if (item->attribute(QStringLiteral("Url")) == picture)
                status = item->attribute(QStringLiteral("Status"));
        QCOMPARE(status, QStringLiteral("5"));
        QVERIFY(ProgramCopy::stop(p));
    }
};

QTEST_GUILESS_MAIN(TestTransferEnds)
#include "tst_transferends.moc"
