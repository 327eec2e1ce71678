// The three explorer libraries as the program loads them: real .so files in
// a program folder's Plugins/, loaded by the plug-in host.

#include "common/fakesivanocore.h"
#include "common/pluginfixtures.h"
#include "common/testsupport.h"
#include "contract/plugincore.h"
#include "core/plugins.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <memory>

#include <sys/stat.h>

namespace {

// The three libraries and what tells them apart.
void addLibraryRows()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("image");
    QTest::addColumn<QString>("shortCut");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("goButton");
    QTest::newRow("news") << "NewsRover.so" << "NntpExplorer" << 51 << "Ctrl+G" << "NNTP Explorer..."
                          << "Search for files in a newsgroup" << "NNTP Explorer 1.1" << "Options_NntpEx.xml"
                          << "NntpExplorer" << "NNTPEX: " << "foNntpExplorer" << "FilterButton";
    QTest::newRow("ftp") << "FileRover.so" << "FtpExplorer" << 49 << "Ctrl+T" << "FTP Explorer..."
                         << "Search for files on an FTP Server" << "FTP Explorer 1.0" << "Options_FtpEx.xml"
                         << "FtpExplorer" << "FTPEX: " << "foFtpExplorer" << "GoButton";
    QTest::newRow("web") << "WebRover.so" << "HttpExplorer" << 50 << "Ctrl+H" << "HTTP Explorer..."
                         << "Search for files on an HTTP Server" << "HTTP Explorer 1.1" << "Options_HttpEx.xml"
                         << "HttpExplorer" << "HTTPEX: " << "foHttpExplorer" << "GoButton";
}

// One library installed in a temporary program folder and loaded by the
// plug-in host.
struct LoadedExplorer
{
    // Declared first so it is destroyed last: members go in reverse order, so the host and core
    // are gone before the folder is.
    TempProgramFolder folder;
    FakeSivanoCore core;
    // Held by pointer so that no host is built when installing fails; it then stays null.
    std::unique_ptr<TPlugins> host;
    // Set only when the host loaded exactly one plug-in and that one is a tool; otherwise it stays
    // null, and each test checks it before use.
    TPluginTools *tool = nullptr;

    explicit LoadedExplorer(const QString &file)
    {
        // An empty path means the library was not installed, so the host and the tool stay null.
        if (installBuiltPlugin(folder.path(), file).isEmpty())
            return;
        host = std::make_unique<TPlugins>(&core);
        if (host->Count() == 1 && host->Items(0)->Kind == pkTool)
            tool = static_cast<TPluginTools *>(host->Items(0));
    }
    // Resets the host first, while the core and the folder it was given still exist.
    ~LoadedExplorer() { host.reset(); }
};

} // namespace

class TestExplorerPlugins : public QObject
{
    Q_OBJECT

private slots:
    // Every test shares the same three rows, so each library goes through each test.
    void constants_data() { addLibraryRows(); }
    void constants()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(int, image);
        QFETCH(QString, shortCut);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QString, title);

        LoadedExplorer loaded(file);
        TPluginTools *tool = loaded.tool;
        QVERIFY(tool);
        QCOMPARE(tool->Kind, quint8(pkTool));
        QCOMPARE(tool->EntryCount, 1);
        QCOMPARE(tool->Flags, quint8(0));
        QCOMPARE(tool->Title.toString(), title);
        // Index 3 lies beyond EntryCount 1, yet the getters give the same values, so the index is
        // not used to pick an entry.
        for (int index : {0, 3}) {  // the same whatever the index
            QCOMPARE(tool->GetImageIndex(index), image);
            QCOMPARE(tool->GetShortCut(index), QKeySequence(shortCut));
            QCOMPARE(tool->GetName(index).toString(), name);
            QCOMPARE(tool->GetCaption(index).toString(), caption);
            QCOMPARE(tool->GetHint(index).toString(), hint);
            QCOMPARE(tool->GetMenuKind(index), 0);
        }
        // These explorers take no URL, answer no message and give no object.
        QVERIFY(!tool->OpenUrl(TShortText("ftp://example.org/")));
        QVERIFY(tool->SendMessage(TShortText("notify"), TShortText("x")).isEmpty());
        QVERIFY(!tool->GetObject());
    }

    // Through the host: the settings come and go with the host's calls, an
    // opened window is registered, and the host's end frees it.
    void settingsAndWindowThroughHost_data() { addLibraryRows(); }
    void settingsAndWindowThroughHost()
    {
        QFETCH(QString, file);
        QFETCH(QString, settings);
        QFETCH(QString, root);
        QFETCH(QString, window);

        // The folder lives outside the inner block, so the settings file can still be read after
        // the host has gone.
        TempProgramFolder folder;
        QVERIFY(!installBuiltPlugin(folder.path(), file).isEmpty());
        const QString settingsFile = folder.filePath(settings);
        {
            FakeSivanoCore core;
            TPlugins host(&core);
            QCOMPARE(host.Count(), 1);
            auto *tool = static_cast<TPluginTools *>(host.Items(0));
            host.LoadOptions();  // no file yet: an empty document
            tool->Execute(0);
            QCOMPARE(core.forms.size(), 1);
            QPointer<QWidget> opened = core.forms.first();
            QCOMPARE(opened->objectName(), window);
            QVERIFY(opened->isVisible());
            // This size is what the saved settings must show later as Width="640".
            opened->resize(640, 430);
            QVERIFY(opened->close());
            // The window may be freed from the event loop, so the check is retried until the
            // QPointer clears.
            QTRY_VERIFY(!opened);
            QVERIFY(core.forms.isEmpty());
            host.SaveOptions();
            // "EX: " matches every library's prefix ("NNTPEX: ", "FTPEX: ", "HTTPEX: "), so no
            // library has logged a problem so far.
            QVERIFY(core.log.filter(QStringLiteral("EX: ")).isEmpty());
            // This second window is never closed here; only the end of the inner block frees it.
            tool->Execute(0);  // left open: the host's end frees it
            QCOMPARE(core.forms.size(), 1);
        }
        // The file exists only because SaveOptions, or the host's end, wrote it.
        QFile saved(settingsFile);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        QVERIFY2(text.contains("<" + root.toUtf8()), text.constData());
        QVERIFY(text.contains("Width=\"640\""));
        // The mask keeps only the group and other bits. For example, mode 0600 passes, while 0644
        // fails because ReadGroup and ReadOther are set.
        QCOMPARE(QFileInfo(settingsFile).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }

    // A missing file gives an empty document, another root name is renamed,
    // a broken file is logged with the library's prefix; skins fall back to
    // the built-in images, also on a window that is open; a language
    // without a file of the library changes nothing.
    void fallbacks_data() { addLibraryRows(); }
    void fallbacks()
    {
        QFETCH(QString, file);
        QFETCH(QString, settings);
        QFETCH(QString, root);
        QFETCH(QString, prefix);
        QFETCH(QString, goButton);

        LoadedExplorer loaded(file);
        QVERIFY(loaded.tool);
        TPlugins &host = *loaded.host;
        FakeSivanoCore &core = loaded.core;
        const TempProgramFolder &folder = loaded.folder;
        const QString settingsFile = folder.filePath(settings);

        // Saves first and then reads the file. A file that cannot be opened gives an empty array.
        auto savedText = [&] {
            host.SaveOptions();
            QFile saved(settingsFile);
            return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
        };
        // A failed QVERIFY inside the lambda returns from the lambda only; the failure is still
        // recorded for the test.
        auto write = [&](const QByteArray &text) {
            QFile out(settingsFile);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(text);
        };
        host.LoadOptions();
        QVERIFY(savedText().contains("<" + root.toUtf8()));
        // A document whose root is "Other" must come back under the library's own root, with its
        // child element kept.
        write("<Other><Kept Value=\"1\"/></Other>");
        host.LoadOptions();
        const QByteArray renamed = savedText();
        QVERIFY2(renamed.contains("<" + root.toUtf8() + ">") && renamed.contains("<Kept"), renamed.constData());
        // An unterminated tag cannot be parsed, so loading logs a message. For the ftp row, that
        // message begins "FTPEX: settings not read".
        write("<broken");
        host.LoadOptions();
        QVERIFY(!core.log.isEmpty());
        QVERIFY2(core.log.last().startsWith(prefix + QStringLiteral("settings not read")), qPrintable(core.log.last()));

        loaded.tool->Execute(0);
        QWidget *window = core.forms.value(0);
        QVERIFY(window);
        auto *go = window->findChild<QToolButton *>(goButton);
        QVERIFY(go);
        // Draws the icon at 16 by 16 in ARGB32, so images from different sources compare pixel by
        // pixel.
        auto glyph = [go] { return go->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); };
        const QImage builtIn = glyph();
        QVERIFY(!builtIn.isNull());

        const QString skin = folder.filePath(QStringLiteral("Skins/Red"));
        QVERIFY(QDir().mkpath(skin));
        QImage red(16, 16, QImage::Format_RGB32);
        red.fill(Qt::red);
        // Only the corner pixel is blue; the centre pixel checked below stays red.
        red.setPixel(0, 0, qRgb(0, 0, 255));
        // The file is named GoButton.bmp in every row, also for the news window, whose button is
        // called FilterButton.
        QVERIFY(red.save(skin + QStringLiteral("/GoButton.bmp"), "BMP"));
        host.SetSkin(skin);
        QCOMPARE(glyph().pixel(8, 8), qRgb(255, 0, 0));
        // An empty skin must give back exactly the built-in image.
        host.SetSkin(QString());
        QCOMPARE(glyph(), builtIn);

        const QString title = window->windowTitle();
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("Languages")));
        QFile language(folder.filePath(QStringLiteral("Languages/German.xml")));
        QVERIFY(language.open(QIODevice::WriteOnly));
        // An empty Strings element means the language holds nothing for the library.
        language.write("<Language><Strings/></Language>");
        language.close();
        host.SetLanguage(QStringLiteral("German"));
        QCOMPARE(window->windowTitle(), title);
        // The only log entry is still the one from the broken settings file.
        QCOMPARE(core.log.size(), 1);
    }
};

// Builds the application object and runs each slot once per data row.
QTEST_MAIN(TestExplorerPlugins)
#include "tst_explorerplugins.moc"
