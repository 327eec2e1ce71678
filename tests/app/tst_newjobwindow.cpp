// The built program on a private X server: the browser side hands over a web
// address for a new job, the wizard opens on the site's page, the user goes
// through it with the Enter key and confirms the project file; the project
// is created, saved in its file and listed in the settings at exit.

#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>


namespace {

constexpr int VkReturn = 0x0D;
constexpr qint32 CmdNewJobUrl = 17;

} // namespace

class TestNewJobWindow : public QObject
{
    Q_OBJECT

private slots:
    void webProjectFromTheBrowserSide()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir home;
        QTemporaryDir runtime;
        QVERIFY(home.isValid() && runtime.isValid());
        const QString downloads = home.filePath(QStringLiteral("Downloads/"));
        QFile options(home.filePath(QStringLiteral("Options.xml")));
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                      "<DownloadDir>"
                      + downloads.toUtf8() + "</DownloadDir><DisableMentorix>-1</DisableMentorix></Options>\n");
        options.close();
        const QString pluginFolder = home.filePath(QStringLiteral("Plugins"));
        QVERIFY(QDir().mkpath(pluginFolder));
        QVERIFY(QFile::copy(QStringLiteral(SIVANO_PLUGIN_DIR "/HttpProtocol.so"),
                            pluginFolder + QStringLiteral("/HttpProtocol.so")));
        QFile::setPermissions(pluginFolder + QStringLiteral("/HttpProtocol.so"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        program.setProcessEnvironment(env);
        program.setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        QVERIFY(program.waitForStarted(20000));
        const auto log = [&] {
            QFile f(home.filePath(QStringLiteral("sivano.log")));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200), 20000);

        // The browser side leaves the address and asks for a new job; the
        // answer comes only once the wizard is done.
        ExchangeBlock block;
        QVERIFY2(block.open(), qPrintable(block.errorString()));
        block.SetUrl(QStringLiteral("http://www.example.com/"));
        InstanceClient::send(QStringLiteral("Sivano"), CmdNewJobUrl, 0, nullptr, 200);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("Opened Form TfoNewJob")), 20000);

        // Site, mask, name and folder, limits, accepted and refused
        // extensions: six times Enter, then the project file box opens in
        // the project's folder with the project's name.
        XKeyboard keyboard(server.display());
        const QString projectFile = downloads + QStringLiteral("example/example.spf");
        QVERIFY2(keyboard.activate(QStringLiteral("New job")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(VkReturn, 6));
        const WindowId fileBox = keyboard.activate(QStringLiteral("Save As"));
        QVERIFY2(fileBox, qPrintable(keyboard.titles() + log()));
        QVERIFY(keyboard.acceptFileBox(fileBox));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(projectFile), 10000);

        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        QFile saved(projectFile);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray project = saved.readAll();
        QVERIFY(project.contains("http://www.example.com/"));
        QVERIFY(project.contains("<Name>example</Name>"));
        QFile settings(home.filePath(QStringLiteral("Options.xml")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY2(settings.readAll().contains(projectFile.toUtf8()), qPrintable(log()));
    }
};

QTEST_MAIN(TestNewJobWindow)
#include "tst_newjobwindow.moc"
