// The built program on a private X server, driven from the keyboard: the
// main window's commands act on the download a browser handed over.
#include "common/programcopy.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int KeyDelete = 0x2E;
constexpr int KeyInsert = 0x2D;
constexpr int KeyReturn = 0x0D;
constexpr int KeyEscape = 0x1B;

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A private X server, a local web site and a copy of the program with the
// HTTP plug-in that deletes without asking.
struct Desk
{
    XvfbServer xvfb;
    QTemporaryDir site;
    TestServer server;
    std::unique_ptr<ProgramCopy> program;

    // False when a part did not come up (see xvfb.installed() first).
    bool setUp()
    {
        if (xvfb.display().isEmpty() || !site.isValid() || !server.start(QStringLiteral("http_server.py"), {site.path()}))
            return false;
        program = std::make_unique<ProgramCopy>(xvfb.display());
        return program->installPlugin(QStringLiteral("HttpProtocol.so"))
               && program->writeOptions(QStringLiteral("<ConfDown>0</ConfDown>"));
    }
    QString url(const QString &name) const
    {
        return server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/") + name;
    }
    bool write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(site.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    QString savedList() const { return readFile(program->filePath(QStringLiteral("Downloads_Http.xml"))); }
};

} // namespace

class TestMainCommands : public QObject
{
    Q_OBJECT

private slots:
    // Select All and Pause stop the transfer, Start fetches it again, Delete
    // stops it for good, and Save All writes the settings at once.
    void keysDriveTheSelectedDownload()
    {
        XvfbServer xvfb;
        if (!xvfb.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!xvfb.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir site;
        QVERIFY(site.isValid());
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        // One byte a second: the download runs for as long as the test.
        const QString url = server.baseUrl(QStringLiteral("http")) + QStringLiteral("/hostile/trickle/1,600");
        ProgramCopy program(xvfb.display());
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        const QString optionsFile = program.filePath(QStringLiteral("Options.xml"));
        QVERIFY(program.writeOptions(QStringLiteral("<ConfDown>0</ConfDown>")));
        QProcess *running = program.start();
        QVERIFY(running);

        // The browser side hands a link over through its "download with"
        // entry (the address has no file extension a click would be taken
        // for); it shows in the HTTP list.
        qint32 taken = 0;
        QVERIFY(program.intercept(QStringLiteral("#\"%1\"").arg(url), &taken));
        QCOMPARE(taken, 1);
        // How many times the download was started: the protocol logs each
        // start.
        const auto started = [&] { return int(program.log().count(QStringLiteral("Start ") + url)); };
        QTRY_COMPARE_WITH_TIMEOUT(started(), 1, 30000);

        XKeyboard keyboard(xvfb.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        const auto ctrl = [&keyboard](int key) { QVERIFY(keyboard.chord({XKeyboard::ControlKey}, key)); };

        // With Select All, Start leaves the running download alone; after
        // Pause it starts it again.
        ctrl('A');
        ctrl('D');
        QTest::qWait(1000);
        QCOMPARE(started(), 1);
        ctrl('P');
        QTest::qWait(1000);
        QCOMPARE(started(), 1);
        ctrl('D');
        QTRY_COMPARE_WITH_TIMEOUT(started(), 2, 30000);

        // Delete (ConfDown is off: nothing is asked), then Save All.
        ctrl(KeyDelete);
        // The settings file is still the one the program found; Save All
        // rewrites it at once.
        QVERIFY(!readFile(optionsFile).contains(QLatin1String("<SelectedPage>")));
        ctrl('S');
        QTRY_VERIFY2_WITH_TIMEOUT(readFile(optionsFile).contains(QLatin1String("<SelectedPage>")),
                                  qPrintable(readFile(optionsFile) + program.log()), 30000);

        QVERIFY(ProgramCopy::stop(running));
        // The deleted download is gone: it is not fetched on the next run.
        const QString kept = readFile(program.filePath(QStringLiteral("Downloads_Http.xml")));
        QVERIFY2(!kept.contains(url), qPrintable(kept));
        QCOMPARE(started(), 2);
    }

    // Delete takes downloads off the list for good, finished and failed
    // alike, leaves the finished file where it is, and frees the name of
    // the failed one for the next download of that file.
    void deletedDownloadsLeaveTheList()
    {
        Desk desk;
        if (!desk.xvfb.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY(desk.setUp());
        ProgramCopy &program = *desk.program;
        QVERIFY(desk.write(QStringLiteral("done.bin"), QByteArray(4000, 'd')));
        const QString done = desk.url(QStringLiteral("done.bin"));
        // Not there yet: the first try fails.
        const QString later = desk.url(QStringLiteral("later.bin"));
        const auto savedList = [&desk] { return desk.savedList(); };
        QProcess *running = program.start();
        QVERIFY(running);
        QVERIFY(program.addUrl(done));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + done), 30000);
        QVERIFY(program.addUrl(later));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("Failed (the server answered 404): ") + later), 30000);

        XKeyboard keyboard(desk.xvfb.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'A'));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, KeyDelete));
        // Save All writes the plug-in's list at once: both are gone.
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'S'));
        QTRY_VERIFY2_WITH_TIMEOUT(!savedList().contains(done) && !savedList().contains(later), qPrintable(savedList()), 30000);
        QCOMPARE(readFile(program.downloads() + QStringLiteral("done.bin")), QString(4000, QLatin1Char('d')));

        // The file is there now; fetched again, it takes its own name.
        QVERIFY(desk.write(QStringLiteral("later.bin"), QByteArray(3000, 'l')));
        QVERIFY(program.addUrl(later));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + later), 30000);
        QCOMPARE(readFile(program.downloads() + QStringLiteral("later.bin")), QString(3000, QLatin1Char('l')));
        QCOMPARE(QDir(program.downloads()).entryList(QDir::Files),
                 QStringList({QStringLiteral("done.bin"), QStringLiteral("later.bin")}));
        QVERIFY(ProgramCopy::stop(running));

        // After a restart only the new download is back.
        running = program.start();
        QVERIFY(running);
        QVERIFY(ProgramCopy::stop(running));
        const QString kept = savedList();
        QVERIFY2(!kept.contains(done), qPrintable(kept));
        QCOMPARE(kept.count(later), 1);
    }

    // A deleted download is gone from the saved list at once, so a program
    // killed before its next save does not bring it back.
    void deletedDownloadStaysDeletedAfterAKill()
    {
        Desk desk;
        if (!desk.xvfb.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY(desk.setUp());
        ProgramCopy &program = *desk.program;
        QVERIFY(desk.write(QStringLiteral("kept.bin"), QByteArray(2000, 'k')));
        const QString url = desk.url(QStringLiteral("kept.bin"));
        const auto savedList = [&desk] { return desk.savedList(); };
        QProcess *running = program.start();
        QVERIFY(running);
        QVERIFY(program.addUrl(url));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 30000);

        XKeyboard keyboard(desk.xvfb.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        // Saved first, so the list on disk holds it before the delete.
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'S'));
        QTRY_VERIFY_WITH_TIMEOUT(savedList().contains(url), 30000);
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'A'));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, KeyDelete));
        QTRY_VERIFY2_WITH_TIMEOUT(!savedList().contains(url), qPrintable(savedList()), 30000);
        ProgramCopy::kill(running);

        running = program.start();
        QVERIFY(running);
        QVERIFY(ProgramCopy::stop(running));
        QVERIFY2(!savedList().contains(url), qPrintable(savedList()));
        QCOMPARE(readFile(program.downloads() + QStringLiteral("kept.bin")), QString(2000, QLatin1Char('k')));
    }

    // View > Properties opens the selected download's properties: a new file
    // name typed and taken with Enter, which the next try uses; Escape
    // leaves it as it was.
    void propertiesWindowChangesTheFile()
    {
        Desk desk;
        if (!desk.xvfb.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY(desk.setUp());
        ProgramCopy &program = *desk.program;
        // Not there yet: the first try fails.
        const QString url = desk.url(QStringLiteral("later.bin"));
        const auto savedList = [&desk] { return desk.savedList(); };
        QProcess *running = program.start();
        QVERIFY(running);
        QVERIFY(program.addUrl(url));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("Failed (the server answered 404): ") + url), 30000);

        XKeyboard keyboard(desk.xvfb.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'A'));
        const QString title = QStringLiteral("Download Properties");
        // Escape closes the window and keeps the name.
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'V'));
        QVERIFY(keyboard.tap('P'));
        QVERIFY2(keyboard.activate(title), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.type(QStringLiteral("never.bin")));
        QVERIFY(keyboard.tap(KeyEscape));
        QVERIFY(keyboard.waitForNoWindow(title));
        // The file field has the focus, its text selected: typing replaces it.
        const QString renamed = program.downloads() + QStringLiteral("renamed.bin");
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'V'));
        QVERIFY(keyboard.tap('P'));
        QVERIFY2(keyboard.activate(title), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.type(renamed));
        QVERIFY(keyboard.tap(KeyReturn));
        QVERIFY(keyboard.waitForNoWindow(title));
        QTRY_VERIFY2_WITH_TIMEOUT(savedList().contains(renamed), qPrintable(savedList()), 30000);
        QVERIFY(!savedList().contains(QStringLiteral("never.bin")));

        // Fetched again once the file is there: under the new name.
        QVERIFY(desk.write(QStringLiteral("later.bin"), QByteArray(3000, 'l')));
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'A'));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'D'));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 30000);
        QCOMPARE(readFile(renamed), QString(3000, QLatin1Char('l')));
        QVERIFY(!QFile::exists(program.downloads() + QStringLiteral("later.bin")));
        QVERIFY(ProgramCopy::stop(running));
    }

    // Quick Download of typed text that is no address: the program says
    // why nothing was added instead of closing the box without a word.
    void quickDownloadSaysWhyTextIsRefused()
    {
        XvfbServer xvfb;
        if (!xvfb.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!xvfb.display().isEmpty(), "Xvfb did not start");
        ProgramCopy program(xvfb.display());
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        QVERIFY(program.writeOptions(QStringLiteral("<ConfDown>0</ConfDown>")));
        QProcess *running = program.start();
        QVERIFY(running);

        XKeyboard keyboard(xvfb.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        const auto shownWindows = [&keyboard] { return keyboard.titles().split(QLatin1Char('|')).size(); };
        const int before = shownWindows();
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, KeyInsert));
        QVERIFY2(keyboard.activate(QStringLiteral("Quick Download")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.type(QStringLiteral("some words")));
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("No protocol plug-in can download some words")), 30000);
        QVERIFY(keyboard.waitForNoWindow(QStringLiteral("Quick Download")));
        // The message is on screen until the user closes it.
        QTRY_COMPARE_WITH_TIMEOUT(shownWindows(), before + 1, 10000);
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_COMPARE_WITH_TIMEOUT(shownWindows(), before, 10000);
        QVERIFY(ProgramCopy::stop(running));
    }
};

QTEST_GUILESS_MAIN(TestMainCommands)
#include "tst_maincommands.moc"
