#include "common/pluginfixtures.h"
#include "platform/instancechannel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Runs the real program twice side by side in a private program folder and
// runtime folder.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid() && m_runtime->isValid());
        // The client calls of the test itself look in the same runtime folder.
        qputenv("XDG_RUNTIME_DIR", m_runtime->path().toUtf8());
        QFile options(m_home->filePath(QStringLiteral("Options.xml")));
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog></Options>\n");
    }

    void cleanup()
    {
        for (auto &p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
        m_processes.clear();
    }

    void secondStartHandsItsFileOver()
    {
        QProcess *first = startFirst();
        QVERIFY(first);
        QVERIFY(m_home->path().size() < 100);
        QDir(m_home->path()).mkdir(QStringLiteral("work"));
        const QString project = m_home->filePath(QStringLiteral("work/My project.spf"));
        touch(project);

        // A relative name is resolved in the second instance's folder.
        QCOMPARE(runSecond({QStringLiteral("My project.spf")}, m_home->filePath(QStringLiteral("work"))), 0);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] Open file ") + project + QLatin1Char('\n')), 20000);

        // A file that does not exist is refused by the first instance.
        QCOMPARE(runSecond({m_home->filePath(QStringLiteral("gone.spf"))}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] Refused file to open: ")
                                                + m_home->filePath(QStringLiteral("gone.spf"))),
                                 20000);

        // Too long to hand over whole: not cut into another name.
        const QString longDir = m_home->filePath(QString(150, QLatin1Char('d')));
        QVERIFY(QDir().mkpath(longDir));
        const QString longFile = longDir + QLatin1Char('/') + QString(120, QLatin1Char('f'));
        touch(longFile);
        QCOMPARE(runSecond({longFile}), 1);

        // Without an argument the second start only brings the first forward.
        QCOMPARE(runSecond({}), 0);
        QVERIFY(first->state() == QProcess::Running);

        first->terminate();
        QVERIFY(first->waitForFinished(20000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        const QString text = log();
        QVERIFY2(text.endsWith(QStringLiteral("] Application Closed\n")), qPrintable(text));
        QVERIFY(!text.contains(QString(120, QLatin1Char('f'))));
    }

    // An address on the second start goes over as an address; the exit
    // code says whether the running instance took it.
    void secondStartHandsAnAddressOver()
    {
        QFile options(m_home->filePath(QStringLiteral("Options.xml")));
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                     "<MonitorPrompt>0</MonitorPrompt><DownAutoStart>0</DownAutoStart>"
                                     "<DownloadDir>%1/</DownloadDir></Options>\n")
                          .arg(m_home->path())
                          .toUtf8());
        options.close();
        QVERIFY(!installBuiltPlugin(m_home->path(), QStringLiteral("HttpProtocol.so")).isEmpty());
        QProcess *first = startFirst();
        QVERIFY(first);

        const QString address = QStringLiteral("http://127.0.0.1:9/files/archive.zip");
        QCOMPARE(runSecond({address}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("Add Prompt ") + address), 20000);
        QVERIFY(!log().contains(QStringLiteral("Refused file to open")));
        // No plug-in serves it: not taken.
        QCOMPARE(runSecond({QStringLiteral("gopher://127.0.0.1/x")}), 1);
        // Too long to hand over whole.
        QCOMPARE(runSecond({QStringLiteral("http://127.0.0.1/") + QString(300, QLatin1Char('a'))}), 1);

        first->terminate();
        QVERIFY(first->waitForFinished(20000));
        QCOMPARE(first->exitCode(), 0);
    }

    void startAfterAKilledInstanceIsNotBlocked()
    {
        QProcess *first = startFirst();
        QVERIFY(first);
        first->kill();
        QVERIFY(first->waitForFinished(20000));
        // The stale socket and lock file are still there; the lock is not.
        QVERIFY(QFile::exists(m_runtime->filePath(QStringLiteral("sivano/Sivano"))));

        QProcess *next = startFirst();
        QVERIFY(next);
        touch(m_home->filePath(QStringLiteral("after.spf")));
        QCOMPARE(runSecond({m_home->filePath(QStringLiteral("after.spf"))}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] Open file ") + m_home->filePath(QStringLiteral("after.spf"))),
                                 20000);
        QVERIFY(next->state() == QProcess::Running);
        next->terminate();
        QVERIFY(next->waitForFinished(20000));
        QCOMPARE(next->exitCode(), 0);
    }

    // Without the instance lock the program still runs; the shared block it
    // made for itself goes when it ends.
    void blockRemovedWithoutTheLock()
    {
        const QString block = QStringLiteral("/dev/shm/SIVANO_XCHANGE") + QString::number(::geteuid());
        if (QFileInfo::exists(block))
            QSKIP("another instance of the program holds the exchange block");
        // A runtime "folder" that is a file: no lock can be made in it.
        const QString notAFolder = m_home->filePath(QStringLiteral("runtime"));
        touch(notAFolder);
        QProcess *p = newProcess();
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), notAFolder);
        p->setProcessEnvironment(env);
        p->start();
        QVERIFY(p->waitForStarted(20000));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(block), 20000);
        QVERIFY(p->state() == QProcess::Running);
        p->terminate();
        QVERIFY(p->waitForFinished(20000));
        QCOMPARE(p->exitCode(), 0);
        const bool left = QFileInfo::exists(block);
        if (left)
            QFile::remove(block);
        QVERIFY(!left);
    }

    // A log-out while the program is still loading: it ends through its exit
    // steps once it is up, instead of dying with its block left behind.
    void terminationWhileStartingTakesTheExitSteps()
    {
        QProcess *p = newProcess();
        p->start();
        QVERIFY(p->waitForStarted(20000));
        // The log is opened at the very start, long before the program is up.
        const QString logName = m_home->filePath(QStringLiteral("sivano.log"));
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(logName) && p->state() == QProcess::Running && waited.elapsed() < 20000)
            QThread::usleep(200);
        QVERIFY(QFileInfo::exists(logName));
        QCOMPARE(::kill(pid_t(p->processId()), SIGTERM), 0);
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        const QString text = log();
        QVERIFY2(text.endsWith(QStringLiteral("] Application Closed\n")), qPrintable(text));
    }

    // Another user made the exchange block's name first: the program runs
    // under a name of its own, says so in its log, a second start finds it
    // through the runtime folder and says so too, and the end of the
    // program takes only its own block away.
    void blockNameHeldByAnotherUser()
    {
        const QByteArray plain = "/SIVANO_XCHANGE" + QByteArray::number(qulonglong(::geteuid()));
        if (QFileInfo::exists(QStringLiteral("/dev/shm") + QString::fromLatin1(plain)))
            QSKIP("another instance of the program holds the exchange block");
        struct Planted
        {
            QByteArray name;
            ~Planted() { ::shm_unlink(name.constData()); }
        } planted{plain};
        {
            // As near to another user's block as this user can come.
            const int fd = ::shm_open(plain.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
            QVERIFY(fd >= 0);
            const bool made = ::ftruncate(fd, 4104) == 0
                              && (::geteuid() == 0 ? ::fchown(fd, 65534, 65534) == 0 : ::fchmod(fd, 0644) == 0);
            ::close(fd);
            QVERIFY(made);
        }
        QProcess *first = startFirst();
        QVERIFY(first);
        const QString notice = QStringLiteral("] Exchange block: shared block %1 ").arg(QString::fromLatin1(plain));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(notice), 20000);
        const QString published = m_runtime->filePath(QStringLiteral("sivano/SIVANO_XCHANGE.block"));
        QVERIFY(QFileInfo::exists(published));
        QFile file(published);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray used = file.readAll().trimmed();
        QVERIFY(used.startsWith(plain + '-'));
        QVERIFY(log().contains(QStringLiteral("; using ") + QString::fromLatin1(used)));

        const QString project = m_home->filePath(QStringLiteral("handed.spf"));
        touch(project);
        QProcess *second = newProcess();
        second->setProcessChannelMode(QProcess::MergedChannels);
        second->setArguments({project});
        second->start();
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitCode(), 0);
        const QString said = QString::fromLocal8Bit(second->readAll());
        QVERIFY2(said.contains(QStringLiteral("following ") + QString::fromLatin1(used)), qPrintable(said));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] Open file ") + project), 20000);

        first->terminate();
        QVERIFY(first->waitForFinished(20000));
        QCOMPARE(first->exitCode(), 0);
        QVERIFY(!QFileInfo::exists(published));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/dev/shm") + QString::fromLatin1(used)));
        QVERIFY(QFileInfo::exists(QStringLiteral("/dev/shm") + QString::fromLatin1(plain)));
    }

private:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), m_home->path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        return env;
    }

    QProcess *newProcess()
    {
        m_processes.push_back(std::make_unique<QProcess>());
        QProcess *p = m_processes.back().get();
        p->setProcessEnvironment(environment());
        p->setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        return p;
    }

    // Starts an instance and waits until it answers on the channel.
    QProcess *startFirst()
    {
        QProcess *p = newProcess();
        p->start();
        if (!p->waitForStarted(20000))
            return nullptr;
        for (int i = 0; i < 400 && p->state() == QProcess::Running; ++i) {
            if (InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200))
                return p;
            QTest::qWait(50);
        }
        return nullptr;
    }

    int runSecond(const QStringList &arguments, const QString &workingDirectory = QString())
    {
        QProcess *p = newProcess();
        p->setArguments(arguments);
        if (!workingDirectory.isEmpty())
            p->setWorkingDirectory(workingDirectory);
        p->start();
        if (!p->waitForFinished(30000))
            return -1;
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }

    static void touch(const QString &file)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    QString log() const
    {
        QFile f(m_home->filePath(QStringLiteral("sivano.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
