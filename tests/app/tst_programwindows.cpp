#include "core/engine/project.h"
#include "platform/instancechannel.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The built program with its windows installed: a project saved on the way
// out shows the progress window, which the detail log records.
class TestProgramWindows : public QObject
{
    Q_OBJECT

private slots:
    void exitSaveOfAProjectShowsTheProgressWindow()
    {
        QTemporaryDir home;
        QTemporaryDir runtime;
        QVERIFY(home.isValid() && runtime.isValid());
        const QString projectFile = home.filePath(QStringLiteral("Site.spf"));
        {
            std::unique_ptr<TSProject> project = TSProject::Create(QStringLiteral("Web"));
            project->Name = QStringLiteral("Site");
            project->SavePath = home.filePath(QStringLiteral("site"));
            QVERIFY(project->SaveToFile(projectFile));
        }
        QFile options(home.filePath(QStringLiteral("Options.xml")));
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                      "<Projects><Project File=\""
                      + projectFile.toUtf8() + "\"/></Projects></Options>\n");
        options.close();

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        program.setProcessEnvironment(env);
        program.setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        QVERIFY(program.waitForStarted(20000));
        const auto log = [&] {
            QFile f(home.filePath(QStringLiteral("sivano.log")));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        // Up once it answers on its channel.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200), 20000);

        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        const QString text = log();
        const qsizetype opened = text.indexOf(QStringLiteral("] Opened Form TfoProgress\n"));
        const qsizetype closed = text.indexOf(QStringLiteral("] Closed Form TfoProgress\n"));
        const qsizetype end = text.indexOf(QStringLiteral("] Application Closed\n"));
        QVERIFY2(opened >= 0 && closed > opened && end > closed, qPrintable(text));
    }
};

QTEST_MAIN(TestProgramWindows)
#include "tst_programwindows.moc"
