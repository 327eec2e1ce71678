/*
 * Checks that a TSucker controller wires its own services together. A hot key reaches the add-rule
 * dialog and changes the popup titles, and a due scheduler task runs on Refresh. Setting the tray
 * option reaches the window services, and loading a settings file sets the skins. The update-check
 * hooks exist only while a controller lives. Each test first makes a TempProgramFolder, so the
 * controller's files go to a fresh folder. Window services are given with SetWindowServices before
 * the action under test, so the HeadlessWindows subclasses record what the controller asks of
 * them.
 */
#include "common/testsupport.h"
#include "core/engine/project.h"
#include "core/engine/projects.h"
#include "core/options.h"
#include "core/services/popup.h"
#include "core/services/scheduler.h"
#include "core/services/shortcuts.h"
#include "core/services/skins.h"
#include "core/services/updatecheck.h"
#include "core/sucker.h"
#include "core/headlesswindows.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QTest>

namespace {

struct TrayWindows : HeadlessWindows
{
    // Not owned: it points at a list in the test's frame, which must outlive this object.
    QList<bool> *tray;
    explicit TrayWindows(QList<bool> *t) : tray(t) {}
    void traySetActive(bool active) override { tray->append(active); }
};

// Answers the "Add Popup Rule" dialog as the test says.
struct PopupWindows : HeadlessWindows
{
    // Set by the test before the hot key fires; every call returns the same answer.
    TAddPopupAnswer answer;
    // Counts calls so the test can check the dialog was asked exactly once.
    int asked = 0;
    TAddPopupAnswer askAddPopup() override
    {
        ++asked;
        return answer;
    }
};

// An active daily task whose time has just passed, so the next tick runs it.
XmlElement *addDueTask(TSucker &controller, int action)
{
    XmlElement *task = controller.Options->GetScheduler()->addChild(QStringLiteral("Task"));
    task->setAttribute(QStringLiteral("Active"), QStringLiteral("-1"));
    task->setIntAttribute(QStringLiteral("Day"), 0);
    task->setIntAttribute(QStringLiteral("Action"), action);
    const QDateTime now = QDateTime::currentDateTime();
    // One second before now, so the time has passed when the next tick checks it.
    task->setAttribute(QStringLiteral("Time"), TScheduler::TimeToText(now.time().addSecs(-1)));
    // Three seconds back keeps the task time after LastCheck even once milliseconds are dropped:
    // at now 12:00:05.700 the task reads 12:00:04 and LastCheck is 12:00:02.700.
    controller.Scheduler->LastCheck = now.addSecs(-3);  // the stored time drops milliseconds
    return task;
}

} // namespace

// The controller's own objects reach each other: the scheduler on its tick,
// the settings' side effects, the skins from the settings file.
class TestSuckerServices : public QObject
{
    Q_OBJECT

private slots:
    // The hot key "PopupAdd" and command 14 run the add-rule step: the typed
    // title, or the selected ones when several are selected or none was
    // typed, join the known patterns once, letter case ignored.
    void addPopupRule_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>("titles");
        const QStringList known = {QStringLiteral("*casino*")};
        // A refused dialog leaves the titles as they were.
        QTest::newRow("cancelled") << false << "Ad" << QStringList{"Ad"} << known;
        // With one title selected, the typed text wins over the selection.
        QTest::newRow("typed, one selected") << true << "Win *" << QStringList{"Ad"}
                                             << QStringList{"*casino*", "Win *"};
        // With several selected, the selection is added and the typed text is ignored.
        QTest::newRow("typed, several selected") << true << "Win *" << QStringList{"Ad", "Promo"}
                                                 << QStringList{"*casino*", "Ad", "Promo"};
        QTest::newRow("nothing typed") << true << "" << QStringList{"Promo"} << QStringList{"*casino*", "Promo"};
        QTest::newRow("known already") << true << "*casino*" << QStringList{} << known;
        // *CASINO* matches the known *casino* without regard to case, so only Promo is added.
        QTest::newRow("known in other case") << true << "" << QStringList{"*CASINO*", "Promo"}
                                             << QStringList{"*casino*", "Promo"};
        QTest::newRow("nothing at all") << true << "" << QStringList{} << known;
        // Text of spaces and a wildcard alone adds nothing.
        QTest::newRow("wildcards only") << true << " * " << QStringList{} << known;
    }
    void addPopupRule()
    {
        QFETCH(bool, accepted);
        QFETCH(QString, text);
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, titles);
        TempProgramFolder home;
        TSucker controller;
        auto windows = std::make_unique<PopupWindows>();
        PopupWindows *dialog = windows.get();
        // The answer goes in through the raw pointer before ownership moves; the later read of
        // asked relies on the controller holding the object.
        dialog->answer = {accepted, text, ticked};
        controller.SetWindowServices(std::move(windows));
        // Every row starts from this one known pattern, which its expected list begins with.
        controller.Popup->SetTitles({QStringLiteral("*casino*")});
        controller.ShortCuts->HandleHotKey(TShortCuts::PopupAddId);
        QCOMPARE(dialog->asked, 1);
        QCOMPARE(controller.Popup->Titles(), titles);
    }

    void scheduledCloseRunsTheExitAction()
    {
        TempProgramFolder home;
        TSucker controller;
        int exits = 0;
        // Counts exit requests so the test process is not ended.
        controller.OnExitRequest = [&](TSucker *) { ++exits; };
        addDueTask(controller, TScheduler::CloseAction);
        controller.Refresh();
        QCOMPARE(exits, 1);
        // A second tick must not run the same task again.
        controller.Refresh();
        QCOMPARE(exits, 1);
    }

    void scheduledProjectTaskChangesOnlyTheNamedProject()
    {
        TempProgramFolder home;
        TSucker controller;
        TSProject *site = controller.Projects->AddWeb();
        site->Name = QStringLiteral("site");
        TSProject *other = controller.Projects->AddWeb();
        other->Name = QStringLiteral("other");
        XmlElement *task = addDueTask(controller, TScheduler::StopProjectAction);
        task->setAttribute(QStringLiteral("Project"), QStringLiteral("site"));
        controller.Refresh();
        QCOMPARE(int(site->Status), int(psPaused));
        // The other project keeps its waiting status, so the task touched only the one it names.
        QCOMPARE(int(other->Status), int(psWaiting));
    }

    void sideEffectsAndSkinsAreConnected()
    {
        TempProgramFolder home;
        // Only the Blue tray skin gets a folder; Tiny has none, yet both names are read back as
        // written.
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Skins/Tray/Blue"))));
        XmlDocument doc(QStringLiteral("Options"));
        XmlElement *skins = doc.root()->addChild(QStringLiteral("Skins"));
        skins->setAttribute(QStringLiteral("Tray"), QStringLiteral("Blue"));
        skins->setAttribute(QStringLiteral("Down"), QStringLiteral("Tiny"));
        const QString file = home.filePath(QStringLiteral("Options.xml"));
        QVERIFY(doc.saveToFile(file));

        TSucker controller;
        QList<bool> tray;
        controller.SetWindowServices(std::make_unique<TrayWindows>(&tray));
        // Setting the option alone must reach traySetActive once, with true.
        controller.Options->SetMinimizeTray(true);
        QCOMPARE(tray, QList<bool>{true});

        controller.LoadFromFile(file);
        QCOMPARE(controller.Skins->Tray, QStringLiteral("Blue"));
        QCOMPARE(controller.Skins->Down, QStringLiteral("Tiny"));
        // The skin has no icons: the built-in ones stay.
        QVERIFY(!controller.Skins->TrayOn.isNull());

        // The update check is connected while the controller lives, and
        // only then.
        QVERIFY(UpdateHost().StartDirectDownload);
        // The update host must use this controller's options object, not a copy.
        QCOMPARE(UpdateHost().Options, controller.Options.get());
    }

    void updateHooksGoWithTheController()
    {
        TempProgramFolder home;
        {
            TSucker controller;
        }
        // Destroying the controller clears the hook it set.
        QVERIFY(!UpdateHost().StartDirectDownload);
        CheckForUpdate(true);  // no controller: nothing starts, nothing breaks
        // No notifier may be created by the check when no controller exists.
        QCOMPARE(TAutoUpdaterNotifier::Current(), nullptr);
    }
};

QTEST_MAIN(TestSuckerServices)
#include "tst_suckerservices.moc"
