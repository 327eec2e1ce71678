/*
 * Qt Test cases that drive the scheduler dialog through its child widgets, found by object name,
 * and check what it shows and what it writes back. Rig builds a controller scope with the fake
 * protocol, two projects and two queued downloads. It lets a test append Task elements to the
 * scheduler options section before opening the dialog, which reads that section when it opens.
 * Each test then clicks, types or calls setters on the widgets. It checks widget state, the
 * dialog's selected task, or the section's attributes after OK or Cancel. Window is a QPointer, so
 * tests can wait for the closed dialog to be destroyed and Rig's destructor can delete it if it is
 * still alive.
 */
#include "base/xmldocument.h"
#include "common/scriptedchooser.h"
#include "common/uiwindowsscope.h"
#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "core/engine/projects.h"
#include "core/engine/pweb.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/services/scheduler.h"
#include "core/services/schedulertask.h"
#include "core/strings.h"
#include "ui/controls/fileedit.h"
#include "ui/forms/scheduler.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTest>

namespace {

// A controller with two open projects and queued downloads of the fake
// protocol, and the scheduler dialog it opens.
class Rig
{
public:
    // The two project names become the ProjectBox entries after its empty first entry; addTask
    // stores "site" in lower case so the dialog must match it without regard to case.
    Rig()
        : Scope({QStringLiteral("fakeprotocol")})
    {
        for (const char *name : {"Site", "Mirror"}) {
            auto *project = new TPWeb;
            project->Name = QLatin1String(name);
            Sucker->Projects->Add(project);
        }
        // Protocol stays null if no protocol is registered for the scheme, and then no downloads
        // are queued; only listsOfProjectsAndDownloads requires it.
        Protocol = Sucker->Plugins->protocolForScheme(QStringLiteral("fake"));
        if (Protocol) {
            Protocol->CreateDownload(QStringLiteral("fake://a/first.zip"));
            Protocol->CreateDownload(QStringLiteral("fake://b/second.zip"));
        }
    }
    // Once OK, Cancel or close has destroyed the dialog, the QPointer yields null and the delete
    // does nothing.
    ~Rig() { delete Window.data(); }

    XmlElement *section() const { return Sucker->Options->GetScheduler(); }
    // Only name, action and download vary; Active "0", Day 4 and 08:15 are what
    // storedTaskAndUnknownDownload reads back. Tasks must be added before open(), because an open
    // dialog does not read the section again.
    XmlElement *addTask(const QString &name, int action, const QString &download = QString())
    {
        XmlElement *task = section()->addChild(QStringLiteral("Task"));
        task->setAttribute(QStringLiteral("Name"), name);
        task->setAttribute(QStringLiteral("Active"), QStringLiteral("0"));
        task->setIntAttribute(QStringLiteral("Day"), 4);
        task->setAttribute(QStringLiteral("Time"), QStringLiteral("08:15:00"));
        task->setIntAttribute(QStringLiteral("Action"), action);
        task->setAttribute(QStringLiteral("Url"), QStringLiteral("http://host/file.zip"));
        task->setAttribute(QStringLiteral("FileName"), QStringLiteral("/tmp/file.zip"));
        task->setAttribute(QStringLiteral("Project"), QStringLiteral("site"));
        task->setAttribute(QStringLiteral("Download"), download);
        return task;
    }
    TfoScheduler *open()
    {
        Window = TfoScheduler::ShowScheduler();
        return Window;
    }
    // Gives null when no child has that object name; tests dereference the result directly.
    template<class T>
    T *w(const char *name) const
    {
        return Window->findChild<T *>(QLatin1String(name));
    }
    // Serializes a copy of the section so that a byte comparison catches any change to tasks,
    // attributes or their order.
    QByteArray sectionBytes() const
    {
        XmlDocument doc(QStringLiteral("Scheduler"));
        doc.root()->assign(*section());
        return doc.saveToData();
    }
    // Sets the row from code, without the mouse path that click() takes.
    void select(int row) { w<QListWidget>("TasksList")->setCurrentRow(row); }
    // As the user does it: a click on the entry.
    void click(int row)
    {
        // Clicks the centre of the entry's rectangle in the viewport, so the current row changes
        // before the entry is selected.
        auto *list = w<QListWidget>("TasksList");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    UiControllerScope Scope;
    TPluginProtocol *Protocol = nullptr;
    QPointer<TfoScheduler> Window;
};

QStringList entries(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

} // namespace

class TestSchedulerDialog : public QObject
{
    Q_OBJECT

private slots:
    void emptySectionThenAdd()
    {
        Rig rig;
        TfoScheduler *dialog = rig.open();
        // With an empty section the editors stay disabled until a task exists, and the argument
        // pages show the empty page.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Scheduler"));
        QVERIFY(!dialog->isModal());
        QCOMPARE(rig.w<QListWidget>("TasksList")->count(), 0);
        QVERIFY(!rig.w<QLineEdit>("NameBox")->isEnabled());
        QVERIFY(!rig.w<QComboBox>("ActionBox")->isEnabled());
        QVERIFY(!rig.w<QStackedWidget>("ArgumentPages")->isEnabled());
        QCOMPARE(rig.w<QStackedWidget>("ArgumentPages")->currentWidget(), rig.w<QWidget>("EmptyPage"));
        // ActionBox has 12 entries, matching the 12 rows of the action table in
        // actionChoosesTheArgumentPage_data.
        QCOMPARE(rig.w<QComboBox>("DayBox")->count(), 10);
        QCOMPARE(rig.w<QComboBox>("ActionBox")->count(), 12);

        // Add creates a task with default values and selects it, which enables the editors and
        // fills them from the task.
        rig.w<QPushButton>("AddButton")->click();
        QCOMPARE(rig.w<QListWidget>("TasksList")->count(), 1);
        QCOMPARE(rig.w<QListWidget>("TasksList")->item(0)->text(), QStringLiteral("New Task"));
        QVERIFY(rig.w<QLineEdit>("NameBox")->isEnabled());
        QCOMPARE(rig.w<QLineEdit>("NameBox")->text(), QStringLiteral("New Task"));
        QVERIFY(rig.w<QCheckBox>("ActiveBox")->isChecked());
        QCOMPARE(rig.w<QComboBox>("DayBox")->currentText(), QStringLiteral("Everyday"));
        QCOMPARE(rig.w<QTimeEdit>("TimeBox")->time(), QTime(12, 0));
        QCOMPARE(rig.w<QComboBox>("ActionBox")->currentText(), QStringLiteral("Fetch an URL"));
        QCOMPARE(rig.w<QStackedWidget>("ArgumentPages")->currentWidget(), rig.w<QWidget>("UrlPage"));
        QCOMPARE(rig.w<QLineEdit>("UrlBox")->text(), QString(TSchedulerTask::DefaultUrl));
    }

    // One click in the hour and digits typed: the hour they make, then the
    // minutes the same way; the task takes the time.
    void digitsTypedAfterOneClick()
    {
        Rig rig;
        TfoScheduler *dialog = rig.open();
        rig.w<QPushButton>("AddButton")->click();
        // Click coordinates are valid only once the window is shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *box = rig.w<QTimeEdit>("TimeBox");
        auto *text = box->findChild<QLineEdit *>();
        QVERIFY(text);
        const QFontMetrics metrics(text->font());
        // Inside "12", then inside "00".
        const int hourX = 3 + metrics.horizontalAdvance(QStringLiteral("1"));
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(hourX, text->height() / 2));
        // Lets the click move the cursor into the hour section before the digits arrive.
        QCoreApplication::processEvents();
        QTest::keyClicks(box, QStringLiteral("09"));
        QCOMPARE(box->time().hour(), 9);
        // Measured on "09:0" because the hour already shows 09, which puts the click inside the
        // minutes.
        const int minuteX = 3 + metrics.horizontalAdvance(QStringLiteral("09:0"));
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(minuteX, text->height() / 2));
        QCoreApplication::processEvents();
        QTest::keyClicks(box, QStringLiteral("45"));
        QCOMPARE(box->time(), QTime(9, 45));
        // The edit reaches the selected task at once, without pressing OK.
        QCOMPARE(dialog->SelectedTask()->Time, QTime(9, 45));
    }

    void actionChoosesTheArgumentPage_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("page");
        // Indexed by action: 0 shows the URL page, 1 and 2 the download page, 5 and 6 the project
        // page, and every other action the empty page.
        const char *pages[] = {"UrlPage",   "DownloadPage", "DownloadPage", "EmptyPage", "EmptyPage", "ProjectPage",
                               "ProjectPage", "EmptyPage",  "EmptyPage",    "EmptyPage", "EmptyPage", "EmptyPage"};
        for (int action = 0; action < 12; ++action)
            QTest::addRow("action %d", action) << action << pages[action];
    }
    void actionChoosesTheArgumentPage()
    {
        QFETCH(int, action);
        QFETCH(QString, page);
        Rig rig;
        rig.open();
        rig.w<QPushButton>("AddButton")->click();
        rig.w<QComboBox>("ActionBox")->setCurrentIndex(action);
        QCOMPARE(rig.w<QStackedWidget>("ArgumentPages")->currentWidget()->objectName(), page);
        // The task stores the ActionBox index itself as its action.
        QCOMPARE(rig.Window->SelectedTask()->Action, action);
    }

    void listsOfProjectsAndDownloads()
    {
        Rig rig;
        QVERIFY(rig.Protocol);
        rig.open();
        QCOMPARE(entries(rig.w<QComboBox>("ProjectBox")), QStringList({"", "Site", "Mirror"}));
        // The combo starts with an empty entry, then lists the download names in the scheduler's
        // order. The check on index 1 pins that second.zip, queued last, comes first.
        QStringList expected{QString()};
        for (TPluginDownload *download : Sucker->Scheduler->downloads())
            expected.append(download->GetName());
        QCOMPARE(expected.size(), 3);
        QCOMPARE(entries(rig.w<QComboBox>("DownloadBox")), expected);
        QCOMPARE(expected.at(1), QStringLiteral("second.zip"));
    }

    // A stored task shows its fields; its project matches without regard
    // to case, an unknown download shows none, and OK keeps it as long as
    // the task is not edited.
    void storedTaskAndUnknownDownload()
    {
        Rig rig;
        // "removed.zip" names no queued download, so DownloadBox shows no entry (index -1).
        rig.addTask(QStringLiteral("Gone"), TScheduler::StartDownloadAction, QStringLiteral("removed.zip"));
        rig.addTask(QStringLiteral("Edited"), TScheduler::PauseDownloadAction, QStringLiteral("gone.zip"));
        rig.open();
        rig.select(0);
        QCOMPARE(rig.w<QLineEdit>("NameBox")->text(), QStringLiteral("Gone"));
        QVERIFY(!rig.w<QCheckBox>("ActiveBox")->isChecked());
        QCOMPARE(rig.w<QComboBox>("DayBox")->currentIndex(), 4);
        QCOMPARE(rig.w<QTimeEdit>("TimeBox")->time(), QTime(8, 15));
        QCOMPARE(rig.w<QStackedWidget>("ArgumentPages")->currentWidget(), rig.w<QWidget>("DownloadPage"));
        QCOMPARE(rig.w<QComboBox>("DownloadBox")->currentIndex(), -1);
        QCOMPARE(rig.w<QComboBox>("ProjectBox")->currentText(), QStringLiteral("Site"));

        // Only the second task is edited, so the first must come back with its stored values
        // unchanged.
        rig.select(1);
        rig.w<QCheckBox>("ActiveBox")->setChecked(true);
        rig.w<QPushButton>("OkButton")->click();
        // OK closes the dialog and it is destroyed later, so the QPointer is polled until it
        // clears.
        QTRY_VERIFY(rig.Window.isNull());
        const QList<XmlElement *> tasks = rig.section()->children();
        QCOMPARE(tasks.size(), 2);
        // The untouched task keeps its unknown download and its lower-case project. The edited one
        // is written from the widgets: no download, Active as "-1", and the project as the list
        // spells it.
        QCOMPARE(tasks.at(0)->attribute(QStringLiteral("Download")), QStringLiteral("removed.zip"));
        QCOMPARE(tasks.at(0)->attribute(QStringLiteral("Project")), QStringLiteral("site"));
        QCOMPARE(tasks.at(1)->attribute(QStringLiteral("Download")), QString());
        QCOMPARE(tasks.at(1)->attribute(QStringLiteral("Active")), QStringLiteral("-1"));
        QCOMPARE(tasks.at(1)->attribute(QStringLiteral("Project")), QStringLiteral("Site"));
    }

    void startAllProjectsKeepsTheAddress()
    {
        Rig rig;
        rig.open();
        rig.w<QPushButton>("AddButton")->click();
        rig.w<QLineEdit>("UrlBox")->setText(QStringLiteral("http://host/nightly.zip"));
        // setText does not emit textEdited, so the test emits it to make the dialog copy the
        // address into the task.
        emit rig.w<QLineEdit>("UrlBox")->textEdited(rig.w<QLineEdit>("UrlBox")->text());
        // The scripted chooser answers the file dialog that browse() opens, so FileBox takes
        // /tmp/nightly.zip without user input.
        ChooserScope chooser;
        chooser->answer(QStringLiteral("/tmp/nightly.zip"));
        QVERIFY(rig.w<FileEdit>("FileBox")->browse());
        rig.w<QComboBox>("ActionBox")->setCurrentIndex(TScheduler::StartAllProjectsAction);
        QCOMPARE(rig.w<QStackedWidget>("ArgumentPages")->currentWidget(), rig.w<QWidget>("EmptyPage"));
        rig.w<QPushButton>("OkButton")->click();
        const XmlElement *task = rig.section()->child(QStringLiteral("Task"));
        QVERIFY(task);
        // StartAllProjectsAction is stored as 7 and shows the empty page, yet the URL and file
        // name typed earlier are still written.
        QCOMPARE(task->attribute(QStringLiteral("Action")), QStringLiteral("7"));
        QCOMPARE(task->attribute(QStringLiteral("Url")), QStringLiteral("http://host/nightly.zip"));
        QCOMPARE(task->attribute(QStringLiteral("FileName")), QStringLiteral("/tmp/nightly.zip"));
        QCOMPARE(task->attribute(QStringLiteral("Time")), QStringLiteral("12:00:00"));
    }

    void cancelLeavesTheSectionAsItWas()
    {
        Rig rig;
        rig.addTask(QStringLiteral("One"), TScheduler::StartAllDownloadsAction);
        rig.addTask(QStringLiteral("Two"), TScheduler::StopProjectAction);
        // Captured before open() so the comparison covers everything the dialog does up to Cancel.
        const QByteArray before = rig.sectionBytes();
        rig.open();
        rig.w<QPushButton>("AddButton")->click();
        rig.w<QLineEdit>("NameBox")->setText(QStringLiteral("Three"));
        // Emitted by hand for the same reason as the URL edit in startAllProjectsKeepsTheAddress.
        emit rig.w<QLineEdit>("NameBox")->textEdited(QStringLiteral("Three"));
        rig.select(0);
        // Deleting the selected task leaves nothing selected, so the editors are disabled again.
        // The list still holds "Two" and the added "Three".
        rig.w<QPushButton>("DeleteButton")->click();
        QVERIFY(!rig.Window->SelectedTask());
        QVERIFY(!rig.w<QLineEdit>("NameBox")->isEnabled());
        QCOMPARE(rig.w<QListWidget>("TasksList")->count(), 2);
        rig.w<QPushButton>("CancelButton")->click();
        QTRY_VERIFY(rig.Window.isNull());
        // Cancel discards the added task, its rename and the deletion, byte for byte.
        QCOMPARE(rig.sectionBytes(), before);
    }

    // Stored tasks picked with the mouse (the current row moves before the
    // entry is selected) and with the arrow keys (the other way round) show
    // their own values, can be edited and deleted.
    void clickedTasksCanBeEditedAndDeleted()
    {
        Rig rig;
        rig.addTask(QStringLiteral("Morning"), TScheduler::LimitOnAction);
        rig.addTask(QStringLiteral("Evening"), TScheduler::StopProjectAction);
        rig.addTask(QStringLiteral("Night"), TScheduler::StartAllDownloadsAction);
        rig.open();
        QVERIFY(QTest::qWaitForWindowExposed(rig.Window));
        auto *list = rig.w<QListWidget>("TasksList");
        auto *name = rig.w<QLineEdit>("NameBox");
        auto *remove = rig.w<QPushButton>("DeleteButton");

        rig.click(0);
        QVERIFY(name->isEnabled());
        QVERIFY(remove->isEnabled());
        QCOMPARE(name->text(), QStringLiteral("Morning"));
        QCOMPARE(rig.w<QComboBox>("ActionBox")->currentIndex(), int(TScheduler::LimitOnAction));

        rig.click(1);
        QVERIFY(name->isEnabled());
        QCOMPARE(name->text(), QStringLiteral("Evening"));
        QCOMPARE(rig.w<QStackedWidget>("ArgumentPages")->currentWidget(), rig.w<QWidget>("ProjectPage"));
        // Typing in NameBox renames only the selected entry; the other entries keep their text.
        QTest::keyClick(name, Qt::Key_X);
        QCOMPARE(list->item(1)->text(), QStringLiteral("Eveningx"));
        QCOMPARE(list->item(0)->text(), QStringLiteral("Morning"));

        list->setFocus();
        // Keyboard navigation moves selection the other way round from a click, and must show the
        // same values.
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(name->isEnabled());
        QCOMPARE(name->text(), QStringLiteral("Night"));
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(name->text(), QStringLiteral("Eveningx"));

        rig.click(0);
        // Deleting "Morning" leaves "Eveningx" and "Night" and disables the editors until another
        // entry is picked.
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(list->count(), 2);
        QVERIFY(!name->isEnabled());
        QVERIFY(!remove->isEnabled());
        rig.click(1);
        QCOMPARE(name->text(), QStringLiteral("Night"));

        // OK writes the tasks that are left, in list order, with the rename applied.
        rig.w<QPushButton>("OkButton")->click();
        const QList<XmlElement *> tasks = rig.section()->children();
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks.at(0)->attribute(QStringLiteral("Name")), QStringLiteral("Eveningx"));
        QCOMPARE(tasks.at(1)->attribute(QStringLiteral("Name")), QStringLiteral("Night"));
    }

    void renamingRenamesTheEntry()
    {
        Rig rig;
        rig.addTask(QStringLiteral("Old"), TScheduler::LimitOnAction);
        rig.open();
        rig.select(0);
        QTest::keyClick(rig.w<QLineEdit>("NameBox"), Qt::Key_X);
        QCOMPARE(rig.w<QListWidget>("TasksList")->item(0)->text(), QStringLiteral("Oldx"));
        QCOMPARE(rig.Window->SelectedTask()->Name, QStringLiteral("Oldx"));
    }

    // At most one dialog: a second open raises it and reads nothing again.
    void secondOpenRaisesTheSameWindow()
    {
        Rig rig;
        TfoScheduler *first = rig.open();
        // Minimized so the test can check that the second open restores the window.
        first->showMinimized();
        // Added while the dialog is open; the list stays empty because an open dialog does not
        // read the section again.
        rig.addTask(QStringLiteral("Later"), TScheduler::LimitOffAction);
        TfoScheduler *second = TfoScheduler::ShowScheduler();
        QCOMPARE(second, first);
        QVERIFY(!second->isMinimized());
        QCOMPARE(rig.w<QListWidget>("TasksList")->count(), 0);
        first->close();
        QTRY_VERIFY(rig.Window.isNull());
        // Closing clears the current dialog, so the next open builds a fresh one that reads the
        // "Later" task.
        QVERIFY(!TfoScheduler::Current());
        rig.open();
        QCOMPARE(rig.w<QListWidget>("TasksList")->count(), 1);
    }
};

// Generates main(), which creates the application object and runs every private slot as a test.
QTEST_MAIN(TestSchedulerDialog)
#include "tst_schedulerdialog.moc"
