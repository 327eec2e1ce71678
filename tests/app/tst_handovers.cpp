// The built program on a private X server: addresses and project files
// handed over by second starts while the first copy is still starting, as
// a browser or file manager does when several are opened at once. Every
// one arrives, and every second start ends with 0 only then.
#include "common/programcopy.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <algorithm>

namespace {

constexpr int KeyReturn = 0x0D;
constexpr int Addresses = 10;
constexpr int Projects = 2;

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
            second->setProcessChannelMode(QProcess::SeparateChannels);
            second->start();
            seconds.append(second);
        }

        // A second start may win the lock from the first while both start:
        // it is the running copy then, and the first hands nothing over.
        // The reopen question of each project is answered with Return
        // until one process is left running.
        QList<QProcess *> all = seconds;
        all.prepend(first);
        QStringList names = items;
        names.prepend(QStringLiteral("(first)"));
        XKeyboard keyboard(server.display());
        const auto runningCount = [&] {
            return std::count_if(all.begin(), all.end(), [](QProcess *p) { return p->state() != QProcess::NotRunning; });
        };
        QElapsedTimer patience;
        patience.start();
        while (runningCount() > 1 && patience.elapsed() < 120000) {
            if (const WindowId question = keyboard.find(QStringLiteral("Project Reopen"))) {
                if (keyboard.activate(question, 5000))
                    keyboard.tap(KeyReturn);
                keyboard.waitForHidden(question, 5000);
            }
            QTest::qWait(100);
        }
        QVERIFY2(runningCount() == 1, qPrintable(program.log().right(3000) + keyboard.titles()));
        QProcess *instance = nullptr;
        for (int i = 0; i < all.size(); ++i) {
            QProcess *p = all.at(i);
            if (p->state() != QProcess::NotRunning) {
                instance = p;
                continue;
            }
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     qPrintable(names.at(i) + QLatin1Char(' ') + QString::fromUtf8(p->readAllStandardError())));
        }
        const QString log = program.log();
        for (int i = 0; i < Addresses; ++i) {
            const QString url = QStringLiteral("http://127.0.0.1:9/files/item%1.zip").arg(i);
            QVERIFY2(log.count(QStringLiteral("] Add Prompt ") + url) == 1, qPrintable(url + QLatin1Char('\n') + log));
        }
        // A project that came as the running copy's own argument was asked
        // about like the others, before it answered anyone.
        QVERIFY(ProgramCopy::stop(instance));
        projects.sort();
        QStringList indexed = program.indexedProjects();
        indexed.sort();
        QCOMPARE(indexed, projects);
    }
};

QTEST_MAIN(TestHandOvers)
#include "tst_handovers.moc"
