/*
 * Saves one project to a file, lists it in the program copy's options with logging on, then starts
 * and stops the program and checks that the log shows the progress window opening and closing
 * before the application closes.
 */
#include "common/programcopy.h"
#include "core/engine/project.h"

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
        ProgramCopy program;
        const QString projectFile = program.filePath(QStringLiteral("Site.spf"));
        {
            // The inner scope ends the project object before the program starts, so only the saved
            // file carries the project over.
            std::unique_ptr<TSProject> project = TSProject::Create(QStringLiteral("Web"));
            project->Name = QStringLiteral("Site");
            project->SavePath = program.filePath(QStringLiteral("site"));
            QVERIFY(project->SaveToFile(projectFile));
        }
        // The -1 values turn both logs on, and the Projects entry makes the program load the saved
        // file so it is saved again on exit.
        QVERIFY(program.writeOwnOptions(QStringLiteral("<UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                                       "<Projects><Project File=\"%1\"/></Projects>")
                                            .arg(projectFile)));
        QProcess *running = program.start();
        QVERIFY(running);

        // The log is read only after stopping, because the save on the way out happens during the
        // stop.
        QVERIFY(ProgramCopy::stop(running));
        const QString text = program.log();
        const qsizetype opened = text.indexOf(QStringLiteral("] Opened Form TfoProgress\n"));
        const qsizetype closed = text.indexOf(QStringLiteral("] Closed Form TfoProgress\n"));
        const qsizetype end = text.indexOf(QStringLiteral("] Application Closed\n"));
        // Each index must be found, and they must come in order: open, then close, then the
        // application's end; on failure the whole log is printed.
        QVERIFY2(opened >= 0 && closed > opened && end > closed, qPrintable(text));
    }
};

QTEST_MAIN(TestProgramWindows)
#include "tst_programwindows.moc"
