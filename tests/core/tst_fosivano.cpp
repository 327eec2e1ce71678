/*
 * Tests TfoSivano, the program's side of the exchange with a browser add-on. Commands arrive over
 * an instance channel, and text travels through POSIX shared-memory blocks. ExchangeFixture builds
 * a controller with fixture plug-ins and recording window services, gives each fixture names
 * unique to this process and fixture, and sends each command from a client thread while the main
 * thread runs events, so the exchange can answer. Tests set fields of the exchange block or write
 * raw "map" blocks the way another program would, then check the answer, the recorded window
 * calls, the added addresses, the log and the block as a separate Python process reads it. Other
 * tests cover the map decoder's limits, blocks held by another user, and the "loaded" instance
 * lock.
 */
#include "common/controllerscope.h"
#include "common/fakesivanocore.h"
#include "common/pluginfixtures.h"
#include "contract/plugindownload.h"
#include "core/engine/history.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/fosivano.h"
#include "core/sucker.h"
#include "core/headlesswindows.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"
#include "platform/instancelock.h"
#include "platform/sharedblock.h"
#include "platform/userregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include "testpaths.h"

namespace {

// Records each window service the exchange asks for instead of showing anything. The tests compare
// the recorded lists with the calls they expect.
struct ExchangeWindows : HeadlessWindows
{
    // The main window's actions, and the dialogs, each in order.
    QStringList mainCalls;
    // Dialog requests, kept apart from mainCalls so tests can check main-window actions alone.
    QStringList calls;
    void restore() override { mainCalls << QStringLiteral("restore"); }
    void newJob() override { mainCalls << QStringLiteral("newjob"); }
    void showOptions(int) override { mainCalls << QStringLiteral("options"); }
    void updateFromOptions() override { mainCalls << QStringLiteral("update"); }
    void downloadWebsite(const QString &url) override { mainCalls << QStringLiteral("website ") + url; }
    void downloadFtp(const QString &url) override { mainCalls << QStringLiteral("ftp ") + url; }
    void selectViewForUrl(const QString &text) override { mainCalls << QStringLiteral("view ") + text; }
    bool openProject(const QString &fileName) override
    {
        mainCalls << QStringLiteral("project ") + fileName;
        return true;
    }
    void showAddFilter(const QString &url) override { calls << QStringLiteral("filter ") + url; }
    TAddPopupAnswer askAddPopup() override
    {
        calls << QStringLiteral("popup");
        return TAddPopupAnswer();
    }
};

// The system name of a test's shared block, as SharedBlock forms it.
QByteArray shmName(const QString &name)
{
    // For example, the name "SIVANO_MAP_TEST42_1_" under effective user 1000 gives
    // "/SIVANO_MAP_TEST42_1_1000".
    return '/' + name.toUtf8() + QByteArray::number(qulonglong(::geteuid()));
}

// Writes a shared block under its system name the way another program
// would, with any mode; foreign gives it to "nobody" when the tests run as
// root, as near to another user's block as one user can come.
bool writeRawBlock(const QByteArray &system, const QByteArray &bytes, mode_t mode = 0600, bool foreign = false)
{
    ::shm_unlink(system.constData());
    // Any old block is unlinked first, and O_EXCL then makes creation fail rather than reuse a
    // block someone else made in between.
    const int fd = ::shm_open(system.constData(), O_RDWR | O_CREAT | O_EXCL, mode);
    if (fd < 0)
        return false;
    // fchmod sets the mode exactly, since the mode given to shm_open is reduced by the umask;
    // ftruncate gives the block its size.
    bool ok = ::fchmod(fd, mode) == 0 && ::ftruncate(fd, bytes.size()) == 0;
    // Only root can give the block away; for any other user the block stays the test user's own.
    if (ok && foreign && ::geteuid() == 0)
        ok = ::fchown(fd, 65534, 65534) == 0;
    // An empty block is left at size zero and not mapped, since mmap refuses a zero length.
    if (ok && !bytes.isEmpty()) {
        void *p = ::mmap(nullptr, size_t(bytes.size()), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ok = p != MAP_FAILED;
        if (ok) {
            std::memcpy(p, bytes.constData(), size_t(bytes.size()));
            ::munmap(p, size_t(bytes.size()));
        }
    }
    ::close(fd);
    return ok;
}

bool writeBlock(const QString &name, const QByteArray &bytes, mode_t mode = 0600, bool foreign = false)
{
    return writeRawBlock(shmName(name), bytes, mode, foreign);
}

// A raw zlib stream of data.
QByteArray deflated(const QByteArray &data)
{
    // qCompress puts a 4-byte big-endian uncompressed length before the zlib stream; mid(4) drops
    // it.
    return qCompress(data).mid(4);
}

// A "SIVANO_MAP" view: a little-endian length and the zlib data.
QByteArray mapBytes(qint32 length, const QByteArray &zlibData)
{
    QByteArray bytes(4, '\0');
    // For example, a length of 5 gives the bytes 05 00 00 00, followed by the zlib data.
    qToLittleEndian<qint32>(length, bytes.data());
    return bytes + zlibData;
}

QByteArray mapText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The length is the UTF-8 byte count, not the QString length: "é" counts 2.
    return mapBytes(qint32(utf8.size()), deflated(utf8));
}

// The running program's side: a controller with the fake protocol plug-in
// and the tool plug-in, the exchange object under names of this run, and a
// client that talks to it over the channel from another thread.
struct ExchangeFixture
{
    ExchangeFixture()
    {
        // Each fixture gets its own runtime directory, which is removed when the fixture goes.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        // A tag such as "_TEST4242_3_" keeps names apart between concurrent runs, by pid, and
        // between fixtures in one run, by serial.
        const QString tag = QStringLiteral("_TEST%1_%2_").arg(::getpid()).arg(++serial);
        names.Channel = QStringLiteral("Sivano") + tag;
        names.Exchange = QStringLiteral("SIVANO_XCHANGE") + tag;
        names.Map = QStringLiteral("SIVANO_MAP") + tag;
        names.Loaded = QStringLiteral("SIVANO_LOADED") + tag;
        installFixturePlugin(scope.Folder.path(), QStringLiteral("fakeprotocol"));
        installFixturePlugin(scope.Folder.path(), QStringLiteral("fixture_tool"));
        // Plug-ins are loaded only after both fixtures are installed in the scope's folder, and
        // with the fake core as their host.
        scope->Plugins = std::make_unique<TPlugins>(&core);
        auto w = std::make_unique<ExchangeWindows>();
        windows = w.get();
        // The scope takes ownership; the raw windows pointer stays valid as long as the scope
        // lives.
        scope->SetWindowServices(std::move(w));
        scope->Options->SetBool(optMonitorPrompt, false);
        scope->Options->SetBool(optMonitorCtrl, false);
        scope->Options->SetBool(optDownAutoStart, false);
        scope->Options->SetStr(optDownloadDir, scope.Folder.path() + QLatin1Char('/'));
        // The URL of each added download is recorded in order. A null download adds nothing to the
        // list.
        scope->OnDownloadAdd = [this](TSucker *, TPluginDownload *d) {
            if (d)
                added << d->Url;
        };
        // The exchange is created last, once the controller, windows and options are in place,
        // because startup handling can add downloads and call the windows.
        exchange = std::make_unique<TfoSivano>(names);
    }
    ~ExchangeFixture()
    {
        // The exchange block may live under a suffixed name, so the exchange unlinks its own. The
        // plain names are unlinked as well, since tests write them directly.
        if (exchange)
            exchange->Block.unlink();
        exchange.reset();
        ::shm_unlink(shmName(names.Exchange).constData());
        ::shm_unlink(shmName(names.Map).constData());
    }

    // Sends one command as the browser side would and returns the answer;
    // -1000 when no answer came.
    qint32 send(qint32 command, qint32 argument = 0)
    {
        std::atomic<bool> done{false};
        qint32 answer = 0;
        bool answered = false;
        // The client blocks in InstanceClient::send on its own thread while the main thread keeps
        // running events below. The exchange answers on the main thread's event loop, so a
        // blocking send there could not be answered.
        std::thread client([&] {
            answered = InstanceClient::send(names.Channel, command, argument, &answer);
            // done is atomic and set after answered and answer are written. join then orders those
            // writes before they are read below.
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        client.join();
        return answered ? answer : -1000;
    }

    // The exchange block as a second process reads it: one line per field.
    QStringList readBlockElsewhere() const
    {
        // Each text field is read as a length byte followed by that many UTF-8 bytes at a fixed
        // offset. The last line is the little-endian int at bytes 4100 to 4103, and the first line
        // is the block's total size.
        static const char script[] = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
def text(offset):
    return data[offset + 1:offset + 1 + data[offset]].decode('utf-8')
lines = [str(len(data)), text(0), str(data[256]), text(257), text(513)]
lines += [text(769 + 256 * i) for i in range(10)]
lines += [text(3329), text(3585), text(3841), str(struct.unpack('<i', data[4100:4104])[0])]
print('\n'.join(lines))
)";
        QProcess python;
        python.start(QStringLiteral(SIVANO_SYSTEM_PYTHON),
                     {QStringLiteral("-c"), QString::fromLatin1(script),
                      QStringLiteral("/dev/shm") + QString::fromUtf8(shmName(names.Exchange))});
        // On failure the single line holds Python's error output, so a failed comparison shows
        // why.
        if (!python.waitForFinished(20000) || python.exitCode() != 0)
            return {QString::fromUtf8(python.readAllStandardError())};
        // print ends with a newline, so the split leaves an empty last element; the expected lists
        // end in "".
        return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    }

    // Shared by all fixtures in the process, so each fixture's tag is new.
    static inline int serial = 0;
    QTemporaryDir runtime;
    // The plug-ins talk to the host until the controller is gone.
    FakeSivanoCore core;
    ControllerScope scope;
    ExchangeNames names;
    ExchangeWindows *windows = nullptr;
    std::unique_ptr<TfoSivano> exchange;
    QStringList added;
};

} // namespace

class TestSivanoExchange : public QObject
{
    Q_OBJECT

private slots:
    void windowCommands()
    {
        ExchangeFixture f;
        QVERIFY(f.exchange->Create(true));
        // Every command, including 1000 and -1, gets an answer of 0. Only three main-window
        // actions and two dialogs are recorded for the nine commands.
        for (qint32 command : {0, 1, 2, 3, 13, 14, 21, 1000, -1})
            QCOMPARE(f.send(command), 0);
        QCOMPARE(f.windows->mainCalls, (QStringList{"restore", "newjob", "options"}));
        // The filter dialog receives an empty address because no URL was set in the fresh block.
        QCOMPARE(f.windows->calls, (QStringList{"filter ", "popup"}));
    }

    void speedCommands()
    {
        ExchangeFixture f;
        QVERIFY(f.exchange->Create(true));
        QCOMPARE(f.send(4), 0);
        for (qint32 command = 5; command <= 8; ++command)
            QCOMPARE(f.send(command), 0);
        // Sending 9 and 12 with argument 1 changes what the queries 5 and 8 answer: both go from 0
        // to 1.
        QCOMPARE(f.send(9, 1), 0);
        QCOMPARE(f.send(12, 1), 0);
        QCOMPARE(f.send(5), 1);
        QCOMPARE(f.send(6), 0);
        QCOMPARE(f.send(7), 0);
        QCOMPARE(f.send(8), 1);
        // The change is stored in the controller's options, not only reported in the answers.
        QVERIFY(f.scope->Options->GetSectionBool(QStringLiteral("DownMisc"), QStringLiteral("LimitSpeed"), false));
        // Argument 2 turns query 5 back to 0.
        QCOMPARE(f.send(9, 2), 0);
        QCOMPARE(f.send(5), 0);
        // Three updates of the main window over the whole sequence.
        QCOMPARE(f.windows->mainCalls, (QStringList{"update", "update", "update"}));
    }

    // Command 15 and the folders every command rewrites, as another
    // process sees the block.
    void historyAndLayoutSeenElsewhere()
    {
        ExchangeFixture f;
        QVERIFY(f.exchange->Create(true));
        // The intercept text and the pending command are set beforehand, so the expected lines can
        // show they survive command 15 as "left" and "-7".
        f.exchange->Block.SetInterceptText(QStringLiteral("left"));
        f.exchange->Block.SetPendingCommand(-7);
        for (int i = 0; i < 10; ++i)
            f.exchange->Block.SetHistory(i, QStringLiteral("stale"));
        for (const char *name : {"one.zip", "two.zip", "three.zip"}) {
            TSHistoryItem *item = f.scope->History->Add();
            item->Filename = f.scope.Folder.filePath(QString::fromLatin1(name));
        }
        f.scope->Options->SetStr(optLanguage, QStringLiteral("Deutsch"));
        QCOMPARE(f.send(15), 0);

        const QString folder = QDir(f.scope.Folder.path()).absolutePath() + QLatin1Char('/');
        const QStringList expected{
            "4104", "Sivano", "0", "", "", "three.zip", "two.zip", "one.zip", "", "", "", "", "", "", "",
            folder, folder + "Languages/Deutsch_", "left", "-7", ""};
        QCOMPARE(f.readBlockElsewhere(), expected);
    }

    void addUrlCommand()
    {
        ExchangeFixture f;
        QVERIFY(f.exchange->Create(true));
        f.exchange->Block.SetUrl(QStringLiteral("fake://h/page.html"));
        // The answer says whether the address was taken.
        QCOMPARE(f.send(16), 1);
        QCOMPARE(f.added, QStringList{QStringLiteral("fake://h/page.html")});
        // A taken address is cleared from the block, so the same command cannot add it twice.
        QCOMPARE(f.exchange->Block.Url(), QString());
        f.exchange->Block.SetUrl(QStringLiteral("unserved://h/page.html"));
        QCOMPARE(f.send(16), 0);
        QCOMPARE(f.added, QStringList{QStringLiteral("fake://h/page.html")});
    }

    void newJobCommand_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("call");
        QTest::newRow("web") << "HTTP://h/" << "website HTTP://h/";
        QTest::newRow("secure web") << "https://h/" << "website https://h/";
        QTest::newRow("ftp") << "ftp://h/pub/" << "ftp ftp://h/pub/";
        // Other schemes and an empty address still answer 0 but make no call.
        QTest::newRow("other") << "fake://h/" << "";
        QTest::newRow("empty") << "" << "";
    }

    void newJobCommand()
    {
        QFETCH(QString, url);
        QFETCH(QString, call);
        ExchangeFixture f;
        QVERIFY(f.exchange->Create(true));
        f.exchange->Block.SetUrl(url);
        QCOMPARE(f.send(17), 0);
        QCOMPARE(f.windows->mainCalls.join(QLatin1Char('|')), call);
    }

    void openFileCommand()
    {
        ExchangeFixture f;
        QVERIFY(f.exchange->Create(true));
        const QString project = f.scope.Folder.filePath(QStringLiteral("job.SPF"));
        const QString other = f.scope.Folder.filePath(QStringLiteral("list.txt"));
        for (const QString &name : {project, other}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The answer says whether the file was opened.
        f.exchange->Block.SetFilePath(project);
        // The upper-case ".SPF" extension still opens the file as a project, and the answer is 1.
        QCOMPARE(f.send(18), 1);
        QCOMPARE(f.windows->mainCalls, QStringList{QStringLiteral("project ") + project});
        // The file path is cleared from the block once the file has been handled.
        QVERIFY(f.exchange->Block.FilePath().isEmpty());

        // No plug-in takes it: the user is told, once.
        f.exchange->Block.SetFilePath(other);
        QCOMPARE(f.send(18), 0);
        // A file that is not a project goes to the tool plug-in's OpenUrl, seen in the fake core's
        // log.
        QVERIFY(f.core.log.contains(QStringLiteral("tool:OpenUrl ") + other));
        QCOMPARE(f.windows->Calls.filter(QStringLiteral("showMessage")).size(), 1);
        QVERIFY(f.windows->Calls.filter(QStringLiteral("showMessage")).first().contains(other));

        // Only a whole path of an existing file is opened.
        for (const QString &name : {QStringLiteral("job.SPF"), f.scope.Folder.filePath(QStringLiteral("gone.spf"))}) {
            f.exchange->Block.SetFilePath(name);
            QCOMPARE(f.send(18), 0);
            QVERIFY(f.scope.log().contains(QStringLiteral("Refused file to open: ") + name));
        }
        // Only the first project ever reached the main window.
        QCOMPARE(f.windows->mainCalls.size(), 1);
    }

    void interceptCommand()
    {
        ExchangeFixture f;
        QVERIFY(f.exchange->Create(true));
        f.exchange->Block.SetInterceptText(QStringLiteral("fake://h/a.zip"));
        // Answer 1: the text is added as a download and the view follows it.
        QCOMPARE(f.send(20), 1);
        QCOMPARE(f.added, QStringList{QStringLiteral("fake://h/a.zip")});
        QCOMPARE(f.windows->mainCalls, QStringList{QStringLiteral("view fake://h/a.zip")});
        QCOMPARE(f.exchange->Block.InterceptText(), QString());
        // Handed over again at once: blocked, no view change.
        f.exchange->Block.SetInterceptText(QStringLiteral("fake://h/a.zip"));
        // The same text again at once answers 2 and is neither shown nor added again.
        QCOMPARE(f.send(20), 2);
        QCOMPARE(f.windows->mainCalls.size(), 1);
    }

    void readMapCommand()
    {
        ExchangeFixture f;
        QVERIFY(f.exchange->Create(true));
        // With no map block, the answer is 0.
        QCOMPARE(f.send(19), 0); // no block

        // Spaces and a trailing newline around the address are trimmed before it is added.
        QVERIFY(writeBlock(f.names.Map, mapText(QStringLiteral("  fake://h/a.zip \n"))));
        QCOMPARE(f.send(19), 1);
        QCOMPARE(f.added, QStringList{QStringLiteral("fake://h/a.zip")});
        QCOMPARE(f.windows->mainCalls, QStringList{QStringLiteral("view fake://h/a.zip")});

        const QString project = f.scope.Folder.filePath(QStringLiteral("from map.spf"));
        QFile file(project);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(writeBlock(f.names.Map, mapText(project)));
        // A project path in the map opens the project, and the answer is 0.
        QCOMPARE(f.send(19), 0);
        QCOMPARE(f.windows->mainCalls.last(), QStringLiteral("project ") + project);
    }

    void inflateMap_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");

        const QByteArray hello = deflated("hello");
        QTest::newRow("text") << mapText(QStringLiteral("fake://h/\u00e9.zip")) << QStringLiteral("fake://h/\u00e9.zip");
        QTest::newRow("empty") << mapText(QString()) << QString();
        // Two bytes cannot hold the 4-byte length.
        QTest::newRow("no length") << QByteArray("\x05\x00", 2) << "!";
        QTest::newRow("negative length") << mapBytes(-5, hello) << "!";
        QTest::newRow("huge length") << mapBytes(std::numeric_limits<qint32>::max(), hello) << "!";
        QTest::newRow("just over the cap") << mapBytes(TfoSivano::MapTextLimit + 1, hello) << "!";
        // The declared length must equal the inflated size exactly: "hello" is 5 bytes, so 6 and 4
        // both fail.
        QTest::newRow("declared longer") << mapBytes(6, hello) << "!";
        QTest::newRow("declared shorter") << mapBytes(4, hello) << "!";
        // Dropping the last 6 bytes cuts the stream short, so it never ends.
        QTest::newRow("truncated") << mapBytes(5, hello.left(hello.size() - 6)) << "!";
        QTest::newRow("not zlib") << mapBytes(5, QByteArray("hello world, plain")) << "!";
        // A few kilobytes that would inflate to 256 MB.
        QTest::newRow("bomb") << mapBytes(100, deflated(QByteArray(256 * 1024 * 1024, 'a'))) << "!";
    }

    void inflateMap()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QString result;
        QString error;
        // "!" in the text column marks a row that must fail.
        const bool ok = TfoSivano::InflateMap(bytes.constData(), bytes.size(), &result, &error);
        if (text == QLatin1String("!")) {
            QVERIFY(!ok);
            QVERIFY(!error.isEmpty());
            // A failed decode leaves the result empty and gives a reason.
            QVERIFY(result.isEmpty());
        } else {
            QVERIFY2(ok, qPrintable(error));
            QCOMPARE(result, text);
        }
    }

    // Broken or foreign blocks of another program answer 0 and change
    // nothing.
    void hostileMapBlocks()
    {
        ExchangeFixture f;
        QVERIFY(f.exchange->Create(true));
        // A declared length of 2000000000 is refused, and nothing is added.
        QVERIFY(writeBlock(f.names.Map, mapBytes(2000000000, deflated("fake://h/a.zip"))));
        QCOMPARE(f.send(19), 0);
        QVERIFY(writeBlock(f.names.Map, QByteArray("\x01", 1)));
        QCOMPARE(f.send(19), 0);
        // Larger than the view: only the view is read, and what follows
        // the stream does not matter.
        QByteArray big = mapText(QStringLiteral("fake://h/b.zip"));
        // The trailing bytes lie past the view of MapViewSize bytes, and past the end of the
        // stream.
        big.append(QByteArray(2 * int(TfoSivano::MapViewSize), 'x'));
        QVERIFY(writeBlock(f.names.Map, big));
        QCOMPARE(f.send(19), 1);
        // Open to others: refused, however good the text.
        QVERIFY(writeBlock(f.names.Map, mapText(QStringLiteral("fake://h/c.zip")), 0644));
        QCOMPARE(f.send(19), 0);
        QVERIFY(f.scope.log().contains(QStringLiteral("not private")));
        // Of the three decodable texts, only b.zip was taken.
        QCOMPARE(f.added, QStringList{QStringLiteral("fake://h/b.zip")});
        QVERIFY(f.scope.log().contains(QStringLiteral("Browser text refused: ")));
    }

    // Another user took the plain names first: the program works under
    // names of its own, says so in the log, and the browser side's reader
    // finds them.
    void namesHeldByAnotherUser()
    {
        ExchangeFixture f;
        // Blocks under both plain names exist first; when the tests run as root they belong to
        // "nobody".
        QVERIFY(writeBlock(f.names.Exchange, QByteArray(int(ExchangeBlock::Size), '\0'), 0660, true));
        QVERIFY(writeBlock(f.names.Map, mapText(QStringLiteral("fake://h/theirs.zip")), 0644, true));
        QVERIFY(f.exchange->Create(true));
        const QByteArray used = f.exchange->Block.systemName();
        // The program falls back to its own block, whose system name is the plain name plus '-'
        // and a suffix.
        QVERIFY(used.startsWith(shmName(f.names.Exchange) + '-'));
        // The reason logged depends on the test user: as root the block belongs to another user,
        // and otherwise it is open to others.
        QVERIFY2(f.scope.log().contains(QStringLiteral("Exchange block: shared block %1 ").arg(QString::fromUtf8(shmName(f.names.Exchange)))
                                        + (::geteuid() == 0 ? "belongs to another user" : "is open to other users")
                                        + QStringLiteral("; using ") + QString::fromUtf8(used)),
                 qPrintable(f.scope.log()));
        QVERIFY(f.scope.log().contains(QStringLiteral("Browser text block: shared block %1").arg(QString::fromUtf8(shmName(f.names.Map)))));

        // The browser side hands an address over through the block it finds.
        {
            ExchangeBlock browser(f.names.Exchange);
            QVERIFY2(browser.open(), qPrintable(browser.errorString()));
            // Opening by the plain name finds the program's suffixed block.
            QCOMPARE(browser.systemName(), used);
            QCOMPARE(browser.Name(), QStringLiteral("Sivano"));
            browser.SetUrl(QStringLiteral("fake://h/handed.zip"));
        }
        // The address the browser side set through that block is taken.
        QCOMPARE(f.send(16), 1);

        // The other user's text is not read; one under the published name is.
        QCOMPARE(f.send(19), 0);
        QFile published(SharedBlock::publishedFile(f.names.Map));
        QVERIFY(published.open(QIODevice::ReadOnly));
        // The published file holds the system name of the map block to use, plus whitespace, which
        // trimmed() removes.
        const QByteArray mapName = published.readAll().trimmed();
        QVERIFY(mapName.startsWith(shmName(f.names.Map) + '-'));
        QVERIFY(writeRawBlock(mapName, mapText(QStringLiteral("fake://h/ours.zip"))));
        QCOMPARE(f.send(19), 1);
        ::shm_unlink(mapName.constData());
        QCOMPARE(f.added, (QStringList{"fake://h/handed.zip", "fake://h/ours.zip"}));

        // Going away takes the exchange block and its published name; the
        // other user's blocks stay.
        f.exchange->Block.unlink();
        // Unlinking removes the exchange's published-name file, while the other user's block under
        // the plain name stays.
        QVERIFY(!QFileInfo::exists(SharedBlock::publishedFile(f.names.Exchange)));
        QVERIFY(QFileInfo::exists(QStringLiteral("/dev/shm") + QString::fromUtf8(shmName(f.names.Exchange))));
    }

    void wrongSizedExchangeBlockRefused()
    {
        ExchangeFixture f;
        QVERIFY(writeBlock(f.names.Exchange, QByteArray(100, '\0')));
        // A 100-byte block under the exchange name is not the exchange block's size, so Create
        // fails and the reason is logged.
        QVERIFY(!f.exchange->Create(false));
        QVERIFY(f.scope.log().contains(QStringLiteral("Exchange block unavailable: ")));
    }

    // What the browser side left before the program was up is handled once.
    void startUpHandlesWhatWaits()
    {
        ExchangeFixture f;
        {
            ExchangeBlock early(f.names.Exchange);
            QVERIFY(early.create());
            early.SetUrl(QStringLiteral("fake://h/early.html"));
            early.SetMapPending(1);
            // The waiting URL, the pending map and pending command 2 are all handled by Create.
            early.SetPendingCommand(2);
        }
        QVERIFY(writeBlock(f.names.Map, mapText(QStringLiteral("fake://h/map.zip"))));
        QVERIFY(f.exchange->Create(true));
        // The order shows the URL is handled before the map, and the map's view before the pending
        // command's new job.
        QCOMPARE(f.added, (QStringList{"fake://h/early.html", "fake://h/map.zip"}));
        QCOMPARE(f.windows->mainCalls, (QStringList{"view fake://h/map.zip", "newjob"}));
        TfoSivano &x = *f.exchange;
        QCOMPARE(x.Block.Name(), QStringLiteral("Sivano"));
        QCOMPARE(x.Block.Url(), QString());
        QCOMPARE(int(x.Block.MapPending()), 0);
        // Each waiting item is cleared once handled, and the block is given its name.
        QCOMPARE(x.Block.PendingCommand(), 0);

        // A block already named keeps its name, and a waiting text is still read.
        f.exchange.reset();
        f.exchange = std::make_unique<TfoSivano>(f.names);
        {
            ExchangeBlock again(f.names.Exchange);
            QVERIFY(again.open());
            QCOMPARE(again.Name(), QStringLiteral("Sivano"));
            again.SetMapPending(1);
        }
        QVERIFY(writeBlock(f.names.Map, mapText(QStringLiteral("fake://h/second.zip"))));
        // A fresh exchange still reads the waiting map, but the pending command cleared earlier
        // does not run a second time.
        QVERIFY(f.exchange->Create(false));
        QCOMPARE(f.added.last(), QStringLiteral("fake://h/second.zip"));
        QCOMPARE(f.windows->mainCalls.count(QStringLiteral("newjob")), 1);
    }

    void noControllerNoCommand()
    {
        ExchangeFixture f;
        QVERIFY(f.exchange->Create(true));
        TSucker *controller = Sucker;
        // With no controller, command 4 answers 0 and does not even write the program folder.
        Sucker = nullptr;
        const qint32 answer = f.send(4);
        Sucker = controller;
        QCOMPARE(answer, 0);
        QCOMPARE(f.exchange->Block.ProgramDir(), QString());
        // With the controller back, command 0 writes the program folder into the block.
        QCOMPARE(f.send(0), 0);
        QVERIFY(!f.exchange->Block.ProgramDir().isEmpty());
    }

    // No browser on this system reads context-menu entries from the
    // registry: nothing is written there, the pages stay in the program.
    void browserMenuIsNotRegistered()
    {
        ExchangeFixture f;
        QVERIFY(f.exchange->Create(true));
        QCOMPARE(f.send(0), 0);
        UserRegistry browser(QStringLiteral("Microsoft"), QStringLiteral("Internet Explorer"));
        // Command 0 has run, yet no MenuExt entry exists under the user's registry.
        QVERIFY(browser.subKeys(QStringLiteral("MenuExt")).isEmpty());
        for (const char *page : {"DOWNALL_HTML", "DOWNUSING_HTML", "BANNER_HTML"}) {
            // The pages stay available as resources of the program.
            QFile file(QStringLiteral(":/RT_HTML/") + QLatin1String(page));
            QVERIFY(file.open(QIODevice::ReadOnly));
        }
    }

    void loadedLock()
    {
        ExchangeFixture f;
        {
            InstanceLock other(f.names.Loaded);
            // Another holder has the lock, so the exchange cannot take it.
            QCOMPARE(other.tryLock(), InstanceLock::Result::Locked);
            QVERIFY(!f.exchange->CreateLoadedMutex());
        }
        QVERIFY(f.exchange->CreateLoadedMutex());
        InstanceLock other(f.names.Loaded);
        // Once the exchange holds the lock, any other attempt gets Busy.
        QCOMPARE(other.tryLock(), InstanceLock::Result::Busy);
        f.exchange.reset();
        // Destroying the exchange releases the lock, so the other holder can take it.
        QCOMPARE(other.tryLock(), InstanceLock::Result::Locked);
    }
};

// A core application without a GUI; its event loop is what send runs while it waits for an answer.
QTEST_GUILESS_MAIN(TestSivanoExchange)
#include "tst_fosivano.moc"
