// The program installed into a prefix as a user would install it: the
// layout of the program folder and the desktop files, the file type as the
// desktop's tools see it, and a start through bin/sivano that finds its
// folder behind the link, registers the type beside the menu entry and
// shows a window the menu entry is tied to.
#include "common/programcopy.h"
#include "common/xvfbserver.h"
#include "platform/autostart.h"
#include "platform/exchangeprefix.h"
#include "platform/xcbdesktop.h"
#include "platform/xcbsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include "testpaths.h"

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a tool to its end; its exit code, or -1 when it did not run. Its
// output (both channels) goes to output.
int run(const QString &program, const QStringList &arguments, QByteArray &output,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    output = process.readAll();
    return process.exitCode();
}

// The main window of the program on the display: the visible top-level
// window of WM_CLASS class "Sivano" with that title.
WindowId mainWindow(XcbDesktop &desktop)
{
    for (WindowId window : desktop.topLevelWindows()) {
        const std::optional<WindowInfo> info = desktop.windowInfo(window);
        if (info && info->visible && info->className == QLatin1String("Sivano") && info->title == QLatin1String("Sivano"))
            return window;
    }
    return 0;
}

// The number of 32-bit values of the window's _NET_WM_ICON: width, height
// and the pixels of each picture it offers.
quint32 iconValues(const QByteArray &display, WindowId window)
{
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    quint32 values = 0;
    if (c && !xcb_connection_has_error(c)) {
        const xcb_atom_t icon = Xcb::atom(c, "_NET_WM_ICON");
        const Xcb::Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, icon, XCB_ATOM_CARDINAL, 0, 1 << 20), nullptr));
        if (reply && reply->format == 32)
            values = reply->value_len;
    }
    if (c)
        xcb_disconnect(c);
    return values;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void installedProgramFindsItsFolderAndRegistersItsType()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString prefix = QFileInfo(root.path()).canonicalFilePath() + QStringLiteral("/prefix");
        const QString folder = prefix + QStringLiteral("/lib/sivano");
        const QString data = prefix + QStringLiteral("/share");
        const QString config = prefix + QStringLiteral("/config");

        QByteArray output;
        const int installed = run(QStringLiteral(SIVANO_CMAKE_COMMAND),
                                  {QStringLiteral("--install"), QStringLiteral(SIVANO_BUILD_DIR), QStringLiteral("--prefix"), prefix},
                                  output);
        QVERIFY2(installed == 0, output.constData());

        // The program folder as the build lays it out, and the desktop files.
        QStringList files = {QStringLiteral("lib/sivano/sivano"),
                             QStringLiteral("lib/sivano/Languages/English.xml"),
                             QStringLiteral("lib/sivano/Languages/French_tips.xml"),
                             QStringLiteral("lib/sivano/Mentorix/English/Main.xml"),
                             QStringLiteral("lib/sivano/Mentorix/French/Options_Speed.xml"),
                             QStringLiteral("lib/sivano/Help/index.html"),
                             QStringLiteral("lib/sivano/Help/sivano.css"),
                             QStringLiteral("lib/sivano/Help/en/index.html"),
                             QStringLiteral("lib/sivano/Help/fr/main.html"),
                             QStringLiteral("share/applications/sivano.desktop"),
                             QStringLiteral("share/mime/packages/sivano.xml"),
                             QStringLiteral("share/icons/hicolor/scalable/apps/sivano.svg"),
                             QStringLiteral("share/icons/hicolor/scalable/mimetypes/application-x-sivano.svg")};
        for (const char *size : {"16", "22", "24", "32", "48", "64", "128", "256"}) {
            const QString sized = QStringLiteral("share/icons/hicolor/%1x%1/").arg(QLatin1String(size));
            files << sized + QStringLiteral("apps/sivano.png") << sized + QStringLiteral("mimetypes/application-x-sivano.png");
        }
        const QStringList plugins = QDir(QStringLiteral(SIVANO_PLUGIN_DIR)).entryList({QStringLiteral("*.so")}, QDir::Files);
        QVERIFY(plugins.contains(QStringLiteral("HttpProtocol.so")));
        for (const QString &plugin : plugins)
            files << QStringLiteral("lib/sivano/Plugins/") + plugin;
        for (const QString &file : files)
            QVERIFY2(QFileInfo(prefix + QLatin1Char('/') + file).isFile(), qPrintable(file));
        for (const char *dir : {"Skins", "Icons"})
            QVERIFY2(QFileInfo(folder + QLatin1Char('/') + QLatin1String(dir)).isDir(), dir);
        QVERIFY(QFileInfo(folder + QStringLiteral("/sivano")).isExecutable());
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/.keep")));
        const QFileInfo link(prefix + QStringLiteral("/bin/sivano"));
        QVERIFY(link.isSymLink());
        QCOMPARE(link.symLinkTarget(), folder + QStringLiteral("/sivano"));

        // The desktop's own tools know a project file by its name once the
        // type database of the prefix is built.
        const QString updateMime = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        QVERIFY2(!updateMime.isEmpty() && !xdgMime.isEmpty() && !validate.isEmpty(),
                 "shared-mime-info, xdg-utils and desktop-file-utils come with tools/setup.sh");
        QCOMPARE(run(updateMime, {data + QStringLiteral("/mime")}, output), 0);
        const QString project = root.filePath(QStringLiteral("x.spf"));
        {
            QFile file(project);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<?xml version=\"1.0\"?>\n<Project/>\n");
        }
        QProcessEnvironment desktopEnv = QProcessEnvironment::systemEnvironment();
        // No desktop session: xdg-mime asks the shared MIME database itself.
        const QStringList session = {QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("DESKTOP_SESSION"),
                                     QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("GNOME_DESKTOP_SESSION_ID")};
        for (const QString &name : session)
            desktopEnv.remove(name);
        desktopEnv.insert(QStringLiteral("XDG_DATA_HOME"), data);
        desktopEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        QCOMPARE(run(xdgMime, {QStringLiteral("query"), QStringLiteral("filetype"), project}, output, desktopEnv), 0);
        QVERIFY2(output.trimmed() == "application/x-sivano",
                 output.constData());  // "mimetype" of libfile-mimeinfo-perl, which xdg-utils recommends

        // Settings of the installed program: the log in detail, and the
        // start with the session on, which writes the autostart entry.
        {
            QFile options(folder + QStringLiteral("/Options.xml"));
            QVERIFY(options.open(QIODevice::WriteOnly));
            options.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                         "<TipOfTheDay>0</TipOfTheDay><MonitorPrompt>0</MonitorPrompt>"
                                         "<LastUpdateCheck>99999999</LastUpdateCheck><DropVisible>0</DropVisible>"
                                         "<LaunchWindows>-1</LaunchWindows><DownloadDir>%1/</DownloadDir></Options>\n")
                              .arg(root.path())
                              .toUtf8());
        }
        const QString menuEntry = data + QStringLiteral("/applications/sivano.desktop");
        const QString mimePackage = data + QStringLiteral("/mime/packages/sivano.xml");
        const QByteArray menuText = readAll(menuEntry);
        const QDateTime menuWritten = QFileInfo(menuEntry).lastModified();
        const QDateTime mimeWritten = QFileInfo(mimePackage).lastModified();

        // The installed program finds its folder itself.
        ProgramCopy copy(server.display());
        copy.unsetVariable(QStringLiteral("SIVANO_HOME"));
        copy.setVariable(QStringLiteral("XDG_DATA_HOME"), data);
        copy.setVariable(QStringLiteral("XDG_CONFIG_HOME"), config);
        for (const QString &name : session)
            copy.unsetVariable(name);
        copy.setProgram(link.filePath());
        copy.setWorkingDirectory(root.path());
        QProcess *program = copy.process();
        program->start();
        QVERIFY(program->waitForStarted(20000));

        // The folder behind the link: the log is written there, and every
        // plug-in the program has loaded comes from its Plugins/.
        const QString logFile = folder + QStringLiteral("/sivano.log");
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(readAll(logFile)).contains(QStringLiteral(") Application Launched\n")), 30000);
        QVERIFY(!QFileInfo::exists(prefix + QStringLiteral("/bin/sivano.log")));
        const QString maps = QStringLiteral("/proc/%1/maps").arg(program->processId());
        for (const QString &plugin : plugins) {
            const QString loaded = folder + QStringLiteral("/Plugins/") + plugin;
            QTRY_VERIFY2_WITH_TIMEOUT(QString::fromUtf8(readAll(maps)).contains(loaded), qPrintable(loaded), 30000);
        }
        QVERIFY(!readAll(maps).contains(SIVANO_PLUGIN_DIR));

        // The window is tied to the menu entry and carries the icon.
        XcbDesktop desktop(server.display());
        WindowId window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = mainWindow(desktop)) != 0, 30000);
        QVERIFY(menuText.contains("\nStartupWMClass=Sivano\n"));
        // At least one picture: width, height and width * height pixels.
        QVERIFY(iconValues(server.display(), window) >= 2 + 16 * 16);

        // The file type went in beside the menu entry, which stays as the
        // install wrote it, and so does the installed type.
        const QString registration = data + QStringLiteral("/applications/sivano-project.desktop");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(registration), 10000);
        const QString registered = QString::fromUtf8(readAll(registration));
        QVERIFY2(registered.contains(QStringLiteral("\nExec=\"") + folder + QStringLiteral("/sivano\" %f\n")), qPrintable(registered));
        QVERIFY(registered.contains(QStringLiteral("\nIcon=sivano\n")));
        QCOMPARE(readAll(menuEntry), menuText);
        QCOMPARE(QFileInfo(menuEntry).lastModified(), menuWritten);
        QCOMPARE(QFileInfo(mimePackage).lastModified(), mimeWritten);
        // A copy under an exchange prefix of its own, as every test copy is,
        // is not the user's program: it writes no autostart entry.
        const QString autostart = config + QStringLiteral("/autostart/sivano.desktop");
        QTest::qWait(2000);
        QVERIFY(!QFileInfo::exists(autostart));
        // The entry the installed program writes for its user.
        {
            const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
            const QByteArray prefix = qgetenv(ExchangePrefix::Variable);
            qputenv("XDG_CONFIG_HOME", config.toUtf8());
            qunsetenv(ExchangePrefix::Variable);
            Autostart::setEnabled(true, folder + QStringLiteral("/sivano"));
            qputenv("XDG_CONFIG_HOME", configHome);
            if (!prefix.isEmpty())
                qputenv(ExchangePrefix::Variable, prefix);
        }
        QVERIFY(QFileInfo::exists(autostart));
        QVERIFY(readAll(autostart).contains("\nIcon=sivano\n"));

        // The menu entry, the type's entry and the autostart entry are all
        // what the desktop entry format allows.
        for (const QString &file : {menuEntry, registration, autostart}) {
            QCOMPARE(run(validate, {file}, output), 0);
            QVERIFY2(!output.contains("error:") && !output.contains("warning:"), output.constData());
        }

        QVERIFY(ProgramCopy::stop(program));
    }
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
