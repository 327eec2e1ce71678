// The built program on a private X server, started with its settings file
// cut short. The language chosen is in that file, so the box that says what
// happened speaks the language of the desktop's locale when the program has
// it, English otherwise; the file is kept beside the new one. The log line
// holds what the box says.

#include "common/programcopy.h"
#include "common/testfiles.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"

#include <QDir>
#include <QTest>

namespace {

constexpr int KeyReturn = 0x0D;

} // namespace

class TestBrokenSettings : public QObject
{
    Q_OBJECT

private slots:
    void boxSpeaksTheDesktopsLanguage_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        const QByteArray cut = "<Options Version=\"1.1\"><Language>English</Language><UseLog>-1</Use";
        const QString french = QStringLiteral("Le fichier de réglages %1 n’a pas pu être lu (");
        QTest::newRow("cut, LANG French") << cut << "LANG" << "fr_FR.UTF-8" << french;
        QTest::newRow("cut, LC_ALL French") << cut << "LC_ALL" << "fr_CA.UTF-8" << french;
        QTest::newRow("cut, LC_MESSAGES French") << cut << "LC_MESSAGES" << "fr_BE.UTF-8" << french;
        // No language file for German: English.
        QTest::newRow("cut, LANG German") << cut << "LANG" << "de_DE.UTF-8"
                                          << QStringLiteral("The settings file %1 could not be read (");
        const QString notSettings = QStringLiteral("Le fichier de réglages %1 n’a pas pu être lu (le document n’est pas "
                                                   "un fichier de réglages)");
        QTest::newRow("another document, LANG French")
            << QByteArray("<Project Type=\"Web\"><Name>x</Name></Project>") << "LANG" << "fr_FR.UTF-8" << notSettings;
    }

    void boxSpeaksTheDesktopsLanguage()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, variable);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        ProgramCopy program(server.display());
        for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            program.unsetVariable(QString::fromLatin1(name));
        program.setVariable(variable, locale);
        // Started before: the language is the one the settings chose.
        QVERIFY(QDir().mkpath(program.config() + QStringLiteral("/Volmund")));
        QVERIFY(writeFile(program.config() + QStringLiteral("/Volmund/Sivano.ini"), "[General]\nFirstLaunch=0\n"));
        const QString options = program.filePath(QStringLiteral("Options.xml"));
        QVERIFY(writeFile(options, settings));
        QProcess *running = program.process();
        running->start();
        QVERIFY(running->waitForStarted(20000));

        XKeyboard keyboard(server.display());
        const WindowId box = keyboard.waitForWindow(QStringLiteral("Sivano"));
        QVERIFY2(box, qPrintable(keyboard.titles()));
        QVERIFY(keyboard.activate(box));
        QTest::qWait(500);
        if (qEnvironmentVariableIsSet("SIVANO_GRAB_DIR"))
            keyboard.settledPicture(box).save(qEnvironmentVariable("SIVANO_GRAB_DIR") + QStringLiteral("/start-box-")
                                              + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')
                                              + QStringLiteral(".png"));
        QVERIFY(keyboard.tap(KeyReturn));
        QVERIFY(keyboard.waitForHidden(box));

        const QString log = program.log();
        QVERIFY2(log.contains(QStringLiteral("] ") + expected.arg(options)), qPrintable(log));
        QVERIFY2(log.contains(options + QStringLiteral(".broken")), qPrintable(log));
        QCOMPARE(readFile(options + QStringLiteral(".broken")), settings);
        QVERIFY(ProgramCopy::stop(running));
    }
};

QTEST_GUILESS_MAIN(TestBrokenSettings)
#include "tst_brokensettings.moc"
