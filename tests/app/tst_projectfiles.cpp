// The built program on a private X server: a project file handed over by a
// second start is asked about in the reopen dialog, answered with the
// keyboard, and is open again after a restart.
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "core/engine/project.h"
#include "core/engine/startpoint.h"
#include "base/xmldocument.h"
#include "platform/instancechannel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int KeyReturn = 0x0D;

class Program
{
public:
    explicit Program(const QByteArray &display)
        : m_display(display)
    {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QDir().mkpath(filePath(QStringLiteral("dl")));
    }
    ~Program()
    {
        for (auto &p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    QString filePath(const QString &name) const { return home.filePath(name); }
    QString log() const
    {
        QFile f(filePath(QStringLiteral("sivano.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The floating drop target stays hidden: without a window manager it
    // would take the keyboard from the dialog.
    bool writeOptions() const
    {
        QFile file(filePath(QStringLiteral("Options.xml")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                  "<DropVisible>0</DropVisible><DropVisible>0</DropVisible>"
                                  "<TipOfTheDay>0</TipOfTheDay><MonitorPrompt>0</MonitorPrompt>"
                                  "<DownloadDir>%1/</DownloadDir></Options>\n")
                       .arg(filePath(QStringLiteral("dl")))
                       .toUtf8());
        return true;
    }
    QStringList indexedProjects() const
    {
        XmlDocument doc;
        QStringList files;
        if (!doc.loadFromFile(filePath(QStringLiteral("Options.xml"))))
            return files;
        if (const XmlElement *projects = doc.root()->child(QStringLiteral("Projects"))) {
            for (const XmlElement *e : projects->children(QStringLiteral("Project")))
                files.append(e->attribute(QStringLiteral("File")));
        }
        return files;
    }

    QProcess *start(const QStringList &arguments = {})
    {
        QProcess *p = newProcess(arguments);
        p->start();
        if (!p->waitForStarted(20000))
            return nullptr;
        for (int i = 0; i < 600 && p->state() == QProcess::Running; ++i) {
            if (InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200))
                return p;
            QTest::qWait(50);
        }
        return nullptr;
    }
    bool handOver(const QString &file)
    {
        QProcess *p = newProcess({file});
        p->start();
        return p->waitForFinished(30000);
    }
    static bool terminate(QProcess *p)
    {
        p->terminate();
        return p->waitForFinished(30000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }

    QTemporaryDir home;
    QTemporaryDir runtime;
    QTemporaryDir config;

private:
    QProcess *newProcess(const QStringList &arguments)
    {
        m_processes.push_back(std::make_unique<QProcess>());
        QProcess *p = m_processes.back().get();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        p->setProcessEnvironment(env);
        p->setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
        p->setArguments(arguments);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        return p;
    }

    QByteArray m_display;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace

class TestProjectFiles : public QObject
{
    Q_OBJECT

private slots:
    void projectFromOutsideIsAskedAboutAndStaysOpen()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        Program program(server.display());
        QVERIFY(program.writeOptions());
        const QString file = program.filePath(QStringLiteral("Site.spf"));
        {
            std::unique_ptr<TSProject> project = TSProject::Create(QStringLiteral("Web"));
            project->Name = QStringLiteral("Site");
            project->SavePath = program.filePath(QStringLiteral("dl/site"));
            TStartPoint *point = project->StartPoints->AddWeb();
            point->Address = QStringLiteral("http://127.0.0.1:9/");
            point->Status = 1;
            QVERIFY(project->SaveToFile(file));
        }

        QProcess *first = program.start();
        QVERIFY(first);
        QVERIFY(program.handOver(file));
        const QString opened = QStringLiteral("] Opened Form TfoProjectOpen\n");
        const QString closed = QStringLiteral("] Closed Form TfoProjectOpen\n");
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(opened), 20000);
        // The user presses Return: OK with the dialog's defaults.
        XKeyboard keyboard(server.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Project Reopen")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(closed), qPrintable(program.log()), XKeyboard::Patience);
        QVERIFY(Program::terminate(first));
        QCOMPARE(program.indexedProjects(), QStringList{file});

        // After a restart the project is open: the same file from outside
        // asks nothing.
        QProcess *second = program.start();
        QVERIFY(second);
        QVERIFY(program.handOver(file));
        const QString handed = QStringLiteral("] Open file ") + file + QLatin1Char('\n');
        QTRY_COMPARE_WITH_TIMEOUT(program.log().count(handed), 2, 20000);
        QTest::qWait(500);
        QCOMPARE(program.log().count(opened), 1);
        QVERIFY(Program::terminate(second));
        QCOMPARE(program.indexedProjects(), QStringList{file});
    }
};

QTEST_MAIN(TestProjectFiles)
#include "tst_projectfiles.moc"
