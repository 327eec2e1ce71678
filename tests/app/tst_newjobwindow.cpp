// The built program on a private X server: the browser side hands over a web
// address for a new job, the wizard opens on the site's page, the user goes
// through it with the Enter key and confirms the project file; the project
// is created, saved in its file and listed in the settings at exit.

#include "common/programcopy.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "core/fosivano.h"
#include "platform/exchangeblock.h"

#include <QFile>
#include <QTest>

namespace {

constexpr int VkReturn = 0x0D;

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
        ProgramCopy program(server.display());
        const QString downloads = program.downloads();
        QVERIFY(program.writeOptions(QStringLiteral("<DisableMentorix>-1</DisableMentorix>")));
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        QProcess *running = program.start();
        QVERIFY(running);
        const auto log = [&program] { return program.log(); };

        // The browser side leaves the address and asks for a new job; the
        // answer comes only once the wizard is done.
        ExchangeBlock block;
        QVERIFY2(block.open(), qPrintable(block.errorString()));
        block.SetUrl(QStringLiteral("http://www.example.com/"));
        program.send(TfoSivano::CmdNewJobUrl, 0, nullptr, 200);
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

        QVERIFY(ProgramCopy::stop(running));
        QFile saved(projectFile);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray project = saved.readAll();
        QVERIFY(project.contains("http://www.example.com/"));
        QVERIFY(project.contains("<Name>example</Name>"));
        QFile settings(program.filePath(QStringLiteral("Options.xml")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY2(settings.readAll().contains(projectFile.toUtf8()), qPrintable(log()));
    }
};

QTEST_MAIN(TestNewJobWindow)
#include "tst_newjobwindow.moc"
