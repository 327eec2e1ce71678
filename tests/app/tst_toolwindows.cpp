// The built program on a private X server, driven with the keyboard as a
// user would: the resume tool of the File menu fetches what a partial file
// lacks, the statistics window counts a download, and F1 brings the
// assistant character on screen.
#include "common/pluginfixtures.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr qint32 CmdAddUrl = 16;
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
        QFile file(root.filePath(QStringLiteral("big.bin")));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        started = server.start(QStringLiteral("http_server.py"), {root.path()});
    }
    QString url(const QString &name) const
    {
        return server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/") + name;
    }
    // The Range headers of the server's requests for path, in order.
    QStringList rangesAsked(const QString &path) const
    {
        QStringList ranges;
        for (const QJsonObject &entry : server.serverLog()) {
            if (entry.value(QStringLiteral("path")).toString() == path)
                ranges.append(entry.value(QStringLiteral("range")).toString());
        }
        return ranges;
    }

    QTemporaryDir root;
    TestServer server;
    QByteArray Big;
    bool started = false;
};

// The real program with a program folder of its own on the test's X server.
class Program
{
public:
    explicit Program(const QByteArray &display)
        : m_display(display)
    {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QDir().mkpath(downloads());
        // The assistant's scripts and the languages installed with the program.
        for (const QString &folder : {QStringLiteral("Mentorix"), QStringLiteral("Languages")}) {
            const QString from = QStringLiteral(SIVANO_BIN_DIR "/") + folder;
            QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString source = it.next();
                const QString target = home.filePath(folder + source.mid(from.size()));
                QDir().mkpath(QFileInfo(target).path());
                QFile::copy(source, target);
            }
        }
        installBuiltPlugin(home.path(), QStringLiteral("HttpProtocol.so"));
        QFile options(home.filePath(QStringLiteral("Options.xml")));
        if (options.open(QIODevice::WriteOnly))
            options.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                         "<MonitorPrompt>0</MonitorPrompt><TipOfTheDay>0</TipOfTheDay>"
                                         "<DropVisible>0</DropVisible><StartMinimized>0</StartMinimized>"
                                         "<DownloadDir>%1</DownloadDir></Options>\n")
                              .arg(downloads())
                              .toUtf8());
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
        ExchangeBlock block;
        if (block.open())
            block.unlink();
    }

    QString downloads() const { return home.filePath(QStringLiteral("dl")) + QLatin1Char('/'); }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(home.path());
        m_process.setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start();
        if (!m_process.waitForStarted(20000))
            return false;
        for (int i = 0; i < 600 && m_process.state() == QProcess::Running; ++i) {
            if (InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    // Ends the program as a log-out does; true when it ended cleanly.
    bool stop()
    {
        m_process.terminate();
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }

    // Hands an address over as the browser side does.
    static bool addUrl(const QString &url)
    {
        ExchangeBlock block;
        if (!block.open())
            return false;
        block.SetUrl(url);
        block.close();
        return InstanceClient::send(QStringLiteral("Sivano"), CmdAddUrl, 0, nullptr, 20000);
    }

    QString log() const
    {
        QFile f(home.filePath(QStringLiteral("sivano.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir home;
    QTemporaryDir runtime;
    QTemporaryDir config;

private:
    QByteArray m_display;
    QProcess m_process;
};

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

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestToolWindows : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<XvfbServer> m_server;

    // Waits for the window and gives it the focus.
    static WindowId focusWindow(XKeyboard &keyboard, const QString &title) { return keyboard.activate(title); }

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
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(partial);
        }
        QVERIFY(program.start());
        XKeyboard keyboard(m_server->display());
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
        QVERIFY(keyboard.type(site.url(QStringLiteral("big.bin"))));
        QVERIFY(keyboard.chord({XKeyboard::ShiftKey}, KeyTab));
        QVERIFY(keyboard.tap(' '));
        const WindowId fileBox = focusWindow(keyboard, QStringLiteral("Open"));
        QVERIFY2(fileBox, qPrintable(keyboard.titles()));
        QVERIFY(keyboard.type(file));
        QVERIFY(keyboard.acceptFileBox(fileBox));

        // The scan marks what is missing in red on the block map and only
        // then lets OK take the download (while it runs, Alt+O would type
        // into the address).
        const WindowId resume = focusWindow(keyboard, QStringLiteral("Resume Download"));
        QVERIFY(resume);
        QVERIFY2(XKeyboard::waitUntil([&] { return redPixels(keyboard.picture(resume)) > 20; }),
                 qPrintable(keyboard.titles()));
        QVERIFY(keyboard.chord({XKeyboard::AltKey}, 'O'));
        QVERIFY(keyboard.waitForHidden(resume));

        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ")
                                                         + site.url(QStringLiteral("big.bin"))),
                                  qPrintable(keyboard.titles() + program.log()), 60000);
        QVERIFY(!keyboard.find(QStringLiteral("Resume Download")));
        QVERIFY(readFile(file) == site.Big);
        // Only the stretches the file lacked came over the network.
        const QStringList ranges = site.rangesAsked(QStringLiteral("/files/big.bin"));
        QVERIFY2(!ranges.isEmpty() && !ranges.contains(QString()) && !ranges.contains(QStringLiteral("bytes=0-")),
                 qPrintable(ranges.join(QLatin1Char(','))));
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
        QVERIFY(Program::addUrl(url));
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
