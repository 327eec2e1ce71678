// The built program on a private X server, worked with the keyboard and
// the mouse: a finished download shows in its category's history view, the
// Delete key takes it out of the history for good, a project file chosen
// from File > Recent Projects opens into the Projects view, and the files
// of the history open through the desktop's opener from the lists, the
// menus, the tray and its balloon.
#include "common/programcopy.h"
#include "common/testfiles.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xtray.h"
#include "common/xvfbserver.h"
#include "base/datecodec.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr int KeyReturn = 0x0D;
constexpr int KeyHome = 0x24;
constexpr int KeyUp = 0x26;
constexpr int KeyRight = 0x27;
constexpr int KeyDelete = 0x2E;
constexpr int KeyB = 0x42;
constexpr int KeyE = 0x45;
constexpr int KeyF = 0x46;
constexpr int KeyH = 0x48;
constexpr int KeyF1 = 0x70;
constexpr int KeyF6 = 0x75;

// The list's first row in the main window as it first opens: 620 x 450,
// centred on the 1280 x 1024 screen, under the menu, tool bar and header.
constexpr int FirstRowX = 600;
constexpr int FirstRowY = 396;

std::unique_ptr<XmlDocument> storedOptions(const ProgramCopy &program)
{
    auto doc = std::make_unique<XmlDocument>();
    if (!doc->loadFromFile(program.filePath(QStringLiteral("Options.xml"))))
        return nullptr;
    return doc;
}

// The history's items as "file name/category".
QStringList history(const ProgramCopy &program)
{
    QStringList items;
    const std::unique_ptr<XmlDocument> doc = storedOptions(program);
    const XmlElement *history = doc ? doc->root()->child(QStringLiteral("History")) : nullptr;
    if (history) {
        for (const XmlElement *e : history->children())
            items << QFileInfo(e->attribute(QStringLiteral("Filename"))).fileName() + QLatin1Char('/')
                         + e->attribute(QStringLiteral("Cat"), QStringLiteral("0"));
    }
    return items;
}

} // namespace

class TestListPages : public QObject
{
    Q_OBJECT

private slots:
    void finishedDownloadInItsCategoryIsDeletedForGood()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        ProgramCopy program(server.display());
        QTemporaryDir files;
        {
            QFile file(files.filePath(QStringLiteral("a.zip")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(3000, 'z'));
        }
        TestServer web;
        QVERIFY(web.start(QStringLiteral("http_server.py"), {files.path()}));
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        const QString url = web.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/a.zip");
        // An earlier download of today without a category comes first in
        // the history: it is what Delete would take in the Today view.
        const QString today = DateCodec::toText(QDateTime::currentDateTime());
        QVERIFY(program.writeOptions(
            QStringLiteral("<SaveHistory>-1</SaveHistory><ConfHistory>0</ConfHistory><SelectedPage>HistoryToday</SelectedPage>"
                           "<HistoryCats><Category Name=\"Archives\" Id=\"9\" Extensions=\".zip\"/></HistoryCats>"
                           "<History><Item Filename=\"%1\" Date=\"%2\" Size=\"10\" Url=\"http://127.0.0.1:9/b.txt\"/>"
                           "</History>")
                .arg(program.filePath(QStringLiteral("dl/b.txt")), today)));

        QProcess *first = program.start();
        QVERIFY(first);
        qint32 taken = 0;
        QVERIFY(program.intercept(url, &taken));
        QCOMPARE(taken, 1);
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 30000);

        // History > Categories > Archives, the first row and Delete (the
        // window is not minimised, so no hint comes over it).
        XKeyboard keyboard(server.display());
        const WindowId main = keyboard.activate(QStringLiteral("Sivano"));
        QVERIFY2(main, qPrintable(keyboard.titles()));
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, KeyH));
        QVERIFY(keyboard.tap(KeyUp, 2));
        QVERIFY(keyboard.openMenu({}, KeyRight));
        QVERIFY(keyboard.tap(KeyReturn));
        QVERIFY(keyboard.waitForNoPopup());
        QVERIFY(keyboard.tap(KeyHome));
        // The row leaves the view before the program is ended.
        const QImage listed = keyboard.settledPicture(main);
        QVERIFY(!listed.isNull());
        QVERIFY(keyboard.tap(KeyDelete));
        QVERIFY(!keyboard.changedPicture(main, listed).isNull());
        QVERIFY(ProgramCopy::stop(first));
        const QStringList left = history(program);
        if (left.size() != 1)
            qInfo().noquote() << left << program.log().right(2500);
        QVERIFY2(left.size() == 1 && left.first().startsWith(QLatin1String("b.txt")),
                 qPrintable(left.join(u' ')));

        // The next session starts without the deleted item and keeps it so.
        QProcess *second = program.start();
        QVERIFY(second);
        QVERIFY(ProgramCopy::stop(second));
        QCOMPARE(history(program), left);
    }

    void recentProjectOpensIntoTheProjectsView()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        ProgramCopy program(server.display());
        const QString file = program.writeWebProject();
        QVERIFY(!file.isEmpty());
        // The menu leaves out the first stored project.
        QVERIFY(program.writeOptions(QStringLiteral("<SelectedPage>HttpDownloads</SelectedPage>"
                                                    "<ProjectHistory>%1,%2</ProjectHistory>")
                                         .arg(program.filePath(QStringLiteral("Newest.spf")), file)));
        QProcess *first = program.start();
        QVERIFY(first);
        XKeyboard keyboard(server.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));
        // File, up past Exit and Recent Downloads to Recent Projects, and
        // its first entry.
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, KeyF));
        QVERIFY(keyboard.tap(KeyUp, 3));
        QVERIFY(keyboard.openMenu({}, KeyRight));
        QVERIFY(keyboard.tap(KeyReturn));
        const QString opened = QStringLiteral("] Opened Form TfoProjectOpen\n");
        const QString closed = QStringLiteral("] Closed Form TfoProjectOpen\n");
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(opened), 20000);
        QVERIFY2(keyboard.activate(QStringLiteral("Project Reopen")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(closed), qPrintable(program.log()), XKeyboard::Patience);
        QVERIFY(ProgramCopy::stop(first));
        {
            const std::unique_ptr<XmlDocument> doc = storedOptions(program);
            QVERIFY(doc);
            QCOMPARE(doc->root()->childValue(QStringLiteral("SelectedPage")), QStringLiteral("ProjectDownloads"));
            const XmlElement *projects = doc->root()->child(QStringLiteral("Projects"));
            QVERIFY(projects);
            QCOMPARE(projects->children(QStringLiteral("Project")).size(), 1);
            QCOMPARE(projects->children(QStringLiteral("Project")).first()->attribute(QStringLiteral("File")), file);
            // Written where the settings keep sections of their own.
            const XmlElement *plugins = doc->root()->child(QStringLiteral("Plugins"));
            const XmlElement *columns = plugins ? plugins->child(QStringLiteral("Columns")) : nullptr;
            QVERIFY2(columns && columns->child(QStringLiteral("ProjectTree")) && columns->child(QStringLiteral("HistoryTree")),
                     readFile(program.filePath(QStringLiteral("Options.xml"))).constData());
        }

        // The next session reopens it; F6 goes back to the Projects view
        // from the stored HTTP view.
        QVERIFY(program.writeOptions(QStringLiteral("<SelectedPage>HttpDownloads</SelectedPage>")
                                     + QStringLiteral("<Projects><Project File=\"%1\"/></Projects>").arg(file)));
        QProcess *second = program.start();
        QVERIFY(second);
        const WindowId main = keyboard.activate(QStringLiteral("Sivano"));
        QVERIFY2(main, qPrintable(keyboard.titles()));
        // The Projects view shows before the program is ended.
        const QImage httpView = keyboard.settledPicture(main);
        QVERIFY(!httpView.isNull());
        QVERIFY(keyboard.tap(KeyF6));
        QVERIFY(!keyboard.changedPicture(main, httpView).isNull());
        QVERIFY(ProgramCopy::stop(second));
        const std::unique_ptr<XmlDocument> doc = storedOptions(program);
        QVERIFY(doc);
        QCOMPARE(doc->root()->childValue(QStringLiteral("SelectedPage")), QStringLiteral("ProjectDownloads"));
        QCOMPARE(doc->root()->child(QStringLiteral("Projects"))->children(QStringLiteral("Project")).size(), 1);
    }
    // What the user opens from the main window reaches the desktop's
    // opener: an entry of File > Recent Downloads and the manual (Ctrl+F1).
    // A manual that is not there is told in a box, and nothing is handed
    // over.
    void filesOpenThroughTheDesktop()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        ProgramCopy program(server.display());
        QVERIFY(program.installFakeOpener());
        QVERIFY(program.copyFromBuild(QStringLiteral("Help")));
        QVERIFY(QDir().mkpath(program.downloads()));
        const QString notes = program.downloads() + QStringLiteral("notes.txt");
        QVERIFY(writeFile(notes, "hello\n"));
        // The oldest item is left out of the menu.
        const QString today = DateCodec::toText(QDateTime::currentDateTime());
        QVERIFY(program.writeOptions(
            QStringLiteral("<SaveHistory>-1</SaveHistory><SelectedPage>HttpDownloads</SelectedPage><History>"
                           "<Item Filename=\"%1\" Date=\"%3\" Size=\"1\" Url=\"http://127.0.0.1:9/old.txt\"/>"
                           "<Item Filename=\"%2\" Date=\"%3\" Size=\"6\" Url=\"http://127.0.0.1:9/notes.txt\"/>"
                           "</History>")
                .arg(program.downloads() + QStringLiteral("old.txt"), notes, today)));
        QProcess *running = program.start();
        QVERIFY(running);
        XKeyboard keyboard(server.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));

        // File, up past Exit to Recent Downloads, and its first entry.
        QVERIFY(keyboard.openMenu({XKeyboard::AltKey}, KeyF));
        QVERIFY(keyboard.tap(KeyUp, 2));
        QVERIFY(keyboard.openMenu({}, KeyRight));
        QVERIFY(keyboard.tap(KeyReturn));
        QVERIFY(keyboard.waitForNoPopup());
        QTRY_COMPARE_WITH_TIMEOUT(program.fakeOpened(), QStringList{notes}, 10000);

        const QStringList both{notes, program.filePath(QStringLiteral("Help/en/index.html"))};
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, KeyF1));
        QTRY_COMPARE_WITH_TIMEOUT(program.fakeOpened(), both, 10000);

        // The main window and the box both carry the program's name.
        const auto named = [&keyboard] { return keyboard.titles().split(QLatin1Char('|')).count(QStringLiteral("Sivano")); };
        QCOMPARE(named(), 1);
        // The manual's page gone from the copy's own Help/ (without one the
        // installed manual would be used).
        QVERIFY(QFile::remove(program.filePath(QStringLiteral("Help/en/index.html"))));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, KeyF1));
        QTRY_VERIFY2_WITH_TIMEOUT(named() == 2, qPrintable(keyboard.titles()), XKeyboard::Patience);
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_VERIFY2_WITH_TIMEOUT(named() == 1, qPrintable(keyboard.titles()), XKeyboard::Patience);
        QCOMPARE(program.fakeOpened(), both);
        QVERIFY(ProgramCopy::stop(running));
    }

    // A row of the History list opens with a double click and with the
    // list menu's Execute; Browse opens the folder that holds the file.
    void historyRowOpensThroughTheDesktop()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        ProgramCopy program(server.display());
        QVERIFY(program.installFakeOpener());
        const QString notes = program.downloads() + QStringLiteral("notes.txt");
        QVERIFY(writeFile(notes, "hello\n"));
        const QString today = DateCodec::toText(QDateTime::currentDateTime());
        // The window in its first place, on today's history without the
        // details panel: one row.
        QVERIFY(program.writeOptions(
            QStringLiteral("<SaveHistory>-1</SaveHistory><SelectedPage>HistoryToday</SelectedPage><ShowDetails>0</ShowDetails>"
                           "<History><Item Filename=\"%1\" Date=\"%2\" Size=\"6\" Url=\"http://127.0.0.1:9/notes.txt\"/>"
                           "</History>")
                .arg(notes, today)));
        QProcess *running = program.start();
        QVERIFY(running);
        XKeyboard keyboard(server.display());
        QVERIFY2(keyboard.activate(QStringLiteral("Sivano")), qPrintable(keyboard.titles()));

        // The pointer leaves the list between commands: no tip stays over
        // it. A click that comes while the last menu still lets go of the
        // pointer is lost, as it would be for a quick hand: click again.
        const auto listCommand = [&keyboard](int key) {
            if (!keyboard.hover(100, 100) || !keyboard.waitForNoPopup())
                return false;
            for (int tries = 0; tries < 5; ++tries) {
                if (keyboard.rightClick(FirstRowX, FirstRowY) && keyboard.waitForNewPopup({}, 3000))
                    return keyboard.tap(key);
            }
            return false;
        };
        const QString folder = QFileInfo(notes).absolutePath();
        const struct
        {
            const char *route;
            std::function<bool()> act;
            QString opened;
        } routes[] = {
            {"double click", [&] { return keyboard.doubleClick(FirstRowX, FirstRowY); }, notes},
            {"Execute", [&] { return listCommand(KeyE); }, notes},
            {"Browse", [&] { return listCommand(KeyB); }, folder},
        };
        QStringList opened;
        for (const auto &route : routes) {
            QVERIFY2(route.act(), route.route);
            opened << route.opened;
            QTRY_COMPARE_WITH_TIMEOUT(program.fakeOpened(), opened, 10000);
        }
        QVERIFY(ProgramCopy::stop(running));
    }

    // With the window hidden in the tray, the tray menu's Recent Downloads
    // opens an earlier download, and a click on the balloon that says a
    // download finished opens that one.
    void trayOpensRecentAndFinishedDownloads()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        XTray tray(server.display());
        QVERIFY2(tray.running(), "no tray could be set up on Xvfb");
        QTemporaryDir files;
        QVERIFY(writeFile(files.filePath(QStringLiteral("notes.txt")), "hello\n"));
        TestServer web;
        QVERIFY(web.start(QStringLiteral("http_server.py"), {files.path()}));
        ProgramCopy program(server.display());
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        QVERIFY(program.installFakeOpener());
        // The tray is the X one: no desktop session or message bus offers
        // another.
        program.setVariable(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + program.filePath(QStringLiteral("nobus")));
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"})
            program.unsetVariable(QLatin1String(name));
        const QString earlier = program.downloads() + QStringLiteral("earlier.txt");
        QVERIFY(writeFile(earlier, "before\n"));
        // The oldest item is left out of the menu.
        const QString today = DateCodec::toText(QDateTime::currentDateTime());
        QVERIFY(program.writeOptions(
            QStringLiteral("<SaveHistory>-1</SaveHistory><StartMinimized>-1</StartMinimized><MinimizeTray>-1</MinimizeTray>"
                           "<HintsDisabled>0</HintsDisabled><HintsMinimized>-1</HintsMinimized><HintDownEnd>-1</HintDownEnd>"
                           "<HintNewDownload>0</HintNewDownload><History>"
                           "<Item Filename=\"%1\" Date=\"%3\" Size=\"1\" Url=\"http://127.0.0.1:9/old.txt\"/>"
                           "<Item Filename=\"%2\" Date=\"%3\" Size=\"7\" Url=\"http://127.0.0.1:9/earlier.txt\"/>"
                           "</History>")
                .arg(program.downloads() + QStringLiteral("old.txt"), earlier, today)));
        QProcess *running = program.start();
        QVERIFY(running);
        XKeyboard keyboard(server.display());
        std::optional<QPoint> icon;
        QTRY_VERIFY_WITH_TIMEOUT((icon = tray.iconCentre()).has_value(), XKeyboard::Patience);

        // The icon's menu, up past Exit to Recent Downloads, and its first
        // entry; the pointer leaves the icon so that no tip shows over it.
        const QList<WindowId> noMenu = keyboard.popups();
        QVERIFY(keyboard.rightClick(icon->x(), icon->y()));
        QVERIFY(keyboard.waitForNewPopup(noMenu));
        QVERIFY(keyboard.hover(100, 100));
        QVERIFY(keyboard.tap(KeyUp, 2));
        QVERIFY(keyboard.openMenu({}, KeyRight));
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_COMPARE_WITH_TIMEOUT(program.fakeOpened(), QStringList{earlier}, 10000);
        QVERIFY(keyboard.waitForNoPopup());

        const QString url = web.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/notes.txt");
        QVERIFY(program.addUrl(url));
        QTRY_VERIFY_WITH_TIMEOUT(program.log().contains(QStringLiteral("] DOWNLOAD: Finished ") + url), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(program.log().contains(QStringLiteral("] Balloon ")), qPrintable(program.log()), 10000);
        QVERIFY(keyboard.waitForNewPopup({}));
        const QList<WindowId> shown = keyboard.popups();
        QCOMPARE(shown.size(), 1);
        const std::optional<WindowInfo> balloon = keyboard.info(shown.first());
        QVERIFY(balloon);
        QVERIFY(keyboard.click(balloon->frame.center().x(), balloon->frame.center().y()));
        QTRY_COMPARE_WITH_TIMEOUT(program.fakeOpened(), (QStringList{earlier, program.downloads() + QStringLiteral("notes.txt")}),
                                  10000);
        QVERIFY(ProgramCopy::stop(running));
    }
};

QTEST_MAIN(TestListPages)
#include "tst_listpages.moc"
