// The built program on a private X server: a project that ends shows its
// end-of-project dialog, and keys pressed as a user would answer it.
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "core/engine/pftp.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int KeyReturn = 0x0D;

} // namespace

class TestProjectEnd : public QObject
{
    Q_OBJECT

private slots:
    // An FTP project that only listed ends at once when opened with nothing
    // left to fetch: its dialog offers the listing, OK asks for the file and
    // Enter takes the name proposed, in the folder the program runs in.
    void endedProjectOffersItsExport()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir home;
        QTemporaryDir runtime;
        QTemporaryDir config;
        QTemporaryDir work;
        QVERIFY(home.isValid() && runtime.isValid() && config.isValid() && work.isValid());
        const QString file = home.filePath(QStringLiteral("Listing.spf"));
        {
            TPFtp project;
            project.Name = QStringLiteral("Listing");
            project.SavePath = work.path();
            project.File = file;
            project.SaveFiles = false;
            project.Status = psWaiting;
            project.AddFilesHandler();
            QString error;
            QVERIFY2(project.SaveToFile(file, &error), qPrintable(error));
        }
        QFile options(home.filePath(QStringLiteral("Options.xml")));
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write("<?xml version=\"1.0\"?>\n<Options><UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                      "<WebNoDialog>0</WebNoDialog><TipOfTheDay>0</TipOfTheDay><MonitorPrompt>0</MonitorPrompt>"
                      "</Options>\n");
        options.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIVANO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        const auto newProcess = [&](const QStringList &arguments) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            p->setWorkingDirectory(work.path());
            p->setProgram(QStringLiteral(SIVANO_BIN_DIR "/sivano"));
            p->setArguments(arguments);
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            return p;
        };
        const auto log = [&] {
            QFile f(home.filePath(QStringLiteral("sivano.log")));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };

        std::unique_ptr<QProcess> program = newProcess({});
        program->start();
        QVERIFY(program->waitForStarted(20000));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(InstanceClient::send(QStringLiteral("Sivano"), 0, 0, nullptr, 200), 30000);

        // The project handed over as a second start would.
        std::unique_ptr<QProcess> second = newProcess({file});
        second->start();
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitCode(), 0);

        XKeyboard keyboard(server.display());
        // Opening the file asks first how to reopen it; OK keeps the project
        // as it is, which ends it at once.
        QVERIFY2(keyboard.activate(QStringLiteral("Project Reopen")), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(KeyReturn));
        QVERIFY2(keyboard.activate(QStringLiteral("Project Terminated")), qPrintable(log() + keyboard.titles()));
        QVERIFY(log().contains(QStringLiteral("] Opened Form TfoFtpTerminate\n")));
        QVERIFY(keyboard.tap(KeyReturn));
        const WindowId box = keyboard.activate(QStringLiteral("Export File List"));
        QVERIFY2(box, qPrintable(keyboard.titles()));
        QVERIFY(keyboard.acceptFileBox(box));

        const QString exported = work.filePath(QStringLiteral("files.html"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(exported), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] Closed Form TfoFtpTerminate\n")), 30000);
        QFile html(exported);
        QVERIFY(html.open(QIODevice::ReadOnly));
        QVERIFY(html.readAll().contains("ChangeColor"));

        program->terminate();
        QVERIFY(program->waitForFinished(30000));
        QCOMPARE(program->exitCode(), 0);
        ExchangeBlock block;
        if (block.open())
            block.unlink();
    }
};

QTEST_GUILESS_MAIN(TestProjectEnd)
#include "tst_projectend.moc"
