// The built program on a private X server, driven from the keyboard and
// the mouse: a GetRight list imported from the File menu becomes downloads
// whose files arrive from a local server, in the download folder whatever
// folder the list names; the HTTP list's downloads exported from the menu
// give the same list back.
#include "common/programcopy.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

QByteArray serverDisplay;

// Virtual keys the test presses.
constexpr int KeyEscape = 0x1B;
constexpr int KeyDown = 0x28;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The list's first row in the window as it first opens: 620 x 450,
// centred on the 1280 x 1024 screen, under the menu, tool bar and header.
constexpr int FirstRowY = 396;

} // namespace

class TestListFiles : public QObject
{
    Q_OBJECT

private slots:
    void importedThenExportedFromTheMenu()
    {
        if (serverDisplay.isEmpty())
            QSKIP("no Xvfb to show the windows on");
        QTemporaryDir site;
        const QByteArray first(70 * 1024, 'a');
        const QByteArray second(90 * 1024, 'b');
        QVERIFY(writeAll(site.filePath(QStringLiteral("a.bin")), first));
        QVERIFY(writeAll(site.filePath(QStringLiteral("b.bin")), second));
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        const QString base = server.baseUrl(QStringLiteral("http"));

        // The names typed into the file boxes: a folder of plain characters.
        const QString lists = QDir::tempPath() + QStringLiteral("/sivanolists") + QString::number(::getpid());
        QVERIFY(QDir().mkpath(lists));
        auto removeLists = qScopeGuard([&lists] { QDir(lists).removeRecursively(); });
        const QString in = lists + QStringLiteral("/in.grx");
        QVERIFY(writeAll(in, QStringLiteral("File: /ignored.bin\r\n"
                                            "URL: %1/files/a.bin\r\nFile: ../../../outside/renamed.bin\r\n"
                                            "SourcePageURL: %1/\r\n"
                                            "URL: %1/files/b.bin\r\nFile: b.bin\r\nSourcePageURL: %1/page.html\r\n")
                                 .arg(base)
                                 .toUtf8()));

        ProgramCopy program(serverDisplay);
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        const QString downloads = program.downloads();
        // The window in its first place, centred, on the HTTP list without
        // the details panel and without hint windows.
        QVERIFY(program.writeOptions(QStringLiteral("<HintNewDownload>0</HintNewDownload><HintDownEnd>0</HintDownEnd>"
                                                    "<SelectedPage>HttpDownloads</SelectedPage><ShowDetails>0</ShowDetails>")));
        QProcess *running = program.start();
        QVERIFY(running);
        const auto log = [&program] { return program.log(); };
        XKeyboard keyboard(serverDisplay);
        const WindowId main = keyboard.activate(QStringLiteral("Sivano"));
        QVERIFY2(main, qPrintable(keyboard.titles() + log()));

        // File > Import > GetRight File..., the name typed into the box.
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'F'));
        QVERIFY(keyboard.openMenu({}, 'I'));
        QVERIFY(keyboard.tap('G'));
        const WindowId importBox = keyboard.activate(QStringLiteral("Import"));
        QVERIFY2(importBox, qPrintable(keyboard.titles() + log()));
        QVERIFY(keyboard.type(in));
        QVERIFY(keyboard.acceptFileBox(importBox));

        const QString a = base + QStringLiteral("/files/a.bin");
        const QString b = base + QStringLiteral("/files/b.bin");
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("] DOWNLOAD: Finished ") + a), qPrintable(log()), 60000);
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("] DOWNLOAD: Finished ") + b), qPrintable(log()), 60000);
        QCOMPARE(readAll(downloads + QStringLiteral("renamed.bin")), first);
        QCOMPARE(readAll(downloads + QStringLiteral("b.bin")), second);
        QVERIFY(!QFile::exists(program.filePath(QStringLiteral("outside"))));
        QVERIFY(!QFile::exists(downloads + QStringLiteral("ignored.bin")));
        QCOMPARE(log().count(QStringLiteral("Add Download ")), 2);

        // A click on the first row and Shift+Down select both, then File >
        // Export > GetRight File... and No to opening it.
        QVERIFY(keyboard.activate(main));
        QVERIFY(keyboard.click(600, FirstRowY));
        QVERIFY(keyboard.chord({XKeyboard::ShiftKey}, KeyDown));
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'F'));
        QVERIFY(keyboard.openMenu({}, 'E'));
        QVERIFY(keyboard.tap('G'));
        const WindowId exportBox = keyboard.activate(QStringLiteral("Export"));
        QVERIFY2(exportBox, qPrintable(keyboard.titles() + log()));
        const QString out = lists + QStringLiteral("/out.grx");
        QVERIFY(keyboard.type(out));
        QVERIFY(keyboard.acceptFileBox(exportBox));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 20000);
        const WindowId question = keyboard.activate(QStringLiteral("Exporting file"));
        QVERIFY2(question, qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(KeyEscape));
        QVERIFY(keyboard.waitForHidden(question));

        const QByteArray expected = QStringLiteral("URL: %1\r\nFile: %2renamed.bin\r\nSourcePageURL: %3/\r\n"
                                                   "URL: %4\r\nFile: %2b.bin\r\nSourcePageURL: %3/page.html\r\n")
                                        .arg(a, downloads, base, b)
                                        .toUtf8();
        QCOMPARE(readAll(out), expected);

        QVERIFY(ProgramCopy::stop(running));
    }

    // In French the import box's title and file types and the message for a
    // list that cannot be read are French too.
    void importBoxAndItsFailureInFrench()
    {
        if (serverDisplay.isEmpty())
            QSKIP("no Xvfb to show the windows on");
        const QString lists = QDir::tempPath() + QStringLiteral("/sivanolistsfr") + QString::number(::getpid());
        QVERIFY(QDir().mkpath(lists));
        auto removeLists = qScopeGuard([&lists] { QDir(lists).removeRecursively(); });
        const QString broken = lists + QStringLiteral("/broken.xml");
        QVERIFY(writeAll(broken, "<downloads><download url=\"http://a.test/"));

        ProgramCopy program(serverDisplay);
        QVERIFY(program.copyFromBuild(QStringLiteral("Languages")));
        QVERIFY(program.writeOptions(QStringLiteral("<Language>French</Language><SelectedPage>HttpDownloads</SelectedPage>")));
        QProcess *running = program.start();
        QVERIFY(running);
        const auto log = [&program] { return program.log(); };
        XKeyboard keyboard(serverDisplay);
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles() + log()));

        // Fichier > Importer > XML...
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, 'F'));
        QVERIFY(keyboard.openMenu({}, 'I'));
        QVERIFY(keyboard.tap('X'));
        const WindowId importBox = keyboard.activate(QStringLiteral("Importer"));
        QVERIFY2(importBox, qPrintable(keyboard.titles() + log()));
        QVERIFY(keyboard.type(broken));
        QVERIFY(keyboard.acceptFileBox(importBox));

        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("Impossible d'importer ") + broken + QStringLiteral(" : ")),
                                  qPrintable(log()), 20000);
        QVERIFY(ProgramCopy::stop(running));
    }
};

int main(int argc, char **argv)
{
    XvfbServer server;
    serverDisplay = server.display();
    QCoreApplication app(argc, argv);
    TestListFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listfiles.moc"
