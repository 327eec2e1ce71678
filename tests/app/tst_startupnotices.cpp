// The built program on a private X server, started as a user would with
// what can go wrong at the start: damaged files of its own, no download
// folder yet, no plug-ins in its home, a file handed over that nothing
// opens, notices in the tray one after the other. Each says so on screen;
// the boxes are kept as pictures in SIVANO_GRAB_DIR when it is set.
#include "common/programcopy.h"
#include "common/testfiles.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xtray.h"
#include "common/xvfbserver.h"
#include "core/fosivano.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

constexpr int KeyReturn = 0x0D;
constexpr int KeyEscape = 0x1B;
constexpr int KeyEnd = 0x23;
constexpr int KeyHome = 0x24;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A screen of its own and the keyboard and mouse on it.
struct Screen
{
    Screen()
    {
        if (server.installed() && !server.display().isEmpty())
            keys = std::make_unique<XKeyboard>(server.display());
    }

    // The shown windows that carry the program's name and are smaller than
    // the main window (which carries the name too): message boxes.
    QList<WindowId> boxes()
    {
        QList<WindowId> found;
        for (WindowId window : desktop().topLevelWindows()) {
            const std::optional<WindowInfo> info = desktop().windowInfo(window);
            // The main window is the larger one, also at its smallest.
            if (!info || !info->visible || info->title != QLatin1String("Sivano") || info->frame.width() >= 700
                || info->frame.height() >= 400)
                continue;
            found.append(window);
        }
        return found;
    }
    WindowId box() { return boxes().value(0); }

    // Waits for a box, keeps its picture as name, and answers it with
    // Return. False when none showed or it did not go.
    bool answerBox(const QString &name)
    {
        if (!XKeyboard::waitUntil([&] { return box() != 0; }))
            return false;
        // Drawn once it has had the time to.
        QTest::qWait(500);
        // Of two boxes, one may wait for the other: the one that goes is
        // the one answered.
        for (WindowId shown : boxes()) {
            if (qEnvironmentVariableIsSet("SIVANO_GRAB_DIR"))
                keys->settledPicture(shown).save(qEnvironmentVariable("SIVANO_GRAB_DIR") + QLatin1Char('/') + name
                                                  + QStringLiteral(".png"));
            if (keys->activate(shown, 5000) && keys->tap(KeyReturn) && keys->waitForHidden(shown, 5000))
                return true;
        }
        return false;
    }

    XcbDesktop &desktop()
    {
        if (!m_desktop)
            m_desktop = std::make_unique<XcbDesktop>(server.display());
        return *m_desktop;
    }

    XvfbServer server;
    std::unique_ptr<XKeyboard> keys;

private:
    std::unique_ptr<XcbDesktop> m_desktop;
};

#define REQUIRE_SCREEN(screen)                                                                                       \
    do {                                                                                                             \
        if (!(screen).server.installed())                                                                            \
            QSKIP("Xvfb is not installed");                                                                          \
        QVERIFY2((screen).keys, "Xvfb did not start");                                                               \
    } while (false)

// Waits until the copy answers on its channel.
bool answers(const ProgramCopy &program, QProcess *process)
{
    return XKeyboard::waitUntil([&] {
        return process->state() == QProcess::Running && program.send(TfoSivano::CmdNothing, 0, nullptr, 200);
    });
}

} // namespace

class TestStartupNotices : public QObject
{
    Q_OBJECT

private slots:
    // A project file in the list that is no whole project, a language file
    // that is garbage and a download list cut short: each is told in a box
    // and a log line, and no file is lost.
    void damagedFilesAtStart_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("English");
        QTest::newRow("French") << QStringLiteral("French");
    }

    void damagedFilesAtStart()
    {
        QFETCH(QString, language);
        Screen screen;
        REQUIRE_SCREEN(screen);
        ProgramCopy program(screen.server.display());
        const QString project = program.filePath(QStringLiteral("Half.spf"));
        const QByteArray projectText = "<Project Type=\"Web\"><Name>Half</Name><SaveFiles>-1</SaveFiles></Project>\n";
        QVERIFY(writeFile(project, projectText));
        const QString list = program.filePath(QStringLiteral("Downloads_Http.xml"));
        const QByteArray listText = "<Downloads><Download Url=\"http://127.0.0.1:9/a.zip\" Status=\"2\"/>"
                                    "<Download Url=\"http://127.0.0.1:9/b.zip\" Sta";
        QVERIFY(writeFile(list, listText));
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        // In English the language chosen earlier is garbage; in French the
        // language is whole and the other two boxes speak it.
        const bool english = language == QLatin1String("English");
        const QString garbage = program.filePath(QStringLiteral("Languages/Klingon.xml"));
        if (english) {
            QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("Languages"))));
            QVERIFY(writeFile(garbage, "\x01\x02 not a language <<<"));
        }
        QVERIFY(program.writeOptions(QStringLiteral("<Language>%1</Language><Projects><Project File=\"%2\"/></Projects>")
                                         .arg(english ? QStringLiteral("Klingon") : language, project)));
        QProcess *running = program.process();
        running->start();
        QVERIFY(running->waitForStarted(20000));

        const int boxes = english ? 3 : 2;
        for (int i = 0; i < boxes; ++i)
            QVERIFY2(screen.answerBox(QStringLiteral("start-%1-%2").arg(language).arg(i)),
                     qPrintable(program.log() + screen.keys->titles()));
        QVERIFY2(answers(program, running), qPrintable(program.log()));
        QTest::qWait(500);
        QVERIFY2(!screen.box(), qPrintable(screen.keys->titles()));

        const QString log = program.log();
        QCOMPARE(log.count(QStringLiteral("] Project not opened: ") + project), 1);
        QCOMPARE(log.count(QStringLiteral("] HTTP Broken download list ") + list), 1);
        QVERIFY2(log.contains(QStringLiteral("kept as ") + list + QStringLiteral(".broken")), qPrintable(log));
        if (english)
            QVERIFY2(log.contains(QStringLiteral(" (") + garbage + QLatin1Char(')')), qPrintable(log));
        QCOMPARE(readAll(list + QStringLiteral(".broken")), listText);
        QVERIFY(ProgramCopy::stop(running));
        // The list is written again with what was read; the others stay.
        QVERIFY(readAll(list).contains("a.zip"));
        QCOMPARE(readAll(project), projectText);
        if (english)
            QCOMPARE(readAll(garbage), QByteArray("\x01\x02 not a language <<<"));
    }

    // A home of its own with no Plugins/ finds the installed plug-ins and
    // downloads; one with an empty Plugins/ says once that it cannot.
    void homeWithoutPlugins()
    {
        Screen screen;
        REQUIRE_SCREEN(screen);
        QTemporaryDir files;
        QVERIFY(writeFile(files.filePath(QStringLiteral("notes.txt")), "hello\n"));
        TestServer web;
        QVERIFY(web.start(QStringLiteral("http_server.py"), {files.path()}));
        {
            ProgramCopy program(screen.server.display());
            QVERIFY(program.writeOptions());
            QVERIFY(!QFileInfo::exists(program.filePath(QStringLiteral("Plugins"))));
            QProcess *running = program.start();
            QVERIFY(running);
            const QString url = web.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/notes.txt");
            QVERIFY(program.addUrl(url));
            QTRY_COMPARE_WITH_TIMEOUT(readAll(program.downloads() + QStringLiteral("notes.txt")), QByteArray("hello\n"),
                                      30000);
            QVERIFY(!program.log().contains(QStringLiteral("No protocol plug-in")));
            QVERIFY(ProgramCopy::stop(running));
            // Its lists stay in its own home.
            QVERIFY(QFileInfo::exists(program.filePath(QStringLiteral("Downloads_Http.xml"))));
        }
        ProgramCopy empty(screen.server.display());
        QVERIFY(empty.writeOptions());
        QVERIFY(QDir().mkpath(empty.filePath(QStringLiteral("Plugins"))));
        QProcess *running = empty.start();
        QVERIFY(running);
        QVERIFY2(screen.answerBox(QStringLiteral("no-protocol-plugin")), qPrintable(screen.keys->titles()));
        QCOMPARE(empty.log().count(QStringLiteral("] No protocol plug-in in ") + empty.filePath(QStringLiteral("Plugins"))),
                 1);
        QTest::qWait(500);
        QVERIFY(!screen.box());
        QVERIFY(ProgramCopy::stop(running));
    }

    // A fresh account has no download folder yet: the first start makes
    // the desktop's one, and the first download lands there.
    void firstStartMakesTheDownloadFolder()
    {
        Screen screen;
        REQUIRE_SCREEN(screen);
        QTemporaryDir files;
        QVERIFY(writeFile(files.filePath(QStringLiteral("first.txt")), "first\n"));
        TestServer web;
        QVERIFY(web.start(QStringLiteral("http_server.py"), {files.path()}));
        QTemporaryDir account;
        ProgramCopy program(screen.server.display());
        program.setVariable(QStringLiteral("HOME"), account.path());
        QFile::remove(program.config() + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(program.writeOwnOptions(QStringLiteral("<UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                                       "<MonitorPrompt>0</MonitorPrompt><TipOfTheDay>0</TipOfTheDay>"
                                                       "<LastUpdateCheck>99999999</LastUpdateCheck>")));
        const QString folder = account.filePath(QStringLiteral("Downloads"));
        QVERIFY(!QFileInfo::exists(folder));
        QProcess *running = program.start();
        QVERIFY(running);
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY2(program.log().contains(QStringLiteral("] Download folder made: ") + folder + QLatin1Char('/')),
                 qPrintable(program.log()));
        // Handed over as a browser or a terminal does.
        QCOMPARE(program.runSecond({web.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/first.txt")}), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(readAll(folder + QStringLiteral("/first.txt")) == "first\n", qPrintable(program.log().right(1500)),
                                  30000);
        QVERIFY(ProgramCopy::stop(running));
    }

    // A file handed over that is no project and that no plug-in takes: the
    // person at the screen is told, and the second start says it on its
    // error output and ends with 1; in the language chosen.
    void handedOverFileNothingOpens_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("said");
        QTest::newRow("English") << QStringLiteral("English") << QStringLiteral("the running copy did not open ");
        QTest::newRow("French") << QStringLiteral("French") << QStringLiteral("le programme déjà lancé n’a pas ouvert ");
    }

    void handedOverFileNothingOpens()
    {
        QFETCH(QString, language);
        QFETCH(QString, said);
        Screen screen;
        REQUIRE_SCREEN(screen);
        ProgramCopy program(screen.server.display());
        QVERIFY(program.writeOptions(QStringLiteral("<Language>%1</Language>").arg(language)));
        const QString file = program.filePath(QStringLiteral("notes.txt"));
        QVERIFY(writeFile(file, "hello\n"));
        QProcess *running = program.start();
        QVERIFY(running);
        QProcess *second = program.process({file});
        second->setProcessChannelMode(QProcess::SeparateChannels);
        second->start();
        QVERIFY2(screen.answerBox(QStringLiteral("no-plugin-opens-") + language), qPrintable(screen.keys->titles()));
        QVERIFY(second->state() == QProcess::NotRunning || second->waitForFinished(20000));
        QCOMPARE(second->exitCode(), 1);
        const QString error = QString::fromUtf8(second->readAllStandardError());
        QVERIFY2(error.contains(said + file), qPrintable(error));
        QCOMPARE(program.log().count(QStringLiteral("] File not opened: no plug-in takes ") + file), 1);
        QVERIFY(running->state() == QProcess::Running);
        QVERIFY(ProgramCopy::stop(running));
    }

    // Tray notices one after the other: a click on the end of a project
    // whose picture failed opens the project again, not started, on its
    // list of failures; a click on the one of a finished download opens
    // its file; a click on a later one about a failure opens nothing, nor
    // does one on a balloon after its time is over.
    void balloonsClickedInOrder()
    {
        Screen screen;
        REQUIRE_SCREEN(screen);
        XTray tray(screen.server.display());
        QVERIFY2(tray.running(), "no tray could be set up on Xvfb");
        QTemporaryDir files;
        QVERIFY(writeFile(files.filePath(QStringLiteral("notes.txt")), "hello\n"));
        QVERIFY(writeFile(files.filePath(QStringLiteral("index.html")), "<html><img src=\"missing.gif\"></html>"));
        TestServer web;
        QVERIFY(web.start(QStringLiteral("http_server.py"), {files.path()}));
        const QString base = web.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/");
        ProgramCopy program(screen.server.display());
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        const QString project = program.writeSiteProject(base + QStringLiteral("index.html"));
        QVERIFY(!project.isEmpty());
        QVERIFY(program.installFakeOpener());
        program.setVariable(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                            QStringLiteral("unix:path=") + program.filePath(QStringLiteral("nobus")));
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"})
            program.unsetVariable(QLatin1String(name));
        QVERIFY(program.writeOptions(
            QStringLiteral("<StartMinimized>-1</StartMinimized><MinimizeTray>-1</MinimizeTray><HintsDisabled>0</HintsDisabled>"
                           "<HintsMinimized>-1</HintsMinimized><HintDownEnd>-1</HintDownEnd><HintDownError>-1</HintDownError>"
                           "<HintNewDownload>0</HintNewDownload><Projects><Project File=\"%1\"/></Projects>")
                .arg(project)));
        QProcess *running = program.start();
        QVERIFY(running);
        XKeyboard &keys = *screen.keys;
        QTRY_VERIFY_WITH_TIMEOUT(tray.iconCentre().has_value(), XKeyboard::Patience);
        const QString finished = program.downloads() + QStringLiteral("notes.txt");
        // Clicks the balloon whose line in the log holds title, once the
        // log has count of them.
        const auto clickBalloon = [&](const QString &title, int count) {
            if (!XKeyboard::waitUntil([&] { return program.log().count(QStringLiteral("] Balloon ") + title) >= count; }))
                return false;
            if (!keys.waitForNewPopup({}))
                return false;
            const QList<WindowId> shown = keys.popups();
            const std::optional<WindowInfo> balloon = shown.isEmpty() ? std::nullopt : keys.info(shown.last());
            return balloon && keys.click(balloon->frame.center().x(), balloon->frame.center().y())
                   && keys.waitForNoPopup();
        };

        // The project ends with its picture failed; its two notices come
        // one after the other and the last is clicked.
        QVERIFY2(clickBalloon(QStringLiteral("Project Terminated/"), 1), qPrintable(program.log()));
        QVERIFY(program.log().contains(QStringLiteral("] Balloon Project terminated/The project Site has ended, but 1 ")));
        const WindowId properties = keys.waitForWindow(QStringLiteral("Project Properties"));
        QVERIFY2(properties, qPrintable(keys.titles() + program.log().right(2000)));
        QVERIFY(keys.activate(properties));
        const QImage failures = keys.settledPicture(properties);
        QVERIFY(!failures.isNull());
        if (qEnvironmentVariableIsSet("SIVANO_GRAB_DIR"))
            failures.save(qEnvironmentVariable("SIVANO_GRAB_DIR") + QStringLiteral("/balloon-failures.png"));
        // The page shown is the last of the menu, the one a project with
        // failures has at its end: Home leaves it and End comes back.
        QVERIFY(keys.tap(KeyHome));
        QVERIFY(!keys.changedPicture(properties, failures).isNull());
        QVERIFY(keys.tap(KeyEnd));
        QTRY_VERIFY_WITH_TIMEOUT(keys.picture(properties) == failures, XKeyboard::Patience);
        QVERIFY(keys.tap(KeyEscape));
        QVERIFY(keys.waitForHidden(properties));
        // Open again, not started: it ended once only.
        QCOMPARE(program.log().count(QStringLiteral("Project Site completed; ")), 1);

        // A finished download's notice comes after: its click opens the file.
        QVERIFY(program.addUrl(base + QStringLiteral("notes.txt")));
        QVERIFY2(clickBalloon(QStringLiteral("Download Terminated"), 1), qPrintable(program.log()));
        QTRY_VERIFY2_WITH_TIMEOUT(program.fakeOpened() == QStringList{finished}, qPrintable(program.log()), 10000);

        // The next download finishes, its balloon is left alone; then one
        // fails, and a click on that balloon opens nothing.
        QVERIFY(program.addUrl(base + QStringLiteral("notes.txt?again")));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().count(QStringLiteral("] Balloon Download Terminated")) >= 2, 30000);
        QVERIFY(program.addUrl(base + QStringLiteral("missing.txt")));
        QVERIFY2(clickBalloon(QStringLiteral("Download Failed"), 1), qPrintable(program.log().right(1500)));
        QTest::qWait(1000);
        QCOMPARE(program.fakeOpened(), QStringList{finished});
        QVERIFY2(program.log().contains(QStringLiteral("missing.txt: ")), qPrintable(program.log()));
        QVERIFY(ProgramCopy::stop(running));
    }
};

QTEST_MAIN(TestStartupNotices)
#include "tst_startupnotices.moc"
