#include "common/projectrun.h"
#include "common/testserver.h"
#include "common/testsupport.h"
#include "contract/plugindownload.h"
#include "core/engine/hfiles.h"
#include "core/engine/pftp.h"
#include "core/engine/projects.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/sucker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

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
    // An FTP project walks a served tree with a link back to its own folder
    // and names with blanks, fetches the files and ends.
    void ftpProjectWalksATree()
    {
        QTemporaryDir root;
        writeFile(root.filePath("top.txt"), "top");
        writeFile(root.filePath("name with spaces.txt"), "spaces");
        writeFile(root.filePath("sub/inner.txt"), "inner");
        QVERIFY(::symlink(".", QFile::encodeName(root.filePath("sub/loop")).constData()) == 0);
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
        const auto *files = dynamic_cast<const TSHFiles *>(done->FindHandler(QStringLiteral("TSHFiles")));
        QVERIFY(files);
        QStringList listed;
        for (const TFile &f : files->Files)
            listed << f.Url.mid(address.size());
        QVERIFY(listed.contains(QStringLiteral("top.txt")));
        QVERIFY(listed.contains(QStringLiteral("name with spaces.txt")));
        QVERIFY(listed.contains(QStringLiteral("sub/inner.txt")));
        // The loop is walked level by level and ends: at the depth cap, or
        // earlier where the address grows too long for a download to take.
        const QStringList looped = listed.filter(QStringLiteral("loop/"));
        QVERIFY(looped.contains(QStringLiteral("sub/loop/loop/loop/inner.txt")));
        for (const QString &entry : looped)
            QVERIFY(entry.count(QStringLiteral("loop/")) <= TPFtp::MaxFolderDepth);
        // Files land below the save folder in the server's layout.
        const QString host = save.filePath(QStringLiteral("127.0.0.1:%1/").arg(server.port()));
        QFile fetched(host + QStringLiteral("top.txt"));
        QVERIFY2(fetched.open(QIODevice::ReadOnly), qPrintable(fetched.fileName()));
        QCOMPARE(fetched.readAll(), QByteArray("top"));
        QVERIFY(QFileInfo::exists(host + QStringLiteral("sub/loop/inner.txt")));

        Sucker = nullptr;
        controller.reset();
        LogFile::close();
    }
};

QTEST_MAIN(TestProjectServers)
#include "tst_projectservers.moc"
