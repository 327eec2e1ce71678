// The built program on a private X server: addresses and project files
// handed over by second starts while the first copy is still starting, as
// a browser or file manager does when several are opened at once. Every
// one arrives, and every second start ends with 0 only then.
#include "common/programcopy.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "base/xmldocument.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <algorithm>

namespace {

constexpr int KeyReturn = 0x0D;
constexpr int Addresses = 10;
constexpr int Projects = 2;

QStringList indexedProjects(const ProgramCopy &program)
{
    XmlDocument doc;
    QStringList files;
    if (!doc.loadFromFile(program.filePath(QStringLiteral("Options.xml"))))
        return files;
    if (const XmlElement *projects = doc.root()->child(QStringLiteral("Projects"))) {
        for (const XmlElement *e : projects->children(QStringLiteral("Project")))
            files.append(e->attribute(QStringLiteral("File")));
    }
    files.sort();
    return files;
}

} // namespace

class TestHandOvers : public QObject
{
    Q_OBJECT

private slots:
    void handOversWhileStarting()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        ProgramCopy program(server.display());
        QVERIFY(program.installPlugin(QStringLiteral("HttpProtocol.so")));
        QVERIFY(program.writeOptions(QStringLiteral("<DownAutoStart>0</DownAutoStart><WebNoDialog>-1</WebNoDialog>")));
        QStringList items;
        for (int i = 0; i < Addresses; ++i)
            items.append(QStringLiteral("http://127.0.0.1:9/files/item%1.zip").arg(i));
        QStringList projects;
        for (int i = 0; i < Projects; ++i)
            projects.append(program.writeWebProject(QStringLiteral("Site%1").arg(i)));
        QVERIFY(!projects.contains(QString()));
        items += projects;
        std::shuffle(items.begin(), items.end(), *QRandomGenerator::global());

        // Each second start at its own moment in the first half second.
        QList<int> moments;
        for (int i = 0; i < items.size(); ++i)
            moments.append(int(QRandomGenerator::global()->bounded(500)));
        std::sort(moments.begin(), moments.end());
        QProcess *first = program.process();
        first->start();
        QVERIFY(first->waitForStarted(20000));
        QElapsedTimer clock;
        clock.start();
        QList<QProcess *> seconds;
        for (int i = 0; i < items.size(); ++i) {
            while (clock.elapsed() < moments.at(i))
                QThread::msleep(2);
            QProcess *second = program.process({items.at(i)});
            second->start();
            seconds.append(second);
        }

        // The reopen question of each project is answered with Return.
        XKeyboard keyboard(server.display());
        const auto running = [&] {
            return std::any_of(seconds.begin(), seconds.end(), [](QProcess *p) {
                return p->state() != QProcess::NotRunning;
            });
        };
        QElapsedTimer patience;
        patience.start();
        while (running() && patience.elapsed() < 120000) {
            if (const WindowId question = keyboard.find(QStringLiteral("Project Reopen"))) {
                if (keyboard.activate(question, 5000))
                    keyboard.tap(KeyReturn);
                keyboard.waitForHidden(question, 5000);
            }
            QTest::qWait(100);
        }
        QVERIFY2(!running(), qPrintable(program.log() + keyboard.titles()));
        for (int i = 0; i < seconds.size(); ++i) {
            QProcess *second = seconds.at(i);
            QVERIFY2(second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0,
                     qPrintable(items.at(i) + QLatin1Char(' ') + QString::fromUtf8(second->readAllStandardError())));
        }
        const QString log = program.log();
        for (int i = 0; i < Addresses; ++i) {
            const QString url = QStringLiteral("http://127.0.0.1:9/files/item%1.zip").arg(i);
            QVERIFY2(log.count(QStringLiteral("] Add Prompt ") + url) == 1, qPrintable(url + QLatin1Char('\n') + log));
        }
        QVERIFY(first->state() == QProcess::Running);
        QVERIFY(ProgramCopy::stop(first));
        projects.sort();
        QCOMPARE(indexedProjects(program), projects);
    }
};

QTEST_MAIN(TestHandOvers)
#include "tst_handovers.moc"
