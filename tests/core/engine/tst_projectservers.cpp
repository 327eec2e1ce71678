#include "common/projectrun.h"
#include "common/testserver.h"
#include "common/testsupport.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "core/engine/hfiles.h"
#include "core/engine/history.h"
#include "core/engine/pftp.h"
#include "core/engine/projects.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/sucker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#include "testpaths.h"

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Copies a built protocol plug-in into the program folder's Plugins/.
bool installPlugin(const QString &programFolder, const QString &fileName)
{
    const QString folder = programFolder + QStringLiteral("/Plugins");
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + fileName;
    return QFile::copy(QStringLiteral(SIVANO_PLUGIN_DIR "/") + fileName, target)
           && ::chmod(QFile::encodeName(target).constData(), 0644) == 0;
}

} // namespace

class TestProjectServers : public QObject
{
    Q_OBJECT

private slots:
    // An FTP project walks a served tree whose names hold blanks, "#", "?",
    // "%" and ";", with case twins, a link loop, a link to a file, a link
    // to a folder and a link out of the served root. What it saves is the
    // tree as the server serves it, byte for byte; the link out fails and
    // is counted as failed.
    void ftpProjectSavesTheServedTree()
    {
        QTemporaryDir root;
        QTemporaryDir outside;
        QByteArray binary;
        for (int i = 0; i < 256; ++i)
            binary += char(i);
        // Text-mode files (".txt") hold no line end, which text mode may change.
        const QMap<QString, QByteArray> files = {
            {"top.txt", "top"},
            {"name with spaces.txt", "spaces"},
            {"hash#name.txt", "hash"},
            {"what?.txt", "question"},
            {"a%20b.txt", "percent"},
            {"semi;colon.txt", "semicolon"},
            {"upper.txt", "lower case"},
            {"UPPER.TXT", "UPPER CASE"},
            {"data.bin", binary},
            {"dir #1/inner.txt", "in dir #1"},
            {"sub/inner.txt", "inner"},
            {"sub/deeper/deep.bin", binary + binary},
        };
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeFile(root.filePath(it.key()), it.value());
        writeFile(outside.filePath("secret.txt"), "outside");
        const auto link = [&root](const QString &target, const QString &name) {
            return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(root.filePath(name)).constData())
                   == 0;
        };
        QVERIFY(link("..", "sub/up"));
        QVERIFY(link(".", "sub/self"));
        QVERIFY(link("top.txt", "tofile"));
        QVERIFY(link("sub", "alias"));
        QVERIFY(link(outside.path(), "out"));
        // What the server serves through the links.
        QMap<QString, QByteArray> served = files;
        served.insert("tofile", files.value("top.txt"));
        served.insert("alias/inner.txt", files.value("sub/inner.txt"));
        served.insert("alias/deeper/deep.bin", files.value("sub/deeper/deep.bin"));

        TestServer server;
        QVERIFY(server.start(QStringLiteral("ftp_server.py"), {root.path()}));
        TempProgramFolder folder;
        QVERIFY(installPlugin(folder.path(), QStringLiteral("FtpProtocol.so")));
        LogFile::open(folder.filePath(QStringLiteral("test.log")));
        // The controller loads the plug-in from the program folder itself.
        auto controller = std::make_unique<TSucker>();
        Sucker = controller.get();
        controller->LoadPlugins();
        controller->FreeSpaceQuery = [](const QString &) { return qint64(1) << 40; };
        controller->Options->SetBool(optWebNoDialog, true);
        QVERIFY(controller->Plugins->protocolForScheme(QStringLiteral("ftp")));

        QTemporaryDir save;
        auto *p = new TPFtp;
        p->Name = QStringLiteral("Tree");
        p->SavePath = save.path();
        p->File = folder.filePath(QStringLiteral("Tree.spf"));
        p->SaveFiles = true;
        p->AddLinksHandler();
        p->AddFilesHandler();
        TFStartPoint *start = p->StartPoints->AddFtp();
        start->Address = server.baseUrl(QStringLiteral("ftp")) + QLatin1Char('/');
        start->Status = 1;
        const QString address = start->Address;
        QString error;
        std::unique_ptr<TSProject> done = runProjectToEnd(*controller, p, &error);
        QVERIFY2(done, qPrintable(error));
        QCOMPARE(done->Status, quint8(psCompleted));

        const QString host = save.filePath(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        QMap<QString, QByteArray> saved;
        QDirIterator it(host, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            saved.insert(path.mid(host.size() + 1), file.readAll());
        }
        QCOMPARE(saved.keys(), served.keys());
        QCOMPARE(saved, served);

        // Every download but the link out of the root was done.
        QStringList failed;
        for (int i = 0; i < done->History->Count(); ++i) {
            const TSHistoryItem *item = done->History->GetItem(i);
            if (item->Status == dsFailed)
                failed << item->Url.mid(address.size());
        }
        QCOMPARE(failed, QStringList{QStringLiteral("out")});
        QFile log(folder.filePath(QStringLiteral("test.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Project Tree completed; 1 of its"));

        // The listing names each entry once, the way the server lists it.
        const auto *listing = dynamic_cast<const TSHFiles *>(done->FindHandler(QStringLiteral("TSHFiles")));
        QVERIFY(listing);
        QStringList listed;
        for (const TFile &f : listing->Files)
            listed << QUrl::fromPercentEncoding(f.Url.mid(address.size()).toUtf8());
        for (const char *name : {"sub/up/", "sub/self/", "tofile", "alias/", "out", "what?.txt", "UPPER.TXT"})
            QVERIFY2(listed.count(QString::fromUtf8(name)) == 1, name);

        Sucker = nullptr;
        controller.reset();
        LogFile::close();
    }
};

QTEST_MAIN(TestProjectServers)
#include "tst_projectservers.moc"
