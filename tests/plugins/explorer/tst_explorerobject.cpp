// The explorer plug-in object, linked into the test with its windows
// through the FTP explorer's library: window list, shared settings,
// language texts, skin fallbacks and the logging of exceptions. What the
// three libraries do alike through the contract is tested on their .so
// files in tst_explorerplugins.

#include "common/fakedownload.h"
#include "common/fakesivanocore.h"
#include "common/testsupport.h"

#include "plugins/explorer/explorernotifier.h"
#include "plugins/ftp/ftpexplorer.h"
#include "plugins/ftp/pluginftpexp.h"

#include "base/utils.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QToolBar>

#include <stdexcept>
#include <sys/stat.h>

using namespace FileRover;

namespace {

// The file's old content is replaced. The result is true only when the file opened and every byte
// was written.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// A solid strip of count square images of side size, top-left pixel white.
QImage strip(int count, int size, QColor colour)
{
    QImage image(count * size, size, QImage::Format_RGB32);
    image.fill(colour);
    // Only the first pixel is white, so comparing first images tells the source strip apart from a
    // plain fill of the same colour.
    image.setPixel(0, 0, qRgb(255, 255, 255));
    return image;
}

// The first icon is rendered at its first available size, or a null image comes back for an empty
// list. The result is converted to ARGB32 so images compare equal whatever their source format.
QImage firstImage(const QList<QIcon> &icons)
{
    if (icons.isEmpty())
        return QImage();
    return icons.first().pixmap(icons.first().availableSizes().value(0)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The first image cut from the strip comes back in ARGB32, or a null image when the cut yields
// none.
QImage firstOf(const QImage &bitmap)
{
    return TSUtils::cutImageStrip(bitmap).value(0).convertToFormat(QImage::Format_ARGB32);
}

// The file's inode number, or 0 when stat fails. A changed inode after saving shows the file was
// replaced rather than rewritten in place.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A notifier whose status handling throws.
class ThrowingNotifier : public TExplorerNotifier
{
public:
    ThrowingNotifier() : TExplorerNotifier(NotifierEvents::FtpExplorer) {}
    // Each reported name=value pair is recorded, so the test can see that values still arrive
    // while status handling throws.
    QStringList values;

protected:
    // The message carries the status number; the log must show it as "status 5 failed" behind the
    // "FTPEX: " prefix.
    void HandleStatus(quint8 status) override
    {
        throw std::runtime_error("status " + std::to_string(status) + " failed");
    }
    void HandleSetValue(const QString &name, const QString &value) override { values << name + '=' + value; }
};

} // namespace

// Each case builds its own temporary program folder, fake core and TPluginFtpExp, so no settings
// or language files carry over between cases.
class TestExplorerObject : public QObject
{
    Q_OBJECT

private slots:
    // Two Execute(0) calls open two distinct non-modal windows, each listed in WindowList and
    // registered with the core. Closing one deletes it, removes it from both lists and stores its
    // size in the plugin's shared Settings, which the next window picks up. Deleting the plugin
    // deletes the windows still open, empties the core's list and clears Instance().
    void windowsShareSettingsAndLeaveTheList()
    {
        TempProgramFolder folder;
        FakeSivanoCore core;
        auto *plugin = new TPluginFtpExp(&core);
        QCOMPARE(TPluginFtpExp::Instance(), plugin);
        plugin->LoadOptions();
        plugin->Execute(0);
        plugin->Execute(0);
        QCOMPARE(plugin->WindowList.size(), 2);
        QPointer first = plugin->WindowList.at(0);
        QPointer second = plugin->WindowList.at(1);
        QVERIFY(first != second);
        QCOMPARE(core.forms, (QList<QWidget *>{first.data(), second.data()}));
        QVERIFY(first->isVisible() && second->isVisible());
        QVERIFY(!first->isModal());

        first->resize(555, 444);
        QVERIFY(first->close());
        QTRY_VERIFY(!first);
        QCOMPARE(plugin->WindowList, (QList<TExplorerForm *>{second.data()}));
        QCOMPARE(core.forms.size(), 1);

        // What one window wrote, the next one reads.
        const XmlElement *position = plugin->Settings.root()->child(QStringLiteral("Position"));
        QVERIFY(position);
        QCOMPARE(position->intAttribute(QStringLiteral("Width")), 555);
        plugin->Execute(0);
        QCOMPARE(plugin->WindowList.size(), 2);
        QCOMPARE(plugin->WindowList.last()->size(), QSize(555, 444));

        // The host's end frees the windows still open.
        QPointer third = plugin->WindowList.last();
        delete plugin;
        QVERIFY(!second);
        QVERIFY(!third);
        QVERIFY(core.forms.isEmpty());
        QVERIFY(!TPluginFtpExp::Instance());
    }

    // While a window is open its state reaches the file soon after it
    // changed, and only then; closing every window writes the last state.
    void openWindowsKeepTheirStateInTheFile()
    {
        TempProgramFolder folder;
        FakeSivanoCore core;
        TPluginFtpExp plugin(&core);
        plugin.LoadOptions();
        const QString file = plugin.SettingsFileName();
        // The file is read anew on every call, and -1 comes back when the file or its Position
        // element is missing.
        auto storedWidth = [&file] {
            XmlDocument doc;
            const XmlElement *position = doc.loadFromFile(file) ? doc.root()->child(QStringLiteral("Position")) : nullptr;
            return position ? position->intAttribute(QStringLiteral("Width")) : -1;
        };
        plugin.Execute(0);
        auto *window = static_cast<TfoFtpExplorer *>(plugin.WindowList.first());
        window->resize(611, 433);
        QTRY_COMPARE_WITH_TIMEOUT(storedWidth(), 611, 5000);
        // Nothing changes any more: the file is left alone (after the
        // elements found their places).
        QTest::qWait(2 * TExplorerPlugin::StateSaveMs);
        // The first wait of two save periods lets pending saves finish. The modification time must
        // then stay the same over two more periods plus 200 ms.
        const QDateTime written = QFileInfo(file).lastModified();
        QTest::qWait(2 * TExplorerPlugin::StateSaveMs + 200);
        QCOMPARE(QFileInfo(file).lastModified(), written);
        // A new item in the address box is also a change, so its text must reach the file.
        window->PathBox->addItem(QStringLiteral("ftp://example.test/"));
        auto stored = [&file] {
            QFile saved(file);
            return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(stored().contains("ftp://example.test/"), 5000);

        window->resize(622, 433);
        // CloseWindows followed by SaveOptions writes the last width, 622, at once; the check
        // reads the file without waiting.
        plugin.CloseWindows();
        plugin.SaveOptions();
        QCOMPARE(storedWidth(), 622);
    }

    // The ShowGrids option is read when a window opens. The window opened before the option was
    // set to "0" keeps its grid lines, and the one opened after has none.
    void gridLinesFollowTheHostOption()
    {
        TempProgramFolder folder;
        FakeSivanoCore core;
        TPluginFtpExp plugin(&core);
        plugin.Execute(0);
        core.options.insert(QStringLiteral("ShowGrids"), QStringLiteral("0"));
        plugin.Execute(0);
        QVERIFY(static_cast<TfoFtpExplorer *>(plugin.WindowList.at(0))->FileView->GridLines());
        QVERIFY(!static_cast<TfoFtpExplorer *>(plugin.WindowList.at(1))->FileView->GridLines());
    }

    // Written through a temporary file and a rename, owner-only: the file
    // holds scrambled passwords.
    void settingsWrittenAtomicallyAndPrivate()
    {
        // The settings file is Options_FtpEx.xml in the program folder. It is created
        // world-readable (0644) first. After SaveOptions it must have a new inode and mode 0600,
        // still parse with the added History element, and leave nothing in the log.
        TempProgramFolder folder;
        FakeSivanoCore core;
        TPluginFtpExp plugin(&core);
        const QString file = plugin.SettingsFileName();
        QCOMPARE(file, folder.filePath(QStringLiteral("Options_FtpEx.xml")));
        QVERIFY(writeFile(file, "<FtpExplorer/>"));
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        const ino_t before = inodeOf(file);

        plugin.LoadOptions();
        plugin.Settings.root()->addChild(QStringLiteral("History"))->addChild(QStringLiteral("Item"))->setAttribute(
            QStringLiteral("Value"), QStringLiteral("ftp://h/"));
        plugin.SaveOptions();

        QVERIFY(inodeOf(file) != before);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
        XmlDocument reread;
        QVERIFY(reread.loadFromFile(file));
        QCOMPARE(reread.root()->name(), QStringLiteral("FtpExplorer"));
        QVERIFY(reread.root()->child(QStringLiteral("History")));
        QVERIFY(core.log.isEmpty());
    }

    void languageTexts()
    {
        // Only "Languages/<name>_ftpex.xml" is read, so German.xml alone changes nothing. "../x"
        // is refused even though it would resolve to the x_ftpex.xml written into the program
        // folder. A text can be an element's content or its Value attribute. Keys the file lacks
        // keep their built-in texts, as "NewUrl" shows.
        TempProgramFolder folder;
        QDir(folder.path()).mkpath(QStringLiteral("Languages"));
        FakeSivanoCore core;
        TPluginFtpExp plugin(&core);
        plugin.Execute(0);

        // No file of this library for the language: nothing changes.
        QVERIFY(writeFile(folder.filePath(QStringLiteral("Languages/German.xml")), "<Language/>"));
        plugin.SetLanguage(TShortText("German"));
        QVERIFY(plugin.Translator.FileName().isEmpty());
        QCOMPARE(plugin.Text(QStringLiteral("Done")), QStringLiteral("Done"));

        // A name that is not a plain file name is never looked up.
        QVERIFY(writeFile(folder.filePath(QStringLiteral("x_ftpex.xml")),
                          "<Language><Strings><Done>Evil</Done></Strings></Language>"));
        plugin.SetLanguage(TShortText("../x"));
        QVERIFY(plugin.Translator.FileName().isEmpty());
        QCOMPARE(plugin.Text(QStringLiteral("Done")), QStringLiteral("Done"));

        QVERIFY(writeFile(folder.filePath(QStringLiteral("Languages/German_ftpex.xml")),
                          "<Language><Strings><Done>Fertig</Done><NoItem Value=\"Nichts gefunden\"/></Strings></Language>"));
        plugin.SetLanguage(TShortText("German"));
        QCOMPARE(plugin.Translator.FileName(), folder.filePath(QStringLiteral("Languages/German_ftpex.xml")));
        QCOMPARE(plugin.Text(QStringLiteral("Done")), QStringLiteral("Fertig"));
        QCOMPARE(plugin.Text(QStringLiteral("NoItem")), QStringLiteral("Nichts gefunden"));
        QCOMPARE(plugin.Text(QStringLiteral("NewUrl")), QStringLiteral("New URL"));

        // A broken file keeps what was loaded and says why in the log.
        QVERIFY(writeFile(folder.filePath(QStringLiteral("Languages/Broken_ftpex.xml")), "<Language><Strings>"));
        // The unterminated file fails to load. The German table and file name stay in place, and
        // the last log line carries the "FTPEX: " prefix.
        plugin.SetLanguage(TShortText("Broken"));
        QCOMPARE(plugin.Text(QStringLiteral("Done")), QStringLiteral("Fertig"));
        QCOMPARE(plugin.Translator.FileName(), folder.filePath(QStringLiteral("Languages/German_ftpex.xml")));
        QVERIFY(!core.log.isEmpty() && core.log.last().startsWith(QStringLiteral("FTPEX: ")));
    }

    // Without a skin, the bitmaps come from the built-in resources. A window gets one tool image
    // for every 16 pixels of the tool strip's width, and four folder images.
    void skinFilesOrBuiltInImages()
    {
        TempProgramFolder folder;
        FakeSivanoCore core;
        TPluginFtpExp plugin(&core);
        const QImage builtInTools(QStringLiteral(":/FileRover/ICONS16"));
        const QImage builtInGo(QStringLiteral(":/FileRover/GO"));
        const QImage builtInFolders(QStringLiteral(":/FileRover/FOLDERS"));
        QVERIFY(!builtInTools.isNull() && !builtInGo.isNull() && !builtInFolders.isNull());
        QCOMPARE(plugin.ToolsBitmap, builtInTools);
        QCOMPARE(plugin.FoldersBitmap, builtInFolders);

        plugin.Execute(0);
        TExplorerForm *window = plugin.WindowList.first();
        QCOMPARE(window->ToolImages.size(), builtInTools.width() / 16);
        QCOMPARE(window->FolderImages.size(), 4);

        // A skin with a tool strip and a go glyph, and a broken folder strip.
        const QString skin = folder.filePath(QStringLiteral("Skins/Dark"));
        QVERIFY(QDir().mkpath(skin));
        const QImage tools = strip(4, 16, Qt::darkBlue);
        const QImage go = strip(1, 16, Qt::darkRed);
        QVERIFY(tools.save(skin + QStringLiteral("/PlugFtpEx.bmp"), "BMP"));
        QVERIFY(go.save(skin + QStringLiteral("/GoButton.bmp"), "BMP"));
        QVERIFY(writeFile(skin + QStringLiteral("/PlugFtpExFolders.bmp"), "not a bitmap"));
        // The skin folder is given with a trailing slash, and the file names are appended to it.
        // Tool images come from the four-image strip and the go glyph from GoButton.bmp. The
        // unreadable folder strip leaves FoldersBitmap at the built-in image.
        plugin.SetSkin(TShortText(skin + QLatin1Char('/')));
        QCOMPARE(window->ToolImages.size(), 4);
        QCOMPARE(firstImage(window->ToolImages), firstOf(tools));
        QCOMPARE(firstImage({window->GoGlyph}), firstOf(go));
        QCOMPARE(plugin.FoldersBitmap, builtInFolders);

        // A folder without the skin's files: the built-in images.
        plugin.SetSkin(TShortText(folder.filePath(QStringLiteral("Skins/Missing"))));
        // A skin folder without the files brings back the built-in go and tool images in the open
        // window.
        QCOMPARE(plugin.GoBitmap, builtInGo);
        QCOMPARE(firstImage(window->ToolImages), firstOf(builtInTools));
    }

    // guard wraps a callable as a slot taking a bool, and Guarded runs one at once. Each caught
    // exception becomes one log line with the "FTPEX: " prefix, and a non-standard exception is
    // logged as "unknown exception". The download binds the notifier's Job to itself. The value
    // report still reaches HandleSetValue, while the throwing HandleStatus only adds a log line.
    void exceptionsGoToTheLog()
    {
        TempProgramFolder folder;
        FakeSivanoCore core;
        TPluginFtpExp plugin(&core);

        auto slot = guard([] { throw std::runtime_error("slot failed"); });
        slot(true);
        Guarded([] { throw 42; });
        auto *notifier = new ThrowingNotifier;
        auto *download = static_cast<FakeDownload *>(core.AddDirectDownload(TShortText("ftp://h/"), notifier));
        QVERIFY(download);
        QCOMPARE(notifier->Job, download);
        download->ReportValue(QStringLiteral("ftpfile"), QStringLiteral("a.bin"));
        download->ReportStatus(5);

        QCOMPARE(notifier->values, QStringList{"ftpfile=a.bin"});
        QCOMPARE(core.log, (QStringList{"FTPEX: slot failed", "FTPEX: unknown exception", "FTPEX: status 5 failed"}));

        // A window's slot: closing through its exit action runs guarded too.
        plugin.Execute(0);
        QPointer window = static_cast<TfoFtpExplorer *>(plugin.WindowList.first());
        // The exit action closes and deletes the window. The log stays at three lines, so the
        // guarded exit slot threw nothing.
        window->actExit->trigger();
        QTRY_VERIFY(!window);
        QCOMPARE(core.log.size(), 3);
    }
};

QTEST_MAIN(TestExplorerObject)
#include "tst_explorerobject.moc"
