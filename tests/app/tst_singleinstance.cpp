#include "common/programcopy.h"
#include "platform/exchangeprefix.h"
#include "platform/instancelock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
        m_copy = std::make_unique<ProgramCopy>();
        QVERIFY(m_copy->writeOwnOptions(QStringLiteral("<UseLog>-1</UseLog>")));
    }

    void cleanup() { m_copy.reset(); }

    void secondStartHandsItsFileOver()
    {
        QVERIFY(m_copy->home().size() < 100);
        QDir(m_copy->home()).mkdir(QStringLiteral("work"));
        const QString project = m_copy->filePath(QStringLiteral("work/My project.spf"));
        QVERIFY(QFile::rename(openProject(QStringLiteral("Mine")), project));
        QVERIFY(m_copy->writeOwnOptions(
            QStringLiteral("<UseLog>-1</UseLog><Projects><Project File=\"%1\"/></Projects>").arg(project)));
        QProcess *first = m_copy->start();
        QVERIFY(first);

        // A relative name is resolved in the second instance's folder; the
        // project is open already, so it is taken at once.
        QCOMPARE(m_copy->runSecond({QStringLiteral("My project.spf")}, m_copy->filePath(QStringLiteral("work"))), 0);
        QVERIFY(m_copy->log().contains(QStringLiteral("] Open file ") + project + QLatin1Char('\n')));

        // A file that does not exist is not handed over at all.
        QProcess *gone = m_copy->process({m_copy->filePath(QStringLiteral("gone.spf"))});
        gone->setProcessChannelMode(QProcess::SeparateChannels);
        gone->start();
        QVERIFY(gone->waitForFinished(20000));
        QCOMPARE(gone->exitCode(), 1);
        QVERIFY(QString::fromUtf8(gone->readAllStandardError()).contains(QStringLiteral("gone.spf is not a file")));
        QVERIFY(!m_copy->log().contains(QStringLiteral("gone.spf")));

        // Too long to hand over whole: not cut into another name.
        const QString longDir = m_copy->filePath(QString(150, QLatin1Char('d')));
        QVERIFY(QDir().mkpath(longDir));
        const QString longFile = longDir + QLatin1Char('/') + QString(120, QLatin1Char('f'));
        touch(longFile);
        QCOMPARE(m_copy->runSecond({longFile}), 1);

        // Without an argument the second start only brings the first forward.
        QCOMPARE(m_copy->runSecond({}), 0);
        QVERIFY(first->state() == QProcess::Running);

        first->terminate();
        QVERIFY(first->waitForFinished(20000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        const QString text = m_copy->log();
        QVERIFY2(text.endsWith(QStringLiteral("] Application Closed\n")), qPrintable(text));
        QVERIFY(!text.contains(QString(120, QLatin1Char('f'))));
    }

    // An address on the second start goes over as an address; the exit
    // code says whether the running instance took it.
    void secondStartHandsAnAddressOver()
    {
        QVERIFY(m_copy->writeOwnOptions(QStringLiteral("<UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                                       "<MonitorPrompt>0</MonitorPrompt><DownAutoStart>0</DownAutoStart>"
                                                       "<DownloadDir>%1/</DownloadDir>")
                                            .arg(m_copy->home())));
        QVERIFY(m_copy->installPlugin(QStringLiteral("HttpProtocol.so")));
        QProcess *first = m_copy->start();
        QVERIFY(first);

        const QString address = QStringLiteral("http://127.0.0.1:9/files/archive.zip");
        QCOMPARE(m_copy->runSecond({address}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_copy->log().contains(QStringLiteral("Add Prompt ") + address), 20000);
        QVERIFY(!m_copy->log().contains(QStringLiteral("Refused file to open")));
        // No plug-in serves it: not taken.
        QCOMPARE(m_copy->runSecond({QStringLiteral("gopher://127.0.0.1/x")}), 1);
        // Too long to hand over whole.
        QCOMPARE(m_copy->runSecond({QStringLiteral("http://127.0.0.1/") + QString(300, QLatin1Char('a'))}), 1);

        first->terminate();
        QVERIFY(first->waitForFinished(20000));
        QCOMPARE(first->exitCode(), 0);
    }

    // A first copy that holds the lock but never answers (hung, or still
    // showing a question at its start): the second start gives up after
    // its wait, says why, and ends with 1.
    void secondStartWithNoAnswerSaysSo()
    {
        m_copy->useHere();
        InstanceLock held(QStringLiteral("Sivano"));
        QCOMPARE(held.tryLock(), InstanceLock::Result::Locked);
        QProcess *second = m_copy->process({QStringLiteral("http://127.0.0.1:9/x.zip")});
        second->setProcessChannelMode(QProcess::SeparateChannels);
        second->start();
        QVERIFY(second->waitForFinished(60000));
        QCOMPARE(second->exitCode(), 1);
        const QString said = QString::fromUtf8(second->readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("did not answer within 15 seconds")), qPrintable(said));
    }

    void startAfterAKilledInstanceIsNotBlocked()
    {
        QProcess *first = m_copy->start();
        QVERIFY(first);
        first->kill();
        QVERIFY(first->waitForFinished(20000));
        // The stale socket and lock file are still there; the lock is not.
        QVERIFY(QFile::exists(runtimeFile(QStringLiteral("Sivano"))));

        const QString after = openProject(QStringLiteral("after"));
        QProcess *next = m_copy->start();
        QVERIFY(next);
        QCOMPARE(m_copy->runSecond({after}), 0);
        QVERIFY(m_copy->log().contains(QStringLiteral("] Open file ") + after));
        QVERIFY(next->state() == QProcess::Running);
        next->terminate();
        QVERIFY(next->waitForFinished(20000));
        QCOMPARE(next->exitCode(), 0);
    }

    // Without the instance lock the program still runs; the shared block it
    // made for itself goes when it ends.
    void blockRemovedWithoutTheLock()
    {
        const QString block = QStringLiteral("/dev/shm") + QString::fromLatin1(exchangeBlockName());
        // A runtime "folder" that is a file: no lock can be made in it.
        const QString notAFolder = m_copy->filePath(QStringLiteral("runtime"));
        touch(notAFolder);
        QProcess *p = m_copy->process();
        QProcessEnvironment env = m_copy->environment();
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
        QProcess *p = m_copy->process();
        p->start();
        QVERIFY(p->waitForStarted(20000));
        // The log is opened at the very start, long before the program is up.
        const QString logName = m_copy->filePath(QStringLiteral("sivano.log"));
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(logName) && p->state() == QProcess::Running && waited.elapsed() < 20000)
            QThread::usleep(200);
        QVERIFY(QFileInfo::exists(logName));
        QCOMPARE(::kill(pid_t(p->processId()), SIGTERM), 0);
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        const QString text = m_copy->log();
        QVERIFY2(text.endsWith(QStringLiteral("] Application Closed\n")), qPrintable(text));
    }

    // Another user made the exchange block's name first: the program runs
    // under a name of its own, says so in its log, a second start finds it
    // through the runtime folder and says so too, and the end of the
    // program takes only its own block away.
    void blockNameHeldByAnotherUser()
    {
        const QByteArray plain = exchangeBlockName();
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
        const QString project = openProject(QStringLiteral("handed"));
        QProcess *first = m_copy->start();
        QVERIFY(first);
        const QString notice = QStringLiteral("] Exchange block: shared block %1 ").arg(QString::fromLatin1(plain));
        QTRY_VERIFY_WITH_TIMEOUT(m_copy->log().contains(notice), 20000);
        const QString published = runtimeFile(QStringLiteral("SIVANO_XCHANGE.block"));
        QVERIFY(QFileInfo::exists(published));
        QFile file(published);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray used = file.readAll().trimmed();
        QVERIFY(used.startsWith(plain + '-'));
        QVERIFY(m_copy->log().contains(QStringLiteral("; using ") + QString::fromLatin1(used)));

        QProcess *second = m_copy->process({project});
        second->setProcessChannelMode(QProcess::MergedChannels);
        second->start();
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitCode(), 0);
        const QString said = QString::fromLocal8Bit(second->readAll());
        QVERIFY2(said.contains(QStringLiteral("following ") + QString::fromLatin1(used)), qPrintable(said));
        QTRY_VERIFY_WITH_TIMEOUT(m_copy->log().contains(QStringLiteral("] Open file ") + project), 20000);

        first->terminate();
        QVERIFY(first->waitForFinished(20000));
        QCOMPARE(first->exitCode(), 0);
        QVERIFY(!QFileInfo::exists(published));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/dev/shm") + QString::fromLatin1(used)));
        QVERIFY(QFileInfo::exists(QStringLiteral("/dev/shm") + QString::fromLatin1(plain)));
    }

    // A prefix that would name something outside the program's own names is
    // refused before anything is made.
    void unusableExchangePrefixIsRefused()
    {
        m_copy->setVariable(QString::fromLatin1(ExchangePrefix::Variable), QStringLiteral("../x"));
        QCOMPARE(m_copy->runSecond({}), 2);
        QVERIFY(!QFileInfo::exists(m_copy->filePath(QStringLiteral("sivano.log"))));
        QVERIFY(!QFileInfo::exists(m_copy->runtime() + QStringLiteral("/sivano")));
    }

private:
    // A project file the copy opens at its start, as one it had open
    // before: handed over again, it is taken without a question.
    QString openProject(const QString &name) const
    {
        const QString file = m_copy->writeWebProject(name);
        if (!file.isEmpty())
            m_copy->writeOwnOptions(
                QStringLiteral("<UseLog>-1</UseLog><Projects><Project File=\"%1\"/></Projects>").arg(file));
        return file;
    }

    // A file of the copy's private runtime folder, named with its prefix.
    QString runtimeFile(const QString &name) const
    {
        return m_copy->runtime() + QStringLiteral("/sivano/") + m_copy->prefix() + name;
    }
    // The system name of the copy's exchange block.
    QByteArray exchangeBlockName() const
    {
        return '/' + m_copy->prefix().toLatin1() + "SIVANO_XCHANGE" + QByteArray::number(qulonglong(::geteuid()));
    }

    static void touch(const QString &file)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    std::unique_ptr<ProgramCopy> m_copy;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
