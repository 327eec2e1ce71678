// The built program and its project files: one handed over by a second
// start is asked about in the reopen dialog (on a private X server),
// answered with the keyboard, and is open again after a restart; what a
// kill leaves beside the files goes at the next start.
#include "common/programcopy.h"
#include "common/testfiles.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

    // A kill in the middle of a save leaves its temporary file: the next
    // start removes those of the settings, the lists and an open project's
    // file, and, for a project whose journal says it did not end cleanly,
    // those of its page rewrites. Nothing else: not the settings kept aside
    // as broken, not a person's backup, not a link, not a longer name.
    void leftoversOfAKillGoAtTheNextStart()
    {
        ProgramCopy program;
        const QString file = program.writeWebProject();
        QVERIFY(!file.isEmpty());
        QVERIFY(program.writeOptions(QStringLiteral("<Projects><Project File=\"%1\"/></Projects>").arg(file)));
        const QString site = program.downloads() + QStringLiteral("site/127.0.0.1/");
        QVERIFY(QDir().mkpath(site));
        const QStringList leftovers = {
            program.filePath(QStringLiteral("Options.xml.AbC123")),
            program.filePath(QStringLiteral("Downloads_Http.xml.QwErTy")),
            program.filePath(QStringLiteral("Site.spf.Zx9Yw8")),
            site + QStringLiteral(".sivano-Ab12Cd"),
        };
        const QStringList kept = {
            program.filePath(QStringLiteral("Options.xml.broken")),
            program.filePath(QStringLiteral("notes.xml.backup")),
            program.filePath(QStringLiteral("Options.xml.AbC1234")),
            site + QStringLiteral("page.html"),
            site + QStringLiteral("x.sivano-Ab12Cd"),
        };
        for (const QString &path : leftovers + kept)
            QVERIFY(writeFile(path, "partial"));
        const QString link = program.filePath(QStringLiteral("Options.xml.LnK123"));
        QVERIFY(QFile::link(kept.first(), link));
        const QString journal = file + QStringLiteral(".journal");
        QVERIFY(writeFile(journal, "<Queued Url=\"http://127.0.0.1:9/next.html\" LevelIn=\"1\" />\n"));

        QProcess *p = program.start();
        QVERIFY(p);
        for (const QString &path : leftovers)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString &path : kept)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QVERIFY(QFileInfo(link).isSymLink());
        // The project opened with its journal writes its file whole soon,
        // which removes the journal.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(journal), 20000);
        QVERIFY(ProgramCopy::stop(p));
    }
};

QTEST_MAIN(TestProjectFiles)
#include "tst_projectfiles.moc"
