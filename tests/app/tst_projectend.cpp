// The built program on a private X server: a project that ends shows its
// end-of-project dialog, and keys pressed as a user would answer it; what
// the dialog opens goes to the desktop's opener.
#include "common/programcopy.h"
#include "common/testfiles.h"
#include "common/testserver.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "core/engine/pftp.h"
#include "core/engine/pweb.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int KeyTab = 0x09;
constexpr int KeyReturn = 0x0D;
constexpr int KeySpace = 0x20;
constexpr int KeyEscape = 0x1B;
constexpr int KeyEnd = 0x23;
constexpr int KeyDown = 0x28;

// The file named name somewhere under folder; empty when there is none.
QString fileBelow(const QString &folder, const QString &name)
{
    QDirIterator found(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
    return found.hasNext() ? found.next() : QString();
}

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
        QTemporaryDir work;
        QVERIFY(work.isValid());
        ProgramCopy program(server.display());
        const QString file = program.filePath(QStringLiteral("Listing.spf"));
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
        QVERIFY(program.writeOwnOptions(QStringLiteral("<UseLog>-1</UseLog><DetailLog>-1</DetailLog>"
                                                       "<WebNoDialog>0</WebNoDialog><TipOfTheDay>0</TipOfTheDay>"
                                                       "<MonitorPrompt>0</MonitorPrompt>")));
        // The export's proposed name is in the folder the program runs in.
        program.setWorkingDirectory(work.path());
        QProcess *running = program.start();
        QVERIFY(running);
        const auto log = [&program] { return program.log(); };

        // The project handed over as a second start would.
        program.startSecond({file});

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

        QVERIFY(ProgramCopy::stop(running));
    }

    // A web project's dialog hands the help project it exports and the
    // project's folder to the desktop's opener; when the desktop finds
    // nothing to open the folder with, a box says so.
    void webProjectEndOpensThroughTheDesktop()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir work;
        QVERIFY(work.isValid());
        ProgramCopy program(server.display());
        QVERIFY(program.installFakeOpener());
        // What the project fetched: an empty save folder goes when it ends.
        const QString site = work.filePath(QStringLiteral("site"));
        QVERIFY(QDir().mkpath(site));
        {
            QFile page(site + QStringLiteral("/index.html"));
            QVERIFY(page.open(QIODevice::WriteOnly));
            QVERIFY(page.write("<html></html>\n") > 0);
        }
        const QString file = program.filePath(QStringLiteral("Site.spf"));
        {
            TPWeb project;
            project.Name = QStringLiteral("Site");
            project.SavePath = site;
            project.File = file;
            project.SaveFiles = true;
            project.Status = psWaiting;
            QString error;
            QVERIFY2(project.SaveToFile(file, &error), qPrintable(error));
        }
        QVERIFY(program.writeOptions(QStringLiteral("<WebNoDialog>0</WebNoDialog>")));
        program.setWorkingDirectory(work.path());
        QProcess *running = program.start();
        QVERIFY(running);
        const auto log = [&program] { return program.log(); };
        XKeyboard keyboard(server.display());
        // Handed over as a second start would; OK to the reopen question
        // ends it at once.
        const auto endProject = [&] {
            return program.startSecond({file})->waitForStarted() && keyboard.activate(QStringLiteral("Project Reopen"))
                   && keyboard.tap(KeyReturn) && keyboard.activate(QStringLiteral("Project Terminated"));
        };

        // The help project ticked as well (past the MHTML and links boxes;
        // this project collects no e-mails), then OK and the proposed name.
        QVERIFY2(endProject(), qPrintable(log() + keyboard.titles()));
        QVERIFY(keyboard.tap(KeyTab, 3));
        QVERIFY(keyboard.tap(KeySpace));
        QVERIFY(keyboard.tap(KeyReturn));
        const WindowId box = keyboard.activate(QStringLiteral("Export to HTML Help"));
        QVERIFY2(box, qPrintable(keyboard.titles()));
        QVERIFY(keyboard.acceptFileBox(box));
        const QString help = work.filePath(QStringLiteral("output.hhp"));
        // The two openers run side by side: in either order.
        const auto opened = [&program] {
            QStringList targets = program.fakeOpened();
            targets.sort();
            return targets;
        };
        const QStringList both{help, site};
        QTRY_COMPARE_WITH_TIMEOUT(opened().join(u'|'), both.join(u'|'), 30000);
        QVERIFY(QFile::exists(help));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] Closed Form TfoProjectTerminate\n")), 30000);

        // Nothing on the desktop opens folders now: OK with the folder
        // alone brings a box over the main window (both carry the
        // program's name).
        QVERIFY(program.installFakeOpener(true));
        const auto named = [&keyboard] { return keyboard.titles().split(QLatin1Char('|')).count(QStringLiteral("Sivano")); };
        QCOMPARE(named(), 1);
        QVERIFY2(endProject(), qPrintable(log() + keyboard.titles()));
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_COMPARE_WITH_TIMEOUT(opened(), both + QStringList{site}, 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(named() == 2, qPrintable(keyboard.titles()), XKeyboard::Patience);
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_VERIFY2_WITH_TIMEOUT(named() == 1, qPrintable(keyboard.titles()), XKeyboard::Patience);

        QVERIFY(ProgramCopy::stop(running));
    }

    // A site whose pictures fail three ways (not on the server, a port that
    // refuses, a certificate nobody trusts) beside one that arrives: the end
    // dialog counts and lists the failures, the project's history keeps
    // them as failed, and the saved page links the failed pictures online
    // and the good one locally.
    void failedDownloadsAreCountedAtTheEnd()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir site;
        QTemporaryDir certificates;
        QVERIFY(site.isValid() && certificates.isValid());
        QVERIFY(writeFile(site.filePath(QStringLiteral("good.gif")), "GIF89a"));
        TestServer web;
        TestServer secure;
        QVERIFY(web.start(QStringLiteral("http_server.py"), {site.path()}));
        QVERIFY(secure.start(QStringLiteral("http_server.py"), {site.path(), QStringLiteral("--tls"), certificates.path()}));
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closedPort = probe.serverPort();
        }
        const QString base = web.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/");
        const QString missing = base + QStringLiteral("missing.gif");
        const QString refused = QStringLiteral("http://127.0.0.1:%1/gone.gif").arg(closedPort);
        const QString untrusted = secure.baseUrl(QStringLiteral("https")) + QStringLiteral("/files/good.gif");
        QVERIFY(writeFile(site.filePath(QStringLiteral("index.html")),
                          QStringLiteral("<html><img src=\"good.gif\"><img src=\"missing.gif\"><img src=\"%1\">"
                                         "<img src=\"%2\"></html>")
                              .arg(refused, untrusted)
                              .toUtf8()));

        ProgramCopy program(server.display());
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        const QString save = program.downloads() + QStringLiteral("site");
        const QString file = program.writeSiteProject(base + QStringLiteral("index.html"));
        QVERIFY(!file.isEmpty());
        // Two tries more at most for each failure, so the refused port ends
        // soon whatever rule the plug-in applies to hosts that never answered.
        QVERIFY(program.writeOptions(QStringLiteral("<WebNoDialog>0</WebNoDialog><DetailLog>-1</DetailLog>"
                                                    "<Projects><Project File=\"%1\"/></Projects>"
                                                    "<Plugins><DownHttp><MaxRetry>2</MaxRetry></DownHttp></Plugins>")
                                         .arg(file)));
        QProcess *running = program.start();
        QVERIFY(running);
        const auto log = [&program] { return program.log(); };
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("] Opened Form TfoProjectTerminate\n")), qPrintable(log()),
                                  240000);
        XKeyboard keyboard(server.display());
        const WindowId dialog = keyboard.activate(QStringLiteral("Project Terminated"));
        QVERIFY2(dialog, qPrintable(keyboard.titles()));
        // Taller than the dialog of a project where nothing failed: the
        // list of failures is in it.
        QTest::qWait(500);
        const QImage picture = keyboard.picture(dialog);
        QVERIFY(!picture.isNull());
        QVERIFY2(picture.height() >= 400, qPrintable(QString::number(picture.height())));
        const QByteArray shots = qgetenv("SIVANO_TEST_SHOTS");
        if (!shots.isEmpty())
            picture.save(QString::fromLocal8Bit(shots) + QStringLiteral("/projectend-failures.png"));
        QVERIFY(keyboard.tap(KeyEscape));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("] Closed Form TfoProjectTerminate\n")), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("Project Site completed; 3 of its ")), qPrintable(log()),
                                  30000);

        // The history in the project file says which failed.
        XmlDocument saved;
        QVERIFY(saved.loadFromFile(file));
        const XmlElement *history = saved.root()->child(QStringLiteral("History"));
        QVERIFY(history);
        QMap<QString, QString> statuses;
        // A finished item is written without its status.
        for (const XmlElement *item : history->children()) {
            const QString status = item->attribute(QStringLiteral("Status"));
            statuses.insert(item->attribute(QStringLiteral("Url")), status.isEmpty() ? QStringLiteral("3") : status);
        }
        QCOMPARE(statuses.value(base + QStringLiteral("good.gif")), QStringLiteral("3"));
        for (const QString &url : {missing, refused, untrusted})
            QVERIFY2(statuses.value(url) == QStringLiteral("5"), qPrintable(url + QLatin1Char(' ') + statuses.value(url)));

        // The saved page: the picture that arrived is local, the others are
        // their addresses, as online.
        const QString page = fileBelow(save, QStringLiteral("index.html"));
        QVERIFY2(!page.isEmpty(), qPrintable(save));
        QCOMPARE(QString::fromUtf8(readFile(page)),
                 QStringLiteral("<html><img src=\"good.gif\"><img src=\"%1\"><img src=\"%2\"><img src=\"%3\"></html>")
                     .arg(missing, refused, untrusted));
        QVERIFY(QFile::exists(QFileInfo(page).dir().filePath(QStringLiteral("good.gif"))));

        QVERIFY(ProgramCopy::stop(running));
    }

    // With the default setting no dialog comes at the end: a project whose
    // picture is not on the server ends with the failure kept in its file,
    // reason and all. Opened again to retry it later (not started), its row
    // leads in one step to its properties, whose last page lists the
    // address and the reason; in English and in French.
    void failuresAreListedInTheProperties_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("reopenTitle");
        QTest::addColumn<QString>("propertiesTitle");
        QTest::addColumn<int>("viewMenu");
        QTest::newRow("English") << QStringLiteral("English") << QStringLiteral("Project Reopen")
                                 << QStringLiteral("Project Properties") << int('V');
        QTest::newRow("French") << QStringLiteral("French") << QStringLiteral("Réouverture du projet")
                                << QStringLiteral("Propriétés du projet") << int('A');
    }

    void failuresAreListedInTheProperties()
    {
        QFETCH(QString, language);
        QFETCH(QString, reopenTitle);
        QFETCH(QString, propertiesTitle);
        QFETCH(int, viewMenu);
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir site;
        QVERIFY(site.isValid());
        QVERIFY(writeFile(site.filePath(QStringLiteral("good.gif")), "GIF89a"));
        QVERIFY(writeFile(site.filePath(QStringLiteral("index.html")),
                          "<html><img src=\"good.gif\"><img src=\"missing.gif\"></html>"));
        TestServer web;
        QVERIFY(web.start(QStringLiteral("http_server.py"), {site.path()}));
        const QString base = web.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/");
        const QString missing = base + QStringLiteral("missing.gif");

        ProgramCopy program(server.display());
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        const QString file = program.writeSiteProject(base + QStringLiteral("index.html"));
        QVERIFY(!file.isEmpty());
        QVERIFY(program.writeOptions(QStringLiteral("<Language>%1</Language><TipOfTheDay>0</TipOfTheDay>"
                                                    "<SelectedPage>ProjectDownloads</SelectedPage>"
                                                    "<Projects><Project File=\"%2\"/></Projects>")
                                         .arg(language, file)));
        QProcess *running = program.start();
        QVERIFY(running);
        const auto log = [&program] { return program.log(); };
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("Project Site completed; 1 of its ")), qPrintable(log()),
                                  120000);
        QVERIFY(!log().contains(QStringLiteral("TfoProjectTerminate")));

        // The project file keeps the failure and its reason.
        const auto failedReason = [&file, &missing] {
            XmlDocument saved;
            const XmlElement *history = saved.loadFromFile(file) ? saved.root()->child(QStringLiteral("History")) : nullptr;
            if (!history)
                return QString();
            for (const XmlElement *item : history->children()) {
                if (item->attribute(QStringLiteral("Url")) == missing && item->attribute(QStringLiteral("Status")) == QLatin1String("5"))
                    return item->attribute(QStringLiteral("Reason"));
            }
            return QString();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(failedReason().contains(QStringLiteral("404")), qPrintable(readFile(file)), 30000);

        // Opened again: Retry Broken Links, without starting.
        XKeyboard keyboard(server.display());
        QVERIFY(program.startSecond({file})->waitForStarted());
        QVERIFY2(keyboard.activate(reopenTitle), qPrintable(keyboard.titles()));
        QVERIFY(keyboard.tap(KeyDown, 2));
        QVERIFY(keyboard.tap(KeyTab));
        QVERIFY(keyboard.tap(KeySpace));
        QVERIFY(keyboard.tap(KeyReturn));
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("] Closed Form TfoProjectOpen\n")), qPrintable(log()),
                                  XKeyboard::Patience);

        // The project's properties, last page.
        QVERIFY2(openSelectionProperties(keyboard, propertiesTitle, true, viewMenu),
                 qPrintable(keyboard.titles() + log().right(2000)));
        const WindowId window = keyboard.activate(propertiesTitle);
        QVERIFY(window);
        const QImage general = keyboard.settledPicture(window);
        QVERIFY(keyboard.tap(KeyEnd));
        const QImage failed = keyboard.changedPicture(window, general);
        QVERIFY(!failed.isNull());
        if (qEnvironmentVariableIsSet("SIVANO_GRAB_DIR"))
            failed.save(qEnvironmentVariable("SIVANO_GRAB_DIR") + QStringLiteral("/properties-failed-") + language
                        + QStringLiteral(".png"));
        // Not started: the project waits with its failure still listed.
        QVERIFY(!log().contains(QStringLiteral("Project Site completed; 0 of its ")));

        QVERIFY(ProgramCopy::stop(running));
    }
};

QTEST_GUILESS_MAIN(TestProjectEnd)
#include "tst_projectend.moc"
