// The built program on a private X server: a project file handed over by a
// second start is asked about in the reopen dialog, answered with the
// keyboard, and is open again after a restart.
#include "common/programcopy.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"

#include <QTest>

#include <memory>

namespace {

constexpr int KeyReturn = 0x0D;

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
        ProgramCopy program(server.display());
        // The floating drop target stays hidden: without a window manager it
        // would take the keyboard from the dialog.
        QVERIFY(program.writeOptions());
        const QString file = program.writeWebProject();
        QVERIFY(!file.isEmpty());

        QProcess *first = program.start();
        QVERIFY(first);
        // The second start waits for the answer to the question.
        QProcess *handing = program.startSecond({file});
        const QString opened = QStringLiteral("] Opened Form TfoProjectOpen\n");
        const QString closed = QStringLiteral("] Closed Form TfoProjectOpen\n");
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(opened), 20000);
        // The user presses Return: OK with the dialog's defaults.
        XKeyboard keyboard(server.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Project Reopen")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(closed), qPrintable(program.log()), XKeyboard::Patience);
        QVERIFY(handing->state() == QProcess::NotRunning || handing->waitForFinished(20000));
        QCOMPARE(handing->exitCode(), 0);
        QVERIFY(ProgramCopy::stop(first));
        QCOMPARE(program.indexedProjects(), QStringList{file});

        // After a restart the project is open: the same file from outside
        // asks nothing.
        QProcess *second = program.start();
        QVERIFY(second);
        QCOMPARE(program.runSecond({file}), 0);
        const QString handed = QStringLiteral("] Open file ") + file + QLatin1Char('\n');
        QTRY_COMPARE_WITH_TIMEOUT(program.log().count(handed), 2, 20000);
        QTest::qWait(500);
        QCOMPARE(program.log().count(opened), 1);
        QVERIFY(ProgramCopy::stop(second));
        QCOMPARE(program.indexedProjects(), QStringList{file});
    }
};

QTEST_MAIN(TestProjectFiles)
#include "tst_projectfiles.moc"
