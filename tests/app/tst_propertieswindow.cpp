// The built program on a private X server, worked with the keyboard: a
// project reopened at start-up is picked in the Projects view and its
// properties window opened from View > Properties; a limit changed there and
// confirmed with OK is in the project's file after exit, and closing the
// project from the list takes its open properties window with it.
#include "common/programcopy.h"
#include "common/testfiles.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "core/engine/project.h"

#include <QTest>

#include <memory>

namespace {

constexpr int KeyTab = 0x09;
constexpr int KeyUp = 0x26;
constexpr int KeyDown = 0x28;
constexpr int KeyDelete = 0x2E;

const QString PropertiesTitle = QStringLiteral("Project Properties");

int maxFiles(const QString &projectFile)
{
    std::unique_ptr<TSProject> project = TSProject::LoadFromFile(projectFile);
    return project ? project->MaxFiles : -1;
}

} // namespace

class TestPropertiesWindow : public QObject
{
    Q_OBJECT

private slots:
    void limitSetInPropertiesIsSavedAndClosingTheProjectClosesTheWindow()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        ProgramCopy program(server.display());
        const QString file = program.writeWebProject();
        QVERIFY(!file.isEmpty());
        QCOMPARE(maxFiles(file), 0);
        // Closing a project asks nothing.
        QVERIFY(program.writeOptions(QStringLiteral("<ConfProject>0</ConfProject><SelectedPage>ProjectDownloads</SelectedPage>"
                                                    "<Projects><Project File=\"%1\"/></Projects>")
                                         .arg(file)));

        // Filters page (second in the window's menu), "Limit number of files
        // to" on with its shown count, then OK.
        QProcess *running = program.start();
        QVERIFY(running);
        XKeyboard keyboard(server.display());
        QVERIFY2(openSelectionProperties(keyboard, PropertiesTitle), qPrintable(keyboard.titles() + program.log().right(2000)));
        QVERIFY(keyboard.activate(PropertiesTitle));
        QVERIFY(keyboard.tap(KeyDown));
        QVERIFY(keyboard.chord({XKeyboard::AltKey}, 'U'));
        // Alt+O is also "Do not download more than" on this page: back to
        // the window's menu and the General page first.
        QVERIFY(keyboard.chord({XKeyboard::ShiftKey}, KeyTab));
        QVERIFY(keyboard.tap(KeyUp));
        QVERIFY(keyboard.chord({XKeyboard::AltKey}, 'O'));
        QVERIFY2(keyboard.waitForNoWindow(PropertiesTitle), qPrintable(keyboard.titles()));
        QVERIFY(ProgramCopy::stop(running));
        QVERIFY2(maxFiles(file) == 10000, readFile(file).constData());

        // The next session reopens the project; its window is open when the
        // project is closed from the list with Ctrl+Delete.
        running = program.start();
        QVERIFY(running);
        QVERIFY2(openSelectionProperties(keyboard, PropertiesTitle), qPrintable(keyboard.titles() + program.log().right(2000)));
        QVERIFY(keyboard.activate(QStringLiteral("Sivano")));
        QVERIFY(keyboard.chord({XKeyboard::ControlKey}, KeyDelete));
        QVERIFY2(keyboard.waitForNoWindow(PropertiesTitle), qPrintable(keyboard.titles() + program.log().right(2000)));
        QVERIFY(ProgramCopy::stop(running));
        // The project is no longer open, and closing it lost nothing the
        // user had set.
        const QString options = QString::fromUtf8(readFile(program.filePath(QStringLiteral("Options.xml"))));
        QVERIFY2(!options.contains(QStringLiteral("<Project File=\"%1\"").arg(file)), qPrintable(options));
        QCOMPARE(maxFiles(file), 10000);
    }
};

QTEST_MAIN(TestPropertiesWindow)
#include "tst_propertieswindow.moc"
