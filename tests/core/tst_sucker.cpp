#include "base/commatext.h"
#include "base/xmldocument.h"
#include "contract/notifier.h"
#include "core/engine/historyhost.h"
#include "core/engine/project.h"
#include "core/engine/projectservices.h"
#include "core/engine/projects.h"
#include "core/engine/pweb.h"
#include "core/engine/history.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/services/skins.h"
#include "core/sucker.h"
#include "core/headlesswindows.h"
#include "platform/soundplayer.h"
#include "common/testsupport.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <limits>
#include <stdexcept>

namespace {

struct RecordingPlayer : SoundPlayer
{
    QStringList *played;
    explicit RecordingPlayer(QStringList *p) : played(p) {}
    void stop() override { played->append(QStringLiteral("stop")); }
    void play(const QString &file) override { played->append(file); }
};

struct RecordingWindows : HeadlessWindows
{
    QStringList *calls;
    bool balloons = false;
    explicit RecordingWindows(QStringList *c) : calls(c) {}
    bool trayCanShowBalloons() const override { return balloons; }
    void trayShowBalloon(const QString &title, const QString &text, int timeoutMs, TBalloonIcon) override
    {
        calls->append(QStringLiteral("balloon %1/%2/%3").arg(title, text).arg(timeoutMs));
    }
    void showHint(const QString &title, const QString &text, int autoCloseMs) override
    {
        calls->append(QStringLiteral("hint %1/%2/%3").arg(title, text).arg(autoCloseMs));
    }
    void openDocument(const QString &file) override { calls->append(QStringLiteral("open ") + file); }
    void traySetIcon(const QIcon &icon) override { calls->append(QStringLiteral("icon %1").arg(icon.cacheKey())); }
    void playAgentScript(const QString &file, const QString &language, QObject *) override
    {
        calls->append(QStringLiteral("agent %1 %2").arg(file, language));
    }
};

// A controller in a temporary program folder, logging to its own file.
class Fixture
{
public:
    // Without useLog the log setting is left unset, as before the settings
    // are read.
    explicit Fixture(bool useLog = true)
    {
        LogFile::open(folder.filePath(QStringLiteral("test.log")));
        controller = std::make_unique<TSucker>();
        Sucker = controller.get();
        if (useLog)
            controller->Options->SetBool(optUseLog, true);
    }
    ~Fixture()
    {
        Sucker = nullptr;
        controller.reset();
        LogFile::close();
    }
    QString log() const
    {
        QFile f(folder.filePath(QStringLiteral("test.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    TSucker *operator->() const { return controller.get(); }

    TempProgramFolder folder;
    std::unique_ptr<TSucker> controller;
};

} // namespace

class TestSucker : public QObject
{
    Q_OBJECT

private slots:
    void formatSize_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("smallAsKb");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << true << "";
        QTest::newRow("one byte") << qint64(1) << false << "1 B";
        QTest::newRow("1024 plain") << qint64(1024) << false << "1024 B";
        QTest::newRow("1024 small") << qint64(1024) << true << "<1 KB";
        QTest::newRow("1025") << qint64(1025) << true << "1.0 KB";
        QTest::newRow("1 MB is still KB") << qint64(1048576) << true << "1024.0 KB";
        QTest::newRow("just over 1 MB") << qint64(1048577) << true << "1.0 MB";
        QTest::newRow("1.5 MB") << qint64(1572864) << true << "1.5 MB";
        QTest::newRow("1 GB is still MB") << qint64(1073741824) << true << "1024.0 MB";
        QTest::newRow("5 GB") << qint64(5) * 1073741824 << true << "5.000 GB";
        QTest::newRow("beyond 32 bits") << qint64(3) * 1099511627776 << true << "3072.000 GB";
    }
    void formatSize()
    {
        QFETCH(qint64, size);
        QFETCH(bool, smallAsKb);
        QFETCH(QString, expected);
        Fixture s;
        s->Options->SetBool(optDisplaySmallSize, smallAsKb);
        expected.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
        QCOMPARE(s->FormatSize(size), expected);
    }

    void formatSpeed()
    {
        Fixture s;
        QCOMPARE(s->FormatSpeed(0), QStringLiteral("0 k"));
        QCOMPARE(s->FormatSpeed(2048), s->FormatSize(2048));
    }

    void logGating_data()
    {
        QTest::addColumn<bool>("useLog");
        QTest::addColumn<bool>("detailLog");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<bool>("written");
        QTest::newRow("normal line") << true << false << false << true;
        QTest::newRow("detail line without DetailLog") << true << false << true << false;
        QTest::newRow("detail line with DetailLog") << true << true << true << true;
        QTest::newRow("log off") << false << true << false << false;
        QTest::newRow("log off, detail") << false << true << true << false;
    }
    void logGating()
    {
        QFETCH(bool, useLog);
        QFETCH(bool, detailLog);
        QFETCH(bool, detail);
        QFETCH(bool, written);
        Fixture s;
        s->Options->SetBool(optUseLog, useLog);
        s->Options->SetBool(optDetailLog, detailLog);
        s->Log(QStringLiteral("hello"), detail);
        QCOMPARE(s.log().contains(QStringLiteral("hello")), written);
    }

    void logLineFormat()
    {
        Fixture s;
        s->Log(QStringLiteral("Started"));
        const QString log = s.log();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[[^\\]]+ [^\\]]+\\] Started\n$")).match(log).hasMatch(),
                 qPrintable(log));
    }

    void nothingLoggedWithoutGlobalController()
    {
        Fixture s;
        Sucker = nullptr;
        s->Log(QStringLiteral("orphan"));
        QVERIFY(s.log().isEmpty());
    }

    // Detail lines from before the settings are read (the plug-ins load
    // first) are kept and written, in order and with their own time, once
    // the stored settings say to log details.
    void detailLinesBeforeTheSettings_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("written");
        QTest::newRow("log and details") << QByteArray("<UseLog>-1</UseLog><DetailLog>-1</DetailLog>") << true;
        QTest::newRow("log without details") << QByteArray("<UseLog>-1</UseLog><DetailLog>0</DetailLog>") << false;
        QTest::newRow("no log") << QByteArray("<UseLog>0</UseLog><DetailLog>-1</DetailLog>") << false;
    }
    void detailLinesBeforeTheSettings()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, written);
        Fixture s(false);
        s->Log(QStringLiteral("early detail http://bob:pw@host/"), true);
        s->Log(QStringLiteral("second early detail"), true);
        QVERIFY(!s.log().contains(QStringLiteral("early detail")));

        XmlDocument doc;
        QVERIFY(doc.loadFromData("<Options>" + stored + "</Options>"));
        s->LoadOptions(doc.root());
        const QString log = s.log();
        const qsizetype first = log.indexOf(QStringLiteral("] early detail http://***@host/\n"));
        const qsizetype second = log.indexOf(QStringLiteral("] second early detail\n"));
        const qsizetype loading = log.indexOf(QStringLiteral("] MAIN Load Options"));
        QCOMPARE(first >= 0, written);
        QCOMPARE(second >= 0, written);
        QCOMPARE(loading >= 0, written);
        QVERIFY(!log.contains(QStringLiteral("pw@")));
        if (written) {
            QVERIFY(first < second);
            QVERIFY(second < loading);
        }

        // Once the settings are read they alone decide: nothing more is kept.
        s->Options->SetBool(optDetailLog, false);
        s->Log(QStringLiteral("late detail"), true);
        s->Options->SetBool(optUseLog, true);
        s->Options->SetBool(optDetailLog, true);
        s->LoadOptions(doc.root());
        QVERIFY(!s.log().contains(QStringLiteral("late detail")));
    }

    void safeLogText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Project Execute: x" << "Project Execute: x";
        QTest::newRow("forged line") << "a\r\n[date] fake" << "a\\r\\n[date] fake";
        QTest::newRow("tab, escape, nul") << QStringLiteral("a\tb\x1b") + QChar(0) << "a\\tb\\x1b\\x00";
        QTest::newRow("login and password") << "Get http://bob:s3cret@host/f" << "Get http://***@host/f";
        QTest::newRow("login only") << "ftp://bob@host/" << "ftp://***@host/";
        QTest::newRow("two addresses") << "https://a:b@x and ftp://c:d@y" << "https://***@x and ftp://***@y";
        QTest::newRow("at sign in the password") << "Get http://bob:se@cret@host/f" << "Get http://***@host/f";
        QTest::newRow("blank in the password") << "Get http://bob:se cret@host/f x" << "Get http://***@host/f x";
        QTest::newRow("no path") << "Get https://bob:p w@host" << "Get https://***@host";
        QTest::newRow("query and fragment marks") << "http://b:p?q#r@host/" << "http://***@host/";
        QTest::newRow("login, then an address without one")
            << "http://a:b@h1/x => http://h2/y@z" << "http://***@h1/x => http://h2/y@z";
        QTest::newRow("at sign in the path stays") << "http://host/a@b" << "http://host/a@b";
        QTest::newRow("mail address stays") << "From bob@example.org" << "From bob@example.org";
        QTest::newRow("letters beyond ASCII stay") << QStringLiteral("Größe 東京 \U0001F600") << QStringLiteral("Größe 東京 \U0001F600");
        QTest::newRow("delete and C1 controls") << QStringLiteral("a\x7f b\u0085c") << "a\\x7f b\\x85c";
    }
    void safeLogText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(LogFile::safeText(text), expected);
        Fixture s;
        s->Log(text);
        QVERIFY(s.log().endsWith(expected + QLatin1Char('\n')));
    }

    // Each line is whole and in its place, whatever the length of the one
    // before, and readable as soon as Log returns.
    void linesOfMixedLengths()
    {
        Fixture s;
        const QString longText = QString(100000, QLatin1Char('x')) + QStringLiteral("é");
        const QStringList texts = {QStringLiteral("first"), longText, QStringLiteral("ß"), QString(),
                                   QStringLiteral("last")};
        QString expected;
        for (const QString &text : texts) {
            s->Log(text);
            expected += QStringLiteral("] ") + text + QLatin1Char('\n');
            QString written = s.log();
            written.remove(QRegularExpression(QStringLiteral("^\\[[^\\]]+ [^\\]]+"), QRegularExpression::MultilineOption));
            QCOMPARE(written, expected);
        }
        // A surrogate without its partner still ends the line.
        s->Log(QStringLiteral("half ") + QChar(0xD800));
        QVERIFY(s.log().endsWith(QStringLiteral("half \uFFFD\n")));
    }

    void exceptionLine()
    {
        Fixture s;
        QObject form;
        form.setObjectName(QStringLiteral("foMain"));
        QTimer timer(&form);
        timer.setObjectName(QStringLiteral("tmRefresh"));
        s->AppException(&timer, std::runtime_error("disk full\nreally"));
        QVERIFY2(s.log().endsWith(QStringLiteral("] EXCEPTION: std::runtime_error => disk full\\nreally\n"
                                                 "     tmRefresh foMain \n"
                                                 "     QTimer QObject \n")),
                 qPrintable(s.log()));
    }

    void newId_data()
    {
        QTest::addColumn<qint32>("next");
        QTest::addColumn<QList<qint32>>("ids");
        QTest::newRow("from the start") << 1 << QList<qint32>{1, 2, 3};
        QTest::newRow("wraps at the top") << std::numeric_limits<qint32>::max() << QList<qint32>{2147483647, 1, 2};
        QTest::newRow("broken counter restarts") << -5 << QList<qint32>{1, 2};
    }
    void newId()
    {
        QFETCH(qint32, next);
        QFETCH(QList<qint32>, ids);
        Fixture s;
        s->NextId = next;
        for (qint32 id : ids)
            QCOMPARE(s->NewId(), id);
    }

    void extensionInList()
    {
        QVERIFY(TSucker::ExtensionInList(QStringLiteral("ZIP"), QStringLiteral("exe,zip,rar")));
        QVERIFY(!TSucker::ExtensionInList(QStringLiteral("zi"), QStringLiteral("exe,zip")));
        QVERIFY(!TSucker::ExtensionInList(QStringLiteral("zip"), QString()));
    }

    void projectHistory()
    {
        Fixture s;
        QList<TSProject *> closed;
        s->OnProjectRemoved = [&](TSucker *, TSProject *p) { closed.append(p); };
        std::vector<std::unique_ptr<TSProject>> projects;
        for (int i = 1; i <= 11; ++i) {
            projects.push_back(std::make_unique<TSProject>());
            projects.back()->Id = i;
            projects.back()->File = QStringLiteral("/p/%1.spf").arg(i);
            s->Projects->Add(projects.back().get());
        }
        for (auto &p : projects)
            s->ProjectClosed(p.get());
        QCOMPARE(closed.size(), 11);
        QCOMPARE(s->Projects->Count(), 0);
        QStringList recent = CommaText::split(s->Options->GetStr(optProjectHistory));
        QCOMPARE(recent.size(), 10);
        QCOMPARE(recent.first(), QStringLiteral("/p/11.spf"));
        QCOMPARE(recent.last(), QStringLiteral("/p/2.spf"));

        s->ProjectClosed(projects[4].get());
        recent = CommaText::split(s->Options->GetStr(optProjectHistory));
        QCOMPARE(recent.size(), 10);
        QCOMPARE(recent.first(), QStringLiteral("/p/5.spf"));
        QCOMPARE(recent.count(QStringLiteral("/p/5.spf")), 1);
        QCOMPARE(recent.at(1), QStringLiteral("/p/11.spf"));

        // Names with blanks and commas keep their shape in the stored list.
        TSProject odd;
        odd.Id = 99;
        odd.File = QStringLiteral("/home/u/My Projects/a,b.spf");
        s->Projects->Add(&odd);
        s->ProjectClosed(&odd);
        recent = CommaText::split(s->Options->GetStr(optProjectHistory));
        QCOMPARE(recent.first(), odd.File);
        QCOMPARE(recent.at(1), QStringLiteral("/p/5.spf"));
    }

    void projectsReachTheController()
    {
        std::unique_ptr<TSProject> project;
        {
            Fixture s;
            s->NextId = 40;
            project = std::make_unique<TSProject>();
            QCOMPARE(project->Id, 40);
            QList<TSProject *> changed;
            s->OnProjectAdded = [&](TSucker *, TSProject *p) { changed.append(p); };
            project->AddBytes(5);
            QCOMPARE(changed, QList<TSProject *>({project.get()}));
            project->Name = QStringLiteral("site");
            QCOMPARE(HistoryHost().ProjectName(project.get()), QStringLiteral("site"));
        }
        // With the controller gone the project reaches nothing.
        project->AddBytes(5);
        QVERIFY(!ProjectServices().NewId);
    }

    void addFilter()
    {
        Fixture s;
        s->AddFilter(QStringLiteral("*/ads/*"));
        s->AddFilter(QStringLiteral("*/ads/*"));
        s->AddFilter(QString());
        s->AddFilter(QStringLiteral("*banner*"));
        QCOMPARE(s->Options->Filters.items(), (QStringList{"*/ads/*", "*banner*"}));
        const XmlElement *section = s->Options->GetSection(QStringLiteral("Filters"));
        QCOMPARE(section->childCount(), 2);
        QCOMPARE(section->childAt(1)->attribute(QStringLiteral("Value")), QStringLiteral("*banner*"));
    }

    void playSound()
    {
        Fixture s;
        QStringList played;
        s->WavePlayer = std::make_unique<RecordingPlayer>(&played);
        s->Sounds->addChild(QStringLiteral("DownComplete"), QStringLiteral("Sounds\\done.wav"));
        s->Sounds->addChild(QStringLiteral("PopupKilled"), QStringLiteral("/usr/share/pop.wav"));
        s->Sounds->addChild(QStringLiteral("ProjComplete"), QString());

        s->PlaySound(QStringLiteral("downcomplete"));
        QCOMPARE(played, (QStringList{QStringLiteral("stop"), s.folder.filePath(QStringLiteral("Sounds/done.wav"))}));
        played.clear();
        s->PlaySound(QStringLiteral("PopupKilled"));
        QCOMPARE(played.last(), QStringLiteral("/usr/share/pop.wav"));
        played.clear();
        // Events without a file play nothing.
        s->PlaySound(QStringLiteral("ProjComplete"));
        s->PlaySound(QStringLiteral("DownFailed"));
        QCOMPARE(played, (QStringList{QStringLiteral("stop"), QStringLiteral("stop")}));
        played.clear();
        s->Options->SetBool(optNoSound, true);
        s->PlaySound(QStringLiteral("PopupKilled"));
        QVERIFY(played.isEmpty());
    }

    void notify_data()
    {
        QTest::addColumn<bool>("hintsDisabled");
        QTest::addColumn<bool>("hintsMinimized");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<bool>("minimizeTray");
        QTest::addColumn<bool>("autoClose");
        QTest::addColumn<QString>("expected");
        QTest::newRow("balloon") << false << true << true << true << false << "balloon T/x/5000";
        QTest::newRow("hint window") << false << true << true << false << false << "hint T/x/0";
        QTest::newRow("hint closing itself") << false << true << true << false << true << "hint T/x/7000";
        QTest::newRow("not minimised") << false << true << false << true << false << "";
        QTest::newRow("HintsMinimized off") << false << false << true << true << false << "";
        QTest::newRow("hints disabled") << true << true << true << true << false << "";
    }
    void notify()
    {
        QFETCH(bool, hintsDisabled);
        QFETCH(bool, hintsMinimized);
        QFETCH(bool, minimized);
        QFETCH(bool, minimizeTray);
        QFETCH(bool, autoClose);
        QFETCH(QString, expected);
        Fixture s;
        QStringList calls;
        auto windows = std::make_unique<RecordingWindows>(&calls);
        windows->balloons = true;
        s->SetWindowServices(std::move(windows));
        s->Options->SetBool(optHintsDisabled, hintsDisabled);
        s->Options->SetBool(optHintsMinimized, hintsMinimized);
        s->Options->SetBool(optMinimizeTray, minimizeTray);
        s->Options->SetBool(optAutoCloseMsg, autoClose);
        s->Options->SetInt(optAutoCloseDelay, 7);
        if (minimized)
            s->AppMinimize();
        s->Notify(QStringLiteral("T"), QStringLiteral("x"));
        QCOMPARE(calls.join(QLatin1Char('|')), expected);
    }

    void idleEmptiesDeleteSpool()
    {
        Fixture s;
        s->Options->SetBool(optDetailLog, true);
        QPointer<QObject> a = new TSProject();
        QPointer<QObject> b = new QTimer();
        s->AddToDeleteSpool(a);
        s->AddToDeleteSpool(b);
        QVERIFY(a && b);
        s->AppIdle();
        QVERIFY(!a && !b);
        QVERIFY(s->DeleteSpool.empty());
        const QString log = s.log();
        const QStringList expected = {QStringLiteral("Adding to delete spool TSProject"),
                                      QStringLiteral("Adding to delete spool QTimer"),
                                      QStringLiteral("Cleaning delete spool"), QStringLiteral("Freeing TSProject"),
                                      QStringLiteral("Freeing QTimer"), QStringLiteral("Cleaning delete spool End")};
        qsizetype at = 0;
        for (const QString &line : expected) {
            at = log.indexOf(QStringLiteral("] ") + line + QLatin1Char('\n'), at);
            QVERIFY2(at >= 0, qPrintable(line));
        }
    }

    // A click on the completion balloon opens the last file; one that is
    // gone by then goes to the windows too, which tell the user.
    void balloonClickOpensTheLastFile()
    {
        Fixture s;
        QStringList calls;
        s->SetWindowServices(std::make_unique<RecordingWindows>(&calls));
        s->TrayBalloonClick();
        QVERIFY(calls.isEmpty());
        const QString missing = s.folder.filePath(QStringLiteral("missing.zip"));
        s->LastFile = missing;
        s->TrayBalloonClick();
        QCOMPARE(calls, QStringList{QStringLiteral("open ") + missing});
        QFile f(s.folder.filePath(QStringLiteral("got.zip")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        s->LastFile = f.fileName();
        s->TrayBalloonClick();
        QCOMPARE(calls.last(), QStringLiteral("open ") + f.fileName());
        s->TrayBalloonClose();
        QVERIFY(s->LastFile.isEmpty());
        // A notice of a finished download carries its file; any later
        // notice takes its place and carries none.
        s->Notify(QStringLiteral("Download Terminated"), QStringLiteral("got.zip"), f.fileName());
        QCOMPARE(s->LastFile, f.fileName());
        s->Notify(QStringLiteral("Download Failed"), QStringLiteral("other.zip"));
        QVERIFY(s->LastFile.isEmpty());
    }

    // The notices of a project that ended with failures lead to its list:
    // a click opens the project from its file, paused and with nothing to
    // ask, on its failures; a later notice takes the click over, and a file
    // gone by then is said in a box.
    void balloonOfFailuresOpensTheProject()
    {
        struct FailureWindows : RecordingWindows
        {
            using RecordingWindows::RecordingWindows;
            void showProjectFailures(TSProject *project) override
            {
                calls->append(QStringLiteral("failures %1 %2").arg(project->File).arg(project->FailedCount()));
            }
            void showMessage(const QString &text) override { calls->append(QStringLiteral("message ") + text); }
            TReopenChoice askProjectReopen(const QString &fileName, const QString &) override
            {
                calls->append(QStringLiteral("reopen ") + fileName);
                return {};
            }
        };
        Fixture s;
        QStringList calls;
        s->SetWindowServices(std::make_unique<FailureWindows>(&calls));
        const QString file = s.folder.filePath(QStringLiteral("Site.spf"));
        {
            TPWeb project;
            project.Name = QStringLiteral("Site");
            project.File = file;
            TSHistoryItem *failed = project.History->Add();
            failed->SetUrl(QStringLiteral("http://127.0.0.1:9/missing.gif"));
            failed->Status = dsFailed;
            failed->Reason = QStringLiteral("404 Not Found");
            QString error;
            QVERIFY2(project.SaveToFile(file, &error), qPrintable(error));
        }

        s->Notify(QStringLiteral("Project Terminated"), QStringLiteral("1 failed"), QString(), file);
        s->TrayBalloonClick();
        QCOMPARE(calls, QStringList{QStringLiteral("failures %1 1").arg(file)});
        QCOMPARE(s->Projects->Count(), 1);
        TSProject *reopened = s->Projects->GetItem(0);
        QCOMPARE(reopened->Status, quint8(psPaused));
        // Started later, it tries the failed address again.
        QCOMPARE(reopened->Requeue, quint8(2));
        // Clicked again: the project open already, not a second one.
        s->TrayBalloonClick();
        QCOMPARE(s->Projects->Count(), 1);
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.last(), calls.first());

        // A finished download's notice comes later: the click opens its file.
        const QString got = s.folder.filePath(QStringLiteral("got.zip"));
        s->Notify(QStringLiteral("Download Terminated"), QStringLiteral("got.zip"), got);
        s->TrayBalloonClick();
        QCOMPARE(calls.last(), QStringLiteral("open ") + got);
        QCOMPARE(calls.size(), 3);
        // Closed, the notice leads nowhere.
        s->Notify(QStringLiteral("Project Terminated"), QStringLiteral("1 failed"), QString(), file);
        s->TrayBalloonClose();
        s->TrayBalloonClick();
        QCOMPARE(calls.size(), 3);

        // The project file went meanwhile.
        const QString gone = s.folder.filePath(QStringLiteral("Gone.spf"));
        s->Notify(QStringLiteral("Project Terminated"), QStringLiteral("1 failed"), QString(), gone);
        s->TrayBalloonClick();
        QCOMPARE(calls.size(), 4);
        QVERIFY2(calls.last().startsWith(QStringLiteral("message ")) && calls.last().contains(gone), qPrintable(calls.last()));
        QCOMPARE(s->Projects->Count(), 1);
    }

    void trayIconFollowsSpeed()
    {
        Fixture s;
        QStringList calls;
        s->SetWindowServices(std::make_unique<RecordingWindows>(&calls));
        QPixmap picture(16, 16);
        picture.fill(Qt::red);
        s->Skins->TrayOn = QIcon(picture);
        s->Skins->TrayOff = QIcon(picture);
        s->Skins->TrayPopup = QIcon(picture);
        const auto icon = [](const QIcon &i) { return QStringLiteral("icon %1").arg(i.cacheKey()); };
        s->Skins->TrayState = -1;
        s->LastSpeed = 10;
        s->UpdateTrayIcon();
        QVERIFY2(calls.isEmpty(), "no tray change before the settings are loaded");
        s->Loaded = true;
        s->UpdateTrayIcon();
        s->UpdateTrayIcon();
        s->LastSpeed = 0;
        s->UpdateTrayIcon();
        s->PopupKilled();
        s->UpdateTrayIcon();
        QCOMPARE(calls, (QStringList{icon(s->Skins->TrayOn), icon(s->Skins->TrayOff), icon(s->Skins->TrayPopup),
                                     icon(s->Skins->TrayOff)}));
    }

    void assistantScriptFallsBackToEnglish()
    {
        Fixture s;
        QStringList calls;
        s->SetWindowServices(std::make_unique<RecordingWindows>(&calls));
        QVERIFY(QDir(s.folder.path()).mkpath(QStringLiteral("Mentorix/English")));
        QVERIFY(QDir(s.folder.path()).mkpath(QStringLiteral("Mentorix/French")));
        for (const char *file : {"Mentorix/English/Main_.xml", "Mentorix/English/New_.xml", "Mentorix/French/Main_.xml"}) {
            QFile f(s.folder.filePath(QString::fromLatin1(file)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The manual's pages, in French.
        QVERIFY(QDir(s.folder.path()).mkpath(QStringLiteral("Help/fr")));
        for (const char *file : {"Help/fr/index.html", "Help/fr/resume.html", "Help/fr/explorers.html"}) {
            QFile f(s.folder.filePath(QString::fromLatin1(file)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        s->Options->SetStr(optLanguage, QStringLiteral("French"));
        s->ExecAgent(QStringLiteral("Main_"), nullptr);
        s->ExecAgent(QStringLiteral("New_"), nullptr);
        // Without a script, F1 opens the manual's page for the window, or
        // its start page.
        s->ExecAgent(QStringLiteral("Missing_"), nullptr);
        s->ExecAgent(QStringLiteral("Main_Resume"), nullptr);
        s->ExecAgent(QStringLiteral("Explorer_Ftp"), nullptr);
        s->ExecAgent(QStringLiteral("Explorer_Login"), nullptr);
        s->ExecAgent(QStringLiteral("../Main_"), nullptr);
        s->Options->SetBool(optDisableMentorix, true);
        s->ExecAgent(QStringLiteral("Main_Resume"), nullptr);
        const QString help = s.folder.filePath(QStringLiteral("Help/fr/"));
        QCOMPARE(calls, (QStringList{
                            QStringLiteral("agent %1 french").arg(s.folder.filePath(QStringLiteral("Mentorix/French/Main_.xml"))),
                            QStringLiteral("agent %1 french").arg(s.folder.filePath(QStringLiteral("Mentorix/English/New_.xml"))),
                            QStringLiteral("open ") + help + QStringLiteral("index.html"),
                            QStringLiteral("open ") + help + QStringLiteral("resume.html"),
                            QStringLiteral("open ") + help + QStringLiteral("explorers.html"),
                            QStringLiteral("open ") + help + QStringLiteral("explorers.html"),
                            QStringLiteral("open ") + help + QStringLiteral("index.html"),
                            QStringLiteral("open ") + help + QStringLiteral("resume.html"),
                        }));
    }

    void exitStepsRunOnce()
    {
        Fixture s;
        int saves = 0;
        s->OnSaveBounds = [&](TSucker *) { ++saves; };
        s->Loaded = true;  // settings are written only once they were read
        s->runExitSteps();
        s->runExitSteps();
        QVERIFY(s->Closing);
        QCOMPARE(saves, 1);
    }
};

QTEST_MAIN(TestSucker)
#include "tst_sucker.moc"
