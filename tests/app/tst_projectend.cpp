// The built program on a private X server: a project that ends shows its
// end-of-project dialog, and keys pressed as a user would answer it.
#include "common/programcopy.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "core/engine/pftp.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int KeyReturn = 0x0D;

} // namespace

class TestProjectEnd : public QObject
{
    Q_OBJECT

private slots:
    // An FTP project that only listed ends at once when opened with nothing
    // left to fetch: its dialog offers the listing, OK asks for the file and
    // Enter takes the name proposed, in the folder the program runs in.
    void endedProjectOffersItsExport()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir work;
        QVERIFY(work.isValid());
        ProgramCopy program(server.display());
        const QString file = program.filePath(QStringLiteral("Listing.spf"));
        {
            TPFtp project;
            project.Name = QStringLiteral("Listing");
            project.SavePath = work.path();
            project.File = file;
            project.SaveFiles = false;
            project.Status = psWaiting;
            project.AddFilesHandler();
            QString error;
            QVERIFY2(project.SaveToFile(file, &error), qPrintable(error));
        }
        QVERIFY(program.writeOwnOptions(QStringLiteral("<UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                                       "<WebNoDialog>0</WebNoDialog><TipOfTheDay>0</TipOfTheDay>"
                                                       "<MonitorPrompt>0</MonitorPrompt>")));
        // The export's proposed name is in the folder the program runs in.
        program.setWorkingDirectory(work.path());
        QProcess *running = program.start();
        QVERIFY(running);
        const auto log = [&program] { return program.log(); };

        // The project handed over as a second start would.
        QCOMPARE(program.runSecond({file}), 0);

        XKeyboard keyboard(server.display());
        // Opening the file asks first how to reopen it; OK keeps the project
        // as it is, which ends it at once.
        QVERIFY2(keyboard.activate(QStringLiteral("Project Reopen")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(KeyReturn));
        QVERIFY2(keyboard.activate(QStringLiteral("Project Terminated")), qPrintable(log() + keyboard.titles()));
        QVERIFY(log().contains(QStringLiteral("] Opened Form TfoFtpTerminate\n")));
        QVERIFY(keyboard.tap(KeyReturn));
        const WindowId box = keyboard.activate(QStringLiteral("Export File List"));
        QVERIFY2(box, qPrintable(keyboard.titles()));
        QVERIFY(keyboard.acceptFileBox(box));

        const QString exported = work.filePath(QStringLiteral("files.html"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(exported), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] Closed Form TfoFtpTerminate\n")), 30000);
        QFile html(exported);
        QVERIFY(html.open(QIODevice::ReadOnly));
        QVERIFY(html.readAll().contains("ChangeColor"));

        QVERIFY(ProgramCopy::stop(running));
    }
};

QTEST_GUILESS_MAIN(TestProjectEnd)
#include "tst_projectend.moc"
