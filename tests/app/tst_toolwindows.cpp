// The built program on a private X server, driven with the keyboard as a
// user would: the resume tool of the File menu fetches what a partial file
// lacks, the statistics window counts a download, and F1 brings the
// assistant character on screen.
#include "common/programcopy.h"
#include "common/testfiles.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int KeyReturn = 0x0D;
constexpr int KeyTab = 0x09;
constexpr int KeyEscape = 0x1B;
constexpr int KeyF1 = 0x70;

// Files served over HTTP from a temporary folder.
struct Site
{
    Site()
    {
        QByteArray bytes(300 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(62);
        for (char &byte : bytes)
            byte = char(generator.bounded(1, 256));
        Big = bytes;
        write(QStringLiteral("big.bin"), Big);
        started = server.start(QStringLiteral("http_server.py"), {root.path()});
    }
    QString url(const QString &name) const
    {
        return server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/") + name;
    }
    void write(const QString &name, const QByteArray &bytes) const { writeFile(root.filePath(name), bytes); }

    QTemporaryDir root;
    TestServer server;
    QByteArray Big;
    bool started = false;
};

// The real program on the test's X server, with the assistant's scripts and
// the languages installed with it.
class Program : public ProgramCopy
{
public:
    explicit Program(const QByteArray &display)
        : ProgramCopy(display)
    {
        copyFromBuild(QStringLiteral("Mentorix"));
        copyFromBuild(QStringLiteral("Languages"));
        installPlugin(QStringLiteral("HttpProtocol.so"));
        writeOptions();
    }
};

// Ranges (start, length) in file order with those that overlap or touch
// joined: the bytes they cover, however the requests cut them.
QList<QPair<qint64, qint64>> joined(QList<QPair<qint64, qint64>> ranges)
{
    std::sort(ranges.begin(), ranges.end());
    QList<QPair<qint64, qint64>> out;
    for (const auto &[start, length] : ranges) {
        if (!out.isEmpty() && start <= out.last().first + out.last().second)
            out.last().second = std::max(out.last().second, start + length - out.last().first);
        else
            out.append({start, length});
    }
    return out;
}

// How many pixels of a picture are plainly red.
int redPixels(const QImage &picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            count += qRed(pixel) > 150 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
        }
    }
    return count;
}

} // namespace

class TestToolWindows : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<XvfbServer> m_server;

    // Waits for the window and gives it the focus.
    static WindowId focusWindow(XKeyboard &keyboard, const QString &title) { return keyboard.activate(title); }

    // File > Resume Download, the address and the file typed in, and OK once
    // the block map shows the missing parts in red (while the file is
    // scanned, Alt+O would type into the address); the window has gone.
    static void resumeThroughTool(XKeyboard &keyboard, const Program &program, const QString &url, const QString &file)
    {
        QVERIFY2(focusWindow(keyboard, QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        // Alt+F opens the File menu; R goes to "Resume Download...", Enter runs it.
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'F'));
        QVERIFY(keyboard.tap('R'));
        QVERIFY(keyboard.tap(KeyReturn));
        QVERIFY2(focusWindow(keyboard, QStringLiteral("Resume Download")),
                 qPrintable(keyboard.titles() + program.log()));

        // The address (the box after the file box and its browse button),
        // then back to the browse button and the file's name.
        QVERIFY(keyboard.tap(KeyTab));
        QVERIFY(keyboard.tap(KeyTab));
        QVERIFY(keyboard.type(url));
        QVERIFY(keyboard.chord({XKeyboard::ShiftKey}, KeyTab));
        QVERIFY(keyboard.tap(' '));
        const WindowId fileBox = focusWindow(keyboard, QStringLiteral("Open"));
        QVERIFY2(fileBox, qPrintable(keyboard.titles()));
        QVERIFY(keyboard.type(file));
        QVERIFY(keyboard.acceptFileBox(fileBox));

        const WindowId resume = focusWindow(keyboard, QStringLiteral("Resume Download"));
        QVERIFY(resume);
        QVERIFY2(XKeyboard::waitUntil([&] { return redPixels(keyboard.picture(resume)) > 20; }),
                 qPrintable(keyboard.titles()));
        QVERIFY(keyboard.chord({XKeyboard::AltKey}, 'O'));
        QVERIFY(keyboard.waitForHidden(resume));
    }

private slots:
    void init()
    {
        m_server = std::make_unique<XvfbServer>();
        if (!m_server->installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!m_server->display().isEmpty(), "Xvfb did not start");
    }
    void cleanup() { m_server.reset(); }

    // A file whose download stopped with two stretches still unwritten (one
    // inside, one at its end) is picked in File > Resume Download with its
    // address: only the missing stretches are fetched, and the file ends
    // byte for byte as on the server.
    void resumeToolCompletesAPartialFile()
    {
        Site site;
        QVERIFY(site.started);
        Program program(m_server->display());
        QByteArray partial = site.Big;
        partial.replace(100000, 60000, QByteArray(60000, '\0'));
        partial.replace(partial.size() - 20000, 20000, QByteArray(20000, '\0'));
        const QString file = program.downloads() + QStringLiteral("big.bin");
        QVERIFY(writeFile(file, partial));
        QVERIFY(program.start());
        XKeyboard keyboard(m_server->display());
        const QString url = site.url(QStringLiteral("big.bin"));
        resumeThroughTool(keyboard, program, url, file);
        if (QTest::currentTestFailed())
            return;

        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url),
                                  qPrintable(keyboard.titles() + program.log()), 60000);
        QVERIFY(!keyboard.find(QStringLiteral("Resume Download")));
        QVERIFY(readFile(file) == site.Big);
        // Only the stretches the file lacked came over the network.
        const QList<QPair<qint64, qint64>> holes = {{100000, 60000}, {site.Big.size() - 20000, 20000}};
        QCOMPARE(joined(site.server.askedRanges(QStringLiteral("/files/big.bin"))), holes);
        QVERIFY(program.stop());
    }

    // The program's own download in three parts, paused part-way, is
    // finished through File > Resume Download. The tool takes the holes
    // from the download's saved map, so a run of zeros that arrived as data
    // is not fetched again; only the holes are asked for, the paused
    // download leaves the list for good, and the file is the server's.
    void resumeToolFinishesAPausedDownloadInParts()
    {
        Site site;
        QVERIFY(site.started);
        // Parts of several megabytes (a connection writes a megabyte at a
        // time), starting with a zero run longer than a scan passes as data.
        QByteArray whole = randomBytes(8 * 1024 * 1024, 78);
        constexpr qsizetype ZeroRun = 20 * 1024;
        whole.replace(0, ZeroRun, QByteArray(ZeroRun, '\0'));
        site.write(QStringLiteral("parts.bin"), whole);
        Program program(m_server->display());
        QVERIFY(program.writeOptions(QStringLiteral("<Plugins><DownHttp><ThreadsCount>3</ThreadsCount>"
                                                    "<MinSplitSize>100000</MinSplitSize></DownHttp></Plugins>")));
        // 4 KiB every 20 ms a connection: about fourteen seconds for the whole.
        const QString path = QStringLiteral("/slow/parts.bin");
        const QString url = site.server.baseUrl(QStringLiteral("http")) + path;
        const QString file = program.downloads() + QStringLiteral("parts.bin");
        // How many downloads of url the saved list holds.
        const auto listed = [&] {
            return QString::fromUtf8(readFile(program.filePath(QStringLiteral("Downloads_Http.xml"))))
                .count(QStringLiteral(" Url=\"%1\"").arg(url));
        };

        QProcess *running = program.start();
        QVERIFY(running);
        QVERIFY(program.addUrl(url));
        // Paused once the map the list keeps while it fills says the zero
        // run has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!program.savedParts(url).isEmpty() && program.savedParts(url).first().first >= ZeroRun,
                                 60000);
        XKeyboard keyboard(m_server->display());
        QVERIFY2(focusWindow(keyboard, QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'A'));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'P'));
        // Save All writes the list with the map of the paused download.
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, 'S'));
        QTRY_COMPARE_WITH_TIMEOUT(program.savedStatus(url), QStringLiteral("2"), 30000);
        const QList<QPair<qint64, qint64>> missing = program.savedParts(url);
        QVERIFY(!missing.isEmpty());
        QVERIFY(missing.first().first >= ZeroRun);
        const qsizetype before = site.server.serverLog().size();

        resumeThroughTool(keyboard, program, url, file);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url),
                                  qPrintable(keyboard.titles() + program.log()), 120000);
        const auto sha256 = [](const QByteArray &bytes) {
            return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        };
        QCOMPARE(sha256(readFile(file)), sha256(whole));
        // Exactly the holes of the map came over the network.
        QCOMPARE(joined(site.server.askedRanges(path, before)), joined(missing));
        QCOMPARE(QDir(program.downloads()).entryList(QDir::Files), QStringList(QStringLiteral("parts.bin")));
        QVERIFY(ProgramCopy::stop(running));
        QCOMPARE(listed(), 1);
        QCOMPARE(program.savedStatus(url), QStringLiteral("3"));

        // Started again, the finished download is the only one and asks for nothing.
        const qsizetype ended = site.server.serverLog().size();
        running = program.start();
        QVERIFY(running);
        QVERIFY(ProgramCopy::stop(running));
        QCOMPARE(listed(), 1);
        QCOMPARE(program.savedStatus(url), QStringLiteral("3"));
        QVERIFY(site.server.askedRanges(path, ended).isEmpty());
        QCOMPARE(sha256(readFile(file)), sha256(whole));
    }

    // With the settings in French the file box of the resume tool has the
    // title Qt's French texts give it, as its buttons do, not an English one.
    void resumeToolFileBoxInFrench()
    {
        Program program(m_server->display());
        QVERIFY(program.writeOptions(QStringLiteral("<Language>French</Language>")));
        QVERIFY(program.start());
        if (program.log().contains(QStringLiteral("No Qt texts in French")))
            QSKIP("Qt's French texts are not installed");
        XKeyboard keyboard(m_server->display());
        QVERIFY2(focusWindow(keyboard, QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        // Alt+F opens "Fichier"; P runs "Reprendre un téléchargement...".
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'F'));
        QVERIFY(keyboard.tap('P'));
        const WindowId resume = focusWindow(keyboard, QStringLiteral("Reprendre un téléchargement"));
        QVERIFY2(resume, qPrintable(keyboard.titles() + program.log()));
        // The browse button follows the file box.
        QVERIFY(keyboard.tap(KeyTab));
        QVERIFY(keyboard.tap(' '));
        const WindowId fileBox = focusWindow(keyboard, QStringLiteral("Ouvrir"));
        QVERIFY2(fileBox, qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(KeyEscape));
        QVERIFY(keyboard.waitForHidden(fileBox));
        QVERIFY(keyboard.activate(resume));
        QVERIFY(keyboard.tap(KeyEscape));
        QVERIFY(keyboard.waitForHidden(resume));
        QVERIFY(program.stop());
    }

    // Alt+S opens the statistics window, and again only brings it forward;
    // it shows what it read when it opened. Opened anew after a download it
    // shows the new totals. F1 in it brings the assistant.
    void statisticsWindowFollowsTheCounters()
    {
        Site site;
        QVERIFY(site.started);
        Program program(m_server->display());
        QVERIFY(program.start());
        XKeyboard keyboard(m_server->display());
        const WindowId main = focusWindow(keyboard, QStringLiteral("Sivano"));
        QVERIFY2(main, qPrintable(keyboard.titles()));
        const auto opened = [&] { return program.log().count(QStringLiteral("] Opened Form TfoStats\n")); };
        // Alt+S from the main window; the picture of the statistics window.
        // Brought forward, an open window takes the keyboard.
        const auto showStats = [&](int openedBefore, WindowId open = 0) -> WindowId {
            if (!keyboard.activate(main) || !keyboard.chord({XKeyboard::AltKey}, 'S'))
                return 0;
            XKeyboard::waitUntil([&] { return opened() != openedBefore || (open && keyboard.focused() == open); });
            return focusWindow(keyboard, QStringLiteral("Statistics"));
        };
        const auto closeStats = [&](WindowId window) {
            QVERIFY(keyboard.activate(window));
            const int closed = program.log().count(QStringLiteral("] Closed Form TfoStats\n"));
            keyboard.tap(KeyEscape);
            QTRY_COMPARE_WITH_TIMEOUT(program.log().count(QStringLiteral("] Closed Form TfoStats\n")), closed + 1, 10000);
            QVERIFY(keyboard.waitForNoWindow(QStringLiteral("Statistics")));
        };

        WindowId stats = showStats(0);
        QVERIFY2(stats, qPrintable(keyboard.titles() + program.log()));
        QCOMPARE(opened(), 1);
        const QImage first = keyboard.settledPicture(stats);
        QVERIFY(!first.isNull());
        // Closed and opened again with nothing counted meanwhile: the same picture.
        closeStats(stats);
        stats = showStats(1);
        QVERIFY(stats);
        QCOMPARE(opened(), 2);
        const QImage before = keyboard.settledPicture(stats);
        QVERIFY(before == first);

        const QString url = site.url(QStringLiteral("big.bin"));
        QVERIFY(program.addUrl(url));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 60000);
        QVERIFY(readFile(program.downloads() + QStringLiteral("big.bin")) == site.Big);

        // The open window comes forward as it was.
        QCOMPARE(showStats(2, stats), stats);
        QCOMPARE(opened(), 2);
        QVERIFY(keyboard.settledPicture(stats) == before);

        // Opened anew it reads the totals again.
        closeStats(stats);
        stats = showStats(2);
        QVERIFY(stats);
        QCOMPARE(opened(), 3);
        const QImage after = keyboard.settledPicture(stats);
        QVERIFY(!after.isNull());
        QVERIFY(after != before);

        // F1 plays the window's script: the character comes on screen.
        QVERIFY(!keyboard.find(QStringLiteral("Mentorix")));
        QVERIFY(keyboard.tap(KeyF1));
        QTRY_VERIFY2_WITH_TIMEOUT(keyboard.find(QStringLiteral("Mentorix")), qPrintable(keyboard.titles()), 10000);
        QVERIFY(program.stop());
    }

    // F1 in the main window brings the assistant with the main window's script.
    void helpKeyShowsTheAssistant()
    {
        Program program(m_server->display());
        QVERIFY(program.start());
        XKeyboard keyboard(m_server->display());
        QVERIFY2(focusWindow(keyboard, QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        QVERIFY(!keyboard.find(QStringLiteral("Mentorix")));
        QVERIFY(keyboard.tap(KeyF1));
        QTRY_VERIFY2_WITH_TIMEOUT(keyboard.find(QStringLiteral("Mentorix")), qPrintable(keyboard.titles()), 10000);
        QVERIFY(program.stop());
    }
};

QTEST_GUILESS_MAIN(TestToolWindows)
#include "tst_toolwindows.moc"
